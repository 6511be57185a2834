// Measures what the LTC codecs and the running program cost, the same way
// every time, and prints the figures with the machine's load.
//
// usage: mirevo_measure [codecs | program | scale | follow | ltc] [--minutes N] [--seconds N] [--program PATH]
//                       [--no-window] [--senders N]
//   codecs   LTC encode and decode CPU against libltc in this process
//   program  the built Mirevo on a private Xvfb with a fresh home folder:
//            CPU over 30 s (per thread too), resident memory, memory growth
//            over N minutes (default 10) with an Art-Net input fed, start-up time
//   scale    0, 1, 4, 16 and 64 running Art-Net senders with the window shown,
//            then the same senders with no window and no display (the engines
//            in this process, their CPU and memory this process's own less an
//            idle window): lateness beside a clock_nanosleep peer, skipped
//            labels, CPU, memory, the sender threads' wakes; N seconds per
//            step (default 30). --no-window: only the second table;
//            --senders N: only 0 and N senders. Not part of "both".
//   follow   the headless program with an Art-Net receiver routed to an
//            Art-Net sender, fed by a source 0.25 % slow to 0.25 % fast with
//            +-2 ms of arrival jitter (--jitter MS): label offset, edge
//            delta, skips, repeats, relocations; N seconds per drift
//            (default 30). Not part of "both".
//   ltc      the headless program on a private JACK server with an LTC
//            receiver routed to an LTC output and an Art-Net output, fed by
//            libltc 0.25 % slow to 0.25 % fast: label offset, edge delta on
//            the JACK frame clock, skips, repeats, holes, both outputs against
//            each other; N seconds per drift (default 30); --period N: the
//            JACK server's period (default 256); --drift P: only the
//            source P % off. Not part of "both".
// Without a command it does codecs and program.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Measure.h"

juce::String loadAverage()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/loadavg").loadFileAsString(), " ", "");
    return fields.size() >= 3 ? fields[0] + " " + fields[1] + " " + fields[2] : juce::String ("?");
}

int main (int argc, char** argv)
{
    bool codecs = true, program = true, scale = false, follow = false, ltc = false, withWindow = true;
    int minutes = 10, seconds = 30, onlySenders = 0;
    double jitterMs = 2.0;
    int period = 256;
    double onlyDrift = std::nan ("");
    juce::String programPath = MIREVO_MEASURE_PROGRAM;

    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "codecs") == 0)
            program = false;
        else if (std::strcmp (argv[i], "program") == 0)
            codecs = false;
        else if (std::strcmp (argv[i], "scale") == 0)
            scale = true, codecs = program = false;
        else if (std::strcmp (argv[i], "follow") == 0)
            follow = true, codecs = program = false;
        else if (std::strcmp (argv[i], "ltc") == 0)
            ltc = true, codecs = program = false;
        else if (std::strcmp (argv[i], "--period") == 0 && i + 1 < argc)
            period = std::clamp (std::atoi (argv[++i]), 16, 8192);
        else if (std::strcmp (argv[i], "--drift") == 0 && i + 1 < argc)
            onlyDrift = std::atof (argv[++i]);
        else if (std::strcmp (argv[i], "--jitter") == 0 && i + 1 < argc)
            jitterMs = std::max (0.0, std::atof (argv[++i]));
        else if (std::strcmp (argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::max (5, std::atoi (argv[++i]));
        else if (std::strcmp (argv[i], "--minutes") == 0 && i + 1 < argc)
            minutes = std::max (0, std::atoi (argv[++i]));
        else if (std::strcmp (argv[i], "--program") == 0 && i + 1 < argc)
            programPath = argv[++i];
        else if (std::strcmp (argv[i], "--no-window") == 0)
            withWindow = false;
        else if (std::strcmp (argv[i], "--senders") == 0 && i + 1 < argc)
            onlySenders = std::max (1, std::atoi (argv[++i]));
        else
        {
            std::fprintf (stderr, "usage: %s [codecs | program | scale | follow | ltc] [--minutes N] [--seconds N] [--program PATH] [--no-window] [--senders N] [--jitter MS] [--period N] [--drift PERCENT]\n", argv[0]);
            return 2;
        }
    }

    bool ok = true;

    if (codecs)
        ok = compareCodecs() && ok;

    if (program)
        ok = measureProgram (programPath, minutes) && ok;

    if (scale)
        ok = measureScale (programPath, seconds, withWindow, onlySenders) && ok;

    if (follow)
        ok = measureFollow (programPath, seconds, jitterMs, onlyDrift) && ok;

    if (ltc)
        ok = measureLtcPaths (programPath, seconds, period, onlyDrift) && ok;

    return ok ? 0 : 1;
}
