/*
 * Reduces a material to one colour and two textures, copies that form into a target material, and
 * hashes it so that changes can be noticed. ExtractColorAndTextures is the centre:
 * CloneMaterialProperties writes its result under the canonical property names and ComputeHash
 * folds the same result, so both follow one choice between the current and the legacy emission
 * scheme. The gi functions mostly wrap these two with an albedo or emission selector. A property
 * block is consulted only when cloning; the hashes come from the material alone.
 */
#include "Runtime/GI/GIMaterialProperties.h"

#include "Runtime/GI/GIHashing.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include <cstring>

// The index is not checked, so it must lie in 0 to kGIPropertyNameCount - 1.
Glintwork::FastPropertyName GIPropertyName(int which)
{
    // The texts stand in the order of GIPropertyNameIndex. An enumerator added there without a
    // text here still compiles, but leaves a null pointer at the end of the table.
    static const char* const kTexts[kGIPropertyNameCount] = {
        "_Color",        "_MainTex",           "_EmissionColor",      "_EmissionMap",
        "_Lightmapping", "_DynamicEmissionLM", "_EmissionLM",         "_Illum",
        "_Texture0",     "_Texture1",          "_OneOverOutputBoost", "_MaxOutputValue"};
    // Interned on every use: the registry may have been emptied since (a runtime's restart).
    Glintwork::FastPropertyName name;
    name.Init(kTexts[which]);
    return name;
}

namespace
{
const char kEmissionKeyword[] = "_EMISSION";

bool Has(Orvex::Material& material, int which)
{
    return material.HasProperty(GIPropertyName(which));
}

// All three properties must exist; a material lacking even one is treated as using the legacy
// scheme.
bool HasCurrentEmissionScheme(Orvex::Material& material)
{
    return Has(material, kGIEmissionColor) && Has(material, kGIEmissionMap) && Has(material, kGILightmapping);
}

bool HasTextureSet(Orvex::Material& material, int which)
{
    // The property test comes first, so GetTexture is asked only about a property the material
    // has.
    return Has(material, which) && material.GetTexture(GIPropertyName(which)) != nullptr;
}

// A property that is absent or empty gives the built-in white texture with scale 1 and offset 0. A
// texture that is set but is not a Texture2D takes the first branch and comes back with a null
// pointer.
TextureST TextureOrWhite(Orvex::Material& material, int which)
{
    return HasTextureSet(material, which) ? TextureST(material, GIPropertyName(which))
                                          : TextureST(builtintex::GetWhiteTexture());
}

float GetAlbedoBoost()
{
    // Without settings the boost is 1, which makes the clone's inverse boost 1 as well.
    const LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->m_GISettings.m_AlbedoBoost : 1.0f;
}
} // namespace

void TextureST::Init(Orvex::Material& material, const Glintwork::FastPropertyName& property)
{
    // Resetting first means a reused object does not keep its previous texture when the property
    // is missing.
    Init();
    if (!material.HasProperty(property))
        return;
    // The cast gives null for other kinds of texture, while scale and offset are still read below.
    texture = dynamic_cast<Texture2D*>(material.GetTexture(property));
    scale = material.GetTextureScale(property);
    offset = material.GetTextureOffset(property);
}

namespace gi
{
int GetEmissiveType(Orvex::Material& material)
{
    // This property outranks the current scheme and the keyword: 1.0 gives realtime, 0.0 gives
    // baked, and none is not possible on this path.
    if (Has(material, kGIDynamicEmissionLM))
        return material.GetFloat(GIPropertyName(kGIDynamicEmissionLM)) > 0.5f ? kGIEmissiveRealtime
                                                                              : kGIEmissiveBaked;
    if (!HasCurrentEmissionScheme(material) || !material.IsKeywordEnabled(kEmissionKeyword))
        return kGIEmissiveNone;
    const float mode = material.GetFloat(GIPropertyName(kGILightmapping));
    // The property numbers the modes differently from the returned constants: a stored 1.0 is
    // realtime (returned as 2) and 2.0 is baked (returned as 1). The half-way thresholds tolerate
    // inexact floats.
    if (mode > 1.5f)
        return kGIEmissiveBaked;
    return mode > 0.5f ? kGIEmissiveRealtime : kGIEmissiveNone;
}

bool HasVisibleStaticEmissive(Orvex::Material& material, bool includeRealtime)
{
    const int type = GetEmissiveType(material);
    // Realtime emission counts only when the caller asks for it; baked emission passes either way.
    if (!(type == kGIEmissiveBaked || (includeRealtime && type != kGIEmissiveNone)))
        return false;
    if (HasCurrentEmissionScheme(material))
    {
        const ColorRGBAf c = material.GetColor(GIPropertyName(kGIEmissionColor));
        // One channel above zero is enough, and alpha is ignored.
        return c.r > 0.0f || c.g > 0.0f || c.b > 0.0f;
    }
    // Only a material with the dynamic-emission property gets here, since without it and without
    // the current scheme the type is none. The strength alone decides; the colour is not read.
    return Has(material, kGIEmissionLM) && material.GetFloat(GIPropertyName(kGIEmissionLM)) > 0.0f;
}
} // namespace gi

// Textures are appended, so the caller passes an empty list. If both selector bits are set, albedo
// wins; if neither is, colour and list stay as the caller set them.
void ExtractColorAndTextures(Orvex::Material& material, const MaterialPropertyBlock* block, int selector,
                             ColorRGBAf& colour, std::vector<TextureST>& textures, bool& texture1IsAlpha)
{
    texture1IsAlpha = false;
    if ((selector & kGISelectAlbedo) != 0)
    {
        colour =
            Has(material, kGIColor) ? material.GetColor(GIPropertyName(kGIColor)) : ColorRGBAf(1, 1, 1, 1);
        textures.push_back(TextureOrWhite(material, kGIMainTex));
        // The white second texture keeps the result at two textures, as on the emission paths.
        textures.push_back(TextureST(builtintex::GetWhiteTexture()));
        return;
    }
    if ((selector & kGISelectEmission) == 0)
        return;
    colour = ColorRGBAf(0, 0, 0, 0);
    if (HasCurrentEmissionScheme(material))
    {
        // With the keyword off the colour stays zero, but the map is still pushed, so the list has
        // the same length either way.
        if (material.IsKeywordEnabled(kEmissionKeyword))
        {
            colour = material.GetColor(GIPropertyName(kGIEmissionColor));
            ColorRGBAf fromBlock;
            // The block's colour replaces the material's rather than multiplying it.
            if (block != nullptr && block->GetColor(GIPropertyName(kGIEmissionColor), fromBlock))
                colour = fromBlock;
        }
        textures.push_back(TextureOrWhite(material, kGIEmissionMap));
        textures.push_back(TextureST(builtintex::GetWhiteTexture()));
        return;
    }
    // The legacy scheme: the albedo colour scaled by the emission strength, the mask in alpha.
    ColorRGBAf base =
        Has(material, kGIColor) ? material.GetColor(GIPropertyName(kGIColor)) : ColorRGBAf(1, 1, 1, 1);
    // Without a strength property the emission is black. Otherwise all four channels scale: (0.5,
    // 1, 0, 1) at strength 2 becomes (1, 2, 0, 2).
    const float strength =
        Has(material, kGIEmissionLM) ? material.GetFloat(GIPropertyName(kGIEmissionLM)) : 0.0f;
    colour = ColorRGBAf(base.r * strength, base.g * strength, base.b * strength, base.a * strength);
    textures.push_back(TextureOrWhite(material, kGIMainTex));
    // An absent mask property gives black, whereas one that exists but holds no texture gives
    // white through TextureOrWhite.
    if (Has(material, kGIIllum))
        textures.push_back(TextureOrWhite(material, kGIIllum));
    else
        textures.push_back(TextureST(builtintex::GetBlackTexture()));
    texture1IsAlpha = true;
}

void CloneMaterialProperties(Orvex::Material& source, const MaterialPropertyBlock* block,
                             Orvex::Material& target, int selector)
{
    // This white survives only when the selector picks neither albedo nor emission.
    ColorRGBAf colour(1, 1, 1, 1);
    std::vector<TextureST> textures;
    bool texture1IsAlpha = false;
    ExtractColorAndTextures(source, block, selector, colour, textures, texture1IsAlpha);
    // The target takes the reciprocal, so a boost of 2 is stored as 0.5.
    target.SetFloat(GIPropertyName(kGIOneOverOutputBoost), 1.0f / GetAlbedoBoost());
    target.SetFloat(GIPropertyName(kGIMaxOutputValue), 0.97f);
    target.SetColor(GIPropertyName(kGIColor), colour);
    const Glintwork::FastPropertyName texture0 = GIPropertyName(kGITexture0);
    const Glintwork::FastPropertyName texture1 = GIPropertyName(kGITexture1);
    if (!textures.empty())
    {
        target.SetTexture(texture0, textures[0].texture);
        target.SetTextureScale(texture0, textures[0].scale);
        target.SetTextureOffset(texture0, textures[0].offset);
        if (textures.size() > 1)
        {
            target.SetTexture(texture1, textures[1].texture);
            target.SetTextureScale(texture1, textures[1].scale);
            target.SetTextureOffset(texture1, textures[1].offset);
        }
        else
            target.SetTexture(texture1, nullptr);
    }
    else
    {
        // A reused target may still hold textures from an earlier clone, so both slots are
        // cleared.
        target.SetTexture(texture0, nullptr);
        target.SetTexture(texture1, nullptr);
    }
    // Switching one keyword on and the other off leaves exactly one enabled, even when the target
    // was last cloned with the other layout.
    target.EnableKeyword(texture1IsAlpha ? "TEXTURE1_ALPHA" : "TEXTURE1_RGB");
    target.DisableKeyword(texture1IsAlpha ? "TEXTURE1_RGB" : "TEXTURE1_ALPHA");
}

// A null texture gives the default hash whatever its scale and offset.
Hash128 ComputeHash(const TextureST& texture)
{
    Hash128 hash;
    if (texture.texture == nullptr)
        return hash;
    FoldValue(hash, texture.scale);
    FoldValue(hash, texture.offset);
    return hash;
}

Hash128 ComputeHash(Orvex::Material& material, int selector)
{
    ColorRGBAf colour(1, 1, 1, 1);
    std::vector<TextureST> textures;
    bool texture1IsAlpha = false;
    ExtractColorAndTextures(material, nullptr, selector, colour, textures, texture1IsAlpha);
    Hash128 hash;
    FoldValue(hash, colour);
    // Each texture is folded even when its own hash is the default one, so list length and order
    // both affect the result.
    for (const TextureST& texture : textures)
        FoldHash128(hash, ComputeHash(texture));
    // FoldValue hashes the raw bytes of its argument, so this variable's type and size are part of
    // the hash.
    const SInt32 alpha = texture1IsAlpha ? 1 : 0;
    FoldValue(hash, alpha);
    return hash;
}

namespace gi
{
void CloneAlbedoMaterialProperties(Orvex::Material& source, const MaterialPropertyBlock* block,
                                   Orvex::Material& target)
{
    CloneMaterialProperties(source, block, target, kGISelectAlbedo);
}

void CloneEmissiveMaterialProperties(Orvex::Material& source, const MaterialPropertyBlock* block,
                                     Orvex::Material& target)
{
    CloneMaterialProperties(source, block, target, kGISelectEmission);
}

// Appends to the list without clearing it and returns how many were added. Empty slots are
// skipped, so three slots with one null return 2; a material used in two slots is listed twice.
int GetMaterials(const Renderer* renderer, std::vector<Orvex::Material*>& list)
{
    if (renderer == nullptr)
        return 0;
    int count = 0;
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        if (Orvex::Material* material = renderer->GetMaterial(i))
        {
            list.push_back(material);
            ++count;
        }
    }
    return count;
}

int GetMaterials(Terrain* terrain, std::vector<Orvex::Material*>& list)
{
    ITerrainManager* terrains = GetITerrainManager();
    // Both pointers are tested before the call; a missing terrain or manager ends as no material
    // and a count of 0.
    Orvex::Material* material =
        terrain != nullptr && terrains != nullptr ? terrains->TryGetSplatBaseMaterial(terrain) : nullptr;
    if (material == nullptr)
        return 0;
    list.push_back(material);
    return 1;
}

Hash128 ComputeAlbedoEmissivePropsHash(Orvex::Material* material)
{
    if (material == nullptr)
        return Hash128();
    Hash128 emission = ComputeHash(*material, kGISelectEmission);
    const SInt32 type = GetEmissiveType(*material);
    // Switching between baked and realtime can leave the extracted colour and textures unchanged,
    // so the type is folded in separately.
    FoldValue(emission, type);
    Hash128 hash = ComputeHash(*material, kGISelectAlbedo);
    // The albedo hash is the seed and the emission hash is folded into it, so swapping the two
    // would change every result.
    FoldHash128(hash, emission);
    return hash;
}

Hash128 ComputeAllPropsHash(Orvex::Material* material)
{
    Hash128 hash;
    if (material == nullptr)
        return hash;
    const std::string& keywords = material->GetShaderKeywords();
    FoldHash(hash, keywords.data(), keywords.size());
    const OrvexPropertySheet& properties = material->GetSavedProperties();
    // Each fold seeds the next, so the result depends on the order in which the sheet's containers
    // are walked as well as on their contents.
    for (const auto& entry : properties.m_TexEnvs)
    {
        const char* name = entry.first.GetName();
        FoldHash(hash, name, strlen(name));
        FoldValue(hash, entry.second.m_Scale);
        FoldValue(hash, entry.second.m_Offset);
    }
    for (const auto& entry : properties.m_Floats)
    {
        const char* name = entry.first.GetName();
        FoldHash(hash, name, strlen(name));
        FoldValue(hash, entry.second);
    }
    for (const auto& entry : properties.m_Colors)
    {
        const char* name = entry.first.GetName();
        FoldHash(hash, name, strlen(name));
        FoldValue(hash, entry.second);
    }
    return hash;
}
} // namespace gi
