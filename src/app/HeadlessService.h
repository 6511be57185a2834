#pragma once

#include <functional>
#include <map>

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/AppFolders.h"
#include "app/AudioDeviceWatch.h"
#include "engines/HttpTriggerDelivery.h"
#include "log/EventLog.h"
#include "log/LogHost.h"
#include "model/Workspace.h"
#include "platform/AudioDevices.h"
#include "web/WebClocks.h"

// The workspace run with no window: the audio devices the audio
// configuration names, the document's modules, routings, OSC control and
// HTTP triggers, the event log and the diagnostic log, and one journal line
// per notable event (inputs starting and stopping, outputs changing the input
// they follow, audio devices lost and back, files refused) for a service
// manager to keep. It never writes the document. Message thread only.
class HeadlessService : public LogHost,
                        private juce::Timer
{
public:
    using Journal = std::function<void (const juce::String& line)>;

    static constexpr int journalPeriodMs = 100;

    HeadlessService (AppFolders folders, Journal journal);
    ~HeadlessService() override;

    // Opens the audio devices and loads `document`, or the last document when
    // none is named or it cannot be loaded. Fails, saying why, when no
    // workspace could be loaded at all.
    juce::Result start (const juce::File& document);
    // The document again, as it is on disk now. One that cannot be loaded
    // now leaves the workspace running as it was.
    void reload();
    // Writes what the event log holds to "events.csv" in the user folder.
    void writeEventLog() const;

    Workspace& getWorkspace() noexcept { return workspace; }
    const juce::File& getDocument() const noexcept { return document; }
    EventLog& getEventLog() noexcept { return eventLog; }
    WebClocks& getWebClocks() noexcept { return webClocks; }

    // LogHost
    bool appendLogRecord (const LogRecord& record) override { return eventLog.append (record); }
    juce::AudioDeviceManager& getAudioDeviceManager() noexcept override { return devices; }

    // The program's whole life in this mode, from the command line's document
    // to the exit status: one program per user folder, the signals (TERM and
    // INT end it, HUP reloads), the journal on standard error.
    static int run (const juce::String& documentArgument);

private:
    void openAudioDevices();
    // Why `file` is no workspace, or empty when it was loaded.
    juce::String load (const juce::File& file);
    void note (const juce::String& line) const;
    void timerCallback() override;

    AppFolders folders;
    Journal journal;
    AudioDevices devices;
    EventLog eventLog;
    Workspace workspace { TimeSource::systemClock(), this, &devices };
    HttpTriggerDelivery triggerDelivery { workspace.getTriggerQueue(), workspace.getHttpSettings() };
    int colourMode = 0;
    WebClocks webClocks { workspace, [this]
                          { return colourMode; } };
    // Never shown: the device watch then checks on a plain timer.
    juce::Component watchOwner;
    AudioDeviceWatch deviceWatch { devices, watchOwner };
    juce::File document;

    // What the journal last said of each module, so that it speaks only of changes.
    std::map<const void*, int> lastInputStates;
    std::map<const void*, juce::String> lastFollowed;

    JUCE_DECLARE_NON_COPYABLE (HeadlessService)
};
