// The cost of the core bindings' common accessors against the runtime's own cost of an internal
// call: one invocation runs a script loop of a million calls, the binding's beside a bare call of
// the same signature.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoIncludes.h"
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/NavMesh/NavMeshManager.h"
#include "artifacts/generated/common/modules/NavMeshModuleBindings.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"
#include "Runtime/Dynamics/PhysicsManager.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "artifacts/generated/common/modules/TerrainModuleBindings.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"

#include <benchmark/benchmark.h>

// Times script loops that call engine bindings and compares each with a loop over a minimal native
// function of the same shape. A benchmark function names a script method and a subject; RunLoop
// fetches the shared objects from Loops, invokes the method through Mono and reports calls per
// second. Loops builds everything once: it registers the minimal functions, starts the engine
// modules, creates the subjects and looks up the script class last. RunDirect leaves Mono's call
// path out and calls a registered binding by pointer, which separates the binding's own work from
// the runtime's.
void InitializeModule_Physics2D();

#include <cstdlib>
#include <string>

namespace
{
// In RunDirect this is the real loop count. In RunLoop it merely scales the reported rate, because
// the script method contains its own loop; a change here has to be matched in the scripts.
const int kCallsPerLoop = 1000000;

// The minimal functions work on statics such as this one instead of on the object they are passed,
// so they cost a load or a store and no lookup.
Vector3f s_BareValue(1.0f, 2.0f, 3.0f);
bool s_BareFlag = true;

// The vector goes back through an out pointer and not as a return value, the same shape as the
// velocity getter that is called directly further down.
void BareGetVector3(MonoObject*, Vector3f* value)
{
    *value = s_BareValue;
}

// A const reference arrives as a pointer, so the script side has to pass the vector by reference.
void BareSetVector3(MonoObject*, const Vector3f& value)
{
    s_BareValue = value;
}

bool BareGetBool(MonoObject*)
{
    return s_BareFlag;
}

float s_BareFloat = 0.02f;

float BareGetFloat()
{
    return s_BareFloat;
}

// The peer of the slerp call: the same signature and the same interpolation, without the call's
// clamp, so that the pair measures what the binding adds.
Quaternionf BareSlerp(const Quaternionf& a, const Quaternionf& b, float t)
{
    return Slerp(a, b, t);
}

float s_BareIntensity = 1.0f;
// The peer of the light's intensity: a float internal call on an object.
float BareGetObjectFloat(MonoObject*)
{
    return s_BareIntensity;
}

// Serves two script methods, the mesh's vertex count and the particle count, registered under
// separate names in Loops.
int s_BareInt = 10000;
int BareGetInt(MonoObject*)
{
    return s_BareInt;
}

// The mesh's positions packed once, outside the timing; each call copies them whole.
std::vector<Vector3f> s_BareVertices(10000, Vector3f(1, 2, 3));
// Each call makes a new managed array, so allocation and garbage collection belong to the measured
// cost. With three floats to a vector, 10,000 elements are 120,000 bytes, or 12 MB for a loop of
// 100 calls. The elements hold no references, so a plain memcpy into the array needs no write
// barrier.
MonoArray* BareGetVertices(MonoObject*)
{
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().vector3, sizeof(Vector3f),
                                           s_BareVertices.size());
    memcpy(mono_array_addr_with_size(array, sizeof(Vector3f), 0), s_BareVertices.data(),
           s_BareVertices.size() * sizeof(Vector3f));
    return array;
}

bool s_BareKeys[kKeyCodeCount] = {};

bool BareGetKey(int code)
{
    // The cast to unsigned comes before the modulo, so even a negative code lands inside the
    // table: the remainder of an unsigned number is never negative.
    return s_BareKeys[(unsigned)code % kKeyCodeCount];
}

// Shared by the agent's speed and the audio source's volume, whose minimal setters are one
// function registered under two names.
float s_BareAgentSpeed = 0.0f;
void BareSetObjectFloat(MonoObject*, float value)
{
    s_BareAgentSpeed = value;
}

// The agent's speed set with the work every agent setter owes, written plainly (the bare call
// above stores one float): the native object through the wrapper's cached pointer (null raises),
// the value stored, every setting clamped again, the owner's component list searched for the
// component and the crowd handle tested. The settings are a plain record of their own.
struct PlainAgent
{
    float radius = 0.5f, speed = 3.5f, acceleration = 8.0f, angularSpeed = 120.0f, stoppingDistance = 0.0f;
    float height = 2.0f;
    int avoidancePriority = 50, obstacleAvoidanceType = 4;
    int crowdHandle = -1;
    // Pairs of class ID and component pointer. Only the pointer is compared in PlainSetAgentSpeed;
    // the ID gives an entry its full size, so the search steps over memory as it would in a list
    // of such pairs.
    std::vector<std::pair<int, const void*>> ownerComponents; // the owner's list, copied at set-up
    // Counters for the two outcomes of the setter: a component that its owner does not list, and a
    // value that would go on to a crowd.
    int unlisted = 0, pushes = 0;
};
PlainAgent s_PlainAgent;
void PlainSetAgentSpeed(MonoObject* wrapper, float value)
{
    // The lookup and the null test come before anything is written, so a wrapper without a native
    // object leaves the record as it was.
    const void* native = ScriptingWrapperCachedPtr(wrapper);
    if (native == nullptr)
        Scripting::RaiseNullExceptionObject(wrapper);
    PlainAgent& a = s_PlainAgent;
    a.speed = value;
    // A linear search that stops at the first match. The agent's object is created with a
    // Transform and then the agent, so the match is the second entry.
    bool listed = false;
    for (const auto& entry : a.ownerComponents)
        if (entry.second == native)
        {
            listed = true;
            break;
        }
    // Adds 1 when the search failed and 0 otherwise, without a branch.
    a.unlisted += !listed;
    // Every setting is clamped again, though only the speed has changed. Here a priority of 120
    // would become 99 and one of -5 would become 0.
    a.avoidancePriority = std::min(std::max(a.avoidancePriority, 0), 99);
    // Negative speeds become 0 and the upper bound is 1e15, so a value such as 3.5 passes
    // unchanged.
    a.speed = a.speed < 0 ? 0.0f : std::min(a.speed, 1e15f);
    a.stoppingDistance = std::max(a.stoppingDistance, 0.0f);
    a.acceleration = std::max(a.acceleration, 0.0f);
    a.angularSpeed = std::max(a.angularSpeed, 0.0f);
    // Height and radius have a small positive floor instead of 0, so neither can reach zero.
    a.height = std::max(a.height, 1e-5f);
    a.radius = std::max(a.radius, 1e-5f);
    a.obstacleAvoidanceType = std::min(std::max(a.obstacleAvoidanceType, 0), 4);
    // A handle of -1 means that the agent is in no crowd. Nothing here changes it from -1, so the
    // test is made on each call and the branch is not taken.
    if (a.crowdHandle != -1)
        ++a.pushes;
}

float s_BareMaterialFloat = 0.0f;

// The peers of the terrain's height and the 2D body's velocity, as the rigid body's below: the
// engine's own calls through member pointers, on objects fetched once outside the loops.
Terrain* s_BareTerrain = nullptr;
// The type of the pointer, const included, selects the overload and has to match the engine's
// method; a changed signature stops the build here.
float (Terrain::*s_TerrainSampleHeight)(const Vector3f&) const = &Terrain::SampleHeight;
float BareGetObjectFloatAt(MonoObject*, const Vector3f& point)
{
    // The wrapper argument is ignored, so the call skips the step from wrapper to native object.
    // The static must have been set by Loops before any script reaches this.
    return (s_BareTerrain->*s_TerrainSampleHeight)(point);
}
Rigidbody2D* s_BareBody2D = nullptr;
void (Rigidbody2D::*s_Body2DSetVelocity)(const Vector2f&) = &Rigidbody2D::SetVelocity;
void BareSetVector2(MonoObject*, const Vector2f& value)
{
    (s_BareBody2D->*s_Body2DSetVelocity)(value);
}

// The peers of the text mesh's colour and the font's character test: the same arguments, one
// copy or one comparison.
ColorRGBAf s_BareTextColor(0.0f, 1.0f, 1.0f, 1.0f);
void BareGetColor(MonoObject*, ColorRGBAf* value)
{
    *value = s_BareTextColor;
}
bool BareHasCharacter(MonoObject*, UInt16 c)
{
    return c >= 32;
}

// The peer of the material's float setter: the same arguments, one store.
void BareSetFloat(MonoObject*, int, float value)
{
    s_BareMaterialFloat = value;
}

// The rigid-body peers: the engine's own accessors through member pointers, on the body fetched
// once outside the loops.
Rigidbody* s_BareBody = nullptr;
float (Rigidbody::*s_BodyMass)() const = &Rigidbody::GetMass;
Vector3f (Rigidbody::*s_BodyVelocity)() const = &Rigidbody::GetVelocity;
void (Rigidbody::*s_BodyAddForce)(const Vector3f&, int) = &Rigidbody::AddForce;
float BareBodyMass(MonoObject*)
{
    // Works on the body that Loops also wraps for the binding, so both sides read the same object
    // and differ only in how they get to it.
    return (s_BareBody->*s_BodyMass)();
}
void BareBodyVelocity(MonoObject*, Vector3f* value)
{
    *value = (s_BareBody->*s_BodyVelocity)();
}
void BareBodyAddForce(MonoObject*, const Vector3f& force, int mode)
{
    (s_BareBody->*s_BodyAddForce)(force, mode);
}

// One script wrapper for each kind of subject, plus the class that holds the loops. RunLoop picks
// one of the wrappers as the method's argument.
struct ICallLoops
{
    MonoObject* body = nullptr;
    MonoObject* transform = nullptr;
    MonoObject* gameObject = nullptr;
    MonoObject* material = nullptr;
    MonoObject* light = nullptr;
    MonoObject* agent = nullptr;
    MonoObject* terrain = nullptr;
    MonoObject* body2D = nullptr;
    // Assigned last in Loops, so a value other than null also tells that the whole set-up has been
    // done.
    MonoClass* loops = nullptr;
};

// Made on first use, after the runtime has started: the bare calls are bound before the loops
// compile.
const ICallLoops& Loops()
{
    // One set-up serves every benchmark, so whichever runs first pays for it, before its timed
    // loop begins.
    static ICallLoops loops;
    if (loops.loops != nullptr)
        return loops;
    // The text is namespace, class and method as Mono looks them up, and must agree with the
    // script's extern declaration. The pointer loses its type here, so the compiler cannot check
    // that the two signatures match.
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareGetVector3", (const void*)&BareGetVector3);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareSetVector3", (const void*)&BareSetVector3);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareGetBool", (const void*)&BareGetBool);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareGetFloat", (const void*)&BareGetFloat);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareGetKey", (const void*)&BareGetKey);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareSlerp", (const void*)&BareSlerp);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareGetInt", (const void*)&BareGetInt);
    // A second name for the same function, so that the particle loop has an extern method of its
    // own.
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareGetParticleInt", (const void*)&BareGetInt);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareSetFloat", (const void*)&BareSetFloat);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareGetVertices", (const void*)&BareGetVertices);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareGetObjectFloat", (const void*)&BareGetObjectFloat);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareGetColor", (const void*)&BareGetColor);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareHasCharacter", (const void*)&BareHasCharacter);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareSetObjectFloat", (const void*)&BareSetObjectFloat);
    // The store registered above for the agent also stands in for the audio source's setter.
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareSetSourceFloat", (const void*)&BareSetObjectFloat);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::PlainSetAgentSpeed", (const void*)&PlainSetAgentSpeed);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareBodyMass", (const void*)&BareBodyMass);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareBodyVelocity", (const void*)&BareBodyVelocity);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareBodyAddForce", (const void*)&BareBodyAddForce);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareGetObjectFloatAt", (const void*)&BareGetObjectFloatAt);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareSetVector2", (const void*)&BareSetVector2);
    // The terrain module's Terrain calls and the 2D physics module's, as the player installs them.
    InstallTerrainModuleBindings();
    ExportTerrains();
    ExportPhysics2DBindings();
    // The navigation module's agent calls, as the player installs them.
    InstallNavMeshModuleBindings();
    ExportNavMeshAgentBindings();
    // The clock the time calls read.
    TimeManager* time = static_cast<TimeManager*>(
        Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    // The manager is placed in its context slot before it is reset, and before any script loop
    // asks for the time.
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->ResetTime(true);
    // The keys the key calls read, one of them held.
    InputManager* input = static_cast<InputManager*>(
        Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    input->Reset();
    SetManagerPtrInContext(ManagerContext::kInputManager, input);
    input->SetKeyState(StringToKey("space"), true);
    // The same key is held in both tables, so the engine's call and the minimal one answer alike
    // for it.
    s_BareKeys[StringToKey("space")] = true;
    Orvex::GameObject& gameObject = CreateGameObject("icall", "Transform", nullptr);
    loops.gameObject = Scripting::ScriptingWrapperFor(&gameObject);
    // Components keep the order of the names given to CreateGameObject: index 0 is the Transform,
    // and index 1 on the objects below is the component under test.
    loops.transform = Scripting::ScriptingWrapperFor(gameObject.GetComponentPtrAtIndex(0));
    // An enabled light, in the light manager's list.
    LightManager::InitializeClass();
    Orvex::GameObject& lightObject = CreateGameObject("light", "Transform", "Light", nullptr);
    loops.light = Scripting::ScriptingWrapperFor(lightObject.GetComponentPtrAtIndex(1));
    // An agent off any mesh: its speed is stored and clamped, with no crowd to tell.
    InitializeNavMeshManager();
    Orvex::GameObject& agentObject = CreateGameObject("agent", "Transform", "NavMeshAgent", nullptr);
    loops.agent = Scripting::ScriptingWrapperFor(agentObject.GetComponentPtrAtIndex(1));
    // Copies the class IDs and pointers of the real agent's owner, so the plain setter searches a
    // list of the same length and finds the same pointer that the wrapper holds.
    for (int i = 0; i < agentObject.GetComponentCount(); ++i)
        s_PlainAgent.ownerComponents.emplace_back(agentObject.GetComponentClassIDAtIndex(i),
                                                  agentObject.GetComponentPtrAtIndex(i));
    // A dynamic body in the physics scene, as a game's.
    PhysicsManager* physics = static_cast<PhysicsManager*>(
        Object::Produce(PhysicsManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
    physics->AwakeFromLoad(kAwakeFromLoadDefault);
    Orvex::GameObject& bodyObject = CreateGameObject("body", "Transform", "Rigidbody", nullptr);
    // The raw pointer is for the minimal functions, the wrapper made from it for the script loops;
    // both must refer to one body for the comparison to hold.
    s_BareBody = bodyObject.QueryComponent<Rigidbody>();
    loops.body = Scripting::ScriptingWrapperFor(s_BareBody);
    // A terrain of 33 x 33 samples over 32 x 8 x 32 at the origin, the terrain manager's.
    InitializeModule_Terrain();
    TerrainData* data = static_cast<TerrainData*>(
        Object::Produce(TerrainData::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    Object::AllocateAndAssignInstanceID(data);
    data->Reset();
    // 33 samples on a side leave 32 intervals, so over 32 units the samples are one unit apart.
    // Resolution and size are set before the data is awakened and handed to the terrain.
    data->GetHeightmap().SetResolution(33);
    data->GetHeightmap().SetSize(Vector3f(32, 8, 32));
    data->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    Orvex::GameObject& terrainObject = CreateGameObject("terrain", "Transform", "Terrain", nullptr);
    Terrain* terrain = terrainObject.QueryComponent<Terrain>();
    terrain->SetTerrainData(data);
    s_BareTerrain = terrain;
    loops.terrain = Scripting::ScriptingWrapperFor(terrain);
    // A dynamic 2D body in the 2D world, with the settings in their slot.
    InitializeModule_Physics2D();
    InitializePhysicsManager2D();
    Physics2DSettings* settings = static_cast<Physics2DSettings*>(
        Object::Produce(Physics2DSettings::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    settings->Reset();
    // The settings are in their slot before they are awakened and before the 2D body is created.
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, settings);
    settings->AwakeFromLoad(kAwakeFromLoadDefault);
    Orvex::GameObject& body2DObject = CreateGameObject("body2D", "Transform", "Rigidbody2D", nullptr);
    s_BareBody2D = body2DObject.QueryComponent<Rigidbody2D>();
    loops.body2D = Scripting::ScriptingWrapperFor(s_BareBody2D);
    // A material whose shader declares the float the loop sets, parsed on the OpenGL device.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // The context is made before the device that uses it, and the shader hooks and the pass
    // context after it. The material comes last, since its shader text is parsed as it is created.
    MakeMasterGLContext();
    if (GfxDeviceGL* device = CreateGLGfxDevice())
        SetGfxDevice(device);
    Glintwork::InstallShaderDeviceHooks();
    Glintwork::InitGlintwork();
    Glintwork::ShaderPassContextStaticInitialize();
    Orvex::Material* material = Orvex::Material::CreateMaterial(
        "Shader \"Benchmarks/Float\" { Properties { _Value (\"Value\", Float) = 0 } SubShader { Pass { } } }", 0);
    loops.material = Scripting::ScriptingWrapperFor(material);
    // Looked up only after the registrations above, so each extern method already has its function
    // when a loop is first compiled. A class that is not found leaves this null, which RunLoop
    // reports.
    loops.loops = mono_class_from_name(
        mono_assembly_get_image(mono_load_assembly_from_any_monopath("OrvexBenchmarkScripts.dll")),
        "OrvexBenchmarks", "ICallLoops");
    return loops;
}

// Names the object that a loop receives. Each value other than kOnGameObject needs its own arm in
// RunLoop's choice of argument.
enum LoopSubject
{
    kOnGameObject,
    kOnTransform,
    kOnMaterial,
    kOnLight,
    kOnAgent,
    kOnBody,
    kOnTerrain,
    kOnBody2D,
};

// Runs one script method per benchmark iteration. The method must be static and take one
// parameter, because it is searched for with a parameter count of 1 and invoked without an object.
// Pass callsPerLoop when the script's loop does not make a million calls, otherwise the reported
// rate is wrong.
void RunLoop(benchmark::State& state, const char* name, LoopSubject subject, int callsPerLoop = kCallsPerLoop)
{
    const ICallLoops& loops = Loops();
    MonoMethod* method = loops.loops ? mono_class_get_method_from_name(loops.loops, name, 1) : nullptr;
    if (method == nullptr)
    {
        state.SkipWithError("the benchmark scripts are missing");
        return;
    }
    // For a parameter of a reference type Mono takes the object pointer itself as the array entry.
    // A subject without an arm here falls through to the game object and gives no error, so extend
    // this list together with the enum.
    void* arguments[] = {subject == kOnTransform  ? loops.transform
                         : subject == kOnMaterial ? loops.material
                         : subject == kOnLight    ? loops.light
                         : subject == kOnAgent    ? loops.agent
                         : subject == kOnBody     ? loops.body
                         : subject == kOnTerrain  ? loops.terrain
                         : subject == kOnBody2D   ? loops.body2D
                                                  : loops.gameObject};
    for (auto _ : state)
    {
        // With this out parameter Mono hands a script exception back instead of letting it unwind
        // through native code. It starts as null in each iteration, so a value found after the
        // call belongs to that call.
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(method, nullptr, arguments, &exception));
        if (exception != nullptr)
        {
            // The exception's class name goes into the report. SkipWithError does not leave the
            // loop by itself, hence the break.
            state.SkipWithError(("the loop threw " + std::string(mono_class_get_name(mono_object_get_class(exception))))
                                    .c_str());
            break;
        }
    }
    // Two iterations of a million calls count as two million items, so the rate is in calls and
    // not in loops.
    state.SetItemsProcessed(state.iterations() * callsPerLoop);
}

void BM_TransformPositionGet(benchmark::State& state)
{
    RunLoop(state, "TransformPositionGet", kOnTransform);
}
// Gets the same transform as its counterpart although the native function ignores it, so that
// passing the object costs the same on both sides.
void BM_BarePositionGet(benchmark::State& state)
{
    RunLoop(state, "BarePositionGet", kOnTransform);
}
void BM_TransformPositionSet(benchmark::State& state)
{
    RunLoop(state, "TransformPositionSet", kOnTransform);
}
void BM_BarePositionSet(benchmark::State& state)
{
    RunLoop(state, "BarePositionSet", kOnTransform);
}
void BM_GameObjectActiveSelf(benchmark::State& state)
{
    RunLoop(state, "GameObjectActiveSelf", kOnGameObject);
}
void BM_BareActiveSelf(benchmark::State& state)
{
    RunLoop(state, "BareActiveSelf", kOnGameObject);
}
void BM_TimeDeltaTime(benchmark::State& state)
{
    RunLoop(state, "TimeDeltaTime", kOnGameObject);
}
void BM_RandomValue(benchmark::State& state)
{
    RunLoop(state, "RandomValue", kOnGameObject);
}
// Takes no object and returns a float, which is the shape of both the time and the random call. It
// is therefore registered twice below, once as the peer of each.
void BM_BareFloat(benchmark::State& state)
{
    RunLoop(state, "BareFloat", kOnGameObject);
}
void BM_InputGetKey(benchmark::State& state)
{
    RunLoop(state, "InputGetKey", kOnGameObject);
}
void BM_BareKey(benchmark::State& state)
{
    RunLoop(state, "BareKey", kOnGameObject);
}
void BM_MaterialSetFloat(benchmark::State& state)
{
    RunLoop(state, "MaterialSetFloat", kOnMaterial);
}
void BM_BareSetFloat(benchmark::State& state)
{
    RunLoop(state, "BareMaterialSetFloat", kOnMaterial);
}
void BM_LightIntensityGet(benchmark::State& state)
{
    RunLoop(state, "LightIntensityGet", kOnLight);
}
void BM_BareLightIntensityGet(benchmark::State& state)
{
    RunLoop(state, "BareLightIntensityGet", kOnLight);
}
void BM_NavMeshAgentSpeedSet(benchmark::State& state)
{
    RunLoop(state, "NavMeshAgentSpeedSet", kOnAgent);
}
void BM_BareNavMeshAgentSpeedSet(benchmark::State& state)
{
    RunLoop(state, "BareNavMeshAgentSpeedSet", kOnAgent);
}
// The third measurement of this setter, between the other two: the minimal store shows the cost of
// the call, this one the cost of the call plus the work a setter has to do.
void BM_PlainNavMeshAgentSpeedSet(benchmark::State& state)
{
    RunLoop(state, "PlainNavMeshAgentSpeedSet", kOnAgent);
}
// No wrapper for an audio source is kept in ICallLoops, so the loop is handed the plain game
// object. The mesh, particle, text mesh and font loops get the same one.
void BM_AudioSourceVolumeSet(benchmark::State& state)
{
    RunLoop(state, "AudioSourceVolumeSet", kOnGameObject);
}
void BM_BareAudioSourceVolumeSet(benchmark::State& state)
{
    RunLoop(state, "BareAudioSourceVolumeSet", kOnGameObject);
}
void BM_TerrainSampleHeight(benchmark::State& state)
{
    RunLoop(state, "TerrainSampleHeight", kOnTerrain);
}
void BM_BareTerrainSampleHeight(benchmark::State& state)
{
    RunLoop(state, "BareTerrainSampleHeight", kOnTerrain);
}
void BM_Rigidbody2DVelocitySet(benchmark::State& state)
{
    RunLoop(state, "Rigidbody2DVelocitySet", kOnBody2D);
}
void BM_BareRigidbody2DVelocitySet(benchmark::State& state)
{
    RunLoop(state, "BareRigidbody2DVelocitySet", kOnBody2D);
}
void BM_MeshVertexCountGet(benchmark::State& state)
{
    RunLoop(state, "MeshVertexCountGet", kOnGameObject);
}
void BM_BareMeshVertexCountGet(benchmark::State& state)
{
    RunLoop(state, "BareMeshVertexCountGet", kOnGameObject);
}
void BM_ParticleSystemParticleCountGet(benchmark::State& state)
{
    RunLoop(state, "ParticleSystemParticleCountGet", kOnGameObject);
}
void BM_BareParticleSystemParticleCountGet(benchmark::State& state)
{
    RunLoop(state, "BareParticleSystemParticleCountGet", kOnGameObject);
}
void BM_TextMeshColorGet(benchmark::State& state)
{
    RunLoop(state, "TextMeshColorGet", kOnGameObject);
}
void BM_BareTextMeshColorGet(benchmark::State& state)
{
    RunLoop(state, "BareTextMeshColorGet", kOnGameObject);
}
void BM_FontHasCharacter(benchmark::State& state)
{
    RunLoop(state, "FontHasCharacter", kOnGameObject);
}
void BM_BareFontHasCharacter(benchmark::State& state)
{
    RunLoop(state, "BareFontHasCharacter", kOnGameObject);
}
void BM_PropertyBlockSetFloat(benchmark::State& state)
{
    RunLoop(state, "PropertyBlockSetFloat", kOnGameObject);
}
void BM_BarePropertyBlockSetFloat(benchmark::State& state)
{
    RunLoop(state, "BarePropertyBlockSetFloat", kOnGameObject);
}
// Each call returns a whole array, so the loop makes 100 calls and not a million. The count passed
// here has to agree with the script's loop.
void BM_MeshVerticesGet(benchmark::State& state)
{
    RunLoop(state, "MeshVerticesGet", kOnGameObject, 100);
}
void BM_BareMeshVerticesGet(benchmark::State& state)
{
    RunLoop(state, "BareMeshVerticesGet", kOnGameObject, 100);
}
void BM_QuaternionSlerp(benchmark::State& state)
{
    RunLoop(state, "QuaternionSlerp", kOnGameObject);
}
void BM_BareSlerp(benchmark::State& state)
{
    RunLoop(state, "BareQuaternionSlerp", kOnGameObject);
}
// A third slerp loop next to the binding's and the minimal one, with its own script method and its
// own name in the report.
void BM_BareSlerpOnCopies(benchmark::State& state)
{
    RunLoop(state, "BareQuaternionSlerpOnCopies", kOnGameObject);
}
void BM_RigidbodyMassGet(benchmark::State& state)
{
    RunLoop(state, "RigidbodyMassGet", kOnBody);
}
void BM_BareRigidbodyMassGet(benchmark::State& state)
{
    RunLoop(state, "BareRigidbodyMassGet", kOnBody);
}
void BM_RigidbodyVelocityGet(benchmark::State& state)
{
    RunLoop(state, "RigidbodyVelocityGet", kOnBody);
}
void BM_BareRigidbodyVelocityGet(benchmark::State& state)
{
    RunLoop(state, "BareRigidbodyVelocityGet", kOnBody);
}
void BM_RigidbodyAddForce(benchmark::State& state)
{
    RunLoop(state, "RigidbodyAddForce", kOnBody);
}
void BM_BareRigidbodyAddForce(benchmark::State& state)
{
    RunLoop(state, "BareRigidbodyAddForce", kOnBody);
}

// The binding's native itself, called from C++ through the pointer it was registered with: what is
// left once the runtime's transition is taken away.
const void* RegisteredFunction(const char* name)
{
    for (const RegisteredInternalCall& call : GetRegisteredInternalCalls())
        if (call.name == name)
            return call.function;
    return nullptr;
}
// Calls a registered native function a million times per iteration without entering Mono. The
// callable is a template parameter, so the compiler knows its body and can inline it, leaving the
// call through the pointer as the cost. It works on the rigid body, so it suits only functions
// that take one.
template <class Call> void RunDirect(benchmark::State& state, const char* name, Call call)
{
    // Has to run before the name is looked up: it starts Loops' registrations and creates the body
    // that is passed along.
    const ICallLoops& loops = Loops();
    const void* function = RegisteredFunction(name);
    if (function == nullptr || loops.body == nullptr)
    {
        state.SkipWithError("the call is not registered");
        return;
    }
    // The inner loop makes as many calls as a script loop does, so the times can be set side by
    // side with those of the script benchmarks.
    for (auto _ : state)
        for (int i = 0; i < kCallsPerLoop; ++i)
            call(function, loops.body);
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}
void BM_DirectRigidbodyMassGet(benchmark::State& state)
{
    // The cast restores the signature that registration erased. Nothing checks it, so it must
    // follow the binding's real signature. DoNotOptimize keeps the returned value from being
    // discarded.
    RunDirect(state, "OrvexEngine.Rigidbody::get_mass",
              [](const void* f, MonoObject* body)
              { benchmark::DoNotOptimize(reinterpret_cast<float (*)(MonoObject*)>(f)(body)); });
}
void BM_DirectRigidbodyVelocityGet(benchmark::State& state)
{
    // The velocity comes back through a pointer to a local, which is then marked as used so that
    // the compiler has to treat it as read.
    RunDirect(state, "OrvexEngine.Rigidbody::INTERNAL_get_velocity",
              [](const void* f, MonoObject* body)
              {
                  Vector3f value;
                  reinterpret_cast<void (*)(MonoObject*, Vector3f*)>(f)(body, &value);
                  benchmark::DoNotOptimize(value);
              });
}
void BM_DirectRigidbodyAddForce(benchmark::State& state)
{
    // The force is kept tiny: a million calls of 1e-6 add up to about 1 per iteration.
    RunDirect(state, "OrvexEngine.Rigidbody::INTERNAL_CALL_AddForce",
              [](const void* f, MonoObject* body)
              {
                  const Vector3f force(0, 1e-6f, 0);
                  reinterpret_cast<void (*)(MonoObject*, const Vector3f&, int)>(f)(body, force, 0);
              });
}

// Names follow group, side and call: the part after the @ ties an engine measurement to its peers.
// With a million calls per iteration, a time of 1 ms means 1 ns per call.
BENCHMARK(BM_TransformPositionGet)
    ->Name("ICallDispatch/Orvex@TransformPositionGet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePositionGet)
    ->Name("ICallDispatch/BareInternalCall@TransformPositionGet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransformPositionSet)
    ->Name("ICallDispatch/Orvex@TransformPositionSet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePositionSet)
    ->Name("ICallDispatch/BareInternalCall@TransformPositionSet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameObjectActiveSelf)
    ->Name("ICallDispatch/Orvex@GameObjectActiveSelf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareActiveSelf)
    ->Name("ICallDispatch/BareInternalCall@GameObjectActiveSelf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TimeDeltaTime)->Name("ICallDispatch/Orvex@TimeDeltaTime")->Unit(benchmark::kMillisecond);
// The same function as the random call's peer below, under another name, so that each engine call
// finds a partner with its own suffix.
BENCHMARK(BM_BareFloat)->Name("ICallDispatch/BareInternalCall@TimeDeltaTime")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomValue)->Name("ICallDispatch/Orvex@RandomValue")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFloat)->Name("ICallDispatch/BareInternalCall@RandomValue")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputGetKey)->Name("ICallDispatch/Orvex@InputGetKey")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareKey)->Name("ICallDispatch/BareInternalCall@InputGetKey")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LightIntensityGet)->Name("ICallDispatch/Orvex@LightIntensityGet")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLightIntensityGet)
    ->Name("ICallDispatch/BareInternalCall@LightIntensityGet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshVertexCountGet)->Name("ICallDispatch/Orvex@MeshVertexCountGet")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareMeshVertexCountGet)
    ->Name("ICallDispatch/BareInternalCall@MeshVertexCountGet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertyBlockSetFloat)
    ->Name("ICallDispatch/Orvex@PropertyBlockSetFloat")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePropertyBlockSetFloat)
    ->Name("ICallDispatch/BareInternalCall@PropertyBlockSetFloat")
    ->Unit(benchmark::kMillisecond);
// This pair has a group of its own, since an iteration makes 100 calls: 1 ms here means 10
// microseconds per call, which does not compare with the other groups.
BENCHMARK(BM_MeshVerticesGet)->Name("MeshVerticesGet/Orvex")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareMeshVerticesGet)->Name("MeshVerticesGet/BareMemcpy")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuaternionSlerp)->Name("ICallDispatch/Orvex@QuaternionSlerp")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSlerp)->Name("ICallDispatch/BareInternalCall@QuaternionSlerp")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSlerpOnCopies)
    ->Name("ICallDispatch/BareInternalCallOnCopies@QuaternionSlerp")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaterialSetFloat)->Name("ICallDispatch/Orvex@MaterialSetFloat")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSetFloat)->Name("ICallDispatch/BareInternalCall@MaterialSetFloat")->Unit(benchmark::kMillisecond);
// From here on the group name marks the calls that belong to engine modules, apart from the core
// ones above.
BENCHMARK(BM_ParticleSystemParticleCountGet)
    ->Name("ModuleICallDispatch/Orvex@ParticleSystemParticleCountGet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareParticleSystemParticleCountGet)
    ->Name("ModuleICallDispatch/BareInternalCall@ParticleSystemParticleCountGet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextMeshColorGet)->Name("ModuleICallDispatch/Orvex@TextMeshColorGet")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTextMeshColorGet)
    ->Name("ModuleICallDispatch/BareInternalCall@TextMeshColorGet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AudioSourceVolumeSet)
    ->Name("ModuleICallDispatch/Orvex@AudioSourceVolumeSet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareAudioSourceVolumeSet)
    ->Name("ModuleICallDispatch/BareInternalCall@AudioSourceVolumeSet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FontHasCharacter)->Name("ModuleICallDispatch/Orvex@FontHasCharacter")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFontHasCharacter)
    ->Name("ModuleICallDispatch/BareInternalCall@FontHasCharacter")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavMeshAgentSpeedSet)->Name("ModuleICallDispatch/Orvex@NavMeshAgentSpeedSet")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareNavMeshAgentSpeedSet)
    ->Name("ModuleICallDispatch/BareInternalCall@NavMeshAgentSpeedSet")
    ->Unit(benchmark::kMillisecond);
// Has the same suffix as the two entries before it, so the three ways of setting the speed line up
// in a report.
BENCHMARK(BM_PlainNavMeshAgentSpeedSet)
    ->Name("ModuleICallDispatch/PlainSetter@NavMeshAgentSpeedSet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigidbodyMassGet)->Name("ModuleICallDispatch/Orvex@RigidbodyMassGet")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRigidbodyMassGet)
    ->Name("ModuleICallDispatch/BareInternalCall@RigidbodyMassGet")
    ->Unit(benchmark::kMillisecond);
// The script measurement minus this one is roughly what the runtime adds to a call, its managed
// loop included; this one alone is the work of the binding.
BENCHMARK(BM_DirectRigidbodyMassGet)
    ->Name("ModuleICallDispatch/DirectCall@RigidbodyMassGet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigidbodyVelocityGet)
    ->Name("ModuleICallDispatch/Orvex@RigidbodyVelocityGet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRigidbodyVelocityGet)
    ->Name("ModuleICallDispatch/BareInternalCall@RigidbodyVelocityGet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectRigidbodyVelocityGet)
    ->Name("ModuleICallDispatch/DirectCall@RigidbodyVelocityGet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RigidbodyAddForce)->Name("ModuleICallDispatch/Orvex@RigidbodyAddForce")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRigidbodyAddForce)
    ->Name("ModuleICallDispatch/BareInternalCall@RigidbodyAddForce")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectRigidbodyAddForce)
    ->Name("ModuleICallDispatch/DirectCall@RigidbodyAddForce")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TerrainSampleHeight)->Name("ModuleICallDispatch/Orvex@TerrainSampleHeight")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTerrainSampleHeight)
    ->Name("ModuleICallDispatch/BareInternalCall@TerrainSampleHeight")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Rigidbody2DVelocitySet)
    ->Name("ModuleICallDispatch/Orvex@Rigidbody2DVelocitySet")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRigidbody2DVelocitySet)
    ->Name("ModuleICallDispatch/BareInternalCall@Rigidbody2DVelocitySet")
    ->Unit(benchmark::kMillisecond);
} // namespace
