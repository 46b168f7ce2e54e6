/*
 * Checks the conversion of human descriptions between their managed record and the native
 * HumanDescription, and the avatar building that scripts start. A managed sample method returns a
 * boxed record, Unboxed views it in place, and HumanDescriptionFromMono fills a native object from
 * it. The round trip then writes that object into a new managed record and has managed code
 * describe it as text. Each test calls LoadedMonoManager before it calls into a sample class.
 */
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/HumanDescription.h"

#include "Tests/Runtime/Mono/ScriptingRuntimeFixture.h"

#include <gtest/gtest.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

namespace
{
using HumanDescriptionTests = ScriptingRuntimeTest;

// The reference points into the managed object and copies nothing, so it is valid only while that
// object lives.
const MonoHumanDescription& Unboxed(MonoObject* boxed)
{
    return *static_cast<const MonoHumanDescription*>(mono_object_unbox(boxed));
}

TEST_F(HumanDescriptionTests, NullArraysGiveEmptyListsAndTheParametersCome)
{
    LoadedMonoManager();
    MonoObject* boxed = CallStatic("HumanDescriptionSamples", "WithoutArrays");
    ASSERT_NE(nullptr, boxed);
    HumanDescription description;
    // The lists and the name are filled first, so that a list the conversion clears can be told
    // from one it never touches.
    description.m_Human.resize(3);
    description.m_Skeleton.resize(2);
    description.m_RootMotionBoneName = "Kept";
    HumanDescriptionFromMono(Unboxed(boxed), description);
    EXPECT_TRUE(description.m_Human.empty());
    EXPECT_TRUE(description.m_Skeleton.empty());
    // The order matters: the sample numbers the parameters 1 to 7, so m_ForeArmTwist must read 2
    // and m_FeetSpacing 7, and two swapped fields would show.
    const float parameters[] = {description.m_ArmTwist,      description.m_ForeArmTwist,
                                description.m_UpperLegTwist, description.m_LegTwist,
                                description.m_ArmStretch,    description.m_LegStretch,
                                description.m_FeetSpacing};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(i + 1.0f, parameters[i]) << i;
    EXPECT_EQ("Kept", description.m_RootMotionBoneName);
}

TEST_F(HumanDescriptionTests, BonesAndLimitsCrossBothWays)
{
    LoadedMonoManager();
    MonoObject* boxed = CallStatic("HumanDescriptionSamples", "Full");
    ASSERT_NE(nullptr, boxed);
    HumanDescription description;
    HumanDescriptionFromMono(Unboxed(boxed), description);
    ASSERT_EQ(3u, description.m_Human.size());
    ASSERT_EQ(1u, description.m_Skeleton.size());
    // useDefaultValues 0, 1, 2: only exactly 1 keeps the model's limits.
    const bool modified[] = {true, false, true};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(modified[i], description.m_Human[(size_t)i].m_Limit.m_Modified) << i;
    // The literal is split because a hex escape takes in every hex digit after it, and the f of
    // "fte" is one.
    EXPECT_EQ("H\xC3\xBC"
              "fte",
              description.m_Human[0].m_BoneName);
    EXPECT_EQ("Hips", description.m_Human[0].m_HumanName);
    EXPECT_EQ("", description.m_Human[2].m_BoneName); // a null name
    EXPECT_EQ(-30.0f, description.m_Human[0].m_Limit.m_Min.z);
    EXPECT_EQ(3.0f, description.m_Human[0].m_Limit.m_Value.z);
    EXPECT_EQ(0.25f, description.m_Human[0].m_Limit.m_Length);
    const SkeletonBone& bone = description.m_Skeleton[0];
    EXPECT_EQ("Wurzel\xE2\x82\xAC", bone.m_Name);
    EXPECT_TRUE(bone.m_TransformModified); // from 5
    EXPECT_EQ(2.0f, bone.m_Position.y);
    EXPECT_EQ(0.8f, bone.m_Rotation.w);
    EXPECT_EQ(2.0f, bone.m_Scale.x);

    // Back to a new managed record: the same texts, flags as 0 or 1.
    MonoObject* back = mono_object_new(mono_domain_get(), mono_object_get_class(boxed));
    // mono_object_new runs no constructor and leaves the fields zero, so what Describe reports
    // below was written by this call.
    ASSERT_TRUE(
        HumanDescriptionToMono(description, *static_cast<MonoHumanDescription*>(mono_object_unbox(back))));
    // The text opens with the two list sizes. The third bone's flag was 2 and returns as 0, since
    // the native side keeps only a bool; the skeleton's 5 returns as 1. The null name comes back
    // as empty text, hence the two spaces before Head.
    EXPECT_EQ("3 1 | H\xC3\xBC"
              "fte Hips 0 -30 0.25 | Knie LeftLowerLeg 1 -30 0.25 |  Head 0 -30 0.25"
              " | Wurzel\xE2\x82\xAC 2 0.8 2 1 | 1 7",
              CallStaticForString("HumanDescriptionSamples", "Describe", {mono_object_unbox(back)}));
}

TEST_F(HumanDescriptionTests, ScriptsBuildGenericAvatarsAndLogWhatFails)
{
    LoadedMonoManager();
    ConsoleRecording console;
    EXPECT_EQ("False True False True", CallStaticForString("HumanDescriptionSamples", "Generic"));
    bool logged = false;
    for (const ConsoleRecording::Entry& entry : ConsoleRecording::s_Entries)
        logged =
            logged || entry.text.find("AvatarBuilder 'Stage': Cannot find root motion transform 'Nowhere'") !=
                          std::string::npos;
    EXPECT_TRUE(logged);

    // A missing game object raises, after the avatar was made.
    std::vector<Object*> before, after;
    // Avatars are counted before and after, so those left by other tests do not disturb the
    // result.
    Object::FindObjectsOfType(Avatar::GetClassIDStatic(), &before);
    EXPECT_EQ("NullReferenceException", CallStaticForString("HumanDescriptionSamples", "NullGameObject"));
    Object::FindObjectsOfType(Avatar::GetClassIDStatic(), &after);
    EXPECT_EQ(before.size() + 1, after.size());
}
} // namespace
