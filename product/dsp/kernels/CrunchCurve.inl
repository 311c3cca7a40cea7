// The crunch's saturator: its curves' constants and the curves themselves, one sample at a time.
// No instruction-set code: included inside each class namespace of the stage kernels (whose crunch
// pair runs the same curves two samples at a time) and at global scope by TNWCrunchCurve.h, the
// product's scalar form of them. Its includer has included product/defs/TNWUnits.h and
// vector/vTNW_Platform.h first.
//
// Two curves picked by the sign of the signal before emphasis (s), each linear with slope 1 between
// its edges and straight segments outside them; the drive d lowers the positive curve's upper
// slope, and steepens the negative curve's knee, which joins slope 1 to the lower segment over
// 4.5 dB below its top.

namespace tnw_crunch_curve
{
inline constexpr double positiveUpperEdge = 0.00859848465084853;
/// The positive upper segment's slope at zero drive; each unit of drive lowers it by
/// positiveDriveSlope. The makeup divides by this value less the drive.
inline constexpr double positiveUpperSlope = 0.960068541899088;
inline constexpr double positiveDriveSlope = 0.95;
inline constexpr double positiveLowerEdge = 0.00836467013735038; // below -edge
inline constexpr double positiveLowerSlope = 0.950787138155376;
inline constexpr double negativeUpperEdge = 0.00670680953020802;
inline constexpr double negativeUpperSlope = 0.94274951757942;
/// The knee runs from -kneeTop (where slope 1 ends) down to -kneeBottom; the lower segment pivots
/// on -kneeTop.
inline constexpr double kneeTop = 0.004117124589082123;
inline constexpr double kneeBottom = 0.006911845303262264;
inline constexpr double kneeTopDb = 47.708119810731986;          // -20 log10(kneeTop)
inline constexpr double inverseKneeWidthDb = 0.2222222222222222; // 1 / 4.5 dB
inline constexpr double negativeLowerSlope = 0.955744302812075;
inline constexpr double twiceNegativeLowerSlope = 1.91148860562415;
/// How much a unit of drive steepens the knee's polynomial, and its fixed curvature term.
inline constexpr double kneeDriveSlope = 3.2;
inline constexpr double kneeCurvature = 0.13276709156377497;

/// The negative curve's knee at y (-kneeBottom < y < -kneeTop), given ln(-y): u runs from 0 at its
/// upper end to 1 at its lower end, and the polynomial joins slope 1 to the lower segment's slope
/// whatever the drive.
inline double kneeCurve(double y, double lnNegY, double d)
{
    double const u = (lnNegY * tnw_units::decibelsPerNeper + kneeTopDb) * inverseKneeWidthDb;
    double const a = negativeLowerSlope + kneeDriveSlope * d;
    double const q = ((0.5 * (kneeCurvature - a + 1.0) * u + (a + twiceNegativeLowerSlope - 3.0)) * u
                      + (negativeLowerSlope - a) * 0.5)
                         * u
                     + 1.0;
    return (y + kneeTop) * q - kneeTop;
}

/// The curves at y (the signal after the pre-emphasis), the curve picked by the sign of s (the
/// signal before it), at drive d (0.0165 to 0.5165); the knee's logarithm by the vector routine, as
/// the crunch pair takes it.
inline double saturate(double y, double s, double d)
{
    if (s >= 0.0)
    {
        if (y >= positiveUpperEdge)
            return (y - positiveUpperEdge) * (positiveUpperSlope - positiveDriveSlope * d) + positiveUpperEdge;
        if (y < -positiveLowerEdge)
            return (y + positiveLowerEdge) * positiveLowerSlope - positiveLowerEdge;
        return y;
    }
    if (y >= negativeUpperEdge)
        return (y - negativeUpperEdge) * negativeUpperSlope + negativeUpperEdge;
    if (y <= -kneeBottom)
        return (y + kneeTop) * negativeLowerSlope - kneeTop;
    if (y < -kneeTop)
    {
        double const negated = -y;
        double logarithm = 0.0;
        vTNW_vLog(&negated, &logarithm, 1);
        return kneeCurve(y, logarithm, d);
    }
    return y;
}
} // namespace tnw_crunch_curve
