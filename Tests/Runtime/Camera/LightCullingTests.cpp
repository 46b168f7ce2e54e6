/*
 * Checks which lights a camera cull keeps, how it orders them and which of them reach each object,
 * and then how an object's lights are split into per-pixel, per-vertex and spherical harmonics
 * (SH) lighting. The first tests run real culls and read the active lights and per-object lists
 * from the results; jobs fill the per-object lists, so these are read only after a sync. The
 * forward tests skip the cull, build the active lights by hand and read back a block that the
 * light manager writes into a byte buffer. References to that block last only until the buffer is
 * filled again.
 */
#include "Runtime/Camera/LightCulling.h"

#include "Runtime/Camera/Culling/PerObjectLightCulling.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/GI/LightProbeSampling.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"
#include "Tests/Runtime/Camera/StubRenderer.h"

#include <cstring>
#include <vector>

namespace
{
class LightCullingTest : public CameraSceneGLTest
{
  protected:
    // A light on a game object of its own at that position, facing +z.
    static Light& NewLight(int type, const Vector3f& position, float intensity = 1.0f, float range = 10.0f)
    {
        // The casts below rely on the order of these names: the transform is component 0 and the
        // light component 1.
        Orvex::GameObject& go = CreateGameObject("Light", "Transform", "Light", nullptr);
        static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(position);
        Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
        // Comes before the setters, since a reset after them would undo the values of the test.
        light.Reset();
        light.SetType(type);
        light.SetIntensity(intensity);
        light.SetRange(range);
        light.AwakeFromLoad(kAwakeFromLoadDefault);
        light.TransformChanged();
        return light;
    }
    // The camera at the origin looking down +z, far plane at 20.
    static Camera& NewView()
    {
        Camera& camera = NewCamera(Vector3f(0.0f, 0.0f, 0.0f));
        // The off-screen cases measure their distance from this plane: a light at z = 23 is 3
        // units past it.
        camera.SetFar(20.0f);
        return camera;
    }
    static std::vector<Light*> LightsOf(const ActiveLights& active)
    {
        // Keeps the order of the active lights, so a test can check the sorting by comparing
        // vectors.
        std::vector<Light*> lights;
        for (const ActiveLight& light : active.lights)
            lights.push_back(light.light);
        return lights;
    }
};

TEST_F(LightCullingTest, TheMainLightIsTheFirstOfTheBrightestImportantDirectionalLights)
{
    Camera& camera = NewView();
    Light& first = NewLight(kLightDirectional, Vector3f(0, 0, 0));
    Light& second = NewLight(kLightDirectional, Vector3f(0, 0, 0));
    // Brighter, but not important: never the main light.
    Light& unimportant = NewLight(kLightDirectional, Vector3f(0, 0, 0), 3.0f);
    // At intensity 3 it would lead on brightness alone; instead it comes after both lights of
    // intensity 1.
    unimportant.SetRenderMode(kLightNotImportant);
    // Dimmer than 0.001: skipped.
    NewLight(kLightDirectional, Vector3f(0, 0, 0), 0.0f);
    CullResults results;
    camera.Cull(results);
    const ActiveLights& active = results.activeLights;
    EXPECT_TRUE(active.hasMainLight);
    // The light of intensity 0 is not counted.
    EXPECT_EQ(3, active.numDirLights);
    // The first two are equally bright, and the one created first stays ahead.
    EXPECT_EQ((std::vector<Light*>{&first, &second, &unimportant}), LightsOf(active));
    // A directional light covers the full width of the screen.
    EXPECT_EQ(1.0f, active.lights[0].screenRect.width);

    // With shadows, the second is sixteen times brighter and leads; it gets a shadowed entry.
    second.SetShadows(1);
    CullResults shadowed;
    camera.Cull(shadowed);
    // The order has changed without any change of intensity: casting shadows is enough to pass the
    // equally bright first light.
    EXPECT_EQ(&second, shadowed.activeLights.lights[0].light);
    EXPECT_TRUE(shadowed.activeLights.hasShadowedDirectionalLight);
    ASSERT_EQ(1u, shadowed.shadowedLights.size());
    // The active light points into the shadowedLights of the same results, so the pointer is good
    // only as long as that array is.
    EXPECT_EQ(&shadowed.shadowedLights[0], shadowed.activeLights.lights[0].shadowedLight);
    // This search does not go through the cull results, yet it has to agree with them and also
    // pass over the brighter unimportant light.
    EXPECT_EQ(&second, FindBrightestDirectionalLight(false));
}

TEST_F(LightCullingTest, LocalLightsSortIntoOnAndOffScreenKinds)
{
    Camera& camera = NewView();
    // In front of the camera: on screen with a rectangle.
    Light& front = NewLight(kLightPoint, Vector3f(0.0f, 0.0f, 5.0f), 1.0f, 2.0f);
    // Beyond the far plane by one and a half radii: off screen, fade 0.5.
    Light& beyond = NewLight(kLightPoint, Vector3f(0.0f, 0.0f, 23.0f), 1.0f, 2.0f);
    // Beyond it by two radii: dropped.
    NewLight(kLightPoint, Vector3f(0.0f, 0.0f, 24.5f), 1.0f, 2.0f);
    Light& spot = NewLight(kLightSpot, Vector3f(0.0f, 0.0f, 2.0f), 1.0f, 4.0f);
    // Behind the camera: its sphere touches the frustum but no part of it projects in front.
    Light& behind = NewLight(kLightPoint, Vector3f(0.0f, 0.0f, -2.5f), 1.0f, 2.0f);
    CullResults results;
    camera.Cull(results);
    const ActiveLights& active = results.activeLights;
    EXPECT_EQ(0, active.numDirLights);
    EXPECT_EQ(1, active.numSpotLights);
    EXPECT_EQ(1, active.numPointLights);
    // The counts describe consecutive runs of the list: the spot light at index 0, the on-screen
    // point light at 1 and the off-screen point lights at 2 and 3.
    EXPECT_EQ(0, active.numOffScreenSpotLights);
    EXPECT_EQ(2, active.numOffScreenPointLights);
    ASSERT_EQ((std::vector<Light*>{&spot, &front, &beyond, &behind}), LightsOf(active));
    // Being off screen does not lower the fade by itself; the light behind the camera keeps 1.
    EXPECT_EQ(1.0f, active.lights[3].visibilityFade);
    EXPECT_TRUE(active.lights[3].isOffscreen);
    const ActiveLight& onScreen = active.lights[1];
    EXPECT_TRUE(onScreen.onScreen);
    EXPECT_FALSE(onScreen.isOffscreen);
    EXPECT_GT(onScreen.screenRect.width, 0.0f);
    // The right edge may reach the screen's edge at 1 but not pass it, apart from rounding.
    EXPECT_LE(onScreen.screenRect.x + onScreen.screenRect.width, 1.0f + 1e-6f);
    EXPECT_EQ(1.0f, onScreen.visibilityFade);
    const ActiveLight& off = active.lights[2];
    EXPECT_TRUE(off.isOffscreen);
    // The light is 3 units past the far plane with a range of 2, which is 1.5 radii: half way
    // between one radius and the two at which a light is dropped.
    EXPECT_NEAR(0.5f, off.visibilityFade, 1e-5f);
    // An off-screen light has no rectangle, so its width stays 0.
    EXPECT_EQ(0.0f, off.screenRect.width);
    // Reaching past the far plane from within 1.27 radii.
    EXPECT_TRUE(off.intersectsFar);
    // For the light in front, 5 + 1.27 × 2 = 7.54, far short of the plane at 20.
    EXPECT_FALSE(onScreen.intersectsFar);
}

TEST_F(LightCullingTest, PerObjectListsPutTheImportantLightFirstWithOneOffsetPerNodeAndTheTotal)
{
    Camera& camera = NewCamera(Vector3f(0.0f, 0.0f, -3.0f));
    NewQuad(0.0f);
    NewQuad(0.2f);
    // The quads were only just created, so the renderers are brought up to date before the cull
    // looks at them.
    Renderer::UpdateAllRenderersInternal();
    Light& near = NewLight(kLightPoint, Vector3f(0.0f, 0.0f, -0.5f), 1.0f, 5.0f);
    Light& important = NewLight(kLightPoint, Vector3f(3.0f, 0.0f, -1.0f), 1.0f, 10.0f);
    // This light is farther from the quads than the other one, so only its render mode can put it
    // first.
    important.SetRenderMode(kLightImportant);
    CullResults results;
    camera.Cull(results);
    // Waits for the jobs that fill the per-object lists; sizes and contents must not be read
    // before.
    SyncFenceCullResults(results);
    ASSERT_EQ(2u, results.nodes.size());
    // One offset more than there are nodes: the lights of node k are the entries from offsets[k]
    // up to, but not including, offsets[k + 1]. Two lights on each of two nodes give 0, 2 and 4,
    // the last being the total.
    ASSERT_EQ(3u, results.perObjectLightOffsets.size());
    EXPECT_EQ(0u, results.perObjectLightOffsets[0]);
    EXPECT_EQ(2u, results.perObjectLightOffsets[1]);
    EXPECT_EQ(4u, results.perObjectLightOffsets[2]);
    ASSERT_EQ(4u, results.perObjectLights.size());
    const ActiveLights& active = results.activeLights;
    // A per-object entry holds an index into the active lights, not a light, so it means nothing
    // without the same results.
    EXPECT_EQ(&important, active.lights[(size_t)results.perObjectLights[0].lightIndex].light);
    EXPECT_EQ(&near, active.lights[(size_t)results.perObjectLights[1].lightIndex].light);
    // The important mode adds a large bias to the importance, which keeps such a light ahead of
    // automatic ones.
    EXPECT_GT(results.perObjectLights[0].importance, 1000.0f);
    EXPECT_FALSE(results.nodes[0].reachedByOffscreenLights);

    // Ranges are never below nodes × lights / 500 + 1, in 64 bits.
    EXPECT_EQ(1, CalculatePerObjectLightsMinNodesPerJob(100, 3));
    // 1000 × 16 / 500 = 32, plus 1.
    EXPECT_EQ(33, CalculatePerObjectLightsMinNodesPerJob(1000, 16));
    // 2^40 × 1000 / 500 is 2^41, too large for the result, so it stops at the largest 32-bit int.
    // In 32 bits the node count itself would already be lost.
    EXPECT_EQ(0x7FFFFFFF, CalculatePerObjectLightsMinNodesPerJob((size_t)1 << 40, 1000));
}

TEST_F(LightCullingTest, InTheDeferredPathsOnlyObjectsWithoutADeferredPassGetLights)
{
    Camera& camera = NewCamera(Vector3f(0.0f, 0.0f, -3.0f));
    // One square whose shader has a deferred-shading pass, one whose shader has none.
    const char* const texts[2] = {
        "Shader \"Test/Deferred\" { SubShader { Pass { Tags { \"LightMode\"=\"Deferred\" } } } }",
        "Shader \"Test/Forward\" { SubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" } } } }"};
    MeshRenderer* squares[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        Shader& shader = Produce<Shader>();
        shader.SetScript(texts[i]);
        Orvex::Material& material = Produce<Orvex::Material>();
        material.SetShaderPPtr(PPtr<Shader>(&shader));
        // The squares lie at z = 0 and 0.1, both within reach of the point light at z = -1 with
        // its range of 5, so distance cannot explain a missing light.
        MeshRenderer& renderer = NewQuad((float)i * 0.1f);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(&material), 0);
        squares[i] = &renderer;
    }
    Renderer::UpdateAllRenderersInternal();
    NewLight(kLightPoint, Vector3f(0.0f, 0.0f, -1.0f), 1.0f, 5.0f);
    CullResults results;
    camera.Cull(results);
    // The nodes and active lights of this cull are the input of the direct call below, so its jobs
    // must be done first.
    SyncFenceCullResults(results);
    ASSERT_EQ(2u, results.nodes.size());
    JobFence fence;
    dynamic_array<CulledLight> lights(kMemTempJobAlloc);
    dynamic_array<UInt32> offsets(kMemTempJobAlloc);
    // Builds the lists a second time from the same nodes and lights, into arrays of its own,
    // leaving those in the results alone.
    CullAllPerObjectLights(fence, 3, results.nodes, results.activeLights, lights, offsets);
    // The arrays belong to the job until this wait returns.
    SyncFence(fence);
    ASSERT_EQ(3u, offsets.size());
    for (size_t k = 0; k < 2; ++k)
    {
        // The order of the nodes is not assumed; the renderer tells which square a node stands
        // for.
        const bool deferred = results.nodes[k].renderer == static_cast<BaseRenderer*>(squares[0]);
        // The difference of neighbouring offsets is the node's number of lights: 0 for the square
        // with a deferred pass and 1 for the other.
        EXPECT_EQ(deferred ? 0u : 1u, offsets[k + 1] - offsets[k]) << k;
        EXPECT_FALSE(results.nodes[k].reachedByOffscreenLights);
    }
}

// Forward light choice on hand-made active lights.
class ForwardLightsTest : public LightCullingTest
{
  protected:
    // Fills in by hand the fields a cull would give for a fully visible light. Adding may move the
    // array, so addresses of active lights are taken only after the last call. A test that wants a
    // main light adds it first and sets hasMainLight itself.
    void Add(Light& light)
    {
        ActiveLight entry = {};
        entry.light = &light;
        entry.cullingMask = light.GetCullingMask();
        entry.renderMode = light.GetRenderMode();
        entry.lightType = light.GetType();
        // The same for all lights, so that differences between them come from type, render mode
        // and importance.
        entry.luminance = 1.0f;
        entry.visibilityFade = 1.0f;
        entry.onScreen = true;
        m_Active.lights.push_back(entry);
        if (light.GetType() == kLightDirectional)
            ++m_Active.numDirLights;
    }
    // Entries in the given order with falling importance 10, 9, 8, ...
    const ForwardLightsBlock& Find(int pixelLightCount, UInt32 flags = 0)
    {
        // The block returned by an earlier call lies in the buffer cleared below, so it has to be
        // read before this is called again.
        m_Culled.clear();
        for (size_t i = 0; i < m_Active.lights.size(); ++i)
            m_Culled.push_back(
                CulledLight{(int)i, 10.0f - (float)i + GetRenderModeSortBias(m_Active.lights[i].renderMode)});
        // Brings lights lifted by their render mode to the front, in the falling order the light
        // manager is given; equal importances keep the order in which the lights were added.
        std::stable_sort(m_Culled.begin(), m_Culled.end(),
                         [](const CulledLight& a, const CulledLight& b)
                         { return a.importance > b.importance; });
        FindForwardLightsParams params;
        params.flags = flags;
        params.pixelLightCount = pixelLightCount;
        // With no ambient, any SH value that is not zero must come from a light folded into it.
        params.ambientSH.SetZero();
        m_Buffer.clear();
        GetLightManager().FindForwardLightsForObject(m_Buffer, m_Culled.data(), (unsigned)m_Culled.size(),
                                                     m_Active, m_Node, params);
        // The buffer starts with the block's fixed part, and the pointers returned by GetLights
        // follow it.
        return *reinterpret_cast<const ForwardLightsBlock*>(m_Buffer.data());
    }
    void SetUp() override
    {
        LightCullingTest::SetUp();
        // Clears the whole node, so it has to come before the fields are set.
        std::memset(static_cast<void*>(&m_Node), 0, sizeof(m_Node));
        m_Node.renderer = &m_Renderer;
        // Centre and half size: a unit cube at the origin. With the identity matrix below, the
        // local and world boxes are the same.
        m_Node.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        m_Node.localAABB = m_Node.worldAABB;
        m_Node.worldMatrix.SetIdentity();
    }
    StubRenderer m_Renderer;
    VisibleNode m_Node;
    ActiveLights m_Active;
    std::vector<CulledLight> m_Culled;
    dynamic_array<UInt8> m_Buffer{kMemTempAlloc};
};

static bool IsZero(const SphericalHarmonicsL2& sh)
{
    // An exact comparison is enough, because SH to which nothing was added stays at exactly 0.
    for (float value : sh.sh)
        if (value != 0.0f)
            return false;
    return true;
}

// An object lit by light probes starts its SH from zero instead of the ambient and ends with the
// probe lighting added; a lightmapped one keeps the ambient.
TEST_F(ForwardLightsTest, LightProbesReplaceTheAmbientOfUnlightmappedObjects)
{
    // The slot is global, so the replaced function has to be put back at the end. The checks in
    // between are EXPECTs, which do not leave the test early and skip that step.
    const LightProbeSamplingSlot saved = g_LightProbeSamplingSlot;
    g_LightProbeSamplingSlot.getLightProbeCoefficients = [](BaseRenderer*, const AABB&, SphericalHarmonicsL2& out)
    {
        for (float& value : out.sh)
            value = 0.5f;
        return true;
    };
    FindForwardLightsParams params;
    params.flags = 0;
    params.pixelLightCount = 1;
    params.hasLightProbeTetrahedra = params.lightProbesBaked = true;
    // The probes give 0.5 and the ambient is 2, so each outcome has its own value: 0.5 for probes
    // alone, 2 for the ambient alone, and 2.5 if the two were added together.
    for (float& value : params.ambientSH.sh)
        value = 2.0f;
    // 255 stands for an object without a lightmap and 3 for a lightmapped one.
    for (UInt16 lightmapIndex : {(UInt16)255, (UInt16)3})
    {
        m_Renderer.m_LightProbeUsage = 1;
        m_Renderer.m_LightmapIndex = lightmapIndex;
        // The block is read from the front of the buffer, so the one of the previous pass must be
        // gone.
        m_Buffer.clear();
        // No lights are passed, which leaves the ambient or the probes as the only source of SH.
        GetLightManager().FindForwardLightsForObject(m_Buffer, nullptr, 0, m_Active, m_Node, params);
        const ForwardLightsBlock& block = *reinterpret_cast<const ForwardLightsBlock*>(m_Buffer.data());
        for (float value : block.sh.sh)
            EXPECT_EQ(lightmapIndex == 255 ? 0.5f : 2.0f, value) << lightmapIndex;
    }
    m_Renderer.m_LightmapIndex = 255;
    g_LightProbeSamplingSlot = saved;
}

TEST_F(ForwardLightsTest, FiveVertexCandidatesGiveFourVertexLightsAndOneInSH)
{
    for (int i = 0; i < 5; ++i)
        Add(NewLight(kLightPoint, Vector3f((float)i, 1.0f, 0.0f)));
    const ForwardLightsBlock& block = Find(0);
    EXPECT_EQ(nullptr, block.mainLight);
    EXPECT_EQ(0, block.addLightCount);
    // Four is the limit for vertex lights. The fifth light, with importance 6, goes into the SH.
    EXPECT_EQ(4, block.vertexLightCount);
    EXPECT_FALSE(IsZero(block.sh));
    // The light folded into SH takes no pointer; only the four vertex lights do.
    EXPECT_EQ(sizeof(ForwardLightsBlock) + 4 * sizeof(ActiveLight*), m_Buffer.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(&m_Active.lights[(size_t)i], block.GetLights()[i]);
}

TEST_F(ForwardLightsTest, ImportantLightsGoPerPixelBeyondTheCountAndDirectionalExtrasFoldIntoSH)
{
    Light& sun = NewLight(kLightDirectional, Vector3f(0, 0, 0));
    Light& second = NewLight(kLightDirectional, Vector3f(0, 0, 0));
    Light& important = NewLight(kLightPoint, Vector3f(0, 2, 0));
    important.SetRenderMode(kLightImportant);
    Light& automatic = NewLight(kLightPoint, Vector3f(0, 3, 0));
    Add(sun);
    Add(second);
    Add(important);
    Add(automatic);
    m_Active.hasMainLight = true;
    // The per-pixel count is 0, so an additional pixel light can only come from the important
    // mode.
    const ForwardLightsBlock& block = Find(0);
    // The main light has a field of its own and is not part of addLightCount.
    EXPECT_EQ(&m_Active.lights[0], block.mainLight);
    EXPECT_EQ(1, block.addLightCount);
    EXPECT_EQ(&m_Active.lights[2], block.GetLights()[0]);
    EXPECT_EQ(1, block.vertexLightCount);
    // Additional pixel lights come first in the pointer list and vertex lights directly after
    // them, so the vertex light is at index 1.
    EXPECT_EQ(&m_Active.lights[3], block.GetLights()[1]);
    EXPECT_FALSE(IsZero(block.sh)); // the second directional light

    // A lightmapped object drops every light that is not per-pixel.
    const ForwardLightsBlock& baked = Find(0, FindForwardLightsParams::kLightmapped);
    // This block was written into the same buffer as the first one, which must not be read from
    // here on. The automatic point light and the second directional light are the ones dropped.
    EXPECT_EQ(1, baked.addLightCount);
    EXPECT_EQ(0, baked.vertexLightCount);
    EXPECT_TRUE(IsZero(baked.sh));
}

TEST_F(ForwardLightsTest, TheLastAutomaticPixelLightFadesIntoTheFirstVertexLight)
{
    for (int i = 0; i < 3; ++i)
        Add(NewLight(kLightPoint, Vector3f((float)i, 1.0f, 0.0f)));
    // Importances 10, 9, 8 with two pixel lights: light 1 is the last automatic one, its fade
    // (9 - 8) / (10 - 8 + 0.001); it is listed again as the first vertex light.
    const ForwardLightsBlock& block = Find(2);
    EXPECT_EQ(2, block.addLightCount);
    // 1 / 2.001 is about 0.4998; the small term in the divisor keeps it above zero when the
    // importances are equal.
    EXPECT_NEAR(1.0f / 2.001f, block.lastAddLightFade, 1e-6f);
    ASSERT_EQ(2, block.vertexLightCount);
    // The list reads light 0, light 1, light 1, light 2: two pixel lights, then two vertex lights
    // with the fading one repeated.
    EXPECT_EQ(block.GetLights()[1], block.GetLights()[2]);
    EXPECT_EQ(&m_Active.lights[2], block.GetLights()[3]);
}

TEST_F(ForwardLightsTest, SetupForwardBaseLightsWritesTheVertexAndMainLightValues)
{
    Light& sun = NewLight(kLightDirectional, Vector3f(0, 0, 0));
    Light& point = NewLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f), 1.0f, 10.0f);
    point.SetColor(ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    Add(sun);
    Add(point);
    m_Active.hasMainLight = true;
    // With no per-pixel lights allowed, the automatic point light ends up as the only vertex
    // light, and the sun is the main light.
    const ForwardLightsBlock& block = Find(0);
    ASSERT_EQ(1, block.vertexLightCount);
    // Writes to the device's built-in parameters and the shared pass keywords, which the checks
    // below read back.
    LightManager::SetupForwardBaseLights(block);
    const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    const Vector4f color = values.GetVectorParam(kShaderVecLightColor0);
    // Vertex light colours are written at twice their value: (1, 0.5, 0) becomes (2, 1, 0).
    EXPECT_FLOAT_EQ(2.0f, color.x);
    EXPECT_FLOAT_EQ(1.0f, color.y);
    EXPECT_FLOAT_EQ(0.0f, color.z);
    // The slot after the last vertex light is written as black, so nothing remains there from an
    // earlier object.
    EXPECT_EQ(0.0f, values.GetVectorParam((BuiltinShaderVectorParam)(kShaderVecLightColor0 + 1)).x);
    // Positions are stored by axis: one vector holds the x of up to four lights, the next the y
    // and the next the z. Light 0 is the x component of each.
    EXPECT_EQ(1.0f, values.GetVectorParam(kShaderVec4LightPosX0).x);
    EXPECT_EQ(2.0f, values.GetVectorParam(kShaderVec4LightPosY0).x);
    EXPECT_EQ(3.0f, values.GetVectorParam(kShaderVec4LightPosZ0).x);
    const Vector4f atten = values.GetVectorParam(kShaderVec4LightAtten0);
    EXPECT_FLOAT_EQ(0.25f, atten.x);
    EXPECT_EQ(1.0f, atten.y);
    EXPECT_TRUE(Glintwork::g_SharedPassContext->m_Keywords.IsEnabled(keywords::kVertexLightOn));
    // The main light: its colour, and the way towards it (the transform's -z) with w 0.
    EXPECT_EQ(1.0f, values.GetVectorParam(kShaderVecPixelLightColor0).x);
    const Vector4f towards = values.GetVectorParam(kShaderVecWorldSpaceLightPos0);
    EXPECT_FLOAT_EQ(-1.0f, towards.z);
    // A w of 0 marks the vector as a direction rather than a position.
    EXPECT_EQ(0.0f, towards.w);
    EXPECT_TRUE(Glintwork::g_SharedPassContext->m_Keywords.IsEnabled(keywords::kDirectional));
}
} // namespace
