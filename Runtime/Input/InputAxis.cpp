/*
 * Computes the value of one named input axis from the input manager's state. Update picks one of
 * three sources by type: a joystick position, the mouse movement or a pair of keys. Key axes build
 * on their previous value, while the other two are computed afresh. The presets fill in the fields
 * that Update reads, and inversion is applied last.
 */
#include "Runtime/Input/InputAxis.h"

#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/GameTime.h"

InputAxis::InputAxis()
    : positiveButton(0)
    , negativeButton(0)
    , altPositiveButton(0)
    , altNegativeButton(0)
    , joyNum(0)
    , type(kAxisButton)
    , value(0.0f)
    , rawValue(0.0f)
    , axis(0)
    , gravity(0.0f)
    , dead(0.001f)
    , sensitivity(0.1f)
    , snap(false)
    , invert(false)
{
}

InputAxis::InputAxis(const OrvexStr& name)
    : InputAxis()
{
    m_Name = name;
}

void InputAxis::MakeAnalogKey(int positive, int negative, int altPositive, int altNegative)
{
    positiveButton = positive;
    negativeButton = negative;
    altPositiveButton = altPositive;
    altNegativeButton = altNegative;
    type = kAxisButton;
    // At 3 per second and a frame of 0.02 s the value moves 0.06 a frame, so it takes 17 frames to
    // reach 1.
    sensitivity = 3.0f;
    gravity = 3.0f;
    snap = true;
}

void InputAxis::MakeButton(int positive, int altPositive)
{
    positiveButton = positive;
    altPositiveButton = altPositive;
    negativeButton = 0;
    altNegativeButton = 0;
    type = kAxisButton;
    // With 1000 per second a frame of 0.016 s would add 16, which Update clamps to 1. The button
    // thus reaches full value in one frame and falls back as fast.
    sensitivity = 1000.0f;
    gravity = 1000.0f;
    snap = false;
}

void InputAxis::MakeMouse(int mouseAxis)
{
    type = kAxisMouse;
    axis = mouseAxis;
    dead = 0.0f;
    sensitivity = 0.1f;
}

void InputAxis::MakeJoystick(int joystickAxis)
{
    type = kAxisJoystick;
    axis = joystickAxis;
    sensitivity = 1.0f;
    dead = 0.19f;
    gravity = 0.0f;
    snap = false;
    invert = false;
}

void InputAxis::DoGravity(float dt)
{
    if (gravity == 0.0f)
        return;
    if (value > 0.0f)
    {
        value -= gravity * dt;
        if (value < 0.0f)
            value = 0.0f;
    }
    else if (value < 0.0f)
    {
        value += gravity * dt;
        if (value > 0.0f)
            value = 0.0f;
    }
}

void InputAxis::Update()
{
    // The value was stored negated by the previous update.
    if (invert)
        value = -value;

    InputManager& input = GetInputManager();
    if (type == kAxisJoystick)
    {
        const float r = input.GetJoystickPosition(joyNum, axis);
        rawValue = r;
        // The dead zone applies after scaling, and the rest is stretched so that the value starts
        // from 0 at its edge. With dead 0.19, a scaled 0.595 gives (0.595 - 0.19) / 0.81 = 0.5.
        const float v = r * sensitivity;
        if (v > 1.0f)
            value = 1.0f;
        else if (v < -1.0f)
            value = -1.0f;
        else if (v > -dead && v < dead)
            value = 0.0f;
        else if (v > 0.0f)
            value = (v - dead) / (1.0f - dead);
        else
            value = -((-v - dead) / (1.0f - dead));
    }
    else if (type == kAxisMouse)
    {
        const float* delta = input.GetMouseDelta();
        // Axis 3 reads the third element, and 2 or any other number the fourth.
        const float m = axis == 0 ? delta[0] : axis == 1 ? delta[1] : axis == 3 ? delta[2] : delta[3];
        rawValue = m;
        // The movement is already a per-frame amount, so no delta time is applied. Nor is there a
        // clamp: the value can leave the range -1 to 1.
        value = m * sensitivity;
    }
    else
    {
        const float dt = GetGameTime().deltaTime;
        const bool positive =
            input.IsKeyPressedOrDown(positiveButton) || input.IsKeyPressedOrDown(altPositiveButton);
        const bool negative =
            input.IsKeyPressedOrDown(negativeButton) || input.IsKeyPressedOrDown(altNegativeButton);
        rawValue = 0.0f;
        // Opposite keys cancel out: the raw value is 0 and the smoothed value stays where it was,
        // without gravity.
        if (positive && negative)
        {
        }
        else if (positive)
        {
            // Snapping spends this frame on the jump to 0, and the rise begins with the next one.
            // The raw value is 1 at once.
            if (snap && value < 0.0f)
                value = 0.0f;
            else
            {
                // While the value is on the opposite side, gravity helps. With both rates 3 and a
                // step of 0.1 s, -0.5 becomes -0.2 and then 0.1.
                value += sensitivity * dt;
                if (value < 0.0f)
                    value += gravity * dt;
            }
            if (value > 1.0f)
                value = 1.0f;
            rawValue = 1.0f;
        }
        else if (negative)
        {
            if (snap && value > 0.0f)
                value = 0.0f;
            else
            {
                value -= sensitivity * dt;
                if (value > 0.0f)
                    value -= gravity * dt;
            }
            if (value < -1.0f)
                value = -1.0f;
            rawValue = -1.0f;
        }
        else
            DoGravity(dt);
    }

    if (invert)
    {
        // Smoothing works on the value before inversion, so the start of Update undoes this step.
        // A stored -0.06 is taken as 0.06, rises to 0.12 and is stored as -0.12.
        value = -value;
        rawValue = -rawValue;
    }
}

// An explicit label wins. Otherwise a sign is added to the descriptive name, or to the axis name
// if that is empty: "Horizontal" with a negative button gives "Horizontal (+)" and "Horizontal
// (-)".
OrvexStr InputAxis::GetDescriptiveName(bool negative) const
{
    if (negative)
    {
        if (!descriptiveNegativeName.empty())
            return descriptiveNegativeName;
        return (descriptiveName.empty() ? m_Name : descriptiveName) + " (-)";
    }
    if (!descriptiveName.empty())
    {
        // The plus sign is left out when there is no negative direction to tell apart, or when
        // that direction has its own label.
        if (negativeButton == 0 || !descriptiveNegativeName.empty())
            return descriptiveName;
        return descriptiveName + " (+)";
    }
    if (negativeButton == 0)
        return m_Name;
    return m_Name + " (+)";
}
