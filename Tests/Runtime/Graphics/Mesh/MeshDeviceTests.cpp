/*
 * Runs Mesh against a recording graphics device and checks which uploads, buffers and vertex
 * declarations come out of it. Each test builds small meshes through the fixture, triggers an
 * upload with CreateMesh, AwakeFromLoad, GetMeshBuffers or a skin buffer query, then reads the
 * device's records or the mesh's own state. The device and the graphics caps are global, so SetUp
 * installs them and TearDown puts them back; a test changes a cap before the call that has to
 * react to it. One test calls ConvertSubMeshesToTriangles directly, without a mesh.
 */
#include "Runtime/Graphics/Mesh/Mesh.h"

#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/Graphics/Mesh/DeclarationRecordingDevice.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestUtility.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <algorithm>
#include <vector>

namespace
{
// The log callback is a free function with no fixture to write to, so the warnings are collected
// at file scope. They outlive a test: clear the list before registering the callback.
std::vector<std::string> s_MeshDeviceWarnings;
void MeshDeviceRecordWarnings(const std::string& message, const std::string&, int logType)
{
    if (logType == kLogTypeWarning)
        s_MeshDeviceWarnings.push_back(message);
}

// Owns the meshes of a test and keeps a plain pointer to the installed device, through which the
// tests read its log, uploads and declarations.
class MeshDeviceTest : public ErrorRecordingTest
{
  protected:
    void SetUp() override
    {
        ErrorRecordingTest::SetUp();
        // The device must be in place before the first mesh is made, since the uploads go to
        // whichever device is current.
        m_Device = ORVEX_NEW(DeclarationRecordingDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        // With no channels in this mask the white colour stream is not expected, so stream counts
        // are those of the mesh alone. The test that wants the white stream sets the mask itself.
        gGraphicsCaps.vertexStreamCapsMask = 0;
    }
    void TearDown() override
    {
        // Meshes go first: they hold buffers made by the device, which must still exist when they
        // are released.
        m_Meshes.clear();
        DestroyGfxDevice();
        // Tests change the caps freely, and the next test must not inherit has16BitFloatVertex or
        // the stream mask.
        gGraphicsCaps = GraphicsCaps();
        ErrorRecordingTest::TearDown();
    }
    // A mesh of count vertices along x.
    Mesh& MakeMesh(int count)
    {
        // The vector holds pointers, so a Mesh& returned earlier stays valid when a later call
        // makes the vector grow. The mesh lives until TearDown.
        m_Meshes.push_back(NewTestMesh());
        Mesh& mesh = *m_Meshes.back();
        std::vector<Vector3f> positions((size_t)count);
        for (int i = 0; i < count; ++i)
            positions[(size_t)i] = Vector3f((float)i, 0.0f, 0.0f);
        mesh.SetVertices(positions.data(), positions.size());
        return mesh;
    }
    int Count(const char* name) const
    {
        return (int)std::count(m_Device->log.begin(), m_Device->log.end(), name);
    }

    DeclarationRecordingDevice* m_Device = nullptr;
    std::vector<TestMeshPtr> m_Meshes;
};

TEST_F(MeshDeviceTest, QuadSubmeshesUploadAConvertedCopyAndTrianglesTheirOwnIndices)
{
    // Vertices 0 to 2 serve the triangle and 4 to 7 the quad, which lets the index values show
    // which submesh they came from.
    Mesh& mesh = MakeMesh(8);
    const UInt32 triangles[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.SetIndices(triangles, 3, 0, kPrimitiveTriangles));
    mesh.CreateMesh();
    ASSERT_FALSE(m_Device->uploads.empty());
    // Uploads made straight from the mesh's own bytes are expected with flags 1, and the converted
    // index copy further down with 0.
    EXPECT_EQ(1u, m_Device->uploads.back().flags);
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2}), m_Device->LastIndices());
    EXPECT_EQ(1u, m_Device->uploads.front().flags); // the vertex stream, from the mesh's own bytes

    mesh.SetSubMeshCount(2);
    const UInt32 quad[4] = {4, 5, 6, 7};
    ASSERT_TRUE(mesh.SetIndices(quad, 4, 1, kPrimitiveQuads));
    // Forget the first upload, so that the count below covers the second CreateMesh alone.
    m_Device->uploads.clear();
    mesh.CreateMesh();
    ASSERT_EQ(1u, m_Device->uploads.size()); // only the indices changed
    EXPECT_EQ(0u, m_Device->uploads.back().flags);
    // The three triangle indices and the four quad indices stay in front, and the quad's two
    // triangles, (4,5,6) and (4,6,7), are appended. The original ranges therefore remain usable.
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 4, 5, 6, 7, 4, 5, 6, 4, 6, 7}), m_Device->LastIndices());

    // The quad submesh draws as its triangle range; with tessellation it stays quads.
    const DrawBuffersRange range = mesh.GetSubMeshDrawBuffersRange(1, false);
    EXPECT_EQ(kPrimitiveTriangles, range.topology);
    // The converted range starts behind the 3 + 4 original indices, and 7 indices of 2 bytes are
    // 14 bytes.
    EXPECT_EQ(14u, range.firstIndexByte);
    EXPECT_EQ(6u, range.indexCount);
    EXPECT_EQ(kPrimitiveQuads, mesh.GetSubMeshDrawBuffersRange(1, true).topology);
}

TEST_F(MeshDeviceTest, StripsConvertWithOddTrianglesSwappedAndDegenerateOnesSkipped)
{
    struct Case
    {
        std::vector<UInt16> strip, triangles;
    };
    // In the first strip, windows 1 and 2, (1,2,2) and (2,2,3), repeat a vertex and are skipped,
    // but they still count for the winding. Window 3, (2,3,4), is therefore odd and comes out as
    // 3, 2, 4. In the second strip, window 1, (1,2,3), becomes 2, 1, 3.
    const Case cases[] = {
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1}, {}}, // too short: no range
    };
    for (const Case& c : cases)
    {
        SubMeshList subMeshes(1);
        subMeshes[0].topology = kPrimitiveTriangleStrip;
        subMeshes[0].indexCount = (UInt32)c.strip.size();
        dynamic_array<UInt16> indices(kMemTempAlloc);
        for (UInt16 index : c.strip)
            indices.push_back(index);
        ConvertSubMeshesToTriangles(subMeshes, indices);
        // The conversion appends to the same array, so everything past the strip's own length is
        // its output.
        const std::vector<UInt16> appended(indices.begin() + c.strip.size(), indices.end());
        EXPECT_EQ(c.triangles, appended);
        EXPECT_EQ(c.triangles.size(), subMeshes[0].trianglesIndexCount);
        // The range begins right after the strip, at two bytes an index: byte 12 for six indices
        // and byte 8 for four. A strip that yields nothing keeps 0.
        EXPECT_EQ(c.triangles.empty() ? 0u : (UInt32)c.strip.size() * 2, subMeshes[0].trianglesFirstByte);
    }
}

TEST_F(MeshDeviceTest, UploadsHoldAReferenceUntilTheDeviceReleasesIt)
{
    Mesh& mesh = MakeMesh(3);
    const UInt32 triangles[3] = {0, 1, 2};
    mesh.SetIndices(triangles, 3, 0, kPrimitiveTriangles);
    // SetVertices and SetIndices are not under test, so anything they logged is dropped first.
    m_Device->log.clear();
    mesh.CreateMesh();
    const std::vector<std::string> expected = {"UpdateVertexBuffer", "UpdateIndexBuffer",
                                               "ReleaseSharedMeshData"};
    // The release comes after both updates because they read from the shared data. Once it has
    // happened, the mesh's own reference is the only one left.
    EXPECT_EQ(expected, m_Device->log);
    EXPECT_EQ(1, mesh.GetSharedMeshData().GetRefCount());
    m_Device->log.clear();
    mesh.CreateMesh(); // nothing changed
    EXPECT_TRUE(m_Device->log.empty());
}

TEST_F(MeshDeviceTest, ANonReadableMeshKeepsItsLayoutButNotItsBytes)
{
    Mesh& mesh = MakeMesh(4);
    const UInt32 triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    mesh.SetIsReadable(false);
    // Loading uploads the mesh first and drops the bytes afterwards, which is why the buffers
    // requested below still exist.
    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_FALSE(mesh.HasVertexData());
    EXPECT_EQ(0u, mesh.GetTotalIndexCount());
    EXPECT_TRUE(mesh.IsAvailable(kShaderChannelVertex));
    EXPECT_EQ(4u, mesh.GetVertexCount());
    // The submesh keeps its count of 6 although the total is now 0, as drawing needs the range and
    // not the indices themselves.
    EXPECT_EQ(6u, mesh.GetSubMesh(0).indexCount);
    MeshBuffers buffers;
    mesh.GetMeshBuffers(buffers, 1);
    EXPECT_NE(nullptr, buffers.indexBuffer);
    EXPECT_EQ(1, buffers.vertexStreamCount);
    // After a device reset it cannot upload again without a file to read it from.
    mesh.UnloadFromGfxDevice();
    mesh.ReloadToGfxDevice();
    EXPECT_EQ(nullptr, mesh.GetVertexFormat());
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Mesh cannot be reloaded: it is not readable and has no file", s_Errors[0]);
    mesh.GetMeshBuffers(buffers, 1);
    EXPECT_EQ(0, buffers.vertexStreamCount);

    // The keep flags and bone weights keep the bytes.
    Mesh& kept = MakeMesh(4);
    kept.SetIndices(triangles, 6, 0, kPrimitiveTriangles);
    // The flag covers the vertices only, so the indices are still dropped.
    kept.m_KeepVertices = true;
    kept.SetIsReadable(false);
    kept.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_TRUE(kept.HasVertexData());
    EXPECT_EQ(0u, kept.GetTotalIndexCount());
    // No indices and no keep flag here: the bone weights alone must be enough to keep the
    // vertices.
    Mesh& skinned = MakeMesh(4);
    std::vector<BoneInfluence> influences(4);
    for (BoneInfluence& influence : influences)
        influence.weight[0] = 1.0f;
    skinned.SetBoneWeights(influences.data(), influences.size());
    skinned.SetIsReadable(false);
    skinned.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_TRUE(skinned.HasVertexData());
}

TEST_F(MeshDeviceTest, DynamicBatchingTakesSubmeshesOfAtMost300Vertices)
{
    for (int count : {300, 301})
    {
        Mesh& mesh = MakeMesh(count);
        // Using the last vertex makes the submesh's vertex range span the whole mesh, so both the
        // range and the mesh hold exactly count vertices.
        std::vector<UInt32> triangles = {0, 1, (UInt32)count - 1};
        mesh.SetIndices(triangles.data(), 3, 0, kPrimitiveTriangles);
        EXPECT_EQ(count == 300, mesh.IsSuitableSizeForDynamicBatching()) << count;
    }
}

TEST_F(MeshDeviceTest, ChannelsTheDeviceCannotTakeBecomeFloat)
{
    Mesh& mesh = MakeMesh(3);
    mesh.CreateCustomFormatChannel(kShaderChannelTexCoord0, kChannelFormatFloat16, 2);
    mesh.CreateCustomFormatChannel(kShaderChannelNormal, kChannelFormatByte, 4);
    // With half floats allowed the texture coordinates stay as they are, while the four-byte
    // normal is converted in the same pass and drops to three dimensions.
    gGraphicsCaps.has16BitFloatVertex = true;
    mesh.UpdateVertexFormat();
    EXPECT_EQ(kChannelFormatFloat16, mesh.GetVertexData().GetChannel(kShaderChannelTexCoord0).format);
    const ChannelInfo& normal = mesh.GetVertexData().GetChannel(kShaderChannelNormal);
    EXPECT_EQ(kChannelFormatFloat, normal.format);
    EXPECT_EQ(3, normal.dimension);
    // The format is not settled once: another UpdateVertexFormat after a caps change converts the
    // channel that was left alone before.
    gGraphicsCaps.has16BitFloatVertex = false;
    mesh.UpdateVertexFormat();
    EXPECT_EQ(kChannelFormatFloat, mesh.GetVertexData().GetChannel(kShaderChannelTexCoord0).format);
}

TEST_F(MeshDeviceTest, BuffersCarryTheAdditionalStreamsAndTheWhiteColourStream)
{
    Mesh& mesh = MakeMesh(3);
    const UInt32 triangles[3] = {0, 1, 2};
    mesh.SetIndices(triangles, 3, 0, kPrimitiveTriangles);
    Mesh& extra = MakeMesh(3);
    const ColorRGBA32 colors[3] = {};
    extra.SetColors(colors, 3);
    // The additional mesh needs its own vertex buffer before the other mesh can refer to it.
    extra.CreateMesh();
    // Asking for the colour channel here adds the white stream, even though the additional mesh
    // also supplies colour.
    gGraphicsCaps.vertexStreamCapsMask = 1 << kShaderChannelColor;
    MeshBuffers buffers;
    mesh.GetMeshBuffers(buffers, 0x05, &extra);
    ASSERT_EQ(3, buffers.vertexStreamCount); // own, additional, white
    EXPECT_EQ(extra.GetUploadedData().vertexBuffers[0], buffers.vertexStreams[1].buffer);
    EXPECT_EQ(m_Device->GetAllWhiteVertexStream(3).buffer, buffers.vertexStreams[2].buffer);
    // The additional mesh's colour feeds the declaration.
    EXPECT_EQ(1, m_Device->declarations.back().channels[kShaderChannelColor].stream);

    // Past four streams the additional mesh is left out, with one warning per mesh.
    Mesh& split = MakeMesh(3);
    // One channel bit for each of three streams, which together make up the 0x19 passed as the
    // channel mask. With the additional and the white stream that would be five, one above the
    // limit, so the additional one gives way.
    const VertexStreamsLayout threeStreams = {{0x01, 0x08, 0x10, 0}};
    split.ResizeVertices(3, 0x19, 0x19, VertexLayouts::kVertexChannelsDefault, threeStreams);
    ASSERT_EQ(3, split.GetVertexData().GetActiveStreamCount());
    split.SetIndices(triangles, 3, 0, kPrimitiveTriangles);
    s_MeshDeviceWarnings.clear();
    RegisterLogCallback(MeshDeviceRecordWarnings, false);
    split.GetMeshBuffers(buffers, 0x05, &extra);
    // The second, identical call must stay silent, or a mesh drawn every frame would flood the
    // log.
    split.GetMeshBuffers(buffers, 0x05, &extra);
    // Unregister before the checks: a failed ASSERT leaves the test at once and would leave the
    // callback installed for later tests.
    RegisterLogCallback(nullptr, false);
    EXPECT_EQ(4, buffers.vertexStreamCount); // three own and white
    ASSERT_EQ(1u, s_MeshDeviceWarnings.size());
    EXPECT_EQ("Additional vertex streams of '' dropped: more than 4 streams", s_MeshDeviceWarnings[0]);
}

TEST_F(MeshDeviceTest, UnloadingDropsTheBuffersAndTheFormat)
{
    Mesh& mesh = MakeMesh(3);
    const UInt32 triangles[3] = {0, 1, 2};
    mesh.SetIndices(triangles, 3, 0, kPrimitiveTriangles);
    mesh.CreateMesh();
    ASSERT_NE(nullptr, mesh.GetVertexFormat());
    mesh.UnloadFromGfxDevice();
    EXPECT_EQ(nullptr, mesh.GetVertexFormat());
    EXPECT_EQ(nullptr, mesh.GetUploadedData().indexBuffer);
    mesh.ReloadToGfxDevice(); // readable: uploaded again at once
    EXPECT_NE(nullptr, mesh.GetUploadedData().indexBuffer);
    EXPECT_NE(nullptr, mesh.GetVertexFormat());
}

TEST_F(MeshDeviceTest, TheGpuSkinSourceBufferIsMadeOncePerUpload)
{
    Mesh& mesh = MakeMesh(3);
    const UInt32 triangles[3] = {0, 1, 2};
    mesh.SetIndices(triangles, 3, 0, kPrimitiveTriangles);
    // Without bone weights there is nothing to build, and null is the answer rather than an error.
    EXPECT_EQ(nullptr, mesh.QueryGpuSkinSourceBuffer(2)); // no bone weights
    std::vector<BoneInfluence> influences(3);
    mesh.SetBoneWeights(influences.data(), influences.size());
    VertexBuffer* first = mesh.QueryGpuSkinSourceBuffer(2);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, mesh.QueryGpuSkinSourceBuffer(2));
    // 48 bytes for three vertices, so this form takes 16 bytes a vertex.
    EXPECT_EQ(48u, first->GetBufferSize());
    // New positions and another upload put the cached buffer out of date. Only non-null is
    // checked, as an address alone cannot tell a new buffer from a reused one.
    std::vector<Vector3f> moved(3);
    mesh.SetVertices(moved.data(), moved.size());
    mesh.CreateMesh();
    VertexBuffer* second = mesh.QueryGpuSkinSourceBuffer(2);
    EXPECT_NE(nullptr, second);

    // Clearing the skin cache deletes every form's skin source buffer from the device.
    ASSERT_NE(nullptr, mesh.QueryGpuSkinSourceBuffer(4));
    ASSERT_NE(nullptr, mesh.QueryGpuSkinSourceBuffer(1));
    const int withSkinBuffers = m_Device->GetTotalVertexBufferCount(kGfxBufferLabelDefault);
    mesh.ClearSkinCache();
    // The forms 1, 2 and 4 each had a buffer at this point, hence three fewer.
    EXPECT_EQ(withSkinBuffers - 3, m_Device->GetTotalVertexBufferCount(kGfxBufferLabelDefault));
    EXPECT_NE(nullptr, mesh.QueryGpuSkinSourceBuffer(2)); // made again on request
}

// Gaining bone weights lays the vertices out for skinning through the device format pass:
// position in stream 0, the rest in stream 1, and a channel the device cannot take becomes float.
TEST_F(MeshDeviceTest, BoneWeightsLayTheStreamsOutThroughTheVertexFormat)
{
    Mesh& mesh = MakeMesh(3);
    mesh.CreateCustomFormatChannel(kShaderChannelTexCoord0, kChannelFormatFloat16, 2);
    gGraphicsCaps.has16BitFloatVertex = false;
    std::vector<BoneInfluence> influences(3);
    ASSERT_TRUE(mesh.SetBoneWeights(influences.data(), influences.size()));
    const VertexData& data = mesh.GetVertexData();
    EXPECT_EQ(kChannelFormatFloat, data.GetChannel(kShaderChannelTexCoord0).format);
    EXPECT_EQ(1u << kShaderChannelVertex, data.GetStream(0).channelMask);
    EXPECT_EQ(1u << kShaderChannelTexCoord0, data.GetStream(1).channelMask);
    // Removing the weights undoes the split, and both channels share stream 0 again. The reference
    // taken above is read once more, so it has to see the mesh's current layout.
    ASSERT_TRUE(mesh.SetBoneWeights(nullptr, 0));
    EXPECT_EQ((1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0), data.GetStream(0).channelMask);
}
} // namespace
