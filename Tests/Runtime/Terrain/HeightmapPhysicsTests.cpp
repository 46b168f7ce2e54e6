// The terrain data asset and its heightmap's height field, run beside the physics module and the
// terrain collider that use them.
#include "Runtime/Dynamics/Dynamics3/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Dynamics/PhysicsTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

using namespace physx;
using Orvex::GameObject;

// Declared by hand so that BeforeStartUp below can call it. It has to sit outside the anonymous
// namespace, or the name would denote a different function with internal linkage.
void RegisterClass_TerrainCollider();

namespace
{
// (game object id, flags) of every "OnTerrainChanged" a transform received, in order.
std::vector<std::pair<int, int>> s_Changes;
// When set, the first message also adds this object as a user (of s_Data).
GameObject* s_AddDuringWalk = nullptr;
// Set by a test to the data whose user set RecordChange may change. The handler acts only while
// this and s_AddDuringWalk are both non-null, so clearing either one disarms it.
TerrainData* s_Data = nullptr;

// Message handler registered for Transform, so the receiver is a component and its game object is
// the user that was notified. It logs the object's id with the int flags. If a test has armed it,
// it also changes the user set once, from inside the notification.
void RecordChange(void* receiver, int, MessageData& data)
{
    Orvex::Component* component = static_cast<Orvex::Component*>(receiver);
    s_Changes.emplace_back(component->GetGameObject().GetInstanceID(), data.GetData<int>());
    if (s_AddDuringWalk != nullptr && s_Data != nullptr)
    {
        // Both edits happen while UpdateUsers is still walking the users: one object joins and the
        // one being notified leaves. A walk over the live set could skip or repeat entries here.
        s_Data->AddUser(s_AddDuringWalk);
        s_Data->RemoveUser(&component->GetGameObject());
        // Disarms the handler after the first message. Without this the second notified user would
        // remove itself too, and the final count of four users would be three.
        s_AddDuringWalk = nullptr;
    }
}

void InitializeTerrainDataForTests()
{
    // Hooks Transform because NewGameObject's users are expected to have one. The int parameter
    // type must match the GetData<int> in RecordChange.
    GameObject::RegisterMessageHandler(Transform::GetClassIDStatic(), kTerrainChanged, RecordChange,
                                       kMessageParameterInt);
}

// Shared base of the asset tests and the height field tests. Class registration puts RecordChange
// in place, SetUp starts physics and installs the terrain manager, and tests then build data and
// colliders through NewData and NewCollider. Notifications end up in the static s_Changes, which
// FlagsOf reads back for one user. As that list outlives each test, SetUp empties it.
class TerrainDataTests : public PhysicsTest
{
  protected:
    void BeforeStartUp() override
    {
        // Passes the message hook along with TerrainData's own class registration, so RecordChange
        // is installed as part of class initialization instead of by each test.
        RegisterInitializeClassCallback(TerrainData::GetClassIDStatic(), TerrainData::RegisterClass,
                                        InitializeTerrainDataForTests, nullptr, nullptr);
        RegisterClass_TerrainCollider();
    }
    void SetUp() override
    {
        PhysicsTest::SetUp();
        InitializePhysicsModule();
        SetITerrainManager(&m_Terrains);
        // Cleared as the last step, so messages left by an earlier test or sent during this setup
        // are not counted.
        s_Changes.clear();
    }
    void TearDown() override
    {
        // Disarms RecordChange before the base teardown, where messages could still arrive. It
        // matters when a test armed the handler but stopped before any message came.
        s_Data = nullptr;
        PhysicsTest::TearDown();
        // The manager is a member of this fixture, so the global pointer must be taken back before
        // the fixture is destroyed. This and the module cleanup come after the base teardown,
        // which can therefore still use both.
        SetITerrainManager(nullptr);
        CleanupPhysicsModule();
    }
    // Makes a terrain data asset with a fresh height grid. The default request of 0 ends up as the
    // 33 × 33 grid that the tests below count on; 65 asks for a larger one.
    TerrainData& NewData(int resolution = 0)
    {
        TerrainData& data = *static_cast<TerrainData*>(Produce(TerrainData::GetClassIDStatic()));
        data.GetHeightmap().SetResolution(resolution);
        return data;
    }
    // Puts a terrain collider over the data on its own game object. The reference returned stays
    // usable as long as that object lives, and callers may ignore it.
    TerrainCollider& NewCollider(TerrainData& data)
    {
        GameObject& terrain = NewGameObject("Terrain");
        TerrainCollider& collider = AddComponent<TerrainCollider>(terrain);
        collider.SetTerrainData(&data);
        return collider;
    }
    // Picks one user's flags out of the shared log in the order they arrived. Messages to other
    // objects are left out, so a test can check one user while several are registered.
    std::vector<int> FlagsOf(const GameObject& user) const
    {
        std::vector<int> flags;
        for (const std::pair<int, int>& change : s_Changes)
            if (change.first == user.GetInstanceID())
                flags.push_back(change.second);
        return flags;
    }

    TerrainManager m_Terrains;
};

TEST_F(TerrainDataTests, UsersAreASortedSetNotifiedInOrderOverACopy)
{
    // Five calls to AddUser with b twice and one null give three entries: id 0, a and b. The null
    // is kept as an entry of its own, and the repeated b adds nothing.
    TerrainData& data = NewData();
    GameObject& a = NewGameObject("A");
    GameObject& b = NewGameObject("B");
    GameObject& late = NewGameObject("Late");
    data.AddUser(&b);
    data.AddUser(&a);
    data.AddUser(&b);
    data.AddUser(nullptr);
    ASSERT_EQ(3u, data.GetUsers().size());
    auto ascending = [&] {
        // The comparison is strict, so equal neighbours fail as well: this checks both the order
        // and that no id occurs twice. Starting at 1 lets an empty or single-entry list pass.
        for (size_t i = 1; i < data.GetUsers().size(); ++i)
            if (!(data.GetUsers()[i - 1].GetInstanceID() < data.GetUsers()[i].GetInstanceID()))
                return false;
        return true;
    };
    EXPECT_TRUE(ascending());
    EXPECT_TRUE(data.HasUser(nullptr));
    EXPECT_TRUE(data.HasUser(&a));
    EXPECT_FALSE(data.HasUser(&late));
    data.AddUser(&late);
    data.RemoveUser(&late);
    data.RemoveUser(&late);
    EXPECT_FALSE(data.HasUser(&late));
    // An id that resolves to nothing is skipped and stays.
    GameObject& gone = NewGameObject("Gone");
    data.AddUser(&gone);
    // The id is taken before the object is destroyed, because afterwards it is the only way to
    // recognise the entry.
    const int goneID = gone.GetInstanceID();
    DestroyObjectHighLevel(&gone);

    // The first notified user adds one and removes itself: the walk goes on over the old set.
    s_Data = &data;
    s_AddDuringWalk = &late;
    data.UpdateUsers(TerrainData::kChangedTreeInstances);
    // Which of a and b has the lower instance id is not assumed, so the expected order of
    // notification is worked out from the ids.
    const int first = std::min(a.GetInstanceID(), b.GetInstanceID());
    const int second = std::max(a.GetInstanceID(), b.GetInstanceID());
    // Four entries are walked but only two messages arrive: id 0 and the destroyed object resolve
    // to nothing, and the object added during the walk has to wait for the next one.
    ASSERT_EQ(2u, s_Changes.size());
    EXPECT_EQ(std::make_pair(first, 2), s_Changes[0]);
    EXPECT_EQ(std::make_pair(second, 2), s_Changes[1]);
    EXPECT_TRUE(data.HasUser(&late));
    EXPECT_TRUE(data.HasUser(nullptr));
    EXPECT_TRUE(ascending());
    bool goneStays = false;
    for (const PPtr<GameObject>& entry : data.GetUsers())
        goneStays |= entry.GetInstanceID() == goneID;
    EXPECT_TRUE(goneStays);
    EXPECT_EQ(4u, data.GetUsers().size()); // 0, the other of a and b, late, the gone id
}

TEST_F(TerrainDataTests, WritesNotifyAndDelayedOnesLeaveTheTouchedPatchesInvalid)
{
    TerrainData& data = NewData(65);
    GameObject& user = NewGameObject("User");
    data.AddUser(&user);
    const float one = 1;
    data.GetHeightmap().SetHeights(20, 20, 1, 1, &one, true);
    data.GetHeightmap().SetHeights(20, 20, 1, 1, &one, false);
    // The thickness is already 1, so this call sends nothing. The four writes therefore give three
    // messages: 4 for the delayed heights, 1 for the immediate ones and 1 for the change of
    // thickness to 2.
    data.GetHeightmap().SetThickness(1);
    data.GetHeightmap().SetThickness(2);
    EXPECT_EQ((std::vector<int>{4, 1, 1}), FlagsOf(user));
}

TEST_F(TerrainDataTests, WakingNotifiesTwiceThenMakesTheHeightFieldAndDestroyingDropsShapes)
{
    TerrainData& data = NewData();
    TerrainCollider& collider = NewCollider(data);
    GameObject& user = collider.GetGameObject();
    data.AddUser(&user);
    ASSERT_NE(nullptr, collider.GetShape());
    // Drops what was logged while the collider was set up, so that the two messages expected next
    // come from waking alone.
    s_Changes.clear();
    data.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ((std::vector<int>{8, 8}), FlagsOf(user));
    EXPECT_NE(nullptr, data.GetHeightmap().GetPxHeightField());
    EXPECT_NE(nullptr, collider.GetShape());

    s_Changes.clear();
    // Runs the cleanup directly while the collider still exists, to show that its shape goes when
    // the data announces 256 and is not left over a height field that has been dropped.
    data.MainThreadCleanup();
    EXPECT_EQ((std::vector<int>{256}), FlagsOf(user));
    EXPECT_EQ(nullptr, collider.GetShape());
}

// A heightmap stored with the wrong sample count wakes as 33 × 33 and says so.
TEST_F(TerrainDataTests, ADamagedStoredHeightmapWakesReset)
{
    TerrainData& data = NewData();
    data.SetName("Broken");
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(data);
    // Patch m_Width and m_Height (after the samples and the two tables) to 40.
    dynamic_array<UInt8> bad = bytes;
    // The heightmap is the last thing in the stream, so its closing fields can be found from the
    // end: four 4-byte values and a 12-byte scale, 28 bytes in all. A field added behind them
    // would move this offset.
    const size_t tail = bad.size() - (4 * 4 + 12); // width, height, thickness, levels, scale
    const SInt32 forty = 40;
    std::memcpy(&bad[tail], &forty, 4);
    std::memcpy(&bad[tail + 4], &forty, 4);
    TerrainData& loaded = *static_cast<TerrainData*>(Produce(TerrainData::GetClassIDStatic()));
    ReadStreamed<false>(loaded, bad);
    // Reading takes the stored size as it is: 40 × 40 would need 1600 samples, yet only 1089 are
    // there. The mismatch is dealt with on waking, not here.
    EXPECT_EQ(40, loaded.GetHeightmap().GetWidth());
    // Until it wakes, heights of the damaged grid are 0, never a read past its samples.
    EXPECT_EQ(0.0f, loaded.GetHeightmap().GetInterpolatedHeight(0.9f, 0.9f));
    loaded.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(1, CountLogsContaining("Terrain data 'Broken' holds a damaged heightmap"));
    EXPECT_EQ(33, loaded.GetHeightmap().GetWidth());
    EXPECT_EQ(33u * 33u, loaded.GetHeightmap().GetRawHeights().size());
    EXPECT_EQ(5u, loaded.GetHeightmap().GetPrecomputedErrors().size());
}

TEST_F(TerrainDataTests, HeightsAcrossNeighbouringTerrains)
{
    TerrainData& here = NewData();
    TerrainData& left = NewData();
    TerrainData& below = NewData();
    std::vector<float> ramp(33 * 33);
    // The input rows run along x, hence z * 33 + x, while the value is x * 33 + z steps. Each
    // sample so has a height of its own, and swapped axes would show: (31, 5) gives 1028, (5, 31)
    // gives 196.
    for (int x = 0; x < 33; ++x)
        for (int z = 0; z < 33; ++z)
            ramp[(size_t)z * 33 + x] = (x * 33 + z) / 32766.0f;
    left.GetHeightmap().SetHeights(0, 0, 33, 33, ramp.data(), false);
    below.GetHeightmap().SetHeights(0, 0, 33, 33, ramp.data(), false);
    TerrainRenderer renderer(0, &here, Vector3f::zero), leftRenderer(0, &left, Vector3f::zero),
        belowRenderer(0, &below, Vector3f::zero);
    // The links form a path, here to left to below. The first renderer gets no bottom neighbour of
    // its own, so the corner can only be reached through the left one. The heights of the middle
    // terrain stay 0.
    renderer.m_LeftRenderer = &leftRenderer;
    leftRenderer.m_BottomRenderer = &belowRenderer;
    const Heightmap& map = here.GetHeightmap();
    const float unit = 1 / 32766.0f;
    // Neighbours share their edge samples, so column -1 is column -1 + 32 = 31 of the left
    // terrain, not 32. In the corner below, row -2 becomes row 30 in the same way.
    EXPECT_NEAR((31 * 33 + 5) * unit, map.GetHeightRespectingNeighbors(-1, 5, &renderer), 1e-7f);
    // A corner: left first, then below from the left terrain's renderer.
    EXPECT_NEAR((31 * 33 + 30) * unit, map.GetHeightRespectingNeighbors(-1, -2, &renderer), 1e-7f);
    // No right neighbour: the clamp.
    EXPECT_EQ(0.0f, map.GetHeightRespectingNeighbors(40, 5, &renderer));
    // Without a renderer there are no neighbours to ask, so the coordinate is clamped to this
    // terrain's own edge, where the height is 0.
    EXPECT_EQ(0.0f, map.GetHeightRespectingNeighbors(-1, 5, nullptr));
}

// ---------------------------------------------------------------------------------------------
// The height field

class HeightmapPhysicsTests : public TerrainDataTests
{
};

TEST_F(HeightmapPhysicsTests, TheDescriptionOfA33By33Heightmap)
{
    TerrainData& data = NewData();
    const float top = 1;
    data.GetHeightmap().SetHeights(2, 3, 1, 1, &top, false);
    PxHeightFieldDesc desc;
    data.GetHeightmap().BuildDesc(desc);
    EXPECT_EQ(33u, desc.nbRows);
    EXPECT_EQ(33u, desc.nbColumns);
    EXPECT_EQ(PxHeightFieldFormat::eS16_TM, desc.format);
    EXPECT_EQ(4u, desc.samples.stride);
    // The heightmap's thickness of 1 is handed to PhysX with its sign turned.
    EXPECT_EQ(-1.0f, desc.thickness);
    EXPECT_EQ(4.0f, desc.convexEdgeThreshold);
    const UInt32* words = static_cast<const UInt32*>(desc.samples.data);
    // One sample is four bytes, read here as a little-endian word: the signed height in the low
    // half, then the two material bytes. The 0x80 is the tessellation bit, which picks the
    // diagonal of the cell; both material indices are 0.
    EXPECT_EQ(0x00800000u, words[0]);
    // x selects the row and z the column, so the sample at (2, 3) is word 2 * 33 + 3 = 69. Full
    // height 1 is stored as 32766, which is 0x7FFE.
    EXPECT_EQ(0x00807FFEu, words[2 * 33 + 3]);
    // BuildDesc allocates the sample array and leaves it to the caller, who must release it with
    // delete[].
    delete[] words;
}

TEST_F(HeightmapPhysicsTests, TheHeightFieldIsMadeOnceAndRemadeOnChanges)
{
    TerrainData& data = NewData();
    Heightmap& heightmap = data.GetHeightmap();
    heightmap.SetThickness(2); // no field yet: none is made
    // The field is made on the first request, with the thickness set before it, and the second
    // request returns the same pointer.
    PxHeightField* first = heightmap.GetPxHeightField();
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, heightmap.GetPxHeightField());
    EXPECT_EQ(-2.0f, first->getThickness());
    TerrainCollider& a = NewCollider(data);
    TerrainCollider& b = NewCollider(data);
    // Now a field exists and two shapes use it, so the change has to reach both: a shape left over
    // the old field would no longer match the heightmap.
    heightmap.SetThickness(3);
    PxHeightField* second = heightmap.GetPxHeightField();
    EXPECT_EQ(-3.0f, second->getThickness());
    // Both colliders were made again over the new field.
    for (TerrainCollider* collider : {&a, &b})
    {
        PxHeightFieldGeometry geometry;
        ASSERT_TRUE(collider->GetShape()->getHeightFieldGeometry(geometry));
        EXPECT_EQ(second, geometry.heightField);
    }
}

// Rays straight down hit the surface that GetInterpolatedHeight describes, diagonal included.
TEST_F(HeightmapPhysicsTests, RaysThroughTheKitMatchTheInterpolatedHeight)
{
    SetIsWorldPlaying(true);
    TerrainData& data = NewData();
    Heightmap& heightmap = data.GetHeightmap();
    // The size is that of the whole terrain. Over 32 cells each way it gives cells 2 wide in x and
    // 1 in z, so mixing up the axes would change the heights found.
    heightmap.SetSize(Vector3f(64, 50, 32));
    // The fixed seed repeats the same terrain and the same rays on each run, so a failure can be
    // reproduced from the printed u and v.
    std::mt19937 random(216);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<float> heights(33 * 33);
    for (float& h : heights)
        h = unit(random);
    heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
    NewCollider(data);
    for (int i = 0; i < 200; ++i)
    {
        const float u = unit(random), v = unit(random);
        RaycastHit hit;
        // The ray starts at 100, above the highest possible surface at 50, and is long enough to
        // pass through the lowest at 0. One height step is 50 / 32766, about 0.0015, so the
        // tolerance of 0.0001 demands the same stored samples and the same triangle on both sides.
        ASSERT_TRUE(GetPhysicsManager().Raycast(Ray(Vector3f(u * 64, 100, v * 32), Vector3f(0, -1, 0)), 500, hit, -1));
        EXPECT_NEAR(heightmap.GetInterpolatedHeight(u, v), hit.point.y, 1e-4f) << u << " " << v;
    }
}

// ---------------------------------------------------------------------------------------------
// The stored form

void FillStored(TerrainData& data)
{
    // The contents are chosen to exercise padding: a name of one character, three layer indices
    // and one object count each end off a 4-byte boundary. TheStreamedLayout depends on these
    // exact lengths.
    data.SetName("T");
    DetailPatch patch;
    patch.layerIndices = {1, 2, 3};
    patch.numberOfObjects = {9};
    data.GetDetailDatabase().m_Patches.push_back(patch);
    TreeInstance tree;
    tree.color = ColorRGBA32(10, 20, 30, 40);
    tree.index = 7;
    data.GetTreeDatabase().GetInstances().push_back(tree);
    // Stored as 0.5 × 32766 = 16383, the raw value the tests look for at (1, 2).
    const float h = 0.5f;
    data.GetHeightmap().SetHeights(1, 2, 1, 1, &h, false);
}

TEST_F(TerrainDataTests, TheStreamedLayout)
{
    TerrainData& data = NewData();
    FillStored(data);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(data);
    size_t at = 8; // the name: length 1, "T", padding
    // Reads four bytes as an integer without moving the position. The copy avoids an unaligned or
    // wrongly typed access; each section below advances the position by hand, so a wrong step
    // shifts every later check.
    auto word = [&](size_t offset) {
        SInt32 v;
        std::memcpy(&v, &bytes[offset], 4);
        return v;
    };
    EXPECT_EQ(1, word(0));
    // Splat database: two empty vectors and the two resolutions.
    EXPECT_EQ(0, word(at));
    EXPECT_EQ(0, word(at + 4));
    EXPECT_EQ(512, word(at + 8));
    EXPECT_EQ(512, word(at + 12));
    at += 16;
    // One detail patch: bounds, 3 layer indices and a byte of padding, 1 count and 3 of padding.
    EXPECT_EQ(1, word(at));
    // Skips the patch count and the bounds, which are six floats.
    at += 4 + 24;
    EXPECT_EQ(3, word(at));
    EXPECT_EQ((std::vector<UInt8>{1, 2, 3, 0}), std::vector<UInt8>(&bytes[at + 4], &bytes[at + 8]));
    at += 8;
    EXPECT_EQ(1, word(at));
    EXPECT_EQ((std::vector<UInt8>{9, 0, 0, 0}), std::vector<UInt8>(&bytes[at + 4], &bytes[at + 8]));
    at += 8;
    // No prototypes, patch count and samples, no rotations, tint and the three grass floats.
    EXPECT_EQ(0, word(at));
    EXPECT_EQ(8, word(at + 8));
    at += 4 + 4 + 4 + 4 + 16 + 12;
    // One tree instance: colour bytes r, g, b, a.
    EXPECT_EQ(1, word(at));
    // Within the 36 bytes of a tree instance the colour starts at byte 24 and the index at byte
    // 32; the extra 4 is the count in front of the array.
    const size_t colour = at + 4 + 24;
    EXPECT_EQ((std::vector<UInt8>{10, 20, 30, 40}), std::vector<UInt8>(&bytes[colour], &bytes[colour + 4]));
    EXPECT_EQ(7, word(at + 4 + 32));
    at += 4 + 36;
    EXPECT_EQ(0, word(at));     // tree prototypes
    EXPECT_EQ(0, word(at + 4)); // preload atlas
    at += 8;
    // The heightmap: 1089 samples, 2 bytes of padding, 5 errors, 10 ranges, then the scalars
    // with the thickness before the levels.
    EXPECT_EQ(1089, word(at));
    SInt16 sample;
    // Samples are two bytes each and stored with x as the row, so (1, 2) is sample 35, 70 bytes
    // behind the count.
    std::memcpy(&sample, &bytes[at + 4 + 2 * (1 * 33 + 2)], 2);
    EXPECT_EQ(16383, sample);
    // 1089 samples take 2178 bytes, which is 2 over a multiple of 4, hence the 2 bytes of padding.
    at += 4 + 2178 + 2;
    EXPECT_EQ(5, word(at));
    at += 4 + 20;
    EXPECT_EQ(10, word(at));
    at += 4 + 40;
    EXPECT_EQ(33, word(at));
    EXPECT_EQ(33, word(at + 4));
    float thickness;
    std::memcpy(&thickness, &bytes[at + 8], 4);
    EXPECT_EQ(1.0f, thickness);
    EXPECT_EQ(1, word(at + 12));
    // The scale closes the stream. The exact size shows that nothing follows it, which is also
    // what the offset from the end in ADamagedStoredHeightmapWakesReset relies on.
    EXPECT_EQ(at + 16 + 12, bytes.size());

    // The byte-swapped form keeps the colour bytes in stream order and reads back.
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(data);
    ASSERT_EQ(bytes.size(), swapped.size());
    EXPECT_EQ((std::vector<UInt8>{10, 20, 30, 40}), std::vector<UInt8>(&swapped[colour], &swapped[colour + 4]));
    for (bool swap : {false, true})
    {
        TerrainData& copy = *static_cast<TerrainData*>(Produce(TerrainData::GetClassIDStatic()));
        // Another grid and height before the read, which must not outlive it.
        copy.GetHeightmap().SetResolution(65);
        copy.GetHeightmap().SetSize(Vector3f(64, 7, 64));
        if (swap)
            ReadStreamed<true>(copy, swapped);
        else
            ReadStreamed<false>(copy, bytes);
        ASSERT_EQ(1u, copy.GetTreeDatabase().GetInstances().size());
        EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), copy.GetTreeDatabase().GetInstances()[0].color);
        EXPECT_EQ((std::vector<UInt8>{1, 2, 3}), copy.GetDetailDatabase().m_Patches[0].layerIndices);
        EXPECT_EQ(16383, copy.GetHeightmap().GetRawHeight(1, 2));
        EXPECT_EQ(33, copy.GetHeightmap().GetWidth());
        // Agrees only if the scale was read along with the samples: the height of 7 set above
        // would give another result. 1 / 32 and 2 / 32 fall exactly on sample (1, 2), so nothing
        // is interpolated.
        EXPECT_EQ(data.GetHeightmap().GetHeight(1, 2), copy.GetHeightmap().GetInterpolatedHeight(1 / 32.0f, 2 / 32.0f));
    }
}

TEST_F(TerrainDataTests, TheTypeTreeAndCheckedReads)
{
    TerrainData& data = NewData();
    FillStored(data);
    TypeTree tree;
    BuildTypeTree(data, tree);
    // The trees have no entry at the top: they are stored inside m_DetailDatabase, although the
    // code reaches them through a database of their own.
    EXPECT_EQ((std::vector<std::string>{"m_Name", "m_SplatDatabase", "m_DetailDatabase", "m_Heightmap"}),
              TypeTreeChildNames(tree));
    TypeTreeIterator heights = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Heightmap.m_Heights");
    ASSERT_FALSE(heights.IsNull());
    // The mask limits the check to these bits, so other flags on the node do not matter here.
    EXPECT_EQ(0x4001u, heights->m_MetaFlag & 0xC001u);
    EXPECT_EQ(0x200001u, FindAttributeInTypeTreeNoArrays(tree.Root(), "m_Heightmap.m_Scale")->m_MetaFlag);
    TypeTreeIterator layers = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_DetailDatabase.m_Patches");
    ASSERT_FALSE(layers.IsNull());
    TypeTreeIterator patch = layers.Children().Children().Next(); // Array → data
    // Children gives the first child and Next its sibling, so this steps over the patch's bounds
    // to the layer indices.
    TypeTreeIterator indices = patch.Children().Next();
    EXPECT_EQ(std::string("layerIndices"), indices.Name());
    EXPECT_EQ(0x8001u, indices->m_MetaFlag & 0xC001u);
    EXPECT_EQ(0x4001u, indices.Children()->m_MetaFlag & 0xC001u);
    TypeTreeIterator prototypes = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_DetailDatabase.m_DetailPrototypes");
    EXPECT_EQ(2, prototypes.Children().Children().Next()->m_Version);
    TypeTreeIterator instances = FindAttributeInTypeTreeNoArrays(tree.Root(), "m_DetailDatabase.m_TreeInstances");
    TypeTreeIterator color = instances.Children().Children().Next().Children();
    // Searches the siblings by name, so fields added before the colour do not break the test. The
    // null check comes first because the end of the list has no name to read.
    while (!color.IsNull() && std::string(color.Name()) != "color")
        color = color.Next();
    ASSERT_FALSE(color.IsNull());
    EXPECT_EQ(2, color->m_Version);

    const dynamic_array<UInt8> bytes = WriteStreamed<false>(data);
    TerrainData& copy = *static_cast<TerrainData*>(Produce(TerrainData::GetClassIDStatic()));
    // Unlike the streamed read, this one is guided by the type tree and matches fields by name.
    ASSERT_TRUE(ReadSafe(copy, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), copy.GetTreeDatabase().GetInstances()[0].color);
    EXPECT_EQ(16383, copy.GetHeightmap().GetRawHeight(1, 2));

    // A tree without the preload list (its data the same bytes less the last empty vector)
    // leaves that list as it was.
    TypeTree older = tree;
    TypeTreeIterator preload = FindAttributeInTypeTreeNoArrays(older.Root(), "m_DetailDatabase.m_PreloadTextureAtlasData");
    ASSERT_FALSE(preload.IsNull());
    // Only the name in the copied tree changes. The bytes keep their layout, so the reader can
    // step over the entry but finds nothing called m_PreloadTextureAtlasData to fill.
    older.AssignNameString(preload, "m_Gone");
    TerrainData& other = *static_cast<TerrainData*>(Produce(TerrainData::GetClassIDStatic()));
    // A marker entry: if the read touched the list, the stored empty vector would replace it and
    // the count would drop to 0. Only the count is checked, so the id need not belong to a
    // texture.
    other.GetDetailDatabase().m_PreloadTextureAtlasData.push_back(PPtr<Texture2D>(5));
    ASSERT_TRUE(ReadSafe(other, older, bytes.data(), bytes.size()));
    EXPECT_EQ(1u, other.GetDetailDatabase().m_PreloadTextureAtlasData.size());
    EXPECT_EQ(33, other.GetHeightmap().GetWidth());
}
} // namespace
