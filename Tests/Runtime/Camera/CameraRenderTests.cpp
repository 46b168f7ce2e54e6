/*
 * Renders small scenes on the OpenGL device and checks the pixels, the built-in shader values, the
 * order of script messages and the device state a render leaves behind. The fixture registers one
 * logging handler per message; the handlers fill a shared log and can run a test's own hook in the
 * middle of a render. Since log, warnings and hooks are static, SetUp empties them before each
 * test. Pixel checks read a 64 x 64 image, so tests that draw into a texture make the screen the
 * active target first.
 */
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// A camera drawing a scene of squares on the OpenGL device, with the camera's messages logged.
class CameraRenderTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        // The base fixture comes first, and TearDown undoes the steps in the opposite order.
        CameraSceneGLTest::SetUp();
        RenderBufferManager::InitRenderBufferManager();
        s_Log.clear();
        s_Warnings.clear();
        // A hook left by an earlier test would otherwise run inside this test's renders.
        s_OnPreRender = nullptr;
        s_OnPostRender = nullptr;
        Orvex::GameObject::RegisterMessageHandler(Camera::GetClassIDStatic(), kPreCull, &Log<0>, kMessageParameterNone);
        Orvex::GameObject::RegisterMessageHandler(Camera::GetClassIDStatic(), kPreRender, &Log<1>,
                                                  kMessageParameterNone);
        Orvex::GameObject::RegisterMessageHandler(Camera::GetClassIDStatic(), kPostRender, &Log<2>,
                                                  kMessageParameterNone);
        Orvex::GameObject::RegisterMessageHandler(MeshRenderer::GetClassIDStatic(), kOnWillRenderObject, &Log<3>,
                                                  kMessageParameterNone);
        // Follows the four registrations, so that the handlers are known when the message tables
        // are set up.
        Orvex::GameObject::InitializeMessageHandlers();
        RegisterLogCallback(
            [](const std::string& message, const std::string&, int type)
            {
                // Only warnings are kept; other kinds of message are dropped and cannot upset the
                // checks on the warning count.
                if (type == kLogTypeWarning)
                    s_Warnings.push_back(message);
            },
            false);
    }
    void TearDown() override
    {
        // The pool's buffers are released while the manager still exists, and both go before the
        // base fixture is torn down.
        GetRenderBufferManager().Cleanup();
        RenderBufferManager::CleanupRenderBufferManager();
        CameraSceneGLTest::TearDown();
    }

    // Handlers are plain functions with no user data, so the message's number is a template
    // argument that selects the name and the hook.
    template <int kind> static void Log(void* receiver, int, MessageData&)
    {
        static const char* const kNames[] = {"OnPreCull", "OnPreRender", "OnPostRender", "OnWillRenderObject"};
        // Logged before the hook runs, so messages sent by a nested render would appear after the
        // one that caused them.
        s_Log.push_back(kNames[kind]);
        // The receiver is a camera for kinds 1 and 2, the ones with hooks. The untyped pointer
        // goes back to Component first and is narrowed to Camera from there. Kind 3 arrives with a
        // mesh renderer and must not be cast this way.
        Camera* camera = kind == 1 || kind == 2 ? static_cast<Camera*>(static_cast<Orvex::Component*>(receiver))
                                                : nullptr;
        if (kind == 1 && s_OnPreRender != nullptr)
            s_OnPreRender(*camera);
        if (kind == 2 && s_OnPostRender != nullptr)
            s_OnPostRender(*camera);
    }

    // Builds a new shader and material for each square, so changing one square does not affect
    // another. The square faces the camera at depth z and is scaled in x and y only.
    static MeshRenderer& NewSquare(float z, const char* shaderText, float scale = 1.0f)
    {
        Shader& shader = Produce<Shader>();
        shader.SetScript(shaderText);
        Orvex::Material& material = Produce<Orvex::Material>();
        material.SetShaderPPtr(PPtr<Shader>(&shader));
        MeshRenderer& renderer = NewQuad(z);
        // The transform is expected to be the first component of the game object.
        static_cast<Transform&>(renderer.GetGameObject().GetComponentAtIndex(0))
            .SetLocalScale(Vector3f(scale, scale, 1.0f));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(&material), 0);
        return renderer;
    }
    static std::vector<int> PixelAt(int x, int y)
    {
        const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
        // Four bytes per pixel in rows of 64: pixel (10, 10) starts at (10 x 64 + 10) x 4 = 2600.
        // Alpha is left out of the result.
        const unsigned char* at = &read[((size_t)y * 64 + (size_t)x) * 4];
        return {at[0], at[1], at[2]};
    }
    // Looks the parameter up by its shader name and reads what the device holds at that moment, so
    // it has to be called after the render whose values are wanted.
    static Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(IsVectorBuiltinParam(name, &index)) << name;
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam((BuiltinShaderVectorParam)index);
    }

    // Static because the message handlers and the log callback have no fixture object to write to.
    static inline std::vector<std::string> s_Log;
    static inline std::vector<std::string> s_Warnings;
    static inline void (*s_OnPreRender)(Camera&) = nullptr;
    static inline void (*s_OnPostRender)(Camera&) = nullptr;
};

// It names no queue, so it draws as an opaque object, and its constant colour makes a covered
// pixel exactly (255, 0, 0).
const char* const kOpaqueRed = "Shader \"Red\" { SubShader { Pass { Color (1,0,0,1) } } }";

// Clear flags 2 clears to the colour; 3 clears depth only and 4 nothing, so the colour stays.
TEST_F(CameraRenderTest, ClearFlagsClearTheirBuffersInTheRenderRectangle)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    camera.SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    camera.SetClearFlags(Camera::kSolidColor);
    camera.Render();
    // Colour channels are scaled by 255 and rounded: 63.75 to 64, 127.5 to 128 and 191.25 to 191.
    EXPECT_EQ((std::vector<int>{64, 128, 191}), PixelAt(10, 10));

    // The background becomes red before the next renders, so a colour clear that should not happen
    // would be visible.
    camera.SetBackgroundColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    for (int flags : {Camera::kDepthOnly, Camera::kDontClear})
    {
        camera.SetClearFlags(flags);
        camera.Render();
        EXPECT_EQ((std::vector<int>{64, 128, 191}), PixelAt(10, 10)) << flags;
    }
    // Colour only of a depth-only camera is nothing at all.
    camera.SetClearFlags(Camera::kDepthOnly);
    camera.ClearNoSkybox(true);
    EXPECT_EQ((std::vector<int>{64, 128, 191}), PixelAt(10, 10));

    // A viewport in the left half clears that half only.
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    camera.Render();
    EXPECT_EQ((std::vector<int>{255, 0, 0}), PixelAt(10, 10));
    // x = 50 lies outside the left 32 columns, so it must still show the colour of the first
    // clear.
    EXPECT_EQ((std::vector<int>{64, 128, 191}), PixelAt(50, 10));
}

TEST_F(CameraRenderTest, TheCamerasBuiltInValuesFollowItsPlanesAndRectangle)
{
    Camera& camera = NewCamera(Vector3f(1, 2, -3));
    camera.Render();
    // Far over near, about 3333.333. The four values are 1 - r, r, and those two divided by the
    // far distance of 1000.
    const float r = 1000.0f / 0.3f;
    const Vector4f z = Builtin("_ZBufferParams");
    EXPECT_NEAR(-3332.333f, z.x, 1e-2f);
    EXPECT_NEAR(3333.333f, z.y, 1e-2f);
    EXPECT_NEAR(-3.332333f, z.z, 1e-5f);
    EXPECT_NEAR(3.333333f, z.w, 1e-5f);
    EXPECT_NEAR(r, z.y, 1e-2f);
    // In order: 1, near, far and 1 / far.
    EXPECT_EQ(Vector4f(1.0f, 0.3f, 1000.0f, 0.001f), Builtin("_ProjectionParams"));
    // Width, height, and 1 plus the inverse of each.
    EXPECT_EQ(Vector4f(64.0f, 64.0f, 1.0f + 1.0f / 64.0f, 1.0f + 1.0f / 64.0f), Builtin("_ScreenParams"));
    EXPECT_EQ(Vector4f(1.0f, 2.0f, -3.0f, 0.0f), Builtin("_WorldSpaceCameraPos"));
    // Half-width and half-height of the orthographic view, here 5 x aspect 1 and 5. The last value
    // is 0 for a perspective camera and becomes 1 for an orthographic one.
    EXPECT_EQ(Vector4f(5.0f, 5.0f, 0.0f, 0.0f), Builtin("orvex_OrthoParams"));

    // A custom projection whose near plane is 0 counts it as 1: no division by zero.
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    projection.Get(2, 3) = 0.0f; // both planes through the eye: near 0 (and far 0)
    camera.SetProjectionMatrix(projection);
    camera.Render();
    const Vector4f custom = Builtin("_ZBufferParams");
    // With far 0 over near 1 the ratio is 0, so x = 1 - 0 = 1 and y = 0. The last two stay finite
    // at 1 and 0 although the far plane is 0 as well.
    EXPECT_EQ(Vector4f(1.0f, 0.0f, 1.0f, 0.0f), custom);

    // The custom matrix is dropped first, so that the orthographic setting decides the projection
    // again.
    camera.ResetProjectionMatrix();
    camera.SetOrthographic(true);
    camera.Render();
    EXPECT_EQ(1.0f, Builtin("orvex_OrthoParams").w);
}

// The depth pass draws the shadow-caster passes of opaque objects into "Camera DepthTexture",
// which the camera still holds when "OnPostRender" runs.
TEST_F(CameraRenderTest, TheDepthTextureHoldsTheDepthOfOpaqueShadowCasters)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -10));
    camera.SetDepthTextureMode(1);
    // Scaled by 8 so that it covers the centre pixel at distance 10. Its first pass only draws
    // colour; the second, tagged as shadow caster, is the one the depth pass needs.
    NewSquare(0.0f,
              "Shader \"Caster\" { SubShader { Pass { Color (0,1,0,1) }"
              " Pass { Tags { \"LightMode\"=\"ShadowCaster\" } Color (1,1,1,1) } } }",
              8.0f);
    // Static so that the hook, a lambda without captures, can write to them.
    static float s_Depth;
    static std::string s_Name;
    // No real depth is negative, so -1 remains only if the hook never read one.
    s_Depth = -1.0f;
    s_OnPostRender = [](Camera& rendered)
    {
        RenderTexture* depth = rendered.GetDepthTexture();
        if (depth == nullptr)
            return;
        s_Name = depth->GetName();
        // The depth texture is made the active target so that glReadPixels reads from it; the
        // screen is made active again before the camera finishes its render.
        RenderTexture::SetActive(depth);
        glReadPixels(32, 32, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &s_Depth);
        RenderTexture::SetActive(nullptr);
    };
    camera.Render();
    EXPECT_EQ("Camera DepthTexture", s_Name);
    // Distance 10 with near 0.3 and far 1000 gives 1000 / 999.7 x (1 - 0.3 / 10) = 0.970291.
    EXPECT_NEAR(0.970291f, s_Depth, 1e-5f);
    // Back in the pool once the camera has rendered.
    EXPECT_EQ(nullptr, camera.GetDepthTexture());
    EXPECT_EQ(0u, GetRenderBufferManager().GetTakenCount());
}

TEST_F(CameraRenderTest, ScriptCallbacksComeInOrderAndAReplacementRenderSendsNoRenderMessages)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    MeshRenderer& seen = NewSquare(0.0f, kOpaqueRed);
    // At z = -6 it lies behind the camera at z = -3, so culling leaves it out.
    MeshRenderer& behind = NewSquare(-6.0f, kOpaqueRed);
    // Both game objects handle "OnWillRenderObject"; only the visible one is told.
    Renderer::UpdateAllRenderersInternal();
    // The flag is set directly on both scene nodes, so visibility is the one thing that separates
    // the two squares.
    GetScene().GetNode(seen.GetSceneHandle()).needsWillRenderCallback = true;
    GetScene().GetNode(behind.GetSceneHandle()).needsWillRenderCallback = true;
    camera.Render();
    // The visible object is told after OnPreCull and before OnPreRender, and just once.
    EXPECT_EQ((std::vector<std::string>{"OnPreCull", "OnWillRenderObject", "OnPreRender", "OnPostRender"}), s_Log);

    // Emptied so that the second list holds the messages of the replacement render alone.
    s_Log.clear();
    Shader& replacement = Produce<Shader>();
    replacement.SetScript("Shader \"Green\" { SubShader { Pass { Color (0,1,0,1) } } }");
    camera.StandaloneRender(kRenderSetTarget, &replacement, "");
    EXPECT_EQ((std::vector<std::string>{"OnPreCull", "OnWillRenderObject"}), s_Log);
    // The square's own shader is red, so green at the centre shows that the replacement was used.
    EXPECT_EQ((std::vector<int>{0, 255, 0}), PixelAt(32, 32));
    EXPECT_TRUE(s_Warnings.empty());
}

// A render of the camera from its own OnPreRender is refused; the outer render goes on.
TEST_F(CameraRenderTest, ANestedRenderOfTheSameCameraWarnsAndDrawsNothing)
{
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    NewSquare(0.0f, kOpaqueRed);
    // Counts the calls of the hook. Only the first one starts a nested render, so the test would
    // end even if that render were accepted.
    static int s_Nested;
    s_Nested = 0;
    s_OnPreRender = [](Camera& rendering)
    {
        if (s_Nested++ == 0)
        {
            // Between the two, the nested render would clear to white and draw the square green.
            rendering.SetBackgroundColor(ColorRGBAf(1, 1, 1, 1));
            rendering.Render();
            // The background is black again before the outer render goes on, so a white corner
            // could come only from the nested one.
            rendering.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        }
    };
    camera.Render();
    // Asserted rather than expected, because the next check indexes the first warning.
    ASSERT_EQ(1u, s_Warnings.size());
    EXPECT_EQ("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
              "(Camera.CopyFrom) if you wish to do this.",
              s_Warnings[0]);
    // The red centre shows that the outer render still drew its square; the black corner shows
    // that nothing cleared to white.
    EXPECT_EQ((std::vector<int>{255, 0, 0}), PixelAt(32, 32));
    EXPECT_EQ((std::vector<int>{0, 0, 0}), PixelAt(2, 2));
    // The refused call must not leave the camera marked as rendering.
    EXPECT_FALSE(camera.IsCurrentlyRendering());
}

// Transparent objects draw back to front whatever order they were made in.
TEST_F(CameraRenderTest, TransparentObjectsBlendFarthestFirst)
{
    const char* const kRed = "Shader \"HalfRed\" { SubShader { Tags { \"Queue\"=\"Transparent\" } Pass { ZWrite Off "
                             "Blend SrcAlpha OneMinusSrcAlpha Color (1,0,0,0.5) } } }";
    const char* const kGreen = "Shader \"HalfGreen\" { SubShader { Tags { \"Queue\"=\"Transparent\" } Pass { ZWrite "
                               "Off Blend SrcAlpha OneMinusSrcAlpha Color (0,1,0,0.5) } } }";
    // The two rounds differ only in the order of creation, so the result must be the same for
    // both.
    for (bool redFirst : {true, false})
    {
        Camera& camera = NewCamera(Vector3f(0, 0, -3));
        camera.SetClearFlags(Camera::kSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        // The elements of a braced list are evaluated from left to right, so the squares really
        // are created in the order written.
        std::vector<MeshRenderer*> squares;
        if (redFirst)
            squares = {&NewSquare(1.0f, kRed), &NewSquare(0.0f, kGreen)};
        else
            squares = {&NewSquare(0.0f, kGreen), &NewSquare(1.0f, kRed)};
        camera.Render();
        const std::vector<int> centre = PixelAt(32, 32);
        // Red is at distance 4 and green at 3. Red over black leaves 0.5; green over that halves
        // it to 0.25, about 64, and adds 0.5 green, about 128. The wrong order would swap the two
        // numbers. The tolerance of 1 covers rounding between the blends.
        EXPECT_NEAR(64, centre[0], 1) << redFirst;
        EXPECT_NEAR(128, centre[1], 1) << redFirst;
        EXPECT_EQ(0, centre[2]) << redFirst;
        // Destroyed with its squares so that the second round does not draw the objects of the
        // first.
        DestroyObjectHighLevel(&camera.GetGameObject(), true);
        for (MeshRenderer* square : squares)
            DestroyObjectHighLevel(&square->GetGameObject(), true);
    }
}

// A render on demand puts back the viewport, the target and the matrices it found, unless asked to
// keep the state it leaves.
TEST_F(CameraRenderTest, AStandaloneRenderRestoresTheDeviceStateUnlessAskedToKeepIt)
{
    RenderTexture& texture = *CreateRenderTextureFromCode(kMemBaseObject);
    texture.SetWidth(16);
    texture.SetHeight(16);
    ASSERT_TRUE(texture.Create());
    Camera& camera = NewCamera(Vector3f(0, 0, -3));
    GfxDevice& device = GetGfxDevice();
    Matrix4x4f view;
    // The view, the projection and the viewport are given values that this camera's own render
    // would not produce, so a match afterwards means they were put back.
    view.SetTranslate(Vector3f(7, 8, 9));
    Matrix4x4f projection;
    projection.SetOrtho(-1, 1, -1, 1, 0, 5);

    RenderTexture::SetActive(&texture);
    device.SetViewport(RectT<int>(1, 2, 3, 4));
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    camera.StandaloneRender(kRenderSetTarget, nullptr, "");
    EXPECT_EQ(&texture, RenderTexture::GetActive());
    EXPECT_EQ(RectT<int>(1, 2, 3, 4), device.GetViewport());
    // Compared byte by byte, so the matrices must be restored exactly and not merely closely.
    EXPECT_EQ(0, memcmp(&view, &device.GetViewMatrix(), sizeof(view)));
    EXPECT_EQ(0, memcmp(&projection, &device.GetProjectionMatrix(), sizeof(projection)));

    camera.StandaloneRender(kRenderSetTarget | kRenderKeepState, nullptr, "");
    // The camera has no target texture, so the state it leaves has the screen active instead of
    // the texture set before.
    EXPECT_EQ(nullptr, RenderTexture::GetActive());
    EXPECT_EQ(RectT<int>(0, 0, 64, 64), device.GetViewport());
    EXPECT_EQ(0, memcmp(&camera.GetWorldToCameraMatrix(), &device.GetViewMatrix(), sizeof(view)));
    // Keeping the state also leaves this camera as the render manager's current one.
    EXPECT_EQ(camera.GetInstanceID(), GetRenderManager().GetCurrentCameraID());
    RenderTexture::SetActive(nullptr);
}
// A camera drawing into a render texture's surfaces, as its target texture or as buffers it owns:
// once the texture is destroyed the next render draws to the screen, as null buffers do, and
// never into the freed surfaces.
TEST_F(CameraRenderTest, SurfacesOfADestroyedTextureFallBackToTheScreen)
{
    // Each round uses its own texture and camera, once through the surfaces and once through the
    // texture itself.
    for (bool asBuffers : {true, false})
    {
        SCOPED_TRACE(asBuffers ? "buffers" : "target texture");
        RenderTexture& texture = *CreateRenderTextureFromCode(kMemBaseObject);
        texture.SetWidth(16);
        texture.SetHeight(16);
        ASSERT_TRUE(texture.Create());
        Camera& camera = NewCamera(Vector3f(0, 0, -3));
        camera.SetClearFlags(Camera::kSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
        if (asBuffers)
        {
            const RenderSurfaceHandle color = texture.GetColorSurfaceHandle();
            // The texture is passed as the owner of the surfaces, which links the raw handles to
            // its lifetime.
            camera.SetTargetBuffers(1, &color, texture.GetDepthSurfaceHandle(), &texture);
        }
        else
            camera.SetTargetTexture(&texture);
        RenderTexture::SetActive(nullptr);
        // The screen is painted black by hand. It stays black while the camera draws into the
        // texture and turns green once the camera falls back to it.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        camera.Render();
        RenderTexture::SetActive(nullptr);
        EXPECT_EQ((std::vector<int>{0, 0, 0}), PixelAt(10, 10));

        // Nothing is called on the camera between this and the render, so it has to notice the
        // loss by itself.
        DestroySingleObject(&texture);
        camera.Render();
        RenderTexture::SetActive(nullptr);
        EXPECT_EQ((std::vector<int>{0, 255, 0}), PixelAt(10, 10));
        // The camera's own state falls back too: no owner, a single colour buffer, and the
        // surfaces of the back buffer.
        EXPECT_EQ(nullptr, camera.GetTargetBuffersTexture());
        EXPECT_EQ(1, camera.GetTargetColorBufferCount());
        EXPECT_EQ(GetGfxDevice().GetBackBufferColorSurface(), camera.GetTargetColorBuffer(0));
        EXPECT_EQ(GetGfxDevice().GetBackBufferDepthSurface(), camera.GetTargetDepthBuffer());
        // The rectangle grows from the texture's 16 x 16 to the whole window, so the size of the
        // lost target is not kept either.
        EXPECT_EQ(RectT<int>(0, 0, 64, 64), camera.GetScreenViewportRectInt());
        DestroyObjectHighLevel(&camera.GetGameObject(), true);
    }
}
} // namespace
