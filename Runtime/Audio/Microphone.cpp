// The audio manager's microphone recording: the kit's recording drivers listed by display name, and
// recordings into new clips over user-created kit sounds.

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/UserAuthorizationManager.h"

#include <cstdio>

// The message reads "text. result=N (kit's name for N)". A text too long for the buffer is cut
// off, not overrun.
void AudioManager::ReportError(const char* text, int result)
{
    char message[1024];
    std::snprintf(message, sizeof(message), "%s. result=%d (%s)", text, result, FMOD::ResultString(result));
    ErrorString(message);
}

bool AudioManager::HasMicrophoneAuthorization() const
{
    return GetUserAuthorizationManager().HasUserAuthorization(kUserAuthorizationMicrophone);
}

// Each call rebuilds the map from name to driver index, and the names returned are exactly its
// keys. It is cleared before the checks, so a refused call leaves it empty and old names stop
// resolving.
std::vector<std::string> AudioManager::GetRecordDevices()
{
    std::vector<std::string> names;
    m_MicrophoneDeviceNames.clear();
    if (m_FMODSystem == nullptr || !HasMicrophoneAuthorization())
        return names;
    int count = 0;
    if (m_FMODSystem->getRecordNumDrivers(&count) != FMOD::kOK)
        return names;
    // A driver whose info cannot be read is skipped, but the others keep the kit's own index,
    // which the recording calls expect.
    for (int driver = 0; driver < count; ++driver)
    {
        char kitName[256] = {};
        if (m_FMODSystem->getRecordDriverInfo(driver, kitName, sizeof(kitName), nullptr) != FMOD::kOK)
            continue;
        std::string name = kitName;
        // Keys must be unique, or a second device would overwrite the first. Three drivers named
        // "Mic" become "Mic", "Mic 1" and "Mic 2"; the number is put after kitName each time, so
        // suffixes do not pile up.
        for (int n = 1; m_MicrophoneDeviceNames.count(name) != 0; ++n)
        {
            char suffixed[300];
            std::snprintf(suffixed, sizeof(suffixed), "%s %i", kitName, n);
            name = suffixed;
        }
        m_MicrophoneDeviceNames[name] = driver;
        names.push_back(name);
    }
    return names;
}

// An empty map triggers a listing first, so callers need not list the devices themselves. An
// unknown name gives 0, which is also the first driver's index.
int AudioManager::GetMicrophoneDeviceIDFromName(const std::string& name)
{
    if (m_MicrophoneDeviceNames.empty())
        GetRecordDevices();
    auto found = m_MicrophoneDeviceNames.find(name);
    return found != m_MicrophoneDeviceNames.end() ? found->second : 0;
}

// Without a kit system the outputs are left unwritten, so callers should initialise them.
void AudioManager::GetDeviceCaps(int device, int* minFrequency, int* maxFrequency)
{
    if (m_FMODSystem == nullptr)
        return;
    unsigned caps = 0;
    const int result = m_FMODSystem->getRecordDriverCaps(device, &caps, minFrequency, maxFrequency);
    if (result != FMOD::kOK)
        ReportError("Failed to get record driver caps", result);
}

void AudioManager::CapsToSoundFormat(unsigned caps, int* format, int* bytesPerSample)
{
    struct Choice
    {
        unsigned bit;
        int format, bytes;
    };
    // The table's order is the order of preference, not that of the bits. Caps of 0x28 match both
    // PCM8 and PCM24, and PCM8 is taken because it comes first; with no match the 16-bit default
    // set below stays.
    const Choice choices[] = {{0x10, FMOD::kSoundFormatPCM16, 2},
                              {0x8, FMOD::kSoundFormatPCM8, 1},
                              {0x20, FMOD::kSoundFormatPCM24, 3},
                              {0x40, FMOD::kSoundFormatPCM32, 4},
                              {0x80, FMOD::kSoundFormatPCMFloat, 4}};
    *format = FMOD::kSoundFormatPCM16;
    *bytesPerSample = 2;
    for (const Choice& choice : choices)
        if ((caps & choice.bit) != 0)
        {
            *format = choice.format;
            *bytesPerSample = choice.bytes;
            return;
        }
}

// The refusals come before anything is created, so they have nothing to undo. After that, each
// failure destroys the clip, and the sound too once it exists.
AudioClip* AudioManager::StartRecord(int device, bool loop, int lengthSec, int frequency)
{
    if (m_FMODSystem == nullptr || !HasMicrophoneAuthorization())
        return nullptr;
    if (lengthSec <= 0)
    {
        ErrorString("Length of the recording must be greater than zero (0)");
        return nullptr;
    }
    if (frequency <= 0)
    {
        ErrorString("Frequency must be greater than zero (0)");
        return nullptr;
    }
    AudioClip* clip = static_cast<AudioClip*>(
        Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    if (clip == nullptr)
        return nullptr;
    FMOD::Sound* sound = nullptr;
    unsigned caps = 0;
    int result = m_FMODSystem->getRecordDriverCaps(device, &caps, nullptr, nullptr);
    if (result != FMOD::kOK)
        ReportError("Failed to get record driver caps", result);
    else
    {
        int format = 0, bytes = 0;
        CapsToSoundFormat(caps, &format, &bytes);
        FMOD::CreateSoundExInfo exinfo{};
        exinfo.cbsize = sizeof(exinfo);
        // 64-bit: the length cannot wrap for any int length and rate.
        exinfo.length = UInt64(lengthSec) * UInt64(frequency) * UInt64(bytes);
        // One channel is why the length above has no channel factor: 10 seconds at 44100 Hz in
        // PCM16 is 882000 bytes.
        exinfo.numchannels = 1;
        exinfo.defaultfrequency = frequency;
        exinfo.format = format;
        result = m_FMODSystem->createSound(nullptr, 0x450, &exinfo, &sound);
        if (result != FMOD::kOK)
        {
            ReportError("Failed to create sound clip for recording", result);
            sound = nullptr;
        }
    }
    // Unreadable caps and a failed creation both end here, already reported, with only the clip to
    // destroy.
    if (sound == nullptr)
    {
        DestroySingleObject(clip);
        return nullptr;
    }
    result = m_FMODSystem->recordStart(device, sound, loop);
    if (result != FMOD::kOK)
    {
        // The clip has not been given the sound yet, so destroying the clip would not release it;
        // it must be released here.
        sound->release();
        DestroySingleObject(clip);
        ReportError("Starting Microphone failed", result);
        return nullptr;
    }
    // The clip receives the sound only once recording into it has started.
    clip->Reset();
    clip->InitWSound(sound);
    clip->SetName("Microphone");
    return clip;
}

// True means only that a kit system was there to ask; the result of the stop is not looked at.
bool AudioManager::EndRecord(int device)
{
    if (m_FMODSystem == nullptr)
        return false;
    m_FMODSystem->recordStop(device);
    return true;
}

bool AudioManager::IsRecording(int device)
{
    bool recording = false;
    if (m_FMODSystem != nullptr)
        m_FMODSystem->isRecording(device, &recording);
    return recording;
}

// Position 0 is also the answer without a kit system.
unsigned AudioManager::GetRecordPosition(int device)
{
    unsigned position = 0;
    if (m_FMODSystem != nullptr)
        m_FMODSystem->getRecordPosition(device, &position);
    return position;
}

// Keeps one clip per device. An entry whose clip no longer resolves is replaced by a new one, and
// unlike StartRecord no sound is attached here.
AudioClip* AudioManager::GetMicAudioClip(int device)
{
    auto found = m_MicrophoneClips.find(device);
    if (found != m_MicrophoneClips.end())
        if (AudioClip* clip = found->second)
            return clip;
    AudioClip* clip = static_cast<AudioClip*>(
        Object::Produce(AudioClip::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    m_MicrophoneClips[device] = PPtr<AudioClip>(clip);
    return clip;
}
