// Gives every test process a preferences folder of its own below the scratch XDG_CONFIG_HOME that
// CTest sets: CTest runs the tests of one executable in parallel processes, and the editor's
// preferences use fixed keys in fixed domains.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
class ScratchConfigEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        const char* base = std::getenv("XDG_CONFIG_HOME");
        const std::string folder =
            std::string(base != nullptr ? base : "/tmp") + "/process-" + std::to_string(::getpid());
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ScratchConfigEnvironment);
} // namespace
