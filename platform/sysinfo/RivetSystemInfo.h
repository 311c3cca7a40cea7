// System information for the diagnostics report: the machine's model, the operating system, the
// processor's brand and physical core count, and the host application's description.
//
// On Linux the texts come from files under a root folder (normally "/", replaced by tests with a
// fixture folder): /sys/devices/virtual/dmi/id/{sys_vendor,product_name}, /etc/os-release and
// /proc/cpuinfo; the processor's own CPUID brand string comes first. Nothing here throws: a file
// that is missing or unreadable gives the documented fallback.
//
// Threads: message thread (JUCE's host and processor queries); the object holds no mutable state.
#pragma once

#include <functional>
#include <string>

class RivetSystemInfo
{
public:
    /// Reads the system files under `root` ("/" for the running machine).
    explicit RivetSystemInfo(std::string root = "/");

    /// "<sys_vendor> <product_name>" (each trimmed; one of them alone when the other is empty), else
    /// "Unknown".
    std::string hardwareModel() const;
    /// "<PRETTY_NAME>, kernel <release>" from os-release (quotes removed) and the kernel release;
    /// without os-release JUCE's operating-system name.
    std::string operatingSystem() const;
    /// The CPUID brand string (trimmed), else the first "model name" of cpuinfo, else "".
    std::string processorBrand() const;
    /// JUCE's physical core count, else the logical count (at least 1).
    int physicalCores() const;
    /// JUCE's host description, replaced by "<package name> (<version>)" when the host application
    /// lies inside an application package (never on Linux, where the walk ends at "/").
    std::string hostApplicationDescription() const;

    /// The processor's CPUID brand (leaves 0x80000002 to 0x80000004), trimmed; "" when the
    /// processor has none.
    static std::string cpuidBrandString();
    /// Leading and trailing blanks (spaces, tabs, line ends, zero bytes) removed.
    static std::string trim(const std::string& text);

    /// Replaceable sources (tests): the CPUID brand, the kernel release (uname) and the package test
    /// of the host walk together with the package's name and version.
    std::function<std::string()> cpuidBrand = &RivetSystemInfo::cpuidBrandString;
    std::function<std::string()> kernelRelease;
    std::function<bool(const std::string& path)> isPackage = [](const std::string&) { return false; };
    std::function<std::string(const std::string& path)> packageDescription;

private:
    /// The whole file under the root, or "" when it cannot be read (at most 64 KiB).
    std::string readFile(const std::string& relativePath) const;

    std::string root;
};
