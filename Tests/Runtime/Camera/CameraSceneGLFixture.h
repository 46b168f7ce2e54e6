#pragma once

// Scenes of game objects drawn by cameras over the OpenGL device: a 64 x 64 window, the mesh,
// camera, shader and render-texture classes registered, the shader pass context set up.

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <string>
#include <vector>

void InstallMeshClass();
void InstallShaderClasses();

class CameraSceneGLTest : public GLDeviceTestFixture
{
  protected:
    void SetUp() override
    {
        GLDeviceTestFixture::SetUp();
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        InstallMeshClass();
        InstallCameraClass();
        InstallRenderLoops();
        InstallShaderClasses();
        InstallRenderTextureClass();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        ManagerContextInitializeClasses();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        Glintwork::InstallShaderDeviceHooks();
        keywords::Cleanup();
        Glintwork::ShaderPassContextStaticInitialize();
        Glintwork::g_SharedPassContext->m_KeywordWordCount = 1;
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 64.0f, 64.0f));
        GetMeshVertexFormatManager().ReleaseAll();
    }
    void TearDown() override
    {
        // Game objects first, the engine's way, so that no component outlives its game object
        // and reports to it; then whatever else is left.
        std::vector<Object*> gameObjects;
        Object::FindObjectsOfType(Orvex::GameObject::GetClassIDStatic(), &gameObjects);
        std::vector<int> ids;
        for (Object* object : gameObjects)
            ids.push_back(object->GetInstanceID());
        for (int id : ids)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        RegisterLogCallback(nullptr, false);
        GetRenderManager().SetCurrentCameraID(0);
        // The declarations belong to the device that goes with the fixture.
        GetMeshVertexFormatManager().ReleaseAll();
        CleanupShaders();
        Glintwork::ShaderPassContextStaticDestroy();
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        GLDeviceTestFixture::TearDown();
    }
    // A camera on a game object of its own at that position.
    static Camera& NewCamera(const Vector3f& position)
    {
        Orvex::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(position);
        return static_cast<Camera&>(go.GetComponentAtIndex(1));
    }
    // Errors and assertions logged from now on.
    static void CaptureErrors()
    {
        s_Errors.clear();
        RegisterLogCallback(
            [](const std::string& message, const std::string&, int type)
            {
                if (type == kLogTypeError || type == kLogTypeAssert)
                    s_Errors.push_back(message);
            },
            false);
    }
    static inline std::vector<std::string> s_Errors;

    template <class T> static T& Produce()
    {
        return *static_cast<T*>(
            Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    }
    // A unit square facing the camera (clockwise from -Z) at depth z, on a game object of its own
    // with no material.
    static MeshRenderer& NewQuad(float z)
    {
        Mesh& mesh = Produce<Mesh>();
        const Vector3f positions[4] = {Vector3f(-0.5f, -0.5f, z), Vector3f(-0.5f, 0.5f, z),
                                       Vector3f(0.5f, 0.5f, z), Vector3f(0.5f, -0.5f, z)};
        mesh.SetVertices(positions, 4);
        const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        Orvex::GameObject& go =
            CreateGameObject("Square", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        static_cast<MeshFilter&>(go.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(&mesh));
        return static_cast<MeshRenderer&>(go.GetComponentAtIndex(2));
    }
};
