/*
 * Checks sprite renderers against a device that counts calls instead of drawing, and against an
 * animation stub that keeps the binding registered during set-up. The fixture installs both,
 * together with the classes, before each test. A renderer made by the fixture also joins
 * m_Instances, so the order in which a test makes its renderers is the order of the run that
 * RenderRun submits. Afterwards the tests compare the device's counters, or the renderer's own
 * state, with expected values. The remaining tests cover device colours, bounds, stored form,
 * RectTransform reset, sprite animation curves and the default material.
 */
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BatchRendering.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Counts dynamic batches: the index count of each batch drawn, and the fences.
class BatchCountingDevice : public RecordingGfxDevice
{
  public:
    // Opens a new entry at zero for the batch and notes the index count promised for it. Returning
    // true tells the renderer that batching has begun.
    bool BeginDynamicBatching(const ChannelAssigns&, unsigned int, unsigned int, VertexDeclaration*,
                              unsigned long, unsigned long maxIndices, GfxPrimitiveType) override
    {
        announced.push_back((int)maxIndices);
        batched.push_back(0);
        return true;
    }
    void DynamicBatchSprite(const Matrix4x4f*, const SpriteVertex*, unsigned int, const unsigned short*,
                            unsigned int indexCount, ColorRGBA32) override
    {
        // Adds to the newest batch, so BeginDynamicBatching must have run first: back() on an
        // empty vector is undefined.
        batched.back() += (int)indexCount;
    }
    void EndDynamicBatching(TransformType) override { ++ended; }
    // Peeking leaves the counter alone while inserting returns it and then advances it, so a fence
    // peeked before an insertion equals the one inserted. From 7, two insertions return 7 and 8
    // and leave 9.
    UInt32 GetNextCPUFence() override { return nextFence; }
    UInt32 InsertCPUFence() override { return nextFence++; }

    std::vector<int> announced, batched;
    int ended = 0;
    UInt32 nextFence = 7;
};

// Keeps the bindings registered with it.
class BindingRecorder : public IAnimation
{
  public:
    bool PathHashesToIndices(Orvex::Component&, const uint32_t*, size_t, uint16_t*) override { return false; }
    void RegisterIAnimationBinding(int classID, int customType, IAnimationBinding* provider) override
    {
        // Only this pair of class and custom type is kept; other registrations are dropped. The
        // provider is stored as a bare pointer and is not owned here.
        if (classID == 212 && customType == 23)
            sprite = provider;
    }
    JobFence& GetReadWriteGlobalSpaceSkeletonPoseFence(Orvex::Component*) override { return *fence; }
    IAnimationBinding* sprite = nullptr;
    JobFence* fence = nullptr;
};

// The colour space query is a plain function without a context argument, so the value it reports
// has to live in a variable that a test can change between cases.
ColorSpace s_ColorSpace = kGammaColorSpace;
ColorSpace TestColorSpace()
{
    return s_ColorSpace;
}

class SpriteRendererTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        InstallTexture2DClass();
        // The stub has to be in place before the class set-up below, because the sprite binding is
        // registered while that runs. Installed later, m_Animation.sprite would stay null.
        SetIAnimation(&m_Animation);
        RegisteredClassesTest::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        // The fixture keeps this pointer only to read the counters. The device is taken down
        // through DestroyGfxDevice in TearDown, not deleted here.
        m_Device = ORVEX_NEW(BatchCountingDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // The query is global state, so it is reset after every test, even though only the colour
        // test sets it.
        SetActiveColorSpaceQuery(nullptr);
        // The renderers' property blocks go back to the device.
        RegisteredClassesTest::TearDown();
        // m_Animation is a member of the fixture, so the global pointer to it must be cleared
        // before the fixture object goes away.
        SetIAnimation(nullptr);
        DestroyGfxDevice();
        g_RegisterClassTexture2D = nullptr;
    }
    // A renderer of a sprite with indexCount indices over four vertices; no sprite for 0.
    SpriteRenderer& NewRenderer(int indexCount)
    {
        SpriteRenderer& renderer =
            *static_cast<SpriteRenderer*>(ProduceNew(SpriteRenderer::GetClassIDStatic()));
        if (indexCount > 0)
        {
            Sprite& sprite = *static_cast<Sprite*>(ProduceNew(Sprite::GetClassIDStatic()));
            SpriteRenderData& data = sprite.GetWritableRenderData();
            data.vertices.resize_initialized(4);
            // The index values are all zero because only their number matters to batching: the
            // device adds up counts and never reads the indices.
            data.indices.resize_initialized((size_t)indexCount, 0);
            renderer.SetSprite(PPtr<Sprite>(sprite.GetInstanceID()));
        }
        // A renderer without a sprite joins the run too, which lets a test place a gap in the
        // middle of a batch.
        m_Instances.push_back(BatchInstanceData{Matrix4x4f::identity, &renderer, 0, 0});
        return renderer;
    }
    void RenderRun()
    {
        // The first instance's renderer draws the whole run, so at least one renderer must have
        // been made. The data points into m_Instances, which must not grow during the call.
        RenderMultipleMeshData data = {m_Instances.data(), (int)m_Instances.size(), true};
        static_cast<SpriteRenderer*>(m_Instances[0].renderer)->RenderMultiple(data, m_Channels);
    }

    BindingRecorder m_Animation;
    BatchCountingDevice* m_Device = nullptr;
    std::vector<BatchInstanceData> m_Instances;
    ChannelAssigns m_Channels;
};

TEST_F(SpriteRendererTest, RunsAreBatchedUpTo2048IndicesAndAnOversizedSpriteIsDrawnAlone)
{
    struct Case
    {
        const char* name;
        std::vector<int> sprites; // index counts; 0: no sprite
        std::vector<int> batches;
    };
    // A batch closes when the next sprite would take it past 2048. With three of 1000, the second
    // makes 2000 and the third would make 3000, so it opens a new batch. 2048 fits exactly, while
    // one more index would make 2049. A sprite of 3000 gets a batch of its own, and a run without
    // sprites opens none.
    const Case cases[] = {
        {"three of 1000", {1000, 1000, 1000}, {2000, 1000}},
        {"an oversized one between two", {600, 3000, 600}, {600, 3000, 600}},
        {"one without a sprite stays inside its batch", {1000, 0, 1000, 600}, {2000, 600}},
        {"exactly 2048", {2048, 1}, {2048, 1}},
        {"nothing to draw", {0, 0}, {}},
    };
    for (const Case& c : cases)
    {
        // The instance list and all three counters start afresh, or the batches of the previous
        // case would be counted again.
        m_Instances.clear();
        m_Device->batched.clear();
        m_Device->announced.clear();
        m_Device->ended = 0;
        for (int count : c.sprites)
            NewRenderer(count);
        RenderRun();
        EXPECT_EQ(c.batches, m_Device->batched) << c.name;
        // The announced maximum must equal the sum that follows, so the renderer has to measure a
        // batch before it begins it.
        EXPECT_EQ(c.batches, m_Device->announced) << c.name;
        // Each batch begun is also ended.
        EXPECT_EQ((int)c.batches.size(), m_Device->ended) << c.name;
    }
}

TEST_F(SpriteRendererTest, BatchedSpritesRecordTheFenceTheirBatchInserts)
{
    SpriteRenderer& a = NewRenderer(6);
    // 6 + 3000 exceeds 2048, so the two sprites land in separate batches, each with its own fence.
    SpriteRenderer& b = NewRenderer(3000);
    RenderRun();
    Sprite* first = a.GetSprite();
    Sprite* second = b.GetSprite();
    EXPECT_TRUE(first->IsUsedByRenderThread());
    EXPECT_TRUE(second->IsUsedByRenderThread());
    EXPECT_EQ(9u, m_Device->nextFence); // two batches, two fences
}

TEST_F(SpriteRendererTest, DeviceColoursAreLinearisedClampedAndRounded)
{
    SetActiveColorSpaceQuery(TestColorSpace);
    struct Case
    {
        ColorSpace space;
        ColorRGBAf colour;
        ColorRGBA32 bytes;
    };
    // In linear space 0.5 becomes about 0.214, and 0.214 x 255 = 54.6 rounds to 55. Alpha is not
    // linearised: 0.5 x 255 = 127.5 rounds to 128. Values outside 0 to 1 are clamped, so 1.5 gives
    // 255 and -0.2 gives 0. In gamma space the colour channels are only clamped and scaled.
    const Case cases[] = {
        {kLinearColorSpace, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f), ColorRGBA32(55, 55, 55, 128)},
        {kLinearColorSpace, ColorRGBAf(1.5f, -0.2f, 1.0f, 1.0f), ColorRGBA32(255, 0, 255, 255)},
        {kGammaColorSpace, ColorRGBAf(0.5f, 1.5f, -0.2f, 0.0f), ColorRGBA32(128, 255, 0, 0)},
    };
    for (const Case& c : cases)
    {
        s_ColorSpace = c.space;
        EXPECT_EQ(c.bytes, SpriteRenderer::GetDeviceColor(c.colour)) << (int)c.space;
    }
}

TEST_F(SpriteRendererTest, TheSpriteGivesTheBoundsTheTexturePropertiesAndTheStoredForm)
{
    SpriteRenderer& renderer = NewRenderer(0);
    EXPECT_EQ(kRendererSprite, renderer.GetRendererType());
    EXPECT_EQ(0, renderer.m_CastShadows);
    EXPECT_EQ(0, renderer.m_ReceiveShadows);
    // Both start at 1 so that the zero sum below shows that a renderer without a sprite writes the
    // outputs even when it returns false.
    UInt32 indices = 1, vertices = 1;
    EXPECT_FALSE(renderer.GetGeometrySize(indices, vertices));
    EXPECT_EQ(0u, indices + vertices);

    Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatRGBA32, 0, 1, 0));
    Sprite& sprite = *static_cast<Sprite*>(ProduceNew(Sprite::GetClassIDStatic()));
    // 64 x 32 pixels at 32 pixels a unit make 2 x 1 units. With the pivot at the lower left corner
    // the centre lies at (1, 0.5).
    sprite.Initialize(texture, Rectf(0, 0, 64, 32), Vector2f(0, 0), 32.0f, 0, kSpriteMeshTypeFullRect,
                      Vector4f(0, 0, 0, 0));
    renderer.SetSprite(PPtr<Sprite>(sprite.GetInstanceID()));
    renderer.UpdateLocalAABB();
    EXPECT_EQ(Vector3f(1.0f, 0.5f, 0.0f), renderer.m_TransformInfo.localAABB.GetCenter());
    // The extent is half the size; z gets 0.1 although the quad is flat.
    EXPECT_EQ(Vector3f(1.0f, 0.5f, 0.1f), renderer.m_TransformInfo.localAABB.GetExtent());
    ASSERT_NE(nullptr, renderer.GetCustomProperties());
    Glintwork::FastPropertyName texelSize;
    texelSize.Init("_MainTex_TexelSize");
    const float* size = renderer.GetCustomProperties()->FindVector(texelSize);
    ASSERT_NE(nullptr, size);
    // The order is one over width, one over height, width, height.
    EXPECT_EQ((std::vector<float>{1.0f / 64, 1.0f / 32, 64, 32}), std::vector<float>(size, size + 4));
    EXPECT_TRUE(renderer.GetGeometrySize(indices, vertices));
    EXPECT_EQ(6u, indices);
    EXPECT_EQ(4u, vertices);

    renderer.SetColor(ColorRGBAf(1, 0.5f, 1, 1));
    dynamic_array<UInt8, 16> bytes;
    WriteObjectToVector(renderer, &bytes);
    SpriteRenderer& copy = *static_cast<SpriteRenderer*>(ProduceNew(SpriteRenderer::GetClassIDStatic()));
    // The sprite comes back as a reference to the same instance, not as a second sprite.
    ReadObjectFromVector(&copy, bytes);
    EXPECT_EQ(sprite.GetInstanceID(), copy.GetSprite().GetInstanceID());
    EXPECT_EQ(ColorRGBAf(1, 0.5f, 1, 1), copy.GetColor());
}
TEST_F(SpriteRendererTest, ARectTransformResetTakesItsSpriteRenderersSpriteSizeAndPivot)
{
    Orvex::GameObject& go = CreateGameObject("Sprite", "RectTransform", "SpriteRenderer", nullptr);
    UI::RectTransform& rect = static_cast<UI::RectTransform&>(go.GetComponentAtIndex(0));
    SpriteRenderer& renderer = static_cast<SpriteRenderer&>(go.GetComponentAtIndex(1));
    Sprite& sprite = *static_cast<Sprite*>(ProduceNew(Sprite::GetClassIDStatic()));
    // 200 x 100 pixels at 100 pixels a unit give the size (2, 1). No texture is needed, since the
    // rectangle and the pivot suffice.
    sprite.Initialize(nullptr, Rectf(0, 0, 200, 100), Vector2f(0.25f, 0), 100.0f, 0, kSpriteMeshTypeFullRect,
                      Vector4f(0, 0, 0, 0));
    renderer.SetSprite(PPtr<Sprite>(sprite.GetInstanceID()));
    rect.SmartReset();
    EXPECT_EQ(Vector2f(2.0f, 1.0f), rect.GetSizeDelta());
    EXPECT_EQ(Vector2f(0.25f, 0.0f), rect.GetPivot());
}
TEST_F(SpriteRendererTest, OnlyObjectReferenceCurvesNamedExactlySpriteAreBound)
{
    IAnimationBinding* binding = m_Animation.sprite;
    ASSERT_NE(nullptr, binding);
    struct Case
    {
        const char* attribute;
        bool pptrCurve;
        bool bound;
    };
    // A float curve of the right name is refused, and names one letter longer or shorter rule out
    // a match by prefix in either direction.
    const Case cases[] = {{"m_Sprite", true, true},
                          {"m_Sprite", false, false},
                          {"m_SpriteX", true, false},
                          {"m_Sprit", true, false}};
    for (const Case& c : cases)
    {
        GenericBinding generic = {};
        // 99 is a marker: an accepted curve overwrites it with 0, while a refused one must leave
        // the caller's binding untouched.
        generic.attribute = 99;
        EXPECT_EQ(c.bound, binding->GenerateBinding(c.attribute, c.pptrCurve, generic)) << c.attribute;
        EXPECT_EQ(c.bound ? 0u : 99u, generic.attribute) << c.attribute;
    }

    SpriteRenderer& renderer = NewRenderer(0);
    Sprite& sprite = *static_cast<Sprite*>(ProduceNew(Sprite::GetClassIDStatic()));
    BoundCurve bound = {&renderer, nullptr, 0, nullptr};
    EXPECT_EQ(213, binding->BindValue(renderer, GenericBinding(), bound));
    binding->SetPPtrValue(bound, sprite.GetInstanceID());
    EXPECT_EQ(sprite.GetInstanceID(), renderer.GetSprite().GetInstanceID());
    EXPECT_EQ(sprite.GetInstanceID(), binding->GetPPtrValue(bound));
    // An object reference has no float value, so reading it as one gives zero.
    EXPECT_EQ(0.0f, binding->GetFloatValue(bound));
}
} // namespace

namespace
{
TEST_F(SpriteRendererTest, TheBuiltinMaterialKeptWhenGraphicsStartIsWhatAResetTakes)
{
    // The manager may already exist from elsewhere in the process. It is destroyed at the end only
    // if this test created it.
    const bool hadResources = GetBuiltinResourceManagerPtr() != nullptr;
    if (!hadResources)
        BuiltinResourceManager::StaticInitialize();
    const int id = GetBuiltinResourceManager().RegisterResource(10754, "Sprites-Default.mat", "Material");
    // The material is produced under the ID that registration returned, so looking up the built-in
    // resource by that ID finds this object.
    Object* material =
        Object::Produce(Orvex::Material::GetClassIDStatic(), id, kMemBaseObject, kObjectCreationNormal);
    ASSERT_NE(nullptr, material);
    // Cleared first, so that an ID left from an earlier start cannot satisfy the check after the
    // callback.
    SpriteRenderer::s_DefaultMaterialID = 0;
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    EXPECT_EQ(id, SpriteRenderer::s_DefaultMaterialID);

    SpriteRenderer& renderer = NewRenderer(0);
    renderer.SmartReset();
    ASSERT_EQ(1, renderer.GetMaterialCount());
    EXPECT_EQ(id, renderer.GetMaterial(0).GetInstanceID());
    DestroySingleObject(material);
    if (!hadResources)
        BuiltinResourceManager::StaticDestroy();
}
} // namespace
