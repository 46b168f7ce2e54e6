#pragma once

// The audio manager registered and produced as engine start leaves it, in slot 3, with the clip
// classes, over a sound kit that writes into a temporary WAV file (no sound device needed). The test kit's hooks answer
// given codes for named kit calls and can stand in for the DSP clock. Every log line is captured.

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Common/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

void RegisterClass_AudioManager();
void RegisterClass_SampleClip();
void RegisterClass_AudioClip();

class AudioManagerTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        m_Folder = MakeTemporaryFolder("AudioTests");
        ASSERT_FALSE(m_Folder.empty());
        setenv("ORVEX_AUDIO_WAV", (m_Folder + "/out.wav").c_str(), 1);
        s_Answers.clear();
        s_Clock = 0;
        FMOD::SetTestHooks(Answer, nullptr);
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        s_Logs.clear();
        RegisterLogPreprocessor(Capture);
        SetLogEntryHandler(Quiet);
        RegisterClass_AudioManager();
        RegisterClass_SampleClip();
        RegisterClass_AudioClip();
        Object::InitializeAllClasses();
        Object::CallInitializeClass();
        m_Manager = static_cast<AudioManager*>(
            Object::Produce(AudioManager::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        SetManagerPtrInContext(ManagerContext::kAudioManager, m_Manager);
    }

    void TearDown() override
    {
        if (m_Manager != nullptr)
        {
            m_Manager->MainThreadCleanup();
            delete_object_internal(m_Manager);
        }
        SetManagerPtrInContext(ManagerContext::kAudioManager, nullptr);
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        SetLogEntryHandler(nullptr);
        RegisterLogPreprocessor(nullptr);
        FMOD::SetTestHooks(nullptr, nullptr);
        unsetenv("ORVEX_AUDIO_WAV");
        RemoveTemporaryFolder(m_Folder);
    }

    // The kit's DSP clock reads s_Clock from here on.
    static void UseTestClock() { FMOD::SetTestHooks(Answer, ClockHook); }

    static int CountLogsContaining(const std::string& text)
    {
        int count = 0;
        for (const std::string& log : s_Logs)
            count += log.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    std::string m_Folder;
    AudioManager* m_Manager = nullptr;
    // Kit call name → the codes it answers, one per call, then 0.
    static inline std::map<std::string, std::vector<int>> s_Answers;
    static inline UInt64 s_Clock = 0;
    static inline std::vector<std::string> s_Logs;

  private:
    static int Answer(const char* call)
    {
        auto found = s_Answers.find(call);
        if (found == s_Answers.end() || found->second.empty())
            return 0;
        const int code = found->second.front();
        found->second.erase(found->second.begin());
        return code;
    }
    static uint64_t ClockHook() { return s_Clock; }
    static inline std::mutex s_LogMutex;
    static void Capture(const std::string& message, std::string&, std::string&, int, std::string&, int*, int,
                        int)
    {
        std::lock_guard<std::mutex> lock(s_LogMutex);
        s_Logs.push_back(message);
    }
    static bool Quiet(LogType, const char*, va_list) { return false; }
};
