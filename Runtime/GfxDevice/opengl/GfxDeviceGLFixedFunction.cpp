/*
 * Drives OpenGL's fixed-function pipeline: texture combiners, lights, material, ambient light and
 * fog. Apart from the current colour and parts of a light, a setter compares the request with the
 * device's mirror, calls OpenGL for what differs and stores what was asked, so OpenGL calls made
 * past the mirror must be followed by an invalidation. A combiner set is checked once at creation.
 * Applying it first gathers the property values into plain arrays, then sets each unit's texture,
 * matrix, colour and combiner words from them. Stages beyond the fourth are not applied.
 */
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <GL/glew.h>

#include <cstring>

namespace
{
const GLenum kCombinerSourceTable[4] = {GL_PREVIOUS, GL_TEXTURE, GL_CONSTANT, GL_PRIMARY_COLOR};
const GLenum kCombinerOperandTable[4] = {GL_SRC_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR,
                                         GL_ONE_MINUS_SRC_ALPHA};
const GLenum kCombinerFuncTable[8] = {GL_REPLACE,  GL_MODULATE,    GL_ADD, GL_ADD,
                                      GL_SUBTRACT, GL_INTERPOLATE, GL_ADD, GL_ADD};
const GLenum kCombinerBlendFuncTableATI[2] = {GL_INTERPOLATE, GL_MODULATE_ADD_ATI};
const GLenum kCombinerBlendFuncTableNV[2] = {GL_INTERPOLATE, GL_ADD};
// By FogMode: disabled, linear, exponential, exponential squared.
const GLenum kFogModeGL[4] = {GL_LINEAR, GL_LINEAR, GL_EXP, GL_EXP2};
// By ColorMaterialMode: none, emission, ambient and diffuse.
const GLenum kColorMatModeGL[3] = {0, GL_EMISSION, GL_AMBIENT_AND_DIFFUSE};
// The gathered arrays have this size, while a combiner set may hold as many stages as the device
// has units, so both functions that apply a set clamp its count.
const int kMaxFixedFunctionStages = 4;

bool IsThreeArgumentForm(unsigned word)
{
    return (word & 0x8000u) != 0;
}

// The three-argument form's blend kind: 0 interpolate, 1 multiply-add; the two higher values
// have no OpenGL function.
unsigned BlendKind(unsigned word)
{
    return (word >> 13) & 3u;
}

// One half (colour or alpha) of a combiner word.
struct CombinerHalf
{
    // OpenGL's parameter names for the half, so the same code can set colour or alpha. The fourth
    // source and operand serve only the NV four-argument mode.
    GLenum combine, source[4], operand[4], scale;
};
const CombinerHalf kColorHalf = {GL_COMBINE_RGB,
                                 {GL_SOURCE0_RGB, GL_SOURCE1_RGB, GL_SOURCE2_RGB, GL_SOURCE3_RGB_NV},
                                 {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB, GL_OPERAND3_RGB_NV},
                                 GL_RGB_SCALE};
const CombinerHalf kAlphaHalf = {
    GL_COMBINE_ALPHA,
    {GL_SOURCE0_ALPHA, GL_SOURCE1_ALPHA, GL_SOURCE2_ALPHA, GL_SOURCE3_ALPHA_NV},
    {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA, GL_OPERAND3_ALPHA_NV},
    GL_ALPHA_SCALE};

// An argument's operand from its six operand bits: colour words index the table, alpha words
// take entry 1 + 2 x (bit 1 of the field), alpha or one minus alpha.
GLenum Operand(unsigned bits, bool alpha)
{
    return alpha ? kCombinerOperandTable[1 + 2 * ((bits >> 1) & 1u)] : kCombinerOperandTable[bits & 3u];
}

void SetArgument(const CombinerHalf& half, int n, GLenum source, GLenum operand)
{
    glTexEnvi(GL_TEXTURE_ENV, half.source[n], source);
    glTexEnvi(GL_TEXTURE_ENV, half.operand[n], operand);
}

// Unpacks a word and sends it to the active unit. From the top: eight bits of scale, six of
// operand A, two of source A, eight of operation, six of operand B, two of source B. As a colour
// word, 0x01010103 is scale 1, A the texture, operation 1 (modulate) and B the primary colour, so
// texture times vertex colour.
void ApplyCombinerHalf(const CombinerHalf& half, unsigned word, bool alpha)
{
    unsigned op = (word >> 8) & 0xFFu;
    // An alpha half whose low operation bits are 6 becomes a plain replace, which passes argument
    // A through.
    if (alpha && (op & 7u) == 6u)
        op = 0;
    const GLenum sourceA = kCombinerSourceTable[(word >> 16) & 3u];
    const GLenum operandA = Operand((word >> 18) & 0x3Fu, alpha);
    const GLenum sourceB = kCombinerSourceTable[word & 3u];
    const GLenum operandB = Operand((word >> 2) & 0x3Fu, alpha);
    if (!(op & 0x80u))
    {
        // The mode belongs to the unit, not to a half, so here the colour half alone sets it.
        if (!alpha)
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
        glTexEnvi(GL_TEXTURE_ENV, half.combine, kCombinerFuncTable[op & 7u]);
        SetArgument(half, 0, sourceA, operandA);
        SetArgument(half, 1, sourceB, operandB);
    }
    else
    {
        // In the three-argument form the operation byte holds source C in bits 0-1, its operand in
        // bit 3 and the blend kind in bit 5. C is always read as an alpha: 0x81 takes the
        // texture's alpha and interpolates, A x C + B x (1 - C).
        const GLenum sourceC = kCombinerSourceTable[op & 3u];
        const GLenum operandC = kCombinerOperandTable[1 + 2 * ((op >> 3) & 1u)];
        const unsigned kind = (op >> 5) & 1u;
        if (kind == 0 || gGraphicsCaps.hasTextureEnvCombine3ATI)
        {
            if (!alpha)
                glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
            glTexEnvi(GL_TEXTURE_ENV, half.combine, kCombinerBlendFuncTableATI[kind]);
            SetArgument(half, 0, sourceA, operandA);
            SetArgument(half, 1, sourceB, operandB);
            SetArgument(half, 2, sourceC, operandC);
        }
        else
        {
            // A x C + B x 1 with the fourth argument a constant one.
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE4_NV);
            // The NV mode computes arg0 x arg1 + arg2 x arg3, so C goes to slot 1 and B to slot 2,
            // the reverse of the branch above.
            SetArgument(half, 0, sourceA, operandA);
            SetArgument(half, 2, sourceB, operandB);
            SetArgument(half, 1, sourceC, operandC);
            glTexEnvi(GL_TEXTURE_ENV, half.combine, kCombinerBlendFuncTableNV[kind]);
            SetArgument(half, 3, GL_ZERO, alpha ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE_MINUS_SRC_COLOR);
        }
    }
    glTexEnvf(GL_TEXTURE_ENV, half.scale, (float)(word >> 24));
}

bool DiffersBitwise(const float* cached, const float* value, size_t count)
{
    // Comparing bits rather than values lets a cached NaN match itself instead of being sent again
    // each time, and treats 0 and -0 as different.
    return memcmp(cached, value, count * sizeof(float)) != 0;
}
} // namespace

bool TextureCombinersGL::IsCombineModeSupported(unsigned int word)
{
    if (!IsThreeArgumentForm(word) || BlendKind(word) == 0)
        return true;
    // Kinds 2 and 3 name no function; an index past the two-entry tables is never applied.
    if (BlendKind(word) > 1)
        return false;
    return gGraphicsCaps.hasTextureEnvCombine3ATI || gGraphicsCaps.hasTextureEnvCombine4NV;
}

TextureCombinersGL* TextureCombinersGL::Create(int count, const Glintwork::TextureBinding* bindings,
                                               const Glintwork::PropertySheet* sheet)
{
    // Zero stages without bindings make a valid set: applying it only clears units.
    if (count < 0 || count > gGraphicsCaps.maxTexUnits || (count > 0 && bindings == nullptr))
        return nullptr;
    const GfxDeviceServiceHooks& hooks = GetGfxDeviceServiceHooks();
    for (int i = 0; i < count; ++i)
    {
        if (!IsCombineModeSupported(bindings[i].combColor))
            return nullptr;
        if (sheet != nullptr && hooks.isTexEnvSupported != nullptr &&
            !hooks.isTexEnvSupported(sheet, bindings[i].texName.index))
            return nullptr;
    }
    TextureCombinersGL* combiners = ORVEX_NEW(TextureCombinersGL, kMemGfxDevice)();
    if (combiners == nullptr)
        return nullptr;
    combiners->count = count;
    combiners->bindings = bindings;
    return combiners;
}

void ApplyCombinerGL(int& cachedColor, int& cachedAlpha, unsigned color, unsigned alpha)
{
    // The words belong to the active unit, so the caller selects it first. Each half has its own
    // cached word, so a change of colour does not resend alpha.
    if ((unsigned)cachedColor != color)
    {
        ApplyCombinerHalf(kColorHalf, color, false);
        cachedColor = (int)color;
    }
    if ((unsigned)cachedAlpha != alpha)
    {
        ApplyCombinerHalf(kAlphaHalf, alpha, true);
        cachedAlpha = (int)alpha;
    }
}

void ClearTextureUnitGL(DeviceStateGL& state, int unit)
{
    TextureUnitStateGL& cached = state.textures[unit];
    // A cached dimension of 0 means the unit is known to be clear, -1 that its enabled target is
    // unknown.
    if (cached.texDim == 0)
        return;
    // A bound GLSL program ignores the fixed-function texture enables, so the disabling waits: the
    // -1 makes a later call without a program turn off every target.
    if (state.activeProgramType != -1)
    {
        cached.texDim = -1;
        return;
    }
    ActivateTextureUnitGL(unit);
    if (cached.texDim == -1)
    {
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_TEXTURE_1D);
        glDisable(GL_TEXTURE_CUBE_MAP);
        if (gGraphicsCaps.has3DTexture)
            glDisable(GL_TEXTURE_3D);
    }
    else if ((unsigned)cached.texDim <= kTexDimAny && GetGLTextureDimensionTable()[cached.texDim] != 0)
        glDisable(GetGLTextureDimensionTable()[cached.texDim]);
    cached.texDim = 0;
}

TextureCombinersHandle GfxDeviceGL::CreateTextureCombiners(int count,
                                                           const Glintwork::TextureBinding* bindings,
                                                           const Glintwork::PropertySheet* sheet, bool, bool)
{
    return TextureCombinersHandle(TextureCombinersGL::Create(count, bindings, sheet));
}

void GfxDeviceGL::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    TextureCombinersGL* record = static_cast<TextureCombinersGL*>(combiners.object);
    if (record != nullptr)
        ORVEX_DELETE(record, kMemGfxDevice);
    combiners.Reset();
}

int GfxDeviceGL::IsCombineModeSupported(unsigned int combiner)
{
    return TextureCombinersGL::IsCombineModeSupported(combiner) ? 1 : 0;
}

void GfxDeviceGL::SetTextureCombiners(TextureCombinersHandle combiners, const Glintwork::PropertySheet* sheet,
                                      const Glintwork::ShaderPassContext& context)
{
    const TextureCombinersGL* record = static_cast<const TextureCombinersGL*>(combiners.object);
    if (record == nullptr)
        return;
    const int stages = record->count < kMaxFixedFunctionStages ? record->count : kMaxFixedFunctionStages;
    TexEnvData texEnvData[kMaxFixedFunctionStages] = {};
    Vector4f texMatrices[kMaxFixedFunctionStages];
    ColorRGBAf colors[kMaxFixedFunctionStages];
    for (int i = 0; i < stages; ++i)
    {
        const Glintwork::TextureBinding& binding = record->bindings[i];
        PrepareTextureStage(binding, sheet, context, texEnvData[i], texMatrices[i]);
        const Vector4f color = binding.constantColor.Get(sheet, context);
        colors[i] = ColorRGBAf(color.x, color.y, color.z, color.w);
    }
    // The arrays now carry every evaluated value, so the callee needs neither sheet nor context.
    // They live only until this call returns.
    SetTextureCombinersThreadable(combiners, texEnvData, texMatrices, colors);
}

void GfxDeviceGL::SetTextureCombinersThreadable(TextureCombinersHandle combiners,
                                                const TexEnvData* texEnvData, const Vector4f* texMatrices,
                                                const ColorRGBAf* colors)
{
    const TextureCombinersGL* record = static_cast<const TextureCombinersGL*>(combiners.object);
    if (record == nullptr)
        return;
    m_LightmapTexMatrixUnits = 0;
    bool textureMatrixMode = false;
    const int stages = record->count < kMaxFixedFunctionStages ? record->count : kMaxFixedFunctionStages;
    for (int i = 0; i < stages; ++i)
    {
        const Glintwork::TextureBinding& binding = record->bindings[i];
        TextureUnitStateGL& unit = m_State.textures[i];
        // SetTexture returns before it selects the unit when the texture has no OpenGL name; the
        // matrix, colour and combiner below must still reach this unit.
        ActivateTextureUnitGL(i);
        SetTexture(kShaderFragment, i, i, texEnvData[i].textureID,
                   (TextureDimension)(texEnvData[i].dimension & 15), texEnvData[i].mipBias);
        // The matrix and the constant colour are mostly the same from one pass to the next.
        const float st[4] = {texMatrices[i].x, texMatrices[i].y, texMatrices[i].z, texMatrices[i].w};
        // The flag covers the case where the loaded matrix is unknown and the stored numbers match
        // by chance.
        if (!unit.texMatrixKnown || memcmp(unit.texMatrix, st, sizeof(st)) != 0)
        {
            if (!textureMatrixMode)
            {
                glMatrixMode(GL_TEXTURE);
                textureMatrixMode = true;
            }
            Matrix4x4f matrix = Matrix4x4f::CreateIdentity();
            // Column-major layout: elements 0 and 5 scale, 12 and 13 offset. With scale 2 and
            // offset 0.5, the coordinate 0.25 becomes 1.
            matrix.m_Data[0] = st[0];
            matrix.m_Data[5] = st[1];
            matrix.m_Data[12] = st[2];
            matrix.m_Data[13] = st[3];
            glLoadMatrixf(matrix.GetPtr());
            memcpy(unit.texMatrix, st, sizeof(st));
            unit.texMatrixKnown = true;
        }
        // Bit i stands for stage i: lightmap coordinates on stages 0 and 2 give the mask 5.
        if (binding.texCoordsUseLightmap)
            m_LightmapTexMatrixUnits |= 1u << i;
        const float color[4] = {colors[i].r, colors[i].g, colors[i].b, colors[i].a};
        if (memcmp(unit.color, color, sizeof(color)) != 0)
        {
            memcpy(unit.color, color, sizeof(color));
            glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, color);
        }
        ApplyCombinerGL(unit.combColor, unit.combAlpha, binding.combColor, binding.combAlpha);
    }
    // Matrix loads act on the current mode, so a texture mode left set would send a later
    // model-view load to a texture matrix.
    if (textureMatrixMode)
        glMatrixMode(GL_MODELVIEW);
    const int unitCount = (int)(sizeof(m_State.textures) / sizeof(m_State.textures[0]));
    const int last = gGraphicsCaps.maxTexUnits < unitCount ? gGraphicsCaps.maxTexUnits : unitCount;
    // Units past the combiner's are nearly always clear already: test before the call.
    for (int i = record->count; i < last; ++i)
        if (m_State.textures[i].texDim != 0)
            ClearTextureUnitGL(m_State, i);
    if (gGraphicsCaps.maxTexImageUnits >= 2)
        glActiveTexture(GL_TEXTURE0);
}

void GfxDeviceGL::SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial)
{
    if (m_State.lighting != (int)on)
    {
        if (on)
            glEnable(GL_LIGHTING);
        else
            glDisable(GL_LIGHTING);
        m_State.lighting = on;
    }
    if (m_State.separateSpecular != (int)separateSpecular)
    {
        if (separateSpecular)
        {
            // Separate specular is added after texturing, so textures do not darken the
            // highlights.
            glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
            glEnable(GL_COLOR_SUM);
        }
        else
        {
            glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
            glDisable(GL_COLOR_SUM);
        }
        m_State.separateSpecular = separateSpecular;
    }
    if (m_State.colorMaterial != (int)colorMaterial)
    {
        if (colorMaterial != 0 && (unsigned)colorMaterial < 3)
        {
            // Tracking starts at the moment of enabling, so the tracked property is chosen first;
            // the other order would write the current colour into whichever was chosen before.
            glColorMaterial(GL_FRONT_AND_BACK, kColorMatModeGL[colorMaterial]);
            glEnable(GL_COLOR_MATERIAL);
        }
        else
        {
            glDisable(GL_COLOR_MATERIAL);
            float* material[4] = {m_State.matAmbient, m_State.matDiffuse, m_State.matSpecular,
                                  m_State.matEmissive};
            // Tracking has overwritten material values with vertex colours. Writing -1 makes the
            // next SetFFMaterial send them again.
            for (float* values : material)
                for (int c = 0; c < 4; ++c)
                    values[c] = -1.0f;
            m_State.matShininess = -1.0f;
        }
        m_State.colorMaterial = colorMaterial;
    }
}

void GfxDeviceGL::SetFFMaterial(const GfxMaterialParams& params)
{
    const struct
    {
        const float* value;
        float* cached;
        GLenum name;
    } colors[4] = {{params.ambient, m_State.matAmbient, GL_AMBIENT},
                   {params.diffuse, m_State.matDiffuse, GL_DIFFUSE},
                   {params.specular, m_State.matSpecular, GL_SPECULAR},
                   {params.emissive, m_State.matEmissive, GL_EMISSION}};
    for (const auto& color : colors)
        if (DiffersBitwise(color.cached, color.value, 4))
        {
            glMaterialfv(GL_FRONT, color.name, color.value);
            memcpy(color.cached, color.value, 4 * sizeof(float));
        }
    // The mirror keeps the value as requested, not as clamped, so repeating an out-of-range
    // request sends nothing: 1.5 is sent as 128 and stored as 1.5, while 0.5 is sent as 64.
    if (DiffersBitwise(&m_State.matShininess, &params.shininess, 1))
    {
        const float clamped =
            params.shininess < 0.0f ? 0.0f : (params.shininess > 1.0f ? 1.0f : params.shininess);
        glMaterialf(GL_FRONT, GL_SHININESS, clamped * 128.0f);
        m_State.matShininess = params.shininess;
    }
    // Colour tracking overwrites what it tracks: those must be sent again.
    if (m_State.colorMaterial == 2)
        for (int c = 0; c < 4; ++c)
            m_State.matAmbient[c] = m_State.matDiffuse[c] = -1.0f;
    else if (m_State.colorMaterial == 1)
        for (float& c : m_State.matEmissive)
            c = -1.0f;
}

void GfxDeviceGL::SetFFColor(const ColorRGBAf& color)
{
    // Sent every time: drawing with a vertex colour array can change OpenGL's current colour, so a
    // stored copy could be stale.
    glColor4f(color.r, color.g, color.b, color.a);
}

void GfxDeviceGL::SetAmbient(const ColorRGBAf& ambient)
{
    const float value[4] = {ambient.r, ambient.g, ambient.b, ambient.a};
    if (!DiffersBitwise(m_State.ambient, value, 4))
        return;
    // This is the scene-wide ambient; SetLight gives each light an ambient of zero, so none adds
    // to it.
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, value);
    memcpy(m_State.ambient, value, sizeof(value));
}

void GfxDeviceGL::DisableLights(int firstLight)
{
    const int maxLights = gGraphicsCaps.maxLights < 8 ? gGraphicsCaps.maxLights : 8;
    // Lights below the first stay as they are: with 8 available, 3 turns off lights 3 to 7, and a
    // negative value turns off all.
    const int first = firstLight < 0 ? 0 : (firstLight < maxLights ? firstLight : maxLights);
    m_State.vertexLightCount = first;
    static const float kBlack[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = first; i < maxLights; ++i)
    {
        VertexLightStateGL& light = m_State.vertexLights[i];
        if (light.enabled != 0)
        {
            glLightfv(GL_LIGHT0 + i, GL_DIFFUSE, kBlack);
            glDisable(GL_LIGHT0 + i);
            light.enabled = 0;
        }
        // This stands outside the test above: the shader parameter is written even for a light
        // already off, since the enabled flag mirrors OpenGL alone.
        m_BuiltinParamValues.SetVectorParam(BuiltinShaderVectorParam(kShaderVecLightColor0 + i), Vector4f());
    }
}

void GfxDeviceGL::SetLight(int index, const GfxVertexLight& light)
{
    const int maxLights = gGraphicsCaps.maxLights < 8 ? gGraphicsCaps.maxLights : 8;
    if (index < 0 || index >= maxLights)
        return;
    // OpenGL takes the position and direction through the current model-view.
    VertexLightStateGL& cached = m_State.vertexLights[index];
    const GLenum name = GL_LIGHT0 + index;
    m_State.lightTypes[index] = light.type;
    if (cached.enabled != 1)
    {
        glEnable(name);
        cached.enabled = 1;
    }
    float position[4] = {light.position[0], light.position[1], light.position[2], light.position[3]};
    // A zero w marks a directional light. Its vector arrives as the direction of travel, while
    // OpenGL wants the one towards the light: (0, -1, 0, 0) is sent as (0, 1, 0, 0).
    if (position[3] == 0.0f)
    {
        position[0] = -position[0];
        position[1] = -position[1];
        position[2] = -position[2];
    }
    // Sent on every call: the result OpenGL stores depends on the model-view at this moment, so an
    // equal request may still need sending.
    glLightfv(name, GL_POSITION, position);
    if (light.spotAngle != -1.0f)
        glLightfv(name, GL_SPOT_DIRECTION, light.spotDirection);
    static const float kZero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glLightfv(name, GL_DIFFUSE, light.color);
    glLightfv(name, GL_SPECULAR, light.color);
    glLightfv(name, GL_AMBIENT, kZero);
    // With OpenGL's default linear term of 0, brightness falls as 1 / (1 + q x d x d): q 0.25 at
    // distance 2 gives half.
    if (light.quadAtten != cached.attenQuad)
    {
        glLightf(name, GL_CONSTANT_ATTENUATION, 1.0f);
        glLightf(name, GL_QUADRATIC_ATTENUATION, light.quadAtten);
        cached.attenQuad = light.quadAtten;
    }
    if (light.spotAngle != cached.spotAngle)
    {
        // An angle of -1 means the light is no spot; it gets cutoff 180, OpenGL's value for light
        // in every direction, where the exponent has no effect.
        if (light.spotAngle != -1.0f)
        {
            // OpenGL's cutoff is the half angle: a 60 degree cone gives cutoff 30 and exponent 12.
            // Narrower cones get a higher exponent, which gathers the light nearer the centre.
            glLightf(name, GL_SPOT_CUTOFF, light.spotAngle * 0.5f);
            glLightf(name, GL_SPOT_EXPONENT, 18.0f - light.spotAngle * 0.1f);
        }
        else
            glLightf(name, GL_SPOT_CUTOFF, 180.0f);
        cached.spotAngle = light.spotAngle;
    }
    // The light goes on as it was passed, without the sign change made to the local position.
    SetupVertexLightParams(index, light);
}

void GfxDeviceGL::EnableFFFog(const GfxFogParams& fog)
{
    // The mode doubles as the on switch: DisableFFFog stores 0, so the next real mode differs and
    // enables fog again.
    if (fog.mode != m_FogParams.mode)
    {
        glFogi(GL_FOG_MODE, kFogModeGL[(unsigned)fog.mode < 4 ? fog.mode : 0]);
        glEnable(GL_FOG);
        m_FogParams.mode = fog.mode;
    }
    // Start, end and density are kept up to date whichever mode is active, so a change of mode
    // alone needs no resend of them.
    const struct
    {
        float value;
        float* cached;
        GLenum name;
    } values[3] = {{fog.start, &m_FogParams.start, GL_FOG_START},
                   {fog.end, &m_FogParams.end, GL_FOG_END},
                   {fog.density, &m_FogParams.density, GL_FOG_DENSITY}};
    for (const auto& value : values)
        if (value.value != *value.cached)
        {
            glFogf(value.name, value.value);
            *value.cached = value.value;
        }
    if (DiffersBitwise(m_FogParams.color, fog.color, 4))
    {
        glFogfv(GL_FOG_COLOR, fog.color);
        memcpy(m_FogParams.color, fog.color, sizeof(fog.color));
    }
}

void GfxDeviceGL::DisableFFFog()
{
    if (m_FogParams.mode == 0)
        return;
    // GLSL programs can read the fog density even with GL_FOG off, and a density of zero makes
    // exponential fog vanish there. Storing the 0 below makes the next EnableFFFog send its own
    // non-zero density.
    glFogf(GL_FOG_DENSITY, 0.0f);
    glDisable(GL_FOG);
    m_FogParams.mode = 0;
    m_FogParams.density = 0.0f;
}
