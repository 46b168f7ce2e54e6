#pragma once

// A mixer group and a mixer snapshot: named handles into a mixer's baked description. A group is
// matched to the description by its GUID, a snapshot by its name.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Utilities/OrvexGUID.h"

#include <vector>

class AudioMixer;

class AudioMixerGroup : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioMixerGroup, NamedObject, 273)
    AudioMixerGroup(MemLabelId label, ObjectCreationMode mode);
    ~AudioMixerGroup() override;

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
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // This group (once per matching entry of guids), then its children's, depth first.
    void GetGroupInGUIDListRecursive(const std::vector<OrvexGUID>& guids, std::vector<PPtr<AudioMixerGroup>>& groups);
    AudioMixer* GetAudioMixer() const;

    PPtr<AudioMixer> m_AudioMixer;
    OrvexGUID m_GroupID;
    std::vector<PPtr<AudioMixerGroup>> m_Children;
};

class AudioMixerSnapshot : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioMixerSnapshot, NamedObject, 272)
    AudioMixerSnapshot(MemLabelId label, ObjectCreationMode mode);
    ~AudioMixerSnapshot() override;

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
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    AudioMixer* GetAudioMixer() const;

    PPtr<AudioMixer> m_AudioMixer;
    OrvexGUID m_SnapshotID;
};

// The object behind a reference when it is of class T; null otherwise.
template <class T> T* ResolveAs(const PPtr<T>& reference)
{
    Object* object = PPtr<Object>(reference.GetInstanceID());
    return object != nullptr && Object::IsDerivedFromClassID(object->GetClassID(), T::GetClassIDStatic())
               ? static_cast<T*>(object)
               : nullptr;
}

void RegisterClass_AudioMixerGroup();
void RegisterClass_AudioMixerSnapshot();
