/*
 * Pins down the stored form of a mesh: its exact bytes, its type tree, and what a read makes of
 * old, byte-swapped, compressed or damaged data. Most tests build a mesh, write it to a byte
 * array, sometimes patch that array at a computed offset, and read it into a fresh mesh for
 * comparison. Small stand-alone structs imitate records that the current Mesh would not write, by
 * sharing its type string and field names. The offsets are sums of field sizes, so a change to the
 * stored layout means recomputing them. The last fixture sends the same data through files and the
 * persistent manager.
 */
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
std::string MeshSerializationHex(const dynamic_array<UInt8>& bytes)
{
    // Two digits per byte, high half first, so 0x1f becomes "1f" and a four-byte field takes eight
    // characters in the golden string.
    static const char* const kDigits = "0123456789abcdef";
    std::string hex;
    for (UInt8 b : bytes)
    {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

void MeshSerializationPut32(dynamic_array<UInt8>& bytes, size_t offset, UInt32 value)
{
    // Writes in the machine's own byte order, so it suits the unswapped streams only. The four
    // bytes at offset must already exist, as the array is not grown; memcpy also allows offsets
    // that are not aligned.
    memcpy(&bytes[offset], &value, 4);
}

// The byte-swapped stream a big-endian writer makes: the record's own fields are swapped by the
// writer, raw vertex and index bytes beforehand, as a writer for that target does (the compressed
// bit streams are the same in both orders).
dynamic_array<UInt8> MeshSerializationWriteSwapped(Mesh& source, Mesh& scratch)
{
    // All changes are made to scratch, so source stays usable for comparison. The copy brings the
    // compression level with it, which is why the next test can read it from scratch. Afterwards
    // scratch holds swapped raw data and is of no use as a mesh.
    CopySerialized(source, scratch);
    if (scratch.m_MeshCompression == 0)
    {
        // The two swaps work in place. Unsharing comes first so that they cannot reach buffers
        // another mesh still uses, such as those of source.
        scratch.UnshareMeshData();
        scratch.ByteSwapIndices();
        scratch.GetVertexDataForEdit().SwapEndianess();
    }
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    // The writer is driven by hand because WriteStreamed<true> yields no bytes for a mesh, as the
    // golden-bytes test checks.
    StreamedBinaryWrite<true> writer;
    writer.Init(0, BuildTargetSelection::NoTarget()).InitWrite(sink);
    scratch.Transfer(writer);
    // Finishes the cached writer before bytes is returned; without it, data still in the cache
    // could be absent from the array.
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Version-5 data: the separate vertex arrays and version-1 submeshes.
struct MeshSerializationOldSubMesh
{
    UInt32 firstByte = 0;
    UInt32 indexCount = 0;
    // The old form has a flag where the current one has a topology; 1 must be read as
    // kPrimitiveTriangleStrip.
    UInt32 isTriStrip = 1;
    static const char* GetTypeString() { return "SubMesh"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(isTriStrip, "isTriStrip");
    }
};
struct MeshSerializationVersion5
{
    std::string m_Name = "Old";
    // The 1 is a count, not a field value: it makes one submesh with the defaults above.
    std::vector<MeshSerializationOldSubMesh> m_SubMeshes{1};
    std::vector<Vector3f> m_Vertices{Vector3f(1, 2, 3), Vector3f(4, 5, 6), Vector3f(7, 8, 9)};
    // One coordinate fewer than there are vertices, so that the conversion must cope with a short
    // array.
    std::vector<Vector2f> m_UV{Vector2f(0.5f, 0.25f), Vector2f(1, 0)};
    // Type string, field names and version have to look like a stored Mesh, because the
    // type-checked reader matches the tree by them.
    static const char* GetTypeString() { return "Mesh"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.SetVersion(5);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_SubMeshes, "m_SubMeshes");
        transfer.Transfer(m_Vertices, "m_Vertices");
        transfer.Transfer(m_UV, "m_UV");
    }
};

// A current record of 3 vertices with bone weights for 2: read through its tree.
struct MeshSerializationShortSkin
{
    std::string m_Name = "Short";
    // Two entries for three vertices: the record is well formed as data, and only the comparison
    // with the vertex count shows the mismatch.
    std::vector<BoneInfluence> m_Skin{BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}},
                                      BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}}};
    VertexData m_VertexData;
    MeshSerializationShortSkin()
    {
        m_VertexData.Resize(3, 1u << kShaderChannelVertex, 0, VertexLayouts::kVertexStreamsDefault,
                            VertexLayouts::kVertexChannelsDefault);
    }
    static const char* GetTypeString() { return "Mesh"; }
    template <class T> void Transfer(T& transfer)
    {
        // The version of the current tree, so the record is read as present-day data with many
        // fields absent and not converted as an old one.
        transfer.SetVersion(8);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Skin, "m_Skin");
        transfer.Transfer(m_VertexData, "m_VertexData");
    }
};

class MeshSerializationTest : public RegisteredClassesTest
{
  protected:
    // 43 is the class ID of Mesh; the file tests further down pass the same number to the builder.
    Mesh* NewMesh() { return static_cast<Mesh*>(ProduceNew(43)); }

    // 300 positions (so that index 0x0102 is in range), normals, colours, one triangle, a
    // translated bind pose with bone weights, a blend-shape frame.
    Mesh* NewFullMesh()
    {
        Mesh* mesh = NewMesh();
        mesh->SetName("Box");
        std::vector<Vector3f> positions(300), normals(300, Vector3f(0, 0, 1));
        std::vector<ColorRGBA32> colors(300, ColorRGBA32(10, 20, 30, 40));
        for (int i = 0; i < 300; ++i)
            positions[i] = Vector3f(0.001f * i, 1.0f / (i + 1), -0.5f * i);
        mesh->SetVertices(positions.data(), 300);
        mesh->SetNormals(normals.data(), 300);
        mesh->SetColors(colors.data(), 300);
        // 0x0102 is 258, and its two bytes differ, so an index left unswapped would read as
        // 0x0201, which is 513 and past the 300 vertices.
        const UInt16 indices[3] = {0x0102, 1, 2};
        EXPECT_TRUE(mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles));
        Matrix4x4f pose = Matrix4x4f::identity;
        pose.SetPosition(Vector3f(7, 8, 9));
        mesh->SetBindposes(&pose, 1);
        std::vector<BoneInfluence> weights(300, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
        EXPECT_TRUE(mesh->SetBoneWeights(weights.data(), 300));
        BlendShapeData shapes;
        // The delta moves vertex 5. That index is stored after three vectors, at byte 36 of the
        // 40-byte delta.
        BlendShapeVertex delta = {Vector3f(0, 1, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0), 5};
        shapes.vertices.push_back(delta);
        BlendShape frame;
        frame.vertexCount = 1;
        shapes.shapes.push_back(frame);
        shapes.fullWeights.push_back(100.0f);
        BlendShapeChannel channel;
        // The channel starts at frame 0 and has one frame, matching the single entries pushed to
        // shapes and fullWeights.
        InitializeChannel("Smile", 0, 1, channel);
        shapes.channels.push_back(channel);
        // Hands the contents over by swapping, so shapes no longer holds this data afterwards.
        mesh->SwapBlendShapeData(shapes);
        mesh->m_RootBoneNameHash = 0xABCD;
        return mesh;
    }

    static void ExpectSameVertices(const Mesh& a, const Mesh& b)
    {
        // The counts must agree before memcmp, which reads as many elements from pb as pa has. A
        // failed ASSERT leaves only this helper, so the calling test carries on.
        ASSERT_EQ(a.GetVertexCount(), b.GetVertexCount());
        std::vector<Vector3f> pa(a.GetVertexCount()), pb(b.GetVertexCount());
        a.ExtractVertexArray(pa.data());
        b.ExtractVertexArray(pb.data());
        // Compares bits and allows no tolerance, so it suits raw data but not positions that went
        // through compression.
        EXPECT_EQ(0, memcmp(pa.data(), pb.data(), pa.size() * sizeof(Vector3f)));
    }
};

TEST_F(MeshSerializationTest, TheEmptyRecordMatchesItsGoldenBytes)
{
    Mesh* mesh = NewMesh();
    // Removes the submesh so that the count is stored as zero and no submesh bytes follow it.
    mesh->SetSubMeshCount(0);
    const std::string zeros4 = "00000000";
    std::string golden = zeros4;                                            // name
    golden += zeros4;                                                       // submeshes
    golden += zeros4 + zeros4 + zeros4 + zeros4;                            // blend-shape arrays
    golden += zeros4 + zeros4 + zeros4;                                     // bind poses, hashes, root hash
    // One byte per flag: compression 0, readable 1, then the two keep flags at 0. Together they
    // fill four bytes, so no padding follows.
    golden += "00010000";                                                   // compression, readable, keeps
    golden += zeros4 + zeros4;                                              // index bytes, bone weights
    // The 8 is stored lowest byte first, and the 64 digits after it are 32 zero bytes. An empty
    // mesh still writes these, so its vertex data is not simply a zero count.
    golden += zeros4 + zeros4 + "08000000" + std::string(64, '0') + zeros4; // empty vertex data
    const std::string floats = std::string(5 * 8, '0');                     // an empty float vector
    const std::string ints = std::string(3 * 8, '0');                       // an empty integer vector
    // The order of float and integer vectors is part of the layout: five of 20 bytes and five of
    // 12, then one four-byte value, 164 bytes in all.
    golden += floats + floats + floats + floats + ints + ints + ints + floats + ints + ints + zeros4;
    golden += std::string(6 * 8, '0'); // bounds
    golden += zeros4;                  // usage flags
    golden += zeros4 + zeros4;         // baked collision arrays
    EXPECT_EQ(golden, MeshSerializationHex(WriteStreamed<false>(*mesh)));

    // The byte-swapped kind writes nothing for the mesh.
    EXPECT_TRUE(WriteStreamed<true>(*mesh).empty());
}

TEST_F(MeshSerializationTest, RawRecordsRoundTripInBothByteOrders)
{
    Mesh* source = NewFullMesh();
    const dynamic_array<UInt8> native = WriteStreamed<false>(*source);
    // The bind pose's translation is the 4th, 8th and 12th stored float.
    const size_t poseOffset = 8 + 4 + 44 + (4 + 40) + (4 + 12) + (4 + 4 + 8 + 12) + (4 + 4) + 4;
    float stored[16];
    memcpy(stored, &native[poseOffset], sizeof(stored));
    EXPECT_EQ(7.0f, stored[3]);
    EXPECT_EQ(8.0f, stored[7]);
    EXPECT_EQ(9.0f, stored[11]);

    Mesh* scratch = NewMesh();
    const dynamic_array<UInt8> swapped = MeshSerializationWriteSwapped(*source, *scratch);
    struct Case
    {
        const char* what;
        bool swap;
        const dynamic_array<UInt8>* bytes;
    };
    for (const Case& c : {Case{"native", false, &native}, Case{"swapped", true, &swapped}})
    {
        SCOPED_TRACE(c.what);
        Mesh* read = NewMesh();
        const StreamedReadResult result =
            c.swap ? ReadStreamed<true>(*read, *c.bytes) : ReadStreamed<false>(*read, *c.bytes);
        EXPECT_FALSE(result.failed);
        // The read must end exactly at the last byte; stopping early or late would mean that
        // reader and writer disagree about the layout, even where the values look right.
        EXPECT_EQ(c.bytes->size(), result.end);
        EXPECT_STREQ("Box", read->GetName());
        ExpectSameVertices(*source, *read);
        EXPECT_EQ(0x0102, read->GetIndexBuffer16()[0]);
        EXPECT_EQ(0xABCDu, read->m_RootBoneNameHash);
        EXPECT_EQ(1, read->GetSubMeshCount());
        EXPECT_EQ(3u, read->GetSubMesh(0).indexCount);
        EXPECT_EQ(source->GetSubMesh(0).vertexCount, read->GetSubMesh(0).vertexCount);
        ASSERT_EQ(1u, read->GetSharedMeshData().m_Skin.m_BindPose.size());
        EXPECT_EQ(Vector3f(7, 8, 9), read->GetSharedMeshData().m_Skin.m_BindPose[0].GetPosition());
        ASSERT_EQ(300u, read->GetSharedMeshData().m_Skin.m_Skin.size());
        // The last weight is checked because an error in element size or count would show there
        // first.
        EXPECT_EQ(1.0f, read->GetSharedMeshData().m_Skin.m_Skin[299].weight[0]);
        ASSERT_EQ(1u, read->GetBlendShapeData().channels.size());
        EXPECT_STREQ("Smile", read->GetBlendShapeData().channels[0].name.c_str());
        EXPECT_EQ(5u, read->GetBlendShapeData().vertices[0].index);
        ColorRGBA32 colors[300];
        read->ExtractColorArray(colors);
        EXPECT_EQ(ColorRGBA32(10, 20, 30, 40), colors[299]);
        EXPECT_TRUE(s_Errors.empty());
    }
}

TEST_F(MeshSerializationTest, CompressedRecordsCarryOnlyTheQuantisedForm)
{
    Mesh* source = NewFullMesh();
    source->m_MeshCompression = 1;
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*source);
    // Adds up as for the bind pose, then goes on past one 64-byte matrix, a hash array with one
    // entry, the root hash and the four flag bytes, to 236. The bone-weight count follows directly
    // because the index byte count before it is zero.
    const size_t indexOffset =
        8 + 4 + 44 + (4 + 40) + (4 + 12) + (4 + 4 + 8 + 12) + (4 + 4) + (4 + 64) + (4 + 4) + 4 + 4;
    UInt32 indexBytes = 1, weights = 1;
    memcpy(&indexBytes, &bytes[indexOffset], 4);
    memcpy(&weights, &bytes[indexOffset + 4], 4);
    EXPECT_EQ(0u, indexBytes);
    EXPECT_EQ(0u, weights);

    Mesh* read = NewMesh();
    EXPECT_FALSE(ReadStreamed<false>(*read, bytes).failed);
    ASSERT_EQ(300u, read->GetVertexCount());
    Vector3f p[300], q[300];
    source->ExtractVertexArray(p);
    read->ExtractVertexArray(q);
    // Quantising loses precision, hence a tolerance. Vertex 299 has z = -149.5, the largest value
    // in the mesh, so it is a demanding one to restore within 0.001.
    EXPECT_NEAR(p[299].z, q[299].z, 1e-3f);
    EXPECT_EQ(0x0102, read->GetIndexBuffer16()[0]);
    EXPECT_EQ(300u, read->GetSharedMeshData().m_Skin.m_Skin.size());

    // A clone copies the raw form: nothing is quantised.
    Mesh* clone = NewMesh();
    // Done while the source's compression level is still 1. The exact comparison would be expected
    // to fail if the copy went through the quantised form.
    CopySerialized(*source, *clone);
    ExpectSameVertices(*source, *clone);

    // The tree does not depend on the form.
    TypeTree compressedTree, rawTree;
    GenerateTypeTree(*source, compressedTree);
    source->m_MeshCompression = 0;
    GenerateTypeTree(*source, rawTree);
    dynamic_array<UInt8> compressedBytes(kMemTempAlloc), rawBytes(kMemTempAlloc);
    WriteTypeTree(compressedTree, compressedBytes, false);
    WriteTypeTree(rawTree, rawBytes, false);
    ASSERT_EQ(compressedBytes.size(), rawBytes.size());
    EXPECT_EQ(0, memcmp(compressedBytes.data(), rawBytes.data(), rawBytes.size()));
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(MeshSerializationTest, TheTypeTreeNamesVersionFlagsAndAlignment)
{
    TypeTree tree;
    GenerateTypeTree(*NewMesh(), tree);
    EXPECT_STREQ("Mesh", tree.Root().Type());
    EXPECT_EQ(8, tree.Root()->m_Version);
    struct Case
    {
        const char* path;
        const char* type;
        UInt32 flags; // all of them present
    };
    const Case cases[] = {
        {"m_MeshCompression", "UInt8", kHideInEditorMask},
        {"m_KeepIndices", "bool", kHideInEditorMask | kMetaAlignBytes},
        {"m_LocalAABB.m_Center", "Vector3f", kHideInEditorMask | 0x200000},
        {"m_CompressedMesh.m_UVInfo", "unsigned int", kHideInEditorMask},
        {"m_BakedTriangleCollisionMesh", "vector", kHideInEditorMask},
        {"m_Shapes.channels.Array.data.name.Array", "Array", kHideInEditorMask},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const TypeTreeIterator node = FindAttributeInTypeTreeNoArrays(tree.Root(), c.path);
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(c.type, node.Type());
        // Masking with the expected flags lets a node carry more bits than listed; only a listed
        // bit that is absent fails the test.
        EXPECT_EQ(c.flags, node->m_MetaFlag & c.flags);
    }
}

TEST_F(MeshSerializationTest, TypeCheckedReadsFollowTheStoredTree)
{
    Mesh* source = NewFullMesh();
    TypeTree tree;
    GenerateTypeTree(*source, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*source);
    Mesh* read = NewMesh();
    EXPECT_TRUE(ReadSafe(*read, tree, bytes.data(), bytes.size()));
    ExpectSameVertices(*source, *read);
    EXPECT_EQ(0x0102, read->GetIndexBuffer16()[0]);
    EXPECT_EQ(5u, read->GetBlendShapeData().vertices[0].index);

    // Byte-swapped data read through the tree.
    Mesh* scratch = NewMesh();
    const dynamic_array<UInt8> swapped = MeshSerializationWriteSwapped(*source, *scratch);
    Mesh* swappedRead = NewMesh();
    // The same tree serves both byte orders; the flag alone tells the reader to swap the values.
    EXPECT_TRUE(ReadSafe(*swappedRead, tree, swapped.data(), swapped.size(), kTransferSwapBytes));
    ExpectSameVertices(*source, *swappedRead);
    EXPECT_EQ(0x0102, swappedRead->GetIndexBuffer16()[0]);
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(MeshSerializationTest, VersionFiveVertexArraysConvertIntoChannels)
{
    MeshSerializationVersion5 old;
    TypeTree tree;
    BuildTypeTree(old, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
    Mesh* read = NewMesh();
    EXPECT_TRUE(ReadSafe(*read, tree, bytes.data(), bytes.size()));
    ASSERT_EQ(3u, read->GetVertexCount());
    EXPECT_EQ((1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0), read->GetAvailableChannels());
    Vector3f p[3];
    read->ExtractVertexArray(p);
    EXPECT_EQ(Vector3f(7, 8, 9), p[2]);
    float uv[6];
    read->ExtractUvArray(0, uv, 2);
    EXPECT_EQ(0.5f, uv[0]);
    // The array holds u and v in turn, so uv[2] is the u of vertex 1 and uv[4] that of vertex 2.
    EXPECT_EQ(1.0f, uv[2]);
    // Vertex 2 had no coordinate: it keeps what the resize left (zeros), not anything read.
    EXPECT_EQ(0.0f, uv[4]);
    EXPECT_EQ(0.0f, uv[5]);
    EXPECT_EQ(kPrimitiveTriangleStrip, read->GetSubMesh(0).topology);
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(MeshSerializationTest, BoneWeightsNotOnePerVertexAreCleared)
{
    MeshSerializationShortSkin record;
    TypeTree tree;
    BuildTypeTree(record, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(record);
    Mesh* read = NewMesh();
    EXPECT_TRUE(ReadSafe(*read, tree, bytes.data(), bytes.size()));
    // Only the weights are dropped. The three vertices stay, so a bad skin does not cost the whole
    // mesh.
    EXPECT_EQ(3u, read->GetVertexCount());
    EXPECT_TRUE(read->GetSharedMeshData().m_Skin.m_Skin.empty());
    EXPECT_TRUE(LoggedErrorContaining("Corrupt mesh 'Short': the bone weights are not one per vertex"));
}

// Colours held in the device's order are stored in RGBA order and held in device order again.
TEST_F(MeshSerializationTest, SwizzledColoursAreStoredInRGBAOrder)
{
    const bool wasSwizzling = gGraphicsCaps.needsToSwizzleVertexColors;
    // Switched on before the colours are set, as the swizzle call below depends on it. The old
    // value is put back at the end because the caps are global.
    gGraphicsCaps.needsToSwizzleVertexColors = true;
    Mesh* mesh = NewMesh();
    const Vector3f positions[1] = {Vector3f(0, 0, 0)};
    const ColorRGBA32 colors[1] = {ColorRGBA32(1, 2, 3, 4)};
    mesh->SetVertices(positions, 1);
    mesh->SetColors(colors, 1);
    mesh->SwizzleVertexColorsIfNeeded(true);
    ASSERT_TRUE(mesh->GetVertexColorsSwizzled());
    const UInt8* held = mesh->GetVertexData().GetChannelDataPtr(kShaderChannelColor);
    // The colour was given as (1, 2, 3, 4), so a first byte of 3 shows that the third component
    // now comes first.
    EXPECT_EQ(3, held[0]);

    const dynamic_array<UInt8> bytes = WriteStreamed<false>(*mesh);
    // Writing must leave the mesh as it was: the stream gets RGBA order while the colours in
    // memory stay in device order.
    EXPECT_TRUE(mesh->GetVertexColorsSwizzled());
    EXPECT_EQ(3, mesh->GetVertexData().GetChannelDataPtr(kShaderChannelColor)[0]);
    Mesh* plain = NewMesh();
    EXPECT_FALSE(ReadStreamed<false>(*plain, bytes).failed);
    EXPECT_FALSE(plain->GetVertexColorsSwizzled());
    EXPECT_EQ(1, plain->GetVertexData().GetChannelDataPtr(kShaderChannelColor)[0]);

    // Read over a mesh whose colours are in device order: the new colours are too.
    EXPECT_FALSE(ReadStreamed<false>(*mesh, bytes).failed);
    EXPECT_TRUE(mesh->GetVertexColorsSwizzled());
    EXPECT_EQ(3, mesh->GetVertexData().GetChannelDataPtr(kShaderChannelColor)[0]);
    gGraphicsCaps.needsToSwizzleVertexColors = wasSwizzling;
}

// A vertex count whose data holds no bytes names no vertex: it is dropped.
TEST_F(MeshSerializationTest, AVertexCountWithoutBytesIsDropped)
{
    Mesh* mesh = NewMesh();
    mesh->SetSubMeshCount(0);
    dynamic_array<UInt8> bytes = WriteStreamed<false>(*mesh);
    // The empty name makes the offset 52: name 4, submeshes 4, blend shapes 16, bind poses and
    // hashes 12, flags 4, index bytes 4, bone weights 4, then the first four-byte field of the
    // vertex data.
    MeshSerializationPut32(bytes, 52, 1000000); // m_VertexData's m_VertexCount
    Mesh* read = NewMesh();
    EXPECT_FALSE(ReadStreamed<false>(*read, bytes).failed);
    EXPECT_EQ(0u, read->GetVertexCount());
    EXPECT_TRUE(LoggedErrorContaining("Corrupt mesh '': the vertex data holds no bytes for its vertices"));
}

// Vertex data that cannot be read names the mesh it belongs to, and carries the mesh as context.
TEST_F(MeshSerializationTest, CorruptVertexDataNamesItsMesh)
{
    Mesh* mesh = NewMesh();
    mesh->SetName("Box");
    mesh->SetSubMeshCount(0);
    const Vector3f positions[2] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0)};
    mesh->SetVertices(positions, 2);
    dynamic_array<UInt8> bytes = WriteStreamed<false>(*mesh);
    // Four bytes further on than in the test above, since "Box" takes 8 bytes with its length and
    // an empty name 4. At 12 bytes a position, 0x40000000 vertices need 3 * 2^32 bytes, a size
    // that would wrap to 0 in 32 bits.
    MeshSerializationPut32(bytes, 56, 0x40000000); // m_VertexData's m_VertexCount: past the bytes
    Mesh* read = NewMesh();
    s_Errors.clear();
    ReadStreamed<false>(*read, bytes);
    EXPECT_TRUE(LoggedErrorContaining("Corrupt vertex data in mesh 'Box'"));
    EXPECT_EQ(0u, read->GetVertexCount());
}

// Faults in stored counts are logged one by one and their parts dropped; the vertices stay.
TEST_F(MeshSerializationTest, CorruptRangesAreDroppedAndLogged)
{
    Mesh* source = NewMesh();
    source->SetName("Box");
    const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    source->SetVertices(positions, 3);
    const UInt16 indices[3] = {0, 1, 2};
    ASSERT_TRUE(source->SetIndices(indices, 3, 0, kPrimitiveTriangles));
    BlendShapeData shapes;
    // Vertex 2 is the last of three, so raising the stored index by one puts it just out of range.
    shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 1, 0), Vector3f(), Vector3f(), 2});
    BlendShape frame;
    frame.vertexCount = 1;
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100.0f);
    BlendShapeChannel channel;
    InitializeChannel("Smile", 0, 1, channel);
    shapes.channels.push_back(channel);
    source->SwapBlendShapeData(shapes);
    const dynamic_array<UInt8> good = WriteStreamed<false>(*source);

    const size_t kSubMesh = 8 + 4;                     // after the name "Box" and the count
    // 12 + 44 + 4 + 36 = 96: past the submesh, the delta count and the three vectors of the delta.
    const size_t kDeltaIndex = kSubMesh + 44 + 4 + 36; // the first delta's vertex index
    // The index bytes: after the blend shapes (one delta, one frame, channel "Smile", one weight),
    // the bind-pose and hash counts, the root hash, the flags and the byte count.
    const size_t kIndices = kSubMesh + 44 + (4 + 40) + (4 + 12) + (4 + 12 + 12) + (4 + 4) + 4 + 4 + 4 + 4 + 4;
    struct Case
    {
        const char* what;
        size_t offset;
        UInt32 value;
        bool submeshEmptied;
        bool shapesCleared;
    };
    const Case cases[] = {
        {"a submesh past the index buffer", kSubMesh + 4, 4, true, false},
        {"an unknown topology", kSubMesh + 8, 6, true, false},
        {"an index equal to the vertex count", kIndices + 4, 0, true, false},
        {"a blend-shape delta on vertex n", kDeltaIndex, 3, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dynamic_array<UInt8> bytes = good;
        if (c.offset == kIndices + 4)
        {
            // The index is 16 bits wide, so it is patched by the byte; a four-byte write here
            // would also change the two bytes after the six-byte buffer. The value in the case
            // table is not used.
            bytes[c.offset] = 3; // the third index sits in bytes 4 and 5 of the buffer
            bytes[c.offset + 1] = 0;
        }
        else
            MeshSerializationPut32(bytes, c.offset, c.value);
        s_Errors.clear();
        Mesh* read = NewMesh();
        EXPECT_FALSE(ReadStreamed<false>(*read, bytes).failed);
        // Exactly one message per fault: a damaged part must not set off further errors about the
        // rest of the mesh.
        ASSERT_EQ(1u, s_Errors.size());
        EXPECT_EQ(0u, s_Errors[0].find("Corrupt mesh 'Box': "));
        EXPECT_EQ(3u, read->GetVertexCount());
        EXPECT_EQ(c.submeshEmptied ? 0u : 3u, read->GetSubMesh(0).indexCount);
        // An emptied submesh also goes back to a known topology, so the stored 6 does not survive
        // in the unknown-topology case.
        EXPECT_EQ(kPrimitiveTriangles, read->GetSubMesh(0).topology);
        EXPECT_EQ(c.shapesCleared, read->GetBlendShapeData().channels.empty());
        // A mesh with parts dropped must still be able to wake.
        read->AwakeFromLoad(kAwakeFromLoadDefault);
    }
    s_Errors.clear();
}
} // namespace

#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Runtime/Serialize/SerializedFileTestFixture.h"

namespace
{
// Adds nothing to its base; it gives the file tests a suite name of their own.
class MeshFileTest : public SerializedFileTest
{
};

// Files the builder writes, raw and compressed, in both byte orders, with and without trees, load
// through the persistent manager and are woken.
TEST_F(MeshFileTest, MeshesLoadFromFilesOfEitherByteOrderAndForm)
{
    struct Case
    {
        bool bigEndian;
        int compression;
        bool typeTrees;
    };
    const Case cases[] = {
        {false, 0, false}, {true, 0, false}, {false, 2, true}, {true, 2, true}, {true, 0, true}};
    int run = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.bigEndian ? "big" : "little") << " level " << c.compression
                                        << (c.typeTrees ? " trees" : ""));
        Mesh* mesh = static_cast<Mesh*>(ProduceNew(43));
        mesh->SetName("Crate");
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0),
                                       Vector3f(0, 1, 0)};
        mesh->SetVertices(positions, 4);
        const UInt16 indices[6] = {0, 1, 2, 0, 2, 3};
        ASSERT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles));
        mesh->m_MeshCompression = (UInt8)c.compression;

        SerializedFileBuildOptions options;
        options.bigEndian = c.bigEndian;
        options.typeTrees = c.typeTrees;
        // Each run gets its own file name, mesh0.assets, mesh1.assets and so on, so no case can
        // load what an earlier one wrote.
        const std::string name = Format("mesh%d.assets", run++);
        SerializedFileBuilder builder(name, options);
        if (!c.bigEndian)
            builder.AddObject(*mesh, 1);
        else
        {
            Mesh* scratch = static_cast<Mesh*>(ProduceNew(43));
            // The builder gets finished bytes here and no object, so object 1 is given its class
            // ID explicitly and the type is set by hand below, with a null tree when the file is
            // to carry none.
            builder.AddObjectData(1, 43, 43, MeshSerializationWriteSwapped(*mesh, *scratch));
            TypeTree tree;
            GenerateTypeTree(*mesh, tree);
            builder.SetType(43, c.typeTrees ? &tree : nullptr);
        }
        Write(name, builder);
        // Unloading before the lookup means the pointer below has to fetch the mesh from the file.
        // The mesh built above must not be used after this.
        UnloadAll();

        const int id = GetPersistentManager().GetInstanceIDFromPathAndFileID(name, 1);
        // Resolving the PPtr is what triggers the load. A failed load or an object of another
        // class both give null, which the next line catches.
        Mesh* loaded = dynamic_cast<Mesh*>(static_cast<Object*>(PPtr<Object>(id)));
        ASSERT_NE(loaded, nullptr);
        EXPECT_STREQ("Crate", loaded->GetName());
        ASSERT_EQ(4u, loaded->GetVertexCount());
        Vector3f back[4];
        loaded->ExtractVertexArray(back);
        // Vertex 2 was written as (1, 1, 0). The tolerance is for the level 2 cases, whose
        // positions were quantised; the raw ones pass it as well.
        EXPECT_NEAR(1.0f, back[2].y, 1e-4f);
        ASSERT_EQ(6u, loaded->GetTotalIndexCount());
        // The last of the six indices {0, 1, 2, 0, 2, 3}, so a wrong byte order or a short buffer
        // would show here.
        EXPECT_EQ(3, loaded->GetIndexBuffer16()[5]);
        EXPECT_NE(0u, loaded->GetMeshIDSmall()); // woken
        EXPECT_TRUE(s_Errors.empty());
        UnloadAll();
    }
}
} // namespace
