#pragma once

// The mixer's own effects, written against the native audio effect interface and run by the kit
// on its mixer thread over interleaved buffers: the fader (a group's "EmbeddedFader" or its
// group-end "VUFader": gain ramp, meters, the master's suspend measurement), the duck volume (a
// side-chain compressor), the send (into a side-chain buffer at the send level) and the receive
// (a side-chain buffer mixed in). They never allocate but in the duck's create, never lock, and
// always return 0.

#include "Runtime/Audio/AudioPluginInterface.h"

namespace audio
{
namespace mixer
{
int AudioMixerFaderProcessCallback(OrvexAudioEffectState* state, float* in, float* out, unsigned int length,
                                   int inChannels, int outChannels);
int AudioMixerDuckingCreateCallback(OrvexAudioEffectState* state);
int AudioMixerDuckingDestroyCallback(OrvexAudioEffectState* state);
int AudioMixerDuckingSetParameterCallback(OrvexAudioEffectState* state, int index, float value);
int AudioMixerDuckingGetFloatBufferCallback(OrvexAudioEffectState* state, const char* name, float* buffer,
                                            int numSamples);
int AudioMixerDuckingProcessCallback(OrvexAudioEffectState* state, float* in, float* out, unsigned int length,
                                     int inChannels, int outChannels);
int AudioMixerSendProcessCallback(OrvexAudioEffectState* state, float* in, float* out, unsigned int length,
                                  int inChannels, int outChannels);
int AudioMixerReceiveProcessCallback(OrvexAudioEffectState* state, float* in, float* out, unsigned int length,
                                     int inChannels, int outChannels);

// The duck's seven parameters, in index order.
extern OrvexAudioParameterDefinition g_DuckVolumeParameters[7];

enum MixerEffectKind
{
    kMixerEffectDuckVolume,
    kMixerEffectReceive,
    kMixerEffectSend,
    kMixerEffectEmbeddedFader,
    kMixerEffectVUFader,
};
// The engine definition of one of the mixer's effects ("Duck Volume", "Receive", "Send",
// "EmbeddedFader", "VUFader"), to be wrapped for one creation.
OrvexAudioEffectDefinition MakeMixerEffectDefinition(MixerEffectKind kind);
} // namespace mixer
} // namespace audio
