#include "Runtime/Shaders/Material.h"

#include "Runtime/Serialize/GarbageCollectorThreadState.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/CRC32.h"

#include <type_traits>
#include <vector>

namespace Orvex
{
Material::Material(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
{
}

Material::~Material() {}

void Material::SetTexture(const std::string& name, PPtr<Object> texture)
{
    Glintwork::FastPropertyName property;
    property.Init(name.c_str());
    m_SavedProperties.m_TexEnvs[property].m_Texture = texture;
}

void Material::SetShaderKeywords(const ShaderKeywordSet& keywords)
{
    if (keywords == m_ShaderKeywordSet)
        return;
    m_ShaderKeywordSet = keywords;
    DidModifyShaderKeywordSet();
}

void Material::SetShaderKeywords(const std::string& keywords)
{
    ShaderKeywordSet parsed;
    keywords::StringToKeywordSet(keywords, parsed);
    SetShaderKeywords(parsed);
}

void Material::SetShaderKeywordNames(const std::vector<std::string>& names)
{
    std::string joined;
    keywords::KeywordNamesToString(names, joined);
    SetShaderKeywords(joined);
}

void Material::GetShaderKeywordNames(std::vector<std::string>& names) const
{
    keywords::KeywordSetToKeywordNames(m_ShaderKeywordSet, names);
}

void Material::EnableKeyword(const std::string& name)
{
    const int index = keywords::Create(name.c_str());
    if (m_ShaderKeywordSet.IsEnabled(index))
        return;
    m_ShaderKeywordSet.Enable(index);
    DidModifyShaderKeywordSet();
}

void Material::DisableKeyword(const std::string& name)
{
    const int index = keywords::Create(name.c_str());
    if (!m_ShaderKeywordSet.IsEnabled(index))
        return;
    m_ShaderKeywordSet.Disable(index);
    DidModifyShaderKeywordSet();
}

bool Material::IsKeywordEnabled(const std::string& name) const
{
    return m_ShaderKeywordSet.IsEnabled(keywords::Create(name.c_str()));
}

void Material::DidModifyShaderKeywordSet()
{
    keywords::KeywordSetToString(m_ShaderKeywordSet, m_ShaderKeywords);
}

void Material::BuildShaderKeywordSet()
{
    keywords::StringToKeywordSet(m_ShaderKeywords, m_ShaderKeywordSet);
}

void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    BuildShaderKeywordSet();
}

UInt32 Material::ComputeCRC() const
{
    UInt32 crc = CRCBegin();
    const auto feed = [&crc](const void* data, size_t size) { crc = CRCFeed(crc, (const UInt8*)data, size); };
    const int shader = m_Shader.GetInstanceID();
    feed(&shader, 4);
    feed(m_ShaderKeywordSet.bits, sizeof(m_ShaderKeywordSet.bits));
    for (const OrvexPropertySheet::TexEnvMap::value_type& entry : m_SavedProperties.m_TexEnvs)
    {
        const int texture = entry.second.m_Texture.GetInstanceID();
        feed(&entry.first.index, 4);
        feed(&entry.second.m_Scale, 8);
        feed(&entry.second.m_Offset, 8);
        feed(&texture, 4);
    }
    for (const OrvexPropertySheet::FloatMap::value_type& entry : m_SavedProperties.m_Floats)
    {
        feed(&entry.first.index, 4);
        feed(&entry.second, 4);
    }
    for (const OrvexPropertySheet::ColorMap::value_type& entry : m_SavedProperties.m_Colors)
    {
        feed(&entry.first.index, 4);
        feed(&entry.second, 16);
    }
    return CRCDone(crc);
}

void Material::MarkDependencies(GarbageCollectorThreadState& state) const
{
    MarkInstanceIDAsRoot(m_Shader.GetInstanceID(), state);
    for (const OrvexPropertySheet::TexEnvMap::value_type& entry : m_SavedProperties.m_TexEnvs)
        MarkInstanceIDAsRoot(entry.second.m_Texture.GetInstanceID(), state);
}

template <class TransferFunction> void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.TransferWithTypeString(m_Shader, "m_Shader", "PPtr<Shader>");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        DeprecatedTransfer(transfer);
}

void Material::DeprecatedTransfer(SafeBinaryRead& transfer)
{
    if (!transfer.IsVersionSmallerOrEqual(3))
        return;
    std::vector<std::string> names;
    transfer.Transfer(names, "m_ShaderKeywords");
    keywords::KeywordNamesToString(names, m_ShaderKeywords);
}

template <> void Material::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shader, "m_Shader");
    for (OrvexPropertySheet::TexEnvMap::value_type& entry : m_SavedProperties.m_TexEnvs)
        transfer.Transfer(entry.second.m_Texture, "m_Texture");
}

#define ORVEX_MATERIAL_REDIRECT(TransferType)                                                                \
    void Material::VirtualRedirectTransfer(TransferType& transfer)                                           \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
ORVEX_MATERIAL_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_MATERIAL_REDIRECT(StreamedBinaryWrite<true>)
ORVEX_MATERIAL_REDIRECT(StreamedBinaryRead<false>)
ORVEX_MATERIAL_REDIRECT(StreamedBinaryRead<true>)
ORVEX_MATERIAL_REDIRECT(SafeBinaryRead)
ORVEX_MATERIAL_REDIRECT(ProxyTransfer)
ORVEX_MATERIAL_REDIRECT(RemapPPtrTransfer)
#undef ORVEX_MATERIAL_REDIRECT

ORVEX_IMPLEMENT_OBJECT_CLASS(Material, "Material", false)
} // namespace Orvex

void RegisterClass_Material()
{
    RegisterInitializeClassCallback(Orvex::Material::GetClassIDStatic(), Orvex::Material::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
