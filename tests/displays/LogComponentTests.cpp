/*
 * Exercises LogComponent over a shared EventLog, and LogWindow around it. The fixture fills the
 * log with two input rows and one output row, then the tests check the layout, cell text, the
 * direction filter buttons, clearing, CSV export and how export failures are handled. Button
 * clicks are followed by delivering the posted messages, because a triggered click takes effect
 * through the message queue. Failure cases use a temporary folder, and for the disk-full case a 4
 * KiB tmpfs that can be mounted only as root.
 */
#include <gtest/gtest.h>

#include <iostream>

#include "displays/Alert.h"
#include "displays/LogComponent.h"
#include "app/LogWindow.h"
#include "support/MessageLoop.h"
#include "support/SpawnedProcess.h"
#include "support/TempFolder.h"

namespace
{
// The members are built in declaration order, so the log exists before the view that is given it.
struct LogComponentTest : ::testing::Test
{
    EventLog log;
    LogComponent view { log };

    void SetUp() override
    {
        view.setSize (800, 600);
        // Rows 0 and 2 are inputs and row 1 is an output, which is what the filter tests below
        // count on.
        log.append ({ 10, "10:00:00.000", "In", "Receiver 1", "SMPTE", "system - in_1", "01:00:00.00", "25", "False" });
        log.append ({ 20, "10:00:00.040", "Out", "Sender 1", "SMPTE", "system - out_1", "01:00:00.01", "25", "False" });
        log.append ({ 30, "10:00:00.080", "In", "Receiver 1", "SMPTE", "system - in_1", "01:00:00.02", "25", "False" });
    }

    void click (juce::Button& b)
    {
        b.triggerClick();
        // Clicks take effect only once the posted messages are delivered, so the state is checked
        // only after that succeeds.
        ASSERT_TRUE (deliverPostedMessages());
    }
};
// A file system of one page, already full: a real "disk full" for writes
// into `folder`. Mounting needs root; without it the folder stays unmounted.
struct FullDisk
{
    juce::File folder;
    bool mounted = false;

    explicit FullDisk (const juce::File& f)
        : folder (f)
    {
        const auto path = "'" + folder.getFullPathName().toStdString() + "'";
        // The path is single-quoted for the shell. The directory is created first because mount
        // needs an existing mount point, and the mount fails without root, leaving mounted false.
        mounted = folder.createDirectory() && runCommand ("mount -t tmpfs -o size=4k,mode=0777 tmpfs " + path + " 2>&1").exitCode == 0;
        if (mounted)
            runCommand ("dd if=/dev/zero of=" + path + "/filler bs=4096 count=4 2>&1");
    }

    ~FullDisk()
    {
        if (mounted)
            runCommand ("umount -l '" + folder.getFullPathName().toStdString() + "' 2>&1");
    }
};
} // namespace

TEST_F (LogComponentTest, LayoutAndCells)
{
    // The Clear button sits 20 px from the left and Export ends 20 px from the right (680 + 100 =
    // 780 = 800 − 20). The table takes everything below y 50.
    EXPECT_EQ (view.getClearButton().getBounds(), juce::Rectangle<int> (20, 10, 100, 30));
    EXPECT_EQ (view.getInputsButton().getBounds(), juce::Rectangle<int> (300, 10, 99, 30));
    EXPECT_EQ (view.getOutputsButton().getBounds(), juce::Rectangle<int> (400, 10, 100, 30));
    EXPECT_EQ (view.getExportButton().getBounds(), juce::Rectangle<int> (680, 10, 100, 30));
    EXPECT_EQ (view.getTable().getBounds(), juce::Rectangle<int> (0, 50, 800, 550));

    auto& header = view.getTable().getHeader();
    ASSERT_EQ (header.getNumColumns (true), 8);
    EXPECT_EQ (header.getColumnName (5), "Additional Info");
    EXPECT_EQ (header.getColumnWidth (2), 60);

    // cellText takes the row first, then the column id. A row past the end yields empty text
    // rather than failing.
    EXPECT_EQ (view.getNumRows(), 3);
    EXPECT_EQ (view.cellText (1, 3), "Sender 1");
    EXPECT_EQ (view.cellText (2, 6), "01:00:00.02");
    EXPECT_EQ (view.cellText (5, 1), "") << "rows past the end are empty";
}

TEST_F (LogComponentTest, DirectionButtonsAndClear)
{
    EXPECT_TRUE (view.getInputsButton().getToggleState());

    // Turning Inputs off hides both In rows, so only the Out row from the middle of the log is
    // left, now at index 0.
    click (view.getInputsButton());
    EXPECT_FALSE (view.getInputsButton().getToggleState());
    EXPECT_EQ (view.getNumRows(), 1);
    EXPECT_EQ (view.cellText (0, 2), "Out");

    click (view.getInputsButton());
    EXPECT_EQ (view.getNumRows(), 3) << "clicking twice shows the same rows as before";

    // Clear empties the underlying EventLog as well as the view.
    click (view.getClearButton());
    EXPECT_EQ (view.getNumRows(), 0);
    EXPECT_EQ (log.getFullTable().getNumChildElements(), 0);
}

TEST_F (LogComponentTest, ExportWritesTheShownRows)
{
    TempFolder temp;
    const auto file = temp.child ("show.csv");
    ASSERT_TRUE (file.replaceWithText ("old contents that must be replaced entirely"));

    // Turning Outputs off leaves the two In rows. Only these appear in the CSV, each field joined
    // by ", " and without the leading number.
    click (view.getOutputsButton());
    ASSERT_TRUE (view.exportCsv (file));
    EXPECT_EQ (file.loadFileAsString(),
               "10:00:00.000, In, Receiver 1, SMPTE, system - in_1, 01:00:00.00, 25, False\n"
               "10:00:00.080, In, Receiver 1, SMPTE, system - in_1, 01:00:00.02, 25, False\n");
}

TEST_F (LogComponentTest, ExportFailuresKeepWhatWasThere)
{
    TempFolder temp;

    const auto notAFolder = temp.child ("plain file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    // The parent path is an ordinary file, so no file can be created beneath it.
    EXPECT_FALSE (view.exportCsv (notAFolder.getChildFile ("log.csv"))) << "a folder that cannot hold files";

    const auto aFolder = temp.child ("folder.csv");
    ASSERT_TRUE (aFolder.createDirectory());
    EXPECT_FALSE (view.exportCsv (aFolder)) << "a folder is never replaced by the export";
    EXPECT_TRUE (aFolder.isDirectory());

    // No room beside the target for the temporary file: the existing export stays whole.
    const auto longName = temp.child (juce::String::repeatedString ("l", 248) + ".csv");
    {
        juce::FileOutputStream out (longName);
        ASSERT_TRUE (out.openedOk());
        out << "previous export\n";
    }
    EXPECT_FALSE (view.exportCsv (longName));
    EXPECT_EQ (longName.loadFileAsString(), "previous export\n");
}

TEST (LogWindow, EscapeAndCloseHideIt)
{
    EventLog log;
    LogComponent view (log);
    LogWindow window (view);

    EXPECT_EQ (window.getName(), "Logs");
    EXPECT_EQ (window.getWidth(), 800);
    EXPECT_EQ (window.getConstrainer()->getMinimumWidth(), 800);
    EXPECT_EQ (window.getConstrainer()->getMinimumHeight(), 300);
    EXPECT_EQ (window.getContentComponent(), &view);
    // windowVisible is the window's own flag, false until show is called.
    EXPECT_FALSE (window.windowVisible);

    // The checks above need no display; showing the window does.
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "showing the window needs a display";

    log.append ({ 10, "10:00:00.000", "In", "Receiver 1", "SMPTE", "system - in_1", "01:00:00.00", "25", "False" });
    log.append ({ 20, "10:00:00.040", "Out", "Sender 1", "Art-Net", "Port 6454, 127.0.0.1", "01:00:00.01", "25", "False" });
    log.append ({ 30, "10:00:00.080", "Out", "Sender 2", "MIDI", "Midi Through Port-0", "01:00:00.02", "30", "True" });

    window.show();
    ASSERT_TRUE (deliverPostedMessages());
    EXPECT_TRUE (window.windowVisible);
    EXPECT_EQ (view.getTable().getNumRows(), 3);

    // A screenshot of the view is written only when MIREVO_SCREENSHOT_DIR is set.
    const auto shots = juce::SystemStats::getEnvironmentVariable ("MIREVO_SCREENSHOT_DIR", {});
    if (shots.isNotEmpty())
    {
        const auto shot = juce::File (shots).getChildFile ("logs-window.png");
        shot.deleteFile();
        juce::FileOutputStream out (shot);
        juce::PNGImageFormat().writeImageToStream (view.createComponentSnapshot (view.getLocalBounds()), out);
    }

    // Escape is reported as handled and both hides the window and clears the flag.
    EXPECT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &window));
    EXPECT_FALSE (window.isVisible());
    EXPECT_FALSE (window.windowVisible);
    EXPECT_EQ (log.getFullTable().getNumChildElements(), 3) << "hiding keeps the rows";

    window.show();
    // The close button clears the flag just as Escape does.
    window.closeButtonPressed();
    EXPECT_FALSE (window.windowVisible);
}

TEST_F (LogComponentTest, AFailedExportSaysWhy)
{
    TempFolder temp;
    juce::StringArray alerts;
    // Alerts are recorded as "title: message" instead of being shown on screen.
    Alert::setPresenter ([&] (const juce::String& title, const juce::String& message)
                         { alerts.add (title + ": " + message); });
    // A shared_ptr calls its deleter even when it holds null, so this restores the default
    // presenter however the test ends, including an early return from a failed ASSERT.
    const std::shared_ptr<void> restoreAlerts (nullptr, [] (void*)
                                               { Alert::setPresenter ({}); });

    FullDisk fullDisk (temp.child ("full"));

    struct Case
    {
        const char* name;
        juce::File target;
        const char* reason;
        bool available;
    };
    // The disk-full case can run only when the tmpfs was mounted. Otherwise it is reported as
    // skipped and the loop moves on.
    const Case cases[] = {
        { "folderGone", temp.child ("gone").getChildFile ("log.csv"), "does not exist", true },
        { "diskFull", fullDisk.folder.getChildFile ("log.csv"), "No space left on device", fullDisk.mounted },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (! c.available)
        {
            std::cout << "[ SKIPPED  ] " << c.name << ": mounting a small file system needs root\n";
            continue;
        }
        alerts.clear();
        // exportTo reports failure through Alert rather than a return value. Exactly one alert
        // must name the target path and the operating system's reason, and no file may be left at
        // the target.
        view.exportTo (c.target);
        ASSERT_EQ (alerts.size(), 1);
        EXPECT_TRUE (alerts[0].startsWith ("File Error: ")) << alerts[0];
        EXPECT_TRUE (alerts[0].contains (c.target.getFullPathName())) << alerts[0];
        EXPECT_TRUE (alerts[0].contains (c.reason)) << alerts[0];
        EXPECT_FALSE (c.target.exists());
    }
}
