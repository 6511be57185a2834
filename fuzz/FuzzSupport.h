#pragma once

// What the fuzz targets share: a private user folder, a JUCE message thread
// that is this thread, alerts taken off the screen, and a check that stops
// the run at the first broken promise.

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/AppFolders.h"
#include "displays/Alert.h"

namespace FuzzSupport
{
inline void check (bool condition)
{
    if (! condition)
        __builtin_trap();
}

// Sets up JUCE once and returns the fuzzer's own folder (removed at exit).
inline const juce::File& setUp()
{
    // Never torn down: libFuzzer ends the process with exit(), and the
    // framework's shutdown then races the workspace's own statics.
    [[maybe_unused]] static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    // Never destroyed: the folder is removed at exit, after static destructors may have run.
    static const juce::File& folder = *[]
    {
        auto* f = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                      .getChildFile ("mirevo-fuzz-" + juce::String (juce::Time::currentTimeMillis()) + "-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt())));
        f->createDirectory();
        std::atexit ([]
                     { folder.deleteRecursively(); });
        return f;
    }();

    // Refusals are expected here by the thousand; no window may open.
    Alert::setPresenter ([] (const juce::String&, const juce::String&) {});
    return folder;
}

inline AppFolders appFolders()
{
    const auto& folder = setUp();
    AppFolders folders { folder.getChildFile ("user"), folder.getChildFile ("shared") };
    folders.createMissing();
    return folders;
}

// Writes the input as a file, as the program would find it on disk.
inline juce::File writeInput (const juce::String& name, const std::uint8_t* data, std::size_t size)
{
    const auto file = setUp().getChildFile (name);
    check (file.replaceWithData (data, size));
    return file;
}
} // namespace FuzzSupport
