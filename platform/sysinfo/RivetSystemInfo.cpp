/*
 * Answers questions about the machine by trying sources in order and falling back when one has
 * nothing to give. System files are read under the root folder and trimmed; JUCE, uname and CPUID
 * supply the rest, partly through replaceable functions. Those functions are read without a lock,
 * so they have to be set before queries begin. One left unset counts as a source without an
 * answer.
 */
#include "platform/sysinfo/RivetSystemInfo.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cpuid.h>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/utsname.h>

RivetSystemInfo::RivetSystemInfo(std::string rootFolder) : root(std::move(rootFolder))
{
    // readFile looks at the last character of the root, so it must not be empty.
    if (root.empty())
        root = "/";
    kernelRelease = [] {
        utsname name{};
        return uname(&name) == 0 ? std::string(name.release) : std::string();
    };
    packageDescription = [](const std::string& path) {
        // A package carries its name; the version is the bundle's and has no source on Linux.
        return juce::File(path).getFileNameWithoutExtension().toStdString() + " ()";
    };
}

std::string RivetSystemInfo::trim(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    std::string s(text.c_str()); // stops at the first zero byte
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    const auto last = s.find_last_not_of(blanks);
    return s.substr(first, last - first + 1);
}

std::string RivetSystemInfo::cpuidBrandString()
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    // Leaf 0x80000000 reports the highest extended leaf in the first register; the brand needs all
    // three leaves up to 0x80000004.
    if (__get_cpuid(0x80000000u, &a, &b, &c, &d) == 0 || a < 0x80000004u)
        return {};
    // Three leaves of 16 bytes make 48, plus a zero that ends the string even when the brand fills
    // them.
    char brand[49] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf)
    {
        unsigned int regs[4] = {};
        __get_cpuid(0x80000002u + leaf, &regs[0], &regs[1], &regs[2], &regs[3]);
        std::memcpy(brand + leaf * 16, regs, 16);
    }
    return trim(std::string(brand));
}

std::string RivetSystemInfo::readFile(const std::string& relativePath) const
{
    std::string path = root;
    if (path.back() != '/')
        path += '/';
    path += relativePath;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::string text(64 * 1024, '\0');
    // Files under /proc and /sys do not report a usable size, so a fixed buffer is filled and then
    // cut to the bytes actually read.
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(size_t(in.gcount()));
    return text;
}

std::string RivetSystemInfo::hardwareModel() const
{
    const std::string vendor = trim(readFile("sys/devices/virtual/dmi/id/sys_vendor"));
    const std::string product = trim(readFile("sys/devices/virtual/dmi/id/product_name"));
    if (vendor.empty() && product.empty())
        return "Unknown";
    // At least one is empty here, so joining them gives the other alone without a stray space.
    if (vendor.empty() || product.empty())
        return vendor + product;
    return vendor + " " + product;
}

std::string RivetSystemInfo::operatingSystem() const
{
    std::istringstream lines(readFile("etc/os-release"));
    std::string line, pretty;
    bool found = false;
    while (std::getline(lines, line))
    {
        if (line.rfind("PRETTY_NAME=", 0) != 0)
            continue;
        std::string value = trim(line.substr(12));
        // The size check keeps a lone quote from counting as both the opening and the closing one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        pretty = value;
        found = true;
        break;
    }
    if (!found || pretty.empty())
        return juce::SystemStats::getOperatingSystemName().toStdString();
    const std::string release = kernelRelease ? trim(kernelRelease()) : std::string();
    return release.empty() ? pretty : pretty + ", kernel " + release;
}

std::string RivetSystemInfo::processorBrand() const
{
    // An empty brand falls through to cpuinfo.
    if (cpuidBrand)
        if (std::string brand = trim(cpuidBrand()); !brand.empty())
            return brand;
    std::istringstream lines(readFile("proc/cpuinfo"));
    std::string line;
    while (std::getline(lines, line))
    {
        if (line.rfind("model name", 0) != 0)
            continue;
        // Only the first colon separates key from value, so later colons stay in the name. A
        // matching line without one is skipped.
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            return trim(line.substr(colon + 1));
    }
    return {};
}

int RivetSystemInfo::physicalCores() const
{
    const int physical = juce::SystemStats::getNumPhysicalCpus();
    if (physical > 0)
        return physical;
    // Keeps the result at 1 or more even if JUCE reports no processors.
    return std::max(1, juce::SystemStats::getNumCpus());
}

std::string RivetSystemInfo::hostApplicationDescription() const
{
    std::string description = juce::PluginHostType().getHostDescription();
    const juce::File host = juce::File::getSpecialLocation(juce::File::hostApplicationPath);
    if (host.getFullPathName().isEmpty() || !host.exists())
        return description;
    // Walk upwards for the application package that holds the host; the root has no parent.
    for (juce::File f = host; f.getFullPathName().isNotEmpty() && f.exists();)
    {
        const std::string path = f.getFullPathName().toStdString();
        // The walk starts at the host itself, so with nested packages the innermost one is
        // reported.
        if (isPackage && isPackage(path))
            return packageDescription ? packageDescription(path) : description;
        const juce::File parent = f.getParentDirectory();
        // At the root getParentDirectory gives the same folder again, and without this check the
        // loop would not end.
        if (parent == f)
            break;
        f = parent;
    }
    return description;
}
