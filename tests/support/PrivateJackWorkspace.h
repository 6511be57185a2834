#pragma once

#include <optional>

#include "support/JackRecorder.h"
#include "support/JackServer.h"
#include "support/PrivateWorkspace.h"
#include "support/ScopedAudioCallback.h"

// A private workspace beside a JACK server of its own with the dummy driver,
// for the end-to-end tests of audio paths. The members are declared in the
// order they must go in reverse: the recorder's registration before the
// workspace, the workspace (which closes the device) before the recorder it
// may still call, and the server last, so that no client sees its server die
// while the test ends.
class PrivateJackWorkspace
{
public:
    explicit PrivateJackWorkspace (int sampleRate = 48000, int period = 256);

    JackServer jack;
    JackRecorder recorder;

    TopComponent& workspace() { return engine.workspace(); }
    BaseComponent& board() { return engine.board(); }
    juce::AudioDeviceManager& devices() { return engine.devices(); }
    const AppFolders& folders() const noexcept { return engine.folders(); }

    // The JACK device with the first two inputs and outputs on: empty when it
    // is open, else what went wrong.
    juce::String openDevice();
    double sampleRate();

    // From here on the recorder hears input 1 (it keeps what it hears while
    // `recording` is set).
    void registerRecorder();

    // Connects the workspace's first output port to its first input port, a
    // real loop with one period of latency. The ports appear one by one after
    // the device opens: this waits for them.
    bool loopOutputToInput();

    void restart();

private:
    PrivateWorkspace engine;
    std::optional<ScopedAudioCallback> recorderRegistration;
};
