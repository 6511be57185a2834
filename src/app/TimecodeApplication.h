#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include "app/AppFolders.h"
#include "app/InstanceChannel.h"
#include "app/TerminationSignals.h"
#include "engines/HttpTriggerDelivery.h"

class TopComponent;

class TimecodeApplication : public juce::JUCEApplication
{
public:
    TimecodeApplication() = default;

    const juce::String getApplicationName() override { return MIREVO_PRODUCT_NAME; }
    const juce::String getApplicationVersion() override { return MIREVO_VERSION_STRING; }
    // The framework cannot hand a command line to a running program on Linux;
    // the instance channel does, so the framework's own check stays off.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;
    void systemRequestedQuit() override;

    // The document a command line names (its first argument), made absolute
    // against the folder the program was started in; none when it names none.
    static juce::File documentFromCommandLine (const juce::String& commandLine);
    // The document a message on the instance channel names: an absolute path,
    // or none (the running program only comes to the front).
    static juce::File documentFromMessage (const juce::String& message);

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
    // A document handed over by a second start, opened once changes are dealt with.
    void openHandedOver (const juce::File& document);
    // A termination signal: unsaved changes are kept for the next start, then the program ends in order.
    void endOnSignal (int signal);

    std::unique_ptr<TerminationSignals> terminationSignals;
    std::unique_ptr<MainWindow> mainWindow;
    std::unique_ptr<juce::FileLogger> logger;
    std::unique_ptr<InstanceChannel> instanceChannel;
    std::unique_ptr<HttpTriggerDelivery> triggerDelivery;
    AppFolders folders;
    // The newest hand-over waiting behind the save question; a flood of them asks once.
    juce::File pendingHandOver;
    bool handOverQuestionOpen = false;
    bool ending = false;
};
