/*
 * Checks how a dynamic vertex buffer sizes its storage, places chunks, draws them and behaves when
 * a write is refused. The chunk tests share one cycle: GetChunk maps memory, ReleaseChunk ends the
 * write and DrawChunk issues the draw, whose range the recording device keeps for inspection. The
 * buffer mode given to the constructor selects the sizing rule and whether chunks follow one
 * another or start at 0.
 */
#include "Runtime/GfxDevice/GenericDynamicVBO.h"

#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
class GenericDynamicVBOTest : public ::testing::Test
{
  protected:
    // The quad test changes the global caps, so they are saved here and put back in TearDown.
    void SetUp() override { m_SavedCaps = gGraphicsCaps; }
    void TearDown() override { gGraphicsCaps = m_SavedCaps; }

    // Takes a chunk of vertexCount vertices of stride bytes and releases it whole.
    static bool WriteChunk(GenericDynamicVBO& vbo, unsigned stride, unsigned vertexCount, unsigned indexCount,
                           GfxPrimitiveType primitive, const std::vector<UInt16>& indices = {})
    {
        void* vertices = nullptr;
        void* out = nullptr;
        if (!vbo.GetChunk(stride, vertexCount, indexCount, primitive, &vertices, &out))
            return false;
        // The caller must not pass more indices than indexCount, as the copy is sized by the
        // vector. With none, the index memory is left unwritten.
        if (!indices.empty())
            memcpy(out, indices.data(), indices.size() * 2);
        vbo.ReleaseChunk(vertexCount, indexCount);
        return true;
    }

    RecordingGfxDevice m_Device;
    GraphicsCaps m_SavedCaps;
};

TEST_F(GenericDynamicVBOTest, SizingRuleByMode)
{
    struct Case
    {
        GfxBufferMode mode;
        // Buffer size expected after the 500-byte request: 1024 stands for a buffer that is kept,
        // 500 for one that shrinks to fit.
        unsigned afterSecond;
    } cases[] = {{kGfxBufferModeStatic, 1024}, {(GfxBufferMode)2, 1024}, {(GfxBufferMode)3, 1024},
                 {kGfxBufferModeDynamic, 500}, {kGfxBufferModeSystemMemory, 500}};
    for (const Case& c : cases)
    {
        GenericDynamicVBO vbo(m_Device, c.mode, 600, 0);
        RecordingGfxDevice probe;
        VertexBuffer* buffer = probe.CreateVertexBuffer();
        buffer->SetLabelAndSize(kGfxBufferLabelInternal, 600);
        const unsigned first = vbo.GetAllocateSize(buffer, 1000);
        EXPECT_EQ(first, c.mode == kGfxBufferModeDynamic || c.mode == kGfxBufferModeSystemMemory ? 1000u : 1024u)
            << "mode " << c.mode;
        buffer->SetLabelAndSize(kGfxBufferLabelInternal, first);
        const unsigned second = vbo.GetAllocateSize(buffer, 500);
        // A result of 0 means no reallocation: a 1024-byte buffer already holds 500 bytes.
        EXPECT_EQ(second, c.afterSecond == 1024 ? 0u : 500u) << "mode " << c.mode;
        EXPECT_EQ(vbo.GetAllocateSize(buffer, 0), 0u);
        probe.DeleteVertexBuffer(buffer);
    }
}

TEST_F(GenericDynamicVBOTest, RingModePlacesChunksOneAfterAnother)
{
    GenericDynamicVBO vbo(m_Device, (GfxBufferMode)2, 1024, 0);
    ASSERT_TRUE(WriteChunk(vbo, 16, 32, 0, kPrimitiveTriangles)); // 512 bytes at 0
    EXPECT_EQ(vbo.GetVertexChunkStart(), 0u);
    EXPECT_EQ(vbo.GetVertexWriteOffset(), 512u);
    // 512 + 512 reaches the end: the next chunk starts again at 0.
    ASSERT_TRUE(WriteChunk(vbo, 16, 32, 0, kPrimitiveTriangles));
    EXPECT_EQ(vbo.GetVertexChunkStart(), 0u);

    // A write offset of 10 with stride 12 becomes 12.
    GenericDynamicVBO odd(m_Device, (GfxBufferMode)2, 1024, 0);
    ASSERT_TRUE(WriteChunk(odd, 10, 1, 0, kPrimitiveTriangles));
    ASSERT_TRUE(WriteChunk(odd, 12, 2, 0, kPrimitiveTriangles));
    // Ten bytes are used, and a draw addresses whole vertices, so the offset is rounded up to the
    // next multiple of the stride: 12 / 12 = vertex 1, as the range below shows.
    EXPECT_EQ(odd.GetVertexChunkStart(), 12u);
    odd.DrawChunk(ChannelAssigns(), nullptr);
    ASSERT_EQ(m_Device.drawnRanges.size(), 1u);
    EXPECT_EQ(m_Device.drawnRanges[0].firstVertex, 1u);
    EXPECT_EQ(m_Device.drawnIndexBuffer, nullptr);

    // Other modes write every chunk at the start.
    GenericDynamicVBO plain(m_Device, kGfxBufferModeStatic, 1024, 0);
    ASSERT_TRUE(WriteChunk(plain, 16, 4, 0, kPrimitiveTriangles));
    ASSERT_TRUE(WriteChunk(plain, 16, 4, 0, kPrimitiveTriangles));
    EXPECT_EQ(plain.GetVertexChunkStart(), 0u);
}

TEST_F(GenericDynamicVBOTest, IndexedChunkDrawsFromItsBaseVertex)
{
    GenericDynamicVBO vbo(m_Device, (GfxBufferMode)2, 1024, 256);
    ASSERT_TRUE(WriteChunk(vbo, 24, 10, 6, kPrimitiveTriangles, {0, 1, 2, 0, 2, 3})); // 240 bytes
    ASSERT_TRUE(WriteChunk(vbo, 24, 4, 6, kPrimitiveTriangles, {0, 1, 2, 0, 2, 3}));
    vbo.DrawChunk(ChannelAssigns(), nullptr);
    ASSERT_EQ(m_Device.drawnRanges.size(), 1u);
    const DrawBuffersRange& range = m_Device.drawnRanges[0];
    // The indices count from the chunk's own first vertex, so the draw shifts them: 240 bytes / 24
    // = vertex 10. The first chunk's 6 indices of 2 bytes put this chunk's indices at byte 12.
    EXPECT_EQ(range.baseVertex, 10u);
    EXPECT_EQ(range.firstIndexByte, 12u);
    EXPECT_EQ(range.indexCount, 6u);
    EXPECT_EQ(range.vertexCount, 4u);
    EXPECT_NE(m_Device.drawnIndexBuffer, nullptr);
}

TEST_F(GenericDynamicVBOTest, QuadsWithoutNativeQuadsBecomeTriangles)
{
    gGraphicsCaps.hasNativeQuad = false;
    GenericDynamicVBO vbo(m_Device, kGfxBufferModeSystemMemory, 0, 0);
    // 10 vertices, no indices: two quads, the last two vertices are dropped.
    ASSERT_TRUE(WriteChunk(vbo, 12, 10, 0, kPrimitiveQuads));
    vbo.DrawChunk(ChannelAssigns(), nullptr);
    ASSERT_EQ(m_Device.drawnRanges.size(), 1u);
    EXPECT_EQ(m_Device.drawnRanges[0].topology, kPrimitiveTriangles);
    EXPECT_EQ(m_Device.drawnRanges[0].indexCount, 12u);
    const UInt16* written = reinterpret_cast<const UInt16*>(
        static_cast<TestIndexBuffer*>(m_Device.drawnIndexBuffer)->data.data());
    // A quad a b c d becomes a b c and a c d, so 8 usable vertices give 2 * 6 = 12 indices.
    EXPECT_EQ(std::vector<UInt16>(written, written + 12), (std::vector<UInt16>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));

    // Staged quad indices are converted the same way.
    ASSERT_TRUE(WriteChunk(vbo, 12, 4, 4, kPrimitiveQuads, {3, 2, 1, 0}));
    vbo.DrawChunk(ChannelAssigns(), nullptr);
    // The pointer is fetched again, as a write to the index buffer may have replaced its storage.
    written = reinterpret_cast<const UInt16*>(static_cast<TestIndexBuffer*>(m_Device.drawnIndexBuffer)->data.data());
    EXPECT_EQ(std::vector<UInt16>(written, written + 6), (std::vector<UInt16>{3, 2, 1, 3, 1, 0}));

    // A failed conversion draws nothing.
    m_Device.refuseIndexLock = true;
    m_Device.drawnRanges.clear();
    // The chunk has no indices of its own, so it is still granted; the refused lock concerns the
    // indices the conversion has to write.
    ASSERT_TRUE(WriteChunk(vbo, 12, 8, 0, kPrimitiveQuads));
    vbo.DrawChunk(ChannelAssigns(), nullptr);
    EXPECT_TRUE(m_Device.drawnRanges.empty());
}

TEST_F(GenericDynamicVBOTest, FailedChunksLeaveNothingMapped)
{
    GenericDynamicVBO vbo(m_Device, kGfxBufferModeSystemMemory, 0, 0);
    void* vertices = nullptr;
    void* indices = nullptr;
    EXPECT_FALSE(vbo.GetChunk(12, 0, 0, kPrimitiveTriangles, &vertices, &indices));
    m_Device.refuseIndexLock = true;
    m_Device.log.clear();
    EXPECT_FALSE(vbo.GetChunk(12, 3, 3, kPrimitiveTriangles, &vertices, &indices));
    // The vertices were already mapped when the index lock was refused. The caller gets no chunk
    // to release, so GetChunk has to end the vertex write itself.
    EXPECT_EQ(std::count(m_Device.log.begin(), m_Device.log.end(), "EndWriteVertices"), 1);
    // Not locked: the next chunk can be taken.
    m_Device.refuseIndexLock = false;
    EXPECT_TRUE(WriteChunk(vbo, 12, 3, 3, kPrimitiveTriangles, {0, 1, 2}));
}
} // namespace
