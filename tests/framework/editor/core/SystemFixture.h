// A fake system root for the system-information layer: DMI, os-release and cpuinfo files written
// into a temporary folder, removed with the fixture.
#pragma once

#include "platform/sysinfo/RivetSystemInfo.h"

#include <juce_core/juce_core.h>

#include <string>

struct SystemRootFixture
{
    SystemRootFixture()
        : root(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("rivet_system_" + juce::Uuid().toString()))
    {
        root.createDirectory();
    }
    ~SystemRootFixture() { root.deleteRecursively(); }

    void write(const std::string& relative, const std::string& text) const
    {
        const juce::File f = root.getChildFile(relative);
        f.getParentDirectory().createDirectory();
        f.replaceWithText(text, false, false, nullptr);
    }

    /// The usual files of a Linux machine.
    void writeTypical() const
    {
        write("sys/devices/virtual/dmi/id/sys_vendor", "Tarnwell Labs\n");
        write("sys/devices/virtual/dmi/id/product_name", "  Bench 9 \n");
        write("etc/os-release",
              "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n");
        write("proc/cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Test CPU @ 3.00GHz  \n\n"
                              "processor\t: 1\nmodel name\t: Other CPU\n");
    }

    /// System information over the fixture with no CPUID brand and a fixed kernel release.
    RivetSystemInfo info() const
    {
        RivetSystemInfo i(root.getFullPathName().toStdString());
        i.cpuidBrand = [] { return std::string(); };
        i.kernelRelease = [] { return std::string("6.1.0-test"); };
        return i;
    }

    juce::File root;
};
