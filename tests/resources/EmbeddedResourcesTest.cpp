// The embedded resources: JUCE's lookup by name (hash × 31, first match), the three generated fonts
// (glyphs, stylistic set, tabular digits, CFF outlines, names and notices), and the generators
// giving the same bytes on a second run.
#include <BinaryData.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// Checks the resources compiled into the program from three sides: the lookup by name, the
// contents of the fonts as FreeType reads them, and the generators run again. The font tests open
// the embedded bytes through Face, stop if that fails, and then ask for glyphs, tables and name
// records. The generator test writes into a folder of its own and compares each result with the
// embedded bytes, so the build's output serves as the first run.
std::string readFile(const std::filesystem::path& path)
{
    // Binary mode and the stream buffer iterators take each byte as it is, white space included. A
    // file that cannot be opened gives an empty string, which then fails the comparison with the
    // embedded data.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The size is passed along because the data may contain zero bytes, at which a string made from
// the pointer alone would end.
std::string embedded(const char* data, int size) { return std::string(data, size_t(size)); }

/// A fresh empty folder under the test's temporary folder.
std::filesystem::path freshFolder(const std::string& name)
{
    // The process number keeps test runs going on at the same time out of each other's folder; a
    // leftover from an earlier process with the same number is removed first.
    const auto folder =
        std::filesystem::temp_directory_path() / ("halden-resources-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Owns a FreeType library and one face opened on the caller's bytes. FreeType reads from that
// memory without copying it, so the data must outlive the object. If opening fails, face is null,
// and the tests must check this before calling the methods.
class Face
{
public:
    Face(const char* data, int size)
    {
        FT_Init_FreeType(&library);
        FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data), size, 0, &face);
    }
    ~Face()
    {
        // The face goes first: FT_Done_FreeType also destroys the faces still open in its library,
        // so the opposite order would release this one twice.
        if (face != nullptr)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }
    bool hasOutline(FT_ULong codePoint) const
    {
        // Index 0 is the glyph for missing characters, which often has an outline of its own, so
        // it is ruled out before loading. A blank such as the space has no points and gives false
        // even though the font maps it.
        const FT_UInt g = FT_Get_Char_Index(face, codePoint);
        return g != 0 && FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE) == 0 && face->glyph->outline.n_points > 0;
    }
    FT_Pos advance(FT_ULong codePoint) const
    {
        // No size has been set on the face, so the glyph is loaded unscaled and the advance is in
        // font units, to be compared with units_per_EM.
        FT_Load_Char(face, codePoint, FT_LOAD_NO_SCALE);
        return face->glyph->advance.x;
    }
    std::string table(FT_ULong tag) const
    {
        // A length of 0 makes the first call report the table's size only; the second fills a
        // string of that size. A missing table gives an empty string.
        FT_ULong length = 0;
        if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0)
            return {};
        std::string bytes(length, '\0');
        FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(bytes.data()), &length);
        return bytes;
    }
    void expectOutlines(const std::vector<FT_ULong>& codePoints) const
    {
        for (FT_ULong c : codePoints)
            EXPECT_TRUE(hasOutline(c)) << std::hex << "U+" << c;
    }
    /// The source fonts' copyright and licence records, which the licence asks to keep.
    void expectNotices() const
    {
        for (FT_UShort id : {0, 13, 14})
            EXPECT_TRUE(hasName(id)) << id;
    }
    bool hasName(FT_UShort id) const
    {
        // The same name may be stored several times, for different platforms and languages; one
        // record that is not empty is enough.
        for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face); ++i)
        {
            FT_SfntName name;
            if (FT_Get_Sfnt_Name(face, i, &name) == 0 && name.name_id == id && name.string_len > 0)
                return true;
        }
        return false;
    }

    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

// The 23 code points that the numbers font and the symbols font must both cover: nine listed
// singly, without 0xE807, and seven each from 0xEB00 and 0xEC00.
std::vector<FT_ULong> unitCodePoints()
{
    std::vector<FT_ULong> codes{0xE800, 0xE801, 0xE802, 0xE803, 0xE804, 0xE805, 0xE806, 0xE808, 0xE809};
    for (FT_ULong c = 0; c < 7; ++c)
    {
        codes.push_back(0xEB00 + c);
        codes.push_back(0xEC00 + c);
    }
    return codes;
}

} // namespace

TEST(BinaryData, LookupByName)
{
    // Starts at -1 so that the 0 expected afterwards must have been written by the failed lookup.
    int size = -1;
    EXPECT_EQ(BinaryData::getNamedResource(nullptr, size), nullptr);
    EXPECT_EQ(size, 0);
    size = -1;
    EXPECT_EQ(BinaryData::getNamedResource("", size), nullptr);
    EXPECT_EQ(size, 0);

    // Compares addresses, not text: the lookup has to return the embedded array itself.
    EXPECT_EQ(BinaryData::getNamedResource("RvDrawing_json_gz", size), BinaryData::RvDrawing_json_gz);
    EXPECT_EQ(size, BinaryData::RvDrawing_json_gzSize);
    const std::string generated = readFile(std::filesystem::path(HALDEN_GENERATED_RESOURCE_DIR) / "RvDrawing.json.gz");
    EXPECT_EQ(embedded(BinaryData::RvDrawing_json_gz, size), generated);
    EXPECT_EQ(BinaryData::getNamedResource("RvDrawing.json.gz", size), nullptr);

    // The table order, names and file names.
    const char* const names[] = {"RvDrawing_json_gz", "TnwNumbersCompressed_ttf", "PluginSymbols_otf",
                                 "CustomEmbedFont_ttf"};
    const char* const files[] = {"RvDrawing.json.gz", "TnwNumbersCompressed.ttf", "PluginSymbols.otf",
                                 "CustomEmbedFont.ttf"};
    ASSERT_EQ(BinaryData::namedResourceListSize, 4);
    // The three lists run in parallel, so entry i of each must belong to the same resource.
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(BinaryData::namedResourceList[i], names[i]);
        EXPECT_STREQ(BinaryData::originalFilenames[i], files[i]);
        EXPECT_STREQ(BinaryData::getNamedResourceOriginalFilename(names[i]), files[i]);
    }
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename("Unknown_ttf"), nullptr);
    EXPECT_EQ(BinaryData::getNamedResourceOriginalFilename("PluginSymbols.otf"), nullptr);

    // Only the hash is compared: "…_h[" hashes like "…_gz" ('h' = 'g' + 1, '[' = 'z' - 31).
    EXPECT_EQ(BinaryData::getNamedResource("RvDrawing_json_h[", size), BinaryData::RvDrawing_json_gz);
    EXPECT_EQ(size, BinaryData::RvDrawing_json_gzSize);
}

TEST(EmbeddedFonts, NumbersFontGlyphsFeaturesAndNames)
{
    const Face f(BinaryData::TnwNumbersCompressed_ttf, BinaryData::TnwNumbersCompressed_ttfSize);
    ASSERT_NE(f.face, nullptr);
    EXPECT_STREQ(f.face->family_name, "TnwNumbersCompressed");
    EXPECT_TRUE(FT_IS_SFNT(f.face));
    EXPECT_FALSE(f.table(TTAG_glyf).empty()); // TrueType outlines

    std::vector<FT_ULong> required = unitCodePoints();
    for (FT_ULong c : {0xE104, 0xE110, 0xE111, 0xE113, 0xE114, 0xE118, 0xE11B, 0xE11C, 0xE11D, 0xE11E, 0xE11F, 0xE120,
                       0xE207, 0xE208, 0xE238, 0xE23A, 0xE23B, 0xE80A, 0xE80B, 0xE80C, 0xE80D, 0xE906, 0xE907, 0x2714,
                       0x266D, 0x266F, 0x2013, 0x2014, 0x201C, 0x201D, 0x2026, 0x2212, 0xE9,   0xFC})
        required.push_back(c);
    // Printable ASCII from the exclamation mark on; the space is left out because it has no
    // outline.
    for (FT_ULong c = 0x21; c <= 0x7E; ++c)
        required.push_back(c);
    f.expectOutlines(required);
    // The space and the thin space are blank, so only their mapping can be checked, not an
    // outline.
    EXPECT_NE(FT_Get_Char_Index(f.face, 0x20), 0u);
    EXPECT_NE(FT_Get_Char_Index(f.face, 0x2009), 0u);

    // Every figure must be as wide as the zero, so that a changing value does not shift the text
    // beside it.
    for (FT_ULong d = '1'; d <= '9'; ++d)
        EXPECT_EQ(f.advance(d), f.advance('0')) << char(d);
    // A compressed face: a figure at most about half an em wide, so that a value such as "-24.0dB"
    // fits its 51-px box at 17 px (a merely condensed face, at 0.63 em, does not).
    EXPECT_LE(double(f.advance('0')), 0.52 * double(f.face->units_per_EM));
    // Feature tags stand in the table as four plain bytes, so a search finds the stylistic set
    // without parsing. It shows that the feature is present, not which glyphs it replaces.
    const std::string gsub = f.table(TTAG_GSUB);
    EXPECT_NE(gsub.find("ss01"), std::string::npos);
    EXPECT_FALSE(f.table(TTAG_GPOS).empty()); // kerning kept
    f.expectNotices();
}

TEST(EmbeddedFonts, SymbolsFontIsCffWithUnitsAndMarks)
{
    const Face f(BinaryData::PluginSymbols_otf, BinaryData::PluginSymbols_otfSize);
    ASSERT_NE(f.face, nullptr);
    EXPECT_STREQ(f.face->family_name, "PluginSymbols");
    // OpenType files with CFF outlines begin with these four bytes; the table's tag below is
    // padded with a space to four characters.
    EXPECT_EQ(std::string(BinaryData::PluginSymbols_otf, 4), "OTTO");
    EXPECT_FALSE(f.table(FT_MAKE_TAG('C', 'F', 'F', ' ')).empty());
    std::vector<FT_ULong> required = unitCodePoints();
    required.insert(required.end(), {0x266F, 0x266D, 'A', 'D'});
    f.expectOutlines(required);
    f.expectNotices();
}

TEST(EmbeddedFonts, TextFontCoversLatin1)
{
    const Face f(BinaryData::CustomEmbedFont_ttf, BinaryData::CustomEmbedFont_ttfSize);
    ASSERT_NE(f.face, nullptr);
    EXPECT_STREQ(f.face->family_name, "CustomEmbedFont");
    // A few characters stand for the upper half of Latin-1, while the loop covers printable ASCII
    // in full.
    std::vector<FT_ULong> required{0xC0, 0xE9, 0xF1, 0xFF, 0xA9};
    for (FT_ULong c = 0x21; c <= 0x7E; ++c)
        required.push_back(c);
    f.expectOutlines(required);
    // The ellipsis lies outside Latin-1 and has to be absent here, although the numbers font must
    // have it.
    EXPECT_EQ(FT_Get_Char_Index(f.face, 0x2026), 0u);
    f.expectNotices();
}

// Equal bytes demand that nothing in the output depends on the moment of the run, such as the
// modification time that both a font's head table and a gzip header have room for.
TEST(Generators, SecondRunsGiveTheSameBytes)
{
    const auto fonts = freshFolder("fonts");
    const std::string command = std::string(HALDEN_PYTHON3) + " " + HALDEN_FONT_SCRIPT + " --sans " + HALDEN_DEJAVU_SANS
                                + " --condensed-bold " + HALDEN_DEJAVU_CONDENSED_BOLD + " --numbers "
                                + HALDEN_ROBOTO_CONDENSED_BOLD + " --out " + fonts.string();
    // Stops here if the script fails, as there would be no files to compare.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(readFile(fonts / "TnwNumbersCompressed.ttf"),
              embedded(BinaryData::TnwNumbersCompressed_ttf, BinaryData::TnwNumbersCompressed_ttfSize));
    EXPECT_EQ(readFile(fonts / "PluginSymbols.otf"),
              embedded(BinaryData::PluginSymbols_otf, BinaryData::PluginSymbols_otfSize));
    EXPECT_EQ(readFile(fonts / "CustomEmbedFont.ttf"),
              embedded(BinaryData::CustomEmbedFont_ttf, BinaryData::CustomEmbedFont_ttfSize));

    const auto drawing = fonts / "RvDrawing.json.gz";
    const std::string generate =
        std::string(HALDEN_DRAWING_GENERATOR) + " " + HALDEN_DEJAVU_CONDENSED_BOLD + " " + drawing.string();
    ASSERT_EQ(std::system(generate.c_str()), 0);
    EXPECT_EQ(readFile(drawing), embedded(BinaryData::RvDrawing_json_gz, BinaryData::RvDrawing_json_gzSize));

    // With the translations: the same description, and the translations file as the build ships it.
    const auto support = fonts / "support";
    // The same command with four more arguments, so the drawing must come out unchanged by the
    // additional work.
    const std::string withTranslations = generate + " " + HALDEN_TRANSLATIONS_TABLE + " " + HALDEN_CJK_FONT + " "
                                         + support.string() + " " + HALDEN_INTERFACE_TEXTS;
    // Removes the first run's drawing, so that the comparison below cannot pass on the old file.
    std::filesystem::remove(drawing);
    ASSERT_EQ(std::system(withTranslations.c_str()), 0);
    EXPECT_EQ(readFile(drawing), embedded(BinaryData::RvDrawing_json_gz, BinaryData::RvDrawing_json_gzSize));
    size_t shipped = 0;
    // Walks the shipped tree and looks for each file at the same relative path in the new output;
    // one that was not generated reads as empty and differs.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(HALDEN_SUPPORT_TREE))
        if (entry.is_regular_file())
        {
            ++shipped;
            const auto relative = std::filesystem::relative(entry.path(), HALDEN_SUPPORT_TREE);
            EXPECT_EQ(readFile(support / relative), readFile(entry.path())) << relative;
        }
    // An empty tree would pass the loop without a single comparison, so the number of files is
    // checked as well.
    EXPECT_EQ(shipped, 1u) << "the translations file";
    std::filesystem::remove_all(fonts);
}
