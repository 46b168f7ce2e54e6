/*
 * Checks how single curves of a legacy clip are set, read, refused and removed by path, class,
 * script and property name. Set forwards to SetCurve, and the registered callback leaves an entry
 * in gSeen for each reported change. Modified returns the number of entries and empties the list,
 * so each count covers only the time since the previous call. Tests therefore also call it just to
 * discard what their setup caused.
 */
#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimationClipFixture.h"

namespace
{
class LegacyCurveEditingTests : public AnimationClipTest
{
  protected:
    void SetUp() override
    {
        AnimationClipTest::SetUp();
        // The clip starts with a muscle clip, so a test can see whether an edit drops it or leaves
        // it in place.
        clip = ClipWithMuscleClip("Edited");
        clip->SetLegacy(true);
        AnimationClip::SetDidModifyClipCallback(RecordDidModifyClip);
        ramp.AddKey(KeyframeTpl<float>(0, 1));
        ramp.AddKey(KeyframeTpl<float>(1, 3));
    }
    // The callbacks since the last call; the muscle clip dropped and the range stale with each.
    int Modified()
    {
        const int n = (int)gSeen.size();
        gSeen.clear();
        return n;
    }
    // A null curve asks for removal. Without a script argument the curve belongs to the null
    // script.
    void Set(const char* path, int classID, const char* property, const AnimationCurveTpl<float>* curve,
             PPtr<MonoScript> script = PPtr<MonoScript>())
    {
        clip->SetCurve(path, classID, script, property, curve);
    }
    AnimationClip* clip = nullptr;
    AnimationCurveTpl<float> ramp;
};

TEST_F(LegacyCurveEditingTests, ComponentsOfOneTransformPropertyFillOneRecord)
{
    AnimationCurveTpl<float> flat;
    flat.AddKey(KeyframeTpl<float>(0, 5));
    Set("Arm", 4, "localPosition.y", &ramp);
    EXPECT_EQ(1, Modified());
    EXPECT_EQ(nullptr, clip->GetRuntimeAsset());
    // An infinite start marks the cached range as stale, to be computed again.
    EXPECT_EQ(std::numeric_limits<float>::infinity(), clip->GetCachedRange().first);
    // Written with the m_ prefix this time, it still lands in the record that "localPosition.y"
    // created.
    Set("Arm", 4, "m_LocalPosition.x", &flat);
    ASSERT_EQ(1u, clip->GetPositionCurves().size());
    const AnimationCurveTpl<Vector3f>& position = clip->GetPositionCurves()[0].curve;
    ASSERT_EQ(2, position.GetKeyCount());
    // x comes from the flat curve, whose single key gives 5 at every time, y from the ramp's
    // second key, and z was never set and stays 0.
    EXPECT_EQ(Vector3f(5, 3, 0), position.GetKey(1).value);

    // Read back per component, only through the stored prefix; other names look for float curves.
    AnimationCurveTpl<float> out;
    ASSERT_TRUE(clip->GetCurve("Arm", 4, PPtr<MonoScript>(), "m_LocalPosition.y", &out));
    EXPECT_EQ(3, out.GetKey(1).value);
    EXPECT_FALSE(clip->GetCurve("Arm", 4, PPtr<MonoScript>(), "localPosition.y", &out));
    LogCapture log;
    // The property is known but q is not one of its components, and this case is also logged.
    EXPECT_FALSE(clip->GetCurve("Arm", 4, PPtr<MonoScript>(), "m_LocalPosition.q", &out));
    EXPECT_TRUE(log.Contains("Can't get curve because m_LocalPosition.q is not a valid Transform property.")) << log.All();

    // Rotation on a RectTransform is a rotation curve; its position is a float curve of that name.
    Set("Panel", 224, "m_LocalRotation.w", &ramp);
    Set("Panel", 224, "m_LocalPosition.x", &ramp);
    ASSERT_EQ(1u, clip->GetRotationCurves().size());
    EXPECT_EQ(3, clip->GetRotationCurves()[0].curve.GetKey(1).value.w);
    ASSERT_EQ(1u, clip->GetFloatCurves().size());
    EXPECT_EQ("m_LocalPosition.x", clip->GetFloatCurves()[0].attribute);
    EXPECT_EQ(224, clip->GetFloatCurves()[0].classID);
    AnimationCurveTpl<float> w;
    // The record was made through class 224. Once its path is changed to "Arm" it is found through
    // class 4 too, so the class does not tell rotation records apart.
    clip->GetRotationCurves()[0].path = "Arm";
    ASSERT_TRUE(clip->GetCurve("Arm", 4, PPtr<MonoScript>(), "m_LocalRotation.w", &w));
    EXPECT_EQ(2, w.GetKeyCount());
}

TEST_F(LegacyCurveEditingTests, RefusalsAndRemovals)
{
    // One call to Set with the message it must log. remove passes a null curve, and modified is
    // the number of change callbacks expected.
    struct Case
    {
        const char* name;
        bool legacy;
        int classID;
        const char* property;
        bool remove;
        const char* error;
        int modified;
    };
    // Only the last row reports a change, since its record is created before the component is
    // found to be invalid. The %s in its name must appear unchanged in the message, so the name
    // may not be used as a format string.
    const Case cases[] = {
        {"not legacy", false, 4, "m_LocalScale.x", false,
         "Can't use AnimationClip::SetCurve at Runtime on non Legacy AnimationClips", 0},
        {"no component", true, -1, "m_LocalScale.x", false,
         "Can't assign curve because the type does not inherit from Component.", 0},
        {"rotation component", true, 4, "m_LocalRotation.x", true,
         "Can't remove individual animation rotation curve m_LocalRotation.x you must remove the entire animation curve "
         "with m_LocalRotation.",
         0},
        {"position component", true, 4, "localPosition.z", true,
         "Can't remove individual position animation curve localPosition.z you must remove the entire animation curve "
         "with m_LocalPosition.",
         0},
        {"scale component", true, 224, "m_LocalScale.y", true,
         "Can't remove individual scale animation curve m_LocalScale.y you must remove the entire animation curve with "
         "m_LocalScale.",
         0},
        {"bad component", true, 4, "m_LocalScale.%s", false, "Can't assign curve because m_LocalScale.%s is not a valid Transform property.",
         1},
    };
    for (const Case& c : cases)
    {
        clip->ClearCurves();
        // Empty curves are enough here: they give the refused removals a record that could be
        // lost, and the counts below show that it stayed.
        clip->AddRotationCurve(AnimationCurveTpl<Quaternionf>(), "Arm");
        clip->AddPositionCurve(AnimationCurveTpl<Vector3f>(), "Arm");
        clip->SetLegacy(c.legacy);
        // Discards the callbacks of the setup above, so that only the call under test is counted.
        Modified();
        LogCapture log;
        Set("Arm", c.classID, c.property, c.remove ? nullptr : &ramp);
        EXPECT_TRUE(log.Contains(c.error)) << c.name << ": " << log.All();
        EXPECT_EQ(c.modified, Modified()) << c.name;
        EXPECT_EQ(1u, clip->GetRotationCurves().size()) << c.name;
        EXPECT_EQ(1u, clip->GetPositionCurves().size()) << c.name;
    }
    // The bad component left an empty scale record for the path.
    ASSERT_EQ(1u, clip->GetScaleCurves().size());
    // The record was made by the last row; ClearCurves at the start of each round removed anything
    // older.
    EXPECT_EQ(0, clip->GetScaleCurves()[0].curve.GetKeyCount());

    // Whole properties and float curves are removed; a missing curve changes nothing.
    Set("Arm", 4, "localRotation", nullptr);
    // Naming the property without a component removes the whole rotation curve, with or without
    // the m_ prefix.
    EXPECT_TRUE(clip->GetRotationCurves().empty());
    EXPECT_EQ(1, Modified());
    Set("Arm", 4, "m_LocalRotation", nullptr);
    EXPECT_EQ(0, Modified());
    Set("Arm", 23, "material._Color.r", &ramp);
    Set("Arm", 23, "material._Color.r", &ramp); // the same four keys: replaced
    Set("Arm", 23, "material._Color.r", &ramp, PPtr<MonoScript>(9)); // another script: a second curve
    // Path, class, property and script together identify a float curve. The second call therefore
    // replaced the first curve, while the one with script 9 stands beside it.
    EXPECT_EQ(2u, clip->GetFloatCurves().size());
    Set("Arm", 23, "material._Color.r", nullptr);
    EXPECT_EQ(1u, clip->GetFloatCurves().size());
    // The removal named no script, so it matched only the curve with the null script.
    EXPECT_EQ(PPtr<MonoScript>(9), clip->GetFloatCurves()[0].script);
    // Three calls that set and one that removes; replacing a curve with an equal one still counts
    // as a change.
    EXPECT_EQ(4, Modified());

    // Unlike SetCurve, AddFloatCurve looks for no existing curve: the same keys twice give two
    // more entries, three in all, and no callback.
    clip->AddFloatCurve(ramp, "Arm", 23, "m_Alpha");
    clip->AddFloatCurve(ramp, "Arm", 23, "m_Alpha");
    EXPECT_EQ(3u, clip->GetFloatCurves().size());
    EXPECT_EQ(0, Modified());
}

TEST_F(LegacyCurveEditingTests, EnsuringContinuityOnlyCallsTheLegacyCallback)
{
    const Quaternionf q(0.5f, 0.5f, 0.5f, 0.5f);
    AnimationCurveTpl<Quaternionf> rotation;
    rotation.AddKey(KeyframeTpl<Quaternionf>(0, q));
    // q and -q are the same rotation but lie on opposite sides, so blending between the keys would
    // leave the short way. The middle key must therefore come back with its sign flipped, as q.
    rotation.AddKey(KeyframeTpl<Quaternionf>(1, -q));
    rotation.AddKey(KeyframeTpl<Quaternionf>(2, q));
    clip->AddRotationCurve(rotation, "Arm");
    clip->EnsureQuaternionContinuity();
    EXPECT_EQ(q, clip->GetRotationCurves()[0].curve.GetKey(1).value);
    // The whole list is compared, so adding the curve reported nothing and the continuity pass
    // exactly one entry.
    EXPECT_EQ(std::vector<std::string>{"callback clip 0"}, gSeen);
    // The runtime asset is still there, whereas SetCurve in the first test dropped it.
    EXPECT_NE(nullptr, clip->GetRuntimeAsset());
}
} // namespace
