/*
 * Tests the binary blocks that hold precomputed lighting data. Five kinds of block are built in
 * memory, encoded by GIBlockWriter and read back through a MemoryGeoStream. The Sample functions
 * give one small valid block per kind: the round trip test compares it field by field, while the
 * bad field test damages it, or assembles raw words, and expects null. Readers take a mask of
 * optional sections and return a block the caller must delete. Aligned memory, guids and
 * visibility data have tests of their own.
 */
#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Tests/PlatformDependent/Linux/GIKit/GIKitCountingAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

TEST(GIKitBlocks, MemoryGoesThroughTheInstalledAllocator)
{
    GIKitCountingAllocator counting;
    // The allocator is a local installed by address, so it has to be taken out again before the
    // test returns.
    Geo::SetMemoryAllocator(&counting);
    void* block = Geo::AlignedMalloc(100, 64);
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(0u, (uintptr_t)block % 64);
    EXPECT_EQ(1, counting.live);
    Geo::AlignedFree(block);
    // Freeing null must leave the count alone: one block was live and one was freed, so 0 is
    // expected after both calls.
    Geo::AlignedFree(nullptr);
    EXPECT_EQ(0, counting.live);
    // Null takes the counting allocator out, and allocation must go on working without it.
    Geo::SetMemoryAllocator(nullptr);
    block = Geo::AlignedMalloc(8, 1); // below a pointer's alignment: raised
    ASSERT_NE(nullptr, block);
    Geo::AlignedFree(block);
    EXPECT_EQ(0, counting.live);
}

TEST(GIKitBlocks, GuidsOrderAsLittleEndianWordsAndPrintInByteOrder)
{
    Geo::GeoGuid low, high;
    // The word in bytes 0 to 7 is compared before the one in bytes 8 to 15. There high has 0 and
    // low has 2^56, so high sorts first although its upper word is 1.
    low.bytes[7] = 1;   // low word 2^56
    high.bytes[8] = 1;  // high word 1, low word 0
    EXPECT_TRUE(high < low);
    EXPECT_FALSE(low < high);
    // Sorting and lookup need a strict order, in which no guid comes before itself.
    EXPECT_FALSE(low < low);
    // Digits run from byte 0 to byte 15, so byte 8 shows as digits 17 and 18.
    EXPECT_EQ("00000000000000000100000000000000", high.ToHexString());
    EXPECT_EQ(Geo::GeoGuid::Invalid(), Geo::GeoGuid());
    EXPECT_NE(low, high);
}

namespace
{
// Sets the first and the last byte, so a guid read short or shifted does not compare equal. The
// argument keeps the guids of one test apart.
Geo::GeoGuid KitGuid(UInt8 first)
{
    Geo::GeoGuid guid;
    guid.bytes[0] = first;
    guid.bytes[15] = 0xA5;
    return guid;
}

Enlighten::KitVec3 Vec(float x, float y, float z)
{
    Enlighten::KitVec3 v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

// Rows of (source, weight) pairs.
Enlighten::Transport MakeTransport(const std::vector<std::vector<std::pair<UInt32, float>>>& rows)
{
    Enlighten::Transport transport;
    // Offsets hold one more entry than there are rows: row i spans offsets[i] up to but not
    // including offsets[i + 1].
    transport.offsets.push_back(0);
    for (const auto& row : rows)
    {
        for (const auto& entry : row)
        {
            transport.sources.push_back(entry.first);
            transport.weights.push_back(entry.second);
        }
        // An empty row repeats the previous offset. Rows of two, zero and one entries give offsets
        // 0, 2, 2, 3.
        transport.offsets.push_back((UInt32)transport.sources.size());
    }
    return transport;
}

// A 2 x 1 system over 3 input points.
Enlighten::RadSystemCore SampleSystemCore()
{
    Enlighten::RadSystemCore core;
    core.guid = KitGuid(1);
    core.environmentResolution = 8;
    core.pointCount = 3;
    core.outputWidth = 2;
    core.outputHeight = 1;
    // The albedo is 4 x 2 while the output is 2 x 1, so a reader that mixes the two sizes up is
    // noticed.
    core.albedoWidth = 4;
    core.albedoHeight = 2;
    // The count must equal outputWidth * outputHeight, here 2 * 1, and the transport needs one row
    // for each texel.
    core.texels.resize(2);
    core.texels[0].position = Vec(1, 2, 3);
    core.texels[0].normal = Vec(0, 1, 0);
    core.texels[0].skyVisibility = 0.25f;
    core.texels[1].position = Vec(-1, 0, 5);
    core.texels[1].skyVisibility = 1.0f;
    // Gives offsets {0, 2, 2} and sources {0, 2}. Source 2 is the highest allowed with three
    // points, and the empty second row covers a texel that receives nothing.
    core.texelTransport = MakeTransport({{{0, 0.5f}, {2, 0.125f}}, {}});
    return core;
}

Enlighten::InputWorkspace SampleWorkspace()
{
    Enlighten::InputWorkspace workspace;
    workspace.guid = KitGuid(2);
    workspace.points.resize(2);
    workspace.points[0].position = Vec(100, 1.5f, 0);
    workspace.points[0].normal = Vec(0, -1, 0);
    workspace.points[0].albedoTexel.x = 3;
    workspace.points[0].albedoTexel.y = 1;
    workspace.points[1].normal = Vec(0, 1, 0);
    // Declares the optional section that carries the two fields below.
    workspace.loadedSections = Enlighten::kInputWorkspaceTransportSection;
    // Sources are indices into this workspace's own points: point 0 receives from point 1 and
    // point 1 from point 0.
    workspace.pointTransport = MakeTransport({{{1, 0.75f}}, {{0, 0.5f}}});
    // One value for each point; a shorter list makes the block unreadable.
    workspace.pointSkyVisibility = {0.5f, 0.25f};
    return workspace;
}

Enlighten::TextureAlbedoWorkspaceMaterialData SampleAlbedo()
{
    Enlighten::TextureAlbedoWorkspaceMaterialData data;
    data.guid = KitGuid(3);
    data.albedoWidth = 4;
    data.albedoHeight = 2;
    data.loadedSections = Enlighten::kAlbedoInstancesSection;
    data.instances.resize(2);
    data.instances[0].guid = KitGuid(9);
    data.instances[0].texels.resize(2);
    // Texel (3, 1) is the last one inside the 4 x 2 albedo, so it tests the upper limit of both
    // coordinates.
    data.instances[0].texels[1].x = 3;
    data.instances[0].texels[1].y = 1;
    // Keeps its texel list empty, which is valid and must survive the round trip.
    data.instances[1].guid = KitGuid(10);
    return data;
}

Enlighten::RadProbeSetCore SampleProbeSet()
{
    Enlighten::RadProbeSetCore core;
    core.guid = KitGuid(4);
    core.environmentResolution = 8;
    core.probes.resize(2);
    core.probes[0].position = Vec(0, 1, 0);
    core.probes[0].skyVisibility = 0.5f;
    // Both sections are declared because transport entries name systems by index and cannot be
    // checked without the list.
    core.loadedSections = Enlighten::kProbeSetSystemsSection | Enlighten::kProbeSetTransportSection;
    core.systems = {KitGuid(2), KitGuid(5)};
    // One entry for each of the two probes.
    core.probeTransport.offsets = {0, 1, 2};
    core.probeTransport.entries.resize(2);
    // The highest valid index into the two systems above, which makes it KitGuid(5).
    core.probeTransport.entries[0].system = 1;
    core.probeTransport.entries[0].point = 7;
    core.probeTransport.entries[0].weights[3] = 0.5f;
    core.probeTransport.entries[1].weights[0] = 2.0f;
    return core;
}

Enlighten::RadCubeMapCore SampleCubeMap()
{
    Enlighten::RadCubeMapCore core;
    core.guid = KitGuid(5);
    core.environmentResolution = 8;
    core.faceSize = 1;
    // One value per texel: six faces of 1 x 1.
    core.skyVisibility = {0, 0.25f, 0.5f, 0.75f, 1, 1};
    core.loadedSections = Enlighten::kCubeMapTransportSection;
    core.systems = {KitGuid(2)};
    // Here the sources are indices into the systems list, not points, so 0 is the only valid one
    // with a single system. The six rows match the six texels, and four of them are empty.
    core.texelTransport = MakeTransport({{{0, 1.0f}}, {}, {}, {}, {}, {{0, 0.5f}}});
    return core;
}

// Runs any of the readers over a byte array; T follows from the function pointer. The stream ends
// with this call, and some callers pass temporary bytes, so a reader has to copy whatever its
// block keeps.
template <class T> T* ReadKitBytes(const std::vector<UInt8>& bytes, UInt32 mask, T* (*reader)(Geo::IGeoStream&, UInt32))
{
    Geo::MemoryGeoStream stream(bytes.data(), bytes.size());
    return reader(stream, mask);
}

void ExpectSameTransport(const Enlighten::Transport& a, const Enlighten::Transport& b)
{
    EXPECT_EQ(a.offsets, b.offsets);
    EXPECT_EQ(a.sources, b.sources);
    EXPECT_EQ(a.weights, b.weights);
}

// Raw little-endian words, for fields the typed writer cannot hold.
std::vector<UInt8> Words(std::initializer_list<UInt32> words)
{
    std::vector<UInt8> bytes;
    // Copies each word as it lies in memory, which is little-endian only on a little-endian host:
    // 8 becomes 08 00 00 00.
    for (UInt32 word : words)
        bytes.insert(bytes.end(), (const UInt8*)&word, (const UInt8*)&word + 4);
    return bytes;
}

// Wraps hand-made bytes in a block with a proper guid and solver type, so that reading gets as far
// as the field under test. Sections go out in the order given, which lets a case repeat or
// misplace one.
std::vector<UInt8> RawBlock(UInt16 version, const std::vector<UInt8>& core,
                            const std::vector<std::pair<UInt32, std::vector<UInt8>>>& sections = {})
{
    GIBlockWriter writer(version, Enlighten::kKitSolverType);
    writer.SetCoreBytes(KitGuid(1), core);
    for (const auto& section : sections)
        writer.AddSection(section.first, section.second.data(), section.second.size());
    return writer.Finish();
}
// Reads bytes as kind 0 system core, 1 input workspace, 2 albedo, 3 probe set, 4 cube map.
bool KitBytesReadNull(int kind, const std::vector<UInt8>& bytes, UInt32 mask)
{
    Geo::MemoryGeoStream stream(bytes.data(), bytes.size());
    bool isNull = false;
    switch (kind)
    {
    case 0:
    {
        Enlighten::RadSystemCore* block = Enlighten::ReadRadSystemCore(stream, mask);
        isNull = block == nullptr;
        // Runs for a null block too, the expected outcome in the bad field test, so deletion must
        // accept null.
        Enlighten::DeleteBlock(block);
        break;
    }
    case 1:
    {
        Enlighten::InputWorkspace* block = Enlighten::ReadInputWorkspace(stream, mask);
        isNull = block == nullptr;
        Enlighten::DeleteInputWorkspace(block);
        break;
    }
    case 2:
    {
        Enlighten::TextureAlbedoWorkspaceMaterialData* block =
            Enlighten::ReadTextureAlbedoWorkspaceMaterialData(stream, mask);
        isNull = block == nullptr;
        Enlighten::DeleteBlock(block);
        break;
    }
    case 3:
    {
        Enlighten::RadProbeSetCore* block = Enlighten::ReadRadProbeSetCore(stream, mask);
        isNull = block == nullptr;
        Enlighten::DeleteBlock(block);
        break;
    }
    // Takes kind 4 and any other number, so a mistyped kind is read as a cube map without a
    // warning.
    default:
    {
        Enlighten::RadCubeMapCore* block = Enlighten::ReadRadCubeMapCore(stream, mask);
        isNull = block == nullptr;
        Enlighten::DeleteBlock(block);
        break;
    }
    }
    return isNull;
}
} // namespace

TEST(GIKitBlocks, EveryKindRoundTripsThroughTheWriterAndLoadsOnlyTheMaskedSections)
{
    {
        const Enlighten::RadSystemCore written = SampleSystemCore();
        // A zero mask is enough here: the texels and their transport are in the core part, not in
        // an optional section.
        Enlighten::RadSystemCore* core = ReadKitBytes(GIBlockWriter::Encode(written), 0, &Enlighten::ReadRadSystemCore);
        ASSERT_NE(nullptr, core);
        EXPECT_EQ(written.guid, core->guid);
        EXPECT_EQ(Enlighten::kRadSystemCoreVersion, core->version);
        EXPECT_EQ(Enlighten::kKitSolverType, core->solverType);
        EXPECT_EQ(8, core->environmentResolution);
        EXPECT_EQ(3u, core->pointCount);
        EXPECT_EQ(2, core->outputWidth);
        EXPECT_EQ(1, core->outputHeight);
        ASSERT_EQ(2u, core->GetTexelCount());
        EXPECT_EQ(3.0f, core->texels[0].position.z);
        EXPECT_EQ(1.0f, core->texels[0].normal.y);
        EXPECT_EQ(0.25f, core->texels[0].skyVisibility);
        EXPECT_EQ(-1.0f, core->texels[1].position.x);
        ExpectSameTransport(written.texelTransport, core->texelTransport);
        EXPECT_EQ(2u, core->texelTransport.RowEnd(0));
        // The second row is empty, so it begins where it ends.
        EXPECT_EQ(core->texelTransport.RowBegin(1), core->texelTransport.RowEnd(1));
        int width = 0, height = 0;
        EXPECT_TRUE(Enlighten::GetTextureAlbedoSize(core, width, height));
        EXPECT_EQ(4, width); // the albedo's, not the output's
        EXPECT_EQ(2, height);
        Enlighten::DeleteBlock(core);
        // Deleting takes the pointer by reference and clears it.
        EXPECT_EQ(nullptr, core);
        EXPECT_FALSE(Enlighten::GetTextureAlbedoSize(nullptr, width, height));
    }
    {
        const Enlighten::InputWorkspace written = SampleWorkspace();
        const std::vector<UInt8> bytes = GIBlockWriter::Encode(written);
        // Section ids are single bits, and 4 is the one that selects the workspace's transport.
        Enlighten::InputWorkspace* workspace = ReadKitBytes(bytes, 4, &Enlighten::ReadInputWorkspace);
        ASSERT_NE(nullptr, workspace);
        EXPECT_EQ(2, Enlighten::GetNumberOfPointsInInputWorkspace(workspace));
        EXPECT_EQ(1.5f, workspace->points[0].position.y);
        EXPECT_EQ(-1.0f, workspace->points[0].normal.y);
        EXPECT_EQ(3, workspace->points[0].albedoTexel.x);
        EXPECT_EQ(1, workspace->points[0].albedoTexel.y);
        EXPECT_TRUE(workspace->HasSection(Enlighten::kInputWorkspaceTransportSection));
        ExpectSameTransport(written.pointTransport, workspace->pointTransport);
        EXPECT_EQ(written.pointSkyVisibility, workspace->pointSkyVisibility);
        Enlighten::DeleteInputWorkspace(workspace);
        EXPECT_EQ(nullptr, workspace);
        // Without bit 2 the transport is skipped.
        workspace = ReadKitBytes(bytes, 0, &Enlighten::ReadInputWorkspace);
        ASSERT_NE(nullptr, workspace);
        EXPECT_EQ(2u, workspace->GetPointCount());
        EXPECT_FALSE(workspace->HasSection(Enlighten::kInputWorkspaceTransportSection));
        EXPECT_EQ(0u, workspace->pointTransport.GetRowCount());
        // The sky visibility travels in the transport section, so it is missing along with it,
        // while the points come with the core.
        EXPECT_TRUE(workspace->pointSkyVisibility.empty());
        Enlighten::DeleteInputWorkspace(workspace);
        EXPECT_EQ(0, Enlighten::GetNumberOfPointsInInputWorkspace(nullptr));
    }
    {
        const Enlighten::TextureAlbedoWorkspaceMaterialData written = SampleAlbedo();
        const std::vector<UInt8> bytes = GIBlockWriter::Encode(written);
        Enlighten::TextureAlbedoWorkspaceMaterialData* data =
            ReadKitBytes(bytes, 1, &Enlighten::ReadTextureAlbedoWorkspaceMaterialData);
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(4, data->albedoWidth);
        ASSERT_EQ(2u, data->instances.size());
        EXPECT_EQ(KitGuid(9), data->instances[0].guid);
        ASSERT_EQ(2u, data->instances[0].texels.size());
        EXPECT_EQ(3, data->instances[0].texels[1].x);
        EXPECT_TRUE(data->instances[1].texels.empty());
        // The lookup needs room for at least one guid per instance.
        EXPECT_GE(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data), 2 * sizeof(Geo::GeoGuid));
        Enlighten::DeleteBlock(data);
        data = ReadKitBytes(bytes, 0, &Enlighten::ReadTextureAlbedoWorkspaceMaterialData);
        ASSERT_NE(nullptr, data);
        EXPECT_TRUE(data->instances.empty());
        // Stays above zero without instances, so a caller never asks for an empty buffer.
        EXPECT_GT(Enlighten::CalcMaterialGuidsLookupWorkspaceSize(data), 0u);
        Enlighten::DeleteBlock(data);
    }
    {
        const Enlighten::RadProbeSetCore written = SampleProbeSet();
        const std::vector<UInt8> bytes = GIBlockWriter::Encode(written);
        // Mask bits that match no section are ignored.
        Enlighten::RadProbeSetCore* core = ReadKitBytes(bytes, 0xFFFFFFFFu, &Enlighten::ReadRadProbeSetCore);
        ASSERT_NE(nullptr, core);
        ASSERT_EQ(2u, core->GetProbeCount());
        EXPECT_EQ(0.5f, core->probes[0].skyVisibility);
        EXPECT_EQ(2, Enlighten::GetInputWorkspaceListLength(core));
        EXPECT_EQ(KitGuid(5), core->systems[1]);
        EXPECT_EQ(written.probeTransport.offsets, core->probeTransport.offsets);
        ASSERT_EQ(2u, core->probeTransport.GetCount());
        EXPECT_EQ(7u, core->probeTransport.entries[0].point);
        EXPECT_EQ(0.5f, core->probeTransport.entries[0].weights[3]);
        EXPECT_EQ(2.0f, core->probeTransport.entries[1].weights[0]);
        Enlighten::DeleteBlock(core);
        // Asking for the transport alone brings the systems it is checked against.
        core = ReadKitBytes(bytes, Enlighten::kProbeSetTransportSection, &Enlighten::ReadRadProbeSetCore);
        ASSERT_NE(nullptr, core);
        EXPECT_EQ(2u, core->systems.size());
        EXPECT_EQ(2u, core->probeTransport.GetRowCount());
        Enlighten::DeleteBlock(core);
        core = ReadKitBytes(bytes, 0, &Enlighten::ReadRadProbeSetCore);
        ASSERT_NE(nullptr, core);
        // The systems are an optional section too, so the length is 0 here although the block
        // names two.
        EXPECT_EQ(0, Enlighten::GetInputWorkspaceListLength(core));
        EXPECT_EQ(0u, core->probeTransport.GetRowCount());
        Enlighten::DeleteBlock(core);
    }
    {
        const Enlighten::RadCubeMapCore written = SampleCubeMap();
        const std::vector<UInt8> bytes = GIBlockWriter::Encode(written);
        Enlighten::RadCubeMapCore* core = ReadKitBytes(bytes, 1, &Enlighten::ReadRadCubeMapCore);
        ASSERT_NE(nullptr, core);
        EXPECT_EQ(1, core->faceSize);
        EXPECT_EQ(written.skyVisibility, core->skyVisibility);
        // One section holds both the systems and the transport, so a single mask bit brings both.
        EXPECT_EQ(1, Enlighten::GetInputWorkspaceListLength(core));
        ExpectSameTransport(written.texelTransport, core->texelTransport);
        Enlighten::DeleteBlock(core);
        core = ReadKitBytes(bytes, 0, &Enlighten::ReadRadCubeMapCore);
        ASSERT_NE(nullptr, core);
        // The count comes from the face size, 6 * 1 * 1, and does not need the transport section.
        EXPECT_EQ(6u, core->GetTexelCount());
        EXPECT_EQ(0, Enlighten::GetInputWorkspaceListLength(core));
        Enlighten::DeleteBlock(core);
        // The cast picks the cube map overload; a bare nullptr would fit the probe set's as well.
        EXPECT_EQ(0, Enlighten::GetInputWorkspaceListLength((const Enlighten::RadCubeMapCore*)nullptr));
    }

    // Every cut of a block reads as null.
    const std::vector<UInt8> bytes = GIBlockWriter::Encode(SampleWorkspace());
    // Stops one byte short of the whole block, which does read. The full mask matters: a cut
    // inside a section that is skipped might go unnoticed.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_EQ(nullptr, ReadKitBytes(std::vector<UInt8>(bytes.begin(), bytes.begin() + cut), 0xFFFFFFFFu,
                                        &Enlighten::ReadInputWorkspace))
            << cut;
}

TEST(GIKitBlocks, BadFieldsReadAsNull)
{
    using Bytes = std::vector<UInt8>;
    using Section = std::pair<UInt32, Bytes>;
    // Times an even record size, 2^31 wraps to 0 in 32 bits: 2^31 * 28 is 14 * 2^32. A size check
    // done in 32 bits would let such a count through.
    const UInt32 kHuge = 0x80000000u;
    auto cat = [](Bytes a, const Bytes& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // This helper and the four after it start from a valid sample and apply one change, so a null
    // result can be traced to that change. The lambdas passed in capture nothing, which lets them
    // convert to plain function pointers.
    auto system = [](void (*change)(Enlighten::RadSystemCore&)) {
        Enlighten::RadSystemCore core = SampleSystemCore();
        change(core);
        return GIBlockWriter::Encode(core);
    };
    auto workspace = [](void (*change)(Enlighten::InputWorkspace&)) {
        Enlighten::InputWorkspace block = SampleWorkspace();
        change(block);
        return GIBlockWriter::Encode(block);
    };
    auto albedo = [](void (*change)(Enlighten::TextureAlbedoWorkspaceMaterialData&)) {
        Enlighten::TextureAlbedoWorkspaceMaterialData block = SampleAlbedo();
        change(block);
        return GIBlockWriter::Encode(block);
    };
    auto probes = [](void (*change)(Enlighten::RadProbeSetCore&)) {
        Enlighten::RadProbeSetCore block = SampleProbeSet();
        change(block);
        return GIBlockWriter::Encode(block);
    };
    auto cube = [](void (*change)(Enlighten::RadCubeMapCore&)) {
        Enlighten::RadCubeMapCore block = SampleCubeMap();
        change(block);
        return GIBlockWriter::Encode(block);
    };
    // Kinds as KitBytesReadNull takes them.
    const struct
    {
        // Printed on failure. The sample's offsets are {0, 2, 2} over two sources, so {0, 1, 1}
        // leaves the second source outside any row and {0, 2} describes one row where two texels
        // need two.
        const char* name;
        // Must fit the bytes: the wrong reader could give null for a reason of its own and hide a
        // missing check.
        int kind;
        // A side of 65536 is still allowed, but 65536 * 65536 is 2^32 and wraps to 0 in 32 bits,
        // so the product needs a wider type. A count of 2^32 - 1 turns into -1 when taken as a
        // signed int.
        Bytes bytes;
    } cases[] = {
        {"offsets not from 0", 0, system([](Enlighten::RadSystemCore& c) { c.texelTransport.offsets[0] = 1; })},
        {"offsets falling", 0,
         system([](Enlighten::RadSystemCore& c) { c.texelTransport.offsets = {0, 2, 1}; })},
        {"offsets end before the count", 0,
         system([](Enlighten::RadSystemCore& c) { c.texelTransport.offsets = {0, 1, 1}; })},
        {"source at n", 0, system([](Enlighten::RadSystemCore& c) { c.texelTransport.sources[1] = 3; })},
        {"rows other than the texels", 0,
         system([](Enlighten::RadSystemCore& c) { c.texelTransport.offsets = {0, 2}; })},
        {"texels missing", 0, system([](Enlighten::RadSystemCore& c) { c.texels.pop_back(); })},
        {"width over 65536", 0, system([](Enlighten::RadSystemCore& c) { c.outputWidth = 65537; })},
        {"negative height", 0, system([](Enlighten::RadSystemCore& c) { c.albedoHeight = -1; })},
        {"65536 x 65536 texels in a small block", 0,
         system([](Enlighten::RadSystemCore& c) { c.outputWidth = c.outputHeight = 65536; })},
        {"a transport count of 2^31", 0,
         RawBlock(Enlighten::kRadSystemCoreVersion, Words({8, 1, 0, 0, 1, 1, 0, kHuge, 0, kHuge, 0, 0}))},
        {"a point count of 2^31", 1, RawBlock(Enlighten::kInputWorkspaceVersion, cat(Words({kHuge}), Bytes(28)))},
        {"a point count of 2^32 - 1", 1, RawBlock(Enlighten::kInputWorkspaceVersion, Words({0xFFFFFFFFu, 0}))},
        {"a byte left over in the core", 1,
         RawBlock(Enlighten::kInputWorkspaceVersion, cat(Words({1}), Bytes(29)))},
        {"point source at n", 1, workspace([](Enlighten::InputWorkspace& w) { w.pointTransport.sources[0] = 2; })},
        {"one sky visibility short", 1, workspace([](Enlighten::InputWorkspace& w) { w.pointSkyVisibility.pop_back(); })},
        {"a point transport of the wrong rows", 1,
         workspace([](Enlighten::InputWorkspace& w) { w.pointTransport = MakeTransport({{}}); })},
        {"texel x at w", 2, albedo([](Enlighten::TextureAlbedoWorkspaceMaterialData& d) { d.instances[0].texels[0].x = 4; })},
        {"texel y at h", 2, albedo([](Enlighten::TextureAlbedoWorkspaceMaterialData& d) { d.instances[0].texels[1].y = 2; })},
        {"albedo width over 65536", 2,
         albedo([](Enlighten::TextureAlbedoWorkspaceMaterialData& d) { d.albedoWidth = 70000; })},
        {"an instance count of 2^31", 2,
         RawBlock(Enlighten::kTextureAlbedoWorkspaceVersion, Words({4, 4}), {Section(1, cat(Words({kHuge}), Bytes(40)))})},
        {"a texel count of 2^31", 2,
         RawBlock(Enlighten::kTextureAlbedoWorkspaceVersion, Words({4, 4}),
                  {Section(1, cat(Words({1}), cat(Bytes(16), Words({kHuge, 0}))))})},
        {"probe system at the system count", 3,
         probes([](Enlighten::RadProbeSetCore& p) { p.probeTransport.entries[1].system = 2; })},
        {"probe transport without systems", 3,
         probes([](Enlighten::RadProbeSetCore& p) { p.loadedSections = Enlighten::kProbeSetTransportSection; })},
        {"probe offsets falling", 3, probes([](Enlighten::RadProbeSetCore& p) { p.probeTransport.offsets = {0, 2, 1}; })},
        {"a probe count of 2^31", 3, RawBlock(Enlighten::kRadProbeSetCoreVersion, Words({8, kHuge, 0, 0}))},
        {"a system count of 2^31", 3,
         RawBlock(Enlighten::kRadProbeSetCoreVersion, Words({8, 0}), {Section(1, Words({kHuge, 0, 0, 0, 0}))})},
        {"face size over 65536", 4, cube([](Enlighten::RadCubeMapCore& c) { c.faceSize = 65537; })},
        {"face size without its texels", 4, cube([](Enlighten::RadCubeMapCore& c) { c.faceSize = 2; })},
        {"cube source at the system count", 4, cube([](Enlighten::RadCubeMapCore& c) { c.texelTransport.sources[0] = 1; })},
        {"sections out of order", 1,
         RawBlock(Enlighten::kInputWorkspaceVersion, Words({0}), {Section(4, Words({0, 0, 0})), Section(1, Bytes())})},
        {"a section twice", 3,
         RawBlock(Enlighten::kRadProbeSetCoreVersion, Words({8, 0}), {Section(1, Words({0})), Section(1, Words({0}))})},
    };
    // The raw forms above with the bad field put right do read.
    const struct
    {
        const char* name;
        int kind;
        // One point is a count and 28 bytes, so the 29 bytes above leave one over. One instance is
        // a count, 16 guid bytes, a texel count and four bytes for its texel. When a layout
        // changes, these controls fail and show that the raw cases no longer test what they name.
        Bytes bytes;
    } controls[] = {
        {"system core", 0, RawBlock(Enlighten::kRadSystemCoreVersion, Words({8, 1, 0, 0, 1, 1, 0, 0, 0}))},
        {"one point", 1, RawBlock(Enlighten::kInputWorkspaceVersion, cat(Words({1}), Bytes(28)))},
        {"one instance of one texel", 2,
         RawBlock(Enlighten::kTextureAlbedoWorkspaceVersion, Words({4, 4}),
                  {Section(1, cat(Words({1}), cat(Bytes(16), Words({1, 0}))))})},
        {"no systems", 3, RawBlock(Enlighten::kRadProbeSetCoreVersion, Words({8, 0}), {Section(1, Words({0}))})},
        {"one probe", 3, RawBlock(Enlighten::kRadProbeSetCoreVersion, Words({8, 1, 0, 0, 0, 0}))},
    };
    // Both masks include bits 0 to 2 and with them the section ids 1 and 4 of the raw cases, so
    // the damaged section is really read.
    for (const auto& c : cases)
        for (UInt32 mask : {0xFFFFFFFFu, 0x7u})
            EXPECT_TRUE(KitBytesReadNull(c.kind, c.bytes, mask)) << c.name << " mask " << mask;
    for (const auto& c : controls)
        EXPECT_FALSE(KitBytesReadNull(c.kind, c.bytes, 0xFFFFFFFFu)) << c.name;
    // A bad section the mask skips is never looked at.
    Enlighten::InputWorkspace skipped = SampleWorkspace();
    // Far past the two points of the sample. The writer encodes it without checking, so finding it
    // is left to the reader.
    skipped.pointTransport.sources[0] = 99;
    const Bytes bytes = GIBlockWriter::Encode(skipped);
    Geo::MemoryGeoStream stream(bytes.data(), bytes.size());
    // Mask 0 passes over the transport, so the block loads although the same bytes would be
    // refused with bit 2 set.
    Enlighten::InputWorkspace* block = Enlighten::ReadInputWorkspace(stream, 0);
    EXPECT_NE(nullptr, block);
    Enlighten::DeleteInputWorkspace(block);
}

TEST(GIKitBlocks, VisibilityDataChecksItsLengthAndStreamsRefuseOverflowingWrites)
{
    // Of the 40 bytes, 36 remain after the length itself, so 41 asks for more than there is. The
    // other value, 2^31, would be negative as a signed 32-bit number and could slip past a signed
    // comparison.
    const UInt32 lengths[] = {0x80000000u, 41};
    for (UInt32 length : lengths)
    {
        std::vector<UInt8> bytes(40, 0);
        memcpy(bytes.data(), &length, 4);
        Geo::MemoryGeoStream stream(bytes.data(), bytes.size());
        EXPECT_EQ(nullptr, Enlighten::ReadPrecomputedVisibilityData(stream)) << length;
    }
    std::vector<UInt8> ok(8, 0);
    // A little-endian length of 4, followed by exactly four bytes.
    ok[0] = 4;
    Geo::MemoryGeoStream stream(ok.data(), ok.size());
    Enlighten::PrecomputedVisibilityData* visibility = Enlighten::ReadPrecomputedVisibilityData(stream);
    ASSERT_NE(nullptr, visibility);
    EXPECT_EQ(4u, visibility->length);
    Enlighten::DeleteVisibilityData(visibility);
    EXPECT_EQ(nullptr, visibility);

    Geo::MemoryGeoStream out;
    // Size times count exceeds SIZE_MAX, so the write must be refused before anything is copied
    // from the eight-byte source. It reports 0 written, and the stream stays marked as failed.
    EXPECT_EQ(0u, out.Write(ok.data(), SIZE_MAX / 2, 3));
    EXPECT_FALSE(out.IsOk());
}
