#pragma once

// The line and trail renderers' fixture: every class registered with the time manager in its slot
// over a clock the test moves, the recording device (whose dynamic buffer keeps the last chunk),
// and a camera at the origin looking down +Z made the render manager's current camera.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Input/TimeManagerFixture.h"

#include <vector>

class LineRendererFixture : public TimeManagerFixture
{
  protected:
    void SetUp() override
    {
        TimeManagerFixture::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        m_Device = ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        GetMeshVertexFormatManager().ReleaseAll();
        Orvex::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
        m_Camera = static_cast<Camera*>(go.QueryComponentImplementation(Camera::GetClassIDStatic()));
        GetRenderManager().SetCurrentCameraID(m_Camera->GetInstanceID());
    }
    void TearDown() override
    {
        GetRenderManager().SetCurrentCameraID(0);
        GetMeshVertexFormatManager().ReleaseAll();
        DestroyGfxDevice();
        TimeManagerFixture::TearDown();
    }

    template <class T> T& NewRendererObject(const char* className)
    {
        Orvex::GameObject& go = CreateGameObject(className, "Transform", className, nullptr);
        return *static_cast<T*>(go.QueryComponentImplementation(T::GetClassIDStatic()));
    }
    static Transform& TransformOf(Orvex::Component& component)
    {
        return *component.GetGameObject().QueryComponentTransform();
    }
    // The vertices of the last chunk of the dynamic buffer.
    std::vector<LineVertex> ChunkVertices()
    {
        const TestDynamicVBO& vbo = m_Device->GetTestDynamicVBO();
        std::vector<LineVertex> out(vbo.vertices.size() / sizeof(LineVertex));
        if (!out.empty())
            memcpy(out.data(), vbo.vertices.data(), out.size() * sizeof(LineVertex));
        return out;
    }
    static ChannelAssigns PositionColorUV()
    {
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 0);
        channels.Bind(kShaderChannelColor, 2);
        channels.Bind(kShaderChannelTexCoord0, 3);
        return channels;
    }

    RecordingGfxDevice* m_Device = nullptr;
    Camera* m_Camera = nullptr;
};
