#pragma once

// A bare particle store with the settings and state a module update reads, and the curve shapes
// the module tests set up.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/ParticleSystem/ParticleSystemCurves.h"
#include "Runtime/ParticleSystem/ParticleSystemParticle.h"
#include "Runtime/ParticleSystem/ParticleSystemState.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

struct ParticleModuleRig
{
    ParticleSystemReadOnlyState settings;
    ParticleSystemState state;
    ParticleSystemParticles particles;

    explicit ParticleModuleRig(bool simulateLocally = true) { settings.moveWithTransform = simulateLocally; }

    // A particle at normalized age of its start lifetime; its index.
    size_t Add(const Vector3f& velocity, float age = 0.0f, float startLifetime = 1.0f, UInt32 seed = 1)
    {
        ParticleSystemParticle p = {};
        p.velocity = velocity;
        p.size = 1.0f;
        p.color = ColorRGBA32(255, 255, 255, 255);
        p.startLifetime = startLifetime;
        p.lifetime = startLifetime * (1.0f - age);
        p.randomSeed = seed;
        particles.AddParticle(&p);
        return particles.array_size() - 1;
    }
    // The emitter turned by degrees about y.
    void TurnAboutY(float degrees)
    {
        Quaternionf q = AxisAngleToQuaternionSafe(Vector3f(0.0f, 1.0f, 0.0f), degrees * 3.14159265f / 180.0f);
        QuaternionToMatrix(q, state.localToWorld);
        Matrix4x4f::Invert_General3D(state.localToWorld, state.worldToLocal);
    }
};

inline void SetConstant(MinMaxCurve& curve, float value)
{
    curve.minMaxState = kMMCScalar;
    curve.SetScalar(value);
}

// A curve through the keys (flat slopes), at scalar 1; fitted as a file read would.
inline void SetCurve(MinMaxCurve& curve, std::initializer_list<std::pair<float, float>> keys,
                     std::initializer_list<std::pair<float, float>> minKeys = {})
{
    curve.curves.max = AnimationCurveTpl<float>();
    curve.curves.min = AnimationCurveTpl<float>();
    for (const auto& key : keys)
        curve.curves.max.AddKey(KeyframeTpl<float>(key.first, key.second));
    for (const auto& key : minKeys)
        curve.curves.min.AddKey(KeyframeTpl<float>(key.first, key.second));
    curve.minMaxState = minKeys.size() == 0 ? kMMCCurve : kMMCTwoCurves;
    curve.scalar = 1.0f;
    curve.isOptimizedCurve = BuildCurves(curve.polyCurves, curve.curves, curve.scalar, curve.minMaxState);
}

// A random value between two constants, lo and hi.
inline void SetTwoConstants(MinMaxCurve& curve, float lo, float hi)
{
    SetCurve(curve, {{0.0f, hi}, {1.0f, hi}}, {{0.0f, lo}, {1.0f, lo}});
    curve.minMaxState = kMMCTwoConstants;
    curve.isOptimizedCurve = BuildCurves(curve.polyCurves, curve.curves, curve.scalar, curve.minMaxState);
}

inline void ExpectNear(const Vector3f& expected, const Vector3f& actual, float eps = 1e-5f)
{
    EXPECT_NEAR(expected.x, actual.x, eps);
    EXPECT_NEAR(expected.y, actual.y, eps);
    EXPECT_NEAR(expected.z, actual.z, eps);
}
