#include "XmlFileReader.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
XmlFileRead refusal (const juce::String& reason)
{
    XmlFileRead r;
    r.outcome = XmlFileRead::Outcome::refused;
    r.reason = reason;
    return r;
}

bool startsWith (const char* d, size_t size, size_t at, const char* token)
{
    const auto length = std::strlen (token);
    return at + length <= size && std::memcmp (d + at, token, length) == 0;
}

// The framework's parser reads an entity whose text starts with '<' as
// elements, recursively and without bound (an entity may name itself). The
// program never writes a document type, so any entity declaration is refused.
bool declaresEntities (const char* d, size_t size)
{
    static constexpr char token[] = "<!entity";
    constexpr size_t length = sizeof (token) - 1;
    for (size_t i = 0; i + length <= size; ++i)
    {
        size_t k = 0;
        while (k < length && std::tolower ((unsigned char) d[i + k]) == token[k])
            ++k;
        if (k == length)
            return true;
    }
    return false;
}

class FileHandle
{
public:
    explicit FileHandle (int fdToOwn) noexcept
        : fd (fdToOwn)
    {
    }
    ~FileHandle()
    {
        if (fd >= 0)
            ::close (fd);
    }
    FileHandle (const FileHandle&) = delete;
    FileHandle& operator= (const FileHandle&) = delete;

    const int fd;
};
} // namespace

namespace XmlFileReader
{
XmlShape checkShape (const char* d, size_t size, int depthLimit,
                     std::vector<std::pair<size_t, size_t>>* markupInside)
{
    size_t i = 0;
    const auto at = [&] (const char* token)
    { return startsWith (d, size, i, token); };
    const auto skipSpace = [&]
    {
        while (i < size && (d[i] == ' ' || d[i] == '\t' || d[i] == '\r' || d[i] == '\n'))
            ++i;
    };
    const auto isNameStart = [] (char c)
    { return std::isalpha ((unsigned char) c) || c == '_' || c == ':'; };
    const auto isNameChar = [&] (char c)
    { return isNameStart (c) || std::isdigit ((unsigned char) c) || c == '-' || c == '.'; };
    // Steps past `close`; false (at the end) when it never comes.
    const auto skipTo = [&] (const char* close)
    {
        const auto length = std::strlen (close);
        for (auto k = i; k + length <= size; ++k)
            if (std::memcmp (d + k, close, length) == 0)
            {
                i = k + length;
                return true;
            }
        i = size;
        return false;
    };
    // Comments and processing instructions, as they may stand outside the root.
    const auto skipMisc = [&]
    {
        for (;;)
        {
            skipSpace();
            if (at ("<?"))
            {
                i += 2;
                if (! skipTo ("?>"))
                    return false;
            }
            else if (at ("<!--"))
            {
                i += 4;
                if (! skipTo ("-->"))
                    return false;
            }
            else
                return true;
        }
    };

    // A character or entity reference at '&': steps past its ';'.
    const auto skipReference = [&]
    {
        const auto start = ++i;
        if (i < size && d[i] == '#')
            ++i;
        while (i < size && std::isalnum ((unsigned char) d[i]))
            ++i;
        if (i >= size || d[i] != ';' || i == start)
            return false;
        ++i;
        return true;
    };

    std::vector<std::pair<size_t, size_t>> open; // name start and length of each open element

    // XML allows no control characters but tab and line ends; the framework's
    // parser can loop forever on them.
    for (size_t k = 0; k < size; ++k)
        if ((unsigned char) d[k] < 0x20 && d[k] != '\t' && d[k] != '\r' && d[k] != '\n')
            return XmlShape::malformed;

    if (startsWith (d, size, 0, "\xef\xbb\xbf"))
        i = 3;
    if (! skipMisc() || i >= size || d[i] != '<')
        return XmlShape::malformed;

    for (;;)
    {
        if (i >= size)
            return XmlShape::malformed;

        if (at ("</"))
        {
            i += 2;
            const auto nameStart = i;
            while (i < size && isNameChar (d[i]))
                ++i;
            const auto length = i - nameStart;
            skipSpace();
            if (open.empty() || i >= size || d[i] != '>' || length != open.back().second || std::memcmp (d + nameStart, d + open.back().first, length) != 0)
                return XmlShape::malformed;
            ++i;
            open.pop_back();
            if (open.empty())
                break;
        }
        else if (at ("<!--"))
        {
            // Hand-annotated documents carry these; well-formed means no "--" inside.
            const auto start = i;
            i += 4;
            const auto bodyStart = i;
            if (! skipTo ("-->"))
                return XmlShape::malformed;
            for (auto k = bodyStart; k + 1 < i - 3; ++k)
                if (d[k] == '-' && d[k + 1] == '-')
                    return XmlShape::malformed;
            if (i - 3 > bodyStart && d[i - 4] == '-')
                return XmlShape::malformed;
            if (markupInside != nullptr)
                markupInside->emplace_back (start, i - start);
        }
        else if (at ("<?"))
        {
            // A processing instruction names its target, and "xml" is reserved
            // for the declaration before the root.
            const auto start = i;
            i += 2;
            const auto targetStart = i;
            if (i >= size || ! isNameStart (d[i]))
                return XmlShape::malformed;
            while (i < size && isNameChar (d[i]))
                ++i;
            if (i - targetStart == 3 && std::tolower ((unsigned char) d[targetStart]) == 'x' && std::tolower ((unsigned char) d[targetStart + 1]) == 'm' && std::tolower ((unsigned char) d[targetStart + 2]) == 'l')
                return XmlShape::malformed;
            if (! at ("?>") && (i >= size || (d[i] != ' ' && d[i] != '\t' && d[i] != '\r' && d[i] != '\n')))
                return XmlShape::malformed;
            if (! skipTo ("?>"))
                return XmlShape::malformed;
            if (markupInside != nullptr)
                markupInside->emplace_back (start, i - start);
        }
        else if (at ("<![CDATA["))
        {
            i += 9;
            if (! skipTo ("]]>"))
                return XmlShape::malformed;
        }
        else if (d[i] == '<')
        {
            ++i;
            const auto nameStart = i;
            if (i >= size || ! isNameStart (d[i]))
                return XmlShape::malformed;
            while (i < size && isNameChar (d[i]))
                ++i;
            const auto nameLength = i - nameStart;

            bool empty = false;
            for (;;)
            {
                const auto before = i;
                skipSpace();
                if (at ("/>"))
                {
                    i += 2;
                    empty = true;
                    break;
                }
                if (at (">"))
                {
                    ++i;
                    break;
                }
                if (i == before || i >= size || ! isNameStart (d[i]))
                    return XmlShape::malformed;
                while (i < size && isNameChar (d[i]))
                    ++i;
                skipSpace();
                if (i >= size || d[i] != '=')
                    return XmlShape::malformed;
                ++i;
                skipSpace();
                if (i >= size || (d[i] != '"' && d[i] != '\''))
                    return XmlShape::malformed;
                const auto quote = d[i++];
                while (i < size && d[i] != quote && d[i] != '<' && d[i] != 0)
                {
                    // The framework's parser reads a reference up to the next ';',
                    // past the closing quote if need be: it must end as XML says.
                    if (d[i] != '&')
                        ++i;
                    else if (! skipReference())
                        return XmlShape::malformed;
                }
                if (i >= size || d[i] != quote)
                    return XmlShape::malformed;
                ++i;
            }

            if (! empty)
            {
                open.emplace_back (nameStart, nameLength);
                if ((int) open.size() > depthLimit)
                    return XmlShape::tooDeep;
            }
            else if (open.empty())
                break;
        }
        else if (d[i] == '&')
        {
            if (! skipReference())
                return XmlShape::malformed;
        }
        else if (d[i] == 0 || open.empty())
        {
            return XmlShape::malformed;
        }
        else
        {
            ++i;
        }
    }

    if (! skipMisc())
        return XmlShape::malformed;
    return i == size ? XmlShape::wellFormed : XmlShape::malformed;
}

XmlFileRead parse (const char* data, size_t size)
{
    if (size > (size_t) maximumSize)
        return refusal ("is larger than " + juce::String (maximumSize / (1024 * 1024)) + " MB");

    if (declaresEntities (data, size))
        return refusal ("declares entities");

    std::vector<std::pair<size_t, size_t>> markupInside;
    const auto shape = checkShape (data, size, maximumDepth, &markupInside);
    if (shape == XmlShape::tooDeep)
        return refusal ("nests elements more than " + juce::String (maximumDepth) + " deep");

    XmlFileRead r;
    // The framework's parser loops forever on some malformed text (a '<'
    // that opens no tag before a processing instruction) and walks text by
    // UTF-8 sequence lengths, so invalid bytes can carry it past the end of a
    // comment into the same loop. It only ever sees well-formed UTF-8.
    if (shape == XmlShape::malformed || ! juce::CharPointer_UTF8::isValidString (data, (int) size))
    {
        r.outcome = XmlFileRead::Outcome::unparsable;
        return r;
    }

    if (markupInside.empty())
    {
        r.xml = juce::XmlDocument (juce::String::createStringFromData (data, (int) size)).getDocumentElement();
    }
    else
    {
        // Comments and processing instructions carry nothing the program
        // reads; without them the text means the same to every reader.
        std::string text;
        text.reserve (size);
        size_t from = 0;
        for (const auto& [start, length] : markupInside)
        {
            text.append (data + from, start - from);
            from = start + length;
        }
        text.append (data + from, size - from);
        r.xml = juce::XmlDocument (juce::String::createStringFromData (text.data(), (int) text.size())).getDocumentElement();
    }
    r.outcome = r.xml != nullptr ? XmlFileRead::Outcome::parsed : XmlFileRead::Outcome::unparsable;
    return r;
}

XmlFileRead read (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return {};

    // Non-blocking, so that opening a FIFO cannot wait for a writer.
    FileHandle handle (::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (handle.fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? XmlFileRead {} : refusal ("cannot be opened (" + juce::String (std::strerror (errno)) + ")");

    struct stat info
    {
    };
    if (::fstat (handle.fd, &info) != 0 || ! S_ISREG (info.st_mode))
        return refusal ("is not a regular file");
    if (info.st_size > maximumSize)
        return refusal ("is larger than " + juce::String (maximumSize / (1024 * 1024)) + " MB");

    // One byte more than allowed, in case the file grew since fstat.
    juce::HeapBlock<char> buffer ((size_t) maximumSize + 1);
    size_t used = 0;
    while (used < (size_t) maximumSize + 1)
    {
        const auto got = ::read (handle.fd, buffer.getData() + used, (size_t) maximumSize + 1 - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refusal ("cannot be read (" + juce::String (std::strerror (errno)) + ")");
        if (got == 0)
            break;
        used += (size_t) got;
    }

    return parse (buffer.getData(), used);
}
} // namespace XmlFileReader
