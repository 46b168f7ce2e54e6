/*
 * Adds, creates, destroys and finds game objects and their components. Adding has two phases:
 * CollectComponentsWithoutAdding checks a request and its requirements without touching the
 * object, then AddComponent attaches the collected list in order. Destroying goes from checks
 * through deactivation and notification to a batched delete, so callbacks still find the hierarchy
 * in place. Scripting questions go through a table of host hooks, and an empty hook yields a
 * neutral answer such as null or false. Several steps look an object up again by instance ID after
 * a callback, since the callback may have destroyed it.
 */
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/BatchDeleteObjects.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>
#include <vector>

using Orvex::Component;
using Orvex::GameObject;

namespace
{
enum
{
    kHideFlagsNotEditable = 8, // with the persistent bit: a generated prefab
};

const char* const kD1 = "Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                        "OnDisable or OnDestroy.";
const char* const kD2 =
    "Destroying components immediately is not permitted during physics trigger/contact, animation "
    "event callbacks or OnValidate. You must use Destroy instead.";
const char* const kD3 = "Cannot destroy Component while GameObject is being activated or deactivated.";
// Unlike its neighbours this one is a format string: the destroy code fills in the game object's
// name through Format.
const char* const kD4 =
    "Can't destroy RectTransform component of '%s'. If you want to destroy the game object, please "
    "call 'Destroy' on the game object instead. Destroying the RectTransform component is not "
    "allowed.";
const char* const kD5 = "Component Removing internal failure";
const char* const kD6 =
    "Destroying GameObjects immediately is not permitted during physics trigger/contact, animation "
    "event callbacks or OnValidate. You must use Destroy instead.";
const char* const kD7 = "Cannot destroy GameObject while it is being activated or deactivated.";
const char* const kD8 = "Destroying AssetBundle directly is not permitted.\nUse AssetBundle.UnloadBundle to "
                        "destroy an asset bundle.";

const ScriptingHostHooks& Hooks()
{
    return g_ScriptingHostHooks;
}

void SetError(std::string* error, const std::string& text)
{
    // Replaces earlier text; a null pointer means the caller doesn't want the reason.
    if (error != nullptr)
        *error = text;
}

const char* ClassName(int classID)
{
    return Object::ClassIDToString(classID).c_str();
}

bool IsScriptComponentClass(int classID)
{
    return Object::IsDerivedFromClassID(classID, kScriptComponentClassID);
}

MonoClass* ClassIDToScriptingClass(int classID)
{
    return Hooks().classIDToScriptingClass ? Hooks().classIDToScriptingClass(classID) : nullptr;
}

// True also when equal; false when either is null.
bool IsSubclassOf(MonoClass* klass, MonoClass* parent)
{
    if (klass == nullptr || parent == nullptr)
        return false;
    if (klass == parent)
        return true;
    return Hooks().isSubclassOf ? Hooks().isSubclassOf(klass, parent) : false;
}

MonoClass* ComponentScriptClass(Component& component)
{
    return Hooks().getComponentClass ? Hooks().getComponentClass(component) : nullptr;
}

// A script component's script class, else the script class of the component's class ID.
MonoClass* ScriptClassOf(Component& component)
{
    // Two scripts share one class ID, so the ID can't tell them apart and the component itself has
    // to be asked.
    if (IsScriptComponentClass(component.GetClassID()))
        return ComponentScriptClass(component);
    return ClassIDToScriptingClass(component.GetClassID());
}

MonoScript* FindRuntimeScript(MonoClass* klass)
{
    if (klass == nullptr || Hooks().findRuntimeScriptByClass == nullptr)
        return nullptr;
    return Hooks().findRuntimeScriptByClass(klass);
}

void RequiredComponentsOf(MonoClass* klass, std::vector<MonoClass*>& out)
{
    // Cleared first because CanReplaceComponent reuses one vector for all the scripts it looks at;
    // without a hook the previous script's list would otherwise remain.
    out.clear();
    if (klass != nullptr && Hooks().requiredComponentsOf != nullptr)
        Hooks().requiredComponentsOf(klass, out);
}

std::string MonoClassName(MonoClass* klass)
{
    const char* name = klass && Hooks().getClassName ? Hooks().getClassName(klass) : nullptr;
    return name ? name : "";
}

std::string ScriptName(MonoScript* script)
{
    return Hooks().getScriptName ? Hooks().getScriptName(script) : std::string();
}

// The class name a script records; the class's own name when it has no script.
std::string ScriptClassNameOf(MonoClass* klass)
{
    MonoScript* script = FindRuntimeScript(klass);
    if (script != nullptr && Hooks().getScriptClassName != nullptr)
        return Hooks().getScriptClassName(script);
    return MonoClassName(klass);
}

// The host's raise does not return: callers release what they own before calling.
void RaiseMonoException(const char* message, bool nullReference)
{
    // With no raise hook the message is just logged and control comes back, so a caller still
    // needs a return value after this call.
    void (*raise)(const char*) = nullReference ? Hooks().raiseNullException : Hooks().raiseMonoException;
    if (raise != nullptr)
        raise(message);
    else
        ErrorString(message);
}

// The message for a script whose type is not a behaviour.
std::string ScriptTypeMessage(MonoScript* script, int scriptType)
{
    const std::string name = ScriptName(script);
    const bool editorScript = Hooks().isEditorScript ? Hooks().isEditorScript(script) : false;
    // The order decides which message wins: a class that was not found is reported even for an
    // editor script, and the editor message comes before the remaining types. The caller has
    // already ruled out kScriptTypeBehaviourDerived.
    if (scriptType == kScriptTypeClassNotFound)
        return Format(
            "Can't add script behaviour %s. The scripts file name does not match the name of the class "
            "defined in the script!",
            name.c_str());
    if (editorScript)
        return Format(
            "Can't add script behaviour %s because it is an editor script. To attach a script it needs "
            "to be outside the 'Editor' folder.",
            name.c_str());
    switch (scriptType)
    {
    case kScriptTypeClassIsInterface:
        return Format("Can't add script behaviour %s. The script can't be an interface!", name.c_str());
    case kScriptTypeClassIsAbstract:
        return Format("Can't add script behaviour %s. The script class can't be abstract!", name.c_str());
    case kScriptTypeNotInitialized:
        return Format(
            "Script %s has not finished compilation yet. Please wait until compilation of the script has "
            "finished and try again.",
            name.c_str());
    case kScriptTypeClassIsGeneric:
        return Format("Can't add script behaviour %s. Generic VudiDoverezors are not supported!",
                      name.c_str());
    default:
        return Format("Can't add script behaviour %s. The script needs to derive from VudiDoverezor!",
                      name.c_str());
    }
}

bool VisitedCoversScriptClass(const AddComponentDataArray& visited, MonoClass* required)
{
    for (size_t i = 0; i < visited.size(); ++i)
    {
        // An engine class is collected without a script class, so its class is looked up from the
        // ID. This lets an engine component in the same request meet a script's requirement, also
        // when the requirement names a base class.
        MonoClass* klass = visited[i].klass ? visited[i].klass : ClassIDToScriptingClass(visited[i].classID);
        if (IsSubclassOf(klass, required))
            return true;
    }
    return false;
}

bool GameObjectCoversScriptClass(GameObject& go, MonoClass* required)
{
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* component = go.GetComponentPtrAtIndex(i);
        if (component != nullptr && IsSubclassOf(ScriptClassOf(*component), required))
            return true;
    }
    return false;
}

// The required components the script class declares (step 9.3 of the collection).
bool CollectScriptRequirements(GameObject& go, MonoClass* klass, AddComponentDataArray& toAdd,
                               AddComponentDataArray& visited, std::string* error)
{
    std::vector<MonoClass*> required;
    RequiredComponentsOf(klass, required);
    for (MonoClass* requiredClass : required)
    {
        // Drops requirements that something attached or already collected meets. The visited part
        // also ends a cycle of scripts that require each other.
        if (requiredClass == nullptr || VisitedCoversScriptClass(visited, requiredClass) ||
            GameObjectCoversScriptClass(go, requiredClass))
            continue;

        const char* nameSpace =
            Hooks().getClassNamespace ? Hooks().getClassNamespace(requiredClass) : nullptr;
        const std::string name = MonoClassName(requiredClass);
        const int engineClassID = Object::StringToClassID(name);
        int classID;
        MonoClass* scriptClass;
        // A class in the engine namespace whose name maps to a component class ID is collected as
        // an engine component, with a null script class. Another class needs a runtime script;
        // when it has none it is passed over without an error.
        if (nameSpace != nullptr && strcasecmp(nameSpace, "OrvexEngine") == 0 && engineClassID != -1 &&
            Object::IsDerivedFromClassID(engineClassID, kComponentClassID))
        {
            classID = engineClassID;
            scriptClass = nullptr;
        }
        else
        {
            if (FindRuntimeScript(requiredClass) == nullptr)
                continue;
            classID = kScriptComponentClassID;
            scriptClass = requiredClass;
        }
        if (!CheckForAbstractClass(go, classID, error) ||
            !CollectComponentsWithoutAdding(go, classID, scriptClass, toAdd, visited, error))
            return false;
    }
    return true;
}

// Produces, attaches and wakes one component without looking at conflicts or requirements. The
// component is attached before its script is set, so the hook can find the game object, and
// AwakeFromLoad comes last, when script, defaults and transform are settled. A null result carries
// a text when the component could not be made, but none when setting the script destroyed it.
Component* AddComponentUncheckedInternal(GameObject& go, int classID, MonoClass* klass, MonoScript* script,
                                         std::string* error)
{
    // Refuses a second plain Transform alone. A RectTransform next to a Transform, or the reverse,
    // gets past this test and is left to EnsureUniqueTransform after attaching.
    if (classID == kTransformClassID &&
        go.QueryComponentExactTypeImplementation(kTransformClassID) != nullptr)
    {
        SetError(error, Format("Can't add a %s component because one is already added.",
                               ClassName(kTransformClassID)));
        return nullptr;
    }
    // Only components can be attached; anything else counts as not producible.
    Object* object = Object::IsDerivedFromClassID(classID, kComponentClassID)
                         ? Object::Produce(classID, 0, kMemBaseObject, kObjectCreationNormal)
                         : nullptr;
    if (object == nullptr)
    {
        SetError(error, Format("Can't add component because the component '%s' can't be produced.",
                               ClassName(classID)));
        return nullptr;
    }
    Component* component = static_cast<Component*>(object);
    component->Reset();
    go.AddComponentInternal(component);

    if (IsScriptComponentClass(classID))
    {
        // Taken before the hook runs, because afterwards the pointer may dangle and can't be asked
        // for its ID.
        const int instanceID = component->GetInstanceID();
        if (script != nullptr)
        {
            if (Hooks().setComponentScript)
                Hooks().setComponentScript(*component, script);
        }
        else if (Hooks().setComponentClass)
        {
            Hooks().setComponentClass(*component, klass);
        }
        // Setting the script may have destroyed the component.
        if (Object::IDToPointer(instanceID) == nullptr)
            return nullptr;
    }

    // The reset above ran before the script was set, so the defaults are applied again now that
    // the component has it.
    component->Reset();
    component->SmartReset();
    if (classID == kTransformClassID || classID == kRectTransformClassID)
        go.EnsureUniqueTransform(classID == kTransformClassID, true);
    component->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return component;
}

// Walks the tree from parent to children, tells each object that it is about to be destroyed, and
// adds up how many entries the batch will need. Nothing is freed here, so callbacks can still
// reach the other objects of the tree.
void NotificationPass(GameObject& go, unsigned long& total)
{
    // An object in the middle of activation is logged and left out together with its subtree: no
    // callback and nothing added to total.
    if (go.IsActivating())
    {
        DebugStringToFile(kD7, 0, __FILE__, __LINE__, kLogModeError, go.GetInstanceID());
        return;
    }
    GameObject::InvokeDestroyedCallback(&go);
    go.WillDestroyGameObject();
    // Components plus the object itself: a root with 3 components and two children with 2 each
    // gives 4 + 3 + 3 = 10.
    total += (unsigned long)go.GetComponentCount() + 1;

    Transform* transform = go.QueryComponentTransform<Transform>();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            NotificationPass(*child, total);
}

void AddToBatch(BatchDelete& batch, Object* object)
{
    // The tie to the file is cut before the object enters the batch, so no stored mapping refers
    // to an object that is about to be freed.
    if (object->IsPersistent())
        MakeObjectUnpersistent(object->GetInstanceID(), kDestroyFromFile);
    // The reservation is a count made earlier, which a callback may have outdated by attaching
    // components. With 10 reserved, the eleventh object commits the first ten and opens a new
    // batch of 256.
    if (batch.objectCount == batch.reservedObjectCount)
    {
        CommitBatchDelete(batch);
        CreateBatchDelete(batch, 256);
    }
    batch.objects[batch.objectCount++] = object;
}

void DeletionPass(GameObject& go, BatchDelete& batch);

// Over a copy of the child list: a child being activated detaches itself meanwhile.
void DeleteChildren(Transform& transform, BatchDelete& batch)
{
    dynamic_array<Transform*> children(kMemTempAlloc);
    children.assign(transform.GetChildrenInternal().begin(), transform.GetChildrenInternal().end());
    for (size_t i = 0; i < children.size(); ++i)
        if (GameObject* child = children[i]->GetGameObjectPtr())
            DeletionPass(*child, batch);
}

// Fills the batch from the leaves up: the children's subtrees first, then this object's
// components, then the object. An object therefore comes after everything it holds.
void DeletionPass(GameObject& go, BatchDelete& batch)
{
    Transform* transform = go.QueryComponentTransform<Transform>();
    if (transform != nullptr)
        DeleteChildren(*transform, batch);

    // This object survives, so it is taken out of its parent's child list; the parent may be about
    // to go.
    if (go.IsActivating())
    {
        if (transform != nullptr)
            transform->RemoveFromParent(true);
        DebugStringToFile(kD7, 0, __FILE__, __LINE__, kLogModeError, go.GetInstanceID());
        return;
    }
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (Component* component = go.GetComponentPtrAtIndex(i))
            AddToBatch(batch, component);
    AddToBatch(batch, &go);
}

void DelayedDestroyCallback(Object* object, void*)
{
    // Not forced, so the dependency checks are made when the delay has run out, against the
    // components attached at that time. A null object is ignored there.
    DestroyObjectHighLevel(object, false);
}

// Every cleanup runs before anything is freed, as in a batch destroy: a component's cleanup still
// finds its game object and the other components it reaches through it.
void UnloadGameObjectAndComponentsNoLock(GameObject& go)
{
    // The caller holds the object-creation lock. The list is gathered before any cleanup, so both
    // steps run over the same objects even if a cleanup changes the game object's own component
    // list.
    dynamic_array<Object*> objects(kMemTempAlloc);
    objects.reserve(go.GetComponentCount() + 1);
    for (int i = 0; i < go.GetComponentCount(); ++i)
        if (Component* component = go.GetComponentPtrAtIndex(i))
            objects.push_back(component);
    objects.push_back(&go);
    for (Object* object : objects)
        delete_object_internal_step1(object);
    for (Object* object : objects)
        delete_object_internal_step2(object);
}

void UnloadGameObjectHierarchyNoLock(GameObject& go)
{
    Transform* transform = go.QueryComponentTransform<Transform>();
    Assert(transform != nullptr);
    // Children go before their parent, because the parent's transform holds the list being walked.
    if (transform != nullptr)
        for (int i = 0; i < transform->GetChildrenCount(); ++i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                UnloadGameObjectHierarchyNoLock(*child);
    UnloadGameObjectAndComponentsNoLock(go);
}

// Appends matches from parent to children, with an object's components in their own order. With
// testActive an inactive object contributes nothing itself, but its children are still visited.
// kExactType chooses between an equal class ID and a derived one.
template <bool kExactType>
void GetComponentsInChildrenRecursive(const GameObject& go, bool testActive, int classID,
                                      dynamic_array<Component*>& out)
{
    if (!testActive || go.IsActive())
    {
        for (int i = 0; i < go.GetComponentCount(); ++i)
        {
            const int componentClassID = go.GetComponentClassIDAtIndex(i);
            if (kExactType ? componentClassID == classID
                           : Object::IsDerivedFromClassID(componentClassID, classID))
                out.push_back(go.GetComponentPtrAtIndex(i));
        }
    }
    Transform* transform = go.QueryComponentTransform<Transform>();
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            GetComponentsInChildrenRecursive<kExactType>(*child, testActive, classID, out);
}

Component* FindAncestorComponent(GameObject& go, int classID, bool exact)
{
    // Begins at the object's own transform, so a match on the object wins over one further up.
    // Without a transform the loop doesn't run and even the object's own components are not
    // searched.
    for (Transform* transform = go.QueryComponentTransform<Transform>(); transform != nullptr;
         transform = transform->GetParent())
    {
        GameObject* owner = transform->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        Component* found = exact ? owner->QueryComponentExactTypeImplementation(classID)
                                 : owner->QueryComponentImplementation(classID);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}

// The name is set after Reset so the reset can't undo it, and activation comes before the
// components, which are thus attached to an already active object. A component that can't be added
// is logged and skipped, so a caller gets the object in any case but may find a component missing.
GameObject& CreateGameObjectInternal(const std::string& name, bool setHideFlags, int hideFlags, bool activate,
                                     const char* firstComponent, va_list rest)
{
    GameObject* go = ORVEX_NEW(GameObject, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(go);
    if (setHideFlags)
        go->SetHideFlags(hideFlags);
    go->Reset();
    go->SetName(name.c_str());
    go->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    if (activate)
        go->Activate();
    AddComponentsFromVAList(*go, firstComponent, rest);
    return *go;
}
} // namespace

// Depth-first check of a request that leaves the game object unchanged. visited receives a class
// on entry and toAdd on exit: if A needs B and B needs C, visited becomes A, B, C and toAdd
// becomes C, B, A, so attaching toAdd in order puts each requirement in place first. On false,
// toAdd may hold a partial list that must not be attached.
bool CollectComponentsWithoutAdding(GameObject& go, int classID, MonoClass* klass,
                                    AddComponentDataArray& toAdd, AddComponentDataArray& visited,
                                    std::string* error)
{
    if (!Object::IsDerivedFromClassID(classID, kComponentClassID))
    {
        SetError(error, Format("Can't add component because '%s' is not derived from Component.",
                               ClassName(classID)));
        return false;
    }
    // Tests against what is attached; the block below repeats it against the classes this request
    // has collected so far, which the game object doesn't know of yet.
    if (Component* conflicting = go.FindConflictingComponentPtr(classID))
    {
        SetError(error,
                 Format("Can't add component '%s' to %s because it conflicts with the existing '%s' derived "
                        "component!",
                        ClassName(classID), go.GetName(), ClassName(conflicting->GetClassID())));
        return false;
    }
    if (!visited.empty())
    {
        const vector_set<int>& conflicts = FindConflictingComponents(classID);
        // A conflict names a base class, so a collected class derived from it is refused too.
        for (size_t i = 0; i < visited.size(); ++i)
            for (vector_set<int>::const_iterator c = conflicts.begin(); c != conflicts.end(); ++c)
                if (Object::IsDerivedFromClassID(visited[i].classID, *c))
                {
                    SetError(error,
                             Format("Can't add component '%s' to %s because it conflicts with the '%s' "
                                    "derived component!",
                                    ClassName(classID), go.GetName(), ClassName(*c)));
                    return false;
                }
    }
    if (go.CountDerivedComponents(classID) > 0 && !DoesComponentAllowMultipleInclusion(classID))
    {
        SetError(error,
                 Format("Can't add component '%s' to %s because such a component is already added to the "
                        "game object!",
                        ClassName(classID), go.GetName()));
        return false;
    }
    if (go.IsPersistent() && (go.GetHideFlags() & kHideFlagsNotEditable) != 0)
    {
        SetError(
            error,
            Format("Can't add component '%s' to %s because the game object is a generated prefab and can "
                   "only be modified through an AssetPostprocessor.",
                   ClassName(classID), go.GetName()));
        return false;
    }
    const Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
    // A class ID without type information is refused here as well, under the same message.
    if (rtti == nullptr || rtti->isAbstract)
    {
        SetError(
            error,
            Format("Cannot add component of type '%s' because it is abstract. Add component of type that "
                   "is derived from '%s' instead.",
                   ClassName(classID), ClassName(classID)));
        return false;
    }

    // Entered before the requirements are walked. If A needs B and B needs A, the inner walk finds
    // A covered and the recursion ends.
    visited.push_back(AddComponentData{classID, klass});

    // Copied: collecting a requirement may fill the table's entry for another class.
    const vector_set<int> required = FindRequiredComponentsForComponent(classID);
    for (vector_set<int>::const_iterator r = required.begin(); r != required.end(); ++r)
    {
        // A derived class meets the requirement, whether it is attached or just collected, so a
        // requirement for a base class doesn't bring in a second component.
        bool covered = go.CountDerivedComponents(*r) > 0;
        for (size_t i = 0; i < visited.size() && !covered; ++i)
            covered = Object::IsDerivedFromClassID(visited[i].classID, *r);
        if (covered)
            continue;
        // Asked first for its more helpful message: it lists the concrete classes to choose from,
        // where the abstract test inside the collection would name the base class alone.
        if (!CheckForAbstractClass(go, *r, error) ||
            !CollectComponentsWithoutAdding(go, *r, nullptr, toAdd, visited, error))
            return false;
    }

    if (classID == kScriptComponentClassID)
    {
        MonoScript* script = FindRuntimeScript(klass);
        // Without a script, or without the hook, the type test is skipped, but the duplicate test
        // and the requirements below still apply.
        if (script != nullptr && Hooks().getScriptType != nullptr)
        {
            const int scriptType = Hooks().getScriptType(script);
            if (scriptType != kScriptTypeBehaviourDerived)
            {
                SetError(error, ScriptTypeMessage(script, scriptType));
                return false;
            }
        }
        MonoClass* disallowing = nullptr;
        MonoClass* existing = nullptr;
        if (!CanAddScript(go, klass, &disallowing, &existing))
        {
            const std::string scriptClassName = ScriptClassNameOf(klass);
            // Both are the same class when the attached script is itself the one that forbids
            // duplicates. If a base class forbids them and a sibling is attached, existing is the
            // sibling and disallowing the base, so the longer message names both.
            if (existing == disallowing)
                SetError(error,
                         Format("Can't add '%s' to %s because a '%s' is already added to the game object!",
                                scriptClassName.c_str(), go.GetName(), MonoClassName(existing).c_str()));
            else
                SetError(error,
                         Format("Can't add '%s' to %s because a '%s' is already added to the game object!\nA "
                                "GameObject can only contain one '%s' component",
                                scriptClassName.c_str(), go.GetName(), MonoClassName(existing).c_str(),
                                MonoClassName(disallowing).c_str()));
            return false;
        }
        if (!CollectScriptRequirements(go, klass, toAdd, visited, error))
            return false;
    }

    // Comes after all the requirements, which makes the requested class the last entry of the
    // list.
    toAdd.push_back(AddComponentData{classID, klass});
    return true;
}

// Checks everything first, so a refused request leaves the game object as it was. If it passes,
// the list is attached from the deepest requirement to the requested class, and the last result is
// the one returned.
Component* AddComponent(GameObject& go, int classID, MonoClass* klass, std::string* error)
{
    AddComponentDataArray toAdd(kMemTempAlloc);
    AddComponentDataArray visited(kMemTempAlloc);
    if (!CollectComponentsWithoutAdding(go, classID, klass, toAdd, visited, error))
        return nullptr;

    Component* last = nullptr;
    for (size_t i = 0; i < toAdd.size(); ++i)
    {
        std::string text;
        MonoScript* script = toAdd[i].klass ? FindRuntimeScript(toAdd[i].klass) : nullptr;
        last = AddComponentUncheckedInternal(go, toAdd[i].classID, toAdd[i].klass, script, &text);
        // Texts are appended, so reasons from several components add up. A requirement that fails
        // at this stage does not stop the ones after it.
        if (!text.empty() && error != nullptr)
            *error += text;
    }
    return last;
}

Component* AddComponent(GameObject& go, const char* name, std::string* error)
{
    std::string className(name ? name : "");
    static const char kPrefix[] = "OrvexEngine.";
    // Accepts the qualified name too: "OrvexEngine.Camera" is looked up as "Camera". A name
    // shorter than the prefix compares unequal and stays as it is.
    if (className.compare(0, sizeof(kPrefix) - 1, kPrefix) == 0)
        className.erase(0, sizeof(kPrefix) - 1);

    const int classID = Object::StringToClassID(className);
    // Engine components are tried first, so a script with the same name as one can't be reached
    // here. A name that belongs to an engine class of another kind still falls through to the
    // scripts.
    if (classID != -1 && Object::IsDerivedFromClassID(classID, kComponentClassID))
        return AddComponent(go, classID, nullptr, error);

    MonoScript* script =
        Hooks().findRuntimeScriptByName ? Hooks().findRuntimeScriptByName(className) : nullptr;
    if (script != nullptr)
    {
        MonoClass* klass = Hooks().getScriptClass ? Hooks().getScriptClass(script) : nullptr;
        return AddComponent(go, kScriptComponentClassID, klass, error);
    }

    if (classID == -1)
        SetError(error, Format("Can't add component because class '%s' doesn't exist!", name ? name : ""));
    else
        SetError(error, Format("Can't add component because '%s' is not derived from Component.", name));
    return nullptr;
}

void AddComponents(GameObject& go, const char* first, ...)
{
    va_list rest;
    // The names must end with a null pointer, since the loop in AddComponentsFromVAList has no
    // other stop.
    va_start(rest, first);
    AddComponentsFromVAList(go, first, rest);
    va_end(rest);
}

void AddComponentsFromVAList(GameObject& go, const char* first, va_list rest)
{
    // One name failing doesn't stop the rest. The arguments are used up on return, so the caller
    // can do no more with rest than end it.
    for (const char* name = first; name != nullptr; name = va_arg(rest, const char*))
    {
        std::string text;
        if (AddComponent(go, name, &text) == nullptr && !text.empty())
            ErrorString(text);
    }
}

Component* AddComponentUnchecked(GameObject& go, int classID, MonoScript* script, std::string* error)
{
    // Bypasses the collection: required components are not added and conflicts are not noticed, so
    // the caller must have dealt with both.
    MonoClass* klass = script && Hooks().getScriptClass ? Hooks().getScriptClass(script) : nullptr;
    return AddComponentUncheckedInternal(go, classID, klass, script, error);
}

Component* AddComponentUnchecked(GameObject& go, int classID, MonoClass* klass, std::string* error)
{
    return AddComponentUncheckedInternal(go, classID, klass, FindRuntimeScript(klass), error);
}

Object* CreateScriptableObjectUnchecked(int classID, MonoScript* script, std::string* error)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kObjectCreationNormal);
    if (object == nullptr)
    {
        SetError(error, Format("Can't add component because the component '%s' can't be produced.",
                               ClassName(classID)));
        return nullptr;
    }
    // Follows the same steps as for a component but without a game object. The ID is saved because
    // setting the script may destroy the object, and then null is returned without a text.
    const int instanceID = object->GetInstanceID();
    object->Reset();
    if (script != nullptr && Hooks().setComponentScript != nullptr)
        Hooks().setComponentScript(*object, script);
    if (Object::IDToPointer(instanceID) == nullptr)
        return nullptr;
    object->Reset();
    object->SmartReset();
    object->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return object;
}

bool CanAddComponent(GameObject& go, int classID)
{
    // Looks at the attached components alone. Abstract classes, requirements and generated prefabs
    // are not considered, so AddComponent can still refuse after a true answer.
    const bool multipleAllowed =
        go.CountDerivedComponents(classID) == 0 || DoesComponentAllowMultipleInclusion(classID);
    return multipleAllowed && go.FindConflictingComponentPtr(classID) == nullptr;
}

// A trial run of the collection into local lists, with the game object left alone. A requirement
// counts as well: a class that needs a RectTransform gives true on an object without one.
bool WillAddComponentChangeTransform(GameObject& go, int classID, MonoClass* klass)
{
    AddComponentDataArray toAdd(kMemTempAlloc);
    AddComponentDataArray visited(kMemTempAlloc);
    std::string error;
    CollectComponentsWithoutAdding(go, classID, klass, toAdd, visited, &error);
    for (size_t i = 0; i < toAdd.size(); ++i)
        if (toAdd[i].classID == kTransformClassID || toAdd[i].classID == kRectTransformClassID)
            return true;
    return false;
}

bool CheckForAbstractClass(GameObject& go, int classID, std::string* error)
{
    const Object::RTTI* rtti = Object::ClassIDToRTTI(classID);
    // Unknown classes pass here; the collection that follows refuses them.
    if (rtti == nullptr || !rtti->isAbstract)
        return true;
    std::vector<int> derived;
    Object::FindAllDerivedClasses(classID, &derived, true);
    // Sorted by class ID so the message doesn't depend on the order of the search. Two derived
    // classes read as 'A' or 'B'.
    std::sort(derived.begin(), derived.end());
    std::string list;
    for (size_t i = 0; i < derived.size(); ++i)
    {
        if (i != 0)
            list += " or ";
        list += Format("'%s'", ClassName(derived[i]));
    }
    SetError(
        error,
        Format("Adding component failed. Add required component of type %s to the game object '%s' first.",
               list.c_str(), go.GetName()));
    return false;
}

MonoClass* GetParentTypeDisallowingMultipleInclusion(MonoClass* klass)
{
    if (klass == nullptr || Hooks().parentTypeDisallowingMultipleInclusion == nullptr)
        return nullptr;
    return Hooks().parentTypeDisallowingMultipleInclusion(klass);
}

// Looks for the base class that forbids duplicates and then for an attached script of that class
// or derived from it, so two different subclasses exclude each other. existing is written just
// when the answer is false, so a caller should preset it. A null klass gives true.
bool CanAddScript(GameObject& go, MonoClass* klass, MonoClass** disallowing, MonoClass** existing)
{
    *disallowing = GetParentTypeDisallowingMultipleInclusion(klass);
    if (*disallowing == nullptr)
        return true;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* component = go.GetComponentPtrAtIndex(i);
        if (component == nullptr || !IsScriptComponentClass(component->GetClassID()))
            continue;
        MonoClass* componentClass = ComponentScriptClass(*component);
        if (IsSubclassOf(componentClass, *disallowing))
        {
            *existing = componentClass;
            return false;
        }
    }
    return true;
}

bool IsComponentSubclassOfMonoClass(Component& component, MonoClass* klass)
{
    return IsSubclassOf(ScriptClassOf(component), klass);
}

GameObject& CreateGameObject(const std::string& name, const char* firstComponent, ...)
{
    va_list rest;
    va_start(rest, firstComponent);
    GameObject& go = CreateGameObjectInternal(name, false, 0, true, firstComponent, rest);
    // The list is ended in the function that started it, as the language requires; the internal
    // function merely consumes it.
    va_end(rest);
    return go;
}

GameObject& CreateGameObjectWithVAList(const std::string& name, const char* firstComponent, va_list rest)
{
    return CreateGameObjectInternal(name, false, 0, true, firstComponent, rest);
}

GameObject& CreateGameObjectWithHideFlags(const std::string& name, bool activate, int hideFlags,
                                          const char* firstComponent, ...)
{
    va_list rest;
    va_start(rest, firstComponent);
    GameObject& go = CreateGameObjectInternal(name, true, hideFlags, activate, firstComponent, rest);
    va_end(rest);
    return go;
}

void ActivateGameObject(GameObject& go, const std::string& name)
{
    SetNameAndResetGameObject(go, name);
    go.Activate();
}

void SetNameAndResetGameObject(GameObject& go, const std::string& name)
{
    go.Reset();
    // After Reset, so that the reset can't overwrite the new name, and before AwakeFromLoad, which
    // then sees it.
    go.SetName(name.c_str());
    go.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}

void SmartResetObject(Object& object)
{
    object.Reset();
    object.SmartReset();
    // Awakes in the default mode because the object already exists; the creation paths pass
    // kAwakeFromLoadCreatedFromCode.
    object.AwakeFromLoad(kAwakeFromLoadDefault);
}

// Decides whether a component can go without leaving another one's requirement unmet; a
// replacementClassID of -1 means plain removal. It collects the names of the dependents and
// refuses if there are some and the component is the last of its kind. An unattached component
// gives false without a text, so callers must allow for an empty reason.
bool CanReplaceComponent(Component& component, int replacementClassID, std::string* error)
{
    GameObject* go = component.GetGameObjectPtr();
    if (go == nullptr || go->GetComponentIndex(&component) == -1)
        return false;
    // Matches a plain Transform alone; DestroyObjectHighLevel has its own refusal for a
    // RectTransform.
    if (component.GetClassID() == kTransformClassID)
    {
        SetError(
            error,
            Format("Can't destroy Transform component of '%s'. If you want to destroy the game object, "
                   "please call 'Destroy' on the game object instead. Destroying the transform component "
                   "is not allowed.",
                   go->GetName()));
        return false;
    }

    const int removedClassID = component.GetClassID();
    MonoClass* removedScript =
        IsScriptComponentClass(removedClassID) ? ComponentScriptClass(component) : nullptr;
    MonoClass* removedClass = removedScript ? removedScript : ClassIDToScriptingClass(removedClassID);
    MonoClass* replacementClass =
        replacementClassID != -1 ? ClassIDToScriptingClass(replacementClassID) : nullptr;

    std::string dependents;
    // Counts the component itself too, so 1 means it is the last of its kind.
    int sameKind = 0;
    std::vector<MonoClass*> required;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Component* other = go->GetComponentPtrAtIndex(i);
        const int otherClassID = go->GetComponentClassIDAtIndex(i);
        const vector_set<int>& needs = FindRequiredComponentsForComponent(otherClassID);
        // The set is kept sorted, which the binary search relies on. Engine requirements are
        // compared by the exact class ID, unlike the script requirements below, which follow
        // inheritance.
        if (std::binary_search(needs.begin(), needs.end(), removedClassID))
        {
            if (!dependents.empty())
                dependents += ", ";
            dependents += ClassName(otherClassID);
        }

        MonoClass* otherScript = otherClassID == kScriptComponentClassID && other != nullptr
                                     ? ComponentScriptClass(*other)
                                     : nullptr;
        if (otherScript == nullptr)
        {
            if (otherClassID == removedClassID)
                ++sameKind;
            continue;
        }
        RequiredComponentsOf(otherScript, required);
        for (MonoClass* requiredClass : required)
        {
            if (requiredClass == nullptr || !IsSubclassOf(removedClass, requiredClass))
                continue;
            // A script's requirement may stay met in two ways: by the class that takes the
            // component's place, or by a third component. The script itself is left out as a
            // provider.
            bool stillMet = replacementClassID != -1 && IsSubclassOf(replacementClass, requiredClass);
            for (int j = 0; j < go->GetComponentCount() && !stillMet; ++j)
            {
                Component* third = go->GetComponentPtrAtIndex(j);
                if (third != nullptr && third != &component && third != other)
                    stillMet = IsSubclassOf(ScriptClassOf(*third), requiredClass);
            }
            if (!stillMet)
            {
                if (!dependents.empty())
                    dependents += ", ";
                dependents += MonoClassName(otherScript) + " (Script)";
            }
        }
        if (otherScript == removedScript)
            ++sameKind;
    }

    // Suppose a component needs class X. With one X attached, sameKind is 1 and removing it is
    // refused; with two, sameKind is 2 and either may go, because the other still serves.
    if (!dependents.empty() && sameKind < 2)
    {
        SetError(error, Format("Can't remove %s because %s depends on it",
                               GetComponentOrScriptName(component).c_str(), dependents.c_str()));
        return false;
    }
    // Wipes a text the caller passed in, so an empty string goes with success.
    SetError(error, std::string());
    return true;
}

bool CanRemoveComponent(Component& component, std::string* error)
{
    return CanReplaceComponent(component, -1, error);
}

std::string GetComponentOrScriptName(Component& component)
{
    if (IsScriptComponentClass(component.GetClassID()) && Hooks().getComponentScriptClassName != nullptr)
        return Hooks().getComponentScriptClassName(component) + " (Script)";
    return ClassName(component.GetClassID());
}

// Sorts an object by kind and applies that kind's checks before destroying it at once. Components
// and game objects are refused, with a logged message, while immediate destruction is disabled or
// while their object is being activated or already destroyed. What is neither of these nor an
// asset bundle is destroyed directly.
void DestroyObjectHighLevel(Object* object, bool forceDestroy)
{
    if (object == nullptr)
        return;
    const int classID = object->GetClassID();

    if (Object::IsDerivedFromClassID(classID, kComponentClassID))
    {
        Component* component = static_cast<Component*>(object);
        if (IsScriptComponentClass(classID) && Hooks().isComponentDestroying &&
            Hooks().isComponentDestroying(*component))
        {
            ErrorString(kD1);
            return;
        }
        GameObject* go = component->GetGameObjectPtr();
        // Without a game object there are no dependents, no activation state and no component list
        // to update, so the checks below don't apply.
        if (go == nullptr)
        {
            component->WillDestroyComponent();
            DestroySingleObject(component);
            return;
        }
        if (GetDisableImmediateDestruction())
        {
            ErrorStringObject(kD2, component);
            return;
        }
        if (go->IsDestroying())
        {
            ErrorString(kD1);
            return;
        }
        if (go->IsActivating())
        {
            ErrorStringObject(kD3, go);
            return;
        }
        // Forcing skips the dependency check and, with it, the refusal for a plain Transform. The
        // refusal for a RectTransform below holds either way.
        if (!forceDestroy)
        {
            std::string text;
            if (!CanReplaceComponent(*component, -1, &text))
            {
                if (!text.empty())
                    ErrorStringObject(text, component);
                return;
            }
        }
        if (classID == kRectTransformClassID)
        {
            ErrorStringObject(Format(kD4, go->GetName()), component);
            return;
        }

        // Deactivate and WillDestroyComponent can run callbacks that destroy this component. The
        // comparisons after them use the saved ID and the pointer's value without reading through
        // the pointer, and stop if the component is gone.
        const int instanceID = component->GetInstanceID();
        if (go->IsActive())
        {
            component->Deactivate(Orvex::kDeactivateDestroyComponent);
            if (Object::IDToPointer(instanceID) != component)
                return;
        }
        component->WillDestroyComponent();
        if (Object::IDToPointer(instanceID) != component)
            return;
        // Looked up this late because the callbacks may have added or removed components and so
        // moved the index. If it is not found, that is logged and the component is destroyed all
        // the same.
        const int index = go->GetComponentIndex(component);
        if (index == -1)
            ErrorString(kD5);
        else
            go->RemoveComponentAtIndex(index);
        DestroySingleObject(component);
        return;
    }

    if (classID == kGameObjectClassID)
    {
        GameObject* go = static_cast<GameObject*>(object);
        if (GetDisableImmediateDestruction())
        {
            ErrorStringObject(kD6, go);
            return;
        }
        if (go->IsDestroying())
        {
            ErrorString(kD1);
            return;
        }
        Transform* transform = go->QueryComponentTransform<Transform>();
        // The direct parent is checked as well, since the destroy would take this object out of
        // the child list of a parent that is busy activating. Higher ancestors are not looked at.
        Transform* parent = transform ? transform->GetParent() : nullptr;
        GameObject* parentGO = parent ? parent->GetGameObjectPtr() : nullptr;
        if (go->IsActivating() || (parentGO != nullptr && parentGO->IsActivating()))
        {
            ErrorStringObject(kD7, go);
            return;
        }
        DestroyGameObjectHierarchy(*go);
        return;
    }

    if (Object::IsDerivedFromClassID(classID, kAssetBundleClassID))
    {
        ErrorStringObject(kD8, object);
        return;
    }
    DestroySingleObject(object);
}

// Makes none of the checks of DestroyObjectHighLevel. The order matters: the tree is deactivated
// and notified while still whole, then the root leaves its parent's child list, and then the
// objects are queued and freed together.
void DestroyGameObjectHierarchy(GameObject& go)
{
    go.Deactivate(Orvex::kDeactivateDestroyHierarchy);

    unsigned long total = 0;
    NotificationPass(go, total);

    if (Transform* transform = go.QueryComponentTransform<Transform>())
        transform->RemoveFromParent(true);

    // Zero means the root was being activated and was skipped, so nothing is deleted.
    if (total > 0)
    {
        BatchDelete batch;
        CreateBatchDelete(batch, total);
        DeletionPass(go, batch);
        CommitBatchDelete(batch);
    }
}

// Removes everything below a transform and detaches the transform, but doesn't free it or its game
// object; that stays with the caller. All children are notified before the first one is queued, so
// a callback can still reach its siblings.
void DestroyTransformComponentAndChildHierarchy(Transform& transform)
{
    if (transform.GetChildrenCount() == 0)
    {
        transform.RemoveFromParent(true);
        return;
    }
    unsigned long total = 0;
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (GameObject* child = transform.GetChild(i).GetGameObjectPtr())
        {
            child->Deactivate(Orvex::kDeactivateDestroyHierarchy);
            NotificationPass(*child, total);
        }
    }
    transform.RemoveFromParent(true);
    if (total > 0)
    {
        BatchDelete batch;
        CreateBatchDelete(batch, total);
        DeleteChildren(transform, batch);
        // The deleted children must not stay listed; one being activated has detached itself.
        transform.GetChildrenInternal().clear();
        CommitBatchDelete(batch);
    }
}

void DestroyObjectDelayed(Object* object, float delay)
{
    DelayedCallManager* manager = GetDelayedCallManagerPtr();
    if (manager == nullptr)
    {
        AssertString("DestroyObjectDelayed needs the delayed-call manager");
        return;
    }
    // Hands over an instance ID instead of the raw pointer, so an object destroyed before the
    // delay ends leaves no dangling pointer in the queue.
    manager->CallDelayed(DelayedDestroyCallback, PPtr<Object>(object ? object->GetInstanceID() : 0), delay,
                         nullptr, 0.0f, nullptr,
                         DelayedCallManager::kDelayedCallFixedPass |
                             DelayedCallManager::kDelayedCallFramePass |
                             DelayedCallManager::kDelayedCallRunOnClear);
}

void UnloadGameObjectAndComponents(GameObject& go)
{
    // Held over both the cleanup and the freeing step, so the game object and its components go as
    // one unit with regard to object creation.
    LockObjectCreation();
    UnloadGameObjectAndComponentsNoLock(go);
    UnlockObjectCreation();
}

void UnloadGameObjectHierarchy(GameObject& go)
{
    // Taken once for the whole tree; the recursion uses the variants without a lock, so it doesn't
    // take the lock again at each level.
    LockObjectCreation();
    UnloadGameObjectHierarchyNoLock(go);
    UnlockObjectCreation();
}

// Spreads the loading of an object over several loop steps, so each pointer is followed after the
// memory behind it was requested. At index 10 it asks for object 14, the component list of 13, the
// transform of 12 and the map slot of 11's transform. It expects to be called with index rising by
// one; positions past count are skipped, and no object is changed.
void PrefetchGameObjectAhead(const int* ids, size_t count, size_t index)
{
    Object::PrefetchInstanceIDMapSlotAhead(ids, count, index);
    const auto objectAhead = [&](size_t ahead) -> Object*
    { return index + ahead < count ? Object::IDToPointer(ids[index + ahead]) : nullptr; };
    const auto transformAhead = [&](size_t ahead) -> const Component*
    {
        Object* object = objectAhead(ahead);
        if (object == nullptr || object->GetClassID() != kGameObjectClassID)
            return nullptr;
        return static_cast<GameObject*>(object)->QueryComponentTransformPtr();
    };
    // Not read here: its line is still on the way.
    if (Object* object = objectAhead(4))
    {
        __builtin_prefetch(object);
        __builtin_prefetch(reinterpret_cast<const char*>(object) + 64);
    }
    // One call ago this object was four ahead and its first lines were requested, so its class ID
    // and container can be read now.
    if (Object* object = objectAhead(3))
        if (object->GetClassID() == kGameObjectClassID)
            __builtin_prefetch(static_cast<GameObject*>(object)->GetComponentContainerInternal().data());
    if (const Component* transform = transformAhead(2))
        for (int line = 0; line < 4; ++line)
            __builtin_prefetch(reinterpret_cast<const char*>(transform) + line * 64);
    // Destroying a game object takes its transform's slot out of the map too.
    if (const Component* transform = transformAhead(1))
        Object::PrefetchInstanceIDMapSlot(transform->GetInstanceID());
}

// Works on a snapshot of the active objects. Handlers may create, destroy or deactivate objects
// while the message goes round: new ones don't receive it, and the listed ones are checked again
// just before their turn.
void SendMessageToEveryone(const MessageIdentifier& message, MessageData data)
{
    dynamic_array<Object*> gameObjects(kMemTempAlloc);
    Object::FindObjectsOfType(kGameObjectClassID, &gameObjects);
    dynamic_array<int> active(kMemTempAlloc);
    active.reserve(gameObjects.size());
    for (size_t i = 0; i < gameObjects.size(); ++i)
    {
        if (i + 8 < gameObjects.size())
            __builtin_prefetch(reinterpret_cast<const char*>(gameObjects[i + 8]) + 64);
        // IDs are stored in place of pointers, as an object may be gone by the time its turn
        // comes.
        if (static_cast<GameObject*>(gameObjects[i])->IsActive())
            active.push_back(gameObjects[i]->GetInstanceID());
    }
    // Makes the order of delivery follow the instance IDs and not the order in which the search
    // returned the objects.
    std::sort(active.begin(), active.end());

    for (size_t i = 0; i < active.size(); ++i)
    {
        PrefetchGameObjectAhead(active.data(), active.size(), i);
        Object* object = Object::IDToPointer(active[i]);
        if (object == nullptr || object->GetClassID() != kGameObjectClassID)
            continue;
        GameObject* go = static_cast<GameObject*>(object);
        // Tested a second time because an earlier handler may have deactivated the object.
        if (go->IsActive())
            go->SendMessageAny(message, data);
    }
}

GameObject* FindGameObjectWithTag(unsigned tag)
{
    if (Orvex::GameObjectManager::s_Instance == nullptr)
        return nullptr;
    Orvex::GameObjectListNode& head = Orvex::GetGameObjectManager().m_TaggedActive;
    // The list is a ring with head as a marker that carries no object, so reaching head again ends
    // the walk. The null test covers a ring that has not been linked yet. The first match in list
    // order is returned.
    for (Orvex::GameObjectListNode* node = head.m_Next; node != nullptr && node != &head; node = node->m_Next)
        if (node->m_Data->GetTag() == tag)
            return node->m_Data;
    return nullptr;
}

// Appends to out without clearing it, so a caller can gather several tags in one array.
void FindGameObjectsWithTag(unsigned tag, dynamic_array<GameObject*>& out)
{
    if (Orvex::GameObjectManager::s_Instance == nullptr)
        return;
    Orvex::GameObjectListNode& head = Orvex::GetGameObjectManager().m_TaggedActive;
    for (Orvex::GameObjectListNode* node = head.m_Next; node != nullptr && node != &head; node = node->m_Next)
        if (node->m_Data->GetTag() == tag)
            out.push_back(node->m_Data);
}

Component* FindMainCamera()
{
    dynamic_array<GameObject*> tagged(kMemTempAlloc);
    FindGameObjectsWithTag(kMainCameraTag, tagged);
    for (size_t i = 0; i < tagged.size(); ++i)
    {
        // A tagged object without an enabled camera is passed over, so a later one in the list can
        // still be chosen. The class test guards the cast to Behaviour that follows it.
        Component* camera = tagged[i]->QueryComponentExactTypeImplementation(kCameraClassID);
        if (camera != nullptr &&
            Object::IsDerivedFromClassID(kCameraClassID, Behaviour::GetClassIDStatic()) &&
            static_cast<Behaviour*>(camera)->GetEnabled())
            return camera;
    }
    return nullptr;
}

void GetComponentsInChildren(const GameObject& go, bool includeInactive, int classID,
                             dynamic_array<Component*>& out)
{
    // The flag is turned round: includeInactive asks for more objects, testActive for fewer.
    GetComponentsInChildrenRecursive<false>(go, !includeInactive, classID, out);
}

template <bool kExactType>
void GetComponentsInChildrenImpl(GameObject& go, int classID, dynamic_array<Component*>& out)
{
    // Passes false for testActive, so inactive objects are searched too.
    GetComponentsInChildrenRecursive<kExactType>(go, false, classID, out);
}
// The template's body is in this source file, so these two instantiations are what other sources
// can link against.
template void GetComponentsInChildrenImpl<false>(GameObject&, int, dynamic_array<Component*>&);
template void GetComponentsInChildrenImpl<true>(GameObject&, int, dynamic_array<Component*>&);

Component* FindAncestorComponentImpl(GameObject& go, int classID)
{
    return FindAncestorComponent(go, classID, false);
}

Component* FindAncestorComponentExactTypeImpl(GameObject& go, int classID)
{
    return FindAncestorComponent(go, classID, true);
}

Component* GetComponentWithScript(GameObject& go, int classID, MonoScript* script)
{
    // For an engine class the script argument plays no part, and a derived component is accepted.
    if (classID != kScriptComponentClassID)
        return go.QueryComponentImplementation(classID);
    MonoClass* scriptClass = script && Hooks().getScriptClass ? Hooks().getScriptClass(script) : nullptr;
    if (scriptClass == nullptr)
        return nullptr;
    for (int i = 0; i < go.GetComponentCount(); ++i)
    {
        Component* component = go.GetComponentPtrAtIndex(i);
        if (component == nullptr || !IsScriptComponentClass(go.GetComponentClassIDAtIndex(i)))
            continue;
        // Compares the class of the live script instance. A component without an instance yields
        // null, which IsSubclassOf answers with false, so it is skipped.
        MonoClass* instanceClass = Hooks().getInstanceClass ? Hooks().getInstanceClass(*component) : nullptr;
        if (IsSubclassOf(instanceClass, scriptClass))
            return component;
    }
    return nullptr;
}

std::string OrvexObjectToString(Object* object)
{
    if (object == nullptr)
        return "null";
    std::string type;
    // A component without the naming hook falls back to its engine class name. A camera called
    // Main reads "Main (OrvexEngine.Camera)".
    if (object->GetClassID() == kScriptComponentClassID && Hooks().getComponentScriptFullClassName != nullptr)
        type = Hooks().getComponentScriptFullClassName(*object);
    else
        type = "OrvexEngine." + Object::ClassIDToString(object->GetClassID());
    return Format("%s (%s)", object->GetName(), type.c_str());
}

int ExtractTagThrowing(ICallString& name)
{
    if (name.IsNull())
    {
        RaiseMonoException("Tag: tag name is null.", true);
        // Reached when no raise hook is installed and the message was just logged; the same holds
        // for the last return.
        return -1;
    }
    // The message is made in a stack buffer and the strings released first: a raise never returns.
    // The buffer is the size of the host's message buffer, which cuts a longer one at 5119.
    char message[5120];
    {
        const std::string text = name.AsUTF8();
        TagManager* tagManager = GetTagManagerPtr();
        // A missing tag manager is treated like an undefined tag and ends in the same message.
        const int tag = tagManager ? tagManager->StringToTag(text) : -1;
        if (tag != -1)
            return tag;
        snprintf(message, sizeof(message), "Tag: %s is not defined.", text.c_str());
    }
    RaiseMonoException(message, false);
    return -1;
}
