/*
 * Chooses what a draw uses and loads the lightmap state it reads. SetupLightmaps writes decode
 * vectors to the device independently of any object, while SetupObjectLightmaps turns one object's
 * two lightmap indices into keywords and texture bindings. The pass context and texture slots are
 * shared and keep their contents between calls, so the keywords are written both on and off for
 * each object. Both setup functions use one table of names and vector indices, built on first use.
 */
#include "Runtime/Camera/Renderqueue.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/LightmapRenderData.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/TexEnv.h"

namespace
{
// The texture names and decode vectors, looked up once.
struct LightmapNames
{
    Glintwork::FastPropertyName lightmap, lightmapInd, dynamicLightmap, dynamicDirectionality, dynamicNormal;
    // Device indices of the decode vectors, or -1 where the name is not a built-in vector;
    // SetupLightmaps skips the negative ones.
    int decodeVectors[4];

    LightmapNames()
    {
        lightmap.Init("orvex_Lightmap");
        lightmapInd.Init("orvex_LightmapInd");
        dynamicLightmap.Init("orvex_DynamicLightmap");
        dynamicDirectionality.Init("orvex_DynamicDirectionality");
        dynamicNormal.Init("orvex_DynamicNormal");
        const char* const vectors[4] = {"orvex_Lightmap_HDR", "orvex_LightmapInd_HDR",
                                        "orvex_DynamicLightmap_HDR",
                                        "orvex_DynamicLightmapDirectionality_HDR"};
        for (int i = 0; i < 4; ++i)
            if (!IsVectorBuiltinParam(vectors[i], &decodeVectors[i]))
                decodeVectors[i] = -1;
    }
};

const LightmapNames& GetLightmapNames()
{
    // A function-local static is built on the first call, not during program start-up, and C++
    // guarantees a single construction even when threads race to it.
    static const LightmapNames s_Names;
    return s_Names;
}

// Writes the off state as well, because the set still holds what the previous object enabled.
void SetKeyword(ShaderKeywordSet& keywords, int keyword, bool on)
{
    if (on)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);
}

// Lightmaps reach the pass as bare device textures: the settings' tables hold IDs only. Their
// names are the device's built-in texture slots, which a pass reads before any global texture of
// the same name, so the texture goes into the slot; an entry without a texture binds black, as
// the slot starts.
void BindTexture(Glintwork::FastPropertyName name, TextureID texture)
{
    // The index is checked against the number of texture slots too, since a built-in name need not
    // be a texture.
    if (name.IsBuiltin() && name.BuiltinIndex() < kShaderTexEnvCount)
    {
        Texture2D* black = texture.IsValid() ? nullptr : builtintex::GetBlackTexture();
        Glintwork::GetBuiltinTexEnv(name.BuiltinIndex())
            .SetTextureInfo(black != nullptr ? black->GetTextureID() : texture, kTexDim2D, nullptr, nullptr);
        return;
    }
    Glintwork::g_SharedPassContext->m_Properties.SetRectTextureID(name, texture, 1, 1, 1.0f, 1.0f, 1.0f, 1.0f);
}
} // namespace

// Only a pass that exists can be refused: a missing shader, a shader without subshaders or an
// index out of range yields true.
bool CheckShouldRenderPass(int passIndex, Orvex::Material& material)
{
    Shader* shader = material.GetShader();
    Glintwork::IntShader* intShader = shader != nullptr ? shader->GetGlintworkShader() : nullptr;
    if (intShader == nullptr || intShader->GetSubShaderCount() == 0)
        return true;
    Glintwork::SubShader& subShader = intShader->GetActiveSubShader();
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return true;
    const int required = subShader.GetPass(passIndex)->m_PassOptions;
    // All required bits must be present, not just one. With required 3 and current options 1, the
    // masked value is 1, which differs from 3, so the pass is refused. A pass requiring 0 is
    // accepted under every setting.
    return (required & BaseRenderer::GetCurrentRenderOptions()) == required;
}

int CalculateSubShaderIndexToUse(Shader* shader, Shader* replacement, int replacementTagID)
{
    if (replacement == nullptr)
        return shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    if (replacementTagID < 0)
        return 0;
    Glintwork::IntShader* intShader = shader != nullptr ? shader->GetGlintworkShader() : nullptr;
    // The tag value comes from the object's own shader; the replacement is then searched for a
    // subshader carrying the same value.
    const int value = intShader != nullptr ? intShader->GetTag(replacementTagID, false) : -1;
    if (value < 0)
        return -1;
    return replacement->GetSubShaderWithTagValue(replacementTagID, value);
}

void SetupObjectLightmaps(const LightmapRenderData& settings, const LightmapIndices& indices)
{
    if (Glintwork::g_SharedPassContext == nullptr)
        return;
    ShaderKeywordSet& keywords = Glintwork::g_SharedPassContext->m_Keywords;
    const LightmapNames& names = GetLightmapNames();
    // An index of 255 means that the object has no lightmap of that kind.
    const bool none = indices.staticIndex == 255 && indices.realtimeIndex == 255;
    // Off is kept for objects without any lightmap, whatever the scene's mode says.
    int directional = keywords::kDirLightmapOff;
    if (!none)
    {
        if (settings.m_GIWorkflowMode == LightmapRenderData::kGIWorkflowLegacy)
            directional = settings.GetLightmapsModeLegacy() == 2 ? keywords::kDirLightmapCombined
                                                                 : keywords::kDirLightmapOff;
        else if (settings.m_LightmapsMode == 2)
            directional = keywords::kDirLightmapSeparate;
        else if (settings.m_LightmapsMode == 1)
            directional = keywords::kDirLightmapCombined;
    }
    // All three are derived from one value, so exactly one of them ends up enabled.
    SetKeyword(keywords, keywords::kDirLightmapOff, directional == keywords::kDirLightmapOff);
    SetKeyword(keywords, keywords::kDirLightmapCombined, directional == keywords::kDirLightmapCombined);
    SetKeyword(keywords, keywords::kDirLightmapSeparate, directional == keywords::kDirLightmapSeparate);

    // Without a static lightmap the textures of an earlier object stay bound; the keywords alone
    // tell the shader not to use them.
    const bool staticOn = indices.staticIndex != 255;
    SetKeyword(keywords, keywords::kLightmapOff, !staticOn);
    SetKeyword(keywords, keywords::kLightmapOn, staticOn);
    if (staticOn)
    {
        const LightmapTextureIDs& data = settings.GetLightmapTexture(indices.staticIndex);
        BindTexture(names.lightmap, data.lightmap);
        BindTexture(names.lightmapInd, data.indirectLightmap);
    }

    const bool realtimeOn = indices.realtimeIndex != 255;
    SetKeyword(keywords, keywords::kDynamicLightmapOff, !realtimeOn);
    SetKeyword(keywords, keywords::kDynamicLightmapOn, realtimeOn);
    if (realtimeOn)
    {
        const RealtimeLightmapIDData& data = settings.GetRealtimeLightmapTexture(indices.realtimeIndex);
        BindTexture(names.dynamicLightmap, data.lightmap);
        // The extra textures follow the mode: 0 binds the lightmap alone, 1 adds directionality,
        // and 2 adds directionality and the normal texture.
        if (settings.m_LightmapsMode != 0)
            BindTexture(names.dynamicDirectionality, data.directionality);
        if (settings.m_LightmapsMode == 2)
            BindTexture(names.dynamicNormal, data.normal);
    }
}

void SetupLightmaps(const LightmapRenderData& settings)
{
    if (!IsGfxDevice())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    // All four vectors receive the same decode values.
    for (int index : GetLightmapNames().decodeVectors)
        if (index >= 0)
            values.SetVectorParam((BuiltinShaderVectorParam)index, settings.GetLightmapDecodeValues());
}
