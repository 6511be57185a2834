#pragma once

#include <gtest/gtest.h>

#include "app/TopComponent.h"
#include "core/TimeSource.h"
#include "support/TempFolder.h"

// A real workspace engine in a private user folder, sized like a window.
struct WorkspaceFixture : ::testing::Test
{
    TempFolder temp;
    std::unique_ptr<TopComponent> top;

    void SetUp() override
    {
        auto folders = temp.appFolders();
        folders.createMissing();
        top = std::make_unique<TopComponent> (folders);
        top->setSize (1500, 800);
    }

    void TearDown() override { top.reset(); }

    BaseComponent& board() { return top->getBoard(); }
};

// The same, with time standing still until the test moves it.
struct ClockedWorkspaceFixture : WorkspaceFixture
{
    TimeSource::TestClock clock { 5000, 5000.0, 1'700'000'000'000 };
};
