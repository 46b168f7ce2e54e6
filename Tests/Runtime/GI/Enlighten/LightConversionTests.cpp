/*
 * Checks the conversion of engine lights into the Enlighten kit's InputLight: type, angles,
 * position, direction, colour and falloff table, together with small queries for baking. The
 * fixture creates real Light components on game objects and sets gamma space through the global
 * colour space query; a test switches to linear space where it matters. Several tests reuse one
 * InputLight for successive conversions, so a field that a conversion failed to write would show
 * the previous light's value.
 */
#include "Runtime/GI/Enlighten/LightConversion.h"

#include "PlatformDependent/Linux/GIKit/KitSystems.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Tests/Runtime/GI/GIRuntimeFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
ColorSpace LightConversionLinear()
{
    return kLinearColorSpace;
}
ColorSpace LightConversionGamma()
{
    return kGammaColorSpace;
}

// Pins the colour space to gamma before each test and clears the query before the base teardown,
// so that expected colours do not depend on what ran earlier.
class LightConversionTest : public GIRuntimeTest
{
  protected:
    void SetUp() override
    {
        GIRuntimeTest::SetUp();
        SetActiveColorSpaceQuery(LightConversionGamma);
    }
    void TearDown() override
    {
        SetActiveColorSpaceQuery(nullptr);
        GIRuntimeTest::TearDown();
    }
    // Makes an object with a Transform and a Light; the null ends the list of component names.
    // Reset comes before the setters, which it would otherwise undo, and AwakeFromLoad comes last,
    // when type and mode are in place.
    static Light& NewLight(int type, int lightmapping = kLightmappingRealtime)
    {
        Orvex::GameObject& go = CreateGameObject("Light", "Transform", "Light", nullptr);
        // Components keep the order of the names above, so index 0 is the Transform and index 1
        // the Light.
        Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
        light.Reset();
        light.SetType(type);
        light.SetLightmapping(lightmapping);
        light.AwakeFromLoad(kAwakeFromLoadDefault);
        return light;
    }
    static Transform& TransformOf(Light& light) { return *light.GetGameObject().QueryComponentTransform(); }
};

TEST(LightConversion, TheFalloffTableIsTheEnginesAttenuationAtTheKitsSamples)
{
    const Enlighten::InputLightFalloffTable* table = GetFalloffTable();
    ASSERT_NE(nullptr, table);
    // Repeated calls return the same table, so converted lights can all point at it.
    EXPECT_EQ(table, GetFalloffTable());
    EXPECT_EQ(0.0f, table->m_Table[0]);
    EXPECT_EQ(0.0f, table->m_Table[1]);
    EXPECT_NEAR(0.390244f, table->m_Table[8], 1e-6f);
    EXPECT_EQ(1.0f, table->m_Table[15]);
    // Entries 0, 1 and 15 are checked above as fixed values; those between must match exactly.
    for (int i = 2; i < 15; ++i)
    {
        // The sample is a distance, but the attenuation function takes its square.
        const float d = Enlighten::InputLightFalloffTable::g_TableSampleIndices[i];
        EXPECT_EQ(Light::AttenuateNormalized(d * d), table->m_Table[i]) << i;
    }
}

TEST_F(LightConversionTest, TypesAnglesAndTheAreaLightsRefusal)
{
    Light& spot = NewLight(kLightSpot);
    spot.SetSpotAngle(90.0f);
    Enlighten::InputLight out;
    ASSERT_TRUE(ConvertToDynamicLight(spot, out));
    EXPECT_EQ(Enlighten::LIGHT_TYPE_SPOT_LIGHT, out.m_Type);
    // 90 degrees are pi / 2 radians. The second angle is 2 * atan(0.71875 * tan(pi / 4)), about
    // 1.2464.
    EXPECT_NEAR(1.5707964f, out.m_ConeAngle, 1e-6f);
    EXPECT_NEAR(1.2464f, out.m_SecondAngle, 1e-4f);
    // An exact match: the angle has to be computed in double from the float cone angle and rounded
    // to float once at the end.
    EXPECT_EQ((float)(2.0 * std::atan(0.71875 * std::tan((double)out.m_ConeAngle * 0.5))), out.m_SecondAngle);
    EXPECT_EQ(GetFalloffTable(), out.m_FalloffTable);
    EXPECT_EQ(spot.GetRange(), out.m_Range);
    EXPECT_EQ(0.0f, out.m_Radius);

    Light& point = NewLight(kLightPoint);
    TransformOf(point).SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // The rotation is there to be ignored: a point light must still give a zero direction and a
    // zero up vector.
    TransformOf(point).SetRotation(EulerToQuaternion(Vector3f(0.3f, 0.5f, 0.0f)));
    ASSERT_TRUE(ConvertToDynamicLight(point, out));
    EXPECT_EQ(Enlighten::LIGHT_TYPE_POINT_LIGHT, out.m_Type);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(0.0f, out.m_Direction[i]) << i;
    EXPECT_EQ(1.0f, out.m_Position[0]);
    EXPECT_EQ(3.0f, out.m_Position[2]);
    EXPECT_EQ(1.0f, out.m_Position[3]);
    // The spot light left about 1.57 here, so zero shows that the conversion writes the angles of
    // a point light too.
    EXPECT_EQ(0.0f, out.m_ConeAngle);
    EXPECT_EQ(0.0f, out.m_SecondAngle);
    const Vector4f up = GetEnlightenLightUp(point);
    EXPECT_EQ(0.0f, up.x * up.x + up.y * up.y + up.z * up.z + up.w * up.w);
    // Identity rotation with Y and Z swapped, the position as translation.
    const Matrix4x4f m = GetLightTransformationMatrix(point);
    // Four groups of four: x, then z, then y, then the position with a final 1. The light's own
    // rotation does not appear.
    const float expected[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(expected[i], m[i]) << i;

    Light& directional = NewLight(kLightDirectional);
    ASSERT_TRUE(ConvertToDynamicLight(directional, out));
    EXPECT_EQ(Enlighten::LIGHT_TYPE_DIRECTIONAL_LIGHT, out.m_Type);
    // An unrotated light shines along +z. The fourth component is 0 for a direction, while the
    // position above has 1.
    EXPECT_EQ(0.0f, out.m_Direction[0]);
    EXPECT_EQ(1.0f, out.m_Direction[2]);
    EXPECT_EQ(0.0f, out.m_Direction[3]);
    // A quarter turn about x points (0, 0, 1) down.
    TransformOf(directional).SetRotation(EulerToQuaternion(Vector3f(1.5707964f, 0.0f, 0.0f)));
    const Geo::v128 down = GetEnlightenLightDirection(directional);
    EXPECT_NEAR(-1.0f, down[1], 1e-6f);
    EXPECT_NEAR(0.0f, down[2], 1e-6f);

    Light& area = NewLight(kLightArea);
    // A marker value, to show that the refusal sets the type to invalid and leaves the range
    // alone.
    out.m_Range = 42.0f;
    EXPECT_FALSE(ConvertToDynamicLight(area, out));
    EXPECT_EQ(Enlighten::LIGHT_TYPE_INVALID, out.m_Type);
    EXPECT_EQ(42.0f, out.m_Range); // nothing else is written
}

TEST_F(LightConversionTest, TheColourIsScaledByIntensityTwiceAndTheBounceLinearisedInLinearSpace)
{
    Light& light = NewLight(kLightPoint);
    light.SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    light.SetIntensity(1.0f);
    light.SetBounceIntensity(1.0f);
    Enlighten::InputLight out;
    SetActiveColorSpaceQuery(LightConversionLinear);
    ASSERT_TRUE(ConvertToDynamicLight(light, out));
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(0.428f, out.m_Colour[i], 1e-3f) << i;
    // Grey 0.5 linearises to about 0.214, and the fixed factor of 2 makes 0.428. The fourth
    // component gets the factor but is not linearised, so it is 2.
    EXPECT_EQ(2.0f, out.m_Colour[3]);

    SetActiveColorSpaceQuery(LightConversionGamma);
    light.SetIntensity(1.5f);
    ASSERT_TRUE(ConvertToDynamicLight(light, out));
    // In gamma space nothing is linearised: 0.5 * 1.5 * 2 = 1.5 for the colour and 1.5 * 2 = 3 for
    // the fourth component.
    EXPECT_EQ(1.5f, out.m_Colour[0]);
    EXPECT_EQ(3.0f, out.m_Colour[3]);

    // Bounce intensity multiplies all four components. A light without bounce still converts, only
    // to black.
    light.SetBounceIntensity(0.0f);
    ASSERT_TRUE(ConvertToDynamicLight(light, out));
    EXPECT_EQ(0.0f, out.m_Colour[0] + out.m_Colour[1] + out.m_Colour[2] + out.m_Colour[3]);
}

TEST_F(LightConversionTest, UsageValidityAndTheSmallQueries)
{
    // Light mode, expected usage and its text. Mode 6 contains the bit of mode 4 and still counts
    // as baked, so the mode is not simply tested for that bit.
    const struct
    {
        int mode;
        int usage;
        const char* text;
    } kUsages[] = {{0, -1, "invalid"}, {1, 0, "baked"}, {2, 0, "baked"}, {4, 1, "dynamic"}, {6, 0, "baked"}};
    for (const auto& c : kUsages)
    {
        Light& light = NewLight(kLightPoint, c.mode);
        EXPECT_EQ(c.usage, GetEnlightenLightUsage(light)) << c.mode;
        EXPECT_EQ(c.text, GetEnlightenLightUsageString(light)) << c.mode;
    }
    EXPECT_EQ(0, GetEnlightenLightUsage(NewLight(kLightArea, 4))); // area lights are always baked

    // A realtime light without bounce is refused, and so is a baked light without intensity; the
    // same baked light becomes valid once its intensity is back at 1.
    Light& realtime = NewLight(kLightPoint, kLightmappingRealtime);
    realtime.SetBounceIntensity(0.0f);
    EXPECT_FALSE(IsValidLightForBaking(realtime));
    Light& baked = NewLight(kLightPoint, kLightmappingBakedOnly);
    baked.SetIntensity(0.0f);
    EXPECT_FALSE(IsValidLightForBaking(baked));
    baked.SetIntensity(1.0f);
    EXPECT_TRUE(IsValidLightForBaking(baked));

    baked.SetRange(7.0f);
    baked.GetShadowSettingsForEditing().m_Bias = 0.25f;
    // The far distance follows the range set above, while radius and spread are 0 for this light.
    EXPECT_EQ(0.001f, GetNear(baked));
    EXPECT_EQ(7.0f, GetFar(baked));
    EXPECT_EQ(0.25f, GetShadowBias(baked));
    EXPECT_EQ(0.0f, GetPointRadius(baked));
    EXPECT_EQ(0.0f, GetDirectionalSpread(baked));
    EXPECT_FALSE(GetShadows(baked));
    baked.SetShadows(2);
    EXPECT_TRUE(GetShadows(baked));
    // A null destination is refused by returning false.
    EXPECT_FALSE(GetRectangleLightRotation(baked, nullptr));
    // All zeros is no rotation, so the check below passes only if the call really writes the
    // quaternion.
    Quaternionf q(0, 0, 0, 0);
    ASSERT_TRUE(GetRectangleLightRotation(baked, &q));
    // Looking along +y with +z up.
    const Vector3f forward = RotateVectorByQuat(q, Vector3f(0.0f, 0.0f, 1.0f));
    // Only the forward axis is checked: +z turned by q must come out as +y.
    EXPECT_NEAR(1.0f, forward.y, 1e-5f);
}
} // namespace
