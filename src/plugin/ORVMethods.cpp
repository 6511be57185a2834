#include "plugin/ORVMethods.h"

#include "core/SenderFields.h"
#include "core/TextParsing.h"

void setOffset (const std::string& text, int field, int fps, int clockMode,
                int& fieldValue, int& offsetMs, bool& changed)
{
    // The same rules as a sender's offset fields in the program, so that an
    // offset typed here means there what it means here.
    if (field < (int) OffsetField::hours || field > (int) OffsetField::subSecond)
        return;

    const auto typed = juce::String::fromUTF8 (text.c_str());
    const auto ms = offsetFieldMs ((OffsetField) field, typed, clockMode, fps);
    if (! ms.has_value())
        return;

    fieldValue = *parseLeadingInteger (typed);
    if (field == (int) OffsetField::subSecond)
        offsetMs = *ms;
    changed = true;
}
