#pragma once

// The wind model of trees in the outside tree format: the authored settings and a run-time state
// driven by the caller's clock (direction and strength easing toward the last request, random
// gusts, ten oscillation clocks) that fills the 60-float table the tree wind shaders read. Plain
// data, copied by value; used on one thread at a time.

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Types.h"

// Every strength curve is ten samples; sample k is the value at final strength k / 9.
enum
{
    kWindCurveSamples = 10,
    kWindOscillationCurves = 10,
    kWindShaderTableSize = 60,
    // The stored settings: 337 floats then 28 option bytes.
    kWindSettingsImageSize = 1376,
};

struct SBranchWindLevel
{
    float m_afDistance[kWindCurveSamples] = {};
    float m_afDirectionAdherence[kWindCurveSamples] = {};
    float m_afWhip[kWindCurveSamples] = {};
    float m_fTurbulence = 0.3f;
    float m_fTwitch = 0.75f;
    float m_fTwitchFreqScale = 0.3f;

    static const char* GetTypeString() { return "SBranchWindLevel"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

struct SWindGroup
{
    float m_afRippleDistance[kWindCurveSamples] = {};
    float m_afTumbleFlip[kWindCurveSamples] = {};
    float m_afTumbleTwist[kWindCurveSamples] = {};
    float m_afTumbleDirectionAdherence[kWindCurveSamples] = {};
    float m_afTwitchThrow[kWindCurveSamples] = {};
    float m_fTwitchSharpness = 20.0f;
    float m_fRollMaxScale = 1.0f;
    float m_fRollMinScale = 1.0f;
    float m_fRollSpeed = 0.3f;
    float m_fRollSeparation = 0.005f;
    float m_fLeewardScalar = 1.0f;

    static const char* GetTypeString() { return "SWindGroup"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
};

class SpeedTreeWind
{
  public:
    struct SParams
    {
        float m_fStrengthResponse = 5.0f;
        float m_fDirectionResponse = 2.5f;
        float m_fAnchorOffset = 0.0f;
        float m_fAnchorDistanceScale = 1.0f;
        // Curve r drives clock r: global, branch 1, branch 2, leaf 1 ripple / tumble / twitch,
        // leaf 2 ripple / tumble / twitch, frond ripple.
        float m_afOscillation[kWindOscillationCurves][kWindCurveSamples] = {};
        float m_fGlobalHeight = 50.0f;
        float m_fGlobalHeightExponent = 2.0f;
        float m_afGlobalDistance[kWindCurveSamples] = {};
        float m_afGlobalDirectionAdherence[kWindCurveSamples] = {};
        SBranchWindLevel m_sBranch[2];
        SWindGroup m_sLeaf[2];
        float m_afFrondRippleDistance[kWindCurveSamples] = {};
        float m_fFrondRippleTile = 10.0f;
        float m_fFrondRippleLightingScalar = 1.0f;
        float m_fRollingNoiseSize = 0.005f;
        float m_fRollingNoiseTwist = 9.0f;
        float m_fRollingNoiseTurbulence = 32.0f;
        float m_fRollingNoisePeriod = 0.4f;
        float m_fRollingNoiseSpeed = 0.05f;
        float m_fRollingBranchFieldMin = 0.5f;
        float m_fRollingBranchLightingAdjust = 0.5f;
        float m_fRollingBranchVerticalOffset = -0.5f;
        float m_fRollingLeafRippleMin = 0.5f;
        float m_fRollingLeafTumbleMin = 0.5f;
        float m_fGustFrequency = 0.0f;
        float m_fGustStrengthMin = 0.5f;
        float m_fGustStrengthMax = 1.0f;
        float m_fGustDurationMin = 1.0f;
        float m_fGustDurationMax = 4.0f;
        float m_fGustRiseScalar = 1.0f;
        float m_fGustFallScalar = 1.0f;

        static const char* GetTypeString() { return "SParams"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer);
    };

    enum EOptions
    {
        GLOBAL_WIND,
        GLOBAL_PRESERVE_SHAPE,
        BRANCH_SIMPLE_1,
        BRANCH_DIRECTIONAL_1,
        BRANCH_DIRECTIONAL_FROND_1,
        BRANCH_TURBULENCE_1,
        BRANCH_WHIP_1,
        BRANCH_OSC_COMPLEX_1,
        BRANCH_SIMPLE_2,
        BRANCH_DIRECTIONAL_2,
        BRANCH_DIRECTIONAL_FROND_2,
        BRANCH_TURBULENCE_2,
        BRANCH_WHIP_2,
        BRANCH_OSC_COMPLEX_2,
        LEAF_RIPPLE_VERTEX_NORMAL_1,
        LEAF_RIPPLE_COMPUTED_1,
        LEAF_TUMBLE_1,
        LEAF_TWITCH_1,
        LEAF_OCCLUSION_1,
        LEAF_RIPPLE_VERTEX_NORMAL_2,
        LEAF_RIPPLE_COMPUTED_2,
        LEAF_TUMBLE_2,
        LEAF_TWITCH_2,
        LEAF_OCCLUSION_2,
        FROND_RIPPLE_ONE_SIDED,
        FROND_RIPPLE_TWO_SIDED,
        FROND_RIPPLE_ADJUST_LIGHTING,
        ROLLING,
        NUM_WIND_OPTIONS
    };

    SpeedTreeWind();

    // Steps the model to time; wind off writes the wind-off table and changes nothing else.
    void Advance(bool enabled, double time);
    // The change is eased over the following Advance calls, from the time of the last one.
    void SetDirectionAndStrength(const Vector4f& directionAndStrength);
    void SetInitialDirectionAndStrength(const Vector4f& directionAndStrength);
    bool InTransition() const;
    void Gust(double time);
    void EnableGusting(bool enabled) { m_bGusting = enabled; }
    void SetGustFrequency(float frequency) { m_sParams.m_fGustFrequency = frequency; }

    void SetParams(const SParams& params) { m_sParams = params; }
    const SParams& GetParams() const { return m_sParams; }
    void SetTreeValues(const Vector3f& anchor, float maxBranchLength);
    const float* GetBranchAnchor() const { return &m_vBranchWindAnchor.x; }
    float GetMaxBranchLength() const { return m_fMaxBranchLevel1Length; }
    void SetOption(EOptions option, bool enabled) { m_abOptions[option] = enabled; }
    bool IsOptionEnabled(EOptions option) const { return m_abOptions[option]; }

    const float* GetShaderTable() const { return m_afShaderTable; }
    // Copies the settings; the run-time state (gusting included) stays.
    void CopySettingsFrom(const SpeedTreeWind* other);
    void ComputeOscillationTimes(float* times) const;
    void ComputeWindAnchor(float* out) const;
    void Scale(float factor);

    // CRC-32 of the stored settings image, and of the global settings alone.
    UInt32 ComputeHash() const;
    UInt32 ComputeGlobalWindHash() const;
    // The 1376 bytes the settings are stored as (little-endian floats, then one byte per option).
    void BuildSettingsImage(UInt8 (&image)[kWindSettingsImageSize]) const;

    // The settings after "m_sParams": the anchor's three floats, the branch length, the options.
    static const char* GetTypeString() { return "SpeedTreeWind"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    float GetCurrentStrength() const { return m_fCurrentStrength; }
    float GetFinalStrength() const { return m_fFinalStrength; }
    float GetGustStrength() const { return m_fGustStrength; }
    const Vector3f& GetCurrentDirection() const { return m_vCurrentDirection; }
    const Vector3f& GetTargetDirection() const { return m_vTargetDirection; }
    const float* GetOscillationTimes() const { return m_afOscillationTimes; }

  private:
    float SampleCurve(const float* curve) const;
    Vector3f WindAnchorPoint() const;
    void WriteWindOffTable();
    void WriteWindOnTable();

    // Settings.
    SParams m_sParams;
    Vector3f m_vBranchWindAnchor;
    float m_fMaxBranchLevel1Length;
    bool m_abOptions[NUM_WIND_OPTIONS];

    // Run-time state.
    float m_fCurrentStrength;
    Vector3f m_vCurrentDirection;
    double m_dLastTime;
    double m_dElapsedTime;
    bool m_bGusting;
    float m_fGustStrength;
    double m_dGustTarget;
    double m_dGustRiseEnd;
    double m_dGustFallEnd;
    double m_dGustStartTime;
    double m_dGustStartStrength;
    double m_dGustHoldEnd;
    float m_fTargetStrength;
    double m_dStrengthStartTime;
    double m_dStrengthEndTime;
    float m_fStartStrength;
    Vector3f m_vTargetDirection;
    Vector3f m_vMiddleDirection;
    double m_dDirectionStartTime;
    double m_dDirectionEndTime;
    Vector3f m_vStartDirection;
    float m_fFinalStrength;
    float m_afOscillationSteps[kWindOscillationCurves];
    float m_afOscillationTimes[kWindOscillationCurves];
    float m_afShaderTable[kWindShaderTableSize];

    // One sampling of the final strength per Advance, shared by every curve of the step.
    int m_iCurveLow;
    int m_iCurveHigh;
    float m_fCurveFraction;
};

// A tree's private clocks, substituted by the wind manager into the uploaded table.
struct LightweightSTWindInstance
{
    LightweightSTWindInstance();
    float m_fLastTime;
    float m_afTimes[kWindOscillationCurves];
};
