#include "XmlFileReader.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
XmlFileRead refusal (const juce::String& reason)
{
    XmlFileRead r;
    r.outcome = XmlFileRead::Outcome::refused;
    r.reason = reason;
    return r;
}

// Index just past the first occurrence of `token` at or after `from`; `size` when absent.
size_t skipPast (const char* d, size_t size, size_t from, const char* token)
{
    const auto length = std::strlen (token);
    for (auto i = from; i + length <= size; ++i)
        if (std::memcmp (d + i, token, length) == 0)
            return i + length;
    return size;
}

bool startsWith (const char* d, size_t size, size_t at, const char* token)
{
    const auto length = std::strlen (token);
    return at + length <= size && std::memcmp (d + at, token, length) == 0;
}

// Index just past the '>' that ends a tag or declaration opened at `from`,
// stepping over quoted values and, for a document type, its [ ] subset.
size_t skipTag (const char* d, size_t size, size_t from, bool& selfClosing)
{
    int brackets = 0;
    char quote = 0;
    selfClosing = false;
    for (auto i = from; i < size; ++i)
    {
        const auto c = d[i];
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == '"' || c == '\'')
            quote = c;
        else if (c == '[')
            ++brackets;
        else if (c == ']' && brackets > 0)
            --brackets;
        else if (c == '>' && brackets == 0)
        {
            selfClosing = i > from && d[i - 1] == '/';
            return i + 1;
        }
    }
    return size;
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
int nestingDepth (const char* d, size_t size, int limit)
{
    int depth = 0, deepest = 0;
    for (size_t i = 0; i < size && deepest <= limit;)
    {
        if (d[i] != '<')
        {
            ++i;
            continue;
        }

        bool selfClosing = false;
        if (startsWith (d, size, i, "<!--"))
            i = skipPast (d, size, i + 4, "-->");
        else if (startsWith (d, size, i, "<![CDATA["))
            i = skipPast (d, size, i + 9, "]]>");
        else if (startsWith (d, size, i, "<?"))
            i = skipPast (d, size, i + 2, "?>");
        else if (startsWith (d, size, i, "<!"))
            i = skipTag (d, size, i + 2, selfClosing);
        else if (startsWith (d, size, i, "</"))
        {
            depth = std::max (0, depth - 1);
            i = skipTag (d, size, i + 2, selfClosing);
        }
        else
        {
            i = skipTag (d, size, i + 1, selfClosing);
            if (! selfClosing)
                deepest = std::max (deepest, ++depth);
            else
                deepest = std::max (deepest, depth + 1);
        }
    }
    return deepest;
}

XmlFileRead parse (const char* data, size_t size)
{
    if (size > (size_t) maximumSize)
        return refusal ("is larger than " + juce::String (maximumSize / (1024 * 1024)) + " MB");

    if (declaresEntities (data, size))
        return refusal ("declares entities");

    if (nestingDepth (data, size, maximumDepth) > maximumDepth)
        return refusal ("nests elements more than " + juce::String (maximumDepth) + " deep");

    XmlFileRead r;
    // The framework's parser walks text by UTF-8 sequence lengths: invalid
    // bytes can send it past the end of a comment or a processing instruction
    // and into an endless loop. Such a file is simply no document.
    if (! juce::CharPointer_UTF8::isValidString (data, (int) size))
    {
        r.outcome = XmlFileRead::Outcome::unparsable;
        return r;
    }

    r.xml = juce::XmlDocument (juce::String::createStringFromData (data, (int) size)).getDocumentElement();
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
