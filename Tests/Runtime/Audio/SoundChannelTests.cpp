/*
 * Drives a channel instance through its life, without a voice and with one, and checks which voice
 * setters reach the kit and in what order. RecordVoiceCall sits in the kit's test hook: it notes
 * the calls in s_Trace and hands back answers queued in s_VoiceAnswers, so a test can make one
 * setter fail. Both are globals, so SetUp empties them before installing the hook. A test makes an
 * instance with Pending(), may bind it to a paused voice from Voice(), and must then end it by
 * Stop, an end report or a direct delete.
 */
#include "Tests/Runtime/Audio/SoundTestFixture.h"

namespace
{
// The kit's voice setters as they are called, and the answers some of them give.
std::vector<std::string> s_Trace;
std::map<std::string, std::vector<int>> s_VoiceAnswers;
// Strips the nine characters of "Channel::", so the trace holds bare setter names; calls with
// another prefix are not recorded. Queued answers are used up from the front, one per call: after
// two codes are queued for "setPosition", the third call gets 0 again.
int RecordVoiceCall(const char* call)
{
    if (std::strncmp(call, "Channel::", 9) != 0)
        return 0;
    s_Trace.push_back(call + 9);
    auto found = s_VoiceAnswers.find(call + 9);
    if (found == s_VoiceAnswers.end() || found->second.empty())
        return 0;
    const int code = found->second.front();
    found->second.erase(found->second.begin());
    return code;
}

} // namespace

class SoundChannelTests : public SoundTest
{
  protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        s_Trace.clear();
        s_VoiceAnswers.clear();
        FMOD::SetTestHooks(RecordVoiceCall, nullptr);
        // Opened without the non-blocking mode, so the sound is ready when GetHandle returns.
        // 48000 frames at 48000 Hz make one second.
        m_Handle = Sounds().GetHandle(ToneBank("tone.resource", 48000), 0, kSample, 0, nullptr, false);
        ASSERT_TRUE(m_Handle.IsValid());
    }
    void TearDown() override
    {
        m_Handle.Release();
        SoundTest::TearDown();
    }
    // A channel instance waiting for its voice, as a loading sound leaves it.
    SoundChannelInstance* Pending()
    {
        // The caller owns the bare pointer. Stop frees the instance once a voice is bound; before
        // that it must be deleted by hand.
        return ORVEX_NEW(SoundChannelInstance, kMemAudio)(m_Handle, true);
    }
    // Index -1 lets the kit choose a free channel, and the true asks for a paused start, so the
    // position stands still until a test moves it.
    FMOD::Channel* Voice()
    {
        FMOD::Channel* voice = nullptr;
        EXPECT_EQ(m_Manager->GetFMODSystem()->playSound(-1, m_Handle.GetInstance()->m_Sound, true, &voice), FMOD::kOK);
        return voice;
    }
    SoundHandle m_Handle;
};

TEST_F(SoundChannelTests, BindingFlushesTheBufferInItsFixedOrderThenVolumePitchAndPause)
{
    SoundChannelInstance* channel = Pending();
    SoundChannel handle(channel);
    const FMOD::Vector position{4, 0, -3};
    FMOD::ReverbChannelProperties reverb{-100, -200, 0, nullptr};
    // Set in an order of their own; none reaches the kit yet.
    channel->set3DSpread(90);
    channel->set3DPanLevel(1.5f);
    channel->set3DMinMaxDistance(1, 500);
    channel->set3DDopplerLevel(0);
    channel->set3DConeSettings(360, 360, 1);
    FMOD::Vector cone{0, 0, 1};
    channel->set3DConeOrientation(&cone);
    channel->set3DAttributes(&position, nullptr);
    channel->setPan(-0.5f);
    channel->setDelay(FMOD::kDelayTypeDSPClockPause, 0, 900000);
    channel->setDelay(FMOD::kDelayTypeDSPClockEnd, 0, 800000);
    channel->setDelay(FMOD::kDelayTypeDSPClockStart, 1, 5);
    channel->setDelay(FMOD::kDelayTypeEndMS, 0, 7);
    channel->setReverbProperties(&reverb);
    channel->setPriority(10);
    channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume());
    channel->SetPositionMS(100);
    channel->SetPositionPCM(480);
    channel->SetLoop(true);
    channel->setMute(true);
    // Volume and pitch are plain fields without a pending flag. Pitch scales the sound's own rate:
    // 0.5 × 48000 gives the 24000 read back below.
    channel->m_Volume = 0.25f;
    channel->m_Pitch = 0.5f;
    EXPECT_TRUE(s_Trace.empty());

    channel->SetFMODChannel(Voice());
    // The buffered calls come out in exactly the reverse of the order they were made above, from
    // setMute back to set3DSpread, so a flush that merely replayed the calls would fail here.
    // SetLoop shows up as setMode.
    const std::vector<std::string> expected = {
        "setMute", "setMode", "setPosition", "setChannelGroup", "setPriority", "setReverbProperties", "setDelay",
        "setDelay", "setDelay", "setPan", "set3DAttributes", "set3DConeOrientation", "set3DConeSettings",
        "set3DDopplerLevel", "set3DMinMaxDistance", "set3DPanLevel", "set3DSpread", "setVolume", "setFrequency",
        "setPaused"};
    EXPECT_EQ(s_Trace, expected);
    EXPECT_EQ(CountLogsContaining("Error"), 0);
    // Only the position set last was sent: PCM 480, not 100 ms.
    UInt32 pcm = 0;
    channel->GetPositionPCM(&pcm);
    EXPECT_EQ(pcm, 480u);
    float frequency = 0;
    channel->GetFMODChannel()->getFrequency(&frequency);
    EXPECT_EQ(frequency, 24000.0f);
    // Delays read back as set through this object, the kit's own value aside.
    UInt32 high = 0, low = 0;
    channel->getDelay(FMOD::kDelayTypeDSPClockStart, &high, &low);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 5u);
    // A second flush has nothing to send.
    s_Trace.clear();
    channel->ApplyBufferedParameters();
    // The pending flags were cleared by the first flush; volume, frequency and pause have none and
    // are sent again.
    EXPECT_EQ(s_Trace, (std::vector<std::string>{"setVolume", "setFrequency", "setPaused"}));
    // With a voice bound, Stop deletes the instance, so the bare pointer must not be used after
    // this.
    channel->Stop();
    EXPECT_FALSE(handle.IsValid());
}

TEST_F(SoundChannelTests, BoundSettersGoStraightToTheKitAndTheirFailuresAreLogged)
{
    SoundChannelInstance* channel = Pending();
    channel->SetFMODChannel(Voice());
    s_Trace.clear();
    channel->set3DPanLevel(1.5f);
    EXPECT_EQ(s_Trace, std::vector<std::string>{"set3DPanLevel"});
    // A bound setter still stores its value in the buffer but leaves the pending flag down, so a
    // later flush does not send it twice.
    EXPECT_EQ(channel->m_ParameterBuffer.panLevel, 1.5f);
    EXPECT_FALSE(channel->m_ParameterBuffer.panLevelPending);
    s_VoiceAnswers["setPan"] = {FMOD::kErrInvalidParam};
    EXPECT_EQ(channel->setPan(0.5f), FMOD::kErrInvalidParam);
    EXPECT_EQ(CountLogsContaining("Runtime/Audio/sound/SoundChannel("), 1);
    EXPECT_EQ(CountLogsContaining(") : Error executing m_FMODChannel->setPan(pan) (An invalid parameter was passed to "
                                  "this function. )"),
              1);
    // The stored value stays.
    EXPECT_EQ(channel->m_ParameterBuffer.pan, 0.5f);
    channel->Stop();
}

TEST_F(SoundChannelTests, APositionTheKitIsNotReadyForIsRetriedByUpdateWithoutAMessage)
{
    SoundChannelInstance* channel = Pending();
    channel->SetFMODChannel(Voice());
    // The first answer is used up by SetPositionPCM itself, which reports success and keeps the
    // position pending. The second goes to the first Update; the second Update finds the queue
    // empty, gets 0 and clears the flag.
    s_VoiceAnswers["setPosition"] = {FMOD::kErrNotReady, FMOD::kErrNotReady};
    EXPECT_EQ(channel->SetPositionPCM(24000), FMOD::kOK);
    EXPECT_TRUE(channel->m_ParameterBuffer.positionPCMPending);
    channel->Update();
    EXPECT_TRUE(channel->m_ParameterBuffer.positionPCMPending);
    channel->Update();
    EXPECT_FALSE(channel->m_ParameterBuffer.positionPCMPending);
    UInt32 position = 0;
    channel->GetPositionPCM(&position);
    EXPECT_GE(position, 24000u);
    // The streamed front() is evaluated only when the check fails, so it is not called on an empty
    // list.
    EXPECT_TRUE(s_Logs.empty()) << s_Logs.front();
    channel->Stop();
}

TEST_F(SoundChannelTests, APendingChannelAnswersFromItsBufferAndStopOnlyRequestsTheStop)
{
    SoundChannelInstance* channel = Pending();
    // Pending() does not link the instance to its sound, so the test puts it in the sound's list
    // itself.
    channel->m_PendingNode.InsertBefore(m_Handle.GetInstance()->m_PendingChannels);
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD::kOK);
    EXPECT_FALSE(playing);
    channel->SetPositionMS(250);
    UInt32 ms = 0;
    channel->GetPositionMS(&ms);
    EXPECT_EQ(ms, 250u);
    channel->Stop();
    EXPECT_TRUE(channel->m_StopRequested);
    EXPECT_TRUE(s_Trace.empty());
    // Stop only raised the flag, as there was no voice to end, so the instance is still alive and
    // has to be freed here.
    ORVEX_DELETE(channel, kMemAudio);
}

TEST_F(SoundChannelTests, OnlyAnEndReportWithAChannelTagDeletesTheInstanceAndEmptiesItsHandles)
{
    SoundChannelInstance* channel = Pending();
    FMOD::Channel* voice = Voice();
    channel->SetFMODChannel(voice);
    SoundChannel first(channel);
    SoundChannel second = first;
    // Another callback type, and a sound's tag in the user data, are ignored.
    SoundChannelInstance::FMODChannelCallback(voice, 1, nullptr, nullptr);
    EXPECT_TRUE(first.IsValid());
    // The callback finds the owner through the voice's user data and tells a channel from a sound
    // by the tag stored there.
    voice->setUserData(&m_Handle.GetInstance()->m_UserData);
    SoundChannelInstance::FMODChannelCallback(voice, FMOD::kChannelCallbackEnd, nullptr, nullptr);
    EXPECT_TRUE(first.IsValid());
    // The channel's own data must be back before the voice ends, or the real end report would be
    // ignored like the one above.
    voice->setUserData(&channel->m_UserData);
    // The voice plays out inside the kit's update: the end report arrives there.
    voice->setPaused(false);
    // Frame 47999 is the last of 48000. Looping has to be off as well, because the sound opens
    // with the loop mode and would otherwise wrap to the start without ending.
    voice->setPosition(47999, FMOD::kTimeUnitPCM);
    channel->SetLoop(false);
    ASSERT_TRUE(UpdateUntil([&] { return !first.IsValid(); }));
    EXPECT_FALSE(second.IsValid());
}
