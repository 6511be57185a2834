#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "modules/NamedModule.h"

class BaseComponent;
class Routing;

// The output module: follows the live input of its highest-priority routing
// and re-sends its time plus an offset.
class SenderComponent : public juce::Component,
                        public SenderModule
{
public:
    static constexpr int noInput = 10;
    static constexpr int maximumRoutings = 5;

    SenderComponent (BaseComponent* board, juce::AudioDeviceManager* devices, const juce::String& name);
    ~SenderComponent() override;

    juce::String getModuleName() const override { return name; }

    // The routing interface: jump to an input's time, pick the live routing of
    // highest priority (or fall back), start following at a priority.
    void syncToInput (int timeMs);
    void chooseActiveInput();
    void activateRouting (int priority);
    void queueTriggerEvent (int value);

    bool isRunning() const noexcept { return outputState == 2; }
    bool isHolding() const noexcept { return holding; }
    void setKeepRunning (bool shouldKeepRunning);
    juce::int64 getLastInputTime() const noexcept { return lastInputTime; }

    BaseComponent* board = nullptr;
    juce::AudioDeviceManager* audioDeviceManager = nullptr;
    juce::String name;

    // Index = priority; not owned.
    juce::Array<Routing*> routingStack;
    int activePriority = noInput;
    int centreY = 0;

    juce::ImageButton deleteButton;

private:
    void startOutput();
    void stopOutput();

    bool keepRunning = false;
    bool holding = false;
    int outputState = 1;
    juce::int64 lastInputTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SenderComponent)
};
