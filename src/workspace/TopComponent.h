/*
 * Declares the main window's content, which owns one whole workspace: the audio device manager,
 * the board of modules, the routing list and its viewport, the event log with its view and window,
 * the sidebar toggle and the per-document settings. Button clicks arrive through buttonClicked,
 * and a timer whose period is timerPeriodMs drives timerCallback. Document work goes through
 * serialiseWorkspace, newFile, loadFile and saveFile, with the last file, the parsed document and
 * a workspace hash kept alongside. checkForChanges sets workspaceChanged. Several members are
 * built from the address of an earlier one, so their declaration order matters.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "app/AppFolders.h"
#include "displays/IosLookAndFeel.h"
#include "log/EventLog.h"
#include "log/LogComponent.h"
#include "log/LogWindow.h"
#include "workspace/BaseComponent.h"
#include "workspace/RoutingsComponent.h"
#include "workspace/WorkspaceDocument.h"

// The content of the main window and the owner of everything in a workspace.
class TopComponent : public juce::Component,
                     public juce::Button::Listener,
                     public juce::Timer
{
public:
    // Takes the folders by value and falls back to AppFolders::standard() when none are given. The
    // settings and audio configuration files are resolved through these folders.
    explicit TopComponent (AppFolders folders = AppFolders::standard());
    ~TopComponent() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

    // Document operations.
    juce::String serialiseWorkspace() const;
    void newFile();
    void loadFile (const juce::File& file);
    void saveFile();

    void clearWorkspace();
    void checkForChanges();
    void setFullScreenColorMode (int mode);
    void initializeFolders();

    void setSidebarVisible (bool shouldBeVisible);

    // Message thread only. False without waiting when the log is busy: the
    // caller keeps the record and offers it again on its next tick.
    bool appendLogRecord (const LogRecord& record) { return eventLog.append (record); }
    EventLog& getEventLog() noexcept { return eventLog; }
    LogComponent& getLogComponent() noexcept { return logComponent; }
    // Dereferences logWindow, so call it only while that pointer holds a window.
    LogWindow& getLogWindow() noexcept { return *logWindow; }

    // Shows the "Logs" window in front, or hides it when it is on screen.
    void toggleLogWindow();
    bool keyPressed (const juce::KeyPress&) override;

    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getLastFile() const noexcept { return lastFile; }
    const juce::String& getWorkspaceHash() const noexcept { return workspaceHash; }
    int getFullScreenColorMode() const noexcept { return fullScreenColorMode; }
    bool hasModules() const noexcept { return board.hasModules(); }
    BaseComponent& getBoard() noexcept { return board; }
    RoutingsComponent& getRoutingsComponent() noexcept { return routingsComponent; }

    // Sizes the routing list to its rows (at least the visible height) after rows change.
    void layoutRoutingList();
    const AppFolders& getFolders() const noexcept { return folders; }
    juce::AudioDeviceManager& getAudioDeviceManager() noexcept { return audioDeviceManager; }

    // checkForChanges sets this when the workspace differs from its file, and a successful save
    // clears it.
    bool workspaceChanged = false;
    bool sidebarVisible = true;

    // Which module's full-screen view opens at start on which display.
    bool fullScreenBootPrimary = false;
    juce::String bootComponentPrimary { "No Component selected" };
    bool fullScreenBootSecondary = false;
    juce::String bootComponentSecondary { "No Component selected" };

    static constexpr int topBarHeight = 83;
    // 397 is the routing viewport's 372 plus the 25 pixels that stay visible when the sidebar is
    // hidden.
    static constexpr int sidebarWidthShown = 397;
    static constexpr int sidebarWidthHidden = 25;
    static constexpr int routingViewportWidth = 372;
    // At 100 ms the timer fires ten times a second.
    static constexpr int timerPeriodMs = 100;

    juce::Viewport& getBoardViewport() noexcept { return boardViewport; }
    juce::Viewport& getRoutingViewport() noexcept { return routingViewport; }
    juce::Button& getSidebarToggle() noexcept { return sidebarToggle; }

private:
    void readSettings();
    void loadDawLinkReader (const juce::XmlElement&);
    void loadRouting (const juce::XmlElement&);
    void loadReceiver (const juce::XmlElement&);
    void writeSettings() const;
    void writeAudioConfiguration() const;
    void setEditedMark (bool edited);
    void applyWindowTitle();
    juce::String titleFor (const juce::String& path) const;
    // Both files are placed by folders.fileOf, so each AppFolders gets its own pair of files.
    juce::File settingsFile() const { return folders.fileOf ("settings.orvs"); }
    juce::File audioConfigurationFile() const { return folders.fileOf ("audioConfig.orvc"); }

    AppFolders folders;

    IosLookAndFeel lookAndFeel;
    // Declared before board, which receives this manager's address when it is built. Members are
    // built in declaration order and destroyed in reverse, so the manager outlives the board.
    juce::AudioDeviceManager audioDeviceManager;
    juce::Viewport boardViewport;
    juce::Viewport routingViewport;
    // Both this and board receive `this` while TopComponent is still being built, so their
    // constructors must not rely on members declared after them.
    RoutingsComponent routingsComponent { this };
    BaseComponent board { this, &audioDeviceManager };

    juce::String title { "Mirevo" };
    juce::String lastFile;

    int fullScreenColorMode = 0;

    OscDocumentSettings oscSettings;
    HttpDocumentSettings httpSettings;
    bool logApplicationEvents = true;

    EventLog eventLog;
    // Built from eventLog, which has to be declared before it so that it already exists at this
    // point.
    LogComponent logComponent { eventLog };
    std::unique_ptr<LogWindow> logWindow;

    juce::DrawableButton sidebarToggle { "sidebarToggle", juce::DrawableButton::ImageFitted };
    std::unique_ptr<juce::Drawable> logo;

    std::unique_ptr<juce::XmlElement> loadedDocument;
    juce::String workspaceHash;
    bool editedMark = false;
    bool editedMarkPending = false;
    int tickCounter = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopComponent)
};
