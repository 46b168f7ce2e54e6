/*
 * Finds components by managed type or by class name. A requested type is turned once into a
 * comparison, either of engine class IDs or of script classes, and a search record carries it and
 * the results through the walk over one object, its subtree or its parents. The walk gathers
 * native components; managed wrappers are fetched afterwards, when the single result, the script's
 * list or a new array is delivered. The fast path asks the game object directly for engine types
 * and hands script types to the general search. Lookup by name tries engine classes first, then
 * scripts.
 */
#include "Runtime/Scripting/GetComponent.h"
#include "Runtime/BaseClasses/ClassIDs.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptManager.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstring>

using Orvex::GameObject;

namespace
{
// How a component is tested against the requested class. Engine types are settled by class ID
// without touching the component; script types need the component itself, since class IDs do not
// tell one script class from another.
enum CompareKind
{
    kCompareDerivedClassID = 0,
    kCompareExactClassID = 1,
    kCompareScriptClass = 2,
};

struct Comparison
{
    CompareKind kind;
    int classID;     // kinds 0 and 1
    MonoClass* klass; // the requested class
};

// An engine type with a known class ID is compared by ID; a sealed one has no derived classes, so
// equality is enough. Other types keep the preset script comparison, which does not read the -1.
Comparison ComparisonFor(MonoClass* klass)
{
    Comparison comparison = {kCompareScriptClass, -1, klass};
    int classID = -1;
    bool isSealed = false;
    if (scripting_class_get_orvexclassinformation(klass, classID, isSealed) && classID != -1)
    {
        comparison.kind = isSealed ? kCompareExactClassID : kCompareDerivedClassID;
        comparison.classID = classID;
    }
    return comparison;
}

bool Matches(const Comparison& comparison, const GameObject& gameObject, int index)
{
    const int classID = gameObject.GetComponentClassIDAtIndex(index);
    switch (comparison.kind)
    {
    case kCompareExactClassID:
        return classID == comparison.classID;
    case kCompareDerivedClassID:
        return Object::IsDerivedFromClassID(classID, comparison.classID);
    case kCompareScriptClass:
    {
        // Guards the static_cast below: the pointer may be read as a VudiDoverezor because the
        // class ID has been checked. A script component whose class is null matches nothing.
        if (!Object::IsDerivedFromClassID(classID, kScriptComponentClassID))
            return false;
        MonoClass* scriptClass = static_cast<VudiDoverezor*>(gameObject.GetComponentPtrAtIndex(index))->GetClass();
        return scriptClass != nullptr &&
               (scriptClass == comparison.klass || scripting_class_is_subclass_of(scriptClass, comparison.klass));
    }
    }
    return false;
}

// State of one search, passed by reference through the recursion. With single set, first receives
// the result and the array stays empty; otherwise the array collects matches in visiting order and
// first stays null. The caller owns the array.
struct Search
{
    Comparison comparison;
    bool includeInactive;
    bool single;
    Orvex::Component* first;              // the single result
    dynamic_array<Orvex::Component*>* all; // every match otherwise
};

// Whether the search is finished (a single result found).
bool SearchOne(Search& search, GameObject& gameObject)
{
    // False means "not finished", so an inactive object loses its own components from the result
    // while SearchChildren still goes on to its children and SearchParents to its parents.
    if (!search.includeInactive && !gameObject.IsActive())
        return false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Matches(search.comparison, gameObject, i))
            continue;
        if (search.single)
        {
            search.first = gameObject.GetComponentPtrAtIndex(i);
            return true;
        }
        // The first match reserves room for ten, so a short result does not regrow the array and a
        // search without matches reserves nothing.
        if (search.all->empty())
            search.all->reserve(10);
        search.all->push_back(gameObject.GetComponentPtrAtIndex(i));
    }
    return false;
}

// Depth first, each game object before its children.
bool SearchChildren(Search& search, GameObject& gameObject)
{
    if (SearchOne(search, gameObject))
        return true;
    Transform* transform = gameObject.QueryComponentTransform();
    if (transform == nullptr)
        return false;
    // A true from a child ends the loops on the way back up, so no later sibling is visited. With
    // children A and B, and C below A, the order is the object, A, C, B.
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        if (SearchChildren(search, transform->GetChild(i).GetGameObject()))
            return true;
    return false;
}

// Starts with the game object itself and goes up, so the nearest match comes first. An object
// without a transform or without a parent ends the walk.
bool SearchParents(Search& search, GameObject& gameObject)
{
    for (GameObject* current = &gameObject; current != nullptr;)
    {
        if (SearchOne(search, *current))
            return true;
        Transform* transform = current->QueryComponentTransform();
        Transform* parent = transform ? transform->GetParent() : nullptr;
        current = parent ? parent->GetGameObjectPtr() : nullptr;
    }
    return false;
}

MonoClass* CommonComponentClass()
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager ? manager->GetCommonClasses().component : nullptr;
}

// Reuses the list's array when it is long enough; the rest of a reused array is cleared.
void FillList(MonoObject* list, MonoClass* elementClass, const dynamic_array<Orvex::Component*>& matches)
{
    // The items, size and version fields are looked up in the list's own class; when that fails
    // the list stays as it was.
    Scripting::ListOfTFields fields;
    if (!Scripting::GetListOfTFields(scripting_object_get_class(list), fields))
        return;
    // Field offsets count from the start of the object, hence the raw pointer. Size and version
    // are written last; the version step lets a running List<T> enumerator notice the change.
    char* data = reinterpret_cast<char*>(list);
    MonoArray** items = reinterpret_cast<MonoArray**>(data + scripting_field_get_offset(fields.items));
    const int count = (int)matches.size();
    if (*items == nullptr || scripting_array_length(*items) < (uintptr_t)count)
        // A plain store: the non-moving collector keeps no write barrier.
        *items = scripting_array_new(elementClass, sizeof(MonoObject*), (uintptr_t)count);
    // Read again because the array may be new. With 3 matches and an array of 8, slots 0 to 2 get
    // wrappers and 3 to 7 null, so old entries do not keep objects alive; with 12 matches the new
    // array has 12 slots and nothing to clear.
    const int length = (int)scripting_array_length(*items);
    for (int i = 0; i < length; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(*items, i,
                                                     i < count ? Scripting::ScriptingWrapperFor(matches[i]) : nullptr);
    *reinterpret_cast<int32_t*>(data + scripting_field_get_offset(fields.size)) = count;
    *reinterpret_cast<int32_t*>(data + scripting_field_get_offset(fields.version)) += 1;
}
} // namespace

// Recursive and direction choose the walk; direction is ignored without recursive. The single
// result is handled before the list, so with both requested the list is left untouched.
MonoObject* ScriptingGetComponentsOfTypeFromGameObject(const ScriptingGetComponentsArgs& args)
{
    if (args.type == nullptr)
        Scripting::RaiseArgumentException("Type cannot be null.");
    MonoClass* klass = scripting_class_from_systemtypeinstance(args.type);

    dynamic_array<Orvex::Component*> matches(kMemTempAlloc);
    Search search = {ComparisonFor(klass), args.includeInactive, args.singleResult, nullptr, &matches};
    if (!args.recursive)
        SearchOne(search, *args.gameObject);
    else if (args.direction == 0)
        SearchChildren(search, *args.gameObject);
    else if (args.direction == 1)
        SearchParents(search, *args.gameObject);

    if (args.singleResult)
        return Scripting::ScriptingWrapperFor(search.first);
    // With typedArray a request for T yields a T[], otherwise a Component[]. For a list this class
    // matters just when FillList has to allocate a larger array.
    MonoClass* elementClass = args.typedArray ? klass : CommonComponentClass();
    if (args.resultList != nullptr)
    {
        FillList(args.resultList, elementClass, matches);
        return nullptr;
    }
    // No match gives an array of length 0, not null.
    MonoArray* array = scripting_array_new(elementClass, sizeof(MonoObject*), matches.size());
    for (size_t i = 0; i < matches.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i, Scripting::ScriptingWrapperFor(matches[i]));
    return reinterpret_cast<MonoObject*>(array);
}

// Engine types need neither a comparison nor a match array here: the class ID goes straight to the
// game object, through the exact query when the type is sealed.
MonoObject* ScriptingGetComponentsOfTypeFromGameObjectFastPath(GameObject* gameObject, MonoObject* type)
{
    int classID = -1;
    bool isSealed = false;
    if (type != nullptr && scripting_get_orvexclassinformation_from_systemtypeinstance(type, classID, isSealed) &&
        classID != -1)
    {
        Orvex::Component* component = isSealed ? gameObject->QueryComponentExactTypeImplementation(classID)
                                               : gameObject->QueryComponentImplementation(classID);
        if (component == nullptr)
            return nullptr;
        if (MonoObject* cached = component->GetCachedScriptingObject())
            return cached;
        return Scripting::ScriptingWrapperFor(component);
    }
    // Script types arrive here, and so does a null type, for which the general search raises its
    // exception. Since one result on this object is asked for, direction and typedArray have no
    // effect.
    ScriptingGetComponentsArgs args = {gameObject, type, nullptr, false, true, true, 0, true};
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

namespace Scripting
{
// The name must not be null, as its first character is read below.
MonoObject* GetScriptingWrapperOfComponentOfGameObject(GameObject& gameObject, const char* typeName)
{
    const int classID = Object::StringToClassID(typeName);
    // A component class name settles the lookup: if the object has no such component, scripts of
    // that name are not tried. Engine classes that are not components fall through to the scripts.
    if (classID != -1 && Object::IsDerivedFromClassID(classID, kComponentClassID))
        return ScriptingWrapperFor(gameObject.QueryComponentImplementation(classID));

    MonoClass* wanted = nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (MonoScript* script = manager ? manager->GetScriptManager().FindRuntimeScript(typeName) : nullptr)
        wanted = script->GetClass();
    if (wanted == nullptr && *typeName != 0)
    {
        // The last script component whose full class name is the name decides.
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kScriptComponentClassID))
                continue;
            VudiDoverezor* behaviour = static_cast<VudiDoverezor*>(gameObject.GetComponentPtrAtIndex(i));
            if (behaviour->GetScriptFullClassName() == typeName)
                wanted = behaviour->GetClass();
        }
    }
    if (wanted == nullptr)
        return nullptr;
    // A second pass, since the class may come from a later component than the one returned. With a
    // Derived at index 1, a Base at index 2 and the name "Base" unknown to the script manager, the
    // loop above takes the class from index 2 and this one returns the Derived.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        if (!Object::IsDerivedFromClassID(gameObject.GetComponentClassIDAtIndex(i), kScriptComponentClassID))
            continue;
        VudiDoverezor* behaviour = static_cast<VudiDoverezor*>(gameObject.GetComponentPtrAtIndex(i));
        MonoClass* klass = behaviour->GetClass();
        // A script component without a managed instance is passed over, so a later match can still
        // be returned.
        if (behaviour->GetInstance() != nullptr && klass != nullptr &&
            (klass == wanted || scripting_class_is_subclass_of(klass, wanted)))
            return behaviour->GetInstance();
    }
    return nullptr;
}
} // namespace Scripting
