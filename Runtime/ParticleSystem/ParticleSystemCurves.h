#pragma once

// The animatable values of the particle modules: MinMaxCurve (a constant, a curve, a random value
// between two curves or between two constants) with its fitted polynomials, and MinMaxGradient
// (a colour, a gradient, a random value between two colours or two gradients). Values owned by
// their module; written on the main thread only while no job of their system runs.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ParticleSystem/PolynomialCurve.h"

enum MinMaxCurveState
{
    kMMCScalar = 0,
    kMMCCurve = 1,
    kMMCTwoCurves = 2,
    kMMCTwoConstants = 3
};

// The max and min polynomials of a MinMaxCurve, in the optimized or the general form; the ranges
// are the smaller of the two minima and the larger of the two maxima.
template <class Polynomial> struct MinMaxPolyCurvesTpl
{
    Polynomial max;
    Polynomial min;

    void Integrate()
    {
        max.Integrate();
        min.Integrate();
    }
    void DoubleIntegrate()
    {
        max.DoubleIntegrate();
        min.DoubleIntegrate();
    }
    Vector2f FindMinMaxIntegrated() const
    {
        return Widest(max.FindMinMaxIntegrated(), min.FindMinMaxIntegrated());
    }
    Vector2f FindMinMaxDoubleIntegrated() const
    {
        return Widest(max.FindMinMaxDoubleIntegrated(), min.FindMinMaxDoubleIntegrated());
    }

  private:
    static Vector2f Widest(const Vector2f& a, const Vector2f& b)
    {
        return Vector2f(a.x < b.x ? a.x : b.x, a.y > b.y ? a.y : b.y);
    }
};
typedef MinMaxPolyCurvesTpl<OptimizedPolynomialCurve> MinMaxOptimizedPolyCurves;
typedef MinMaxPolyCurvesTpl<PolynomialCurve> MinMaxPolyCurves;

struct MinMaxAnimationCurves
{
    AnimationCurveTpl<float> max; // serialized as "maxCurve"
    AnimationCurveTpl<float> min; // serialized as "minCurve"
};

// Refits both polynomials: max from the max curve times scalar; min from the min curve in states 2
// and 3, else from the max curve. False when a curve does not fit (min untouched when max fails).
bool BuildCurves(MinMaxOptimizedPolyCurves& polyCurves, const MinMaxAnimationCurves& curves, float scalar,
                 short state);
void BuildCurves(MinMaxPolyCurves& polyCurves, const MinMaxAnimationCurves& curves, float scalar,
                 short state);
// The general form can take the curves: the max curve (and the min curve in states 2 and 3).
bool CurvesSupportProcedural(const MinMaxAnimationCurves& curves, short state);

struct MinMaxCurve
{
    MinMaxOptimizedPolyCurves polyCurves; // already multiplied by scalar
    float scalar;
    SInt16 minMaxState;
    bool isOptimizedCurve; // both polynomials fitted at the last read
    MinMaxAnimationCurves curves;

    // Curves (0, 1)-(1, 1) and (0, 0)-(1, 0), scalar 1, state 0, the polynomials fitted but not
    // flagged optimized.
    MinMaxCurve();

    float GetScalar() const { return scalar; }
    // Stores the scalar and refits the polynomials; the optimized flag keeps its last read.
    void SetScalar(float value);
    // Refits after a change of scalar, state or curves; the flag stays.
    void RebuildPolynomials() { BuildCurves(polyCurves, curves, scalar, minMaxState); }

    // (smallest, largest) value the curve can take.
    Vector2f FindMinMax() const;
    Vector2f FindMinMaxIntegrated() const;
    Vector2f FindMinMaxDoubleIntegrated() const;

    static const char* GetTypeString() { return "MinMaxCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(scalar, "scalar");
        transfer.Transfer(curves.max, "maxCurve");
        transfer.Transfer(curves.min, "minCurve");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
        if (transfer.IsReading())
            isOptimizedCurve = BuildCurves(polyCurves, curves, scalar, minMaxState);
    }
};

enum MinMaxGradientState
{
    kMMGColor = 0,
    kMMGGradient = 1,
    kMMGRandomBetweenTwoColors = 2,
    kMMGRandomBetweenTwoGradients = 3
};

struct OptimizedMinMaxGradient;

struct MinMaxGradient
{
    GradientNEW maxGradient;
    GradientNEW minGradient;
    ColorRGBA32 minColor; // opaque white
    ColorRGBA32 maxColor; // opaque white; the colour of state 0
    SInt16 minMaxState;

    MinMaxGradient();
    void InitializeOptimized(OptimizedMinMaxGradient& out) const;

    static const char* GetTypeString() { return "MinMaxGradient"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxGradient, "maxGradient");
        transfer.Transfer(minGradient, "minGradient");
        transfer.Transfer(minColor, "minColor");
        transfer.Transfer(maxColor, "maxColor");
        transfer.Transfer(minMaxState, "minMaxState");
        transfer.Align();
    }
};

// Both optimized tables of a gradient value; the second only in state 3.
struct OptimizedMinMaxGradient
{
    OptimizedGradient max;
    OptimizedGradient min;
};

// The packed colour lerp of two gradients' or colours' random states: from m to M by h / 256.
ColorRGBA32 LerpColorByByte(ColorRGBA32 m, ColorRGBA32 M, UInt32 h);
// The colour of a gradient value at t for a random byte h.
ColorRGBA32 Evaluate(const MinMaxGradient& gradient, float t, UInt32 h);

// The specialisations of the per-particle loops, chosen once per module update.
enum ParticleSystemCurveEvalMode
{
    kEvalScalar = 0,           // the scalar, no curve work
    kEvalOptimized = 1,        // the max polynomial at t
    kEvalOptimizedMinMax = 2,  // the two polynomials lerped by the random number
    kEvalSlow = 3              // the key search
};

ParticleSystemCurveEvalMode GetEvalMode(const MinMaxCurve& curve);
// Of three axes evaluated in one loop: scalar only when all are, slow unless all are optimized,
// min-max only when all are random.
ParticleSystemCurveEvalMode GetEvalMode(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z);

// One curve in a loop's mode. An axis that is a constant while its neighbours are curves gives
// its scalar: its fitted polynomials hold the stored curve, which is not in force.
template <ParticleSystemCurveEvalMode mode> inline float EvaluateInMode(const MinMaxCurve& curve, float t, float r)
{
    if (mode == kEvalScalar || curve.minMaxState == kMMCScalar)
        return curve.scalar;
    if (mode == kEvalOptimized)
        return curve.polyCurves.max.Evaluate(t);
    if (mode == kEvalOptimizedMinMax)
        return curve.polyCurves.max.Evaluate(t) * r + curve.polyCurves.min.Evaluate(t) * (1.0f - r);
    return Evaluate(curve, t, r);
}

// The three axes of a module integrated for the closed form, once per call: copies of the fitted
// polynomials when all three are optimized, else general curves built from the animation curves.
struct DualMinMax3DPolyCurves
{
    bool optimized;
    bool constant[3]; // a state-0 axis integrates its scalar, not its stored curve
    float scalar[3];
    MinMaxOptimizedPolyCurves optimizedCurves[3];
    MinMaxPolyCurves generalCurves[3];

    // Integrated once, or twice when twice is set.
    void Build(const MinMaxCurve& x, const MinMaxCurve& y, const MinMaxCurve& z, bool twice);
    // The axis' integral at t blended from min to max by r.
    float EvaluateIntegrated(int axis, float t, float r) const;
    float EvaluateDoubleIntegrated(int axis, float t, float r) const;
};
// One curve integrated for the closed form (the single-axis counterpart).
struct DualMinMaxPolyCurves
{
    bool optimized;
    bool constant;
    float scalar;
    MinMaxOptimizedPolyCurves optimizedCurves;
    MinMaxPolyCurves generalCurves;

    void Build(const MinMaxCurve& curve, bool twice);
    float EvaluateIntegrated(float t, float r) const;
};
