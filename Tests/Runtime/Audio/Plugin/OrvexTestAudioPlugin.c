/* A native audio plug-in written in C against the engine's header: a side-chain-targeted gain with
   one parameter, and an effect whose 32-character name fills its field without a terminator and
   whose create fails. The tests choose how many of the two it exports and read its call counts. */

#include "Runtime/Audio/AudioPluginInterface.h"

#include <string.h>

/* Nothing here sets the counters back, so they run on while the library stays loaded, and a
   reading makes sense against an earlier one. */
static int s_Created, s_Released, s_Processed, s_Exported = 2;
/* One gain for all instances: the callbacks ignore their state, so setting it on one effect
   changes every other. */
static float s_Gain = 1.0f;

static int GainCreate(OrvexAudioEffectState* state)
{
    (void)state;
    ++s_Created;
    return 0;
}

static int GainRelease(OrvexAudioEffectState* state)
{
    (void)state;
    ++s_Released;
    return 0;
}

static int GainProcess(OrvexAudioEffectState* state, float* in, float* out, unsigned int length,
                       int inchannels, int outchannels)
{
    unsigned int i;
    (void)state;
    (void)outchannels;
    ++s_Processed;
    /* Samples are interleaved, so 1024 frames of 2 channels are 2048 products. */
    for (i = 0; i < length * (unsigned int)inchannels; ++i)
        out[i] = in[i] * s_Gain;
    return 0;
}

static int GainSet(OrvexAudioEffectState* state, int index, float value)
{
    (void)state;
    /* Index 0 is the one parameter; another index reports failure and leaves the gain as it was. */
    if (index != 0)
        return 1;
    s_Gain = value;
    return 0;
}

/* A nonzero result means failure. s_Created is not raised, so it counts gain effects alone. */
static int FailingCreate(OrvexAudioEffectState* state)
{
    (void)state;
    return 1;
}

static OrvexAudioParameterDefinition s_GainParameters[1];
static OrvexAudioEffectDefinition s_Gainer, s_Long;
static OrvexAudioEffectDefinition* s_Definitions[2];

/* The table and all it points to are static, so the pointers stay valid after the return. Each
   call rebuilds the same objects in place. */
int OrvexGetAudioEffectDefinitions(OrvexAudioEffectDefinition*** definitions)
{
    memset(&s_Gainer, 0, sizeof(s_Gainer));
    s_Gainer.structsize = sizeof(OrvexAudioEffectDefinition);
    s_Gainer.paramstructsize = sizeof(OrvexAudioParameterDefinition);
    s_Gainer.numparameters = 1;
    s_Gainer.flags = OrvexAudioEffectDefinitionFlags_IsSideChainTarget;
    strcpy(s_Gainer.name, "Test Gain");
    s_Gainer.create = GainCreate;
    s_Gainer.release = GainRelease;
    s_Gainer.process = GainProcess;
    s_Gainer.setfloatparameter = GainSet;
    memset(s_GainParameters, 0, sizeof(s_GainParameters));
    strcpy(s_GainParameters[0].name, "Gain");
    strcpy(s_GainParameters[0].unit, "x");
    s_GainParameters[0].description = "Linear gain";
    s_GainParameters[0].max = 4.0f;
    s_GainParameters[0].defaultval = 1.0f;
    s_GainParameters[0].displayscale = 1.0f;
    s_GainParameters[0].displayexponent = 1.0f;
    s_Gainer.paramdefs = s_GainParameters;

    memset(&s_Long, 0, sizeof(s_Long));
    s_Long.structsize = sizeof(OrvexAudioEffectDefinition);
    s_Long.paramstructsize = sizeof(OrvexAudioParameterDefinition);
    /* 26 letters and 6 digits fill the 32 bytes; strcpy would write a 33rd, the terminator, past
       the field. */
    memcpy(s_Long.name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 32);
    s_Long.create = FailingCreate;

    s_Definitions[0] = &s_Gainer;
    s_Definitions[1] = &s_Long;
    *definitions = s_Definitions;
    /* Both entries are filled in whatever the count; a count of 1 offers the gain alone. */
    return s_Exported;
}

/* Takes effect at the next call of OrvexGetAudioEffectDefinitions. */
void OrvexTestAudioExport(int count)
{
    s_Exported = count;
}

void OrvexTestAudioCounts(int* created, int* released, int* processed)
{
    *created = s_Created;
    *released = s_Released;
    *processed = s_Processed;
}
