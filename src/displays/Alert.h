#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

// Alerts the program shows to the operator ("File Error" and the like),
// shown without waiting for the operator so that a refused file at start-up
// never holds up the program (or a test).
namespace Alert
{
inline const juce::String fileErrorTitle { "File Error" };
inline const juce::String workspaceFullTitle { "Workspace Full" };

// While an alert with the same title is on screen, a further one opens no
// window: it is counted, and the alert on screen says how many came since.
// A flood (a stream of refused hand-overs) thus shows one window.
void show (const juce::String& title, const juce::String& message);

// Tests take the alerts instead of the screen; an empty presenter restores the alert window.
using Presenter = std::function<void (const juce::String& title, const juce::String& message)>;
void setPresenter (Presenter presenter);
} // namespace Alert
