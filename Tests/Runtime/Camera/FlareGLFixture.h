#pragma once

// Flares and halos over the OpenGL device: the built-in flare and halo shaders found by name, a
// time manager stepping 1/60 s, the world playing, and a physics module of the test's own.

#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <cstring>
#include <vector>

void InstallTexture2DClass();

// A physics module of our own: every ray hits, or none does; the last mask asked is kept.
class ScriptedRaycast : public IRaycast
{
  public:
    bool hits = false;
    int lastMask = 0;
    Ray lastRay;
    float lastDistance = 0.0f;
    unsigned int BatchIntersect(const dynamic_array<BatchedRaycast, 16>&,
                                dynamic_array<BatchedRaycastResult, 16>&, unsigned int, bool) override
    {
        return 0;
    }
    bool Raycast(const Ray& ray, float distance, int mask, RaycastHit&) override
    {
        lastRay = ray;
        lastDistance = distance;
        lastMask = mask;
        return hits;
    }
    void RaycastAll(const Ray&, float, int, dynamic_array<RaycastHit, 16>&) override {}
    Orvex::GameObject* GetGameObjectForRaycastHit(const RaycastHit&) override { return nullptr; }
};

// Flares over the OpenGL device: the built-in flare and halo shaders found by name, a time
// manager stepping 1/60 s, the world playing; a camera at the origin looking along +z.
class FlareGLTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        InstallTexture2DClass();
        g_RegisterClassTimeManager = RegisterClass_TimeManagerCallbacks;
        CameraSceneGLTest::SetUp();
        ScriptMapper& mapper = Produce<ScriptMapper>();
        for (const char* text : {kBuiltinFlareShaderText, kBuiltinHaloShaderText})
        {
            Shader& shader = Produce<Shader>();
            shader.SetScript(text);
            mapper.AddBuiltinShader(shader.GetScriptClassName(), PPtr<Shader>(&shader));
        }
        SetManagerPtrInContext(ManagerContext::kScriptMapper, &mapper);
        TimeManager& time = Produce<TimeManager>();
        time.Reset();
        time.SetDeltaTimeHack(1.0f / 60.0f);
        SetManagerPtrInContext(ManagerContext::kTimeManager, &time);
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetRaycastInterface(nullptr);
        SetIsWorldPlaying(m_WasPlaying);
        CameraSceneGLTest::TearDown();
        g_RegisterClassTimeManager = nullptr;
        g_RegisterClassTexture2D = nullptr;
    }
    // A camera with a flare layer, black background, 60 degrees, far plane 100.
    static Camera& NewFlareCamera()
    {
        Camera& camera = NewCamera(Vector3f(0.0f, 0.0f, 0.0f));
        camera.SetClearFlags(Camera::kSolidColor);
        camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
        camera.SetFar(100.0f);
        EXPECT_NE(nullptr, AddComponent(camera.GetGameObject(), "FlareLayer", nullptr));
        return camera;
    }
    static Texture2D& NewWhiteTexture()
    {
        Texture2D& texture = Produce<Texture2D>();
        texture.Reset();
        texture.InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 0);
        texture.GetSettings().m_FilterMode = kTexFilterNearest;
        memset(texture.GetRawImageData(), 255, 64);
        texture.UpdateImageData();
        return texture;
    }
    // One white element of that size at that place on the line, light colour and zoom off.
    static Flare& NewFlare(Texture2D& texture, float position, float size)
    {
        Flare& flare = Produce<Flare>();
        flare.Reset();
        flare.SetTexture(&texture);
        flare.SetUseFog(false);
        Flare::FlareElement& element = flare.GetElements()[0];
        element.m_Position = position;
        element.m_Size = size;
        element.m_Color = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
        element.m_UseLightColor = false;
        element.m_Zoom = false;
        element.m_Fade = false;
        return flare;
    }
    // A lens flare at that position, reset and woken.
    static LensFlare& NewLensFlare(const Vector3f& position, Flare* flare)
    {
        Orvex::GameObject& go = CreateGameObject("Flare Source", "Transform", "LensFlare", nullptr);
        static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(position);
        LensFlare& lens = static_cast<LensFlare&>(go.GetComponentAtIndex(1));
        lens.Reset();
        lens.SetFlare(flare);
        lens.AwakeFromLoad(kAwakeFromLoadDefault);
        return lens;
    }
    static float Visibility(const Camera& camera, const LensFlare& lens)
    {
        const FlareManager::Visibilities* values = FlareManager::Get().GetVisibilities(camera);
        return values != nullptr && lens.GetHandle() >= 0 && (size_t)lens.GetHandle() < values->size()
                   ? (*values)[(size_t)lens.GetHandle()]
                   : -1.0f;
    }
    static void Step(Camera& camera, int frames)
    {
        GetRenderManager().SetCurrentCamera(&camera);
        for (int i = 0; i < frames; ++i)
            FlareManager::Get().Update();
        GetRenderManager().SetCurrentCameraID(0);
    }
    static const unsigned char* At(const std::vector<unsigned char>& pixels, int x, int y)
    {
        return &pixels[((size_t)y * 64 + (size_t)x) * 4];
    }
    bool m_WasPlaying = false;
};
