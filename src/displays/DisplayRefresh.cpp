/*
 * Both start and the owner's parent-hierarchy changes go through follow, which picks the refresh
 * source. While the owner has a peer, that source is a fresh vertical-blank attachment; otherwise
 * it is the shared ticker or one last refresh. The refreshing flag blocks re-entry and keeps an
 * attachment alive while its own callback runs.
 */
#include "DisplayRefresh.h"

DisplayRefresh::DisplayRefresh (juce::Component& ownerToUse, std::function<void()> refreshToRun, bool useTickerOutsideWindows)
    : owner (ownerToUse)
    , refresh (std::move (refreshToRun))
    , tickerOutsideWindows (useTickerOutsideWindows)
{
    owner.addComponentListener (this);
}

DisplayRefresh::~DisplayRefresh()
{
    stop();
    owner.removeComponentListener (this);
}

void DisplayRefresh::start()
{
    running = true;
    follow();
}

void DisplayRefresh::stop()
{
    running = false;
    letGoOfAttachment();
    ticker->remove (*this);
}

void DisplayRefresh::letGoOfAttachment()
{
    // A call made during refresh parks the attachment in retired instead of destroying it under
    // its own running callback. The next call made outside a refresh clears the parked ones.
    if (refreshing)
    {
        if (attachment != nullptr)
            retired.push_back (std::move (attachment));
        return;
    }

    retired.clear();
    attachment = nullptr;
}

void DisplayRefresh::onVerticalBlank()
{
    if (! running || refreshing)
        return;

    refreshing = true;
    refresh();
    refreshing = false;
}

void DisplayRefresh::componentParentHierarchyChanged (juce::Component&)
{
    if (running)
        follow();
}

void DisplayRefresh::follow()
{
    if (owner.getPeer() != nullptr)
    {
        // A fresh attachment: the framework's own keeps a window it has left.
        ticker->remove (*this);
        letGoOfAttachment();
        attachment = std::make_unique<juce::VBlankAttachment> (&owner, [this]
                                                               { onVerticalBlank(); });
    }
    else
    {
        const bool wasOnVerticalBlank = attachment != nullptr;
        letGoOfAttachment();

        if (tickerOutsideWindows)
            ticker->add (*this);
        else if (wasOnVerticalBlank)
            refresh();
    }
}
