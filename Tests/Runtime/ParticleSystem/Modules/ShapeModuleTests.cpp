// The shape module: its clamps and stored form, where each shape places particles and which way
// it sends them, and emission from a mesh's vertices, edges and triangles.
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Runs the shape module of a real particle system on a particle store that the tests fill by hand.
// SetUp creates the system with a fixed seed and an identity matrix; Place refills the store and
// calls Start, and the tests read positions, velocities and colours back from that store. Mesh
// tests build a mesh with NewMesh and bind it with EmitFrom before calling Place. Shape settings
// live in the system, so within a test they carry over from one Place to the next.
class ShapeModuleTests : public ParticleSystemFixture
{
  protected:
    void SetUp() override
    {
        ParticleSystemFixture::SetUp();
        m_System = &NewSystem(false);
        m_System->SetRandomSeed(11);
        m_System->GetShapeModule().SetEnabled(true);
        m_Matrix.SetIdentity();
    }
    ShapeModule& Shape() { return m_System->GetShapeModule(); }
    ParticleSystemParticles& Particles() { return m_System->GetParticles(); }

    // count particles at the emitter heading along z at speed, then placed by the shape.
    void Place(size_t count, float speed = 2.0f)
    {
        ParticleSystemParticles& particles = Particles();
        particles.array_resize(count);
        for (size_t i = 0; i < count; ++i)
        {
            particles.position[i] = Vector3f::zero;
            particles.velocity[i] = Vector3f(0, 0, speed);
            particles.color[i] = ColorRGBA32(255, 255, 255, 255);
        }
        // Rewinds the module's random sequence, so each Place draws from the same beginning.
        // Without this a second Place would continue the sequence, and the byte comparison and the
        // reuse of first[0] in the box test would fail.
        Shape().ResetSeed(m_System->GetReadOnlyState());
        Shape().Start(m_System->GetReadOnlyState(), m_System->GetState(), particles, m_Matrix, 0, 0.0f);
    }

    // A mesh of the positions (normals along +z, colours when given) and one submesh of indices.
    Mesh& NewMesh(const std::vector<Vector3f>& positions, const std::vector<UInt16>& indices,
                  GfxPrimitiveType topology = kPrimitiveTriangles, const std::vector<ColorRGBA32>& colors = {})
    {
        Mesh* mesh = static_cast<Mesh*>(ProduceNew(Mesh::GetClassIDStatic()));
        mesh->SetVertices(positions.data(), positions.size());
        const std::vector<Vector3f> normals(positions.size(), Vector3f(0, 0, 1));
        mesh->SetNormals(normals.data(), normals.size());
        if (!colors.empty())
            mesh->SetColors(colors.data(), colors.size());
        EXPECT_TRUE(mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, topology));
        return *mesh;
    }
    // Binds the mesh as a wake-up does.
    void EmitFrom(Mesh& mesh, int placement)
    {
        Shape().SetType(kShapeMesh);
        Shape().SetPlacementMode(placement);
        Shape().SetMesh(PPtr<Mesh>(&mesh));
        Shape().AwakeFromLoad(m_System, m_System->GetReadOnlyState());
    }

    ParticleSystem* m_System = nullptr;
    Matrix4x4f m_Matrix;
};

TEST_F(ShapeModuleTests, ClampsAndTheStoredForm)
{
    struct Case
    {
        int type;
        float radius, angle, arc;
        int expectedType;
        float expectedRadius, expectedAngle, expectedArc;
    };
    // Row one breaks a limit in each column: type 20 falls to 12, radius 0 rises to 0.01, angle
    // 120 falls to 90 and arc -5 rises to 0. Row two tries the other ends: type -1 becomes 0,
    // angle -3 becomes 0 and arc 400 becomes 360. Row three is in range and must come back
    // unchanged.
    const Case cases[] = {
        {20, 0.0f, 120.0f, -5.0f, 12, 0.01f, 90.0f, 0.0f},
        {-1, 0.01f, -3.0f, 400.0f, 0, 0.01f, 0.0f, 360.0f},
        {6, 2.0f, 30.0f, 90.0f, 6, 2.0f, 30.0f, 90.0f},
    };
    for (const Case& c : cases)
    {
        ShapeModule shape;
        shape.SetType(c.type);
        shape.SetRadius(c.radius);
        shape.SetAngle(c.angle);
        shape.SetArc(c.arc);
        // The box size is clamped per axis, so the negative x and z become 0 while y keeps its 2.
        // Placement mode 5 is out of range and ends as the triangle mode.
        shape.SetBoxSize(Vector3f(-1, 2, -3));
        shape.SetPlacementMode(5);
        shape.CheckConsistency();
        EXPECT_EQ(c.expectedType, shape.GetType());
        EXPECT_EQ(c.expectedRadius, shape.GetRadius());
        EXPECT_EQ(c.expectedAngle, shape.GetAngle());
        EXPECT_EQ(c.expectedArc, shape.GetArc());
        EXPECT_EQ(Vector3f(0, 2, 0), shape.GetBoxSize());
        EXPECT_EQ(kMeshPlacementTriangle, shape.GetPlacementMode());
    }

    // Version 2 of the keys; a cone base of version 1 always flew in random directions.
    ShapeModule shape;
    TypeTree tree;
    BuildTypeTree(shape, tree);
    EXPECT_EQ(2, tree.Root()->m_Version);
    EXPECT_EQ((std::vector<std::string>{"enabled", "type", "radius", "angle", "length", "boxX", "boxY", "boxZ", "arc",
                                        "placementMode", "m_Mesh", "randomDirection"}),
              TypeTreeChildNames(tree));
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(shape);
    // The same bytes are read twice and only the version on the tree's root node differs. Marked
    // as version 1, the read turns random direction on; marked as version 2, it keeps the stored
    // value, which is off.
    for (int version : {1, 2})
    {
        tree.GetNode(0).m_Version = (UInt16)version;
        ShapeModule read;
        ASSERT_TRUE(ReadSafe(read, tree, bytes.data(), bytes.size()));
        EXPECT_EQ(version == 1, read.GetRandomDirection()) << version;
    }
}

TEST_F(ShapeModuleTests, ABoxKeepsItsExtentTheSpeedAndTheSeedsSequence)
{
    Shape().SetType(kShapeBox);
    Shape().SetBoxSize(Vector3f(2, 0, 0));
    Place(200);
    std::vector<Vector3f> first(Particles().position.begin(), Particles().position.end());
    float lowest = 1.0f, highest = -1.0f;
    for (size_t i = 0; i < 200; ++i)
    {
        const Vector3f& p = Particles().position[i];
        ASSERT_TRUE(p.x >= -1.0f && p.x <= 1.0f) << p.x;
        EXPECT_EQ(0.0f, p.y);
        EXPECT_EQ(0.0f, p.z);
        EXPECT_EQ(Vector3f(0, 0, 2), Particles().velocity[i]);
        lowest = std::min(lowest, p.x);
        highest = std::max(highest, p.x);
    }
    // Guards against samples bunched near the middle. With 200 even draws, the chance of missing
    // the outer twentieth of the range on one side is about 0.95^200, or 0.00004.
    EXPECT_LT(lowest, -0.9f);
    EXPECT_GT(highest, 0.9f);
    // The same seed places the same particles, byte for byte.
    Place(200);
    EXPECT_EQ(0, std::memcmp(first.data(), Particles().position.data(), 200 * sizeof(Vector3f)));

    // The emitter's scale stretches the offsets, its rotation turns offsets and velocities.
    m_System->GetState().emitterScale = Vector3f(3, 1, 1);
    // The quarter turn about y takes +x to -z and +z to +x. An offset x grows to 3x through
    // emitterScale and lands at z = -3x, while the velocity (0, 0, 2) becomes (2, 0, 0). The
    // matrix has scale 1, so the factor 3 comes from emitterScale alone. The rewound seed gives
    // the single particle the same draw as first[0].
    m_Matrix.SetTRS(Vector3f::zero, AxisAngleToQuaternionSafe(Vector3f(0, 1, 0), 1.5707964f), Vector3f(1, 1, 1));
    Place(1);
    EXPECT_NEAR(-3.0f * first[0].x, Particles().position[0].z, 1e-5f);
    EXPECT_NEAR(2.0f, Particles().velocity[0].x, 1e-5f);
}

TEST_F(ShapeModuleTests, EveryShapeStaysInItsBoundsAndHeadsItsWay)
{
    Particles().SetUsesAxisOfRotation();
    Shape().SetRadius(2.0f);
    Shape().SetLength(3.0f);
    Shape().SetBoxSize(Vector3f(1, 2, 3));
    for (int type = 0; type < kShapeTypeCount; ++type)
    {
        if (type == kShapeMesh)
            continue;
        for (bool random : {false, true})
        {
            Shape().SetType(type);
            Shape().SetRandomDirection(random);
            Place(300, 1.0f);
            MinMaxAABB box;
            Shape().CalculateProceduralBounds(box, Vector3f(1, 1, 1), Vector2f(0, 0));
            for (size_t i = 0; i < 300; ++i)
            {
                const Vector3f& p = Particles().position[i];
                for (int axis = 0; axis < 3; ++axis)
                    ASSERT_TRUE(p[axis] >= box.m_Min[axis] - 1e-5f && p[axis] <= box.m_Max[axis] + 1e-5f)
                        << "type " << type << " random " << random << " axis " << axis << " " << p[axis];
                // Place used speed 1, so a length of 1 shows that the shape changes the direction
                // and keeps the speed.
                EXPECT_NEAR(1.0f, Magnitude(Particles().velocity[i]), 1e-5f) << type;
                EXPECT_NEAR(1.0f, Magnitude(Particles().axisOfRotation[i]), 1e-5f) << type;
            }
        }
    }
    // The loop above ends with random direction on, and the checks below need each shape's own
    // directions.
    Shape().SetRandomDirection(false);
    // Sphere surfaces lie at the radius; spheres go outwards.
    Shape().SetType(kShapeSphereSurface);
    Place(50);
    for (size_t i = 0; i < 50; ++i)
    {
        EXPECT_NEAR(2.0f, Magnitude(Particles().position[i]), 1e-5f);
        EXPECT_GT(Dot(Particles().position[i], Particles().velocity[i]), 0.0f);
    }
    // A cone of 0 degrees sends everything along z, one of 90 within the base's level.
    Shape().SetType(kShapeConeBase);
    for (float angle : {0.0f, 90.0f})
    {
        // At speed 1 the z part of the velocity is the cosine of its angle from the axis: 1 at 0
        // degrees and 0 at 90.
        Shape().SetAngle(angle);
        Place(50, 1.0f);
        for (size_t i = 0; i < 50; ++i)
            EXPECT_NEAR(angle == 0.0f ? 1.0f : 0.0f, Particles().velocity[i].z, 1e-5f) << angle;
    }
    // An arc of 90 keeps a disc in its first quadrant.
    Shape().SetType(kShapeDisc);
    Shape().SetArc(90.0f);
    Place(100);
    for (size_t i = 0; i < 100; ++i)
        EXPECT_TRUE(Particles().position[i].x >= -1e-6f && Particles().position[i].y >= -1e-6f) << i;
}

TEST_F(ShapeModuleTests, MeshEmissionPicksByAreaAndSkipsWhatNamesNoVertex)
{
    // A mesh edit leaves the second triangle naming a vertex that is gone: only the first emits.
    Mesh& edited = NewMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {10, 0, 0}, {11, 0, 0}, {10, 2, 0}}, {0, 1, 2, 3, 4, 5});
    EmitFrom(edited, kMeshPlacementTriangle);
    ASSERT_EQ(2u, Shape().GetMeshTriangles().size());
    // Cutting the mesh to five vertices removes vertex 5 while the index list still names it. The
    // notification makes the module rebuild its triangles, which drops (3, 4, 5) and leaves a
    // total area of 2 x 2 / 2 = 2.
    edited.ResizeVertices(5, edited.GetAvailableChannels());
    edited.NotifyObjectUsers(kDidModifyMesh); // reaches the module through the system
    ASSERT_EQ(1u, Shape().GetMeshTriangles().size());
    EXPECT_EQ(2.0f, Shape().GetMeshTotalArea());
    Place(100);
    for (size_t i = 0; i < 100; ++i)
        ASSERT_LE(Particles().position[i].x, 2.0f + 1e-5f) << i;

    // Triangle (0, 1, 2) of area 2, red, and (3, 4, 5) of area 1, blue.
    Mesh& mesh = NewMesh({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {10, 0, 0}, {11, 0, 0}, {10, 2, 0}}, {3, 4, 5, 0, 1, 2},
                         kPrimitiveTriangles,
                         {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}, {0, 0, 255, 255},
                          {0, 0, 255, 255}});
    EmitFrom(mesh, kMeshPlacementTriangle);
    ASSERT_EQ(2u, Shape().GetMeshTriangles().size());
    // The smaller triangle comes first in the index list, so area 2 in front shows that the module
    // orders by size and not by the mesh's order.
    EXPECT_EQ(2.0f, Shape().GetMeshTriangles()[0].area); // largest first
    Place(3000);
    int onLarger = 0;
    for (size_t i = 0; i < 3000; ++i)
    {
        const Vector3f& p = Particles().position[i];
        // The triangles don't overlap in x (0 to 2 against 10 to 11), so x alone tells which one a
        // particle came from.
        const bool larger = p.x <= 2.0f + 1e-5f;
        onLarger += larger;
        EXPECT_EQ(larger ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(0, 0, 255, 255), Particles().color[i]);
        EXPECT_EQ(Vector3f(0, 0, 2), Particles().velocity[i]); // along the normals
    }
    // Area 2 out of 3 gives an expected 3000 x 2/3 = 2000. The standard deviation is sqrt(3000 x
    // 2/3 x 1/3), about 26, so the margin of 100 is nearly four of them.
    EXPECT_NEAR(2000.0f, (float)onLarger, 100.0f);

    // Edges: one barycentric weight is zero.
    Shape().SetPlacementMode(kMeshPlacementEdge);
    Place(200);
    for (size_t i = 0; i < 200; ++i)
    {
        const Vector3f& p = Particles().position[i];
        if (p.x <= 2.0f + 1e-5f)
        {
            // A zero weight for the corner (2, 0) puts x at 0, and a zero weight for the corner
            // (0, 0) puts the point on x + y = 2. These are the two edges accepted here; the
            // looser tolerance on the second allows for the rounding of a sum.
            EXPECT_TRUE(std::fabs(p.x) < 1e-5f || std::fabs(p.x + p.y - 2.0f) < 1e-4f) << p.x << " " << p.y;
        }
    }
    // Vertices: exactly one of the six.
    Shape().SetPlacementMode(kMeshPlacementVertex);
    Place(50);
    const std::vector<Vector3f> corners = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {10, 0, 0}, {11, 0, 0}, {10, 2, 0}};
    for (size_t i = 0; i < 50; ++i)
        EXPECT_NE(corners.end(), std::find(corners.begin(), corners.end(), Particles().position[i])) << i;
}

TEST_F(ShapeModuleTests, LinesEmptyMeshesAndNoMeshLeaveParticlesAtTheEmitter)
{
    Mesh& lines = NewMesh({{1, 0, 0}, {2, 0, 0}}, {0, 1}, kPrimitiveLines);
    Mesh& empty = *static_cast<Mesh*>(ProduceNew(Mesh::GetClassIDStatic()));
    Mesh& strip = NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 3}, kPrimitiveTriangleStrip);
    // The null entry goes last because only EmitFrom sets the mesh type, and the null branch
    // relies on the type left by the earlier rounds. The cast gives all three entries the type
    // Mesh*; with a bare nullptr the list's element type couldn't be deduced.
    for (Mesh* mesh : {&lines, &empty, static_cast<Mesh*>(nullptr)})
    {
        if (mesh != nullptr)
            EmitFrom(*mesh, kMeshPlacementTriangle);
        else
        {
            Shape().SetMesh(PPtr<Mesh>());
            Shape().AwakeFromLoad(m_System, m_System->GetReadOnlyState());
        }
        Place(5);
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(Vector3f::zero, Particles().position[i]);
            EXPECT_EQ(Vector3f(0, 0, 2), Particles().velocity[i]);
            EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), Particles().color[i]);
        }
    }
    // A strip is taken as its triangles; without colours the particles keep theirs.
    EmitFrom(strip, kMeshPlacementTriangle);
    // Four indices in a strip make 4 - 2 = 2 triangles.
    EXPECT_EQ(2u, Shape().GetMeshTriangles().size());
    Place(20);
    for (size_t i = 0; i < 20; ++i)
        EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), Particles().color[i]);
    // A deleted mesh is forgotten.
    m_System->DidDeleteMesh();
    Place(1);
    EXPECT_EQ(Vector3f::zero, Particles().position[0]);
}
} // namespace
