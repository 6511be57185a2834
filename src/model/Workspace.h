#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_events/juce_events.h>

#include "core/TimeSource.h"
#include "engines/DawLinkSocket.h"
#include "engines/OscPort.h"
#include "engines/OutputHost.h"
#include "engines/TriggerQueue.h"
#include "model/DawLinkInput.h"
#include "model/GeneratorInput.h"
#include "model/ReceiverInput.h"
#include "model/RoutingTable.h"
#include "model/WebSettings.h"
#include "model/WorkspaceOutput.h"

class LogHost;

// What a workspace is apart from its windows: its inputs and outputs, the
// routings between them (and the rules they follow), the settings its outputs
// read, and the ticks that drive its inputs: every millisecond for the
// receivers' lock and chase, every 4 ms for the DAW-link socket; and its OSC
// remote control. It is the host of every output engine in it. The board and its cards are views over
// it, told of every module added and removed; with no window it runs alone.
// Message thread only.
class Workspace : public OutputHost
{
public:
    // Far above any show (tens of modules), low enough that the program still
    // opens and closes a full workspace within a second or two.
    static constexpr int maximumInputs = 256;
    static constexpr int maximumOutputs = 256;
    static constexpr int receiverTickMs = 1;
    static constexpr int dawLinkTickMs = 4;
    // Every fourth DAW-link tick ages the readers' instances and silence.
    static constexpr int dawLinkTicksPerAgeing = 4;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void inputAdded (WorkspaceInput&) {}
        // Before the input goes; its routings are gone already.
        virtual void inputRemoving (WorkspaceInput&) {}
        virtual void outputAdded (WorkspaceOutput&) {}
        virtual void outputRemoving (WorkspaceOutput&) {}
        // After each read of the DAW-link socket.
        virtual void dawLinkRead() {}
    };

    // The modules' log records go to `log`; their LTC codecs use `devices`.
    // Either may be null (nothing logged, no LTC).
    explicit Workspace (TimeSource::Clock& clock = TimeSource::systemClock(), LogHost* log = nullptr,
                        juce::AudioDeviceManager* devices = nullptr);
    ~Workspace() override;

    void setLogSink (LogHost* sink) noexcept { log = sink; }
    void setAudioDevices (juce::AudioDeviceManager* d) noexcept { devices = d; }
    juce::AudioDeviceManager* getAudioDevices() const noexcept { return devices; }

    void addListener (Listener* l);
    void removeListener (Listener* l);

    // Each returns the new module, or null (nothing added) when its side is full.
    GeneratorInput* addGenerator (const juce::String& name, int startMs = 0, int timeMs = 0, int displayMode = 0);
    ReceiverInput* addReceiver (const ReceiverInput::Settings& settings);
    // `selection`: the instance name a document saved, followed once it announces itself.
    DawLinkInput* addDawLinkInput (const juce::String& name, int displayMode = 0, const juce::String& selection = {});
    WorkspaceOutput* addOutput (const WorkspaceOutput::Settings& settings);

    // The module's routings go first, so its outputs choose again.
    void removeInput (WorkspaceInput& input);
    void removeOutput (WorkspaceOutput& output);
    void clear();

    int getNumInputs() const noexcept { return (int) inputs.size(); }
    WorkspaceInput& getInput (int index) const { return *inputs[(size_t) index]; }
    int getNumOutputs() const noexcept { return (int) outputs.size(); }
    WorkspaceOutput& getOutput (int index) const { return *outputs[(size_t) index]; }
    bool isEmpty() const noexcept { return inputs.empty() && outputs.empty(); }
    // The first of that name; null for none.
    WorkspaceInput* findInput (const juce::String& name) const;
    WorkspaceOutput* findOutput (const juce::String& name) const;
    WorkspaceOutput* outputOf (const SenderEngine& engine) const noexcept;

    bool hasRoomForInput() const noexcept { return getNumInputs() < maximumInputs; }
    bool hasRoomForOutput() const noexcept { return getNumOutputs() < maximumOutputs; }
    juce::String nextInputName (const juce::String& prefix) const;
    juce::String nextOutputName() const;

    // One tick of every receiver; what the receiver timer does.
    void tickReceivers();
    // One pass of the DAW-link socket (with the ageing every fourth pass);
    // what the DAW-link timer does.
    void tickDawLink();
    bool isReceiverTicking() const noexcept { return receiverTicker.isTimerRunning(); }
    bool isDawLinkTicking() const noexcept { return dawLinkTicker.isTimerRunning(); }

    RoutingTable& getRoutings() noexcept { return routings; }
    const RoutingTable& getRoutings() const noexcept { return routings; }

    // The one copy of the HTTP notifier's settings: the document, the
    // preferences page, the senders and the delivery all use it.
    HttpTriggerSettings& getHttpSettings() noexcept { return httpSettings; }
    const HttpTriggerSettings& getHttpSettings() const noexcept { return httpSettings; }
    TriggerQueue& getTriggerQueue() noexcept { return queue; }

    // The one copy of the live clocks' page settings; the page's server is
    // told of a change by whoever makes it.
    WebSettings& getWebSettings() noexcept { return webSettings; }
    const WebSettings& getWebSettings() const noexcept { return webSettings; }

    // Where OSC commands for the generators arrive (closed until configured).
    OscPort& getOscPort() noexcept { return oscPort; }
    const OscPort& getOscPort() const noexcept { return oscPort; }

    DawLinkSocket& getDawLinkSocket() noexcept { return dawLinkSocket; }
    // Binds the DAW-link socket now, in the caller's network; otherwise the
    // first DAW-link input binds it.
    void openDawLinkSocket();

    // OutputHost
    std::vector<Feed> feeds (const SenderEngine& output) const override { return routings.feeds (output); }
    void outputRenamed (const SenderEngine& output, const juce::String& from, const juce::String& to) override { routings.outputRenamed (output, from, to); }
    HttpTriggerSettings* triggerSettings() noexcept override { return &httpSettings; }
    TriggerQueue* triggerQueue() noexcept override { return &queue; }

private:
    class Ticker : public juce::Timer
    {
    public:
        explicit Ticker (std::function<void()> f)
            : onTick (std::move (f))
        {
        }
        void timerCallback() override { onTick(); }

    private:
        std::function<void()> onTick;
    };

    WorkspaceInput* adopt (std::unique_ptr<WorkspaceInput> input);
    bool hasInputOf (InputKind kind) const noexcept;
    // The timers run only while an input needs them: an empty workspace never
    // wakes the message thread.
    void updateTickers();
    void handDawLinkDatagram (const juce::uint8* data, int size);
    template <typename Call>
    void tell (Call&& call);

    TimeSource::Clock& clock;
    LogHost* log = nullptr;
    juce::AudioDeviceManager* devices = nullptr;

    // Declared first, gone last: the routings' outputs may still queue while they go.
    HttpTriggerSettings httpSettings;
    WebSettings webSettings;
    TriggerQueue queue;
    RoutingTable routings;

    std::vector<std::unique_ptr<WorkspaceInput>> inputs;
    std::vector<std::unique_ptr<WorkspaceOutput>> outputs;
    std::vector<Listener*> listeners;

    DawLinkSocket dawLinkSocket;
    int dawLinkPasses = 0;
    OscPort oscPort;
    Ticker receiverTicker { [this]
                            { tickReceivers(); } };
    Ticker dawLinkTicker { [this]
                           { tickDawLink(); } };

    JUCE_DECLARE_NON_COPYABLE (Workspace)
};
