#pragma once

#include <string>

typedef std::string OrvexStr;

// One named value between -1 and 1 that games read by name: a pair of keys (or buttons) that
// push it with smoothing, the mouse's movement or scroll, or one joystick axis with a dead zone.
// The input manager owns the list, stores it (buttons by key name) and updates each axis once
// per frame. Main thread only.
class InputAxis
{
  public:
    enum
    {
        kAxisButton = 0,
        kAxisMouse = 1,
        kAxisJoystick = 2
    };

    InputAxis();
    explicit InputAxis(const OrvexStr& name);
    virtual ~InputAxis() {}

    // Presets; each changes only the fields it names.
    void MakeAnalogKey(int positive, int negative, int altPositive, int altNegative);
    void MakeButton(int positive, int altPositive);
    void MakeMouse(int mouseAxis);
    void MakeJoystick(int joystickAxis);

    // Advances the axis by the frame's delta time from the input manager's state.
    virtual void Update();
    // Moves the value towards 0 by gravity * dt without crossing it.
    void DoGravity(float dt);
    // The unsmoothed reading for key axes; the (dead-zoned, scaled) value otherwise.
    float GetValueRaw() const { return type == kAxisButton ? rawValue : value; }
    float GetValue() const { return value; }
    // The label of one direction for the key-binding dialog.
    OrvexStr GetDescriptiveName(bool negative) const;
    const OrvexStr& GetName() const { return m_Name; }
    // Value and raw value back to 0.
    void Reset()
    {
        value = 0.0f;
        rawValue = 0.0f;
    }

    static const char* GetTypeString() { return "InputAxis"; }
    // Version 3; buttons go by their key names.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    OrvexStr m_Name;
    OrvexStr descriptiveName;
    OrvexStr descriptiveNegativeName;
    int positiveButton;
    int negativeButton;
    int altPositiveButton;
    int altNegativeButton;
    int joyNum; // 0 any joystick, 1 to 11 one joystick
    int type;
    float value;    // run time only
    float rawValue; // run time only
    int axis;
    float gravity;
    float dead;
    float sensitivity;
    bool snap;
    bool invert;
};
