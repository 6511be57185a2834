/*
 * Places a column of three tab buttons on the left and stacks all three pages on the area to their
 * right, showing only the selected page. Choosing a tab and showing or hiding the window both end
 * in updateActivePages. As a result the audio and external pages are active only while the window
 * is on screen and their tab is selected. The appearance page has no active state.
 */
#include "Preferences.h"

namespace
{
const juce::Colour tabColumnColour { 0xff252525 };
const juce::Colour tabColour { 0xff464646 };
const juce::Colour tabOnColour { 0xffdcdcdc };
const juce::Colour tabTextOnColour { 0xff282828 };

// The order matches the Tab values: tabButtons[i] is tab i.
const char* const tabTexts[] = { "Audio", "External", "Appearance" };
} // namespace

Preferences::Preferences (TopComponent* owner, juce::AudioDeviceManager& devices, const juce::File& userFolder)
    : audioSetup (devices, userFolder.getChildFile ("audioConfig.orvc"))
    , triggerSettings (userFolder)
    , layoutSettings (owner)
{
    for (size_t i = 0; i < tabButtons.size(); ++i)
    {
        auto& tab = tabButtons[i];
        tab.setButtonText (tabTexts[i]);
        tab.setColour (juce::TextButton::buttonColourId, tabColour);
        tab.setColour (juce::TextButton::buttonOnColourId, tabOnColour);
        tab.setColour (juce::TextButton::textColourOnId, tabTextOnColour);
        tab.addListener (this);
        addAndMakeVisible (tab);
    }

    // Pages start hidden; select then shows exactly one.
    addChildComponent (audioSetup);
    addChildComponent (triggerSettings);
    addChildComponent (layoutSettings);
    select (audioTab);
}

Preferences::~Preferences()
{
    for (auto& tab : tabButtons)
        tab.removeListener (this);
}

void Preferences::paint (juce::Graphics& g)
{
    g.setColour (tabColumnColour);
    g.fillRect (0, 0, tabWidth, getHeight());
}

void Preferences::resized()
{
    for (size_t i = 0; i < tabButtons.size(); ++i)
        tabButtons[i].setBounds (0, tabPitch * (int) i, tabWidth, tabHeight);

    const auto pageArea = getLocalBounds().withTrimmedLeft (tabWidth);
    for (auto* page : std::initializer_list<juce::Component*> { &audioSetup, &triggerSettings, &layoutSettings })
        page->setBounds (pageArea);
}

void Preferences::buttonClicked (juce::Button* button)
{
    for (size_t i = 0; i < tabButtons.size(); ++i)
        if (button == &tabButtons[i] && (Tab) i != selectedTab)
            select ((Tab) i);
}

void Preferences::select (Tab tab)
{
    selectedTab = tab;
    for (size_t i = 0; i < tabButtons.size(); ++i)
        tabButtons[i].setToggleState ((Tab) i == tab, juce::dontSendNotification);

    audioSetup.setVisible (tab == audioTab);
    triggerSettings.setVisible (tab == externalTab);
    layoutSettings.setVisible (tab == appearanceTab);
    updateActivePages();
}

void Preferences::setBoard (BaseComponent* board)
{
    triggerSettings.setBoard (board);
}

void Preferences::setWindowShowing (bool showing)
{
    windowShowing = showing;
    updateActivePages();
}

void Preferences::updateActivePages()
{
    // windowShowing starts false, so the select in the constructor leaves both pages inactive
    // until the window first shows.
    audioSetup.setActive (windowShowing && selectedTab == audioTab);
    triggerSettings.setActive (windowShowing && selectedTab == externalTab);
}
