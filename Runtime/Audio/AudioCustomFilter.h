#pragma once

// A script's "OnAudioFilterRead" as a kit DSP unit: the unit's read callback runs on the mixer
// thread, copies the block into the shared managed array, calls the method and copies the result
// back. Owned by the script behaviour through the audio module; the unit starts bypassed.

#include "Runtime/Scripting/Backend/ScriptingTypes.h"

class VudiDoverezor;
class AudioSource;
class AudioListener;
namespace FMOD
{
class DSP;
struct DSPState;
} // namespace FMOD

class AudioCustomFilter
{
  public:
    explicit AudioCustomFilter(VudiDoverezor* behaviour);
    virtual ~AudioCustomFilter();

    void Init();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    void Cleanup();
    void WaitForScriptCallback();

    static int ReadCallback(FMOD::DSPState* state, float* in, float* out, unsigned length, int inChannels,
                            int outChannels);

    MonoDomain* m_Domain = nullptr;
    FMOD::DSP* m_DSP = nullptr;
    VudiDoverezor* m_Behaviour;
    volatile bool m_InScriptCallback = false;
    bool m_SavedBypassState = false;
    AudioSource* m_PlayingSource = nullptr;
    AudioListener* m_Listener = nullptr;
};
