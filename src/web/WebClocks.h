#pragma once

#include <functional>

#include <juce_events/juce_events.h>

#include "model/Workspace.h"
#include "platform/HttpServer.h"
#include "web/ClockFeed.h"

// The live clocks' web page of a workspace: served as the workspace's web
// settings say, read-only (GET and HEAD of its own three files and its event
// stream; nothing else is answered, and nothing from a request reaches a file
// or the workspace). While someone watches, every module's clock is read on
// the message thread every few milliseconds and handed to the viewers'
// connections; with no viewer it costs one idle check a fifth of a second.
class WebClocks : private juce::Timer
{
public:
    static constexpr int watchedPeriodMs = 10;
    static constexpr int idlePeriodMs = 200;

    // `colourMode` tells the full-screen colour mode the page starts in.
    WebClocks (Workspace& workspace, std::function<int()> colourMode, HttpServer::Limits limits = {});
    ~WebClocks() override;

    // Serves, moves or stops the page as the workspace's settings now say.
    // Fails, saying why, when the page should be served and cannot be.
    juce::Result apply();
    void stop();

    bool isServing() const noexcept { return server.isRunning(); }
    int getBoundPort() const noexcept { return server.getBoundPort(); }
    // Why the last apply that switched the page on left nothing serving; empty when it serves.
    const juce::String& getError() const noexcept { return error; }
    ClockFeed& getFeed() noexcept { return feed; }

    // The answer to one request, as the server's connection threads ask for it.
    HttpServer::Response respond (const std::string& method, const std::string& path);
    // Reads every clock now and hands it on.
    void publish();

private:
    void timerCallback() override;

    Workspace& workspace;
    std::function<int()> colourMode;
    ClockFeed feed;
    HttpServer server;
    WebSettings serving;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (WebClocks)
};
