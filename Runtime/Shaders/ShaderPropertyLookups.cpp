/*
 * Finds the value a property name stands for and offers these look-ups to the graphics device.
 * Compute buffers and textures are searched in the given sheet first and then in the global sheet
 * of the pass context, with textures also trying built-in slots and the property's declared
 * default. GetComputeBuffer and GetTexEnv report through location where the answer came from, and
 * end in a default object rather than null. The device calls in through the Hook functions, which
 * turn plain int names back into FastPropertyName and are registered by InstallShaderDeviceHooks.
 */
#include "Runtime/Shaders/ShaderPropertyLookups.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"

namespace Glintwork
{
namespace shaderprops
{
namespace detail
{
const float kDefaultFloat = 0.0f;
const Vector4f kDefaultVector(0.0f, 0.0f, 0.0f, 0.0f);
} // namespace detail

namespace
{
// Returned by address when no valid buffer is found, so it needs static lifetime.
const ComputeBufferID kDefaultComputeBufferID;

// The result points into the map's own entry, so it must not be kept across changes to the map.
template <class Map> const typename Map::mapped_type* Find(const Map& map, FastPropertyName name)
{
    typename Map::const_iterator it = map.find(name);
    return it != map.end() ? &it->second : nullptr;
}

// A slot needs a valid texture and, unless any dimension will do, the wanted dimension: a cube
// texture is refused where a 2D one is wanted.
bool IsAcceptable(const TexEnv& slot, TextureDimension wanted)
{
    return slot.GetRequestedTexture().IsValid() && (wanted == kTexDimAny || slot.GetDimension() == wanted);
}

// Built-in numbers come from a tag's low 30 bits; one that lies outside the table answers nothing.
bool IsBuiltinNumberIn(FastPropertyName name, int count)
{
    return name.BuiltinIndex() < count;
}
} // namespace

// An index of -1 means no name at all and is reported as undefined, apart from a real name without
// a valid buffer, which is reported as missing.
const ComputeBufferID* GetComputeBuffer(const PropertySheet* sheet, const ShaderPassContext& context,
                                        FastPropertyName name, PropertyLocation& location)
{
    if (name.index == -1)
    {
        location = kUndefinedProperty;
        return &kDefaultComputeBufferID;
    }
    if (sheet != nullptr)
    {
        const ComputeBufferID* value = Find(sheet->GetComputeBuffersMap(), name);
        // An entry with an invalid buffer does not count, so it cannot hide a valid global one.
        if (value != nullptr && value->IsValid())
        {
            location = kLocalProperty;
            return value;
        }
    }
    const ComputeBufferID* value = Find(context.m_Properties.GetComputeBuffersMap(), name);
    if (value != nullptr && value->IsValid())
    {
        location = kGlobalProperty;
        return value;
    }
    location = kMissingProperty;
    return &kDefaultComputeBufferID;
}

// Tries the built-in slot, the sheet's slot, that slot's declared default and the global slot, in
// that order, and returns the first one acceptable for the wanted dimension. location is written
// before each test, so it is final only on return.
TexEnv* GetTexEnv(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                  TextureDimension wanted, PropertyLocation& location)
{
    if (name.IsBuiltin())
    {
        location = kBuiltinProperty;
        if (IsBuiltinNumberIn(name, kShaderTexEnvCount))
        {
            TexEnv& builtin = GetBuiltinTexEnv(name.BuiltinIndex());
            // A built-in name that is refused here goes on through the sheets like any other.
            if (IsAcceptable(builtin, wanted))
                return &builtin;
        }
    }
    const PropertySheet& global = context.m_Properties;
    if (TexEnv* local = sheet != nullptr ? sheet->FindTexEnv(name) : nullptr)
    {
        location = kLocalProperty;
        if (IsAcceptable(*local, wanted))
            return local;
        // An empty property shows its declared default before a global texture of its own name.
        const FastPropertyName defaultName = local->GetDefaultName();
        // If the property's own slot holds a cube texture, its default is a valid 2D built-in and
        // 2D is wanted, the default is returned with kBuiltinProperty and the global slot is never
        // reached.
        if (defaultName.IsBuiltin())
        {
            location = kBuiltinProperty;
            if (IsBuiltinNumberIn(defaultName, kShaderTexEnvCount))
            {
                TexEnv& builtin = GetBuiltinTexEnv(defaultName.BuiltinIndex());
                if (IsAcceptable(builtin, wanted))
                    return &builtin;
            }
        }
        else if (TexEnv* fallback = global.FindTexEnv(defaultName))
        {
            location = kGlobalProperty;
            if (IsAcceptable(*fallback, wanted))
                return fallback;
        }
    }
    if (TexEnv* globalSlot = global.FindTexEnv(name))
    {
        location = kGlobalProperty;
        if (IsAcceptable(*globalSlot, wanted))
            return globalSlot;
    }
    // Overwrites what refused candidates left in location. The default slot comes back as a
    // reference, so callers get a non-null pointer even here.
    location = kMissingProperty;
    return &GetDefaultTexEnv(wanted);
}

// Reports only a slot's dimension: unlike GetTexEnv it accepts the first slot that exists, even
// without a valid texture, and ignores declared defaults. On failure out becomes -1, which is not
// a usable dimension.
bool GetTexEnvInfo(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                   TextureDimension& out)
{
    if (name.IsBuiltin())
    {
        // A built-in name is settled in this branch; the sheets are not asked, even when the
        // number is out of range.
        if (!IsBuiltinNumberIn(name, kShaderTexEnvCount))
        {
            out = (TextureDimension)-1;
            return false;
        }
        out = GetBuiltinTexEnv(name.BuiltinIndex()).GetDimension();
        return true;
    }
    const TexEnv* slot = sheet != nullptr ? sheet->FindTexEnv(name) : nullptr;
    if (slot == nullptr)
        slot = context.m_Properties.FindTexEnv(name);
    if (slot == nullptr)
    {
        out = (TextureDimension)-1;
        return false;
    }
    out = slot->GetDimension();
    return true;
}

// Serves callers that have no context at hand by using the shared one. While that does not exist,
// it fails the same way as for an unknown name.
bool GetTexEnvInfoFromName(FastPropertyName name, TextureDimension& out, const PropertySheet* sheet)
{
    if (g_SharedPassContext == nullptr)
    {
        out = (TextureDimension)-1;
        return false;
    }
    return GetTexEnvInfo(sheet, *g_SharedPassContext, name, out);
}
} // namespace shaderprops

// Accepts any dimension and drops the location, so the caller is not told whether the result is a
// bound texture or the default slot.
TexEnv* GetTexEnvForBinding(const TextureBinding& binding, const PropertySheet* sheet,
                            const ShaderPassContext& context)
{
    PropertyLocation location;
    return shaderprops::GetTexEnv(sheet, context, binding.texName, kTexDimAny, location);
}

namespace
{
// Copies the index unchanged, so built-in tags and -1 keep their meaning in the look-ups.
FastPropertyName NameOf(int index)
{
    FastPropertyName name;
    name.index = index;
    return name;
}

const float* HookGetFloat(const PropertySheet* sheet, const ShaderPassContext& context, int name,
                          PropertyLocation& location)
{
    return shaderprops::GetFloat(sheet, context, NameOf(name), location);
}
const Vector4f* HookGetVector(const PropertySheet* sheet, const ShaderPassContext& context, int name,
                              PropertyLocation& location)
{
    return shaderprops::GetVector(sheet, context, NameOf(name), location);
}
const Matrix4x4f* HookGetMatrix(const PropertySheet* sheet, const ShaderPassContext& context, int name,
                                PropertyLocation& location)
{
    return shaderprops::GetMatrix(sheet, context, NameOf(name), location);
}
const ComputeBufferID* HookGetComputeBuffer(const PropertySheet* sheet, const ShaderPassContext& context,
                                            int name, PropertyLocation& location)
{
    return shaderprops::GetComputeBuffer(sheet, context, NameOf(name), location);
}
TexEnv* HookGetTexEnv(const PropertySheet* sheet, const ShaderPassContext& context, int name,
                      TextureDimension dimension, PropertyLocation& location)
{
    return shaderprops::GetTexEnv(sheet, context, NameOf(name), dimension, location);
}
// A name with no slot counts as supported; only a dimension that was found is put to
// IsTexEnvSupported.
bool HookIsTexEnvSupported(const PropertySheet* sheet, int name)
{
    TextureDimension dimension;
    if (!shaderprops::GetTexEnvInfoFromName(NameOf(name), dimension, sheet))
        return true;
    return IsTexEnvSupported(NameOf(name), dimension);
}
void HookPrepareTexEnvData(const TexEnv& texEnv, TexEnvData* out)
{
    texEnv.PrepareData(out);
}
void HookGetTexEnvScaleOffset(const TexEnv& texEnv, Vector4f& scaleOffset, float& texelScaleX,
                              float& texelScaleY)
{
    // Scale goes into the first two components and offset into the last two: scale 2, 2 and offset
    // 0.5, 0 give (2, 2, 0.5, 0).
    scaleOffset = Vector4f(texEnv.GetScaleX(), texEnv.GetScaleY(), texEnv.GetOffsetX(), texEnv.GetOffsetY());
    texelScaleX = texEnv.GetUVScaleX();
    texelScaleY = texEnv.GetUVScaleY();
}
} // namespace

void InstallShaderDeviceHooks()
{
    // Starts from the current table, so entries not assigned here keep their values.
    GfxDeviceServiceHooks hooks = GetGfxDeviceServiceHooks();
    hooks.getFloat = HookGetFloat;
    hooks.getVector = HookGetVector;
    hooks.getMatrix = HookGetMatrix;
    hooks.getComputeBuffer = HookGetComputeBuffer;
    hooks.getTexEnv = HookGetTexEnv;
    hooks.isTexEnvSupported = HookIsTexEnvSupported;
    hooks.prepareTexEnvData = HookPrepareTexEnvData;
    hooks.getTexEnvScaleOffset = HookGetTexEnvScaleOffset;
    hooks.getSubProgramGpuProgram = GetSubProgramGpuProgram;
    hooks.getSubProgramParams = GetSubProgramParams;
    // This has to be the function that frees directly: DestroySubProgramThroughDevice would hand
    // the variant back to the device instead of freeing it.
    hooks.destroySubProgram = DeleteSubProgram;
    hooks.textureMipBiasChanged = [](Texture& texture) { texture.NotifyMipBiasChanged(); };
    SetGfxDeviceServiceHooks(&hooks);
}
} // namespace Glintwork
