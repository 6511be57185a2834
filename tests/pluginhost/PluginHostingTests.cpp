/*
 * Loads each built plug-in binary through JUCE's format manager, checks its name and buses, then
 * drives it with a fake play head and checks the DAW-link datagrams it sends. load picks the
 * plug-in out of its bundle, FakePlayHead supplies the position each processBlock reads, and drain
 * collects whatever reached the bound socket. The socket must be bound before the plug-in is
 * created, and the identification must arrive before timecode is checked, since every timecode
 * datagram must carry the identification's instance id. The test is skipped unless the process is
 * inside its private network namespace.
 */
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/DawLinkDatagram.h"
#include "PrivateNetwork.h"

// The built plug-in binaries, loaded as a host loads them, send their
// datagrams to 127.0.0.1:5300. The test process listens there inside a
// network namespace of its own, so that no running Mirevo (or other test)
// takes them; plug-ins may send from threads of their own.
namespace
{
namespace D = DawLinkDatagram;
// All timing is in samples at this rate: a block of 960 samples lasts 20 ms, and 10 s is 480000
// samples.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 960; // 20 ms

// Stands in for the host's transport: the plug-in reads info through getPosition, and the test
// moves it with set before each block, always at 120 bpm.
struct FakePlayHead : juce::AudioPlayHead
{
    PositionInfo info;
    juce::Optional<PositionInfo> getPosition() const override { return info; }

    void set (juce::int64 samples, bool playing)
    {
        info.setTimeInSamples (samples);
        // Seconds are derived from the sample count so the two agree, e.g. 480000 samples gives
        // 10.0 s.
        info.setTimeInSeconds ((double) samples / sampleRate);
        info.setIsPlaying (playing);
        info.setBpm (120.0);
    }
};

// One binary under test: the JUCE format name to match and the path of its bundle; PrintTo makes
// gtest print the format name for the parameter.
struct Format
{
    const char* name;
    juce::String bundle;

    friend void PrintTo (const Format& f, std::ostream* os) { *os << f.name; }
};

// Returns an instance of the first plug-in type found for the format whose name matches f.name, or
// null with error set when nothing is found or creation fails.
std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormatManager& formats, const Format& f, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> found;

    for (auto* format : formats.getFormats())
    {
        if (format->getName() != f.name)
            continue;

        if (juce::String (f.name) == "LV2")
        {
            // An LV2 plug-in is found by its URI once its bundle's folder is searched.
            format->searchPathsForPlugins (juce::FileSearchPath (juce::File (f.bundle).getParentDirectory().getFullPathName()), false, false);
            format->findAllTypesForFile (found, MVDAWREADER_LV2_URI);
        }
        else
        {
            format->findAllTypesForFile (found, f.bundle);
        }
    }

    if (found.isEmpty())
    {
        error = "no plug-in found in " + f.bundle;
        return nullptr;
    }

    // Only the first type found is used, created at the test's rate and block size.
    return formats.createPluginInstance (*found[0], sampleRate, blockSize, error);
}

// Reads each datagram that arrives, up to 64 bytes each; the first wait is waitMs and later ones
// 20 ms, so drain (socket, 500) waits half a second for the first datagram and returns 20 ms after
// the last.
std::vector<std::vector<std::uint8_t>> drain (juce::DatagramSocket& socket, int waitMs)
{
    std::vector<std::vector<std::uint8_t>> all;
    while (socket.waitUntilReady (true, waitMs) == 1)
    {
        std::vector<std::uint8_t> b (64);
        const auto n = socket.read (b.data(), (int) b.size(), false);
        // A failed or empty read ends the drain rather than looping on it.
        if (n <= 0)
            break;
        b.resize ((size_t) n);
        all.push_back (b);
        waitMs = 20;
    }
    return all;
}
} // namespace

class PluginHosting : public ::testing::TestWithParam<Format>
{
};

TEST_P (PluginHosting, LoadsReportsItselfAndSendsWhilePlaying)
{
    if (! PrivateNetwork::entered())
        GTEST_SKIP() << PrivateNetwork::whyNot();

    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::DatagramSocket application (false);
    // Bound before the plug-in is loaded so that the datagrams it sends soon after creation are
    // not lost.
    ASSERT_TRUE (application.bindToPort (D::port, "127.0.0.1"));
    juce::String error;
    auto plugin = load (formats, GetParam(), error);
    ASSERT_NE (plugin, nullptr) << error;

    EXPECT_EQ (plugin->getName(), "MV DAW Reader");
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_EQ (plugin->getBusCount (true), 0);
    ASSERT_GE (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelCountOfBus (false, 0), 2);

    FakePlayHead head;
    plugin->setPlayHead (&head);
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    // The announcement comes within a second or so of loading.
    std::optional<D::Identification> identification;
    const auto end = juce::Time::getMillisecondCounter() + 5000;
    while (! identification && juce::Time::getMillisecondCounter() < end)
    {
        // Runs the message loop so that work the plug-in posts to the message thread can happen
        // while the test waits.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        for (const auto& b : drain (application, 10))
            if (auto id = D::readIdentification (b.data(), (int) b.size()))
                identification = id;
    }
    ASSERT_TRUE (identification.has_value()) << "no identification datagram";
    // The name is padded with spaces to 40 bytes: 14 characters plus 26.
    EXPECT_EQ (identification->name, "ORV DAW Reader" + std::string (26, ' '));

    // Two seconds of playing from 00:00:10.00 at the default 24 fps, then stopped.
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    juce::int64 position = (juce::int64) (10.0 * sampleRate);
    for (int i = 0; i < 100; ++i, position += blockSize)
    {
        head.set (position, true);
        audio.clear();
        // One non-zero sample goes in and is checked to come out silent: the plug-in's outputs
        // carry no audio.
        audio.setSample (0, 10, 1.0f);
        plugin->processBlock (audio, midi);
        EXPECT_EQ (audio.getMagnitude (0, 0, blockSize), 0.0f);
    }
    // Ten stopped blocks after the playing ones, so that the plug-in sees the transport halt.
    for (int i = 0; i < 10; ++i, position += blockSize)
    {
        head.set (position, false);
        plugin->processBlock (audio, midi);
    }

    std::vector<int> counts;
    // Waits up to 500 ms for the first datagram; only datagrams that readTimecode accepts are
    // counted.
    for (const auto& b : drain (application, 500))
        if (const auto tc = D::readTimecode (b.data(), (int) b.size()))
        {
            EXPECT_EQ (tc->instanceId, identification->instanceId);
            EXPECT_EQ (tc->rate, fps24);
            counts.push_back (frameCountOf (tc->label, 24));
        }

    // 24 fps over 2 s of 20 ms blocks: frames 240 to 288, each once, in order.
    ASSERT_FALSE (counts.empty());
    // Playing starts at 10 s, frame 10 × 24 = 240; after 100 blocks the position is 12 s, frame
    // 288, and the last label seen must be at least 287.
    EXPECT_EQ (counts.front(), 240);
    EXPECT_GE (counts.back(), 287);
    for (size_t i = 1; i < counts.size(); ++i)
        EXPECT_EQ (counts[i], counts[i - 1] + 1) << "at " << i;

    plugin->releaseResources();
    plugin.reset();
}

// Runs the test once per binary, named after its format, e.g.
// Binaries/PluginHosting.LoadsReportsItselfAndSendsWhilePlaying/LV2.
INSTANTIATE_TEST_SUITE_P (Binaries, PluginHosting,
                          ::testing::Values (Format { "LV2", MVDAWREADER_LV2_BUNDLE }, Format { "VST3", MVDAWREADER_VST3_BUNDLE }),
                          [] (const auto& info)
                          { return std::string (info.param.name); });
