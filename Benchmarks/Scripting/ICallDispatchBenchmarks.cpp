// The cost of the core bindings' common accessors against the runtime's own cost of an internal
// call: one invocation runs a script loop of a million calls, the binding's beside a bare call of
// the same signature.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Shaders/Material.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace
{
const int kCallsPerLoop = 1000000;

Vector3f s_BareValue(1.0f, 2.0f, 3.0f);
bool s_BareFlag = true;

void BareGetVector3(MonoObject*, Vector3f* value)
{
    *value = s_BareValue;
}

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

bool s_BareKeys[kKeyCodeCount] = {};

bool BareGetKey(int code)
{
    return s_BareKeys[(unsigned)code % kKeyCodeCount];
}

float s_BareMaterialFloat = 0.0f;

// The peer of the material's float setter: the same arguments, one store.
void BareSetFloat(MonoObject*, int, float value)
{
    s_BareMaterialFloat = value;
}

struct ICallLoops
{
    MonoObject* transform = nullptr;
    MonoObject* gameObject = nullptr;
    MonoObject* material = nullptr;
    MonoClass* loops = nullptr;
};

// Made on first use, after the runtime has started: the bare calls are bound before the loops
// compile.
const ICallLoops& Loops()
{
    static ICallLoops loops;
    if (loops.loops != nullptr)
        return loops;
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareGetVector3", (const void*)&BareGetVector3);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareSetVector3", (const void*)&BareSetVector3);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareGetBool", (const void*)&BareGetBool);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareGetFloat", (const void*)&BareGetFloat);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareGetKey", (const void*)&BareGetKey);
    RegisterInternalCall("OrvexBenchmarks.ICallLoops::BareSetFloat", (const void*)&BareSetFloat);
    // The clock the time calls read.
    TimeManager* time = static_cast<TimeManager*>(
        Object::Produce(TimeManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    SetManagerPtrInContext(ManagerContext::kTimeManager, time);
    time->ResetTime(true);
    // The keys the key calls read, one of them held.
    InputManager* input = static_cast<InputManager*>(
        Object::Produce(InputManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    input->Reset();
    SetManagerPtrInContext(ManagerContext::kInputManager, input);
    input->SetKeyState(StringToKey("space"), true);
    s_BareKeys[StringToKey("space")] = true;
    Orvex::GameObject& gameObject = CreateGameObject("icall", "Transform", nullptr);
    loops.gameObject = Scripting::ScriptingWrapperFor(&gameObject);
    loops.transform = Scripting::ScriptingWrapperFor(gameObject.GetComponentPtrAtIndex(0));
    // A material whose shader declares the float the loop sets, parsed on the OpenGL device.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    MakeMasterGLContext();
    if (GfxDeviceGL* device = CreateGLGfxDevice())
        SetGfxDevice(device);
    Glintwork::InstallShaderDeviceHooks();
    Glintwork::InitGlintwork();
    Glintwork::ShaderPassContextStaticInitialize();
    Orvex::Material* material = Orvex::Material::CreateMaterial(
        "Shader \"Benchmarks/Float\" { Properties { _Value (\"Value\", Float) = 0 } SubShader { Pass { } } }", 0);
    loops.material = Scripting::ScriptingWrapperFor(material);
    loops.loops = mono_class_from_name(
        mono_assembly_get_image(mono_load_assembly_from_any_monopath("OrvexBenchmarkScripts.dll")),
        "OrvexBenchmarks", "ICallLoops");
    return loops;
}

enum LoopSubject
{
    kOnGameObject,
    kOnTransform,
    kOnMaterial,
};

void RunLoop(benchmark::State& state, const char* name, LoopSubject subject)
{
    const ICallLoops& loops = Loops();
    MonoMethod* method = loops.loops ? mono_class_get_method_from_name(loops.loops, name, 1) : nullptr;
    if (method == nullptr)
    {
        state.SkipWithError("the benchmark scripts are missing");
        return;
    }
    void* arguments[] = {subject == kOnTransform  ? loops.transform
                         : subject == kOnMaterial ? loops.material
                                                  : loops.gameObject};
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        benchmark::DoNotOptimize(mono_runtime_invoke(method, nullptr, arguments, &exception));
        if (exception != nullptr)
        {
            state.SkipWithError(("the loop threw " + std::string(mono_class_get_name(mono_object_get_class(exception))))
                                    .c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerLoop);
}

void BM_TransformPositionGet(benchmark::State& state)
{
    RunLoop(state, "TransformPositionGet", kOnTransform);
}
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
BENCHMARK(BM_BareFloat)->Name("ICallDispatch/BareInternalCall@TimeDeltaTime")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomValue)->Name("ICallDispatch/Orvex@RandomValue")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareFloat)->Name("ICallDispatch/BareInternalCall@RandomValue")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputGetKey)->Name("ICallDispatch/Orvex@InputGetKey")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareKey)->Name("ICallDispatch/BareInternalCall@InputGetKey")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaterialSetFloat)->Name("ICallDispatch/Orvex@MaterialSetFloat")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSetFloat)->Name("ICallDispatch/BareInternalCall@MaterialSetFloat")->Unit(benchmark::kMillisecond);
} // namespace
