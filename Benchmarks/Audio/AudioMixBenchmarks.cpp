// MixVoices: 64 voices of 48 kHz stereo PCM16 at pitch 1, each with its volume and pan, mixed by the
// kit one 1024-frame block at a time through its stepped output, beside a hand-written loop over the
// same samples that accumulates floats with the same gains. OggVorbisDecode: 60 s of stereo Ogg
// Vorbis opened as a decompressed sound from memory, beside vorbisfile's ov_read_float over the same
// bytes, alone and storing what it decodes.

#include "Benchmarks/Audio/PlainMixer.h"
#include "PlatformDependent/Linux/SoundKit/SoundKit.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace plainmixer;

void BM_MixVoicesKit(benchmark::State& state)
{
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    // With the stepped output the mix advances when MixBlock is called, so the loop below times
    // exactly one block per iteration. Output, format and buffer size are all set before init,
    // which takes them up.
    system->setOutput(FMOD::kOutputStepped);
    system->setSoftwareFormat(kRate, FMOD::kSoundFormatPCMFloat, 0, 2, 1);
    system->setDSPBufferSize(kBlock, 4);
    system->init(128, FMOD::kInitNormal, nullptr);
    std::vector<FMOD::Sound*> sounds;
    for (const VoiceData& voice : Voices())
    {
        FMOD::CreateSoundExInfo info{};
        info.cbsize = sizeof(info);
        // The length is in bytes, two for each 16-bit value.
        info.length = voice.samples.size() * 2;
        info.numchannels = 2;
        info.defaultfrequency = kRate;
        info.format = FMOD::kSoundFormatPCM16;
        FMOD::Sound* sound = nullptr;
        // Raw data has no header, so the channel count, rate and format come from info. Looping
        // keeps every voice sounding however many blocks the run mixes.
        system->createSound(reinterpret_cast<const char*>(voice.samples.data()),
                            FMOD::kModeOpenMemory | FMOD::kModeOpenRaw | FMOD::kModeCreateSample | FMOD::kModeLoopNormal,
                            &info, &sound);
        FMOD::Channel* channel = nullptr;
        // Started paused, so that volume and pan are in place before the voice is first mixed.
        system->playSound(-1, sound, true, &channel);
        channel->setVolume(voice.volume);
        channel->setPan(voice.pan);
        channel->setPaused(false);
        sounds.push_back(sound);
    }
    std::vector<float> out(size_t(kBlock) * 2);
    for (auto _ : state)
    {
        system->MixBlock(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    // The sounds go before the system that created them.
    for (FMOD::Sound* sound : sounds)
        sound->release();
    system->release();
    // An item is one frame of one voice: 64 voices of 1024 frames make 65,536 per iteration.
    state.SetItemsProcessed(state.iterations() * kVoices * kBlock);
}
BENCHMARK(BM_MixVoicesKit)->Name("MixVoices/Orvex")->Unit(benchmark::kMicrosecond);

void BM_MixVoicesPlain(benchmark::State& state)
{
    std::vector<VoiceData>& voices = Voices();
    // One read position per voice, kept outside the loop so that it can carry over from block to
    // block.
    std::vector<size_t> positions(voices.size(), 0);
    std::vector<float> out(size_t(kBlock) * 2);
    for (auto _ : state)
    {
        PlainMixBlock(voices, positions, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kVoices * kBlock);
}
BENCHMARK(BM_MixVoicesPlain)->Name("MixVoices/PlainLoop")->Unit(benchmark::kMicrosecond);

// 60 s of a stereo chord, encoded once by oggenc.
const std::vector<unsigned char>& Ogg()
{
    // Filled once and reused. A failed attempt leaves it empty, so the next call tries again, and
    // the decoders report that they could not open the data.
    static std::vector<unsigned char> bytes;
    if (!bytes.empty())
        return bytes;
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
    char folder[] = "/tmp/orvex-ogg-XXXXXX";
    if (mkdtemp(folder) == nullptr)
        return bytes;
    const std::string wav = std::string(folder) + "/in.wav", ogg = std::string(folder) + "/in.ogg";
    const int frames = 60 * kRate;
    std::FILE* file = std::fopen(wav.c_str(), "wb");
    auto put32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, file); };
    auto put16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, file); };
    std::fwrite("RIFF", 1, 4, file);
    // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8 is 36, plus 4
    // bytes per stereo frame.
    put32(36 + uint32_t(frames) * 4);
    std::fwrite("WAVEfmt ", 1, 8, file);
    // The PCM format chunk: 16 bytes long, format 1, two channels, rate, bytes per second, 4 bytes
    // per frame, 16 bits per sample.
    put32(16), put16(1), put16(2), put32(kRate), put32(kRate * 4), put16(4), put16(16);
    std::fwrite("data", 1, 4, file);
    put32(uint32_t(frames) * 4);
    for (int k = 0; k < frames; ++k)
    {
        const double t = double(k) / kRate;
        // Two sines of 6000 peak at 12,000 at most, well within 16 bits. The cast through int16_t
        // keeps the sign's bit pattern.
        put16(uint16_t(int16_t(std::lrint(6000 * (std::sin(2 * M_PI * 220 * t) + std::sin(2 * M_PI * 277 * t))))));
        put16(uint16_t(int16_t(std::lrint(6000 * (std::sin(2 * M_PI * 330 * t) + std::sin(2 * M_PI * 415 * t))))));
    }
    // Closed before oggenc runs, so that buffered samples have reached the file.
    std::fclose(file);
    if (std::system(("oggenc -Q -q 4 -o '" + ogg + "' '" + wav + "'").c_str()) == 0)
        if (std::FILE* in = std::fopen(ogg.c_str(), "rb"))
        {
            unsigned char chunk[65536];
            for (size_t got; (got = std::fread(chunk, 1, sizeof(chunk), in)) > 0;)
                bytes.insert(bytes.end(), chunk, chunk + got);
            std::fclose(in);
        }
    // Runs whether or not the encoding worked; the files go first because rmdir removes only an
    // empty folder.
    std::remove(wav.c_str());
    std::remove(ogg.c_str());
    rmdir(folder);
    return bytes;
}

void BM_OggVorbisDecodeKit(benchmark::State& state)
{
    // Fetched ahead of the loop, so the encoding is not timed.
    const std::vector<unsigned char>& ogg = Ogg();
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    system->setOutput(FMOD::kOutputStepped);
    system->init(32, FMOD::kInitNormal, nullptr);
    for (auto _ : state)
    {
        FMOD::CreateSoundExInfo info{};
        info.cbsize = sizeof(info);
        // The size of the compressed bytes; channels and rate are left at zero because the Ogg
        // headers carry them.
        info.length = ogg.size();
        FMOD::Sound* sound = nullptr;
        // Creating it as a sample decodes the whole stream inside this call, which is the work
        // being timed.
        if (system->createSound(reinterpret_cast<const char*>(ogg.data()), FMOD::kModeOpenMemory | FMOD::kModeCreateSample,
                                &info, &sound) != FMOD::kOK)
        {
            state.SkipWithError("the kit did not open the Ogg");
            break;
        }
        sound->release();
    }
    system->release();
}
BENCHMARK(BM_OggVorbisDecodeKit)->Name("OggVorbisDecode/Orvex")->Unit(benchmark::kMillisecond);

// A read cursor over bytes it does not own. Read and Seek keep at between 0 and size, so size - at
// cannot wrap.
struct Memory
{
    const unsigned char* data;
    size_t size;
    size_t at;
};
// Follows fread: whole items only, and the number of items returned. With 10 bytes left, size 4
// and count 5 it copies 8 bytes and returns 2. The test for size 0 avoids a division by zero.
size_t Read(void* out, size_t size, size_t count, void* user)
{
    Memory& m = *static_cast<Memory*>(user);
    const size_t n = size == 0 ? 0 : std::min(count, (m.size - m.at) / size);
    std::memcpy(out, m.data + m.at, n * size);
    m.at += n * size;
    return n;
}
// Any whence other than SEEK_SET and SEEK_CUR counts from the end. The end itself is a valid
// position; a target outside the data returns -1 and leaves the cursor where it was.
int Seek(void* user, ogg_int64_t offset, int whence)
{
    Memory& m = *static_cast<Memory*>(user);
    const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? ogg_int64_t(m.at) : ogg_int64_t(m.size);
    if (base + offset < 0 || base + offset > ogg_int64_t(m.size))
        return -1;
    m.at = size_t(base + offset);
    return 0;
}
long Tell(void* user)
{
    return long(static_cast<Memory*>(user)->at);
}

// Store false: each block decoded and dropped. Store true, the fair peer: a decompressed sound keeps
// every frame, so beside the decode the channels are written interleaved into one block sized from
// the stream's length, as the kit's sample must.
template <bool Store>
void BM_OggVorbisDecodeVorbisfile(benchmark::State& state)
{
    const std::vector<unsigned char>& ogg = Ogg();
    for (auto _ : state)
    {
        Memory memory{ogg.data(), ogg.size(), 0};
        OggVorbis_File file;
        // No close callback is given, so ov_clear frees the decoder's state and leaves the bytes
        // for the next iteration.
        if (ov_open_callbacks(&memory, &file, nullptr, 0, ov_callbacks{Read, Seek, nullptr, Tell}) != 0)
        {
            state.SkipWithError("vorbisfile did not open the Ogg");
            break;
        }
        const int channels = ov_info(&file, -1)->channels;
        // Counted in floats, not frames: 2,880,000 stereo frames need 5,760,000.
        const size_t total = Store ? size_t(ov_pcm_total(&file, -1)) * size_t(channels) : 0;
        float* stored = Store ? static_cast<float*>(std::malloc(total * sizeof(float))) : nullptr;
        // malloc may return a non-null pointer for zero bytes, so the total is tested as well.
        if (Store && (stored == nullptr || total == 0))
        {
            std::free(stored);
            ov_clear(&file);
            state.SkipWithError("vorbisfile gave no length");
            break;
        }
        size_t at = 0;
        float** pcm = nullptr;
        int section = 0;
        long frames = 0;
        // Returns the frames decoded, at most 4096; 0 marks the end and a negative value an error,
        // and both end the loop.
        while ((frames = ov_read_float(&file, &pcm, 4096, &section)) > 0)
        {
            if (!Store)
            {
                benchmark::DoNotOptimize(pcm[0][frames - 1]);
                continue;
            }
            // Stops before a block that would run past the allocation.
            if (at + size_t(frames) * size_t(channels) > total)
                break;
            // vorbisfile gives one array per channel; this interleaves them, so in stereo frame 3
            // of channel 1 lands at index 7.
            for (long f = 0; f < frames; ++f)
                for (int c = 0; c < channels; ++c)
                    stored[at++] = pcm[c][f];
        }
        // If nothing was decoded this falls back to index 0, which exists because total is not
        // zero here.
        if (Store)
            benchmark::DoNotOptimize(stored[at > 0 ? at - 1 : 0]);
        std::free(stored);
        ov_clear(&file);
    }
}
BENCHMARK_TEMPLATE(BM_OggVorbisDecodeVorbisfile, false)->Name("OggVorbisDecode/Vorbisfile")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_OggVorbisDecodeVorbisfile, true)
    ->Name("OggVorbisDecode/VorbisfileStored")
    ->Unit(benchmark::kMillisecond);
} // namespace
BENCHMARK_MAIN();
