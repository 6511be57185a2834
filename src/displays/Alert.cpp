#include "Alert.h"

namespace
{
// Message thread only.
Alert::Presenter& presenter()
{
    static Alert::Presenter p;
    return p;
}
} // namespace

namespace Alert
{
void show (const juce::String& title, const juce::String& message)
{
    if (presenter())
    {
        presenter() (title, message);
        return;
    }

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

void setPresenter (Presenter p)
{
    presenter() = std::move (p);
}
} // namespace Alert
