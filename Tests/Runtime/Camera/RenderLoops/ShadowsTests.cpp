/*
 * Checks shadow rendering from its separate calculations up to whole frames. The first tests need
 * no scene: map sizes, caster sorting and the blur scale come from numbers alone. The next group
 * edits the current quality level and calls the shadow functions, which take the level from the
 * installed manager and leave keywords in the shared pass context. The last group renders a floor,
 * a cube and a sun into a 64 by 64 target and compares pixels, or renders a single light's map
 * from culled casters. Changed capabilities are restored on leaving a test, and pooled maps have
 * to go back to the buffer manager.
 */
#include "Runtime/Camera/ScreenSpaceShadows.h"
#include "Runtime/Camera/ShadowRendering.h"
#include "Runtime/Camera/Shadows.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/BuiltinShaderSources.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// The caps these tests change, put back afterwards.
struct SavedCaps
{
    // Copied when the object is made, so it must be declared before a test changes a capability.
    GraphicsCaps saved = gGraphicsCaps;
    // Runs on an early return too, so a failed ASSERT does not leave changed capabilities to later
    // tests.
    ~SavedCaps() { gGraphicsCaps = saved; }
};

// The map sizes of the size table, with the video memory injected.
TEST(ShadowMapSizeTest, ByLightTypeMemoryCascadesAndShift)
{
    SavedCaps caps;
    // Above the largest size in the table, 4096, so these two device limits do not affect the
    // results and the video memory does the limiting.
    gGraphicsCaps.maxRenderTextureSize = 8192;
    gGraphicsCaps.maxCubeMapSize = 8192;
    struct Case
    {
        int type;
        float videoMB;
        float rectW, rectH; // the light's screen rectangle
        // The shift halves the finished size once per step: 4096 >> 3 = 512.
        int cascades, shift;
        int width, height;
    } cases[] = {
        {kLightDirectional, 256.0f, 1, 1, 1, 0, 2048, 2048},  // NP(3891) = 4096, limited under 480 MB
        {kLightDirectional, 1024.0f, 1, 1, 1, 0, 4096, 4096}, // not limited from 480 MB
        {kLightDirectional, 256.0f, 1, 1, 2, 0, 2048, 1024},  // two cascades side by side
        {kLightDirectional, 1024.0f, 1, 1, 4, 2, 1024, 1024}, // shift 2: 4096 >> 2
        {kLightDirectional, 1024.0f, 1, 1, 1, 3, 512, 512},
        {kLightSpot, 256.0f, 0.5f, 0.25f, 1, 0, 1024, 1024},  // NP(2 x 512) = 1024, limit 1024
        {kLightSpot, 1024.0f, 0.01f, 0.01f, 1, 3, 16, 16},    // NP(20) >> 3 = 4: the lower limit
        {kLightPoint, 256.0f, 1, 1, 1, 0, 512, 512},          // NP(1024) limited to 512
        {kLightPoint, 1024.0f, 1, 1, 1, 0, 1024, 1024},
        {kLightArea, 1024.0f, 1, 1, 1, 0, 128, 128},
    };
    for (const Case& c : cases)
    {
        // Set per case, since the limits depend on which side of a memory threshold the value
        // lies.
        gGraphicsCaps.videoMemoryMB = c.videoMB;
        int width = 0, height = 0;
        // The rectangle is a fraction of a 1024 by 768 screen. The first spot case covers 512 by
        // 192 pixels and goes by the longer side, 512; the second covers about 10, doubled to 20,
        // which rounds up to 32 before the shift.
        CalculateShadowMapSize(c.type, c.rectW, c.rectH, 1024.0f, 768.0f, c.cascades, c.shift, width, height);
        EXPECT_EQ(c.width, width) << c.type << " " << c.videoMB << " " << c.shift;
        EXPECT_EQ(c.height, height) << c.type << " " << c.videoMB << " " << c.shift;
    }
}

TEST(ShadowCasterSortTest, DepthOfTheCentreAndTwoSidedLast)
{
    Matrix4x4f projection, flip;
    projection.SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    // The projection looks along -z; mirroring z first lets the test use points with positive z in
    // front of the eye.
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    const Matrix4x4f clip = projection * flip; // the view looks along +z from the origin
    // Between the eye and the near plane: 0.
    EXPECT_EQ(0u, CalculateShadowCasterSortDepth(clip, Vector3f(0.0f, 0.0f, 0.5f)));
    // Beyond the far plane at 100 the depth stays at 16383, the largest 14-bit value.
    EXPECT_EQ(16383u, CalculateShadowCasterSortDepth(clip, Vector3f(0.0f, 0.0f, 500.0f)));
    // Points between the planes must fall strictly inside the range, and the farther one must get
    // the larger value.
    const UInt32 middle = CalculateShadowCasterSortDepth(clip, Vector3f(0.0f, 0.0f, 10.0f));
    EXPECT_GT(middle, 0u);
    EXPECT_LT(middle, 16383u);
    EXPECT_LT(middle, CalculateShadowCasterSortDepth(clip, Vector3f(0.0f, 0.0f, 20.0f)));

    // Two-sided entries carry the top bit of key 1: after every one-sided entry.
    std::vector<CompactCasterSortData> entries = {{5u, 0x80000001u, 0, 0},
                                                  {1u, 0x7FFFFFFFu, 1, 1},
                                                  {9u, 0x80000000u, 2, 2},
                                                  {2u, 0x00000003u, 3, 3},
                                                  {1u, 0x00000003u, 4, 4}};
    std::sort(entries.begin(), entries.end(), CompactShadowCasterKeySorter());
    // Key 1, the second number of an entry, decides first and key 0 breaks ties. Casters 4 and 3
    // share key 1 and are ordered by 1 before 2; caster 1 has the largest one-sided key; casters 2
    // and 0 have the top bit set and come last, although caster 1's key 0 is as small as caster
    // 4's.
    const int order[] = {4, 3, 1, 2, 0};
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(order[i], entries[i].casterIndex) << i;
}

TEST(ScreenSpaceShadowsTest, TheBlurScaleFollowsTheWindowArea)
{
    EXPECT_FLOAT_EQ(8.0f, CalculateScreenShadowBlurScale(4.0f, 1280.0f, 960.0f)); // 4 clamped to 2
    // A window of 640 by 480 is the reference, with a factor of 1.
    EXPECT_FLOAT_EQ(4.0f, CalculateScreenShadowBlurScale(4.0f, 640.0f, 480.0f));
    // A quarter of the reference area would give 0.25; the factor does not fall below 1.
    EXPECT_FLOAT_EQ(4.0f, CalculateScreenShadowBlurScale(4.0f, 320.0f, 240.0f));
    // 960 * 480 is 1.5 times the reference area, so 4 * 1.5 = 6: the factor follows the area and
    // not the width, and it is not rounded.
    EXPECT_FLOAT_EQ(6.0f, CalculateScreenShadowBlurScale(4.0f, 960.0f, 480.0f));
}

// Quality levels and a device: keywords, splits, parameters, memory and whole frames.
class ShadowsGLTest : public CameraSceneGLTest
{
  protected:
    // The base fixture comes first; the quality settings are then made, reset to their defaults
    // and installed as the manager, because the functions under test take no settings argument.
    void SetUp() override
    {
        CameraSceneGLTest::SetUp();
        m_Quality = &Produce<QualitySettings>();
        m_Quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
    }
    // A reference into the live list of levels, so an assignment through it counts from the next
    // call that reads the quality level.
    QualitySetting& Level() { return m_Quality->GetLevelsForEditing()[(size_t)m_Quality->GetCurrentIndex()]; }
    // Reads the shared context, so a test has to pass that same context to the functions that set
    // keywords.
    static bool On(int keyword) { return Glintwork::g_SharedPassContext->m_Keywords.IsEnabled(keyword); }

    QualitySettings* m_Quality = nullptr;
};

TEST_F(ShadowsGLTest, PSSMSplitsFromTheQualityLevel)
{
    Level().shadowCascade4Split = Vector3f(0.067f, 0.2f, 0.467f);
    Level().shadowCascade2Split = 0.25f;
    // Four cascades have five borders, the near and the far distance included.
    float distances[5], percentages[5];
    // Each border is near + split * (far - near). The first split gives 0.3 + 0.067 * 149.7 =
    // 10.33.
    CalculatePSSMDistances(0.3f, 150.0f, 4, distances, percentages);
    const float expected[5] = {0.3f, 10.33f, 30.24f, 70.21f, 150.0f};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(expected[i], distances[i], 0.01f) << i;
    CalculatePSSMDistances(1.0f, 41.0f, 2, distances, percentages);
    // 1 + 0.25 * (41 - 1) = 11.
    EXPECT_FLOAT_EQ(11.0f, distances[1]);
    EXPECT_FLOAT_EQ(41.0f, distances[2]);
    EXPECT_FLOAT_EQ(1.0f, percentages[2]);
    // A stored 3 is read as 2.
    Level().shadowCascades = 3;
    EXPECT_EQ(2, GetQualityShadowCascades());
}

TEST_F(ShadowsGLTest, KeywordsByLightTypeScreenSpaceAndCascades)
{
    SavedCaps caps;
    // Native maps are switched on here so that the checks for a missing native keyword below
    // depend on the light type and the screen-space path, not on the device.
    gGraphicsCaps.hasNativeShadowMap = true;
    gGraphicsCaps.forwardShadowsFlag = true;
    Glintwork::ShaderPassContext& context = *Glintwork::g_SharedPassContext;
    // Projection 1 is the stable fit, which asks for split spheres, though the point light below
    // must not get them.
    Level().shadowProjection = 1;
    // Starts from the state without shadows, so the first call below also has to clear that
    // keyword.
    SetNoShadowsKeywords(context);
    EXPECT_TRUE(On(keywords::kShadowsOff));

    // A point light without screen space: the cube, never native.
    SetShadowsKeywords(context, kLightPoint, kShadowHard, false, true);
    EXPECT_TRUE(On(keywords::kShadowsCube));
    EXPECT_FALSE(On(keywords::kShadowsNative));
    // Choosing a shadow type must also remove the keyword that says there are no shadows.
    EXPECT_FALSE(On(keywords::kShadowsOff));
    EXPECT_FALSE(On(keywords::kShadowsSplitSpheres));
    // A spot light samples its depth map natively.
    SetShadowsKeywords(context, kLightSpot, kShadowSoft, false, false);
    EXPECT_TRUE(On(keywords::kShadowsDepth));
    EXPECT_TRUE(On(keywords::kShadowsNative));
    EXPECT_FALSE(On(keywords::kShadowsSoft)); // soft not allowed
    // A directional light in screen space with stable fit: split spheres, not native while the
    // device collects in screen space.
    SetShadowsKeywords(context, kLightDirectional, kShadowSoft, true, true);
    EXPECT_TRUE(On(keywords::kShadowsScreen));
    EXPECT_TRUE(On(keywords::kShadowsSoft));
    EXPECT_TRUE(On(keywords::kShadowsSplitSpheres));
    EXPECT_FALSE(On(keywords::kShadowsNative));
    // The spot light's call left this keyword on, so the directional call has to clear it.
    EXPECT_FALSE(On(keywords::kShadowsDepth));

    ShadowCullData cull;
    // The cull data is only needed to construct the camera data; the test itself sets nothing but
    // the cascade count.
    std::memset(static_cast<void*>(&cull), 0, sizeof(cull));
    ShadowCameraData data(cull);
    Matrix4x4f matrices[4];
    for (Matrix4x4f& m : matrices)
        m.SetIdentity();
    // Cascade 1 gets half the x scale of cascade 0, so its relative scale must come out as 1 / 0.5
    // = 2.
    matrices[1].Get(0, 0) = 0.5f;
    // Four comes last on purpose: the scales read after the loop belong to a set of four cascades.
    // Going from 1 to 2 also shows that the single-cascade keyword is cleared again.
    for (int count : {1, 2, 4})
    {
        data.cascadeCount = count;
        SetCascadedShadowShaderParams(matrices, data, context);
        EXPECT_EQ(count == 1, On(keywords::kShadowsSingleCascade)) << count;
    }
    int index = -1;
    ASSERT_TRUE(IsVectorBuiltinParam("orvex_ShadowCascadeScales", &index));
    const Vector4f scales =
        GetGfxDevice().GetBuiltinParamValues().GetVectorParam((BuiltinShaderVectorParam)index);
    // The component y belongs to cascade 1 and z to cascade 2, whose matrix is still the identity.
    EXPECT_NEAR(2.0f, scales.y, 1e-5f);
    EXPECT_NEAR(1.0f, scales.z, 1e-5f);
}

TEST_F(ShadowsGLTest, AvailabilitySoftShadowsAndTheFade)
{
    SavedCaps caps;
    Level().shadows = 1;
    Level().shadowDistance = 40.0f;
    // Compared with the platform's own answer, so the test also holds on a device without shadows.
    EXPECT_EQ(CheckPlatformSupportsShadows(), ShouldUseShadows(true));
    EXPECT_FALSE(GetSoftShadowsEnabled()); // hard only
    Level().shadows = 2;
    gGraphicsCaps.disableSoftShadows = false;
    EXPECT_TRUE(GetSoftShadowsEnabled());
    Level().shadowDistance = 0.0f;
    // A shadow distance of zero turns soft shadows off although the level still allows them.
    EXPECT_FALSE(GetSoftShadowsEnabled());
    EXPECT_FALSE(ShouldUseShadows(true));
    // With false the distance is not considered, so the zero that fails the check above does not
    // matter here.
    EXPECT_EQ(CheckPlatformSupportsShadows(), ShouldUseShadows(false));
    Level().shadows = 0;
    // A level without shadows refuses even when the distance is left out.
    EXPECT_FALSE(ShouldUseShadows(false));

    Camera& camera = NewCamera(Vector3f(0.0f, 0.0f, 0.0f));
    camera.SetFar(100.0f);
    Vector4f fade;
    CalculateLightShadowFade(camera, 0.75f, 50.0f, 50.0f, fade);
    // The first component is one minus the strength: 1 - 0.75.
    EXPECT_FLOAT_EQ(0.25f, fade.x);
    // The far plane at 100 over the distance of 50.
    EXPECT_FLOAT_EQ(2.0f, fade.y);
    // The last two components are the slope and offset of a line over the distance. From 0 at 40
    // to 1 at 50 they are 0.1 and -4.
    EXPECT_NEAR(0.0f, 40.0f * fade.z + fade.w, 1e-5f); // starts 0.2 D before the end
    EXPECT_NEAR(1.0f, 50.0f * fade.z + fade.w, 1e-5f);
    CalculateLightShadowFade(camera, 1.0f, 50.0f, 0.0f, fade);
    // A fade distance of zero makes the ratio infinite; the offset is then 1.
    EXPECT_TRUE(std::isinf(fade.y));
    EXPECT_EQ(1.0f, fade.w);

    // Close fit: the fade distance is the shadow distance and the type 0.
    Level().shadowDistance = 30.0f;
    Level().shadowProjection = 0;
    float distance = 0.0f, fadeDistance = 0.0f;
    Vector4f centre;
    // The return value says whether the spherical fade is used, and it agrees with the type stored
    // in w.
    EXPECT_FALSE(CalculateLightShadowCenterAndType(camera, centre, distance, fadeDistance));
    EXPECT_FLOAT_EQ(30.0f, fadeDistance);
    EXPECT_EQ(0.0f, centre.w);
    Level().shadowProjection = 1;
    EXPECT_TRUE(CalculateLightShadowCenterAndType(camera, centre, distance, fadeDistance));
    EXPECT_EQ(1.0f, centre.w);
    // The stable fit fades on a sphere that is smaller than the full shadow distance.
    EXPECT_LT(fadeDistance, 30.0f); // the sphere's radius (1 - offset) D
}

// The map halves while it does not fit 30 % of the free memory, down to nothing.
TEST_F(ShadowsGLTest, AMapHalvesUnderMemoryPressureDownToNull)
{
    SavedCaps caps;
    struct Case
    {
        // The free memory wanted for the case, not the device's total.
        float videoMB;
        int width, height; // after the fit; 0 for none
    } cases[] = {{1024.0f, 2048, 2048}, {20.0f, 1024, 1024}, {1.0f, 256, 256}, {0.0001f, 0, 0}};
    // Render textures alive at this point already take some memory, so their size is read once and
    // added to each case.
    const SInt64 used = GetGfxDevice().GetRenderTextureMemory();
    for (const Case& c : cases)
    {
        // Adding the used megabytes leaves exactly videoMB free. With 20 MB free the limit is 6
        // MB: 2048 by 2048 exceeds it even at two bytes a texel (8 MB), while 1024 by 1024 fits
        // even at four (4 MB).
        gGraphicsCaps.videoMemoryMB = c.videoMB + (float)used / (1024.0f * 1024.0f);
        // The size is passed by reference and halved in place, so it starts again at 2048 for each
        // case.
        int width = 2048, height = 2048;
        const bool fits = FitShadowMapToMemory(width, height, kRTFormatDepth, false);
        EXPECT_EQ(c.width != 0, fits) << c.videoMB;
        // When nothing fits, only the return value counts and the size left behind is not checked.
        if (c.width != 0)
        {
            EXPECT_EQ(c.width, width) << c.videoMB;
            EXPECT_EQ(c.height, height) << c.videoMB;
        }
    }
}

// Lit in the base pass by the main light times the screen-space shadow, with a shadow-caster pass.
const char kShadowedLitShader[] =
    "Shader \"Test/Shadowed Lit\" {\n"
    "  SubShader {\n"
    "    Pass { Tags { \"LightMode\"=\"ForwardBase\" } Cull Off Program \"vp\" {"
    " SubProgram { \"!!GLSL#version 120\n"
    "varying vec3 n;\n"
    "#ifdef VERTEX\n"
    "uniform mat4 _Object2World;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " n = (_Object2World * vec4(gl_Normal, 0.0)).xyz; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _WorldSpaceLightPos0; uniform vec4 _LightColor0; uniform vec4 orvex_SHAr;\n"
    "void main() { gl_FragColor = vec4(_LightColor0.rgb * max(0.0, dot(normalize(n), _WorldSpaceLightPos0.xyz))"
    " + orvex_SHAr.www, 1.0); }\n"
    "#endif\n"
    "\" }"
    " SubProgram { Keywords { \"SHADOWS_SCREEN\" } \"!!GLSL#version 120\n"
    "varying vec3 n;\n"
    "varying vec4 sp;\n"
    "#ifdef VERTEX\n"
    "uniform mat4 _Object2World;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " n = (_Object2World * vec4(gl_Normal, 0.0)).xyz; sp = gl_Position; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _WorldSpaceLightPos0; uniform vec4 _LightColor0; uniform vec4 orvex_SHAr;\n"
    "uniform sampler2D _ShadowMapTexture;\n"
    "void main() { float s = texture2D(_ShadowMapTexture, sp.xy / sp.w * 0.5 + 0.5).r;"
    " gl_FragColor = vec4(_LightColor0.rgb * max(0.0, dot(normalize(n), _WorldSpaceLightPos0.xyz)) * s"
    " + orvex_SHAr.www, 1.0); }\n"
    "#endif\n"
    "\" } } }\n"
    "    Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "#ifdef VERTEX\n"
    "uniform vec4 orvex_LightShadowBias;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " gl_Position.z += orvex_LightShadowBias.x * gl_Position.w; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = vec4(0.0); }\n"
    "#endif\n"
    "\" } } }\n"
    "  }\n"
    "}\n";

// Adds what a whole frame needs: the buffer pool, a flat ambient light, a script mapper for
// built-in shaders and the lit test shader. The scene helpers below build on these.
class ShadowFrameGLTest : public ShadowsGLTest
{
  protected:
    // The parent's SetUp has to come first, because Level() works on the quality settings it
    // installs.
    void SetUp() override
    {
        ShadowsGLTest::SetUp();
        RenderBufferManager::InitRenderBufferManager();
        RenderSettings& settings = Produce<RenderSettings>();
        settings.Reset();
        settings.SetAmbientMode(RenderSettings::kAmbientFlat);
        settings.SetAmbientSkyColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
        // Called after the mode and the colour are set, so that the probe is worked out from them;
        // the test shader adds the ambient light from the w component of orvex_SHAr.
        settings.UpdateFinalAmbientProbe();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, &settings);
        m_Mapper = &Produce<ScriptMapper>();
        // The mapper is installed without the collector shader. A test that needs screen-space
        // shadows adds it through RegisterCollector.
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        m_Shader = &Produce<Shader>();
        m_Shader->SetScript(kShadowedLitShader);
        Level().shadows = 1;
        // The camera stands about 8.5 units from the origin, so the checked floor points lie well
        // within 20 units.
        Level().shadowDistance = 20.0f;
        Level().shadowProjection = 1;
        Level().shadowCascades = 1;
        Level().shadowResolution = 3;
    }
    void TearDown() override
    {
        // The pool is emptied before its manager is destroyed, and both go before the parent's
        // tear-down, the reverse of SetUp.
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        ShadowsGLTest::TearDown();
    }
    // A box of the given centre and size drawn with the shadowed shader: 24 vertices, one normal
    // per face.
    MeshRenderer& NewBox(const Vector3f& centre, const Vector3f& size)
    {
        Mesh& mesh = Produce<Mesh>();
        std::vector<Vector3f> positions, normals;
        std::vector<UInt32> indices;
        // Two sides on three axes give the six faces. Vertices are not shared between faces,
        // because a corner needs a different normal for each face it belongs to.
        for (int axis = 0; axis < 3; ++axis)
            for (float side : {-1.0f, 1.0f})
            {
                Vector3f n(0, 0, 0);
                n[axis] = side;
                // Any axis at right angles to the normal will do for u; the cross product then
                // gives the second edge direction of the face.
                const Vector3f u = axis == 0 ? Vector3f(0, 1, 0) : Vector3f(1, 0, 0);
                const Vector3f v = Cross(n, u);
                // Read before the four corners are added, so it is the index of the face's first
                // vertex.
                const UInt32 base = (UInt32)positions.size();
                for (int k = 0; k < 4; ++k)
                {
                    // The corners go round the face: (-1,-1), (1,-1), (1,1), (-1,1). That order
                    // lets the triangles 0-1-2 and 0-2-3 cover it.
                    const float a = (k == 0 || k == 3) ? -1.0f : 1.0f, b = (k < 2) ? -1.0f : 1.0f;
                    const Vector3f p = n + u * a + v * b;
                    // The corners run from -1 to 1, so half the size gives the extent. The centre
                    // is part of the vertices, and the object's transform is left alone.
                    positions.push_back(centre + Vector3f(p.x * size.x, p.y * size.y, p.z * size.z) * 0.5f);
                    normals.push_back(n);
                }
                for (UInt32 i : {0u, 1u, 2u, 0u, 2u, 3u})
                    indices.push_back(base + i);
            }
        mesh.SetVertices(positions.data(), (int)positions.size());
        mesh.SetNormals(normals.data(), (int)normals.size());
        mesh.SetIndices(indices.data(), (int)indices.size(), 0, kPrimitiveTriangles);
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        Orvex::GameObject& go = CreateGameObject("Box", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        // Components are indexed in the order of the names given above: 0 the transform, 1 the
        // mesh filter, 2 the renderer.
        static_cast<MeshFilter&>(go.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(&mesh));
        Orvex::Material& material = Produce<Orvex::Material>();
        material.SetShaderPPtr(PPtr<Shader>(m_Shader));
        MeshRenderer& renderer = static_cast<MeshRenderer&>(go.GetComponentAtIndex(2));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(&material), 0);
        // Both sides of each face draw, so the winding of the box does not matter.
        renderer.m_CastShadows = 2;
        return renderer;
    }
    // Reads the frame back and returns the colour where the world point lands. The point must be
    // in view, since the viewport coordinates are not clamped: the centre (0.5, 0.5) becomes pixel
    // (32, 32) at byte (32 * 64 + 32) * 4 = 8320.
    static std::vector<int> PixelOf(const Camera& camera, const Vector3f& world)
    {
        const Vector3f p = camera.WorldToViewportPoint(world);
        const int x = (int)(p.x * 64.0f), y = (int)(p.y * 64.0f);
        const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
        const unsigned char* at = &read[((size_t)y * 64 + (size_t)x) * 4];
        return {at[0], at[1], at[2]};
    }

    // Makes the collector available under the name the renderer looks for. It has to run before
    // the first frame that should show a shadow.
    void RegisterCollector()
    {
        Shader& collector = Produce<Shader>();
        collector.SetScript(kBuiltinCollectShadowsShaderText);
        m_Mapper->AddBuiltinShader("Hidden/Internal-PrePassCollectShadows", PPtr<Shader>(&collector));
    }
    // A plane, a unit cube on it, a camera looking down at 45 degrees and a sun of strength 1
    // shining along (0.6, -0.8, 0) at half intensity.
    Camera& NewScene()
    {
        Camera& camera = NewCamera(Vector3f(0.0f, 6.0f, -6.0f));
        static_cast<Transform&>(camera.GetGameObject().GetComponentAtIndex(0))
            .SetLocalRotation(Quaternionf(0.38268343f, 0.0f, 0.0f, 0.9238795f));
        camera.SetFar(40.0f);
        camera.SetClearFlags(Camera::kSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
        // The floor's top lies at y = 0: centre -0.05 plus half of 0.1. The cube after it stands
        // on that plane and reaches up to y = 1.
        NewBox(Vector3f(0.0f, -0.05f, 0.0f), Vector3f(12.0f, 0.1f, 12.0f));
        NewBox(Vector3f(0.0f, 0.5f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f));
        Orvex::GameObject& go = CreateGameObject("Sun", "Transform", "Light", nullptr);
        static_cast<Transform&>(go.GetComponentAtIndex(0))
            .SetLocalRotation(Quaternionf(0.5656854f, 0.42426407f, 0.0f, 0.70710677f));
        Light& sun = static_cast<Light&>(go.GetComponentAtIndex(1));
        // Reset comes before the setters, as it would put the defaults back over them.
        sun.Reset();
        sun.SetType(kLightDirectional);
        sun.SetIntensity(0.5f);
        sun.SetShadows(1);
        sun.AwakeFromLoad(kAwakeFromLoadDefault);
        sun.TransformChanged();
        return camera;
    }
    // Allows a difference of 1 in 255 per channel, for rounding in the shader and the target.
    static void ExpectPixel(const Camera& camera, const std::vector<int>& expected, const Vector3f& at,
                            const char* what)
    {
        const std::vector<int> got = PixelOf(camera, at);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected[(size_t)c], got[(size_t)c], 1) << what << " channel " << c;
    }

    Shader* m_Shader = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    // Ambient 0.2 and N.L 0.8 at half intensity; the floor in the cube's shadow, towards the sun
    // and beyond the shadow.
    const std::vector<int> m_Lit = {153, 153, 153}, m_Shadowed = {51, 51, 51};
    // The cube's top edge at x = 0.5 and height 1 throws its shadow 0.6 / 0.8 = 0.75 further, so
    // the floor is dark from x = 0.5 to 1.25. The first point lies inside that strip, the second
    // on the sunny side, and the third beyond it in both x and z.
    const Vector3f m_InShadow = Vector3f(1.0f, 0.0f, 0.0f), m_Beside = Vector3f(-2.0f, 0.0f, 0.0f),
                   m_Far = Vector3f(2.5f, 0.0f, -1.5f);
};

// The floor beside the cube on the side away from the sun reads the ambient value, the floor
// elsewhere the lit value, with 1, 2 and 4 cascades and either fit; with the quality level's
// shadows off both read lit.
TEST_F(ShadowFrameGLTest, TheSunsShadowLeavesTheFloorAmbientOnly)
{
    RegisterCollector();
    Camera& camera = NewScene();
    // One scene and camera serve all six combinations, so a change of the quality level has to
    // take effect at the next Render.
    for (int projection : {1, 0})
        for (int cascades : {1, 2, 4})
        {
            SCOPED_TRACE(testing::Message() << "projection " << projection << ", cascades " << cascades);
            Level().shadowProjection = projection;
            Level().shadowCascades = cascades;
            camera.Render();
            ExpectPixel(camera, m_Shadowed, m_InShadow, "in the cube's shadow");
            ExpectPixel(camera, m_Lit, m_Beside, "towards the sun");
            ExpectPixel(camera, m_Lit, m_Far, "beyond the shadow");
        }
    // Turned off last, with the collector still registered, so the lit result comes from the
    // quality level alone.
    Level().shadows = 0;
    camera.Render();
    ExpectPixel(camera, m_Lit, m_InShadow, "shadows off");
    ExpectPixel(camera, m_Lit, m_Beside, "shadows off");
}

// Without the collector shader the sun stays unshadowed, the map goes back to the pool and the
// missing shader is said once.
TEST_F(ShadowFrameGLTest, WithoutTheCollectorTheSunDrawsUnshadowed)
{
    Camera& camera = NewScene();
    // Errors go into s_Errors from here on, where the end of the test counts them.
    CaptureErrors();
    const size_t taken = GetRenderBufferManager().GetTakenCount();
    // A second frame would repeat the message or take another buffer if either happened per frame.
    for (int frame = 0; frame < 2; ++frame)
    {
        camera.Render();
        ExpectPixel(camera, m_Lit, m_InShadow, "unshadowed");
        // The count is back where it started after each frame, so the map that could not be
        // collected is not kept.
        EXPECT_EQ(taken, GetRenderBufferManager().GetTakenCount()) << frame;
    }
    int said = 0;
    for (const std::string& message : s_Errors)
        said += message.find("Hidden/Internal-PrePassCollectShadows") != std::string::npos ? 1 : 0;
    EXPECT_LE(said, 1);
}
// A spot light's map is one frustum whose matrix takes the lit floor under the light into the
// map; a point light's is a cube of six faces. Both are pooled temporaries the caller releases.
TEST_F(ShadowFrameGLTest, SpotAndPointMapsFromTheCulledCasters)
{
    Camera& camera = NewScene();
    camera.SetRenderingPath(1);
    struct Case
    {
        int type;
        bool cube;
    } cases[] = {{kLightSpot, false}, {kLightPoint, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Orvex::GameObject& go = CreateGameObject("Local", "Transform", "Light", nullptr);
        Transform& transform = static_cast<Transform&>(go.GetComponentAtIndex(0));
        // Four units above the floor and pointing down, so with a range of 10 the floor and the
        // cube are both within reach.
        transform.SetLocalPosition(Vector3f(0.0f, 4.0f, 0.0f));
        transform.SetLocalRotation(Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f)); // looking down
        Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
        light.Reset();
        light.SetType(c.type);
        light.SetRange(10.0f);
        light.SetSpotAngle(90.0f);
        light.SetShadows(1);
        light.AwakeFromLoad(kAwakeFromLoadDefault);
        light.TransformChanged();
        // Brings the renderers up to date before Cull is called directly, without Render.
        RenderManager::UpdateAllRenderers();
        CullResults results;
        camera.Cull(results);
        const ActiveLight* active = nullptr;
        // The sun and, in the second round, the first local light are still in the scene, so the
        // light is found by its address and not by its position in the list.
        for (const ActiveLight& candidate : results.activeLights.lights)
            if (candidate.light == &light)
                active = &candidate;
        ASSERT_NE(nullptr, active);
        // Set when culling has found shadow work for this light; RenderShadowMaps depends on it.
        ASSERT_NE(nullptr, active->shadowedLight);
        ShadowCameraData data(*results.shadowCullData);
        Matrix4x4f matrices[4];
        MinMaxAABB receivers;
        // The box encloses the floor, from -6 to 6 and down to -0.1, and the cube up to y = 1.
        receivers.m_Min = Vector3f(-6.0f, -0.1f, -6.0f);
        receivers.m_Max = Vector3f(6.0f, 1.0f, 6.0f);
        const size_t taken = GetRenderBufferManager().GetTakenCount();
        RenderTexture* map = RenderShadowMaps(data, *active, receivers, *Glintwork::g_SharedPassContext, matrices);
        ASSERT_NE(nullptr, map);
        EXPECT_EQ(c.cube, map->GetDimension() == kTexDimCUBE);
        // Exactly one more buffer is taken, for the cube map as well: its six faces are a single
        // texture.
        EXPECT_EQ(taken + 1, GetRenderBufferManager().GetTakenCount());
        if (!c.cube)
        {
            // The floor point under the light lands in the middle of the map.
            Vector3f uv;
            // The origin lies on the spot light's axis, hence 0.5 in both directions. Its depth
            // has to be strictly between the planes for a comparison with the map to make sense.
            matrices[0].PerspectiveMultiplyPoint3(Vector3f(0.0f, 0.0f, 0.0f), uv);
            EXPECT_NEAR(0.5f, uv.x, 1e-3f);
            EXPECT_NEAR(0.5f, uv.y, 1e-3f);
            EXPECT_GT(uv.z, 0.0f);
            EXPECT_LT(uv.z, 1.0f);
        }
        // The map belongs to the caller, so it is handed back before the next case compares the
        // count of taken buffers.
        GetRenderBufferManager().ReleaseTempBuffer(map);
        RenderTexture::SetActive(nullptr);
        // The light stays in the scene, so its shadows are switched off to keep it out of the next
        // case's shadow work.
        light.SetShadows(0);
        // Cull was called without Render, so the test ends the camera's rendering in the scene
        // itself before the next round.
        GetScene().EndCameraRender();
    }
}
} // namespace
