#include "Tests/Runtime/Dynamics/Dynamics3/ClothTestFixture.h"

#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"

#include <algorithm>
#include <cmath>

using namespace physx;
using Orvex::Cloth;
using Orvex::GameObject;

namespace
{
class ClothSolverTests : public ClothTest
{
  protected:
    // A kit cloth of an n × n grid (spacing 1 / (n - 1)) in the x-z plane, alone in the cloth scene.
    PxCloth& KitGrid(int n, float pinnedRowInverseMass = 1)
    {
        std::vector<PxClothParticle> particles;
        std::vector<PxU16> triangles;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                particles.push_back(PxClothParticle(PxVec3(c / (n - 1.0f), 0, r / (n - 1.0f)),
                                                    r == 0 ? pinnedRowInverseMass : 1.0f));
        for (int r = 0; r + 1 < n; ++r)
            for (int c = 0; c + 1 < n; ++c)
            {
                const PxU16 a = (PxU16)(r * n + c), b = (PxU16)(a + 1), d = (PxU16)(a + n), e = (PxU16)(d + 1);
                for (PxU16 i : {a, d, b, b, d, e})
                    triangles.push_back(i);
            }
        PxClothMeshDesc desc;
        desc.points.data = &particles[0].pos;
        desc.points.stride = sizeof(PxClothParticle);
        desc.points.count = (PxU32)particles.size();
        desc.invMasses.data = &particles[0].invWeight;
        desc.invMasses.stride = sizeof(PxClothParticle);
        desc.invMasses.count = (PxU32)particles.size();
        desc.triangles.data = triangles.data();
        desc.triangles.stride = 6;
        desc.triangles.count = (PxU32)triangles.size() / 3;
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        PxClothFabric* fabric = PxClothFabricCreate(*GetDynamicsSDK(), desc, PxVec3(0, -1, 0));
        EXPECT_NE(nullptr, fabric);
        PxCloth* cloth = GetDynamicsSDK()->createCloth(PxTransform(), *fabric, particles.data(), 0);
        fabric->release();
        m_Manager->GetClothingScene()->addActor(*cloth);
        m_Cloths.push_back(cloth);
        return *cloth;
    }
    void TearDown() override
    {
        for (PxCloth* cloth : m_Cloths)
            cloth->release();
        ClothTest::TearDown();
    }
    void StepScene(int frames, float dt = 1 / 60.0f)
    {
        for (int i = 0; i < frames; ++i)
            m_Manager->SimulateClothingSceneStep(m_Manager->GetClothingScene(), dt);
    }
    static std::vector<PxClothParticle> Particles(PxCloth& cloth)
    {
        PxClothParticleData* data = cloth.lockParticleData();
        std::vector<PxClothParticle> out(data->particles, data->particles + cloth.getNbParticles());
        data->unlock();
        return out;
    }
    std::vector<PxCloth*> m_Cloths;
};

// Cooking: vertical edges along gravity, horizontal (and diagonal) ones across, bending across the
// inner edges, a tether for every free particle of a cloth with pinned ones; release goes cloth
// first, the fabric living on until then. A bad description gives no fabric.
TEST_F(ClothSolverTests, FabricPhasesTethersAndRefusals)
{
    PxCloth& cloth = KitGrid(3, 0);
    PxClothFabric& fabric = *cloth.getFabric();
    EXPECT_EQ(9u, fabric.getNbParticles());
    EXPECT_EQ(1u, fabric.getReferenceCount());
    // Gravity down -y: the grid lies flat, so every edge is across it.
    EXPECT_EQ(0u, fabric.getNbConstraints(PxClothFabricPhaseType::eVERTICAL));
    EXPECT_EQ(16u, fabric.getNbConstraints(PxClothFabricPhaseType::eHORIZONTAL));
    EXPECT_EQ(8u, fabric.getNbConstraints(PxClothFabricPhaseType::eBENDING));
    EXPECT_EQ(6u, fabric.getNbTethers());

    PxClothParticle particle(PxVec3(0, 0, 0), 1);
    const PxU16 outside[3] = {0, 1, 2};
    PxClothMeshDesc desc;
    desc.points.data = &particle.pos;
    desc.points.stride = sizeof(PxClothParticle);
    desc.points.count = 1;
    desc.triangles.data = outside;
    desc.triangles.count = 1;
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    s_Logs.clear();
    EXPECT_EQ(nullptr, PxClothFabricCreate(*GetDynamicsSDK(), desc, PxVec3(0, -1, 0)));
    EXPECT_EQ(1, CountLogsContaining("PxClothFabricCreate"));
    desc.triangles.count = 0;
    desc.points.count = 0;
    EXPECT_EQ(nullptr, PxClothFabricCreate(*GetDynamicsSDK(), desc, PxVec3(0, -1, 0)));

    // Particle data is locked once at a time.
    PxClothParticleData* data = cloth.lockParticleData();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(nullptr, cloth.lockParticleData());
    data->unlock();
    EXPECT_EQ(1u, m_Manager->GetClothingScene()->getNbActors(PxActorTypeSelectionFlag::eCLOTH));
}

// A 10 × 10 grid pinned along its top row by zero motion radii hangs from the skinned pins: they
// stay exactly on their skinned positions, the bottom row settles 0.95 to 1.1 m below them.
TEST_F(ClothSolverTests, AGridPinnedAlongItsTopRowHangs)
{
    Mesh& grid = NewGrid(10, 1);
    Cloth& cloth = NewCloth(grid, Vector3f(0, 5, 0));
    Pin(cloth, [](const Vector3f& p) { return p.z == 0; });
    cloth.SetDamping(0.2f);
    SkinnedBuffer buffer = RestBuffer(grid);
    const SkinnedBuffer rest = buffer;
    for (int frame = 0; frame < 240; ++frame)
    {
        std::copy(rest.data.begin(), rest.data.end(), buffer.data.begin());
        Frame(cloth, buffer, 1 / 60.0f);
    }
    for (int c = 0; c < 10; ++c)
    {
        EXPECT_EQ(rest.Position(c), buffer.Position(c)) << c;
        const Vector3f bottom = buffer.Position(90 + c);
        EXPECT_GE(-bottom.y, 0.95f) << c;
        EXPECT_LE(-bottom.y, 1.1f) << c;
    }
    // The normals of a hanging sheet lie across gravity.
    EXPECT_NEAR(0, buffer.Normal(55).y, 0.2f);
}

// A sheet dropped on a sphere collider, and a kit cloth on a tapered capsule: no particle ends
// more than a millimetre inside.
TEST_F(ClothSolverTests, ParticlesStayOutOfSpheresAndCapsules)
{
    GameObject& ball = NewGameObject("Ball", Vector3f(0.5f, 4, 0.5f));
    SphereCollider& sphere = AddComponent<SphereCollider>(ball);
    sphere.SetRadius(0.3f);
    Mesh& grid = NewGrid(12, 1);
    Cloth& cloth = NewCloth(grid, Vector3f(0, 4.5f, 0));
    cloth.SetSphereColliders({{PPtr<SphereCollider>(&sphere), PPtr<SphereCollider>()}});
    cloth.Create();
    SkinnedBuffer buffer = RestBuffer(grid);
    float deepest = 0, restingY = 0;
    for (int frame = 0; frame < 90; ++frame)
    {
        Frame(cloth, buffer, 1 / 60.0f);
        if (frame == 30)
            restingY = cloth.GetVertices()[6 * 12 + 6].y;
        for (const Vector3f& p : cloth.GetVertices())
            deepest = std::max(deepest, 0.3f - Magnitude(p - Vector3f(0.5f, -0.5f, 0.5f)));
    }
    EXPECT_LE(deepest, 1e-3f);
    // Half a second in, the middle of the sheet lies on the ball's top (it slides off later).
    EXPECT_GT(restingY, -0.25f);
    EXPECT_LT(restingY, -0.19f);

    PxCloth& kit = KitGrid(8);
    kit.setGlobalPose(PxTransform(PxVec3(0, 0, 0)));
    const PxClothCollisionSphere ends[2] = {PxClothCollisionSphere(PxVec3(0.2f, -0.5f, 0.5f), 0.1f),
                                            PxClothCollisionSphere(PxVec3(0.8f, -0.5f, 0.5f), 0.3f)};
    kit.setCollisionSpheres(ends, 2);
    kit.addCollisionCapsule(0, 1);
    float inside = 0;
    for (int frame = 0; frame < 60; ++frame)
    {
        StepScene(1);
        for (const PxClothParticle& p : Particles(kit))
        {
            float t = (p.pos.x - 0.2f) / 0.6f;
            t = std::min(std::max(t, 0.0f), 1.0f);
            const float r = 0.1f + 0.2f * t;
            const float dx = p.pos.x - (0.2f + 0.6f * t), dy = p.pos.y + 0.5f, dz = p.pos.z - 0.5f;
            inside = std::max(inside, r - std::sqrt(dx * dx + dy * dy + dz * dz));
        }
    }
    EXPECT_LE(inside, 1e-3f);
}

// The cloth step: the scene steps only while the world plays and time passes, but is read back
// always; a step that finds no cloth releases the scene.
TEST_F(ClothSolverTests, TheClothStepSimulatesReadsBackAndReleasesTheScene)
{
    Mesh& grid = NewGrid(3, 1);
    Cloth& cloth = NewCloth(grid, Vector3f(0, 2, 0));
    cloth.SetEnabledFading(true, 0);
    SkinnedBuffer buffer = RestBuffer(grid);
    cloth.LateUpdateStep(0);
    cloth.SetUpSkinnedBuffers(buffer.Vertices(), buffer.Normals(), nullptr, SkinnedBuffer::kStride);
    m_Manager->UpdateClothsStep(0);
    m_Manager->FinishUpdatingCloths();
    EXPECT_EQ(Vector3f(1, 0, 1), buffer.Position(8));
    SetIsWorldPlaying(false);
    m_Manager->SimulateClothingSceneStep(m_Manager->GetClothingScene(), 0.1f);
    EXPECT_EQ(Vector3f(1, 0, 1), buffer.Position(8));
    SetIsWorldPlaying(true);
    m_Manager->SimulateClothingSceneStep(m_Manager->GetClothingScene(), 0.1f);
    EXPECT_LT(buffer.Position(8).y, -0.01f);
    EXPECT_EQ(cloth.GetVertices()[8], buffer.Position(8));

    PxScene* scene = m_Manager->GetClothingScene();
    DestroyObjectHighLevel(&cloth.GetGameObject(), true);
    EXPECT_EQ(0u, scene->getNbActors(PxActorTypeSelectionFlag::eCLOTH));
    m_Manager->UpdateClothsStep(0.02f);
    m_Manager->FinishUpdatingCloths();
    // A new one is made on the next request.
    EXPECT_NE(nullptr, m_Manager->GetClothingScene());
    // The smoothed delta time started at the first frame's 0.
    EXPECT_FLOAT_EQ(0.01f * 0.02f, m_Manager->GetSmoothedClothDeltaTime());
}
} // namespace
