/*
 * Moves the calling thread into a new network namespace and brings up its loopback, recording the
 * reason on failure; entered and whyNot report the outcome.
 */
#include "PrivateNetwork.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sched.h>

namespace
{
bool isEntered = false;
std::string reason = "not entered";
} // namespace

namespace PrivateNetwork
{
bool enter()
{
    if (::unshare (CLONE_NEWNET) != 0)
    {
        reason = std::string ("needs a network namespace of its own (root): ") + std::strerror (errno);
        return false;
    }

    if (std::system ("ip link set lo up") != 0)
    {
        reason = "the namespace's loopback would not come up";
        return false;
    }

    isEntered = true;
    reason.clear();
    return true;
}

bool entered()
{
    return isEntered;
}

const std::string& whyNot()
{
    return reason;
}
} // namespace PrivateNetwork
