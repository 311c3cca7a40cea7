// TNWResetter and TNWResettable: registration order, removal of the first occurrence, a registry
// that is gone, and a composite block's own parts reset after the block itself.
#include "dsp/TNWResettable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
struct Probe : TNWResettable
{
    Probe(std::shared_ptr<TNWResetter> const& r, std::vector<std::string>& log, std::string name)
        : TNWResettable(r),
          log(log),
          name(std::move(name))
    {
    }
    void reset() override
    {
        log.push_back(name);
        TNWResettable::reset();
    }
    /// Gives the block parts of its own, reset after it.
    std::shared_ptr<TNWResetter> makeMembers()
    {
        members = std::make_shared<TNWResetter>();
        return members;
    }
    std::vector<std::string>& log;
    std::string name;
};
} // namespace

TEST(Resettable, ResetsInRegistrationOrderAndLeavesOnDestruction)
{
    auto resetter = std::make_shared<TNWResetter>();
    std::vector<std::string> log;
    Probe a(resetter, log, "a");
    auto b = std::make_unique<Probe>(resetter, log, "b");
    Probe c(resetter, log, "c");
    auto parts = c.makeMembers();
    Probe c1(parts, log, "c.1");
    Probe d(resetter, log, "d");

    resetter->resetAll();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "c.1", "d"}));

    // A block listed twice (a composite re-adding a part) loses only its first entry.
    resetter->add(&a);
    b.reset();
    ASSERT_EQ(resetter->blocks().size(), 4u);
    resetter->remove(&a);
    EXPECT_EQ(resetter->blocks(), (std::vector<TNWResettable*>{&c, &d, &a}));
}

TEST(Resettable, RegistryGoneOrAbsentIsHarmless)
{
    std::vector<std::string> log;
    auto resetter = std::make_shared<TNWResetter>();
    auto outlives = std::make_unique<Probe>(resetter, log, "late");
    resetter.reset(); // the DSP object's registry goes first
    outlives.reset(); // must neither touch it nor fail

    Probe alone(nullptr, log, "alone");
    alone.reset();
    EXPECT_EQ(log, (std::vector<std::string>{"alone"}));

    TNWAudioConfig config{512, 48000.0, nullptr, 2};
    TNWAudioBaseM m(config);
    EXPECT_EQ(m.getBlockSize(), 512u);
    EXPECT_EQ(m.getSampleRate(), 48000.0);
    EXPECT_EQ(m.getNumChannels(), 2u);
}
