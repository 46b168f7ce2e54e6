// The kit's read-only queries of groups and voices that a profiler's snapshot of the mixing tree
// asks for.

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "PlatformDependent/Linux/SoundKit/SoundKitInternal.h"

namespace FMOD
{
// Counts the voices whose own group is this one, so voices in its child groups are left out.
int System::CountVoicesOfGroup(const ChannelGroup* group)
{
    ScopedMix lock(this);
    int count = 0;
    for (int i = 0; i < m_VoiceCount; ++i)
        count += m_Voices[i]->m_Group == group ? 1 : 0;
    return count;
}

// The index moves down only on a voice of this group, since the pointer test comes first. With
// voices of groups A, B, A and index 1, the third voice comes back. An index past the group's last
// voice, or below 0, gives null, which getChannel turns into kErrInvalidParam.
Channel* System::VoiceOfGroup(const ChannelGroup* group, int index)
{
    ScopedMix lock(this);
    for (int i = 0; i < m_VoiceCount; ++i)
        if (m_Voices[i]->m_Group == group && index-- == 0)
            return m_Voices[i];
    return nullptr;
}

Result ChannelGroup::getNumChannels(int* count)
{
    if (count == nullptr)
        return kErrInvalidParam;
    *count = m_System->CountVoicesOfGroup(this);
    return kOK;
}

Result ChannelGroup::getChannel(int index, Channel** channel)
{
    if (channel == nullptr)
        return kErrInvalidParam;
    *channel = m_System->VoiceOfGroup(this, index);
    return *channel != nullptr ? kOK : kErrInvalidParam;
}

Result Channel::get3DPanLevel(float* level)
{
    if (level == nullptr)
        return kErrInvalidParam;
    *level = m_PanLevel;
    return kOK;
}

Result Channel::get3DMinMaxDistance(float* minimum, float* maximum)
{
    if (minimum != nullptr)
        *minimum = m_MinDistance;
    if (maximum != nullptr)
        *maximum = m_MaxDistance;
    return kOK;
}

Result Channel::getAudibility(float* audibility)
{
    if (audibility == nullptr)
        return kErrInvalidParam;
    // Multiplies the voice's volume by that of each group up to the root: 0.5 in a group at 0.8
    // under a parent at 0.5 gives 0.2. Distance, cone and pan play no part. The climb ends when
    // getParentGroup writes null.
    float value = m_Mute.load() ? 0.0f : m_Volume.load();
    for (ChannelGroup* group = m_Group; group != nullptr; group->getParentGroup(&group))
    {
        float volume = 1.0f;
        group->getVolume(&volume);
        value *= volume;
    }
    *audibility = value;
    return kOK;
}

Result Channel::isVirtual(bool* isVirtual)
{
    if (isVirtual == nullptr)
        return kErrInvalidParam;
    *isVirtual = false;
    return kOK;
}
} // namespace FMOD
