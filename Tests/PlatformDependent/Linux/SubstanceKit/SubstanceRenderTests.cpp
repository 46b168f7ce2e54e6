/*
 * Renders small graphs through the engine and compares the resulting bytes with values worked out
 * by hand or by calling libnoise and squish directly. The fixture installs its callbacks, Load
 * carries a graph through package, linker and handle, and Render pushes one output, starts,
 * flushes and fetches it. The callbacks write what they see into one shared record, which the
 * tests read after a render. Fetched buffers belong to the test and stay alive until TearDown, so
 * results of several renders can be compared.
 */
#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"

#include "PlatformDependent/Linux/SubstanceKit/SubstancePackage.h"

#include <gtest/gtest.h>
#include <libnoise/noise.h>
#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace substancekit;

namespace
{
const float kRenderRed[4] = {1, 0, 0, 1};
const float kRenderBlue[4] = {0, 0, 1, 1};

// What the kit's callbacks saw.
struct Seen
{
    std::vector<unsigned int> completed; // output indices, in order
    // Counts requests, including one that fails, so tests compare it with a value noted earlier.
    int allocations = 0;
    int outOfMemory = 0;
    int locks = 0, unlocks = 0;
    // A copy of what the kit proposed at the latest lock, kept because the pointer is only handed
    // over for the call.
    SubstanceTextureInput_ preferred = {};
    SubstanceTextureInput_* image = nullptr; // what the lock fills
};
// SetUp replaces the whole record, which also drops an image pointer to a local variable of the
// previous test.
Seen s_Seen;

// posix_memalign takes only powers of two that are multiples of the pointer size, so a smaller
// alignment is raised: on a 64-bit system 4 becomes 8. Failure is returned as null.
void* Allocate(size_t bytes, size_t alignment)
{
    ++s_Seen.allocations;
    void* memory = nullptr;
    return posix_memalign(&memory, std::max(alignment, sizeof(void*)), bytes) == 0 ? memory : nullptr;
}
void Free(void* memory)
{
    free(memory);
}
// The index is the output's position in the linked data and not its UID.
void Completed(SubstanceHandle_*, unsigned int index, size_t)
{
    s_Seen.completed.push_back(index);
}
void OutOfMemory(SubstanceHandle_*, int)
{
    ++s_Seen.outOfMemory;
}
// Copies only the description into the kit's structure; the pixels stay in the test's buffer,
// which must live until the render has finished. With no image set, the kit's structure is left as
// it was.
void Lock(SubstanceHandle_*, size_t, unsigned int, SubstanceTextureInput_** current,
          const SubstanceTextureInput_* preferred)
{
    ++s_Seen.locks;
    s_Seen.preferred = *preferred;
    if (*current != nullptr && s_Seen.image != nullptr)
        **current = *s_Seen.image;
}
void Unlock(SubstanceHandle_*, size_t, unsigned int, SubstanceTextureInput_*)
{
    ++s_Seen.unlocks;
}

class SubstanceRenderTests : public testing::Test
{
  protected:
    void SetUp() override
    {
        s_Seen = Seen();
        SubstanceDevice_ device = {0};
        ASSERT_EQ(0u, substanceContextInitImpl(&m_Context, &device, kSubstanceApiVersion, nullptr));
        const std::pair<unsigned int, void*> slots[] = {
            {kSubstanceCallbackMalloc, reinterpret_cast<void*>(&Allocate)},
            {kSubstanceCallbackFree, reinterpret_cast<void*>(&Free)},
            {kSubstanceCallbackOutputCompleted, reinterpret_cast<void*>(&Completed)},
            {kSubstanceCallbackOutOfMemory, reinterpret_cast<void*>(&OutOfMemory)},
            {kSubstanceCallbackInputImageLock, reinterpret_cast<void*>(&Lock)},
            {kSubstanceCallbackInputImageUnlock, reinterpret_cast<void*>(&Unlock)},
        };
        // The slots are filled before Load makes a handle, so the handle's own memory also comes
        // from Allocate.
        for (const auto& slot : slots)
            ASSERT_EQ(0u, substanceContextSetCallback(m_Context, slot.first, slot.second));
        ASSERT_EQ(0u, substanceLinkerContextInit(&m_LinkerContext, kSubstanceLinkerApiVersion, kSubstanceLinkerTarget));
        ASSERT_EQ(0u, substanceLinkerHandleInit(&m_Linker, m_LinkerContext));
    }
    void TearDown() override
    {
        // A fetched buffer is the caller's to free, and plain free matches the posix_memalign in
        // Allocate.
        for (SubstanceTexture_& texture : m_Fetched)
            free(texture.buffer);
        if (m_Handle != nullptr)
            substanceHandleRelease(m_Handle);
        substanceLinkerHandleRelease(m_Linker);
        substanceLinkerContextRelease(m_LinkerContext);
        substanceContextRelease(m_Context);
    }

    // Pushes the graph, adds derived outputs of the given formats over its first output, links them
    // (or, without any, the graph's output) and makes the handle; returns the linked UIDs.
    std::vector<unsigned int> Load(const PackageGraph& graph, const std::vector<unsigned int>& derivedFormats = {},
                                   unsigned int mipmaps = 0)
    {
        const std::vector<unsigned char> package = WritePackage({graph});
        EXPECT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), package.size()));
        std::vector<unsigned int> uids;
        // Without derived formats nothing is selected, and the link then takes the graph's own
        // output.
        if (derivedFormats.empty())
            uids.push_back(graph.outputs[0].uid);
        for (unsigned int format : derivedFormats)
        {
            SubstanceLinkerOutputDesc_ desc = {};
            for (unsigned int c = 0; c < 4; ++c)
                desc.channels[c] = SubstanceLinkerChannel_{graph.outputs[0].uid, c, 0.0f, 1.0f};
            unsigned int uid = 0;
            EXPECT_EQ(0u, substanceLinkerHandleCreateOutput(m_Linker, &uid, format, mipmaps, 2, &desc));
            uids.push_back(uid);
        }
        if (!derivedFormats.empty())
        {
            // Selecting the source output brings in the outputs derived from it and leaves out the
            // source itself, so the handle holds just the requested formats, in the order of the
            // returned UIDs.
            EXPECT_EQ(0u, substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectClear, 0));
            EXPECT_EQ(0u, substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, graph.outputs[0].uid));
        }
        const void* data = nullptr;
        size_t size = 0;
        EXPECT_EQ(0u, substanceLinkerHandleLink(m_Linker, &data, &size));
        EXPECT_EQ(0u, substanceHandleInit(&m_Handle, m_Context, data, size, nullptr));
        return uids;
    }

    // The push only queues the output and the start begins the work; the flush has to return
    // before the result is fetched.
    SubstanceTexture_ Render(unsigned int uid)
    {
        EXPECT_EQ(0u, substanceHandlePushOutputs(m_Handle, kSubstancePushOutputs, &uid, 1, 0));
        EXPECT_EQ(0u, substanceHandleStart(m_Handle, 0));
        EXPECT_EQ(0u, substanceHandleFlush(m_Handle));
        return Fetch(uid);
    }
    // Takes the finished result out of the handle, so it works once per render. The buffer is
    // noted for TearDown, and callers may keep reading it after further renders.
    SubstanceTexture_ Fetch(unsigned int uid)
    {
        SubstanceTexture_ texture = {};
        EXPECT_EQ(0u, substanceHandleGetOutputs(m_Handle, kSubstanceGetOutputsByUID, uid, 1, &texture));
        if (texture.buffer != nullptr)
            m_Fetched.push_back(texture);
        return texture;
    }

    // Inputs by description index.
    void SetFloats(unsigned int index, unsigned int type, float a, float b = 0, float c = 0, float d = 0)
    {
        // The full four components are passed whatever the type, with the unused ones zero.
        const float values[4] = {a, b, c, d};
        ASSERT_EQ(0u, substanceHandlePushSetInput(m_Handle, kSubstancePushSetValue, index, type, values, 0));
    }
    void SetInts(unsigned int index, unsigned int type, int a, int b = 0)
    {
        // For a size input the two integers are powers of two: 3 and 1 ask for 8 by 2 texels.
        const int values[4] = {a, b, 0, 0};
        ASSERT_EQ(0u, substanceHandlePushSetInput(m_Handle, kSubstancePushSetValue, index, type, values, 0));
    }

    SubstanceContext_* m_Context = nullptr;
    SubstanceLinkerContext_* m_LinkerContext = nullptr;
    SubstanceLinkerHandle_* m_Linker = nullptr;
    SubstanceHandle_* m_Handle = nullptr;
    std::vector<SubstanceTexture_> m_Fetched;
};

// "$outputsize", "$randomseed", "$time", frequency, octaves; one noise node.
PackageGraph NoiseGraph()
{
    PackageGraph graph = MakeSolidGraph("clouds", 1, kRenderRed);
    // Keeps the size and the seed, UIDs 1 and 2, and drops the colour, whose UID 3 is then reused
    // by the first input added below.
    graph.inputs.resize(2);
    const char* const names[] = {"$time", "frequency", "octaves"};
    const unsigned int types[] = {0, 0, 4};
    const float defaults[] = {0.3f, 4.0f, 3.0f};
    for (int i = 0; i < 3; ++i)
    {
        PackageInput input;
        input.uid = 3 + i;
        input.type = types[i];
        input.name = names[i];
        input.defaults[0] = defaults[i];
        graph.inputs.push_back(input);
    }
    // Two to the power of 4 gives the 16 by 16 texels that the tests expect.
    graph.inputs[0].defaults[0] = graph.inputs[0].defaults[1] = 4;
    graph.inputs[1].defaults[0] = 7;
    PackageNode noise;
    noise.kind = kSubstanceNodeNoise;
    // Operands are input indices and not UIDs: 1 is the seed, 3 the frequency and 4 the octaves.
    // The time at index 2 is no operand, yet the noise test expects its default as the third
    // coordinate.
    noise.operands[0] = 1;
    noise.operands[1] = 3;
    noise.operands[2] = 4;
    graph.nodes = {noise};
    graph.outputs[0].uid = 50;
    return graph;
}

TEST_F(SubstanceRenderTests, ABlendOfRedAndBlueReadsItsBytesAtEveryLevel)
{
    PackageGraph graph = MakeBlendGraph("Blend", 1, kRenderRed, kRenderBlue, 0.25f);
    graph.inputs[0].defaults[0] = graph.inputs[0].defaults[1] = 6;
    const unsigned int uid = Load(graph)[0];
    // Noted after Load, so the check below counts the render alone.
    const int allocations = s_Seen.allocations; // the handle's own
    const SubstanceTexture_ texture = Render(uid);
    EXPECT_EQ((std::vector<unsigned int>{0}), s_Seen.completed); // reported before the flush returned
    ASSERT_NE(nullptr, texture.buffer);
    EXPECT_EQ(64, texture.level0Width);
    EXPECT_EQ(64, texture.level0Height);
    EXPECT_EQ(7, texture.mipmapCount); // 64 down to 1
    const uint8_t* bytes = static_cast<const uint8_t*>(texture.buffer);
    size_t texels = 0;
    // The levels lie one after another without gaps: 4096 + 1024 + 256 + 64 + 16 + 4 + 1 makes
    // 5461 texels of four bytes.
    for (int size = 64; size >= 1; size /= 2)
        texels += (size_t)size * size;
    // The factor 0.25 leaves 0.75 of red: 0.75 * 255 + 0.5 is 191.75, cut to 191. Blue gives 0.25
    // * 255 + 0.5, or 64.25, cut to 64. Averaging equal texels changes nothing, so the smaller
    // levels hold the same bytes.
    for (size_t t = 0; t < texels; ++t)
    {
        ASSERT_EQ(191, bytes[4 * t]) << t;
        ASSERT_EQ(0, bytes[4 * t + 1]);
        ASSERT_EQ(64, bytes[4 * t + 2]);
        ASSERT_EQ(255, bytes[4 * t + 3]);
    }
    // The buffer came from the allocate callback; nothing else waits to be fetched.
    EXPECT_EQ(allocations + 1, s_Seen.allocations);
    SubstanceTexture_ none;
    // The first fetch took the result away, so the same UID is now unknown.
    EXPECT_EQ((unsigned)kSubstanceErrorUnknownUID, substanceHandleGetOutputs(m_Handle, 2, uid, 1, &none));

    // A new factor moves every texel; a hint alone changes nothing.
    SetFloats(4, 0, 1.0f);
    ASSERT_EQ(0u, substanceHandlePushSetInput(m_Handle, kSubstancePushHint, 3, 3, nullptr, 0));
    // At factor 1 only the second colour is left, so the blue byte is full.
    EXPECT_EQ(255, static_cast<const uint8_t*>(Render(uid).buffer)[2]);
    const SubstanceKitCounters counters = substanceKitGetCounters();
    // Lower bounds, since other tests in the same process may have raised these counters.
    EXPECT_GE(counters.hintPushes, 1u);
    EXPECT_GE(counters.renders, 2u);
}

TEST_F(SubstanceRenderTests, NoiseIsLibnoisesPerlinAndDxtIsSquishsCompression)
{
    const PackageGraph graph = NoiseGraph();
    const std::vector<unsigned int> uids =
        Load(graph, {kSubstanceOutputRGBA8, kSubstanceOutputDXT5, kSubstanceOutputDXT1}, 1);
    const SubstanceTexture_ rgba = Render(uids[0]);
    noise::module::Perlin perlin;
    // Seed, frequency and octaves repeat the graph's defaults; the remaining Perlin settings stay
    // at those of libnoise, which the kit must therefore use too.
    perlin.SetSeed(7);
    perlin.SetFrequency(4.0);
    perlin.SetOctaveCount(3);
    const uint8_t* bytes = static_cast<const uint8_t*>(rgba.buffer);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // Samples at texel centres, the first at 0.5 / 16 = 0.03125. The 0.3f stays a float
            // literal because the input stores a float, and the double 0.3 is a slightly different
            // number.
            const double v = perlin.GetValue((x + 0.5) / 16, (y + 0.5) / 16, 0.3f);
            // Maps -1..1 to 0..1, so a noise of 0 becomes 0.5 and then byte 128. The clamp is
            // needed because summed octaves can go beyond 1.
            const float grey = std::min(std::max((float)((v + 1.0) * 0.5), 0.0f), 1.0f);
            const uint8_t expected = (uint8_t)(grey * 255.0f + 0.5f);
            ASSERT_EQ(expected, bytes[4 * (y * 16 + x)]) << x << ", " << y;
            ASSERT_EQ(expected, bytes[4 * (y * 16 + x) + 2]);
            ASSERT_EQ(255, bytes[4 * (y * 16 + x) + 3]);
        }
    for (unsigned int k = 1; k <= 2; ++k)
    {
        const int flags = k == 1 ? squish::kDxt5 : squish::kDxt1;
        const SubstanceTexture_ compressed = Render(uids[k]);
        EXPECT_EQ(1, compressed.mipmapCount);
        std::vector<uint8_t> expected((size_t)squish::GetStorageRequirements(16, 16, flags));
        // Compresses the fetched RGBA8 bytes, so the kit has to compress the same rounded texels
        // with squish's default options to match. For 16 by 16 texels that is 256 bytes of DXT5 or
        // 128 of DXT1.
        squish::CompressImage(bytes, 16, 16, expected.data(), flags);
        EXPECT_EQ(0, std::memcmp(expected.data(), compressed.buffer, expected.size())) << k;
    }
}

// The record's cores marked 9 are the workers (never more than the processors); results do not
// depend on them. A budget below the working set reports out of memory, then the render goes on.
TEST_F(SubstanceRenderTests, TheResourcesRecordSetsWorkersAndBudget)
{
    const unsigned int uid = Load(NoiseGraph(), {kSubstanceOutputDXT5})[0];
    const uint8_t* first = static_cast<const uint8_t*>(Render(uid).buffer);
    // Copied for comparison after the workers change. The length covers the largest level only.
    const std::vector<uint8_t> single(first, first + squish::GetStorageRequirements(16, 16, squish::kDxt5));
    uint8_t record[kSubstanceResourcesSize] = {};
    for (int core = 0; core < kSubstanceResourcesCoreCount; ++core)
        record[kSubstanceResourcesCores + core] = core < 3 ? 9 : 1;
    record[kSubstanceResourcesBudget] = 1; // one byte
    ASSERT_EQ(0u, substanceHandleSwitchHard(m_Handle, 0, record, nullptr, nullptr));
    const SubstanceTexture_ threaded = Render(uid);
    // The processor count may be reported as 0, hence the lower bound of 1. Two processors give 2
    // workers, eight give 3.
    EXPECT_EQ(std::min(3u, std::max(1u, std::thread::hardware_concurrency())), substanceKitGetCounters().workers);
    EXPECT_EQ(1, s_Seen.outOfMemory);
    EXPECT_EQ(0, std::memcmp(single.data(), threaded.buffer, single.size()));
    EXPECT_NE(0u, substanceHandleSwitchHard(m_Handle, 0, nullptr, nullptr, nullptr));
}

TEST_F(SubstanceRenderTests, ImageInputsAreReadThroughTheLockCallbacks)
{
    PackageGraph graph = MakeSolidGraph("picture", 1, kRenderRed);
    graph.inputs[0].defaults[0] = graph.inputs[0].defaults[1] = 2;
    PackageInput image;
    image.uid = 9;
    image.type = 5;
    image.name = "picture";
    graph.inputs.push_back(image);
    graph.nodes[0].kind = kSubstanceNodeImage;
    // The image is added behind the solid graph's three inputs, so its index is 3, while its UID
    // is 9.
    graph.nodes[0].operands[0] = 3;
    const unsigned int uid = Load(graph)[0];

    // Nothing pushed: transparent black.
    EXPECT_EQ(0, static_cast<const uint8_t*>(Render(uid).buffer)[3]);
    // With no image pushed, the kit has nothing to lock.
    EXPECT_EQ(0, s_Seen.locks);

    // A 16-bit grey of 65280 reads as 65280/65535 of white.
    uint16_t grey[4] = {65280, 65280, 65280, 65280};
    SubstanceTextureInput_ filled = {};
    filled.mTexture.buffer = grey;
    filled.level0Width = filled.level0Height = 2;
    filled.pixelFormat = kSubstanceImageL8 | kSubstanceImage16Bit;
    s_Seen.image = &filled;
    // Pushed empty on purpose: the pixels and their size come from the Lock callback during the
    // render.
    SubstanceTextureInput_ pushed = {};
    ASSERT_EQ(0u, substanceHandlePushSetInput(m_Handle, kSubstancePushSetValue, 3, 5, &pushed, 0));
    const uint8_t* bytes = static_cast<const uint8_t*>(Render(uid).buffer);
    EXPECT_EQ(1, s_Seen.locks);
    EXPECT_EQ(1, s_Seen.unlocks);
    // The kit proposes the output's width, two to the power of 2, although the image supplied is
    // only 2 texels wide.
    EXPECT_EQ(4u, s_Seen.preferred.level0Width);
    EXPECT_EQ(0, s_Seen.preferred.pixelFormat);
    // Comes to 254, since 65280 / 65535 * 255 is about 254.008. Reading just the high byte of the
    // sample would give 255.
    EXPECT_EQ((uint8_t)(65280.0f / 65535.0f * 255.0f + 0.5f), bytes[0]);
    EXPECT_EQ(255, bytes[3]);
}

TEST_F(SubstanceRenderTests, BadPushesAndSizesAreRefusedBeforeAnythingIsMade)
{
    PackageGraph graph = MakeBlendGraph("Blend", 1, kRenderRed, kRenderBlue, 0.5f);
    const unsigned int uid = Load(graph)[0];
    const unsigned int unknown[] = {uid, 999};
    // The first UID is valid and the second is not; the push must be refused as a whole, so the
    // start below finds nothing to render.
    EXPECT_EQ((unsigned)kSubstanceErrorUnknownUID, substanceHandlePushOutputs(m_Handle, 2, unknown, 2, 0));
    EXPECT_EQ(0u, substanceHandleStart(m_Handle, 0)); // nothing was pushed
    EXPECT_TRUE(s_Seen.completed.empty());
    const float values[4] = {1, 1, 1, 1};
    EXPECT_NE(0u, substanceHandlePushSetInput(m_Handle, 0, 9, 3, values, 0)); // no such input
    // Input 2 is a colour of type 3, so a push that names type 0 is refused.
    EXPECT_NE(0u, substanceHandlePushSetInput(m_Handle, 0, 2, 0, values, 0)); // not its type
    // A value push needs data, unlike the hint push in the blend test, which passes null.
    EXPECT_NE(0u, substanceHandlePushSetInput(m_Handle, 0, 2, 3, nullptr, 0));

    // 2^14 is beyond the largest side.
    SetInts(0, 8, 14, 2);
    ASSERT_EQ(0u, substanceHandlePushOutputs(m_Handle, 2, &uid, 1, 0));
    const int allocations = s_Seen.allocations;
    // The push of the output succeeds; the size is judged at the start, before the allocate
    // callback is called.
    EXPECT_EQ((unsigned)kSubstanceErrorBadArgument, substanceHandleStart(m_Handle, 0));
    EXPECT_EQ(allocations, s_Seen.allocations);
    SetInts(0, 8, 3, 1);
    const SubstanceTexture_ texture = Render(uid);
    EXPECT_EQ(8, texture.level0Width);
    EXPECT_EQ(2, texture.level0Height);
}
} // namespace
