#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "displays/FixedClock.h"
#include "engines/DawLinkReader.h"
#include "engines/NamedModule.h"
#include "log/LogRecord.h"

class BaseComponent;
class FullScreenWindow;
class RoutingTable;

// The DAW-link reader: follows one MVDAWReader plug-in instance inside a DAW.
// It owns no socket; the board hands it every datagram it reads. The engine
// (DawLinkReader) decides; this card shows the instances, the clock and the
// rate, logs every accepted label and tells its routings when the host
// starts, jumps or stops.
class ORVReceiver : public juce::Component,
                    public juce::Label::Listener,
                    public juce::Button::Listener,
                    public juce::Timer,
                    public InputModule
{
public:
    static constexpr int lastDisplayMode = 2;

    ORVReceiver (BaseComponent* board, const juce::String& name, int displayMode);
    ~ORVReceiver() override;

    juce::String getModuleName() const override { return name; }
    int getInputState() const override { return reader.inputState; }
    int getInputTimeMs() const override { return reader.inputTimeMs; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void labelTextChanged (juce::Label*) override;
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

    // One datagram read by the board, of any size.
    void handleDawLinkDatagram (const juce::uint8* data, int size);
    // The board's ageing pass, about every 16 ms.
    void ageInstances();
    // Shows what the tick's datagrams changed in the instance list: the box
    // is rebuilt once per tick at most, however many identifiers arrived.
    void showInstanceChanges();

    // Running to stopped: look, state and the routings' stop rule.
    void stopInput();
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
    juce::String name;

    juce::ComboBox instanceBox;
    FixedClock clock;
    juce::Label rateLabel;
    juce::Label unitCaption;
    juce::ImageButton unitButton;
    juce::ImageButton fullScreenButton;
    juce::Label nameLabel;

private:
    void apply (const DawLinkReader::Outcome& outcome);
    void refillInstanceBox();
    void showRate();
    void setRunningLook (bool running);
    void appendLogRecord();
    void offerLogRecords();
    RoutingTable* routingList() const;

    DawLinkReader reader;
    int displayMode = 0;
    FrameRate shownRate { 0, false };
    int shownPosition = 0;
    int flashLevel = 121;
    bool instanceBoxStale = false;
    juce::OwnedArray<LogRecord> pendingLogRecords;
    std::unique_ptr<FullScreenWindow> fullScreenWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ORVReceiver)
};
