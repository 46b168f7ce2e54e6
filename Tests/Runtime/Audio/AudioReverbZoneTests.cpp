/*
 * Checks reverb zones at two levels. The fixture tests build a zone on an active game object and
 * compare the record the kit holds with the preset table or the zone's own fields, including when
 * a change reaches the kit and what outlives a kit restart. The last test leaves zones and manager
 * aside: it sends an impulse through a reverb on a kit system of its own and measures how loud the
 * tail is inside, between and outside the two radii.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Tests/Runtime/Audio/SoundTestFixture.h"

#include <cmath>

void RegisterClass_GameObject();
void RegisterClass_Component();
void RegisterClass_Transform();

namespace
{
class AudioReverbZoneTests : public SoundTest
{
  protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        RegisterClass_GameObject();
        RegisterClass_Component();
        RegisterClass_Behaviour();
        RegisterClass_Transform();
        RegisterClass_AudioReverbZone();
        Object::InitializeAllClasses();
    }
    // Runs backwards so that a zone and its transform go before the game object holding them, and
    // before the base class takes the manager down. The list holds plain pointers, so a test must
    // not destroy an object it got from Produce.
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        SoundTest::TearDown();
    }
    Object* Produce(int classID)
    {
        Object* object = Object::Produce(classID, 0, kMemBaseObject, kObjectCreationNormal);
        m_Objects.push_back(object);
        return object;
    }
    // An active game object at position with a zone of the preset, woken as a loaded one is.
    AudioReverbZone& NewZone(const Vector3f& position, int preset)
    {
        Orvex::GameObject& gameObject =
            *static_cast<Orvex::GameObject*>(Produce(Orvex::GameObject::GetClassIDStatic()));
        gameObject.Reset();
        Transform& transform = *static_cast<Transform*>(Produce(Transform::GetClassIDStatic()));
        transform.Reset();
        gameObject.AddComponentInternal(&transform);
        transform.SetPosition(position);
        AudioReverbZone& zone = *static_cast<AudioReverbZone*>(Produce(AudioReverbZone::GetClassIDStatic()));
        zone.Reset();
        // Written to the field rather than through SetReverbPreset, as loading would leave it;
        // AwakeFromLoad below then has to act on it.
        zone.m_ReverbPreset = preset;
        gameObject.AddComponentInternal(&zone);
        gameObject.Activate();
        zone.AwakeFromLoad(kAwakeFromLoadDefault);
        return zone;
    }
    // Reads the record back from the kit, not from the zone's fields, so a test can tell a changed
    // field from a pushed one. Without a reverb the expectation fails and a zeroed record is
    // returned, so the test goes on without a null call.
    static FMOD::ReverbProperties Sent(AudioReverbZone& zone)
    {
        FMOD::ReverbProperties sent{};
        EXPECT_NE(zone.GetFMODReverb(), nullptr);
        if (zone.GetFMODReverb() != nullptr)
            zone.GetFMODReverb()->getProperties(&sent);
        return sent;
    }
    std::vector<Object*> m_Objects;
};

// Compares bytes, so floats must match exactly, with no tolerance.
bool SameRecord(const FMOD::ReverbProperties& a, const FMOD::ReverbProperties& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// An impulse through a reverb of the record, the listener at distance from a zone of radii 1 and
// 2: the output of the left channel over a second, on a kit mixed block by block.
std::vector<float> ImpulseResponse(const FMOD::ReverbProperties& record, float distance)
{
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    // With the stepped output the mix advances when MixBlock is called, so the result does not
    // depend on a device or on timing.
    system->setOutput(FMOD::kOutputStepped);
    system->setSoftwareFormat(48000, FMOD::kSoundFormatPCMFloat, 0, 2, 1);
    system->init(32, FMOD::kInitNormal, nullptr);
    std::vector<float> samples(4800, 0.0f);
    samples[0] = 1.0f;
    // Raw memory has no header, so the format must be given here. The length is in bytes: 4800
    // floats make 19200.
    FMOD::CreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    info.length = samples.size() * sizeof(float);
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = FMOD::kSoundFormatPCMFloat;
    FMOD::Sound* sound = nullptr;
    system->createSound(reinterpret_cast<const char*>(samples.data()),
                        FMOD::kModeOpenMemory | FMOD::kModeOpenRaw | FMOD::kModeLoopOff | FMOD::kMode2D |
                            FMOD::kModeCreateSample,
                        &info, &sound);
    FMOD::Reverb* reverb = nullptr;
    EXPECT_EQ(system->createReverb(&reverb), FMOD::kOK);
    const FMOD::Vector origin{0, 0, 0}, listener{distance, 0, 0};
    reverb->set3DAttributes(&origin, 1.0f, 2.0f);
    reverb->setProperties(&record);
    reverb->setActive(true);
    system->set3DListenerAttributes(0, &listener, nullptr, nullptr, nullptr);
    // The listener and the zone's attributes are applied by the update, so it comes before the
    // sound starts.
    system->update();
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(system->playSound(-1, sound, false, &channel), FMOD::kOK);
    // A block is 1024 interleaved stereo frames, so f * 2 picks the left sample. The loop ends
    // after 47 blocks with 48128 samples, slightly more than the second asked for.
    std::vector<float> left, block(1024 * 2);
    while (left.size() < 48000)
    {
        system->MixBlock(block.data());
        for (size_t f = 0; f < 1024; ++f)
            left.push_back(block[f * 2]);
    }
    // The reverb and the sound belong to the system, so they are released before it.
    reverb->release();
    sound->release();
    system->release();
    return left;
}

// Ten times the log of the mean square equals twenty times the log of the RMS. The 1e-30 keeps
// pure silence finite, at -300 dB. The range must not be empty, or the division is 0 / 0.
float RMSDecibels(const std::vector<float>& x, size_t begin, size_t end)
{
    double sum = 0;
    for (size_t i = begin; i < end; ++i)
        sum += double(x[i]) * x[i];
    return float(10.0 * std::log10(sum / double(end - begin) + 1e-30));
}
} // namespace

TEST_F(AudioReverbZoneTests, ZonesSendTheirPresetRowOrTheirOwnRecord)
{
    AudioReverbZone& seven = NewZone(Vector3f(0, 0, 50), 7);
    EXPECT_TRUE(SameRecord(Sent(seven), ReverbPresets[7]));
    EXPECT_EQ(seven.m_DecayTime, ReverbPresets[7].DecayTime);
    // Row 0 as stored: the silent room.
    AudioReverbZone& silent = NewZone(Vector3f(0, 0, 0), 0);
    EXPECT_EQ(Sent(silent).Room, -10000);
    EXPECT_EQ(Sent(silent).Environment, -1);
    EXPECT_EQ(Sent(silent).Flags, 0x33fu);
    // From 27 up, and below 0, the zone's own values.
    for (int preset : {27, -3})
    {
        AudioReverbZone& own = NewZone(Vector3f(0, 0, 0), preset);
        // Plain field writes do not reach the kit; the SetMaxDistance call after them pushes the
        // whole record.
        own.m_Room = -200;
        own.m_DecayTime = 2.5f;
        own.SetMaxDistance(30.0f);
        const FMOD::ReverbProperties sent = Sent(own);
        EXPECT_EQ(sent.Environment, -1) << preset;
        EXPECT_EQ(sent.EnvDiffusion, 1.0f);
        EXPECT_EQ(sent.DecayLFRatio, 1.0f);
        EXPECT_EQ(sent.ModulationTime, 0.25f);
        EXPECT_EQ(sent.ModulationDepth, 0.0f);
        EXPECT_EQ(sent.Flags, 0x33fu);
        EXPECT_EQ(sent.Room, -200);
        EXPECT_EQ(sent.DecayTime, 2.5f);
        // Density was not touched after Reset, so this also shows that a fresh zone starts with
        // row 1's value.
        EXPECT_EQ(sent.Density, ReverbPresets[1].Density);
    }
}

TEST_F(AudioReverbZoneTests, ValuesAreClampedAndAPresetChangeWaitsForTheNextPush)
{
    AudioReverbZone& zone = NewZone(Vector3f(0, 0, 0), 1);
    zone.SetMinDistance(-5);
    EXPECT_EQ(zone.GetMinDistance(), 0.0f);
    // A minimum above the maximum pulls the maximum up with it, here to 20.
    zone.SetMinDistance(20);
    EXPECT_EQ(zone.GetMaxDistance(), 20.0f);
    // Each value lies outside its range: 500 rises to 1000, 5000 falls to 1000, 300 falls to 0 and
    // 1 falls to 0.3.
    zone.m_HFReference = 500;
    zone.m_LFReference = 5000;
    zone.m_Room = 300;
    zone.m_ReflectionsDelay = 1;
    zone.CheckConsistency();
    EXPECT_EQ(zone.m_HFReference, 1000.0f);
    EXPECT_EQ(zone.m_LFReference, 1000.0f);
    EXPECT_EQ(zone.m_Room, 0);
    EXPECT_EQ(zone.m_ReflectionsDelay, 0.3f);

    zone.SetReverbPreset(1);
    EXPECT_EQ(zone.m_Room, 0); // the same preset changes nothing
    // The zone's fields take row 7 at once while the kit still holds row 1, until the distance
    // setter pushes.
    zone.SetReverbPreset(7);
    EXPECT_EQ(zone.m_DecayTime, ReverbPresets[7].DecayTime);
    EXPECT_TRUE(SameRecord(Sent(zone), ReverbPresets[1]));
    zone.SetMaxDistance(25);
    EXPECT_TRUE(SameRecord(Sent(zone), ReverbPresets[7]));

    // A loaded rolloff factor is dropped, whatever the preset.
    zone.m_RoomRolloffFactor = 5;
    // 30 is past the table, so no preset row can supply the zero expected below.
    zone.m_ReverbPreset = 30;
    zone.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_EQ(zone.m_RoomRolloffFactor, 0.0f);
}

TEST_F(AudioReverbZoneTests, ZonesFollowTheirTransformAndSurviveTheKitsRestart)
{
    AudioReverbZone& zone = NewZone(Vector3f(1, 2, 3), 7);
    // A reference to the manager's own list, so the check after disabling sees the zone gone.
    const std::vector<AudioReverbZone*>& zones = m_Manager->GetAudioReverbZones();
    ASSERT_EQ(zones.size(), 1u);
    // Nothing is called on the zone itself: the manager's update carries the new position to the
    // kit.
    zone.GetGameObject().QueryComponentTransform()->SetPosition(Vector3f(4, 5, 6));
    m_Manager->Update();
    FMOD::Vector position{};
    float inner = 0, outer = 0;
    zone.GetFMODReverb()->get3DAttributes(&position, &inner, &outer);
    EXPECT_EQ(position.x, 4.0f);
    EXPECT_EQ(position.z, 6.0f);
    EXPECT_EQ(inner, 10.0f);
    EXPECT_EQ(outer, 15.0f);
    // The restart replaces the kit's objects, so the reverb is fetched from the zone again instead
    // of being kept in a local.
    m_Manager->ShutdownReinitializeAndReload();
    ASSERT_NE(zone.GetFMODReverb(), nullptr);
    bool active = false;
    zone.GetFMODReverb()->getActive(&active);
    EXPECT_TRUE(active);
    EXPECT_TRUE(SameRecord(Sent(zone), ReverbPresets[7]));
    zone.SetEnabled(false);
    EXPECT_TRUE(zones.empty());
    // Disabling takes the zone off the manager's list but keeps its reverb, merely inactive.
    zone.GetFMODReverb()->getActive(&active);
    EXPECT_FALSE(active);
}

TEST(AudioReverbZoneTail, AnImpulseInsideAPresetSevenZoneRingsAndIsSilentOutsideIt)
{
    const FMOD::ReverbProperties seven = ReverbPresets[7];
    const std::vector<float> inside = ImpulseResponse(seven, 0.5f);
    // Measured against the reverb's own onset (its first 100 ms after the dry impulse): a 4.32 s
    // decay has lost far less than 40 dB by half a second, and it does decay.
    const float onset = RMSDecibels(inside, 1, 4800);
    // A 100 ms window centred on half a second. At 60 dB per 4.32 s the loss by then is roughly 6
    // dB, well inside the 40 allowed.
    const float tail = RMSDecibels(inside, 24000 - 2400, 24000 + 2400);
    EXPECT_GT(onset, -70.0f);
    EXPECT_GT(tail, onset - 40.0f);
    EXPECT_LT(tail, onset);
    // 1.5 is halfway between the radii 1 and 2, where the reverb must be weaker but need not be
    // silent.
    const std::vector<float> between = ImpulseResponse(seven, 1.5f);
    EXPECT_LT(RMSDecibels(between, 24000 - 2400, 24000 + 2400), tail - 5);
    const std::vector<float> outside = ImpulseResponse(seven, 2.5f);
    // The sound is 2D, so distance does not touch the dry impulse; past the outer radius it comes
    // through unchanged and nothing follows it.
    EXPECT_EQ(outside[0], 1.0f);
    EXPECT_LT(RMSDecibels(outside, 1, outside.size()), -90.0f);
}
