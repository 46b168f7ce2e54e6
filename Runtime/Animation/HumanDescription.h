#pragma once

// How a hierarchy maps onto the humanoid: which transform plays which humanoid bone, with optional
// joint limits, the reference pose of the skeleton, the model's seven shape parameters and, for a
// generic avatar, the root-motion transform; and the conversions from and to the scripts' value
// types, which are read and written in place.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/Backend/ScriptingTypes.h"
#include "Runtime/Utilities/Types.h"

#include <string>
#include <vector>

typedef std::string OrvexStr;

struct SkeletonBone
{
    OrvexStr m_Name;
    Vector3f m_Position = Vector3f(0, 0, 0);
    Quaternionf m_Rotation = Quaternionf(0, 0, 0, 1);
    Vector3f m_Scale = Vector3f(1, 1, 1);
    bool m_TransformModified = false; // carried through, never read
};

// Degrees.
struct SkeletonBoneLimit
{
    Vector3f m_Min = Vector3f(0, 0, 0);
    Vector3f m_Max = Vector3f(0, 0, 0);
    Vector3f m_Value = Vector3f(0, 0, 0);
    float m_Length = 0;
    bool m_Modified = false; // the user's own limits: only then do they replace the model's defaults
};

struct HumanBone
{
    OrvexStr m_BoneName;  // the transform's name, compared exactly
    OrvexStr m_HumanName; // one of the humanoid bone names
    SkeletonBoneLimit m_Limit;

    HumanBone() {}
    explicit HumanBone(const OrvexStr& humanName)
        : m_HumanName(humanName)
    {
    }
};

struct HumanDescription
{
    std::vector<HumanBone> m_Human;
    std::vector<SkeletonBone> m_Skeleton;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    OrvexStr m_RootMotionBoneName; // none on the managed side
};

// The managed value types' field data. The stored 32-bit records are 48, 44, 52 and 36 bytes;
// here references are pointer-sized, and the layouts are checked against the managed classes
// before the first conversion.
struct MonoSkeletonBone
{
    MonoString* name;
    Vector3f position;
    Quaternionf rotation;
    Vector3f scale;
    SInt32 transformModified;
};

struct MonoHumanLimit
{
    Vector3f min;
    Vector3f max;
    Vector3f value;
    float length;
    SInt32 useDefaultValues; // 1: the model's defaults apply
};

struct MonoHumanBone
{
    MonoString* boneName;
    MonoString* humanName;
    MonoHumanLimit limit;
};

struct MonoHumanDescription
{
    MonoArray* human;    // of the managed HumanBone
    MonoArray* skeleton; // of the managed SkeletonBone
    float armTwist;
    float foreArmTwist;
    float upperLegTwist;
    float legTwist;
    float armStretch;
    float legStretch;
    float feetSpacing;
};

// Strings are made straight into the managed record (the collector sees them there).
void SkeletonBoneToMono(const SkeletonBone& bone, MonoSkeletonBone& managed);
void SkeletonBoneFromMono(const MonoSkeletonBone& managed, SkeletonBone& bone);
void HumanLimitToMono(const SkeletonBoneLimit& limit, MonoHumanLimit& managed);
void HumanLimitFromMono(const MonoHumanLimit& managed, SkeletonBoneLimit& limit);
void HumanBoneToMono(const HumanBone& bone, MonoHumanBone& managed);
void HumanBoneFromMono(const MonoHumanBone& managed, HumanBone& bone);
// Two new managed arrays; false (managed untouched) when the managed types lack the layouts above.
bool HumanDescriptionToMono(const HumanDescription& description, MonoHumanDescription& managed);
// Replaces both lists and the seven parameters; the root-motion name stays. An array whose element
// type or layout is not the expected one reads as empty, with an error.
void HumanDescriptionFromMono(const MonoHumanDescription& managed, HumanDescription& description);
