/*
 * Records sound with no hardware: the fixture points SDL at a capture file through environment
 * variables, then wakes the manager so that its sound system starts under them. One test writes
 * known samples, records them into a clip and compares the sound's memory. The other checks
 * refused arguments, a failed driver query and the choice of sample format from capability bits.
 * The variables have to be set before the manager wakes, and the file written before recording
 * starts.
 */
#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Tests/Runtime/Audio/AudioTestFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace
{
// Records through SDL's "disk" driver, which reads its capture input from a file the test writes.
class MicrophoneTests : public AudioManagerTest
{
  protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        m_Input = m_Folder + "/input.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILEIN", m_Input.c_str(), 1);
        // With no wait between the driver's reads, ten seconds of sound need not take ten seconds
        // of real time.
        setenv("SDL_DISKAUDIODELAY", "0", 1);
        m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
        ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
        // Drops what waking the manager logged, so the tests count from zero.
        s_Logs.clear();
    }
    void TearDown() override
    {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILEIN");
        unsetenv("SDL_DISKAUDIODELAY");
        AudioManagerTest::TearDown();
    }
    std::string m_Input;
};

TEST_F(MicrophoneTests, TenSecondsAt44100RecordTheInputIntoA882000ByteSound)
{
    // A counting ramp of 16-bit samples, two seconds long.
    std::vector<SInt16> input(88200);
    // The product passes 32767 at index 4682 (32774) and wraps to -32762 in the cast, so
    // neighbouring samples still differ.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = SInt16(i * 7);
    FILE* file = std::fopen(m_Input.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(input.data(), sizeof(SInt16), input.size(), file);
    std::fclose(file);

    const std::vector<std::string> devices = m_Manager->GetRecordDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(m_Manager->GetMicrophoneDeviceIDFromName(devices[0]), 0);
    // An unknown name gives 0, the same as the first device, so the result does not tell whether a
    // name exists.
    EXPECT_EQ(m_Manager->GetMicrophoneDeviceIDFromName("Nowhere"), 0);
    int minimum = 0, maximum = 0;
    m_Manager->GetDeviceCaps(0, &minimum, &maximum);
    EXPECT_GT(maximum, minimum);

    AudioClip* clip = m_Manager->StartRecord(0, false, 10, 44100);
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "Microphone");
    SoundHandle::Instance* instance = clip->GetSoundHandle().GetInstance();
    ASSERT_NE(instance, nullptr);
    FMOD::Sound* sound = instance->GetSound();
    ASSERT_NE(sound, nullptr);
    // 10 s * 44100 samples * 2 bytes, one channel.
    EXPECT_EQ(sound->m_Bytes, 882000u);
    // The deadline ends the wait if recording does not stop by itself; the expectation after the
    // loop then fails instead of the test hanging.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_Manager->IsRecording(0) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(m_Manager->IsRecording(0));
    // The position rests at the full length, 10 * 44100, and does not wrap to 0.
    EXPECT_EQ(m_Manager->GetRecordPosition(0), 441000u);
    const SInt16* recorded = reinterpret_cast<const SInt16*>(sound->m_Data);
    // The file covers the first two seconds, so just those are compared, at 89 spread-out samples.
    for (size_t i = 0; i < input.size(); i += 997)
        ASSERT_EQ(recorded[i], input[i]) << i;
    EXPECT_TRUE(m_Manager->EndRecord(0));
    clip->MainThreadCleanup();
    delete_object_internal(clip);
}

TEST_F(MicrophoneTests, RefusalsAndFormats)
{
    EXPECT_EQ(m_Manager->StartRecord(0, false, 0, 44100), nullptr);
    EXPECT_EQ(CountLogsContaining("Length of the recording must be greater than zero (0)"), 1);
    EXPECT_EQ(m_Manager->StartRecord(0, false, 1, 0), nullptr);
    EXPECT_EQ(CountLogsContaining("Frequency must be greater than zero (0)"), 1);
    s_Logs.clear();
    // The kit is asked first for its own error code, so the expected message does not depend on a
    // fixed number.
    const int failure = m_Manager->GetFMODSystem()->getRecordDriverCaps(5, nullptr, nullptr, nullptr);
    m_Manager->GetDeviceCaps(5, nullptr, nullptr);
    EXPECT_EQ(CountLogsContaining(std::string("Failed to get record driver caps. result=") + std::to_string(failure) +
                                  " (" + FMOD::ResultString(failure) + ")"),
              1);

    struct Case
    {
        unsigned caps;
        int format, bytes;
    };
    // Where two bits are set the cases show which wins: 0x10 over 0x80 gives PCM16, 0x8 over 0x40
    // gives PCM8. No bits at all fall back to PCM16.
    const Case cases[] = {{0x10 | 0x80, FMOD::kSoundFormatPCM16, 2}, {0x8 | 0x40, FMOD::kSoundFormatPCM8, 1},
                          {0x20, FMOD::kSoundFormatPCM24, 3},         {0x40, FMOD::kSoundFormatPCM32, 4},
                          {0x80, FMOD::kSoundFormatPCMFloat, 4},      {0, FMOD::kSoundFormatPCM16, 2}};
    for (const Case& c : cases)
    {
        int format = -1, bytes = -1;
        AudioManager::CapsToSoundFormat(c.caps, &format, &bytes);
        EXPECT_EQ(format, c.format) << c.caps;
        EXPECT_EQ(bytes, c.bytes) << c.caps;
    }
}
} // namespace
