/*
 * Turns each audio block into a timecode frame count and sends it while the host plays, and
 * answers the editor, MIDI notes and the host's state calls. processBlock first applies notes 0-3
 * to the offset, then asks positionOfBlock for the block's position. It stores the host position
 * for the editor and the note handler, and sends a datagram only when the frame count changes.
 * Offsets and rates, including restored ones, pass through setOffset and setRate, which bound or
 * refuse them.
 */
#include "plugin/PluginProcessor.h"

#include <climits>
#include <cmath>

#include "plugin/PluginEditor.h"
#include "plugin/PluginState.h"

namespace
{
constexpr std::int64_t msPerSecond = 1000;
constexpr std::int64_t msPerMinute = 60'000;
constexpr std::int64_t msPerHour = 3'600'000;
constexpr int secondsNoteLimit = 60;
constexpr int minutesNoteLimit = 60;
constexpr int hoursNoteLimit = 24;

// Hosts give the position in seconds, where a position of whole
// milliseconds (10.001 s) lands a hair below itself (10000.99999 ms); a
// nanosecond of tolerance truncates it to the millisecond it is. Positions
// far outside a day (or not numbers at all) saturate rather than reaching an
// undefined int conversion.
int saturatingMs (double ms) noexcept
{
    constexpr double representationTolerance = 1.0e-6;

    if (std::isnan (ms))
        return 0;

    // The tolerance points away from zero so both signs truncate alike: -10000.99999 becomes
    // -10001.000009 and truncates to -10001.
    ms += ms >= 0.0 ? representationTolerance : -representationTolerance;

    // The bounds are checked in double before the cast, which truncates toward zero.
    if (ms <= (double) INT_MIN)
        return INT_MIN;
    if (ms >= (double) INT_MAX)
        return INT_MAX;
    return (int) ms;
}

bool isUsableRate (int fps) noexcept
{
    // Only the rates the datagram carries; drop-frame 29.97 is 30 with a flag.
    return fps == 24 || fps == 25 || fps == 30;
}
} // namespace

MVDAWReaderAudioProcessor::MVDAWReaderAudioProcessor (int destinationPort)
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    , sender (destinationPort)
{
    random.setSeedRandomly();
    // Two random parts of 0-127 each form the instance's identifier in both datagrams.
    idHigh = random.nextInt (128);
    idLow = random.nextInt (128);

    DawLinkDatagram::initialiseIdentification (identification, idHigh, idLow);
    DawLinkDatagram::initialiseTimecode (timecode, idHigh, idLow);
    DawLinkDatagram::writeName (identification, name.toStdString());

    // Announcing starts with the processor rather than the editor, so the application lists the
    // instance while the window is closed.
    startTimer (announcementPeriodMs);
}

MVDAWReaderAudioProcessor::~MVDAWReaderAudioProcessor()
{
    stopTimer();
}

juce::AudioProcessorEditor* MVDAWReaderAudioProcessor::createEditor()
{
    return new MVDAWReaderAudioProcessorEditor (*this);
}

void MVDAWReaderAudioProcessor::prepareToPlay (double newSampleRate, int)
{
    sampleRate = newSampleRate;
}

//==============================================================================
void MVDAWReaderAudioProcessor::setOffset (int ms) noexcept
{
    // offset is what blocks and notes use, and offsetval is what the state saves; both take the
    // bounded value.
    const auto bounded = juce::jlimit (-largestOffsetMs, largestOffsetMs, ms);
    offset = bounded;
    offsetval = bounded;
}

void MVDAWReaderAudioProcessor::setRate (FrameRate rate) noexcept
{
    // A refused rate leaves every rate field as it was.
    if (! isUsableRate (rate.fps) || (rate.dropFrame && rate.fps != 30))
        return;

    fps2997 = rate.dropFrame;
    fps = rate.fps;
    fpsVal = rate.fps;
    rateValue = rate.dropFrame ? 29.97 : (double) rate.fps;
}

void MVDAWReaderAudioProcessor::setInstanceName (const juce::String& newName)
{
    name = newName;
    // Converted before taking the lock, so the spin lock is held only for the write.
    const auto text = newName.toStdString();
    const juce::SpinLock::ScopedLockType hold (identificationLock);
    DawLinkDatagram::writeName (identification, text);
}

DawLinkDatagram::IdentificationBuffer MVDAWReaderAudioProcessor::getIdentificationDatagram() const noexcept
{
    const juce::SpinLock::ScopedLockType hold (identificationLock);
    return identification;
}

void MVDAWReaderAudioProcessor::announce() const noexcept
{
    // The copy is taken under the lock and sent outside it.
    const auto copy = getIdentificationDatagram();
    sender.send (copy.data(), (int) copy.size());
}

//==============================================================================
std::pair<double, bool> MVDAWReaderAudioProcessor::positionOfBlock (int numSamples) noexcept
{
    const auto rate = sampleRate.load();
    // Zero before prepareToPlay, so the position doesn't advance until then. For example, 512
    // samples at 48 kHz is about 10.7 ms.
    const auto blockSeconds = rate > 0.0 ? numSamples / rate : 0.0;

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* head = getPlayHead())
        position = head->getPosition();

    if (position.hasValue() && position->getTimeInSeconds().hasValue())
    {
        const auto seconds = *position->getTimeInSeconds();
        // A reported time replaces the carried one. The next block is predicted one block later
        // only while playing, so a stopped transport keeps its position.
        knownPosition = true;
        knownPlaying = position->getIsPlaying() || position->getIsRecording() || position->getIsLooping();
        nextBlockSeconds = seconds + (knownPlaying ? blockSeconds : 0.0);
        return { seconds, knownPlaying };
    }

    // Before any time has arrived the position is 0, though the play flag still comes from the
    // host.
    if (! knownPosition)
        return { 0.0, position.hasValue() && (position->getIsPlaying() || position->getIsRecording() || position->getIsLooping()) };

    const auto seconds = nextBlockSeconds;
    if (knownPlaying)
        nextBlockSeconds += blockSeconds;
    return { seconds, knownPlaying };
}

void MVDAWReaderAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Notes 0-3 change the offset before this block's position is used. All MIDI is then cleared,
    // so none is passed on.
    for (const auto event : midi)
    {
        const auto message = event.getMessage();
        if (message.isNoteOn() && message.getNoteNumber() >= 0 && message.getNoteNumber() <= 3)
            applyRemoteControl (message);
    }
    midi.clear();

    juce::ScopedNoDenormals noDenormals;

    const auto [seconds, hostPlaying] = positionOfBlock (buffer.getNumSamples());
    buffer.clear();

    // Stored without the offset, because the editor's host clock and the note handler read it.
    hostPosition = saturatingMs (seconds * msPerSecond);
    // The offset is added in double before saturating, so the sum never overflows int.
    const auto ms = offsetenabled ? saturatingMs (seconds * msPerSecond + offset) : hostPosition.load();

    const FrameRate rate { fps.load(), fps2997.load() };
    if (! rate.dropFrame)
        rateValue = (double) rate.fps;
    // Only a new frame count goes further: a block inside the same frame sends nothing, and the
    // play flag is updated only then.
    const auto frameCount = frameCounterAtOrAfter (ms, rate).counter;

    if (frameCount == lastFrameCount)
        return;

    lastFrameCount = frameCount;
    playing = hostPlaying;

    if (! hostPlaying)
        return;

    DawLinkDatagram::writeFrameCount (timecode, frameCount, rate);
    // Negative counts are not sent.
    if (frameCount >= 0)
        sender.send (timecode.data(), (int) timecode.size());
}

void MVDAWReaderAudioProcessor::applyRemoteControl (const juce::MidiMessage& note) noexcept
{
    // Each note sets one field of the offset position T = P + offset, where P
    // is the host position of the previous block.
    const std::int64_t v = note.getVelocity();
    const std::int64_t p = hostPosition.load();
    const std::int64_t t = p + offset.load();
    std::int64_t newOffset = offset.load();

    switch (note.getNoteNumber())
    {
        case 0:
        {
            const auto s = (t / msPerSecond) % 60;
            if (v < secondsNoteLimit)
                newOffset = (t / msPerSecond) * msPerSecond - p + (v - s) * msPerSecond;
            else
                newOffset -= s * msPerSecond; // seconds to 0, the rest of T kept, like notes 1 and 2
            break;
        }
        case 1:
        {
            const auto m = (t / msPerMinute) % 60;
            newOffset += v < minutesNoteLimit ? (v - m) * msPerMinute : -m * msPerMinute;
            break;
        }
        case 2:
        {
            const auto h = (t / msPerHour) % 24;
            newOffset += v < hoursNoteLimit ? (v - h) * msPerHour : -h * msPerHour;
            break;
        }
        default:
            newOffset = 0;
            break;
    }

    setOffset ((int) juce::jlimit<std::int64_t> (-largestOffsetMs, largestOffsetMs, newOffset));
}

//==============================================================================
void MVDAWReaderAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    PluginState state;
    state.offsetenabled = offsetenabled;
    state.offsetval = offsetval.load();
    state.name = name;
    state.offsetmsf = offsetmsf;
    state.fps2997 = fps2997;
    state.clockMode = clockMode;
    state.fpsVal = fpsVal;
    state.fps = fps.load();
    state.writeTo (destData);
}

void MVDAWReaderAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Set even when the data can't be read, so the editor still synchronises once.
    stateRestored = true;

    const auto state = PluginState::read (data, sizeInBytes);
    if (! state.has_value())
        return;

    offsetenabled = state->offsetenabled;
    // The setters bound the offset and rewrite the name in the identification datagram.
    setOffset (state->offsetval);
    offsetmsf = state->offsetmsf;
    setInstanceName (state->name);
    clockMode = state->clockMode;

    // A state without a rate the datagram can carry keeps the rate in use,
    // rather than splitting frame counts by zero or an unknown rate.
    if (isUsableRate (state->fps))
        setRate (state->fps2997 ? ::fps2997 : FrameRate { state->fps, false });
    // fpsVal falls back to the rate in use.
    fpsVal = isUsableRate (state->fpsVal) ? state->fpsVal : fps.load();
}

// The plug-in's factory: one processor per instance.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Uses the default destination port.
    return new MVDAWReaderAudioProcessor();
}
