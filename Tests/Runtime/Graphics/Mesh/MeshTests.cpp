/*
 * Exercises a mesh through its public calls and compares what comes back: arrays read out,
 * recorded error strings and the messages sent to users. The fixture builds a new mesh for each
 * test and registers a user class whose handler appends deliveries to a file-wide list, so a test
 * links a user node, edits the mesh, then reads the list in order. Renderers that listen for one
 * frame are stood in for by a counting class that gets virtual calls instead of messages. The list
 * and the unlink pointer outlive a test, so the fixture resets both before the mesh is made.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
const int kMeshTestUserClass = 33; // a component class whose handlers the fixture registers

// One message as it arrived. The payload stays a raw integer, so a test that expects a pointer
// casts its own pointer to compare.
struct MeshTestDelivery
{
    Object* receiver;
    int messageID;
    uintptr_t data;
};
// File-wide because the handler is a plain function that gets no fixture pointer.
std::vector<MeshTestDelivery> s_MeshTestDeliveries;
// While set, the handler takes this node out of its list in the middle of a notification.
MeshUserNode* s_MeshTestUnlinkOnMessage = nullptr;

// Records the delivery first and unlinks after, so the message that triggers the unlinking is
// still counted.
void MeshTestRecordMessage(void* receiver, int messageID, MessageData& data)
{
    s_MeshTestDeliveries.push_back({static_cast<Object*>(receiver), messageID, data.data});
    // Runs on each delivery while the pointer is set. With two users linked, the second delivery
    // calls this on a node that the first has already taken out.
    if (s_MeshTestUnlinkOnMessage != nullptr)
        s_MeshTestUnlinkOnMessage->RemoveFromList();
}

// Counts the two callbacks, so a test can tell one call from none or from two.
class MeshTestIntermediate : public IntermediateUser
{
  public:
    void OnAssetDeleted() override { ++deleted; }
    void OnAssetBoundsChanged() override { ++bounds; }
    int deleted = 0;
    int bounds = 0;
};

// Registered classes, with a user component class that records the mesh messages it receives.
class MeshTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        s_MeshTestDeliveries.clear();
        s_MeshTestUnlinkOnMessage = nullptr;
        // Identifiers are set up first, the handlers are registered next, and
        // InitializeMessageHandlers runs last, once the three registrations are in.
        Orvex::GameObject::InitializeMessageIdentifiers();
        Orvex::GameObject::RegisterMessageHandler(kMeshTestUserClass, kDidModifyMesh, MeshTestRecordMessage,
                                                  0);
        Orvex::GameObject::RegisterMessageHandler(kMeshTestUserClass, kDidModifyBounds, MeshTestRecordMessage,
                                                  0);
        Orvex::GameObject::RegisterMessageHandler(kMeshTestUserClass, kDidDeleteMesh, MeshTestRecordMessage,
                                                  43);
        Orvex::GameObject::InitializeMessageHandlers();
        m_Mesh = static_cast<Mesh*>(ProduceNew(43));
    }

    Object* NewUser() { return ProduceNew(kMeshTestUserClass); }
    // Returns bare ids in arrival order, so one vector comparison checks the count, kind and order
    // of messages together.
    std::vector<int> DeliveredMessages() const
    {
        std::vector<int> ids;
        for (const MeshTestDelivery& d : s_MeshTestDeliveries)
            ids.push_back(d.messageID);
        return ids;
    }
    // A right triangle in the z = 0 plane, with box centre (0.5, 1, 0) and extent (0.5, 1, 0).
    // Several tests rely on these numbers, and on the order 0, 1, 2 facing +z.
    void SetTriangle(Mesh& mesh)
    {
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 2, 0)};
        mesh.SetVertices(positions, 3);
    }

    Mesh* m_Mesh = nullptr;
};

TEST_F(MeshTest, ANewMeshHasOneEmptySubMeshAndZeroBounds)
{
    ASSERT_NE(nullptr, m_Mesh);
    EXPECT_EQ(43, m_Mesh->GetClassID());
    EXPECT_EQ(1, m_Mesh->GetSubMeshCount());
    EXPECT_EQ(0u, m_Mesh->GetSubMesh(0).indexCount);
    EXPECT_EQ(Vector3f(0, 0, 0), m_Mesh->GetBounds().GetExtent());
    // -1 means that no bone is referenced; 0 would name the first bone.
    EXPECT_EQ(-1, m_Mesh->GetMaxBoneIndex());
    // The one reference is the mesh's own.
    EXPECT_EQ(1, m_Mesh->GetSharedMeshData().GetRefCount());
}

TEST_F(MeshTest, VertexCountLimitAndBoundsOnACountChange)
{
    MeshUserNode node(NewUser());
    m_Mesh->AddObjectUser(node);
    MeshTestIntermediate intermediate;
    IntermediateUserNode intermediateNode(&intermediate);
    m_Mesh->AddIntermediateUser(intermediateNode);

    // 65536 is the first count refused. The call logs one error, keeps the vertex count at 0 and
    // tells no user.
    std::vector<Vector3f> positions(65536, Vector3f(1, 1, 1));
    m_Mesh->SetVertices(positions.data(), 65536);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", s_Errors[0]);
    EXPECT_EQ(0u, m_Mesh->GetVertexCount());
    EXPECT_TRUE(s_MeshTestDeliveries.empty());

    // One vertex moves away from the other 65534 at (1, 1, 1). The box then runs from (-3, 1, 1)
    // to (1, 5, 1), which gives centre (-1, 3, 1) and extent (2, 2, 0).
    positions[7] = Vector3f(-3, 5, 1);
    m_Mesh->SetVertices(positions.data(), 65535);
    EXPECT_EQ(65535u, m_Mesh->GetVertexCount());
    // A count change sends two messages, the mesh one before the bounds one, and the first carries
    // the mesh pointer as its data.
    const std::vector<int> changed = {kDidModifyMesh.messageID, kDidModifyBounds.messageID};
    EXPECT_EQ(changed, DeliveredMessages());
    EXPECT_EQ((uintptr_t)m_Mesh, s_MeshTestDeliveries[0].data);
    // One call in total: the refused edit above made none.
    EXPECT_EQ(1, intermediate.bounds);
    EXPECT_EQ(Vector3f(-1, 3, 1), m_Mesh->GetBounds().GetCenter());
    EXPECT_EQ(Vector3f(2, 2, 0), m_Mesh->GetBounds().GetExtent());

    // The same count with other positions keeps the bounds and sends no bounds message.
    s_MeshTestDeliveries.clear();
    // The point lies far outside the old box, so a recalculation would show in the centre. A
    // caller that moves vertices without changing their count has to ask for new bounds itself.
    positions[7] = Vector3f(100, 100, 100);
    m_Mesh->SetVertices(positions.data(), 65535);
    EXPECT_EQ(std::vector<int>{kDidModifyMesh.messageID}, DeliveredMessages());
    EXPECT_EQ(Vector3f(-1, 3, 1), m_Mesh->GetBounds().GetCenter());
}

// Colours and normals are set for three vertices, then the positions grow to five. The other
// channels must follow the new count: entries 0 to 2 keep their values, while 3 and 4 get white
// for colour and zero for normals.
TEST_F(MeshTest, GrowingKeepsOldValuesAndDefaultsTheNewVertices)
{
    SetTriangle(*m_Mesh);
    const ColorRGBA32 colors[3] = {ColorRGBA32(1, 2, 3, 4), ColorRGBA32(5, 6, 7, 8),
                                   ColorRGBA32(9, 10, 11, 12)};
    m_Mesh->SetColors(colors, 3);
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
    m_Mesh->SetNormals(normals, 3);
    std::vector<Vector3f> positions(5, Vector3f(1, 1, 1));
    m_Mesh->SetVertices(positions.data(), 5);
    ColorRGBA32 read[5];
    m_Mesh->ExtractColorArray(read);
    // The last old vertex is checked because a copy with a wrong stride would go wrong here first,
    // while entry 0 could still match.
    EXPECT_EQ(9, read[2].r);
    for (int i = 3; i < 5; ++i)
    {
        EXPECT_EQ(255, read[i].r);
        EXPECT_EQ(255, read[i].a);
    }
    Vector3f readNormals[5];
    m_Mesh->ExtractNormalArray(readNormals);
    EXPECT_EQ(Vector3f(0, 0, 1), readNormals[2]);
    EXPECT_EQ(Vector3f(0, 0, 0), readNormals[4]);
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(MeshTest, ChannelSettersNameTheirArrayInTheSizeMessage)
{
    SetTriangle(*m_Mesh);
    // Eight floats cover the two vertices passed below at up to four floats each. Two is fewer
    // than the mesh's three vertices, which is what sets off the size message.
    const float uv[8] = {};
    struct Case
    {
        int set;
        int dimension;
        const char* message; // null: ignored without a message
    };
    // Set 4 lies past the last set, 3, and a dimension of 5 is more than four components. Both
    // calls return silently, before the size is reported.
    const Case cases[] = {
        {2, 2,
         "Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
         "array."},
        {1, 2,
         "Mesh.uv2 is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
         "array."},
        {4, 2, nullptr},
        {0, 5, nullptr},
    };
    for (const Case& c : cases)
    {
        s_Errors.clear();
        m_Mesh->SetUv(c.set, uv, c.dimension, 2);
        if (c.message != nullptr)
        {
            ASSERT_EQ(1u, s_Errors.size()) << c.set;
            EXPECT_EQ(c.message, s_Errors[0]);
        }
        else
            EXPECT_TRUE(s_Errors.empty()) << c.set;
    }
    // Refused calls add no channel: the mask still holds the position bit alone.
    EXPECT_EQ(1u << kShaderChannelVertex, m_Mesh->GetAvailableChannels());
    // A float colour array stores float colours; an empty array removes the channel.
    const ColorRGBAf colors[3] = {ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 1), ColorRGBAf(0, 0, 1, 0.5f)};
    m_Mesh->SetColors(colors, 3);
    EXPECT_EQ(kChannelFormatFloat, m_Mesh->GetVertexData().GetChannel(kShaderChannelColor).format);
    ColorRGBA32 bytes[3];
    m_Mesh->ExtractColorArray(bytes);
    // 0.5 * 255 = 127.5, which rounds up to 128; truncation would give 127.
    EXPECT_EQ(128, bytes[2].a);
    // The cast picks the float overload, as a bare nullptr would fit both colour overloads.
    m_Mesh->SetColors(static_cast<const ColorRGBAf*>(nullptr), 0);
    EXPECT_FALSE(m_Mesh->IsAvailable(kShaderChannelColor));
}

// Shared data is copied on write. While someone else holds a reference, an edit moves the mesh to
// new data and leaves the held bytes alone; with the mesh as the sole holder, it writes in place.
TEST_F(MeshTest, AReferenceTakenBeforeAnEditKeepsTheOldBytes)
{
    SetTriangle(*m_Mesh);
    SharedMeshData* held = m_Mesh->AcquireSharedMeshData();
    // The mesh's own reference and the one just taken.
    EXPECT_EQ(2, held->GetRefCount());
    // With positions alone the stride is 12 bytes, so byte 12 starts vertex 1, which is (1, 0, 0).
    const Vector3f before = *reinterpret_cast<const Vector3f*>(held->m_VertexData.GetDataPtr() + 12);
    std::atomic<bool> go(false);
    std::atomic<bool> sameBytes(true);
    // Another thread reads the held data all through the edit.
    std::thread reader(
        [&]()
        {
            // The reader spins until the main thread is about to edit, so that its thousand reads
            // are likely to overlap the edit instead of finishing before it.
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < 1000; ++i)
            {
                Vector3f p;
                memcpy(&p, held->m_VertexData.GetDataPtr() + 12, sizeof(p));
                if (!(p == before))
                    sameBytes = false;
            }
        });
    go = true;
    const Vector3f moved[3] = {Vector3f(5, 5, 5), Vector3f(6, 6, 6), Vector3f(7, 7, 7)};
    m_Mesh->SetVertices(moved, 3);
    // The join comes before the checks and before the release below, since the reader dereferences
    // the held data until it ends.
    reader.join();
    EXPECT_TRUE(sameBytes.load());
    // The mesh now points at other data and has dropped its reference to the old, which leaves the
    // test's reference as the last one.
    EXPECT_NE(held, &m_Mesh->GetSharedMeshData());
    EXPECT_EQ(1, held->GetRefCount());
    Vector3f now[3];
    m_Mesh->ExtractVertexArray(now);
    EXPECT_EQ(Vector3f(6, 6, 6), now[1]);
    // This was the last reference, so the old data must not be touched after it.
    held->Release();
    // With no other reference an edit works in place.
    const SharedMeshData* own = &m_Mesh->GetSharedMeshData();
    m_Mesh->SetVertices(moved, 3);
    EXPECT_EQ(own, &m_Mesh->GetSharedMeshData());
}

// A user that removes its own node while being told must not break the walk: the next user still
// gets the message, and the removed one is skipped from the next notification on.
TEST_F(MeshTest, UsersMayUnlinkThemselvesWhileTheyHearAMessage)
{
    Object* first = NewUser();
    Object* second = NewUser();
    MeshUserNode a(first), b(second);
    m_Mesh->AddObjectUser(a);
    m_Mesh->AddObjectUser(b);
    // Node a is first in the list, so the walk loses its current node while it still has b to
    // reach.
    s_MeshTestUnlinkOnMessage = &a;
    m_Mesh->NotifyObjectUsers(kDidModifyMesh);
    ASSERT_EQ(2u, s_MeshTestDeliveries.size());
    EXPECT_EQ(first, s_MeshTestDeliveries[0].receiver); // list order
    EXPECT_EQ(second, s_MeshTestDeliveries[1].receiver);
    EXPECT_FALSE(a.IsInList());
    // Reset before the second notification, so that this round tests plain delivery to the one
    // user left.
    s_MeshTestUnlinkOnMessage = nullptr;
    s_MeshTestDeliveries.clear();
    m_Mesh->NotifyObjectUsers(kDidModifyMesh);
    EXPECT_EQ(1u, s_MeshTestDeliveries.size());
}

TEST_F(MeshTest, ClearKeepsOrDropsTheLayoutAndLeavesOneEmptySubMesh)
{
    // The second pass starts from the mesh the first pass cleared, which still has its position
    // and normal channels.
    for (bool keep : {true, false})
    {
        SetTriangle(*m_Mesh);
        const Vector3f normals[3] = {};
        m_Mesh->SetNormals(normals, 3);
        const UInt16 indices[3] = {0, 1, 2};
        // Indices go into the second of two submeshes, so Clear has both a submesh to drop and
        // indices to discard.
        m_Mesh->SetSubMeshCount(2);
        m_Mesh->SetIndices(indices, 3, 1, kPrimitiveTriangles);
        m_Mesh->Clear(keep);
        EXPECT_EQ(1, m_Mesh->GetSubMeshCount());
        EXPECT_EQ(0u, m_Mesh->GetTotalIndexCount());
        EXPECT_EQ(0u, m_Mesh->GetVertexCount());
        // Keeping the layout leaves the position and normal bits set with no vertices behind them;
        // dropping it gives a mask of 0.
        EXPECT_EQ(keep ? (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) : 0u,
                  m_Mesh->GetAvailableChannels());
    }
}

TEST_F(MeshTest, BlendShapeDeltasWidenTheBounds)
{
    SetTriangle(*m_Mesh);
    BlendShapeData shapes;
    // The fields are the position, normal and tangent deltas and the vertex they apply to. Vertex
    // 2 at (0, 2, 0) reaches (0, 2, 4), so the box grows to z = 4 and its centre to (0.5, 1, 2).
    BlendShapeVertex v = {Vector3f(0, 0, 4), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 2};
    shapes.vertices.push_back(v);
    m_Mesh->SwapBlendShapeData(shapes);
    m_Mesh->RecalculateBounds();
    EXPECT_EQ(Vector3f(0.5f, 1, 2), m_Mesh->GetBounds().GetCenter());
    // The deltas have to go with the vertices: the one above names vertex 2, which no longer
    // exists after the clear.
    m_Mesh->Clear(false);
    m_Mesh->RecalculateBounds();
    EXPECT_EQ(Vector3f(0, 0, 0), m_Mesh->GetBounds().GetExtent());
}

// A submesh's bounds cover the vertices its indices name, whether they name all of them (the box
// of every vertex, without blend-shape deltas) or some, in any order and with repeats.
TEST_F(MeshTest, SubmeshBoundsCoverTheNamedVerticesOnly)
{
    const Vector3f positions[5] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 2, 0),
                                   Vector3f(-3, 0, 6), Vector3f(0, -1, -2)};
    m_Mesh->SetVertices(positions, 5);
    m_Mesh->SetSubMeshCount(2);
    // The first list names all five vertices and the second just 0, 1 and 2, both out of order and
    // with repeats.
    const UInt16 all[9] = {4, 3, 2, 2, 1, 0, 0, 3, 4};
    const UInt16 some[6] = {2, 1, 0, 0, 2, 1};
    m_Mesh->SetIndices(all, 9, 0, kPrimitiveTriangles);
    m_Mesh->SetIndices(some, 6, 1, kPrimitiveTriangles);
    BlendShapeData shapes;
    shapes.vertices.push_back({Vector3f(0, 0, 4), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 3});
    m_Mesh->SwapBlendShapeData(shapes);
    m_Mesh->RecalculateBounds();

    // The positions span (-3, -1, -2) to (1, 2, 6). The delta lifts vertex 3 from z = 6 to 10, so
    // the mesh box has z centre (-2 + 10) / 2 = 4 and extent 6.
    EXPECT_EQ(Vector3f(-1, 0.5f, 4), m_Mesh->GetBounds().GetCenter());
    EXPECT_EQ(Vector3f(2, 1.5f, 6), m_Mesh->GetBounds().GetExtent());
    // The same five vertices without the delta: z runs from -2 to 6, giving centre 2 and extent 4.
    const AABB& whole = m_Mesh->GetSubMesh(0).localAABB;
    EXPECT_EQ(Vector3f(-1, 0.5f, 2), whole.GetCenter());
    EXPECT_EQ(Vector3f(2, 1.5f, 4), whole.GetExtent());
    const AABB& part = m_Mesh->GetSubMesh(1).localAABB;
    EXPECT_EQ(Vector3f(0.5f, 1, 0), part.GetCenter());
    EXPECT_EQ(Vector3f(0.5f, 1, 0), part.GetExtent());
}

TEST_F(MeshTest, RecalculatedNormalsFollowTheWinding)
{
    SetTriangle(*m_Mesh);
    const UInt16 indices[3] = {0, 1, 2};
    m_Mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles);
    // The mesh has no normals before this call. The edges (1, 0, 0) and (0, 2, 0) have the cross
    // product (0, 0, 2), normalised to (0, 0, 1); the opposite winding would give -1 in z.
    m_Mesh->RecalculateNormals();
    Vector3f normals[3];
    m_Mesh->ExtractNormalArray(normals);
    EXPECT_EQ(Vector3f(0, 0, 1), normals[0]);
    EXPECT_EQ(Vector3f(0, 0, 1), normals[2]);
}

TEST_F(MeshTest, CopyTransformedMovesPointsAndTurnsDirections)
{
    SetTriangle(*m_Mesh);
    // One unit normal, one of length 2 and one of length 0, to show the scaling back to unit
    // length and the case where there is nothing to scale.
    const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 2), Vector3f(0, 0, 0)};
    m_Mesh->SetNormals(normals, 3);
    const Vector4f tangents[3] = {Vector4f(1, 0, 0, -1), Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, 1)};
    m_Mesh->SetTangents(tangents, 3);
    const UInt16 indices[3] = {0, 1, 2};
    m_Mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles);
    Matrix4x4f matrix;
    matrix.SetScale(Vector3f(2, 2, 2));
    // Row 0, column 3 is the x translation. Positions get scale and translation, so (1, 0, 0)
    // becomes (2 + 10, 0, 0); directions must not pick up the 10.
    matrix.Get(0, 3) = 10.0f;
    Mesh* copy = static_cast<Mesh*>(ProduceNew(43));
    copy->CopyTransformed(*m_Mesh, matrix);
    Vector3f positions[3], copiedNormals[3];
    Vector4f copiedTangents[3];
    copy->ExtractVertexArray(positions);
    copy->ExtractNormalArray(copiedNormals);
    copy->ExtractTangentArray(copiedTangents);
    EXPECT_EQ(Vector3f(12, 0, 0), positions[1]);
    EXPECT_EQ(Vector3f(0, 0, 1), copiedNormals[1]); // renormalised
    EXPECT_EQ(Vector3f(0, 0, 0), copiedNormals[2]); // too short to have a direction
    // The tangent's w holds a sign, not a length, so it passes through unchanged, while x is
    // scaled by 2 and brought back to 1.
    EXPECT_EQ(-1.0f, copiedTangents[0].w);
    EXPECT_EQ(1.0f, copiedTangents[0].x);
    EXPECT_EQ(3u, copy->GetTotalIndexCount());
    // The copy keeps the source's centre (0.5, 1, 0) although its points now lie between x = 10
    // and 12. A caller that needs matching bounds must recalculate them.
    EXPECT_EQ(m_Mesh->GetBounds().GetCenter(), copy->GetBounds().GetCenter()); // bounds left to the caller
}

TEST_F(MeshTest, DeletionTellsUsersAndOneFrameRenderers)
{
    SetTriangle(*m_Mesh);
    // Taken before the deletion, so that the data can be inspected once the mesh is gone.
    SharedMeshData* held = m_Mesh->AcquireSharedMeshData();
    MeshUserNode node(NewUser());
    m_Mesh->AddObjectUser(node);
    MeshTestIntermediate intermediate;
    IntermediateUserNode intermediateNode(&intermediate);
    m_Mesh->AddIntermediateUser(intermediateNode);
    // The fixture's pointer dangles from here on; later checks use the held data and the stack
    // nodes instead.
    DestroySingleObject(m_Mesh);
    EXPECT_EQ(std::vector<int>{kDidDeleteMesh.messageID}, DeliveredMessages());
    EXPECT_EQ(1, intermediate.deleted);
    // The mesh unlinks both kinds of node as it goes, so nodes that outlive it do not point into a
    // freed list.
    EXPECT_FALSE(node.IsInList());
    EXPECT_FALSE(intermediateNode.IsInList());
    // The mesh let go of its data: a reader that still holds it is the last, and frees it.
    EXPECT_EQ(1, held->GetRefCount());
    EXPECT_EQ(3u, held->m_VertexData.GetVertexCount());
    held->Release();
}

// Swizzled colour bytes turned into another format come back in red, green, blue order.
TEST_F(MeshTest, ColoursLeavingTheColourFormatAreUnswizzledFirst)
{
    SetTriangle(*m_Mesh);
    // The capability is global and has to be set before SetColors, which swizzles as it stores. It
    // is reset below, after the conversion.
    gGraphicsCaps.needsToSwizzleVertexColors = true;
    // Colours with one full component make a wrong order show at once, and the zero alpha of the
    // third does the same for alpha.
    const ColorRGBA32 colours[3] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                    ColorRGBA32(0, 0, 255, 0)};
    m_Mesh->SetColors(colours, 3);
    ASSERT_TRUE(m_Mesh->GetVertexColorsSwizzled());
    VertexChannelsLayout layout = VertexLayouts::kVertexChannelsDefault;
    layout.channels[kShaderChannelColor] = ChannelFormatDimension{(UInt8)kChannelFormatFloat, 4};
    // The count and the channel mask stay as they are and the colour format alone changes, so this
    // call has to convert the existing colours.
    m_Mesh->ResizeVertices(3, m_Mesh->GetAvailableChannels(), 1u << kShaderChannelColor, layout);
    gGraphicsCaps = GraphicsCaps();
    EXPECT_FALSE(m_Mesh->GetVertexColorsSwizzled());
    ASSERT_EQ(kChannelFormatFloat, m_Mesh->GetVertexData().GetChannel(kShaderChannelColor).format);
    ColorRGBAf read[3];
    m_Mesh->ExtractColorArray(read);
    EXPECT_EQ(1.0f, read[0].r);
    EXPECT_EQ(0.0f, read[0].b);
    EXPECT_EQ(1.0f, read[2].b);
    EXPECT_EQ(0.0f, read[2].a);
}

TEST_F(MeshTest, PreferredTexCoordIsTheHighestPresentSetNotAboveTheAskedOne)
{
    SetTriangle(*m_Mesh);
    const Vector2f uv[3] = {};
    m_Mesh->SetUv(1, uv, 3);
    struct Case
    {
        ShaderChannel asked;
        int expected;
    };
    // With set 1 alone present, asking for set 0 finds nothing at or below it. The comparison
    // follows channel order: tangent comes after the texture coordinate sets and so finds set 1,
    // while normal comes before them and finds none.
    const Case cases[] = {{kShaderChannelTexCoord0, -1},
                          {kShaderChannelTexCoord1, kShaderChannelTexCoord1},
                          {kShaderChannelTexCoord3, kShaderChannelTexCoord1},
                          {kShaderChannelTangent, kShaderChannelTexCoord1},
                          {kShaderChannelNormal, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, m_Mesh->GetPreferredTexCoordChannel(c.asked)) << c.asked;
}

TEST_F(MeshTest, RawStreamCopiesCheckStreamSizeAndRange)
{
    SetTriangle(*m_Mesh);
    struct Case
    {
        size_t elementSize, count, offset;
        int stream;
        const char* message;
    };
    // Each case breaks one check and logs one message. Offsets and counts are in vertices, not
    // bytes: offset 4 is past the three vertices, while offset 1 is allowed but 1 + 3 = 4 runs
    // past the end.
    const Case cases[] = {
        {12, 1, 0, 4, "Invalid stream index in SetVertexData"},
        {16, 1, 0, 0, "Array in SetVertexData() has wrong element size. Got 16 but expected 12."},
        {12, 1, 4, 0, "Invalid destOffset in SetVertexDataRange()"},
        {12, 3, 1, 0, "Invalid count in SetVertexDataRange()"},
    };
    const float data[9] = {};
    for (const Case& c : cases)
    {
        s_Errors.clear();
        EXPECT_FALSE(m_Mesh->SetVertexData(data, c.elementSize, c.count, c.offset, c.stream));
        ASSERT_EQ(1u, s_Errors.size());
        EXPECT_EQ(c.message, s_Errors[0]);
    }
    const float replaced[3] = {9, 9, 9};
    // Vertex 2 is floats 6 to 8, so all[6] changes, while all[3], the x of vertex 1, stays 1.
    EXPECT_TRUE(m_Mesh->SetVertexData(replaced, 12, 1, 2, 0));
    float all[9];
    EXPECT_TRUE(m_Mesh->GetVertexData(all, 12, 3, 0));
    EXPECT_EQ(9.0f, all[6]);
    EXPECT_EQ(1.0f, all[3]);
}
// An owner's mesh: its own copy of a shared one (named " Instance"), kept on later calls; an empty one
// named after it when there is no mesh; in edit mode said to leak.
TEST_F(MeshTest, AnOwnerGetsItsOwnInstanceOnceAndAnEmptyMeshWithoutOne)
{
    // The play state is global, so it is saved here and put back at the end.
    const bool wasPlaying = IsWorldPlaying();
    SetIsWorldPlaying(true);
    Orvex::GameObject& owner = *static_cast<Orvex::GameObject*>(ProduceNew(1));
    owner.SetName("Owner");
    m_Mesh->SetName("Shared");
    SetTriangle(*m_Mesh);

    Mesh* instance = Mesh::GetInstantiatedMesh(m_Mesh, owner);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance, m_Mesh);
    EXPECT_STREQ("Shared Instance", instance->GetName());
    // Ownership is recorded on the copy as the owner's instance id. The shared mesh stays at 0, so
    // another owner can still take its own copy from it.
    EXPECT_EQ(owner.GetInstanceID(), instance->GetOwner());
    EXPECT_EQ(0, m_Mesh->GetOwner());
    // Passing in a mesh this owner already has returns the same pointer, so repeated calls do not
    // pile up copies.
    EXPECT_EQ(instance, Mesh::GetInstantiatedMesh(instance, owner));
    // The copy goes through the mesh's serialized form and carries the vertices.
    ASSERT_EQ(3u, instance->GetVertexCount());
    Vector3f copied[3];
    instance->ExtractVertexArray(copied);
    EXPECT_EQ(Vector3f(0, 2, 0), copied[2]);

    Mesh* empty = Mesh::GetInstantiatedMesh(nullptr, owner);
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ("Owner", empty->GetName());
    EXPECT_EQ(owner.GetInstanceID(), empty->GetOwner());
    EXPECT_EQ(0u, empty->GetVertexCount());
    EXPECT_TRUE(s_Errors.empty());

    SetIsWorldPlaying(false);
    // The shared mesh still has no owner, so this call makes another copy, this time with the edit
    // mode message.
    Mesh::GetInstantiatedMesh(m_Mesh, owner);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_NE(s_Errors[0].find("Instantiating mesh due to calling MeshFilter.mesh during edit mode."),
              std::string::npos);
    SetIsWorldPlaying(wasPlaying);
}

} // namespace
