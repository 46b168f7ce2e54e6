#pragma once

// The least of a material that the unused-asset collection needs: the shader it uses and the
// textures of its saved property sheet, each kept loaded while the material is. Its stored form
// beyond the named part belongs to the shader system.

#include "Runtime/BaseClasses/NamedObject.h"

#include <string>
#include <utility>
#include <vector>

struct GarbageCollectorThreadState;

namespace Orvex
{
class Material : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Material, NamedObject, 21)
    Material(MemLabelId label, ObjectCreationMode mode);
    ~Material() override;

    void SetShaderPPtr(PPtr<Object> shader) { m_Shader = shader; }
    PPtr<Object> GetShaderPPtr() const { return m_Shader; }
    // The texture of a property of the saved sheet; replaces one of the same name.
    void SetTexture(const std::string& name, PPtr<Object> texture);

    // Marks the shader and every texture of the saved property sheet.
    void MarkDependencies(GarbageCollectorThreadState& state) const;
    void ThreadedCleanup() {}
    // Drops the saved property sheet (the engine's last step before freeing materials).
    void ClearProperties() { m_SavedTextures.clear(); }
    // A texture of the runtime sheet changed its placement or bias: the sheet must be rebuilt or
    // re-sent before the next draw.
    void SetPropertiesDirty() { m_PropertiesDirty = true; }
    bool GetPropertiesDirty() const { return m_PropertiesDirty; }

  private:
    PPtr<Object> m_Shader;
    bool m_PropertiesDirty = false;
    std::vector<std::pair<std::string, PPtr<Object>>> m_SavedTextures;
};
} // namespace Orvex

void RegisterClass_Material();
