#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "displays/IosLookAndFeel.h"
#include "displays/OrvTextButton.h"
#include "log/EventLog.h"

// The "Logs" table: shows the event log's filtered rows, clears the log,
// switches the direction filter and exports what it shows as CSV.
class LogComponent : public juce::Component,
                     public juce::TableListBoxModel,
                     public juce::Button::Listener
{
public:
    explicit LogComponent (EventLog& log);
    ~LogComponent() override;

    void resized() override;
    void buttonClicked (juce::Button*) override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics&, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;

    // Re-reads the shown table; keeps the view at the end when it was within 10 pixels of it.
    void refresh (bool scrollToEndIfNear);
    void scrollToEnd();

    // Writes the shown rows to `file`, replacing it only when the whole text
    // is written; a failure says why.
    juce::Result exportCsv (const juce::File& file) const;
    // The export the dialog asks for: a failure is shown in the "File Error" alert.
    void exportTo (const juce::File& file);

    juce::TableListBox& getTable() noexcept { return table; }
    OrvTextButton& getInputsButton() noexcept { return inputsButton; }
    OrvTextButton& getOutputsButton() noexcept { return outputsButton; }
    OrvTextButton& getClearButton() noexcept { return clearButton; }
    OrvTextButton& getExportButton() noexcept { return exportButton; }

    juce::String cellText (int rowNumber, int columnId) const;

private:
    void chooseExportFile();

    EventLog& eventLog;
    IosLookAndFeel lookAndFeel;
    juce::TableListBox table { "log", this };
    OrvTextButton clearButton { "Clear" };
    OrvTextButton inputsButton { "Inputs" };
    OrvTextButton outputsButton { "Outputs" };
    OrvTextButton exportButton { "Export" };
    juce::XmlElement columns { "Columns" };
    std::unique_ptr<juce::FileChooser> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LogComponent)
};
