/*
 * Checks cutting a time range out of curves and whole clips, and merging a float curve into one
 * component of a vector or quaternion curve. The single-curve cut reports through its result
 * whether it wrote anything; the clip cut goes over the source's float, rotation and scale curves
 * and can close each with a loop key. Key times are compared exactly, so the expected ones are
 * computed in float just as the cut shifts them.
 */
#include "Runtime/Animation/AnimationClipUtility.h"
#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Tests/Runtime/Animation/AnimationClipFixture.h"

#include <vector>

namespace
{
using CurveCuttingTests = AnimationClipTest;

// The slopes come last because each depends on the neighbouring keys. The values are 0, 1, 4 and
// 9, so every segment has its own steepness and a wrongly shifted cut shows up in the evaluation.
AnimationCurveTpl<float> Keys0To3()
{
    AnimationCurveTpl<float> curve;
    for (float t : {0.0f, 1.0f, 2.0f, 3.0f})
        curve.AddKey(KeyframeTpl<float>(t, t * t));
    RecalculateSplineSlope<float>(curve);
    return curve;
}

std::vector<float> Times(const AnimationCurveTpl<float>& curve)
{
    std::vector<float> times;
    for (const KeyframeTpl<float>& k : curve)
        times.push_back(k.time);
    return times;
}

TEST_F(CurveCuttingTests, CuttingOneCurve)
{
    struct Case
    {
        const char* name;
        float begin, end;
        std::vector<float> times;
    };
    // A bound between keys gets a new key: 0.5 to 2.5 gives 0 and 2 around the old keys 1 and 2,
    // now at 0.5 and 1.5. A begin of 1.0005 is close enough to the key at 1 to reuse it, which
    // leaves that key at -0.0005. Bounds beyond the curve add nothing, but times still shift by
    // the begin, so with -1 the key at 0 lands at 1.
    const Case cases[] = {
        {"inside", 0.5f, 2.5f, {0, 0.5f, 1.5f, 2}},
        {"near a key", 1.0005f, 2, {1 - 1.0005f, 2 - 1.0005f}},
        {"beyond both ends", -1, 10, {1, 2, 3, 4}},
    };
    const AnimationCurveTpl<float> src = Keys0To3();
    for (const Case& c : cases)
    {
        AnimationCurveTpl<float> dst;
        dst.SetPreInfinity(2);
        ASSERT_TRUE(ClipAnimationCurve(src, dst, c.begin, c.end)) << c.name;
        EXPECT_EQ(c.times, Times(dst)) << c.name;
        EXPECT_EQ(2, dst.GetPreInfinity()) << c.name; // wrap modes are not the cut's
        // The cut curve follows the source, shifted.
        for (float t = std::max(c.begin, 0.0f); t <= std::min(c.end, 3.0f); t += 0.25f)
            EXPECT_NEAR(src.Evaluate(t), dst.Evaluate(t - c.begin), 1e-4f) << c.name << " at " << t;
    }

    AnimationCurveTpl<float> untouched;
    untouched.AddKey(KeyframeTpl<float>(7, 7));
    // The refused ranges are one only 0.0009 long, one wholly before the first key and one wholly
    // after the last.
    for (auto range : {std::make_pair(1.0f, 1.0009f), std::make_pair(-5.0f, -1.0f), std::make_pair(4.0f, 6.0f)})
        EXPECT_FALSE(ClipAnimationCurve(src, untouched, range.first, range.second)) << range.first;
    EXPECT_FALSE(ClipAnimationCurve(AnimationCurveTpl<float>(), untouched, 0, 1));
    EXPECT_EQ(1, untouched.GetKeyCount());
}

TEST_F(CurveCuttingTests, CuttingAClipAppendsEveryKindWithLoopKeys)
{
    AnimationClip* src = New<AnimationClip>("Src");
    src->SetSampleRate(60);
    AnimationClip::FloatCurve f;
    f.path = "A";
    f.attribute = "m_Alpha";
    f.classID = 23;
    f.hash = 77;
    f.curve = Keys0To3();
    src->GetFloatCurves().push_back(f);
    // Its keys at 5 and 6 lie outside the cut, so this curve must be dropped and only one float
    // curve reaches the destination.
    AnimationClip::FloatCurve outside = f;
    outside.curve = AnimationCurveTpl<float>();
    outside.curve.AddKey(KeyframeTpl<float>(5, 1));
    outside.curve.AddKey(KeyframeTpl<float>(6, 1));
    src->GetFloatCurves().push_back(outside);
    AnimationClip::QuaternionCurve r;
    r.path = "B";
    // q0 is the identity, so its dot product with -q1 is minus q1's w. That is negative, which
    // forces the loop key to change sign.
    const Quaternionf q0 = EulerToQuaternion(Vector3f(0, 0, 0)), q1 = EulerToQuaternion(Vector3f(0, 3.1f, 0));
    r.curve.AddKey(KeyframeTpl<Quaternionf>(0, q0));
    r.curve.AddKey(KeyframeTpl<Quaternionf>(1, -q1)); // against the loop key, which repeats q0
    src->GetRotationCurves().push_back(r);
    AnimationClip::Vector3Curve p;
    p.path = "C";
    p.curve.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(1, 2, 3)));
    p.curve.AddKey(KeyframeTpl<Vector3f>(2, Vector3f(3, 2, 1)));
    src->GetScaleCurves().push_back(p);

    AnimationClip* dst = New<AnimationClip>("Dst");
    dst->GetPositionCurves().push_back(p); // kept: the cut only appends
    // The bounds are passed in reverse, and the result is still the cut from 0 to 1.
    ClipAnimation(*src, *dst, 1, 0, true);

    ASSERT_EQ(1u, dst->GetFloatCurves().size());
    const AnimationClip::FloatCurve& cut = dst->GetFloatCurves()[0];
    EXPECT_EQ("m_Alpha", cut.attribute);
    EXPECT_EQ(23, cut.classID);
    EXPECT_EQ(77u, cut.hash);
    EXPECT_EQ(8, cut.curve.GetPreInfinity()); // the stored wrap value 1 clamps
    EXPECT_EQ(8, cut.curve.GetPostInfinity());
    // The loop key sits one sample after the last key, at 60 samples a second, and repeats the
    // first key's value 0.
    const std::vector<float> loopTimes = {0, 1, 1 + 1 / 60.0f};
    EXPECT_EQ(loopTimes, Times(cut.curve));
    EXPECT_EQ(0, cut.curve.GetKey(2).value);

    ASSERT_EQ(1u, dst->GetRotationCurves().size());
    const AnimationCurveTpl<Quaternionf>& rot = dst->GetRotationCurves()[0].curve;
    ASSERT_EQ(3, rot.GetKeyCount());
    EXPECT_EQ(-q1, rot.GetKey(1).value); // untouched by the cut
    EXPECT_EQ(-q0, rot.GetKey(2).value); // the loop key flipped onto key 1's side
    EXPECT_EQ(1u, dst->GetPositionCurves().size());
    ASSERT_EQ(1u, dst->GetScaleCurves().size());
    EXPECT_EQ("C", dst->GetScaleCurves()[0].path);

    // A rate of 0 would put the loop key at infinity: none is added.
    src->SetSampleRate(0);
    AnimationClip* noLoop = New<AnimationClip>("NoLoop");
    ClipAnimation(*src, *noLoop, 0, 1, true);
    EXPECT_EQ(2, noLoop->GetFloatCurves()[0].curve.GetKeyCount());

    // Copying replaces what the clip held: it had one float curve from the cut, and appending the
    // source's two would give three.
    CopyAnimation(*src, *noLoop);
    EXPECT_EQ(2u, noLoop->GetFloatCurves().size());
    EXPECT_EQ(1u, noLoop->GetRotationCurves().size());
    EXPECT_TRUE(noLoop->GetPositionCurves().empty());
}

TEST_F(CurveCuttingTests, CombiningOneComponent)
{
    AnimationCurveTpl<float> f;
    f.AddKey(KeyframeTpl<float>(0, 1));
    f.AddKey(KeyframeTpl<float>(1, 3));
    RecalculateSplineSlope<float>(f);
    f.SetPostInfinity(2);

    AnimationCurveTpl<Vector3f> empty;
    // Merging into an empty curve creates the keys with the other components at 0. The slope is (3
    // - 1) / (1 - 0) = 2. The wrap mode 2 of the float curve arrives only in the merge into
    // component 0 below.
    CombineCurve(f, 1, empty);
    ASSERT_EQ(2, empty.GetKeyCount());
    EXPECT_EQ(Vector3f(0, 3, 0), empty.GetKey(1).value);
    EXPECT_EQ(Vector3f(0, 2, 0), empty.GetKey(1).inSlope);
    EXPECT_EQ(8, empty.GetPostInfinity());
    AnimationCurveTpl<Vector3f> first;
    CombineCurve(f, 0, first);
    EXPECT_EQ(2, first.GetPostInfinity());

    // A key at 0.5 into a curve keyed at 0 and 1: an in-between key whose other components lie on
    // the old curve; the merged component follows the float curve at every key.
    AnimationCurveTpl<Vector3f> v;
    v.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0)));
    v.AddKey(KeyframeTpl<Vector3f>(1, Vector3f(2, 4, 6)));
    // Sampled now, because the merge changes v.
    const Vector3f before = v.Evaluate(0.5f);
    AnimationCurveTpl<float> half;
    half.AddKey(KeyframeTpl<float>(0.5f, 9));
    half.AddKey(KeyframeTpl<float>(1.0000005f, 9)); // within 2e-6 of the key at 1: no new key
    CombineCurve(half, 2, v);
    ASSERT_EQ(3, v.GetKeyCount());
    EXPECT_FLOAT_EQ(before.x, v.GetKey(1).value.x);
    EXPECT_FLOAT_EQ(before.y, v.GetKey(1).value.y);
    // The float curve is 9 everywhere, also at time 0 before its first key.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(9, v.GetKey(i).value.z) << i;

    // A one-key destination is copied to each new time before the merge.
    AnimationCurveTpl<Quaternionf> q;
    q.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    CombineCurve(f, 0, q);
    ASSERT_EQ(2, q.GetKeyCount());
    // Only x is replaced by the float value 3; the result is not normalized.
    EXPECT_EQ(Quaternionf(3, 0, 0, 1), q.GetKey(1).value);
}
} // namespace
