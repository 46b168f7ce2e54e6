// Sounds, the loading thread and voices.

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "PlatformDependent/Linux/SoundKit/SoundKitInternal.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <mutex>
#include <thread>

namespace FMOD
{
namespace
{
// Kit-heap bytes freed when it goes.
struct KitBuffer
{
    // Owned by this struct; null as long as nothing has been appended.
    unsigned char* data = nullptr;
    size_t size = 0;
    size_t capacity = 0;
    ~KitBuffer() { KitFree(data); }
    // Doubles from 65536 until the new bytes fit: 60000 held plus 16384 more needs 76384 and grows
    // to 131072. If the allocation fails, it returns false with the old bytes intact.
    bool Append(const void* bytes, size_t count)
    {
        if (size + count > capacity)
        {
            size_t grown = capacity == 0 ? 65536 : capacity;
            while (grown < size + count)
                grown *= 2;
            unsigned char* bigger = static_cast<unsigned char*>(KitAlloc(grown, kMemoryStreamFile));
            if (bigger == nullptr)
                return false;
            // An empty buffer has a null data pointer, which must not be handed to memcpy.
            if (size > 0)
                std::memcpy(bigger, data, size);
            KitFree(data);
            data = bigger;
            capacity = grown;
        }
        std::memcpy(data + size, bytes, count);
        size += count;
        return true;
    }
};

// Without file hooks the kit reads plain files.
Result PlainOpen(const char* name, int, unsigned* fileSize, void** handle, void**)
{
    FILE* file = std::fopen(name, "rb");
    if (file == nullptr)
        return kErrFileNotFound;
    // The size is found by seeking to the end, so the position has to be set back before the first
    // read.
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    *fileSize = size < 0 ? 0u : unsigned(size);
    *handle = file;
    return kOK;
}
Result PlainClose(void* handle, void*)
{
    std::fclose(static_cast<FILE*>(handle));
    return kOK;
}
Result PlainRead(void* handle, void* buffer, unsigned size, unsigned* bytesRead, void*)
{
    *bytesRead = unsigned(std::fread(buffer, 1, size, static_cast<FILE*>(handle)));
    // A short read reports the end of the file even when it delivered bytes, so the caller must
    // take those bytes before it acts on the code.
    return *bytesRead < size ? kErrFileEOF : kOK;
}
Result PlainSeek(void* handle, unsigned position, void*)
{
    return std::fseek(static_cast<FILE*>(handle), long(position), SEEK_SET) == 0 ? kOK : kErrFileCouldNotSeek;
}

// Reads [offset, offset + length) of the named file (the whole rest for length 0).
Result ReadSource(System& system, const char* name, const CreateSoundExInfo* exinfo, KitBuffer& out)
{
    // The hooks are chosen in three steps: the system's, then the sound's own if it brings an open
    // hook, then plain files if open or read is missing.
    FileOpenCallback open = system.GetFileOpen();
    FileCloseCallback close = system.GetFileClose();
    FileReadCallback read = system.GetFileRead();
    FileSeekCallback seek = system.GetFileSeek();
    if (exinfo != nullptr && exinfo->useropen != nullptr)
    {
        // All four change together, because a handle from one set's open hook means nothing to
        // another set's read or close.
        open = exinfo->useropen;
        close = exinfo->userclose;
        read = exinfo->userread;
        seek = exinfo->userseek;
    }
    if (open == nullptr || read == nullptr)
    {
        open = PlainOpen;
        close = PlainClose;
        read = PlainRead;
        seek = PlainSeek;
    }
    const uint64_t offset = exinfo != nullptr ? exinfo->fileoffset : 0;
    const uint64_t length = exinfo != nullptr ? exinfo->length : 0;
    // The hooks seek with 32-bit positions.
    if (offset > 0xFFFFFFFFull)
        return kErrFileCouldNotSeek;
    unsigned fileSize = 0;
    void* handle = nullptr;
    void* userData = exinfo != nullptr ? exinfo->userdata : nullptr;
    Result result = open(name, 0, &fileSize, &handle, &userData);
    if (result != kOK)
        return result;
    // An offset without a seek hook is an error, but the handle is open by now, so control still
    // runs on to the close below.
    if (offset > 0)
        result = seek != nullptr ? seek(handle, unsigned(offset), userData) : kErrFileCouldNotSeek;
    unsigned char chunk[16384];
    // With a length of 20000 this asks for 16384 bytes and then 3616. With length 0 it goes on
    // until the reads end.
    while (result == kOK && (length == 0 || out.size < length))
    {
        unsigned want = sizeof(chunk);
        if (length != 0 && length - out.size < want)
            want = unsigned(length - out.size);
        unsigned got = 0;
        const Result step = read(handle, chunk, want, &got, userData);
        // A hook that claims more than was asked for would otherwise make Append read past the end
        // of the chunk.
        if (got > want)
            got = want;
        // Stored before the read's code is looked at, since the last bytes of a file can arrive
        // together with the end-of-file code.
        if (got > 0 && !out.Append(chunk, got))
            result = kErrMemory;
        if (step == kErrFileEOF || got == 0)
            break;
        if (step != kOK)
            result = step;
    }
    if (close != nullptr)
        close(handle, userData);
    // A caller that named a length gets all of it or an error: 18000 bytes where 20000 were asked
    // for is kErrFileBad.
    if (result == kOK && length != 0 && out.size < length)
        result = kErrFileBad;
    return result;
}

// Builds a sound from the caller's description instead of from encoded bytes. A stream with a read
// callback keeps only the description and is fed while it mixes; otherwise the whole length is
// allocated and filled here.
Result OpenUserSound(Sound& sound, const CreateSoundExInfo* exinfo)
{
    if (exinfo == nullptr || exinfo->numchannels <= 0 || exinfo->numchannels > 32 || exinfo->defaultfrequency <= 0)
        return kErrInvalidParam;
    const int bytes = BytesPerSample(exinfo->format);
    if (bytes == 0)
        return kErrFormat;
    sound.m_Type = kSoundTypeUser;
    sound.m_Format = sound.m_ReportedFormat = exinfo->format;
    sound.m_Channels = exinfo->numchannels;
    sound.m_Rate = exinfo->defaultfrequency;
    const uint64_t frameBytes = uint64_t(bytes) * uint64_t(exinfo->numchannels);
    // The length is in bytes and a trailing part of a frame is dropped: 176400 bytes of 16-bit
    // stereo, at 4 bytes a frame, are 44100 frames.
    sound.m_Frames = exinfo->length / frameBytes;
    sound.m_PCMRead = exinfo->pcmreadcallback;
    sound.m_PCMSetPos = exinfo->pcmsetposcallback;
    if ((sound.m_Mode & kModeCreateStream) != 0 && sound.m_PCMRead != nullptr)
    {
        sound.m_UserStream = true;
        return kOK;
    }
    // A sample holds its whole length; a gigabyte is the most the kit keeps.
    if (sound.m_Frames * frameBytes > (1ull << 30))
        return kErrMemory;
    sound.m_Bytes = size_t(sound.m_Frames * frameBytes);
    // The extra byte keeps the request above 0 for a sound without frames, so m_Data is still set;
    // playSound refuses a null one unless the sound is a user stream.
    sound.m_Data = static_cast<unsigned char*>(KitAlloc(sound.m_Bytes + 1, kMemorySampleData));
    if (sound.m_Data == nullptr)
        return kErrMemory;
    // Cleared before the callback runs, so whatever it leaves unwritten plays as silence; 8-bit
    // samples are signed here, so zero is silence for them too.
    std::memset(sound.m_Data, 0, sound.m_Bytes);
    if (sound.m_PCMRead != nullptr)
    {
        // Filled block by block with the rest in the last call: 40000 bytes at the default size go
        // out as 16384, 16384 and 7232.
        const size_t block = exinfo->decodebuffersize != 0 ? exinfo->decodebuffersize : 16384;
        for (size_t at = 0; at < sound.m_Bytes; at += block)
            sound.m_PCMRead(&sound, sound.m_Data + at, unsigned(std::min(block, sound.m_Bytes - at)));
    }
    return kOK;
}

// The user mode is tested first, then memory, then the file. In the memory modes the name is not
// text but the address of the bytes, and only exinfo tells how many there are, so both are
// required. Called by createSound directly or from the loading thread.
Result OpenSound(System& system, Sound& sound, const char* name, const CreateSoundExInfo* exinfo)
{
    if ((sound.m_Mode & kModeOpenUser) != 0)
        return OpenUserSound(sound, exinfo);
    if ((sound.m_Mode & (kModeOpenMemory | kModeOpenMemoryPoint)) != 0)
    {
        if (name == nullptr || exinfo == nullptr || exinfo->length == 0)
            return kErrInvalidParam;
        return DecodeSoundBytes(sound, reinterpret_cast<const unsigned char*>(name), size_t(exinfo->length), exinfo);
    }
    if (name == nullptr)
        return kErrInvalidParam;
    // This buffer is freed on return, so the decoded sound must not keep pointers into the file's
    // bytes.
    KitBuffer bytes;
    const Result result = ReadSource(system, name, exinfo, bytes);
    if (result != kOK)
        return result;
    return DecodeSoundBytes(sound, bytes.data, bytes.size, exinfo);
}

// Hands sounds from createSound to the loading thread. The mutex guards the queue, current and
// stop; the one condition variable serves both the thread waiting for work and Sound::release
// waiting for an open to end.
struct Loader
{
    std::thread thread;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Sound*> queue;
    // The sound being opened right now, outside the mutex. It is in neither the queue nor its
    // owner's sole control until this goes back to null.
    Sound* current = nullptr;
    bool stop = false;
};

void FinishOpen(Sound& sound, Result result)
{
    // The result is written before the state's release store, so a thread that reads the new state
    // with acquire also sees the result and everything the open filled in.
    sound.m_OpenResult = result;
    sound.m_OpenState.store(result == kOK ? kOpenStateReady : kOpenStateError, std::memory_order_release);
}

// Brings one stored sample to the range -1 to 1. The index counts samples, not frames, so callers
// multiply by the channel count. A 16-bit -16384 becomes -0.5. Formats not listed are read as
// float.
float ReadFloat(const unsigned char* data, int format, size_t index)
{
    switch (format)
    {
    case kSoundFormatPCM8:
        return float(reinterpret_cast<const int8_t*>(data)[index]) * (1.0f / 128.0f);
    case kSoundFormatPCM16:
        return float(reinterpret_cast<const int16_t*>(data)[index]) * (1.0f / 32768.0f);
    case kSoundFormatPCM24:
    {
        const unsigned char* p = data + index * 3;
        // The three bytes go to the top of the word and are shifted back down so that the sign
        // carries over: FF FF FF becomes FFFFFF00 and then -1.
        const int32_t value = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
        return float(value) * (1.0f / 8388608.0f);
    }
    case kSoundFormatPCM32:
        return float(reinterpret_cast<const int32_t*>(data)[index]) * (1.0f / 2147483648.0f);
    default:
        return reinterpret_cast<const float*>(data)[index];
    }
}
} // namespace

// The 0 for other formats is relied on: OpenUserSound refuses such a format, and getFormat then
// reports 0 bits.
int BytesPerSample(int format)
{
    switch (format)
    {
    case kSoundFormatPCM8:
        return 1;
    case kSoundFormatPCM16:
        return 2;
    case kSoundFormatPCM24:
        return 3;
    case kSoundFormatPCM32:
    case kSoundFormatPCMFloat:
        return 4;
    default:
        return 0;
    }
}

// ---- Sound ----

Sound::Sound(System* system)
    : m_System(system)
{
}

// A container owns its sub-sounds, and each of those frees its own samples in the same way.
Sound::~Sound()
{
    for (int i = 0; i < m_SubSoundCount; ++i)
        KitDelete(m_SubSounds[i]);
    KitFree(m_SubSounds);
    KitFree(m_Data);
    KitFree(m_PendingName);
}

// Before the object can go, two others must let go of it: the loading thread, which may be writing
// to it, and the voices that read its samples. Only then is it freed.
Result Sound::release()
{
    if (m_OpenState.load(std::memory_order_acquire) == kOpenStateLoading && m_System->m_Loader != nullptr)
    {
        Loader& loader = *static_cast<Loader*>(m_System->m_Loader);
        // Taking the sound off the queue covers an open that has not begun. One already under way
        // cannot be cancelled, so the wait lasts until the thread has moved on from this sound.
        // Freeing it earlier would pull it away under the open.
        std::unique_lock<std::mutex> lock(loader.mutex);
        for (auto at = loader.queue.begin(); at != loader.queue.end(); ++at)
            if (*at == this)
            {
                loader.queue.erase(at);
                break;
            }
        loader.wake.wait(lock, [&] { return loader.current != this; });
    }
    m_System->StopVoicesOfSound(this);
    // Voices can play a sub-sound directly, and its samples go with this container, so those have
    // to stop as well.
    for (int i = 0; i < m_SubSoundCount; ++i)
        m_System->StopVoicesOfSound(m_SubSounds[i]);
    if (m_Parent != nullptr)
    {
        // A sub-sound goes with its container.
        return kOK;
    }
    KitDelete(this);
    return kOK;
}

Result Sound::getOpenState(int* state, unsigned* percentBuffered, bool* starving)
{
    // Read once, so that the state and the percentage describe the same moment. The percentage is
    // 0 or 100 with nothing between, and each output may be null.
    const int now = m_OpenState.load(std::memory_order_acquire);
    if (state != nullptr)
        *state = now;
    if (percentBuffered != nullptr)
        *percentBuffered = now == kOpenStateReady ? 100 : 0;
    if (starving != nullptr)
        *starving = false;
    return kOK;
}

Result Sound::getNumSubSounds(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    // Until the open has finished, the count may still be changing on the loading thread.
    if (m_OpenState.load(std::memory_order_acquire) != kOpenStateReady)
        return kErrNotReady;
    *count = m_SubSoundCount;
    return kOK;
}

Result Sound::getSubSound(int index, Sound** sound)
{
    if (sound == nullptr || index < 0 || index >= m_SubSoundCount)
        return kErrInvalidParam;
    *sound = m_SubSounds[index];
    return kOK;
}

Result Sound::setUserData(void* userData)
{
    m_UserData = userData;
    return kOK;
}

Result Sound::getUserData(void** userData)
{
    if (userData == nullptr)
        return kErrInvalidParam;
    *userData = m_UserData;
    return kOK;
}

Result Sound::setMode(unsigned mode)
{
    const unsigned loops = kModeLoopOff | kModeLoopNormal | kModeLoopBidi;
    // Only the loop bits are taken from the caller; the rest of the mode stays as it was opened. A
    // voice copies the mode when it starts, so voices already playing keep their own loop setting.
    m_Mode = (m_Mode & ~loops) | (mode & loops);
    return kOK;
}

Result Sound::getMode(unsigned* mode)
{
    if (mode == nullptr)
        return kErrInvalidParam;
    *mode = m_Mode;
    return kOK;
}

// Reports the format the source had, which can differ from the one the samples are stored in.
Result Sound::getFormat(int* type, int* format, int* channels, int* bits)
{
    if (type != nullptr)
        *type = m_Type;
    if (format != nullptr)
        *format = m_ReportedFormat;
    if (channels != nullptr)
        *channels = m_Channels;
    if (bits != nullptr)
        *bits = BytesPerSample(m_ReportedFormat) * 8;
    return kOK;
}

Result Sound::getLength(unsigned* length, unsigned unit)
{
    if (length == nullptr)
        return kErrInvalidParam;
    // Each unit is capped at the largest 32-bit value instead of wrapping. In milliseconds, 66150
    // frames at 44100 Hz give 1500, rounded down, and a rate of 0 gives 0.
    if (unit == kTimeUnitPCM)
        *length = unsigned(std::min<uint64_t>(m_Frames, 0xFFFFFFFFull));
    else if (unit == kTimeUnitMS)
        *length = m_Rate > 0 ? unsigned(std::min<uint64_t>(m_Frames * 1000 / uint64_t(m_Rate), 0xFFFFFFFFull)) : 0;
    else if (unit == kTimeUnitRawBytes)
        *length = unsigned(std::min<size_t>(m_Bytes, 0xFFFFFFFFu));
    else
        return kErrInvalidParam;
    return kOK;
}

Result Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    if (frequency != nullptr)
        *frequency = float(m_Rate);
    if (volume != nullptr)
        *volume = 1.0f;
    if (pan != nullptr)
        *pan = 0.0f;
    if (priority != nullptr)
        *priority = 128;
    return kOK;
}

Result Sound::getMemoryUsed(unsigned* bytes)
{
    if (bytes == nullptr)
        return kErrInvalidParam;
    // Counts the object and its sample bytes, plus the same for each direct sub-sound.
    size_t total = sizeof(Sound) + m_Bytes;
    for (int i = 0; i < m_SubSoundCount; ++i)
        total += sizeof(Sound) + m_SubSounds[i]->m_Bytes;
    *bytes = unsigned(std::min<size_t>(total, 0xFFFFFFFFu));
    return kOK;
}

Result Sound::lock(unsigned offset, unsigned length, void** ptr1, void** ptr2, unsigned* len1, unsigned* len2)
{
    if (ptr1 == nullptr || ptr2 == nullptr || len1 == nullptr || len2 == nullptr)
        return kErrInvalidParam;
    // The caller gets pointers straight into the stored bytes, so they must be in the format
    // getFormat reports. A user stream's buffer is refused, as the mix refills and replaces it.
    if (m_Data == nullptr || m_Format != m_ReportedFormat || m_UserStream)
        return kErrUnsupported;
    if (offset >= m_Bytes || length == 0)
        return kErrInvalidParam;
    // The range wraps at the end of the sound. With 1000 bytes, offset 900 and length 300, the
    // first part is 100 bytes at 900 and the second 200 bytes from the start. The second is capped
    // at the offset, so the two never overlap.
    const size_t first = std::min<size_t>(length, m_Bytes - offset);
    *ptr1 = m_Data + offset;
    *len1 = unsigned(first);
    const size_t rest = std::min<size_t>(length - first, offset);
    *ptr2 = rest > 0 ? m_Data : nullptr;
    *len2 = unsigned(rest);
    return kOK;
}

Result Sound::unlock(void*, void*, unsigned, unsigned)
{
    // Nothing to write back, since lock hands out the sound's own memory.
    return kOK;
}

Result Sound::getMusicNumChannels(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    if (m_MusicChannels == 0)
        return kErrFormat;
    *count = m_MusicChannels;
    return kOK;
}

Result Sound::getSystemObject(System** system)
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = m_System;
    return kOK;
}

// ---- System: sounds, loading, voices ----

Result System::createSound(const char* name, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    // An injected result leaves before the output pointer is touched.
    ORVEX_KIT_INJECT("createSound")
    if (sound == nullptr)
        return kErrInvalidParam;
    *sound = nullptr;
    if (!m_Initialized)
        return kErrUninitialized;
    Sound* made = KitNew<Sound>(this);
    if (made == nullptr)
        return kErrMemory;
    made->m_Mode = mode;
    // Kept now, because a memory sound that loads in the background reuses the userdata slot of
    // the pending record for its bytes.
    if (exinfo != nullptr)
        made->m_UserData = exinfo->userdata;
    if ((mode & kModeNonBlocking) != 0)
    {
        if (exinfo != nullptr)
        {
            // A plain copy of the record, since the caller's may be gone when the thread gets to
            // it. Whatever its pointers refer to has to last until the open ends.
            made->m_PendingInfo = *exinfo;
            made->m_HasPendingInfo = true;
        }
        // In these modes the name is not a path, so its text must not be copied.
        const bool memory = (mode & (kModeOpenMemory | kModeOpenMemoryPoint | kModeOpenUser)) != 0;
        if (name != nullptr && !memory)
        {
            const size_t length = std::strlen(name);
            made->m_PendingName = static_cast<char*>(KitAlloc(length + 1, kMemoryNormal));
            if (made->m_PendingName == nullptr)
            {
                KitDelete(made);
                return kErrMemory;
            }
            std::memcpy(made->m_PendingName, name, length + 1);
        }
        else
            made->m_PendingName = nullptr;
        // Set before the sound is queued. The other way round, the thread could finish first and
        // its final state would be overwritten with loading.
        made->m_OpenState.store(kOpenStateLoading);
        // Memory sounds keep pointing at the caller's bytes until the load ends.
        if (memory)
            made->m_PendingInfo.userdata = const_cast<char*>(name);
        QueueLoad(made);
        *sound = made;
        return kOK;
    }
    const Result result = OpenSound(*this, *made, name, exinfo);
    if (result != kOK)
    {
        // The destructor also frees whatever a failed open had already stored in the sound.
        KitDelete(made);
        return result;
    }
    *sound = made;
    return kOK;
}

Result System::createStream(const char* name, unsigned mode, CreateSoundExInfo* exinfo, Sound** sound)
{
    // Goes through createSound, so that call's checks and injected failures hold for streams too.
    return createSound(name, mode | kModeCreateStream, exinfo, sound);
}

void System::QueueLoad(Sound* sound)
{
    // The thread starts with the first background load, so a program that never asks for one never
    // has it.
    if (m_Loader == nullptr)
    {
        Loader* loader = new Loader;
        m_Loader = loader;
        loader->thread = std::thread([this, loader] {
            std::unique_lock<std::mutex> lock(loader->mutex);
            for (;;)
            {
                loader->wake.wait(lock, [&] { return loader->stop || !loader->queue.empty(); });
                // Tested before the queue, as StopLoader has by then failed and removed whatever
                // was waiting.
                if (loader->stop)
                    return;
                Sound* next = loader->queue.front();
                loader->queue.pop_front();
                // Popped and made current under one hold of the mutex, so that release finds the
                // sound in one place or the other and never in between.
                loader->current = next;
                // The open runs unlocked, so a slow file does not hold up callers that queue or
                // release other sounds.
                lock.unlock();
                const CreateSoundExInfo* info = next->m_HasPendingInfo ? &next->m_PendingInfo : nullptr;
                const bool memory = (next->m_Mode & (kModeOpenMemory | kModeOpenMemoryPoint | kModeOpenUser)) != 0;
                const char* name = memory ? static_cast<const char*>(next->m_PendingInfo.userdata) : next->m_PendingName;
                CreateSoundExInfo copy{};
                if (info != nullptr && memory)
                {
                    // For a memory sound the userdata slot carries the address of the bytes. The
                    // open gets a copy with the slot cleared, so it is not taken for the caller's
                    // user data.
                    copy = *info;
                    copy.userdata = nullptr;
                    info = &copy;
                }
                FinishOpen(*next, OpenSound(*this, *next, name, info));
                lock.lock();
                loader->current = nullptr;
                // Wakes a release that is waiting for this sound to be finished.
                loader->wake.notify_all();
            }
        });
    }
    Loader* loader = static_cast<Loader*>(m_Loader);
    std::lock_guard<std::mutex> lock(loader->mutex);
    loader->queue.push_back(sound);
    // Wakes all waiters, because a single wake-up could go to a thread waiting in release and
    // leave the loading thread asleep with work queued.
    loader->wake.notify_all();
}

// An open in progress runs to its end, as the thread looks at the stop flag only between sounds.
// Calling this without a loader does nothing.
void System::StopLoader()
{
    Loader* loader = static_cast<Loader*>(m_Loader);
    if (loader == nullptr)
        return;
    {
        std::lock_guard<std::mutex> lock(loader->mutex);
        loader->stop = true;
        // Sounds never started fail; their owners still release them.
        for (Sound* sound : loader->queue)
            FinishOpen(*sound, kErrFileNotFound);
        loader->queue.clear();
        loader->wake.notify_all();
    }
    // Joined after the mutex is let go, since the thread needs it to leave its loop, and before
    // the delete, since the thread uses the loader until it returns.
    loader->thread.join();
    delete loader;
    m_Loader = nullptr;
}

Result System::playSound(int channelIndex, Sound* sound, bool paused, Channel** channel)
{
    ORVEX_KIT_INJECT("playSound")
    if (channel != nullptr)
        *channel = nullptr;
    // Only -1 is accepted as channel index; a caller cannot pick a particular channel.
    if (sound == nullptr || channelIndex != -1)
        return kErrInvalidParam;
    if (!m_Initialized)
        return kErrUninitialized;
    // The acquire pairs with the store in FinishOpen, so the fields read below are complete for a
    // sound opened in the background.
    if (sound->m_OpenState.load(std::memory_order_acquire) != kOpenStateReady)
        return kErrNotReady;
    // A user stream passes with no samples, because its buffer is first allocated by the mix.
    if (sound->m_Data == nullptr && !sound->m_UserStream)
        return kErrInvalidParam;
    return StartVoice(sound, paused, channel);
}

// A free voice of a sound or a unit, in the master group, within the channel limit.
template <class Source> Result System::StartVoice(Source* source, bool paused, Channel** channel)
{
    // Held from the limit check to the append, so two callers cannot both take the last free
    // place. The source's type selects the Channel constructor, for a sound or for a unit.
    ScopedMix lock(this);
    const int limit = m_MaxChannels > 0 ? m_MaxChannels : 4095;
    if (m_VoiceCount >= limit)
        return kErrChannelAlloc;
    Channel* voice = KitNew<Channel>(this, source, m_MasterGroup);
    if (voice == nullptr)
        return kErrMemory;
    voice->m_Paused.store(paused);
    if (!Append(m_Voices, m_VoiceCount, m_VoiceCapacity, voice))
    {
        KitDelete(voice);
        return kErrMemory;
    }
    if (channel != nullptr)
        *channel = voice;
    return kOK;
}

Result System::getChannelsPlaying(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    ScopedMix lock(this);
    *count = m_VoiceCount;
    return kOK;
}

// A voice that ends by itself moves to the ended list instead of being freed, because its own mix
// method is still running. DeliverEndedVoices frees it later. Callers hold the mix lock.
void System::RemoveVoiceLocked(Channel* voice, bool ended)
{
    for (int i = 0; i < m_VoiceCount; ++i)
        if (m_Voices[i] == voice)
        {
            RemoveAt(m_Voices, m_VoiceCount, i);
            break;
        }
    if (ended)
        Append(m_EndedVoices, m_EndedCount, m_EndedCapacity, voice);
}

// Finds one voice at a time and stops it with the lock released, since stop calls the program's
// callback. That callback may change the lists, so the search starts from the beginning each time.
void System::StopVoicesOfSound(Sound* sound)
{
    for (;;)
    {
        Channel* found = nullptr;
        {
            ScopedMix lock(this);
            for (int i = 0; i < m_VoiceCount && found == nullptr; ++i)
                if (m_Voices[i]->m_Sound == sound)
                    found = m_Voices[i];
            // Ended voices count too: they still point at the sound, and their callback must not
            // run after it is gone.
            for (int i = 0; i < m_EndedCount && found == nullptr; ++i)
                if (m_EndedVoices[i]->m_Sound == sound)
                    found = m_EndedVoices[i];
        }
        if (found == nullptr)
            return;
        found->stop();
    }
}

// Calls the end callback of the voices that finished in the mix, in the order they ended, and
// frees them. The callback runs without the mix lock, at a point the program chooses instead of
// within the mix.
void System::DeliverEndedVoices()
{
    for (;;)
    {
        Channel* voice = nullptr;
        {
            ScopedMix lock(this);
            if (m_EndedCount == 0)
                return;
            voice = m_EndedVoices[0];
            // Off the list before its callback runs, so a stop called from inside it finds the
            // voice in neither list and returns kErrInvalidHandle instead of freeing it a second
            // time.
            RemoveAt(m_EndedVoices, m_EndedCount, 0);
        }
        if (voice->m_Callback != nullptr)
            voice->m_Callback(voice, kChannelCallbackEnd, nullptr, nullptr);
        KitDelete(voice);
    }
}

// ---- Channel ----

Channel::Channel(System* system, Sound* sound, ChannelGroup* group)
    : m_System(system)
    , m_Sound(sound)
    , m_Group(group)
    , m_Frequency(float(sound->m_Rate))
    , m_Mode(sound->m_Mode)
{
}

Channel::Channel(System* system, DSP* dsp, ChannelGroup* group)
    : m_System(system)
    , m_Sound(nullptr)
    , m_Group(group)
    , m_Frequency(float(system->m_SampleRate > 0 ? system->m_SampleRate : 48000))
{
    // This marks a unit's voice. Its m_Sound stays null, so code that reads the sound has to test
    // one of the two first. The frequency starts at the mix rate, or 48000 when none is set.
    m_PlayDSP = dsp;
}

Channel::~Channel()
{
    KitFree(m_Tap);
    KitFree(m_TapScratch);
}

Result System::playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel)
{
    if (channel != nullptr)
        *channel = nullptr;
    if (dsp == nullptr || channelIndex != -1)
        return kErrInvalidParam;
    if (!m_Initialized)
        return kErrUninitialized;
    // A unit has no open state to wait for, so there is no readiness check as in playSound.
    return StartVoice(dsp, paused, channel);
}

Result Channel::getWaveData(float* data, int count, int channelOffset)
{
    if (data == nullptr || count <= 0 || count > int(System::kTapFrames) || channelOffset < 0 ||
        channelOffset >= kTapMaxChannels)
        return kErrInvalidParam;
    // The mix writes the ring under this same lock, so the frames copied out belong together.
    ScopedMix lock(m_System);
    if (m_Tap == nullptr)
    {
        // From now on the voice keeps what it mixes; until then there is nothing to read.
        const size_t floats = System::kTapFrames * size_t(kTapMaxChannels);
        m_Tap = static_cast<float*>(KitAlloc(sizeof(float) * floats, kMemoryDSPBuffer));
        m_TapScratch = static_cast<float*>(KitAlloc(sizeof(float) * floats, kMemoryDSPBuffer));
        // Both buffers or neither: MixLocked tests only m_Tap before it writes to the scratch as
        // well.
        if (m_Tap == nullptr || m_TapScratch == nullptr)
        {
            KitFree(m_Tap);
            KitFree(m_TapScratch);
            m_Tap = m_TapScratch = nullptr;
            return kErrMemory;
        }
        std::fill(m_Tap, m_Tap + floats, 0.0f);
        // A first guess at the layout. MixLocked clears the ring and sets the real channel count
        // if the mix differs.
        m_TapChannels = kTapMaxChannels;
        m_TapAt = 0;
    }
    for (int i = 0; i < count; ++i)
    {
        // m_TapAt is the place of the next write, so the newest frame lies just before it. With
        // m_TapAt 10 and count 4 this reads 6, 7, 8, 9; with m_TapAt 1 it reads the ring's last
        // three frames and then 0. Adding the ring's size first keeps the subtraction from going
        // below 0.
        const size_t frame = (m_TapAt + System::kTapFrames - size_t(count) + size_t(i)) % System::kTapFrames;
        // A channel the mix does not have reads as silence, not as an error.
        data[i] = channelOffset < m_TapChannels ? m_Tap[frame * size_t(m_TapChannels) + size_t(channelOffset)] : 0.0f;
    }
    return kOK;
}

// Takes the voice off whichever list holds it, then runs the callback and frees it. On success the
// pointer is dead for the caller. A voice found on neither list gets kErrInvalidHandle with no
// callback and no free.
Result Channel::stop()
{
    bool found = false;
    {
        ScopedMix lock(m_System);
        for (int i = 0; i < m_System->m_VoiceCount && !found; ++i)
            if (m_System->m_Voices[i] == this)
            {
                RemoveAt(m_System->m_Voices, m_System->m_VoiceCount, i);
                found = true;
            }
        for (int i = 0; i < m_System->m_EndedCount && !found; ++i)
            if (m_System->m_EndedVoices[i] == this)
            {
                RemoveAt(m_System->m_EndedVoices, m_System->m_EndedCount, i);
                found = true;
            }
    }
    if (!found)
        return kErrInvalidHandle;
    // Set ahead of the callback, so isPlaying already answers false when asked from inside it.
    m_Ended = true;
    if (m_Callback != nullptr)
        m_Callback(this, kChannelCallbackEnd, nullptr, nullptr);
    KitDelete(this);
    return kOK;
}

Result Channel::setPaused(bool paused)
{
    // Pause, volume, frequency, pan and mute are atomics set without the mix lock. The mix reads
    // them at the start of a block, so a change is heard from a following block on and never
    // halfway through one.
    ORVEX_KIT_INJECT("Channel::setPaused")
    m_Paused.store(paused, std::memory_order_relaxed);
    return kOK;
}
Result Channel::getPaused(bool* paused)
{
    if (paused == nullptr)
        return kErrInvalidParam;
    *paused = m_Paused.load(std::memory_order_relaxed);
    return kOK;
}
Result Channel::setVolume(float volume)
{
    ORVEX_KIT_INJECT("Channel::setVolume")
    m_Volume.store(volume, std::memory_order_relaxed);
    return kOK;
}
Result Channel::getVolume(float* volume)
{
    if (volume == nullptr)
        return kErrInvalidParam;
    *volume = m_Volume.load(std::memory_order_relaxed);
    return kOK;
}
Result Channel::setFrequency(float frequency)
{
    // Kept as given, with no range check. At 0 or below, the mix advances by nothing and the voice
    // of a stored sound stays on its frame.
    ORVEX_KIT_INJECT("Channel::setFrequency")
    m_Frequency.store(frequency, std::memory_order_relaxed);
    return kOK;
}
Result Channel::getFrequency(float* frequency)
{
    if (frequency == nullptr)
        return kErrInvalidParam;
    *frequency = m_Frequency.load(std::memory_order_relaxed);
    return kOK;
}
Result Channel::setPan(float pan)
{
    ORVEX_KIT_INJECT("Channel::setPan")
    m_Pan.store(std::max(-1.0f, std::min(1.0f, pan)), std::memory_order_relaxed);
    return kOK;
}
Result Channel::getPan(float* pan)
{
    if (pan == nullptr)
        return kErrInvalidParam;
    *pan = m_Pan.load(std::memory_order_relaxed);
    return kOK;
}
Result Channel::setMute(bool mute)
{
    ORVEX_KIT_INJECT("Channel::setMute")
    m_Mute.store(mute, std::memory_order_relaxed);
    return kOK;
}
Result Channel::getMute(bool* mute)
{
    if (mute == nullptr)
        return kErrInvalidParam;
    *mute = m_Mute.load(std::memory_order_relaxed);
    return kOK;
}
Result Channel::setPriority(int priority)
{
    // 0 to 256 are accepted, both ends included; anything else leaves the old value in place.
    ORVEX_KIT_INJECT("Channel::setPriority")
    if (priority < 0 || priority > 256)
        return kErrInvalidParam;
    m_Priority = priority;
    return kOK;
}
Result Channel::getPriority(int* priority)
{
    if (priority == nullptr)
        return kErrInvalidParam;
    *priority = m_Priority;
    return kOK;
}

// Milliseconds are converted at the sound's own rate, not the voice's frequency: 1500 ms at 44100
// Hz is frame 66150. A place at or past the end of a stored sound is refused.
Result Channel::setPosition(unsigned position, unsigned unit)
{
    ORVEX_KIT_INJECT("Channel::setPosition")
    uint64_t frame = 0;
    if (unit == kTimeUnitPCM)
        frame = position;
    else if (unit == kTimeUnitMS && m_Sound != nullptr)
        frame = uint64_t(position) * uint64_t(m_Sound->m_Rate) / 1000;
    else
        return kErrInvalidParam;
    // A unit's voice has no place in a sound.
    if (m_Sound == nullptr)
        return kErrInvalidParam;
    if (m_Sound->m_UserStream)
    {
        // A user stream has no stored frames to jump in, so its callback is told where to go on
        // from.
        if (m_Sound->m_PCMSetPos != nullptr)
            m_Sound->m_PCMSetPos(m_Sound, 0, unsigned(frame), kTimeUnitPCM);
    }
    else if (frame >= m_Sound->m_Frames)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    // The position is 32.32 fixed point: the frame in the upper half and the fraction, here 0, in
    // the lower.
    m_Position = frame << 32;
    return kOK;
}

Result Channel::getPosition(unsigned* position, unsigned unit)
{
    if (position == nullptr)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    // The fraction between two frames is dropped. Frame 66150 at 44100 Hz reads as 1500 ms, and a
    // unit's voice, having no sound, reads as 0 ms.
    const uint64_t frame = m_Position >> 32;
    if (unit == kTimeUnitPCM)
        *position = unsigned(frame);
    else if (unit == kTimeUnitMS)
        *position = m_Sound != nullptr && m_Sound->m_Rate > 0 ? unsigned(frame * 1000 / uint64_t(m_Sound->m_Rate)) : 0;
    else
        return kErrInvalidParam;
    return kOK;
}

Result Channel::setDelay(int type, unsigned high, unsigned low)
{
    ORVEX_KIT_INJECT("Channel::setDelay")
    if (type < 0 || type > 3)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    // The two halves form one 64-bit clock value in output frames; high 1 with low 0 is
    // 4294967296. A time of 0 switches the delay off. Both fields change under the lock, so the
    // mix never sees one without the other.
    m_Delay[type] = uint64_t(high) << 32 | low;
    m_DelaySet[type] = m_Delay[type] != 0;
    return kOK;
}

Result Channel::getDelay(int type, unsigned* high, unsigned* low)
{
    if (type < 0 || type > 3)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    if (high != nullptr)
        *high = unsigned(m_Delay[type] >> 32);
    if (low != nullptr)
        *low = unsigned(m_Delay[type]);
    return kOK;
}

Result Channel::setMode(unsigned mode)
{
    ORVEX_KIT_INJECT("Channel::setMode")
    const unsigned loops = kModeLoopOff | kModeLoopNormal | kModeLoopBidi;
    // As for a sound, only the loop bits change, but here for this voice alone. The lock is needed
    // because the mix reads the mode.
    ScopedMix lock(m_System);
    m_Mode = (m_Mode & ~loops) | (mode & loops);
    return kOK;
}

Result Channel::getMode(unsigned* mode)
{
    if (mode == nullptr)
        return kErrInvalidParam;
    *mode = m_Mode;
    return kOK;
}

Result Channel::setChannelGroup(ChannelGroup* group)
{
    // A group of another system is refused, since this system's mix lock would not cover it. Null
    // is refused too and does not mean the master group.
    ORVEX_KIT_INJECT("Channel::setChannelGroup")
    if (group == nullptr || group->m_System != m_System)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    m_Group = group;
    return kOK;
}

Result Channel::getChannelGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    *group = m_Group;
    return kOK;
}

Result Channel::setCallback(ChannelCallback callback)
{
    // Called once when the voice ends, by stop or by DeliverEndedVoices, in both cases without the
    // mix lock held by them.
    m_Callback = callback;
    return kOK;
}

Result Channel::setUserData(void* userData)
{
    m_UserData = userData;
    return kOK;
}

Result Channel::getUserData(void** userData)
{
    if (userData == nullptr)
        return kErrInvalidParam;
    *userData = m_UserData;
    return kOK;
}

// A paused voice still counts as playing. One that ended in the mix does not, even before its
// callback has been delivered.
Result Channel::isPlaying(bool* playing)
{
    if (playing == nullptr)
        return kErrInvalidParam;
    *playing = !m_Ended;
    return kOK;
}

// For a unit's voice this succeeds and gives null.
Result Channel::getCurrentSound(Sound** sound)
{
    if (sound == nullptr)
        return kErrInvalidParam;
    *sound = m_Sound;
    return kOK;
}

Result Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    // A null argument leaves that half as it was. What is set here is heard once Place3DVoices has
    // run again, and the same goes for the cone, distance and spread settings below.
    ORVEX_KIT_INJECT("Channel::set3DAttributes")
    ScopedMix lock(m_System);
    if (position != nullptr)
        m_Position3D = *position;
    if (velocity != nullptr)
        m_Velocity3D = *velocity;
    return kOK;
}

Result Channel::get3DAttributes(Vector* position, Vector* velocity)
{
    ScopedMix lock(m_System);
    if (position != nullptr)
        *position = m_Position3D;
    if (velocity != nullptr)
        *velocity = m_Velocity3D;
    return kOK;
}

Result Channel::set3DConeOrientation(Vector* orientation)
{
    ORVEX_KIT_INJECT("Channel::set3DConeOrientation")
    if (orientation == nullptr)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    m_ConeOrientation = *orientation;
    return kOK;
}

Result Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    ORVEX_KIT_INJECT("Channel::set3DConeSettings")
    ScopedMix lock(m_System);
    // Both angles are full widths in degrees; Place3DLocked compares against half of each.
    m_ConeInside = insideAngle;
    m_ConeOutside = outsideAngle;
    m_ConeOutsideVolume = outsideVolume;
    return kOK;
}

Result Channel::set3DDopplerLevel(float level)
{
    ORVEX_KIT_INJECT("Channel::set3DDopplerLevel")
    ScopedMix lock(m_System);
    m_DopplerLevel = level;
    return kOK;
}

Result Channel::set3DMinMaxDistance(float minimum, float maximum)
{
    // Equal distances are allowed, and a refused pair leaves both old values in place.
    ORVEX_KIT_INJECT("Channel::set3DMinMaxDistance")
    if (minimum < 0 || maximum < minimum)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    m_MinDistance = minimum;
    m_MaxDistance = maximum;
    return kOK;
}

Result Channel::set3DPanLevel(float level)
{
    ORVEX_KIT_INJECT("Channel::set3DPanLevel")
    ScopedMix lock(m_System);
    // Kept within 0 to 1, as Place3DLocked uses it as a blend weight between the 2D and the 3D
    // result.
    m_PanLevel = std::max(0.0f, std::min(1.0f, level));
    return kOK;
}

Result Channel::set3DSpread(float angle)
{
    ORVEX_KIT_INJECT("Channel::set3DSpread")
    ScopedMix lock(m_System);
    // The full angle in degrees; half of it goes to each side.
    m_Spread = angle;
    return kOK;
}

Result Channel::setReverbProperties(const ReverbChannelProperties* properties)
{
    ORVEX_KIT_INJECT("Channel::setReverbProperties")
    if (properties == nullptr)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    m_Reverb = *properties;
    return kOK;
}

Result Channel::getReverbProperties(ReverbChannelProperties* properties)
{
    if (properties == nullptr)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    *properties = m_Reverb;
    return kOK;
}

Result Channel::getSystemObject(System** system)
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = m_System;
    return kOK;
}

namespace
{
// Adds frames of a memory sound from the 32.32 position, with gains for the first two output
// channels; false when a sound without loop ran out.
template <int Format>
bool MixMemory(const Sound& sound, uint64_t& position, uint64_t step, bool loop, float* out, unsigned frames,
               int outChannels, float left, float right)
{
    const unsigned char* data = sound.m_Data;
    const uint64_t length = sound.m_Frames;
    const int channels = sound.m_Channels;
    // Ends the voice at once, and also keeps the remainders below from dividing by 0.
    if (length == 0)
        return false;
    const uint64_t end = length << 32;
    unsigned k = 0;
    // Pitch 1 from a whole frame: no interpolation, the frames are added as they stand.
    if (Format == kSoundFormatPCM16 && step == (1ull << 32) && (position & 0xFFFFFFFFu) == 0 && outChannels == 2 &&
        channels <= 2)
    {
        const int16_t* samples = reinterpret_cast<const int16_t*>(data);
        // The scale to -1..1 is folded into the gains, so each sample needs one multiplication.
        const float l = left * (1.0f / 32768.0f), r = right * (1.0f / 32768.0f);
        while (k < frames)
        {
            uint64_t frame = position >> 32;
            if (frame >= length)
            {
                if (!loop)
                    return false;
                frame %= length;
                // Written back, so the position stays inside the sound and on a whole frame.
                position = frame << 32;
            }
            // The run stops at the block's end or the sound's end, whichever is nearer, so the
            // inner loops need no bounds test. At frame 900 of 1000 with 512 frames wanted, the
            // runs are 100 and then, if looping, 412.
            const unsigned run = unsigned(std::min<uint64_t>(frames - k, length - frame));
            float* o = out + size_t(k) * 2;
            if (channels == 2)
            {
                const int16_t* s = samples + frame * 2;
                unsigned i = 0;
#if defined(__SSE2__)
                // Four frames a step, each sample converted, scaled and added as the plain loop
                // below does it (the same two operations, so the same bits).
                const __m128 gains = _mm_setr_ps(l, r, l, r);
                for (; i + 4 <= run; i += 4)
                {
                    const __m128i pcm = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 2 * i));
                    // Each 16-bit sample is doubled into a 32-bit lane and shifted down by 16,
                    // which extends its sign: 8000 becomes 80008000 and then -32768. The low half
                    // holds the first two frames, the high half the next two.
                    const __m128 low = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(pcm, pcm), 16));
                    const __m128 high = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(pcm, pcm), 16));
                    _mm_storeu_ps(o + 2 * i, _mm_add_ps(_mm_loadu_ps(o + 2 * i), _mm_mul_ps(low, gains)));
                    _mm_storeu_ps(o + 2 * i + 4, _mm_add_ps(_mm_loadu_ps(o + 2 * i + 4), _mm_mul_ps(high, gains)));
                }
#endif
                // Takes the up to three frames left over, or the whole run without SSE2.
                for (; i < run; ++i)
                {
                    o[2 * i] += float(s[2 * i]) * l;
                    o[2 * i + 1] += float(s[2 * i + 1]) * r;
                }
            }
            else
            {
                // A mono sound goes to both sides, each with its own gain.
                const int16_t* s = samples + frame;
                for (unsigned i = 0; i < run; ++i)
                {
                    o[2 * i] += float(s[i]) * l;
                    o[2 * i + 1] += float(s[i]) * r;
                }
            }
            k += run;
            // Only whole frames are added, so the next block can take this path again.
            position += uint64_t(run) << 32;
        }
        // Also returned when the block ended exactly on the last frame; a sound without loop is
        // then reported finished by the next call, which adds nothing.
        return true;
    }
    // The general path steps through the sound frame by frame and blends two neighbouring frames
    // by the fraction.
    for (; k < frames; ++k)
    {
        if (position >= end)
        {
            if (!loop)
                return false;
            position %= end;
        }
        const uint64_t frame = position >> 32;
        const float fraction = float(position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        // The last frame has no successor: a loop blends towards frame 0, and a sound without loop
        // holds its last value, so nothing is read past the end.
        const uint64_t next = frame + 1 < length ? frame + 1 : (loop ? 0 : frame);
        float a0 = ReadFloat(data, Format, size_t(frame) * channels);
        float b0 = ReadFloat(data, Format, size_t(next) * channels);
        const float v0 = a0 + (b0 - a0) * fraction;
        float v1 = v0;
        // Only the first two channels of a sound are heard here; with one channel, the left value
        // serves both sides.
        if (channels >= 2)
        {
            const float a1 = ReadFloat(data, Format, size_t(frame) * channels + 1);
            const float b1 = ReadFloat(data, Format, size_t(next) * channels + 1);
            v1 = a1 + (b1 - a1) * fraction;
        }
        float* o = out + size_t(k) * outChannels;
        // A mono output takes the mean of the two sides. With more than two output channels, those
        // after the second are left alone.
        if (outChannels == 1)
            o[0] += 0.5f * (v0 * left + v1 * right);
        else
        {
            o[0] += v0 * left;
            o[1] += v1 * right;
        }
        position += step;
    }
    return true;
}
} // namespace

namespace
{
float Dot(const Vector& a, const Vector& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vector Cross(const Vector& a, const Vector& b)
{
    // The order of arguments matters: up (0, 1, 0) crossed with forward (0, 0, 1) gives right (1,
    // 0, 0), while swapping them would mirror the stereo image.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
Vector Normalized(const Vector& v)
{
    const float length = std::sqrt(Dot(v, v));
    // A vector too short to have a direction becomes zero instead of being divided by almost
    // nothing; callers test for that.
    return length > 1e-6f ? Vector{v.x / length, v.y / length, v.z / length} : Vector{0, 0, 0};
}
} // namespace

void System::Place3DVoices()
{
    // Held over the whole pass, so the mix never finds some voices placed for the new listener and
    // others for the old one.
    ScopedMix lock(this);
    for (int i = 0; i < m_VoiceCount; ++i)
        if ((m_Voices[i]->m_Mode & kMode3D) != 0)
            m_Voices[i]->Place3DLocked();
}

// The kit's law: gain (1 - L) + L × rolloff; pan the listener-space x of the direction (x right,
// y up, z forward), mixed with the 2D pan by the pan level L, at constant power; a spread splits
// the voice into two points of equal power at ±spread/2 around the listener's up axis.
void Channel::Place3DLocked()
{
    System& system = *m_System;
    const Vector forward = Normalized(system.m_ListenerForward);
    const Vector up = Normalized(system.m_ListenerUp);
    const Vector right = Normalized(Cross(up, forward));
    const Vector offset{m_Position3D.x - system.m_ListenerPosition.x, m_Position3D.y - system.m_ListenerPosition.y,
                        m_Position3D.z - system.m_ListenerPosition.z};
    const float distance = std::sqrt(Dot(offset, offset));
    const Vector toward = Normalized(offset);
    float rolloff = 1.0f;
    // The callback replaces the distance law entirely, so the minimum, maximum and rolloff scale
    // do not apply. It runs with the mix lock held.
    if (system.m_RolloffCallback != nullptr)
        rolloff = system.m_RolloffCallback(this, distance);
    else if (distance > m_MinDistance)
    {
        // Past the maximum distance the gain stops falling. With a minimum of 1, a scale of 1 and
        // a distance of 4, the rolloff is 1 / (1 + 3) = 0.25.
        const float d = std::fmin(distance, m_MaxDistance);
        rolloff = m_MinDistance / (m_MinDistance + system.m_RolloffScale * (d - m_MinDistance));
    }
    const float level = m_PanLevel;
    // At level 0 distance has no effect. At level 0.5, a rolloff of 0.25 gives 0.5 + 0.125 =
    // 0.625.
    float gain = (1.0f - level) + level * rolloff;
    // The cone: full inside half the inside angle, the outside volume past half the outside one.
    const Vector cone = Normalized(m_ConeOrientation);
    // The cone needs a direction to the listener and an orientation, and an inside angle of 360 or
    // more leaves nothing outside it.
    if (distance > 1e-6f && Dot(cone, cone) > 0 && m_ConeOutside > m_ConeInside - 1e-3f && m_ConeInside < 360.0f)
    {
        // The angle between the cone's axis and the line from the voice to the listener, hence the
        // minus sign. Rounding can push the dot product just past 1, where acos has no result, so
        // it is clamped first.
        const float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, -Dot(cone, toward)))) * 180.0f / float(M_PI);
        const float inside = m_ConeInside * 0.5f, outside = m_ConeOutside * 0.5f;
        // The factor falls in a straight line between the half angles. With angles of 90 and 180
        // and an outside volume of 0.2, a listener at 67.5 degrees is midway between 45 and 90 and
        // gets 0.6.
        float factor = 1.0f;
        if (angle >= outside)
            factor = m_ConeOutsideVolume;
        else if (angle > inside)
            factor = 1.0f + (m_ConeOutsideVolume - 1.0f) * (angle - inside) / std::fmax(outside - inside, 1e-3f);
        gain *= factor;
    }
    const float sideways = Dot(toward, right), ahead = Dot(toward, forward);
    // The share of the direction that lies in the listener's horizontal plane. It is 0 for a voice
    // straight overhead, which therefore ends up centred instead of swinging to one side.
    const float horizontal = std::sqrt(sideways * sideways + ahead * ahead);
    const float azimuth = std::atan2(sideways, ahead);
    const float half = m_Spread * 0.5f * float(M_PI) / 180.0f;
    const float pan2D = m_Pan.load(std::memory_order_relaxed);
    float left = 0, rightGain = 0;
    for (int side = -1; side <= 1; side += 2)
    {
        // With no spread both points fall on the same place and their two halves of power add up
        // to one. A voice at the listener's own position has no direction and stays centred.
        const float x = distance > 1e-6f ? std::sin(azimuth + float(side) * half) * horizontal : 0.0f;
        const float p = std::fmax(-1.0f, std::fmin(1.0f, (1.0f - level) * pan2D + level * x));
        // Maps -1..1 to 0..90 degrees, so the squared cosine and sine always sum to 1. Far left
        // gives 1 and 0, the centre 0.5 and 0.5.
        const float a = (p + 1.0f) * float(M_PI) / 4.0f;
        left += 0.5f * std::cos(a) * std::cos(a);
        rightGain += 0.5f * std::sin(a) * std::sin(a);
    }
    // The root turns the summed power back into amplitude: a centred voice has about 0.707 of the
    // gain on each side.
    m_3DLeft = gain * std::sqrt(left);
    m_3DRight = gain * std::sqrt(rightGain);
    // Doppler: the speed of sound scaled by the settings' factor and the voice's level.
    m_Doppler = 1.0f;
    const float speed = 340.0f * system.m_DopplerScale * m_DopplerLevel;
    if (speed > 0 && distance > 1e-6f)
    {
        const float listenerToward = Dot(system.m_ListenerVelocity, toward);
        const float sourceAway = Dot(m_Velocity3D, toward);
        // With a speed of 340, a listener closing in at 34 on a still source gets 374 / 340 = 1.1.
        // The divisor is kept above 0 for a source that approaches as fast as sound or faster, and
        // the result stays within 0.01 to 10.
        m_Doppler = std::fmax(0.01f, std::fmin(10.0f, (speed + listenerToward) / std::fmax(speed + sourceAway, 1e-3f)));
    }
    // Until this is set MixOwnLocked keeps a 3D voice silent, so it is never heard with gains that
    // were not worked out.
    m_3DReady = true;
}

void Channel::MixLocked(float* out, unsigned frames, int channels, uint64_t clock)
{
    // Without a tap, or with a block the tap buffers cannot hold, the voice mixes straight into
    // the output.
    if (m_Tap == nullptr || channels > kTapMaxChannels || frames > System::kTapFrames)
    {
        MixOwnLocked(out, frames, channels, clock);
        return;
    }
    // Asked for its own output: mixed apart first, then kept and added.
    const size_t floats = size_t(frames) * size_t(channels);
    // Cleared each time because MixOwnLocked only adds. A paused voice adds nothing, so the ring
    // then records silence.
    std::fill(m_TapScratch, m_TapScratch + floats, 0.0f);
    MixOwnLocked(m_TapScratch, frames, channels, clock);
    // The ring's frames are packed by channel count, so after a change the old contents would be
    // read in the wrong layout and are dropped.
    if (m_TapChannels != channels)
    {
        std::fill(m_Tap, m_Tap + System::kTapFrames * size_t(kTapMaxChannels), 0.0f);
        m_TapChannels = channels;
        m_TapAt = 0;
    }
    // Copied frame by frame so that the write position can wrap in the middle of a block.
    for (unsigned f = 0; f < frames; ++f)
    {
        std::copy(m_TapScratch + size_t(f) * size_t(channels), m_TapScratch + size_t(f + 1) * size_t(channels),
                  m_Tap + m_TapAt * size_t(channels));
        m_TapAt = (m_TapAt + 1) % System::kTapFrames;
    }
    for (size_t k = 0; k < floats; ++k)
        out[k] += m_TapScratch[k];
}

// Works out which frames of the block the voice sounds in, from its start, end and pause times,
// then the gains and the step, and then adds from a unit, a user stream or stored samples. Last,
// it pauses or ends the voice. The block covers clock up to clock + frames, and the mix lock is
// held.
void Channel::MixOwnLocked(float* out, unsigned frames, int channels, uint64_t clock)
{
    if (m_Ended || m_Paused.load(std::memory_order_relaxed))
        return;
    const bool placed = (m_Mode & kMode3D) != 0;
    if (placed && !m_3DReady)
        return;
    unsigned begin = 0, end = frames;
    if (m_DelaySet[kDelayTypeDSPClockStart])
    {
        // At clock 1000 with 512 frames, a start of 1200 gives begin 200, and a start of 1600
        // leaves the block untouched without moving the position.
        const uint64_t start = m_Delay[kDelayTypeDSPClockStart];
        if (start >= clock + frames)
            return;
        if (start > clock)
            begin = unsigned(start - clock);
    }
    bool endsHere = false, pausesHere = false;
    if (m_DelaySet[kDelayTypeDSPClockEnd])
    {
        const uint64_t stop = m_Delay[kDelayTypeDSPClockEnd];
        if (stop <= clock + begin)
        {
            m_Ended = true;
            // This changes the system's voice list during the mix, so a caller that walks the list
            // has to allow for the voice leaving it. The object itself stays valid on the ended
            // list.
            m_System->RemoveVoiceLocked(this, true);
            return;
        }
        if (stop < clock + frames)
        {
            // At clock 1000 an end time of 1300 stops the mix at frame 300 of the block.
            end = unsigned(stop - clock);
            endsHere = true;
        }
    }
    if (m_DelaySet[kDelayTypeDSPClockPause])
    {
        const uint64_t pause = m_Delay[kDelayTypeDSPClockPause];
        if (pause <= clock + begin)
        {
            // The pause time works once. If it stayed set, a voice resumed with setPaused would be
            // paused again in its next block.
            m_DelaySet[kDelayTypeDSPClockPause] = false;
            m_Paused.store(true, std::memory_order_relaxed);
            return;
        }
        if (pause < clock + end)
        {
            end = unsigned(pause - clock);
            pausesHere = true;
            // The pause comes before the end, so the voice must not end in this block. Its end
            // time remains set and applies after it is resumed.
            endsHere = false;
        }
    }
    // Mute only takes the gain to 0; the voice goes on advancing and ends at its usual time.
    const float volume = m_Mute.load(std::memory_order_relaxed) ? 0.0f : m_Volume.load(std::memory_order_relaxed);
    const float pan = m_Pan.load(std::memory_order_relaxed);
    // The 2D pan only lowers the far side: the centre has 1 and 1, and a pan of 0.5 has 0.5 and 1.
    // Placed voices take their gains from Place3DLocked, which has already worked the pan in.
    const float left = volume * (placed ? m_3DLeft : std::min(1.0f, 1.0f - pan));
    const float right = volume * (placed ? m_3DRight : std::min(1.0f, 1.0f + pan));
    // The step that follows is the ratio to the mix rate in 32.32: a 22050 Hz voice in a 44100 Hz
    // mix moves half a frame each time, 2147483648.
    const float frequency = m_Frequency.load(std::memory_order_relaxed) * (placed ? m_Doppler : 1.0f);
    const int rate = m_System->m_SampleRate > 0 ? m_System->m_SampleRate : 48000;
    // A voice at frequency 0 or below holds its place.
    const uint64_t step = frequency > 0 ? uint64_t(double(frequency) / double(rate) * 4294967296.0) : 0;
    const bool loop = (m_Mode & (kModeLoopNormal | kModeLoopBidi)) != 0;
    bool more = true;
    float* at = out + size_t(begin) * size_t(channels);
    const unsigned count = end - begin;
    // A unit has no last frame, so such a voice ends by stop or by its end time.
    if (m_PlayDSP != nullptr)
    {
        // The unit's block of this tick, its even channels to the left and odd ones to the right.
        if (const float* block = m_PlayDSP->Pull(m_System->m_MixTick, frames, channels))
            for (unsigned f = 0; f < count; ++f)
                for (int c = 0; c < channels; ++c)
                    at[size_t(f) * size_t(channels) + size_t(c)] +=
                        block[size_t(begin + f) * size_t(channels) + size_t(c)] * (c % 2 == 0 ? left : right);
    }
    else if (m_Sound->m_UserStream)
    {
        // Read the frames this block consumes, plus one to interpolate towards.
        Sound& sound = *m_Sound;
        // How many whole frames the position moves on: from a fraction of 0.5, 512 frames at a
        // step of 0.5 make 256.5, so 256 are consumed and 257 requested.
        const uint64_t consumed = ((m_Position & 0xFFFFFFFFu) + uint64_t(count) * step) >> 32;
        const int bytes = BytesPerSample(sound.m_Format) * sound.m_Channels;
        const size_t need = size_t(consumed + 1) * size_t(bytes);
        // The buffer is kept between blocks and replaced only when a block needs more. Its old
        // contents need no copy, since the callback fills it anew.
        if (sound.m_Bytes < need)
        {
            KitFree(sound.m_Data);
            sound.m_Data = static_cast<unsigned char*>(KitAlloc(need, kMemoryStreamDecode));
            sound.m_Bytes = sound.m_Data != nullptr ? need : 0;
        }
        if (sound.m_Data == nullptr || sound.m_PCMRead(&sound, sound.m_Data, unsigned(need)) != kOK)
            return;
        // A temporary sound that borrows the buffer, so that MixMemory can treat this block like a
        // stored sound. Its position starts with only the fraction, because the window begins at
        // the current frame.
        Sound window = Sound(m_System);
        window.m_Data = sound.m_Data;
        window.m_Frames = consumed + 1;
        window.m_Channels = sound.m_Channels;
        uint64_t local = m_Position & 0xFFFFFFFFu;
        switch (sound.m_Format)
        {
        case kSoundFormatPCM16:
            MixMemory<kSoundFormatPCM16>(window, local, step, false, at, count, channels, left, right);
            break;
        default:
            MixMemory<kSoundFormatPCMFloat>(window, local, step, false, at, count, channels, left, right);
            break;
        }
        // The window's destructor frees m_Data, which belongs to the real sound, so the pointer is
        // taken away first.
        window.m_Data = nullptr;
        const uint64_t played = (m_Position >> 32) + consumed;
        m_Position = played << 32 | (local & 0xFFFFFFFFu);
        // A length of 0 means no known end, so the stream then runs until something else stops it.
        if (!loop && sound.m_Frames != 0 && played >= sound.m_Frames)
            more = false;
    }
    else
    {
        // The format becomes a template argument, chosen once per block. The position is passed by
        // reference, so the voice's place moves on with the mix.
        switch (m_Sound->m_Format)
        {
        case kSoundFormatPCM8:
            more = MixMemory<kSoundFormatPCM8>(*m_Sound, m_Position, step, loop, at, count, channels, left, right);
            break;
        case kSoundFormatPCM16:
            more = MixMemory<kSoundFormatPCM16>(*m_Sound, m_Position, step, loop, at, count, channels, left, right);
            break;
        case kSoundFormatPCM24:
            more = MixMemory<kSoundFormatPCM24>(*m_Sound, m_Position, step, loop, at, count, channels, left, right);
            break;
        case kSoundFormatPCM32:
            more = MixMemory<kSoundFormatPCM32>(*m_Sound, m_Position, step, loop, at, count, channels, left, right);
            break;
        default:
            more = MixMemory<kSoundFormatPCMFloat>(*m_Sound, m_Position, step, loop, at, count, channels, left, right);
            break;
        }
    }
    if (pausesHere)
    {
        m_DelaySet[kDelayTypeDSPClockPause] = false;
        m_Paused.store(true, std::memory_order_relaxed);
    }
    // The sound ran out or its end time fell in this block. The callback is not called here, under
    // the mix lock, but left to DeliverEndedVoices.
    if (!more || endsHere)
    {
        m_Ended = true;
        m_System->RemoveVoiceLocked(this, true);
    }
}
} // namespace FMOD
