/*
 * Checks the tables of built-in shader names, the interning of names into tagged indices, and the
 * byte layout that GpuProgramParameters gives its values. Parameters are added by name, become
 * sorted by interned index, and PrepareValues then writes them through look-ups that the test
 * installs as hooks, noting a patch for values that can change later. Interned names outlive the
 * test that made them, so expectations on ordinary indices are relative or a range. The last tests
 * cover channel assignments and the texts that give no program.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxPatchInfo.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// The look-ups the tests install never read the pass context; this stands in for one.
Glintwork::ShaderPassContext* NoPassContext()
{
    // Only the address counts: these are zero bytes that outlive the call, and no context is ever
    // constructed in them, so a look-up that read a member would get nothing meaningful.
    alignas(16) static char storage[16];
    return reinterpret_cast<Glintwork::ShaderPassContext*>(storage);
}

// Interns the text and returns its index. The same text gives the same index again, so callers use
// this both to read an index and to reserve one early.
int Name(const char* text)
{
    Glintwork::FastPropertyName name;
    name.Init(text);
    return name.index;
}

TEST(BuiltinShaderParamNames, LookupsSynonymsAndTables)
{
    InitializeBuiltinShaderParamNames();
    struct Case
    {
        bool (*lookup)(const char*, int*);
        const char* name;
        int expected; // -1: not in the list
    };
    // Several names may share one index: orvex_World2Shadow0 and _World2Shadow are both matrix 5.
    // The lists are separate, so an index has a meaning only together with the look-up that gave
    // it.
    const Case cases[] = {
        {IsMatrixBuiltinParam, "orvex_World2Shadow0", 5},
        {IsMatrixBuiltinParam, "_World2Shadow", 5},
        {IsMatrixBuiltinParam, "orvex_World2Shadow3", 8},
        {IsMatrixBuiltinParam, "orvex_CameraInvProjection", 15},
        {IsVectorBuiltinParam, "glstate_light2_position", 10},
        {IsVectorBuiltinParam, "glstate_light3_spotDirection", 19},
        {IsVectorBuiltinParam, "orvex_SpecCube_ProbePosition1", 152},
        {IsVectorBuiltinParam, "white_TexelSize", 104},
        {IsVectorBuiltinParam, "orvex_SpecCube_HDR", 145},
        {IsVectorBuiltinParam, "orvex_LightColor", -1}, // an array base name, not a vector
        {IsVectorBuiltinParam, "_time", -1},            // names are case-sensitive
        {IsVectorBuiltinParam, "_Time", 69},
        {IsTexEnvBuiltinParam, "_PlanarReflectionTex2", 23},
        {IsShaderInstanceMatrixParam, "_Object2World", 2},
        {IsShaderInstanceMatrixParam, "glstate_matrix_invtrans_modelview0", 5},
        {IsShaderInstanceMatrixParam, "orvex_MatrixV", -1},
    };
    for (const Case& c : cases)
    {
        // The index is compared only where a hit is expected. For a miss the return value alone
        // counts, whatever the look-up leaves here.
        int index = -1;
        EXPECT_EQ(c.expected != -1, c.lookup(c.name, &index)) << c.name;
        if (c.expected != -1)
        {
            EXPECT_EQ(c.expected, index) << c.name;
        }
    }
    // The array is known by its base name, without an element number. That same base name misses
    // in the vector list above.
    EXPECT_TRUE(IsBuiltinArrayName("orvex_LightColor"));
    EXPECT_FALSE(IsBuiltinArrayName("orvex_LightColor0"));
    EXPECT_STREQ("_Object2World", GetShaderInstanceMatrixParamName(2));
    EXPECT_STREQ("orvex_CameraProjection", GetBuiltinMatrixParamName(14));
    EXPECT_STREQ("orvex_LightAtten7", GetBuiltinVectorParamName(31));
    EXPECT_STREQ("orvex_NHxRoughness_HDR", GetBuiltinVectorParamName(144));
    EXPECT_STREQ("orvex_DynamicNormal", GetBuiltinTexEnvParamName(14));
}

TEST(BuiltinShaderParamNames, InterningTagsBuiltinsByKindAndKeepsOrdinaryIndices)
{
    // Other tests may have interned names before, so the exact index is open. It has to stay below
    // 0x40000000, where the tag bits begin.
    const int ordinary = Name("_SomeOrdinaryProperty");
    EXPECT_GE(ordinary, 0);
    EXPECT_LT(ordinary, 0x40000000);
    EXPECT_EQ(ordinary, Name("_SomeOrdinaryProperty"));
    // The top two bits give the kind and the rest the index in its list: _Time is vector 69, so
    // 0x40000000 | 0x45 = 0x40000045. Tags 0x80000000 and 0xC0000000 set the sign bit, so matrix
    // and texture indices are negative as int, hence the casts.
    EXPECT_EQ((int)(0x40000000u | 69), Name("_Time"));
    EXPECT_EQ((int)(0x40000000u | 10), Name("glstate_light2_position"));
    EXPECT_EQ((int)(0x80000000u | 5), Name("orvex_World2Shadow0"));
    EXPECT_EQ((int)(0xC0000000u | 19), Name("orvex_SpecCube"));
    // Built-ins take no ordinary index: the next ordinary name follows directly.
    EXPECT_EQ(ordinary + 1, Name("_AnotherOrdinaryProperty"));
}

TEST(BuiltinShaderParamValues, StartsZeroWithLightPositionsOnX)
{
    BuiltinShaderParamValues values;
    for (int i = 0; i < kShaderVecCount; ++i)
    {
        const Vector4f& v = values.GetVectorParam((BuiltinShaderVectorParam)i);
        // The eight vectors from kShaderVecLightPosition0 on are expected to be (1, 0, 0, 0), and
        // the others all zero.
        const float x = i >= kShaderVecLightPosition0 && i < kShaderVecLightPosition0 + 8 ? 1.0f : 0.0f;
        EXPECT_EQ(x, v.x) << i;
        EXPECT_EQ(0.0f, v.y + v.z + v.w) << i;
    }
    for (int i = 0; i < kShaderMatCount; ++i)
        for (float f : values.GetMatrixParam((BuiltinShaderMatrixParam)i).m_Data)
            EXPECT_EQ(0.0f, f);
}

TEST(GpuProgramParameters, InstanceMatricesGoToTheirSlotsOnly)
{
    GpuProgramParameters params;
    PropertyNamesSet names;
    // An instance matrix is stored as a GPU index in its own slot, not as a value. It therefore
    // adds no bytes, leaves the status at new and does not enter the name set.
    params.AddMatrixParam(7, kShaderParamFloat, "_Object2World", 4, 4, 1, &names);
    EXPECT_EQ(0, params.GetValuesSize());
    EXPECT_EQ(GpuProgramParameters::kStatusNew, params.GetStatus());
    EXPECT_TRUE(names.names.empty());
    EXPECT_EQ(0u, params.GetValueParams().size());
    // Slot M holds the 7 given above; -1 marks a slot that the program does not use.
    for (int slot = 0; slot < kShaderInstanceMatCount; ++slot)
        EXPECT_EQ(slot == kShaderInstanceMatM ? 7 : -1, params.GetBuiltinParams().mat[slot].gpuIndex);
    EXPECT_EQ(4, params.GetBuiltinParams().mat[kShaderInstanceMatM].rows);

    params.AddMatrixParam(3, kShaderParamFloat, "_MyMatrix", 4, 4, 1, &names);
    params.AddVectorParam(2, kShaderParamFloat, 4, "_Color", 1, &names);
    params.AddVectorParam(4, kShaderParamFloat, 4, "_Color", 1, &names); // counted once in the set
    params.AddVectorParam(5, kShaderParamFloat, 4, "_Time", 1, &names);  // built-in: not in the set
    params.AddTextureParam(6, -1, "_MainTex", kTexDim2D, &names);
    // A 4x4 matrix takes 68 bytes, a vector 16 and a texture 12. The program counts both _Color
    // entries and _Time, 68 + 48 + 12 = 128, while the set counts _Color once and leaves out
    // _Time, 68 + 16 + 12 = 96.
    EXPECT_EQ(68 + 16 * 3 + 12, params.GetValuesSize());
    EXPECT_EQ(68 + 16 + 12, names.valueSize);
    ASSERT_EQ(3u, names.names.size());
    // Strictly ascending, which shows both the order and the absence of duplicates.
    EXPECT_TRUE(names.names[0] < names.names[1] && names.names[1] < names.names[2]);

    Glintwork::FastPropertyName mainTex, color;
    mainTex.Init("_MainTex");
    color.Init("_Color");
    EXPECT_NE(nullptr, params.FindTextureParam(mainTex, kTexDim2D));
    // A texture is found only if its dimension matches as well as its name.
    EXPECT_EQ(nullptr, params.FindTextureParam(mainTex, kTexDimCUBE));
    ASSERT_NE(nullptr, params.FindParam(color));
    // Two entries carry this name, so the check is on the name and not on which of them was found.
    EXPECT_EQ(color.index, params.FindParam(color)->m_Name);
    EXPECT_EQ(GpuProgramParameters::kStatusReady, params.GetStatus());
    // Sorted by name once ready.
    const GpuProgramParameters::ValueParameterArray& values = params.GetValueParams();
    // Less or equal, because the two _Color entries share one index and end up side by side.
    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_LE(values[i - 1].m_Name, values[i].m_Name);
}

// The shader system's look-ups as the tests give them.
Matrix4x4f s_Matrix;
// Four different components, so that a swapped or shifted copy would show in the byte comparison.
Vector4f s_ParameterVector(1.0f, 2.0f, 3.0f, 4.0f);
float s_Float = 0.5f;
// Answers any name with the same value and reports it as local, for which PrepareValues is
// expected to record no patch.
const float* TestFloat(const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                       Glintwork::PropertyLocation& location)
{
    location = Glintwork::kLocalProperty;
    return &s_Float;
}
// Reported as global, so the prepared vector is expected to get a patch.
const Vector4f* TestVector(const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                           Glintwork::PropertyLocation& location)
{
    location = Glintwork::kGlobalProperty;
    return &s_ParameterVector;
}
// Reported as built-in, which is expected to give a patch just as a global value does.
const Matrix4x4f* TestMatrix(const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                             Glintwork::PropertyLocation& location)
{
    location = Glintwork::kBuiltinProperty;
    return &s_Matrix;
}
// No texture anywhere.
Glintwork::TexEnv* TestTexEnv(const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                              TextureDimension, Glintwork::PropertyLocation& location)
{
    location = Glintwork::kMissingProperty;
    return nullptr;
}

TEST(GpuProgramParameters, PreparedValuesHaveFixedSlotsAndPatches)
{
    for (int i = 0; i < 16; ++i)
        s_Matrix.m_Data[i] = (float)(i + 1);
    // Hooks that are not set below stay null.
    GfxDeviceServiceHooks hooks = {};
    hooks.getFloat = TestFloat;
    hooks.getVector = TestVector;
    hooks.getMatrix = TestMatrix;
    hooks.getTexEnv = TestTexEnv;
    SetGfxDeviceServiceHooks(&hooks);

    GpuProgramParameters params;
    // Names are interned in this order, so the ready order (by index) is float, vector, matrix
    // whatever order the program reports them in.
    Name("_PrepareFloat");
    Name("_PrepareVector");
    Name("_PrepareMatrix");
    params.AddMatrixParam(0, kShaderParamFloat, "_PrepareMatrix", 4, 4, 1, nullptr);
    params.AddVectorParam(1, kShaderParamFloat, 4, "_PrepareVector", 1, nullptr);
    params.AddVectorParam(2, kShaderParamFloat, 1, "_PrepareFloat", 1, nullptr);
    params.AddTextureParam(3, -1, "_PrepareTexture", kTexDim2D, nullptr);
    // In ready order the float fills a whole 16-byte slot at 0, the vector starts at 16, the
    // matrix at 32 and the texture at 100, which ends the block at 112.
    ASSERT_EQ(16 + 16 + 68 + 12, params.GetValuesSize());

    alignas(16) UInt8 buffer[128];
    // A non-zero fill, so that the three zeros after the 0.5 can only come from PrepareValues.
    memset(buffer, 0xAB, sizeof(buffer));
    Glintwork::ShaderPassContext* context = NoPassContext();
    GfxPatchInfo patches;
    bool missing = false;
    const UInt8* end = params.PrepareValues(nullptr, *context, buffer, buffer, &patches, &missing);
    ASSERT_EQ(buffer + params.GetValuesSize(), end);
    const float floatSlot[4] = {0.5f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(0, memcmp(buffer, floatSlot, 16));
    EXPECT_EQ(0, memcmp(buffer + 16, &s_ParameterVector, 16));
    UInt32 count = 0;
    // A matrix slot opens with its number of floats, 16 here, and the floats follow at 32 + 4 =
    // 36. The matrix patch points at 36 too, past the count.
    memcpy(&count, buffer + 32, 4);
    EXPECT_EQ(16u, count);
    EXPECT_EQ(0, memcmp(buffer + 36, s_Matrix.m_Data, 64));
    // The material's value is fixed; the global vector and the built-in matrix are patched.
    EXPECT_EQ(0u, patches.GetPatches(GfxPatchInfo::kTypeFloat).size());
    ASSERT_EQ(1u, patches.GetPatches(GfxPatchInfo::kTypeVector).size());
    EXPECT_EQ(16u, patches.GetPatches(GfxPatchInfo::kTypeVector)[0].patchOffset);
    ASSERT_EQ(1u, patches.GetPatches(GfxPatchInfo::kTypeMatrix).size());
    EXPECT_EQ(36u, patches.GetPatches(GfxPatchInfo::kTypeMatrix)[0].patchOffset);
    EXPECT_TRUE(missing); // no texture to bind
    SetGfxDeviceServiceHooks(nullptr);
}

TEST(ChannelAssigns, BindUnbindMergeAndEquality)
{
    ChannelAssigns a;
    a.Bind(kShaderChannelTexCoord0, 4);
    a.Bind(kShaderChannelNormal, -1); // only marks the channel used
    // The target map has one bit for each bound target, the source map one for each channel used.
    // Binding to target 4 gives 1 << 4 = 16, and the target of -1 adds nothing to it.
    EXPECT_EQ(1u << 4, a.GetTargetMap());
    EXPECT_EQ((1u << kShaderChannelTexCoord0) | (1u << kShaderChannelNormal), a.GetSourceMap());
    // Unbinding frees the target but keeps the channel in the source map, which thus tells what
    // has been bound at some time, not what is bound now.
    a.Unbind(4);
    EXPECT_EQ(0u, a.GetTargetMap());
    EXPECT_EQ(kShaderChannelNone, a.GetSourceForTarget(4));
    EXPECT_EQ((1u << kShaderChannelTexCoord0) | (1u << kShaderChannelNormal), a.GetSourceMap());

    ChannelAssigns b, empty;
    b.Bind(kShaderChannelVertex, 0);
    // A copy to compare with: merging an empty set must change nothing, while merging b must bring
    // in its binding for target 0.
    const ChannelAssigns before = a;
    a.MergeWith(empty);
    EXPECT_TRUE(a == before);
    a.MergeWith(b);
    EXPECT_EQ(kShaderChannelVertex, a.GetSourceForTarget(0));
    EXPECT_TRUE(a != before);
}

TEST(GpuProgram, ChannelNamesAndProgramTextsWithoutADevice)
{
    // Channel names match in lower and mixed case. A name that is not known, or an empty one,
    // gives -1.
    EXPECT_EQ(kShaderChannelTexCoord2, GetShaderChannelFromName("texcoord2"));
    EXPECT_EQ(kShaderChannelTangent, GetShaderChannelFromName("Tangent"));
    EXPECT_EQ(-1, GetShaderChannelFromName("TEXCOORD4"));
    EXPECT_EQ(-1, GetShaderChannelFromName(""));

    CreateGpuProgramOutput output;
    // Neither text yields a program, and the output must be left without parameters as well.
    EXPECT_EQ(nullptr, CreateGpuProgram("vs_3_0 mov", output));
    EXPECT_EQ(nullptr, CreateGpuProgram("agal_ps", output));
    EXPECT_EQ(nullptr, output.GetParams());
}
} // namespace
