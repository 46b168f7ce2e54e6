#pragma once

// The base of the audio components that live in the scene and register with the audio manager.

#include "Runtime/GameCode/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour, 180)
    AudioBehaviour(MemLabelId label, ObjectCreationMode mode);
    ~AudioBehaviour() override;
    void ThreadedCleanup() {}
};

void RegisterClass_AudioBehaviour();
