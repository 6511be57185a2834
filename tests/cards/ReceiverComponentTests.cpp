/*
 * Drives the receiver card through its whole life on a real board, with one receiver routed to one
 * sender. The tests feed its LTC, MTC and Art-Net inputs in three ways: by writing the decoder's
 * published fields, by pushing audio, MIDI quarter frames or UDP datagrams through the real
 * decoders, and by ticking the input once per test-clock millisecond. Each outcome is read from
 * several places: the receiver's status, input state and clock label, the engine's roller, the
 * sender it starts and stops, the event log rows and the saved workspace XML. A frame must be
 * published before the ticks that read it. rebuild recreates the whole board, so each table-driven
 * case starts from default settings.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/TopComponent.h"
#include "cards/ReceiverComponent.h"
#include "cards/SenderComponent.h"
#include "codecs/artnet/ArtNetPackets.h"
#include "codecs/ltc/LibltcPeer.h"
#include "core/TimeSource.h"
#include "displays/FullScreenWindow.h"
#include "support/FakeAudioDevice.h"
#include "support/FakeAudioDeviceType.h"
#include "support/NetworkNamespace.h"
#include "support/TempFolder.h"

namespace
{
// tick counts test-clock milliseconds, so frame() moves the clock by exactly one 25 fps period
// after each publish.
constexpr int frameMs = 40; // 25 fps
// At 25 fps ten hours is 10 * 3600 * 25 = 900000 frames. Tests add small offsets to this count to
// stay clear of midnight.
const int tenOClock = frameCountOf ({ 10, 0, 0, 0 }, 25);
// Adding this to a published count jumps the timecode forward by exactly one hour at 25 fps.
const int oneHour = 25 * 3600;

// Goes through the split timecode, the same way the decoder derives its position, so expected
// milliseconds match the published ones.
int positionOf (int count)
{
    return millisecondsOf (splitFrameCount (count, 25), fps25);
}

// What a mouse click does: a toggle flips first, then the listeners hear of it.
void click (ReceiverComponent& r, juce::Button& b)
{
    // dontSendNotification keeps the button's own listeners quiet, so the receiver hears the click
    // once, through the direct buttonClicked call, and already sees the flipped state.
    if (b.getClickingTogglesState())
        b.setToggleState (! b.getToggleState(), juce::dontSendNotification);
    r.buttonClicked (&b);
}

void edit (ReceiverComponent& r, juce::Label& label, const juce::String& text)
{
    // The label changes silently and the receiver is then told directly, so its parsing and
    // rewriting of the text runs exactly once and synchronously.
    label.setText (text, juce::dontSendNotification);
    r.labelTextChanged (&label);
}

// A receiver on a real board with a real sender routed from it at priority
// 0. Frames are published into the LTC decoder's fields exactly as its audio
// thread publishes them, 40 ms apart on the test clock, and the module ticks
// every millisecond in between.
struct ReceiverTest : ::testing::Test
{
    // TimeSource reads this clock instead of the real one. tick advances it one millisecond at a
    // time, so every timing threshold below is crossed on a known tick.
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
    TempFolder temp;
    // top owns the board; receiver, sender and routing point into it and are only valid until top
    // is reset, which is why rebuild runs SetUp again to refresh them.
    std::unique_ptr<TopComponent> top;
    ReceiverComponent* receiver = nullptr;
    SenderComponent* sender = nullptr;
    Routing* routing = nullptr;

    void SetUp() override
    {
        auto folders = temp.appFolders();
        folders.createMissing();
        top = std::make_unique<TopComponent> (folders);
        top->setSize (1500, 800);

        auto& board = top->getBoard();
        receiver = board.addReceiver ("Receiver 1")->getReceiver();
        sender = board.addSender ("Sender 1");
        routing = board.connect (0, 0, 0);
        // When SetUp runs through rebuild, a failing ASSERT here returns only from SetUp and the
        // case goes on.
        ASSERT_NE (routing, nullptr);
    }

    void rebuild()
    {
        // The old board goes before the new one is built, so two boards never coexist; temp
        // survives, so the same folders are reused.
        top.reset();
        SetUp();
    }

    // Publishes the way the decoder's audio thread does. For a rate other than 25 only fps
    // changes, and the count and position keep their previous values.
    void publish (int count, int fps = 25)
    {
        auto& ltc = receiver->getLtcReceiver();
        ltc.fps = fps;
        ltc.dropFrame = false;
        if (fps == 25)
        {
            ltc.frameCount = count;
            ltc.positionMs = positionOf (count);
        }
        // The silence timers measure from this moment, so the 100 ms and after-roll limits in the
        // tests count from the publish, not from the last tick.
        ltc.lastFrameTime = TimeSource::millisecondCounter();
        // Set last so that by the time the reader sees the flag, every other field already holds
        // the new frame.
        ltc.newFrame = true;
    }

    // The clock moves before each tickInput, so the n-th tick sees exactly n ms since the call
    // began.
    void tick (int ms)
    {
        for (int i = 0; i < ms; ++i)
        {
            clock.advance (1);
            receiver->getInput().tickInput();
        }
    }

    void frame (int count, int fps = 25)
    {
        publish (count, fps);
        tick (frameMs);
    }

    // Frames first ... first + n - 1; returns the count after the last.
    int frames (int first, int n)
    {
        for (int i = 0; i < n; ++i)
            frame (first + i);
        // For example frames (900000, 4) publishes 900000 to 900003 and returns 900004.
        return first + n;
    }

    // Locks with a 0.1 s pre-roll (four frames) and returns the next count.
    int lockQuickly (int first)
    {
        // A 0.1 s pre-roll counts three frames after the one that starts it, hence four frames in
        // all before the lock.
        edit (*receiver, receiver->settings.preRollValue, "0.1");
        const auto next = frames (first, 4);
        // EXPECT rather than ASSERT, because a gtest ASSERT can only be used in a function
        // returning void.
        EXPECT_EQ (receiver->getInputState(), 2);
        return next;
    }

    // The full-screen window keeps its own copy of the state; reading it checks that status
    // changes reach it.
    int statusColourState() { return receiver->getFullScreenWindow().getFullScreen().getColourState(); }
    juce::Colour clockColour() { return receiver->clock.getLabel().findColour (juce::Label::textColourId); }
};
} // namespace

TEST_F (ReceiverTest, PreRollCountsFramesThenLocksAndStartsTheSenders)
{
    struct Case
    {
        const char* preRollText;
        // Counts the frames after the starting one. The lock comes on the last of them, so a case
        // publishes framesToCount + 1 frames.
        int framesToCount;
    };

    // The first frame starts the pre-roll; every later frame counts one.
    const Case cases[] = { { "1", 30 }, { "0.1", 3 }, { "10", 303 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.preRollText);
        // Each case needs its own board: a receiver left locked by the previous case would skip
        // the pre-roll.
        rebuild();
        edit (*receiver, receiver->settings.preRollValue, c.preRollText);

        frame (tenOClock);
        EXPECT_EQ (receiver->getStatus(), ReceiverComponent::preRollStatus) << "from the first frame";
        EXPECT_EQ (clockColour(), juce::Colour (0xffffff00)) << "yellow";
        EXPECT_EQ (statusColourState(), FullScreen::preRollState);
        // The input time shown after 40 ms of ticks is still the position of the frame just read.
        EXPECT_EQ (receiver->getInputTimeMs(), positionOf (tenOClock));
        EXPECT_EQ (receiver->clock.getLabel().getText(), "10:00:00.00");

        // For "0.1" this publishes 900001 and 900002 and returns 900003, the frame that then
        // completes the count.
        const auto last = frames (tenOClock + 1, c.framesToCount - 1);
        EXPECT_EQ (receiver->getInputState(), 1) << "one frame short of the lock";
        EXPECT_EQ (receiver->getStatus(), ReceiverComponent::preRollStatus);
        EXPECT_FALSE (sender->isRunning());

        frame (last);
        EXPECT_EQ (receiver->getInputState(), 2);
        EXPECT_EQ (receiver->getStatus(), ReceiverComponent::runningStatus);
        EXPECT_EQ (statusColourState(), FullScreen::runningState);
        // The locked position is the frame that finished the pre-roll, with nothing added for the
        // ticks after it.
        EXPECT_EQ (receiver->getEngine().getLockedPositionMs(), positionOf (last));
        EXPECT_EQ (receiver->rateLabel.getText(), "25FPS");
        EXPECT_TRUE (sender->isRunning());
        // Priority 0 is the one given by board.connect in SetUp.
        EXPECT_EQ (sender->getActivePriority(), 0);
        EXPECT_EQ (sender->getLastInputTime(), positionOf (last));
        EXPECT_TRUE (routing->active);
    }
}

TEST_F (ReceiverTest, SilenceInterruptsAfter101MsAndStopsAfterTheAfterRoll)
{
    lockQuickly (tenOClock);
    // lockQuickly ended with a publish followed by frameMs ticks, so the last frame came exactly
    // 40 ms before this point.
    const auto lastFrameAt = TimeSource::millisecondCounter() - frameMs;
    const auto msSinceLastFrame = [&]
    { return (int) (TimeSource::millisecondCounter() - lastFrameAt); };

    // The last frame is 40 ms old here, so 60 ticks bring it to 100 ms, and the next tick, at 101
    // ms, interrupts.
    tick (100 - msSinceLastFrame());
    EXPECT_EQ (receiver->getStatus(), ReceiverComponent::runningStatus);
    EXPECT_EQ (clockColour(), juce::Colour (0xff90ee90)) << "light green";
    tick (1);
    EXPECT_EQ (receiver->getStatus(), ReceiverComponent::interruptedStatus);
    EXPECT_EQ (statusColourState(), FullScreen::interruptedState);
    EXPECT_EQ (clockColour(), juce::Colour (0xffffa500)) << "orange";
    EXPECT_TRUE (sender->isRunning());

    // From 101 ms this adds 899 ticks to reach 1000 ms. Two more, at 1002 ms, end the one-second
    // after-roll.
    tick (1000 - msSinceLastFrame());
    EXPECT_EQ (receiver->getInputState(), 2) << "the after-roll (1.0 s) has not run out";
    EXPECT_TRUE (sender->isRunning());

    tick (2);
    EXPECT_EQ (receiver->getInputState(), 1);
    EXPECT_EQ (receiver->getStatus(), ReceiverComponent::stoppedStatus);
    EXPECT_EQ (clockColour(), juce::Colour (0xffadd8e6)) << "light blue";
    EXPECT_EQ (receiver->rateLabel.getText(), "");
    EXPECT_FALSE (sender->isRunning());
    EXPECT_EQ (sender->getActivePriority(), SenderComponent::noInput);
    EXPECT_FALSE (routing->active);
}

TEST_F (ReceiverTest, OneHourJumpIsConfirmedByANewPreRoll)
{
    edit (*receiver, receiver->settings.preRollValue, "1");
    // With a 1 s pre-roll, one starting frame plus thirty counted ones lock on the 31st frame.
    auto next = frames (tenOClock, 31);
    ASSERT_EQ (receiver->getInputState(), 2);
    next = frames (next, 10);
    const auto syncedTo = sender->getLastInputTime();
    const auto runningPosition = receiver->getInputTimeMs();

    // The next published frame is one hour ahead of where the running position expects it.
    next += oneHour;
    next = frames (next, 3);
    EXPECT_EQ (receiver->getEngine().getRoller().getMismatchCount(), 3);
    EXPECT_FALSE (receiver->getEngine().getRoller().isArming()) << "three disagreeing frames are ignored";

    // The fourth disagreeing frame starts a new pre-roll and the next 29 count toward it, leaving
    // one frame short of thirty.
    next = frames (next, 1 + 29);
    EXPECT_TRUE (receiver->getEngine().getRoller().isArming());
    // Three mismatched frames plus thirty more have passed since runningPosition, each 40 ms, so
    // the position ran on by 33 * 40 = 1320 ms.
    EXPECT_EQ (receiver->getInputTimeMs(), runningPosition + 33 * frameMs) << "runs on through the jump until confirmed";
    EXPECT_EQ (sender->getLastInputTime(), syncedTo);
    EXPECT_EQ (receiver->getStatus(), ReceiverComponent::runningStatus);

    // The thirtieth counted frame confirms the jump: the engine relocks at this frame and the
    // sender is resynced to it.
    frame (next);
    EXPECT_EQ (receiver->getEngine().getLockedPositionMs(), positionOf (next));
    EXPECT_EQ (sender->getLastInputTime(), positionOf (next));
    EXPECT_TRUE (sender->isRunning());
    EXPECT_EQ (sender->getActivePriority(), 0);
    EXPECT_EQ (receiver->getInputState(), 2);

    frames (next + 1, 5);
    EXPECT_EQ (receiver->getEngine().getRoller().getMismatchCount(), 0) << "chasing the new position";
}

TEST_F (ReceiverTest, ChaseToleratesTwoFramesOfWobble)
{
    struct Case
    {
        const char* name;
        std::vector<int> offsets; // frame count offset of each frame from the running position
        int expectedMismatches;
        // Id 3 is the milliseconds display, as ClockModesAndTheirRedrawSteps shows; id 1 is the
        // default.
        int clockModeId = 1;
    };

    const Case cases[] = {
        { "alternatingTwo", { 2, -2, 2, -2, 2, -2 }, 0 },
        { "twoAhead", { 2, 2, 2, 2, 2, 2 }, 0 },
        { "threeAhead", { 3, 3 }, 2 },
        { "oneWrongFrameForgotten", { 3, 0 }, 0 },
        { "chasesWhileShowingMilliseconds", { 0, 1, 0, -1, 0, 0, 0, 0 }, 0, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rebuild();
        // sendNotificationSync makes the receiver apply the mode before this call returns.
        receiver->settings.clockModeChoice.setSelectedId (c.clockModeId, juce::sendNotificationSync);

        auto next = lockQuickly (tenOClock);
        // Three agreeing frames after the lock, so the roller starts the cases with no mismatches
        // and syncedTo is a settled value.
        next = frames (next, 3);
        const auto syncedTo = sender->getLastInputTime();

        for (auto offset : c.offsets)
            frame (next++ + offset);

        EXPECT_EQ (receiver->getEngine().getRoller().getMismatchCount(), c.expectedMismatches);
        EXPECT_FALSE (receiver->getEngine().getRoller().isArming());
        // An unchanged sync time shows no relock happened during the wobble.
        EXPECT_EQ (sender->getLastInputTime(), syncedTo);
    }
}

TEST_F (ReceiverTest, RollValuesAreReadAsSeconds)
{
    struct Case
    {
        const char* text;
        int expectedTenths;
        const char* shown;
    };

    // The cases run in order on one receiver, so each rejected entry shows the last accepted
    // value, 2.5. Accepted values run from 0.1 to 10 s and are kept as tenths: 2.55 is read as 25
    // tenths, while 0.05, 11, text and 0.0995 leave the previous value.
    const Case cases[] = {
        { "2.55", 25, "2.5" },
        { "0.05", 25, "2.5" },
        { "11", 25, "2.5" },
        { "abc", 25, "2.5" },
        { "0.0995", 25, "2.5" }, // above 0.099 but under a tenth
        { "0.1", 1, "0.1" },
        { "10", 100, "10" },
        { " 3 s", 30, "3" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        edit (*receiver, receiver->settings.preRollValue, c.text);
        EXPECT_EQ (receiver->getPreRoll(), c.expectedTenths);
        EXPECT_EQ (receiver->getEngine().getPreRoll(), c.expectedTenths);
        EXPECT_EQ (receiver->settings.preRollValue.getText(), c.shown);
    }

    // The after-roll is read the same way but stored on its own field: 0.5 s gives 5 tenths.
    edit (*receiver, receiver->settings.postRollValue, "0.5");
    EXPECT_EQ (receiver->getAfterRoll(), 5);
    EXPECT_EQ (receiver->getEngine().getAfterRoll(), 5);
    EXPECT_EQ (receiver->settings.postRollValue.getText(), "0.5");
    // The pre-roll keeps 30 tenths from the last case, " 3 s", so editing the after-roll does not
    // touch it.
    EXPECT_EQ (receiver->getPreRoll(), 30);
}

TEST_F (ReceiverTest, SwitchingTheInputOffStopsAtOnce)
{
    auto next = lockQuickly (tenOClock);
    ASSERT_TRUE (sender->isRunning());

    // The LTC toggle is on by default, so this click turns it off and no input remains.
    click (*receiver, receiver->ltcButton);
    // A single tick is enough for the stop to show: the after-roll does not apply when the input
    // is switched off.
    tick (1);
    EXPECT_EQ (receiver->getInputState(), 1);
    EXPECT_EQ (receiver->getStatus(), ReceiverComponent::stoppedStatus);
    EXPECT_EQ (receiver->getInputMode(), ReceiverEngine::noMode);
    EXPECT_FALSE (sender->isRunning());
    EXPECT_EQ (sender->getActivePriority(), SenderComponent::noInput);
    EXPECT_FALSE (routing->active);

    // The decoder is no longer read, so what it still publishes starts nothing.
    frames (next, 10);
    tick (2000);
    EXPECT_EQ (receiver->getInputState(), 1);
    EXPECT_FALSE (sender->isRunning());
}

TEST_F (ReceiverTest, InputTogglesAreExclusiveAndShowTheirRow)
{
    // The network input opens a socket on port 6454: in a namespace of the
    // test's own where one can be made, so that it shares no traffic.
    NetworkNamespace ns;
    // Every later click in this test opens or closes its socket inside the namespace while this
    // scope lives.
    NetworkNamespace::Scope inside (ns);

    auto& s = receiver->settings;
    struct Case
    {
        juce::Button& toggle;
        int expectedMode;
        juce::Component* shownRow;
    };

    // The cases run in order on one receiver. The last one clicks LTC a second time, which turns
    // it off, so no toggle is on and no input row shows.
    const Case cases[] = {
        { receiver->mtcButton, ReceiverEngine::midiMode, &s.midiInputChoice },
        { receiver->artNetButton, ReceiverEngine::networkMode, &s.interfaceChoice },
        { receiver->ltcButton, ReceiverEngine::audioMode, &s.audioChannelChoice },
        { receiver->ltcButton, ReceiverEngine::noMode, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedMode);
        click (*receiver, c.toggle);
        EXPECT_EQ (receiver->getInputMode(), c.expectedMode);
        EXPECT_EQ (receiver->getEngine().getInputMode(), c.expectedMode);

        int toggledOn = 0;
        for (auto* t : { &receiver->ltcButton, &receiver->mtcButton, &receiver->artNetButton })
            toggledOn += t->getToggleState() ? 1 : 0;
        // Exactly one toggle is on whenever an input is chosen, and none when the mode is noMode.
        EXPECT_EQ (toggledOn, c.shownRow != nullptr ? 1 : 0);

        for (auto* row : std::initializer_list<juce::Component*> { &s.midiInputChoice, &s.interfaceChoice, &s.audioChannelChoice })
            EXPECT_EQ (row->isVisible(), row == c.shownRow);
        // The clock mode row stays visible whatever the input, including with none.
        EXPECT_TRUE (s.clockModeChoice.isVisible());
    }
}

TEST_F (ReceiverTest, SettingsPanelReplacesTheClockWhileOpen)
{
    // The settings button is a toggle; the first click opens the panel and the second closes it.
    click (*receiver, receiver->settingsButton);
    EXPECT_TRUE (receiver->settings.isVisible());
    EXPECT_FALSE (receiver->clock.isVisible());
    EXPECT_FALSE (receiver->rateLabel.isVisible());
    // While the panel is open, the input toggles take the light blue on-colour and join the panel
    // below them; closing restores light green and the separate look.
    EXPECT_EQ (receiver->ltcButton.findColour (juce::TextButton::buttonOnColourId), juce::Colours::lightblue);
    EXPECT_TRUE (receiver->ltcButton.isConnectedOnBottom());
    EXPECT_TRUE (receiver->settingsButton.isConnectedOnBottom());

    click (*receiver, receiver->settingsButton);
    EXPECT_FALSE (receiver->settings.isVisible());
    EXPECT_TRUE (receiver->clock.isVisible());
    EXPECT_EQ (receiver->ltcButton.findColour (juce::TextButton::buttonOnColourId), juce::Colours::lightgreen);
    EXPECT_FALSE (receiver->ltcButton.isConnectedOnBottom());
}

TEST_F (ReceiverTest, ClockModesAndTheirRedrawSteps)
{
    auto& modeChoice = receiver->settings.clockModeChoice;
    const auto text = [&]
    { return receiver->clock.getLabel().getText(); };

    lockQuickly (tenOClock);
    // Frame .03 was taken 38 ms ago: the running position rounds to the next frame.
    EXPECT_EQ (text(), "10:00:00.04");

    modeChoice.setSelectedId (3, juce::sendNotificationSync);
    // The mode kept on the receiver differs from the choice id: id 3 gives clockMode 2.
    EXPECT_EQ (receiver->clockMode, 2);
    const auto shown = text();
    EXPECT_TRUE (shown.startsWith ("10:00:00.1")) << shown;
    // The full-screen clock is written with the same text at the same moment.
    EXPECT_EQ (receiver->getFullScreenWindow().getFullScreen().getClock().getLabel().getText(), shown);

    // In the milliseconds mode the label is redrawn once 26 ms have passed: after 25 ticks it
    // still holds the old text, and on the 26th it changes.
    tick (25);
    EXPECT_EQ (text(), shown) << "less than 26 ms on";
    tick (1);
    EXPECT_NE (text(), shown);

    modeChoice.setSelectedId (1, juce::sendNotificationSync);
    // 51 ms after the switch the running position has reached frame .05. The label shows it at
    // once instead of waiting for the next redraw step.
    EXPECT_EQ (text(), "10:00:00.05") << "switching back writes the timecode form at once";
}

TEST_F (ReceiverTest, RenamingCarriesTheRoutings)
{
    edit (*receiver, receiver->nameLabel, "Stage LTC");
    EXPECT_EQ (receiver->getModuleName(), "Stage LTC");
    // The routing keeps the input's name as a copy; renaming has to update it along with the
    // window title, the full-screen label and the board's input card.
    EXPECT_EQ (routing->inputName, "Stage LTC");
    EXPECT_EQ (receiver->getFullScreenWindow().getName(), "Stage LTC");
    EXPECT_EQ (receiver->getFullScreenWindow().getFullScreen().getNameLabel().getText(), "Stage LTC");
    EXPECT_EQ (top->getBoard().inputCards[0]->getInputName(), "Stage LTC");
}

TEST_F (ReceiverTest, AudioChannelsFollowTheDevice)
{
    auto& devices = top->getAudioDeviceManager();
    devices.addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (juce::StringArray { "Fake In" }, juce::StringArray { "Fake Out" }));
    // The fake device type has one input and one output device, opened as the current device.
    devices.setCurrentAudioDeviceType ("Fake", true);
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);
    // The receiver is told of the device change directly, as the device manager's change broadcast
    // would tell it.
    receiver->changeListenerCallback (&devices);

    auto& choice = receiver->settings.audioChannelChoice;
    ASSERT_EQ (choice.getNumItems(), 2);
    EXPECT_EQ (choice.getItemText (1), "In 2");
    // Item ids are channel numbers from 1, while the decoder's inputChannel counts from 0: "In 2"
    // is id 2 and channel 1.
    EXPECT_EQ (choice.getItemId (1), 2);
    EXPECT_EQ (choice.getText(), "In 1") << "the decoder's channel";

    EXPECT_TRUE (receiver->selectAudioChannel ("In 2"));
    EXPECT_EQ (receiver->getLtcReceiver().inputChannel.load(), 1);
    // A channel the device does not have is refused, and the earlier choice stays.
    EXPECT_FALSE (receiver->selectAudioChannel ("In 9"));
    EXPECT_EQ (choice.getText(), "In 2");

    receiver->changeListenerCallback (&devices);
    EXPECT_EQ (choice.getText(), "In 2") << "a device change keeps the chosen channel";
    EXPECT_EQ (receiver->getLtcReceiver().inputChannel.load(), 1);
}

TEST_F (ReceiverTest, MidiInputListIsRebuiltOneCheckAfterAChange)
{
    juce::Array<juce::MidiDeviceInfo> devices;
    devices.add (juce::MidiDeviceInfo ("Desk MTC", "desk"));
    // The lambda reads devices by reference, so later edits to the array look like devices being
    // plugged in.
    receiver->listMidiInputs = [&]
    { return devices; };
    auto& choice = receiver->settings.midiInputChoice;

    EXPECT_EQ (choice.getTextWhenNothingSelected(), "No inputs available");
    // A check every 251 ms only marks a changed list stale; the list is rebuilt on the following
    // check, so a change shows after two checks.
    tick (251);
    EXPECT_TRUE (receiver->midiListStale);
    EXPECT_EQ (choice.getNumItems(), 0);
    tick (251);
    EXPECT_FALSE (receiver->midiListStale);
    ASSERT_EQ (choice.getNumItems(), 1);
    EXPECT_EQ (choice.getTextWhenNothingSelected(), "Select input");
    EXPECT_TRUE (receiver->selectMidiInput ("Desk MTC"));

    devices.insert (0, juce::MidiDeviceInfo ("Other", "other"));
    // Two checks: one notices the new device, the next rebuilds the list, and the chosen input
    // stays chosen by name even though its index moves.
    tick (2 * 251);
    ASSERT_EQ (choice.getNumItems(), 2);
    EXPECT_EQ (choice.getItemText (0), "Other");
    EXPECT_EQ (choice.getText(), "Desk MTC") << "the chosen input stays chosen";
}

namespace
{
// Installs itself as the current juce logger for as long as it lives, so it has to be declared
// before the code whose messages it should collect.
struct CapturingLogger : juce::Logger
{
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
};

std::unique_ptr<juce::XmlElement> firstLeftBlock (const juce::String& document)
{
    // Returns nullptr when the text does not parse or has no leftBlock. The child is copied,
    // because it would otherwise be freed with root.
    auto root = juce::parseXML (document);
    if (root == nullptr || root->getChildByName ("leftBlock") == nullptr)
        return nullptr;
    return std::make_unique<juce::XmlElement> (*root->getChildByName ("leftBlock"));
}
} // namespace

TEST_F (ReceiverTest, AddBarCreatesAnInitialisedReceiver)
{
    CapturingLogger log;
    auto& board = top->getBoard();
    // Goes through the board's own click handler, the path taken by the add bar's receiver button.
    board.buttonClicked (&board.addBar.receiverButton);

    ASSERT_EQ (board.inputCards.size(), 2);
    // The fixture's receiver is card 0, so the new one is card 1 and gets the next number in its
    // default name.
    auto* added = board.inputCards[1]->getReceiver();
    ASSERT_NE (added, nullptr);
    EXPECT_EQ (added->getModuleName(), "Receiver 2");
    EXPECT_TRUE (top->getWorkspace().isReceiverTicking()) << "the workspace ticks its receivers";
    EXPECT_TRUE (added->ltcButton.getToggleState());
    EXPECT_EQ (added->settings.preRollValue.getText(), "1");
    // The log line is matched exactly as the board writes it.
    EXPECT_TRUE (log.lines.contains ("Creating Receiver 01a"));
}

TEST_F (ReceiverTest, DocumentKeepsTheSettings)
{
    NetworkNamespace ns;
    NetworkNamespace::Scope inside (ns);

    click (*receiver, receiver->artNetButton);
    // Run inside the namespace so the socket this selection opens never meets other traffic.
    ASSERT_TRUE (receiver->selectInterface ("All / Receive broadcast"));
    // 2.5 s and 0.5 s are written to the document in tenths, as "25" and "5" below.
    edit (*receiver, receiver->settings.preRollValue, "2.5");
    edit (*receiver, receiver->settings.postRollValue, "0.5");
    // loadFile below reads back getLastFile, which this save sets.
    top->saveFile();
    const auto saved = firstLeftBlock (top->serialiseWorkspace());
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getStringAttribute ("Mode"), "0");
    EXPECT_EQ (saved->getStringAttribute ("inputMode"), "2");
    EXPECT_EQ (saved->getStringAttribute ("preRoll"), "25");
    EXPECT_EQ (saved->getStringAttribute ("afterRoll"), "5");
    EXPECT_EQ (saved->getStringAttribute ("ip"), "All / Receive broadcast");

    CapturingLogger log;
    // Loading replaces the board's contents: afterwards it has a single input card, the receiver
    // read from the file.
    top->loadFile (juce::File (top->getLastFile()));
    EXPECT_TRUE (log.lines.contains ("Creating Receiver 01b"));
    ASSERT_EQ (top->getBoard().inputCards.size(), 1);
    auto* loaded = top->getBoard().inputCards[0]->getReceiver();
    ASSERT_NE (loaded, nullptr);
    EXPECT_EQ (loaded->getInputMode(), ReceiverEngine::networkMode);
    EXPECT_EQ (loaded->getArtNetReceiver().interfaceAddress, "All / Receive broadcast");
    // Loading opens the saved interface right away, without another click on the network toggle.
    EXPECT_TRUE (loaded->getArtNetReceiver().isListening()) << "listening on the saved interface";
    EXPECT_TRUE (loaded->artNetButton.getToggleState());
    EXPECT_FALSE (loaded->ltcButton.getToggleState());
    EXPECT_EQ (loaded->getEngine().getPreRoll(), 25);
    EXPECT_EQ (loaded->getEngine().getAfterRoll(), 5);

    const auto reloaded = firstLeftBlock (top->serialiseWorkspace());
    ASSERT_NE (reloaded, nullptr);
    // Serialising the loaded receiver gives an element equivalent to the saved one, so every saved
    // attribute round-trips.
    EXPECT_TRUE (reloaded->isEquivalentTo (saved.get(), false)) << reloaded->toString();
}

TEST_F (ReceiverTest, DocumentWithoutRollsFallsBackToOneSecond)
{
    const auto file = temp.child ("bare.orvmv");
    // The leftBlock carries only a Name, so every other setting comes from the loader's defaults.
    file.replaceWithText ("<?xml version=\"1.0\"?><Config><leftBlock Name=\"Desk\"/></Config>");
    top->loadFile (file);

    ASSERT_EQ (top->getBoard().inputCards.size(), 1);
    auto* loaded = top->getBoard().inputCards[0]->getReceiver();
    ASSERT_NE (loaded, nullptr) << "a leftBlock without Mode is a receiver";
    EXPECT_EQ (loaded->getModuleName(), "Desk");
    EXPECT_EQ (loaded->getInputMode(), ReceiverEngine::audioMode);
    // Missing rolls fall back to 10 tenths, one second each.
    EXPECT_EQ (loaded->getEngine().getPreRoll(), 10);
    EXPECT_EQ (loaded->getEngine().getAfterRoll(), 10);
}

namespace
{
int rowsOfType (TopComponent& top, const juce::String& type)
{
    int rows = 0;
    // Counts rows by their Type attribute across the whole log table, so each helper call rescans
    // it.
    for (auto* row : top.getEventLog().getFullTable().getChildIterator())
        rows += row->getStringAttribute ("Type") == type ? 1 : 0;
    return rows;
}

const juce::XmlElement* lastRowOfType (TopComponent& top, const juce::String& type)
{
    // Keeps the last match in table order, or nullptr when no row has the type.
    const juce::XmlElement* last = nullptr;
    for (auto* row : top.getEventLog().getFullTable().getChildIterator())
        if (row->getStringAttribute ("Type") == type)
            last = row;
    return last;
}

// The label that follows `count` in the label space of `rate`.
int nextLabel (int count, FrameRate rate)
{
    // In drop-frame the next count goes through skipDroppedLabels; per the cases below,
    // 00:00:59;29 is followed by 00:01:00;02.
    return rate.dropFrame ? skipDroppedLabels (count + 1) : count + 1;
}

// Quarter frame `piece` of the MTC cycle for `label`, byte by byte as MIDI
// timecode defines it: piece 7 carries hours bit 4 and the rate code
// (0 24 fps, 1 25 fps, 2 30 drop-frame, 3 30) in bits 1-2.
juce::MidiMessage quarterFrame (Timecode label, FrameRate rate, int piece)
{
    // At 29.97 the fps is taken as 30 here, so dropFrame is what tells code 2 from code 3.
    const int code = rate.fps == 24 ? 0 : rate.fps == 25 ? 1
                                      : rate.dropFrame   ? 2
                                                         : 3;
    // Each piece carries one nibble, low then high, frames first. For 10:00:00:00 at 25 fps, piece
    // 6 carries 10 and piece 7 carries 0 | (1 << 1) = 2.
    const int values[] = { label.frames & 0x0F, label.frames >> 4, label.seconds & 0x0F, label.seconds >> 4,
                           label.minutes & 0x0F, label.minutes >> 4, label.hours & 0x0F, (label.hours >> 4) | (code << 1) };
    // 0xF1 is the MIDI quarter-frame status, and the data byte puts the piece number above the
    // nibble: piece 6 for 10 hours gives 0x6A.
    return juce::MidiMessage (0xF1, (piece << 4) | values[piece]);
}

// Real LTC audio through the receiver's decoder: every frame's "In" row is in
// the log on the tick that reads the frame, and the last frame of a run does
// not wait for the signal to come back.
TEST_F (ReceiverTest, LtcRowsReachTheLogOnTheTickTheFrameIsRead)
{
    FakeAudioDevice device ("Fake In", 48000.0);
    auto& ltc = receiver->getLtcReceiver();
    // The decoder is started on a fake 48 kHz input as a device would start it, before any
    // callback.
    ltc.audioDeviceAboutToStart (&device);

    const auto signal = LibltcPeer::encode (48000.0, fps25, { 10, 0, 0, 0 }, 12, true);
    constexpr int block = 256;
    std::vector<float> silence (block, 0.0f);
    std::vector<float> right (block, 0.0f);
    // The callback gets two output channels to write. The right channel of the input is silence,
    // so only the left one carries LTC.
    float* outputs[2] = { silence.data(), right.data() };

    const auto newestLtcRow = [this]
    {
        const auto* row = lastRowOfType (*top, "SMPTE LTC");
        return row != nullptr ? row->getStringAttribute ("Frame") : juce::String();
    };

    int checkedFrames = 0;
    for (size_t done = 0; done < signal.audio.size(); done += block)
    {
        const int n = (int) std::min<size_t> (block, signal.audio.size() - done);
        const float* inputs[2] = { signal.audio.data() + done, silence.data() };
        // Read right after the block and before the tick, so a true value means the next tick is
        // the first to see this frame.
        const bool arrived = [&]
        {
            ltc.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, n, {});
            return ltc.newFrame.load();
        }();
        tick (1);

        if (arrived)
        {
            ++checkedFrames;
            // The row logged on that same tick must show the roller's current frame count,
            // formatted as timecode.
            EXPECT_EQ (newestLtcRow(), formatTimecode (splitFrameCount (receiver->getEngine().getRoller().getFrameCount(), 25)).c_str())
                << "the row of the frame just read, not of the one before";
        }
    }
    // Checks that most of the encoded frames really arrived, so a silent decoder cannot pass the
    // loop above.
    ASSERT_GE (checkedFrames, 10);
    const auto lastRead = formatTimecode (splitFrameCount (receiver->getEngine().getRoller().getFrameCount(), 25));

    // Silence from here on: the last frame is logged anyway.
    for (int i = 0; i < 20; ++i)
    {
        const float* inputs[2] = { silence.data(), silence.data() };
        ltc.audioDeviceIOCallbackWithContext (inputs, 2, outputs, 2, block, {});
        tick (1);
    }
    EXPECT_EQ (newestLtcRow(), lastRead.c_str());
    // The trailing silence adds no extra row; only the rows for frames read are in the log.
    EXPECT_EQ (rowsOfType (*top, "SMPTE LTC"), checkedFrames);
    ltc.audioDeviceStopped();
}

// The receiver on its MIDI input, fed quarter frames through the decoder's
// MIDI callback at quarter-frame spacing on the test clock.
struct ReceiverMtcTest : ReceiverTest
{
    // The schedule is kept as a double, and tickTo converts each step to whole milliseconds. At 30
    // fps a quarter is about 8.33 ms, so the pieces land on ticks 0, 8, 16 and 25 with no drift
    // building up.
    double scheduleMs = 0;
    int tickedMs = 0;

    void SetUp() override
    {
        ReceiverTest::SetUp();
        // The fixture's LTC toggle is on, so one click on MTC makes MIDI the input before any
        // cycle is sent.
        click (*receiver, receiver->mtcButton);
        // Both counters restart whenever rebuild builds a new board, so the schedule begins at
        // zero again.
        scheduleMs = 0;
        tickedMs = 0;
    }

    void tickTo (double ms)
    {
        // Ticks only the whole milliseconds since the last call, never going backwards.
        tick ((int) ms - tickedMs);
        tickedMs = (int) ms;
    }

    // One cycle carries the label of the frame at which its piece 0 goes
    // out and spans two frames.
    void cycle (Timecode label, FrameRate rate)
    {
        const double quarterMs = 1000.0 / framePeriodRate (rate) / 4.0;
        for (int piece = 0; piece < 8; ++piece)
        {
            tickTo (scheduleMs);
            receiver->getMtcReceiver().handleIncomingMidiMessage (nullptr, quarterFrame (label, rate, piece));
            scheduleMs += quarterMs;
        }
        // After piece 7 the clock runs on for one more quarter, so each cycle takes two full frame
        // periods.
        tickTo (scheduleMs);
    }
};
} // namespace

TEST_F (ReceiverMtcTest, QuarterFramesLockWithThePreRollAndStopAfterTheAfterRoll)
{
    struct Case
    {
        const char* name;
        FrameRate rate;
        Timecode start;
        const char* preRollText;
        // For a 1 s pre-roll, 16 cycles of two frames each cover the 30 counted frames.
        int cyclesToLock; // a cycle completes a frame every two frames: each counts a step of 2
        const char* rateText;
    };

    const Case cases[] = {
        { "25fps", fps25, { 10, 0, 0, 0 }, "1", 16, "25FPS" },
        { "24fps", fps24, { 1, 2, 3, 4 }, "1", 16, "24FPS" },
        { "30fpsHoursAbove15", fps30, { 23, 59, 40, 0 }, "1", 16, "30FPS" },
        // 00:00:59;28 is followed two frames later by 00:01:00;02, a step of four that still counts.
        { "2997CrossesAMinute", fps2997, { 0, 0, 59, 0 }, "1", 16, "29.97FPS DF" },
        { "shortPreRoll", fps25, { 10, 0, 0, 0 }, "0.1", 3, "25FPS" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rebuild();
        edit (*receiver, receiver->settings.preRollValue, c.preRollText);

        int count = frameCountOf (c.start, c.rate.fps);
        Timecode label;

        for (int i = 0; i < c.cyclesToLock; ++i)
        {
            if (i == c.cyclesToLock - 1)
            {
                EXPECT_EQ (receiver->getInputState(), 1) << "one cycle short of the lock";
                EXPECT_FALSE (sender->isRunning());
            }

            label = splitFrameCount (count, c.rate.fps);
            cycle (label, c.rate);
            // The next cycle's label is two labels on, so drop-frame cycles skip dropped numbers
            // the same way.
            count = nextLabel (nextLabel (count, c.rate), c.rate);

            if (i == 0)
            {
                EXPECT_EQ (receiver->getStatus(), ReceiverComponent::preRollStatus) << "from the first complete cycle";
                // The first complete cycle places the input at the start label, with no time added
                // for the two frames it took.
                EXPECT_EQ (receiver->getInputTimeMs(), millisecondsOf (c.start, c.rate));
            }
        }

        const auto lockedAt = millisecondsOf (label, c.rate);
        EXPECT_EQ (receiver->getInputState(), 2);
        EXPECT_EQ (receiver->getStatus(), ReceiverComponent::runningStatus);
        EXPECT_EQ (receiver->getEngine().getLockedPositionMs(), lockedAt) << "the label as it arrived, no transmission time added";
        EXPECT_EQ (receiver->rateLabel.getText(), c.rateText);
        EXPECT_TRUE (sender->isRunning());
        EXPECT_EQ (sender->getLastInputTime(), lockedAt);

        // One MIDI row per complete cycle, never one per quarter frame.
        EXPECT_EQ (rowsOfType (*top, "MIDI"), c.cyclesToLock) << "every complete cycle reaches the event log";
        if (auto* row = lastRowOfType (*top, "MIDI"))
        {
            EXPECT_EQ (row->getStringAttribute ("Frame"), formatTimecode (label).c_str());
            EXPECT_EQ (row->getStringAttribute ("Source"), "Receiver 1");
            EXPECT_EQ (row->getStringAttribute ("InOut"), "In");
        }

        // Cycles come every two frames (at most 83 ms apart): the running
        // position agrees with each and the signal never counts as missing.
        for (int i = 0; i < 6; ++i)
        {
            cycle (splitFrameCount (count, c.rate.fps), c.rate);
            count = nextLabel (nextLabel (count, c.rate), c.rate);
        }
        EXPECT_EQ (receiver->getStatus(), ReceiverComponent::runningStatus);
        EXPECT_EQ (receiver->getEngine().getRoller().getMismatchCount(), 0);
        EXPECT_EQ (sender->getLastInputTime(), lockedAt) << "no re-lock";

        // 110 ms of silence passes the 100 ms limit; 1000 ms more then ends the one-second
        // after-roll.
        tick (110);
        EXPECT_EQ (receiver->getStatus(), ReceiverComponent::interruptedStatus);
        EXPECT_EQ (receiver->getInputState(), 2);
        tick (1000);
        EXPECT_EQ (receiver->getInputState(), 1) << "the after-roll ran out";
        EXPECT_FALSE (sender->isRunning());
    }
}

TEST_F (ReceiverTest, MidiInputIsAttachedOnlyWhileTheInputIsMidi)
{
    juce::Array<juce::MidiDeviceInfo> devices;
    devices.add (juce::MidiDeviceInfo ("Desk MTC", "desk"));
    devices.add (juce::MidiDeviceInfo ("Stage MTC", "stage"));
    receiver->listMidiInputs = [&]
    { return devices; };
    // Two checks, so the list is first marked stale and then rebuilt with both devices.
    tick (2 * 251);
    ASSERT_EQ (receiver->settings.midiInputChoice.getNumItems(), 2);

    // Each attach and each detach writes this trace line; no MIDI device
    // exists here to be opened.
    CapturingLogger log;
    const auto attachments = [&]
    {
        int n = 0;
        for (const auto& line : log.lines)
            n += line == "func_1402" ? 1 : 0;
        return n;
    };

    struct Step
    {
        const char* name;
        std::function<void()> act;
        int expectedAttachments;
    };

    // Counts run on from step to step. A choice made while another input is active is stored
    // without attaching, and takes effect once MIDI is the input again.
    const Step steps[] = {
        { "choiceOnTheAudioInput", [&]
          { receiver->selectMidiInput ("Desk MTC"); },
          0 },
        { "midiInputAttachesTheChoice", [&]
          { click (*receiver, receiver->mtcButton); },
          1 },
        { "anotherChoiceAttachesIt", [&]
          { receiver->selectMidiInput ("Stage MTC"); },
          2 },
        { "networkInputDetaches", [&]
          { click (*receiver, receiver->artNetButton); },
          3 },
        { "choiceOnTheNetworkInput", [&]
          { receiver->selectMidiInput ("Desk MTC"); },
          3 },
        { "backOnMidi", [&]
          { click (*receiver, receiver->mtcButton); },
          4 },
        { "switchedOffDetaches", [&]
          { click (*receiver, receiver->mtcButton); },
          5 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.act();
        EXPECT_EQ (attachments(), step.expectedAttachments);
    }
}

namespace
{
using ArtNetPackets::Bytes;

Bytes timecodePacket (Timecode label, int type)
{
    // The type follows the Art-Net rate codes used in the cases: 0 for 24 fps, 1 for 25, 2 for
    // 29.97 drop-frame.
    return ArtNetPackets::timecode (label.hours, label.minutes, label.seconds, label.frames, type);
}

// The receiver on its network input, listening in a private network
// namespace so that no other program's socket on port 6454 shares its
// datagrams; the peer sends from inside too. Time stands still while a
// datagram travels and moves by the frame period after it was read.
struct ReceiverArtNetTest : ReceiverTest
{
    std::unique_ptr<NetworkNamespace> ns;
    std::unique_ptr<juce::DatagramSocket> peer;

    void SetUp() override
    {
        // The namespace is made once per fixture object and kept when rebuild reruns SetUp, so the
        // boards share it.
        if (ns == nullptr)
            ns = std::make_unique<NetworkNamespace>();
        if (! ns->isAvailable())
            GTEST_SKIP() << ns->whyUnavailable();

        ReceiverTest::SetUp();
        NetworkNamespace::Scope inside (*ns);
        ASSERT_TRUE (inside.entered());
        // The click opens the receiver's socket while the scope is alive, so it binds inside the
        // namespace, and peer is made there as well.
        click (*receiver, receiver->artNetButton);
        peer = std::make_unique<juce::DatagramSocket> (false);
    }

    void send (const Bytes& datagram, const char* host = "127.0.0.1")
    {
        // A short write fails at once, so a packet that never went out cannot look like one the
        // receiver dropped.
        ASSERT_EQ (peer->write (host, ArtTimecodeReceiver::port, datagram.data(), (int) datagram.size()), (int) datagram.size());
    }

    // Ticks without moving the clock until the module has read an
    // ArtTimeCode packet (each one is logged) or two seconds have passed.
    bool taken()
    {
        // Datagrams arrive asynchronously, so this waits on the real steady clock. The test clock
        // stays still, so the silence timers do not advance while it waits.
        const auto before = rowsOfType (*top, "Art-Net");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        while (std::chrono::steady_clock::now() < end)
        {
            receiver->getInput().tickInput();
            if (rowsOfType (*top, "Art-Net") > before)
                return true;
            std::this_thread::yield();
        }
        return false;
    }

    void frame (Timecode label, int type, int periodMs)
    {
        send (timecodePacket (label, type));
        EXPECT_TRUE (taken());
        // Only after the packet is read does time move on, by one frame period.
        tick (periodMs);
    }

    // Returned by value, so the caller's block decides how long later socket openings stay inside
    // the namespace.
    NetworkNamespace::Scope inside() { return NetworkNamespace::Scope (*ns); }
};
} // namespace

TEST_F (ReceiverArtNetTest, PacketsLockWithThePreRollAndStopAfterTheAfterRoll)
{
    struct Case
    {
        const char* name;
        int type;
        FrameRate rate;
        Timecode start;
        const char* preRollText;
        int packetsToLock;
        const char* rateText;
    };

    // With a 1 s pre-roll, one starting packet and thirty counted ones make 31. Steps over dropped
    // labels count more, which is why the drop-frame case needs only 29.
    const Case cases[] = {
        { "25fps", 1, fps25, { 10, 0, 0, 0 }, "1", 31, "25FPS" },
        // 20 packets up to 00:00:59;29, then 00:01:00;02 counts three, then eight more.
        { "2997CrossesAMinute", 2, fps2997, { 0, 0, 59, 10 }, "1", 29, "29.97FPS DF" },
        { "24fpsShortPreRoll", 0, fps24, { 23, 59, 58, 20 }, "0.1", 4, "24FPS" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        rebuild();
        // When the namespace is unavailable, rebuild's SetUp skips, and the test body stops here.
        if (IsSkipped())
            return;
        edit (*receiver, receiver->settings.preRollValue, c.preRollText);

        // The period is rounded to whole ticks: 40 ms at 25 fps, 42 at 24 and 33 at 29.97.
        const auto periodMs = (int) std::lround (1000.0 / framePeriodRate (c.rate));
        int count = frameCountOf (c.start, c.rate.fps);
        Timecode label;

        for (int i = 0; i < c.packetsToLock; ++i)
        {
            if (i == c.packetsToLock - 1)
            {
                EXPECT_EQ (receiver->getInputState(), 1) << "one packet short of the lock";
                EXPECT_FALSE (sender->isRunning());
            }

            label = splitFrameCount (count, c.rate.fps);
            frame (label, c.type, periodMs);
            count = nextLabel (count, c.rate);

            // Checked after the second packet, when the input time is that packet's label.
            if (i == 1)
            {
                EXPECT_EQ (receiver->getStatus(), ReceiverComponent::preRollStatus);
                EXPECT_EQ (receiver->getInputTimeMs(), millisecondsOf (label, c.rate));
            }
        }

        const auto lockedAt = millisecondsOf (label, c.rate);
        EXPECT_EQ (receiver->getInputState(), 2);
        EXPECT_EQ (receiver->getStatus(), ReceiverComponent::runningStatus);
        EXPECT_EQ (receiver->getEngine().getLockedPositionMs(), lockedAt);
        EXPECT_EQ (receiver->rateLabel.getText(), c.rateText);
        EXPECT_TRUE (sender->isRunning());
        EXPECT_EQ (sender->getLastInputTime(), lockedAt);

        EXPECT_EQ (rowsOfType (*top, "Art-Net"), c.packetsToLock);
        if (auto* row = lastRowOfType (*top, "Art-Net"))
        {
            EXPECT_EQ (row->getStringAttribute ("Frame"), formatTimecode (label).c_str());
            // The peer sends from loopback, so the logged source is its address.
            EXPECT_EQ (row->getStringAttribute ("SourceInfo"), "127.0.0.1");
            EXPECT_EQ (row->getStringAttribute ("Source"), "Receiver 1");
        }

        for (int i = 0; i < 5; ++i)
        {
            frame (splitFrameCount (count, c.rate.fps), c.type, periodMs);
            count = nextLabel (count, c.rate);
        }
        EXPECT_EQ (receiver->getStatus(), ReceiverComponent::runningStatus);
        EXPECT_EQ (receiver->getEngine().getRoller().getMismatchCount(), 0);

        // The last packet's period was already ticked, so 100 more ms puts the silence past its
        // limit.
        tick (100);
        EXPECT_EQ (receiver->getStatus(), ReceiverComponent::interruptedStatus);
        tick (1000);
        EXPECT_EQ (receiver->getInputState(), 1) << "the after-roll ran out";
        EXPECT_FALSE (sender->isRunning());
    }
}

TEST_F (ReceiverArtNetTest, InterfaceChoiceRebindsTheNetworkInputOnly)
{
    const auto takenCount = [&]
    { return receiver->getEngine().getRoller().getFrameCount(); };

    // Bound to 127.0.0.1: a packet for another loopback address and a
    // foreign Art-Net packet are not read; the next one is.
    send (timecodePacket ({ 0, 0, 0, 1 }, 1), "127.0.0.2");
    send (ArtNetPackets::with (timecodePacket ({ 0, 0, 0, 2 }, 1), 9, 0x50));
    // taken returns at the first new log row, so a count of 3 shows that neither earlier packet
    // was read.
    send (timecodePacket ({ 0, 0, 0, 3 }, 1));
    ASSERT_TRUE (taken());
    EXPECT_EQ (takenCount(), 3);

    {
        auto scope = inside();
        // Choosing an interface reopens the socket, so it is done inside the namespace.
        ASSERT_TRUE (receiver->selectInterface (SettingsComponentReceiver::allInterfacesText));
    }
    EXPECT_EQ (receiver->interfaceText, "All / Receive broadcast");
    send (timecodePacket ({ 0, 0, 0, 4 }, 1), "127.0.0.2");
    ASSERT_TRUE (taken()) << "listening on every interface";
    EXPECT_EQ (takenCount(), 4);

    // Another input shuts the socket; an interface chosen meanwhile is
    // remembered but opens nothing until the network input is back.
    click (*receiver, receiver->ltcButton);
    EXPECT_FALSE (receiver->getArtNetReceiver().isListening());
    {
        auto scope = inside();
        ASSERT_TRUE (receiver->selectInterface ("127.0.0.1"));
        EXPECT_FALSE (receiver->getArtNetReceiver().isListening());
        // Switching the network input back on opens the socket on the interface chosen while it
        // was off.
        click (*receiver, receiver->artNetButton);
    }
    EXPECT_TRUE (receiver->getArtNetReceiver().isListening());
    send (timecodePacket ({ 0, 0, 0, 5 }, 1), "127.0.0.2");
    send (timecodePacket ({ 0, 0, 0, 6 }, 1));
    ASSERT_TRUE (taken());
    EXPECT_EQ (takenCount(), 6) << "bound to 127.0.0.1 again";

    click (*receiver, receiver->artNetButton);
    EXPECT_FALSE (receiver->getArtNetReceiver().isListening()) << "switching the input off closes the socket";
}
