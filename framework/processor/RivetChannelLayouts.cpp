/*
 * Translates between JUCE channel sets and layout indices through one constant table in which an
 * entry's position is its index. The table is built on first use from lists of channel types,
 * larger layouts being derived from smaller ones by adding channels. One direction searches the
 * table for an equal set and the other reads it by position, so for the table's own entries each
 * undoes the other.
 */
#include "framework/processor/RivetChannelLayouts.h"

#include <array>
#include <initializer_list>

namespace RivetChannelLayout
{
namespace
{
using CT = juce::AudioChannelSet::ChannelType;
using Set = juce::AudioChannelSet;

// Each layout is built from its channel types rather than JUCE's factory functions: JUCE 7.0.5
// has no factory for 7.0.6, 9.0.4, 9.0.6 and 9.1.4, and a set is a bit set of types, so the
// order in which the types are listed does not matter for the comparison.
Set withTypes(Set base, std::initializer_list<CT> extra)
{
    // `base` is a by-value copy, so a named set such as sevenPointOne stays unchanged when a
    // larger layout is derived from it.
    for (auto type : extra)
        base.addChannel(type);
    return base;
}

Set setOf(std::initializer_list<CT> types) { return withTypes(Set::disabled(), types); }

std::array<Set, maxLayoutIndex + 1> makeLayouts()
{
    const Set fivePointOne = setOf({CT::left, CT::right, CT::centre, CT::LFE, CT::leftSurround, CT::rightSurround});
    // The 7.x and 9.x sets other than SDDS use the side and rear surround types, while 5.x uses
    // leftSurround and rightSurround, so they cannot be derived from fivePointOne.
    const Set sevenPointZero = setOf({CT::left, CT::right, CT::centre, CT::leftSurroundSide, CT::rightSurroundSide,
                                      CT::leftSurroundRear, CT::rightSurroundRear});
    const Set sevenPointZeroSDDS =
        setOf({CT::left, CT::right, CT::centre, CT::leftSurround, CT::rightSurround, CT::leftCentre, CT::rightCentre});
    const Set sevenPointOne = withTypes(sevenPointZero, {CT::LFE});
    // A named initializer_list keeps its backing array alive for its own scope, so these three
    // lists can be used repeatedly until the function returns.
    const std::initializer_list<CT> topSide{CT::topSideLeft, CT::topSideRight};
    const std::initializer_list<CT> topFour{CT::topFrontLeft, CT::topFrontRight, CT::topRearLeft, CT::topRearRight};
    const std::initializer_list<CT> wide{CT::wideLeft, CT::wideRight};

    const Set sevenPointZeroPointFour = withTypes(sevenPointZero, topFour);
    const Set sevenPointOnePointFour = withTypes(sevenPointOne, topFour);
    const Set ninePointZeroPointFour = withTypes(sevenPointZeroPointFour, wide);
    const Set ninePointOnePointFour = withTypes(sevenPointOnePointFour, wide);

    // Inserting or reordering an entry renumbers the layouts after it. std::array accepts too few
    // initialisers and fills the rest with empty sets, so maxLayoutIndex and this list must change
    // together. Entry 15 builds up as 7 channels, plus topFour for 11, plus topSide for 13.
    return {
        setOf({CT::centre}),                                                           // 0 mono
        setOf({CT::left, CT::right}),                                                  // 1 stereo
        setOf({CT::left, CT::right, CT::centre}),                                      // 2 LCR
        setOf({CT::left, CT::right, CT::centre, CT::centreSurround}),                  // 3 LCRS
        setOf({CT::left, CT::right, CT::leftSurround, CT::rightSurround}),             // 4 quadraphonic
        setOf({CT::left, CT::right, CT::centre, CT::leftSurround, CT::rightSurround}), // 5 5.0
        fivePointOne,                                                                  // 6 5.1
        withTypes(fivePointOne, topSide),                                              // 7 5.1.2
        withTypes(fivePointOne, topFour),                                              // 8 5.1.4
        setOf({CT::left, CT::right, CT::centre, CT::leftSurround, CT::rightSurround, CT::centreSurround}), // 9 6.0
        setOf({CT::left, CT::right, CT::centre, CT::LFE, CT::leftSurround, CT::rightSurround,
               CT::centreSurround}),                 // 10 6.1
        sevenPointZero,                              // 11 7.0
        sevenPointZeroSDDS,                          // 12 7.0 SDDS
        withTypes(sevenPointZero, topSide),          // 13 7.0.2
        sevenPointZeroPointFour,                     // 14 7.0.4
        withTypes(sevenPointZeroPointFour, topSide), // 15 7.0.6
        sevenPointOne,                               // 16 7.1
        withTypes(sevenPointZeroSDDS, {CT::LFE}),    // 17 7.1 SDDS
        withTypes(sevenPointOne, topSide),           // 18 7.1.2
        sevenPointOnePointFour,                      // 19 7.1.4
        withTypes(sevenPointOnePointFour, topSide),  // 20 7.1.6
        ninePointZeroPointFour,                      // 21 9.0.4
        withTypes(ninePointZeroPointFour, topSide),  // 22 9.0.6
        ninePointOnePointFour,                       // 23 9.1.4
        withTypes(ninePointOnePointFour, topSide),   // 24 9.1.6
    };
}

const std::array<Set, maxLayoutIndex + 1>& layouts()
{
    // A function-local static is initialised once even when several threads arrive together; the
    // first caller pays for building the table.
    static const std::array<Set, maxLayoutIndex + 1> table = makeLayouts();
    return table;
}
} // namespace

int channelSetToLayoutIndex(const juce::AudioChannelSet& set)
{
    const auto& table = layouts();
    // Only an exact match counts: left, right and LFE together equal no entry and give -1,
    // although stereo is contained in them.
    for (int i = 0; i <= maxLayoutIndex; ++i)
        if (table[static_cast<std::size_t>(i)] == set)
            return i;
    return -1;
}

juce::AudioChannelSet layoutIndexToChannelSet(int index)
{
    // The test is made on the signed value, because -1 cast to std::size_t would become a huge
    // subscript.
    if (index < 0 || index > maxLayoutIndex)
        return juce::AudioChannelSet::disabled();
    return layouts()[static_cast<std::size_t>(index)];
}
} // namespace RivetChannelLayout
