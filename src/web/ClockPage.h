#pragma once

#include <string>

// The live clocks' page, built into the program: one document for every
// address it answers (all clocks at "/", one clock at "/module/<name>"), its
// script and its style. The script shows what the event stream says and
// changes nothing in the program; it writes module names as text only.
namespace ClockPage
{
const std::string& html();
const std::string& script();
const std::string& style();
} // namespace ClockPage
