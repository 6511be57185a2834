/*
 * Thin layer over the private workspace and its JACK server: devices go through engine.devices()
 * and port wiring through `jack`.
 */
#include "PrivateJackWorkspace.h"

#include "support/JackDevice.h"

PrivateJackWorkspace::PrivateJackWorkspace (int sampleRateToUse, int period)
    : jack (sampleRateToUse, period)
{
}

juce::String PrivateJackWorkspace::openDevice()
{
    return openJackDevice (devices());
}

double PrivateJackWorkspace::sampleRate()
{
    auto* device = devices().getCurrentAudioDevice();
    return device != nullptr ? device->getCurrentSampleRate() : 0.0;
}

void PrivateJackWorkspace::registerRecorder()
{
    // emplace removes any earlier registration's callback before adding the new one.
    recorderRegistration.emplace (devices(), recorder);
}

bool PrivateJackWorkspace::loopOutputToInput()
{
    // An empty result for either port means it is not there yet, and no connection is tried.
    const auto out = jack.findClientPort (":out_1");
    const auto in = jack.findClientPort (":in_1");
    return ! out.empty() && ! in.empty() && jack.connect (out, in);
}

void PrivateJackWorkspace::restart()
{
    // The registration refers to the old workspace's device manager, so it must go first. The
    // recorder has to be registered again after the restart.
    recorderRegistration.reset();
    engine.restart();
}
