/*
 * Checks the builtin vectors that UpdateGlobalShaderProperties derives from the time and the
 * colour space, then the one-time setup and the destroy and re-create cycle of the shared pass
 * context. The fixture installs two query functions that hand out file-level values. A test sets
 * those values, runs the update and reads the builtins back by name.
 */
#include "Runtime/Shaders/GlintworkRuntime.h"

#include "Runtime/Math/ColorSpaceConversion.h"
#include "Tests/Runtime/Shaders/ShaderTestFixture.h"

#include <climits>
#include <cmath>

using namespace Glintwork;

namespace
{
GlobalShaderTime s_RuntimeTime;
GlobalShaderTime QueryRuntimeTime()
{
    return s_RuntimeTime;
}
ColorSpace s_RuntimeColorSpace = kGammaColorSpace;
ColorSpace QueryRuntimeColorSpace()
{
    return s_RuntimeColorSpace;
}

class GlintworkRuntimeTest : public ShaderSystemTest
{
  protected:
    void SetUp() override
    {
        ShaderSystemTest::SetUp();
        // The file-level values outlive a test, so each test starts from zero time and gamma
        // space.
        s_RuntimeTime = GlobalShaderTime{0.0, 0.0f, 0.0f};
        s_RuntimeColorSpace = kGammaColorSpace;
        SetGlobalShaderTimeQuery(QueryRuntimeTime);
        SetActiveColorSpaceQuery(QueryRuntimeColorSpace);
    }
    void TearDown() override
    {
        SetGlobalShaderTimeQuery(nullptr);
        SetActiveColorSpaceQuery(nullptr);
        ShaderSystemTest::TearDown();
    }
    // Returns a reference to the vector the lookup points at, not a copy, after checking that the
    // lookup ended at a builtin.
    static const Vector4f& Builtin(const char* name)
    {
        PropertyLocation location;
        const Vector4f* value = shaderprops::GetVector(nullptr, Context(), Name(name), location);
        EXPECT_EQ(kBuiltinProperty, location) << name;
        return *value;
    }
};
} // namespace

TEST_F(GlintworkRuntimeTest, TimeVectorsFollowTheGivenTime)
{
    UpdateGlobalShaderProperties(10.0f);
    // The components are t/20, t, 2t and 3t; t = 10 gives 0.5, 10, 20 and 30.
    EXPECT_EQ(Vector4f(0.5f, 10, 20, 30), Builtin("_Time"));
    const float pi = 3.1415927f;
    EXPECT_EQ(Vector4f(fmodf(10.0f, pi), fmodf(20.0f, pi), fmodf(30.0f, pi), fmodf(40.0f, pi)),
              Builtin("_PiTime"));
    EXPECT_NEAR(0.5752218f, Builtin("_PiTime").x, 1e-6f);
    EXPECT_EQ(sinf(10.0f), Builtin("_SinTime").w);
    EXPECT_EQ(cosf(10.0f / 8.0f), Builtin("_CosTime").x);
}

TEST_F(GlintworkRuntimeTest, NegativeOrNaNTimeTakesTheLevelTime)
{
    s_RuntimeTime.timeSinceLevelLoad = 4.0;
    // NaN compares false with everything, so a plain t < 0 test would let it through. Both inputs
    // must end up as the level time 4, giving 4/20 = 0.2, 4, 8 and 12.
    const float times[] = {-1.0f, NAN};
    for (float t : times)
    {
        UpdateGlobalShaderProperties(t);
        EXPECT_EQ(Vector4f(0.2f, 4, 8, 12), Builtin("_Time")) << t;
    }
}

TEST_F(GlintworkRuntimeTest, DeltaTimesAreClamped)
{
    struct Case
    {
        float dt, sdt;   // reported
        Vector4f vector; // "orvex_DeltaTime"
    };
    // Each delta is followed by its reciprocal. A zero delta is raised to 0.005, which keeps the
    // division finite at 200; a delta of 1 is cut to 0.2 with reciprocal 5, while 0.1 lies within
    // the range and passes unchanged.
    const Case cases[] = {
        {0.0f, 0.0f, Vector4f(0.005f, 1.0f / 0.005f, 0.005f, 1.0f / 0.005f)},
        {1.0f, 0.1f, Vector4f(0.2f, 5, 0.1f, 1.0f / 0.1f)},
    };
    for (const Case& c : cases)
    {
        s_RuntimeTime.deltaTime = c.dt;
        s_RuntimeTime.smoothDeltaTime = c.sdt;
        UpdateGlobalShaderProperties(1.0f);
        EXPECT_EQ(c.vector, Builtin("orvex_DeltaTime")) << c.dt;
    }
    EXPECT_EQ(200.0f, 1.0f / 0.005f);
}

TEST_F(GlintworkRuntimeTest, ColourSpaceConstantsFollowThePlayerSettings)
{
    UpdateGlobalShaderProperties(0.0f);
    EXPECT_EQ(Vector4f(2, 2, 2, 2), Builtin("orvex_ColorSpaceDouble"));
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 0.5f), Builtin("orvex_ColorSpaceGrey"));
    EXPECT_NEAR(0.7790777f, Builtin("orvex_ColorSpaceDielectricSpec").w, 1e-6f);

    s_RuntimeColorSpace = kLinearColorSpace;
    UpdateGlobalShaderProperties(0.0f);
    const Vector4f& twice = Builtin("orvex_ColorSpaceDouble");
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(5.278032f, twice[i], 1e-5f);
    // Only the first three components change with the colour space.
    EXPECT_EQ(2.0f, twice.w);
    EXPECT_NEAR(0.21404114f, Builtin("orvex_ColorSpaceGrey").x, 1e-6f);
    EXPECT_NEAR(0.04000205f, Builtin("orvex_ColorSpaceDielectricSpec").x, 1e-6f);
}

TEST_F(GlintworkRuntimeTest, InitOnceAndContextLifecycle)
{
    g_GlobalMaximumShaderLOD = 100;
    InitGlintwork();
    EXPECT_EQ(INT_MAX, g_GlobalMaximumShaderLOD);
    // Differs from INT_MAX, so that a repeated setup would be noticed.
    g_GlobalMaximumShaderLOD = 100;
    InitGlintwork(); // the second call does nothing
    EXPECT_EQ(100, g_GlobalMaximumShaderLOD);
    for (int i = 0; i <= 5; ++i)
    {
        EXPECT_EQ(i, (int)GetDefaultTexEnv((TextureDimension)i).GetDimension());
        EXPECT_EQ(i, (int)GetDefaultTexEnv((TextureDimension)i).GetDeclaredDimension());
    }

    // A device reset drops global values; the recreation keeps keywords and textured globals.
    ShaderTestTexture* texture = NewTexture(kTexDim2D);
    Global().SetTexture(Name("_RtGlobalTex"), texture);
    // A global without a texture has nothing to restore, so it must be absent from the collected
    // list.
    Global().SetTexture(Name("_RtEmptyTex"), nullptr);
    Global().SetFloat(Name("_RtGlobalFloat"), 1.0f);
    g_SharedPassContext->m_Keywords.Enable(keywords::kFogExp);
    dynamic_array<SavedGlobalTexture> saved(kMemDynamicArray);
    CollectGlobalTextures(saved);
    ASSERT_EQ(1u, saved.size());
    EXPECT_EQ(Name("_RtGlobalTex"), saved[0].name);
    // Starts nonzero so that the 0 expected below proves the call wrote it.
    UInt32 word = 1;
    ShaderKeywordSet keywordsBefore;
    // The keywords live in the context, so they have to be read out before it is destroyed.
    GetSharedPassState(word, keywordsBefore);
    EXPECT_EQ(0u, word);

    ShaderPassContextStaticDestroy();
    EXPECT_EQ(0u, texture->GetTexEnvUserCount());
    ShaderPassContextStaticInitialize();
    EXPECT_FALSE(Global().HasProperty(Name("_RtGlobalFloat")));
    // The new context starts without the old values; keywords and textures are put back by
    // separate calls.
    SetSharedPassState(word, keywordsBefore);
    SetGlobalTexture(saved[0].name, texture);
    EXPECT_TRUE(g_SharedPassContext->m_Keywords.IsEnabled(keywords::kFogExp));
    EXPECT_EQ(texture, Global().FindTexEnv(Name("_RtGlobalTex"))->GetTexture());
}
