/*
 * Hands out handles to FMOD sounds and moves their instances through three lists: loading, loaded
 * and dispose. Update drives this: it polls loading sounds, starts the channels that waited for
 * them and frees what lies on the dispose list. Dropping the last handle queues a loaded instance,
 * so its memory goes later, in Update or in a flush that calls Update. The lists are circular and
 * intrusive, and a sound's list of linked handles does the work of a reference count. Loops that
 * wait carry a watchdog that ends the process. The functions at the end read sound properties and
 * convert samples between float and PCM.
 */
#include "Runtime/Audio/sound/SoundManager.h"

#include "PlatformDependent/Linux/MachTime/TimeSinceStartup.h"
#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/kinetra/generic/crc32.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// Both texts are hashed into tags, so changing a single character here gives sounds or channels a
// different tag.
const char kSoundInstanceUserDataString[] =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
const char kChannelInstanceUserDataString[] =
    "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";

namespace
{
const char kSoundsSourcePath[] = "Runtime/Audio/sound/SoundManager";

// The table is constant-initialised, so the tags never wait for the animation module.
UInt32 TagOf(const char* text)
{
    // Usual CRC-32 framing: the register starts as all ones and the result is complemented. strlen
    // leaves the terminating zero out of the hash.
    return ~kinetra::crc32_table::Update(0xFFFFFFFFu, text, std::strlen(text));
}

void LogSoundsKitError(int result, const char* call, int line)
{
    DebugStringToFile(FormatFMODError(kSoundsSourcePath, line, call, result), 0, "", 0, kLogModeError);
}
// Evaluates the call once, logs a failure with the call's text and carries on. Control flow does
// not change, so callers set their output variables beforehand to have a usable value after a
// failed call. The do/while wrapper makes it one statement, which lets it stand under an if
// without braces.
#define ORVEX_SOUND_CHECK(call)                                                                              \
    do                                                                                                       \
    {                                                                                                        \
        const int checked = (call);                                                                          \
        if (checked != FMOD::kOK)                                                                            \
            LogSoundsKitError(checked, #call, __LINE__);                                                           \
    } while (0)

FMOD::System* KitSystem()
{
    // Null when there is no audio manager, so users of the result test it before calling into the
    // kit.
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

void UpdateKit()
{
    if (FMOD::System* system = KitSystem())
        system->update();
}

void SleepTenMilliseconds()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
} // namespace

UInt32 SoundInstanceUserDataTag()
{
    // Hashed on the first call and kept for the rest of the run.
    static const UInt32 tag = TagOf(kSoundInstanceUserDataString);
    return tag;
}

UInt32 ChannelInstanceUserDataTag()
{
    static const UInt32 tag = TagOf(kChannelInstanceUserDataString);
    return tag;
}

// Walks from the sentinel back to itself. The sentinel is not counted, and an empty list, whose
// head points to itself, gives 0. The cost grows with the length of the list.
int CountAudioList(const AudioListNode& head)
{
    int count = 0;
    for (const AudioListNode* node = head.next; node != &head; node = node->next)
        ++count;
    return count;
}

SoundManager* GetSoundManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

// ---- watchdog ----

SoundManagerWatchDog::SoundManagerWatchDog()
    : m_Start(GetTimeSinceStartup())
{
}

// Called once per turn of a loop. The limit covers the whole time since the object was built, not
// one turn: built at 100.0 s, a call at 115.0 s still returns and one at 115.5 s ends the process.
// One object shared by two loops gives them one common budget.
void SoundManagerWatchDog::Update(const char* file, int line)
{
    if (GetTimeSinceStartup() - m_Start <= 15.0)
        return;
    char message[512];
    std::snprintf(message, sizeof(message), "Stuck in loop at %s line %d", file, line);
    std::printf("%s\n", message);
    // The text is flushed and logged before exit, so the place of the hang is on record when the
    // process is gone.
    std::fflush(stdout);
    DebugStringToFile(message, 0, file, line, kLogModeError);
    std::exit(1);
}

// ---- handles ----

SoundHandle::SoundHandle(Instance* instance)
{
    Attach(instance);
}

SoundHandle::SoundHandle(const SoundHandle& other)
{
    Attach(other.m_Instance);
}

// The target is read before Detach, because Detach may dispose the old sound, and that deletes
// channels and empties other handles. Self-assignment is skipped, since detaching a sole handle
// would dispose the very sound it is meant to keep.
SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    if (this != &other)
    {
        Instance* instance = other.m_Instance;
        Detach();
        Attach(instance);
    }
    return *this;
}

SoundHandle::~SoundHandle()
{
    Detach();
}

// Linking the node into m_Handles is what keeps the sound in use. A null instance leaves the
// handle empty and unlinked.
void SoundHandle::Attach(Instance* instance)
{
    m_Instance = instance;
    if (instance != nullptr)
        m_Node.InsertBefore(instance->m_Handles);
}

// The node is unlinked before m_Handles is tested, so a sole handle finds the list empty. A sound
// that is still loading stays on its list even without handles, and one already marked disposed is
// not queued twice.
void SoundHandle::Detach()
{
    Instance* instance = m_Instance;
    m_Node.Unlink();
    m_Instance = nullptr;
    // The last handle of a sound whose load has ended hands it to the dispose list.
    if (instance != nullptr && !instance->m_Handles.IsLinked() && !instance->m_Disposed && !instance->Loading())
        instance->m_Manager.DisposeSound(instance);
}

// An empty handle or a failed sound gives an empty channel. The handle passes itself along because
// the instance may point it at a different instance.
SoundChannel SoundHandle::CreateChannel(bool paused)
{
    if (m_Instance == nullptr || m_Instance->m_LoadState == kFailed)
        return SoundChannel();
    return m_Instance->CreateChannel(*this, paused);
}

// ---- instances ----

SoundHandle::Instance::Instance(SoundManager& manager)
    : m_Manager(manager)
    , m_ListNode(this)
    , m_UserData{SoundInstanceUserDataTag(), this, kSoundInstanceUserDataString}
    , m_NextSibling(this)
    , m_PrevSibling(this)
{
}

SoundHandle::Instance::~Instance()
{
    // Takes the instance out of its ring, so no neighbour keeps a pointer to freed memory. For an
    // instance alone in its ring this changes nothing.
    LeaveSiblings();
}

// Puts this instance just before other in the ring. With a ring A, B and C joining before A, C
// gets next A and prev B, then B's next and A's prev become C, giving A, B, C. The old
// m_PrevSibling of other is used twice, so it is overwritten last.
void SoundHandle::Instance::JoinSiblingsBefore(Instance& other)
{
    LeaveSiblings();
    m_NextSibling = &other;
    m_PrevSibling = other.m_PrevSibling;
    other.m_PrevSibling->m_NextSibling = this;
    other.m_PrevSibling = this;
}

void SoundHandle::Instance::LeaveSiblings()
{
    m_PrevSibling->m_NextSibling = m_NextSibling;
    m_NextSibling->m_PrevSibling = m_PrevSibling;
    // Pointing at itself keeps the ring valid, so leaving twice does no harm and a walk from here
    // ends after one step.
    m_NextSibling = m_PrevSibling = this;
}

// Takes the first channel again on each turn instead of stepping along the list, because a stop
// deletes channels under the loop. The loop ends when the list is empty.
void SoundHandle::Instance::StopChannels()
{
    SoundManagerWatchDog dog;
    while (m_Channels.IsLinked())
    {
        ORVEX_SOUND_WATCHDOG(dog);
        SoundChannelInstance* channel = m_Channels.next->Owner<SoundChannelInstance>();
        if (channel->GetFMODChannel() != nullptr)
        {
            // The end report deletes it, which takes it off this list.
            FMOD::Channel* voice = channel->GetFMODChannel();
            // When stop fails, no end report can be counted on, so control falls through to the
            // direct delete and the list still gets shorter.
            if (voice->stop() == FMOD::kOK)
                continue;
        }
        // A voice that never started goes with its sound.
        channel->m_StopRequested = true;
        ORVEX_DELETE(channel, kMemAudio);
    }
}

// Clears the handles that still point here, so their owners find an empty handle rather than a
// pointer to a freed instance. The node is unlinked directly, without Detach, which could start a
// disposal.
void SoundHandle::Instance::EmptyHandles()
{
    SoundManagerWatchDog dog;
    while (m_Handles.IsLinked())
    {
        ORVEX_SOUND_WATCHDOG(dog);
        SoundHandle* handle = m_Handles.next->Owner<SoundHandle>();
        handle->m_Node.Unlink();
        handle->m_Instance = nullptr;
    }
}

void SoundHandle::Instance::Dispose()
{
    // Set before anything is released: Detach tests this flag, so handles dropped by the dying
    // channels do not start a second disposal.
    m_Disposed = true;
    // Keeps m_Handles linked while the channels go. EmptyHandles then clears this handle too, so
    // its destructor has nothing left to do.
    SoundHandle hold(this);
    StopChannels();
    EmptyHandles();
    LeaveSiblings();
    // Inserting before the sentinel appends at the tail. The instance stays allocated until Update
    // finds its load ended and destroys it.
    m_ListNode.InsertBefore(m_Manager.m_Dispose);
}

// Takes at most one step per call: container to sub-sound, sub-sound to loaded, or either to
// failed. A container with sub-sounds thus needs two calls to reach kLoaded, one without them
// needs one. If the open state can't be read, the state stays as it is and a later call tries
// again. Loaded and failed instances pass through unchanged.
void SoundHandle::Instance::UpdateLoadState()
{
    int state = FMOD::kOpenStateReady;
    if (m_LoadState == kLoadingSubSound)
    {
        if (m_Sound->getOpenState(&state, nullptr, nullptr) != FMOD::kOK)
            return;
        if (state == FMOD::kOpenStateReady)
        {
            // The kit is given a pointer into this instance, so the instance has to outlive the
            // sound. DestroyInstance releases the sound before deleting it.
            ORVEX_SOUND_CHECK(m_Sound->setUserData(&m_UserData));
            m_LoadState = kLoaded;
        }
        else if (state == FMOD::kOpenStateError)
            m_LoadState = kFailed;
    }
    else if (m_LoadState == kLoadingContainer)
    {
        if (m_FSB->getOpenState(&state, nullptr, nullptr) != FMOD::kOK)
            return;
        if (state == FMOD::kOpenStateReady)
        {
            ORVEX_SOUND_CHECK(m_FSB->setUserData(&m_UserData));
            int subSounds = 0;
            ORVEX_SOUND_CHECK(m_FSB->getNumSubSounds(&subSounds));
            if (subSounds == 0)
            {
                // The container is itself the sound. Moving the pointer over leaves one owner,
                // which DestroyInstance then releases once.
                m_Sound = m_FSB;
                m_FSB = nullptr;
                m_LoadState = kLoaded;
            }
            else
            {
                // A sub-sound index past the count is refused by the kit (37) and logged.
                const int result = m_FSB->getSubSound(m_SubSoundIndex, &m_Sound);
                if (result == FMOD::kOK)
                    m_LoadState = kLoadingSubSound;
                else
                {
                    LogSoundsKitError(result, "m_FSB->getSubSound(m_SubSoundIndex, &m_Sound)", __LINE__);
                    m_LoadState = kFailed;
                }
            }
        }
        else if (state == FMOD::kOpenStateError)
            m_LoadState = kFailed;
    }
}

// With kOnePerChannel, a sound that already has a channel gets a second instance for the new one,
// and the caller's handle is moved to it. Otherwise the channel belongs to this instance: started
// at once if the sound is loaded, or parked until Update sees the load end.
SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    if (m_LoadState == kFailed || m_Disposed)
        return SoundChannel();
    if ((m_Flags & kOnePerChannel) != 0 && m_Channels.IsLinked())
    {
        // The search for a shareable instance is skipped, as it could return this very instance,
        // which is already taken.
        SoundHandle fresh = m_Manager.GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_ClipPtr, true);
        Instance* other = fresh.GetInstance();
        if (other == nullptr)
            return SoundChannel();
        // Joined to the ring so that DynamicUnload and GetMemoryInfo, given one instance, also
        // reach its duplicates.
        other->JoinSiblingsBefore(*this);
        if (other->m_LoadState == kFailed)
        {
            m_Manager.DisposeSound(other);
            return SoundChannel();
        }
        handle = fresh;
        // Recurses one level at most: the new instance has no channel yet, so the call takes the
        // ordinary path below.
        if (other->m_LoadState == kLoaded)
            return other->CreateChannel(handle, paused);
        // The duplicate is still loading, so its channel waits on the pending list, and on
        // m_Channels so that StopChannels can find it.
        SoundChannelInstance* channel = ORVEX_NEW(SoundChannelInstance, kMemAudio)(SoundHandle(other), paused);
        channel->m_PendingNode.InsertBefore(other->m_PendingChannels);
        channel->m_SoundNode.InsertBefore(other->m_Channels);
        return SoundChannel(channel);
    }
    SoundChannelInstance* channel = ORVEX_NEW(SoundChannelInstance, kMemAudio)(SoundHandle(this), paused);
    if (m_LoadState == kLoaded)
    {
        // Without a voice the channel is deleted and the caller gets an empty one. It joins
        // m_Channels after the start has succeeded.
        if (!m_Manager.StartChannel(*this, *channel))
        {
            ORVEX_DELETE(channel, kMemAudio);
            return SoundChannel();
        }
        channel->m_SoundNode.InsertBefore(m_Channels);
        return SoundChannel(channel);
    }
    channel->m_PendingNode.InsertBefore(m_PendingChannels);
    channel->m_SoundNode.InsertBefore(m_Channels);
    return SoundChannel(channel);
}

// ---- the manager ----

SoundManager::SoundManager()
{
    // The callback is a static function that looks the manager up when it runs, and the destructor
    // must unregister the same function.
    GlobalCallbacks::Get().exitPlayMode.Register(OnExitPlayModeStatic);
}

SoundManager::~SoundManager()
{
    GlobalCallbacks::Get().exitPlayMode.Unregister(OnExitPlayModeStatic);
    // Voices end before their sounds go; their end reports drop their handles.
    SoundManagerWatchDog stopping;
    while (m_ChannelInstances.IsLinked())
    {
        ORVEX_SOUND_WATCHDOG(stopping);
        SoundChannelInstance* channel = m_ChannelInstances.next->Owner<SoundChannelInstance>();
        FMOD::Channel* voice = channel->GetFMODChannel();
        if (voice == nullptr || voice->stop() != FMOD::kOK)
            ORVEX_DELETE(channel, kMemAudio);
    }
    SoundManagerWatchDog dog;
    // Lets running loads finish, since they are not torn down midway. The first pass polls without
    // sleeping, later ones wait ten milliseconds. Update takes finished and failed sounds off
    // m_Loading, which ends the loop.
    for (int pass = 0; m_Loading.IsLinked(); ++pass)
    {
        ORVEX_SOUND_WATCHDOG(dog);
        if (pass > 0)
            SleepTenMilliseconds();
        Update();
        UpdateKit();
    }
    // Disposing moves the front instance to the dispose list, so m_Loaded gets shorter on each
    // turn. This loop shares its 15 seconds with the loading loop above.
    while (m_Loaded.IsLinked())
    {
        ORVEX_SOUND_WATCHDOG(dog);
        DisposeSound(m_Loaded.next->Owner<SoundHandle::Instance>());
    }
    FlushDisposedSounds();
}

// Returns an existing shareable instance with the same resource, sub-sound index and mode, or
// creates one. The search covers m_Loaded, so two quick non-blocking requests for one resource get
// two instances while the first is on m_Loading. Flags and clip are not compared: a shared
// instance keeps those of its first request. An empty handle means there is no audio system or the
// sound could not be created.
SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int subSoundIndex, unsigned mode, unsigned flags,
                                    SampleClip* clip, bool forceNew)
{
    if (!forceNew)
    {
        SoundManagerWatchDog dog;
        for (AudioListNode* node = m_Loaded.next; node != &m_Loaded; node = node->next)
        {
            ORVEX_SOUND_WATCHDOG(dog);
            SoundHandle::Instance* instance = node->Owner<SoundHandle::Instance>();
            // A disposed instance is never handed out again.
            if (!instance->m_Disposed && (instance->m_Flags & SoundHandle::kShareable) != 0 &&
                instance->m_Resource == resource && instance->m_SubSoundIndex == subSoundIndex && instance->m_Mode == mode)
                return SoundHandle(instance);
        }
    }
    FMOD::System* system = KitSystem();
    if (system == nullptr)
        return SoundHandle();
    SoundHandle::Instance* instance = ORVEX_NEW(SoundHandle::Instance, kMemAudio)(*this);
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_LoadState = SoundHandle::kLoadingContainer;
    instance->m_Mode = mode;
    instance->m_Flags = flags;
    instance->m_Resource = resource;
    instance->m_Clip = PPtr<SampleClip>(clip);
    instance->m_ClipPtr = clip;
    const bool blocking = (mode & FMOD::kModeNonBlocking) == 0;
    // A blocking sound skips m_Loading because it is polled further down, before the handle is
    // returned. Update polls the non-blocking ones.
    instance->m_ListNode.InsertBefore(blocking ? m_Loaded : m_Loading);

    // The braces zero every field that is not set below, and cbsize tells the kit which size of
    // structure it is given.
    FMOD::CreateSoundExInfo exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.userdata = &instance->m_UserData;
    exinfo.fileoffset = resource.m_Offset;
    exinfo.length = resource.m_Size;
    exinfo.suggestedsoundtype = blocking ? FMOD::kSoundTypeBank : FMOD::kSoundTypeUnknown;
    int result = system->createSound(resource.m_Source.c_str(), mode, &exinfo, &instance->m_FSB);
    if (result == FMOD::kErrFormat && exinfo.suggestedsoundtype != FMOD::kSoundTypeUnknown)
    {
        // The bank type was a guess to speed up nothing else than the first try: on a format error
        // the kit is asked once more, this time to detect the type itself.
        exinfo.suggestedsoundtype = FMOD::kSoundTypeUnknown;
        result = system->createSound(resource.m_Source.c_str(), mode, &exinfo, &instance->m_FSB);
    }
    if (result != FMOD::kOK)
    {
        char message[1024];
        std::snprintf(message, sizeof(message), "Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                      resource.m_Source.c_str(), FMOD::ResultString(result));
        ErrorString(message);
        // Nothing was opened, so the pointer is cleared to keep DestroyInstance from releasing it.
        instance->m_FSB = nullptr;
        DestroyInstance(instance);
        return SoundHandle();
    }
    if (blocking)
    {
        // Two polls cover the longest path, container to sub-sound to loaded.
        for (int i = 0; i < 2 && instance->Loading(); ++i)
            instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kFailed)
        {
            DestroyInstance(instance);
            return SoundHandle();
        }
    }
    return SoundHandle(instance);
}

// Wraps a sound created elsewhere, or returns the instance that already wraps it, so one FMOD
// sound is not released by two owners. A new instance takes the sound over: destroying the
// instance releases it. The mode is read back from the sound, since LockFrames depends on it.
SoundHandle SoundManager::GetHandleFromFMODSound(FMOD::Sound* sound, unsigned flags, SampleClip* clip)
{
    if (sound == nullptr)
        return SoundHandle();
    SoundManagerWatchDog dog;
    for (AudioListNode* node = m_Loaded.next; node != &m_Loaded; node = node->next)
    {
        ORVEX_SOUND_WATCHDOG(dog);
        SoundHandle::Instance* instance = node->Owner<SoundHandle::Instance>();
        if (!instance->m_Disposed && instance->m_LoadState == SoundHandle::kLoaded && instance->m_Sound == sound)
            return SoundHandle(instance);
    }
    SoundHandle::Instance* instance = ORVEX_NEW(SoundHandle::Instance, kMemAudio)(*this);
    instance->m_Sound = sound;
    instance->m_LoadState = SoundHandle::kLoaded;
    instance->m_Flags = flags;
    instance->m_Clip = PPtr<SampleClip>(clip);
    instance->m_ClipPtr = clip;
    ORVEX_SOUND_CHECK(sound->getMode(&instance->m_Mode));
    instance->m_ListNode.InsertBefore(m_Loaded);
    return SoundHandle(instance);
}

// Creates a sound without the container steps and returns the kit's result code. On failure the
// handle is released, so it does not go on naming its former sound. A passed exinfo has its
// userdata overwritten with a pointer into the instance.
int SoundManager::createSound(const char* name, unsigned mode, FMOD::CreateSoundExInfo* exinfo, SoundHandle& handle,
                              unsigned flags, SampleClip* clip)
{
    FMOD::System* system = KitSystem();
    if (system == nullptr)
    {
        handle.Release();
        return FMOD::kErrUninitialized;
    }
    SoundHandle::Instance* instance = ORVEX_NEW(SoundHandle::Instance, kMemAudio)(*this);
    instance->m_LoadState = SoundHandle::kLoaded;
    instance->m_Flags = flags;
    instance->m_Clip = PPtr<SampleClip>(clip);
    instance->m_ClipPtr = clip;
    instance->m_Mode = mode;
    // A non-blocking instance waits on m_Loading until the next Update moves it to m_Loaded.
    instance->m_ListNode.InsertBefore((mode & FMOD::kModeNonBlocking) != 0 ? m_Loading : m_Loaded);
    if (exinfo != nullptr)
        exinfo->userdata = &instance->m_UserData;
    const int result = system->createSound(name, mode, exinfo, &instance->m_Sound);
    if (result != FMOD::kOK)
    {
        // Freed at once: an instance without a sound serves nobody.
        instance->m_Sound = nullptr;
        DestroyInstance(instance);
        handle.Release();
        return result;
    }
    handle = SoundHandle(instance);
    return FMOD::kOK;
}

// Returns false when no voice was obtained and leaves the channel as it was, so the caller decides
// what becomes of it. Running out of channels is logged as a warning, other failures as errors.
bool SoundManager::StartChannel(SoundHandle::Instance& instance, SoundChannelInstance& channel)
{
    FMOD::System* system = KitSystem();
    FMOD::Channel* voice = nullptr;
    // The voice is created paused, so nothing is heard before the channel instance is attached to
    // it. Index -1 lets FMOD pick a free channel.
    const int result = system != nullptr ? system->playSound(-1, instance.m_Sound, true, &voice) : FMOD::kErrUninitialized;
    if (result == FMOD::kErrChannelAlloc)
    {
        DebugStringToFile("Ran out of virtual channels. Sound will not be played.", 0, __FILE__, __LINE__,
                          kLogModeWarning, instance.m_Clip.GetInstanceID());
        return false;
    }
    if (result != FMOD::kOK || voice == nullptr)
    {
        char message[512];
        std::snprintf(message, sizeof(message), "Sound could not be played. FMOD Error: %s", FMOD::ResultString(result));
        DebugStringToFile(message, 0, __FILE__, __LINE__, kLogModeError, instance.m_Clip.GetInstanceID());
        return false;
    }
    channel.SetFMODChannel(voice);
    return true;
}

// Channels first, then the loading list, then the dispose list. With that order a sound that fails
// here is disposed and freed in the same call. Example: two sounds are loading, one becomes ready
// and one fails, and the dispose list was empty. The statistics then show 2 visited, 1 freed and 0
// left to dispose.
void SoundManager::Update()
{
    UpdateChannels();
    SoundManagerWatchDog dog;
    int visited = 0;
    for (AudioListNode* node = m_Loading.next; node != &m_Loading;)
    {
        ORVEX_SOUND_WATCHDOG(dog);
        // Read in advance, because the instance may move to another list below and its next
        // pointer would then lead into that list.
        AudioListNode* next = node->next;
        SoundHandle::Instance* instance = node->Owner<SoundHandle::Instance>();
        ++visited;
        ++instance->m_UpdateCount;
        instance->UpdateLoadState();
        if (instance->m_LoadState == SoundHandle::kFailed)
            DisposeSound(instance);
        else if (instance->m_LoadState == SoundHandle::kLoaded)
        {
            while (instance->m_PendingChannels.IsLinked())
            {
                ORVEX_SOUND_WATCHDOG(dog);
                SoundChannelInstance* channel = instance->m_PendingChannels.next->Owner<SoundChannelInstance>();
                // Unlinked before anything else, so each turn shortens the pending list whichever
                // branch follows.
                channel->m_PendingNode.Unlink();
                if (channel->m_StopRequested)
                {
                    ORVEX_DELETE(channel, kMemAudio);
                    if (!instance->m_Disposed)
                        DisposeSound(instance);
                    continue;
                }
                // Once the sound is disposed, the remaining pending channels are taken off the
                // list without being started.
                if (instance->m_Disposed)
                    continue;
                StartChannel(*instance, *channel);
            }
            // A disposed instance stays on the dispose list: it is never shared again.
            if (!instance->m_Disposed)
                instance->m_ListNode.InsertBefore(m_Loaded);
        }
        node = next;
    }
    int freed = 0;
    for (AudioListNode* node = m_Dispose.next; node != &m_Dispose;)
    {
        ORVEX_SOUND_WATCHDOG(dog);
        // DestroyInstance frees the node, so its successor is read first.
        AudioListNode* next = node->next;
        SoundHandle::Instance* instance = node->Owner<SoundHandle::Instance>();
        // Disposed while loading: kept until the load ends, then freed.
        if (instance->Loading())
            instance->UpdateLoadState();
        if (!instance->Loading())
        {
            DestroyInstance(instance);
            ++freed;
        }
        node = next;
    }
    m_Statistics[0] = visited;
    m_Statistics[1] = CountAudioList(m_Loaded);
    m_Statistics[2] = freed;
    m_Statistics[3] = CountAudioList(m_Dispose);
}

void SoundManager::UpdateChannels()
{
    for (AudioListNode* node = m_ChannelInstances.next; node != &m_ChannelInstances;)
    {
        // An update may end a channel and remove its node, so the successor is read first.
        AudioListNode* next = node->next;
        node->Owner<SoundChannelInstance>()->Update();
        node = next;
    }
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    if (instance != nullptr)
        instance->Dispose();
}

// Frees an instance at once, whichever list it is on. The order matters: the flag stops dropped
// handles from queuing it again, channels end before the sound they play is released, and handles
// are emptied before the memory goes.
void SoundManager::DestroyInstance(SoundHandle::Instance* instance)
{
    instance->m_Disposed = true;
    instance->StopChannels();
    // Channels still waiting for the sound never start.
    while (instance->m_PendingChannels.IsLinked())
    {
        SoundChannelInstance* channel = instance->m_PendingChannels.next->Owner<SoundChannelInstance>();
        ORVEX_DELETE(channel, kMemAudio);
    }
    instance->EmptyHandles();
    instance->LeaveSiblings();
    // A sub-sound belongs to its container, so with a container present that alone is released.
    FMOD::Sound* owner = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (owner != nullptr)
        ORVEX_SOUND_CHECK(owner->release());
    instance->m_ListNode.Unlink();
    ORVEX_DELETE(instance, kMemAudio);
}

// Waits for the load to end, then destroys the instance even if other handles still point to it;
// those become empty. The flush also frees whatever else is on the dispose list.
void SoundManager::UnloadSound(SoundHandle::Instance* instance)
{
    if (instance == nullptr)
        return;
    SoundManagerWatchDog dog;
    for (int pass = 0; instance->Loading(); ++pass)
    {
        ORVEX_SOUND_WATCHDOG(dog);
        if (pass > 0)
            SleepTenMilliseconds();
        instance->UpdateLoadState();
        UpdateKit();
    }
    DestroyInstance(instance);
    FlushDisposedSounds();
}

void SoundManager::UnloadSound(SoundHandle& handle)
{
    // The pointer is kept because Release empties the handle. It stays valid afterwards, since
    // disposal queues the instance and does not free it.
    SoundHandle::Instance* instance = handle.GetInstance();
    handle.Release();
    // Releasing may have handed it to the dispose list already; the flush frees it then.
    if (instance != nullptr && !instance->m_Disposed)
        UnloadSound(instance);
    else
        FlushDisposedSounds();
}

void SoundManager::FlushDisposedSounds()
{
    SoundManagerWatchDog dog;
    for (int pass = 0; m_Dispose.IsLinked(); ++pass)
    {
        ORVEX_SOUND_WATCHDOG(dog);
        if (pass > 0)
            SleepTenMilliseconds();
        // This is the full Update, so channels and unrelated loading sounds advance as well during
        // a flush.
        Update();
        UpdateKit();
    }
}

// Polls twice at most and does not sleep, so false can mean failed or still loading. A null
// instance counts as having nothing to wait for and gives true.
bool SoundManager::AwaitLoading(SoundHandle::Instance* instance)
{
    if (instance == nullptr)
        return true;
    for (int i = 0; i < 2 && instance->Loading(); ++i)
        instance->UpdateLoadState();
    return instance->m_LoadState == SoundHandle::kLoaded;
}

void SoundManager::RegisterModifiedClip(SampleClip* clip)
{
    if (clip != nullptr)
        clip->m_ModifiedClipLink.InsertBefore(m_ModifiedClips);
}

// Disposes an instance and its whole sibling ring, walking backwards. For a ring A, B, C started
// at A: A goes and C follows, C goes and B follows, then B is its own neighbour and the loop ends.
void SoundManager::DynamicUnload(SoundHandle::Instance* instance)
{
    SoundManagerWatchDog dog;
    while (instance != nullptr)
    {
        ORVEX_SOUND_WATCHDOG(dog);
        // Must be read before the disposal, which resets the instance's links to itself.
        SoundHandle::Instance* previous = instance->m_PrevSibling;
        const bool alone = previous == instance;
        DisposeSound(instance);
        if (alone)
            break;
        instance = previous;
    }
}

void SoundManager::UnloadDynamicClip(SampleClip* clip)
{
    if (clip == nullptr)
        return;
    DynamicUnload(clip->GetSoundHandle().GetInstance());
    clip->m_ModifiedClipLink.Unlink();
}

void SoundManager::OnExitPlayMode()
{
    SoundManagerWatchDog dog;
    for (AudioListNode* node = m_ModifiedClips.next; node != &m_ModifiedClips;)
    {
        ORVEX_SOUND_WATCHDOG(dog);
        // Read before the clip is touched, so the walk does not depend on the clip's link after a
        // reload or unload.
        AudioListNode* next = node->next;
        SampleClip* clip = node->Owner<SampleClip>();
        // A clip is unloaded when it has preloading off and was loaded on demand; otherwise it is
        // reloaded.
        if (clip->GetPreloadAudioData() || !clip->m_LoadedOnDemand)
            clip->Reload();
        else
            clip->UnloadAudioData();
        node = next;
    }
}

void SoundManager::OnExitPlayModeStatic()
{
    if (SoundManager* manager = GetSoundManager())
        manager->OnExitPlayMode();
}

PPtr<SampleClip> SoundManager::GetSampleClipFromInstance(const SoundHandle::Instance* instance)
{
    return instance != nullptr ? instance->m_Clip : PPtr<SampleClip>();
}

SampleClip* SoundManager::GetPreResolvedSampleClipPtrFromInstance(const SoundHandle::Instance* instance)
{
    return instance != nullptr ? instance->m_ClipPtr : nullptr;
}

// ---- sample data ----

namespace SoundHandleAPI
{
namespace
{
FMOD::Sound* LoadedSound(const SoundHandle& handle)
{
    SoundHandle::Instance* instance = handle.GetInstance();
    return instance != nullptr ? instance->GetSound() : nullptr;
}

int ClipInstanceID(const SoundHandle& handle)
{
    return handle.GetInstance() != nullptr ? handle.GetInstance()->m_Clip.GetInstanceID() : 0;
}

std::string ClipName(const SoundHandle& handle)
{
    SampleClip* clip = handle.GetInstance() != nullptr ? handle.GetInstance()->m_ClipPtr : nullptr;
    // This goes through the raw m_ClipPtr, so the clip must still exist when a message is built.
    return clip != nullptr ? clip->GetName() : std::string();
}

void LogWithClip(const SoundHandle& handle, const char* message, LogMode mode)
{
    DebugStringToFile(message, 0, __FILE__, __LINE__, mode, ClipInstanceID(handle));
}

// Lists the formats SetData and GetData can convert. An integer format missing here would be
// handled there as float by the default case.
bool IsPCM(int format)
{
    return format == FMOD::kSoundFormatPCM8 || format == FMOD::kSoundFormatPCM16 || format == FMOD::kSoundFormatPCM24 ||
           format == FMOD::kSoundFormatPCMFloat;
}

int Width(int format)
{
    // The final 4 stands for float, as callers have passed IsPCM first.
    return format == FMOD::kSoundFormatPCM8 ? 1 : format == FMOD::kSoundFormatPCM16 ? 2 : format == FMOD::kSoundFormatPCM24 ? 3 : 4;
}

// The float as an integer of the given full scale, truncated toward zero; +1.0 and above stay at the
// largest value instead of wrapping to the smallest.
int32_t ToInteger(float value, float scale, int32_t largest)
{
    // Computed in double, so the limits are compared exactly. For 16 bits, 0.5 gives 16384, 1.0
    // gives 32768 and is held at 32767, and -1.0 gives -32768.
    const double scaled = double(value) * double(scale);
    if (scaled >= double(largest))
        return largest;
    if (scaled <= -double(largest) - 1.0)
        return -largest - 1;
    return int32_t(scaled);
}
} // namespace

unsigned GetLoadState(const SoundHandle& handle)
{
    return handle.GetInstance() != nullptr ? handle.GetInstance()->m_LoadState : 0;
}

unsigned GetLengthPCM(const SoundHandle& handle)
{
    FMOD::Sound* sound = LoadedSound(handle);
    unsigned length = 0;
    if (sound != nullptr)
        ORVEX_SOUND_CHECK(sound->getLength(&length, FMOD::kTimeUnitPCM));
    return length;
}

unsigned GetLengthMS(const SoundHandle& handle)
{
    FMOD::Sound* sound = LoadedSound(handle);
    unsigned length = 0;
    if (sound != nullptr)
        ORVEX_SOUND_CHECK(sound->getLength(&length, FMOD::kTimeUnitMS));
    return length;
}

int GetNumChannels(const SoundHandle& handle)
{
    FMOD::Sound* sound = LoadedSound(handle);
    int channels = 0;
    if (sound != nullptr)
        ORVEX_SOUND_CHECK(sound->getFormat(nullptr, nullptr, &channels, nullptr));
    return channels;
}

int GetBitsPerSample(const SoundHandle& handle)
{
    FMOD::Sound* sound = LoadedSound(handle);
    int bits = 0;
    if (sound != nullptr)
        ORVEX_SOUND_CHECK(sound->getFormat(nullptr, nullptr, nullptr, &bits));
    return bits;
}

float GetFrequency(const SoundHandle& handle)
{
    FMOD::Sound* sound = LoadedSound(handle);
    float frequency = 0;
    if (sound != nullptr)
        ORVEX_SOUND_CHECK(sound->getDefaults(&frequency, nullptr, nullptr, nullptr));
    return frequency;
}

int GetMusicChannelCount(const SoundHandle& handle)
{
    FMOD::Sound* sound = LoadedSound(handle);
    int count = 0;
    // A sound without music channels may refuse this call, so a failure gives 0 and is not logged.
    if (sound == nullptr || sound->getMusicNumChannels(&count) != FMOD::kOK)
        return 0;
    return count;
}

// Adds the instance size and, for loaded sounds, the bytes the kit reports. With wholeRing, two
// loaded siblings of 1000 and 500 bytes give 1500 plus two instance sizes. The do/while counts the
// first instance before comparing with it.
size_t GetMemoryInfo(const SoundHandle& handle, bool wholeRing)
{
    SoundHandle::Instance* first = handle.GetInstance();
    if (first == nullptr)
        return 0;
    size_t total = 0;
    SoundManagerWatchDog dog;
    SoundHandle::Instance* instance = first;
    do
    {
        ORVEX_SOUND_WATCHDOG(dog);
        total += sizeof(SoundHandle::Instance);
        FMOD::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
        unsigned bytes = 0;
        if (instance->m_LoadState == SoundHandle::kLoaded && sound != nullptr)
        {
            ORVEX_SOUND_CHECK(sound->getMemoryUsed(&bytes));
            total += bytes;
        }
        instance = instance->m_NextSibling;
    } while (wholeRing && instance != first);
    return total;
}

namespace
{
// The region of frames [offset, offset + frames) of a sound that can take or give sample data,
// locked; the refusals and the truncation logged with the texts of the direction asked.
struct LockedFrames
{
    FMOD::Sound* sound = nullptr;
    int format = 0;
    void* parts[2] = {};
    unsigned lengths[2] = {};
    UInt64 bytes = 0;
};

// On true the region is locked and the caller must call UnlockFrames; on false nothing is locked.
// The frame count is cut to the clip's length in a local copy, so callers size their loops from
// the locked lengths.
bool LockFrames(const SoundHandle& handle, UInt64 frames, UInt64 offset, bool writing, LockedFrames& locked)
{
    FMOD::Sound* sound = LoadedSound(handle);
    if (sound == nullptr)
        return false;
    SoundHandle::Instance& instance = *handle.GetInstance();
    if ((instance.m_Mode & FMOD::kModeCreateStream) != 0)
    {
        LogWithClip(handle,
                    writing ? "Cannot set data on streamed samples. If the AudioClip was created via AudioClip.Create "
                              "and no PCM read callback was provided, the 'stream' argument must be false. For a "
                              "disk-based AudioClip changing the load type to DecompressOnLoad on the AudioClip will "
                              "allow modification of the data."
                            : "Cannot get data from streamed samples. If the AudioClip was created via AudioClip.Create "
                              "and no PCM read callback was provided, the 'stream' argument must be false. For a "
                              "disk-based AudioClip changing the load type to DecompressOnLoad on the AudioClip will "
                              "allow modification of the data.",
                    kLogModeError);
        return false;
    }
    if (writing && (instance.m_Flags & SoundHandle::kShareable) != 0)
    {
        LogWithClip(handle, "Cannot set data on shared sample", kLogModeError);
        return false;
    }
    int channels = 0;
    ORVEX_SOUND_CHECK(sound->getFormat(nullptr, &locked.format, &channels, nullptr));
    if (!IsPCM(locked.format) || channels <= 0)
    {
        LogWithClip(handle,
                    writing ? "Cannot set data on compressed samples. Changing the load type to DecompressOnLoad on "
                              "the AudioClip will fix this."
                            : "Cannot get data on compressed samples. Changing the load type to DecompressOnLoad on "
                              "the AudioClip will fix this.",
                    kLogModeError);
        return false;
    }
    // Counted in frames, one sample per channel, like frames and offset.
    const UInt64 length = GetLengthPCM(handle);
    if (frames > length)
    {
        char message[1024];
        if (writing)
            std::snprintf(message, sizeof(message), "Data too long to fit the audioclip: %s. %i sample(s) discarded",
                          ClipName(handle).c_str(), int(frames - length));
        else
            std::snprintf(message, sizeof(message), "Data longer than the AudioClip: %s. %i sample(s) copied",
                          ClipName(handle).c_str(), int(length));
        LogWithClip(handle, message, kLogModeWarning);
        frames = length;
    }
    // 64-bit until the kit's 32-bit byte offsets are known to hold them.
    const UInt64 width = UInt64(Width(locked.format)) * UInt64(channels);
    // For 16-bit stereo a frame is 4 bytes, so offset 1000 starts at byte 4000 and 500 frames take
    // 2000 bytes. The offset test below also refuses values so large that this product would
    // overflow.
    const UInt64 start = offset * width;
    locked.bytes = frames * width;
    if (offset > length || start > 0xFFFFFFFFull || locked.bytes > 0xFFFFFFFFull)
        return false;
    // FMOD returns a second part when the region runs past the end of the sample buffer and wraps
    // to its start; otherwise that part is empty.
    const int result = sound->lock(unsigned(start), unsigned(locked.bytes), &locked.parts[0], &locked.parts[1],
                                   &locked.lengths[0], &locked.lengths[1]);
    if (result != FMOD::kOK)
    {
        LogSoundsKitError(result, "sound->lock(offset, length, &ptr1, &ptr2, &len1, &len2)", __LINE__);
        return false;
    }
    locked.sound = sound;
    return true;
}

void UnlockFrames(LockedFrames& locked)
{
    ORVEX_SOUND_CHECK(locked.sound->unlock(locked.parts[0], locked.parts[1], locked.lengths[0], locked.lengths[1]));
}
} // namespace

// Writes interleaved floats into the sound. The array must hold one value per channel for each
// frame written, after the cut to the clip's length.
bool SetData(const SoundHandle& handle, const float* samples, UInt64 frames, UInt64 offset)
{
    LockedFrames locked;
    if (!LockFrames(handle, frames, offset, true, locked))
        return false;
    const int format = locked.format;
    // Runs on across both parts, so the second continues in the array where the first stopped.
    size_t at = 0;
    for (int part = 0; part < 2; ++part)
    {
        unsigned char* out = static_cast<unsigned char*>(locked.parts[part]);
        if (out == nullptr)
            continue;
        const size_t count = locked.lengths[part] / unsigned(Width(format));
        for (size_t i = 0; i < count; ++i, ++at)
        {
            const float value = samples[at];
            switch (format)
            {
            case FMOD::kSoundFormatPCM8:
                reinterpret_cast<int8_t*>(out)[i] = int8_t(ToInteger(value, 128.0f, 127));
                break;
            case FMOD::kSoundFormatPCM16:
                reinterpret_cast<int16_t*>(out)[i] = int16_t(ToInteger(value, 32768.0f, 32767));
                break;
            case FMOD::kSoundFormatPCM24:
            {
                const int32_t v = ToInteger(value, 8388608.0f, 8388607);
                // Lowest byte first: 0.5 becomes 4194304, or 0x400000, stored as 00 00 40.
                out[3 * i] = uint8_t(v);
                out[3 * i + 1] = uint8_t(v >> 8);
                out[3 * i + 2] = uint8_t(v >> 16);
                break;
            }
            default:
                // Float samples are stored unchanged, without limiting them to the range -1 to 1.
                reinterpret_cast<float*>(out)[i] = value;
                break;
            }
        }
    }
    UnlockFrames(locked);
    return true;
}

bool GetData(const SoundHandle& handle, float* samples, UInt64 frames, UInt64 offset)
{
    LockedFrames locked;
    if (!LockFrames(handle, frames, offset, false, locked))
        return false;
    const int format = locked.format;
    // More locked bytes than requested would run past the end of the caller's array, so the array
    // is left untouched.
    if (UInt64(locked.lengths[0]) + locked.lengths[1] > locked.bytes)
    {
        char message[256];
        std::snprintf(message, sizeof(message), "Array can not hold the number of samples (%d)",
                      int(UInt64(locked.lengths[0]) + locked.lengths[1] - locked.bytes));
        LogWithClip(handle, message, kLogModeWarning);
        UnlockFrames(locked);
        return true;
    }
    size_t at = 0;
    for (int part = 0; part < 2; ++part)
    {
        const unsigned char* in = static_cast<const unsigned char*>(locked.parts[part]);
        if (in == nullptr)
            continue;
        const size_t count = locked.lengths[part] / unsigned(Width(format));
        for (size_t i = 0; i < count; ++i, ++at)
        {
            switch (format)
            {
            case FMOD::kSoundFormatPCM8:
                // The scales mirror those in SetData: in 16 bits 16384 reads back as 0.5, while
                // 1.0, stored as 32767, comes back slightly below 1.
                samples[at] = float(reinterpret_cast<const int8_t*>(in)[i]) * (1.0f / 128.0f);
                break;
            case FMOD::kSoundFormatPCM16:
                samples[at] = float(reinterpret_cast<const int16_t*>(in)[i]) * (1.0f / 32768.0f);
                break;
            case FMOD::kSoundFormatPCM24:
            {
                // The three bytes go into the top of a 32-bit word, and the signed shift brings
                // them down with the sign copied in. Bytes 00 00 40 give 0x400000, or 0.5, and FF
                // FF FF give -1.
                const int32_t v =
                    int32_t(uint32_t(in[3 * i]) << 8 | uint32_t(in[3 * i + 1]) << 16 | uint32_t(in[3 * i + 2]) << 24) >> 8;
                samples[at] = float(v) * (1.0f / 8388608.0f);
                break;
            }
            default:
                samples[at] = reinterpret_cast<const float*>(in)[i];
                break;
            }
        }
    }
    UnlockFrames(locked);
    return true;
}
} // namespace SoundHandleAPI
