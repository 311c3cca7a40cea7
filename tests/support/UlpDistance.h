// Distance of a computed value from the exact one in units in the last place of T at the exact
// value (the spacing of T there). 0 when both are the same NaN class or the same infinity, or when
// the exact value rounds to the computed infinity; infinite when one is NaN and the other is not.
#pragma once

#include <cmath>
#include <limits>

namespace tnwtest
{
template <typename T>
double ulpDistance(T got, long double exact)
{
    if (std::isnan(exact) || std::isnan(got))
        return std::isnan(exact) && std::isnan(got) ? 0.0 : std::numeric_limits<double>::infinity();
    if (std::isinf(got) || std::isinf(exact))
        return static_cast<T>(exact) == got ? 0.0 : std::numeric_limits<double>::infinity();
    long double const m = std::fabs(exact);
    long double spacing = std::numeric_limits<T>::denorm_min();
    if (m >= std::numeric_limits<T>::min())
    {
        int e = 0;
        std::frexp(m, &e); // m = f * 2^e, 0.5 <= f < 1
        spacing = std::ldexp(1.0L, e - std::numeric_limits<T>::digits);
    }
    return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / spacing);
}
} // namespace tnwtest
