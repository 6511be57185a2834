#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

// Reads the program's XML files (settings, workspace documents, the audio
// configuration) without trusting them: only a regular file below a size no
// real file reaches is read, and nesting deeper than any real file is refused
// before the framework's recursive parser sees it, as are entity
// declarations (which that parser expands into elements without bound). So
// a FIFO, a device such as /dev/zero, a directory, a huge file or a deeply
// nested one can neither block, exhaust memory nor overflow the stack. Text
// that is not well-formed UTF-8 XML is no document and never reaches that
// parser either: it loops forever on some malformed text.
struct XmlFileRead
{
    enum class Outcome
    {
        missing,    // nothing at that path: the caller falls back silently
        refused,    // not read at all; `reason` says why
        unparsable, // read, but not well-formed XML
        parsed
    };

    Outcome outcome = Outcome::missing;
    std::unique_ptr<juce::XmlElement> xml;
    juce::String reason;
};

namespace XmlFileReader
{
// A workspace of hundreds of modules takes a few hundred kilobytes.
constexpr juce::int64 maximumSize = 4 * 1024 * 1024;
// Real files nest three levels; the framework's parser recurses per level.
constexpr int maximumDepth = 64;

XmlFileRead read (const juce::File& file);

// The checks and the parse of text already in memory (what `read` shares
// with a fuzzer).
XmlFileRead parse (const char* data, size_t size);

enum class XmlShape
{
    wellFormed,
    malformed,
    tooDeep
};

// Whether the text is one well-formed element (with comments, processing
// instructions, CDATA and character references where XML allows them),
// checked without building anything and without recursion; stops once more
// than `depthLimit` elements are open. `markupInside`, when given, receives
// the start and length of every comment and processing instruction inside
// the root element: the framework's parser must not see those (it loops
// forever on some of them), so `parse` takes them out first.
XmlShape checkShape (const char* data, size_t size, int depthLimit,
                     std::vector<std::pair<size_t, size_t>>* markupInside = nullptr);
} // namespace XmlFileReader
