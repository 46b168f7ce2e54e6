/*
 * Renders a white floor from straight above into a 64 x 64 image and compares single pixels with
 * lighting worked out by hand, then checks the forward loop's pass filter, state comparison and
 * entry sorting on hand-filled records. The fixture's SetUp installs ambient and quality settings
 * in the manager context, and its helpers build the camera, floor and lights. The scene has to be
 * complete before Camera::Render, and pixels are read after it. FloorAt turns a pixel into the
 * floor point it shows, from which a test computes the expected light.
 */
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Lit by the engine's forward lights: the base pass takes the main light, SH lighting and the
// four vertex lights; the additive pass one light through its attenuation texture.
const char kLitShader[] =
    "Shader \"Test/Forward Lit\" {\n"
    "  Properties { _Color (\"Albedo\", Color) = (1,1,1,1) }\n"
    "  SubShader {\n"
    "    Pass { Tags { \"LightMode\"=\"ForwardBase\" } Cull Off\n"
    "      Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec3 n;\n"
    "varying vec3 wp;\n"
    "#ifdef VERTEX\n"
    "uniform mat4 _Object2World;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " wp = (_Object2World * gl_Vertex).xyz; n = (_Object2World * vec4(gl_Normal, 0.0)).xyz; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _Color;\n"
    "uniform vec4 _WorldSpaceLightPos0;\n"
    "uniform vec4 _LightColor0;\n"
    "uniform vec4 orvex_SHAr; uniform vec4 orvex_SHAg; uniform vec4 orvex_SHAb;\n"
    "uniform vec4 orvex_SHBr; uniform vec4 orvex_SHBg; uniform vec4 orvex_SHBb; uniform vec4 orvex_SHC;\n"
    "uniform vec4 orvex_4LightPosX0; uniform vec4 orvex_4LightPosY0; uniform vec4 orvex_4LightPosZ0;\n"
    "uniform vec4 orvex_4LightAtten0;\n"
    "uniform vec4 orvex_LightColor0; uniform vec4 orvex_LightColor1;\n"
    "uniform vec4 orvex_LightColor2; uniform vec4 orvex_LightColor3;\n"
    "void main() {\n"
    "  vec3 N = normalize(n);\n"
    "  vec4 N1 = vec4(N, 1.0);\n"
    "  vec3 sh = vec3(dot(orvex_SHAr, N1), dot(orvex_SHAg, N1), dot(orvex_SHAb, N1));\n"
    "  vec4 b = N.xyzz * N.yzzx;\n"
    "  sh += vec3(dot(orvex_SHBr, b), dot(orvex_SHBg, b), dot(orvex_SHBb, b));\n"
    "  sh += orvex_SHC.rgb * (N.x * N.x - N.y * N.y);\n"
    "  vec3 light = _LightColor0.rgb * max(0.0, dot(N, _WorldSpaceLightPos0.xyz)) + sh;\n"
    "  vec4 tx = orvex_4LightPosX0 - wp.x; vec4 ty = orvex_4LightPosY0 - wp.y;"
    " vec4 tz = orvex_4LightPosZ0 - wp.z;\n"
    "  vec4 lenSq = max(tx * tx + ty * ty + tz * tz, vec4(1e-6));\n"
    "  vec4 ndotl = max(vec4(0.0), (tx * N.x + ty * N.y + tz * N.z) * inversesqrt(lenSq));\n"
    "  vec4 diff = ndotl / (1.0 + lenSq * orvex_4LightAtten0);\n"
    "  light += orvex_LightColor0.rgb * diff.x + orvex_LightColor1.rgb * diff.y"
    " + orvex_LightColor2.rgb * diff.z + orvex_LightColor3.rgb * diff.w;\n"
    "  gl_FragColor = vec4(_Color.rgb * light, 1.0);\n"
    "}\n"
    "#endif\n"
    "\" } } }\n"
    "    Pass { Tags { \"LightMode\"=\"ForwardAdd\" } Cull Off ZWrite Off Blend One One\n"
    "      Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec3 n;\n"
    "varying vec3 wp;\n"
    "#ifdef VERTEX\n"
    "uniform mat4 _Object2World;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " wp = (_Object2World * gl_Vertex).xyz; n = (_Object2World * vec4(gl_Normal, 0.0)).xyz; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 _Color;\n"
    "uniform vec4 _WorldSpaceLightPos0;\n"
    "uniform vec4 _LightColor0;\n"
    "uniform mat4 _LightMatrix0;\n"
    "uniform sampler2D _LightTexture0;\n"
    "void main() {\n"
    "  vec3 lc = (_LightMatrix0 * vec4(wp, 1.0)).xyz;\n"
    "  float atten = texture2D(_LightTexture0, vec2(dot(lc, lc))).a;\n"
    "  vec3 L = normalize(_WorldSpaceLightPos0.xyz - wp * _WorldSpaceLightPos0.w);\n"
    "  gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * atten * max(0.0, dot(normalize(n), L)), 0.0);\n"
    "}\n"
    "#endif\n"
    "\" } } }\n"
    "  }\n"
    "}\n";

// The pixel expectations rest on these settings: the flat ambient of 0.2 reads as 51 in each
// channel, and four pixel lights leave room for a point light's additive pass.
class ForwardShaderRenderLoopTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        CameraSceneGLTest::SetUp();
        // Flat ambient 0.2.
        RenderSettings& settings = Produce<RenderSettings>();
        // Reset runs before the setters, here and for the quality settings below, so that it
        // cannot undo them.
        settings.Reset();
        settings.SetAmbientMode(RenderSettings::kAmbientFlat);
        settings.SetAmbientSkyColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
        settings.UpdateFinalAmbientProbe();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, &settings);
        m_Quality = &Produce<QualitySettings>();
        m_Quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
        m_Quality->SetPixelLightCount(4);
    }

    // Looking straight down from (0, 5, 0) over 4 x 4 units: x to the right, z up the image.
    static Camera& NewTopView()
    {
        Camera& camera = NewCamera(Vector3f(0.0f, 5.0f, 0.0f));
        // A quarter turn about x takes the forward axis z to -y and the up axis y to +z, so image
        // rows follow world z.
        static_cast<Transform&>(camera.GetGameObject().GetComponentAtIndex(0))
            .SetLocalRotation(Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f));
        camera.SetOrthographic(true);
        // Half the view height, so 64 pixels cover 4 units and one unit is 16 pixels. FloorAt has
        // the same scale built in and must change with it.
        camera.SetOrthographicSize(2.0f);
        camera.SetFar(20.0f);
        camera.SetClearFlags(Camera::kSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        return camera;
    }
    // The plane y = 0 under the whole view, its normals up, drawn with the lit shader.
    static MeshRenderer& NewFloor()
    {
        Mesh& mesh = Produce<Mesh>();
        const Vector3f positions[4] = {Vector3f(-3, 0, -3), Vector3f(-3, 0, 3), Vector3f(3, 0, 3),
                                       Vector3f(3, 0, -3)};
        const Vector3f normals[4] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0),
                                     Vector3f(0, 1, 0)};
        mesh.SetVertices(positions, 4);
        mesh.SetNormals(normals, 4);
        // The winding of the two triangles does not matter, as both passes of the shader use Cull
        // Off.
        const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        // Component indices follow the order of the type names: Transform 0, MeshFilter 1,
        // MeshRenderer 2. The casts below are unchecked, so a change to this list has to be
        // carried over to them.
        Orvex::GameObject& go = CreateGameObject("Floor", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        static_cast<MeshFilter&>(go.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(&mesh));
        Shader& shader = Produce<Shader>();
        shader.SetScript(kLitShader);
        Orvex::Material& material = Produce<Orvex::Material>();
        // _Color keeps its default of (1,1,1,1), so a floor pixel shows the light itself without
        // an albedo factor.
        material.SetShaderPPtr(PPtr<Shader>(&shader));
        MeshRenderer& renderer = static_cast<MeshRenderer&>(go.GetComponentAtIndex(2));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(&material), 0);
        return renderer;
    }
    // Pose and settings are all in place before AwakeFromLoad and TransformChanged run, so
    // whatever those two derive starts from the final values. The default rotation is the
    // identity, which is enough for a point light.
    static Light& NewLight(int type, const Vector3f& position, const ColorRGBAf& color, float intensity,
                           float range, const Quaternionf& rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f))
    {
        Orvex::GameObject& go = CreateGameObject("Light", "Transform", "Light", nullptr);
        Transform& transform = static_cast<Transform&>(go.GetComponentAtIndex(0));
        transform.SetLocalPosition(position);
        transform.SetLocalRotation(rotation);
        Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
        light.Reset();
        light.SetType(type);
        light.SetColor(color);
        light.SetIntensity(intensity);
        light.SetRange(range);
        light.AwakeFromLoad(kAwakeFromLoadDefault);
        light.TransformChanged();
        return light;
    }
    // Rows are 64 pixels of 4 bytes, so (51, 51) starts at byte (51 * 64 + 51) * 4 = 13260. Both
    // coordinates must lie in 0 to 63, as nothing checks them; alpha is left out.
    static std::vector<int> PixelAt(int x, int y)
    {
        const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
        const unsigned char* at = &read[((size_t)y * 64 + (size_t)x) * 4];
        return {at[0], at[1], at[2]};
    }
    // The floor point under the centre of pixel (x, y).
    static Vector3f FloorAt(int x, int y)
    {
        // The half moves from the pixel's corner to its centre. Pixel 51 gives 51.5 / 16 - 2 =
        // 1.21875, and pixel 8 gives -1.46875.
        return Vector3f(((float)x + 0.5f) / 16.0f - 2.0f, 0.0f, ((float)y + 0.5f) / 16.0f - 2.0f);
    }
    static void ExpectNear(const std::vector<int>& expected, const std::vector<int>& actual, const char* what)
    {
        // A size mismatch ends this helper before the loop could index past the shorter vector;
        // the calling test goes on.
        ASSERT_EQ(expected.size(), actual.size());
        for (size_t c = 0; c < expected.size(); ++c)
            EXPECT_NEAR(expected[c], actual[c], 1) << what << ", channel " << c;
    }
    // Caps at 1 and rounds to the nearest byte: 0.8 gives 204. There is no lower cap, so callers
    // pass values from 0 up.
    static int Byte(float value) { return (int)std::lround(std::min(1.0f, value) * 255.0f); }

    // Kept so that a test can change the pixel light count between two renders.
    QualitySettings* m_Quality = nullptr;
};

// Shining along (0.8, -0.6, 0): N.L = 0.6 on the up-facing floor.
TEST_F(ForwardShaderRenderLoopTest, TheBasePassAddsTheMainLightToTheAmbientSH)
{
    // White light at intensity 1 gives 0.6, the ambient 0.2, and 0.8 * 255 is 204 in each channel.
    Camera& camera = NewTopView();
    NewFloor();
    // The quaternion is a quarter turn about the unit axis (0.6, 0.8, 0). It takes the forward
    // axis z to the cross product of axis and z, (0.8, -0.6, 0).
    NewLight(kLightDirectional, Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, 10.0f,
             Quaternionf(0.6f * 0.70710677f, 0.8f * 0.70710677f, 0.0f, 0.70710677f));
    camera.Render();
    for (int y : {5, 32, 60})
        ExpectNear({204, 204, 204}, PixelAt(y, 64 - y), "sun and ambient");
}

// A red point light 0.5 above the floor: per pixel, its additive pass lights the pixels inside
// its scissor rectangle; with no pixel lights it becomes a vertex light of the base pass.
TEST_F(ForwardShaderRenderLoopTest, APointLightAddsWithinItsScissorOrAsAVertexLight)
{
    // The additive pass samples the attenuation texture, so it has to exist before the first
    // render.
    builtintex::GenerateBuiltinTextures();
    ASSERT_NE(nullptr, builtintex::GetAttenuationTexture());
    Camera& camera = NewTopView();
    NewFloor();
    const Vector3f lightPosition(1.0f, 0.5f, 1.0f);
    const float range = 1.5f;
    NewLight(kLightPoint, lightPosition, ColorRGBAf(1, 0, 0, 1), 0.5f, range);
    // Close to the light but not right below it, so that both distance and angle count: the floor
    // point is (1.21875, 0, 1.21875), d2 is about 0.346 and nDotL about 0.85.
    const int x = 51, y = 51;
    const Vector3f toLight = lightPosition - FloorAt(x, y);
    const float d2 = Dot(toLight, toLight);
    const float nDotL = toLight.y / std::sqrt(d2);

    camera.Render();
    // AttenuateNormalized gets the squared distance over the squared range, about 0.154 here; the
    // shader looks up its texture by a squared distance in light space as well.
    const float perPixel = 0.5f * Light::AttenuateNormalized(d2 / (range * range)) * nDotL;
    ExpectNear({Byte(0.2f + perPixel), 51, 51}, PixelAt(x, y), "per-pixel light");
    // With range 1.5 around x = 1 the light ends at x = -0.5, which is pixel column 24, so column
    // 8 is outside whatever the row.
    ExpectNear({51, 51, 51}, PixelAt(8, 8), "outside the light's rectangle");
    ExpectNear({51, 51, 51}, PixelAt(8, 56), "outside the light's rectangle");

    // The vertex light's colour is intensity x 2.
    m_Quality->SetPixelLightCount(0);
    camera.Render();
    // The numerator is intensity 0.5 times 2. The falloff is 1 / (1 + 25 * 0.154), about 0.207;
    // times nDotL this is about 0.176, and 0.2 + 0.176 gives a red of 96.
    const float vertex = 1.0f / (1.0f + 25.0f * d2 / (range * range)) * nDotL;
    ExpectNear({Byte(0.2f + vertex), 51, 51}, PixelAt(x, y), "vertex light");
    // The expected value leaves the light out: its falloff and flat angle bring it to about 0.001
    // here, too little to change the byte 51.
    ExpectNear({51, 51, 51}, PixelAt(8, 8), "far from the vertex light");
}
// The fallback flag chooses between two sets of passes. Without it ForwardBase is usable, and
// ForwardAdd once there is a light to add. With it the vertex-lit modes take over, and the
// lightmap flag and useRGBM choose among them. Always is usable in both sets.
TEST(ForwardShaderRenderLoop, UsablePassesByLightModeAndObject)
{
    const UInt32 kFallback = FindForwardLightsParams::kVertexLitFallback;
    const UInt32 kLightmapped = FindForwardLightsParams::kLightmapped;
    struct Case
    {
        int mode;
        UInt32 flags;
        int additionalLights;
        bool useRGBM;
        bool usable;
    } cases[] = {
        {Glintwork::kPassAlways, 0, 0, false, true},
        {Glintwork::kPassForwardBase, 0, 0, false, true},
        {Glintwork::kPassForwardAdd, 0, 0, false, false}, // only with additional lights
        {Glintwork::kPassForwardAdd, 0, 1, false, true},
        {Glintwork::kPassVertex, 0, 0, false, false},
        {Glintwork::kPassShadowCaster, 0, 0, false, false},
        {Glintwork::kPassVertex, kFallback, 0, false, true},
        {Glintwork::kPassVertex, kFallback | kLightmapped, 0, false, false},
        {Glintwork::kPassVertexLM, kFallback | kLightmapped, 0, false, true},
        {Glintwork::kPassVertexLM, kFallback | kLightmapped, 0, true, false},
        {Glintwork::kPassVertexLMRGBM, kFallback | kLightmapped, 0, true, true},
        {Glintwork::kPassVertexLMRGBM, kFallback, 0, true, false},
        {Glintwork::kPassForwardBase, kFallback, 0, false, false},
        {Glintwork::kPassAlways, kFallback | kLightmapped, 0, false, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.usable, ForwardPassModeUsable(c.mode, c.flags, c.additionalLights, c.useRGBM))
            << c.mode << " " << c.flags << " " << c.additionalLights << " " << c.useRGBM;
}

// A block of the given lights, laid out as the light manager writes them.
struct TestBlock
{
    // States point at the header alone, so a comparison can reach the lights only through the
    // memory behind it. The array therefore has to come right after the header.
    ForwardLightsBlock header;
    const ActiveLight* lights[2];
};

TEST(ForwardShaderRenderLoop, StatesShareASetUpOnlyWithTheSameLightsAndFadeBucket)
{
    // Both lights are zeroed and alike, so only their addresses can tell them apart.
    ActiveLight a{}, b{};
    TestBlock one{}, same{}, other{};
    for (TestBlock* block : {&one, &same, &other})
    {
        block->header.addLightCount = 1;
        block->header.lastAddLightFade = block->header.lastVertexLightFade = 1.0f;
        block->lights[0] = &a;
    }
    other.lights[0] = &b;
    const ForwardShaderRenderState base = {nullptr, nullptr, 0.5f, 0x00FF00FFu, 0u, 0, 4, 0, &one.header, 0};
    ForwardShaderRenderState s = base;
    EXPECT_TRUE(s == base);
    // Another block address with the same contents must compare equal, so comparing pointers is
    // not enough. This check has to run before same's fade is changed below.
    s.lights = &same.header;
    EXPECT_TRUE(s == base) << "equal contents";
    s.lights = &other.header;
    EXPECT_FALSE(s == base) << "another light";
    s = base;
    same.header.lastAddLightFade = 0.5f;
    s.lights = &same.header;
    EXPECT_FALSE(s == base) << "another fade";
    s = base;
    s.lights = nullptr;
    EXPECT_FALSE(s == base) << "no lights";
    // LOD fades: the same sixteenth, the same sign, or negative values within 1e-6.
    s = base;
    // Times 16, 0.5 is 8 and 0.53 is 8.48, the same sixteenth; 0.57 is 9.12, the next one.
    s.lodFade = 0.53f;
    EXPECT_TRUE(s == base);
    s.lodFade = 0.57f;
    EXPECT_FALSE(s == base);
    ForwardShaderRenderState negative = base;
    // Negative fades are not bucketed: in sixteenths -0.25 and -0.26 are -4 and -4.16, which
    // truncate alike, yet they must differ, while a gap of 5e-7 is within the tolerance.
    negative.lodFade = -0.25f;
    s = negative;
    s.lodFade = -0.2500005f;
    EXPECT_TRUE(s == negative);
    s.lodFade = -0.26f;
    EXPECT_FALSE(s == negative);
    s.lodFade = 0.0f;
    EXPECT_FALSE(s == negative);
    // The first pass always sets up.
    EXPECT_FALSE(ForwardShaderRenderState::Initial() == base);
}

// In the opaque order a second pass waits until all first passes are done, even that of a farther
// object. In the transparent order the passes of object 0 stay together, as blending depends on
// the sequence.
TEST(ForwardShaderRenderLoop, OpaqueEntriesGroupBySetUpAndTransparentOnesDrawBackToFront)
{
    std::vector<RenderObjectData> records(3);
    for (RenderObjectData& r : records)
    {
        std::memset(&r, 0, sizeof(r));
        r.lightmapIndex = 0x00FF00FFu;
    }
    records[0].distance = -1.0f; // nearer than 1 and 2 (distance is the negated squared distance)
    records[1].distance = -9.0f;
    records[2].distance = -4.0f;
    records[2].distanceSortPriority = (SInt16)-1; // 0xFFFF: the largest priority as unsigned
    const RenderPassData first0 = {0, kRenderPassFirst}, first1 = {1, kRenderPassFirst},
                         second0 = {0, 1u | (5u << 8)}, first2 = {2, kRenderPassFirst};
    // Takes the entries by value, so each call starts from the given order. The sorter points into
    // records, so the distance changed further down takes effect in later calls.
    const auto sorted = [&](bool opaque, std::vector<RenderPassData> entries)
    {
        std::sort(entries.begin(), entries.end(), RenderObjectSorter{records.data(), opaque});
        // Each entry becomes object * 10 + pass, with the bits above the low byte masked off:
        // second0 becomes 1 and first2 becomes 20.
        std::vector<int> order;
        for (const RenderPassData& e : entries)
            order.push_back(e.objectIndex * 10 + (int)(e.passInfo & 0xFF));
        return order;
    };
    // Opaque: first passes before the others, then nearer first.
    EXPECT_EQ((std::vector<int>{0, 20, 10, 1}), sorted(true, {second0, first1, first2, first0}));
    // Transparent: farther first; the unsigned priority decides equal distances.
    EXPECT_EQ((std::vector<int>{10, 20, 0, 1}), sorted(false, {second0, first1, first2, first0}));
    // With objects 1 and 2 at the same distance the priorities 0 and 0xFFFF decide. Read as
    // signed, -1 would go before 0 and turn the transparent result round. The opaque order is the
    // reverse.
    records[1].distance = records[2].distance;
    EXPECT_EQ((std::vector<int>{10, 20}), sorted(false, {first2, first1}));
    EXPECT_EQ((std::vector<int>{20, 10}), sorted(true, {first1, first2}));
}

// The key sort against the sorter it stands for, on records whose every key ties often: each
// field from a few values (negative and unsigned-large priorities, both zeros, shaders and
// materials with their own instance IDs or none).
TEST_F(ForwardShaderRenderLoopTest, TheKeySortKeepsTheSortersOrder)
{
    Shader* shaders[3] = {&Produce<Shader>(), &Produce<Shader>(), nullptr};
    Orvex::Material* materials[3] = {&Produce<Orvex::Material>(), &Produce<Orvex::Material>(), nullptr};
    // -0.0 and 0.0 are equal as floats but differ in their bits, so a key made from the bits has
    // to bring them together.
    const float distances[5] = {-4.0f, -0.0f, 0.0f, 2.5f, -1e30f};
    std::mt19937 random(7);
    const auto pick = [&](int n) { return (int)(random() % (unsigned)n); };
    std::vector<RenderObjectData> records(120);
    for (RenderObjectData& r : records)
    {
        std::memset(&r, 0, sizeof(r));
        r.sortingKey = pick(2) == 0 ? 0x80008000u : 7u;
        r.queueIndex = (SInt16)(pick(3) == 0 ? 3000 : 2000 - pick(2));
        r.lightmapIndex = pick(2) == 0 ? 0x00FF00FFu : 3u;
        r.staticBatchIndex = pick(3) - 1;
        r.shader = shaders[pick(3)];
        r.material = materials[pick(3)];
        r.distance = distances[pick(5)];
        r.distanceSortPriority = (SInt16)(pick(3) - 1);
        r.sourceMaterialIndex = (UInt16)pick(2);
    }
    std::vector<RenderPassData> entries;
    // Each record gets one to three passes. Pass 0 alone carries the first flag, and all passes of
    // a record with more than one carry the multi flag.
    for (int k = 0; k < (int)records.size(); ++k)
        for (int p = 0, passes = 1 + pick(3); p < passes; ++p)
            entries.push_back(
                {k, (UInt32)p | (p == 0 ? kRenderPassFirst : 0u) | (passes > 1 ? kRenderPassMulti : 0u)});
    std::shuffle(entries.begin(), entries.end(), random);
    for (bool opaque : {true, false})
    {
        std::vector<RenderPassData> expected = entries, actual = entries;
        // std::sort gives ties no fixed order, so the entry-by-entry match below counts on the
        // sorter ranking any two different entries.
        std::sort(expected.begin(), expected.end(), RenderObjectSorter{records.data(), opaque});
        SortRenderPassData(records.data(), opaque, actual.data(), actual.size());
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE(expected[i].objectIndex == actual[i].objectIndex &&
                        expected[i].passInfo == actual[i].passInfo)
                << (opaque ? "opaque" : "transparent") << " entry " << i;
    }
}
} // namespace
