/*
 * Checks the audio manager through loading, starting, failing and pausing, along with the file,
 * memory and error helpers that serve the kit. The tests steer it through shared fixture state:
 * s_Answers makes a named kit call return a chosen code, s_Logs collects the messages, and s_Clock
 * stands in for the kit clock after UseTestClock. Tests that call InitFMOD repeatedly close the
 * kit in between, after failed starts too.
 */
#include "Tests/Runtime/Audio/AudioTestFixture.h"

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <cstdio>

namespace
{
std::string GroupName(FMOD::ChannelGroup* group)
{
    // Zero-filled, so a call that writes nothing gives an empty name. Names beyond 63 characters
    // do not fit.
    char name[64] = {};
    group->getName(name, sizeof(name));
    return name;
}

// Gives an empty string for a group without a parent, so that the top of the tree compares like
// the rest.
std::string ParentName(FMOD::ChannelGroup* group)
{
    FMOD::ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent != nullptr ? GroupName(parent) : "";
}

TEST_F(AudioManagerTest, CheckConsistencyClampsEverySetting)
{
    struct Case
    {
        float volume, rolloff, doppler;              // loaded
        int speakerMode, rate, buffer, voices, real; // loaded
        float wantVolume, wantRolloff, wantDoppler;  // after the clamp
        int wantSpeakerMode, wantRate, wantBuffer, wantVoices, wantReal;
    };
    // The rows hold values inside the ranges, below them, above them, at the upper limits and at
    // the lower limits; the speaker mode departs from this in the last two, with -3 and 7. Rate
    // and buffer size may be 0, while the speaker mode and both voice counts start at 1.
    const Case cases[] = {
        {0.5f, 2, 3, 2, 48000, 1024, 512, 32, 0.5f, 2, 3, 2, 48000, 1024, 512, 32},
        {-1, -1, -1, 0, -5, -5, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1},
        {2, 11, 11, 8, 96001, 8193, 4096, 256, 1, 10, 10, 7, 96000, 8192, 4095, 255},
        {1, 10, 10, -3, 96000, 8192, 4095, 255, 1, 10, 10, 1, 96000, 8192, 4095, 255},
        {0, 0, 0, 7, 0, 0, 1, 1, 0, 0, 0, 7, 0, 0, 1, 1},
    };
    for (const Case& c : cases)
    {
        AudioManager& m = *m_Manager;
        m.m_Volume = c.volume;
        m.m_RolloffScale = c.rolloff;
        m.m_DopplerFactor = c.doppler;
        m.m_DefaultSpeakerMode = c.speakerMode;
        m.m_SampleRate = c.rate;
        m.m_DSPBufferSize = c.buffer;
        m.m_VirtualVoiceCount = c.voices;
        m.m_RealVoiceCount = c.real;
        m.CheckConsistency();
        EXPECT_EQ(m.m_Volume, c.wantVolume);
        EXPECT_EQ(m.m_RolloffScale, c.wantRolloff);
        EXPECT_EQ(m.m_DopplerFactor, c.wantDoppler);
        EXPECT_EQ(m.m_DefaultSpeakerMode, c.wantSpeakerMode) << c.speakerMode;
        EXPECT_EQ(m.m_SampleRate, c.wantRate);
        EXPECT_EQ(m.m_DSPBufferSize, c.wantBuffer);
        EXPECT_EQ(m.m_VirtualVoiceCount, c.wantVoices);
        EXPECT_EQ(m.m_RealVoiceCount, c.wantReal);
    }
}

TEST_F(AudioManagerTest, StartUpBuildsTheGroupTreeAndTheMasterDSPCountsTheMixedFrames)
{
    m_Manager->m_SampleRate = 48000;
    m_Manager->m_DSPBufferSize = 256;
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_NE(m_Manager->GetSoundManager(), nullptr);
    // The first log is read only when the check fails, and then the list is not empty.
    EXPECT_TRUE(s_Logs.empty()) << s_Logs.front();
    EXPECT_EQ(ParentName(m_Manager->GetChannelGroup_FX_IgnoreVolume()), "master");
    EXPECT_EQ(ParentName(m_Manager->GetChannelGroup_FX_UseVolume()), "FX_IgnoreVol");
    EXPECT_EQ(ParentName(m_Manager->GetChannelGroup_NoFX_IgnoreVolume()), "master");
    EXPECT_EQ(ParentName(m_Manager->GetChannelGroup_NoFX_UseVolume()), "NoFX_IgnoreVol");
    unsigned length = 0;
    int buffers = 0;
    m_Manager->GetFMODSystem()->getDSPBufferSize(&length, &buffers);
    EXPECT_EQ(length, 256u);
    EXPECT_EQ(buffers, 4);
    // The master DSP sits in the master group's chain: it counts every block the kit mixes.
    float block[256 * 2];
    // Read before the mix is locked, so further blocks may be counted in between. That is why the
    // tick is checked for at least 256 more frames and not for exactly 256.
    const UInt64 tick = g_AudioMasterDSPInternal.dspTick.load();
    // Keeps the kit from mixing by itself while the test mixes a block by hand.
    m_Manager->GetFMODSystem()->LockMix();
    const UInt64 clock = m_Manager->GetRealDSPTime();
    m_Manager->GetFMODSystem()->MixBlock(block);
    const UInt64 after = g_AudioMasterDSPInternal.dspTick.load();
    m_Manager->GetFMODSystem()->UnlockMix();
    EXPECT_EQ(m_Manager->GetRealDSPTime(), clock + 256);
    EXPECT_GE(after, tick + 256);
    m_Manager->Update();
    EXPECT_EQ(g_AudioMasterDSPInternal.sampleRate.load(), 48000);
    // Of the two low bits, Update leaves the updated bit set and the paused bit clear.
    EXPECT_EQ(g_AudioMasterDSPInternal.flags.load() & 3u, 1u);
    // The kit's memory goes through the engine's allocator.
    EXPECT_GT(m_Manager->GetMemoryAllocated(), 0);

    // The volume reaches the two groups unclamped and leaves the setting alone.
    m_Manager->SetVolume(2.0f);
    float volume = 0;
    m_Manager->GetChannelGroup_FX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 2.0f);
    // This group is the parent of the one above, so it must stay at 1: a volume set here would
    // also change sounds that ignore the volume.
    m_Manager->GetChannelGroup_FX_IgnoreVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 1.0f);
    EXPECT_EQ(m_Manager->m_Volume, 1.0f);

    // A changed voice count restarts the kit; a changed volume alone does not.
    FMOD::System* system = m_Manager->GetFMODSystem();
    // Groups are built at start-up, so finding the same pointer after the next load shows that the
    // kit kept running.
    FMOD::ChannelGroup* before = m_Manager->GetChannelGroup_FX_UseVolume();
    m_Manager->m_Volume = 0.25f;
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(m_Manager->GetChannelGroup_FX_UseVolume(), before);
    EXPECT_EQ(m_Manager->GetVolume(), 0.25f);
    m_Manager->m_RealVoiceCount = 16;
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    // A restart reuses the system object, so this pointer cannot reveal one. The active voice
    // count on the next line does.
    EXPECT_EQ(m_Manager->GetFMODSystem(), system);
    EXPECT_EQ(m_Manager->m_ActiveRealVoiceCount, 16);
    EXPECT_NE(m_Manager->GetSoundManager(), nullptr);
}

TEST_F(AudioManagerTest, SpeakerModesFollowTheDeviceButReportTheConfiguredSpeakers)
{
    struct Case
    {
        int configured; // project speaker mode
        int kitMode;    // what the kit starts with on the writer's stereo device
        int speakers;   // GetSpeakerCount afterwards
    };
    // Modes 3, 5 and 6 need more speakers than the stereo device has, so the kit starts in mode 2,
    // yet the count still follows the project: 4, 6 and 8. Modes 1 and 7 are passed on unchanged.
    const Case cases[] = {{5, 2, 6}, {7, 7, 2}, {1, 1, 1}, {6, 2, 8}, {3, 2, 4}};
    for (const Case& c : cases)
    {
        m_Manager->m_DefaultSpeakerMode = c.configured;
        m_Manager->m_ActiveSpeakerMode = 0;
        // InitFMOD is called directly here, so the kit left running by the preceding case has to
        // be closed first.
        m_Manager->CloseFMOD();
        ASSERT_TRUE(m_Manager->InitFMOD()) << c.configured;
        int mode = 0;
        m_Manager->GetFMODSystem()->getSpeakerMode(&mode);
        EXPECT_EQ(mode, c.kitMode) << c.configured;
        EXPECT_EQ(m_Manager->GetSpeakerCount(), c.speakers) << c.configured;
    }
    // Adapting to the device is normal and stays silent. The warning belongs to a speaker mode
    // that the kit refuses.
    EXPECT_EQ(CountLogsContaining("Falling back"), 0);
}

TEST_F(AudioManagerTest, StartUpFailuresAreLoggedWithTheirPrefixAndTheRetriesAreSilent)
{
    // A rate the device refuses falls back to its own without a word.
    m_Manager->m_SampleRate = 44100;
    // The list holds a single answer, so the first call fails with 37 and the retry goes through.
    s_Answers["setSoftwareFormat"] = {37};
    ASSERT_TRUE(m_Manager->InitFMOD());
    EXPECT_TRUE(s_Logs.empty());
    int rate = 0;
    m_Manager->GetFMODSystem()->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL);
    EXPECT_EQ(rate, 48000);
    m_Manager->CloseFMOD();

    // A refused speaker mode falls back to stereo with a warning.
    s_Answers["setSpeakerMode"] = {37};
    ASSERT_TRUE(m_Manager->InitFMOD());
    EXPECT_EQ(
        CountLogsContaining("FMOD could not set speaker mode to the one specified in the project settings. "
                            "Falling back to stereo."),
        1);
    m_Manager->CloseFMOD();

    struct Case
    {
        const char* call;    // the kit call that fails
        int code;            // with this result
        const char* message; // the one error logged
    };
    // Unlike the refused rate above, code 80 from setSoftwareFormat is not retried and ends the
    // start-up. The messages are prefixes, since the kit's text for the code follows; 120 has no
    // text of its own and gives the unknown error.
    const Case cases[] = {
        {"init", 37, "FMOD failed to initialize ... An invalid parameter was passed to this function. "},
        {"getNumDrivers", 33, "FMOD failed to get number of drivers ... "},
        {"getDriverCaps", 80, "FMOD failed to get driver capabilities ... "},
        {"setDSPBufferSize", 37, "FMOD failed to set DSP Buffer size ... "},
        {"setSoftwareFormat", 80, "FMOD failed to get driver capabilities ... "},
        {"createChannelGroup", 43, "FMOD failed to setup channel groups ... "},
        {"setStreamBufferSize", 120, "FMOD failed to initialize ... Unknown error."},
    };
    // Asks for a definite buffer size, so that the setDSPBufferSize case has a call to fail.
    m_Manager->m_DSPBufferSize = 512;
    for (const Case& c : cases)
    {
        s_Logs.clear();
        // An answer that was not used up would otherwise make the wrong call fail in the next
        // case.
        s_Answers.clear();
        s_Answers[c.call] = {c.code};
        EXPECT_FALSE(m_Manager->InitFMOD()) << c.call;
        // Has to stop the test on failure, because the next line reads the first log.
        ASSERT_EQ(s_Logs.size(), 1u) << c.call;
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the log begins with the message.
        EXPECT_EQ(s_Logs[0].rfind(c.message, 0), 0u) << s_Logs[0];
        EXPECT_EQ(m_Manager->m_LastErrorResult, c.code);
        EXPECT_EQ(m_Manager->GetSoundManager(), nullptr);
        m_Manager->CloseFMOD();
    }
}

TEST_F(AudioManagerTest, WithoutDevicesTheNoSoundOutputIsChosenAndTheMissingProfilerIsSkipped)
{
    unsetenv("ORVEX_AUDIO_WAV");
    // A driver SDL does not have: no devices at all.
    setenv("SDL_AUDIODRIVER", "orvex-none", 1);
    const char* argv[] = {"player", "-fmodprofiler"};
    SetupArgv(2, argv);
    // The result is kept and asserted only after the arguments and the environment are restored. A
    // failing assertion leaves the test at once and would pass both on to later tests.
    const bool started = m_Manager->InitFMOD();
    SetupArgv(0, nullptr);
    unsetenv("SDL_AUDIODRIVER");
    ASSERT_TRUE(started);
    int output = -1;
    m_Manager->GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(output, FMOD::kOutputNoSound);
    // The profiler was asked for on the command line, but its absence neither stops the start-up
    // nor logs anything.
    EXPECT_FALSE(m_Manager->m_ProfilerEnabled);
    EXPECT_TRUE(s_Logs.empty());
}

TEST_F(AudioManagerTest, PausingFreezesTheDSPTimeAndItsLengthIsAccumulated)
{
    m_Manager->m_SampleRate = 48000;
    m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
    UseTestClock();
    // At 48000 frames a second, 480000 frames are 10 seconds.
    s_Clock = 480000;
    EXPECT_DOUBLE_EQ(m_Manager->GetDSPTime(), 10.0);
    m_Manager->SetPause(true);
    s_Clock += 48000;
    // Pausing again records nothing new.
    m_Manager->SetPause(true);
    s_Clock += 48000;
    EXPECT_DOUBLE_EQ(m_Manager->GetDSPTime(), 10.0);
    m_Manager->SetPause(false);
    // The pause runs from 480000 to 576000. If the second SetPause(true) had moved its start, only
    // 48000 frames would be counted.
    EXPECT_EQ(m_Manager->m_AccumulatedPauseTicks, 96000u);
    EXPECT_DOUBLE_EQ(m_Manager->GetDSPTime(), 10.0);
    // The clock now reads 600000; less the 96000 paused frames that is 504000, or 10.5 seconds.
    s_Clock += 24000;
    EXPECT_DOUBLE_EQ(m_Manager->GetDSPTime(), 10.5);
}

TEST(AudioManagerScheduling, ScheduledStartsAreAbsoluteWhenPositiveAndDelaysWhenNegative)
{
    struct Case
    {
        double time;        // scheduled time in seconds
        UInt64 accumulated; // paused frames so far
        UInt64 clock;       // the kit clock read
        int rate;           // output rate
        UInt64 expected;    // the start on the kit clock
    };
    // A negative time counts from the clock: 1000 + 0.5 * 44100 = 23050. A positive one counts
    // from the paused frames, 500 + 3 * 44100 = 132800, whether the clock is still before that
    // point or, at 900000, long past it. Times under one frame add nothing, and the last row keeps
    // a clock that does not fit in 32 bits.
    const Case cases[] = {
        {-0.5, 0, 1000, 44100, 1000 + 22050},
        {3.0, 500, 900000, 44100, 500 + 132300},
        {3.0, 500, 10, 44100, 500 + 132300},
        {0.00001, 0, 0, 48000, 0},
        {-1e-7, 0, 0x100000000ull, 48000, 0x100000000ull},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AudioManager::ScheduledStartTicks(c.time, c.accumulated, c.clock, c.rate), c.expected)
            << c.time;
}

TEST(AudioManagerHooks, KitMemoryIsLabelledByTheLowSixteenBitsOfItsType)
{
    struct Case
    {
        unsigned type;
        MemLabelId label;
    };
    // The low half is compared as a whole value and not bit by bit: 0x10008 becomes 8 and gets the
    // DSP label, while 3, which combines 1 and 2, falls back to the general one.
    const Case cases[] = {{1, kMemFMODStream},          {2, kMemFMODStream}, {4, kMemFMODSample},
                          {8, kMemFMODExtraDSP},        {0x10, kMemFMOD},    {0x10008, kMemFMODExtraDSP},
                          {0x80000001, kMemFMODStream}, {3, kMemFMOD},       {0, kMemFMOD}};
    for (const Case& c : cases)
        EXPECT_EQ(AudioKitMemoryLabel(c.type), c.label) << c.type;
}

TEST_F(AudioManagerTest, FileHooksOpenDataFilesAndRefuseNamesThatLeaveTheDataFolder)
{
    FileSystem::Start();
    // Names given to the file hooks are relative, so the test folder is made the place they start
    // from.
    LocalFileSystemHandler::SetCurrentDirectory(m_Folder);
    std::FILE* file = std::fopen((m_Folder + "/clip.bin").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // Each digit equals its own offset, so a read shows where it began: four bytes from offset 4
    // are 4567.
    std::fputs("0123456789", file);
    std::fclose(file);

    unsigned size = 0;
    void* handle = nullptr;
    ASSERT_EQ(AudioFileOpen("clip.bin", 0, &size, &handle, nullptr), 0);
    EXPECT_EQ(size, 10u);
    char buffer[16] = {};
    unsigned read = 0;
    EXPECT_EQ(AudioFileSeek(handle, 4, nullptr), 0);
    EXPECT_EQ(AudioFileRead(handle, buffer, 4, &read, nullptr), 0);
    EXPECT_EQ(std::string(buffer, read), "4567");
    // Only two bytes are left after offset 8. They are delivered together with the end-of-file
    // code, so a caller must use the count even when the read reports an error.
    EXPECT_EQ(AudioFileRead(handle, buffer, 8, &read, nullptr), FMOD::kErrFileEOF);
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(AudioFileClose(handle, nullptr), 0);

    // The climb is judged over the whole path: the third name enters a folder but then goes up
    // twice. Backslashes count as separators, and absolute and empty names are refused too.
    const char* refused[] = {"../clip.bin", "/etc/hostname", "sub/../../clip.bin", "..", "", "a\\..\\..\\b"};
    for (const char* name : refused)
    {
        s_Logs.clear();
        handle = nullptr;
        EXPECT_EQ(AudioFileOpen(name, 0, &size, &handle, nullptr), FMOD::kErrFileNotFound) << name;
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(CountLogsContaining("leaves the data folder"), 1) << name;
    }
    // A missing file gives the same code as a refused name, so the kit cannot tell the two apart.
    EXPECT_EQ(AudioFileOpen("missing.bin", 0, &size, &handle, nullptr), FMOD::kErrFileNotFound);
    // A null handle is answered with an error, and closing one gives a different code from reading
    // or seeking.
    EXPECT_EQ(AudioFileClose(nullptr, nullptr), FMOD::kErrFileBad);
    EXPECT_EQ(AudioFileRead(nullptr, buffer, 1, &read, nullptr), FMOD::kErrInternal);
    EXPECT_EQ(AudioFileSeek(nullptr, 0, nullptr), FMOD::kErrInternal);
    std::remove((m_Folder + "/clip.bin").c_str());
    FileSystem::Shutdown();
    LocalFileSystemHandler::SetCurrentDirectory(std::string());
}

TEST(AudioManagerErrors, FailingCallsAreFormattedWithPathLineCallAndKitText)
{
    // The kit's text for 37 ends in a space, which is kept before the closing bracket.
    EXPECT_EQ(
        FormatFMODError("Runtime/Audio/AudioManager", 12,
                        "m_ChannelGroup_FMODMaster->addDSP(masterDSP, NULL)", 37),
        "Runtime/Audio/AudioManager(12) : Error executing m_ChannelGroup_FMODMaster->addDSP(masterDSP, NULL) "
        "(An invalid parameter was passed to this function. )");
    // Code 96 has no text of its own, so the general one is used.
    EXPECT_EQ(FormatFMODError("f", 1, "c", 96), "f(1) : Error executing c (Unknown error.)");
}
} // namespace
