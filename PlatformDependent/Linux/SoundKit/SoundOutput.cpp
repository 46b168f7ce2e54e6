/*
 * Carries the blocks that System::MixBlock produces to a sound device, to nowhere, to a WAV file,
 * or leaves the mixing to the caller. For devices SDL's audio thread asks for bytes and triggers
 * the mixing. The silent and file outputs share a thread that mixes one block per period of real
 * time and passes it to a virtual hook. Each threaded output sets up its block before its thread
 * can run, and stopping waits for that thread before its resources go away.
 */
#include "PlatformDependent/Linux/SoundKit/SoundOutput.h"

#include <SDL2/SDL.h>
#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <pthread.h>
#include <vector>

namespace FMOD
{
namespace
{
// ALSA prints every failed probe of a machine without sound cards; the kit reports failures
// through its results instead.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// Maps a channel count to the kit's speaker mode number; counts without a case, such as 2, 3 or 7,
// give 2.
int SpeakerModeOfChannels(int channels)
{
    switch (channels)
    {
    case 1:
        return 1;
    case 4:
        return 3;
    case 5:
        return 4;
    case 6:
        return 5;
    case 8:
        return 6;
    default:
        return 2;
    }
}

// The sound devices over SDL2's audio subsystem alone (ALSA, PulseAudio, or whichever driver
// SDL_AUDIODRIVER names). SDL pulls bytes in its own blocks; the kit mixes in its buffer length,
// so mixed frames wait in a small queue between the two.
class DeviceOutput : public SoundOutput
{
  public:
    DeviceOutput()
    {
        // Installed before SDL starts its audio subsystem, because that start may already probe
        // ALSA.
        snd_lib_error_set_handler(QuietAlsa);
        // A failure is only remembered here: the output then lists no drivers and Start returns an
        // error.
        m_AudioReady = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    ~DeviceOutput() override
    {
        // The device has to be closed before the subsystem beneath it is shut down.
        Stop();
        if (m_AudioReady)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    int GetType() const override { return kOutputDevices; }
    // SDL answers -1 when it cannot list the devices, which counts as none here.
    int GetNumDrivers() override { return m_AudioReady ? std::max(0, SDL_GetNumAudioDevices(0)) : 0; }
    std::string GetDriverName(int driver) override
    {
        const char* name = m_AudioReady ? SDL_GetAudioDeviceName(driver, 0) : nullptr;
        return name != nullptr ? name : "";
    }
    int GetDriverSpeakerMode(int driver) override
    {
        SDL_AudioSpec spec;
        if (!m_AudioReady || SDL_GetAudioDeviceSpec(driver, 0, &spec) != 0)
            return 2;
        return SpeakerModeOfChannels(spec.channels);
    }
    Result Start(System& system, int driver) override
    {
        if (!m_AudioReady)
            return kErrOutputInit;
        m_System = &system;
        SDL_AudioSpec want{};
        want.freq = system.GetOutputRate();
        want.format = AUDIO_F32SYS;
        want.channels = Uint8(system.GetOutputChannels());
        // SDL's field is 16 bits wide, so the request is capped at 8192 frames. A longer kit
        // buffer still works, since Pull hands it out in pieces.
        want.samples = Uint16(std::min(system.GetBufferLength(), 8192u));
        want.callback = Pull;
        want.userdata = this;
        m_Block.assign(size_t(system.GetBufferLength()) * size_t(system.GetOutputChannels()), 0.0f);
        // Marks the block as used up, so the first Pull mixes a fresh one instead of playing the
        // zeros.
        m_BlockRead = m_Block.size();
        const int count = GetNumDrivers();
        // A driver number past the list gives a null name, which SDL takes as the default device.
        const char* name = count > 0 && driver < count ? SDL_GetAudioDeviceName(driver, 0) : nullptr;
        SDL_AudioSpec have{};
        // With no changes allowed, SDL converts where the hardware differs, so Pull can rely on
        // the requested float format and channel count.
        m_Device = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (m_Device == 0)
            return kErrOutputInit;
        // SDL opens devices paused; Pull starts running from here, after m_System and m_Block are
        // set.
        SDL_PauseAudioDevice(m_Device, 0);
        return kOK;
    }
    void Stop() override
    {
        // Closing waits for a running callback to end, so Pull touches neither the block nor the
        // system afterwards. A second Stop finds 0 and does nothing.
        if (m_Device != 0)
            SDL_CloseAudioDevice(m_Device);
        m_Device = 0;
    }
    bool PollDriverListChanged() override
    {
        if (!m_AudioReady)
            return false;
        SDL_PumpEvents();
        SDL_Event events[16];
        bool changed = false;
        int got;
        // Takes just the device events out of SDL's queue, in batches of 16 until none remain, and
        // leaves other events for their own readers. Recording devices do not count as a change.
        while ((got = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_AUDIODEVICEADDED,
                                     SDL_AUDIODEVICEREMOVED)) > 0)
            for (int i = 0; i < got; ++i)
                changed |= events[i].adevice.iscapture == 0;
        return changed;
    }

  private:
    // SDL's audio thread: this is the kit's mixer thread for devices.
    static void SDLCALL Pull(void* userData, Uint8* stream, int length)
    {
        DeviceOutput& self = *static_cast<DeviceOutput*>(userData);
        float* out = reinterpret_cast<float*>(stream);
        size_t wanted = size_t(length) / sizeof(float);
        // Serves requests of a size unrelated to the block. With a block of 2048 floats and 3000
        // wanted, it copies 2048, mixes again and copies 952; the other 1096 wait for the next
        // call.
        while (wanted > 0)
        {
            if (self.m_BlockRead == self.m_Block.size())
            {
                self.m_System->MixBlock(self.m_Block.data());
                self.m_BlockRead = 0;
            }
            const size_t take = std::min(wanted, self.m_Block.size() - self.m_BlockRead);
            std::memcpy(out, self.m_Block.data() + self.m_BlockRead, take * sizeof(float));
            self.m_BlockRead += take;
            out += take;
            wanted -= take;
        }
    }

    bool m_AudioReady = false;
    SDL_AudioDeviceID m_Device = 0;
    System* m_System = nullptr;
    // SDL's audio thread only, while the device is open.
    std::vector<float> m_Block;
    // The next float to hand out; equal to the block's size when nothing is waiting.
    size_t m_BlockRead = 0;
};

// A thread that mixes a block every buffer length of real time on the monotonic clock and hands it
// to Consume; one pretend driver.
class ClockedOutput : public SoundOutput
{
  public:
    ~ClockedOutput() override { Stop(); }
    int GetNumDrivers() override { return 1; }
    int GetDriverSpeakerMode(int) override { return 2; }
    Result Start(System& system, int) override
    {
        m_System = &system;
        m_Block.assign(size_t(system.GetBufferLength()) * size_t(system.GetOutputChannels()), 0.0f);
        if (!Open(system))
            return kErrOutputInit;
        // Set before the thread exists, since Run would otherwise see false and leave at once.
        m_Running.store(true);
        if (pthread_create(&m_Thread, nullptr, Run, this) != 0)
        {
            m_Running.store(false);
            Close();
            return kErrOutputInit;
        }
        m_Started = true;
        return kOK;
    }
    // Joins the thread before Close, so Consume cannot be using what Close releases. m_Started
    // makes it harmless to call without a successful Start.
    void Stop() override
    {
        if (!m_Started)
            return;
        m_Running.store(false);
        pthread_join(m_Thread, nullptr);
        m_Started = false;
        Close();
    }

  protected:
    // Open and Close run on the thread that calls Start and Stop, Consume on the output's thread
    // between them. Close also runs when the thread cannot be created.
    virtual bool Open(System&) { return true; }
    virtual void Consume(const float* block, size_t floats) {}
    virtual void Close() {}

  private:
    static void* Run(void* data)
    {
        ClockedOutput& self = *static_cast<ClockedOutput*>(data);
        // The length of a block in nanoseconds: 1024 frames at 48000 Hz give 21333333. The 64-bit
        // product leaves room for the multiplication.
        const long long period = (long long)self.m_System->GetBufferLength() * 1000000000LL /
                                 (long long)self.m_System->GetOutputRate();
        timespec next;
        // Deadlines are absolute and each builds on the one before, so the time spent mixing does
        // not add up to drift. After a late block the sleep returns at once until the clock is
        // caught up.
        clock_gettime(CLOCK_MONOTONIC, &next);
        while (self.m_Running.load())
        {
            self.m_System->MixBlock(self.m_Block.data());
            self.Consume(self.m_Block.data(), self.m_Block.size());
            // Carries whole seconds over, since tv_nsec must stay below one billion: 990000000
            // plus 21333333 becomes one more second and 11333333.
            long long nanoseconds = next.tv_nsec + period;
            next.tv_sec += time_t(nanoseconds / 1000000000LL);
            next.tv_nsec = long(nanoseconds % 1000000000LL);
            // A signal can end the sleep early; waiting again for the same absolute time does not
            // lengthen it.
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR)
            {
            }
        }
        return nullptr;
    }

    System* m_System = nullptr;
    // The output's thread only, while it runs.
    std::vector<float> m_Block;
    // Atomic because Stop clears it while the output's thread reads it.
    std::atomic<bool> m_Running{false};
    bool m_Started = false;
    pthread_t m_Thread{};
};

// Keeps the mixer running in real time while the inherited Consume drops each block.
class NoSoundOutput : public ClockedOutput
{
  public:
    int GetType() const override { return kOutputNoSound; }
    std::string GetDriverName(int) override { return "No sound"; }
};

// Writes the low byte first whatever the machine's own byte order, as RIFF requires: 0x01020304 is
// stored as 04 03 02 01.
void PutLE32(unsigned char* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = (unsigned char)(value >> (8 * i));
}

void PutLE16(unsigned char* at, uint32_t value)
{
    at[0] = (unsigned char)value;
    at[1] = (unsigned char)(value >> 8);
}

// Every mixed frame as 16-bit PCM; the RIFF sizes are rewritten after each block, so a process
// killed at any point leaves a file that reads back up to its last block.
class WavWriterOutput : public ClockedOutput
{
  public:
    explicit WavWriterOutput(const char* path)
        : m_Path(path)
    {
    }
    int GetType() const override { return kOutputWavWriter; }
    std::string GetDriverName(int) override { return m_Path; }

  protected:
    bool Open(System& system) override
    {
        // Empties a file that already exists at the path, so each Start begins a new recording.
        m_File = std::fopen(m_Path.c_str(), "wb");
        if (m_File == nullptr)
            return false;
        m_Channels = system.GetOutputChannels();
        m_DataBytes = 0;
        unsigned char header[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
        PutLE32(header + 16, 16);
        PutLE16(header + 20, 1);
        PutLE16(header + 22, uint32_t(m_Channels));
        PutLE32(header + 24, uint32_t(system.GetOutputRate()));
        // Bytes per second, two for each sample: 192000 for stereo at 48000 Hz.
        PutLE32(header + 28, uint32_t(system.GetOutputRate() * m_Channels * 2));
        PutLE16(header + 32, uint32_t(m_Channels * 2));
        PutLE16(header + 34, 16);
        std::memcpy(header + 36, "data", 4);
        // The RIFF size leaves out its own first 8 bytes, so a 44-byte header without samples
        // counts 36. The data size at offset 40 is still zero.
        PutLE32(header + 4, 36);
        const bool written = std::fwrite(header, 1, sizeof(header), m_File) == sizeof(header);
        std::fflush(m_File);
        return written;
    }
    void Consume(const float* block, size_t floats) override
    {
        // The RIFF sizes are 32-bit: the file stops growing before they would wrap.
        if (m_File == nullptr || m_DataBytes + floats * 2 > 0xFFFFFFFFull - 36)
            return;
        m_Samples.resize(floats * 2);
        for (size_t i = 0; i < floats; ++i)
        {
            // Clamping keeps loud samples from wrapping round in 16 bits; 1 becomes 32767 and -1
            // becomes -32767.
            const float x = std::fmin(std::fmax(block[i], -1.0f), 1.0f);
            PutLE16(m_Samples.data() + 2 * i, uint32_t(int16_t(std::lrintf(x * 32767.0f))) & 0xFFFFu);
        }
        if (std::fwrite(m_Samples.data(), 1, m_Samples.size(), m_File) != m_Samples.size())
            return;
        // Counted only after a complete write, so the sizes stored below cover whole blocks.
        m_DataBytes += m_Samples.size();
        unsigned char size[4];
        PutLE32(size, uint32_t(36 + m_DataBytes));
        std::fseek(m_File, 4, SEEK_SET);
        std::fwrite(size, 1, 4, m_File);
        PutLE32(size, uint32_t(m_DataBytes));
        std::fseek(m_File, 40, SEEK_SET);
        std::fwrite(size, 1, 4, m_File);
        // Returns to the end after patching offsets 4 and 40; otherwise the next block would
        // overwrite the samples already there.
        std::fseek(m_File, 0, SEEK_END);
        std::fflush(m_File);
    }
    void Close() override
    {
        if (m_File != nullptr)
            std::fclose(m_File);
        m_File = nullptr;
    }

  private:
    std::string m_Path;
    // The output's thread only, while it runs.
    std::FILE* m_File = nullptr;
    int m_Channels = 2;
    unsigned long long m_DataBytes = 0;
    std::vector<unsigned char> m_Samples;
};
} // namespace

// The caller owns the returned output, as with the other factory functions here.
SoundOutput* CreateDeviceOutput()
{
    return new DeviceOutput;
}

// No thread: whoever drives the system mixes each block with System::MixBlock, so tests and
// benchmarks step the mixer frame for frame.
class SteppedOutput : public SoundOutput
{
  public:
    int GetType() const override { return kOutputStepped; }
    int GetNumDrivers() override { return 1; }
    std::string GetDriverName(int) override { return "Stepped"; }
    int GetDriverSpeakerMode(int) override { return 2; }
    Result Start(System&, int) override { return kOK; }
    void Stop() override {}
};

SoundOutput* CreateNoSoundOutput()
{
    return new NoSoundOutput;
}

SoundOutput* CreateSteppedOutput()
{
    return new SteppedOutput;
}

// The path is copied, and the file is not opened until Start.
SoundOutput* CreateWavWriterOutput(const char* path)
{
    return new WavWriterOutput(path);
}
} // namespace FMOD
