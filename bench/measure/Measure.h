#pragma once

#include <juce_core/juce_core.h>

// The machine's load average (1, 5 and 15 minutes) as /proc/loadavg gives it.
juce::String loadAverage();

// LTC encode and decode CPU against libltc; false when the decoders disagree
// on the frames or miss one.
bool compareCodecs();

// CPU, memory and start-up of the built program on a private display; false
// when a step fails (no window, no output from the running senders).
bool measureProgram (const juce::String& programPath, int memoryMinutes);

// 0, 1, 4, 16 and 64 running Art-Net senders (or 0 and `onlySenders`), each
// fed by a generator, with the window shown (unless `withWindow` is false) and
// then with no window, as engines in this process: every sender's lateness
// beside a plain clock_nanosleep peer in the same run, skipped labels, CPU and
// resident memory; with no window also the sender threads' wakes.
bool measureScale (const juce::String& programPath, int seconds, bool withWindow, int onlySenders);

// The headless program following an Art-Net source that runs 0.25 % slow to
// 0.25 % fast with arrival jitter: per drift, the label offset, how far each
// output edge lies from the source's edge, skips, repeats and relocations.
// `onlyDrift` (percent), unless NaN, measures that drift alone.
bool measureFollow (const juce::String& programPath, int seconds, double jitterMs, double onlyDrift);

// The headless program on a private JACK server (dummy driver): a libltc
// source 0.25 % slow to 0.25 % fast into an LTC receiver routed to an LTC
// output and an Art-Net output. Per drift, for each output: the label offset
// against the source, how far its edges lie from the source's on the JACK
// frame clock, skips, repeats and holes; the two outputs against each other.
bool measureLtcPaths (const juce::String& programPath, int seconds, int period, double onlyDrift);
