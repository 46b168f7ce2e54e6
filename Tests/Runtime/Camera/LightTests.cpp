/*
 * Builds lights on real game objects and checks them from four sides: their values after reset,
 * setters and loading; their place in the light manager and the halo manager; the matrices,
 * falloff and shader values worked out from them; and the calls they cause on the graphics device.
 * The fixture makes a recording device the current one, so code under test that asks for the
 * global device reaches an object the tests can read back. Lights are made by NewLight, which
 * leaves them awake and registered, or produced bare when only stored data matters. The device and
 * the caps are global state, so TearDown puts them back.
 */
#include "Runtime/Camera/Light.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/OrvexPropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

#include <cmath>
#include <vector>

// Defined outside this file; SetUp calls it so that the cookie tests can produce Texture2D
// objects.
void InstallTexture2DClass();

namespace
{
// Records the fixed-function light calls: the slot of each light set and where lights went off.
class LightRecordingDevice : public RecordingGfxDevice
{
  public:
    // As the OpenGL device: screen rectangles are not flipped.
    LightRecordingDevice() { m_UsesOpenGLTextureCoords = true; }
    // Starts at -1 in all four fields, so a rectangle that was never set cannot pass for one that
    // was.
    RectT<int> scissor = RectT<int>(-1, -1, -1, -1);
    bool scissorOff = false;
    void SetScissorRect(const RectT<int>& rect) override
    {
        // Setting a rectangle also clears scissorOff, so the flag tells which of the two scissor
        // calls came last.
        scissor = rect;
        scissorOff = false;
    }
    void DisableScissor() override { scissorOff = true; }
    // Grows in step with lights: entry i of both comes from the same SetLight call. Neither list
    // is emptied between calls, so a test that sets lights twice clears what it reads again.
    std::vector<int> slots;
    std::vector<GfxVertexLight> lights;
    // Stays -1 until DisableLights is called; after that it holds the first slot of the last call.
    int disabledFrom = -1;
    ColorRGBAf ambient;
    void SetLight(int slot, const GfxVertexLight& light) override
    {
        slots.push_back(slot);
        lights.push_back(light);
    }
    void DisableLights(int start) override { disabledFrom = start; }
    void SetAmbient(const ColorRGBAf& color) override { ambient = color; }
};

// Fixture with the classes registered, a recording device installed and the light limit saved.
class LightTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        // Comes before the base SetUp; in TearDown the matching pointer g_RegisterClassTexture2D
        // is cleared after the base TearDown, so the two nest.
        InstallTexture2DClass();
        RegisteredClassesTest::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        // Class initialisation runs between the message identifiers and the message handlers. Keep
        // the three calls in this order when the setup changes.
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        // The fixture keeps a plain pointer for reading the records. TearDown ends the device
        // through DestroyGfxDevice and does not delete m_Device itself.
        m_Device = ORVEX_NEW(LightRecordingDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        // The vertex light test lowers this global limit to 2. Without saving and restoring it,
        // later tests would run with two slots.
        m_SavedMaxLights = gGraphicsCaps.maxLights;
    }
    void TearDown() override
    {
        gGraphicsCaps.maxLights = m_SavedMaxLights;
        DestroyGfxDevice();
        RegisteredClassesTest::TearDown();
        g_RegisterClassTexture2D = nullptr;
    }
    // A light of that type on an active game object of its own, reset and woken.
    static Light& NewLight(int type, const Vector3f& position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        // Components are indexed in the order of the names, so 0 is the Transform and 1 the Light.
        // The nullptr ends the argument list.
        Orvex::GameObject& go = CreateGameObject("Light", "Transform", "Light", nullptr);
        static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(position);
        Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
        // The type is set after Reset, so the defaults cannot overwrite it, and before
        // AwakeFromLoad, so the light wakes as the type the test asked for.
        light.Reset();
        light.SetType(type);
        light.AwakeFromLoad(kAwakeFromLoadDefault);
        return light;
    }
    static Texture2D& NewTexture(int width, int height)
    {
        Texture2D& texture = *static_cast<Texture2D*>(ProduceNew(Texture2D::GetClassIDStatic()));
        texture.Reset();
        texture.InitTexture(width, height, kTexFormatRGBA32, 0, 1, 0);
        return texture;
    }
    LightRecordingDevice* m_Device = nullptr;
    int m_SavedMaxLights = 8;
};

// A light as version 2 stored it: no cookie size.
struct LightV2
{
    int type = 0;
    float spotAngle = 40.0f;
    // Same type name as the real class, so the tree built from this struct stands for a stored
    // Light.
    static const char* GetTypeString() { return "Light"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version goes into the type tree with the fields. It is what lets the reader tell
        // this layout from the present one and fill in the cookie size.
        transfer.SetVersion(2);
        transfer.Transfer(type, "m_Type");
        transfer.Transfer(spotAngle, "m_SpotAngle");
    }
};

TEST_F(LightTest, ResetGivesAWhitePointLightAndItJoinsTheManagerWhileEnabled)
{
    Light& light = NewLight(kLightPoint);
    EXPECT_EQ(kLightPoint, light.GetType());
    EXPECT_EQ(1.0f, light.GetIntensity());
    EXPECT_EQ(10.0f, light.GetRange());
    EXPECT_EQ(30.0f, light.GetSpotAngle());
    EXPECT_EQ(10.0f, light.GetCookieSize());
    EXPECT_EQ(kLightmappingRealtime, light.GetLightmapping());
    // All 32 layer bits are set, so a fresh light reaches each layer.
    EXPECT_EQ(0xFFFFFFFFu, light.GetCullingMask());
    const ShadowSettings& shadows = light.GetShadowSettings();
    EXPECT_EQ(0, shadows.m_Type);
    EXPECT_EQ(-1, shadows.m_Resolution);
    EXPECT_FLOAT_EQ(0.05f, shadows.m_Bias);
    EXPECT_FLOAT_EQ(4.0f, shadows.m_Softness);
    // The point keyword, with the built-in attenuation texture when there is one.
    EXPECT_EQ(keywords::kPoint, light.GetLightKeyword());
    EXPECT_EQ(1, light.GetTextureMatrixMode());

    LightManager& manager = GetLightManager();
    Light& second = NewLight(kLightDirectional);
    EXPECT_EQ(2, manager.GetLightCount());
    // Adding again moves the light to the end, once.
    manager.AddLight(&light);
    // The order was light, second; after the second AddLight it is second, light, with the count
    // still 2. A plain append would have given 3.
    EXPECT_EQ(&second, manager.GetFirstLight());
    EXPECT_EQ(&light, manager.GetNextLight(&second));
    EXPECT_EQ(2, manager.GetLightCount());
    second.SetEnabled(false);
    EXPECT_EQ(1, manager.GetLightCount());
    EXPECT_EQ(&light, manager.GetFirstLight());
    // GetLights filters by type and layer bit.
    light.SetCullingMask(1u << 31);
    // Only bit 31 is set in the mask, so asking for layer 31 finds the light and asking for layer
    // 4 finds none, though the type matches both times.
    EXPECT_EQ(1u, manager.GetLights(kLightPoint, 31).size());
    EXPECT_EQ(0u, manager.GetLights(kLightPoint, 4).size());
}

// The setters clamp instead of refusing: intensity to 0..8 (-1 gives 0, 20 gives 8), spot angle to
// 1..179 (0.5 gives 1, 200 gives 179) and range to 0 or more. The lightmapping mode is checked
// after CheckConsistency.
TEST_F(LightTest, TheSettersAndCheckConsistencyKeepValuesInRange)
{
    Light& light = NewLight(kLightSpot);
    light.SetIntensity(-1.0f);
    EXPECT_EQ(0.0f, light.GetIntensity());
    light.SetIntensity(20.0f);
    EXPECT_EQ(8.0f, light.GetIntensity());
    light.SetSpotAngle(0.5f);
    EXPECT_EQ(1.0f, light.GetSpotAngle());
    light.SetSpotAngle(200.0f);
    EXPECT_EQ(179.0f, light.GetSpotAngle());
    light.SetRange(-3.0f);
    EXPECT_EQ(0.0f, light.GetRange());

    struct Case
    {
        int stored;   // m_Lightmapping as loaded
        int expected; // after CheckConsistency
    };
    // Of the values tried, 1, 2 and 4 are kept and the others become 4. The 3 and 6 show that the
    // values are not combined as bits: 3 is 1 + 2, yet it is replaced.
    const Case cases[] = {{0, 4}, {3, 4}, {6, 4}, {8, 4}, {1, 1}, {2, 2}, {4, 4}};
    for (const Case& c : cases)
    {
        light.SetLightmapping(c.stored);
        light.CheckConsistency();
        EXPECT_EQ(c.expected, light.GetLightmapping()) << c.stored;
    }
}

TEST_F(LightTest, OlderDataAndLoadedValuesConvertAsStored)
{
    // Version 2 with a spot angle of 40: the cookie spans twice the angle.
    LightV2 old;
    TypeTree tree;
    BuildTypeTree(old, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
    Light& fromV2 = *static_cast<Light*>(ProduceNew(Light::GetClassIDStatic()));
    // Reset first, so that fields the old data lacks hold defaults and not whatever the new object
    // started with.
    fromV2.Reset();
    // ReadSafe gets the old tree along with the bytes and needs both: the tree says which fields
    // the bytes hold.
    ASSERT_TRUE(ReadSafe(fromV2, tree, bytes.data(), bytes.size()));
    EXPECT_EQ(40.0f, fromV2.GetSpotAngle());
    // 2 × 40 = 80. The reset value is 10, so 80 can only come from the conversion.
    EXPECT_EQ(80.0f, fromV2.GetCookieSize());

    // A loaded intensity above the setter's range stays as loaded.
    Light& source = *static_cast<Light*>(ProduceNew(Light::GetClassIDStatic()));
    source.Reset();
    // The setter stops at 8, so 20 cannot be stored through it. The test stores 2 and then changes
    // the bytes.
    source.SetIntensity(2.0f);
    const dynamic_array<UInt8> stored = WriteStreamed<false>(source);
    dynamic_array<UInt8> patched = stored;
    Light& probe = *static_cast<Light*>(ProduceNew(Light::GetClassIDStatic()));
    probe.Reset();
    // Find the stored 2.0 and make it 20.
    const float two = 2.0f, twenty = 20.0f;
    // The search goes in steps of four bytes and stops at the first 2.0, so it relies on no
    // earlier field holding that value. A new field with 2.0 as its default, stored ahead of the
    // intensity, would be patched instead.
    bool found = false;
    for (size_t i = 0; i + 4 <= patched.size() && !found; i += 4)
        if (std::memcmp(patched.data() + i, &two, 4) == 0)
        {
            std::memcpy(patched.data() + i, &twenty, 4);
            found = true;
        }
    ASSERT_TRUE(found);
    ASSERT_FALSE(ReadStreamed<false>(probe, patched).failed);
    EXPECT_EQ(20.0f, probe.GetIntensity());

    // The type tree carries the meta flags of the stored form.
    TypeTree lightTree;
    BuildTypeTree(source, lightTree);
    struct Flag
    {
        const char* name;
        int flags;
    };
    // The value 8388609 has two bits set, 8388608 + 1. Masking with the expected flags before
    // comparing asks for both bits and ignores further flags on the field.
    const Flag flags[] = {
        {"m_Type", 2048}, {"m_Color", 2048}, {"m_Range", 2048}, {"m_ActuallyLightmapped", 8388609}};
    for (const Flag& f : flags)
    {
        // Without this the loop would pass silently for a field that was renamed or is no longer
        // stored.
        bool seen = false;
        for (TypeTreeIterator child = lightTree.Root().Children(); !child.IsNull(); child = child.Next())
            if (std::string(child.Name()) == f.name)
            {
                EXPECT_EQ(f.flags, (int)(child->m_MetaFlag & (UInt32)f.flags)) << f.name;
                seen = true;
            }
        EXPECT_TRUE(seen) << f.name;
    }
}

TEST_F(LightTest, CookiesOfTheWrongKindOrShapeAreCleared)
{
    Light& spot = NewLight(kLightSpot);
    Texture2D& wide = NewTexture(128, 64);
    spot.SetCookie(&wide);
    // An instance ID of 0 means no cookie. The 128 x 64 texture was dropped when it was set, not
    // when it was used.
    EXPECT_EQ(0, spot.GetCookieInstanceID());
    EXPECT_TRUE(LoggedErrorContaining("Spotlight cookies must be square (width and height must be equal)"));

    Texture2D& square = NewTexture(64, 64);
    spot.SetCookie(&square);
    EXPECT_EQ(square.GetInstanceID(), spot.GetCookieInstanceID());
    // For a spot light the cookie also serves as the attenuation texture, so both IDs are the
    // same.
    EXPECT_EQ(square.GetInstanceID(), spot.GetAttenuationTextureID());

    // A point light keeps only cube maps.
    Light& point = NewLight(kLightPoint);
    point.SetCookie(&square);
    EXPECT_EQ(0, point.GetCookieInstanceID());
    // A directional light with a 2D cookie uses the cookie keyword and matrix mode.
    Light& sun = NewLight(kLightDirectional);
    sun.SetCookie(&square);
    EXPECT_EQ(keywords::kDirectionalCookie, sun.GetLightKeyword());
    EXPECT_EQ(2, sun.GetTextureMatrixMode());
}

TEST_F(LightTest, TheFalloffAndTheLightMatrices)
{
    struct Case
    {
        float d;        // distance / range
        float expected; // AttenuateNormalized
    };
    // The values follow 1 / (1 + 25 d), with d entering unsquared: 0.64 gives 1/17 and 0.82 gives
    // 1/21.5. From 0.64 on a fade to 0 at d = 1 is multiplied in; 0.82 lies halfway, hence the
    // factor 0.5. At 1 and beyond the result is exactly 0.
    const Case cases[] = {
        {0.0f, 1.0f}, {0.64f, 1.0f / 17.0f}, {0.82f, (1.0f / 21.5f) * 0.5f}, {1.0f, 0.0f}, {2.0f, 0.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, Light::AttenuateNormalized(c.d), 1e-6f) << c.d;
    // 25 / range²: 25 / (10 × 10) = 0.25. It matches the 25 in the normalized falloff.
    EXPECT_FLOAT_EQ(0.25f, Light::CalcQuadFac(10.0f));
    EXPECT_FLOAT_EQ(1000.0f, GetRenderModeSortBias(kLightImportant));
    EXPECT_FLOAT_EQ(-1000.0f, GetRenderModeSortBias(kLightNotImportant));

    // A point light 5 units along x: the matrix maps its world position to 0, range 10 to 1.
    Light& point = NewLight(kLightPoint, Vector3f(5.0f, 0.0f, 0.0f));
    // The argument is a squared distance: at the range of 10 it is 100, and 1 / (1 + 0.25 × 100) =
    // 1/26. There is no fade to 0 here, unlike in AttenuateNormalized.
    EXPECT_FLOAT_EQ(1.0f / 26.0f, point.AttenuateApprox(100.0f));
    Matrix4x4f matrix;
    // Subtracts the position and divides by the range: x = 15 gives (15 - 5) / 10 = 1.
    point.GetMatrix(point.GetWorldToLocalMatrix(), matrix);
    const Vector3f mapped = matrix.MultiplyPoint3(Vector3f(15.0f, 0.0f, 0.0f));
    EXPECT_NEAR(1.0f, mapped.x, 1e-6f);

    // A directional light without a cookie leaves the matrix alone.
    Light& sun = NewLight(kLightDirectional);
    Matrix4x4f untouched;
    // A scale of 3 marks the matrix; if GetMatrix wrote anything to this element, the 3 would be
    // gone.
    untouched.SetScale(Vector3f(3.0f, 3.0f, 3.0f));
    sun.GetMatrix(sun.GetWorldToLocalMatrix(), untouched);
    EXPECT_EQ(3.0f, untouched.Get(0, 0));
    // A cookie size of 0 gives a finite matrix.
    Texture2D& cookie = NewTexture(16, 16);
    sun.SetCookie(&cookie);
    sun.SetCookieSize(0.0f);
    Matrix4x4f cookieMatrix;
    sun.GetMatrix(sun.GetWorldToLocalMatrix(), cookieMatrix);
    EXPECT_TRUE(std::isfinite(cookieMatrix.Get(0, 0)));
    // 1e4 is 1 / 1e-4, so a size of 0 acts as a tiny size and the division never yields infinity.
    EXPECT_FLOAT_EQ(1e4f, cookieMatrix.Get(0, 0));
}

TEST_F(LightTest, SetupVertexLightsSkipsNullEntriesAndStopsAtTheDevicesMaximum)
{
    Light& a = NewLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f));
    Light& b = NewLight(kLightDirectional);
    Light& c = NewLight(kLightSpot);
    // The null sits in the middle on purpose: the light after it must get slot 1, not 2, so slots
    // count lights set and not list positions.
    const Light* list[] = {&a, nullptr, &b};
    SetupVertexLights(list, 3);
    EXPECT_EQ((std::vector<int>{0, 1}), m_Device->slots);
    // Slots from the first unused one on are switched off, so lights of an earlier draw do not
    // linger.
    EXPECT_EQ(2, m_Device->disabledFrom);
    // The point light as the fixed-function pipeline sees it.
    const GfxVertexLight& point = m_Device->lights[0];
    // The fourth component is 1 for a position and 0 for a direction, as fixed-function lighting
    // expects.
    EXPECT_EQ(1.0f, point.position[3]);
    EXPECT_EQ(2.0f, point.position[1]);
    EXPECT_FLOAT_EQ(0.25f, point.quadAtten);
    // An angle of -1 marks a light that is not a spot.
    EXPECT_EQ(-1.0f, point.spotAngle);
    EXPECT_EQ(0.0f, m_Device->lights[1].position[3]); // a direction

    // Two slots only: the third light is left out instead of written past the device's lights.
    gGraphicsCaps.maxLights = 2;
    // Only the slots are read again below, so the lights list keeps the entries of the first call.
    m_Device->slots.clear();
    const Light* three[] = {&a, &b, &c};
    SetupVertexLights(three, 3);
    EXPECT_EQ((std::vector<int>{0, 1}), m_Device->slots);
    EXPECT_EQ(2, m_Device->disabledFrom);
}

TEST_F(LightTest, AHaloFollowsTheLightAndGoesWithIt)
{
    // The scene's halo manager.
    SetManagerPtrInContext(ManagerContext::kHaloManager, ProduceNew(HaloManager::GetClassIDStatic()));
    Light& light = NewLight(kLightPoint, Vector3f(1.0f, 2.0f, 3.0f));
    light.SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 0.5f));
    light.SetDrawHalo(true);
    light.Precalc();
    ASSERT_NE(0, light.GetHaloHandle());
    // A reference to the manager's own list, and halo below points into it. Both reads through
    // halo come before the light is disabled, since removing an entry changes the list.
    const std::vector<HaloManager::Halo>& halos = GetHaloManager().GetHalos();
    const HaloManager::Halo* halo = nullptr;
    for (const HaloManager::Halo& entry : halos)
        if (entry.handle == light.GetHaloHandle())
            halo = &entry;
    ASSERT_NE(nullptr, halo);
    // No render settings: strength 0.5; size range × strength; alpha byte 255 × 0.5 × a² + 0.5.
    EXPECT_EQ(5.0f, halo->size);
    // 255 × 0.5 × 0.25 = 31.875; adding 0.5 and cutting off the fraction gives 32.
    EXPECT_EQ((UInt8)(255.0f * 0.5f * 0.25f + 0.5f), halo->color.a);
    EXPECT_EQ(2.0f, halo->position.y);
    // Copied now, because disabling the light sets its own handle to 0 and the loop below still
    // needs the old number.
    const int handle = light.GetHaloHandle();
    light.SetEnabled(false);
    EXPECT_EQ(0, light.GetHaloHandle());
    for (const HaloManager::Halo& entry : GetHaloManager().GetHalos())
        EXPECT_NE(handle, entry.handle);
}

TEST_F(LightTest, TheScissorOfALightRectangle)
{
    // A quarter-size rectangle at (0.5, 0.25) of a 200 x 100 viewport at (10, 20).
    SetLightScissorRect(Rectf(0.5f, 0.25f, 0.25f, 0.5f), Rectf(10.0f, 20.0f, 200.0f, 100.0f), false,
                        *m_Device);
    // Fractions scale by the viewport and its origin is added: x = 10 + 0.5 × 200 = 110, y = 20 +
    // 0.25 × 100 = 45, width = 0.25 × 200 = 50, height = 0.5 × 100 = 50.
    EXPECT_EQ(110, m_Device->scissor.x);
    EXPECT_EQ(45, m_Device->scissor.y);
    EXPECT_EQ(50, m_Device->scissor.width);
    EXPECT_EQ(50, m_Device->scissor.height);
    SetLightScissorRect(Rectf(0.5f, 0.25f, 0.25f, 0.5f), Rectf(10.0f, 20.0f, 200.0f, 100.0f), true,
                        *m_Device);
    // With the flag true the viewport's origin is left out: x = 0.5 × 200 = 100, without the 10.
    EXPECT_EQ(100, m_Device->scissor.x);
    // The first argument says whether a scissor was in force before: true puts the given rectangle
    // back, false ignores it and switches the scissor off.
    ClearScissorRect(true, RectT<int>(1, 2, 3, 4), *m_Device);
    EXPECT_EQ(3, m_Device->scissor.width);
    ClearScissorRect(false, RectT<int>(1, 2, 3, 4), *m_Device);
    EXPECT_TRUE(m_Device->scissorOff);
}

TEST_F(LightTest, ShaderValuesOfAPixelLight)
{
    Light& light = NewLight(kLightSpot);
    light.SetColor(ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f));
    light.SetIntensity(2.0f);
    light.SetPropsToGlintwork(0.5f);
    const Vector4f& color = GetGfxDevice().GetBuiltinParamValues().GetVectorParam(kShaderVecPixelLightColor0);
    // Colour × intensity × the argument of SetPropsToGlintwork: 2 × 0.5 = 1, so the light's colour
    // comes out unchanged.
    EXPECT_FLOAT_EQ(1.0f, color.x);
    EXPECT_FLOAT_EQ(0.5f, color.y);
    EXPECT_FLOAT_EQ(0.25f, color.z);
    light.SetLightKeyword();
    // The keyword can be checked only when a shared pass context exists; without one the test asks
    // for nothing more.
    EXPECT_TRUE(Glintwork::g_SharedPassContext == nullptr ||
                Glintwork::g_SharedPassContext->m_Keywords.IsEnabled(keywords::kSpot));
}
} // namespace
