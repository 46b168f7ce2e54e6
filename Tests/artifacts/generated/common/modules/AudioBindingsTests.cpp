// The audio calls as scripts make them, over an audio manager writing into a WAV file: the six units'
// order, the settings' retired setters, script clips, sources playing now and later, reverb-zone
// clamps, filter aliases, the listener's mix and the microphone by name.
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/PlatformDependent/Linux/SoundKit/SoundKitTestSupport.h"
#include "Tests/Runtime/Audio/ScriptAudioFixture.h"
#include "Tests/artifacts/generated/common/modules/RegisteredCallRuns.h"
#include "artifacts/generated/common/modules/AudioModuleBindings.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Before the runtime starts (once per process, whichever test starts it), as the player does.
const bool kAudioModuleBindingsInstalled = (InstallAudioModuleBindings(), true);

class AudioBindingsTest : public ScriptAudioTest
{
  protected:
    void SetUp() override
    {
        ScriptAudioTest::SetUp();
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        ScriptAudioTest::TearDown();
    }
    template <class T> T& Add(Orvex::GameObject& gameObject)
    {
        std::string error;
        Orvex::Component* component = AddComponent(gameObject, T::GetClassIDStatic(), nullptr, &error);
        EXPECT_NE(component, nullptr) << error;
        return *static_cast<T*>(component);
    }
    AudioSource& NewSource()
    {
        AudioSource& source = Add<AudioSource>(NewGameObject());
        source.SetPlayOnAwake(false);
        return source;
    }
    static void* Wrap(Object& object) { return Scripting::ScriptingWrapperFor(&object); }
    static std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        return CallStaticForString("AudioBindingSamples", method, std::move(arguments));
    }
    // A clip of the samples' sine, half scale, mono at 48000 Hz.
    static AudioClip& Sine(int frames, float frequency)
    {
        int rate = 48000;
        MonoObject* clip = CallStatic("AudioBindingSamples", "Sine", {&frames, &rate, &frequency});
        EXPECT_NE(clip, nullptr);
        return *static_cast<AudioClip*>(ScriptingWrapperCachedPtr(clip));
    }
    UInt64 Clock() const
    {
        unsigned high = 0, low = 0;
        m_Audio->GetFMODSystem()->getDSPClock(&high, &low);
        return UInt64(high) << 32 | low;
    }
    // Lets the writer mix for the time, closes the kit and gives the first frame that is not silent
    // (-1 for none).
    long long FirstSoundAfter(int milliseconds)
    {
        for (int waited = 0; waited < milliseconds; waited += 10)
        {
            usleep(10000);
            m_Audio->GetFMODSystem()->update();
        }
        m_Audio->GetFMODSystem()->close();
        FMOD::WavFile wav;
        EXPECT_TRUE(FMOD::ReadWav(m_Wav, wav));
        for (size_t i = 0; i < wav.samples.size(); ++i)
            if (wav.samples[i] != 0)
                return (long long)(i / size_t(wav.channels));
        return -1;
    }
    int BufferLength() const
    {
        unsigned length = 0;
        int count = 0;
        m_Audio->GetFMODSystem()->getDSPBufferSize(&length, &count);
        return int(length);
    }

    bool m_WasPlaying = false;
};

// The audio module's six units in order: 213 audio calls, the mixer's 11, the webcam's 20 and the
// movie's 9.
TEST_F(AudioBindingsTest, TheModulesSixUnitsRegisterInOrder)
{
    const std::vector<std::pair<std::string, int>> expected = {
        {"OrvexEngine.AudioSettings", 9},         {"OrvexEngine.AudioClip", 15},
        {"OrvexEngine.AudioListener", 8},         {"OrvexEngine.AudioSource", 69},
        {"OrvexEngine.AudioReverbZone", 34},      {"OrvexEngine.AudioLowPassFilter", 6},
        {"OrvexEngine.AudioHighPassFilter", 6},   {"OrvexEngine.AudioDistortionFilter", 2},
        {"OrvexEngine.AudioEchoFilter", 8},       {"OrvexEngine.AudioChorusFilter", 16},
        {"OrvexEngine.AudioReverbFilter", 34},    {"OrvexEngine.Microphone", 6},
        {"OrvexEngine.Audio.AudioMixer", 8},      {"OrvexEngine.Audio.AudioMixerSnapshot", 2},
        {"OrvexEngine.Audio.AudioMixerGroup", 1}, {"OrvexEngine.WebCamTexture", 20},
        {"OrvexEngine.MovieTexture", 9}};
    std::set<std::string> types;
    for (const auto& run : expected)
        types.insert(run.first);
    EXPECT_EQ(expected, RegisteredClassRuns(types));
}

TEST_F(AudioBindingsTest, TheSettingsReadTheKitAndTheRetiredSettersOnlyLog)
{
    EXPECT_EQ("True True True 48000 True True True", Call("Settings"));
    EXPECT_EQ(CountLogs("Setting the speaker mode from script is no longer supported."), 1);
    EXPECT_EQ(CountLogs("Setting AudioSettings.outputSampleRate from script is no longer supported."), 1);
    EXPECT_EQ(CountLogs("Setting the DSP buffer size from script is no longer supported."), 1);
}

// Seven values into a stereo clip write three frames; offsets outside the clip and empty data raise.
TEST_F(AudioBindingsTest, ScriptClipsWriteWholeFramesAndRefuseBadOffsets)
{
    const std::string offset = "ArgumentException 'AudioClip.SetData failed; invalid offsetSamples'";
    const std::string data = "ArgumentException 'AudioClip.SetData failed; invalid data'";
    const std::string read = "ArgumentException 'AudioClip.GetData failed; invalid offsetSamples'";
    EXPECT_EQ(
        "Script 2 1000 44100 Loaded DecompressOnLoad True True 0.500 0.250 0.125 -0.500 -0.250 -0.125 0.000 "
        "0.000 | " +
            offset + " | " + offset + " | " + data + " | " + data + " | " + read + " | " + read,
        Call("ClipData"));
}

TEST_F(AudioBindingsTest, SourcesAliasClampAndRefuseAsScriptsExpect)
{
    AudioSource& source = NewSource();
    AudioClip& clip = Sine(480, 440);
    EXPECT_EQ("1.50 -0.50 0.75 360.00 1.10 Linear Fixed True 0.00 1.00 False",
              Call("Source", {Wrap(source), Wrap(clip)}));
    EXPECT_EQ(CountLogs("Attempt to set pitch to NaN value from script ignored!"), 1);
    EXPECT_EQ(CountLogs("Attempt to set pitch to infinite value from script ignored!"), 1);
    for (const char* retired : {"minVolume", "maxVolume", "rolloffFactor"})
        EXPECT_EQ(CountLogs(std::string(retired) +
                            " is not supported anymore. Use min-, maxDistance and rolloffMode "
                            "instead."),
                  2)
            << retired;

    void* wrapper = Wrap(source);
    DestroyObjectHighLevel(&source);
    EXPECT_EQ("ignored returned NullReferenceException '' NullReferenceException '' 0",
              Call("Destroyed", {wrapper}));
    EXPECT_EQ(CountLogs("Attempt to set pitch to NaN value from script ignored!"), 2);
}

// Play(44100) warns and starts a second later at 48000 Hz; PlayDelayed(-1) starts at once.
TEST_F(AudioBindingsTest, PlayWithASampleDelayStartsOneSecondLater)
{
    AudioSource& source = NewSource();
    source.SetAudioClip(&Sine(4800, 440));
    UInt64 delay = 44100;
    const UInt64 before = Clock();
    Call("Play", {Wrap(source), &delay});
    // The mixer may advance the clock while Play runs: the start is a second after a clock
    // reading between these two.
    const UInt64 after = Clock();
    EXPECT_EQ(
        CountLogs(
            "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"),
        1);
    const int buffer = BufferLength();
    const long long first = FirstSoundAfter(1400);
    ASSERT_GE(first, 0);
    EXPECT_GE(first, (long long)before + 48000 - buffer) << "buffer " << buffer;
    EXPECT_LE(first, (long long)after + 48000 + buffer) << "buffer " << buffer;
}

TEST_F(AudioBindingsTest, ANegativeDelayPlaysAtOnce)
{
    AudioSource& source = NewSource();
    source.SetAudioClip(&Sine(4800, 440));
    float delay = -1;
    const UInt64 before = Clock();
    Call("PlayDelayed", {Wrap(source), &delay});
    const int buffer = BufferLength();
    const long long first = FirstSoundAfter(300);
    ASSERT_GE(first, 0);
    EXPECT_LE(first - (long long)before, 2 * buffer);
    EXPECT_EQ(CountLogs("Delayed playback"), 0);
}

// After a 440 Hz sine the mix's spectrum peaks in the 440 Hz bin; channels outside the mix raise.
TEST_F(AudioBindingsTest, TheListenersMixPeaksAtTheSinesBinAndRefusesOtherChannels)
{
    int channels = 0;
    m_Audio->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
    ASSERT_GT(channels, 0);
    EXPECT_EQ("ArgumentException 'AudioListener.GetOutputDataHelper failed; invalid channel' | "
              "ArgumentException 'AudioListener.GetOutputDataHelper failed; invalid channel' | "
              "ArgumentException 'AudioListener.GetSpectrumDataHelper failed; invalid channel'",
              Call("Listener", {&channels}));

    // The kit keeps the mix's samples from the first read on.
    Call("Peak");
    AudioSource& source = NewSource();
    source.SetAudioClip(&Sine(48000, 440));
    source.Play();
    // The kit starts the voice at its next update.
    for (int i = 0; i < 30; ++i)
    {
        usleep(10000);
        m_Audio->GetFMODSystem()->update();
    }
    // 1024 bins over half the rate.
    EXPECT_EQ(std::to_string(std::lround(440.0 * 2048.0 / 48000.0)) + " True", Call("Peak"));
}

TEST_F(AudioBindingsTest, ReverbZoneWritesReadBackClamped)
{
    AudioReverbZone& zone = Add<AudioReverbZone>(NewGameObject());
    EXPECT_EQ("0.30 0.25 0.05 0.00 0 30.00 30.00", Call("Zone", {Wrap(zone)}));
}

TEST_F(AudioBindingsTest, FiltersStoreTheirValuesUnderBothSpellings)
{
    Orvex::GameObject& object = NewGameObject();
    Add<AudioSource>(object).SetPlayOnAwake(false);
    AudioLowPassFilter& low = Add<AudioLowPassFilter>(object);
    AudioHighPassFilter& high = Add<AudioHighPassFilter>(object);
    AudioEchoFilter& echo = Add<AudioEchoFilter>(object);
    AudioChorusFilter& chorus = Add<AudioChorusFilter>(object);
    AudioReverbFilter& reverb = Add<AudioReverbFilter>(object);
    EXPECT_EQ("3.00 1234.00 4.00 10.00 0.00 2.00 300.00 Cave",
              Call("Filters", {Wrap(low), Wrap(high), Wrap(echo), Wrap(chorus), Wrap(reverb)}));
    EXPECT_EQ(echo.m_Delay, 10u);
    void* wrapper = Wrap(chorus);
    DestroyObjectHighLevel(&chorus);
    EXPECT_EQ("0 NullReferenceException ''", Call("DestroyedChorus", {wrapper}));
}

TEST_F(AudioBindingsTest, TheMicrophoneTakesUnknownNamesAsTheFirstDevice)
{
    const std::vector<std::string> devices = m_Audio->GetRecordDevices();
    EXPECT_EQ(m_Audio->GetMicrophoneDeviceIDFromName("Nowhere"), 0);
    EXPECT_EQ(std::to_string(devices.size()) + " False 0", Call("MicrophoneState"));
}
} // namespace
