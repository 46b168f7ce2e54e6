/*
 * Builds a kit heightfield shape from the terrain data's heightmap and, while the world plays, a
 * second static actor holding the collider shapes of the trees. Create drops what exists, makes
 * the terrain shape, links the collider into the heightmap's list and then calls CreateTrees,
 * which copies settings from the terrain shape and so needs it first. Both actors follow the
 * transform's position alone. The last part registers the class and installs the module object
 * through which other code attaches terrain colliders.
 */
#include "Runtime/Dynamics/Dynamics3/TerrainCollider.h"

#include "PlatformDependent/Linux/PhysicsKit/PhysicsKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/CapsuleCollider.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Dynamics/Dynamics3/PxConversions.h"
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <new>
#include <type_traits>
#include <vector>

using namespace physx;

namespace
{
void TerrainChangedMessage(void* receiver, int, MessageData& data)
{
    static_cast<TerrainCollider*>(static_cast<Orvex::Component*>(receiver))->TerrainChanged(data.GetData<int>());
}

void RecreateLinkedCollider(TerrainCollider& collider)
{
    collider.Create(nullptr);
}

// The position comes separately because the tree's scale and offset have already been applied to
// it; only the rotation is taken from the matrix, normalized since the kit's poses need unit
// quaternions.
PxTransform MatrixPose(const Matrix4x4f& matrix, const Vector3f& position)
{
    Quaternionf rotation;
    MatrixToQuaternion(matrix, rotation);
    return ToPxTransform(position, NormalizeSafe(rotation));
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(TerrainCollider, "TerrainCollider", false)
ORVEX_IMPLEMENT_PHYSICS_TRANSFER(TerrainCollider)

TerrainCollider::TerrainCollider(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_EnableTreeColliders(true)
    , m_HeightmapNode(this)
    , m_TreeActor(nullptr)
{
}

template <class TransferFunction> void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    // A remap pass deals only with object references, and the flag after this point is not one.
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_EnableTreeColliders, "m_EnableTreeColliders");
}

void TerrainCollider::InitializeClass()
{
    // Lets data stored under the name m_CreateTreeColliders load into m_EnableTreeColliders.
    RegisterAllowNameConversion("TerrainCollider", "m_CreateTreeColliders", "m_EnableTreeColliders");
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTerrainChanged, TerrainChangedMessage,
                                              kMessageParameterInt);
    // The heightmap calls back through this pointer to rebuild the colliders linked to it.
    Heightmap::s_RecreateCollider = RecreateLinkedCollider;
}

TerrainData* TerrainCollider::GetTerrainData() const
{
    // An empty reference is answered without resolving it; one that resolves to another type gives
    // null through the cast.
    if (m_TerrainData.GetInstanceID() == 0)
        return nullptr;
    return dynamic_cast<TerrainData*>((Object*)m_TerrainData);
}

void TerrainCollider::SetTerrainData(PPtr<TerrainData> data)
{
    if (data == m_TerrainData)
        return;
    m_TerrainData = data;
    Create(nullptr);
}

void TerrainCollider::SetIsTrigger(bool)
{
    WarningString("TerrainColliders can no longer act as triggers since Orvex 5.0");
}

void TerrainCollider::TerrainChanged(int flags)
{
    // An exact comparison, not a bit test: 256 drops the shapes, while a combined value such as
    // 257 leaves them.
    if (flags == 256)
        Cleanup();
}

void TerrainCollider::MainThreadCleanup()
{
    m_HeightmapNode.RemoveFromList();
    Super::MainThreadCleanup();
}

// Can be called with nothing built, as Create does at its start: the tree actor is tested, then
// nulled so it is not released twice. Releasing that actor also frees the tree shapes, which were
// created on it and belong to it alone.
void TerrainCollider::Cleanup()
{
    Super::Cleanup();
    if (m_TreeActor != nullptr)
        m_TreeActor->release();
    m_TreeActor = nullptr;
    m_HeightmapNode.RemoveFromList();
}

void TerrainCollider::FetchPoseFromTransform()
{
    if (m_Shape == nullptr)
        return;
    // A pose made from a position alone has no rotation, so turning the transform does not turn
    // the terrain. The tree shapes have poses local to their actor, so moving the actor carries
    // them all along.
    const PxTransform pose(ToPxVec(GetTransform().GetPosition()));
    m_Shape->getActor()->setGlobalPose(pose, true);
    if (m_TreeActor != nullptr)
        m_TreeActor->setGlobalPose(pose, true);
}

void TerrainCollider::TransformChanged(int mask)
{
    Super::TransformChanged(mask);
    // Tested after the base call, which may have changed whether there is a shape.
    if (m_Shape != nullptr)
        FetchPoseFromTransform();
}

// Each early return leaves the collider without shapes and out of the heightmap's list, since
// Cleanup has already run. The link is made only once a shape exists.
void TerrainCollider::Create(const Rigidbody* ignore)
{
    Cleanup();
    TerrainData* data = GetTerrainData();
    ITerrainManager* terrains = GetITerrainManager();
    if (data == nullptr || terrains == nullptr)
        return;
    Heightmap& heightmap = data->GetHeightmap();
    PxHeightField* field = static_cast<PxHeightField*>(terrains->Heightmap_GetPxHeightField(heightmap));
    if (field == nullptr)
        return;
    const Vector3f scale = heightmap.GetScale();
    // The kit stores heights as 16-bit integers, and this factor maps a sample of 32766 to the
    // full scale.y. With scale.y at 600 one step is about 0.0183, and a sample of 16383 stands at
    // 300.
    PxHeightFieldGeometry geometry(field, 0, scale.y / 32766.0f, scale.x, scale.z);
    FinalizeCreate(geometry, ignore);
    if (m_Shape == nullptr)
        return;
    // Linked at the front: the heightmap's rebuild walk goes on from the node after this one.
    List<ListNode<TerrainCollider>>& colliders = heightmap.GetTerrainColliders();
    if (colliders.begin_node() != &m_HeightmapNode)
        m_HeightmapNode.InsertBefore(*colliders.begin_node());
    if (m_EnableTreeColliders && IsWorldPlaying())
        CreateTrees();
}

// Works in three passes: gather the usable colliders of each prototype, make one shape per
// collider per tree, then copy the terrain shape's settings onto them. The caller must have a live
// m_Shape and resolvable terrain data, as both are dereferenced untested.
void TerrainCollider::CreateTrees()
{
    TerrainData& data = *GetTerrainData();
    ITerrainManager* terrains = GetITerrainManager();
    PxPhysics* sdk = GetDynamicsSDK();
    if (terrains == nullptr || sdk == nullptr)
        return;
    const Vector3f size = terrains->Heightmap_GetSize(data.GetHeightmap());

    // Each prototype's supported colliders, gathered once.
    const std::vector<TreePrototype>& prototypes = data.GetTreeDatabase().GetTreePrototypes();
    // Indexed like the prototypes, so a tree's index picks its list directly. A prototype without
    // a prefab keeps an empty list, which holds the later indices in place.
    std::vector<dynamic_array<TreePrototypeCollider>> gathered(prototypes.size());
    bool any = false;
    for (size_t p = 0; p < prototypes.size(); ++p)
    {
        Orvex::GameObject* prefab = prototypes[p].prefab;
        if (prefab == nullptr)
            continue;
        const Transform& root = *prefab->QueryComponentTransform();
        dynamic_array<Orvex::Component*> colliders;
        GetComponentsInChildren(*prefab, true, Collider::GetClassIDStatic(), colliders);
        for (Orvex::Component* component : colliders)
        {
            Collider* collider = static_cast<Collider*>(component);
            if (!collider->GetEnabled() || !collider->GetGameObject().IsActiveIgnoreImplicitPrefab())
                continue;
            const int classID = collider->GetClassID();
            // The build pass casts by this ID and treats whatever is neither sphere nor capsule as
            // a box, so another kind must be admitted here and given its own branch there.
            if (classID != SphereCollider::GetClassIDStatic() && classID != CapsuleCollider::GetClassIDStatic() &&
                classID != BoxCollider::GetClassIDStatic())
            {
                WarningStringObject(Format("TerrainCollider: %s is not supported on terrain at the moment.",
                                           collider->GetClassName().c_str()),
                                    prefab);
                continue;
            }
            TreePrototypeCollider record;
            record.classID = classID;
            record.collider = collider;
            // Taken relative to the prefab's root, so that a tree's own scale and offset can be
            // applied to it later.
            if (!collider->GetRelativePositionAndRotation(root, record.relativeTransform))
                continue;
            record.layer = (int)collider->GetGameObject().GetLayer();
            gathered[p].push_back(record);
            any = true;
        }
    }
    // With no usable collider in any prototype, no empty actor is put into the scene.
    if (!any)
        return;

    const Vector3f origin = GetTransform().GetPosition();
    // Placed by position only, matching the pose FetchPoseFromTransform gives it later.
    m_TreeActor = sdk->createRigidStatic(PxTransform(ToPxVec(origin)));
    if (m_TreeActor == nullptr)
    {
        ErrorStringObject("Could not create tree colliders. Maybe there are more trees than PhysX can handle?", this);
        return;
    }
    if (PxScene* scene = GetDynamicsScene())
        scene->addActor(*m_TreeActor);
    // This is the terrain collider's material, used for each tree shape in place of the one on the
    // prefab's collider.
    PxMaterial* material = GetPxMaterial();
    if (material == nullptr)
        material = PhysicsManager::GetDefaultPxMaterial();

    for (const TreeInstance& tree : data.GetTreeDatabase().GetInstances())
    {
        // A tree whose index has no prototype is skipped instead of reading past the gathered
        // lists.
        if (tree.index < 0 || (size_t)tree.index >= gathered.size())
            continue;
        const Vector3f scale(tree.widthScale, tree.heightScale, tree.widthScale);
        // Tree positions are fractions of the terrain's size. With a size of (1000, 600, 1000),
        // position (0.5, 0.1, 0.25) gives (500, 60, 250). For width 2 and height 1.5, a collider
        // at (0, 2, 1) in the prefab then lands at (500, 63, 252) in the actor's space.
        const Vector3f offset(size.x * tree.position.x, size.y * tree.position.y, size.z * tree.position.z);
        for (const TreePrototypeCollider& record : gathered[(size_t)tree.index])
        {
            const Vector3f local = record.relativeTransform.GetPosition();
            const Vector3f position(local.x * scale.x + offset.x, local.y * scale.y + offset.y, local.z * scale.z + offset.z);
            PxShape* shape = nullptr;
            if (record.classID == SphereCollider::GetClassIDStatic())
            {
                PxSphereGeometry sphere(static_cast<SphereCollider*>(record.collider)->GetScaledRadius(scale));
                // These flags hold only until the last pass, which replaces them with the terrain
                // shape's.
                shape = m_TreeActor->createShape(sphere, &material, 1, (PxShapeFlags)11);
            }
            else if (record.classID == CapsuleCollider::GetClassIDStatic())
            {
                const Vector2f extents = static_cast<CapsuleCollider*>(record.collider)->GetGlobalExtents(scale);
                // The kit's capsule takes a half height, hence the halving: extents of (0.5, 3)
                // make a radius of 0.5 and a half height of 1.5.
                PxCapsuleGeometry capsule(extents.x, extents.y * 0.5f);
                shape = m_TreeActor->createShape(capsule, &material, 1, (PxShapeFlags)11);
            }
            else
            {
                const Vector3f half = static_cast<BoxCollider*>(record.collider)->GetGlobalExtents(scale);
                PxBoxGeometry box(half.x, half.y, half.z);
                shape = m_TreeActor->createShape(box, &material, 1, (PxShapeFlags)11);
            }
            // One failed shape gives up all the tree colliders, not just this one; the terrain's
            // own shape stays. The pointer is nulled so that Cleanup and FetchPoseFromTransform do
            // not touch the released actor.
            if (shape == nullptr)
            {
                ErrorString("Could not create tree colliders. Maybe there are more Trees then PhysX can handle?");
                m_TreeActor->release();
                m_TreeActor = nullptr;
                return;
            }
            shape->setLocalPose(MatrixPose(record.relativeTransform, position));
            // The layer is parked in the first word because the last pass sees only shapes, not
            // records, and reads it back from there.
            const PxFilterData layer((PxU32)record.layer, 0, 0, 0);
            shape->setSimulationFilterData(layer);
            shape->setQueryFilterData(layer);
        }
    }

    // The terrain shape's flags, offsets, owner and filter words, each tree keeping its layer.
    PxShape* shapes[64];
    // Reads the shapes in pages of 64 until one comes back short: 130 shapes take pages of 64, 64
    // and 2, while 128 take two full pages and an empty one.
    for (PxU32 start = 0;; start += 64)
    {
        const PxU32 count = m_TreeActor->getShapes(shapes, 64, start);
        for (PxU32 i = 0; i < count; ++i)
        {
            PxShape& tree = *shapes[i];
            // Must be read before the filter data is overwritten below, as the shape is the only
            // place the tree's layer is still held.
            const PxU32 layer = tree.getSimulationFilterData().word0 & 0xFF;
            tree.setFlags(m_Shape->getFlags());
            tree.setContactOffset(m_Shape->getContactOffset());
            tree.setRestOffset(m_Shape->getRestOffset());
            tree.userData = m_Shape->userData;
            PxFilterData simulation = m_Shape->getSimulationFilterData();
            // Only the low byte differs from the terrain's word: 0x1208 with a tree on layer 5
            // becomes 0x1205.
            simulation.word0 = (simulation.word0 & ~0xFFu) | layer;
            tree.setSimulationFilterData(simulation);
            PxFilterData query = m_Shape->getQueryFilterData();
            query.word0 = (query.word0 & ~0xFFu) | layer;
            tree.setQueryFilterData(query);
        }
        if (count < 64)
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// The module

namespace
{
TerrainPhysicsModule* s_TerrainPhysicsModule = nullptr;
}

// The new component starts without data, and SetTerrainData builds its shapes. If the component
// cannot be added, nothing happens.
void TerrainPhysicsModule::AttachTerrainCollider(Orvex::GameObject& gameObject, TerrainData& terrainData)
{
    TerrainCollider* collider = dynamic_cast<TerrainCollider*>(AddComponent(gameObject, "TerrainCollider", nullptr));
    if (collider != nullptr)
        collider->SetTerrainData(PPtr<TerrainData>(&terrainData));
}

// A second call keeps the existing instance and only installs it again.
void SetupTerrainPhysicsModule()
{
    if (s_TerrainPhysicsModule == nullptr)
    {
        void* memory = ORVEX_MALLOC_ALIGNED(kMemTerrainPhysics, sizeof(TerrainPhysicsModule), alignof(TerrainPhysicsModule));
        s_TerrainPhysicsModule = new (memory) TerrainPhysicsModule();
    }
    SetITerrainPhysics(s_TerrainPhysicsModule);
}

// Frees only the module's own instance.
void CleanupTerrainPhysicsModule()
{
    if (s_TerrainPhysicsModule != nullptr)
    {
        // The instance was placed into memory from ORVEX_MALLOC_ALIGNED, so its destructor is
        // called by hand and the memory goes back under the same label, kMemTerrainPhysics.
        s_TerrainPhysicsModule->~TerrainPhysicsModule();
        ORVEX_FREE(kMemTerrainPhysics, s_TerrainPhysicsModule);
        s_TerrainPhysicsModule = nullptr;
    }
    // Runs even when there was no instance, so the interface does not keep pointing at a freed
    // module.
    SetITerrainPhysics(nullptr);
}

void RegisterClass_TerrainCollider()
{
    // InitializeClass is handed over as a callback; it sets up the terrain message, the name
    // conversion and the heightmap's rebuild pointer.
    RegisterInitializeClassCallback(TerrainCollider::GetClassIDStatic(), TerrainCollider::RegisterClass,
                                    TerrainCollider::InitializeClass, nullptr, TerrainCollider::CleanupClass);
}

void ExportTerrainPhysics();

void RegisterModuleClasses_TerrainPhysics(ClassRegistrationContext&)
{
    RegisterClass_TerrainCollider();
}

void RegisterModuleICalls_TerrainPhysics()
{
    ExportTerrainPhysics();
}

void InitializeModule_TerrainPhysics()
{
    SetupTerrainPhysicsModule();
}

void CleanupModule_TerrainPhysics()
{
    CleanupTerrainPhysicsModule();
}

// Hands over the four steps of the module's life as callbacks; the module object itself is made in
// the initialize step and freed in the cleanup step.
void RegisterModule_TerrainPhysics()
{
    ModuleManager::Get().RegisterModuleOnce(RegisterModuleClasses_TerrainPhysics, RegisterModuleICalls_TerrainPhysics,
                                            InitializeModule_TerrainPhysics, CleanupModule_TerrainPhysics);
}
