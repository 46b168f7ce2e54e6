/*
 * Packs a clip's rotation curves into CompressedAnimationCurve records, unpacks them into a second
 * clip, and checks the result and the warning about negative key times. The record vector is the
 * sole link between the two clips. Both the vector and the reading clip start with leftover
 * entries, to show that old contents are replaced. LogCapture is created before the packing it
 * counts.
 */
#include "Runtime/Animation/CompressedAnimationCurve.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimationClipFixture.h"

namespace
{
using ClipCompressionTests = AnimationClipTest;

AnimationClip::QuaternionCurve Rotation(const char* path, std::vector<float> times)
{
    AnimationClip::QuaternionCurve record;
    record.path = path;
    for (float time : times)
        record.curve.AddKey(KeyframeTpl<Quaternionf>(time, Quaternionf(0, 0, 0, 1)));
    return record;
}

const char kNegativeTimes[] = "contains negative time keys";

TEST_F(ClipCompressionTests, PackingAndUnpackingGoCurveByCurve)
{
    AnimationClip* clip = New<AnimationClip>("Turn");
    clip->GetRotationCurves() = {Rotation("A", {0, 0.25f, 1.013f}), Rotation("B/C", {}), Rotation("D", {0.5f})};
    std::vector<CompressedAnimationCurve> compressed(5);
    LogCapture log;
    clip->CompressCurves(compressed);
    ASSERT_EQ(3u, compressed.size());
    EXPECT_EQ(0, log.Count(kNegativeTimes));

    AnimationClip* read = New<AnimationClip>();
    // Four old curves against three records: unpacking has to shrink the list as well as overwrite
    // it.
    read->GetRotationCurves() = {Rotation("old", {1}), Rotation("old", {1}), Rotation("old", {1}), Rotation("old", {1})};
    read->DecompressCurves(compressed);
    ASSERT_EQ(3u, read->GetRotationCurves().size());
    EXPECT_EQ("B/C", read->GetRotationCurves()[1].path);
    EXPECT_EQ(0, read->GetRotationCurves()[1].curve.GetKeyCount());
    ASSERT_EQ(3, read->GetRotationCurves()[0].curve.GetKeyCount());
    // Times keep a hundredth of a second.
    EXPECT_NEAR(1.013f, read->GetRotationCurves()[0].curve.GetKey(2).time, 0.01f);

    // A record whose counts disagree leaves its curve empty.
    compressed[0].m_Times.m_NumItems += 1;
    // Record 0 alone disagrees. Its curve loses even the path "A" set by the unpacking before,
    // while record 2 still yields "D".
    read->DecompressCurves(compressed);
    EXPECT_EQ(0, read->GetRotationCurves()[0].curve.GetKeyCount());
    EXPECT_EQ("", read->GetRotationCurves()[0].path);
    EXPECT_EQ("D", read->GetRotationCurves()[2].path);

    std::vector<CompressedAnimationCurve> none;
    read->DecompressCurves(none);
    EXPECT_TRUE(read->GetRotationCurves().empty());
}

TEST_F(ClipCompressionTests, NegativeTimesAreSaidOncePerPacking)
{
    AnimationClip* clip = New<AnimationClip>("Back");
    // Two curves with a key at -1 give one message, so the count rises per CompressCurves call and
    // not per curve.
    clip->GetRotationCurves() = {Rotation("A", {-1, 0}), Rotation("B", {-1, 1})};
    std::vector<CompressedAnimationCurve> compressed;
    LogCapture log;
    clip->CompressCurves(compressed);
    EXPECT_EQ(1, log.Count(kNegativeTimes));
    EXPECT_TRUE(log.Contains("Animation Clip Back contains negative time keys. This may cause your animation to "
                             "look wrong, as negative time keys are not supported in compressed animation clips!"));
    clip->CompressCurves(compressed);
    EXPECT_EQ(2, log.Count(kNegativeTimes));

    // A time this close below zero is tolerated, and the count stays at 2.
    clip->GetRotationCurves() = {Rotation("A", {-0.00001f, 1})};
    clip->CompressCurves(compressed);
    EXPECT_EQ(2, log.Count(kNegativeTimes));
}
} // namespace
