/*
 * Checks a projector first by its numbers and then by its picture. The first part covers defaults,
 * stored bytes, range checks, reading of old data, the matrices handed to shaders and the render
 * queue under which the render manager holds it. The second part renders a white floor from above
 * with a projector over it and reads pixels back. Both parts rely on one rule: the queue is taken
 * from the material when the projector is added, so a material set later counts only after
 * switching the projector off and on.
 */
#include "Runtime/Camera/Projector.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <algorithm>
#include <cstring>

namespace
{
class ProjectorTest : public RegisteredClassesTest
{
  protected:
    // Same order as in the light tests: message identifiers, class initialisation, message
    // handlers. Game objects are created only after all three.
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
    }
    static Projector& NewProjector()
    {
        Orvex::GameObject& go = CreateGameObject("Projector", "Transform", "Projector", nullptr);
        return static_cast<Projector&>(go.GetComponentAtIndex(1));
    }
    // The queue the render manager holds the projector at; -1 when it holds none.
    static int QueueOf(const Projector& projector)
    {
        // The manager lists Renderable pointers under their queue, so the projector is compared
        // through that base class.
        for (const auto& entry : GetRenderManager().GetRenderables())
            if (entry.second == static_cast<const Renderable*>(&projector))
                return entry.first;
        return -1;
    }
};

// A projector as version 1 stored it: the old orthographic names, a 16-layer bit field.
struct OldBitField
{
    UInt32 bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Marks the field as the old 16-layer form. The reader needs this version to know that the
        // upper half has to be filled in.
        transfer.SetVersion(1);
        transfer.Transfer(bits, "m_Bits");
    }
};
struct ProjectorV1
{
    bool ortho = true;
    float orthoSize = 3.0f;
    // Bits 0 and 5, both in the lower 16.
    OldBitField layers = {0x21u};
    static const char* GetTypeString() { return "Projector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ortho, "m_IsOrthoGraphic");
        // Pads after the one-byte bool, so the float that follows starts on a four-byte boundary.
        transfer.Align();
        transfer.Transfer(orthoSize, "m_OrthoGraphicSize");
        transfer.Transfer(layers, "m_IgnoreLayers");
    }
};
} // namespace

TEST_F(ProjectorTest, ResetValuesAndTheirStoredBytes)
{
    Projector& projector = NewProjector();
    // Moves one value off its default, so that Reset has something to undo.
    projector.SetNearClipPlane(3.0f);
    projector.Reset();
    EXPECT_EQ(0.1f, projector.GetNearClipPlane());
    EXPECT_EQ(100.0f, projector.GetFarClipPlane());
    EXPECT_EQ(60.0f, projector.GetFieldOfView());
    EXPECT_EQ(1.0f, projector.GetAspectRatio());
    EXPECT_FALSE(projector.GetOrthographic());
    EXPECT_EQ(10.0f, projector.GetOrthographicSize());
    EXPECT_EQ(0u, projector.GetIgnoreLayers());
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(projector);
    const UInt8 expected[] = {0xcd, 0xcc, 0xcc, 0x3d, 0x00, 0x00, 0xc8, 0x42,
                              0x00, 0x00, 0x70, 0x42, 0x00, 0x00, 0x80, 0x3f};
    // The bytes are searched for and not read at a fixed offset, so the test pins the order of
    // these fields but not what is stored ahead of them.
    const UInt8* found = std::search(bytes.begin(), bytes.end(), expected, expected + sizeof(expected));
    ASSERT_NE(bytes.end(), found);
    // Orthographic false, aligned, then the size 10.
    const UInt8 rest[] = {0, 0, 0, 0, 0x00, 0x00, 0x20, 0x41};
    // Must follow the first block directly; a field added between the two would fail here.
    EXPECT_EQ(0, std::memcmp(found + sizeof(expected), rest, sizeof(rest)));
}

TEST_F(ProjectorTest, CheckConsistencyKeepsThePlanesApartAndTheAnglesOffZero)
{
    struct Case
    {
        bool ortho;
        float nearIn, farIn, fovIn;
        float nearOut, farOut, fovOut;
    };
    // Orthographic: planes closer than 0.01 are pushed apart on the side where far already lies,
    // so 5 and 5 give 5.01, while 5 and 4.995 give 4.99. Far may lie below near, so 5 and 2 stay.
    // Perspective: near is at least 0.01 and far at least 0.01 beyond it, so 0 and 0.005 become
    // 0.01 and 0.02. An angle too close to 0 becomes 1e-8 with its sign kept: -1e-9 gives -1e-8.
    const Case cases[] = {
        {true, 5.0f, 5.0f, 60.0f, 5.0f, 5.01f, 60.0f},
        {true, 5.0f, 4.995f, 60.0f, 5.0f, 4.99f, 60.0f},
        {true, 5.0f, 2.0f, 60.0f, 5.0f, 2.0f, 60.0f},
        {false, 0.0f, 0.005f, 0.0f, 0.01f, 0.02f, 1e-8f},
        {false, 1.0f, 50.0f, -1e-9f, 1.0f, 50.0f, -1e-8f},
    };
    for (const Case& c : cases)
    {
        Projector& projector = NewProjector();
        projector.SetOrthographic(c.ortho);
        projector.SetNearClipPlane(c.nearIn);
        projector.SetFarClipPlane(c.farIn);
        projector.SetFieldOfView(c.fovIn);
        projector.SetAspectRatio(0.0f);
        projector.CheckConsistency();
        EXPECT_FLOAT_EQ(c.nearOut, projector.GetNearClipPlane()) << c.nearIn << " " << c.farIn;
        EXPECT_FLOAT_EQ(c.farOut, projector.GetFarClipPlane()) << c.nearIn << " " << c.farIn;
        EXPECT_FLOAT_EQ(c.fovOut, projector.GetFieldOfView());
        // An aspect ratio of 0 becomes 1e-8 in the same way, so neither value can be exactly 0 in
        // a division.
        EXPECT_FLOAT_EQ(1e-8f, projector.GetAspectRatio());
    }
}

TEST_F(ProjectorTest, OlderDataTakesTheOldNamesAndWidensTheLayerField)
{
    ProjectorV1 old;
    TypeTree tree;
    BuildTypeTree(old, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
    Projector& projector = NewProjector();
    ASSERT_TRUE(ReadSafe(projector, tree, bytes.data(), bytes.size()));
    // The old names still find their fields. The defaults are false and 10, so true and 3 must
    // have come from the stored data.
    EXPECT_TRUE(projector.GetOrthographic());
    EXPECT_EQ(3.0f, projector.GetOrthographicSize());
    // The lower half keeps 0x0021 and the upper 16 bits are all set: layers the old field could
    // not name count as ignored.
    EXPECT_EQ(0xFFFF0021u, projector.GetIgnoreLayers());
}

TEST_F(ProjectorTest, TheDistanceAndClipMatricesMeasureAlongTheAxis)
{
    Projector& projector = NewProjector();
    static_cast<Transform&>(projector.GetGameObject().GetComponentAtIndex(0)).SetLocalPosition(Vector3f(1, 2, 3));
    ProjectorRenderSettings settings;
    projector.SetupProjectorSettings(nullptr, settings);
    // The projector stands at (1, 2, 3) and looks along z, so this point lies 20 units ahead on
    // its axis.
    const Vector3f onAxis(1.0f, 2.0f, 23.0f);
    // Distance over the far plane: 20 / 100 = 0.2.
    EXPECT_NEAR(0.2f, settings.distanceMatrix.MultiplyPoint3(onAxis).x, 1e-6f);
    // Measured from the near plane: (20 - 0.1) / (100 - 0.1) = 19.9 / 99.9, about 0.1992. It is 0
    // at the near plane and 1 at the far plane.
    EXPECT_NEAR(0.1991992f, settings.clipMatrix.MultiplyPoint3(onAxis).x, 1e-6f);
    // The axis lands in the middle of the projected texture.
    Vector3f uv;
    ASSERT_TRUE(settings.projectorMatrix.PerspectiveMultiplyPoint3(onAxis, uv));
    EXPECT_NEAR(0.5f, uv.x, 1e-5f);
    EXPECT_NEAR(0.5f, uv.y, 1e-5f);
    // The first argument was null, so there are no passes to draw, yet the matrices are filled in.
    EXPECT_EQ(0, settings.passCount);
}

TEST_F(ProjectorTest, TheQueueComesFromTheMaterialWhenAdded)
{
    struct Case
    {
        int materialQueue; // -1: no material
        int expected;
    };
    // Without a material the queue is 2501, and a material queue of 2000 is moved there too. It is
    // not a lower limit, since 1000 is kept just as 3000 is.
    const Case cases[] = {{-1, 2501}, {2000, 2501}, {3000, 3000}, {1000, 1000}};
    for (const Case& c : cases)
    {
        Projector& projector = NewProjector();
        if (c.materialQueue >= 0)
        {
            Orvex::Material& material =
                *static_cast<Orvex::Material*>(ProduceNew(Orvex::Material::GetClassIDStatic()));
            material.SetCustomRenderQueue(c.materialQueue);
            projector.SetMaterial(&material);
            // SetMaterial alone leaves the projector under its old queue. Disabling removes it
            // from the manager and enabling adds it again with the material's queue.
            projector.SetEnabled(false);
            projector.SetEnabled(true);
        }
        EXPECT_EQ(c.expected, QueueOf(projector)) << c.materialQueue;
        projector.SetEnabled(false);
        EXPECT_EQ(-1, QueueOf(projector));
    }
}

#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
// White where nothing is projected; (1, 0.5, 0.5) multiplied in inside the projector's frustum.
const char kProjectedShader[] =
    "Shader \"Test/Projected\" {\n"
    "  SubShader { Tags { \"Queue\"=\"Transparent\" }\n"
    "    Pass { ZWrite Off Blend DstColor Zero Offset -1, -1\n"
    "      Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec4 uv;\n"
    "varying float clip;\n"
    "#ifdef VERTEX\n"
    "uniform mat4 _Projector;\n"
    "uniform mat4 _ProjectorClip;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " uv = _Projector * gl_Vertex; clip = (_ProjectorClip * gl_Vertex).x; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() {\n"
    "  vec2 p = uv.xy / uv.w;\n"
    "  bool inside = p.x >= 0.0 && p.x <= 1.0 && p.y >= 0.0 && p.y <= 1.0 && clip >= 0.0 && clip <= 1.0;\n"
    "  gl_FragColor = inside ? vec4(1.0, 0.5, 0.5, 1.0) : vec4(1.0);\n"
    "}\n"
    "#endif\n"
    "\" } } } }\n"
    "}\n";
// Draws one fixed colour without lighting, so floor pixels read exactly 255 wherever nothing is
// projected.
const char kWhiteShader[] = "Shader \"Test/White\" { SubShader { Pass { Color (1,1,1,1) } } }";

class ProjectorGLTest : public CameraSceneGLTest
{
  protected:
    // Looking straight down over 4 x 4 units at a white floor, through the forward path.
    Camera& NewScene()
    {
        Camera& camera = NewCamera(Vector3f(0.0f, 5.0f, 0.0f));
        // A quarter turn about x, which points the camera's forward axis straight down.
        static_cast<Transform&>(camera.GetGameObject().GetComponentAtIndex(0))
            .SetLocalRotation(Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f));
        camera.SetOrthographic(true);
        // Half the height of the view: 2 gives 4 units over 64 pixels, the 16 pixels a unit that
        // FloorPixel counts with.
        camera.SetOrthographicSize(2.0f);
        camera.SetFar(20.0f);
        camera.SetClearFlags(Camera::kSolidColor);
        // Black, so a pixel that misses the floor cannot be taken for unlit white floor.
        camera.SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
        camera.SetRenderingPath(1);
        m_Floor = &NewQuadFacingUp();
        return camera;
    }
    MeshRenderer& NewQuadFacingUp()
    {
        Mesh& mesh = Produce<Mesh>();
        // 6 x 6 units, more than the 4 x 4 in view, so the floor fills the image. The corners run
        // clockwise seen from above, which makes the upper side the front.
        const Vector3f positions[4] = {Vector3f(-3, 0, -3), Vector3f(-3, 0, 3), Vector3f(3, 0, 3), Vector3f(3, 0, -3)};
        mesh.SetVertices(positions, 4);
        const UInt32 indices[6] = {0, 1, 2, 0, 2, 3};
        mesh.SetIndices(indices, 6, 0, kPrimitiveTriangles);
        mesh.AwakeFromLoad(kAwakeFromLoadDefault);
        Orvex::GameObject& go = CreateGameObject("Floor", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        // Index 1 is the MeshFilter and 2 the MeshRenderer, following the order of the names
        // above.
        static_cast<MeshFilter&>(go.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(&mesh));
        MeshRenderer& renderer = static_cast<MeshRenderer&>(go.GetComponentAtIndex(2));
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(PPtr<Orvex::Material>(&NewMaterial(kWhiteShader)), 0);
        return renderer;
    }
    Orvex::Material& NewMaterial(const char* text)
    {
        Shader& shader = Produce<Shader>();
        shader.SetScript(text);
        Orvex::Material& material = Produce<Orvex::Material>();
        material.SetShaderPPtr(PPtr<Shader>(&shader));
        return material;
    }
    // Orthographic, half a unit across, two units above the floor at (1, 2, 1), looking down.
    Projector& NewProjector()
    {
        Orvex::GameObject& go = CreateGameObject("Projector", "Transform", "Projector", nullptr);
        Transform& transform = static_cast<Transform&>(go.GetComponentAtIndex(0));
        transform.SetLocalPosition(Vector3f(1.0f, 2.0f, 1.0f));
        transform.SetLocalRotation(Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f));
        Projector& projector = static_cast<Projector&>(go.GetComponentAtIndex(1));
        projector.SetOrthographic(true);
        // Half the height again, so the projection covers 0.75 to 1.25 in x and z around the
        // projector.
        projector.SetOrthographicSize(0.25f);
        projector.SetFarClipPlane(10.0f);
        projector.SetMaterial(&NewMaterial(kProjectedShader));
        // Adds the projector again after its material was set, so that it is held under the
        // shader's Transparent queue and drawn after the floor.
        projector.SetEnabled(false);
        projector.SetEnabled(true);
        return projector;
    }
    // Pixel of the world point (x, 0, z): 16 pixels a unit, x to the right, z up the image.
    static std::vector<int> FloorPixel(float x, float z)
    {
        const std::vector<unsigned char> read = gltest::ReadPixels(64, 64);
        // World -2 is pixel 0, so x = 1 gives (1 + 2) × 16 = 48. Coordinates must stay below 2, as
        // 2 itself gives 64, outside the row.
        const int px = (int)((x + 2.0f) * 16.0f), py = (int)((z + 2.0f) * 16.0f);
        // Four bytes a pixel, rows one after another; the alpha byte is left out of the result.
        const unsigned char* at = &read[((size_t)py * 64 + (size_t)px) * 4];
        return {at[0], at[1], at[2]};
    }
    MeshRenderer* m_Floor = nullptr;
};

TEST_F(ProjectorGLTest, TheMaterialLandsOnReceiversInsideTheFrustumOnly)
{
    Camera& camera = NewScene();
    Projector& projector = NewProjector();
    camera.Render();
    // The blend multiplies the floor by the shader's colour: 255 × 0.5 = 127.5, which reads back
    // as 128.
    EXPECT_EQ((std::vector<int>{255, 128, 128}), FloorPixel(1.0f, 1.0f)) << "under the projector";
    // 1.4 lies past the edge at 1.25, so the shader returns white there and the multiplication
    // changes nothing.
    EXPECT_EQ((std::vector<int>{255, 255, 255}), FloorPixel(1.4f, 1.0f)) << "beside its frustum";
    EXPECT_EQ((std::vector<int>{255, 255, 255}), FloorPixel(-1.0f, -1.0f));

    // Ignored layers, shaders that ignore projectors and a camera that leaves the projector's
    // layer out receive nothing.
    m_Floor->GetGameObject().SetLayer(3);
    // The floor's layer is now 3, the one bit set here. It stays on layer 3 for the checks that
    // follow.
    projector.SetIgnoreLayers(1u << 3);
    camera.Render();
    EXPECT_EQ((std::vector<int>{255, 255, 255}), FloorPixel(1.0f, 1.0f)) << "ignored layer";
    // Each setting is put back before the next is tried, so a white pixel has only one possible
    // cause.
    projector.SetIgnoreLayers(0);
    // Leaves out only the projector's layer. The floor is still drawn because it was moved to
    // layer 3; on a shared layer it would vanish and the pixel would be black.
    camera.SetCullingMask(~(1u << projector.GetGameObject().GetLayer()));
    camera.Render();
    EXPECT_EQ((std::vector<int>{255, 255, 255}), FloorPixel(1.0f, 1.0f)) << "camera without the layer";
    camera.SetCullingMask(0xFFFFFFFFu);
    // The new material draws the same white, so the IgnoreProjector tag is the only difference
    // that matters here.
    m_Floor->SetMaterial(
        PPtr<Orvex::Material>(&NewMaterial("Shader \"Test/Unprojected\" { SubShader { Tags { \"IgnoreProjector\"=\"True\" }"
                                           " Pass { Color (1,1,1,1) } } }")),
        0);
    camera.Render();
    EXPECT_EQ((std::vector<int>{255, 255, 255}), FloorPixel(1.0f, 1.0f)) << "shader ignores projectors";
}
} // namespace
