#pragma once

// The ear: every frame it gives the kit's 3D listener 0 its transform's position, velocity and
// orientation, and it puts the effect components of its game object (built-in and script filters)
// into the chain of the audio manager's "FX_IgnoreVol" group.

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Math/Vector3.h"

class AudioListener : public AudioBehaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour, 81)
    AudioListener(MemLabelId label, ObjectCreationMode mode);
    ~AudioListener() override;

    void AddToManager() override;
    void RemoveFromManager() override;
    void ApplyFilters();
    void Update();
    void FixedUpdate();
    void DoUpdate();
    static void InitializeClass();
    static void CleanupClass() {}

    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    int GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    void SetVelocityUpdateMode(int mode) { m_VelocityUpdateMode = mode; }

  private:
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    int m_VelocityUpdateMode = 0;
};

void RegisterClass_AudioListener();
