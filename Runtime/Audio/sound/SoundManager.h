#pragma once

// The sound manager sits between clips and the kit's sounds: it opens kit sounds for stored audio
// resources, shares one opened sound among the users of a resource when allowed, follows sounds
// that load in the background, starts channels asked for while their sound loaded, counts
// references through handles and frees a sound once nobody holds it and its load has ended. The
// audio manager creates it last at start-up and destroys it at shutdown. Main thread.

#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/StreamedResource.h"

namespace FMOD
{
class Sound;
struct CreateSoundExInfo;
} // namespace FMOD
class SampleClip;
class SoundChannel;
class SoundChannelInstance;
class SoundHandle;
class SoundManager;

// A node of an intrusive ring: unlinking is constant-time and a node alone points at itself.
struct AudioListNode
{
    AudioListNode* prev;
    AudioListNode* next;
    void* owner;

    explicit AudioListNode(void* o = nullptr)
        : prev(this)
        , next(this)
        , owner(o)
    {
    }
    ~AudioListNode() { Unlink(); }
    AudioListNode(const AudioListNode&) = delete;
    AudioListNode& operator=(const AudioListNode&) = delete;
    bool IsLinked() const { return next != this; }
    void Unlink()
    {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
    // Links this node just before at (at the end of a list whose head is at).
    void InsertBefore(AudioListNode& at)
    {
        Unlink();
        prev = at.prev;
        next = &at;
        at.prev->next = this;
        at.prev = this;
    }
    template <class T> T* Owner() const { return static_cast<T*>(owner); }
};

// Counts the nodes of the list whose head is head.
int CountAudioList(const AudioListNode& head);

// Ends the process when a waiting loop runs longer than 15 seconds.
class SoundManagerWatchDog
{
  public:
    SoundManagerWatchDog();
    void Update(const char* file, int line);

  private:
    double m_Start;
};
#define ORVEX_SOUND_WATCHDOG(dog) (dog).Update(__FILE__, __LINE__)

// A counted reference to an opened sound.
class SoundHandle
{
  public:
    enum LoadState
    {
        kNone = 0,
        kLoadingContainer = 1,
        kLoadingSubSound = 2,
        kLoaded = 3,
        kFailed = 4,
    };
    enum
    {
        kShareable = 1,
        kOnePerChannel = 2,
    };

    // One opened sound (allocated under kMemAudio).
    class Instance
    {
      public:
        Instance(SoundManager& manager);
        ~Instance();

        void Dispose();
        SoundChannel CreateChannel(SoundHandle& handle, bool paused);
        void UpdateLoadState();
        // The kit sound played, for the clip's data and format queries (null unless loaded).
        FMOD::Sound* GetSound() const { return m_LoadState == kLoaded ? m_Sound : nullptr; }

        SoundManager& m_Manager;
        AudioListNode m_ListNode;
        SoundUserDataGeneric m_UserData;
        int m_SubSoundIndex = -1;
        AudioListNode m_Handles;
        AudioListNode m_Channels;
        FMOD::Sound* m_FSB = nullptr;
        FMOD::Sound* m_Sound = nullptr;
        unsigned m_LoadState = kLoadingContainer;
        unsigned m_Mode = 0;
        PPtr<SampleClip> m_Clip;
        SampleClip* m_ClipPtr = nullptr;
        unsigned m_Flags = 0;
        StreamedResource m_Resource;
        AudioListNode m_PendingChannels;
        // The ring of instances opened for the same clip.
        Instance* m_NextSibling;
        Instance* m_PrevSibling;
        int m_UpdateCount = 0;
        bool m_Disposed = false;

        void JoinSiblingsBefore(Instance& other);
        void LeaveSiblings();
        void StopChannels();
        void EmptyHandles();
        bool Loading() const { return m_LoadState == kLoadingContainer || m_LoadState == kLoadingSubSound; }
    };

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    void Release() { *this = SoundHandle(); }
    bool IsValid() const { return m_Instance != nullptr; }
    Instance* GetInstance() const { return m_Instance; }
    SoundChannel CreateChannel(bool paused = true);

  private:
    friend class Instance;
    void Attach(Instance* instance);
    void Detach();
    AudioListNode m_Node{this};
    Instance* m_Instance = nullptr;
};

class SoundManager
{
  public:
    SoundManager();
    ~SoundManager();

    SoundHandle GetHandle(const StreamedResource& resource, int subSoundIndex, unsigned mode, unsigned flags,
                          SampleClip* clip, bool forceNew);
    SoundHandle GetHandleFromFMODSound(FMOD::Sound* sound, unsigned flags, SampleClip* clip);
    int createSound(const char* name, unsigned mode, FMOD::CreateSoundExInfo* exinfo, SoundHandle& handle,
                    unsigned flags, SampleClip* clip);
    void Update();
    void UpdateChannels();
    void DisposeSound(SoundHandle::Instance* instance);
    void UnloadSound(SoundHandle::Instance* instance);
    void UnloadSound(SoundHandle& handle);
    void FlushDisposedSounds();
    bool AwaitLoading(SoundHandle::Instance* instance);
    void RegisterModifiedClip(SampleClip* clip);
    void UnloadDynamicClip(SampleClip* clip);
    void DynamicUnload(SoundHandle::Instance* instance);
    void OnExitPlayMode();
    static void OnExitPlayModeStatic();
    static PPtr<SampleClip> GetSampleClipFromInstance(const SoundHandle::Instance* instance);
    static SampleClip* GetPreResolvedSampleClipPtrFromInstance(const SoundHandle::Instance* instance);

    // Frees an instance's kit sound and takes it off every list.
    void DestroyInstance(SoundHandle::Instance* instance);
    // Plays the loaded instance's sound on a new kit voice for the channel instance; false with
    // the message logged when the kit gives none.
    bool StartChannel(SoundHandle::Instance& instance, SoundChannelInstance& channel);

    AudioListNode m_ChannelInstances;
    AudioListNode m_Loading;
    AudioListNode m_Loaded;
    AudioListNode m_Dispose;
    AudioListNode m_ModifiedClips;
    // After each update: visited while loading, loaded, freed, left to dispose.
    int m_Statistics[4] = {};
};

SoundManager* GetSoundManager();

// What clips read and write of a handle's sound.
namespace SoundHandleAPI
{
unsigned GetLoadState(const SoundHandle& handle);
unsigned GetLengthPCM(const SoundHandle& handle);
unsigned GetLengthMS(const SoundHandle& handle);
int GetNumChannels(const SoundHandle& handle);
int GetBitsPerSample(const SoundHandle& handle);
float GetFrequency(const SoundHandle& handle);
int GetMusicChannelCount(const SoundHandle& handle);
size_t GetMemoryInfo(const SoundHandle& handle, bool wholeRing);
bool SetData(const SoundHandle& handle, const float* samples, UInt64 frames, UInt64 offset);
bool GetData(const SoundHandle& handle, float* samples, UInt64 frames, UInt64 offset);
} // namespace SoundHandleAPI
