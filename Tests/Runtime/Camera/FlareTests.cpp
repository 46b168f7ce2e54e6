#include "Runtime/Camera/Flare.h"

#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Camera/FlareGLFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cmath>

namespace
{
// The ignored layers as version 1 of the bit field stored them, alone in a lens flare.
struct OldMask
{
    UInt32 bits = 0x21;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(bits, "m_Bits");
    }
};
struct OldLensFlare
{
    OldMask mask;
    static const char* GetTypeString() { return "LensFlare"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(mask, "m_IgnoreLayers");
    }
};

TEST_F(FlareGLTest, SlotsAreReusedLowestFirstAndCamerasStartAtZero)
{
    // Without the shader there is no material; with it, one of the engine's own.
    Object* mapper = GetManagerPtrFromContext(ManagerContext::kScriptMapper);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, nullptr);
    EXPECT_EQ(nullptr, FlareManager::GetFlareMaterial());
    EXPECT_EQ(nullptr, HaloManager::GetHaloMaterial());
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    ASSERT_NE(nullptr, FlareManager::GetFlareMaterial());
    EXPECT_EQ(61, FlareManager::GetFlareMaterial()->GetHideFlags());
    EXPECT_EQ(61, HaloManager::GetHaloMaterial()->GetHideFlags());
    EXPECT_EQ(FlareManager::GetFlareMaterial(), FlareManager::GetFlareMaterial());

    Camera& camera = NewFlareCamera();
    FlareManager& manager = FlareManager::Get();
    // The manager is the process's: slots freed by earlier tests come first.
    const int a = manager.AddFlare();
    std::vector<int> taken;
    while (taken.empty() || taken.back() < (int)manager.GetFlares().size() - 1)
        taken.push_back(manager.AddFlare());
    const int b = manager.AddFlare();
    ASSERT_EQ((int)manager.GetFlares().size() - 1, b);
    const FlareManager::Visibilities* values = manager.GetVisibilities(camera);
    ASSERT_NE(nullptr, values);
    EXPECT_EQ(manager.GetFlares().size(), values->size());
    // A new slot ignores every layer and fades at 3 until its owner writes it.
    EXPECT_EQ(0xFFFFFFFFu, manager.GetFlares()[(size_t)b].ignoredLayers);
    EXPECT_EQ(3.0f, manager.GetFlares()[(size_t)b].fadeSpeed);
    for (int slot : taken)
        manager.DeleteFlare(slot);
    manager.DeleteFlare(a);
    EXPECT_EQ(a, manager.AddFlare());
    EXPECT_EQ(0.0f, (*manager.GetVisibilities(camera))[(size_t)a]);
    manager.DeleteFlare(a);
    manager.DeleteFlare(b);

    // Two flare layers register the camera once; the first removed unregisters it.
    Orvex::GameObject& go = camera.GetGameObject();
    // Added as a stored scene may hold it: adding by name refuses a second one.
    FlareLayer* second = &Produce<FlareLayer>();
    Orvex::GameObject::AddComponentInternal(go, *second);
    second->AwakeFromLoad(kAwakeFromLoadDefault);
    FlareLayer* first = go.QueryComponent<FlareLayer>();
    ASSERT_NE(first, second);
    first->SetEnabled(false);
    EXPECT_EQ(nullptr, manager.GetVisibilities(camera));
    second->SetEnabled(false);
    EXPECT_EQ(nullptr, manager.GetVisibilities(camera));
    first->SetEnabled(true);
    EXPECT_NE(nullptr, manager.GetVisibilities(camera));
}

TEST_F(FlareGLTest, VisibilityFadesInByTheFrameTimeAndOutAtHalfRate)
{
    Camera& camera = NewFlareCamera();
    ScriptedRaycast raycast;
    SetRaycastInterface(&raycast);
    LensFlare& lens = NewLensFlare(Vector3f(0.0f, 0.0f, 5.0f), nullptr);
    lens.SetIgnoreLayers(6);
    lens.SetFadeSpeed(3.0f);
    // Fade speed 3 at 60 frames a second: full in 20 frames.
    Step(camera, 19);
    EXPECT_LT(Visibility(camera, lens), 1.0f);
    Step(camera, 1);
    EXPECT_NEAR(1.0f, Visibility(camera, lens), 1e-5f);
    Step(camera, 1);
    EXPECT_EQ(1.0f, Visibility(camera, lens));
    // The ray from the camera to the source, over their distance, masked by what is not ignored.
    EXPECT_EQ(~6, raycast.lastMask);
    EXPECT_FLOAT_EQ(5.0f, raycast.lastDistance);
    EXPECT_FLOAT_EQ(1.0f, raycast.lastRay.m_Direction.z);
    // Occluded: out again at half the rate, in 40 frames.
    raycast.hits = true;
    Step(camera, 39);
    EXPECT_GT(Visibility(camera, lens), 0.0f);
    Step(camera, 1);
    EXPECT_NEAR(0.0f, Visibility(camera, lens), 1e-5f);
    Step(camera, 1);
    EXPECT_EQ(0.0f, Visibility(camera, lens));
    // Outside play each step is the whole fade speed.
    raycast.hits = false;
    SetIsWorldPlaying(false);
    Step(camera, 1);
    EXPECT_EQ(1.0f, Visibility(camera, lens));
}

TEST_F(FlareGLTest, OnlySourcesStrictlyInsideTheViewAndBeforeTheFarPlaneAreTargets)
{
    // An orthographic camera of size 1 over the square window: viewport x is 0 and 1 at x = -1, 1.
    Camera& camera = NewFlareCamera();
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(1.0f);
    struct Case
    {
        Vector3f position;
        bool visible; // fades in from 0
    } cases[] = {
        {Vector3f(0.0f, 0.0f, 5.0f), true},    {Vector3f(-1.0f, 0.0f, 5.0f), false},
        {Vector3f(1.0f, 0.0f, 5.0f), false},   {Vector3f(0.0f, 1.0f, 5.0f), false},
        {Vector3f(0.0f, 0.0f, 150.0f), false}, {Vector3f(0.999f, 0.0f, 5.0f), true},
    };
    for (const Case& c : cases)
    {
        LensFlare& lens = NewLensFlare(c.position, nullptr);
        Step(camera, 1);
        EXPECT_EQ(c.visible, Visibility(camera, lens) > 0.0f) << c.position.x << " " << c.position.z;
        DestroyObjectHighLevel(&lens.GetGameObject(), true);
    }
    EXPECT_FLOAT_EQ(0.0f, camera.WorldToViewportPoint(Vector3f(-1.0f, 0.0f, 5.0f)).x);
}

TEST_F(FlareGLTest, ADirectionalSourceIsTestedAndCastTowardsTheLight)
{
    Camera& camera = NewFlareCamera();
    ScriptedRaycast raycast;
    SetRaycastInterface(&raycast);
    // Facing -z, the light is ahead of the camera (+z), where the flare is drawn.
    LensFlare& lens = NewLensFlare(Vector3f(0.0f, 0.0f, 0.0f), nullptr);
    lens.GetGameObject().QueryComponentTransform()->SetLocalRotation(Quaternionf(0.0f, 1.0f, 0.0f, 0.0f));
    lens.SetDirectional(true);
    lens.SetBrightness(1.0f);
    Step(camera, 30);
    EXPECT_EQ(1.0f, Visibility(camera, lens));
    EXPECT_EQ(10000.0f, raycast.lastDistance);
    EXPECT_NEAR(1.0f, raycast.lastRay.m_Direction.z, 1e-5f);
    // Turned to shine from 60 degrees to the left, outside the view, it fades out.
    lens.GetGameObject().QueryComponentTransform()->SetLocalRotation(
        Quaternionf(0.0f, 0.8660254f, 0.0f, 0.5f));
    Step(camera, 40);
    EXPECT_NEAR(0.0f, Visibility(camera, lens), 1e-5f);
}

TEST_F(FlareGLTest, ImageCellsOfEachLayout)
{
    const Vector2f half(0.125f, 0.0625f);
    struct Case
    {
        int layout;
        UInt32 image;
        float uMin, uMax, vMin, vMax;
    } cases[] = {
        {0, 0, 0.125f, 0.875f, 0.0625f, 0.4375f},
        {0, 4, 0.625f, 0.875f, 0.8125f, 0.9375f}, // k 3: column 1, row 1
        {1, 0, 0.0f, 0.875f, 0.0f, 0.4375f},      // inset at the far edges only
        {1, 2, 0.0f, 0.375f, 0.75f, 0.9375f},
        {1, 10, 0.875f, 0.875f, 0.9375f, 0.9375f}, // k 7: column 1, row 3 of the small ones
        {3, 3, 0.625f, 0.875f, 0.5625f, 0.9375f},  // a 2 x 2 grid
        {2, 0, 0.125f, 0.875f, 0.0625f, 0.9375f},  // one cell: the whole texture
        {2, 5, 0.125f, 0.875f, 5.0625f, 5.9375f},
    };
    for (const Case& c : cases)
    {
        float uMin, uMax, vMin, vMax;
        Flare::GetImageCell(c.layout, c.image, half, uMin, uMax, vMin, vMax);
        EXPECT_FLOAT_EQ(c.uMin, uMin) << c.layout << " " << c.image;
        EXPECT_FLOAT_EQ(c.uMax, uMax) << c.layout << " " << c.image;
        EXPECT_FLOAT_EQ(c.vMin, vMin) << c.layout << " " << c.image;
        EXPECT_FLOAT_EQ(c.vMax, vMax) << c.layout << " " << c.image;
    }
}

TEST_F(FlareGLTest, ElementsAreDrawnAlongTheLineThroughTheCentre)
{
    Camera& camera = NewFlareCamera();
    Texture2D& texture = NewWhiteTexture();
    // The source up and to the left: viewport (0.25, 0.75) at depth 10 under 60 degrees.
    const float half = 10.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    const Vector3f source(-0.5f * half, 0.5f * half, 10.0f);
    struct Case
    {
        float position;
        int x, y; // lit pixel, y from the bottom
    } cases[] = {{0.0f, 16, 48}, {1.0f, 32, 32}, {2.0f, 48, 16}};
    Flare* first = nullptr;
    for (const Case& c : cases)
    {
        // Size 10: a square of 2 units at depth 10, 11 pixels across.
        Flare& flare = NewFlare(texture, c.position, 10.0f);
        first = first != nullptr ? first : &flare;
        LensFlare& lens = NewLensFlare(source, &flare);
        lens.SetFadeSpeed(1000000.0f);
        // Half the brightness: an element without light colour and fade still dims with it.
        lens.SetBrightness(0.5f);
        camera.Render();
        const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(128, At(pixels, c.x, c.y)[channel], 1) << c.position;
        for (const Case& other : cases)
        {
            if (other.position != c.position)
            {
                EXPECT_EQ(0, At(pixels, other.x, other.y)[0]) << c.position << " at " << other.position;
            }
        }
        DestroyObjectHighLevel(&lens.GetGameObject(), true);
    }
    // The half-texel inset of the 4 x 4 texture, computed on the first draw.
    EXPECT_FLOAT_EQ(0.125f, first->GetCachedHalfTexel().x);
}

TEST_F(FlareGLTest, AFlareTooLargeForOneChunkAndACameraWithoutLayerDrawNothing)
{
    Camera& camera = NewFlareCamera();
    Texture2D& texture = NewWhiteTexture();
    Flare& flare = NewFlare(texture, 1.0f, 50.0f);
    LensFlare& lens = NewLensFlare(Vector3f(0.0f, 0.0f, 10.0f), &flare);
    lens.SetFadeSpeed(1000000.0f);
    camera.Render();
    EXPECT_EQ(255, At(gltest::ReadPixels(64, 64), 32, 32)[0]);
    // 16,384 elements: 65,536 vertices, one more than a chunk holds.
    flare.GetElements().resize(16384, flare.GetElements()[0]);
    camera.Render();
    EXPECT_EQ(0, At(gltest::ReadPixels(64, 64), 32, 32)[0]);
    // Back to one element, but the camera's flare layer off.
    flare.GetElements().resize(1);
    camera.GetGameObject().QueryComponent<FlareLayer>()->SetEnabled(false);
    camera.Render();
    EXPECT_EQ(0, At(gltest::ReadPixels(64, 64), 32, 32)[0]);
}

TEST_F(FlareGLTest, StoredFormsAndTheSafeReadOfAVersionOneMask)
{
    Flare& flare = Produce<Flare>();
    flare.Reset();
    flare.GetElements()[0].m_ImageIndex = 2;
    const dynamic_array<UInt8> flareBytes = WriteStreamed<false>(flare);
    const UInt8 kFlare[] = {0, 0, 0,    0,                                        // name
                            0, 0, 0,    0,    0, 0, 0,    0,    0, 0, 0,    0,    // texture
                            0, 0, 0,    0,                                        // layout
                            1, 0, 0,    0,                                        // elements
                            2, 0, 0,    0,    0, 0, 0,    0,    0, 0, 0,    0x3F, // image, position, size
                            0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F,
                            0, 0, 0,    0,    1, 0, 1,    1, // light colour, rotate, zoom, fade
                            1};
    ASSERT_EQ(sizeof(kFlare), flareBytes.size());
    EXPECT_EQ(0, memcmp(kFlare, flareBytes.data(), sizeof(kFlare)));
    Flare& back = Produce<Flare>();
    ASSERT_FALSE(ReadStreamed<false>(back, flareBytes).failed);
    back.AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_EQ(1u, back.GetElements().size());
    EXPECT_EQ(2u, back.GetElements()[0].m_ImageIndex);
    EXPECT_EQ(-1.0f, back.GetCachedHalfTexel().x);

    LensFlare& lens = Produce<LensFlare>();
    lens.Reset();
    const dynamic_array<UInt8> lensBytes = WriteStreamed<false>(lens);
    const UInt8 kLens[] = {0, 0, 0,    0,    0, 0, 0,    0,    0, 0, 0,    0, // game object
                           1, 0, 0,    0,                                     // enabled, aligned
                           0, 0, 0,    0,    0, 0, 0,    0,    0, 0, 0,    0, // flare
                           0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F, 0, 0, 0x80, 0x3F,
                           0, 0, 0,    0,    0, 0, 0x80, 0x3F, 0, 0, 0x40, 0x40, // brightness, fade
                           6, 0, 0,    0,                                        // ignored layers
                           0};
    ASSERT_EQ(sizeof(kLens), lensBytes.size());
    EXPECT_EQ(0, memcmp(kLens, lensBytes.data(), sizeof(kLens)));

    // A version-1 mask with bit 5 stood for the upper layers too.
    OldLensFlare old;
    TypeTree tree;
    BuildTypeTree(old, tree);
    const dynamic_array<UInt8> oldBytes = WriteStreamed<false>(old);
    LensFlare& fromOld = Produce<LensFlare>();
    fromOld.Reset();
    ASSERT_TRUE(ReadSafe(fromOld, tree, oldBytes.data(), oldBytes.size()));
    EXPECT_EQ(0xFFFF0021u, fromOld.GetIgnoreLayers());
}
} // namespace
