/*
 * Tests for a usable X display by loading libX11 at run time, opening a connection and closing it
 * again at once, then unloading the library; the answer is an empty string or a reason.
 */
#include "DisplayAccess.h"

#include <cstdlib>

#include <dlfcn.h>

namespace DisplayAccess
{
juce::String problem()
{
    const char* name = std::getenv ("DISPLAY");
    if (name == nullptr || *name == '\0')
        return "no display is set (DISPLAY is empty)";

    // The X library is loaded as the framework loads it, only when asked for.
    void* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr)
        return "the X11 library (libX11.so.6) is not installed";

    using Open = void* (*) (const char*);
    using Close = int (*) (void*);
    const auto open = reinterpret_cast<Open> (::dlsym (library, "XOpenDisplay"));
    const auto close = reinterpret_cast<Close> (::dlsym (library, "XCloseDisplay"));

    juce::String why;
    // XOpenDisplay given null uses DISPLAY, the same name checked above.
    if (open == nullptr || close == nullptr)
        why = "the X11 library has no XOpenDisplay";
    else if (auto* display = open (nullptr))
        close (display);
    else
        why = "the display \"" + juce::String (name) + "\" cannot be reached";

    ::dlclose (library);
    // Stays empty only when the connection opened.
    return why;
}
} // namespace DisplayAccess
