/*
 * Builds and frees the tree of parsed shader records: constructors give records an empty starting
 * state, small adders append what has been parsed, and destructors release the tree from the top
 * down. A shader deletes its subshaders, those their passes, a normal pass its programs and a
 * program its variants, so one delete at the root is enough. Call order carries meaning in a
 * program variant, where opening a constant buffer redirects the vector and matrix parameters that
 * follow. Channel bindings are kept as a component table with two bit masks beside it.
 */
#include "Runtime/Shaders/ParserShader.h"

#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Utilities/Word.h"

#include <cstdio>

namespace Glintwork
{
// The position is the bit number in ParserProperty::m_Flags: "HideInInspector" is bit 0 and "HDR",
// at index 13, is 0x2000. Reordering the list changes what the bits mean, and a missing entry
// would leave a null that the name search hands to StrICmp.
const char* const kShaderPropertyFlagNames[kShaderPropertyFlagCount] = {
    "HideInInspector", "PerRendererData", "LM_Albedo",       "LM_Transparency",       "LM_TransparencyCutOff",
    "LM_RGBTransparency", "LM_Emission",  "LM_Specular",     "LM_Glossiness",         "LM_NormalMap",
    "LM_MasterTilingOffset", "NoScaleOffset", "Normal",      "HDR"};

namespace
{
FloatVal ZeroFloat()
{
    FloatVal value;
    value.val = 0.0f;
    // Index -1 marks a plain constant that no property name drives.
    value.name.index = -1;
    return value;
}

VectorVal ZeroVector()
{
    VectorVal value;
    for (FloatVal& component : value.val)
        component = ZeroFloat();
    value.name.index = -1;
    return value;
}

enum
{
    kFirstAttributeComponent = 12,
    kLastAttributeComponent = 27,
    kComponentLastTexCoord = 11,
};
} // namespace

ParserBindChannels::ParserBindChannels()
    : m_ComponentMask(0)
    , m_ChannelMask(0)
{
    // MergeWith reads -1 as "not bound"; a table filled with zeros would look like 28 bindings to
    // channel 0.
    for (int& channel : m_ChannelOfComponent)
        channel = -1;
}

bool CheckChannelBinding(int channel, VertexComponent component, ShaderErrors* errors)
{
    bool allowed = false;
    // Component -1 and the attribute inputs accept whatever channel is given. The remaining
    // components must match their channel, and a component of 28 fits no branch and is refused.
    if (component == -1 || (component >= kFirstAttributeComponent && component <= kLastAttributeComponent))
        allowed = true;
    else if (channel == kShaderChannelVertex)
        allowed = component == kComponentVertex;
    else if (channel == kShaderChannelNormal)
        allowed = component == kComponentNormal;
    else if (channel == kShaderChannelColor)
        allowed = component == kComponentColor;
    else if (channel >= kShaderChannelTexCoord0 && channel <= kShaderChannelTangent)
        allowed = component >= kComponentAllTexCoords && component <= kComponentLastTexCoord;
    // Without an error sink the pair is still refused, just without a report. Two ints of at most
    // 11 characters each fit the 64-byte buffer together with the text.
    if (!allowed && errors != nullptr)
    {
        char message[64];
        snprintf(message, sizeof(message), "Invalid channel binding (%d to %d)", channel, component);
        errors->AddShaderError(message, 0, false, false);
    }
    return allowed;
}

void ParserBindChannels::Bind(int channel, VertexComponent component, bool check, ShaderErrors* errors)
{
    // A refused pair leaves the table and both masks as they were.
    if (check && !CheckChannelBinding(channel, component, errors))
        return;
    // Outside input: a component the table has no entry for only marks the channel.
    if (component >= 0 && component < kParserVertexComponentCount)
    {
        // Binding a component again replaces its channel, so the last call wins, while the masks
        // only gain bits.
        m_ChannelOfComponent[component] = channel;
        m_ComponentMask |= 1u << component;
    }
    // The modulo keeps the shift below 32, where it is defined. Channel -1 converts to 4294967295
    // and lands on bit 31.
    m_ChannelMask |= 1u << ((UInt32)channel % 32u);
}

void ParserBindChannels::MergeWith(const ParserBindChannels& other)
{
    // The table drives the merge, not the masks: a channel that other merely marked through
    // component -1 is not carried over. Where both sides bind a component, the channel from other
    // wins.
    for (int v = 0; v < kParserVertexComponentCount; ++v)
    {
        const int channel = other.m_ChannelOfComponent[v];
        if (channel == -1)
            continue;
        m_ChannelOfComponent[v] = channel;
        m_ComponentMask |= 1u << v;
        m_ChannelMask |= 1u << ((UInt32)channel % 32u);
    }
}

ParserShaderState::ParserShaderState()
    : m_Lighting(false)
    , m_SeparateSpecular(false)
    , m_FogMode(0)
    , m_GpuProgramID(-1)
    , m_ColorMaterial(0)
    , m_StateLOD(0)
{
    FloatVal* floats[] = {&m_ZTest, &m_ZWrite, &m_AlphaTestFunc, &m_AlphaTestRef, &m_Shininess, &m_Cull,
                          &m_OffsetFactor, &m_OffsetUnits, &m_AlphaToMask, &m_SrcBlend, &m_DstBlend,
                          &m_SrcBlendAlpha, &m_DstBlendAlpha, &m_BlendOp, &m_BlendOpAlpha, &m_ColorMask,
                          &m_StencilPass, &m_StencilFail, &m_StencilZFail, &m_StencilComp, &m_StencilPassFront,
                          &m_StencilFailFront, &m_StencilZFailFront, &m_StencilCompFront, &m_StencilPassBack,
                          &m_StencilFailBack, &m_StencilZFailBack, &m_StencilCompBack, &m_StencilReadMask,
                          &m_StencilWriteMask, &m_StencilRef, &m_FogStart, &m_FogEnd, &m_FogDensity};
    // The fields are listed by address, so a FloatVal added to the struct has to join this list to
    // get its zero and its missing name.
    for (FloatVal* value : floats)
        *value = ZeroFloat();
    VectorVal* vectors[] = {&m_Color, &m_Diffuse, &m_Ambient, &m_Specular, &m_Emission, &m_FogColor};
    for (VectorVal* value : vectors)
        *value = ZeroVector();
}

ParserSetTexture::ParserSetTexture()
    : m_ColorCombiner(0x01010000u)
    , m_AlphaCombiner(0x01050004u)
    , m_ConstantColor(ZeroVector())
    , m_HasConstantColor(false)
    , m_UsesLightmapMatrix(false)
{
}

ParserSubProgram::ParserSubProgram()
{
    // Starting capacity only; the lists grow past these sizes when needed.
    m_VectorParams.reserve(8);
    m_MatrixParams.reserve(4);
    m_TextureParams.reserve(4);
}

void ParserSubProgram::SetKeywords(const std::vector<std::string>& names)
{
    // The new list replaces the earlier set instead of adding to it.
    m_Keywords.Reset();
    for (const std::string& name : names)
    {
        const int keyword = keywords::Create(name.c_str());
        // An id outside the range of the set is skipped silently, so the variant is kept without
        // that keyword.
        if (keyword >= 0 && keyword < ShaderKeywordSet::kMaxKeywords)
            m_Keywords.Enable(keyword);
    }
}

void ParserSubProgram::SetConstBuffer(const std::string& name, int size)
{
    ConstantBuffer buffer;
    buffer.m_Name = name;
    buffer.m_Size = size;
    // Appended even if the name is already present. The last entry is the open buffer that
    // AddVectorParam and AddMatrixParam write to.
    m_ConstantBuffers.push_back(buffer);
}

void ParserSubProgram::BindCB(const std::string& name, int index)
{
    // Stored by name and index apart from m_ConstantBuffers; nothing here requires that a buffer
    // of that name exists.
    m_ConstantBufferBindings.push_back(BufferBinding{name, index});
}

void ParserSubProgram::AddVectorParam(ShaderParamType type, int index, int dimension, const std::string& name)
{
    // Before the first SetConstBuffer a parameter goes to the variant's own list, afterwards to
    // the newest buffer. With the calls vector A, buffer B, vector C, A ends up in m_VectorParams
    // and C inside B.
    std::vector<VectorParameter>& list =
        m_ConstantBuffers.empty() ? m_VectorParams : m_ConstantBuffers.back().m_VectorParams;
    list.push_back(VectorParameter{name, type, index, dimension});
}

void ParserSubProgram::AddMatrixParam(ShaderParamType type, int index, const std::string& name, int rowCount)
{
    std::vector<MatrixParameter>& list =
        m_ConstantBuffers.empty() ? m_MatrixParams : m_ConstantBuffers.back().m_MatrixParams;
    list.push_back(MatrixParameter{name, type, index, rowCount});
}

void ParserSubProgram::AddTextureParam(int index, const std::string& name, TextureDimension dimension,
                                       int samplerIndex)
{
    // Textures stay in the variant's own list even while a constant buffer is open.
    m_TextureParams.push_back(TextureParameter{name, index, samplerIndex, dimension});
}

void ParserSubProgram::AddBufferParam(int index, const std::string& name)
{
    m_BufferParams.push_back(BufferBinding{name, index});
}

ParserProgram::~ParserProgram()
{
    // The variants are held by raw pointer; the deleted copy operations keep two programs from
    // freeing the same ones.
    for (ParserSubProgram* sub : m_SubPrograms)
        delete sub;
}

ParserPass::ParserPass()
    : ParserBasePass(kPassNormal)
{
    // The destructor deletes every slot, so unused ones must be null, for which delete does
    // nothing.
    for (ParserProgram*& program : m_Programs)
        program = nullptr;
}

ParserPass::~ParserPass()
{
    for (ParserProgram* program : m_Programs)
        delete program;
}

ParserSubShader::~ParserSubShader()
{
    // Deleting through the base pointer relies on its virtual destructor, which lets a ParserPass
    // free its programs too.
    for (ParserBasePass* pass : m_Passes)
        delete pass;
}

ParserShader::~ParserShader()
{
    for (ParserSubShader* subShader : m_SubShaders)
        delete subShader;
}

ParserProperty::ParserProperty(const std::string& name, const std::string& description,
                               const std::vector<std::string>& attributes, Type type)
    : m_Name(name)
    , m_Description(description)
    , m_Type(type)
    , m_Flags(0)
    , m_TextureDimension(kTexDimAny)
{
    for (float& value : m_Value)
        value = 0.0f;
    for (const std::string& attribute : attributes)
    {
        // A linear search that ends at kShaderPropertyFlagCount when no name matches. The
        // attributes "hdr" and "Foo" give m_Flags 0x2000 and m_Attributes holding just "Foo"; a
        // repeated flag name sets the same bit again.
        int flag = 0;
        while (flag < kShaderPropertyFlagCount && StrICmp(attribute.c_str(), kShaderPropertyFlagNames[flag]) != 0)
            ++flag;
        if (flag < kShaderPropertyFlagCount)
            m_Flags |= 1u << flag;
        else
            m_Attributes.push_back(attribute);
    }
}

void ParserProperties::AddColorProperty(const std::string& name, const std::string& description,
                                        const Attributes& attributes, const Vector4f& value)
{
    ParserProperty property(name, description, attributes, ParserProperty::kColor);
    property.m_Value[0] = value.x;
    property.m_Value[1] = value.y;
    property.m_Value[2] = value.z;
    property.m_Value[3] = value.w;
    // Appended in call order with no look for an equal name, so a property declared twice is
    // listed twice.
    m_Properties.push_back(std::move(property));
}

void ParserProperties::AddVectorProperty(const std::string& name, const std::string& description,
                                         const Attributes& attributes, const Vector4f& value)
{
    ParserProperty property(name, description, attributes, ParserProperty::kVector);
    property.m_Value[0] = value.x;
    property.m_Value[1] = value.y;
    property.m_Value[2] = value.z;
    property.m_Value[3] = value.w;
    m_Properties.push_back(std::move(property));
}

void ParserProperties::AddFloatProperty(const std::string& name, const std::string& description,
                                        const Attributes& attributes, float value)
{
    ParserProperty property(name, description, attributes, ParserProperty::kFloat);
    property.m_Value[0] = value;
    m_Properties.push_back(std::move(property));
}

void ParserProperties::AddRangeProperty(const std::string& name, const std::string& description,
                                        const Attributes& attributes, float value, float min, float max)
{
    ParserProperty property(name, description, attributes, ParserProperty::kRange);
    // A range packs default, minimum and maximum into elements 0 to 2 and leaves element 3 at 0.
    // The default is stored as given, without clamping.
    property.m_Value[0] = value;
    property.m_Value[1] = min;
    property.m_Value[2] = max;
    m_Properties.push_back(std::move(property));
}

void ParserProperties::AddTextureProperty(const std::string& name, const std::string& description,
                                          const Attributes& attributes, const ParserTextureProperty& value)
{
    ParserProperty property(name, description, attributes, ParserProperty::kTexture);
    // The four numbers stay 0 for a texture; its default is a texture name.
    property.m_DefaultTextureName = value.m_DefaultTextureName;
    property.m_TextureDimension = value.m_TextureDimension;
    m_Properties.push_back(std::move(property));
}
} // namespace Glintwork
