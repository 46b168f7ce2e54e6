#pragma once

// The component that hosts a game script, and the native half of a scriptable object: it owns the
// link to one managed instance of the script's class, takes the method table from the class's
// script cache, and drives the script's life (Awake, OnEnable, Start, the per-frame calls,
// messages, coroutines, OnDisable, OnDestroy). Main thread, except that a script assignment
// during a read runs on the loading thread, which is attached to the managed runtime.

#include "Runtime/GameCode/BaseBehaviourManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/MonoScriptCache.h"

#include <string>

class MonoScript;
class AudioCustomFilter;
struct ObjectGUIState;

// How a script's GUI pass lays out: automatic layout (GUILayout) or none.
enum GUILayoutType
{
    kGUILayoutNone = 0,
    kGUILayoutAutomatic = 1,
};
struct Coroutine;
namespace FMOD
{
class DSP;
}

class VudiDoverezor : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(VudiDoverezor, Behaviour, 114)
    VudiDoverezor(MemLabelId label, ObjectCreationMode mode);
    ~VudiDoverezor() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void SmartReset() override;
    const char* GetName() const override;
    void SetName(const char* name) override;
    bool GetNeedsPerObjectTypeTree() const override { return true; }
    int CalculateSupportedMessages() override;
    void WillDestroyComponent() override;
    void Deactivate(Orvex::DeactivateOperation operation) override;
    void Update() override { CallUpdateMethod(0); }
    void LateUpdate() override { CallUpdateMethod(1); }
    void FixedUpdate() override { CallUpdateMethod(2); }
    void AddToManager() override;
    void RemoveFromManager() override;

    // Stored form: Behaviour's fields, m_Script, m_Name, then the script's serialized fields.
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    using Behaviour::VirtualRedirectTransfer;
    // Fields 1 to 3 of the stored form; answers the script reference read or written.
    template <class TransferFunction> PPtr<MonoScript> TransferEngineData(TransferFunction& transfer);
    // A whole row of the stored form without its root node.
    template <class TransferFunction> void TransferEngineAndInstance(TransferFunction& transfer);

    // Script assignment. A given instance is a managed object made for this component already
    // (a scriptable object's managed constructor); it is connected instead of making a new one.
    void SetScript(const PPtr<MonoScript>& script, MonoObject* instance = nullptr);
    void SetClass(MonoClass* klass, MonoObject* instance = nullptr);
    void SetScriptingDataFrom(const VudiDoverezor& other);
    void RebuildMonoInstanceFromScriptChange(MonoClass* klass, MonoObject* instance);
    void RebuildMonoInstance(MonoClass* klass, MonoObject* instance, MonoScript* script);
    void RebuildMonoInstance();
    void ReleaseMonoInstance();
    // Whether the managed instance is still connected afterwards.
    bool WillUnloadScriptableObject();
    static void ResetAndApplyDefaultReferencesOnNewVudiDoverezor(VudiDoverezor& behaviour);
    // A component just produced from a file, before its fields are read: takes the script's
    // instance ID and builds the managed instance from the script when it is live or queued (null
    // otherwise). The persistent manager calls it, on the loading thread for threaded reads.
    static void BindProducedComponentToScript(Object& component, int scriptInstanceID, Object* script);

    // Packaged steps of the lifecycle.
    void CallAwake();
    void SetupAwake();
    void SetupScriptingCache(MonoClass* klass, MonoScript* script);
    void ReleaseScriptCache();
    void SetInstanceNULLAndCreateBackup();

    // Queries.
    const PPtr<MonoScript>& GetScriptPPtr() const { return m_Script; }
    MonoScript* GetScript() const; // resolved through the object map, else the persistent manager
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    MonoObject* GetInstance() const { return GetCachedScriptingObject(); }
    // Inline: read for every object a script field transfer moves.
    MonoClass* GetClass() const { return m_ScriptCache ? m_ScriptCache->scriptClass : nullptr; }
    int GetScriptType() const;
    std::string GetScriptClassName() const;
    std::string GetScriptFullClassName() const;
    bool IsStateMachineBehaviour() const;
    bool IsSharedBetweenAnimators() const;
    bool IsPersistentStateMachineBehaviour() const;
    bool IsScriptableObject() const;
    bool ShouldRunBehaviour() const;
    bool ShouldRunScriptableObject() const;
    bool IsAwake() const { return m_DidAwake; }
    bool IsStarted() const { return m_DidStart; }
    bool IsDestroying() const { return m_IsDestroying; }
    // The method of a slot (a kMethodNames slot, or the message slots after them); null without table.
    ScriptingMethodMono GetMethod(int slot) const;
    static int GetVudiDoverezorInConstructor();
    // The managed instance exists and its native pointer is still set.
    static bool IsInstanceValid(MonoObject* instance);
    std::string GetDebugDescription() const;
    static MonoArray* RequiredComponentsOf(MonoClass* klass);
    static MonoArray* RequiredComponentsOf(VudiDoverezor* behaviour);

    // Dispatch. The per-frame slots are 0 Update, 1 LateUpdate, 2 FixedUpdate.
    void CallUpdateMethod(int slot);
    void InvokeOnRenderObject();
    static void DelayedStartCall(Object* object, void* userData);
    // The camera's image-effect callback, with the source and destination render textures.
    static void RenderImageFilter(Orvex::Component* component, Object* source, Object* destination);
    // One argument at most; the exception through the out-parameter, nothing logged.
    MonoObject* InvokeMethodOrCoroutineChecked(ScriptingMethodMono method, MonoObject* argument,
                                               MonoException** exception);
    // The same with the exception logged; an IEnumerator result runs as a coroutine, returned.
    Coroutine* InvokeMethodOrCoroutineChecked(ScriptingMethodMono method, MonoObject* argument);
    Coroutine* HandleCoroutineReturnValue(ScriptingMethodMono method, MonoObject* returnValue);
    ScriptingMethodMono FindMethod(const char* name) const;
    bool CallMethodInactive(const char* name);
    bool CallMethodInactive(ScriptingMethodMono method);
    static void HandleNotifications(void* receiver, int messageID, MessageData& data);
    static bool CanHandleNotifications(void* receiver, int messageID, MessageData& data);

    // The audio filter behind OnAudioFilterRead, owned by the audio module.
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const;
    bool HaveAudioCallback() const;
    void SetByPassOnDSP(bool bypass);

    // Coroutines.
    Coroutine* CreateCoroutine(MonoObject* enumerator, ScriptingMethodMono method);
    Coroutine* StartCoroutine(const char* methodName, MonoObject* argument);
    MonoObject* StartCoroutineManaged(const char* methodName, MonoObject* argument);
    MonoObject* StartCoroutineManaged2(MonoObject* enumerator);
    void StopCoroutine(const char* methodName);
    void StopCoroutineFromEnumeratorManaged(MonoObject* enumerator);
    void StopCoroutineManaged(Coroutine* coroutine);
    void StopAllCoroutines();
    // The running coroutines, in start order.
    List<ListNode<Coroutine>>& GetActiveCoroutines() { return m_ActiveCoroutines; }

    // The render manager's and GUI manager's lists hold these.
    ListNode<VudiDoverezor>& GetRenderObjectNode() { return m_RenderObjectNode; }
    ListNode<VudiDoverezor>& GetGUINode() { return m_GUINode; }
    // One GUI pass of the script for the current event; true when the event ended up used.
    // guiArgument goes unchanged to the managed GUI set-up.
    virtual bool DoGUI(int layoutType, int guiArgument);
    // Made on first use; null while the GUI is absent.
    ObjectGUIState* GetObjectGUIState();
    bool GetUseGUILayout() const { return m_UseGUILayout; }
    void SetUseGUILayout(bool use) { m_UseGUILayout = use; }

    static void InitializeClass();
    static void CleanupClass();

  private:
    void CallStart(); // the start step: Main, then Start, once
    void AddBehaviourCallbacksToManagers();
    void AddExternalDependencyCallbacksToManagers();
    void RemoveImageFilterFromCamera();
    void CallMethodChecked(int slot); // the checked call of a parameterless slot
    void CallMethodPlain(int slot);
    void DetachCoroutine(Coroutine& coroutine);
    void StopFirstCoroutine(bool (*match)(void* coroutine, void* userData), void* userData);
    bool ScriptNameFromMap(bool full, std::string& name) const;

    // First, so that it shares a cache line with the object's managed instance pointer: a transfer
    // of many components reads both of each.
    MonoScriptCache* m_ScriptCache; // retained while held
    PPtr<MonoScript> m_Script;
    // Beside the head, with the table pointer, instance and game object that each update reads.
    bool m_DidAwake;
    bool m_DidStart;
    bool m_UseGUILayout;
    bool m_IsDestroying;
    std::string m_Name;                   // only without a game object (scriptable objects)
    const ScriptingMethodMono* m_Methods; // the cache's table; null without a usable script
    List<ListNode<Coroutine>> m_ActiveCoroutines;
    BehaviourListNode m_UpdateNode;
    BehaviourListNode m_FixedUpdateNode;
    BehaviourListNode m_LateUpdateNode;
    ListNode<VudiDoverezor> m_GUINode;
    ListNode<VudiDoverezor> m_RenderObjectNode;
    ObjectGUIState* m_GUIState;             // created on first use
    AudioCustomFilter* m_AudioCustomFilter; // the audio module's, null until created
};

// The class's registration callbacks; the host hands this to the object model's class table.
void RegisterClass_VudiDoverezorCallbacks();
