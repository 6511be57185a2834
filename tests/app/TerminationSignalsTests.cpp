/*
 * Checks that while a TerminationSignals object lives, SIGTERM, SIGINT and SIGHUP each become one
 * call of its callback on the message thread, and that destroying the object puts back the handler
 * each signal had before.
 */
#include <gtest/gtest.h>

#include <csignal>

#include "app/TerminationSignals.h"
#include "support/MessageLoop.h"

TEST (TerminationSignals, EachSignalReachesTheMessageThreadInsteadOfEndingTheProcess)
{
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
    {
        SCOPED_TRACE (TerminationSignals::nameOf (signal));
        struct sigaction before
        {
        };
        ASSERT_EQ (::sigaction (signal, nullptr, &before), 0);
        juce::Array<int> heard;
        {
            TerminationSignals signals ([&heard] (int s)
                                        { heard.add (s); });
            ASSERT_TRUE (signals.isActive());
            // The signal is raised only once the object is active, since the default action for
            // these signals ends the process.
            ASSERT_EQ (std::raise (signal), 0);
            EXPECT_TRUE (runUntil ([&heard]
                                   { return ! heard.isEmpty(); },
                                   5000));
            EXPECT_EQ (heard, juce::Array<int> (signal));
        }

        // Gone with the object: the signal does what it did before.
        struct sigaction after
        {
        };
        ASSERT_EQ (::sigaction (signal, nullptr, &after), 0);
        EXPECT_EQ (after.sa_handler, before.sa_handler);
    }
}
