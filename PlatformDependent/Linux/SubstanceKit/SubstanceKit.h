#pragma once

// Our procedural-texture kit: the engine context with its handles over linked data, and the linker
// that turns packages into linked data. Calls return 0 on success and a non-zero code otherwise;
// callers log. Package and linked data come from asset files and are checked in full before use:
// a bad count, length, UID or node index fails the call, never reads past the bytes.
//
// Package (little-endian): "OSBP", u32 version 1, u32 graph count, then per graph
//   string prototype name (u32 length, bytes),
//   u32 inputs,  each u32 UID, u32 type, string name, 4 f32 default values,
//   u32 outputs, each u32 UID, u32 node index,
//   u32 nodes,   each u32 kind, 4 u32 operands (kSubstanceNode*: input operands index the graph's
//                inputs, node operands earlier nodes).
// "$outputsize" (type 8) holds log2 width and height, "$randomseed" (type 4) the seed, "$time"
// (type 0) the animation clock.
//
// Linked data (little-endian): "OSBL", u32 version 1,
//   u32 values, each u32 kind (0 input, 1 constant), u32 UID, u32 type, string name, 4 f32,
//   u32 nodes,  each u32 kind, 4 u32 operands (value operands index the values, node operands
//               earlier nodes),
//   u32 outputs, each u32 UID, u32 format code, u32 mipmap count, 4 channels (u32 node index,
//               u32 source channel, f32 low, f32 high), u32 levels flag.

#include <cstddef>

extern "C" {

struct SubstanceContext_;
struct SubstanceHandle_;
struct SubstanceLinkerContext_;
struct SubstanceLinkerHandle_;

enum
{
    kSubstanceApiVersion = 0x10004,
    kSubstanceLinkerApiVersion = 0x10001,
    kSubstanceLinkerTarget = 19,

    kSubstanceErrorBadArgument = 1,
    kSubstanceErrorBadData = 2,
    kSubstanceErrorOutOfMemory = 3,
    kSubstanceErrorUnknownUID = 4,
    kSubstanceErrorNoSuchIndex = 5,
    kSubstanceErrorNothingSelected = 6,

    // Engine context slots.
    kSubstanceCallbackOutputCompleted = 2,
    kSubstanceCallbackOutOfMemory = 3,
    kSubstanceCallbackMalloc = 5,
    kSubstanceCallbackFree = 6,
    kSubstanceCallbackInputImageLock = 9,
    kSubstanceCallbackInputImageUnlock = 10,
    // Linker context slot.
    kSubstanceLinkerCallbackUIDCollision = 4,

    // Node kinds and their operands.
    kSubstanceNodeSolid = 0,    // colour input
    kSubstanceNodeGradient = 1, // colour input, colour input, axis (0 x, 1 y)
    kSubstanceNodeNoise = 2,    // seed input, frequency input, octave input
    kSubstanceNodeBlend = 3,    // node, node, factor input
    kSubstanceNodeImage = 4,    // image input
    kSubstanceNodeKindCount = 5,

    // Derived output formats the linker takes.
    kSubstanceOutputRGBA8 = 0,
    kSubstanceOutputDXT1 = 1,
    kSubstanceOutputDXT5 = 17,

    // SelectOutputs modes.
    kSubstanceSelectOne = 1,
    kSubstanceSelectClear = 2,
    // The description kind CreateOutput takes.
    kSubstanceOutputDescChannels = 2,
};

// One generated image; 8-byte buffer pointer on this platform.
struct SubstanceTexture_
{
    void* buffer;
    unsigned short level0Width;
    unsigned short level0Height;
    unsigned char pixelFormat;
    unsigned char channelsOrder;
    unsigned char mipmapCount; // 0: the full chain
    unsigned char pad;
};

// An image handed to an image input.
struct SubstanceTextureInput_
{
    SubstanceTexture_ mTexture;
    unsigned int level0Width;
    unsigned int level0Height;
    unsigned char pixelFormat;
    unsigned char mipmapCount;
};

// The device record of the engine context: the kit renders on the processor.
struct SubstanceDevice_
{
    unsigned int reserved;
};

struct SubstanceInputDesc_
{
    unsigned int inputId; // UID in the linked data
    unsigned int inputType;
    const char* identifier; // valid while the handle lives
    float defaultValue[4];
};

struct SubstanceOutputDesc_
{
    unsigned int outputId;
    unsigned int format;
    unsigned int mipmaps;
};

// One channel of a derived output: 16 bytes.
struct SubstanceLinkerChannel_
{
    unsigned int outputUID;
    unsigned int channel; // 0 red, 1 green, 2 blue, 3 alpha
    float levelMin;
    float levelMax;
};

struct SubstanceLinkerOutputDesc_
{
    SubstanceLinkerChannel_ channels[4];
    unsigned int levels; // non-zero: the channels' levels apply
};

// Push options.
enum
{
    kSubstancePushSetValue = 0,
    kSubstancePushHint = 0x800,
    kSubstancePushOutputs = 2,
    kSubstancePushOutputHints = 0x802,
    kSubstanceGetOutputsByUID = 2,
    // The resources record of SwitchHard: one byte per core at 4..35 (9: the core may be used),
    // the memory budget in bytes as a little-endian word at 68 (0: no limit).
    kSubstanceResourcesSize = 88,
    kSubstanceResourcesCores = 4,
    kSubstanceResourcesCoreCount = 32,
    kSubstanceResourcesBudget = 68,
    kSubstanceCoreUsed = 9,
    // Image input pixel formats: 0 RGBA, 8 RGB, 12 luminance; +16 for 16-bit channels.
    kSubstanceImageRGBA8 = 0,
    kSubstanceImageRGB8 = 8,
    kSubstanceImageL8 = 12,
    kSubstanceImage16Bit = 16,
    // The largest side, as a power of two.
    kSubstanceMaxSizeLog2 = 13,
};

typedef void* (*SubstanceMallocCallback)(size_t bytes, size_t alignment);
typedef void (*SubstanceFreeCallback)(void* memory);
// kind 0 output, 1 input; reported during a push.
typedef void (*SubstanceLinkerUIDCollisionCallback)(SubstanceLinkerHandle_* handle, unsigned int kind,
                                                     unsigned int oldUID, unsigned int newUID);

unsigned int substanceContextInitImpl(SubstanceContext_** context, SubstanceDevice_* device,
                                      unsigned int apiVersion, void* reserved);
unsigned int substanceContextSetCallback(SubstanceContext_* context, unsigned int slot, void* function);
unsigned int substanceContextRelease(SubstanceContext_* context);

unsigned int substanceHandleInit(SubstanceHandle_** handle, SubstanceContext_* context, const void* data,
                                 size_t size, void* reserved);
unsigned int substanceHandleRelease(SubstanceHandle_* handle);
unsigned int substanceHandleGetInputDesc(SubstanceHandle_* handle, unsigned int index, SubstanceInputDesc_* desc);
unsigned int substanceHandleGetOutputDesc(SubstanceHandle_* handle, unsigned int index,
                                          SubstanceOutputDesc_* desc);

// Generation, on the calling thread. Set-input values are four floats (types 0-3), four ints
// (4, 8, 9, 10) or a SubstanceTextureInput_ the caller keeps (5: filled through the lock callback
// when the image is read). Start renders the pushed outputs; Flush reports each to the output
// callback before returning; GetOutputs hands a rendered output's record over (the buffer comes
// from the allocate callback). SwitchHard sets the worker count and budget the next Start uses.
typedef void (*SubstanceOutputCompletedCallback)(SubstanceHandle_* handle, unsigned int outputIndex,
                                                 size_t jobUserData);
typedef void (*SubstanceOutOfMemoryCallback)(SubstanceHandle_* handle, int code);
typedef void (*SubstanceInputImageLockCallback)(SubstanceHandle_* handle, size_t jobUserData,
                                                unsigned int inputIndex, SubstanceTextureInput_** current,
                                                const SubstanceTextureInput_* preferred);
typedef void (*SubstanceInputImageUnlockCallback)(SubstanceHandle_* handle, size_t jobUserData,
                                                  unsigned int inputIndex, SubstanceTextureInput_* current);

unsigned int substanceHandlePushSetInput(SubstanceHandle_* handle, unsigned int flags, unsigned int inputIndex,
                                         unsigned int inputType, const void* value, size_t jobUserData);
unsigned int substanceHandlePushOutputs(SubstanceHandle_* handle, unsigned int flags, const unsigned int* outputUIDs,
                                        unsigned int count, size_t jobUserData);
unsigned int substanceHandleStart(SubstanceHandle_* handle, unsigned int flags);
unsigned int substanceHandleFlush(SubstanceHandle_* handle);
unsigned int substanceHandleGetOutputs(SubstanceHandle_* handle, unsigned int mode, unsigned int outputUID,
                                       unsigned int count, SubstanceTexture_* textures);
unsigned int substanceHandleSwitchHard(SubstanceHandle_* handle, unsigned int flags, const void* resources,
                                       void* reserved0, void* reserved1);

unsigned int substanceLinkerContextInit(SubstanceLinkerContext_** context, unsigned int apiVersion,
                                        unsigned int target);
unsigned int substanceLinkerContextSetCallback(SubstanceLinkerContext_* context, unsigned int slot,
                                               void* function);
unsigned int substanceLinkerContextRelease(SubstanceLinkerContext_* context);
unsigned int substanceLinkerHandleInit(SubstanceLinkerHandle_** handle, SubstanceLinkerContext_* context);
unsigned int substanceLinkerHandleRelease(SubstanceLinkerHandle_* handle);
unsigned int substanceLinkerHandlePushAssemblyMemory(SubstanceLinkerHandle_* handle, const void* data,
                                                     size_t size);
unsigned int substanceLinkerConstifyInput(SubstanceLinkerHandle_* handle, unsigned int inputUID,
                                          const int* values);
unsigned int substanceLinkerHandleCreateOutput(SubstanceLinkerHandle_* handle, unsigned int* outputUID,
                                               unsigned int format, unsigned int mipmaps, unsigned int descKind,
                                               const SubstanceLinkerOutputDesc_* desc);
// Mode 2 clears the selection, mode 1 adds an output; a package output stands for the derived
// outputs made from it. Linking with nothing selected links every package output.
unsigned int substanceLinkerHandleSelectOutputs(SubstanceLinkerHandle_* handle, unsigned int mode,
                                                unsigned int outputUID);
// The data stays owned by the linker handle until its next link or release.
unsigned int substanceLinkerHandleLink(SubstanceLinkerHandle_* handle, const void** data, size_t* size);

// How often the process pushed packages, linked and made handles; lets callers see the work done.
struct SubstanceKitCounters
{
    unsigned int pushes;
    unsigned int links;
    unsigned int handles;
    unsigned int inputPushes;  // set-input values
    unsigned int hintPushes;   // set-input and output hints
    unsigned int outputPushes; // output lists
    unsigned int renders;      // starts that rendered something
    unsigned int outputsRendered;
    unsigned int workers; // the worker count of the last render
};
SubstanceKitCounters substanceKitGetCounters();
void substanceKitResetCounters();
}
