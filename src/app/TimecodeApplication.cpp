#include "TimecodeApplication.h"

#include <cstdio>
#include <utility>

#include "app/TopComponent.h"
#include "app/WorkspaceRecovery.h"
#include "displays/Alert.h"
#include "platform/FileLock.h"

namespace
{
const juce::Colour windowBackground { 0xff282828 };
constexpr juce::int64 logSizeLimit = 128 * 1024;
} // namespace

juce::File TimecodeApplication::documentFromCommandLine (const juce::String& commandLine)
{
    const auto first = juce::StringArray::fromTokens (commandLine, true)[0].unquoted().trim();
    if (first.isEmpty() || first.startsWith ("-"))
        return {};
    return juce::File::getCurrentWorkingDirectory().getChildFile (first);
}

juce::File TimecodeApplication::documentFromMessage (const juce::String& message)
{
    if (message.isEmpty())
        return {};
    // The framework folds "/.." and "~" in a path: what comes out must still be absolute.
    const auto document = message.startsWithChar ('/') ? juce::File (message) : juce::File();
    if (! document.getFullPathName().startsWithChar ('/'))
    {
        juce::Logger::writeToLog ("Instance channel: a message that is no absolute path was refused");
        return {};
    }
    return document;
}

void TimecodeApplication::initialise (const juce::String& commandLine)
{
    // First of all: from here on a signal ends the program in order.
    terminationSignals = std::make_unique<TerminationSignals> ([this] (int signal)
                                                               { endOnSignal (signal); });

    folders = AppFolders::standard();
    folders.createMissing();

    // A headless program of this user runs the workspace: a second one with a window would fight it for the devices and ports.
    if (FileLock::isTakenElsewhere (folders.fileOf (".headless")))
    {
        std::fprintf (stderr, "%s: Mirevo already runs headless for \"%s\"; end it (SIGTERM, or stop its service) before starting it with a window\n",
                      MIREVO_PRODUCT_NAME, folders.userFolder.getFullPathName().toRawUTF8());
        setApplicationReturnValue (1);
        quit();
        return;
    }

    const auto socketFile = folders.fileOf (".instance");
    const auto document = documentFromCommandLine (commandLine);
    if (InstanceChannel::sendToRunning (socketFile, document.getFullPathName()))
    {
        quit();
        return;
    }

    // Told once, on the terminal and in an alert: otherwise the log, the
    // settings and the instance channel would all fail without a word.
    const auto folderCheck = folders.checkUserFolder();
    if (folderCheck.failed())
    {
        const auto message = "Mirevo cannot keep its files in \"" + folders.userFolder.getFullPathName() + "\": " + folderCheck.getErrorMessage() + ".\n\nThe log, the settings and unsaved changes at the end are not kept, and a second start opens a second program.";
        std::fprintf (stderr, "%s\n", message.replace ("\n\n", " ").toRawUTF8());
        Alert::show (Alert::fileErrorTitle, message);
    }

    // An absolute sub-folder makes the framework's default logger write into the user folder.
    logger.reset (juce::FileLogger::createDefaultAppLogger (folders.userFolder.getFullPathName() + "/",
                                                            "log.orvog",
                                                            "ORVIX Mirevo",
                                                            logSizeLimit));
    juce::Logger::setCurrentLogger (logger.get());
    if (folderCheck.failed())
        juce::Logger::writeToLog ("User folder unusable: \"" + folders.userFolder.getFullPathName() + "\": " + folderCheck.getErrorMessage());

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    mainWindow->setUsingNativeTitleBar (true);

    auto* top = new TopComponent (folders);
    // The trigger events of the workspace's "Ext" outputs go to the HTTP address from here on.
    triggerDelivery = std::make_unique<HttpTriggerDelivery> (top->getWorkspace().getTriggerQueue(), top->getWorkspace().getHttpSettings());
    top->getPreferences().getTriggerSettings().setDelivery (triggerDelivery.get());
    mainWindow->setContentOwned (top, true);
    mainWindow->setMenuBar (top);
    mainWindow->setName (top->getTitle());

    mainWindow->setResizeLimits (1286, 350, 10000, 10000);
    mainWindow->setResizable (true, true);
    mainWindow->centreWithSize (mainWindow->getWidth(), mainWindow->getHeight());
    mainWindow->setVisible (true);

    // A document named on the command line takes the last one's place; if it
    // cannot be opened the operator is told and gets the last one.
    if (document == juce::File() || ! top->openRequested (document))
        top->loadFile (juce::File (top->getLastFile()));

    instanceChannel = std::make_unique<InstanceChannel> (socketFile);
    const auto listening = instanceChannel->listen ([this] (const juce::String& message)
                                                    {
                                                        if (mainWindow != nullptr)
                                                            mainWindow->toFront (true);
                                                        openHandedOver (documentFromMessage (message)); });
    if (listening.failed())
        juce::Logger::writeToLog ("Instance channel not open: " + listening.getErrorMessage() + "; a second start opens a second program");

    WorkspaceRecovery (folders).offer (*top, WorkspaceRecovery::standardQuestion());
}

void TimecodeApplication::endOnSignal (int signal)
{
    if (ending)
        return;
    ending = true;

    juce::Logger::writeToLog ("Ending on " + TerminationSignals::nameOf (signal));
    if (mainWindow != nullptr)
        if (auto* top = mainWindow->getTopComponent())
            WorkspaceRecovery (folders).keep (*top);
    quit();
}

void TimecodeApplication::shutdown()
{
    // The socket goes first: a start from now on must not hand its document to a program that ends.
    instanceChannel = nullptr;
    if (mainWindow != nullptr)
        mainWindow->setMenuBar (nullptr);
    // The delivery reads the workspace's queue and settings: it goes before the workspace.
    triggerDelivery = nullptr;
    mainWindow = nullptr;
    juce::Logger::setCurrentLogger (nullptr);
}

void TimecodeApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    if (mainWindow == nullptr)
        return;

    mainWindow->toFront (true);
    openHandedOver (documentFromCommandLine (commandLine));
}

void TimecodeApplication::openHandedOver (const juce::File& document)
{
    auto* top = mainWindow != nullptr ? mainWindow->getTopComponent() : nullptr;
    if (top == nullptr || document == juce::File() || ending)
        return;

    // Nothing to ask about: a file that is not there is refused at once.
    if (! document.exists())
    {
        top->openRequested (document);
        return;
    }

    // The newest request waits behind a question already asked (a cancelled
    // question leaves no window up, and the next request asks again).
    pendingHandOver = document;
    if (handOverQuestionOpen && juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;

    handOverQuestionOpen = true;
    top->continueAfterSavingChanges ([this, safeTop = juce::Component::SafePointer<TopComponent> (top)]
                                     {
                                         handOverQuestionOpen = false;
                                         if (safeTop != nullptr)
                                             safeTop->openRequested (std::exchange (pendingHandOver, {})); });
}

void TimecodeApplication::systemRequestedQuit()
{
    quit();
}

TimecodeApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name, windowBackground, DocumentWindow::minimiseButton | DocumentWindow::maximiseButton | DocumentWindow::closeButton)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    setResizeLimits (1286, 350, 10000, 10000);
}

TimecodeApplication::MainWindow::~MainWindow()
{
    clearContentComponent();
}

TopComponent* TimecodeApplication::MainWindow::getTopComponent() const
{
    return dynamic_cast<TopComponent*> (getContentComponent());
}

void TimecodeApplication::MainWindow::closeButtonPressed()
{
    auto* top = getTopComponent();
    if (top == nullptr)
    {
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
        return;
    }

    // A save that fails keeps the program open: the work exists nowhere else.
    top->continueAfterSavingChanges ([]
                                     { juce::JUCEApplication::getInstance()->systemRequestedQuit(); });
}
