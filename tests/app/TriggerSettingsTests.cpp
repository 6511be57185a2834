/*
 * Drives the trigger settings page through its widgets as an operator would, then checks what it
 * controls: the OSC receiver, the HTTP settings, the log and the web clocks server, plus what the
 * serialised workspace holds. Each test types into labels or clicks buttons through the fixture
 * helpers, and the clicks deliver posted messages so that their effects can be checked right
 * after. Ports come from the process id so that test processes running side by side do not
 * collide. OSC delivery is checked end to end by sending a message with an external command and
 * waiting for a generator's input time to match. Documents written to temp files show that loaded
 * settings reach the page.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "cards/GeneratorComponent.h"
#include "engines/TriggerQueue.h"
#include "support/MessageLoop.h"
#include "support/SpawnedProcess.h"
#include "support/UdpPorts.h"
#include "support/WorkspaceFixture.h"

namespace
{
struct TriggerSettingsTest : WorkspaceFixture
{
    // Looked up through the top component's preferences on every call rather than cached, so it
    // follows whatever `top` currently holds.
    TriggerSettings& page() { return top->getPreferences().getTriggerSettings(); }

    // As the operator types into a field and presses return.
    void type (juce::Label& field, const juce::String& text) { field.setText (text, juce::sendNotificationSync); }

    void click (juce::Button& button)
    {
        button.triggerClick();
        // A click posts its work to the message loop; this fails the test if the posted messages
        // cannot be delivered, so the checks after a click see its effect.
        ASSERT_TRUE (deliverPostedMessages());
    }

    // A port of this test process's own, within the page's 1 to 9999.
    static int basePort() { return 7000 + (int) (::getpid() % 1000) * 2; }

    juce::File document (const juce::String& name, const juce::String& body)
    {
        const auto file = temp.child (name);
        // Wraps the body in a bare Config root. EXPECT rather than ASSERT because gtest's fatal
        // assertions need a void function, and this one returns the file.
        EXPECT_TRUE (file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Config>" + body + "</Config>\n"));
        return file;
    }

    bool oscReaches (GeneratorComponent& generator, int port, int seconds)
    {
        // Sends the generator's name and four integers, with `seconds` in the fourth place. Each
        // call site passes its own value (7, 9, 11, 5), so a match cannot come from an earlier
        // message.
        const auto command = "oscsend 127.0.0.1 " + std::to_string (port) + " /MirevoApp siiii 'Generator 1' 0 0 " + std::to_string (seconds) + " 0";
        EXPECT_EQ (runCommand (command).exitCode, 0) << command;
        // The predicate holds once the generator's input time equals the sent seconds in
        // milliseconds, for example 9 gives 9000. If it does not hold within 700 this returns
        // false, which is how the tests show that a port does not listen.
        return runUntil ([&]
                         { return generator.getInputTimeMs() == seconds * 1000; },
                         700);
    }
};
} // namespace

TEST_F (TriggerSettingsTest, PortFieldRefusesOutOfRangeAndAValidPortMovesTheReceiver)
{
    auto* generator = board().addGenerator ("Generator 1")->getGenerator();
    // For example, a pid of 12345 gives 7000 + 345 * 2 = 7690 and a new port of 7691. The range
    // 7000 to 8998 keeps both ports under the page's limit of 9999.
    const auto port = basePort();
    const auto newPort = port + 1;

    // 127.0.0.1 is what a new workspace binds to.
    ASSERT_EQ (page().oscAddressChoice.getText(), "127.0.0.1");
    type (page().oscPortField, juce::String (port));
    // The port is set before switching on, so the first bind is already on this test's port.
    click (page().oscToggle);
    ASSERT_TRUE (board().getOscPort().isListening()) << board().getOscPort().getError();
    EXPECT_EQ (board().getOscPort().getBoundPort(), port);

    struct Case
    {
        const char* typed;
        int expectedPort;
    };
    // Zero, values over 9999, negatives, empty text and non-numbers are refused, and the field
    // shows the previous port again. Values in range are taken; " 0042 " is trimmed, read as 42
    // and shown as "42".
    const Case cases[] = {
        { "0", port }, { "10000", port }, { "-5", port }, { "", port }, { "osc", port }, { "9999", 9999 }, { "1", 1 }, { " 0042 ", 42 }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        type (page().oscPortField, c.typed);
        EXPECT_EQ (page().oscPortField.getText(), juce::String (c.expectedPort));
        // The receiver's settings follow the field, so a refused value never reaches the receiver.
        EXPECT_EQ (board().getOscPort().getSettings().port, c.expectedPort);
        type (page().oscPortField, juce::String (port)); // back, for the next case
    }

    // A valid port reconfigures the receiver: the new port hears, the old one no longer does.
    type (page().oscPortField, juce::String (newPort));
    // Typing alone rebinds the receiver while it is switched on; no click is needed.
    EXPECT_EQ (board().getOscPort().getBoundPort(), newPort);
    EXPECT_FALSE (oscReaches (*generator, port, 7)) << "the old port still listens";
    EXPECT_TRUE (oscReaches (*generator, newPort, 9)) << "the new port does not listen";
    // The workspace text carries the new port next to the enabled flag.
    EXPECT_TRUE (top->serialiseWorkspace().contains ("port=\"" + juce::String (newPort) + "\" enabled=\"1\""));

    // Clicking again switches the receiver off, and even the current port stops hearing.
    click (page().oscToggle);
    EXPECT_FALSE (board().getOscPort().isListening());
    EXPECT_FALSE (oscReaches (*generator, newPort, 11));
}

// A switch that shows "on" while nothing listens misleads: the page says why.
TEST_F (TriggerSettingsTest, ABindFailureIsShownOnThePage)
{
    const auto port = basePort();

    // Holds the port first so that the receiver's bind fails. `held` confirms that the port really
    // was taken, which the rest of the test relies on.
    HeldPort held (port);
    ASSERT_TRUE (held.held);
    type (page().oscPortField, juce::String (port));
    click (page().oscToggle);
    // The toggle stays on even though nothing listens. The status line carries the system's bind
    // error text.
    EXPECT_TRUE (page().oscToggle.getToggleState());
    EXPECT_FALSE (board().getOscPort().isListening());
    EXPECT_TRUE (page().oscStatus.getText().contains ("Address already in use")) << page().oscStatus.getText();

    // A document naming an address this machine does not have.
    const auto file = document ("far.orvmv", "<osc ip=\"192.0.2.7\" port=\"" + juce::String (port + 1) + "\" enabled=\"1\"/>");
    // The document uses `port + 1`, so this bind fails on the address rather than on the held
    // port.
    ASSERT_EQ (top->loadFile (file), TopComponent::LoadResult::loaded);
    EXPECT_EQ (page().oscAddressChoice.getText(), "192.0.2.7") << "the document's address is shown";
    EXPECT_TRUE (page().oscToggle.getToggleState());
    EXPECT_TRUE (page().oscStatus.getText().contains ("Cannot assign requested address")) << page().oscStatus.getText();

    // "All addresses" binds to any: what an empty address in a document means.
    page().oscAddressChoice.setSelectedId (1, juce::sendNotificationSync);
    ASSERT_EQ (page().oscAddressChoice.getText(), TriggerSettings::allAddressesText);
    EXPECT_TRUE (board().getOscPort().isListening()) << board().getOscPort().getError();
    EXPECT_EQ (board().getOscPort().getSettings().ip, juce::String());
    EXPECT_TRUE (page().oscStatus.getText().startsWith ("Listening")) << page().oscStatus.getText();
    auto* generator = board().addGenerator ("Generator 1")->getGenerator();
    // The receiver is still on `port + 1` from the document, and a message sent over loopback
    // reaches it.
    EXPECT_TRUE (oscReaches (*generator, port + 1, 5)) << "loopback reaches a socket bound to all addresses";
}

TEST_F (TriggerSettingsTest, AddressChoiceOffersAllAddressesAndTheMachinesOwn)
{
    auto& choice = page().oscAddressChoice;
    // At least the all-addresses entry and the loopback address.
    ASSERT_GE (choice.getNumItems(), 2);
    EXPECT_EQ (choice.getItemText (0), TriggerSettings::allAddressesText);
    juce::StringArray offered;
    for (int i = 1; i < choice.getNumItems(); ++i)
        offered.add (choice.getItemText (i));
    // Passing false leaves out IPv6 addresses, so every IPv4 address of the machine must be
    // offered.
    for (const auto& a : juce::IPAddress::getAllAddresses (false))
        EXPECT_TRUE (offered.contains (a.toString())) << a.toString();
    EXPECT_TRUE (offered.contains ("127.0.0.1"));
}

TEST_F (TriggerSettingsTest, HttpFieldsFilterAndRefuseAsTheyWrite)
{
    auto& http = top->getWorkspace().getHttpSettings();

    struct IdentifierCase
    {
        const char* typed;
        const char* kept;
    };
    // Only letters, digits, underscore and hyphen are kept; spaces and punctuation are dropped, so
    // whitespace alone leaves an empty identifier. The last case leaves "script", which is the
    // identifier checked in the saved workspace below.
    const IdentifierCase identifiers[] = {
        { "cue 1/ok", "cue1ok" }, { "Show_2-b", "Show_2-b" }, { "  ", "" }, { "a.b:c!d?", "abcd" }, { "caf\xc3\xa9 9", "caf9" }, { "<script>", "script" }
    };
    for (const auto& c : identifiers)
    {
        SCOPED_TRACE (c.typed);
        type (page().identifierField, juce::String::fromUTF8 (c.typed));
        EXPECT_EQ (page().identifierField.getText(), c.kept);
        EXPECT_EQ (http.getIdentifier(), c.kept);
    }

    struct AddressCase
    {
        const char* typed;
        bool taken;
    };
    // Only http or https, in any case, with a host and a port of at most 65535 are taken. Anything
    // else, including a missing scheme, an empty or spaced host or another scheme, is refused.
    const AddressCase addresses[] = {
        { "http://127.0.0.1:8181/cues", true },
        { "https://127.0.0.1/hook?show=1", true },
        { "HTTP://localhost:9000", true },
        { "ftp://127.0.0.1/", false },
        { "127.0.0.1:8080", false },
        { "http://", false },
        { "http:///path", false },
        { "http://bad host/", false },
        { "http://127.0.0.1:99999/", false },
        { "javascript:alert(1)", false },
        { "file:///etc/passwd", false },
    };
    for (const auto& c : addresses)
    {
        SCOPED_TRACE (c.typed);
        // Read on each case, since a refusal restores whatever address was last taken, not the
        // original one.
        const auto before = http.getAddress();
        type (page().httpAddressField, c.typed);
        EXPECT_EQ (http.getAddress(), c.taken ? juce::String (c.typed) : before);
        EXPECT_EQ (page().httpAddressField.getText(), http.getAddress()) << "a refused address puts the previous one back";
    }

    click (page().httpToggle);
    EXPECT_TRUE (http.enabled.load());
    // Id 12 is shown as "No update"; further down, id 4 from a document is shown as "10 seconds".
    page().intervalChoice.setSelectedId (12, juce::sendNotificationSync);
    EXPECT_EQ (http.getIntervalId(), 12);
    EXPECT_EQ (page().intervalChoice.getText(), "No update");
    const auto saved = juce::parseXML (top->serialiseWorkspace());
    ASSERT_NE (saved, nullptr);
    const auto* element = saved->getChildByName ("http");
    ASSERT_NE (element, nullptr);
    EXPECT_EQ (element->getStringAttribute ("identifier"), "script");
    EXPECT_EQ (element->getStringAttribute ("enabled"), "1");
    EXPECT_EQ (element->getStringAttribute ("intervalId"), "12");

    // A document's settings show on the page.
    const auto file = document ("http.orvmv", "<http address=\"http://127.0.0.1:8282/x\" identifier=\"doc\" enabled=\"0\" intervalId=\"4\"/>");
    ASSERT_EQ (top->loadFile (file), TopComponent::LoadResult::loaded);
    // The document's enabled="0" turns the toggle off, although it was switched on above.
    EXPECT_FALSE (page().httpToggle.getToggleState());
    EXPECT_EQ (page().httpAddressField.getText(), "http://127.0.0.1:8282/x");
    EXPECT_EQ (page().identifierField.getText(), "doc");
    EXPECT_EQ (page().intervalChoice.getText(), "10 seconds");
}

TEST_F (TriggerSettingsTest, LogSwitchOpensAndClosesTheLogAndADocumentOnlyMovesTheToggle)
{
    // Kept so that the process's logger can be put back at the end.
    auto* const previous = juce::Logger::getCurrentLogger();
    const auto logFile = temp.appFolders().fileOf ("log.orvog");
    const auto logText = [&]
    { return logFile.loadFileAsString(); };

    EXPECT_TRUE (page().logToggle.getToggleState()) << "on at start, as the program's own log is";

    click (page().logToggle);
    EXPECT_FALSE (page().isLogging());
    // Switching off leaves the process with no current logger, not a silent one.
    EXPECT_EQ (juce::Logger::getCurrentLogger(), nullptr) << "off: no current logger";

    click (page().logToggle);
    ASSERT_NE (juce::Logger::getCurrentLogger(), nullptr);
    juce::Logger::writeToLog ("marker one");
    // Reopening writes a header line to the log file as well as later messages.
    EXPECT_TRUE (logText().contains ("ORVIX Mirevo"));
    EXPECT_TRUE (logText().contains ("marker one"));

    // A document with log "0" moves the toggle only: the log stays open.
    const auto file = document ("quiet.orvmv", "<general sidebar=\"1\" log=\"0\"/>");
    ASSERT_EQ (top->loadFile (file), TopComponent::LoadResult::loaded);
    // Both the toggle and `isLogging` follow the document, yet the logger stays installed, as the
    // next marker shows.
    EXPECT_FALSE (page().logToggle.getToggleState());
    EXPECT_FALSE (page().isLogging());
    juce::Logger::writeToLog ("marker two");
    EXPECT_TRUE (logText().contains ("marker two")) << "the log closes only when the operator turns it off";
    EXPECT_TRUE (top->serialiseWorkspace().contains ("log=\"0\""));

    // A file that is no document sets the switch back to on, again without touching the log.
    const auto notDocument = temp.child ("plain.orvmv");
    ASSERT_TRUE (notDocument.replaceWithText ("just text"));
    // The result is not checked; the file is not a document. Even so, the switch returns to on.
    top->loadFile (notDocument);
    EXPECT_TRUE (page().logToggle.getToggleState());

    // The toggle is on again at this point, so this click turns it off, which closes the log.
    click (page().logToggle);
    juce::Logger::writeToLog ("marker three");
    EXPECT_FALSE (logText().contains ("marker three"));

    top.reset(); // the page goes: the process must not keep a logger that is gone
    // Destroying the top component must leave either no logger or the one the test started with.
    EXPECT_TRUE (juce::Logger::getCurrentLogger() == nullptr || juce::Logger::getCurrentLogger() == previous);
    juce::Logger::setCurrentLogger (previous);
}

// The web page's switch, address and port go into the workspace (and so the
// document) and serve the page at once; a port no socket can have is refused,
// and one that is taken is said under the switch.
TEST_F (TriggerSettingsTest, TheWebClocksSwitchServesThePageAndSaysWhereOrWhyNot)
{
    // Ports 20000 to 21998 stay clear of the OSC range, and `port + 1` stays a valid port.
    const auto port = 20000 + (int) (::getpid() % 1000) * 2;
    auto& clocks = top->getWebClocks();
    ASSERT_EQ (page().webAddressChoice.getText(), TriggerSettings::allAddressesText) << "a new workspace serves the show network";

    // Each refused value leaves the field at 9080, the port a new workspace has.
    for (const auto* refused : { "0", "65536", "web", "" })
    {
        type (page().webPortField, refused);
        EXPECT_EQ (page().webPortField.getText(), "9080") << refused;
    }
    type (page().webPortField, juce::String (port));
    click (page().webToggle);
    ASSERT_TRUE (clocks.isServing()) << clocks.getError();
    EXPECT_EQ (clocks.getBoundPort(), port);
    // The status names the served address with the port followed by a slash.
    EXPECT_TRUE (page().webStatus.getText().contains (":" + juce::String (port) + "/")) << page().webStatus.getText();
    // An empty ip is how all addresses are saved.
    EXPECT_TRUE (top->serialiseWorkspace().contains ("<web ip=\"\" port=\"" + juce::String (port) + "\" enabled=\"1\"/>"));

    // Another program holds the next port: the page says so, and nothing is served.
    juce::StreamingSocket holder;
    // A loopback listener on `port + 1` is enough to stop the server from binding that port on all
    // addresses.
    ASSERT_TRUE (holder.createListener (port + 1, "127.0.0.1"));
    type (page().webPortField, juce::String (port + 1));
    // Moving the port drops the serving socket even though the new bind fails.
    EXPECT_FALSE (clocks.isServing());
    EXPECT_TRUE (page().webStatus.getText().contains ("port " + juce::String (port + 1))) << page().webStatus.getText();

    click (page().webToggle);
    EXPECT_FALSE (clocks.isServing());
    // Switched off, the status line is cleared instead of keeping the last error.
    EXPECT_TRUE (page().webStatus.getText().isEmpty());
}
