#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "app/AppFolders.h"
#include "app/AudioDeviceWatch.h"
#include "app/DocumentUi.h"
#include "app/LogWindow.h"
#include "app/PreferencesWindow.h"
#include "cards/BaseComponent.h"
#include "cards/BoardHost.h"
#include "cards/RoutingsComponent.h"
#include "displays/IosLookAndFeel.h"
#include "displays/LogComponent.h"
#include "displays/VerticalBlankTimer.h"
#include "log/EventLog.h"
#include "log/LogHost.h"
#include "model/Workspace.h"
#include "model/WorkspaceDocument.h"
#include "platform/AudioDevices.h"
#include "web/WebClocks.h"

// The content of the main window and the owner of everything in a workspace.
class TopComponent : public BoardHost,
                     public juce::Button::Listener,
                     public juce::ApplicationCommandTarget,
                     public juce::MenuBarModel
{
public:
    enum CommandIDs
    {
        preferencesCommand = 1,
        newCommand = 2,
        saveCommand = 3,
        saveAsCommand = 4,
        openCommand = 5,
        logCommand = 6
    };

    explicit TopComponent (AppFolders folders = AppFolders::standard());
    ~TopComponent() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    // The periodic work (change check, log refresh, command keys of new windows).
    void timerCallback();

    // Menus and commands.
    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected (int, int) override {}
    void menuBarActivated (bool) override {}
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;
    juce::ApplicationCommandManager& getCommandManager() noexcept { return commandManager; }

    // Document operations.
    enum class LoadResult
    {
        loaded,
        missing,
        notDocument,
        refused // not read at all (not a regular file, too large, too deep); already reported
    };

    juce::String serialiseWorkspace() const;
    // Empties the workspace and names the default document, without asking.
    void newFile();
    LoadResult loadFile (const juce::File& file);
    // Opens a file the operator asked for: anything but a workspace document is
    // refused in an alert, and the workspace stays as it was.
    bool openRequested (const juce::File& file);
    // False, with an alert naming the file and the reason, when the document
    // could not be written; the previous file and the changed mark then stay.
    bool saveFile();
    // The save dialog; `done` hears whether the workspace was saved.
    void saveFileAs (std::function<void (bool saved)> done = {});
    // The open dialog.
    void openFile();
    // A workspace loaded from a recovery document: it belongs to the document
    // at `documentPath` again and stays marked as changed until it is saved.
    void adoptRecoveredWorkspace (const juce::String& documentPath);
    // Runs `action` once unsaved changes are dealt with: at once when there are
    // none; otherwise after the save question (Yes saves and goes on only when
    // the save worked, No goes on, Cancel stops).
    void continueAfterSavingChanges (std::function<void()> action);

    DocumentUi& getDocumentUi() noexcept { return documentUi; }
    PreferencesWindow& getPreferencesWindow() noexcept { return *preferencesWindow; }
    Preferences& getPreferences() noexcept;
    // Refills the boot choices of the layout settings from the modules and the
    // boot settings of the last loaded document.
    void refreshBootComponentChoices();
    // The board laid itself out: refills the name lists when the modules changed.
    void refreshModuleNameLists() override;
    void togglePreferencesWindow();
    // Opens the full-screen views the document names for start-up.
    void openBootFullScreens();

    void clearWorkspace();
    void checkForChanges();
    void setFullScreenColorMode (int mode);
    void initializeFolders();

    void setSidebarVisible (bool shouldBeVisible);

    // Message thread only. False without waiting when the log is busy: the
    // caller keeps the record and offers it again on its next tick.
    bool appendLogRecord (const LogRecord& record) override { return eventLog.append (record); }
    EventLog& getEventLog() noexcept { return eventLog; }
    LogComponent& getLogComponent() noexcept { return logComponent; }
    LogWindow& getLogWindow() noexcept { return *logWindow; }

    // Shows the "Logs" window in front, or hides it when it is on screen.
    void toggleLogWindow();

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getLastFile() const noexcept { return lastFile; }
    const juce::String& getWorkspaceHash() const noexcept { return workspaceHash; }
    int getFullScreenColorMode() const noexcept override { return fullScreenColorMode; }
    bool hasModules() const noexcept { return board.hasModules(); }
    BaseComponent& getBoard() noexcept { return board; }
    RoutingsComponent& getRoutingsComponent() noexcept { return routingsComponent; }
    Workspace& getWorkspace() noexcept { return workspace; }
    WebClocks& getWebClocks() noexcept { return webClocks; }

    // Sizes the routing list to its rows (at least the visible height) after rows change.
    void layoutRoutingList() override;
    const AppFolders& getFolders() const noexcept { return folders; }
    juce::AudioDeviceManager& getAudioDeviceManager() noexcept override { return audioDeviceManager; }
    AudioDeviceWatch& getAudioDeviceWatch() noexcept { return audioDeviceWatch; }

    bool workspaceChanged = false;
    bool sidebarVisible = true;

    // Which module's full-screen view opens at start on which display.
    bool fullScreenBootPrimary = false;
    juce::String bootComponentPrimary { "No Component selected" };
    bool fullScreenBootSecondary = false;
    juce::String bootComponentSecondary { "No Component selected" };

    static constexpr int topBarHeight = 83;
    static constexpr int sidebarWidthShown = 397;
    static constexpr int sidebarWidthHidden = 25;
    static constexpr int routingViewportWidth = 372;
    static constexpr int timerPeriodMs = 100;
    static constexpr int maximumRoutingsFromDocument = WorkspaceDocument::maximumRoutingsPerOutput;

    juce::Viewport& getBoardViewport() noexcept { return boardViewport; }
    juce::Viewport& getRoutingViewport() noexcept { return routingViewport; }
    juce::Button& getSidebarToggle() noexcept { return sidebarToggle; }

private:
    void readSettings();
    juce::StringArray moduleNames() const;
    // Logs the refusal and shows it in the "File Error" alert.
    void reportRefusedFile (const juce::File& file, const juce::String& reason) const;
    void saveAs (const juce::File& file, const std::function<void (bool saved)>& done);
    void writeSettings() const;
    void writeAudioConfiguration() const;
    void setEditedMark (bool edited);
    void applyWindowTitle();
    juce::String titleFor (const juce::String& path) const;
    juce::File settingsFile() const { return folders.fileOf ("settings.orvs"); }
    juce::File audioConfigurationFile() const { return folders.fileOf ("audioConfig.orvc"); }

    AppFolders folders;

    IosLookAndFeel lookAndFeel;
    AudioDevices audioDeviceManager;
    juce::Viewport boardViewport;
    juce::Viewport routingViewport;
    // Before every view of it: the views go first.
    Workspace workspace { TimeSource::systemClock(), this, &audioDeviceManager };
    WebClocks webClocks { workspace, [this]
                          { return fullScreenColorMode; } };
    RoutingsComponent routingsComponent { this, workspace.getRoutings() };
    BaseComponent board { this, workspace, &audioDeviceManager };
    AudioDeviceWatch audioDeviceWatch { audioDeviceManager, *this };

    juce::String title { "Mirevo" };
    juce::String lastFile;

    int fullScreenColorMode = 0;

    juce::StringArray bootChoiceNames;

    juce::ApplicationCommandManager commandManager;
    DocumentUi documentUi;
    std::unique_ptr<PreferencesWindow> preferencesWindow;

    EventLog eventLog;
    LogComponent logComponent { eventLog };
    std::unique_ptr<LogWindow> logWindow;

    juce::DrawableButton sidebarToggle { "sidebarToggle", juce::DrawableButton::ImageFitted };
    std::unique_ptr<juce::Drawable> logo;

    std::unique_ptr<juce::XmlElement> loadedDocument;
    juce::String workspaceHash;
    bool editedMark = false;
    bool editedMarkPending = false;
    int tickCounter = 0;
    // A document command that arrived while a dialog was up (0: none).
    juce::CommandID waitingCommand = 0;
    // Declared last: its callback reaches everything above.
    VerticalBlankTimer ticker { *this, [this]
                                { timerCallback(); } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopComponent)
};
