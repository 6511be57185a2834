/*
 * Builds and runs the program's main workspace view: a top bar with a logo, a scrollable board of
 * input and output modules, a routing sidebar behind a chevron toggle, and the preferences and log
 * windows. It registers six commands with one command manager and adds their key mappings to each
 * resizable window on the desktop. Document commands that arrive while a dialog is open are held
 * back. A periodic timer runs the held command and compares a digest of the serialised workspace
 * with the digest taken at the last save, new or load, which sets the edited mark in the window
 * title. New, open, save and save-as go through the document UI's asynchronous dialogs, whose
 * callbacks are guarded by safe pointers; settings and the audio configuration are read at
 * construction and written in the destructor.
 */
#include "TopComponent.h"

#include <utility>

#include "app/Settings.h"
#include "cards/GeneratorComponent.h"
#include "cards/ORVReceiver.h"
#include "cards/ReceiverComponent.h"
#include "cards/SenderComponent.h"
#include "core/XmlFileReader.h"
#include "displays/Alert.h"
#include "displays/FullScreenWindow.h"
#include "engines/TriggerQueue.h"
#include "platform/AtomicFileWriter.h"

namespace
{
// backgroundColour fills the whole component in paint; barColour fills the top bar and the sidebar
// strip.
const juce::Colour backgroundColour { 0xff464646 };
const juce::Colour barColour { 0xff232323 };
// Drawn centred by paintOverChildren, and only while hasModules() is false.
const juce::String emptyWorkspaceText { "Empty project, click on '+' to add components" };
// Put before the document's file name by titleFor, newFile and loadFile to make the window title.
const juce::String titlePrefix { "Mirevo - " };

// Linux has no document-edited dot in the title bar; the title carries the mark.
const juce::String editedTitleSuffix { " *" };

// checkForChanges serialises the whole workspace, so the timer runs it only when tickCounter is a
// multiple of this, and only while the workspace is not already marked changed.
constexpr int checkEveryTicks = 10;

// Draws an open three-point stroke whose points lie inside the 25 by 30 bounds that resized gives
// the toggle. setSidebarVisible passes the new visibility, so a shown sidebar gets the
// right-pointing chevron and a hidden one the left-pointing one.
std::unique_ptr<juce::Drawable> makeChevron (bool pointingRight)
{
    juce::Path p;
    if (pointingRight)
    {
        p.startNewSubPath (8.0f, 6.0f);
        p.lineTo (17.0f, 15.0f);
        p.lineTo (8.0f, 24.0f);
    }
    else
    {
        p.startNewSubPath (17.0f, 6.0f);
        p.lineTo (8.0f, 15.0f);
        p.lineTo (17.0f, 24.0f);
    }

    auto d = std::make_unique<juce::DrawablePath>();
    d->setPath (p);
    // An empty fill leaves the open path unfilled, so only the stroke shows.
    d->setFill (juce::FillType());
    d->setStrokeFill (juce::Colours::white.withAlpha (0.8f));
    d->setStrokeType (juce::PathStrokeType (2.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return d;
}

// The ring is a 52-unit circle inset by 2 in a 56 by 56 box. The wave steps between y 22 and y 34
// with steps of differing widths. paintOverChildren draws it unscaled, 70 pixels from the right
// edge.
std::unique_ptr<juce::Drawable> makeLogo()
{
    // A timecode wave inside a ring: the program's mark in the top bar.
    juce::Path ring;
    ring.addEllipse (2.0f, 2.0f, 52.0f, 52.0f);

    juce::Path wave;
    wave.startNewSubPath (12.0f, 34.0f);
    wave.lineTo (12.0f, 22.0f);
    wave.lineTo (20.0f, 22.0f);
    wave.lineTo (20.0f, 34.0f);
    wave.lineTo (28.0f, 34.0f);
    wave.lineTo (28.0f, 22.0f);
    wave.lineTo (32.0f, 22.0f);
    wave.lineTo (32.0f, 34.0f);
    wave.lineTo (36.0f, 34.0f);
    wave.lineTo (36.0f, 22.0f);
    wave.lineTo (44.0f, 22.0f);
    wave.lineTo (44.0f, 34.0f);

    auto composite = std::make_unique<juce::DrawableComposite>();

    auto ringDrawable = std::make_unique<juce::DrawablePath>();
    ringDrawable->setPath (ring);
    ringDrawable->setFill (juce::FillType());
    ringDrawable->setStrokeFill (juce::Colour (0xffe0e0e0));
    ringDrawable->setStrokeType (juce::PathStrokeType (2.0f));
    composite->addAndMakeVisible (ringDrawable.release());

    auto waveDrawable = std::make_unique<juce::DrawablePath>();
    waveDrawable->setPath (wave);
    waveDrawable->setFill (juce::FillType());
    waveDrawable->setStrokeFill (juce::Colour (0xff3c9bff));
    waveDrawable->setStrokeType (juce::PathStrokeType (2.5f));
    composite->addAndMakeVisible (waveDrawable.release());

    // Fixes the composite's bounds to the 56-unit square that both paths were drawn in.
    composite->setBoundingBox (juce::Rectangle<float> (0.0f, 0.0f, 56.0f, 56.0f));
    return composite;
}
} // namespace

// The order of steps matters. The preferences window must exist before readSettings, which reaches
// it through getPreferences and may call newFile, which serialises it. The log window must exist
// before its key listener is added. The timer starts last, so no tick meets a half-built
// component.
TopComponent::TopComponent (AppFolders foldersToUse)
    : folders (std::move (foldersToUse))
{
    title = "Mirevo";
    lastFile = {};
    sidebarVisible = true;
    // Every component created after this uses the member look and feel; the destructor removes it
    // again before the member goes.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    juce::Logger::writeToLog ("func_101");

    auto chevronRight = makeChevron (true);
    // The toggle starts with the right-pointing chevron, matching sidebarVisible set above.
    sidebarToggle.setImages (chevronRight.get());
    sidebarToggle.addListener (this);
    initializeFolders();

    // The preferences page is handed the board and the web clocks.
    preferencesWindow = std::make_unique<PreferencesWindow> (this, audioDeviceManager, folders.userFolder);
    preferencesWindow->getPreferences().setBoard (&board);
    preferencesWindow->getPreferences().getTriggerSettings().setWebClocks (&webClocks);

    // false: neither viewport deletes its content, since the board and the routing list are
    // members of this component.
    boardViewport.setViewedComponent (&board, false);
    routingViewport.setViewedComponent (&routingsComponent, false);
    // Only the vertical scroll bar is shown; layoutRoutingList fixes the list's width and lets
    // only its height grow.
    routingViewport.setScrollBarsShown (true, false);
    addAndMakeVisible (boardViewport);
    addAndMakeVisible (routingViewport);
    addAndMakeVisible (sidebarToggle);
    addAndMakeVisible (board.addBar);
    logo = makeLogo();
    juce::Logger::writeToLog ("func_102");

    juce::Logger::writeToLog ("func_103");

    // Restores the window size, the last file's title and the colour mode, or starts a new
    // document when no settings come back.
    readSettings();
    juce::Logger::writeToLog ("func_104");

    // The flag is passed on unchanged to every output and to each input card that has a receiver;
    // cards without a receiver are skipped.
    audioDeviceWatch.onChange = [this] (bool lost)
    {
        for (auto* sender : board.outputs)
            sender->showAudioDeviceLost (lost);
        for (auto* card : board.inputCards)
            if (auto* receiver = card->getReceiver())
                receiver->showAudioDeviceLost (lost);
    };

    logWindow = std::make_unique<LogWindow> (logComponent);
    documentUi = DocumentUi::standard (folders.userFolder, this);

    // Commands reach the workspace whichever of the program's windows has the focus.
    commandManager.registerAllCommandsForTarget (this);
    // With this as the first target, a command is performed here even when the key was pressed in
    // another window.
    commandManager.setFirstCommandTarget (this);
    setApplicationCommandManagerToWatch (&commandManager);
    addKeyListener (commandManager.getKeyMappings());
    logWindow->addKeyListener (commandManager.getKeyMappings());
    preferencesWindow->addKeyListener (commandManager.getKeyMappings());
    setWantsKeyboardFocus (true);

    // Each tick runs a held command, checks for changes and refreshes the log; see timerCallback.
    ticker.startTimer (timerPeriodMs);
    juce::Logger::writeToLog ("Finished starting application");
}

TopComponent::~TopComponent()
{
    // Stopped first, so no tick checks for changes or runs a held command while the workspace is
    // taken apart.
    ticker.stopTimer();
    webClocks.stop();
    setApplicationCommandManagerToWatch (nullptr);
    removeKeyListener (commandManager.getKeyMappings());
    // Counts down over every desktop component and removes the key mappings that timerCallback
    // added to the windows.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* window = juce::Desktop::getInstance().getComponent (i))
            window->removeKeyListener (commandManager.getKeyMappings());

    // Routings point at modules; they must go while the modules still exist.
    board.deleteAllModules();
    logWindow = nullptr;
    preferencesWindow = nullptr;
    // Both files are written before the device is closed, so the audio state is taken from the
    // open device.
    writeSettings();
    writeAudioConfiguration();
    audioDeviceManager.closeAudioDevice();
    sidebarToggle.removeListener (this);

    // The default look and feel must not outlive the object that provides it.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

// reason must read as the end of a sentence that begins with "it". The same message is logged and
// shown in an alert.
void TopComponent::reportRefusedFile (const juce::File& file, const juce::String& reason) const
{
    const auto message = "\"" + file.getFullPathName() + "\" was not read: it " + reason + ".";
    juce::Logger::writeToLog ("File refused: " + message);
    Alert::show (Alert::fileErrorTitle, message);
}

// A refused settings file is reported but its result still goes to Settings::fromXml. When that
// gives no settings, a new document is started at the minimum width and default height.
void TopComponent::readSettings()
{
    const auto file = XmlFileReader::read (settingsFile());
    if (file.outcome == XmlFileRead::Outcome::refused)
        reportRefusedFile (settingsFile(), file.reason);

    auto settings = Settings::fromXml (file.xml.get());

    if (! settings.has_value())
    {
        newFile();
        setSize (Settings::minimumWidth, Settings::defaultHeight);
        return;
    }

    lastFile = settings->lastFile;
    // The mode is applied to the modules' full-screen views and also shown on the preferences
    // page.
    setFullScreenColorMode (settings->fullScreenColorMode);
    getPreferences().getLayoutSettings().showColourMode (settings->fullScreenColorMode);
    setSize (settings->width, settings->height);
    // Only the title follows the last file here; its document is not loaded by this method.
    title = titleFor (lastFile);
}

// Only the size, the last file and the colour mode are stored; the workspace itself goes into its
// document file.
void TopComponent::writeSettings() const
{
    Settings settings;
    settings.width = getWidth();
    settings.height = getHeight();
    settings.lastFile = lastFile;
    settings.fullScreenColorMode = fullScreenColorMode;
    settings.write (settingsFile());
}

void TopComponent::writeAudioConfiguration() const
{
    // Only a setup the operator chose is kept; otherwise the default device is used next time.
    if (auto state = audioDeviceManager.createStateXml())
        state->writeTo (audioConfigurationFile());
}

// Asks for permission to record, then opens the audio device from the saved configuration. One
// input channel is asked for when recording was granted and none otherwise; two outputs are asked
// for in both cases.
void TopComponent::initializeFolders()
{
    bool recordingPermitted = false;
    juce::RuntimePermissions::request (juce::RuntimePermissions::recordAudio,
                                       [&recordingPermitted] (bool granted)
                                       { recordingPermitted = granted; });

    auto saved = XmlFileReader::read (audioConfigurationFile());
    if (saved.outcome == XmlFileRead::Outcome::refused)
    {
        reportRefusedFile (audioConfigurationFile(), saved.reason);

        // Nothing rewrites it unless the operator chooses a device, so left
        // in place it would be refused, with its alert, at every start.
        const auto aside = folders.fileOf ("audioConfig.orvc.refused");
        if (audioConfigurationFile().moveFileTo (aside))
            juce::Logger::writeToLog ("Audio configuration set aside as \"" + aside.getFullPathName() + "\"; the default device is used");
    }
    const auto savedState = std::move (saved.xml);

    // The error text is deliberately not shown (only logged): the audio page lets the operator choose again.
    audioDeviceManager.openSavedOrDefault (recordingPermitted ? 1 : 0, 2, savedState.get());
}

// Keeps the part of the path after its last slash: "/shows/main.xml" gives titlePrefix followed by
// "main.xml".
juce::String TopComponent::titleFor (const juce::String& path) const
{
    return titlePrefix + path.fromLastOccurrenceOf ("/", false, false);
}

// Fills the background, then the top bar across the full width, then a strip sidebarWidthHidden
// wide starting where the sidebar begins, which is where the toggle sits.
void TopComponent::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();
    const auto sidebar = sidebarVisible ? sidebarWidthShown : sidebarWidthHidden;

    g.fillAll (backgroundColour);

    g.setColour (barColour);
    g.fillRect (0, 0, w, topBarHeight);
    g.fillRect (w - sidebar, topBarHeight, sidebarWidthHidden, h - topBarHeight);
}

void TopComponent::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the children: the empty board fills the same area and would hide it.
    if (! hasModules())
    {
        g.setColour (juce::Colours::lightgrey);
        g.setFont (20.0f);
        // A 400 by 24 box centred on the component: its left edge is half the width minus 200, its
        // top half the height minus 12.
        g.drawText (emptyWorkspaceText, getWidth() / 2 - 200, getHeight() / 2 - 12, 400, 24, juce::Justification::centred, false);
    }

    // The logo is drawn unscaled, 70 pixels in from the right edge and 12 down, so it stays at the
    // right of the top bar at any width.
    if (logo != nullptr)
        logo->drawAt (g, (float) (getWidth() - 70), 12.0f, 1.0f);
}

void TopComponent::resized()
{
    if (auto* window = findParentComponentOfClass<juce::ResizableWindow>())
    {
        // setEditedMark only records a pending mark while the window is minimised. The mark is
        // applied at the first resize seen while the window is not minimised, using the current
        // workspaceChanged value.
        if (editedMarkPending && ! window->isMinimised())
        {
            editedMarkPending = false;
            setEditedMark (workspaceChanged);
        }

        // The minimum window size is larger with the sidebar shown, so the sidebar never squeezes
        // the board below what it has without it.
        if (sidebarVisible)
            window->setResizeLimits (1286, 374, 10000, 10000);
        else
            window->setResizeLimits (910, 350, 10000, 10000);
    }

    const auto w = getWidth();
    const auto h = getHeight();
    const auto sidebar = sidebarVisible ? sidebarWidthShown : sidebarWidthHidden;

    // The toggle sits on the sidebar's left edge, half-way down.
    sidebarToggle.setBounds (w - sidebar, h / 2, 25, 30);
    boardViewport.setBounds (0, topBarHeight, w - sidebar, h - topBarHeight);

    routingViewport.setVisible (sidebarVisible);
    if (sidebarVisible)
        routingViewport.setBounds (w - routingViewportWidth, topBarHeight, routingViewportWidth, h - topBarHeight);

    // The board's width is what the sidebar leaves; its height is kept, and layoutCards sets it.
    board.setBounds (0, 0, w - sidebar, board.getHeight());
    // The board's height follows ours even when its width stays the same.
    board.layoutCards();
    // The add bar is a child of this component, not of the board, so these fixed bounds are in
    // this component's coordinates and do not scroll with the board.
    board.addBar.setBounds (20, 20, 300, 40);
    layoutRoutingList();
}

void TopComponent::layoutRoutingList()
{
    // The list is as tall as the visible sidebar or 40 pixels per row, whichever is larger. For
    // example, 30 rows need 1200 pixels, so with a shorter window the viewport scrolls.
    routingsComponent.setBounds (0, 0, sidebarWidthShown,
                                 std::max (getHeight() - topBarHeight, 40 * routingsComponent.getNumRows()));
}

void TopComponent::buttonClicked (juce::Button* button)
{
    // This component listens only to the sidebar toggle; any other button is ignored.
    if (button != &sidebarToggle)
        return;

    setSidebarVisible (! sidebarVisible);
}

void TopComponent::setSidebarVisible (bool shouldBeVisible)
{
    sidebarVisible = shouldBeVisible;
    routingViewport.setVisible (sidebarVisible);

    auto chevron = makeChevron (sidebarVisible);
    sidebarToggle.setImages (chevron.get());

    // Called directly because this component's size does not change: resized moves the board and
    // toggle and resets the window's resize limits.
    resized();
    repaint();
}

void TopComponent::timerCallback()
{
    ++tickCounter;

    // A held document command runs on the first tick with no modal component. std::exchange clears
    // the slot before the call, so the command runs once. The slot holds one command, so a later
    // held command replaces an earlier one.
    if (waitingCommand != 0 && juce::Component::getNumCurrentlyModalComponents() == 0)
        commandManager.invokeDirectly (std::exchange (waitingCommand, 0), false);

    // Once marked changed, the digest is not recomputed; only a save, a new document or a load
    // clears workspaceChanged.
    if (! workspaceChanged && tickCounter % checkEveryTicks == 0)
        checkForChanges();

    if (logWindow != nullptr && logWindow->windowVisible)
        logComponent.refresh (true);

    // Full-screen views come and go with their modules: every window the program
    // shows takes the command keys (adding one twice keeps one).
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::ResizableWindow*> (juce::Desktop::getInstance().getComponent (i)))
            window->addKeyListener (commandManager.getKeyMappings());
}

void TopComponent::toggleLogWindow()
{
    if (logWindow->isVisible())
    {
        logWindow->setVisible (false);
        return;
    }

    // The first time over the workspace's middle, not at the screen's corner
    // over the add bar; after that where the operator put it.
    if (! logWindow->isOnDesktop())
        logWindow->setCentrePosition (getScreenBounds().getCentre());
    logWindow->show();
}

//==============================================================================
juce::StringArray TopComponent::getMenuBarNames()
{
    // These names must match the strings tested in getMenuForIndex; an unmatched name gets an
    // empty menu.
    return { "File", "Options", "Window" };
}

// The menu index is unused: the name alone picks the items.
juce::PopupMenu TopComponent::getMenuForIndex (int, const juce::String& menuName)
{
    juce::PopupMenu menu;

    if (menuName == "File")
    {
        menu.addCommandItem (&commandManager, newCommand);
        menu.addCommandItem (&commandManager, saveAsCommand);
        menu.addCommandItem (&commandManager, saveCommand);
        menu.addCommandItem (&commandManager, openCommand);
    }
    else if (menuName == "Options")
    {
        menu.addCommandItem (&commandManager, preferencesCommand);
    }
    else if (menuName == "Window")
    {
        menu.addCommandItem (&commandManager, logCommand);
    }

    return menu;
}

void TopComponent::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    // All six commands are listed here; the menus in getMenuForIndex set the order in which they
    // are shown.
    commands.addArray ({ preferencesCommand, newCommand, saveAsCommand, saveCommand, openCommand, logCommand });
}

// Looks the command up in the table below; an unknown id leaves result unchanged. Each command
// gets the command modifier with its letter, so save is command-s and save as is command-f.
void TopComponent::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    struct Entry
    {
        juce::CommandID id;
        const char* name;
        const char* description;
        char key;
    };
    static constexpr Entry table[] = {
        { preferencesCommand, "Preferences", "Preferences", 'p' },
        { newCommand, "New", "Places the menu bar inside the application window", 'n' },
        { saveCommand, "Save", "Places the menu bar inside the application window", 's' },
        { saveAsCommand, "Save as", "Places the menu bar inside the application window", 'f' },
        { openCommand, "Open", "Places the menu bar inside the application window", 'o' },
        { logCommand, "Log", "Places the menu bar inside the application window", 'l' },
    };

    for (const auto& e : table)
    {
        if (e.id != commandID)
            continue;

        result.setInfo (e.name, e.description, "Menu", 0);
        result.addDefaultKeypress (e.key, juce::ModifierKeys::commandModifier);
        return;
    }
}

bool TopComponent::perform (const InvocationInfo& info)
{
    // A document command keyed inside a dialog (a file chooser, an alert)
    // would start a second one over it: it waits until the dialog has gone.
    const bool documentCommand = info.commandID == newCommand || info.commandID == saveCommand || info.commandID == saveAsCommand || info.commandID == openCommand;
    // Returning true tells the command manager the command was handled, although it runs only
    // later from timerCallback.
    if (documentCommand && juce::Component::getNumCurrentlyModalComponents() > 0)
    {
        waitingCommand = info.commandID;
        return true;
    }

    switch (info.commandID)
    {
        case preferencesCommand:
            togglePreferencesWindow();
            return true;
        case newCommand:
            // New and open first offer to save unsaved changes; save, save as, preferences and log
            // act at once.
            continueAfterSavingChanges ([this]
                                        { newFile(); });
            return true;
        case saveCommand:
            saveFile();
            return true;
        case saveAsCommand:
            saveFileAs();
            return true;
        case openCommand:
            continueAfterSavingChanges ([this]
                                        { openFile(); });
            return true;
        case logCommand:
            toggleLogWindow();
            return true;
        default:
            return false;
    }
}

void TopComponent::togglePreferencesWindow()
{
    if (preferencesWindow->isVisible())
    {
        preferencesWindow->setVisible (false);
        return;
    }

    // Centres the window on the screen point at the middle of this component.
    preferencesWindow->showCentredOn (getScreenPosition() + juce::Point<int> (getWidth() / 2, getHeight() / 2));
}

// The resulting text is both what is saved and what is digested for change checks. So the sidebar
// state, the logging switch and the boot choices count as edits, just as module changes do.
juce::String TopComponent::serialiseWorkspace() const
{
    GeneralDocumentSettings general;
    general.sidebar = sidebarVisible;
    // The boot settings are saved as the operator left them on the preferences page.
    const auto boot = preferencesWindow->getPreferences().getLayoutSettings().getBootSelection();
    general.log = preferencesWindow->getPreferences().getTriggerSettings().isLogging();
    general.fullScreenBootPrimary = boot.primaryOn;
    general.bootComponentPrimary = boot.primaryName;
    general.fullScreenBootSecondary = boot.secondaryOn;
    general.bootComponentSecondary = boot.secondaryName;
    return WorkspaceDocument::textOf (workspace, workspace.getOscPort().getSettings(), general);
}

void TopComponent::checkForChanges()
{
    // Any difference from the stored digest marks the workspace changed. Equal digests never clear
    // the mark here; only a save, a new document or a load does.
    const auto digest = WorkspaceDocument::digestOf (serialiseWorkspace());

    if (digest == workspaceHash)
        return;

    workspaceChanged = true;
    setEditedMark (true);
}

// There are three cases. With no enclosing window the mark is only stored. With a minimised window
// it is left pending for resized. Otherwise it is stored and the title is rewritten.
void TopComponent::setEditedMark (bool edited)
{
    auto* window = findParentComponentOfClass<juce::DocumentWindow>();

    if (window == nullptr)
    {
        // The message is logged only when the component has no peer at all; the mark is still
        // stored for a later applyWindowTitle.
        if (! isOnDesktop() && getPeer() == nullptr)
            juce::Logger::outputDebugString ("No window found for the view.");
        editedMark = edited;
        return;
    }

    if (window->isMinimised())
    {
        // editedMark is left as it was; resized later applies workspaceChanged, not this argument.
        editedMarkPending = true;
        return;
    }

    editedMark = edited;
    applyWindowTitle();
}

void TopComponent::applyWindowTitle()
{
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        window->setName (title + (editedMark ? editedTitleSuffix : juce::String()));
}

void TopComponent::clearWorkspace()
{
    // deleteAllModules removes the routings along with the modules, as the destructor's comment
    // requires; the relayout and repaint then show the empty board and its hint text.
    board.deleteAllModules();
    resized();
    repaint();
}

void TopComponent::newFile()
{
    clearWorkspace();
    // A new document takes the default file name in the folder given by folders.pathOf, so a plain
    // save writes it there without asking for a path.
    lastFile = folders.pathOf (WorkspaceDocument::defaultFileName);
    title = titlePrefix + WorkspaceDocument::defaultFileName;

    // A new workspace holds nothing to lose: closing or opening must not ask to save it.
    workspaceHash = WorkspaceDocument::digestOf (serialiseWorkspace());
    workspaceChanged = false;
    setEditedMark (false);
    applyWindowTitle();
}

bool TopComponent::saveFile()
{
    const auto text = serialiseWorkspace();
    // Writes to lastFile as it stands; saveAs sets lastFile before calling this and restores it if
    // this returns false.
    const auto written = documentUi.writeFile (juce::File (lastFile), text);

    if (written.failed())
    {
        // The work is still only in memory: it must stay marked as changed.
        juce::Logger::writeToLog ("Saving " + lastFile + " failed: " + written.getErrorMessage());
        checkForChanges();
        documentUi.showAlert ("File Error", "The workspace could not be saved to\n" + lastFile + "\n\n" + written.getErrorMessage() + "\n\nThe file on disk was left as it was.");
        return false;
    }

    // The digest is taken from the exact text written, so the next check matches unless the
    // workspace changes afterwards.
    workspaceHash = WorkspaceDocument::digestOf (text);
    workspaceChanged = false;
    setEditedMark (false);
    return true;
}

// done gets false when the chooser is cancelled, when this component has gone, or when the
// operator declines to replace an existing file; otherwise it gets saveAs's result.
void TopComponent::saveFileAs (std::function<void (bool)> done)
{
    juce::Component::SafePointer<TopComponent> safeThis (this);
    documentUi.choosePath (true, [safeThis, done] (const juce::File& chosen)
                           {
                               if (safeThis == nullptr || chosen == juce::File())
                               {
                                   if (done)
                                       done (false);
                                   return;
                               }

                               // The file written may differ from the one chosen, and the
                               // existence check and the replace question use the file that will
                               // be written.
                               const auto file = WorkspaceDocument::documentFileFor (chosen);
                               if (! file.existsAsFile())
                               {
                                   safeThis->saveAs (file, done);
                                   return;
                               }

                               safeThis->documentUi.askToReplace (file, [safeThis, file, done] (bool replace)
                                                                  {
                                                                      if (safeThis != nullptr && replace)
                                                                          safeThis->saveAs (file, done);
                                                                      else if (done)
                                                                          done (false); }); });
}

void TopComponent::saveAs (const juce::File& file, const std::function<void (bool)>& done)
{
    // The previous path is kept so that a failed save leaves the document where it was.
    const auto previous = lastFile;
    lastFile = file.getFullPathName();

    const bool saved = saveFile();
    if (saved)
    {
        title = titleFor (lastFile);
        applyWindowTitle();
    }
    else
    {
        // The document is still the one it was: its next save goes there.
        lastFile = previous;
    }

    if (done)
        done (saved);
}

void TopComponent::openFile()
{
    juce::Component::SafePointer<TopComponent> safeThis (this);
    // A cancelled chooser gives an empty File, and then nothing happens; so does a chooser that
    // returns after this component has gone.
    documentUi.choosePath (false, [safeThis] (const juce::File& chosen)
                           {
                               if (safeThis != nullptr && chosen != juce::File())
                                   safeThis->openRequested (chosen); });
}

bool TopComponent::openRequested (const juce::File& file)
{
    const auto result = loadFile (file);
    if (result == LoadResult::loaded)
        return true;
    if (result == LoadResult::refused)
        return false; // already reported, with the reason

    // A file that cannot be read or that fails the root check in loadFile is reported here;
    // refused files were already reported by loadFile.
    const auto reason = result == LoadResult::missing ? juce::String ("The file does not exist.") : juce::String ("This is not a Mirevo workspace document. The workspace was left as it was.");
    // Alerts that come in a flood are counted into one; the log keeps each.
    juce::Logger::writeToLog ("File not opened: \"" + file.getFullPathName() + "\": " + reason);
    documentUi.showAlert ("File Error", file.getFullPathName() + "\n\n" + reason);
    return false;
}

// Marks the workspace as changed, so closing or opening another document asks to save the
// recovered content. The workspace content itself is not read by this method.
void TopComponent::adoptRecoveredWorkspace (const juce::String& documentPath)
{
    lastFile = documentPath;
    title = titleFor (lastFile);
    workspaceChanged = true;
    setEditedMark (true);
    applyWindowTitle();
}

void TopComponent::continueAfterSavingChanges (std::function<void()> action)
{
    // Checks at once, so edits made since the last tick count.
    checkForChanges();
    if (! workspaceChanged)
    {
        action();
        return;
    }

    juce::Component::SafePointer<TopComponent> safeThis (this);
    documentUi.askToSave ([safeThis, action] (DocumentUi::Answer answer)
                          {
                              if (safeThis == nullptr || answer == DocumentUi::Answer::cancel)
                                  return;

                              // A save that failed keeps the work: nothing is discarded after it.
                              if (answer == DocumentUi::Answer::yes && ! safeThis->saveFile())
                                  return;

                              // Reached after "yes" with a save that succeeded, or after "no"
                              // without saving.
                              action(); });
}

void TopComponent::openBootFullScreens()
{
    // Every module with the given name is shown, so duplicate names all open on the same display.
    // Input cards without a full-screen window are skipped.
    const auto open = [this] (const juce::String& name, int display)
    {
        for (auto* card : board.inputCards)
            if (auto* window = card->getFullScreenWindow(); window != nullptr && card->getInputName() == name)
                showOnDisplay (*window, display);

        for (auto* sender : board.outputs)
            if (sender->getModuleName() == name)
                showOnDisplay (sender->getFullScreenWindow(), display);
    };

    // The primary choice goes to display 0 and the secondary to display 1.
    if (fullScreenBootPrimary)
        open (bootComponentPrimary, 0);
    if (fullScreenBootSecondary)
        open (bootComponentSecondary, 1);
}

TopComponent::LoadResult TopComponent::loadFile (const juce::File& file)
{
    // The timer is stopped so no change check or held command runs against a half-loaded
    // workspace; it is restarted before the single return below.
    ticker.stopTimer();

    auto read = XmlFileReader::read (file);
    // The result is set from the read before any parsing: missing, refused or not a document. It
    // becomes loaded only when the root tag is "Config", so a readable file with another root
    // stays notDocument.
    auto result = read.outcome == XmlFileRead::Outcome::missing   ? LoadResult::missing
                  : read.outcome == XmlFileRead::Outcome::refused ? LoadResult::refused
                                                                  : LoadResult::notDocument;
    if (read.outcome == XmlFileRead::Outcome::refused)
    {
        reportRefusedFile (file, read.reason);

        // Otherwise the next start would meet the same file again.
        if (file.getFullPathName() == lastFile)
        {
            lastFile = folders.pathOf (WorkspaceDocument::defaultFileName);
            title = titlePrefix + WorkspaceDocument::defaultFileName;
            applyWindowTitle();
        }
    }
    loadedDocument = std::move (read.xml);
    int modulesLeftOut = 0;
    int routingsLeftOut = 0;
    bool logSwitch = true;

    // Only here is the current workspace cleared; any failed load leaves it untouched.
    if (loadedDocument != nullptr && loadedDocument->hasTagName ("Config"))
    {
        result = LoadResult::loaded;
        lastFile = file.getFullPathName();
        clearWorkspace();
        title = titleFor (lastFile);

        const auto report = WorkspaceDocument::readWorkspace (*loadedDocument, workspace);
        modulesLeftOut = report.modulesLeftOut;
        routingsLeftOut = report.routingsLeftOut;
        // Told in the preferences, like an OSC port that cannot be opened.
        webClocks.apply();
        getPreferences().getTriggerSettings().showSettings();

        // Only the "osc" and "general" children are looked at in this loop.
        for (auto* child : loadedDocument->getChildIterator())
        {
            if (child->hasTagName ("osc"))
            {
                const auto osc = WorkspaceDocument::readOsc (*child);
                workspace.getOscPort().configure (osc.enabled, osc.ip, osc.port);
                getPreferences().getTriggerSettings().showSettings();
            }
            else if (child->hasTagName ("general"))
            {
                const auto general = WorkspaceDocument::readGeneral (*child);
                // setSidebarVisible lays out and repaints at once.
                setSidebarVisible (general.sidebar);
                fullScreenBootPrimary = general.fullScreenBootPrimary;
                bootComponentPrimary = general.bootComponentPrimary;
                fullScreenBootSecondary = general.fullScreenBootSecondary;
                bootComponentSecondary = general.bootComponentSecondary;
                logSwitch = general.log;
            }
        }
        // Refills the boot choices from the loaded modules, starting from the document's values
        // rather than the page's current selection.
        refreshBootComponentChoices();
    }

    // The document's switch only shows: the log itself changes when the operator turns it.
    getPreferences().getTriggerSettings().setLogging (logSwitch, true);

    if (modulesLeftOut > 0)
    {
        // The counts come from readWorkspace, which left out the modules beyond BaseComponent's
        // input and output limits.
        const auto message = "\"" + file.getFullPathName() + "\" holds more modules than a workspace can: at most " + juce::String (BaseComponent::maximumInputs) + " inputs and " + juce::String (BaseComponent::maximumOutputs) + " outputs. " + juce::String (modulesLeftOut) + " modules were left out.";
        juce::Logger::writeToLog ("Modules not loaded: " + message);
        Alert::show (Alert::workspaceFullTitle, message);
    }

    if (routingsLeftOut > 0)
    {
        const auto message = "\"" + file.getFullPathName() + "\" routes more inputs to one output than a workspace has inputs (at most " + juce::String (maximumRoutingsFromDocument) + " routings per output). " + juce::String (routingsLeftOut) + " routings were left out and will be missing from the next save.";
        juce::Logger::writeToLog ("Routings not loaded: " + message);
        Alert::show (Alert::workspaceFullTitle, message);
    }

    // A file that was not loaded changes nothing, not even the change state:
    // clearing it would let the next close discard unsaved work without asking.
    // Only the very first load (at start) takes the empty workspace as saved.
    if (result == LoadResult::loaded || workspaceHash.isEmpty())
    {
        workspaceHash = WorkspaceDocument::digestOf (serialiseWorkspace());
        workspaceChanged = false;
        setEditedMark (false);
    }

    // Opened after the baseline digest is taken, and only for a loaded document.
    if (result == LoadResult::loaded)
        openBootFullScreens();

    ticker.startTimer (timerPeriodMs);
    return result;
}

Preferences& TopComponent::getPreferences() noexcept
{
    // Needs the preferences window, which the destructor resets; refreshBootComponentChoices and
    // refreshModuleNameLists check for this first.
    return preferencesWindow->getPreferences();
}

// Inputs come first and then outputs, each in board order; duplicate names are kept.
juce::StringArray TopComponent::moduleNames() const
{
    juce::StringArray names;
    for (auto* card : board.inputCards)
        names.add (card->getInputName());
    for (auto* sender : board.outputs)
        names.add (sender->getModuleName());
    return names;
}

void TopComponent::refreshBootComponentChoices()
{
    if (preferencesWindow == nullptr)
        return;

    // Storing the list lets refreshModuleNameLists tell a real change of modules from a plain
    // relayout.
    bootChoiceNames = moduleNames();
    getPreferences().getLayoutSettings().refreshBootComponentChoices (bootChoiceNames,
                                                                      fullScreenBootPrimary, bootComponentPrimary,
                                                                      fullScreenBootSecondary, bootComponentSecondary);
}

void TopComponent::refreshModuleNameLists()
{
    // Every layout of the board comes here, a window resize too: only a change
    // of the modules refills the lists, so a resize keeps the operator's choices.
    // Before the preferences exist and while the workspace is taken down there is nothing to fill.
    if (preferencesWindow == nullptr || moduleNames() == bootChoiceNames)
        return;

    // The operator's current choice stays while it still names a module; the
    // last loaded document's values are only where the page started.
    const auto current = getPreferences().getLayoutSettings().getBootSelection();
    bootChoiceNames = moduleNames();
    getPreferences().getLayoutSettings().refreshBootComponentChoices (bootChoiceNames,
                                                                      current.primaryOn, current.primaryName,
                                                                      current.secondaryOn, current.secondaryName);
}

// Each input card may hold a generator, a receiver or a DAW link reader, and each one present has
// its full-screen view set; every output's view is set too. The mode is also kept for
// writeSettings.
void TopComponent::setFullScreenColorMode (int mode)
{
    fullScreenColorMode = mode;

    for (auto* card : board.inputCards)
    {
        if (auto* generator = card->getGenerator())
            generator->getFullScreenWindow().getFullScreen().setColourMode (mode);
        if (auto* receiver = card->getReceiver())
            receiver->getFullScreenWindow().getFullScreen().setColourMode (mode);
        if (auto* reader = card->getDawLinkReader())
            reader->getFullScreenWindow().getFullScreen().setColourMode (mode);
    }

    for (auto* sender : board.outputs)
        sender->getFullScreenWindow().getFullScreen().setColourMode (mode);
}
