// The built-in resources file the sample tool writes, read back as the player reads it: every row of
// the built-in table loads as an object of its class, and the primitive meshes have the shapes that
// created primitives and scripts rely on; the global data holds the physics manager.
#include "tools/SampleGame/SampleClasses.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntimeStartup.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"
#include "Runtime/kinetra/generic/crc32.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The managed runtime stays up for the process; what it holds is reachable only through its
// collector's heap, which the leak checker cannot scan.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\n";
}
#endif

namespace
{
std::vector<std::string> s_Errors;

// The sample's classes and its built-in resources, once for the process (the managed runtime starts
// only once), read on an OpenGL device of each test's own: the shaders check their passes against it
// when they load.
class SampleBuiltinResourcesTest : public GLDeviceTestFixture
{
  protected:
    void SetUp() override
    {
        GLDeviceTestFixture::SetUp();
        static bool started = false;
        if (started)
            return;
        started = true;
        RuntimeInitialize();
        const std::string data = ORVEX_SAMPLE_GAME_PATH "/Contents/Data";
        // As the player: the data folder is the current one, where the assemblies are looked up.
        File::SetCurrentDirectory(data);
        const std::string managed = AppendPathName(data, "Managed");
        InstallCoreBindingRegistrars();
        ASSERT_TRUE(InitializeMonoFromMain({managed}, AppendPathName(managed, "etc"), 0, nullptr));
        RegisterSampleGameClasses();
        // The game skin's fields are read through its script's class in the engine assembly.
        MonoManager* scripting = static_cast<MonoManager*>(
            Object::Produce(MonoManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        ASSERT_NE(scripting, nullptr);
        scripting->Reset();
        scripting->SetAssemblyNames({kEngineAssemblyName});
        ASSERT_EQ(scripting->ReloadAssembly(), MonoManager::kReloadSucceeded);
        InitializeAsyncReadManager();
        InitPathNamePersistentManager();
        AddPathRemapsForBuiltinResources(ORVEX_SAMPLE_GAME_PATH "/Contents");
        InitializeAllResources();
        RegisterLogCallback(
            [](const std::string& message, const std::string&, int type) {
                if (type == kLogTypeError || type == kLogTypeAssert || type == kLogTypeException)
                    s_Errors.push_back(message);
            },
            false);
    }
    // What the test loaded goes with its device; the next test loads it again.
    void TearDown() override
    {
        // Game objects with their components, so that no component's cleanup reaches a freed
        // game object; then the rest, by instance ID.
        std::vector<int> ids;
        Object::FindAllDerivedObjects(Orvex::GameObject::GetClassIDStatic(), &ids, true);
        for (int id : ids)
            if (Object* object = Object::IDToPointer(id))
                if (object->IsPersistent())
                    UnloadGameObjectAndComponents(static_cast<Orvex::GameObject&>(*object));
        ids.clear();
        Object::FindAllDerivedObjects(0, &ids, true);
        for (int id : ids)
            if (Object* object = Object::IDToPointer(id))
                if (object->IsPersistent())
                    UnloadObject(object);
        GLDeviceTestFixture::TearDown();
    }
};

TEST_F(SampleBuiltinResourcesTest, EveryRowOfTheTableLoadsAsItsClass)
{
    BuiltinResourceManager& manager = GetBuiltinResourceManager();
    std::vector<std::string> missing;
    for (const BuiltinResourceManager::Resource& row : manager.GetResources())
    {
        Object* object = manager.GetResource(row.classID, row.name);
        if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), row.classID))
            missing.push_back(std::string(row.name) + " as " + Object::ClassIDToString(row.classID));
    }
    EXPECT_EQ(manager.GetResources().size(), 69u);
    EXPECT_EQ(missing, std::vector<std::string>());
    EXPECT_EQ(s_Errors, std::vector<std::string>());
}

TEST_F(SampleBuiltinResourcesTest, PrimitiveMeshesHaveTheirShapesAndFaceOutwards)
{
    const struct
    {
        const char* name;
        unsigned vertices; // 0: not checked
        unsigned triangles;
        Vector3f size;
    } meshes[] = {
        {"Cube.fbx", 24, 12, Vector3f(1, 1, 1)},
        {"New-Plane.fbx", 121, 200, Vector3f(10, 0, 10)},
        {"Plane.fbx", 121, 200, Vector3f(10, 0, 10)},
        {"Quad.fbx", 4, 2, Vector3f(1, 1, 0)},
        {"New-Sphere.fbx", 0, 0, Vector3f(1, 1, 1)},
        {"New-Capsule.fbx", 0, 0, Vector3f(1, 2, 1)},
        {"New-Cylinder.fbx", 0, 0, Vector3f(1, 2, 1)},
        {"icosahedron.fbx", 12, 20, Vector3f(0, 0, 0)},
        {"icosphere.fbx", 0, 320, Vector3f(0, 0, 0)},
        {"pyramid.fbx", 16, 6, Vector3f(1, 1, 1)},
    };
    for (const auto& m : meshes)
    {
        SCOPED_TRACE(m.name);
        Mesh* mesh = GetBuiltinResourceManager().GetResource<Mesh>(m.name);
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->IsAvailable(kShaderChannelNormal));
        EXPECT_TRUE(mesh->IsAvailable(kShaderChannelTexCoord0));
        std::vector<UInt32> triangles;
        mesh->GetTriangles(triangles);
        if (m.vertices != 0)
        {
            EXPECT_EQ(mesh->GetVertexCount(), m.vertices);
        }
        if (m.triangles != 0)
        {
            EXPECT_EQ(triangles.size(), m.triangles * 3u);
        }
        if (m.size != Vector3f(0, 0, 0))
        {
            const Vector3f size = mesh->GetBounds().GetExtent() * 2.0f;
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(size[axis], m.size[axis], 1e-4f) << "axis " << axis;
        }
        // Front faces are wound clockwise seen from outside: their cross product runs along the
        // vertex normals, so that culling back faces keeps the outside.
        std::vector<Vector3f> positions(mesh->GetVertexCount()), normals(mesh->GetVertexCount());
        mesh->ExtractVertexArray(positions.data());
        mesh->ExtractNormalArray(normals.data());
        int inward = 0;
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            const Vector3f& a = positions[triangles[t]];
            const Vector3f facing = Cross(positions[triangles[t + 1]] - a, positions[triangles[t + 2]] - a);
            if (Dot(facing, normals[triangles[t]] + normals[triangles[t + 1]] + normals[triangles[t + 2]]) <= 0)
                ++inward;
        }
        EXPECT_EQ(inward, 0);
    }
}
} // namespace

namespace
{
TEST_F(SampleBuiltinResourcesTest, TheGlobalDataHoldsThePhysicsManagerWithItsDefaults)
{
    // Read alone, outside a player start, the file's scripts complain; only the manager is looked at.
    GetPersistentManager().LoadFileCompletely("mainData");
    s_Errors.clear();
    std::vector<Object*> managers;
    Object::FindObjectsOfType(PhysicsManager::GetClassIDStatic(), &managers);
    ASSERT_EQ(1u, managers.size());
    const PhysicsManager& physics = *static_cast<PhysicsManager*>(managers[0]);
    EXPECT_EQ(Vector3f(0, -9.81f, 0), physics.GetGravity());
    EXPECT_EQ(2.0f, physics.GetBounceThreshold());
    EXPECT_EQ(6, physics.GetSolverIterationCount());
    EXPECT_EQ(std::vector<UInt32>(32, 0xFFFFFFFFu), physics.GetLayerCollisionMatrix());
}

// The shared assets' stored object of the class named so (null: the last one); 0 for none.
SInt64 StoredObjectID(SerializedFile& file, int classID, const char* name)
{
    std::vector<SInt64> candidates;
    for (const auto& object : file.GetObjects())
        if (file.GetClassID(object.first) == classID)
            candidates.push_back(object.first);
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
    {
        if (name == nullptr)
            return *it;
        Object* read = Object::Produce(classID, 0, kMemBaseObject, kObjectCreationNormal);
        const TypeTree* oldType = nullptr;
        bool changed = false;
        file.ReadObject(*it, kObjectCreationNormal, false, &oldType, &changed, *read);
        const bool named = strcmp(read->GetName(), name) == 0;
        DestroySingleObject(read);
        if (named)
            return *it;
    }
    return 0;
}

// Writes every reference as the one stored clip of that name in the same file.
struct OneStoredClip : WriteReferenceMap
{
    const char* name = nullptr;
    SInt64 pathID = 0;
    LocalSerializedObjectIdentifier InstanceIDToLocalSerializedObjectIdentifier(int) override
    {
        LocalSerializedObjectIdentifier identifier;
        identifier.localSerializedFileIndex = 0;
        identifier.localIdentifierInFile = pathID;
        return identifier;
    }
};

// The stored object of the class in the shared assets (the last one, or the one of that name),
// read, then written again (its references through clip when given): byte for byte what is
// stored. The object is the caller's to destroy.
Object* ReadStoredAndWriteBack(int classID, const char* name = nullptr, OneStoredClip* clip = nullptr)
{
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    EXPECT_TRUE(file->InitializeRead(ORVEX_SAMPLE_GAME_PATH "/Contents/Data/sharedassets0.assets", ResourceImageGroup(),
                                     7168, 2, 0));
    const SInt64 id = StoredObjectID(*file, classID, name);
    EXPECT_NE(0, id);
    if (clip != nullptr)
        clip->pathID = StoredObjectID(*file, AnimationClip::GetClassIDStatic(), clip->name);
    Object* read = Object::Produce(classID, 0, kMemBaseObject, kObjectCreationNormal);
    const TypeTree* oldType = nullptr;
    bool changed = false;
    if (id != 0)
        file->ReadObject(id, kObjectCreationNormal, false, &oldType, &changed, *read);

    dynamic_array<UInt8> written(kMemTempAlloc);
    MemoryCacheWriter sink(written);
    StreamedBinaryWrite<false> writer;
    writer.Init(clip != nullptr ? kTransferLocalFileReferences : 0, BuildTargetSelection::NoTarget()).InitWrite(sink);
    writer.SetReferenceMap(clip);
    read->VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    std::ifstream stream(ORVEX_SAMPLE_GAME_PATH "/Contents/Data/sharedassets0.assets", std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    EXPECT_EQ(file->GetByteSize(id), written.size());
    if ((size_t)file->GetByteStart(id) + written.size() <= stored.size())
        EXPECT_EQ(0, memcmp(stored.data() + file->GetByteStart(id), written.data(), written.size()));
    else
        ADD_FAILURE() << "the written object runs past the file";
    file->Release();
    return read;
}

TEST_F(SampleBuiltinResourcesTest, TheStoredClipWritesBackAsItIsStored)
{
    AnimationClip* spin = static_cast<AnimationClip*>(ReadStoredAndWriteBack(AnimationClip::GetClassIDStatic(), "Spin"));
    EXPECT_STREQ("Spin", spin->GetName());
    ASSERT_EQ(1u, spin->GetEvents().size());
    EXPECT_EQ("OnSpin", spin->GetEvents()[0].functionName);
    DestroySingleObject(spin);
}

TEST_F(SampleBuiltinResourcesTest, TheStoredRigWritesBackAsItIsStored)
{
    Avatar* rig = static_cast<Avatar*>(ReadStoredAndWriteBack(Avatar::GetClassIDStatic()));
    EXPECT_STREQ("Rig", rig->GetName());
    EXPECT_TRUE(rig->IsValid());
    EXPECT_TRUE(rig->HasRootMotion());
    EXPECT_EQ(3u, rig->GetTOS().size());
    ASSERT_EQ(1u, rig->GetTOS().count(kinetra::crc32("Spinner/Tip", 11)));
    EXPECT_EQ("Spinner/Tip", rig->GetTOS().at(kinetra::crc32("Spinner/Tip", 11)));
    DestroySingleObject(rig);
}

TEST_F(SampleBuiltinResourcesTest, TheStoredSlideControllerWritesBackAsItIsStored)
{
    // Its one clip slot names the stored "Slide".
    OneStoredClip clip;
    clip.name = "Slide";
    AnimatorController* slide = static_cast<AnimatorController*>(
        ReadStoredAndWriteBack(AnimatorController::GetClassIDStatic(), nullptr, &clip));
    EXPECT_STREQ("Slide Controller", slide->GetName());
    ASSERT_NE(nullptr, slide->GetAsset());
    ASSERT_EQ(1u, slide->GetAsset()->m_LayerCount);
    EXPECT_EQ("Base Layer", slide->StringFromID(slide->GetAsset()->m_LayerArray[0]->m_Binding));
    const kinetra::statemachine::StateMachineConstant& machine = *slide->GetAsset()->m_StateMachineArray[0];
    ASSERT_EQ(1u, machine.m_StateConstantCount);
    EXPECT_EQ("Slide", slide->StringFromID(machine.m_StateConstantArray[0]->m_NameID));
    EXPECT_EQ(0u, machine.m_StateConstantArray[0]->m_TransitionConstantCount);
    EXPECT_EQ(0u, slide->GetAsset()->m_Values->m_Count);
    EXPECT_EQ(1u, slide->GetAnimationClips().size());
    DestroySingleObject(slide);
}
} // namespace
