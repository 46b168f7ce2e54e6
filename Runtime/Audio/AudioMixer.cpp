/*
 * Holds two layers of state for a mixer: a constant describing its groups and snapshots, loaded or
 * built on demand, and a run time created from it inside the sound kit. Calls that need either
 * layer first go through EnsureValidConstant or EnsureValidRuntime, so a mixer comes to life on
 * first use. The run time is torn down with the help of the constant and so has to go first. A
 * mixer's output is a group in another mixer or the manager's own group, which makes routing a
 * chain across mixers that must not loop.
 */
#include "Runtime/Audio/AudioMixer.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace
{
const char* const kNotInitialized = "Mixer is not initialized";

// Null when there is no manager or it has no system; EnsureValidRuntime then refuses to build, and
// a later call tries again.
FMOD::System* MixerKitSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr ? manager->GetFMODSystem() : nullptr;
}

// The mixer the group's owner reference names, when both resolve.
AudioMixer* OwnerOf(const PPtr<AudioMixerGroup>& reference)
{
    AudioMixerGroup* group = ResolveAs(reference);
    return group != nullptr ? group->GetAudioMixer() : nullptr;
}
} // namespace

// The constant and the run time both come from this one allocator and are destroyed through it.
AudioMixer::AudioMixer(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Allocator(kMemAudio)
{
}

// The body frees nothing: the run time and the constant are released by MainThreadCleanup, which
// has to run before this.
AudioMixer::~AudioMixer() {}

// The order of the calls is the serialized layout, so a field moved here changes how stored data
// is read. The references go through every transfer type; the constant block is compiled out for
// RemapPPtrTransfer.
template <class TransferFunction> void AudioMixer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    transfer.Transfer(m_Snapshots, "m_Snapshots");
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    // Pads the stream after the flag, so that the constant begins at an aligned position in both
    // reading and writing.
    transfer.Align();
    if constexpr (!std::is_same<TransferFunction, RemapPPtrTransfer>::value)
    {
        if constexpr (std::is_same<TransferFunction, StreamedBinaryWrite<false>>::value ||
                      std::is_same<TransferFunction, StreamedBinaryWrite<true>>::value)
            if (m_Constant == nullptr && (m_Constant = BuildMixerConstant()) == nullptr)
            {
                // Writing goes on after the error with a default-constructed constant, so the
                // transfer below has an object to write and the stream keeps its layout.
                ErrorString(Format("Unable to generate valid runtime data for serialization of AudioMixer: %s.",
                                   GetName()));
                m_Constant = new (m_Allocator.Allocate(sizeof(audio::mixer::AudioMixerConstant),
                                                       alignof(audio::mixer::AudioMixerConstant)))
                    audio::mixer::AudioMixerConstant();
            }
        // A constant read anew replaces what the run time was built from.
        if constexpr (!std::is_same<TransferFunction, StreamedBinaryWrite<false>>::value &&
                      !std::is_same<TransferFunction, StreamedBinaryWrite<true>>::value &&
                      !std::is_same<TransferFunction, ProxyTransfer>::value)
        {
            // Must precede the loss of the constant: DestroyMemory releases the run time only
            // while m_Constant is set, and otherwise just forgets the pointer.
            DestroyMemory();
            audio::mixer::DestroyAudioMixerConstant(m_Constant, m_Allocator);
            m_Constant = nullptr;
        }
        audio::mixer::TransferAudioMixerConstant(transfer, m_Constant, m_Allocator);
    }
    transfer.Align();
}

// m_Registered records that the manager was told about this mixer, so that MainThreadCleanup takes
// it out of the list only if it was put in.
void AudioMixer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (AudioManager* manager = GetAudioManagerPtr())
    {
        manager->AddAudioMixer(this);
        m_Registered = true;
    }
}

// An unresolvable start snapshot is replaced by the first in the list. With an empty list it stays
// unresolved, and GetInitialSnapshotIndex then answers 0.
void AudioMixer::CheckConsistency()
{
    Super::CheckConsistency();
    if (ResolveAs(m_StartSnapshot) == nullptr && !m_Snapshots.empty())
        m_StartSnapshot = m_Snapshots.front();
}

// Can be called repeatedly and without a run time. Callers that also drop or replace the constant
// call this first, since tearing down the run time reads the constant it was built from.
void AudioMixer::DestroyMemory()
{
    if (m_Memory != nullptr && m_Constant != nullptr)
        audio::mixer::DestroyAudioMixerMemory(m_Memory, *m_Constant, MixerKitSystem(), m_Allocator);
    m_Memory = nullptr;
}

void AudioMixer::CleanupMemory()
{
    DestroyMemory();
}

// Drops both layers but leaves the mixer registered with the manager, so its next use can build
// them again. Mixers that play into this one hold routes into the run time just destroyed, hence
// the call to the manager.
void AudioMixer::Cleanup()
{
    DestroyMemory();
    audio::mixer::DestroyAudioMixerConstant(m_Constant, m_Allocator);
    m_Constant = nullptr;
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->CleanupDependentMixers(this);
}

void AudioMixer::MainThreadCleanup()
{
    // The mixers playing into this one lose only their run time: their loaded constants stay, and
    // the manager routes them to its own group when it sets them up again.
    DestroyMemory();
    audio::mixer::DestroyAudioMixerConstant(m_Constant, m_Allocator);
    m_Constant = nullptr;
    if (AudioManager* manager = GetAudioManagerPtr())
    {
        if (m_Registered)
            manager->RemoveAudioMixer(this);
        manager->CleanupDependentMixers(this);
    }
    m_Registered = false;
    Super::MainThreadCleanup();
}

// Takes ownership of constant, which must come from m_Allocator because it is later destroyed
// through it. Passing the constant already held is allowed: it is kept and only the run time is
// dropped, so the next use builds from its present contents.
void AudioMixer::AdoptConstant(audio::mixer::AudioMixerConstant* constant)
{
    DestroyMemory();
    if (constant != m_Constant)
        audio::mixer::DestroyAudioMixerConstant(m_Constant, m_Allocator);
    m_Constant = constant;
}

// A failed build leaves m_Constant null, so each later call tries again.
bool AudioMixer::EnsureValidConstant()
{
    if (m_Constant == nullptr)
        m_Constant = BuildMixerConstant();
    return m_Constant != nullptr;
}

// Builds the run time on first use and returns at once afterwards. False when there is no
// constant, no kit system or the creation fails; nothing is remembered about the failure.
bool AudioMixer::EnsureValidRuntime()
{
    if (m_Memory != nullptr)
        return true;
    if (!EnsureValidConstant())
        return false;
    FMOD::System* system = MixerKitSystem();
    if (system == nullptr)
        return false;
    m_Memory = audio::mixer::CreateAudioMixerMemory(*m_Constant, system, m_Allocator, GetInitialSnapshotIndex(),
                                                    m_EnableSuspend);
    if (m_Memory == nullptr)
        return false;
    // m_Memory is set by now, and that matters: UpdateMuteSolo itself begins with
    // EnsureValidRuntime and then has the manager route every source and mixer again, which can
    // lead back here. Those nested calls end at the first test instead of building a second run
    // time.
    OnRuntimeChanged();
    UpdateMuteSolo();
    audio::mixer::UpdateBypass(*m_Constant, *m_Memory);
    return true;
}

void AudioMixer::Update(float deltaTime)
{
    if (!EnsureValidRuntime())
    {
        ErrorString(kNotInitialized);
        return;
    }
    // With suspending turned off the threshold is zero power, whatever m_SuspendThreshold holds.
    const float threshold = m_EnableSuspend ? audio::mixer::DecibelToPower(m_SuspendThreshold) : 0.0f;
    audio::mixer::UpdateAudioMixerMemory(*m_Constant, *m_Memory, deltaTime, MixerKitSystem(), threshold);
}

// Chooses the kit group this mixer's master plays into. The manager's group with effects and
// volume is the default, used without a message when no output group resolves.
void AudioMixer::SetupGroups()
{
    if (!EnsureValidRuntime())
    {
        ErrorString(kNotInitialized);
        return;
    }
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::ChannelGroup* target = manager != nullptr ? manager->GetChannelGroup_FX_UseVolume() : nullptr;
    if (AudioMixerGroup* group = ResolveAs(m_OutputGroup))
    {
        AudioMixer* owner = group->GetAudioMixer();
        // Builds the owner's run time if it has none yet, so mixers in a chain can be set up in
        // any order.
        FMOD::ChannelGroup* found = owner != nullptr ? owner->GetFMODChannelGroup(group->m_GroupID) : nullptr;
        if (found != nullptr)
            target = found;
        else
            ErrorString(Format("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.",
                               GetName()));
    }
    audio::mixer::AssignOutputGroup(*m_Constant, *m_Memory, target);
}

// True when following the outputs from group leads back to mixer. Say A already plays into B, and
// B is to play into a group of A: the first owner is A, A's output belongs to B, and B is the
// mixer asked about, so the answer is true. A group of the mixer itself is caught in the first
// step; a null group gives false, which lets an output be cleared.
bool AudioMixer::CheckForCyclicReferences(AudioMixer* mixer, AudioMixerGroup* group)
{
    // Along the chain of outputs; a chain that loops without reaching mixer (loaded data) ends.
    std::vector<AudioMixer*> visited;
    while (mixer != nullptr && group != nullptr)
    {
        AudioMixer* owner = group->GetAudioMixer();
        if (owner == mixer)
            return true;
        if (owner == nullptr || std::find(visited.begin(), visited.end(), owner) != visited.end())
            return false;
        visited.push_back(owner);
        group = ResolveAs(owner->m_OutputGroup);
    }
    return false;
}

// Setting the same reference again does nothing, and a refused one leaves the old routing in
// place. A reference that does not resolve passes the cycle test and routes to the manager's
// group.
void AudioMixer::SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> reference)
{
    if (reference.GetInstanceID() == m_OutputGroup.GetInstanceID())
        return;
    AudioMixerGroup* group = ResolveAs(reference);
    if (CheckForCyclicReferences(this, group))
    {
        ErrorString(Format("Cannot set Output Mixer for AudioMixer: %s, creates curcular routing.", GetName()));
        return;
    }
    // Stored before SetupGroups, which reads m_OutputGroup to find its target.
    m_OutputGroup = reference;
    SetupGroups();
}

// Wakes this mixer and then each one along its chain of outputs, since its sound has to pass
// through them all. The visited list ends the walk on looping data. If one mixer cannot be built
// the walk stops there, with those before it already awake.
void AudioMixer::ResumeProcessing()
{
    std::vector<AudioMixer*> visited;
    for (AudioMixer* mixer = this; mixer != nullptr; mixer = OwnerOf(mixer->m_OutputGroup))
    {
        if (std::find(visited.begin(), visited.end(), mixer) != visited.end())
            return;
        visited.push_back(mixer);
        if (!mixer->EnsureValidRuntime())
        {
            ErrorString(kNotInitialized);
            return;
        }
        audio::mixer::SetSuspended(*mixer->m_Memory, false);
    }
}

// A mixer without a run time counts as suspended; asking does not build one.
bool AudioMixer::IsSuspended()
{
    return m_Memory == nullptr || audio::mixer::IsSuspended(*m_Memory);
}

FMOD::ChannelGroup* AudioMixer::GetFMODChannelGroup(const OrvexGUID& groupGUID)
{
    if (!EnsureValidRuntime())
    {
        ErrorString(kNotInitialized);
        return nullptr;
    }
    return audio::mixer::FindChannelGroup(*m_Constant, *m_Memory, groupGUID);
}

void AudioMixer::ReassignAllChannelGroups()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->OnMixerChanged();
}

// Works out the mute state of each group from its own flags and those of its ancestors. One solo
// anywhere makes the mute flags irrelevant: a group is then muted unless it or an ancestor is
// solo. Take groups 1 and 2 under 0, and 3 under 1. Solo on 1 gives false for 1 and 3, true for 0
// and 2; with no solo, mute on 1 gives true for 1 and 3, false for 0 and 2.
void AudioMixer::UpdateMuteSolo()
{
    if (!EnsureValidRuntime())
    {
        ErrorString(kNotInitialized);
        return;
    }
    const audio::mixer::AudioMixerConstant& c = *m_Constant;
    bool anySolo = false;
    // Needs its own pass, because a solo on the last group changes the result for the first.
    for (UInt32 g = 0; g < c.numGroups; ++g)
        anySolo = anySolo || c.groups[g].solo;
    for (UInt32 g = 0; g < c.numGroups; ++g)
    {
        // The constant's parents form a tree rooted at group 0 (checked when read); the walk is
        // bounded by the group count all the same.
        bool found = false;
        SInt32 at = SInt32(g);
        for (UInt32 steps = 0; at >= 0 && UInt32(at) < c.numGroups && steps <= c.numGroups; ++steps)
        {
            if (anySolo ? c.groups[at].solo : c.groups[at].mute)
            {
                found = true;
                break;
            }
            at = c.groups[at].parentConstantIndex;
        }
        audio::mixer::SetResultingMuteState(c, *m_Memory, g, anySolo ? !found : found);
    }
    ReassignAllChannelGroups();
}

void AudioMixer::UpdateBypass()
{
    if (!EnsureValidRuntime())
    {
        ErrorString(kNotInitialized);
        return;
    }
    audio::mixer::UpdateBypass(*m_Constant, *m_Memory);
}

// Matches by name against the constant, not by position in m_Snapshots. A null snapshot, a missing
// constant or an unknown name all give 0, so callers can use the result without testing for a
// negative index.
int AudioMixer::GetSnapshotIndex(AudioMixerSnapshot* snapshot)
{
    if (!EnsureValidConstant() || snapshot == nullptr)
        return 0;
    const int index = audio::mixer::GetSnapshotIndex(*m_Constant, snapshot->GetName());
    if (index < 0)
    {
        ErrorString(Format("Snapshot name does not exist: %s", snapshot->GetName()));
        return 0;
    }
    return index;
}

// Runs while EnsureValidRuntime is creating the run time, so it may rely on the constant only.
int AudioMixer::GetInitialSnapshotIndex()
{
    AudioMixerSnapshot* snapshot = ResolveAs(m_StartSnapshot);
    return snapshot != nullptr ? GetSnapshotIndex(snapshot) : 0;
}

// Switches at once, with a transition time of 0, and without asking
// AllowSnapshotTransitionsFromAPI as TransitionToSnapshot does.
void AudioMixer::SetCurrentSnapshot(AudioMixerSnapshot* snapshot)
{
    if (!EnsureValidRuntime())
    {
        ErrorString(kNotInitialized);
        return;
    }
    audio::mixer::TransitionToSnapshot(*m_Memory, GetSnapshotIndex(snapshot), 0.0f);
    UpdateCurrentSnapshot(snapshot);
}

void AudioMixer::TransitionToSnapshot(AudioMixerSnapshot* snapshot, float seconds)
{
    if (!EnsureValidRuntime())
    {
        ErrorString(kNotInitialized);
        return;
    }
    if (!AllowSnapshotTransitionsFromAPI())
        return;
    audio::mixer::TransitionToSnapshot(*m_Memory, GetSnapshotIndex(snapshot), seconds);
    UpdateCurrentSnapshot(snapshot);
}

// weights must hold at least one entry per snapshot, in the same order. The current snapshot is
// not updated, as a blend has no single one.
void AudioMixer::SetWeightedMix(const std::vector<AudioMixerSnapshot*>& snapshots, const float* weights, float seconds)
{
    if (!EnsureValidRuntime())
    {
        ErrorString(kNotInitialized);
        return;
    }
    if (!AllowSnapshotTransitionsFromAPI())
        return;
    std::vector<int> indices;
    for (AudioMixerSnapshot* snapshot : snapshots)
    {
        const char* name = snapshot != nullptr ? snapshot->GetName() : "";
        // Asks the constant directly, because GetSnapshotIndex would turn an unknown name into 0
        // and blend in the wrong snapshot. One unknown name ends the call before anything is
        // applied, leaving the mix as it was.
        const int index = audio::mixer::GetSnapshotIndex(*m_Constant, name);
        if (index < 0)
        {
            ErrorString(Format("Snapshot name does not exist: %s", name));
            return;
        }
        indices.push_back(index);
    }
    audio::mixer::SetWeightedMix(*m_Constant, *m_Memory, indices.data(), weights, int(indices.size()), seconds);
}

// Case-sensitive, whole-name match; the first hit in list order wins. A null name or no match
// gives an empty reference.
PPtr<AudioMixerSnapshot> AudioMixer::FindSnapshotFromName(const char* name)
{
    for (const PPtr<AudioMixerSnapshot>& reference : m_Snapshots)
        if (AudioMixerSnapshot* snapshot = ResolveAs(reference))
            if (name != nullptr && std::strcmp(snapshot->GetName(), name) == 0)
                return reference;
    return PPtr<AudioMixerSnapshot>();
}

// Shared front of the exposed value calls; -1 means the caller must stop. With toSet, a change
// that is not allowed at present is refused without a message, while an unknown name logs a
// warning.
int AudioMixer::FindExposedIndex(const char* name, bool toSet)
{
    if (!EnsureValidRuntime())
    {
        ErrorString(kNotInitialized);
        return -1;
    }
    if (toSet && !AllowSnapshotTransitionsFromAPI())
        return -1;
    const int index = audio::mixer::GetExposedPropertyIndex(*m_Constant, name);
    if (index < 0)
        WarningStringObject(Format("Exposed name does not exist: %s", name), this);
    return index;
}

bool AudioMixer::SetFloat(const char* name, float value)
{
    const int index = FindExposedIndex(name, true);
    if (index < 0)
        return false;
    audio::mixer::SetExposedProperty(*m_Memory, index, value);
    return true;
}

// Passes false for toSet, so a value can be cleared even while SetFloat is refused.
bool AudioMixer::ClearFloat(const char* name)
{
    const int index = FindExposedIndex(name, false);
    if (index < 0)
        return false;
    audio::mixer::ClearExposedProperty(*m_Memory, index);
    return true;
}

bool AudioMixer::GetFloat(const char* name, float* value)
{
    if (value == nullptr)
        return false;
    const int index = FindExposedIndex(name, false);
    if (index < 0)
        return false;
    const float current = audio::mixer::GetExposedPropertyValue(*m_Memory, index);
    // The run time marks a property that has no value yet with this constant. It is reported as
    // failure, and the caller's variable stays untouched.
    if (current == audio::mixer::UNINITIALIZED_SNAPSHOT)
        return false;
    *value = current;
    return true;
}

// Works in two steps: the constant yields the GUIDs whose paths match, then a walk down from the
// master group turns them into object references. Without a run time or a master group the result
// is empty.
void AudioMixer::FindGroupsWithPartialPath(const char* subPath, std::vector<PPtr<AudioMixerGroup>>& groups)
{
    // Swapping with a temporary empties the list and also gives back its storage, so no earlier
    // results survive an early return.
    std::vector<PPtr<AudioMixerGroup>>().swap(groups);
    if (!EnsureValidRuntime())
        return;
    std::vector<OrvexGUID> guids;
    audio::mixer::GetGroupGUIDsContainingSubString(*m_Constant, subPath != nullptr ? subPath : "", guids);
    if (AudioMixerGroup* master = ResolveAs(m_MasterGroup))
        master->GetGroupInGUIDListRecursive(guids, groups);
}

// Needs the constant only, so it works without a kit system; the result is an empty string when no
// constant can be built.
std::string AudioMixer::GetGroupNameFromGUID(const OrvexGUID& guid)
{
    return EnsureValidConstant() ? audio::mixer::GetGroupNameFromGUID(*m_Constant, guid) : std::string();
}

std::string AudioMixer::GetGroupPathFromGUID(const OrvexGUID& guid)
{
    return EnsureValidConstant() ? audio::mixer::GetGroupPathFromGUID(*m_Constant, guid) : std::string();
}

// Changes one snapshot value in the constant in place and builds nothing. Both indices are tested
// for negative before the unsigned comparison: with 2 snapshots, 0 and 1 pass while -1 and 2
// return false. The run time is not told, and the change is lost when the constant is replaced.
bool AudioMixer::PatchLiveLinkValue(int snapshotIndex, int valueIndex, float value)
{
    if (m_Constant == nullptr || snapshotIndex < 0 || UInt32(snapshotIndex) >= m_Constant->numSnapshots)
        return false;
    audio::mixer::SnapshotConstant& snapshot = m_Constant->snapshots[snapshotIndex];
    if (valueIndex < 0 || UInt32(valueIndex) >= snapshot.numValues)
        return false;
    snapshot.values[valueIndex] = value;
    return true;
}

void AudioMixer::OnEnterPlayModePreStart()
{
    // Only an existing run time can hold exposed values to clear. Testing m_Memory also covers
    // m_Constant, since the run time is never kept after its constant is gone.
    if (m_Memory != nullptr)
        audio::mixer::ClearExposedParameterValues(*m_Constant, *m_Memory);
    // Builds the run time if there is none. An unresolved start snapshot arrives as null and
    // selects index 0.
    SetCurrentSnapshot(ResolveAs(m_StartSnapshot));
}

void AudioMixer::OnExitPlayMode()
{
    if (m_Memory != nullptr)
        audio::mixer::ClearExposedParameterValues(*m_Constant, *m_Memory);
}

// Gives each transfer type its own virtual override, and with it its own instance of the Transfer
// template, whose branches are chosen at compile time. A new transfer type needs a line here and a
// look at those branches.
#define ORVEX_MIXER_REDIRECT(TransferType)                                                                   \
    void AudioMixer::VirtualRedirectTransfer(TransferType& transfer)                                         \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_MIXER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_MIXER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_MIXER_REDIRECT(RemapPPtrTransfer)
ORVEX_MIXER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_MIXER_REDIRECT(SafeBinaryRead)
ORVEX_MIXER_REDIRECT(ProxyTransfer)
ORVEX_MIXER_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_MIXER_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(AudioMixer, "AudioMixer", false)

void RegisterClass_AudioMixer()
{
    RegisterInitializeClassCallback(AudioMixer::GetClassIDStatic(), AudioMixer::RegisterClass, nullptr, nullptr,
                                    nullptr);
}
