// A support folder of the test's own: XDG_DATA_HOME pointed at a fresh folder under the one CTest
// gives (or the system's temporary folder), removed with everything in it at the end, so tests that
// run at once never share a translations file and no test touches a user's files. The text fonts
// installed in the given folder are linked into the fresh one, so that text drawn meanwhile is set
// in them too. A test built with HALDEN_SUPPORT_TREE (the build's shipped support files) can install
// the real translations there.
#pragma once

#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

class SupportFolderFixture
{
public:
    SupportFolderFixture()
    {
        const char* base = std::getenv("XDG_DATA_HOME");
        std::filesystem::path root =
            base != nullptr && base[0] == '/' ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
        std::filesystem::create_directories(root);
        std::string pattern = (root / "support-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        if (base != nullptr)
            previous = base;
        hadPrevious = base != nullptr;
        const std::filesystem::path fonts = root / "Tarnwell" / ".assets";
        if (std::filesystem::is_directory(fonts))
        {
            std::filesystem::create_directories(folder / "Tarnwell");
            std::filesystem::create_directory_symlink(fonts, folder / "Tarnwell" / ".assets");
        }
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
    }
    ~SupportFolderFixture()
    {
        if (hadPrevious)
            setenv("XDG_DATA_HOME", previous.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    /// Where the translations file is looked for.
    std::filesystem::path translationsFile() const { return folder / "Tarnwell" / "v3.15.0" / "0002_i18n.gz"; }

    /// Writes `bytes` as the translations file.
    void writeTranslations(const std::string& bytes) const
    {
        std::filesystem::create_directories(translationsFile().parent_path());
        std::ofstream out(translationsFile(), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }

#ifdef HALDEN_SUPPORT_TREE
    /// Copies the support files the build ships (the translations of the labels) into this folder,
    /// where the install step puts them in a user's.
    void installShippedFiles() const
    {
        std::filesystem::copy(HALDEN_SUPPORT_TREE, folder,
                              std::filesystem::copy_options::recursive
                                  | std::filesystem::copy_options::overwrite_existing);
    }
#endif

    /// One gzip member holding `text`.
    static std::string gzip(const std::string& text)
    {
        z_stream zs{};
        deflateInit2(&zs, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&zs, uLong(text.size())) + 64, '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        zs.avail_in = uInt(text.size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = uInt(out.size());
        deflate(&zs, Z_FINISH);
        out.resize(zs.total_out);
        deflateEnd(&zs);
        return out;
    }

    std::filesystem::path folder;

private:
    std::string previous;
    bool hadPrevious = false;
};
