/*
 * Shows operator alerts as windows that do not block the caller, keyed by title so that a repeat
 * of a title already on screen only updates that window's text. A presenter, once set, takes every
 * alert instead.
 */
#include "Alert.h"

#include <map>

namespace
{
// Message thread only.
Alert::Presenter& presenter()
{
    static Alert::Presenter p;
    return p;
}

// The alert windows on screen, by title.
struct Shown
{
    juce::Component::SafePointer<juce::AlertWindow> window;
    juce::String message;
    int more = 0;
};

std::map<juce::String, Shown>& shown()
{
    static std::map<juce::String, Shown> s;
    return s;
}

// The framework cuts an alert's text at 2048 characters; the count must stay.
constexpr int longestShownMessage = 1600;
} // namespace

namespace Alert
{
void show (const juce::String& title, const juce::String& message)
{
    if (presenter())
    {
        presenter() (title, message);
        return;
    }

    // operator[] creates an entry for a new title. Entries stay after their window closes, and a
    // null SafePointer means a new window may open.
    auto& onScreen = shown()[title];
    if (onScreen.window != nullptr)
    {
        ++onScreen.more;
        onScreen.window->setMessage (onScreen.message + "\n\n" + juce::String (onScreen.more) + (onScreen.more == 1 ? " more like this" : " more like these") + " came while this message was shown; the log names each one.");
        return;
    }

    // The text is cut well below the framework's 2048-character limit, so the appended count of
    // later alerts is never cut off.
    const auto shownMessage = message.length() > longestShownMessage ? message.substring (0, longestShownMessage) + "..." : message;
    auto* window = juce::LookAndFeel::getDefaultLookAndFeel().createAlertWindow (title, shownMessage, "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr);
    onScreen = { window, shownMessage, 0 };
    window->enterModalState (true, nullptr, true);
}

void setPresenter (Presenter p)
{
    presenter() = std::move (p);
}
} // namespace Alert
