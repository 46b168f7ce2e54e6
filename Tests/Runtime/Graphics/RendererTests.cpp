/*
 * Checks how a renderer enters and leaves the scene, and how it keeps its materials, subsets,
 * sorting, lightmap and stored fields. Renderers are scheduled in a shared update list and gain a
 * scene node only when UpdateAllRenderersInternal runs, so tests call it before they look at a
 * node; removal takes effect at once. SetUp empties that list and the recorded invisible events. A
 * scene handle is an index that can change when another renderer is removed, so it is asked for
 * again each time.
 */
#include "Runtime/Graphics/Renderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <vector>

namespace
{
// What a renderer saw when it was told it became invisible.
struct RendererTestInvisibleEvent
{
    Renderer* renderer;
    int sceneHandle;
};
std::vector<RendererTestInvisibleEvent> s_RendererTestInvisible;

// Event kind 1 follows the became-invisible message.
void RendererTestEvent(void* userData, void*, int eventKind)
{
    // The handle is read during the event, because what matters is whether the renderer has
    // already left the scene by then.
    Renderer* renderer = static_cast<Renderer*>(userData);
    if (eventKind == 1)
        s_RendererTestInvisible.push_back({renderer, renderer->GetSceneHandle()});
}

class RendererTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        s_RendererTestInvisible.clear();
        // Renderers left scheduled by earlier work would otherwise take the first nodes and upset
        // the handles expected below.
        Renderer::UpdateAllRenderersInternal(); // start from an empty update list
    }

    // The names end with a null pointer. The component is looked up by class ID, which is what
    // makes the downcast valid.
    MeshRenderer& NewRenderer()
    {
        Orvex::GameObject& go = CreateGameObject("Renderer", "Transform", "MeshRenderer", nullptr);
        return *static_cast<MeshRenderer*>(go.QueryComponentImplementation(MeshRenderer::GetClassIDStatic()));
    }
};

TEST_F(RendererTest, ANewRendererEntersTheSceneOnlyAtTheNextUpdate)
{
    MeshRenderer& renderer = NewRenderer();
    EXPECT_FALSE(renderer.IsInScene());
    EXPECT_TRUE(renderer.IsInUpdateList());
    Renderer::UpdateAllRenderersInternal();
    ASSERT_TRUE(renderer.IsInScene());
    EXPECT_FALSE(renderer.IsInUpdateList());
    // The node's pointer is converted to Renderer so that both sides are compared as the same
    // type.
    EXPECT_EQ(&renderer, static_cast<Renderer*>(GetScene().GetNode(renderer.GetSceneHandle()).renderer));
}

TEST_F(RendererTest, DisablingRemovesAtOnceAndReportsInvisibleWithoutAHandle)
{
    MeshRenderer& renderer = NewRenderer();
    Renderer::UpdateAllRenderersInternal();
    renderer.RendererBecameVisible();
    // Registered after the renderer became visible and before it is disabled, so only the
    // disabling is recorded.
    renderer.AddEvent(RendererTestEvent, &renderer);
    renderer.SetEnabled(false);
    EXPECT_FALSE(renderer.IsInScene());
    // Once from the removal of a visible renderer, once from the removal itself.
    ASSERT_EQ(2u, s_RendererTestInvisible.size());
    EXPECT_EQ(-1, s_RendererTestInvisible[0].sceneHandle);
    EXPECT_FALSE(renderer.IsVisibleInScene());
    // Enabling schedules again; it enters at the next update.
    renderer.SetEnabled(true);
    EXPECT_FALSE(renderer.IsInScene());
    Renderer::UpdateAllRenderersInternal();
    EXPECT_TRUE(renderer.IsInScene());
}

// The list is worked off from its end: second was scheduled last and gets handle 0, first gets 1.
// Hiding second frees node 0, the last node moves there, and first has to be told its new handle,
// or it would point past the end.
TEST_F(RendererTest, RenderersScheduledLastAreUpdatedFirstAndMovedNodesKeepTheirHandles)
{
    MeshRenderer& first = NewRenderer();
    MeshRenderer& second = NewRenderer();
    Renderer::UpdateAllRenderersInternal();
    EXPECT_EQ(0, second.GetSceneHandle());
    EXPECT_EQ(1, first.GetSceneHandle());
    second.SetVisible(false);
    EXPECT_EQ(0, first.GetSceneHandle()); // the last node moved into the freed one
}

TEST_F(RendererTest, InactiveGameObjectsNeitherScheduleNorAdd)
{
    MeshRenderer& renderer = NewRenderer();
    Renderer::UpdateAllRenderersInternal();
    renderer.GetGameObject().Deactivate(Orvex::kDeactivateSetInactive);
    EXPECT_FALSE(renderer.IsInScene());
    // Making the renderer visible is not enough while its object is inactive: it must not get into
    // the update list.
    renderer.SetVisible(true);
    EXPECT_FALSE(renderer.IsInUpdateList());
}

TEST_F(RendererTest, MaterialsAndSubsetsHealAndRefuseOutOfRangeSlots)
{
    MeshRenderer& renderer = NewRenderer();
    renderer.SetMaterialCount(1);
    renderer.SetSubsetIndex(0, 5);
    // Growing from one slot to three keeps the 5 in slot 0 and gives each new slot its own index,
    // 1 and 2.
    renderer.SetMaterialCount(3);
    const dynamic_array<UInt32>& subsets = renderer.GetSubsetIndices();
    ASSERT_EQ(3u, subsets.size());
    EXPECT_EQ(5u, subsets[0]);
    EXPECT_EQ(1u, subsets[1]);
    EXPECT_EQ(2u, subsets[2]);

    MeshRenderer& plain = NewRenderer();
    plain.SetMaterialCount(2);
    // Without a subset set explicitly the list stays empty, whatever the material count. The first
    // SetSubsetIndex sizes it to the count, and from then on the renderer counts as statically
    // batched.
    EXPECT_TRUE(plain.GetSubsetIndices().empty());
    plain.SetSubsetIndex(1, 7);
    ASSERT_EQ(2u, plain.GetSubsetIndices().size());
    EXPECT_EQ(7u, plain.GetSubsetIndices()[1]);
    EXPECT_TRUE(plain.IsPartOfStaticBatch());

    // Reading past the end quietly answers an empty reference, while writing past it logs an
    // error. Slot 2 is the first invalid one for a count of 2.
    EXPECT_EQ(0, plain.GetMaterial(5).GetInstanceID());
    s_Errors.clear();
    plain.SetMaterial(PPtr<Orvex::Material>(1234), 2);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Material index 2 is out of bounds (size=2)", s_Errors[0]);
}

// The renderer's own copy replaces the shared material in its slot once; asking again answers the
// copy.
TEST_F(RendererTest, AnInstantiatedMaterialIsTheRenderersOwnAndMadeOnce)
{
    // Installed before the shader and material are made and destroyed again at the end, so the
    // device covers only this test.
    SetGfxDevice(ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)());
    MeshRenderer& renderer = NewRenderer();
    Shader& shader = *static_cast<Shader*>(ProduceNew(Shader::GetClassIDStatic()));
    shader.SetScript("Shader \"Shared\" { SubShader { Pass { } } }");
    Orvex::Material& shared = *static_cast<Orvex::Material*>(ProduceNew(Orvex::Material::GetClassIDStatic()));
    shared.SetShader(&shader);
    shared.SetName("Skin");
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvex::Material>(&shared), 0);

    Orvex::Material* own = renderer.GetAndAssignInstantiatedMaterial(0, true);
    ASSERT_NE(nullptr, own);
    EXPECT_NE(&shared, own);
    EXPECT_STREQ("Skin (Instance)", own->GetName());
    // The slot now refers to the copy, so the shared material is no longer reached through this
    // renderer and changes to the copy do not touch it.
    EXPECT_EQ(own->GetInstanceID(), renderer.GetMaterial(0).GetInstanceID());
    EXPECT_EQ(own, renderer.GetAndAssignInstantiatedMaterial(0, true));
    EXPECT_EQ(1, renderer.GetMaterialCount());

    // Past the count the default material is copied; without one (no shaders here) nothing is
    // made and the list stays as it is.
    EXPECT_EQ(nullptr, renderer.GetAndAssignInstantiatedMaterial(2, true));
    EXPECT_EQ(1, renderer.GetMaterialCount());
    EXPECT_EQ(nullptr, renderer.GetAndAssignInstantiatedMaterial(-1, true));
    DestroyGfxDevice();
}

TEST_F(RendererTest, SortingKeysAndLightmapIndices)
{
    MeshRenderer& renderer = NewRenderer();
    // The low half of the key is the sorting order plus 0x8000, which keeps negative orders below
    // positive ones in an unsigned comparison. Order 0 gives 0x8000.
    EXPECT_EQ(0x80008000u, renderer.GetSortingKey());
    renderer.SetSortingOrder(70000);
    // The order is kept in 16 bits, so 70000 wraps to 70000 - 65536 = 4464. The lowest order,
    // -32768, makes the low half 0.
    EXPECT_EQ(4464, renderer.GetSortingOrder());
    EXPECT_EQ(0x80000000u | (4464u + 0x8000u), renderer.GetSortingKey());
    renderer.SetSortingOrder(-32768);
    EXPECT_EQ(0x80000000u, renderer.GetSortingKey());

    struct Case
    {
        int index;
        int readBack; // through the BaseRenderer accessor
        bool error;
    };
    // 255 reads back as -1 without an error, so the highest usable index is 254. 300 is reported
    // and also reads back as -1.
    const Case cases[] = {{-1, -1, false}, {7, 7, false}, {255, -1, false}, {300, -1, true}};
    for (const Case& c : cases)
    {
        s_Errors.clear();
        renderer.SetLightmapIndexInt(c.index, kStaticLightmap);
        EXPECT_EQ(c.readBack, renderer.GetLightmapIndexInt(kStaticLightmap)) << c.index;
        ASSERT_EQ(c.error ? 1u : 0u, s_Errors.size()) << c.index;
        if (c.error)
        {
            EXPECT_EQ("Lightmap index must be less than 255", s_Errors[0]);
        }
    }
}

TEST_F(RendererTest, BoundsChangesQueueTheNodeOnce)
{
    MeshRenderer& renderer = NewRenderer();
    Renderer::UpdateAllRenderersInternal();
    // Entering the scene may itself queue the node, so the queue is emptied first and the count
    // below covers only the two calls.
    GetScene().RecalculateDirtyBounds();
    renderer.BoundsChanged();
    renderer.BoundsChanged();
    EXPECT_EQ(1u, GetScene().GetDirtyBoundsHandles().size());
    renderer.UpdateSceneHandle();
    // UpdateSceneHandle brings the node up to date and clears its flag without waiting for the
    // scene's own recalculation.
    EXPECT_FALSE(GetScene().GetNode(renderer.GetSceneHandle()).boundsDirty);
    GetScene().RecalculateDirtyBounds();
}

TEST_F(RendererTest, AStaticallyBatchedRendererWithoutARootIsPlacedByTheIdentityTransform)
{
    MeshRenderer& renderer = NewRenderer();
    EXPECT_EQ(renderer.GetGameObject().QueryComponentTransform(), &renderer.GetTransform());
    renderer.SetMaterialCount(1);
    // Subset 0 in slot 0 is what an unbatched renderer would use anyway, yet setting it makes the
    // renderer batched, and GetTransform switches from the object's transform to the shared
    // identity one.
    renderer.SetSubsetIndex(0, 0);
    Transform& identity = renderer.GetTransform();
    EXPECT_EQ(Renderer::GetIdentityTransform(), &identity);
    EXPECT_EQ(61, identity.GetGameObject().GetHideFlags());
}

TEST_F(RendererTest, TheStoredFieldsRoundTripWithLightProbeUsageAsABool)
{
    MeshRenderer& source = NewRenderer();
    source.SetMaterialCount(1);
    source.SetMaterial(PPtr<Orvex::Material>(77), 0);
    source.SetSubsetIndex(0, 3);
    source.m_CastShadows = 2;
    source.SetLightmapIndexInt(4, kDynamicLightmap);
    source.SetLightmapST(Vector4f(2.0f, 3.0f, 0.5f, 0.25f), kStaticLightmap);
    source.SetSortingOrder(-7);
    // Usage 2 differs from 1 and is stored as true, which reads back as 0. The round trip
    // therefore loses the difference between 0 and 2.
    source.m_LightProbeUsage = 2; // stored as "not 1"
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(source, kTransferSkipObjectLinks);
    // Flags, lightmap data, one material, one subset, the references, probes and sorting, then the
    // mesh renderer's additional-streams reference.
    EXPECT_EQ(4u + 4u + 4u + 32u + 16u + 8u + 12u + 4u + 4u + 12u + 4u + 4u + 12u, bytes.size());

    MeshRenderer& read = NewRenderer();
    ReadStreamed<false>(read, bytes, bytes.size(), kTransferSkipObjectLinks);
    // Only the ID is compared; no material with the ID 77 is made here.
    EXPECT_EQ(77, read.GetMaterial(0).GetInstanceID());
    EXPECT_EQ(3, read.GetSubsetIndex(0));
    EXPECT_EQ(2, read.m_CastShadows);
    EXPECT_EQ(4, read.GetLightmapIndexInt(kDynamicLightmap));
    EXPECT_EQ(0.25f, read.GetLightmapST(kStaticLightmap).w);
    EXPECT_EQ(-7, read.GetSortingOrder());
    EXPECT_EQ(0, read.m_LightProbeUsage);
}
} // namespace
