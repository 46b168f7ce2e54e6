#pragma once

// The least of a material that the unused-asset collection needs: the shader it uses and the
// textures of its saved property sheet, each kept loaded while the material is. Its stored form
// beyond the named part belongs to the shader system.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Shaders/OrvexPropertySheet.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"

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
    void ClearProperties() { m_SavedProperties = OrvexPropertySheet(); }
    // A texture of the runtime sheet changed its placement or bias: the sheet must be rebuilt or
    // re-sent before the next draw.
    void SetPropertiesDirty() { m_PropertiesDirty = true; }
    bool GetPropertiesDirty() const { return m_PropertiesDirty; }

    const OrvexPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    OrvexPropertySheet& GetWritableSavedProperties() { return m_SavedProperties; }
    // Keywords: the string and the set are kept in step; an equal set changes nothing, not even a
    // non-canonical string.
    const std::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    const ShaderKeywordSet& GetShaderKeywordSet() const { return m_ShaderKeywordSet; }
    void SetShaderKeywords(const ShaderKeywordSet& keywords);
    void SetShaderKeywords(const std::string& keywords);
    void SetShaderKeywordNames(const std::vector<std::string>& names);
    void GetShaderKeywordNames(std::vector<std::string>& names) const;
    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    // An unknown name is registered by asking.
    bool IsKeywordEnabled(const std::string& name) const;
    // After a caller changed the set in place.
    void DidModifyShaderKeywordSet();
    void BuildShaderKeywordSet();
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Tells materials apart by shader, keywords and saved values, never by name.
    UInt32 ComputeCRC() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }

    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    // Versions up to 3 kept the keywords as a list of names.
    void DeprecatedTransfer(SafeBinaryRead& transfer);

  private:
    PPtr<Object> m_Shader;
    std::string m_ShaderKeywords;
    ShaderKeywordSet m_ShaderKeywordSet;
    int m_CustomRenderQueue = -1;
    OrvexPropertySheet m_SavedProperties;
    bool m_PropertiesDirty = false;
};
} // namespace Orvex

void RegisterClass_Material();
