/*
 * Tests a holder that pairs a value with a validity flag: reading it while empty throws, and
 * assigning a value makes it readable. Copies and assignments carry the flag along with the value,
 * for plain numbers and for strings.
 */
#include "dsp/checked/TNWChecked.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace
{
// Returns the message of the refused read, or a fixed text when the read succeeds, so both
// outcomes can be compared as strings.
template <typename T>
std::string readError(const TNWChecked<T>& c)
{
    try
    {
        (void)c.get();
    }
    catch (const std::runtime_error& e)
    {
        return e.what();
    }
    return "no exception";
}
} // namespace

TEST(TNWChecked, EmptyRefusesToBeReadAndStaysEmpty)
{
    TNWChecked<float> c;
    EXPECT_FALSE(c.isValid());
    EXPECT_EQ(readError(c), "TNWChecked: value not valid");
    // The failed read leaves the holder as it was; a later value makes it readable.
    EXPECT_FALSE(c.isValid());
    c = 2.5f;
    EXPECT_TRUE(c.isValid());
    EXPECT_EQ(c.get(), 2.5f);
}

TEST(TNWChecked, CopiesCarryValueAndFlag)
{
    const TNWChecked<int> full(7);
    const TNWChecked<int> empty;
    TNWChecked<int> a = full;
    TNWChecked<int> b = empty;
    EXPECT_TRUE(a.isValid());
    EXPECT_EQ(a.get(), 7);
    EXPECT_FALSE(b.isValid());

    a = empty; // assigning an empty one empties the target
    EXPECT_FALSE(a.isValid());
    b = full;
    EXPECT_EQ(b.get(), 7);
}

TEST(TNWChecked, HoldsNonTrivialValues)
{
    TNWChecked<std::string> s(std::string("key"));
    TNWChecked<std::string> t = s;
    EXPECT_EQ(t.get(), "key");
    EXPECT_EQ(readError(TNWChecked<std::string>{}), "TNWChecked: value not valid");
}
