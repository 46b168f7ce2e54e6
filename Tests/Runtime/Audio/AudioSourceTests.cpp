// The audio source's rolloff by mode; its playback in a scene is with the script filter tests.

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Audio/SoundTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

// Makes sources with the world flagged as playing and destroys them before the manager goes. Tests
// change a source through the reference from GetParameters and read the effect back from
// CalculateRolloff or the curve.
class AudioSourceTests : public SoundTest
{
  protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        RegisterClass_AudioBehaviour();
        RegisterClass_AudioSource();
        Object::InitializeAllClasses();
        // The playing flag is global, so the earlier value is kept and TearDown puts it back for
        // tests that run later.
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
        // With the world playing, a source left to play on awake could start by itself.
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
    // Mode 0 fits minimum / (minimum + scale * (distance - minimum)): 2 / (2 + 2 * 3) = 0.25, and
    // nearer than the minimum it stays at 1. Mode 1 falls in a line, (11 - 6) / (11 - 1) = 0.5,
    // and stops at 0 past the maximum. Mode 2 reads the custom curve at 250 / 500. Mode 9 is no
    // known mode and leaves the sound at full level.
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
        // The scale sits on the manager, not on the source, so it is set back to 1 after the loop.
        m_Manager->m_RolloffScale = c.scale;
        EXPECT_NEAR(source.CalculateRolloff(c.distance), c.rolloff, 1e-6f) << c.mode << " " << c.distance;
    }
    m_Manager->m_RolloffScale = 1;
}

namespace
{
// A version-1 source as it was stored: three numbers of rolloff.
struct AudioSourceVersion1
{
    // Carries the real class's type name, so the tree built from this struct describes an
    // AudioSource.
    static const char* GetTypeString() { return "AudioSource"; }
    // The names, their order and the alignment after the bools are the stored layout. Changing
    // them to follow the current class would leave the upgrade path untested.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(clip, "m_audioClip");
        transfer.Transfer(playOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(loop, "Loop");
        transfer.Align();
    }
    PPtr<AudioClip> clip;
    bool playOnAwake = true;
    // The factor 0.1 yields the curve numbers expected below: the level at distance d is 1 / (1 +
    // 0.1 * (d - 1)), that is 1 / (0.9 + 0.1 * d).
    float volume = 1.0f, pitch = 1.0f, minVolume = 0.0f, maxVolume = 1.0f, rolloffFactor = 0.1f;
    bool loop = true;
};
} // namespace

// Version 1's rolloff numbers become a custom curve read at distance over the maximum (keys up to
// MaxDistance land at 1); version 2's curves at world distances are scaled the same way.
TEST_F(AudioSourceTests, OlderDataReadsItsRolloffAtDistanceOverTheMaximum)
{
    AudioSourceVersion1 old;
    TypeTree oldTree;
    // The tree describes the old bytes, which lets ReadSafe match fields by name and see version
    // 1.
    BuildTypeTree(old, oldTree);
    const dynamic_array<UInt8> oldBytes = WriteStreamed<false>(old);
    AudioSource& first = NewSource();
    ASSERT_TRUE(ReadSafe(first, oldTree, oldBytes.data(), oldBytes.size()));
    const AudioParameters& p = first.GetParameters();
    EXPECT_EQ(p.rolloffMode, 2);
    EXPECT_TRUE(p.loop);
    const AnimationCurve& curve = p.rolloffCustomCurve;
    // Stops the test before the keys are indexed if the conversion produced too few.
    ASSERT_GT(curve.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(curve.GetKey(0).value, 1.0f); // 1 / 0.9 held at the maximum volume
    EXPECT_FLOAT_EQ(curve.GetKey(1).time, 0.1f / 500.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(curve.GetKeyCount() - 1).time, 1.0f);
    // At the maximum of 500 the divisor is 0.9 + 0.1 * 500 = 50.9.
    EXPECT_NEAR(curve.GetKey(curve.GetKeyCount() - 1).value, 1.0f / 50.9f, 1e-6f);
    // At 250 of 500 the curve gives about 1 / 25.9.
    EXPECT_NEAR(first.CalculateRolloff(250.0f), 1.0f / 25.9f, 0.004f);

    AudioSource& current = NewSource();
    TypeTree tree;
    BuildTypeTree(current, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(current);
    // The bytes stay as the current class wrote them; marking the root as version 2 is enough to
    // make the reader take the curve's times for world distances.
    tree.GetNode(0).m_Version = 2;
    AudioSource& second = NewSource();
    ASSERT_TRUE(ReadSafe(second, tree, bytes.data(), bytes.size()));
    const AnimationCurve& scaled = second.GetParameters().rolloffCustomCurve;
    ASSERT_EQ(scaled.GetKeyCount(), 2);
    // The default curve's last key, at time 1, now counts as one unit of distance and becomes 1 /
    // 500 = 0.002.
    EXPECT_FLOAT_EQ(scaled.GetKey(1).time, 1.0f / 500.0f);
}
