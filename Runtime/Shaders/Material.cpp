/*
 * Keeps a material's values in two places: the saved sheet, which is serialized, and a
 * reference-counted runtime sheet built on demand from the bound shader and the saved values.
 * Setters write the runtime sheet and the saved entries that already exist, raise
 * m_PropertiesDirty and refresh the hashes that read the changed name. Pass setting merges the
 * material's keywords into the context, drops recordings if the dirty flag is up, then replays a
 * pass's display list or applies the pass and tries to record it. Materials that have recorded
 * something are linked in one global list, so all recordings can be dropped at once. The list, the
 * shared pass context and the default materials are unlocked global state.
 */
#include "Runtime/Shaders/Material.h"

#include "Runtime/GfxDevice/GfxDevice.h"
// The display list's interface only: replaying and releasing need no device code.
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Serialize/GarbageCollectorThreadState.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <type_traits>
#include <vector>

using Glintwork::FastPropertyName;
using Glintwork::PropertySheet;
using Glintwork::ShaderPassContext;

namespace Orvex
{
namespace
{
const int kHideAndDontSave = 61;
const char kInstanceSuffix[] = " (Instance)";

// The materials holding recordings: a doubly-linked list through the materials themselves.
Material* s_AllCachedMaterialsHead = nullptr;
// Counts linked materials, not recordings: a material stays linked after its display lists are
// released, until it is removed from the list itself.
int s_AllCachedMaterialsCount = 0;
// A plain pointer, so the destructor has to clear it. The diffuse default below is held by
// identifier instead and is resolved again on each request.
Material* s_DefaultMaterial = nullptr;
PPtr<Material> s_DefaultDiffuseMaterial;

bool IsLinearSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// A saved reference as a texture: null when 0, unresolvable or not a texture.
Texture* ResolveTexture(const PPtr<Texture>& texture)
{
    return dynamic_cast<Texture*>(static_cast<Object*>(PPtr<Object>(texture.GetInstanceID())));
}

// Every property setter resolves the shader: a plain shader is told by its class ID, without the
// cost of a dynamic_cast.
Shader* ResolveShader(const PPtr<Shader>& shader)
{
    Object* object = PPtr<Object>(shader.GetInstanceID());
    if (object != nullptr && object->GetClassID() == Shader::GetClassIDStatic())
        return static_cast<Shader*>(object);
    return dynamic_cast<Shader*>(object);
}

// A null displayList is what marks a slot as empty. The slot's channels, keywords and fog mode
// stay behind, and they mean nothing until the next recording overwrites them.
void ReleaseDisplayList(Material::CachedShaderPass& entry)
{
    if (entry.displayList != nullptr)
        entry.displayList->Release();
    entry.displayList = nullptr;
}

// The context's keywords with the material's ORed in over the words in use; restored on exit.
class EffectiveKeywords
{
  public:
    // The word count is clamped to 0..kWordCount, so a bad count in the context can't run past the
    // arrays. For one word, context bits 0101 and material bits 0011 give 0111 while the object
    // lives. Material keywords in words beyond the context's count are not merged.
    EffectiveKeywords(ShaderPassContext& context, const ShaderKeywordSet& material)
        : m_Context(context)
        , m_Saved(context.m_Keywords)
        , m_Words(std::min<int>(std::max(context.m_KeywordWordCount, 0), ShaderKeywordSet::kWordCount))
    {
        for (int i = 0; i < m_Words; ++i)
            context.m_Keywords.bits[i] |= material.bits[i];
    }
    // Restoring in the destructor covers every return path of the callers. Without it one
    // material's keywords would leak into the next material set through the same context.
    ~EffectiveKeywords()
    {
        for (int i = 0; i < m_Words; ++i)
            m_Context.m_Keywords.bits[i] = m_Saved.bits[i];
    }
    // Refers to the live context, so the result is the merged set only during this object's
    // lifetime. Whoever needs it later must copy it, as the recording slots do.
    const ShaderKeywordSet& Get() const { return m_Context.m_Keywords; }

  private:
    ShaderPassContext& m_Context;
    ShaderKeywordSet m_Saved;
    int m_Words;
};
} // namespace

Material::Material(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_CachedSubShaders(label)
{
}

// Repeats both cleanup steps for a material destroyed without them. Running them twice does no
// harm, since each leaves null pointers or a cleared link flag behind.
Material::~Material()
{
    ThreadedCleanup();
    RemoveFromAllCachedMaterials();
    if (s_DefaultMaterial == this)
        s_DefaultMaterial = nullptr;
}

// Lifecycle

void Material::ThreadedCleanup()
{
    // The global list has no lock, so unlinking is left to MainThreadCleanup. This step touches
    // just what the material itself holds.
    InvalidateDisplayLists();
    ReleaseRuntimeSheet();
}

void Material::MainThreadCleanup()
{
    if (m_Properties != nullptr)
        m_Properties->MainThreadCleanup();
    RemoveFromAllCachedMaterials();
    Super::MainThreadCleanup();
}

// Loading fills the keyword string and the saved sheet; the keyword set and the runtime sheet are
// derived from them here. The keyword set comes first because BuildProperties ends by hashing with
// it. ClearProperties raises the dirty flag, so recordings made from the former values go at the
// next pass setting.
void Material::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    BuildShaderKeywordSet();
    ClearProperties();
    BuildProperties();
}

void Material::Reset()
{
    Super::Reset();
    ResetWithShader(GetShaderNoDefault());
}

// Drops the saved values and the custom queue but keeps the keyword string, from which the set is
// rebuilt. With neither a given shader nor a default one there is nothing to build a sheet from,
// so the material stays without one.
void Material::ResetWithShader(Shader* shader)
{
    m_CustomRenderQueue = -1;
    ClearProperties();
    m_SavedProperties = OrvexPropertySheet();
    m_Shader = PPtr<Shader>(shader);
    if (shader == nullptr && Shader::GetDefault() == nullptr)
        return;
    BuildShaderKeywordSet();
    BuildProperties();
}

int Material::GetRuntimeMemorySize() const
{
    return Super::GetRuntimeMemorySize() + (m_Properties != nullptr ? m_Properties->GetMemoryUsage() : 0);
}

// Shader binding

Shader* Material::GetShaderNoDefault() const
{
    return ResolveShader(m_Shader);
}

// Drawing and sheet building use this fallback. Hashes and tags use GetShaderNoDefault, so a
// material without its own shader draws with the default shader, yet reports no tags and keeps
// both hashes at zero.
Shader* Material::GetShader() const
{
    Shader* shader = GetShaderNoDefault();
    return shader != nullptr ? shader : Shader::GetDefault();
}

// A new shader needs a new sheet, and the old recordings must go with it: slots are addressed by
// subshader and pass number, so pass 0 of the new shader would otherwise replay pass 0 of the old
// one.
void Material::SetShader(Shader* shader)
{
    if (shader == nullptr)
    {
        m_Shader = PPtr<Shader>();
        return;
    }
    m_Shader = PPtr<Shader>(shader);
    BuildProperties();
    InvalidateDisplayLists();
}

// Tag values are identifiers too, so two translations happen: the tag name to its identifier, then
// the found value's identifier back to text. The default stands in if either the tag or the
// value's name is missing.
std::string Material::GetTag(const std::string& tag, bool currentSubShaderOnly, const std::string& defaultValue) const
{
    const int value = GetTag(Glintwork::GetShaderTagID(tag), currentSubShaderOnly);
    if (value < 0)
        return defaultValue;
    const char* name = Glintwork::GetShaderTagName(value);
    return name != nullptr ? name : defaultValue;
}

int Material::GetTag(int tagID, bool currentSubShaderOnly) const
{
    Shader* shader = GetShaderNoDefault();
    if (shader == nullptr || shader->GetGlintworkShader() == nullptr)
        return -1;
    return shader->GetGlintworkShader()->GetTag(tagID, currentSubShaderOnly);
}

int Material::GetPassCount() const
{
    Shader* shader = GetShader();
    return shader != nullptr ? shader->GetActiveSubShaderPassCount() : 0;
}

// A custom queue of 0 or more wins over the shader's; -1, the reset value, means none. With custom
// queue 3000 the shader isn't even resolved.
int Material::GetActualRenderQueue() const
{
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetGlintworkShader() == nullptr)
        return 0;
    return shader->GetGlintworkShader()->m_RenderQueue;
}

// Runtime sheet

void Material::ReleaseRuntimeSheet()
{
    if (m_Properties == nullptr)
        return;
    m_Properties->Release();
    m_Properties = nullptr;
}

// Leaves the material without a sheet until EnsurePropertiesExist is next called. The dirty flag
// makes the next pass setting drop recordings that captured the old sheet's values.
void Material::ClearProperties()
{
    ReleaseRuntimeSheet();
    m_PropertiesDirty = true;
}

// Runs in a fixed order: an empty sheet from the shader, then the shader's defaults offered to the
// saved sheet, then the saved values written over the runtime sheet, and the hashes last because
// they read the result. Values that lived in the old runtime sheet alone, such as matrices, are
// lost. Without a parsed shader m_Properties stays null, which is why the accessors test it even
// after EnsurePropertiesExist.
void Material::BuildProperties()
{
    ReleaseRuntimeSheet();
    Shader* shader = GetShader();
    if (shader == nullptr || shader->GetGlintworkShader() == nullptr)
        return;
    m_Properties = shader->MakeProperties();
    if (m_Properties == nullptr)
        return;
    m_Properties->SetOwner(this);
    if (const PropertySheet* defaults = shader->GetGlintworkShader()->GetDefaultProperties())
        m_SavedProperties.AddNewGlintworkProps(*defaults);
    m_SavedProperties.AssignDefinedPropertiesTo(*m_Properties);
    UpdateHashes();
}

// Most properties feed no hash: known without resolving the shader. Inline, since every setter
// asks.
inline bool Material::HashesMayRead(FastPropertyName name) const
{
    // The name list is good for one shader and one parse generation. If either has changed, the
    // answer is true: that costs a slower check, while a wrong false would leave a stale hash.
    if (!m_HashNamesKnown || m_HashNamesShader != m_Shader.GetInstanceID() ||
        m_HashNamesGeneration != Shader::GetParseGeneration())
        return true;
    // A lower bound written out: the list is short and often empty, and this form measured a few
    // percent faster per setter call than std::binary_search.
    const int* first = m_HashPropertyNames.begin();
    // With names 3, 7, 12 and a search for 8: half is 1 and 7 is less than 8, so first moves to 12
    // with count 1; 12 is not less, so count becomes 0. The search stops at 12, which is not 8,
    // and the result is false.
    size_t count = m_HashPropertyNames.size();
    while (count > 0)
    {
        const size_t half = count / 2;
        if (first[half] < name.index)
        {
            first += half + 1;
            count -= half + 1;
        }
        else
            count = half;
    }
    // A name greater than all entries leaves first at the end, so the end test has to come before
    // the read. The same test covers the empty list.
    return first != m_HashPropertyNames.end() && *first == name.index;
}

void Material::EnsurePropertiesExist()
{
    if (m_Properties == nullptr)
        BuildProperties();
}

const PropertySheet* Material::GetProperties()
{
    EnsurePropertiesExist();
    return m_Properties;
}

// Blends into the runtime sheet alone; the saved sheet keeps its values, so a rebuild discards the
// result. A factor outside 0..1 is clamped, so 1.5 gives the end material.
void Material::Lerp(Material& start, Material& end, float t)
{
    start.EnsurePropertiesExist();
    end.EnsurePropertiesExist();
    EnsurePropertiesExist();
    m_PropertiesDirty = true;
    if (m_Properties == nullptr || start.m_Properties == nullptr || end.m_Properties == nullptr)
        return;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    m_Properties->LerpProperties(*start.m_Properties, *end.m_Properties, t);
    UpdateHashes();
}

// Property access

void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    // The sheet is built before the saved lookup because building may add the shader's defaults to
    // the saved sheet; a lookup made earlier could miss such an entry. A name the saved sheet
    // lacks is not added, so its value lasts no longer than the runtime sheet.
    EnsurePropertiesExist();
    OrvexPropertySheet::ColorMap::iterator saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    if (m_Properties != nullptr)
    {
        // The saved sheet keeps the colour as given, while the runtime sheet holds the converted
        // one if the project is linear and the name is tagged as a colour. GetColor undoes the
        // conversion under the same test, so the two must change together.
        const ColorRGBAf value =
            IsLinearSpace() && m_Properties->GetColorTag(name) ? GammaToLinearSpace(color) : color;
        m_Properties->SetVector(name, Vector4f(value.r, value.g, value.b, value.a));
    }
    m_PropertiesDirty = true;
    UpdateHashesOnPropertyChange(name);
}

// Index 0 to 3 picks one component and leaves the other three alone; any other index is ignored
// before a sheet is built.
void Material::SetColorIndexed(FastPropertyName name, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    EnsurePropertiesExist();
    OrvexPropertySheet::ColorMap::iterator saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second.GetPtr()[index] = value;
    if (m_Properties != nullptr)
    {
        // Every component converts, alpha too, as stored materials expect.
        const float converted =
            IsLinearSpace() && m_Properties->GetColorTag(name) ? GammaToLinearSpace(value) : value;
        m_Properties->SetVectorIndexed(name, index, converted);
    }
    m_PropertiesDirty = true;
    UpdateHashesOnPropertyChange(name);
}

// Scripts set the same floats every frame: a built sheet that already holds the name is written in
// place without a frame of its own; anything else takes the general path.
void Material::SetFloat(FastPropertyName name, float value)
{
    if (m_Properties != nullptr)
        if (float* current = m_Properties->FindFloat(name))
        {
            OrvexPropertySheet::FloatMap::iterator saved = m_SavedProperties.m_Floats.find(name);
            if (saved != m_SavedProperties.m_Floats.end())
                saved->second = value;
            *current = value;
            m_PropertiesDirty = true;
            // The hash check works from the cached name list, so a float that feeds neither hash
            // returns without resolving the shader. The value is written first, since a recomputed
            // hash reads it from the sheet.
            if (HashesMayRead(name))
                UpdateHashesReading(name);
            return;
        }
    SetFloatGeneral(name, value);
}

void Material::SetFloatGeneral(FastPropertyName name, float value)
{
    EnsurePropertiesExist();
    OrvexPropertySheet::FloatMap::iterator saved = m_SavedProperties.m_Floats.find(name);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    if (m_Properties != nullptr)
        m_Properties->SetFloat(name, value);
    m_PropertiesDirty = true;
    UpdateHashesOnPropertyChange(name);
}

// The saved sheet is not written here, so a matrix has to be set again after the runtime sheet is
// rebuilt. Copying the runtime sheet, as instancing does, carries it over.
void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    EnsurePropertiesExist();
    if (m_Properties != nullptr)
        m_Properties->SetMatrix(name, matrix);
    m_PropertiesDirty = true;
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    OrvexPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = PPtr<Texture>(texture);
    Shader* shader = GetShaderNoDefault();
    // A material without a parsed shader of its own records the texture in its saved entry alone.
    // It leaves a runtime sheet built from the default shader unchanged and doesn't raise the
    // dirty flag.
    if (shader != nullptr && shader->GetGlintworkShader() != nullptr)
    {
        EnsurePropertiesExist();
        if (m_Properties != nullptr)
            m_Properties->SetTexture(name, texture);
        m_PropertiesDirty = true;
    }
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTextureOffset(FastPropertyName name, const Vector2f& offset)
{
    EnsurePropertiesExist();
    OrvexPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Offset = offset;
    if (m_Properties != nullptr)
        m_Properties->SetTextureOffset(name, offset.x, offset.y);
    m_PropertiesDirty = true;
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTextureScale(FastPropertyName name, const Vector2f& scale)
{
    EnsurePropertiesExist();
    OrvexPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Scale = scale;
    if (m_Properties != nullptr)
        m_Properties->SetTextureScale(name, scale.x, scale.y);
    m_PropertiesDirty = true;
    UpdateHashesOnPropertyChange(name);
}

void Material::SetTextureScaleAndOffsetIndexed(FastPropertyName name, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    EnsurePropertiesExist();
    OrvexPropertySheet::TexEnvMap::iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        OrvexTexEnv& entry = saved->second;
        // Index 0 and 1 are the scale's x and y, 2 and 3 the offset's x and y. Index 2 with 0.5,
        // for example, shifts the texture by half along x.
        float* const components[4] = {&entry.m_Scale.x, &entry.m_Scale.y, &entry.m_Offset.x, &entry.m_Offset.y};
        *components[index] = value;
    }
    if (m_Properties != nullptr)
        m_Properties->SetTextureScaleAndOffsetIndexed(name, index, value);
    m_PropertiesDirty = true;
    UpdateHashesOnPropertyChange(name);
}

void Material::SetComputeBuffer(FastPropertyName name, ComputeBufferID buffer)
{
    EnsurePropertiesExist();
    if (m_Properties != nullptr)
        m_Properties->SetComputeBuffer(name, buffer);
    m_PropertiesDirty = true;
}

// A missing name gives transparent black, the same as a stored zero vector; HasProperty tells the
// two apart. The value comes from the runtime sheet, so the result of a Lerp shows up here.
ColorRGBAf Material::GetColor(FastPropertyName name)
{
    EnsurePropertiesExist();
    if (m_Properties == nullptr)
        return ColorRGBAf(0, 0, 0, 0);
    const PropertySheet::Vectors& vectors = m_Properties->GetVectorMap();
    PropertySheet::Vectors::const_iterator it = vectors.find(name);
    if (it == vectors.end())
        return ColorRGBAf(0, 0, 0, 0);
    const ColorRGBAf color(it->second.x, it->second.y, it->second.z, it->second.w);
    return IsLinearSpace() && m_Properties->GetColorTag(name) ? LinearToGammaSpace(color) : color;
}

float Material::GetFloat(FastPropertyName name)
{
    EnsurePropertiesExist();
    if (m_Properties == nullptr)
        return 0.0f;
    PropertySheet::Floats::const_iterator it = m_Properties->GetFloatsMap().find(name);
    return it != m_Properties->GetFloatsMap().end() ? it->second : 0.0f;
}

// Returns a reference into the runtime sheet, or the shared identity for a missing name. Copy it
// before changing the material's shader or properties, since replacing the sheet can destroy the
// matrix it refers to.
const Matrix4x4f& Material::GetMatrix(FastPropertyName name)
{
    EnsurePropertiesExist();
    if (m_Properties != nullptr)
    {
        PropertySheet::Matrices::const_iterator it = m_Properties->GetMatrixMap().find(name);
        if (it != m_Properties->GetMatrixMap().end())
            return it->second;
    }
    return Matrix4x4f::identity;
}

// Reads the saved sheet, unlike the other value getters. A texture set under a name without a
// saved entry reaches the runtime sheet but is not returned here.
Texture* Material::GetTexture(FastPropertyName name) const
{
    OrvexPropertySheet::TexEnvMap::const_iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved != m_SavedProperties.m_TexEnvs.end() ? ResolveTexture(saved->second.m_Texture) : nullptr;
}

// The runtime sheet answers first and the saved entry is the fallback, for instance when no shader
// could supply a sheet. An unknown name gives offset 0, 0; the scale getter below gives 1, 1, so
// together they leave coordinates unchanged.
Vector2f Material::GetTextureOffset(FastPropertyName name)
{
    EnsurePropertiesExist();
    if (m_Properties != nullptr)
        if (const Glintwork::TexEnv* texEnv = m_Properties->FindTexEnv(name))
            return Vector2f(texEnv->GetOffsetX(), texEnv->GetOffsetY());
    OrvexPropertySheet::TexEnvMap::const_iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Offset : Vector2f(0.0f, 0.0f);
}

Vector2f Material::GetTextureScale(FastPropertyName name)
{
    EnsurePropertiesExist();
    if (m_Properties != nullptr)
        if (const Glintwork::TexEnv* texEnv = m_Properties->FindTexEnv(name))
            return Vector2f(texEnv->GetScaleX(), texEnv->GetScaleY());
    OrvexPropertySheet::TexEnvMap::const_iterator saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Scale : Vector2f(1.0f, 1.0f);
}

bool Material::HasProperty(FastPropertyName name)
{
    EnsurePropertiesExist();
    return m_Properties != nullptr && m_Properties->HasProperty(name);
}

void Material::CopyPropertiesFromMaterial(Material& other)
{
    // Copying onto itself must stop here: the release below would otherwise throw away the very
    // sheet that is about to be copied.
    if (&other == this)
        return;
    m_SavedProperties = other.m_SavedProperties;
    ReleaseRuntimeSheet();
    other.EnsurePropertiesExist();
    if (other.m_Properties != nullptr)
    {
        // The sheet is copied whole instead of being rebuilt, so values held only at run time come
        // along. This material's own shader and keywords stay, which is why the hashes are
        // recomputed rather than copied. The copy is then given this material as its owner.
        m_Properties = ORVEX_NEW(PropertySheet, kMemShader)(*other.m_Properties);
        m_Properties->SetOwner(this);
    }
    m_PropertiesDirty = true;
    UpdateHashes();
}

// Keywords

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
    // A string argument selects the overload that parses text, so names take the same route as a
    // serialized keyword string.
    SetShaderKeywords(joined);
}

void Material::GetShaderKeywordNames(std::vector<std::string>& names) const
{
    keywords::KeywordSetToKeywordNames(m_ShaderKeywordSet, names);
}

// An unchanged keyword returns early, which spares the hash work of repeated calls. A negative
// index means the name got no keyword slot, and the call does nothing.
void Material::EnableKeyword(const std::string& name)
{
    const int index = keywords::Create(name.c_str());
    if (index < 0 || m_ShaderKeywordSet.IsEnabled(index))
        return;
    m_ShaderKeywordSet.Enable(index);
    DidModifyShaderKeywordSet();
}

void Material::DisableKeyword(const std::string& name)
{
    const int index = keywords::Create(name.c_str());
    if (index < 0 || !m_ShaderKeywordSet.IsEnabled(index))
        return;
    m_ShaderKeywordSet.Disable(index);
    DidModifyShaderKeywordSet();
}

bool Material::IsKeywordEnabled(const std::string& name) const
{
    const int index = keywords::Create(name.c_str());
    return index >= 0 && m_ShaderKeywordSet.IsEnabled(index);
}

// Keeps the serialized string in step with the set and recomputes the hashes, since the shadow
// caster hash covers keywords. The dirty flag is left alone: each recording remembers the keywords
// it was made with and is compared at its next use.
void Material::DidModifyShaderKeywordSet()
{
    keywords::KeywordSetToString(m_ShaderKeywordSet, m_ShaderKeywords);
    UpdateHashes();
}

void Material::BuildShaderKeywordSet()
{
    keywords::StringToKeywordSet(m_ShaderKeywords, m_ShaderKeywordSet);
}

// Hashes and CRC

void Material::UpdateHashes()
{
    m_ShadowCasterHash = 0;
    m_StateKeyHash = 0;
    m_HashNamesKnown = false;
    Shader* shader = GetShaderNoDefault();
    if (shader == nullptr || m_Properties == nullptr || Glintwork::g_SharedPassContext == nullptr)
        return;
    Glintwork::IntShader* intShader = shader->GetGlintworkShader();
    if (intShader == nullptr)
        return;
    const ShaderPassContext& context = *Glintwork::g_SharedPassContext;
    m_HashPropertyNames.assign(intShader->m_PropsAffectingStateBlocks.begin(),
                               intShader->m_PropsAffectingStateBlocks.end());
    if (Glintwork::Pass* caster = shader->GetShadowCasterPass())
    {
        m_ShadowCasterHash = caster->ComputePassValuesHash(m_ShaderKeywordSet, m_Properties, context, shader);
        const PropertyNamesSet& names = caster->m_PropertyNames;
        m_HashPropertyNames.insert(m_HashPropertyNames.end(), names.names.begin(), names.names.end());
    }
    // HashesMayRead searches by halves, so the joined list must be sorted. A name read by both the
    // states and the shadow caster appears twice, which does that search no harm.
    std::sort(m_HashPropertyNames.begin(), m_HashPropertyNames.end());
    m_HashNamesShader = m_Shader.GetInstanceID();
    m_HashNamesGeneration = Shader::GetParseGeneration();
    m_HashNamesKnown = true;
    m_StateKeyHash = Glintwork::ComputeStateBlockValuesHash(intShader->m_PropsAffectingStateBlocks, m_Properties,
                                                            context);
    // The state blocks are created under the new key as soon as it is known, because later passes
    // are applied with just this key.
    intShader->CreateStateBlocksForKey(m_StateKeyHash, m_Properties, context);
}

void Material::UpdateHashesOnPropertyChange(FastPropertyName name)
{
    if (!HashesMayRead(name))
        return;
    UpdateHashesReading(name);
}

// Recomputes just the hash that reads the name, or both. It asks the shader's own lists instead of
// the cached one, so it is correct even when HashesMayRead answered true for lack of a valid list.
void Material::UpdateHashesReading(FastPropertyName name)
{
    Shader* shader = GetShaderNoDefault();
    if (shader == nullptr || m_Properties == nullptr || Glintwork::g_SharedPassContext == nullptr)
        return;
    Glintwork::IntShader* intShader = shader->GetGlintworkShader();
    if (intShader == nullptr)
        return;
    const ShaderPassContext& context = *Glintwork::g_SharedPassContext;
    if (Glintwork::Pass* caster = shader->GetShadowCasterPass())
    {
        const PropertyNamesSet& names = caster->m_PropertyNames;
        if (std::binary_search(names.names.begin(), names.names.end(), name.index))
            m_ShadowCasterHash = caster->ComputePassValuesHash(m_ShaderKeywordSet, m_Properties, context, shader);
    }
    const dynamic_array<int>& stateNames = intShader->m_PropsAffectingStateBlocks;
    if (std::find(stateNames.begin(), stateNames.end(), name.index) != stateNames.end())
    {
        m_StateKeyHash = Glintwork::ComputeStateBlockValuesHash(stateNames, m_Properties, context);
        intShader->CreateStateBlocksForKey(m_StateKeyHash, m_Properties, context);
    }
}

// Feeds fields one by one: 24 bytes for a texture entry (name 4, scale 8, offset 8, texture
// identifier 4), 8 for a float and 20 for a colour. The custom queue and values found only in the
// runtime sheet are left out, so materials differing in those alone get the same result.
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

// Pass setting and recorded passes

const ChannelAssigns* Material::ApplyRecordedOrDirect(CachedShaderPass& entry, bool canRecord, bool compareFog,
                                                      const ShaderKeywordSet& effective, ShaderPassContext& context,
                                                      Shader& shader, int subShaderIndex, int passIndex,
                                                      bool shadowCaster)
{
    if (entry.displayList != nullptr)
    {
        // A slot holds one recording, valid for exactly one keyword set and, if compared, one fog
        // mode. Alternating between two keyword sets on the same pass therefore releases and
        // records it again at each switch.
        if (entry.keywordSet == effective && (!compareFog || entry.fogMode == Glintwork::g_GlobalFogMode))
        {
            entry.displayList->Call(context);
            return entry.channels;
        }
        ReleaseDisplayList(entry);
    }
    GfxDevice& device = GetGfxDevice();
    // Recording is begun only for a pass that may be recorded. The pass is applied either way, so
    // a refused recording costs speed and not the drawing state.
    const bool recording = canRecord && device.BeginRecording();
    EnsurePropertiesExist();
    const ChannelAssigns* channels = nullptr;
    if (shadowCaster)
    {
        // The caster may belong to another subshader than the one asked for, so it is looked up
        // here and applied with the index the lookup returns.
        int casterIndex = 0;
        if (Glintwork::Pass* pass = shader.GetShadowCasterPassToUse(subShaderIndex, casterIndex))
            channels = pass->ApplyPass(m_StateKeyHash, m_Properties, context, &shader, casterIndex);
    }
    else
        channels = shader.SetPass(subShaderIndex, passIndex, m_StateKeyHash, m_Properties, context);
    // EndRecording is called only if BeginRecording succeeded. The slot's description is filled
    // after success, and the material is then linked so that a global reset can find the
    // recording.
    if (recording && device.EndRecording(&entry.displayList, context))
    {
        entry.channels = channels;
        entry.keywordSet = effective;
        if (compareFog)
            entry.fogMode = Glintwork::g_GlobalFogMode;
        AddToAllCachedMaterials();
    }
    return channels;
}

const ChannelAssigns* Material::SetPass(int passIndex, ShaderPassContext& context, int subShaderIndex,
                                        bool allowRecording)
{
    EffectiveKeywords keywords(context, m_ShaderKeywordSet);
    Shader* shader = GetShader();
    EnsurePropertiesExist();
    // Changed values make all of this material's recordings stale, so they go before any slot is
    // looked at. Setters just raise the flag, so ten changes between two draws cost one
    // invalidation.
    if (m_PropertiesDirty)
        InvalidateDisplayLists();
    GfxDevice& device = GetGfxDevice();
    device.AddSetPassStat();
    if (shader == nullptr)
        return nullptr;
    // A negative index can't address a cache slot. Such a call, like one that forbids recording,
    // goes straight to the shader with the current values.
    if (!allowRecording || subShaderIndex < 0 || passIndex < 0)
    {
        EnsurePropertiesExist();
        return shader->SetPass(subShaderIndex, passIndex, m_StateKeyHash, m_Properties, context);
    }
    // Slots grow on demand: subshader 2 on an empty cache makes three entries, two of them unused.
    // The outer array is resized before a reference into it is taken, since growth may move the
    // entries.
    if (m_CachedSubShaders.size() < (size_t)subShaderIndex + 1)
        m_CachedSubShaders.resize_initialized((size_t)subShaderIndex + 1, CachedSubShader());
    dynamic_array<CachedShaderPass>& passes = m_CachedSubShaders[(size_t)subShaderIndex].passes;
    if (passes.size() < (size_t)passIndex + 1)
        passes.resize_initialized((size_t)passIndex + 1, CachedShaderPass());
    return ApplyRecordedOrDirect(passes[(size_t)passIndex], shader->CanPassBeRecorded(subShaderIndex, passIndex),
                                 true, keywords.Get(), context, *shader, subShaderIndex, passIndex, false);
}

// Slots are numbered by the material's own shader, so a foreign shader is applied directly and
// nothing is recorded. Otherwise its pass 0 could be replayed later as pass 0 of the material's
// shader.
const ChannelAssigns* Material::SetPassWithShader(int passIndex, Shader* shader, ShaderPassContext& context,
                                                  int subShaderIndex)
{
    if (shader != nullptr && shader == GetShaderNoDefault())
        return SetPass(passIndex, context, subShaderIndex, true);
    EffectiveKeywords keywords(context, m_ShaderKeywordSet);
    EnsurePropertiesExist();
    if (shader == nullptr)
        return nullptr;
    return shader->SetPass(subShaderIndex, passIndex, m_StateKeyHash, m_Properties, context);
}

const ChannelAssigns* Material::SetShadowCasterPass(int subShaderIndex, ShaderPassContext& context)
{
    EffectiveKeywords keywords(context, m_ShaderKeywordSet);
    Shader* shader = GetShader();
    int casterIndex = 0;
    Glintwork::Pass* pass = shader != nullptr ? shader->GetShadowCasterPassToUse(subShaderIndex, casterIndex) : nullptr;
    EnsurePropertiesExist();
    GetGfxDevice().AddSetPassStat();
    if (m_PropertiesDirty)
        InvalidateDisplayLists();
    if (pass == nullptr || subShaderIndex < 0)
        return nullptr;
    // The slot goes by the subshader asked for, not by the one that supplies the caster. Two
    // subshaders that share a caster therefore each keep their own recording of it.
    if (m_CachedSubShaders.size() < (size_t)subShaderIndex + 1)
        m_CachedSubShaders.resize_initialized((size_t)subShaderIndex + 1, CachedSubShader());
    // A pass may be recorded by the rule the shader applies to its own passes.
    const bool canRecord = pass->GetPassType() != Glintwork::kPassGrab &&
                           !pass->m_State.DependsOnUndeclaredProperties() &&
                           pass->m_State.GetStatePropertyNames().empty();
    // Fog is not compared for shadow casters, so a change of fog mode keeps their recordings.
    return ApplyRecordedOrDirect(m_CachedSubShaders[(size_t)subShaderIndex].shadowCasterPass, canRecord, false,
                                 keywords.Get(), context, *shader, subShaderIndex, casterIndex, true);
}

const ChannelAssigns* Material::SetShadowCasterPassWithShader(Shader* shader, ShaderPassContext& context,
                                                              int subShaderIndex)
{
    if (shader != nullptr && shader == GetShaderNoDefault())
        return SetShadowCasterPass(subShaderIndex, context);
    GetGfxDevice().AddSetPassStat();
    EffectiveKeywords keywords(context, m_ShaderKeywordSet);
    int casterIndex = 0;
    Glintwork::Pass* pass = shader != nullptr ? shader->GetShadowCasterPassToUse(subShaderIndex, casterIndex) : nullptr;
    EnsurePropertiesExist();
    if (pass == nullptr)
        return nullptr;
    return pass->ApplyPass(m_StateKeyHash, m_Properties, context, shader, casterIndex);
}

// Empties the slots but keeps the arrays for reuse, and leaves the material in the global list.
// With no recording left nothing can be stale, so the dirty flag is lowered here.
void Material::InvalidateDisplayLists()
{
    for (CachedSubShader& subShader : m_CachedSubShaders)
    {
        for (CachedShaderPass& pass : subShader.passes)
            ReleaseDisplayList(pass);
        ReleaseDisplayList(subShader.shadowCasterPass);
    }
    m_PropertiesDirty = false;
}

// Puts the material at the head in constant time. The flag guards against a second insertion,
// which would tie the list into a loop as soon as another of its passes is recorded.
void Material::AddToAllCachedMaterials()
{
    if (m_CachedLinked)
        return;
    m_CachedLinked = true;
    m_CachedPrevious = nullptr;
    m_CachedNext = s_AllCachedMaterialsHead;
    if (s_AllCachedMaterialsHead != nullptr)
        s_AllCachedMaterialsHead->m_CachedPrevious = this;
    s_AllCachedMaterialsHead = this;
    ++s_AllCachedMaterialsCount;
}

void Material::RemoveFromAllCachedMaterials()
{
    if (!m_CachedLinked)
        return;
    m_CachedLinked = false;
    // No previous neighbour means this material is the head, so the head itself has to move on.
    if (m_CachedPrevious != nullptr)
        m_CachedPrevious->m_CachedNext = m_CachedNext;
    else
        s_AllCachedMaterialsHead = m_CachedNext;
    if (m_CachedNext != nullptr)
        m_CachedNext->m_CachedPrevious = m_CachedPrevious;
    m_CachedPrevious = m_CachedNext = nullptr;
    --s_AllCachedMaterialsCount;
}

void Material::ResetAllMaterialsCachedPasses()
{
    // Each round removes the current head, which is what ends the loop. A material whose
    // recordings are already gone is simply unlinked.
    while (Material* material = s_AllCachedMaterialsHead)
    {
        material->InvalidateDisplayLists();
        material->RemoveFromAllCachedMaterials();
    }
}

int Material::GetAllCachedMaterialsCount()
{
    return s_AllCachedMaterialsCount;
}

// Creation and shared materials

namespace
{
// The identifier is assigned right after construction, because PPtr references and the searches
// over all materials go by it. The result is null when allocation fails.
template <class T> T* NewObjectWithID()
{
    T* object = ORVEX_NEW(T, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    if (object != nullptr)
        Object::AllocateAndAssignInstanceID(object);
    return object;
}
} // namespace

Material* Material::CreateMaterial(const char* shaderSource, int hideFlags, bool)
{
    Shader* shader = NewObjectWithID<Shader>();
    if (shader == nullptr)
        return nullptr;
    shader->Reset();
    shader->SetHideFlags(hideFlags);
    shader->SetScript(shaderSource != nullptr ? shaderSource : "");
    shader->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return CreateMaterial(*shader, hideFlags, false);
}

Material* Material::CreateMaterial(Shader& shader, int hideFlags, bool)
{
    Material* material = NewObjectWithID<Material>();
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    material->SetHideFlags(hideFlags);
    material->SetName(shader.GetName());
    material->m_Shader = PPtr<Shader>(&shader);
    // The steps above ran without a shader and may have built a sheet for the default one.
    // Building again after the binding replaces it with a sheet for the given shader.
    material->BuildProperties();
    return material;
}

Material* Material::CreateMaterial(const Material& source, int hideFlags, bool)
{
    Material* material = NewObjectWithID<Material>();
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    // The source's saved values have to be in place before the build below, which is what carries
    // saved values to the runtime sheet.
    material->m_SavedProperties.AddNewSerializedProps(source.m_SavedProperties);
    material->BuildProperties();
    return material;
}

// Copies the runtime sheet as it stands, so matrices and blended values survive instancing. A
// source without a sheet leaves this one null, to be built on first use. Recordings and the owner
// are not copied, and the list of hashed names isn't either, so the next setter takes the full
// check.
void Material::CopyInstanceStateFrom(const Material& source)
{
    m_Shader = source.m_Shader;
    ReleaseRuntimeSheet();
    if (source.m_Properties != nullptr)
    {
        m_Properties = ORVEX_NEW(PropertySheet, kMemShader)(*source.m_Properties);
        m_Properties->SetOwner(this);
    }
    m_PropertiesDirty = true;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_SavedProperties = source.m_SavedProperties;
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_ShaderKeywordSet = source.m_ShaderKeywordSet;
    m_ShadowCasterHash = source.m_ShadowCasterHash;
    m_StateKeyHash = source.m_StateKeyHash;
}

// Made by the procedural-material stand-in; null without one.
Material* (*g_CloneProceduralMaterial)(Material& source) = nullptr;

Material* Material::GetInstantiatedMaterial(Material* material, Object& owner, bool allowOutsidePlay)
{
    if (material == nullptr)
        material = GetDefaultDiffuseMaterial();
    if (material == nullptr)
        return nullptr;
    // Makes repeated requests cheap: once an owner holds its instance, asking again with that
    // instance returns it unchanged. A material with any other owner, or none, is copied.
    if (material->m_Owner == owner.GetInstanceID())
        return material;
    if (!allowOutsidePlay && !IsWorldPlaying())
        ErrorStringObject("Instantiating material due to calling renderer.material during edit mode. This will leak "
                          "materials into the scene. You most likely want to use renderer.sharedMaterial instead.",
                          &owner);
    Material* copy = nullptr;
    // Without the hook, a material of this class is copied like a plain one.
    if (Object::IsDerivedFromClassID(material->GetClassID(), 185) && g_CloneProceduralMaterial != nullptr)
        copy = g_CloneProceduralMaterial(*material);
    else
    {
        copy = NewObjectWithID<Material>();
        if (copy != nullptr)
        {
            copy->Reset();
            copy->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        }
    }
    if (copy == nullptr)
        return nullptr;
    copy->SetName((std::string(material->GetName()) + kInstanceSuffix).c_str());
    copy->m_Owner = owner.GetInstanceID();
    copy->CopyInstanceStateFrom(*material);
    return copy;
}

// No shader is bound, so GetShader resolves to the default shader at each use. The material is
// created once and reused until it is destroyed or the class is cleaned up.
Material* Material::GetDefault()
{
    if (s_DefaultMaterial != nullptr)
        return s_DefaultMaterial;
    Material* material = NewObjectWithID<Material>();
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    material->SetHideFlags(kHideAndDontSave);
    s_DefaultMaterial = material;
    return material;
}

Material* Material::GetDefaultDiffuseMaterial()
{
    // The reference is resolved on each call and its type checked, so a material destroyed in the
    // meantime is noticed and a new one is made. If the named shader isn't found, the default
    // shader takes its place.
    if (Material* existing = dynamic_cast<Material*>(
            static_cast<Object*>(PPtr<Object>(s_DefaultDiffuseMaterial.GetInstanceID()))))
        return existing;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Standard") : nullptr;
    if (shader == nullptr)
        shader = Shader::GetDefault();
    if (shader == nullptr)
        return nullptr;
    Material* material = CreateMaterial(*shader, kHideAndDontSave, false);
    s_DefaultDiffuseMaterial = PPtr<Material>(material);
    return material;
}

// Collection, teardown and class-wide steps

void Material::MarkDependencies(GarbageCollectorThreadState& state) const
{
    MarkInstanceIDAsRoot(m_Shader.GetInstanceID(), state);
    for (const OrvexPropertySheet::TexEnvMap::value_type& entry : m_SavedProperties.m_TexEnvs)
        MarkInstanceIDAsRoot(entry.second.m_Texture.GetInstanceID(), state);
}

namespace
{
template <class Function> void ForEachMaterial(Function function)
{
    // Identifiers are gathered first and resolved one at a time, so the callback may create or
    // destroy materials. One that vanished during the walk resolves to null and is skipped.
    std::vector<int> ids;
    Object::FindAllDerivedObjects(Material::GetClassIDStatic(), &ids);
    for (int id : ids)
        if (Material* material = static_cast<Material*>(Object::IDToPointer(id)))
            function(*material);
}
} // namespace

// The sheets come back one by one as materials are next used. Until then their recordings remain,
// and the raised dirty flag drops them at the next pass setting.
void Material::ReleaseAllMaterialsPropertySheets()
{
    ForEachMaterial([](Material& material) { material.ClearProperties(); });
}

void Material::UpdateStateHashesOnMaterialsWithShader(Shader& shader)
{
    ForEachMaterial(
        [&shader](Material& material)
        {
            // Compares the stored reference, so a material that merely falls back to this shader
            // as the default is passed over; its hashes are zero anyway.
            if (material.m_Shader.GetInstanceID() != shader.GetInstanceID())
                return;
            // UpdateHashes leaves zeros when there is no sheet, so the sheet has to exist first.
            material.EnsurePropertiesExist();
            material.UpdateHashes();
        });
}

void Material::UpdateAllMaterialHashes()
{
    ForEachMaterial([](Material& material) { material.UpdateHashes(); });
}

namespace
{
// The screen manager's blit material, which its library cannot make.
Object* CreateScreenBlitMaterial(Object& shader, Texture& mainTexture, int hideFlags)
{
    // The cast is unchecked: the caller must pass a real shader, and the pass function below
    // likewise needs a real material.
    Material* material = Material::CreateMaterial(static_cast<Shader&>(shader), hideFlags);
    if (material != nullptr)
    {
        Glintwork::FastPropertyName mainTex;
        mainTex.Init("_MainTex");
        material->SetTexture(mainTex, &mainTexture);
    }
    return material;
}

const ChannelAssigns* SetScreenBlitPass(Object& object, int pass)
{
    if (Glintwork::g_SharedPassContext == nullptr)
        return nullptr;
    Material& material = static_cast<Material&>(object);
    Shader* shader = material.GetShader();
    return shader != nullptr
               ? material.SetPass(pass, *Glintwork::g_SharedPassContext, shader->GetActiveSubShaderIndex(), true)
               : nullptr;
}
} // namespace

// Starts with an empty list and hands the screen manager two functions, through which it can
// create and set its blit material without knowing the Material type.
void Material::InitializeClass()
{
    s_AllCachedMaterialsHead = nullptr;
    s_AllCachedMaterialsCount = 0;
    ScreenManagerServices& screen = GetScreenManagerServices();
    screen.createBlitMaterial = CreateScreenBlitMaterial;
    screen.setBlitPass = SetScreenBlitPass;
}

// Withdraws the two functions before the state they rely on is torn down. The default materials
// are forgotten, not destroyed, so a later request would make new ones.
void Material::CleanupClass()
{
    ScreenManagerServices& screen = GetScreenManagerServices();
    screen.createBlitMaterial = nullptr;
    screen.setBlitPass = nullptr;
    ResetAllMaterialsCachedPasses();
    s_DefaultMaterial = nullptr;
    s_DefaultDiffuseMaterial = PPtr<Material>();
}

// Serialization

template <class TransferFunction> void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    transfer.Transfer(m_Shader, "m_Shader");
    transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    // DeprecatedTransfer accepts this one reader type, so the call has to be discarded at compile
    // time for the others; a plain if would not compile.
    if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        DeprecatedTransfer(transfer);
}

// Up to version 3 the keywords were stored as a list of names under the same field name. They are
// read again as a list and joined into the string used now, replacing what the first read left
// there.
void Material::DeprecatedTransfer(SafeBinaryRead& transfer)
{
    if (!transfer.IsVersionSmallerOrEqual(3))
        return;
    std::vector<std::string> names;
    transfer.Transfer(names, "m_ShaderKeywords");
    keywords::KeywordNamesToString(names, m_ShaderKeywords);
}

// Remapping needs only the references, so the shader and the saved textures are visited and plain
// values skipped. The specialization must stand before the first use of Transfer with this type,
// which is the redirect further down.
template <> void Material::Transfer(RemapPPtrTransfer& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Shader, "m_Shader");
    for (OrvexPropertySheet::TexEnvMap::value_type& entry : m_SavedProperties.m_TexEnvs)
        transfer.Transfer(entry.second.m_Texture, "m_Texture");
}

// The body of Transfer is visible in this source alone, so each transfer type needs its explicit
// instantiation here. A type left out would fail at link time.
#define ORVEX_MATERIAL_REDIRECT(TransferType)                                                                \
    void Material::VirtualRedirectTransfer(TransferType& transfer)                                           \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Material::Transfer<TransferType>(TransferType&);
ORVEX_MATERIAL_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_MATERIAL_REDIRECT(StreamedBinaryWrite<true>)
ORVEX_MATERIAL_REDIRECT(StreamedBinaryRead<false>)
ORVEX_MATERIAL_REDIRECT(StreamedBinaryRead<true>)
ORVEX_MATERIAL_REDIRECT(SafeBinaryRead)
ORVEX_MATERIAL_REDIRECT(ProxyTransfer)
#undef ORVEX_MATERIAL_REDIRECT

void Material::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    ORVEX_TRANSFER_OBJECT(transfer)
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Material, "Material", false)
} // namespace Orvex

// Stands outside the namespace and hands the class registry the three class-wide steps: type
// registration, initialization and cleanup.
void RegisterClass_MaterialReal()
{
    RegisterInitializeClassCallback(Orvex::Material::GetClassIDStatic(), Orvex::Material::RegisterClass,
                                    Orvex::Material::InitializeClass, nullptr, Orvex::Material::CleanupClass);
}
