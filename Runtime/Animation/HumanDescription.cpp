/*
 * Carries human descriptions between the native structs and their managed counterparts.
 * HumanDescriptionToMono and HumanDescriptionFromMono both begin with DescriptionLayoutsNow, whose
 * verdict decides whether the bone arrays may cross at all; the per-element converters then handle
 * one bone or limit each. The only shared state is the static cache behind that verdict, keyed by
 * the two managed classes. The root-motion bone name takes no part in either direction.
 */
#include "Runtime/Animation/HumanDescription.h"

#include "Runtime/Animation/ManagedFieldLayout.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <cstddef>

namespace
{
// Strings into managed memory go through the collector's barrier.
void StoreDescriptionString(MonoString** field, const OrvexStr& text)
{
    // A plain assignment would hide the new reference from a generational collector, which could
    // then free the string while the record still points to it. The length is passed along, so the
    // text is not measured by its terminator.
    mono_gc_wbarrier_generic_store(field, (MonoObject*)scripting_string_new(text.data(), (int)text.size()));
}

// Pairs the name of each managed field with the offset the native mirror gives it. The offsets
// follow the struct by themselves, but the strings must be kept equal to the managed field names
// by hand.
const ManagedFieldOffset kSkeletonBoneFields[] = {
    {"name", offsetof(MonoSkeletonBone, name)},
    {"position", offsetof(MonoSkeletonBone, position)},
    {"rotation", offsetof(MonoSkeletonBone, rotation)},
    {"scale", offsetof(MonoSkeletonBone, scale)},
    {"transformModified", offsetof(MonoSkeletonBone, transformModified)},
};
const ManagedFieldOffset kHumanBoneFields[] = {
    {"boneName", offsetof(MonoHumanBone, boneName)},
    {"humanName", offsetof(MonoHumanBone, humanName)},
    {"limit", offsetof(MonoHumanBone, limit)},
};
// The mirror calls two fields value and length where the managed type has center and axisLength,
// so the strings here matter and not the member names.
const ManagedFieldOffset kHumanLimitFields[] = {
    {"min", offsetof(MonoHumanLimit, min)},
    {"max", offsetof(MonoHumanLimit, max)},
    {"center", offsetof(MonoHumanLimit, value)},
    {"axisLength", offsetof(MonoHumanLimit, length)},
    {"useDefaultValues", offsetof(MonoHumanLimit, useDefaultValues)},
};

// The classes last examined and the verdict on them. The initial state, no classes and no match,
// is also the right answer while scripting is not up.
struct DescriptionLayouts
{
    MonoClass* skeletonBone = nullptr;
    MonoClass* humanBone = nullptr;
    bool matches = false;
};

// Asked once per domain's classes; a mismatch is said once.
const DescriptionLayouts& DescriptionLayoutsNow()
{
    static DescriptionLayouts s_Layouts;
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoClass* skeleton = manager != nullptr ? manager->GetCommonClasses().skeletonBone : nullptr;
    MonoClass* human = manager != nullptr ? manager->GetCommonClasses().humanBone : nullptr;
    // Without a manager both pointers are null and equal the initial cache, so the answer is false
    // with no check and no message. When other classes turn up, the pointers differ and the check
    // runs again.
    if (skeleton == s_Layouts.skeletonBone && human == s_Layouts.humanBone)
        return s_Layouts;
    // The pair is recorded whatever the verdict turns out to be, so a failed check is cached too
    // and its error is not repeated on each conversion.
    s_Layouts.skeletonBone = skeleton;
    s_Layouts.humanBone = human;
    // The field tables cover only the fields they list; the size comparison also catches a managed
    // type that has grown an extra field at its end, which would change the array stride.
    bool matches = ManagedFieldsMatch(skeleton, kSkeletonBoneFields) &&
                   ManagedFieldsMatch(human, kHumanBoneFields) &&
                   mono_class_value_size(skeleton, nullptr) == (int)sizeof(MonoSkeletonBone) &&
                   mono_class_value_size(human, nullptr) == (int)sizeof(MonoHumanBone);
    if (matches)
    {
        // The bone table checks only where limit begins. Its inner fields are checked here, after
        // the table that names limit has matched.
        MonoClassField* limit = mono_class_get_field_from_name(human, "limit");
        matches =
            ManagedFieldsMatch(mono_class_from_mono_type(mono_field_get_type(limit)), kHumanLimitFields);
    }
    s_Layouts.matches = matches;
    // Classes that are absent are not reported as a mismatch; the conversions just find matches
    // false.
    if (skeleton != nullptr && human != nullptr && !matches)
        ErrorString(
            "The managed SkeletonBone and HumanBone do not have the engine's layout; human descriptions "
            "cannot cross to scripts.");
    return s_Layouts;
}

// The elements of a managed array of elementClass, read in place with the array's own stride; an
// array of another type, or with another stride, reads as empty.
template <class Native, class Managed>
void ScriptingStructArrayToVector(MonoArray* array, MonoClass* elementClass, std::vector<Native>& vector,
                                  void (*convert)(const Managed&, Native&))
{
    // Cleared before any test, so every early return leaves an empty list and not the previous
    // contents.
    vector.clear();
    if (array == nullptr)
        return;
    MonoClass* arrayClass = mono_object_get_class((MonoObject*)array);
    // A null elementClass is how HumanDescriptionFromMono says that the layouts do not match. The
    // class and the stride must both agree before elements may be read through a Managed pointer
    // below.
    if (elementClass == nullptr || mono_class_get_element_class(arrayClass) != elementClass ||
        mono_array_element_size(arrayClass) != (int)sizeof(Managed))
    {
        ErrorString("A human description holds an array of an unexpected element type; it reads as empty.");
        return;
    }
    const uintptr_t length = mono_array_length_safe(array);
    // The vector was emptied above, so convert receives default-constructed elements with nothing
    // left over from an earlier description.
    vector.resize((size_t)length);
    for (uintptr_t i = 0; i < length; ++i)
        convert(
            *static_cast<const Managed*>(scripting_array_element_ptr(array, (int)i, (int)sizeof(Managed))),
            vector[(size_t)i]);
}
} // namespace

// Only the name is a reference and needs the barrier; the remaining fields are plain values and
// are assigned directly.
void SkeletonBoneToMono(const SkeletonBone& bone, MonoSkeletonBone& managed)
{
    StoreDescriptionString(&managed.name, bone.m_Name);
    managed.position = bone.m_Position;
    managed.rotation = bone.m_Rotation;
    managed.scale = bone.m_Scale;
    managed.transformModified = bone.m_TransformModified ? 1 : 0;
}

void SkeletonBoneFromMono(const MonoSkeletonBone& managed, SkeletonBone& bone)
{
    bone.m_Name = scripting_cpp_string_for(managed.name);
    bone.m_Position = managed.position;
    bone.m_Rotation = managed.rotation;
    bone.m_Scale = managed.scale;
    // Any nonzero value reads as true, while SkeletonBoneToMono writes just 0 or 1.
    bone.m_TransformModified = managed.transformModified != 0;
}

void HumanLimitToMono(const SkeletonBoneLimit& limit, MonoHumanLimit& managed)
{
    managed.min = limit.m_Min;
    managed.max = limit.m_Max;
    managed.value = limit.m_Value;
    managed.length = limit.m_Length;
    // The flag changes sense on the way: m_Modified true becomes useDefaultValues 0, and false
    // becomes 1.
    managed.useDefaultValues = limit.m_Modified ? 0 : 1;
}

void HumanLimitFromMono(const MonoHumanLimit& managed, SkeletonBoneLimit& limit)
{
    limit.m_Min = managed.min;
    limit.m_Max = managed.max;
    limit.m_Value = managed.value;
    limit.m_Length = managed.length;
    // Only exactly 1 means defaults. Both 0 and 2, for example, read as the user's own limits.
    limit.m_Modified = managed.useDefaultValues != 1;
}

// The two names become new managed strings, while the limit is embedded in the bone and is filled
// in place without an allocation of its own.
void HumanBoneToMono(const HumanBone& bone, MonoHumanBone& managed)
{
    StoreDescriptionString(&managed.boneName, bone.m_BoneName);
    StoreDescriptionString(&managed.humanName, bone.m_HumanName);
    HumanLimitToMono(bone.m_Limit, managed.limit);
}

void HumanBoneFromMono(const MonoHumanBone& managed, HumanBone& bone)
{
    bone.m_BoneName = scripting_cpp_string_for(managed.boneName);
    bone.m_HumanName = scripting_cpp_string_for(managed.humanName);
    HumanLimitFromMono(managed.limit, bone.m_Limit);
}

bool HumanDescriptionToMono(const HumanDescription& description, MonoHumanDescription& managed)
{
    const DescriptionLayouts& layouts = DescriptionLayoutsNow();
    // Tested before anything is allocated or written, which is what keeps managed untouched on
    // failure.
    if (!layouts.matches)
        return false;
    // Each array is stored before it is filled, so that it is reachable while its strings are made.
    MonoArray* skeleton = scripting_array_new(layouts.skeletonBone, (int)sizeof(MonoSkeletonBone),
                                              description.m_Skeleton.size());
    mono_gc_wbarrier_generic_store(&managed.skeleton, (MonoObject*)skeleton);
    // An empty list skips the loop, and managed then refers to an array requested with length
    // zero, not to null.
    for (size_t i = 0; i < description.m_Skeleton.size(); ++i)
        SkeletonBoneToMono(description.m_Skeleton[i],
                           *static_cast<MonoSkeletonBone*>(
                               scripting_array_element_ptr(skeleton, (int)i, (int)sizeof(MonoSkeletonBone))));
    MonoArray* human =
        scripting_array_new(layouts.humanBone, (int)sizeof(MonoHumanBone), description.m_Human.size());
    mono_gc_wbarrier_generic_store(&managed.human, (MonoObject*)human);
    for (size_t i = 0; i < description.m_Human.size(); ++i)
        HumanBoneToMono(description.m_Human[i], *static_cast<MonoHumanBone*>(scripting_array_element_ptr(
                                                    human, (int)i, (int)sizeof(MonoHumanBone))));
    // Plain floats, so no barrier is needed.
    managed.armTwist = description.m_ArmTwist;
    managed.foreArmTwist = description.m_ForeArmTwist;
    managed.upperLegTwist = description.m_UpperLegTwist;
    managed.legTwist = description.m_LegTwist;
    managed.armStretch = description.m_ArmStretch;
    managed.legStretch = description.m_LegStretch;
    managed.feetSpacing = description.m_FeetSpacing;
    return true;
}

void HumanDescriptionFromMono(const MonoHumanDescription& managed, HumanDescription& description)
{
    const DescriptionLayouts& layouts = DescriptionLayoutsNow();
    // On a mismatch both classes become null, which makes ScriptingStructArrayToVector report and
    // empty any array that is not null. The seven parameters below are still copied, unlike in
    // HumanDescriptionToMono, which then copies nothing.
    MonoClass* skeletonClass = layouts.matches ? layouts.skeletonBone : nullptr;
    MonoClass* humanClass = layouts.matches ? layouts.humanBone : nullptr;
    ScriptingStructArrayToVector<SkeletonBone, MonoSkeletonBone>(
        managed.skeleton, skeletonClass, description.m_Skeleton, SkeletonBoneFromMono);
    ScriptingStructArrayToVector<HumanBone, MonoHumanBone>(managed.human, humanClass, description.m_Human,
                                                           HumanBoneFromMono);
    description.m_ArmTwist = managed.armTwist;
    description.m_ForeArmTwist = managed.foreArmTwist;
    description.m_UpperLegTwist = managed.upperLegTwist;
    description.m_LegTwist = managed.legTwist;
    description.m_ArmStretch = managed.armStretch;
    description.m_LegStretch = managed.legStretch;
    description.m_FeetSpacing = managed.feetSpacing;
}
