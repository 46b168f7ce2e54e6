// The Animator's parameters: typed reads and writes of the live values in its controller memory,
// each answering a result code that the script-facing callers turn into a warning.

#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/animation/Damp.h"
#include "Runtime/kinetra/generic/ValueArray.h"

#include <type_traits>

namespace
{
// A bool matches triggers as well as bools, so SetBool and GetBool also work on a trigger. Float
// and int match only their own type.
template <class T> bool TypeAccepts(UInt32 type)
{
    if constexpr (std::is_same<T, float>::value)
        return type == kinetra::kFloatType;
    else if constexpr (std::is_same<T, int>::value)
        return type == kinetra::kInt32Type;
    else
        return type == kinetra::kBoolType || type == kinetra::kTriggerType;
}

// Each type has its own array, with triggers stored among the bools. The index is not checked
// here; FindTypedParameter compares it with TypedCount first.
template <class T> auto& TypedSlot(kinetra::ValueArray& values, UInt32 index)
{
    if constexpr (std::is_same<T, float>::value)
        return values.m_FloatValues[index];
    else if constexpr (std::is_same<T, int>::value)
        return values.m_IntValues[index];
    else
        return values.m_BoolValues[index];
}

template <class T> UInt32 TypedCount(const kinetra::ValueArray& values)
{
    if constexpr (std::is_same<T, float>::value)
        return values.m_FloatCount;
    else if constexpr (std::is_same<T, int>::value)
        return values.m_IntCount;
    else
        return values.m_BoolCount;
}

// The warning sink for script misuse: a player drops the text.
void WarningStringIfLoggingActive(const std::string&)
{
}
} // namespace

namespace
{
// The parameter of id checked against T: a result code, and its live slot when 0.
template <class T> int FindTypedParameter(const Animator::KinetraDataSet& set, int id, UInt32& slot)
{
    // Callers must have checked IsInitialize, since the constant and the controller memory are
    // dereferenced without a test.
    const kinetra::ValueArrayConstant* constant = set.m_ControllerConstant->m_Values.Get();
    const int index = kinetra::FindValueIndex(constant, (UInt32)id);
    if (index == -1)
        return Animator::kParamNotFound;
    // Two indices are in play: index is the position in the parameter table, m_Index the position
    // in the array of that type. The fifth parameter, if it is the second float, has index 4 and
    // slot 1.
    const kinetra::ValueConstant& parameter = constant->m_ValueArray[index];
    if (!TypeAccepts<T>(parameter.m_Type))
        return Animator::kParamTypeMismatch;
    // A constant whose slot lies outside the live array names nothing there.
    if (parameter.m_Index >= TypedCount<T>(*set.m_AvatarMemory->m_ControllerMemory->m_Values))
        return Animator::kParamNotFound;
    slot = parameter.m_Index;
    return Animator::kParamAccessOk;
}
} // namespace

// The checks run in a fixed order that decides which code is returned: playback, not initialized,
// not found, driven by a curve, then type mismatch. Nothing is written unless all of them pass.
template <class T> int Animator::SetValue(int id, T value)
{
    if (IsPlayingBackOrReversed())
        return kParamAnimatorPlayingBack;
    if (!IsInitialize())
        return kParamAnimatorUninitialized;
    // Found and driven by a curve comes before a type mismatch.
    const int driven = ParameterControlledByCurve(id);
    if (driven != kParamAccessOk)
        return driven;
    UInt32 slot = 0;
    const int result = FindTypedParameter<T>(m_EvaluationDataSet, id, slot);
    if (result == kParamAccessOk)
        TypedSlot<T>(*m_EvaluationDataSet.m_AvatarMemory->m_ControllerMemory->m_Values, slot) = value;
    return result;
}

// The output is set to 0 or false first, so a caller that ignores the result code still reads a
// defined value. Playback and curves block only writes, so a curve-driven parameter can be read.
template <class T> int Animator::GetValue(int id, T& value) const
{
    value = T();
    const KinetraDataSet& set = m_EvaluationDataSet;
    if (set.m_GenericBindingConstant == nullptr || !IsInitialize())
        return kParamAnimatorUninitialized;
    UInt32 slot = 0;
    const int result = FindTypedParameter<T>(set, id, slot);
    if (result == kParamAccessOk)
        value = (T)TypedSlot<T>(*set.m_AvatarMemory->m_ControllerMemory->m_Values, slot);
    return result;
}

int Animator::SetFloat(int id, float value)
{
    return SetValue(id, value);
}
int Animator::SetInteger(int id, int value)
{
    return SetValue(id, value);
}
int Animator::SetBool(int id, bool value)
{
    return SetValue(id, value);
}

// Moves the live value part of the way towards the target and writes it back. The damper is a
// local, so the parameter itself is the only state carried from one call to the next. A dampTime
// of 0 or less writes the target at once.
int Animator::SetFloatDamp(int id, float value, float dampTime, float deltaTime)
{
    if (dampTime > 0.0f)
    {
        kinetra::dynamics::ScalDamp damp;
        damp.m_DampTime = dampTime;
        // The result code is dropped on purpose of the damping start: a failed read leaves 0 to
        // start from, and the code returned to the caller is that of the write.
        GetValue(id, damp.m_Value);
        damp.Evaluate(value, deltaTime);
        value = damp.m_Value;
    }
    return SetValue(id, value);
}

// The unnamed flag has no effect on the result.
int Animator::GetFloat(int id, float& value, bool) const
{
    // The sampling data set arrives with sampling; until then both read the evaluation set.
    return GetValue(id, value);
}
int Animator::GetBool(int id, bool& value) const
{
    return GetValue(id, value);
}
int Animator::GetInteger(int id, int& value) const
{
    return GetValue(id, value);
}

// Besides the curve test this reports an uninitialized Animator and an unknown id, which SetValue
// relies on to return those codes early.
int Animator::ParameterControlledByCurve(int id) const
{
    if (!IsInitialize())
        return kParamAnimatorUninitialized;
    const KinetraDataSet& set = m_EvaluationDataSet;
    const int index = kinetra::FindValueIndex(set.m_ControllerConstant->m_Values.Get(), (UInt32)id);
    if (index == -1)
        return kParamNotFound;
    const kinetra::animation::ControllerBindingConstant* binding =
        set.m_GenericBindingConstant != nullptr ? set.m_GenericBindingConstant->controllerBindingConstant : nullptr;
    const kinetra::animation::AnimationSet* animationSet = binding != nullptr ? binding->m_AnimationSet : nullptr;
    // The array runs parallel to the parameter table, so it is read with the table position and
    // not the typed slot; an entry other than -1 marks a driven parameter. A missing binding, set
    // or array, or a position past its count, means not driven.
    if (animationSet != nullptr && animationSet->m_AdditionalIndexArray != nullptr &&
        (UInt32)index < animationSet->m_AdditionalCount && animationSet->m_AdditionalIndexArray[index] != -1)
        return kParamDrivenByCurve;
    return kParamAccessOk;
}

// Tests the id alone, so a parameter of any type counts.
bool Animator::HasParameter(int id) const
{
    return IsInitialize() &&
           kinetra::FindValueIndex(m_EvaluationDataSet.m_ControllerConstant->m_Values.Get(), (UInt32)id) != -1;
}

// Lists the parameters in table order with their default values, not the live ones. The list is
// empty before initialization, and names are empty when there is no controller to look them up in.
std::vector<AnimatorControllerParameter> Animator::GetParameters() const
{
    std::vector<AnimatorControllerParameter> parameters;
    if (!IsInitialize())
        return parameters;
    const kinetra::animation::ControllerConstant& constant = *m_EvaluationDataSet.m_ControllerConstant;
    const kinetra::ValueArrayConstant* values = constant.m_Values.Get();
    const kinetra::ValueArray* defaults = constant.m_DefaultValues.Get();
    if (values == nullptr)
        return parameters;
    const RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    parameters.reserve(values->m_Count);
    for (UInt32 i = 0; i < values->m_Count; ++i)
    {
        const kinetra::ValueConstant& entry = values->m_ValueArray[i];
        float defaultFloat = 0.0f;
        int defaultInt = 0;
        bool defaultBool = false;
        // A trigger keeps false; slots outside the defaults keep theirs.
        if (defaults != nullptr)
        {
            // Each slot is compared with the count of its own type: a float with m_Index 3 in
            // defaults holding three floats is out of range and keeps 0.
            if (entry.m_Type == kinetra::kBoolType && entry.m_Index < defaults->m_BoolCount)
                defaultBool = defaults->m_BoolValues[entry.m_Index];
            else if (entry.m_Type == kinetra::kInt32Type && entry.m_Index < defaults->m_IntCount)
                defaultInt = defaults->m_IntValues[entry.m_Index];
            else if (entry.m_Type == kinetra::kFloatType && entry.m_Index < defaults->m_FloatCount)
                defaultFloat = defaults->m_FloatValues[entry.m_Index];
        }
        parameters.emplace_back();
        parameters.back().Assign(controller != nullptr ? controller->StringFromID(entry.m_ID) : std::string(),
                                 (int)entry.m_Type, defaultFloat, defaultInt, defaultBool);
    }
    return parameters;
}

std::string Animator::ResolveHash(int id) const
{
    // Without a controller there is no table of names.
    const RuntimeAnimatorController* controller = GetRuntimeAnimatorController();
    // The cast keeps the bits of the hash, so an id of -1 is looked up as 4294967295.
    return controller != nullptr ? controller->StringFromID((unsigned int)id) : std::string();
}

// Only these three codes have a text; success, playback and an uninitialized Animator all give an
// empty string.
std::string Animator::ParameterWarning(int result, const std::string& name)
{
    switch (result)
    {
    case kParamTypeMismatch:
        return Format("Parameter type '%s' does not match.", name.c_str());
    case kParamNotFound:
        return Format("Parameter '%s' does not exist.", name.c_str());
    case kParamDrivenByCurve:
        return Format("Parameter '%s' is controlled by a curve.", name.c_str());
    default:
        return std::string();
    }
}

// The id stands in for the name, so an unknown id of 42 reads "Parameter 'Hash 42' does not
// exist."
void Animator::ValidateParameterID(int result, int id) const
{
    ValidateParameterString(result, Format("Hash %d", id));
}

void Animator::ValidateParameterString(int result, const std::string& name) const
{
    if (result != kParamAccessOk)
        WarningStringIfLoggingActive(ParameterWarning(result, name));
}
