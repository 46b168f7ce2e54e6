#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct CameraTestPixel
{
    int x, y;
    UInt8 rgb[3];
};

// Cameras on real game objects over the OpenGL device: a 64 x 64 window, the mesh renderers of
// the scene, materials whose shaders are parsed from text.
class CameraTest : public CameraSceneGLTest
{
  protected:
    // A unit square facing the camera (clockwise from -Z) at depth z, drawn with the shader text.
    static MeshRenderer& NewSquare(float z, const char* shaderText)
    {
        Shader& shader = Produce<Shader>();
        shader.SetScript(shaderText);
        Orvex::Material& material = Produce<Orvex::Material>();
        material.SetShaderPPtr(PPtr<Shader>(&shader));
        MeshRenderer& renderer = NewQuad(z);
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(&material), 0);
        return renderer;
    }
    static void Expect(const std::vector<CameraTestPixel>& pixels)
    {
        const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
        for (const CameraTestPixel& p : pixels)
        {
            const unsigned char* at = &read[((size_t)p.y * 64 + (size_t)p.x) * 4];
            EXPECT_EQ(p.rgb[0], at[0]) << p.x << "," << p.y;
            EXPECT_EQ(p.rgb[1], at[1]) << p.x << "," << p.y;
            EXPECT_EQ(p.rgb[2], at[2]) << p.x << "," << p.y;
        }
    }
    static std::vector<std::string> FieldNames(Camera& camera)
    {
        TypeTree tree;
        GenerateTypeTree(camera, tree);
        std::vector<std::string> names;
        for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
            names.push_back(child.Name());
        return names;
    }
};

const char* const kCameraTestRed = "Shader \"Red\" { SubShader { Pass { Color (1,0,0,1) } } }";
const char* const kCameraTestRedGreen =
    "Shader \"RedGreen\" { SubShader { Pass { Color (1,0,0,1) } Pass { Blend One One Color (0,1,0,1) } } }";

TEST_F(CameraTest, FieldsInFileOrderAndResetValues)
{
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    EXPECT_EQ((std::vector<std::string>{"m_GameObject", "m_Enabled", "m_ClearFlags", "m_BackGroundColor",
                                        "m_NormalizedViewPortRect", "near clip plane", "far clip plane",
                                        "field of view", "orthographic", "orthographic size", "m_Depth",
                                        "m_CullingMask", "m_RenderingPath", "m_TargetTexture",
                                        "m_TargetDisplay", "m_HDR", "m_OcclusionCulling",
                                        "m_StereoConvergence", "m_StereoSeparation"}),
              FieldNames(camera));
    camera.SetCullingMask(0x5u);
    camera.SetFov(30.0f);
    camera.Reset();
    EXPECT_EQ(1, camera.GetClearFlags());
    EXPECT_EQ(ColorRGBAf(0.19215687f, 0.3019608f, 0.4745098f, 0.019607844f), camera.GetBackgroundColor());
    EXPECT_EQ(0.3f, camera.GetNear());
    EXPECT_EQ(1000.0f, camera.GetFar());
    EXPECT_EQ(60.0f, camera.GetFov());
    EXPECT_EQ(5.0f, camera.GetOrthographicSize());
    EXPECT_EQ(-1, camera.GetRenderingPath());
    EXPECT_EQ(0x5u, camera.GetCullingMask()); // Reset leaves the mask alone
    EXPECT_EQ(0.022f, camera.GetStereoSeparation());
    EXPECT_EQ(10.0f, camera.GetStereoConvergence());
    EXPECT_TRUE(camera.GetOcclusionCulling());

    // A perspective near plane of 0 is raised; an orthographic one stays.
    camera.SetNear(0.0f);
    camera.CheckConsistency();
    EXPECT_EQ(0.01f, camera.GetNear());
    camera.SetOrthographic(true);
    camera.SetNear(0.0f);
    camera.CheckConsistency();
    EXPECT_EQ(0.0f, camera.GetNear());
}

TEST_F(CameraTest, ViewIsTheInverseWithZNegatedAndTheAspectFollowsTheWindow)
{
    Camera& camera = NewCamera(Vector3f(1, 2, -3));
    const Vector3f origin = camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 0));
    EXPECT_EQ(Vector3f(-1, -2, -3), origin); // in front of the camera: negative z
    Matrix4x4f expected;
    expected.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    EXPECT_EQ(0, memcmp(&expected, &camera.GetProjectionMatrix(), sizeof(expected)));
    const Matrix4x4f clip = camera.GetProjectionMatrix() * camera.GetWorldToCameraMatrix();
    EXPECT_EQ(0, memcmp(&clip, &camera.GetWorldToClipMatrix(), sizeof(clip)));

    // The transform moving marks the view for rebuilding.
    static_cast<Transform&>(camera.GetGameObject().GetComponentAtIndex(0))
        .SetLocalPosition(Vector3f(0, 0, 0));
    EXPECT_EQ(Vector3f(0, 0, 0), camera.GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0, 0, 0)));

    GetRenderManager().SetWindowRect(Rectf(0, 0, 128, 64));
    EXPECT_EQ(2.0f, camera.GetAspect());
    camera.SetAspect(0.5f);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    EXPECT_EQ(0.5f, camera.GetAspect());
    camera.ResetAspect();
    EXPECT_EQ(1.0f, camera.GetAspect());
}

TEST_F(CameraTest, EnabledCamerasInDepthOrder)
{
    Camera& a = NewCamera(Vector3f(0, 0, 0));
    Camera& b = NewCamera(Vector3f(0, 0, 0));
    Camera& c = NewCamera(Vector3f(0, 0, 0));
    c.SetDepth(-1.0f);
    Camera& d = NewCamera(Vector3f(0, 0, 0));
    const std::vector<int> ordered = {c.GetInstanceID(), a.GetInstanceID(), b.GetInstanceID(),
                                      d.GetInstanceID()};
    EXPECT_EQ(ordered, GetRenderManager().GetOnScreenCameras());
    b.SetEnabled(false);
    EXPECT_EQ((std::vector<int>{c.GetInstanceID(), a.GetInstanceID(), d.GetInstanceID()}),
              GetRenderManager().GetOnScreenCameras());
    a.SetDepth(5.0f);
    EXPECT_EQ((std::vector<int>{c.GetInstanceID(), d.GetInstanceID(), a.GetInstanceID()}),
              GetRenderManager().GetOnScreenCameras());
    // The current camera is the last one rendered.
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ(a.GetInstanceID(), GetRenderManager().GetCurrentCameraID());
}

TEST_F(CameraTest, RenderClearsThenDrawsEveryPassOfTheRenderersItSees)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    NewSquare(0.0f, kCameraTestRedGreen);
    MeshRenderer& hidden = NewSquare(-1.0f, kCameraTestRed);
    hidden.GetGameObject().SetLayer(4);
    camera.SetCullingMask(~(1u << 4));
    camera.Render();
    // The square is 1 / (2 * 3 * tan 30 deg) of the height: about 18 pixels across at the centre.
    Expect(
        {{32, 32, {255, 255, 0}}, {32, 24, {255, 255, 0}}, {2, 2, {51, 102, 153}}, {32, 8, {51, 102, 153}}});

    // With the layer in the mask the nearer red square covers the middle.
    camera.SetCullingMask(~0u);
    camera.Render();
    Expect({{32, 32, {255, 0, 0}}, {2, 2, {51, 102, 153}}});
    EXPECT_TRUE(hidden.IsVisibleInScene());
    // A render on demand puts back the current camera it found.
    EXPECT_EQ(0, GetRenderManager().GetCurrentCameraID());

    // Shaders reported while a camera draws are handled once it has drawn.
    Shader::MarkShaderHasErrors(hidden.GetMaterial(0)->GetShader());
    ASSERT_EQ(1, Shader::GetShadersWithErrorsCount());
    camera.Render();
    EXPECT_EQ(0, Shader::GetShadersWithErrorsCount());
}

// The temporary pool and grab passes ask the camera library about the current camera.
TEST_F(CameraTest, PoolSidesAndGrabsFollowTheCurrentCameraAndItsGrabsReturnAfterItDraws)
{
    RenderBufferManager::InitRenderBufferManager();
    RenderBufferManager& pool = GetRenderBufferManager();
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    GetRenderManager().SetCurrentCameraID(0);
    EXPECT_EQ(nullptr, pool.GetTempBuffer(-2, 0, kDepthFormatNone, kRTFormatARGB32, 0, kRTReadWriteDefault));

    GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
    RenderTexture* half =
        pool.GetTempBuffer(-2, 0, kDepthFormatNone, kRTFormatARGB32, 0, kRTReadWriteDefault);
    ASSERT_NE(nullptr, half);
    EXPECT_EQ(16, half->GetWidth()); // half of the camera's 32 pixels
    EXPECT_EQ(64, half->GetHeight());
    pool.ReleaseTempBuffer(half);

    // The back buffer's viewport is the camera's only while it draws.
    const RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
    Rectf rect;
    EXPECT_FALSE(hooks.getRenderingCameraPixelRect(rect));

    // A grab pass drawn by the camera takes a texture of the camera's size, which is back in the
    // pool once the camera has drawn.
    NewSquare(0.0f, "Shader \"Grab\" { SubShader { GrabPass { } } }");
    camera.Render();
    EXPECT_EQ(2, pool.GetCreationCount());
    EXPECT_EQ(0u, pool.GetTakenCount());
    EXPECT_EQ(2u, pool.GetFreeCount());
    Glintwork::FastPropertyName grabName;
    grabName.Init("_GrabTexture");
    Glintwork::TexEnv* texEnv = Glintwork::g_SharedPassContext->m_Properties.FindTexEnv(grabName);
    RenderTexture* grab = texEnv != nullptr ? dynamic_cast<RenderTexture*>(texEnv->GetTexture()) : nullptr;
    ASSERT_NE(nullptr, grab);
    EXPECT_EQ(32, grab->GetWidth());
    EXPECT_EQ(64, grab->GetHeight());

    pool.Cleanup();
    RenderBufferManager::CleanupRenderBufferManager();
}

std::string CameraTestHex(const UInt8* bytes, size_t count)
{
    std::string text;
    char word[3];
    for (size_t i = 0; i < count; ++i)
    {
        std::snprintf(word, sizeof(word), "%02x", bytes[i]);
        text += word;
        if (i % 4 == 3 && i + 1 < count)
            text += ' ';
    }
    return text;
}

void ExpectCameraMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected[i], actual[i], tolerance) << "element " << i;
}

// The 96 stored bytes after the behaviour's part: a reset camera as the engine writes it.
TEST_F(CameraTest, StoredFormIsPinnedAndVersionOneMasksWiden)
{
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    camera.Reset();
    camera.SetCullingMask(~0u);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(camera);
    ASSERT_GE(bytes.size(), 96u);
    EXPECT_EQ("01000000 c5c4443e 9b9a9a3e f3f2f23e a1a0a03c 00000000 00000000 0000803f 0000803f 9a99993e "
              "00007a44 00007042 00000000 0000a040 00000000 ffffffff ffffffff 00000000 00000000 00000000 "
              "00000000 00010000 00002041 5839b43c",
              CameraTestHex(bytes.data() + bytes.size() - 96, 96));

    // Stored with a version 1 bit field: its "everything" bit 5 stands for the upper layers too.
    camera.SetCullingMask(0x21u);
    const dynamic_array<UInt8> old = WriteStreamed<false>(camera);
    TypeTree tree;
    BuildTypeTree(camera, tree);
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
        if (std::strcmp(tree.GetString(tree.GetNode((UInt32)i).m_NameStrOffset), "m_CullingMask") == 0)
            tree.GetNode((UInt32)i).m_Version = 1;
    Camera& read = NewCamera(Vector3f(0, 0, 0));
    ASSERT_TRUE(ReadSafe(read, tree, old.data(), old.size()));
    EXPECT_EQ(0xFFFF0021u, read.GetCullingMask());
    // The current version keeps the bits as stored.
    Camera& current = NewCamera(Vector3f(0, 0, 0));
    ASSERT_EQ(old.size(), ReadStreamed<false>(current, old).end);
    EXPECT_EQ(0x21u, current.GetCullingMask());
}

TEST_F(CameraTest, CopyFromTakesTheViewButNotHDR)
{
    Camera& source = NewCamera(Vector3f(1, 2, 3));
    source.GetGameObject().SetLayer(5);
    source.SetFov(35.0f);
    source.SetTargetDisplay(0);
    source.SetDepthTextureMode(1);
    source.SetHDR(false);
    Camera& destination = NewCamera(Vector3f(0, 0, 0));
    destination.SetHDR(true);
    destination.CopyFrom(source);
    EXPECT_TRUE(destination.GetHDR());
    EXPECT_EQ(35.0f, destination.GetFov());
    EXPECT_EQ(1, destination.GetDepthTextureMode());
    EXPECT_EQ(5u, destination.GetGameObject().GetLayer());
    EXPECT_EQ(Vector3f(1, 2, 3), destination.GetPosition());
}

TEST_F(CameraTest, CustomProjectionsSetTheSkyboxProjectionOnlyWithoutAnObliqueNearPlane)
{
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    Matrix4x4f custom;
    custom.SetPerspective(90.0f, 2.0f, 0.5f, 200.0f);
    camera.SetProjectionMatrix(custom);
    EXPECT_FALSE(camera.IsImplicitSkyboxProjectionMatrix());
    // Recovered from the stored matrix: the same frustum at the near plane asked for.
    Matrix4x4f sky, expected;
    camera.GetSkyboxProjectionMatrix(0.1f, sky);
    expected.SetPerspective(90.0f, 2.0f, 0.1f, 1000.0f);
    ExpectCameraMatrixNear(expected, sky, 1e-4f);
    // A plain custom perspective reports the planes it was built with.
    EXPECT_NEAR(0.5f, camera.GetProjectionNear(), 1e-4f);
    EXPECT_NEAR(200.0f, camera.GetProjectionFar(), 0.05f);

    // An oblique near plane (element 2) leaves the skybox with the camera's own projection, and
    // the planes reported are the stored ones.
    camera.ResetProjectionMatrix();
    Matrix4x4f oblique = custom;
    oblique[2] = 0.25f;
    camera.SetProjectionMatrix(oblique);
    EXPECT_TRUE(camera.IsImplicitSkyboxProjectionMatrix());
    camera.GetSkyboxProjectionMatrix(0.1f, sky);
    expected.SetPerspective(60.0f, 1.0f, 0.1f, 1000.0f);
    ExpectCameraMatrixNear(expected, sky, 1e-6f);
    EXPECT_EQ(0.3f, camera.GetProjectionNear());
    EXPECT_EQ(1000.0f, camera.GetProjectionFar());
}

// Render targets: explicit buffers stay on screen, a texture moves the camera off screen at its
// depth, and the scripts' form refuses mixed, mis-sized or too many buffers.
TEST_F(CameraTest, TargetsMoveCamerasBetweenTheListsAndBadScriptBuffersChangeNothing)
{
    RenderTexture& big = *CreateRenderTextureFromCode(kMemBaseObject);
    big.SetWidth(16);
    big.SetHeight(16);
    ASSERT_TRUE(big.Create());
    RenderTexture& small = *CreateRenderTextureFromCode(kMemBaseObject);
    small.SetWidth(8);
    small.SetHeight(8);
    ASSERT_TRUE(small.Create());
    Camera& early = NewCamera(Vector3f(0, 0, 0));
    early.SetTargetTexture(&small);
    Camera& camera = NewCamera(Vector3f(0, 0, 0));
    camera.SetDepth(1.0f);
    Camera& late = NewCamera(Vector3f(0, 0, 0));
    late.SetDepth(2.0f);
    late.SetTargetTexture(&small);
    RenderManager& manager = GetRenderManager();

    camera.SetTargetTexture(&big);
    EXPECT_EQ((std::vector<int>{early.GetInstanceID(), camera.GetInstanceID(), late.GetInstanceID()}),
              manager.GetOffScreenCameras());
    EXPECT_TRUE(manager.GetOnScreenCameras().empty());
    EXPECT_EQ(16.0f, camera.GetCameraRect(false).width);
    camera.SetTargetTexture(nullptr);
    EXPECT_EQ(std::vector<int>{camera.GetInstanceID()}, manager.GetOnScreenCameras());

    CaptureErrors();
    const ScriptingRenderBuffer screen = {0, nullptr};
    const ScriptingRenderBuffer bigColor = {big.GetInstanceID(), big.GetColorSurfaceHandle().object};
    const ScriptingRenderBuffer bigDepth = {big.GetInstanceID(), big.GetDepthSurfaceHandle().object};
    const ScriptingRenderBuffer smallColor = {small.GetInstanceID(), small.GetColorSurfaceHandle().object};
    struct Case
    {
        int count;                                 // colour buffers passed
        std::vector<ScriptingRenderBuffer> colors; // at least count of them
        ScriptingRenderBuffer depth;
        const char* error; // the message logged
    };
    const Case cases[] = {
        {9, std::vector<ScriptingRenderBuffer>(9, bigColor), bigDepth,
         "Camera.SetTargetBuffers accepts 1 to 8 color buffers."},
        {0, {bigColor}, bigDepth, "Camera.SetTargetBuffers accepts 1 to 8 color buffers."},
        {2,
         {bigColor, screen},
         bigDepth,
         "You're trying to mix color buffers from RenderTexture and from screen."},
        {1,
         {bigColor},
         screen,
         "You're trying to mix color and depth buffers from RenderTexture and from screen."},
        {2,
         {bigColor, smallColor},
         bigDepth,
         "Camera.SetTargetBuffers can only accept RenderBuffers with same size."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        s_Errors.clear();
        camera.SetTargetBuffersScript(c.count, c.colors.data(), &c.depth);
        EXPECT_EQ(std::vector<std::string>{c.error}, s_Errors);
        EXPECT_EQ(nullptr, camera.GetTargetBuffersTexture());
        EXPECT_EQ(1, camera.GetTargetColorBufferCount());
    }

    // Buffers of one texture: drawn into on the screen's list, the texture owning them.
    s_Errors.clear();
    const ScriptingRenderBuffer two[2] = {bigColor, bigColor};
    camera.SetTargetBuffersScript(2, two, &bigDepth);
    EXPECT_TRUE(s_Errors.empty());
    EXPECT_EQ(&big, camera.GetTargetBuffersTexture());
    EXPECT_EQ(2, camera.GetTargetColorBufferCount());
    EXPECT_EQ(big.GetDepthSurfaceHandle(), camera.GetTargetDepthBuffer());
    EXPECT_FALSE(camera.GetTargetColorBuffer(2).IsValid());
    EXPECT_EQ(std::vector<int>{camera.GetInstanceID()}, manager.GetOnScreenCameras());
    EXPECT_EQ(16.0f, camera.GetCameraRect(false).width);
}

// Without a window system the display table is empty: the main display still counts, so cameras
// stay enabled; one on a display that does not exist disables itself.
TEST_F(CameraTest, OnlyACameraOnAMissingDisplayDisablesItself)
{
    Camera& main = NewCamera(Vector3f(0, 0, 0));
    EXPECT_TRUE(main.GetEnabled());
    Orvex::GameObject& go = CreateGameObject("Second", "Transform", nullptr);
    Camera& second = static_cast<Camera&>(*AddComponent(go, "Camera", nullptr));
    // The stored index is unsigned: one at or past 2^31 is no display either, not a negative one.
    for (UInt32 display : {1u, 0x80000000u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(display);
        second.SetEnabled(false);
        second.SetTargetDisplay((int)display);
        second.SetEnabled(true);
        EXPECT_FALSE(second.GetEnabled());
        EXPECT_EQ(std::vector<int>{main.GetInstanceID()}, GetRenderManager().GetOnScreenCameras());
    }
}
} // namespace
