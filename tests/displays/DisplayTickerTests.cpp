#include <gtest/gtest.h>

#include <functional>

#include "displays/DisplayTicker.h"
#include "support/MessageLoop.h"

namespace
{
struct CountingDisplay : DisplayTicker::Client
{
    int ticks = 0;
    std::function<void()> onTick;

    void displayTick() override
    {
        ++ticks;
        if (onTick)
            onTick();
    }
};
} // namespace

// One timer serves every display, runs only while there is one, and a display
// stopped or started during a tick is left out of that tick.
TEST (DisplayTicker, ServesItsDisplaysTogetherAndOnlyWhileThereAreAny)
{
    DisplayTicker ticker;
    CountingDisplay a, b, c;
    EXPECT_FALSE (ticker.isTicking());

    ticker.add (a);
    ticker.add (b);
    ticker.add (b);
    EXPECT_TRUE (ticker.isTicking());

    a.onTick = [&]
    {
        if (a.ticks == 2)
        {
            ticker.remove (b);
            ticker.add (c);
        }
    };

    ASSERT_TRUE (runUntil ([&]
                           { return a.ticks >= 5; },
                           5000));
    EXPECT_EQ (b.ticks, 1) << "added twice, served once; gone before its turn in the second tick";
    EXPECT_EQ (c.ticks, a.ticks - 2) << "added during the second tick, served from the third on";

    ticker.remove (a);
    EXPECT_TRUE (ticker.isTicking());
    ticker.remove (c);
    EXPECT_FALSE (ticker.isTicking());
}
