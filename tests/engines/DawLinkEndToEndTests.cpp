/*
 * Runs real hosts (Ardour's Lua tool with the LV2 or VST3 build, and jalv on a JACK server) inside
 * a network namespace and checks what the plug-in and Mirevo put on its loopback. In the Ardour
 * test, Capture starts tshark and proves it is recording by resending a start marker until the
 * marker appears in the output file. Once the host exits, Capture sends an end marker, kills
 * tshark and hands the text to parse, which splits it into DAW timecode, identifications and
 * Art-Net frame counts. dawFrameAt projects the DAW's position to each Art-Net packet's time so
 * the two can be compared. The jalv test reads the plug-in's datagrams itself from a socket bound
 * inside the namespace and drives the transport with jack_transport.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/Settings.h"
#include "core/DawLinkDatagram.h"
#include "core/TimeSource.h"
#include "support/JackServer.h"
#include "support/NetworkNamespace.h"
#include "support/ProgramUnderTest.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

// Real hosts play, locate and stop; the built plug-in sends; the real Mirevo
// follows. Everything runs in a network namespace of the test's own, where
// tshark on the loopback sees both the DAW link (5300) and Art-Net (6454).
namespace
{
namespace D = DawLinkDatagram;

// Sample rate for the JACK server and for jack_transport positions: 10 * rate is 480 000 samples,
// which is 10 s.
constexpr int rate = 48000;
// Used both to count Art-Net labels and to project DAW positions, so 3600 * fps (86 400) is the
// count of 01:00:00.
constexpr int fps = 24; // the plug-in's default, and the sender's in the document

// t is the arrival time in seconds (tshark's epoch time, or the millisecond counter divided by
// 1000 in the jalv test); count is the label as a frame count.
struct Packet
{
    double t = 0.0;
    int count = 0;
};

struct Traffic
{
    std::vector<Packet> daw;    // timecode datagrams of the plug-in
    std::vector<Packet> artNet; // ArtTimecode packets of the sender
    int identifications = 0;
};

std::vector<std::uint8_t> fromHex (const juce::String& hex)
{
    juce::MemoryBlock block;
    block.loadFromHexString (hex);
    return { (const std::uint8_t*) block.getData(), (const std::uint8_t*) block.getData() + block.getSize() };
}

// Each capture line holds the tab-separated fields in the order tshark was asked for: time,
// destination port, payload as hex. Lines without a payload are skipped. Everything before the
// start marker, and the marker itself, is ignored. The 18-byte end marker fails the 19-byte
// Art-Net check, so it drops out on its own.
Traffic parse (const juce::String& capture, const juce::String& startHex)
{
    Traffic traffic;
    juce::StringArray lines;
    lines.addLines (capture);
    bool started = false;

    for (const auto& line : lines)
    {
        const auto fields = juce::StringArray::fromTokens (line, "\t", "");
        if (fields.size() < 3)
            continue;
        if (fields[2] == startHex)
        {
            started = true;
            continue;
        }
        if (! started)
            continue;

        const auto t = fields[0].getDoubleValue();
        const auto bytes = fromHex (fields[2]);

        // On the DAW port a datagram is tried as timecode first, then as an identification;
        // anything else is ignored.
        if (fields[1] == "5300")
        {
            if (const auto tc = D::readTimecode (bytes.data(), (int) bytes.size()))
                traffic.daw.push_back ({ t, frameCountOf (tc->label, tc->rate.fps) });
            else if (D::readIdentification (bytes.data(), (int) bytes.size()))
                ++traffic.identifications;
        }
        else if (bytes.size() == 19 && std::memcmp (bytes.data(), "Art-Net\0\x00\x97", 10) == 0)
        {
            // The four label bytes at offsets 14 to 17 are passed in reverse order and counted at
            // the test's fps.
            traffic.artNet.push_back ({ t, frameCountOf ({ bytes[17], bytes[16], bytes[15], bytes[14] }, fps) });
        }
    }
    return traffic;
}

// tshark on the namespace's loopback, started and proven to capture.
struct Capture
{
    // Held by reference, so the Capture must not outlive the namespace it was made for.
    const NetworkNamespace& ns;
    juce::File file, log;
    std::unique_ptr<SpawnedProcess> tshark;
    std::unique_ptr<juce::DatagramSocket> marker;
    // Hex of the marker text in the same form tshark prints payloads, so finding it in the file
    // shows that capturing has begun.
    juce::String startHex = juce::String::toHexString ("mirevo-capture-start", 20, 0);
    juce::String endHex = juce::String::toHexString ("mirevo-capture-end", 18, 0);

    Capture (const NetworkNamespace& n, const TempFolder& temp)
        : ns (n)
        , file (temp.child ("captured.txt"))
        , log (temp.child ("tshark.log"))
    {
        // The capture filter keeps only the two ports, and -l flushes each line, so
        // waitForFileToContain sees packets as they arrive.
        tshark = std::make_unique<SpawnedProcess> (std::vector<std::string> {
            "/bin/sh", "-c", ns.enterCommand() + "/usr/bin/tshark -i lo -l -n -f \"udp port 5300 or udp port 6454\" -T fields -e frame.time_epoch -e udp.dstport -e udp.payload > " + file.getFullPathName().toStdString() + " 2> " + log.getFullPathName().toStdString() });
        // The socket is made while inside the namespace, so the markers travel over the same
        // loopback tshark listens on.
        NetworkNamespace::Scope inside (ns);
        marker = std::make_unique<juce::DatagramSocket> (false);
    }

    bool start()
    {
        // Up to 300 tries of 200 ms each, about 60 s in all. The marker is resent on every try
        // because packets sent before tshark was capturing are lost.
        for (int attempt = 0; attempt < 300; ++attempt)
        {
            marker->write ("127.0.0.1", 6454, "mirevo-capture-start", 20);
            if (waitForFileToContain (file, startHex, 200))
                return true;
        }
        return false;
    }

    Traffic finish()
    {
        // Waiting for the end marker to show up means everything sent before it has already been
        // written to the file.
        marker->write ("127.0.0.1", 6454, "mirevo-capture-end", 18);
        waitForFileToContain (file, endHex, 30'000);
        tshark->kill();
        return parse (file.loadFileAsString(), startHex);
    }
};

bool hasTools (std::string& missing)
{
    // Reports only the first tool that is missing or not executable.
    for (const char* tool : { "/usr/bin/tshark", "/usr/bin/ardour7-lua", "/usr/bin/jalv", "/usr/bin/jack_transport", "/usr/bin/nsenter" })
        if (::access (tool, X_OK) != 0)
        {
            missing = std::string ("needs ") + tool;
            return false;
        }
    return true;
}

// The frame the DAW was on at time t, from the last datagram before t.
std::optional<int> dawFrameAt (const std::vector<Packet>& daw, double t)
{
    // Keeps the last datagram at or before t, which relies on daw being in arrival order. Example:
    // count 240 at 100.0 s, asked for 100.1 s, gives 240 + floor(2.4) = 242.
    const Packet* last = nullptr;
    for (const auto& p : daw)
        if (p.t <= t)
            last = &p;
    if (last == nullptr)
        return std::nullopt;
    return last->count + (int) std::floor ((t - last->t) * fps);
}

// Locates to 10 s while stopped, rolls for 4 s, locates to 01:00:00 while rolling, rolls 3 s more,
// stops, then waits 2 s before quitting. Positions are in samples at the session's 48 000 rate.
const char* ardourScript = R"lua(
local kind = os.getenv("MV_KIND")
local be = AudioEngine:set_backend("None (Dummy)", "", "")
assert(be, "no backend")
be:set_buffer_size(1024)
assert(create_session(os.getenv("MV_SESSION"), "daw", 48000), "no session")
local ptype = ARDOUR.PluginType.LV2
if kind == "VST3" then ptype = ARDOUR.PluginType.VST3 end
local info = ARDOUR.LuaAPI.new_plugin_info(os.getenv("MV_PLUGIN"), ptype)
assert(not info:isnil(), "plug-in not found")
-- A MIDI track: on an audio track Ardour gives a plug-in with a MIDI input
-- (ours, for its offset notes) no LV2 transport position at all.
local track = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1), ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2),
  true, info, nil, nil, 1, "DAW", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false):front()
assert(not track:nth_plugin(0):isnil(), "plug-in not on the track")
local TRS = ARDOUR.TransportRequestSource.TRS_UI
-- Mirevo finds the instance by its name in the announcements.
sleep(3)
Session:request_locate(48000 * 10, false, ARDOUR.LocateTransportDisposition.MustStop, TRS)
sleep(1)
Session:request_roll(TRS)
sleep(4)
Session:request_locate(48000 * 3600, false, ARDOUR.LocateTransportDisposition.RollIfAppropriate, TRS)
sleep(0.5)
if not Session:transport_rolling() then Session:request_roll(TRS) end
sleep(3)
Session:request_stop(false, false, TRS)
sleep(2)
close_session()
quit()
)lua";

// Routes the input block named DAW to the sender Wire on 127.0.0.1. Mirevo opens this document
// because the settings written by the test name it as the last file.
const char* workspace = R"xml(<?xml version="1.0" encoding="UTF-8"?>

<Config>
  <leftBlock Name="DAW" Mode="2" input="ORV DAW Reader                          " fm="0"/>
  <sender Name="Wire" outputMode="2" fps="0" offset="0" clockmode="0" midi="no midi" audio="no audio" ip="127.0.0.1" inf="0"/>
  <routing input="DAW" output="Wire" r="100" g="100" b="100" priority="0"/>
</Config>
)xml";
// A plug-in built with a sanitizer needs the sanitizer's runtime loaded
// first, which the real hosts (Ardour, jalv) are not built with: in those
// builds the hosts refuse the plug-in, so only the plain build can run these.
bool pluginBuiltWithSanitizer (std::string& why)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Covers GCC, which defines these macros.
    why = "the plug-in is built with a sanitizer; uninstrumented hosts cannot load it";
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // Covers Clang, which reports sanitizers through __has_feature.
    why = "the plug-in is built with a sanitizer; uninstrumented hosts cannot load it";
    return true;
#endif
#endif
    (void) why;
    return false;
}
} // namespace

// The parameter is "LV2" or "VST3" and chooses the plug-in environment and whether a scan is
// needed.
class DawLinkArdourEndToEnd : public ::testing::TestWithParam<std::string>
{
};

TEST_P (DawLinkArdourEndToEnd, MirevoFollowsPlayLocateAndStop)
{
    std::string missing;
    if (pluginBuiltWithSanitizer (missing))
        GTEST_SKIP() << missing;
    if (! hasTools (missing))
        GTEST_SKIP() << missing;
    if (! ProgramUnderTest::hasDisplay())
        GTEST_SKIP() << ProgramUnderTest::needsDisplay;
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();

    const auto kind = GetParam();
    TempFolder temp;
    // Mirevo runs with this folder as its home and finds its settings and document under
    // Documents/ORVIX/Mirevo.
    const auto home = temp.child ("home");
    const auto user = home.getChildFile ("Documents/ORVIX/Mirevo");
    ASSERT_TRUE (user.createDirectory());
    const auto document = user.getChildFile ("daw.orvmv");
    ASSERT_TRUE (document.replaceWithText (workspace));
    Settings settings;
    settings.lastFile = document.getFullPathName();
    ASSERT_TRUE (settings.write (user.getChildFile ("settings.orvs")));

    const auto script = temp.child ("roll.lua");
    ASSERT_TRUE (script.replaceWithText (ardourScript));
    const auto ardourHome = temp.child ("ardour");
    ASSERT_TRUE (ardourHome.createDirectory());
    // Gives Ardour a home, config and cache of its own inside the temporary folder.
    const auto hostEnvironment = "HOME=" + ardourHome.getFullPathName().toStdString() + " XDG_CONFIG_HOME=" + ardourHome.getFullPathName().toStdString() + "/.config XDG_CACHE_HOME=" + ardourHome.getFullPathName().toStdString() + "/.cache ";

    const juce::File lv2 (MVDAWREADER_LV2_BUNDLE), vst3 (MVDAWREADER_VST3_BUNDLE);
    // MVDAWREADER_LV2_URI is a string literal joined to its neighbours at compile time.
    std::string pluginEnvironment = "LV2_PATH=" + lv2.getParentDirectory().getFullPathName().toStdString() + " MV_KIND=LV2 MV_PLUGIN=" MVDAWREADER_LV2_URI " ";
    if (kind == "VST3")
    {
        // Ardour's Lua tool loads VST3 plug-ins from its scan cache only.
        const auto scan = runCommand (hostEnvironment + "LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q '" + vst3.getFullPathName().toStdString() + "' 2>&1");
        ASSERT_EQ (scan.exitCode, 0) << scan.output;
        // The plug-in's name holds spaces, so it is quoted for the shell.
        pluginEnvironment = "VST3_PATH=" + vst3.getParentDirectory().getFullPathName().toStdString() + " MV_KIND=VST3 MV_PLUGIN='MV DAW Reader' ";
    }

    // Capturing starts before Mirevo and Ardour, so no early packet is missed. If it never starts,
    // tshark's log explains why.
    Capture capture (ns, temp);
    ASSERT_TRUE (capture.start()) << capture.log.loadFileAsString();

    ProgramUnderTest mirevo (home, ns.enterCommand());
    ASSERT_TRUE (mirevo.start ({}, temp.child ("mirevo.log")));
    // The title shows that the document named in the settings was loaded.
    ASSERT_TRUE (mirevo.waitForWindow ("Mirevo - daw.orvmv").has_value()) << "Mirevo did not open the document";

    const auto ardourLog = temp.child ("ardour.log");
    SpawnedProcess ardour ({ "/bin/sh", "-c", ns.enterCommand() + "/usr/bin/env " + hostEnvironment + pluginEnvironment + "MV_SESSION=" + temp.child ("session").getFullPathName().toStdString() + " /usr/bin/ardour7-lua " + script.getFullPathName().toStdString() + " > " + ardourLog.getFullPathName().toStdString() + " 2>&1" });
    ASSERT_TRUE (ardour.started());
    // The script stops the transport two seconds before it quits: the sender's
    // last packet (a tenth of a second after the DAW's) is on the wire by now.
    EXPECT_EQ (ardour.waitForExit (120'000), std::optional<int> (0)) << ardourLog.loadFileAsString();

    const auto traffic = capture.finish();
    mirevo.process().terminate (5000);

    // The script runs for more than 13 s, so three announcements is a low bar.
    ASSERT_GE (traffic.identifications, 3) << "the plug-in announces itself every second";
    ASSERT_FALSE (traffic.daw.empty()) << "the plug-in sent no timecode: " << ardourLog.loadFileAsString();
    ASSERT_FALSE (traffic.artNet.empty()) << "Mirevo's sender sent nothing: " << temp.child ("mirevo.log").loadFileAsString();

    const auto first = traffic.daw.front();
    const auto located = std::find_if (traffic.daw.begin(), traffic.daw.end(), [] (const Packet& p)
                                       { return p.count >= 3600 * fps; });
    ASSERT_NE (located, traffic.daw.end()) << "the DAW never reached 01:00:00";
    const auto last = traffic.daw.back();
    EXPECT_GE (first.count, 10 * fps);
    // 10 s at 24 fps is 240 frames; up to two frames of lead are allowed.
    EXPECT_LE (first.count, 10 * fps + 2) << "playing starts where the DAW was located";

    // Play: the sender runs at the DAW's position, from the first label on.
    EXPECT_GE (traffic.artNet.front().t, first.t) << "nothing is sent before the DAW plays";
    int checked = 0;
    double stopDelay = 0.0;
    // Art-Net packets after the DAW's last label only set stopDelay, which ends as the delay of
    // the last one. Packets within 0.3 s of the locate are skipped. Every other packet must be
    // within three frames of the DAW's projected position.
    for (const auto& a : traffic.artNet)
    {
        if (a.t > last.t)
        {
            stopDelay = a.t - last.t;
            continue;
        }

        // Around the locate both positions are valid for a moment.
        if (a.t > located->t - 0.3 && a.t < located->t + 0.3)
            continue;

        const auto expected = dawFrameAt (traffic.daw, a.t);
        // Fails for a packet earlier than every DAW datagram, which the check on the first Art-Net
        // time also reports.
        ASSERT_TRUE (expected.has_value());
        EXPECT_NEAR (a.count, *expected, 3) << "Art-Net at " << (a.t - first.t) << " s";
        ++checked;
    }
    // 5 * fps is 120 matched frames.
    EXPECT_GT (checked, 5 * fps) << "about seven seconds of playing";

    // Locate: the sender jumps with the DAW and never goes back.
    const auto jumped = std::find_if (traffic.artNet.begin(), traffic.artNet.end(), [] (const Packet& p)
                                      { return p.count >= 3600 * fps; });
    ASSERT_NE (jumped, traffic.artNet.end()) << "the sender never jumped to 01:00:00";
    EXPECT_LT (jumped->t - located->t, 0.3) << "the jump follows the DAW's within a few frames";
    // Every packet from the jump onward stays at or past 01:00:00.
    EXPECT_TRUE (std::all_of (jumped, traffic.artNet.end(), [] (const Packet& p)
                              { return p.count >= 3600 * fps; }));

    // Stop: the sender stops about a tenth of a second after the last label.
    std::cout << "[ MEASURED ] " << kind << ": sender's last frame " << (int) std::lround (stopDelay * 1000) << " ms after the DAW's last label, "
              << checked << " Art-Net frames matched the DAW's position\n";
    EXPECT_GT (stopDelay, 0.05);
    // The sender's last frame must come between 50 and 400 ms after the DAW's last label.
    EXPECT_LT (stopDelay, 0.4);
}

// Uses the parameter as the test's name, giving Hosted/...LV2 and Hosted/...VST3.
INSTANTIATE_TEST_SUITE_P (Hosted, DawLinkArdourEndToEnd, ::testing::Values ("LV2", "VST3"),
                          [] (const auto& info)
                          { return info.param; });

// jalv reports the transport to the plug-in only when it changes (start,
// stop, locate): the plug-in carries the position on in between, one label
// per frame, and stops with the host.
TEST (DawLinkJalvEndToEnd, PositionRunsOnBetweenTransportChanges)
{
    std::string missing;
    if (pluginBuiltWithSanitizer (missing))
        GTEST_SKIP() << missing;
    if (! hasTools (missing))
        GTEST_SKIP() << missing;
    NetworkNamespace ns;
    if (! ns.isAvailable())
        GTEST_SKIP() << ns.whyUnavailable();

    // A 256-sample buffer at 48 000.
    JackServer jack (rate, 256);
    ASSERT_TRUE (jack.isRunning());

    std::unique_ptr<juce::DatagramSocket> application;
    {
        // The socket is bound inside the namespace on the link's own port, so the plug-in's
        // datagrams reach the test directly; Mirevo is not started here.
        NetworkNamespace::Scope inside (ns);
        ASSERT_TRUE (inside.entered());
        application = std::make_unique<juce::DatagramSocket> (false);
        ASSERT_TRUE (application->bindToPort (D::port, "127.0.0.1"));
    }

    // Polls in 20 ms slices until waitMs has passed, stamping each datagram with its read time in
    // seconds. Datagrams larger than 64 bytes are cut to fit the buffer.
    const auto read = [&] (int waitMs, std::vector<Packet>& timecodes, int& identifications)
    {
        const auto end = TimeSource::millisecondCounter() + (std::uint32_t) waitMs;
        while (TimeSource::millisecondCounter() < end)
        {
            if (application->waitUntilReady (true, 20) != 1)
                continue;
            std::uint8_t b[64];
            const auto n = application->read (b, (int) sizeof (b), false);
            if (const auto tc = D::readTimecode (b, n))
                timecodes.push_back ({ TimeSource::millisecondCounter() / 1000.0, frameCountOf (tc->label, tc->rate.fps) });
            else if (D::readIdentification (b, n))
                ++identifications;
        }
    };

    TempFolder temp;
    const juce::File lv2 (MVDAWREADER_LV2_BUNDLE);
    // jalv runs until its standard input closes.
    SpawnedProcess jalv ({ "/bin/sh", "-c", ns.enterCommand() + "/bin/sh -c 'sleep 600 | /usr/bin/jalv -n mvdaw " MVDAWREADER_LV2_URI "' > " + temp.child ("jalv.log").getFullPathName().toStdString() + " 2>&1" },
                         { "LV2_PATH=" + lv2.getParentDirectory().getFullPathName().toStdString() });
    ASSERT_TRUE (jalv.started());

    std::vector<Packet> timecodes;
    int identifications = 0;
    // Allows up to 20 × 500 ms (10 s) for the first announcement.
    for (int i = 0; i < 20 && identifications == 0; ++i)
        read (500, timecodes, identifications);
    ASSERT_GT (identifications, 0) << "jalv did not load the plug-in: " << temp.child ("jalv.log").loadFileAsString();

    // Pipes one command into jack_transport and returns its exit code.
    const auto transport = [] (const std::string& command)
    { return runCommand ("echo '" + command + "' | /usr/bin/jack_transport > /dev/null 2>&1").exitCode; };

    // The windows below are what is checked, not waits for something to
    // arrive: a plug-in that sends sends a label every frame (42 ms), so half
    // a second of nothing is a clear "nothing".
    ASSERT_EQ (transport ("locate " + std::to_string (10 * rate)), 0);
    // 10 * rate samples is 10 s, so the first label should be near 240.
    read (500, timecodes, identifications);
    EXPECT_TRUE (timecodes.empty()) << "nothing while stopped";

    ASSERT_EQ (transport ("play"), 0);
    read (3000, timecodes, identifications);
    ASSERT_EQ (transport ("stop"), 0);
    // A label already on its way when the transport stopped still counts as playing.
    read (100, timecodes, identifications);
    // Labels counted up to here are the playing ones; the next 500 ms must add none.
    const auto whilePlaying = timecodes.size();
    read (500, timecodes, identifications);

    ASSERT_FALSE (timecodes.empty()) << temp.child ("jalv.log").loadFileAsString();
    std::cout << "[ MEASURED ] jalv: " << whilePlaying << " labels in 3 s of playing, from " << timecodes.front().count << " to " << timecodes.back().count << "\n";
    EXPECT_NEAR (timecodes.front().count, 10 * fps, 2);
    // 2 * fps is 48 labels, where about 72 are expected in 3 s.
    EXPECT_GE (whilePlaying, (size_t) (2 * fps)) << "one label per frame, not one per transport change";
    // Each label must be exactly one frame after the one before it, with no gap and no repeat.
    for (size_t i = 1; i < timecodes.size(); ++i)
        EXPECT_EQ (timecodes[i].count, timecodes[i - 1].count + 1) << "at " << i;
    EXPECT_EQ (timecodes.size(), whilePlaying) << "nothing after the stop";
}
