/*
 * Builds the Audio page: a device selector inside a vertical viewport, created only while the page
 * is active, under a note shown when no audio device exists. The page listens to the device
 * manager and, on each change, writes the manager's state to the configuration file. It skips the
 * write when the text matches what was last written. The look and feel is owned here and set on
 * the page before any child draws.
 */
#include "AudioSetup.h"

#include "platform/AtomicFileWriter.h"

namespace
{
const juce::Colour pageColour { 0xff282828 };
const juce::Colour controlColour { 0xff393939 };
const juce::Colour listColour { 0xff282828 };
const juce::Colour highlightedItemColour { 0xff464646 };
constexpr float comboCorner = 5.0f;
constexpr int noteHeight = 70;
constexpr int noteMargin = 10;

// The program's combo boxes are a text over a base line in the page's own
// colour; on this page, where nothing else frames them, they sit on their background colour.
struct AudioPageLookAndFeel : IosLookAndFeel
{
    // The rounded background is filled first so the base class's text and line are drawn over it.
    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override
    {
        g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, comboCorner);
        IosLookAndFeel::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
    }
};
} // namespace

// lookAndFeel binds to *lookAndFeelOwner, so lookAndFeelOwner must stay declared before it;
// reordering the members would dereference a null pointer.
AudioSetup::AudioSetup (juce::AudioDeviceManager& deviceManager, const juce::File& file)
    : devices (deviceManager)
    , configurationFile (file)
    , lookAndFeelOwner (std::make_unique<AudioPageLookAndFeel>())
    , lookAndFeel (*lookAndFeelOwner)
{
    // Runs before setActive can build a selector, so the selector's "none" text is already mapped.
    installTextMappings();

    lookAndFeel.setColour (juce::ComboBox::backgroundColourId, controlColour);
    lookAndFeel.setColour (juce::ListBox::backgroundColourId, listColour);
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, controlColour);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, highlightedItemColour);
    lookAndFeel.setColour (juce::TextButton::buttonColourId, controlColour);
    lookAndFeel.setColour (juce::TextButton::buttonOnColourId, controlColour);
    setLookAndFeel (&lookAndFeel);

    noDeviceNote.setJustificationType (juce::Justification::centredLeft);
    noDeviceNote.setColour (juce::Label::textColourId, juce::Colours::white);
    // Added hidden; only updateNoDeviceNote makes it visible.
    addChildComponent (noDeviceNote);

    viewport.setScrollBarsShown (true, false);
    addAndMakeVisible (viewport);

    // What is on disk already needs no second write.
    if (auto state = devices.createStateXml())
        lastWritten = state->toString();
    // Added after lastWritten is set, so the first change is compared with the state the page
    // started from.
    devices.addChangeListener (this);
}

// The viewport lets go of the selector before it is destroyed, and the look and feel is cleared
// while its owner still exists.
AudioSetup::~AudioSetup()
{
    devices.removeChangeListener (this);
    viewport.setViewedComponent (nullptr, false);
    selector.reset();
    setLookAndFeel (nullptr);
}

// An existing mapping is left alone, since the mapping is global to the program.
void AudioSetup::installTextMappings()
{
    // Only the framework's selector asks for "none"; other texts stay as they are.
    if (juce::LocalisedStrings::getCurrentMappings() == nullptr)
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings ("\"none\" = \"None\"\n", false));
}

void AudioSetup::paint (juce::Graphics& g)
{
    g.fillAll (pageColour);
}

void AudioSetup::resized()
{
    auto area = getLocalBounds();
    // Takes the top 70 pixels, inset 10 on each side; the viewport gets the rest.
    if (noDeviceNote.isVisible())
        noDeviceNote.setBounds (area.removeFromTop (noteHeight).reduced (noteMargin, 0));
    viewport.setBounds (area);
    if (selector != nullptr)
        selector->setSize (viewport.getMaximumVisibleWidth(), juce::jmax (getHeight(), 400)); // it then fits its height to its rows
}

void AudioSetup::setActive (bool active)
{
    // Calling again with the current state does nothing.
    if (active == (selector != nullptr))
        return;

    if (! active)
    {
        // Detached first so the viewport never holds a deleted component.
        viewport.setViewedComponent (nullptr, false);
        selector.reset();
        return;
    }

    // Allows 0 to 256 input and output channels, shows MIDI input and output, lists channels
    // singly and keeps the advanced options button.
    selector = std::make_unique<juce::AudioDeviceSelectorComponent> (devices,
                                                                     0, maximumChannels, 0, maximumChannels,
                                                                     true, true, false, false);
    selector->setItemHeight (itemHeight);
    viewport.setViewedComponent (selector.get(), false);
    updateNoDeviceNote();
    resized();
}

void AudioSetup::updateNoDeviceNote()
{
    // Without a device the selector shows empty boxes and nothing else: the
    // operator must learn what was looked for and what would give one.
    juce::StringArray tried;
    // With a current device, no type is scanned. Otherwise the loop stops at the first type with
    // any input or output device name.
    bool found = devices.getCurrentAudioDevice() != nullptr;
    for (auto* type : devices.getAvailableDeviceTypes())
    {
        if (found)
            break;
        type->scanForDevices();
        found = ! type->getDeviceNames (false).isEmpty() || ! type->getDeviceNames (true).isEmpty();
        tried.add (type->getTypeName());
    }

    if (! found)
    {
        // tried is empty only when the manager offers no device types.
        const auto looked = tried.isEmpty() ? juce::String ("no device types available") : tried.joinIntoString (", ");
        noDeviceNote.setText ("No audio device found (looked for: " + looked + ").\nStart a JACK server or connect a sound card, then open this page again.",
                              juce::dontSendNotification);
    }
    noDeviceNote.setVisible (! found);
}

// The note is only hidden here, once a device exists; it is shown again only when the page is next
// activated.
void AudioSetup::changeListenerCallback (juce::ChangeBroadcaster*)
{
    writeConfiguration();

    if (selector != nullptr && noDeviceNote.isVisible() && devices.getCurrentAudioDevice() != nullptr)
    {
        noDeviceNote.setVisible (false);
        resized();
    }
}

void AudioSetup::writeConfiguration()
{
    // Only a setup chosen explicitly is kept; without one the default device opens next time.
    auto state = devices.createStateXml();
    if (state == nullptr)
        return;

    const auto text = state->toString();
    if (text == lastWritten)
        return;

    // On failure lastWritten keeps its old value, so the next change tries the write again.
    if (const auto written = writeFileAtomically (configurationFile, text); written.failed())
    {
        juce::Logger::writeToLog ("The audio configuration was not written: " + written.getErrorMessage());
        return;
    }
    lastWritten = text;
}
