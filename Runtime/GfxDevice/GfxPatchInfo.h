#pragma once

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Utilities/dynamic_array.h"

// What a recorded display list must fetch again when it is replayed: values that came from the
// global properties, the device's built-in values or nowhere (a default), each with the byte
// offset of its copy in the recorded value block. Belongs to one recording.
class GfxPatchInfo
{
  public:
    enum PatchType
    {
        kTypeFloat = 0,
        kTypeVector,
        kTypeMatrix,
        kTypeBuffer,
        kTypeCount, // the texture environments have their own list
    };

    struct ValuePatch
    {
        Glintwork::FastPropertyName name;
        const void* source; // null when the value was found nowhere
        size_t patchOffset; // bytes from the start of the value block
    };

    struct TexEnvPatch
    {
        Glintwork::TexEnv* texEnv;
        TextureDimension dimension;
        size_t patchOffset;
    };

    GfxPatchInfo();

    // Empties all five lists, keeping their storage.
    void Reset();

    void AddPatchableFloat(const Glintwork::FloatVal& value, float& out, const void* base,
                           const Glintwork::PropertySheet* sheet,
                           const Glintwork::ShaderPassContext& context);
    void AddPatchableVector(const Glintwork::VectorVal& value, Vector4f& out, const void* base,
                            const Glintwork::PropertySheet* sheet,
                            const Glintwork::ShaderPassContext& context);
    // False when no texture property was found.
    bool AddPatchableTexEnv(const Glintwork::FastPropertyName& name, TextureDimension dimension,
                            TexEnvData* out, Vector4f* scaleOffset, const void* base,
                            const Glintwork::PropertySheet* sheet,
                            const Glintwork::ShaderPassContext& context);

    // A value already written at out, found at location; only values that can change between
    // replays (global, built-in, nowhere) get a record.
    void AddPatch(PatchType type, Glintwork::FastPropertyName name, const void* source, const void* out,
                  const void* base, Glintwork::PropertyLocation location);

    // A patch whose offset is already known (a copy rebased into other data).
    void AppendPatch(PatchType type, const ValuePatch& patch) { m_Patches[type].push_back(patch); }

    const dynamic_array<ValuePatch>& GetPatches(PatchType type) const { return m_Patches[type]; }
    const dynamic_array<TexEnvPatch>& GetTexEnvPatches() const { return m_TexEnvPatches; }

  private:
    dynamic_array<ValuePatch> m_Patches[kTypeCount];
    dynamic_array<TexEnvPatch> m_TexEnvPatches;
};
