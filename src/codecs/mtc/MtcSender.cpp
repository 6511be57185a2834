#include "MtcSender.h"

#include "codecs/CodecLog.h"
#include "core/TimeSource.h"
#include "JuceMidiBlockOutput.h"

MtcSender::MtcSender()
    : MtcSender (std::make_unique<JuceMidiBlockOutput::Devices>())
{
}

MtcSender::MtcSender (std::unique_ptr<MidiBlockOutput::Devices> devicesToUse)
    : createdTime (TimeSource::millisecondCounter())
    , devices (std::move (devicesToUse))
{
    juce::Logger::writeToLog ("func_2001");

    // Eight two-byte messages: reserved now so that filling the block on the
    // sender thread never allocates.
    block.ensureSize (256);
}

MtcSender::~MtcSender()
{
    activeOutput.store (nullptr);

    while (outputInUse.load())
        juce::Thread::yield();

    if (output != nullptr)
        output->stopBackgroundThread();
}

void MtcSender::openOutput (const juce::String& name)
{
    if (output != nullptr)
        output->stopBackgroundThread();

    for (const auto& info : devices->getAvailableDevices())
    {
        if (info.name != name)
            continue;

        auto opened = devices->openDevice (info.identifier);

        if (opened == nullptr)
            return;

        // Retire the old output only once the sender thread cannot be inside
        // it: either it flagged its use before the exchange (and we wait the
        // few microseconds of a hand-over), or it will load the new pointer.
        activeOutput.store (opened.get());

        while (outputInUse.load())
            juce::Thread::yield();

        output = std::move (opened);
        outputName = info.name;
        outputOpen = true;
        output->startBackgroundThread();
        return;
    }
}

void MtcSender::stopOutput()
{
    if (output != nullptr)
        output->stopBackgroundThread();
}

int MtcSender::pieceSevenRateBits (int rateFps, bool isDropFrame) noexcept
{
    // The rate code sits in bits 1-2 of piece 7.
    if (rateFps == 30)
        return isDropFrame ? 4 : 6;

    if (rateFps == 25)
        return 2;

    return 0;
}

void MtcSender::sendFrame (int frameCounter)
{
    const int rateFps = fps.load();
    const bool isDropFrame = dropFrame.load();

    label = splitFrameCount (frameCounter, rateFps);

    pieceValues = { (std::uint8_t) (label.frames & 0x0F),
                    (std::uint8_t) (label.frames >> 4),
                    (std::uint8_t) (label.seconds & 0x0F),
                    (std::uint8_t) (label.seconds >> 4),
                    (std::uint8_t) (label.minutes & 0x0F),
                    (std::uint8_t) (label.minutes >> 4),
                    (std::uint8_t) (label.hours & 0x0F),
                    (std::uint8_t) ((label.hours >> 4) + pieceSevenRateBits (rateFps, isDropFrame)) };

    // Only the three real rates have a quarter-frame spacing the receiver can
    // make sense of.
    if (rateFps != 24 && rateFps != 25 && rateFps != 30)
        return;

    outputInUse.store (true);
    auto* out = activeOutput.load();

    if (out == nullptr || ! out->isBackgroundThreadRunning())
    {
        outputInUse.store (false);
        return;
    }

    const auto wallClock = TimeSource::wallClockMs();
    const auto now = TimeSource::millisecondCounter();

    for (int k = 0; k < piecesPerCycle; ++k)
    {
        const std::uint8_t message[] = { quarterFrameStatus, (std::uint8_t) ((k << 4) | pieceValues[(size_t) k]) };
        block.addEvent (message, (int) sizeof (message), k);
    }

    out->sendBlockOfMessages (block, (double) now, (double) (quarterFramesPerFrame * rateFps));
    outputInUse.store (false);

    block.clear();

    sentFrames.post ({ wallClock, now, label, rateFps, isDropFrame });
}

void MtcSender::flushLog()
{
    CodecLog::flushSent (owner, sentFrames, pendingLogEntries, "MIDI", outputName);
}
