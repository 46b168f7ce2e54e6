#include "Tests/Runtime/Dynamics/Dynamics3/ClothTestFixture.h"

#include "Runtime/Interfaces/IPhysics.h"

#include <cfloat>
#include <cmath>
#include <cstring>

using namespace physx;
using Orvex::Cloth;

void InitializeModule_Physics();
void CleanupModule_Physics();

namespace
{
class ClothSkinningTests : public ClothTest
{
  protected:
    static std::vector<PxClothParticleMotionConstraint> Motion(Cloth& cloth)
    {
        std::vector<PxClothParticleMotionConstraint> out(cloth.GetNumParticles());
        if (!cloth.GetPhysXCloth()->getMotionConstraints(out.data()))
            out.clear();
        return out;
    }
    static std::vector<PxClothParticleSeparationConstraint> Separation(Cloth& cloth)
    {
        std::vector<PxClothParticleSeparationConstraint> out(cloth.GetNumParticles());
        if (!cloth.GetPhysXCloth()->getSeparationConstraints(out.data()))
            out.clear();
        return out;
    }
    // The buffer moved by offset, as the renderer's next skinning would give it.
    static void Move(SkinnedBuffer& buffer, const SkinnedBuffer& rest, const Vector3f& offset)
    {
        for (size_t i = 0; i < rest.data.size() / 6; ++i)
            for (int k = 0; k < 3; ++k)
                buffer.data[6 * i + k] = rest.data[6 * i + k] + offset[k];
    }
};

// While the fade is 0 the written positions are the skinned ones, bit for bit; at 0.5 they are
// the exact mix of simulation and skinning.
TEST_F(ClothSkinningTests, TheFadeBlendsSimulationOverSkinning)
{
    Mesh& grid = NewGrid(4, 1);
    Cloth& cloth = NewCloth(grid, Vector3f(0, 3, 0));
    SkinnedBuffer buffer = RestBuffer(grid);
    const SkinnedBuffer rest = buffer;
    // A skinned pose that sways a little off the rest pose each frame.
    for (int frame = 0; frame < 5; ++frame)
    {
        Move(buffer, rest, Vector3f(0.01f * frame, 0.25f, -0.003f * frame));
        const SkinnedBuffer skinned = buffer;
        cloth.SetUpSkinnedBuffers(buffer.Vertices(), buffer.Normals(), nullptr, SkinnedBuffer::kStride);
        m_Manager->SimulateClothingSceneStep(m_Manager->GetClothingScene(), 1 / 60.0f);
        ASSERT_EQ(0.0f, cloth.GetFadeValue());
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(0, std::memcmp(&skinned.data[6 * i], &buffer.data[6 * i], 12)) << frame << " " << i;
    }

    cloth.LateUpdateStep(0.05f);
    ASSERT_FLOAT_EQ(0.5f, cloth.GetFadeValue());
    const float t = cloth.GetFadeValue();
    Move(buffer, rest, Vector3f(0.2f, 0.25f, 0));
    const SkinnedBuffer skinned = buffer;
    cloth.SetUpSkinnedBuffers(buffer.Vertices(), buffer.Normals(), nullptr, SkinnedBuffer::kStride);
    m_Manager->SimulateClothingSceneStep(m_Manager->GetClothingScene(), 1 / 60.0f);
    PxClothParticleData* data = cloth.GetPhysXCloth()->lockParticleData();
    ASSERT_NE(nullptr, data);
    for (size_t i = 0; i < 16; ++i)
    {
        const PxVec3& sim = data->particles[cloth.GetVertexToParticle()[i]].pos;
        const Vector3f skin = skinned.Position(i);
        EXPECT_EQ(Vector3f(t * sim.x + (1 - t) * skin.x, t * sim.y + (1 - t) * skin.y, t * sim.z + (1 - t) * skin.z),
                  buffer.Position(i))
            << i;
    }
    data->unlock();
    // The read-back normals are the recomputed ones, unit length.
    EXPECT_NEAR(1, Magnitude(buffer.Normal(5)), 1e-5f);
}

// Enabling teleports the particles onto the skinned pose; unconstrained coefficients at fade 1
// leave no constraints; without a normal buffer there are no separation constraints and no normals
// are written.
TEST_F(ClothSkinningTests, TeleportAndConstraintsComeAndGo)
{
    Mesh& grid = NewGrid(3, 1);
    Cloth& cloth = NewCloth(grid);
    SkinnedBuffer buffer = RestBuffer(grid);
    const SkinnedBuffer rest = buffer;
    Frame(cloth, buffer, 0.2f);
    Frame(cloth, buffer, 0.2f);
    EXPECT_EQ(1.0f, cloth.GetFadeValue());
    EXPECT_LT(buffer.Position(4).y, -0.1f);
    EXPECT_EQ(0u, cloth.GetPhysXCloth()->getNbMotionConstraints());
    EXPECT_EQ(0u, cloth.GetPhysXCloth()->getNbSeparationConstraints());

    cloth.SetEnabled(false);
    cloth.SetEnabled(true);
    EXPECT_TRUE(cloth.GetTeleportPending());
    Move(buffer, rest, Vector3f(0, 1, 0));
    cloth.SetUpSkinnedBuffers(buffer.Vertices(), nullptr, nullptr, SkinnedBuffer::kStride);
    EXPECT_FALSE(cloth.GetTeleportPending());
    // The fade restarted: the skinned pose is held by motion constraints to blend against.
    EXPECT_EQ(9u, cloth.GetPhysXCloth()->getNbMotionConstraints());
    EXPECT_EQ(0u, cloth.GetPhysXCloth()->getNbSeparationConstraints());
    PxClothParticleData* data = cloth.GetPhysXCloth()->lockParticleData();
    for (unsigned i = 0; i < 9; ++i)
    {
        EXPECT_EQ(PxVec3(rest.Position(i).x, 1, rest.Position(i).z), data->particles[i].pos) << i;
        EXPECT_EQ(data->particles[i].pos, data->previousParticles[i].pos) << i;
    }
    data->unlock();
    buffer.data[4] = 7;
    cloth.ReadBackSkinnedBuffers();
    EXPECT_EQ(7.0f, buffer.data[4]);
}

// Motion radii are the max distances times the root's mean scale; separation spheres sit
// d + min(e, 2m) behind each vertex along its normal with radius min(e, 2m) × scale.
TEST_F(ClothSkinningTests, ConstraintRadiiFollowTheRootScale)
{
    Mesh& grid = NewGrid(3, 1);
    Cloth& cloth = NewCloth(grid);
    std::vector<Coefficients> coefficients(9);
    for (Coefficients& c : coefficients)
    {
        c.maxDistance = 0.1f;
        c.collisionSphereDistance = 0.05f;
    }
    cloth.SetCoefficients(coefficients.data());
    TransformOf(cloth.GetGameObject()).SetLocalScale(Vector3f(2, 2, 2));
    cloth.Create();
    SkinnedBuffer buffer = RestBuffer(grid, 2);
    cloth.SetUpSkinnedBuffers(buffer.Vertices(), buffer.Normals(), nullptr, SkinnedBuffer::kStride);
    const std::vector<PxClothParticleMotionConstraint> motion = Motion(cloth);
    const std::vector<PxClothParticleSeparationConstraint> separation = Separation(cloth);
    ASSERT_EQ(9u, motion.size());
    ASSERT_EQ(9u, separation.size());
    const unsigned c = cloth.GetVertexToParticle()[4];
    EXPECT_FLOAT_EQ(0.2f, motion[c].radius);
    EXPECT_EQ(PxVec3(1, 0, 1), motion[c].pos);
    // e = |(0.5, 0, 0.5)| > 2m = 0.2: G = 0.2, H = 0.25.
    EXPECT_FLOAT_EQ(0.4f, separation[c].radius);
    EXPECT_FLOAT_EQ(-0.25f, separation[c].pos.y);
    EXPECT_EQ(1.0f, separation[c].pos.x);
}

// ClearTransformMotion after a far move: no world-velocity push in the next LateUpdate, and the
// kit cloth's frame is at the root at once.
TEST_F(ClothSkinningTests, ClearTransformMotionForgetsTheMove)
{
    Mesh& grid = NewGrid(3, 1);
    Cloth& cloth = NewCloth(grid);
    Pin(cloth, [](const Vector3f& p) { return p.z == 0; });
    TransformOf(cloth.GetGameObject()).SetPosition(Vector3f(100, 0, 0));
    cloth.ClearTransformMotion();
    EXPECT_EQ(100.0f, cloth.GetPhysXCloth()->getGlobalPose().p.x);
    cloth.LateUpdateStep(0.02f);
    EXPECT_EQ(PxVec3(0, 0, 0), cloth.GetPhysXCloth()->getExternalAcceleration());
}

// The same mesh with another vertex count gets a new kit cloth at the next set-up.
TEST_F(ClothSkinningTests, AChangedVertexCountRebuilds)
{
    Mesh& grid = NewGrid(3, 1);
    Cloth& cloth = NewCloth(grid);
    PxCloth* first = cloth.GetPhysXCloth();
    SkinnedBuffer buffer = RestBuffer(grid);
    cloth.SetUpSkinnedBuffers(buffer.Vertices(), buffer.Normals(), nullptr, SkinnedBuffer::kStride);
    EXPECT_EQ(first, cloth.GetPhysXCloth());
    std::vector<Vector3f> positions(9);
    grid.ExtractVertexArray(positions.data());
    positions.push_back(Vector3f(5, 5, 5));
    grid.SetVertices(positions.data(), positions.size());
    SkinnedBuffer bigger = RestBuffer(grid);
    cloth.SetUpSkinnedBuffers(bigger.Vertices(), bigger.Normals(), nullptr, SkinnedBuffer::kStride);
    ASSERT_NE(nullptr, cloth.GetPhysXCloth());
    EXPECT_EQ(10u, cloth.GetNumMeshVertices());
}

// The physics module's call sets the buffers up and, asked to, reads back at once.
TEST_F(ClothSkinningTests, ThePhysicsModuleHandsTheBuffersOver)
{
    InitializeModule_Physics();
    Mesh& grid = NewGrid(3, 1);
    Cloth& cloth = NewCloth(grid, Vector3f(0, 1, 0));
    SkinnedBuffer buffer = RestBuffer(grid);
    cloth.LateUpdateStep(1);
    Frame(cloth, buffer, 0.1f);
    const Vector3f simulated = cloth.GetVertices()[cloth.GetVertexToParticle()[4]];
    SkinnedBuffer fresh = RestBuffer(grid);
    GetIPhysics()->SetUpSkinnedBuffersOnSkinnedCloth(cloth, fresh.Vertices(), fresh.Normals(), nullptr,
                                                     SkinnedBuffer::kStride, true);
    EXPECT_EQ(simulated, fresh.Position(4));
    CleanupModule_Physics();
}

// The frame's cloth step through the renderer: it skins itself into its buffer, the cloth takes the
// buffer (teleporting onto it the first time), the scene steps and the cloth writes its particles
// back into the renderer's buffer.
TEST_F(ClothSkinningTests, TheRenderersClothPassFeedsTheClothAndGetsItsVerticesBack)
{
    InitializeModule_Physics();
    Mesh& grid = NewGrid(4, 1);
    Matrix4x4f bindPose;
    bindPose.SetIdentity();
    grid.SetBindposes(&bindPose, 1);
    std::vector<BoneInfluence> weights(16);
    for (BoneInfluence& w : weights)
    {
        w.weight[0] = 1;
        w.boneIndex[0] = 0;
    }
    grid.SetBoneWeights(weights.data(), weights.size());
    Cloth& cloth = NewCloth(grid, Vector3f(0, 2, 0));
    SkinnedMeshRenderer& renderer = RendererOf(cloth);
    dynamic_array<PPtr<Transform>> bones;
    bones.push_back(PPtr<Transform>(&TransformOf(cloth.GetGameObject())));
    renderer.Setup(&grid, bones);
    renderer.BecameVisible();
    cloth.LateUpdateStep(0.2f);
    m_Manager->UpdateClothsStep(0.1f);
    m_Manager->FinishUpdatingCloths();
    const dynamic_array<UInt8>& out = renderer.GetSkinnedVertices();
    ASSERT_FALSE(out.empty());
    const size_t stride = out.size() / 16;
    for (size_t i = 0; i < 16; ++i)
    {
        Vector3f written;
        std::memcpy(&written, out.data() + i * stride, sizeof(written));
        EXPECT_EQ(cloth.GetVertices()[cloth.GetVertexToParticle()[i]], written) << i;
        // A tenth of a second of falling from the skinned pose.
        EXPECT_NEAR(-0.5f * 9.81f * 0.01f, written.y, 0.02f) << i;
    }
    renderer.BecameInvisible();
    CleanupModule_Physics();
}
} // namespace
