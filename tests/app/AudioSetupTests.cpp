/*
 * Tests the AudioSetup page on fake device types. Its device selector exists only while the page
 * is active, and it takes the program's colours. Choosing a device writes it to the configuration
 * file at once. When no device is found, the page shows a note naming what was looked for.
 */
#include <gtest/gtest.h>

#include "app/AudioSetup.h"
#include "support/ComponentSearch.h"
#include "support/FakeAudioDeviceType.h"
#include "support/MessageLoop.h"
#include "support/TempFolder.h"

namespace
{
// Registers one fake type with input In A and outputs Out A and Out B. initialise asks for no
// inputs and two outputs, starts from saved when it is given, and opens a default device if
// nothing is saved or the saved setup fails.
std::unique_ptr<juce::AudioDeviceManager> fakeDevices (const juce::XmlElement* saved = nullptr)
{
    auto devices = std::make_unique<juce::AudioDeviceManager>();
    devices->addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (juce::StringArray { "In A" }, juce::StringArray { "Out A", "Out B" }));
    devices->initialise (0, 2, saved, true);
    return devices;
}
} // namespace

TEST (AudioSetup, TheFrameworksSelectorInTheProgramsColoursAndWords)
{
    TempFolder temp;
    auto devices = fakeDevices();
    AudioSetup page (*devices, temp.child ("audioConfig.orvc"));
    page.setSize (500, 400);
    EXPECT_EQ (page.getSelector(), nullptr) << "nothing polls the device while the page is not shown";
    page.setActive (true);
    auto* selector = page.getSelector();
    ASSERT_NE (selector, nullptr);

    auto* midiOutput = findBoxLabelled (*selector, "MIDI Output:");
    ASSERT_NE (midiOutput, nullptr);
    EXPECT_EQ (midiOutput->getItemText (0), "<< None >>");
    ASSERT_NE (findBoxLabelled (*selector, "Output:"), nullptr);
    EXPECT_EQ (findBoxLabelled (*selector, "Audio device type:"), nullptr) << "one device type: no type box";

    struct ColourCase
    {
        int id;
        juce::uint32 argb;
    };
    const ColourCase colours[] = {
        { juce::ComboBox::backgroundColourId, 0xff393939 },
        { juce::ListBox::backgroundColourId, 0xff282828 },
        { juce::PopupMenu::backgroundColourId, 0xff393939 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0xff464646 },
        { juce::TextButton::buttonColourId, 0xff393939 },
        { juce::TextButton::buttonOnColourId, 0xff393939 },
        { juce::ScrollBar::thumbColourId, 0xff787878 }, // the program's grey, not the framework's blue
    };
    // Colours are read with findColour on the box, which falls back to the look-and-feel for any
    // colour the box does not set itself.
    for (const auto& c : colours)
        EXPECT_EQ (midiOutput->findColour (c.id).getARGB(), c.argb) << "colour id 0x" << std::hex << c.id;

    page.setActive (false);
    EXPECT_EQ (page.getSelector(), nullptr);
}

TEST (AudioSetup, AChosenDeviceIsWrittenAtOnceAndOpensAtTheNextStart)
{
    TempFolder temp;
    const auto file = temp.child ("audioConfig.orvc");
    {
        auto devices = fakeDevices();
        AudioSetup page (*devices, file);
        page.setSize (500, 400);
        page.setActive (true);
        // A predicate that never holds makes the message loop run for the full 50 ms. This gives
        // any pending write a chance to happen before the file is checked.
        runUntil ([]
                  { return false; },
                  50);
        EXPECT_FALSE (file.exists()) << "the default device is no choice worth keeping";

        auto* output = findBoxLabelled (*page.getSelector(), "Output:");
        ASSERT_NE (output, nullptr);
        ASSERT_TRUE (itemTexts (*output).contains ("Out B"));
        // sendNotificationSync makes the selector act on the choice before this call returns.
        output->setSelectedItemIndex (itemTexts (*output).indexOf ("Out B"), juce::sendNotificationSync);
        ASSERT_TRUE (runUntil ([&]
                               { return file.loadFileAsString().contains ("Out B"); },
                               3000));
    }

    // Read after the block, once the page and the manager are gone, just as the next start would
    // read it.
    auto saved = juce::parseXML (file);
    ASSERT_NE (saved, nullptr);
    EXPECT_TRUE (saved->hasTagName ("DEVICESETUP"));
    EXPECT_EQ (saved->getStringAttribute ("audioOutputDeviceName"), "Out B");
    EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));

    // The saved XML is passed to initialise, which then opens Out B instead of the default device.
    auto next = fakeDevices (saved.get());
    EXPECT_EQ (next->getAudioDeviceSetup().outputDeviceName, "Out B");
}

// No sound card and no JACK server: the page says so, names the kinds of
// device it looked for and what would give it one, instead of staying blank.
TEST (AudioSetup, WithoutAnyDeviceThePageSaysWhatWasTriedAndWhatToDo)
{
    // Visible, inside visible parents (there is no screen to show it on).
    const std::function<const juce::Label*(juce::Component&)> shownNote = [&] (juce::Component& root) -> const juce::Label*
    {
        for (auto* child : root.getChildren())
        {
            // A hidden child is skipped together with its whole subtree, so only a label visible
            // through every parent counts.
            if (! child->isVisible())
                continue;
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().contains ("No audio device"))
                return label;
            // Recurses through the std::function it is stored in, which a plain lambda could not
            // do.
            if (auto* found = shownNote (*child))
                return found;
        }
        return nullptr;
    };

    struct Case
    {
        const char* name;
        juce::StringArray inputs, outputs;
        bool noteShown;
    };
    // An input alone or an output alone is enough to keep the note hidden.
    const Case cases[] = {
        { "nothingFound", {}, {}, true },
        { "anOutputFound", {}, { "Out A" }, false },
        { "anInputFound", { "In A" }, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TempFolder temp;
        juce::AudioDeviceManager devices;
        devices.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (c.inputs, c.outputs));
        devices.initialise (0, 2, nullptr, true);

        AudioSetup page (devices, temp.child ("audioConfig.orvc"));
        page.setSize (500, 400);
        page.setActive (true);

        const auto* note = shownNote (page);
        EXPECT_EQ (note != nullptr, c.noteShown);
        if (note == nullptr)
            continue;

        const auto text = note->getText();
        EXPECT_TRUE (text.contains ("Fake")) << "names the device types tried: " << text;
        EXPECT_TRUE (text.contains ("JACK server")) << text;
        EXPECT_TRUE (text.contains ("sound card")) << text;
        // Non-empty bounds show that the note was laid out, not merely made visible.
        EXPECT_FALSE (note->getBounds().isEmpty());
    }
}
