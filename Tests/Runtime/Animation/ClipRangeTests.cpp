/*
 * Builds clips in code and checks what AnimationClip derives from them: time range, length,
 * speeds, looping, the human flag and binding statistics. Curves and events are written straight
 * through the clip's accessors, so ClipWasModified has to follow before a cached range is renewed.
 * Length comes from the range for a legacy clip and from the muscle clip in the non-legacy case
 * tested here.
 */
#include "Tests/Runtime/Animation/AnimationClipFixture.h"

#include <cmath>

namespace
{
using ClipRangeTests = AnimationClipTest;

AnimationClip::FloatCurve FloatCurve(int classID, const char* attribute, std::vector<float> times)
{
    AnimationClip::FloatCurve record;
    record.classID = classID;
    record.attribute = attribute;
    for (float time : times)
        record.curve.AddKey(KeyframeTpl<float>(time, 0));
    return record;
}

TEST_F(ClipRangeTests, TheRangeCoversKeysObjectKeysAndEvents)
{
    struct Case
    {
        const char* name;
        void (*fill)(AnimationClip&);
        float start, stop;
    };
    // With no key or event the range falls back to 0 to 1; a lone event gives a range of zero
    // length at its own time.
    const Case cases[] = {
        {"nothing", [](AnimationClip&) {}, 0, 1},
        {"one event", [](AnimationClip& c) { c.GetEvents().resize(1); c.GetEvents()[0].time = 2.5f; }, 2.5f, 2.5f},
        {"object keys at 30 fps",
         [](AnimationClip& c) {
             // The last object key is held for one frame, so the stop is 1 + 1/30, about 1.033.
             c.SetSampleRate(30);
             c.GetPPtrCurves().resize(1);
             c.GetPPtrCurves()[0].curve = {PPtrKeyframe{0, PPtr<Object>()}, PPtrKeyframe{1, PPtr<Object>()}};
         },
         0, 1 + 1.0f / 30},
        {"object keys at rate 0 add no frame",
         [](AnimationClip& c) {
             // A frame lasts 1 / rate, which has no finite value at 0, so the stop stays on the
             // key at 0.5.
             c.SetSampleRate(0);
             c.GetPPtrCurves().resize(1);
             c.GetPPtrCurves()[0].curve = {PPtrKeyframe{0.5f, PPtr<Object>()}};
         },
         0.5f, 0.5f},
        {"float keys and an empty rotation curve",
         [](AnimationClip& c) {
             c.GetFloatCurves().push_back(FloatCurve(23, "m_Enabled", {0.5f, 2.0f}));
             // A curve without keys must not pull the start down to 0.
             c.GetRotationCurves().resize(1);
         },
         0.5f, 2.0f},
        {"events beyond the keys",
         [](AnimationClip& c) {
             c.GetFloatCurves().push_back(FloatCurve(23, "m_Enabled", {0.5f, 2.0f}));
             c.GetEvents().resize(2);
             // Events widen the range on both sides: keys from 0.5 to 2 become -1 to 3.
             c.GetEvents()[0].time = -1;
             c.GetEvents()[1].time = 3;
         },
         -1, 3},
    };
    for (const Case& c : cases)
    {
        AnimationClip* clip = New<AnimationClip>(c.name);
        clip->SetLegacy(true);
        c.fill(*clip);
        clip->ClipWasModified();
        const std::pair<float, float> range = clip->GetRange();
        EXPECT_FLOAT_EQ(c.start, range.first) << c.name;
        EXPECT_FLOAT_EQ(c.stop, range.second) << c.name;
        // A legacy clip's length is the range's stop itself.
        EXPECT_FLOAT_EQ(c.stop, clip->GetLength()) << c.name;
    }
}

TEST_F(ClipRangeTests, TheRangeIsCachedUntilTheClipChanges)
{
    AnimationClip* clip = New<AnimationClip>();
    clip->GetPPtrCurves().resize(1);
    clip->GetPPtrCurves()[0].curve = {PPtrKeyframe{0, PPtr<Object>()}, PPtrKeyframe{1, PPtr<Object>()}};
    clip->SetSampleRate(10);
    clip->ClipWasModified();
    EXPECT_FLOAT_EQ(1.1f, clip->GetRange().second);
    // The new rate alone changes nothing: the cached 1 + 1/10 stays until ClipWasModified, after
    // which the stop is 1 + 1/20.
    clip->SetSampleRate(20);
    EXPECT_FLOAT_EQ(1.1f, clip->GetRange().second);
    clip->ClipWasModified();
    EXPECT_FLOAT_EQ(1.05f, clip->GetRange().second);
}

TEST_F(ClipRangeTests, TheMuscleClipGivesLengthSpeedsAndLooping)
{
    AnimationClip* clip = ClipWithMuscleClip("Walk");
    // Only the pointer counts for these queries, not the size.
    clip->SetRuntimeAsset(clip->GetRuntimeAsset(), 0);
    // With size 0 the getter returns null, yet the queries below still read the muscle clip.
    ASSERT_EQ(nullptr, clip->GetRuntimeAsset());
    EXPECT_FLOAT_EQ(1.5f, clip->GetLength()); // 0.5 to 2.0, though the clip has no curves
    EXPECT_FLOAT_EQ(1.5f, clip->GetAverageDuration());
    EXPECT_TRUE(clip->IsLooping());
    // Once legacy, the same clip takes its length from the range, which is 0 to 1 without curves.
    clip->SetLegacy(true);
    clip->ClipWasModified();
    EXPECT_FLOAT_EQ(1.0f, clip->GetLength());

    AnimationClip* moving = ClipWithMuscleClip("Run");
    kinetra::animation::ClipMuscleConstant* constant = moving->GetRuntimeAsset();
    // The length of (3, 0, 4) is 5, and 5 times the angular speed 2 gives the expected 10. The 9
    // is there to show that the fourth component stays out of the result.
    constant->m_AverageSpeed = math::float4(3, 0, 4, 9);
    constant->m_AverageAngularSpeed = 2;
    EXPECT_FLOAT_EQ(10.0f, moving->GetApparentSpeed());
    EXPECT_EQ(Vector3f(3, 0, 4), moving->GetAverageSpeed());

    AnimationClip* plain = New<AnimationClip>();
    EXPECT_EQ(0.0f, plain->GetApparentSpeed());
    EXPECT_EQ(0.0f, plain->GetAverageDuration());
    EXPECT_FALSE(plain->IsLooping());
}

TEST_F(ClipRangeTests, OnlyAMuscleCurveMakesAClipHuman)
{
    struct Case
    {
        int classID;
        const char* attribute;
        bool human;
    };
    // Class and name both have to fit: class 95 and a case-sensitive muscle name. Root curves have
    // an index among the known names as well, so finding the name is not enough.
    const Case cases[] = {
        {95, "RootQ.w", false},       // index 13: root curves are generic too
        {95, "MotionT.x", false},     // index 0
        {95, "Spine Front-Back", true},
        {95, "LeftHand.Thumb.1 Stretched", true},
        {114, "Spine Front-Back", false},
        {95, "Spine front-back", false}, // not a curve name
    };
    for (const Case& c : cases)
    {
        AnimationClip* clip = New<AnimationClip>();
        clip->GetFloatCurves().push_back(FloatCurve(c.classID, c.attribute, {0}));
        EXPECT_EQ(c.human, clip->IsHumanMotion()) << c.classID << " " << c.attribute;
    }
}

TEST_F(ClipRangeTests, StatisticsCountTheBindingsByKind)
{
    AnimationClip* plain = New<AnimationClip>();
    AnimationClipStats stats;
    plain->GetStats(stats);
    EXPECT_EQ(0, stats.size);
    EXPECT_EQ(0, stats.totalCurves);

    AnimationClip* clip = ClipWithMuscleClip("Walk"); // one rotation binding
    auto add = [&](UInt16 classID, UInt32 attribute, UInt8 custom, UInt8 pptr) {
        GenericBinding binding = {};
        binding.classID = classID;
        binding.attribute = attribute;
        binding.customType = custom;
        binding.isPPtrCurve = pptr;
        clip->GetBindingConstant().genericBindings.push_back(binding);
    };
    add(4, 1, 0, 0);
    add(4, 3, 0, 0);
    add(4, 4, 0, 0);   // no transform kind
    add(224, 1, 0, 0); // a rect transform counts as generic
    // Same class and attribute twice: the custom type alone makes the first a muscle curve and the
    // second a generic one.
    add(95, 7, 8, 0);  // muscle
    add(95, 7, 0, 0);  // generic
    add(212, 9, 0, 1); // object reference
    clip->GetStats(stats);
    EXPECT_EQ(1728, stats.size);
    EXPECT_EQ(1, stats.positionCurves);
    EXPECT_EQ(1, stats.rotationCurves);
    EXPECT_EQ(1, stats.scaleCurves);
    EXPECT_EQ(1, stats.muscleCurves);
    EXPECT_EQ(2, stats.genericCurves);
    EXPECT_EQ(1, stats.pptrCurves);
    // The total is weighted by components: position 3, rotation 4, scale 3, then one muscle, two
    // generic and one object curve, 14 together. The binding of class 4 with attribute 4 adds
    // nothing.
    EXPECT_EQ(3 + 4 + 3 + 1 + 2 + 1, stats.totalCurves);
    EXPECT_EQ(1, stats.constantCurves);
    EXPECT_EQ(1, stats.denseCurves);
    EXPECT_EQ(1, stats.streamCurves);
}
} // namespace
