// The checks a saved state passes before JUCE's readers see it: the host state's XML text, the LV2
// state string and JUCE's private section of a VST3 state, each with what JUCE itself writes (which
// must pass) beside crafted data of the shapes that break JUCE's readers (which must not).
#include "framework/processor/guards/RivetStateGuards.h"

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace RivetStateGuards;

namespace
{
// Returns an empty string when `times` is zero or less, so `nested(1)` below is the root alone.
std::string repeat(const std::string& s, int times)
{
    std::string r;
    for (int i = 0; i < times; ++i)
        r += s;
    return r;
}

/// `depth` nested elements, the outermost the state's root.
std::string nested(int depth)
{
    // The root counts as level 1, so `depth - 1` inner elements are opened and then closed again:
    // `nested(8)` is the root and seven `<a>`, and `nested(9)` is one level more. The root carries
    // a valid parameter value, so depth is the one thing that can get the text refused.
    return "<MYPLUGINSETTINGS _1=\"0.5\">" + repeat("<a>", depth - 1) + repeat("</a>", depth - 1)
           + "</MYPLUGINSETTINGS>";
}

// One row of the two XML tables below. Both loops read it the same way: the text goes through
// `checkStateXml`, and `refusal` decides which of two expectations applies.
struct XmlCase
{
    const char* what;
    // Held as a std::string and not a C string, because some rows carry a zero byte inside the
    // text and are built with an explicit length, such as 8 for `<r/>`, the zero byte and `<a>`.
    std::string text;
    // Matched as a substring, so the wording around the fragment may change freely, while a change
    // to the fragment itself has to be made in the rows too.
    const char* refusal; ///< a part of the expected reason; nullptr when the text is accepted
};

// Copies the bytes out, as the stream owns its buffer and takes it along when it is destroyed;
// `sectionOf` relies on this when it returns from its local stream.
std::vector<unsigned char> bytesOf(const juce::MemoryOutputStream& out)
{
    const auto* p = static_cast<const unsigned char*>(out.getData());
    return {p, p + out.getDataSize()};
}

// Serialises with JUCE's own writer, so the accepted sections and the ones that nest too deep have
// a genuine layout. Sections with false counts can't be made this way and are spelt out byte by
// byte further down.
std::vector<unsigned char> sectionOf(const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream(out);
    return bytesOf(out);
}
} // namespace

// Runs a table of whole texts through `checkStateXml`. Where a text has more than one thing wrong
// with it, the row also pins which refusal is reported first, so reordering the checks can break a
// row although the text is still refused.
TEST(StateGuards, XmlTextsAcceptedAndRefused)
{
    // The lock states hold quotes written as `&quot;` and the MIDI map holds brackets and commas,
    // so the accepted row covers references and punctuation inside attribute values as well as the
    // bare structure.
    const std::string state =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS _0=\"1.0\" _1=\"0.3\"><PluginState "
        "LastPresetRecorded=\"3f2a\" ParameterLockStates=\"{&quot;0&quot;:false}\" MidiMap=\"[[[1,7],5]]\"/>"
        "</MYPLUGINSETTINGS>";
    // The depth rows pin how levels are counted. Two hundred self-closed siblings followed by
    // seven nested `<a>` pass, so a self-closed element must give its level back. `<r>`, seven
    // `<a>` and `<b/>` make nine levels, so a self-closed element still counts while it is open;
    // that text is never closed either, and nesting has to be the reason given. A `/>` inside
    // quotes must not end a tag, or nine open elements would look like siblings.
    const XmlCase cases[] = {
        {"a state as JUCE writes it", state, nullptr},
        {"comments, instructions, CDATA, single quotes and references",
         "<!-- c --><?pi x?><MYPLUGINSETTINGS\n\t_1 = "
         "'0.5'\r\nx=\"&amp;&lt;&#10;&#x41;&#x10FFFF;&quot;\"><![CDATA[<a><b>]]>"
         "text &gt; &apos;<!-- <a> --></MYPLUGINSETTINGS>",
         nullptr},
        {"eight levels", nested(8), nullptr},
        {"nine levels", nested(9), "nest deeper than 8"},
        {"thirty thousand levels", nested(30000), "nest deeper than 8"},
        {"self-closed elements between",
         "<r>" + repeat("<a/><a x='1' />", 100) + repeat("<a>", 7) + repeat("</a >", 7) + "</r>", nullptr},
        {"\"/>\" inside values closes nothing", "<r>" + repeat("<a x=\"/>\" y='/>'>", 9) + "</r>",
         "nest deeper than 8"},
        {"a self-closed element beyond eight levels", "<r>" + repeat("<a>", 7) + "<b/>", "nest deeper than 8"},
        {"comments and instructions after the root", "<r/>\n<!-- c --> <?pi x?>\n", nullptr},
        // Cut short: JUCE's parser takes a root cut inside its start tag with the attributes read
        // so far, one cut after an opening quote with an empty value (which reads as 0).
        {"cut right after an attribute's opening quote",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MYPLUGINSETTINGS _2=\"0.9\" _5=\"", "cut short inside a tag"},
        {"cut after '='", "<MYPLUGINSETTINGS _2=\"0.9\" _5=", "cut short inside a tag"},
        {"cut inside a value", "<MYPLUGINSETTINGS _2=\"0.9\" _5=\"0.", "cut short inside a tag"},
        {"cut before '>'", "<MYPLUGINSETTINGS _2=\"0.9\"", "cut short inside a tag"},
        {"cut before \"/>\" ends", "<MYPLUGINSETTINGS _2=\"0.9\"/", "cut short inside a tag"},
        {"cut after the start tag", "<MYPLUGINSETTINGS _2=\"0.9\">", "root element is not closed"},
        {"cut inside a child", "<MYPLUGINSETTINGS _2=\"0.9\"><PluginState A=\"1\"", "cut short inside a tag"},
        {"cut after a child", "<MYPLUGINSETTINGS _2=\"0.9\"><PluginState A=\"1\"/>", "root element is not closed"},
        {"cut inside the end tag", "<MYPLUGINSETTINGS _2=\"0.9\"></MYPLUGINSETT", "cut short inside a tag"},
        {"cut inside the declaration", "<?xml version=\"1.0\" enc", "cut short inside the XML declaration"},
        {"cut inside an instruction", "<?pi x", "cut short inside a processing instruction"},
        {"cut inside a comment", "<r><!-- c </r>", "cut short inside a comment"},
        {"cut inside a CDATA section", "<r><![CDATA[ x </r>", "cut short inside a CDATA section"},
        {"empty", "", "no root element"},
        {"only a declaration", "<?xml version=\"1.0\"?> ", "no root element"},
        // Not well-formed.
        {"an end tag closing another element", "<r><a></r></a>", "closes no element of that name"},
        {"an end tag without a name", "<r></ ></r>", "malformed end tag"},
        {"text before the root", "x<r/>", "text outside its root element"},
        {"an end tag first", "</r><r/>", "text outside its root element"},
        {"a second root", "<r/><r/>", "more than its root element"},
        {"text after the root", "<r/>&bogus;<!DOCTYPE", "more than its root element"},
        {"a declaration not at the start", " <?xml version=\"1.0\"?><r/>", "not at its start"},
        {"a declaration inside the root", "<r><?xml version=\"1.0\"?></r>", "not at its start"},
        {"one attribute twice", "<r _5=\"0.1\" _2=\"1\" _5=\"0.9\"/>", "one attribute twice"},
        {"'<' in a value", "<r x=\"<a>\"/>", "'<' inside an attribute value"},
        {"\"]]>\" in text", "<r>a]]>b</r>", "\"]]>\" in its text"},
        {"\"--\" inside a comment", "<r><!-- a -- b --></r>", "'--' inside a comment"},
        {"a name starting with a digit", "<r><1a/></r>", "without a name"},
        {"attributes without white space between", "<r a='1'b='2'/>", "stray character"},
        {"a document type declaration", "<!DOCTYPE r [<!ENTITY e \"<a><a>\">]><r>&e;</r>", "document type"},
        {"an unknown entity", "<r>&e;</r>", "no known character reference"},
        {"an entity naming markup", "<r>&<a><a>;</r>", "no known character reference"},
        {"an '&' in a value", "<r x=\"a&b\"/>", "no known character reference"},
        {"a surrogate reference", "<r x=\"&#xD800;\"/>", "numeric character reference"},
        {"a reference to zero", "<r x=\"&#0;\"/>", "numeric character reference"},
        {"a reference out of range", "<r x=\"&#x110000;\"/>", "numeric character reference"},
        {"nine hex digits", "<r x=\"&#x000000041;\"/>", "numeric character reference"},
        {"a reference without ';'", "<r x=\"&#65\"/>", "numeric character reference"},
        {"an invalid byte at the end of a value", std::string("<r _2=\"0.5\xF4\x00", 12), "UTF-8"},
        {"a zero byte", std::string("<r/>\0<a>", 8), "zero byte"},
        {"an overlong form", "<r x=\"\xC0\x80\"/>", "UTF-8"},
        {"an encoded surrogate", "<r x=\"\xED\xA0\x80\"/>", "UTF-8"},
        {"a lone continuation byte", "<r x=\"\x80\"/>", "UTF-8"},
        {"a character cut short", "<r x=\"\xE2\x82\"/>", "UTF-8"},
        {"a byte above F4", "<r x=\"\xF5\x80\x80\x80\"/>", "UTF-8"},
        {"a value without quotes", "<r x=1>", "without quotes"},
        {"an attribute without a value", "<r x>", "without a value"},
        {"a quote without '='", "<r x\"<a><a>\">", "without a value"},
        {"a tag inside a tag", "<r <!-- --> x='1'>", "stray character"},
        {"a name with a non-ASCII letter", "<r\xC3\xA9/>", "stray character"},
        {"a tag without a name", "<r><='1'/></r>", "without a name"},
    };
    // The rows are independent and the expectations don't abort, so one run reports all the rows
    // that fail.
    for (const XmlCase& c : cases)
    {
        // Adds the row's description to a failure message, which would otherwise show just the
        // refusal and not the text it came from.
        SCOPED_TRACE(c.what);
        // The text is handed over with its length, so a zero byte inside it reaches the check and
        // doesn't end the text early.
        const std::string refusal = checkStateXml(c.text);
        // An empty refusal means accepted. For a refused row, searching an empty refusal for the
        // fragment gives npos, so a text that is wrongly accepted fails here as surely as one
        // refused for another reason.
        if (c.refusal == nullptr)
            EXPECT_EQ(refusal, "");
        else
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
}

// XML 1.0's own rules where JUCE's parser reads more than well-formed XML: control characters,
// references spelt otherwise than XML spells them, the declaration and instruction targets.
TEST(StateGuards, OnlyWellFormedXmlIsAccepted)
{
    // Several rows come in pairs that mark a boundary: U+FFFD passes while its neighbours U+FFFE
    // and U+FFFF don't, and references to tab, line feed and carriage return pass while `&#1;`
    // doesn't. Letter case matters in names and in the hex prefix: `&Quot;` and `&#X41;` are
    // refused, yet `&#xa;` with a small hex digit is taken.
    const XmlCase cases[] = {
        {"a declaration as JUCE writes it", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<r/>", nullptr},
        {"a declaration with single quotes and standalone",
         "<?xml version='1.1' encoding='utf-8' standalone='yes' ?><r/>", nullptr},
        {"a declaration without a version", "<?xml encoding=\"UTF-8\"?><r/>", "malformed XML declaration"},
        {"a declaration of version 2", "<?xml version=\"2.0\"?><r/>", "malformed XML declaration"},
        {"a declaration with a stray word", "<?xml version=\"1.0\" x?><r/>", "malformed XML declaration"},
        {"a declaration with a bad encoding name", "<?xml version=\"1.0\" encoding=\"8bit\"?><r/>",
         "malformed XML declaration"},
        {"a declaration in capitals", "<?XML version=\"1.0\"?><r/>", "not at its start"},
        {"an instruction named xml", "<r><?xMl x?></r>", "not at its start"},
        {"an instruction without a target", "<r><? x?></r>", "without a target"},
        {"an instruction with a stray character", "<r><?pi<x?></r>", "malformed processing instruction"},
        {"a control character in a value", "<r x=\"a\x01b\"/>", "control character"},
        {"a control character in text", "<r>\x1f</r>", "control character"},
        {"a form feed", "<r>\x0c</r>", "control character"},
        {"tab, line feed and carriage return", "<r x=\"\t\n\r\">\t\n\r</r>", nullptr},
        {"U+FFFE", "<r x=\"\xEF\xBF\xBE\"/>", "noncharacter"},
        {"U+FFFF", "<r>\xEF\xBF\xBF</r>", "noncharacter"},
        {"U+FFFD", "<r>\xEF\xBF\xBD</r>", nullptr},
        {"&Quot;", "<r x=\"&Quot;\"/>", "no known character reference"},
        {"&AMP;", "<r>&AMP;</r>", "no known character reference"},
        {"&#X41;", "<r x=\"&#X41;\"/>", "numeric character reference"},
        {"a reference to a control character", "<r x=\"&#1;\"/>", "numeric character reference"},
        {"a reference to U+FFFE", "<r x=\"&#xFFFE;\"/>", "numeric character reference"},
        {"a reference to a tab", "<r x=\"&#9;&#xa;&#13;\"/>", nullptr},
    };
    for (const XmlCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A noncharacter or control character is refused both as raw bytes and as a numeric
        // reference, but with different messages, so the two paths through the check need their
        // own rows.
        const std::string refusal = checkStateXml(c.text);
        if (c.refusal == nullptr)
            EXPECT_EQ(refusal, "");
        else
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
}

// A parameter's value ('_' and its number, on the root and on the comparison's slots) is taken only
// as the number the plug-in writes: JUCE's reader would make "abc", "", "1e" or "0x1" a number (0,
// 0, 1 and 0) and set the parameter to it. Out-of-range finite numbers stay for the restore to
// limit; other attributes are not numbers to check.
TEST(StateGuards, ParameterValuesAreNumbersAsThePluginWritesThem)
{
    // Needs no refusal text per row, since a bad value has one message whatever is wrong with it.
    struct Case
    {
        std::string value;
        bool accepted;
    };
    // The spelling is judged before references are resolved: `&#49;` stands for the digit 1 and is
    // still refused. The two ends of the range differ as well: `1e-999` is too small for a double
    // and is taken, while `1e999` is too large for a finite one and is refused. An exponent may
    // have a sign and leading zeros, but a capital E, a leading plus, a bare point or white space
    // on either side is refused.
    const Case cases[] = {
        {"0.0", true},
        {"1.0", true},
        {"0.5", true},
        {"0.6666666865348816", true},
        {"1", true},
        {"-0.0", true},
        {"1e-6", true},
        {"1.5e7", true},
        {"2.5e-10", true},
        {"1e-999", true},
        // What older JUCE versions wrote through C++'s stream output.
        {"1e-06", true},
        {"1e+06", true},
        {"0.50000000000000000000", true},
        // Finite but out of range: limited by the restore, as before.
        {"1.5", true},
        {"-3", true},
        {"99999999999999999999999", true},
        {"abc", false},
        {"", false},
        {"1e", false},
        {"1e+", false},
        {"1,5", false},
        {"  5", false},
        {"5 ", false},
        {"0x1", false},
        {"+1", false},
        {".5", false},
        {"5.", false},
        {"1E5", false},
        {"- 1", false},
        {"--1", false},
        {"nan", false},
        {"inf", false},
        {"-inf", false},
        {"1e999", false},
        {"-1e999", false},
        {"0.5abc", false},
        {"&#49;", false},
        {"1&#10;", false},
        {"\t1", false},
    };
    // Each value is tried in three places: as a second attribute after a valid `_0`, in single
    // quotes, and on a `Slot` two levels below the root. A check that stopped at the first
    // attribute, at double quotes or at the root would fail one of them.
    for (const Case& c : cases)
        for (const std::string& form :
             {"<MYPLUGINSETTINGS _0=\"1.0\" _5=\"" + c.value + "\"/>", "<MYPLUGINSETTINGS _0='" + c.value + "'/>",
              "<MYPLUGINSETTINGS><Comparison><Slot Name=\"A\" _17=\"" + c.value
                  + "\"/></Comparison></MYPLUGINSETTINGS>"})
        {
            // The whole text serves as the trace, because a row has no description and the same
            // value appears in three forms.
            SCOPED_TRACE(form);
            const std::string refusal = checkStateXml(form);
            if (c.accepted)
                EXPECT_EQ(refusal, "");
            else
                EXPECT_NE(refusal.find("is not a number as the plug-in writes one"), std::string::npos) << refusal;
        }
    // Names that are not a parameter's are not numbers to check.
    for (const char* other : {"<r _=\"abc\"/>", "<r _5x=\"abc\"/>", "<r x5=\"abc\"/>", "<r Shown=\"abc\"/>"})
        EXPECT_EQ(checkStateXml(other), "") << other;
}

// Whatever value JUCE writes for a parameter is taken: the plug-in's own states always pass.
TEST(StateGuards, EveryValueJuceWritesIsTaken)
{
    // Chosen for their spelling: both signs of zero, values close to 1e-5 and 1e6, very large and
    // very small magnitudes, the smallest positive double (4.9e-324), and 0.30000000000000004,
    // which takes 17 significant digits to tell apart from 0.3.
    std::vector<double> values{0.0,      -0.0,        1.0,  0.5,   1e-5,    1e-6,     9.99999e-6, 1e6,
                               999999.5, 123456789.0, -3.5, 1e300, -1e-300, 4.9e-324, 0.1,        0.30000000000000004};
    // A fixed seed gives the same values on each run, so a failure can be repeated.
    juce::Random random(72);
    for (int i = 0; i < 20000; ++i)
    {
        // A float widened to double shows its rounding, which gives long decimals such as the
        // 0.6666666865348816 of the test above.
        values.push_back(double(random.nextFloat()));
        // The range's end is exclusive, so the exponents run from -30 to 29. That keeps the
        // product well inside what a float can hold, and the cast can't turn it into infinity,
        // which the check would refuse.
        values.push_back(double(float(random.nextDouble() * std::pow(10.0, random.nextInt({-30, 30})))));
    }
    // The assertion inside ends the test at the first value refused, which keeps one formatting
    // problem from printing thousands of failures.
    for (const double v : values)
    {
        juce::XmlElement root("MYPLUGINSETTINGS");
        // Passing the double itself leaves the formatting to JUCE; formatting it here would test
        // the spelling of this file instead.
        root.setAttribute("_3", v);
        const std::string text = root.toString().toStdString();
        ASSERT_EQ(checkStateXml(text), "") << text;
    }
}

// Checks the binary frame around the XML: a four-byte magic number, a four-byte length, the text
// and a final zero byte. `hostStateText` has to settle the frame before it reads the text, and
// then reports the text's own faults through the same refusal.
TEST(StateGuards, HostStateBlobs)
{
    const std::string text = "<MYPLUGINSETTINGS _1=\"0.5\"/>";
    // The declared length is a separate argument and isn't taken from `body`, so that a row can
    // declare more or less than it holds. `nul` controls the final zero byte, which the length
    // doesn't count.
    auto blob = [&](std::uint32_t magic, std::uint32_t length, const std::string& body, bool nul = true) {
        std::vector<unsigned char> b;
        // Writes both header fields with the lowest byte first, whatever the byte order of the
        // machine: 0x21324356 becomes 56 43 32 21.
        for (std::uint32_t v : {magic, length})
            for (int k = 0; k < 4; ++k)
                b.push_back(static_cast<unsigned char>(v >> (8 * k)));
        b.insert(b.end(), body.begin(), body.end());
        if (nul)
            b.push_back(0);
        return b;
    };
    constexpr std::uint32_t magic = 0x21324356;
    // The text has 28 bytes, so the well-formed blob has 8 + 28 + 1 = 37.
    const auto length = std::uint32_t(text.size());
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* refusal;
    };
    // With 28 bytes of text and the zero byte, 29 bytes follow the header. `length + 2` declares
    // 30 and runs past the end; `length + 1` fits but takes the zero byte into the text; `length -
    // 5` keeps 23 bytes and ends inside the quoted value. The two huge lengths guard the
    // arithmetic: 2^31 is negative as a signed 32-bit number, and adding the header's 8 to 2^32 -
    // 1 in 32 bits would wrap to 7 and seem to fit.
    const Case cases[] = {
        {"as JUCE writes it", blob(magic, length, text), nullptr},
        {"without the final zero byte", blob(magic, length, text, false), nullptr},
        {"eight bytes", blob(magic, 0, "", false), "too short"},
        {"another magic number", blob(0x21324357, length, text), "magic number"},
        {"no text", blob(magic, 0, text), "declares 0 bytes"},
        {"a length beyond the data", blob(magic, length + 2, text), "declares"},
        {"a length of 2^31", blob(magic, 0x80000000u, text), "declares"},
        {"a length of 2^32 - 1", blob(magic, 0xFFFFFFFFu, text), "declares"},
        // JUCE's parser takes it as a root whose "_1" is "0." (the state restored in part).
        {"a text cut inside a value", blob(magic, length - 5, text), "cut short inside a tag"},
        {"a text with a zero byte", blob(magic, length + 1, text), "zero byte"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const HostStateText checked = hostStateText(c.bytes.data(), c.bytes.size());
        if (c.refusal == nullptr)
        {
            EXPECT_EQ(checked.refusal, "");
            EXPECT_EQ(checked.text, std::string_view(text).substr(0, checked.text.size()));
            // The returned text is a view into the caller's blob, starting after the two header
            // fields, and not a copy; whoever uses it must keep the blob alive. The casts make the
            // two pointer types comparable and have a failure print addresses and not characters.
            EXPECT_EQ(static_cast<const void*>(checked.text.data()), c.bytes.data() + 8);
        }
        else
            EXPECT_NE(checked.refusal.find(c.refusal), std::string::npos) << checked.refusal;
    }
    // A null pointer must be refused even when the size claims there are bytes to read.
    EXPECT_NE(hostStateText(nullptr, 100).refusal, "");
}

// Round trip against JUCE's encoder: random bytes are encoded by JUCE, decoded by
// `decodeStateString` and compared with the block they came from.
TEST(StateGuards, StateStringsDecodeAsJuceWritesThem)
{
    juce::Random random(4141);
    // Each character carries six bits, so how the last one is filled depends on the size modulo 3.
    // The sizes 0 to 8 go through each remainder several times, and the two larger ones do it over
    // a longer text.
    for (int size : {0, 1, 2, 3, 4, 5, 6, 7, 8, 100, 5003})
    {
        juce::MemoryBlock block{std::size_t(size)};
        random.fillBitsRandomly(block.getData(), block.getSize());
        // JUCE's form isn't standard base64: it starts with the byte count in decimal and a point,
        // and has its own alphabet, so another encoder can't stand in for it here.
        const juce::String text = block.toBase64Encoding();
        std::string refusal;
        // The size includes the terminating zero byte, which `getNumBytesAsUTF8` leaves out. The
        // refusal test below passes sizes without one, so the decoder has to accept both.
        const auto decoded = decodeStateString(text.toRawUTF8(), text.getNumBytesAsUTF8() + 1, refusal);
        EXPECT_EQ(refusal, "") << size;
        // Asserted, so that a wrong size stops the test before the contents are compared.
        ASSERT_EQ(decoded.size(), block.getSize()) << size;
        EXPECT_EQ(juce::MemoryBlock(decoded.data(), decoded.size()), block) << size;
    }
}

// Pins both halves of the contract: a refusal names its reason, and no bytes come back with it, so
// a caller can't pick up a partly decoded state.
TEST(StateGuards, StateStringsRefused)
{
    // Five bytes are 40 bits, which take seven characters of six bits with two bits to spare. One
    // character fewer holds 36 bits and can't give five bytes; one more is refused too, because
    // the count has to match exactly.
    juce::MemoryBlock five("abcde", 5);
    const std::string valid = five.toBase64Encoding().toStdString(); // "5." and 7 characters
    struct Case
    {
        const char* what;
        std::string text;
        const char* refusal;
    };
    // Twenty nines exceed even a 64-bit integer, so the limit must hold while the digits are being
    // read, not after. 2147483647 is within the limit, but four characters can't supply that many
    // bytes, and the mismatch has to be what refuses it. A zero byte ends the text, so `5.ab` is
    // reported as too short for five bytes and not as a character outside the alphabet.
    const Case cases[] = {
        {"JUCE's own", valid, nullptr},
        {"white space between characters", valid.substr(0, 4) + " \n" + valid.substr(4), nullptr},
        {"a negative length", "-1.", "does not start with a length"},
        {"twenty digits", "99999999999999999999.", "more than 2147483647"},
        {"2^31", "2147483648.", "more than 2147483647"},
        {"2^31 - 1 over a short text", "2147483647.AAAA", "declares 2147483647 bytes"},
        {"a sign", "+5." + valid.substr(2), "does not start with a length"},
        {"no length", "." + valid.substr(2), "does not start with a length"},
        {"no '.'", "5", "does not start with a length"},
        {"empty", "", "does not start with a length"},
        {"one character short", valid.substr(0, valid.size() - 1), "declares 5 bytes"},
        {"one character more", valid + "A", "declares 5 bytes"},
        {"a character outside the alphabet", "5.ab$defg", "outside its alphabet"},
        {"a zero byte cuts the text", std::string("5.ab\0defg", 9), "declares 5 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string refusal;
        const auto decoded = decodeStateString(c.text.data(), c.text.size(), refusal);
        if (c.refusal == nullptr)
        {
            EXPECT_EQ(refusal, "");
            // Both accepted rows must give the same five bytes, which shows that the white space
            // is skipped and not decoded.
            EXPECT_EQ(std::string(decoded.begin(), decoded.end()), "abcde");
        }
        else
        {
            EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
            EXPECT_TRUE(decoded.empty());
        }
    }
    std::string refusal;
    EXPECT_TRUE(decodeStateString(nullptr, 10, refusal).empty());
    EXPECT_NE(refusal, "");
}

// Passes trees written by JUCE through `checkPrivateSection`, then reads the same bytes back with
// JUCE, so that acceptance is shown on sections which really hold the tree.
TEST(StateGuards, PrivateSectionsAsJuceWritesThem)
{
    juce::ValueTree bypass("JUCEPrivateData");
    bypass.setProperty("Bypass", true, nullptr);
    // Has a property for each kind of value the check must be able to step over. One whose size it
    // got wrong would throw off the reading of what follows it.
    juce::ValueTree rich("JUCEPrivateData");
    rich.setProperty("Bypass", false, nullptr);
    rich.setProperty("int", 7, nullptr);
    // 2^40 doesn't fit in 32 bits, so this can't be mistaken for the plain int above.
    rich.setProperty("int64", juce::int64(1) << 40, nullptr);
    rich.setProperty("double", 0.25, nullptr);
    rich.setProperty("text", juce::String::fromUTF8("gr\xC3\xBC\xC3\x9F"), nullptr);
    // The explicit size keeps the leading zero byte from ending the data.
    rich.setProperty("binary", juce::var(juce::MemoryBlock("\0\1\2", 3)), nullptr);
    rich.setProperty("array", juce::Array<juce::var>{1, "two", juce::Array<juce::var>{3.0, false}}, nullptr);
    rich.setProperty("nothing", juce::var(), nullptr);
    // A ValueTree is a handle to shared data: `chain` points at the same node as `rich`, so
    // children appended through it end up in `rich`.
    juce::ValueTree chain = rich;
    // Starts at 2 because `rich` is level 1 itself. The last child sits exactly at
    // `maxStateNesting`, the deepest level still accepted.
    for (int depth = 2; depth <= maxStateNesting; ++depth)
    {
        juce::ValueTree child("Child");
        child.setProperty("depth", depth, nullptr);
        chain.appendChild(child, nullptr);
        chain = child;
    }
    // The default-constructed tree is the invalid, empty one; its section must pass and read back
    // as equivalent too.
    for (const juce::ValueTree& tree : {bypass, rich, juce::ValueTree()})
    {
        const auto section = sectionOf(tree);
        EXPECT_EQ(checkPrivateSection(section.data(), section.size()), "") << tree.toXmlString();
        EXPECT_TRUE(juce::ValueTree::readFromData(section.data(), section.size()).isEquivalentTo(tree));
    }
    // No data at all is accepted here, unlike in the two tests above, where a null pointer comes
    // with a size greater than zero.
    EXPECT_EQ(checkPrivateSection(nullptr, 0), "");
}

TEST(StateGuards, PrivateSectionsRefused)
{
    // Crafted sections: the type "P", then what each case declares.
    auto crafted = [](std::initializer_list<int> tail) {
        // The type name ends with a zero byte, and the tail starts at the property count. A number
        // is written as its byte count followed by that many bytes, lowest first: 4, 0xFF, 0xFF,
        // 0xFF, 0x7F is 2147483647, and a single 0 is zero.
        std::vector<unsigned char> b{'P', 0};
        for (int v : tail)
            b.push_back(static_cast<unsigned char>(v));
        return b;
    };
    std::vector<unsigned char> tooDeep;
    {
        // `at` starts as a second handle to `root` and moves down with each child, while `root`
        // keeps hold of the whole tree for writing.
        juce::ValueTree root("P"), at = root;
        // Adds as many children as there are levels allowed; with the root that makes one level
        // too many.
        for (int depth = 1; depth <= maxStateNesting; ++depth)
        {
            juce::ValueTree child("C");
            at.appendChild(child, nullptr);
            at = child;
        }
        tooDeep = sectionOf(root);
    }
    std::vector<unsigned char> deepArrays;
    {
        juce::var value = 1;
        // Wraps the number in as many arrays as the limit has levels. Placed in a property of one
        // tree, that is already expected to be refused.
        for (int depth = 1; depth <= maxStateNesting; ++depth)
            value = juce::Array<juce::var>{value};
        juce::ValueTree root("P");
        root.setProperty("a", value, nullptr);
        deepArrays = sectionOf(root);
    }
    struct Case
    {
        const char* what;
        std::vector<unsigned char> bytes;
        const char* refusal;
    };
    // The false counts must be caught from the few bytes that are there, before anything loops
    // over or allocates what they declare. In the array row, 1, 6 gives the value's size: one
    // marker byte and the five bytes of the array's length. That size is true, so the false length
    // has to be found inside the value.
    const Case cases[] = {
        // 2^31 - 1 properties: JUCE's reader loops over them all on an exhausted stream.
        {"2^31 - 1 properties", crafted({4, 0xFF, 0xFF, 0xFF, 0x7F, 0}), "property count of 2147483647"},
        // One property "B" holding an array that declares 2^31 - 1 values.
        {"an array of 2^31 - 1 values", crafted({1, 1, 'B', 0, 1, 6, 7, 4, 0xFF, 0xFF, 0xFF, 0x7F}),
         "array length of 2147483647"},
        {"binary of 2^31 - 2 bytes", crafted({1, 1, 'B', 0, 4, 0xFF, 0xFF, 0xFF, 0x7F, 8, 1, 2}), "declares"},
        {"a string longer than the section", crafted({1, 1, 'B', 0, 1, 9, 5, 'x', 0}), "declares"},
        {"2^31 - 1 children", crafted({0, 4, 0xFF, 0xFF, 0xFF, 0x7F}), "child count of 2147483647"},
        {"a number of 2^31", crafted({4, 0, 0, 0, 0x80, 0}), "out of range"},
        {"a number of five bytes", crafted({5, 1, 1, 1, 1, 1}), "malformed number"},
        {"cut inside a number", crafted({4, 1}), "ends inside a number"},
        {"cut inside a name", crafted({1, 1, 'B'}), "ends inside a string"},
        {"an int cut short", crafted({1, 1, 'B', 0, 1, 5, 1, 1, 2}), "declares"},
        {"a name that is not UTF-8", crafted({1, 1, 0xF4, 0, 0}), "not valid text"},
        {"trees nested beyond the limit", tooDeep, "nest deeper than 8"},
        {"arrays nested beyond the limit", deepArrays, "nest deeper than 8"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string refusal = checkPrivateSection(c.bytes.data(), c.bytes.size());
        // Each row here expects a refusal, so there is no branch for accepted sections; the ones
        // that pass follow after the loop.
        EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
    }
    // Where JUCE's reader stops early (a negative count, an empty name or type), nothing more is
    // read and the section passes.
    for (const auto& stops : {crafted({0x81, 1}), crafted({1, 1, 0, 0}), crafted({0, 1, 1, 0, 0xFF})})
        EXPECT_EQ(checkPrivateSection(stops.data(), stops.size()), "");
}
