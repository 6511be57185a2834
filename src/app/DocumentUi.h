#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// Where the document operations meet the operator and the disk: the file
// dialog, the alerts, the save question and the file writer. The program
// uses the framework's asynchronous dialogs; a test puts its own answers in.
struct DocumentUi
{
    enum class Answer
    {
        cancel = 0,
        yes = 1,
        no = 2
    };

    // Calls back with the chosen file, or with no file when the dialog was cancelled.
    std::function<void (bool forSaving, std::function<void (const juce::File&)>)> choosePath;
    std::function<void (const juce::String& title, const juce::String& message)> showAlert;
    // "The workspace has changed. Do you want to save?"
    std::function<void (std::function<void (Answer)>)> askToSave;
    // Whether an existing file may be replaced by a save under its name.
    std::function<void (const juce::File&, std::function<void (bool replace)>)> askToReplace;
    std::function<juce::Result (const juce::File&, const juce::String&)> writeFile;

    // The framework's dialogs; `folder` is where the file dialog opens.
    static DocumentUi standard (const juce::File& folder, juce::Component* parent);
};
