#pragma once

// What the engine needs to know about one managed script class, found once and shared by every
// script asset and component of that class through the scripting manager's registry: whether the
// class is usable as a script, its well-known methods by slot and the messages it answers.

#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class Object;
struct CachedSerializationData;

enum
{
    kMethodSlotCount = 28, // entries of kMethodNames; message m follows at kMethodSlotCount + m
};

enum MethodSlot
{
    kUpdate = 0,
    kLateUpdate,
    kFixedUpdate,
    kAwake,
    kStart,
    kMain,
    kRenderObject,
    kOnEnable,
    kOnDisable,
    kOnDisableINTERNAL,
    kCoroutineStart,
    kCoroutineMain,
    kRenderImageFilter,
    kDrawGizmos,
    kGUI,
    kValidateProperties,
    kSerializeNetView,
    kNetworkInstantiate,
    kOnDestroy,
    kAudioFilterRead,
    kOnDidApplyAnimationProperties,
    kOnStateEnter,
    kOnStateExit,
    kOnStateUpdate,
    kOnStateMove,
    kOnStateIK,
    kOnStateMachineEnter,
    kOnStateMachineExit,
};
extern const char* const kMethodNames[kMethodSlotCount];

struct MonoScriptCache
{
    std::atomic<int32_t> refCount;
    MonoClass* scriptClass; // null for a missing script
    std::vector<ScriptingMethodMono> methods; // filled only for usable classes
    int32_t scriptType;                       // MonoScriptType
    uint32_t hash;                            // the registry key
    bool isStateMachineBehaviour;
    bool isSharedBetweenAnimators;
    // The class's command queues: null until the first transfer publishes them (compare-and-swap),
    // then unchanged until the last release deletes them.
    mutable std::atomic<CachedSerializationData*> serializationCache;
    std::string identity;     // the class identity string the hash was made from

    void Retain();
    void Release();
    int RefCount() const { return refCount.load(); }
};

// Assembly name without extension, ":", namespace, ":", class name.
std::string BuildScriptClassId(MonoClass* klass);
std::string BuildScriptClassId(const std::string& assembly, const std::string& nameSpace,
                               const std::string& className);
uint32_t GenerateMonoScriptCacheHash(const std::string& identity);
bool IsValidScriptType(int type);
std::string FormatScriptTypeError(int type, const std::string& className);
// The shared cache of the class (null allowed), built when none is registered; not retained.
// kind: a script asset's editor-script flag, or 2 without one; it does not change the result.
// Script errors found while building are logged against the requester.
MonoScriptCache* FindOrCreateMonoScriptCache(MonoClass* klass, int kind, Object* requester);
// Called with the name of every remote-procedure method found while building a cache.
void RegisterMonoRPC(void (*hook)(const char* methodName));
