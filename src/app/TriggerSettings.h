#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "engines/TriggerQueue.h"

class BaseComponent;
class HttpTriggerDelivery;
class WebClocks;

// The "External" page: OSC control of the generators (on the board), the
// HTTP trigger settings (shared by the whole program), the delivery's state,
// the switch of the diagnostic log, and the live clocks' web page.
class TriggerSettings : public juce::Component,
                        public juce::Label::Listener,
                        public juce::Button::Listener,
                        private juce::Timer
{
public:
    static constexpr int minimumPort = 1;
    static constexpr int maximumPort = 9999;
    static constexpr int maximumWebPort = 65535;
    static constexpr int statusPeriodMs = 500;
    static constexpr juce::int64 logSizeLimit = 128 * 1024;
    inline static const juce::String allAddressesText { "All addresses" };

    // `logFolder` is where "log.orvog" is written when the log is switched on.
    explicit TriggerSettings (const juce::File& logFolder);
    ~TriggerSettings() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void buttonClicked (juce::Button*) override;

    void setBoard (BaseComponent* board);
    // The program's delivery, whose state the page shows; none in tests that do not deliver.
    void setDelivery (HttpTriggerDelivery* delivery);

    // The workspace's live clocks' page, which the page switches; none in tests that serve none.
    void setWebClocks (WebClocks* clocks);

    // Hands the OSC toggle, the chosen address and the port to the board and shows the outcome.
    void applyOscSettings();
    // The same for the web page: into the workspace's settings, then served as they say.
    void applyWebSettings();

    // With `toggleOnly` only the toggle follows (a document load); otherwise
    // the diagnostic log is switched on or off.
    void setLogging (bool on, bool toggleOnly);
    bool isLogging() const noexcept { return logFlag; }

    // Shows what the board and the shared HTTP settings hold (after a document load).
    void showSettings();

    // Only letters, digits, "_" and "-" survive, in their order.
    static juce::String filterIdentifier (const juce::String& text);

    juce::ToggleButton oscToggle { "OSC" };
    juce::ComboBox oscAddressChoice;
    juce::Label oscPortField;
    juce::ToggleButton httpToggle { "HTTP POST" };
    juce::Label httpAddressField;
    juce::ComboBox intervalChoice;
    juce::Label identifierField;
    juce::ToggleButton logToggle { "Log application events" };
    juce::ToggleButton webToggle { "Web clocks" };
    juce::ComboBox webAddressChoice;
    juce::Label webPortField;

    // Why OSC does not listen, or where it does.
    juce::Label oscStatus;
    // The delivery: last success, last error, events dropped.
    juce::Label httpStatus;
    // Where the web page is served, or why not.
    juce::Label webStatus;

    void refreshDeliveryStatus();
    // The delivery's state is read only while the page is on screen.
    void setActive (bool active);

private:
    void timerCallback() override { refreshDeliveryStatus(); }
    static void fillAddressChoice (juce::ComboBox& choice, const juce::String& selectedAddress);
    static juce::String chosenAddress (const juce::ComboBox& choice);
    juce::String chosenOscAddress() const { return chosenAddress (oscAddressChoice); }
    void showOscStatus();
    void showWebStatus();
    // The board's workspace's settings; the page's own until it is given a board.
    HttpTriggerSettings& httpSettings() noexcept;

    BaseComponent* board = nullptr;
    HttpTriggerDelivery* delivery = nullptr;
    WebClocks* webClocks = nullptr;
    HttpTriggerSettings unattached;
    juce::File logFolder;
    bool logFlag = true;
    std::unique_ptr<juce::FileLogger> logger;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TriggerSettings)
};
