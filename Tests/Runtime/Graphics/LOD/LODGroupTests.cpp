/*
 * Builds LOD groups and renderers in the scene and checks which levels the LODGroupManager selects
 * for a camera, how they fade, and how groups, records and scene nodes stay linked. An enabled,
 * active group has a record in the manager; a renderer's scene node holds that record's index and
 * a bit mask of the levels listing it. Select runs one camera through CalculateLODMasks, and two
 * larger tests compare its output with ReferenceSelection, a plain level walk. The manager is
 * global, so tests destroy their groups and set maximumLODLevel back to 0.
 */
#include "Runtime/Graphics/LOD/LODGroup.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Graphics/LOD/LODUtility.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Supplies groups, renderers and a camera for the tests below. Groups made here are not destroyed
// by the fixture: a test that leaves one behind also leaves its record in the global manager,
// which would upset later counts.
class LODGroupTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        // Transform messages reach the group.
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        Renderer::UpdateAllRenderersInternal();
        // Record 0 is counted too, so counts are compared with this base rather than with zero.
        m_BaseCount = GetLODGroupManager().GetLODGroupCount();
    }

    LODGroup& NewGroup(const char* name = "Group")
    {
        Orvex::GameObject& go = CreateGameObject(name, "Transform", "LODGroup", nullptr);
        return *go.QueryComponent<LODGroup>();
    }
    MeshRenderer& NewRenderer(const char* name = "Renderer")
    {
        Orvex::GameObject& go = CreateGameObject(name, "Transform", "MeshRenderer", nullptr);
        MeshRenderer& renderer =
            *static_cast<MeshRenderer*>(go.QueryComponentImplementation(MeshRenderer::GetClassIDStatic()));
        // NodeOf needs a scene handle, so the renderer has to be in the scene before it is
        // returned.
        Renderer::UpdateAllRenderersInternal(); // into the scene
        return renderer;
    }
    static LODGroup::LOD Level(float height, int fadeMode = 0, float width = 0.0f)
    {
        LODGroup::LOD lod;
        lod.screenRelativeHeight = height;
        lod.fadeMode = fadeMode;
        lod.fadeTransitionWidth = width;
        return lod;
    }
    // Adds the renderer to one level by instance ID. Calling it for several levels of an array is
    // allowed and gives the renderer one mask bit per level.
    static void List(LODGroup::LOD& lod, Renderer& renderer)
    {
        LODGroup::LODRenderer entry;
        entry.renderer = PPtr<Renderer>(renderer.GetInstanceID());
        lod.renderers.push_back(entry);
    }
    // Tests look the node up again after a change instead of keeping the reference.
    static Orvex::SceneNode& NodeOf(Renderer& renderer)
    {
        return GetScene().GetNode(renderer.GetSceneHandle());
    }

    // One perspective camera's selection at distance z from the group's reference point.
    static void Select(float z, std::vector<UInt8>& masks, std::vector<float>& fades, bool ortho = false,
                       float orthoSize = 0.0f)
    {
        LODGroupManager& manager = GetLODGroupManager();
        CullingParameters parameters;
        // Fields not set below are zero, so a selection depends only on the values given here.
        std::memset(static_cast<void*>(&parameters), 0, sizeof(parameters));
        parameters.isOrthographic = ortho;
        parameters.lodOrthographicSize = orthoSize;
        parameters.lodFieldOfView = 60.0f;
        // The camera sits on the negative Z axis, so z is the distance to a group at the origin.
        // Groups placed elsewhere have their own offset added.
        parameters.lodPosition = Vector3f(0.0f, 0.0f, -z);
        // 0xEE and -7 are fillers that make an untouched entry recognisable. The manager is
        // expected to leave masks[0] alone, though it does write 0 to fades[0].
        masks.assign((size_t)manager.GetLODGroupCount(), 0xEE);
        fades.assign((size_t)manager.GetLODGroupCount(), -7.0f);
        manager.CalculateLODMasks(parameters, masks.data(), fades.data());
    }

    int m_BaseCount = 1;
};

TEST_F(LODGroupTest, ANewGroupHasThreeLevelsAndARecord)
{
    LODGroup& group = NewGroup();
    ASSERT_EQ(3, group.GetLODCount());
    EXPECT_FLOAT_EQ(0.6f, group.GetLOD(0).screenRelativeHeight);
    EXPECT_FLOAT_EQ(0.3f, group.GetLOD(1).screenRelativeHeight);
    EXPECT_FLOAT_EQ(0.1f, group.GetLOD(2).screenRelativeHeight);
    EXPECT_EQ(1.0f, group.GetSize());
    // Index 0 is the reserved record, so a group that really has one starts at 1.
    EXPECT_GE(group.GetLODGroupManagerIndex(), 1);
    EXPECT_EQ(m_BaseCount + 1, GetLODGroupManager().GetLODGroupCount());

    // Disabled: registered without a record; deactivated: not registered.
    group.SetEnabled(false);
    EXPECT_EQ(0, group.GetLODGroupManagerIndex());
    EXPECT_EQ(m_BaseCount, GetLODGroupManager().GetLODGroupCount());
    // Enabled again first, so that deactivation starts from a group with a record. The two states
    // differ: 0 means no record, -1 means not registered.
    group.SetEnabled(true);
    group.GetGameObject().Deactivate(Orvex::kDeactivateSetInactive);
    EXPECT_EQ(-1, group.GetLODGroupManagerIndex());
    EXPECT_EQ(m_BaseCount, GetLODGroupManager().GetLODGroupCount());
    DestroyObjectHighLevel(&group.GetGameObject(), true);
}

TEST_F(LODGroupTest, TheWorkedExampleSelectsAndFadesByDistance)
{
    LODGroup& group = NewGroup();
    MeshRenderer& near = NewRenderer("Near");
    MeshRenderer& far = NewRenderer("Far");
    // Level 0 cross-fades over half of its height range. With size 2, a level ends at size /
    // height: 2 / 0.5 = 4 and 2 / 0.1 = 20.
    LODGroup::LODArray lods = {Level(0.5f, 2, 0.5f), Level(0.1f)};
    List(lods[0], near);
    List(lods[1], far);
    group.SetSize(2.0f);
    group.SetLODArray(lods);
    const int index = group.GetLODGroupManagerIndex();
    const LODSelectionData& data = GetLODGroupManager().GetLODSelectionData(index);
    EXPECT_FLOAT_EQ(4.0f, data.lodDistances[0]);
    EXPECT_FLOAT_EQ(20.0f, data.lodDistances[1]);
    // The fade starts at height 0.5 + 0.5 * (1 - 0.5) = 0.75, which is distance 2 / 0.75 = 2.667,
    // so the stored fade length is 4 - 2.667 = 1.333.
    EXPECT_NEAR(4.0f - 2.0f / 0.75f, data.fadeDistances[0], 1e-5f);

    struct Case
    {
        float distance;
        UInt8 mask;
    };
    // Distances are multiplied by the view scale, 2 * tan(30 degrees) = 1.1547, before they meet
    // the stored ones. The real limits are therefore 2.667 / 1.1547 = 2.309 for the fade, 4 /
    // 1.1547 = 3.464 for level 0 and 20 / 1.1547 = 17.321 for level 1. The cases stand just on
    // either side of these.
    const Case cases[] = {{1.0f, 0b01},  {2.30f, 0b01},  {2.32f, 0b11}, {3.46f, 0b11},
                          {3.47f, 0b10}, {17.32f, 0b10}, {17.33f, 0},   {100.0f, 0}};
    std::vector<UInt8> masks;
    std::vector<float> fades;
    for (const Case& c : cases)
    {
        Select(c.distance, masks, fades);
        EXPECT_EQ(c.mask, masks[(size_t)index]) << c.distance;
    }
    EXPECT_EQ(0.0f, fades[0]);
    EXPECT_EQ(0xEE, masks[0]) << "record 0's mask is the caller's";

    Select(3.0f, masks, fades);
    // At distance 3 the scaled distance is 3.464, so the fade is (4 - 3.464) / 1.333 = 0.4019.
    EXPECT_NEAR(0.4019f, fades[(size_t)index], 1e-4f);
    // Bit k of a node's mask stands for level k, so the two renderers get 1 and 2.
    const UInt32 nearMask = NodeOf(near).lodLevelMask, farMask = NodeOf(far).lodLevelMask;
    EXPECT_EQ(1u, nearMask);
    EXPECT_EQ(2u, farMask);
    EXPECT_EQ(index, (int)NodeOf(near).lodGroupIndex);
    // While both levels show, the nearer level's renderer gets the fade and the farther one gets 1
    // minus it, so the two add up to 1.
    EXPECT_NEAR(0.4019f, LODGroupManager::CalculateLODFade(index, nearMask, masks.data(), fades.data()),
                1e-4f);
    EXPECT_NEAR(0.5981f, LODGroupManager::CalculateLODFade(index, farMask, masks.data(), fades.data()),
                1e-4f);

    // A forced level wins over distance; -1 clears it; the level count warns.
    ForceLODLevel(group, 1);
    Select(1.0f, masks, fades);
    EXPECT_EQ(0b10, masks[(size_t)index]);
    EXPECT_EQ(0.0f, fades[(size_t)index]);
    ForceLODLevel(group, -1);
    Select(1.0f, masks, fades);
    EXPECT_EQ(0b01, masks[(size_t)index]);
    {
        LogCapture log;
        // Level 2 does not exist in a two-level group: the call warns and leaves the group
        // unforced, as the selection after this block shows.
        ForceLODLevel(group, 2);
        EXPECT_TRUE(log.Contains("SetLODs: Attempting to force a LOD outside the number available LODs"));
    }
    Select(1.0f, masks, fades);
    EXPECT_EQ(0b01, masks[(size_t)index]);

    // An orthographic camera compares the view's scale alone: size 1 gives scale 2.
    Select(1.0f, masks, fades, true, 1.0f);
    EXPECT_EQ(0b01, masks[(size_t)index]);
    // Size 10 gives scale 20, exactly where level 1 ends. A level must end beyond the scale to be
    // chosen, so nothing is.
    Select(1.0f, masks, fades, true, 10.0f);
    EXPECT_EQ(0, masks[(size_t)index]);

    // The quality settings' maximum level hides levels below it.
    GetLODGroupManager().maximumLODLevel = 1;
    // At this distance level 0 would be chosen; with the first level raised to 1 the walk starts
    // there and finds level 1 instead.
    Select(1.0f, masks, fades);
    EXPECT_EQ(0b10, masks[(size_t)index]);
    // Starting at 2 skips both levels of the group, which then shows nothing.
    GetLODGroupManager().maximumLODLevel = 2;
    Select(1.0f, masks, fades);
    EXPECT_EQ(0, masks[(size_t)index]);
    // The setting lives in the global manager and would otherwise carry over into later tests.
    GetLODGroupManager().maximumLODLevel = 0;

    DestroyObjectHighLevel(&group.GetGameObject(), true);
    // Destroying the group must release its renderers and clear their level bits, or the nodes
    // would go on pointing at a record that is gone.
    EXPECT_EQ(nullptr, near.GetLODGroup());
    EXPECT_EQ(0u, NodeOf(near).lodLevelMask);
}

// Records stay contiguous: the last one moves into the gap left by a removal. Everything that
// stores its index has to follow, both the group itself and the scene nodes of its renderers.
TEST_F(LODGroupTest, RemovingAMiddleRecordRenumbersTheLastGroup)
{
    std::vector<LODGroup*> groups;
    // Filling up to a fixed count leaves records 1 to 4 in use and makes the last group's index
    // known.
    while (GetLODGroupManager().GetLODGroupCount() < 5)
        groups.push_back(&NewGroup());
    ASSERT_EQ(5, GetLODGroupManager().GetLODGroupCount());
    LODGroup* last = groups.back();
    ASSERT_EQ(4, last->GetLODGroupManagerIndex());
    MeshRenderer& renderer = NewRenderer();
    LODGroup::LODArray lods = {Level(0.5f)};
    List(lods[0], renderer);
    last->SetLODArray(lods);
    // Replacing the levels must not give the group a different record.
    ASSERT_EQ(4, last->GetLODGroupManagerIndex());

    LODGroup* third = nullptr;
    for (LODGroup* group : groups)
        if (group->GetLODGroupManagerIndex() == 3)
            third = group;
    ASSERT_NE(nullptr, third);
    third->SetEnabled(false);
    EXPECT_EQ(4, GetLODGroupManager().GetLODGroupCount());
    EXPECT_EQ(3, last->GetLODGroupManagerIndex());
    EXPECT_EQ(last, GetLODGroupManager().GetLODSelectionData(3).lodGroup);
    // Record 4 became record 3, so a node still holding 4 would look past the end of the array.
    EXPECT_EQ(3, NodeOf(renderer).lodGroupIndex);
    for (LODGroup* group : groups)
        DestroyObjectHighLevel(&group->GetGameObject(), true);
    // Only record 0 is left, which also means no other test may leave a group behind.
    EXPECT_EQ(1, GetLODGroupManager().GetLODGroupCount());
}

// A renderer belongs to at most one group. The first group to list it keeps it, and a later group
// warns and leaves it out of its own list.
TEST_F(LODGroupTest, ClaimingListsARendererOnceAcrossLevelsAndGroups)
{
    LODGroup& first = NewGroup("First");
    LODGroup& second = NewGroup("Second");
    MeshRenderer& renderer = NewRenderer("Shared");
    LODGroup::LODArray lods = {Level(0.6f), Level(0.3f), Level(0.1f)};
    List(lods[0], renderer);
    List(lods[2], renderer);
    first.SetLODArray(lods);
    EXPECT_EQ(&first, renderer.GetLODGroup());
    // Listed in levels 0 and 2, the renderer gets both bits, 1 + 4 = 5, yet appears once in the
    // group's cached renderers.
    EXPECT_EQ(0b101u, NodeOf(renderer).lodLevelMask);
    EXPECT_EQ(1u, first.GetCachedRenderers().size());

    {
        LogCapture log;
        second.SetLODArray(lods);
        EXPECT_TRUE(log.Contains(
            "Renderer 'Shared' is registered with more than one LODGroup ('Second' and 'First')."));
    }
    EXPECT_EQ(&first, renderer.GetLODGroup());
    EXPECT_TRUE(second.GetCachedRenderers().empty());

    // Disabled: still claimed with its level bits, but pointing at record 0.
    first.SetEnabled(false);
    EXPECT_EQ(&first, renderer.GetLODGroup());
    EXPECT_EQ(0b101u, NodeOf(renderer).lodLevelMask);
    // Record 0 stands for having no selection, so the node does not follow a group that has given
    // up its record.
    EXPECT_EQ(0, NodeOf(renderer).lodGroupIndex);

    // A renderer entering the scene later takes its LOD data from the group.
    renderer.RemoveFromScene();
    renderer.AddToScene();
    renderer.UpdateLODGroup();
    EXPECT_EQ(0b101u, NodeOf(renderer).lodLevelMask);

    // A renderer destroyed first leaves the group's list.
    DestroyObjectHighLevel(&renderer.GetGameObject(), true);
    EXPECT_TRUE(first.GetCachedRenderers().empty());
    DestroyObjectHighLevel(&first.GetGameObject(), true);
    DestroyObjectHighLevel(&second.GetGameObject(), true);
}

TEST_F(LODGroupTest, MovesUpdateThePointAndScalingRefillsTheDistances)
{
    LODGroup& group = NewGroup();
    const int index = group.GetLODGroupManagerIndex();
    Transform& transform = *group.GetGameObject().QueryComponentTransform();
    transform.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    const LODSelectionData& data = GetLODGroupManager().GetLODSelectionData(index);
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), data.worldReferencePoint);
    // A move changes the reference point but not the distances, which stay at size / height = 1 /
    // 0.6.
    EXPECT_FLOAT_EQ(1.0f / 0.6f, data.lodDistances[0]);
    // The largest axis by absolute value scales the group, so (1, -3, 2) counts as 3 and level 0
    // ends at 3 / 0.6 = 5.
    transform.SetLocalScale(Vector3f(1.0f, -3.0f, 2.0f));
    EXPECT_FLOAT_EQ(3.0f / 0.6f, GetLODGroupManager().GetLODSelectionData(index).lodDistances[0]);
    DestroyObjectHighLevel(&group.GetGameObject(), true);
}

// The selection read straight from the records, one level at a time: the four-at-a-time selection
// must choose the same mask and fade for every record, whatever mix of level counts, fades, forced
// levels and removals stands beside it.
void ReferenceSelection(const LODSelectionData& d, const Vector3f& camera, float scale, int firstLevel,
                        UInt8& mask, float& fade)
{
    // Nothing selected is the default, kept by the early returns and by a walk that finds no
    // level.
    mask = 0;
    fade = 0.0f;
    // A forced mask wins before distance or first level is looked at, and it carries no fade.
    if (d.forceLODMask != 0)
    {
        mask = (UInt8)d.forceLODMask;
        return;
    }
    const Vector3f v = d.worldReferencePoint - camera;
    // Squared distances are compared throughout, so a root is taken only once a level has been
    // found and its fade may be needed.
    const float d2 = (v.x * v.x + v.y * v.y + v.z * v.z) * (scale * scale);
    if (d2 > d.maxDistanceSqr)
        return;
    // A mask has eight bits, so a first level of 8 or more has none. Checking before the shift
    // also keeps the shift count in range.
    int bit = firstLevel >= 8 ? 0 : (1 << firstLevel) & 0xFF;
    for (int k = firstLevel; k < d.lodCount; ++k, bit <<= 1)
    {
        const float distance = d.lodDistances[k];
        // The first level in index order whose end lies beyond the camera wins, even if a later
        // level ends nearer. An end exactly at the camera does not count.
        if (!(distance * distance > d2))
            continue;
        const float x = std::sqrt(d2);
        const float f = d.fadeDistances[k];
        // q is where the level begins: the end of the level before it, or for level 0 the group's
        // own size, which is the distance at relative height 1.
        const float q = k > 0 ? d.lodDistances[k - 1] : d.lodGroup->GetWorldSpaceSize();
        mask = (UInt8)bit;
        // A negative fade distance selects the percentage mode: one level shows, and the fade is
        // the position inside its band. With q = 2, an end of 4 and x = 3 it is 1 / 2 = 0.5.
        if (f < 0.0f)
            fade = (x - q) / (distance - q);
        else if (f > 0.0f && f > distance - x)
        {
            // Within the last f units both this level and the next are selected, the fade falling
            // from 1 to 0 towards the end. For level 7 the next bit does not fit in the UInt8 and
            // is lost.
            mask = (UInt8)(bit | (bit << 1));
            fade = (distance - x) / f;
        }
        return;
    }
}

TEST_F(LODGroupTest, TheSelectionOfManyGroupsMatchesTheLevelWalk)
{
    std::vector<LODGroup*> groups;
    // 23 records leave an incomplete block of four at the end, so the tail is tested as well.
    for (int g = 0; g < 23; ++g)
    {
        LODGroup& group = NewGroup();
        // 1 to 8 levels, heights falling from 0.8; every third group fades (cross-fade or percentage).
        const int levels = 1 + g % 8;
        LODGroup::LODArray lods;
        for (int k = 0; k < levels; ++k)
            lods.push_back(Level(0.8f / (float)(1 << k), g % 3 == 0 ? 2 : g % 3 == 1 ? 1 : 0, 0.3f));
        if (g % 3 == 2)
            lods.back().screenRelativeHeight = 0.0f; // a last level that never ends
        group.SetLODArray(lods);
        group.SetSize(0.5f + (float)(g % 5));
        // The positions differ on all three axes, so groups standing side by side in the manager
        // end up in different bands for the same camera.
        group.GetGameObject().QueryComponentTransform()->SetPosition(
            Vector3f((float)(g % 4) - 1.5f, 0.25f * (float)(g % 3), 1.5f * (float)g));
        groups.push_back(&group);
    }
    // Both forced levels exist: group 4 has five levels and group 9 has two.
    ForceLODLevel(*groups[4], 2);
    ForceLODLevel(*groups[9], 0);

    LODGroupManager& manager = GetLODGroupManager();
    // Compares the manager with the reference for the present set of records. It is run again
    // after changes, and reads the record count afresh each time.
    auto check = [&](const char* when)
    {
        for (int firstLevel : {0, 1, 3})
            for (float z : {0.0f, 7.0f, 21.0f, 60.0f})
            {
                manager.maximumLODLevel = firstLevel;
                std::vector<UInt8> masks;
                std::vector<float> fades;
                Select(z, masks, fades);
                // At run time, as the manager takes it: a tangent folded by the compiler may differ.
                volatile float fov = 60.0f;
                // Masks and fades are compared for exact equality, so the scale has to be worked
                // out with the same float steps as the manager's; a merely equivalent formula
                // could differ in the last bit.
                const float scale = 2.0f * std::tan(fov / 360.0f * 2.0f * 3.1415927f * 0.5f);
                for (int i = 1; i < manager.GetLODGroupCount(); ++i)
                {
                    UInt8 mask;
                    float fade;
                    ReferenceSelection(manager.GetLODSelectionData(i), Vector3f(0.0f, 0.0f, -z), scale,
                                       firstLevel, mask, fade);
                    EXPECT_EQ(mask, masks[(size_t)i])
                        << when << " record " << i << " z " << z << " from " << firstLevel;
                    EXPECT_EQ(fade, fades[(size_t)i])
                        << when << " record " << i << " z " << z << " from " << firstLevel;
                    // The one-group selection gives what the four-lane walk gave.
                    const LODSelectionData& data = manager.GetLODSelectionData(i);
                    // The one-group functions are compared only on records without a forced mask.
                    if (data.forceLODMask != 0)
                        continue;
                    LODGroupManager::CalculatePerspectiveLODMask(data, Vector3f(0.0f, 0.0f, -z), firstLevel,
                                                                 1 << firstLevel, scale * scale, &mask,
                                                                 &fade);
                    EXPECT_EQ(mask, masks[(size_t)i]) << when << " one group " << i << " z " << z;
                    EXPECT_EQ(fade, fades[(size_t)i]) << when << " one group " << i << " z " << z;
                }
                EXPECT_EQ(0xEE, masks[0]) << "record 0's mask is the caller's";
            }
        // Orthographic: the one-group selection against the manager's, with sizes that put the
        // scale exactly on some group's band edges and between them.
        std::vector<float> sizes = {0.05f, 0.4f, 1.0f, 3.0f, 50.0f};
        // The scale is twice the size, so half of a stored distance puts the scale right on that
        // level's end at a bias of 1, where a < in place of <= would show.
        for (int i = 1; i < manager.GetLODGroupCount(); i += 4)
            for (int k = 0; k < manager.GetLODSelectionData(i).lodCount; ++k)
                sizes.push_back(manager.GetLODSelectionData(i).lodDistances[k] * 0.5f);
        for (int firstLevel : {0, 2})
            for (float size : sizes)
            {
                manager.maximumLODLevel = firstLevel;
                std::vector<UInt8> masks;
                std::vector<float> fades;
                Select(0.0f, masks, fades, true, size);
                for (int i = 1; i < manager.GetLODGroupCount(); ++i)
                {
                    const LODSelectionData& data = manager.GetLODSelectionData(i);
                    if (data.forceLODMask != 0)
                        continue;
                    UInt8 mask;
                    float fade;
                    LODGroupManager::CalculateOrthoLODMask(data, firstLevel, 1 << firstLevel,
                                                           2.0f * size / manager.lodBias, &mask, &fade);
                    EXPECT_EQ(mask, masks[(size_t)i]) << when << " ortho " << i << " size " << size;
                    EXPECT_EQ(fade, fades[(size_t)i]) << when << " ortho " << i << " size " << size;
                }
            }
        manager.maximumLODLevel = 0;
    };
    check("filled");
    // Removals move the last records into the gaps; a cleared force and a move refresh one group.
    for (int g : {20, 3, 11})
        DestroyObjectHighLevel(&groups[(size_t)g]->GetGameObject(), true);
    ForceLODLevel(*groups[4], -1);
    groups[22]->GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(0.5f, 0.0f, 4.0f));
    check("after removals");
    // Group 9 was still forced up to this point, so the last round covers groups chosen purely by
    // distance.
    manager.ClearAllForceLODMask();
    check("unforced");
    for (int g = 0; g < 23; ++g)
        if (g != 20 && g != 3 && g != 11)
            DestroyObjectHighLevel(&groups[(size_t)g]->GetGameObject(), true);
}

// Runs of plain groups (no fade, no force, up to four levels) take a shorter road than the blocks
// holding a fading, forced or many-level group beside them; both must agree with the level walk,
// with levels out of order, a last level that never ends, a raised first level and a tail block.
TEST_F(LODGroupTest, PlainGroupsBesideSpecialOnesMatchTheLevelWalk)
{
    // In the second set level 1 ends before level 0, at size / 0.6 against size / 0.3, so it can
    // be reached only when the first level is raised. A height of 0 gives a level without an end.
    const float heightSets[][4] = {{0.5f, 0.2f, 0.05f, 0.01f},
                                   {0.3f, 0.6f, 0.1f, 0.2f},
                                   {0.4f, 0.0f, 0.0f, 0.0f},
                                   {0.9f, 0.02f, 0.0f, 0.0f}};
    std::vector<LODGroup*> groups;
    for (int g = 0; g < 37; ++g)
    {
        LODGroup& group = NewGroup();
        LODGroup::LODArray lods;
        // The set and the level count both follow g % 4, so a set is used at one length: the first
        // with one level, the fourth with four. Group 29 is the exception, its six levels being
        // too many for the short road.
        const int levels = g == 29 ? 6 : 1 + g % 4;
        for (int k = 0; k < levels; ++k)
            lods.push_back(Level(k < 4 ? heightSets[g % 4][k] : 0.001f, g == 13 ? 1 : 0, 0.3f));
        group.SetLODArray(lods);
        group.SetSize(0.5f + 0.25f * (float)(g % 7));
        group.GetGameObject().QueryComponentTransform()->SetPosition(
            Vector3f(0.3f * (float)(g % 5), -0.2f * (float)(g % 3), 0.7f * (float)g));
        groups.push_back(&group);
    }
    // Groups 13, 21 and 29 are the special ones: one fades, one is forced and one has many levels.
    // They stand apart, with runs of plain groups between them.
    ForceLODLevel(*groups[21], 1);

    LODGroupManager& manager = GetLODGroupManager();
    volatile float fov = 60.0f;
    const float scale = 2.0f * std::tan(fov / 360.0f * 2.0f * 3.1415927f * 0.5f);
    auto check = [&](const char* when)
    {
        // A first level of 9 lies past the eight mask bits: unforced groups must show nothing,
        // while the forced one still shows its level.
        for (int firstLevel : {0, 1, 3, 9})
            for (float z : {0.0f, 1.0f, 3.0f, 8.0f, 20.0f, 50.0f, 200.0f})
            {
                manager.maximumLODLevel = firstLevel;
                std::vector<UInt8> masks;
                std::vector<float> fades;
                Select(z, masks, fades);
                for (int i = 1; i < manager.GetLODGroupCount(); ++i)
                {
                    UInt8 mask;
                    float fade;
                    ReferenceSelection(manager.GetLODSelectionData(i), Vector3f(0.0f, 0.0f, -z), scale,
                                       firstLevel, mask, fade);
                    EXPECT_EQ(mask, masks[(size_t)i])
                        << when << " record " << i << " z " << z << " from " << firstLevel;
                    EXPECT_EQ(fade, fades[(size_t)i])
                        << when << " record " << i << " z " << z << " from " << firstLevel;
                }
                EXPECT_EQ(0xEE, masks[0]) << "record 0's mask is the caller's";
            }
        manager.maximumLODLevel = 0;
    };
    check("filled");
    // One fewer record moves the tail block's boundary; the former fading group ends plain.
    DestroyObjectHighLevel(&groups[5]->GetGameObject(), true);
    LODGroup::LODArray plain = {Level(0.5f), Level(0.1f)};
    // Level defaults to no fade, so the new array takes away the fade that kept this group's block
    // off the short road.
    groups[13]->SetLODArray(plain);
    check("after a removal");
    for (int g = 0; g < 37; ++g)
        if (g != 5)
            DestroyObjectHighLevel(&groups[(size_t)g]->GetGameObject(), true);
}

// Without renderers there is no box to measure, so the group falls back to its origin and size 1.
// The point and size set first differ from those values, which makes the reset visible.
TEST_F(LODGroupTest, BoundsWithoutRenderersGiveTheUnitGroup)
{
    LODGroup& group = NewGroup();
    group.SetLocalReferencePoint(Vector3f(5.0f, 5.0f, 5.0f));
    group.SetSize(7.0f);
    MinMaxAABB box;
    GetLODGroupAABB(box, group);
    EXPECT_FALSE(box.IsValid());
    CalculateLODGroupBoundingBox(group);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), group.GetLocalReferencePoint());
    EXPECT_EQ(1.0f, group.GetSize());
    DestroyObjectHighLevel(&group.GetGameObject(), true);
}

TEST(LODGroupManagerTest, FadesAreClampedAndSigned)
{
    struct Case
    {
        UInt8 mask;
        float fade;
        UInt32 renderer;
        float expected;
    };
    const Case cases[] = {
        {0b01, 0.5f, 0b01, -0.499f}, {0b01, 1.5f, 0b01, -0.999f}, {0b01, -0.2f, 0b01, -0.0f},
        {0b11, 0.25f, 0b01, 0.25f},  {0b11, 0.25f, 0b10, 0.75f},  {0b11, 0.25f, 0b11, 0.0f},
        {0b01, 0.3f, 0, 0.0f},       {0b10, 0.3f, 0b01, -0.7f},   {0, 0.3f, 0b01, 0.0f},
    };
    for (const Case& c : cases)
    {
        // Entry 0 stands for the reserved record, so the group under test sits at index 1, as it
        // would in the manager.
        const UInt8 masks[2] = {0, c.mask};
        const float fades[2] = {0.0f, c.fade};
        EXPECT_FLOAT_EQ(c.expected, LODGroupManager::CalculateLODFade(1, c.renderer, masks, fades))
            << (int)c.mask << " " << c.fade << " " << c.renderer;
    }
}

TEST(LODGroupManagerTest, PoolIDsStartAtOneAndRecordZeroStays)
{
    LODGroupManager& global = GetLODGroupManager();
    // A second manager beside the global one must get a pool ID of its own.
    LODGroupManager tree(kMemRenderer);
    EXPECT_NE(0u, global.GetPoolID());
    EXPECT_NE(global.GetPoolID(), tree.GetPoolID());
    // The pool size stays above the IDs handed out, so it can bound a table indexed by pool ID.
    EXPECT_GT(LODGroupManager::GetIDPoolSize(), (int)tree.GetPoolID());
    EXPECT_EQ(1, tree.GetLODGroupCount());
    // Reserving makes room without adding records, and clearing keeps record 0, so the count is 1
    // after both.
    tree.ReserveInternalArray(16);
    tree.ClearInternalArray();
    EXPECT_EQ(1, tree.GetLODGroupCount());
    // Record 0 belongs to no group, so code that walks the records has to start at 1 or check this
    // pointer.
    EXPECT_EQ(nullptr, tree.GetLODSelectionData(0).lodGroup);
}
} // namespace
