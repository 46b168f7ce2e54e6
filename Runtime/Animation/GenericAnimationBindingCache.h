#pragma once

// Animation curves bound to live targets: the record a curve carries (GenericBinding), the bound
// target (BoundCurve), the provider interface other modules implement for custom properties, and
// the process-wide cache that resolves property names to field offsets through type trees.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/Types.h"

#include <cstdint>
#include <string>

class IAnimationBinding;

// A curve bound to a target. targetPtr is the value's address (a field inside a component or a
// managed instance); custom providers may keep an index there instead. targetType is a binding
// type below, 0 for unbound.
struct BoundCurve
{
    Object* targetObject;
    void* targetPtr;
    int targetType;
    IAnimationBinding* customBinding;
};

namespace OrvexEngine
{
namespace Animation
{
// What a curve animates: the CRC-32 of the transform path, the property (a transform's binding
// type 1 position, 2 rotation, 3 scale, else the CRC-32 of its name), the script of a script field,
// the component's class, the kind a binding provider gave it and whether an object-reference
// curve drives it. Streamed as 24 bytes: the reference takes 12 there.
struct GenericBinding
{
    UInt32 path;
    UInt32 attribute;
    PPtr<Object> script;
    UInt16 classID;
    UInt8 customType;
    UInt8 isPPtrCurve;

    static const char* GetTypeString() { return "GenericBinding"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(script, "script");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(customType, "customType");
        transfer.Transfer(isPPtrCurve, "isPPtrCurve");
    }
};
static_assert(sizeof(GenericBinding) == 16, "the binding record's in-memory size");
} // namespace Animation
} // namespace OrvexEngine

using OrvexEngine::Animation::GenericBinding;

class IAnimationBinding
{
  public:
    virtual float GetFloatValue(const BoundCurve& bind) const = 0;
    virtual void SetFloatValue(const BoundCurve& bind, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bind, int instanceID) const = 0;
    virtual int GetPPtrValue(const BoundCurve& bind) const = 0;
    virtual bool GenerateBinding(const std::string& attribute, bool pptrCurve,
                                 GenericBinding& outputBinding) const = 0;
    // The value kind of the bound curve.
    virtual int BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const = 0;
    virtual std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const
    {
        return std::string();
    }
    virtual std::string CurveAttributeToSerializedPath(const BoundCurve& bound) const
    {
        return std::string();
    }

  protected:
    ~IAnimationBinding() {}
};

namespace OrvexEngine
{
namespace Animation
{
// A transform binding: the path's CRC-32, type 1 position, 2 rotation or 3 scale, class 4.
void CreateTransformBinding(const std::string& path, int type, GenericBinding& binding);
// A curve of the Animator's muscle-clip table (class 95, custom type 8); its attribute numbers it.
bool IsMuscleBinding(const GenericBinding& binding);
} // namespace Animation
} // namespace OrvexEngine

using OrvexEngine::Animation::CreateTransformBinding;
using OrvexEngine::Animation::IsMuscleBinding;

// Binding type numbers: a GenericBinding's customType, a Transform binding's attribute and a
// BoundCurve's targetType.
enum BindType
{
    kUnbound = 0,
    kBindTransformPosition = 1,
    kBindTransformRotation = 2,
    kBindTransformScale = 3,
    kBindFloat = 5,
    kBindFloatToBool = 6,
    kBindGameObjectActive = 7,
    kBindMuscle = 8,
    kBindScriptObjectReference = 9,
    kBindCustomTypeCount = 25, // custom types 0..24
};

// Bind results: -1 nothing bound, these two for values, else the class ID a reference must have.
enum
{
    kNotBound = -1,
    kBoundAsBool = 100001,
    kBoundAsFloat = 100002,
};

typedef struct _MonoClass MonoClass;
class Transform;

// Curves a Transform binding of this type takes.
inline int GetCurveCountForBindingType(UInt32 bindType)
{
    return bindType == kBindTransformRotation ? 4 : (bindType == 1 || bindType == 3 ? 3 : 1);
}
inline bool IsTransformType(int classID)
{
    return classID == 4 || classID == 224;
}
inline bool IsPPtrAnimation(const GenericBinding& binding)
{
    return binding.isPPtrCurve != 0;
}
inline bool DoesBindingSupportConstantCurveOptimization(const GenericBinding& binding)
{
    return binding.classID == 4;
}

// Paths and names are hashed whole with CRC-32 ("" is 0); a nested field hashes like its dotted
// path, a transform like its "/" path.
void CreateGenericBinding(const std::string& path, int classID, int scriptInstanceID, const std::string& attribute,
                          bool pptrCurve, GenericBinding& outBinding);

// A field of a class that curves can drive: the CRC-32 of its dotted path, its byte offset inside
// the component (or the managed instance), its bind type (5, 6 or 9) and a reference's class ID.
struct CachedBinding
{
    UInt32 hash;
    SInt32 offset;
    SInt32 bindType;
    SInt32 pptrClassID;
};

// One allocation: this header, then `bindingCount` entries sorted by hash.
struct CachedComponentBindings
{
    MonoClass* scriptClass; // null for built-in classes
    SInt32 classID;
    UInt32 bindingCount;
    CachedBinding* bindings;
};

class GenericAnimationBindingCache
{
  public:
    GenericAnimationBindingCache();
    ~GenericAnimationBindingCache();

    // Float curves and object-reference curves on the transform the curve's path resolved to.
    // The caller zeroes the curve beforehand; the result is a bind result code.
    int BindGeneric(const GenericBinding& binding, Transform& target, BoundCurve& bound);
    int BindPPtrGeneric(const GenericBinding& binding, Transform& target, BoundCurve& bound);
    int BindScript(const GenericBinding& binding, Transform& target, BoundCurve& bound);
    int BindGenericComponent(const GenericBinding& binding, Transform& target, BoundCurve& bound);
    int BindCustom(const GenericBinding& binding, Transform& target, BoundCurve& bound);

    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* provider);
    IAnimationBinding* GetCustomBinding(int customType) const;
    // Fills customType from the first provider that claims the attribute (registration order).
    void GenerateCustomBinding(const std::string& attribute, bool pptrCurve, GenericBinding& binding) const;
    std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* propertyPath) const;

    // Script tables hold managed offsets, invalid once the script domain is reloaded.
    void DidReloadDomain();
    UInt32 GetIsActiveHash() const { return m_IsActiveHash; }

  private:
    struct Candidate
    {
        int classID;
        int customType;
    };
    Candidate* m_CustomBindingCandidates;
    int m_CandidateCount;
    int m_CandidateCapacity;
    IAnimationBinding* m_CustomBindings[kBindCustomTypeCount];
    // Built-in tables keyed by the exact class of the component they were built from.
    CachedComponentBindings* m_ComponentBindingCache[291];
    CachedComponentBindings** m_ScriptBindingCache;
    int m_ScriptCount;
    int m_ScriptCapacity;
    UInt32 m_IsActiveHash;
};

// Built by InitializeGenericAnimationBindingCache at engine start; null outside that window.
GenericAnimationBindingCache* GetGenericAnimationBindingCache();
void InitializeGenericAnimationBindingCache();
void CleanupGenericAnimationBindingCache();

// A table of a class's animatable fields, from the component's type tree; instance and
// scriptClass are given for a script's managed fields. Freed with FreeComponentBindings.
CachedComponentBindings* GenerateComponentBinding(int classID, void* instance, MonoClass* scriptClass,
                                                  Object& component);
void FreeComponentBindings(CachedComponentBindings* bindings);
// The entry of hash, or null.
const CachedBinding* FindCachedBinding(const CachedComponentBindings& table, UInt32 hash);

// Value reads and writes; the setters report whether the stored value changed.
float GetBoundCurveFloatValue(const BoundCurve& bound);
bool SetBoundCurveFloatValue(const BoundCurve& bound, float value);
int GetBoundCurveIntValue(const BoundCurve& bound);
bool SetBoundCurveIntValue(const BoundCurve& bound, int instanceID);
// Lets an object react to fields written behind its back.
void BoundCurveValueAwakeGeneric(Object& object);
