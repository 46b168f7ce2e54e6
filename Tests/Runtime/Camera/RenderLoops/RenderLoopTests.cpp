/*
 * Checks the render loop's path from culled nodes to draw calls. Some tests cull a small scene
 * with a camera, run DoRenderLoop and read the object lists it leaves; the others call the batch
 * renderer, the constant caches, the LOD fade, the sort key and the replacement and depth passes
 * directly. Where draws are counted, a recording renderer logs them in one static list, which has
 * to be cleared before a new count. Constants are read back from the device and keywords from the
 * shared pass context, so both show the state left by the latest call.
 */
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/LightmapSTCache.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/RenderLoops/SHConstantCache.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A renderer kind that records what reaches it.
class RecordingRenderer : public BaseRenderer
{
  public:
    explicit RecordingRenderer(bool batchable, RendererType type = kRendererMesh)
        : BaseRenderer(type)
        , m_Batchable(batchable)
    {
    }
    // The subset index is not logged, so a test sees the number and order of draws but not which
    // material slot was drawn.
    void Render(int subsetIndex, const ChannelAssigns&) override { s_Calls.push_back("Render"); }
    // Fixed at construction; false makes the batch renderer draw the object on its own at once.
    bool AllowsBatching() const override { return m_Batchable; }
    // The entry holds the object count and the dynamic flag, so two objects drawn with dynamic
    // batching log "RenderMultiple 2 dynamic".
    void RenderMultiple(const RenderMultipleMeshData& data, const ChannelAssigns&) override
    {
        s_Calls.push_back("RenderMultiple " + std::to_string(data.count) +
                          (data.allowDynamicBatching ? " dynamic" : " static"));
    }
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return (int)m_Materials.size(); }
    // The index is not checked and must lie below GetMaterialCount, which follows the size of the
    // vector.
    PPtr<Orvex::Material> GetMaterial(int index) const override { return m_Materials[(size_t)index]; }
    void UpdateTransformInfo() override {}

    // Shared by the instances, so calls to different renderers land in one list in the order they
    // were made.
    static inline std::vector<std::string> s_Calls;

    // Empty unless a test fills it; the batch test passes subset 0 to Add itself and needs no
    // materials.
    std::vector<PPtr<Orvex::Material>> m_Materials;

  private:
    bool m_Batchable;
};

class RenderLoopTest : public CameraSceneGLTest
{
  protected:
    static Shader& NewShader(const char* text)
    {
        Shader& shader = Produce<Shader>();
        shader.SetScript(text);
        return shader;
    }
    // A negative customQueue skips the override; zero and above are set as given.
    static Orvex::Material& NewMaterial(Shader& shader, int customQueue = -1)
    {
        Orvex::Material& material = Produce<Orvex::Material>();
        material.SetShaderPPtr(PPtr<Shader>(&shader));
        if (customQueue >= 0)
            material.SetCustomRenderQueue(customQueue);
        return material;
    }
    // Turns the name into a parameter index and reads what the device holds now, so it shows the
    // last write whichever code made it.
    static Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(IsVectorBuiltinParam(name, &index)) << name;
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam((BuiltinShaderVectorParam)index);
    }
    // Each call returns a separate object with only the vertex channel bound. Two calls give equal
    // contents at different addresses, which the batch test depends on.
    static ChannelAssigns PositionChannels()
    {
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 0);
        return channels;
    }
};

// Has no tags, so neither a queue nor a light mode is set by the shader text.
const char* const kPlain = "Shader \"Plain\" { SubShader { Pass { Color (1,1,1,1) } } }";

// Queues up to 2500 are opaque; renderers that only cast shadows give no records; every material
// slot gives one, an empty one the default material.
TEST_F(RenderLoopTest, VisibleNodesBecomeOneRecordPerMaterialInTheListOfItsQueue)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    Shader& shader = NewShader(kPlain);
    MeshRenderer& opaque = NewQuad(0.0f);
    // Slot 1 is never assigned. The assigned slots take 2500, the last opaque queue, and 2501, the
    // first transparent one, so the border is tested from both sides.
    opaque.SetMaterialCount(3);
    opaque.SetMaterial(PPtr<Orvex::Material>(&NewMaterial(shader, 2500)), 0);
    opaque.SetMaterial(PPtr<Orvex::Material>(&NewMaterial(shader, 2501)), 2);
    MeshRenderer& shadowsOnly = NewQuad(0.5f);
    shadowsOnly.SetMaterialCount(1);
    shadowsOnly.SetMaterial(PPtr<Orvex::Material>(&NewMaterial(shader)), 0);
    // The value 3 marks a renderer that casts shadows without being drawn itself.
    shadowsOnly.m_CastShadows = 3;

    CullResults results;
    RenderManager::UpdateAllRenderers();
    camera.StandaloneCull(nullptr, std::string(), results);
    // Both quads pass culling; the one that only casts shadows is dropped later, when the loop
    // builds its records.
    ASSERT_EQ(2u, results.nodes.size());
    RenderLoop* loop = camera.GetRenderLoop();
    ASSERT_NE(nullptr, loop);
    DoRenderLoop(*loop, 1, results, false);

    // List 0 holds the opaque records and list 1 the transparent ones.
    const RenderObjectDataContainer& opaqueList = loop->m_Objects[0];
    const RenderObjectDataContainer& transparentList = loop->m_Objects[1];
    ASSERT_EQ(2u, opaqueList.size());
    ASSERT_EQ(1u, transparentList.size());
    EXPECT_EQ(2500, opaqueList[0].queueIndex);
    EXPECT_EQ(0, opaqueList[0].sourceMaterialIndex);
    // The record for the unassigned slot keeps its slot number, 1, although its material is the
    // default one.
    EXPECT_EQ(Orvex::Material::GetDefault(), opaqueList[1].material);
    EXPECT_EQ(1, opaqueList[1].sourceMaterialIndex);
    EXPECT_EQ(2501, transparentList[0].queueIndex);
    EXPECT_EQ(2, transparentList[0].sourceMaterialIndex);
    for (const RenderObjectData& record : opaqueList)
        EXPECT_EQ(static_cast<BaseRenderer*>(&opaque), record.visibleNode->renderer);
    // Perspective sorting: the negated squared distance to the bounds centre, and its view depth.
    EXPECT_FLOAT_EQ(-9.0f, transparentList[0].distance);
    // The camera stands 3 units in front of the quad on its axis, so the depth is 3 and the
    // squared distance 9.
    EXPECT_FLOAT_EQ(3.0f, transparentList[0].depth);
}

// Materials are resolved once per build and reused: with more materials than the reuse table
// holds, slots far apart in instance ID still get their own material and shader, a reference to
// nothing gets the default material.
TEST_F(RenderLoopTest, EverySlotGetsItsOwnMaterialAndShaderWhenManyMaterialsRepeat)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    Shader& first = NewShader(kPlain);
    Shader& second = NewShader("Shader \"Second\" { SubShader { Pass { Color (1,0,0,1) } } }");
    std::vector<Orvex::Material*> materials;
    // Every third material uses the second shader, so neighbouring slots often differ in shader as
    // well as in material. Queue 2000 keeps their records in the opaque list.
    for (int i = 0; i < 130; ++i)
        materials.push_back(&NewMaterial(i % 3 == 0 ? second : first, 2000));
    // 2 * 130 + 1 = 261 slots: the materials run through twice, and slot 260 is left for the
    // reference to nothing.
    const int slots = 2 * (int)materials.size() + 1;
    MeshRenderer& renderer = NewQuad(0.0f);
    renderer.SetMaterialCount(slots);
    // Slot 130 takes material 0 again, so each material comes back 130 slots after its first use,
    // once many others have been resolved in between.
    for (int slot = 0; slot + 1 < slots; ++slot)
        renderer.SetMaterial(PPtr<Orvex::Material>(materials[(size_t)slot % materials.size()]), slot);
    // An instance ID 1000 past the last material's is meant to name no object, unlike an empty
    // slot, which holds no reference at all.
    renderer.SetMaterial(PPtr<Orvex::Material>(materials.back()->GetInstanceID() + 1000), slots - 1);

    CullResults results;
    RenderManager::UpdateAllRenderers();
    camera.StandaloneCull(nullptr, std::string(), results);
    RenderLoop* loop = camera.GetRenderLoop();
    ASSERT_NE(nullptr, loop);
    DoRenderLoop(*loop, 1, results, false);

    const RenderObjectDataContainer& list = loop->m_Objects[0];
    ASSERT_EQ((size_t)slots, list.size());
    // The order of the list is not assumed; each record is matched to its slot through
    // sourceMaterialIndex.
    for (const RenderObjectData& record : list)
    {
        if (record.sourceMaterialIndex == slots - 1)
        {
            EXPECT_EQ(Orvex::Material::GetDefault(), record.material);
            continue;
        }
        // The same modulo as in the assignment: slot 133 gives 133 % 130 = 3, so material 3, which
        // has the second shader.
        const Orvex::Material* expected = materials[record.sourceMaterialIndex % materials.size()];
        EXPECT_EQ(expected, record.material) << record.sourceMaterialIndex;
        EXPECT_EQ(expected->GetShader(), record.shader) << record.sourceMaterialIndex;
    }
}

// The camera is moved 1 unit sideways and 3 back, so the squared distance is 1 + 9 = 10 while the
// view depth stays 3, and the two measures cannot be confused. Mode 0 follows the projection, with
// squared distance for perspective and depth for orthographic; mode 1 forces the squared distance
// and mode 2 the depth. The stored value is negated.
TEST_F(RenderLoopTest, SortModesChooseViewDepthOrSquaredDistance)
{
    struct Case
    {
        bool orthographic;
        int sortMode;
        float distance;
    } cases[] = {{false, 0, -10.0f}, {true, 0, -3.0f}, {true, 1, -10.0f}, {false, 2, -3.0f}};
    for (const Case& c : cases)
    {
        Camera& camera = NewCamera(Vector3f(1, 0, -3));
        camera.SetOrthographic(c.orthographic);
        camera.SetTransparencySortMode(c.sortMode);
        MeshRenderer& square = NewQuad(0.0f);
        square.SetMaterialCount(1);
        square.SetMaterial(PPtr<Orvex::Material>(&NewMaterial(NewShader(kPlain))), 0);
        CullResults results;
        RenderManager::UpdateAllRenderers();
        camera.StandaloneCull(nullptr, std::string(), results);
        RenderLoop* loop = camera.GetRenderLoop();
        ASSERT_NE(nullptr, loop);
        DoRenderLoop(*loop, 1, results, false);
        ASSERT_EQ(1u, loop->m_Objects[0].size());
        EXPECT_FLOAT_EQ(c.distance, loop->m_Objects[0][0].distance) << c.orthographic << " " << c.sortMode;
        // The camera and the square go before the next case, which expects exactly one record in
        // its opaque list.
        DestroyObjectHighLevel(&camera.GetGameObject(), true);
        DestroyObjectHighLevel(&square.GetGameObject(), true);
    }
}

TEST_F(RenderLoopTest, TheActiveRenderTextureAnswersTypeOneWhateverItsSlotHolds)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    RenderLoop* loop = camera.GetRenderLoop();
    ASSERT_NE(nullptr, loop);
    RenderTexture& texture = *CreateRenderTextureFromCode(kMemBaseObject);
    texture.SetWidth(8);
    texture.SetHeight(8);
    ASSERT_TRUE(texture.Create());
    // The same texture goes into both slots, so a difference in the answers comes from the type
    // asked for and not from the contents.
    AddRenderLoopTempBuffer(loop, kBuiltinRTCurrentActive, &texture);
    AddRenderLoopTempBuffer(loop, kBuiltinRTDepthNormals, &texture);
    // The slot was filled just above, yet the lookup gives null: for this type the slot's content
    // is not what is returned.
    EXPECT_EQ(nullptr, GetRenderLoopTempBuffer(loop, kBuiltinRTCurrentActive));
    EXPECT_EQ(&texture, GetRenderLoopTempBuffer(loop, kBuiltinRTDepthNormals));
    // Once the texture is active, the camera returns it for the same type.
    RenderTexture::SetActive(&texture);
    EXPECT_EQ(&texture, camera.GetBuiltinRenderTexture(kBuiltinRTCurrentActive));
    RenderTexture::SetActive(nullptr);
    // The camera answers its target itself.
    EXPECT_EQ(camera.GetCurrentTargetTexture(), camera.GetBuiltinRenderTexture(kBuiltinRTCameraTarget));
    // Both slots are emptied so that the loop does not go on pointing at this test's texture.
    AddRenderLoopTempBuffer(loop, kBuiltinRTDepthNormals, nullptr);
    AddRenderLoopTempBuffer(loop, kBuiltinRTCurrentActive, nullptr);
}

// Batchable draws of one kind and binding go to the kind's multi-draw together; anything else
// draws at once and ends the pending batch.
TEST_F(RenderLoopTest, TheBatchRendererHandsRunsOfBatchableObjectsToTheMultiDraw)
{
    const ChannelAssigns positions = PositionChannels();
    // Equal to positions in content but a different object. The fourth case expects it to end the
    // batch, so bindings are compared by identity and not by content.
    const ChannelAssigns other = PositionChannels();
    // The first three share kind and batchability; alone refuses batching, and skinned is
    // batchable but of another kind.
    RecordingRenderer a(true), b(true), c(true), alone(false), skinned(true, kRendererSkinnedMesh);
    struct Step
    {
        RecordingRenderer* renderer;
        const ChannelAssigns* channels;
    };
    struct Case
    {
        std::vector<Step> steps;
        // Passed on to the multi-draw as its flag; with false the batch still forms and logs
        // "static".
        bool dynamicBatching;
        std::vector<std::string> calls;
    } cases[] = {
        {{{&a, &positions}, {&b, &positions}}, true, {"RenderMultiple 2 dynamic"}},
        {{{&a, &positions}}, true, {"Render"}},
        {{{&a, &positions}, {&alone, &positions}, {&b, &positions}}, true, {"Render", "Render", "Render"}},
        {{{&a, &positions}, {&b, &positions}, {&c, &other}}, true, {"RenderMultiple 2 dynamic", "Render"}},
        {{{&a, &positions}, {&skinned, &positions}, {&c, &positions}}, true, {"Render", "Render", "Render"}},
        {{{&a, &positions}, {&b, &positions}, {&c, &positions}}, false, {"RenderMultiple 3 static"}},
    };
    for (const Case& test : cases)
    {
        RecordingRenderer::s_Calls.clear();
        RenderLoopStats stats;
        {
            // The inner scope ends the batch renderer's life before the log is compared.
            BatchRenderer batch(stats);
            batch.SetDynamicBatchingAllowed(test.dynamicBatching);
            for (const Step& step : test.steps)
                batch.Add(*step.renderer, step.renderer->GetTransformInfo(), 0, step.channels);
            // The last run is still pending after the loop. In the third case, adding alone draws
            // a and then alone, and b is drawn only here, as a plain Render because it is a run of
            // one.
            batch.Flush();
            EXPECT_EQ(0, batch.GetPendingCount());
        }
        EXPECT_EQ(test.calls, RecordingRenderer::s_Calls) << test.steps.size();
    }
}

TEST_F(RenderLoopTest, ConstantCachesWriteTheBuiltInsOnlyWhenTheyChange)
{
    RenderLoopStats stats;
    BatchRenderer batch(stats);
    SHConstantCache shCache(batch, stats);
    SphericalHarmonicsL2 sh;
    // Numbered coefficients make each expected component traceable to its source: the value is the
    // index plus one.
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        sh.sh[i] = (float)(i + 1);
    shCache.Apply(sh);
    // Red coefficients are 1..9, green 10..18, blue 19..27.
    EXPECT_EQ(Vector4f(4, 2, 3, 1 - 7), Builtin("orvex_SHAr"));
    // The linear terms come first, in the order 3, 1, 2, and w is coefficient 0 minus coefficient
    // 6: for green 10 - 16.
    EXPECT_EQ(Vector4f(13, 11, 12, 10 - 16), Builtin("orvex_SHAg"));
    // Coefficients 4 to 7, with the third tripled: for red 3 * 7 = 21.
    EXPECT_EQ(Vector4f(5, 6, 21, 8), Builtin("orvex_SHBr"));
    EXPECT_EQ(Vector4f(23, 24, 75, 26), Builtin("orvex_SHBb"));
    // The last coefficient of each channel, 9, 18 and 27, with w fixed at 1.
    EXPECT_EQ(Vector4f(9, 18, 27, 1), Builtin("orvex_SHC"));
    const int writes = stats.constantWrites;
    shCache.Apply(sh);
    // Applying equal harmonics again must not raise the write count.
    EXPECT_EQ(writes, stats.constantWrites);

    // Lightmap indices 255 and 254 are both unlit: the identity stays written once.
    LightmapSTCache lightmaps(batch, stats);
    RecordingRenderer unlit(true), alsoUnlit(true), lit(true);
    alsoUnlit.m_LightmapIndex = 254;
    lit.m_LightmapIndex = 3;
    lit.m_LightmapTilingOffset = Vector4f(0.5f, 0.5f, 0.25f, 0.0f);
    // Taken after the cache is built, so the identity it starts with is not part of the count.
    const int before = stats.constantWrites;
    lightmaps.Apply(unlit, 0);
    lightmaps.Apply(alsoUnlit, 0);
    EXPECT_EQ(before, stats.constantWrites);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), Builtin("orvex_LightmapST"));
    lightmaps.Apply(lit, 0);
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.25f, 0.0f), Builtin("orvex_LightmapST"));
    // A static batch carries final coordinates: identity again.
    lightmaps.Apply(lit, 7);
    EXPECT_EQ(Vector4f(1, 1, 0, 0), Builtin("orvex_LightmapST"));
    // Two writes in four calls: one for the lit renderer's tiling and offset, and one for the
    // return to the identity.
    EXPECT_EQ(before + 2, stats.constantWrites);
    batch.Flush();
}

// The constant takes the absolute value, so the sign survives only in the keyword. The cases run
// in this order on one context: the second also shows that the percentage keyword is cleared, and
// the third that the crossfade keyword is.
TEST_F(RenderLoopTest, LODFadeSetsTheDeviceValueAndOneKeywordBySign)
{
    Glintwork::ShaderPassContext& context = *Glintwork::g_SharedPassContext;
    const int percentage = keywords::Create("LOD_FADE_PERCENTAGE");
    const int crossfade = keywords::Create("LOD_FADE_CROSSFADE");
    struct Case
    {
        float fade;
        bool percentage, crossfade;
    } cases[] = {{-0.25f, true, false}, {0.5f, false, true}, {0.0f, false, false}};
    for (const Case& c : cases)
    {
        SetupLODFade(GetGfxDevice(), context, c.fade);
        EXPECT_EQ(std::fabs(c.fade), Builtin("orvex_LODFade").x) << c.fade;
        EXPECT_EQ(c.percentage, context.m_Keywords.IsEnabled(percentage)) << c.fade;
        EXPECT_EQ(c.crossfade, context.m_Keywords.IsEnabled(crossfade)) << c.fade;
    }
}

TEST_F(RenderLoopTest, ReplacementEntriesSortByLayerThenKeyThenPriority)
{
    // Bits 4-8 the material ID's bits 1-5, 9-18 the depth's top bits, 19-26 the static batch,
    // 27-31 the sub-shader.
    EXPECT_EQ(0x1Fu << 4, ReplacementSortKey(0x3E, 0.0f, 0, 0));
    // 0x1FE needs nine bits and the field has eight, so the top bit is dropped and 0xFE remains.
    EXPECT_EQ(0xFEu << 19, ReplacementSortKey(0, 0.0f, 0x1FE, 0));
    EXPECT_EQ(3u << 27, ReplacementSortKey(0, 0.0f, 0, 3));
    // 2.0f is 0x40000000: its bits 22-31 are 0x100.
    EXPECT_EQ(0x100u << 9, ReplacementSortKey(0, 2.0f, 0, 0));
    // Nearer (smaller positive depth) first among otherwise equal entries.
    EXPECT_LT(ReplacementSortKey(2, 1.0f, 0, 0), ReplacementSortKey(2, 8.0f, 0, 0));

    // The entry a has the larger sortingKey but the smaller sortKey and still ends up last, so
    // sortingKey is compared first. Entries b and c tie on both, and c's higher priority puts it
    // ahead.
    RODataReplacement a = {}, b = {}, c = {};
    a.sortingKey = 0x80008001u;
    b.sortingKey = 0x80008000u;
    b.sortKey = 5;
    c.sortingKey = 0x80008000u;
    c.sortKey = 5;
    c.distanceSortPriority = 2;
    std::vector<RODataReplacement> entries = {a, b, c};
    std::sort(entries.begin(), entries.end(), ROSorterReplacement());
    EXPECT_EQ(2, entries[0].distanceSortPriority);
    EXPECT_EQ(0x80008000u, entries[1].sortingKey);
    EXPECT_EQ(0x80008001u, entries[2].sortingKey);
}

// A renderer with an empty slot: the replacement pass draws both slots, the default material for
// the empty one; the depth pass only the one that resolves, and nothing of a renderer that only
// casts shadows.
TEST_F(RenderLoopTest, ReplacementAndDepthPassesChooseTheirObjects)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    // The passes below take no camera argument, so the current one is set here.
    GetRenderManager().SetCurrentCamera(&camera);
    Shader& caster = NewShader("Shader \"Caster\" { SubShader { Pass { Color (1,0,0,1) }"
                               " Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Color (1,1,1,1) } } }");
    // Not batchable, so each draw logs an entry of its own and the size of the log is the number
    // of draws.
    RecordingRenderer renderer(false);
    renderer.m_Materials = {PPtr<Orvex::Material>(&NewMaterial(caster)), PPtr<Orvex::Material>()};
    dynamic_array<VisibleNode> nodes(kMemTempAlloc);
    // The node is filled in by hand, without culling, so the passes see exactly this one renderer.
    VisibleNode node;
    node.worldMatrix = Matrix4x4f::identity;
    node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    node.renderer = &renderer;
    node.lodFade = 0.0f;
    node.reachedByOffscreenLights = false;
    nodes.push_back(node);

    Shader& green = NewShader("Shader \"Green\" { SubShader { Pass { Color (0,1,0,1) } } }");
    Glintwork::ShaderPassContext& context = *Glintwork::g_SharedPassContext;
    RecordingRenderer::s_Calls.clear();
    RenderSceneShaderReplacement(nodes, &green, "", context);
    EXPECT_EQ(2u, RecordingRenderer::s_Calls.size());

    RecordingRenderer::s_Calls.clear();
    // No replacement shader: the depth pass has to use the materials' own, which is why the first
    // slot's shader has a ShadowCaster pass.
    const ShaderReplaceData none = {nullptr, -1};
    RenderSceneDepthPass(nodes, none, false, context);
    EXPECT_EQ(1u, RecordingRenderer::s_Calls.size());

    renderer.m_CastShadows = 3;
    RecordingRenderer::s_Calls.clear();
    RenderSceneDepthPass(nodes, none, false, context);
    EXPECT_TRUE(RecordingRenderer::s_Calls.empty());
    RenderSceneShaderReplacement(nodes, &green, "", context);
    // The same change that empties the depth pass leaves the replacement pass at two draws.
    EXPECT_EQ(2u, RecordingRenderer::s_Calls.size());
}
} // namespace
