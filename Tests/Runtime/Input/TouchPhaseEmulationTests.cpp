/*
 * Feeds raw pointer events to the touch emulation and checks the phases, deltas, tap counts and
 * finger ids it reports frame by frame. Events enter through AddTouchEvent, GetTouch reads the
 * touches of the current frame, and PostprocessTouches followed by PreprocessTouches moves on to
 * the next one. The fixture wraps these steps as Event, Frame and EndFrame.
 */
#include "Runtime/Input/TouchPhaseEmulation.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
// Passed as the ticks per second of each stamp, which makes one tick a microsecond: kStart + 10000
// is 10 ms after kStart.
const SInt64 kMicro = 1000000;
const SInt64 kStart = 1000000; // a non-zero first stamp, as real clocks give

// One emulation at 96 DPI (a multi-tap radius of about 15 pixels); every test uses the same DPI,
// since the first one seen fixes the radius for the process.
class TouchPhaseEmulationTest : public ::testing::Test
{
  protected:
    TouchPhaseEmulation m_Touches{96.0f, false};

    void Event(int pointer, float x, float y, int phase, SInt64 micro)
    {
        m_Touches.AddTouchEvent(pointer, x, y, phase, micro, kMicro);
    }
    void EndFrame()
    {
        m_Touches.PostprocessTouches();
        m_Touches.PreprocessTouches();
    }
    std::vector<Touch> Frame() const
    {
        std::vector<Touch> touches;
        Touch touch;
        // GetTouch returns false past the last touch, which ends the walk; the number walked must
        // then agree with GetTouchCount.
        for (int i = 0; m_Touches.GetTouch(i, touch); ++i)
            touches.push_back(touch);
        EXPECT_EQ((int)touches.size(), m_Touches.GetTouchCount());
        return touches;
    }
};

// The gap runs from one beginning to the next: 0.1 s still makes a double tap, 0.2 s starts again
// at 1. The taps lie one pixel apart, well inside the radius, so time alone decides.
TEST_F(TouchPhaseEmulationTest, SecondTapCountsAsDoubleOnlyWhenSoonAfterTheFirst)
{
    struct Case
    {
        SInt64 gap;   // between the two taps' beginnings, microseconds
        int tapCount; // of the second tap
    } cases[] = {{100000, 2}, {200000, 1}};
    for (const Case& c : cases)
    {
        // A fresh object for each case, so the taps of the previous case cannot add to the count.
        TouchPhaseEmulation touches(96.0f, false);
        touches.AddTouchEvent(0, 10, 10, kTouchBegan, kStart, kMicro);
        touches.PostprocessTouches();
        touches.AddTouchEvent(0, 12, 10, kTouchEnded, kStart + 20000, kMicro);
        touches.PostprocessTouches();
        touches.AddTouchEvent(0, 10, 11, kTouchBegan, kStart + c.gap, kMicro);
        Touch touch;
        ASSERT_TRUE(touches.GetTouch(0, touch));
        EXPECT_EQ(touch.tapCount, c.tapCount) << c.gap;
        EXPECT_EQ(touch.id, 0);
        EXPECT_EQ(touch.phase, kTouchBegan);
        // A reused slot does not carry the ended touch's last movement into the new one.
        EXPECT_EQ(touch.deltaPos.x, 0.0f);
        EXPECT_EQ(touch.deltaTime, 0.0f);
        EXPECT_EQ(touches.GetTouchCount(), 1);
    }
}

// Both events arrive before a frame boundary. The end is held back for one frame, so a caller that
// polls once a frame sees both phases.
TEST_F(TouchPhaseEmulationTest, TapWithinOneFrameIsReportedBeganThenEnded)
{
    Event(0, 5, 5, kTouchBegan, kStart);
    Event(0, 5, 5, kTouchEnded, kStart + 1000);
    m_Touches.PreprocessTouches();
    std::vector<Touch> frame = Frame();
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].phase, kTouchBegan);
    EndFrame();
    frame = Frame();
    ASSERT_EQ(frame.size(), 1u);
    EXPECT_EQ(frame[0].phase, kTouchEnded);
    // The ended touch is still listed in this frame but no longer counts as active.
    EXPECT_EQ(m_Touches.GetActiveTouchCount(), 0);
    EndFrame();
    EXPECT_TRUE(Frame().empty());
}

TEST_F(TouchPhaseEmulationTest, MovementPhasesAndDeltas)
{
    Event(0, 100, 100, kTouchBegan, kStart);
    EndFrame();
    Event(0, 100.3f, 100, kTouchMoved, kStart + 10000); // under half a pixel
    std::vector<Touch> frame = Frame();
    ASSERT_EQ(frame.size(), 1u);
    // A move of 0.3 pixels leaves the phase stationary, yet position and delta still follow it.
    EXPECT_EQ(frame[0].phase, kTouchStationary);
    EXPECT_FLOAT_EQ(frame[0].pos.x, 100.3f);
    EXPECT_NEAR(frame[0].deltaPos.x, 0.3f, 1e-4f);
    EXPECT_FLOAT_EQ(frame[0].deltaTime, 0.01f);
    EndFrame();
    Event(0, 110, 95, kTouchMoved, kStart + 20000);
    frame = Frame();
    EXPECT_EQ(frame[0].phase, kTouchMoved);
    // Measured from the last position, not the last reported move: 110 - 100.3 = 9.7.
    EXPECT_NEAR(frame[0].deltaPos.x, 9.7f, 1e-4f);
    EXPECT_FLOAT_EQ(frame[0].deltaPos.y, -5.0f);
    // Still the x of the Began event, although pos has moved on to 110.
    EXPECT_FLOAT_EQ(frame[0].rawPos.x, 100.0f);
    EndFrame();
    frame = Frame();
    // No event came in this frame, so the touch falls back to stationary with a zero delta.
    EXPECT_EQ(frame[0].phase, kTouchStationary);
    EXPECT_EQ(frame[0].deltaPos.x, 0.0f);
    // A move of a pointer without a live touch is ignored.
    Event(5, 1, 1, kTouchMoved, kStart + 30000);
    EXPECT_EQ(Frame().size(), 1u);
}

// Finger ids are separate from pointer numbers: pointer 7 is reported as finger 0, the lowest id
// free once pointer 0 has ended, while pointers 1 and 2 keep theirs.
TEST_F(TouchPhaseEmulationTest, FingerIdsAreReusedFromTheLowest)
{
    Event(0, 10, 10, kTouchBegan, kStart);
    Event(1, 100, 10, kTouchBegan, kStart);
    Event(2, 200, 10, kTouchBegan, kStart);
    std::vector<Touch> frame = Frame();
    ASSERT_EQ(frame.size(), 3u);
    EXPECT_EQ(frame[0].id, 0);
    EXPECT_EQ(frame[1].id, 1);
    EXPECT_EQ(frame[2].id, 2);
    EndFrame();
    Event(0, 10, 10, kTouchEnded, kStart + 1000);
    EndFrame();
    m_Touches.FreeExpiredTouches(100, kStart + 500000);
    Event(7, 300, 300, kTouchBegan, kStart + 600000);
    frame = Frame();
    ASSERT_EQ(frame.size(), 3u);
    EXPECT_EQ(frame[0].id, 0);
    EXPECT_FLOAT_EQ(frame[0].pos.x, 300.0f);
}

TEST_F(TouchPhaseEmulationTest, BeyondThirtyTwoTouchesBeganEventsAreIgnored)
{
    for (int pointer = 0; pointer < 33; ++pointer)
        Event(pointer, pointer * 50.0f, 0, kTouchBegan, kStart);
    // Pointers 0 to 31 fill the table; the 33rd, pointer 32, is dropped without replacing another.
    EXPECT_EQ(m_Touches.GetTouchCount(), 32);
    EXPECT_FALSE(m_Touches.IsExistingTouch(32));
}

// An emulation built for single touch accepts pointer 0 only, and a later request for multi-touch
// does not change that.
TEST_F(TouchPhaseEmulationTest, SingleTouchIgnoresOtherPointers)
{
    TouchPhaseEmulation single(96.0f, true);
    single.AddTouchEvent(1, 10, 10, kTouchBegan, kStart, kMicro);
    EXPECT_EQ(single.GetTouchCount(), 0);
    single.AddTouchEvent(0, 10, 10, kTouchBegan, kStart, kMicro);
    EXPECT_EQ(single.GetTouchCount(), 1);
    single.SetMultiTouchEnabled(true);
    EXPECT_FALSE(single.IsMultiTouchEnabled());
}

// The result is stamp * 1000000 / unit: 5 ticks at 1000 per second are 5000 microseconds. A result
// too large for 64 bits stops at the maximum, and a unit of zero gives -1.
TEST(TouchPhaseEmulation, StampsConvertToMicroseconds)
{
    struct Case
    {
        SInt64 stamp, unit; // ticks and ticks per second
        SInt64 micro;       // expected
    } cases[] = {
        {5, 1000, 5000},
        {5000000, 1000000000, 5000},
        {7, 1000000, 7},
        {std::numeric_limits<SInt64>::max() / 2, 1, std::numeric_limits<SInt64>::max()}, // saturates
        {5, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TouchPhaseEmulation::ConvertToMicroseconds(c.stamp, c.unit), c.micro) << c.stamp << "/" << c.unit;
}
} // namespace
