#pragma once

// What an input card hosts; the values are those stored in documents ("Mode").
enum class InputKind : int
{
    receiver = 0,
    generator = 1,
    dawLink = 2
};
