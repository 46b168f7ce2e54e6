#pragma once

// Animation curves of normalized time [0, 1] as piecewise cubics, so that particle loops evaluate
// them without a key search and the procedural paths integrate them once and twice in closed form.
// A segment is (a, b, c, d): ((a u + b) u + c) u + d at local time u. Plain data, any thread.

#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Vector2.h"

struct MinMaxCurve;

// Two segments for curves of at most three keys spanning exactly [0, 1] (within 0.0001).
struct OptimizedPolynomialCurve
{
    enum
    {
        kMaxNumKeys = 3,
        kSegmentCount = 2
    };

    float segments[kSegmentCount][4];
    float timeValue;     // segment 0 up to here, segment 1 after it in local time t - timeValue
    float velocityValue; // after DoubleIntegrate: segment 0's single integral over [0, timeValue]

    OptimizedPolynomialCurve();

    // False (the object unchanged) when the curve does not fit the form.
    bool BuildOptimizedCurve(const AnimationCurveTpl<float>& curve, float scale);

    float Evaluate(float t) const
    {
        const float* s = t <= timeValue ? segments[0] : segments[1];
        const float u = t <= timeValue ? t : t - timeValue;
        return ((s[0] * u + s[1]) * u + s[2]) * u + s[3];
    }
    // Of the converted segments.
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;

    void Integrate();
    void DoubleIntegrate();
    // (min, max) over [0, 1]; the range always holds 0.
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;
};

// Up to eight segments for any curve that needs at most eight.
struct PolynomialCurve
{
    enum
    {
        kMaxNumSegments = 8
    };

    float segments[kMaxNumSegments][4];
    float integrationCache[kMaxNumSegments];       // entry i: integral from 0 to segment i's start
    float doubleIntegrationCache[kMaxNumSegments]; // entry i: double integral to segment i's start
    float times[kMaxNumSegments];                  // end time of each segment; the last used is 1.01
    int segmentCount;

    PolynomialCurve();

    // At most 8 segments needed; a curve without keys is the constant 0 and fits.
    static bool IsValidCurve(const AnimationCurveTpl<float>& curve);
    // For curves that pass IsValidCurve; always true.
    bool BuildCurve(const AnimationCurveTpl<float>& curve, float scale);

    float Evaluate(float t) const;
    float EvaluateIntegrated(float t) const;
    float EvaluateDoubleIntegrated(float t) const;

    void Integrate();
    void DoubleIntegrate();
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;

    float SegmentStart(int i) const { return i == 0 ? 0.0f : times[i - 1]; }
};

// End time of the last general segment: a little past 1 so that t = 1 always finds a segment.
const float kPolynomialCurveLastTime = 1.01f;

bool IsValidPolynomialCurve(const AnimationCurveTpl<float>& curve);
void ConstrainToPolynomialCurve(AnimationCurveTpl<float>& curve);
void SetPolynomialCurveToValue(AnimationCurveTpl<float>& curve, OptimizedPolynomialCurve& polynomial,
                               float value);
void SetPolynomialCurveToLinear(AnimationCurveTpl<float>& curve, OptimizedPolynomialCurve& polynomial);
void GenerateIntegrationCache(PolynomialCurve& curve);
void GenerateDoubleIntegrationCache(PolynomialCurve& curve);

// Real roots of a t^3 + b t^2 + c t + d written to roots (room for 3); their number. Double roots
// come twice; the order is not sorted.
int CubicPolynomialRootsGeneric(float* roots, double a, double b, double c, double d);
inline void CalculateMinMax(Vector2f& range, float v)
{
    range.x = v < range.x ? v : range.x;
    range.y = v > range.y ? v : range.y;
}

// The value of a MinMaxCurve at normalized time t for a random number in [0, 1].
float Evaluate(const MinMaxCurve& curve, float t, float random);
