#pragma once

// The least of the animation binding that other subsystems implement until the animator exists:
// a curve bound to its target, and the per-class provider that binds and drives custom curves.

#include <cstdint>
#include <string>

class Object;

// A curve bound to a target.
struct BoundCurve
{
    Object* targetObject;
    void* targetPtr;
    int targetType;
    void* customBinding;
};

// What a curve names: path, attribute and the provider's kind of binding.
struct GenericBinding
{
    uint32_t path;
    uint32_t attribute;
    int32_t script;
    int32_t classID;
    uint8_t customType;
    uint8_t isPPtrCurve;
};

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
