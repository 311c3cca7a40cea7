// The text tests' surroundings, set before any font is looked up: their own fontconfig file and a
// support folder with the two text fonts (HALDEN_TEXT_FONTS=present) or an empty one (absent).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace
{
class TextTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* fonts = std::getenv("HALDEN_TEXT_FONTS");
        const bool present = fonts != nullptr && std::strcmp(fonts, "present") == 0;
        setenv("FONTCONFIG_FILE", HALDEN_FONTCONFIG_FILE, 1);
        setenv("XDG_DATA_HOME", present ? HALDEN_TEXT_FONTS_PRESENT_DIR : HALDEN_TEXT_FONTS_ABSENT_DIR, 1);
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new TextTestEnvironment);
} // namespace
