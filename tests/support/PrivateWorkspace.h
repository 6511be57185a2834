#pragma once

#include <memory>

#include "app/TopComponent.h"
#include "support/TempFolder.h"

// A real workspace engine in a private user folder, sized like a window, for
// tests that build their set-up around it (a namespace, a server, a peer)
// and so cannot be a fixture of their own.
class PrivateWorkspace
{
public:
    PrivateWorkspace()
        : appFolders (temp.appFolders())
    {
        appFolders.createMissing();
        restart();
    }

    PrivateWorkspace (const PrivateWorkspace&) = delete;
    PrivateWorkspace& operator= (const PrivateWorkspace&) = delete;

    TopComponent& workspace() { return *top; }
    BaseComponent& board() { return top->getBoard(); }
    juce::AudioDeviceManager& devices() { return top->getAudioDeviceManager(); }
    const AppFolders& folders() const noexcept { return appFolders; }

    // Ends the workspace as a quit does and starts a new one on the same folders.
    void restart()
    {
        top.reset();
        top = std::make_unique<TopComponent> (appFolders);
        top->setSize (1500, 800);
    }

private:
    TempFolder temp;
    AppFolders appFolders;
    std::unique_ptr<TopComponent> top;
};
