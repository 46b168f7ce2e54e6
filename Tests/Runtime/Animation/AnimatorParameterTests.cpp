/*
 * Checks the answers an Animator gives to parameter calls, which are plain numbers: 0 done, 1
 * wrong type, 2 no such parameter, 3 not initialised, 4 driven by a curve, 5 playing back. The
 * Animator tests build a controller, attach it with MakeMover, then address parameters by the hash
 * that ID makes of their names. Their "Bare" Animator gets no controller and shows what an
 * uninitialised one answers. The last two tests need no Animator: one works on a lone parameter
 * object and the errors it logs, the other on the static warning texts.
 */
#include "Tests/Runtime/Animation/AnimatorPlayFixture.h"

#include <algorithm>

namespace
{
using playfixture::ID;
using AnimatorParameterTests = AnimatorPlayFixture;

// Each check in order: playback, not initialised, not found, curve-driven, type.
TEST_F(AnimatorParameterTests, SettersAnswerTheFirstFailingCheck)
{
    // The curve is needed for answer 4: without it "Driven" is an ordinary float parameter.
    AnimatorController& controller = MakeSlideController(true);
    Animator& animator = MakeMover(controller);
    Animator& bare = MakeAnimator("Bare");
    ASSERT_TRUE(animator.IsInitialize());
    struct Case
    {
        Animator* animator;
        int recorderMode;
        float speed;
        const char* name;
        int expected;
    };
    // Several rows fail more than one check, which is what proves the order. "Nothing" during
    // playback gives 5 and not 2, and the bare Animator gives 3 in mode 0 but 5 in mode 1. Mode 2
    // counts as playback when the speed is negative: "F" gives 5 at speed -1 and 0 at speed 1.
    const Case cases[] = {
        {&animator, 1, 1.0f, "Nothing", 5},  {&animator, 2, -1.0f, "F", 5}, {&bare, 0, 1.0f, "F", 3},
        {&bare, 1, 1.0f, "F", 5},            {&animator, 0, 1.0f, "Nothing", 2}, {&animator, 0, 1.0f, "Driven", 4},
        {&animator, 0, 1.0f, "I", 1},        {&animator, 0, 1.0f, "F", 0},       {&animator, 2, 1.0f, "F", 0},
    };
    for (const Case& c : cases)
    {
        c.animator->SetRecorderMode(c.recorderMode);
        c.animator->SetSpeed(c.speed);
        EXPECT_EQ(c.expected, c.animator->SetFloat(ID(c.name), 2.5f)) << c.name << " mode " << c.recorderMode;
        // Mode and speed go back to normal after the call, so that the reads below the loop are
        // not made in a playback state.
        c.animator->SetRecorderMode(0);
        c.animator->SetSpeed(1.0f);
    }
    float value = -1;
    EXPECT_EQ(0, animator.GetFloat(ID("F"), value));
    // 2.5 was written by the rows that expect 0; the refused rows left no other value behind.
    EXPECT_EQ(2.5f, value);
    // Reading a curve-driven parameter works; the script-facing check says 4.
    EXPECT_EQ(0, animator.GetFloat(ID("Driven"), value));
    EXPECT_EQ(4, animator.ParameterControlledByCurve(ID("Driven")));
    EXPECT_EQ(0, animator.ParameterControlledByCurve(ID("F")));
    EXPECT_EQ(2, animator.ParameterControlledByCurve(ID("Nothing")));
    EXPECT_EQ(3, bare.ParameterControlledByCurve(ID("F")));
    EXPECT_EQ(3, bare.GetFloat(ID("F"), value));
    EXPECT_EQ(0.0f, value);
}

TEST_F(AnimatorParameterTests, BoolsAndTriggersShareTheirSettersAndTypesAreKept)
{
    AnimatorController& controller = MakeSlideController();
    Animator& animator = MakeMover(controller);
    bool flag = false;
    // T is a trigger and B a bool, and both setters take either one. Only the stored value differs
    // afterwards, not the answer.
    EXPECT_EQ(0, animator.SetBool(ID("T"), true));
    EXPECT_EQ(0, animator.GetBool(ID("T"), flag));
    EXPECT_TRUE(flag);
    EXPECT_EQ(0, animator.ResetTrigger(ID("T")));
    EXPECT_EQ(0, animator.SetTrigger(ID("B")));
    EXPECT_EQ(0, animator.GetBool(ID("B"), flag));
    EXPECT_TRUE(flag);
    // T is still false from ResetTrigger although B was just set, so the two have separate slots.
    EXPECT_EQ(0, animator.GetBool(ID("T"), flag));
    EXPECT_FALSE(flag);
    // An int refuses a float and keeps its value; a wrong-typed read gives 0.
    EXPECT_EQ(0, animator.SetInteger(ID("I"), 7));
    EXPECT_EQ(1, animator.SetFloat(ID("I"), 2.0f));
    int number = 0;
    EXPECT_EQ(0, animator.GetInteger(ID("I"), number));
    EXPECT_EQ(7, number);
    // Starting from -1 shows that the refused read really writes 0 and does not leave the variable
    // alone.
    float value = -1;
    EXPECT_EQ(1, animator.GetFloat(ID("I"), value));
    EXPECT_EQ(0.0f, value);
    EXPECT_TRUE(animator.HasParameter(ID("B")));
    EXPECT_FALSE(animator.HasParameter(ID("Nothing")));
    EXPECT_EQ("Driven", animator.ResolveHash(ID("Driven")));
    EXPECT_EQ("", MakeAnimator("Bare").ResolveHash(ID("Driven")));
}

TEST_F(AnimatorParameterTests, SetFloatDampMovesByTheDampedShare)
{
    AnimatorController& controller = MakeSlideController();
    Animator& animator = MakeMover(controller);
    float value = 0;
    // The last two arguments are the damping time and the time step. The results fit a share of
    // step / (damping + step): from 0 towards 10 that is 10 * 1 / (1 + 1) = 5. With no damping the
    // share is 1, so the next call covers the remaining 5 at once.
    EXPECT_EQ(0, animator.SetFloatDamp(ID("F"), 10.0f, 1.0f, 1.0f));
    animator.GetFloat(ID("F"), value);
    EXPECT_EQ(5.0f, value);
    EXPECT_EQ(0, animator.SetFloatDamp(ID("F"), 10.0f, 0.0f, 1.0f));
    animator.GetFloat(ID("F"), value);
    EXPECT_EQ(10.0f, value);
    // B is a bool, so the damped setter refuses it with the same type answer as SetFloat.
    EXPECT_EQ(1, animator.SetFloatDamp(ID("B"), 10.0f, 1.0f, 1.0f));
}

TEST_F(AnimatorParameterTests, TheParameterListNamesEachWithItsDefaultAndATriggerStaysFalse)
{
    AnimatorController& controller = MakeSlideController();
    kinetra::ValueArray& defaults = *const_cast<kinetra::ValueArray*>(controller.GetAsset()->m_DefaultValues.Get());
    defaults.m_FloatValues[0] = 1.5f;
    defaults.m_IntValues[0] = 7;
    defaults.m_BoolValues[0] = true;
    defaults.m_BoolValues[1] = true; // the trigger's
    Animator& animator = MakeMover(controller);
    const std::vector<AnimatorControllerParameter> parameters = animator.GetParameters();
    // Must stop the test on a wrong size, since the loop and the checks below index five entries.
    ASSERT_EQ(5u, parameters.size());
    const char* const names[] = {"F", "I", "B", "T", "Driven"};
    // Types in the order of names: 1 float, 3 int, 4 bool, 9 trigger. "Driven" is listed as a
    // float like F.
    const int types[] = {1, 3, 4, 9, 1};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(names[i], parameters[i].GetName());
        EXPECT_EQ(types[i], parameters[i].GetType());
        EXPECT_EQ(0, parameters[i].GetControllerInstanceID());
    }
    EXPECT_EQ(1.5f, parameters[0].GetDefaultFloat());
    EXPECT_EQ(7, parameters[1].GetDefaultInt());
    EXPECT_TRUE(parameters[2].GetDefaultBool());
    // Bool slot 1 holds true, yet a trigger is reported without it.
    EXPECT_FALSE(parameters[3].GetDefaultBool());
    EXPECT_TRUE(MakeAnimator("Bare").GetParameters().empty());
}

TEST_F(AnimatorParameterTests, DefaultsOfAnotherTypeAreRefusedWithTheirTexts)
{
    // A new parameter is neither int nor bool, so the first four calls are all refused. The type
    // becomes trigger only after SetDefaultBool, because a trigger would accept that call; the two
    // float calls are then refused for the trigger type.
    AnimatorControllerParameter parameter;
    parameter.SetDefaultInt(4);
    EXPECT_EQ(0, parameter.GetDefaultInt());
    EXPECT_FALSE(parameter.GetDefaultBool());
    parameter.SetDefaultBool(true);
    parameter.SetType(AnimatorControllerParameterTypeTrigger);
    parameter.SetDefaultFloat(2.0f);
    EXPECT_EQ(0.0f, parameter.GetDefaultFloat());
    for (const char* text :
         {"Can't set DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt",
          "Can't get DefaultInt for a Parameter that is not of type AnimatorControllerParameterTypeInt",
          "Can't get DefaultBool for a Parameter that is not of type AnimatorControllerParameterTypeBool or "
          "AnimatorControllerParameterTypeTrigger",
          "Can't set DefaultBool for a Parameter that is not of type AnimatorControllerParameterTypeBool or "
          "AnimatorControllerParameterTypeTrigger",
          "Can't set DefaultFloat for a Parameter that is not of type AnimatorControllerParameterTypeFloat",
          "Can't get DefaultFloat for a Parameter that is not of type AnimatorControllerParameterTypeFloat"})
        EXPECT_EQ(1, std::count_if(s_Errors.begin(), s_Errors.end(),
                                   [&](const std::string& e) { return e.find(text) != std::string::npos; }))
            << text;
    // A trigger does accept a bool default here, and logs nothing for it.
    parameter.SetDefaultBool(true);
    EXPECT_TRUE(parameter.GetDefaultBool());
    // Drops the errors this test provoked on purpose, so that they do not stay in the shared list.
    s_Errors.clear();
}

TEST(AnimatorParameterWarningTests, EachCodeHasItsText)
{
    EXPECT_EQ("Parameter type 'Hash 12' does not match.", Animator::ParameterWarning(1, "Hash 12"));
    EXPECT_EQ("Parameter 'Speed' does not exist.", Animator::ParameterWarning(2, "Speed"));
    EXPECT_EQ("Parameter 'Speed' is controlled by a curve.", Animator::ParameterWarning(4, "Speed"));
    // Codes 3 and 5, not initialised and playing back, have no text of their own.
    EXPECT_EQ("", Animator::ParameterWarning(3, "Speed"));
    EXPECT_EQ("", Animator::ParameterWarning(5, "Speed"));
}
} // namespace
