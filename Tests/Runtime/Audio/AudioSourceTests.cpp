// The audio source's rolloff by mode; its playback in a scene is with the script filter tests.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/Audio/SoundTestFixture.h"

class AudioSourceTests : public SoundTest
{
  protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        RegisterClass_AudioBehaviour();
        RegisterClass_AudioSource();
        Object::InitializeAllClasses();
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
    }
    void TearDown() override
    {
        SetIsWorldPlaying(m_WasPlaying);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        SoundTest::TearDown();
    }
    AudioSource& NewSource()
    {
        AudioSource* source = static_cast<AudioSource*>(
            Object::Produce(AudioSource::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        source->Reset();
        source->SetPlayOnAwake(false);
        m_Objects.push_back(source);
        return *source;
    }
    std::vector<Object*> m_Objects;
    bool m_WasPlaying = false;
};

TEST_F(AudioSourceTests, TheRolloffFollowsItsModeAndStaysWithinZeroAndOne)
{
    struct Case
    {
        int mode;
        float minimum, maximum, scale, distance, rolloff;
    };
    const Case cases[] = {
        {0, 1, 500, 1, 4, 0.25f},  {0, 1, 500, 1, 0.5f, 1.0f}, {0, 2, 500, 2, 5, 0.25f},
        {1, 1, 11, 1, 6, 0.5f},    {1, 1, 11, 1, 20, 0.0f},    {2, 1, 500, 1, 250, 0.5f},
        {9, 1, 500, 1, 250, 1.0f},
    };
    AudioSource& source = NewSource();
    for (const Case& c : cases)
    {
        AudioParameters& p = source.GetParameters();
        p.rolloffMode = c.mode;
        p.minDistance = c.minimum;
        p.maxDistance = c.maximum;
        m_Manager->m_RolloffScale = c.scale;
        EXPECT_NEAR(source.CalculateRolloff(c.distance), c.rolloff, 1e-6f) << c.mode << " " << c.distance;
    }
    m_Manager->m_RolloffScale = 1;
}
