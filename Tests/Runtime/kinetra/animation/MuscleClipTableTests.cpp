/*
 * Pins down the numbering of the muscle curves and the life of a ClipMuscleConstant. The first two
 * tests walk the index range 0 to 136 and check that name, identifier, component, pose value and
 * mask bit agree on which curve an index means. The third creates and destroys constants through a
 * counting allocator, to see the defaults, the size of the delta array and who owns the clip. The
 * name tables are global and are set up once for the suite.
 */
#include "Runtime/kinetra/animation/MuscleClip.h"
#include "Runtime/kinetra/generic/Keywords.h"
#include "Runtime/kinetra/generic/crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

// Named, so that its using-directives stay out of the files it is compiled with.
namespace muscle_clip_table_tests
{
namespace
{
using namespace kinetra;
using namespace kinetra::animation;
using math::float4;
using math::xform;

// SetUpTestSuite runs once before the first test, so a test can also be run by itself without
// relying on another to fill the tables.
class MuscleClipTableTests : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        crc32_table::init_table();
        InitializeMuscleClipTables();
    }
};

TEST_F(MuscleClipTableTests, EveryNameSitsInItsSlotAndMapsBackThroughItsIdentifier)
{
    // Mostly the edges of the groups: seven curves each for motion, root and the four goals up to
    // 41, body muscles 42 to 93, twenty finger curves per hand up to 133, then three for the
    // pivot. Index 38 is 35 + 3, the first rotation curve of the right hand.
    const struct
    {
        int index;
        const char* name;
    } names[] = {{0, "MotionT.x"},
                 {6, "MotionQ.w"},
                 {7, "RootT.x"},
                 {13, "RootQ.w"},
                 {14, "LeftFootT.x"},
                 {21, "RightFootT.x"},
                 {28, "LeftHandT.x"},
                 {38, "RightHandQ.x"},
                 {42, "Spine Front-Back"},
                 {93, "Right Hand In-Out"},
                 {95, "LeftHand.Thumb.Spread"},
                 {113, "LeftHand.Little.3 Stretched"},
                 {114, "RightHand.Thumb.1 Stretched"},
                 {133, "RightHand.Little.3 Stretched"},
                 {134, "PivotT.x"},
                 {136, "PivotT.z"}};
    for (const auto& n : names)
        EXPECT_STREQ(n.name, GetMuscleCurveName(n.index)) << n.index;

    std::set<std::string> seen;
    for (int i = 0; i < kMuscleClipCurveCount; ++i)
    {
        const char* name = GetMuscleCurveName(i);
        // Strictly less, to leave room for the terminating zero.
        ASSERT_LT(strlen(name), (size_t)kMuscleCurveNameSize);
        EXPECT_TRUE(seen.insert(name).second) << name;
        // Passing for each index also shows that no two names share a CRC32.
        EXPECT_EQ(i, FindMuscleIndex(processCRC32(name))) << name;
    }
    EXPECT_EQ(-1, FindMuscleIndex(processCRC32("T")));
    // Translations have only x, y and z.
    EXPECT_EQ(-1, FindMuscleIndex(processCRC32("MotionT.w")));
    // Outside the table there is no name to read.
    EXPECT_STREQ("", GetMuscleCurveName(-1));
    EXPECT_STREQ("", GetMuscleCurveName(137));
}

TEST_F(MuscleClipTableTests, ComponentsValuesAndMaskBitsFollowTheCurveGroups)
{
    // Up to 41 the component is the index modulo 7: 17 gives 3, the x of a rotation, and 41 gives
    // 6, its w. Muscles have no component and give -1.
    EXPECT_EQ(0, GetMuscleCurveTQIndex(0));
    EXPECT_EQ(3, GetMuscleCurveTQIndex(17));
    EXPECT_EQ(6, GetMuscleCurveTQIndex(41));
    EXPECT_EQ(-1, GetMuscleCurveTQIndex(42));
    // A vector curve has components 0 to 2, so the 4 in w must not be returned.
    EXPECT_EQ(0.0f, GetVectorCurveValue(float4(1, 2, 3, 4), 3));
    EXPECT_EQ(0.0f, GetXformCurveValue(xform(), 7));

    human::HumanPose pose;
    pose.m_RootX.q = float4(0, 0, 0.6f, 0.8f);
    pose.m_GoalArray[3].m_X.q = float4(0, 0.6f, 0, 0.8f);
    pose.m_GoalArray[1].m_X.t = float4(5, 6, 7, 0);
    pose.m_DoFArray[51] = 0.25f;
    pose.m_LeftHandPose.m_DoFArray[3] = 0.5f;
    pose.m_RightHandPose.m_DoFArray[19] = 0.75f;
    xform motion;
    motion.t = float4(1, 2, 3, 0);
    const float4 pivot(9, 8, 7, 0);
    // Offsets into the groups: 22 is 14 + 7 + 1, the y of the right foot's position; 93 is 42 +
    // 51; 97 is 94 + 3; 133 is 114 + 19. Index 6 reads 1 from the w of the untouched motion
    // rotation, and indices outside the table read 0.
    const struct
    {
        int index;
        float value;
    } values[] = {{1, 2},     {6, 1},     {12, 0.6f}, {13, 0.8f}, {22, 6},  {39, 0.6f}, {41, 0.8f},
                  {93, 0.25f}, {97, 0.5f}, {133, 0.75f}, {136, 7}, {137, 0}, {-1, 0}};
    for (const auto& v : values)
        EXPECT_FLOAT_EQ(v.value, GetMuscleCurveValue(pose, motion, pivot, v.index)) << v.index;

    const human::HumanPoseMask empty;
    // Motion and pivot curves pass even an empty mask. The loop runs one past the last curve to
    // check that 137 does not.
    for (int i = 0; i <= kMuscleClipCurveCount; ++i)
        EXPECT_EQ(i < 7 || (i >= 134 && i < 137), GetMuscleCurveInMask(empty, i)) << i;
    // Bit 0 covers the root, bits 1 to 52 one body muscle each (bit b is curve 41 + b), 53 to 56
    // the four goals, and 57 and 58 a whole hand each.
    const struct
    {
        int bit, first, last;
    } bits[] = {{0, 7, 13}, {53, 14, 20}, {54, 21, 27}, {55, 28, 34}, {56, 35, 41},
                {1, 42, 42}, {52, 93, 93}, {57, 94, 113}, {58, 114, 133}};
    for (const auto& b : bits)
    {
        human::HumanPoseMask one;
        one.set(b.bit);
        for (int i = 7; i < 134; ++i)
            EXPECT_EQ(i >= b.first && i <= b.last, GetMuscleCurveInMask(one, i)) << "bit " << b.bit << " curve " << i;
    }
}

// Counts what it hands out, so that a constant's destruction is seen to leave the clip alone.
class CountingAllocator : public memory::Allocator
{
  public:
    void* Allocate(size_t size, size_t align) override
    {
        void* p = m_Inner.Allocate(size, align);
        // A failed allocation returns null and is not counted, so live is the number of blocks
        // still held.
        live += p != nullptr ? 1 : 0;
        return p;
    }
    void Deallocate(void* p) override
    {
        live -= p != nullptr ? 1 : 0;
        m_Inner.Deallocate(p);
    }
    int live = 0;

  private:
    memory::KinetraAllocator m_Inner{kMemAnimation};
};

TEST_F(MuscleClipTableTests, ANewConstantHasTheDefaultsAndOneDeltaPerClipCurve)
{
    CountingAllocator allocator;
    Clip* clip = CreateClipSimple(0, allocator);
    ASSERT_NE(nullptr, clip);
    ASSERT_TRUE(CreateConstantClip(clip->m_ConstantClip, 3, allocator));
    // The blocks that belong to the clip alone; the count must return to this once the constant is
    // destroyed.
    const int clipRecords = allocator.live;

    ClipMuscleConstant* c = CreateClipMuscleConstant(clip, allocator);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(clip, c->m_Clip.Get());
    EXPECT_EQ(0.0f, c->m_StartTime);
    EXPECT_EQ(1.0f, c->m_StopTime);
    EXPECT_TRUE(c->m_KeepOriginalPositionY);
    EXPECT_FALSE(c->m_LoopTime || c->m_LoopBlend || c->m_Mirror || c->m_HeightFromFeet);
    for (SInt32 index : c->m_IndexArray)
        EXPECT_EQ(-1, index);
    EXPECT_EQ(3u, c->m_ValueArrayDeltaCount);
    EXPECT_EQ(3u, GetClipCurveCount(*c));
    EXPECT_FALSE(c->m_ValueArrayDelta.IsNull());
    EXPECT_FALSE(HasMotionCurves(*c) || HasRootCurves(*c) || HasPivotCurves(*c));
    // One curve is enough for a group to count as present, even the last of its seven, and clip
    // curve 0 is a valid index.
    c->m_IndexArray[6] = 0;
    c->m_IndexArray[13] = 1;
    c->m_IndexArray[134] = 2;
    EXPECT_TRUE(HasMotionCurves(*c) && HasRootCurves(*c) && HasPivotCurves(*c));
    DestroyClipMuscleConstant(c, allocator);
    EXPECT_EQ(clipRecords, allocator.live);
    DestroyClipMuscleConstant(nullptr, allocator);

    // No curves means no delta array at all, yet creation still succeeds.
    Clip empty;
    ClipMuscleConstant* none = CreateClipMuscleConstant(&empty, allocator);
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0u, none->m_ValueArrayDeltaCount);
    EXPECT_TRUE(none->m_ValueArrayDelta.IsNull());
    DestroyClipMuscleConstant(none, allocator);
    // The clip is released separately, after the constant that pointed to it.
    DestroyClip(clip, allocator);
    EXPECT_EQ(0, allocator.live);

    // Too little room for the delta array: nothing is kept.
    alignas(16) static UInt8 buffer[sizeof(ClipMuscleConstant) + 16];
    // The allocator is told of exactly the constant's size, so nothing is left for the three
    // deltas. Creation must then return null and not a constant without its array.
    memory::InPlaceAllocator tight(buffer, sizeof(ClipMuscleConstant));
    Clip three;
    // The size alone makes the clip count three curves; no values are needed for that.
    three.m_ConstantClip.dataSize = 3;
    EXPECT_EQ(nullptr, CreateClipMuscleConstant(&three, tight));
}
} // namespace
} // namespace muscle_clip_table_tests
