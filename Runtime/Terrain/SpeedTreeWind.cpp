/*
 * Turns stored wind settings and a requested direction and strength into shader constants. Advance
 * moves the clock, then runs the gust, the direction and strength easing, the curve position and
 * the oscillation clocks, and ends by writing the table. That order matters because each curve
 * read through SampleCurve uses the position the step has just computed from the final strength.
 * Requests only record the ends and times of an ease, which later steps play out. One Transfer
 * walk over the settings serves loading, saving and the byte image that ComputeHash feeds to the
 * CRC, so its field order is part of both the format and the hash.
 */
#include "Runtime/Terrain/SpeedTreeWind.h"

#include "Runtime/Math/Random.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/CRC32.h"

#include <cmath>
#include <cstring>
#include <string>

namespace
{
// The stored key of every curve sample: "<curve>_<sample>", and "Oscillation<r>_<sample>".
enum CurveName
{
    // These values index kCurveNames in CurveKeys, so both lists must keep the same order. A
    // mismatch would store samples under another curve's key.
    kDistance,
    kDirectionAdherence,
    kWhip,
    kRippleDistance,
    kTumbleFlip,
    kTumbleTwist,
    kTumbleDirectionAdherence,
    kTwitchThrow,
    kGlobalDistance,
    kGlobalDirectionAdherence,
    kFrondRippleDistance,
    kCurveNameCount
};

// Holds the composed key strings so that a transfer can pass plain character pointers without
// building text for each sample.
struct CurveKeys
{
    std::string curves[kCurveNameCount][kWindCurveSamples];
    std::string oscillation[kWindOscillationCurves][kWindCurveSamples];
    std::string options[SpeedTreeWind::NUM_WIND_OPTIONS];

    CurveKeys()
    {
        static const char* const kCurveNames[kCurveNameCount] = {
            "m_afDistance",       "m_afDirectionAdherence",        "m_afWhip",         "m_afRippleDistance",
            "m_afTumbleFlip",     "m_afTumbleTwist",               "m_afTumbleDirectionAdherence",
            "m_afTwitchThrow",    "m_afGlobalDistance",            "m_afGlobalDirectionAdherence",
            "m_afFrondRippleDistance"};
        // Sample 3 of kWhip, for example, gets the key "m_afWhip_3".
        for (int c = 0; c < kCurveNameCount; ++c)
            for (int i = 0; i < kWindCurveSamples; ++i)
                curves[c][i] = std::string(kCurveNames[c]) + "_" + std::to_string(i);
        for (int r = 0; r < kWindOscillationCurves; ++r)
            for (int i = 0; i < kWindCurveSamples; ++i)
                oscillation[r][i] = "Oscillation" + std::to_string(r) + "_" + std::to_string(i);
    }
};

const CurveKeys& Keys()
{
    // Built on the first call and constant afterwards, so the c_str() pointers handed to the
    // transfers stay valid beyond each call.
    static const CurveKeys keys;
    return keys;
}

// Indexed by EOptions, so entry order must follow that enum. A new option needs its key at the
// same position, or every later option would be stored under its neighbour's name.
const char* const kOptionKeys[SpeedTreeWind::NUM_WIND_OPTIONS] = {
    "GLOBAL_WIND",
    "GLOBAL_PRESERVE_SHAPE",
    "BRANCH_SIMPLE_1",
    "BRANCH_DIRECTIONAL_1",
    "BRANCH_DIRECTIONAL_FROND_1",
    "BRANCH_TURBULENCE_1",
    "BRANCH_WHIP_1",
    "BRANCH_OSC_COMPLEX_1",
    "BRANCH_SIMPLE_2",
    "BRANCH_DIRECTIONAL_2",
    "BRANCH_DIRECTIONAL_FROND_2",
    "BRANCH_TURBULENCE_2",
    "BRANCH_WHIP_2",
    "BRANCH_OSC_COMPLEX_2",
    "LEAF_RIPPLE_VERTEX_NORMAL_1",
    "LEAF_RIPPLE_COMPUTED_1",
    "LEAF_TUMBLE_1",
    "LEAF_TWITCH_1",
    "LEAF_OCCLUSION_1",
    "LEAF_RIPPLE_VERTEX_NORMAL_2",
    "LEAF_RIPPLE_COMPUTED_2",
    "LEAF_TUMBLE_2",
    "LEAF_TWITCH_2",
    "LEAF_OCCLUSION_2",
    "FROND_RIPPLE_ONE_SIDED",
    "FROND_RIPPLE_TWO_SIDED",
    "FROND_RIPPLE_ADJUST_LIGHTING",
    "ROLLING",
};

// Stores the ten samples as ten separate named floats rather than as an array. Both branch levels
// use the same keys, and are told apart by the enclosing "BranchLevel1" or "BranchLevel2" entry.
template <class TransferFunction>
void TransferCurve(TransferFunction& transfer, float (&curve)[kWindCurveSamples], CurveName name)
{
    for (int i = 0; i < kWindCurveSamples; ++i)
        transfer.Transfer(curve[i], Keys().curves[name][i].c_str());
}

// Builds the stored image of the settings field by field (never from struct memory): the same
// walk as the transfer, little-endian floats and one byte per bool.
class SettingsImageWriter
{
  public:
    // The caller owns the buffer and must size it for everything that will be transferred, since
    // the writer does not know its length.
    explicit SettingsImageWriter(UInt8* out)
        : m_Out(out)
    {
    }
    void SetVersion(int) {}
    void Transfer(float& value, const char*, int = 0)
    {
        // Copying the bits and shifting them out low byte first gives the same bytes on any host
        // order: 1.0f is 0x3F800000 and is written as 00 00 80 3F.
        UInt32 bits;
        std::memcpy(&bits, &value, 4);
        for (int i = 0; i < 4; ++i)
            m_Out[m_Size++] = (UInt8)(bits >> (8 * i));
    }
    void Transfer(bool& value, const char*, int = 0) { m_Out[m_Size++] = value ? 1 : 0; }
    // Nested settings structs land here and walk their own fields into the same buffer, adding no
    // header or padding. Floats and bools prefer the exact overloads above.
    template <class T> void Transfer(T& data, const char*, int = 0) { data.Transfer(*this); }
    size_t GetSize() const { return m_Size; }

  private:
    UInt8* m_Out;
    size_t m_Size = 0;
};

// Shared by every model, seeded once with 0 and never again; its steps are not synchronised.
Rand& RandomGenerator()
{
    static Rand generator(0);
    return generator;
}

// Interpolates from max down to min as the draw grows: with min 2 and max 6, a draw of 0.25 gives
// 6 * 0.75 + 2 * 0.25 = 5. Swapping the ends would change the gusts produced by the fixed seed.
float RandomFloat(float min, float max)
{
    const float r = RandomGenerator().GetFloat();
    return max * (1.0f - r) + min * r;
}

bool DiffersFrom(const Vector3f& a, const Vector3f& b)
{
    // A NaN component compares unequal, so it counts as different.
    return !(a.x == b.x) || !(a.y == b.y) || !(a.z == b.z);
}

// A zero vector stays zero instead of becoming NaN, which would otherwise spread through the
// direction and the shader table.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0.0f)
        return Vector3f(0, 0, 0);
    return Vector3f(v.x / length, v.y / length, v.z / length);
}

// Progress of a change, 0..1; equal start and end times count as a finished change.
double Progress(double time, double start, double end)
{
    if (end == start)
        return 1.0;
    const double p = (time - start) / (end - start);
    // Times before the start give 0 and times after the end give 1, so a finished change holds its
    // target. A NaN fails both tests and gives 1.
    return p < 0.0 ? 0.0 : (p < 1.0 ? p : 1.0);
}

float Logistic(float a)
{
    return 1.0f / (1.0f + std::exp(-(12.0f * a - 6.0f)));
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
} // namespace

// Writes 33 floats per level: three curves and three scalars. Reordering them changes the settings
// image and therefore the hash.
template <class TransferFunction> void SBranchWindLevel::Transfer(TransferFunction& transfer)
{
    TransferCurve(transfer, m_afDistance, kDistance);
    TransferCurve(transfer, m_afDirectionAdherence, kDirectionAdherence);
    TransferCurve(transfer, m_afWhip, kWhip);
    transfer.Transfer(m_fTurbulence, "m_fTurbulence");
    transfer.Transfer(m_fTwitch, "m_fTwitch");
    transfer.Transfer(m_fTwitchFreqScale, "m_fTwitchFreqScale");
}

// Writes 56 floats per group: five curves and six scalars.
template <class TransferFunction> void SWindGroup::Transfer(TransferFunction& transfer)
{
    TransferCurve(transfer, m_afRippleDistance, kRippleDistance);
    TransferCurve(transfer, m_afTumbleFlip, kTumbleFlip);
    TransferCurve(transfer, m_afTumbleTwist, kTumbleTwist);
    TransferCurve(transfer, m_afTumbleDirectionAdherence, kTumbleDirectionAdherence);
    TransferCurve(transfer, m_afTwitchThrow, kTwitchThrow);
    transfer.Transfer(m_fTwitchSharpness, "m_fTwitchSharpness");
    transfer.Transfer(m_fRollMaxScale, "m_fRollMaxScale");
    transfer.Transfer(m_fRollMinScale, "m_fRollMinScale");
    transfer.Transfer(m_fRollSpeed, "m_fRollSpeed");
    transfer.Transfer(m_fRollSeparation, "m_fRollSeparation");
    transfer.Transfer(m_fLeewardScalar, "m_fLeewardScalar");
}

// Writes 333 floats in all. A field added here also has to be counted in kWindSettingsImageSize,
// because BuildSettingsImage runs this same walk into a buffer of that fixed size.
template <class TransferFunction> void SpeedTreeWind::SParams::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_fStrengthResponse, "m_fStrengthResponse");
    transfer.Transfer(m_fDirectionResponse, "m_fDirectionResponse");
    transfer.Transfer(m_fAnchorOffset, "m_fAnchorOffset");
    transfer.Transfer(m_fAnchorDistanceScale, "m_fAnchorDistanceScale");
    for (int r = 0; r < kWindOscillationCurves; ++r)
        for (int i = 0; i < kWindCurveSamples; ++i)
            transfer.Transfer(m_afOscillation[r][i], Keys().oscillation[r][i].c_str());
    transfer.Transfer(m_fGlobalHeight, "m_fGlobalHeight");
    transfer.Transfer(m_fGlobalHeightExponent, "m_fGlobalHeightExponent");
    TransferCurve(transfer, m_afGlobalDistance, kGlobalDistance);
    TransferCurve(transfer, m_afGlobalDirectionAdherence, kGlobalDirectionAdherence);
    transfer.Transfer(m_sBranch[0], "BranchLevel1");
    transfer.Transfer(m_sBranch[1], "BranchLevel2");
    transfer.Transfer(m_sLeaf[0], "LeafGroup1");
    transfer.Transfer(m_sLeaf[1], "LeafGroup2");
    TransferCurve(transfer, m_afFrondRippleDistance, kFrondRippleDistance);
    transfer.Transfer(m_fFrondRippleTile, "m_fFrondRippleTile");
    transfer.Transfer(m_fFrondRippleLightingScalar, "m_fFrondRippleLightingScalar");
    transfer.Transfer(m_fRollingNoiseSize, "m_fRollingNoiseSize");
    transfer.Transfer(m_fRollingNoiseTwist, "m_fRollingNoiseTwist");
    transfer.Transfer(m_fRollingNoiseTurbulence, "m_fRollingNoiseTurbulence");
    transfer.Transfer(m_fRollingNoisePeriod, "m_fRollingNoisePeriod");
    transfer.Transfer(m_fRollingNoiseSpeed, "m_fRollingNoiseSpeed");
    transfer.Transfer(m_fRollingBranchFieldMin, "m_fRollingBranchFieldMin");
    transfer.Transfer(m_fRollingBranchLightingAdjust, "m_fRollingBranchLightingAdjust");
    transfer.Transfer(m_fRollingBranchVerticalOffset, "m_fRollingBranchVerticalOffset");
    transfer.Transfer(m_fRollingLeafRippleMin, "m_fRollingLeafRippleMin");
    transfer.Transfer(m_fRollingLeafTumbleMin, "m_fRollingLeafTumbleMin");
    transfer.Transfer(m_fGustFrequency, "m_fGustFrequency");
    transfer.Transfer(m_fGustStrengthMin, "m_fGustStrengthMin");
    transfer.Transfer(m_fGustStrengthMax, "m_fGustStrengthMax");
    transfer.Transfer(m_fGustDurationMin, "m_fGustDurationMin");
    transfer.Transfer(m_fGustDurationMax, "m_fGustDurationMax");
    transfer.Transfer(m_fGustRiseScalar, "m_fGustRiseScalar");
    transfer.Transfer(m_fGustFallScalar, "m_fGustFallScalar");
}

// Covers the settings only: the 333 floats of m_sParams, four more floats, then 28 option bytes,
// which makes 337 * 4 + 28 = 1376. Clocks, gust and easing state are not stored.
template <class TransferFunction> void SpeedTreeWind::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_sParams, "m_sParams");
    transfer.Transfer(m_vBranchWindAnchor.x, "BranchWindAnchor0");
    transfer.Transfer(m_vBranchWindAnchor.y, "BranchWindAnchor1");
    transfer.Transfer(m_vBranchWindAnchor.z, "BranchWindAnchor2");
    transfer.Transfer(m_fMaxBranchLevel1Length, "m_fMaxBranchLevel1Length");
    for (int i = 0; i < NUM_WIND_OPTIONS; ++i)
        transfer.Transfer(m_abOptions[i], kOptionKeys[i]);
}

// The template bodies live in this source file, so other sources can link only against the
// instantiations listed here. A further transfer type needs its own line.
template void SpeedTreeWind::Transfer(StreamedBinaryWrite<false>&);
template void SpeedTreeWind::Transfer(StreamedBinaryWrite<true>&);
template void SpeedTreeWind::Transfer(StreamedBinaryRead<false>&);
template void SpeedTreeWind::Transfer(StreamedBinaryRead<true>&);
template void SpeedTreeWind::Transfer(SafeBinaryRead&);
template void SpeedTreeWind::Transfer(ProxyTransfer&);

// The model starts calm, pointing along +x. A last time of -1 marks that no step has been taken,
// and equal start and end times make both eases count as finished.
SpeedTreeWind::SpeedTreeWind()
    : m_vBranchWindAnchor(0, 0, 0)
    , m_fMaxBranchLevel1Length(0)
    , m_fCurrentStrength(0)
    , m_vCurrentDirection(1, 0, 0)
    , m_dLastTime(-1)
    , m_dElapsedTime(0)
    , m_bGusting(false)
    , m_fGustStrength(0)
    , m_dGustTarget(0)
    , m_dGustRiseEnd(0)
    , m_dGustFallEnd(0)
    , m_dGustStartTime(0)
    , m_dGustStartStrength(1)
    , m_dGustHoldEnd(0)
    , m_fTargetStrength(0)
    , m_dStrengthStartTime(0)
    , m_dStrengthEndTime(0)
    , m_fStartStrength(0)
    , m_vTargetDirection(1, 0, 0)
    , m_vMiddleDirection(1, 0, 0)
    , m_dDirectionStartTime(0)
    , m_dDirectionEndTime(0)
    , m_vStartDirection(1, 0, 0)
    , m_fFinalStrength(0)
    , m_iCurveLow(0)
    , m_iCurveHigh(0)
    , m_fCurveFraction(0)
{
    for (bool& option : m_abOptions)
        option = false;
    for (int r = 0; r < kWindOscillationCurves; ++r)
        m_afOscillationSteps[r] = m_afOscillationTimes[r] = 0;
    // The never-written slots read 0 when uploaded.
    for (float& slot : m_afShaderTable)
        slot = 0;
}

// Blends the two samples chosen by the latest Advance. Called before the position is updated, it
// would return the value for the previous strength.
float SpeedTreeWind::SampleCurve(const float* curve) const
{
    return curve[m_iCurveLow] * (1.0f - m_fCurveFraction) + curve[m_iCurveHigh] * m_fCurveFraction;
}

// The clock is the caller's and is expected to move forward: a smaller time gives a negative step,
// which turns the oscillation clocks back.
void SpeedTreeWind::Advance(bool enabled, double time)
{
    // The first step has no predecessor, so it counts as zero time; otherwise the clocks would
    // jump by the caller's whole start time.
    m_dElapsedTime = m_dLastTime == -1.0 ? 0.0 : time - m_dLastTime;
    // Updated even when the wind is off, so that switching it on again advances the clocks by one
    // interval rather than by the whole pause.
    m_dLastTime = time;
    if (!enabled)
    {
        WriteWindOffTable();
        return;
    }
    // Runs before the strength is eased, so the gust is capped against the previous step's
    // strength. The clamp on m_fFinalStrength covers any rise since then.
    if (m_bGusting)
        Gust(time);

    const double p = Progress(time, m_dDirectionStartTime, m_dDirectionEndTime);
    // Averages smoothstep with plain linear progress, so the turn neither starts nor stops from a
    // standstill. At p = 0.25 smoothstep is 0.15625 and u is 0.203125.
    const double u = 0.5 * (3.0 * p * p - 2.0 * p * p * p) + 0.5 * p;
    Vector3f direction;
    if (u < 0.5)
    {
        // The first half of u goes from start to middle and the second from middle to target. With
        // u = 0.203125, s is 0.40625 of the way to the middle.
        const float s = (float)(2.0 * u);
        direction = m_vStartDirection * (1.0f - s) + m_vMiddleDirection * s;
    }
    else
    {
        const float s = (float)(2.0 * (u - 0.5));
        direction = m_vMiddleDirection * (1.0f - s) + m_vTargetDirection * s;
    }
    // Blending two unit vectors shortens the result, so the length is restored here.
    m_vCurrentDirection = NormalizedOrZero(direction);

    const double q = Progress(time, m_dStrengthStartTime, m_dStrengthEndTime);
    const float w = (float)(3.0 * q * q - 2.0 * q * q * q);
    m_fCurrentStrength = m_fStartStrength * (1.0f - w) + m_fTargetStrength * w;
    // The gust is added on top of the eased strength and never fed back into it, so it fades
    // without disturbing the ease.
    m_fFinalStrength = Clamp01(m_fCurrentStrength + m_fGustStrength);

    // Maps strength 0..1 onto the ten samples: 0.5 gives 4.5, which is samples 4 and 5 with
    // fraction 0.5. Full strength gives 9, whose upper neighbour would be index 10, so both
    // indices are pinned to 9.
    const float x = m_fFinalStrength * 9.0f;
    int low = (int)x;
    int high = low + 1;
    if (high > 9)
    {
        low = high = 9;
        m_fCurveFraction = 0;
    }
    else if (low < 0)
    {
        low = high = 0;
        m_fCurveFraction = 0;
    }
    else
        m_fCurveFraction = x - (float)low;
    m_iCurveLow = low;
    m_iCurveHigh = high;

    for (int r = 0; r < kWindOscillationCurves; ++r)
    {
        // The curve gives a clock speed, and the clock sums speed times elapsed time. A change of
        // strength therefore changes the pace without making the phase jump. The step is kept for
        // ComputeOscillationTimes.
        m_afOscillationSteps[r] = (float)((double)SampleCurve(m_sParams.m_afOscillation[r]) * m_dElapsedTime);
        m_afOscillationTimes[r] += m_afOscillationSteps[r];
    }
    WriteWindOnTable();
}

// Writes the same slots as WriteWindOnTable, so no value from a windy step survives. The ones are
// neutral values for the unit x direction, the inverse height and its exponent, the leeward
// scalars and the frond lighting scalar.
void SpeedTreeWind::WriteWindOffTable()
{
    float* t = m_afShaderTable;
    t[0] = 1;
    t[1] = t[2] = t[3] = 0;
    t[4] = t[5] = 0;
    t[6] = t[7] = 1;
    for (int i = 8; i <= 17; ++i)
        t[i] = 0;
    for (int i = 20; i <= 26; ++i)
        t[i] = 0;
    t[28] = t[29] = 0;
    t[32] = t[33] = 0;
    t[34] = 1;
    for (int i = 36; i <= 42; ++i)
        t[i] = 0;
    t[44] = t[45] = 0;
    t[46] = 1;
    for (int i = 48; i <= 54; ++i)
        t[i] = 0;
    t[56] = t[57] = t[58] = 0;
    t[59] = 1;
}

// Pushes the stored anchor downwind by the branch length times the distance scale, after tilting
// the direction by the anchor offset. If the tilted direction has no length, the stored anchor is
// returned unchanged.
Vector3f SpeedTreeWind::WindAnchorPoint() const
{
    const Vector3f d = NormalizedOrZero(
        Vector3f(m_vCurrentDirection.x, m_vCurrentDirection.y + m_sParams.m_fAnchorOffset, m_vCurrentDirection.z));
    return d * (m_fMaxBranchLevel1Length * m_sParams.m_fAnchorDistanceScale) + m_vBranchWindAnchor;
}

void SpeedTreeWind::WriteWindOnTable()
{
    const SParams& s = m_sParams;
    const SBranchWindLevel& b1 = s.m_sBranch[0];
    const SBranchWindLevel& b2 = s.m_sBranch[1];
    const float* clock = m_afOscillationTimes;
    float* t = m_afShaderTable;

    t[0] = m_vCurrentDirection.x;
    t[1] = m_vCurrentDirection.y;
    t[2] = m_vCurrentDirection.z;
    t[3] = m_fFinalStrength;
    t[4] = clock[0];
    t[5] = SampleCurve(s.m_afGlobalDistance);
    // The table carries the inverse of the height. A height of zero yields 1, the same value the
    // wind-off table uses.
    t[6] = s.m_fGlobalHeight == 0.0f ? 1.0f : 1.0f / s.m_fGlobalHeight;
    t[7] = s.m_fGlobalHeightExponent;
    t[8] = clock[1];
    t[9] = SampleCurve(b1.m_afDistance);
    t[10] = clock[2];
    t[11] = SampleCurve(b2.m_afDistance);
    t[12] = b1.m_fTwitch;
    t[13] = b1.m_fTwitchFreqScale;
    t[14] = b2.m_fTwitch;
    t[15] = b2.m_fTwitchFreqScale;
    t[16] = SampleCurve(b1.m_afWhip);
    t[17] = SampleCurve(b2.m_afWhip);

    // The anchor is stored as a unit direction in slots 20 to 22 and its length in slot 23. An
    // anchor at the origin has no direction, so all four become zero.
    const Vector3f anchor = WindAnchorPoint();
    const float anchorLength = std::sqrt(anchor.x * anchor.x + anchor.y * anchor.y + anchor.z * anchor.z);
    if (anchorLength == 0.0f)
        t[20] = t[21] = t[22] = t[23] = 0;
    else
    {
        t[20] = anchor.x / anchorLength;
        t[21] = anchor.y / anchorLength;
        t[22] = anchor.z / anchorLength;
        t[23] = anchorLength;
    }

    t[24] = SampleCurve(s.m_afGlobalDirectionAdherence);
    t[25] = SampleCurve(b1.m_afDirectionAdherence);
    // With the directional option on, adherence is scaled by the branch length; with it off, the
    // sampled value goes through as it is.
    if (m_abOptions[BRANCH_DIRECTIONAL_1])
        t[25] *= m_fMaxBranchLevel1Length;
    t[26] = SampleCurve(b2.m_afDirectionAdherence);
    if (m_abOptions[BRANCH_DIRECTIONAL_2])
        t[26] *= m_fMaxBranchLevel1Length;
    t[28] = b1.m_fTurbulence;
    t[29] = b2.m_fTurbulence;

    // The two leaf groups fill the same layout twelve slots apart, on clocks 3-5 and 6-8.
    for (int g = 0; g < 2; ++g)
    {
        const SWindGroup& leaf = s.m_sLeaf[g];
        // The group starts at slot 32 or 44. For the second group the ripple clock is clock[6] in
        // t[44], and the twitch clock is clock[8] in t[54]. Offset 3 is not written, so slots 35
        // and 47 keep their zero.
        float* slot = t + 32 + 12 * g;
        slot[0] = clock[3 + 3 * g];
        slot[1] = SampleCurve(leaf.m_afRippleDistance);
        slot[2] = leaf.m_fLeewardScalar;
        slot[4] = clock[4 + 3 * g];
        slot[5] = SampleCurve(leaf.m_afTumbleFlip);
        slot[6] = SampleCurve(leaf.m_afTumbleTwist);
        slot[7] = SampleCurve(leaf.m_afTumbleDirectionAdherence);
        slot[8] = SampleCurve(leaf.m_afTwitchThrow);
        // Twitch sharpness over the twitch clock's speed; nothing while that speed is below 2^-23.
        const float speed = SampleCurve(s.m_afOscillation[5 + 3 * g]);
        // For example, a speed of 2 and a sharpness of 20 give 0.5 * 20 * 10 = 100.
        slot[9] = speed >= 1.1920929e-07f ? (1.0f / speed) * leaf.m_fTwitchSharpness * 10.0f : 0.0f;
        slot[10] = clock[5 + 3 * g];
    }
    t[56] = clock[9];
    t[57] = SampleCurve(s.m_afFrondRippleDistance);
    t[58] = s.m_fFrondRippleTile;
    t[59] = s.m_fFrondRippleLightingScalar;
}

void SpeedTreeWind::SetDirectionAndStrength(const Vector4f& v)
{
    const Vector3f direction(v.x, v.y, v.z);
    // Repeating the current request must not restart the ease, so a caller may pass the same wind
    // every frame. Direction and strength are checked separately and each keeps its own timing.
    if (DiffersFrom(direction, m_vTargetDirection))
    {
        m_vTargetDirection = direction;
        m_dDirectionStartTime = m_dLastTime;
        const float dot = direction.x * m_vCurrentDirection.x + direction.y * m_vCurrentDirection.y +
                          direction.z * m_vCurrentDirection.z;
        // 0 for the same direction, 1 for the opposite one.
        const float k = 1.0f - (dot + 1.0f) * 0.5f;
        const float response = m_sParams.m_fDirectionResponse;
        // The turn takes between half the response time and all of it, depending on the angle.
        // With a response of 2.5, the same direction takes 1.25, a right angle 1.875 and the
        // opposite direction 2.5.
        m_dDirectionEndTime = m_dLastTime + (response * 0.5f * (1.0f - k) + response * k);
        // The ease starts from where the direction is now, not from the old target, so a request
        // that arrives in mid-turn causes no jump.
        m_vStartDirection = m_vCurrentDirection;
        m_vMiddleDirection = NormalizedOrZero((m_vCurrentDirection + direction) * 0.5f);
    }
    if (!(v.w == m_fTargetStrength))
    {
        m_dStrengthStartTime = m_dLastTime;
        const float d = std::fabs(v.w - m_fCurrentStrength);
        const float response = m_sParams.m_fStrengthResponse;
        // Uses the same rule with the strength difference: going from 0.2 to 0.6 with a response
        // of 5 takes 5 * 0.5 * 0.6 + 5 * 0.4 = 3.5.
        m_dStrengthEndTime = m_dLastTime + (response * 0.5f * (1.0f - d) + response * d);
        m_fStartStrength = m_fCurrentStrength;
        m_fTargetStrength = v.w;
    }
}

// Jumps to the given wind without easing. Start, middle, target and current all become equal, so
// any progress value blends to the same direction.
void SpeedTreeWind::SetInitialDirectionAndStrength(const Vector4f& v)
{
    const Vector3f direction(v.x, v.y, v.z);
    m_vCurrentDirection = m_vMiddleDirection = m_vStartDirection = m_vTargetDirection = direction;
    m_fTargetStrength = m_fStartStrength = m_fCurrentStrength = v.w;
    m_dStrengthStartTime = m_dStrengthEndTime = m_dLastTime;
}

bool SpeedTreeWind::InTransition() const
{
    // The comparison is exact. Advance normalises the current direction while the target is kept
    // as given, so after a step a request of length 2 still compares as different.
    return DiffersFrom(m_vCurrentDirection, m_vTargetDirection) || !(m_fCurrentStrength == m_fTargetStrength);
}

// A gust rises until m_dGustRiseEnd, holds until m_dGustHoldEnd and falls until m_dGustFallEnd. It
// relies on the elapsed time that Advance has just set.
void SpeedTreeWind::Gust(double time)
{
    const double elapsed = m_dElapsedTime;
    // A new gust may start after the last one has fallen or during its hold, but not while one is
    // rising or falling.
    const bool mayStart = time > m_dGustFallEnd || (m_dGustRiseEnd < time && time < m_dGustHoldEnd);
    if (mayStart)
    {
        const float draw = RandomFloat(0.0f, (float)elapsed);
        // Elapsed time scales both sides and so cancels out: a frequency of 10 starts a gust when
        // the draw lies in the lowest tenth of its range. A step of zero time never starts one.
        if ((double)m_sParams.m_fGustFrequency * elapsed * (double)0.01f > draw)
        {
            m_dGustStartTime = time;
            // A gust that begins during another's hold rises or sinks from the present gust
            // strength rather than from zero.
            m_dGustStartStrength = m_fGustStrength;
            m_dGustTarget = RandomFloat(m_sParams.m_fGustStrengthMin, m_sParams.m_fGustStrengthMax);
            // Leaves room below full strength: with a current strength of 0.7, a target of 0.5 is
            // cut to 0.3.
            if (m_dGustTarget > 1.0f - m_fCurrentStrength)
                m_dGustTarget = 1.0f - m_fCurrentStrength;
            const double d = std::fabs(m_dGustTarget - m_fCurrentStrength);
            const double response = m_sParams.m_fStrengthResponse;
            // The same half-to-full response rule as in SetDirectionAndStrength. A target of 0.3
            // at strength 0.7 with a response of 5 gives 3.5, so the rise lasts 3.5 to 7 before
            // its scalar and the fall 7 to 10.5 before its own.
            const double rise = response * 0.5 * (1.0 - d) + response * d;
            // A gust replaced by a weaker one is on its way down, so the fall scalar sets its
            // pace.
            const float riseFactor =
                m_dGustTarget > m_fGustStrength ? m_sParams.m_fGustRiseScalar : m_sParams.m_fGustFallScalar;
            m_dGustRiseEnd = time + riseFactor * RandomFloat((float)rise, (float)(2.0 * rise));
            m_dGustHoldEnd = m_dGustRiseEnd + RandomFloat(m_sParams.m_fGustDurationMin, m_sParams.m_fGustDurationMax);
            m_dGustFallEnd = m_dGustHoldEnd + m_sParams.m_fGustFallScalar *
                                                  RandomFloat((float)(2.0 * rise), (float)(3.0 * rise));
        }
    }
    // Neither branch runs between the end of the rise and the end of the hold, so the strength
    // stays at its last value. The test for a positive fall end skips the fall before any gust has
    // been scheduled.
    if (time < m_dGustRiseEnd)
    {
        const float a = (float)((time - m_dGustStartTime) / (m_dGustRiseEnd - m_dGustStartTime));
        const float s = Logistic(a);
        m_fGustStrength = (float)(m_dGustTarget * s + m_dGustStartStrength * (1.0f - s));
    }
    else if (time > m_dGustHoldEnd && m_dGustFallEnd > 0 && m_dGustFallEnd > m_dGustHoldEnd)
    {
        const float a = (float)((time - m_dGustHoldEnd) / (m_dGustFallEnd - m_dGustHoldEnd));
        const float s = 0.5f * Logistic(a) + 0.5f * a;
        m_fGustStrength = (float)(m_dGustTarget * (1.0f - s));
    }
    // After the fall has ended, a keeps growing past 1 and pushes the result below zero. This
    // clamp is what brings a finished gust to exactly 0.
    m_fGustStrength = Clamp01(m_fGustStrength);
}

void SpeedTreeWind::SetTreeValues(const Vector3f& anchor, float maxBranchLength)
{
    m_vBranchWindAnchor = anchor;
    m_fMaxBranchLevel1Length = maxBranchLength;
}

// An ease or gust under way continues with its recorded times, while the curves and responses come
// from the new settings from then on. other must not be null.
void SpeedTreeWind::CopySettingsFrom(const SpeedTreeWind* other)
{
    m_sParams = other->m_sParams;
    m_vBranchWindAnchor = other->m_vBranchWindAnchor;
    m_fMaxBranchLevel1Length = other->m_fMaxBranchLevel1Length;
    for (int i = 0; i < NUM_WIND_OPTIONS; ++i)
        m_abOptions[i] = other->m_abOptions[i];
}

// Adds the latest step to the caller's own ten clocks, so a tree can keep its own phase while
// sharing this model's speeds. Call it once per Advance, since a second call would add the same
// step again.
void SpeedTreeWind::ComputeOscillationTimes(float* times) const
{
    for (int r = 0; r < kWindOscillationCurves; ++r)
        times[r] += m_afOscillationSteps[r];
}

// Gives the anchor as a plain point in three floats, unlike the table, which splits it into
// direction and length.
void SpeedTreeWind::ComputeWindAnchor(float* out) const
{
    const Vector3f anchor = WindAnchorPoint();
    out[0] = anchor.x;
    out[1] = anchor.y;
    out[2] = anchor.z;
}

// Changes the settings in place, so calls compound: scaling by 2 and then by 3 equals scaling by
// 6. The hashes change with it.
void SpeedTreeWind::Scale(float factor)
{
    SParams& s = m_sParams;
    auto scaleCurve = [factor](float* curve) {
        for (int i = 0; i < kWindCurveSamples; ++i)
            curve[i] *= factor;
    };
    scaleCurve(s.m_afGlobalDistance);
    scaleCurve(s.m_afFrondRippleDistance);
    for (SBranchWindLevel& level : s.m_sBranch)
        scaleCurve(level.m_afDistance);
    for (SWindGroup& group : s.m_sLeaf)
        scaleCurve(group.m_afRippleDistance);
    s.m_fGlobalHeight *= factor;
    m_fMaxBranchLevel1Length *= factor;
    s.m_fAnchorOffset *= factor;
    m_vBranchWindAnchor = m_vBranchWindAnchor * factor;
    // A zero factor would divide by zero: the divided values are left as they are.
    if (factor != 0.0f)
    {
        for (SWindGroup& group : s.m_sLeaf)
            group.m_fRollSeparation /= factor;
        s.m_fRollingBranchLightingAdjust /= factor;
    }
}

void SpeedTreeWind::BuildSettingsImage(UInt8 (&image)[kWindSettingsImageSize]) const
{
    SettingsImageWriter writer(image);
    // Transfer is not const because it also serves reading, but this writer only reads the fields,
    // so the cast leaves the model unchanged.
    const_cast<SpeedTreeWind*>(this)->Transfer(writer);
}

// Compares bit patterns, not values, so 0.0f and -0.0f hash differently. SetGustFrequency alters
// the result too, because the frequency is one of the stored settings.
UInt32 SpeedTreeWind::ComputeHash() const
{
    UInt8 image[kWindSettingsImageSize];
    BuildSettingsImage(image);
    return CRCDone(CRCFeed(CRCBegin(), image, sizeof(image)));
}

UInt32 SpeedTreeWind::ComputeGlobalWindHash() const
{
    // 2 + 10 + 10 + 10 floats, then the two global option bytes.
    UInt8 image[32 * 4 + 2];
    SettingsImageWriter writer(image);
    // The writer takes non-const references but does not modify them. It also ignores names, so
    // null is enough here.
    SParams& s = const_cast<SParams&>(m_sParams);
    writer.Transfer(s.m_fGlobalHeight, nullptr);
    writer.Transfer(s.m_fGlobalHeightExponent, nullptr);
    for (int i = 0; i < kWindCurveSamples; ++i)
        writer.Transfer(s.m_afGlobalDistance[i], nullptr);
    for (int i = 0; i < kWindCurveSamples; ++i)
        writer.Transfer(s.m_afGlobalDirectionAdherence[i], nullptr);
    for (int i = 0; i < kWindCurveSamples; ++i)
        writer.Transfer(s.m_afOscillation[0][i], nullptr);
    // Copied to locals because the options are const in this method and the writer's bool overload
    // needs a non-const reference.
    bool globalWind = m_abOptions[GLOBAL_WIND], preserveShape = m_abOptions[GLOBAL_PRESERVE_SHAPE];
    writer.Transfer(globalWind, nullptr);
    writer.Transfer(preserveShape, nullptr);
    return CRCDone(CRCFeed(CRCBegin(), image, writer.GetSize()));
}

// The clocks must start at a defined value because ComputeOscillationTimes adds to whatever they
// hold.
LightweightSTWindInstance::LightweightSTWindInstance()
    : m_fLastTime(0)
{
    for (float& time : m_afTimes)
        time = 0;
}
