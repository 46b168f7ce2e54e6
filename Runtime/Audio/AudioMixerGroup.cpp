#include "Runtime/Audio/AudioMixerGroup.h"

#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

#include <algorithm>

AudioMixerGroup::AudioMixerGroup(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

AudioMixerGroup::~AudioMixerGroup() {}

template <class TransferFunction> void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_GroupID, "m_GroupID");
    transfer.Transfer(m_Children, "m_Children");
}

void AudioMixerGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kAwakeFromLoadCreatedFromCode) != 0)
        m_GroupID.Init();
}

AudioMixer* AudioMixerGroup::GetAudioMixer() const
{
    return ResolveAs(m_AudioMixer);
}

void AudioMixerGroup::GetGroupInGUIDListRecursive(const std::vector<OrvexGUID>& guids,
                                                  std::vector<PPtr<AudioMixerGroup>>& groups)
{
    // Iterative, with the groups already visited left out: data whose children loop stays finite.
    std::vector<AudioMixerGroup*> pending{this};
    std::vector<int> visited;
    while (!pending.empty())
    {
        AudioMixerGroup* group = pending.back();
        pending.pop_back();
        if (std::find(visited.begin(), visited.end(), group->GetInstanceID()) != visited.end())
            continue;
        visited.push_back(group->GetInstanceID());
        for (const OrvexGUID& guid : guids)
            if (guid == group->m_GroupID)
                groups.push_back(PPtr<AudioMixerGroup>(group));
        for (size_t i = group->m_Children.size(); i-- > 0;)
            if (AudioMixerGroup* child = ResolveAs(group->m_Children[i]))
                pending.push_back(child);
    }
}

AudioMixerSnapshot::AudioMixerSnapshot(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

AudioMixerSnapshot::~AudioMixerSnapshot() {}

template <class TransferFunction> void AudioMixerSnapshot::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_SnapshotID, "m_SnapshotID");
}

void AudioMixerSnapshot::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if ((mode & kAwakeFromLoadCreatedFromCode) != 0)
        m_SnapshotID.Init();
}

AudioMixer* AudioMixerSnapshot::GetAudioMixer() const
{
    return ResolveAs(m_AudioMixer);
}

#define ORVEX_MIXER_PART_REDIRECT(Class, TransferType)                                                       \
    void Class::VirtualRedirectTransfer(TransferType& transfer)                                              \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
#define ORVEX_MIXER_PART_REDIRECTS(Class)                                                                    \
    ORVEX_MIXER_PART_REDIRECT(Class, StreamedBinaryWrite<false>)                                             \
    ORVEX_MIXER_PART_REDIRECT(Class, StreamedBinaryRead<false>)                                              \
    ORVEX_MIXER_PART_REDIRECT(Class, RemapPPtrTransfer)                                                      \
    ORVEX_MIXER_PART_REDIRECT(Class, StreamedBinaryRead<true>)                                               \
    ORVEX_MIXER_PART_REDIRECT(Class, SafeBinaryRead)                                                         \
    ORVEX_MIXER_PART_REDIRECT(Class, ProxyTransfer)                                                          \
    ORVEX_MIXER_PART_REDIRECT(Class, StreamedBinaryWrite<true>)
ORVEX_MIXER_PART_REDIRECTS(AudioMixerGroup)
ORVEX_MIXER_PART_REDIRECTS(AudioMixerSnapshot)
#undef ORVEX_MIXER_PART_REDIRECTS
#undef ORVEX_MIXER_PART_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(AudioMixerGroup, "AudioMixerGroup", false)
ORVEX_IMPLEMENT_OBJECT_CLASS(AudioMixerSnapshot, "AudioMixerSnapshot", false)

void RegisterClass_AudioMixerGroup()
{
    RegisterInitializeClassCallback(AudioMixerGroup::GetClassIDStatic(), AudioMixerGroup::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

void RegisterClass_AudioMixerSnapshot()
{
    RegisterInitializeClassCallback(AudioMixerSnapshot::GetClassIDStatic(), AudioMixerSnapshot::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
