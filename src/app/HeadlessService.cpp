/*
 * Runs the workspace without a window. run() sets up the framework, the signal handling, the user
 * folder, a lock file, the logger and the instance channel, then builds a HeadlessService, starts
 * it on the named or last document and runs the message loop until TERM or INT stops it. start()
 * opens the audio devices, reads the settings, then calls load(), which fills the workspace,
 * configures OSC and the web clocks, and journals what was loaded. A 100 ms timer compares each
 * input's state and each output's followed input with the two maps, and journals only changes.
 * SIGHUP calls reload(), which pre-reads the file so that a broken document leaves the running
 * workspace untouched.
 */
#include "HeadlessService.h"

#include <cstdio>
#include <unistd.h>

#include "app/InstanceChannel.h"
#include "app/Settings.h"
#include "app/TerminationSignals.h"
#include "core/XmlFileReader.h"
#include "model/ClockFace.h"
#include "model/WorkspaceDocument.h"
#include "platform/AtomicFileWriter.h"
#include "platform/FileLock.h"

namespace
{
// Handed to the default app logger as its size limit: 128 × 1024 = 131072 bytes.
constexpr juce::int64 logSizeLimit = 128 * 1024;

// Any value other than running or stopped is journalled as interrupted.
juce::String stateName (int state)
{
    return state == InputModule::running ? "running" : state == InputModule::stopped ? "stopped"
                                                                                     : "interrupted";
}

// Clamps negatives to zero and formats as hh:mm:ss.mmm. For example, 3723004 ms gives
// 3723004/3600000 = 1 hour, 62 % 60 = 2 minutes, 3723 % 60 = 3 seconds and 4 ms, so 01:02:03.004.
// Hours are not wrapped, so past 99 they take more digits.
juce::String clockText (int ms)
{
    const auto t = juce::jmax (0, ms);
    return juce::String::formatted ("%02d:%02d:%02d.%03d", t / 3'600'000, (t / 60'000) % 60, (t / 1000) % 60, t % 1000);
}
} // namespace

HeadlessService::HeadlessService (AppFolders foldersToUse, Journal journalToUse)
    : folders (std::move (foldersToUse))
    , journal (std::move (journalToUse))
{
    // The name comes from whichever device is current when the watch reports a change; with none
    // open, the line says "the audio device".
    deviceWatch.onChange = [this] (bool lost)
    {
        const auto* device = devices.getCurrentAudioDevice();
        const auto name = device != nullptr ? device->getName() : juce::String ("the audio device");
        note (lost ? "Audio device lost: " + name + "; LTC stops until it is back" : "Audio device back: " + name);
    };
}

// The timer stops first so that no tick walks a workspace being cleared. The web clocks, which
// were built on the workspace, stop before it is cleared, and the devices close last.
HeadlessService::~HeadlessService()
{
    stopTimer();
    webClocks.stop();
    workspace.clear();
    devices.closeAudioDevice();
}

// Every line also goes to the current logger; the journal callback is optional and is skipped when
// empty.
void HeadlessService::note (const juce::String& line) const
{
    juce::Logger::writeToLog (line);
    if (journal)
        journal (line);
}

void HeadlessService::openAudioDevices()
{
    const auto file = folders.fileOf ("audioConfig.orvc");
    auto saved = XmlFileReader::read (file);
    // Set aside by the window only: with no operator to choose again, the file stays for the next start.
    if (saved.outcome == XmlFileRead::Outcome::refused)
        note ("File refused: \"" + file.getFullPathName() + "\" was not read: it " + saved.reason + "; the default audio device is used");

    const auto error = devices.openSavedOrDefault (1, 2, saved.xml.get());
    // Success is judged by whether a device is current, not by the error string.
    if (auto* device = devices.getCurrentAudioDevice())
        note ("Audio device: " + device->getName() + " (" + device->getTypeName() + ")");
    else
        note ("No audio device is open" + (error.isNotEmpty() ? ": " + error : juce::String()) + "; LTC inputs and outputs stay silent");
}

// Returns an empty string on success, or else a reason worded from the read outcome; a file that
// parsed but is not a workspace gets its own wording.
juce::String HeadlessService::load (const juce::File& file)
{
    const auto loaded = WorkspaceDocument::load (file, workspace);
    if (! loaded.isWorkspace)
    {
        switch (loaded.outcome)
        {
            case XmlFileRead::Outcome::missing:
                return "it does not exist";
            case XmlFileRead::Outcome::refused:
                return loaded.reason;
            case XmlFileRead::Outcome::unparsable:
                return "it is not well-formed XML";
            case XmlFileRead::Outcome::parsed:
                return "it is not a Mirevo workspace document";
        }
    }

    // Only a loaded file becomes the document reload() reads, so a failed load keeps the previous
    // path.
    document = file;
    workspace.getOscPort().configure (loaded.osc.enabled, loaded.osc.ip, loaded.osc.port);

    note ("Loaded \"" + file.getFullPathName() + "\": " + juce::String (workspace.getNumInputs()) + " inputs, " + juce::String (workspace.getNumOutputs()) + " outputs");
    if (loaded.report.modulesLeftOut > 0)
        note ("Modules not loaded: " + juce::String (loaded.report.modulesLeftOut) + " beyond " + juce::String (Workspace::maximumInputs) + " inputs or " + juce::String (Workspace::maximumOutputs) + " outputs were left out");
    if (loaded.report.routingsLeftOut > 0)
        note ("Routings not loaded: " + juce::String (loaded.report.routingsLeftOut) + " beyond " + juce::String (WorkspaceDocument::maximumRoutingsPerOutput) + " per output were left out");
    if (loaded.osc.enabled)
    {
        const auto& osc = workspace.getOscPort();
        note (osc.isListening() ? "OSC control on port " + juce::String (osc.getBoundPort())
                                : "OSC control not available: " + osc.getError());
    }

    // apply() runs whether or not the web clocks are enabled, so they follow the new settings
    // either way; only the enabled case is journalled.
    if (workspace.getWebSettings().enabled)
    {
        const auto served = webClocks.apply();
        note (served.wasOk() ? "Web clocks on port " + juce::String (webClocks.getBoundPort())
                             : "Web clocks not available: " + served.getErrorMessage());
    }
    else
        webClocks.apply();

    // Start from what the new modules are, so that the journal speaks of changes only.
    lastInputStates.clear();
    lastFollowed.clear();
    // One tick here stores each new module's current state as a first entry, which try_emplace
    // adds without a journal line.
    timerCallback();
    return {};
}

juce::Result HeadlessService::start (const juce::File& named)
{
    openAudioDevices();

    // Without settings, the colour mode stays 0 and there is no last file to fall back on.
    const auto settings = Settings::read (folders.fileOf ("settings.orvs"));
    if (settings.has_value())
        colourMode = settings->fullScreenColorMode;
    const auto last = settings.has_value() && settings->lastFile.isNotEmpty() ? juce::File (settings->lastFile) : juce::File();

    juce::String refusal;
    // A named file that fails is journalled, then the last document is tried. For example, a
    // missing named file with a last file recorded runs the last one, and start() still succeeds.
    if (named != juce::File())
    {
        refusal = load (named);
        if (refusal.isEmpty())
        {
            // The timer starts only after a document has loaded.
            startTimer (journalPeriodMs);
            return juce::Result::ok();
        }
        note ("File refused: \"" + named.getFullPathName() + "\" was not loaded: " + refusal);
    }

    // The failure text differs depending on whether a named file was refused or none was named at
    // all.
    if (last == juce::File())
        return juce::Result::fail (named != juce::File() ? "\"" + named.getFullPathName() + "\" was not loaded (" + refusal + ") and there is no last document to run instead"
                                                         : "no document was named and there is no last document");

    if (const auto lastRefusal = load (last); lastRefusal.isNotEmpty())
        return juce::Result::fail ("the last document \"" + last.getFullPathName() + "\" was not loaded: " + lastRefusal);

    startTimer (journalPeriodMs);
    return juce::Result::ok();
}

void HeadlessService::reload()
{
    if (document == juce::File())
        return;

    // Read whole before the running workspace is touched: a document broken
    // on disk must not stop the show.
    const auto check = XmlFileReader::read (document);
    // The pre-check only asks for readable XML with a Config root; load() then reads the file
    // again and may still refuse it.
    if (check.xml == nullptr || ! check.xml->hasTagName ("Config"))
    {
        note ("Reload refused: \"" + document.getFullPathName() + "\" is no readable workspace document now" + (check.reason.isNotEmpty() ? " (" + check.reason + ")" : juce::String()) + "; the workspace runs on as it was");
        return;
    }

    note ("Reloading \"" + document.getFullPathName() + "\"");
    if (const auto refusal = load (document); refusal.isNotEmpty())
        note ("Reload refused: \"" + document.getFullPathName() + "\": " + refusal);
}

// Writes the whole log as CSV in one call to the atomic writer; a failure is only journalled.
// run() calls it once, after the message loop ends.
void HeadlessService::writeEventLog() const
{
    const auto file = folders.fileOf ("events.csv");
    const auto written = writeFileAtomically (file, eventLog.toCsv());
    if (written.failed())
        note ("Event log not written to \"" + file.getFullPathName() + "\": " + written.getErrorMessage());
}

// Both maps are keyed by module address, which is why load() clears them before a new workspace's
// modules are recorded.
void HeadlessService::timerCallback()
{
    for (int i = 0; i < workspace.getNumInputs(); ++i)
    {
        auto& input = workspace.getInput (i);
        const auto state = input.getInputState();
        // try_emplace stores the state of a module seen for the first time and reports it as
        // added. Only a known module whose state differs is journalled; for example, stopped and
        // then running on the next tick journals "running at" with that input's current time.
        auto [known, added] = lastInputStates.try_emplace (&input, state);
        if (! added && known->second != state)
            note (input.getModuleName() + ": " + stateName (state) + " at " + clockText (input.currentTimeMs()));
        known->second = state;
    }

    const auto& routings = workspace.getRoutings();
    for (int i = 0; i < workspace.getNumOutputs(); ++i)
    {
        auto& output = workspace.getOutput (i);
        // With no card to do it, the journal's tick hands the frames sent to
        // the event log (and the late wakes to the diagnostic log).
        output.getEngine().flushLog();
        // An empty name means that the output follows no input.
        const auto followed = ClockFace::followedBy (output, routings);

        auto [known, added] = lastFollowed.try_emplace (&output, followed);
        // As with inputs, only a change seen by an output already recorded gets a line.
        if (! added && known->second != followed)
            note (output.getName() + (followed.isEmpty() ? juce::String (": follows no input") : ": follows " + followed));
        known->second = followed;
    }
}

//==============================================================================
int HeadlessService::run (const juce::String& documentArgument)
{
    // Lines go to standard error and are flushed each time, so a service manager sees them at
    // once.
    const auto say = [] (const juce::String& line)
    {
        std::fprintf (stderr, "%s: %s\n", MIREVO_PRODUCT_NAME, line.toRawUTF8());
        std::fflush (stderr);
    };

    // The GUI initialiser provides the message manager whose dispatch loop run() blocks in.
    juce::ScopedJuceInitialiser_GUI framework;
    auto* messages = juce::MessageManager::getInstance();

    int status = 0;
    std::function<void()> reload;
    // HUP calls reload only while it is set, which happens only between a successful start and the
    // loop's end. TERM or INT stop the dispatch loop, after which run() writes the event log and
    // returns.
    TerminationSignals signals ([&] (int signal)
                                {
                                    if (signal == SIGHUP)
                                    {
                                        if (reload)
                                            reload();
                                        return;
                                    }
                                    say ("Ending on " + TerminationSignals::nameOf (signal));
                                    messages->stopDispatchLoop(); },
                                TerminationSignals::HangUp::repeats);

    auto folders = AppFolders::standard();
    folders.createMissing();
    // A user folder that cannot be used ends with status 1 before any lock or logger is taken.
    if (const auto check = folders.checkUserFolder(); check.failed())
    {
        say ("cannot keep its files in \"" + folders.userFolder.getFullPathName() + "\": " + check.getErrorMessage());
        return 1;
    }

    // One program per user folder, with or without a window.
    FileLock headlessLock (folders.fileOf (".headless"));
    // headlessLock holds the lock file for the rest of run(), so a second headless start for the
    // same folder fails here.
    if (! headlessLock.isHeld())
    {
        say ("another headless Mirevo already runs for \"" + folders.userFolder.getFullPathName() + "\"; this one was not started");
        return 1;
    }
    const auto socketFile = folders.fileOf (".instance");
    // A program with a window that serves the instance socket also blocks a headless start.
    if (InstanceChannel::isServed (socketFile))
    {
        say ("Mirevo already runs with a window for \"" + folders.userFolder.getFullPathName() + "\"; end it before starting headless");
        return 1;
    }

    // Owned here and uninstalled only at the end, after the service has been destroyed, so that
    // its teardown can still log.
    std::unique_ptr<juce::FileLogger> logger (juce::FileLogger::createDefaultAppLogger (folders.userFolder.getFullPathName() + "/",
                                                                                        "log.orvog",
                                                                                        "ORVIX Mirevo (headless)",
                                                                                        logSizeLimit));
    juce::Logger::setCurrentLogger (logger.get());

    {
        // Scoped so that the service and the channel are destroyed before the last line and the
        // logger's removal.
        HeadlessService service (folders, say);

        // A start that races past the lock check above still finds a program here and is told no.
        InstanceChannel channel (socketFile);
        // Any message, whatever path it carries, is only journalled as refused.
        const auto listening = channel.listen ([&] (const juce::String&)
                                               { service.note ("A second start was refused: Mirevo runs headless for this user"); });
        // A channel that fails to open is logged but does not stop the start.
        if (listening.failed())
            juce::Logger::writeToLog ("Instance channel not open: " + listening.getErrorMessage());

        say ("Started headless (process " + juce::String ((int) ::getpid()) + ", user folder \"" + folders.userFolder.getFullPathName() + "\")");
        // A relative argument is resolved against the current working directory.
        const auto document = documentArgument.isEmpty() ? juce::File() : juce::File::getCurrentWorkingDirectory().getChildFile (documentArgument);
        if (const auto started = service.start (document); started.failed())
        {
            say ("nothing to run: " + started.getErrorMessage());
            status = 1;
        }
        else
        {
            // Cleared right after the loop, so a HUP that arrives later has no service to call.
            reload = [&service]
            { service.reload(); };
            messages->runDispatchLoop();
            reload = nullptr;
            service.writeEventLog();
        }
    }

    // Status 1 here means start() found nothing to load; earlier failures returned before this
    // line.
    say (status == 0 ? "Ended" : "Ended without running");
    juce::Logger::setCurrentLogger (nullptr);
    return status;
}
