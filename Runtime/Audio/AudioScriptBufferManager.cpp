/*
 * Runs managed audio callbacks on native sample blocks: scripts that fill a clip's samples or
 * follow its position, and scripts that filter a block in the mixer. AudioScriptBufferManager owns
 * two pinned managed float arrays, which callers borrow under that array's mutex and keep until
 * the script has returned and its samples are copied out. A call attaches the current thread when
 * needed, sets the array's length to the block size, invokes the script and copies the result
 * back. If the script throws, the exception is logged and its output is dropped.
 */
#include "Runtime/Audio/AudioScriptBufferManager.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace
{
// Both mutexes, the filter one first, so that no callback uses an array while it is replaced.
struct BothLocks
{
    explicit BothLocks(AudioScriptBufferManager& manager)
        : m(manager)
    {
        m.m_DSPFilterArrayMutex.Lock();
        m.m_PCMReadArrayMutex.Lock();
    }
    ~BothLocks()
    {
        m.m_PCMReadArrayMutex.Unlock();
        m.m_DSPFilterArrayMutex.Unlock();
    }
    AudioScriptBufferManager& m;
};

// The handle is pinned (the true argument), so the collector doesn't move the array and raw
// element pointers stay valid until FreeArray. Without a domain the result is null and the handle
// is left untouched; a failed allocation sets it to 0.
MonoArray* NewFloatArray(size_t length, unsigned& handle)
{
    MonoDomain* domain = mono_domain_get();
    if (domain == nullptr)
        return nullptr;
    MonoArray* array = mono_array_new(domain, mono_get_single_class(), uintptr_t(length));
    handle = array != nullptr ? mono_gchandle_new(reinterpret_cast<MonoObject*>(array), true) : 0;
    return array;
}

void FreeArray(MonoArray*& array, unsigned& handle, size_t capacity)
{
    if (array == nullptr)
        return;
    // GetArray may have shortened the length word. The allocated size is put back before the
    // handle goes, because the runtime works out an array's size from that word.
    SetAudioScriptArrayLength(array, capacity);
    mono_gchandle_free(handle);
    array = nullptr;
    handle = 0;
}

// Attaches a kit thread to the domain for the managed call; the main thread needs none.
struct ScopedScriptingThread
{
    explicit ScopedScriptingThread(MonoDomain* domain)
    {
        if (!Thread::CurrentThreadIsMainThread())
        {
            attached = AttachScriptingThread(domain);
            // A default ThreadID means that attaching failed. Callers must test usable before they
            // touch managed objects; the destructor then has nothing to detach.
            usable = attached != ThreadID();
        }
    }
    ~ScopedScriptingThread()
    {
        if (attached != ThreadID())
            DetachScriptingThread(attached);
    }
    ThreadID attached = ThreadID();
    bool usable = true;
};

const char kFilterSourcePath[] = "Runtime/Audio/AudioCustomFilter";
} // namespace

// The pointer holds only while the array stays pinned and isn't replaced, so users keep the
// matching mutex for as long as they use it.
float* AudioScriptArrayElements(MonoArray* array)
{
    return reinterpret_cast<float*>(reinterpret_cast<char*>(array) + g_ScriptingObjectLayout.arrayData);
}

// Rewrites the length in place without moving, clearing or reallocating elements. The length must
// not exceed what was allocated, or managed bounds checks would let a script run past the end.
void SetAudioScriptArrayLength(MonoArray* array, size_t length)
{
    // The runtime's length word is pointer-sized.
    *reinterpret_cast<uintptr_t*>(reinterpret_cast<char*>(array) + g_ScriptingObjectLayout.arrayLength) = length;
}

// ---- the buffer manager ----

AudioScriptBufferManager::AudioScriptBufferManager(unsigned dspBufferLength, int channels)
    : m_DSPFilterArrayOrigLength(size_t(dspBufferLength) * size_t(channels > 0 ? channels : 2))
{
    // The initializer above has already set the filter capacity that this call allocates: 1024
    // frames of 2 channels make 2048 floats, and a channel count of 0 or less counts as 2.
    Init();
}

AudioScriptBufferManager::~AudioScriptBufferManager()
{
    Cleanup();
}

void AudioScriptBufferManager::Init()
{
    BothLocks lock(*this);
    m_PCMReadArray = NewFloatArray(m_PCMReadArrayOrigLength, m_PCMReadArrayGCHandle);
    m_DSPFilterArray = NewFloatArray(m_DSPFilterArrayOrigLength, m_DSPFilterArrayGCHandle);
}

void AudioScriptBufferManager::Cleanup()
{
    // Also waits for a script call that is still using either array, since such a call holds one
    // of the mutexes throughout.
    BothLocks lock(*this);
    FreeArray(m_PCMReadArray, m_PCMReadArrayGCHandle, m_PCMReadArrayOrigLength);
    FreeArray(m_DSPFilterArray, m_DSPFilterArrayGCHandle, m_DSPFilterArrayOrigLength);
}

void AudioScriptBufferManager::DidReloadDomain()
{
    // The locks are dropped between the two calls. A callback that gets in there finds a null
    // array and skips its script.
    Cleanup();
    Init();
}

namespace
{
// Lends out the manager's array with its length set to count, and returns the length it had
// before, or 0 if there was no array. A capacity of 2048 serves a block of 1024 by shortening the
// length word alone, and a later block of 2048 needs no allocation. Callers must test array, not
// the returned length, because a failed growth gives null with a non-zero result.
size_t GetArray(AudioScriptBufferManager& manager, MonoArray*& own, unsigned& handle, size_t& capacity, size_t count,
                MonoArray*& array, bool filterLockHeld)
{
    if (own == nullptr)
    {
        array = nullptr;
        return 0;
    }
    size_t before = *reinterpret_cast<uintptr_t*>(reinterpret_cast<char*>(own) + g_ScriptingObjectLayout.arrayLength);
    if (count > capacity)
    {
        // A block past the capacity grows the array under both mutexes (the caller holds one).
        if (filterLockHeld)
            manager.m_PCMReadArrayMutex.Lock();
        else
        {
            // Taking the filter mutex while holding the PCM one would reverse the order used by
            // BothLocks and could deadlock, so the PCM mutex is given up first and taken again
            // second. Another thread may replace the array in that gap; own, handle and capacity
            // are references to the members, so the code below sees their current values.
            manager.m_PCMReadArrayMutex.Unlock();
            manager.m_DSPFilterArrayMutex.Lock();
            manager.m_PCMReadArrayMutex.Lock();
        }
        FreeArray(own, handle, capacity);
        own = NewFloatArray(count, handle);
        // The larger size is stored in the member, so an Init after a domain reload allocates the
        // grown size again. The old samples aren't carried over.
        capacity = own != nullptr ? count : 0;
        if (filterLockHeld)
            manager.m_PCMReadArrayMutex.Unlock();
        else
            manager.m_DSPFilterArrayMutex.Unlock();
    }
    // A new array already has the length asked for.
    if (own != nullptr && count <= capacity)
        SetAudioScriptArrayLength(own, count);
    array = own;
    return before;
}
} // namespace

// The caller must already hold m_DSPFilterArrayMutex and keep it while using the array; the true
// argument tells GetArray so.
size_t AudioScriptBufferManager::GetDSPFilterArray(size_t count, MonoArray*& array)
{
    return GetArray(*this, m_DSPFilterArray, m_DSPFilterArrayGCHandle, m_DSPFilterArrayOrigLength, count, array, true);
}

// The caller must already hold m_PCMReadArrayMutex. Growing releases it for a moment, so nothing
// read from the array earlier may be relied on afterwards.
size_t AudioScriptBufferManager::GetPCMReadArray(size_t count, MonoArray*& array)
{
    return GetArray(*this, m_PCMReadArray, m_PCMReadArrayGCHandle, m_PCMReadArrayOrigLength, count, array, false);
}

// ---- script-fed clips ----

void AudioScriptCallbacksForClip(AudioClip& clip, MonoDomain*& domain, MonoMethod*& reader, MonoMethod*& position)
{
    // Set even for a clip without a scripting object; reader and position then keep whatever the
    // caller put in them.
    domain = mono_domain_get();
    if (clip.GetCachedScriptingObject() == nullptr)
        return;
    reader = mono_orvex_find_method("OrvexEngine.dll", "OrvexEngine", "AudioClip", "InvokePCMReaderCallback_Internal");
    position =
        mono_orvex_find_method("OrvexEngine.dll", "OrvexEngine", "AudioClip", "InvokePCMSetPositionCallback_Internal");
}

void RunScriptPCMRead(AudioClip& clip, float* data, size_t count)
{
    AudioClip::LegacyData* legacy = clip.GetLegacyData();
    AudioManager* audio = GetAudioManagerPtr();
    if (legacy == nullptr || legacy->m_PCMReaderMethod == nullptr || audio == nullptr ||
        clip.GetCachedScriptingObject() == nullptr)
        return;
    // Declared before the lock is taken, so the thread is detached only after the mutex has been
    // released.
    ScopedScriptingThread thread(legacy->m_ScriptDomain);
    if (!thread.usable)
        return;
    AudioScriptBufferManager& buffers = audio->GetScriptBufferManager();
    // Held across the script call and the copy, because script-fed clips share this one array;
    // their read callbacks therefore run one at a time.
    buffers.m_PCMReadArrayMutex.Lock();
    MonoArray* array = nullptr;
    buffers.GetPCMReadArray(count, array);
    if (array != nullptr)
    {
        ScriptingInvocation invocation(legacy->m_PCMReaderMethod);
        invocation.target = clip.GetCachedScriptingObject();
        invocation.logContextInstanceID = clip.GetInstanceID();
        invocation.argumentList.AddArray(array);
        invocation.logsExceptions = false;
        MonoException* exception = nullptr;
        invocation.Invoke(&exception);
        // Exceptions are logged here against the clip, as the invocation's own logging is off.
        // After an exception, a missing array or an early return, data keeps what the caller had
        // in it.
        if (exception != nullptr)
            Scripting::LogException(exception, clip.GetInstanceID(), std::string());
        else
            std::memcpy(data, AudioScriptArrayElements(array), count * sizeof(float));
    }
    buffers.m_PCMReadArrayMutex.Unlock();
}

void RunScriptPCMSetPosition(AudioClip& clip, int position)
{
    AudioClip::LegacyData* legacy = clip.GetLegacyData();
    if (legacy == nullptr || legacy->m_PCMSetPositionMethod == nullptr || clip.GetCachedScriptingObject() == nullptr)
        return;
    // Needs the same attachment as a read, but no array and so no mutex.
    ScopedScriptingThread thread(legacy->m_ScriptDomain);
    if (!thread.usable)
        return;
    ScriptingInvocation invocation(legacy->m_PCMSetPositionMethod);
    invocation.target = clip.GetCachedScriptingObject();
    invocation.logContextInstanceID = clip.GetInstanceID();
    invocation.argumentList.AddInt(position);
    invocation.logsExceptions = false;
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
    if (exception != nullptr)
        Scripting::LogException(exception, clip.GetInstanceID(), std::string());
}

// ---- script filters ----

AudioCustomFilter::AudioCustomFilter(VudiDoverezor* behaviour)
    : m_Behaviour(behaviour)
{
    Init();
}

AudioCustomFilter::~AudioCustomFilter()
{
    Cleanup();
}

void AudioCustomFilter::Init()
{
    AudioManager* audio = GetAudioManagerPtr();
    if (m_DSP == nullptr && audio != nullptr && audio->GetFMODSystem() != nullptr)
    {
        FMOD::DSPDescription description{};
        description.read = ReadCallback;
        description.userdata = this;
        const int result = audio->GetFMODSystem()->createDSP(&description, &m_DSP);
        if (result != FMOD::kOK)
        {
            m_DSP = nullptr;
            DebugStringToFile(FormatFMODError(kFilterSourcePath, 68,
                                              "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)", result),
                              0, "", 0, kLogModeError);
        }
        else
        {
            // ReadCallback is static and finds its filter through this pointer, so the filter must
            // outlive the unit.
            m_DSP->setUserData(this);
            // The unit starts bypassed, so creating it doesn't yet put the script into the signal
            // path.
            m_DSP->setBypass(true);
        }
    }
    // Remembered for ReadCallback, which may run on a kit thread and has to attach to this domain.
    // It is set even when no unit could be created.
    m_Domain = mono_domain_get();
}

FMOD::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        Init();
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    if (m_DSP == nullptr)
        return;
    // The source that plays this unit stops it here once sources play filters.
    const int result = m_DSP->release();
    if (result != FMOD::kOK)
        DebugStringToFile(FormatFMODError(kFilterSourcePath, 89, "m_DSP->release()", result), 0, "", 0, kLogModeError);
    // Dropped even if the release failed, so the unit is never released twice and GetOrCreateDSP
    // can make a new one.
    m_DSP = nullptr;
}

// Polls every 10 ms until the running callback clears its flag. Don't call it from the filter's
// own script or while holding m_DSPFilterArrayMutex: the callback couldn't finish, and the wait
// would never end.
void AudioCustomFilter::WaitForScriptCallback()
{
    while (m_InScriptCallback)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int AudioCustomFilter::ReadCallback(FMOD::DSPState* state, float* in, float* out, unsigned length, int inChannels,
                                    int)
{
    void* userData = nullptr;
    if (state == nullptr || state->instance == nullptr || state->instance->getUserData(&userData) != FMOD::kOK)
        return FMOD::kOK;
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    // Length counts frames and the samples are interleaved, so 1024 frames of 2 channels make 2048
    // floats.
    const size_t count = size_t(length) * size_t(inChannels);
    // The kit hands the block in place of the unit: an untouched out buffer passes it on.
    std::memcpy(out, in, count * sizeof(float));
    VudiDoverezor* behaviour = filter != nullptr ? filter->m_Behaviour : nullptr;
    AudioManager* audio = GetAudioManagerPtr();
    // A non-null behaviour also proves that filter is non-null, so filter is used unchecked below.
    // Returning here leaves the input copy in out, and the sound passes unfiltered.
    if (behaviour == nullptr || !behaviour->GetEnabled() || audio == nullptr)
        return FMOD::kOK;
    filter->m_InScriptCallback = true;
    {
        // The inner block makes the thread detach before the flag is cleared, so
        // WaitForScriptCallback can't return while this thread is still attached for the call.
        ScopedScriptingThread thread(filter->m_Domain);
        MonoObject* target = behaviour->GetInstance();
        ScriptingMethodMono method = behaviour->GetMethod(kAudioFilterRead);
        if (thread.usable && target != nullptr && method.method != nullptr)
        {
            AudioScriptBufferManager& buffers = audio->GetScriptBufferManager();
            // Held until the result is copied out: filters share one array, and without the lock
            // another filter's block could overwrite the samples in the middle of the script.
            buffers.m_DSPFilterArrayMutex.Lock();
            MonoArray* array = nullptr;
            buffers.GetDSPFilterArray(count, array);
            if (array != nullptr)
            {
                // The script works in place, receiving the input in this array and leaving its
                // output there; in itself isn't changed.
                std::memcpy(AudioScriptArrayElements(array), in, count * sizeof(float));
                ScriptingInvocation invocation(method);
                invocation.target = target;
                invocation.logContextInstanceID = behaviour->GetInstanceID();
                invocation.argumentList.AddArray(array);
                invocation.argumentList.AddInt(inChannels);
                // One log line a block: ours, against the behaviour.
                invocation.logsExceptions = false;
                MonoException* exception = nullptr;
                invocation.Invoke(&exception);
                // After an exception the array may be half processed, so it isn't copied and out
                // keeps the unfiltered input.
                if (exception != nullptr)
                    Scripting::LogException(exception, behaviour->GetInstanceID(), std::string());
                else
                    std::memcpy(out, AudioScriptArrayElements(array), count * sizeof(float));
            }
            buffers.m_DSPFilterArrayMutex.Unlock();
        }
    }
    filter->m_InScriptCallback = false;
    return FMOD::kOK;
}
