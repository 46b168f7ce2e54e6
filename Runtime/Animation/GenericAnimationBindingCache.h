#pragma once

// The least of the animation binding that other subsystems implement until the animator exists:
// a curve bound to its target, and the per-class provider that binds and drives custom curves.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/Types.h"

#include <cstdint>
#include <string>

// A curve bound to a target.
struct BoundCurve
{
    Object* targetObject;
    void* targetPtr;
    int targetType;
    void* customBinding;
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
