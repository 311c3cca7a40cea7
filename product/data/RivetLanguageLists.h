// The languages the product offers, as RivetLanguage::Language values (0 English ... 12 none).
//
// Threads: built on first use (and at load), never changed; any thread.
#pragma once

#include <vector>

/// Every language value, in the order a stored Language preference text is matched:
/// 0, 6, 3, 4, 5, 1, 2, 7, 11, 8, 9, 10, 12.
const std::vector<int>& allLanguages();

/// The languages of the interface, in the order of the Language menu: 0, 6, 3, 4, 5, 7, 1, 2, 8, 9.
const std::vector<int>& interfaceLanguages();
