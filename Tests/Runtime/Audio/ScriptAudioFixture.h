#pragma once

// Audio on the real managed runtime: the audio module and an audio manager at 48000 Hz whose kit
// writes into a temporary WAV file, every console entry recorded while the test runs.

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class ScriptAudioTest : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        m_Folder = MakeTemporaryFolder("ScriptAudioTests");
        ASSERT_FALSE(m_Folder.empty());
        m_Wav = m_Folder + "/out.wav";
        setenv("ORVEX_AUDIO_WAV", m_Wav.c_str(), 1);
        if (GetIAudio() == nullptr)
        {
            InitializeAudioModule();
            m_OwnModule = true;
        }
        m_Audio = static_cast<AudioManager*>(ProduceNew(AudioManager::GetClassIDStatic()));
        m_Audio->m_SampleRate = 48000;
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Audio);
        m_Audio->AwakeFromLoad(kAwakeFromLoadDefault);
        ASSERT_NE(m_Audio->GetFMODSystem(), nullptr);
        m_Console.reset(new ConsoleRecording());
    }
    void TearDown() override
    {
        m_Console.reset();
        // The game objects go first, their components with them, while the sound kit is open: as in
        // the player, a source's clean-up still finds its game object and its filters.
        std::vector<Object*> gameObjects;
        Object::FindObjectsOfType(Orvex::GameObject::GetClassIDStatic(), &gameObjects);
        std::vector<int> ids;
        for (Object* object : gameObjects)
            ids.push_back(object->GetInstanceID());
        for (int id : ids)
            if (Object* object = Object::IDToPointer(id))
                DestroyObjectHighLevel(object, true);
        if (m_Audio != nullptr)
            m_Audio->MainThreadCleanup();
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        if (m_OwnModule)
            CleanupAudioModule();
        unsetenv("ORVEX_AUDIO_WAV");
        ScriptComponentTest::TearDown();
        RemoveTemporaryFolder(m_Folder);
    }
    // Console entries holding the text.
    int CountLogs(const std::string& text) const
    {
        int count = 0;
        for (const std::string& log : m_Console->Texts())
            count += log.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    std::string m_Folder, m_Wav;
    AudioManager* m_Audio = nullptr;
    bool m_OwnModule = false;
    std::unique_ptr<ConsoleRecording> m_Console;
};
