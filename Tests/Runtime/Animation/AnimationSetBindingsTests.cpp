/*
 * Checks how a controller's clips are merged into one list of bindings and one value layout. The
 * merge tests make clips, by hand or through the clip builder, pass them with the fixture's
 * controller to CreateAnimationSetBindings and compare the text that Dump prints with an expected
 * one. Another test gives it clips whose curves cannot be indexed, and the last compares pairs of
 * bindings directly. Curves are numbered through a clip's bindings in order, three to a position
 * or scale and one to a plain value, and the clip tables in the dumps hold the first number of
 * each binding.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/KinetraClipBuilder.h"
#include "Runtime/kinetra/animation/AnimationSet.h"
#include "Runtime/kinetra/animation/Clip.h"
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimationSetTestClips.h"
#include "Tests/Runtime/Animation/AnimatorFixture.h"
#include "Tests/Runtime/Animation/ControllerTestConstant.h"

#include <zlib.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace OrvexEngine::Animation;
namespace ka = kinetra::animation;
using namespace settest;

const UInt32 kHips = 0x10, kArm = 0xbeef, kFoot = 0x20; // path hashes; kArm passes layer 1's mask
// Attributes of the value curves. kSpeed is also the ID of the float parameter in the fixture's
// controller, which is why Walk's curve on it shows up in the dump's parameters line.
const UInt32 kColor = 0xc0105, kSpeed = 0x5eed, kSprite = 0x5971;

// The controller and the binding sets come from one allocator that lives as long as the fixture,
// so a test can give a set back to it and go on using the controller for the next case.
class AnimationSetBindingsTests : public AnimatorFixture
{
  protected:
    void SetUp() override
    {
        AnimatorFixture::SetUp();
        m_Controller = controllertest::MakeFixtureConstant(m_Allocator);
    }
    kinetra::memory::ChainedAllocator m_Allocator{4096};
    ka::ControllerConstant* m_Controller = nullptr;
};

// Prints an index table as `[0 7]`. A null table prints `[]` whatever the count, which is how a
// clip without data appears, and so does a kind with no values in the layout.
std::string Table(const SInt16* table, UInt32 count)
{
    std::ostringstream out;
    out << "[";
    for (UInt32 i = 0; table != nullptr && i < count; ++i)
        out << (i ? " " : "") << table[i];
    out << "]";
    return out.str();
}

// Prints the merged set in a fixed order, so one string comparison covers bindings, layout, clips,
// masks and parameters. IDs, paths and attributes are in hex: `10/1` is path 0x10 with bind type
// 1, and `5eed:1#1` is ID 0x5eed of type 1 at index 1 among the values of its kind.
std::string Dump(const AnimationSetBindings& b)
{
    std::ostringstream out;
    out << std::hex;
    for (UInt32 i = 0; i < b.floatBindingCount; ++i)
        out << "float " << b.floatBindings[i].classID << ":" << b.floatBindings[i].attribute << "\n";
    for (UInt32 i = 0; i < b.referenceBindingCount; ++i)
        out << "ref " << b.referenceBindings[i].classID << ":" << b.referenceBindings[i].attribute << "\n";
    // Counts are decimal, then the stream returns to hex for the paths. The animated transforms
    // come first, so `transforms 3 animated 2` says that the third one listed is constant.
    out << std::dec << "transforms " << b.transformBindingCount << " animated "
        << b.animatedTransformBindingCount << std::hex;
    for (UInt32 i = 0; i < b.transformBindingCount; ++i)
        out << " " << b.transformBindings[i].path << "/" << b.transformBindings[i].bindType;
    out << "\nconstants";
    // One float per axis, so a constant scale gives three. The hex setting affects integers only
    // and leaves these as they are.
    for (UInt32 i = 0; i < b.constantValueCount; ++i)
        out << " " << b.constantValues[i];
    const ka::AnimationSet& set = *b.animationSet;
    const kinetra::ValueArrayConstant& layout = *set.m_DynamicFullValuesConstant;
    out << "\nlayout";
    for (UInt32 i = 0; i < layout.m_Count; ++i)
        out << " " << layout.m_ValueArray[i].m_ID << ":" << layout.m_ValueArray[i].m_Type << "#"
            << layout.m_ValueArray[i].m_Index;
    // The clip tables need decimal: an index of -1, meaning the clip has no curve for that value,
    // would print as ffff in hex.
    out << std::dec;
    // Every kind's count of the layout, as a mask over it holds them.
    kinetra::memory::ChainedAllocator allocator(1024);
    // The mask is made only for its counts, which are the lengths of the clip tables. With two
    // positions in the layout, each clip that has data holds two position entries.
    const kinetra::ValueArrayMask& counts = *kinetra::CreateValueArrayMask(&layout, allocator);
    for (UInt32 c = 0; c < set.m_ClipCount; ++c)
    {
        const ka::AnimationSetClip& clip = set.m_ClipConstant[c];
        const kinetra::ValueArrayMask& mask = counts;
        out << "\nclip " << clip.m_ClipIndex << (clip.m_Clip ? "" : " empty") << " used "
            << clip.m_UsedCurveCount << " pos "
            << Table(clip.m_Bindings.m_PositionIndex, mask.m_PositionCount) << " rot "
            << Table(clip.m_Bindings.m_QuaternionIndex, mask.m_QuaternionCount) << " scale "
            << Table(clip.m_Bindings.m_ScaleIndex, mask.m_ScaleCount) << " float "
            << Table(clip.m_Bindings.m_FloatIndex, mask.m_FloatCount) << " int "
            << Table(clip.m_Bindings.m_IntIndex, mask.m_IntCount);
    }
    for (UInt32 l = 0; l < set.m_LayerCount; ++l)
    {
        // No mask: the layer allows every value.
        if (set.m_DynamicValuesMaskArray[l] == nullptr)
        {
            out << "\nmask " << l << " every value";
            continue;
        }
        const kinetra::ValueArrayMask& m = *set.m_DynamicValuesMaskArray[l];
        // A bool prints as 0 or 1, so two allowed floats give `float11`. Flags follow the order of
        // the layout, so `pos01` blocks the first position and lets the second through.
        const auto flags = [&out](const char* name, const bool* values, UInt32 count)
        {
            out << name;
            for (UInt32 i = 0; i < count; ++i)
                out << values[i];
        };
        out << "\nmask " << l;
        // Rotation flags are not printed, so a difference in them would not show in the dump.
        flags(" float", m.m_FloatValues.Get(), m.m_FloatCount);
        flags(" int", m.m_IntValues.Get(), m.m_IntCount);
        flags(" pos", m.m_PositionValues.Get(), m.m_PositionCount);
        flags(" scale", m.m_ScaleValues.Get(), m.m_ScaleCount);
    }
    out << "\nparameters";
    // Each entry is an index among the layout's floats, or -1 where no curve of the clips drives
    // that value. In the hand-made merge, 1 is the place of 5eed.
    for (UInt32 i = 0; i < set.m_AdditionalCount; ++i)
        out << " " << set.m_AdditionalIndexArray[i];
    out << "\ngravity " << set.m_GravityWeightIndex << " stride " << set.m_IntegerRemapStride << "\n";
    return out.str();
}

// Two clips sharing a sampled hips position, a foot scale constant in both, an arm position
// constant in each but with different values; a renderer float, a parameter curve, a reference
// curve and a muscle curve.
TEST_F(AnimationSetBindingsTests, TwoClipsMergeIntoOneLayout)
{
    // Curves 0 to 3 are sampled: the hips position takes 0 to 2 and the colour 3. The constants
    // follow: foot scale 4 to 6 is (1, 1, 1), arm position 7 to 9 is (0, 1, 0), and speed is curve
    // 10 with the value 2. That makes 11 curves.
    AnimationClip* walk =
        MakeSetTestClip("Walk", 4, {1, 1, 1, 0, 1, 0, 2},
                        {TransformCurve(kHips, 1), Value(23, kColor), TransformCurve(kFoot, 3),
                         TransformCurve(kArm, 1), Value(95, kSpeed)});
    // Nothing is sampled, so curve 0 is constants[0]. The arm takes 0 to 2 as (0, 2, 0), the foot
    // 3 to 5 as (1, 1, 1), the reference curve 6, and the muscle curve 7, which the last two
    // arguments link to muscle 5.
    AnimationClip* wave = MakeSetTestClip("Wave", 0, {0, 2, 0, 1, 1, 1, 0, 0.5f},
                                          {TransformCurve(kArm, 1), TransformCurve(kFoot, 3),
                                           Value(212, kSprite, true), Value(95, 5, false, kBindMuscle)},
                                          5, 7);
    dynamic_array<PPtr<AnimationClip>> clips;
    clips.push_back(PPtr<AnimationClip>(walk));
    clips.push_back(PPtr<AnimationClip>(wave));
    // A null clip keeps its place in the set, so the clips after it would keep their indices. It
    // is expected as `clip 2 empty` with no tables.
    clips.push_back(PPtr<AnimationClip>());
    AnimationSetBindings* bindings = CreateAnimationSetBindings(m_Controller, clips, m_Allocator);
    ASSERT_NE(bindings, nullptr);
    // Only the foot scale has the same constant in both clips, so it goes last and its three ones
    // are stored once. The arm is constant in each clip but differs, 1 against 2 in y, so it
    // counts as animated. The muscle curve gets no float binding, yet it is among the 8 curves
    // Wave uses.
    EXPECT_EQ(Dump(*bindings), "float 17:c0105\n"
                               "float 5f:5eed\n"
                               "ref d4:5971\n"
                               "transforms 3 animated 2 10/1 beef/1 20/3\n"
                               "constants 1 1 1\n"
                               "layout c0105:1#0 5eed:1#1 5971:3#0 10:6#0 beef:6#1 20:8#0\n"
                               "clip 0 used 11 pos [0 7] rot [] scale [4] float [3 10] int [-1]\n"
                               "clip 1 used 8 pos [-1 0] rot [] scale [3] float [-1 -1] int [6]\n"
                               "clip 2 empty used 0 pos [] rot [] scale [] float [] int []\n"
                               "mask 0 every value\n"
                               "mask 1 float11 int0 pos01 scale0\n"
                               "parameters 1 -1 -1 -1 -1\n"
                               "gravity -1 stride 4\n");
    DestroyAnimationSetBindings(bindings, m_Allocator);
    // Without a controller there is nothing to merge against, and the result is null rather than
    // an empty set.
    EXPECT_EQ(CreateAnimationSetBindings(nullptr, clips, m_Allocator), nullptr);
}

// A clip made by the clip builder: an animated "Hips" position, a constant "Hips/Foot" scale and a
// renderer colour, animated or not.
AnimationClip* MakeBuiltClip(const char* name, float footScale, bool colorAnimated)
{
    AnimationClip* clip = static_cast<AnimationClip*>(
        Object::Produce(AnimationClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    clip->Reset();
    clip->SetName(name);
    AnimationCurveTpl<Vector3f> hips, foot;
    hips.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0)));
    hips.AddKey(KeyframeTpl<Vector3f>(1, Vector3f(1, 2, 3)));
    // Two keys of the same value let the builder store the scale as constant curves, placed after
    // the streamed ones. The colour below goes the same way when its two keys are both 0.25.
    foot.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(footScale, footScale, footScale)));
    foot.AddKey(KeyframeTpl<Vector3f>(1, Vector3f(footScale, footScale, footScale)));
    AnimationCurveTpl<float> color;
    color.AddKey(KeyframeTpl<float>(0, 0.25f));
    color.AddKey(KeyframeTpl<float>(1, colorAnimated ? 1.0f : 0.25f));
    KinetraClipBuilder builder;
    AddPositionCurveToClipBuilder(hips, "Hips", builder);
    AddScaleCurveToClipBuilder(foot, "Hips/Foot", builder);
    AddGenericCurveToClipBuilder(color, Value(23, kColor), builder);
    EXPECT_TRUE(PrepareClipBuilder(builder));
    // The clip's own allocator provides the memory, so the constant can stay with the clip it is
    // set on. The clip's binding constant is passed along to receive the bindings that match the
    // built curves.
    ka::ClipMuscleConstant* constant = BuildMuscleClip(builder, AnimationClipSettings(), false,
                                                       clip->GetBindingConstant(), clip->GetClipAllocator());
    EXPECT_NE(constant, nullptr);
    clip->SetRuntimeAsset(constant, sizeof(ka::ClipMuscleConstant));
    return clip;
}

// Clips from the clip builder merge as hand-made ones do: a foot scale of 1 in both stays constant,
// goes last and is read from no clip (Walk uses only its 4 sampled curves); a scale of 2 in one of
// them makes it animated. Wave's colour is one of its constant curves, read at index 6.
TEST_F(AnimationSetBindingsTests, BuiltClipsMergeTheirStreamedAndConstantCurves)
{
    // The expected dumps spell out these two path hashes. Checking them first tells a change in
    // the hash from a change in the merge.
    EXPECT_EQ((UInt32)crc32(0L, (const Bytef*)"Hips", 4), 0xded10611u);
    EXPECT_EQ((UInt32)crc32(0L, (const Bytef*)"Hips/Foot", 9), 0x26515001u);
    // The same for both cases: no curve matches a controller parameter, hence the five -1, and
    // layer 1's mask lets through neither the hips nor the foot.
    const std::string tail = "mask 0 every value\n"
                             "mask 1 float1 int pos0 scale0\n"
                             "parameters -1 -1 -1 -1 -1\n"
                             "gravity -1 stride 4\n";
    struct Case
    {
        float waveFootScale;
        std::string dump;
    };
    // In Walk the hips take curves 0 to 2, the colour 3 and the foot 4 to 6. In Wave the colour is
    // constant too and comes after the foot, at 6. With equal scales Walk needs only curves 0 to
    // 3, so it uses 4. With scales 1 and 2 the foot must be read from each clip, Walk uses all 7
    // and no shared constants remain.
    const Case cases[] = {
        {1.0f, "float 17:c0105\n"
               "transforms 2 animated 1 ded10611/1 26515001/3\n"
               "constants 1 1 1\n"
               "layout c0105:1#0 ded10611:6#0 26515001:8#0\n"
               "clip 0 used 4 pos [0] rot [] scale [4] float [3] int []\n"
               "clip 1 used 7 pos [0] rot [] scale [3] float [6] int []\n" +
                   tail},
        {2.0f, "float 17:c0105\n"
               "transforms 2 animated 2 ded10611/1 26515001/3\n"
               "constants\n"
               "layout c0105:1#0 ded10611:6#0 26515001:8#0\n"
               "clip 0 used 7 pos [0] rot [] scale [4] float [3] int []\n"
               "clip 1 used 7 pos [0] rot [] scale [3] float [6] int []\n" +
                   tail},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.waveFootScale);
        dynamic_array<PPtr<AnimationClip>> clips;
        clips.push_back(PPtr<AnimationClip>(MakeBuiltClip("Built Walk", 1.0f, true)));
        clips.push_back(PPtr<AnimationClip>(MakeBuiltClip("Built Wave", c.waveFootScale, false)));
        AnimationSetBindings* bindings = CreateAnimationSetBindings(m_Controller, clips, m_Allocator);
        ASSERT_NE(bindings, nullptr);
        EXPECT_EQ(Dump(*bindings), c.dump);
        DestroyAnimationSetBindings(bindings, m_Allocator);
    }
}

TEST_F(AnimationSetBindingsTests, AClipPastTheIndexTablesOrItsDataBindsNothingWithOneError)
{
    std::vector<GenericBinding> many;
    for (UInt32 i = 0; i < 40000; ++i)
        many.push_back(Value(23, i + 1));
    // The index tables hold SInt16 values, which end at 32767, so the later ones of these 40000
    // curves have no index that fits.
    AnimationClip* huge = MakeSetTestClip("Huge", 40000, {}, many);
    // A constant transform curve past the clip's constants and a muscle past its curves.
    AnimationClip* shortConstants = MakeSetTestClip("Short", 0, {1, 1}, {TransformCurve(kHips, 1)});
    // The clip above has two constants where a position needs three. This one has a single curve,
    // number 0, while muscle 3 points at curve 9.
    AnimationClip* badMuscle = MakeSetTestClip("Muscle", 1, {}, {Value(23, 1)}, 3, 9);
    for (AnimationClip* clip : {huge, shortConstants, badMuscle})
    {
        SCOPED_TRACE(clip->GetName());
        dynamic_array<PPtr<AnimationClip>> clips;
        clips.push_back(PPtr<AnimationClip>(clip));
        // Made anew for each clip, so the count below covers this merge alone.
        LogCapture log;
        AnimationSetBindings* bindings = CreateAnimationSetBindings(m_Controller, clips, m_Allocator);
        // Bad clip data does not make the call fail: a set still comes back, with no bindings and
        // no float table for the clip, and it has to be destroyed like any other.
        ASSERT_NE(bindings, nullptr);
        EXPECT_EQ(log.Count("The animation clip '" + std::string(clip->GetName()) + "'"), 1);
        EXPECT_EQ(bindings->floatBindingCount + bindings->transformBindingCount, 0u);
        EXPECT_EQ(bindings->animationSet->m_ClipConstant[0].m_Bindings.m_FloatIndex, nullptr);
        DestroyAnimationSetBindings(bindings, m_Allocator);
    }
}

TEST_F(AnimationSetBindingsTests, TransformsSortFirstThenByClassAndFloatCurvesBeforeReferences)
{
    // Among transforms the attribute outranks the path: path 9 with type 1 comes before path 1
    // with type 2. Among values the class decides first, so the class 23 reference precedes the
    // class 95 float. Within class 23 the float goes first although its attribute 5 is greater
    // than the reference's 1.
    const GenericBinding ordered[] = {TransformCurve(9, 1), TransformCurve(1, 2), TransformCurve(2, 3),
                                      Value(23, 5),         Value(23, 1, true),   Value(95, 1, false, 8),
                                      Value(114, 0, false)};
    // Each neighbouring pair is compared both ways, so a comparison that calls two different
    // bindings equal fails as well.
    for (size_t i = 0; i + 1 < sizeof(ordered) / sizeof(ordered[0]); ++i)
    {
        EXPECT_TRUE(AnimationSetBindingLess(ordered[i], ordered[i + 1])) << i;
        EXPECT_FALSE(AnimationSetBindingLess(ordered[i + 1], ordered[i])) << i;
    }
}
} // namespace
