/*
 * Runs the sound kit for the player: it creates and configures the system, builds the channel
 * groups, opens files for the kit and drives the registered audio objects. AwakeFromLoad starts
 * the kit, or restarts it when the loaded settings differ from the active ones, then pushes volume
 * and 3D settings. Each frame Update lets mixers, listeners, sources and reverb zones write their
 * state before the kit's own update. CloseFMOD undoes what InitFMOD built but keeps the system
 * object for another start; MainThreadCleanup releases that too. Pausing freezes a clock derived
 * from the kit's sample clock.
 */
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Video/MoviePlayback.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioEffectInternal.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Audio/AudioScriptBufferManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/File/File.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Misc/PlayerShutdown.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Shared between Update, which writes the rate and flags, and the master unit's process callback,
// which advances the tick; its members are accessed as atomics because the kit mixes on its own
// thread.
AudioMasterDSPInternal g_AudioMasterDSPInternal;

namespace
{
const char kSourcePath[] = "Runtime/Audio/AudioManager";
const int kVolumeMetaFlag = 0x800;

// Logs a failing kit call with its own text, then goes on.
#define ORVEX_FMOD_CHECK(call) CheckCall((call), #call, __LINE__)

void* KitAlloc(unsigned size, unsigned type, const char*)
{
    // The kit expects blocks aligned to 16 bytes. The label comes from the type the kit passes,
    // and KitFree derives it the same way, so both must go through AudioKitMemoryLabel.
    return ORVEX_MALLOC_ALIGNED(AudioKitMemoryLabel(type), size, 16);
}

void* KitRealloc(void* block, unsigned size, unsigned type, const char*)
{
    return ORVEX_REALLOC_ALIGNED(AudioKitMemoryLabel(type), block, size, 16);
}

void KitFree(void* block, unsigned type, const char*)
{
    ORVEX_FREE(AudioKitMemoryLabel(type), block);
}

// Keeps the running block count; the input passes through unchanged.
int MasterDSPProcess(OrvexAudioEffectState* state, float* in, float* out, unsigned length, int inChannels,
                     int)
{
    AudioMasterDSPInternal& master = *static_cast<AudioMasterDSPInternal*>(state->internal);
    // Length counts samples per channel, so a block of 1024 adds 1024 whatever the channel count.
    // Relaxed order is enough for a lone counter that publishes no other data.
    master.dspTick.fetch_add(length, std::memory_order_relaxed);
    // The buffers are interleaved: 1024 samples in 2 channels are 2048 floats, or 8192 bytes.
    std::memcpy(out, in, sizeof(float) * size_t(length) * size_t(inChannels));
    return 0;
}

// Moves the output to driver 0 when the device list changes. Other events, and a list that has
// become empty, leave the current driver selected and report success.
FMOD::Result DeviceChanged(FMOD::System* system, int type, void*, void*)
{
    if (type != FMOD::kSystemCallbackDeviceListChanged)
        return FMOD::kOK;
    int drivers = 0;
    const FMOD::Result counted = system->getNumDrivers(&drivers);
    if (counted != FMOD::kOK)
        return counted;
    if (drivers == 0)
        return FMOD::kOK;
    const FMOD::Result selected = system->setDriver(0);
    if (selected != FMOD::kOK)
    {
        char message[1024];
        std::snprintf(
            message, sizeof(message),
            "Default audio device was changed, but the audio system failed to initialize it (%s). This may "
            "be "
            "because the audio device that Orvex was started on and the device switched to have different "
            "sampling rates or speaker configurations. To get sound back you can either adjust the sampling "
            "rate on the new device (on Windows using the control panel, on Mac via the Audio MIDI Setup "
            "application), switch back to the old device or restart Orvex.",
            FMOD::ResultString(selected));
        DebugStringToFile(message, 0, "", 0, kLogModeError);
    }
    return selected;
}

// A name from data may not leave the data folder: no absolute names, no ".." parts. Archive and
// memory paths ("archive:/...", "mem:/...") are the virtual file system's own.
bool IsDataRelativeName(const char* name)
{
    // A null or empty name is refused as well, so callers need no check of their own.
    if (name == nullptr || name[0] == 0 || name[0] == '/' || name[0] == '\\')
        return false;
    const char* part = name;
    while (true)
    {
        // Both slash kinds end a part, whatever the platform.
        const char* end = part;
        while (*end != 0 && *end != '/' && *end != '\\')
            ++end;
        // Only a part of exactly two dots is refused: "music/../x" fails at its second part, while
        // "music/a..b" passes.
        if (end - part == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (*end == 0)
            return true;
        part = end + 1;
    }
}

bool IsVirtualFileSystemPath(const char* name)
{
    // The lengths 9 and 5 are those of the two prefixes without their terminators, so whatever
    // follows the slash is left out of the comparison.
    return std::strncmp(name, "archive:/", 9) == 0 || std::strncmp(name, "mem:/", 5) == 0;
}
} // namespace

MemLabelId AudioKitMemoryLabel(unsigned type)
{
    // Only the low 16 bits select the label; higher bits are ignored, so 0x10002 is treated like 2
    // and gives kMemFMODStream.
    switch (type & 0xFFFF)
    {
    case 1:
    case 2:
        return kMemFMODStream;
    case 4:
        return kMemFMODSample;
    case 8:
        return kMemFMODExtraDSP;
    default:
        return kMemFMOD;
    }
}

// Opens a file for the kit and returns a heap-allocated FileAccessor as the handle. The accessor
// belongs to the kit's open file until AudioFileClose destroys it; on failure no handle is written
// and nothing stays allocated.
int AudioFileOpen(const char* name, int, unsigned* fileSize, void** handle, void**)
{
    if (!IsDataRelativeName(name))
    {
        DebugStringToFile(std::string("Audio file refused, its name leaves the data folder: ") +
                              (name != nullptr ? name : ""),
                          0, "", 0, kLogModeError);
        return FMOD::kErrFileNotFound;
    }
    // Running out of memory is reported to the kit as a result code. Since the object is placed
    // into raw memory, each way out must call the destructor and free the block by hand.
    void* memory = ORVEX_MALLOC_NULL(kMemAudio, sizeof(FileAccessor));
    if (memory == nullptr)
        return FMOD::kErrMemory;
    FileAccessor* accessor = new (memory) FileAccessor;
    // Virtual paths go to the accessor as they are; making them absolute would put a folder in
    // front of their prefix.
    const std::string path = IsVirtualFileSystemPath(name) ? std::string(name) : PathToAbsolutePath(name);
    if (!accessor->Open(path.c_str(), kReadPermission, kNoAutoBehavior))
    {
        accessor->~FileAccessor();
        ORVEX_FREE(kMemAudio, memory);
        return FMOD::kErrFileNotFound;
    }
    if (fileSize != nullptr)
        *fileSize = unsigned(accessor->Size() & 0xFFFFFFFFu);
    *handle = accessor;
    return FMOD::kOK;
}

int AudioFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return FMOD::kErrFileBad;
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    // The accessor is destroyed even when closing fails, so the handle is dead after this call
    // whatever the result.
    const bool closed = accessor->Close();
    accessor->~FileAccessor();
    ORVEX_FREE(kMemAudio, accessor);
    return closed ? FMOD::kOK : FMOD::kErrFileBad;
}

// Reads up to size bytes. The count is stored before the result is chosen, so a short read still
// delivers its data: with 500 bytes left of a 2048 byte request, bytesRead is 500 and the result
// is end of file.
int AudioFileRead(void* handle, void* buffer, unsigned size, unsigned* bytesRead, void*)
{
    if (handle == nullptr)
        return FMOD::kErrInternal;
    UInt64 read = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(size, buffer, &read))
        return FMOD::kErrFileBad;
    if (bytesRead != nullptr)
        *bytesRead = unsigned(read & 0xFFFFFFFFu);
    return read < size ? FMOD::kErrFileEOF : FMOD::kOK;
}

int AudioFileSeek(void* handle, unsigned position, void*)
{
    if (handle == nullptr)
        return FMOD::kErrInternal;
    // The kit's position is absolute, counted from the start of the file.
    return static_cast<FileAccessor*>(handle)->Seek(SInt64(position), kBeginning) ? FMOD::kOK
                                                                                  : FMOD::kErrFileBad;
}

std::string FormatFMODError(const char* file, int line, const char* call, int result)
{
    char message[1024];
    // Text beyond 1023 characters is cut off, which shortens the end of a long message but never
    // overruns the buffer.
    std::snprintf(message, sizeof(message), "%s(%d) : Error executing %s (%s)", file, line, call,
                  FMOD::ResultString(result));
    return message;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(AudioManager, "AudioManager", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(AudioManager, kAudioManager)

AudioManager::AudioManager(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode)
{
}

AudioManager::~AudioManager()
{
    // Only the script buffers are left for the destructor; the kit itself is taken down in
    // MainThreadCleanup.
    ORVEX_DELETE(m_ScriptBufferManager, kMemAudio);
}

// Makes the script buffer manager on first use, sized from the kit's block length and its larger
// channel count. After InitNormal has asked for up to 8 inputs, a stereo output therefore gives
// max(2, 8) = 8 channels.
AudioScriptBufferManager& AudioManager::GetScriptBufferManager()
{
    if (m_ScriptBufferManager == nullptr)
    {
        // These sizes stand when there is no system to ask.
        unsigned length = 1024;
        int outputs = 2, inputs = 2;
        if (m_FMODSystem != nullptr)
        {
            m_FMODSystem->getDSPBufferSize(&length, nullptr);
            m_FMODSystem->getSoftwareFormat(nullptr, nullptr, &outputs, &inputs, nullptr, nullptr);
        }
        m_ScriptBufferManager = ORVEX_NEW(AudioScriptBufferManager, kMemAudio)(length, std::max(outputs, inputs));
    }
    return *m_ScriptBufferManager;
}

// Creates a sound whose bytes come from a download. On failure it returns null and keeps the
// reason in m_LastErrorString and m_LastErrorResult without logging, so the caller has to report
// it.
FMOD::Sound* AudioManager::CreateFMODSoundFromWWW(WWW* www, int type, int format, int frequency, int channels,
                                                  bool stream)
{
    if (m_FMODSystem == nullptr || www == nullptr)
        return nullptr;
    FMOD::CreateSoundExInfo exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    exinfo.decodebuffersize = 16384;
    exinfo.suggestedsoundtype = type;
    exinfo.format = format;
    exinfo.defaultfrequency = frequency;
    exinfo.numchannels = channels;
    // Callbacks given here replace the system's file hooks for this sound, so reads go to the WWW
    // object and not through AudioFileOpen. The object has to outlive the sound's reading.
    exinfo.useropen = AudioClip::WWWOpen;
    exinfo.userclose = AudioClip::WWWClose;
    exinfo.userread = AudioClip::WWWRead;
    exinfo.userseek = AudioClip::WWWSeek;
    exinfo.userdata = www;
    unsigned mode = FMOD::kModeLoopNormal;
    if (type == FMOD::kSoundTypeRaw)
        mode |= FMOD::kModeOpenRaw;
    // MPEG data is searched for its first valid frame; for the other types tag reading is switched
    // off instead.
    mode |= type == FMOD::kSoundTypeMPEG ? FMOD::kModeMPEGSearch : FMOD::kModeIgnoreTags;
    mode |= stream ? 0xD0u : 0x150u;
    FMOD::Sound* sound = nullptr;
    // The name argument carries the WWW pointer rather than text, which only works because the
    // open callback above receives it.
    const int result = m_FMODSystem->createSound(reinterpret_cast<const char*>(www), mode, &exinfo, &sound);
    if (result != FMOD::kOK)
    {
        m_LastErrorString = FMOD::ResultString(result);
        m_LastErrorResult = result;
        return nullptr;
    }
    // The sound was opened with the looping flag; from here on it plays once unless a caller
    // changes the mode.
    sound->setMode(FMOD::kModeLoopOff);
    return sound;
}

// Creates a stream that pulls a movie's audio through AudioClip::pcmread. Only a legacy clip with
// a movie that has at least one audio channel qualifies; otherwise the result is null with the
// last error unchanged.
FMOD::Sound* AudioManager::CreateFMODSoundFromMovie(AudioClip* clip)
{
    MoviePlayback* movie = clip != nullptr && clip->IsLegacy() ? clip->GetMoviePlayback() : nullptr;
    if (m_FMODSystem == nullptr || movie == nullptr || movie->GetMovieAudioChannelCount() <= 0)
        return nullptr;
    FMOD::CreateSoundExInfo exinfo{};
    exinfo.cbsize = sizeof(exinfo);
    // The largest value the field can hold, not a measured length; the stream is fed for as long
    // as the callback is asked for data.
    exinfo.length = 0xFFFFFFFFu;
    exinfo.decodebuffersize = 4096;
    exinfo.format = FMOD::kSoundFormatPCM16;
    exinfo.defaultfrequency = movie->GetMovieAudioRate();
    exinfo.numchannels = movie->GetMovieAudioChannelCount();
    exinfo.pcmreadcallback = AudioClip::pcmread;
    exinfo.userdata = clip;
    const unsigned mode = FMOD::kModeIgnoreTags | FMOD::kModeOpenUser | FMOD::kModeCreateStream | FMOD::kModeSoftware |
                          FMOD::kMode3D | FMOD::kModeLoopNormal;
    FMOD::Sound* sound = nullptr;
    // There is no name to pass: a user-created sound takes its format from exinfo and its samples
    // from the callback.
    const int result = m_FMODSystem->createSound(nullptr, mode, &exinfo, &sound);
    if (result != FMOD::kOK)
    {
        m_LastErrorString = FMOD::ResultString(result);
        m_LastErrorResult = result;
        return nullptr;
    }
    return sound;
}

// One body serves the six transfer types instantiated below, so reading and writing visit the
// fields in the same order. Reordering or inserting a call changes the layout of the data.
template <class TransferFunction> void AudioManager::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Volume, "m_Volume", kVolumeMetaFlag);
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    // The bool before this takes a single byte; aligning afterwards puts whatever follows back on
    // a boundary.
    transfer.Align();
}

#define ORVEX_AUDIOMANAGER_REDIRECT(TransferType)                                                            \
    void AudioManager::VirtualRedirectTransfer(TransferType& transfer)                                       \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_AUDIOMANAGER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_AUDIOMANAGER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_AUDIOMANAGER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_AUDIOMANAGER_REDIRECT(SafeBinaryRead)
ORVEX_AUDIOMANAGER_REDIRECT(ProxyTransfer)
ORVEX_AUDIOMANAGER_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_AUDIOMANAGER_REDIRECT

void AudioManager::CheckConsistency()
{
    // Brings loaded values into the ranges the kit start relies on; for example a volume of 1.5
    // becomes 1 and a virtual voice count of 0 becomes 1.
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    m_RolloffScale = std::clamp(m_RolloffScale, 0.0f, 10.0f);
    m_DopplerFactor = std::clamp(m_DopplerFactor, 0.0f, 10.0f);
    m_DefaultSpeakerMode = std::clamp(m_DefaultSpeakerMode, 1, 7);
    // Zero stays legal for the rate and the buffer size: InitNormal then takes the device's rate
    // and leaves the kit's buffer size alone.
    m_SampleRate = std::clamp(m_SampleRate, 0, 96000);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, 8192);
    m_VirtualVoiceCount = std::clamp(m_VirtualVoiceCount, 1, 4095);
    m_RealVoiceCount = std::clamp(m_RealVoiceCount, 1, 255);
}

// For steps that decide whether the start goes on: besides logging, it keeps the error text and
// code for later queries. A success does not clear an earlier error.
bool AudioManager::ValidateFMODResult(int result, const char* prefix)
{
    if (result == FMOD::kOK)
        return true;
    m_LastErrorString = FMOD::ResultString(result);
    m_LastErrorResult = result;
    DebugStringToFile(std::string(prefix) + m_LastErrorString, 0, "", 0, kLogModeError);
    return false;
}

// Backs ORVEX_FMOD_CHECK, for calls whose failure is logged but need not stop the caller. Unlike
// ValidateFMODResult it leaves the last error alone.
bool AudioManager::CheckCall(int result, const char* call, int line)
{
    if (result == FMOD::kOK)
        return true;
    DebugStringToFile(FormatFMODError(kSourcePath, line, call, result), 0, "", 0, kLogModeError);
    return false;
}

// Records the settings that ActiveSettingsDiffer later compares with the loaded ones.
void AudioManager::CopyConfiguredSettings()
{
    m_ActiveSpeakerMode = m_DefaultSpeakerMode;
    m_ActiveSampleRate = m_SampleRate;
    m_ActiveDSPBufferSize = m_DSPBufferSize;
    m_ActiveVirtualVoiceCount = m_VirtualVoiceCount;
    m_ActiveRealVoiceCount = m_RealVoiceCount;
}

// True when one of the five settings that need a kit restart has changed. Volume, rolloff and
// Doppler are left out because AwakeFromLoad can push them into a running system.
bool AudioManager::ActiveSettingsDiffer() const
{
    return m_ActiveSampleRate != m_SampleRate || m_ActiveDSPBufferSize != m_DSPBufferSize ||
           m_ActiveSpeakerMode != m_DefaultSpeakerMode || m_ActiveVirtualVoiceCount != m_VirtualVoiceCount ||
           m_ActiveRealVoiceCount != m_RealVoiceCount;
}

// Starts the kit, for the first time or again after CloseFMOD, and builds the master unit and
// groups. It stops at the first failing required step and returns false; what was set up before
// that stays in place.
bool AudioManager::InitFMOD()
{
    const std::string debugLevel = GetFirstValueForARGV("fmoddebuglevel");
    FMOD::Debug_SetLevel(unsigned(debugLevel.empty() ? 0 : std::atoi(debugLevel.c_str())));
    if (m_FMODSystem == nullptr)
    {
        // Refused once the kit holds memory: the hooks are in place from an earlier start.
        FMOD::Memory_Initialize(KitAlloc, KitRealloc, KitFree);
        if (!ValidateFMODResult(FMOD::System_Create(&m_FMODSystem), "FMOD failed to initialize ... "))
        {
            m_FMODSystem = nullptr;
            return false;
        }
        // The hooks belong to the system object, which survives CloseFMOD, so a restart does not
        // set them again.
        m_FMODSystem->setFileSystem(AudioFileOpen, AudioFileClose, AudioFileRead, AudioFileSeek, 2048);
    }
    // Everything that must be chosen before the kit's init happens in there; the calls below need
    // a running system.
    if (!InitNormal())
        return false;
    if (!ValidateFMODResult(m_FMODSystem->setStreamBufferSize(64000, FMOD::kTimeUnitRawBytes),
                            "FMOD failed to initialize ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->setCallback(DeviceChanged),
                            "FMOD failed to setup system callbacks ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->set3DRolloffCallback(AudioSource::RolloffCallback),
                            "FMOD failed to setup channel callbacks ... "))
        return false;
    if (!ValidateFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster),
                            "FMOD failed to setup channel groups ... "))
        return false;

    g_AudioMasterDSPInternal.sampleRate.store(OutputRate(), std::memory_order_relaxed);
    // The tick starts from the kit's clock before the master unit is attached, so blocks it
    // processes add to this value and are not overwritten by it.
    g_AudioMasterDSPInternal.dspTick.store(GetRealDSPTime(), std::memory_order_relaxed);
    OrvexAudioEffectDefinition master{};
    master.structsize = sizeof(master);
    master.paramstructsize = sizeof(OrvexAudioParameterDefinition);
    std::strncpy(master.name, "MasterDSP", sizeof(master.name) - 1);
    master.process = MasterDSPProcess;
    {
        AudioEffectInternalDefinition definition(&master, false);
        m_MasterDSP = definition.CreateDSP(m_FMODSystem, &g_AudioMasterDSPInternal, nullptr);
    }
    // Without the master unit the start still goes on; the failure is only logged and the tick
    // stays at its starting value.
    if (m_MasterDSP != nullptr)
        ORVEX_FMOD_CHECK(m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));
    else
        ErrorString(FormatFMODError(kSourcePath, __LINE__, "m_FMODSystem->createDSP(&desc, &m_MasterDSP)",
                                    FMOD::kErrMemory));

    // Builds two branches under the master: FX_IgnoreVol holding FX_UseVol, and NoFX_IgnoreVol
    // holding NoFX_UseVol. A filter on FX_IgnoreVol thus also affects FX_UseVol, and SetVolume can
    // scale the inner groups without touching what plays directly in the outer ones.
    const char* const groupPrefix = "FMOD failed to setup channel groups ... ";
    if (!ValidateFMODResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume),
                            groupPrefix) ||
        !ValidateFMODResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume),
                            groupPrefix) ||
        !ValidateFMODResult(
            m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume),
            groupPrefix) ||
        !ValidateFMODResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume),
                            groupPrefix) ||
        !ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume),
                            groupPrefix) ||
        !ValidateFMODResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume),
                            groupPrefix) ||
        !ValidateFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume),
                            groupPrefix) ||
        !ValidateFMODResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume),
                            groupPrefix))
        return false;
    // Needs the groups already attached, because it looks for its target among the inputs below
    // the master group.
    FixMasterGroupRouting();
    // Copied once more because InitNormal may have lowered the active speaker mode to the
    // driver's. Left that way, ActiveSettingsDiffer would report a change on each later load and
    // restart the kit every time.
    CopyConfiguredSettings();
    m_SoundManager = ORVEX_NEW(SoundManager, kMemAudio)();
    return true;
}

// Chooses output, speaker mode, buffer, format and voices, then initializes the system. The kit
// accepts these choices only before init, so a new setting of this kind belongs above that call.
bool AudioManager::InitNormal()
{
    int drivers = 0;
    if (!ValidateFMODResult(m_FMODSystem->getNumDrivers(&drivers),
                            "FMOD failed to get number of drivers ... "))
        return false;
    // A machine without an audio device gets the silent output, so the rest of the start can go on
    // as usual.
    if (drivers == 0 && !ValidateFMODResult(m_FMODSystem->setOutput(FMOD::kOutputNoSound),
                                            "FMOD failed to initialize nosound device ... "))
        return false;
    int driver = 0;
    const char* const capsPrefix = "FMOD failed to get driver capabilities ... ";
    if (!ValidateFMODResult(m_FMODSystem->getDriver(&driver), capsPrefix) ||
        !ValidateFMODResult(m_FMODSystem->getDriverCaps(driver, &m_DriverCaps, NULL, &m_DriverSpeakerMode),
                            capsPrefix))
        return false;

    CopyConfiguredSettings();
    // Takes the driver's mode when its number is below the configured one: driver 2 with setting 6
    // gives 2. Setting 7 is exempt and is requested whatever the driver reports.
    if (m_DriverSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != 7)
        m_ActiveSpeakerMode = m_DriverSpeakerMode;
    const bool profilerWanted = HasARGV("fmodprofiler");

    FMOD::Result result = m_FMODSystem->setSpeakerMode(m_ActiveSpeakerMode);
    if (result != FMOD::kOK)
    {
        DebugStringToFile(
            "FMOD could not set speaker mode to the one specified in the project settings. Falling back "
            "to stereo.",
            0, "", 0, kLogModeWarning);
        result = m_FMODSystem->setSpeakerMode(2);
    }
    if (!ValidateFMODResult(result, "FMOD failed to set speaker mode ... "))
        return false;
    // Zero skips the call and leaves the kit's default; otherwise the size applies to each of 4
    // buffers, so 1024 queues 4 x 1024 samples.
    if (m_DSPBufferSize != 0 &&
        !ValidateFMODResult(m_FMODSystem->setDSPBufferSize(unsigned(m_DSPBufferSize), 4),
                            "FMOD failed to set DSP Buffer size ... "))
        return false;

    int deviceRate = 0, format = 0, resampler = 0;
    if (!ValidateFMODResult(
            m_FMODSystem->getSoftwareFormat(&deviceRate, &format, NULL, NULL, &resampler, NULL), capsPrefix))
        return false;
    // A configured rate of 0 means the rate the kit reports; sample format and resampler are
    // passed back as they were read.
    const int rate = m_ActiveSampleRate != 0 ? m_ActiveSampleRate : deviceRate;
    result = m_FMODSystem->setSoftwareFormat(rate, format, 0, 8, resampler);
    // A rate the device refuses falls back to its own, without a word.
    if (result == FMOD::kErrInvalidParam)
        result = m_FMODSystem->setSoftwareFormat(deviceRate, format, 0, 8, resampler);
    if (!ValidateFMODResult(result, capsPrefix))
        return false;
    m_FMODSystem->setSoftwareChannels(m_RealVoiceCount);

    // The virtual voice count sizes the channel pool at init, while the real voice count above
    // limits how many are mixed in software.
    unsigned flags = profilerWanted ? FMOD::kInitEnableProfile : FMOD::kInitNormal;
    result = m_FMODSystem->init(m_VirtualVoiceCount, flags, NULL);
    // No profiler socket: start without it.
    if (result == FMOD::kErrNetSocketError)
    {
        flags = FMOD::kInitNormal;
        result = m_FMODSystem->init(m_VirtualVoiceCount, flags, NULL);
    }
    if (!ValidateFMODResult(result, "FMOD failed to initialize ... "))
        return false;
    // Read from the flags that finally worked, so it is false when the profiler was asked for but
    // its socket failed.
    m_ProfilerEnabled = (flags & FMOD::kInitEnableProfile) != 0;
    return true;
}

// Moves "SFX Reverb" units that feed the master head's output over to a unit two inputs below that
// head. If a link in the walk is missing, it returns without changing the graph.
void AudioManager::FixMasterGroupRouting()
{
    if (m_FMODSystem == nullptr || m_ChannelGroup_FMODMaster == nullptr)
        return;
    ORVEX_FMOD_CHECK(m_FMODSystem->update());
    FMOD::DSP* dspMaster = nullptr;
    FMOD::DSP* dspMasterParent = nullptr;
    FMOD::DSP* dspTarget = nullptr;
    ORVEX_FMOD_CHECK(m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster));
    if (dspMaster == nullptr)
        return;
    ORVEX_FMOD_CHECK(dspMaster->getOutput(0, &dspMasterParent, NULL));
    ORVEX_FMOD_CHECK(dspMaster->getInput(0, &dspTarget, NULL));
    if (dspMasterParent == nullptr || dspTarget == nullptr)
        return;
    // Steps down one more level, from the head's first input to that unit's own first input, which
    // becomes the new destination.
    ORVEX_FMOD_CHECK(dspTarget->getInput(0, &dspTarget, NULL));
    if (dspTarget == nullptr)
        return;
    int inputs = 0;
    ORVEX_FMOD_CHECK(dspMasterParent->getNumInputs(&inputs));
    // The count is read once: a moved unit shifts the next one into its index, which the next call
    // picks up.
    for (int n = 0; n < inputs; ++n)
    {
        FMOD::DSP* dspToBeRerouted = nullptr;
        // An index past the end, after a unit has been moved away, makes this call fail; it is
        // logged and the loop goes on.
        if (!ORVEX_FMOD_CHECK(dspMasterParent->getInput(n, &dspToBeRerouted, NULL)) ||
            dspToBeRerouted == nullptr)
            continue;
        char name[32] = {};
        ORVEX_FMOD_CHECK(dspToBeRerouted->getInfo(name, NULL, NULL, NULL, NULL));
        if (std::strcmp(name, "SFX Reverb") != 0)
            continue;
        // Cuts only the outputs (the second argument) and keeps the inputs, so the reverb still
        // receives its signal when it is attached to the target.
        ORVEX_FMOD_CHECK(dspToBeRerouted->disconnectAll(false, true));
        ORVEX_FMOD_CHECK(dspTarget->addInput(dspToBeRerouted, NULL));
    }
}

// Three cases: no system starts one, changed settings restart it, and unchanged settings keep it
// running. All three end by pushing the live settings, as long as a system exists.
void AudioManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_IsPaused = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    else if (ActiveSettingsDiffer())
    {
        ShutdownReinitializeAndReload();
        if (m_FMODSystem == nullptr)
            return;
    }
    // Comes after a possible restart because the groups are new then and have not received the
    // volume.
    SetVolume(m_Volume);
    m_FMODSystem->set3DSettings(m_DopplerFactor, 1.0f, m_RolloffScale);
}

// Tears down what runs on the system but keeps the system object, so InitFMOD can start it again.
// Users of the groups let go first, then the groups are released, and the system is closed after
// that. Without a system it does nothing.
void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    // The sources drop their voices and groups; clips and script filters theirs once they do.
    for (size_t i = 0; i < m_Sources.size(); ++i)
        m_Sources[i]->MainThreadCleanupGroups();
    for (size_t i = 0; i < m_ReverbZones.size(); ++i)
        m_ReverbZones[i]->Cleanup();
    for (size_t i = 0; i < m_Mixers.size(); ++i)
        m_Mixers[i]->CleanupMemory();
    FMOD::ChannelGroup** groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                     &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume};
    for (FMOD::ChannelGroup** group : groups)
    {
        if (*group != nullptr)
            (*group)->release();
        *group = nullptr;
    }
    // The master group belongs to the system, so the pointer is only dropped and not released like
    // the four created ones.
    m_ChannelGroup_FMODMaster = nullptr;
    ORVEX_DELETE(m_SoundManager, kMemAudio);
    m_FMODSystem->close();
    if (m_MasterDSP != nullptr)
        m_MasterDSP->release();
    m_MasterDSP = nullptr;
}

// Restarts the kit on the same system object with the current settings. Reverb zones lost their
// kit objects in CloseFMOD and are set up again afterwards.
void AudioManager::ShutdownReinitializeAndReload()
{
    CloseFMOD();
    InitFMOD();
    for (size_t i = 0; i < m_ReverbZones.size(); ++i)
        m_ReverbZones[i]->Init();
    // Clips, sources, listener filters and script filters rebuild here once they exist.
}

void AudioManager::MainThreadCleanup()
{
    // Closing comes first because it needs the pointer; the system is released and cleared only
    // then, and methods that check for null do nothing from here on.
    CloseFMOD();
    if (m_FMODSystem != nullptr)
        m_FMODSystem->release();
    m_FMODSystem = nullptr;
    Super::MainThreadCleanup();
}

// The kit's actual mixing rate, which can differ from the configured one after a fallback; 0
// without a system, which GetDSPTime relies on.
int AudioManager::OutputRate()
{
    int rate = 0;
    if (m_FMODSystem != nullptr)
        m_FMODSystem->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL);
    return rate;
}

void AudioManager::AddAudioListener(AudioListener* listener)
{
    // Adding the same listener twice has no effect, so it is not updated twice per frame. Removing
    // one that is not listed is harmless too.
    if (std::find(m_Listeners.begin(), m_Listeners.end(), listener) == m_Listeners.end())
        m_Listeners.push_back(listener);
}

void AudioManager::RemoveAudioListener(AudioListener* listener)
{
    m_Listeners.erase(std::remove(m_Listeners.begin(), m_Listeners.end(), listener), m_Listeners.end());
}

void AudioManager::AddAudioReverbZone(AudioReverbZone* zone)
{
    // Removing first keeps the entry unique and moves a zone that is added again to the front, so
    // the list runs from newest to oldest.
    RemoveAudioReverbZone(zone);
    m_ReverbZones.insert(m_ReverbZones.begin(), zone);
}

void AudioManager::RemoveAudioReverbZone(AudioReverbZone* zone)
{
    m_ReverbZones.erase(std::remove(m_ReverbZones.begin(), m_ReverbZones.end(), zone), m_ReverbZones.end());
}

void AudioManager::AddAudioMixer(AudioMixer* mixer)
{
    if (std::find(m_Mixers.begin(), m_Mixers.end(), mixer) == m_Mixers.end())
        m_Mixers.push_back(mixer);
}

void AudioManager::RemoveAudioMixer(AudioMixer* mixer)
{
    m_Mixers.erase(std::remove(m_Mixers.begin(), m_Mixers.end(), mixer), m_Mixers.end());
}

void AudioManager::OnMixerChanged()
{
    // Sources choose their groups anew before the mixers set theirs up.
    for (size_t i = 0; i < m_Sources.size(); ++i)
        m_Sources[i]->ConfigureFMODGroups();
    for (size_t i = 0; i < m_Mixers.size(); ++i)
        m_Mixers[i]->SetupGroups();
}

// Cleans up the mixers that feed the given one, directly or through others; the given mixer itself
// is not cleaned. If C outputs to B and B to A, a call with A cleans B first and then C.
void AudioManager::CleanupDependentMixers(AudioMixer* mixer)
{
    // A loop of outputs in loaded data ends at the mixers already cleaned up.
    std::vector<AudioMixer*> pending{mixer}, done;
    while (!pending.empty())
    {
        AudioMixer* owner = pending.back();
        pending.pop_back();
        done.push_back(owner);
        for (AudioMixer* dependant : m_Mixers)
        {
            // Ownership is compared by instance ID, so the group's reference to its mixer need not
            // be resolved.
            AudioMixerGroup* output = ResolveAs(dependant->m_OutputGroup);
            if (output == nullptr || output->m_AudioMixer.GetInstanceID() != owner->GetInstanceID() ||
                std::find(done.begin(), done.end(), dependant) != done.end())
                continue;
            dependant->CleanupMemory();
            pending.push_back(dependant);
        }
    }
}

void AudioManager::AddAudioSource(AudioSource* source)
{
    if (std::find(m_Sources.begin(), m_Sources.end(), source) == m_Sources.end())
        m_Sources.push_back(source);
}

void AudioManager::RemoveAudioSource(AudioSource* source)
{
    m_Sources.erase(std::remove(m_Sources.begin(), m_Sources.end(), source), m_Sources.end());
}

// Returns 1 (fixed step) when the object or one of its ancestors has a rigidbody, and otherwise 2
// (per frame), also for a null object. A camera under a moving body thus gets its velocity from
// the steps in which the body moves.
int AudioManager::GetAutomaticUpdateMode(Orvex::GameObject* gameObject) const
{
    const int kRigidbodyClassID = 54;
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    // A transform whose game object failed to load has none to look at.
    for (; transform != nullptr; transform = transform->GetParent())
        if (Orvex::GameObject* owner = transform->GetGameObjectPtr())
            if (owner->QueryComponentImplementation(kRigidbodyClassID) != nullptr)
                return 1;
    return 2;
}

// Runs one audio frame. The kit's update comes last so that it takes in the positions and
// parameters written before it in the same frame.
void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the mixers advance by 0 seconds.
    const float deltaTime = time != nullptr ? float(time->GetDeltaTime()) : 0.0f;
    for (size_t i = 0; i < m_Mixers.size(); ++i)
        m_Mixers[i]->Update(deltaTime);
    // Scheduled sources update here once they exist.
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->Update();
    for (size_t i = 0; i < m_Sources.size(); ++i)
        m_Sources[i]->Update();
    for (size_t i = 0; i < m_ReverbZones.size(); ++i)
        m_ReverbZones[i]->Update();
    g_AudioMasterDSPInternal.sampleRate.store(OutputRate(), std::memory_order_relaxed);
    UInt32 flags = g_AudioMasterDSPInternal.flags.load(std::memory_order_relaxed);
    // Clears the two bits owned by this method and sets the updated one; other bits are kept. The
    // pause bit is added again only while the player is not running.
    flags = (flags & ~UInt32(kAudioMasterDSPUpdated | kAudioMasterDSPPlayerPaused)) | kAudioMasterDSPUpdated;
    if (GetPlayerPause() != kPlayerRunning)
        flags |= kAudioMasterDSPPlayerPaused;
    g_AudioMasterDSPInternal.flags.store(flags, std::memory_order_relaxed);
    ORVEX_FMOD_CHECK(m_FMODSystem->update());
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    // The counterpart of Update for the physics step: listeners and sources in mode 1 act here.
    // The kit itself is not updated, so the values reach it with the next frame.
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->FixedUpdate();
    for (size_t i = 0; i < m_Sources.size(); ++i)
        m_Sources[i]->FixedUpdate();
}

// Converts a start time to the kit's clock. A positive time is on GetDSPTime's scale, so the
// paused ticks are added back: 3 s at 48000 Hz with 48000 paused ticks gives 192000. Zero or a
// negative value is a delay from the given clock: -0.5 gives clock + 24000.
UInt64 AudioManager::ScheduledStartTicks(double time, UInt64 accumulatedPauseTicks, UInt64 clock, int rate)
{
    if (time > 0)
        return accumulatedPauseTicks + UInt64(time * rate);
    return clock + UInt64(-time * rate);
}

UInt64 AudioManager::GetRealDSPTime()
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned high = 0, low = 0;
    m_FMODSystem->getDSPClock(&high, &low);
    // Joins the two halves of the clock; the low half alone would wrap after about 24.9 hours at
    // 48000 Hz. Widening before the shift keeps the high half from being lost.
    return UInt64(high) << 32 | low;
}

void AudioManager::SetPause(bool pause)
{
    // Repeating the current state has to be ignored: a second pause would move the start of the
    // pause, and a second resume would count it twice.
    if (m_IsPaused == pause)
        return;
    m_IsPaused = pause;
    const UInt64 clock = GetRealDSPTime();
    if (pause)
        m_PauseStartTicks = clock;
    else
        m_AccumulatedPauseTicks += clock - m_PauseStartTicks;
    // Playing sources pause and resume here once they exist.
}

// Seconds of unpaused playback. At 48000 Hz, a pause from tick 96000 to 144000 adds 48000 paused
// ticks, so at clock 192000 the result is 144000 / 48000 = 3 s. While paused it stays at the tick
// where the pause began, which was 2 s here.
double AudioManager::GetDSPTime()
{
    const int rate = OutputRate();
    // Covers a missing system, where the rate is 0 and the division below would have no meaning.
    if (rate == 0)
        return 0.0;
    const UInt64 ticks =
        m_IsPaused ? m_PauseStartTicks - m_AccumulatedPauseTicks : GetRealDSPTime() - m_AccumulatedPauseTicks;
    return double(ticks) / double(rate);
}

// Applies to the two UseVol groups only, and changes the active volume but not the serialized
// m_Volume. Without a system the value is not remembered; AwakeFromLoad passes m_Volume in once
// one is running.
void AudioManager::SetVolume(float volume)
{
    if (m_FMODSystem == nullptr)
        return;
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        m_ChannelGroup_FX_UseVolume->setVolume(volume);
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        m_ChannelGroup_NoFX_UseVolume->setVolume(volume);
    m_ActiveVolume = volume;
}

int AudioManager::GetSpeakerCount() const
{
    return FMOD::SpeakerModeChannels(m_ActiveSpeakerMode);
}

float AudioManager::GetCPUUsage()
{
    float total = 0;
    if (m_FMODSystem != nullptr)
        m_FMODSystem->getCPUUsage(NULL, NULL, NULL, NULL, &total);
    // Stays 0 when there is no system to ask.
    return total;
}

int AudioManager::GetMemoryAllocated()
{
    int current = 0;
    // The kit counts its memory globally, so this needs no system; the last argument asks for an
    // exact figure even if the call has to wait for it.
    FMOD::Memory_GetStats(&current, NULL, true);
    return current;
}

// Writes to listener 0 in every call, so with several listeners registered the one updated last
// determines what is heard.
void AudioManager::UpdateListener(const Vector3f& position, const Vector3f& velocity, const Vector3f& up,
                                  const Vector3f& forward)
{
    if (m_FMODSystem == nullptr)
        return;
    const FMOD::Vector kitPosition{position.x, position.y, position.z};
    const FMOD::Vector kitVelocity{velocity.x, velocity.y, velocity.z};
    const FMOD::Vector kitForward{forward.x, forward.y, forward.z};
    const FMOD::Vector kitUp{up.x, up.y, up.z};
    // The kit takes forward before up, the reverse of this method's parameters.
    m_FMODSystem->set3DListenerAttributes(0, &kitPosition, &kitVelocity, &kitForward, &kitUp);
}
