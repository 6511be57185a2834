#include "TimecodeApplication.h"

#include "workspace/TopComponent.h"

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

void TimecodeApplication::initialise (const juce::String& commandLine)
{
    const auto folders = AppFolders::standard();
    folders.createMissing();

    const auto socketFile = folders.fileOf (".instance");
    const auto document = documentFromCommandLine (commandLine);
    if (InstanceChannel::sendToRunning (socketFile, document.getFullPathName()))
    {
        quit();
        return;
    }

    // An absolute sub-folder makes the framework's default logger write into the user folder.
    logger.reset (juce::FileLogger::createDefaultAppLogger (folders.userFolder.getFullPathName() + "/",
                                                            "log.orvog",
                                                            "ORVIX Mirevo",
                                                            logSizeLimit));
    juce::Logger::setCurrentLogger (logger.get());

    // The trigger events of "Ext" outputs go to the HTTP address from here on.
    triggerDelivery = std::make_unique<HttpTriggerDelivery>();

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    mainWindow->setUsingNativeTitleBar (true);

    auto* top = new TopComponent (folders);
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
    instanceChannel->listen ([this] (const juce::String& path)
                             { anotherInstanceStarted (path.quoted()); });
}

void TimecodeApplication::shutdown()
{
    instanceChannel = nullptr;
    if (mainWindow != nullptr)
        mainWindow->setMenuBar (nullptr);
    mainWindow = nullptr;
    triggerDelivery = nullptr;
    juce::Logger::setCurrentLogger (nullptr);
}

void TimecodeApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    if (mainWindow == nullptr)
        return;

    mainWindow->toFront (true);

    const auto document = documentFromCommandLine (commandLine);
    auto* top = mainWindow->getTopComponent();
    if (top == nullptr || document == juce::File())
        return;

    top->continueAfterSavingChanges ([safeTop = juce::Component::SafePointer<TopComponent> (top), document]
                                     {
                                         if (safeTop != nullptr)
                                             safeTop->openRequested (document); });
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
