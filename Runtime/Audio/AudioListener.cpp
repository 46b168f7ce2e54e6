/*
 * Carries the listener's transform to the audio manager and its filter units into the manager's
 * effect group. Joining the manager seeds the last position, registers the listener and splices
 * the filters in; a component added to the game object later splices them again. The manager then
 * calls Update and FixedUpdate, and m_VelocityUpdateMode decides which of the two reaches
 * DoUpdate, so the position is sent from one clock only. DoUpdate derives the velocity from the
 * last position and hands the result back to the manager.
 */
#include "Runtime/Audio/AudioListener.h"

#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kListenerSourcePath[] = "Runtime/Audio/AudioListener";

void LogListenerKitError(int result, const char* call, int line)
{
    DebugStringToFile(FormatFMODError(kListenerSourcePath, line, call, result), 0, "", 0, kLogModeError);
}

void DidAddComponentHandler(void* receiver, int, MessageData&)
{
    static_cast<AudioListener*>(static_cast<Orvex::Component*>(receiver))->ApplyFilters();
}

// Normalised, or zero when not longer than epsilon.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > Vector3f::epsilon ? v / length : Vector3f(0, 0, 0);
}
} // namespace

// Behaviour starts enabled already.
AudioBehaviour::AudioBehaviour(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
{
}

AudioBehaviour::~AudioBehaviour() {}

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(AudioBehaviour, "AudioBehaviour")

void RegisterClass_AudioBehaviour()
{
    RegisterInitializeClassCallback(AudioBehaviour::GetClassIDStatic(), AudioBehaviour::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

AudioListener::AudioListener(MemLabelId label, ObjectCreationMode mode)
    : AudioBehaviour(label, mode)
{
}

AudioListener::~AudioListener() {}

void AudioListener::InitializeClass()
{
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidAddComponent, DidAddComponentHandler,
                                              Orvex::Component::GetClassIDStatic());
}

void AudioListener::AddToManager()
{
    // Seeds the last position so that the first DoUpdate does not measure a jump from the origin:
    // a listener placed at x = 100 would otherwise start with a velocity covering those 100 units.
    if (Transform* transform = GetGameObject().QueryComponentTransform())
        m_LastPosition = transform->GetPosition();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioListener(this);
    ApplyFilters();
}

void AudioListener::RemoveFromManager()
{
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioListener(this);
}

void AudioListener::ApplyFilters()
{
    AudioManager* manager = GetAudioManagerPtr();
    // The group exists only between the manager's InitFMOD and CloseFMOD; outside that span
    // nothing is spliced.
    if (manager == nullptr || manager->GetChannelGroup_FX_IgnoreVolume() == nullptr)
        return;
    std::vector<FMOD::DSP*> units;
    GatherFilterUnits(GetGameObject(), units, true);
    for (FMOD::DSP* dsp : units)
    {
        void* userData = nullptr;
        dsp->getUserData(&userData);
        // Non-null user data is cast to AudioCustomFilter unchecked, so a gathered unit must carry
        // either such a filter or null.
        if (AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData))
        {
            if (filter->m_PlayingSource != nullptr)
            {
                WarningStringObject("The script filter is played by an audio source on this game object; the "
                                    "listener leaves it out.",
                                    this);
                continue;
            }
            filter->m_Listener = this;
        }
        // ApplyFilters runs again for units it has already added, so each leaves its present chain
        // before it is added. A failure is logged and the add is still tried.
        int result = dsp->remove();
        if (result != FMOD::kOK)
            LogListenerKitError(result, "dsp->remove()", __LINE__);
        result = manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr);
        if (result != FMOD::kOK)
            LogListenerKitError(result, "GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0)", __LINE__);
    }
}

void AudioListener::Update()
{
    // Mode 0 means undecided: the first update of either kind stores 1 or 2. The choice then
    // holds, even if a rigidbody is added later, until the mode is set to 0 again.
    if (m_VelocityUpdateMode == 0)
        if (AudioManager* manager = GetAudioManagerPtr())
            m_VelocityUpdateMode = manager->GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == 2)
        DoUpdate();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        if (AudioManager* manager = GetAudioManagerPtr())
            m_VelocityUpdateMode = manager->GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == 1)
        DoUpdate();
}

void AudioListener::DoUpdate()
{
    Transform* transform = GetGameObject().QueryComponentTransform();
    AudioManager* manager = GetAudioManagerPtr();
    if (transform == nullptr || manager == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the factor is 0 and the listener is reported as standing still. With
    // a factor of 50, a move of 0.5 units gives a velocity of 25.
    const float inverseDelta = time != nullptr ? TimeManager::CalcInvDeltaTime(time->GetDeltaTime()) : 0.0f;
    const Vector3f velocity = (position - m_LastPosition) * inverseDelta;
    const Vector3f up = NormalizedOrZero(transform->TransformDirection(Vector3f(0, 1, 0)));
    const Vector3f forward = NormalizedOrZero(transform->TransformDirection(Vector3f(0, 0, 1)));
    manager->UpdateListener(position, velocity, up, forward);
    // Stored after the velocity has been taken from the old value; the early return above leaves
    // it untouched.
    m_LastPosition = position;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(AudioListener, "AudioListener", false)

void RegisterClass_AudioListener()
{
    RegisterInitializeClassCallback(AudioListener::GetClassIDStatic(), AudioListener::RegisterClass,
                                    AudioListener::InitializeClass, nullptr, AudioListener::CleanupClass);
}
