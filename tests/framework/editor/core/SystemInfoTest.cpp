// The system-information layer over a fixture root: the texts of a typical machine and what missing
// or odd files give.

#include "tests/framework/editor/core/SystemFixture.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

TEST(SystemInfo, TypicalMachine)
{
    SystemRootFixture fixture;
    fixture.writeTypical();
    const RivetSystemInfo info = fixture.info();
    EXPECT_EQ(info.hardwareModel(), "Tarnwell Labs Bench 9");
    EXPECT_EQ(info.operatingSystem(), "Debian GNU/Linux 12 (bookworm), kernel 6.1.0-test");
    EXPECT_EQ(info.processorBrand(), "Test CPU @ 3.00GHz");
    EXPECT_GE(info.physicalCores(), 1);
}

TEST(SystemInfo, MissingAndOddFiles)
{
    SystemRootFixture fixture;
    RivetSystemInfo info = fixture.info();
    EXPECT_EQ(info.hardwareModel(), "Unknown");
    EXPECT_EQ(info.operatingSystem(), juce::SystemStats::getOperatingSystemName().toStdString());
    EXPECT_EQ(info.processorBrand(), "");

    fixture.write("proc/cpuinfo", "processor\t: 0\nflags\t: sse\n");
    EXPECT_EQ(info.processorBrand(), "");
    fixture.write("sys/devices/virtual/dmi/id/product_name", "Box\n");
    EXPECT_EQ(info.hardwareModel(), "Box");
    fixture.write("sys/devices/virtual/dmi/id/sys_vendor", std::string("\0\0", 2));
    EXPECT_EQ(info.hardwareModel(), "Box");
    fixture.write("etc/os-release", "PRETTY_NAME=Plain\n");
    info.kernelRelease = [] { return std::string(); };
    EXPECT_EQ(info.operatingSystem(), "Plain");

    // The CPUID brand comes first and is trimmed.
    info.cpuidBrand = [] { return std::string("   Brand X  "); };
    EXPECT_EQ(info.processorBrand(), "Brand X");
}

TEST(SystemInfo, RunningMachine)
{
    const RivetSystemInfo info;
    // The CPUID brand of an x86-64 processor, or the kernel's model name: never blanks at the ends.
    const std::string brand = info.processorBrand();
    EXPECT_EQ(brand, RivetSystemInfo::trim(brand));
    EXPECT_FALSE(info.hardwareModel().empty());
    // A test program lies in no application package: JUCE's host description stays.
    EXPECT_EQ(info.hostApplicationDescription(), std::string(juce::PluginHostType().getHostDescription()));
}
