#pragma once

// A material: a shader, the values of its properties, the keywords switched on and the render
// queue. The saved properties keep values as authored; the runtime sheet, built on demand from
// the shader's declared defaults and the saved values, holds what the device reads (colours in
// linear space when the project renders in linear space). Setting a pass records the device
// commands once and replays them while keywords, fog and properties stay as they were.
// Main thread, except ThreadedCleanup.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/OrvexPropertySheet.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <string>
#include <vector>

struct GarbageCollectorThreadState;
class GfxDisplayList;
class Shader;
class Texture;

namespace Glintwork
{
class PropertySheet;
class ShaderPassContext;
} // namespace Glintwork

namespace Orvex
{
class Material : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Material, NamedObject, 21)
    Material(MemLabelId label, ObjectCreationMode mode);
    ~Material() override;

    // One recorded pass; an entry counts as recorded only through its display list.
    struct CachedShaderPass
    {
        GfxDisplayList* displayList = nullptr; // one reference
        const ChannelAssigns* channels = nullptr;
        ShaderKeywordSet keywordSet;
        int fogMode = 0;
    };
    struct CachedSubShader
    {
        dynamic_array<CachedShaderPass> passes; // by pass index
        CachedShaderPass shadowCasterPass;      // its fog mode is not used
    };

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    int GetRuntimeMemorySize() const override;
    void ThreadedCleanup();
    void ResetWithShader(Shader* shader);

    // Shader binding. GetShader falls back to the default shader; the PPtr does not load.
    Shader* GetShader() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }
    // Stores the reference only, as reading it would.
    void SetShaderPPtr(PPtr<Shader> shader) { m_Shader = shader; }
    void SetShader(Shader* shader);
    bool ShaderHasErrors() const { return false; }
    std::string GetTag(const std::string& tag, bool currentSubShaderOnly, const std::string& defaultValue) const;
    int GetTag(int tagID, bool currentSubShaderOnly) const;
    int GetPassCount() const;
    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }

    // Runtime sheet.
    void BuildProperties();
    // Releases the runtime sheet; it is rebuilt at the next use.
    void ClearProperties();
    bool HasRuntimeProperties() const { return m_Properties != nullptr; }
    // Built when absent (null when the shader has no parsed form).
    const Glintwork::PropertySheet* GetProperties();
    void SetPropertiesDirty() { m_PropertiesDirty = true; }
    bool GetPropertiesDirty() const { return m_PropertiesDirty; }

    // Property access; setters change saved entries only when they exist.
    void SetColor(Glintwork::FastPropertyName name, const ColorRGBAf& color);
    void SetColorIndexed(Glintwork::FastPropertyName name, int index, float value);
    void SetFloat(Glintwork::FastPropertyName name, float value);
    void SetMatrix(Glintwork::FastPropertyName name, const Matrix4x4f& matrix);
    void SetTexture(Glintwork::FastPropertyName name, Texture* texture);
    void SetTextureOffset(Glintwork::FastPropertyName name, const Vector2f& offset);
    void SetTextureScale(Glintwork::FastPropertyName name, const Vector2f& scale);
    void SetTextureScaleAndOffsetIndexed(Glintwork::FastPropertyName name, int index, float value);
    void SetComputeBuffer(Glintwork::FastPropertyName name, ComputeBufferID buffer);
    ColorRGBAf GetColor(Glintwork::FastPropertyName name);
    float GetFloat(Glintwork::FastPropertyName name);
    const Matrix4x4f& GetMatrix(Glintwork::FastPropertyName name);
    Texture* GetTexture(Glintwork::FastPropertyName name) const;
    Vector2f GetTextureOffset(Glintwork::FastPropertyName name);
    Vector2f GetTextureScale(Glintwork::FastPropertyName name);
    bool HasProperty(Glintwork::FastPropertyName name);
    void CopyPropertiesFromMaterial(Material& other);
    // Every float, vector and colour of the runtime sheet becomes the blend of start's and end's,
    // t clamped to [0, 1]; missing sheets are built first.
    void Lerp(Material& start, Material& end, float t);
    // The scripting API calls it after creating a material.
    void ApplyMaterialPropertyDrawers() {}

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

    // Hashes of the values the shadow caster and the state blocks read.
    void UpdateHashes();
    void UpdateHashesOnPropertyChange(Glintwork::FastPropertyName name);
    UInt32 GetShadowCasterHash() const { return m_ShadowCasterHash; }
    UInt32 GetStateKeyHash() const { return m_StateKeyHash; }
    // Tells materials apart by shader, keywords and saved values, never by name.
    UInt32 ComputeCRC() const;

    // Pass setting; the context's keywords are the same afterwards.
    const ChannelAssigns* SetPass(int passIndex, Glintwork::ShaderPassContext& context, int subShaderIndex,
                                  bool allowRecording);
    const ChannelAssigns* SetPassWithShader(int passIndex, Shader* shader, Glintwork::ShaderPassContext& context,
                                            int subShaderIndex);
    const ChannelAssigns* SetShadowCasterPass(int subShaderIndex, Glintwork::ShaderPassContext& context);
    const ChannelAssigns* SetShadowCasterPassWithShader(Shader* shader, Glintwork::ShaderPassContext& context,
                                                        int subShaderIndex);
    void InvalidateDisplayLists();
    void AddToAllCachedMaterials();
    bool IsInAllCachedMaterials() const { return m_CachedLinked; }
    const dynamic_array<CachedSubShader>& GetCachedSubShaders() const { return m_CachedSubShaders; }
    static void ResetAllMaterialsCachedPasses();
    static int GetAllCachedMaterialsCount();

    // Creation and shared materials.
    static Material* CreateMaterial(const char* shaderSource, int hideFlags, bool unused = false);
    static Material* CreateMaterial(Shader& shader, int hideFlags, bool unused = false);
    static Material* CreateMaterial(const Material& source, int hideFlags, bool unused = false);
    static Material* GetInstantiatedMaterial(Material* material, Object& owner, bool allowOutsidePlay);
    static Material* GetDefault();
    static Material* GetDefaultDiffuseMaterial();
    int GetOwner() const { return m_Owner; }

    // Marks the shader and every texture of the saved property sheet.
    void MarkDependencies(GarbageCollectorThreadState& state) const;
    // Device teardown and shutdown: every material's runtime sheet is released.
    static void ReleaseAllMaterialsPropertySheets();
    // Every material whose shader is this one rebuilds its hashes (and its sheet when absent).
    static void UpdateStateHashesOnMaterialsWithShader(Shader& shader);
    // After the shaders are parsed again: every material's hashes.
    static void UpdateAllMaterialHashes();
    static void InitializeClass();
    static void CleanupClass();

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

  protected:
    // Copies everything GetInstantiatedMaterial hands over, except the name and the owner.
    void CopyInstanceStateFrom(const Material& source);

  private:
    void EnsurePropertiesExist();
    void ReleaseRuntimeSheet();
    void RemoveFromAllCachedMaterials();
    Shader* GetShaderNoDefault() const;
    // False when the hashes provably read no property of that name.
    bool HashesMayRead(Glintwork::FastPropertyName name) const;
    // The hashes that read the property, recomputed.
    void UpdateHashesReading(Glintwork::FastPropertyName name);
    // SetFloat without a built sheet or the name in it; out of line so that the common path keeps
    // no frame.
    __attribute__((noinline)) void SetFloatGeneral(Glintwork::FastPropertyName name, float value);
    const ChannelAssigns* ApplyRecordedOrDirect(CachedShaderPass& entry, bool canRecord, bool compareFog,
                                                const ShaderKeywordSet& effective,
                                                Glintwork::ShaderPassContext& context, Shader& shader,
                                                int subShaderIndex, int passIndex, bool shadowCaster);

    PPtr<Shader> m_Shader;
    Glintwork::PropertySheet* m_Properties = nullptr; // one reference
    bool m_PropertiesDirty = false;
    dynamic_array<CachedSubShader> m_CachedSubShaders;
    // Membership in the list of materials holding recordings.
    Material* m_CachedPrevious = nullptr;
    Material* m_CachedNext = nullptr;
    bool m_CachedLinked = false;
    int m_CustomRenderQueue = -1;
    int m_Owner = 0;
    OrvexPropertySheet m_SavedProperties;
    std::string m_ShaderKeywords;
    ShaderKeywordSet m_ShaderKeywordSet;
    UInt32 m_ShadowCasterHash = 0;
    UInt32 m_StateKeyHash = 0;
    // The property IDs the hashes read (sorted), as UpdateHashes last found them for the shader of
    // that instance ID and parse generation; a property outside them changes no hash.
    dynamic_array<int> m_HashPropertyNames;
    int m_HashNamesShader = 0;
    UInt32 m_HashNamesGeneration = 0;
    bool m_HashNamesKnown = false;
};

// The remapper visits the shader and the saved textures only.
template <> void Material::Transfer(RemapPPtrTransfer& transfer);

// The copy of a procedural material (class 185 or derived) that GetInstantiatedMaterial fills in;
// set by the procedural-material library.
extern Material* (*g_CloneProceduralMaterial)(Material& source);
} // namespace Orvex

// Records the material's class callbacks; the object model calls it through its slot.
void RegisterClass_MaterialReal();
