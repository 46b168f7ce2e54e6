// The mixer assets over a started audio manager: the run time built on first use, the master
// group's routing into the manager or another mixer, refused and loaded cycles, exposed parameters,
// snapshots by name, and a destroyed mixer's dependants.
#include "Runtime/Audio/AudioMixer.h"

#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Tests/Runtime/Audio/SoundTestFixture.h"
#include "Tests/Runtime/Audio/mixer/MixerTestConstant.h"

#include <string>
#include <vector>

namespace
{
class AudioMixerTests : public SoundTest
{
  protected:
    struct Mixer
    {
        AudioMixer* mixer;
        AudioMixerGroup* master;
        AudioMixerGroup* music;
        AudioMixerSnapshot* snapshot;
    };

    void SetUp() override
    {
        SoundTest::SetUp();
        RegisterClass_AudioMixer();
        RegisterClass_AudioMixerGroup();
        RegisterClass_AudioMixerSnapshot();
        Object::InitializeAllClasses();
    }
    void TearDown() override
    {
        // By instance ID: destroying a mixer may already have destroyed what it owned.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroySingleObject(object);
        SoundTest::TearDown();
    }
    template <class T> T& Produce(const char* name)
    {
        T& object = *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        object.SetName(name);
        m_Objects.push_back(object.GetInstanceID());
        return object;
    }
    // Master and Music at the volume given for Music, one snapshot "Snapshot", woken as loaded.
    Mixer NewMixer(const char* name, float musicDecibels = 0.0f)
    {
        Mixer m;
        m.mixer = &Produce<AudioMixer>(name);
        m.mixer->AdoptConstant(
            mixertest::MakeConstant(m.mixer->GetAllocator(), {{"Snapshot", {0.0f, 1.0f, musicDecibels, 1.0f}}}));
        m.master = &Produce<AudioMixerGroup>("Master");
        m.music = &Produce<AudioMixerGroup>("Music");
        m.snapshot = &Produce<AudioMixerSnapshot>("Snapshot");
        AudioMixerGroup* groups[] = {m.master, m.music};
        for (int g = 0; g < 2; ++g)
        {
            groups[g]->m_AudioMixer = PPtr<AudioMixer>(m.mixer);
            groups[g]->m_GroupID = m.mixer->GetConstant()->groupGUIDs[g];
        }
        m.master->m_Children.push_back(PPtr<AudioMixerGroup>(m.music));
        m.snapshot->m_AudioMixer = PPtr<AudioMixer>(m.mixer);
        m.mixer->m_MasterGroup = PPtr<AudioMixerGroup>(m.master);
        m.mixer->m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(m.snapshot));
        m.mixer->m_StartSnapshot = m.mixer->m_Snapshots[0];
        m.mixer->AwakeFromLoad(kAwakeFromLoadDefault);
        return m;
    }
    static FMOD::ChannelGroup* Parent(FMOD::ChannelGroup* group)
    {
        FMOD::ChannelGroup* parent = nullptr;
        if (group != nullptr)
            group->getParentGroup(&parent);
        return parent;
    }
    static FMOD::ChannelGroup* Master(const Mixer& m) { return m.mixer->GetFMODChannelGroup(m.master->m_GroupID); }

    std::vector<int> m_Objects;
};

TEST_F(AudioMixerTests, TheRunTimeIsBuiltOnFirstUseAndTheMasterPlaysIntoTheManager)
{
    Mixer m = NewMixer("Lazy");
    EXPECT_EQ(m.mixer->GetMemory(), nullptr);
    EXPECT_TRUE(m.mixer->IsSuspended());
    FMOD::ChannelGroup* music = m.mixer->GetFMODChannelGroup(m.music->m_GroupID);
    ASSERT_NE(music, nullptr);
    EXPECT_NE(m.mixer->GetMemory(), nullptr);
    EXPECT_EQ(Parent(music), Master(m));
    EXPECT_EQ(Parent(Master(m)), m_Manager->GetChannelGroup_FX_UseVolume());

    std::vector<PPtr<AudioMixerGroup>> found;
    m.mixer->FindGroupsWithPartialPath("", found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].GetInstanceID(), m.master->GetInstanceID());
    EXPECT_EQ(found[1].GetInstanceID(), m.music->GetInstanceID());
    m.mixer->FindGroupsWithPartialPath("Mus", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].GetInstanceID(), m.music->GetInstanceID());
    EXPECT_EQ(m.mixer->GetGroupPathFromGUID(m.music->m_GroupID), "/Master/Music");
    EXPECT_EQ(m.mixer->FindSnapshotFromName("Snapshot").GetInstanceID(), m.snapshot->GetInstanceID());
    EXPECT_EQ(m.mixer->FindSnapshotFromName("Other").GetInstanceID(), 0);
}

TEST_F(AudioMixerTests, ExposedParametersAreSetHeldAndClearedAndUnknownNamesWarn)
{
    Mixer m = NewMixer("Exposed", -6.0f);
    float value = 1.0f;
    ASSERT_TRUE(m.mixer->GetFloat("MusicVolume", &value));
    EXPECT_FLOAT_EQ(value, -6.0f);
    EXPECT_TRUE(m.mixer->SetFloat("MusicVolume", -20.0f));
    m.mixer->Update(0.1f);
    ASSERT_TRUE(m.mixer->GetFloat("MusicVolume", &value));
    EXPECT_FLOAT_EQ(value, -20.0f);
    EXPECT_TRUE(m.mixer->ClearFloat("MusicVolume"));
    m.mixer->Update(0.1f);
    ASSERT_TRUE(m.mixer->GetFloat("MusicVolume", &value));
    EXPECT_FLOAT_EQ(value, -6.0f);

    s_Logs.clear();
    EXPECT_FALSE(m.mixer->SetFloat("Nothing", 1.0f));
    EXPECT_FALSE(m.mixer->GetFloat("Nothing", &value));
    EXPECT_FALSE(m.mixer->ClearFloat("Nothing"));
    EXPECT_EQ(CountLogsContaining("Exposed name does not exist: Nothing"), 3);

    // A snapshot the constant does not name falls back to the first one.
    AudioMixerSnapshot& stranger = Produce<AudioMixerSnapshot>("Stranger");
    EXPECT_EQ(m.mixer->GetSnapshotIndex(&stranger), 0);
    EXPECT_EQ(CountLogsContaining("Snapshot name does not exist: Stranger"), 1);
}

TEST_F(AudioMixerTests, AMixerRoutesIntoAnotherAndACycleIsRefusedWithTheOldRoutingKept)
{
    Mixer a = NewMixer("A");
    Mixer b = NewMixer("B");
    b.mixer->SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(a.music));
    EXPECT_EQ(Parent(Master(b)), a.mixer->GetFMODChannelGroup(a.music->m_GroupID));

    s_Logs.clear();
    a.mixer->SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(b.music));
    EXPECT_EQ(CountLogsContaining("Cannot set Output Mixer for AudioMixer: A, creates curcular routing."), 1);
    EXPECT_EQ(a.mixer->GetOutputAudioMixerGroup().GetInstanceID(), 0);
    EXPECT_EQ(Parent(Master(a)), m_Manager->GetChannelGroup_FX_UseVolume());
    // A mixer into its own group is a cycle too.
    a.mixer->SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(a.music));
    EXPECT_EQ(CountLogsContaining("creates curcular routing."), 2);
}

TEST_F(AudioMixerTests, ACycleFromLoadedDataEndsTheWalksAndADestroyedMixerLeavesItsDependantsData)
{
    Mixer a = NewMixer("A");
    Mixer b = NewMixer("B");
    // Loaded data may hold a cycle the setter refuses: resuming and the check end all the same.
    a.mixer->m_OutputGroup = PPtr<AudioMixerGroup>(b.music);
    b.mixer->m_OutputGroup = PPtr<AudioMixerGroup>(a.music);
    a.mixer->ResumeProcessing();
    EXPECT_FALSE(a.mixer->IsSuspended());
    EXPECT_FALSE(b.mixer->IsSuspended());
    Mixer c = NewMixer("C");
    EXPECT_FALSE(AudioMixer::CheckForCyclicReferences(c.mixer, a.music));

    // B plays into A; A goes: B keeps its loaded constant, loses its run time, and routes to the
    // manager when built again, saying so.
    b.mixer->m_OutputGroup = PPtr<AudioMixerGroup>(a.music);
    a.mixer->m_OutputGroup = PPtr<AudioMixerGroup>();
    b.mixer->SetupGroups();
    ASSERT_NE(b.mixer->GetMemory(), nullptr);
    audio::mixer::AudioMixerConstant* kept = b.mixer->GetConstant();
    DestroySingleObject(a.mixer);
    EXPECT_EQ(b.mixer->GetConstant(), kept);
    EXPECT_EQ(b.mixer->GetMemory(), nullptr);
    s_Logs.clear();
    b.mixer->SetupGroups();
    // Building the run time routes every mixer again, so the text may come more than once.
    EXPECT_GE(CountLogsContaining("Invalid AudioMixerGroup output for mixer: B, routing directly to device output."), 1);
    EXPECT_EQ(Parent(Master(b)), m_Manager->GetChannelGroup_FX_UseVolume());
}

TEST_F(AudioMixerTests, WithoutAConstantTheMixerSaysItIsNotInitialized)
{
    AudioMixer& empty = Produce<AudioMixer>("Empty");
    s_Logs.clear();
    EXPECT_FALSE(empty.SetFloat("MusicVolume", 0.0f));
    empty.Update(0.1f);
    EXPECT_EQ(CountLogsContaining("Mixer is not initialized"), 2);
    std::vector<PPtr<AudioMixerGroup>> found(3);
    empty.FindGroupsWithPartialPath("", found);
    EXPECT_TRUE(found.empty());
}
} // namespace
