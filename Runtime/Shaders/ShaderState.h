#pragma once

// A pass's render state: fixed-function settings, the stage programs and the descriptions of its
// blend, depth, raster and stencil states, whose values may be constants or float properties. A
// state turns its descriptions into device state objects per set of property values (a 32-bit key
// hashing those values) and keeps every set it built. Main thread.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderPropertyTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Shader;

namespace Glintwork
{
class Pass;
class Program;
class SubProgram;
struct ParserShaderState;
class PropertySheet;
class ShaderPassContext;

// Truncation toward zero; NaN gives 0 and values beyond the int range saturate, so a value from a
// material file never reaches an undefined conversion.
int TruncateToInt(float value);

// Value ranges the conversions clamp to.
enum
{
    kBlendFactorMax = 10,    // Zero .. OneMinusSrcAlpha
    kBlendOperationMax = 20, // Add .. the logical operations (5-20)
    kColorWriteMaskMax = 15, // bit 3 red, 2 green, 1 blue, 0 alpha
    kCompareFunctionMax = 8, // 0 disabled, 1 Never .. 8 Always
    kCullModeMax = 2,        // off, front, back
    kStencilOpMax = 7,       // Keep .. DecrWrap
};

struct ShaderBlendStateDesc
{
    FloatVal srcBlend, destBlend, srcBlendAlpha, destBlendAlpha;
    FloatVal blendOp, blendOpAlpha;
    FloatVal writeMask;
    FloatVal alphaTest; // comparison function
    FloatVal alphaToMask;

    void ToGfxBlendState(const PropertySheet* sheet, const ShaderPassContext& context,
                         GfxBlendState& out) const;
};

struct ShaderDepthStateDesc
{
    FloatVal depthWrite, depthFunc;

    void ToGfxDepthState(const PropertySheet* sheet, const ShaderPassContext& context,
                         GfxDepthState& out) const;
};

struct ShaderRasterStateDesc
{
    FloatVal cullMode, depthBias, slopeScaledDepthBias;

    void ToGfxRasterState(const PropertySheet* sheet, const ShaderPassContext& context,
                          GfxRasterState& out) const;
};

struct ShaderStencilStateDesc
{
    struct Face
    {
        FloatVal func, passOp, failOp, zFailOp;
        // Anything but the constants 8, 0, 0, 0 without names.
        bool IsSet() const;
    };
    enum
    {
        kBothFaces = 0,
        kFrontFace = 1,
        kBackFace = 2,
    };
    FloatVal readMask, writeMask;
    Face faces[3];

    // The both-faces entry stands for the front when the cull mode is off or back, and for the
    // back when it is off or front.
    void ToGfxStencilState(const PropertySheet* sheet, const ShaderPassContext& context,
                           const ShaderRasterStateDesc& raster, GfxStencilState& out) const;
};

// The device's starting values: write all, One/Zero, Add, no alpha test; depth write with Less;
// cull back; stencil off with masks 255, Always and Keep.
void GetDefaultGfxStates(GfxBlendState& blend, GfxDepthState& depth, GfxRasterState& raster,
                         GfxStencilState& stencil);

class ShaderState
{
  public:
    struct DeviceStateBlock
    {
        UInt32 key;
        const DeviceBlendState* blend;
        const DeviceDepthState* depth;
        const DeviceRasterState* raster;
        const DeviceStencilState* stencil;
    };

    // Descriptions at the device's defaults, constant colours zero, no programs.
    ShaderState();
    // Releases the programs; the device owns the state objects.
    ~ShaderState();

    // Takes the parsed values (a named value's constant becomes 0), collects the names the
    // fixed-function values read into names and builds the device states of the global values.
    void FromParsedShaderState(const ParserShaderState& parsed, PropertyNamesSet* names);

    // Builds (once per key) the device states for the values the sheet and context give.
    void BuildDeviceStates(UInt32 key, const PropertySheet* sheet, const ShaderPassContext& context);
    const DeviceStateBlock* FindDeviceStates(UInt32 key) const;
    const dynamic_array<DeviceStateBlock>& GetDeviceStateBlocks() const { return m_DeviceStateBlocks; }

    // Collects the ordinary property names the descriptions read into this state's list and then
    // into list (the runtime shader's), each once.
    void FindPropsAffectingStateBlocks(const PropertySheet& defaults, dynamic_array<int>& list);
    const dynamic_array<int>& GetStatePropertyNames() const { return m_StatePropertyNames; }
    bool DependsOnUndeclaredProperties() const { return m_DependsOnUndeclaredProperties; }

    // The programs run and the blend of the first state block needs no capability the device lacks.
    bool IsShaderStateSupported() const;
    bool GetSupportsFullForwardShadows() const;

    // A supported program takes a stage slot (one reference); an unsupported one makes the state
    // unsupported.
    void SetProgram(ShaderType type, Program* program, const Shader* shader);
    Program* GetProgram(ShaderType type) const { return m_Programs[type]; }
    // Removes the keyword sets some stage cannot run from every stage.
    void RemoveUnsupportedPrograms(const Shader* shader);
    const dynamic_array<ShaderKeywordSet>& GetUnsupportedVariants() const { return m_UnsupportedVariants; }
    bool IsUnsupported() const { return m_Unsupported; }
    void AddUnsupportedVariants(const dynamic_array<ShaderKeywordSet>& variants)
    {
        for (const ShaderKeywordSet& set : variants)
            m_UnsupportedVariants.push_back(set);
    }

    // Binds the stage variants for the keywords (the error shader's when they fail), sets the
    // fixed-function values without a vertex variant and the device state blocks for the key;
    // the vertex variant's channel binding, or null.
    const ChannelAssigns* ApplyShaderState(UInt32 stateKey, const PropertySheet* sheet,
                                           const ShaderPassContext& context, Shader* shader, Pass* pass);
    // The six stage variants for the context's keywords, retrying without variants the device
    // turned out not to run (at most 10 times); on an error the error shader's first pass's.
    void FindSubProgramsToUse(Shader* shader, Pass* pass, SubProgram* out[kShaderTypeCount],
                              const ShaderPassContext& context);

    // Fixed-function values and switches.
    FloatVal m_AlphaRef;
    FloatVal m_Shininess;
    VectorVal m_ConstantColor;
    VectorVal m_Diffuse;
    VectorVal m_Ambient;
    VectorVal m_Specular;
    VectorVal m_Emission;
    FloatVal m_StencilRef;
    bool m_Lighting;
    bool m_SeparateSpecular;
    FloatVal m_FogStart, m_FogEnd, m_FogDensity;
    VectorVal m_FogColor;
    int m_FogMode;       // -1: the global fog mode
    int m_ColorMaterial; // 0 none

    ShaderBlendStateDesc m_BlendDesc;
    ShaderDepthStateDesc m_DepthDesc;
    ShaderRasterStateDesc m_RasterDesc;
    ShaderStencilStateDesc m_StencilDesc;

    int m_LightMode;        // set by the pass
    int m_SourceIdentifier; // -1: none

  private:
    ShaderState(const ShaderState&) = delete;
    ShaderState& operator=(const ShaderState&) = delete;

    dynamic_array<DeviceStateBlock> m_DeviceStateBlocks; // never shrinks
    Program* m_Programs[kShaderTypeCount];
    dynamic_array<ShaderKeywordSet> m_UnsupportedVariants;
    bool m_Unsupported;
    dynamic_array<int> m_StatePropertyNames;
    bool m_DependsOnUndeclaredProperties;
};

// The render settings' fog mode (0 without fog), for states whose own mode is -1.
extern int g_GlobalFogMode;
// Off while a render loop uses the stencil buffer itself: passes then only hand their reference on.
extern bool g_GlobalAllowShaderStencil;

// MurmurHash2A of the floats the names give, in order; 0 for no names.
UInt32 ComputeStateBlockValuesHash(const dynamic_array<int>& names, const PropertySheet* sheet,
                                   const ShaderPassContext& context);
// Enters value's ordinary name in list (once); true when defaults has no float of that name.
bool AddPropertyToArray(const PropertySheet& defaults, dynamic_array<int>& list, const FloatVal& value);

// The hash seed of the state and pass value keys.
enum : UInt32
{
    kShaderValuesHashSeed = 0x9747b28cu
};
} // namespace Glintwork
