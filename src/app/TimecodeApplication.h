#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include "app/AppFolders.h"

class TopComponent;

class TimecodeApplication : public juce::JUCEApplication
{
public:
    TimecodeApplication() = default;

    const juce::String getApplicationName() override { return MIREVO_PRODUCT_NAME; }
    const juce::String getApplicationVersion() override { return MIREVO_VERSION_STRING; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name);
        ~MainWindow() override;

        void closeButtonPressed() override;

        TopComponent* getTopComponent() const;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<juce::FileLogger> logger;
};
