/*
 * Pins both directions of the mapping between layout indices and JUCE channel sets. The first test
 * goes from index to set and back and compares the set's size with the channel count table. The
 * other tests start from a set, made by a JUCE factory or channel by channel, and check the index
 * found for it, or -1 when no row matches. The tests share no state, so a failure in one says
 * nothing about the order in which they ran.
 */
#include "product/data/RivetLayoutChannelCounts.h"

#include "framework/processor/RivetChannelLayouts.h"

#include <gtest/gtest.h>

#include <vector>

using juce::AudioChannelSet;
using CT = juce::AudioChannelSet::ChannelType;
using RivetChannelLayout::channelSetToLayoutIndex;
using RivetChannelLayout::layoutIndexToChannelSet;

TEST(ChannelLayouts, EveryIndexRoundTripsWithItsChannelCount)
{
    for (int i = 0; i <= RivetChannelLayout::maxLayoutIndex; ++i)
    {
        const AudioChannelSet set = layoutIndexToChannelSet(i);
        EXPECT_EQ(channelSetToLayoutIndex(set), i);
        EXPECT_EQ(set.size(), layoutChannelCounts().at(i)) << "layout " << i;
    }
    // An index outside the table gives the disabled set. The last test maps that set to -1, so
    // both directions agree on how "no layout" is expressed.
    EXPECT_EQ(layoutIndexToChannelSet(-1), AudioChannelSet::disabled());
    EXPECT_EQ(layoutIndexToChannelSet(25), AudioChannelSet::disabled());
}

TEST(ChannelLayouts, JuceFactorySetsMapToTheirRows)
{
    struct Case
    {
        AudioChannelSet set;
        int index;
    };
    // Rows 15, 21, 22 and 23 are absent here; the next test covers them by building their sets
    // from single channels.
    const Case cases[] = {
        {AudioChannelSet::mono(), 0},
        {AudioChannelSet::stereo(), 1},
        {AudioChannelSet::createLCR(), 2},
        {AudioChannelSet::createLCRS(), 3},
        {AudioChannelSet::quadraphonic(), 4},
        {AudioChannelSet::create5point0(), 5},
        {AudioChannelSet::create5point1(), 6},
        {AudioChannelSet::create5point1point2(), 7},
        {AudioChannelSet::create5point1point4(), 8},
        {AudioChannelSet::create6point0(), 9},
        {AudioChannelSet::create6point1(), 10},
        {AudioChannelSet::create7point0(), 11},
        {AudioChannelSet::create7point0SDDS(), 12},
        {AudioChannelSet::create7point0point2(), 13},
        {AudioChannelSet::create7point0point4(), 14},
        {AudioChannelSet::create7point1(), 16},
        {AudioChannelSet::create7point1SDDS(), 17},
        {AudioChannelSet::create7point1point2(), 18},
        {AudioChannelSet::create7point1point4(), 19},
        {AudioChannelSet::create7point1point6(), 20},
        {AudioChannelSet::create9point1point6(), 24},
    };
    for (const Case& c : cases)
        EXPECT_EQ(channelSetToLayoutIndex(c.set), c.index) << c.set.getDescription();
}

TEST(ChannelLayouts, SetsWithoutAFactoryAreFoundInAnyOrder)
{
    // 9.0.4 listed top channels first and wide channels in the middle: the same set of types.
    const std::vector<CT> ninePointZeroPointFour{
        CT::topRearRight,      CT::topFrontLeft, CT::wideRight,         CT::left,
        CT::rightSurroundRear, CT::centre,       CT::wideLeft,          CT::right,
        CT::leftSurroundSide,  CT::topRearLeft,  CT::rightSurroundSide, CT::leftSurroundRear,
        CT::topFrontRight};
    // A channel set records which types are present, not the order of the addChannel calls, so the
    // shuffled list of 13 types must still find its row.
    AudioChannelSet set;
    for (CT t : ninePointZeroPointFour)
        set.addChannel(t);
    EXPECT_EQ(channelSetToLayoutIndex(set), 21);

    // The same set grows step by step: 13 channels plus two top sides make 15, and the LFE makes
    // 16. The last result is also the row that the 9.1.6 factory finds above, so hand-built and
    // factory sets are interchangeable.
    set.addChannel(CT::topSideLeft);
    set.addChannel(CT::topSideRight);
    EXPECT_EQ(channelSetToLayoutIndex(set), 22); // 9.0.6
    set.addChannel(CT::LFE);
    EXPECT_EQ(channelSetToLayoutIndex(set), 24); // 9.1.6

    AudioChannelSet sevenZeroSix = AudioChannelSet::create7point0point4();
    // Right is added before left, which must not matter; 11 channels become 13.
    sevenZeroSix.addChannel(CT::topSideRight);
    sevenZeroSix.addChannel(CT::topSideLeft);
    EXPECT_EQ(channelSetToLayoutIndex(sevenZeroSix), 15);

    AudioChannelSet nineOneFour = AudioChannelSet::create7point1point4();
    nineOneFour.addChannel(CT::wideLeft);
    nineOneFour.addChannel(CT::wideRight);
    EXPECT_EQ(channelSetToLayoutIndex(nineOneFour), 23);
}

TEST(ChannelLayouts, AnyOtherSetIsMinusOne)
{
    AudioChannelSet leftOnly;
    leftOnly.addChannel(CT::left);
    AudioChannelSet fivePointOneWithoutCentre = AudioChannelSet::create5point1();
    fivePointOneWithoutCentre.removeChannel(CT::centre);
    // Several of these have the size of a known layout: two discrete channels match stereo, LRS
    // matches LCR, first-order ambisonics matches quadraphonic, and 5.1 without its centre matches
    // 5.0. A look-up by channel count alone would accept them, so the types themselves have to be
    // compared.
    const AudioChannelSet others[] = {
        AudioChannelSet::disabled(),
        AudioChannelSet::discreteChannels(2),
        AudioChannelSet::discreteChannels(1),
        leftOnly,
        AudioChannelSet::createLRS(),
        AudioChannelSet::create6point0Music(),
        AudioChannelSet::octagonal(),
        AudioChannelSet::ambisonic(1),
        fivePointOneWithoutCentre,
    };
    for (const AudioChannelSet& s : others)
        EXPECT_EQ(channelSetToLayoutIndex(s), -1) << s.getDescription();
}
