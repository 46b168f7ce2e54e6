/*
 * Drives the DrawUtil helpers against a device that records what reaches it, so each draw can be
 * judged by its index ranges, matrices, vertex bytes and counts. SetUp installs that device and
 * fills a two-triangle mesh; a test calls a helper and then reads the recording fields or the
 * dynamic vertex buffer. Refused draws are judged by what is absent from those records and by the
 * messages in s_Errors. The device, the capabilities and the camera callback are global state, so
 * TearDown puts them back in a fixed order before the next test runs.
 */
#include "Runtime/Graphics/DrawUtil.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestUtility.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
class ViewDevice : public RecordingGfxDevice
{
  public:
    // Keeps the newest matrix for GetViewMatrix and also appends it to a history. The history lets
    // a test see a view that was set for the draw and replaced again before the helper returned.
    void SetViewMatrix(const Matrix4x4f& m) override
    {
        view = m;
        views.push_back(m);
    }
    const Matrix4x4f& GetViewMatrix() const override { return view; }
    void DrawNullGeometry(GfxPrimitiveType, int vertexCount, int instanceCount) override
    {
        // Vertices and instances are folded into one product, so 6 vertices in 2 instances are
        // recorded as 12.
        nullDraws.push_back(vertexCount * instanceCount);
    }
    Matrix4x4f view = Matrix4x4f::CreateIdentity();
    std::vector<Matrix4x4f> views;
    std::vector<int> nullDraws;
};

bool CameraAt7(Matrix4x4f& worldToCamera)
{
    // The 7 lands in row 2, column 3 of the matrix, where the camera test looks for it.
    worldToCamera.SetTranslate(Vector3f(0, 0, 7));
    return true;
}

class DrawUtilTest : public ErrorRecordingTest
{
  protected:
    void SetUp() override
    {
        ErrorRecordingTest::SetUp();
        m_Device = ORVEX_NEW(ViewDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        // Six vertices in two sub-meshes of one triangle each (indices 0-2 and 3-5).
        const float positions[18] = {};
        SetTestMeshVertices(m_Mesh, 1u << kShaderChannelVertex, positions, 6);
        const UInt16 indices[6] = {0, 1, 2, 3, 4, 5};
        m_Mesh.SetSubMeshCount(2);
        m_Mesh.SetIndices(indices, 3, 0, kPrimitiveTriangles);
        m_Mesh.SetIndices(indices + 3, 3, 1, kPrimitiveTriangles);
        m_Channels.Bind(kShaderChannelVertex, 0);
    }
    void TearDown() override
    {
        // The callback is held by DrawUtil itself and outlives the fixture, so it has to be
        // cleared for the next test.
        DrawUtil::SetCurrentCameraMatrixFunc(nullptr);
        // Has to come before DestroyGfxDevice, because the mesh's buffers belong to the device.
        // The m_Mesh reference is dead from here on.
        m_MeshHolder.reset(); // gives back the device buffers
        DestroyGfxDevice();
        gGraphicsCaps = GraphicsCaps();
        ErrorRecordingTest::TearDown();
    }
    // The first index byte of each range drawn since the last call.
    std::vector<UInt32> DrawnFirstBytes()
    {
        // Nothing is cleared here. Tests that draw several times and still expect a single entry
        // depend on the device keeping just the ranges of its latest draw.
        std::vector<UInt32> result;
        for (const DrawBuffersRange& range : m_Device->drawnRanges)
            result.push_back(range.firstIndexByte);
        return result;
    }

    ViewDevice* m_Device = nullptr;
    // Declared before m_Mesh, since members are initialised in declaration order and the reference
    // is bound to what this holder owns.
    TestMeshPtr m_MeshHolder = NewTestMesh();
    Mesh& m_Mesh = *m_MeshHolder;
    ChannelAssigns m_Channels;
};

TEST_F(DrawUtilTest, SubMeshIndicesPastTheLastDrawTheLast)
{
    // Index 1 is the real last sub-mesh; 5 and -1 lie outside the two and fall back to it. Its
    // range starts at byte 6, after three 16-bit indices.
    for (int index : {1, 5, -1})
    {
        DrawUtil::DrawMeshRaw(m_Channels, m_Mesh, index, 0);
        EXPECT_EQ(std::vector<UInt32>{6}, DrawnFirstBytes()) << index;
    }
    DrawUtil::DrawMeshRaw(m_Channels, m_Mesh, 0, 0);
    EXPECT_EQ(std::vector<UInt32>{0}, DrawnFirstBytes());
}

TEST_F(DrawUtilTest, DrawMeshDrawsAllSubMeshesInTheCameraViewAndRestoresTheMatrices)
{
    DrawUtil::SetCurrentCameraMatrixFunc(CameraAt7);
    // Written straight into the fields, so the view history stays empty and the two entries
    // expected later both come from DrawMesh: the camera's view, then the restored one.
    m_Device->view.SetTranslate(Vector3f(1, 2, 3));
    m_Device->world.SetTranslate(Vector3f(4, 5, 6));
    const Matrix4x4f view = m_Device->view, world = m_Device->world;
    m_Device->log.clear();
    // Here -1 asks for all sub-meshes, while DrawMeshRaw treats the same value as the last one.
    DrawUtil::DrawMesh(m_Channels, m_Mesh, Vector3f(9, 0, 0), Quaternionf::identity(), -1);
    int draws = 0;
    for (const std::string& entry : m_Device->log)
        draws += entry == "DrawBuffers";
    EXPECT_EQ(2, draws);
    ASSERT_EQ(2u, m_Device->views.size());
    EXPECT_EQ(7.0f, m_Device->views[0].Get(2, 3)); // the camera's view while drawing
    // A bytewise comparison, so the matrices must come back exactly and not merely recomputed to
    // nearly the same values.
    EXPECT_EQ(0, memcmp(&view, &m_Device->view, sizeof(view)));
    EXPECT_EQ(0, memcmp(&world, &m_Device->world, sizeof(world)));

    Matrix4x4f scaled;
    scaled.SetScale(Vector3f(2, 2, 2));
    DrawUtil::DrawMesh(m_Channels, m_Mesh, scaled, 0);
    EXPECT_EQ(std::vector<UInt32>{0}, DrawnFirstBytes());
}

TEST_F(DrawUtilTest, SpriteColourIsClampedBeforeTheByteConversion)
{
    // Clamping turns 2 into 1 and -1 into 0, giving 255 and 0; 0.5 * 255 = 127.5 rounds to 128.
    // Without the clamp the outer values would not fit a byte. Passing true swaps red and blue.
    const ColorRGBA32 bytes = DrawUtil::SpriteColorToBytes(ColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f), false);
    EXPECT_EQ(ColorRGBA32(255, 0, 128, 255), bytes);
    EXPECT_EQ(ColorRGBA32(128, 0, 255, 255),
              DrawUtil::SpriteColorToBytes(ColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f), true));

    Sprite sprite(kMemBaseObject, kObjectCreationNormal);
    DrawUtil::DrawSpriteRaw(m_Channels, sprite, ColorRGBAf(1, 1, 1, 1)); // no indices: nothing
    EXPECT_EQ(0, m_Device->GetTestDynamicVBO().draws);
    SpriteRenderData& data = sprite.GetWritableRenderData();
    data.vertices.resize_initialized(3);
    data.vertices[1].pos = Vector3f(1, 2, 3);
    data.vertices[1].uv = Vector2f(0.5f, 0.25f);
    const UInt16 indices[3] = {0, 1, 2};
    data.indices.assign(indices, indices + 3);
    DrawUtil::DrawSpriteRaw(m_Channels, sprite, ColorRGBAf(2.0f, -1.0f, 0.5f, 1.0f));
    // A reference, so the later check of draws sees the count as it stands after the refused draw.
    const TestDynamicVBO& vbo = m_Device->GetTestDynamicVBO();
    ASSERT_EQ(1, vbo.draws);
    ASSERT_EQ(24u, vbo.stride); // position, colour, uv
    // Steps over one 24-byte vertex to reach vertices[1]. Its position fills bytes 0-11, the
    // colour 12-15 and the uv the last 8.
    const UInt8* second = vbo.vertices.data() + 24;
    float position[3];
    memcpy(position, second, sizeof(position));
    EXPECT_EQ(2.0f, position[1]);
    EXPECT_EQ(std::vector<UInt8>(second + 12, second + 16), (std::vector<UInt8>{255, 0, 128, 255}));
    EXPECT_EQ(3u, vbo.releasedIndices);
    // Sprite data comes from files: an index past the vertices draws nothing.
    data.indices[2] = 3;
    DrawUtil::DrawSpriteRaw(m_Channels, sprite, ColorRGBAf(1, 1, 1, 1));
    EXPECT_EQ(1, vbo.draws);
    EXPECT_EQ(1u, s_Errors.size());
}

TEST_F(DrawUtilTest, TextMeshesAreCopiedWholeIntoTheDynamicBuffer)
{
    // With the position channel alone a vertex is three floats, hence the 12-byte stride.
    DrawUtil::DrawTextMeshRaw(m_Channels, m_Mesh, 1u << kShaderChannelVertex);
    const TestDynamicVBO& vbo = m_Device->GetTestDynamicVBO();
    ASSERT_EQ(1, vbo.draws);
    EXPECT_EQ(12u, vbo.stride);
    EXPECT_EQ(6u, vbo.releasedVertices);
    EXPECT_EQ(6u, vbo.releasedIndices); // every sub-mesh's indices
    // The second sub-mesh's last index arrives as 5: indices keep counting from the start of the
    // whole mesh.
    EXPECT_EQ(5, vbo.indices[5]);
    // A layout wider than the mesh's vertices reads nothing.
    DrawUtil::DrawTextMeshRaw(m_Channels, m_Mesh,
                              (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal));
    EXPECT_EQ(1, vbo.draws);
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(DrawUtilTest, ProceduralDrawsNeedInstancingForInstancesAndAValidIndirectBuffer)
{
    // A single instance is a plain draw and passes without the instancing capability; the
    // two-instance call after it is refused, so the list still holds one entry.
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 6, 1);
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 6, 2);
    EXPECT_EQ(std::vector<int>{6}, m_Device->nullDraws);
    gGraphicsCaps.hasInstancing = true;
    DrawUtil::DrawProcedural(kPrimitiveTriangles, 6, 2);
    EXPECT_EQ((std::vector<int>{6, 12}), m_Device->nullDraws);

    ComputeBuffer buffer(1, 16, 0);
    // Leaves an object that is not null yet has no device buffer, so it must be refused like the
    // null pointer below.
    buffer.UnloadFromGfxDevice();
    // Compute shaders are still off, so this call fails on the capability before the buffer
    // matters. With them on, the next two calls reach the buffer check and give the repeated
    // message.
    DrawUtil::DrawProceduralIndirect(kPrimitiveTriangles, &buffer, 0);
    gGraphicsCaps.hasComputeShaders = true;
    DrawUtil::DrawProceduralIndirect(kPrimitiveTriangles, &buffer, 0);
    DrawUtil::DrawProceduralIndirect(kPrimitiveTriangles, nullptr, 0);
    EXPECT_EQ((std::vector<std::string>{"Can't do instanced Graphics.DrawProcedural",
                                        "Can't do indirect Graphics.DrawProcedural",
                                        "Graphics.DrawProcedural with invalid buffer",
                                        "Graphics.DrawProcedural with invalid buffer"}),
              s_Errors);
}
} // namespace
