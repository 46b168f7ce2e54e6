#pragma once

// The mixer asset: its baked description, the objects connecting it to the scene, and its kit
// objects built on first use. Its master group plays into a group of another mixer or into the
// audio manager's "FX_UseVol" group; audio sources play into its groups. Main thread.

#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/kinetra/memory/Allocator.h"

#include <string>
#include <vector>

namespace FMOD
{
class ChannelGroup;
}
namespace audio
{
namespace mixer
{
struct AudioMixerConstant;
struct AudioMixerMemory;
} // namespace mixer
} // namespace audio

class AudioMixer : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioMixer, NamedObject, 240)
    AudioMixer(MemLabelId label, ObjectCreationMode mode);
    ~AudioMixer() override;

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
    void CheckConsistency() override;
    void MainThreadCleanup() override;

    virtual void UpdateCurrentSnapshot(AudioMixerSnapshot*) {}
    virtual bool SetFloat(const char* name, float value);
    virtual bool ClearFloat(const char* name);
    virtual bool AllowSnapshotTransitionsFromAPI() { return true; }
    virtual void OnEditingInPlayModeChanged() {}
    virtual int GetInitialSnapshotIndex();
    virtual void OnRuntimeChanged() {}
    virtual void OnEnterPlayModePreStart();
    virtual void OnExitPlayMode();
    // Builds a constant from authoring data, which a player has none of.
    virtual audio::mixer::AudioMixerConstant* BuildMixerConstant() { return nullptr; }

    // Run time and constant go; the mixers playing into this one lose theirs.
    void Cleanup();
    // Only the run time goes (the kit closes); the next use builds it again.
    void CleanupMemory();
    bool EnsureValidConstant();
    bool EnsureValidRuntime();
    void Update(float deltaTime);

    void SetupGroups();
    void SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> group);
    PPtr<AudioMixerGroup> GetOutputAudioMixerGroup() const { return m_OutputGroup; }
    static bool CheckForCyclicReferences(AudioMixer* mixer, AudioMixerGroup* group);
    void ResumeProcessing();
    bool IsSuspended();
    FMOD::ChannelGroup* GetFMODChannelGroup(const OrvexGUID& groupGUID);
    void ReassignAllChannelGroups();
    void UpdateMuteSolo();
    void UpdateBypass();

    void SetCurrentSnapshot(AudioMixerSnapshot* snapshot);
    void TransitionToSnapshot(AudioMixerSnapshot* snapshot, float seconds);
    void SetWeightedMix(const std::vector<AudioMixerSnapshot*>& snapshots, const float* weights, float seconds);
    int GetSnapshotIndex(AudioMixerSnapshot* snapshot);
    PPtr<AudioMixerSnapshot> FindSnapshotFromName(const char* name);
    bool GetFloat(const char* name, float* value);
    void FindGroupsWithPartialPath(const char* subPath, std::vector<PPtr<AudioMixerGroup>>& groups);
    std::string GetGroupNameFromGUID(const OrvexGUID& guid);
    std::string GetGroupPathFromGUID(const OrvexGUID& guid);
    bool PatchLiveLinkValue(int snapshotIndex, int valueIndex, float value);

    audio::mixer::AudioMixerConstant* GetConstant() const { return m_Constant; }
    // Takes over a constant built from GetAllocator() (a writer's), in place of the current one.
    void AdoptConstant(audio::mixer::AudioMixerConstant* constant);
    audio::mixer::AudioMixerMemory* GetMemory() const { return m_Memory; }
    kinetra::memory::Allocator& GetAllocator() { return m_Allocator; }

    PPtr<AudioMixerGroup> m_OutputGroup;
    PPtr<AudioMixerGroup> m_MasterGroup;
    std::vector<PPtr<AudioMixerSnapshot>> m_Snapshots;
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    float m_SuspendThreshold = -80.0f;
    bool m_EnableSuspend = true;

  private:
    void DestroyMemory();
    // The exposed parameter's index once the run time is ready (and, to set it, transitions are
    // allowed); -1 after saying why.
    int FindExposedIndex(const char* name, bool toSet);
    kinetra::memory::KinetraAllocator m_Allocator;
    audio::mixer::AudioMixerConstant* m_Constant = nullptr;
    audio::mixer::AudioMixerMemory* m_Memory = nullptr;
    bool m_Registered = false;
};

void RegisterClass_AudioMixer();
