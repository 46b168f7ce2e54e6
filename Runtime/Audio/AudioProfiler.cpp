/*
 * Turns the sound kit's live mixing tree into flat profiler records that refer to each other by id
 * and to names by byte offset. CaptureFrame seeds the name table, reads the listener position and
 * starts the recursion at the master group; CaptureChannelGroup then records a group, its channels
 * and its child groups, depth first. The Context carries the two output arrays, the listener and
 * the id counter through the recursion, so a parent's record is stored ahead of the records that
 * name it. A voice or group whose basic state can't be read is left out instead of being stored
 * half filled.
 */
#include "Runtime/Audio/AudioProfiler.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/BaseClasses/GameObject.h"

#include <cmath>
#include <cstring>

namespace
{
// Copies the name with its terminator and returns where it starts, so the offset can be read as a
// C string. Equal names are stored again, not shared. The name must not be null, since strlen
// reads it.
SInt32 AddName(std::vector<char>& names, const char* name)
{
    const SInt32 offset = SInt32(names.size());
    names.insert(names.end(), name, name + std::strlen(name) + 1);
    return offset;
}

bool IsEngineGroup(const char* name)
{
    static const char* const kHidden[] = {"ASrcDryGroup", "ASrcWetGroup", "FX_IgnoreVol",
                                          "FX_UseVol",    "NoFX_IgnoreVol", "NoFX_UseVol"};
    for (const char* hidden : kHidden)
        if (std::strcmp(name, hidden) == 0)
            return true;
    return false;
}

// Repacks selected mode bits into record flags from 0x80 up, clear of the 0x01 to 0x40 bits that
// the capture sets itself. Mode 0x280, for example, gives 0x80 | 0x100 = 0x180.
UInt32 ModeFlags(unsigned mode)
{
    UInt32 flags = 0;
    flags |= (mode & 0x80) != 0 ? 0x80 : 0;
    flags |= (mode & 0x200) != 0 ? 0x100 : 0;
    flags |= (mode & (0x2 | 0x4)) != 0 ? 0x200 : 0;
    flags |= (mode & 0x800) != 0 ? 0x400 : 0;
    flags |= (mode & 0x10000000) != 0 ? 0x800 : 0;
    flags |= (mode & 0x400) != 0 ? 0x1000 : 0;
    flags |= (mode & 0x10000) != 0 ? 0x2000 : 0;
    return flags;
}
} // namespace

void AudioProfiler::CaptureFrame(std::vector<AudioProfilerInfo>& infos, std::vector<char>& names)
{
    infos.clear();
    names.clear();
    // These two must stay first and in this order: channel records use the literal offset 1 when
    // they have no name to give, and a zeroed offset means the empty name. The next name lands at
    // offset 9.
    AddName(names, "");
    AddName(names, "UNKNOWN");
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    FMOD::ChannelGroup* master = nullptr;
    if (system != nullptr && system->getMasterChannelGroup(&master) == FMOD::kOK && master != nullptr)
    {
        Context context{&infos, &names, {0, 0, 0}, 0};
        FMOD::Vector listener{};
        system->get3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr);
        context.listener[0] = listener.x;
        context.listener[1] = listener.y;
        context.listener[2] = listener.z;
        CaptureChannelGroup(master, context, 0);
    }
    // Padding comes last, so it moves no offset. With just the two seeds the table holds 9 bytes
    // and grows to 12.
    while (names.size() % 4 != 0)
        names.push_back(0);
}

int AudioProfiler::CaptureChannelGroup(FMOD::ChannelGroup* group, Context& context, UInt32 parentId)
{
    char name[64] = {};
    float volume = 0, pitch = 0;
    bool mute = false, paused = false;
    if (group->getName(name, sizeof(name)) != FMOD::kOK || group->getVolume(&volume) != FMOD::kOK ||
        group->getPitch(&pitch) != FMOD::kOK || group->getMute(&mute) != FMOD::kOK ||
        group->getPaused(&paused) != FMOD::kOK)
        return 0;
    FMOD::ChannelGroup* parentGroup = nullptr;
    group->getParentGroup(&parentGroup);
    const bool isMaster = parentGroup == nullptr;
    UInt32 parent = parentId;
    // A hidden engine group gets no record, and parent keeps the caller's id, so its voices and
    // child groups appear under the nearest recorded ancestor. The master is recorded whatever its
    // name is.
    if (isMaster || !IsEngineGroup(name))
    {
        AudioProfilerInfo info{};
        info.objectNameOffset = AddName(*context.names, isMaster ? "Audio Listener" : name);
        info.parentId = parentId;
        // The low four bits tell groups (1) from channels (2), and the counter sits above them:
        // the master gets (1 << 4) + 1 = 17, and a voice captured next gets (2 << 4) + 2 = 34. No
        // id is 0, which leaves 0 free as the master's parent.
        info.uniqueId = (++context.nextId << 4) + 1;
        info.flags = 0x40 | (mute ? 8 : 0) | (paused ? 4 : 0);
        info.volume = volume;
        info.frequency = pitch;
        context.infos->push_back(info);
        parent = info.uniqueId;
    }

    int written = 0;
    int channels = 0;
    group->getNumChannels(&channels);
    for (int i = 0; i < channels; ++i)
    {
        FMOD::Channel* channel = nullptr;
        unsigned mode = 0;
        if (group->getChannel(i, &channel) != FMOD::kOK || channel == nullptr || channel->getMode(&mode) != FMOD::kOK)
            continue;
        AudioProfilerInfo info{};
        info.assetNameOffset = 1;
        info.objectNameOffset = 1;
        info.parentId = parent;
        // Kept by a voice that isn't handled as 3D below; a measured distance is never negative,
        // so -1 stands apart.
        info.distanceToListener = -1;
        info.minDistance = info.maxDistance = 1000000.0f;
        float panLevel = 0;
        // A 3D voice whose pan level is 0 or can't be read is recorded like a 2D one, without
        // position or flag 1.
        if ((mode & 0x10) != 0 && channel->get3DPanLevel(&panLevel) == FMOD::kOK && panLevel > 0)
        {
            FMOD::Vector position{};
            if (channel->get3DAttributes(&position, nullptr) != FMOD::kOK ||
                channel->get3DMinMaxDistance(&info.minDistance, &info.maxDistance) != FMOD::kOK)
                continue;
            const float dx = position.x - context.listener[0], dy = position.y - context.listener[1],
                        dz = position.z - context.listener[2];
            info.distanceToListener = std::sqrt(dx * dx + dy * dy + dz * dz);
            info.flags |= 1;
        }
        bool playing = false, channelPaused = false, isVirtual = false, channelMute = false;
        void* userData = nullptr;
        if (channel->getVolume(&info.volume) != FMOD::kOK || channel->getAudibility(&info.audibility) != FMOD::kOK ||
            channel->isPlaying(&playing) != FMOD::kOK || channel->getPaused(&channelPaused) != FMOD::kOK ||
            channel->isVirtual(&isVirtual) != FMOD::kOK || channel->getMute(&channelMute) != FMOD::kOK ||
            channel->getUserData(&userData) != FMOD::kOK || userData == nullptr)
            continue;
        info.flags |= (channelPaused ? 4 : 0) | (channelMute ? 8 : 0) | (isVirtual ? 0x10 : 0);
        AudioSource* source = nullptr;
        // A null result leaves source null, and the record then keeps object id 0 and the
        // "UNKNOWN" object name.
        if (SoundChannelInstance* instance =
                static_cast<SoundChannelInstance*>(SoundUserDataOwner(userData, ChannelInstanceUserDataTag())))
        {
            source = instance->m_AudioSource;
            info.flags |= instance->UseVolumeScale() ? 0x20 : 0;
        }
        unsigned position = 0;
        float frequency = 0;
        FMOD::Sound* sound = nullptr;
        void* soundData = nullptr;
        if (channel->getPosition(&position, FMOD::kTimeUnitMS) != FMOD::kOK ||
            channel->getFrequency(&frequency) != FMOD::kOK || channel->getCurrentSound(&sound) != FMOD::kOK ||
            sound == nullptr || sound->getUserData(&soundData) != FMOD::kOK || soundData == nullptr)
            continue;
        info.time = float(position) * 0.001f;
        info.frequency = frequency;
        info.flags |= ModeFlags(mode);
        if (SoundHandle::Instance* instance =
                static_cast<SoundHandle::Instance*>(SoundUserDataOwner(soundData, SoundInstanceUserDataTag())))
        {
            unsigned length = 0;
            if (sound->getLength(&length, FMOD::kTimeUnitMS) == FMOD::kOK)
                info.duration = float(length) * 0.001f;
            // Names are added only from here on, after the last check that can drop the voice, so
            // a skipped voice leaves no stray text in the table.
            if (SampleClip* clip = SoundManager::GetSampleClipFromInstance(instance))
            {
                info.assetInstanceId = clip->GetInstanceID();
                info.clipValue = clip->m_LoadType;
                info.assetNameOffset = AddName(*context.names, clip->GetName());
            }
        }
        if (source != nullptr && source->GetGameObjectPtr() != nullptr)
        {
            info.objectInstanceId = source->GetGameObjectPtr()->GetInstanceID();
            info.objectNameOffset = AddName(*context.names, source->GetGameObjectPtr()->GetName());
        }
        info.uniqueId = (++context.nextId << 4) + 2;
        context.infos->push_back(info);
        ++written;
    }

    int groups = 0;
    group->getNumGroups(&groups);
    for (int i = 0; i < groups; ++i)
    {
        FMOD::ChannelGroup* child = nullptr;
        if (group->getGroup(i, &child) == FMOD::kOK && child != nullptr)
            written += CaptureChannelGroup(child, context, parent);
    }
    return written;
}
