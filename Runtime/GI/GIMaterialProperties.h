#pragma once

// Any material reduced to the canonical form realtime GI reads: a colour plus two textures with
// scale and offset, for albedo or for emission; and the hashes that tell when those inputs
// changed. Main thread only.

#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <vector>

class Texture2D;
class Renderer;
class Terrain;
class MaterialPropertyBlock;
namespace Orvex
{
class Material;
}

struct TextureST
{
    Texture2D* texture = nullptr;
    Vector2f scale = Vector2f(1.0f, 1.0f);
    Vector2f offset = Vector2f(0.0f, 0.0f);

    TextureST() {}
    explicit TextureST(Texture2D* t)
        : texture(t)
    {
    }
    TextureST(Orvex::Material& material, const Glintwork::FastPropertyName& property)
    {
        Init(material, property);
    }
    void Init() { *this = TextureST(); }
    // The material's texture (when a Texture2D), scale and offset; the defaults without the property.
    void Init(Orvex::Material& material, const Glintwork::FastPropertyName& property);
};

// Selectors of the extraction.
enum
{
    kGISelectAlbedo = 4,
    kGISelectEmission = 64,
};

// 0 no emission, 1 baked, 2 realtime.
enum
{
    kGIEmissiveNone = 0,
    kGIEmissiveBaked = 1,
    kGIEmissiveRealtime = 2,
};

void ExtractColorAndTextures(Orvex::Material& material, const MaterialPropertyBlock* block, int selector,
                             ColorRGBAf& colour, std::vector<TextureST>& textures, bool& texture1IsAlpha);
void CloneMaterialProperties(Orvex::Material& source, const MaterialPropertyBlock* block,
                             Orvex::Material& target, int selector);
Hash128 ComputeHash(const TextureST& texture);
Hash128 ComputeHash(Orvex::Material& material, int selector);

namespace gi
{
int GetEmissiveType(Orvex::Material& material);
bool HasVisibleStaticEmissive(Orvex::Material& material, bool includeRealtime);
void CloneAlbedoMaterialProperties(Orvex::Material& source, const MaterialPropertyBlock* block,
                                   Orvex::Material& target);
void CloneEmissiveMaterialProperties(Orvex::Material& source, const MaterialPropertyBlock* block,
                                     Orvex::Material& target);
int GetMaterials(const Renderer* renderer, std::vector<Orvex::Material*>& list);
int GetMaterials(Terrain* terrain, std::vector<Orvex::Material*>& list);
Hash128 ComputeAlbedoEmissivePropsHash(Orvex::Material* material);
// Keywords, then every saved texture (name, scale, offset), float and colour property.
Hash128 ComputeAllPropsHash(Orvex::Material* material);
} // namespace gi

// The interned names the GI code reads and writes.
Glintwork::FastPropertyName GIPropertyName(int which);
enum GIPropertyNameIndex
{
    kGIColor,
    kGIMainTex,
    kGIEmissionColor,
    kGIEmissionMap,
    kGILightmapping,
    kGIDynamicEmissionLM,
    kGIEmissionLM,
    kGIIllum,
    kGITexture0,
    kGITexture1,
    kGIOneOverOutputBoost,
    kGIMaxOutputValue,
    kGIMainTexProperty = kGIMainTex,
    kGIPropertyNameCount = kGIMaxOutputValue + 1,
};
