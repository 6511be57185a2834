#include "plugin/ORVMethods.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr int hoursLimit = 23;
constexpr int minutesOrSecondsLimit = 59;
constexpr int hundredthsLimit = 99;
constexpr int millisecondsLimit = 999;

bool readLeadingInt (const std::string& text, int& value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol (begin, &end, 10);

    if (end == begin || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;

    value = (int) parsed;
    return true;
}
} // namespace

void setOffset (const std::string& text, int field, int fps, int clockMode,
                int& fieldValue, int& offsetMs, bool& changed)
{
    int v = 0;
    if (! readLeadingInt (text, v))
        return;

    const auto within = [v] (int limit)
    { return v >= -limit && v <= limit; };

    switch (field)
    {
        case 0:
            if (! within (hoursLimit))
                return;
            break;

        case 1:
        case 2:
            if (! within (minutesOrSecondsLimit))
                return;
            break;

        case 3:
            if (clockMode == 0)
            {
                if (fps <= 0 || v <= -fps || v >= fps)
                    return;
                offsetMs = (int) std::lround (v * 1000.0 / fps);
            }
            else if (clockMode == 1)
            {
                if (! within (hundredthsLimit))
                    return;
                offsetMs = v * 10;
            }
            else
            {
                if (! within (millisecondsLimit))
                    return;
                offsetMs = v;
            }
            break;

        default:
            return;
    }

    fieldValue = v;
    changed = true;
}
