/*
 * Splits a sound into two layers: the base class keeps the format fields, the stored resource and
 * the sound handle, and the derived class adds queries, sample access and an optional block of
 * extra state. Whether that block's pointer is set is what tells the two kinds of clip apart. For
 * a movie, bytes travel through a queue in the block: the player appends, the kit's stream thread
 * takes, and a shared mutex stands between them. The static callbacks at the end are where the kit
 * enters this code.
 */
#pragma once

// The sound asset. An asset clip opens its stored resource through the sound manager with a mode
// from its load type; downloads, movies, scripts and the microphone make legacy clips, which keep
// their extra state in LegacyData. Main thread, bar the kit callbacks named below.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/StreamedResource.h"

#include <string>
#include <vector>

class WWW;
class MoviePlayback;

class SampleClip : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(SampleClip, NamedObject, 271)
    SampleClip(MemLabelId label, ObjectCreationMode mode);
    ~SampleClip() override;

    // A virtual function cannot be a template, so each transfer type has its own override beside
    // the Transfer template. A new transfer type needs an override here and another in AudioClip.
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void ThreadedCleanup() {}
    static void InitializeClass() {}
    static void CleanupClass() {}

    void MainThreadCleanup() override;

    void LoadBaseSound();
    bool LoadAudioData();
    bool UnloadAudioData();
    bool GetPreloadAudioData() const { return m_PreloadAudioData; }
    // Asks the sound handle on each call and caches nothing, so two calls in a row can differ
    // while a load is running.
    unsigned GetLoadState() const { return SoundHandleAPI::GetLoadState(m_Sound); }
    SoundChannel AllocateChannel(bool paused, UInt64 startTime);
    const StreamedResource& GetResource() const { return m_Resource; }
    int GetCompressionFormat() const { return m_CompressionFormat; }
    SoundHandle& GetSoundHandle() { return m_Sound; }
    virtual bool Reload();
    virtual bool ReadyToPlay();

    // The open mode and instance flags LoadBaseSound uses; false when the load type opens nothing.
    bool OpenModeAndFlags(unsigned& mode, unsigned& flags, bool logBackgroundTracker);

    int m_Frequency = 0;
    int m_Channels = 0;
    int m_BitsPerSample = 0;
    bool m_IsTrackerFormat = false;
    float m_Length = 0;
    int m_LoadType = 0;
    SoundHandle m_Sound;
    int m_SubsoundIndex = 0;
    bool m_PreloadAudioData = true;
    bool m_LoadInBackground = false;
    bool m_Legacy3D = false;
    StreamedResource m_Resource;
    int m_CompressionFormat = 0;
    AudioListNode m_ModifiedClipLink{this};
    bool m_LoadedOnDemand = false;
};

class AudioClip : public SampleClip
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioClip, SampleClip, 83)
    AudioClip(MemLabelId label, ObjectCreationMode mode);
    ~AudioClip() override;

    // Without these overrides a transfer through a base pointer would run SampleClip's versions,
    // which know nothing of this class's Transfer template.
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    static void InitializeClass() {}
    static void CleanupClass() {}

    // Has no destructor of its own: destroying it frees the queue's memory, but the raw pointers
    // for the download, the movie and the script methods are just dropped, so what they point at
    // has to be managed elsewhere.
    struct LegacyData
    {
        int m_Type = 0;
        int m_Format = 0;
        // Raw bytes, not samples, so the sizes passed to QueueAudioData and GetQueuedAudioData are
        // byte counts. Touch it only while holding m_AudioQueueMutex, as growth can move the
        // storage under a reader on another thread.
        std::vector<UInt8> m_AudioQueue;
        bool m_IsUserSound = false;
        unsigned m_UserLengthSamples = 0;
        bool m_UserIsStream = true;
        WWW* m_DownloadStream = nullptr;
        bool m_ExternalStream = false;
        MoviePlayback* m_Movie = nullptr;
        int m_OpenState = 3;
        MonoDomain* m_ScriptDomain = nullptr;
        MonoMethod* m_PCMReaderMethod = nullptr;
        MonoMethod* m_PCMSetPositionMethod = nullptr;
        bool m_RealtimeStream = false;
        // Serialises every clip's queue: the movie player appends, the kit's stream thread takes.
        static Mutex m_AudioQueueMutex;
    };
    enum
    {
        // A limit in bytes, one short of 64 KiB. For 16-bit stereo, at 4 bytes a frame, it amounts
        // to 16383 whole frames with 3 bytes over.
        kMaxQueuedBytes = 65535,
    };

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;
    SoundHandle CreateSound();
    bool LoadSound();
    bool ReadyToPlay() override;
    void Cleanup();
    bool InitStream(WWW* www, MoviePlayback* movie, bool realtime, int type);
    void EnableLegacyMode();
    bool InitWSound(FMOD::Sound* sound);
    bool CreateUserSound(const std::string& name, unsigned frames, SInt16 channels, unsigned frequency, bool stream);
    void CreateScriptCallback();
    void SetMoviePlayback(MoviePlayback* movie);
    MoviePlayback* GetMoviePlayback();
    MoviePlayback* GetMovie() { return GetMoviePlayback(); }
    bool QueueAudioData(const void* data, size_t bytes);
    bool GetQueuedAudioData(void** destination, size_t bytes);
    void ClearQueue();

    static int GetFormatFromExtension(const std::string& extension);
    static bool IsFormatSupportedByPlatform(const std::string& extension);

    bool GetData(float* samples, UInt64 frames, UInt64 offset);
    bool SetData(const float* samples, UInt64 frames, UInt64 offset);
    int GetSampleCount();
    int GetChannelCount();
    int GetFrequency();
    int GetBitsPerSample();
    float GetLengthSec();
    int GetLength();
    int GetBitRate();
    size_t GetSoundSize();
    // 0 unloaded, 1 loading, 2 loaded, 3 failed, as scripts see it.
    int GetScriptLoadState();
    // The pointer alone decides: there is no separate flag to keep in step, and GetLegacyData
    // returns null exactly when this is false.
    bool IsLegacy() const { return m_LegacyData != nullptr; }
    LegacyData* GetLegacyData() const { return m_LegacyData; }

    // The kit's callbacks of legacy clips.
    static FMOD::Result pcmread(FMOD::Sound* sound, void* data, unsigned bytes);
    // The callbacks are static because the kit takes plain function pointers; with no this, they
    // have to find their clip or stream through their arguments.
    static FMOD::Result ScriptPCMReadCallback(FMOD::Sound* sound, void* data, unsigned bytes);
    static FMOD::Result ScriptPCMSetPositionCallback(FMOD::Sound* sound, int subsound, unsigned position, unsigned unit);
    // These four act together as a file for the kit: open hands back a handle, and read, seek and
    // close receive it again.
    static FMOD::Result WWWOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
    static FMOD::Result WWWRead(void* handle, void* buffer, unsigned bytes, unsigned* bytesRead, void* userData);
    static FMOD::Result WWWSeek(void* handle, unsigned position, void* userData);
    static FMOD::Result WWWClose(void* handle, void* userData);

  private:
    bool LegacyMissing(const char* operation);
    // Null until set, so a new clip starts as an asset clip; code shared by both kinds must test
    // it before use.
    LegacyData* m_LegacyData = nullptr;
};

void RegisterClass_SampleClip();
void RegisterClass_AudioClip();
