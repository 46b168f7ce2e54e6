#pragma once

// Every class registered (navigation's through its module), the message handlers built, the world
// playing, and one loaded navigation surface of w x h quad tiles; agents on game objects.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/NavMesh/Crowd/DetourCrowd.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Tests/Runtime/NavMesh/NavMeshAssetFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

namespace navtest
{
class AgentTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        LoggedErrors().clear();
        RegisterLogCallback(CaptureNavigationLog, true);
        InstallNavigationClasses();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        ManagerContextInitializeClasses();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        // The settings' class initialisation makes the manager when the module registered it.
        if (!GetNavMeshManager())
        {
            InitializeNavMeshManager();
            m_OwnsManager = true;
        }
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        std::vector<int> ids;
        for (Object* object : alive)
            ids.push_back(object->GetInstanceID());
        for (int id : ids)
            if (Object* object = Object::IDToPointer(id))
                DestroySingleObject(object);
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        SetIsWorldPlaying(m_WasPlaying);
        Object::CleanupAllClasses();
        if (m_OwnsManager)
            CleanupNavMeshManager();
        RegisterLogCallback(nullptr, false);
        BaseObjectManager::StaticDestroy();
    }

    NavMeshManager& Manager() { return *GetNavMeshManager(); }

    void LoadQuads(int w, int h)
    {
        Object* object = Object::Produce(NavMeshData::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal);
        NavMeshData& asset = *static_cast<NavMeshData*>(object);
        FillQuadTiles(asset, w, h);
        ASSERT_NE(0, Manager().LoadData(&asset));
    }

    // An enabled agent on a new game object at position; it registers as it is added.
    NavMeshAgent& MakeAgent(const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        Orvex::GameObject& go = CreateGameObject("Agent", "Transform", nullptr);
        go.QueryComponentTransform()->SetPosition(position);
        go.QueryComponentTransform()->SetLocalScale(scale);
        AddComponent(go, "NavMeshAgent", nullptr);
        return *go.QueryComponent<NavMeshAgent>();
    }
    static Transform& TransformOf(NavMeshAgent& agent) { return *agent.GetGameObject().QueryComponentTransform(); }

    // A new T read through the type-tree reader from what an older writer stored.
    template <class T, class Stored> T& ReadStored(Stored stored)
    {
        TypeTree tree;
        BuildTypeTree(stored, tree);
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(stored);
        T& object = *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        EXPECT_TRUE(ReadSafe(object, tree, bytes.data(), bytes.size()));
        return object;
    }

    bool m_WasPlaying = false;
    bool m_OwnsManager = false;
};
} // namespace navtest
