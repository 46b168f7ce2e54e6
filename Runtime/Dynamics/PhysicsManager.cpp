/*
 * Runs the PhysX side of the engine: brings the kit up and down with the class, steps it, copies
 * results back to transforms, sends contact and trigger messages and answers spatial queries. The
 * SDK, cooking and scene pointers are file-wide globals shared by static and instance methods, and
 * many methods return early when the SDK or scene is null. During a fixed step the kit's callbacks
 * merely record what happened; after the transforms are written back, ProcessRecordedReports turns
 * the records into messages. Between steps, Update blends the poses of interpolated bodies. List
 * queries fill buffers held by the manager, so a returned reference holds its results until the
 * next query that uses the same buffer.
 */
#include "Runtime/Dynamics/PhysicsManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/Dynamics/CharacterController.h"
#include "Runtime/Dynamics/ConstantForce.h"
#include "Runtime/Dynamics/Dynamics3/CharacterJoint.h"
#include "Runtime/Dynamics/Dynamics3/Cloth.h"
#include "Runtime/Dynamics/Dynamics3/ConfigurableJoint.h"
#include "Runtime/Dynamics/Dynamics3/HingeJoint.h"
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/CapsuleCollider.h"
#include "Runtime/Dynamics/Dynamics3/FixedJoint.h"
#include "Runtime/Dynamics/Dynamics3/MeshCollider.h"
#include "Runtime/Dynamics/Dynamics3/SpringJoint.h"
#include "Runtime/Dynamics/Dynamics3/WheelCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Dynamics/Dynamics3/PxConversions.h"
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/Dynamics/Dynamics3/TerrainCollider.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/PhysXRaycast.h"
#include "Runtime/Modules/ModuleManager.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Graphics/Mesh/SkinnedMeshRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <cmath>
#include <thread>

using namespace physx;

namespace
{
// The foundation receives the allocator and the error stream by reference and uses them until it
// is released, and scene descriptors point at the dispatcher. All three therefore have static
// lifetime.
NovodexAllocator gAllocator;
ErrorStream gErrorStream;
PhysxJobDispatcher gCpuDispatcher;
PxFoundation* gFoundation = nullptr;
PxPhysics* gPhysicsSDK = nullptr;
PxCooking* gCooking = nullptr;
PxScene* gPhysicsScene = nullptr;
// Null until GetClothingScene creates it, and null again once UpdateClothsStep finds no cloth
// left. A copy of this pointer can dangle after a cloth update.
PxScene* gClothingScene = nullptr;

const int kPhysicsValueFlags = 0x800;
const int kPhysicsVectorNodeFlag = 0x200000;
const int kLayerCount = 32;
const UInt32 kAllLayers = 0xFFFFFFFF;
const Vector3f kDefaultGravity(0, -9.81f, 0);

// The same scale goes to the SDK and to the cooking parameters. Keep the two equal, since cooked
// meshes are built with tolerances the simulation then relies on.
PxTolerancesScale TolerancesScale()
{
    PxTolerancesScale scale;
    scale.length = 1;
    scale.mass = 1000;
    scale.speed = 10;
    return scale;
}

// The matrix always has exactly 32 words: missing ones collide with every layer.
void FitLayerMatrix(std::vector<UInt32>& matrix)
{
    // Resizing fills just the added words: a stored matrix of 8 words keeps them and gains 24
    // words with all bits set, while one of 40 words loses its last 8.
    matrix.resize(kLayerCount, kAllLayers);
}

// Job entry point for one kit task. The release comes after the run because it tells the kit that
// the task is finished, which lets dependent tasks start.
void PhysxJobFunc(void* data)
{
    PxBaseTask* task = static_cast<PxBaseTask*>(data);
    task->run();
    task->release();
}

// The player-loop slots fetch the manager from slot 9 first.
void PhysicsFixedUpdateSlot()
{
    // The pointer is fetched on each call, so a replaced manager is picked up without registering
    // the slot again, and a missing one makes the slot do nothing.
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->FixedUpdate();
}
void PhysicsUpdateSlot()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->Update();
}
void PhysicsRefreshWhenPausedSlot()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RefreshWhenPaused();
}
void PhysicsSkinnedClothUpdateSlot()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->SkinnedClothUpdate();
}
void PhysicsResetInterpolatedTransformPositionSlot()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->ResetInterpolatedTransformPosition();
}

// Hooked to scene unloading by InitializeClass. Whether the kit scene is empty enough to be
// rebuilt is decided in RecreateScene.
void RecreateSceneAfterUnload()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RecreateScene();
}

// Fetches the dynamic actors in one call, with a buffer sized from the count just read. With no
// bodies the vector is empty and the loop does not run.
void WakeDynamicActors(PxScene& scene)
{
    const PxU32 count = scene.getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC);
    std::vector<PxActor*> actors(count);
    scene.getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, actors.data(), count);
    for (PxActor* actor : actors)
    {
        PxRigidDynamic* body = static_cast<PxRigidDynamic*>(actor);
        // PhysX does not allow wakeUp on a kinematic body, so those are passed over.
        if ((body->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0)
            body->wakeUp();
    }
}

void RegisterPhysicsManagerClass()
{
    RegisterInitializeClassCallback(PhysicsManager::GetClassIDStatic(), PhysicsManager::RegisterClass,
                                    PhysicsManager::InitializeClass, nullptr, PhysicsManager::CleanupClass);
}

// Nothing is left to do here: the kit materials are released through ReleasePxMaterials in
// PhysicsManager::CleanupClass.
void CleanupPhysicMaterialClass() {}

void RegisterPhysicMaterialClass()
{
    RegisterInitializeClassCallback(PhysicMaterial::GetClassIDStatic(), PhysicMaterial::RegisterClass,
                                    PhysicMaterial::InitializeClass, nullptr, CleanupPhysicMaterialClass);
}
} // namespace

// Both are shared by successive scenes: created along with the first one, set back to their values
// with each later one, and released just before the SDK.
PxMaterial* PhysicsManager::s_HoleMaterial = nullptr;
PxMaterial* PhysicsManager::s_WheelMaterial = nullptr;

ORVEX_IMPLEMENT_OBJECT_CLASS(PhysicsManager, "PhysicsManager", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(PhysicsManager, kPhysicsManager)

void InstallPhysicsClasses()
{
    // These assignments store function pointers; apart from the module case below, nothing is
    // registered until a pointer is called.
    g_PhysicsModuleRegistration = RegisterModule_Physics;
    g_TerrainPhysicsModuleRegistration = RegisterModule_TerrainPhysics;
    // When the modules are already loaded, both registrations are also run directly, the terrain
    // one first.
    if (ModuleManager::Get().IsLoaded())
    {
        RegisterModule_TerrainPhysics();
        RegisterModule_Physics();
    }
    // In each registration the fourth argument is null, and the third and fifth are the class's
    // own set-up and clean-up, or null where it has none. PhysicsManager's pair is what creates
    // and destroys the kit.
    g_RegisterClassPhysicsManager = RegisterPhysicsManagerClass;
    g_RegisterClassPhysicMaterial = RegisterPhysicMaterialClass;
    g_RegisterClassRigidbody = [] {
        RegisterInitializeClassCallback(Rigidbody::GetClassIDStatic(), Rigidbody::RegisterClass,
                                        Rigidbody::InitializeClass, nullptr, nullptr);
    };
    g_RegisterClassCollider = [] {
        RegisterInitializeClassCallback(Collider::GetClassIDStatic(), Collider::RegisterClass, Collider::InitializeClass,
                                        nullptr, Collider::CleanupClass);
    };
    g_RegisterClassJoint = [] {
        RegisterInitializeClassCallback(Joint::GetClassIDStatic(), Joint::RegisterClass, nullptr, nullptr, nullptr);
    };
    g_RegisterClassBoxCollider = [] {
        RegisterInitializeClassCallback(BoxCollider::GetClassIDStatic(), BoxCollider::RegisterClass, nullptr, nullptr,
                                        nullptr);
    };
    g_RegisterClassCapsuleCollider = [] {
        RegisterInitializeClassCallback(CapsuleCollider::GetClassIDStatic(), CapsuleCollider::RegisterClass, nullptr,
                                        nullptr, nullptr);
    };
    g_RegisterClassSphereCollider = [] {
        RegisterInitializeClassCallback(SphereCollider::GetClassIDStatic(), SphereCollider::RegisterClass, nullptr,
                                        nullptr, nullptr);
    };
    g_RegisterClassMeshCollider = [] {
        RegisterInitializeClassCallback(MeshCollider::GetClassIDStatic(), MeshCollider::RegisterClass,
                                        MeshCollider::InitializeClass, nullptr, MeshCollider::CleanupClass);
    };
    g_RegisterClassFixedJoint = [] {
        RegisterInitializeClassCallback(FixedJoint::GetClassIDStatic(), FixedJoint::RegisterClass, nullptr, nullptr,
                                        nullptr);
    };
    g_RegisterClassWheelCollider = [] {
        RegisterInitializeClassCallback(WheelCollider::GetClassIDStatic(), WheelCollider::RegisterClass,
                                        WheelCollider::InitializeClass, nullptr, nullptr);
    };
    g_RegisterClassCharacterController = [] {
        RegisterInitializeClassCallback(CharacterController::GetClassIDStatic(), CharacterController::RegisterClass,
                                        CharacterController::InitializeClass, nullptr, CharacterController::CleanupClass);
    };
    g_RegisterClassConstantForce = [] {
        RegisterInitializeClassCallback(ConstantForce::GetClassIDStatic(), ConstantForce::RegisterClass, nullptr,
                                        nullptr, nullptr);
    };
    g_RegisterClassCharacterJoint = [] {
        RegisterInitializeClassCallback(CharacterJoint::GetClassIDStatic(), CharacterJoint::RegisterClass, nullptr,
                                        nullptr, nullptr);
    };
    g_RegisterClassConfigurableJoint = [] {
        RegisterInitializeClassCallback(ConfigurableJoint::GetClassIDStatic(), ConfigurableJoint::RegisterClass,
                                        ConfigurableJoint::InitializeClass, nullptr, ConfigurableJoint::CleanupClass);
    };
    g_RegisterClassHingeJoint = [] {
        RegisterInitializeClassCallback(HingeJoint::GetClassIDStatic(), HingeJoint::RegisterClass, nullptr, nullptr,
                                        nullptr);
    };
    g_RegisterClassCloth = [] {
        RegisterInitializeClassCallback(Orvex::Cloth::GetClassIDStatic(), Orvex::Cloth::RegisterClass, nullptr, nullptr,
                                        nullptr);
    };
    g_RegisterClassSpringJoint = [] {
        RegisterInitializeClassCallback(Orvex::SpringJoint::GetClassIDStatic(), Orvex::SpringJoint::RegisterClass,
                                        nullptr, nullptr, nullptr);
    };
}

// Called by the kit from fetchResults. It stores the instance ID and the limits instead of the
// joint pointer, so a joint destroyed before ProcessRecordedReports runs is found missing there
// rather than dereferenced.
void PhysicsManager::onConstraintBreak(PxConstraintInfo* constraints, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        PxJoint* joint = constraints[i].constraint;
        // A constraint without a joint, or a joint without a component in its user data, yields
        // null and leaves no record.
        Joint* component = joint != nullptr ? static_cast<Joint*>(joint->userData) : nullptr;
        if (component != nullptr)
            m_JointBreaks.push_back({component->GetInstanceID(), component->GetBreakForce(), component->GetBreakTorque()});
    }
}

PxPhysics* GetDynamicsSDK()
{
    return gPhysicsSDK;
}

PxScene* GetDynamicsScene()
{
    return gPhysicsScene;
}

PxCooking* GetCooking()
{
    return gCooking;
}

void* NovodexAllocator::allocate(size_t size, const char*, const char*, int)
{
    // PhysX requires 16-byte alignment from its allocator. The label must match the one used in
    // deallocate.
    return ORVEX_MALLOC_ALIGNED(kMemPhysics, size, 16);
}

void NovodexAllocator::deallocate(void* pointer)
{
    ORVEX_FREE(kMemPhysics, pointer);
}

// Sorts kit messages into three groups: performance and debug warnings are dropped, debug
// information is logged without a source position, and the remaining codes are logged as errors
// with the kit's file and line.
void ErrorStream::reportError(PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    if (code == PxErrorCode::ePERF_WARNING || code == PxErrorCode::eDEBUG_WARNING)
        return;
    if (code == PxErrorCode::eDEBUG_INFO)
    {
        DebugStringToFile(message, 0, "", 0, kLogModeLog);
        return;
    }
    DebugStringToFile(message, 0, file, line, kLogModeError);
}

// Called by the kit for each task that is ready to run, possibly from a worker thread. The task
// pointer itself is the job's data, so nothing is allocated here.
void PhysxJobDispatcher::submitTask(PxBaseTask& task)
{
    JobQueue* queue = GetJobQueue();
    // Without a job queue the task runs on the calling thread before this returns, so a step still
    // completes, just without parallel work.
    if (queue == nullptr)
    {
        PhysxJobFunc(&task);
        return;
    }
    queue->ScheduleJob(PhysxJobFunc, &task, JobGroupID(), JobQueue::kHighQueuePriority);
}

// Zero workers is reported when there is no queue, which matches submitTask running tasks inline.
PxU32 PhysxJobDispatcher::getWorkerCount() const
{
    JobQueue* queue = GetJobQueue();
    return queue != nullptr ? queue->GetWorkerCount() : 0;
}

PhysicsManager::PhysicsManager(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Gravity(kDefaultGravity)
    , m_SleepThreshold(0.005f)
    , m_MinPenetrationForPenalty(0.01f)
    , m_BounceThreshold(2.0f)
    , m_RaycastsHitTriggers(true)
    , m_EnableAdaptiveForce(false)
    , m_TransformMessageEnabled(true)
    , m_CachedDefaultMaterial(nullptr)
    , m_SolverIterationCount(6)
    , m_LayerCollisionMatrix(kLayerCount, kAllLayers)
    , m_SimulatedTime(0)
{
    // A manager can be constructed before InitializeClass has succeeded. It then keeps its default
    // values, gets no event callback and has an empty collider class list.
    if (gPhysicsSDK != nullptr)
    {
        SetupDefaultMaterial();
        CreateReports();
        // Collects the class IDs once, for SetTransformMessageEnabled to walk twice per step and
        // twice per interpolation.
        Object::FindAllDerivedClasses(56, &m_ColliderClassIDs, true);
    }
}

PhysicsManager::~PhysicsManager() {}

// One template serves both reading and writing. The order of the calls is the order of the data in
// the streamed binary formats, so inserting or moving a field shifts all that follow it.
template <class TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    // The global-game-manager part has no fields.
    transfer.Transfer(m_Gravity, "m_Gravity", kPhysicsValueFlags | kPhysicsVectorNodeFlag);
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial", kPhysicsValueFlags);
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold", kPhysicsValueFlags);
    // These three are read through their setters, which keep the value without an SDK; a file
    // that lacks one leaves it as it is.
    float sleepThreshold = m_SleepThreshold;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    float penetration = m_MinPenetrationForPenalty;
    transfer.Transfer(penetration, "m_MinPenetrationForPenalty");
    SInt32 iterations = m_SolverIterationCount;
    transfer.Transfer(iterations, "m_SolverIterationCount");
    // Going through the setters applies their limits to loaded data: a stored iteration count of 0
    // becomes 1. When writing, the locals already hold the member values and nothing is assigned.
    if (transfer.IsReading())
    {
        SetSleepThreshold(sleepThreshold);
        SetMinPenetrationForPenalty(penetration);
        SetSolverIterationCount(iterations);
    }
    transfer.Transfer(m_RaycastsHitTriggers, "m_RaycastsHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    // The two booleans before this take a byte each, so padding is needed to bring the matrix that
    // follows to an aligned offset.
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kHideInEditorMask);
    // A stored matrix of any length: the filter and the getters read 32 words.
    if (transfer.IsReading())
        FitLayerMatrix(m_LayerCollisionMatrix);
}

// The virtual overloads differ just in the transfer type. Each forwards to the template above, and
// a new transfer type needs its own line in the list below.
#define ORVEX_PHYSICSMANAGER_REDIRECT(TransferType)                                                          \
    void PhysicsManager::VirtualRedirectTransfer(TransferType& transfer)                                     \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_PHYSICSMANAGER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_PHYSICSMANAGER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_PHYSICSMANAGER_REDIRECT(RemapPPtrTransfer)
ORVEX_PHYSICSMANAGER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_PHYSICSMANAGER_REDIRECT(SafeBinaryRead)
ORVEX_PHYSICSMANAGER_REDIRECT(ProxyTransfer)
ORVEX_PHYSICSMANAGER_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_PHYSICSMANAGER_REDIRECT

void PhysicsManager::InitializeClass()
{
    // Lets data saved under the misspelt name load into the present field; without it the
    // threshold in such data would not be matched.
    RegisterAllowNameConversion("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    PhysXRaycast::InitializeClass();

    // The foundation comes first because the SDK and the cooking library are both built on it. If
    // it fails, the globals stay null and no player-loop slot is installed.
    gFoundation = PxCreateFoundation(PX_PHYSICS_VERSION, gAllocator, gErrorStream);
    if (gFoundation == nullptr)
    {
        DebugStringToFile("Couldn't load physics", 0, __FILE__, __LINE__, kLogModeFatal);
        return;
    }
    const PxTolerancesScale scale = TolerancesScale();
    // The base variant leaves the optional features out, which is why they are registered one by
    // one below. If this fails the foundation stays alive until CleanupClass releases it.
    gPhysicsSDK = PxCreateBasePhysics(PX_PHYSICS_VERSION, *gFoundation, scale, false, nullptr);
    if (gPhysicsSDK == nullptr)
    {
        DebugStringToFile("Couldn't load physics", 0, __FILE__, __LINE__, kLogModeFatal);
        return;
    }
    // Registration has to come before the first scene is created, since PhysX sets up its support
    // for these features per scene.
    PxRegisterArticulations(*gPhysicsSDK);
    PxRegisterHeightFields(*gPhysicsSDK);
    PxRegisterCloth(*gPhysicsSDK);
    PxRegisterParticles(*gPhysicsSDK);
    if (!PxInitExtensions(*gPhysicsSDK))
        ErrorString("PxInitExtensions failed!");
    gCooking = PxCreateCooking(PX_PHYSICS_VERSION, *gFoundation, PxCookingParams(scale));
    PxInitVehicleSDK(*gPhysicsSDK, nullptr);
    // No manager's settings are available to this static method, so the first scene starts without
    // adaptive force; RecreateScene passes the stored setting later.
    CreateDynamicsScene(false);
    CharacterController::CreateControllerManager();

    // The slots are installed last, after the scene and the controller manager, so the loop cannot
    // call into a half-built kit.
    gPlayerLoopCallbacks.PhysicsFixedUpdate = PhysicsFixedUpdateSlot;
    gPlayerLoopCallbacks.PhysicsUpdate = PhysicsUpdateSlot;
    gPlayerLoopCallbacks.PhysicsRefreshWhenPaused = PhysicsRefreshWhenPausedSlot;
    gPlayerLoopCallbacks.PhysicsSkinnedClothUpdate = PhysicsSkinnedClothUpdateSlot;
    gPlayerLoopCallbacks.PhysicsResetInterpolatedTransformPosition = PhysicsResetInterpolatedTransformPositionSlot;
    GlobalCallbacks::Get().didUnloadScene.Register(RecreateSceneAfterUnload);
}

// Undoes InitializeClass from the outside in: hooks, controllers, materials, scenes, cooking,
// extensions, SDK and then the foundation. PhysX wants objects released before the SDK and the SDK
// before the foundation, so keep this order.
void PhysicsManager::CleanupClass()
{
    // The engine's hooks go first, so nothing reaches a kit being torn down.
    GlobalCallbacks::Get().didUnloadScene.Unregister(RecreateSceneAfterUnload);
    PhysXRaycast::CleanupClass();
    // The first slot stands for all five, as they are set together. If it holds another function,
    // none of them is cleared.
    if (gPlayerLoopCallbacks.PhysicsFixedUpdate == PhysicsFixedUpdateSlot)
    {
        gPlayerLoopCallbacks.PhysicsFixedUpdate = nullptr;
        gPlayerLoopCallbacks.PhysicsUpdate = nullptr;
        gPlayerLoopCallbacks.PhysicsRefreshWhenPaused = nullptr;
        gPlayerLoopCallbacks.PhysicsSkinnedClothUpdate = nullptr;
        gPlayerLoopCallbacks.PhysicsResetInterpolatedTransformPosition = nullptr;
    }
    if (gPhysicsSDK != nullptr)
    {
        CharacterController::CleanupControllerManager();
        std::vector<PhysicMaterial*> materials;
        // The list of materials is needed just by RecreateScene, which wakes them again. Here it
        // is filled and thrown away, and the release is what counts.
        ReleasePxMaterials(materials);
        // The callback is a manager, so it is detached before the scene is released to keep that
        // release from reaching it.
        if (gPhysicsScene != nullptr)
            gPhysicsScene->setSimulationEventCallback(nullptr);
        CleanupDynamicsScene();
        if (gCooking != nullptr)
            gCooking->release();
        gCooking = nullptr;
        PxCloseExtensions();
        PxCloseVehicleSDK();
        // The built-in materials go with the SDK.
        s_HoleMaterial->release();
        s_WheelMaterial->release();
        s_HoleMaterial = nullptr;
        s_WheelMaterial = nullptr;
        gPhysicsSDK->release();
        gPhysicsSDK = nullptr;
    }
    // Outside the SDK block, because a failed SDK creation leaves a foundation that still has to
    // be released.
    if (gFoundation != nullptr)
        gFoundation->release();
    gFoundation = nullptr;
}

namespace
{
// What the simulation scene and the cloth scene share.
PxSceneDesc SceneDescription()
{
    const PxTolerancesScale& scale = gPhysicsSDK->getTolerancesScale();
    PxSceneDesc desc(scale);
    // With length 1 and speed 10 the scaled values come to a contact margin of 0.01, a correlation
    // distance of 0.025, a friction offset of 0.04 and a bounce threshold of 2, the same as the
    // constructor's m_BounceThreshold.
    desc.meshContactMargin = 0.01f * scale.length;
    desc.frictionType = PxFrictionType::ePATCH;
    desc.contactCorrelationDistance = 0.025f * scale.length;
    desc.bounceThresholdVelocity = 0.2f * scale.speed;
    desc.frictionOffsetThreshold = 0.04f * scale.length;
    desc.dynamicTreeRebuildRateHint = 100;
    desc.solverBatchSize = 128;
    desc.nbContactDataBlocks = 0;
    desc.maxNbContactDataBlocks = 65536;
    desc.contactReportStreamBufferSize = 8192;
    desc.ccdMaxPasses = 1;
    desc.wakeCounterResetValue = 0.4f;
    // The descriptor stores the address, so the dispatcher has to outlive each scene made from it.
    desc.cpuDispatcher = &gCpuDispatcher;
    return desc;
}
} // namespace

// Needs a live SDK, as the descriptor is built from its tolerances. Called once from
// InitializeClass and again from RecreateScene, which releases the old scene beforehand. On
// failure gPhysicsScene is null and the remaining set-up is skipped.
void PhysicsManager::CreateDynamicsScene(bool adaptiveForce)
{
    PxSceneDesc desc = SceneDescription();
    desc.gravity = PxVec3(kDefaultGravity.x, kDefaultGravity.y, kDefaultGravity.z);
    // The simulation scene uses the engine's own pair filter, while the cloth scene uses PhysX's
    // default one.
    desc.filterShader = _SimulationFilterShader;
    // Continuous collision detection is enabled for the whole scene; adaptive force depends on the
    // argument. Changing m_EnableAdaptiveForce therefore shows in a scene when RecreateScene next
    // builds one.
    desc.flags = PxSceneFlag::eENABLE_CCD | (adaptiveForce ? PxSceneFlag::eADAPTIVE_FORCE : 0);

    gPhysicsScene = gPhysicsSDK->createScene(desc);
    if (gPhysicsScene == nullptr)
        return;
    CharacterController::UpdateControllerManager();
    // The manager's own gravity reaches the scene when it wakes.
    gPhysicsScene->setGravity(desc.gravity);
    gClothingScene = nullptr;

    // The first material ever created is the kit's material 0, the default one.
    if (s_HoleMaterial == nullptr)
    {
        // The arguments are static friction, dynamic friction and restitution. The order of these
        // two creations matters, because GetDefaultPxMaterial fetches the material at index 0.
        s_HoleMaterial = gPhysicsSDK->createMaterial(1, 1, 0.01f);
        s_WheelMaterial = gPhysicsSDK->createMaterial(0, 0, 1);
    }
    else
    {
        // The materials outlive the scene and may have been changed since, as SetupDefaultMaterial
        // writes into the kit's first one. They are put back to the values used at creation.
        s_HoleMaterial->setStaticFriction(1);
        s_HoleMaterial->setDynamicFriction(1);
        s_HoleMaterial->setRestitution(0.01f);
        s_WheelMaterial->setStaticFriction(0);
        s_WheelMaterial->setDynamicFriction(0);
        s_WheelMaterial->setRestitution(1);
    }
    s_WheelMaterial->setFlag(PxMaterialFlag::eDISABLE_FRICTION, true);
    // The vehicle registry is made anew for each scene; CleanupDynamicsScene drops it before
    // releasing that scene.
    CreateVehicleRegistry();
}

// Releases both scenes but leaves the SDK and the shared materials alone, so CreateDynamicsScene
// can follow directly.
void PhysicsManager::CleanupDynamicsScene()
{
    if (gClothingScene != nullptr)
    {
        // Waits for a cloth step that may still be running, since a scene must not be released in
        // the middle of a simulation.
        gClothingScene->fetchResults(true);
        gClothingScene->release();
        gClothingScene = nullptr;
    }
    CleanupVehicleRegistry();
    if (gPhysicsScene != nullptr)
        gPhysicsScene->release();
    gPhysicsScene = nullptr;
}

// Swaps the kit scene for a fresh one after an engine scene is unloaded, provided it holds no
// bodies. The teardown runs from records to materials, callback and scene; the rebuild runs in the
// opposite direction and ends by applying this manager's settings.
void PhysicsManager::RecreateScene()
{
    if (gPhysicsSDK == nullptr || gPhysicsScene == nullptr)
        return;
    gPhysicsScene->fetchResults(true);
    // One remaining static or dynamic actor is enough to keep the present scene, since releasing
    // it would pull the actor out from under its component.
    if (gPhysicsScene->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC | PxActorTypeSelectionFlag::eRIGID_STATIC) != 0)
        return;
    // The trigger map is keyed by raw shape pointers and the records hold collider pointers. None
    // of them may be carried over into the new scene.
    m_TriggerStayStates.clear();
    m_RecordedTriggers.clear();
    m_RecordedCollisions.clear();
    std::vector<PhysicMaterial*> materials;
    // Remembers the materials it releases, so that exactly these can be woken again once the new
    // scene exists.
    ReleasePxMaterials(materials);
    gPhysicsScene->setSimulationEventCallback(nullptr);
    CleanupDynamicsScene();
    CreateDynamicsScene(m_EnableAdaptiveForce);
    // The new scene has no event callback yet. Without this, triggers, contacts and joint breaks
    // would go unreported.
    CreateReports();
    // Waking a material gives it a kit material again, which ReleasePxMaterials took away.
    for (PhysicMaterial* material : materials)
        material->AwakeFromLoad(kAwakeFromLoadDefault);
    // The fresh scene starts with the default gravity and a threshold of 2, so the manager's own
    // values, and then the default material, have to be applied again.
    AwakeFromLoad(kAwakeFromLoadDefault);
}

// Copies loaded values into the live scene. It is also the last step of RecreateScene, so anything
// the scene must know about this manager belongs here.
void PhysicsManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (gPhysicsSDK == nullptr)
        return;
    if (gPhysicsScene != nullptr)
    {
        gPhysicsScene->setGravity(PxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
        gPhysicsScene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    // The kit's first material is shared by the whole process. A second manager instance must not
    // overwrite it with its own default.
    if (GetPhysicsManagerPtr() == this)
        SetupDefaultMaterial();
}

// Works on the fields alone; the scene receives gravity and bounce threshold at the next
// AwakeFromLoad. The layer matrix keeps its contents and just has its length fitted to 32 words.
void PhysicsManager::Reset()
{
    Super::Reset();
    if (gPhysicsSDK == nullptr)
        return;
    m_Gravity = kDefaultGravity;
    m_BounceThreshold = 2.0f;
    FitLayerMatrix(m_LayerCollisionMatrix);
    m_SolverIterationCount = 6;
}

// Unlinks bodies, interpolation records and queued errors before the manager goes, so their nodes
// are not left pointing into its lists.
void PhysicsManager::MainThreadCleanup()
{
    for (List<ListNode<Rigidbody>>& list : m_SortedBodies)
        list.clear();
    m_InterpolatedBodies.clear();
    m_QueuedColliderErrors.clear();
    // Must run before the object is destroyed, because the scene holds a plain pointer to this
    // manager as its event callback.
    CleanupReports();
    Super::MainThreadCleanup();
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // Setting the same gravity again returns here, which avoids waking the bodies for nothing.
    // Without a scene the new value is not stored either.
    if (gPhysicsScene == nullptr || gravity == m_Gravity)
        return;
    m_Gravity = gravity;
    gPhysicsScene->setGravity(PxVec3(gravity.x, gravity.y, gravity.z));
    // Every dynamic actor of the scene is a body's.
    WakeDynamicActors(*gPhysicsScene);
    // The cloth scene has its own gravity. If it does not exist yet, GetClothingScene gives it the
    // value of m_Gravity when creating it.
    if (gClothingScene != nullptr)
        gClothingScene->setGravity(PxVec3(gravity.x, gravity.y, gravity.z));
}

// The value is stored once an SDK exists; a missing scene does not prevent that, since
// AwakeFromLoad hands the stored value over.
void PhysicsManager::SetBounceThreshold(float threshold)
{
    if (gPhysicsSDK == nullptr || threshold == m_BounceThreshold)
        return;
    m_BounceThreshold = threshold;
    if (gPhysicsScene != nullptr)
        gPhysicsScene->setBounceThresholdVelocity(threshold);
}

// Stores the value without touching the scene or the bodies. Without an SDK the call is ignored
// and the old value stays.
void PhysicsManager::SetSleepThreshold(float threshold)
{
    if (gPhysicsSDK != nullptr)
        m_SleepThreshold = threshold;
}

void PhysicsManager::SetMinPenetrationForPenalty(float penetration)
{
    if (gPhysicsSDK != nullptr)
        m_MinPenetrationForPenalty = penetration;
}

// Limits the count to 1 through 100: 0 is stored as 1 and 250 as 100.
void PhysicsManager::SetSolverIterationCount(int count)
{
    if (gPhysicsSDK != nullptr)
        m_SolverIterationCount = std::min(std::max(count, 1), 100);
}

// Turns the transform-changed message on or off for the collider classes. FixedUpdateStep and
// Interpolate switch it off while they write poses that came from the kit, so colliders are not
// told of moves the simulation itself made.
void PhysicsManager::SetTransformMessageEnabled(bool enabled)
{
    if (gPhysicsSDK == nullptr)
        return;
    MessageHandler& handler = Orvex::GameObject::GetMessageHandler();
    for (int classID : m_ColliderClassIDs)
        handler.SetMessageEnabled(classID, kTransformChanged.messageID, enabled);
    m_TransformMessageEnabled = enabled;
}

void PhysicsManager::WakeUpScene()
{
    if (gPhysicsScene != nullptr)
        WakeDynamicActors(*gPhysicsScene);
}

// Files a body under its depth so that WriteBackBodies meets shallower bodies before deeper ones.
// The node belongs to the caller and is just linked here.
void PhysicsManager::AddBody(int depth, ListNode<Rigidbody>& node)
{
    // Negative depths go into list 0. Depths past the end share the last list, where order by
    // depth is lost; the error is reported for the last valid depth too, since it uses the same
    // list.
    int list = std::min(std::max(depth, 0), kMaxSortedBodyDepth - 1);
    if (list == kMaxSortedBodyDepth - 1)
        ErrorString("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
    m_SortedBodies[list].push_back(node);
}

// Asks the kit for one material starting at index 0. Returns null without an SDK or when the kit
// has no material yet.
PxMaterial* PhysicsManager::GetDefaultPxMaterial()
{
    PxMaterial* material = nullptr;
    if (gPhysicsSDK == nullptr || gPhysicsSDK->getMaterials(&material, 1, 0) == 0)
        return nullptr;
    return material;
}

void PhysicsManager::SetupDefaultMaterial()
{
    // The reference is resolved once and kept as a plain pointer. A material counts as this
    // manager's default from here on, so the cache is set before CopyMaterialToDefault runs.
    m_CachedDefaultMaterial = m_DefaultMaterial;
    if (m_CachedDefaultMaterial != nullptr)
    {
        m_CachedDefaultMaterial->CopyMaterialToDefault();
        return;
    }
    // With no default material assigned, the kit's first one gets friction 0.6 and no bounce,
    // replacing whatever CreateDynamicsScene or an earlier default left in it.
    if (PxMaterial* material = GetDefaultPxMaterial())
    {
        material->setDynamicFriction(0.6f);
        material->setStaticFriction(0.6f);
        material->setRestitution(0);
    }
}

// Releases the kit side of each loaded physic material and lists the engine objects, which stay
// alive. The caller decides whether to wake them again.
void PhysicsManager::ReleasePxMaterials(std::vector<PhysicMaterial*>& materials)
{
    materials.clear();
    std::vector<Object*> found;
    Object::FindObjectsOfType(PhysicMaterial::GetClassIDStatic(), &found);
    for (Object* object : found)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(object);
        materials.push_back(material);
        material->ReleasePxMaterial();
    }
}

void PhysicsManager::CreateReports()
{
    if (gPhysicsScene == nullptr)
        return;
    gPhysicsScene->setSimulationEventCallback(nullptr);
    gPhysicsScene->setSimulationEventCallback(this);
}

// Detaches just its own registration: if another manager has become the callback in the meantime,
// that one is left in place.
void PhysicsManager::CleanupReports()
{
    if (gPhysicsScene != nullptr && gPhysicsScene->getSimulationEventCallback() == this)
        gPhysicsScene->setSimulationEventCallback(nullptr);
}

// ---------------------------------------------------------------------------------------------
// The physics frame

namespace
{
// Set by the step's last task; the main thread runs queued jobs until it is.
class CompletionTask : public PxBaseTask
{
  public:
    // The release order here pairs with the acquire in IsDone, so once the waiting thread sees
    // true it also sees the writes the step made before finishing.
    void run() override { m_Done.store(true, std::memory_order_release); }
    const char* getName() const override { return "Completion Task"; }
    // Empty because both tasks are static objects reused for every step, so there is nothing to
    // free.
    void release() override {}
    void Reset() { m_Done.store(false, std::memory_order_relaxed); }
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }

  private:
    std::atomic<bool> m_Done{false};
};
CompletionTask s_SceneCompletionTask;
CompletionTask s_ClothCompletionTask;

// Hands the step to the kit and runs the engine's jobs on this thread until it is over.
void SimulateAndWait(PxScene& scene, float dt, CompletionTask& completion)
{
    // Has to happen before simulate. The flag is still true from the previous step, and the wait
    // below would otherwise end at once.
    completion.Reset();
    // No scratch memory is supplied, and the last argument lets the scene control its own task
    // manager.
    scene.simulate(dt, &completion, nullptr, 0, true);
    JobQueue* queue = GetJobQueue();
    // Running queued jobs here makes this thread another worker, and keeps the step moving even if
    // the other workers are busy. With nothing to run, the thread yields instead of spinning hard.
    while (!completion.IsDone())
        if (queue == nullptr || !queue->ExecuteOneJob())
            std::this_thread::yield();
}

// The time manager lives above this library: its inline clocks are read through its slot.
TimeManager* GetFrameClock()
{
    return static_cast<TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
}

void SetPose(Transform& transform, const PxTransform& pose)
{
    transform.SetPositionAndRotationSafe(FromPxVec(pose.p), FromPxQuat(pose.q));
}
} // namespace

// Links the record into the list that FixedUpdateStep and Interpolate walk. The record stays the
// caller's property.
void PhysicsManager::AddInterpolationInfo(ListNode<RigidbodyInterpolationInfo>& node)
{
    // New records go to the front.
    node.InsertBefore(*m_InterpolatedBodies.begin_node());
}

void PhysicsManager::FixedUpdate()
{
    TimeManager* clock = GetFrameClock();
    // Without a time manager a step of 0.02 seconds is used.
    FixedUpdateStep(clock != nullptr ? clock->GetFixedDeltaTime() : 0.02f);
}

void PhysicsManager::QueueColliderError(ListNode<QueuedColliderError>& node)
{
    // Unlinking first lets the same node be queued repeatedly: it moves to the end and is logged
    // once, with its present message.
    node.RemoveFromList();
    m_QueuedColliderErrors.push_back(node);
}

// Empties the queue in the order it was filled. Each pass unlinks the first node, so the loop
// ends, and an error with no collider is logged against instance ID 0.
void PhysicsManager::LogQueuedColliderErrors()
{
    while (!m_QueuedColliderErrors.empty())
    {
        ListNode<QueuedColliderError>* node = m_QueuedColliderErrors.begin_node();
        node->RemoveFromList();
        const QueuedColliderError& error = *node->GetData();
        DebugStringToFile(error.message.c_str(), 0, __FILE__, __LINE__, kLogModeError,
                          error.collider != nullptr ? error.collider->GetInstanceID() : 0);
    }
}

// One fixed step, in an order that matters: save the old poses, update vehicles, simulate, fetch,
// write transforms, send messages. Scripts handling a collision therefore see transforms from
// after the step.
void PhysicsManager::FixedUpdateStep(float dt)
{
    // Placed ahead of the null checks, so queued errors are printed even if there is no scene to
    // step.
    LogQueuedColliderErrors();
    if (gPhysicsSDK == nullptr || gPhysicsScene == nullptr)
        return;
    for (ListNode<RigidbodyInterpolationInfo>* node = m_InterpolatedBodies.begin_node();
         node != m_InterpolatedBodies.end_node(); node = node->GetNext())
    {
        RigidbodyInterpolationInfo& info = *node->GetData();
        // Lifts any mark set since the last step, so Interpolate moves the body again from here
        // on.
        info.disabled = 0;
        if (info.body->GetInterpolation() == kInterpolate)
        {
            // Read before the simulation, this is the start of the blend; after the step the body
            // itself supplies the end. Extrapolated bodies need no saved pose, as they are
            // projected from their present one.
            info.position = info.body->GetPosition();
            info.rotation = info.body->GetRotation();
        }
    }

    // Vehicles go first, so that what they do to their bodies takes part in this same step.
    UpdateVehicles(dt);
    SimulateAndWait(*gPhysicsScene, dt, s_SceneCompletionTask);
    // Swaps in the results and is where the kit calls onTrigger, onContact and onConstraintBreak.
    // The records processed below are complete once this returns.
    gPhysicsScene->fetchResults(true);
    m_SimulatedTime += (double)dt;

    // Scripts reached from here on (velocity messages, reports) may not destroy at once: the
    // bodies and colliders walked below would be left dangling.
    const bool wasDisabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    SetTransformMessageEnabled(false);
    WriteBackBodies();
    SetTransformMessageEnabled(true);
    ProcessRecordedReports();
    // Puts back the earlier setting rather than false, in case a caller had already deferred
    // destruction.
    SetDisableImmediateDestruction(wasDisabled);
}

// Creates the cloth scene on first demand. Returns null if the SDK or the main scene is missing,
// or if creation fails; a failed creation is tried again at the next call.
PxScene* PhysicsManager::GetClothingScene()
{
    if (gClothingScene != nullptr || gPhysicsSDK == nullptr || gPhysicsScene == nullptr)
        return gClothingScene;
    PxSceneDesc desc = SceneDescription();
    desc.gravity = PxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z);
    desc.filterShader = PxDefaultSimulationFilterShader;
    // Starts without the continuous-collision flag that the main scene has.
    desc.flags = 0;
    gClothingScene = gPhysicsSDK->createScene(desc);
    if (gClothingScene != nullptr)
        gClothingScene->setGravity(desc.gravity);
    return gClothingScene;
}

// Runs both halves back to back: UpdateCloths gathers the renderers and simulates, and
// FinishUpdatingCloths uploads the result.
void PhysicsManager::SkinnedClothUpdate()
{
    UpdateCloths();
    FinishUpdatingCloths();
}

void PhysicsManager::UpdateCloths()
{
    TimeManager* clock = GetFrameClock();
    UpdateClothsStep(clock != nullptr ? clock->GetDeltaTime() : 0.0f);
}

void PhysicsManager::UpdateClothsStep(float dt)
{
    // A negative value means no sample yet, so the first frame time is taken as it is. After that
    // each frame counts for one hundredth: with 0.020 stored and a frame of 0.030, the result is
    // 0.0003 + 0.0198 = 0.0201. This is kept up even without a cloth scene.
    m_SmoothedClothDeltaTime = m_SmoothedClothDeltaTime < 0 ? dt : 0.01f * dt + 0.99f * m_SmoothedClothDeltaTime;
    if (gClothingScene == nullptr)
        return;
    // Fills m_ClothRenderers with the renderers this pass concerns; they stay there until
    // FinishUpdatingCloths has uploaded them.
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(SkinnedMeshRenderer::kUpdateCloth, &m_ClothRenderers);
    if (gClothingScene->getNbActors(PxActorTypeSelectionFlag::eCLOTH) != 0)
        SimulateClothingSceneStep(gClothingScene, dt);
    else
    {
        // The last cloth went: so does its scene, until the next cloth asks for one.
        gClothingScene->release();
        gClothingScene = nullptr;
    }
}

// Must follow UpdateClothsStep, which fills the list. The list's memory is given back as well, so
// it starts empty next frame.
void PhysicsManager::FinishUpdatingCloths()
{
    SkinnedMeshRenderer::UploadCloths(m_ClothRenderers);
    m_ClothRenderers.clear_dealloc();
}

void PhysicsManager::SimulateClothingScene(void* scene)
{
    TimeManager* clock = GetFrameClock();
    SimulateClothingSceneStep(scene, clock != nullptr ? clock->GetDeltaTime() : 0.0f);
}

// Takes an untyped pointer, which must be a non-null PxScene. Steps it when there is time to
// simulate, then lets each cloth read its buffers back.
void PhysicsManager::SimulateClothingSceneStep(void* scene, float dt)
{
    PxScene& clothScene = *static_cast<PxScene*>(scene);
    // Outside play mode, or with a zero frame time, the step is left out, but the buffers are
    // still read back so the renderers have data to draw.
    if (IsWorldPlaying() && dt > 0)
        SimulateAndWait(clothScene, dt, s_ClothCompletionTask);
    clothScene.fetchResults(true);
    const PxU32 count = clothScene.getNbActors(PxActorTypeSelectionFlag::eCLOTH);
    std::vector<PxActor*> actors(count);
    clothScene.getActors(PxActorTypeSelectionFlag::eCLOTH, actors.data(), count);
    // The user data of a cloth actor is its component; actors without one are passed over.
    for (PxActor* actor : actors)
        if (Orvex::Cloth* cloth = static_cast<Orvex::Cloth*>(actor->userData))
            cloth->ReadBackSkinnedBuffers();
}

// Walks the lists from depth 0 upwards. A parent's new pose moves its children with it, so a child
// has to be written after its parent to end up at its own simulated pose.
void PhysicsManager::WriteBackBodies()
{
    for (List<ListNode<Rigidbody>>& list : m_SortedBodies)
        for (ListNode<Rigidbody>* node = list.begin_node(); node != list.end_node();)
        {
            Rigidbody& body = *node->GetData();
            // The next node is read before the body is handled, because the velocity message below
            // runs scripts that may unlink this body.
            node = node->GetNext();
            PxRigidDynamic* actor = body.GetActor();
            // A sleeping body has not moved, so its transform is left alone and no velocity
            // message is sent.
            if (actor == nullptr || actor->isSleeping())
                continue;
            // Constraints are applied before the pose is read below, so the transform gets the
            // constrained result.
            if (body.GetConstraints() != 0)
                body.ApplyConstraints();
            // When the transform drives the body, writing the kit's pose back would reverse the
            // direction of control.
            if (body.IsTransformDriven())
                continue;
            Orvex::GameObject& gameObject = body.GetGameObject();
            SetPose(*gameObject.QueryComponentTransform(), actor->getGlobalPose());
            // The message is built just for game objects that have something listening for it,
            // which saves the velocity read and the send for the others.
            if (gameObject.GetSupportedMessages() & Orvex::kSupportsVelocityChanged)
            {
                Vector3f velocity = FromPxVec(actor->getLinearVelocity());
                MessageData data;
                data.SetData(&velocity, kMessageParameterVector3);
                gameObject.SendMessageAny(kDidVelocityChange, data);
            }
        }
}

namespace
{
// Passes the collider as an object reference under the Collider class ID, whatever its concrete
// class is.
void SendWithCollider(Orvex::Component& receiver, const MessageIdentifier& message, Collider& argument)
{
    MessageData data;
    data.SetData(static_cast<Object*>(&argument), Collider::GetClassIDStatic());
    receiver.SendMessageAny(message, data);
}

// The trigger's game object, the other collider's body (or the collider), the other collider too
// when it is a trigger below its body, and the trigger's body when it sits on another game object.
void SendTriggerEvent(Collider& trigger, Collider& other, const MessageIdentifier& message)
{
    SendWithCollider(trigger, message, other);
    Rigidbody* otherBody = other.GetRigidbody();
    if (otherBody != nullptr)
        SendWithCollider(*otherBody, message, trigger);
    else
        SendWithCollider(other, message, trigger);
    // The game object comparison prevents a double message: if body and collider share one game
    // object, the send above has already reached it.
    if (otherBody != nullptr && otherBody->GetGameObjectPtr() != other.GetGameObjectPtr() && other.GetIsTrigger())
        SendWithCollider(other, message, trigger);
    // Same rule for the trigger's side. For a trigger on a child of its body, the child hears of
    // the contact first and the body's object after it.
    Rigidbody* triggerBody = trigger.GetRigidbody();
    if (triggerBody != nullptr && triggerBody->GetGameObjectPtr() != trigger.GetGameObjectPtr())
        SendWithCollider(*triggerBody, message, other);
}

// Static or missing actors count as standing still, so a difference of two such velocities is
// valid for any pair of actors.
Vector3f LinearVelocityOf(const PxRigidActor* actor)
{
    if (actor == nullptr || actor->getType() != PxActorType::eRIGID_DYNAMIC)
        return Vector3f::zero;
    return FromPxVec(static_cast<const PxRigidDynamic*>(actor)->getLinearVelocity());
}

// Side 0 and then side 1: that side's rigid body, else its collider, with the record seen from it.
void SendCollision(Collision& collision, const MessageIdentifier& message)
{
    for (int side = 0; side < 2; ++side)
    {
        // Both sides get the same record, and this flag alone tells the receiver which side it is.
        // It is set anew before each send, so handlers must read it during the message.
        collision.flipped = side == 1;
        // The body takes precedence, so a compound of several colliders gets its message at the
        // body. A side with neither is left out.
        Orvex::Component* receiver =
            collision.rigidbodies[side] != nullptr ? collision.rigidbodies[side] : collision.colliders[side];
        if (receiver == nullptr)
            continue;
        MessageData data;
        data.SetData(&collision, kMessageParameterCollision);
        receiver->SendMessageAny(message, data);
    }
}
} // namespace

// Called by the kit from fetchResults. It just records, because scripts must not change the scene
// while results are being fetched.
void PhysicsManager::onTrigger(PxTriggerPair* pairs, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxTriggerPair& pair = pairs[i];
        if (pair.flags & (PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER | PxTriggerPairFlag::eREMOVED_SHAPE_OTHER))
        {
            // A removed shape's pointer serves as a map key here and is not dereferenced, as the
            // shape may already be gone. The pair leaves the stay map and no exit is recorded for
            // it.
            m_TriggerStayStates.erase(std::make_pair(pair.triggerShape, pair.otherShape));
            continue;
        }
        m_RecordedTriggers.push_back({(int)pair.status, static_cast<Collider*>(pair.triggerShape->userData),
                                      static_cast<Collider*>(pair.otherShape->userData)});
    }
}

// Copies what a message needs, since the kit's contact data is valid just for the duration of the
// callback. Pairs with a removed actor or shape are dropped, because their user data can no longer
// be read.
void PhysicsManager::onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count)
{
    if (header.flags & (PxContactPairHeaderFlag::eREMOVED_ACTOR_0 | PxContactPairHeaderFlag::eREMOVED_ACTOR_1))
        return;
    // Velocity of side 0 seen from side 1: (3, 0, 0) against (1, 0, 0) gives (2, 0, 0), and
    // against a static actor it is side 0's own velocity. One value serves all pairs under this
    // header.
    const Vector3f relativeVelocity = LinearVelocityOf(header.actors[0]) - LinearVelocityOf(header.actors[1]);
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxContactPair& pair = pairs[i];
        if (pair.flags & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1))
            continue;
        m_RecordedCollisions.emplace_back();
        Collision& collision = m_RecordedCollisions.back();
        // The events are a bit set, so ProcessRecordedReports can send more than one kind of
        // message for one record.
        collision.status = pair.events;
        for (int side = 0; side < 2; ++side)
        {
            collision.rigidbodies[side] = static_cast<Rigidbody*>(header.actors[side]->userData);
            collision.colliders[side] = static_cast<Collider*>(pair.shapes[side]->userData);
        }
        collision.relativeVelocity = relativeVelocity;
        if (pair.contactCount == 0)
            continue;
        // At most 16 contact points are kept per shape pair; with 20 contacts, 16 reach the
        // scripts.
        PxContactPairPoint points[16];
        const PxU32 extracted = pair.extractContacts(points, 16);
        collision.contacts.reserve(extracted);
        for (PxU32 p = 0; p < extracted; ++p)
        {
            collision.contacts.push_back(
                {collision.colliders[0], collision.colliders[1], FromPxVec(points[p].position), FromPxVec(points[p].normal)});
            // Impulses are filled in just when this flag is set. They are summed over the
            // extracted points, so the total covers no more than those 16.
            if (pair.flags & PxContactPairFlag::eINTERNAL_HAS_IMPULSES)
                collision.impulse += FromPxVec(points[p].impulse);
        }
    }
}

// Sends in a fixed order: trigger exits and enters as recorded, then trigger stays, collisions and
// finally broken joints. FixedUpdateStep calls it after the transforms are up to date.
void PhysicsManager::ProcessRecordedReports()
{
    // Handlers' destruction waits for the end of the frame: every recorded pointer stays valid.
    const bool wasDisabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);

    // Taking the list away first means a record added while handlers run goes into the emptied
    // member and waits for the next call, instead of disturbing this loop.
    const std::vector<RecordedTrigger> triggers = std::move(m_RecordedTriggers);
    m_RecordedTriggers.clear();
    for (const RecordedTrigger& record : triggers)
    {
        PxShape* triggerShape = record.trigger->GetShape();
        PxShape* otherShape = record.other->GetShape();
        // An earlier handler may have cost either collider its shape. Without both shapes there is
        // no key to look up, so the record is dropped.
        if (triggerShape == nullptr || otherShape == nullptr)
            continue;
        const std::pair<PxShape*, PxShape*> key(triggerShape, otherShape);
        if (record.status == PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            // The entry is removed before the message is sent, so this pair gets no stay message
            // after its exit.
            m_TriggerStayStates.erase(key);
            SendTriggerEvent(*record.trigger, *record.other, kExitTrigger);
        }
        else if (record.status == PxPairFlag::eNOTIFY_TOUCH_FOUND)
        {
            // The pair is entered before the stay loop below, so a new touch receives its enter
            // and its first stay message in the same step.
            m_TriggerStayStates[key] = {record.trigger, record.other};
            SendTriggerEvent(*record.trigger, *record.other, kEnterTrigger);
        }
    }

    for (TriggerStayMap::iterator it = m_TriggerStayStates.begin(); it != m_TriggerStayStates.end();)
    {
        const TriggerStayState state = it->second;
        // The stored shapes must still be the colliders' present ones. If a collider was given a
        // new shape, or lost it, the entry is stale and is erased without a message.
        if (state.trigger->GetShape() == it->first.first && state.other->GetShape() == it->first.second)
        {
            SendTriggerEvent(*state.trigger, *state.other, kStayTrigger);
            ++it;
        }
        else
            it = m_TriggerStayStates.erase(it);
    }

    // Not const, unlike the trigger list: SendCollision changes the flipped flag in each record.
    std::vector<Collision> collisions = std::move(m_RecordedCollisions);
    m_RecordedCollisions.clear();
    for (Collision& collision : collisions)
    {
        // The three bits are tested separately, so a pair that touched and parted within one step
        // gets its enter first and its exit after it.
        if (collision.status & PxPairFlag::eNOTIFY_TOUCH_FOUND)
            SendCollision(collision, kEnterContact);
        if (collision.status & PxPairFlag::eNOTIFY_TOUCH_LOST)
            SendCollision(collision, kExitContact);
        if (collision.status & PxPairFlag::eNOTIFY_TOUCH_PERSISTS)
            SendCollision(collision, kStayContact);
    }

    // Copied and cleared before any handler runs, so a break recorded meanwhile is kept for the
    // next call.
    const std::vector<JointBreak> breaks = m_JointBreaks;
    m_JointBreaks.clear();
    for (const JointBreak& record : breaks)
    {
        // An earlier handler may have destroyed the joint. The ID then no longer leads to a joint,
        // and the record is skipped.
        Joint* joint = dynamic_cast<Joint*>(Object::IDToPointer(record.jointInstanceID));
        if (joint == nullptr || joint->GetGameObjectPtr() == nullptr)
            continue;
        // An inactive game object gets no message, but its broken joint is still destroyed below.
        if (joint->GetGameObject().IsActive())
        {
            MessageData data;
            data.SetData(record.breakForce, kMessageParameterFloat);
            joint->GetGameObject().SendMessageAny(kJointBreak, data);
        }
        // The joint goes at once, whatever the script did.
        joint = dynamic_cast<Joint*>(Object::IDToPointer(record.jointInstanceID));
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
        {
            // Destruction was deferred for the handlers' sake. It is allowed for just this call,
            // as no collider record is in use any more, and blocked again before the next joint's
            // message.
            SetDisableImmediateDestruction(false);
            DestroyObjectHighLevel(joint, true);
            SetDisableImmediateDestruction(true);
        }
    }
    SetDisableImmediateDestruction(wasDisabled);
}

// Runs per rendered frame and works out how far the frame is past the last fixed step. Without a
// time manager the transforms stay as the step left them.
void PhysicsManager::Update()
{
    TimeManager* clock = GetFrameClock();
    if (clock == nullptr)
        return;
    // Subtracted in double: after a day of play the float clocks would quantise the steps.
    const float since = (float)(clock->GetCurTime() - clock->GetFixedTime());
    Interpolate(since, clock->GetFixedDeltaTime());
}

// Writes display poses into the transforms; the bodies in the kit are not touched. The since
// argument is the time after the last fixed step.
void PhysicsManager::Interpolate(float since, float fixedDeltaTime)
{
    if (m_InterpolatedBodies.empty())
        return;
    // Colliders and rigid bodies are both kept from hearing about these moves, since a display
    // pose must not be taken for a request to move the body. Both are switched on again at the
    // end.
    SetTransformMessageEnabled(false);
    MessageHandler& handler = Orvex::GameObject::GetMessageHandler();
    handler.SetMessageEnabled(Rigidbody::GetClassIDStatic(), kTransformChanged.messageID, false);
    // Fraction of the fixed step that has passed: 0.005 seconds into a step of 0.02 gives 0.25. It
    // is held between 0 and 1, and a step length of zero shows the newest pose.
    float t = fixedDeltaTime > 0 ? since / fixedDeltaTime : 1.0f;
    t = t < 0 ? 0 : std::min(t, 1.0f);
    for (ListNode<RigidbodyInterpolationInfo>* node = m_InterpolatedBodies.begin_node();
         node != m_InterpolatedBodies.end_node(); node = node->GetNext())
    {
        RigidbodyInterpolationInfo& info = *node->GetData();
        Rigidbody& body = *info.body;
        // A record marked as disabled is left alone until FixedUpdateStep clears the mark.
        if (info.disabled || body.IsSleeping() || body.GetGameObjectPtr() == nullptr)
            continue;
        Vector3f position;
        Quaternionf rotation;
        if (body.GetInterpolation() == kExtrapolate)
        {
            // Extrapolation uses the elapsed time itself, not the limited fraction, so a long
            // frame carries the body further along its velocity.
            position = body.GetPosition() + body.GetVelocity() * since;
            const Vector3f omega = body.GetAngularVelocity();
            const float speed = Magnitude(omega);
            Quaternionf q = Quaternionf::identity();
            // Below this speed the axis would come from a division by nearly zero, so the identity
            // rotation is kept.
            if (speed > Vector3f::epsilon)
            {
                // A quaternion holds half the angle. Turning at 2 radians per second for 0.01
                // seconds gives a half angle of 0.01, which is a turn of 0.02 radians about the
                // normalised axis.
                const float half = since * speed * 0.5f;
                const Vector3f axis = omega / speed * std::sin(half);
                q = Quaternionf(axis.x, axis.y, axis.z, std::cos(half));
                const float length = Magnitude(q);
                q = length < Vector3f::epsilon ? Quaternionf::identity() : q / length;
            }
            // The turn is multiplied on the left because the angular velocity is in world space.
            rotation = q * body.GetRotation();
        }
        else
        {
            // At a fraction of 0.25 the result is three quarters saved pose and one quarter
            // present pose. The picture therefore trails the simulation by up to one fixed step.
            position = info.position * (1 - t) + body.GetPosition() * t;
            rotation = Slerp(info.rotation, body.GetRotation(), t);
        }
        body.GetGameObject().QueryComponentTransform()->SetPositionAndRotationSafe(position, rotation);
    }
    handler.SetMessageEnabled(Rigidbody::GetClassIDStatic(), kTransformChanged.messageID, true);
    SetTransformMessageEnabled(true);
}

// Puts the simulated poses back in place of the display poses that Interpolate wrote. It uses the
// setter without notification, so no messages need to be switched off here.
void PhysicsManager::ResetInterpolatedTransformPosition()
{
    for (ListNode<RigidbodyInterpolationInfo>* node = m_InterpolatedBodies.begin_node();
         node != m_InterpolatedBodies.end_node(); node = node->GetNext())
    {
        Rigidbody& body = *node->GetData()->body;
        if (body.IsSleeping() || body.GetGameObjectPtr() == nullptr)
            continue;
        body.GetGameObject().QueryComponentTransform()->SetPositionAndRotationSafeWithoutNotification(
            body.GetPosition(), body.GetRotation());
    }
}

// ---------------------------------------------------------------------------------------------
// Queries

namespace
{
// The engine's query filter: an ignored actor, the layer mask and the trigger setting before the
// exact test; hits at distance 0 (starting inside) dropped after it.
class CastFilter : public PxQueryFilterCallback
{
  public:
    // The post type and the blocking flag must agree: eBLOCK with true for a closest hit, eTOUCH
    // with false for a list. The kit takes the answer of the second filter as final, so a mismatch
    // would change the kind of hit halfway.
    CastFilter(PxQueryHitType::Enum postType, const PxRigidActor* ignored, UInt32 layerMask, bool blocking,
               bool hitTriggers)
        : m_PostType(postType)
        , m_Ignored(ignored)
        , m_LayerMask(layerMask)
        , m_Blocking(blocking)
        , m_HitTriggers(hitTriggers)
    {
    }
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags&) override
    {
        // Used by the body sweeps, which would otherwise run into the shapes of the very body
        // being swept. The other queries pass null.
        if (actor == m_Ignored)
            return PxQueryHitType::eNONE;
        if (!m_HitTriggers && (shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE))
            return PxQueryHitType::eNONE;
        // The first filter word carries the layer. The remainder keeps the shift below 32: a word
        // of 37 gives layer 5, which tests bit 5 of the mask.
        const UInt32 layer = shape->getQueryFilterData().word0 % 32;
        if ((m_LayerMask & (1u << layer)) == 0)
            return PxQueryHitType::eNONE;
        return m_Blocking ? PxQueryHitType::eBLOCK : PxQueryHitType::eTOUCH;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxRaycastHit& hit) override
    {
        // Runs just for queries that carry the post-filter flag. Those without it keep hits at
        // distance 0.
        return hit.distance > 0 ? m_PostType : PxQueryHitType::eNONE;
    }

  private:
    PxQueryHitType::Enum m_PostType;
    const PxRigidActor* m_Ignored;
    UInt32 m_LayerMask;
    bool m_Blocking;
    bool m_HitTriggers;
};

// Scripts may pass infinity for an unlimited cast; the kit gets the largest finite float instead.
float FiniteDistance(float distance)
{
    return distance >= std::numeric_limits<float>::max() ? std::numeric_limits<float>::max() : distance;
}

const PxHitFlags kRayHitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV;
// Covers static and dynamic shapes with both filter passes, which means shapes the query starts
// inside are left out.
const PxQueryFlags kFilteredQuery =
    PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER;
} // namespace

// Converts kit hits into the shared result list and returns it by reference, so the next call
// overwrites it. The hits keep the order in which the kit delivered them.
const std::vector<RaycastHit>& PhysicsManager::CopyQueryHits(const PxRaycastHit* hits, PxU32 count, bool sweep)
{
    m_QueryHits.resize(std::min<PxU32>(count, kMaxQueryHits));
    for (size_t i = 0; i < m_QueryHits.size(); ++i)
    {
        PxToRaycastHit(hits[i], m_QueryHits[i]);
        // A sweep has no texture coordinate to offer, so a defined (0, 0) replaces whatever the
        // conversion wrote.
        if (sweep)
            m_QueryHits[i].uv = Vector2f(0, 0);
    }
    return m_QueryHits;
}

// Finds the closest hit. The output is written just on success, so on false the caller's record is
// unchanged.
bool PhysicsManager::Raycast(const Ray& ray, float maxDistance, RaycastHit& hit, int layerMask)
{
    if (gPhysicsScene == nullptr)
        return false;
    CastFilter filter(PxQueryHitType::eBLOCK, nullptr, (UInt32)layerMask, true, m_RaycastsHitTriggers);
    // No touch buffer is given because the filter answers with blocking hits, and the kit keeps
    // the nearest of those in the callback itself.
    PxRaycastCallback hits(nullptr, 0);
    gPhysicsScene->raycast(ToPxVec(ray.GetOrigin()), ToPxVec(ray.GetDirection()), FiniteDistance(maxDistance), hits,
                           kRayHitFlags, PxQueryFilterData(PxFilterData(), kFilteredQuery), &filter);
    if (!hits.hasBlock)
        return false;
    PxToRaycastHit(hits.block, hit);
    return true;
}

bool PhysicsManager::RaycastTest(const Ray& ray, float maxDistance, int layerMask)
{
    if (gPhysicsScene == nullptr)
        return false;
    CastFilter filter(PxQueryHitType::eBLOCK, nullptr, (UInt32)layerMask, true, m_RaycastsHitTriggers);
    PxRaycastCallback hits(nullptr, 0);
    // The any-hit flag lets the kit stop at the first accepted shape, and no hit details are
    // requested. That makes this cheaper than Raycast when just a yes or no is needed.
    gPhysicsScene->raycast(ToPxVec(ray.GetOrigin()), ToPxVec(ray.GetDirection()), FiniteDistance(maxDistance), hits, 0,
                           PxQueryFilterData(PxFilterData(), kFilteredQuery | PxQueryFlag::eANY_HIT), &filter);
    return hits.hasBlock;
}

// Reports touching hits instead of blocking ones, so the ray passes through everything it meets.
// Without a scene the list comes back empty rather than holding old results.
const std::vector<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, float maxDistance, int layerMask)
{
    m_QueryHits.clear();
    if (gPhysicsScene == nullptr)
        return m_QueryHits;
    // The buffer is a member, so its memory is reused by later calls. Hits beyond kMaxQueryHits
    // are not returned.
    m_RaycastTouches.resize(kMaxQueryHits);
    CastFilter filter(PxQueryHitType::eTOUCH, nullptr, (UInt32)layerMask, false, m_RaycastsHitTriggers);
    PxRaycastCallback hits(m_RaycastTouches.data(), kMaxQueryHits);
    gPhysicsScene->raycast(ToPxVec(ray.GetOrigin()), ToPxVec(ray.GetDirection()), FiniteDistance(maxDistance), hits,
                           kRayHitFlags, PxQueryFilterData(PxFilterData(), kFilteredQuery), &filter);
    return CopyQueryHits(m_RaycastTouches.data(), hits.nbTouches, false);
}

// Writes into the caller's array and returns how many entries are filled, at most the given
// maximum. The extents are half sizes, as PxBoxGeometry expects.
PxU32 PhysicsManager::OverlapBoxShapes(const Vector3f& center, const Vector3f& extents, PxOverlapHit* hits,
                                       PxU32 maximum, UInt32 layerMask, bool staticOnly)
{
    if (gPhysicsScene == nullptr || maximum == 0)
        return 0;
    CastFilter filter(PxQueryHitType::eTOUCH, nullptr, layerMask, false, m_RaycastsHitTriggers);
    PxOverlapCallback found(hits, maximum);
    // The post filter is left out, as an overlap has no distance to test. With staticOnly set,
    // dynamic actors are not looked at.
    const PxQueryFlags flags = staticOnly ? PxQueryFlags(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER)
                                          : PxQueryFlags(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER);
    gPhysicsScene->overlap(PxBoxGeometry(extents.x, extents.y, extents.z), PxTransform(ToPxVec(center)), found,
                           PxQueryFilterData(PxFilterData(), flags), &filter);
    return found.nbTouches;
}

// Turns two end-sphere centres into PhysX's form: a radius, a half height and a pose whose local x
// axis is the capsule's axis.
void PhysicsManager::ToPxCapsule(const Vector3f& point1, const Vector3f& point2, float radius, PxCapsuleGeometry& capsule,
                                 PxTransform& pose)
{
    const Vector3f d = point2 - point1;
    const float length = Magnitude(d);
    // Half the distance between the centres, without the radius: centres 2 apart give a half
    // height of 1.
    capsule = PxCapsuleGeometry(radius, length * 0.5f);
    pose.p = ToPxVec((point1 + point2) * 0.5f);
    // The rotation turning +x onto d; a half turn about z when d points along -x or is zero.
    const float s = length + d.x;
    // The sum is close to zero when d points along -x or has no length, and the division below
    // would then break down.
    if (s >= 1e-4f)
    {
        // For d = (0, 2, 0) the length and the sum are both 2, so q is (0, 0, 2, 2), with a norm
        // of 2.828. The result is (0, 0, 0.707, 0.707), a quarter turn about z that takes +x to
        // +y.
        const Quaternionf q(0, -d.z, d.y, s);
        const float norm = Magnitude(q);
        pose.q = PxQuat(q.x / norm, q.y / norm, q.z / norm, q.w / norm);
    }
    else
        pose.q = PxQuat(-0.0f, 0, 1, 0);
}

namespace
{
// The no-block flag makes the kit treat the filter's blocking answers as touches, and the any-hit
// flag ends the search at the first one. A yes-or-no test needs no more than that.
const PxQueryFlags kOverlapTest = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER |
                                  PxQueryFlag::eANY_HIT | PxQueryFlag::eNO_BLOCK;
const PxQueryFlags kOverlapAll = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER |
                                 PxQueryFlag::eNO_BLOCK;
// Without a post filter, a sweep using these flags also reports shapes that it overlaps at the
// start.
const PxQueryFlags kUnfilteredAfter = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
const PxHitFlags kBothSides = 0x80;
} // namespace

// Moves the capsule along the direction and returns the nearest hit, with the output left alone on
// a miss. Shapes already touched at the start are dropped by the post filter.
bool PhysicsManager::CapsuleCast(const Vector3f& point1, const Vector3f& point2, float radius,
                                 const Vector3f& direction, float maxDistance, RaycastHit& hit, int layerMask)
{
    if (gPhysicsScene == nullptr)
        return false;
    PxCapsuleGeometry capsule(0, 0);
    PxTransform pose;
    ToPxCapsule(point1, point2, radius, capsule, pose);
    CastFilter filter(PxQueryHitType::eBLOCK, nullptr, (UInt32)layerMask, true, m_RaycastsHitTriggers);
    PxSweepCallback hits(nullptr, 0);
    gPhysicsScene->sweep(capsule, pose, ToPxVec(direction), maxDistance, hits, kRayHitFlags,
                         PxQueryFilterData(PxFilterData(), kFilteredQuery), &filter);
    if (!hits.hasBlock)
        return false;
    PxToRaycastHit(hits.block, hit);
    hit.uv = Vector2f(0, 0);
    return true;
}

// Lists the shapes along the sweep. Unlike CapsuleCast it runs without the post filter, so shapes
// overlapped at the start are included. It shares the result list with RaycastAll and
// SweepRigidbodyTestAll.
const std::vector<RaycastHit>& PhysicsManager::CapsuleCastAll(const Vector3f& point1, const Vector3f& point2,
                                                              float radius, const Vector3f& direction,
                                                              float maxDistance, int layerMask)
{
    m_QueryHits.clear();
    if (gPhysicsScene == nullptr)
        return m_QueryHits;
    PxCapsuleGeometry capsule(0, 0);
    PxTransform pose;
    ToPxCapsule(point1, point2, radius, capsule, pose);
    m_SweepTouches.resize(kMaxQueryHits);
    CastFilter filter(PxQueryHitType::eTOUCH, nullptr, (UInt32)layerMask, false, m_RaycastsHitTriggers);
    PxSweepCallback hits(m_SweepTouches.data(), kMaxQueryHits);
    gPhysicsScene->sweep(capsule, pose, ToPxVec(direction), maxDistance, hits, kRayHitFlags | kBothSides,
                         PxQueryFilterData(PxFilterData(), kUnfilteredAfter), &filter);
    return CopyQueryHits(m_SweepTouches.data(), hits.nbTouches, true);
}

bool PhysicsManager::CapsuleTest(Vector3f point1, Vector3f point2, float radius, int layerMask)
{
    if (gPhysicsScene == nullptr)
        return false;
    PxCapsuleGeometry capsule(0, 0);
    PxTransform pose;
    ToPxCapsule(point1, point2, radius, capsule, pose);
    CastFilter filter(PxQueryHitType::eBLOCK, nullptr, (UInt32)layerMask, true, m_RaycastsHitTriggers);
    // A single slot is enough, because the first touch already decides the answer.
    PxOverlapHit touch;
    PxOverlapCallback hits(&touch, 1);
    return gPhysicsScene->overlap(capsule, pose, hits, PxQueryFilterData(PxFilterData(), kOverlapTest), &filter);
}

// Works like CapsuleTest with a sphere; no rotation is needed, so the pose holds just the centre.
bool PhysicsManager::SphereTest(const Vector3f& centre, float radius, int layerMask)
{
    if (gPhysicsScene == nullptr)
        return false;
    CastFilter filter(PxQueryHitType::eBLOCK, nullptr, (UInt32)layerMask, true, m_RaycastsHitTriggers);
    PxOverlapHit touch;
    PxOverlapCallback hits(&touch, 1);
    return gPhysicsScene->overlap(PxSphereGeometry(radius), PxTransform(ToPxVec(centre)), hits,
                                  PxQueryFilterData(PxFilterData(), kOverlapTest), &filter);
}

// Collects the collider behind each overlapped shape. The list is separate from the one for ray
// and sweep hits, so those results survive this call.
const std::vector<Collider*>& PhysicsManager::OverlapSphere(const Vector3f& centre, float radius, int layerMask)
{
    m_OverlapColliders.clear();
    if (gPhysicsScene == nullptr)
        return m_OverlapColliders;
    m_OverlapTouches.resize(kMaxQueryHits);
    CastFilter filter(PxQueryHitType::eTOUCH, nullptr, (UInt32)layerMask, false, m_RaycastsHitTriggers);
    PxOverlapCallback hits(m_OverlapTouches.data(), kMaxQueryHits);
    gPhysicsScene->overlap(PxSphereGeometry(radius), PxTransform(ToPxVec(centre)), hits,
                           PxQueryFilterData(PxFilterData(), kOverlapAll), &filter);
    // Each shape's user data is its collider. The second condition keeps the index inside the
    // buffer whatever count is reported.
    for (PxU32 i = 0; i < hits.nbTouches && i < (PxU32)kMaxQueryHits; ++i)
        m_OverlapColliders.push_back(static_cast<Collider*>(m_OverlapTouches[i].shape->userData));
    return m_OverlapColliders;
}

// Gives the layers that a body on this layer collides with. A layer outside 0 to 31 has no row in
// the matrix and collides with all: layer 40 yields a mask with every bit set.
UInt32 PhysicsManager::SweepMask(int layer) const
{
    return layer >= 0 && layer < (int)m_LayerCollisionMatrix.size() && layer <= 31 ? m_LayerCollisionMatrix[layer]
                                                                                  : 0xFFFFFFFFu;
}

// Sweeps the body's own shapes from its present pose and returns the nearest hit. The layers come
// from the collision matrix instead of a mask by the caller, so the answer follows what the body
// would collide with. Static actors and null return false.
bool PhysicsManager::SweepRigidbodyTest(PxRigidActor* actor, const Vector3f& direction, float maxDistance,
                                        RaycastHit& hit, int layer)
{
    if (gPhysicsScene == nullptr || actor == nullptr || actor->getType() != PxActorType::eRIGID_DYNAMIC)
        return false;
    CastFilter filter(PxQueryHitType::eBLOCK, actor, SweepMask(layer), true, m_RaycastsHitTriggers);
    PxSweepHit closest;
    if (!PxRigidBodyExt::linearSweepSingle(*static_cast<PxRigidDynamic*>(actor), *gPhysicsScene, ToPxVec(direction),
                                           FiniteDistance(maxDistance), kRayHitFlags, closest,
                                           PxQueryFilterData(PxFilterData(), kFilteredQuery), &filter))
        return false;
    PxToRaycastHit(closest, hit);
    hit.uv = Vector2f(0, 0);
    return true;
}

// The list form of SweepRigidbodyTest, with the same choice of layers and the body itself ignored.
// An unsuitable actor gives an empty list.
const std::vector<RaycastHit>& PhysicsManager::SweepRigidbodyTestAll(PxRigidActor* actor, const Vector3f& direction,
                                                                     float maxDistance, int layer)
{
    m_QueryHits.clear();
    if (gPhysicsScene == nullptr || actor == nullptr || actor->getType() != PxActorType::eRIGID_DYNAMIC)
        return m_QueryHits;
    m_SweepTouches.resize(kMaxQueryHits);
    CastFilter filter(PxQueryHitType::eTOUCH, actor, SweepMask(layer), false, m_RaycastsHitTriggers);
    const int count = PxRigidBodyExt::linearSweepMultiple(
        *static_cast<PxRigidDynamic*>(actor), *gPhysicsScene, ToPxVec(direction), FiniteDistance(maxDistance),
        kRayHitFlags, m_SweepTouches.data(), kMaxQueryHits, PxQueryFilterData(PxFilterData(), kFilteredQuery), &filter);
    // The kit returns a negative count when there were more hits than the buffer holds. The buffer
    // is full in that case, so all of it is used.
    return CopyQueryHits(m_SweepTouches.data(), count < 0 ? (PxU32)kMaxQueryHits : (PxU32)count, true);
}
