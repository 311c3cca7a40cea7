// The cap on the instruction-set class for measurement (HALDEN_SIMD_MAX_CLASS): each name and what
// is not one, the cap only ever lowering the class, and a child process started with the variable
// running the capped class in the platform's routines and the vector kernels alike.
#include "platform/maths/TNWPlatformCPU.h"
#include "platform/maths/TNWPlatformVector.h"

#include "vector/TNWDispatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
namespace P = tnw::platform;

constexpr char const* childOption = "--class-cap-child";

/// The class a child of this program runs with the variable set to `cap`: "routines kernels".
std::string childClasses(char const* cap)
{
    char self[4096];
    ssize_t const length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return "no executable";
    self[length] = '\0';
    std::string const command = std::string(P::classCapVariable) + "='" + cap + "' '" + self + "' " + childOption;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "no child";
    char line[256] = {};
    std::string text = std::fgets(line, sizeof line, pipe) != nullptr ? line : "";
    pclose(pipe);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

/// The class whose alignment and float lanes the active vector object reports.
char const* kernelClassName()
{
    unsigned const alignment = vTNW_activeSIMD->getAlignment();
    float const* none = nullptr;
    unsigned const lanes = vTNW_activeSIMD->getNumParallel(none);
    if (alignment == 64)
        return "avx512";
    if (alignment == 16)
        return "sse4.1";
    return lanes == 8 ? "avx-family" : "unknown";
}
} // namespace

TEST(ClassCap, NamesTheClassesAndNothingElse)
{
    EXPECT_EQ(P::classCapNamed("sse4.1"), P::InstructionSet::SSE41);
    EXPECT_EQ(P::classCapNamed("avx"), P::InstructionSet::AVX);
    EXPECT_EQ(P::classCapNamed("avx+fma"), P::InstructionSet::AVXFMA);
    EXPECT_EQ(P::classCapNamed("avx2"), P::InstructionSet::AVX2FMA);
    EXPECT_EQ(P::classCapNamed("avx512"), P::InstructionSet::AVX512F);
    // No cap: unset, empty, unknown, the plain build (a cap never goes below SSE4.1).
    for (char const* none : {static_cast<char const*>(nullptr), "", "AVX2", "avx3", "generic", " avx"})
        EXPECT_EQ(P::classCapNamed(none), P::InstructionSet::AVX512F) << (none ? none : "null");
    for (auto set : {P::InstructionSet::SSE41, P::InstructionSet::AVX, P::InstructionSet::AVXFMA,
                     P::InstructionSet::AVX2FMA, P::InstructionSet::AVX512F})
        EXPECT_EQ(P::classCapNamed(P::instructionSetName(set)), set);
}

TEST(ClassCap, OnlyLowersTheClass)
{
    P::InstructionSet const best = P::instructionSetFor(P::processorLevel(), P::processorHasFMA3());
    EXPECT_LE(int(P::hostInstructionSet()), int(best));
    EXPECT_LE(int(P::hostInstructionSet()), int(P::classCap()));
}

TEST(ClassCap, AChildStartedWithTheVariableRunsTheCappedClass)
{
    P::InstructionSet const best = P::instructionSetFor(P::processorLevel(), P::processorHasFMA3());
    // SSE4.1: the narrowest vectors (16-byte alignment) in the kernels too.
    EXPECT_EQ(childClasses("sse4.1"), "sse4.1 sse4.1");
    if (best >= P::InstructionSet::AVX2FMA)
    {
        EXPECT_EQ(childClasses("avx2"), "avx2 avx-family");
    }
    // A cap above the processor's class, or none, leaves the processor's class.
    std::string const uncapped = childClasses("avx512");
    EXPECT_EQ(uncapped.substr(0, uncapped.find(' ')), P::instructionSetName(best));
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == childOption)
    {
        std::printf("%s %s\n", P::instructionSetName(P::activeInstructionSet()), kernelClassName());
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
