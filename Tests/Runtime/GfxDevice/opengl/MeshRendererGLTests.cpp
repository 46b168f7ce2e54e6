/*
 * Draws meshes through MeshRenderer on the OpenGL device and checks single pixels of the result.
 * Each test fills a Mesh, wakes it, puts it on a game object through Show, calls Render and
 * compares colours with Expect. SetUp rebuilds the object system for each test and TearDown takes
 * it down again, so no objects carry over. Clip coordinates map to pixels as (c + 1) x 32, with y
 * growing upwards.
 */
#include "Runtime/Graphics/Mesh/MeshRenderer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <vector>

void InstallMeshClass();

namespace
{
struct MeshRendererGLPixel
{
    int x, y;
    UInt8 rgb[3];
};

// Mesh renderers on real game objects drawn by the OpenGL device with the flat 64 x 64 view; the
// pass reads positions and vertex colours.
class MeshRendererGLTest : public GLDeviceTestFixture
{
  protected:
    // The order matters: the object manager is replaced first, classes are registered before they
    // are initialized, and the game object message identifiers are set up before the handlers.
    void SetUp() override
    {
        GLDeviceTestFixture::SetUp();
        BaseObjectManager::StaticDestroy();
        BaseObjectManager::StaticInitialize();
        InstallMeshClass();
        RegisterAllClasses();
        Object::InitializeAllClasses();
        ManagerContextInitializeClasses();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        m_Channels.Bind(kShaderChannelVertex, 0);
        m_Channels.Bind(kShaderChannelColor, 1);
    }
    // Objects are unloaded while their classes and the object manager still exist. The manager
    // slots are then cleared, so that no pointer to an unloaded object is left for the next test.
    void TearDown() override
    {
        std::vector<Object*> alive;
        Object::FindObjectsOfType(0, &alive);
        for (Object* object : alive)
            UnloadObject(object);
        for (int slot = 0; slot < ManagerContext::kManagerCount; ++slot)
            SetManagerPtrInContext(slot, nullptr);
        Object::CleanupAllClasses();
        BaseObjectManager::StaticDestroy();
        GLDeviceTestFixture::TearDown();
    }
    // The caller does not free the mesh; TearDown unloads it with the other live objects. The cast
    // is unchecked, so the class ID passed to Produce must yield a Mesh.
    Mesh& NewMesh()
    {
        return *static_cast<Mesh*>(Object::Produce(43, 0, kMemBaseObject, kObjectCreationNormal));
    }
    // An axis-aligned square of corners (x0, y0)-(x1, y1) in clip space, appended as four vertices.
    static void AddSquare(std::vector<Vector3f>& positions, float x0, float y0, float x1, float y1)
    {
        // The corners run counter-clockwise from the lower left, so the indices 0, 1, 2 and 0, 2,
        // 3 cover the square with two triangles.
        positions.push_back(Vector3f(x0, y0, 0.0f));
        positions.push_back(Vector3f(x1, y0, 0.0f));
        positions.push_back(Vector3f(x1, y1, 0.0f));
        positions.push_back(Vector3f(x0, y1, 0.0f));
    }
    // The mesh goes to the MeshFilter, not to the renderer, so both components have to sit on the
    // same object. The final null ends the list of component names.
    MeshRenderer& Show(Mesh& mesh, int slots)
    {
        Orvex::GameObject& go = CreateGameObject("Shown", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        static_cast<MeshFilter*>(go.QueryComponentImplementation(MeshFilter::GetClassIDStatic()))
            ->SetSharedMesh(PPtr<Mesh>(&mesh));
        MeshRenderer& renderer =
            *static_cast<MeshRenderer*>(go.QueryComponentImplementation(MeshRenderer::GetClassIDStatic()));
        renderer.SetMaterialCount(slots);
        return renderer;
    }
    void Expect(const std::vector<MeshRendererGLPixel>& pixels)
    {
        const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
        for (const MeshRendererGLPixel& p : pixels)
        {
            // Four bytes per pixel, rows of 64: pixel (32, 32) starts at (32 x 64 + 32) x 4 =
            // 8320. The fourth byte, alpha, is not compared.
            const unsigned char* at = &read[((size_t)p.y * 64 + (size_t)p.x) * 4];
            EXPECT_EQ(p.rgb[0], at[0]) << p.x << "," << p.y;
            EXPECT_EQ(p.rgb[1], at[1]) << p.x << "," << p.y;
            EXPECT_EQ(p.rgb[2], at[2]) << p.x << "," << p.y;
        }
    }

    ChannelAssigns m_Channels;
};

TEST_F(MeshRendererGLTest, EachSlotDrawsItsSubmesh)
{
    // Submesh 0: the middle square in red; submesh 1: a square in the upper right in green.
    std::vector<Vector3f> positions;
    // This square covers pixels 16 to 47 on both axes. The next one runs from about 49.6 to 60.8,
    // so (56, 56) lies inside it and the two do not overlap.
    AddSquare(positions, -0.5f, -0.5f, 0.5f, 0.5f);
    AddSquare(positions, 0.55f, 0.55f, 0.9f, 0.9f);
    std::vector<ColorRGBA32> colors(8, ColorRGBA32(255, 0, 0, 255));
    for (int i = 4; i < 8; ++i)
        colors[(size_t)i] = ColorRGBA32(0, 255, 0, 255);
    Mesh& mesh = NewMesh();
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetColors(colors.data(), colors.size());
    // The count is raised before the indices are set, so that submesh 1 exists when its list
    // arrives.
    mesh.SetSubMeshCount(2);
    const UInt32 first[6] = {0, 1, 2, 0, 2, 3};
    // Indices count from the start of the shared vertex array, so the second square uses 4 to 7.
    const UInt32 second[6] = {4, 5, 6, 4, 6, 7};
    mesh.SetIndices(first, 6, 0, kPrimitiveTriangles);
    mesh.SetIndices(second, 6, 1, kPrimitiveTriangles);
    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    MeshRenderer& renderer = Show(mesh, 2);
    for (int slot = 0; slot < renderer.GetMaterialCount(); ++slot)
        renderer.Render(renderer.GetSubsetIndex(slot), m_Channels);
    Expect({{32, 32, {255, 0, 0}},
            {56, 56, {0, 255, 0}},
            {1, 1, {0, 0, 0}},
            {62, 1, {0, 0, 0}},
            {1, 62, {0, 0, 0}}});
}

// The drawn mesh is given no colours of its own, so blue at the centre can come only from the
// additional streams.
TEST_F(MeshRendererGLTest, AdditionalStreamsFeedTheVertexColours)
{
    std::vector<Vector3f> positions;
    AddSquare(positions, -0.5f, -0.5f, 0.5f, 0.5f);
    Mesh& mesh = NewMesh();
    mesh.SetVertices(positions.data(), positions.size());
    const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
    Mesh& colors = NewMesh();
    const std::vector<ColorRGBA32> blue(4, ColorRGBA32(0, 0, 255, 255));
    colors.SetColors(blue.data(), blue.size());
    // A colour-only mesh: the position channel the colours came with goes.
    colors.ResizeVertices(4, 1u << kShaderChannelColor);
    // The colours are written again because the resize above changed the channel layout.
    colors.SetColors(blue.data(), blue.size());
    colors.AwakeFromLoad(kAwakeFromLoadDefault);
    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    MeshRenderer& renderer = Show(mesh, 1);
    renderer.SetAdditionalVertexStreams(&colors);
    renderer.Render(0, m_Channels);
    Expect({{32, 32, {0, 0, 255}}, {1, 1, {0, 0, 0}}});
}

// Four quad indices have to cover the same area as two triangles.
TEST_F(MeshRendererGLTest, AQuadSubmeshDrawsAsItsTriangleRange)
{
    std::vector<Vector3f> positions;
    AddSquare(positions, -1.0f, -1.0f, 0.0f, 0.0f);
    Mesh& mesh = NewMesh();
    mesh.SetVertices(positions.data(), positions.size());
    const std::vector<ColorRGBA32> white(4, ColorRGBA32(255, 255, 255, 255));
    mesh.SetColors(white.data(), white.size());
    const UInt32 quad[4] = {0, 1, 2, 3};
    mesh.SetIndices(quad, 4, 0, kPrimitiveQuads);
    mesh.AwakeFromLoad(kAwakeFromLoadDefault);
    Show(mesh, 1).Render(0, m_Channels);
    // The square ends at pixel edge 32, so (31, 31) is the last pixel inside on the diagonal and
    // (40, 40) stays black.
    Expect({{10, 10, {255, 255, 255}}, {31, 31, {255, 255, 255}}, {40, 40, {0, 0, 0}}});
}
} // namespace
