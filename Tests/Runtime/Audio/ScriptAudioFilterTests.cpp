// Script filters on the real managed runtime: the behaviour's unit sits on the listener's group, the
// WAV writer's mixer thread runs it, and a tone started at a fixed clock shows what it did.

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioScriptBufferManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Tests/PlatformDependent/Linux/SoundKit/SoundKitTestSupport.h"
#include "Tests/Runtime/Audio/ScriptAudioFixture.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <mutex>

namespace
{
// Guards s_FilterLogs: the mixer thread can append through the callback while the test thread
// counts.
std::mutex s_FilterLogMutex;
std::vector<std::string> s_FilterLogs;
void CaptureFilterLog(const std::string& message, const std::string&, int)
{
    std::lock_guard<std::mutex> lock(s_FilterLogMutex);
    s_FilterLogs.push_back(message);
}
} // namespace

class ScriptAudioFilterTests : public ScriptAudioTest
{
  protected:
    void SetUp() override
    {
        ScriptAudioTest::SetUp();
        s_FilterLogs.clear();
        // Exceptions from the mixer thread too.
        RegisterLogCallback(CaptureFilterLog, true);
        // The returned text is dropped here; a test calls Take again after playing and reads the
        // counts then.
        CallStaticForString("AudioFilterCounts", "Take");
    }
    // Plays 4800 frames of a tone into the listener's group from a clock a few blocks ahead, waits
    // for its end and closes the kit; the writer's samples and the start frame.
    uint64_t PlayTone(FMOD::WavFile& wav)
    {
        FMOD::System* system = m_Audio->GetFMODSystem();
        FMOD::CreateSoundExInfo info{};
        const std::vector<int16_t> tone = FMOD::Tone(4800, 16384, 440, 48000);
        info.cbsize = sizeof(info);
        // The length is in bytes: 4800 samples of 2 bytes are 9600.
        info.length = tone.size() * 2;
        info.numchannels = 1;
        info.defaultfrequency = 48000;
        info.format = FMOD::kSoundFormatPCM16;
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(reinterpret_cast<const char*>(tone.data()),
                                      FMOD::kModeOpenMemory | FMOD::kModeOpenRaw | FMOD::kModeCreateSample |
                                          FMOD::kModeLoopOff,
                                      &info, &sound),
                  FMOD::kOK);
        FMOD::Channel* voice = nullptr;
        // Starts paused, so that the group and the start clock are in place before the first
        // sample is mixed.
        EXPECT_EQ(system->playSound(-1, sound, true, &voice), FMOD::kOK);
        voice->setChannelGroup(m_Audio->GetChannelGroup_FX_IgnoreVolume());
        // Holds the mixer from the reading of the clock to the unpausing. Without it the clock
        // could move on in between, and the tone might not begin at the frame this method returns.
        system->LockMix();
        unsigned high = 0, low = 0;
        system->getDSPClock(&high, &low);
        // The clock comes as two 32-bit halves. 3000 frames are a little under three blocks of
        // 1024, which leaves silence before the tone for ExpectTone to check.
        const uint64_t start = (uint64_t(high) << 32 | low) + 3000;
        voice->setDelay(FMOD::kDelayTypeDSPClockStart, unsigned(start >> 32), unsigned(start));
        voice->setPaused(false);
        system->UnlockMix();
        bool playing = true;
        // Polls every 10 ms for at most 300 rounds, about three seconds, so a voice that does not
        // end cannot hang the test.
        for (int i = 0; i < 300 && playing; ++i)
        {
            usleep(10000);
            int count = 0;
            system->getChannelsPlaying(&count);
            playing = count > 0;
            system->update();
        }
        // Lets the mix run on past the voice's end, since ExpectTone needs more frames in the file
        // than start + 4800.
        usleep(30000);
        system->close();
        sound->release();
        EXPECT_TRUE(FMOD::ReadWav(m_Wav, wav));
        return start;
    }
    // The frames the tone at the gain leaves in the writer, with every other frame silent.
    static void ExpectTone(const FMOD::WavFile& wav, uint64_t start, float gain)
    {
        // Has to be the same tone that PlayTone plays, argument for argument, or the comparison
        // means nothing.
        const std::vector<int16_t> tone = FMOD::Tone(4800, 16384, 440, 48000);
        // The file is stereo, so half the sample count is the number of frames. This also keeps an
        // empty or cut-off recording from passing.
        ASSERT_GT(wav.samples.size() / 2, start + tone.size());
        for (uint64_t i = 0; i < wav.samples.size() / 2; ++i)
        {
            // Input is divided by 32768 but output multiplied by 32767, and the match must be
            // exact. A sample of 16384 at gain 0.5 becomes 0.25, then 8191.75, and rounds to 8192.
            const float x = i >= start && i < start + tone.size() ? tone[i - start] / 32768.0f * gain : 0.0f;
            const int16_t expected = int16_t(std::lrintf(x * 32767.0f));
            ASSERT_EQ(wav.samples[2 * i], expected) << i;
            ASSERT_EQ(wav.samples[2 * i + 1], expected) << i;
        }
    }
    // Puts the script's unit on the group PlayTone plays into, so the tone runs through it.
    // Returns null if the behaviour has no unit; m_Behaviour is set either way.
    FMOD::DSP* FilterOf(const char* script, bool add = true)
    {
        Orvex::GameObject& object = NewGameObject();
        VudiDoverezor& behaviour = AddScript(object, script);
        m_Behaviour = &behaviour;
        FMOD::DSP* unit = behaviour.GetOrCreateDSP();
        if (unit != nullptr && add)
            m_Audio->GetChannelGroup_FX_IgnoreVolume()->addDSP(unit, nullptr);
        return unit;
    }
    int FilterLogsContaining(const std::string& text)
    {
        // The mixer thread may still be logging, so the list is read under its lock. An entry
        // counts once however often it holds the text.
        std::lock_guard<std::mutex> lock(s_FilterLogMutex);
        int count = 0;
        for (const std::string& log : s_FilterLogs)
            count += log.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    // The script FilterOf added last. It belongs to its game object, which TearDown destroys, so
    // FilterOf must run again after a new SetUp.
    VudiDoverezor* m_Behaviour = nullptr;
};

TEST_F(ScriptAudioFilterTests, AnIdentityFilterSeesStereoBlocksAndLeavesTheSoundAsItWas)
{
    FMOD::DSP* unit = FilterOf("AudioTap");
    ASSERT_NE(unit, nullptr);
    // The behaviour's enabled state is the unit's bypass.
    bool bypass = true;
    unit->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    m_Behaviour->SetEnabled(false);
    unit->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    m_Behaviour->SetEnabled(true);
    unit->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    FMOD::WavFile wav;
    const uint64_t start = PlayTone(wav);
    ExpectTone(wav, start, 1.0f);
    // PlayTone has closed the kit by now, so no block can arrive while the counts are read.
    const std::string counts = CallStaticForString("AudioFilterCounts", "Take");
    // A block of 1024 frames in 2 channels is 2048 samples, followed by the channel count. The
    // leading space keeps a longer number such as 12048 from matching.
    EXPECT_NE(counts.find(" 2048 2"), std::string::npos) << counts;
    // The first number is how many blocks ran; it must not be zero, or the unchanged tone would
    // prove nothing about the filter.
    EXPECT_NE(counts.substr(0, 2), "0 ") << counts;
}

TEST_F(ScriptAudioFilterTests, AFilterThatChangesTheBlockIsHeardAndADisabledOneIsNot)
{
    ASSERT_NE(FilterOf("AudioHalf"), nullptr);
    FMOD::WavFile wav;
    // ExpectTone takes wav by reference, and its arguments are evaluated before its body runs, so
    // PlayTone has filled it by the time it is read.
    ExpectTone(wav, PlayTone(wav), 0.5f);
    // Disabled: bypassed, and its method no longer runs.
    TearDown();
    // PlayTone closed the kit, so a second tone needs a new manager and a new file. The first
    // behaviour went with its game object.
    SetUp();
    ASSERT_NE(FilterOf("AudioHalf"), nullptr);
    m_Behaviour->SetEnabled(false);
    ExpectTone(wav, PlayTone(wav), 1.0f);
    EXPECT_EQ(CallStaticForString("AudioFilterCounts", "Take"), "0 0 0");
}

TEST_F(ScriptAudioFilterTests, AThrowingFilterLogsEachBlockAndPassesItUnchanged)
{
    FMOD::DSP* unit = FilterOf("AudioThrow");
    ASSERT_NE(unit, nullptr);
    FMOD::WavFile wav;
    ExpectTone(wav, PlayTone(wav), 1.0f);
    const std::string counts = CallStaticForString("AudioFilterCounts", "Take");
    // The text begins with the block count, and atoi stops at the space after it.
    const int blocks = std::atoi(counts.c_str());
    EXPECT_GT(blocks, 0) << counts;
    // One entry for each block: a filter that throws is called again for the next block, and no
    // exception is lost or logged twice.
    EXPECT_EQ(FilterLogsContaining("filter failed"), blocks);
}

TEST_F(ScriptAudioFilterTests, ABehaviourWithoutTheMethodGetsNoUnit)
{
    EXPECT_EQ(FilterOf("AudioDeaf", false), nullptr);
    // The failed request leaves no unit behind on the behaviour.
    EXPECT_EQ(m_Behaviour->GetDSP(), nullptr);
}

TEST_F(ScriptAudioFilterTests, TheSharedArraysGrowForBlocksPastTheirCapacity)
{
    AudioScriptBufferManager& buffers = m_Audio->GetScriptBufferManager();
    // The capacity before anything has asked for more; the growth below starts from it.
    EXPECT_EQ(buffers.m_PCMReadArrayOrigLength, 4096u);
    // The block length times the larger of the output and the most input channels.
    EXPECT_EQ(buffers.m_DSPFilterArrayOrigLength, 1024u * 8u);
    MonoArray* array = nullptr;
    // The array is shared, so the lock is held over both the request and the use of what it hands
    // out.
    buffers.m_PCMReadArrayMutex.Lock();
    // The result is the capacity from before the call: 4096 here although the array has grown to
    // 5000, and 5000 at the next request.
    EXPECT_EQ(buffers.GetPCMReadArray(5000, array), 4096u);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(mono_array_length(array), 5000u);
    // Writes the last new element, which shows the storage has really grown and not just the
    // reported length.
    AudioScriptArrayElements(array)[4999] = 1.0f;
    EXPECT_EQ(buffers.GetPCMReadArray(10, array), 5000u);
    // A smaller request shortens the length the array reports while the capacity stays at 5000, so
    // scripts see exactly the block they were given.
    EXPECT_EQ(mono_array_length(array), 10u);
    buffers.m_PCMReadArrayMutex.Unlock();
    EXPECT_EQ(buffers.m_PCMReadArrayOrigLength, 5000u);
    buffers.m_DSPFilterArrayMutex.Lock();
    // The same rule for the filter array: 1024 * 8 = 8192 is returned while it grows to 9000.
    EXPECT_EQ(buffers.GetDSPFilterArray(9000, array), 8192u);
    EXPECT_EQ(mono_array_length(array), 9000u);
    buffers.m_DSPFilterArrayMutex.Unlock();
    // A domain reload makes new arrays at their capacities.
    buffers.DidReloadDomain();
    buffers.m_PCMReadArrayMutex.Lock();
    // The new array is made at the grown capacity of 5000, not at the 4096 it began with.
    EXPECT_EQ(buffers.GetPCMReadArray(1, array), 5000u);
    buffers.m_PCMReadArrayMutex.Unlock();
}

class AudioListenerTests : public ScriptAudioFilterTests
{
  protected:
    AudioListener& AddListener(Orvex::GameObject& gameObject)
    {
        AudioListener& listener = *static_cast<AudioListener*>(ProduceNew(AudioListener::GetClassIDStatic()));
        Orvex::GameObject::AddComponentInternal(gameObject, listener);
        // Waking comes after attaching, so the listener has its game object by then. The tests
        // count on the manager naming this listener afterwards.
        listener.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return listener;
    }
};

TEST_F(AudioListenerTests, TheListenerSendsItsTransformsOrientationToTheKit)
{
    Orvex::GameObject& object = NewGameObject();
    Transform& transform = *object.QueryComponentTransform();
    // A quarter turn about y carries the forward axis from +z to +x and leaves up alone, hence
    // forward (1, 0, 0) below.
    transform.SetLocalPositionAndRotation(Vector3f(1, 2, 3),
                                          AxisAngleToQuaternionSafe(Vector3f(0, 1, 0), float(M_PI) / 2.0f));
    AudioListener& listener = AddListener(object);
    ASSERT_EQ(m_Audio->GetAudioListener(), &listener);
    // Pushes the transform to the kit at once, so the attributes can be read back without a frame
    // passing.
    listener.DoUpdate();
    FMOD::Vector position{}, velocity{}, forward{}, up{};
    m_Audio->GetFMODSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    EXPECT_NEAR(position.x, 1, 1e-5f);
    EXPECT_NEAR(position.z, 3, 1e-5f);
    EXPECT_NEAR(forward.x, 1, 1e-5f);
    EXPECT_NEAR(forward.z, 0, 1e-5f);
    EXPECT_NEAR(up.y, 1, 1e-5f);
    // Without a rigid body the frame update drives it.
    listener.Update();
    EXPECT_EQ(listener.GetVelocityUpdateMode(), 2);
    listener.SetEnabled(false);
    // Disabling takes the listener off the manager, which is then left with none.
    EXPECT_EQ(m_Audio->GetAudioListener(), nullptr);
}

TEST_F(AudioListenerTests, TheListenersScriptFiltersActOnTheWholeMix)
{
    Orvex::GameObject& object = NewGameObject();
    // The script goes on before the listener wakes, and the test adds no unit to a group itself;
    // the listener has to find and place it.
    AddScript(object, "AudioHalf");
    AddListener(object);
    FMOD::WavFile wav;
    // Exactly half also shows that the filter sits in the path once; twice would give 0.25.
    ExpectTone(wav, PlayTone(wav), 0.5f);
    const std::string counts = CallStaticForString("AudioFilterCounts", "Take");
    EXPECT_NE(counts.find(" 2048 2"), std::string::npos) << counts;
}

class AudioSourcePlayTests : public ScriptAudioFilterTests
{
  protected:
    AudioSource& NewSource()
    {
        Orvex::GameObject& object = NewGameObject();
        AudioSource& source = *static_cast<AudioSource*>(ProduceNew(AudioSource::GetClassIDStatic()));
        source.Reset();
        // Turned off before the source wakes, so that no voice starts which the test did not ask
        // for.
        source.SetPlayOnAwake(false);
        Orvex::GameObject::AddComponentInternal(object, source);
        source.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        AudioClip& clip = *static_cast<AudioClip*>(ProduceNew(AudioClip::GetClassIDStatic()));
        // 48000 samples at 48000 Hz are one second, long enough to be still playing while a test
        // looks at the voice.
        clip.CreateUserSound("Silence", 48000, 1, 48000, false);
        source.SetAudioClip(&clip);
        return source;
    }
};

TEST_F(AudioSourcePlayTests, PlayStartsOnTheDryGroupRoutedByTheBypassFlagsAndResumesAPausedVoice)
{
    AudioSource& source = NewSource();
    source.GetParameters().bypassListenerEffects = true;
    source.Play();
    SoundChannelInstance* channel = source.GetChannelInstance();
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    EXPECT_TRUE(source.IsPlaying());
    FMOD::ChannelGroup* group = nullptr;
    channel->GetFMODChannel()->getChannelGroup(&group);
    EXPECT_EQ(group, source.GetDryGroup());
    FMOD::ChannelGroup* wet = nullptr;
    // The route is read upwards in two steps: the dry group's parent is the wet group, and the wet
    // group's parent is the target that the bypass flags choose.
    source.GetDryGroup()->getParentGroup(&wet);
    FMOD::ChannelGroup* target = nullptr;
    wet->getParentGroup(&target);
    // The group without effects but with volume: the listener's filters are skipped while the
    // user's volume still applies.
    EXPECT_EQ(target, m_Audio->GetChannelGroup_NoFX_UseVolume());
    source.Pause();
    EXPECT_TRUE(channel->m_Paused);
    source.Play();
    // The same instance comes back, so Play on a paused source resumes the voice rather than
    // starting a second one.
    EXPECT_EQ(source.GetChannelInstance(), channel);
    EXPECT_FALSE(channel->m_Paused);
    source.Stop(true);
    EXPECT_EQ(source.GetChannelInstance(), nullptr);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourcePlayTests, ANegativeDelayStartsThatManySecondsAfterTheClock)
{
    AudioSource& source = NewSource();
    unsigned high = 0, low = 0;
    m_Audio->GetFMODSystem()->getDSPClock(&high, &low);
    const UInt64 before = UInt64(high) << 32 | low;
    // A negative delay counts seconds from the current clock: 2.0 * 48000 = 96000 frames.
    source.Play(-2.0);
    SoundChannelInstance* channel = source.GetChannelInstance();
    ASSERT_NE(channel, nullptr);
    channel->getDelay(FMOD::kDelayTypeDSPClockStart, &high, &low);
    const UInt64 start = UInt64(high) << 32 | low;
    // Within a block of the clock at the call.
    EXPECT_GE(start, before + 96000);
    // The mixer may finish a block between the reading above and the call, so the start may lie up
    // to 1024 frames later.
    EXPECT_LE(start, before + 96000 + 1024);
    source.Stop(true);
}

class AudioSourceVoiceTests : public AudioSourcePlayTests
{
  protected:
    AudioClip& NewClip()
    {
        AudioClip& clip = *static_cast<AudioClip*>(ProduceNew(AudioClip::GetClassIDStatic()));
        clip.CreateUserSound("Other", 48000, 1, 48000, false);
        return clip;
    }
};

// One-shots never loop, keep their scale under the source's volume, outlive a stop of the main
// voice and end with a full stop.
TEST_F(AudioSourceVoiceTests, OneShotsPlayBesideTheMainVoice)
{
    AudioSource& source = NewSource();
    // The source loops, so the missing loop flag on the one-shot below is its own and not taken
    // from the source.
    source.SetLoop(true);
    source.Play();
    AudioClip& other = NewClip();
    source.PlayOneShot(other, 0.5f);
    source.PlayOneShot(other, 0.25f);
    ASSERT_EQ(source.GetOneShotCount(), 2);
    SoundChannelInstance* first = source.GetOneShotInstance(0);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->UseVolumeScale());
    EXPECT_FLOAT_EQ(first->m_VolumeScale, 0.5f);
    unsigned mode = 0;
    ASSERT_EQ(first->GetFMODChannel()->getMode(&mode), FMOD::kOK);
    EXPECT_EQ(mode & FMOD::kModeLoopNormal, 0u);
    // Volume and scale are held in separate fields: a change of the source's volume reaches a
    // one-shot already playing and leaves its scale alone.
    source.SetVolume(0.5f);
    EXPECT_FLOAT_EQ(first->m_Volume, 0.5f);
    EXPECT_FLOAT_EQ(first->m_VolumeScale, 0.5f);
    FMOD::ChannelGroup* group = nullptr;
    first->GetFMODChannel()->getChannelGroup(&group);
    EXPECT_EQ(group, source.GetDryGroup());

    source.Stop(false);
    EXPECT_EQ(source.GetChannelInstance(), nullptr);
    EXPECT_EQ(source.GetOneShotCount(), 2);
    source.Stop(true);
    EXPECT_EQ(source.GetOneShotCount(), 0);
}

// A disabled source plays nothing and says so; a pitch that is not a number changes nothing; a
// source without a clip or script filter cannot play.
TEST_F(AudioSourceVoiceTests, RefusalsAreSaid)
{
    AudioSource& source = NewSource();
    AudioClip& other = NewClip();
    source.SetEnabled(false);
    source.Play();
    source.PlayOneShot(other, 1.0f);
    EXPECT_EQ(source.GetChannelInstance(), nullptr);
    EXPECT_EQ(source.GetOneShotCount(), 0);
    // One entry from Play and one from PlayOneShot.
    EXPECT_EQ(FilterLogsContaining("Can not play a disabled audio source"), 2);

    // Enabled again, so that the refusals below come from their own checks and not from the
    // disabled state.
    source.SetEnabled(true);
    source.SetPitch(std::nanf(""));
    source.SetPitch(INFINITY);
    // Both values were refused, so the pitch is still the 1.0 it had before.
    EXPECT_FLOAT_EQ(source.GetPitch(), 1.0f);
    EXPECT_EQ(FilterLogsContaining("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"), 1);
    EXPECT_EQ(FilterLogsContaining("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"), 1);

    // No script filter was added to this object either, so nothing is left to play.
    source.SetAudioClip(nullptr);
    source.Play();
    EXPECT_EQ(source.GetChannelInstance(), nullptr);
    EXPECT_EQ(FilterLogsContaining("Only custom filters can be played. Please add a custom filter or an audioclip to "
                                   "the audiosource"),
              1);
}

// With its effects bypassed the dry group hangs straight under the target and the built-in filters
// idle; without, the filters sit on the wet group between them.
TEST_F(AudioSourceVoiceTests, BypassingTheEffectsSkipsTheWetGroup)
{
    AudioSource& source = NewSource();
    // The filter is attached before Play, so the source finds it when it builds the route.
    AudioLowPassFilter& lowPass = *static_cast<AudioLowPassFilter*>(ProduceNew(AudioLowPassFilter::GetClassIDStatic()));
    Orvex::GameObject::AddComponentInternal(source.GetGameObject(), lowPass);
    lowPass.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    source.Play();
    FMOD::ChannelGroup* parent = nullptr;
    source.GetDryGroup()->getParentGroup(&parent);
    ASSERT_NE(parent, nullptr);
    // The wet group, where the filter sits, lies between the dry group and the target.
    EXPECT_NE(parent, m_Audio->GetChannelGroup_FX_UseVolume());
    bool active = false;
    lowPass.GetDSP()->getActive(&active);
    EXPECT_TRUE(active);
    // The change takes effect on the playing voice, without a new Play.
    source.SetBypassEffects(true);
    source.GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Audio->GetChannelGroup_FX_UseVolume());
    lowPass.GetDSP()->getActive(&active);
    EXPECT_FALSE(active);
    source.SetBypassEffects(false);
    source.GetDryGroup()->getParentGroup(&parent);
    FMOD::ChannelGroup* target = nullptr;
    // The wet group is back in between, so the target is again two steps up from the dry group.
    parent->getParentGroup(&target);
    EXPECT_EQ(target, m_Audio->GetChannelGroup_FX_UseVolume());
    source.Stop(true);
}

// The reverb zone mix reaches the voice as a room level: +1000 at 1.1, -602 at 0.5, none bypassed.
TEST_F(AudioSourceVoiceTests, TheReverbZoneMixIsARoomLevel)
{
    Orvex::GameObject& hearing = NewGameObject();
    AudioListener& listener = *static_cast<AudioListener*>(ProduceNew(AudioListener::GetClassIDStatic()));
    Orvex::GameObject::AddComponentInternal(hearing, listener);
    listener.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    AudioSource& source = NewSource();
    source.Play();
    struct Case
    {
        float mix;
        bool bypass;
        int room;
    };
    // Levels are in hundredths of a decibel: 2000 * log10(0.5) = -602. By the same rule a mix of
    // 1.0 would give 0, so the -10000 in the last case can come only from the bypass.
    for (const Case& c : {Case{1.1f, false, 1000}, Case{0.5f, false, -602}, Case{1.0f, true, -10000}})
    {
        AnimationCurve& curve = source.GetParameters().reverbZoneMixCustomCurve;
        // With its old keys gone and a single new one, the curve has the same value at every
        // distance.
        curve.RemoveKeys(curve.begin(), curve.end());
        curve.AddKey(KeyframeTpl<float>(0.0f, c.mix));
        source.SetBypassReverbZones(c.bypass);
        // The mix reaches the voice in the source's update, so the level is read after it.
        source.Update();
        FMOD::ReverbChannelProperties reverb{0, 0, 0, nullptr};
        source.GetChannelInstance()->getReverbProperties(&reverb);
        EXPECT_EQ(reverb.Room, c.room) << c.mix;
    }
    source.Stop(true);
}

// Without a clip the source plays its script filter as its voice; the voice's own output and its
// spectrum are read back from the kit, and a stop gives the filter back.
TEST_F(AudioSourceVoiceTests, AScriptFilterIsPlayedAsTheVoiceAndItsOutputReadBack)
{
    AudioSource& source = NewSource();
    // NewSource gives the source a clip, which must go, or the clip would be the voice and not the
    // filter.
    source.SetAudioClip(nullptr);
    VudiDoverezor& hum = AddScript(source.GetGameObject(), "AudioHum");
    source.Play();
    SoundChannelInstance* voice = source.GetChannelInstance();
    ASSERT_NE(voice, nullptr);
    ASSERT_NE(voice->GetFMODChannel(), nullptr);
    void* userData = nullptr;
    ASSERT_NE(hum.GetDSP(), nullptr);
    hum.GetDSP()->getUserData(&userData);
    // The unit's user data is the filter object, and m_PlayingSource records which source has
    // taken it as its voice.
    EXPECT_EQ(static_cast<AudioCustomFilter*>(userData)->m_PlayingSource, &source);

    // Filled with -1 so that a buffer left untouched fails the check for a level above 0.1.
    std::vector<float> samples(256, -1.0f);
    source.GetOutputData(samples.data(), 256, 0); // starts the record
    // 60 rounds of 10 ms give the mixer about 0.6 s to fill the record begun by the first call.
    for (int i = 0; i < 60; ++i)
    {
        usleep(10000);
        m_Audio->GetFMODSystem()->update();
    }
    source.GetOutputData(samples.data(), 256, 0);
    // The hum is a constant level, so every sample equals the first.
    for (float sample : samples)
        ASSERT_NEAR(sample, samples[0], 1e-6f);
    EXPECT_GT(samples[0], 0.1f);
    std::vector<float> spectrum(64, -1.0f);
    source.GetSpectrumData(spectrum.data(), 64, 0, 0);
    // A constant signal has its energy at zero frequency, so the first bin is the largest.
    EXPECT_EQ(std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin(), 0);

    source.Stop(true);
    EXPECT_EQ(source.GetChannelInstance(), nullptr);
    // The pointer was taken before the stop and is read after it: stopping releases the filter
    // from the source but leaves it alive on its behaviour.
    EXPECT_EQ(static_cast<AudioCustomFilter*>(userData)->m_PlayingSource, nullptr);
}
