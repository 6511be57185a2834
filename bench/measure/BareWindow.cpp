// The framework's own floor: one window of Mirevo's size with nothing in it
// and no timer of its own, built from the same JUCE library. The measuring
// program runs it beside Mirevo so that what an idle Mirevo costs can be
// read against what the framework costs by itself on the same display.

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class BareWindowApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Bare window"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> ("Bare window", juce::Colour (0xff282828), 0);
        window->setUsingNativeTitleBar (true);
        window->setContentOwned (new juce::Component(), false);
        window->centreWithSize (1286, 700);
        window->setVisible (true);
    }

    void shutdown() override { window = nullptr; }
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

START_JUCE_APPLICATION (BareWindowApplication)
