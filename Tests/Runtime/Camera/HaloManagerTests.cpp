/*
 * Checks how halos are listed, drawn and stored. A halo component that wakes gets an entry in the
 * manager's list, and the manager draws the list as one renderable in the camera's queue. The
 * drawing tests place halos on the view axis, render into a 64 x 64 window and read the centre
 * pixel back. The fixture puts the manager in its slot before any halo is made; some tests skip
 * the components and fill the list directly.
 */
#include "Runtime/Camera/HaloManager.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Tests/Runtime/Camera/FlareGLFixture.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <GL/glew.h>

namespace
{
// The scene's halo manager in its slot, woken; the falloff a white texture so that pixels show
// the vertex colours as they are.
class HaloGLTest : public FlareGLTest
{
  protected:
    // The base set-up has to come first: it registers the texture class and the built-in halo
    // shader that the manager and the falloff texture rely on.
    void SetUp() override
    {
        FlareGLTest::SetUp();
        m_Manager = &Produce<HaloManager>();
        SetManagerPtrInContext(ManagerContext::kHaloManager, m_Manager);
        m_Manager->AwakeFromLoad(kAwakeFromLoadManagersLoaded);
        Glintwork::FastPropertyName falloff;
        falloff.Init("_HaloFalloff");
        Glintwork::g_SharedPassContext->m_Properties.SetTexture(falloff, &NewWhiteTexture());
    }
    // Components are numbered in the order of the names given to CreateGameObject, Transform 0 and
    // Halo 1, and the casts rely on that. Layer, position, colour and size are all set before the
    // halo is woken.
    static Halo& NewHalo(const Vector3f& position, const ColorRGBA32& color, float size, int layer = 0)
    {
        Orvex::GameObject& go = CreateGameObject("Halo", "Transform", "Halo", nullptr);
        go.SetLayer(layer);
        static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(position);
        Halo& halo = static_cast<Halo&>(go.GetComponentAtIndex(1));
        halo.SetColor(color);
        halo.SetSize(size);
        halo.AwakeFromLoad(kAwakeFromLoadDefault);
        return halo;
    }
    HaloManager* m_Manager = nullptr;
};

TEST_F(HaloGLTest, HandlesFollowTheLastEntryAndDeletionKeepsTheOrder)
{
    HaloManager& manager = *m_Manager;
    // Handles start at 1, which leaves 0 for a halo without an entry.
    EXPECT_EQ(1, manager.AddHalo());
    EXPECT_EQ(2, manager.AddHalo());
    EXPECT_EQ(3, manager.AddHalo());
    const HaloManager::Halo& added = manager.GetHalos()[0];
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 255), added.color);
    EXPECT_EQ(1.0f, added.size);
    EXPECT_EQ(1u, added.layers);
    manager.DeleteHalo(3);
    // A new handle is the last entry's plus one. With 3 deleted the last is 2, so 3 is given
    // again. With 2 then deleted the list is 1, 3 and the next is 4: the gap is not filled, and
    // counting the entries would have given 3 a second time.
    EXPECT_EQ(3, manager.AddHalo());
    manager.DeleteHalo(2);
    EXPECT_EQ(4, manager.AddHalo());
    std::vector<int> handles;
    for (const HaloManager::Halo& halo : manager.GetHalos())
        handles.push_back(halo.handle);
    EXPECT_EQ((std::vector<int>{1, 3, 4}), handles);
    // Deleting or updating a handle that is not in the list changes nothing; three entries remain.
    manager.DeleteHalo(7);
    manager.UpdateHalo(7, Vector3f(1.0f, 1.0f, 1.0f), ColorRGBA32(1, 2, 3, 4), 2.0f, 8u);
    EXPECT_EQ(3u, manager.GetHalos().size());

    // The renderable sits at queue 3000 once, until the manager's cleanup.
    const RenderManager::Renderables& renderables = GetRenderManager().GetRenderables();
    ASSERT_EQ(1u, renderables.count(3000));
    EXPECT_EQ(static_cast<Renderable*>(m_Manager), renderables.find(3000)->second);
    m_Manager->MainThreadCleanup();
    EXPECT_EQ(0u, renderables.count(3000));
}

TEST_F(HaloGLTest, AHaloFadesInBetweenOneAndTwoSizesOfDepth)
{
    Camera& camera = NewFlareCamera();
    // The fade is depth / size - 1, held between 0 and 1 and scaled to k in 0 to 255. At depth 7.5
    // and size 5 it is 0.5, so k = 128 and 200 becomes floor(200 * 129 / 256) = 100. From depth 10
    // on, k = 255 leaves the colour unchanged.
    struct Case
    {
        float depth;
        UInt8 expected[3]; // of (200, 100, 50): x -> floor(x (k + 1) / 256)
    } cases[] = {
        {7.5f, {100, 50, 25}}, // k = 128
        {5.0f, {0, 0, 0}},     // k = 0
        {4.9f, {0, 0, 0}},     // nearer than its size: not drawn
        {10.0f, {200, 100, 50}}, {30.0f, {200, 100, 50}},
    };
    for (const Case& c : cases)
    {
        Halo& halo = NewHalo(Vector3f(0.0f, 0.0f, c.depth), ColorRGBA32(200, 100, 50, 255), 5.0f);
        ASSERT_NE(0, halo.GetHandle());
        camera.Render();
        const std::vector<unsigned char> image = gltest::ReadPixels(64, 64);
        const unsigned char* centre = At(image, 32, 32);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(c.expected[channel], centre[channel], 1) << c.depth << " channel " << channel;
        // Destroying the object takes its entry out of the list; otherwise the halos of earlier
        // cases would still be drawn over the same pixel.
        DestroyObjectHighLevel(&halo.GetGameObject(), true);
    }
    EXPECT_TRUE(m_Manager->GetHalos().empty());
}

TEST_F(HaloGLTest, LayersOutsideTheCullingMaskAndReplacementShadersDrawNothing)
{
    Camera& camera = NewFlareCamera();
    // Every layer but 8, the one the halo is on. The halo is pure green, so the checks read
    // channel 1.
    camera.SetCullingMask(~(1u << 8));
    Halo& halo = NewHalo(Vector3f(0.0f, 0.0f, 20.0f), ColorRGBA32(0, 255, 0, 255), 1.0f, 8);
    EXPECT_EQ(1u << 8, m_Manager->GetHalos()[0].layers);
    camera.Render();
    EXPECT_EQ(0, At(gltest::ReadPixels(64, 64), 32, 32)[1]);
    // The layer let in, it draws; and a halo layer on the camera changes nothing.
    camera.SetCullingMask(~0u);
    camera.Render();
    ASSERT_NE(nullptr, AddComponent(camera.GetGameObject(), "HaloLayer", nullptr));
    camera.Render();
    EXPECT_EQ(255, At(gltest::ReadPixels(64, 64), 32, 32)[1]);
    // It follows its transform.
    halo.GetGameObject().QueryComponentTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -20.0f));
    camera.Render();
    EXPECT_EQ(0, At(gltest::ReadPixels(64, 64), 32, 32)[1]);

    // Under the camera's projection and viewport: a replacement pass draws no halo, the plain
    // pass does.
    halo.GetGameObject().QueryComponentTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 20.0f));
    // RenderRenderable is called directly here, without Camera::Render, so the projection,
    // viewport, current camera and cleared target must be set by hand.
    GetGfxDevice().SetProjectionMatrix(camera.GetProjectionMatrix());
    GetGfxDevice().SetViewport(RectT<int>(0, 0, 64, 64));
    CullResults results;
    results.replacementShader = &Produce<Shader>();
    GetRenderManager().SetCurrentCamera(&camera);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    m_Manager->RenderRenderable(results, *Glintwork::g_SharedPassContext);
    EXPECT_EQ(0, At(gltest::ReadPixels(64, 64), 32, 32)[1]);
    // Nothing but the replacement shader changes between the two calls, so the drawn halo shows
    // that the black pixel before did not come from the set-up.
    results.replacementShader = nullptr;
    m_Manager->RenderRenderable(results, *Glintwork::g_SharedPassContext);
    EXPECT_EQ(255, At(gltest::ReadPixels(64, 64), 32, 32)[1]);
    GetRenderManager().SetCurrentCameraID(0);
}

TEST_F(HaloGLTest, OnlyTheFirst3120HalosOfAFrameAreConsidered)
{
    Camera& camera = NewFlareCamera();
    // 3,120 behind the camera, then one in front: past the cap, it is not drawn.
    for (int i = 0; i < 3121; ++i)
    {
        // The list starts empty, so the handles run from 1 to 3121 and the halo in front is the
        // last entry, at index 3120.
        const int handle = m_Manager->AddHalo();
        m_Manager->UpdateHalo(handle, Vector3f(0.0f, 0.0f, i < 3120 ? -20.0f : 20.0f),
                              ColorRGBA32(0, 255, 0, 255), 1.0f, 1u);
    }
    camera.Render();
    EXPECT_EQ(0, At(gltest::ReadPixels(64, 64), 32, 32)[1]);
    // Entries behind the camera count towards the cap as well. Deleting the first one moves the
    // halo in front to index 3119, the last that is considered.
    m_Manager->DeleteHalo(1);
    camera.Render();
    EXPECT_EQ(255, At(gltest::ReadPixels(64, 64), 32, 32)[1]);
}

TEST_F(HaloGLTest, TheStoredHaloKeepsItsColourBytesInStreamOrder)
{
    Halo& halo = Produce<Halo>();
    halo.Reset();
    EXPECT_EQ(ColorRGBA32(128, 128, 128, 255), halo.GetColor());
    EXPECT_EQ(5.0f, halo.GetSize());
    halo.SetColor(ColorRGBA32(1, 2, 3, 4));
    // Game object (0, 0), enabled and aligned, "rgba", size 5.
    const UInt8 kLittle[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0xA0, 0x40};
    const dynamic_array<UInt8> little = WriteStreamed<false>(halo);
    ASSERT_EQ(sizeof(kLittle), little.size());
    EXPECT_EQ(0, memcmp(kLittle, little.data(), sizeof(kLittle)));
    const dynamic_array<UInt8> big = WriteStreamed<true>(halo);
    ASSERT_EQ(sizeof(kLittle), big.size());
    // The colour is stored as four single bytes, so both byte orders write it alike at offset 16,
    // after 12 bytes of game object and 4 of enabled flag and padding. The integers and the float
    // around it do get swapped, so only these four bytes are compared.
    EXPECT_EQ(0, memcmp(kLittle + 16, big.data() + 16, 4));
    // Both readers, either byte order, give the bytes back as they were.
    Halo& plain = Produce<Halo>();
    ASSERT_FALSE(ReadStreamed<true>(plain, big).failed);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), plain.GetColor());
    EXPECT_EQ(5.0f, plain.GetSize());
    TypeTree tree;
    BuildTypeTree(halo, tree);
    Halo& safe = Produce<Halo>();
    // This reader finds the fields through the type tree, which must describe the layout the bytes
    // were written in; here it is built from the same halo.
    ASSERT_TRUE(ReadSafe(safe, tree, little.data(), little.size()));
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), safe.GetColor());
}
} // namespace
