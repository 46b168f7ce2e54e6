/*
 * Checks the way from animation curves to a muscle clip that can be sampled. Curves are added to a
 * KinetraClipBuilder, PrepareClipBuilder then numbers them with the streamed ones first, the dense
 * ones next and the constant ones last, and BuildMuscleClip turns the prepared builder into a blob
 * and a binding table. That order of calls is needed, since each step works on the result of the
 * one before. BuiltMuscleClip holds such a result so that it can be written, read back and sampled
 * beside its source curves. The earlier tests stop at sorting, numbering and refusal, the later
 * ones look into the blob itself.
 */
#include "Runtime/Animation/KinetraClipBuilder.h"

#include "Runtime/Animation/AnimationCurveUtility.h"
#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/Animation/MuscleClipTransfer.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using kinetra::animation::ClipMuscleConstant;
using OrvexEngine::Animation::AnimationClipBindingConstant;

// Puts key k at k * step with value(k), so ten keys at 1/30 s run from 0 to 0.3 s. The spacing is
// what the tests vary, because it decides between dense and streamed storage.
AnimationCurveTpl<float> KeyedEvery(int count, float step, float (*value)(int))
{
    AnimationCurveTpl<float> curve;
    for (int k = 0; k < count; ++k)
        AddKeySmoothTangents(curve, (float)k * step, value(k));
    return curve;
}
// Neighbouring keys differ clearly (0, 0.389, 0.717, ...), so a curve made from this is not
// mistaken for a constant one.
float WaveValue(int k)
{
    return std::sin((float)k * 0.4f);
}

// The braces zero the fields not set here. The path is the same in every binding, so two bindings
// differ just by class, attribute and custom type.
GenericBinding CurveBinding(UInt16 classID, UInt32 attribute, UInt8 customType = 0)
{
    GenericBinding binding = {};
    binding.path = 0x1234;
    binding.attribute = attribute;
    binding.classID = classID;
    binding.customType = customType;
    return binding;
}

// Pins the order of the rules in ClassifyCurve: no keys gives -1, a constant curve stays constant
// even when streaming is forced, and after that forcing, a step or too close a spacing makes a
// curve streamed.
TEST(MuscleClipBuildTests, CurvesAreSortedByHowTheyCanBeStored)
{
    const float inf = std::numeric_limits<float>::infinity();
    AnimationCurveTpl<float> stepped = KeyedEvery(4, 0.1f, WaveValue);
    // An infinite slope makes the curve jump at key 2. Evenly spaced samples joined by lines
    // cannot hold a jump, so this curve has to be streamed although its keys are a coarse 0.1 s
    // apart.
    stepped.GetKey(2).outSlope = inf;
    AnimationCurveTpl<float> nearlyFlat, flat, sloped;
    nearlyFlat.AddKey(KeyframeTpl<float>(0, 1));
    // About seventeen float steps above 1, enough to count as a change. The pair below is about
    // four steps apart and counts as flat, so the tolerance lies between 5e-7 and 2e-6.
    nearlyFlat.AddKey(KeyframeTpl<float>(1, 1 + 2e-6f));
    flat.AddKey(KeyframeTpl<float>(0, 1));
    flat.AddKey(KeyframeTpl<float>(1, 1 + 5e-7f));
    KeyframeTpl<float> one(0, 1);
    // A single key has one value, yet its slope alone keeps the curve from being classed as
    // constant.
    one.outSlope = 1;
    sloped.AddKey(one);
    struct Case
    {
        const char* name;
        const AnimationCurveTpl<float>* curve;
        bool forceStreamed;
        int expected;
    };
    const AnimationCurveTpl<float> every30 = KeyedEvery(10, 1.0f / 30, WaveValue);
    const AnimationCurveTpl<float> every60 = KeyedEvery(10, 1.0f / 60, WaveValue);
    // Slightly closer than 1/30 s = 0.03333, by about 1.3 %. It must still count as dense at 30
    // samples a second, so the spacing test needs some slack.
    const AnimationCurveTpl<float> near30 = KeyedEvery(10, 0.0329f, WaveValue);
    const AnimationCurveTpl<float> none;
    const Case cases[] = {
        {"1/30 s", &every30, false, kDenseClip},
        {"0.0329 s", &near30, false, kDenseClip},
        {"1/60 s", &every60, false, kStreamedClip},
        {"forced", &every30, true, kStreamedClip},
        {"stepped", &stepped, false, kStreamedClip},
        {"2e-6 apart", &nearlyFlat, false, kDenseClip},
        {"5e-7 apart", &flat, true, kConstantClip},
        {"one sloped key", &sloped, false, kDenseClip},
        {"no keys", &none, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ClassifyCurve(*c.curve, c.forceStreamed, 30)) << c.name;

    // A rotation alternating between q and -q is one rotation.
    AnimationCurveTpl<Quaternionf> flip;
    // Both keys are unit quaternions (0.36 + 0.64 = 1) with opposite signs. Compared component by
    // component they differ by up to 1.6, so the constant test has to allow for the sign.
    flip.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0.6f, 0, 0.8f)));
    flip.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(0, -0.6f, 0, -0.8f)));
    EXPECT_EQ(kConstantClip, ClassifyCurve(flip, false, 30));
}

// Curve numbers run through the parts in storage order. The streamed position takes 0 to 2 and the
// streamed float 3, then the dense floats take 4 and 5, which is what muscleIndexArray must hold
// for attributes 10 and 20.
TEST(MuscleClipBuildTests, MuscleCurvesAreIndexedAcrossTheParts)
{
    KinetraClipBuilder builder;
    AnimationCurveTpl<Vector3f> position;
    for (int k = 0; k < 4; ++k)
        position.AddKey(KeyframeTpl<Vector3f>((float)k / 60, Vector3f((float)k, 0, 0)));
    AnimationCurveTpl<float> streamed = KeyedEvery(8, 1.0f / 60, WaveValue);
    AnimationCurveTpl<float> dense = KeyedEvery(8, 1.0f / 30, WaveValue);
    AnimationCurveTpl<float> outOfTable = KeyedEvery(8, 1.0f / 30, WaveValue);
    AddPositionCurveToClipBuilder(position, "Hips", builder);
    AddGenericCurveToClipBuilder(streamed, CurveBinding(95, 10, 8), builder);
    AddGenericCurveToClipBuilder(dense, CurveBinding(95, 20, 8), builder);
    // The table has entries 0 to 136, so 137 is the first attribute past its end. The curve must
    // leave the table alone and still be built as an ordinary one, which is why six curves and
    // four bindings are expected below.
    AddGenericCurveToClipBuilder(outOfTable, CurveBinding(95, 137, 8), builder); // no such muscle-clip curve
    ASSERT_TRUE(PrepareClipBuilder(builder));
    EXPECT_EQ(3, builder.muscleIndexArray[10]);
    EXPECT_EQ(4, builder.muscleIndexArray[20]);
    EXPECT_EQ(6u, builder.totalCurveCount);
    EXPECT_EQ(4u, builder.totalBindingCount);
    // Keys are counted per float curve: four position keys times three components, plus the eight
    // of the float, make 20.
    EXPECT_EQ(4u * 3 + 8, builder.curveSets[kStreamedClip].keyCount);
    EXPECT_EQ(0.0f, builder.startTime);
    // The latest key of any curve sets the end: 3/60 for the position, 7/60 for the streamed
    // float, 7/30 for the dense ones.
    EXPECT_FLOAT_EQ(7.0f / 30, builder.stopTime);

    // Nothing to build without curves, unless forced.
    KinetraClipBuilder empty;
    EXPECT_FALSE(PrepareClipBuilder(empty));
    EXPECT_EQ(0.0f, empty.startTime);
    EXPECT_EQ(0.0f, empty.stopTime);
    // The same builder is prepared a second time, so the refusal above must not leave it unusable.
    empty.forceBuild = true;
    EXPECT_TRUE(PrepareClipBuilder(empty));
}

// Class 4 is the Transform, whose curves have their own Add functions. A float curve bound to it
// must be dropped with a warning, an object curve without one, and neither may leave a binding in
// any set.
TEST(MuscleClipBuildTests, TransformGenericCurvesAreRefusedWithAWarning)
{
    KinetraClipBuilder builder;
    AnimationCurveTpl<float> keyed = KeyedEvery(3, 0.5f, WaveValue), empty;
    LogCapture log;
    // The curve without keys is warned about too, so the class is checked before the keys are
    // looked at.
    AddGenericCurveToClipBuilder(empty, CurveBinding(4, 1), builder);
    AddGenericCurveToClipBuilder(keyed, CurveBinding(4, 1), builder);
    EXPECT_EQ(2,
              log.Count("Cannot bind generic curve on Transform component, only position, rotation and scale "
                        "curve are supported."));
    dynamic_array<PPtrKeyframe> keys;
    keys.push_back(PPtrKeyframe{0, PPtr<Object>(5)});
    AddPPtrCurveToClipBuilder(keys, CurveBinding(4, 1), builder); // silently
    EXPECT_EQ(2, log.Count("Cannot bind"));
    for (const ClipBuilderCurves& set : builder.curveSets)
        EXPECT_TRUE(set.bindings.empty());
}

// A clip as its asset holds the result: the blob in a chained allocator, the bindings beside it.
struct BuiltMuscleClip
{
    // Root points into this allocator's memory and is not deleted on its own, so the allocator has
    // to live as long as the blob is used.
    kinetra::memory::ChainedAllocator allocator{4096};
    ClipMuscleConstant* root = nullptr;
    UInt32 size = 0;
    AnimationClipBindingConstant bindings;

    static const char* GetTypeString() { return "BuiltMuscleClip"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Has to come before the blob's transfer, because a read takes the memory for the root and
        // its arrays from this allocator. It is passed as the base class pointer, the type under
        // which it is handed on.
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&allocator));
        TransferBlobSerialize(root, "m_MuscleClip", size, "m_MuscleClipSize", transfer);
    }
    // Evaluates the clip at one time with new memory and output, so a sample does not depend on
    // the times asked for before it.
    std::vector<float> Sample(float time)
    {
        using namespace kinetra::animation;
        kinetra::memory::KinetraAllocator temp(kMemTempAlloc);
        ClipMemory* memory = CreateClipMemory(root->m_Clip.Get(), temp);
        ClipOutput* output = CreateClipOutput(root->m_Clip.Get(), temp);
        ClipInput input;
        input.m_Time = time;
        EvaluateClip(*root->m_Clip, input, *memory, *output);
        // Copied out first, because m_Values belongs to the output destroyed on the next line.
        std::vector<float> values(output->m_Values, output->m_Values + output->m_Count);
        DestroyClipOutput(output, temp);
        DestroyClipMemory(memory, temp);
        return values;
    }
};

// Follows one clip through building, writing, reading and sampling. All three storage parts and
// the object curves are present, so a slip in the order of values, bindings or deltas shows as a
// wrong number at a known index.
TEST(MuscleClipBuildTests, ABuiltClipWrittenAndReadSamplesAsItsCurves)
{
    // Streamed: a position and a float keyed every 1/60 s; dense: a float with a corner on every
    // frame (linear between them, as the dense part samples); constant: a float.
    AnimationCurveTpl<Vector3f> position;
    for (int k = 0; k <= 60; ++k)
    {
        KeyframeTpl<Vector3f> key((float)k / 60, Vector3f(std::sin(k * 0.1f), (float)k, 2));
        // The exact derivatives: with k = 60t, x is sin(6t) with slope 6 cos(6t), y is 60t with
        // slope 60, and z stays at 2. The flat z is still streamed, since a position is stored
        // with its three components together.
        key.inSlope = key.outSlope = Vector3f(std::cos(k * 0.1f) * 6, 60, 0);
        position.AddKey(key);
    }
    AnimationCurveTpl<float> streamed = KeyedEvery(61, 1.0f / 60, WaveValue);
    AnimationCurveTpl<float> dense;
    for (int k = 0; k <= 30; ++k)
    {
        KeyframeTpl<float> key((float)k / 30, (float)(k % 4));
        // Slopes that make the curve straight between frames: the step in value times 30 frames a
        // second. At k = 4 the value falls from 3 to 0, so the slope in is -90 and the slope out
        // is 30. The two ends have no neighbour and get 0.
        key.inSlope = k == 0 ? 0.0f : ((float)(k % 4) - (float)((k - 1) % 4)) * 30;
        key.outSlope = k == 30 ? 0.0f : ((float)((k + 1) % 4) - (float)(k % 4)) * 30;
        dense.AddKey(key);
    }
    AnimationCurveTpl<float> constant;
    constant.AddKey(KeyframeTpl<float>(0, 7.5f));
    constant.AddKey(KeyframeTpl<float>(1, 7.5f));
    dynamic_array<PPtrKeyframe> objects, second;
    objects.push_back(PPtrKeyframe{0, PPtr<Object>(11)});
    objects.push_back(PPtrKeyframe{0.5f, PPtr<Object>(12)});
    // Object 11 comes back here and gets an entry of its own in the mapping, so the third key
    // gives 2 and not 0 again.
    objects.push_back(PPtrKeyframe{0.75f, PPtr<Object>(11)});
    second.push_back(PPtrKeyframe{0.25f, PPtr<Object>(13)});

    // Added in a different order from the one they are stored in: the object curves come last here
    // but belong to the streamed part, ahead of the dense and constant floats.
    KinetraClipBuilder builder;
    AddPositionCurveToClipBuilder(position, "Root/Hips", builder);
    AddGenericCurveToClipBuilder(streamed, CurveBinding(114, 1), builder);
    AddGenericCurveToClipBuilder(dense, CurveBinding(114, 2), builder);
    AddGenericCurveToClipBuilder(constant, CurveBinding(114, 3), builder);
    AddPPtrCurveToClipBuilder(objects, CurveBinding(212, 4), builder);
    AddPPtrCurveToClipBuilder(second, CurveBinding(212, 5), builder);
    ASSERT_TRUE(PrepareClipBuilder(builder));
    AnimationClipSettings settings;
    settings.m_StopTime = 1;
    settings.m_LoopTime = true;
    settings.m_Mirror = true;

    BuiltMuscleClip built;
    built.bindings.pptrCurveMapping.push_back(PPtr<Object>(99)); // refilled from empty
    built.root = BuildMuscleClip(builder, settings, false, built.bindings, built.allocator);
    ASSERT_NE(nullptr, built.root);
    // Streamed 3 + 1 + 2 object curves, dense 1, constant 1; bindings in that order.
    const kinetra::animation::Clip& clip = *built.root->m_Clip;
    EXPECT_EQ(6u, clip.m_StreamedClip.curveCount);
    EXPECT_EQ(1u, clip.m_DenseClip.m_CurveCount);
    // Both ends count: one second at 30 frames a second has frames 0 to 30.
    EXPECT_EQ(31, clip.m_DenseClip.m_FrameCount);
    ASSERT_EQ(1u, clip.m_ConstantClip.dataSize);
    ASSERT_EQ(6u, built.bindings.genericBindings.size());
    // The leading 1 is the position's own attribute; the second 1 is the streamed float's.
    const UInt32 attributes[] = {1, 1, 4, 5, 2, 3};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(attributes[i], built.bindings.genericBindings[i].attribute) << i;
    // One entry per key, the keys of the first object curve followed by those of the second. The
    // curves themselves hold indices into this list.
    const int mapping[] = {11, 12, 11, 13};
    ASSERT_EQ(4u, built.bindings.pptrCurveMapping.size());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(mapping[i], built.bindings.pptrCurveMapping[i].GetInstanceID()) << i;
    EXPECT_TRUE(built.root->m_LoopTime);
    EXPECT_TRUE(built.root->m_Mirror);
    // One delta for each curve: 6 streamed + 1 dense + 1 constant. The constant curve is the last,
    // hence index 7 below.
    EXPECT_EQ(8u, built.root->m_ValueArrayDeltaCount);
    EXPECT_FLOAT_EQ(7.5f, built.root->m_ValueArrayDelta[7].m_Stop);

    BuiltMuscleClip read;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(built);
    ASSERT_FALSE(ReadStreamed<false>(read, bytes).failed);
    ASSERT_NE(nullptr, read.root);
    const char* error = nullptr;
    // Asserted before sampling, because evaluation relies on the counts and arrays fitting
    // together.
    ASSERT_TRUE(MuscleClipIsValid(*read.root, &error)) << error;
    // Steps of 0.01 s meet the 1/60 s keys just at multiples of 0.05, so the other samples test
    // the interpolation between keys.
    for (int i = 0; i <= 100; ++i)
    {
        const float t = (float)i / 100;
        const std::vector<float> values = read.Sample(t);
        ASSERT_EQ(8u, values.size());
        const Vector3f p = position.Evaluate(t);
        EXPECT_NEAR(p.x, values[0], 1e-5f) << t;
        EXPECT_NEAR(p.y, values[1], 1e-5f) << t;
        EXPECT_NEAR(p.z, values[2], 1e-5f) << t;
        EXPECT_NEAR(streamed.Evaluate(t), values[3], 1e-5f) << t;
        // The value is an index into the object mapping, compared exactly because it must not be
        // blended. A key takes effect at its own time: t = 0.5 already gives 1.
        EXPECT_EQ(t < 0.5f ? 0.0f : t < 0.75f ? 1.0f : 2.0f, values[4]) << t;
        EXPECT_EQ(3.0f, values[5]) << t; // its one key holds from the very start
        EXPECT_NEAR(dense.Evaluate(t), values[6], 1e-5f) << t;
        EXPECT_EQ(7.5f, values[7]) << t;
    }
}

// Equal keys collapse into the constant part, which leaves the streamed and dense parts empty but
// still well formed. The settings go into the same blob and come back out of it.
TEST(MuscleClipBuildTests, ConstantCurvesKeepTheirFirstValueAndSettingsReadBack)
{
    AnimationCurveTpl<Vector3f> position;
    for (int k = 0; k < 3; ++k)
        position.AddKey(KeyframeTpl<Vector3f>((float)k, Vector3f(1, 2, 3)));
    AnimationCurveTpl<Quaternionf> flip;
    flip.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0.6f, 0, 0.8f)));
    flip.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(0, -0.6f, 0, -0.8f)));
    KinetraClipBuilder builder;
    AddPositionCurveToClipBuilder(position, "A", builder);
    AddRotationCurveToClipBuilder(flip, "A", builder);
    ASSERT_TRUE(PrepareClipBuilder(builder));
    AnimationClipSettings settings;
    settings.m_StartTime = 0.25f;
    settings.m_StopTime = 2;
    settings.m_CycleOffset = 0.5f;
    settings.m_KeepOriginalPositionXZ = true;
    settings.m_HeightFromFeet = true;
    AnimationClipBindingConstant bindings;
    kinetra::memory::ChainedAllocator allocator(4096);
    ClipMuscleConstant* built = BuildMuscleClip(builder, settings, true, bindings, allocator);
    ASSERT_NE(nullptr, built);
    const kinetra::animation::Clip& clip = *built->m_Clip;
    // Three position components, then four of the rotation. The rotation is the first key's q with
    // its own signs, not the -q of the second key.
    const float expected[] = {1, 2, 3, 0, 0.6f, 0, 0.8f};
    ASSERT_EQ(7u, clip.m_ConstantClip.dataSize);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(expected[i], clip.m_ConstantClip.data[i]) << i;
    EXPECT_EQ(0u, clip.m_StreamedClip.curveCount);
    // Even without curves the stream keeps its end mark, which takes two words: an infinite time
    // and a key count of 0.
    EXPECT_EQ(2u, clip.m_StreamedClip.dataSize);
    // No dense curves: one frame over (0, 0).
    EXPECT_EQ(1, clip.m_DenseClip.m_FrameCount);
    EXPECT_EQ(0u, clip.m_DenseClip.m_SampleArraySize);
    EXPECT_EQ(0.0f, clip.m_DenseClip.m_BeginTime);

    AnimationClipSettings back;
    // Fills the settings from the blob alone. The loop flag was not set above, so it has to come
    // back false.
    CstToAnimationClipSettings(built, back);
    EXPECT_EQ(0.25f, back.m_StartTime);
    EXPECT_EQ(2.0f, back.m_StopTime);
    EXPECT_EQ(0.5f, back.m_CycleOffset);
    EXPECT_TRUE(back.m_KeepOriginalPositionXZ);
    EXPECT_TRUE(back.m_HeightFromFeet);
    EXPECT_FALSE(back.m_LoopTime);
}
} // namespace
