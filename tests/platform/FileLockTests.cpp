#include <gtest/gtest.h>

#include "platform/FileLock.h"
#include "support/SpawnedProcess.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

// One holder at a time, and a holder that ends however it ends lets go.
TEST (FileLock, OneHolderAtATimeAndAnEndedHolderLetsGo)
{
    TempFolder temp;
    const auto file = temp.child (".headless");

    {
        FileLock first (file);
        ASSERT_TRUE (first.isHeld());
        EXPECT_TRUE (FileLock::isTakenElsewhere (file));
        FileLock second (file);
        EXPECT_FALSE (second.isHeld());
    }
    EXPECT_FALSE (FileLock::isTakenElsewhere (file));

    // Another process holds it until it is killed.
    SpawnedProcess holder ({ "/usr/bin/flock", "-x", file.getFullPathName().toStdString(), "sleep", "30" });
    ASSERT_TRUE (holder.started());
    ASSERT_TRUE (waitUntil ([&]
                            { return FileLock::isTakenElsewhere (file); },
                            10'000, 10));
    EXPECT_FALSE (FileLock (file).isHeld());
    holder.kill();
    // The kernel lets go once the killed holder's descriptors are closed, a
    // moment after the signal.
    EXPECT_TRUE (waitUntil ([&]
                            { return FileLock (file).isHeld(); },
                            10'000, 10));
}
