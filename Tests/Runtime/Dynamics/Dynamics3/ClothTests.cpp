/*
 * Exercises the cloth component through its getters, the kit cloth it builds and the skinned
 * buffers it writes back into. A test makes a mesh, hands it to a cloth on a skinned renderer,
 * changes the component and then compares both sides. Collider tables, new pins and a swapped mesh
 * are followed by a Create() call, while stiffness, damping and solver frequency reach the kit
 * cloth straight from their setters. LateUpdateStep alone moves fades, accelerations and random
 * draws; Frame also steps the scene and fills the buffer. The generator and the log list are
 * shared state, so tests that count draws or messages reset them first.
 */
#include "Tests/Runtime/Dynamics/Dynamics3/ClothTestFixture.h"

#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/Dynamics/Dynamics3/CapsuleCollider.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace physx;
using Orvex::Cloth;
using Orvex::GameObject;

namespace
{
class ClothTests : public ClothTest
{
};

TEST_F(ClothTests, DefaultsAndTheStoredFormKeepEveryField)
{
    // Nine vertices at nine different positions, so welding merges none and there is one
    // coefficient per vertex.
    Mesh& mesh = NewGrid(3, 1);
    Cloth& cloth = NewCloth(mesh);
    EXPECT_EQ(1.0f, cloth.GetStretchingStiffness());
    EXPECT_EQ(0.0f, cloth.GetBendingStiffness());
    EXPECT_TRUE(cloth.GetUseTethers());
    EXPECT_TRUE(cloth.GetUseGravity());
    EXPECT_EQ(0.0f, cloth.GetDamping());
    EXPECT_EQ(0.5f, cloth.GetWorldVelocityScale());
    EXPECT_EQ(1.0f, cloth.GetWorldAccelerationScale());
    EXPECT_EQ(0.5f, cloth.GetFriction());
    EXPECT_EQ(0.0f, cloth.GetCollisionMassScale());
    EXPECT_TRUE(cloth.GetUseContinuousCollision());
    EXPECT_TRUE(cloth.GetUseVirtualParticles());
    EXPECT_EQ(120u, cloth.GetSolverFrequency());
    EXPECT_EQ(0.1f, cloth.GetSleepThreshold());
    ASSERT_EQ(9u, cloth.GetCoefficients().size());
    // FLT_MAX leaves a particle free and 0 pins it, so a new cloth hangs on nothing.
    EXPECT_EQ(FLT_MAX, cloth.GetCoefficients()[0].maxDistance);
    EXPECT_EQ(FLT_MAX, cloth.GetCoefficients()[0].collisionSphereDistance);
    // No late update has run yet, so the fade still stands at its start, on its way to 1 over 0.1
    // s.
    EXPECT_EQ(0.0f, cloth.GetFadeValue());
    EXPECT_EQ(1.0f, cloth.GetFadeTarget());
    EXPECT_EQ(0.1f, cloth.GetFadeTime());
    ASSERT_NE(nullptr, cloth.GetPhysXCloth());
    EXPECT_EQ(&cloth, RendererOf(cloth).GetCloth());
    EXPECT_EQ(120.0f, cloth.GetPhysXCloth()->getSolverFrequency());

    TypeTree tree;
    BuildTypeTree(cloth, tree);
    // The order matters as much as the names: it is the order of the stored fields, on which the
    // byte count further down relies.
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Enabled", "m_StretchingStiffness", "m_BendingStiffness",
                                        "m_UseTethers", "m_UseGravity", "m_Damping", "m_ExternalAcceleration",
                                        "m_RandomAcceleration", "m_WorldVelocityScale", "m_WorldAccelerationScale",
                                        "m_Friction", "m_CollisionMassScale", "m_UseContinuousCollision",
                                        "m_UseVirtualParticles", "m_SolverFrequency", "m_SleepThreshold",
                                        "m_Coefficients", "m_CapsuleColliders", "m_SphereColliders"}),
              TypeTreeChildNames(tree));

    // Values that differ from the defaults, so a field lost on the way through the stream would
    // show. They are exact in binary, which lets the checks after reading use plain equality.
    cloth.SetDamping(0.25f);
    cloth.SetExternalAcceleration(Vector3f(1, 2, 3));
    cloth.SetSolverFrequency(90);
    std::vector<Coefficients> coefficients(9);
    coefficients[4].maxDistance = 0.5f;
    coefficients[4].collisionSphereDistance = 0.125f;
    cloth.SetCoefficients(coefficients.data());
    cloth.SetUseGravity(false);
    // The 44 bytes in the sum are eleven floats: damping, two accelerations of three, then
    // velocity scale, acceleration scale, friction and mass scale. The total is 168 bytes.
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(cloth);
    // The behaviour's 12 + 1 aligned, 2 floats, 2 bools aligned, 1 + 3 + 3 + 4 floats, 2 bools
    // aligned, 2 words, the coefficients' count and 9 × 8 bytes, two empty vectors' counts.
    EXPECT_EQ(16u + 8 + 4 + 44 + 4 + 8 + 4 + 72 + 8, bytes.size());
    // The reader sits on no game object and has no renderer, so what it returns comes from the
    // stream and not from a build on a mesh.
    Cloth& read = *static_cast<Cloth*>(Produce(Cloth::GetClassIDStatic()));
    ReadStreamed<false>(read, bytes);
    EXPECT_EQ(0.25f, read.GetDamping());
    EXPECT_EQ(Vector3f(1, 2, 3), read.GetExternalAcceleration());
    EXPECT_EQ(90u, read.GetSolverFrequency());
    EXPECT_FALSE(read.GetUseGravity());
    ASSERT_EQ(9u, read.GetCoefficients().size());
    EXPECT_EQ(0.5f, read.GetCoefficients()[4].maxDistance);
    EXPECT_EQ(0.125f, read.GetCoefficients()[4].collisionSphereDistance);
}

// Each setter's clamp and its message; NaN passes every clamp.
TEST_F(ClothTests, SettersClampWithTheirMessages)
{
    Cloth& cloth = NewCloth(NewGrid(3, 1));
    const char* kAbove0 = "value must be greater than 0";
    const char* kAtLeast0 = "value must be greater than or equal to 0";
    const char* kAtMost1 = "value must be smaller than or equal to 1";
    // One row of the table: a setter with its getter, the value put in, the value expected back
    // and the message expected in the log.
    struct Case
    {
        std::function<void(float)> set;
        std::function<float()> get;
        float value;
        float stored;
        // Null when the value is within range and nothing may be logged.
        const char* message;
    };
    // Ordered comparisons with NaN are false, so a range check written with them neither changes
    // the value nor reports it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto stretch = [&](float v) { cloth.SetStretchingStiffness(v); };
    auto stretchGet = [&] { return cloth.GetStretchingStiffness(); };
    auto bend = [&](float v) { cloth.SetBendingStiffness(v); };
    auto bendGet = [&] { return cloth.GetBendingStiffness(); };
    auto damp = [&](float v) { cloth.SetDamping(v); };
    auto dampGet = [&] { return cloth.GetDamping(); };
    auto friction = [&](float v) { cloth.SetFriction(v); };
    auto frictionGet = [&] { return cloth.GetFriction(); };
    auto mass = [&](float v) { cloth.SetCollisionMassScale(v); };
    auto massGet = [&] { return cloth.GetCollisionMassScale(); };
    auto sleep = [&](float v) { cloth.SetSleepThreshold(v); };
    auto sleepGet = [&] { return cloth.GetSleepThreshold(); };
    // The mass scale is bounded below but not above: -2 becomes 0 with a message, while 7 is
    // stored as it is and logs nothing.
    const Case cases[] = {
        {stretch, stretchGet, 0, 0, kAbove0},       {stretch, stretchGet, 1.5f, 1, kAtMost1},
        {stretch, stretchGet, 0.5f, 0.5f, nullptr}, {bend, bendGet, -1, 0, kAtLeast0},
        {bend, bendGet, 2, 1, kAtMost1},            {damp, dampGet, -0.5f, 0, kAtLeast0},
        {damp, dampGet, 1.5f, 1, kAtMost1},         {friction, frictionGet, 3, 1, kAtMost1},
        {mass, massGet, -2, 0, kAtLeast0},          {mass, massGet, 7, 7, nullptr},
        {sleep, sleepGet, -1, 0, kAtLeast0},
    };
    for (const Case& c : cases)
    {
        // Cleared before the call so that the count below covers this one setter call and not the
        // previous row.
        s_Logs.clear();
        c.set(c.value);
        EXPECT_EQ(c.stored, c.get()) << c.value;
        ASSERT_EQ(c.message != nullptr ? 1u : 0u, s_Logs.size()) << c.value;
        if (c.message != nullptr)
        {
            EXPECT_EQ(c.message, s_Logs[0].message);
            EXPECT_EQ(kLogModeError, s_Logs[0].mode & kLogModeError);
        }
        // The range message of this row may still be in the list; it has to go before the NaN call
        // is checked for silence.
        s_Logs.clear();
        c.set(nan);
        EXPECT_TRUE(std::isnan(c.get()));
        EXPECT_TRUE(s_Logs.empty());
    }
    s_Logs.clear();
    // The frequency is an unsigned count with a floor of 1, so 0 is raised to 1, and the kit cloth
    // must receive the raised value.
    cloth.SetSolverFrequency(0);
    EXPECT_EQ(1u, cloth.GetSolverFrequency());
    ASSERT_EQ(1u, s_Logs.size());
    EXPECT_EQ("value must be greater than or equal to 1", s_Logs[0].message);
    EXPECT_EQ(1.0f, cloth.GetPhysXCloth()->getSolverFrequency());

    // The kit cloth follows.
    cloth.SetStretchingStiffness(0.25f);
    cloth.SetBendingStiffness(0.75f);
    cloth.SetDamping(0.5f);
    // One stretching stiffness drives both the vertical and the horizontal phase; bending has a
    // phase of its own and must not be touched by it.
    EXPECT_EQ(0.25f, cloth.GetPhysXCloth()->getStretchConfig(PxClothFabricPhaseType::eVERTICAL).stiffness);
    EXPECT_EQ(0.25f, cloth.GetPhysXCloth()->getStretchConfig(PxClothFabricPhaseType::eHORIZONTAL).stiffness);
    EXPECT_EQ(0.75f, cloth.GetPhysXCloth()->getStretchConfig(PxClothFabricPhaseType::eBENDING).stiffness);
    // The single damping value is spread over the three axes.
    EXPECT_EQ(PxVec3(0.5f, 0.5f, 0.5f), cloth.GetPhysXCloth()->getDampingCoefficient());

    // Acceleration setters only ask for a wake-up when the value changes.
    cloth.LateUpdateStep(0);
    cloth.SetExternalAcceleration(Vector3f::zero);
    EXPECT_FALSE(cloth.GetWakeRequested());
    cloth.SetExternalAcceleration(Vector3f(0, 0, 1));
    EXPECT_TRUE(cloth.GetWakeRequested());

    // The coefficient copy takes the smaller of the two counts.
    std::vector<Coefficients> few(2);
    few[1].maxDistance = 3;
    // Two entries are offered to a cloth that holds nine: 0 and 1 are overwritten, 2 to 8 keep
    // what they had.
    cloth.SetCoefficients(few.data(), few.size());
    EXPECT_EQ(3.0f, cloth.GetCoefficients()[1].maxDistance);
    EXPECT_EQ(FLT_MAX, cloth.GetCoefficients()[2].maxDistance);
}

// Vertices at equal positions share a particle; a degenerate triangle gives way to the last one.
TEST_F(ClothTests, WeldingAndDegenerateTriangles)
{
    // A UV seam: six vertices at four positions.
    Mesh& seam = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 0),
                          Vector3f(0, 0, 1), Vector3f(1, 0, 1)},
                         {0, 1, 2, 3, 5, 4});
    // Vertices 1 and 3 coincide, and so do 2 and 4, so six mesh vertices weld into four particles.
    // Without the weld the two triangles would come apart along the seam.
    Cloth& cloth = NewCloth(seam);
    EXPECT_EQ(4u, cloth.GetNumParticles());
    EXPECT_EQ(6u, cloth.GetNumMeshVertices());
    const dynamic_array<UInt16>& remap = cloth.GetVertexToParticle();
    EXPECT_EQ(remap[1], remap[3]);
    EXPECT_EQ(remap[2], remap[4]);
    EXPECT_NE(remap[0], remap[5]);
    ASSERT_NE(nullptr, cloth.GetPhysXCloth());
    EXPECT_EQ(4u, cloth.GetPhysXCloth()->getNbParticles());
    // Two triangles give two virtual particles, as virtual particles are on by default.
    EXPECT_EQ(2u, cloth.GetPhysXCloth()->getNbVirtualParticles());

    // The first triangle (0, 1, 1) names vertex 1 twice and has no area. The last one (2, 3, 4)
    // takes its place, so three indices remain out of six.
    Mesh& degenerate = NewMesh({Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(2, 0, 0), Vector3f(0, 0, 1),
                                Vector3f(1, 0, 1)},
                               {0, 1, 1, 2, 3, 4});
    Cloth& other = NewCloth(degenerate);
    const dynamic_array<UInt16>& indices = other.GetIndices();
    ASSERT_EQ(3u, indices.size());
    const dynamic_array<UInt16>& map = other.GetVertexToParticle();
    // The stored indices name particles, not mesh vertices, so the expected triangle has to go
    // through the same map.
    EXPECT_EQ((std::vector<UInt16>{map[2], map[3], map[4]}), std::vector<UInt16>(indices.begin(), indices.end()));
}

// Coefficients survive the first build and a rebuild from the same mesh; another mesh, or the same
// one with another vertex count, starts them over, unless the previous mesh is gone.
TEST_F(ClothTests, CoefficientsAreKeptOrResetByTheMeshTheyBelongTo)
{
    Mesh& first = NewGrid(3, 1);
    Cloth& cloth = NewCloth(first);
    std::vector<Coefficients> coefficients(9);
    coefficients[0].maxDistance = 0;
    // The setter alone doesn't make the pin count in the kit cloth; the rebuild after it does. The
    // mesh is unchanged, so the rebuild keeps the coefficients.
    cloth.SetCoefficients(coefficients.data());
    cloth.Create();
    EXPECT_EQ(0.0f, cloth.GetCoefficients()[0].maxDistance);
    EXPECT_TRUE(cloth.HasFixedParticles());
    // Tethers need a pinned particle to hold on to. With one the stiffness is 1; further down,
    // with none left, it is 0 although the tether setting is still on.
    EXPECT_EQ(1.0f, cloth.GetPhysXCloth()->getTetherConfig().stiffness);

    // Also nine vertices, so the reset below is caused by the mesh being another one and not by a
    // different count.
    Mesh& second = NewGrid(3, 2);
    RendererOf(cloth).SetMesh(&second);
    cloth.Create();
    EXPECT_EQ(FLT_MAX, cloth.GetCoefficients()[0].maxDistance);
    EXPECT_FALSE(cloth.HasFixedParticles());
    EXPECT_EQ(0.0f, cloth.GetPhysXCloth()->getTetherConfig().stiffness);

    // The cloth now belongs to the second mesh, so the pin is put back before that mesh goes away.
    cloth.SetCoefficients(coefficients.data());
    Mesh& third = NewGrid(3, 3);
    RendererOf(cloth).SetMesh(&third);
    // The destruction must come before Create(). With the second mesh still alive the rebuild
    // would see a change of mesh and start the coefficients over, as it did above.
    DestroyObjectHighLevel(&second, true);
    cloth.Create();
    EXPECT_EQ(0.0f, cloth.GetCoefficients()[0].maxDistance);
}

// Every particle pinned gives no cloth; a mesh that can't be extracted neither, said once, not at
// every frame's set-up.
TEST_F(ClothTests, RefusedBuilds)
{
    Mesh& grid = NewGrid(3, 1);
    Cloth& cloth = NewCloth(grid);
    std::vector<Coefficients> pinned(9);
    for (Coefficients& c : pinned)
        c.maxDistance = 0;
    // Nine zeros for nine particles: nothing is left to simulate.
    cloth.SetCoefficients(pinned.data());
    cloth.Create();
    EXPECT_EQ(nullptr, cloth.GetPhysXCloth());
    // The renderer stays linked to the component even though there is no kit cloth behind it.
    EXPECT_EQ(&cloth, RendererOf(cloth).GetCloth());

    // Built by hand because the fixture's mesh helper makes triangles, and this mesh must hold
    // lines to be refused.
    Mesh& lines = *static_cast<Mesh*>(Produce(Mesh::GetClassIDStatic()));
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(1, 0, 1)};
    lines.SetVertices(positions, 4);
    lines.SetSubMeshCount(1);
    const UInt16 indices[4] = {0, 1, 2, 3};
    lines.SetIndices(indices, 4, 0, kPrimitiveLines);
    // From here on the log holds just what this refused cloth says.
    s_Logs.clear();
    Cloth& refused = NewCloth(lines);
    const int said = CountLogsContaining("non-triangle mesh");
    // The test asks for at least one message without fixing the number; what counts is that the
    // two frames below add none.
    EXPECT_LE(1, said);
    SkinnedBuffer buffer = RestBuffer(lines);
    // Also shows that a full frame, with buffers set and the scene stepped, runs through without a
    // kit cloth.
    Frame(refused, buffer, 0.02f);
    Frame(refused, buffer, 0.02f);
    EXPECT_EQ(nullptr, refused.GetPhysXCloth());
    EXPECT_EQ(said, CountLogsContaining("non-triangle mesh"));
}

// Sphere pairs (A, B), (B, C), (D, D) and a capsule: spheres A, B, C, D, then the capsule's two;
// capsules (0, 1), (1, 2), (4, 5). A destroyed sphere collider leaves a sphere of no size in its
// place and the cloth running.
TEST_F(ClothTests, ColliderTablesAndADestroyedSphere)
{
    // The return type is spelled out because a deduced one would drop the reference and return the
    // collider by value.
    auto sphereAt = [](const Vector3f& at, float radius) -> SphereCollider& {
        GameObject& gameObject = NewGameObject("Sphere", at);
        SphereCollider& sphere = AddComponent<SphereCollider>(gameObject);
        sphere.SetRadius(radius);
        return sphere;
    };
    SphereCollider& a = sphereAt(Vector3f(0, -1, 0), 0.25f);
    // B is the one sphere of radius 0.5 among the four, which makes its place in the table easy to
    // recognise.
    SphereCollider& b = sphereAt(Vector3f(1, -1, 0), 0.5f);
    SphereCollider& c = sphereAt(Vector3f(2, -1, 0), 0.25f);
    SphereCollider& d = sphereAt(Vector3f(3, -1, 0), 0.25f);
    GameObject& capsuleObject = NewGameObject("Capsule", Vector3f(0, -2, 0));
    CapsuleCollider& capsule = AddComponent<CapsuleCollider>(capsuleObject);
    capsule.SetDirection(2);
    capsule.SetHeight(3);
    capsule.SetRadius(0.5f);

    Mesh& grid = NewGrid(4, 1);
    // The cloth stands one metre up, so a sphere at world height -1 must appear at -2 in its
    // table.
    Cloth& cloth = NewCloth(grid, Vector3f(0, 1, 0));
    // B is named in two pairs yet must get a single place. D paired with itself adds a sphere but
    // no capsule.
    cloth.SetSphereColliders({{PPtr<SphereCollider>(&a), PPtr<SphereCollider>(&b)},
                              {PPtr<SphereCollider>(&b), PPtr<SphereCollider>(&c)},
                              {PPtr<SphereCollider>(&d), PPtr<SphereCollider>(&d)}});
    cloth.SetCapsuleColliders({PPtr<CapsuleCollider>(&capsule)});
    cloth.Create();
    ASSERT_NE(nullptr, cloth.GetPhysXCloth());
    // Six references in three pairs come down to four different colliders.
    EXPECT_EQ(4u, cloth.GetSphereColliderList().size());
    // Four sphere colliders plus the two end spheres of the capsule collider make six; two real
    // pairs plus that capsule make three.
    EXPECT_EQ(6u, cloth.GetPhysXCloth()->getNbCollisionSpheres());
    EXPECT_EQ(3u, cloth.GetPhysXCloth()->getNbCollisionCapsules());
    const dynamic_array<Vector4f>& spheres = cloth.GetCollisionSpheres();
    ASSERT_EQ(6u, spheres.size());
    // In the cloth's frame, one metre up.
    EXPECT_EQ(Vector4f(1, -2, 0, 0.5f), spheres[1]);
    // The capsule lies along z: its end spheres 3 - 2 × 0.5 apart on its axis.
    EXPECT_NEAR(-3, spheres[4].y, 1e-5f);
    // Which end comes first is left open, so the size is checked here and the next line asks for
    // the opposite sign at the other end. The distance from the centre is (3 - 2 × 0.5) / 2 = 1.
    EXPECT_NEAR(1, std::fabs(spheres[4].z), 1e-5f);
    EXPECT_NEAR(-spheres[4].z, spheres[5].z, 1e-5f);
    EXPECT_NEAR(0, spheres[5].x, 1e-5f);
    EXPECT_EQ(0.5f, spheres[5].w);

    SkinnedBuffer buffer = RestBuffer(grid);
    // Destroyed after the build, so the tables already hold places for B that later frames must
    // cope with.
    DestroyObjectHighLevel(&b.GetGameObject(), true);
    Frame(cloth, buffer, 1 / 60.0f);
    Frame(cloth, buffer, 1 / 60.0f);
    // The count must not shrink. The kit's capsules refer to spheres by index, so if B's place
    // were removed C would slide from 2 to 1 and the pairs would join the wrong spheres.
    ASSERT_EQ(6u, cloth.GetCollisionSpheres().size());
    EXPECT_EQ(Vector4f(0, 0, 0, 0), cloth.GetCollisionSpheres()[1]);
    EXPECT_EQ(Vector4f(2, -2, 0, 0.25f), cloth.GetCollisionSpheres()[2]);
    // Vertex 15 is the last of the 4 × 4 grid and starts at (1, 0, 1). The frame writes its result
    // into the buffer, so a changed position proves the cloth is still simulated.
    EXPECT_NE(buffer.Position(15), Vector3f(1, 0, 1));
}

// The generator: x = 1, each further word the previous × 1812433253 + 1, xorshift128 draws; three
// draws per LateUpdate of a cloth with a kit cloth, whatever its random acceleration.
TEST_F(ClothTests, TheRandomGeneratorAndItsDraws)
{
    // Unsigned 32-bit arithmetic wraps around, and the seeding relies on that.
    UInt32 x = 1, y = x * 1812433253u + 1u, z = y * 1812433253u + 1u, w = z * 1812433253u + 1u;
    std::vector<UInt32> reference;
    for (int i = 0; i < 6; ++i)
    {
        // Taken from x before the state moves along, since the next line overwrites x.
        const UInt32 t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        reference.push_back(w);
    }
    gClothRand = Rand(1);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(reference[i], gClothRand.Get()) << i;

    Cloth& cloth = NewCloth(NewGrid(3, 1));
    // Seeded again once the cloth exists, so that the draws counted are those of the two updates.
    gClothRand = Rand(1);
    cloth.LateUpdateStep(0.02f);
    cloth.LateUpdateStep(0.02f);
    // Two updates of three draws make six. The state word w is also the latest output, so it must
    // equal the sixth reference value.
    EXPECT_EQ(reference[5], gClothRand.w);

    // A random half-range draws each axis from (1 - 2r).
    gClothRand = Rand(1);
    // Just x has a range, yet y and z still use up their draws; x takes the first one.
    cloth.SetRandomAcceleration(Vector3f(2, 0, 0));
    cloth.LateUpdateStep(0.02f);
    // The low 23 bits scaled to between 0 and about 1. With r = 0.25 the result would be 2 × (1 -
    // 0.5) = 1, and over the whole range x stays between -2 and 2.
    const float r1 = (float)(reference[0] & 0x7FFFFF) * 1.1920929e-7f;
    // No steady acceleration is set and no particle is pinned, so the random term is what remains
    // in x.
    EXPECT_EQ(2 * (1 - 2 * r1), cloth.GetPhysXCloth()->getExternalAcceleration().x);
}

// A fade takes its time; fading out to 0 disables the cloth in the same update; enabling again
// restarts the fade and asks for a teleport.
TEST_F(ClothTests, FadingInAndOut)
{
    Cloth& cloth = NewCloth(NewGrid(3, 1));
    // Half of the default 0.1 s, hence a value of 0.5.
    cloth.LateUpdateStep(0.05f);
    EXPECT_FLOAT_EQ(0.5f, cloth.GetFadeValue());
    // Twice the whole fade time; the value must stop at 1.
    cloth.LateUpdateStep(0.2f);
    EXPECT_EQ(1.0f, cloth.GetFadeValue());

    // Even with a fade of no length the component stays on until the next update, which carries
    // out the switch.
    cloth.SetEnabledFading(false, 0);
    EXPECT_TRUE(cloth.GetEnabled());
    cloth.LateUpdateStep(0.02f);
    EXPECT_EQ(0.0f, cloth.GetFadeValue());
    EXPECT_FALSE(cloth.GetEnabled());
    // Switching off unlinks the cloth from its renderer but keeps the kit cloth, which is put to
    // sleep.
    EXPECT_EQ(nullptr, RendererOf(cloth).GetCloth());
    EXPECT_TRUE(cloth.GetPhysXCloth()->isSleeping());

    // Fading in works the other way round from fading out: the component is on at once, with the
    // value at 0, and the updates then raise it.
    cloth.SetEnabledFading(true, 0.5f);
    EXPECT_TRUE(cloth.GetEnabled());
    EXPECT_EQ(0.0f, cloth.GetFadeValue());
    EXPECT_EQ(0.5f, cloth.GetFadeTime());
    EXPECT_TRUE(cloth.GetTeleportPending());
    EXPECT_EQ(&cloth, RendererOf(cloth).GetCloth());
    EXPECT_FALSE(cloth.GetPhysXCloth()->isSleeping());
    // Enabling an enabled cloth changes nothing.
    cloth.LateUpdateStep(0.25f);
    // The fade has run 0.25 s out of 0.5 s. Had this call restarted it, the value would be back at
    // 0.
    cloth.SetEnabled(true);
    EXPECT_FLOAT_EQ(0.5f, cloth.GetFadeValue());
}

// The world-velocity term needs a pinned particle; a moving root bone then pushes the cloth by
// v |v| × scale, against its motion.
TEST_F(ClothTests, WorldVelocityOnlyWithPinnedParticles)
{
    Cloth& loose = NewCloth(NewGrid(3, 1));
    // The same move of 1 m in 0.5 s as for the pinned cloth below, so the pins are the one
    // difference between the two.
    TransformOf(loose.GetGameObject()).SetPosition(Vector3f(1, 0, 0));
    loose.LateUpdateStep(0.5f);
    EXPECT_EQ(PxVec3(0, 0, 0), loose.GetPhysXCloth()->getExternalAcceleration());

    Cloth& pinned = NewCloth(NewGrid(3, 1));
    // Pins the first row of the grid, three particles whose z is exactly 0. This rebuilds the
    // cloth, so it comes before the move that is to be measured.
    Pin(pinned, [](const Vector3f& p) { return p.z == 0; });
    TransformOf(pinned.GetGameObject()).SetPosition(Vector3f(1, 0, 0));
    pinned.LateUpdateStep(0.5f);
    // v = -1 / 0.5 = -2 m/s along x: -2 × 2 × 0.5.
    EXPECT_FLOAT_EQ(-2.0f, pinned.GetPhysXCloth()->getExternalAcceleration().x);
    // Nothing has moved since the last update, so the velocity is 0 and the push must vanish and
    // not linger.
    pinned.LateUpdateStep(0.5f);
    EXPECT_EQ(0.0f, pinned.GetPhysXCloth()->getExternalAcceleration().x);
}

// Loaded on an inactive game object there is no kit cloth; a disabled one on an active game object
// has one, asleep.
TEST_F(ClothTests, LoadingInactiveOrDisabled)
{
    Mesh& grid = NewGrid(3, 1);
    GameObject& inactive = NewGameObject("Off");
    SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(Produce(SkinnedMeshRenderer::GetClassIDStatic()));
    renderer->Reset();
    inactive.AddComponentInternal(renderer);
    renderer->SetMesh(&grid);
    // Switched off before the cloth is added, so that the cloth never sees an active game object.
    inactive.Deactivate(Orvex::kDeactivateSetInactive);
    Cloth& off = AddComponent<Cloth>(inactive);
    EXPECT_EQ(nullptr, off.GetPhysXCloth());
    // The build is not even begun: no particles are welded from the mesh.
    EXPECT_EQ(0u, off.GetNumParticles());

    GameObject& active = NewGameObject("On");
    SkinnedMeshRenderer* second = static_cast<SkinnedMeshRenderer*>(Produce(SkinnedMeshRenderer::GetClassIDStatic()));
    second->Reset();
    active.AddComponentInternal(second);
    second->SetMesh(&grid);
    // Put together by hand so that it is already disabled when it joins the game object; the
    // fixture's helper would add it enabled.
    Cloth* disabled = static_cast<Cloth*>(Produce(Cloth::GetClassIDStatic()));
    disabled->Reset();
    disabled->SetEnabled(false);
    active.AddComponentInternal(disabled);
    // Loading on an active game object builds the kit cloth even for a disabled component.
    disabled->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_NE(nullptr, disabled->GetPhysXCloth());
    EXPECT_TRUE(disabled->GetPhysXCloth()->isSleeping());
    // Suspended exactly once, although it was disabled first and loaded afterwards.
    EXPECT_EQ(1, disabled->GetSuspendCount());
}
} // namespace
