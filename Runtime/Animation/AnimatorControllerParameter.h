#pragma once

// The description of one controller parameter as scripts see it: name, type and default. Setters
// that change it tell the controller it names, whose Animators then rebuild.

#include "Runtime/Utilities/Types.h"

#include <string>

class AnimatorController;

enum AnimatorControllerParameterType
{
    AnimatorControllerParameterTypeFloat = 1,
    AnimatorControllerParameterTypeInt = 3,
    AnimatorControllerParameterTypeBool = 4,
    AnimatorControllerParameterTypeTrigger = 9,
};

class AnimatorControllerParameter
{
  public:
    AnimatorControllerParameter();

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name);
    int GetType() const { return m_Type; }
    void SetType(int type);
    float GetDefaultFloat() const;
    void SetDefaultFloat(float value);
    int GetDefaultInt() const;
    void SetDefaultInt(int value);
    bool GetDefaultBool() const;
    void SetDefaultBool(bool value);
    int GetControllerInstanceID() const { return m_Controller; }
    void SetController(AnimatorController* controller);

    // Whole-record copies for the parameter list: no invalidation.
    void Assign(const std::string& name, int type, float defaultFloat, int defaultInt, bool defaultBool);

  private:
    void InvalidateController();

    std::string m_Name;
    int m_Type;
    float m_DefaultFloat;
    int m_DefaultInt;
    bool m_DefaultBool;
    int m_Controller; // PPtr<AnimatorController> by instance ID; 0 none
};
