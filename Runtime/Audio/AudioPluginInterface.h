/* The native audio effect interface: the records a plug-in exports through its optional entry point
   "OrvexGetAudioEffectDefinitions" and the state each effect instance receives. Plain C, so that
   plug-ins written in C include it as it stands.

   64-bit layout: the records use their natural layout on the running platform (pointers are 8
   bytes), not the 32-bit offsets of older plug-ins; the engine reads sizes with sizeof. A plug-in
   built against this header fills structsize and paramstructsize with sizeof of its records. The
   state's structsize keeps the interface's number, 64. */

#ifndef ORVEX_AUDIO_PLUGIN_INTERFACE_H
#define ORVEX_AUDIO_PLUGIN_INTERFACE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C"
{
#endif

    enum
    {
        /* Definition flags. */
        OrvexAudioEffectDefinitionFlags_IsSideChainTarget = 1,
        /* State flags: set once the audio manager has run its update, the player is paused, the
           effect's group is muted, the effect has a side-chain buffer to read. */
        OrvexAudioEffectStateFlags_IsPlaying = 1,
        OrvexAudioEffectStateFlags_IsPaused = 2,
        OrvexAudioEffectStateFlags_IsMuted = 4,
        OrvexAudioEffectStateFlags_IsSideChainTarget = 8,
        OrvexAudioEffectStateStructSize = 64
    };

    typedef struct OrvexAudioEffectState OrvexAudioEffectState;

    typedef int (*OrvexAudioEffect_CreateCallback)(OrvexAudioEffectState* state);
    typedef int (*OrvexAudioEffect_ReleaseCallback)(OrvexAudioEffectState* state);
    typedef int (*OrvexAudioEffect_ResetCallback)(OrvexAudioEffectState* state);
    typedef int (*OrvexAudioEffect_ProcessCallback)(OrvexAudioEffectState* state, float* inbuffer,
                                                    float* outbuffer, unsigned int length, int inchannels,
                                                    int outchannels);
    typedef int (*OrvexAudioEffect_SetPositionCallback)(OrvexAudioEffectState* state, unsigned int pos);
    typedef int (*OrvexAudioEffect_SetFloatParameterCallback)(OrvexAudioEffectState* state, int index,
                                                              float value);
    /* valuestr, when not null, has room for 16 characters. */
    typedef int (*OrvexAudioEffect_GetFloatParameterCallback)(OrvexAudioEffectState* state, int index,
                                                              float* value, char* valuestr);
    typedef int (*OrvexAudioEffect_GetFloatBufferCallback)(OrvexAudioEffectState* state, const char* name,
                                                           float* buffer, int numsamples);

    typedef struct OrvexAudioParameterDefinition
    {
        char name[16];           /* not terminated at full length */
        char unit[16];           /* likewise */
        const char* description; /* terminated text, may be null */
        float min;
        float max;
        float defaultval;
        float displayscale;    /* shown value = value × displayscale */
        float displayexponent; /* slider curve */
    } OrvexAudioParameterDefinition;

    typedef struct OrvexAudioEffectDefinition
    {
        uint32_t structsize;
        uint32_t paramstructsize;
        uint32_t apiversion;
        uint32_t pluginversion;
        uint32_t channels;
        uint32_t numparameters;
        uint64_t flags;
        char name[32]; /* the key effects are found by; not terminated at full length */
        OrvexAudioEffect_CreateCallback create;
        OrvexAudioEffect_ReleaseCallback release;
        OrvexAudioEffect_ResetCallback reset;
        OrvexAudioEffect_ProcessCallback process;
        OrvexAudioEffect_SetPositionCallback setposition;
        OrvexAudioParameterDefinition* paramdefs;
        OrvexAudioEffect_SetFloatParameterCallback setfloatparameter;
        OrvexAudioEffect_GetFloatParameterCallback getfloatparameter;
        OrvexAudioEffect_GetFloatBufferCallback getfloatbuffer;
    } OrvexAudioEffectDefinition;

    /* One per effect instance, zeroed at creation. The fields after internal are the engine's. */
    struct OrvexAudioEffectState
    {
        uint32_t structsize;    /* OrvexAudioEffectStateStructSize */
        uint32_t samplerate;    /* refreshed before create and before every process call */
        uint64_t currdsptick;   /* first sample of the block being processed */
        uint64_t prevdsptick;   /* currdsptick of the previous process call */
        float* sidechainbuffer; /* may be null */
        void* effectdata;       /* the plug-in's own; null for plug-ins until they set it */
        uint32_t flags;         /* OrvexAudioEffectStateFlags_* */
        void* internal;         /* the engine's clock record */
        OrvexAudioEffectState* next;
        OrvexAudioEffectState* previous;
        void* description;
        void* dsp;
    };

    /* The entry point a plug-in may export: stores its array of definition pointers, returns the count. */
    typedef int (*OrvexGetAudioEffectDefinitionsFunc)(OrvexAudioEffectDefinition*** definitions);

#ifdef __cplusplus
}
#endif

#endif
