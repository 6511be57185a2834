#include "TimecodeApplication.h"

#include "workspace/TopComponent.h"

namespace
{
const juce::Colour windowBackground { 0xff282828 };
constexpr juce::int64 logSizeLimit = 128 * 1024;
} // namespace

void TimecodeApplication::initialise (const juce::String&)
{
    const auto folders = AppFolders::standard();
    folders.createMissing();

    // An absolute sub-folder makes the framework's default logger write into the user folder.
    logger.reset (juce::FileLogger::createDefaultAppLogger (folders.userFolder.getFullPathName() + "/",
                                                            "log.orvog",
                                                            "ORVIX Mirevo",
                                                            logSizeLimit));
    juce::Logger::setCurrentLogger (logger.get());

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
    mainWindow->setUsingNativeTitleBar (true);

    auto* top = new TopComponent (folders);
    mainWindow->setContentOwned (top, true);
    mainWindow->setName (top->getTitle());

    mainWindow->setResizeLimits (1286, 350, 10000, 10000);
    mainWindow->setResizable (true, true);
    mainWindow->centreWithSize (mainWindow->getWidth(), mainWindow->getHeight());
    mainWindow->setVisible (true);

    top->loadFile (juce::File (top->getLastFile()));
}

void TimecodeApplication::shutdown()
{
    mainWindow = nullptr;
    juce::Logger::setCurrentLogger (nullptr);
}

void TimecodeApplication::anotherInstanceStarted (const juce::String& commandLine)
{
    if (mainWindow == nullptr)
        return;

    if (auto* top = mainWindow->getTopComponent())
        top->loadFile (juce::File (commandLine.unquoted()));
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

    if (top != nullptr && ! top->workspaceChanged)
        top->checkForChanges();

    if (top == nullptr || ! top->workspaceChanged)
    {
        juce::JUCEApplication::getInstance()->systemRequestedQuit();
        return;
    }

    juce::Component::SafePointer<TopComponent> safeTop (top);
    juce::NativeMessageBox::showYesNoCancelBox (juce::MessageBoxIconType::NoIcon,
                                                "The workspace has changed. Do you want to save?",
                                                "If you don't save, your changes will be lost.",
                                                this,
                                                juce::ModalCallbackFunction::create ([safeTop] (int result)
                                                                                     {
                                                                                         // 1 Yes, 2 No, 0 Cancel or the box closed.
                                                                                         if (result == 0)
                                                                                             return;

                                                                                         if (result == 1 && safeTop != nullptr)
                                                                                             safeTop->saveFile();

                                                                                         juce::JUCEApplication::getInstance()->systemRequestedQuit(); }));
}
