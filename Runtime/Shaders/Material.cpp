#include "Runtime/Shaders/Material.h"

#include "Runtime/Serialize/GarbageCollectorThreadState.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/ShaderKeywords.h"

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
