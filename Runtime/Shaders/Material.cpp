#include "Runtime/Shaders/Material.h"

#include "Runtime/Serialize/GarbageCollectorThreadState.h"

namespace Orvex
{
Material::Material(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
{
}

Material::~Material() {}

void Material::SetTexture(const std::string& name, PPtr<Object> texture)
{
    for (std::pair<std::string, PPtr<Object>>& entry : m_SavedTextures)
    {
        if (entry.first == name)
        {
            entry.second = texture;
            return;
        }
    }
    m_SavedTextures.emplace_back(name, texture);
}

void Material::MarkDependencies(GarbageCollectorThreadState& state) const
{
    MarkInstanceIDAsRoot(m_Shader.GetInstanceID(), state);
    for (const std::pair<std::string, PPtr<Object>>& entry : m_SavedTextures)
        MarkInstanceIDAsRoot(entry.second.GetInstanceID(), state);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Material, "Material", false)
} // namespace Orvex

void RegisterClass_Material()
{
    RegisterInitializeClassCallback(Orvex::Material::GetClassIDStatic(), Orvex::Material::RegisterClass, nullptr,
                                    nullptr, nullptr);
}
