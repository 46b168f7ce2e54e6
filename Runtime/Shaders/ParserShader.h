#pragma once

// The parsed form of one shader text, exactly as written: properties, subshaders and passes, the
// render state in force for every pass, fixed-function texture stages and program variants with
// their parameter bindings. The builders (ParseShader.h) turn it into the runtime shader and
// discard it; nothing here touches the graphics device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderPropertyTypes.h"

#include <string>
#include <utility>
#include <vector>

class ShaderErrors;

namespace Glintwork
{
enum
{
    kParserVertexComponentCount = 28,
    kParserProgramSlotCount = 6, // indexed by ShaderType; slot 0 stays empty
};

// Vertex components of a binding: 0 vertex, 1 colour, 2 normal, 3 the plain texture coordinate,
// 4-11 texture coordinates 0-7, 12-27 attribute inputs 0-15.
typedef int VertexComponent;

struct ParserBindChannels
{
    int m_ChannelOfComponent[kParserVertexComponentCount]; // ShaderChannel or -1
    UInt32 m_ComponentMask;
    UInt32 m_ChannelMask;

    ParserBindChannels();
    // With check set a pair CheckChannelBinding refuses is left out.
    void Bind(int channel, VertexComponent component, bool check, ShaderErrors* errors);
    // Takes every component other binds; the rest stay.
    void MergeWith(const ParserBindChannels& other);
};

// True when the channel may feed the component; otherwise reports "Invalid channel binding".
bool CheckChannelBinding(int channel, VertexComponent component, ShaderErrors* errors);

struct ParserShaderState
{
    std::string m_PassName;
    FloatVal m_ZTest, m_ZWrite, m_AlphaTestFunc, m_AlphaTestRef, m_Shininess, m_Cull, m_OffsetFactor,
        m_OffsetUnits;
    bool m_Lighting;
    FloatVal m_AlphaToMask;
    FloatVal m_SrcBlend, m_DstBlend, m_SrcBlendAlpha, m_DstBlendAlpha, m_BlendOp, m_BlendOpAlpha, m_ColorMask;
    VectorVal m_Color, m_Diffuse, m_Ambient, m_Specular, m_Emission;
    bool m_SeparateSpecular;
    FloatVal m_StencilPass, m_StencilFail, m_StencilZFail, m_StencilComp;
    FloatVal m_StencilPassFront, m_StencilFailFront, m_StencilZFailFront, m_StencilCompFront;
    FloatVal m_StencilPassBack, m_StencilFailBack, m_StencilZFailBack, m_StencilCompBack;
    FloatVal m_StencilReadMask, m_StencilWriteMask, m_StencilRef;
    FloatVal m_FogStart, m_FogEnd, m_FogDensity;
    VectorVal m_FogColor;
    int m_FogMode; // -1 the global setting, 0 off, 1 linear, 2 exp, 3 exp2
    int m_GpuProgramID;
    int m_ColorMaterial; // 0 none, 1 emission, 2 ambient and diffuse
    ParserBindChannels m_BindChannels;
    ShaderTagMap m_StateTags;
    int m_StateLOD;

    // Every value constant 0 without names; CreateDefaultShaderState gives the language's defaults.
    ParserShaderState();
};

struct ParserSetTexture
{
    FastPropertyName m_TextureName;
    UInt32 m_ColorCombiner;
    UInt32 m_AlphaCombiner;
    VectorVal m_ConstantColor;
    bool m_HasConstantColor;
    bool m_UsesLightmapMatrix;

    // Colour "texture", alpha "texture alpha", no constant colour.
    ParserSetTexture();
};

struct VectorParameter
{
    std::string m_Name;
    ShaderParamType m_Type;
    int m_Index;
    int m_ComponentCount;
};
struct MatrixParameter
{
    std::string m_Name;
    ShaderParamType m_Type;
    int m_Index;
    int m_RowCount;
};
struct TextureParameter
{
    std::string m_Name;
    int m_Index;
    int m_SamplerIndex;
    TextureDimension m_TextureDimension;
};
struct BufferBinding
{
    std::string m_Name;
    int m_Index;
};
struct ConstantBuffer
{
    std::string m_Name;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<VectorParameter> m_VectorParams;
    int m_Size;
};

class ParserSubProgram
{
  public:
    ParserSubProgram();

    // Registers names that are new.
    void SetKeywords(const std::vector<std::string>& names);
    // Later vector and matrix parameters go into this buffer.
    void SetConstBuffer(const std::string& name, int size);
    void BindCB(const std::string& name, int index);
    void AddVectorParam(ShaderParamType type, int index, int dimension, const std::string& name);
    void AddMatrixParam(ShaderParamType type, int index, const std::string& name, int rowCount);
    void AddTextureParam(int index, const std::string& name, TextureDimension dimension, int samplerIndex);
    void AddBufferParam(int index, const std::string& name);

    std::string m_ProgramText;
    ParserBindChannels m_BindChannels;
    ShaderKeywordSet m_Keywords;
    std::vector<VectorParameter> m_VectorParams;
    std::vector<MatrixParameter> m_MatrixParams;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<BufferBinding> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    std::vector<BufferBinding> m_ConstantBufferBindings;
};

class ParserProgram
{
  public:
    ParserProgram() = default;
    ~ParserProgram();
    std::vector<ParserSubProgram*> m_SubPrograms; // owned

  private:
    ParserProgram(const ParserProgram&) = delete;
    ParserProgram& operator=(const ParserProgram&) = delete;
};

class ParserBasePass
{
  public:
    explicit ParserBasePass(PassType kind) : m_PassKind(kind) {}
    virtual ~ParserBasePass() {}
    PassType m_PassKind;
};

class ParserPass : public ParserBasePass
{
  public:
    ParserPass();
    ~ParserPass() override;
    ParserShaderState m_State;
    std::vector<ParserSetTexture> m_TextureStages;
    ParserProgram* m_Programs[kParserProgramSlotCount]; // owned, by program type

  private:
    ParserPass(const ParserPass&) = delete;
    ParserPass& operator=(const ParserPass&) = delete;
};

class ParserUsePass : public ParserBasePass
{
  public:
    ParserUsePass() : ParserBasePass(kPassUse) {}
    std::string m_Name; // shader name "/" pass name
};

class ParserGrabPass : public ParserBasePass
{
  public:
    ParserGrabPass() : ParserBasePass(kPassGrab) {}
    std::string m_Name; // upper case
    std::string m_GrabTextureName; // empty: the default grab texture
    ShaderTagMap m_Tags;
};

class ParserSubShader
{
  public:
    ParserSubShader() : m_LOD(0) {}
    ~ParserSubShader();
    std::vector<ParserBasePass*> m_Passes; // owned
    ShaderTagMap m_Tags;
    int m_LOD;

  private:
    ParserSubShader(const ParserSubShader&) = delete;
    ParserSubShader& operator=(const ParserSubShader&) = delete;
};

struct ParserTextureProperty
{
    std::string m_DefaultTextureName;
    TextureDimension m_TextureDimension = kTexDimAny;
};

// The names of the property flags, by bit.
enum
{
    kShaderPropertyFlagCount = 14
};
extern const char* const kShaderPropertyFlagNames[kShaderPropertyFlagCount];

struct ParserProperty
{
    enum Type : int
    {
        kColor = 0,
        kVector = 1,
        kFloat = 2,
        kRange = 3,
        kTexture = 4,
    };
    typedef UInt32 Flags;

    // Flag names (letter case ignored) set bits; other attributes are listed as written.
    ParserProperty(const std::string& name, const std::string& description,
                   const std::vector<std::string>& attributes, Type type);

    std::string m_Name;
    std::string m_Description;
    std::vector<std::string> m_Attributes;
    Type m_Type;
    Flags m_Flags;
    float m_Value[4];
    std::string m_DefaultTextureName;
    TextureDimension m_TextureDimension;
};

class ParserProperties
{
  public:
    typedef std::vector<std::string> Attributes;
    void AddColorProperty(const std::string& name, const std::string& description, const Attributes& attributes,
                          const Vector4f& value);
    void AddVectorProperty(const std::string& name, const std::string& description, const Attributes& attributes,
                           const Vector4f& value);
    void AddFloatProperty(const std::string& name, const std::string& description, const Attributes& attributes,
                          float value);
    void AddRangeProperty(const std::string& name, const std::string& description, const Attributes& attributes,
                          float value, float min, float max);
    void AddTextureProperty(const std::string& name, const std::string& description,
                            const Attributes& attributes, const ParserTextureProperty& value);

    std::vector<ParserProperty> m_Properties;
};

class ParserShader
{
  public:
    ParserShader() : m_FallbackOff(false) {}
    ~ParserShader();

    ParserProperties m_PropertyList;
    std::vector<ParserSubShader*> m_SubShaders; // owned
    std::string m_Name;
    std::string m_CustomEditorName;
    std::string m_FallbackName;
    std::vector<std::pair<std::string, std::string>> m_Dependencies; // (dependency, shader name)
    bool m_FallbackOff;

  private:
    ParserShader(const ParserShader&) = delete;
    ParserShader& operator=(const ParserShader&) = delete;
};
} // namespace Glintwork
