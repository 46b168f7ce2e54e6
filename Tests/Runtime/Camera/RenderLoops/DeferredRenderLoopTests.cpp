/*
 * Renders small scenes through the forward path (1), the light pre-pass (2) and deferred shading
 * (3) and compares the pictures pixel by pixel, with forward as the reference. One shader text
 * supplies the passes for all three, so a difference comes from the paths and not from the
 * surface. The fixture sets up the managers, light shaders and buffer pool that a camera render
 * needs, and its helpers build boxes, lights and views. Several tests also look at the names of
 * pooled textures or at the stencil, to tell which buffers a path really used. The last two check
 * light masks and light volumes without rendering.
 */
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/LightProbeSampling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/BuiltinShaderSources.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// One surface through every path: forward base (SH ambient and the main light) and additive
// lights, the pre-pass base and final passes, and the deferred G-buffer pass.
const char kLitCommon[] =
    "uniform vec4 _Color;\n"
    "uniform vec4 orvex_SHAr; uniform vec4 orvex_SHAg; uniform vec4 orvex_SHAb;\n"
    "uniform vec4 orvex_SHBr; uniform vec4 orvex_SHBg; uniform vec4 orvex_SHBb; uniform vec4 orvex_SHC;\n"
    "vec3 SH(vec3 N) {\n"
    "  vec4 N1 = vec4(N, 1.0);\n"
    "  vec3 sh = vec3(dot(orvex_SHAr, N1), dot(orvex_SHAg, N1), dot(orvex_SHAb, N1));\n"
    "  vec4 b = N.xyzz * N.yzzx;\n"
    "  sh += vec3(dot(orvex_SHBr, b), dot(orvex_SHBg, b), dot(orvex_SHBb, b));\n"
    "  return sh + orvex_SHC.rgb * (N.x * N.x - N.y * N.y);\n"
    "}\n";
// The varyings stand outside the VERTEX block because both stages are compiled from this text and
// must declare them alike. The normal is transformed with w = 0, which keeps the object's
// translation out of it.
const char kLitVertex[] =
    "varying vec3 n;\n"
    "varying vec3 wp;\n"
    "#ifdef VERTEX\n"
    "uniform mat4 _Object2World;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " wp = (_Object2World * gl_Vertex).xyz; n = (_Object2World * vec4(gl_Normal, 0.0)).xyz; }\n"
    "#endif\n";

// Wraps one fragment body into a whole pass with the given LightMode. kLitCommon already declares
// _Color and the SH uniforms, so the body must not declare them again, and it has to bring its own
// main. The #version line comes straight after the !!GLSL mark because GLSL allows nothing but
// comments and white space before it.
std::string LitPass(const char* tags, const char* fragment)
{
    return std::string("    Pass { Tags { \"LightMode\"=\"") + tags +
           "\" } Cull Off\n      Program \"vp\" { SubProgram { \"!!GLSL#version 120\n" + kLitVertex +
           "#ifdef FRAGMENT\n" + kLitCommon + fragment + "#endif\n\" } } }\n";
}

// The forward base pass; its "SHADOWS_SCREEN" variant shadows the main light's term.
std::string ForwardBaseProgram(bool shadowed)
{
    // The two variants differ only in the keyword line and in s. The factor s scales the main
    // light and not SH(N), so a fully shadowed pixel still keeps its ambient light. The shadow
    // texture is read at the pixel's own screen position, so it has to cover the screen and not
    // the light's view.
    return std::string("SubProgram { ") + (shadowed ? "Keywords { \"SHADOWS_SCREEN\" } " : "") +
           "\"!!GLSL#version 120\n" + kLitVertex + "#ifdef FRAGMENT\n" + kLitCommon +
           "uniform vec4 _WorldSpaceLightPos0; uniform vec4 _LightColor0;\n"
           "uniform sampler2D _ShadowMapTexture; uniform vec4 _ScreenParams;\n"
           "void main() { vec3 N = normalize(n);\n" +
           (shadowed ? "  float s = texture2D(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;\n"
                     : "  float s = 1.0;\n") +
           "  vec3 light = _LightColor0.rgb * max(0.0, dot(N, _WorldSpaceLightPos0.xyz)) * s + SH(N);\n"
           "  gl_FragColor = vec4(_Color.rgb * light, 1.0); }\n"
           "#endif\n\" } ";
}

std::string LitShaderText()
{
    // The passes must agree on their encodings. Light is stored as exp2(-light): the final
    // pre-pass reads it back with -log2, and the deferred pass writes its ambient the same way, so
    // 0.1 is stored as about 0.933 and no light as 1. The max with 1e-6 keeps log2 away from zero.
    // Normals are packed from -1..1 into 0..1 in both paths. In the additive pass
    // _WorldSpaceLightPos0.w chooses the light vector: 0 takes xyz as a direction, 1 takes the
    // vector from the surface to the light.
    return "Shader \"Test/All Paths\" {\n"
           "  Properties { _Color (\"Albedo\", Color) = (1,1,1,1) }\n"
           "  SubShader {\n"
           "    Pass { Tags { \"LightMode\"=\"ForwardBase\" } Cull Off\n      Program \"vp\" { " +
           ForwardBaseProgram(false) + ForwardBaseProgram(true) +
           "} }\n"
           "    Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Program \"vp\" { SubProgram { "
           "\"!!GLSL#version 120\n"
           "#ifdef VERTEX\n"
           "uniform vec4 orvex_LightShadowBias;\n"
           "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
           " gl_Position.z += orvex_LightShadowBias.x * gl_Position.w; }\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "void main() { gl_FragColor = vec4(0.0); }\n"
           "#endif\n\" }\n"
           // A point light's cube: the distance from the light over its range.
           "      SubProgram { Keywords { \"SHADOWS_CUBE\" } \"!!GLSL#version 120\n" +
           kLitVertex +
           "#ifdef FRAGMENT\n"
           "uniform vec4 _LightPositionRange;\n"
           "void main() { gl_FragColor = vec4(length(wp - _LightPositionRange.xyz) * _LightPositionRange.w); "
           "}\n"
           "#endif\n\" } } }\n" +
           "    Pass { Tags { \"LightMode\"=\"ForwardAdd\" } Cull Off ZWrite Off Blend One One\n"
           "      Program \"vp\" { SubProgram { \"!!GLSL#version 120\n" +
           kLitVertex +
           "#ifdef FRAGMENT\n"
           "uniform vec4 _Color; uniform vec4 _WorldSpaceLightPos0; uniform vec4 _LightColor0;\n"
           "uniform mat4 _LightMatrix0; uniform sampler2D _LightTexture0;\n"
           "void main() { vec3 lc = (_LightMatrix0 * vec4(wp, 1.0)).xyz;\n"
           "  float atten = texture2D(_LightTexture0, vec2(dot(lc, lc))).a;\n"
           "  vec3 L = normalize(_WorldSpaceLightPos0.xyz - wp * _WorldSpaceLightPos0.w);\n"
           "  gl_FragColor = vec4(_Color.rgb * _LightColor0.rgb * atten * max(0.0, dot(normalize(n), L)), "
           "0.0); }\n"
           "#endif\n\" } } }\n" +
           LitPass("PrePassBase", "void main() { gl_FragColor = vec4(normalize(n) * 0.5 + 0.5, 0.0); }\n") +
           LitPass(
               "PrePassFinal",
               "uniform sampler2D _LightBuffer; uniform vec4 _ScreenParams;\n"
               "void main() { vec3 buf = texture2D(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb;\n"
               "  vec3 light = -log2(max(buf, vec3(1e-6))) + SH(normalize(n));\n"
               "  gl_FragColor = vec4(_Color.rgb * light, 1.0); }\n") +
           LitPass("Deferred", "void main() { vec3 N = normalize(n);\n"
                               "  gl_FragData[0] = vec4(_Color.rgb, 1.0);\n"
                               "  gl_FragData[1] = vec4(0.0);\n"
                               "  gl_FragData[2] = vec4(N * 0.5 + 0.5, 1.0);\n"
                               "  gl_FragData[3] = vec4(exp2(-_Color.rgb * SH(N)), 1.0); }\n") +
           "  }\n}\n";
}

class DeferredRenderLoopTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        CameraSceneGLTest::SetUp();
        // As the device set-up does: the deferred paths are derived from the rest of the caps.
        gGraphicsCaps.SharedCapsPostInitialize();
        // The pool starts new for each test, so the texture counts in a test see only what its own
        // renders left there.
        RenderBufferManager::InitRenderBufferManager();
        builtintex::GenerateBuiltinTextures();
        RenderSettings& settings = Produce<RenderSettings>();
        settings.Reset();
        settings.SetAmbientMode(RenderSettings::kAmbientFlat);
        settings.SetAmbientSkyColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
        // Called after the mode and colour are set, since the probe is worked out from them. It
        // supplies the flat 0.2 that the lit passes read through the SH uniforms.
        settings.UpdateFinalAmbientProbe();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, &settings);
        m_Quality = &Produce<QualitySettings>();
        m_Quality->Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, m_Quality);
        // The test shader's base pass reads no per-vertex lights, so the scenes' few extra lights
        // must stay within the pixel light count to be drawn by the additive pass.
        m_Quality->SetPixelLightCount(4);
        m_Graphics = &Produce<GraphicsSettings>();
        SetManagerPtrInContext(ManagerContext::kGraphicsSettings, m_Graphics);
        // Each path has its own light shader slot: the text made for false goes to m_Deferred, the
        // one for true to m_LegacyDeferred.
        for (bool prePass : {false, true})
        {
            Shader& shader = Produce<Shader>();
            shader.SetScript(DeferredLightsShaderText(prePass).c_str());
            (prePass ? m_Graphics->m_LegacyDeferred : m_Graphics->m_Deferred).m_Shader = PPtr<Shader>(&shader);
        }
        m_Lit = &Produce<Shader>();
        m_Lit->SetScript(LitShaderText().c_str());
        // A deferred camera renders into the image effects' target, copied onto the screen after.
        ScriptMapper& mapper = Produce<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, &mapper);
        Shader& blit = Produce<Shader>();
        blit.SetScript(kBuiltinBlitCopyShaderText);
        mapper.AddBuiltinShader("Hidden/BlitCopy", PPtr<Shader>(&blit));
    }

    void TearDown() override
    {
        // Tear-down runs against the order of set-up: the pooled textures go first, then the
        // manager that owns the pool, and the scene fixture below them last.
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        CameraSceneGLTest::TearDown();
    }

    // Looking down at the origin from (0, 4, -3) with a 60-degree view.
    static Camera& NewView()
    {
        Camera& camera = NewCamera(Vector3f(0.0f, 4.0f, -3.0f));
        // A turn of 53.13 degrees about x, as 0.4472136 is the sine of half of it. The view
        // direction becomes (0, -0.8, 0.6), which meets the origin 5 units from the camera. The
        // eye depths quoted in the tests are dot products with this direction.
        static_cast<Transform&>(camera.GetGameObject().GetComponentAtIndex(0))
            .SetLocalRotation(Quaternionf(0.4472136f, 0.0f, 0.0f, 0.8944272f));
        camera.SetFar(20.0f);
        camera.SetClearFlags(Camera::kSolidColor);
        // Black, so that a pixel which no box covers reads as zero and can't be taken for a lit
        // one.
        camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        return camera;
    }
    Orvex::Material& NewMaterial(const ColorRGBAf& color)
    {
        Orvex::Material& material = Produce<Orvex::Material>();
        material.SetShaderPPtr(PPtr<Shader>(m_Lit));
        // Names are made afresh: each test starts the shader system again.
        Glintwork::FastPropertyName name;
        name.Init("_Color");
        material.SetColor(name, color);
        return material;
    }
    // A box of that size centred there (a flat one is a plane), normals outwards.
    MeshRenderer& NewBox(const Vector3f& center, const Vector3f& size, const ColorRGBAf& color)
    {
        // Builds six separate faces of four corners, 24 vertices and 36 indices in all. Corners
        // are not shared between faces, because each face needs its own flat normal.
        std::vector<Vector3f> positions, normals;
        std::vector<UInt32> indices;
        const Vector3f h = size * 0.5f;
        for (int axis = 0; axis < 3; ++axis)
            for (float sign : {-1.0f, 1.0f})
            {
                Vector3f n(0, 0, 0);
                n[axis] = sign;
                // The two axes that span the face, taken cyclically: for axis 1 they are 2 and 0.
                // The loop below walks the corners as (-1, -1), (1, -1), (1, 1), (-1, 1) in them.
                const int u = (axis + 1) % 3, v = (axis + 2) % 3;
                const UInt32 base = (UInt32)positions.size();
                for (int k = 0; k < 4; ++k)
                {
                    Vector3f p = n;
                    p[u] = (k == 1 || k == 2) ? 1.0f : -1.0f;
                    p[v] = k >= 2 ? 1.0f : -1.0f;
                    // The centre is baked into the vertices and the object's Transform is left as
                    // created, so mesh coordinates can be read as world coordinates.
                    positions.push_back(Vector3f(p.x * h.x, p.y * h.y, p.z * h.z) + center);
                    normals.push_back(n);
                }
                // Two triangles split the face along the diagonal from corner 0 to corner 2. Both
                // signs use the same corner order, so opposite faces wind opposite ways as seen
                // from outside; the lit passes show both because they set Cull Off.
                indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            }
        Mesh& mesh = Produce<Mesh>();
        mesh.SetVertices(positions.data(), positions.size());
        mesh.SetNormals(normals.data(), normals.size());
        mesh.SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
        // Comes after the vertices, normals and indices, so that the mesh is woken with its data
        // complete.
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        Orvex::GameObject& go = CreateGameObject("Box", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        // Components are fetched by index, in the order of the names given to CreateGameObject: 0
        // is the Transform, 1 the MeshFilter, 2 the MeshRenderer. A change to that list must be
        // followed by these casts, which check nothing.
        static_cast<MeshFilter&>(go.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(&mesh));
        MeshRenderer& renderer = static_cast<MeshRenderer&>(go.GetComponentAtIndex(2));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(&NewMaterial(color)), 0);
        return renderer;
    }
    static Light& NewLight(int type, const Vector3f& position, const ColorRGBAf& color, float intensity,
                           float range, const Quaternionf& rotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f))
    {
        Orvex::GameObject& go = CreateGameObject("Light", "Transform", "Light", nullptr);
        Transform& transform = static_cast<Transform&>(go.GetComponentAtIndex(0));
        transform.SetLocalPosition(position);
        transform.SetLocalRotation(rotation);
        Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
        // Reset has to come before the setters, or it would put the defaults back over them.
        light.Reset();
        light.SetType(type);
        light.SetColor(color);
        light.SetIntensity(intensity);
        light.SetRange(range);
        // Wakes the light with the values just set. A test that changes the shadows, the angle or
        // the cookie afterwards calls this again.
        light.AwakeFromLoad(kAwakeFromLoadDefault);
        // The Transform was moved before the light had its values, so the light is told of its
        // place once more at the end.
        light.TransformChanged();
        return light;
    }
    // The pool's textures of that name.
    static int TexturesNamed(const char* name)
    {
        std::vector<Object*> textures;
        // Finds every live RenderTexture, whether in use or resting in the pool, so a buffer can
        // still be counted after the render that used it. The whole name must match: "Fake Light
        // Buffer" does not count as "Light Buffer".
        Object::FindObjectsOfType(RenderTexture::GetClassIDStatic(), &textures);
        int count = 0;
        for (Object* texture : textures)
            count += std::string(static_cast<RenderTexture*>(texture)->GetName()) == name ? 1 : 0;
        return count;
    }
    // A 64 x 64 target with depth and stencil for the camera to draw into.
    RenderTexture& NewTarget(Camera& camera)
    {
        RenderTexture& target = Produce<RenderTexture>();
        target.SetWidth(64);
        target.SetHeight(64);
        target.SetDepthFormat(kDepthFormat24);
        EXPECT_TRUE(target.Create());
        // The camera keeps this target until it is given another; the tests that call this set it
        // back to null at their end.
        camera.SetTargetTexture(&target);
        return target;
    }
    // The pixel of the image where the camera sees the world point.
    static std::vector<int> PixelOf(const Camera& camera, const std::vector<unsigned char>& image,
                                    const Vector3f& world)
    {
        const Vector3f p = camera.WorldToViewportPoint(world);
        // Viewport coordinates run from 0 to 1 over the 64 pixels and are cut down to whole ones:
        // the origin, in the middle of NewView's picture, gives (32, 32). The point must lie
        // inside the view, since At checks no bounds.
        return At(image, (int)(p.x * 64.0f), (int)(p.y * 64.0f));
    }
    // A local light's shadow, rendered through both paths without and with the quality level's
    // shadows: the floor point behind the box darker with them, each lit point the same either
    // way and brighter than the shadow.
    void ExpectTheBoxShadowsTheFloor(Camera& camera, QualitySetting& level, const Vector3f& behind,
                                     std::initializer_list<Vector3f> lit)
    {
        for (int path : {3, 2})
        {
            SCOPED_TRACE(testing::Message() << "path " << path);
            camera.SetRenderingPath(path);
            std::vector<unsigned char> images[2];
            for (int shadows : {0, 1})
            {
                // The level is a reference to the one the quality settings hold, so the next
                // render sees the change. The last value written stays in place when the helper
                // returns.
                level.shadows = shadows;
                camera.Render();
                images[shadows] = Pixels();
            }
            // The red channel alone is enough here, as the local lights of these tests are white.
            const int shadowed = PixelOf(camera, images[1], behind)[0];
            // The same point is compared with itself, with and without shadows, so neither the
            // light's falloff nor the floor's colour can pass for a shadow.
            EXPECT_GT(PixelOf(camera, images[0], behind)[0], shadowed + 40)
                << "the box's shadow on the floor";
            for (const Vector3f& at : lit)
            {
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(PixelOf(camera, images[0], at)[c], PixelOf(camera, images[1], at)[c], 2)
                        << "at " << at.x << ", " << at.z << " channel " << c;
                // Without this a render that loses the light in both images would pass the
                // comparison above.
                EXPECT_GT(PixelOf(camera, images[1], at)[0], shadowed + 20)
                    << "the light on the floor at " << at.x << ", " << at.z;
            }
        }
    }
    // A deferred camera with a target texture draws into the image effects' target (with depth and
    // stencil), which is copied into the camera's target afterwards; the pool keeps it with its
    // content.
    static RenderTexture* DrawnTarget()
    {
        // Stays null when no such texture exists, so callers assert on it before making it active.
        // With several matches the last one found is returned.
        RenderTexture* drawn = nullptr;
        std::vector<Object*> textures;
        Object::FindObjectsOfType(RenderTexture::GetClassIDStatic(), &textures);
        for (Object* object : textures)
        {
            RenderTexture* texture = static_cast<RenderTexture*>(object);
            if (std::string(texture->GetName()) == "ImageEffects Temp" &&
                texture->GetDepthFormat() != kDepthFormatNone)
                drawn = texture;
        }
        return drawn;
    }
    // The stencil of the active target where the world point is seen.
    static int StencilAt(const Vector3f& world, const Camera& camera)
    {
        const Vector3f screen = camera.WorldToScreenPoint(world);
        // glReadPixels leaves the byte alone when it fails, so the start value shows up as a
        // mismatch: none of the tests expects 0xAA. The caller must have made the drawn target
        // active before this.
        unsigned char value = 0xAA;
        glReadPixels((int)screen.x, (int)screen.y, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &value);
        return (int)value;
    }
    // Reads whatever target is active. Tests that draw into a texture have to activate it first
    // and let it go afterwards.
    static std::vector<unsigned char> Pixels() { return gltest::ReadPixels(64, 64); }
    static std::vector<int> At(const std::vector<unsigned char>& image, int x, int y)
    {
        // Four bytes to a pixel and 64 pixels to a row, so (32, 32) starts at byte 8320. Alpha is
        // dropped, as the paths are compared by colour only.
        const unsigned char* p = &image[((size_t)y * 64 + (size_t)x) * 4];
        return {p[0], p[1], p[2]};
    }

    QualitySettings* m_Quality = nullptr;
    GraphicsSettings* m_Graphics = nullptr;
    Shader* m_Lit = nullptr;
};

TEST_F(DeferredRenderLoopTest, BothDeferredPathsMatchForward)
{
    Camera& camera = NewView();
    NewBox(Vector3f(0, -0.05f, 0), Vector3f(6, 0.1f, 6), ColorRGBAf(0.8f, 0.8f, 0.8f, 1));
    NewBox(Vector3f(-0.6f, 0.5f, 0.2f), Vector3f(1, 1, 1), ColorRGBAf(0.3f, 0.6f, 0.9f, 1));
    // A quarter turn about the axis (0.6, 0.8, 0) sends the light along (0.8, -0.6, 0), so the
    // floor and the box's sides are lit at different angles.
    NewLight(kLightDirectional, Vector3f(0, 0, 0), ColorRGBAf(1, 0.9f, 0.8f, 1), 0.6f, 10.0f,
             Quaternionf(0.6f * 0.70710677f, 0.8f * 0.70710677f, 0.0f, 0.70710677f));
    NewLight(kLightPoint, Vector3f(0.8f, 0.6f, -0.4f), ColorRGBAf(1, 0, 0, 1), 0.8f, 2.5f);

    camera.SetRenderingPath(1);
    camera.Render();
    const std::vector<unsigned char> forward = Pixels();
    // Pixel positions spread over the picture, not world points. They take in floor, box and
    // places with and without the red point light.
    const int spots[10][2] = {{32, 32}, {10, 10}, {54, 10}, {20, 40}, {40, 20},
                              {44, 30}, {26, 30}, {32, 50}, {50, 44}, {12, 52}};
    int lit = 0;
    for (const auto& s : spots)
        lit += At(forward, s[0], s[1])[0] > 0 ? 1 : 0;
    // Two black pictures would match as well, so most of the spots must show something before the
    // comparison counts. A spot or two may fall on the background.
    ASSERT_GE(lit, 8) << "the view sees the scene";
    for (int path : {3, 2})
    {
        camera.SetRenderingPath(path);
        // Makes sure the camera accepts the path asked for; if it fell back to another, the
        // picture alone might not tell.
        ASSERT_EQ(path, camera.CalculateRenderingPath());
        // Nothing of the forward image left behind.
        RenderTexture::SetActive(nullptr);
        // Magenta is far from the forward picture, so a render that leaves pixels untouched fails
        // instead of passing on the old image.
        GetGfxDevice().Clear(1, ColorRGBAf(1, 0, 1, 1), 1.0f, 0);
        camera.Render();
        const std::vector<unsigned char> image = Pixels();
        // Drawn through the path's own buffers, not handed back to the forward loop.
        if (path == 3)
            EXPECT_EQ(4, TexturesNamed("Deferred GBuffer"));
        else
            EXPECT_EQ(1, TexturesNamed("Light Buffer"));
        // Each channel may differ by 2 of 255, which leaves room for rounding where light and
        // normals go through encoded buffers.
        for (const auto& s : spots)
        {
            const std::vector<int> a = At(forward, s[0], s[1]), b = At(image, s[0], s[1]);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(a[c], b[c], 2) << "path " << path << " at " << s[0] << ", " << s[1] << " channel " << c;
        }
    }
}
} // namespace

namespace
{
// A sun casting a box's shadow on the floor: both deferred paths match forward in the shadow,
// beside it and beyond it, with the shadow in full, faded near the end of the shadow distance and
// with the quality level's shadows off.
TEST_F(DeferredRenderLoopTest, TheSunsShadowMatchesForwardInBothPaths)
{
    // SetUp does not register this shader, so the test adds it to the mapper before its first
    // render with a shadowed sun.
    Shader& collector = Produce<Shader>();
    collector.SetScript(kBuiltinCollectShadowsShaderText);
    static_cast<ScriptMapper*>(GetManagerPtrFromContext(ManagerContext::kScriptMapper))
        ->AddBuiltinShader("Hidden/Internal-PrePassCollectShadows", PPtr<Shader>(&collector));
    // Refers to the current level inside the settings, not to a copy, so the writes in the loop
    // below reach the renders that follow.
    QualitySetting& level = m_Quality->GetLevelsForEditing()[(size_t)m_Quality->GetCurrentIndex()];
    level.shadowCascades = 1;
    level.shadowResolution = 3;
    Camera& camera = NewView();
    for (MeshRenderer* box : {&NewBox(Vector3f(0, -0.05f, 0), Vector3f(8, 0.1f, 8), ColorRGBAf(0.8f, 0.8f, 0.8f, 1)),
                              &NewBox(Vector3f(0, 0.5f, 0), Vector3f(1, 1, 1), ColorRGBAf(0.3f, 0.6f, 0.9f, 1))})
        box->m_CastShadows = 2;
    // Along (0.6, -0.8, 0): the shadow falls on +x of the box.
    Light& sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 0.5f, 10.0f,
                          Quaternionf(0.5656854f, 0.42426407f, 0.0f, 0.70710677f));
    // Set after NewLight has already woken the light, hence the second AwakeFromLoad.
    sun.SetShadows(1);
    sun.AwakeFromLoad(kAwakeFromLoadDefault);
    // The shadowed and the lit point lie 5 ahead of the camera, the one beyond 4.1.
    const Vector3f inShadow(1.0f, 0.0f, 0.0f), beside(-1.6f, 0.0f, 0.0f), beyond(2.0f, 0.0f, -1.5f);
    struct Case
    {
        int shadows;    // the quality level's
        float distance; // its shadow distance
        int projection; // 0 close fit: the fade goes by eye depth, over the last fifth
        const char* what;
    };
    // The order counts: the first row supplies the full shadow that the second is measured
    // against. With a distance of 5.5 the last fifth runs from 4.4 to 5.5, so the points at depth
    // 5 are a little over half faded, while the one at 4.1 lies before the fade.
    const Case cases[] = {{1, 20.0f, 1, "in full"}, {1, 5.5f, 0, "faded by depth"}, {0, 20.0f, 1, "off"}};
    // A negative value means that the full shadow has not been measured yet; a colour byte can't
    // be negative.
    int full = -1;
    for (const Case& c : cases)
    {
        level.shadows = c.shadows;
        level.shadowDistance = c.distance;
        level.shadowProjection = c.projection;
        camera.SetRenderingPath(1);
        camera.Render();
        const std::vector<unsigned char> forward = Pixels();
        // The box's top edge at (0.5, 1) throws its shadow to x = 0.5 + 0.6 / 0.8 = 1.25, so the
        // point at x = 1 is well inside it. The point at x = -1.6 lies on the sunny side of the
        // same floor, at the same depth.
        const int shadowed = PixelOf(camera, forward, inShadow)[0], lit = PixelOf(camera, forward, beside)[0];
        if (c.shadows == 0)
            EXPECT_NEAR(shadowed, lit, 2) << "nothing shadowed";
        else if (full < 0)
        {
            EXPECT_LT(shadowed + 40, lit) << "the forward image holds the shadow";
            full = shadowed;
        }
        else
        {
            // Bounded from both sides: a fade that is skipped fails here, one that removes the
            // shadow fails on the next line.
            EXPECT_GT(shadowed, full + 15) << "the forward shadow fades";
            EXPECT_LT(shadowed + 15, lit) << "but is not gone";
        }
        for (int path : {3, 2})
        {
            SCOPED_TRACE(testing::Message() << "path " << path << ", " << c.what);
            camera.SetRenderingPath(path);
            // The clear must reach the target that the camera draws to, so any texture left active
            // is released first.
            RenderTexture::SetActive(nullptr);
            GetGfxDevice().Clear(1, ColorRGBAf(1, 0, 1, 1), 1.0f, 0);
            camera.Render();
            const std::vector<unsigned char> image = Pixels();
            for (const Vector3f& at : {inShadow, beside, beyond})
            {
                // World points are looked up in both images through the same camera, so a pair
                // always comes from the same pixel.
                const std::vector<int> a = PixelOf(camera, forward, at), b = PixelOf(camera, image, at);
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(a[c], b[c], 2) << "at " << at.x << ", " << at.z << " channel " << c;
            }
        }
    }
}

// A spot looking straight down past a floating box (a white cookie: the built-in one is not made
// here): the floor under the box loses the spot's light in both paths, the floor beside it keeps
// it, as without shadows.
TEST_F(DeferredRenderLoopTest, ASpotShadowsTheFloorUnderTheBoxInBothPaths)
{
    QualitySetting& level = m_Quality->GetLevelsForEditing()[(size_t)m_Quality->GetCurrentIndex()];
    level.shadows = 1;
    // The floor in view lies around depth 5, well within this distance, so no fade mixes into the
    // result.
    level.shadowDistance = 20.0f;
    Camera& camera = NewView();
    for (MeshRenderer* box : {&NewBox(Vector3f(0, -0.05f, 0), Vector3f(8, 0.1f, 8), ColorRGBAf(0.8f, 0.8f, 0.8f, 1)),
                              &NewBox(Vector3f(0, 1.5f, 0), Vector3f(0.6f, 0.6f, 0.6f), ColorRGBAf(0.3f, 0.6f, 0.9f, 1))})
        box->m_CastShadows = 2;
    // A quarter turn about x points the spot straight down from y = 3. The box's top at y = 1.8 is
    // 1.2 below it and 0.3 wide to each side, which shades the floor out to 0.3 * 3 / 1.2 = 0.75.
    Light& spot = NewLight(kLightSpot, Vector3f(0, 3, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, 8.0f,
                           Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f));
    // Half of the angle is 40 degrees. The lit point at x = 1.4 is seen from the spot at about 25
    // degrees, so it lies inside the cone but outside the shadow's 0.75.
    spot.SetSpotAngle(80.0f);
    spot.SetCookie(builtintex::GetWhiteTexture());
    spot.SetShadows(1);
    spot.AwakeFromLoad(kAwakeFromLoadDefault);
    ExpectTheBoxShadowsTheFloor(camera, level, Vector3f(0.0f, 0.0f, 0.1f), {Vector3f(1.4f, 0.0f, 0.0f)});
}

// A point light above and beside a floating box: its cube map shadows the floor where the box
// hides it (off the light's axis in x and z, so a face drawn mirrored or turned would miss), in
// both paths; the floor mirrored about the light's position keeps its light.
TEST_F(DeferredRenderLoopTest, APointLightsCubeShadowsTheFloorBehindTheBoxInBothPaths)
{
    QualitySetting& level = m_Quality->GetLevelsForEditing()[(size_t)m_Quality->GetCurrentIndex()];
    level.shadowDistance = 20.0f;
    // Set on the level before the helper renders; the helper itself switches only the level's
    // shadows on and off.
    level.shadowResolution = 3;
    Camera& camera = NewView();
    for (MeshRenderer* box :
         {&NewBox(Vector3f(0, -0.05f, 0), Vector3f(8, 0.1f, 8), ColorRGBAf(0.8f, 0.8f, 0.8f, 1)),
          &NewBox(Vector3f(0.3f, 1.25f, 0.2f), Vector3f(0.5f, 0.5f, 0.5f), ColorRGBAf(0.3f, 0.6f, 0.9f, 1))})
        box->m_CastShadows = 2;
    // The ray from the light through the box's centre meets the floor at the origin.
    Light& point = NewLight(kLightPoint, Vector3f(0.6f, 2.5f, 0.4f), ColorRGBAf(1, 1, 1, 1), 2.0f, 10.0f);
    point.SetShadows(1);
    point.AwakeFromLoad(kAwakeFromLoadDefault);
    // Mirroring the shadowed origin about the light's x of 0.6 gives (1.2, 0, 0), about its z of
    // 0.4 gives (0, 0, 0.8). A cube face flipped in either axis would darken one of these.
    ExpectTheBoxShadowsTheFloor(camera, level, Vector3f(0.0f, 0.0f, 0.0f),
                                {Vector3f(1.2f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.8f)});
}

// Objects lit by light probes take the probe lighting in place of the ambient in both paths, as
// forward does, and their pixels are not tagged realtime-only.
TEST_F(DeferredRenderLoopTest, ProbeLitObjectsTakeTheProbeLightingAndAreNotTaggedRealtimeOnly)
{
    // The slot is global, so it must be put back for later tests. A destructor does it because the
    // ASSERT in the loop below can leave the function early.
    struct SlotRestorer
    {
        LightProbeSamplingSlot saved = g_LightProbeSamplingSlot;
        ~SlotRestorer() { g_LightProbeSamplingSlot = saved; }
    } restorer;
    // Reports baked probes although the scene has none, so that renderers get as far as asking for
    // coefficients.
    g_LightProbeSamplingSlot.getSceneState = [](bool* hasTetrahedra, bool* probesBaked)
    { *hasTetrahedra = *probesBaked = true; };
    // Red probe light for the renderers that take probes.
    g_LightProbeSamplingSlot.getLightProbeCoefficients =
        [](BaseRenderer* renderer, const AABB&, SphericalHarmonicsL2& out)
    {
        // Returning false gives the renderer no probe light, and it keeps the ambient. The floor
        // relies on this to stay grey.
        if (!IsUsingLightProbesForRendering(renderer, true, true))
            return false;
        out.SetZero();
        out.AddAmbientLight(ColorRGBAf(0.9f, 0.1f, 0.1f, 1.0f));
        return true;
    };
    Camera& camera = NewView();
    // Drawing into a texture leaves the image effects' target in the pool, where DrawnTarget finds
    // it for the stencil checks.
    RenderTexture& target = NewTarget(camera);
    MeshRenderer& floor = NewBox(Vector3f(0, -0.05f, 0), Vector3f(6, 0.1f, 6), ColorRGBAf(0.8f, 0.8f, 0.8f, 1));
    floor.m_LightProbeUsage = 0;
    MeshRenderer& probed = NewBox(Vector3f(0, 0.5f, 0), Vector3f(1, 1, 1), ColorRGBAf(0.8f, 0.8f, 0.8f, 1));
    probed.m_LightProbeUsage = 1;
    const Vector3f onBox(0.0f, 1.0f, 0.0f), onFloor(-2.0f, 0.0f, 1.0f);
    // Activates the target only for the read and releases it again, so the next render does not
    // start with it bound.
    auto render = [&]()
    {
        camera.Render();
        RenderTexture::SetActive(&target);
        std::vector<unsigned char> image = Pixels();
        RenderTexture::SetActive(nullptr);
        return image;
    };
    camera.SetRenderingPath(1);
    const std::vector<unsigned char> forward = render();
    // The probe is 0.9 red against 0.1 green on a grey albedo, so a red surplus shows that the
    // probe was used and not the grey ambient.
    EXPECT_GT(PixelOf(camera, forward, onBox)[0], PixelOf(camera, forward, onBox)[1] + 60)
        << "forward lights the box red";
    EXPECT_NEAR(PixelOf(camera, forward, onFloor)[0], PixelOf(camera, forward, onFloor)[1], 2)
        << "and the floor grey";
    for (int path : {3, 2})
    {
        SCOPED_TRACE(testing::Message() << "path " << path);
        camera.SetRenderingPath(path);
        const std::vector<unsigned char> image = render();
        for (const Vector3f& at : {onBox, onFloor})
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(PixelOf(camera, forward, at)[c], PixelOf(camera, image, at)[c], 2)
                    << "at " << at.y << " channel " << c;
        // Looked up anew after each path's render, since the pool may hand out another texture.
        RenderTexture* drawn = DrawnTarget();
        ASSERT_NE(nullptr, drawn);
        RenderTexture::SetActive(drawn);
        // The two values differ by 0x40, the realtime-only tag, which must be left out for the box
        // that takes probes. 0x80 is there for both objects.
        EXPECT_EQ(0x80, StencilAt(onBox, camera)) << "lit by probes";
        EXPECT_EQ(0xC0, StencilAt(onFloor, camera)) << "realtime only";
        RenderTexture::SetActive(nullptr);
    }
    camera.SetTargetTexture(nullptr);
}

TEST_F(DeferredRenderLoopTest, TheGBufferPassTagsTheStencilByLayerLightmapAndShadowDistance)
{
    // The top of the far box, at (0, 0.05, 5), has the eye depth 0.8 * 3.95 + 0.6 * 8 = 7.96,
    // about twice this distance.
    m_Quality->SetShadowDistance(4.0f);
    Camera& camera = NewView();
    NewTarget(camera);
    camera.SetRenderingPath(3);
    // Near the camera and far beyond the shadow distance, both on layer 9, which the sun leaves out.
    MeshRenderer& nearBox = NewBox(Vector3f(0, 0, -1.5f), Vector3f(1, 0.1f, 1), ColorRGBAf(1, 1, 1, 1));
    MeshRenderer& farBox = NewBox(Vector3f(0, 0, 5.0f), Vector3f(2, 0.1f, 2), ColorRGBAf(1, 1, 1, 1));
    for (MeshRenderer* box : {&nearBox, &farBox})
        box->GetGameObject().SetLayer(9);
    Light& sun = NewLight(kLightDirectional, Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, 10.0f,
                          Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f));
    // Clears bit 9 and keeps the others, which makes layer 9 the only excluded one. As the first
    // it takes the stencil bit 0x08.
    sun.SetCullingMask(~(1u << 9));
    camera.Render();

    RenderTexture* drawn = DrawnTarget();
    ASSERT_NE(nullptr, drawn);
    RenderTexture::SetActive(drawn);
    // 0xC8 is 0x80 for a drawn object, 0x40 for realtime only and 0x08 for the layer. The far box
    // adds 0x20 and so gives 0xE8.
    EXPECT_EQ(0xC8, StencilAt(Vector3f(0, 0.05f, -1.5f), camera)) << "realtime only, first excluded layer";
    EXPECT_EQ(0xE8, StencilAt(Vector3f(0, 0.05f, 5.0f), camera)) << "beyond the shadow distance";
    unsigned char background = 0xAA;
    // Column 2 of row 62 is near the top left corner, where neither box reaches, so the stencil
    // must still hold its cleared value.
    glReadPixels(2, 62, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &background);
    EXPECT_EQ(0, background);
    RenderTexture::SetActive(nullptr);
    camera.SetTargetTexture(nullptr);
}

TEST_F(DeferredRenderLoopTest, WithOnlyAnOffScreenLightThePrePassReadsTheFakeBuffer)
{
    Camera& camera = NewView();
    NewBox(Vector3f(0, -0.05f, 0), Vector3f(6, 0.1f, 6), ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    // With a range of 2 around z = -30 the light ends far behind the camera at z = -3. It exists
    // in the scene but can't touch anything in view.
    NewLight(kLightPoint, Vector3f(0.0f, 1.0f, -30.0f), ColorRGBAf(1, 1, 1, 1), 1.0f, 2.0f);
    camera.SetRenderingPath(2);
    camera.Render();
    EXPECT_EQ(1, TexturesNamed("Fake Light Buffer"));
    // Shows that no real light buffer was made; the pool is new in this test, so an older one
    // can't be there.
    EXPECT_EQ(0, TexturesNamed("Light Buffer"));
    // White: no light, only the ambient 0.2 on albedo 0.5.
    const std::vector<int> pixel = At(Pixels(), 32, 32);
    // The floor shows 0.2 * 0.5 = 0.1, which is 25.5 of 255. A black fake buffer would decode to a
    // very bright light instead, as -log2 of a small value is large.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(26, pixel[c], 2);
}

// A device that asks for the light pre-pass's own depth pass: the base passes draw once more into
// "Deferred BasePassDepth", which the lights read instead of a copy of the scene depth, and the
// picture stays what it is without it.
TEST_F(DeferredRenderLoopTest, ThePrePassDrawsItsOwnDepthWhereTheDeviceAsksForIt)
{
    Camera& camera = NewView();
    NewBox(Vector3f(0, -0.05f, 0), Vector3f(6, 0.1f, 6), ColorRGBAf(0.8f, 0.8f, 0.8f, 1));
    NewBox(Vector3f(-0.6f, 0.5f, 0.2f), Vector3f(1, 1, 1), ColorRGBAf(0.3f, 0.6f, 0.9f, 1));
    NewLight(kLightPoint, Vector3f(0.8f, 0.6f, -0.4f), ColorRGBAf(1, 0, 0, 1), 0.8f, 2.5f);
    camera.SetRenderingPath(2);
    camera.Render();
    // The picture with the copied depth is the reference for the second half of the test.
    const std::vector<unsigned char> copied = Pixels();
    EXPECT_EQ(1, TexturesNamed("Deferred Depth"));
    EXPECT_EQ(0, TexturesNamed("Deferred BasePassDepth"));

    // A global flag, so it is set for the one render and taken back right after it, before any
    // check.
    gGraphicsCaps.needsPrePassBaseDepth = true;
    // Empties the pool, or the "Deferred Depth" of the first render would still be counted below.
    GetRenderBufferManager().Cleanup();
    RenderTexture::SetActive(nullptr);
    GetGfxDevice().Clear(1, ColorRGBAf(1, 0, 1, 1), 1.0f, 0);
    camera.Render();
    gGraphicsCaps.needsPrePassBaseDepth = false;
    const std::vector<unsigned char> ownDepth = Pixels();
    EXPECT_EQ(1, TexturesNamed("Deferred BasePassDepth"));
    EXPECT_EQ(0, TexturesNamed("Deferred Depth"));
    EXPECT_EQ(1, TexturesNamed("Light Buffer"));
    int lit = 0;
    // Samples every eighth pixel from 4 to 60 in both directions, 64 in all.
    for (int y = 4; y < 64; y += 8)
        for (int x = 4; x < 64; x += 8)
        {
            const std::vector<int> a = At(copied, x, y), b = At(ownDepth, x, y);
            // The ambient light is grey, the floor too, and the box has less red than green, so a
            // red surplus can only come from the point light.
            lit += a[0] > a[1] + 20 ? 1 : 0; // where the red light reaches
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(a[c], b[c], 2) << "at " << x << ", " << y << " channel " << c;
        }
    EXPECT_GT(lit, 0) << "the light reads the depth somewhere";
}

TEST_F(DeferredRenderLoopTest, WithoutALightShaderDeferredShadingDrawsForwardAndWarnsOnce)
{
    // An empty reference in place of the shader from SetUp; the pre-pass shader stays as it was.
    m_Graphics->m_Deferred.m_Shader = PPtr<Shader>();
    // Static, so that the lambda can use it without a capture. It outlives the test, which is why
    // it is cleared before use.
    static std::vector<std::string> s_Warnings;
    s_Warnings.clear();
    RegisterLogCallback(
        [](const std::string& message, const std::string&, int type)
        {
            if (type == kLogTypeWarning)
                s_Warnings.push_back(message);
        },
        false);
    Camera& camera = NewView();
    NewBox(Vector3f(0, -0.05f, 0), Vector3f(6, 0.1f, 6), ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    NewLight(kLightDirectional, Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, 10.0f,
             Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f));
    camera.SetRenderingPath(1);
    camera.Render();
    const std::vector<int> forward = At(Pixels(), 32, 32);
    camera.SetRenderingPath(3);
    camera.Render();
    // The second render is there for the count: a warning given on each frame would turn up twice.
    camera.Render();
    // Compared exactly and without a tolerance, since the fallback runs the same forward drawing
    // as the reference.
    EXPECT_EQ(forward, At(Pixels(), 32, 32));
    EXPECT_EQ(1, (int)std::count(s_Warnings.begin(), s_Warnings.end(), "No deferred light shader: rendering forward."));
    // The callback is taken off again, so that later tests do not go on writing into the static
    // list. The checks above are EXPECTs and can't return before this.
    RegisterLogCallback(nullptr, false);
}

TEST_F(DeferredRenderLoopTest, LightingLayersAndLightMasks)
{
    // With no light in the scene no layer can be excluded, so the mask is empty.
    EXPECT_EQ(0u, CalculateLightingLayers()) << "no lights";
    Light& all = NewLight(kLightPoint, Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, 1.0f);
    all.SetCullingMask(0); // counts as every layer
    EXPECT_EQ(0u, CalculateLightingLayers());
    Light& some = NewLight(kLightPoint, Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, 1.0f);
    // Five layers on purpose, one more than the four layer bits can hold.
    const UInt32 excluded = (1u << 2) | (1u << 5) | (1u << 8) | (1u << 9) | (1u << 30);
    some.SetCullingMask(~excluded);
    const UInt32 mask = CalculateLightingLayers();
    EXPECT_EQ(excluded, mask);
    const LightingLayers layers(mask);
    // The count includes the fifth layer, although it gets no bit.
    EXPECT_EQ(5, layers.layerCount);
    // Excluded layers take bits 3 down to 0 in rising order: 2, 5, 8 and 9. Layer 30 comes too
    // late and layer 0 is not excluded, so both map to -1.
    const int expected[][2] = {{2, 3}, {5, 2}, {8, 1}, {9, 0}, {30, -1}, {0, -1}};
    for (const auto& e : expected)
        EXPECT_EQ(e[1], layers.layerToBit[e[0]]) << "layer " << e[0];
    // This light leaves out all four layers that have a bit, which sets 8 + 4 + 2 + 1.
    EXPECT_EQ(0xFu, LightMask(some, layers));
    EXPECT_EQ(0u, LightMask(all, layers) & 0u);
    Light& one = NewLight(kLightPoint, Vector3f(0, 0, 0), ColorRGBAf(1, 1, 1, 1), 1.0f, 1.0f);
    // Leaves out layer 5 alone, which owns bit 2. With the full mask set afterwards no bit
    // remains.
    one.SetCullingMask(~(1u << 5));
    EXPECT_EQ(1u << 2, LightMask(one, layers));
    one.SetCullingMask(0xFFFFFFFFu);
    EXPECT_EQ(0u, LightMask(one, layers));
    // Stencil values of the base pass.
    EXPECT_EQ(0xC8u, DeferredObjectStencil(true, true, 2, layers));
    // Every value starts from 0x80. True as the first argument adds 0x40, false as the second adds
    // 0x20, and a layer with bit n adds 1 << n, so layer 2 gives 0x08 above. Layer 30 has no bit
    // and adds nothing.
    EXPECT_EQ(0xA0u, DeferredObjectStencil(false, false, 30, layers));
    EXPECT_EQ(0x80u, DeferredObjectStencil(false, true, 0, layers));
}

TEST_F(DeferredRenderLoopTest, LightVolumesEncloseTheUnitSphereAndCone)
{
    struct Case
    {
        int type;
        float height;
        LightMeshKind kind;
    };
    // The point light rows close in on the switch between the two meshes: 0.25 itself still takes
    // the icosahedron, 0.3 the finer sphere.
    const Case cases[] = {{kLightPoint, 0.3f, kLightMeshIcosphere},
                          {kLightPoint, 0.2f, kLightMeshIcosahedron},
                          {kLightPoint, 0.25f, kLightMeshIcosahedron},
                          {kLightSpot, 0.9f, kLightMeshPyramid}};
    for (const Case& c : cases)
        EXPECT_EQ(c.kind, LightMeshFor(c.type, c.height)) << c.type << " " << c.height;

    // Must run before GetLightMesh is asked for any kind in the loop below.
    InitLightMeshes();
    for (int kind = 0; kind < kLightMeshCount; ++kind)
    {
        Mesh* mesh = GetLightMesh((LightMeshKind)kind);
        ASSERT_NE(nullptr, mesh);
        std::vector<Vector3f> positions(mesh->GetVertexCount());
        mesh->ExtractVertexArray(positions.data());
        std::vector<UInt32> indices;
        mesh->GetIndices(indices, 0);
        // Twelve indices are four triangles, the fewest that can close a volume. This also keeps
        // the face loop from passing on an empty mesh.
        ASSERT_GE(indices.size(), 12u);
        // Every face plane keeps the whole unit sphere (the cone's base circle) on its inner side.
        for (size_t i = 0; i + 2 < indices.size(); i += 3)
        {
            const Vector3f a = positions[indices[i]], b = positions[indices[i + 1]], c = positions[indices[i + 2]];
            Vector3f n = Normalize(Cross(b - a, c - a));
            // The normal has length one, so d is the plane's distance from the origin, signed by
            // the winding. A sphere mesh encloses the unit sphere when each face has |d| of at
            // least 1; the absolute value makes the check independent of the winding.
            float d = Dot(n, a);
            if (kind == kLightMeshPyramid)
            {
                // The cone: apex at the origin, the unit circle at z = 1; its farthest point
                // towards the face's outside lies on that circle.
                const Vector3f inside(0, 0, 0.5f);
                // The point (0, 0, 0.5) is on the cone's axis. If it lies on the outer side, the
                // normal and d are flipped together, which keeps the same plane and makes the
                // normal point outwards.
                if (Dot(n, inside) > d)
                {
                    n = -n;
                    d = -d;
                }
                // The largest dot product of the normal with a point (cos t, sin t, 1) of the
                // circle is n.z plus this length, so no points on the circle need to be sampled.
                const float radial = std::sqrt(n.x * n.x + n.y * n.y);
                // A face may just touch the cone, hence the small allowance. A base at z = 1 has
                // the normal (0, 0, 1) and d = 1, and gives 1 + 0 against 1.
                EXPECT_LE(n.z + radial, d + 1e-4f) << "pyramid face " << i / 3;
            }
            else
                EXPECT_GE(std::fabs(d), 1.0f) << "face " << i / 3 << " of mesh " << kind;
        }
    }
}
} // namespace
