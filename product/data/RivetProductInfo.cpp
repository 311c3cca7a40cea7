/*
 * Hands out the product's constant texts and lists by const reference to function-local statics.
 * The language builds each static once, on the first call, even when threads race. Addresses are
 * composed by calling one another, so a base string is complete before anything built on it and is
 * destroyed after it.
 */
#include "product/data/RivetProductInfo.h"

namespace
{
// The comma expression calls each accessor for its side effect, so these statics exist once this
// file's initialisers have run; hostMeterList is not among them and is built at its first call.
[[maybe_unused]] const bool builtAtLoad =
    (productName(), productVersion(), productCode(), productIdentifier(), makerSiteUrl(), faqCopyPasteUrl(),
     productPageUrl(), manualUrl(), productUrlWords(), variableTextFontPath(), secondTextFontPath(), cjkTextFontPath(),
     translationsPath(), alternateDisplayNames(), true);
} // namespace

const std::string& productName()
{
    static const std::string s = "Halden Compressor";
    return s;
}

const std::string& productVersion()
{
    static const std::string s = "3.15.0";
    return s;
}

const std::string& productCode()
{
    static const std::string s = "KT3X";
    return s;
}

const std::string& productIdentifier()
{
    static const std::string s = "5d0c7a3e-91b4-4f2a-8e6d-3b1f0c9a7e42";
    return s;
}

const std::string& makerSiteUrl()
{
    static const std::string s = "https://tarnwell.example";
    return s;
}

const std::string& faqCopyPasteUrl()
{
    static const std::string s = makerSiteUrl() + "/faq#copypaste";
    return s;
}

const std::string& productPageUrl()
{
    static const std::string s = makerSiteUrl() + "/products/halden-comp";
    return s;
}

const std::string& manualUrl()
{
    // The version here is its own literal, not taken from productVersion.
    static const std::string s = productPageUrl() + "/manual/3.15";
    return s;
}

const std::vector<std::string>& productUrlWords()
{
    // Spelled separately from the same last segment in productPageUrl, so changing one leaves the
    // other behind.
    static const std::vector<std::string> words{"halden-comp"};
    return words;
}

const std::string& variableTextFontPath()
{
    static const std::string s = "/Library/Application Support/Tarnwell/.assets/.textv.1";
    return s;
}

const std::string& secondTextFontPath()
{
    static const std::string s = "/Library/Application Support/Tarnwell/.assets/.text2v.1";
    return s;
}

const std::string& cjkTextFontPath()
{
    static const std::string s = "/Library/Application Support/Tarnwell/.assets/.textcjk.1";
    return s;
}

const std::string& translationsPath()
{
    static const std::string s = "/Library/Application Support/Tarnwell/v3.15.0/0002_i18n.gz";
    return s;
}

const std::vector<std::string>& alternateDisplayNames()
{
    // Lengths are 23, 19, 4, 3, 2 and 1 characters; keep new names in descending order.
    static const std::vector<std::string> names{
        "Tnw Halden Compressor 3", "Halden Compressor 3", "KT 3", "KT3", "KT", "K"};
    return names;
}

const std::vector<RivetHostMeter>& hostMeterList()
{
    // The 2 is a RivetHostMeter kind, not a MeterId, though MeterId::GainReduction is also 2.
    static const std::vector<RivetHostMeter> meters{{"Gain Reduction", 2}};
    return meters;
}
