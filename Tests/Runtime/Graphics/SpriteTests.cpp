/*
 * Checks how a sprite turns a texture rectangle, a pivot and a pixels-per-unit scale into
 * vertices, indices, UVs and bounds, and how that mesh is stored, overridden, outlined and cleaned
 * up. A typical test makes a texture and a sprite, calls Initialize and reads the render data.
 * Positions are there at once, while the quad's UVs wait for AwakeFromLoad or CalculateUVs. Tests
 * whose shape depends on opaque pixels first write alpha into the texture. Logged failures gather
 * in s_Errors, so tests that expect a message clear the list first or know that it is still empty.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Polygon2D.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Waits are recorded; the next fence is always 41.
class FenceDevice : public RecordingGfxDevice
{
  public:
    UInt32 GetNextCPUFence() override { return 41; }
    void WaitOnCPUFence(UInt32 fence) override { waited.push_back(fence); }
    std::vector<UInt32> waited;
};

// Graphics caps and the graphics device are global state, so whatever SetUp replaces here TearDown
// has to undo, or later tests would run with this fixture's values.
class SpriteTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        InstallTexture2DClass();
        RegisteredClassesTest::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        // A copy by value, taken before the two overrides below, so that TearDown can restore the
        // whole struct with one assignment.
        m_SavedCaps = gGraphicsCaps;
        gGraphicsCaps.npot = 2;
        // Well above the largest texture made here, 640 x 640, so no test depends on the limit of
        // the machine it runs on.
        gGraphicsCaps.maxTextureSize = 4096;
        // The typed pointer is kept beside the global device so that tests can read the recorded
        // waits. TearDown ends the device through DestroyGfxDevice, so the fixture must not delete
        // m_Device itself.
        m_Device = ORVEX_NEW(FenceDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        DestroyGfxDevice();
        gGraphicsCaps = m_SavedCaps;
        RegisteredClassesTest::TearDown();
        g_RegisterClassTexture2D = nullptr;
    }
    static Sprite& NewSprite()
    {
        return *static_cast<Sprite*>(
            Object::Produce(Sprite::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    }
    // A failed InitTexture is reported but does not stop the caller: EXPECT_TRUE records the
    // failure and the texture is returned all the same.
    static Texture2D& NewTexture(int width, int height)
    {
        Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, 0));
        return *texture;
    }
    // Compares positions in order, so the expected list also fixes which corner has which index.
    // ASSERT_EQ on the size keeps the loop in range, but it leaves only this helper; the calling
    // test goes on.
    static void ExpectVertices(const Sprite& sprite, const std::vector<Vector2f>& expected)
    {
        const SpriteRenderData& data = sprite.GetRenderData();
        ASSERT_EQ(expected.size(), data.vertices.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_FLOAT_EQ(expected[i].x, data.vertices[i].pos.x) << i;
            EXPECT_FLOAT_EQ(expected[i].y, data.vertices[i].pos.y) << i;
            EXPECT_EQ(0.0f, data.vertices[i].pos.z) << i;
        }
    }

    FenceDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
};

TEST_F(SpriteTest, AQuadSurroundsThePivotAndItsUVsMapTheRectIntoTheTexture)
{
    Texture2D& texture = NewTexture(128, 64);
    Sprite& sprite = NewSprite();
    sprite.Initialize(&texture, Rectf(0, 0, 100, 50), Vector2f(0.5f, 0.5f), 100.0f, 0,
                      kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0));
    EXPECT_EQ(Vector2f(0, 0), sprite.m_Offset);
    // 100 x 50 pixels at 100 pixels per unit make 1 x 0.5 units, centred on the pivot. The order
    // is upper left, upper right, lower left, lower right; later checks of vertices[3] rely on it
    // being the lower right corner.
    ExpectVertices(sprite, {Vector2f(-0.5f, 0.25f), Vector2f(0.5f, 0.25f), Vector2f(-0.5f, -0.25f),
                            Vector2f(0.5f, -0.25f)});
    const SpriteRenderData& data = sprite.GetRenderData();
    // The two triangles share the diagonal from vertex 1 to vertex 2.
    EXPECT_EQ((std::vector<UInt16>{0, 1, 2, 2, 1, 3}),
              std::vector<UInt16>(data.indices.begin(), data.indices.end()));
    const AABB bounds = sprite.GetBounds(Vector2f(0, 0));
    EXPECT_EQ(Vector3f(0, 0, 0), bounds.GetCenter());
    // The box has a depth extent of 0.1 although every vertex lies at z = 0.
    EXPECT_EQ(Vector3f(0.5f, 0.25f, 0.1f), bounds.GetExtent());
    EXPECT_EQ(0u, data.settingsRaw & kSpriteSettingMeshType);
    EXPECT_FALSE(sprite.CanAccessFromScript());

    // UVs wait for the wake-up, then map the corners to the rect's corners in the texture.
    EXPECT_EQ(Vector2f(0, 0), data.vertices[0].uv);
    sprite.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_FLOAT_EQ(0.0f, data.vertices[0].uv.x);
    // Vertex 0 is the upper left corner, so its v is the rect's top edge, 50 of 64 texels. V grows
    // upwards, and the lower right corner below gets v = 0.
    EXPECT_FLOAT_EQ(50.0f / 64.0f, data.vertices[0].uv.y);
    EXPECT_FLOAT_EQ(100.0f / 128.0f, data.vertices[3].uv.x);
    EXPECT_FLOAT_EQ(0.0f, data.vertices[3].uv.y);
    EXPECT_EQ(Vector4f(0, 0, 100.0f / 128.0f, 50.0f / 64.0f), sprite.GetOuterUVs());
    EXPECT_EQ(Vector4f(0, 0, 0, 0), sprite.GetPadding());

    // A pivot at the corner: the offset is half the rect, the pivot (0, 0) again, the box moved.
    Sprite& corner = NewSprite();
    corner.Initialize(&texture, Rectf(10, 20, 100, 50), Vector2f(0, 0), 100.0f, 0, kSpriteMeshTypeFullRect,
                      Vector4f(0, 0, 0, 0));
    // The offset is in pixels and measured from the rect's centre: (0 - 0.5) * 100 = -50 and (0 -
    // 0.5) * 50 = -25.
    EXPECT_EQ(Vector2f(-50, -25), corner.m_Offset);
    EXPECT_EQ(Vector2f(0, 0), corner.GetPivot());
    EXPECT_EQ(Vector3f(0.5f, 0.25f, 0.0f), corner.GetBounds(Vector2f(0, 0)).GetCenter());
    ExpectVertices(corner, {Vector2f(0, 0.5f), Vector2f(1, 0.5f), Vector2f(0, 0), Vector2f(1, 0)});
    // Scale and shift from units to texels, as x scale, x shift, y scale, y shift. The shift is
    // the pivot's place in the texture, here (10, 20), so the right edge at x = 1 lands on texel 1
    // * 100 + 10 = 110.
    EXPECT_EQ(Vector4f(100, 10 + 50 - 50, 100, 20 + 25 - 25), corner.GetRenderData().uvTransform);
}

// One short side is enough: 31 pixels of width give the quad although the height is 64, while the
// 32-pixel rects further down do get a tight mesh. The requested type is still stored in the
// settings.
TEST_F(SpriteTest, ASmallTightRequestGetsTheQuadButRecordsTheTightType)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& sprite = NewSprite();
    sprite.GetWritableRenderData().settingsRaw = kSpriteSettingPacked; // other bits are kept
    sprite.Initialize(&texture, Rectf(0, 0, 31, 64), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshTypeTight,
                      Vector4f(0, 0, 0, 0));
    EXPECT_EQ(4u, sprite.GetRenderData().vertices.size());
    EXPECT_EQ(kSpriteSettingPacked | kSpriteSettingMeshType, sprite.GetRenderData().settingsRaw);
    // Follows the recorded mesh type, not the geometry: this is a quad as well, yet the full-rect
    // quad above answers false.
    EXPECT_TRUE(sprite.CanAccessFromScript());
    EXPECT_EQ(Rectf(0, 0, 31, 64).width, sprite.GetRenderData().textureRect.width);
}

TEST_F(SpriteTest, UVsWithoutATextureAndAfterAReload)
{
    Sprite& sprite = NewSprite();
    sprite.Initialize(nullptr, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshTypeFullRect,
                      Vector4f(0, 0, 0, 0));
    sprite.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_TRUE(sprite.GetRenderData().uvDirty); // nothing to compute from
    EXPECT_EQ(Vector4f(0, 0, 1, 1), sprite.GetOuterUVs());
    EXPECT_EQ(Vector4f(0, 0, 1, 1), sprite.GetInnerUVs());

    Texture2D& texture = NewTexture(64, 32);
    // Assigning the texture does not compute anything by itself; the explicit CalculateUVs call
    // does, and it clears the dirty flag.
    sprite.GetWritableRenderData().texture = PPtr<Texture2D>(texture.GetInstanceID());
    sprite.GetWritableRenderData().CalculateUVs(false);
    EXPECT_FALSE(sprite.GetRenderData().uvDirty);
    // Vertex 3 is at the rect's right edge: 32 of 64 texels.
    EXPECT_FLOAT_EQ(0.5f, sprite.GetRenderData().vertices[3].uv.x);
    // Textures reloaded: every sprite recomputes at its next use.
    Sprite::ReloadAll();
    EXPECT_TRUE(sprite.GetRenderData().uvDirty);
}

// Borders are ordered left, bottom, right, top and are counted from the untrimmed rect. What
// trimming already took off a side must be subtracted from that side's border before it is applied
// to the texture rect.
TEST_F(SpriteTest, InnerUVsUseTheDataSizeAndBordersShrinkByTheTrimmedMargins)
{
    Texture2D& texture = NewTexture(100, 50);
    Sprite& sprite = NewSprite();
    sprite.Initialize(&texture, Rectf(0, 0, 40, 20), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshTypeFullRect,
                      Vector4f(4, 2, 6, 3));
    SpriteRenderData& data = sprite.GetWritableRenderData();
    // As if trimmed: 2 pixels off the left and bottom, 1 off the right and top.
    data.textureRect = Rectf(2, 2, 37, 17);
    data.textureRectOffset = Vector2f(2, 2);
    const Vector4f inner = sprite.GetInnerUVs();
    // Left: the texture rect starts at 2 and the border of 4 has lost 2 to trimming, so 2 + (4 -
    // 2) = 4 texels of 100.
    EXPECT_FLOAT_EQ(4.0f / 100.0f, inner.x);
    EXPECT_FLOAT_EQ(2.0f / 50.0f, inner.y);
    // Right: the texture rect ends at 2 + 37 = 39, and 6 - 1 = 5 of the border remain, giving 34
    // texels of 100.
    EXPECT_FLOAT_EQ((39.0f - (6.0f - 1.0f)) / 100.0f, inner.z);
    EXPECT_FLOAT_EQ((19.0f - (3.0f - 1.0f)) / 50.0f, inner.w);
    // Padding is the trimmed margin per side. The right one is 40 - 2 - 37 = 1 and the top one 20
    // - 2 - 17 = 1.
    EXPECT_EQ(Vector4f(2, 2, 1, 1), sprite.GetPadding());
    // Borders narrower than the margins reach past the texture rect.
    sprite.m_Border = Vector4f(1, 0, 0, 0);
    // The difference goes negative and is not clamped: 2 + (1 - 2) = 1 on the left, and 39 - (0 -
    // 1) = 40 on the right, which is the untrimmed edge again.
    EXPECT_FLOAT_EQ(1.0f / 100.0f, sprite.GetInnerUVs().x);
    EXPECT_FLOAT_EQ(40.0f / 100.0f, sprite.GetInnerUVs().z);
}

TEST_F(SpriteTest, GeometryOverridesAreCheckedInOrderAndChangeNothingOnFailure)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& sprite = NewSprite();
    sprite.Initialize(&texture, Rectf(0, 0, 32, 16), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshTypeTight,
                      Vector4f(0, 0, 0, 0));
    // One more than the limit. The second case drops the last element to sit exactly on 65535, so
    // the pair pins the boundary.
    const std::vector<Vector2f> big(65536, Vector2f(1, 1));
    const std::vector<UInt16> triangle = {0, 1, 2};
    struct Case
    {
        std::vector<Vector2f> vertices;
        std::vector<UInt16> indices;
        const char* error; // null: accepted
    };
    // The cases run on one sprite, so an accepted one sets the mesh that the next rejected one
    // must leave alone. The three rejections after the 65535-vertex case therefore have to keep
    // 65535 vertices. Positions are pixels within the 32 x 16 rect: its edges count as inside, but
    // -0.0001 is already outside.
    const Case cases[] = {
        {big, triangle, "A sprite mesh may not have more than 65535 vertices."},
        {std::vector<Vector2f>(big.begin(), big.end() - 1), triangle, nullptr},
        {{Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)}, {0, 1, 2, 0}, "must be a multiple of 3."},
        {{Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)}, {0, 1, 3}, "IndexCount: 3, VertexCount: 3."},
        {{Vector2f(-0.0001f, 0), Vector2f(1, 0), Vector2f(0, 1)},
         triangle,
         "outside of the Sprite rectangle: (32.000000, 16.000000)."},
        {{Vector2f(0, 0), Vector2f(32, 0), Vector2f(32, 16.5f)}, triangle, "outside of the Sprite rectangle"},
        {{Vector2f(0, 0), Vector2f(32, 0), Vector2f(32, 16)}, triangle, nullptr}, // on the edges
        {{}, {}, nullptr},
    };
    for (const Case& c : cases)
    {
        s_Errors.clear();
        const size_t before = sprite.GetRenderData().vertices.size();
        const bool accepted =
            sprite.OverrideGeometry(c.vertices.data(), c.vertices.size(), c.indices.data(), c.indices.size());
        // Capped so that the label stays short for the huge mesh; the accepted cases read as 4, 3
        // and 0.
        const size_t shown = c.vertices.size() > 4 ? 4 : c.vertices.size();
        const std::string label = c.error != nullptr ? c.error : "accepted " + std::to_string(shown);
        EXPECT_EQ(c.error == nullptr, accepted) << label;
        if (c.error != nullptr)
        {
            // Exactly one message, so a rejected call stops at its first failed check.
            ASSERT_EQ(1u, s_Errors.size()) << label;
            EXPECT_NE(std::string::npos, s_Errors[0].find(c.error)) << s_Errors[0];
            EXPECT_EQ(before, sprite.GetRenderData().vertices.size()) << label;
        }
        else
        {
            EXPECT_TRUE(s_Errors.empty()) << label;
            EXPECT_EQ(c.vertices.size(), sprite.GetRenderData().vertices.size()) << label;
            EXPECT_EQ(c.indices.size(), sprite.GetRenderData().indices.size()) << label;
        }
    }

    // Pixels from the rect's corner become units about the pivot, with UVs at once.
    const Vector2f corners[3] = {Vector2f(0, 0), Vector2f(32, 0), Vector2f(16, 16)};
    ASSERT_TRUE(sprite.OverrideGeometry(corners, 3, triangle.data(), 3));
    // The pivot is at pixel (16, 8), so (0, 0) becomes ((0 - 16) / 100, (0 - 8) / 100) = (-0.16,
    // -0.08).
    ExpectVertices(sprite, {Vector2f(-0.16f, -0.08f), Vector2f(0.16f, -0.08f), Vector2f(0.0f, 0.08f)});
    EXPECT_FLOAT_EQ(0.5f, sprite.GetRenderData().vertices[1].uv.x);
    // Vertex 2 is at pixel row 16 of a texture 64 high. No AwakeFromLoad comes between the
    // override and this check.
    EXPECT_FLOAT_EQ(0.25f, sprite.GetRenderData().vertices[2].uv.y);
    // Bounds stay the rect's.
    EXPECT_EQ(Vector3f(0.16f, 0.08f, 0.1f), sprite.GetBounds(Vector2f(0, 0)).GetExtent());
}

TEST_F(SpriteTest, TheStoredFormRoundTripsAndALoadedMeshOutOfRangeIsEmptied)
{
    Texture2D& texture = NewTexture(64, 64);
    Sprite& sprite = NewSprite();
    sprite.SetName("Tile");
    sprite.Initialize(&texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 100.0f, 3, kSpriteMeshTypeFullRect,
                      Vector4f(1, 2, 3, 4));

    dynamic_array<UInt8, 16> bytes;
    WriteObjectToVector(sprite, &bytes);
    // Name (4 + 4 aligned), rect 16, offset 8, border 16, ppu 4, extrude 4, texture 4 + 8,
    // 4 vertices (4 + 48), 6 indices (4 + 12) padded, texture rect 16, offset 8, settings 4, uv
    // transform 16.
    ASSERT_EQ(8u + 16 + 8 + 16 + 4 + 4 + 12 + 52 + 16 + 16 + 8 + 4 + 16, bytes.size());
    float stored = 0.0f;
    // Byte 72: 68 bytes of fields before the vertices, then the 4-byte vertex count.
    memcpy(&stored, &bytes[8 + 16 + 8 + 16 + 4 + 4 + 12 + 4], 4); // vertex 0's x: no UV follows
    EXPECT_FLOAT_EQ(-0.16f, stored);
    UInt32 extrude = 0;
    memcpy(&extrude, &bytes[8 + 16 + 8 + 16 + 4], 4);
    EXPECT_EQ(3u, extrude);

    Sprite& copy = NewSprite();
    ReadObjectFromVector(&copy, bytes);
    copy.AwakeFromLoad(kAwakeFromLoadDefault);
    EXPECT_STREQ("Tile", copy.GetName());
    EXPECT_EQ(Vector4f(1, 2, 3, 4), copy.m_Border);
    EXPECT_EQ(texture.GetInstanceID(), copy.GetRenderData().texture.GetInstanceID());
    EXPECT_EQ(sprite.GetRenderData().uvTransform, copy.GetRenderData().uvTransform);
    ASSERT_EQ(4u, copy.GetRenderData().vertices.size());
    EXPECT_FLOAT_EQ(0.5f, copy.GetRenderData().vertices[3].uv.x); // computed at wake-up
    // Also guarantees that the single error counted at the end comes from the damaged copy, since
    // the list is not cleared in between.
    EXPECT_TRUE(s_Errors.empty());

    // An index past the vertices would be read out of range by the render thread.
    const size_t indexAt = 8 + 16 + 8 + 16 + 4 + 4 + 12 + 52 + 4;
    // Written over the first index, at byte 124, just after the 4-byte index count. With 4
    // vertices the highest valid index is 3. The counts stay intact, so the data still reads
    // normally and only the index value is bad.
    const UInt16 nine = 9;
    memcpy(&bytes[indexAt], &nine, 2);
    Sprite& broken = NewSprite();
    ReadObjectFromVector(&broken, bytes);
    broken.AwakeFromLoad(kAwakeFromLoadDefault);
    // The whole mesh is dropped, vertices included, rather than the one bad triangle.
    EXPECT_TRUE(broken.GetRenderData().vertices.empty());
    EXPECT_TRUE(broken.GetRenderData().indices.empty());
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_NE(std::string::npos, s_Errors[0].find("IndexCount: 6, VertexCount: 4."));
}

TEST_F(SpriteTest, CleanupWaitsOnTheRecordedFenceOnlyWhenTheRenderThreadUsedTheMesh)
{
    // No fence was ever recorded for this sprite, so cleanup must not touch the device's wait
    // list.
    Sprite& idle = NewSprite();
    idle.MainThreadCleanup();
    EXPECT_TRUE(m_Device->waited.empty());

    Sprite& drawn = NewSprite();
    drawn.RecordRenderThreadUse(m_Device->GetNextCPUFence());
    EXPECT_TRUE(drawn.IsUsedByRenderThread());
    drawn.MainThreadCleanup();
    EXPECT_EQ(std::vector<UInt32>{41}, m_Device->waited);
    // Cleanup also clears the mark of use, which is why the further wait below adds nothing to the
    // list.
    EXPECT_FALSE(drawn.IsUsedByRenderThread());
    drawn.WaitOnRenderThreadUse(); // once only
    EXPECT_EQ(1u, m_Device->waited.size());
}

TEST_F(SpriteTest, BoxCornersRunFromLowerLeftToUpperRightAtTheCentresDepth)
{
    Vector3f corners[4];
    // The depth extent of 9 is deliberately large: it must not reach the corners, which all keep z
    // = 3. The corners are 1 -/+ 0.5 across and 2 -/+ 0.25 up, lower pair first, unlike the quad's
    // vertices, which start with the upper pair.
    GetAABBVerticesForSprite(AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.25f, 9)), corners);
    EXPECT_EQ(Vector3f(0.5f, 1.75f, 3), corners[0]);
    EXPECT_EQ(Vector3f(1.5f, 1.75f, 3), corners[1]);
    EXPECT_EQ(Vector3f(0.5f, 2.25f, 3), corners[2]);
    EXPECT_EQ(Vector3f(1.5f, 2.25f, 3), corners[3]);
}
} // namespace

namespace
{
// Opaque where the function says so, transparent elsewhere.
void FillAlpha(Texture2D& texture, bool (*opaque)(int x, int y))
{
    const int w = texture.GetDataWidth(), h = texture.GetDataHeight();
    // Sized by the texture's data size, row after row with x + y * w. The colour is white
    // throughout, so only alpha tells opaque from transparent.
    std::vector<ColorRGBA32> pixels((size_t)w * (size_t)h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[(size_t)(x + y * w)] = ColorRGBA32(255, 255, 255, opaque(x, y) ? 255 : 0);
    texture.SetPixels32(0, pixels.data(), (int)pixels.size());
}

// A texture whose pixels stay on the device only.
struct PixelDataDropper : Texture2D
{
    // Naming the member through a derived struct lets it be reached even if it is protected. The
    // resulting member pointer belongs to the base class, so it works on a plain Texture2D and no
    // PixelDataDropper object is ever made.
    static void Drop(Texture2D& texture) { (texture.*&PixelDataDropper::ReleaseTextureData)(); }
};
} // namespace

TEST_F(SpriteTest, TightMeshesFollowTheOpaquePixelsInsideTheWindow)
{
    Texture2D& texture = NewTexture(32, 32);
    FillAlpha(texture, [](int, int) { return true; });
    Texture2D& withoutPixels = NewTexture(32, 32);
    PixelDataDropper::Drop(withoutPixels);
    struct Case
    {
        Texture2D* texture;
        Rectf rect;
        size_t vertices, indices; // of the mesh made
        Rectf textureRect;
        float halfWidth; // of the mesh, in units
    };
    // In the second case the rect ends at 33 in a texture 32 wide, so one column is cut and 31
    // remain. The half width is 31 / 2 / 100 = 0.155 on both sides, so the mesh is centred on the
    // clamped window and not on the requested rect.
    const Case cases[] = {
        {&texture, Rectf(0, 0, 32, 32), 4, 6, Rectf(0, 0, 32, 32), 0.16f},
        {&texture, Rectf(1, 0, 32, 32), 4, 6, Rectf(1, 0, 31, 32), 0.155f},      // one pixel beyond: clamped
        {&texture, Rectf(2, 0, 32, 32), 0, 0, Rectf(2, 0, 0, 0), 0.0f},          // two beyond: nothing made
        {&withoutPixels, Rectf(0, 0, 32, 32), 4, 6, Rectf(0, 0, 32, 32), 0.16f}, // the quad
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rect.x);
        Sprite& sprite = NewSprite();
        sprite.Initialize(c.texture, c.rect, Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshTypeTight,
                          Vector4f(0, 0, 0, 0));
        const SpriteRenderData& data = sprite.GetRenderData();
        EXPECT_EQ(c.vertices, data.vertices.size());
        EXPECT_EQ(c.indices, data.indices.size());
        EXPECT_EQ(c.textureRect, data.textureRect);
        // Zero in all four cases: clamping takes columns from the right, so the texture rect keeps
        // the requested left edge.
        EXPECT_EQ(Vector2f(c.textureRect.x - c.rect.x, 0), data.textureRectOffset);
        EXPECT_TRUE(sprite.CanAccessFromScript());
        if (c.vertices == 0)
        {
            // With no mesh the transform is scale 1 and shift 0 on both axes. The remaining checks
            // need vertices; the largest u would stay 0 and fail.
            EXPECT_EQ(Vector4f(1, 0, 1, 0), data.uvTransform);
            continue;
        }
        for (const SpriteVertex& v : data.vertices)
        {
            EXPECT_NEAR(0.16f, std::fabs(v.pos.y), 1e-6f);
            // Absolute values make the check independent of vertex order. Each vertex must lie on
            // a left or right edge, as the line above demands for top and bottom.
            EXPECT_NEAR(c.halfWidth, std::fabs(v.pos.x), 1e-6f);
        }
        // The UVs reach the opaque window's corners.
        sprite.AwakeFromLoad(kAwakeFromLoadDefault);
        float maxU = 0.0f;
        for (const SpriteVertex& v : data.vertices)
            maxU = std::max(maxU, v.uv.x);
        // Holds for each mesh, the clamped one too, because its window ends at 1 + 31 = 32, the
        // texture's right edge.
        EXPECT_FLOAT_EQ(1.0f, maxU);
    }
}

TEST_F(SpriteTest, OutlinesInUnitsAroundThePivotFillPolygonPaths)
{
    Texture2D& texture = NewTexture(32, 32);
    FillAlpha(texture, [](int, int) { return true; });
    Sprite& sprite = NewSprite();
    sprite.Initialize(&texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshTypeFullRect,
                      Vector4f(0, 0, 0, 0));
    Polygon2D polygon;
    polygon.GenerateFrom(&sprite, Vector2f(0, 0), 0.5f, 0, true);
    ASSERT_EQ(1, polygon.GetPathCount());
    ASSERT_EQ(4u, polygon.GetPath(0).size());
    // The order in which an outline is traced is left open; each point only has to be a corner at
    // 16 / 100 = 0.16 from the pivot.
    for (const Vector2f& point : polygon.GetPath(0))
        EXPECT_TRUE(std::fabs(std::fabs(point.x) - 0.16f) < 1e-6f &&
                    std::fabs(std::fabs(point.y) - 0.16f) < 1e-6f);
    Polygon2D shifted;
    shifted.GenerateFrom(&sprite, Vector2f(0.5f, 0), 0.5f, 0, true);
    ASSERT_EQ(1, shifted.GetPathCount());
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(polygon.GetPath(0)[i] + Vector2f(0.5f, 0), shifted.GetPath(0)[i]);

    // Without pixel data: the error, and no paths.
    PixelDataDropper::Drop(texture);
    s_Errors.clear();
    // This polygon still holds the path from the call above, so a count of 0 shows that a failed
    // outline also removes the old paths.
    shifted.GenerateFrom(&sprite, Vector2f(0, 0), 0.5f, 0, true);
    EXPECT_EQ(0, shifted.GetPathCount());
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ(
        "Sprite outline generation failed - could not read texture pixel data. Did you forget to make the "
        "texture readable?",
        s_Errors[0]);
}

TEST_F(SpriteTest, OutlineExtrudeIsAtLeastOneAndAtMostThirtyTwoPixels)
{
    Texture2D& texture = NewTexture(128, 128);
    // An 8 x 8 block in the middle. Even 32 pixels of growth stay clear of the texture's borders,
    // so clipping cannot hide a wrong limit.
    FillAlpha(texture, [](int x, int y) { return x >= 60 && x < 68 && y >= 60 && y < 68; });
    Sprite& sprite = NewSprite();
    sprite.Initialize(&texture, Rectf(0, 0, 128, 128), Vector2f(0.5f, 0.5f), 1.0f, 0, kSpriteMeshTypeFullRect,
                      Vector4f(0, 0, 0, 0));
    // Measures the horizontal span of the outline. At 1 pixel per unit the result is in pixels.
    // The sprite is captured by reference, so the later change of m_Extrude is seen by the last
    // call.
    auto width = [&](int extrude)
    {
        std::vector<dynamic_array<Vector2f>> outlines;
        sprite.GenerateOutline(1.0f, 0, true, outlines, extrude);
        EXPECT_EQ(1u, outlines.size());
        float low = 1e9f, high = -1e9f;
        for (const dynamic_array<Vector2f>& outline : outlines)
            for (const Vector2f& point : outline)
            {
                low = std::min(low, point.x);
                high = std::max(high, point.x);
            }
        return high - low;
    };
    EXPECT_EQ(width(1), width(0));
    EXPECT_EQ(width(32), width(40));
    // 8 pixels of block, 32 on either side and 1 more at each tip: 74.
    EXPECT_EQ(8.0f + 2.0f * 32.0f + 2.0f, width(32)); // the dilated diamond, its tips pushed out by one
    sprite.m_Extrude = 32;                            // a negative extrude takes the sprite's
    EXPECT_EQ(width(32), width(-1));
}

TEST_F(SpriteTest, ATightMeshBeyondSixteenBitIndicesKeepsTheQuad)
{
    // 128 x 128 single pixels five apart: each dilates into its own island of at least four
    // vertices.
    Texture2D& texture = NewTexture(640, 640);
    // 640 / 5 = 128 pixels per row and as many rows, so 16384 islands. With at least 4 vertices
    // each that is 65536 or more, just past the 65535 limit.
    FillAlpha(texture, [](int x, int y) { return x % 5 == 1 && y % 5 == 1; });
    Sprite& sprite = NewSprite();
    s_Errors.clear();
    sprite.Initialize(&texture, Rectf(0, 0, 640, 640), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshTypeTight,
                      Vector4f(0, 0, 0, 0));
    EXPECT_EQ(4u, sprite.GetRenderData().vertices.size());
    EXPECT_EQ(6u, sprite.GetRenderData().indices.size());
    // The fallback restores the full rect as well as the quad, so mesh and texture rect still
    // agree.
    EXPECT_EQ(Rectf(0, 0, 640, 640), sprite.GetRenderData().textureRect);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_NE(std::string::npos, s_Errors[0].find("vertices, more than 65535.")) << s_Errors[0];
}
