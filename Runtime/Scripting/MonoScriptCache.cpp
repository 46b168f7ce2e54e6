/*
 * Builds and reference-counts the shared record of one managed class: its kind, its method table
 * and its animator flags. FindOrCreateMonoScriptCache forms an identity from assembly, namespace
 * and class name, hashes it and asks the ScriptingManager for a match; on a miss it classifies the
 * class and, for behaviours and scriptable objects, lets FillMethods resolve the methods once.
 * Callers follow it with Retain, which counts the holder and registers the cache, and later with
 * Release. When a manager exists, these steps take its script cache mutex. Script mistakes found
 * while filling are logged against the requester, and the slot concerned stays empty.
 */
#include "Runtime/Scripting/MonoScriptCache.h"

#include "External/MurmurHash/MurmurHash2.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptSerializationHooks.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <map>

// Indexed by method slot, so the order must match the slot constants. Start and Main appear twice
// because a coroutine version may fill just one of the two slots; FillMethods decides by return
// type.
const char* const kMethodNames[kMethodSlotCount] = {
    "Update", "LateUpdate", "FixedUpdate", "Awake", "Start", "Main", "OnRenderObject", "OnEnable", "OnDisable",
    "OnDisableINTERNAL", "Start", "Main", "OnRenderImage", "OnDrawGizmos", "OnGUI", "OnValidate",
    "OnSerializeNetworkView", "OnNetworkInstantiate", "OnDestroy", "OnAudioFilterRead",
    "OnDidApplyAnimationProperties", "OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove", "OnStateIK",
    "OnStateMachineEnter", "OnStateMachineExit",
};

namespace
{
void (*s_RPCHook)(const char*) = nullptr;

// Script errors go to the requester and carry the manager's ID, so that the next reload clears them.
void LogScriptError(const std::string& text, Object* requester)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    DebugStringToFile(text, 0, __FILE__, __LINE__, 0x800 | 0x4, requester ? requester->GetInstanceID() : 0,
                      manager ? manager->GetInstanceID() : 0);
}

MonoClass* ParameterClass(ScriptingMethodMono method, int index)
{
    // Also the classes of primitive and object parameters.
    MonoType* type = scripting_method_get_nth_argumenttype(method, index);
    return type ? mono_class_from_mono_type(type) : nullptr;
}

// Demands the exact parameter count, then checks each type in turn. The first mismatch logs the
// whole expected list and rejects the method, so one bad parameter gives one message.
bool CheckMethodParameters(ScriptingMethodMono method, MonoClass* klass, MonoClass* const* expected, int count,
                           Object* requester, const CommonScriptingClasses& common)
{
    const char* className = scripting_class_get_name(klass);
    const char* methodName = scripting_method_get_name(method);
    if (scripting_method_get_argument_count(method) != count)
    {
        LogScriptError(Format("Script error (%s): %s.\n", className, methodName) +
                           Format("The function must have exactly %i parameters.\n", count) +
                           "The function will be ignored.",
                       requester);
        return false;
    }
    for (int i = 0; i < count; ++i)
    {
        MonoClass* declared = ParameterClass(method, i);
        // The test runs from the expected class to the declared one, so a script may declare a
        // base class of what it will receive, or System.Object, but not something more derived. A
        // null expected class, one that was not found, matches System.Object alone.
        if (declared != nullptr &&
            (declared == common.systemObject ||
             (expected[i] != nullptr && scripting_class_is_subclass_of(expected[i], declared))))
            continue;
        std::string names;
        for (int j = 0; j < count; ++j)
        {
            if (j != 0)
                names += " and ";
            names += expected[j] ? scripting_class_get_name(expected[j]) : "";
        }
        LogScriptError(Format("Script error(%s): %s.\n", className, methodName) +
                           "The function parameters have to be of type: " + names + ".\nThe function will be ignored.",
                       requester);
        return false;
    }
    return true;
}

bool IsGenericClass(MonoClass* klass)
{
    // The first test catches an open definition such as Foo<T>; the second catches a closed
    // instance such as Foo<int>, which is no longer a definition.
    return scripting_class_is_generic(klass) ||
           mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST;
}

// The first matching rule wins, so an abstract or generic class is reported as such even when it
// derives from a valid base. The null guards make a base class that is not loaded match nothing;
// with no common classes at all, an ordinary class ends as kScriptTypeNothingDerived.
int Classify(MonoClass* klass, const CommonScriptingClasses& common)
{
    if (klass == nullptr)
        return kScriptTypeScriptMissing;
    // Interfaces carry the abstract flag too, so they are told apart first.
    if (scripting_class_is_interface(klass))
        return kScriptTypeClassIsInterface;
    if (scripting_class_is_abstract(klass))
        return kScriptTypeClassIsAbstract;
    if (IsGenericClass(klass))
        return kScriptTypeClassIsGeneric;
    if (common.vudiDoverezor != nullptr && scripting_class_is_subclass_of(klass, common.vudiDoverezor))
        return kScriptTypeBehaviourDerived;
    if (common.scriptableObject != nullptr && scripting_class_is_subclass_of(klass, common.scriptableObject))
        return kScriptTypeScriptObjectDerived;
    return kScriptTypeNothingDerived;
}

// The class's own methods, then each base class's, up to the engine's Object (or the root).
template <class Visit> void ForEachClassUpToEngineObject(MonoClass* klass, MonoClass* engineObject, Visit visit)
{
    for (MonoClass* current = klass; current != nullptr; current = scripting_class_get_parent(current))
    {
        // The visit comes before the stop test, so the engine's Object is visited too. A null
        // engineObject never matches, and the walk then runs to the root.
        visit(current);
        if (current == engineObject)
            break;
    }
}

// The message's parameter check; empty when accepted, else the reason.
bool MessageAccepts(const MessageIdentifier& message, ScriptingMethodMono method, const CommonScriptingClasses& common,
                    std::string& reason)
{
    const int count = scripting_method_get_argument_count(method);
    if (count >= 2)
    {
        reason = "The message must have 0 or 1 parameters.\n";
        return false;
    }
    // A handler may always leave the argument out, whatever the message carries.
    if (count == 0)
        return true;
    const int kind = message.parameterClassId;
    if (kind == 0)
    {
        reason = "The message may not have any parameters.\n";
        return false;
    }
    MonoClass* parameter = ParameterClass(method, 0);
    MonoClass* named = message.scriptParameterName
                           ? scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, message.scriptParameterName)
                           : nullptr;
    // Positive values below kMessageParameterInt are native class IDs; the other kinds are special
    // markers compared one by one below.
    const bool isClassID = kind > 0 && kind < kMessageParameterInt;
    // One match is enough: the script class named by the message, System.Object, or the class
    // belonging to the message's kind. For class IDs the hierarchy is consulted, and -1 marks a
    // parameter class with no native counterpart. kMessageParameterScriptObject takes a parameter
    // of any class.
    if (parameter != nullptr &&
        ((named != nullptr && parameter == named) || parameter == common.systemObject ||
         (kind == kMessageParameterCollision2D && parameter == common.collision2D) ||
         (kind == kMessageParameterCollision && parameter == common.collision) ||
         (isClassID && Scripting::GetClassIDFromScriptingClass(parameter) != -1 &&
          Object::IsDerivedFromClassID(kind, Scripting::GetClassIDFromScriptingClass(parameter))) ||
         kind == kMessageParameterScriptObject || (kind == kMessageParameterBool && parameter == common.boolean) ||
         (kind == kMessageParameterInt && parameter == common.int32) ||
         (kind == kMessageParameterFloat && parameter == common.floatSingle)))
        return true;
    std::string expected;
    if (message.scriptParameterName)
        expected = message.scriptParameterName;
    else if (kind == kMessageParameterCollision2D)
        expected = "Collision2D";
    else if (kind == kMessageParameterCollision)
        expected = "Collision";
    else if (isClassID)
        expected = Object::ClassIDToString(kind);
    reason = "This message parameter has to be of type: " + expected + "\n";
    return false;
}

// Resolves the whole method table in one pass over the class chain: fixed slots first, then the
// registered messages, then RPC reporting and the animator flags. It runs once for each new cache,
// so a script error is logged when the cache is built and not again when the cache is reused.
void FillMethods(MonoScriptCache& cache, Object* requester, const CommonScriptingClasses& common)
{
    MonoClass* klass = cache.scriptClass;
    MessageHandler* messages = Orvex::GameObject::GetMessageHandlerPtr();
    const int messageCount = messages ? messages->GetMessageCount() : 0;
    // The fixed slots come first and message m sits at kMethodSlotCount + m, so message 3 is at
    // kMethodSlotCount + 3. Entries start out null, and null means the class has no usable method
    // for that slot. The size follows the message count at this moment.
    cache.methods.assign((size_t)(kMethodSlotCount + messageCount), ScriptingMethodMono{nullptr, false});

    std::vector<ScriptingMethodMono> candidates;
    ForEachClassUpToEngineObject(klass, common.orvexEngineObject,
                                 [&](MonoClass* current) { scripting_class_get_methods(current, candidates); });
    std::map<std::string, ScriptingMethodMono> byName;
    // Candidates were gathered from the derived class towards the base, so walking backwards lets
    // later writes come from more derived classes. If both Base and Derived declare Update, Base's
    // is stored first and Derived's replaces it. Static methods never enter the map, and of
    // several overloads in one class the first listed wins.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it)
        if (it->isInstance)
            byName[scripting_method_get_name(*it)] = *it;

    const char* className = scripting_class_get_name(klass);
    MonoClass* renderImage[] = {common.renderTexture, common.renderTexture};
    MonoClass* netView1[] = {common.bitStream};
    MonoClass* netView2[] = {common.bitStream, common.networkMessageInfo};
    MonoClass* instantiate[] = {common.networkMessageInfo};
    MonoClass* audioRead[] = {common.floatArray, common.int32};
    MonoClass* stateEvent[] = {common.animator, common.animatorStateInfo, common.int32};
    MonoClass* machineEvent[] = {common.animator, common.int32};
    for (int slot = 0; slot < kMethodSlotCount; ++slot)
    {
        auto found = byName.find(kMethodNames[slot]);
        if (found == byName.end())
            continue;
        ScriptingMethodMono method = found->second;
        bool keep = true;
        // Relies on the state slots being contiguous, from kOnStateEnter to kOnStateMachineExit,
        // with the five-argument-free split at kOnStateIK: up to it the handlers take animator,
        // state info and layer-style int, after it animator and int.
        if (slot >= kOnStateEnter && slot <= kOnStateMachineExit)
        {
            // An inherited empty implementation of the engine's base does not count.
            method = ScriptingMethodMono{nullptr, false};
            // The map may hold the engine's own version, so the search is repeated by hand and
            // stops before stateMachineBehaviour. The nearest class that declares the name wins.
            for (MonoClass* current = klass; current != nullptr && current != common.stateMachineBehaviour;
                 current = scripting_class_get_parent(current))
            {
                // The -1 accepts any parameter count, so a handler with the wrong signature is
                // still found and gets an error below instead of being passed over in silence.
                method = scripting_class_get_method_from_name(current, kMethodNames[slot], -1);
                if (method.method != nullptr)
                    break;
            }
            // The null test comes first: a class that merely inherits the engine's version leaves
            // the slot empty without an error.
            keep = method.method != nullptr &&
                   (slot <= kOnStateIK ? CheckMethodParameters(method, klass, stateEvent, 3, requester, common)
                                       : CheckMethodParameters(method, klass, machineEvent, 2, requester, common));
        }
        else if (slot == kRenderImageFilter)
            keep = CheckMethodParameters(method, klass, renderImage, 2, requester, common);
        else if (slot == kSerializeNetView)
            keep = scripting_method_get_argument_count(method) == 1
                       ? CheckMethodParameters(method, klass, netView1, 1, requester, common)
                       : CheckMethodParameters(method, klass, netView2, 2, requester, common);
        else if (slot == kNetworkInstantiate)
            keep = CheckMethodParameters(method, klass, instantiate, 1, requester, common);
        else if (slot == kAudioFilterRead)
            keep = CheckMethodParameters(method, klass, audioRead, 2, requester, common);
        else if (scripting_method_get_argument_count(method) != 0)
        {
            // Reached by the slots without a signature check of their own, which must be
            // parameterless.
            LogScriptError(std::string("Script error (") + className + "): " + kMethodNames[slot] +
                               "() can not take parameters.",
                           requester);
            keep = false;
        }
        else if (common.iEnumerator != nullptr &&
                 mono_class_from_mono_type(scripting_method_get_returntype(method)) == common.iEnumerator)
        {
            // A Start that returns IEnumerator is dropped from kStart and kept in kCoroutineStart;
            // one with another return type passes through here and fills both slots. Main works
            // the same way. The return type has to be IEnumerator itself, and in other slots such
            // a method is an error.
            if (slot == kStart || slot == kMain)
                keep = false;
            else if (slot != kCoroutineStart && slot != kCoroutineMain)
            {
                LogScriptError(std::string("Script error (") + className + "): " + kMethodNames[slot] +
                                   "() can not be a coroutine.",
                               requester);
                keep = false;
            }
        }
        if (keep)
            cache.methods[(size_t)slot] = method;
    }

    for (int m = 0; m < messageCount; ++m)
    {
        const MessageIdentifier message = messages->MessageIDToMessageIdentifier(m);
        // Messages that are not meant for scripts keep a null entry, so the message's index in the
        // table stays equal to its ID.
        if ((message.options & MessageIdentifier::kMessageToScripts) == 0 || message.messageName == nullptr)
            continue;
        auto found = byName.find(message.messageName);
        if (found == byName.end())
            continue;
        std::string reason;
        // A rejected handler costs its own slot and nothing else; the remaining messages are still
        // matched.
        if (MessageAccepts(message, found->second, common, reason))
            cache.methods[(size_t)(kMethodSlotCount + m)] = found->second;
        else
            LogScriptError(std::string("Script error: ") + message.messageName + "\n" + reason +
                               "The message will be ignored.",
                           requester);
    }

    // Works on each class's own methods and not on byName, so a marked method that is hidden by a
    // derived one is reported as well. The same name can therefore reach the hook more than once.
    if (s_RPCHook != nullptr && common.rpc != nullptr)
        ForEachClassUpToEngineObject(klass, common.orvexEngineObject,
                                     [&](MonoClass* current)
                                     {
                                         std::vector<ScriptingMethodMono> own;
                                         scripting_class_get_methods(current, own);
                                         for (const ScriptingMethodMono& method : own)
                                             if (method.isInstance && scripting_method_has_attribute(method, common.rpc))
                                                 s_RPCHook(scripting_method_get_name(method));
                                     });

    // Both flags fall back to false when the class or attribute they depend on was not found.
    cache.isStateMachineBehaviour =
        common.stateMachineBehaviour != nullptr && scripting_class_is_subclass_of(klass, common.stateMachineBehaviour);
    cache.isSharedBetweenAnimators = common.sharedBetweenAnimatorsAttribute != nullptr &&
                                     scripting_class_has_attribute(klass, common.sharedBetweenAnimatorsAttribute);
}
} // namespace

// An empty namespace leaves two colons together, as in "Game::Player", which
// GetScriptClassIdComponents reads back as assembly and class.
std::string BuildScriptClassId(const std::string& assembly, const std::string& nameSpace, const std::string& className)
{
    return assembly + ":" + nameSpace + ":" + className;
}

std::string BuildScriptClassId(MonoClass* klass)
{
    return BuildScriptClassId(scripting_class_get_assemblyname(klass), scripting_class_get_namespace(klass),
                              scripting_class_get_name(klass));
}

// The seed is part of the key: every lookup and registration must use the same one. Different
// identities can share a 32-bit value, so a match on the hash alone is not enough.
uint32_t GenerateMonoScriptCacheHash(const std::string& identity)
{
    return MurmurHash2A(identity.data(), (int)identity.size(), 0xd00dd00d);
}

// Negative types, including the -1 that a script without a cache reports, and those above 2 are
// refused.
bool IsValidScriptType(int type)
{
    return type >= 0 && type <= 2;
}

// Types without a message of their own, such as kScriptTypeBehaviourDerived, give an empty string.
// The missing-script text does not use the class name, since there may be none.
std::string FormatScriptTypeError(int type, const std::string& className)
{
    const char* name = className.empty() ? "Unknown" : className.c_str();
    switch (type)
    {
    case kScriptTypeNotInitialized:
        return Format("The class named '%s' is not yet initialized!", name);
    case kScriptTypeNothingDerived:
        return Format("The class named '%s' is not derived from VudiDoverezor or ScriptableObject!", name);
    case kScriptTypeClassNotFound:
        return Format("The class named '%s' does not exist!", name);
    case kScriptTypeClassIsAbstract:
        return Format("The class named '%s' is abstract. The script class can't be abstract!", name);
    case kScriptTypeClassIsInterface:
        return Format("The class named '%s' is an interface. The script can't be an interface!", name);
    case kScriptTypeClassIsGeneric:
        return Format("The class named '%s' is generic. Generic VudiDoverezors are not supported!", name);
    case kScriptTypeScriptMissing:
        return "The referenced script on this Behaviour is missing!";
    default:
        return std::string();
    }
}

// The hook is called while a cache is being filled, so it hears nothing of classes whose caches
// were built before it was set. Null turns the reporting off.
void RegisterMonoRPC(void (*hook)(const char* methodName))
{
    s_RPCHook = hook;
}

// Returns a registered cache as it is, without raising its count, or a new one that is not yet
// registered. Null classes share the identity "ClassNotFound". The requester serves only as the
// target of logged errors.
MonoScriptCache* FindOrCreateMonoScriptCache(MonoClass* klass, int, Object* requester)
{
    const std::string identity = klass ? BuildScriptClassId(klass) : std::string("ClassNotFound");
    const uint32_t key = GenerateMonoScriptCacheHash(identity);
    ScriptingManager* manager = GetScriptingManagerPtr();
    std::unique_lock<std::recursive_mutex> lock;
    if (manager != nullptr)
    {
        // Held until the function returns, so the lookup and the building of a new cache happen
        // under one lock.
        lock = std::unique_lock<std::recursive_mutex>(manager->GetScriptCacheMutex());
        MonoScriptCache* registered = manager->GetMonoScriptCache((int32_t)key);
        // The identity is compared as well because two classes may hash to the same key; without
        // this a script could be handed another class's methods.
        if (registered != nullptr && registered->identity == identity)
            return registered;
    }
    // Stands in when there is no manager. Its null pointers make the later class comparisons fail
    // instead of being followed, and being static it outlives the reference.
    static const CommonScriptingClasses kNoClasses = {};
    const CommonScriptingClasses& common = manager ? manager->GetCommonClasses() : kNoClasses;

    MonoScriptCache* cache = new MonoScriptCache();
    // The initial reference, separate from any holder's. The first Retain makes the count 2, and
    // Release treats a remaining 1 as this reference alone.
    cache->refCount = 1;
    cache->scriptClass = klass;
    cache->hash = key;
    cache->isStateMachineBehaviour = false;
    cache->isSharedBetweenAnimators = false;
    cache->serializationCache = nullptr;
    cache->identity = identity;
    cache->scriptType = Classify(klass, common);
    // Other kinds keep an empty methods vector, so the script type has to be checked before a slot
    // is indexed.
    if (cache->scriptType == kScriptTypeBehaviourDerived || cache->scriptType == kScriptTypeScriptObjectDerived)
        FillMethods(*cache, requester, common);
    return cache;
}

void MonoScriptCache::Retain()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
    {
        refCount.fetch_add(1);
        return;
    }
    // Counting and registering share one lock, so a release on another thread cannot fall between
    // them.
    std::lock_guard<std::recursive_mutex> lock(manager->GetScriptCacheMutex());
    refCount.fetch_add(1);
    manager->RegisterScriptCache(this);
}

// Gives back one reference, and the caller must not touch the cache afterwards because it may be
// gone. With a manager, a count that stays above zero is passed on to it; without one, the cache
// ends with its last holder.
void MonoScriptCache::Release()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    std::unique_lock<std::recursive_mutex> lock;
    if (manager != nullptr)
        lock = std::unique_lock<std::recursive_mutex>(manager->GetScriptCacheMutex());
    // fetch_sub returns the old value, so left is the count after this call: 2 before gives 1.
    const int left = refCount.fetch_sub(1) - 1;
    if (left == 0)
    {
        // Queues exist only when the serialization built them, so then its slot is set.
        if (g_ScriptSerializationHooks.deleteCachedSerializationData != nullptr)
            g_ScriptSerializationHooks.deleteCachedSerializationData(serializationCache.load());
        if (lock.owns_lock())
            lock.unlock();
        // Caches are made with new in FindOrCreateMonoScriptCache, which this depends on. Nothing
        // may use a member after it, hence the return.
        delete this;
        return;
    }
    if (manager != nullptr)
        manager->NotifyScriptCacheRelease(this);
    else if (left == 1)
    {
        // No registry holds the initial reference: drop it with the last holder's.
        if (lock.owns_lock())
            lock.unlock();
        // For a cache with one holder the count goes 2 to 1 in the outer call and 1 to 0 in this
        // one, which deletes it. With two holders the first release stops at 2 and does nothing
        // more.
        Release();
    }
}
