// The kit's recording over SDL's capture devices (ALSA or PulseAudio, or SDL's "disk" driver): a
// device records mono at the sound's rate and format into the sound's samples from SDL's callback
// thread, wrapping when looping and stopping at the end otherwise. SDL's audio subsystem is held
// while anything records and the list is asked for.

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace FMOD
{
namespace
{
struct Recording
{
    SDL_AudioDeviceID device = 0;
    Sound* sound = nullptr;
    bool loop = false;
    std::atomic<size_t> position{0}; // bytes
    std::atomic<bool> recording{false};
    size_t bytesPerSample = 2;
};

std::mutex s_RecordMutex;
std::map<std::pair<System*, int>, std::unique_ptr<Recording>> s_Recordings;

// SDL's audio subsystem for as long as the guard lives.
struct AudioSubsystem
{
    AudioSubsystem() { ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0; }
    ~AudioSubsystem()
    {
        if (ready)
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool ready = false;
};

void SDLCALL Capture(void* userData, Uint8* stream, int length)
{
    Recording& recording = *static_cast<Recording*>(userData);
    Sound& sound = *recording.sound;
    size_t at = recording.position.load();
    size_t offered = size_t(length);
    while (offered > 0 && recording.recording.load() && sound.m_Bytes > 0)
    {
        const size_t room = sound.m_Bytes - at;
        const size_t bytes = std::min(room, offered);
        std::memcpy(sound.m_Data + at, stream, bytes);
        stream += bytes;
        offered -= bytes;
        at += bytes;
        if (at == sound.m_Bytes)
        {
            if (!recording.loop)
            {
                recording.recording.store(false);
                break;
            }
            at = 0;
        }
    }
    recording.position.store(at);
}

SDL_AudioFormat SDLFormat(int format)
{
    switch (format)
    {
    case kSoundFormatPCM8:
        return AUDIO_S8;
    case kSoundFormatPCM32:
        return AUDIO_S32SYS;
    case kSoundFormatPCMFloat:
        return AUDIO_F32SYS;
    default:
        return AUDIO_S16SYS;
    }
}
} // namespace

Result System::getRecordNumDrivers(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    AudioSubsystem audio;
    *count = audio.ready ? std::max(0, SDL_GetNumAudioDevices(1)) : 0;
    return kOK;
}

Result System::getRecordDriverInfo(int id, char* name, int nameLength, void*)
{
    AudioSubsystem audio;
    const int count = audio.ready ? SDL_GetNumAudioDevices(1) : 0;
    if (id < 0 || id >= count)
        return kErrInvalidParam;
    const char* device = SDL_GetAudioDeviceName(id, 1);
    if (name != nullptr && nameLength > 0)
    {
        std::strncpy(name, device != nullptr ? device : "", size_t(nameLength) - 1);
        name[nameLength - 1] = 0;
    }
    return kOK;
}

Result System::getRecordDriverCaps(int id, unsigned* caps, int* minFrequency, int* maxFrequency)
{
    AudioSubsystem audio;
    const int count = audio.ready ? SDL_GetNumAudioDevices(1) : 0;
    if (id < 0 || id >= count)
        return kErrInvalidParam;
    // SDL converts to any of these formats and rates.
    if (caps != nullptr)
        *caps = 0x8 | 0x10 | 0x40 | 0x80;
    if (minFrequency != nullptr)
        *minFrequency = 8000;
    if (maxFrequency != nullptr)
        *maxFrequency = 96000;
    return kOK;
}

Result System::recordStart(int id, Sound* sound, bool loop)
{
    if (sound == nullptr || sound->m_Data == nullptr || sound->m_Rate <= 0)
        return kErrInvalidParam;
    // SDL captures no 24-bit samples.
    if (sound->m_Format == kSoundFormatPCM24)
        return kErrFormat;
    recordStop(id);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return kErrRecord;
    const int count = SDL_GetNumAudioDevices(1);
    if (id < 0 || id >= count)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return kErrInvalidParam;
    }
    std::unique_ptr<Recording> recording(new Recording());
    recording->sound = sound;
    recording->loop = loop;
    recording->recording.store(true);
    SDL_AudioSpec want{}, have{};
    want.freq = sound->m_Rate;
    want.format = SDLFormat(sound->m_Format);
    want.channels = 1;
    want.samples = 1024;
    want.callback = Capture;
    want.userdata = recording.get();
    recording->device = SDL_OpenAudioDevice(SDL_GetAudioDeviceName(id, 1), 1, &want, &have, 0);
    if (recording->device == 0)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return kErrRecord;
    }
    SDL_PauseAudioDevice(recording->device, 0);
    std::lock_guard<std::mutex> lock(s_RecordMutex);
    s_Recordings[std::make_pair(this, id)] = std::move(recording);
    return kOK;
}

Result System::recordStop(int id)
{
    std::unique_ptr<Recording> recording;
    {
        std::lock_guard<std::mutex> lock(s_RecordMutex);
        auto found = s_Recordings.find(std::make_pair(this, id));
        if (found == s_Recordings.end())
            return kOK;
        recording = std::move(found->second);
        s_Recordings.erase(found);
    }
    // Closing waits for a callback in progress.
    recording->recording.store(false);
    SDL_CloseAudioDevice(recording->device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return kOK;
}

Result System::isRecording(int id, bool* recording)
{
    if (recording == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(s_RecordMutex);
    auto found = s_Recordings.find(std::make_pair(this, id));
    *recording = found != s_Recordings.end() && found->second->recording.load();
    return kOK;
}

Result System::getRecordPosition(int id, unsigned* position)
{
    if (position == nullptr)
        return kErrInvalidParam;
    std::lock_guard<std::mutex> lock(s_RecordMutex);
    auto found = s_Recordings.find(std::make_pair(this, id));
    if (found == s_Recordings.end())
    {
        *position = 0;
        return kOK;
    }
    const Recording& recording = *found->second;
    const int bytes = recording.sound->m_Format == kSoundFormatPCM8 ? 1
                      : recording.sound->m_Format == kSoundFormatPCM16 ? 2
                      : recording.sound->m_Format == kSoundFormatPCM24 ? 3
                                                                       : 4;
    *position = unsigned(recording.position.load() / size_t(bytes));
    return kOK;
}
} // namespace FMOD
