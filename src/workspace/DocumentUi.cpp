/*
 * Builds the standard set of callbacks that document handling uses for its dialogs and file
 * writes. The file chooser, the alert, the save question and the atomic write are each wrapped in
 * a function. This way the code that calls them only deals with those functions.
 */
#include "DocumentUi.h"

#include "core/AtomicFileWriter.h"
#include "displays/Alert.h"

namespace
{
// On Linux the native chooser is whatever helper program happens to be
// installed (or none); the framework's own browser always wears the program's look.
constexpr bool nativeChooser = ! JUCE_LINUX;
} // namespace

DocumentUi DocumentUi::standard (const juce::File& folder, juce::Component* parent)
{
    DocumentUi ui;

    // The chooser must outlive its asynchronous dialog; it stays until the next one replaces it.
    auto chooser = std::make_shared<std::unique_ptr<juce::FileChooser>>();
    // Opens the chooser without blocking and shows only "*.orvmv" files; `done` receives the
    // chosen file once the dialog closes.
    ui.choosePath = [chooser, folder] (bool forSaving, std::function<void (const juce::File&)> done)
    {
        *chooser = std::make_unique<juce::FileChooser> ("Select a configuration file",
                                                        juce::File (folder.getFullPathName() + "/"),
                                                        "*.orvmv",
                                                        nativeChooser);
        // Saving lets a new name be typed; opening allows existing files to be selected.
        const auto flags = forSaving ? juce::FileBrowserComponent::saveMode
                                     : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
        (*chooser)->launchAsync (flags, [done] (const juce::FileChooser& fc)
                                 { done (fc.getResult()); });
    };

    ui.showAlert = [] (const juce::String& title, const juce::String& message)
    { Alert::show (title, message); };

    // Asks without blocking and maps the box's result to Answer; `parent` may be null.
    ui.askToSave = [parent] (std::function<void (Answer)> done)
    {
        juce::NativeMessageBox::showYesNoCancelBox (juce::MessageBoxIconType::NoIcon,
                                                    "The workspace has changed. Do you want to save?",
                                                    "If you don't save, your changes will be lost.",
                                                    parent,
                                                    juce::ModalCallbackFunction::create ([done] (int result)
                                                                                         {
                                                                                             // 1 Yes, 2 No, 0 Cancel or the box closed.
                                                                                             done (result == 1 ? Answer::yes : result == 2 ? Answer::no
                                                                                                                                            : Answer::cancel); }));
    };

    // Writes the whole text through writeFileAtomically and returns its result to the caller.
    ui.writeFile = [] (const juce::File& file, const juce::String& text)
    { return writeFileAtomically (file, text); };

    return ui;
}
