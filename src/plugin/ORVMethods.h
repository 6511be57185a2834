#pragma once

#include <string>

// Shared helpers of the plug-in's editor.

// Reads one of the four offset fields (0 hours, 1 minutes, 2 seconds, 3 the
// part below a second in the clock mode's unit) the way std::stoi reads:
// leading white space, an optional sign, digits, anything after ignored. An
// accepted value sets `fieldValue`, for field 3 also `offsetMs`, and
// `changed`; a rejected one (no number, out of range) touches nothing, so the
// field shows its previous value again.
void setOffset (const std::string& text, int field, int fps, int clockMode,
                int& fieldValue, int& offsetMs, bool& changed);
