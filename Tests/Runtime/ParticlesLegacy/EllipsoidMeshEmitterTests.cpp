/*
 * Runs ellipsoid and mesh emitters for a step and checks where the new particles lie and what
 * velocity they get. The ellipsoid tests scale positions back to the unit ball and compare two
 * seeded runs byte for byte. The mesh tests build small meshes and read from the positions which
 * vertex or triangle gave each birth. The emitters draw from shared random generators, so
 * repeatable results depend on the restart that comes with didLoadLevel.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Runtime/ParticlesLegacy/LegacyParticleFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
typedef LegacyParticleFixture EllipsoidMeshEmitterTests;

// Copies the records out of the emitter, so the result stays valid after the emitter is destroyed.
std::vector<Particle> Dump(ParticleEmitter& emitter)
{
    return std::vector<Particle>(emitter.GetParticles().begin(), emitter.GetParticles().end());
}

// The size test comes first so that memcmp never reads past the shorter array. Bytes are stricter
// than a comparison by value: 0.0 and -0.0 would differ here. Two empty arrays count as the same,
// so a caller has to check for that itself.
bool SameBytes(const std::vector<Particle>& a, const std::vector<Particle>& b)
{
    return a.size() == b.size() && memcmp(a.data(), b.data(), a.size() * sizeof(Particle)) == 0;
}

TEST_F(EllipsoidMeshEmitterTests, EllipsoidPointsLieInTheShellAndTangentsFollowThePoint)
{
    struct Case
    {
        Vector3f ellipsoid;
        float minRange;
        float minLength, maxLength; // of the point scaled back to the unit ball
    };
    // A minimum range of 1 leaves only the surface, hence a length of 1 within 0.0001. A range of
    // 0 opens the whole ball, so only the upper limit still says anything.
    const Case cases[] = {{Vector3f(2, 3, 4), 1.0f, 0.9999f, 1.0001f}, {Vector3f(2, 3, 4), 0.0f, 0.0f, 1.0001f}};
    for (const Case& c : cases)
    {
        EllipsoidParticleEmitter& emitter = NewEmitter();
        emitter.SetEllipsoid(c.ellipsoid);
        emitter.SetMinEmitterRange(c.minRange);
        emitter.UpdateParticleSystem(1.0f);
        ASSERT_EQ(50, emitter.GetParticleCount());
        for (const Particle& p : emitter.GetParticles())
        {
            // The divisors repeat the half axes of the cases and must change with them. A point
            // (2, 0, 0) on the surface maps to (1, 0, 0), length 1.
            const float length = Magnitude(Vector3f(p.position.x / 2, p.position.y / 3, p.position.z / 4));
            EXPECT_GE(length, c.minLength);
            EXPECT_LE(length, c.maxLength);
            EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), p.color);
        }
    }
    // A flat ellipsoid (x = z = 0): the tangent about y is zero, so is the speed.
    EllipsoidParticleEmitter& flat = NewEmitter();
    flat.SetUseWorldSpace(false);
    flat.SetEllipsoid(Vector3f(0, 1, 0));
    flat.SetTangentVelocity(Vector3f(1, 0, 0));
    flat.UpdateParticleSystem(0.1f);
    for (const Particle& p : flat.GetParticles())
        EXPECT_EQ(0.0f, Magnitude(p.velocity));
    // Outward tangents point along the point.
    EllipsoidParticleEmitter& outward = NewEmitter();
    // The z part of the tangent velocity is the outward speed. The dot product with the unit
    // vector to the point reads just that part, so 2 is expected for every point.
    outward.SetTangentVelocity(Vector3f(0, 0, 2));
    outward.UpdateParticleSystem(0.1f);
    for (const Particle& p : outward.GetParticles())
        EXPECT_NEAR(2.0f, Dot(p.velocity, Normalize(p.position)), 1e-3f);
}

TEST_F(EllipsoidMeshEmitterTests, TwoRunsFromTheSeedsAreTheSame)
{
    std::vector<Particle> runs[2];
    for (std::vector<Particle>& run : runs)
    {
        // Puts the generators back to their seeds; without it the second run would go on from
        // where the first one stopped and differ.
        GlobalCallbacks::Get().didLoadLevel.Invoke();
        EllipsoidParticleEmitter& emitter = NewEmitter("ParticleAnimator");
        emitter.SetRndVelocity(Vector3f(1, 2, 3));
        emitter.SetRndRotation(true);
        emitter.SetRndAngularVelocity(30);
        // Two seconds in frames of 1/60 s, so the comparison covers births from many frames and
        // the animator's work on them, not just one batch.
        for (int i = 0; i < 120; ++i)
            emitter.UpdateParticleSystem(1.0f / 60.0f);
        run = Dump(emitter);
        DestroyObjectHighLevel(&emitter.GetGameObject(), false);
    }
    // Two empty runs would pass the comparison below without showing anything.
    ASSERT_FALSE(runs[0].empty());
    EXPECT_TRUE(SameBytes(runs[0], runs[1]));
}

class MeshEmitterTests : public LegacyParticleFixture
{
  protected:
    // Builds a mesh with a single sub-mesh from the given indices. With normals on, every vertex
    // gets (0, 1, 0), so a push along the normal shows up in y alone.
    Mesh& NewMesh(const std::vector<Vector3f>& vertices, const std::vector<UInt16>& indices, GfxPrimitiveType topology,
                  bool normals)
    {
        Mesh& mesh = *static_cast<Mesh*>(ProduceNew(Mesh::GetClassIDStatic()));
        mesh.SetVertices(vertices.data(), vertices.size());
        if (normals)
        {
            std::vector<Vector3f> up(vertices.size(), Vector3f(0, 1, 0));
            mesh.SetNormals(up.data(), up.size());
        }
        mesh.SetSubMeshCount(1);
        mesh.SetIndices(indices.data(), (unsigned)indices.size(), 0, topology);
        return mesh;
    }
    // Makes an emitter that gives exactly count births in a step of 0.1 s. Equal emission limits
    // take the chance out of the rate: a count of 6 sets 60 a second, and 60 × 0.1 is 6.
    MeshParticleEmitter& NewMeshEmitter(Mesh& mesh, int count)
    {
        MeshParticleEmitter& emitter = NewEmitter<MeshParticleEmitter>();
        emitter.SetMesh(PPtr<Mesh>(&mesh));
        emitter.SetEmitterVelocityScale(0.0f);
        emitter.SetMinEmission((float)count * 10);
        emitter.SetMaxEmission((float)count * 10);
        return emitter;
    }
};

// A unit square in the plane y = 0. The index lists split it into the triangles (0, 1, 2) and (2,
// 1, 3).
const std::vector<Vector3f> kQuad = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};

TEST_F(MeshEmitterTests, SystematicEmissionWalksTheVerticesAcrossFrames)
{
    Mesh& mesh = NewMesh(kQuad, {0, 1, 2, 2, 1, 3}, kPrimitiveTriangles, false);
    MeshParticleEmitter& emitter = NewMeshEmitter(mesh, 6);
    emitter.SetSystematic(true);
    emitter.SetInterpolateTriangles(true); // systematic wins
    // This frame delta is separate from the 0.1 s handed to the update. Keeping it tiny holds any
    // movement derived from it below the tolerance of the position checks.
    SetDeltaTime(0.0001f);
    emitter.UpdateParticleSystem(0.1f);
    ASSERT_EQ(6, emitter.GetParticleCount());
    const int expected[6] = {0, 1, 2, 3, 0, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(0.0f, Magnitude(emitter.GetParticles()[(size_t)i].position - kQuad[(size_t)expected[i]]), 1e-3f) << i;
    // Six births over four vertices wrap once, so the next one is 6 mod 4 = 2.
    EXPECT_EQ(2, emitter.GetSystematicVertexIndex());
}

TEST_F(MeshEmitterTests, TrianglesStripsNormalsAndScale)
{
    // Triangles: every point inside the unit square; the normal push lifts it along y.
    Mesh& mesh = NewMesh(kQuad, {0, 1, 2, 2, 1, 3}, kPrimitiveTriangles, true);
    MeshParticleEmitter& emitter = NewMeshEmitter(mesh, 20);
    emitter.SetInterpolateTriangles(true);
    // Equal limits fix the random push at 2, which the +y normals turn into velocity.y = 2.
    emitter.SetMinNormalVelocity(2);
    emitter.SetMaxNormalVelocity(2);
    TransformOf(emitter).SetLocalScale(Vector3f(3, 1, 1));
    SetDeltaTime(0.0001f);
    emitter.UpdateParticleSystem(0.1f);
    ASSERT_EQ(20, emitter.GetParticleCount());
    for (const Particle& p : emitter.GetParticles())
    {
        EXPECT_GE(p.position.x, -1e-4f);
        EXPECT_LE(p.position.x, 3.0001f) << "stretched by the scale";
        EXPECT_LE(p.position.z, 1.0001f);
        EXPECT_NEAR(2.0f, p.velocity.y, 1e-4f);
    }
    // A strip whose first triangle is degenerate never spawns on it; lines give dead records.
    Mesh& strip = NewMesh({Vector3f(0, 0, 0), Vector3f(5, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)},
                          {0, 0, 1, 2, 3}, kPrimitiveTriangleStrip, false);
    // The five strip indices form three triangles: (0, 0, 1) without area, then (0, 1, 2) and (1,
    // 2, 3).
    MeshParticleEmitter& stripEmitter = NewMeshEmitter(strip, 30);
    stripEmitter.SetInterpolateTriangles(true);
    stripEmitter.UpdateParticleSystem(0.1f);
    ASSERT_EQ(30, stripEmitter.GetParticleCount());
    for (const Particle& p : stripEmitter.GetParticles())
        EXPECT_GT(p.position.x + p.position.z, 0.0f);
    Mesh& lines = NewMesh(kQuad, {0, 1, 2, 3}, kPrimitiveLines, false);
    MeshParticleEmitter& lineEmitter = NewMeshEmitter(lines, 4);
    lineEmitter.SetInterpolateTriangles(true);
    lineEmitter.UpdateParticleSystem(0.1f);
    // The births still count towards the total; only their zero energy marks them as dead.
    ASSERT_EQ(4, lineEmitter.GetParticleCount());
    for (const Particle& p : lineEmitter.GetParticles())
        EXPECT_EQ(0.0f, p.energy);
    // No mesh: at the emitter.
    MeshParticleEmitter& bare = NewEmitter<MeshParticleEmitter>();
    TransformOf(bare).SetPosition(Vector3f(7, 0, 0));
    bare.UpdateParticleSystem(0.1f);
    ASSERT_GT(bare.GetParticleCount(), 0);
    EXPECT_NEAR(7.0f, bare.GetParticles()[0].position.x, 1e-4f);
}
} // namespace
