/*
 * Checks how a ShaderState turns its descriptor values into device state. A descriptor field holds
 * either a constant or the name of a material float; BuildDeviceStates resolves both against a
 * PropertySheet and stores the blend, depth, raster and stencil results as one block under a key.
 * Most tests read that block back through FindDeviceStates, or apply it and ask the device. The
 * last two turn to the capabilities a blend needs and to how the programs of several stages drop
 * variants. The base fixture resets the global caps and the pass context around each test.
 */
#include "Runtime/Shaders/ShaderState.h"

#include "External/MurmurHash/MurmurHash2.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Tests/Runtime/Shaders/ShaderTestDevice.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

using namespace Glintwork;

namespace
{
// Leaves the name unset, which is what makes the value a constant: the sheet is not consulted for
// it.
FloatVal StateTestConst(float value)
{
    FloatVal v;
    v.val = value;
    return v;
}

class ShaderStateTest : public ShaderDeviceTest
{
  protected:
    // The name ties the field to a sheet entry, so the tests change the outcome through the sheet
    // and not through val.
    FloatVal Prop(const char* name)
    {
        FloatVal v;
        v.val = 0.0f;
        v.name = Name(name);
        return v;
    }
    // Matches whole log entries, not prefixes, and counts from the start of the device's log, so
    // successive calls within one test give running totals.
    int CountLogged(const char* operation) const
    {
        return (int)std::count(m_Device->log.begin(), m_Device->log.end(), std::string(operation));
    }
    // Builds the state's block for the sheet under a fresh key and returns it.
    const ShaderState::DeviceStateBlock& Build(ShaderState& state, const PropertySheet* sheet)
    {
        // The key is raised before the build, so two calls in one test do not share a key and the
        // lookup returns the block made from the values passed here.
        state.BuildDeviceStates(++m_Key, sheet, Context());
        return *state.FindDeviceStates(m_Key);
    }

    // Stays at the key of the latest Build, so a test can hand it to ApplyShaderState straight
    // afterwards. The first block gets key 1.
    UInt32 m_Key = 0;
};

TEST_F(ShaderStateTest, ValuesAreTruncatedTowardZeroAndClamped)
{
    PropertySheet sheet;
    ShaderState state;
    // The two factors are the fields that vary from case to case; the constants below must come
    // out the same in each round.
    state.m_BlendDesc.srcBlend = Prop("_StateSrc");
    state.m_BlendDesc.destBlend = Prop("_StateDst");
    // Beyond the top of the range: 25 becomes 20, the write mask 99 becomes 15 and the alpha test
    // 9.5 becomes 8.
    state.m_BlendDesc.blendOp = StateTestConst(25.0f);
    state.m_BlendDesc.writeMask = StateTestConst(99.0f);
    state.m_BlendDesc.alphaTest = StateTestConst(9.5f);
    // Switches are compared with zero before any truncation: 0.25 would truncate to 0, yet it
    // turns alphaToMask on.
    state.m_BlendDesc.alphaToMask = StateTestConst(0.25f);
    state.m_DepthDesc.depthWrite = StateTestConst(0.0f);
    state.m_DepthDesc.depthFunc = StateTestConst(-4.0f);
    state.m_RasterDesc.cullMode = StateTestConst(5.0f);
    // The bias may be negative, so it is truncated but not clamped at 0: -2.7 gives -2. The
    // slope-scaled bias below stays a float and keeps its fraction.
    state.m_RasterDesc.depthBias = StateTestConst(-2.7f);
    state.m_RasterDesc.slopeScaledDepthBias = StateTestConst(1.5f);
    // 300 - 256 leaves 44, and -1 becomes 255. A clamp would have given 255 and 0 instead.
    state.m_StencilDesc.readMask = StateTestConst(300.0f); // masks wrap into 8 bits, unclamped
    state.m_StencilDesc.writeMask = StateTestConst(-1.0f);

    struct Case
    {
        float src, dst;       // property values
        UInt8 srcOut, dstOut; // factors the device gets
    };
    // 12.7 truncates to 12 and is then clamped to 10, while 5.9 gives 5 and not 6. -0.9 reaches 0
    // by truncation and -3 by the clamp; 10 itself is still in range.
    const Case cases[] = {{12.7f, -3.0f, 10, 0}, {5.9f, 0.5f, 5, 0}, {-0.9f, 10.0f, 0, 10}};
    for (const Case& c : cases)
    {
        sheet.SetFloat(Name("_StateSrc"), c.src);
        sheet.SetFloat(Name("_StateDst"), c.dst);
        // State and sheet are reused from round to round, so the new factors show up because Build
        // takes a new key.
        const ShaderState::DeviceStateBlock& block = Build(state, &sheet);
        const GfxBlendState& blend = block.blend->sourceState;
        EXPECT_EQ(c.srcOut, blend.srcBlend) << c.src;
        EXPECT_EQ(c.dstOut, blend.dstBlend) << c.dst;
        EXPECT_EQ(20, blend.blendOp);
        EXPECT_EQ(15, blend.renderTargetWriteMask);
        EXPECT_EQ(8, blend.alphaTest);
        EXPECT_TRUE(blend.alphaToMask);
        EXPECT_FALSE(block.depth->sourceState.depthWrite);
        EXPECT_EQ(0, block.depth->sourceState.depthFunc);
        EXPECT_EQ(2, block.raster->sourceState.cullMode);
        EXPECT_EQ(-2, block.raster->sourceState.depthBias);
        EXPECT_EQ(1.5f, block.raster->sourceState.slopeScaledDepthBias);
        EXPECT_EQ(44, block.stencil->sourceState.readMask);
        EXPECT_EQ(255, block.stencil->sourceState.writeMask);
    }

    // The defaults a fresh state builds: the device's.
    ShaderState plain;
    // No field of this state is named, so it can be built without a sheet.
    const ShaderState::DeviceStateBlock& block = Build(plain, nullptr);
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
    GetDefaultGfxStates(blend, depth, raster, stencil);
    // memcmp covers the whole structure, so a field added later is checked without a change here.
    // Padding bytes are compared as well, so both sides have to fill them alike.
    EXPECT_EQ(0, memcmp(&blend, &block.blend->sourceState, sizeof(blend)));
    EXPECT_EQ(0, memcmp(&depth, &block.depth->sourceState, sizeof(depth)));
    EXPECT_EQ(0, memcmp(&raster, &block.raster->sourceState, sizeof(raster)));
    EXPECT_EQ(0, memcmp(&stencil, &block.stencil->sourceState, sizeof(stencil)));
    EXPECT_EQ(2, depth.depthFunc); // Less
}

// A material's stencil reference saturates into the device's int; NaN gives 0.
TEST_F(ShaderStateTest, StencilReferenceSaturatesIntoTheDeviceValue)
{
    PropertySheet sheet;
    ShaderState state;
    state.m_StencilRef = Prop("_StateRef");
    struct Case
    {
        float value; // the material's value
        int ref;     // what the device gets
    };
    // Ordinary values are truncated toward zero. Converting NaN or a float outside int's range is
    // undefined in C++, so the last three rows hold only if the value is tested before the cast.
    const Case cases[] = {{7.9f, 7}, {-2.5f, -2}, {NAN, 0}, {1e20f, INT_MAX}, {-1e20f, INT_MIN}};
    g_GlobalAllowShaderStencil = false; // the device then keeps the reference it is given
    for (const Case& c : cases)
    {
        sheet.SetFloat(Name("_StateRef"), c.value);
        Build(state, &sheet);
        // Applies the block Build has just stored under m_Key. The sheet is passed again because
        // the reference is looked up when the state is applied.
        state.ApplyShaderState(m_Key, &sheet, Context(), nullptr, nullptr);
        EXPECT_EQ(c.ref, m_Device->GetStencilRefWhenSkipped()) << c.value;
    }
    // Puts the global back for the tests that follow. EXPECT_EQ does not leave the function, so a
    // failed case still gets here.
    g_GlobalAllowShaderStencil = true;
}

// A face takes the both-faces entry only if it is not culled and has no entry of its own. A culled
// face without an entry keeps comparison 8 and operation 0.
TEST_F(ShaderStateTest, StencilFacesFollowTheBothFacesEntryByCullMode)
{
    struct Case
    {
        float cull;
        bool setBoth;  // both-faces comparison Equal (3)
        bool setFront; // front comparison Greater (5)
        bool enabled;
        UInt8 frontFunc, backFunc;
    };
    const Case cases[] = {
        {2, true, false, true, 3, 8},   // culling back: only the front face
        {0, true, false, true, 3, 3},   // culling off: both
        {1, true, false, true, 8, 3},   // culling front: only the back face
        {1, true, true, true, 5, 3},    // the front keeps its own entry
        {2, false, false, false, 8, 8}, // all defaults: stencil stays off whatever the masks
    };
    for (const Case& c : cases)
    {
        // A new state for each case, so that face entries set by one row do not leak into the
        // next.
        ShaderState state;
        state.m_RasterDesc.cullMode = StateTestConst(c.cull);
        state.m_StencilDesc.readMask = StateTestConst(7.0f);
        state.m_StencilDesc.writeMask = StateTestConst(3.0f);
        if (c.setBoth)
        {
            state.m_StencilDesc.faces[ShaderStencilStateDesc::kBothFaces].func = StateTestConst(3.0f);
            // 12 lies above the highest operation, so a face that takes this entry shows 7.
            state.m_StencilDesc.faces[ShaderStencilStateDesc::kBothFaces].passOp = StateTestConst(12.0f);
        }
        if (c.setFront)
            state.m_StencilDesc.faces[ShaderStencilStateDesc::kFrontFace].func = StateTestConst(5.0f);
        const GfxStencilState& s = Build(state, nullptr).stencil->sourceState;
        EXPECT_EQ(c.enabled, s.stencilEnable) << c.cull;
        EXPECT_EQ(c.frontFunc, s.stencilFuncFront) << c.cull;
        EXPECT_EQ(c.backFunc, s.stencilFuncBack) << c.cull;
        // The front comparison is 3 exactly in the rows where the front took the both-faces entry,
        // so the same test predicts its pass operation. In the fourth row it is 5 and the
        // operation stays 0.
        EXPECT_EQ(c.frontFunc == 3 ? 7 : 0, s.stencilPassOpFront) << c.cull; // operations clamp to 7
        // The mask reaches the device state even in the last row, where stencil is off.
        EXPECT_EQ(7, s.readMask);
    }
    // A named entry counts as set even when its value is the default.
    ShaderState named;
    named.m_StencilDesc.faces[ShaderStencilStateDesc::kBackFace].func = Prop("_StateStencilFunc");
    PropertySheet sheet;
    // 8 is the comparison the all-defaults row above produced, so nothing but the name can switch
    // stencil on here.
    sheet.SetFloat(Name("_StateStencilFunc"), 8.0f);
    EXPECT_TRUE(Build(named, &sheet).stencil->sourceState.stencilEnable);
}

TEST_F(ShaderStateTest, EqualStateValuesShareOneBlockAndKeysHashTheValues)
{
    dynamic_array<int> names;
    // With no names there is nothing to hash, and the key is 0 rather than the hash of an empty
    // buffer.
    EXPECT_EQ(0u, ComputeStateBlockValuesHash(names, nullptr, Context()));

    ShaderState state;
    state.m_BlendDesc.srcBlend = Prop("_StateBlendA");
    state.m_DepthDesc.depthFunc = Prop("_StateBlendB");
    // Declares neither property; both are collected all the same.
    PropertySheet defaults;
    state.FindPropsAffectingStateBlocks(defaults, names);
    ASSERT_EQ(2u, names.size());

    // The first two sheets are separate objects with equal values; the third differs in the blend
    // factor alone.
    PropertySheet first, second, third;
    for (PropertySheet* sheet : {&first, &second})
    {
        sheet->SetFloat(Name("_StateBlendA"), 5.0f);
        sheet->SetFloat(Name("_StateBlendB"), 4.0f);
    }
    third.SetFloat(Name("_StateBlendA"), 1.0f);
    third.SetFloat(Name("_StateBlendB"), 4.0f);
    const UInt32 key1 = ComputeStateBlockValuesHash(names, &first, Context());
    const UInt32 key2 = ComputeStateBlockValuesHash(names, &second, Context());
    const UInt32 key3 = ComputeStateBlockValuesHash(names, &third, Context());
    // The floats stand in the order the names were collected, blend before depth. A change of that
    // order changes the keys.
    const float floats[2] = {5.0f, 4.0f};
    EXPECT_EQ(MurmurHash2A(floats, sizeof(floats), 0x9747b28cu), key1);
    EXPECT_EQ(key1, key2);
    EXPECT_NE(key1, key3);
    // Keys are passed by hand here, since Build would take a new one each time and hide the
    // sharing.
    state.BuildDeviceStates(key1, &first, Context());
    state.BuildDeviceStates(key2, &second, Context());
    // The second build came with an equal key, so it found the first block and created nothing on
    // the device.
    EXPECT_EQ(1, CountLogged("CreateBlendState"));
    EXPECT_EQ(1, CountLogged("CreateStencilState"));
    state.BuildDeviceStates(key3, &third, Context());
    EXPECT_EQ(2, CountLogged("CreateBlendState"));
    EXPECT_EQ(2u, state.GetDeviceStateBlocks().size());

    // A list too long for the stack buffer hashes the same way (missing floats read 0).
    dynamic_array<int> many;
    // Distinct names, none of which has a value, so the hashed data is 600 zero floats, or 2400
    // bytes.
    for (int i = 0; i < 600; ++i)
        many.push_back(Name(("_StateMany" + std::to_string(i)).c_str()).index);
    std::vector<float> zeros(600, 0.0f);
    EXPECT_EQ(MurmurHash2A(zeros.data(), (int)(zeros.size() * sizeof(float)), 0x9747b28cu),
              ComputeStateBlockValuesHash(many, nullptr, Context()));
}

// A state keeps its own list of names and also appends to the caller's list, skipping names that
// list already holds.
TEST_F(ShaderStateTest, PropertiesAffectingStateBlocksInOrderOnceWithUndeclaredOnesFlagged)
{
    PropertySheet defaults;
    defaults.SetFloat(Name("_StateDeclared"), 1.0f);
    defaults.SetVector(Name("_StateVector"), Vector4f(0, 0, 0, 0)); // not a float property

    ShaderState declaredOnly;
    declaredOnly.m_RasterDesc.cullMode = Prop("_StateDeclared");
    declaredOnly.m_BlendDesc.blendOp = Prop("_Time"); // built-in: never a state property
    dynamic_array<int> list;
    // A prefilled entry shows that the caller's list is extended and not replaced.
    list.push_back(Name("_StateAlreadyThere").index);
    declaredOnly.FindPropsAffectingStateBlocks(defaults, list);
    // _Time is missing from the defaults too, but a built-in name does not raise the flag.
    EXPECT_FALSE(declaredOnly.DependsOnUndeclaredProperties());
    ASSERT_EQ(1u, declaredOnly.GetStatePropertyNames().size());
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(Name("_StateDeclared").index, list[1]);

    ShaderState state;
    // Assigned in a different order from the one expected below, so the result must come from a
    // fixed walk over the descriptors: blend fields first, then depth. The name used for both
    // zFailOp and blendOpAlpha is listed once, at its first place in that walk.
    state.m_StencilDesc.faces[2].zFailOp = Prop("_StateDeclared");
    state.m_DepthDesc.depthWrite = Prop("_StateVector");
    state.m_BlendDesc.blendOpAlpha = Prop("_StateDeclared");
    state.m_BlendDesc.srcBlend = Prop("_StateSrcFactor");
    state.m_BlendDesc.alphaTest = Prop("_StateAlphaTest");
    state.FindPropsAffectingStateBlocks(defaults, list);
    // Two of the names have no default, and _StateVector has one of the wrong type, which does not
    // count as declared.
    EXPECT_TRUE(state.DependsOnUndeclaredProperties());
    const int expected[] = {Name("_StateAlphaTest").index, Name("_StateSrcFactor").index,
                            Name("_StateDeclared").index, Name("_StateVector").index};
    ASSERT_EQ(4u, state.GetStatePropertyNames().size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], state.GetStatePropertyNames()[(size_t)i]) << i;
    // The list held 2 names and gains the alpha test, the source factor and the vector.
    EXPECT_EQ(5u, list.size()); // _StateDeclared was there already

    FloatVal constant = StateTestConst(3.0f);
    dynamic_array<int> other;
    // A constant has no name to add, so the call returns false and leaves the list empty.
    EXPECT_FALSE(AddPropertyToArray(defaults, other, constant));
    EXPECT_TRUE(other.empty());
}

TEST_F(ShaderStateTest, BlendsNeedTheDeviceCapabilitiesTheyUse)
{
    struct Case
    {
        float src, dst, srcAlpha, dstAlpha, op, opAlpha;
        // A pointer to member lets each row switch on a single capability and leave the others
        // off.
        bool GraphicsCaps::*cap; // the capability that makes it supported
    };
    const Case cases[] = {
        {3, 0, 3, 0, 0, 0, &GraphicsCaps::hasBlendSquare},         // SrcColor source factor
        {1, 4, 1, 4, 0, 0, &GraphicsCaps::hasBlendSquare},         // OneMinusDstColor destination factor
        {5, 10, 1, 0, 0, 0, &GraphicsCaps::hasSeparateAlphaBlend}, // alpha factors differ
        {1, 1, 1, 1, 2, 2, &GraphicsCaps::hasBlendSub},            // ReverseSubtract
        {1, 1, 1, 1, 3, 3, &GraphicsCaps::hasBlendMinMax},         // Min
        {1, 1, 1, 1, 7, 7, &GraphicsCaps::hasBlendLogicOps},       // a logical operation
    };
    for (const Case& c : cases)
    {
        ShaderState state;
        ShaderBlendStateDesc& d = state.m_BlendDesc;
        d.srcBlend = StateTestConst(c.src);
        d.destBlend = StateTestConst(c.dst);
        d.srcBlendAlpha = StateTestConst(c.srcAlpha);
        d.destBlendAlpha = StateTestConst(c.dstAlpha);
        d.blendOp = StateTestConst(c.op);
        d.blendOpAlpha = StateTestConst(c.opAlpha);
        // Clears the capability the previous row switched on.
        gGraphicsCaps = GraphicsCaps();
        EXPECT_FALSE(state.IsShaderStateSupported()) << c.src << " " << c.op; // judged on constants
        // Support is asked again once a block exists, because the answer may then come from the
        // built values and must not differ.
        Build(state, nullptr);
        EXPECT_FALSE(state.IsShaderStateSupported()) << c.src << " " << c.op;
        // The state is not rebuilt after this, so the support check has to read the current caps
        // and not a result saved during the build.
        gGraphicsCaps.*(c.cap) = true;
        EXPECT_TRUE(state.IsShaderStateSupported()) << c.src << " " << c.op;
    }
    // The default blend needs none of these capabilities, so it passes with the caps reset.
    gGraphicsCaps = GraphicsCaps();
    ShaderState plain;
    Build(plain, nullptr);
    EXPECT_TRUE(plain.IsShaderStateSupported());
}

TEST_F(ShaderStateTest, ProgramsShareTheirUnsupportedVariantsAcrossStages)
{
    SetKeywordWords(1);
    // Declared before the states, and so destroyed after them: the sub-programs are given its
    // address.
    PropertyNamesSet names;
    ShaderKeywordSet a, b;
    a.Enable(0);
    b.Enable(1);
    // Makes a program with one supported variant per keyword set. The caller owns the first
    // reference and must release it.
    auto make = [&](ShaderType type, std::initializer_list<ShaderKeywordSet> sets)
    {
        Program* program = ORVEX_NEW(Program, kMemShader)(2, type);
        for (const ShaderKeywordSet& set : sets)
        {
            SubProgram* sub = ORVEX_NEW(SubProgram, kMemShader)("ok", &names);
            sub->SetKeywords(set);
            program->AddSubProgram(sub);
        }
        return program;
    };
    Program* vertex = make(kShaderVertex, {a, b});
    // Only the vertex program is marked. The fragment program has the same variant and has to lose
    // it through the state.
    vertex->MarkVariantAsUnsupported(b);
    Program* fragment = make(kShaderFragment, {b, ShaderKeywordSet()});
    {
        // The inner scope destroys the state before the reference count is checked below.
        ShaderState state;
        state.SetProgram(kShaderVertex, vertex, nullptr);
        state.SetProgram(kShaderFragment, fragment, nullptr);
        // One reference is the test's own and one is the state's.
        EXPECT_EQ(2, vertex->GetRefCount());
        ASSERT_EQ(1u, state.GetUnsupportedVariants().size());
        state.RemoveUnsupportedPrograms(nullptr);
        EXPECT_EQ(1u, vertex->GetSubPrograms().size());
        EXPECT_EQ(1u, fragment->GetSubPrograms().size()); // {b} went, the keyword-less one stays
        EXPECT_FALSE(state.IsUnsupported());
        EXPECT_FALSE(state.GetSupportsFullForwardShadows());

        // A stage left without variants makes the state unsupported.
        Program* onlyB = make(kShaderGeometry, {b});
        state.SetProgram(kShaderGeometry, onlyB, nullptr);
        // Drops the test's reference at once, which leaves the state as the owner; that is why
        // onlyB is absent from the release loop at the end.
        onlyB->Release();
        // {b} is still in the state's list from the vertex program, so this stage loses its single
        // variant though nothing marked it there.
        state.RemoveUnsupportedPrograms(nullptr);
        EXPECT_TRUE(state.IsUnsupported());
        EXPECT_FALSE(state.IsShaderStateSupported());
    }
    EXPECT_EQ(1, vertex->GetRefCount()); // the state's reference went with it

    ShaderState unsupported;
    // A program without variants is not kept: the stage stays null and the state becomes
    // unsupported.
    Program* empty = ORVEX_NEW(Program, kMemShader)(0, kShaderVertex);
    unsupported.SetProgram(kShaderVertex, empty, nullptr);
    EXPECT_TRUE(unsupported.IsUnsupported());
    EXPECT_EQ(nullptr, unsupported.GetProgram(kShaderVertex));
    ShaderKeywordSet shadows;
    shadows.Enable(8); // SHADOWS_CUBE
    Program* caster = make(kShaderVertex, {shadows});
    ShaderState forward;
    forward.SetProgram(kShaderVertex, caster, nullptr);
    EXPECT_TRUE(forward.GetSupportsFullForwardShadows());
    // Gives up the references from creation. The forward state is still alive and holds its own on
    // caster, which goes when that state is destroyed.
    for (Program* program : {vertex, fragment, empty, caster})
        program->Release();
}
} // namespace
