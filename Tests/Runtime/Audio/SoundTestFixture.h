#pragma once

// A started audio manager whose data folder is the test's temporary folder: sounds open from bank
// and WAV files written there, through the manager's file hooks.

#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Tests/PlatformDependent/Linux/SoundKit/SoundKitTestSupport.h"
#include "Tests/Runtime/Audio/AudioTestFixture.h"

#include "PlatformDependent/Linux/SoundKit/SoundBankWriter.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem/LocalFileSystemHandler.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <unistd.h>

class SoundTest : public AudioManagerTest
{
  protected:
    // How a decompressed clip opens.
    static constexpr unsigned kSample =
        FMOD::kModeLoopNormal | FMOD::kMode3D | FMOD::kModeSoftware | FMOD::kModeCreateSample;

    void SetUp() override
    {
        AudioManagerTest::SetUp();
        char here[4096];
        m_OldFolder = getcwd(here, sizeof(here)) != nullptr ? here : "";
        ASSERT_EQ(chdir(m_Folder.c_str()), 0);
        FileSystem::Start();
        LocalFileSystemHandler::SetCurrentDirectory(m_Folder);
        m_Manager->AwakeFromLoad(kAwakeFromLoadDefault);
        ASSERT_NE(m_Manager->GetSoundManager(), nullptr);
        s_Logs.clear();
    }
    void TearDown() override
    {
        FileSystem::Shutdown();
        LocalFileSystemHandler::SetCurrentDirectory(std::string());
        if (!m_OldFolder.empty())
        {
            EXPECT_EQ(chdir(m_OldFolder.c_str()), 0);
        }
        AudioManagerTest::TearDown();
    }
    SoundManager& Sounds() { return *m_Manager->GetSoundManager(); }

    // A resource for the bytes, written behind a few bytes of padding into the named file.
    StreamedResource Resource(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        std::vector<unsigned char> file(16, 0x5A);
        file.insert(file.end(), bytes.begin(), bytes.end());
        EXPECT_TRUE(FMOD::WriteFile(m_Folder + "/" + name, file));
        StreamedResource resource;
        resource.m_Source = name;
        resource.m_Offset = 16;
        resource.m_Size = bytes.size();
        return resource;
    }
    // A bank of one PCM sub-sound of the format with frames × channels samples of the bytes.
    StreamedResource Bank(const std::string& name, int format, int channels, uint32_t frames,
                          const std::vector<unsigned char>& samples)
    {
        return Resource(name, FMOD::WriteSoundBank({{format, channels, 48000, frames, samples}}));
    }
    StreamedResource ToneBank(const std::string& name, int frames)
    {
        return Bank(name, FMOD::kSoundFormatPCM16, 1, uint32_t(frames), FMOD::Bytes(FMOD::Tone(frames, 8000, 440, 48000)));
    }
    // Runs the module's frame update (kit, then sound manager) until done or a second passed.
    template <class Done> bool UpdateUntil(Done done)
    {
        for (int i = 0; i < 500; ++i)
        {
            m_Manager->Update();
            Sounds().Update();
            if (done())
                return true;
            usleep(2000);
        }
        return false;
    }

    std::string m_OldFolder;
};
