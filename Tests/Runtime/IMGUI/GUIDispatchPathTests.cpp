// The common roads of control IDs and point clipping give what the general ones give.
#include "Runtime/IMGUI/GUIClipState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

namespace
{
// Clip's arithmetic in its plain form, one coordinate at a time: the transform, then the offsets.
Vector2f ReferenceClip(const Matrix4x4f& m, const GUIClip& top, const Vector2f& p)
{
    const Vector2f q = GUIClipState::TransformPoint(m, p);
    return Vector2f(q.x - top.scrollOffset.x - top.physicalRect.x, q.y - top.scrollOffset.y - top.physicalRect.y);
}

uint32_t Bits(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// The same number to the bit (zeros keep their sign); NaN for NaN.
void ExpectSame(float expected, float actual)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else
        EXPECT_EQ(Bits(expected), Bits(actual)) << expected << " " << actual;
}

float Pick(std::mt19937& random)
{
    static const float kSpecial[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-7f, -1e-7f, 0.5e-7f, 1.0000001e-7f, 1e-45f,
                                     1e30f, -1e30f, 10000.0f, -10000.0f, std::numeric_limits<float>::infinity(),
                                     std::numeric_limits<float>::quiet_NaN()};
    switch (random() % 4)
    {
    case 0:
        return kSpecial[random() % (sizeof kSpecial / sizeof kSpecial[0])];
    case 1:
        return (float)((int)(random() % 2001) - 1000) / 8.0f;
    default:
        return std::uniform_real_distribution<float>(-700.0f, 700.0f)(random);
    }
}
} // namespace

// Clip of a point, whatever form it is computed in, gives TransformPoint's numbers minus the
// clip's offsets: divisors near 0 (either side of 1e-7), NaN and infinite values included.
TEST(GUIClipPointTest, ClippingAPointIsTheTransformThenTheOffsetsBitForBit)
{
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round)
    {
        alignas(16) Matrix4x4f m = Matrix4x4f::identity;
        // Mostly GUI-like matrices (scale and translation), then anything, the divisor's row too.
        const int kind = round % 3;
        for (int i = 0; i < 16; ++i)
            if (kind == 2 || (kind == 1 && (i == 0 || i == 5 || i == 12 || i == 13)))
                m[i] = Pick(random);
        if (round % 7 == 0)
            m.Get(3, 3) = (round % 2 ? 1.0f : -1.0f) * (float)(random() % 3) * 0.5e-7f;
        GUIClip top(Rectf(Pick(random), Pick(random), 100.0f, 100.0f),
                    Rectf(Pick(random), Pick(random), 40.0f, 30.0f), Vector2f(Pick(random), Pick(random)),
                    Vector2f(0.0f, 0.0f), Vector2f(0.0f, 0.0f));
        const Vector2f point(Pick(random), Pick(random));
        const Vector2f expected = ReferenceClip(m, top, point);
        const Vector2f actual = GUIClipState::ClipPoint(m, top, point);
        SCOPED_TRACE(round);
        ExpectSame(expected.x, actual.x);
        ExpectSame(expected.y, actual.y);
        if (HasFailure())
            return;
    }
}

#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"

#include <vector>

namespace
{
std::vector<int> Pass(ObjectGUIState& object, const std::vector<int>& hints)
{
    GUIState& state = GetGUIState();
    std::vector<int> ids;
    state.BeginOnGUI(object);
    for (int hint : hints)
        ids.push_back(state.GetControlID(hint, kPassive));
    state.EndOnGUI();
    return ids;
}
} // namespace

// Entries whose ID is 0 (an ID counter that ran over) are never matched, wherever the cursor
// meets them: by the scan, at the cursor, or after other matches and a copy of the list.
TEST(IDListEntriesTest, EntriesWithoutAnIDAreNeverMatched)
{
    InitGUIManager();
    GetGUIState().m_CurrentEvent->type = InputEvent::kRepaint;
    EternalGUIState& eternal = *GetEternalGUIState();
    const int saved = eternal.m_NextControlID;
    const int kX = 5, kA = 6, kB = 7;
    ObjectGUIState object;
    eternal.m_NextControlID = -1;
    EXPECT_EQ((std::vector<int>{-1, 0, 1}), Pass(object, {kA, kX, kB}));
    // A at the cursor; X has no ID: a fresh one, and B after it too.
    EXPECT_EQ((std::vector<int>{-1, 2, 3}), Pass(object, {kA, kX, kB}));
    // The scan passes X for B, then A and the second X's entry cannot be reached again.
    EXPECT_EQ((std::vector<int>{1, 4, 5}), Pass(object, {kB, kA, kX}));
    EXPECT_EQ((std::vector<int>{-1, 6, 7, 8}), Pass(object, {kA, kX, kB, kA}));
    ObjectGUIState copy = object;
    EXPECT_EQ(object.m_IDList.GetEntryCount(), copy.m_IDList.GetEntryCount());
    EXPECT_EQ((std::vector<int>{-1, 9, 10}), Pass(copy, {kA, kX, kX}));
    // From a search index inside the entries.
    GUIState& state = GetGUIState();
    state.BeginOnGUI(object);
    object.m_IDList.SetSearchIndex(2);
    EXPECT_EQ(1, state.GetControlID(kB, kPassive));
    EXPECT_EQ(3, object.m_IDList.GetSearchIndex());
    state.EndOnGUI();
    eternal.m_NextControlID = saved;
    CleanupGUIManager();
}
