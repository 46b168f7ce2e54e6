/*
 * Resolves a pass's render-state descriptions to clamped numbers, creates device state objects
 * from them and judges whether the device can run the result. SetProgram fills the stage slots and
 * gathers keyword sets that cannot run, and RemoveUnsupportedPrograms later strips those from the
 * stages. FindPropsAffectingStateBlocks lists the property names the descriptions read;
 * ComputeStateBlockValuesHash turns the current values of such names into a key, and
 * BuildDeviceStates creates a block under that key unless one exists. Conversions start from
 * GetDefaultGfxStates, because the stencil conversion leaves an unset face untouched.
 */
#include "Runtime/Shaders/ShaderState.h"

#include "External/MurmurHash/MurmurHash2.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"

#include <cstring>

namespace Glintwork
{
namespace
{
// Three separate numberings share this enum: blend factors, blend operations and comparison
// functions, so equal numbers are unrelated. Values set or tested by name are listed; other
// numbers up to the maxima in the header are valid too.
enum
{
    kBlendZero = 0,
    kBlendOne = 1,
    kBlendDstColor = 2,
    kBlendSrcColor = 3,
    kBlendOneMinusDstColor = 4,
    kBlendOneMinusSrcColor = 6,
    kBlendOpSub = 1,
    kBlendOpRevSub = 2,
    kBlendOpMin = 3,
    kBlendOpMaximum = 4,
    kBlendOpFirstLogical = 5,
    kCompareLess = 2,
    kCompareAlways = 8,
    // Buffers up to this size (with 15 bytes of alignment slack) live on the stack.
    kStackBufferBytes = 1999,
};

// The name keeps its default-constructed state, which must mean "no property" for the constant to
// be used.
FloatVal Constant(float value)
{
    FloatVal v;
    v.val = value;
    return v;
}
} // namespace

int TruncateToInt(float value)
{
    // NaN is the one value that differs from itself, and casting it to int is undefined.
    if (!(value == value))
        return 0;
    // As a float the literal rounds up to 2147483648, so this catches everything from 2^31. The
    // next float below is 2147483520, which the cast at the end can represent.
    if (value >= 2147483647.0f)
        return 2147483647;
    // The minimum is written as a subtraction because 2147483648 does not fit an int literal.
    if (value <= -2147483648.0f)
        return (-2147483647 - 1);
    return (int)value;
}

namespace
{
// Truncates first, then limits to 0..maximum: with maximum 10, a property of 12.7 becomes 12 and
// then 10, while -0.5 becomes 0. The int is clamped before the callers narrow it to UInt8, where
// 256 would otherwise wrap to 0.
int Clamped(const FloatVal& value, const PropertySheet* sheet, const ShaderPassContext& context, int maximum)
{
    const int v = TruncateToInt(value.Get(sheet, context));
    return v < 0 ? 0 : (v > maximum ? maximum : v);
}

// A linear scan that keeps first-seen order. The order matters because ComputeStateBlockValuesHash
// hashes values in list order.
void AddOnce(dynamic_array<int>& list, int name)
{
    for (int existing : list)
        if (existing == name)
            return;
    list.push_back(name);
}

// A zeroed buffer of size bytes, on the stack when small enough.
class ScratchBuffer
{
  public:
    explicit ScratchBuffer(size_t size)
        : m_Heap(nullptr)
        , m_Data(m_Stack)
    {
        // With the 15 bytes of slack, 496 floats (1984 + 15 = 1999) still fit the stack array, and
        // 497 (1988 + 15 = 2003) go to the heap.
        if (size + 15 > kStackBufferBytes)
            m_Data = m_Heap = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemTempAlloc, size, 16));
        memset(m_Data, 0, size);
    }
    ~ScratchBuffer()
    {
        if (m_Heap != nullptr)
            ORVEX_FREE(kMemTempAlloc, m_Heap);
    }
    UInt8* Data() { return m_Data; }

  private:
    // The array is part of the object, so it is on the stack when the ScratchBuffer is a local.
    // The alignment lets callers view the bytes as floats.
    alignas(16) UInt8 m_Stack[kStackBufferBytes];
    UInt8* m_Heap;
    UInt8* m_Data;
};
} // namespace

void GetDefaultGfxStates(GfxBlendState& blend, GfxDepthState& depth, GfxRasterState& raster,
                         GfxStencilState& stencil)
{
    // Zeroing first also supplies defaults that are not assigned below, such as blend operation
    // Add and no alpha test.
    memset(&blend, 0, sizeof(blend));
    blend.renderTargetWriteMask = kColorWriteMaskMax;
    blend.srcBlend = blend.srcBlendAlpha = kBlendOne;
    blend.dstBlend = blend.dstBlendAlpha = kBlendZero;
    memset(&depth, 0, sizeof(depth));
    depth.depthWrite = true;
    depth.depthFunc = kCompareLess;
    memset(&raster, 0, sizeof(raster));
    raster.cullMode = kCullBack;
    memset(&stencil, 0, sizeof(stencil));
    stencil.readMask = stencil.writeMask = 255;
    stencil.stencilFuncFront = stencil.stencilFuncBack = kCompareAlways;
}

void ShaderBlendStateDesc::ToGfxBlendState(const PropertySheet* sheet, const ShaderPassContext& context,
                                           GfxBlendState& out) const
{
    out.srcBlend = (UInt8)Clamped(srcBlend, sheet, context, kBlendFactorMax);
    out.dstBlend = (UInt8)Clamped(destBlend, sheet, context, kBlendFactorMax);
    out.srcBlendAlpha = (UInt8)Clamped(srcBlendAlpha, sheet, context, kBlendFactorMax);
    out.dstBlendAlpha = (UInt8)Clamped(destBlendAlpha, sheet, context, kBlendFactorMax);
    out.blendOp = (UInt8)Clamped(blendOp, sheet, context, kBlendOperationMax);
    out.blendOpAlpha = (UInt8)Clamped(blendOpAlpha, sheet, context, kBlendOperationMax);
    out.renderTargetWriteMask = (UInt8)Clamped(writeMask, sheet, context, kColorWriteMaskMax);
    out.alphaTest = (UInt8)Clamped(alphaTest, sheet, context, kCompareFunctionMax);
    // Switches are compared with zero without truncation, so 0.5 turns them on, although it would
    // truncate to 0.
    out.alphaToMask = alphaToMask.Get(sheet, context) != 0.0f;
}

void ShaderDepthStateDesc::ToGfxDepthState(const PropertySheet* sheet, const ShaderPassContext& context,
                                           GfxDepthState& out) const
{
    out.depthWrite = depthWrite.Get(sheet, context) != 0.0f;
    out.depthFunc = (UInt8)Clamped(depthFunc, sheet, context, kCompareFunctionMax);
}

void ShaderRasterStateDesc::ToGfxRasterState(const PropertySheet* sheet, const ShaderPassContext& context,
                                             GfxRasterState& out) const
{
    out.cullMode = Clamped(cullMode, sheet, context, kCullModeMax);
    // The constant bias is an integer, so 1.9 becomes 1; the slope-scaled bias below keeps its
    // fraction.
    out.depthBias = TruncateToInt(depthBias.Get(sheet, context));
    out.slopeScaledDepthBias = slopeScaledDepthBias.Get(sheet, context);
}

bool ShaderStencilStateDesc::Face::IsSet() const
{
    // A named value counts as set whatever its constant is, since the property may give anything
    // when the states are built.
    const FloatVal* values[4] = {&func, &passOp, &failOp, &zFailOp};
    for (const FloatVal* v : values)
        if (v->name.IsValid())
            return true;
    return func.val != (float)kCompareAlways || passOp.val != 0.0f || failOp.val != 0.0f ||
           zFailOp.val != 0.0f;
}

void ShaderStencilStateDesc::ToGfxStencilState(const PropertySheet* sheet, const ShaderPassContext& context,
                                               const ShaderRasterStateDesc& raster,
                                               GfxStencilState& out) const
{
    // The masks are not clamped like the other values: narrowing keeps the low 8 bits, so -1 gives
    // 255 and 256 gives 0.
    out.readMask = (UInt8)TruncateToInt(readMask.Get(sheet, context));
    out.writeMask = (UInt8)TruncateToInt(writeMask.Get(sheet, context));

    // A face's own entry is the starting choice, and null means it keeps the values already in
    // out.
    const Face* front = faces[kFrontFace].IsSet() ? &faces[kFrontFace] : nullptr;
    const Face* back = faces[kBackFace].IsSet() ? &faces[kBackFace] : nullptr;
    // When set, the both-faces entry replaces the own entry of each side that the cull mode leaves
    // visible. With cull back the front takes it, while the back still uses its own entry if that
    // is set; with cull off both sides take it.
    if (faces[kBothFaces].IsSet())
    {
        const int cull = Clamped(raster.cullMode, sheet, context, kCullModeMax);
        if (cull == kCullOff || cull == kCullBack)
            front = &faces[kBothFaces];
        if (cull == kCullOff || cull == kCullFront)
            back = &faces[kBothFaces];
    }
    // Either face enables the stencil test for the whole state. If just one is set, the other
    // keeps what out held, which is Always and Keep when out came from GetDefaultGfxStates.
    if (front != nullptr)
    {
        out.stencilEnable = true;
        out.stencilFuncFront = (UInt8)Clamped(front->func, sheet, context, kCompareFunctionMax);
        out.stencilPassOpFront = (UInt8)Clamped(front->passOp, sheet, context, kStencilOpMax);
        out.stencilFailOpFront = (UInt8)Clamped(front->failOp, sheet, context, kStencilOpMax);
        out.stencilZFailOpFront = (UInt8)Clamped(front->zFailOp, sheet, context, kStencilOpMax);
    }
    if (back != nullptr)
    {
        out.stencilEnable = true;
        out.stencilFuncBack = (UInt8)Clamped(back->func, sheet, context, kCompareFunctionMax);
        out.stencilPassOpBack = (UInt8)Clamped(back->passOp, sheet, context, kStencilOpMax);
        out.stencilFailOpBack = (UInt8)Clamped(back->failOp, sheet, context, kStencilOpMax);
        out.stencilZFailOpBack = (UInt8)Clamped(back->zFailOp, sheet, context, kStencilOpMax);
    }
}

ShaderState::ShaderState()
    : m_Lighting(false)
    , m_SeparateSpecular(false)
    , m_FogMode(-1)
    , m_ColorMaterial(0)
    , m_LightMode(0)
    , m_SourceIdentifier(-1)
    , m_DeviceStateBlocks(kMemDynamicArray)
    , m_UnsupportedVariants(kMemDynamicArray)
    , m_Unsupported(false)
    , m_StatePropertyNames(kMemDynamicArray)
    , m_DependsOnUndeclaredProperties(false)
{
    m_AlphaRef = m_Shininess = m_StencilRef = Constant(0.0f);
    m_FogStart = m_FogEnd = m_FogDensity = Constant(0.0f);
    VectorVal* vectors[] = {&m_ConstantColor, &m_Diffuse, &m_Ambient, &m_Specular, &m_Emission, &m_FogColor};
    for (VectorVal* v : vectors)
        for (FloatVal& component : v->val)
            component = Constant(0.0f);

    // These constants mirror GetDefaultGfxStates, so an unchanged description converts to the
    // device's defaults. Keep the two in step.
    m_BlendDesc.srcBlend = m_BlendDesc.srcBlendAlpha = Constant((float)kBlendOne);
    m_BlendDesc.destBlend = m_BlendDesc.destBlendAlpha = Constant((float)kBlendZero);
    m_BlendDesc.blendOp = m_BlendDesc.blendOpAlpha = Constant(0.0f);
    m_BlendDesc.writeMask = Constant((float)kColorWriteMaskMax);
    m_BlendDesc.alphaTest = Constant(0.0f);
    m_BlendDesc.alphaToMask = Constant(0.0f);
    m_DepthDesc.depthWrite = Constant(1.0f);
    m_DepthDesc.depthFunc = Constant((float)kCompareLess);
    m_RasterDesc.cullMode = Constant((float)kCullBack);
    m_RasterDesc.depthBias = m_RasterDesc.slopeScaledDepthBias = Constant(0.0f);
    m_StencilDesc.readMask = m_StencilDesc.writeMask = Constant(255.0f);
    // Exactly the values for which Face::IsSet answers false, so a fresh state leaves the stencil
    // off.
    for (ShaderStencilStateDesc::Face& face : m_StencilDesc.faces)
    {
        face.func = Constant((float)kCompareAlways);
        face.passOp = face.failOp = face.zFailOp = Constant(0.0f);
    }
    // The slots are raw pointers. SetProgram and the destructor release whatever is not null, so
    // they must start empty.
    for (Program*& program : m_Programs)
        program = nullptr;
}

ShaderState::~ShaderState()
{
    for (Program*& program : m_Programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

// The result points into the array, so do not hold it across a BuildDeviceStates call, which may
// move the entries.
const ShaderState::DeviceStateBlock* ShaderState::FindDeviceStates(UInt32 key) const
{
    for (const DeviceStateBlock& block : m_DeviceStateBlocks)
        if (block.key == key)
            return &block;
    return nullptr;
}

void ShaderState::BuildDeviceStates(UInt32 key, const PropertySheet* sheet, const ShaderPassContext& context)
{
    // The key alone is compared, not the values behind it, so it must come from the same sheet and
    // context that are passed here.
    if (FindDeviceStates(key) != nullptr)
        return;
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
    // Must precede the conversions, which overwrite these defaults with the description's values.
    GetDefaultGfxStates(blend, depth, raster, stencil);
    m_BlendDesc.ToGfxBlendState(sheet, context, blend);
    m_DepthDesc.ToGfxDepthState(sheet, context, depth);
    m_RasterDesc.ToGfxRasterState(sheet, context, raster);
    m_StencilDesc.ToGfxStencilState(sheet, context, m_RasterDesc, stencil);

    GfxDevice& device = GetGfxDevice();
    DeviceStateBlock block;
    block.key = key;
    block.blend = device.CreateBlendState(blend);
    block.depth = device.CreateDepthState(depth);
    block.raster = device.CreateRasterState(raster);
    block.stencil = device.CreateStencilState(stencil);
    m_DeviceStateBlocks.push_back(block);
}

bool AddPropertyToArray(const PropertySheet& defaults, dynamic_array<int>& list, const FloatVal& value)
{
    // Constants cannot change a block, and built-in names are not sheet properties, so neither is
    // listed or reported as undeclared.
    if (!value.name.IsValid() || value.name.IsBuiltin())
        return false;
    AddOnce(list, value.name.index);
    // Looked up even when the name was already listed, so the answer concerns the defaults and not
    // whether the list grew.
    return defaults.GetFloatsMap().count(value.name) == 0;
}

void ShaderState::FindPropsAffectingStateBlocks(const PropertySheet& defaults, dynamic_array<int>& list)
{
    // Starting afresh lets the call be repeated with other defaults.
    m_StatePropertyNames.clear();
    m_DependsOnUndeclaredProperties = false;
    const ShaderBlendStateDesc& b = m_BlendDesc;
    const ShaderStencilStateDesc& s = m_StencilDesc;
    // Holds each FloatVal that the four descriptions convert. A field added to a description must
    // be added here too, or its property will be missing from the names and a change to it will
    // not alter a key made from them.
    const FloatVal* values[] = {&b.alphaTest,
                                &b.srcBlend,
                                &b.destBlend,
                                &b.srcBlendAlpha,
                                &b.destBlendAlpha,
                                &b.writeMask,
                                &b.alphaToMask,
                                &b.blendOp,
                                &b.blendOpAlpha,
                                &m_DepthDesc.depthWrite,
                                &m_DepthDesc.depthFunc,
                                &m_RasterDesc.cullMode,
                                &m_RasterDesc.depthBias,
                                &m_RasterDesc.slopeScaledDepthBias,
                                &s.readMask,
                                &s.writeMask,
                                &s.faces[0].func,
                                &s.faces[0].passOp,
                                &s.faces[0].failOp,
                                &s.faces[0].zFailOp,
                                &s.faces[1].func,
                                &s.faces[1].passOp,
                                &s.faces[1].failOp,
                                &s.faces[1].zFailOp,
                                &s.faces[2].func,
                                &s.faces[2].passOp,
                                &s.faces[2].failOp,
                                &s.faces[2].zFailOp};
    // The call stays in the condition without a short circuit because it also does the collecting;
    // one undeclared name must not stop the rest from being listed.
    for (const FloatVal* value : values)
        if (AddPropertyToArray(defaults, m_StatePropertyNames, *value))
            m_DependsOnUndeclaredProperties = true;
    // Names already in the caller's list keep their places, and new ones go to the end.
    for (int name : m_StatePropertyNames)
        AddOnce(list, name);
}

bool ShaderState::IsShaderStateSupported() const
{
    if (m_Unsupported)
        return false;
    GfxBlendState blend;
    // The first block stands for the state; blocks built later for other property values are not
    // consulted.
    if (!m_DeviceStateBlocks.empty() && m_DeviceStateBlocks[0].blend != nullptr)
        blend = m_DeviceStateBlocks[0].blend->sourceState;
    else
    {
        // No block built yet: judge the description's constants.
        GfxDepthState depth;
        GfxRasterState raster;
        GfxStencilState stencil;
        GetDefaultGfxStates(blend, depth, raster, stencil);
        const ShaderBlendStateDesc& d = m_BlendDesc;
        // Clamps as Clamped does but reads the constant directly, since there is no sheet or
        // context here to resolve a name with.
        auto constant = [](const FloatVal& v, int maximum)
        {
            const int i = TruncateToInt(v.val);
            return (UInt8)(i < 0 ? 0 : (i > maximum ? maximum : i));
        };
        blend.srcBlend = constant(d.srcBlend, kBlendFactorMax);
        blend.dstBlend = constant(d.destBlend, kBlendFactorMax);
        blend.srcBlendAlpha = constant(d.srcBlendAlpha, kBlendFactorMax);
        blend.dstBlendAlpha = constant(d.destBlendAlpha, kBlendFactorMax);
        blend.blendOp = constant(d.blendOp, kBlendOperationMax);
        blend.blendOpAlpha = constant(d.blendOpAlpha, kBlendOperationMax);
    }

    const GraphicsCaps& caps = gGraphicsCaps;
    // These factors multiply a colour by itself: source colour as the source's factor, or
    // destination colour as the destination's. The crossed pairs, such as source factor 2
    // (destination colour), do not need the capability.
    const bool usesColorFactors =
        blend.srcBlend == kBlendSrcColor || blend.srcBlend == kBlendOneMinusSrcColor ||
        blend.dstBlend == kBlendDstColor || blend.dstBlend == kBlendOneMinusDstColor;
    if (usesColorFactors && !caps.hasBlendSquare)
        return false;
    // One difference between colour and alpha is enough: srcBlend 1 with srcBlendAlpha 5 needs
    // separate alpha blending even if all else matches.
    const bool separateAlpha = blend.srcBlend != blend.srcBlendAlpha ||
                               blend.dstBlend != blend.dstBlendAlpha || blend.blendOp != blend.blendOpAlpha;
    if (separateAlpha && !caps.hasSeparateAlphaBlend)
        return false;
    auto isSub = [](UInt8 op) { return op == kBlendOpSub || op == kBlendOpRevSub; };
    if ((isSub(blend.blendOp) || isSub(blend.blendOpAlpha)) && !caps.hasBlendSub)
        return false;
    auto isMinMax = [](UInt8 op) { return op == kBlendOpMin || op == kBlendOpMaximum; };
    if ((isMinMax(blend.blendOp) || isMinMax(blend.blendOpAlpha)) && !caps.hasBlendMinMax)
        return false;
    if (blend.blendOp >= kBlendOpFirstLogical && !caps.hasBlendLogicOps)
        return false;
    return true;
}

bool ShaderState::GetSupportsFullForwardShadows() const
{
    // One stage that supports shadows is enough; empty slots are skipped.
    for (Program* program : m_Programs)
        if (program != nullptr && program->GetSupportsShadows())
            return true;
    return false;
}

void ShaderState::SetProgram(ShaderType type, Program* program, const Shader* shader)
{
    // A null program leaves the slot as it was rather than clearing it.
    if (program == nullptr || type < 0 || type >= kShaderTypeCount)
        return;
    // No reference is taken and the slot keeps its earlier program, but the state as a whole
    // becomes unsupported.
    if (!program->IsSupported())
    {
        m_Unsupported = true;
        return;
    }
    // Taken before the old program is released, so setting the program a slot already holds cannot
    // destroy it in between.
    program->AddRef();
    if (m_Programs[type] != nullptr)
        m_Programs[type]->Release();
    m_Programs[type] = program;
    for (const ShaderKeywordSet& set : program->GetUnsupportedVariants())
        m_UnsupportedVariants.push_back(set);
    program->ComputeSupportsShadows();
}

void ShaderState::RemoveUnsupportedPrograms(const Shader* shader)
{
    // Call after the stages are set and any extra sets added, since the removal covers just what
    // has been gathered by then.
    if (m_UnsupportedVariants.empty())
        return;
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        // The stages are drawn together under the same keywords, so a set that one stage cannot
        // run is removed from the others as well.
        program->RemoveVariants(m_UnsupportedVariants);
        // A stage left without any variant has nothing to bind, which makes the whole state
        // unsupported.
        if (program->GetSubPrograms().empty())
            m_Unsupported = true;
    }
}

UInt32 ComputeStateBlockValuesHash(const dynamic_array<int>& names, const PropertySheet* sheet,
                                   const ShaderPassContext& context)
{
    // Without names the values cannot vary, so one key, and thus one block per state, serves all
    // sheets.
    if (names.empty())
        return 0;
    const size_t bytes = names.size() * sizeof(float);
    ScratchBuffer buffer(bytes);
    float* values = reinterpret_cast<float*>(buffer.Data());
    for (size_t i = 0; i < names.size(); ++i)
    {
        FastPropertyName name;
        name.index = names[i];
        PropertyLocation location;
        // Safe to dereference: a name found nowhere yields the default float, which is hashed like
        // any other value. The location is not needed here.
        values[i] = *shaderprops::GetFloat(sheet, context, name, location);
    }
    // Hashes the raw bits, so 0.0 and -0.0 give different input although they compare equal; the
    // cost is at most an extra block.
    return MurmurHash2A(values, (int)bytes, kShaderValuesHashSeed);
}
} // namespace Glintwork
