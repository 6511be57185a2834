#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "log/LogHost.h"

// What the board and its cards need from the window that holds them (its
// event log among them), so that neither reaches up to the window itself.
class BoardHost : public juce::Component,
                  public LogHost
{
public:
    virtual int getFullScreenColorMode() const noexcept = 0;

    // After the routing list changed: its rows are laid out again.
    virtual void layoutRoutingList() = 0;

    // After a module was added, removed or renamed: every list that names modules follows.
    virtual void refreshModuleNameLists() = 0;
};
