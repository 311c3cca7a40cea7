#include "platform/paths/TNWSupportPaths.h"

#include <cstdlib>

std::string supportFolder()
{
    // An XDG variable that is relative must be ignored (XDG Base Directory rules), so a stray
    // value never makes the plug-in read files relative to the host's working folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/')
    {
        std::string folder = xdg;
        if (folder.back() != '/')
            folder += '/';
        return folder + "Tarnwell/";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
    {
        std::string folder = home;
        if (folder.back() != '/')
            folder += '/';
        return folder + ".local/share/Tarnwell/";
    }
    return {};
}

std::string resolveSupportPath(std::string_view path)
{
    if (!path.starts_with(supportFolderPrefix))
        return std::string(path);
    const std::string folder = supportFolder();
    if (folder.empty())
        return {};
    return folder + std::string(path.substr(supportFolderPrefix.size()));
}
