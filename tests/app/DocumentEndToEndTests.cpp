#include <gtest/gtest.h>

#include "core/Timecode.h"
#include "support/ArtNetTap.h"
#include "support/NetworkNamespace.h"
#include "support/ProgramUnderTest.h"
#include "support/TempFolder.h"

namespace
{
// A show with a generator routed to an Art-Net sender and OSC on.
juce::String showDocument (const juce::String& generator, int oscPort)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Config>\n"
           "  <leftBlock Name=\"" +
           generator + "\" Mode=\"1\" Start=\"36000000\" StartMs=\"36000000\" fm=\"0\"/>\n"
                       "  <sender Name=\"FOH\" outputMode=\"2\" fps=\"1\" offset=\"0\" clockmode=\"0\" midi=\"no midi\" audio=\"no audio\" ip=\"127.0.0.1\" inf=\"0\"/>\n"
                       "  <routing input=\"" +
           generator + "\" output=\"FOH\" r=\"150\" g=\"150\" b=\"150\" priority=\"0\"/>\n"
                       "  <osc ip=\"127.0.0.1\" port=\"" +
           juce::String (oscPort) + "\" enabled=\"1\"/>\n</Config>\n";
}

} // namespace

TEST (DocumentEndToEnd, CommandLineDocumentKeysInEveryWindowAndASecondStart)
{
    if (! ProgramUnderTest::hasDisplay())
        GTEST_SKIP() << ProgramUnderTest::needsDisplay;
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();

    TempFolder home;
    const int oscPort = 19001;
    const auto show = home.child ("show.orvmv");
    const auto other = home.child ("other.orvmv");
    ASSERT_TRUE (show.replaceWithText (showDocument ("Clock", oscPort)));
    ASSERT_TRUE (other.replaceWithText (showDocument ("Other", oscPort + 1)));

    ArtNetTap artNet (ns);
    ASSERT_TRUE (artNet.isBound());

    // The program runs inside the namespace, where its Art-Net and OSC stay private.
    const auto inside = ns.enterCommand();
    ProgramUnderTest app (home.get(), inside);
    ASSERT_TRUE (app.start ("'" + show.getFullPathName().toStdString() + "'"));

    // The id of the program's window with this title, or empty.
    const auto windowId = [&app] (const std::string& title, int seconds)
    {
        const auto window = app.waitForWindow (title, seconds);
        return window.has_value() ? window->id : std::string();
    };
    const auto key = ProgramUnderTest::key;

    // The title names the document given on the command line.
    auto main = windowId ("Mirevo - show.orvmv", 60);
    ASSERT_FALSE (main.empty()) << "no window for the command-line document";

    // Its generator drives its routed Art-Net sender.
    const auto osc = [&] (const std::string& args)
    { return runCommand (inside + "oscsend 127.0.0.1 " + std::to_string (oscPort) + " /MirevoApp " + args).exitCode == 0; };
    std::optional<Timecode> label;
    for (int attempt = 0; attempt < 50 && ! label; ++attempt)
    {
        ASSERT_TRUE (osc ("ss Clock play"));
        label = artNet.nextLabel (200);
    }
    ASSERT_TRUE (label.has_value()) << "no Art-Net from the document's sender";
    EXPECT_EQ (formatTimecode (*label).view().substr (0, 5), "10:00") << formatTimecode (*label).c_str();

    // A change marks the title; Ctrl+S saves it and clears the mark.
    ASSERT_TRUE (osc ("ss Clock stop"));
    ASSERT_TRUE (osc ("siiii Clock 11 0 0 0"));
    main = windowId ("Mirevo - show.orvmv *", 10);
    ASSERT_FALSE (main.empty()) << "the change is not marked";
    ASSERT_TRUE (key (main, "ctrl+s"));
    EXPECT_FALSE (windowId ("Mirevo - show.orvmv", 10).empty());
    EXPECT_TRUE (show.loadFileAsString().contains ("StartMs=\"39600000\"")) << "the file on disk holds the change";

    // With the Logs window in front and focused, the command keys still work.
    ASSERT_TRUE (key (main, "ctrl+l"));
    const auto logs = windowId ("Logs", 10);
    ASSERT_FALSE (logs.empty()) << "Ctrl+L did not show the Logs window";
    ASSERT_TRUE (osc ("siiii Clock 12 0 0 0"));
    ASSERT_FALSE (windowId ("Mirevo - show.orvmv *", 10).empty());
    ASSERT_TRUE (key (logs, "ctrl+s"));
    EXPECT_FALSE (windowId ("Mirevo - show.orvmv", 10).empty()) << "Ctrl+S in the Logs window saved";
    EXPECT_TRUE (show.loadFileAsString().contains ("StartMs=\"43200000\""));

    // A second start hands its document to the running program and ends.
    ProgramUnderTest second (home.get(), inside);
    ASSERT_TRUE (second.start ("'" + other.getFullPathName().toStdString() + "'"));
    EXPECT_EQ (second.waitForExit (30'000), std::optional<int> (0));
    EXPECT_FALSE (windowId ("Mirevo - other.orvmv", 20).empty()) << "the running program opened the second document";

    const auto last = app.waitForWindow ("Mirevo - other.orvmv", 1);
    ASSERT_TRUE (last.has_value());
    EXPECT_EQ (app.closeUntilExit (*last), std::optional<int> (0));
}
