/*
 * Checks render settings largely by what they write elsewhere: fog and ambient vectors on a
 * recording graphics device, keywords in the shared shader pass context and the global fog mode.
 * Other tests feed in data stored in older layouts, values that need repair, and ambient probes.
 * The device and the pass context are global, so the reading helpers see whatever was written
 * last, by whichever settings object. The tests therefore read them straight after the setters or
 * the set-up call they are checking.
 */
#include "Runtime/Camera/RenderSettings.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/OrvexPropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderState.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/Serialize/TransferTestUtility.h"

namespace
{
class RenderSettingsTest : public RegisteredClassesTest
{
  protected:
    // The base class registers the classes first. Message identifiers come before class
    // initialisation and handlers after it, then the device, then the pass context. TearDown goes
    // the opposite way: context, device, base class.
    void SetUp() override
    {
        RegisteredClassesTest::SetUp();
        Orvex::GameObject::InitializeMessageIdentifiers();
        Object::CallInitializeClass();
        Orvex::GameObject::InitializeMessageHandlers();
        SetGfxDevice(ORVEX_NEW(RecordingGfxDevice, kMemGfxDevice)());
        Glintwork::ShaderPassContextStaticInitialize();
    }
    void TearDown() override
    {
        Glintwork::ShaderPassContextStaticDestroy();
        DestroyGfxDevice();
        RegisteredClassesTest::TearDown();
    }
    static RenderSettings& NewReset()
    {
        // Each call makes a separate object and resets it, so a test starts from the defaults and
        // sets only the values it is about.
        RenderSettings& settings =
            *static_cast<RenderSettings*>(ProduceNew(RenderSettings::GetClassIDStatic()));
        settings.Reset();
        return settings;
    }
    static Vector4f Vector(BuiltinShaderVectorParam param)
    {
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(param);
    }
    static bool Keyword(int index) { return Glintwork::g_SharedPassContext->m_Keywords.IsEnabled(index); }
};

// Render settings as versions 1 and 3 stored them.
struct RenderSettingsV1
{
    ColorRGBAf ambient = ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
    // Returns the type name of the real settings, so the type tree built from this struct presents
    // itself as stored render settings.
    static const char* GetTypeString() { return "RenderSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(ambient, "m_AmbientLight");
    }
};
struct RenderSettingsV3
{
    ColorRGBAf sky = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    ColorRGBAf equator = ColorRGBAf(0.3f, 0.3f, 0.3f, 1.0f);
    // Mode 3 is the flat one. Sky and equator hold different values so that the test can tell
    // which of them becomes the flat colour.
    int mode = 3;
    static const char* GetTypeString() { return "RenderSettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        transfer.Transfer(sky, "m_AmbientSkyColor");
        transfer.Transfer(equator, "m_AmbientEquatorColor");
        transfer.Transfer(mode, "m_AmbientMode");
    }
};

template <class T> void ReadOld(RenderSettings& settings, T& old)
{
    // The tree describes the old layout and travels with the bytes, so the read does not have to
    // assume the current one. A failing ASSERT_TRUE leaves only this helper; the caller's checks
    // still run.
    TypeTree tree;
    BuildTypeTree(old, tree);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(old);
    ASSERT_TRUE(ReadSafe(settings, tree, bytes.data(), bytes.size()));
}

TEST_F(RenderSettingsTest, FogParametersByMode)
{
    struct Case
    {
        bool fog;
        int mode;
        float start, end, density;
        // x and y are multiples of the density and are filled in each mode while fog is on. z and
        // w belong to linear fog: -1 / (end - start) and end / (end - start). For 10 and 110 that
        // gives -0.01 and 1.1, so distance * z + w falls from 1 at distance 10 to 0 at 110.
        Vector4f params;          // "orvex_FogParams"
        Vector4f startEndDensity; // x of "orvex_FogStart", "orvex_FogEnd", "orvex_FogDensity"
        int keyword;              // the one set, -1 for none
    };
    // With fog off the values set are not passed on: parameters and density become zero, and start
    // and end become 10000 and 20000.
    const Case cases[] = {
        {false, 1, 10.0f, 110.0f, 0.5f, Vector4f(0, 0, 0, 0), Vector4f(10000, 20000, 0, 0), -1},
        {true, 1, 10.0f, 110.0f, 0.5f, Vector4f(0.5f * 1.2011224f, 0.5f * 1.442695f, -0.01f, 1.1f),
         Vector4f(10, 110, 0.5f, 0), keywords::kFogLinear},
        // Start and end together: no slope instead of a division by zero.
        {true, 1, 50.0f, 50.0f, 0.5f, Vector4f(0.5f * 1.2011224f, 0.5f * 1.442695f, 0, 0),
         Vector4f(50, 50, 0.5f, 0), keywords::kFogLinear},
        {true, 2, 10.0f, 110.0f, 0.25f, Vector4f(0.25f * 1.2011224f, 0.25f * 1.442695f, 0, 0),
         Vector4f(10, 110, 0.25f, 0), keywords::kFogExp},
        {true, 3, 10.0f, 110.0f, 0.25f, Vector4f(0.25f * 1.2011224f, 0.25f * 1.442695f, 0, 0),
         Vector4f(10, 110, 0.25f, 0), keywords::kFogExp2},
    };
    RenderSettings& settings = NewReset();
    settings.SetFogColor(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
    // One settings object goes through all the rows, so a keyword left on by an earlier row would
    // show up in a later one.
    for (const Case& c : cases)
    {
        settings.SetFogMode(c.mode);
        settings.SetLinearFogStart(c.start);
        settings.SetLinearFogEnd(c.end);
        settings.SetFogDensity(c.density);
        settings.SetUseFog(c.fog);
        const Vector4f params = Vector(kShaderVecFogParams);
        EXPECT_NEAR(c.params.x, params.x, 1e-6f) << c.mode << c.fog;
        EXPECT_NEAR(c.params.y, params.y, 1e-6f);
        EXPECT_NEAR(c.params.z, params.z, 1e-6f);
        EXPECT_NEAR(c.params.w, params.w, 1e-6f);
        // The three scalars are read from different components: start from w, end from x and
        // density from y.
        EXPECT_EQ(c.startEndDensity.x, Vector(kShaderVecFogStart).w);
        EXPECT_EQ(c.startEndDensity.y, Vector(kShaderVecFogEnd).x);
        EXPECT_EQ(c.startEndDensity.z, Vector(kShaderVecFogDensity).y);
        // With fog off the global mode has to be 0, although the settings themselves hold mode 1
        // in that row.
        EXPECT_EQ(c.fog ? c.mode : 0, Glintwork::g_GlobalFogMode);
        for (int keyword : {keywords::kFogLinear, keywords::kFogExp, keywords::kFogExp2})
            EXPECT_EQ(keyword == c.keyword, Keyword(keyword)) << keyword;
        // The colour is written in every mode.
        EXPECT_FLOAT_EQ(0.3f, Vector(kShaderVecFogColor).z);
    }
    // The last row is still in force, mode 3 with density 0.25. Density and distance are both
    // squared: 0.0625 * 4 = 0.25, so the factor at distance 2 is 1 - exp(-0.25), about 0.22.
    EXPECT_NEAR(1.0f - std::exp(-0.0625f * 4.0f), settings.CalcFogFactor(2.0f), 1e-6f);
}

TEST_F(RenderSettingsTest, OlderVersionsConvertInOrder)
{
    RenderSettingsV1 v1;
    RenderSettings& fromV1 = NewReset();
    ReadOld(fromV1, v1);
    // Version 1 stored a single ambient colour. Reading it fills sky, equator and ground alike and
    // selects the flat mode.
    for (const ColorRGBAf& c :
         {fromV1.GetAmbientSkyColor(), fromV1.GetAmbientEquatorColor(), fromV1.GetAmbientGroundColor()})
    {
        EXPECT_FLOAT_EQ(0.2f, c.r);
        EXPECT_FLOAT_EQ(1.0f, c.a);
    }
    EXPECT_EQ(RenderSettings::kAmbientFlat, fromV1.GetAmbientMode());

    RenderSettingsV3 v3;
    RenderSettings& fromV3 = NewReset();
    ReadOld(fromV3, v3);
    // The stored sky was black and the stored equator 0.3, so for flat data of version 3 the
    // conversion moves the equator colour into the sky colour.
    EXPECT_FLOAT_EQ(0.3f, fromV3.GetAmbientSkyColor().r);

    // The current version round-trips.
    RenderSettings& source = NewReset();
    source.SetAmbientMode(1);
    source.SetHaloStrength(0.25f);
    const dynamic_array<UInt8> bytes = WriteStreamed<false>(source);
    RenderSettings& copy = NewReset();
    // No type tree is passed here, so the bytes must already be in the current layout, unlike
    // those read through ReadOld.
    ASSERT_FALSE(ReadStreamed<false>(copy, bytes).failed);
    EXPECT_EQ(1, copy.GetAmbientMode());
    EXPECT_EQ(0.25f, copy.GetHaloStrength());
}

TEST_F(RenderSettingsTest, SettersAndCheckConsistencyRepairValues)
{
    RenderSettings& settings = NewReset();
    struct Case
    {
        int bounces;  // given to SetReflectionBounces
        int expected; // stored
    };
    // Bounces are kept within 1 to 4: 0 is raised to 1, 9 is lowered to 4 and 3 passes unchanged.
    for (const Case& c : {Case{0, 1}, Case{9, 4}, Case{3, 3}})
    {
        settings.SetReflectionBounces(c.bounces);
        EXPECT_EQ(c.expected, settings.GetReflectionBounces()) << c.bounces;
    }
    settings.SetDefaultReflectionResolution(1);
    EXPECT_EQ(2, settings.GetDefaultReflectionResolution());
    settings.SetLinearFogStart(10.0f);
    settings.SetLinearFogEnd(5.0f);
    // The setters alone do not keep the end beyond the start, as the fog row with 50 and 50 shows.
    // CheckConsistency moves it to start + 0.01, here from 5 to 10.01, which keeps the range from
    // being empty or reversed.
    settings.CheckConsistency();
    EXPECT_FLOAT_EQ(10.01f, settings.GetLinearFogEnd());
    // The class initialisation made both managers.
    EXPECT_NE(nullptr, GetLightManagerPtr());
    EXPECT_NE(nullptr, GetReflectionProbesPtr());
}

TEST_F(RenderSettingsTest, TheFinalAmbientProbeFollowsTheModeAndColours)
{
    RenderSettings& settings = NewReset();
    // Mode 3: the flat sky colour everywhere, its constant term the colour × the SH constant.
    settings.SetAmbientSkyColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    // The expected probe is built from the sky colour alone, so equator and ground must not
    // contribute in this mode. All coefficients are compared, not just the constant one.
    settings.SetAmbientMode(RenderSettings::kAmbientFlat);
    SphericalHarmonicsL2 flat;
    flat.SetZero();
    flat.AddAmbientLight(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_NEAR(flat.sh[i], settings.GetFinalAmbientProbe().sh[i], 1e-6f) << i;

    // Mode 1: green ambient, red minus green from above, blue minus green from below.
    settings.SetAmbientSkyColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    settings.SetAmbientEquatorColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    settings.SetAmbientGroundColor(ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    settings.SetAmbientMode(RenderSettings::kAmbientTrilight);
    // The expected lights are differences of the colours set above: sky minus equator is (1, -1,
    // 0) and ground minus equator (0, -1, 1), each with alpha 1 - 1 = 0. Their negative parts take
    // away the green that the ambient term adds in every direction.
    SphericalHarmonicsL2 expected;
    expected.SetZero();
    expected.AddAmbientLight(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    expected.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBAf(1.0f, -1.0f, 0.0f, 0.0f));
    expected.AddDirectionalLight(Vector3f(0, -1, 0), ColorRGBAf(0.0f, -1.0f, 1.0f, 0.0f));
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_NEAR(expected.sh[i], settings.GetFinalAmbientProbe().sh[i], 1e-6f) << i;

    // SetupAmbient halves the colours.
    settings.SetupAmbient();
    // The sky's red and the ground's blue were both set to 1, so each reaches the device as 0.5.
    EXPECT_FLOAT_EQ(0.5f, Vector(kShaderVecAmbientSky).x);
    EXPECT_FLOAT_EQ(0.5f, Vector(kShaderVecAmbientGround).z);
}

TEST_F(RenderSettingsTest, AnAmbientProbeWithinTheToleranceChangesNothing)
{
    RenderSettings& settings = NewReset();
    SphericalHarmonicsL2 probe;
    probe.SetZero();
    probe.sh[0] = 1.0f;
    settings.SetAmbientProbe(probe, probe);
    SphericalHarmonicsL2 close = probe;
    // Only this coefficient differs from the stored probe. A difference of 5e-6 is dropped and one
    // of 2e-5 is stored, so the tolerance lies between them. As the first probe was not stored,
    // the second is still compared with 0, not with 5e-6.
    close.sh[5] = 5e-6f;
    settings.SetAmbientProbe(close, close);
    EXPECT_EQ(0.0f, settings.GetAmbientProbe().sh[5]);
    close.sh[5] = 2e-5f;
    settings.SetAmbientProbe(close, close);
    EXPECT_EQ(2e-5f, settings.GetAmbientProbe().sh[5]);
}
} // namespace
