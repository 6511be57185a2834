#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The small white pictures of the cards' image buttons; the buttons tint them
// with their overlay colours.
namespace Icons
{
enum class Kind
{
    plus,
    cross,
    play,
    stop,
    back,
    clock,
    format,
    fullScreen,
    settings,
    infinity,
    sidebar
};

// Message thread. Every card shows the same few pictures: one image per kind
// is drawn once and shared (images share their pixels), never changed after.
juce::Image image (Kind kind);

// The icon as a drawable tinted in one colour, for drawable buttons.
std::unique_ptr<juce::Drawable> drawable (Kind kind, juce::Colour colour);

// Normal, mouse-over and pressed tints of every icon button.
inline const juce::Colour normalOverlay { 0xff646464 };
inline const juce::Colour overOverlay { 0xffe6e6e6 };
inline const juce::Colour downOverlay { 0xffc8c8c8 };

// Shows the icon unchanged in every state, tinted by the three overlays.
void setUp (juce::ImageButton& button, Kind kind);
} // namespace Icons
