#include "DocumentUi.h"

#include "platform/AtomicFileWriter.h"
#include "displays/Alert.h"

namespace
{
// On Linux the native chooser is whatever helper program happens to be
// installed (or none); the framework's own browser always wears the program's look.
constexpr bool nativeChooser = ! JUCE_LINUX;

void focusNameBox()
{
    auto* dialog = juce::Component::getCurrentlyModalComponent();
    if (dialog == nullptr)
        return;

    // The name box is the one text editor the browser holds itself.
    std::function<juce::TextEditor*(juce::Component&)> find = [&find] (juce::Component& c) -> juce::TextEditor*
    {
        if (dynamic_cast<juce::FileBrowserComponent*> (&c) != nullptr)
        {
            for (auto* child : c.getChildren())
                if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
                    return editor;
            return nullptr;
        }
        for (auto* child : c.getChildren())
            if (auto* found = find (*child))
                return found;
        return nullptr;
    };

    if (auto* nameBox = find (*dialog); nameBox != nullptr && nameBox->isShowing())
        nameBox->grabKeyboardFocus();
}
} // namespace

DocumentUi DocumentUi::standard (const juce::File& folder, juce::Component* parent)
{
    DocumentUi ui;

    // The chooser must outlive its asynchronous dialog; it stays until the next one replaces it.
    auto chooser = std::make_shared<std::unique_ptr<juce::FileChooser>>();
    ui.choosePath = [chooser, folder] (bool forSaving, std::function<void (const juce::File&)> done)
    {
        *chooser = std::make_unique<juce::FileChooser> ("Select a configuration file",
                                                        juce::File (folder.getFullPathName() + "/"),
                                                        "*.orvmv",
                                                        nativeChooser);
        // Saving lists the documents too, so the operator sees what a name would replace.
        const auto flags = (forSaving ? juce::FileBrowserComponent::saveMode : juce::FileBrowserComponent::openMode) | juce::FileBrowserComponent::canSelectFiles;
        (*chooser)->launchAsync (flags, [done] (const juce::FileChooser& fc)
                                 { done (fc.getResult()); });

        if (forSaving)
        {
            // Typing a name is what a save dialog is for. The window may reach
            // the screen a moment later, so the focus is asked for again then.
            focusNameBox();
            juce::MessageManager::callAsync ([]
                                             { focusNameBox(); });
        }
    };

    ui.askToReplace = [parent] (const juce::File& file, std::function<void (bool)> done)
    {
        juce::NativeMessageBox::showOkCancelBox (juce::MessageBoxIconType::WarningIcon,
                                                 "Replace \"" + file.getFileName() + "\"?",
                                                 "A file with this name already exists in \"" + file.getParentDirectory().getFullPathName() + "\". Replacing it overwrites its contents.",
                                                 parent,
                                                 juce::ModalCallbackFunction::create ([done] (int result)
                                                                                      { done (result == 1); }));
    };

    ui.showAlert = [] (const juce::String& title, const juce::String& message)
    { Alert::show (title, message); };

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

    ui.writeFile = [] (const juce::File& file, const juce::String& text)
    { return writeFileAtomically (file, text); };

    return ui;
}
