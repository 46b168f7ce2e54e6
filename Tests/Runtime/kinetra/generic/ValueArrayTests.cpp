/*
 * Exercises value arrays, which store animation values by kind, together with the layouts that
 * index them and the masks that select their elements. A layout must exist first, since arrays and
 * masks are created from it, and the Values fixture holds all three under one allocator. The tests
 * go from layouts and mask operations to copies, blends, layering and differences. Larger blends
 * are compared bit for bit with a plain element loop, the others with small worked numbers.
 */
#include "Runtime/kinetra/generic/ValueArray.h"

#include "Tests/Runtime/kinetra/KinetraTestUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace kinetra;
using math::float4;
using test::ExpectNear;

// A layout of the given types with its values, created and destroyed together.
class Values
{
  public:
    // Entries get the identifiers 100, 101 and so on, so they are distinct within a layout. Each
    // array or mask made later is sized from this layout.
    explicit Values(const std::vector<UInt32>& types)
        : m_Allocator(kMemAnimation)
    {
        m_Layout = CreateValueArrayConstant(types.data(), (UInt32)types.size(), m_Allocator);
        for (UInt32 i = 0; i < m_Layout->m_Count; ++i)
            m_Layout->m_ValueArray[i].m_ID = 100 + i;
    }
    // Arrays and masks go before the layout they were created from. The allocator is a member, so
    // it outlives this body and can still take back every block.
    ~Values()
    {
        for (ValueArray* values : m_Arrays)
            DestroyValueArray(values, m_Allocator);
        for (ValueArrayMask* mask : m_Masks)
            DestroyValueArrayMask(mask, m_Allocator);
        DestroyValueArrayConstant(m_Layout, m_Allocator);
    }
    // The fixture keeps ownership: callers use the pointer while the Values object lives and must
    // not destroy it, or the destructor would free it twice.
    ValueArray* Make()
    {
        m_Arrays.push_back(CreateValueArray(m_Layout, m_Allocator));
        return m_Arrays.back();
    }
    // A mask with every flag set unless said otherwise.
    ValueArrayMask* Mask(bool value = true)
    {
        m_Masks.push_back(CreateValueArrayMask(m_Layout, m_Allocator));
        SetValueMask(m_Masks.back(), value);
        return m_Masks.back();
    }

    // Declared before m_Layout because members are initialized in declaration order and the layout
    // is created with this allocator.
    memory::KinetraAllocator m_Allocator;
    ValueArrayConstant* m_Layout;

  private:
    std::vector<ValueArray*> m_Arrays;
    std::vector<ValueArrayMask*> m_Masks;
};

// Each entry's m_Index counts the earlier entries of its own kind, so it is a position in that
// kind's array and not in the layout.
TEST(ValueArrayTests, LayoutsIndexEachKindInEntryOrderAndValuesStartAtTheirDefaults)
{
    // 42 belongs to no kind; triggers and bools share one sequence.
    Values set({kFloatType, kTriggerType, kBoolType, kInt32Type, kQuaternionType, kFloatType, 42,
                kPositionType, kScaleType, kQuaternionType});
    // Traced by entry: the floats at 0 and 5 get 0 and 1, the trigger at 1 gets 0, the bool at 2
    // gets 1 because it continues the trigger's sequence, and the rotations at 4 and 9 get 0 and
    // 1. The unknown type 42 gets 0 and advances no count.
    const UInt32 indices[] = {0, 0, 1, 0, 0, 1, 0, 0, 0, 1};
    for (UInt32 i = 0; i < set.m_Layout->m_Count; ++i)
    {
        EXPECT_EQ(indices[i], set.m_Layout->m_ValueArray[i].m_Index) << i;
        EXPECT_EQ(0u, set.m_Layout->m_ValueArray[i].m_TypeID);
    }
    const ValueArray* values = set.Make();
    EXPECT_EQ(2u, values->m_BoolCount);
    EXPECT_EQ(1u, values->m_IntCount);
    EXPECT_EQ(2u, values->m_FloatCount);
    EXPECT_EQ(1u, values->m_PositionCount);
    EXPECT_EQ(2u, values->m_QuaternionCount);
    EXPECT_EQ(1u, values->m_ScaleCount);
    EXPECT_FALSE(values->m_BoolValues[1]);
    EXPECT_EQ(0, values->m_IntValues[0]);
    EXPECT_EQ(float4(0, 0, 0, 0), values->m_PositionValues[0]);
    // The defaults are neutral for each kind: zero for positions, the identity rotation for
    // quaternions and one for scales. The last element is checked here, so a fill that stops after
    // the first would fail.
    EXPECT_EQ(float4(0, 0, 0, 1), values->m_QuaternionValues[1]);
    EXPECT_EQ(float4(1, 1, 1, 1), values->m_ScaleValues[0]);
    // Quaternion storage must start on a 16-byte boundary, as aligned SIMD loads and stores
    // require.
    EXPECT_EQ(0u, (uintptr_t)values->m_QuaternionValues.Get() % 16);

    // Masks cover no bools and start clear.
    const ValueArrayMask* mask = set.Mask(false);
    EXPECT_EQ(0u, mask->m_BoolCount);
    EXPECT_TRUE(mask->m_BoolValues.IsNull());
    EXPECT_EQ(2u, mask->m_QuaternionCount);
    EXPECT_FALSE(mask->m_QuaternionValues[1]);

    // A kind without entries has a null array.
    Values floats({kFloatType});
    EXPECT_EQ(0u, floats.Make()->m_QuaternionCount);
    EXPECT_TRUE(floats.Make()->m_QuaternionValues.IsNull());
}

TEST(ValueArrayTests, SingleTypeLayoutsCopiesAndLookups)
{
    // This test creates layouts directly, so it has to destroy each of them itself at the end.
    memory::KinetraAllocator allocator(kMemAnimation);
    ValueArrayConstant* layout = CreateValueArrayConstant(kPositionType, 3, allocator);
    ASSERT_EQ(3u, layout->m_Count);
    EXPECT_EQ(kPositionType, layout->m_ValueArray[2].m_Type);
    EXPECT_EQ(2u, layout->m_ValueArray[2].m_Index);
    layout->m_ValueArray[0].m_ID = 7;
    layout->m_ValueArray[1].m_ID = 9;
    layout->m_ValueArray[2].m_ID = 9;
    EXPECT_EQ(1, FindValueIndex(layout, 9)); // the first of two
    EXPECT_EQ(-1, FindValueIndex(layout, 8));
    EXPECT_EQ(-1, FindValueIndex(nullptr, 7));

    // The count argument may be below the source's: only the first two of the three entries are
    // copied, with their identifiers 7 and 9.
    ValueArrayConstant* copy = CreateValueArrayConstantCopy(layout, 2, allocator);
    ASSERT_EQ(2u, copy->m_Count);
    EXPECT_EQ(9u, copy->m_ValueArray[1].m_ID);

    // A layout of no entries is still a valid object with a null entry array, and it is destroyed
    // like the others.
    ValueArrayConstant* empty = CreateValueArrayConstant(kFloatType, 0, allocator);
    EXPECT_EQ(0u, empty->m_Count);
    EXPECT_TRUE(empty->m_ValueArray.IsNull());
    for (ValueArrayConstant* c : {layout, copy, empty})
        DestroyValueArrayConstant(c, allocator);
}

// The steps build on one another, so their order matters. With a = {float 0, position} and b =
// {float 1, position}, the AND leaves {position}, the two ORs give {float 0, float 1, position},
// and the inversion leaves only the integer. The last step overwrites that with the inverse of a,
// which is {float 1, integer}.
TEST(ValueArrayTests, MaskOperations)
{
    Values set({kFloatType, kFloatType, kInt32Type, kPositionType});
    ValueArrayMask* a = set.Mask(false);
    ValueArrayMask* b = set.Mask(false);
    a->m_FloatValues[0] = true;
    a->m_PositionValues[0] = true;
    b->m_FloatValues[1] = true;
    b->m_PositionValues[0] = true;

    ValueArrayMask* both = set.Mask(false);
    CopyValueMask(both, a);
    AndValueMask(both, b);
    EXPECT_FALSE(both->m_FloatValues[0]);
    EXPECT_TRUE(both->m_PositionValues[0]);
    OrValueMask(both, a);
    OrValueMask(both, b);
    EXPECT_TRUE(both->m_FloatValues[0] && both->m_FloatValues[1] && both->m_PositionValues[0]);
    EXPECT_FALSE(both->m_IntValues[0]);
    InvertValueMask(both);
    EXPECT_TRUE(both->m_IntValues[0]);
    EXPECT_FALSE(both->m_FloatValues[0] || both->m_FloatValues[1] || both->m_PositionValues[0]);
    CopyInvertedValueMask(both, a);
    EXPECT_TRUE(both->m_FloatValues[1] && both->m_IntValues[0]);
    EXPECT_FALSE(both->m_FloatValues[0] || both->m_PositionValues[0]);
}

TEST(ValueArrayTests, SetMaskReachesEveryFlagOfEveryCount)
{
    // The fill goes by words with overlapping tails: each count's first and last flag matters.
    for (UInt32 n : {1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 23u})
    {
        // The position entry adds a second kind, so each fill must also get past the floats to a
        // flag in another array.
        std::vector<UInt32> types(n, kFloatType);
        types.push_back(kPositionType);
        Values set(types);
        ValueArrayMask* mask = set.Mask(false);
        // Each pass starts from the opposite value, so a flag the fill misses keeps the old one
        // and is noticed. Both setting and clearing are covered this way.
        for (bool value : {true, false, true})
        {
            SetValueMask(mask, value);
            for (UInt32 i = 0; i < n; ++i)
                ASSERT_EQ(value, mask->m_FloatValues[i]) << n << " flags, flag " << i;
            ASSERT_EQ(value, mask->m_PositionValues[0]) << n;
        }
    }
}

TEST(ValueArrayTests, MaskOperationsReachEveryFlagOfLongMasks)
{
    // The operations go eight flags to a word with a tail flag by flag: a pattern over 19 flags
    // checks the words, the tail and that no flag leaks into its neighbour.
    const UInt32 n = 19;
    // Nineteen flags make two whole words of eight and a tail of three, so both paths of each
    // operation run.
    Values set(std::vector<UInt32>(n, kFloatType));
    ValueArrayMask* a = set.Mask(false);
    ValueArrayMask* b = set.Mask(false);
    // Multiples of 3 against multiples of 2 give all four input pairs within six flags: flag 0 is
    // set in both, 1 in neither, 2 only in b and 3 only in a. The tail, flags 16 to 18, holds b
    // only, neither and both.
    for (UInt32 i = 0; i < n; ++i)
    {
        a->m_FloatValues[i] = i % 3 == 0;
        b->m_FloatValues[i] = i % 2 == 0;
    }
    struct Case
    {
        const char* name;
        // The operations that return a bool or take one mask are wrapped in lambdas below, because
        // a function pointer needs an exact signature match.
        void (*op)(ValueArrayMask*, const ValueArrayMask*);
        bool (*expected)(bool to, bool from);
    };
    const Case cases[] = {
        {"copy", CopyValueMask, [](bool, bool from) { return from; }},
        {"or", OrValueMask, [](bool to, bool from) { return to || from; }},
        {"and", [](ValueArrayMask* to, const ValueArrayMask* from) { AndValueMask(to, from); },
         [](bool to, bool from) { return to && from; }},
        {"copy inverted",
         [](ValueArrayMask* to, const ValueArrayMask* from) { CopyInvertedValueMask(to, from); },
         [](bool, bool from) { return !from; }},
        {"invert", [](ValueArrayMask* to, const ValueArrayMask*) { InvertValueMask(to); },
         [](bool to, bool) { return !to; }},
    };
    for (const Case& c : cases)
    {
        // Every case starts from a fresh copy of a, since the operation overwrites its destination
        // and the expectation needs the original flags.
        ValueArrayMask* to = set.Mask(false);
        CopyValueMask(to, a);
        c.op(to, b);
        for (UInt32 i = 0; i < n; ++i)
            ASSERT_EQ(c.expected(a->m_FloatValues[i], b->m_FloatValues[i]), to->m_FloatValues[i])
                << c.name << ", flag " << i;
    }
}

TEST(ValueArrayTests, AndAndCopyInvertedSayWhetherAnyFlagIsLeft)
{
    // The layers skip the defaults' copy on a false answer, so a flag left anywhere must count: in
    // a whole word, in the tail and in each kind.
    std::vector<UInt32> types(19, kFloatType);
    types.push_back(kInt32Type);
    types.push_back(kQuaternionType);
    Values set(types);
    struct Left
    {
        const char* name;
        // Returns the address of one flag, so the same accessor can set it in one mask and clear
        // it in another. Null stands for the case where no flag is left.
        bool* (*flag)(ValueArrayMask&);
    };
    const Left lefts[] = {
        {"none", nullptr},
        {"the first float", [](ValueArrayMask& m) { return &m.m_FloatValues[0]; }},
        {"the tail's last float", [](ValueArrayMask& m) { return &m.m_FloatValues[18]; }},
        {"the integer", [](ValueArrayMask& m) { return &m.m_IntValues[0]; }},
        {"the rotation", [](ValueArrayMask& m) { return &m.m_QuaternionValues[0]; }},
    };
    for (const Left& left : lefts)
    {
        // The two masks are complements: one has just the chosen flag set, the other everything
        // but that flag. ANDing a full mask with the first and copying the second inverted must
        // therefore give the same flags and the same answer.
        ValueArrayMask* only = set.Mask(false);
        ValueArrayMask* allBut = set.Mask(true);
        if (left.flag != nullptr)
        {
            *left.flag(*only) = true;
            *left.flag(*allBut) = false;
        }
        // The destination starts full, so the AND result is exactly the other operand. The
        // inverted copy then replaces every flag, which is why the same mask can be reused.
        ValueArrayMask* to = set.Mask(true);
        EXPECT_EQ(left.flag != nullptr, AndValueMask(to, only)) << left.name;
        EXPECT_EQ(left.flag != nullptr, CopyInvertedValueMask(to, allBut)) << left.name;
        EXPECT_EQ(0, std::memcmp(to->m_FloatValues.Get(), only->m_FloatValues.Get(), 19)) << left.name;
    }
}

TEST(ValueArrayTests, BlendSelectIsTheBlendThenTheFallbackWhereTheMaskIsClear)
{
    // Ten values of each kind so that masks fill words; the blend sums each element whole, so a
    // fully set mask, a partial one and a blend into one of its inputs must all agree bit for bit
    // with the element-by-element definition.
    const UInt32 n = 10;
    std::vector<UInt32> types;
    for (UInt32 type : {kPositionType, kQuaternionType, kScaleType, kFloatType, kInt32Type})
        types.insert(types.end(), n, type);
    Values set(types);
    ValueArray* in[3] = {set.Make(), set.Make(), set.Make()};
    ValueArray* defaults = set.Make();
    ValueArray* fallback = set.Make();
    for (UInt32 i = 0; i < n; ++i)
    {
        for (UInt32 j = 0; j < 3; ++j)
        {
            // Spreads the values over both signs and keeps the inputs apart. For i = 0 the three
            // inputs get about 0.37, -0.93 and -2.23.
            const float f = 0.37f * (float)(i + 1) - 1.3f * (float)j;
            in[j]->m_PositionValues[i] = float4(f, -f, 2 * f, 0);
            // Odd inputs flip the rotation's sign, so the alignment matters.
            const float4 q = math::quatNormalize(float4(f, 1, 0.5f * f, 1 + 0.1f * (float)i));
            in[j]->m_QuaternionValues[i] = j % 2 == 1 ? -q : q;
            in[j]->m_ScaleValues[i] = float4(1 + f, 1, 1 - f, 1);
            in[j]->m_FloatValues[i] = f * f;
            in[j]->m_IntValues[i] = (SInt32)(10 * j + i);
        }
        // Defaults and fallback hold clearly different values, so taking one for the other shows:
        // a float would tend to 7 from the defaults but be exactly -1 from the fallback.
        defaults->m_PositionValues[i] = float4(5, 5, 5, 0);
        defaults->m_FloatValues[i] = 7;
        fallback->m_FloatValues[i] = -1;
        fallback->m_IntValues[i] = -2;
        fallback->m_PositionValues[i] = float4(-3, -3, -3, 0);
    }
    ValueArrayMask* partial = set.Mask();
    // Clears positions, floats and integers at 0, 3, 6 and 9, but rotations at 1, 4, 7 and 9,
    // where the last index is kept in range. Scales stay fully set. Since the kinds differ, using
    // one kind's flags for another would change the result.
    for (UInt32 i = 0; i < n; i += 3)
    {
        partial->m_PositionValues[i] = partial->m_QuaternionValues[i + 1 < n ? i + 1 : i] = false;
        partial->m_FloatValues[i] = partial->m_IntValues[i] = false;
    }
    const ValueArray* inputs[3] = {in[0], in[1], in[2]};
    // Compares raw bytes, so even a difference in the last bit or between 0 and -0 fails. Bools
    // are left out, as masks do not cover them.
    const auto same = [&](const ValueArray* x, const ValueArray* y, const std::string& what)
    {
        EXPECT_EQ(0, memcmp(x->m_PositionValues.Get(), y->m_PositionValues.Get(), n * sizeof(float4)))
            << what;
        EXPECT_EQ(0, memcmp(x->m_QuaternionValues.Get(), y->m_QuaternionValues.Get(), n * sizeof(float4)))
            << what;
        EXPECT_EQ(0, memcmp(x->m_ScaleValues.Get(), y->m_ScaleValues.Get(), n * sizeof(float4))) << what;
        EXPECT_EQ(0, memcmp(x->m_FloatValues.Get(), y->m_FloatValues.Get(), n * sizeof(float))) << what;
        EXPECT_EQ(0, memcmp(x->m_IntValues.Get(), y->m_IntValues.Get(), n * sizeof(SInt32))) << what;
    };
    struct Case
    {
        UInt32 count;
        float w[3];
        bool withDefaults;
    };
    // The totals are 0.4, 1, 0.5, 0.8 and 0, so the default's share is 0.6, none, 0.5, 0.2 and the
    // whole. Integers come from the heaviest input: index 1 in the three-input case with weight
    // 0.5, otherwise index 0, which also wins the tie at 0.5.
    const Case cases[] = {
        {1, {0.4f}, true}, {2, {0.5f, 0.5f}, false}, {2, {0.3f, 0.2f}, true}, {3, {0.2f, 0.5f, 0.1f}, true},
        {0, {}, true},
    };
    for (const Case& c : cases)
        for (const ValueArrayMask* mask : {(const ValueArrayMask*)set.Mask(), (const ValueArrayMask*)partial})
        {
            const std::string what =
                std::to_string(c.count) + " inputs" + (mask == partial ? ", partial" : "");
            const ValueArray* d = c.withDefaults ? defaults : nullptr;
            // The definition, element by element: the running sum over the inputs then the
            // default's share, each rotation aligned against the sum so far.
            ValueArray* expected = set.Make();
            // Starting from the fallback and overwriting only flagged elements below gives
            // unflagged ones their expected value without a second pass.
            ValueArrayCopy(fallback, expected);
            float total = 0;
            for (UInt32 j = 0; j < c.count; ++j)
                total += c.w[j];
            // The default takes part only when one is given and the inputs leave weight over. A
            // total of 1 or more adds nothing, and the sum is not scaled back.
            const bool fill = d != nullptr && total < 1.0f;
            for (UInt32 i = 0; i < n; ++i)
            {
                float4 p, q, sc;
                float f = 0;
                // The default is handled as one more term after the inputs. Floating-point
                // addition is not associative, so this order must match the blend's for the byte
                // comparison to hold.
                for (UInt32 j = 0; j < c.count + (fill ? 1 : 0); ++j)
                {
                    const ValueArray* v = j < c.count ? inputs[j] : d;
                    const float w = j < c.count ? c.w[j] : 1.0f - total;
                    p = p + w * v->m_PositionValues[i];
                    // A rotation and its negation are the same rotation, so each term's sign is
                    // matched to the running sum before adding. Without this the negated second
                    // input would cancel part of the first.
                    q = q + w * math::quatAlign(q, v->m_QuaternionValues[i]);
                    sc = sc + w * v->m_ScaleValues[i];
                    f = f + w * v->m_FloatValues[i];
                }
                if (mask->m_PositionValues[i])
                    expected->m_PositionValues[i] = p;
                if (mask->m_QuaternionValues[i])
                    expected->m_QuaternionValues[i] = math::quatNormalize(q);
                if (mask->m_ScaleValues[i])
                    expected->m_ScaleValues[i] = sc;
                if (mask->m_FloatValues[i])
                    expected->m_FloatValues[i] = f;
                // Without inputs the flagged integers keep what the output held.
                if (mask->m_IntValues[i])
                    expected->m_IntValues[i] =
                        c.count != 0 ? inputs[c.count == 3 ? 1 : 0]->m_IntValues[i] : 0;
            }
            ValueArray* output = set.Make();
            ValueArrayBlendSelect(d, output, inputs, c.w, c.count, mask, fallback);
            same(expected, output, what);
            // The same result in two steps: the blend writes only flagged elements, then the
            // inverse-mask copy fills the rest from the fallback. Neither step touches the other's
            // elements, and this keeps the combined function equal to the pair.
            ValueArray* blended = set.Make();
            ValueArrayBlend(d, blended, inputs, c.w, c.count, mask);
            ValueArrayCopyInverseMask(fallback, blended, mask);
            same(expected, blended, what + ", blend");
            // With no inputs there is no first input to alias, so these in-place checks are
            // skipped.
            if (c.count != 0)
            {
                // The first input as the output: it is read before it is written.
                ValueArray* first = set.Make();
                // The blend runs on a private copy, because writing into inputs[0] itself would
                // spoil the data for the later cases and masks.
                ValueArrayCopy(inputs[0], first);
                const ValueArray* into[3] = {first, inputs[1], inputs[2]};
                ValueArrayBlendSelect(d, first, into, c.w, c.count, mask, fallback);
                same(expected, first, what + ", into the first input");
                // Into two records at once, the second being the first input (as a layer's first
                // clip lies in the output it blends into with the kept record).
                ValueArray* kept = set.Make();
                ValueArray* second = set.Make();
                ValueArrayCopy(inputs[0], second);
                // Only the slot of the first input is replaced; entries beyond the case's count
                // may be in the array but are not part of the blend.
                const ValueArray* viaSecond[3] = {second, inputs[1], inputs[2]};
                EXPECT_TRUE(ValueArrayBlendSelectBoth(d, kept, second, viaSecond, c.w, c.count, mask, fallback))
                    << what;
                same(expected, kept, what + ", both: the first");
                same(expected, second, what + ", both: the second");
            }
        }

    // A later input that is the output, in short blends and in long ones (more terms than are
    // gathered up front): the same bits as the blend with that input copied.
    struct Alias
    {
        UInt32 count;
        UInt32 index;
        bool withDefaults;
    };
    // The aliased input is the last of three, one in the middle of eleven, the last of eleven and
    // the first of twelve. With defaults given, the default adds one more term to the count.
    const Alias aliases[] = {{3, 2, false}, {11, 4, true}, {11, 10, false}, {12, 0, true}};
    for (const Alias& a : aliases)
        for (const ValueArrayMask* mask : {(const ValueArrayMask*)set.Mask(), (const ValueArrayMask*)partial})
        {
            const std::string what = std::to_string(a.count) + " inputs, input " + std::to_string(a.index) +
                                     " as the output" + (mask == partial ? ", partial" : "");
            std::vector<const ValueArray*> copied(a.count);
            std::vector<float> w(a.count);
            for (UInt32 j = 0; j < a.count; ++j)
            {
                // Three records serve up to twelve inputs by repetition. Weights grow by 0.01 from
                // 0.02, so eleven inputs total 0.77 and twelve 0.90.
                copied[j] = in[j % 3];
                w[j] = 0.02f + 0.01f * (float)j; // below 1 in total, so the defaults fill
            }
            ValueArray* self = set.Make();
            ValueArrayCopy(copied[a.index], self);
            // Just one slot is redirected to the output. Other slots that repeat the same record
            // still point to the untouched original, so exactly one input changes while being
            // written.
            std::vector<const ValueArray*> aliased = copied;
            aliased[a.index] = self;
            const ValueArray* d = a.withDefaults ? defaults : nullptr;
            ValueArray* expected = set.Make();
            // The reference goes to a separate record and reads only the originals, so it is the
            // same blend without any overlap.
            ValueArrayBlendSelect(d, expected, copied.data(), w.data(), a.count, mask, fallback);
            ValueArrayBlendSelect(d, self, aliased.data(), w.data(), a.count, mask, fallback);
            same(expected, self, what);
        }
}

// The map is indexed by the entries of x in both directions, and a negative entry means no
// counterpart. A pair is copied only when both types agree, each side finding its slot through its
// own layout.
TEST(ValueArrayTests, CopiesThroughAMapMoveValuesBothWaysAndSkipDifferingTypes)
{
    Values x({kFloatType, kInt32Type, kBoolType, kQuaternionType});
    Values y({kQuaternionType, kTriggerType, kFloatType, kPositionType});
    const int map[4] = {2, 3, -1,
                        0}; // entries of x to entries of y: float to float, int to position, -, quat to quat
    ValueArray* xs = x.Make();
    ValueArray* ys = y.Make();
    ys->m_FloatValues[0] = 2.5f;
    ys->m_PositionValues[0] = float4(1, 2, 3, 0);
    ys->m_QuaternionValues[0] = float4(0, 1, 0, 0);
    ys->m_BoolValues[0] = true;

    // Here y is read and x written. The quaternion comes from y's entry 0 and the float from entry
    // 2, while y's true trigger value stays behind because x's bool maps to -1.
    ValueArrayCopy(y.m_Layout, ys, x.m_Layout, xs, map);
    EXPECT_EQ(2.5f, xs->m_FloatValues[0]);
    EXPECT_EQ(0, xs->m_IntValues[0]); // the types differ
    EXPECT_FALSE(xs->m_BoolValues[0]);
    EXPECT_EQ(float4(0, 1, 0, 0), xs->m_QuaternionValues[0]);

    xs->m_FloatValues[0] = -4;
    xs->m_QuaternionValues[0] = float4(1, 0, 0, 0);
    // The same map serves the opposite direction: x is now read and y written. The position keeps
    // its value, since the integer mapped to it has another type.
    ValueArrayReverseCopy(x.m_Layout, xs, y.m_Layout, ys, map);
    EXPECT_EQ(-4.0f, ys->m_FloatValues[0]);
    EXPECT_EQ(float4(1, 0, 0, 0), ys->m_QuaternionValues[0]);
    EXPECT_EQ(float4(1, 2, 3, 0), ys->m_PositionValues[0]);

    // Plain copies take the smaller count of each kind.
    Values big({kFloatType, kFloatType, kBoolType});
    // Two floats go into a record with room for one, so only the 8 arrives and nothing is written
    // past the end. Unlike masked copies, a plain copy also carries bools.
    ValueArray* bigs = big.Make();
    bigs->m_FloatValues[0] = 8;
    bigs->m_FloatValues[1] = 9;
    bigs->m_BoolValues[0] = true;
    ValueArrayCopy(bigs, xs);
    EXPECT_EQ(8.0f, xs->m_FloatValues[0]);
    EXPECT_TRUE(xs->m_BoolValues[0]);
}

TEST(ValueArrayTests, MaskedCopiesMoveFlaggedOrUnflaggedValuesAndNeverBools)
{
    Values set({kFloatType, kFloatType, kBoolType, kScaleType});
    ValueArray* source = set.Make();
    source->m_FloatValues[0] = 1;
    source->m_FloatValues[1] = 2;
    source->m_BoolValues[0] = true;
    source->m_ScaleValues[0] = float4(3, 3, 3, 1);
    ValueArrayMask* mask = set.Mask(false);
    // Only the second float is flagged, so the masked copy must move the 2 and the inverse copy
    // the 1 and the scale. Each destination starts at its defaults, which shows what was left
    // alone.
    mask->m_FloatValues[1] = true;

    ValueArray* flagged = set.Make();
    ValueArrayCopy(source, flagged, mask);
    EXPECT_EQ(0.0f, flagged->m_FloatValues[0]);
    EXPECT_EQ(2.0f, flagged->m_FloatValues[1]);
    EXPECT_EQ(float4(1, 1, 1, 1), flagged->m_ScaleValues[0]);
    ValueArray* unflagged = set.Make();
    ValueArrayCopyInverseMask(source, unflagged, mask);
    EXPECT_EQ(1.0f, unflagged->m_FloatValues[0]);
    EXPECT_EQ(0.0f, unflagged->m_FloatValues[1]);
    EXPECT_EQ(float4(3, 3, 3, 1), unflagged->m_ScaleValues[0]);
    EXPECT_FALSE(flagged->m_BoolValues[0] || unflagged->m_BoolValues[0]);

    // A select is the inverse-mask copy of the fallback followed by the masked copy of the source.
    ValueArray* fallback = set.Make();
    fallback->m_FloatValues[0] = 5;
    fallback->m_FloatValues[1] = 6;
    fallback->m_ScaleValues[0] = float4(7, 7, 7, 1);
    ValueArray* selected = set.Make();
    // The flagged float takes the source's 2, while the other float and the scale take the
    // fallback's 5 and 7. The bool stays false although the source's is true, because a mask has
    // no flag to select it by.
    ValueArraySelect(source, fallback, selected, mask);
    EXPECT_EQ(5.0f, selected->m_FloatValues[0]);
    EXPECT_EQ(2.0f, selected->m_FloatValues[1]);
    EXPECT_EQ(float4(7, 7, 7, 1), selected->m_ScaleValues[0]);
    EXPECT_FALSE(selected->m_BoolValues[0]);
}

TEST(ValueArrayTests, BlendWeighsInputsAndFillsTheMissingWeightWithTheDefault)
{
    Values set({kPositionType, kFloatType, kInt32Type, kQuaternionType, kBoolType});
    ValueArray* defaults = set.Make();
    ValueArray* a = set.Make();
    ValueArray* b = set.Make();
    defaults->m_PositionValues[0] = float4(0, 0, 10, 0);
    defaults->m_FloatValues[0] = 10;
    a->m_PositionValues[0] = float4(1, 0, 0, 0);
    b->m_PositionValues[0] = float4(0, 1, 0, 0);
    a->m_FloatValues[0] = 1;
    b->m_FloatValues[0] = 2;
    a->m_IntValues[0] = 7;
    b->m_IntValues[0] = 9;
    // Both inputs are true, so an output bool that stays false shows that the blend does not write
    // bools at all.
    a->m_BoolValues[0] = b->m_BoolValues[0] = true;
    const ValueArray* inputs[2] = {a, b};
    const ValueArrayMask* all = set.Mask();

    struct Case
    {
        float wa, wb;      // input weights
        bool withDefaults; // defaults given
        float4 position;   // blended position
        float value;       // blended float
        int integer;       // blended integer
    };
    // In the first case the weights total 0.6 and the default gets 0.4: the float is 0.3 * 1 + 0.3
    // * 2 + 0.4 * 10 = 4.9. Integers cannot be mixed, so the heaviest input is taken whole, and
    // the default is no candidate even where its 0.4 exceeds both inputs' 0.3.
    const Case cases[] = {
        {0.3f, 0.3f, true, float4(0.3f, 0.3f, 4, 0), 0.3f + 0.6f + 4, 7},
        {0.6f, 0.6f, true, float4(0.6f, 0.6f, 0, 0), 0.6f + 1.2f, 7}, // W above 1: no default
        {0.3f, 0.3f, false, float4(0.3f, 0.3f, 0, 0), 0.9f, 7},
        {0.5f, 0.5f, false, float4(0.5f, 0.5f, 0, 0), 1.5f, 7}, // a tie: the first input
        {0.4f, 0.6f, false, float4(0.4f, 0.6f, 0, 0), 1.6f, 9},
    };
    for (const Case& c : cases)
    {
        ValueArray* output = set.Make();
        const float weights[2] = {c.wa, c.wb};
        ValueArrayBlend(c.withDefaults ? defaults : nullptr, output, inputs, weights, 2, all);
        const std::string what = std::to_string(c.wa) + " " + std::to_string(c.wb);
        ExpectNear(c.position, output->m_PositionValues[0], what);
        EXPECT_NEAR(c.value, output->m_FloatValues[0], 1e-5f) << what;
        EXPECT_EQ(c.integer, output->m_IntValues[0]) << what;
        EXPECT_FALSE(output->m_BoolValues[0]) << what;
    }

    // No inputs: the default itself, or 0 without one.
    ValueArray* output = set.Make();
    // With no inputs the total is 0, so the default gets the full weight of 1. The null input and
    // weight pointers are acceptable because the count is 0.
    ValueArrayBlend(defaults, output, nullptr, nullptr, 0, all);
    EXPECT_EQ(10.0f, output->m_FloatValues[0]);
    // A nonzero start value tells a written 0 from an element that was skipped.
    output->m_FloatValues[0] = 5;
    ValueArrayBlend(nullptr, output, nullptr, nullptr, 0, all);
    EXPECT_EQ(0.0f, output->m_FloatValues[0]);

    // An element the mask leaves out keeps its value.
    ValueArrayMask* partial = set.Mask();
    // The blend would give 0.5 * 1 + 0.5 * 2 = 1.5 here, so a remaining 5 proves the cleared flag
    // was respected.
    partial->m_FloatValues[0] = false;
    output->m_FloatValues[0] = 5;
    const float weights[2] = {0.5f, 0.5f};
    ValueArrayBlend(nullptr, output, inputs, weights, 2, partial);
    EXPECT_EQ(5.0f, output->m_FloatValues[0]);
}

TEST(ValueArrayTests, BlendOfAQuaternionAndItsNegationKeepsTheRotation)
{
    Values set({kQuaternionType});
    const float s = std::sqrt(0.5f);
    const float4 q(0, s, 0, s);
    ValueArray* a = set.Make();
    ValueArray* b = set.Make();
    ValueArray* defaults = set.Make();
    a->m_QuaternionValues[0] = q;
    b->m_QuaternionValues[0] = -q;
    defaults->m_QuaternionValues[0] = -q;
    const ValueArray* inputs[2] = {a, b};
    // At 0.5 each, an unaligned sum of q and -q would be zero and have no direction to normalize.
    // At 0.25 and 0.1 the default, also -q, fills 0.5 and 0.8 and would pull an unaligned sum to
    // -q. The result must carry the first input's sign, since the comparison is by component.
    for (float w : {0.5f, 0.25f, 0.1f})
    {
        ValueArray* output = set.Make();
        const float weights[2] = {w, w};
        ValueArrayBlend(defaults, output, inputs, weights, 2, set.Mask());
        ExpectNear(q, output->m_QuaternionValues[0], "weights " + std::to_string(w));
    }
}

// A pending flag means the output has no value for that element yet, so the layer is combined with
// the base instead and the flag is cleared. A later layer then builds on the output.
TEST(ValueArrayTests, AddLayersOntoTheOutputOrThePendingBase)
{
    Values set({kPositionType, kFloatType, kInt32Type, kQuaternionType});
    ValueArray* base = set.Make();
    ValueArray* layer = set.Make();
    base->m_PositionValues[0] = float4(10, 0, 0, 0);
    base->m_FloatValues[0] = 10;
    base->m_IntValues[0] = 1;
    layer->m_PositionValues[0] = float4(2, 4, 0, 0);
    layer->m_FloatValues[0] = 2;
    layer->m_IntValues[0] = 7;
    const float s = std::sqrt(0.5f);
    layer->m_QuaternionValues[0] = float4(0, 0, s, s);
    const ValueArrayMask* all = set.Mask();

    struct Case
    {
        float weight;
        bool additive;
        bool pending;    // the output has no values yet: the base is read
        float4 position; // result position
        float value;     // result float
        int integer;     // result integer
    };
    // The output starts at position (0, 0, 0), float 0, integer 9.
    const Case cases[] = {
        {0.5f, false, false, float4(1, 2, 0, 0), 1, 9},
        {0.5f, false, true, float4(6, 2, 0, 0), 6, 1},
        {0.51f, false, false, float4(1.02f, 2.04f, 0, 0), 1.02f, 7},
        {1, false, false, float4(2, 4, 0, 0), 2, 7},
        {0.5f, true, false, float4(1, 2, 0, 0), 1, 9},
        {0.5f, true, true, float4(11, 2, 0, 0), 11, 1},
        {2, true, false, float4(4, 8, 0, 0), 4, 7},
        // A NaN weight is no blend and no whole override: the layer's values, the integer below.
        {std::nanf(""), false, false, float4(2, 4, 0, 0), 2, 9},
        {std::nanf(""), false, true, float4(2, 4, 0, 0), 2, 1},
    };
    for (const Case& c : cases)
    {
        ValueArray* output = set.Make();
        output->m_IntValues[0] = 9;
        ValueArrayMask* pending = set.Mask(c.pending);
        ValueArrayAdd(base, layer, all, c.weight, c.additive, output, pending);
        const std::string what =
            std::to_string(c.weight) + (c.additive ? " additive" : "") + (c.pending ? " pending" : "");
        ExpectNear(c.position, output->m_PositionValues[0], what);
        EXPECT_NEAR(c.value, output->m_FloatValues[0], 1e-5f) << what;
        EXPECT_EQ(c.integer, output->m_IntValues[0]) << what;
        // The flags must be clear whatever they were before, because every element the layer
        // covers now has a value in the output.
        EXPECT_FALSE(pending->m_PositionValues[0] || pending->m_FloatValues[0] || pending->m_IntValues[0] ||
                     pending->m_QuaternionValues[0])
            << what;
        // Output and base both hold the identity rotation here, so one expectation serves pending
        // and non-pending cases. NaN compares false with 1 and so lands in the last branch, where
        // the layer's rotation must arrive exactly, without a blend.
        if (c.additive)
            ExpectNear(
                math::quatMul(float4(0, 0, 0, 1), math::quatWeight(layer->m_QuaternionValues[0], c.weight)),
                output->m_QuaternionValues[0], what);
        else if (c.weight < 1)
            ExpectNear(math::quatLerp(float4(0, 0, 0, 1), layer->m_QuaternionValues[0], c.weight),
                       output->m_QuaternionValues[0], what);
        else
            EXPECT_EQ(layer->m_QuaternionValues[0], output->m_QuaternionValues[0]) << what;
    }

    // Elements outside the layer's mask are neither written nor taken off the pending set.
    ValueArray* output = set.Make();
    ValueArrayMask* pending = set.Mask(true);
    // Only the float is covered. The position stays at 0 and not at the base's 10, and its flag
    // remains set so that a later layer can still start from the base.
    ValueArrayMask* some = set.Mask(false);
    some->m_FloatValues[0] = true;
    ValueArrayAdd(base, layer, some, 1, false, output, pending);
    EXPECT_EQ(2.0f, output->m_FloatValues[0]);
    EXPECT_EQ(float4(0, 0, 0, 0), output->m_PositionValues[0]);
    EXPECT_TRUE(pending->m_PositionValues[0]);
    EXPECT_FALSE(pending->m_FloatValues[0]);
}

TEST(ValueArrayTests, SubAndLoopWorkOnDifferences)
{
    Values set({kPositionType, kFloatType, kQuaternionType, kInt32Type});
    const float s = std::sqrt(0.5f);
    // About the z axis, quarter turns by 90 degrees and eighth by 45, as 0.41421356 is the tangent
    // of half of 45 degrees. Taking eighth off quarter therefore leaves eighth again.
    const float4 quarter(0, 0, s, s), eighth = math::quatNormalize(float4(0, 0, 0.41421356f, 1));
    ValueArray* reference = set.Make();
    ValueArray* values = set.Make();
    reference->m_PositionValues[0] = float4(1, 1, 1, 0);
    reference->m_FloatValues[0] = 3;
    reference->m_QuaternionValues[0] = eighth;
    reference->m_IntValues[0] = 5;
    values->m_PositionValues[0] = float4(2, 3, 4, 0);
    values->m_FloatValues[0] = 10;
    values->m_QuaternionValues[0] = quarter;
    values->m_IntValues[0] = 8;
    // Subtracts the reference in place, so the float becomes 10 - 3 = 7. The integer stays 8
    // rather than becoming 3, since integers have no part in differences.
    ValueArraySub(reference, values, set.Mask());
    ExpectNear(float4(1, 2, 3, 0), values->m_PositionValues[0], "position difference");
    EXPECT_EQ(7.0f, values->m_FloatValues[0]);
    ExpectNear(eighth, values->m_QuaternionValues[0], "rotation difference");
    EXPECT_EQ(8, values->m_IntValues[0]);

    // Looping adds t times (first - second).
    ValueArray* first = set.Make();
    ValueArray* second = set.Make();
    first->m_PositionValues[0] = float4(4, 0, 0, 0);
    first->m_FloatValues[0] = 1;
    first->m_QuaternionValues[0] = quarter;
    second->m_QuaternionValues[0] = eighth;
    // Continues from the differences left by the subtraction. The position gains half of (4, 0,
    // 0), going from 1 to 3 in x, and the float gains half of 1. The rotation difference between
    // first and second is again eighth, weighted by 0.5 and multiplied onto the current one.
    ValueArrayLoop(first, second, values, 0.5f, set.Mask());
    ExpectNear(float4(3, 2, 3, 0), values->m_PositionValues[0], "looped position");
    EXPECT_EQ(7.5f, values->m_FloatValues[0]);
    ExpectNear(math::quatNormalize(math::quatMul(eighth, math::quatWeight(eighth, 0.5f))),
               values->m_QuaternionValues[0], "looped rotation");
    EXPECT_EQ(8, values->m_IntValues[0]);
}
} // namespace
