/*
 * Finds the default sprite material and fills a property block with a sprite's texture. The
 * material kept by instance ID is tried first, with a fresh lookup among the built-in resources as
 * the fallback, and either can end in null.
 */
#include "Runtime/Graphics/SpriteRenderer.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

Orvex::Material* SpriteRenderer::GetDefaultSpriteMaterial()
{
    if (s_DefaultMaterialID != 0)
    {
        // The ID is resolved on each call and its class checked before the cast, so an object that
        // has gone or is of another class leads to the lookup instead of a bad pointer.
        Object* kept = PPtr<Object>(s_DefaultMaterialID);
        if (kept != nullptr && kept->GetClassID() == Orvex::Material::GetClassIDStatic())
            return static_cast<Orvex::Material*>(kept);
    }
    return FindBuiltinSpriteMaterial();
}

Orvex::Material* SpriteRenderer::FindBuiltinSpriteMaterial()
{
    // Quietly: the built-in resources may lack it; none exist outside the runtime's lifetime.
    const BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr();
    if (resources == nullptr)
        return nullptr;
    const int id = resources->GetResourceInstanceID(Orvex::Material::GetClassIDStatic(), "Sprites-Default.mat");
    if (id == 0)
        return nullptr;
    Object* resource = PPtr<Object>(id);
    return resource != nullptr && resource->GetClassID() == Orvex::Material::GetClassIDStatic()
               ? static_cast<Orvex::Material*>(resource)
               : nullptr;
}

void SpriteRenderer::SetupMaterialPropertyBlock(MaterialPropertyBlock& block, const Texture2D* texture)
{
    static Glintwork::FastPropertyName s_MainTex, s_MainTexTexelSize;
    // Both names are set up together on first use, so testing one index covers the two.
    if (s_MainTex.index == -1)
    {
        s_MainTex.Init("_MainTex");
        s_MainTexTexelSize.Init("_MainTex_TexelSize");
    }
    TextureID id;
    Vector4f texelSize(0.0f, 0.0f, 0.0f, 0.0f);
    if (texture != nullptr)
    {
        id = texture->GetUnscaledTextureID();
        texelSize = Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), (float)texture->GetDataWidth(),
                             (float)texture->GetDataHeight());
    }
    // Both properties are replaced even without a texture, so a reused block does not keep the
    // previous sprite's values.
    block.ReplacePropertyTexture(s_MainTex, kTexDim2D, id);
    block.ReplacePropertyVector(s_MainTexTexelSize, texelSize);
}
