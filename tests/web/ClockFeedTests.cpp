#include <gtest/gtest.h>

#include <thread>

#include "web/ClockFeed.h"

// What the page's connections are sent: the layout once, then one small
// event per clock that changed, text escaped so that no module name can
// break out of its JSON.
namespace
{
ClockFace face (const char* name, const char* clock, bool output = false, int state = ClockFace::stopped)
{
    ClockFace f;
    f.name = name;
    f.clock = clock;
    f.isOutput = output;
    f.state = state;
    return f;
}

int count (const std::string& text, const std::string& what)
{
    int n = 0;
    for (auto at = text.find (what); at != std::string::npos; at = text.find (what, at + 1))
        ++n;
    return n;
}

std::string readOnce (HttpServer::Stream& stream)
{
    char buffer[4096];
    const auto n = stream.read (buffer, sizeof (buffer));
    return std::string (buffer, n);
}
} // namespace

TEST (ClockFeed, ALayoutOnceThenOneEventPerChangedClock)
{
    ClockFeed::Snapshot first { { face ("In", "10:00:00:00"), face ("Out", "10:00:00.00", true) }, 0, 1 };
    const auto opening = ClockFeed::eventsBetween (nullptr, first);
    EXPECT_EQ (count (opening, "event: layout"), 1);
    EXPECT_EQ (count (opening, "event: clock"), 2);
    EXPECT_NE (opening.find (R"({"name":"Out","output":true})"), std::string::npos) << opening;

    auto second = first;
    second.faces[1].clock = "10:00:00.01";
    const auto step = ClockFeed::eventsBetween (&first, second);
    EXPECT_EQ (step, "event: clock\ndata: {\"i\":1,\"clock\":\"10:00:00.01\",\"rate\":\"\",\"state\":0,\"follows\":\"\"}\n\n");

    // A renamed module, a new one or another colour mode lays the page out again.
    for (const auto& change : { std::function<void (ClockFeed::Snapshot&)> ([] (auto& s)
                                                                            { s.faces[0].name = "Renamed"; }),
                                std::function<void (ClockFeed::Snapshot&)> ([] (auto& s)
                                                                            { s.faces.push_back (face ("More", "")); }),
                                std::function<void (ClockFeed::Snapshot&)> ([] (auto& s)
                                                                            { s.colourMode = 3; }) })
    {
        auto third = second;
        change (third);
        const auto events = ClockFeed::eventsBetween (&second, third);
        EXPECT_EQ (count (events, "event: layout"), 1) << events;
        EXPECT_EQ (count (events, "event: clock"), (int) third.faces.size());
    }
}

TEST (ClockFeed, TextIsEscapedForJson)
{
    struct Case
    {
        juce::String text;
        std::string json;
    };
    const Case cases[] = {
        { "Stage \"A\"", R"("Stage \"A\"")" },
        { "back\\slash", R"("back\\slash")" },
        { "two\nlines\r", R"("two\u000alines\u000d")" },
        { juce::String::fromUTF8 ("Bühne"), "\"B\xc3\xbc"
                                            "hne\"" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ClockFeed::jsonString (c.text), c.json);

    // No module name can end the event early either: a line break would.
    ClockFeed::Snapshot s { { face ("evil\n\ndata: x", "") }, 0, 1 };
    const auto events = ClockFeed::eventsBetween (nullptr, s);
    EXPECT_EQ (count (events, "\n\n"), 2) << events;
}

TEST (ClockFeed, StreamsFollowPublishingKeepClocksThatHaveNoNewTextAndEndWhenClosed)
{
    ClockFeed feed;
    // Published while nobody watched: a viewer starts with the next publication, not with this old one.
    feed.publish ({ face ("In", "09:59:59:00") }, 0);
    auto stream = feed.openStream();
    EXPECT_EQ (feed.getViewerCount(), 1);
    EXPECT_EQ (readOnce (*stream), "retry: 1000\n\n");
    feed.publish ({ face ("In", "10:00:00:00") }, 0);
    const auto first = readOnce (*stream);
    EXPECT_NE (first.find ("event: layout"), std::string::npos);
    EXPECT_NE (first.find (R"("clock":"10:00:00:00")"), std::string::npos) << first;

    // Nothing new to show keeps the last text, and publishes nothing.
    const auto version = feed.current()->version;
    feed.publish ({ face ("In", "") }, 0);
    EXPECT_EQ (feed.current()->version, version);
    EXPECT_EQ (feed.current()->faces[0].clock, "10:00:00:00");

    feed.publish ({ face ("In", "10:00:00:01", false, ClockFace::running) }, 0);
    EXPECT_NE (readOnce (*stream).find (R"("clock":"10:00:00:01","rate":"","state":1)"), std::string::npos);

    // A reader waiting for the next change is let go when the feed closes.
    std::thread closer ([&]
                        { feed.close(); });
    EXPECT_EQ (readOnce (*stream), "");
    closer.join();
    stream.reset();
    EXPECT_EQ (feed.getViewerCount(), 0);
}
