/*
 * Tests the line strip builder on its own, then the scratch buffer for points, then the renderer
 * that uses them. The builder turns points into vertex pairs in camera space, and the tests check
 * sides, widths, colours and bounds against worked values. The renderer tests use a recording
 * device in place of a real one, so they can compare the bytes and calls a Render produces. The
 * last test covers storage: field order, both byte orders, a bad count and an old field name.
 */
#include "Runtime/Graphics/LineRenderer.h"

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/Graphics/LineTestFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Builds the strip of camera-space points (identity camera) into a vector.
std::vector<LineVertex> Build(LineParameters& parameters, const std::vector<Vector3f>& points,
                              MinMaxAABB* bounds = nullptr)
{
    // The builder writes two vertices per point into memory the caller owns, so the space must be
    // there before the call.
    std::vector<LineVertex> out(points.size() * 2);
    // Gives the builder a place to write the bounds when the caller does not want them.
    MinMaxAABB local;
    parameters.vertexOutput = out.data();
    parameters.boundsOutput = bounds != nullptr ? bounds : &local;
    Build3DLine(&parameters, points.data(), (int)points.size());
    return out;
}

// Positions may differ by rounding, so they get a tolerance per axis, while u and v must match
// exactly.
void ExpectVertex(const LineVertex& v, const Vector3f& position, float u, float vCoord, const char* what)
{
    for (int a = 0; a < 3; ++a)
        EXPECT_NEAR(position[a], v.position[a], 1e-6f) << what << " axis " << a;
    EXPECT_EQ(u, v.u) << what;
    EXPECT_EQ(vCoord, v.v) << what;
}

TEST(Build3DLine, SideVectorsFaceTheOutgoingSegment)
{
    struct Case
    {
        const char* name;
        std::vector<Vector3f> points; // camera space, in front of the camera (negative z)
        float startWidth, endWidth;
        int point;              // the point whose pair is checked
        Vector3f first, second; // its two vertices
    };
    // Half the width goes to either side of the point, so width 1 gives y = -0.5 and 0.5. At the
    // corner the outgoing segment runs up, so its side lies along x: 1 + 0.5 and 1 - 0.5. The last
    // point has no outgoing segment and uses the one that arrives.
    const Case cases[] = {
        // A quad of width 1 across the view: v = 1 on the lower side.
        {"two points", {{-1, 0, -5}, {1, 0, -5}}, 1, 1, 0, {-1, -0.5f, -5}, {-1, 0.5f, -5}},
        {"two points, last", {{-1, 0, -5}, {1, 0, -5}}, 1, 1, 1, {1, -0.5f, -5}, {1, 0.5f, -5}},
        // At a right angle the corner is offset across the second segment only.
        {"corner", {{0, 0, -5}, {1, 0, -5}, {1, 1, -5}}, 1, 1, 1, {1.5f, 0, -5}, {0.5f, 0, -5}},
        // Width 1 to 3: half width 1 half-way.
        {"widths", {{-1, 0, -5}, {0, 0, -5}, {1, 0, -5}}, 1, 3, 1, {0, -1, -5}, {0, 1, -5}},
        // A segment pointing at the camera has no side: both vertices coincide, no NaN.
        {"towards the camera", {{0, 0, -5}, {0, 0, -10}}, 1, 1, 0, {0, 0, -5}, {0, 0, -5}},
    };
    for (const Case& c : cases)
    {
        LineParameters parameters;
        parameters.startWidth = c.startWidth;
        parameters.endWidth = c.endWidth;
        const std::vector<LineVertex> out = Build(parameters, c.points);
        // u is the point's index over the number of segments, not the distance along the line:
        // point 1 of 3 gives 1 / 2. The pair shares u and differs in v, with 1 at the even vertex
        // and 0 at the odd one.
        const float t = (float)c.point / (float)(c.points.size() - 1);
        ExpectVertex(out[(size_t)c.point * 2], c.first, t, 1.0f, c.name);
        ExpectVertex(out[(size_t)c.point * 2 + 1], c.second, t, 0.0f, c.name);
    }
}

TEST(Build3DLine, CameraMatrixBoundsAndShortInput)
{
    LineParameters parameters;
    parameters.cameraMatrix.SetTranslate(Vector3f(0, 0, -10));
    MinMaxAABB bounds;
    const std::vector<LineVertex> out =
        Build(parameters, {Vector3f(-1, 0, 5), Vector3f(1, 2, 5), Vector3f(3, 0, 4)}, &bounds);
    // World z 5 moved by -10 gives -5.
    EXPECT_EQ(-5.0f, out[0].position.z); // through the matrix
    // The bounds are the world points, without the width.
    EXPECT_EQ(Vector3f(-1, 0, 4), bounds.GetMin());
    // Taken across the three points: x from -1 to 3, y from 0 to 2, z from 4 to 5. Camera-space
    // points would give negative z here, and the width would push the box beyond the points.
    EXPECT_EQ(Vector3f(3, 2, 5), bounds.GetMax());

    // One point builds nothing.
    LineVertex untouched[2] = {};
    untouched[0].u = 7.0f;
    // Only the vertex target changes; boundsOutput still points at the local bounds, which are
    // alive here.
    parameters.vertexOutput = untouched;
    const Vector3f one(1, 1, 1);
    Build3DLine(&parameters, &one, 1);
    // The marker survives, so a single point leaves the output buffer as it was.
    EXPECT_EQ(7.0f, untouched[0].u);
}

TEST(Build3DLine, ColoursFromTheEndsOrTheKeyTable)
{
    // Five points give t = 0, 0.25, 0.5, 0.75 and 1, which fall on the five keys of a colour
    // table.
    const std::vector<Vector3f> five = {{0, 0, -5}, {1, 0, -5}, {2, 0, -5}, {3, 0, -5}, {4, 0, -5}};
    struct Case
    {
        const char* name;
        ColorRGBA32 start, end;
        bool table;
        ColorRGBA32 keys[5];
        int point;
        ColorRGBA32 expected;
    };
    const ColorRGBA32 red(255, 0, 0, 255), clearBlue(0, 0, 255, 0), black(0, 0, 0, 0),
        white(255, 255, 255, 255), clearWhite(255, 255, 255, 0);
    // The steps worked out for nine points below also explain key 4. At t = 1, q is 262140, so the
    // key is 3 and f is 255. A rise then gives floor(255 * 255 / 256) = 254, and a fall gives 255
    // + floor(-255 * 255 / 256) = 255 - 255 = 0.
    const Case cases[] = {
        // 0.5 * 255 + 0.5 truncated.
        {"ends, middle", red, clearBlue, false, {}, 2, ColorRGBA32(128, 0, 128, 128)},
        {"ends, first", red, clearBlue, false, {}, 0, red},
        {"ends, last", red, clearBlue, false, {}, 4, clearBlue},
        // The last point lands one step short of key 4 in a rising channel.
        {"keys rising to 255",
         {},
         {},
         true,
         {black, black, black, black, white},
         4,
         ColorRGBA32(254, 254, 254, 254)},
        // A falling channel reaches key 4 exactly: the default trail fades to alpha 0.
        {"keys falling", {}, {}, true, {white, white, white, white, clearWhite}, 4, clearWhite},
        {"keys at a key", {}, {}, true, {red, white, clearBlue, black, white}, 2, clearBlue},
    };
    for (const Case& c : cases)
    {
        LineParameters parameters;
        parameters.m_StartColor = c.start;
        parameters.m_EndColor = c.end;
        // A table takes the place of the two end colours, so the table cases leave those empty.
        if (c.table)
            parameters.colorTable = c.keys;
        const std::vector<LineVertex> out = Build(parameters, five);
        EXPECT_EQ(c.expected, out[(size_t)c.point * 2].color) << c.name;
        EXPECT_EQ(c.expected, out[(size_t)c.point * 2 + 1].color) << c.name;
    }

    // Nine points put t = 0.125 at point 1: q = 32767, key 0 and f = 127, so 0 + floor(255 * 127 / 256).
    const ColorRGBA32 keys[5] = {black, white, white, white, white};
    LineParameters parameters;
    parameters.colorTable = keys;
    std::vector<Vector3f> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back(Vector3f((float)i, 0, -5));
    // Vertex 2 is the first of point 1's pair, and 255 * 127 / 256 = 126.5 rounds down to 126.
    EXPECT_EQ(ColorRGBA32(126, 126, 126, 126), Build(parameters, nine)[2].color);

    // Swizzled vertex colours are written B, G, R, A.
    const bool swizzle = gGraphicsCaps.needsToSwizzleVertexColors;
    gGraphicsCaps.needsToSwizzleVertexColors = true;
    LineParameters swizzled;
    swizzled.m_StartColor = ColorRGBA32(10, 20, 30, 40);
    swizzled.m_EndColor = ColorRGBA32(10, 20, 30, 40);
    EXPECT_EQ(ColorRGBA32(30, 20, 10, 40), Build(swizzled, five)[0].color);
    gGraphicsCaps.needsToSwizzleVertexColors = swizzle;
}

TEST(LinePointScratch, TheStackHolds165Points)
{
    // A point takes 12 bytes, so 165 need 1980, or 1995 with the 15 spare bytes for aligning to
    // 16. One more point makes 2007, which no longer fits. A count of 0 is allowed.
    for (int count : {0, 2, 165})
        EXPECT_TRUE(LinePointScratch(count).IsOnStack()) << count;
    LinePointScratch heap(166); // 1,992 + 15 bytes
    EXPECT_FALSE(heap.IsOnStack());
    EXPECT_EQ(0u, (uintptr_t)heap.Get() % 16);
    // Writes the last element, to show that the block holds the full count after its start was
    // moved up for alignment.
    heap.Get()[165] = Vector3f(1, 2, 3);
    // The temporary lives until the end of the statement, so its pointer is still valid here. It
    // checks the alignment of the stack buffer too.
    EXPECT_EQ(0u, (uintptr_t)LinePointScratch(3).Get() % 16);
}

class LineRendererTest : public LineRendererFixture
{
  protected:
    LineRenderer& NewLine() { return NewRendererObject<LineRenderer>("LineRenderer"); }
};

TEST_F(LineRendererTest, ResetAndTheEditsThatLogErrors)
{
    LineRenderer& line = NewLine();
    // CreateGameObject resets its components.
    EXPECT_TRUE(line.GetUseWorldSpace());
    // Stops here on a wrong count, since the next line reads point 1.
    ASSERT_EQ(2, line.GetVertexCount());
    EXPECT_EQ(Vector3f(0, 0, 1), line.GetPositions()[1]);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), line.GetParameters().m_StartColor);
    EXPECT_EQ(1.0f, line.GetParameters().startWidth);
    EXPECT_TRUE(line.GetVisible());
    EXPECT_EQ(kRendererLine, line.GetRendererType());

    // Growing from 2 to 5 points fills the new ones with zero, so index 4 is valid and at the
    // origin.
    line.SetVertexCount(5);
    EXPECT_EQ(Vector3f(0, 0, 0), line.GetPositions()[4]);
    line.SetPosition(4, Vector3f(1, 2, 3));
    EXPECT_EQ(Vector3f(1, 2, 3), line.GetPositions()[4]);

    s_Errors.clear();
    // Cleared so that the check below shows whether the failed call sets it again.
    line.m_BoundsDirty = 0;
    line.SetPosition(5, Vector3f(9, 9, 9));
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_NE(std::string::npos, s_Errors[0].find("LineRenderer.SetPosition index out of bounds!"));
    EXPECT_EQ(Vector3f(1, 2, 3), line.GetPositions()[4]);
    // The refused index changes no point, yet the renderer is still marked dirty and queued for an
    // update.
    EXPECT_EQ(1, line.m_BoundsDirty);
    EXPECT_TRUE(line.IsInUpdateList());

    line.SetVertexCount(-3);
    ASSERT_EQ(2u, s_Errors.size());
    EXPECT_NE(std::string::npos,
              s_Errors[1].find("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"));
    // A negative count is logged and then treated as 0; the old points are not kept.
    EXPECT_EQ(0, line.GetVertexCount());
    EXPECT_FALSE(line.GetVisible());
    line.SetVertexCount(1);
    // A segment needs two points, so visibility turns off below that count and comes back at 2
    // without a separate call.
    EXPECT_FALSE(line.GetVisible());
    line.SetVertexCount(2);
    EXPECT_TRUE(line.GetVisible());

    // Script colours are clamped and rounded half up.
    line.SetColors(ColorRGBAf(2.0f, -1.0f, 0.5f, 0.25f), ColorRGBAf(0, 0, 0, 1));
    // 2.0 is clamped to 255 and -1.0 to 0, while 0.5 * 255 = 127.5 becomes 128 and 0.25 * 255 =
    // 63.75 becomes 64.
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 64), line.GetParameters().m_StartColor);
}

TEST_F(LineRendererTest, RenderBuildsOneStripChunkInTheCurrentCamerasSpace)
{
    LineRenderer& line = NewLine();
    // The camera sits at (0, 0, -5) turned about y, so the view matrix is no simple flip.
    Transform& cameraTransform = TransformOf(*m_Camera);
    cameraTransform.SetLocalPosition(Vector3f(0, 0, -5));
    cameraTransform.SetLocalRotation(AxisAngleToQuaternionSafe(Vector3f(0, 1, 0), 0.3f));
    line.SetVertexCount(3);
    line.SetPosition(0, Vector3f(-1, 0, 0));
    line.SetPosition(1, Vector3f(0, 1, 0));
    line.SetPosition(2, Vector3f(1, 0, 0));
    line.SetWidth(0.5f, 0.25f);
    line.SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 0));

    // Drops the calls logged during setup, so the counts below cover this Render alone.
    m_Device->log.clear();
    line.Render(0, PositionColorUV());
    const TestDynamicVBO& vbo = m_Device->GetTestDynamicVBO();
    EXPECT_EQ(1, vbo.draws);
    // Position 12 bytes, colour 4 and the two texture coordinates 8 make 24.
    EXPECT_EQ(24u, vbo.stride);
    EXPECT_EQ(kPrimitiveTriangleStrip, vbo.chunkPrimitive);
    // Three points make 6 vertices. A strip needs no indices, so none are released.
    EXPECT_EQ(6u, vbo.releasedVertices);
    EXPECT_EQ(0u, vbo.releasedIndices);
    EXPECT_TRUE(vbo.indices.empty());

    // The bytes are the builder's for the camera's view matrix; the device's world matrix takes
    // them back to the world.
    LineParameters expected = line.GetParameters();
    // The line's own parameters do not carry this camera's matrix, so it is set here before the
    // builder runs on the same points.
    expected.cameraMatrix = m_Camera->GetWorldToCameraMatrix();
    const std::vector<LineVertex> built =
        Build(expected, {Vector3f(-1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 0, 0)});
    // The sizes must agree first, because the comparison reads as many bytes as the chunk holds.
    ASSERT_EQ(vbo.vertices.size(), built.size() * sizeof(LineVertex));
    EXPECT_EQ(0, memcmp(vbo.vertices.data(), built.data(), vbo.vertices.size()));
    const Matrix4x4f cameraToWorld = m_Camera->GetCameraToWorldMatrix();
    EXPECT_EQ(0, memcmp(&cameraToWorld, &m_Device->world, sizeof(Matrix4x4f)));
    const Vector3f back = m_Device->world.MultiplyPoint3(built[2].position);
    // Point 1 lies half-way, where the width is (0.5 + 0.25) / 2 = 0.375, so its vertices are
    // 0.1875 from the point.
    EXPECT_NEAR(0.1875f, std::sqrt(SqrMagnitude(back - Vector3f(0, 1, 0))), 1e-5f); // half the lerped width
    EXPECT_EQ(1, std::count(m_Device->log.begin(), m_Device->log.end(), "SetWorldMatrix"));
    EXPECT_EQ(0, std::count(m_Device->log.begin(), m_Device->log.end(), "SetMaterialProperties"));
}

TEST_F(LineRendererTest, LocalPointsGoThroughTheTransform)
{
    LineRenderer& line = NewLine();
    line.SetUseWorldSpace(false);
    Transform& transform = TransformOf(line);
    transform.SetLocalPosition(Vector3f(2, 0, 10));
    transform.SetLocalRotation(AxisAngleToQuaternionSafe(Vector3f(0, 0, 1), (float)M_PI / 2));
    transform.SetLocalScale(Vector3f(2, 3, 1));
    line.SetVertexCount(2);
    line.SetPosition(0, Vector3f(0, 0, 0));
    line.SetPosition(1, Vector3f(1, 1, 0));
    line.Render(0, PositionColorUV());
    // (1, 1, 0) scaled to (2, 3, 0), turned to (-3, 2, 0), moved to (-1, 2, 10); the camera
    // flips z.
    const std::vector<LineVertex> chunk = ChunkVertices();
    ASSERT_EQ(4u, chunk.size());
    // The two vertices lie at equal distances on either side of the point, so their mean removes
    // the width.
    const Vector3f middle = (chunk[2].position + chunk[3].position) * 0.5f;
    EXPECT_NEAR(-1.0f, middle.x, 1e-5f);
    EXPECT_NEAR(2.0f, middle.y, 1e-5f);
    EXPECT_NEAR(-10.0f, middle.z, 1e-5f);

    // The world box is the box around the transformed local box; no width is added.
    AABB world;
    // The local box runs from (0, 0, 0) to (1, 1, 0). The transform sends (x, y) to (2 - 3y, 2x),
    // so x spans -1 to 2 and y spans 0 to 2.
    line.GetWorldAABB(world);
    EXPECT_NEAR(-1.0f, world.CalculateMin().x, 1e-5f);
    EXPECT_NEAR(2.0f, world.CalculateMax().x, 1e-5f);
    EXPECT_NEAR(0.0f, world.CalculateMin().y, 1e-5f);
    EXPECT_NEAR(2.0f, world.CalculateMax().y, 1e-5f);
    EXPECT_NEAR(0.0f, world.GetExtent().z, 1e-5f);

    // In world space the same points are the world box.
    line.SetUseWorldSpace(true);
    line.GetWorldAABB(world);
    // The points are now used as they are, so the box from 0 to 1 in x and y has centre and extent
    // 0.5, and the transform no longer counts.
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.0f), world.GetCenter());
    EXPECT_EQ(Vector3f(0.5f, 0.5f, 0.0f), world.GetExtent());
}

TEST_F(LineRendererTest, NothingIsDrawnWithoutTwoPointsACameraOrAChunk)
{
    LineRenderer& line = NewLine();
    const TestDynamicVBO& vbo = m_Device->GetTestDynamicVBO();
    line.SetVertexCount(1);
    line.Render(0, PositionColorUV());
    EXPECT_EQ(0u, vbo.stride) << "no chunk is asked for";

    line.SetVertexCount(2);
    // Two points are enough to draw, so the missing camera is now the only reason to stop.
    GetRenderManager().SetCurrentCameraID(0);
    line.Render(0, PositionColorUV());
    EXPECT_EQ(0u, vbo.stride);

    // The camera is put back so that only the refused chunk can prevent the draw.
    GetRenderManager().SetCurrentCameraID(m_Camera->GetInstanceID());
    m_Device->GetTestDynamicVBO().refuseChunks = true;
    m_Device->log.clear();
    line.Render(0, PositionColorUV());
    EXPECT_EQ(0, vbo.draws);
    // Not even the world matrix is set, so a refused chunk leaves the device's state alone.
    EXPECT_TRUE(m_Device->log.empty());
    m_Device->GetTestDynamicVBO().refuseChunks = false;

    // Long lines take their scratch from the temporary allocator and draw the same way.
    line.SetVertexCount(400);
    // 400 points need 4800 bytes, well over what the scratch buffer keeps on the stack.
    for (int i = 0; i < 400; ++i)
        line.SetPosition(i, Vector3f((float)i, 0, 5));
    line.Render(0, PositionColorUV());
    EXPECT_EQ(800u, vbo.releasedVertices);
    // This is the first draw in the test, which also confirms that the earlier attempts made none.
    EXPECT_EQ(1, vbo.draws);
}

TEST_F(LineRendererTest, StoredFieldsRoundTripAndTheOldNameReads)
{
    LineRenderer& line = NewLine();
    TypeTree tree;
    BuildTypeTree(line, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    // The comparison steps back three names from the end, so there must be at least three.
    // Inherited fields come before them and are not listed here.
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"m_Positions", "m_Parameters", "m_UseWorldSpace"}),
              std::vector<std::string>(names.end() - 3, names.end()));

    line.SetVertexCount(3);
    line.SetPosition(2, Vector3f(4, 5, 6));
    line.SetWidth(2.0f, 3.0f);
    line.SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 1, 0, 0.5f));
    line.SetUseWorldSpace(false);
    {
        // Writer and reader must pass the same flag, or they would disagree on which fields the
        // bytes hold.
        const dynamic_array<UInt8> bytes = WriteStreamed<false>(line, kTransferSkipObjectLinks);
        LineRenderer& read = NewLine();
        const StreamedReadResult result =
            ReadStreamed<false>(read, bytes, bytes.size(), kTransferSkipObjectLinks);
        EXPECT_FALSE(result.failed);
        // The reader stops exactly at the end, so it left no bytes over and needed none beyond
        // them.
        EXPECT_EQ(bytes.size(), result.end);
        ASSERT_EQ(3, read.GetVertexCount());
        EXPECT_EQ(Vector3f(4, 5, 6), read.GetPositions()[2]);
        EXPECT_EQ(3.0f, read.GetParameters().endWidth);
        EXPECT_EQ(ColorRGBA32(0, 255, 0, 128), read.GetParameters().m_EndColor);
        EXPECT_FALSE(read.GetUseWorldSpace());
        // The end colour's bytes, then the flag's one byte, end the record.
        const UInt8* tail = bytes.data() + bytes.size() - 5;
        EXPECT_EQ(0, memcmp(tail, "\x00\xff\x00\x80\x00", 5));
    }

    // A stored count the bytes cannot hold is refused before anything is sized.
    {
        dynamic_array<UInt8> bytes = WriteStreamed<false>(line, kTransferSkipObjectLinks);
        // Counted back from the end: 1 byte for the flag, 16 for the parameters, 3 * 12 for the
        // points and 4 for the count itself, 57 in total.
        const size_t countAt = bytes.size() - (1 + 16 + 3 * 12 + 4);
        // At 12 bytes a point this count would ask for about 3.2 billion bytes, far more than the
        // record has.
        const SInt32 huge = 0x10000000;
        memcpy(&bytes[countAt], &huge, 4);
        LineRenderer& read = NewLine();
        s_Errors.clear();
        EXPECT_TRUE(ReadStreamed<false>(read, bytes, bytes.size(), kTransferSkipObjectLinks).failed);
        // The reading line still has its two default points, so the failed read did not resize the
        // array.
        EXPECT_EQ(2, read.GetVertexCount());
        EXPECT_FALSE(s_Errors.empty());
        s_Errors.clear();
    }

    // The other byte order swaps the widths as numbers and keeps the colour bytes as stored.
    LineParameters parameters = line.GetParameters();
    const dynamic_array<UInt8> swapped = WriteStreamed<true>(parameters);
    // Two widths of 4 bytes and two colours of 4 bytes.
    ASSERT_EQ(16u, swapped.size());
    EXPECT_EQ(0, memcmp(swapped.data(), "\x40\x00\x00\x00", 4)); // 2.0f, big-endian
    // Start colour (255, 0, 0, 255), then end colour (0, 255, 0, 128), in R, G, B, A order just as
    // without swapping.
    EXPECT_EQ(0, memcmp(swapped.data() + 8, "\xff\x00\x00\xff\x00\xff\x00\x80", 8));
    LineParameters back;
    EXPECT_FALSE(ReadStreamed<true>(back, swapped).failed);
    EXPECT_EQ(2.0f, back.startWidth);
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 128), back.m_EndColor);

    // A file that still calls the flag "m_WorldSpace" reads through the safe reader.
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(line, kTransferSkipObjectLinks);
    // Walks to the last child, which is the flag, and the check below confirms the name before it
    // is changed.
    TypeTreeIterator last = tree.Root().Children();
    while (!last.Next().IsNull())
        last = last.Next();
    ASSERT_EQ(std::string("m_UseWorldSpace"), std::string(last.Name()));
    // Only the description is renamed; the bytes stay the same. The safe reader goes by the names
    // in the tree, so it has to accept the old one.
    tree.AssignNameString(last, "m_WorldSpace");
    LineRenderer& safe = NewLine();
    // The default is true and the stored value false, so a name that was not recognised would
    // leave true behind.
    ASSERT_TRUE(safe.GetUseWorldSpace());
    ASSERT_TRUE(ReadSafe(safe, tree, bytes.data(), bytes.size(), kTransferSkipObjectLinks));
    EXPECT_FALSE(safe.GetUseWorldSpace());
    EXPECT_EQ(3, safe.GetVertexCount());
}
} // namespace
