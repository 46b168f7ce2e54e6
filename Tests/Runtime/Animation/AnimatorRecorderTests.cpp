/*
 * Drives an Animator through recording, playback and rewinding, and compares the state time with
 * what the recorded frames must hold. StartRecording takes a frame limit, 0 for none, and each
 * forward Update then stores one frame. After StopRecording the frames can be played:
 * SetPlaybackTime restores a frame at once, and the next Update steps the time left over. The clip
 * lasts 1 s and loops, so state time grows by 1 per second played.
 */
#include "Tests/PlatformDependent/Common/LogCapture.h"
#include "Tests/Runtime/Animation/AnimatorPlayFixture.h"

#include "Runtime/kinetra/animation/AvatarConstant.h"

namespace
{
using AnimatorRecorderTests = AnimatorPlayFixture;

// Reads the time of the current state in the first state machine. It follows the controller memory
// without a check, so call it only on an Animator that is initialised.
float StateTime(const Animator& animator)
{
    return animator.GetEvaluationDataSet().m_AvatarMemory->m_ControllerMemory->m_StateMachineMemory[0]->m_CurrentStatePreviousTime;
}

TEST_F(AnimatorRecorderTests, ARingKeepsTheNewestFramesAndAnUnboundedOneKeepsAll)
{
    Animator& animator = MakeMover(MakeSlideController(false, true));
    ASSERT_TRUE(animator.IsInitialize());
    animator.StartRecording(3);
    EXPECT_EQ(animator.GetRecorderMode(), Animator::kRecorderRecord);
    for (int s = 0; s < 5; ++s)
        animator.Update(1.0f);
    // The first frame is stored at time 0, so five updates of 1 s give frames 0 to 4. A ring of
    // three keeps 2, 3 and 4.
    EXPECT_FLOAT_EQ(animator.GetRecorderStartTime(), 2.0f);
    EXPECT_FLOAT_EQ(animator.GetRecorderStopTime(), 4.0f);
    EXPECT_EQ(animator.GetAvatarPlayback().GetRecordedSlots(), 3u);
    // Playback is refused while recording; the recording outlives stopping.
    animator.StartPlayback();
    EXPECT_EQ(animator.GetRecorderMode(), Animator::kRecorderRecord);
    animator.StopRecording();
    EXPECT_FLOAT_EQ(animator.GetRecorderStopTime(), 4.0f);
    // Outside playback the playback time reads -1.
    EXPECT_EQ(animator.GetPlaybackTime(), -1.0f);

    // A new recording starts over at time 0 and drops the old frames. Twelve updates of 0.5 s end
    // at 11 * 0.5 = 5.5.
    animator.StartRecording(0);
    for (int s = 0; s < 12; ++s)
        animator.Update(0.5f);
    EXPECT_EQ(animator.GetAvatarPlayback().GetRecordedSlots(), 12u);
    EXPECT_FLOAT_EQ(animator.GetRecorderStartTime(), 0.0f);
    EXPECT_FLOAT_EQ(animator.GetRecorderStopTime(), 5.5f);
}

TEST_F(AnimatorRecorderTests, PlaybackRestoresTheFrameAtOrBeforeTheTimeAndStepsTheRest)
{
    Animator& animator = MakeMover(MakeSlideController(false, true));
    animator.StartRecording(0);
    for (int s = 0; s < 4; ++s)
        animator.Update(1.0f);
    animator.StopRecording();
    // Frames exist for 0, 1, 2 and 3 s; the state now stands where the last one was stored.
    const float recordedAt3 = StateTime(animator);
    animator.SetPlaybackTime(2.5f); // outside playback: nothing
    EXPECT_FLOAT_EQ(StateTime(animator), recordedAt3);

    animator.StartPlayback();
    animator.SetPlaybackTime(2.5f);
    EXPECT_FLOAT_EQ(animator.GetPlaybackTime(), 2.5f);
    const float restored = StateTime(animator);
    // For 2.5 the frame at 2 s is restored, one second before the last. The remaining 0.5 s is not
    // applied yet.
    EXPECT_FLOAT_EQ(restored, recordedAt3 - 1.0f);
    // Parameters come from the recording.
    EXPECT_EQ(animator.SetFloat(playfixture::ID("F"), 1.0f), Animator::kParamAnimatorPlayingBack);
    // The update steps the pending 0.5 s and not the 0.1 s passed in.
    animator.Update(0.1f);
    EXPECT_NEAR(StateTime(animator), restored + 0.5f, 1e-5f);
    // Before the first frame: the first, with a negative rest; after the last: the last.
    animator.SetPlaybackTime(-1.0f);
    EXPECT_FLOAT_EQ(StateTime(animator), recordedAt3 - 3.0f);
    animator.SetPlaybackTime(99.0f);
    EXPECT_FLOAT_EQ(StateTime(animator), recordedAt3);
    animator.StopPlayback();
    EXPECT_EQ(animator.GetRecorderMode(), Animator::kRecorderOffline);
}

TEST_F(AnimatorRecorderTests, RecordingBackwardsRewindsThroughTheRecording)
{
    Animator& animator = MakeMover(MakeSlideController(false, true));
    animator.StartRecording(0);
    for (int s = 0; s < 4; ++s)
        animator.Update(1.0f);
    const float newest = StateTime(animator);
    // A negative speed while recording turns updates into playback without a call to
    // StartPlayback. One second back from the newest frame, at 3 s, is the frame at 2 s, and no
    // fifth frame is stored.
    animator.SetSpeed(-1.0f);
    EXPECT_TRUE(animator.IsAutoPlayingBack());
    animator.Update(1.0f);
    EXPECT_NEAR(StateTime(animator), newest - 1.0f, 1e-5f);
    EXPECT_EQ(animator.GetAvatarPlayback().GetRecordedSlots(), 4u);
}

// The recording keeps the controller memory it copied: rebuilt without a controller, the Animator
// is playable again once a recorded frame is played back.
TEST_F(AnimatorRecorderTests, ARecordingStaysPlayableAfterARebuildWithoutAController)
{
    Animator& animator = MakeMover(MakeSlideController(false, true));
    animator.StartRecording(0);
    for (int s = 0; s < 3; ++s)
        animator.Update(1.0f);
    animator.StopRecording();
    animator.SetControllerInstanceID(0);
    animator.CreateObject();
    // Has to hold first, or the check after playback would not show that the recording brought the
    // memory back.
    ASSERT_FALSE(animator.IsInitialize());
    animator.StartPlayback();
    animator.SetPlaybackTime(1.5f);
    EXPECT_TRUE(animator.IsInitialize());
    // The time asked for is reported, not the 1 s of the restored frame.
    EXPECT_FLOAT_EQ(animator.GetPlaybackTime(), 1.5f);
}

TEST_F(AnimatorRecorderTests, OversizedAndUninitializedRecordingsWarn)
{
    {
        LogCapture log;
        // This playback was never set up for any frames, so recording fails with a warning and the
        // stop time stays -1.
        AvatarPlayback playback(kMemAnimation);
        kinetra::animation::AvatarMemory memory;
        playback.RecordFrame(0.1f, memory);
        EXPECT_TRUE(log.Contains("Could not record Animator. Frame allocation has failed."));
        EXPECT_EQ(playback.StopTime(), -1.0f);
    }
    Animator& animator = MakeMover(MakeSlideController(false, true));
    LogCapture log;
    // The request is cut to 10000 frames with a warning, not refused.
    animator.StartRecording(20000);
    EXPECT_TRUE(log.Contains("Could not allocate requested frameCount for Animator Recording. 10000 frames where allocated."));
    EXPECT_EQ(animator.GetAvatarPlayback().GetFrameCount(), 10000);
    // Without an initialised Animator nothing starts.
    Animator& bare = MakeAnimator("Bare");
    bare.StartRecording(10);
    EXPECT_EQ(bare.GetRecorderMode(), Animator::kRecorderOffline);
}
} // namespace
