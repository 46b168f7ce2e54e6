#pragma once

// Terrains drawn by cameras on the OpenGL device: the terrain classes and module, and a name
// registry whose terrain shaders all draw opaque white.

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"

#include <vector>

class TerrainGLTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        InstallTerrainClasses();
        InstallTexture2DClass();
        g_RegisterClassTimeManager = RegisterClass_TimeManagerCallbacks;
        CameraSceneGLTest::SetUp();
        InitializeModule_Terrain();
        m_Mapper = &Produce<ScriptMapper>();
        SetManagerPtrInContext(ManagerContext::kScriptMapper, m_Mapper);
        // Both faces, so that a terrain seen from below shows its cracks against the sky. One
        // shader object per name: the registry keeps one name per shader.
        for (const char* name : {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass",
                                 "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Diffuse",
                                 "Hidden/TerrainEngine/Details/BillboardWavingDoublePass",
                                 "Hidden/TerrainEngine/Details/Vertexlit",
                                 "Hidden/TerrainEngine/Details/WavingDoublePass",
                                 "Hidden/TerrainEngine/BillboardTree"})
        {
            Shader& white = Produce<Shader>();
            white.SetScript("Shader \"White\" { SubShader { Pass { Cull Off Color (1,1,1,1) } } }");
            m_Mapper->AddBuiltinShader(name, PPtr<Shader>(&white));
        }
        CaptureErrors();
    }
    void TearDown() override
    {
        // Every terrain found its shaders.
        for (const std::string& error : s_Errors)
            EXPECT_EQ(std::string::npos, error.find("Unable to find shaders")) << error;
        // Terrain data first: each destroys the base map it owns, which the base fixture's sweep
        // of every object would otherwise meet again.
        std::vector<Object*> found;
        Object::FindObjectsOfType(TerrainData::GetClassIDStatic(), &found);
        std::vector<int> ids;
        for (Object* object : found)
            ids.push_back(object->GetInstanceID());
        for (int id : ids)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        CameraSceneGLTest::TearDown();
        CleanupModule_Terrain();
        g_RegisterClassTimeManager = nullptr;
        g_RegisterClassTexture2D = nullptr;
    }
    // A readable w × h texture of one colour, made as the engine's writers make one.
    static Texture2D& SolidTexture(int w, int h, const ColorRGBA32& colour)
    {
        Texture2D& texture = *CreateTexture2DFromCode(kMemBaseObject);
        texture.InitTexture(w, h, kTexFormatRGBA32, 1, 1, 0);
        std::vector<ColorRGBA32> texels((size_t)w * h, colour);
        texture.SetPixels32(0, texels.data(), (int)texels.size());
        texture.UpdateImageData();
        return texture;
    }
    TerrainManager& Manager() { return *static_cast<TerrainManager*>(GetITerrainManager()); }

    // The sample game's data: 33 × 33 samples v(x, z) = 20 x z, 2000 more where x and z are odd,
    // over (32, 3.2766, 32).
    TerrainData& SampleData()
    {
        TerrainData& data = Produce<TerrainData>();
        Heightmap& heightmap = data.GetHeightmap();
        heightmap.SetResolution(33);
        heightmap.SetSize(Vector3f(32.0f, 3.2766f, 32.0f));
        std::vector<float> heights(33 * 33);
        for (int x = 0; x < 33; ++x)
            for (int z = 0; z < 33; ++z)
                heights[(size_t)z * 33 + x] = (20.0f * x * z + ((x & 1) && (z & 1) ? 2000.0f : 0.0f)) / 32766.0f;
        heightmap.SetHeights(0, 0, 33, 33, heights.data(), false);
        return data;
    }
    // resolution × resolution samples of a pseudo-random field over size × height × size.
    TerrainData& BumpyData(int resolution, float size, float height, unsigned seed)
    {
        TerrainData& data = Produce<TerrainData>();
        Heightmap& heightmap = data.GetHeightmap();
        heightmap.SetResolution(resolution);
        heightmap.SetSize(Vector3f(size, height, size));
        std::vector<float> heights((size_t)resolution * resolution);
        for (float& h : heights)
        {
            seed = seed * 1103515245u + 12345u;
            h = (float)((seed >> 8) & 0xFFFF) / 65535.0f;
        }
        heightmap.SetHeights(0, 0, resolution, resolution, heights.data(), false);
        return data;
    }
    Terrain& NewTerrain(TerrainData& data, const Vector3f& at)
    {
        Orvex::GameObject& go = CreateGameObject("Terrain", "Transform", "Terrain", nullptr);
        static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(at);
        Terrain& terrain = static_cast<Terrain&>(go.GetComponentAtIndex(1));
        terrain.SetTerrainData(PPtr<TerrainData>(&data));
        return terrain;
    }
    // Looking straight down, +x to the right and +z up in the picture.
    static Camera& DownCamera(const Vector3f& at, const ColorRGBAf& clear = ColorRGBAf(0, 0, 0, 1))
    {
        Camera& camera = NewCamera(at);
        static_cast<Transform&>(camera.GetGameObject().GetComponentAtIndex(0))
            .SetLocalRotation(Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f));
        camera.SetFov(60.0f);
        camera.SetNear(0.3f);
        camera.SetFar(100.0f);
        camera.SetClearFlags(Camera::kSolidColor);
        camera.SetBackgroundColor(clear);
        return camera;
    }
    // The manager's cull for this camera, as the camera's own cull runs it.
    void Cull(Camera& camera)
    {
        GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
        Manager().CullAllTerrains((int)camera.GetCullingMask());
        camera.GetIntermediateRenderers().Clear();
    }
    // The terrain's patch renderer for that camera (made by an earlier cull or render).
    static TerrainRenderer* RendererFor(Terrain& terrain, Camera& camera)
    {
        GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
        return terrain.GetTerrainRendererDontCreate();
    }
    // Pixel (x, y) of the 64 × 64 picture, y from the top.
    static std::vector<int> Pixel(const std::vector<unsigned char>& read, int x, int y)
    {
        const unsigned char* at = &read[((size_t)(63 - y) * 64 + (size_t)x) * 4];
        return {at[0], at[1], at[2]};
    }

    ScriptMapper* m_Mapper = nullptr;
};
