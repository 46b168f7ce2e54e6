// The mixer calls of the audio namespace as scripts make them, over a started audio manager: group
// and snapshot lookups, exposed values, the output group with a refused cycle, the weighted
// transition's checks, and destroyed receivers.
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Audio/mixer/MixerTestConstant.h"
#include "Tests/Runtime/Audio/ScriptAudioFixture.h"
#include "artifacts/generated/common/modules/AudioModuleBindings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Before the runtime starts (once per process, whichever test starts it), as the player does.
const bool kAudioBindingsInstalled = (InstallAudioModuleBindings(), true);

// Each test builds its mixers with NewMixer and passes their wrappers to script samples. It then
// checks the string the script returns and how often a message was logged.
class AudioMixerBindingsTest : public ScriptAudioTest
{
  protected:
    void TearDown() override
    {
        // Newest first: for one mixer that is Snapshot, Music, Master and then the mixer they
        // point to. An ID that no longer resolves belongs to an object the test destroyed itself,
        // and is skipped.
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object::IDToPointer(*it) != nullptr)
                DestroySingleObject(Object::IDToPointer(*it));
        ScriptAudioTest::TearDown();
    }
    // The cast is unchecked, so T has to be the class its own static ID names. The caller gets a
    // reference only; TearDown destroys the object.
    template <class T> T& Make(const char* name)
    {
        T& object = *static_cast<T*>(ProduceNew(T::GetClassIDStatic()));
        object.SetName(name);
        m_Made.push_back(object.GetInstanceID());
        return object;
    }
    // Master and Music at 0 dB with the snapshot "Snapshot", woken as loaded.
    AudioMixer& NewMixer(const char* name)
    {
        AudioMixer& mixer = Make<AudioMixer>(name);
        // The constant has to be in place before the group IDs are read from it below.
        mixer.AdoptConstant(
            mixertest::MakeConstant(mixer.GetAllocator(), {{"Snapshot", {0.0f, 1.0f, 0.0f, 1.0f}}}));
        AudioMixerGroup& master = Make<AudioMixerGroup>("Master");
        AudioMixerGroup& music = Make<AudioMixerGroup>("Music");
        AudioMixerSnapshot& snapshot = Make<AudioMixerSnapshot>("Snapshot");
        master.m_AudioMixer = music.m_AudioMixer = snapshot.m_AudioMixer = PPtr<AudioMixer>(&mixer);
        // Groups are tied to the constant by position: entry 0 is Master, entry 1 is Music.
        master.m_GroupID = mixer.GetConstant()->groupGUIDs[0];
        music.m_GroupID = mixer.GetConstant()->groupGUIDs[1];
        master.m_Children.push_back(PPtr<AudioMixerGroup>(&music));
        mixer.m_MasterGroup = PPtr<AudioMixerGroup>(&master);
        mixer.m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(&snapshot));
        mixer.m_StartSnapshot = mixer.m_Snapshots[0];
        // Waking comes last, once the groups, the snapshot list and the start snapshot are linked,
        // as they would be in loaded data.
        mixer.AwakeFromLoad(kAwakeFromLoadDefault);
        return mixer;
    }
    static void* Wrap(Object& object) { return Scripting::ScriptingWrapperFor(&object); }
    static std::string Call(const char* method, std::vector<void*> arguments)
    {
        return CallStaticForString("AudioMixerSamples", method, std::move(arguments));
    }

    // Instance IDs in order of creation. Pointers would dangle once a test destroys an object,
    // while an ID can still be looked up.
    std::vector<int> m_Made;
};

TEST_F(AudioMixerBindingsTest, GroupsSnapshotsAndExposedValuesReachScripts)
{
    AudioMixer& mixer = NewMixer("Sample Mixer");
    // GetFloat reads what the last update computed: the held value shows after the next frame.
    EXPECT_EQ("2 Master Music | 1 Music | 0 | Snapshot True True True | True 0.00 True 0.00 True 0.00 False",
              Call("Lookups", {Wrap(mixer)}));
    // True here says only that the name was accepted; the value itself is checked after the
    // update.
    EXPECT_TRUE(mixer.SetFloat("MusicVolume", -12.5f));
    mixer.Update(0.02f);
    float held = 0.0f;
    EXPECT_TRUE(mixer.GetFloat("MusicVolume", &held));
    EXPECT_FLOAT_EQ(held, -12.5f);
    EXPECT_EQ(CountLogs("Exposed name does not exist: Nothing"), 1);
}

TEST_F(AudioMixerBindingsTest, TheOutputGroupIsSetAndACycleIsRefused)
{
    AudioMixer& inner = NewMixer("Inner");
    AudioMixer& outer = NewMixer("Outer");
    EXPECT_EQ("True True True", Call("Output", {Wrap(inner), Wrap(outer)}));
    // The message names Outer, so the refused assignment is the one to Outer's output, not
    // Inner's.
    EXPECT_EQ(CountLogs("Cannot set Output Mixer for AudioMixer: Outer, creates curcular routing."), 1);
}

TEST_F(AudioMixerBindingsTest, WeightedTransitionsCheckCountsAndOwnersFirst)
{
    // Both mixers hold a snapshot called "Snapshot", so a comparison by name could not tell them
    // apart; the refusal has to rest on the owner.
    AudioMixer& mixer = NewMixer("Mine");
    AudioMixer& other = NewMixer("Theirs");
    EXPECT_EQ("done", Call("Transitions", {Wrap(mixer), Wrap(other)}));
    EXPECT_EQ(CountLogs("Number of items in name and weight lists don't match!"), 1);
    EXPECT_EQ(CountLogs("Snapshot 'Snapshot' passed to AudioMixer.SetWeightedMix is not a snapshot from "
                        "AudioMixer 'Mine'"),
              1);
    // Zero shows that the foreign snapshot was refused before any lookup by name could fail.
    EXPECT_EQ(CountLogs("Snapshot name does not exist"), 0);
}

TEST_F(AudioMixerBindingsTest, DestroyedReceiversRaise)
{
    AudioMixer& mixer = NewMixer("Gone");
    // The snapshot and group are reached through the mixer, so they are resolved while it is
    // alive.
    AudioMixerSnapshot& snapshot = *ResolveAs(mixer.m_Snapshots[0]);
    AudioMixerGroup& group = *ResolveAs(mixer.m_MasterGroup);
    // Wrappers are made from live objects and kept, which gives the script receivers whose native
    // side is gone.
    void* mixerWrapper = Wrap(mixer);
    void* snapshotWrapper = Wrap(snapshot);
    void* groupWrapper = Wrap(group);
    DestroySingleObject(&mixer);
    DestroySingleObject(&snapshot);
    DestroySingleObject(&group);
    // Five exceptions from three wrappers: at least one receiver is used for more than one call.
    EXPECT_EQ("NullReferenceException '' NullReferenceException '' NullReferenceException '' "
              "NullReferenceException '' NullReferenceException ''",
              Call("Destroyed", {mixerWrapper, snapshotWrapper, groupWrapper}));
}
} // namespace
