/*
 * Setters collect values in a block until PerformFlushMaterialProperties sends it and starts over.
 * Init has to come first: without a device the flush returns early and the block keeps its
 * contents.
 */
#include "Runtime/Camera/RenderLoops/ApplyBuiltinInstanceProperty.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <string>
#include <unordered_map>

namespace
{
// The interned property name of a built-in's table name, made once per name.
Glintwork::FastPropertyName BuiltinPropertyName(const char* name)
{
    static std::unordered_map<std::string, Glintwork::FastPropertyName> names;
    // A new name gets a default entry here, which the validity test then initialises.
    Glintwork::FastPropertyName& entry = names[name];
    if (!entry.IsValid())
        entry.Init(name);
    return entry;
}
} // namespace

ApplyBuiltinInstanceProperty::ApplyBuiltinInstanceProperty()
    : m_Values(nullptr)
    , m_Device(nullptr)
    , m_HasProperties(false)
{
}

void ApplyBuiltinInstanceProperty::Init(GfxDevice& device)
{
    m_Device = &device;
    m_Values = &device.GetBuiltinParamValues();
}

void ApplyBuiltinInstanceProperty::PerformFlushMaterialProperties()
{
    if (m_Device == nullptr)
        return;
    m_Device->SetMaterialProperties(m_Block);
    m_Block.Clear();
    m_HasProperties = false;
}

// The caller keeps cachedIndex for one name and starts it at -2, meaning not looked up. The first
// call stores the parameter's index, or -1 if the name is no built-in vector; later calls skip the
// lookup.
void ApplyBuiltinInstanceProperty::SetBuiltinVector(const char* name, int& cachedIndex, const Vector4f& value)
{
    if (cachedIndex == -2)
    {
        if (!AreBuiltinShaderParamNamesInitialized())
            InitializeBuiltinShaderParamNames();
        int index = -1;
        cachedIndex = IsVectorBuiltinParam(name, &index) ? index : -1;
    }
    if (cachedIndex >= 0 && m_Values != nullptr)
        m_Values->SetVectorParam((BuiltinShaderVectorParam)cachedIndex, value);
    // The block receives the value even when the name has no built-in index.
    m_Block.AddPropertyVector(BuiltinPropertyName(name), value);
    m_HasProperties = true;
}

void ApplyBuiltinInstanceProperty::SetBuiltinTexture(const char* name, TextureDimension dimension, TextureID texture)
{
    m_Block.AddPropertyTexture(BuiltinPropertyName(name), dimension, texture);
    m_HasProperties = true;
}
