/*
 * Connects a native component to the managed object of its script and runs the script's methods on
 * it. Binding resolves the script, takes a reference on a shared script cache and builds or adopts
 * the managed instance; from then on methods are found by slot in the cache's table, with message
 * handlers numbered after the fixed slots. Adding to the managers links list nodes, runs Awake and
 * OnEnable and queues Start, and removal undoes this. Script code may destroy or disable the
 * component during a call, so the callers keep the managed instance pointer and test it before
 * touching members again. Messages, GUI, image filters and audio enter through callbacks that use
 * the same table.
 */
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ScriptingMessageHooks.h"
#include "Runtime/Camera/RenderManagerHooks.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/VudiDoverezorAnimationBinding.h"
#include "Runtime/Scripting/GUIScriptingHooks.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/AllowNameConversion.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
enum
{
    kAwakeFromLoadAnimationApplied = 16, // the mode bit of a wake after animation wrote fields
};

// Above 0 while a script constructor started by RebuildMonoInstance runs on this thread.
thread_local int s_VudiDoverezorInConstructorCounter = 0;

// Looks in the object map first and reads from storage only on a miss, so a call can load an
// object. ID 0 means no reference and returns null without a lookup.
MonoScript* ResolveScript(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    // The ID may belong to an object of another class; the class test must come before the
    // static_cast, which checks nothing at run time.
    if (object == nullptr || !Object::IsDerivedFromClassID(object->GetClassID(), kMonoScriptClassID))
        return nullptr;
    return static_cast<MonoScript*>(object);
}

// Null while there is no scripting manager. Callers test the result and also the single entry they
// need, as either can be missing.
const CommonScriptingClasses* Common()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

// Compares the declared return type exactly and ignores the returned object. A method declared to
// return object is therefore no coroutine, even if it hands back an enumerator.
bool ReturnsEnumerator(ScriptingMethodMono method)
{
    const CommonScriptingClasses* common = Common();
    if (common == nullptr || common->iEnumerator == nullptr || method.method == nullptr)
        return false;
    MonoType* type = scripting_method_get_returntype(method);
    return type != nullptr && mono_class_from_mono_type(type) == common->iEnumerator;
}

// Namespace "Game" and class "Door" give "Game.Door"; an empty or null namespace gives just
// "Door".
std::string ClassDisplayName(MonoClass* klass)
{
    const char* nameSpace = scripting_class_get_namespace(klass);
    const char* name = scripting_class_get_name(klass);
    if (nameSpace == nullptr || *nameSpace == 0)
        return name ? name : "";
    return std::string(nameSpace) + "." + name;
}

void LogAgainst(const std::string& text, int mode, const Object* object)
{
    DebugStringToFile(text, 0, __FILE__, __LINE__, mode, object ? object->GetInstanceID() : 0);
}

void LogAgainstError(const std::string& text, const Object* object)
{
    LogAgainst(text, kLogModeError, object);
}

// Message IDs follow the fixed slots in the method table: message ID 3 is slot kMethodSlotCount +
// 3. A name that is not registered gives -1, which GetMethod turns into the null method.
int MessageSlot(const char* name)
{
    MessageHandler* handler = Orvex::GameObject::GetMessageHandlerPtr();
    const int id = handler ? handler->MessageNameToID(name) : -1;
    return id < 0 ? -1 : kMethodSlotCount + id;
}
} // namespace

ORVEX_IMPLEMENT_OBJECT_CLASS(VudiDoverezor, "VudiDoverezor", true)

VudiDoverezor::VudiDoverezor(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_ScriptCache(nullptr)
    , m_DidAwake(false)
    , m_DidStart(false)
    , m_UseGUILayout(true)
    , m_IsDestroying(false)
    , m_Methods(nullptr)
    , m_UpdateNode(this)
    , m_FixedUpdateNode(this)
    , m_LateUpdateNode(this)
    , m_GUINode(this)
    , m_RenderObjectNode(this)
    , m_GUIState(nullptr)
    , m_AudioCustomFilter(nullptr)
{
}

VudiDoverezor::~VudiDoverezor()
{
    // Coroutines still pending lose their owner; their continuations then find no object.
    while (!m_ActiveCoroutines.empty())
    {
        // Takes the front on each pass because unlinking it shortens the list; that is also what
        // ends the loop.
        Coroutine* coroutine = m_ActiveCoroutines.front().GetData();
        coroutine->RemoveFromList();
        // The coroutine object can outlive this component, so its back pointer must not keep the
        // old address.
        coroutine->m_Behaviour = nullptr;
    }
    // A component freed without its main-thread clean-up still lets go of its links.
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    // Drops this component's own reference; other components of the same script may still hold
    // theirs on the shared cache.
    ReleaseScriptCache();
    // The state was made by the GUI's own hook, so it goes back through the matching one.
    if (m_GUIState != nullptr && g_GUIScriptingHooks.deleteObjectGUIState != nullptr)
        g_GUIScriptingHooks.deleteObjectGUIState(m_GUIState);
}

// ---------------------------------------------------------------------------------------------
// Queries

MonoScript* VudiDoverezor::GetScript() const
{
    // Can load the script as a side effect. Code on the loading thread uses ScriptNameFromMap or a
    // script pointer it was given instead.
    return ResolveScript(m_Script.GetInstanceID());
}

// Without a cache the answer is kScriptTypeNotInitialized, so callers need no null test of their
// own.
int VudiDoverezor::GetScriptType() const
{
    return m_ScriptCache ? m_ScriptCache->scriptType : kScriptTypeNotInitialized;
}

// Accepts slots outside the table, including the -1 of MessageSlot, and answers with the null
// method. The cache can be dereferenced here because m_Methods is set only after a cache exists
// and is cleared together with it.
ScriptingMethodMono VudiDoverezor::GetMethod(int slot) const
{
    if (m_Methods == nullptr || slot < 0 || (size_t)slot >= m_ScriptCache->methods.size())
        return ScriptingMethodMono::Null;
    return m_Methods[slot];
}

bool VudiDoverezor::IsStateMachineBehaviour() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->isStateMachineBehaviour;
}

bool VudiDoverezor::IsSharedBetweenAnimators() const
{
    return m_ScriptCache != nullptr && m_ScriptCache->isSharedBetweenAnimators;
}

// A state machine behaviour that is persistent, whether or not animators share it.
bool VudiDoverezor::IsPersistentStateMachineBehaviour() const
{
    return IsStateMachineBehaviour() && IsPersistent();
}

// Goes by the script type alone; a GameObject is not looked for.
bool VudiDoverezor::IsScriptableObject() const
{
    const int type = GetScriptType();
    return m_ScriptCache != nullptr &&
           (type == kScriptTypeScriptObjectDerived || type == kScriptTypeValidOther);
}

// False in just one case: a persistent state machine behaviour that animators do not share. The
// same behaviour marked as shared, or a non-persistent copy of it, runs, and so does a script that
// is no state machine behaviour.
bool VudiDoverezor::ShouldRunBehaviour() const
{
    return !(IsStateMachineBehaviour() && !IsSharedBetweenAnimators() && IsPersistent());
}

// Needs a cache, unlike ShouldRunBehaviour, which is true without one. State machine behaviours
// are decided by sharing and persistence before the script type is considered.
bool VudiDoverezor::ShouldRunScriptableObject() const
{
    if (m_ScriptCache == nullptr)
        return false;
    if (IsStateMachineBehaviour())
        return IsSharedBetweenAnimators() || !IsPersistent();
    return IsScriptableObject();
}

// The counter is thread_local, so the answer concerns the calling thread only; a constructor
// running on the loading thread does not show on the main thread.
int VudiDoverezor::GetVudiDoverezorInConstructor()
{
    return s_VudiDoverezorInConstructorCounter;
}

// Static, and reads only the managed object, so it can be asked after a script call that may have
// deleted the component. The caller must have saved the instance pointer before that call, since
// reading it from this afterwards would touch freed memory.
bool VudiDoverezor::IsInstanceValid(MonoObject* instance)
{
    return instance != nullptr && Scripting::GetCachedPtrFromScriptingWrapper(instance) != nullptr;
}

std::string VudiDoverezor::GetDebugDescription() const
{
    return Format("id:%d, script:%s", GetInstanceID(), GetScriptClassName().c_str());
}

// The script's name as the script asset records it, looked up in the object map only: the loading
// thread may insert objects meanwhile, hence the lock. False when the reference is no script.
bool VudiDoverezor::ScriptNameFromMap(bool full, std::string& name) const
{
    LockObjectCreation();
    Object* object = Object::IDToPointer(m_Script.GetInstanceID());
    const bool isScript =
        object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), kMonoScriptClassID);
    // The name is copied into the caller's string while the lock is held; after the unlock the
    // script object may no longer be used here.
    if (isScript)
        name = full ? static_cast<MonoScript*>(object)->GetScriptFullClassName()
                    : static_cast<MonoScript*>(object)->GetScriptClassName();
    UnlockObjectCreation();
    return isScript;
}

// Prefers the name in the script asset and falls back to the managed class, for instance when the
// component was set up from a class with no script. With neither it returns an empty string.
std::string VudiDoverezor::GetScriptClassName() const
{
    std::string name;
    if (ScriptNameFromMap(false, name))
        return name;
    MonoClass* klass = GetClass();
    return klass ? scripting_class_get_name(klass) : "";
}

std::string VudiDoverezor::GetScriptFullClassName() const
{
    std::string name;
    if (ScriptNameFromMap(true, name))
        return name;
    MonoClass* klass = GetClass();
    return klass ? ClassDisplayName(klass) : "";
}

// A component on a GameObject has no name of its own: both GetName and SetName go to the
// GameObject, and m_Name serves only objects without one, such as scriptable objects.
const char* VudiDoverezor::GetName() const
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? gameObject->GetName() : m_Name.c_str();
}

void VudiDoverezor::SetName(const char* name)
{
    if (Orvex::GameObject* gameObject = GetGameObjectPtr())
        gameObject->SetName(name);
    else
        m_Name = name ? name : "";
}

// Asks a managed helper, passing the class as its reflection type object. Null means that the
// class or the helper is missing, or that the helper returned nothing.
MonoArray* VudiDoverezor::RequiredComponentsOf(MonoClass* klass)
{
    const CommonScriptingClasses* common = Common();
    if (klass == nullptr || common == nullptr || common->getRequiredComponents.method == nullptr)
        return nullptr;
    ScriptingInvocation invocation(common->getRequiredComponents);
    invocation.argumentList.AddObject(scripting_class_get_object(klass));
    return scripting_cast_object_to_array(invocation.Invoke());
}

MonoArray* VudiDoverezor::RequiredComponentsOf(VudiDoverezor* behaviour)
{
    return behaviour ? RequiredComponentsOf(behaviour->GetClass()) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The managed instance

void VudiDoverezor::ReleaseScriptCache()
{
    // m_Methods points into the cache's own array, so it must be cleared with the reference, or
    // GetMethod would read a table that may have been freed. A second call finds null and changes
    // nothing.
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Release();
    m_ScriptCache = nullptr;
    m_Methods = nullptr;
}

// Disconnects the managed object before the cache goes, so that no instance is left attached
// without its method table.
void VudiDoverezor::ReleaseMonoInstance()
{
    if (GetCachedScriptingObject() != nullptr)
        SetCachedScriptingObject(nullptr);
    ReleaseScriptCache();
}

void VudiDoverezor::SetInstanceNULLAndCreateBackup()
{
    if (GetCachedScriptingObject() == nullptr)
        return;
    // Delayed calls name this object and would otherwise come due with no instance to run on.
    if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
        manager->CancelAllCallDelayed(PPtr<Object>(this));
    ReleaseMonoInstance();
}

// Keeps an existing cache, so a rebuild has to release the old one first. The Retain here is
// paired with the Release in ReleaseScriptCache.
void VudiDoverezor::SetupScriptingCache(MonoClass* klass, MonoScript* script)
{
    if (m_ScriptCache != nullptr)
        return;
    // A script's own class takes precedence over klass, which counts only when there is no script.
    MonoClass* cacheClass = script ? script->GetClass() : klass;
    // The cache is looked up by class and kind: 0 for a runtime script, 1 for an editor script, 2
    // for a bare class without a script asset.
    const int kind = script ? (script->IsEditorScript() ? 1 : 0) : 2;
    m_ScriptCache = FindOrCreateMonoScriptCache(cacheClass, kind, this);
    if (m_ScriptCache != nullptr)
        m_ScriptCache->Retain();
}

// Replaces the instance and the cache together. The old pair is let go first, because the method
// table must belong to the class of the instance it is used on. If no cache can be made, the
// component stays without an instance.
void VudiDoverezor::RebuildMonoInstance(MonoClass* klass, MonoObject* instance, MonoScript* script)
{
    if (GetCachedScriptingObject() != nullptr)
        SetCachedScriptingObject(nullptr);
    ReleaseScriptCache();

    SetupScriptingCache(klass, script);
    if (m_ScriptCache == nullptr)
        return;
    // Uses GetScriptFullClassName, which reads the object map under a lock and loads nothing, so
    // the warning can also be given when the component is bound on the loading thread.
    if (IsWorldPlaying() && !IsValidScriptType(m_ScriptCache->scriptType))
        LogAgainst(FormatScriptTypeError(m_ScriptCache->scriptType, GetScriptFullClassName()),
                   kLogModeWarning, this);
    // The cache is kept although its type is unusable: GetMethod finds nothing, as m_Methods stays
    // null, and SetScript can tell from the cached type that the problem was already reported.
    if (!IsValidScriptType(m_ScriptCache->scriptType))
        return;
    m_Methods = m_ScriptCache->methods.data();

    if (instance != nullptr)
    {
        // A supplied instance is adopted as it is; its constructor is not run again, so the fields
        // keep their values.
        Scripting::ConnectScriptingWrapperToObject(instance, this);
        return;
    }
    MonoObject* created = scripting_object_new(m_ScriptCache->scriptClass);
    if (created == nullptr)
    {
        if (IsWorldPlaying())
            LogAgainst(Format("The script behaviour '%s' could not be instantiated!",
                              GetScriptFullClassName().c_str()),
                       kLogModeWarning, this);
        return;
    }
    // Connected before the constructor runs, so that code called from it can already reach the
    // component, and a logged exception can be traced to an instance ID.
    Scripting::ConnectScriptingWrapperToObject(created, this);
    // The saved value is put back after the call. A constructor that creates another behaviour
    // takes the counter 0, 1, 2, then back to 1 and 0, so the outer one still counts as running
    // when the inner one ends.
    const int previous = s_VudiDoverezorInConstructorCounter;
    ++s_VudiDoverezorInConstructorCounter;
    MonoException* exception = nullptr;
    scripting_object_invoke_default_constructor(created, &exception);
    s_VudiDoverezorInConstructorCounter = previous;
    // A constructor that throws is only logged; the component keeps the connected instance.
    if (exception != nullptr)
        Scripting::LogException(exception, Scripting::GetInstanceIDFromScriptingWrapper(created), "");
}

void VudiDoverezor::RebuildMonoInstance()
{
    RebuildMonoInstance(nullptr, nullptr, GetScript());
}

// Removal must come before the rebuild, so that OnDisable and the cleanup run on the old instance
// with the old method table. Adding again afterwards links nodes according to the methods of the
// new class.
void VudiDoverezor::RebuildMonoInstanceFromScriptChange(MonoClass* klass, MonoObject* instance)
{
    if (IsAddedToManager())
        RemoveFromManager();
    RebuildMonoInstance(klass, instance, GetScript());
    // Asked again and not remembered from above, since the script code run in between can change
    // the state.
    if (IsAddedToManager())
        AddToManager();
}

// Rebuilds only when the reference changes. Setting the same script again leaves the instance and
// its fields alone, ignores the instance argument and at most warns about a missing class.
void VudiDoverezor::SetScript(const PPtr<MonoScript>& script, MonoObject* instance)
{
    if (script.GetInstanceID() != m_Script.GetInstanceID())
    {
        // Must be stored before GetScript is called, which resolves m_Script.
        m_Script = script;
        MonoScript* resolved = GetScript();
        RebuildMonoInstanceFromScriptChange(resolved ? resolved->GetClass() : nullptr, instance);
        return;
    }
    // A cache of an invalid script type was reported when it was made (a component bound to its
    // script when produced, before this read): once is enough.
    const bool reported = m_ScriptCache != nullptr && !IsValidScriptType(m_ScriptCache->scriptType);
    if (GetClass() == nullptr && !reported && IsWorldPlaying())
        LogAgainst("The referenced script on this Behaviour is missing!", kLogModeWarning, this);
}

// Prefers the script asset that belongs to the class, so that the component ends up with a script
// reference and not just a class. A null class changes nothing beyond the warning.
void VudiDoverezor::SetClass(MonoClass* klass, MonoObject* instance)
{
    if (klass == nullptr)
    {
        if (IsWorldPlaying())
            LogAgainst("The referenced script on this Behaviour is missing!", kLogModeWarning, this);
        return;
    }
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager ? manager->GetScriptManager().FindRuntimeScript(klass) : nullptr;
    if (script != nullptr)
    {
        const int type = script->GetScriptType();
        // Both tests are needed: a valid type can still have no loaded class, and the two failures
        // get different messages below.
        if (IsValidScriptType(type) && script->GetClass() != nullptr)
        {
            SetScript(PPtr<MonoScript>(script), instance);
            return;
        }
        const char* name = scripting_class_get_name(klass);
        if (IsValidScriptType(type))
            LogAgainst(
                Format("Instance of %s couldn't be created. All script needs to successfully compile first!",
                       name),
                kLogModeError, this);
        else
            LogAgainst(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                              "ScriptableObject.",
                              name),
                       kLogModeError, this);
    }
    // Reached when no script asset was found and also after the errors above. The rebuild takes
    // the script of m_Script first, so klass decides only while that reference resolves to
    // nothing.
    RebuildMonoInstanceFromScriptChange(klass, instance);
}

// Takes over the script or class only. Passing a null instance makes the rebuild construct a new
// object, and field values are not copied here.
void VudiDoverezor::SetScriptingDataFrom(const VudiDoverezor& other)
{
    if (other.GetScript() != nullptr)
        SetScript(other.m_Script, nullptr);
    else
        SetClass(other.GetClass(), nullptr);
}

void VudiDoverezor::BindProducedComponentToScript(Object& component, int scriptInstanceID, Object* script)
{
    VudiDoverezor& behaviour = static_cast<VudiDoverezor&>(component);
    // Storing the bare ID does no lookup. The three-argument rebuild is used below because the one
    // without arguments would call GetScript, which can load.
    behaviour.m_Script = PPtr<MonoScript>(scriptInstanceID);
    // The script is never dereferenced here: on the loading thread that would integrate it off the
    // main thread, or be a recursive read.
    MonoScript* monoScript = static_cast<MonoScript*>(script);
    behaviour.RebuildMonoInstance(monoScript != nullptr ? monoScript->GetClass() : nullptr, nullptr,
                                  monoScript);
}

// The order matters: both resets give the fields their defaults before the wake, in which Awake
// and OnEnable can already read them.
void VudiDoverezor::ResetAndApplyDefaultReferencesOnNewVudiDoverezor(VudiDoverezor& behaviour)
{
    behaviour.Reset();
    behaviour.SmartReset();
    behaviour.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}

// ---------------------------------------------------------------------------------------------
// Lifecycle

void VudiDoverezor::CallMethodChecked(int slot)
{
    // The caller must have tested that the slot has a method. The log context is an ID and not a
    // pointer, so it stays usable if the method destroys the component.
    ScriptingInvocation invocation(GetMethod(slot));
    invocation.target = GetCachedScriptingObject();
    invocation.logContextInstanceID = GetInstanceID();
    invocation.InvokeChecked();
}

// Same precondition as CallMethodChecked, but it goes through the argument-free invocation and a
// plain Invoke.
void VudiDoverezor::CallMethodPlain(int slot)
{
    ScriptingInvocationNoArgs invocation(GetMethod(slot));
    invocation.target = GetCachedScriptingObject();
    invocation.logContextInstanceID = GetInstanceID();
    invocation.Invoke();
}

void VudiDoverezor::CallAwake()
{
    // Set before the call, so that a script which causes another wake from inside Awake does not
    // get it twice. It is also set when the script has no Awake, because OnDisable and OnDestroy
    // are called only after this flag is true.
    m_DidAwake = true;
    if (GetMethod(kAwake).method == nullptr)
        return;
    ScriptingInvocation invocation(GetMethod(kAwake));
    invocation.target = GetCachedScriptingObject();
    invocation.logContextInstanceID = GetInstanceID();
    invocation.InvokeChecked();
    // The component may be gone: only the managed instance is safe to look at.
    if (invocation.lastException != nullptr && IsInstanceValid(invocation.target))
        SetEnabled(false);
}

// Runs Awake ahead of the normal wake for a component on an active object. CallAwake is then
// skipped later, since AwakeFromLoad and AddToManager both test m_DidAwake. Unlike CallAwake, an
// exception here does not disable the component.
void VudiDoverezor::SetupAwake()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (!ShouldRunBehaviour() || m_DidAwake || GetCachedScriptingObject() == nullptr ||
        gameObject == nullptr || !gameObject->IsActive())
        return;
    m_DidAwake = true;
    if (GetMethod(kAwake).method != nullptr)
        CallMethodPlain(kAwake);
}

// Chooses who runs Awake. For an enabled component on an active object it is left to AddToManager;
// a disabled one, or a scriptable object, gets it here. The base class call comes last on that
// path, and is left out if the script destroyed the object.
void VudiDoverezor::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    // The set of handled messages depends on the script's methods, so the GameObject has to work
    // out its mask again, through CalculateSupportedMessages.
    if (gameObject != nullptr)
        gameObject->SetSupportedMessagesDirty();
    MonoObject* instance = GetCachedScriptingObject();
    if (instance == nullptr)
    {
        Super::AwakeFromLoad(mode);
        return;
    }
    const bool active = gameObject != nullptr && gameObject->IsActive();
    // Tests one bit, as the mode can carry others; this callback comes in addition to the normal
    // wake and does not replace it.
    if ((mode & kAwakeFromLoadAnimationApplied) && active && ShouldRunBehaviour() &&
        GetMethod(kOnDidApplyAnimationProperties).method != nullptr && gameObject->IsActive())
        CallMethodPlain(kOnDidApplyAnimationProperties);

    if (ShouldRunBehaviour() && GetEnabled() && active)
    {
        Super::AwakeFromLoad(mode);
        return;
    }
    const bool awakeOnActiveObject = ShouldRunBehaviour() && !m_DidAwake && active;
    // Example: a disabled component on an active GameObject gets Awake but no OnEnable, while a
    // runnable scriptable object, which is not added to the managers for its callbacks, gets both.
    const bool awakeAsScriptableObject = !m_DidAwake && ShouldRunScriptableObject();
    if (!awakeOnActiveObject && !awakeAsScriptableObject)
    {
        Super::AwakeFromLoad(mode);
        return;
    }
    CallAwake();
    // The object may have been deleted by its own Awake, so even the base class must not be
    // called.
    if (!IsInstanceValid(instance))
        return;
    if (awakeAsScriptableObject && GetMethod(kOnEnable).method != nullptr)
    {
        CallMethodChecked(kOnEnable);
        if (!IsInstanceValid(instance))
            return;
    }
    Super::AwakeFromLoad(mode);
}

// The order is fixed: queue Start, link the update nodes, Awake, OnEnable, then the camera and
// audio hooks. After each script call the method stops if the component was destroyed or disabled.
void VudiDoverezor::AddToManager()
{
    MonoObject* instance = GetCachedScriptingObject();
    if (instance == nullptr || !ShouldRunBehaviour())
        return;
    DelayedCallManager* delayedCalls = GetDelayedCallManagerPtr();
    // Queued for either start method, because CallStart runs both. If an update, render or GUI
    // call reaches CallStart first, m_DidStart turns the queued call into a no-op.
    if (delayedCalls != nullptr &&
        (GetMethod(kCoroutineStart).method != nullptr || GetMethod(kCoroutineMain).method != nullptr))
        delayedCalls->CallDelayed(DelayedStartCall, PPtr<Object>(this), -10.0f, nullptr, 0.0f, nullptr,
                                  DelayedCallManager::kDelayedCallFixedPass |
                                      DelayedCallManager::kDelayedCallFramePass |
                                      DelayedCallManager::kDelayedCallFrameStartPass);
    // Linked before Awake, so that a script which disables itself there has its nodes taken out
    // again by RemoveFromManager and is not added afterwards.
    AddBehaviourCallbacksToManagers();

    if (!m_DidAwake)
    {
        CallAwake();
        if (!IsInstanceValid(instance) || !GetEnabled())
            return;
    }
    if (GetMethod(kOnEnable).method != nullptr)
    {
        // Fetched and tested after Awake, which may have deactivated the GameObject.
        Orvex::GameObject* gameObject = GetGameObjectPtr();
        if (gameObject != nullptr && gameObject->IsActive())
            CallMethodPlain(kOnEnable);
        if (!IsInstanceValid(instance) || !GetEnabled())
            return;
    }
    // Last, so that a component which gave up in Awake or OnEnable leaves no image filter behind
    // and does not start its audio.
    AddExternalDependencyCallbacksToManagers();
}

// A node is linked only if the script has the method, so a script with just LateUpdate costs
// nothing in the other lists. Without a script asset the execution order is 0.
void VudiDoverezor::AddBehaviourCallbacksToManagers()
{
    MonoScript* script = GetScript();
    const int order = script ? script->GetExecutionOrder() : 0;
    if (GetMethod(kUpdate).method != nullptr && GetBehaviourManager())
        GetBehaviourManager()->AddBehaviour(m_UpdateNode, order);
    if (GetMethod(kFixedUpdate).method != nullptr && GetFixedBehaviourManager())
        GetFixedBehaviourManager()->AddBehaviour(m_FixedUpdateNode, order);
    if (GetMethod(kLateUpdate).method != nullptr && GetLateBehaviourManager())
        GetLateBehaviourManager()->AddBehaviour(m_LateUpdateNode, order);
    if (GetMethod(kRenderObject).method != nullptr && GetRenderManagerHooks().addOnRenderObject != nullptr)
        GetRenderManagerHooks().addOnRenderObject(m_RenderObjectNode);
    if (GetMethod(kGUI).method != nullptr && g_GUIScriptingHooks.addGUIScript != nullptr)
        g_GUIScriptingHooks.addGUIScript(m_GUINode);
}

// The image filter needs both the method and a camera on the same GameObject. Its two flags come
// from attributes on the script method; if an attribute class is unknown, its flag stays false.
void VudiDoverezor::AddExternalDependencyCallbacksToManagers()
{
    ScriptingMethodMono renderImage = GetMethod(kRenderImageFilter);
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    Orvex::Component* camera =
        gameObject ? gameObject->QueryComponentExactTypeImplementation(kCameraClassID) : nullptr;
    if (renderImage.method != nullptr && camera != nullptr &&
        GetRenderManagerHooks().addImageFilter != nullptr)
    {
        const CommonScriptingClasses* common = Common();
        ImageFilter filter = {this, RenderImageFilter, false, false};
        if (common != nullptr && common->imageEffectTransformsToLDR != nullptr)
            filter.transformsToLDR =
                scripting_method_has_attribute(renderImage, common->imageEffectTransformsToLDR);
        if (common != nullptr && common->imageEffectOpaque != nullptr)
            filter.afterOpaque = scripting_method_has_attribute(renderImage, common->imageEffectOpaque);
        GetRenderManagerHooks().addImageFilter(*camera, filter);
    }
    // Not tied to the camera: for a script with an audio callback this also creates the filter on
    // first use, through GetOrCreateDSP.
    SetByPassOnDSP(false);
}

void VudiDoverezor::RemoveImageFilterFromCamera()
{
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    Orvex::Component* camera =
        gameObject ? gameObject->QueryComponentExactTypeImplementation(kCameraClassID) : nullptr;
    if (camera != nullptr && GetRenderManagerHooks().removeImageFilter != nullptr)
        GetRenderManagerHooks().removeImageFilter(*camera,
                                                  ImageFilter{this, RenderImageFilter, false, false});
}

// The nodes go first, so that no manager can call into the script while OnDisable runs or after
// it.
void VudiDoverezor::RemoveFromManager()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();

    MonoObject* instance = GetCachedScriptingObject();
    // Comes before the ShouldRunBehaviour test, so that the camera loses its callback to this
    // component even when no script method may run.
    if (instance != nullptr && GetMethod(kRenderImageFilter).method != nullptr)
        RemoveImageFilterFromCamera();
    if (!ShouldRunBehaviour() || !IsInstanceValid(instance))
        return;
    // OnDisable is owed only to a script that has been awake; one removed before its Awake hears
    // nothing.
    if (m_DidAwake && GetMethod(kOnDisable).method != nullptr)
    {
        CallMethodChecked(kOnDisable);
        if (!IsInstanceValid(instance))
            return;
    }
    if (m_DidAwake && GetMethod(kOnDisableINTERNAL).method != nullptr)
    {
        CallMethodChecked(kOnDisableINTERNAL);
        if (!IsInstanceValid(instance))
            return;
    }
    // A component disabled before its first frame must not get Start while it is off. AddToManager
    // queues the call again when it comes back.
    if (GetMethod(kCoroutineStart).method != nullptr || GetMethod(kCoroutineMain).method != nullptr)
        if (DelayedCallManager* manager = GetDelayedCallManagerPtr())
            manager->CancelCallDelayed(PPtr<Object>(this), DelayedStartCall, nullptr, nullptr);
    // The filter is bypassed and kept, so that enabling the component again only has to lift the
    // bypass.
    if (IsInstanceValid(instance))
        SetByPassOnDSP(true);
}

void VudiDoverezor::Deactivate(Orvex::DeactivateOperation operation)
{
    // Coroutines end when the GameObject is deactivated. Merely disabling the component goes
    // through RemoveFromManager, which leaves them running.
    StopAllCoroutines();
    Super::Deactivate(operation);
}

void VudiDoverezor::WillDestroyComponent()
{
    // OnDisable or OnDestroy can ask for the same object to be destroyed again; the flag stops
    // that second round before it repeats the callbacks.
    if (m_IsDestroying)
    {
        LogAgainstError("DestroyImmediate should not be called on the same game object when destroying a "
                        "VudiDoverezor",
                        this);
        return;
    }
    m_IsDestroying = true;
    Super::WillDestroyComponent();
    MonoObject* instance = GetCachedScriptingObject();
    // A script that was never awake gets no OnDestroy either.
    if (instance == nullptr || !m_DidAwake)
        return;
    // A scriptable object has no removal from the managers to send OnDisable, so it is sent here,
    // before OnDestroy.
    if (IsScriptableObject())
    {
        if (GetMethod(kOnDisable).method != nullptr)
        {
            CallMethodChecked(kOnDisable);
            if (!IsInstanceValid(instance))
                return;
        }
        if (GetMethod(kOnDisableINTERNAL).method != nullptr)
        {
            CallMethodChecked(kOnDisableINTERNAL);
            if (!IsInstanceValid(instance))
                return;
        }
    }
    else if (!IsInstanceValid(instance))
        return;
    if (GetMethod(kOnDestroy).method != nullptr)
        CallMethodChecked(kOnDestroy);
}

// Sends the OnDisable calls before an unload, but not OnDestroy. Returns true at once when there
// is no script or instance to ask; otherwise false means that the script destroyed the object
// during these calls.
bool VudiDoverezor::WillUnloadScriptableObject()
{
    if (m_Script.GetInstanceID() == 0)
        return true;
    MonoObject* instance = GetCachedScriptingObject();
    if (GetScript() == nullptr || instance == nullptr)
        return true;
    if (ShouldRunScriptableObject())
    {
        if (GetMethod(kOnDisable).method != nullptr)
            CallMethodChecked(kOnDisable);
        if (IsInstanceValid(instance) && GetMethod(kOnDisableINTERNAL).method != nullptr)
            CallMethodChecked(kOnDisableINTERNAL);
    }
    return IsInstanceValid(instance);
}

// Does the part of the teardown that reaches into managers and audio. The destructor repeats the
// unlinking and the cache release, which change nothing the second time.
void VudiDoverezor::MainThreadCleanup()
{
    m_UpdateNode.RemoveFromList();
    m_FixedUpdateNode.RemoveFromList();
    m_LateUpdateNode.RemoveFromList();
    m_GUINode.RemoveFromList();
    m_RenderObjectNode.RemoveFromList();
    if (IAudio* audio = GetIAudio())
    {
        if (m_AudioCustomFilter != nullptr)
            audio->DeleteAudioCustomFilter(m_AudioCustomFilter);
    }
    // Cleared even without an audio system, so that GetDSP answers null from here on.
    m_AudioCustomFilter = nullptr;
    ReleaseScriptCache();
    Super::MainThreadCleanup();
}

void VudiDoverezor::SmartReset()
{
    Super::SmartReset();
    MonoObject* instance = GetCachedScriptingObject();
    if (instance == nullptr || IsWorldPlaying())
        return;
    // Looked up by name on each call, as Reset has no slot in the table; the call is made only
    // outside play mode.
    ScriptingInvocation invocation(
        Scripting::GetMethodWithSearchOptions(GetClass(), "Reset", kSearchNoParameters));
    if (invocation.method.method == nullptr)
        return;
    invocation.target = instance;
    invocation.logContextInstanceID = GetInstanceID();
    invocation.InvokeChecked();
}

// ---------------------------------------------------------------------------------------------
// Dispatch

void VudiDoverezor::CallStart()
{
    // Whichever caller comes first, the delayed call, an update, rendering or GUI, triggers the
    // start. The flag is set before the scripts run, so a start method that leads back here does
    // not start again.
    if (m_DidStart)
        return;
    m_DidStart = true;
    MonoObject* instance = GetCachedScriptingObject();
    if (GetMethod(kCoroutineMain).method != nullptr)
        InvokeMethodOrCoroutineChecked(GetMethod(kCoroutineMain), nullptr);
    // The main method ran first and may have destroyed the component, hence the test before any
    // member is read.
    if (IsInstanceValid(instance) && GetMethod(kCoroutineStart).method != nullptr)
        InvokeMethodOrCoroutineChecked(GetMethod(kCoroutineStart), nullptr);
}

// Plain callback for the delayed-call manager. AddToManager and RemoveFromManager must pass this
// same function, as the cancellation names it.
void VudiDoverezor::DelayedStartCall(Object* object, void*)
{
    static_cast<VudiDoverezor*>(object)->CallStart();
}

// Makes sure that Start precedes the first update, even when the update comes before the queued
// delayed call.
void VudiDoverezor::CallUpdateMethod(int slot)
{
    MonoObject* instance = GetCachedScriptingObject();
    if (!ShouldRunBehaviour() || instance == nullptr)
        return;
    CallStart();
    if (!IsInstanceValid(instance))
        return;
    const ScriptingMethodMono method = GetMethod(slot);
    // Read after CallStart, because Start may have deactivated the GameObject, in which case this
    // update is dropped.
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (method.method == nullptr || gameObject == nullptr || !gameObject->IsActive())
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.target = instance;
    invocation.logContextInstanceID = GetInstanceID();
    invocation.Invoke();
}

void VudiDoverezor::InvokeOnRenderObject()
{
    MonoObject* instance = GetCachedScriptingObject();
    if (instance == nullptr)
        return;
    CallStart();
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (GetMethod(kRenderObject).method != nullptr && gameObject != nullptr && gameObject->IsActive())
        CallMethodPlain(kRenderObject);
}

// Called through the ImageFilter record that AddExternalDependencyCallbacksToManagers fills with
// this, which is why the cast holds. The script receives the managed wrappers in the order source,
// destination.
void VudiDoverezor::RenderImageFilter(Orvex::Component* component, Object* source, Object* destination)
{
    VudiDoverezor* self = static_cast<VudiDoverezor*>(component);
    if (!self->ShouldRunBehaviour() || self->GetCachedScriptingObject() == nullptr)
        return;
    self->CallStart();
    ScriptingInvocation invocation(self->GetMethod(kRenderImageFilter));
    if (invocation.method.method == nullptr || self->GetCachedScriptingObject() == nullptr)
        return;
    invocation.target = self->GetCachedScriptingObject();
    invocation.logContextInstanceID = self->GetInstanceID();
    invocation.argumentList.AddObject(Scripting::ScriptingWrapperFor(source));
    invocation.argumentList.AddObject(Scripting::ScriptingWrapperFor(destination));
    invocation.Invoke();
}

// The exception pointer must not be null, as it is written at once. The argument is passed
// directly when its type fits or can be converted; otherwise a managed helper makes the call by
// name. Exceptions are handed to the caller and not logged here. Null can mean a failed call or a
// method that returned nothing.
MonoObject* VudiDoverezor::InvokeMethodOrCoroutineChecked(ScriptingMethodMono method, MonoObject* argument,
                                                          MonoException** exception)
{
    *exception = nullptr;
    if (method.method == nullptr || GetCachedScriptingObject() == nullptr)
        return nullptr;
    const int parameters = scripting_method_get_argument_count(method);
    ScriptingInvocation invocation(method);
    invocation.target = GetCachedScriptingObject();
    invocation.logsExceptions = false;
    // A method without parameters is called even if an argument was given; the argument is
    // dropped.
    if (parameters == 0)
        return invocation.Invoke(exception);

    const char* methodName = scripting_method_get_name(method);
    // One argument is all this path can supply. A method with two parameters fails here even with
    // an argument, and the text reports 1 given and 2 required.
    if (argument == nullptr || parameters > 1)
    {
        std::string text =
            Format("Failed to call function %s of class %s\n", methodName, GetScriptClassName().c_str());
        text += argument == nullptr
                    ? Format("Calling function %s with no parameters but the function requires %d.",
                             methodName, parameters)
                    : Format("Calling function %s with 1 parameter but the function requires %d.", methodName,
                             parameters);
        LogAgainst(text, kLogModeError, this);
        return nullptr;
    }

    const CommonScriptingClasses* common = Common();
    MonoType* parameterType = scripting_method_get_nth_argumenttype(method, 0);
    const int code = scripting_type_get_type(parameterType);
    MonoClass* argumentClass = scripting_object_get_class(argument);
    bool added = false;
    // Relies on Mono numbering its primitive types in one run, from boolean over char and the
    // integers to double.
    if (code >= MONO_TYPE_BOOLEAN && code <= MONO_TYPE_R8)
    {
        const bool boxed = scripting_class_is_valuetype(argumentClass);
        // A reference object gets -1, which equals no type code, so its null payload is never read
        // below.
        const int argumentCode =
            boxed ? scripting_type_get_type(scripting_class_get_type(argumentClass)) : -1;
        void* payload = boxed ? scripting_object_unbox(argument) : nullptr;
        if (argumentCode == code)
        {
            invocation.argumentList.AddStruct(payload);
            added = true;
        }
        else if (common != nullptr)
        {
            // Between double, float and int; to int truncating toward zero.
            double value = 0.0;
            // Only double, float and int take part. A boxed double 2.9 becomes 2 for an int
            // parameter and -2.9 becomes -2; a boxed int 3 becomes 3.0 for a float parameter. A
            // boxed long is not converted and goes on to the managed helper.
            bool convertible = true;
            if (argumentCode == MONO_TYPE_R8)
                value = *static_cast<double*>(payload);
            else if (argumentCode == MONO_TYPE_R4)
                value = *static_cast<float*>(payload);
            else if (argumentCode == MONO_TYPE_I4)
                value = *static_cast<int32_t*>(payload);
            else
                convertible = false;
            MonoObject* converted = nullptr;
            if (convertible && code == MONO_TYPE_R8 && argumentCode != MONO_TYPE_R8)
                converted = scripting_value_box(common->floatDouble, &value);
            else if (convertible && code == MONO_TYPE_R4 && argumentCode != MONO_TYPE_R4)
            {
                float asFloat = (float)value;
                converted = scripting_value_box(common->floatSingle, &asFloat);
            }
            else if (convertible && code == MONO_TYPE_I4 && argumentCode != MONO_TYPE_I4)
            {
                int32_t asInt = (int32_t)value;
                converted = scripting_value_box(common->int32, &asInt);
            }
            // Null when the parameter is of another primitive type, such as byte; the argument
            // then counts as not added.
            if (converted != nullptr)
            {
                invocation.argumentList.AddStruct(scripting_object_unbox(converted));
                added = true;
            }
        }
    }
    else if (code == MONO_TYPE_OBJECT)
    {
        invocation.argumentList.AddObject(argument);
        added = true;
    }
    else if (code == MONO_TYPE_STRING)
    {
        if (common != nullptr && argumentClass == common->string)
        {
            invocation.argumentList.AddObject(argument);
            added = true;
        }
    }
    else if (code == MONO_TYPE_VALUETYPE)
    {
        // Structs must match exactly, since the method reads the raw bytes as its own type.
        if (argumentClass == mono_class_from_mono_type(parameterType))
        {
            invocation.argumentList.AddStruct(scripting_object_unbox(argument));
            added = true;
        }
    }
    else if (code == MONO_TYPE_CLASS)
    {
        if (scripting_class_is_subclass_of(argumentClass, mono_class_from_mono_type(parameterType)))
        {
            invocation.argumentList.AddObject(argument);
            added = true;
        }
    }
    if (added)
        return invocation.Invoke(exception);

    // Reached when nothing was added, for example for array or generic parameters, which the
    // branches above do not cover. Without the helper the call is dropped silently.
    if (common == nullptr || common->invokeMember.method == nullptr)
        return nullptr;
    ScriptingInvocation member(common->invokeMember);
    member.logsExceptions = false;
    member.argumentList.AddObject(GetCachedScriptingObject());
    member.argumentList.AddString(methodName);
    member.argumentList.AddObject(argument);
    return member.Invoke(exception);
}

// Logs the exception itself and starts a coroutine if the method returned an enumerator. The
// instance is saved first, because the ID for the log and the validity test must not depend on a
// component that may be gone.
Coroutine* VudiDoverezor::InvokeMethodOrCoroutineChecked(ScriptingMethodMono method, MonoObject* argument)
{
    MonoObject* instance = GetCachedScriptingObject();
    MonoException* exception = nullptr;
    MonoObject* result = InvokeMethodOrCoroutineChecked(method, argument, &exception);
    if (exception != nullptr)
    {
        Scripting::LogException(exception, Scripting::GetInstanceIDFromScriptingWrapper(instance), "");
        return nullptr;
    }
    if (result == nullptr || !IsInstanceValid(instance))
        return nullptr;
    return HandleCoroutineReturnValue(method, result);
}

// Null for an ordinary return value, which is simply discarded.
Coroutine* VudiDoverezor::HandleCoroutineReturnValue(ScriptingMethodMono method, MonoObject* returnValue)
{
    if (returnValue == nullptr || !ReturnsEnumerator(method))
        return nullptr;
    return CreateCoroutine(returnValue, method);
}

ScriptingMethodMono VudiDoverezor::FindMethod(const char* name) const
{
    if (GetCachedScriptingObject() == nullptr)
        return ScriptingMethodMono::Null;
    return Scripting::GetMethodWithSearchOptions(GetClass(), name, kSearchInstanceOnly);
}

// True means that a method of this name without parameters was found; an exception thrown inside
// it does not change the answer. The overload taking a method reports the exception instead.
bool VudiDoverezor::CallMethodInactive(const char* name)
{
    if (GetCachedScriptingObject() == nullptr)
        return false;
    ScriptingMethodMono method = Scripting::GetMethodWithSearchOptions(GetClass(), name, kSearchNoParameters);
    if (method.method == nullptr)
        return false;
    CallMethodInactive(method);
    return true;
}

bool VudiDoverezor::CallMethodInactive(ScriptingMethodMono method)
{
    ScriptingInvocation invocation(method);
    invocation.target = GetCachedScriptingObject();
    invocation.logContextInstanceID = GetInstanceID();
    invocation.InvokeChecked();
    return invocation.lastException == nullptr;
}

// Delivers one engine message to the script. The message ID becomes a slot after the fixed ones,
// and the data type decides which single argument is added, if any.
void VudiDoverezor::HandleNotifications(void* receiver, int messageID, MessageData& data)
{
    VudiDoverezor* self = static_cast<VudiDoverezor*>(receiver);
    if (self == nullptr)
        return;
    MonoObject* instance = self->GetCachedScriptingObject();
    const ScriptingMethodMono method = self->GetMethod(kMethodSlotCount + messageID);
    if (!self->ShouldRunBehaviour() || instance == nullptr || method.method == nullptr)
        return;
    // A disabled component still receives messages, except those whose options carry
    // kMessageNotToDisabled.
    if (!self->GetEnabled())
    {
        const MessageIdentifier message =
            Orvex::GameObject::GetMessageHandler().MessageIDToMessageIdentifier(messageID);
        if (message.options & MessageIdentifier::kMessageNotToDisabled)
            return;
    }

    ScriptingInvocation invocation(method);
    invocation.target = instance;
    invocation.logContextInstanceID = self->GetInstanceID();
    ScriptingArguments& arguments = invocation.argumentList;
    switch (data.type)
    {
    case kMessageParameterNone:
        break;
    case kMessageParameterInt:
        arguments.AddInt(data.GetData<int>());
        break;
    case kMessageParameterBool:
        arguments.AddBoolean(data.GetData<bool>());
        break;
    case kMessageParameterFloat:
        arguments.AddFloat(data.GetData<float>());
        break;
    case kMessageParameterScriptObject:
    {
        MonoObject* object = data.scriptParameter;
        MonoType* parameterType = scripting_method_get_argument_count(method) > 0
                                      ? scripting_method_get_nth_argumenttype(method, 0)
                                      : nullptr;
        MonoClass* parameterClass = parameterType ? mono_class_from_mono_type(parameterType) : nullptr;
        // An object of the wrong class must not reach the managed method, which would use it as
        // the declared type. Null passes, as does any object when the method takes no parameter.
        if (object != nullptr && parameterClass != nullptr &&
            !scripting_class_is_subclass_of(scripting_object_get_class(object), parameterClass))
        {
            LogAgainst(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                              scripting_method_get_name(method), scripting_class_get_name(parameterClass),
                              scripting_class_get_name(scripting_object_get_class(object))),
                       kLogModeError, self);
            return;
        }
        arguments.AddObject(object);
        break;
    }
    case kMessageParameterCollision:
        // Without the physics module the argument is null, but it is still added, so that the
        // argument list keeps its length.
        arguments.AddObject(GetIPhysics() ? GetIPhysics()->ConvertContactToMono(data.GetData<Collision*>())
                                          : nullptr);
        break;
    case kMessageParameterCollision2D:
        arguments.AddObject(GetIPhysics2D()
                                ? GetIPhysics2D()->ConvertCollision2DToScripting(data.GetData<Collision2D*>())
                                : nullptr);
        break;
    default:
        // The remaining types are taken to carry an Object pointer and are passed as its managed
        // wrapper.
        arguments.AddObject(Scripting::ScriptingWrapperFor(data.GetData<Object*>()));
        break;
    }
    MonoException* exception = nullptr;
    MonoObject* result = invocation.Invoke(&exception);
    // Lets a message handler be a coroutine: an enumerator it returns is started on this
    // component, provided that the component survived the call.
    if (exception == nullptr && result != nullptr && IsInstanceValid(instance) && ReturnsEnumerator(method))
        self->CreateCoroutine(result, method);
}

// Asks only whether there is a method to call. Whether the component is enabled or may run is left
// to HandleNotifications.
bool VudiDoverezor::CanHandleNotifications(void* receiver, int messageID, MessageData&)
{
    VudiDoverezor* self = static_cast<VudiDoverezor*>(receiver);
    return self->GetCachedScriptingObject() != nullptr &&
           self->GetMethod(kMethodSlotCount + messageID).method != nullptr;
}

// One bit may stand for several methods, and any one of them sets it: a script with only
// OnCollisionExit still gets kSupportsCollisionEnterExit. Names that are not registered as
// messages end up at slot -1 and set nothing.
int VudiDoverezor::CalculateSupportedMessages()
{
    if (GetCachedScriptingObject() == nullptr)
        return 0;
    struct Bit
    {
        int mask;
        const char* names[3];
    };
    static const Bit kBits[] = {
        {Orvex::kSupportsCollisionStay, {"OnCollisionStay", nullptr, nullptr}},
        {Orvex::kSupportsCollisionEnterExit, {"OnCollisionEnter", "OnCollisionExit", nullptr}},
        {Orvex::kSupportsWillRenderObject, {"OnWillRenderObject", nullptr, nullptr}},
        {Orvex::kSupportsAnimatorMove, {"OnAnimatorMove", nullptr, nullptr}},
        {Orvex::kSupportsAnimatorIK, {"OnAnimatorIK", nullptr, nullptr}},
        {Orvex::kSupportsCollision2D, {"OnCollisionEnter2D", "OnCollisionExit2D", "OnCollisionStay2D"}},
    };
    int mask = 0;
    for (const Bit& bit : kBits)
        for (const char* name : bit.names)
            if (name != nullptr && GetMethod(MessageSlot(name)).method != nullptr)
                mask |= bit.mask;
    return mask;
}

// Made on first use and kept until the destructor, so the GUI state carries over from one event to
// the next.
ObjectGUIState* VudiDoverezor::GetObjectGUIState()
{
    if (m_GUIState == nullptr && g_GUIScriptingHooks.newObjectGUIState != nullptr)
        m_GUIState = g_GUIScriptingHooks.newObjectGUIState();
    return m_GUIState;
}

// Runs the script's GUI method for one event and returns whether that event was used. The native
// state and the managed begin and end calls form brackets around it, which have to be closed on
// the exception path too.
bool VudiDoverezor::DoGUI(int layoutType, int guiArgument)
{
    MonoObject* instance = GetCachedScriptingObject();
    if (instance == nullptr || GetMethod(kGUI).method == nullptr)
        return false;
    CallStart();
    if (!IsInstanceValid(instance))
        return false;
    const CommonScriptingClasses* common = Common();
    const GUIScriptingHooks& gui = g_GUIScriptingHooks;
    ObjectGUIState* guiState = GetObjectGUIState();
    // Without the GUI there is no state to bracket and no event to use.
    const bool bracketed = guiState != nullptr && gui.beginOnGUI != nullptr;
    if (bracketed)
        gui.beginOnGUI(*guiState);
    // A lambda, because the event type must be read after the script has run and not before.
    const auto eventUsed = [&gui]() {
        return gui.currentEventType != nullptr && gui.currentEventType() == InputEvent::kUsed;
    };

    if (common != nullptr && common->beginGUI.method != nullptr)
    {
        ScriptingInvocation begin(common->beginGUI);
        begin.argumentList.AddInt(guiArgument);
        begin.argumentList.AddInt(GetInstanceID());
        begin.argumentList.AddInt(layoutType);
        begin.Invoke();
    }
    ScriptingInvocation onGUI(GetMethod(kGUI));
    onGUI.target = instance;
    // Not logged automatically, since an exception may be a deliberate way out of the GUI;
    // EndGUIFromException decides that first.
    onGUI.logsExceptions = false;
    MonoException* exception = nullptr;
    onGUI.Invoke(&exception);
    if (exception != nullptr)
    {
        void* arguments[] = {exception};
        MonoException* endException = nullptr;
        MonoObject* handled =
            CallStaticMonoMethod("GUIUtility", "EndGUIFromException", arguments, &endException);
        // Closed before the result is examined, so that both returns below leave the GUI state
        // balanced.
        if (bracketed)
            gui.endOnGUIThroughException();
        // A true answer means that the exception was meant to end the GUI early: it is not logged,
        // and the event is reported as usual. If the helper itself throws, the original exception
        // is logged.
        if (endException == nullptr && MonoObjectToBool(handled))
            return eventUsed();
        // The component may be gone: the exception goes against the instance's ID.
        Scripting::LogException(exception, Scripting::GetInstanceIDFromScriptingWrapper(instance), "");
        return false;
    }
    if (common != nullptr && common->endGUI.method != nullptr)
    {
        ScriptingInvocation end(common->endGUI);
        end.argumentList.AddInt(layoutType);
        end.Invoke();
    }
    if (bracketed)
        gui.endOnGUI();
    return eventUsed();
}

// ---------------------------------------------------------------------------------------------
// Audio filter

bool VudiDoverezor::HaveAudioCallback() const
{
    return m_Methods != nullptr && GetMethod(kAudioFilterRead).method != nullptr;
}

// A new filter needs an audio callback and an active GameObject. An existing one is returned
// without these tests, so RemoveFromManager can still reach it to bypass it while the GameObject
// is being deactivated.
FMOD::DSP* VudiDoverezor::GetOrCreateDSP()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    if (m_AudioCustomFilter == nullptr)
    {
        Orvex::GameObject* gameObject = GetGameObjectPtr();
        if (!HaveAudioCallback() || gameObject == nullptr || !gameObject->IsActive())
            return nullptr;
        m_AudioCustomFilter = audio->CreateAudioCustomFilter(this);
        if (m_AudioCustomFilter == nullptr)
            return nullptr;
    }
    return audio->GetOrCreateDSPFromCustomFilter(m_AudioCustomFilter);
}

// Only looks up: unlike GetOrCreateDSP it creates nothing and returns null when there is no filter
// yet.
FMOD::DSP* VudiDoverezor::GetDSP() const
{
    IAudio* audio = GetIAudio();
    return audio && m_AudioCustomFilter ? audio->GetDSPFromAudioCustomFilter(m_AudioCustomFilter) : nullptr;
}

// Does nothing for scripts without an audio callback, as GetOrCreateDSP gives them no DSP; callers
// need not check first.
void VudiDoverezor::SetByPassOnDSP(bool bypass)
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return;
    if (FMOD::DSP* dsp = GetOrCreateDSP())
        audio->SetBypassOnDSP(dsp, bypass);
}

// ---------------------------------------------------------------------------------------------
// Class

namespace
{
// Gives the load queue the same order that AddBehaviourCallbacksToManagers uses, with 0 when there
// is no script. The queue must pass only components of this class, since the cast is unchecked.
int ScriptExecutionOrder(Object& component)
{
    MonoScript* script = static_cast<VudiDoverezor&>(component).GetScript();
    return script ? script->GetExecutionOrder() : 0;
}
} // namespace

void VudiDoverezor::InitializeClass()
{
    const ScriptingMessageHooks hooks = {HandleNotifications, CanHandleNotifications};
    SetScriptingMessageHooks(&hooks);
    RegisterScriptComponentMessageHandlers();
    RegisterAllowNameConversion("GUISkin", "customStyles", "m_CustomStyles");
    RegisterAllowNameConversion("VudiDoverezor", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
    InitializeVudiDoverezorAnimationBindingInterface();
    AwakeFromLoadQueue::SetScriptExecutionOrderFunc(ScriptExecutionOrder);
}

// Takes back the callbacks set by InitializeClass, in roughly the reverse order, so that the load
// queue and the message system do not call into a class that has been shut down.
void VudiDoverezor::CleanupClass()
{
    AwakeFromLoadQueue::SetScriptExecutionOrderFunc(nullptr);
    CleanupVudiDoverezorAnimationBindingInterface();
    SetScriptingMessageHooks(nullptr);
}

// Only records the callbacks; InitializeClass and CleanupClass run later, when the class system
// calls them.
void RegisterClass_VudiDoverezorCallbacks()
{
    RegisterInitializeClassCallback(VudiDoverezor::GetClassIDStatic(), VudiDoverezor::RegisterClass,
                                    VudiDoverezor::InitializeClass, nullptr, VudiDoverezor::CleanupClass);
}
