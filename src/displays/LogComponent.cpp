/*
 * Shows the event log's shown table in a table list box and drives it from four buttons: Clear
 * empties the log, Inputs and Outputs set the log's direction filter from their toggle states, and
 * Export writes the log's CSV text to a chosen file. The constructor builds an XML column list
 * that maps each header id to the row attribute it shows, and cellText looks cells up through it.
 * After any change the table re-reads its row count with updateContent before repainting.
 */
#include "LogComponent.h"

#include "platform/AtomicFileWriter.h"
#include "displays/Alert.h"

namespace
{
const juce::Colour offColour { 0xff464646 };
const juce::Colour onTextColour { 0xff282828 };
const juce::Colour listBackground { 0xff282828 };
const juce::Colour headerColour { 0xff464646 };
const juce::Colour headerTextColour { 0xffc8c8c8 };

struct ColumnSpec
{
    int id;
    const char* attribute;
    const char* header;
    int width;
};

// Each entry ties a column id to the row attribute it shows, its header text and its starting
// width in pixels; ids start at 1 because the table header does not accept 0.
const ColumnSpec columnSpecs[] = {
    { 1, "Time", "Time", 100 },
    { 2, "InOut", "In/Out", 60 },
    { 3, "Source", "Source", 150 },
    { 4, "Type", "Type", 100 },
    { 5, "SourceInfo", "Additional Info", 150 },
    { 6, "Frame", "Frame", 100 },
    { 7, "FPS", "FPS", 50 },
    { 8, "DF", "DF", 50 },
};
} // namespace

LogComponent::LogComponent (EventLog& log)
    : eventLog (log)
{
    lookAndFeel.setColour (juce::ListBox::backgroundColourId, listBackground);
    lookAndFeel.setColour (juce::TableHeaderComponent::backgroundColourId, headerColour);
    lookAndFeel.setColour (juce::TableHeaderComponent::highlightColourId, headerColour);
    lookAndFeel.setColour (juce::TableHeaderComponent::textColourId, headerTextColour);
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, juce::Colours::silver);
    // Children take their colours from this member; the destructor clears it before the member is
    // destroyed, so nothing keeps pointing at it.
    setLookAndFeel (&lookAndFeel);

    for (const auto& c : columnSpecs)
    {
        // cellText searches these elements to turn a column id into the attribute to read.
        auto* column = columns.createNewChildElement ("Column");
        column->setAttribute ("columnId", c.id);
        column->setAttribute ("name", c.attribute);
        table.getHeader().addColumn (c.header, c.id, c.width);
    }

    table.setColour (juce::ListBox::outlineColourId, juce::Colours::grey);
    table.setOutlineThickness (1);
    addAndMakeVisible (table);

    inputsButton.setConnectedEdges (juce::Button::ConnectedOnRight);
    outputsButton.setConnectedEdges (juce::Button::ConnectedOnLeft);
    inputsButton.setToggleState (true, juce::dontSendNotification);
    outputsButton.setToggleState (true, juce::dontSendNotification);

    for (auto* b : { &clearButton, &inputsButton, &outputsButton, &exportButton })
    {
        b->setColour (juce::TextButton::buttonColourId, offColour);
        b->setColour (juce::TextButton::buttonOnColourId, juce::Colours::lightgreen);
        b->setColour (juce::TextButton::textColourOnId, onTextColour);
        b->addListener (this);
        addAndMakeVisible (*b);
    }
}

LogComponent::~LogComponent()
{
    setLookAndFeel (nullptr);
}

void LogComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    clearButton.setBounds (20, 10, 100, 30);
    // Inputs stops one pixel short of the centre, where Outputs starts; with w = 800 they cover
    // 300..398 and 400..499.
    inputsButton.setBounds (w / 2 - 100, 10, 99, 30);
    outputsButton.setBounds (w / 2, 10, 100, 30);
    exportButton.setBounds (w - 120, 10, 100, 30);
    table.setBounds (0, 50, w, h - 50);
}

void LogComponent::buttonClicked (juce::Button* button)
{
    if (button == &clearButton)
    {
        eventLog.clear();
        table.updateContent();
        table.repaint();
    }
    else if (button == &inputsButton || button == &outputsButton)
    {
        // The buttons never toggle themselves: the click decides the new state.
        const bool show = ! button->getToggleState();
        button->setToggleState (show, juce::dontSendNotification);
        // The filter always gets both toggle states, so the button not clicked keeps its setting.
        eventLog.setFilter (inputsButton.getToggleState(), outputsButton.getToggleState());
        table.updateContent();
        table.repaint();
    }
    else if (button == &exportButton)
    {
        chooseExportFile();
    }
}

int LogComponent::getNumRows()
{
    // Counts the same shown table cellText reads, so row numbers and cells agree.
    return eventLog.getShownTable().getNumChildElements();
}

void LogComponent::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    const auto background = getLookAndFeel().findColour (juce::ListBox::backgroundColourId);

    if (rowIsSelected)
        g.fillAll (juce::Colours::lightgreen);
    else if (rowNumber % 2 == 1)
        g.fillAll (background.interpolatedWith (getLookAndFeel().findColour (juce::ListBox::textColourId), 0.05f));
    else
        g.fillAll (background);
}

juce::String LogComponent::cellText (int rowNumber, int columnId) const
{
    // A row past the table's end, possible when the log changed after the last updateContent,
    // gives an empty cell.
    const auto* row = eventLog.getShownTable().getChildElement (rowNumber);
    if (row == nullptr)
        return {};

    // An id missing from the list gives an empty cell; column 3, for example, reads the row's
    // Source attribute.
    for (auto* column : columns.getChildIterator())
        if (column->getIntAttribute ("columnId") == columnId)
            return row->getStringAttribute (column->getStringAttribute ("name"));

    return {};
}

void LogComponent::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected)
{
    const auto& lf = getLookAndFeel();
    g.setColour (rowIsSelected ? juce::Colours::darkblue : lf.findColour (juce::ListBox::textColourId));
    // The font is 70% of the row height, so a 20-pixel row gets 14-point text, inset 2 pixels each
    // side and cut with an ellipsis when too long.
    g.setFont (juce::Font ((float) height * 0.7f));
    g.drawText (cellText (rowNumber, columnId), 2, 0, width - 4, height, juce::Justification::centredLeft, true);

    g.setColour (lf.findColour (juce::ListBox::backgroundColourId));
    g.fillRect (width - 1, 0, 1, height);
}

void LogComponent::refresh (bool scrollToEndIfNear)
{
    auto& viewport = *table.getViewport();
    // Measured before updateContent, since new rows make the content taller: a 300-pixel view at y
    // 700 over 1005 pixels gives 1000 >= 995, near the end.
    const auto nearEnd = viewport.getViewPositionY() + viewport.getViewHeight() >= viewport.getViewedComponent()->getHeight() - 10;

    table.updateContent();
    table.repaint();

    if (scrollToEndIfNear && nearEnd)
        scrollToEnd();
}

void LogComponent::scrollToEnd()
{
    table.updateContent();
    if (getNumRows() > 0)
        table.scrollToEnsureRowIsOnscreen (getNumRows() - 1);
}

juce::Result LogComponent::exportCsv (const juce::File& file) const
{
    juce::String text;
    {
        // The text is built under the log's lock, and the file is written after the lock is
        // released.
        const juce::ScopedLock sl (eventLog.getLock());
        text = eventLog.toCsv();
    }
    return writeFileAtomically (file, text);
}

void LogComponent::chooseExportFile()
{
    // Kept in a member because launchAsync returns at once and the callback needs the chooser
    // alive; a new export replaces any earlier chooser.
    chooser = std::make_unique<juce::FileChooser> ("Save log to csv file", juce::File(), "*.csv");
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles;

    chooser->launchAsync (flags, [this] (const juce::FileChooser& fc)
                          {
                              const auto file = fc.getResult();
                              // A cancelled dialog gives an empty File, and nothing is exported.
                              if (file != juce::File())
                                  exportTo (file); });
}

void LogComponent::exportTo (const juce::File& file)
{
    const auto written = exportCsv (file);
    if (written.wasOk())
        return;

    // "Failed to open" would hide a full disk or a missing folder from the operator.
    juce::Logger::writeToLog ("Log export to " + file.getFullPathName() + " failed: " + written.getErrorMessage());
    Alert::show (Alert::fileErrorTitle, "The log could not be exported to\n" + file.getFullPathName() + "\n\n" + written.getErrorMessage() + "\n\nA file already there was left as it was.");
}
