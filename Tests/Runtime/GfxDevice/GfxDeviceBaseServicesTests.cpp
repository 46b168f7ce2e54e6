/*
 * Exercises the services the device builds on top of buffers and chunks: the shared index buffer
 * and white vertex stream, buffer totals, dynamic batching, vertex light values, immediate shapes
 * and geometry jobs. The fixture owns a recording device whose log, drawn ranges and buffer
 * contents are compared with values worked out by hand. Messages for refused requests are
 * collected in s_Errors. Batching follows a fixed order: BeginDynamicBatching, then the meshes or
 * sprites, then EndDynamicBatching, after which the released chunk and the statistics can be read.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/BatchTransforms.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/Mesh/VertexUtility.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
class GfxDeviceBaseServicesTest : public ErrorRecordingTest
{
  protected:
    // The batcher transforms through the meshes' routine, as in the player.
    void SetUp() override
    {
        ErrorRecordingTest::SetUp();
        InstallVertexUtilities();
    }
    RecordingGfxDevice device;

    size_t CountLogged(const char* name) const
    {
        size_t count = 0;
        for (const std::string& entry : device.log)
            count += entry == name;
        return count;
    }
};

TEST_F(GfxDeviceBaseServicesTest, CustomIndexBufferGrowsToPowersOfTwoOnly)
{
    IndexBuffer* buffer = device.AcquireCustomIndexBuffer(1000);
    ASSERT_NE(nullptr, buffer);
    // Sizes go up to a power of two: 1000 becomes 1024, which also serves 600 and exactly 1024;
    // 1025 needs 2048. The same buffer object is resized, so the pointer stays the same while the
    // log shows an update for the growth alone.
    EXPECT_EQ(1024u, buffer->GetBufferSize());
    EXPECT_EQ(kGfxBufferLabelInternal, buffer->GetLabel());
    EXPECT_EQ(1u, CountLogged("UpdateIndexBuffer"));
    EXPECT_EQ(buffer, device.AcquireCustomIndexBuffer(600));
    EXPECT_EQ(buffer, device.AcquireCustomIndexBuffer(1024));
    EXPECT_EQ(1u, CountLogged("UpdateIndexBuffer"));
    EXPECT_EQ(buffer, device.AcquireCustomIndexBuffer(1025));
    EXPECT_EQ(2048u, buffer->GetBufferSize());
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(GfxDeviceBaseServicesTest, CustomIndexBufferThatCannotGrowIsRefused)
{
    device.maxBufferBytes = 4096;
    // 5000 rounds up to 8192, above the device's 4096, so null is returned. The message names the
    // rounded size, not the requested one.
    EXPECT_EQ(nullptr, device.AcquireCustomIndexBuffer(5000));
    // Past the 32-bit buffer size the request is refused before the device is asked.
    const size_t updates = CountLogged("UpdateIndexBuffer");
    // 2^32 + 1 rounds up to 2^33 = 8589934592, which no longer fits 32 bits; cut to 32 bits it
    // would be 0.
    EXPECT_EQ(nullptr, device.AcquireCustomIndexBuffer((1ul << 32) + 1));
    EXPECT_EQ(updates, CountLogged("UpdateIndexBuffer"));
    ASSERT_EQ(2u, s_Errors.size());
    EXPECT_EQ("Could not create custom index buffer of size 8192", s_Errors[0]);
    EXPECT_EQ("Could not create custom index buffer of size 8589934592", s_Errors[1]);
}

TEST_F(GfxDeviceBaseServicesTest, CustomIndicesAreCopiedAndDrawnAsOneRange)
{
    const UInt16 indices[] = {0, 1, 2, 2, 1, 3};
    VertexStreamSource stream = {nullptr, 12};
    device.DrawBuffersCustomIndices(indices, 6, kPrimitiveTriangles, &stream, 1, 10, 4, nullptr,
                                    ChannelAssigns());
    // The indices go through the shared custom index buffer, the one AcquireCustomIndexBuffer
    // hands out, so its contents last only until the next caller writes to it.
    TestIndexBuffer* buffer = static_cast<TestIndexBuffer*>(device.m_CustomIndexBuffer);
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(0, memcmp(indices, buffer->data.data(), sizeof(indices)));
    EXPECT_EQ(buffer, device.drawnIndexBuffer);
    ASSERT_EQ(1u, device.drawnRanges.size());
    const DrawBuffersRange& range = device.drawnRanges[0];
    EXPECT_EQ(kPrimitiveTriangles, range.topology);
    EXPECT_EQ(0u, range.firstIndexByte);
    EXPECT_EQ(6u, range.indexCount);
    // The indices are copied unchanged and no base vertex is applied; 10 and 4 are passed on as
    // the vertex range.
    EXPECT_EQ(0u, range.baseVertex);
    EXPECT_EQ(10u, range.firstVertex);
    EXPECT_EQ(4u, range.vertexCount);

    device.refuseIndexLock = true;
    device.drawnRanges.clear();
    device.DrawBuffersCustomIndices(indices, 6, kPrimitiveTriangles, &stream, 1, 0, 4, nullptr,
                                    ChannelAssigns());
    EXPECT_TRUE(device.drawnRanges.empty());
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Failed to lock custom index buffer", s_Errors[0]);
}

TEST_F(GfxDeviceBaseServicesTest, AllWhiteStreamIsOpaqueWhiteInPowersOfTwo)
{
    const VertexStreamSource stream = device.GetAllWhiteVertexStream(3);
    ASSERT_NE(nullptr, stream.buffer);
    EXPECT_EQ(4u, stream.stride);
    const std::vector<UInt8>& data = static_cast<TestVertexBuffer*>(stream.buffer)->data;
    // Three vertices round up to 4, at 4 bytes each 16 bytes. Five round up to 8 and need 32.
    ASSERT_EQ(16u, data.size());
    for (UInt8 byte : data)
        EXPECT_EQ(0xFF, byte);
    // Enough room already: nothing is uploaded.
    device.GetAllWhiteVertexStream(4);
    EXPECT_EQ(1u, CountLogged("UpdateVertexBuffer"));
    device.GetAllWhiteVertexStream(5);
    EXPECT_EQ(32u, stream.buffer->GetBufferSize());
}

TEST_F(GfxDeviceBaseServicesTest, BufferListsCountAndSumPerLabel)
{
    IndexBuffer* indices = device.CreateIndexBuffer();
    device.UpdateIndexBuffer(indices, kGfxBufferModeStatic, kGfxBufferLabelDefault, 100, nullptr, 0);
    VertexBuffer* first = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(first, kGfxBufferModeStatic, kGfxBufferLabelDefault, 300, nullptr, 0);
    VertexBuffer* second = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(second, kGfxBufferModeStatic, kGfxBufferLabelInternal, 40, nullptr, 0);
    device.OnCreateVertexBuffer(second); // linking again keeps one entry

    // The VBO totals cover index buffers too: 1 + 2 buffers and 100 + 300 + 40 bytes. The
    // per-label numbers below keep the two kinds apart.
    EXPECT_EQ(3, device.GetTotalVBOCount());
    EXPECT_EQ(440u, device.GetTotalVBOBytes());
    EXPECT_EQ(1, device.GetTotalIndexBufferCount(kGfxBufferLabelDefault));
    EXPECT_EQ(0, device.GetTotalIndexBufferCount(kGfxBufferLabelInternal));
    EXPECT_EQ(1, device.GetTotalVertexBufferCount(kGfxBufferLabelInternal));
    EXPECT_EQ(300u, device.GetTotalVertexBufferBytes(kGfxBufferLabelDefault));
    EXPECT_EQ(100u, device.GetTotalIndexBufferBytes(kGfxBufferLabelDefault));

    device.DeleteVertexBuffer(first);
    EXPECT_EQ(2, device.GetTotalVBOCount());
    EXPECT_EQ(140u, device.GetTotalVBOBytes());
    device.DeleteVertexBuffer(second);
    device.DeleteIndexBuffer(indices);
    EXPECT_EQ(0, device.GetTotalVBOCount());
}

// Two position-only quads of four vertices each.
struct QuadMesh
{
    Vector3f positions[8];
    UInt16 indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    // data.buffer points into this object's own positions, so a copied QuadMesh would still read
    // the original's vertices.
    VertexBufferData data;

    QuadMesh()
    {
        for (int i = 0; i < 8; ++i)
            positions[i] = Vector3f((float)i, 0.0f, 0.0f);
        memset(&data, 0, sizeof(data));
        data.channels[kShaderChannelVertex].dimension = 3;
        data.channels[kShaderChannelVertex].format = kChannelFormatFloat;
        data.streams[0].channelMask = 1;
        data.streams[0].stride = sizeof(Vector3f);
        data.buffer = reinterpret_cast<UInt8*>(positions);
        data.bufferSize = sizeof(positions);
        data.vertexCount = 8;
    }
};

TEST_F(GfxDeviceBaseServicesTest, QuadBatchBecomesTrianglesAndCountsOnlyWhileCollecting)
{
    QuadMesh mesh;
    Matrix4x4f move = Matrix4x4f::CreateIdentity();
    // Element 13 is the y translation, as the matrix is stored by columns.
    move[13] = 2.0f;
    for (bool collecting : {false, true})
    {
        device.ResetFrameStats();
        if (collecting)
            device.BeginFrameStats();
        ASSERT_TRUE(device.BeginDynamicBatching(ChannelAssigns(), 1, sizeof(Vector3f), nullptr, 8, 8,
                                                kPrimitiveQuads));
        TestDynamicVBO& vbo = device.GetTestDynamicVBO();
        EXPECT_EQ(kPrimitiveTriangles, vbo.chunkPrimitive);
        EXPECT_EQ(12u, vbo.indices.size()); // 8 quad indices become 12
        // Both calls add to the one open chunk. The second passes first vertex 4 and indices 4 to
        // 7; they are rebased to the 4 vertices already written: 4 - 4 + 4 = 4.
        device.DynamicBatchMesh(move, mesh.data, 0, 4, mesh.indices, 4, kGfxTransformVerticesNone);
        device.DynamicBatchMesh(move, mesh.data, 4, 4, mesh.indices + 4, 4, kGfxTransformVerticesNone);
        device.EndDynamicBatching(kTransformTypeNoScale);

        EXPECT_EQ(8u, vbo.releasedVertices);
        EXPECT_EQ(12u, vbo.releasedIndices);
        const UInt16 expected[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};
        EXPECT_EQ(0, memcmp(expected, vbo.indices.data(), sizeof(expected)));
        const Vector3f* vertices = reinterpret_cast<const Vector3f*>(vbo.vertices.data());
        // Vertex 5 is the second vertex of the second quad: its x = 5 is kept and y = 2 comes from
        // the matrix.
        EXPECT_EQ(5.0f, vertices[5].x);
        EXPECT_EQ(2.0f, vertices[5].y);
        // The vertices are already in world space, so the draw has to use an identity world matrix
        // or they would be moved twice.
        EXPECT_TRUE(device.world.IsIdentity());

        const GfxDeviceStats::DrawStats& stats = device.GetFrameStats().GetDrawStats();
        EXPECT_EQ(collecting ? 1u : 0u, stats.dynamicBatches);
        EXPECT_EQ(collecting ? 2u : 0u, stats.dynamicBatchedCalls);
        EXPECT_EQ(collecting ? 4u : 0u, stats.dynamicBatchedTris);
        EXPECT_EQ(collecting ? 8u : 0u, stats.dynamicBatchedVerts);
        device.EndFrameStats();
    }
}

TEST_F(GfxDeviceBaseServicesTest, StripBatchesAreJoinedWithBridgingIndices)
{
    QuadMesh mesh;
    const Matrix4x4f identity = Matrix4x4f::CreateIdentity();
    ASSERT_TRUE(device.BeginDynamicBatching(ChannelAssigns(), 1, sizeof(Vector3f), nullptr, 8, 16,
                                            kPrimitiveTriangleStrip));
    device.DynamicBatchMesh(identity, mesh.data, 0, 4, mesh.indices, 4, kGfxTransformVerticesNone);
    device.DynamicBatchMesh(identity, mesh.data, 4, 3, mesh.indices + 4, 3, kGfxTransformVerticesNone);
    // Collecting may start this late because the batch is added to the statistics in
    // EndDynamicBatching.
    device.BeginFrameStats();
    device.EndDynamicBatching(kTransformTypeNoScale);
    TestDynamicVBO& vbo = device.GetTestDynamicVBO();
    // 0 1 2 3, bridge 3 4, then 4 5 6 and the odd count's repeat.
    const UInt16 expected[] = {0, 1, 2, 3, 3, 4, 4, 5, 6, 6};
    ASSERT_EQ(10u, vbo.releasedIndices);
    EXPECT_EQ(0, memcmp(expected, vbo.indices.data(), sizeof(expected)));
    // 10 - 2 = 8 includes the empty triangles made by the bridge and the repeat.
    EXPECT_EQ(8u, device.GetFrameStats().GetDrawStats().dynamicBatchedTris); // strip: indices - 2
}

TEST_F(GfxDeviceBaseServicesTest, SpritesBatchWithColourAndRebasedIndices)
{
    const SpriteVertex vertices[3] = {{Vector3f(0, 0, 0), Vector2f(0, 0)},
                                      {Vector3f(1, 0, 0), Vector2f(1, 0)},
                                      {Vector3f(0, 1, 0), Vector2f(0, 1)}};
    const UInt16 indices[3] = {0, 1, 2};
    const UInt32 mask =
        (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    // 12 bytes of position, 4 of colour and 8 of uv; the offsets 14 and 16 used below follow from
    // this order.
    const int stride = GetSpriteVertexStride(mask);
    EXPECT_EQ(24, stride);
    ASSERT_TRUE(
        device.BeginDynamicBatching(ChannelAssigns(), mask, stride, nullptr, 6, 6, kPrimitiveTriangles));
    device.DynamicBatchSprite(nullptr, vertices, 3, indices, 3, ColorRGBA32(10, 20, 30, 40));
    device.DynamicBatchSprite(nullptr, vertices, 3, indices, 3, ColorRGBA32(10, 20, 30, 40));
    device.EndDynamicBatching(kTransformTypeNoScale);
    TestDynamicVBO& vbo = device.GetTestDynamicVBO();
    EXPECT_EQ(6u, vbo.releasedVertices);
    // The second sprite's indices 0 1 2 are raised by the 3 vertices already in the chunk.
    const UInt16 expected[6] = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(0, memcmp(expected, vbo.indices.data(), sizeof(expected)));
    const UInt8* fifth = vbo.vertices.data() + 4 * stride;
    Vector2f uv;
    memcpy(&uv, fifth + 16, sizeof(uv));
    EXPECT_EQ(1.0f, uv.x);
    EXPECT_EQ(30, fifth[14]); // colour bytes follow the position
}

TEST_F(GfxDeviceBaseServicesTest, BatchWithoutAChunkIsNotOpened)
{
    device.GetTestDynamicVBO().refuseChunks = true;
    // On false there is no open batch, so the caller must not add meshes or call
    // EndDynamicBatching.
    EXPECT_FALSE(device.BeginDynamicBatching(ChannelAssigns(), 1, 12, nullptr, 4, 6, kPrimitiveTriangles));
}

TEST_F(GfxDeviceBaseServicesTest, VertexLightValuesInViewSpace)
{
    Matrix4x4f view = Matrix4x4f::CreateIdentity();
    view[12] = 10.0f; // translation
    device.GetBuiltinParamValues().SetMatrixParam(kShaderMatView, view);
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();

    GfxVertexLight spot = {{1, 2, 3, 1}, {0, 0, 1, 0}, {0.5f, 0.25f, 1, 1}, 4.0f, 0.75f, 90.0f, 2};
    device.SetupVertexLightParams(2, spot);
    const Vector4f& position = values.GetVectorParam(BuiltinShaderVectorParam(kShaderVecLightPosition0 + 2));
    // w = 1 marks a point, so the view translation counts: 1 + 10 = 11.
    EXPECT_EQ(Vector4f(11, 2, 3, 1).x, position.x);
    EXPECT_EQ(1.0f, position.w);
    const Vector4f& direction = values.GetVectorParam(BuiltinShaderVectorParam(kShaderVecSpotDirection0 + 2));
    // The direction is stored turned round, pointing back to the light: z = 1 becomes -1.
    EXPECT_EQ(-1.0f, direction.z);
    const Vector4f& atten = values.GetVectorParam(BuiltinShaderVectorParam(kShaderVecLightAtten0 + 2));
    const float cos45 = std::cos(45.0f * kDeg2Rad);
    const float cos22 = std::cos(22.5f * kDeg2Rad);
    EXPECT_NEAR(cos45, atten.x, 1e-6f);
    // The 90 degree angle is halved for the outer cone, 45, and halved again for the inner one,
    // 22.5. With x and y, (c - x) * y rises from 0 at the outer edge to 1 at the inner: 1 /
    // (0.9239 - 0.7071) is about 4.61.
    EXPECT_NEAR(1.0f / (cos22 - cos45), atten.y, 1e-4f);
    EXPECT_EQ(0.75f, atten.z);
    EXPECT_EQ(16.0f, atten.w);
    EXPECT_EQ(0.25f, values.GetVectorParam(BuiltinShaderVectorParam(kShaderVecLightColor0 + 2)).y);

    GfxVertexLight directional = {{0, 1, 0, 0}, {0, 0, 0, 0}, {1, 1, 1, 1},     1.0f,
                                  0.0f,         0.0f,         kLightDirectional};
    device.SetupVertexLightParams(0, directional);
    const Vector4f& toLight = values.GetVectorParam(kShaderVecLightPosition0);
    EXPECT_EQ(0.0f, toLight.x); // directions ignore the translation
    EXPECT_EQ(-1.0f, toLight.y);
    EXPECT_EQ(0.0f, toLight.w);
    // A light without a cone gets x = -1 and y = 1, so (c + 1) * 1 is never negative for a cosine
    // c.
    const Vector4f& noSpot = values.GetVectorParam(kShaderVecLightAtten0);
    EXPECT_EQ(-1.0f, noSpot.x);
    EXPECT_EQ(1.0f, noSpot.y);
    EXPECT_EQ(1.0f, values.GetVectorParam(kShaderVecSpotDirection0).z);
}

// Logs the immediate primitives ImmediateShape emits.
class ShapeRecordingDevice : public RecordingGfxDevice
{
  public:
    // Starts as points, a type neither shape uses, so a check on it also shows that ImmediateBegin
    // was called.
    GfxPrimitiveType type = kPrimitivePoints;
    std::vector<Vector3f> vertices;
    int ends = 0;

    void ImmediateBegin(GfxPrimitiveType t, const ChannelAssigns*) override { type = t; }
    void ImmediateVertex(float x, float y, float z) override { vertices.push_back(Vector3f(x, y, z)); }
    void ImmediateEnd() override { ++ends; }
};

TEST_F(GfxDeviceBaseServicesTest, ImmediateShapes)
{
    ShapeRecordingDevice cube;
    cube.ImmediateShape(1, 2, 3, 0.5f, GfxDevice::kShapeCube);
    EXPECT_EQ(kPrimitiveQuads, cube.type);
    // 6 faces of 4 vertices, not shared between faces. The size is the distance from the centre to
    // a face, so the edges are 1 long here.
    ASSERT_EQ(24u, cube.vertices.size());
    for (const Vector3f& v : cube.vertices)
    {
        EXPECT_EQ(0.5f, std::fabs(v.x - 1.0f));
        EXPECT_EQ(0.5f, std::fabs(v.y - 2.0f));
        EXPECT_EQ(0.5f, std::fabs(v.z - 3.0f));
    }

    ShapeRecordingDevice sphere;
    sphere.ImmediateShape(0, 0, 0, 2.0f, GfxDevice::kShapeDodecahedron);
    EXPECT_EQ(kPrimitiveTriangles, sphere.type);
    // 12 pentagons, cut into 3 triangles of 3 vertices each: 12 * 3 * 3 = 108.
    ASSERT_EQ(108u, sphere.vertices.size());
    for (const Vector3f& v : sphere.vertices)
        EXPECT_NEAR(1.258408f * 2.0f, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 0.01f);
    EXPECT_EQ(1, sphere.ends);

    ShapeRecordingDevice none;
    none.ImmediateShape(0, 0, 0, 1.0f, (GfxDevice::ImmediateShapeType)7);
    // An unknown type is reported and nothing is emitted, not even an ImmediateEnd.
    EXPECT_TRUE(none.vertices.empty());
    EXPECT_EQ(0, none.ends);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("Unknown ImmediateShape", s_Errors[0]);
}

TEST_F(GfxDeviceBaseServicesTest, GeometryJobsFillMappedRangesAndSyncOnce)
{
    // The queue has to exist before jobs are scheduled and is taken down after the frame end has
    // synced the last of them.
    CreateJobQueue();
    VertexBuffer* buffer = device.CreateVertexBuffer();
    device.UpdateVertexBuffer(buffer, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 64, nullptr, 0);
    const UniqueSmallID first = device.CreateGeometryJobID();
    const UniqueSmallID second = device.CreateGeometryJobID();
    // The destinations are null because the address is known only once the range is mapped. The
    // job data lives on this stack frame and must outlast the jobs, which the syncs below see to.
    FillJob jobs[2] = {{nullptr, 1, 32}, {nullptr, 2, 32}};
    const GeometryJobInstruction instructions[2] = {{first, &jobs[0], buffer, 0, 32},
                                                    {second, &jobs[1], buffer, 32, 32}};
    device.ScheduleGeometryJobs(RunFillJob, instructions, 2);
    // Each instruction maps its own range, bytes 0 to 31 and 32 to 63, so one job can be finished
    // while the other is still open.
    EXPECT_EQ(2u, CountLogged("BeginWriteVertices"));

    device.SyncGeometryJob(first);
    EXPECT_EQ(1u, CountLogged("EndWriteVertices"));
    EXPECT_EQ(1, static_cast<TestVertexBuffer*>(buffer)->data[31]);
    device.SyncGeometryJob(first); // already synced: nothing
    EXPECT_EQ(1u, CountLogged("EndWriteVertices"));

    device.EndGeometryJobFrame();
    EXPECT_EQ(2u, CountLogged("EndWriteVertices"));
    EXPECT_EQ(2, static_cast<TestVertexBuffer*>(buffer)->data[63]);
    device.SyncGeometryJob(second); // its ID was freed with the frame
    EXPECT_EQ(2u, CountLogged("EndWriteVertices"));

    device.DeleteVertexBuffer(buffer);
    DestroyJobQueue();
}

TEST(BatchTransforms, OddStripAppendedLaterGetsBridgeAndRepeat)
{
    const UInt16 source[5] = {10, 11, 12, 13, 14};
    UInt16 out[16] = {};
    // The bridge repeats the index in front of the destination, so a later strip must be given a
    // destination that has one.
    out[0] = 99; // the index before the destination
    // Source indices are rebased by - 10 + 100, giving 100 to 104. Bridge 2, strip 5 and one
    // repeat for the odd count make 8.
    const int written = TransformIndices(out + 1, source, 0, 5, 10, 100, true);
    ASSERT_EQ(8, written);
    const UInt16 expected[8] = {99, 100, 100, 101, 102, 103, 104, 104};
    EXPECT_EQ(0, memcmp(expected, out + 1, sizeof(expected)));
}
} // namespace
