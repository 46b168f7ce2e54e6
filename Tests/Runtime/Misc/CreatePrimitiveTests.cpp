#include "Runtime/Misc/CreatePrimitive.h"

#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/PrimitiveServiceStandIns.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Runtime/Utilities/CommonString.h"
#include "Tests/Runtime/Serialize/SerializedFileTestFixture.h"
#include "Tests/Runtime/Interfaces/NullPhysics.h"

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using Orvex::Component;
using Orvex::GameObject;

enum
{
    kTransformID = 4,
    kMaterialID = 21,
    kMeshRendererID = 23,
    kMeshFilterID = 33,
    kMeshID = 43,
    kMeshColliderID = 64,
    kBoxColliderID = 65,
    kSphereColliderID = 135,
    kCapsuleColliderID = 136,
};

// A collider that counts how it was reset and woken.
class RecordingColliderBase : public Component
{
  public:
    RecordingColliderBase(MemLabelId label, ObjectCreationMode mode)
        : Component(label, mode)
    {
    }
    void SmartReset() override { ++smartResets; }
    void AwakeFromLoad(AwakeFromLoadMode mode) override { lastAwake = mode; }

    int smartResets = 0;
    AwakeFromLoadMode lastAwake = kAwakeFromLoadInvalid;
};

template <int kClassID> class RecordingCollider : public RecordingColliderBase
{
  public:
    RecordingCollider(MemLabelId label, ObjectCreationMode mode)
        : RecordingColliderBase(label, mode)
    {
    }
    int GetClassIDVirtualInternal() const override { return kClassID; }
    static Object* PRODUCE(MemLabelId label, ObjectCreationMode mode)
    {
        return ORVEX_NEW(RecordingCollider, label)(label, mode);
    }
};

// The physics module as far as primitives use it.
class FakePhysics : public NullPhysics
{
  public:
    void CapsuleColliderSetHeight(CapsuleCollider& collider, float height) override
    {
        heights.push_back({reinterpret_cast<Component*>(&collider)->GetInstanceID(), height});
    }

    struct Height
    {
        int colliderID;
        float height;
    };
    std::vector<Height> heights;
};

// What the service slots were asked and given.
struct ServiceLog
{
    int defaultMaterial = 0;
    std::map<int, int> sharedMesh;    // mesh filter -> mesh
    std::map<int, int> material;      // renderer -> material in slot 0
    std::vector<int> materialIndices; // every slot set
};
ServiceLog* s_ServiceLog;

Object* GetDefaultMaterialLogged()
{
    return Object::IDToPointer(s_ServiceLog->defaultMaterial);
}
void SetSharedMeshLogged(Component& meshFilter, int mesh)
{
    EXPECT_EQ(kMeshFilterID, meshFilter.GetClassID());
    s_ServiceLog->sharedMesh[meshFilter.GetInstanceID()] = mesh;
}
void SetMaterialLogged(Component& renderer, int material, int index)
{
    EXPECT_EQ(kMeshRendererID, renderer.GetClassID());
    s_ServiceLog->material[renderer.GetInstanceID()] = material;
    s_ServiceLog->materialIndices.push_back(index);
}

// The classes as engine start registers them, colliders replaced by recording ones, the service
// slots logged, and the path-name persistent manager over a test folder.
class CreatePrimitiveTest : public SerializedFileTest
{
  protected:
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        CommonStringTable::StaticInitialize();
        ComponentRequirements::StaticInitialize();
        InitComponentRequirements();
        GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Object::CallPostInitializeClass();
        GameObject::InitializeMessageHandlers();
        Object::ClassIDToRTTI(kSphereColliderID)->factory = &RecordingCollider<kSphereColliderID>::PRODUCE;
        Object::ClassIDToRTTI(kCapsuleColliderID)->factory = &RecordingCollider<kCapsuleColliderID>::PRODUCE;
        Object::ClassIDToRTTI(kBoxColliderID)->factory = &RecordingCollider<kBoxColliderID>::PRODUCE;
        Object::ClassIDToRTTI(kMeshColliderID)->factory = &RecordingCollider<kMeshColliderID>::PRODUCE;

        s_ServiceLog = &m_Log;
        PrimitiveServiceHooks hooks = {};
        hooks.getDefaultDiffuseMaterial = GetDefaultMaterialLogged;
        hooks.meshFilterSetSharedMesh = SetSharedMeshLogged;
        hooks.rendererSetMaterial = SetMaterialLogged;
        SetPrimitiveServiceHooks(&hooks);
        SetIPhysics(&m_Physics);
        BuiltinResourceManager::StaticInitialize();
    }

    void TearDown() override
    {
        BuiltinResourceManager::StaticDestroy();
        SetIPhysics(nullptr);
        SetPrimitiveServiceHooks(nullptr);
        s_ServiceLog = nullptr;
        SerializedFileTest::TearDown();
        ComponentRequirements::StaticDestroy();
        CommonStringTable::StaticCleanup();
    }

    // Writes the built-in resources file of the data folder (the test folder) with a mesh named
    // after its resource at each local identifier, and registers the built-in table against it.
    void WriteBuiltinMeshes(const std::map<std::string, SInt64>& meshes)
    {
        SerializedFileBuilder builder("library/orvex default resources", SerializedFileBuildOptions());
        for (const auto& mesh : meshes)
        {
            Object* object = ProduceNew(kMeshID);
            static_cast<NamedObject*>(object)->SetName(mesh.first.c_str());
            builder.AddObject(*object, mesh.second);
        }
        ASSERT_EQ(0, mkdir((m_Folder + "/Resources").c_str(), 0755));
        ASSERT_TRUE(builder.WriteToFile(m_Folder + "/Resources/orvex default resources"));
        UnloadAll();
        AddPathRemapsForBuiltinResources(m_Folder);
        InitializeAllResources();
    }

    static int LiveObjectCount() { return Object::FindAllDerivedObjects(0, nullptr); }

    ServiceLog m_Log;
    FakePhysics m_Physics;
};

TEST_F(CreatePrimitiveTest, EachKindHasItsNameMeshColliderAndMaterial)
{
    struct Case
    {
        int type;
        const char* name;
        const char* mesh;
        int64_t meshFileID; // in the built-in resources file
        int colliderClassID;
        bool capsuleHeight; // the physics module set the capsule's height to 2
        bool smartReset;    // the collider was reset once more and woken with mode 0
    };
    const Case cases[] = {
        {kPrimitiveSphere, "Sphere", "New-Sphere.fbx", 10207, kSphereColliderID, false, false},
        {kPrimitiveCapsule, "Capsule", "New-Capsule.fbx", 10208, kCapsuleColliderID, true, false},
        {kPrimitiveCylinder, "Cylinder", "New-Cylinder.fbx", 10206, kCapsuleColliderID, true, false},
        {kPrimitiveCube, "Cube", "Cube.fbx", 10202, kBoxColliderID, false, true},
        {kPrimitivePlane, "Plane", "New-Plane.fbx", 10209, kMeshColliderID, false, true},
        {kPrimitiveQuad, "Quad", "Quad.fbx", 10210, kMeshColliderID, false, true},
    };
    std::map<std::string, SInt64> meshes;
    for (const Case& c : cases)
        meshes[c.mesh] = c.meshFileID;
    WriteBuiltinMeshes(meshes);
    m_Log.defaultMaterial = ProduceNew(kMaterialID)->GetInstanceID();

    for (const Case& c : cases)
    {
        m_Physics.heights.clear();
        GameObject* go = CreatePrimitive(c.type);
        ASSERT_NE(nullptr, go) << c.name;
        EXPECT_STREQ(c.name, go->GetName());
        EXPECT_TRUE(go->IsActive()) << c.name;

        ASSERT_EQ(4, go->GetComponentCount()) << c.name;
        EXPECT_EQ(kTransformID, go->GetComponentClassIDAtIndex(0)) << c.name;
        EXPECT_EQ(kMeshFilterID, go->GetComponentClassIDAtIndex(1)) << c.name;
        EXPECT_EQ(c.colliderClassID, go->GetComponentClassIDAtIndex(2)) << c.name;
        EXPECT_EQ(kMeshRendererID, go->GetComponentClassIDAtIndex(3)) << c.name;

        // The mesh was read from the file.
        Object* mesh = Object::IDToPointer(m_Log.sharedMesh[go->GetComponentAtIndex(1).GetInstanceID()]);
        ASSERT_NE(nullptr, mesh) << c.name;
        EXPECT_EQ(kMeshID, mesh->GetClassID()) << c.name;
        EXPECT_TRUE(mesh->IsPersistent()) << c.name;
        EXPECT_STREQ(c.mesh, static_cast<NamedObject*>(mesh)->GetName());
        EXPECT_EQ(m_Log.defaultMaterial, m_Log.material[go->GetComponentAtIndex(3).GetInstanceID()])
            << c.name;

        auto& collider = static_cast<RecordingColliderBase&>(go->GetComponentAtIndex(2));
        EXPECT_EQ(c.smartReset ? 2 : 1, collider.smartResets) << c.name;
        EXPECT_EQ(c.smartReset ? kAwakeFromLoadDefault : kAwakeFromLoadCreatedFromCode, collider.lastAwake)
            << c.name;

        if (c.capsuleHeight)
        {
            ASSERT_EQ(1u, m_Physics.heights.size()) << c.name;
            EXPECT_EQ(collider.GetInstanceID(), m_Physics.heights[0].colliderID) << c.name;
            EXPECT_EQ(2.0f, m_Physics.heights[0].height) << c.name;
        }
        else
        {
            EXPECT_TRUE(m_Physics.heights.empty()) << c.name;
        }
    }
    for (int index : m_Log.materialIndices)
        EXPECT_EQ(0, index);
}

TEST_F(CreatePrimitiveTest, UnknownKindsCreateNothing)
{
    const int before = LiveObjectCount();
    for (int type : {-1, 6, 1000})
    {
        EXPECT_EQ(nullptr, CreatePrimitive(type)) << type;
        EXPECT_EQ(nullptr, CreatePrimitive("Named", type)) << type;
    }
    EXPECT_EQ(before, LiveObjectCount());
}

TEST_F(CreatePrimitiveTest, CallerNameAndMissingServicesGiveNullReferences)
{
    // Built-in resources not registered yet, no default material, no physics module.
    SetIPhysics(nullptr);
    s_Errors.clear(); // only what creating logs
    GameObject* go = CreatePrimitive("Pillar", kPrimitiveCylinder);
    ASSERT_NE(nullptr, go);
    EXPECT_STREQ("Pillar", go->GetName());

    const int meshFilter = go->GetComponentAtIndex(1).GetInstanceID();
    const int renderer = go->GetComponentAtIndex(3).GetInstanceID();
    ASSERT_EQ(1u, m_Log.sharedMesh.count(meshFilter));
    EXPECT_EQ(0, m_Log.sharedMesh[meshFilter]);
    ASSERT_EQ(1u, m_Log.material.count(renderer));
    EXPECT_EQ(0, m_Log.material[renderer]);
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(CreatePrimitiveTest, MeshMissingFromTheResourceFileIsReported)
{
    WriteBuiltinMeshes({{"New-Sphere.fbx", 10207}});
    s_Errors.clear();
    GameObject* go = CreatePrimitive(kPrimitiveCube);
    ASSERT_NE(nullptr, go);
    EXPECT_EQ(0, m_Log.sharedMesh[go->GetComponentAtIndex(1).GetInstanceID()]);
    EXPECT_EQ(std::vector<std::string>{"The resource Cube.fbx could not be loaded from the resource file!"},
              s_Errors);
    s_Errors.clear();
}

TEST_F(CreatePrimitiveTest, WorksWithEveryServiceSlotEmpty)
{
    SetPrimitiveServiceHooks(nullptr);
    SetIPhysics(nullptr);
    s_Errors.clear();
    GameObject* go = CreatePrimitive(kPrimitiveCapsule);
    ASSERT_NE(nullptr, go);
    EXPECT_EQ(4, go->GetComponentCount());
    EXPECT_TRUE(s_Errors.empty());
}
} // namespace
