/*
 * Keeps one parameter's name, type and three separate defaults, and notifies its controller only
 * when a stored value really changes. Each single-value setter compares first, then stores, then
 * calls InvalidateController, so the controller is told with the new value already in place. The
 * default accessors also check the type: on a mismatch they log an error, the getter returns zero
 * or false, and the setter leaves the field alone.
 */
#include "Runtime/Animation/AnimatorControllerParameter.h"

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

AnimatorControllerParameter::AnimatorControllerParameter()
    : m_Type(AnimatorControllerParameterTypeFloat)
    , m_DefaultFloat(0.0f)
    , m_DefaultInt(0)
    , m_DefaultBool(false)
    , m_Controller(0)
{
}

// Overwrites all three defaults whatever the type is, without the type checks of the single
// setters, and leaves m_Controller as it was.
void AnimatorControllerParameter::Assign(const std::string& name, int type, float defaultFloat, int defaultInt,
                                         bool defaultBool)
{
    m_Name = name;
    m_Type = type;
    m_DefaultFloat = defaultFloat;
    m_DefaultInt = defaultInt;
    m_DefaultBool = defaultBool;
}

void AnimatorControllerParameter::InvalidateController()
{
    // ID 0 means no controller, so a detached parameter can be edited with no one to tell.
    if (m_Controller == 0)
        return;
    // The ID is resolved at each change; one that no longer leads to an AnimatorController yields
    // null and the notice is dropped.
    if (AnimatorController* controller =
            dynamic_cast<AnimatorController*>(static_cast<Object*>(PPtr<Object>(m_Controller))))
        controller->OnInvalidateAnimatorController();
}

void AnimatorControllerParameter::SetName(const std::string& name)
{
    // Sizes are compared first, so memcmp never reads past the shorter name.
    if (m_Name.size() == name.size() && std::memcmp(m_Name.data(), name.data(), name.size()) == 0)
        return;
    m_Name = name;
    InvalidateController();
}

void AnimatorControllerParameter::SetType(int type)
{
    if (m_Type == type)
        return;
    // The defaults stay untouched: a float default of 2.5 is returned again after a switch to int
    // and back.
    m_Type = type;
    InvalidateController();
}

float AnimatorControllerParameter::GetDefaultFloat() const
{
    if (m_Type == AnimatorControllerParameterTypeFloat)
        return m_DefaultFloat;
    ErrorString("Can't get DefaultFloat for a Parameter that is not of type AnimatorControllerParameterTypeFloat");
    return 0.0f;
}

void AnimatorControllerParameter::SetDefaultFloat(float value)
{
    if (m_Type != AnimatorControllerParameterTypeFloat)
    {
        ErrorString("Can't set DefaultFloat for a Parameter that is not of type AnimatorControllerParameterTypeFloat");
        return;
    }
    // A NaN compares unequal and is stored.
    if (m_DefaultFloat == value)
        return;
    m_DefaultFloat = value;
    InvalidateController();
}

int AnimatorControllerParameter::GetDefaultInt() const
{
    if (m_Type == AnimatorControllerParameterTypeInt)
        return m_DefaultInt;
    ErrorString("Can't get DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt");
    return 0;
}

void AnimatorControllerParameter::SetDefaultInt(int value)
{
    if (m_Type != AnimatorControllerParameterTypeInt)
    {
        ErrorString("Can't set DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt");
        return;
    }
    if (m_DefaultInt == value)
        return;
    m_DefaultInt = value;
    InvalidateController();
}

bool AnimatorControllerParameter::GetDefaultBool() const
{
    // Bool and trigger share this one field, so switching between them keeps the default.
    if (m_Type == AnimatorControllerParameterTypeBool || m_Type == AnimatorControllerParameterTypeTrigger)
        return m_DefaultBool;
    ErrorString("Can't get DefaultBool for a Parameter that is not of type AnimatorControllerParameterTypeBool or "
                "AnimatorControllerParameterTypeTrigger");
    return false;
}

void AnimatorControllerParameter::SetDefaultBool(bool value)
{
    if (m_Type != AnimatorControllerParameterTypeBool && m_Type != AnimatorControllerParameterTypeTrigger)
    {
        ErrorString("Can't set DefaultBool for a Parameter that is not of type AnimatorControllerParameterTypeBool or "
                    "AnimatorControllerParameterTypeTrigger");
        return;
    }
    if (m_DefaultBool == value)
        return;
    m_DefaultBool = value;
    InvalidateController();
}

void AnimatorControllerParameter::SetController(AnimatorController* controller)
{
    m_Controller = controller != nullptr ? controller->GetInstanceID() : 0;
}
