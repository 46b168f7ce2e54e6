/*
 * Tests the helpers around the graphics device: the native texture map, the vertex declaration
 * cache, the choice of antialiasing level, the array test for shader parameters and the patch
 * lists for shader values. Table-driven cases cover the limits of the plain functions. The patch
 * tests install lookup hooks that derive a value and its place from the name's number, so the
 * expected results can be computed from the name alone. Graphics caps and hooks are process-wide
 * and are restored afterwards.
 */
#include "Runtime/GfxDevice/GfxDeviceUtils.h"

#include "Runtime/GfxDevice/GfxPatchInfo.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
TEST(TextureIdMap, LookupsRegistrationAndReservedKeys)
{
    TextureIdMap::Initialize();
    TextureIdMap::Initialize(); // later calls do nothing
    EXPECT_EQ(0, TextureIdMap::QueryNativeTexture(TextureID(123456)));
    TextureIdMap::UpdateTexture(TextureID(123456), 5);
    TextureIdMap::UpdateTexture(TextureID(123456), 6);
    EXPECT_EQ(6, TextureIdMap::QueryNativeTexture(TextureID(123456)));
    TextureIdMap::RemoveTexture(TextureID(123456));
    EXPECT_EQ(0, TextureIdMap::QueryNativeTexture(TextureID(123456)));

    // The map's own keys are refused and never found.
    const size_t before = TextureIdMap::s_Textures.size();
    TextureIdMap::UpdateTexture(TextureID(TextureIdMap::kEmptyKey), 1);
    TextureIdMap::UpdateTexture(TextureID(TextureIdMap::kDeletedKey), 1);
    EXPECT_EQ(before, TextureIdMap::s_Textures.size());
    EXPECT_EQ(0, TextureIdMap::QueryNativeTexture(TextureID(TextureIdMap::kEmptyKey)));
}

// Declarations are numbered in creation order; destruction order is logged.
class CountingDeclarationCache : public VertexDeclarationCache
{
  public:
    std::vector<intptr_t> destroyed;
    intptr_t created = 0;

  protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsInfo&) override
    {
        // The result is a creation number in the form of a pointer and must not be dereferenced.
        // Counting before the cast makes the first one 1, so it can't be mistaken for null.
        return reinterpret_cast<VertexDeclaration*>(++created);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override
    {
        destroyed.push_back(reinterpret_cast<intptr_t>(declaration));
    }
};

VertexChannelsInfo Layout(UInt8 normalOffset)
{
    VertexChannelsInfo info;
    // Clearing the whole record gives unset channels and padding the same bytes, so two calls with
    // the same offset describe the same layout.
    memset(&info, 0, sizeof(info));
    info.channels[kShaderChannelVertex].dimension = 3;
    info.channels[kShaderChannelNormal].dimension = 3;
    info.channels[kShaderChannelNormal].offset = normalOffset;
    return info;
}

TEST(VertexDeclarationCache, OneDeclarationPerLayoutDestroyedInMapOrder)
{
    CountingDeclarationCache cache;
    VertexDeclaration* a = cache.GetVertexDecl(Layout(24));
    VertexDeclaration* b = cache.GetVertexDecl(Layout(12));
    EXPECT_EQ(a, cache.GetVertexDecl(Layout(24)));
    EXPECT_NE(a, b);
    EXPECT_EQ(2, cache.created);
    cache.Clear();
    // Layout(12) orders before Layout(24).
    const std::vector<intptr_t> expected = {2, 1};
    EXPECT_EQ(expected, cache.destroyed);
    // Clear forgets the layouts as well as destroying their declarations. Asking for a known
    // layout again must create a third declaration, not return a destroyed one.
    cache.GetVertexDecl(Layout(24));
    EXPECT_EQ(3, cache.created);
}

TEST(ChooseSuitableFSAALevel, FitsTheVideoMemoryBudget)
{
    GraphicsCaps saved = gGraphicsCaps;
    gGraphicsCaps.hasMultiSample = true;
    struct Case
    {
        float videoMB; // video memory
        int width, height, samples;
        int expected;
    };
    // The sample count is halved until the buffers fit the budget, and arriving at one sample is
    // reported as 0.
    const Case cases[] = {
        {256.0f, 1920, 1080, 8, 4},  // half of 256 MB: 8 samples exceed it, 4 fit
        {256.0f, 640, 480, 8, 8},    // fits as asked
        {32.0f, 1920, 1080, 8, 0},   // 8 -> 4 -> 2 -> 1: none
        {256.0f, 1920, 1080, 1, 0},  // one sample is none
        {4096.0f, 1920, 1080, 8, 8}, // the budget is at most 256 MB
    };
    for (const Case& c : cases)
    {
        gGraphicsCaps.videoMemoryMB = c.videoMB;
        EXPECT_EQ(c.expected, ChooseSuitableFSAALevel(c.width, c.height, 4, 4, 4, c.samples)) << c.videoMB;
    }
    gGraphicsCaps.hasMultiSample = false;
    // Without multisampling the answer is 0 whatever the memory: this size got its 8 samples in
    // the second row, and the memory figure is still the large one from the last row.
    EXPECT_EQ(0, ChooseSuitableFSAALevel(640, 480, 4, 4, 4, 8));
    gGraphicsCaps = saved;
}

TEST(IsShaderParameterArray, ArraySizeOrArrayName)
{
    struct Case
    {
        const char* name;
        int arraySize;
        bool result, isArrayName;
    };
    // A size above 1 is enough without a suffix. Otherwise the name must end in [0] with at least
    // one character before it, so a bare [0] and an ending of [1] both fail. The flag reports the
    // suffix alone, which is why the second row is an array without an array name.
    const Case cases[] = {
        {"colors[0]", 1, true, true}, {"colors", 4, true, false}, {"colors", 1, false, false},
        {"[0]", 1, false, false},     {"a[0]", 0, true, true},    {"colors[1]", 1, false, false},
    };
    for (const Case& c : cases)
    {
        // Starting from the opposite of the expected value catches a function that leaves the
        // output unwritten.
        bool isArrayName = !c.isArrayName;
        EXPECT_EQ(c.result,
                  IsShaderParameterArray(c.name, (unsigned)strlen(c.name), c.arraySize, &isArrayName))
            << c.name;
        EXPECT_EQ(c.isArrayName, isArrayName) << c.name;
    }
    EXPECT_TRUE(IsShaderParameterArray("x", 1, 2, nullptr));
}

// Property lookups of a pretend shader system: name n is found at place n % 5.
float s_Floats[8] = {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f};
Vector4f s_UtilsVector(1, 2, 3, 4);
// Place and value come from different remainders: name 5 is found at place 0 with s_Floats[5] =
// 5.5. Names must not be negative, as the remainder would then index before the array.
const float* LookUpFloat(const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int name,
                         Glintwork::PropertyLocation& location)
{
    location = (Glintwork::PropertyLocation)(name % 5);
    return &s_Floats[name % 8];
}
const Vector4f* LookUpVector(const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int name,
                             Glintwork::PropertyLocation& location)
{
    location = (Glintwork::PropertyLocation)(name % 5);
    return &s_UtilsVector;
}

// Installs the lookups before each test and removes them afterwards, so the patch code finds its
// values without a real shader system.
class GfxPatchInfoTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        GfxDeviceServiceHooks hooks = {};
        hooks.getFloat = LookUpFloat;
        hooks.getVector = LookUpVector;
        SetGfxDeviceServiceHooks(&hooks);
    }
    void TearDown() override { SetGfxDeviceServiceHooks(nullptr); }

    static Glintwork::FloatVal Named(int name)
    {
        Glintwork::FloatVal value;
        // The value -9 occurs in none of the lookup tables, so finding it in the output proves
        // that the constant was used. An index of -1 means there is no name to look up.
        value.val = -9.0f;
        value.name.index = name;
        return value;
    }

    GfxPatchInfo patches;
    // Receives the written values. Patch offsets are counted in bytes from its start.
    float block[16] = {};
    const Glintwork::ShaderPassContext& context = OpaqueRecord<Glintwork::ShaderPassContext>();
};

TEST_F(GfxPatchInfoTest, FloatsFromOutsideTheMaterialGetPatches)
{
    struct Case
    {
        int name;       // found at place name % 5
        bool patched;   // expects an entry
        bool hasSource; // the entry keeps the source address
    };
    // Place 0 is the material, whose values are written without a patch. Places 1 and 2 give an
    // entry with a source address; place 4 gives one without, leaving just the name to find the
    // value by.
    const Case cases[] = {{0, false, false}, {1, true, true}, {2, true, true}, {4, true, false}};
    for (int i = 0; i < 4; ++i)
        patches.AddPatchableFloat(Named(cases[i].name), block[i], block, nullptr, context);
    // This is a reference to the live list, so the later size checks see the effect of further
    // calls and of Reset.
    const dynamic_array<GfxPatchInfo::ValuePatch>& list = patches.GetPatches(GfxPatchInfo::kTypeFloat);
    ASSERT_EQ(3u, list.size());
    // Counts list entries separately from cases, because unpatched cases have none. The last case
    // has i = 3 but is entry 2, with offset 3 * 4 = 12 bytes.
    size_t entry = 0;
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(s_Floats[cases[i].name], block[i]);
        if (!cases[i].patched)
            continue;
        EXPECT_EQ(cases[i].name, list[entry].name.index);
        EXPECT_EQ((size_t)i * sizeof(float), list[entry].patchOffset);
        EXPECT_EQ(cases[i].hasSource, list[entry].source != nullptr);
        ++entry;
    }

    // A constant is written and never patched.
    Glintwork::FloatVal constant = Named(-1);
    patches.AddPatchableFloat(constant, block[8], block, nullptr, context);
    EXPECT_EQ(-9.0f, block[8]);
    EXPECT_EQ(3u, list.size());

    patches.Reset();
    EXPECT_EQ(0u, list.size());
}

TEST_F(GfxPatchInfoTest, VectorsPatchAsAWholeOrPerComponent)
{
    Glintwork::VectorVal whole;
    for (Glintwork::FloatVal& component : whole.val)
        component = Named(-1);
    // A name on the vector itself takes precedence over its components: the looked-up vector is
    // written and their -9 constants are ignored. This yields one vector patch instead of four
    // float patches.
    whole.name.index = 6; // place 1
    Vector4f* out = reinterpret_cast<Vector4f*>(block);
    patches.AddPatchableVector(whole, *out, block, nullptr, context);
    EXPECT_EQ(3.0f, out->z);
    ASSERT_EQ(1u, patches.GetPatches(GfxPatchInfo::kTypeVector).size());
    EXPECT_EQ(0u, patches.GetPatches(GfxPatchInfo::kTypeVector)[0].patchOffset);

    Glintwork::VectorVal parts;
    // With no name on the vector, the components are resolved one by one, and constants, built-ins
    // and material values may be mixed.
    parts.name.index = -1;
    parts.val[0] = Named(-1);
    parts.val[1] = Named(2); // built-in
    parts.val[2] = Named(5); // material
    parts.val[3] = Named(-1);
    Vector4f* second = reinterpret_cast<Vector4f*>(block + 4);
    patches.AddPatchableVector(parts, *second, block, nullptr, context);
    EXPECT_EQ(-9.0f, second->x);
    EXPECT_EQ(s_Floats[2], second->y);
    EXPECT_EQ(s_Floats[5], second->z);
    ASSERT_EQ(1u, patches.GetPatches(GfxPatchInfo::kTypeFloat).size());
    // Of the four components only y needs a patch. It lies one float into a vector that starts
    // four floats into the block, so its offset is 5 * 4 = 20 bytes.
    EXPECT_EQ(5 * sizeof(float), patches.GetPatches(GfxPatchInfo::kTypeFloat)[0].patchOffset);
}
} // namespace
