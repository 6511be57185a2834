/*
 * Builds a settings page for OSC control, HTTP trigger posting, a diagnostic log and a served
 * clock web page, and keeps each control in step with the settings behind it. The constructor
 * makes this object the listener of every toggle and editable field and fills the choices.
 * setBoard and setWebClocks then refill the controls through showSettings. Each edit is checked in
 * labelTextChanged, buttonClicked or a choice's onChange: a bad value puts the last good one back,
 * and a good one goes to the board's OSC port, the workspace's web settings or the HTTP settings.
 * After such a change the status label under that row is rebuilt. The delivery's state is read on
 * a timer, and only while setActive has switched it on.
 */
#include "TriggerSettings.h"

#include "cards/BaseComponent.h"
#include "engines/HttpTriggerDelivery.h"
#include "engines/TriggerQueue.h"
#include "platform/HttpPost.h"
#include "web/WebClocks.h"

namespace
{
const juce::Colour pageColour { 0xff2d2d2d };
const juce::Colour frameColour { 0xff464646 };
const juce::Colour captionColour { 0xff787878 };
const juce::Colour fieldColour { 0xff393939 };
const juce::Colour errorColour { 0xffff7b6b };
constexpr float captionHeight = 10.0f;
constexpr float frameCorner = 8.0f;
constexpr float choiceCorner = 5.0f;

// An HTTP settings interval id is the position in this list plus one, so "1 second" is id 1, "5
// seconds" is id 3 and "No update" is id 12.
const char* const intervalTexts[] = { "1 second", "2 seconds", "5 seconds", "10 seconds", "30 seconds", "1 minute",
                                      "2 minutes", "5 minutes", "10 minutes", "30 minutes", "1 hour", "No update" };

// A fixed caption that paint draws in a 200 by 12 box at x, y.
struct Caption
{
    const char* text;
    int x, y;
};
// Each caption sits 14 pixels above the row that resized places, e.g. "Port" at y 26 over the port
// field at y 40.
const Caption captions[] = {
    { "Enable OSC Control", 25, 26 }, { "IP Address", 127, 26 }, { "Port", 364, 26 }, { "Enable HTTP POST", 25, 121 }, { "Address", 127, 121 }, { "Update Interval", 364, 121 }, { "Identifier", 25, 176 }, { "Enable Web Clocks", 25, 351 }, { "IP Address", 127, 351 }, { "Port", 364, 351 }
};
} // namespace

TriggerSettings::TriggerSettings (const juce::File& folder)
    : logFolder (folder)
{
    for (auto* toggle : { &oscToggle, &httpToggle, &logToggle, &webToggle })
    {
        toggle->addListener (this);
        addAndMakeVisible (toggle);
    }

    for (auto* field : { &oscPortField, &httpAddressField, &identifierField, &webPortField })
    {
        // Single and double clicks both open the editor, and losing focus keeps the typed text, so
        // labelTextChanged sees every edit and checks it.
        field->setEditable (true, true, false);
        field->setColour (juce::Label::backgroundColourId, fieldColour);
        field->setJustificationType (juce::Justification::centred);
        field->addListener (this);
        addAndMakeVisible (field);
    }

    // Ids start at 1 because a ComboBox id of 0 means that nothing is selected.
    for (int i = 0; i < (int) std::size (intervalTexts); ++i)
        intervalChoice.addItem (intervalTexts[i], i + 1);
    intervalChoice.onChange = [this]
    {
        // Id 0 comes back when nothing is selected, e.g. when a stored interval id matches no
        // item; no 0 is written into the settings then.
        if (intervalChoice.getSelectedId() != 0)
            httpSettings().setIntervalId (intervalChoice.getSelectedId());
    };
    addAndMakeVisible (intervalChoice);

    oscAddressChoice.onChange = [this]
    {
        // The port is reconfigured only when the chosen address differs from the one it already
        // has.
        if (board != nullptr && chosenOscAddress() != board->getOscPort().getSettings().ip)
            applyOscSettings();
    };
    addAndMakeVisible (oscAddressChoice);

    webAddressChoice.onChange = [this]
    {
        if (board != nullptr && chosenAddress (webAddressChoice) != board->getWorkspace().getWebSettings().ip)
            applyWebSettings();
    };
    addAndMakeVisible (webAddressChoice);

    for (auto* status : { &oscStatus, &httpStatus, &webStatus })
    {
        status->setFont (juce::Font (12.0f));
        status->setJustificationType (juce::Justification::topLeft);
        status->setColour (juce::Label::textColourId, captionColour);
        addAndMakeVisible (status);
    }

    // Only the toggle is set here; no logger is created until setLogging is called with toggleOnly
    // false.
    logToggle.setToggleState (logFlag, juce::dontSendNotification);
    // Without a board this fills only the HTTP fields, from the page's own settings, and clears
    // the OSC and web status lines.
    showSettings();
}

TriggerSettings::~TriggerSettings()
{
    // The timer stops first so that refreshDeliveryStatus cannot run while the page is being torn
    // down.
    stopTimer();
    for (auto* toggle : { &oscToggle, &httpToggle, &logToggle, &webToggle })
        toggle->removeListener (this);
    for (auto* field : { &oscPortField, &httpAddressField, &identifierField, &webPortField })
        field->removeListener (this);

    // The process's logger must never point at a logger that is gone.
    if (logger != nullptr && juce::Logger::getCurrentLogger() == logger.get())
        juce::Logger::setCurrentLogger (nullptr);
}

void TriggerSettings::paint (juce::Graphics& g)
{
    g.fillAll (pageColour);

    g.setColour (frameColour);
    // The three frames enclose the OSC row, the HTTP rows with the identifier, and the web row;
    // their heights match the layout in resized.
    g.drawRoundedRectangle (15.5f, 20.5f, 469.0f, 80.0f, frameCorner, 1.0f);
    g.drawRoundedRectangle (15.5f, 115.5f, 469.0f, 120.0f, frameCorner, 1.0f);
    g.drawRoundedRectangle (15.5f, 345.5f, 469.0f, 80.0f, frameCorner, 1.0f);

    // The two choices are a text over a base line: a box behind each shows where they are.
    g.setColour (fieldColour);
    g.fillRoundedRectangle (oscAddressChoice.getBounds().toFloat(), choiceCorner);
    g.fillRoundedRectangle (intervalChoice.getBounds().toFloat(), choiceCorner);
    g.fillRoundedRectangle (webAddressChoice.getBounds().toFloat(), choiceCorner);

    g.setColour (captionColour);
    g.setFont (captionHeight);
    for (const auto& c : captions)
        g.drawText (c.text, c.x, c.y, 200, 12, juce::Justification::centredLeft, false);
}

void TriggerSettings::resized()
{
    // Fixed coordinates: the layout does not follow the page's size.
    oscToggle.setBounds (25, 40, 100, 35);
    oscAddressChoice.setBounds (127, 40, 235, 35);
    oscPortField.setBounds (364, 40, 110, 35);
    oscStatus.setBounds (25, 78, 449, 20);
    httpToggle.setBounds (25, 135, 100, 35);
    httpAddressField.setBounds (127, 135, 235, 35);
    intervalChoice.setBounds (364, 135, 110, 35);
    identifierField.setBounds (25, 190, 449, 35);
    httpStatus.setBounds (25, 240, 449, 56);
    logToggle.setBounds (25, 300, 170, 35);
    webToggle.setBounds (25, 365, 100, 35);
    webAddressChoice.setBounds (127, 365, 235, 35);
    webPortField.setBounds (364, 365, 110, 35);
    webStatus.setBounds (25, 403, 449, 20);
}

void TriggerSettings::setBoard (BaseComponent* boardToUse)
{
    board = boardToUse;
    showSettings();
}

void TriggerSettings::setDelivery (HttpTriggerDelivery* deliveryToShow)
{
    delivery = deliveryToShow;
    refreshDeliveryStatus();
}

void TriggerSettings::setWebClocks (WebClocks* clocks)
{
    webClocks = clocks;
    showSettings();
}

void TriggerSettings::fillAddressChoice (juce::ComboBox& choice, const juce::String& selectedAddress)
{
    // Clearing and refilling without notification keeps onChange from firing, so refilling never
    // reconfigures anything.
    choice.clear (juce::dontSendNotification);
    // An empty address binds every local address, as a document's empty "ip" does.
    choice.addItem (allAddressesText, 1);

    // Only IPv4 addresses are listed, and duplicates are dropped.
    juce::StringArray addresses;
    for (const auto& a : juce::IPAddress::getAllAddresses (false))
        addresses.addIfNotAlreadyThere (a.toString());
    // A document may name an address this machine does not have: it is shown,
    // and the page says that nothing listens there.
    if (selectedAddress.isNotEmpty())
        addresses.addIfNotAlreadyThere (selectedAddress);

    // Ids start at 2 because id 1 is "All addresses"; the address at position i is item index i +
    // 1.
    for (int i = 0; i < addresses.size(); ++i)
        choice.addItem (addresses[i], i + 2);

    const auto index = selectedAddress.isEmpty() ? 0 : addresses.indexOf (selectedAddress) + 1;
    choice.setSelectedItemIndex (index, juce::dontSendNotification);
}

juce::String TriggerSettings::chosenAddress (const juce::ComboBox& choice)
{
    // Id 1 maps back to an empty string, so an empty address read from the settings returns as
    // empty.
    return choice.getSelectedId() == 1 ? juce::String() : choice.getText();
}

void TriggerSettings::showSettings()
{
    if (board != nullptr)
    {
        const auto osc = board->getOscPort().getSettings();
        oscToggle.setToggleState (osc.enabled, juce::dontSendNotification);
        fillAddressChoice (oscAddressChoice, osc.ip);
        oscPortField.setText (juce::String (osc.port), juce::dontSendNotification);

        const auto& web = board->getWorkspace().getWebSettings();
        webToggle.setToggleState (web.enabled, juce::dontSendNotification);
        fillAddressChoice (webAddressChoice, web.ip);
        webPortField.setText (juce::String (web.port), juce::dontSendNotification);
    }
    // Runs with or without a board, so the status lines are cleared when there is none.
    showOscStatus();
    showWebStatus();

    const auto& http = httpSettings();
    const auto target = http.getTarget();
    // The enabled flag is atomic and is read with an explicit load.
    httpToggle.setToggleState (http.enabled.load(), juce::dontSendNotification);
    httpAddressField.setText (target.address, juce::dontSendNotification);
    intervalChoice.setSelectedId (target.intervalId, juce::dontSendNotification);
    identifierField.setText (target.identifier, juce::dontSendNotification);
}

HttpTriggerSettings& TriggerSettings::httpSettings() noexcept
{
    // Edits made before setBoard go into the page's own settings; setBoard then shows the
    // workspace's settings, and the page's own values are not copied into them.
    return board != nullptr ? board->getWorkspace().getHttpSettings() : unattached;
}

void TriggerSettings::applyOscSettings()
{
    if (board == nullptr)
        return;

    // The port number stays as it is; only the toggle and the address change here, and port edits
    // go through labelTextChanged.
    board->getOscPort().configure (oscToggle.getToggleState(), chosenOscAddress(), board->getOscPort().getSettings().port);
    showOscStatus();
}

void TriggerSettings::applyWebSettings()
{
    if (board == nullptr)
        return;

    auto& web = board->getWorkspace().getWebSettings();
    // The workspace settings are written first, and apply() then serves what they say; without web
    // clocks the settings still change but nothing is served.
    web.enabled = webToggle.getToggleState();
    web.ip = chosenAddress (webAddressChoice);
    if (webClocks != nullptr)
        webClocks->apply();
    showWebStatus();
}

void TriggerSettings::showWebStatus()
{
    // An empty status line means the page is off or has nothing to report on.
    if (board == nullptr || webClocks == nullptr || ! board->getWorkspace().getWebSettings().enabled)
    {
        webStatus.setText ({}, juce::dontSendNotification);
        return;
    }

    const auto& error = webClocks->getError();
    webStatus.setColour (juce::Label::textColourId, error.isNotEmpty() ? errorColour : captionColour);
    if (error.isNotEmpty())
    {
        webStatus.setText (error, juce::dontSendNotification);
        return;
    }

    // The address a phone on the show network opens.
    auto host = board->getWorkspace().getWebSettings().ip;
    if (host.isEmpty())
        for (const auto& a : juce::IPAddress::getAllAddresses (false))
            if (a != juce::IPAddress::local())
                host = a.toString();
    webStatus.setText ("Open http://" + (host.isEmpty() ? juce::String ("127.0.0.1") : host) + ":" + juce::String (webClocks->getBoundPort()) + "/ in a browser", juce::dontSendNotification);
}

void TriggerSettings::showOscStatus()
{
    if (board == nullptr || ! board->getOscPort().getSettings().enabled)
    {
        oscStatus.setText ({}, juce::dontSendNotification);
        return;
    }

    const auto error = board->getOscPort().getError();
    oscStatus.setColour (juce::Label::textColourId, error.isNotEmpty() ? errorColour : captionColour);
    // The bound port is shown, which can differ from the configured one.
    oscStatus.setText (error.isNotEmpty() ? error : "Listening on port " + juce::String (board->getOscPort().getBoundPort()), juce::dontSendNotification);
}

void TriggerSettings::labelTextChanged (juce::Label* label)
{
    auto& http = httpSettings();

    if (label == &oscPortField)
    {
        // Without a board the check below always fails and 9001 is put back.
        const auto previous = board != nullptr ? board->getOscPort().getSettings().port : 9001;
        const auto port = oscPortField.getText().trim().getIntValue();
        // getIntValue reads leading digits, so " 8000x" becomes 8000 and is written back as
        // "8000", while "abc" gives 0 and "70000" is over 9999; both put the previous port back.
        if (port < minimumPort || port > maximumPort || board == nullptr)
        {
            oscPortField.setText (juce::String (previous), juce::dontSendNotification);
            return;
        }
        oscPortField.setText (juce::String (port), juce::dontSendNotification);
        board->getOscPort().configure (oscToggle.getToggleState(), chosenOscAddress(), port);
        showOscStatus();
    }
    else if (label == &webPortField)
    {
        const auto previous = board != nullptr ? board->getWorkspace().getWebSettings().port : WebSettings::defaultPort;
        const auto port = webPortField.getText().trim().getIntValue();
        // The web port may go up to 65535, while OSC stops at 9999.
        if (port < minimumPort || port > maximumWebPort || board == nullptr)
        {
            webPortField.setText (juce::String (previous), juce::dontSendNotification);
            return;
        }
        webPortField.setText (juce::String (port), juce::dontSendNotification);
        // The port is stored before applyWebSettings, which also rereads the toggle and the
        // address and serves all three.
        board->getWorkspace().getWebSettings().port = port;
        applyWebSettings();
    }
    else if (label == &httpAddressField)
    {
        const auto address = httpAddressField.getText().trim();
        // An address that fails the check puts back the stored one and changes nothing.
        if (! HttpPost::isValidAddress (address))
        {
            httpAddressField.setText (http.getAddress(), juce::dontSendNotification);
            return;
        }
        httpAddressField.setText (address, juce::dontSendNotification);
        http.setAddress (address);
    }
    else if (label == &identifierField)
    {
        // The identifier is always accepted after filtering; e.g. "stage 1!" becomes "stage1".
        const auto identifier = filterIdentifier (identifierField.getText());
        identifierField.setText (identifier, juce::dontSendNotification);
        http.setIdentifier (identifier);
    }
}

void TriggerSettings::editorShown (juce::Label*, juce::TextEditor& editor)
{
    // The label shows its text centred, but the editor is left-aligned while the text is typed.
    editor.setJustification (juce::Justification::centredLeft);
}

void TriggerSettings::buttonClicked (juce::Button* button)
{
    if (button == &oscToggle)
        applyOscSettings();
    else if (button == &httpToggle)
        httpSettings().enabled = httpToggle.getToggleState();
    else if (button == &logToggle)
        setLogging (logToggle.getToggleState(), false);
    else if (button == &webToggle)
        applyWebSettings();
}

void TriggerSettings::setLogging (bool on, bool toggleOnly)
{
    // The flag and the toggle follow in both modes; with toggleOnly any current logger is left as
    // it is.
    logFlag = on;
    logToggle.setToggleState (on, juce::dontSendNotification);
    if (toggleOnly)
        return;

    if (on)
    {
        // An absolute sub-folder makes the framework's default logger write into the user folder.
        logger.reset (juce::FileLogger::createDefaultAppLogger (logFolder.getFullPathName() + "/", "log.orvog",
                                                                "ORVIX Mirevo", logSizeLimit));
        juce::Logger::setCurrentLogger (logger.get());
        return;
    }

    // The current logger is cleared before the FileLogger is destroyed, so juce::Logger never
    // holds a deleted object.
    juce::Logger::setCurrentLogger (nullptr);
    logger.reset();
}

juce::String TriggerSettings::filterIdentifier (const juce::String& text)
{
    // retainCharacters keeps only the listed characters and keeps their order.
    return text.retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-");
}

void TriggerSettings::setActive (bool active)
{
    // The timer runs only when there is a delivery to read; one refresh at once keeps the first
    // 500 ms from showing stale text.
    if (active && delivery != nullptr)
    {
        refreshDeliveryStatus();
        startTimer (statusPeriodMs);
    }
    else
    {
        stopTimer();
    }
}

void TriggerSettings::refreshDeliveryStatus()
{
    if (delivery == nullptr)
    {
        httpStatus.setText ({}, juce::dontSendNotification);
        return;
    }

    const auto s = delivery->getStatus();
    // A fresh delivery gives "Last delivered: never", "Last error: none" and "Events dropped: 0
    // Waiting: 0" on three lines; the dropped count is passed as int64 to the String constructor.
    const auto text = "Last delivered: " + (s.lastSuccess.isEmpty() ? juce::String ("never") : s.lastSuccess + " (" + juce::String (s.lastSuccessEvents) + " events)") + "\nLast error: " + (s.lastError.isEmpty() ? juce::String ("none") : s.lastError) + "\nEvents dropped: " + juce::String ((juce::int64) s.dropped) + "    Waiting: " + juce::String (s.waiting);
    // The label is set only when the text differs from what it already shows.
    if (httpStatus.getText() != text)
        httpStatus.setText (text, juce::dontSendNotification);
}
