// The mixer, snapshot and group script calls of the "OrvexEngine.Audio" namespace. A binding that
// owns a list or a string computes into it first and tests the receiver once it holds nothing: a
// raise leaves the native frame without running destructors.
#include "artifacts/generated/common/modules/AudioModuleBindings.h"

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioMixerGroup.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <string>
#include <vector>

namespace
{
// Exposes audio mixers, snapshots and groups to managed scripts as free functions bound by their
// full managed names. A call turns its receiver argument into a native object, forwards the
// request, and returns any engine object as a wrapper looked up from an instance ID through
// ResolvedAudioReference. Names cross as ICallString and become UTF-8 only for the native call
// that needs them. InstallAudioMixerBindings binds nothing itself: it hands three registrars to
// the audio module, and the names exist for scripts once those registrars have run.
typedef ReadOnlyScriptingObjectOfType<AudioMixer> MixerArgument;
typedef ReadOnlyScriptingObjectOfType<AudioMixerSnapshot> SnapshotArgument;
typedef ReadOnlyScriptingObjectOfType<AudioMixerGroup> GroupArgument;

MonoObject* AudioMixer_Get_Custom_PropOutputAudioMixerGroup(MixerArgument self)
{
    // Only the stored instance ID is read here, so an unset output group, ID 0, reaches the script
    // as null.
    return ResolvedAudioReference(self->GetOutputAudioMixerGroup().GetInstanceID());
}

void AudioMixer_Set_Custom_PropOutputAudioMixerGroup(MixerArgument self, MonoObject* group)
{
    // The group is kept by instance ID and is not resolved here, so setting the property does not
    // need the native group object itself.
    self->SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(Scripting::GetInstanceIDFromScriptingWrapper(group)));
}

MonoArray* AudioMixer_CUSTOM_FindMatchingGroups(MixerArgument self, ICallString subPath)
{
    // The receiver is resolved before the vector below exists, so a raise here has no list to
    // leave behind.
    AudioMixer& mixer = self.GetReference();
    std::vector<PPtr<AudioMixerGroup>> groups;
    mixer.FindGroupsWithPartialPath(subPath.AsUTF8().c_str(), groups);
    // The managed array holds references, hence the pointer-sized elements. No matches give an
    // array of length 0, not null.
    MonoArray* array = scripting_array_new(Scripting::ClassIDToScriptingType(AudioMixerGroup::GetClassIDStatic()),
                                           sizeof(MonoObject*), groups.size());
    // The null test ends the loop at once if no array came back, and null is then returned. A
    // group that cannot be resolved becomes a null element, so the length still equals the number
    // of matches.
    for (size_t i = 0; i < groups.size() && array != nullptr; ++i)
        Scripting::SetScriptingArrayObjectElementImpl(array, int(i),
                                                      ResolvedAudioReference(groups[i].GetInstanceID()));
    return array;
}

MonoObject* AudioMixer_CUSTOM_FindSnapshot(MixerArgument self, ICallString name)
{
    AudioMixer& mixer = self.GetReference();
    // The temporary UTF-8 string lives to the end of this statement, which covers the search. Only
    // the plain ID is kept, and an ID of 0 becomes null below.
    const int found = mixer.FindSnapshotFromName(name.AsUTF8().c_str()).GetInstanceID();
    return ResolvedAudioReference(found);
}

// What TransitionToSnapshots found, decided before the receiver is tested or the mix runs.
enum class WeightedMixCheck
{
    // An element was null, could not be resolved or belongs to another mixer. The error is logged
    // and no mix is started.
    kForeignSnapshot,
    // The snapshots were all accepted but the weights array has another length.
    kCountsDiffer,
    // Also the state left when the receiver is missing, which is how the last step knows that it
    // still has to raise.
    kReady,
};

void AudioMixer_CUSTOM_TransitionToSnapshots(MixerArgument self, MonoArray* snapshots, MonoArray* weights,
                                             float timeToReach)
{
    // Changed only after an error has been logged, so a call refused for its arguments returns
    // quietly instead of raising as well.
    WeightedMixCheck check = WeightedMixCheck::kReady;
    {
        std::vector<AudioMixerSnapshot*> list;
        const size_t count = ScriptingArrayLength(snapshots);
        for (size_t i = 0; i < count; ++i)
        {
            // The accessor yields the address of the array slot, so it is dereferenced to get the
            // element, which may be null.
            MonoObject* element = *Scripting::GetScriptingArrayObjectElementImpl(snapshots, int(i));
            const int id = Scripting::GetInstanceIDFromScriptingWrapper(element);
            // A null element, or one whose snapshot is gone, belongs to no mixer.
            AudioMixerSnapshot* snapshot = id != 0 ? ResolveAs(PPtr<AudioMixerSnapshot>(id)) : nullptr;
            // Ownership is decided by instance IDs: a snapshot that stores mixer 42 is refused by
            // mixer 57.
            if (snapshot == nullptr || snapshot->m_AudioMixer.GetInstanceID() != self.GetInstanceID())
            {
                // Leaving with check still kReady and a list shorter than count skips the mix
                // below and lets the final GetReference raise. The message after this also needs
                // the receiver's name.
                if (self.IsNull())
                    break;
                ErrorString(Format("Snapshot '%s' passed to AudioMixer.SetWeightedMix is not a snapshot from "
                                   "AudioMixer '%s'",
                                   snapshot != nullptr ? snapshot->GetName() : "", self.GetPtr()->GetName()));
                check = WeightedMixCheck::kForeignSnapshot;
                break;
            }
            list.push_back(snapshot);
        }
        // The size test catches the early exit for a missing receiver: three snapshots stopped at
        // the first give 0 against 3.
        if (check == WeightedMixCheck::kReady && list.size() == count)
        {
            // Weights pair with snapshots by index, so two snapshots with three weights change
            // nothing. Two empty arrays do match and reach SetWeightedMix.
            if (list.size() != ScriptingArrayLength(weights))
            {
                ErrorString("Number of items in name and weight lists don't match!");
                check = WeightedMixCheck::kCountsDiffer;
            }
            else if (!self.IsNull())
                self.GetPtr()->SetWeightedMix(list, ScriptingArrayElements<float>(weights), timeToReach);
        }
    }
    // A missing receiver raises here, with the list gone.
    if (check == WeightedMixCheck::kReady)
        self.GetReference();
}

bool AudioMixer_CUSTOM_SetFloat(MixerArgument self, ICallString name, float value)
{
    // Taking the receiver first means a raise happens before the converted name exists.
    AudioMixer& mixer = self.GetReference();
    return mixer.SetFloat(name.AsUTF8().c_str(), value);
}

bool AudioMixer_CUSTOM_ClearFloat(MixerArgument self, ICallString name)
{
    AudioMixer& mixer = self.GetReference();
    return mixer.ClearFloat(name.AsUTF8().c_str());
}

bool AudioMixer_CUSTOM_GetFloat(MixerArgument self, ICallString name, float* value)
{
    AudioMixer& mixer = self.GetReference();
    // The mixer gets the script's own float to write to; this function never touches it, so its
    // content after a false result is the mixer's doing.
    return mixer.GetFloat(name.AsUTF8().c_str(), value);
}

MonoObject* AudioMixerSnapshot_Get_Custom_PropAudioMixer(SnapshotArgument self)
{
    return ResolvedAudioReference(self->m_AudioMixer.GetInstanceID());
}

void AudioMixerSnapshot_CUSTOM_TransitionTo(SnapshotArgument self, float timeToReach)
{
    // The script names only the snapshot, and the mixer that owns it runs the transition. A
    // missing snapshot raises here, while a missing mixer is passed over silently.
    AudioMixerSnapshot& snapshot = self.GetReference();
    // A snapshot whose mixer is gone has nothing to move.
    if (AudioMixer* mixer = snapshot.GetAudioMixer())
        mixer->TransitionToSnapshot(&snapshot, timeToReach);
}

MonoObject* AudioMixerGroup_Get_Custom_PropAudioMixer(GroupArgument self)
{
    return ResolvedAudioReference(self->m_AudioMixer.GetInstanceID());
}

void ExportAudioMixerBindingsReal()
{
    // The cast to a plain pointer drops the signature, so parameter and return types have to be
    // kept equal to the managed declaration by hand.
    RegisterInternalCall("OrvexEngine.Audio.AudioMixer::get_outputAudioMixerGroup",
                         (const void*)AudioMixer_Get_Custom_PropOutputAudioMixerGroup);
    RegisterInternalCall("OrvexEngine.Audio.AudioMixer::set_outputAudioMixerGroup",
                         (const void*)AudioMixer_Set_Custom_PropOutputAudioMixerGroup);
    RegisterInternalCall("OrvexEngine.Audio.AudioMixer::FindMatchingGroups",
                         (const void*)AudioMixer_CUSTOM_FindMatchingGroups);
    RegisterInternalCall("OrvexEngine.Audio.AudioMixer::FindSnapshot", (const void*)AudioMixer_CUSTOM_FindSnapshot);
    RegisterInternalCall("OrvexEngine.Audio.AudioMixer::TransitionToSnapshots",
                         (const void*)AudioMixer_CUSTOM_TransitionToSnapshots);
    RegisterInternalCall("OrvexEngine.Audio.AudioMixer::SetFloat", (const void*)AudioMixer_CUSTOM_SetFloat);
    RegisterInternalCall("OrvexEngine.Audio.AudioMixer::ClearFloat", (const void*)AudioMixer_CUSTOM_ClearFloat);
    RegisterInternalCall("OrvexEngine.Audio.AudioMixer::GetFloat", (const void*)AudioMixer_CUSTOM_GetFloat);
}

void ExportAudioMixerSnapshotBindingsReal()
{
    RegisterInternalCall("OrvexEngine.Audio.AudioMixerSnapshot::get_audioMixer",
                         (const void*)AudioMixerSnapshot_Get_Custom_PropAudioMixer);
    RegisterInternalCall("OrvexEngine.Audio.AudioMixerSnapshot::TransitionTo",
                         (const void*)AudioMixerSnapshot_CUSTOM_TransitionTo);
}

void ExportAudioMixerGroupBindingsReal()
{
    RegisterInternalCall("OrvexEngine.Audio.AudioMixerGroup::get_audioMixer",
                         (const void*)AudioMixerGroup_Get_Custom_PropAudioMixer);
}
} // namespace

void InstallAudioMixerBindings()
{
    // The three registrars share one signature, so the compiler would not notice a swapped order.
    SetAudioMixerBindingsRegistrars(ExportAudioMixerBindingsReal, ExportAudioMixerSnapshotBindingsReal,
                                    ExportAudioMixerGroupBindingsReal);
}
