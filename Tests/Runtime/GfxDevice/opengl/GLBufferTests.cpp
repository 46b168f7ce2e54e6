/*
 * Tests GL vertex and index buffers, vertex declarations and the device's draw path against a live
 * GL context, judging draws by the pixels they leave. The fixture swaps four GLEW buffer pointers
 * for recorders, which note each call in file-level state and pass it on, so the buffers keep
 * working while tests check how they were mapped, flushed and invalidated. SetUp clears that state
 * and installs the recorders once the device exists; TearDown puts the real pointers back before
 * the context closes.
 */
#include "Runtime/GfxDevice/opengl/GLBuffer.h"

#include "Runtime/GfxDevice/DrawImmediate.h"
#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>

#include <cstring>
#include <vector>

namespace
{
// Calls of the buffer entry points, with their arguments.
std::vector<GLbitfield> s_MapAccess;
// Whole-buffer and range invalidations are counted apart, because the mapping test expects one of
// each where the driver offers them.
int s_InvalidateWhole = 0, s_InvalidateRange = 0, s_Flushes = 0;
// The pointers as they were before the swap. The recorders call through them, so they must be
// filled before a recorder can run.
PFNGLMAPBUFFERRANGEPROC s_RealMapBufferRange = nullptr;
PFNGLINVALIDATEBUFFERDATAPROC s_RealInvalidateBufferData = nullptr;
PFNGLINVALIDATEBUFFERSUBDATAPROC s_RealInvalidateBufferSubData = nullptr;
PFNGLFLUSHMAPPEDBUFFERRANGEPROC s_RealFlushMappedBufferRange = nullptr;

// Keeps only the access bits, in call order, and returns the driver's pointer unchanged, so the
// buffer code writes into the real mapping.
void* GLAPIENTRY RecordMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    s_MapAccess.push_back(access);
    return s_RealMapBufferRange(target, offset, length, access);
}
void GLAPIENTRY RecordInvalidateBufferData(GLuint buffer)
{
    ++s_InvalidateWhole;
    s_RealInvalidateBufferData(buffer);
}
void GLAPIENTRY RecordInvalidateBufferSubData(GLuint buffer, GLintptr offset, GLsizeiptr length)
{
    ++s_InvalidateRange;
    s_RealInvalidateBufferSubData(buffer, offset, length);
}
void GLAPIENTRY RecordFlushMappedBufferRange(GLenum target, GLintptr offset, GLsizeiptr length)
{
    ++s_Flushes;
    s_RealFlushMappedBufferRange(target, offset, length);
}

// Gives each test a device, fresh call records and a flat 64 by 64 view in which vertex positions
// are already clip coordinates.
class GLBufferTest : public GLTestFixture
{
  protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ASSERT_NE(MakeDevice(), nullptr);
        s_MapAccess.clear();
        s_InvalidateWhole = s_InvalidateRange = s_Flushes = 0;
        // Save first, replace second: in the other order the saved pointer would be the recorder
        // itself, and its first call would recurse without end.
        s_RealMapBufferRange = glMapBufferRange;
        s_RealInvalidateBufferData = glInvalidateBufferData;
        s_RealInvalidateBufferSubData = glInvalidateBufferSubData;
        s_RealFlushMappedBufferRange = glFlushMappedBufferRange;
        glMapBufferRange = RecordMapBufferRange;
        glInvalidateBufferData = RecordInvalidateBufferData;
        glInvalidateBufferSubData = RecordInvalidateBufferSubData;
        glFlushMappedBufferRange = RecordFlushMappedBufferRange;

        // The tests that read pixels rely on this view and on its black clear.
        SetUpFlatView();
    }
    void TearDown() override
    {
        // The pointers are globals that outlive the fixture. A recorder left in place could be
        // saved as the real function by the next SetUp and then call itself.
        glMapBufferRange = s_RealMapBufferRange;
        glInvalidateBufferData = s_RealInvalidateBufferData;
        glInvalidateBufferSubData = s_RealInvalidateBufferSubData;
        glFlushMappedBufferRange = s_RealFlushMappedBufferRange;
        GLTestFixture::TearDown();
    }

    // Position at offset 0 (3 floats), a colour word at 12 when asked for, in stream
    // colorStream.
    VertexDeclaration* Declaration(bool withColor, UInt8 colorStream = 0)
    {
        VertexChannelsInfo info;
        // Zeroes the channels that are not filled in below, so the declaration describes just the
        // position and, when asked for, the colour.
        memset(&info, 0, sizeof(info));
        info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        if (withColor)
            info.channels[kShaderChannelColor] = ChannelInfo{colorStream, 12, kChannelFormatColor, 4};
        return m_Device->GetVertexDeclaration(info);
    }
    // Binds the shader's vertex and colour channels to vertex components 0 and 1, the same indices
    // the tests look up in s_EnabledVertexComps.
    static ChannelAssigns PositionAndColor()
    {
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 0);
        channels.Bind(kShaderChannelColor, 1);
        return channels;
    }
    // One triangle over the whole viewport.
    VertexBuffer* Triangle(GfxBufferMode mode, UInt8 r, UInt8 g, UInt8 b)
    {
        // The corners reach past the clip square on purpose. The long edge runs along x + y = 2
        // and so just touches the corner (1, 1), which puts every pixel of the viewport inside one
        // triangle.
        const ColoredVertex vertices[3] = {{-1.0f, -1.0f, 0.0f, {r, g, b, 255}},
                                           {3.0f, -1.0f, 0.0f, {r, g, b, 255}},
                                           {-1.0f, 3.0f, 0.0f, {r, g, b, 255}}};
        VertexBuffer* buffer = m_Device->CreateVertexBuffer();
        m_Device->UpdateVertexBuffer(buffer, mode, kGfxBufferLabelDefault, sizeof(vertices), vertices, 0);
        return buffer;
    }
    // Draws the three vertices as one triangle range, indexed only when an index buffer is given.
    // There is a single stream source behind the pointer, so streamCount must not exceed 1.
    void Draw(VertexBuffer* buffer, VertexDeclaration* declaration, const ChannelAssigns& channels,
              IndexBuffer* indices = nullptr, int streamCount = 1)
    {
        VertexStreamSource stream{buffer, sizeof(ColoredVertex)};
        DrawBuffersRange range{kPrimitiveTriangles, 0, 3, 0, 0, 3};
        m_Device->DrawBuffers(indices, &stream, streamCount, &range, 1, declaration, channels);
    }
    // Compares red, green and blue of the 64 by 64 view exactly, with no tolerance, and steps over
    // alpha. It reads whatever the last draw or clear left.
    static bool AllPixels(UInt8 r, UInt8 g, UInt8 b)
    {
        const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
        for (size_t i = 0; i < pixels.size(); i += 4)
            if (pixels[i] != r || pixels[i + 1] != g || pixels[i + 2] != b)
                return false;
        return true;
    }
};

// Draws the same geometry from both kinds of storage, each in its own colour, so a draw that
// changed nothing would still show the earlier colour and fail. The later parts reuse the two
// buffers and depend on the channel state left by the draw before them.
TEST_F(GLBufferTest, TrianglesFromSystemMemoryAndBufferObjectsReadBackExactly)
{
    VertexBuffer* systemMemory = Triangle(kGfxBufferModeSystemMemory, 255, 0, 0);
    VertexBuffer* bufferObject = Triangle(kGfxBufferModeStatic, 0, 255, 0);
    // A buffer in system memory has GL name 0 and a readable copy of its data; a static one has a
    // real GL name.
    EXPECT_EQ(0u, static_cast<VertexBufferGL*>(systemMemory)->GetGLName());
    EXPECT_NE(nullptr, static_cast<VertexBufferGL*>(systemMemory)->GetSystemData());
    EXPECT_NE(0u, static_cast<VertexBufferGL*>(bufferObject)->GetGLName());

    Draw(systemMemory, Declaration(true), PositionAndColor());
    EXPECT_TRUE(AllPixels(255, 0, 0));
    // Indexed, from an index buffer object.
    const UInt16 indices[3] = {0, 1, 2};
    IndexBuffer* indexBuffer = m_Device->CreateIndexBuffer();
    m_Device->UpdateIndexBuffer(indexBuffer, kGfxBufferModeStatic, kGfxBufferLabelDefault, sizeof(indices),
                                indices, 0);
    Draw(bufferObject, Declaration(true), PositionAndColor(), indexBuffer);
    EXPECT_TRUE(AllPixels(0, 255, 0));

    // Without colour data the colour input is constant white.
    Draw(bufferObject, Declaration(false), PositionAndColor());
    EXPECT_TRUE(AllPixels(255, 255, 255));
    EXPECT_EQ(0, s_EnabledVertexComps[1]);

    // A colour in a stream the draw does not have is skipped and stays disabled.
    Draw(systemMemory, Declaration(true), PositionAndColor());
    // The draw without colour had switched this array off. Turning it on again first makes the 0
    // after the next draw a real change and not a leftover.
    EXPECT_EQ(1, s_EnabledVertexComps[1]);
    Draw(bufferObject, Declaration(true, 1), PositionAndColor(), nullptr, 1);
    EXPECT_EQ(0, s_EnabledVertexComps[1]);
    EXPECT_EQ(1, s_EnabledVertexComps[0]);

    // A colour format the device does not know is reported.
    {
        ConsoleCapture console;
        VertexChannelsInfo info;
        memset(&info, 0, sizeof(info));
        info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        // The format 9 is the one deliberate error here; stream, offset and size match the valid
        // colour channel.
        info.channels[kShaderChannelColor] = ChannelInfo{0, 12, 9, 4};
        Draw(bufferObject, m_Device->GetVertexDeclaration(info), PositionAndColor());
        EXPECT_NE(std::string::npos, console.Text().find("Unknown channel format!"));
    }

    // Equal layouts share one declaration.
    EXPECT_EQ(Declaration(true), Declaration(true));
    EXPECT_NE(Declaration(true), Declaration(false));

    // A missing index buffer draws nothing.
    m_Device->Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    // Created but never given data, which is what makes it count as missing.
    IndexBuffer* missing = m_Device->CreateIndexBuffer();
    Draw(bufferObject, Declaration(true), PositionAndColor(), missing);
    EXPECT_TRUE(AllPixels(0, 0, 0));

    m_Device->DeleteIndexBuffer(missing);
    m_Device->DeleteIndexBuffer(indexBuffer);
    m_Device->DeleteVertexBuffer(systemMemory);
    m_Device->DeleteVertexBuffer(bufferObject);
}

// The cache decides: a mask it already holds makes no calls, whatever the context did behind
// its back, until the cache is invalidated; a changed mask disables and enables what differs.
TEST_F(GLBufferTest, ClientArrayEnablesFollowTheCache)
{
    // Bit n of the mask stands for component n, so this asks for components 0, 1 and 4.
    const UInt32 positionColourUV = (1u << 0) | (1u << 1) | (1u << 4);
    // Starts from an unknown state, so the first activation has to set the arrays and cannot trust
    // what device creation left.
    InvalidateChannelStateGL();
    ActivateChannelsGL(positionColourUV);
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY) && glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_EQ(0, s_EnabledVertexComps[2]);
    EXPECT_EQ(1, s_EnabledVertexComps[4]);
    EXPECT_EQ(0, s_EnabledVertexComps[12]);

    // Changes GL without telling the cache. The same mask then issues nothing and the colour array
    // stays off; only after the invalidation does that mask turn it on again.
    glDisableClientState(GL_COLOR_ARRAY);
    ActivateChannelsGL(positionColourUV);
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    InvalidateChannelStateGL();
    ActivateChannelsGL(positionColourUV);
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));

    // Going from components 0, 1 and 4 to 0 and 12 must switch 1 and 4 off and 12 on. Component 12
    // shows up in GL as generic vertex attribute 0, hence the query below.
    ActivateChannelsGL((1u << 0) | (1u << 12));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_EQ(0, s_EnabledVertexComps[1]);
    EXPECT_EQ(0, s_EnabledVertexComps[4]);
    EXPECT_EQ(1, s_EnabledVertexComps[12]);
    GLint attribute = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attribute);
    EXPECT_EQ(1, attribute);
    // An empty mask switches off both the fixed-function position array and the generic attribute.
    ActivateChannelsGL(0);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attribute);
    EXPECT_EQ(0, attribute);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
}

// Submits three ranges in one DrawBuffers call, then checks the counting rule for primitives on
// its own.
TEST_F(GLBufferTest, RangesCountOneBatchAndTheirDrawCalls)
{
    VertexBuffer* buffer = Triangle(kGfxBufferModeStatic, 10, 20, 30);
    const DrawBuffersRange ranges[3] = {{kPrimitiveTriangles, 0, 3, 0, 0, 3},
                                        {kPrimitivePoints, 0, 3, 0, 0, 3},
                                        {kPrimitiveLineStrip, 0, 3, 0, 0, 3}};
    VertexStreamSource stream{buffer, sizeof(ColoredVertex)};
    GfxDeviceStats& stats = m_Device->GetFrameStats();
    // Drawing before BeginFrameStats must leave the counters at zero, so the same draw is issued
    // twice, once on each side of it.
    stats.ResetFrame();
    m_Device->DrawBuffers(nullptr, &stream, 1, ranges, 3, Declaration(true), PositionAndColor());
    EXPECT_EQ(0u, stats.GetDrawStats().calls); // not collecting
    stats.BeginFrameStats();
    m_Device->DrawBuffers(nullptr, &stream, 1, ranges, 3, Declaration(true), PositionAndColor());
    stats.EndClientFrameStats();
    EXPECT_EQ(1u, stats.GetDrawStats().batches);
    EXPECT_EQ(3u, stats.GetDrawStats().calls);
    // Three vertices make one triangle, three points, or two line-strip segments, so 6 in all. The
    // vertex count is 3 for each of the three ranges, so 9.
    EXPECT_EQ(1u + 3u + 2u, stats.GetDrawStats().tris);
    EXPECT_EQ(9u, stats.GetDrawStats().verts);

    struct Case
    {
        GfxPrimitiveType type;
        UInt32 count, primitives;
    };
    // Incomplete primitives are dropped: 7 vertices give 2 triangles and 5 give 2 lines. Strips
    // too short for one primitive give 0 and never a negative count, and an unknown type gives 0
    // as well.
    const Case cases[] = {{kPrimitiveTriangles, 7, 2},     {kPrimitiveTriangleStrip, 2, 0},
                          {kPrimitiveTriangleStrip, 5, 3}, {kPrimitiveQuads, 8, 2},
                          {kPrimitiveLines, 5, 2},         {kPrimitiveLineStrip, 0, 0},
                          {kPrimitivePoints, 4, 4},        {(GfxPrimitiveType)9, 4, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.primitives, (UInt32)CountPrimitives(c.type, (int)c.count)) << c.type << " " << c.count;
    m_Device->DeleteVertexBuffer(buffer);
}

// Follows the order of map calls across two buffers, since s_MapAccess is compared as one list at
// the end. Adding or moving a map here changes that list.
TEST_F(GLBufferTest, MapsOrphanDiscardableBuffersAndPickTheirAccess)
{
    ASSERT_TRUE(gGraphicsCaps.hasMapBufferRange);
    VertexBufferGL* dynamic = static_cast<VertexBufferGL*>(m_Device->CreateVertexBuffer());
    dynamic->UpdateBuffer(kGfxBufferModeDynamic, kGfxBufferLabelDefault, 64, nullptr);
    EXPECT_TRUE(dynamic->IsDiscardable());
    // A map with length 0 covers the whole buffer and a map of 16 bytes at 16 only a range, so the
    // two kinds of invalidation are each expected once, or not at all where the driver lacks them.
    ASSERT_NE(nullptr, dynamic->Map(0, 0));
    dynamic->Unmap();
    ASSERT_NE(nullptr, dynamic->Map(16, 16));
    dynamic->Unmap();
    EXPECT_EQ(gGraphicsCaps.hasInvalidateSubdata ? 1 : 0, s_InvalidateWhole);
    EXPECT_EQ(gGraphicsCaps.hasInvalidateSubdata ? 1 : 0, s_InvalidateRange);
    EXPECT_EQ(2, s_Flushes);

    const UInt8 bytes[64] = {1, 2, 3};
    VertexBufferGL* staticBuffer = static_cast<VertexBufferGL*>(m_Device->CreateVertexBuffer());
    staticBuffer->UpdateBuffer(kGfxBufferModeStatic, kGfxBufferLabelDefault, 64, bytes);
    EXPECT_FALSE(staticBuffer->IsDiscardable());
    staticBuffer->UpdateBuffer(kGfxBufferModeStatic, kGfxBufferLabelDefault, 64, bytes); // rewritten in place
    ASSERT_NE(nullptr, staticBuffer->Map(4, 8));
    staticBuffer->Unmap();
    // Four entries, in call order: the two dynamic maps with one shared mask, then the in-place
    // rewrite and the partial map of the static buffer with a mask each. The first upload to the
    // static buffer adds no entry, so it does not go through a map.
    const std::vector<GLbitfield> expected = {0x12, 0x12, 0x0A, 0x06};
    EXPECT_EQ(expected, s_MapAccess);
    EXPECT_EQ(2, s_Flushes); // only discardable buffers flush
    // Takes off the two invalidations of the dynamic buffer, which leaves 0 if the static buffer
    // made none.
    EXPECT_EQ(0, s_InvalidateRange + s_InvalidateWhole - (gGraphicsCaps.hasInvalidateSubdata ? 2 : 0));

    // The same mode and size without data changes only the label.
    const unsigned name = staticBuffer->GetGLName();
    staticBuffer->UpdateBuffer(kGfxBufferModeStatic, kGfxBufferLabelInternal, 64, nullptr);
    EXPECT_EQ(name, staticBuffer->GetGLName());
    EXPECT_EQ(kGfxBufferLabelInternal, staticBuffer->GetLabel());
    // Still the four maps from before, so the label change did not touch the contents.
    EXPECT_EQ(4u, s_MapAccess.size());

    m_Device->DeleteVertexBuffer(dynamic);
    m_Device->DeleteVertexBuffer(staticBuffer);
}

// Takes one buffer from missing to system memory, to a buffer object and back, checking at each
// step that the storage it left behind is gone.
TEST_F(GLBufferTest, SystemMemoryModeSwitchesAndMissingBuffers)
{
    VertexBufferGL* buffer = static_cast<VertexBufferGL*>(m_Device->CreateVertexBuffer());
    EXPECT_TRUE(buffer->IsMissing());
    {
        ConsoleCapture console;
        EXPECT_EQ(nullptr, buffer->Map(0, 0));
        buffer->Unmap();
        // Compares the whole text, so mapping and unmapping a missing buffer must log these two
        // lines and nothing else.
        EXPECT_EQ("GL: attempt to use null buffer\nOPENGL: attempt to use null buffer\n", console.Text());
    }

    const UInt8 bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8};
    buffer->UpdateBuffer(kGfxBufferModeSystemMemory, kGfxBufferLabelDefault, 8, bytes);
    UInt8* mapped = static_cast<UInt8*>(buffer->Map(4, 2));
    // Mapping system memory is plain pointer arithmetic: offset 4 gives the start of the data plus
    // 4, and no GL map is recorded.
    EXPECT_EQ(buffer->GetSystemData() + 4, mapped);
    buffer->Unmap();
    EXPECT_TRUE(s_MapAccess.empty());
    // Growing without data zeroes the new bytes.
    buffer->UpdateBuffer(kGfxBufferModeSystemMemory, kGfxBufferLabelDefault, 12, nullptr);
    // Growing from 8 to 12 bytes keeps the old contents, so index 7 still holds 8.
    EXPECT_EQ(8, buffer->GetSystemData()[7]);
    EXPECT_EQ(0, buffer->GetSystemData()[11]);

    buffer->UpdateBuffer(kGfxBufferModeStatic, kGfxBufferLabelDefault, 12, nullptr);
    EXPECT_EQ(nullptr, buffer->GetSystemData());
    const unsigned name = buffer->GetGLName();
    EXPECT_NE(0u, name);
    buffer->UpdateBuffer(kGfxBufferModeSystemMemory, kGfxBufferLabelDefault, 12, bytes);
    EXPECT_EQ(0u, buffer->GetGLName());
    // The name is kept from before the switch, because the buffer now reports 0. GL no longer
    // knowing it shows that the buffer object was deleted and did not leak.
    EXPECT_FALSE(glIsBuffer(name));
    m_Device->DeleteVertexBuffer(buffer);
}

// Walks through the chunk protocol in its required order: get the chunk, fill both pointers,
// release it with the counts used, then draw.
TEST_F(GLBufferTest, TheDynamicVertexBufferDrawsFromSystemMemory)
{
    DynamicVBO& vbo = m_Device->GetDynamicVBO();
    EXPECT_EQ(kGfxBufferModeSystemMemory, static_cast<GenericDynamicVBO&>(vbo).GetBufferMode());
    void* vertices = nullptr;
    void* indices = nullptr;
    ASSERT_TRUE(vbo.GetChunk(sizeof(ColoredVertex), 3, 3, kPrimitiveTriangles, &vertices, &indices));
    const ColoredVertex triangle[3] = {{-1.0f, -1.0f, 0.0f, {0, 0, 255, 255}},
                                       {3.0f, -1.0f, 0.0f, {0, 0, 255, 255}},
                                       {-1.0f, 3.0f, 0.0f, {0, 0, 255, 255}}};
    memcpy(vertices, triangle, sizeof(triangle));
    const UInt16 order[3] = {0, 1, 2};
    memcpy(indices, order, sizeof(order));
    // Reports how many vertices and indices were written, here as many as were reserved. The
    // pointers from GetChunk must not be written to after this.
    vbo.ReleaseChunk(3, 3);
    vbo.DrawChunk(PositionAndColor(), Declaration(true));
    EXPECT_TRUE(AllPixels(0, 0, 255));
}
} // namespace
