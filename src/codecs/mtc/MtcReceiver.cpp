#include "MtcReceiver.h"

#include <algorithm>

#include "codecs/CodecLog.h"
#include "core/TimeSource.h"
#include "log/LogHost.h"

MtcReceiver::MtcReceiver() = default;

MtcReceiver::~MtcReceiver()
{
    // Before any member goes: once our callback is removed (under the device
    // manager's callback lock) the MIDI thread can no longer reach us.
    releaseInput();
}

void MtcReceiver::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    const auto* bytes = message.getRawData();

    if (message.getRawDataSize() < 2 || bytes[0] != quarterFrameStatus)
        return;

    const int d = bytes[1];

    // A data byte with its top bit set is not MIDI; its piece number would
    // lie outside the eight pieces.
    if (d > 0x7F)
        return;

    const int piece = d >> 4;

    if (piece == 0)
    {
        piecesSeen.fill (false);
        pieceZeroAtMs = TimeSource::highResolutionMs();
    }

    pieces[(size_t) piece] = d & 0x0F;
    piecesSeen[(size_t) piece] = true;

    if (piece != 7 || std::find (piecesSeen.begin(), piecesSeen.end(), false) != piecesSeen.end())
        return;

    piecesSeen.fill (false);

    // Bit 3 of piece 7 is always 0 from a real sender; with it set the rate
    // code cannot be trusted, so the previous rate stays.
    if (pieces[7] < 8)
    {
        FrameRate rate;

        if (frameRateFromRateCode (pieces[7] >> 1, rate))
        {
            fps.store (rate.fps);
            dropFrame.store (rate.dropFrame);
        }
    }

    const int rateFps = fps.load();
    const bool isDropFrame = dropFrame.load();

    const Timecode label { (std::uint8_t) ((pieces[7] & 1) * 16 + pieces[6]),
                           (std::uint8_t) (pieces[5] * 16 + pieces[4]),
                           (std::uint8_t) (pieces[3] * 16 + pieces[2]),
                           (std::uint8_t) (pieces[1] * 16 + pieces[0]) };

    const auto now = TimeSource::millisecondCounter();

    frameCount.store (frameCountOf (label, rateFps));
    positionMs.store (millisecondsOf (label, { rateFps, isDropFrame }));
    lastFrameTime.store (now);
    frameBeganMs.store (pieceZeroAtMs);

    ReceivedFrame frame;
    frame.wallClockMs = TimeSource::wallClockMs();
    frame.millisecondCounter = now;
    frame.label = label;
    frame.fps = rateFps;
    frame.dropFrame = isDropFrame;

    if (source != nullptr)
        source->getName().copyToUTF8 (frame.sourceName, sizeof (frame.sourceName));

    receivedFrames.post (frame);

    // Last, so that the engine, which makes the records when it sees the
    // flag, finds this frame's record already posted.
    newFrame.store (true);
}

void MtcReceiver::releaseInput()
{
    if (midiDevices.isMidiInputDeviceEnabled (inputIdentifier))
        midiDevices.setMidiInputDeviceEnabled (inputIdentifier, false);

    // Also when the input was never enabled: a callback registered under an
    // empty identifier listens to every input and would otherwise stay.
    midiDevices.removeMidiInputDeviceCallback (inputIdentifier, this);
}

void MtcReceiver::attachInput (int deviceIndex)
{
    juce::Logger::writeToLog ("func_1402");

    releaseInput();

    const auto available = juce::MidiInput::getAvailableDevices();

    if (juce::isPositiveAndBelow (deviceIndex, available.size()))
    {
        inputName = available.getReference (deviceIndex).name;
        inputIdentifier = available.getReference (deviceIndex).identifier;
    }
    else
    {
        inputName = {};
        inputIdentifier = {};
    }

    if (! midiDevices.isMidiInputDeviceEnabled (inputIdentifier))
        midiDevices.setMidiInputDeviceEnabled (inputIdentifier, true);

    // Accepted only for an enabled or empty identifier; replaces an earlier
    // registration of ours for the same identifier.
    midiDevices.addMidiInputDeviceCallback (inputIdentifier, this);

    attachTime = TimeSource::millisecondCounter();
}

void MtcReceiver::detachInput()
{
    juce::Logger::writeToLog ("func_1402");

    releaseInput();
    inputName = {};
    inputIdentifier = {};
}

void MtcReceiver::flushLog()
{
    auto* top = owner != nullptr ? owner->getLogHost() : nullptr;

    receivedFrames.takeAll ([&] (const ReceivedFrame& frame)
                            {
                                if (top == nullptr)
                                    return;

                                pendingLogEntries.add (std::make_unique<LogRecord> (LogRecord::exactTimeOf (frame.millisecondCounter, true),
                                                                                    formatLogTime (frame.wallClockMs).c_str(),
                                                                                    "In",
                                                                                    owner->getModuleName(),
                                                                                    "MIDI",
                                                                                    juce::String::fromUTF8 (frame.sourceName),
                                                                                    formatTimecode (frame.label).c_str(),
                                                                                    juce::String (frame.fps),
                                                                                    formatDropFlag (frame.dropFrame))); });

    if (top != nullptr)
        CodecLog::offerPending (pendingLogEntries, *top);
}
