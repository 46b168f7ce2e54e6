// Applying a pass on the device: program variants for the enabled keywords (falling back to the
// error shader when they fail), their values, the fixed-function state and the state blocks.

#include "Runtime/Shaders/ShaderState.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderProgram.h"

namespace Glintwork
{
// Stands in for a state's own fog mode when that is -1; 0 turns fixed-function fog off.
int g_GlobalFogMode = 0;
// ApplyPass calls this for grab passes with the texture name; while it is null, a grab pass does
// nothing.
void (*Pass::s_ApplyGrabPass)(const FastPropertyName&) = nullptr;
bool g_GlobalAllowShaderStencil = true;

namespace
{
// The tenth unsupported answer in one search ends the restarts and counts as an error, so a search
// cannot loop for ever.
const int kMaxUnsupportedRetries = 10;
const SInt32 kGpuProgramGLSL = 6; // one program text for both stages
} // namespace

// Only a normal pass sets shader state here; the other types return null. The result points at
// channels owned by the chosen vertex variant or by this pass, so it is valid no longer than they
// are.
const ChannelAssigns* Pass::ApplyPass(UInt32 stateKey, const PropertySheet* sheet,
                                      const ShaderPassContext& context, Shader* shader, int subShaderIndex)
{
    if (m_Type == kPassGrab && s_ApplyGrabPass != nullptr)
        s_ApplyGrabPass(m_GrabTextureName);
    if (m_Type != kPassNormal)
        return nullptr; // use passes are resolved at load
    const ChannelAssigns* channels = m_State.ApplyShaderState(stateKey, sheet, context, shader, this);
    GfxDevice& device = GetGfxDevice();
    // Asked after ApplyShaderState, which binds the programs: the combiners are set only when no
    // fragment program is active.
    if (!device.IsShaderActive(kShaderFragment))
        device.SetTextureCombiners(m_TextureCombiners, sheet, context);
    return channels != nullptr ? channels : &m_Channels;
}

// Fills out with one variant per stage, null where the stage has no program. An unsupported answer
// from any stage restarts the search at the first stage, and an error replaces the whole selection
// by the first variants of the error shader's first pass.
void ShaderState::FindSubProgramsToUse(Shader* shader, Pass* pass, SubProgram* out[kShaderTypeCount],
                                       const ShaderPassContext& context)
{
    const ShaderKeywordSet keywords = context.m_Keywords;
    bool error = false;
    bool unsupported = false;
    int retries = 0;
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        Program* program = m_Programs[stage];
        out[stage] = nullptr;
        if (program == nullptr)
            continue;
        ShaderKeywordSet used;
        ShaderSnippetResult result = kShaderSnippetNormal;
        out[stage] = program->GetMatchingSubProgram(shader, pass, keywords, used, result);
        if (result == kShaderSnippetError)
            error = true;
        else if (result == kShaderSnippetUnsupported)
        {
            // Both the requested and the chosen set go on the list of every stage, not just of the
            // failing one; sets already listed are not added twice.
            for (Program* each : m_Programs)
                if (each != nullptr)
                {
                    each->MarkVariantAsUnsupported(keywords);
                    each->MarkVariantAsUnsupported(used);
                }
            for (int i = 0; i < kShaderTypeCount; ++i)
                out[i] = nullptr;
            unsupported = true;
            ++retries;
            // The loop's increment turns -1 into 0, so stage 0 is asked again. At the limit the
            // loop goes on to the remaining stages; whatever they return is cleared below because
            // error is set.
            if (retries < kMaxUnsupportedRetries)
                stage = -1;
            else
                error = true;
        }
    }
    if (unsupported)
    {
        // The lists of all stages are gathered before the removal, and m_Unsupported is tested
        // after both steps.
        for (Program* each : m_Programs)
            if (each != nullptr)
                AddUnsupportedVariants(each->GetUnsupportedVariants());
        RemoveUnsupportedPrograms(shader);
        if (m_Unsupported)
            error = true;
    }
    // A program of this kind carries both stages in one text, so finding it as the fragment
    // program without a vertex partner is treated as an error.
    if (!error && out[kShaderVertex] == nullptr && out[kShaderFragment] != nullptr &&
        out[kShaderFragment]->GetGpuProgram() != nullptr &&
        out[kShaderFragment]->GetGpuProgram()->GetProgramKind() == kGpuProgramGLSL)
        error = true;
    if (!error)
        return;

    // Every stage is cleared, including those that matched, so programs of the error shader are
    // never mixed with programs of this pass.
    for (int i = 0; i < kShaderTypeCount; ++i)
        out[i] = nullptr;
    // Without the error shader nothing is bound and nothing is drawn.
    Shader* fallback = Shader::GetDefault();
    IntShader* runtime = fallback != nullptr ? fallback->GetGlintworkShader() : nullptr;
    if (runtime != nullptr && runtime->GetSubShaderCount() > 0 &&
        runtime->GetActiveSubShader().GetPassCount() > 0)
    {
        Pass* errorPass = runtime->GetActiveSubShader().GetPass(0);
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            Program* program = errorPass->m_State.GetProgram((ShaderType)stage);
            if (program == nullptr || program->GetSubPrograms().empty())
                continue;
            // Keywords play no part here: the first variant is taken directly, past
            // GetMatchingSubProgram, so it has to be compiled explicitly.
            SubProgram* first = program->GetSubPrograms()[0];
            first->EnsureCompiled();
            out[stage] = first;
        }
    }
    // Unsupported wins when both flags are set, as after ten failed rounds.
    if (unsupported)
        Shader::MarkShaderStateNotSupported(shader);
    else
        Shader::MarkShaderHasErrors(shader);
}

// Returns the vertex variant's channels, or null without one, on which ApplyPass falls back to the
// pass's own. The programs are bound first, then the fixed-function state if there is no vertex
// program, then the state block.
const ChannelAssigns* ShaderState::ApplyShaderState(UInt32 stateKey, const PropertySheet* sheet,
                                                    const ShaderPassContext& context, Shader* shader,
                                                    Pass* pass)
{
    SubProgram* programs[kShaderTypeCount] = {};
    FindSubProgramsToUse(shader, pass, programs, context);
    GfxDevice& device = GetGfxDevice();
    GraphicsHelper::SetShaders(device, programs, sheet, context);

    const ChannelAssigns* channels = nullptr;
    if (programs[kShaderVertex] != nullptr)
        channels = &programs[kShaderVertex]->GetChannels();
    else
    {
        // With a global mode of 2, a state holding -1 gets mode 2, while a state holding 0 gets no
        // fog.
        const int fogMode = m_FogMode == -1 ? g_GlobalFogMode : m_FogMode;
        if (fogMode != 0)
            GraphicsHelper::EnableFFFog((FogMode)fogMode, m_FogStart, m_FogEnd, m_FogDensity, m_FogColor,
                                        sheet, context);
        else
            device.DisableFFFog();
        device.SetFFLighting(m_Lighting, m_SeparateSpecular, (ColorMaterialMode)m_ColorMaterial);
        if (m_Lighting)
            GraphicsHelper::SetFFMaterial(m_Ambient, m_Diffuse, m_Specular, m_Emission, m_Shininess, sheet,
                                          context);
        GraphicsHelper::SetFFColor(m_ConstantColor, sheet, context);
    }

    // The caller's key is replaced by a hash of the current property values, and the block for it
    // is built before the look-up below.
    if (m_DependsOnUndeclaredProperties)
    {
        stateKey = ComputeStateBlockValuesHash(m_StatePropertyNames, sheet, context);
        BuildDeviceStates(stateKey, sheet, context);
    }
    // An unknown key falls back to the first block; with no blocks at all, blend, depth, raster
    // and stencil are not set here.
    const DeviceStateBlock* block = FindDeviceStates(stateKey);
    if (block == nullptr && !m_DeviceStateBlocks.empty())
        block = &m_DeviceStateBlocks[0];
    if (block == nullptr)
        return channels;
    GraphicsHelper::SetBlendState(block->blend, m_AlphaRef, sheet, context);
    device.SetDepthState(block->depth);
    device.SetRasterState(block->raster);
    // The stencil reference is resolved from the properties at each call, outside the block, and
    // reaches the device in both branches, even when the stencil state itself is held back.
    const int stencilRef = TruncateToInt(m_StencilRef.Get(sheet, context));
    if (g_GlobalAllowShaderStencil)
        device.SetStencilState(block->stencil, stencilRef);
    else
        device.SetStencilRefWhenStencilWasSkipped(stencilRef);
    return channels;
}
} // namespace Glintwork
