#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// One live particle of a legacy emitter, in the emitter's simulation space.
struct Particle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;        // radians
    float angularVelocity; // radians per second
    float energy;          // life left, seconds
    float startEnergy;
    ColorRGBA32 color;
};
static_assert(sizeof(Particle) == 48, "the legacy particle record is pointer-free and packed");

// The scripts' particle (60 bytes an element): angles in degrees, colour as four floats.
struct SimpleParticle
{
    Vector3f position;
    Vector3f velocity;
    float size;
    float rotation;
    float angularVelocity;
    float energy;
    float startEnergy;
    ColorRGBAf color;
};
static_assert(sizeof(SimpleParticle) == 60, "the scripts' particle layout");

typedef dynamic_array<Particle, 16> ParticleArray;

// What an emitter shares with its animator, collider and renderer each frame.
struct PrivateParticleInfo
{
    MinMaxAABB bounds; // empty: min +inf, max -inf
    float emitterSizeLimit = 0.0f;
    float grownSizeLimit = 0.0f;
    float energyLimit = 0.0f;
    bool worldSpace = true;
    bool emissionEverOn = false;
    bool emissionOn = false;
};

// The legacy particles' uniform draw: a·t + (1 − t)·b.
class Rand;
float LegacyRandomBetween(Rand& rand, float a, float b);
// A direction on the unit sphere from two draws (z, then the angle); the radius is the caller's.
Vector3f LegacyBallDirection(Rand& rand);

const int kMaxLegacyParticleCount = 16250;
