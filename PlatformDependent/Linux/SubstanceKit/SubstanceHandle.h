#pragma once

// The linked data as a handle holds it, checked in full when the handle is made; the renderer
// of the handle's outputs works on these records.

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"

#include <cstddef>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace substancekit
{
struct LinkedValue
{
    bool constant = false;
    unsigned int uid = 0;
    unsigned int type = 0;
    std::string name;
    float values[4] = {0, 0, 0, 0};
};

struct LinkedNode
{
    unsigned int kind = 0;
    unsigned int operands[4] = {0, 0, 0, 0};
};

struct LinkedChannel
{
    unsigned int node = 0;
    unsigned int channel = 0;
    float low = 0, high = 1;
};

struct LinkedOutput
{
    unsigned int uid = 0;
    unsigned int format = 0;
    unsigned int mipmaps = 0;
    LinkedChannel channels[4];
    unsigned int levels = 0;
};

struct LinkedData
{
    std::vector<LinkedValue> values;
    std::vector<LinkedNode> nodes;
    std::vector<LinkedOutput> outputs;
    // The index-th value that is an input (constants are not), or null.
    const LinkedValue* FindInput(unsigned int index) const;
};

// False for anything but whole, well-formed linked data.
bool ReadLinkedData(const void* data, size_t size, LinkedData& linked);

// How often the process pushed, linked, made handles and rendered.
struct KitCounters
{
    std::atomic<unsigned int> pushes{0}, links{0}, handles{0}, inputPushes{0}, hintPushes{0}, outputPushes{0},
        renders{0}, outputsRendered{0}, workers{0};
    SubstanceKitCounters Read() const;
    void Reset();
};
extern KitCounters g_KitCounters;

const unsigned int kContextSlots = 16;

// Through the context's allocate and free callbacks when installed, else the heap.
void* ContextAllocate(SubstanceContext_* context, size_t bytes, size_t alignment = alignof(std::max_align_t));
void ContextFree(SubstanceContext_* context, void* memory);
} // namespace substancekit

struct SubstanceContext_
{
    void* callbacks[substancekit::kContextSlots] = {};
};

struct SubstanceHandle_
{
    SubstanceContext_* context = nullptr;
    substancekit::LinkedData data;
    // Per value of the data: the image pushed to an image input (the caller's record).
    std::vector<SubstanceTextureInput_*> images;
    // Outputs pushed since the last render (indices into data.outputs), their job data, and the
    // rendered ones waiting to be reported and fetched.
    std::vector<unsigned int> pushed;
    size_t jobUserData = 0;
    std::vector<std::pair<unsigned int, SubstanceTexture_>> rendered;
    // From SwitchHard: workers and budget of the next start.
    unsigned int workers = 1;
    unsigned int budget = 0;
};
