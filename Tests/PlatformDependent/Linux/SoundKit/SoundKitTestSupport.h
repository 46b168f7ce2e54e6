/*
 * Routes the kit's output into a WAV file in a new temporary folder, so that tests can compare
 * what was really mixed, sample by sample. The fixture's SetUp leaves the system created but not
 * initialised; a test sets its format, calls init, plays, closes the system and then calls ReadWav
 * on m_Path. Tone, Bytes and Wav build input in the other direction, from a sine to a complete WAV
 * file in memory.
 */
#pragma once

// The kit tests' WAV reader and their system writing into a temporary WAV file.

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace FMOD
{
// The samples are interleaved, left then right for stereo. The RIFF size is kept as read so that a
// test can check it against the data.
struct WavFile
{
    int channels = 0;
    int rate = 0;
    int bits = 0;
    uint32_t riffSize = 0;
    std::vector<int16_t> samples;
};

// Each byte is widened before its shift; as a plain int, a top byte of 128 or more would not fit
// when shifted by 24.
inline uint32_t LE32(const unsigned char* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Accepts just the plain layout with a 44-byte header and the data chunk at byte 36. When the data
// is shorter than announced it returns false with the header fields already filled.
inline bool ReadWav(const std::string& path, WavFile& wav)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::vector<unsigned char> bytes;
    unsigned char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 36, "data", 4) != 0)
        return false;
    wav.riffSize = LE32(&bytes[4]);
    wav.channels = bytes[22] | bytes[23] << 8;
    wav.rate = int(LE32(&bytes[24]));
    wav.bits = bytes[34] | bytes[35] << 8;
    const uint32_t dataBytes = LE32(&bytes[40]);
    // The sum is made in size_t, so a huge 32-bit data size does not wrap round and pass.
    if (44 + size_t(dataBytes) > bytes.size())
        return false;
    wav.samples.resize(dataBytes / 2);
    for (size_t i = 0; i < wav.samples.size(); ++i)
        wav.samples[i] = int16_t(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8);
    return true;
}

// A system writing into a temporary WAV file, with a short block so that tests mix many of them.
class SoundKitWriterTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_Folder = MakeTemporaryFolder("SoundKitTests");
        ASSERT_FALSE(m_Folder.empty());
        m_Path = m_Folder + "/out.wav";
        // Set before the system is created, and removed in TearDown so that later tests in the
        // same process do not write files.
        setenv("ORVEX_AUDIO_WAV", m_Path.c_str(), 1);
        ASSERT_EQ(System_Create(&m_System), kOK);
        ASSERT_EQ(m_System->setDSPBufferSize(256, 4), kOK);
    }
    void TearDown() override
    {
        // SetUp may stop at a failed assertion before there is a system. The release comes before
        // the folder is removed, because the system writes into it.
        if (m_System != nullptr)
            m_System->release();
        unsetenv("ORVEX_AUDIO_WAV");
        RemoveTemporaryFolder(m_Folder);
    }
    // The unit children and voices of a group feed.
    static DSP* MixTarget(ChannelGroup* group)
    {
        // Follows the first input from the head down to a unit without inputs. Call it before
        // linking a source there, since the walk would then end at the source itself.
        DSP* unit = nullptr;
        group->getDSPHead(&unit);
        int inputs = 0;
        while (unit->getNumInputs(&inputs) == kOK && inputs > 0)
            unit->getInput(0, &unit, nullptr);
        return unit;
    }
    // Lets the writer mix a few blocks, then stops it; returns the clock read after the stop.
    uint64_t RunAndClose()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        m_System->close();
        unsigned high = 0, low = 0;
        m_System->getDSPClock(&high, &low);
        return uint64_t(high) << 32 | low;
    }
    // Converts a mixed value to the writer's 16 bits: 1.4 is clamped to 1 and gives 32767, and -1
    // gives -32767.
    int16_t Pcm(float x) const
    {
        return int16_t(std::lrintf(std::fmin(std::fmax(x, -1.0f), 1.0f) * 32767.0f));
    }

    std::string m_Folder;
    std::string m_Path;
    System* m_System = nullptr;
    // The clock at the moment a test linked its source; the frames before it are expected to be
    // silent.
    uint64_t m_FramesBefore = 0;
};
// A sine of the amplitude, rounded to 16 bits.
inline std::vector<int16_t> Tone(int frames, float amplitude, float hz, int rate)
{
    std::vector<int16_t> samples = std::vector<int16_t>(size_t(frames));
    for (int k = 0; k < frames; ++k)
        samples[size_t(k)] = int16_t(std::lrint(amplitude * std::sin(2.0 * M_PI * hz * k / rate)));
    return samples;
}

// Low byte first: -2 is 0xFFFE and becomes FE FF.
inline std::vector<unsigned char> Bytes(const std::vector<int16_t>& samples)
{
    std::vector<unsigned char> out;
    for (int16_t s : samples)
    {
        out.push_back((unsigned char)(s & 0xFF));
        out.push_back((unsigned char)((uint16_t(s) >> 8) & 0xFF));
    }
    return out;
}

inline void Put32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back((unsigned char)(v >> (8 * i)));
}

// A mono 16-bit WAV file of the samples.
inline std::vector<unsigned char> Wav(const std::vector<int16_t>& samples, int rate)
{
    std::vector<unsigned char> out = {'R', 'I', 'F', 'F'};
    const uint32_t data = uint32_t(samples.size() * 2);
    // The RIFF size leaves out its own 8 leading bytes: 44 - 8 = 36, plus the data.
    Put32(out, 36 + data);
    for (char c : std::string("WAVEfmt "))
        out.push_back((unsigned char)c);
    Put32(out, 16);
    // Format 1 is PCM, followed by one channel; after the rates come 2 bytes a frame and 16 bits a
    // sample.
    out.push_back(1), out.push_back(0), out.push_back(1), out.push_back(0);
    Put32(out, uint32_t(rate));
    Put32(out, uint32_t(rate * 2));
    out.push_back(2), out.push_back(0), out.push_back(16), out.push_back(0);
    for (char c : std::string("data"))
        out.push_back((unsigned char)c);
    Put32(out, data);
    const std::vector<unsigned char> pcm = Bytes(samples);
    out.insert(out.end(), pcm.begin(), pcm.end());
    return out;
}

inline bool WriteFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write, and a failure while closing also counts, since
    // buffered bytes may be written only then.
    return std::fclose(file) == 0 && ok;
}
} // namespace FMOD
