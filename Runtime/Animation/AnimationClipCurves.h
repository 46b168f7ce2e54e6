#pragma once

// The curve records of an animation clip, by transform path (and, for properties, attribute, class
// and script). Kept apart from the clip so that the packing of rotation curves, which lives with
// the meshes, can take a rotation curve without the clip.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/Types.h"

#include <string>
#include <type_traits>
#include <vector>

class MonoScript;

// A transform curve by path: rotations as "QuaternionCurve", positions and scales as
// "Vector3Curve". hash caches the identity hash the legacy binding computes on first use (0: not
// yet); it is never stored.
template <class T> struct AnimationClipTransformCurve
{
    typedef T CurveValue;
    std::string path;
    AnimationCurveTpl<T> curve;
    UInt32 hash = 0;

    static const char* GetTypeString()
    {
        return std::is_same<T, Quaternionf>::value ? "QuaternionCurve" : "Vector3Curve";
    }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        transfer.Transfer(path, "path");
    }
};
typedef AnimationClipTransformCurve<Quaternionf> AnimationClipQuaternionCurve;
typedef AnimationClipTransformCurve<Vector3f> AnimationClipVector3Curve;

// What a property curve animates: the property's attribute on the component of class classID (and
// script, for a script's field) at path. Stored after the curve.
struct AnimationClipCurveTarget
{
    std::string path;
    std::string attribute;
    SInt32 classID = 0;
    PPtr<MonoScript> script;

    template <class TransferFunction> void TransferTarget(TransferFunction& transfer)
    {
        transfer.Transfer(attribute, "attribute");
        transfer.Transfer(path, "path");
        transfer.Transfer(classID, "classID");
        transfer.Transfer(script, "script");
    }
};

struct AnimationClipFloatCurve : AnimationClipCurveTarget
{
    AnimationCurveTpl<float> curve;
    UInt32 hash = 0;

    static const char* GetTypeString() { return "FloatCurve"; }
    // Everything but the curve.
    void CopyWithoutCurve(AnimationClipFloatCurve& dst) const;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        TransferTarget(transfer);
    }
};

struct PPtrKeyframe
{
    float time = 0;
    PPtr<Object> value;

    static const char* GetTypeString() { return "PPtrKeyframe"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(value, "value");
    }
};

struct AnimationClipPPtrCurve : AnimationClipCurveTarget
{
    std::vector<PPtrKeyframe> curve;

    static const char* GetTypeString() { return "PPtrCurve"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(curve, "curve");
        TransferTarget(transfer);
    }
};
