/*
 * Draws a floor from above through the vertex-lit path and checks both the fixed-function light
 * state left in OpenGL and the resulting pixel, then tests the pass filter and the entry sorter
 * without a scene. SetUp installs ambient and quality settings and keeps the equator colour for
 * the expected pixel; the helpers build the camera and a floor with the shader a test hands in.
 * Lights and floor have to exist before Camera::Render, and GL state and pixels are read after it.
 */
#include "Runtime/Camera/RenderLoops/ForwardVertexRenderLoop.h"

#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Lit by the fixed-function lights the loop loads: diffuse of light 0 and the light model's
// ambient, twice. An ALWAYS pass adds a little blue; a VERTEXLM pass draws green instead.
const char kVertexLitShader[] =
    "Shader \"Test/Vertex Lit\" {\n"
    "  SubShader {\n"
    "    Pass { Tags { \"LightMode\"=\"Vertex\" } Cull Off\n"
    "      Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec3 n;\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " n = gl_NormalMatrix * gl_Normal; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() {\n"
    "  float ndotl = max(0.0, dot(normalize(n), normalize(gl_LightSource[0].position.xyz)));\n"
    "  gl_FragColor = vec4(gl_LightSource[0].diffuse.rgb * ndotl + 2.0 * gl_LightModel.ambient.rgb, 1.0);\n"
    "}\n"
    "#endif\n"
    "\" } } }\n"
    "    Pass { Tags { \"LightMode\"=\"VertexLM\" } Cull Off\n"
    "      Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n"
    "#endif\n"
    "\" } } }\n"
    "    Pass { Tags { \"LightMode\"=\"Always\" } Cull Off ZWrite Off Blend One One\n"
    "      Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = vec4(0.0, 0.0, 0.2, 0.0); }\n"
    "#endif\n"
    "\" } } }\n"
    "  }\n"
    "}\n";

// Forward passes only: nothing the vertex-lit path may draw.
const char kForwardOnlyShader[] =
    "Shader \"Test/Forward Only\" {\n"
    "  SubShader {\n"
    "    Pass { Tags { \"LightMode\"=\"ForwardBase\" } Cull Off\n"
    "      Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n"
    "#endif\n"
    "\" } } }\n"
    "  }\n"
    "}\n";

class ForwardVertexRenderLoopTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        CameraSceneGLTest::SetUp();
        RenderSettings& settings = Produce<RenderSettings>();
        settings.Reset();
        settings.SetAmbientMode(RenderSettings::kAmbientFlat);
        settings.SetAmbientSkyColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
        settings.UpdateFinalAmbientProbe();
        // Read back after the probe update, not assumed: the expected vertex-lit colour is built
        // from the equator, while only the sky colour is set above.
        m_Equator = settings.GetAmbientEquatorColor();
        SetManagerPtrInContext(ManagerContext::kRenderSettings, &settings);
        QualitySettings& quality = Produce<QualitySettings>();
        quality.Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, &quality);
    }
    // Looking straight down from (0, 5, 0) over 4 x 4 units, through the vertex-lit path.
    static Camera& NewTopView()
    {
        Camera& camera = NewCamera(Vector3f(0.0f, 5.0f, 0.0f));
        // A quarter turn about x: forward z becomes -y and up y becomes +z.
        static_cast<Transform&>(camera.GetGameObject().GetComponentAtIndex(0))
            .SetLocalRotation(Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f));
        camera.SetOrthographic(true);
        // Half the view height; across 64 pixels this makes 16 pixels per unit, so pixel (32, 32)
        // shows the floor just beside the origin.
        camera.SetOrthographicSize(2.0f);
        camera.SetFar(20.0f);
        camera.SetClearFlags(Camera::kSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        // Path 0 is the vertex-lit one; one test switches the same camera to 1 for forward.
        camera.SetRenderingPath(0);
        return camera;
    }
    // The plane y = 0 under the whole view, normals up, drawn with that shader.
    static MeshRenderer& NewFloor(const char* shaderText)
    {
        Mesh& mesh = Produce<Mesh>();
        const Vector3f positions[4] = {Vector3f(-3, 0, -3), Vector3f(-3, 0, 3), Vector3f(3, 0, 3),
                                       Vector3f(3, 0, -3)};
        const Vector3f normals[4] = {Vector3f(0, 1, 0), Vector3f(0, 1, 0), Vector3f(0, 1, 0),
                                     Vector3f(0, 1, 0)};
        mesh.SetVertices(positions, 4);
        mesh.SetNormals(normals, 4);
        const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        // The order of the type names fixes the component indices used by the unchecked casts
        // below.
        Orvex::GameObject& go = CreateGameObject("Floor", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        static_cast<MeshFilter&>(go.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(&mesh));
        Shader& shader = Produce<Shader>();
        shader.SetScript(shaderText);
        Orvex::Material& material = Produce<Orvex::Material>();
        material.SetShaderPPtr(PPtr<Shader>(&shader));
        MeshRenderer& renderer = static_cast<MeshRenderer&>(go.GetComponentAtIndex(2));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(&material), 0);
        return renderer;
    }
    static std::vector<int> PixelAt(int x, int y)
    {
        const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
        const unsigned char* at = &read[((size_t)y * 64 + (size_t)x) * 4];
        return {at[0], at[1], at[2]};
    }
    static int Byte(float value) { return (int)std::lround(std::min(1.0f, value) * 255.0f); }
    ColorRGBAf m_Equator;
};

// Shining along (0.8, -0.6, 0): N.L = 0.6 on the up-facing floor.
TEST_F(ForwardVertexRenderLoopTest, ADirectionalLightIsLoadedInViewSpaceAndLaterSlotsAreOff)
{
    Camera& camera = NewTopView();
    NewFloor(kVertexLitShader);
    Orvex::GameObject& go = CreateGameObject("Sun", "Transform", "Light", nullptr);
    // A quarter turn about (0.6, 0.8, 0) takes forward z to (0.8, -0.6, 0). The position is left
    // alone, as a directional light shines the same from anywhere.
    static_cast<Transform&>(go.GetComponentAtIndex(0))
        .SetLocalRotation(Quaternionf(0.6f * 0.70710677f, 0.8f * 0.70710677f, 0.0f, 0.70710677f));
    Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
    light.Reset();
    light.SetType(kLightDirectional);
    light.SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    light.SetIntensity(1.0f);
    light.AwakeFromLoad(kAwakeFromLoadDefault);
    light.TransformChanged();
    // The checks below read GL state after this returns, so they count on the loop leaving its
    // loaded lights in place.
    camera.Render();

    // The direction towards the light in view space: world (-0.8, 0.6, 0) seen from above.
    const Vector3f toLight = camera.GetWorldToCameraMatrix().MultiplyVector3(Vector3f(-0.8f, 0.6f, 0.0f));
    // The w of -1 makes a query that wrote nothing fail the w check. A loaded directional light
    // has w = 0, which marks a direction and not a point.
    float position[4] = {0, 0, 0, -1};
    // OpenGL returns the position in eye coordinates, as transformed when it was set, so a light
    // loaded under the wrong matrix would show up here.
    glGetLightfv(GL_LIGHT0, GL_POSITION, position);
    EXPECT_NEAR(toLight.x, position[0], 1e-4f);
    EXPECT_NEAR(toLight.y, position[1], 1e-4f);
    EXPECT_NEAR(toLight.z, position[2], 1e-4f);
    EXPECT_EQ(0.0f, position[3]);
    EXPECT_TRUE(glIsEnabled(GL_LIGHT0));
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));

    // Light colour × intensity × N.L, plus twice half the equator ambient, then the ALWAYS pass's
    // blue; the VERTEXLM pass stays out for an object without lightmap.
    const float lit = 0.5f * 0.6f;
    // The lit part is 0.5 * 0.6 = 0.3. Had the VERTEXLM pass drawn over it, red would be 0 and
    // green 255.
    const std::vector<int> pixel = PixelAt(32, 32);
    EXPECT_NEAR(Byte(lit + m_Equator.r), pixel[0], 2);
    EXPECT_NEAR(Byte(lit + m_Equator.g), pixel[1], 2);
    EXPECT_NEAR(Byte(lit + m_Equator.b + 0.2f), pixel[2], 2);
}

TEST_F(ForwardVertexRenderLoopTest, AnObjectWithoutAVertexLitSubShaderIsNotDrawn)
{
    // The shader offers nothing but a ForwardBase pass, and the vertex-lit path must skip the
    // object rather than use it.
    Camera& camera = NewTopView();
    NewFloor(kForwardOnlyShader);
    camera.Render();
    EXPECT_EQ((std::vector<int>{0, 0, 0}), PixelAt(32, 32));
    // The forward path draws it.
    camera.SetRenderingPath(1);
    camera.Render();
    // The pass writes magenta without needing a light. This shows that the black before came from
    // the chosen path, not from a floor out of view or a shader that fails.
    EXPECT_EQ((std::vector<int>{255, 0, 255}), PixelAt(32, 32));
}

// The three vertex-lit modes exclude each other: Vertex is for objects without lightmap, VertexLM
// for lightmapped ones without RGBM, VertexLMRGBM for lightmapped ones with it. Always is usable
// with and without a lightmap.
TEST(ForwardVertexRenderLoop, PassesByLightModeAndLightmapState)
{
    struct Case
    {
        int mode;
        bool lightmapped, rgbm, usable;
    };
    const Case cases[] = {
        {Glintwork::kPassAlways, false, false, true},       {Glintwork::kPassAlways, true, true, true},
        {Glintwork::kPassVertex, false, false, true},       {Glintwork::kPassVertex, true, false, false},
        {Glintwork::kPassVertexLM, true, false, true},      {Glintwork::kPassVertexLM, false, false, false},
        {Glintwork::kPassVertexLM, true, true, false},      {Glintwork::kPassVertexLMRGBM, true, true, true},
        {Glintwork::kPassVertexLMRGBM, true, false, false}, {Glintwork::kPassForwardBase, false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.usable, VertexLitPassModeUsable(c.mode, c.lightmapped, c.rgbm))
            << c.mode << " " << c.lightmapped << " " << c.rgbm;
}

// In the opaque order a second pass comes after all first passes, even those of farther objects.
// In the transparent order pass 1 of object 0 directly follows its pass 0, after the farther
// objects are done.
TEST(ForwardVertexRenderLoop, EntryOrderGroupsSetUpsAndDrawsTransparentBackToFront)
{
    std::vector<RenderObjectData> records(3);
    for (RenderObjectData& r : records)
    {
        std::memset(&r, 0, sizeof(r));
        r.lightmapIndex = 0x00FF00FFu;
    }
    // Distances are negated squares, so -1 is nearer than -4, and -4 nearer than -9.
    records[0].distance = -1.0f; // nearest
    records[1].distance = -9.0f;
    records[2].distance = -4.0f;
    const RPDataVLit first0 = {0, kVLitFirstPass}, second0 = {0, 1u}, first1 = {1, kVLitFirstPass},
                     first2 = {2, kVLitFirstPass};
    // Entries are copied per call, and the sorter reads records through a pointer, so later
    // changes to the records take effect in the next call.
    const auto sorted = [&](bool opaque, std::vector<RPDataVLit> entries)
    {
        std::sort(entries.begin(), entries.end(), VertexLitObjectSorter{records.data(), opaque});
        // Labels are object * 10 + pass, with the flag bits masked off, so second0 is 1 and first2
        // is 20.
        std::vector<int> order;
        for (const RPDataVLit& e : entries)
            order.push_back(e.objectIndex * 10 + (int)(e.passData & 0xFF));
        return order;
    };
    // Opaque: first passes first, then nearer first.
    EXPECT_EQ((std::vector<int>{0, 20, 10, 1}), sorted(true, {second0, first1, first2, first0}));
    // Transparent: farther first.
    EXPECT_EQ((std::vector<int>{10, 20, 0, 1}), sorted(false, {second0, first1, first2, first0}));
    // Equal distances: the priority, then the material slot on the renderer.
    records[1].distance = records[2].distance;
    // The lower priority goes first: object 2 with 1 before object 1 with 2, against both the
    // input order and the object index.
    records[1].distanceSortPriority = 2;
    records[2].distanceSortPriority = 1;
    EXPECT_EQ((std::vector<int>{20, 10}), sorted(false, {first1, first2}));
    // With distance and priority tied, slot 0 of object 2 goes before slot 1 of object 1.
    records[1].distanceSortPriority = records[2].distanceSortPriority;
    records[1].sourceMaterialIndex = 1;
    EXPECT_EQ((std::vector<int>{20, 10}), sorted(false, {first1, first2}));
}
} // namespace
