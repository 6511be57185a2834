/*
 * Keeps a changed workspace in a recovery document and offers it back on a later start. keep
 * brings the change flag up to date and, when the workspace differs, serialises it. It records the
 * path of the document it belongs to and writes it out. offer reads that document back and asks
 * through an Ask callback. Reopen loads and adopts it and then deletes the file; decline or a
 * failed load moves it aside, so it is offered once.
 */
#include "WorkspaceRecovery.h"

#include "app/TopComponent.h"
#include "core/XmlFileReader.h"
#include "model/WorkspaceDocument.h"
#include "platform/AtomicFileWriter.h"

WorkspaceRecovery::WorkspaceRecovery (AppFolders f)
    : folders (std::move (f))
{
}

bool WorkspaceRecovery::keep (TopComponent& top) const
{
    // This runs first so that workspaceChanged reflects the workspace as it is now; an unchanged
    // workspace writes nothing.
    top.checkForChanges();
    if (! top.workspaceChanged)
        return false;

    // The text is parsed back into XML so that the document path can be added as an attribute; if
    // parsing fails, nothing is written.
    auto root = juce::parseXML (top.serialiseWorkspace());
    if (root == nullptr)
        return false;
    root->setAttribute (documentAttribute, top.getLastFile());

    const auto written = writeFileAtomically (file(), WorkspaceDocument::toText (*root));
    if (written.failed())
    {
        juce::Logger::writeToLog ("Unsaved changes could not be kept in \"" + file().getFullPathName() + "\": " + written.getErrorMessage());
        return false;
    }
    juce::Logger::writeToLog ("Unsaved changes of \"" + top.getLastFile() + "\" kept in \"" + file().getFullPathName() + "\"");
    return true;
}

void WorkspaceRecovery::offer (TopComponent& top, Ask ask) const
{
    if (! file().existsAsFile())
        return;

    const auto read = XmlFileReader::read (file());
    const auto* root = read.xml.get();
    // A file that cannot be read, or whose root is not "Config", is set aside rather than offered.
    if (root == nullptr || ! root->hasTagName ("Config"))
    {
        juce::Logger::writeToLog ("The recovery document \"" + file().getFullPathName() + "\" is no workspace" + (read.reason.isNotEmpty() ? ": it " + read.reason : juce::String()));
        setAside();
        return;
    }

    auto documentPath = root->getStringAttribute (documentAttribute);
    // A relative or empty path falls back to the default document in the app folders.
    if (! juce::File::isAbsolutePath (documentPath))
        documentPath = folders.pathOf (WorkspaceDocument::defaultFileName);

    // The answer can arrive later, after the window is gone; the SafePointer then reads null and
    // the callback does nothing.
    juce::Component::SafePointer<TopComponent> safeTop (&top);
    // The callback holds a copy, so it does not depend on this object still existing.
    const WorkspaceRecovery self (*this);
    ask (documentPath, [self, safeTop, documentPath] (bool reopen)
         {
             if (safeTop == nullptr)
                 return;

             // A failed load falls through to setAside, just as a decline does.
             if (reopen && safeTop->loadFile (self.file()) == TopComponent::LoadResult::loaded)
             {
                 safeTop->adoptRecoveredWorkspace (documentPath);
                 // It lives in the workspace now, marked as changed, until the operator saves.
                 self.file().deleteFile();
                 juce::Logger::writeToLog ("Unsaved changes of \"" + documentPath + "\" reopened");
                 return;
             }
             self.setAside(); });
}

void WorkspaceRecovery::setAside() const
{
    // If the move fails, the file is deleted, so it is never offered again.
    if (file().moveFileTo (declinedFile()))
        juce::Logger::writeToLog ("Recovery document set aside as \"" + declinedFile().getFullPathName() + "\"");
    else
        file().deleteFile();
}

WorkspaceRecovery::Ask WorkspaceRecovery::standardQuestion()
{
    return [] (const juce::String& documentPath, std::function<void (bool)> answer)
    {
        const auto options = juce::MessageBoxOptions()
                                 .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                 .withTitle ("Reopen unsaved changes?")
                                 .withMessage ("Mirevo was ended while \"" + documentPath + "\" had unsaved changes. They were kept.\n\n"
                                                                                            "Reopen them? The document itself stays as it is until you save.")
                                 .withButton ("Reopen")
                                 .withButton ("Discard");
        // Only the first button, "Reopen", gives 1; "Discard" or a dismissed box answers false.
        juce::AlertWindow::showAsync (options, [answer] (int result)
                                      { answer (result == 1); });
    };
}
