/*
 * Builds a tree of mixing units and pulls it block by block to make the output samples. init links
 * a top unit to the master group's head, and each ChannelGroup is a pair of units, the head above
 * a mix target, with the program's own units spliced in between. MixBlock pulls the top unit, the
 * pull recurses down through the inputs, and a group's mix target adds in the voices of that
 * group. Links between units change under one recursive lock per System, which the mix holds too,
 * while gains, link volumes and flags are atomics that it reads as it goes. Format, buffer size
 * and output type can be set only while the system is not initialized. close undoes init, and
 * release ends the object.
 */
#include "PlatformDependent/Linux/SoundKit/SoundKit.h"

#include "PlatformDependent/Linux/SoundKit/SoundKitInternal.h"
#include "PlatformDependent/Linux/SoundKit/SoundOutput.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace FMOD
{
namespace
{
// Our own texts; callers quote them after a prefix, so each ends in ". ".
const char* const kErrorStrings[96] = {
    "No errors. ",
    "Tried to call a function on a data type that does not allow this type of functionality. ",
    "Error trying to use the sound kit's command-line interface. ",
    "The output device is in use by another application. ",
    "The DSP unit was asked to use an unsupported number of channels. ",
    "A connection between two units could not be made. ",
    "A connection between two units does not exist. ",
    "The DSP description is missing its read callback. ",
    "A DSP unit was connected to one of its own inputs. ",
    "The DSP format was not supported. ",
    "A free voice could not be found. ",
    "The CD device could not be opened. ",
    "The CD device is busy. ",
    "No audio CD is present. ",
    "A CD device error occurred. ",
    "The DMA channel could not be allocated. ",
    "The DSP buffer could not be allocated. ",
    "A DSP unit is already connected. ",
    "The DSP unit is not connected. ",
    "The file is corrupt or could not be read. ",
    "The file could not be sought. ",
    "The media was ejected while reading. ",
    "The end of the file was reached while reading. ",
    "The file was not found. ",
    "An unwanted file access occurred. ",
    "The data format is not supported. ",
    "A HTTP error occurred. ",
    "The object was already initialized. ",
    "The HTTP proxy denied access. ",
    "The HTTP server denied access. ",
    "The HTTP server could not be found. ",
    "The HTTP request timed out. ",
    "The kit has not been initialized. ",
    "An internal error occurred in the sound kit. ",
    "The value passed is not a valid float. ",
    "The handle does not belong to a live object. ",
    "An invalid handle was passed to this function. ",
    "An invalid parameter was passed to this function. ",
    "An invalid position was passed to this function. ",
    "An invalid speaker was passed to this function. ",
    "An invalid sync point was passed to this function. ",
    "An invalid vector was passed to this function. ",
    "The most voices a voice group may hold was reached. ",
    "Not enough memory or resources. ",
    "The memory block could not be locked. ",
    "Hardware mixing was asked of a sound that is in software. ",
    "The operation needs a network connection. ",
    "The network connection could not be opened. ",
    "The network connection is closed. ",
    "The network operation timed out. ",
    "The network peer could not be reached. ",
    "A socket error occurred or the socket could not be opened. ",
    "The network resource would block. ",
    "The sound kit is busy. ",
    "The operation could not complete yet; try again later. ",
    "The output device could not be allocated. ",
    "The output device could not be created. ",
    "The output device does not support this format. ",
    "The output device could not be set up. ",
    "The output device does not support the kit's mixing. ",
    "The output device reported an error. ",
    "The output device could not be initialized. ",
    "The output has no such driver. ",
    "An unknown output error occurred. ",
    "The output's mixing thread could not be started. ",
    "The plug-in could not be found. ",
    "The plug-in's resource could not be found. ",
    "The plug-in reported an error. ",
    "The recording device could not be started. ",
    "The reverb instance could not be created. ",
    "The reverb instance is already in use. ",
    "The object was released. ",
    "The sound is still opening. ",
    "The subsound index is out of range. ",
    "The subsound is already in use. ",
    "The subsounds are not of the same format. ",
    "The tag was not found. ",
    "Too many voices for the output's hardware. ",
    "The operation timed out. ",
    "The object has not been initialized. ",
    "The operation is not supported. ",
    "The update of the system failed. ",
    "The version of the data is not supported. ",
    "An event error occurred. ",
    "An event's internal state is invalid. ",
    "The event reached its instance limit. ",
    "The event could not be found. ",
    "The event's sound was refused. ",
    "The event's wave bank version is not supported. ",
    "The event project is not loaded. ",
    "The music system reported an error. ",
    "The music entry could not be found. ",
    "The music has no callback. ",
    "The music project is not loaded. ",
    "The music sample is not loaded. ",
    "The music segment is not loaded. ",
};

// The kit's heap: the program's hooks once installed, else malloc. A 16-byte header keeps the size
// for the statistics and the type for the free hook.
MemoryAllocCallback s_Alloc = nullptr;
MemoryReallocCallback s_Realloc = nullptr;
MemoryFreeCallback s_Free = nullptr;
// Counts the bytes callers asked for, without the headers. Memory_Initialize also reads it to tell
// whether a block is still out.
std::atomic<long long> s_CurrentBytes{0};
std::atomic<long long> s_MaximumBytes{0};
std::atomic<unsigned> s_DebugLevel{0};
// Systems created and not yet released. While it is above zero the heap hooks cannot change.
std::atomic<int> s_SystemCount{0};
CallInjector s_Injector = nullptr;
// When set, getDSPClock answers from this instead of the mixed frame count, so the reported time
// need not follow the mixer.
ClockSource s_ClockSource = nullptr;


// The alignment rounds the header up to a multiple of 16 bytes, so the memory right after it keeps
// the 16-byte alignment of the raw block.
struct alignas(16) BlockHeader
{
    size_t size;
    unsigned type;
};

// fetch_add gives the value before the change, so adding delta again gives this caller's own
// total: 100 held and 50 more makes 150. Later changes by other threads do not disturb that
// figure. A negative delta goes through the same path and cannot raise the peak.
void CountBytes(long long delta)
{
    const long long now = s_CurrentBytes.fetch_add(delta) + delta;
    long long seen = s_MaximumBytes.load();
    // A failed exchange reloads seen, so the loop ends either when this total is stored or when
    // another thread has already stored a peak at least as high.
    while (now > seen && !s_MaximumBytes.compare_exchange_weak(seen, now))
    {
    }
}

} // namespace

// Returns the address just past the header, so the block must go back through KitFree and not to
// free or the program's hook directly. On failure it returns null and counts nothing. A request
// for 100 bytes takes 116 from the heap and adds 100 to the statistics.
void* KitAlloc(size_t size, unsigned type)
{
    const size_t total = size + sizeof(BlockHeader);
    void* raw = s_Alloc != nullptr ? s_Alloc(unsigned(total), type, __FILE__) : std::malloc(total);
    if (raw == nullptr)
        return nullptr;
    BlockHeader* header = static_cast<BlockHeader*>(raw);
    header->size = size;
    header->type = type;
    CountBytes((long long)size);
    return header + 1;
}

// Accepts null, which lets destructors and teardown code pass arrays that were never grown.
void KitFree(void* block)
{
    if (block == nullptr)
        return;
    // Steps back over the header to the address the heap handed out. That is the only pointer the
    // free hook or free may be given.
    BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
    CountBytes(-(long long)header->size);
    if (s_Free != nullptr)
        s_Free(header, header->type, __FILE__);
    else
        std::free(header);
}

// Lets a test decide the result of the named call. With no injector the answer is kOK and the call
// goes on as normal.
Result Injected(const char* call)
{
    return s_Injector != nullptr ? s_Injector(call) : kOK;
}

namespace
{

// System keeps its mutex as an untyped pointer, and this gives the type back. The mutex has to be
// recursive, because locked code calls methods that lock again: addGroup holds it while addInput
// takes it, and DSP::release holds it while disconnectAll does.
std::recursive_mutex& MixLock(void* lock)
{
    return *static_cast<std::recursive_mutex*>(lock);
}


// Describes a unit with no callbacks, so Pull only sums its inputs and copies them through. The
// zeroed structure and the length one short of the array leave the name terminated even when it is
// cut.
DSPDescription PlainDescription(const char* name)
{
    DSPDescription description{};
    std::strncpy(description.name, name, sizeof(description.name) - 1);
    return description;
}
} // namespace

const char* ResultString(Result result)
{
    // The table has 96 entries, 0 to 95. The check keeps any other value from reading outside it.
    if (result < 0 || result > 95)
        return "Unknown error.";
    return kErrorStrings[result];
}

// Modes not listed, such as 0, 2 and 7, come out as stereo, so the result is always between 1 and
// 8. Mode 5 gives 6 channels and mode 6 gives 8.
int SpeakerModeChannels(int speakerMode)
{
    switch (speakerMode)
    {
    case 1:
        return 1;
    case 3:
        return 4;
    case 4:
        return 5;
    case 5:
        return 6;
    case 6:
        return 8;
    default:
        return 2;
    }
}

// Passing null for either one restores the normal behaviour of that part.
void SetTestHooks(CallInjector injector, ClockSource clock)
{
    s_Injector = injector;
    s_ClockSource = clock;
}

Result Memory_Initialize(MemoryAllocCallback alloc, MemoryReallocCallback realloc, MemoryFreeCallback free)
{
    // A block must be freed by the heap it came from. Hooks are therefore refused while any system
    // is alive or any counted block is still out.
    if (s_SystemCount.load() != 0 || s_CurrentBytes.load() != 0)
        return kErrInitialized;
    // Alloc and free come as a pair or not at all, since a hooked block given to plain free, or
    // the reverse, would corrupt a heap. Two nulls return the kit to malloc.
    if ((alloc == nullptr) != (free == nullptr))
        return kErrInvalidParam;
    s_Alloc = alloc;
    s_Realloc = realloc;
    s_Free = free;
    return kOK;
}

// The counters are 64-bit and are capped at the largest int, so a heap beyond 2 GB reads as
// 2147483647 and not as a negative number. Either pointer may be null.
Result Memory_GetStats(int* current, int* maximum, bool)
{
    if (current != nullptr)
        *current = int(std::min<long long>(s_CurrentBytes.load(), 0x7FFFFFFF));
    if (maximum != nullptr)
        *maximum = int(std::min<long long>(s_MaximumBytes.load(), 0x7FFFFFFF));
    return kOK;
}

Result Debug_SetLevel(unsigned level)
{
    s_DebugLevel.store(level);
    return kOK;
}

unsigned Debug_GetLevel()
{
    return s_DebugLevel.load();
}

// ---- DSPConnection ----

Result DSPConnection::getInput(DSP** input)
{
    if (input == nullptr)
        return kErrInvalidParam;
    *input = m_Input;
    return kOK;
}

Result DSPConnection::getOutput(DSP** output)
{
    if (output == nullptr)
        return kErrInvalidParam;
    *output = m_Output;
    return kOK;
}

// The new volume is picked up the next time the output unit is pulled, where it scales this input
// before the inputs are summed. It needs no lock because Pull reads it as a single value that
// nothing else depends on.
Result DSPConnection::setMix(float volume)
{
    m_Volume.store(volume, std::memory_order_relaxed);
    return kOK;
}

Result DSPConnection::getMix(float* volume)
{
    if (volume == nullptr)
        return kErrInvalidParam;
    *volume = m_Volume.load(std::memory_order_relaxed);
    return kOK;
}

// ---- DSP ----

DSP::DSP(System* system, const DSPDescription& description)
    : m_System(system)
    , m_Description(description)
{
    // The description comes from the caller and its name may fill the whole array, so the last
    // byte is forced to zero.
    m_Description.name[sizeof(m_Description.name) - 1] = 0;
    // Every callback receives the address of m_State, and this field is how it finds its way back
    // to the unit.
    m_State.instance = this;
    m_State.plugindata = description.userdata;
    m_UserData = description.userdata;
}

// m_OutBuffer is the second half of the m_InBuffer allocation, so one free covers both. Links are
// not freed here, which is why release disconnects the unit first.
DSP::~DSP()
{
    KitFree(m_Inputs);
    KitFree(m_Outputs);
    KitFree(m_InBuffer);
}

Result DSP::release()
{
    {
        // Taking the lock waits out a block being mixed, so the unit is not unlinked in the middle
        // of a pull. Once it is unlinked the mix cannot reach it, and the release callback and the
        // delete can run after the lock is dropped.
        ScopedMix lock(m_System);
        disconnectAll(true, true);
    }
    if (m_Description.release != nullptr)
        m_Description.release(&m_State);
    KitDelete(this);
    return kOK;
}

// Follows the outputs upwards to see whether this unit's sound reaches target, counting a unit as
// feeding itself. The recursion ends because addInput keeps the links free of cycles. The caller
// holds the mix lock.
bool DSP::FeedsLocked(const DSP* target) const
{
    if (this == target)
        return true;
    for (int i = 0; i < m_OutputCount; ++i)
        if (m_Outputs[i]->m_Output->FeedsLocked(target))
            return true;
    return false;
}

// Makes target play into this unit through one link object that sits in both units' arrays. The
// caller may keep the returned link to set its volume but does not own it, since disconnecting the
// two units deletes it. If B already plays into A, then B.addInput(A) is refused. Linking the same
// pair twice is allowed and sums the input twice.
Result DSP::addInput(DSP* target, DSPConnection** connection)
{
    if (target == nullptr || target->m_System != m_System)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    // A cycle would feed a unit its own output.
    if (FeedsLocked(target))
        return kErrInvalidParam;
    DSPConnection* link = KitNew<DSPConnection>();
    if (link == nullptr)
        return kErrMemory;
    link->m_Input = target;
    link->m_Output = this;
    if (!Append(m_Inputs, m_InputCount, m_InputCapacity, link))
    {
        KitDelete(link);
        return kErrMemory;
    }
    if (!Append(target->m_Outputs, target->m_OutputCount, target->m_OutputCapacity, link))
    {
        // The link was appended last under the same lock, so lowering the count takes exactly that
        // link out again.
        --m_InputCount;
        KitDelete(link);
        return kErrMemory;
    }
    if (connection != nullptr)
        *connection = link;
    return kOK;
}

// Drops every link by which target plays into this unit, including repeated ones, and does nothing
// when there is none. Links in the other direction stay. The caller holds the mix lock.
void DSP::DisconnectLocked(DSP* target)
{
    // Runs backwards so that removing entry i does not make the loop skip one it has yet to look
    // at.
    for (int i = m_InputCount - 1; i >= 0; --i)
    {
        DSPConnection* link = m_Inputs[i];
        if (link->m_Input != target)
            continue;
        RemoveAt(m_Inputs, m_InputCount, i);
        // The same link is also in the other unit's output array. It has to leave both before it
        // is deleted, or the next walk up the outputs would follow a freed pointer.
        for (int j = 0; j < target->m_OutputCount; ++j)
            if (target->m_Outputs[j] == link)
            {
                RemoveAt(target->m_Outputs, target->m_OutputCount, j);
                break;
            }
        KitDelete(link);
    }
}

// Cuts the pair in both directions, so the caller need not know which one is the input. Units that
// were not linked also give kOK.
Result DSP::disconnectFrom(DSP* target)
{
    if (target == nullptr)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    DisconnectLocked(target);
    target->DisconnectLocked(this);
    return kOK;
}

Result DSP::disconnectAll(bool inputs, bool outputs)
{
    ScopedMix lock(m_System);
    // Each pass removes at least the last link, and any repeats of it with the same unit, so the
    // count falls until the loop ends.
    while (inputs && m_InputCount > 0)
        DisconnectLocked(m_Inputs[m_InputCount - 1]->m_Input);
    while (outputs && m_OutputCount > 0)
        m_Outputs[m_OutputCount - 1]->m_Output->DisconnectLocked(this);
    return kOK;
}

// Takes the unit out of a chain and closes the gap: with head fed by A and A fed by B, removing A
// leaves head fed by B. The new link starts with the default volume of a fresh connection, not
// that of the old one.
Result DSP::remove()
{
    ScopedMix lock(m_System);
    // Both neighbours have to be noted before disconnectAll, because it deletes the links they are
    // read from. Only the first input is joined to the units above; further inputs are left
    // unlinked.
    DSP* below = m_InputCount > 0 ? m_Inputs[0]->m_Input : nullptr;
    DSP* above[64];
    int aboveCount = 0;
    for (int i = 0; i < m_OutputCount && aboveCount < 64; ++i)
        above[aboveCount++] = m_Outputs[i]->m_Output;
    disconnectAll(true, true);
    if (below != nullptr)
        for (int i = 0; i < aboveCount; ++i)
            above[i]->addInput(below, nullptr);
    return kOK;
}

Result DSP::getNumInputs(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    *count = m_InputCount;
    return kOK;
}

Result DSP::getNumOutputs(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    *count = m_OutputCount;
    return kOK;
}

Result DSP::getInput(int index, DSP** input, DSPConnection** connection)
{
    // The index is checked under the same lock that covers its use, so another thread cannot
    // shrink the array in between. The returned pointers are borrowed, and either out pointer may
    // be null.
    ScopedMix lock(m_System);
    if (index < 0 || index >= m_InputCount)
        return kErrInvalidParam;
    if (input != nullptr)
        *input = m_Inputs[index]->m_Input;
    if (connection != nullptr)
        *connection = m_Inputs[index];
    return kOK;
}

Result DSP::getOutput(int index, DSP** output, DSPConnection** connection)
{
    ScopedMix lock(m_System);
    if (index < 0 || index >= m_OutputCount)
        return kErrInvalidParam;
    if (output != nullptr)
        *output = m_Outputs[index]->m_Output;
    if (connection != nullptr)
        *connection = m_Outputs[index];
    return kOK;
}

Result DSP::setActive(bool active)
{
    m_Active.store(active, std::memory_order_relaxed);
    return kOK;
}

Result DSP::getActive(bool* active)
{
    if (active == nullptr)
        return kErrInvalidParam;
    *active = m_Active.load(std::memory_order_relaxed);
    return kOK;
}

// A bypassed unit still mixes its inputs and applies its gain; only the read callback is skipped.
// An inactive one gives silence and does not pull its inputs at all.
Result DSP::setBypass(bool bypass)
{
    m_Bypass.store(bypass, std::memory_order_relaxed);
    return kOK;
}

Result DSP::getBypass(bool* bypass)
{
    if (bypass == nullptr)
        return kErrInvalidParam;
    *bypass = m_Bypass.load(std::memory_order_relaxed);
    return kOK;
}

// The whole name array is copied whatever the length of the text, so the caller's buffer must be
// at least that large. Null pointers are skipped.
Result DSP::getInfo(char* name, unsigned* version, int* channels, int* configWidth, int* configHeight)
{
    if (name != nullptr)
        std::memcpy(name, m_Description.name, sizeof(m_Description.name));
    if (version != nullptr)
        *version = 0x00010000;
    if (channels != nullptr)
        *channels = m_Description.channels;
    if (configWidth != nullptr)
        *configWidth = 0;
    if (configHeight != nullptr)
        *configHeight = 0;
    return kOK;
}

Result DSP::setUserData(void* userData)
{
    m_UserData = userData;
    return kOK;
}

Result DSP::getUserData(void** userData)
{
    if (userData == nullptr)
        return kErrInvalidParam;
    *userData = m_UserData;
    return kOK;
}

// A percentage of real time, measured on the last block the unit processed. It stays at that value
// while the unit is inactive or not pulled.
Result DSP::getCPUUsage(float* usage)
{
    if (usage == nullptr)
        return kErrInvalidParam;
    *usage = m_CPUUsage.load(std::memory_order_relaxed);
    return kOK;
}

Result DSP::getSystemObject(System** system)
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = m_System;
    return kOK;
}

// Mixer thread, under the mix lock. A unit with several outputs processes once a block.
const float* DSP::Pull(uint64_t tick, unsigned frames, int channels)
{
    // A block of 512 frames in stereo is 1024 floats, with the channels interleaved. The result
    // points into the unit's own buffer and holds until its next pull; null means that no buffer
    // could be allocated.
    const size_t floats = size_t(frames) * size_t(channels);
    // The buffers only grow. A smaller block later uses the front part of each half.
    if (m_BufferFloats < floats)
    {
        KitFree(m_InBuffer);
        // One allocation holds the input half first and the output half behind it, which is why
        // the size is doubled.
        m_InBuffer = static_cast<float*>(KitAlloc(sizeof(float) * floats * 2, kMemoryDSPBuffer));
        m_OutBuffer = m_InBuffer != nullptr ? m_InBuffer + floats : nullptr;
        m_BufferFloats = m_InBuffer != nullptr ? floats : 0;
        // A new buffer holds no samples yet, so the remembered tick must not match. MixBlock
        // raises its tick before the first pull, so 0 is never a real one.
        m_Tick = 0;
    }
    if (m_InBuffer == nullptr)
        return nullptr;
    // A second output asking in the same block gets the finished samples. Running again would
    // advance the callback's state and the voices twice.
    if (m_Tick == tick)
        return m_OutBuffer;
    m_Tick = tick;
    std::fill(m_OutBuffer, m_OutBuffer + floats, 0.0f);
    // An inactive unit is silent and stops the tree below it.
    if (!m_Active.load(std::memory_order_relaxed))
        return m_OutBuffer;
    // Inputs and voices are added on top of each other from here on, so the sum has to start from
    // zero.
    std::fill(m_InBuffer, m_InBuffer + floats, 0.0f);
    for (int i = 0; i < m_InputCount; ++i)
    {
        DSPConnection* link = m_Inputs[i];
        const float* in = link->m_Input->Pull(tick, frames, channels);
        // An input that could not get its buffer is left out, and the others still play.
        if (in == nullptr)
            continue;
        const float volume = link->m_Volume.load(std::memory_order_relaxed);
        for (size_t k = 0; k < floats; ++k)
            m_InBuffer[k] += in[k] * volume;
    }
    // Only a group's mix target has m_VoiceGroup set, so voices enter the tree below the units the
    // program added and pass through them.
    if (m_VoiceGroup != nullptr)
    {
        // MixBlock moves the clock on after the pull, so this is the time of the block's first
        // frame and is the same for every voice in the block.
        const uint64_t clock = m_System->m_DSPClock.load(std::memory_order_relaxed);
        float* scratch = m_System->ReverbSendWanted() ? m_System->m_VoiceScratch : nullptr;
        // Walk backwards: a voice that ends leaves the array.
        for (int i = m_System->m_VoiceCount - 1; i >= 0; --i)
        {
            Channel* voice = m_System->m_Voices[i];
            if (voice->m_Group != m_VoiceGroup)
                continue;
            const int room = voice->m_Reverb.Room;
            // Without a wanted reverb send, with a room level at or below -10000, or with a send
            // buffer too small for this block, the voice is mixed straight into the sum and the
            // scratch copy is saved.
            if (scratch == nullptr || room <= -10000 || m_System->m_SendFloats < floats)
            {
                voice->MixLocked(m_InBuffer, frames, channels, clock);
                continue;
            }
            // Heard reverbs: the voice's block also feeds their send at its room level.
            std::fill(scratch, scratch + floats, 0.0f);
            voice->MixLocked(scratch, frames, channels, clock);
            for (size_t k = 0; k < floats; ++k)
                m_InBuffer[k] += scratch[k];
            // The room level becomes a linear factor of 10 to the power room / 2000: 0 gives 1,
            // -2000 gives 0.1 and -6000 gives 0.001. The dry signal added above is not scaled by
            // it.
            m_System->AddReverbSendLocked(scratch, frames, channels, std::pow(10.0f, float(room) / 2000.0f));
        }
    }
    if (m_Bypass.load(std::memory_order_relaxed) || m_Description.read == nullptr)
    {
        std::copy(m_InBuffer, m_InBuffer + floats, m_OutBuffer);
        m_CPUUsage.store(0.0f, std::memory_order_relaxed);
    }
    else
    {
        // Timing starts after the inputs have been pulled, so the figure covers this unit's
        // callback alone and not the tree below it.
        const auto start = std::chrono::steady_clock::now();
        m_Description.read(&m_State, m_InBuffer, m_OutBuffer, frames, channels, channels);
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The time the block lasts when played: 1024 frames at 48000 are about 21.3 ms, so a
        // callback that takes 2.13 ms reads as 10 percent.
        const double block = double(frames) / double(m_System->m_SampleRate > 0 ? m_System->m_SampleRate : 48000);
        m_CPUUsage.store(float(100.0 * spent / block), std::memory_order_relaxed);
    }
    // The gain comes after the callback or copy, so a bypassed unit obeys it too. ChannelGroup
    // uses it on the head unit for volume, mute and pause.
    const float gain = m_Gain.load(std::memory_order_relaxed);
    if (gain != 1.0f)
        for (size_t k = 0; k < floats; ++k)
            m_OutBuffer[k] *= gain;
    return m_OutBuffer;
}

// ---- ChannelGroup ----

ChannelGroup::ChannelGroup(System* system, const char* name)
    : m_System(system)
    , m_Head(nullptr)
    , m_MixTarget(nullptr)
{
    // A null name becomes an empty one, and a long name is cut to fit with room for the
    // terminator.
    std::strncpy(m_Name, name != nullptr ? name : "", sizeof(m_Name) - 1);
    m_Name[sizeof(m_Name) - 1] = 0;
}

ChannelGroup::~ChannelGroup()
{
    KitFree(m_Children);
}

// Takes the group out of its parent's list and cuts its head from the parent's mix target.
// Afterwards the group has no parent and is not heard until addGroup places it again. The caller
// holds the mix lock.
void ChannelGroup::DetachLocked()
{
    if (m_Parent == nullptr)
        return;
    for (int i = 0; i < m_Parent->m_ChildCount; ++i)
        if (m_Parent->m_Children[i] == this)
        {
            RemoveAt(m_Parent->m_Children, m_Parent->m_ChildCount, i);
            break;
        }
    m_Parent->m_MixTarget->DisconnectLocked(m_Head);
    m_Parent = nullptr;
}

Result ChannelGroup::release()
{
    // The master group belongs to the system. init makes it and close destroys it, so the program
    // may not.
    if (this == m_System->m_MasterGroup)
        return kErrInvalidHandle;
    {
        ScopedMix lock(m_System);
        // Detaching comes first so that the mix can no longer reach this group. Its voices are
        // then handed to the master group, since each keeps a plain pointer to its group that
        // would otherwise dangle.
        DetachLocked();
        for (int i = 0; i < m_System->m_VoiceCount; ++i)
            if (m_System->m_Voices[i]->m_Group == this)
                m_System->m_Voices[i]->m_Group = m_System->m_MasterGroup;
        // Children fall back to the master group, as the kit keeps every group playing.
        while (m_ChildCount > 0)
        {
            // addGroup detaches the child from this group before it does anything that can fail.
            // The count therefore falls on every pass and the loop ends. With no master group,
            // after close, the children are simply cut loose.
            if (m_System->m_MasterGroup != nullptr)
                m_System->m_MasterGroup->addGroup(m_Children[0]);
            else
                m_Children[0]->DetachLocked();
        }
    }
    DSP* head = m_Head;
    DSP* target = m_MixTarget;
    // The head is already cut from the parent, so this only unlinks it from the unit below.
    // Releasing the mix target then cuts the lower end, and the program's units in between stay
    // linked to one another.
    head->remove();
    // Units the program added stay its own; only the group's two are released.
    target->release();
    head->release();
    KitDelete(this);
    return kOK;
}

// Moves the group under this one, leaving its old parent if it had one, so a group has at most one
// parent. If a step after the detach fails, the group stays without a parent.
Result ChannelGroup::addGroup(ChannelGroup* group)
{
    if (group == nullptr || group == this || group->m_System != m_System || group == m_System->m_MasterGroup)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    // Walks from this group up to the root. A group that is already above this one cannot go below
    // it: if A holds B, B.addGroup(A) is refused.
    for (ChannelGroup* up = this; up != nullptr; up = up->m_Parent)
        if (up == group)
            return kErrInvalidParam;
    group->DetachLocked();
    if (!Append(m_Children, m_ChildCount, m_ChildCapacity, group))
        return kErrMemory;
    const Result result = m_MixTarget->addInput(group->m_Head, nullptr);
    if (result != kOK)
    {
        // The group was appended last, so lowering the count takes it back out and the list again
        // matches the links between the units.
        --m_ChildCount;
        return result;
    }
    group->m_Parent = this;
    return kOK;
}

// Splices the unit in directly below the head, so the newest unit runs after those added earlier
// and before the group's gain. Adding A and then B gives mix target, A, B, head. The connection
// returned is the one from the new unit to the head.
Result ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    if (dsp == nullptr || dsp->m_System != m_System || dsp == m_Head || dsp == m_MixTarget)
        return kErrInvalidParam;
    ScopedMix lock(m_System);
    if (m_Head->m_InputCount == 0)
        return kErrInternal;
    DSP* below = m_Head->m_Inputs[0]->m_Input;
    // The old link has to go before the new ones are made, or the unspliced sound would reach the
    // head alongside the processed one. The lock is held throughout, so the mix never sees the
    // gap.
    m_Head->DisconnectLocked(below);
    Result result = dsp->addInput(below, nullptr);
    if (result == kOK)
        result = m_Head->addInput(dsp, connection);
    if (result != kOK)
    {
        // Puts the chain back as it was: the half-made link goes and the head is fed directly
        // again.
        dsp->DisconnectLocked(below);
        m_Head->addInput(below, nullptr);
    }
    return result;
}

Result ChannelGroup::getDSPHead(DSP** dsp)
{
    if (dsp == nullptr)
        return kErrInvalidParam;
    *dsp = m_Head;
    return kOK;
}

// Mute and pause both force the gain to zero without touching m_Volume. A group at 0.5 goes to 0
// when paused and returns to 0.5 once it is neither paused nor muted.
void ChannelGroup::ApplyGain()
{
    m_Head->m_Gain.store(m_Paused || m_Mute ? 0.0f : m_Volume, std::memory_order_relaxed);
}

Result ChannelGroup::setVolume(float volume)
{
    m_Volume = volume;
    ApplyGain();
    return kOK;
}

Result ChannelGroup::setMute(bool mute)
{
    m_Mute = mute;
    ApplyGain();
    return kOK;
}

Result ChannelGroup::getMute(bool* mute)
{
    if (mute == nullptr)
        return kErrInvalidParam;
    *mute = m_Mute;
    return kOK;
}

Result ChannelGroup::setAudibilityFactor(float factor)
{
    m_Audibility = factor;
    return kOK;
}

Result ChannelGroup::setPitch(float pitch)
{
    m_Pitch = pitch;
    return kOK;
}

Result ChannelGroup::getPitch(float* pitch)
{
    if (pitch == nullptr)
        return kErrInvalidParam;
    *pitch = m_Pitch;
    return kOK;
}

Result ChannelGroup::getVolume(float* volume)
{
    if (volume == nullptr)
        return kErrInvalidParam;
    *volume = m_Volume;
    return kOK;
}

Result ChannelGroup::setPaused(bool paused)
{
    m_Paused = paused;
    // Setting the unchanged volume again makes ApplyGain work out the gain with the new pause
    // state.
    return setVolume(m_Volume);
}

Result ChannelGroup::getPaused(bool* paused)
{
    if (paused == nullptr)
        return kErrInvalidParam;
    *paused = m_Paused;
    return kOK;
}

// The name is cut to fit and always terminated; a length of 1 gives an empty string.
Result ChannelGroup::getName(char* name, int length)
{
    if (name == nullptr || length <= 0)
        return kErrInvalidParam;
    std::strncpy(name, m_Name, size_t(length) - 1);
    name[length - 1] = 0;
    return kOK;
}

// Gives null for the master group and for a group that has been detached.
Result ChannelGroup::getParentGroup(ChannelGroup** group)
{
    if (group == nullptr)
        return kErrInvalidParam;
    *group = m_Parent;
    return kOK;
}

Result ChannelGroup::getNumGroups(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    *count = m_ChildCount;
    return kOK;
}

Result ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    if (group == nullptr || index < 0 || index >= m_ChildCount)
        return kErrInvalidParam;
    *group = m_Children[index];
    return kOK;
}

// ---- System ----

Result System_Create(System** system)
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = KitNew<System>();
    if (*system == nullptr)
        return kErrMemory;
    // Counted only once the object exists. System::release takes it off again, and until then
    // Memory_Initialize is refused.
    ++s_SystemCount;
    return kOK;
}

System::System()
    : m_MixLock(new std::recursive_mutex)
{
}

System::~System()
{
    // The cast back to the real type is needed here, since deleting through an untyped pointer
    // would not run the mutex's destructor. It pairs with the plain new in the constructor,
    // outside the kit's heap.
    delete &MixLock(m_MixLock);
}

void System::LockMix()
{
    MixLock(m_MixLock).lock();
}

void System::UnlockMix()
{
    MixLock(m_MixLock).unlock();
}

Result System::release()
{
    // The loader stops before close takes down the voices and units. close returns at once if the
    // system was never started, so release works in either state.
    StopLoader();
    close();
    // The list of voices that ended in the mix, emptied by close's update, goes with the system.
    DeliverEndedVoices();
    KitFree(m_EndedVoices);
    m_EndedVoices = nullptr;
    m_EndedCapacity = 0;
    KitFree(m_Tap);
    m_Tap = nullptr;
    // Reverbs not released by their owners go with the system.
    while (m_ReverbCount > 0)
        m_Reverbs[m_ReverbCount - 1]->release();
    KitFree(m_Reverbs);
    m_Reverbs = nullptr;
    m_ReverbCapacity = 0;
    KitFree(m_SendBuffer);
    m_SendBuffer = m_VoiceScratch = nullptr;
    m_SendFloats = 0;
    // The output goes only after close has stopped it.
    delete m_Output;
    m_Output = nullptr;
    --s_SystemCount;
    KitDelete(this);
    return kOK;
}

SoundOutput* System::MakeOutput(int type)
{
    // The writer replaces every other output while the variable names a file.
    const char* wav = std::getenv("ORVEX_AUDIO_WAV");
    // The stepped output is tested before the variable, so asking for it by type wins even while a
    // file is named.
    if (type == kOutputStepped)
        return CreateSteppedOutput();
    // An empty variable counts as unset.
    if (wav != nullptr && wav[0] != 0)
        return CreateWavWriterOutput(wav);
    if (type == kOutputNoSound)
        return CreateNoSoundOutput();
    return CreateDeviceOutput();
}

// Drops the output built for the earlier type. The next getOutput, getNumDrivers or init builds
// one for the new type, so an output that nobody asks about is not opened here.
Result System::setOutput(int output)
{
    ORVEX_KIT_INJECT("setOutput")
    if (m_Initialized)
        return kErrInitialized;
    if (output < kOutputAutodetect || output > kOutputStepped)
        return kErrInvalidParam;
    m_OutputType = output;
    delete m_Output;
    m_Output = nullptr;
    return kOK;
}

// Builds the output on first use and reports the type of the object actually made, which can
// differ from the type set when a file is named in the environment.
Result System::getOutput(int* output)
{
    if (output == nullptr)
        return kErrInvalidParam;
    if (m_Output == nullptr)
        m_Output = MakeOutput(m_OutputType);
    *output = m_Output->GetType();
    return kOK;
}

Result System::getNumDrivers(int* count)
{
    ORVEX_KIT_INJECT("getNumDrivers")
    if (count == nullptr)
        return kErrInvalidParam;
    if (m_Output == nullptr)
        m_Output = MakeOutput(m_OutputType);
    *count = m_Output->GetNumDrivers();
    return kOK;
}

Result System::getDriverInfo(int id, char* name, int nameLength, void* guid)
{
    int count = 0;
    // This call also creates m_Output, which the name lookup below relies on. If it fails, count
    // stays 0 and every id is refused, so the lookup is not reached without an output.
    getNumDrivers(&count);
    if (id < 0 || id >= count)
        return kErrInvalidParam;
    if (name != nullptr && nameLength > 0)
    {
        const std::string driverName = m_Output->GetDriverName(id);
        std::strncpy(name, driverName.c_str(), size_t(nameLength) - 1);
        name[nameLength - 1] = 0;
    }
    if (guid != nullptr)
        std::memset(guid, 0, 16);
    return kOK;
}

Result System::getDriverCaps(int id, unsigned* caps, int* controlPanelOutputRate, int* speakerMode)
{
    ORVEX_KIT_INJECT("getDriverCaps")
    int count = 0;
    // With a count of 0 any id from 0 up is accepted and the speaker mode is given as 2, without
    // asking the output. With real drivers the id has to be in the list.
    getNumDrivers(&count);
    // The no-sound output answers for its one pretend device.
    if (id < 0 || (count > 0 && id >= count))
        return kErrInvalidParam;
    if (caps != nullptr)
        *caps = 0;
    if (controlPanelOutputRate != nullptr)
        *controlPanelOutputRate = 0;
    if (speakerMode != nullptr)
        *speakerMode = count > 0 ? m_Output->GetDriverSpeakerMode(id) : 2;
    return kOK;
}

Result System::getDriver(int* driver)
{
    ORVEX_KIT_INJECT("getDriver")
    if (driver == nullptr)
        return kErrInvalidParam;
    *driver = m_Driver;
    return kOK;
}

Result System::setDriver(int driver)
{
    ORVEX_KIT_INJECT("setDriver")
    int count = 0;
    getNumDrivers(&count);
    if (driver < 0 || (count > 0 && driver >= count))
        return kErrInvalidParam;
    m_Driver = driver;
    // Before init the choice is only remembered, and init passes it to Start. On a running system
    // the output is stopped and started on the new driver, and the caller gets the result of that
    // start.
    if (!m_Initialized)
        return kOK;
    m_Output->Stop();
    return m_Output->Start(*this, m_Driver);
}

// Also resets the number of output channels to match the mode, replacing a count given to
// setSoftwareFormat earlier. A caller that wants its own count sets the format after the mode.
Result System::setSpeakerMode(int speakerMode)
{
    ORVEX_KIT_INJECT("setSpeakerMode")
    if (m_Initialized)
        return kErrInitialized;
    if (speakerMode < 0 || speakerMode > 7)
        return kErrInvalidParam;
    m_SpeakerMode = speakerMode;
    m_OutputChannels = SpeakerModeChannels(speakerMode);
    return kOK;
}

Result System::getSpeakerMode(int* speakerMode)
{
    if (speakerMode == nullptr)
        return kErrInvalidParam;
    *speakerMode = m_SpeakerMode;
    return kOK;
}

// The length is in frames and is what one MixBlock call produces. It is fixed while running
// because the block and the clock step are both worked out from it.
Result System::setDSPBufferSize(unsigned bufferLength, int numBuffers)
{
    ORVEX_KIT_INJECT("setDSPBufferSize")
    if (m_Initialized)
        return kErrInitialized;
    if (bufferLength == 0 || bufferLength > 16384 || numBuffers < 2 || numBuffers > 16)
        return kErrInvalidParam;
    m_BufferLength = bufferLength;
    m_NumBuffers = numBuffers;
    return kOK;
}

Result System::getDSPBufferSize(unsigned* bufferLength, int* numBuffers)
{
    ORVEX_KIT_INJECT("getDSPBufferSize")
    if (bufferLength != nullptr)
        *bufferLength = m_BufferLength;
    if (numBuffers != nullptr)
        *numBuffers = m_NumBuffers;
    return kOK;
}

Result System::setSoftwareFormat(int sampleRate, int format, int numOutputChannels, int maxInputChannels,
                                 int resampleMethod)
{
    ORVEX_KIT_INJECT("setSoftwareFormat")
    if (m_Initialized)
        return kErrInitialized;
    // Everything is checked before anything is stored, so a refused call leaves the earlier format
    // whole. The lower limit on the rate also keeps it from being zero where MixBlock divides by
    // it.
    if (sampleRate < 8000 || sampleRate > 192000 || numOutputChannels < 0 || numOutputChannels > 8 ||
        maxInputChannels < 0 || maxInputChannels > 16)
        return kErrInvalidParam;
    m_SampleRate = sampleRate;
    m_Format = format;
    m_MaxInputChannels = maxInputChannels;
    m_Resampler = resampleMethod;
    // 0 output channels leaves them to the speaker mode.
    m_OutputChannels = numOutputChannels != 0 ? numOutputChannels : SpeakerModeChannels(m_SpeakerMode);
    return kOK;
}

Result System::getSoftwareFormat(int* sampleRate, int* format, int* numOutputChannels, int* maxInputChannels,
                                 int* resampleMethod, int* bits)
{
    ORVEX_KIT_INJECT("getSoftwareFormat")
    if (sampleRate != nullptr)
        *sampleRate = m_SampleRate;
    if (format != nullptr)
        *format = m_Format;
    if (numOutputChannels != nullptr)
        *numOutputChannels = m_OutputChannels;
    if (maxInputChannels != nullptr)
        *maxInputChannels = m_MaxInputChannels;
    if (resampleMethod != nullptr)
        *resampleMethod = m_Resampler;
    // The units mix in 32-bit floats whatever format is set, so this does not follow m_Format.
    if (bits != nullptr)
        *bits = 32;
    return kOK;
}

Result System::setSoftwareChannels(int count)
{
    if (m_Initialized)
        return kErrInitialized;
    if (count < 0 || count > 4096)
        return kErrInvalidParam;
    m_SoftwareChannels = count;
    return kOK;
}

Result System::getSoftwareChannels(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    *count = m_SoftwareChannels;
    return kOK;
}

// Unlike the mixer's format, this may also be changed after init. The size means nothing without
// its unit, so the two are stored together.
Result System::setStreamBufferSize(unsigned size, unsigned unit)
{
    ORVEX_KIT_INJECT("setStreamBufferSize")
    if (size == 0 || (unit != kTimeUnitMS && unit != kTimeUnitPCM && unit != kTimeUnitRawBytes))
        return kErrInvalidParam;
    m_StreamBufferSize = size;
    m_StreamBufferUnit = unit;
    return kOK;
}

Result System::getStreamBufferSize(unsigned* size, unsigned* unit)
{
    if (size != nullptr)
        *size = m_StreamBufferSize;
    if (unit != nullptr)
        *unit = m_StreamBufferUnit;
    return kOK;
}

Result System::setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read,
                             FileSeekCallback seek, int blockAlign)
{
    if (m_Initialized)
        return kErrInitialized;
    m_FileOpen = open;
    m_FileClose = close;
    m_FileRead = read;
    m_FileSeek = seek;
    return kOK;
}

Result System::setCallback(SystemCallback callback)
{
    m_Callback = callback;
    return kOK;
}

Result System::set3DRolloffCallback(RolloffCallback callback)
{
    m_RolloffCallback = callback;
    return kOK;
}

Result System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    // The Doppler and rolloff scales may be zero, but the distance factor has to be above it.
    if (dopplerScale < 0 || distanceFactor <= 0 || rolloffScale < 0)
        return kErrInvalidParam;
    m_DopplerScale = dopplerScale;
    m_DistanceFactor = distanceFactor;
    m_RolloffScale = rolloffScale;
    return kOK;
}

Result System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    if (dopplerScale != nullptr)
        *dopplerScale = m_DopplerScale;
    if (distanceFactor != nullptr)
        *distanceFactor = m_DistanceFactor;
    if (rolloffScale != nullptr)
        *rolloffScale = m_RolloffScale;
    return kOK;
}

Result System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                       const Vector* forward, const Vector* up)
{
    // There is one listener, number 0.
    if (listener != 0)
        return kErrInvalidParam;
    // The lock makes the vectors change as a set, so code that reads them under it does not see a
    // new position with an old direction. A null pointer leaves that vector as it was.
    ScopedMix lock(this);
    if (position != nullptr)
        m_ListenerPosition = *position;
    if (velocity != nullptr)
        m_ListenerVelocity = *velocity;
    if (forward != nullptr)
        m_ListenerForward = *forward;
    if (up != nullptr)
        m_ListenerUp = *up;
    return kOK;
}

Result System::get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up)
{
    if (listener != 0)
        return kErrInvalidParam;
    ScopedMix lock(this);
    if (position != nullptr)
        *position = m_ListenerPosition;
    if (velocity != nullptr)
        *velocity = m_ListenerVelocity;
    if (forward != nullptr)
        *forward = m_ListenerForward;
    if (up != nullptr)
        *up = m_ListenerUp;
    return kOK;
}

Result System::init(int maxChannels, unsigned flags, void* extraDriverData)
{
    ORVEX_KIT_INJECT("init")
    if (m_Initialized)
        return kErrInitialized;
    if (maxChannels < 0 || maxChannels > 4095)
        return kErrInvalidParam;
    // There is no network profiler: nothing listens for peers.
    if ((flags & kInitEnableProfile) != 0)
        return kErrNetSocketError;
    // An output built by an earlier getOutput or getNumDrivers call is kept, so the driver ids the
    // program has seen still refer to the same object.
    if (m_Output == nullptr)
        m_Output = MakeOutput(m_OutputType);
    m_MaxChannels = maxChannels;
    DSPDescription top = PlainDescription("Output");
    m_Top = KitNew<DSP>(this, top);
    m_MasterGroup = KitNew<ChannelGroup>(this, "master");
    if (m_Top == nullptr || m_MasterGroup == nullptr)
        return kErrMemory;
    m_MasterGroup->m_Head = KitNew<DSP>(this, PlainDescription("ChannelGroup"));
    m_MasterGroup->m_MixTarget = KitNew<DSP>(this, PlainDescription("ChannelGroup mix"));
    if (m_MasterGroup->m_Head == nullptr || m_MasterGroup->m_MixTarget == nullptr)
        return kErrMemory;
    // Links the chain from the bottom up: the mix target plays into the master head and the head
    // into the top unit. Other groups later join at the master's mix target.
    m_MasterGroup->m_Head->addInput(m_MasterGroup->m_MixTarget, nullptr);
    m_MasterGroup->m_MixTarget->m_VoiceGroup = m_MasterGroup;
    m_Top->addInput(m_MasterGroup->m_Head, nullptr);
    m_MixTick = 0;
    m_DSPClock.store(0);
    // Set before the output starts, because close returns early on a system that is not
    // initialized. The failure path below relies on it to take the new units down again.
    m_Initialized = true;
    const Result result = m_Output->Start(*this, m_Driver);
    if (result != kOK)
    {
        close();
        return result;
    }
    // Device changes before start belong to the old list.
    m_Output->PollDriverListChanged();
    return kOK;
}

Result System::close()
{
    if (!m_Initialized)
        return kOK;
    // The output stops first, since it is what asks for blocks, and the voices and units it draws
    // on are taken apart next.
    m_Output->Stop();
    // Every voice ends with the mixer; their owners hear of it as from stop.
    while (m_VoiceCount > 0)
        m_Voices[m_VoiceCount - 1]->stop();
    {
        // The voice list goes with the mixer; a later init grows a new one.
        ScopedMix lock(this);
        KitFree(m_Voices);
        m_Voices = nullptr;
        m_VoiceCapacity = 0;
    }
    // Has to run while m_Initialized is still true, because update returns early otherwise. It
    // tells the owners about the voices just stopped.
    update();
    m_Initialized = false;
    ChannelGroup* master = m_MasterGroup;
    // Cleared before the teardown so that a group the program releases from now on detaches its
    // children and does not hand them to a master group that is going away.
    m_MasterGroup = nullptr;
    if (master != nullptr)
    {
        {
            ScopedMix lock(this);
            // The program's groups are cut off but not deleted. They are still its objects, and it
            // has to release them itself.
            while (master->m_ChildCount > 0)
                master->m_Children[0]->DetachLocked();
        }
        // The master group's units the program added stay the program's.
        master->m_Head->remove();
        // By now the head is unlinked, so releasing the mix target cuts the last tie between the
        // program's units and the master group.
        master->m_MixTarget->release();
        master->m_Head->release();
        KitDelete(master);
    }
    if (m_Top != nullptr)
        m_Top->release();
    m_Top = nullptr;
    // Reverbs outlive a close as their owners' objects; the send they read goes with the mixer.
    if (m_ReverbSend != nullptr)
        m_ReverbSend->release();
    m_ReverbSend = nullptr;
    m_ReverbHeard = false;
    return kOK;
}

// The program calls this to have its callbacks run and the voices and reverbs placed. Between
// calls the mix goes on with the last placement.
Result System::update()
{
    // A kit that did not start has nothing to deliver.
    if (!m_Initialized)
        return kOK;
    // The poll comes first in the condition, so a device change is taken up even with no callback
    // installed and is not reported later to one set afterwards.
    if (m_Output->PollDriverListChanged() && m_Callback != nullptr)
        m_Callback(this, kSystemCallbackDeviceListChanged, nullptr, nullptr);
    Place3DVoices();
    {
        ScopedMix lock(this);
        PlaceReverbsLocked();
    }
    // Runs after the lock scope above has ended, so this call does not hold the mix lock on entry.
    DeliverEndedVoices();
    return kOK;
}

Result System::getMasterChannelGroup(ChannelGroup** group)
{
    ORVEX_KIT_INJECT("getMasterChannelGroup")
    if (group == nullptr)
        return kErrInvalidParam;
    if (!m_Initialized)
        return kErrUninitialized;
    *group = m_MasterGroup;
    return kOK;
}

// Makes the head and mix target pair, links them and places the group under the master. The caller
// owns the group and ends it with release.
Result System::createChannelGroup(const char* name, ChannelGroup** group)
{
    ORVEX_KIT_INJECT("createChannelGroup")
    if (group == nullptr)
        return kErrInvalidParam;
    if (!m_Initialized)
        return kErrUninitialized;
    ChannelGroup* made = KitNew<ChannelGroup>(this, name);
    if (made == nullptr)
        return kErrMemory;
    made->m_Head = KitNew<DSP>(this, PlainDescription("ChannelGroup"));
    made->m_MixTarget = KitNew<DSP>(this, PlainDescription("ChannelGroup mix"));
    if (made->m_Head == nullptr || made->m_MixTarget == nullptr)
    {
        KitDelete(made->m_Head);
        KitDelete(made->m_MixTarget);
        KitDelete(made);
        return kErrMemory;
    }
    made->m_Head->addInput(made->m_MixTarget, nullptr);
    // The pair is complete before addGroup below makes it reachable from the top unit, so the mix
    // does not meet a half-built group.
    made->m_MixTarget->m_VoiceGroup = made;
    // A new group plays into the master group.
    m_MasterGroup->addGroup(made);
    *group = made;
    return kOK;
}

// The new unit is not linked to anything, so it is not pulled until addDSP or addInput places it.
// On failure the caller's pointer is null, and an error from the create callback is passed on
// unchanged.
Result System::createDSP(const DSPDescription* description, DSP** dsp)
{
    ORVEX_KIT_INJECT("createDSP")
    if (description == nullptr || dsp == nullptr)
        return kErrInvalidParam;
    *dsp = KitNew<DSP>(this, *description);
    if (*dsp == nullptr)
        return kErrMemory;
    if (description->create != nullptr)
    {
        const Result created = description->create(&(*dsp)->m_State);
        if (created != kOK)
        {
            // Nothing was made: the release callback is not owed.
            KitDelete(*dsp);
            *dsp = nullptr;
            return created;
        }
    }
    return kOK;
}

Result System::getDSPClock(unsigned* high, unsigned* low)
{
    // The clock counts frames in 64 bits and is split for the caller: 0x100000005 gives high 1 and
    // low 5. It is read once, so the two halves belong to the same moment.
    const uint64_t clock =
        s_ClockSource != nullptr ? s_ClockSource() : m_DSPClock.load(std::memory_order_acquire);
    if (high != nullptr)
        *high = unsigned(clock >> 32);
    if (low != nullptr)
        *low = unsigned(clock & 0xFFFFFFFFu);
    return kOK;
}

// Only the mix is measured. The other parts are given as zero, and the total equals the mix
// figure.
Result System::getCPUUsage(float* dsp, float* stream, float* geometry, float* update, float* total)
{
    const float usage = m_CPUUsage.load(std::memory_order_relaxed);
    if (dsp != nullptr)
        *dsp = usage;
    if (stream != nullptr)
        *stream = 0;
    if (geometry != nullptr)
        *geometry = 0;
    if (update != nullptr)
        *update = 0;
    if (total != nullptr)
        *total = usage;
    return kOK;
}

Result System::setUserData(void* userData)
{
    m_UserData = userData;
    return kOK;
}

Result System::getUserData(void** userData)
{
    if (userData == nullptr)
        return kErrInvalidParam;
    *userData = m_UserData;
    return kOK;
}

// Fills one block, so out must have room for the buffer length times the output channels: 1024
// frames in stereo need 2048 floats. It takes the mix lock itself.
void System::MixBlock(float* out)
{
    const auto start = std::chrono::steady_clock::now();
    const size_t floats = size_t(m_BufferLength) * size_t(m_OutputChannels);
    {
        ScopedMix lock(this);
        // The tick goes up before the pull, so each block has a new one, starting at 1, and every
        // unit works exactly once for it. With no top unit or no buffer the block is filled with
        // silence and is not left as it was.
        const float* mixed =
            m_Top != nullptr ? m_Top->Pull(++m_MixTick, m_BufferLength, m_OutputChannels) : nullptr;
        if (mixed != nullptr)
            std::copy(mixed, mixed + floats, out);
        else
            std::fill(out, out + floats, 0.0f);
        // Comes after the copy because it takes the finished block from out.
        KeepOutputLocked(out, m_BufferLength);
        // The clock moves on only after the pull: the first 1024-frame block is mixed at 0 and
        // leaves 1024 behind. Changing it under the lock makes the separate load and store enough.
        m_DSPClock.store(m_DSPClock.load(std::memory_order_relaxed) + m_BufferLength,
                         std::memory_order_release);
    }
    // The start was taken before the lock, so time spent waiting for another thread to let go of
    // it counts as load too.
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double block = double(m_BufferLength) / double(m_SampleRate);
    m_CPUUsage.store(float(100.0 * spent / block), std::memory_order_relaxed);
}
} // namespace FMOD
