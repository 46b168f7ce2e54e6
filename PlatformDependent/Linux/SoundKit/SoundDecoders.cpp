// The kit's readers: our bank container, WAV (libsndfile's virtual I/O), Ogg Vorbis (vorbisfile's
// callbacks), MPEG (libmpg123 fed from memory), IT/XM/S3M/MOD (libopenmpt) and raw PCM. Every
// reader works on the bytes the file hooks delivered; everything decoded lands in the kit's heap.

#include "PlatformDependent/Linux/SoundKit/SoundKitInternal.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <sndfile.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <emmintrin.h>
#include <sys/mman.h>
#include <mutex>

namespace FMOD
{
namespace
{
// Decoded output grows here; tracker music renders at most this long.
const uint64_t kMaxModuleFrames = 48000ull * 60 * 20;
// Upper limit, 1 GiB, for the decoded size in FloatSink and DecodeWav.
const size_t kMaxDecodedBytes = size_t(1) << 30;
const uint32_t kBankVersion = 1;
// Magic, version and count, four bytes each. This and the entry size must match what
// WriteSoundBank emits.
const size_t kBankHeader = 12;
// Four 32-bit fields, then the 64-bit offset and length: 16 + 16 bytes.
const size_t kBankEntry = 32;

// A read cursor over bytes it does not own. The callbacks keep at no greater than size, so size -
// at cannot wrap.
struct Memory
{
    const unsigned char* data;
    size_t size;
    size_t at;
};

uint32_t ReadLE32(const unsigned char* p)
{
    // Built byte by byte, so the pointer needs no alignment and the host's byte order does not
    // matter.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t ReadLE64(const unsigned char* p)
{
    return uint64_t(ReadLE32(p)) | uint64_t(ReadLE32(p + 4)) << 32;
}

// Decoded sounds are large and written once from start to end: large pages spare the faults of
// every small one.
void AdviseLargeBlock(void* block, size_t bytes)
{
    const size_t huge = size_t(2) << 20;
    // Blocks under 8 MiB get no hint.
    if (bytes < 4 * huge)
        return;
    // The start is rounded up and the end down, so the hint stays within the block. An 8 MiB block
    // at address 3 MiB gives 4 to 10 MiB. It is only advice, so the result of madvise is ignored.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(block) + huge - 1) & ~(huge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(huge - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Float frames appended to a kit-heap block.
struct FloatSink
{
    // Owned by the sink until Give passes it on; a decoder that returns early has it freed by the
    // destructor.
    float* data = nullptr;
    // Counts floats, not frames. Reserve does not advance it: the decoder adds what it really
    // wrote.
    size_t count = 0;
    size_t capacity = 0;
    ~FloatSink() { KitFree(data); }
    // exact: the whole length is known, so the block is just that long.
    float* Reserve(size_t more, bool exact = false)
    {
        // Ensures room for more floats and returns the place to write them. A call that grows the
        // block moves it, so pointers from earlier calls must not be kept.
        if (count + more > capacity)
        {
            // Doubling keeps the total copying proportional to the final length. A first request
            // for 200000 floats goes from 65536 through 131072 to 262144.
            size_t grown = exact ? count + more : capacity == 0 ? 65536 : capacity * 2;
            while (grown < count + more)
                grown *= 2;
            // On either failure the old block stays in place and is still owned by the sink.
            if (grown * sizeof(float) > kMaxDecodedBytes)
                return nullptr;
            float* bigger = static_cast<float*>(KitAlloc(grown * sizeof(float), kMemorySampleData));
            if (bigger == nullptr)
                return nullptr;
            AdviseLargeBlock(bigger, grown * sizeof(float));
            if (count > 0)
                std::memcpy(bigger, data, count * sizeof(float));
            KitFree(data);
            data = bigger;
            capacity = grown;
        }
        return data + count;
    }
    void Give(Sound& sound, int channels)
    {
        // The sound takes over the block, which may be longer than m_Bytes says. Clearing data
        // afterwards keeps the destructor from freeing what the sound now holds.
        sound.m_Data = reinterpret_cast<unsigned char*>(data);
        sound.m_Bytes = count * sizeof(float);
        sound.m_Frames = channels > 0 ? count / size_t(channels) : 0;
        sound.m_Format = kSoundFormatPCMFloat;
        data = nullptr;
    }
};

// ---- WAV ----

sf_count_t WavLength(void* user)
{
    return sf_count_t(static_cast<Memory*>(user)->size);
}
sf_count_t WavSeek(sf_count_t offset, int whence, void* user)
{
    Memory& m = *static_cast<Memory*>(user);
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? sf_count_t(m.at) : sf_count_t(m.size);
    const sf_count_t target = base + offset;
    // The end itself is a valid position. A target outside the bytes leaves the cursor where it
    // was, and OggSeek passes the -1 on.
    if (target < 0 || target > sf_count_t(m.size))
        return -1;
    m.at = size_t(target);
    return target;
}
sf_count_t WavRead(void* out, sf_count_t count, void* user)
{
    Memory& m = *static_cast<Memory*>(user);
    // Near the end the read is cut to what is left; at the end it returns 0.
    const size_t n = std::min(size_t(count), m.size - m.at);
    std::memcpy(out, m.data + m.at, n);
    m.at += n;
    return sf_count_t(n);
}
sf_count_t WavWrite(const void*, sf_count_t, void*)
{
    // The file is opened with SFM_READ only, so this merely fills the callback table.
    return 0;
}
sf_count_t WavTell(void* user)
{
    return sf_count_t(static_cast<Memory*>(user)->at);
}

// Reads the whole file into one block, keeping integer PCM at its own width. After opening, errors
// are collected in result rather than returned, so that the file is closed in one place.
Result DecodeWav(Sound& sound, const unsigned char* bytes, size_t size)
{
    // The library keeps pointers to this local, so the file must be closed before the function
    // returns.
    Memory memory{bytes, size, 0};
    SF_VIRTUAL_IO io{WavLength, WavSeek, WavRead, WavWrite, WavTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (file == nullptr)
        return kErrFormat;
    Result result = kOK;
    if (info.channels <= 0 || info.channels > 32 || info.samplerate <= 0 || info.frames < 0)
        result = kErrFileBad;
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    // Subtypes not matched below, such as floating point or a compressed coding, are read as
    // float.
    int format = kSoundFormatPCMFloat;
    if (subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_S8)
        format = kSoundFormatPCM8;
    else if (subtype == SF_FORMAT_PCM_16)
        format = kSoundFormatPCM16;
    else if (subtype == SF_FORMAT_PCM_24)
        format = kSoundFormatPCM24;
    else if (subtype == SF_FORMAT_PCM_32)
        format = kSoundFormatPCM32;
    // After a bad header these sizes mean nothing, but result already holds the error and nothing
    // is allocated from them.
    const size_t samples = size_t(info.frames) * size_t(std::max(info.channels, 1));
    const size_t bytesOut = samples * size_t(BytesPerSample(format));
    if (result == kOK && bytesOut > kMaxDecodedBytes)
        result = kErrMemory;
    unsigned char* data = nullptr;
    if (result == kOK)
    {
        // Room for a whole 32-bit read of every sample, narrowed in place.
        data = static_cast<unsigned char*>(KitAlloc(samples * 4 + 4, kMemorySampleData));
        if (data == nullptr)
            result = kErrMemory;
    }
    if (result == kOK)
    {
        sf_count_t got = 0;
        if (format == kSoundFormatPCM16)
            got = sf_read_short(file, reinterpret_cast<short*>(data), sf_count_t(samples));
        else if (format == kSoundFormatPCMFloat)
            got = sf_read_float(file, reinterpret_cast<float*>(data), sf_count_t(samples));
        else
        {
            // sf_read_int scales samples to the full 32 bits, so the wanted value sits in the high
            // bytes. A 24-bit 0x123456 arrives as 0x12345600 and is stored as 56 34 12. Eight-bit
            // samples come out signed, even from an unsigned file.
            int32_t* wide = reinterpret_cast<int32_t*>(data);
            got = sf_read_int(file, wide, sf_count_t(samples));
            // Narrowing in place must run upwards: sample i is read from byte 4i and written at i
            // or 3i, so no unread sample is overwritten. 32-bit samples stay as they are.
            for (size_t i = 0; i < size_t(got); ++i)
            {
                const int32_t v = wide[i];
                if (format == kSoundFormatPCM8)
                    reinterpret_cast<int8_t*>(data)[i] = int8_t(v >> 24);
                else if (format == kSoundFormatPCM24)
                {
                    data[i * 3] = uint8_t(v >> 8);
                    data[i * 3 + 1] = uint8_t(v >> 16);
                    data[i * 3 + 2] = uint8_t(v >> 24);
                }
            }
        }
        // Fewer samples than the header promised make the file bad; the partly filled block is
        // freed below.
        if (got != sf_count_t(samples))
            result = kErrFileBad;
    }
    sf_close(file);
    if (result != kOK)
    {
        KitFree(data);
        return result;
    }
    sound.m_Type = kSoundTypeWAV;
    sound.m_Data = data;
    // The narrowed size, which can be smaller than the block.
    sound.m_Bytes = bytesOut;
    sound.m_Format = sound.m_ReportedFormat = format;
    sound.m_Channels = info.channels;
    sound.m_Rate = info.samplerate;
    sound.m_Frames = uint64_t(info.frames);
    return kOK;
}

// ---- Ogg Vorbis ----

size_t OggRead(void* out, size_t size, size_t count, void* user)
{
    Memory& m = *static_cast<Memory*>(user);
    if (size == 0)
        return 0;
    // Like fread, it counts whole items: with 10 bytes left and a size of 4 it delivers 2 items
    // and leaves 2 bytes unread.
    const size_t n = std::min(count, (m.size - m.at) / size);
    std::memcpy(out, m.data + m.at, n * size);
    m.at += n * size;
    return n;
}
int OggSeek(void* user, ogg_int64_t offset, int whence)
{
    // Turns the new position into the 0 or -1 of fseek, which vorbisfile expects.
    return WavSeek(sf_count_t(offset), whence, user) < 0 ? -1 : 0;
}
long OggTell(void* user)
{
    return long(static_cast<Memory*>(user)->at);
}

// Decodes the whole stream to interleaved floats. The sink frees its block on the error paths; on
// success Give hands it to the sound.
Result DecodeVorbis(Sound& sound, const unsigned char* bytes, size_t size)
{
    Memory memory{bytes, size, 0};
    OggVorbis_File file;
    // There is no close callback because the bytes belong to the caller.
    const ov_callbacks callbacks{OggRead, OggSeek, nullptr, OggTell};
    if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
        return kErrFormat;
    const vorbis_info* info = ov_info(&file, -1);
    Result result = info != nullptr && info->channels > 0 && info->channels <= 32 && info->rate > 0 ? kOK : kErrFileBad;
    const int channels = info != nullptr ? info->channels : 0;
    FloatSink sink;
    // Used only to size the block in advance. If the length is unknown the value is negative, and
    // the sink grows by doubling instead.
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    if (result == kOK && total > 0 && sink.Reserve(size_t(total) * size_t(channels), true) == nullptr)
        result = kErrMemory;
    int section = 0;
    while (result == kOK)
    {
        float** pcm = nullptr;
        // Yields one array per channel, at most 4096 frames, in the decoder's own buffers. The
        // next call reuses them, so the samples are copied out at once.
        const long frames = ov_read_float(&file, &pcm, 4096, &section);
        if (frames == 0)
            break;
        if (frames < 0)
        {
            // A hole in the data is skipped, as players do.
            if (frames == OV_HOLE)
                continue;
            result = kErrFileBad;
            break;
        }
        float* out = sink.Reserve(size_t(frames) * size_t(channels));
        if (out == nullptr)
        {
            result = kErrMemory;
            break;
        }
        if (channels == 2)
        {
            const float* left = pcm[0];
            const float* right = pcm[1];
            // Shared by both loops: 10 frames take two vector steps, and the scalar loop finishes
            // frames 8 and 9.
            long f = 0;
            // Four frames a step: the two channels' vectors unpacked into interleaved pairs.
            for (; f + 4 <= frames; f += 4)
            {
                const __m128 l = _mm_loadu_ps(left + f), r = _mm_loadu_ps(right + f);
                _mm_storeu_ps(out + 2 * f, _mm_unpacklo_ps(l, r));
                _mm_storeu_ps(out + 2 * f + 4, _mm_unpackhi_ps(l, r));
            }
            for (; f < frames; ++f)
            {
                out[2 * f] = left[f];
                out[2 * f + 1] = right[f];
            }
        }
        else if (channels == 1)
            std::memcpy(out, pcm[0], size_t(frames) * sizeof(float));
        else
            for (long f = 0; f < frames; ++f)
                for (int c = 0; c < channels; ++c)
                    out[size_t(f) * channels + c] = pcm[c][f];
        sink.count += size_t(frames) * size_t(channels);
    }
    // Copied before ov_clear, which releases the memory info points to.
    const int rate = info != nullptr ? int(info->rate) : 0;
    ov_clear(&file);
    if (result != kOK)
        return result;
    sink.Give(sound, channels);
    sound.m_Type = kSoundTypeOggVorbis;
    sound.m_ReportedFormat = kSoundFormatVorbis;
    sound.m_Channels = channels;
    sound.m_Rate = rate;
    return kOK;
}

// ---- MPEG ----

bool LooksLikeMPEG(const unsigned char* bytes, size_t size)
{
    if (size >= 3 && std::memcmp(bytes, "ID3", 3) == 0)
        return true;
    // Without a tag, a frame header must start with eleven set bits and have nonzero layer bits.
    // FF FB passes; FF F1, as in an AAC stream, fails because F1 & 06 is 0.
    return size >= 4 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 && (bytes[1] & 0x06) != 0;
}

// Feeds the whole input once, then reads until the decoder has no more to give. Rate and channels
// are known only after the decoder reports a format.
Result DecodeMPEG(Sound& sound, const unsigned char* bytes, size_t size)
{
    static std::once_flag once;
    // Sounds may load on several threads; call_once makes the others wait until the library is
    // initialised.
    std::call_once(once, [] { mpg123_init(); });
    int error = 0;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
        return kErrMemory;
    // The sink holds floats, so the decoder must not choose an integer output.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
    Result result = kOK;
    if (mpg123_open_feed(handle) != MPG123_OK || mpg123_feed(handle, bytes, size) != MPG123_OK)
        result = kErrFormat;
    FloatSink sink;
    long rate = 0;
    int channels = 0, encoding = 0;
    while (result == kOK)
    {
        unsigned char* out = reinterpret_cast<unsigned char*>(sink.Reserve(16384));
        if (out == nullptr)
        {
            result = kErrMemory;
            break;
        }
        size_t done = 0;
        const int step = mpg123_read(handle, out, 16384 * sizeof(float), &done);
        // Counted before step is examined, because a call that ends the loop can still have
        // delivered samples.
        sink.count += done / sizeof(float);
        if (step == MPG123_NEW_FORMAT)
        {
            mpg123_getformat(handle, &rate, &channels, &encoding);
            continue;
        }
        // All input was fed at the start, so a request for more means the end, not an error.
        if (step == MPG123_NEED_MORE || step == MPG123_DONE)
            break;
        if (step != MPG123_OK)
            result = kErrFileBad;
    }
    mpg123_delete(handle);
    // Damaged data or a mistaken match in LooksLikeMPEG can end without a format or samples; that
    // is reported as an unsuitable format.
    if (result == kOK && (channels <= 0 || rate <= 0 || sink.count == 0))
        result = kErrFormat;
    if (result != kOK)
        return result;
    sink.Give(sound, channels);
    sound.m_Type = kSoundTypeMPEG;
    sound.m_ReportedFormat = kSoundFormatMPEG;
    sound.m_Channels = channels;
    sound.m_Rate = int(rate);
    return kOK;
}

// ---- Tracker music ----

Result DecodeModule(Sound& sound, const unsigned char* bytes, size_t size)
{
    // Renders tracker music to stereo floats at a fixed rate. libopenmpt itself decides whether it
    // knows the format; a null module means it does not.
    int error = 0;
    openmpt_module* module =
        openmpt_module_create_from_memory2(bytes, size, openmpt_log_func_silent, nullptr, nullptr, nullptr, &error, nullptr, nullptr);
    if (module == nullptr)
        return kErrFormat;
    const int rate = 48000;
    FloatSink sink;
    Result result = kOK;
    // Reaching the limit cuts the music short without an error. Its 57600000 frames are 115200000
    // floats, which fit a grown block of 134217728 floats, half of kMaxDecodedBytes.
    while (sink.count / 2 < kMaxModuleFrames)
    {
        // Room for 4096 stereo frames, the number asked for below.
        float* out = sink.Reserve(8192);
        if (out == nullptr)
        {
            result = kErrMemory;
            break;
        }
        const size_t frames = openmpt_module_read_interleaved_float_stereo(module, rate, 4096, out);
        if (frames == 0)
            break;
        sink.count += frames * 2;
    }
    const char* type = openmpt_module_get_metadata(module, "type");
    // Types other than the three tested below are also reported as MOD.
    int kind = kSoundTypeMOD;
    if (type != nullptr)
    {
        if (std::strcmp(type, "it") == 0)
            kind = kSoundTypeIT;
        else if (std::strcmp(type, "xm") == 0)
            kind = kSoundTypeXM;
        else if (std::strcmp(type, "s3m") == 0)
            kind = kSoundTypeS3M;
        // The library allocated this string for the caller, so it has to be given back.
        openmpt_free_string(type);
    }
    // Must be read before the module is destroyed.
    sound.m_MusicChannels = openmpt_module_get_num_channels(module);
    openmpt_module_destroy(module);
    if (result != kOK)
        return result;
    sink.Give(sound, 2);
    sound.m_Type = kind;
    sound.m_ReportedFormat = kSoundFormatPCMFloat;
    sound.m_Channels = 2;
    sound.m_Rate = rate;
    return kOK;
}

// ---- Raw PCM and banks ----

Result TakePCM(Sound& sound, const unsigned char* bytes, size_t size, int format, int channels, int rate)
{
    const int width = BytesPerSample(format);
    // A width of 0 means the format has no fixed sample size, so the bytes cannot be divided into
    // frames.
    if (width == 0 || channels <= 0 || channels > 32 || rate <= 0)
        return kErrFormat;
    const size_t frame = size_t(width) * size_t(channels);
    // An incomplete last frame is dropped: 10 bytes of 16-bit stereo make 2 frames, 8 bytes.
    const size_t frames = size / frame;
    // The extra byte keeps the request above zero when there is no whole frame.
    sound.m_Data = static_cast<unsigned char*>(KitAlloc(frames * frame + 1, kMemorySampleData));
    if (sound.m_Data == nullptr)
        return kErrMemory;
    std::memcpy(sound.m_Data, bytes, frames * frame);
    sound.m_Bytes = frames * frame;
    sound.m_Frames = frames;
    sound.m_Format = sound.m_ReportedFormat = format;
    sound.m_Channels = channels;
    sound.m_Rate = rate;
    return kOK;
}

// Opens each table entry as a sub-sound with its own copy of the samples. After an error the
// sub-sounds made so far stay attached to the bank, and DecodeSoundBytes deletes them.
Result DecodeBank(Sound& bank, const unsigned char* bytes, size_t size)
{
    if (size < kBankHeader || std::memcmp(bytes, "OBNK", 4) != 0)
        return kErrFormat;
    if (ReadLE32(bytes + 4) != kBankVersion)
        return kErrFileBad;
    const uint32_t count = ReadLE32(bytes + 8);
    // Dividing avoids a product that might overflow. A 100-byte bank has 88 bytes after the
    // header, so it can list at most 2 entries.
    if (count == 0 || count > (size - kBankHeader) / kBankEntry)
        return kErrFileBad;
    bank.m_SubSounds = static_cast<Sound**>(KitAlloc(sizeof(Sound*) * count, kMemoryNormal));
    if (bank.m_SubSounds == nullptr)
        return kErrMemory;
    bank.m_Type = kSoundTypeBank;
    for (uint32_t i = 0; i < count; ++i)
    {
        const unsigned char* entry = bytes + kBankHeader + size_t(i) * kBankEntry;
        const int format = int(ReadLE32(entry));
        const int channels = int(ReadLE32(entry + 4));
        const int rate = int(ReadLE32(entry + 8));
        const uint64_t frames = ReadLE32(entry + 12);
        const uint64_t offset = ReadLE64(entry + 16);
        const uint64_t length = ReadLE64(entry + 24);
        // Every region lies inside the resource.
        if (offset > size || length > size - offset || channels <= 0 || channels > 32 || rate <= 0)
            return kErrFileBad;
        const int width = BytesPerSample(format);
        // PCM must fill its region exactly: 100 frames of 16-bit stereo need 400 bytes. For
        // compressed formats the width is 0 and the test is skipped.
        if (width != 0 && frames * uint64_t(channels) * uint64_t(width) != length)
            return kErrFileBad;
        Sound* sub = KitNew<Sound>(bank.m_System);
        if (sub == nullptr)
            return kErrMemory;
        sub->m_Mode = bank.m_Mode;
        sub->m_Parent = &bank;
        // Attached before decoding, so a failure below still leaves it where the cleanup finds it.
        bank.m_SubSounds[bank.m_SubSoundCount++] = sub;
        Result result = kErrFormat;
        if (width != 0)
            result = TakePCM(*sub, bytes + offset, size_t(length), format, channels, rate);
        else if (format == kSoundFormatVorbis)
            result = DecodeVorbis(*sub, bytes + offset, size_t(length));
        else if (format == kSoundFormatMPEG)
            result = DecodeMPEG(*sub, bytes + offset, size_t(length));
        // Inside a valid bank an unsuitable format means damage. The change lets the caller tell
        // this from bytes that are no bank at all. Unknown format numbers also end here.
        if (result != kOK)
            return result == kErrFormat ? kErrFileBad : result;
        // A compressed stream states its own channel count, which has to agree with the table.
        if (sub->m_Channels != channels)
            return kErrFileBad;
    }
    return kOK;
}
} // namespace

// Chooses a reader from the mode and type hint first, then from the leading bytes. Tracker music
// comes last because it has no test here and relies on libopenmpt to refuse. Readers may leave
// partial results in the sound, which the failure branch removes.
Result DecodeSoundBytes(Sound& sound, const unsigned char* bytes, size_t size, const CreateSoundExInfo* exinfo)
{
    const int suggested = exinfo != nullptr ? exinfo->suggestedsoundtype : kSoundTypeUnknown;
    Result result = kErrFormat;
    if ((sound.m_Mode & kModeOpenRaw) != 0 || suggested == kSoundTypeRaw)
    {
        // Raw samples carry no header, so format, channels and rate can only come from exinfo.
        if (exinfo == nullptr)
            return kErrInvalidParam;
        result = TakePCM(sound, bytes, size, exinfo->format, exinfo->numchannels, exinfo->defaultfrequency);
        sound.m_Type = kSoundTypeRaw;
    }
    else if (suggested == kSoundTypeBank)
        // The container hint opens banks only; the caller retries without it.
        result = DecodeBank(sound, bytes, size);
    else if (size >= 4 && std::memcmp(bytes, "OBNK", 4) == 0)
        result = DecodeBank(sound, bytes, size);
    else if (size >= 12 && (std::memcmp(bytes, "RIFF", 4) == 0 || std::memcmp(bytes, "RIFX", 4) == 0))
        result = DecodeWav(sound, bytes, size);
    else if (size >= 4 && std::memcmp(bytes, "OggS", 4) == 0)
        result = DecodeVorbis(sound, bytes, size);
    else if (LooksLikeMPEG(bytes, size))
        result = DecodeMPEG(sound, bytes, size);
    else if (size > 0)
        result = DecodeModule(sound, bytes, size);
    if (result != kOK)
    {
        // Count and pointers are reset after freeing, so the sound no longer refers to released
        // sub-sounds or samples.
        for (int i = 0; i < sound.m_SubSoundCount; ++i)
            KitDelete(sound.m_SubSounds[i]);
        sound.m_SubSoundCount = 0;
        KitFree(sound.m_Data);
        sound.m_Data = nullptr;
        sound.m_Bytes = 0;
        return result;
    }
    // Decompressed samples report what they hold; compressed ones and streams their coding.
    if ((sound.m_Mode & (kModeCreateCompressedSample | kModeCreateStream)) == 0)
        sound.m_ReportedFormat = sound.m_Format;
    // Sub-sounds follow the bank's mode: a Vorbis one opened as a decompressed sample reports
    // float, the format of its decoded data.
    for (int i = 0; i < sound.m_SubSoundCount; ++i)
        if ((sound.m_Mode & (kModeCreateCompressedSample | kModeCreateStream)) == 0)
            sound.m_SubSounds[i]->m_ReportedFormat = sound.m_SubSounds[i]->m_Format;
    return kOK;
}
} // namespace FMOD
