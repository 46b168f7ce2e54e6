/*
 * Copies property values into a recorded value block and notes which of them a replay has to fetch
 * again. The AddPatchable methods get a value through the service hooks, write it at its place in
 * the block and keep a record depending on where it was found. Offsets are counted from base, so
 * out must lie inside the block that starts there.
 */
#include "Runtime/GfxDevice/GfxPatchInfo.h"

#include <cstring>

using namespace Glintwork;

GfxPatchInfo::GfxPatchInfo() {}

void GfxPatchInfo::Reset()
{
    for (dynamic_array<ValuePatch>& list : m_Patches)
        list.resize_uninitialized(0);
    m_TexEnvPatches.resize_uninitialized(0);
}

void GfxPatchInfo::AddPatch(PatchType type, FastPropertyName name, const void* source, const void* out,
                            const void* base, PropertyLocation location)
{
    // A value of the material's own sheet is fixed for the recording.
    if (location != kGlobalProperty && location != kBuiltinProperty &&
        location != kMissingProperty)
        return;
    ValuePatch patch;
    patch.name = name;
    // A missing value keeps its record, with a null source, because a later replay may find the
    // name set.
    patch.source = location == kMissingProperty ? nullptr : source;
    // A byte offset, unlike a pointer, still holds when the block is copied elsewhere.
    patch.patchOffset = (size_t)(static_cast<const UInt8*>(out) - static_cast<const UInt8*>(base));
    m_Patches[type].push_back(patch);
}

void GfxPatchInfo::AddPatchableFloat(const FloatVal& value, float& out, const void* base,
                                     const PropertySheet* sheet, const ShaderPassContext& context)
{
    // Index -1 marks a literal, which is written as it is and needs no record.
    if (value.name.index == -1)
    {
        out = value.val;
        return;
    }
    PropertyLocation location;
    const float* source = GetGfxDeviceServiceHooks().getFloat(sheet, context, value.name.index, location);
    // Read whatever the location is, so the hook has to return a readable default even for a
    // missing property.
    out = *source;
    AddPatch(kTypeFloat, value.name, source, &out, base, location);
}

void GfxPatchInfo::AddPatchableVector(const VectorVal& value, Vector4f& out, const void* base,
                                      const PropertySheet* sheet, const ShaderPassContext& context)
{
    // A vector without a name can still have named components, so each takes the float path. If
    // only y is named, the result is one float record at the offset of out.y.
    if (value.name.index == -1)
    {
        AddPatchableFloat(value.val[0], out.x, base, sheet, context);
        AddPatchableFloat(value.val[1], out.y, base, sheet, context);
        AddPatchableFloat(value.val[2], out.z, base, sheet, context);
        AddPatchableFloat(value.val[3], out.w, base, sheet, context);
        return;
    }
    PropertyLocation location;
    const Vector4f* source = GetGfxDeviceServiceHooks().getVector(sheet, context, value.name.index, location);
    memcpy(&out, source, sizeof(Vector4f));
    AddPatch(kTypeVector, value.name, source, &out, base, location);
}

bool GfxPatchInfo::AddPatchableTexEnv(const FastPropertyName& name, TextureDimension dimension,
                                      TexEnvData* out, Vector4f* scaleOffset, const void* base,
                                      const PropertySheet* sheet, const ShaderPassContext& context)
{
    PropertyLocation location;
    TexEnv* texEnv = GetGfxDeviceServiceHooks().getTexEnv(sheet, context, name.index, dimension, location);
    const GfxDeviceServiceHooks& hooks = GetGfxDeviceServiceHooks();
    // Returns before any record is made, so a replay has nothing to fetch again for this slot.
    if (texEnv == nullptr)
    {
        // No environment to bind.
        out->textureID = TextureID();
        out->mipBias = 0.0f;
        out->dimension = 0;
        return false;
    }
    if (hooks.prepareTexEnvData != nullptr)
        hooks.prepareTexEnvData(*texEnv, out);
    if (scaleOffset != nullptr && hooks.getTexEnvScaleOffset != nullptr)
    {
        // Starting at 1 leaves the scale unchanged when the hook does not set them.
        float texelScaleX = 1.0f, texelScaleY = 1.0f;
        hooks.getTexEnvScaleOffset(*texEnv, *scaleOffset, texelScaleX, texelScaleY);
        scaleOffset->x *= texelScaleX;
        scaleOffset->y *= texelScaleY;
    }
    // Unlike plain values, a texture whose location is missing gets no record, though its data has
    // been written by now.
    if (location == kGlobalProperty || location == kBuiltinProperty)
    {
        TexEnvPatch patch;
        patch.texEnv = texEnv;
        patch.dimension = dimension;
        patch.patchOffset = (size_t)(reinterpret_cast<const UInt8*>(out) - static_cast<const UInt8*>(base));
        m_TexEnvPatches.push_back(patch);
    }
    return location != kMissingProperty;
}
