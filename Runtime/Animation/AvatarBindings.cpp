// The avatar's and the humanoid tables' script calls, registered in table order by the animation
// module's internal-call registration through its slot, which InstallAvatarClasses fills.
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/HumanTrait.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <mono/metadata/object.h>

#include <vector>

namespace
{
typedef ReadOnlyScriptingObjectOfType<Avatar> AvatarSelf;

bool Avatar_Get_Custom_PropIsValid(AvatarSelf self)
{
    return self->IsValid();
}
bool Avatar_Get_Custom_PropIsHuman(AvatarSelf self)
{
    return self->IsHuman();
}
void Avatar_CUSTOM_SetMuscleMinMax(AvatarSelf self, int muscle, float min, float max)
{
    self->SetMuscleMinMax(muscle, min, max);
}
void Avatar_CUSTOM_SetParameter(AvatarSelf self, int parameter, float value)
{
    self->SetParameter(parameter, value);
}
float Avatar_CUSTOM_GetAxisLength(AvatarSelf self, int bone)
{
    return self->GetAxisLength(bone);
}
Quaternionf Avatar_CUSTOM_GetPreRotation(AvatarSelf self, int bone)
{
    return self->GetPreRotation(bone);
}
Quaternionf Avatar_CUSTOM_GetPostRotation(AvatarSelf self, int bone)
{
    return self->GetPostRotation(bone);
}
Quaternionf Avatar_CUSTOM_INTERNAL_CALL_GetZYPostQ(AvatarSelf self, int bone, const Quaternionf* parentQ,
                                                   const Quaternionf* q)
{
    return self->GetZYPostQ(bone, *parentQ, *q);
}
Quaternionf Avatar_CUSTOM_INTERNAL_CALL_GetZYRoll(AvatarSelf self, int bone, const Vector3f* uvw)
{
    return self->GetZYRoll(bone, *uvw);
}
Vector3f Avatar_CUSTOM_GetLimitSign(AvatarSelf self, int bone)
{
    return self->GetLimitSign(bone);
}

// The array first, then each string straight into it: a string held only in native memory is
// not seen by the collector.
MonoArray* StringsToScripting(const std::vector<std::string>& names)
{
    MonoArray* array = scripting_array_new(mono_get_string_class(), sizeof(MonoObject*), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, (int)i,
                                                      (MonoObject*)scripting_string_new(names[i].c_str()));
    return array;
}

int HumanTrait_Get_Custom_PropMuscleCount()
{
    return HumanTrait::kMuscleCount;
}
MonoArray* HumanTrait_Get_Custom_PropMuscleName()
{
    return StringsToScripting(HumanTrait::GetMuscleName());
}
int HumanTrait_Get_Custom_PropBoneCount()
{
    return HumanTrait::kBoneCount;
}
MonoArray* HumanTrait_Get_Custom_PropBoneName()
{
    return StringsToScripting(HumanTrait::GetBoneName());
}
int HumanTrait_CUSTOM_MuscleFromBone(int bone, int axis)
{
    return HumanTrait::MuscleFromBone(bone, axis);
}
int HumanTrait_CUSTOM_BoneFromMuscle(int muscle)
{
    return HumanTrait::BoneFromMuscle(muscle);
}
bool HumanTrait_CUSTOM_RequiredBone(int bone)
{
    return HumanTrait::RequiredBone(bone);
}
int HumanTrait_Get_Custom_PropRequiredBoneCount()
{
    return HumanTrait::RequiredBoneCount();
}
bool HumanTrait_CUSTOM_HasCollider(AvatarSelf avatar, int bone)
{
    return HumanTrait::HasCollider(avatar.GetReference(), bone);
}
float HumanTrait_CUSTOM_GetMuscleDefaultMin(int muscle)
{
    return HumanTrait::GetMuscleDefaultMin(muscle);
}
float HumanTrait_CUSTOM_GetMuscleDefaultMax(int muscle)
{
    return HumanTrait::GetMuscleDefaultMax(muscle);
}

const char* const s_Avatar_IcallNames[] = {
    "OrvexEngine.Avatar::get_isValid",
    "OrvexEngine.Avatar::get_isHuman",
    "OrvexEngine.Avatar::SetMuscleMinMax",
    "OrvexEngine.Avatar::SetParameter",
    "OrvexEngine.Avatar::GetAxisLength",
    "OrvexEngine.Avatar::GetPreRotation",
    "OrvexEngine.Avatar::GetPostRotation",
    "OrvexEngine.Avatar::INTERNAL_CALL_GetZYPostQ",
    "OrvexEngine.Avatar::INTERNAL_CALL_GetZYRoll",
    "OrvexEngine.Avatar::GetLimitSign",
    "OrvexEngine.HumanTrait::get_MuscleCount",
    "OrvexEngine.HumanTrait::get_MuscleName",
    "OrvexEngine.HumanTrait::get_BoneCount",
    "OrvexEngine.HumanTrait::get_BoneName",
    "OrvexEngine.HumanTrait::MuscleFromBone",
    "OrvexEngine.HumanTrait::BoneFromMuscle",
    "OrvexEngine.HumanTrait::RequiredBone",
    "OrvexEngine.HumanTrait::get_RequiredBoneCount",
    "OrvexEngine.HumanTrait::HasCollider",
    "OrvexEngine.HumanTrait::GetMuscleDefaultMin",
    "OrvexEngine.HumanTrait::GetMuscleDefaultMax",
};

const void* const s_Avatar_IcallFuncs[] = {
    (const void*)&Avatar_Get_Custom_PropIsValid,
    (const void*)&Avatar_Get_Custom_PropIsHuman,
    (const void*)&Avatar_CUSTOM_SetMuscleMinMax,
    (const void*)&Avatar_CUSTOM_SetParameter,
    (const void*)&Avatar_CUSTOM_GetAxisLength,
    (const void*)&Avatar_CUSTOM_GetPreRotation,
    (const void*)&Avatar_CUSTOM_GetPostRotation,
    (const void*)&Avatar_CUSTOM_INTERNAL_CALL_GetZYPostQ,
    (const void*)&Avatar_CUSTOM_INTERNAL_CALL_GetZYRoll,
    (const void*)&Avatar_CUSTOM_GetLimitSign,
    (const void*)&HumanTrait_Get_Custom_PropMuscleCount,
    (const void*)&HumanTrait_Get_Custom_PropMuscleName,
    (const void*)&HumanTrait_Get_Custom_PropBoneCount,
    (const void*)&HumanTrait_Get_Custom_PropBoneName,
    (const void*)&HumanTrait_CUSTOM_MuscleFromBone,
    (const void*)&HumanTrait_CUSTOM_BoneFromMuscle,
    (const void*)&HumanTrait_CUSTOM_RequiredBone,
    (const void*)&HumanTrait_Get_Custom_PropRequiredBoneCount,
    (const void*)&HumanTrait_CUSTOM_HasCollider,
    (const void*)&HumanTrait_CUSTOM_GetMuscleDefaultMin,
    (const void*)&HumanTrait_CUSTOM_GetMuscleDefaultMax,
};
static_assert(sizeof(s_Avatar_IcallNames) / sizeof(s_Avatar_IcallNames[0]) ==
                  sizeof(s_Avatar_IcallFuncs) / sizeof(s_Avatar_IcallFuncs[0]),
              "one function per name");

void ExportAvatarBindings()
{
    for (size_t i = 0; i < sizeof(s_Avatar_IcallNames) / sizeof(s_Avatar_IcallNames[0]); ++i)
        RegisterInternalCall(s_Avatar_IcallNames[i], s_Avatar_IcallFuncs[i]);
}

void RegisterClass_AvatarReal()
{
    RegisterInitializeClassCallback(Avatar::GetClassIDStatic(), Avatar::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
} // namespace

void InstallAvatarClasses()
{
    g_RegisterClassAvatar = RegisterClass_AvatarReal;
    g_ExportAvatarBindings = ExportAvatarBindings;
    InstallAvatarBuilderBindings();
}
