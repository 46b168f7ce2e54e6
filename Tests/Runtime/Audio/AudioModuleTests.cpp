#include "Tests/Runtime/Audio/AudioTestFixture.h"

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Modules/ModuleManager.h"

void RegisterModuleClasses_Audio(ClassRegistrationContext&);
void InitializeModule_Audio();
void CleanupModule_Audio();

namespace
{
class AudioModuleTest : public AudioManagerTest
{
};

TEST_F(AudioModuleTest, TheModuleInstallsOneServiceWhoseSlotsReachTheManager)
{
    ASSERT_EQ(GetIAudio(), nullptr);
    InitializeModule_Audio();
    IAudio* audio = GetIAudio();
    ASSERT_NE(audio, nullptr);

    audio->AudioManagerAwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    audio->SetPause(true);
    EXPECT_TRUE(m_Manager->GetPause());
    audio->SetPause(false);
    EXPECT_FALSE(m_Manager->GetPause());
    g_AudioMasterDSPInternal.flags.store(0);
    audio->Update();
    EXPECT_EQ(g_AudioMasterDSPInternal.flags.load() & 1u, 1u);
    audio->FixedUpdate();

    // The bypass slot reaches the kit unit; a null filter is ignored.
    FMOD::DSP* head = nullptr;
    m_Manager->GetChannelGroup_FMODMaster()->getDSPHead(&head);
    audio->SetBypassOnDSP(head, true);
    bool bypass = false;
    head->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    audio->SetBypassOnDSP(head, false);
    audio->DeleteAudioCustomFilter(nullptr);
    audio->StopVideoTextures();
    audio->UpdateVideoTextures();

    // Without the sound manager (the kit failed to start) the frame update still runs.
    m_Manager->CloseFMOD();
    audio->Update();
    EXPECT_TRUE(s_Logs.empty());

    CleanupModule_Audio();
    EXPECT_EQ(GetIAudio(), nullptr);
}

TEST(AudioModuleTestRegistration, TheModuleRegistersTheManagerFirst)
{
    // Only the manager is the module's own so far; the other classes are stand-ins that register
    // after it.
    BaseObjectManager::StaticDestroy();
    BaseObjectManager::StaticInitialize();
    ClassRegistrationContext context;
    RegisterModuleClasses_Audio(context);
    Object::InitializeAllClasses();
    EXPECT_STREQ(Object::ClassIDToString(11).c_str(), "AudioManager");
    Object::CleanupAllClasses();
    BaseObjectManager::StaticDestroy();
}
} // namespace
