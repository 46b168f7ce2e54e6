#pragma once

// The base of every particle module: the enabled flag, serialized first as "enabled". The modules
// held by pointer in the component (all but the initial, shape and emission modules) are destroyed
// through the virtual destructor. Beside it stand the routines the modules share: the streams of
// per-particle random numbers, the matrices between value and simulation space, and a particle's
// world position and velocity.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Random.h"
#include "Runtime/Utilities/Types.h"

#include <cstddef>

class ParticleSystemParticles;
class Matrix4x4f;
class MinMaxAABB;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
struct Vector2f;
struct Vector3f;

class ParticleSystemModule
{
  public:
    explicit ParticleSystemModule(bool enabled)
        : m_Enabled(enabled)
    {
    }
    virtual ~ParticleSystemModule() {}

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Enabled, "enabled");
        transfer.Align();
    }

  protected:
    bool m_Enabled;
};

// A module class whose serialized type name equals its class name.
#define ORVEX_PARTICLE_MODULE(Name)                                                                          \
  public:                                                                                                    \
    static const char* GetTypeString()                                                                       \
    {                                                                                                        \
        return #Name;                                                                                        \
    }

// The type-tree meta flag of the modules' two-float vector fields (the speed ranges).
const int kParticleVectorMetaFlag = 0x200000;

// Per-particle random numbers are stateless: a fresh generator seeded with the particle's seed plus
// the stream's constant, so a particle draws the same values in every frame.
enum ParticleRandomStream : UInt32
{
    kParticleRandomStartSpeed = 0x96AA4DE3u,
    kParticleRandomVelocity = 0xE0FBD834u,
    kParticleRandomClampVelocity = 0x13371337u,
    kParticleRandomColor = 0x591BC05Cu,
    kParticleRandomColorBySpeed = 0x40EB95E4u,
    kParticleRandomSize = 0x8D2C8431u,
    kParticleRandomSizeBySpeed = 0xF3857F6Fu,
    kParticleRandomRotation = 0x6AED452Eu,
    kParticleRandomRotationBySpeed = 0xDEC4AEA1u,
    kParticleRandomForce = 0x12460F3Bu,
    kParticleRandomSheetFrame = 0x13740583u,
    kParticleRandomSheetRow = 0xAF502044u
};

// The stream's generator for one particle; its first draw (and the second and third for y and z
// where a module needs three) are the particle's values.
inline Rand ParticleRandom(UInt32 particleSeed, ParticleRandomStream stream)
{
    return Rand(particleSeed + (UInt32)stream);
}
inline float ParticleRandomFloat(UInt32 particleSeed, ParticleRandomStream stream)
{
    return ParticleRandom(particleSeed, stream).GetFloat();
}
// The random byte of a draw: bits 15 to 22.
inline UInt32 RandomByte(UInt32 draw)
{
    return (draw >> 15) & 255u;
}

// Each channel of c scaled by g: (c * (g + 1)) >> 8, so 255 keeps c and 0 clears it.
inline ColorRGBA32 MultiplyColor(ColorRGBA32 c, ColorRGBA32 g)
{
    return ColorRGBA32((UInt8)((c.r * (g.r + 1)) >> 8), (UInt8)((c.g * (g.g + 1)) >> 8),
                       (UInt8)((c.b * (g.b + 1)) >> 8), (UInt8)((c.a * (g.a + 1)) >> 8));
}

// A fresh seed from the process-wide counter: 4920 first, then one more at every call. Main thread.
UInt32 GetGlobalRandomSeed();
void ResetGlobalRandomSeed();

// (scale, offset) mapping range.x to 0 and range.y to 1 by value * scale + offset.
Vector2f CalculateInverseLerpOffsetScale(const Vector2f& range);
// The matrix taking a module's values into simulation space; false (identity) when both are in the
// same space. Only the rotation part applies to velocities.
bool GetTransformationMatrix(Matrix4x4f& out, bool simulatedInWorld, bool valuesInWorld,
                             const Matrix4x4f& localToWorld);
bool GetTransformationMatrices(Matrix4x4f& valuesToSimulation, Matrix4x4f& simulationToValues,
                               bool simulatedInWorld, bool valuesInWorld, const Matrix4x4f& localToWorld);
// A box of world-space displacements turned into the emitter's space (the box enclosing its corners).
void TransformBoundsToLocal(MinMaxAABB& bounds, const Matrix4x4f& localToWorld);
// The particle's position and velocity plus animated velocity, in world space.
void CalculatePositionAndVelocity(Vector3f& position, Vector3f& velocity, const ParticleSystemReadOnlyState& settings,
                                  const ParticleSystemState& state, const ParticleSystemParticles& particles,
                                  size_t index);
