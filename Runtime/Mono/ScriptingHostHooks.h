#pragma once

// What the object model's creation, cloning and finding utilities ask of the managed scripting
// host: the script component (class 114), scripts, script classes, the managed objects of
// collision reports and managed exceptions. Without a host every slot is null and the utilities
// behave as if no script existed. The host fills the class, array, object, raise, wrapper and
// collision-class, script and script-component slots when the runtime starts.

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Scripting/Backend/ScriptingTypes.h"

#include <string>
#include <vector>

class Object;
class MonoScript;

// MonoScript::GetScriptType.
enum MonoScriptType
{
    kScriptTypeBehaviourDerived = 0,
    kScriptTypeScriptObjectDerived = 1,
    kScriptTypeValidOther = 2, // valid, never produced by the player
    kScriptTypeNotInitialized = -1,
    kScriptTypeNothingDerived = -2,
    kScriptTypeClassNotFound = -3,
    kScriptTypeClassIsAbstract = -4,
    kScriptTypeClassIsInterface = -5,
    kScriptTypeClassIsGeneric = -6,
    kScriptTypeScriptMissing = -7,
};

struct ScriptingHostHooks
{
    // Script components (objects whose class derives from 114).
    MonoScript* (*getComponentScript)(Object& component); // null when none
    MonoClass* (*getComponentClass)(Object& component);   // VudiDoverezor::GetClass
    MonoClass* (*getInstanceClass)(Object& component);    // class of the managed instance; null when none
    bool (*isComponentDestroying)(Object& component);     // already being destroyed
    void (*setComponentScript)(Object& component, MonoScript* script); // may destroy the component
    void (*setComponentClass)(Object& component, MonoClass* klass);    // may destroy the component
    void (*setScriptingDataFrom)(Object& destination, Object& source);
    std::string (*getComponentScriptClassName)(Object& component);
    std::string (*getComponentScriptFullClassName)(Object& component);

    // Scripts.
    int (*getScriptType)(MonoScript* script);
    bool (*isEditorScript)(MonoScript* script);
    std::string (*getScriptName)(MonoScript* script);
    std::string (*getScriptClassName)(MonoScript* script);
    MonoClass* (*getScriptClass)(MonoScript* script);
    MonoScript* (*findRuntimeScriptByClass)(MonoClass* klass);
    MonoScript* (*findRuntimeScriptByName)(const std::string& className);

    // Script classes.
    MonoClass* (*classIDToScriptingClass)(int classID);
    bool (*isSubclassOf)(MonoClass* klass, MonoClass* parent); // true also when equal
    const char* (*getClassNamespace)(MonoClass* klass);
    const char* (*getClassName)(MonoClass* klass);
    // AttributeHelperEngine.GetRequiredComponents: the classes of the type objects (null entries
    // kept); nothing for a null array.
    void (*requiredComponentsOf)(MonoClass* klass, std::vector<MonoClass*>& out);
    MonoClass* (*parentTypeDisallowingMultipleInclusion)(MonoClass* klass);

    // Managed objects and arrays, for the collision reports handed to scripts.
    MonoClass* (*getCollisionClass)();                  // the managed runtime's Collision class
    MonoClass* (*getContactPointClass)();               // its ContactPoint value class
    MonoObject* (*scriptingWrapperFor)(Object* object); // null for null
    MonoArray* (*arrayNew)(MonoClass* elementClass, int elementSize, int count);
    void* (*arrayElementPtr)(MonoArray* array, int index, int elementSize);
    MonoObject* (*objectNew)(MonoClass* klass); // in the current domain
    void* (*objectData)(MonoObject* object);    // the instance fields, after the object header

    // Managed exceptions in the calling script, with the message as plain text. The host's raise
    // never returns, so callers release what they own first.
    void (*raiseNullException)(const char* message);
    void (*raiseMonoException)(const char* message);
};

// Zero-filled until the host sets it.
inline ScriptingHostHooks g_ScriptingHostHooks = {};
