/*
 * Checks a single input axis: its presets, the smoothing of key axes over frames, the component a
 * mouse axis reads and the labels shown to users. Smoothing needs the manager, so the tests put
 * one axis in its list, set key or mouse state and run frames of 1/60 s. They then read the axis
 * in the list, whose value carries over from frame to frame.
 */
#include "Tests/Runtime/Input/InputManagerTestFixture.h"

namespace
{
class InputAxisTest : public InputManagerTest
{
  protected:
    // A key axis of the manager's list, alone so that queries see only it.
    InputAxis& Only(const InputAxis& axis)
    {
        // The list stores a copy, so changes must go through the returned reference and not the
        // argument. The reference holds until the list is next reassigned or resized.
        Input().GetAxes().assign(1, axis);
        return Input().GetAxes()[0];
    }
};

TEST_F(InputAxisTest, Presets)
{
    InputAxis axis("A");
    EXPECT_EQ(0.001f, axis.dead);
    EXPECT_EQ(0.1f, axis.sensitivity);
    axis.dead = 0.5f;
    // The arguments are the positive, negative, alternative positive and alternative negative
    // button. The presets run on one axis in turn to show what each resets and what it leaves from
    // the one before.
    axis.MakeAnalogKey(1, 2, 3, 4);
    EXPECT_EQ(3.0f, axis.sensitivity);
    EXPECT_EQ(3.0f, axis.gravity);
    EXPECT_TRUE(axis.snap);
    EXPECT_EQ(0.5f, axis.dead); // untouched
    // A button has no negative side, so the codes 2 and 4 set by the key preset must be cleared.
    axis.MakeButton(5, 6);
    EXPECT_EQ(0, axis.negativeButton);
    EXPECT_EQ(0, axis.altNegativeButton);
    EXPECT_EQ(6, axis.altPositiveButton);
    EXPECT_FALSE(axis.snap);
    // Set before both presets on purpose: the mouse preset keeps the inversion, the joystick
    // preset clears it.
    axis.invert = true;
    axis.MakeMouse(3);
    EXPECT_EQ(0.0f, axis.dead);
    EXPECT_TRUE(axis.invert);
    axis.MakeJoystick(4);
    EXPECT_FALSE(axis.invert);
    EXPECT_EQ(0.19f, axis.dead);
    EXPECT_EQ(InputAxis::kAxisJoystick, axis.type);
}

TEST_F(InputAxisTest, KeyAxisSmoothing)
{
    InputAxis analog("H");
    analog.MakeAnalogKey(StringToKey("right"), StringToKey("left"), 0, 0);
    InputAxis& axis = Only(analog);
    const int right = StringToKey("right"), left = StringToKey("left");

    // Snap: the opposite direction first jumps to 0.
    Input().SetKeyState(right, true);
    // Sensitivity 3 at 1/60 s moves the value by 0.05 a frame, so 20 frames reach 1 and the other
    // 10 show that it stops there.
    Frame(30);
    EXPECT_EQ(1.0f, axis.value);
    // Written straight into the axis to start from a value between the ends. The first frame with
    // the left key goes from 0.8 to 0 and no further; the second takes the normal step to -0.05.
    axis.value = 0.8f;
    Input().SetKeyState(right, false);
    Input().SetKeyState(left, true);
    Frame();
    EXPECT_EQ(0.0f, axis.value);
    Frame();
    EXPECT_NEAR(-0.05f, axis.value, 1e-6f);

    // Both directions freeze the value and report a raw 0.
    Input().SetKeyState(right, true);
    Frame(3);
    EXPECT_NEAR(-0.05f, axis.value, 1e-6f);
    EXPECT_EQ(0.0f, axis.rawValue);
    Input().SetKeyState(left, false);
    Input().SetKeyState(right, false);

    // Without snap the positive push adds gravity too while the value is negative.
    axis.snap = false;
    // One frame adds 0.05 for sensitivity and 0.05 for gravity, so -0.5 becomes -0.4. Snap has to
    // be off, or the value would jump to 0.
    axis.value = -0.5f;
    Input().SetKeyState(right, true);
    Frame();
    EXPECT_NEAR(-0.5f + 0.1f, axis.value, 1e-6f);

    // A frame delta of 0 holds key axes still.
    GetManualGameTime().SetDeltaTime(0.0f);
    Frame(5);
    EXPECT_NEAR(-0.4f, axis.value, 1e-6f);
}

TEST_F(InputAxisTest, MouseAxesReadTheirComponent)
{
    struct Case
    {
        int axis;       // the axis field
        float expected; // value with sensitivity 0.1
    };
    // Axis 2 reads delta 3 and axis 3 reads delta 2, so the two are swapped: 40 * 0.1 gives 4 and
    // 30 * 0.1 gives 3. Numbers above 3, such as 7, read the same delta as axis 2.
    for (const Case& c : {Case{0, 1.0f}, Case{1, 2.0f}, Case{2, 4.0f}, Case{3, 3.0f}, Case{7, 4.0f}})
    {
        InputAxis mouse("M");
        mouse.MakeMouse(c.axis);
        InputAxis& axis = Only(mouse);
        const float delta[] = {10, 20, 30, 40};
        for (int i = 0; i < 4; ++i)
            Input().SetMouseDelta(i, delta[i]);
        GetManualGameTime().SetDeltaTime(0.0f); // mouse axes ignore the frame time
        // Only the processing half of a frame runs, because the end of a frame clears the mouse
        // deltas.
        Input().ProcessInput();
        EXPECT_NEAR(c.expected, axis.value, 1e-6f) << c.axis;
        EXPECT_NEAR(c.expected, axis.GetValueRaw(), 1e-6f) << c.axis;
        // The rawValue field holds the delta before sensitivity, whereas GetValueRaw returns the
        // scaled value. The index expression repeats the swap of 2 and 3.
        EXPECT_EQ(delta[c.axis == 3 ? 2 : c.axis >= 2 ? 3 : c.axis], axis.rawValue);
    }
}

TEST_F(InputAxisTest, DescriptiveNames)
{
    struct Case
    {
        const char* descriptive;         // descriptiveName
        const char* negativeDescriptive; // descriptiveNegativeName
        int negativeButton;
        const char* positive; // expected labels
        const char* negative;
    };
    // The positive label drops its "(+)" when there is no negative button or when both descriptive
    // names are given. The negative label falls back to the positive name with "(-)", even without
    // a negative button.
    const Case cases[] = {
        {"", "", 276, "Horizontal (+)", "Horizontal (-)"},
        {"", "", 0, "Horizontal", "Horizontal (-)"},
        {"Right", "", 276, "Right (+)", "Right (-)"},
        {"Right", "Left", 276, "Right", "Left"},
        {"Right", "", 0, "Right", "Right (-)"},
        {"", "Left", 276, "Horizontal (+)", "Left"},
    };
    for (const Case& c : cases)
    {
        InputAxis axis("Horizontal");
        axis.descriptiveName = c.descriptive;
        axis.descriptiveNegativeName = c.negativeDescriptive;
        axis.negativeButton = c.negativeButton;
        EXPECT_EQ(c.positive, axis.GetDescriptiveName(false));
        EXPECT_EQ(c.negative, axis.GetDescriptiveName(true));
    }
}
} // namespace
