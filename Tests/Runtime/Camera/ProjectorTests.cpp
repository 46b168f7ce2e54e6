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
        transfer.SetVersion(1);
        transfer.Transfer(bits, "m_Bits");
    }
};
struct ProjectorV1
{
    bool ortho = true;
    float orthoSize = 3.0f;
    OldBitField layers = {0x21u};
    static const char* GetTypeString() { return "Projector"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ortho, "m_IsOrthoGraphic");
        transfer.Align();
        transfer.Transfer(orthoSize, "m_OrthoGraphicSize");
        transfer.Transfer(layers, "m_IgnoreLayers");
    }
};
} // namespace

TEST_F(ProjectorTest, ResetValuesAndTheirStoredBytes)
{
    Projector& projector = NewProjector();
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
    const UInt8* found = std::search(bytes.begin(), bytes.end(), expected, expected + sizeof(expected));
    ASSERT_NE(bytes.end(), found);
    // Orthographic false, aligned, then the size 10.
    const UInt8 rest[] = {0, 0, 0, 0, 0x00, 0x00, 0x20, 0x41};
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
    EXPECT_TRUE(projector.GetOrthographic());
    EXPECT_EQ(3.0f, projector.GetOrthographicSize());
    EXPECT_EQ(0xFFFF0021u, projector.GetIgnoreLayers());
}

TEST_F(ProjectorTest, TheDistanceAndClipMatricesMeasureAlongTheAxis)
{
    Projector& projector = NewProjector();
    static_cast<Transform&>(projector.GetGameObject().GetComponentAtIndex(0)).SetLocalPosition(Vector3f(1, 2, 3));
    ProjectorRenderSettings settings;
    projector.SetupProjectorSettings(nullptr, settings);
    const Vector3f onAxis(1.0f, 2.0f, 23.0f);
    EXPECT_NEAR(0.2f, settings.distanceMatrix.MultiplyPoint3(onAxis).x, 1e-6f);
    EXPECT_NEAR(0.1991992f, settings.clipMatrix.MultiplyPoint3(onAxis).x, 1e-6f);
    // The axis lands in the middle of the projected texture.
    Vector3f uv;
    ASSERT_TRUE(settings.projectorMatrix.PerspectiveMultiplyPoint3(onAxis, uv));
    EXPECT_NEAR(0.5f, uv.x, 1e-5f);
    EXPECT_NEAR(0.5f, uv.y, 1e-5f);
    EXPECT_EQ(0, settings.passCount);
}

TEST_F(ProjectorTest, TheQueueComesFromTheMaterialWhenAdded)
{
    struct Case
    {
        int materialQueue; // -1: no material
        int expected;
    };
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
            projector.SetEnabled(false);
            projector.SetEnabled(true);
        }
        EXPECT_EQ(c.expected, QueueOf(projector)) << c.materialQueue;
        projector.SetEnabled(false);
        EXPECT_EQ(-1, QueueOf(projector));
    }
}
