#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "displays/FixedClock.h"
#include "model/DawLinkInput.h"

class BaseComponent;
class FullScreenWindow;

// The DAW-link reader's card: a view over its DawLinkInput (which the
// workspace owns and feeds from the DAW-link socket). It shows the instances,
// the clock and the rate, and forwards the operator's choice of instance.
class ORVReceiver : public juce::Component,
                    public juce::Label::Listener,
                    public juce::Button::Listener,
                    public juce::Timer,
                    private DawLinkInput::Listener
{
public:
    static constexpr int lastDisplayMode = 2;

    // A view over `input`, which outlives the card.
    ORVReceiver (BaseComponent* board, DawLinkInput& input);
    ~ORVReceiver() override;

    DawLinkInput& getInput() noexcept { return input; }
    juce::String getModuleName() const { return input.getModuleName(); }
    int getInputState() const { return reader.inputState; }
    int getInputTimeMs() const { return reader.inputTimeMs; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void labelTextChanged (juce::Label*) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

    // Shows what the tick's datagrams changed in the instance list: the box
    // is rebuilt once per tick at most, however many identifiers arrived.
    void showInstanceChanges();

    void updateClockText (bool force);

    // A document's saved choice: followed again once an instance of this name announces itself.
    void selectInstanceByName (const juce::String& text);
    // What a document saves: the text the instance box shows.
    juce::String getInputText() const { return reader.getSelectionText(); }
    int getDisplayMode() const noexcept { return displayMode; }
    int getFrameCount() const noexcept { return reader.frameCount; }
    const DawLinkReader& getReader() const noexcept { return reader; }
    FullScreenWindow& getFullScreenWindow() noexcept { return *fullScreenWindow; }

    BaseComponent* board = nullptr;

    juce::ComboBox instanceBox;
    FixedClock clock;
    juce::Label rateLabel;
    juce::Label unitCaption;
    juce::ImageButton unitButton;
    juce::ImageButton fullScreenButton;
    juce::Label nameLabel;

private:
    // DawLinkInput::Listener
    void dawLinkChanged (const DawLinkReader::Outcome& outcome) override;
    void refillInstanceBox();
    void showRate();
    void setRunningLook (bool running);

    DawLinkInput& input;
    const DawLinkReader& reader;
    int displayMode = 0;
    FrameRate shownRate { 0, false };
    int shownPosition = 0;
    int flashLevel = 121;
    bool instanceBoxStale = false;
    std::unique_ptr<FullScreenWindow> fullScreenWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORVReceiver)
};
