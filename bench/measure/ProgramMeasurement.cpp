#include "Measure.h"

// Before X11's headers, whose macros (KeyPress, None) break the framework's.
#include "InProcessSenders.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <jack/jack.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <pthread.h>
#include <random>
#include <sched.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/Settings.h"
#include "codecs/ltc/LibltcPeer.h"

// The real program, started as an operator would start it, measured from
// outside through /proc. Everything runs in a network namespace of its own
// when this program may make one (root): the program's sockets (Art-Net 6454,
// OSC, DAW link 5300) then meet nobody else's, and the measuring program's
// Art-Net feed and OSC commands reach only it.
namespace
{
constexpr int cpuWindowSeconds = 30;
constexpr int settleSeconds = 5;
constexpr int startupRuns = 5;
constexpr int oscPort = 9001;
constexpr int artNetPort = 6454;
// The senders send here, the Art-Net input listens on 127.0.0.1: the measuring
// program hears the senders without the input hearing them too.
constexpr const char* senderAddress = "127.0.0.2";

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point t)
{
    return std::chrono::duration<double> (Clock::now() - t).count();
}

//==============================================================================
struct XvfbDisplay
{
    pid_t server = -1;
    juce::String name;
    ::Display* x = nullptr;

    bool start()
    {
        for (int n = 120; n < 220; ++n)
            if (! juce::File ("/tmp/.X11-unix/X" + juce::String (n)).exists() && ! juce::File ("/tmp/.X" + juce::String (n) + "-lock").exists())
            {
                name = ":" + juce::String (n);
                break;
            }

        if (name.isEmpty())
            return false;

        server = fork();
        if (server == 0)
        {
            setpgid (0, 0);
            const int null = ::open ("/dev/null", O_WRONLY);
            dup2 (null, 1);
            dup2 (null, 2);
            execlp ("Xvfb", "Xvfb", name.toRawUTF8(), "-screen", "0", "1600x1000x24", "-noreset", "-nolisten", "tcp", (char*) nullptr);
            _exit (127);
        }

        for (int i = 0; i < 200 && x == nullptr; ++i)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (25));
            x = XOpenDisplay (name.toRawUTF8());
        }

        if (x == nullptr)
            return false;

        // Windows come and go while they are looked at; an error about one
        // that has gone is no reason to end.
        XSetErrorHandler ([] (::Display*, XErrorEvent*)
                          { return 0; });

        // A bare server has no window manager to create these; the program's
        // windows need them to carry their protocols.
        for (const char* atom : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_STATE", "_NET_WM_PING", "_NET_WM_STATE",
                                  "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_NAME", "_NET_WM_ICON", "_NET_WM_PID",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DIALOG",
                                  "_NET_ACTIVE_WINDOW", "_NET_SUPPORTED", "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS", "UTF8_STRING",
                                  "XdndAware", "CLIPBOARD", "TARGETS" })
            XInternAtom (x, atom, False);

        XSync (x, False);
        return true;
    }

    // Whether a viewable top-level window of `pid` carries `title`.
    bool showsWindow (pid_t pid, const juce::String& title)
    {
        const Atom wmName = XInternAtom (x, "WM_NAME", False);
        const Atom wmPid = XInternAtom (x, "_NET_WM_PID", False);
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        bool found = false;

        if (XQueryTree (x, DefaultRootWindow (x), &root, &parent, &children, &count) == 0)
            return false;

        for (unsigned int i = 0; i < count && ! found; ++i)
        {
            const auto property = [&] (Atom a) -> std::vector<unsigned char>
            {
                Atom type = 0;
                int format = 0;
                unsigned long items = 0, after = 0;
                unsigned char* data = nullptr;
                std::vector<unsigned char> bytes;

                if (XGetWindowProperty (x, children[i], a, 0, 1024, False, AnyPropertyType, &type, &format, &items, &after, &data) == Success && data != nullptr)
                {
                    const auto size = format == 32 ? items * sizeof (long) : items * (size_t) format / 8;
                    bytes.assign (data, data + size);
                    XFree (data);
                }
                return bytes;
            };

            const auto pidBytes = property (wmPid);
            if (pidBytes.size() < sizeof (long) || (pid_t) * reinterpret_cast<const long*> (pidBytes.data()) != pid)
                continue;

            const auto nameBytes = property (wmName);
            XWindowAttributes attributes {};
            found = juce::String::fromUTF8 ((const char*) nameBytes.data(), (int) nameBytes.size()) == title && XGetWindowAttributes (x, children[i], &attributes) != 0 && attributes.map_state == IsViewable;
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

    ~XvfbDisplay()
    {
        if (x != nullptr)
            XCloseDisplay (x);

        if (server > 0)
        {
            kill (server, SIGTERM);
            waitpid (server, nullptr, 0);
        }
    }
};

//==============================================================================
// The program with a home folder of its own, ended by its process id.
struct Program
{
    pid_t pid = -1;
    juce::File home;
    juce::File userFolder;

    Program()
        : home (juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mirevo-measure-home", {}, false))
        , userFolder (home.getChildFile ("Documents/ORVIX/Mirevo"))
    {
        userFolder.createDirectory();
    }

    // The document becomes the last document of the settings file, so the
    // program opens it at start.
    juce::File writeDocument (const juce::String& text)
    {
        const auto document = userFolder.getChildFile ("show.orvmv");
        document.replaceWithText (text);
        Settings settings;
        settings.lastFile = document.getFullPathName();
        settings.write (userFolder.getChildFile ("settings.orvs"));
        return document;
    }

    void start (const juce::String& path, const juce::String& display)
    {
        pid = fork();
        if (pid == 0)
        {
            setpgid (0, 0);
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            setenv ("DISPLAY", display.toRawUTF8(), 1);
            unsetenv ("XDG_CONFIG_HOME");
            unsetenv ("XDG_DOCUMENTS_DIR");
            const int null = ::open ("/dev/null", O_WRONLY);
            dup2 (null, 1);
            dup2 (null, 2);
            execl (path.toRawUTF8(), path.toRawUTF8(), (char*) nullptr);
            _exit (127);
        }
    }

    // Without a display, as a service runs it; the environment (a JACK
    // server's name among it) is passed on.
    void startHeadless (const juce::String& path)
    {
        pid = fork();
        if (pid == 0)
        {
            setpgid (0, 0);
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
            unsetenv ("DISPLAY");
            unsetenv ("XDG_CONFIG_HOME");
            unsetenv ("XDG_DOCUMENTS_DIR");
            const int null = ::open ("/dev/null", O_WRONLY);
            dup2 (null, 1);
            dup2 (null, 2);
            execl (path.toRawUTF8(), path.toRawUTF8(), "--headless", (char*) nullptr);
            _exit (127);
        }
    }

    bool alive() const { return pid > 0 && waitpid (pid, nullptr, WNOHANG) == 0; }

    void stop()
    {
        if (pid <= 0)
            return;

        kill (pid, SIGTERM);
        for (int i = 0; i < 40 && waitpid (pid, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));

        if (kill (pid, 0) == 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }

        pid = -1;
    }

    ~Program()
    {
        stop();
        home.deleteRecursively();
    }
};

//==============================================================================
// CPU time in seconds per thread (by thread id, with its name) and for the
// whole process (which keeps the time of threads that have ended).
struct CpuSample
{
    double process = 0.0;
    std::map<int, std::pair<juce::String, double>> threads;
    // Times each thread was put on a CPU, where the kernel keeps them: its wakes.
    std::map<int, long> slices;
    // Times each thread was taken off a CPU that it still wanted: a slice
    // that followed one of these is no wake of its own.
    std::map<int, long> preempted;
};

double ticksOf (const juce::String& stat)
{
    // Fields after the name in parentheses: state is field 3, utime 14, stime 15.
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
    return fields.size() > 12 ? (fields[11].getDoubleValue() + fields[12].getDoubleValue()) / (double) sysconf (_SC_CLK_TCK) : 0.0;
}

CpuSample sampleCpu (pid_t pid)
{
    CpuSample s;
    const juce::File proc ("/proc/" + juce::String (pid));
    s.process = ticksOf (proc.getChildFile ("stat").loadFileAsString());

    for (const auto& task : proc.getChildFile ("task").findChildFiles (juce::File::findDirectories, false))
    {
        const auto stat = task.getChildFile ("stat").loadFileAsString();
        const auto name = stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
        // Nanoseconds on the CPU where the kernel keeps them; clock ticks otherwise.
        const auto schedstat = task.getChildFile ("schedstat").loadFileAsString();
        const double seconds = schedstat.isNotEmpty() ? schedstat.getLargeIntValue() * 1e-9 : ticksOf (stat);
        s.threads[task.getFileName().getIntValue()] = { name, seconds };
        const auto schedFields = juce::StringArray::fromTokens (schedstat, " ", "");
        s.slices[task.getFileName().getIntValue()] = schedFields.size() >= 3 ? (long) schedFields[2].getLargeIntValue() : 0;
        const auto status = task.getChildFile ("status").loadFileAsString();
        s.preempted[task.getFileName().getIntValue()] = status.fromFirstOccurrenceOf ("nonvoluntary_ctxt_switches:", false, false).trim().getLargeIntValue();
    }

    return s;
}

double residentMb (pid_t pid)
{
    const auto status = juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString();
    return status.fromFirstOccurrenceOf ("VmRSS:", false, false).trim().getDoubleValue() / 1024.0;
}

// Percent of one core over the window, for the process and each thread that
// used at least 0.05 %, threads of one name summed.
double threadPercent (const CpuSample& before, const CpuSample& after, double wall)
{
    double percent = 0.0;
    for (const auto& [tid, thread] : after.threads)
    {
        const auto was = before.threads.find (tid);
        percent += (thread.second - (was != before.threads.end() ? was->second.second : 0.0)) / wall * 100.0;
    }
    return percent;
}

// What the threads of one name used over a window: percent of one core, how
// many there were and how often they were put on a CPU.
struct ThreadUse
{
    double percent = 0.0;
    int count = 0;
    long slices = 0;
    long preempted = 0;
};

std::map<juce::String, ThreadUse> cpuByName (const CpuSample& before, const CpuSample& after, double wall)
{
    std::map<juce::String, ThreadUse> byName;
    for (const auto& [tid, thread] : after.threads)
    {
        const auto was = before.threads.find (tid);
        const auto slicesWere = before.slices.find (tid);
        const auto slicesNow = after.slices.find (tid);
        auto& entry = byName[thread.first];
        entry.percent += (thread.second - (was != before.threads.end() ? was->second.second : 0.0)) / wall * 100.0;
        entry.count += 1;
        entry.slices += (slicesNow != after.slices.end() ? slicesNow->second : 0) - (slicesWere != before.slices.end() ? slicesWere->second : 0);
        const auto preemptedWere = before.preempted.find (tid);
        const auto preemptedNow = after.preempted.find (tid);
        entry.preempted += (preemptedNow != after.preempted.end() ? preemptedNow->second : 0) - (preemptedWere != before.preempted.end() ? preemptedWere->second : 0);
    }
    return byName;
}

juce::String describe (const std::map<juce::String, ThreadUse>& byName)
{
    juce::String text;
    for (const auto& [name, use] : byName)
        if (use.percent >= 0.05)
            text << "  " << name << (use.count > 1 ? " x" + juce::String (use.count) : juce::String()) << " " << juce::String (use.percent, 2) << "%";
    return text;
}

// A second process (the bare window) may be measured over the same window, so
// that both figures meet the same moment of a shared machine.
juce::String cpuOver (pid_t pid, int seconds, double& processPercent, double& tickPercent, pid_t besidePid = -1, double* besidePercent = nullptr)
{
    const auto before = sampleCpu (pid);
    const auto besideBefore = besidePid > 0 ? sampleCpu (besidePid) : CpuSample {};
    const auto begin = Clock::now();
    std::this_thread::sleep_for (std::chrono::seconds (seconds));
    const auto after = sampleCpu (pid);
    const auto besideAfter = besidePid > 0 ? sampleCpu (besidePid) : CpuSample {};
    const double wall = secondsSince (begin);

    if (besidePercent != nullptr)
        *besidePercent = besidePid > 0 ? threadPercent (besideBefore, besideAfter, wall) : 0.0;

    // Clock ticks miss most of the short wakes of an idle program; the
    // scheduler's own run time of each thread does not.
    tickPercent = (after.process - before.process) / wall * 100.0;

    const auto byName = cpuByName (before, after, wall);
    processPercent = 0.0;
    for (const auto& [name, use] : byName)
        processPercent += use.percent;

    return describe (byName);
}

//==============================================================================
struct Udp
{
    int fd = socket (AF_INET, SOCK_DGRAM, 0);

    ~Udp() { close (fd); }

    bool bind (const char* address, int port)
    {
        const int one = 1;
        setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof (one));
        setsockopt (fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof (one));
        timeval timeout { 0, 100'000 };
        setsockopt (fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof (timeout));
        const auto a = addressOf (address, port);
        return ::bind (fd, (const sockaddr*) &a, sizeof (a)) == 0;
    }

    void send (const std::vector<std::uint8_t>& bytes, const char* address, int port)
    {
        const auto a = addressOf (address, port);
        sendto (fd, bytes.data(), bytes.size(), 0, (const sockaddr*) &a, sizeof (a));
    }

    static sockaddr_in addressOf (const char* address, int port)
    {
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons ((std::uint16_t) port);
        inet_pton (AF_INET, address, &a.sin_addr);
        return a;
    }
};

std::vector<std::uint8_t> oscMessage (const std::vector<std::string>& strings)
{
    std::vector<std::uint8_t> b;
    const auto text = [&b] (const std::string& s)
    {
        b.insert (b.end(), s.begin(), s.end());
        b.push_back (0);
        while (b.size() % 4 != 0)
            b.push_back (0);
    };
    text ("/MirevoApp");
    std::string tags (strings.size() + 1, 's');
    tags[0] = ',';
    text (tags);
    for (const auto& s : strings)
        text (s);
    return b;
}

std::vector<std::uint8_t> artNetTimecode (int frameCount)
{
    const int f = frameCount % 25, s = frameCount / 25 % 60, m = frameCount / 1500 % 60, h = frameCount / 90000 % 24;
    return { 'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x97, 0x00, 0x0E, 0, 0,
             (std::uint8_t) f, (std::uint8_t) s, (std::uint8_t) m, (std::uint8_t) h, 1 };
}

// Art-Net packets that reach the senders' address in one second.
int senderPacketsPerSecond()
{
    Udp listener;
    if (! listener.bind (senderAddress, artNetPort))
        return -1;

    int packets = 0;
    std::uint8_t buffer[64];
    const auto begin = Clock::now();
    while (secondsSince (begin) < 1.0)
        if (recv (listener.fd, buffer, sizeof (buffer), 0) == 19)
            ++packets;
    return packets;
}

//==============================================================================
const juce::String emptyTitle = "Mirevo - untitled.orvmv";
const juce::String showTitle = "Mirevo - show.orvmv";

// Four generators each routed to its own Art-Net sender (the last at 29.97
// drop-frame), OSC on; with an Art-Net input when asked.
juce::String showDocument (bool withArtNetInput)
{
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Config>\n";

    for (int i = 1; i <= 4; ++i)
        xml << "  <leftBlock Name=\"Generator " << i << "\" Mode=\"1\" Start=\"" << i * 3'600'000 << "\" StartMs=\"" << i * 3'600'000 << "\" fm=\"0\"/>\n";

    if (withArtNetInput)
        xml << "  <leftBlock Name=\"Receiver 1\" Mode=\"0\" inputMode=\"2\" preRoll=\"0\" afterRoll=\"0\" midi=\"no midi\" audio=\"no audio\" ip=\"127.0.0.1\"/>\n";

    for (int i = 1; i <= 4; ++i)
        xml << "  <sender Name=\"Sender " << i << "\" outputMode=\"2\" fps=\"" << (i == 4 ? 3 : 1)
            << "\" offset=\"0\" clockmode=\"0\" midi=\"no midi\" audio=\"no audio\" ip=\"" << senderAddress << "\" inf=\"0\"/>\n";

    for (int i = 1; i <= 4; ++i)
        xml << "  <routing input=\"Generator " << i << "\" output=\"Sender " << i << "\" r=\"150\" g=\"150\" b=\"150\" priority=\"0\"/>\n";

    xml << "  <osc ip=\"127.0.0.1\" port=\"" << oscPort << "\" enabled=\"1\"/>\n</Config>\n";
    return xml;
}

// Starts the program and waits for its window with the title; the seconds
// it took, or a negative number when no window came.
double startAndWait (Program& program, XvfbDisplay& display, const juce::String& path, const juce::String& title)
{
    const auto begin = Clock::now();
    program.start (path, display.name);

    // The title is set before the document is read; the channel for later
    // starts is opened once it has been, with its cards built.
    const auto loaded = program.userFolder.getChildFile (".instance");

    while (secondsSince (begin) < 60.0 && program.alive())
    {
        if (loaded.exists() && display.showsWindow (program.pid, title))
            return secondsSince (begin);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    return -1.0;
}

bool playAll()
{
    Udp osc;
    int packets = 0;

    // Play is harmless to repeat: a generator already running stays as it is.
    for (int attempt = 0; attempt < 3 && packets < 95; ++attempt)
    {
        for (int i = 1; i <= 4; ++i)
            osc.send (oscMessage ({ "Generator " + std::to_string (i), "play" }), "127.0.0.1", oscPort);
        std::this_thread::sleep_for (std::chrono::seconds (1));
        packets = senderPacketsPerSecond();
    }

    // 3 x 25 + 29.97 packets a second from the four senders.
    std::printf ("  running: %d Art-Net packets/s from the senders (expected about 105)\n", packets);
    return packets >= 95;
}

bool measureIdleOrRunning (XvfbDisplay& display, const juce::String& path, const char* what, bool document, bool running, pid_t bareWindow)
{
    Program program;
    if (document)
        program.writeDocument (showDocument (false));

    if (startAndWait (program, display, path, document ? showTitle : emptyTitle) < 0)
    {
        std::printf ("%s: no window\n", what);
        return false;
    }

    bool ok = true;
    if (running)
        ok = playAll();

    std::this_thread::sleep_for (std::chrono::seconds (settleSeconds));
    const auto loadBefore = loadAverage();
    double percent = 0.0, ticks = 0.0, bare = 0.0;
    const auto threads = cpuOver (program.pid, cpuWindowSeconds, percent, ticks, bareWindow, &bare);
    std::printf ("%-12s CPU %.2f %% of a core over %d s (clock ticks say %.2f %%), resident %.1f MB; load %s -> %s\n   per thread:%s\n",
                 what, percent, cpuWindowSeconds, ticks, residentMb (program.pid), loadBefore.toRawUTF8(), loadAverage().toRawUTF8(), threads.toRawUTF8());
    if (bareWindow > 0)
        std::printf ("   an empty framework window beside it over the same %d s: %.2f %% (the program above it: %+.2f %%)\n", cpuWindowSeconds, bare, percent - bare);
    std::fflush (stdout);
    return ok && program.alive();
}

// The framework by itself: one empty window of the program's size from the
// same JUCE library, no timer of its own, measured beside each idle and
// running program. What the program costs above it is the program's own.
bool startBareWindow (Program& bare, XvfbDisplay& display)
{
    const auto begin = Clock::now();
    bare.start (MIREVO_MEASURE_BARE_WINDOW, display.name);

    while (secondsSince (begin) < 30.0 && bare.alive())
    {
        if (display.showsWindow (bare.pid, "Bare window"))
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    std::printf ("bare window: no window\n");
    return false;
}

bool measureStartup (XvfbDisplay& display, const juce::String& path)
{
    std::vector<double> times;
    for (int run = 0; run < startupRuns; ++run)
    {
        Program program;
        program.writeDocument (showDocument (false));
        const double t = startAndWait (program, display, path, showTitle);
        if (t < 0)
        {
            std::printf ("start-up: no window\n");
            return false;
        }
        times.push_back (t);
    }

    std::sort (times.begin(), times.end());
    std::printf ("start-up to the window showing the last document (4+4): median %.3f s, min %.3f, max %.3f over %d starts; load %s\n",
                 times[times.size() / 2], times.front(), times.back(), (int) times.size(), loadAverage().toRawUTF8());
    return true;
}

bool measureMemory (XvfbDisplay& display, const juce::String& path, int minutes)
{
    Program program;
    program.writeDocument (showDocument (true));
    if (startAndWait (program, display, path, showTitle) < 0)
    {
        std::printf ("memory: no window\n");
        return false;
    }

    std::atomic<bool> feeding { true };
    std::thread feeder ([&feeding]
                        {
                            Udp out;
                            auto next = Clock::now();
                            for (int frame = 0; feeding; ++frame)
                            {
                                out.send (artNetTimecode (frame), "127.0.0.1", artNetPort);
                                next += std::chrono::milliseconds (40);
                                std::this_thread::sleep_until (next);
                            } });

    bool ok = playAll();
    std::this_thread::sleep_for (std::chrono::seconds (settleSeconds));

    std::vector<std::pair<double, double>> samples; // (minutes, MB)
    const auto begin = Clock::now();
    const auto loadBefore = loadAverage();
    while (secondsSince (begin) < minutes * 60.0 && program.alive())
    {
        samples.emplace_back (secondsSince (begin) / 60.0, residentMb (program.pid));
        std::this_thread::sleep_for (std::chrono::seconds (10));
    }
    samples.emplace_back (secondsSince (begin) / 60.0, residentMb (program.pid));

    feeding = false;
    feeder.join();

    // Least squares over the second half, past the first allocations of the run.
    const auto half = std::vector<std::pair<double, double>> (samples.begin() + (long) samples.size() / 2, samples.end());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : half)
        sx += x, sy += y, sxx += x * x, sxy += x * y;
    const double n = (double) half.size();
    const double slope = n > 1 && (n * sxx - sx * sx) > 0 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0.0;

    std::printf ("memory, 4+4 running with an Art-Net input fed at 25 fps, %.1f min: resident %.1f MB at start, %.1f MB at end, max %.1f MB; "
                 "growth %.3f MB/min over the second half, %.1f MB per hour extrapolated; load %s -> %s\n",
                 samples.back().first, samples.front().second, samples.back().second,
                 std::max_element (samples.begin(), samples.end(), [] (auto& a, auto& b)
                                   { return a.second < b.second; })
                     ->second,
                 slope, slope * 60.0, loadBefore.toRawUTF8(), loadAverage().toRawUTF8());
    return ok && program.alive();
}

//==============================================================================
// Scale: N generators, each routed to its own Art-Net sender (25 and 29.97
// drop-frame alternating), all running. Every packet is stamped by the kernel
// as it arrives; a plain peer (one thread, clock_nanosleep to each absolute
// deadline, sendto) sends at 25 fps beside them in the same run and is
// stamped by the same kind of socket, so that both meet the same machine.
constexpr const char* peerAddress = "127.0.0.3";
constexpr double periodMs25 = 40.0;
constexpr double periodMs2997 = 1001.0 / 30.0;

// Generator i's start: spread over the day, none near midnight, so that no
// label wraps.
int scaleStartMs (int i)
{
    return ((i % 20) + 1) * 3'600'000 + i * 60'000;
}

// Sender i's rate as the document gives it: 25 and 29.97 drop-frame alternating.
int scaleRateIndex (int i)
{
    return i % 2 == 0 ? 3 : 1;
}

juce::String scaleDocument (int senders)
{
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Config>\n";

    for (int i = 1; i <= senders; ++i)
        xml << "  <leftBlock Name=\"Generator " << i << "\" Mode=\"1\" Start=\"" << scaleStartMs (i) << "\" StartMs=\"" << scaleStartMs (i) << "\" fm=\"0\"/>\n";

    for (int i = 1; i <= senders; ++i)
        xml << "  <sender Name=\"Sender " << i << "\" outputMode=\"2\" fps=\"" << scaleRateIndex (i)
            << "\" offset=\"0\" clockmode=\"0\" midi=\"no midi\" audio=\"no audio\" ip=\"" << senderAddress << "\" inf=\"0\"/>\n";

    for (int i = 1; i <= senders; ++i)
        xml << "  <routing input=\"Generator " << i << "\" output=\"Sender " << i << "\" r=\"150\" g=\"150\" b=\"150\" priority=\"0\"/>\n";

    xml << "  <osc ip=\"127.0.0.1\" port=\"" << oscPort << "\" enabled=\"1\"/>\n</Config>\n";
    return xml;
}

struct Stamped
{
    double atMs;
    int source; // the sender's port, or 0 for the peer
    long frame; // the label's place on its rate's real frame grid, or the peer's sequence
    bool dropFrame;
};

// The real frame a label stands for: drop-frame labels skip two numbers at
// each minute but every tenth, and the frames between are evenly spaced.
long realFrameOf (int h, int m, int s, int f, bool dropFrame, int fps)
{
    const long nominal = ((long) h * 3600 + m * 60 + s) * fps + f;
    if (! dropFrame)
        return nominal;
    const long minutes = (long) h * 60 + m;
    return nominal - 2 * (minutes - minutes / 10);
}

// Receives until `until` on one socket, stamping each packet with the
// kernel's receive time.
void receiveStamped (const char* address, Clock::time_point until, std::vector<Stamped>& out)
{
    Udp socket;
    if (! socket.bind (address, artNetPort))
        return;
    const int one = 1;
    setsockopt (socket.fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof (one));

    std::uint8_t buffer[64];
    char control[256];

    while (Clock::now() < until)
    {
        sockaddr_in from {};
        iovec io { buffer, sizeof (buffer) };
        msghdr message {};
        message.msg_name = &from;
        message.msg_namelen = sizeof (from);
        message.msg_iov = &io;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof (control);

        const auto size = recvmsg (socket.fd, &message, 0);
        if (size != 19)
            continue;

        double atMs = -1.0;
        for (auto* c = CMSG_FIRSTHDR (&message); c != nullptr; c = CMSG_NXTHDR (&message, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS)
            {
                timespec t {};
                std::memcpy (&t, CMSG_DATA (c), sizeof (t));
                atMs = (double) t.tv_sec * 1000.0 + (double) t.tv_nsec * 1e-6;
            }
        if (atMs < 0)
            continue;

        if (std::strcmp (address, peerAddress) == 0)
        {
            long sequence = 0;
            std::memcpy (&sequence, buffer + 10, sizeof (sequence));
            out.push_back ({ atMs, 0, sequence, false });
            continue;
        }

        const int type = buffer[18] & 3;
        const bool dropFrame = type == 2;
        const int fps = type == 0 ? 24 : type == 1 ? 25
                                                   : 30;
        out.push_back ({ atMs, ntohs (from.sin_port), realFrameOf (buffer[17], buffer[16], buffer[15], buffer[14], dropFrame, fps), dropFrame });
    }
}

// The plain peer: one thread, an absolute deadline per frame.
void sendPeer (Clock::time_point until)
{
    Udp socket;
    std::vector<std::uint8_t> packet (19, 0);
    timespec next {};
    clock_gettime (CLOCK_MONOTONIC, &next);
    const long periodNs = (long) (periodMs25 * 1e6);

    for (long sequence = 0; Clock::now() < until; ++sequence)
    {
        next.tv_nsec += periodNs;
        while (next.tv_nsec >= 1'000'000'000)
        {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        std::memcpy (packet.data() + 10, &sequence, sizeof (sequence));
        socket.send (packet, peerAddress, artNetPort);
    }
}

struct Lateness
{
    std::vector<double> ms; // every packet's lateness against its stream's earliest
    int skipped = 0;        // labels never sent
    int repeated = 0;       // labels sent again or out of order
    int streams = 0;
    int packets = 0;
    int sharedPorts = 0; // source ports that carried more than one stream
};

// Labels further apart than this on one source port belong to another sender.
constexpr long sameStreamFrames = 250;

// Each stream's packets against the ideal grid of its rate: the earliest
// packet (after its place on the grid) is the stream's zero, so that what
// remains is how late each frame left against the best the stream managed.
//
// A stream is one sender, not one source port: the framework's datagram
// sockets allow address reuse, so two senders' sockets may be given the same
// ephemeral port. Packets of one port go to the stream whose last label is
// near theirs (each generator starts on a label of its own, hours and
// minutes apart), or begin a new one.
Lateness latenessOf (const std::vector<Stamped>& packets)
{
    std::vector<std::pair<int, std::vector<const Stamped*>>> streams;
    std::map<int, int> streamsOfPort;
    for (const auto& p : packets)
    {
        auto found = std::find_if (streams.begin(), streams.end(), [&p] (const auto& stream)
                                   { return stream.first == p.source && std::abs (p.frame - stream.second.back()->frame) <= sameStreamFrames; });
        if (found == streams.end())
        {
            streams.push_back ({ p.source, {} });
            found = streams.end() - 1;
            ++streamsOfPort[p.source];
        }
        found->second.push_back (&p);
    }

    Lateness result;
    for (const auto& [port, count] : streamsOfPort)
        result.sharedPorts += count > 1 ? 1 : 0;

    for (auto& [source, list] : streams)
    {
        const double period = source == 0 ? periodMs25 : list.front()->dropFrame ? periodMs2997
                                                                                 : periodMs25;
        double zero = 1e300;
        for (const auto* p : list)
            zero = std::min (zero, p->atMs - (double) p->frame * period);
        for (size_t i = 0; i < list.size(); ++i)
        {
            result.ms.push_back (list[i]->atMs - (double) list[i]->frame * period - zero);
            if (i > 0)
            {
                const long step = list[i]->frame - list[i - 1]->frame;
                if (step > 1)
                    result.skipped += (int) (step - 1);
                else if (step < 1)
                    ++result.repeated;
            }
        }
        ++result.streams;
        result.packets += (int) list.size();
    }
    return result;
}

double percentileOf (std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    return v[(size_t) std::min ((double) v.size() - 1.0, p * (double) (v.size() - 1))];
}

bool playGenerators (int count)
{
    Udp osc;
    for (int i = 1; i <= count; ++i)
        osc.send (oscMessage ({ "Generator " + std::to_string (i), "play" }), "127.0.0.1", oscPort);
    return true;
}

double expectedPacketsPerSecond (int senders)
{
    return senders / 2 * 1000.0 / periodMs2997 + (senders - senders / 2) * 1000.0 / periodMs25;
}

// The tap of the wire both columns share: the senders' packets and the plain
// peer's, stamped on arrival, over the same window. Its threads carry names
// of their own, so that the measuring process can tell them from what it
// measures when that runs in the same process.
struct WireTap
{
    std::vector<Stamped> fromSenders, fromPeer;
    std::thread senderListener, peerListener, peer;

    explicit WireTap (Clock::time_point until)
        : senderListener ([this, until]
                          {
                              pthread_setname_np (pthread_self(), "Wire tap");
                              receiveStamped (senderAddress, until, fromSenders); })
        , peerListener ([this, until]
                        {
                            pthread_setname_np (pthread_self(), "Wire tap");
                            receiveStamped (peerAddress, until, fromPeer); })
        , peer ([until]
                {
                    pthread_setname_np (pthread_self(), "Plain peer");
                    sendPeer (until); })
    {
    }

    void join()
    {
        senderListener.join();
        peerListener.join();
        peer.join();
    }
};

bool measureScaleStep (XvfbDisplay& display, const juce::String& path, int senders, int seconds, double idlePercent, double& runningPercent)
{
    Program program;
    program.writeDocument (scaleDocument (std::max (senders, 0)));
    if (startAndWait (program, display, path, showTitle) < 0)
    {
        std::printf ("%d senders: no window\n", senders);
        return false;
    }

    // Play is harmless to repeat; the packets show when every sender runs.
    const double expected = expectedPacketsPerSecond (senders);
    int packets = 0;
    for (int attempt = 0; attempt < 5 && senders > 0 && packets < expected * 0.95; ++attempt)
    {
        playGenerators (senders);
        std::this_thread::sleep_for (std::chrono::seconds (1));
        packets = senderPacketsPerSecond();
    }
    std::this_thread::sleep_for (std::chrono::seconds (settleSeconds));

    const auto loadBefore = loadAverage();
    WireTap tap (Clock::now() + std::chrono::seconds (seconds));
    double ticks = 0.0;
    cpuOver (program.pid, seconds, runningPercent, ticks);
    tap.join();
    const double resident = residentMb (program.pid);

    const auto mine = latenessOf (tap.fromSenders);
    const auto plain = latenessOf (tap.fromPeer);
    const double perSender = senders > 0 ? (runningPercent - idlePercent) / senders : 0.0;
    std::printf ("| %2d | %d/%d | %.3f / %.3f | %.3f / %.3f | %d / %d | %.2f %% | %.3f %% | %.1f MB | %s -> %s |\n",
                 senders, mine.streams, senders, percentileOf (mine.ms, 0.5), percentileOf (mine.ms, 0.99),
                 percentileOf (plain.ms, 0.5), percentileOf (plain.ms, 0.99), mine.skipped, mine.repeated,
                 runningPercent, perSender, resident, loadBefore.toRawUTF8(), loadAverage().toRawUTF8());
    if (mine.sharedPorts > 0)
        std::printf ("(%d source ports carried two or more senders' streams, told apart by their labels)\n", mine.sharedPorts);
    std::fflush (stdout);

    const bool allRunning = senders == 0 || mine.streams == senders;
    return allRunning && program.alive();
}

//==============================================================================
// No window: the same document read into a workspace in this process (see
// InProcessSenders), tapped and compared with the peer exactly as above. What
// the engines cost is this process's own CPU over the window less the same
// window with no engines (the tap, the peer and the wait run in both).
constexpr const char* senderThreadName = "Sender thread";
constexpr int hostPeriodMs = 100;
constexpr int tapMarginMs = 500;

struct EngineShare
{
    double percent = 0.0;    // the whole process, percent of one core
    double residentMb = 0.0; // the whole process
};

// What the last (largest) step showed of the sender threads and the peer.
struct WakeFigures
{
    int senders = 0;
    double wakesPerSecond = 0.0;     // all sender threads together
    double preemptedPerSecond = 0.0; // of those, slices after being taken off the CPU
    double usPerWake = 0.0;          // a sender thread's CPU per wake
    double peerUsPerFrame = 0.0;     // the plain peer: one wake and one sendto a frame
    double framesPerSecond = 0.0;    // all senders' packets on the wire
};

// The calling thread does a card's part while the engines run: it drains
// their log queues as the cards' refresh would.
void hostUntil (InProcessSenders& engines, Clock::time_point until)
{
    while (Clock::now() < until)
    {
        std::this_thread::sleep_for (std::min<Clock::duration> (std::chrono::milliseconds (hostPeriodMs), until - Clock::now()));
        engines.flushLogs();
    }
}

bool measureNoWindowStep (int senders, int seconds, const EngineShare& idle, EngineShare& measured, WakeFigures& wakes)
{
    // The document the window's run loads, through the same loader.
    const juce::TemporaryFile document (".orvmv");
    if (! document.getFile().replaceWithText (scaleDocument (senders)))
        return false;
    InProcessSenders engines (document.getFile());
    if (! engines.isLoaded())
    {
        std::printf ("the scale document did not load: %s\n", engines.getReason().toRawUTF8());
        return false;
    }

    const double expected = expectedPacketsPerSecond (senders);
    int packets = 0;
    for (int attempt = 0; attempt < 5 && senders > 0 && packets < expected * 0.95; ++attempt)
    {
        engines.playAll();
        hostUntil (engines, Clock::now() + std::chrono::seconds (1));
        packets = senderPacketsPerSecond();
        engines.flushLogs();
    }
    hostUntil (engines, Clock::now() + std::chrono::seconds (settleSeconds));

    const auto loadBefore = loadAverage();
    const auto until = Clock::now() + std::chrono::seconds (seconds);
    WireTap tap (until);
    // The CPU window closes a little before the tap's: a thread that has
    // ended leaves no figures to read, and the tap is part of what is measured.
    const auto before = sampleCpu (getpid());
    const auto begin = Clock::now();
    hostUntil (engines, until - std::chrono::milliseconds (tapMarginMs));
    const auto after = sampleCpu (getpid());
    const double wall = secondsSince (begin);
    hostUntil (engines, until);
    tap.join();

    const auto byName = cpuByName (before, after, wall);
    measured = {};
    for (const auto& [name, use] : byName)
        measured.percent += use.percent;
    measured.residentMb = residentMb (getpid());

    const auto threads = byName.count (senderThreadName) > 0 ? byName.at (senderThreadName) : ThreadUse {};
    const auto peer = byName.count ("Plain peer") > 0 ? byName.at ("Plain peer") : ThreadUse {};
    const double threadSeconds = threads.percent / 100.0 * wall;
    wakes.senders = senders;
    wakes.wakesPerSecond = (double) threads.slices / wall;
    wakes.preemptedPerSecond = (double) threads.preempted / wall;
    wakes.usPerWake = threads.slices > 0 ? threadSeconds / (double) threads.slices * 1e6 : 0.0;
    wakes.peerUsPerFrame = peer.percent / 100.0 * periodMs25 * 1e3;

    const auto mine = latenessOf (tap.fromSenders);
    const auto plain = latenessOf (tap.fromPeer);
    const double over = measured.percent - idle.percent;
    wakes.framesPerSecond = (double) mine.packets / (double) seconds;
    std::printf ("| %2d | %d/%d | %.3f / %.3f | %.3f / %.3f | %d / %d | %.2f %% | %.3f %% | %.3f %% | %.1f | %.1f us | %.1f MB | %s -> %s |\n",
                 senders, mine.streams, senders, percentileOf (mine.ms, 0.5), percentileOf (mine.ms, 0.99),
                 percentileOf (plain.ms, 0.5), percentileOf (plain.ms, 0.99), mine.skipped, mine.repeated,
                 senders > 0 ? over : measured.percent, senders > 0 ? over / senders : 0.0,
                 senders > 0 ? threads.percent / senders : 0.0, senders > 0 ? wakes.wakesPerSecond / senders : 0.0, wakes.usPerWake,
                 senders > 0 ? measured.residentMb - idle.residentMb : measured.residentMb, loadBefore.toRawUTF8(), loadAverage().toRawUTF8());
    if (mine.sharedPorts > 0)
        std::printf ("(%d source ports carried two or more senders' streams, told apart by their labels)\n", mine.sharedPorts);
    std::fflush (stdout);

    return senders == 0 || (mine.streams == senders && engines.runningCount() == senders);
}

bool measureNoWindow (int seconds, const std::vector<int>& sizes)
{
    std::printf ("\nno window: the same document read into a workspace in this process (its generators played, its routings feeding its senders), no display;\n"
                 "CPU and resident memory are this process's own over the window less the same window with no engines (row 0:\n"
                 "the tap, the peer and the wait alone, its own figures), so they include receiving the extra packets on the tap;\n"
                 "sender threads: the engines' own threads alone, per sender; their wakes from /proc/self/task/*/schedstat\n\n");
    std::printf ("| senders | sending | lateness p50 / p99 | peer p50 / p99 | skipped / repeated | CPU over idle | per sender | sender threads | wakes/s per thread | CPU per wake | resident over idle | load |\n");
    std::printf ("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    std::fflush (stdout);

    EngineShare idle, running;
    WakeFigures wakes;
    bool ok = measureNoWindowStep (0, seconds, {}, idle, wakes);
    for (const int senders : sizes)
        ok = measureNoWindowStep (senders, seconds, idle, running, wakes) && ok;

    const double threadsPercent = wakes.wakesPerSecond * wakes.usPerWake * 1e-6 * 100.0;
    std::printf ("\nwhere the time goes at %d senders: %.0f wakes/s of sender threads for %.0f frames/s on the wire, %.1f us of CPU\n"
                 "each, %.2f %% of a core; the plain peer spends %.1f us a frame (one wake, one sendto that wakes the tap);\n"
                 "%.0f of those slices a second came after the thread was taken off the CPU it still wanted (the tap its send\n"
                 "woke, or another thread, ran first), so the sender threads slept %.2f times a frame\n",
                 wakes.senders, wakes.wakesPerSecond, wakes.framesPerSecond, wakes.usPerWake, threadsPercent, wakes.peerUsPerFrame,
                 wakes.preemptedPerSecond,
                 wakes.framesPerSecond > 0.0 ? (wakes.wakesPerSecond - wakes.preemptedPerSecond) / wakes.framesPerSecond : 0.0);
    std::fflush (stdout);
    return ok;
}

// The program's sockets and the measuring program's meet nobody else's in a
// network namespace of their own, where this program may make one (root).
void usePrivateNetwork()
{
    if (geteuid() == 0 && unshare (CLONE_NEWNET) == 0)
        (void) std::system ("ip link set lo up");
    else
        std::printf ("(no private network namespace: the program shares the loopback ports with whatever else runs)\n");
}

// Both measurements start alike: the program must exist, the network is a
// private one where this program may make it, and a display of its own.
bool prepare (const juce::String& path, XvfbDisplay& display)
{
    if (! juce::File (path).existsAsFile())
    {
        std::printf ("no program at %s\n", path.toRawUTF8());
        return false;
    }

    usePrivateNetwork();

    if (! display.start())
    {
        std::printf ("no Xvfb display\n");
        return false;
    }

    return true;
}

//==============================================================================
// Following a source off the machine's rate: the headless program with one
// Art-Net receiver routed to one Art-Net sender; this program is the source
// (a label every period / speed, each sent up to `jitterMs` off its edge)
// and taps the sender's packets with the kernel's receive stamps.
constexpr const char* followSource = "127.0.0.1";
// The echo peer listens here and passes each packet on to the second address.
constexpr const char* echoAddress = "127.0.0.5";
constexpr const char* echoedAddress = "127.0.0.6";
constexpr int followStartCount = 10 * 90'000; // 10:00:00:00 at 25 fps

juce::String followDocument()
{
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Config>\n";
    xml << "  <leftBlock Name=\"Receiver 1\" Mode=\"0\" inputMode=\"2\" preRoll=\"10\" afterRoll=\"10\" midi=\"no midi\" audio=\"no audio\" ip=\"" << followSource << "\"/>\n";
    xml << "  <sender Name=\"Sender 1\" outputMode=\"2\" fps=\"1\" offset=\"0\" clockmode=\"0\" midi=\"no midi\" audio=\"no audio\" ip=\"" << senderAddress << "\" inf=\"0\"/>\n";
    xml << "  <routing input=\"Receiver 1\" output=\"Sender 1\" r=\"150\" g=\"150\" b=\"150\" priority=\"0\"/>\n";
    xml << "</Config>\n";
    return xml;
}

double realtimeMs()
{
    timespec t {};
    clock_gettime (CLOCK_REALTIME, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec * 1e-6;
}

// Sends labels from followStartCount until `frames` were sent; the label n
// belongs to the edge firstEdgeMs + n * period (realtime), and goes out at
// that edge plus a uniform jitter, to the program and then to the echo peer.
// `sentAt` gets the instant each label was handed to the kernel.
void sendFollowSource (double firstEdgeMs, double periodMs, double jitterMs, int frames, std::vector<double>& sentAt)
{
    Udp socket;
    std::mt19937 random { 5 };
    std::uniform_real_distribution<double> jitter (-jitterMs, jitterMs);
    double lastAt = 0.0;
    sentAt.assign ((size_t) frames, 0.0);
    for (int n = 0; n < frames; ++n)
    {
        // Arrival order is send order: a packet never overtakes the one before.
        const auto at = std::max (lastAt, firstEdgeMs + n * periodMs + (jitterMs > 0.0 ? jitter (random) : 0.0));
        lastAt = at;
        const auto waitMs = at - realtimeMs();
        if (waitMs > 0.0)
        {
            timespec until {};
            clock_gettime (CLOCK_MONOTONIC, &until);
            const auto ns = (long long) until.tv_nsec + (long long) (waitMs * 1e6);
            until.tv_sec += (time_t) (ns / 1'000'000'000);
            until.tv_nsec = (long) (ns % 1'000'000'000);
            clock_nanosleep (CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
        }
        const auto packet = artNetTimecode (followStartCount + n);
        sentAt[(size_t) n] = realtimeMs();
        socket.send (packet, followSource, artNetPort);
        socket.send (packet, echoAddress, artNetPort);
    }
}

// The machine's floor for passing a packet on: one thread, a blocking
// receive and a send of the same bytes at once, nothing else.
void runEcho (Clock::time_point until)
{
    Udp in, out;
    if (! in.bind (echoAddress, artNetPort))
        return;
    const auto to = Udp::addressOf (echoedAddress, artNetPort);
    std::uint8_t buffer[64];
    while (Clock::now() < until)
    {
        const auto size = recv (in.fd, buffer, sizeof (buffer), 0);
        if (size > 0)
            sendto (out.fd, buffer, (size_t) size, 0, (const sockaddr*) &to, sizeof (to));
    }
}

int countLines (const juce::File& folder, const juce::String& text)
{
    int count = 0;
    for (const auto& f : folder.findChildFiles (juce::File::findFiles, true, "*.orvog"))
        for (const auto& line : juce::StringArray::fromLines (f.loadFileAsString()))
            count += line.contains (text) ? 1 : 0;
    return count;
}

bool measureFollowStep (const juce::String& path, double speed, double jitterMs, int seconds)
{
    Program program;
    program.writeDocument (followDocument());
    program.startHeadless (path);
    std::this_thread::sleep_for (std::chrono::seconds (2));

    const auto period = 40.0 / speed;
    const auto firstEdge = realtimeMs() + 200.0;
    const int frames = (int) (seconds * 1000.0 / period);
    const auto loadBefore = loadAverage();

    std::vector<Stamped> out, echoed;
    std::vector<double> sentAt;
    const auto until = Clock::now() + std::chrono::milliseconds ((int) (seconds * 1000.0 + 3000.0));
    std::thread tap ([&]
                     { receiveStamped (senderAddress, until, out); });
    std::thread echo ([&]
                      { runEcho (until); });
    std::thread echoTap ([&]
                         { receiveStamped (echoedAddress, until, echoed); });
    std::thread source ([&]
                        { sendFollowSource (firstEdge, period, jitterMs, frames, sentAt); });
    source.join();
    tap.join();
    echo.join();
    echoTap.join();
    const auto relocations = countLines (program.userFolder, "Relocated");
    const bool alive = program.alive();
    program.stop();

    // From five seconds after the lock (1 s pre-roll) to the source's last frame.
    const auto settledFrom = (double) followStartCount + 6000.0 / period;
    std::vector<double> deltas, offsets;
    int skips = 0, repeats = 0, counted = 0;
    for (size_t i = 0; i < out.size(); ++i)
    {
        const auto label = (double) out[i].frame;
        if (label < settledFrom || label >= followStartCount + frames)
            continue;
        ++counted;
        if (i > 0)
        {
            skips += out[i].frame > out[i - 1].frame + 1 ? 1 : 0;
            repeats += out[i].frame <= out[i - 1].frame ? 1 : 0;
        }
        const auto edge = firstEdge + (label - followStartCount) * period;
        deltas.push_back (out[i].atMs - edge);
        // The source's label at the instant the output sent this one.
        offsets.push_back (label - (followStartCount + std::floor ((out[i].atMs - firstEdge) / period)));
    }

    // From the instant the source handed a label to the kernel to the
    // instant the output's packet of that label (or the echo's) arrived.
    const auto lagsOf = [&] (const std::vector<Stamped>& packets)
    {
        std::vector<double> lags;
        for (const auto& p : packets)
        {
            const auto n = p.frame - followStartCount;
            if ((double) p.frame >= settledFrom && n < frames)
                lags.push_back (p.atMs - sentAt[(size_t) n]);
        }
        return lags;
    };
    const auto lag = percentileOf (lagsOf (out), 0.5);
    const auto floor = percentileOf (lagsOf (echoed), 0.5);

    std::vector<double> magnitudes;
    for (auto d : deltas)
        magnitudes.push_back (std::abs (d));
    std::printf ("| %+.3f %% | %.0f | %.3f / %.3f / %.3f | %.3f / %.3f | %.3f / %.3f / %+.3f | %d | %d | %d | %d | %s |\n",
                 (speed - 1.0) * 100.0, percentileOf (offsets, 0.5),
                 percentileOf (deltas, 0.5), percentileOf (magnitudes, 0.99), percentileOf (magnitudes, 1.0),
                 percentileOf (deltas, 0.01), percentileOf (deltas, 0.99), lag, floor, lag - floor,
                 skips, repeats, relocations, counted, loadBefore.toRawUTF8());
    std::fflush (stdout);
    return alive && counted > 0;
}
//==============================================================================
// LTC paths: a private JACK server (dummy driver) carries LTC from this
// program into the headless program's receiver, and the program's LTC output
// back to this program; the receiver also feeds an Art-Net output. The source
// is libltc rendered at an adjustable rate. Every sample and every Art-Net
// packet is put on the JACK server's frame clock, so the source's edges, the
// LTC output's and the Art-Net output's lie on one time line. The source and
// the LTC output are both read back by libltc, so its estimate of where a
// frame starts is the same on both sides.
constexpr int ltcSampleRate = 48000;
// Samples per JACK period; --period sets it. The dummy driver times its
// cycles on the system clock and starts its cycle count again after every
// late cycle, so its sample clock runs off the system's only by the samples
// it loses (no setting of it makes a second clock), and the shorter the
// period, the more a loaded machine loses.
int ltcPeriod = 256;
constexpr int ltcStartCount = 10 * 90'000; // 10:00:00:00 at 25 fps
constexpr double ltcFrameSamples = ltcSampleRate / 25.0;
constexpr int ltcLeadSeconds = 1;   // silence before the source rolls
constexpr int ltcSettleSeconds = 6; // lock (pre-roll) and the loops' first seconds

juce::String ltcDocument()
{
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Config>\n";
    xml << "  <leftBlock Name=\"Receiver 1\" Mode=\"0\" inputMode=\"0\" preRoll=\"10\" afterRoll=\"10\" midi=\"no midi\" audio=\"in_1\" ip=\"127.0.0.1\"/>\n";
    xml << "  <sender Name=\"LTC out\" outputMode=\"0\" fps=\"1\" offset=\"0\" clockmode=\"0\" midi=\"no midi\" audio=\"out_1\" ip=\"" << senderAddress << "\" inf=\"0\"/>\n";
    xml << "  <sender Name=\"Art-Net out\" outputMode=\"2\" fps=\"1\" offset=\"0\" clockmode=\"0\" midi=\"no midi\" audio=\"no audio\" ip=\"" << senderAddress << "\" inf=\"0\"/>\n";
    xml << "  <routing input=\"Receiver 1\" output=\"LTC out\" r=\"150\" g=\"150\" b=\"150\" priority=\"0\"/>\n";
    xml << "  <routing input=\"Receiver 1\" output=\"Art-Net out\" r=\"150\" g=\"150\" b=\"150\" priority=\"0\"/>\n";
    xml << "</Config>\n";
    return xml;
}

// One client of the measuring program with one port: plays `play` from when
// `rolling` is set, or records into `recorded`. Every cycle notes the sample
// index it began at, its frame time and (recording side) its time on JACK's
// clock, so that any sample or instant can be put on the frame clock.
struct JackSide
{
    struct Cycle
    {
        long index;
        std::int64_t frame;
        std::int64_t usecs;
    };

    jack_client_t* client = nullptr;
    jack_port_t* port = nullptr;
    bool playing = false;
    std::vector<float> play;
    std::vector<float> recorded;
    std::vector<Cycle> cycles;
    std::atomic<long> cycleCount { 0 };
    std::atomic<long> done { 0 };
    std::atomic<bool> rolling { false };
    std::int64_t lastFrame = -1;

    bool open (const char* name, bool asSource, long samples)
    {
        playing = asSource;
        if (! asSource)
            recorded.assign ((size_t) samples, 0.0f);
        cycles.assign ((size_t) (samples / ltcPeriod + 16), {});
        client = jack_client_open (name, JackNoStartServer, nullptr);
        if (client == nullptr)
            return false;
        port = jack_port_register (client, "ltc", JACK_DEFAULT_AUDIO_TYPE, asSource ? JackPortIsOutput : JackPortIsInput, 0);
        jack_set_process_callback (client, &JackSide::process, this);
        return port != nullptr && jack_activate (client) == 0;
    }

    static int process (jack_nframes_t n, void* arg)
    {
        auto& side = *static_cast<JackSide*> (arg);
        auto* buffer = static_cast<float*> (jack_port_get_buffer (side.port, n));
        if (side.playing && ! side.rolling.load())
        {
            std::fill (buffer, buffer + n, 0.0f);
            return 0;
        }

        jack_nframes_t frames = 0;
        jack_time_t usecs = 0, next = 0;
        float period = 0.0f;
        jack_get_cycle_times (side.client, &frames, &usecs, &next, &period);
        // Unwrapped: the 32-bit frame clock turns over after a day at 48 kHz.
        auto frame = (std::int64_t) frames;
        if (side.lastFrame >= 0)
            frame = side.lastFrame + (std::int32_t) (frames - (jack_nframes_t) side.lastFrame);
        side.lastFrame = frame;

        const auto index = side.done.load();
        const auto count = side.cycleCount.load();
        if ((size_t) count < side.cycles.size())
        {
            side.cycles[(size_t) count] = { index, frame, (std::int64_t) usecs };
            side.cycleCount.store (count + 1);
        }

        auto& data = side.playing ? side.play : side.recorded;
        for (jack_nframes_t i = 0; i < n; ++i)
        {
            const auto at = (size_t) index + i;
            if (side.playing)
                buffer[i] = at < data.size() ? data[at] : 0.0f;
            else if (at < data.size())
                data[at] = buffer[i];
        }
        side.done.store (index + (long) n);
        return 0;
    }

    // The frame-clock position of sample `index` (fractional).
    double frameOf (double index) const
    {
        const auto count = (size_t) cycleCount.load();
        if (count == 0)
            return 0.0;
        const auto end = cycles.begin() + (long) count;
        auto it = std::upper_bound (cycles.begin(), end, index, [] (double i, const Cycle& c)
                                    { return i < (double) c.index; });
        if (it != cycles.begin())
            --it;
        return (double) it->frame + (index - (double) it->index);
    }

    // The frame-clock position of an instant on JACK's clock (microseconds),
    // between the two cycles around it.
    double frameAtUsecs (double usecs) const
    {
        const auto count = (size_t) cycleCount.load();
        if (count < 2)
            return 0.0;
        const auto end = cycles.begin() + (long) count;
        auto it = std::upper_bound (cycles.begin(), end, usecs, [] (double u, const Cycle& c)
                                    { return u < (double) c.usecs; });
        if (it == cycles.begin())
            ++it;
        if (it == end)
            --it;
        const auto& b = *it;
        const auto& a = *(it - 1);
        return (double) a.frame + (usecs - (double) a.usecs) * (double) (b.frame - a.frame) / (double) (b.usecs - a.usecs);
    }

    ~JackSide()
    {
        if (client != nullptr)
        {
            jack_deactivate (client);
            jack_client_close (client);
        }
    }
};

// libltc's reading of a stream: each frame's label (as a frame count) and
// where it starts, in samples of the stream.
std::vector<std::pair<long, double>> ltcFramesOf (const std::vector<float>& audio, long length)
{
    std::vector<std::pair<long, double>> frames;
    const std::vector<float> heard (audio.begin(), audio.begin() + length);
    for (const auto& f : LibltcPeer::decode (heard, ltcSampleRate, fps25))
        frames.push_back ({ (long) frameCountOf (f.label, 25), (double) f.offStart });
    return frames;
}

// libltc renders the source at a sample rate 1/speed of the device's, so
// that played at the device's rate it runs `speed` times as fast.
std::vector<float> renderLtcSource (double speed, int seconds)
{
    auto audio = LibltcPeer::encode (ltcSampleRate / speed, fps25, { 10, 0, 0, 0 }, seconds * 25, false).audio;
    for (auto& sample : audio)
        sample *= 0.7f; // a little below libltc's own level, as a line input would carry it
    return audio;
}

// JACK's clock (jack_get_time) against the realtime clock the kernel stamps
// packets with: the offset read back to back, the narrowest pair of reads.
double jackUsecsMinusRealtimeUsecs()
{
    double best = 0.0, narrowest = 1e9;
    for (int i = 0; i < 200; ++i)
    {
        const auto before = realtimeMs() * 1000.0;
        const auto jack = (double) jack_get_time();
        const auto after = realtimeMs() * 1000.0;
        if (after - before < narrowest)
        {
            narrowest = after - before;
            best = jack - (before + after) / 2.0;
        }
    }
    return best;
}

struct JackServerProcess
{
    pid_t pid = -1;
    std::string name = "mirevo-measure-" + std::to_string (getpid());

    bool start()
    {
        setenv ("JACK_DEFAULT_SERVER", name.c_str(), 1);
        setenv ("JACK_NO_AUDIO_RESERVATION", "1", 1);
        pid = fork();
        if (pid == 0)
        {
            setpgid (0, 0);
            const int null = ::open ("/dev/null", O_WRONLY);
            dup2 (null, 1);
            dup2 (null, 2);
            const auto rate = std::to_string (ltcSampleRate), period = std::to_string (ltcPeriod);
            execl ("/usr/bin/jackd", "jackd", "-n", name.c_str(), "-S", "-d", "dummy", "-r", rate.c_str(), "-p", period.c_str(), (char*) nullptr);
            _exit (127);
        }
        for (int i = 0; i < 100; ++i)
        {
            if (auto* probe = jack_client_open ("mirevo-measure-probe", JackNoStartServer, nullptr))
            {
                jack_client_close (probe);
                return true;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
        }
        return false;
    }

    ~JackServerProcess()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            for (int i = 0; i < 40 && waitpid (pid, nullptr, WNOHANG) == 0; ++i)
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            if (kill (pid, 0) == 0)
            {
                kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
            }
        }
    }
};

struct EdgeFigures
{
    std::vector<double> deltasMs; // output edge minus the source's edge of the same label
    int skips = 0, repeats = 0, holes = 0, labels = 0;
};

void printEdges (const EdgeFigures& f)
{
    std::vector<double> magnitudes;
    for (auto d : f.deltasMs)
        magnitudes.push_back (std::abs (d));
    std::printf ("| %.0f | %.3f / %.3f / %.3f | %d / %d / %d ", std::round (-percentileOf (f.deltasMs, 0.5) / (1000.0 / 25.0)),
                 percentileOf (f.deltasMs, 0.5), percentileOf (magnitudes, 0.99), percentileOf (magnitudes, 1.0), f.skips, f.repeats, f.holes);
}

bool measureLtcStep (const juce::String& path, double speed, int seconds)
{
    Program program;
    program.writeDocument (ltcDocument());
    program.userFolder.getChildFile ("audioConfig.orvc")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DEVICESETUP deviceType=\"JACK\" audioOutputDeviceName=\"system\" audioInputDeviceName=\"system\" audioDeviceRate=\"48000\" audioDeviceBufferSize=\"256\"/>\n");

    const auto rolled = seconds + ltcSettleSeconds;
    JackSide source, capture;
    source.play = renderLtcSource (speed, rolled + 2);
    if (! source.open ("mirevo-measure-source", true, (long) source.play.size()) || ! capture.open ("mirevo-measure-capture", false, (long) (rolled + ltcLeadSeconds + 4) * ltcSampleRate))
    {
        std::printf ("the measuring clients did not open on the JACK server\n");
        return false;
    }

    program.startHeadless (path);

    bool connected = false;
    for (int i = 0; i < 150 && ! connected; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        connected = jack_port_by_name (source.client, "Mirevo:in_1") != nullptr && jack_port_by_name (source.client, "Mirevo:out_1") != nullptr;
    }
    if (! connected || jack_connect (source.client, "mirevo-measure-source:ltc", "Mirevo:in_1") != 0 || jack_connect (capture.client, "Mirevo:out_1", "mirevo-measure-capture:ltc") != 0)
    {
        std::printf ("the program's JACK ports did not come (drift %+.3f %%)\n", (speed - 1.0) * 100.0);
        return false;
    }

    // What the program is told of its ports' latencies, which it compensates:
    // this bench's clients connect to its ports directly, with none.
    jack_latency_range_t captureLatency {}, playbackLatency {};
    jack_port_get_latency_range (jack_port_by_name (source.client, "Mirevo:in_1"), JackCaptureLatency, &captureLatency);
    jack_port_get_latency_range (jack_port_by_name (source.client, "Mirevo:out_1"), JackPlaybackLatency, &playbackLatency);

    const auto loadBefore = loadAverage();
    const auto offsetUs = jackUsecsMinusRealtimeUsecs();
    std::vector<Stamped> artNet;
    const auto until = Clock::now() + std::chrono::seconds (ltcLeadSeconds + rolled + 1);
    std::thread tap ([&]
                     { receiveStamped (senderAddress, until, artNet); });
    std::this_thread::sleep_for (std::chrono::seconds (ltcLeadSeconds));
    source.rolling = true;
    tap.join();
    source.rolling = false;
    const auto relocations = countLines (program.userFolder, "Relocated");
    const bool alive = program.alive();
    program.stop();
    const auto recorded = capture.done.load();
    const auto offsetAfterUs = jackUsecsMinusRealtimeUsecs();

    // The source's edges, as libltc reads them, on the frame clock.
    std::map<long, double> sourceEdge;
    for (const auto& [count, start] : ltcFramesOf (source.play, std::min ((long) source.play.size(), source.done.load())))
        sourceEdge[count] = source.frameOf (start);
    if (sourceEdge.size() < 50)
    {
        std::printf ("libltc read too little of the source\n");
        return false;
    }
    const auto settledFrom = (long) ltcStartCount + (long) (ltcSettleSeconds * 25 * speed);
    const auto lastSource = sourceEdge.rbegin()->first;

    const auto judge = [&] (const std::vector<std::pair<long, double>>& frames, EdgeFigures& f)
    {
        for (size_t i = 0; i < frames.size(); ++i)
        {
            const auto [count, frame] = frames[i];
            if (count < settledFrom || count > lastSource || sourceEdge.count (count) == 0)
                continue;
            ++f.labels;
            f.deltasMs.push_back ((frame - sourceEdge[count]) * 1000.0 / ltcSampleRate);
            if (i > 0 && frames[i - 1].first >= settledFrom)
            {
                f.skips += count > frames[i - 1].first + 1 ? 1 : 0;
                f.repeats += count <= frames[i - 1].first ? 1 : 0;
                f.holes += frame - frames[i - 1].second > 1.5 * ltcFrameSamples / speed ? 1 : 0;
            }
        }
    };

    std::vector<std::pair<long, double>> ltcOut;
    for (const auto& [count, start] : ltcFramesOf (capture.recorded, std::min ((long) capture.recorded.size(), recorded)))
        ltcOut.push_back ({ count, capture.frameOf (start) });
    std::vector<std::pair<long, double>> artOut;
    for (const auto& p : artNet)
        artOut.push_back ({ p.frame, capture.frameAtUsecs (p.atMs * 1000.0 + (offsetUs + offsetAfterUs) / 2.0) });

    // On a real device the latencies JACK reports are really there: the
    // source's edge reached the input that long before its frame, and the LTC
    // output is heard that long after its own. The bench's clients meet the
    // program's ports directly, so the outputs are judged at the connectors.
    for (auto& [count, frame] : ltcOut)
        frame += (double) (captureLatency.max + playbackLatency.max);
    for (auto& [count, frame] : artOut)
        frame += (double) captureLatency.max;

    EdgeFigures ltcFigures, artFigures;
    judge (ltcOut, ltcFigures);
    judge (artOut, artFigures);

    // The two outputs of one label against each other.
    std::map<long, double> artAt (artOut.begin(), artOut.end());
    std::vector<double> between;
    for (const auto& [count, frame] : ltcOut)
        if (count >= settledFrom && artAt.count (count) > 0)
            between.push_back ((frame - artAt[count]) * 1000.0 / ltcSampleRate);
    std::vector<double> betweenMagnitudes;
    for (auto d : between)
        betweenMagnitudes.push_back (std::abs (d));

    // The device's sample clock against JACK's (monotonic) clock over the run.
    const auto cycles = (size_t) capture.cycleCount.load();
    double ppm = 0.0;
    if (cycles > 2)
    {
        const auto& a = capture.cycles[1];
        const auto& b = capture.cycles[cycles - 1];
        ppm = ((double) (b.frame - a.frame) / ((double) (b.usecs - a.usecs) * 1e-6) / ltcSampleRate - 1.0) * 1e6;
    }

    // Where the device's clock stepped against the system clock (a late
    // cycle of the dummy driver): a cycle that began more than 0.1 ms off
    // where the run's own rate puts it after the one before. JACK filters
    // its cycle times, so small losses spread over many cycles escape this
    // and show only in the device clock's rate.
    int steps = 0;
    double steppedMs = 0.0;
    for (size_t i = 2; i < cycles; ++i)
    {
        const auto& a = capture.cycles[i - 1];
        const auto& b = capture.cycles[i];
        const auto offUs = (double) (b.usecs - a.usecs) - (double) (b.frame - a.frame) * 1e6 / (ltcSampleRate * (1.0 + ppm * 1e-6));
        if (std::abs (offUs) > 100.0)
        {
            ++steps;
            steppedMs += std::abs (offUs) / 1000.0;
        }
    }

    std::printf ("| %+.3f %% ", (speed - 1.0) * 100.0);
    printEdges (ltcFigures);
    printEdges (artFigures);
    std::printf ("| %.3f / %.3f | %d | %d / %d | %+.0f ppm | %d / %.1f ms | %u / %u | %s |\n", percentileOf (between, 0.5), percentileOf (betweenMagnitudes, 0.99), relocations,
                 ltcFigures.labels, artFigures.labels, ppm, steps, steppedMs,
                 captureLatency.max, playbackLatency.max, loadBefore.toRawUTF8());
    std::fflush (stdout);
    return alive && ltcFigures.labels > 0 && artFigures.labels > 0;
}

// The five drifts both following benches measure, or the one asked for.
constexpr double measuredSpeeds[] = { 0.9975, 0.999, 1.0, 1.001, 1.0025 };
bool isMeasured (double speed, double onlyDrift)
{
    return std::isnan (onlyDrift) || std::abs ((speed - 1.0) * 100.0 - onlyDrift) < 1e-9;
}
} // namespace

bool measureFollow (const juce::String& path, int seconds, double jitterMs, double onlyDrift)
{
    if (! juce::File (path).existsAsFile())
    {
        std::printf ("no program at %s\n", path.toRawUTF8());
        return false;
    }
    usePrivateNetwork();
    std::printf ("Mirevo at %s headless: Art-Net source -> receiver -> Art-Net sender, %d s per drift, arrival jitter +-%.1f ms, %d cores\n",
                 path.toRawUTF8(), seconds, jitterMs, (int) sysconf (_SC_NPROCESSORS_ONLN));
    std::printf ("edge delta = the sender's packet (kernel stamp) minus the source's edge of the same label, from 5 s after the lock;\n"
                 "lag = from the source sending a label to the sender's packet of it arriving, p50, beside a plain echo of each packet\n"
                 "(one thread: receive, send) measured the same way in the same run\n\n");
    std::printf ("| drift | label offset | edge delta p50 / abs p99 / abs max ms | delta p1 / p99 | lag / echo / above echo ms | skips | repeats | relocations | labels | load |\n");
    std::printf ("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    bool ok = true;
    for (const double speed : measuredSpeeds)
        if (isMeasured (speed, onlyDrift))
            ok = measureFollowStep (path, speed, jitterMs, seconds) && ok;
    return ok;
}

bool measureProgram (const juce::String& path, int memoryMinutes)
{
    XvfbDisplay display;
    if (! prepare (path, display))
        return false;

    std::printf ("Mirevo at %s on %s, %d cores; load %s\n", path.toRawUTF8(), display.name.toRawUTF8(), (int) sysconf (_SC_NPROCESSORS_ONLN), loadAverage().toRawUTF8());
    std::fflush (stdout);

    bool ok = measureStartup (display, path);

    Program bare;
    const bool withBare = startBareWindow (bare, display);
    ok = withBare && ok;
    ok = measureIdleOrRunning (display, path, "empty", false, false, withBare ? bare.pid : -1) && ok;
    ok = measureIdleOrRunning (display, path, "4+4 stopped", true, false, withBare ? bare.pid : -1) && ok;
    ok = measureIdleOrRunning (display, path, "4+4 running", true, true, withBare ? bare.pid : -1) && ok;
    bare.stop();

    if (memoryMinutes > 0)
        ok = measureMemory (display, path, memoryMinutes) && ok;

    return ok;
}

bool measureScale (const juce::String& path, int seconds, bool withWindow, int onlySenders)
{
    const auto sizes = onlySenders > 0 ? std::vector<int> { onlySenders } : std::vector<int> { 1, 4, 16, 64 };
    bool ok = true;

    if (withWindow)
    {
        XvfbDisplay display;
        if (! prepare (path, display))
            return false;

        std::printf ("Mirevo at %s on %s with its window, %d cores, %d s per step; load %s\n", path.toRawUTF8(), display.name.toRawUTF8(),
                     (int) sysconf (_SC_NPROCESSORS_ONLN), seconds, loadAverage().toRawUTF8());
        std::printf ("lateness in ms (p50 / p99) against each stream's own best frame; per sender = (running - no senders) / N\n\n");
        std::printf ("| senders | sending | lateness p50 / p99 | peer p50 / p99 | skipped / repeated | CPU | per sender | resident | load |\n");
        std::printf ("| --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
        std::fflush (stdout);

        double idle = 0.0;
        ok = measureScaleStep (display, path, 0, seconds, 0.0, idle);
        for (const int senders : sizes)
        {
            double running = 0.0;
            ok = measureScaleStep (display, path, senders, seconds, idle, running) && ok;
        }
    }
    else
    {
        usePrivateNetwork();
        std::printf ("%d cores, %d s per step; load %s\n", (int) sysconf (_SC_NPROCESSORS_ONLN), seconds, loadAverage().toRawUTF8());
    }

    // The display has ended by now: nothing of it runs beside the engines.
    return measureNoWindow (seconds, sizes) && ok;
}

bool measureLtcPaths (const juce::String& path, int seconds, int period, double onlyDrift)
{
    ltcPeriod = period;
    if (! juce::File (path).existsAsFile())
    {
        std::printf ("no program at %s\n", path.toRawUTF8());
        return false;
    }
    usePrivateNetwork();
    JackServerProcess jack;
    if (! jack.start())
    {
        std::printf ("no JACK server with the dummy driver started\n");
        return false;
    }

    std::printf ("Mirevo at %s headless on a private JACK server (dummy, %d Hz, %d-sample periods): libltc source -> LTC receiver ->\n"
                 "an LTC output and an Art-Net output, %d s per drift from %d s after the source rolls, %d cores\n",
                 path.toRawUTF8(), ltcSampleRate, ltcPeriod, seconds, ltcSettleSeconds, (int) sysconf (_SC_NPROCESSORS_ONLN));
    std::printf ("edge delta = the output's frame start minus the source's of the same label, both on the JACK frame clock (LTC: as\n"
                 "libltc reads both signals; Art-Net: the kernel's receive stamp), at the connectors: the output later by the latency JACK\n"
                 "reports for the program's ports (LTC: capture and playback, Art-Net: capture); label offset = the output's label minus the source's\n"
                 "at the same instant; holes = LTC frames more than 1.5 periods apart; device clock = frames per second of JACK's clock;\n"
                 "device steps = cycles that began more than 0.1 ms off the device's own rate (a late cycle of the dummy driver), with their sum\n"
                 "(losses spread over many cycles show as a slower device clock instead);\n"
                 "latency = the capture and playback latency (samples) JACK reports for the program's ports\n\n");
    std::printf ("| drift | LTC offset | LTC edge delta p50 / abs p99 / abs max ms | LTC skips / repeats / holes | Art-Net offset | Art-Net edge delta p50 / abs p99 / abs max ms | Art-Net skips / repeats / holes | LTC - Art-Net p50 / abs p99 ms | relocations | labels LTC / Art-Net | device clock | device steps / stepped | latency in / out | load |\n");
    std::printf ("| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |\n");
    std::fflush (stdout);

    bool ok = true;
    for (const double speed : measuredSpeeds)
        if (isMeasured (speed, onlyDrift))
            ok = measureLtcStep (path, speed, seconds) && ok;
    return ok;
}
