#pragma once

#include "engines/NamedModule.h"
#include "model/InputKind.h"

// An input as the workspace holds it: its engine, and what the document keeps
// of it beside the engine (how its card shows the time). The workspace owns
// it; a card, when there is a window, is a view over it.
class WorkspaceInput : public InputModule
{
public:
    virtual InputKind getKind() const noexcept = 0;

    // The routings follow the input to its new name.
    virtual void rename (const juce::String& newName) = 0;

    // The clock form the card shows (timecode, milliseconds …), as documents store it.
    int getDisplayMode() const noexcept { return displayMode; }
    void setDisplayMode (int mode) noexcept { displayMode = mode; }

protected:
    int displayMode = 0;
};
