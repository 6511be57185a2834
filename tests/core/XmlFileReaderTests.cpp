/*
 * Tests XmlFileReader at three levels. read() takes a path, and the test checks it on things that
 * are not regular files, on oversized, too deep or entity-declaring documents, and on ordinary
 * ones. checkShape() sorts raw text as well-formed, malformed or too deep. parse() takes bytes
 * directly and must return on inputs that once hung the framework's parser. Each result carries an
 * outcome, an xml tree only when parsed, and a reason only when refused.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "core/XmlFileReader.h"
#include "support/TempFolder.h"

namespace
{
// Wraps depth nested a elements in a Config root, so the tree is depth + 1 levels deep; nested (2)
// gives <Config><a><a></a></a></Config>.
std::string nested (int depth)
{
    std::string s = "<Config>";
    for (int i = 0; i < depth; ++i)
        s += "<a>";
    for (int i = 0; i < depth; ++i)
        s += "</a>";
    return s + "</Config>";
}
} // namespace

TEST (XmlFileReader, RefusesWhatIsNoRealFileAndReadsWhatIs)
{
    TempFolder temp;
    using O = XmlFileRead::Outcome;

    const auto fifo = temp.child ("fifo.orvmv");
    // A named pipe exists on disk but is no regular file, so read() must refuse it rather than
    // wait for a writer.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // Writes the text to a new child file and returns it, so each case can be built inline; a
    // failed write is reported but the case still runs.
    const auto write = [&] (const char* name, const std::string& text)
    {
        const auto f = temp.child (name);
        EXPECT_TRUE (f.replaceWithData (text.data(), text.size()));
        return f;
    };

    // Built to mislead a scanner: tag-like text in a comment, '/>' and '>' inside quoted values,
    // and a tag in CDATA, yet only two elements may come out.
    const auto real = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- <x><y><z> --><Config><leftBlock Name="Generator 1" Mode="1"/><sender Name="a/>b" ip='>'/><![CDATA[<p><q>]]></Config>)";

    struct Case
    {
        const char* name;
        juce::File file;
        O outcome;
    };
    // maximumDepth - 1 nested elements plus the root is the deepest accepted. The oversized value
    // alone is maximumSize bytes before the tag is added. Only absent paths report missing; empty
    // and non-XML files are unparsable, not refused.
    const Case cases[] = {
        { "nested100000", write ("nested.orvmv", nested (100'000)), O::refused },
        { "nestedJustDeepEnough", write ("deep.orvmv", nested (XmlFileReader::maximumDepth - 1)), O::parsed },
        { "nestedOneTooDeep", write ("deeper.orvmv", nested (XmlFileReader::maximumDepth)), O::refused },
        { "devZero", juce::File ("/dev/zero"), O::refused },
        { "fifo", fifo, O::refused },
        { "oversized", write ("big.orvmv", "<Config Name=\"" + std::string ((size_t) XmlFileReader::maximumSize, 'x') + "\"/>"), O::refused },
        { "directory", temp.get(), O::refused },
        { "entityDeclaration", write ("entity.orvmv", "<!DOCTYPE Config [<!ENTITY e \"<a>&e;</a>\">]><Config>&e;</Config>"), O::refused },
        { "missing", temp.child ("none.orvmv"), O::missing },
        { "belowAMissingFolder", temp.child ("none/x.orvmv"), O::missing },
        { "notXml", write ("text.orvmv", "hello"), O::unparsable },
        { "empty", [&]
          { const auto f = temp.child ("empty.orvmv"); EXPECT_TRUE (f.create()); return f; }(),
          O::unparsable },
        { "realDocument", write ("real.orvmv", real), O::parsed },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto r = XmlFileReader::read (c.file);
        // Casting to int lets gtest print a mismatched outcome as a number, with the reason beside
        // it.
        EXPECT_EQ ((int) r.outcome, (int) c.outcome) << r.reason;
        // Only a parsed outcome comes with a tree and only a refusal with a reason, so missing and
        // unparsable results carry neither.
        EXPECT_EQ (r.xml != nullptr, c.outcome == O::parsed);
        EXPECT_EQ (r.reason.isNotEmpty(), c.outcome == O::refused);
    }

    const auto parsed = XmlFileReader::read (temp.child ("real.orvmv"));
    ASSERT_NE (parsed.xml, nullptr);
    juce::StringArray tags;
    // Text children such as whitespace are skipped, so the joined tags show every element the
    // parse produced.
    for (auto* e : parsed.xml->getChildIterator())
        if (! e->isTextElement())
            tags.add (e->getTagName());
    EXPECT_EQ (tags.joinIntoString (" "), "leftBlock sender") << "comments and CDATA hide no elements";
    EXPECT_EQ (parsed.xml->getChildByName ("sender")->getStringAttribute ("Name"), "a/>b");
}

// Found by fuzzing: invalid UTF-8 around a processing instruction sent the
// framework's XML parser into an endless loop.
TEST (XmlFileReader, InvalidUtf8IsNoDocumentAndNeverHangs)
{
    // parse() receives these bytes directly, bypassing the file checks; the test passes only if
    // the call returns, with unparsable and no tree.
    const std::string text = "<Config><leftBlock Name=\"Gen\xa4\x8d\x9e\x8bor 1\" Mode=\"1\"/\xff\xff\xff\xff\xff\xff\xff\xff\xff<?xml version=\"1.0\" encoding=\"UTF-\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff><!-- c --><![CDATA[<x>]]></Confi8\"?>g\n\n<Conf>ig>\n  <l";
    const auto r = XmlFileReader::parse (text.data(), text.size());
    EXPECT_EQ ((int) r.outcome, (int) XmlFileRead::Outcome::unparsable);
    EXPECT_EQ (r.xml, nullptr);
}

// What the framework's parser must never see (some of it made it loop
// forever), next to the forms real files take.
TEST (XmlFileReader, OnlyWellFormedTextReachesTheParser)
{
    using S = XmlFileReader::XmlShape;
    struct Case
    {
        const char* name;
        std::string text;
        S shape;
    };
    const Case cases[] = {
        { "programsOwnForm", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<Config width=\"1286\">\r\n  <leftBlock Name=\"G &amp; 1\" Mode='1'/>\r\n</Config>\r\n", S::wellFormed },
        { "commentsOutsideCdataReferencesInside", "<!-- x --><a>t&#60;<![CDATA[<b>]]></a><!-- y -->", S::wellFormed },
        { "piThenTextInside", "<n><n>?2?>\r<?xm?>\n\t8rs\n2</n>2</n>", S::wellFormed },
        { "commentInside", "<a><!-- x -->t</a>", S::wellFormed },
        { "doubleHyphenInComment", "<a><!-- x -- y --></a>", S::malformed },
        { "commentEndingInHyphen", "<a><!-- x ---></a>", S::malformed },
        { "declarationInside", "<a><?xml version=\"1.0\"?></a>", S::malformed },
        { "piWithoutTarget", "<a><? x?></a>", S::malformed },
        { "piTargetRunningIntoText", "<a><?x\"?></a>", S::malformed },
        { "emptyRoot", "<Config/>", S::wellFormed },
        { "byteOrderMark", "\xef\xbb\xbf<a/>", S::wellFormed },
        { "doubleOpen", "<<?"
                        "?>mn>A\n111<?"
                        "?>m1<H1<H1000)0",
          S::malformed },
        { "unclosed", "<a><b></b>", S::malformed },
        { "mismatchedClose", "<a><b></a></b>", S::malformed },
        { "textAfterRoot", "<a/>b", S::malformed },
        { "twoRoots", "<a/><b/>", S::malformed },
        { "unquotedAttribute", "<a b=c/>", S::malformed },
        { "lessThanInAttribute", "<a b=\"<\"/>", S::malformed },
        { "bareAmpersand", "<a>&</a>", S::malformed },
        { "referenceInAttribute", "<a b=\"x &amp; &#60; y\"/>", S::wellFormed },
        // The framework's parser reads such a reference up to the next ';', past the quote.
        { "bareAmpersandInAttribute", "<a b=\"07&UU=\"/><!-- ; -->", S::malformed },
        { "unterminatedComment", "<a><!-- </a>", S::malformed },
        { "unterminatedPi", "<?xml <a/>", S::malformed },
        { "doctype", "<!DOCTYPE a><a/>", S::malformed },
        { "nul", std::string ("<a>\0</a>", 8), S::malformed },
        { "controlCharacters", "<n-><?\"?>\n\x1a<:\n e=\"2\"/><n->n-></n->\x02</n->\n\n", S::malformed },
        { "empty", "", S::malformed },
        { "tooDeep", nested (XmlFileReader::maximumDepth), S::tooDeep },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The limit passed is the one read() uses, so nested (maximumDepth) is tooDeep here just
        // as read() refuses it.
        EXPECT_EQ ((int) XmlFileReader::checkShape (c.text.data(), c.text.size(), XmlFileReader::maximumDepth), (int) c.shape);
    }
}

// Hand-annotated documents: comments and processing instructions between and
// around the elements (the forms that made the framework's parser loop among
// them) read as the same elements without them.
TEST (XmlFileReader, CommentsAndProcessingInstructionsInsideAreRead)
{
    const std::string annotated = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Config>\r\n"
                                  "  <!-- stage left -->\r\n  <leftBlock Name=\"Gen 1\" Mode=\"1\"/>\r\n"
                                  "  <?editor fold?>text<!-- x -->more<?y?>\r\n"
                                  "  <sender Name=\"Out\"><!-- inside a child --></sender>\r\n"
                                  "  <![CDATA[<!-- kept as text -->]]>\r\n</Config>\r\n";
    const auto r = XmlFileReader::parse (annotated.data(), annotated.size());
    ASSERT_EQ ((int) r.outcome, (int) XmlFileRead::Outcome::parsed);
    ASSERT_NE (r.xml, nullptr);

    juce::StringArray tags;
    juce::String text;
    for (auto* e : r.xml->getChildIterator())
    {
        if (e->isTextElement())
            text += e->getText();
        else
            tags.add (e->getTagName());
    }
    EXPECT_EQ (tags.joinIntoString (" "), "leftBlock sender");
    EXPECT_EQ (r.xml->getChildByName ("leftBlock")->getStringAttribute ("Name"), "Gen 1");
    // "textmore" appears only if the comment between the two text runs was dropped without leaving
    // anything behind.
    EXPECT_TRUE (text.contains ("textmore")) << text;
    EXPECT_TRUE (text.contains ("<!-- kept as text -->")) << "CDATA is not markup";

    const std::string hung = "<n><n>?2?>\r<?xm?>\n\t8rs\n2</n>2</n>";
    const auto fuzzed = XmlFileReader::parse (hung.data(), hung.size());
    EXPECT_EQ ((int) fuzzed.outcome, (int) XmlFileRead::Outcome::parsed);
}

// Found by fuzzing: a bare '&' in an attribute value made the framework's
// parser read on to the next ';' and loop there.
TEST (XmlFileReader, ABareAmpersandInAnAttributeIsNoDocumentAndNeverHangs)
{
    // The seed is loaded from the source tree's corpus; if it cannot be read the test stops at the
    // assert instead of parsing nothing.
    const auto seed = juce::File (MIREVO_SOURCE_DIR).getChildFile ("fuzz/corpus/SettingsReader/ampersand-in-attribute");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (seed.loadFileAsData (bytes));
    const auto r = XmlFileReader::parse (static_cast<const char*> (bytes.getData()), bytes.getSize());
    EXPECT_EQ ((int) r.outcome, (int) XmlFileRead::Outcome::unparsable);
}
