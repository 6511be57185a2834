#pragma once

#include <memory>
#include <vector>

#include <juce_core/juce_core.h>

#include "support/SpawnedProcess.h"
#include "support/TempFolder.h"

// A real HTTP server on 127.0.0.1 for the trigger delivery: Python's own
// http.server, started by the test (trigger_server.py). It answers 200, 500
// or only after 10 seconds, as the test switches it, and records every POST.
class TriggerServer
{
public:
    struct Request
    {
        double atMs = 0; // arrival, on the server's monotonic clock
        int status = 0;  // -1: answered too late for any client
        juce::var body;  // the parsed JSON
    };

    TriggerServer() { start(); }

    bool isRunning() const noexcept { return process != nullptr && port > 0; }
    int getPort() const noexcept { return port; }
    juce::String url (const juce::String& path = "/cues") const { return "http://127.0.0.1:" + juce::String (port) + path; }

    // "ok", "fail" or "slow".
    void setMode (const juce::String& mode) { modeFile().replaceWithText (mode); }

    // Ends the server as a crash would; start() brings it back on the same port.
    void stop() { process.reset(); }

    bool start()
    {
        const auto portFile = temp.child ("port");
        portFile.deleteFile();
        process = std::make_unique<SpawnedProcess> (std::vector<std::string> {
            "/usr/bin/python3", MIREVO_SOURCE_DIR "/tests/support/trigger_server.py",
            std::to_string (port), portFile.getFullPathName().toStdString(),
            recordFile().getFullPathName().toStdString(), modeFile().getFullPathName().toStdString() });

        for (int i = 0; i < 500 && ! portFile.existsAsFile(); ++i)
            juce::Thread::sleep (10);
        port = portFile.loadFileAsString().getIntValue();
        return port > 0;
    }

    std::vector<Request> requests() const
    {
        std::vector<Request> result;
        juce::StringArray lines;
        recordFile().readLines (lines);
        for (const auto& line : lines)
        {
            const auto parsed = juce::JSON::parse (line);
            if (! parsed.isObject())
                continue; // a line still being written
            result.push_back ({ (double) parsed["at"] * 1000.0, (int) parsed["status"], juce::JSON::parse (parsed["body"].toString()) });
        }
        return result;
    }

    std::vector<Request> delivered() const
    {
        std::vector<Request> result;
        for (auto& r : requests())
            if (r.status == 200)
                result.push_back (r);
        return result;
    }

private:
    juce::File recordFile() const { return temp.child ("requests.jsonl"); }
    juce::File modeFile() const { return temp.child ("mode"); }

    TempFolder temp;
    std::unique_ptr<SpawnedProcess> process;
    int port = 0;
};
