#include "app/TimecodeApplication.h"

START_JUCE_APPLICATION (TimecodeApplication)
