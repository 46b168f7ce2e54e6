/*
 * Keeps a reverb zone's settings and mirrors them into one reverb object of the sound kit.
 * Settings arrive by deserialization, through setters or from a preset row; VerifyValues bounds
 * them, ChangeProperties copies a row over the fields, and SetFMODValues pushes position, radii
 * and properties to the kit. Init creates the kit object when the zone is added to the manager,
 * and until then the push methods return without doing anything. Removal from the manager only
 * switches the object off; its release waits for Cleanup, so a zone can be added again without
 * creating a new one.
 */
#include "Runtime/Audio/AudioReverbZone.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
// The last valid row index, so ReverbPresets needs at least 27 rows. Preset 26 reads the table,
// while 27 or -1 selects the zone's own values.
const int kLastPreset = 26;

// Presets outside the table (negative ones included) are the zone's own values.
bool IsPreset(int preset)
{
    return preset >= 0 && preset <= kLastPreset;
}
} // namespace

AudioReverbZone::AudioReverbZone(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
{
    SetDefaults();
}

// Releases nothing: the kit reverb is given back in MainThreadCleanup, which has to run before
// destruction.
AudioReverbZone::~AudioReverbZone() {}

void AudioReverbZone::SetDefaults()
{
    m_MinDistance = 10.0f;
    m_MaxDistance = 15.0f;
    // Must be set before the ChangeProperties call, which fills the room, decay, reflection and
    // remaining fields from row 1; nothing else here gives them a value.
    m_ReverbPreset = 1;
    m_RoomRolloffFactor = 0.0f;
    ChangeProperties();
}

// The call order is the serialized field order, so moving a line changes what existing streamed
// data is read into. It follows the declaration order of the members, which is why the two
// low-frequency fields come last.
template <class TransferFunction> void AudioReverbZone::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_MinDistance, "m_MinDistance");
    transfer.Transfer(m_MaxDistance, "m_MaxDistance");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_Reflections, "m_Reflections");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_Reverb, "m_Reverb");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomRolloffFactor, "m_RoomRolloffFactor");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
}

void AudioReverbZone::Reset()
{
    Super::Reset();
    SetDefaults();
}

void AudioReverbZone::CheckConsistency()
{
    Super::CheckConsistency();
    VerifyValues();
}

void AudioReverbZone::VerifyValues()
{
    m_MinDistance = std::max(m_MinDistance, 0.0f);
    // Runs after the inner radius is made non-negative, because it uses that result as its lower
    // bound. Radii of -5 and -8 both end as 0, and radii of 20 and 15 end as 20 and 20.
    m_MaxDistance = std::max(m_MaxDistance, m_MinDistance);
    m_Room = std::clamp(m_Room, -10000, 0);
    m_RoomHF = std::clamp(m_RoomHF, -10000, 0);
    m_RoomLF = std::clamp(m_RoomLF, -10000, 0);
    // Like its neighbours, an out-of-range value moves to the nearest bound and is not rejected: a
    // decay time of 50 becomes 20.
    m_DecayTime = std::clamp(m_DecayTime, 0.1f, 20.0f);
    m_DecayHFRatio = std::clamp(m_DecayHFRatio, 0.1f, 2.0f);
    m_Reflections = std::clamp(m_Reflections, -10000, 1000);
    m_ReflectionsDelay = std::clamp(m_ReflectionsDelay, 0.0f, 0.3f);
    m_Reverb = std::clamp(m_Reverb, -10000, 2000);
    m_ReverbDelay = std::clamp(m_ReverbDelay, 0.0f, 0.1f);
    m_HFReference = std::clamp(m_HFReference, 1000.0f, 20000.0f);
    m_RoomRolloffFactor = std::clamp(m_RoomRolloffFactor, 0.0f, 10.0f);
    m_Diffusion = std::clamp(m_Diffusion, 0.0f, 100.0f);
    m_Density = std::clamp(m_Density, 0.0f, 100.0f);
    m_LFReference = std::clamp(m_LFReference, 20.0f, 1000.0f);
}

void AudioReverbZone::ChangeProperties()
{
    // Outside the table the fields below stay as they are, so going from preset 5 to 27 leaves row
    // 5's values as the starting point for the zone's own ones.
    if (IsPreset(m_ReverbPreset))
    {
        const ReverbProperties& row = ReverbPresets[m_ReverbPreset];
        m_Room = row.Room;
        m_RoomHF = row.RoomHF;
        m_RoomLF = row.RoomLF;
        m_DecayTime = row.DecayTime;
        m_DecayHFRatio = row.DecayHFRatio;
        m_Reflections = row.Reflections;
        m_ReflectionsDelay = row.ReflectionsDelay;
        m_Reverb = row.Reverb;
        m_ReverbDelay = row.ReverbDelay;
        m_HFReference = row.HFReference;
        m_LFReference = row.LFReference;
        m_Diffusion = row.Diffusion;
        m_Density = row.Density;
    }
    m_RoomRolloffFactor = 0.0f;
}

ReverbProperties AudioReverbZone::GetReverbProperty(int preset) const
{
    // A table preset bypasses the member fields, so edits to m_Room and its neighbours reach the
    // kit only while the preset lies outside 0 to 26.
    if (IsPreset(preset))
        return ReverbPresets[preset];
    // Zeroed first so that any field not assigned below has a defined value; those with no
    // matching member get constants.
    ReverbProperties record{};
    record.Instance = 0;
    record.Environment = -1;
    record.EnvDiffusion = 1.0f;
    record.Room = m_Room;
    record.RoomHF = m_RoomHF;
    record.RoomLF = m_RoomLF;
    record.DecayTime = m_DecayTime;
    record.DecayHFRatio = m_DecayHFRatio;
    record.DecayLFRatio = 1.0f;
    record.Reflections = m_Reflections;
    record.ReflectionsDelay = m_ReflectionsDelay;
    record.Reverb = m_Reverb;
    record.ReverbDelay = m_ReverbDelay;
    record.ModulationTime = 0.25f;
    record.ModulationDepth = 0.0f;
    record.HFReference = m_HFReference;
    record.LFReference = m_LFReference;
    record.Diffusion = m_Diffusion;
    record.Density = m_Density;
    record.Flags = 0x33f;
    return record;
}

void AudioReverbZone::SetFMODValues()
{
    if (m_FMODReverb == nullptr)
        return;
    // Position and radii are pushed separately here, because the properties record built next sets
    // neither.
    Update();
    const ReverbProperties record = GetReverbProperty(m_ReverbPreset);
    m_FMODReverb->setProperties(&record);
}

void AudioReverbZone::Update()
{
    if (m_FMODReverb == nullptr)
        return;
    // A zone without a game object or transform is placed at the world origin.
    Transform* transform =
        GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponentTransform() : nullptr;
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const FMOD::Vector kitPosition{position.x, position.y, position.z};
    m_FMODReverb->set3DAttributes(&kitPosition, m_MinDistance, m_MaxDistance);
}

void AudioReverbZone::Init()
{
    AudioManager* manager = GetAudioManagerPtr();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    // A non-null system implies a non-null manager, which is why manager is used unchecked further
    // down.
    if (system == nullptr)
        return;
    if (m_FMODReverb == nullptr)
    {
        const FMOD::Result result = system->createReverb(&m_FMODReverb);
        if (result != FMOD::kOK)
        {
            // The other methods take a null pointer to mean that there is no kit reverb, and a
            // later Init will then try to create it again.
            m_FMODReverb = nullptr;
            ErrorString(FMOD::ResultString(result));
            return;
        }
    }
    // Needed for a reused reverb as well as a new one, since RemoveFromManager leaves it inactive.
    m_FMODReverb->setActive(true);
    manager->FixMasterGroupRouting();
    SetFMODValues();
    system->update();
}

void AudioReverbZone::Cleanup()
{
    if (m_FMODReverb != nullptr)
        m_FMODReverb->release();
    // Makes a second call do nothing and lets Init create a fresh reverb.
    m_FMODReverb = nullptr;
}

// The inner radius wins over the outer one: with an outer radius of 15, a distance of 20 makes
// both 20.
void AudioReverbZone::SetMinDistance(float distance)
{
    m_MinDistance = distance;
    VerifyValues();
    SetFMODValues();
}

// Can't go below the inner radius: with an inner radius of 10, a distance of 5 is stored as 10.
void AudioReverbZone::SetMaxDistance(float distance)
{
    m_MaxDistance = distance;
    VerifyValues();
    SetFMODValues();
}

void AudioReverbZone::SetReverbPreset(int preset)
{
    if (preset == m_ReverbPreset)
        return;
    m_ReverbPreset = preset;
    ChangeProperties();
}

void AudioReverbZone::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // For a table preset the row replaces the values just loaded, so the table wins over the
    // serialized copies. The push after it has an effect only if the kit reverb already exists;
    // otherwise Init does it later.
    ChangeProperties();
    SetFMODValues();
}

void AudioReverbZone::AddToManager()
{
    // The zone joins the list even if no reverb could be created; Update then returns early for
    // it.
    Init();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioReverbZone(this);
}

void AudioReverbZone::RemoveFromManager()
{
    if (m_FMODReverb != nullptr)
        m_FMODReverb->setActive(false);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioReverbZone(this);
}

void AudioReverbZone::MainThreadCleanup()
{
    Cleanup();
    // The list is handled here too, so that the manager doesn't go on updating a zone that is
    // being torn down.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioReverbZone(this);
    Super::MainThreadCleanup();
}

void AudioReverbZone::VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer)
{
    ORVEX_TRANSFER_OBJECT(transfer)
}
void AudioReverbZone::VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer)
{
    ORVEX_TRANSFER_OBJECT(transfer)
}
void AudioReverbZone::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    ORVEX_TRANSFER_OBJECT(transfer)
}
void AudioReverbZone::VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer)
{
    ORVEX_TRANSFER_OBJECT(transfer)
}
void AudioReverbZone::VirtualRedirectTransfer(SafeBinaryRead& transfer)
{
    ORVEX_TRANSFER_OBJECT(transfer)
}
void AudioReverbZone::VirtualRedirectTransfer(ProxyTransfer& transfer)
{
    ORVEX_TRANSFER_OBJECT(transfer)
}
void AudioReverbZone::VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer){
    ORVEX_TRANSFER_OBJECT(transfer)}

ORVEX_IMPLEMENT_OBJECT_CLASS(AudioReverbZone, "AudioReverbZone", false)

    void RegisterClass_AudioReverbZone()
{
    RegisterInitializeClassCallback(AudioReverbZone::GetClassIDStatic(), AudioReverbZone::RegisterClass,
                                    nullptr, nullptr, nullptr);
}
