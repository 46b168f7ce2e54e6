/*
 * Checks that the audio filters clamp loaded settings and carry them into their mixer units. The
 * tests write the setting fields directly, trigger one step such as CheckConsistency, Update,
 * AddToManager or ApplyDistance, and then read the fields or the unit's parameters back. Filters
 * come from the object factory through New, and the fixture destroys them before the sound system
 * goes down.
 */
#include "Runtime/Audio/AudioFilter.h"
#include "Tests/Runtime/Audio/SoundTestFixture.h"

void RegisterClass_AudioFilter();
void RegisterClass_AudioChorusFilter();
void RegisterClass_AudioEchoFilter();
void RegisterClass_AudioLowPassFilter();
void RegisterClass_AudioReverbFilter();

class AudioFilterTests : public SoundTest
{
  protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        RegisterClass_AudioFilter();
        RegisterClass_AudioChorusFilter();
        RegisterClass_AudioEchoFilter();
        RegisterClass_AudioLowPassFilter();
        RegisterClass_AudioReverbFilter();
        // Comes after the five registrations and before the first New, which produces objects by
        // class ID.
        Object::InitializeAllClasses();
    }
    void TearDown() override
    {
        // The filters hold units of the sound system, so they have to go while it still exists.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        SoundTest::TearDown();
    }
    // Makes a filter with its default settings. The fixture owns it, and the returned reference
    // stays valid until TearDown.
    template <class T> T& New()
    {
        T* filter = static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        filter->Reset();
        m_Objects.push_back(filter);
        return *filter;
    }
    // Reads by the unit's own index, not by field order: 0 is the delay of an echo but the dry
    // level of a reverb.
    static float Parameter(FMOD::DSP* unit, int index)
    {
        float value = 0;
        unit->getParameter(index, &value, nullptr, 0);
        return value;
    }
    std::vector<Object*> m_Objects;
};

TEST_F(AudioFilterTests, LoadingClampsTheSettingsAndTheLowPassCurveGetsItsDefaultKey)
{
    struct Echo
    {
        UInt32 stored, loaded;
    };
    // The delay is held between 10 and 5000. It is unsigned, yet 0x80000000 ends at 10 and not at
    // 5000, so it is treated like a negative number.
    for (const Echo& c : {Echo{3, 10}, Echo{6000, 5000}, Echo{0x80000000u, 10}, Echo{700, 700}})
    {
        AudioEchoFilter& echo = New<AudioEchoFilter>();
        echo.m_Delay = c.stored;
        echo.CheckConsistency();
        EXPECT_EQ(echo.m_Delay, c.loaded) << c.stored;
    }
    AudioChorusFilter& chorus = New<AudioChorusFilter>();
    chorus.m_Delay = 0.05f;
    chorus.m_Rate = 30;
    chorus.CheckConsistency();
    EXPECT_EQ(chorus.m_Delay, 0.1f);
    EXPECT_EQ(chorus.m_Rate, 20.0f);
    struct LowPass
    {
        float cutoff, loaded, key;
    };
    // The default key is 1 - cutoff / 22000, taken after the clamp: 5000 gives 0.7727, and 30000
    // is first cut to 22000 and gives 0 instead of a negative level.
    for (const LowPass& c : {LowPass{30000, 22000, 0}, LowPass{5000, 5000, 0.77272725f}})
    {
        AudioLowPassFilter& lowPass = New<AudioLowPassFilter>();
        // The default key is meant for a curve without keys, so the curve is emptied first.
        lowPass.m_LowpassLevelCustomCurve.RemoveKeys(lowPass.m_LowpassLevelCustomCurve.begin(),
                                                     lowPass.m_LowpassLevelCustomCurve.end());
        lowPass.m_CutoffFrequency = c.cutoff;
        lowPass.CheckConsistency();
        EXPECT_EQ(lowPass.m_CutoffFrequency, c.loaded);
        ASSERT_EQ(lowPass.m_LowpassLevelCustomCurve.GetKeyCount(), 1);
        EXPECT_FLOAT_EQ(lowPass.m_LowpassLevelCustomCurve.GetKey(0).value, c.key);
    }
}

TEST_F(AudioFilterTests, FiltersPushTheirSettingsIntoTheirUnitAndBypassItWhileDisabled)
{
    AudioChorusFilter& chorus = New<AudioChorusFilter>();
    FMOD::DSP* unit = chorus.GetDSP();
    ASSERT_NE(unit, nullptr);
    int type = 0;
    unit->getType(&type);
    EXPECT_EQ(type, FMOD::kDSPTypeChorus);
    chorus.m_Delay = 60;
    // Disabling keeps the unit and bypasses it, so the pointer stays good for the checks below.
    chorus.RemoveFromManager();
    bool bypass = false;
    unit->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    // No Update follows, so enabling the filter must itself bring the delay of 60 into the unit.
    chorus.AddToManager();
    unit->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    EXPECT_EQ(Parameter(unit, 4), 60.0f);

    AudioEchoFilter& echo = New<AudioEchoFilter>();
    echo.m_Delay = 250;
    echo.m_DryMix = 0.25f;
    echo.GetDSP();
    echo.Update();
    EXPECT_EQ(Parameter(echo.GetDSP(), 0), 250.0f);
    EXPECT_EQ(Parameter(echo.GetDSP(), 3), 0.25f);

    // Keys (0, 0) and (1, 1): at half the maximum distance the level is a half.
    AudioLowPassFilter& lowPass = New<AudioLowPassFilter>();
    lowPass.m_LowpassLevelCustomCurve.RemoveKeys(lowPass.m_LowpassLevelCustomCurve.begin(),
                                                 lowPass.m_LowpassLevelCustomCurve.end());
    lowPass.m_LowpassLevelCustomCurve.AddKey(KeyframeTpl<float>(0, 0));
    lowPass.m_LowpassLevelCustomCurve.AddKey(KeyframeTpl<float>(1, 1));
    lowPass.GetDSP();
    // The level of 0.5 lands midway between the cutoff limits: 10 + 0.5 * (22000 - 10) = 11005.
    // The result goes into the field as well as the unit.
    lowPass.ApplyDistance(0.5f);
    EXPECT_FLOAT_EQ(lowPass.m_CutoffFrequency, 11005.0f);
    EXPECT_FLOAT_EQ(Parameter(lowPass.GetDSP(), 0), 11005.0f);
}

TEST_F(AudioFilterTests, AReverbPresetIsReappliedAtEveryPushAndOnlyZeroToTwentySixSelectOne)
{
    AudioReverbFilter& reverb = New<AudioReverbFilter>();
    FMOD::DSP* unit = reverb.GetDSP();
    ASSERT_NE(unit, nullptr);
    reverb.Update();
    EXPECT_EQ(Parameter(unit, 5), -10000.0f);
    EXPECT_EQ(Parameter(unit, 1), 0.0f);

    reverb.SetReverbPreset(1);
    // Written after the preset was chosen, and still lost: the push puts the preset's -1000 back
    // into the field and the unit. The dry level is not part of the preset, so -300 survives.
    reverb.m_Room = -5000;
    reverb.m_DryLevel = -300;
    reverb.Update();
    EXPECT_EQ(reverb.m_Room, -1000.0f);
    EXPECT_EQ(reverb.m_RoomHF, -100.0f);
    EXPECT_EQ(Parameter(unit, 1), -1000.0f);
    EXPECT_EQ(Parameter(unit, 0), -300.0f);

    // The user's values: 27, and anything outside the table.
    for (int preset : {27, -3, 1000})
    {
        reverb.SetReverbPreset(preset);
        // Set in the same order as the -5000 above, but kept, because no preset is applied for
        // these numbers.
        reverb.m_Room = -4000;
        reverb.Update();
        EXPECT_EQ(reverb.m_Room, -4000.0f) << preset;
        EXPECT_EQ(Parameter(unit, 1), -4000.0f) << preset;
    }
}
