// Every block routine of every instruction-set class the machine has against the Generic build
// (the plain loops the classes replace), bit for bit: lengths around each vector width, aligned
// and one element off, strides +-1 and +-3, on data full of special values (NaN payloads, signed
// zeros, infinities, subnormals, halves, values beyond the integer ranges), on plain data, and on
// data whose extremes are zeros of both signs. Elements outside a routine's reach must stay as they
// were, in both builds alike.
#include "platform/maths/TNWPlatformRoutines.h"

#include "tests/platform/PlatformClasses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{
namespace P = tnw::platform;
using P::Length;
using P::Stride;
using tnwtest::PlatformClass;

// Counted in elements, not bytes. Strided walks start this far into a buffer, so a write just
// before or just behind a walk lands in memory that the comparison still reads.
constexpr std::size_t guard = 32;
// 131 = 8 * 16 + 3, so vectors of 4, 8 or 16 lanes each leave a tail of three elements after
// several full blocks.
constexpr Length longest = 131;
// This gives 850 elements. The widest walk, 131 pairs at stride 6 and offset 1, ends at index 32 +
// 1 + 780 + 1 = 814, so 35 elements remain behind it. A larger length or stride needs a larger
// span.
constexpr std::size_t span = 2 * 3 * longest + 2 * guard; // room for stride 3 and interleaved pairs

template <typename T>
T fromBits(std::uint64_t bits)
{
    if constexpr (sizeof(T) == 4)
    {
        // A float takes the low 32 bits of the pattern and drops the rest. The copy through memcpy
        // keeps the exact bits, which a numeric conversion would not.
        auto const b = static_cast<std::uint32_t>(bits);
        T v;
        std::memcpy(&v, &b, sizeof v);
        return v;
    }
    else
    {
        T v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
}

// Several values sit at conversion limits: 2147483520 is the last float below 2^31 and -2147483904
// the first below -2^31. 32767.5 truncates to 32767, which fits a short, but rounds to 32768,
// which does not. The halves 0.5, 1.5, -2.5 and 3.5 are ties for the rounding routines.
template <typename T>
std::vector<T> specialValues()
{
    using L = std::numeric_limits<T>;
    // NaN patterns depend on the width of the type, so each one is given twice and chosen by size.
    bool const f = sizeof(T) == 4;
    std::vector<T> v = {T(0),
                        -T(0),
                        L::infinity(),
                        -L::infinity(),
                        L::quiet_NaN(),
                        -L::quiet_NaN(),
                        fromBits<T>(f ? 0x7fc12345u : 0x7ff8123456789abcull), // quiet NaN with a payload
                        fromBits<T>(f ? 0xffa00001u : 0xfff4000000000001ull), // signalling NaN, negative
                        L::denorm_min(),
                        -L::denorm_min(),
                        L::min() / 4,
                        -L::min() / 3,
                        L::min(),
                        -L::min(),
                        L::max(),
                        -L::max(),
                        T(0.5),
                        T(-0.5),
                        T(1.5),
                        T(-2.5),
                        T(3.5),
                        T(1),
                        T(-1),
                        T(2147483648.0),
                        T(-2147483648.0),
                        T(2147483520.0),
                        T(-2147483904.0),
                        T(4e9),
                        T(-4e9),
                        T(32767.5),
                        T(-32768.5),
                        T(32768),
                        T(-32769),
                        T(8388608.5),
                        T(-1e30)};
    return v;
}

// Failure messages print the kind as a number: data=0 is Specials, 1 is Plain and 2 is Zeros.
enum class DataKind
{
    Specials,
    Plain,
    Zeros
};

// A fixed seed gives the same data on each call within a build, so a failing combination can be
// run again. The result holds span elements, which callers rely on when they index it.
template <typename T>
std::vector<T> makeData(DataKind kind, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-3.0, 3.0);
    std::vector<T> const sp = specialValues<T>();
    // Nothing here is greater than zero, so a maximum is often decided between +0 and -0. These
    // compare equal and differ in the sign bit alone, so the choice between them shows only in a
    // bitwise comparison.
    T const zeros[] = {T(0), -T(0), T(-1), std::numeric_limits<T>::quiet_NaN(), T(-2)};
    std::vector<T> v(span);
    for (std::size_t i = 0; i < span; ++i)
    {
        // Plain keeps this draw from -3 to 3, Specials replaces about one in three, and Zeros
        // replaces them all.
        v[i] = T(u(rng));
        if (kind == DataKind::Specials && rng() % 3 == 0)
            v[i] = sp[rng() % sp.size()];
        if (kind == DataKind::Zeros)
            v[i] = zeros[rng() % 5];
    }
    return v;
}

/// Storage aligned to 64 bytes, so that offset 0 is aligned for every class.
template <typename E>
struct Aligned
{
    // base() skips up to 63 bytes to reach alignment. The 64 spare elements are at least that many
    // bytes for any element type, so span elements still fit behind the aligned start.
    std::vector<E> store = std::vector<E>(span + 64);
    E* base()
    {
        // Rounds the address up to a multiple of 64: 0x1010 + 63 = 0x104f, and clearing the low
        // six bits gives 0x1040. An address that is already aligned stays as it is.
        auto const p = reinterpret_cast<std::uintptr_t>(store.data());
        return reinterpret_cast<E*>((p + 63) & ~std::uintptr_t(63));
    }
};

/// Inputs and outputs of one run.
template <typename T>
struct Io
{
    // The first three are mainly inputs, but some cases write into them, so a run may leave them
    // changed.
    Aligned<T> a, b, c, out, out2, pos, table;
    Aligned<int> ints, intOut;
    Aligned<short> shorts;
    Aligned<float> f32;
    Aligned<double> f64;
    // Reductions get the address of element 0. Element 1 stays zero unless a routine stores more
    // than one value, which the comparison would then show.
    T result[2] = {};
    long offsets[2] = {};

    Io() = default;
    // A copied vector may start at another distance from a 64-byte boundary, and its contents
    // would then no longer begin at base(). copyFrom avoids this by copying from one base to the
    // other.
    Io(Io const&) = delete;

    /// The same contents as another run's buffers.
    void copyFrom(Io& from)
    {
        // Copies raw bytes from aligned start to aligned start, so NaN payloads and sentinels
        // arrive unchanged whatever the two allocations' addresses are.
        auto copy = [](auto& dst, auto& src) { std::memcpy(dst.base(), src.base(), span * sizeof(*dst.base())); };
        copy(a, from.a), copy(b, from.b), copy(c, from.c), copy(out, from.out), copy(out2, from.out2);
        copy(pos, from.pos), copy(table, from.table), copy(ints, from.ints), copy(intOut, from.intOut);
        copy(shorts, from.shorts), copy(f32, from.f32), copy(f64, from.f64);
        std::memcpy(result, from.result, sizeof result);
        std::memcpy(offsets, from.offsets, sizeof offsets);
    }

    // Builds the prototype that both runs are copied from. Seeds 1, 2 and 3 make the three inputs
    // differ, so a routine that mixes up its operands gives different results.
    explicit Io(DataKind kind)
    {
        auto fill = [](auto& dst, auto const& src) {
            for (std::size_t i = 0; i < span; ++i)
                dst.base()[i] = src[i];
        };
        fill(a, makeData<T>(kind, 1));
        fill(b, makeData<T>(kind, 2));
        fill(c, makeData<T>(kind, 3));
        std::mt19937 rng(4);
        for (std::size_t i = 0; i < span; ++i)
        {
            out.base()[i] = out2.base()[i] = fromBits<T>(0x7fbadbad7fbadbadull); // sentinel
            // Positions run from 1 to 1 + 3999 * 0.0151, about 61.4. This keeps them inside the
            // table and leaves neighbours on both sides for the interpolating routines.
            pos.base()[i] = T(1 + (rng() % 4000) * 0.0151);
            table.base()[i] = T(std::sin(0.37 * double(i)));
            // The shift varies the magnitude: by 0 it leaves the full 32-bit range, by 23 it
            // leaves -256 to 255. Large values need rounding to become a float, which holds 24
            // significant bits, and small ones convert exactly.
            ints.base()[i] = int(rng()) >> (rng() % 24);
            // The -7 values serve as sentinels for the outputs of other types: an element that no
            // routine writes keeps its value in both runs.
            intOut.base()[i] = -7;
            shorts.base()[i] = -7;
            f32.base()[i] = -7.0f;
            f64.base()[i] = -7.0;
        }
    }
};

/// Address of element 0 for n elements at stride s, leaving the guard in front and, for negative
/// strides, the walk room below.
template <typename E>
E* place(Aligned<E>& v, Length n, Stride s, std::size_t offset)
{
    // Length is unsigned, so n - 1 would wrap for n = 0 and has to be avoided. With n = 5 and s =
    // -3 the reach is 12: element 0 sits at guard + 12 and the last element at guard, so the walk
    // stays inside the buffer.
    Length const reach = n == 0 ? 0 : (n - 1) * static_cast<Length>(s < 0 ? -s : s);
    return v.base() + guard + offset + (s < 0 ? reach : 0);
}

// Picks the half of the table that matches T, so a case written once serves both precisions.
template <typename T>
P::FloatingRoutines<T> const& of(P::RoutineTable const& t)
{
    if constexpr (sizeof(T) == 4)
        return t.f32;
    else
        return t.f64;
}

// A case receives the table as an argument and holds none itself, so the same object runs first
// with the Generic routines and then with those of the class under test.
template <typename T>
using Case = std::function<void(P::RoutineTable const&, Io<T>&, Length n, Stride s, std::size_t offset)>;

template <typename T>
struct Named
{
    char const* name;
    bool unitOnly; // routines without strides
    Case<T> run;
};

// The aliases are pointers to members of F that are themselves function pointers. A case stores
// which member it wants, and of<T>(t).*r fetches the function from whichever table it is run with.
// To add a routine of a known shape, one more line in the returned list is enough.
template <typename T>
std::vector<Named<T>> cases()
{
    using F = P::FloatingRoutines<T>;
    using Unary = void (*F::*)(T const*, Stride, T*, Stride, Length);
    using Binary = void (*F::*)(T const*, Stride, T const*, Stride, T*, Stride, Length);
    using WithScalar = void (*F::*)(T const*, Stride, T const*, T*, Stride, Length);
    using Reduction = void (*F::*)(T const*, Stride, T*, Length);
    using IndexReduction = void (*F::*)(T const*, Stride, T*, long*, Length);
    using Math1 = void (*F::*)(T*, T const*, int const*);
    using ToInt = void (*F::*)(T const*, Stride, int*, Stride, Length);
    using ToShort = void (*F::*)(T const*, Stride, short*, Stride, Length);
    // Static, because the returned cases pass the addresses of these elements after this function
    // has ended; it also lets the lambdas use them without a capture. The three values are exact
    // in both precisions.
    static T const scalars[3] = {T(0.75), T(-0.25), T(1.5)};

    // Input and output share stride and offset but lie in separate buffers, so these cases do not
    // cover in-place use.
    auto unary = [](Unary r) {
        return [r](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
            (of<T>(t).*r)(place(io.a, n, s, o), s, place(io.out, n, s, o), s, n);
        };
    };
    // With n = 5 and s = 3, the first input walks up from guard while the second starts at guard +
    // 12 and walks down.
    auto binary = [](Binary r) {
        return [r](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
            // The second input walks the other way, so mixed strides are covered too.
            (of<T>(t).*r)(place(io.a, n, s, o), s, place(io.b, n, -s, o), -s, place(io.out, n, s, o), s, n);
        };
    };
    auto withScalar = [](WithScalar r) {
        return [r](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
            (of<T>(t).*r)(place(io.a, n, s, o), s, &scalars[0], place(io.out, n, s, o), s, n);
        };
    };
    // There is no output walk here; the value lands in io.result. For n = 0, whatever the routine
    // stores or leaves alone must match as well.
    auto reduction = [](Reduction r) {
        return [r](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
            (of<T>(t).*r)(place(io.a, n, s, o), s, &io.result[0], n);
        };
    };
    // Both the value and the reported offset are compared, so where several elements tie for the
    // extreme, the class must name the same one as the Generic loop.
    auto indexReduction = [](IndexReduction r) {
        return [r](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
            (of<T>(t).*r)(place(io.a, n, s, o), s, &io.result[0], &io.offsets[0], n);
        };
    };
    // These routines take the output first, then the input, then the address of an int count. They
    // have no stride, so the cases that use this helper are marked unitOnly.
    auto math1 = [](Math1 r) {
        return [r](P::RoutineTable const& t, Io<T>& io, Length n, Stride, std::size_t o) {
            // Narrowing to int loses nothing, as lengths end at 131. The variable exists because
            // the routine wants an address.
            int const count = int(n);
            (of<T>(t).*r)(io.out.base() + guard + o, io.a.base() + guard + o, &count);
        };
    };
    // The special values include NaN, infinities and numbers beyond the int range, so the result
    // for inputs without a valid int must agree too.
    auto toInt = [](ToInt r) {
        return [r](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
            (of<T>(t).*r)(place(io.a, n, s, o), s, place(io.intOut, n, s, o), s, n);
        };
    };
    auto toShort = [](ToShort r) {
        return [r](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
            (of<T>(t).*r)(place(io.a, n, s, o), s, place(io.shorts, n, s, o), s, n);
        };
    };

    return {
        {"add", false, binary(&F::add)},
        {"mul", false, binary(&F::mul)},
        {"div", false, binary(&F::div)},
        {"max", false, binary(&F::max)},
        {"maxMag", false, binary(&F::maxMag)},
        {"min", false, binary(&F::min)},
        {"distance", false, binary(&F::distance)},
        {"neg", false, unary(&F::neg)},
        {"abs", false, unary(&F::abs)},
        {"frac", false, unary(&F::frac)},
        {"divScalar", false, withScalar(&F::divScalar)},
        {"mulScalar", false, withScalar(&F::mulScalar)},
        {"thresholdToZero", false, withScalar(&F::thresholdToZero)},
        {"threshold", false, withScalar(&F::threshold)},
        {"addThenScale", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             of<T>(t).addThenScale(place(io.a, n, s, o), s, place(io.b, n, s, o), s, &scalars[2],
                                   place(io.out, n, s, o), s, n);
         }},
        {"scaleThenAdd", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             of<T>(t).scaleThenAdd(place(io.a, n, s, o), s, &scalars[0], &scalars[1], place(io.out, n, s, o), s, n);
         }},
        {"mulThenSub", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             of<T>(t).mulThenSub(place(io.a, n, s, o), s, place(io.b, n, s, o), s, place(io.c, n, s, o), s,
                                 place(io.out, n, s, o), s, n);
         }},
        {"clip", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             // The same bounds are passed in both orders. When they cross, the result depends on
             // which bound is applied last, so the second call pins that order. Its output goes to
             // out2 so that both results are compared.
             of<T>(t).clip(place(io.a, n, s, o), s, &scalars[1], &scalars[0], place(io.out, n, s, o), s, n);
             of<T>(t).clip(place(io.a, n, s, o), s, &scalars[0], &scalars[1], place(io.out2, n, s, o), s, n);
         }},
        {"clip to signed zeros", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             // The two bounds compare equal and differ in sign alone, so these calls pin which
             // zero comes out when an input meets a bound. They are static so that the array is
             // built once.
             static T const zeros[2] = {-T(0), T(0)};
             of<T>(t).clip(place(io.a, n, s, o), s, &zeros[0], &zeros[1], place(io.out, n, s, o), s, n);
             of<T>(t).clip(place(io.b, n, s, o), s, &zeros[1], &zeros[0], place(io.out2, n, s, o), s, n);
         }},
        {"thresholdSignedConstant", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             of<T>(t).thresholdSignedConstant(place(io.a, n, s, o), s, &scalars[1], &scalars[2], place(io.out, n, s, o),
                                              s, n);
         }},
        {"interpolateScalar", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             of<T>(t).interpolateScalar(place(io.a, n, s, o), s, place(io.b, n, s, o), s, &scalars[1],
                                        place(io.out, n, s, o), s, n);
         }},
        {"complexAbs", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             P::SplitComplex<T> const z{place(io.a, n, s, o), place(io.b, n, s, o)};
             of<T>(t).complexAbs(&z, s, place(io.out, n, s, o), s, n);
         }},
        {"complexMul", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             P::SplitComplex<T> const x{place(io.a, n, s, o), place(io.b, n, s, o)};
             // The second part of y is the same buffer as the first part of x, one element further
             // on, so the operands overlap.
             P::SplitComplex<T> const y{place(io.c, n, s, o), place(io.a, n, s, o + 1)};
             P::SplitComplex<T> const z{place(io.out, n, s, o), place(io.out2, n, s, o)};
             // This call has to come first: the in-place call below overwrites a and b, from which
             // both x and y read.
             of<T>(t).complexMul(&x, s, &y, s, &z, s, n, 1);
             of<T>(t).complexMul(&x, s, &y, s, &x, s, n, -1); // in place, over the first operand
         }},
        {"maxValue", false, reduction(&F::maxValue)},
        {"minValue", false, reduction(&F::minValue)},
        {"maxMagValue", false, reduction(&F::maxMagValue)},
        {"meanValue", false, reduction(&F::meanValue)},
        {"rmsValue", false, reduction(&F::rmsValue)},
        {"sumValue", false, reduction(&F::sumValue)},
        {"maxValueIndex", false, indexReduction(&F::maxValueIndex)},
        {"maxMagValueIndex", false, indexReduction(&F::maxMagValueIndex)},
        {"minValueIndex", false, indexReduction(&F::minValueIndex)},
        {"intToFloating", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             // The input walks over ints while the output has type T, so a stride covers different
             // distances in bytes on the two sides when T is double.
             of<T>(t).intToFloating(place(io.ints, n, s, o), s, place(io.out, n, s, o), s, n);
         }},
        {"intToFloating gathering", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             // Into consecutive elements from every other one (stride 2, or 6 for 3) and backwards.
             Stride const from = s > 0 ? 2 * s : s;
             of<T>(t).intToFloating(place(io.ints, n, from, o), from, place(io.out, n, 1, o), 1, n);
         }},
        {"floatingToIntTrunc", false, toInt(&F::floatingToIntTrunc)},
        {"floatingToIntNearest", false, toInt(&F::floatingToIntNearest)},
        {"floatingToShortTrunc", false, toShort(&F::floatingToShortTrunc)},
        {"floatingToShortNearest", false, toShort(&F::floatingToShortNearest)},
        {"doubleToFloat and floatToDouble", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             // The two conversions belong to the table itself, not to its per-type halves, and
             // each accepts one input type. The branch must be if constexpr, because the one not
             // taken would not compile for this T.
             if constexpr (sizeof(T) == 8)
                 t.doubleToFloat(place(io.a, n, s, o), s, place(io.f32, n, s, o), s, n);
             else
                 t.floatToDouble(place(io.a, n, s, o), s, place(io.f64, n, s, o), s, n);
         }},
        {"copyStrided", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             // Both pointers sit at guard + o for either sign of s, without the shift that place()
             // applies for negative strides. The output stride is the negated input stride, so one
             // of the two is negative in each run.
             of<T>(t).copyStrided(int(n), io.a.base() + guard + o, int(s), io.out.base() + guard + o, int(-s));
         }},
        {"interleavedToSplit and back", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             P::SplitComplex<T> const z{place(io.out, n, s, o), place(io.out2, n, s, o)};
             // The interleaved stride counts single elements, so pairs that follow each other lie
             // 2 * s apart: 2 for stride 1 and 6 for stride 3.
             of<T>(t).interleavedToSplit(place(io.a, n, 2 * s, o), 2 * s, &z, s, n);
             P::SplitComplex<T> const back{place(io.b, n, s, o), place(io.c, n, s, o)};
             // Writes over a, which the call above has to read first. Its source is b and c rather
             // than the split result, so a mistake in one direction cannot cancel out in the
             // other.
             of<T>(t).splitToInterleaved(&back, s, place(io.a, n, 2 * s, o), 2 * s, n);
         }},
        {"linearInterp", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             // Stride and offset apply to the positions and the output; the table is read from its
             // aligned start.
             of<T>(t).linearInterp(io.table.base(), place(io.pos, n, s, o), s, place(io.out, n, s, o), s, n, 100);
         }},
        {"quadraticInterp", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             of<T>(t).quadraticInterp(io.table.base(), place(io.pos, n, s, o), s, place(io.out, n, s, o), s, n, 100);
         }},
        {"tableInterp", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             T const scale = T(7.5), offset = T(20);
             of<T>(t).tableInterp(place(io.a, n, s, o), s, &scale, &offset, io.table.base(), 40, place(io.out, n, s, o),
                                  s, n);
         }},
        {"indexLookup", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             // No table length is passed, so the range of pos, up to about 61.4, is what keeps
             // these reads within the table's 850 elements.
             of<T>(t).indexLookup(io.table.base(), place(io.pos, n, s, o), s, place(io.out, n, s, o), s, n);
         }},
        {"runningSum and slidingSum", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             of<T>(t).runningSum(place(io.a, n, s, o), s, &scalars[2], place(io.out, n, s, o), s, n);
             // A window of 4 needs three inputs more than there are outputs: 5 sums read 8
             // elements. The input is therefore placed for n + 3, which also gives negative
             // strides the room they need.
             of<T>(t).slidingSum(place(io.b, n + 3, s, o), s, place(io.out2, n, s, o), s, n, 4);
         }},
        {"reverse, ramp and clear", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             // The three routines work on separate buffers, a, out and out2, so none of them can
             // cover up another's result.
             of<T>(t).reverse(place(io.a, n, s, o), s, n);
             of<T>(t).ramp(&scalars[1], &scalars[0], place(io.out, n, s, o), s, n);
             of<T>(t).clear(place(io.out2, n, s, o), s, n);
         }},
        {"addInt and fillInt", false,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride s, std::size_t o) {
             // Both inputs come from ints, the second walking the other way and starting one
             // element further on. The sums go to intOut, so the overlap is between reads alone.
             t.addInt(place(io.ints, n, s, o), s, place(io.ints, n, -s, o + 1), -s, place(io.intOut, n, s, o), s, n);
             int const v = 12345;
             // Must follow addInt, because it overwrites the elements that addInt reads.
             t.fillInt(&v, place(io.ints, n, s, o + 2), s, n);
         }},
        {"vecSqrt", true, math1(&F::vecSqrt)},
        {"vecRsqrt", true, math1(&F::vecRsqrt)},
        {"vecFloor", true, math1(&F::vecFloor)},
        {"vecNearest", true, math1(&F::vecNearest)},
        {"vecCopySign", true,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride, std::size_t o) {
             int const count = int(n);
             // The second input stays at the aligned start while the others move by o, so at
             // offset 1 the operands have different alignments.
             of<T>(t).vecCopySign(io.out.base() + guard + o, io.a.base() + guard + o, io.b.base() + guard, &count);
         }},
        {"fftRealUnpack and fftRealPack", true,
         [](P::RoutineTable const& t, Io<T>& io, Length n, Stride, std::size_t o) {
             // Any values serve as twiddles here: the classes must agree bit for bit.
             T const* cosine = io.b.base() + guard;
             T const* sine = io.c.base() + guard;
             // The size 2 * (n + 1) is even and at least 2, also for n = 0, and reaches 264 for n
             // = 131. Unpacking has to come before packing, which writes its result over a.
             of<T>(t).fftRealUnpack(io.a.base() + guard + o, cosine, sine, 2 * (n + 1), io.out.base() + guard + o,
                                    io.out2.base() + guard + o, T(2));
             of<T>(t).fftRealPack(io.b.base() + guard + o, io.c.base() + guard + o, cosine, sine, 2 * (n + 1),
                                  io.a.base() + guard + o, T(0.5));
         }},
    };
}

// Compares bytes rather than values: +0 and -0 count as different, and a NaN equals another with
// the same bits. The whole span is read, guards included, so stray writes show up too.
template <typename E>
bool sameBits(Aligned<E>& x, Aligned<E>& y)
{
    return std::memcmp(x.base(), y.base(), span * sizeof(E)) == 0;
}

// The input buffers a, b, c and ints are compared as well, because some cases write into them.
template <typename T>
bool sameBits(Io<T>& x, Io<T>& y)
{
    return sameBits(x.a, y.a) && sameBits(x.b, y.b) && sameBits(x.c, y.c) && sameBits(x.out, y.out)
           && sameBits(x.out2, y.out2) && sameBits(x.ints, y.ints) && sameBits(x.intOut, y.intOut)
           && sameBits(x.shorts, y.shorts) && sameBits(x.f32, y.f32) && sameBits(x.f64, y.f64)
           && std::memcmp(x.result, y.result, sizeof x.result) == 0
           && std::memcmp(x.offsets, y.offsets, sizeof x.offsets) == 0;
}

class RoutineClasses : public ::testing::TestWithParam<PlatformClass>
{
protected:
    // A skip in SetUp keeps the test body from running. Without it, the routines of a class the
    // processor lacks would execute instructions that it cannot decode.
    void SetUp() override
    {
        if (!tnwtest::machineHas(GetParam()))
            GTEST_SKIP() << GetParam().name << " skipped: this processor does not support it";
    }

    // Runs each case twice from equal contents, once with the Generic table and once with the
    // class's own, and then compares the two sets of buffers.
    template <typename T>
    void compareWithGeneric()
    {
        P::RoutineTable const& generic = P::routinesFor(P::InstructionSet::Generic);
        P::RoutineTable const& table = P::routinesFor(GetParam().set);
        // If the lookup returned the table of another set, the comparison could pass without
        // running this class at all, so the set is checked first.
        ASSERT_EQ(table.set, GetParam().set);
        std::vector<Length> lengths;
        // Lengths 0 to 18 cover the empty call, pure tails and the step past one full vector of up
        // to 16 lanes. The longer ones below lie around multiples of 32.
        for (Length n = 0; n <= 18; ++n)
            lengths.push_back(n);
        // The ul suffix gives the literals the same type as longest, which a braced list in a
        // range-based for requires.
        for (Length n : {31ul, 32ul, 33ul, 63ul, 64ul, 65ul, 67ul, longest})
            lengths.push_back(n);
        Io<T> expected, got;
        for (DataKind kind : {DataKind::Specials, DataKind::Plain, DataKind::Zeros})
        {
            // Built once per data kind and then only copied from, so the cases of one kind all
            // start from the same contents.
            Io<T> prototype(kind);
            for (Named<T> const& c : cases<T>())
                for (Stride s : {1l, -1l, 3l, -3l})
                    for (std::size_t offset : {0u, 1u})
                        for (Length n : lengths)
                        {
                            // The skipped strides would repeat the same run, since these cases
                            // ignore s.
                            if (c.unitOnly && s != 1)
                                continue;
                            // Both sides are reset before each run. Some cases overwrite their
                            // inputs, and leftovers from an earlier one could hide a missing
                            // write.
                            expected.copyFrom(prototype);
                            got.copyFrom(prototype);
                            c.run(generic, expected, n, s, offset);
                            c.run(table, got, n, s, offset);
                            // The first mismatch ends this helper, so one failure is reported and
                            // the later cases for this type do not run.
                            ASSERT_TRUE(sameBits(expected, got)) << c.name << " n=" << n << " stride=" << s
                                                                 << " offset=" << offset << " data=" << int(kind);
                        }
        }
    }
};

// The convolution runs its unit-stride cases with one output per lane, so the lanes, the blocks of
// several vectors and the scalar tail must each give the Generic sums bit for bit: every output
// count around the widths, filters of 0 to 300 taps (256 is the direct convolver's head) read
// forwards and backwards, aligned and one element off; strided cases keep the element walk.
template <typename T>
void convolveMatchesGeneric(P::RoutineTable const& table)
{
    P::RoutineTable const& generic = P::routinesFor(P::InstructionSet::Generic);
    constexpr Length maxTaps = 300;
    // Comes to 926 elements, more than the outputs need. The rest stays at its fill value and
    // shows writes outside the output.
    constexpr std::size_t room = 2 * (longest + maxTaps) + 2 * guard;
    std::vector<Length> outputs;
    for (Length n = 0; n <= 18; ++n)
        outputs.push_back(n);
    for (Length n : {31ul, 32ul, 33ul, 47ul, 48ul, 49ul, 63ul, 64ul, 65ul, 67ul, longest})
        outputs.push_back(n);
    struct Strides
    {
        // The strides of the signal, the filter and the output, in that order.
        Stride a, f, c;
    };
    // The first two rows are the unit-stride cases with the filter read forwards and backwards;
    // each of the other three breaks one condition of unit below.
    Strides const strides[] = {{1, 1, 1}, {1, -1, 1}, {1, 2, 1}, {2, -1, 1}, {1, 1, -1}};
    for (DataKind kind : {DataKind::Specials, DataKind::Plain, DataKind::Zeros})
    {
        std::vector<T> const signal = makeData<T>(kind, 5), taps = makeData<T>(kind, 6);
        std::vector<T> expected(room), got(room);
        for (Strides const st : strides)
            for (std::size_t offset : {0u, 1u})
                for (Length nf = 0; nf <= maxTaps; ++nf)
                {
                    bool const unit = st.a == 1 && st.c == 1 && (st.f == 1 || st.f == -1);
                    // The strided rows keep nine filter lengths: 1, 38, 75 and so on in steps of
                    // 37 up to 297.
                    if (!unit && nf % 37 != 1)
                        continue; // the element walk is shared code: a few lengths show it is kept
                    // A filter read backwards starts at its last tap: with 5 taps and stride -1
                    // the pointer is offset + 4 and walks down to offset. Zero taps are handled
                    // apart because nf - 1 would wrap.
                    T const* f = taps.data() + offset + (st.f < 0 ? (nf == 0 ? 0 : nf - 1) * -st.f : 0);
                    for (Length nc : outputs)
                    {
                        // Leaves out combinations that would read beyond the signal's 850
                        // elements. It takes effect at signal stride 2, where 131 outputs with 297
                        // taps give 428 * 2 + 2 = 858.
                        if ((nc + nf) * Length(st.a) + 2 > signal.size())
                            continue;
                        // The fill is an ordinary number because the comparison below accepts any
                        // NaN in place of another. With a NaN as the fill, an unwanted write of a
                        // NaN would go unnoticed.
                        std::fill(expected.begin(), expected.end(), T(-1234.5));
                        std::fill(got.begin(), got.end(), T(-1234.5));
                        T const* a = signal.data() + offset;
                        auto outAt = [&](std::vector<T>& v) {
                            // With output stride -1, element 0 is the highest one: 5 outputs start
                            // at guard + offset + 4. The shift has no stride factor, so a larger
                            // negative stride would need one here.
                            return v.data() + guard + offset + (st.c < 0 && nc > 0 ? nc - 1 : 0);
                        };
                        of<T>(generic).convolve(a, st.a, f, st.f, outAt(expected), st.c, nc, nf);
                        of<T>(table).convolve(a, st.a, f, st.f, outAt(got), st.c, nc, nf);
                        // Walks the whole buffer rather than the nc outputs, so elements before
                        // and behind them must have kept the fill value.
                        for (std::size_t q = 0; q < room; ++q)
                        {
                            // Where two NaNs meet, which payload survives is the compiler's choice in
                            // the Generic build's own loop (it commutes the products and sums, not
                            // always the same way on each path), so there only NaN-ness is pinned.
                            bool const same = std::isnan(expected[q])
                                                  ? std::isnan(got[q])
                                                  : std::memcmp(&expected[q], &got[q], sizeof(T)) == 0;
                            ASSERT_TRUE(same)
                                << "convolve element " << q << " nOut=" << nc << " taps=" << nf << " strides=" << st.a
                                << "," << st.f << "," << st.c << " offset=" << offset << " data=" << int(kind);
                        }
                    }
                }
    }
}

// A failed assertion returns from the helper, not from this test, so the double comparison still
// runs after a float mismatch.
TEST_P(RoutineClasses, ConvolutionIsBitForBitTheGenericOne)
{
    P::RoutineTable const& table = P::routinesFor(GetParam().set);
    convolveMatchesGeneric<float>(table);
    convolveMatchesGeneric<double>(table);
}

TEST_P(RoutineClasses, FloatRoutinesAreBitForBitTheGenericOnes) { compareWithGeneric<float>(); }

TEST_P(RoutineClasses, DoubleRoutinesAreBitForBitTheGenericOnes) { compareWithGeneric<double>(); }

// Each class gets its own instance on any machine, so an unsupported one is reported as skipped
// instead of being absent from the results.
INSTANTIATE_TEST_SUITE_P(AllClasses, RoutineClasses, ::testing::ValuesIn(tnwtest::platformClasses()),
                         tnwtest::PlatformClassName());
} // namespace
