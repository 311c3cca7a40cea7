// Where the maker's shared support folder lives on this platform. The product tables name files in
// that folder by their macOS paths ("/Library/Application Support/Tarnwell/..."); every reader opens
// them through `resolveSupportPath`, which maps the folder prefix onto the user's data folder:
// $XDG_DATA_HOME/Tarnwell/ when that variable is set to an absolute path, otherwise
// $HOME/.local/share/Tarnwell/. The rest of the path is kept as it stands.
//
// Threads: any thread; reads the environment at each call and allocates the returned text.
#pragma once

#include <string>
#include <string_view>

/// The support-folder prefix the product tables use.
inline constexpr std::string_view supportFolderPrefix = "/Library/Application Support/Tarnwell/";

/// The user's support folder with a trailing '/', or an empty text when neither XDG_DATA_HOME
/// (absolute) nor HOME is set, in which case no support file can be found.
std::string supportFolder();

/// `path` with the support-folder prefix replaced by `supportFolder()`. A path outside the
/// support folder comes back unchanged; a path inside it comes back empty when there is no
/// support folder. An empty path stays empty.
std::string resolveSupportPath(std::string_view path);
