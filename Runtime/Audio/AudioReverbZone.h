#pragma once

// A spherical reverb region: fully heard inside its inner radius, fading out to its outer radius.
// Each zone drives one 3D reverb of the kit, from a preset row or from its own values, and follows
// its game object every frame through the audio manager's list of zones. Main thread.

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/GameCode/Behaviour.h"

namespace FMOD
{
class Reverb;
}

class AudioReverbZone : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioReverbZone, Behaviour, 167)
    AudioReverbZone(MemLabelId label, ObjectCreationMode mode);
    ~AudioReverbZone() override;

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    // Follows the game object: the reverb's position, with the radii; the properties stay.
    void Update();
    void AddToManager() override;
    void RemoveFromManager() override;

    // Creates (when missing) and activates the kit reverb, then pushes everything.
    void Init();
    // Releases the kit reverb; the zone stays in the manager's list.
    void Cleanup();
    void VerifyValues();
    void SetFMODValues();
    void ChangeProperties();
    // The row of a preset from 0 to 26, else the zone's own values.
    ReverbProperties GetReverbProperty(int preset) const;

    float GetMinDistance() const { return m_MinDistance; }
    float GetMaxDistance() const { return m_MaxDistance; }
    int GetReverbPreset() const { return m_ReverbPreset; }
    void SetMinDistance(float distance);
    void SetMaxDistance(float distance);
    // Changes the fields at once; the kit hears of it at the next push.
    void SetReverbPreset(int preset);
    FMOD::Reverb* GetFMODReverb() const { return m_FMODReverb; }

    float m_MinDistance;
    float m_MaxDistance;
    int m_ReverbPreset;
    int m_Room;
    int m_RoomHF;
    float m_DecayTime;
    float m_DecayHFRatio;
    int m_Reflections;
    float m_ReflectionsDelay;
    int m_Reverb;
    float m_ReverbDelay;
    float m_HFReference;
    float m_RoomRolloffFactor;
    float m_Diffusion;
    float m_Density;
    float m_LFReference;
    int m_RoomLF;

  private:
    void SetDefaults();
    FMOD::Reverb* m_FMODReverb = nullptr;
};

void RegisterClass_AudioReverbZone();
