/*
 * Manages the sound behind an audio clip, from its serialized description to the handle that
 * channels play from. SampleClip opens the stored resource, either at load or on demand; AudioClip
 * adds m_LegacyData, whose presence switches many methods to sounds fed by a download, a movie or
 * script callbacks. CreateSound picks the source, and its callers release the old handle first. A
 * byte queue guarded by a mutex feeds pcmread, while the WWW callbacks read a download through a
 * cursor that lives from WWWOpen to WWWClose.
 */
#include "Runtime/Audio/AudioClip.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioScriptBufferManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Export/WWW/WWW.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Video/MoviePlayback.h"

#include <cstdio>
#include <cstring>

namespace
{
const char kClipSourcePath[] = "Runtime/Audio/AudioClip";

void LogClipKitError(int result, const char* call, int line)
{
    DebugStringToFile(FormatFMODError(kClipSourcePath, line, call, result), 0, "", 0, kLogModeError);
}

// The clip a script sound's user data names, or null.
AudioClip* ClipOfScriptSound(FMOD::Sound* sound)
{
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != FMOD::kOK)
        return nullptr;
    const SoundHandle::Instance* instance =
        static_cast<const SoundHandle::Instance*>(SoundUserDataOwner(userData, SoundInstanceUserDataTag()));
    SampleClip* clip = SoundManager::GetPreResolvedSampleClipPtrFromInstance(instance);
    // The cast is only valid for an AudioClip, so the class ID is compared first; a plain
    // SampleClip gives null, as would a class derived from AudioClip with its own ID.
    return clip != nullptr && clip->GetClassID() == AudioClip::GetClassIDStatic() ? static_cast<AudioClip*>(clip)
                                                                                   : nullptr;
}

// Where a download sound's reading stands.
struct DownloadCursor
{
    // The cursor takes no reference of its own, so the download has to outlast the open sound.
    WWW* www;
    unsigned position;
    unsigned size;
};
} // namespace

// Shared by all clips, so queue work on one clip also waits for that on another.
Mutex AudioClip::LegacyData::m_AudioQueueMutex;

// ---- SampleClip ----

SampleClip::SampleClip(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
{
}

SampleClip::~SampleClip()
{
    m_ModifiedClipLink.Unlink();
}

template <class TransferFunction> void SampleClip::Transfer(TransferFunction& transfer)
{
    // The sound settings are used by this class, yet AudioClip::Transfer is what stores them; a
    // plain SampleClip transfers just its base data.
    Super::Transfer(transfer);
}

void SampleClip::MainThreadCleanup()
{
    m_ModifiedClipLink.Unlink();
    Super::MainThreadCleanup();
}

// Works out how the sound manager should open the clip. False means the load type is not one of
// the three handled below, and flags is then left as it was.
bool SampleClip::OpenModeAndFlags(unsigned& mode, unsigned& flags, bool logBackgroundTracker)
{
    mode = FMOD::kModeLoopNormal | FMOD::kMode3D |
           (m_CompressionFormat == 4 || m_CompressionFormat == 5 ? FMOD::kModeHardware : FMOD::kModeSoftware);
    if (!m_IsTrackerFormat)
    {
        if (m_LoadInBackground)
            mode |= FMOD::kModeNonBlocking;
    }
    else
    {
        mode |= FMOD::kModeAccurateTime;
        if (m_LoadInBackground && logBackgroundTracker)
            ErrorStringObject("At present background loading of tracked music files is not supported and will "
                              "therefore block the system. Consider changing the load type of the AudioClip such that "
                              "it is loaded when the scene is initialized.",
                              this);
    }
    int loadType = m_LoadType;
    // A compressed sample of more than two channels is opened as a stream instead: load type 1
    // with 6 channels and a nonzero compression format becomes 2. The change is to the local copy,
    // so m_LoadType keeps its stored value.
    if (loadType == 1 && m_Channels > 2 && m_CompressionFormat != 0)
        loadType = 2;
    switch (loadType)
    {
    case 0:
        mode |= FMOD::kModeCreateSample;
        flags = 0;
        return true;
    case 1:
        mode |= FMOD::kModeCreateCompressedSample;
        flags = m_IsTrackerFormat ? SoundHandle::kOnePerChannel : 0;
        return true;
    case 2:
        mode |= FMOD::kModeCreateStream;
        flags = SoundHandle::kOnePerChannel;
        return true;
    default:
        return false;
    }
}

void SampleClip::LoadBaseSound()
{
    // A clip that is not preloaded opens nothing here until LoadAudioData sets m_LoadedOnDemand,
    // so callers must still check m_Sound afterwards.
    if ((!m_PreloadAudioData && !m_LoadedOnDemand) || m_Resource.m_Source.empty())
        return;
    unsigned mode = 0, flags = 0;
    if (!OpenModeAndFlags(mode, flags, true))
        return;
    SoundManager* manager = GetSoundManager();
    if (manager == nullptr)
        return;
    m_Sound = manager->GetHandle(m_Resource, m_SubsoundIndex, mode, flags, this, false);
}

SoundChannel SampleClip::AllocateChannel(bool paused, UInt64 startTime)
{
    if (!m_Sound.IsValid())
        LoadBaseSound();
    SoundChannel channel = m_Sound.CreateChannel(paused);
    if (channel.IsValid() && startTime != 0)
    {
        // FMOD takes the 64-bit DSP clock as two halves, high word first: 0x100000002 goes in as 1
        // and 2. A start time of 0 means no delay is set, and a failed call is logged while the
        // channel is still returned.
        const int result = channel->setDelay(FMOD::kDelayTypeDSPClockStart, UInt32(startTime >> 32), UInt32(startTime));
        if (result != FMOD::kOK)
            LogClipKitError(result, "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, (unsigned)(startTime >> 32), "
                                "(unsigned)(startTime & 0xFFFFFFFF))",
                        __LINE__);
    }
    return channel;
}

bool SampleClip::LoadAudioData()
{
    // True means that a load was requested now, not that it succeeded. Preloaded clips and
    // repeated calls give false.
    if (m_PreloadAudioData || m_LoadedOnDemand)
        return false;
    // Must come before LoadBaseSound, which returns early for a clip that is neither preloaded nor
    // marked.
    m_LoadedOnDemand = true;
    LoadBaseSound();
    if (SoundManager* manager = GetSoundManager())
        manager->RegisterModifiedClip(this);
    return true;
}

bool SampleClip::UnloadAudioData()
{
    if (m_PreloadAudioData)
    {
        ErrorStringObject("Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData().", this);
        return false;
    }
    if (!m_LoadedOnDemand)
        return false;
    if (m_Sound.IsValid())
    {
        const unsigned state = SoundHandleAPI::GetLoadState(m_Sound);
        if (state != SoundHandle::kLoaded && state != SoundHandle::kFailed)
            WarningStringObject("Dynamically unloading a sound that hasn't finished loading yet. If you see this "
                                "message a lot, some scripts may be doing too many dynamic load/unload operations "
                                "which will negatively affect performance.",
                                this);
    }
    // Cleared first, so that a LoadBaseSound from here on does not open the sound again.
    m_LoadedOnDemand = false;
    if (SoundManager* manager = GetSoundManager())
        manager->UnloadDynamicClip(this);
    return true;
}

bool SampleClip::Reload()
{
    m_ModifiedClipLink.Unlink();
    return GetPersistentManager().ReloadFromDisk(*this);
}

bool SampleClip::ReadyToPlay()
{
    return m_Sound.IsValid() && SoundHandleAPI::GetLoadState(m_Sound) == SoundHandle::kLoaded;
}

// Defines one class's override for one transfer type. A new transfer type needs an entry in the
// list below and a matching declaration in both classes.
#define ORVEX_CLIP_REDIRECT(Class, TransferType)                                                             \
    void Class::VirtualRedirectTransfer(TransferType& transfer)                                              \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
#define ORVEX_CLIP_REDIRECTS(Class)                                                                          \
    ORVEX_CLIP_REDIRECT(Class, StreamedBinaryWrite<false>)                                                   \
    ORVEX_CLIP_REDIRECT(Class, StreamedBinaryRead<false>)                                                    \
    ORVEX_CLIP_REDIRECT(Class, RemapPPtrTransfer)                                                            \
    ORVEX_CLIP_REDIRECT(Class, StreamedBinaryRead<true>)                                                     \
    ORVEX_CLIP_REDIRECT(Class, SafeBinaryRead)                                                               \
    ORVEX_CLIP_REDIRECT(Class, ProxyTransfer)                                                                \
    ORVEX_CLIP_REDIRECT(Class, StreamedBinaryWrite<true>)
ORVEX_CLIP_REDIRECTS(SampleClip)
ORVEX_CLIP_REDIRECTS(AudioClip)
#undef ORVEX_CLIP_REDIRECTS
#undef ORVEX_CLIP_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(SampleClip, "SampleClip", false)
ORVEX_IMPLEMENT_OBJECT_CLASS(AudioClip, "AudioClip", false)

void RegisterClass_SampleClip()
{
    RegisterInitializeClassCallback(SampleClip::GetClassIDStatic(), SampleClip::RegisterClass,
                                    SampleClip::InitializeClass, nullptr, SampleClip::CleanupClass);
}

void RegisterClass_AudioClip()
{
    RegisterInitializeClassCallback(AudioClip::GetClassIDStatic(), AudioClip::RegisterClass,
                                    AudioClip::InitializeClass, nullptr, AudioClip::CleanupClass);
}

// ---- AudioClip ----

AudioClip::AudioClip(MemLabelId label, ObjectCreationMode mode)
    : SampleClip(label, mode)
{
}

AudioClip::~AudioClip()
{
    // Frees the struct alone; the download reference and the movie link inside it are given up in
    // MainThreadCleanup.
    ORVEX_DELETE(m_LegacyData, kMemAudio);
}

template <class TransferFunction> void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The order of the calls is the layout of the binary streams, for reading and writing alike.
    // Each Align pads after the fields before it, so neither a field nor an Align can move without
    // changing the stored form.
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}

void AudioClip::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // With this bit set the present sound is kept and nothing is reopened.
    if ((int(mode) & 0x20) != 0)
        return;
    // The handle is released before CreateSound because some paths there, such as an external
    // stream with neither download nor movie, hand back m_Sound itself; after the release that
    // cannot be the old sound.
    m_Sound.Release();
    m_Sound = CreateSound();
    if (m_Sound.IsValid() && m_LegacyData != nullptr)
        m_LegacyData->m_OpenState = 0;
}

void AudioClip::MainThreadCleanup()
{
    m_Sound.Release();
    if (m_LegacyData != nullptr)
    {
        // Gives back the reference InitStream took. The clip takes none on a movie, so that
        // pointer is simply dropped.
        if (m_LegacyData->m_DownloadStream != nullptr)
            m_LegacyData->m_DownloadStream->Release();
        m_LegacyData->m_DownloadStream = nullptr;
        // The movie may have been handed to another clip since; its back link is cleared only
        // while it still names this one.
        if (m_LegacyData->m_Movie != nullptr && m_LegacyData->m_Movie->GetAudioClip() == this)
            m_LegacyData->m_Movie->SetAudioClip(nullptr);
        m_LegacyData->m_Movie = nullptr;
    }
    Super::MainThreadCleanup();
}

void AudioClip::Cleanup()
{
    m_Sound.Release();
}

void AudioClip::EnableLegacyMode()
{
    // Can be called repeatedly. Once the struct exists it stays until the destructor, and getters
    // such as GetFrequency ask the sound instead of the stored fields.
    if (m_LegacyData == nullptr)
        m_LegacyData = ORVEX_NEW(LegacyData, kMemAudio)();
}

// Picks the source in a fixed order: download, movie, script callbacks, then the stored resource.
// An invalid handle can simply mean not yet, for example while a download is unfinished, and the
// caller may try again.
SoundHandle AudioClip::CreateSound()
{
    SoundManager* manager = GetSoundManager();
    if (m_LegacyData != nullptr && m_LegacyData->m_ExternalStream)
    {
        AudioManager* audio = GetAudioManagerPtr();
        if (m_LegacyData->m_DownloadStream != nullptr)
        {
            WWW* www = m_LegacyData->m_DownloadStream;
            // A realtime stream opens while bytes still arrive; any other download must have
            // reached progress 1.
            if ((!m_LegacyData->m_RealtimeStream && www->GetProgress() != 1.0f) || audio == nullptr || manager == nullptr)
                return SoundHandle();
            FMOD::Sound* sound = audio->CreateFMODSoundFromWWW(www, m_LegacyData->m_Type, m_LegacyData->m_Format,
                                                               m_Frequency, m_Channels, m_LegacyData->m_RealtimeStream);
            return manager->GetHandleFromFMODSound(sound, 0, this);
        }
        if (m_LegacyData->m_Movie != nullptr)
        {
            if (audio == nullptr || manager == nullptr)
                return SoundHandle();
            m_Frequency = m_LegacyData->m_Movie->GetMovieAudioRate();
            m_Channels = m_LegacyData->m_Movie->GetMovieAudioChannelCount();
            return manager->GetHandleFromFMODSound(audio->CreateFMODSoundFromMovie(this), 0, this);
        }
        return m_Sound;
    }
    if (m_LegacyData != nullptr && m_LegacyData->m_IsUserSound)
    {
        if (manager == nullptr)
            return SoundHandle();
        // Zeroed by the braces, so fields not set below reach FMOD as 0; cbsize tells it which
        // size of the struct it was given.
        FMOD::CreateSoundExInfo exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        exinfo.suggestedsoundtype = m_LegacyData->m_Type;
        exinfo.format = m_LegacyData->m_Format;
        exinfo.defaultfrequency = m_Frequency;
        exinfo.numchannels = m_Channels;
        // 64-bit: channels × frames × 4 cannot wrap; CreateUserSound caps it.
        exinfo.length = UInt64(m_Channels) * UInt64(m_LegacyData->m_UserLengthSamples) * 4;
        exinfo.pcmreadcallback = ScriptPCMReadCallback;
        exinfo.pcmsetposcallback = ScriptPCMSetPositionCallback;
        const unsigned mode = FMOD::kModeOpenUser | FMOD::kModeLoopNormal | FMOD::kMode3D | FMOD::kModeSoftware |
                              (m_LegacyData->m_UserIsStream ? FMOD::kModeCreateStream : FMOD::kModeCreateSample);
        const int result = manager->createSound(GetName(), mode, &exinfo, m_Sound, 0, this);
        if (result != FMOD::kOK)
            LogClipKitError(result, "GetSoundManager()->createSound(GetName(), mode, &exinfo, m_Sound, 0, this)", __LINE__);
        return m_Sound;
    }
    LoadBaseSound();
    return m_Sound;
}

bool AudioClip::LoadSound()
{
    m_Sound.Release();
    m_Sound = CreateSound();
    if (m_Sound.IsValid() && m_LegacyData != nullptr)
        m_LegacyData->m_OpenState = 0;
    return m_Sound.IsValid();
}

bool AudioClip::ReadyToPlay()
{
    if (m_LegacyData == nullptr)
        return SampleClip::ReadyToPlay();
    // Asking also acts: while a download or movie clip is not open, each call tries to create its
    // sound. Failure stores 3, which is not 0, so the next call tries again. A script sound, or a
    // clip already at state 0, counts as ready without a look at the handle.
    if ((m_LegacyData->m_DownloadStream != nullptr || m_LegacyData->m_Movie != nullptr) && !m_LegacyData->m_IsUserSound &&
        m_LegacyData->m_OpenState != 0)
    {
        m_Sound.Release();
        m_Sound = CreateSound();
        m_LegacyData->m_OpenState = m_Sound.IsValid() ? 0 : 3;
        return m_Sound.IsValid();
    }
    return true;
}

int AudioClip::GetFormatFromExtension(const std::string& extension)
{
    std::string lower = extension;
    // Lowers ASCII letters only, whatever the locale. The extension comes without its dot: "OGG"
    // is recognised, ".ogg" is not.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    if (lower == "ogg")
        return FMOD::kSoundTypeOggVorbis;
    if (lower == "mp2" || lower == "mp3")
        return FMOD::kSoundTypeMPEG;
    if (lower == "wav")
        return FMOD::kSoundTypeWAV;
    if (lower == "it")
        return FMOD::kSoundTypeIT;
    if (lower == "xm")
        return FMOD::kSoundTypeXM;
    if (lower == "s3m")
        return FMOD::kSoundTypeS3M;
    if (lower == "mod")
        return FMOD::kSoundTypeMOD;
    return FMOD::kSoundTypeUnknown;
}

bool AudioClip::IsFormatSupportedByPlatform(const std::string& extension)
{
    const int type = GetFormatFromExtension(extension);
    // MPEG is recognised but refused, in line with the check in InitStream.
    return type != FMOD::kSoundTypeUnknown && type != FMOD::kSoundTypeMPEG;
}

bool AudioClip::InitStream(WWW* www, MoviePlayback* movie, bool realtime, int type)
{
    EnableLegacyMode();
    if (www != nullptr)
    {
        // The extension: what follows the last dot of the URL's path.
        std::string url = www->GetUrl() != nullptr ? www->GetUrl() : "";
        // The query goes first, as it may hold dots and slashes: "music/Song.OGG?v=1.2" is cut to
        // "music/Song.OGG" and yields "ogg". A dot before the last slash belongs to a folder, so
        // "dir.v2/song" has no extension.
        const size_t query = url.find_first_of("?#");
        if (query != std::string::npos)
            url.resize(query);
        const size_t slash = url.find_last_of('/');
        const size_t dot = url.find_last_of('.');
        std::string extension = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? url.substr(dot + 1) : "";
        for (char& c : extension)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        if (type == FMOD::kSoundTypeUnknown)
            type = GetFormatFromExtension(extension);
        m_LegacyData->m_Type = type;
        char message[2048];
        if (type == FMOD::kSoundTypeUnknown)
        {
            std::snprintf(message, sizeof(message), "Unable to determine the audio type from the URL (%s) . Please specify the type.",
                          www->GetUrl());
            ErrorStringObject(message, this);
            return false;
        }
        if (realtime && (type == FMOD::kSoundTypeIT || type == FMOD::kSoundTypeMOD || type == FMOD::kSoundTypeS3M ||
                         type == FMOD::kSoundTypeXM))
        {
            ErrorStringObject("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded "
                              "before they can play.",
                              this);
            return false;
        }
        if (type == FMOD::kSoundTypeMPEG)
        {
            std::snprintf(message, sizeof(message), "Streaming of '%s' on this platform is not supported", extension.c_str());
            ErrorStringObject(message, this);
            return false;
        }
        m_LegacyData->m_DownloadStream = www;
        // This reference keeps the download alive for the clip; MainThreadCleanup or
        // SetMoviePlayback releases it.
        www->Retain();
        m_LegacyData->m_ExternalStream = true;
        m_LegacyData->m_RealtimeStream = realtime;
        {
            LegacyData::m_AudioQueueMutex.Lock();
            // Room reserved up front spares the first 64 KB of queued data from reallocating under
            // the lock.
            if (m_LegacyData->m_AudioQueue.capacity() < 65536)
                m_LegacyData->m_AudioQueue.reserve(65536);
            LegacyData::m_AudioQueueMutex.Unlock();
        }
        m_Sound.Release();
        // For a download still under way that is not realtime this gives an invalid handle, and
        // true is returned all the same; ReadyToPlay is the place that tries again.
        m_Sound = CreateSound();
        return true;
    }
    if (movie != nullptr)
    {
        m_LegacyData->m_Movie = movie;
        m_LegacyData->m_ExternalStream = true;
        m_Sound.Release();
        m_Sound = CreateSound();
        return true;
    }
    m_LegacyData->m_Movie = nullptr;
    return true;
}

bool AudioClip::InitWSound(FMOD::Sound* sound)
{
    EnableLegacyMode();
    m_Sound.Release();
    CreateScriptCallback();
    if (SoundManager* manager = GetSoundManager())
        m_Sound = manager->GetHandleFromFMODSound(sound, 0, this);
    m_LegacyData->m_OpenState = 0;
    return true;
}

bool AudioClip::CreateUserSound(const std::string& name, unsigned frames, SInt16 channels, unsigned frequency, bool stream)
{
    EnableLegacyMode();
    Reset();
    m_Sound.Release();
    m_Channels = channels;
    m_Frequency = int(frequency);
    m_BitsPerSample = 32;
    m_LegacyData->m_IsUserSound = true;
    // Channels must be positive and the sound stays below a gigabyte, so its length cannot wrap.
    const UInt64 limit = channels > 0 ? (UInt64(1) << 30) / (UInt64(channels) * 4) : 0;
    // With 2 channels the limit is 2^30 / 8 = 134217728 frames; a longer request is shortened
    // without a message. Zero or negative channels give a limit of 0 and, below, no sound.
    m_LegacyData->m_UserLengthSamples = unsigned(std::min<UInt64>(frames, limit));
    m_LegacyData->m_UserIsStream = stream;
    m_LegacyData->m_Format = FMOD::kSoundFormatPCMFloat;
    SetName(name.c_str());
    // Has to precede CreateSound: FMOD may call the read callback while it creates the sound, and
    // the script methods must be known by then.
    CreateScriptCallback();
    if (channels > 0)
        m_Sound = CreateSound();
    return true;
}

void AudioClip::CreateScriptCallback()
{
    EnableLegacyMode();
    AudioScriptCallbacksForClip(*this, m_LegacyData->m_ScriptDomain, m_LegacyData->m_PCMReaderMethod,
                                m_LegacyData->m_PCMSetPositionMethod);
}

bool AudioClip::LegacyMissing(const char* operation)
{
    if (m_LegacyData != nullptr)
        return false;
    char message[512];
    std::snprintf(message, sizeof(message), "Trying to call %s on non-legacy AudioClip!", operation);
    ErrorStringObject(message, this);
    return true;
}

void AudioClip::SetMoviePlayback(MoviePlayback* movie)
{
    EnableLegacyMode();
    m_LegacyData->m_Movie = movie;
    // A null movie clears the pointer only; the remaining fields and the sound stay as they are.
    if (movie == nullptr)
        return;
    m_LegacyData->m_ExternalStream = true;
    if (m_LegacyData->m_DownloadStream != nullptr)
        m_LegacyData->m_DownloadStream->Release();
    m_LegacyData->m_DownloadStream = nullptr;
    m_BitsPerSample = 16;
    m_LegacyData->m_Format = FMOD::kSoundFormatPCM16;
    m_LegacyData->m_Type = FMOD::kSoundTypeRaw;
    // Unless the clip is a script sound, any value but 0 makes ReadyToPlay create the sound from
    // the movie on its next call.
    m_LegacyData->m_OpenState = 3;
}

MoviePlayback* AudioClip::GetMoviePlayback()
{
    if (LegacyMissing("MoviePlayback* AudioClip::GetMoviePlayback()"))
        return nullptr;
    return m_LegacyData->m_Movie;
}

bool AudioClip::QueueAudioData(const void* data, size_t bytes)
{
    if (LegacyMissing("bool AudioClip::QueueAudioData(void* buffer, unsigned size)"))
        return false;
    LegacyData::m_AudioQueueMutex.Lock();
    std::vector<UInt8>& queue = m_LegacyData->m_AudioQueue;
    // All or nothing: a block that would pass the limit is refused whole, so the queue does not
    // end up with part of one.
    const bool fits = queue.size() + bytes <= kMaxQueuedBytes;
    if (fits)
        queue.insert(queue.end(), static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + bytes);
    LegacyData::m_AudioQueueMutex.Unlock();
    return fits;
}

bool AudioClip::GetQueuedAudioData(void** destination, size_t bytes)
{
    if (LegacyMissing("bool AudioClip::GetQueuedAudioData(void** buffer, unsigned size)"))
        return false;
    LegacyData::m_AudioQueueMutex.Lock();
    std::vector<UInt8>& queue = m_LegacyData->m_AudioQueue;
    // The reader gets its full request or nothing. With 300 bytes queued, a request for 400 fails
    // and leaves the 300 in place; one for 100 copies the oldest 100 and moves the other 200 to
    // the front.
    const bool enough = queue.size() >= bytes;
    if (enough)
    {
        std::memcpy(*destination, queue.data(), bytes);
        queue.erase(queue.begin(), queue.begin() + std::ptrdiff_t(bytes));
    }
    LegacyData::m_AudioQueueMutex.Unlock();
    return enough;
}

void AudioClip::ClearQueue()
{
    if (LegacyMissing("void AudioClip::ClearQueue()"))
        return;
    LegacyData::m_AudioQueueMutex.Lock();
    m_LegacyData->m_AudioQueue.clear();
    LegacyData::m_AudioQueueMutex.Unlock();
}

FMOD::Result AudioClip::pcmread(FMOD::Sound* sound, void* data, unsigned bytes)
{
    void* userData = nullptr;
    if (sound == nullptr || sound->getUserData(&userData) != FMOD::kOK || userData == nullptr)
        return FMOD::kErrFileNotFound;
    // Here the user data is the clip itself, unlike in the script callbacks, which go through
    // ClipOfScriptSound.
    AudioClip* clip = static_cast<AudioClip*>(userData);
    return clip->GetQueuedAudioData(&data, bytes) ? FMOD::kOK : FMOD::kErrNotReady;
}

FMOD::Result AudioClip::ScriptPCMReadCallback(FMOD::Sound* sound, void* data, unsigned bytes)
{
    AudioClip* clip = ClipOfScriptSound(sound);
    if (clip == nullptr || clip->m_LegacyData == nullptr)
        return FMOD::kErrFileEOF;
    // The callback is given bytes, the script a number of floats: 4096 bytes make 1024, counted
    // over all channels.
    RunScriptPCMRead(*clip, static_cast<float*>(data), bytes / 4);
    return FMOD::kOK;
}

FMOD::Result AudioClip::ScriptPCMSetPositionCallback(FMOD::Sound* sound, int, unsigned position, unsigned)
{
    AudioClip* clip = ClipOfScriptSound(sound);
    if (clip == nullptr || clip->m_LegacyData == nullptr)
        return FMOD::kErrFileCouldNotSeek;
    RunScriptPCMSetPosition(*clip, int(position));
    return FMOD::kOK;
}

FMOD::Result AudioClip::WWWOpen(const char* name, int, unsigned* fileSize, void** handle, void** userData)
{
    if (name == nullptr || handle == nullptr || fileSize == nullptr || userData == nullptr)
        return FMOD::kErrInvalidParam;
    // The name is no text: it carries the address of the WWW object, so this callback must only
    // serve sounds opened with such a pointer.
    WWW* www = reinterpret_cast<WWW*>(const_cast<char*>(name));
    // Size and progress are read under one lock so that they belong to the same moment.
    www->LockPartialData();
    const int received = www->GetPartialSize();
    const float progress = www->GetProgress();
    www->UnlockPartialData();
    if (received <= 0)
        return FMOD::kErrNotReady;
    // The size so far over the share done; at progress 0 only the bytes received are known.
    const double estimate = progress > 0.0f ? double(received) / double(progress) : double(received);
    // Handed to FMOD as user data, which brings it back to the other callbacks; WWWClose frees it.
    DownloadCursor* cursor = ORVEX_NEW(DownloadCursor, kMemAudio)();
    cursor->www = www;
    cursor->position = 0;
    // 1000 bytes at progress 0.25 give 4000. Larger estimates are capped, as converting a double
    // beyond the unsigned range is undefined.
    cursor->size = estimate >= 4294967295.0 ? 0xFFFFFFFFu : unsigned(estimate);
    *fileSize = cursor->size;
    *handle = www;
    *userData = cursor;
    return FMOD::kOK;
}

FMOD::Result AudioClip::WWWRead(void* handle, void* buffer, unsigned bytes, unsigned* bytesRead, void* userData)
{
    if (handle == nullptr || userData == nullptr || buffer == nullptr || bytesRead == nullptr)
        return FMOD::kErrInvalidParam;
    DownloadCursor& cursor = *static_cast<DownloadCursor*>(userData);
    WWW* www = cursor.www;
    www->LockPartialData();
    const unsigned received = unsigned(std::max(0, www->GetPartialSize()));
    FMOD::Result result = FMOD::kOK;
    if (received < cursor.position)
        result = FMOD::kErrNotReady;
    else
    {
        // With 1000 bytes received and the cursor at 900, a request for 256 copies 100 and reports
        // end of file along with them. The lock is held over the copy because the download may
        // still be adding to its data.
        const unsigned count = std::min(bytes, received - cursor.position);
        std::memcpy(buffer, static_cast<const UInt8*>(www->GetPartialData()) + cursor.position, count);
        *bytesRead = count;
        cursor.position += count;
        result = count < bytes ? FMOD::kErrFileEOF : FMOD::kOK;
    }
    www->UnlockPartialData();
    return result;
}

FMOD::Result AudioClip::WWWSeek(void* handle, unsigned position, void* userData)
{
    if (handle == nullptr || userData == nullptr)
        return FMOD::kErrInvalidParam;
    DownloadCursor& cursor = *static_cast<DownloadCursor*>(userData);
    cursor.www->LockPartialData();
    const unsigned received = unsigned(std::max(0, cursor.www->GetPartialSize()));
    cursor.www->UnlockPartialData();
    // A place not downloaded yet cannot be reached, and the cursor then stays where it was. The
    // position right after the last byte received is allowed.
    if (position > received || position > cursor.size)
        return FMOD::kErrFileCouldNotSeek;
    cursor.position = position;
    return FMOD::kOK;
}

FMOD::Result AudioClip::WWWClose(void* handle, void* userData)
{
    if (handle == nullptr || userData == nullptr)
        return FMOD::kErrInvalidParam;
    DownloadCursor* cursor = static_cast<DownloadCursor*>(userData);
    ORVEX_DELETE(cursor, kMemAudio);
    return FMOD::kOK;
}

// ---- description and data ----

int AudioClip::GetFrequency()
{
    // The stored fields describe a clip without legacy data, while a legacy clip takes its rate
    // from the opened sound.
    if (m_LegacyData == nullptr)
        return m_Frequency;
    return int(SoundHandleAPI::GetFrequency(m_Sound));
}

int AudioClip::GetChannelCount()
{
    return m_LegacyData == nullptr ? m_Channels : SoundHandleAPI::GetNumChannels(m_Sound);
}

int AudioClip::GetBitsPerSample()
{
    return m_LegacyData == nullptr ? m_BitsPerSample : SoundHandleAPI::GetBitsPerSample(m_Sound);
}

float AudioClip::GetLengthSec()
{
    if (m_LegacyData == nullptr)
        return m_Length;
    return float(SoundHandleAPI::GetLengthMS(m_Sound)) * 0.001f;
}

int AudioClip::GetLength()
{
    if (m_LegacyData == nullptr)
        return int(m_Length * 1000.0f);
    return int(SoundHandleAPI::GetLengthMS(m_Sound));
}

int AudioClip::GetSampleCount()
{
    // 44100 Hz for 2.5 s gives 110250. The product is a float, so counts above 16777216 may be
    // rounded.
    if (m_LegacyData == nullptr)
        return int(float(m_Frequency) * m_Length);
    return int(SoundHandleAPI::GetLengthPCM(m_Sound));
}

int AudioClip::GetBitRate()
{
    const int rate = GetFrequency() * GetBitsPerSample();
    return m_LegacyData != nullptr ? rate * GetChannelCount() : rate;
}

size_t AudioClip::GetSoundSize()
{
    return SoundHandleAPI::GetMemoryInfo(m_Sound, false);
}

int AudioClip::GetScriptLoadState()
{
    // For legacy clips this goes through ReadyToPlay and may therefore create the sound; the
    // result is just 2 or 0. Other clips also report 1 while loading and 3 after a failure.
    if (m_LegacyData != nullptr)
        return ReadyToPlay() ? 2 : 0;
    switch (SoundHandleAPI::GetLoadState(m_Sound))
    {
    case SoundHandle::kLoadingContainer:
    case SoundHandle::kLoadingSubSound:
        return 1;
    case SoundHandle::kLoaded:
        return 2;
    case SoundHandle::kFailed:
        return 3;
    default:
        return 0;
    }
}

bool AudioClip::GetData(float* samples, UInt64 frames, UInt64 offset)
{
    return SoundHandleAPI::GetData(m_Sound, samples, frames, offset);
}

bool AudioClip::SetData(const float* samples, UInt64 frames, UInt64 offset)
{
    if (!SoundHandleAPI::SetData(m_Sound, samples, frames, offset))
        return false;
    // Only a successful write registers the clip as modified; a failed one has already returned.
    if (SoundManager* manager = GetSoundManager())
        manager->RegisterModifiedClip(this);
    return true;
}
