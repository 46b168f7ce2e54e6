#pragma once

// The shader system's value types that the graphics device reads while it prepares draws:
// constant-or-property values, fixed-function texture stages, where a looked-up value came from
// and the record a texture slot hands the device. Header-only: the device sits below the shader
// library and reaches the lookups through its service slots (GfxDeviceServiceHooks).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace Glintwork
{
class PropertySheet;
class ShaderPassContext;

// Where a lookup found its value.
enum PropertyLocation : int
{
    kLocalProperty = 0,     // the sheet passed in
    kGlobalProperty = 1,    // the global sheet of the pass context
    kBuiltinProperty = 2,   // a built-in value held by the device
    kUndefinedProperty = 3, // the name is -1
    kMissingProperty = 4,   // nowhere; a default was returned
};

// A float constant, or the property of that name (-1: use the constant).
struct FloatVal
{
    float val;
    FastPropertyName name;

    // The named property's value, else the constant.
    float Get(const PropertySheet* sheet, const ShaderPassContext& context) const;
};

// Four (constant, name) components, or the vector property of the whole name (-1: none).
struct VectorVal
{
    FloatVal val[4];
    FastPropertyName name;

    // The whole named vector, else each component's property or constant.
    Vector4f Get(const PropertySheet* sheet, const ShaderPassContext& context) const;
};

// One texture stage of a fixed-function pass; the pass owns the array.
struct TextureBinding
{
    FastPropertyName texName;
    UInt32 combColor; // colour combiner word
    UInt32 combAlpha; // alpha combiner word
    VectorVal constantColor;
    bool hasConstantColor;
    bool texCoordsUseLightmap; // the stage's coordinates take the lightmap scale and offset
};
} // namespace Glintwork

// What a texture slot hands the device: 12 bytes.
struct TexEnvData
{
    TextureID textureID;
    float mipBias;
    UInt32 dimension; // low 4 bits; the caller's other bits are kept
};
static_assert(sizeof(TexEnvData) == 12, "TexEnvData is a 12-byte record");
