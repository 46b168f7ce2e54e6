#pragma once

// Where every value a pass reads comes from: the device's built-in values, the sheet drawn with,
// the global sheet of the pass context, or a default. Each lookup reports the location, which the
// device's display-list recording needs to know what may change after recording. Pointers stay
// valid until the entry changes; nothing allocates. Main thread.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyTypes.h"

namespace Glintwork
{
class TexEnv;

namespace shaderprops
{
// The sheet may be null (display lists replay against the context alone). Inline below: these run
// for every value of every pass drawn.
inline const float* GetFloat(const PropertySheet* sheet, const ShaderPassContext& context,
                             FastPropertyName name, PropertyLocation& location);
inline const Vector4f* GetVector(const PropertySheet* sheet, const ShaderPassContext& context,
                                 FastPropertyName name, PropertyLocation& location);
inline const Matrix4x4f* GetMatrix(const PropertySheet* sheet, const ShaderPassContext& context,
                                   FastPropertyName name, PropertyLocation& location);
// Entries holding buffer 0 count as absent.
const ComputeBufferID* GetComputeBuffer(const PropertySheet* sheet, const ShaderPassContext& context,
                                        FastPropertyName name, PropertyLocation& location);
// The slot to bind: one with a texture of the wanted dimension (5: any), trying an empty
// property's default texture before the global texture of its own name; else the default slot
// of that dimension. Never null.
TexEnv* GetTexEnv(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                  TextureDimension wanted, PropertyLocation& location);
// The dimension of the slot a name holds; false (out -1) when none.
bool GetTexEnvInfo(const PropertySheet* sheet, const ShaderPassContext& context, FastPropertyName name,
                   TextureDimension& out);
// Against the shared pass context.
bool GetTexEnvInfoFromName(FastPropertyName name, TextureDimension& out, const PropertySheet* sheet);
} // namespace shaderprops

// GetTexEnv for the stage's property with any dimension (fixed-function stages).
TexEnv* GetTexEnvForBinding(const TextureBinding& binding, const PropertySheet* sheet,
                            const ShaderPassContext& context);

// The current device's built-in values; a process-wide record while no device exists.
inline BuiltinShaderParamValues& GetBuiltinShaderParamValues()
{
    return *g_CurrentBuiltinParamValues;
}
inline Vector4f& GetBuiltinVector(int number)
{
    return GetBuiltinShaderParamValues().GetWritableVectorParam((BuiltinShaderVectorParam)number);
}

namespace shaderprops
{
namespace detail
{
extern const float kDefaultFloat;
extern const Vector4f kDefaultVector;

// The sheet, then the global sheet, then the default.
template <class Map>
const typename Map::mapped_type* FindInSheets(const Map* local, const Map& global, FastPropertyName name,
                                              PropertyLocation& location,
                                              const typename Map::mapped_type* fallback)
{
    if (local != nullptr)
    {
        typename Map::const_iterator it = local->find(name);
        if (it != local->end())
        {
            location = kLocalProperty;
            return &it->second;
        }
    }
    typename Map::const_iterator it = global.find(name);
    if (it != global.end())
    {
        location = kGlobalProperty;
        return &it->second;
    }
    location = kMissingProperty;
    return fallback;
}

// Where a name's value lives. -1 masks to a number past every table, so one bound test both
// finds the built-ins and sends -1 to the special names.
enum NameKind
{
    kSheetName,
    kBuiltinName,
    kSpecialName, // -1, or a tagged number past the table: the default answers
};
inline NameKind ClassifyName(FastPropertyName name, int tableSize, PropertyLocation& location)
{
    if ((UInt32)name.index < 0x40000000u)
        return kSheetName;
    if (name.BuiltinIndex() < tableSize)
    {
        location = kBuiltinProperty;
        return kBuiltinName;
    }
    location = name.index == -1 ? kUndefinedProperty : kMissingProperty;
    return kSpecialName;
}
} // namespace detail

inline const float* GetFloat(const PropertySheet* sheet, const ShaderPassContext& context,
                             FastPropertyName name, PropertyLocation& location)
{
    const detail::NameKind kind = detail::ClassifyName(name, kShaderVecCount, location);
    if (kind == detail::kBuiltinName)
        return &GetBuiltinVector(name.BuiltinIndex()).x;
    if (kind == detail::kSpecialName)
        return &detail::kDefaultFloat;
    return detail::FindInSheets(sheet != nullptr ? &sheet->GetFloatsMap() : nullptr,
                                context.m_Properties.GetFloatsMap(), name, location, &detail::kDefaultFloat);
}

inline const Vector4f* GetVector(const PropertySheet* sheet, const ShaderPassContext& context,
                                 FastPropertyName name, PropertyLocation& location)
{
    const detail::NameKind kind = detail::ClassifyName(name, kShaderVecCount, location);
    if (kind == detail::kBuiltinName)
        return &GetBuiltinVector(name.BuiltinIndex());
    if (kind == detail::kSpecialName)
        return &detail::kDefaultVector;
    return detail::FindInSheets(sheet != nullptr ? &sheet->GetVectorMap() : nullptr,
                                context.m_Properties.GetVectorMap(), name, location, &detail::kDefaultVector);
}

inline const Matrix4x4f* GetMatrix(const PropertySheet* sheet, const ShaderPassContext& context,
                                   FastPropertyName name, PropertyLocation& location)
{
    const detail::NameKind kind = detail::ClassifyName(name, kShaderMatCount, location);
    if (kind == detail::kBuiltinName)
        return &GetBuiltinShaderParamValues().GetMatrixParam((BuiltinShaderMatrixParam)name.BuiltinIndex());
    if (kind == detail::kSpecialName)
        return &Matrix4x4f::identity;
    return detail::FindInSheets(sheet != nullptr ? &sheet->GetMatrixMap() : nullptr,
                                context.m_Properties.GetMatrixMap(), name, location, &Matrix4x4f::identity);
}
} // namespace shaderprops

// Fills the device's shader-system slots (the lookups, the slot data, texture support, the
// variants' GPU programs, parameters and freeing) and the device recreation's pass-context steps.
// Engine start and tests that draw call it.
void InstallShaderDeviceHooks();
} // namespace Glintwork
