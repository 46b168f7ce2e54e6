#pragma once

// The linked data as a handle holds it, checked in full when the handle is made; the renderer
// of the handle's outputs works on these records.

#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"

#include <string>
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
} // namespace substancekit

struct SubstanceHandle_
{
    SubstanceContext_* context = nullptr;
    substancekit::LinkedData data;
};
