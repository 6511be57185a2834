/*
 * Builds the appearance page: five colour-mode toggles that behave as one choice and report it to
 * the owning TopComponent, plus two boot toggles, each beside a combo box of module names. The
 * constructor starts with empty lists and shows the owner's current mode. The owner then fills the
 * lists through refreshBootComponentChoices and reads the controls back through getBootSelection.
 * Every programmatic change uses dontSendNotification, so only a user click reaches buttonClicked.
 */
#include "LayoutSettings.h"

#include "app/TopComponent.h"

namespace
{
const juce::Colour pageColour { 0xff464646 };
const juce::Colour choiceBoxColour { 0xff393939 };
constexpr float choiceBoxCorner = 5.0f;

// Index i is the mode number handed to the owner, so the order here fixes what each stored mode
// means.
const char* const colourModeTexts[LayoutSettings::numColourModes] = {
    "Standard", "Black on White", "Black/Grey on White", "White on Black", "White/Grey on Black"
};

// Item IDs start at 1 because a ComboBox keeps ID 0 for no selection: the placeholder gets ID 1
// and names[i] gets i + 2, so names {"A", "B"} give IDs 1, 2 and 3.
void fillChoice (juce::ComboBox& choice, const juce::StringArray& names, const juce::String& selectedName)
{
    choice.clear (juce::dontSendNotification);
    choice.addItem (LayoutSettings::noComponentText, 1);
    for (int i = 0; i < names.size(); ++i)
        choice.addItem (names[i], i + 2);

    // Matches by text and stops at the first hit, so a duplicated name selects its first entry. A
    // name that matches nothing leaves the box with no selection (ID 0).
    for (int i = 0; i < choice.getNumItems(); ++i)
        if (choice.getItemText (i) == selectedName)
        {
            choice.setSelectedItemIndex (i, juce::dontSendNotification);
            break;
        }
}
} // namespace

LayoutSettings::LayoutSettings (TopComponent* ownerToUse)
    : owner (ownerToUse)
{
    titleLabel.setFont (juce::Font (20.0f, juce::Font::bold));
    addAndMakeVisible (titleLabel);

    for (int i = 0; i < numColourModes; ++i)
    {
        auto& toggle = colourModeToggles[(size_t) i];
        toggle.setButtonText (colourModeTexts[i]);
        toggle.addListener (this);
        addAndMakeVisible (toggle);
    }

    for (auto* c : std::initializer_list<juce::Component*> { &primaryBootToggle, &secondaryBootToggle, &primaryBootChoice, &secondaryBootChoice })
        addAndMakeVisible (c);

    // Both boxes start with only the placeholder, selected, and both toggles off until the owner
    // supplies real names.
    refreshBootComponentChoices ({}, false, noComponentText, false, noComponentText);
    // Without an owner the page starts in mode 0.
    showColourMode (owner != nullptr ? owner->getFullScreenColorMode() : 0);
}

LayoutSettings::~LayoutSettings()
{
    for (auto& toggle : colourModeToggles)
        toggle.removeListener (this);
}

void LayoutSettings::paint (juce::Graphics& g)
{
    g.fillAll (pageColour);
    g.setColour (choiceBoxColour);
    // These boxes sit one pixel inside the combo boxes' bounds set in resized, at y 120 and 170.
    g.fillRoundedRectangle (241.0f, 120.0f, 199.0f, 30.0f, choiceBoxCorner);
    g.fillRoundedRectangle (241.0f, 170.0f, 199.0f, 30.0f, choiceBoxCorner);
}

void LayoutSettings::resized()
{
    titleLabel.setBounds (20, 25, 200, 34);
    for (int i = 0; i < numColourModes; ++i)
        colourModeToggles[(size_t) i].setBounds (20 + 90 * i, 60, 89, 30);
    primaryBootToggle.setBounds (20, 120, 220, 30);
    primaryBootChoice.setBounds (240, 120, 200, 31);
    secondaryBootToggle.setBounds (20, 170, 220, 30);
    secondaryBootChoice.setBounds (240, 170, 200, 31);
}

void LayoutSettings::buttonClicked (juce::Button* button)
{
    for (int i = 0; i < numColourModes; ++i)
    {
        auto& toggle = colourModeToggles[(size_t) i];
        if (button != &toggle)
            continue;

        // The selected mode cannot be deselected: a second click keeps it.
        if (! toggle.getToggleState())
        {
            // A ToggleButton flips its own state before its listener runs, so finding it off means
            // it was the selected mode. Turning it back on keeps exactly one mode selected.
            toggle.setToggleState (true, juce::dontSendNotification);
            return;
        }

        // Without notification, so clearing the others does not re-enter buttonClicked.
        for (int other = 0; other < numColourModes; ++other)
            if (other != i)
                colourModeToggles[(size_t) other].setToggleState (false, juce::dontSendNotification);

        // The owner hears only a real change of mode made by a click.
        colourMode = i;
        if (owner != nullptr)
            owner->setFullScreenColorMode (i);
        return;
    }
}

// Does not call the owner, so showing a loaded mode never writes it back through
// setFullScreenColorMode.
void LayoutSettings::showColourMode (int mode)
{
    colourMode = mode;
    for (int i = 0; i < numColourModes; ++i)
        colourModeToggles[(size_t) i].setToggleState (i == mode, juce::dontSendNotification);
}

void LayoutSettings::refreshBootComponentChoices (const juce::StringArray& moduleNames,
                                                  bool primaryOn, const juce::String& primaryName,
                                                  bool secondaryOn, const juce::String& secondaryName)
{
    // Nothing here notifies listeners, so a refresh is not taken as an operator's change.
    primaryBootToggle.setToggleState (primaryOn, juce::dontSendNotification);
    secondaryBootToggle.setToggleState (secondaryOn, juce::dontSendNotification);
    fillChoice (primaryBootChoice, moduleNames, primaryName);
    fillChoice (secondaryBootChoice, moduleNames, secondaryName);
}

LayoutSettings::BootSelection LayoutSettings::getBootSelection() const
{
    // A name the lists no longer hold (its module was deleted) selects nothing;
    // the document then says so rather than naming nothing.
    const auto textOf = [] (const juce::ComboBox& choice)
    { return choice.getSelectedId() != 0 ? choice.getText() : noComponentText; };

    // Field order follows the BootSelection members: primary flag, primary name, secondary flag,
    // secondary name.
    return { primaryBootToggle.getToggleState(), textOf (primaryBootChoice),
             secondaryBootToggle.getToggleState(), textOf (secondaryBootChoice) };
}
