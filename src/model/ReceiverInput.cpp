/*
 * Wraps the receiver engine as a workspace input. It owns the engine and passes itself as the
 * engine's ReceiverOutputs, so lock, start, stop and follow outcomes are forwarded to the routing
 * table. Each tick, and each stop without after-roll, hands the engine's outcome to the single
 * listener. Device choices are kept as text, so applyDeviceChoices can match them against the MIDI
 * inputs and audio channels present now. A MIDI device is attached only while MIDI is the chosen
 * mode.
 */
#include "ReceiverInput.h"

#include "codecs/ltc/AudioDeviceNames.h"
#include "model/RoutingTable.h"

ReceiverInput::ReceiverInput (TimeSource::Clock& clock, RoutingTable* routingsToUse, const Settings& settings,
                              LogHost* log, juce::AudioDeviceManager* devicesToUse)
    : routings (routingsToUse)
    , devices (devicesToUse)
    , engine (clock, *this, settings.name, log, devicesToUse)
    , midiInputText (settings.midiInput)
    , audioChannelText (settings.audioChannel)
    , interfaceText (settings.networkInterface)
{
    engine.setInputMode (settings.inputMode);

    // A document without the attributes holds 0, which the engine refuses
    // like a typed value: it keeps its default.
    engine.setPreRoll (settings.preRoll);
    engine.setAfterRoll (settings.afterRoll);
}

ReceiverInput::~ReceiverInput()
{
    // Cleared first, so that any outcome reported while the members are destroyed reaches no
    // listener.
    listener = nullptr;
}

void ReceiverInput::tickInput()
{
    const auto outcome = engine.tick();
    if (listener != nullptr)
        listener->receiverTicked (outcome);
}

void ReceiverInput::stopWithoutLock()
{
    const auto outcome = engine.stopWithoutLock();
    if (listener != nullptr)
        listener->receiverTicked (outcome);
}

void ReceiverInput::rename (const juce::String& newName)
{
    if (routings != nullptr)
        routings->renameInput (*this, newName);
    engine.setName (newName);
}

void ReceiverInput::chooseInput (int mode)
{
    // The mode is read back after it is set, so MIDI is attached or detached only on a real move
    // into or out of MIDI. For example, audio to MIDI attaches the stored device if its index is 0
    // or more, and MIDI to network detaches it.
    const bool wasMidi = engine.getInputMode() == ReceiverEngine::midiMode;
    engine.setInputMode (mode);
    const bool isMidi = engine.getInputMode() == ReceiverEngine::midiMode;

    if (wasMidi && ! isMidi)
        engine.getMtcReceiver().detachInput();
    else if (! wasMidi && isMidi && midiInputIndex >= 0)
        engine.getMtcReceiver().attachInput (midiInputIndex);

    if (engine.getInputMode() == ReceiverEngine::noMode)
        stopWithoutLock();
}

void ReceiverInput::setMidiInput (int deviceIndex, const juce::String& text)
{
    midiInputIndex = deviceIndex;
    midiInputText = text;
    // The index is kept even outside MIDI mode, so a later chooseInput into MIDI attaches it.
    if (engine.getInputMode() == ReceiverEngine::midiMode && deviceIndex >= 0)
        engine.getMtcReceiver().attachInput (deviceIndex);
}

void ReceiverInput::setAudioChannel (int channelIndex, const juce::String& text)
{
    audioChannelText = text;
    // A negative index leaves the decoder's channel as it was, while the text still changes.
    if (channelIndex >= 0)
        engine.getLtcReceiver().inputChannel = channelIndex;
}

void ReceiverInput::setInterface (const juce::String& address)
{
    interfaceText = address;
    engine.getArtNetReceiver().interfaceAddress = address;
    if (engine.getInputMode() == ReceiverEngine::networkMode)
        engine.getArtNetReceiver().listen (true);
}

void ReceiverInput::applyDeviceChoices()
{
    // An empty interface text leaves the Art-Net receiver's address untouched.
    if (interfaceText.isNotEmpty())
        setInterface (interfaceText);

    const auto midiInputs = juce::MidiInput::getAvailableDevices();
    // The first device whose name equals the stored text wins; with duplicate names, the lowest
    // index is used.
    for (int i = 0; i < midiInputs.size(); ++i)
        if (midiInputs.getReference (i).name == midiInputText)
        {
            setMidiInput (i, midiInputText);
            break;
        }

    // Without a device manager or an open device, the channel choice stays as text only.
    if (auto* device = devices != nullptr ? devices->getCurrentAudioDevice() : nullptr)
    {
        const auto names = AudioDeviceNames::activeChannelNames (*device, true);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == audioChannelText)
            {
                setAudioChannel ((int) i, audioChannelText);
                break;
            }
    }
}

//==============================================================================
void ReceiverInput::takeOver()
{
    if (listener != nullptr)
        listener->receiverStateChanged();
    if (routings != nullptr)
        routings->pushInput (*this);
}

void ReceiverInput::start()
{
    if (listener != nullptr)
        listener->receiverStateChanged();
    if (routings != nullptr)
        routings->startInput (*this);
}

void ReceiverInput::release()
{
    if (listener != nullptr)
        listener->receiverStateChanged();
    if (routings != nullptr)
        routings->releaseInput (*this);
}

void ReceiverInput::follow (const FollowPoint& point)
{
    if (routings != nullptr)
        routings->followInput (*this, point);
}
