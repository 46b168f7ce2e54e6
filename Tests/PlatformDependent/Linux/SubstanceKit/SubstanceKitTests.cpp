/*
 * Checks the linking half of the kit end to end: package bytes built in memory are pushed into a
 * linker handle, linked into one block of data, and turned into an engine handle whose input and
 * output descriptions are read back. The fixture makes both contexts before a test and releases
 * them after it, and its helpers wrap the link, make and describe steps, which have to run in that
 * order. Collision reports and allocation counts land in file-level variables, because the
 * callbacks are plain functions. Refused calls are tested beside accepted ones, so the error
 * results are part of the expected behaviour.
 */
#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"

#include "PlatformDependent/Linux/SubstanceKit/SubstanceHandle.h"
#include "PlatformDependent/Linux/SubstanceKit/SubstancePackage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace substancekit;

namespace
{
const float kRed[4] = {1, 0, 0, 1};
const float kGreen[4] = {0, 1, 0, 1};

// One report from the linker. The renumbering test files kind 1 under inputs and any other kind
// under outputs.
struct Collision
{
    unsigned int kind, oldUID, newUID;
};
std::vector<Collision> s_Collisions;
// Reaches the linker through a void pointer, so the compiler cannot check this signature: a
// changed parameter would still build and then receive the wrong arguments.
void RecordCollision(SubstanceLinkerHandle_*, unsigned int kind, unsigned int oldUID, unsigned int newUID)
{
    s_Collisions.push_back({kind, oldUID, newUID});
}

// A linker context and handle with the collision callback installed, and the engine context.
class SubstanceKitTests : public testing::Test
{
  protected:
    void SetUp() override
    {
        // The vector outlives the fixture, so reports from an earlier test would otherwise be
        // counted in this one.
        s_Collisions.clear();
        ASSERT_EQ(0u, substanceLinkerContextInit(&m_LinkerContext, kSubstanceLinkerApiVersion, kSubstanceLinkerTarget));
        ASSERT_EQ(0u, substanceLinkerContextSetCallback(m_LinkerContext, kSubstanceLinkerCallbackUIDCollision,
                                                        reinterpret_cast<void*>(&RecordCollision)));
        ASSERT_EQ(0u, substanceLinkerHandleInit(&m_Linker, m_LinkerContext));
        SubstanceDevice_ device = {0};
        ASSERT_EQ(0u, substanceContextInitImpl(&m_Context, &device, kSubstanceApiVersion, nullptr));
    }
    void TearDown() override
    {
        // Null when the test made no handle or has already released it. The handle goes before the
        // context it was made from.
        if (m_Handle != nullptr)
            substanceHandleRelease(m_Handle);
        substanceLinkerHandleRelease(m_Linker);
        substanceLinkerContextRelease(m_LinkerContext);
        substanceContextRelease(m_Context);
    }
    // Red "wood" (UIDs 10..13) and green "stone" (UIDs 20..23).
    static std::vector<unsigned char> TwoGraphPackage()
    {
        return WritePackage({MakeSolidGraph("wood", 10, kRed), MakeSolidGraph("stone", 20, kGreen)});
    }
    // Copies the linked bytes out of the linker's memory, so a test can cut, extend or keep them.
    // EXPECT does not stop the test; if data is still null and size 0, the result is an empty
    // vector.
    std::vector<unsigned char> Link()
    {
        const void* data = nullptr;
        size_t size = 0;
        EXPECT_EQ(0u, substanceLinkerHandleLink(m_Linker, &data, &size));
        const unsigned char* bytes = static_cast<const unsigned char*>(data);
        return std::vector<unsigned char>(bytes, bytes + size);
    }
    // Stores the handle in m_Handle so that TearDown releases it. A second call would overwrite
    // the first handle without releasing it. Several tests pass a temporary, so their description
    // queries run after the linked bytes are gone.
    SubstanceHandle_* MakeHandle(const std::vector<unsigned char>& linked)
    {
        EXPECT_EQ(0u, substanceHandleInit(&m_Handle, m_Context, linked.data(), linked.size(), nullptr));
        return m_Handle;
    }
    // No count is asked for: the index runs from 0 until the getter returns an error, so the list
    // has the linked order and the getter must refuse the first index past the end.
    std::vector<unsigned int> InputUIDs()
    {
        std::vector<unsigned int> uids;
        SubstanceInputDesc_ desc;
        for (unsigned int i = 0; substanceHandleGetInputDesc(m_Handle, i, &desc) == 0; ++i)
            uids.push_back(desc.inputId);
        return uids;
    }
    std::vector<unsigned int> OutputUIDs()
    {
        std::vector<unsigned int> uids;
        SubstanceOutputDesc_ desc;
        for (unsigned int i = 0; substanceHandleGetOutputDesc(m_Handle, i, &desc) == 0; ++i)
            uids.push_back(desc.outputId);
        return uids;
    }
    // Channel c of the derived output reads channel c of the given output, so the channels keep
    // their order.
    static SubstanceLinkerOutputDesc_ Plain(unsigned int uid)
    {
        SubstanceLinkerOutputDesc_ desc = {};
        for (unsigned int c = 0; c < 4; ++c)
            desc.channels[c] = SubstanceLinkerChannel_{uid, c, 0.0f, 1.0f};
        return desc;
    }

    SubstanceLinkerContext_* m_LinkerContext = nullptr;
    SubstanceLinkerHandle_* m_Linker = nullptr;
    SubstanceContext_* m_Context = nullptr;
    SubstanceHandle_* m_Handle = nullptr;
};

TEST_F(SubstanceKitTests, ContextsTakeOnlyTheirVersions)
{
    struct Case
    {
        unsigned int version, target; // linker version and target
        bool accepted;
    };
    // The first pair is the accepted one. The next two change the version alone and the target
    // alone, so each is shown to be checked by itself.
    const Case cases[] = {{0x10001, 19, true}, {0x10002, 19, false}, {0x10001, 18, false}, {0, 0, false}};
    for (const Case& c : cases)
    {
        SubstanceLinkerContext_* context = nullptr;
        EXPECT_EQ(c.accepted, substanceLinkerContextInit(&context, c.version, c.target) == 0) << c.version;
        // A refused init leaves nothing to release, so only accepted contexts are released.
        if (context != nullptr && c.accepted)
            substanceLinkerContextRelease(context);
    }
    SubstanceContext_* engine = nullptr;
    EXPECT_NE(0u, substanceContextInitImpl(&engine, nullptr, 0x10003, nullptr));
    EXPECT_NE(0u, substanceContextSetCallback(m_Context, 16, nullptr));
    EXPECT_NE(0u, substanceLinkerContextSetCallback(m_LinkerContext, 3, nullptr));
}

TEST_F(SubstanceKitTests, APushedPackageLinksIntoAHandleDescribingItsInputsAndOutputs)
{
    const std::vector<unsigned char> package = TwoGraphPackage();
    std::vector<PackageGraph> graphs;
    ASSERT_TRUE(ReadPackage(package.data(), package.size(), graphs));
    ASSERT_EQ(2u, graphs.size());
    EXPECT_EQ("stone", graphs[1].prototypeName);
    // The stone graph's UIDs start at 20, so its third input is 22. That input holds the colour,
    // and component 1 of green is 1.
    EXPECT_EQ(22u, graphs[1].inputs[2].uid);
    EXPECT_EQ(1.0f, graphs[1].inputs[2].defaults[1]);

    // The counters are not tied to a handle and may already hold the work of other tests, so only
    // the differences are compared.
    const SubstanceKitCounters before = substanceKitGetCounters();
    ASSERT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), package.size()));
    EXPECT_TRUE(s_Collisions.empty());
    // Nothing selected: every output.
    MakeHandle(Link());
    // 13 and 23 are absent here because they belong to the outputs: the graph numbers its three
    // inputs first and its output after them.
    EXPECT_EQ((std::vector<unsigned int>{10, 11, 12, 20, 21, 22}), InputUIDs());
    EXPECT_EQ((std::vector<unsigned int>{13, 23}), OutputUIDs());
    SubstanceInputDesc_ input;
    ASSERT_EQ(0u, substanceHandleGetInputDesc(m_Handle, 0, &input));
    EXPECT_STREQ("$outputsize", input.identifier);
    EXPECT_EQ(8u, input.inputType);
    const SubstanceKitCounters after = substanceKitGetCounters();
    EXPECT_EQ(before.pushes + 1, after.pushes);
    EXPECT_EQ(before.links + 1, after.links);
    EXPECT_EQ(before.handles + 1, after.handles);
}

TEST_F(SubstanceKitTests, ASecondPushRenumbersEveryTakenUIDAndReportsIt)
{
    const std::vector<unsigned char> package = TwoGraphPackage();
    ASSERT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), package.size()));
    ASSERT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), package.size()));
    // Six inputs and two outputs collide; each gets the next free UID of its kind.
    ASSERT_EQ(8u, s_Collisions.size());
    std::vector<unsigned int> renumberedInputs, renumberedOutputs;
    // Inputs and outputs are numbered apart, so input 10 may become 13 although an output 13
    // exists. Inputs 10, 11 and 12 are taken, so 10 moves to 13; then 11 finds 12 and 13 taken and
    // moves to 14, and 12 moves to 15.
    for (const Collision& c : s_Collisions)
    {
        EXPECT_GT(c.newUID, c.oldUID);
        (c.kind == 1 ? renumberedInputs : renumberedOutputs).push_back(c.newUID);
    }
    EXPECT_EQ((std::vector<unsigned int>{13, 14, 15, 23, 24, 25}), renumberedInputs);
    EXPECT_EQ((std::vector<unsigned int>{14, 24}), renumberedOutputs);
    MakeHandle(Link());
    // The order is that of the pushes and not of the UIDs: both outputs of the first package come
    // before the renumbered ones of the second.
    EXPECT_EQ((std::vector<unsigned int>{13, 23, 14, 24}), OutputUIDs());
}

TEST_F(SubstanceKitTests, DerivedOutputsTakeTheirFormatsAndStandForTheirSources)
{
    const std::vector<unsigned char> package = TwoGraphPackage();
    ASSERT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), package.size()));
    struct Case
    {
        unsigned int format;
        bool accepted;
    };
    const Case cases[] = {{0, true}, {1, true}, {17, true}, {7, false}, {11, false}, {2, false}};
    const SubstanceLinkerOutputDesc_ wood = Plain(13);
    unsigned int dxt5 = 0;
    for (const Case& c : cases)
    {
        unsigned int uid = 0;
        EXPECT_EQ(c.accepted, substanceLinkerHandleCreateOutput(m_Linker, &uid, c.format, 3, 2, &wood) == 0)
            << c.format;
        // Format 17 is the last accepted case, so its output is the third one derived and is
        // expected at index 2 after linking.
        if (c.format == 17)
            dxt5 = uid;
    }
    unsigned int uid = 0;
    SubstanceLinkerOutputDesc_ unknown = Plain(99);
    // The description is well formed, but no pushed output has UID 99, which gives its own error
    // code.
    EXPECT_EQ((unsigned)kSubstanceErrorUnknownUID, substanceLinkerHandleCreateOutput(m_Linker, &uid, 0, 0, 2, &unknown));
    EXPECT_NE(0u, substanceLinkerHandleCreateOutput(m_Linker, &uid, 0, 0, 1, &wood));

    // Selecting the package output selects the three derived from it, not the output itself.
    ASSERT_EQ(0u, substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectClear, 0));
    ASSERT_EQ(0u, substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, 13));
    // The two refused selections must leave the earlier one as it was, since the link below still
    // yields exactly three outputs.
    EXPECT_NE(0u, substanceLinkerHandleSelectOutputs(m_Linker, kSubstanceSelectOne, 99));
    EXPECT_NE(0u, substanceLinkerHandleSelectOutputs(m_Linker, 3, 13));
    MakeHandle(Link());
    const std::vector<unsigned int> outputs = OutputUIDs();
    ASSERT_EQ(3u, outputs.size());
    EXPECT_EQ(dxt5, outputs[2]);
    SubstanceOutputDesc_ desc;
    ASSERT_EQ(0u, substanceHandleGetOutputDesc(m_Handle, 2, &desc));
    EXPECT_EQ(17u, desc.format);
    EXPECT_EQ(3u, desc.mipmaps);
    // Only the wood graph is linked.
    EXPECT_EQ((std::vector<unsigned int>{10, 11, 12}), InputUIDs());
    // Index 3 is the first one past the three linked outputs.
    EXPECT_NE(0u, substanceHandleGetOutputDesc(m_Handle, 3, &desc));
}

TEST_F(SubstanceKitTests, ConstifiedInputsBecomeConstantsOfTheLinkedData)
{
    const std::vector<unsigned char> package = WritePackage({MakeSolidGraph("wood", 10, kRed)});
    ASSERT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), package.size()));
    const int size[4] = {10, 11, 0, 0};
    // Has to come before the link, as the value is written into the linked data. The four integers
    // are read back below as floats.
    ASSERT_EQ(0u, substanceLinkerConstifyInput(m_Linker, 10, size));
    EXPECT_EQ((unsigned)kSubstanceErrorUnknownUID, substanceLinkerConstifyInput(m_Linker, 77, size));
    const std::vector<unsigned char> linked = Link();
    MakeHandle(linked);
    EXPECT_EQ((std::vector<unsigned int>{11, 12}), InputUIDs());
    LinkedData data;
    ASSERT_TRUE(ReadLinkedData(linked.data(), linked.size(), data));
    // The input disappears from the handle's descriptions but keeps its place among the linked
    // values, marked as constant.
    ASSERT_TRUE(data.values[0].constant);
    EXPECT_EQ(10.0f, data.values[0].values[0]);
    EXPECT_EQ(11.0f, data.values[0].values[1]);
}

TEST_F(SubstanceKitTests, BadPackagesAndCutLinkedDataAreRefusedAtEveryLength)
{
    const std::vector<unsigned char> package = TwoGraphPackage();
    // Cuts run from 0 to one byte short of the whole package, so the complete one is not among
    // them.
    for (size_t cut = 0; cut < package.size(); ++cut)
        EXPECT_EQ((unsigned)kSubstanceErrorBadData, substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), cut))
            << cut;
    EXPECT_TRUE(s_Collisions.empty());

    // A node reading a later node, an output past the nodes, an input past the inputs, a vendor file.
    std::vector<PackageGraph> bad(4, MakeSolidGraph("wood", 10, kRed));
    PackageNode blend;
    blend.kind = kSubstanceNodeBlend;
    // The solid graph has one node, so the blend lands at index 1 and names itself as operand.
    // Operands must point to strictly earlier nodes.
    blend.operands[0] = 1;
    bad[0].nodes.push_back(blend);
    bad[1].outputs[0].node = 1;
    // The solid graph's inputs have indices 0 to 2, so 3 is the first invalid one.
    bad[2].nodes[0].operands[0] = 3;
    bad[3].nodes[0].kind = 9;
    for (const PackageGraph& graph : bad)
    {
        const std::vector<unsigned char> bytes = WritePackage({graph});
        EXPECT_NE(0u, substanceLinkerHandlePushAssemblyMemory(m_Linker, bytes.data(), bytes.size()));
    }
    const char vendor[] = "SBSAR\x01\x00\x00\x00\xff\xff\xff\xff";
    // The array holds zero bytes, so its length comes from sizeof, which gives 14 with the
    // terminator; a string length would stop at the first zero.
    EXPECT_NE(0u, substanceLinkerHandlePushAssemblyMemory(m_Linker, vendor, sizeof(vendor)));
    EXPECT_NE(0u, substanceLinkerHandlePushAssemblyMemory(m_Linker, nullptr, 64));

    ASSERT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), package.size()));
    const std::vector<unsigned char> linked = Link();
    for (size_t cut = 0; cut < linked.size(); ++cut)
    {
        SubstanceHandle_* handle = nullptr;
        // The prefix gets a vector of its own, so a read past the cut would leave its elements
        // instead of finding the remaining linked bytes.
        std::vector<unsigned char> prefix(linked.begin(), linked.begin() + (std::ptrdiff_t)cut);
        EXPECT_EQ((unsigned)kSubstanceErrorBadData,
                  substanceHandleInit(&handle, m_Context, prefix.data(), prefix.size(), nullptr))
            << cut;
        EXPECT_EQ(nullptr, handle);
    }
    // A trailing byte is no longer the linked data either.
    std::vector<unsigned char> longer = linked;
    longer.push_back(0);
    SubstanceHandle_* handle = nullptr;
    EXPECT_NE(0u, substanceHandleInit(&handle, m_Context, longer.data(), longer.size(), nullptr));
}

// The engine context's allocation slots serve the handles.
int s_Allocations = 0, s_Frees = 0;
void* CountingMalloc(size_t bytes, size_t)
{
    // Memory from operator new has to go back through operator delete, so this function and
    // CountingFree must be installed as a pair.
    ++s_Allocations;
    return ::operator new(bytes);
}
void CountingFree(void* memory)
{
    ++s_Frees;
    ::operator delete(memory);
}

TEST_F(SubstanceKitTests, HandlesTakeTheirMemoryFromTheContextsSlots)
{
    // Both slots are set before the handle is made, so that it is allocated and freed by the same
    // pair.
    substanceContextSetCallback(m_Context, kSubstanceCallbackMalloc, reinterpret_cast<void*>(&CountingMalloc));
    substanceContextSetCallback(m_Context, kSubstanceCallbackFree, reinterpret_cast<void*>(&CountingFree));
    const std::vector<unsigned char> package = TwoGraphPackage();
    ASSERT_EQ(0u, substanceLinkerHandlePushAssemblyMemory(m_Linker, package.data(), package.size()));
    // Reset after the push, so the count covers the link and the making of the handle, which is
    // expected to take a single allocation.
    s_Allocations = s_Frees = 0;
    MakeHandle(Link());
    EXPECT_EQ(1, s_Allocations);
    substanceHandleRelease(m_Handle);
    // Without this, TearDown would release the same handle again.
    m_Handle = nullptr;
    EXPECT_EQ(1, s_Frees);
}
} // namespace
