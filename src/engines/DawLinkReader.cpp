#include "engines/DawLinkReader.h"

#include "core/DawLinkDatagram.h"
#include "core/TimeSource.h"

namespace
{
juce::String nameFromBytes (const std::string& bytes)
{
    // One character per byte, as the plug-in writes them.
    juce::String name;
    name.preallocateBytes (bytes.size() * 2);
    for (auto c : bytes)
        name += juce::String::charToString ((juce::juce_wchar) (std::uint8_t) c);
    return name;
}
} // namespace

DawLinkReader::Instance* DawLinkReader::find (int id) noexcept
{
    for (auto& instance : instances)
        if (instance.id == id)
            return &instance;
    return nullptr;
}

bool DawLinkReader::mayFollowByName (int id, const juce::String& name, std::uint32_t now) noexcept
{
    if (selectionText != name || selectedInstanceId == id)
        return false;

    // Two live instances of one name would otherwise take the reader in
    // turns, once a second each.
    const auto* followed = selectedInstanceId != noInstance ? find (selectedInstanceId) : nullptr;
    return followed == nullptr || now - followed->lastSeenMs >= missedAnnouncementMs;
}

DawLinkReader::Outcome DawLinkReader::handleDatagram (const std::uint8_t* data, int size)
{
    return handleDatagram (data, size, TimeSource::millisecondCounter());
}

DawLinkReader::Outcome DawLinkReader::handleDatagram (const std::uint8_t* data, int size, std::uint32_t arrivedAtMs)
{
    Outcome outcome;

    if (const auto timecode = DawLinkDatagram::readTimecode (data, size))
        if (selectedInstanceId != noInstance && timecode->instanceId == selectedInstanceId)
            takeTimecode (timecode->label, timecode->rate, arrivedAtMs, outcome);

    if (! outcome.accepted)
        stopOnSilence (arrivedAtMs, outcome);

    if (const auto identification = DawLinkDatagram::readIdentification (data, size))
        takeIdentification (identification->instanceId, nameFromBytes (identification->name), outcome);

    return outcome;
}

void DawLinkReader::takeTimecode (Timecode timecode, FrameRate timecodeRate, std::uint32_t arrivedAtMs, Outcome& outcome)
{
    outcome.accepted = true;
    // Datagrams are read in the order they arrived; a stamp behind the last
    // one (a clock step) must not make the silence look longer.
    if ((std::int32_t) (arrivedAtMs - lastTimecodeMs) > 0 || inputState == 1)
        lastTimecodeMs = arrivedAtMs;
    label = timecode;

    // The label after the previous one as a real frame: a drop-frame minute
    // skips two labels, and the day wraps to 00:00:00:00.
    const auto labelsPerDay = rate.fps * 86'400;
    auto expectedNextCount = rate.dropFrame ? skipDroppedLabels (frameCount + 1) : frameCount + 1;
    if (labelsPerDay > 0 && expectedNextCount >= labelsPerDay)
        expectedNextCount -= labelsPerDay;
    const bool sameRate = timecodeRate == rate;
    rate = timecodeRate;

    // Rates between the real ones cannot be placed on a time line; their
    // labels keep the position where it was.
    if (rate.dropFrame || rate.fps == 24 || rate.fps == 25 || rate.fps == 30)
    {
        frameCount = frameCountOf (label, rate.fps);
        inputTimeMs = millisecondsOf (label, rate);
    }

    outcome.jumped = ! sameRate || frameCount != expectedNextCount;

    if (inputState == 1)
    {
        inputState = 2;
        outcome.started = true;
    }
}

void DawLinkReader::takeIdentification (int id, const juce::String& name, Outcome& outcome)
{
    const auto now = TimeSource::millisecondCounter();

    if (auto* instance = find (id))
    {
        if (mayFollowByName (id, name, now))
        {
            instance->name = name;
            selectedInstanceId = id;
            outcome.selectionChanged = outcome.instancesChanged = true;
        }
        else if (instance->name != name)
        {
            instance->name = name;
            outcome.instancesChanged = true;
            if (id == selectedInstanceId)
            {
                selectionText = name;
                outcome.selectionChanged = true;
            }
        }
        instance->lastSeenMs = now;
        return;
    }

    const bool followNew = mayFollowByName (id, name, now);
    if ((int) instances.size() >= maximumInstances)
        forgetLongestSilent (now);
    instances.push_back ({ id, name, now });
    outcome.instancesChanged = true;

    if (followNew)
    {
        selectedInstanceId = id;
        outcome.selectionChanged = true;
    }
}

void DawLinkReader::forgetLongestSilent (std::uint32_t now)
{
    // The followed instance is what the operator chose; a flood never takes it away.
    auto longest = instances.end();
    for (auto it = instances.begin(); it != instances.end(); ++it)
        if (it->id != selectedInstanceId && (longest == instances.end() || now - it->lastSeenMs > now - longest->lastSeenMs))
            longest = it;

    if (longest != instances.end())
        instances.erase (longest);
}

DawLinkReader::Outcome DawLinkReader::age()
{
    Outcome outcome;
    const auto now = TimeSource::millisecondCounter();

    for (auto it = instances.begin(); it != instances.end();)
    {
        if (now - it->lastSeenMs < forgetAfterMs)
        {
            ++it;
            continue;
        }

        // The followed instance stays listed (stopped) so that the operator
        // still sees what the reader waits for.
        if (it->id == selectedInstanceId)
        {
            if (inputState == 2)
            {
                inputState = 1;
                outcome.stopped = true;
            }
            ++it;
            continue;
        }

        it = instances.erase (it);
        outcome.instancesChanged = true;
    }

    stopOnSilence (now, outcome);
    return outcome;
}

void DawLinkReader::stopOnSilence (std::uint32_t nowMs, Outcome& outcome)
{
    if (inputState == 2 && (std::int32_t) (nowMs - lastTimecodeMs) >= (std::int32_t) stopAfterSilenceMs)
    {
        inputState = 1;
        outcome.stopped = true;
    }
}

void DawLinkReader::select (int instanceId)
{
    selectedInstanceId = instanceId;

    if (auto* instance = find (instanceId))
        selectionText = instance->name;
    else
        selectionText = {};
}

void DawLinkReader::selectByName (const juce::String& name)
{
    selectedInstanceId = noInstance;
    selectionText = name;

    for (auto& instance : instances)
        if (instance.name == name)
        {
            selectedInstanceId = instance.id;
            break;
        }
}
