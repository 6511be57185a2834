#pragma once

#include <functional>

#include "app/AppFolders.h"

class TopComponent;

// Unsaved changes that would be lost when the program is ended from outside
// (a signal) are kept in a recovery document in the user folder. The next
// start offers to reopen them; the operator's own document is never touched
// without a save.
class WorkspaceRecovery
{
public:
    // Hidden, so that the document chooser does not list it among the shows.
    static inline const juce::String fileName { ".recovery.orvmv" };
    // Where a declined recovery is set aside (the next one replaces it).
    static inline const juce::String declinedFileName { ".recovery.declined.orvmv" };
    // The root attribute that names the document the changes belong to.
    static inline const juce::String documentAttribute { "recoveredFrom" };

    explicit WorkspaceRecovery (AppFolders folders);

    juce::File file() const { return folders.fileOf (fileName); }
    juce::File declinedFile() const { return folders.fileOf (declinedFileName); }

    // Writes the workspace to the recovery document when it has unsaved
    // changes; false when it has none or the file could not be written.
    bool keep (TopComponent& top) const;

    // `answer` hears whether the operator wants the kept changes back.
    using Ask = std::function<void (const juce::String& documentPath, std::function<void (bool reopen)> answer)>;

    // When a recovery document exists: asks, then either loads it (the
    // workspace takes the original document's path and is marked changed) or
    // sets it aside. The recovery document is gone from its place afterwards.
    void offer (TopComponent& top, Ask ask) const;

    // The framework's question window.
    static Ask standardQuestion();

private:
    void setAside() const;

    AppFolders folders;
};
