/*
 * Translates an engine light into the kit's InputLight and answers single questions about a light,
 * such as its direction, usage and fitness for baking. ConvertToDynamicLight maps the type first
 * and gives up on unsupported ones, then fills in placement, colour, range and cone angles and
 * attaches the shared falloff table. The direction, up and matrix queries take their orientation
 * from one rotation helper, so they agree with each other. The only state kept between calls is
 * the falloff table pointer.
 */
#include "Runtime/GI/Enlighten/LightConversion.h"

#include "PlatformDependent/Linux/GIKit/KitSystems.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Color.h"

#include <cmath>

namespace
{
Enlighten::InputLightFalloffTable* s_FalloffTable = nullptr;

// A light without a game object or transform gets the identity rotation, so its forward is (0, 0,
// 1) and its up (0, 1, 0).
Quaternionf LightConversionRotation(const Light& light)
{
    const Orvex::GameObject* gameObject = light.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
    return transform != nullptr ? transform->GetRotation() : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
}

// q applied to (0, 0, 1) and to (0, 1, 0).
Vector3f LightConversionForward(const Quaternionf& q)
{
    // This is the third column of the quaternion's rotation matrix written out, which holds only
    // for a unit quaternion.
    return Vector3f(2.0f * (q.x * q.z + q.y * q.w), 2.0f * (q.y * q.z - q.x * q.w), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
}

Vector3f LightConversionUp(const Quaternionf& q)
{
    return Vector3f(2.0f * (q.x * q.y - q.w * q.z), 1.0f - 2.0f * (q.x * q.x + q.z * q.z), 2.0f * (q.y * q.z + q.x * q.w));
}

// The baked bits are tested first, so a mode carrying both a baked bit and the realtime bit yields
// 0, not 1.
int LightConversionUsage(int mode)
{
    if ((mode & (kLightmappingBakedOnlyOther | kLightmappingBakedOnly)) != 0)
        return 0;
    return (mode & kLightmappingRealtime) != 0 ? 1 : -1;
}
} // namespace

Enlighten::InputLightFalloffTable* GetFalloffTable()
{
    if (s_FalloffTable != nullptr)
        return s_FalloffTable;
    Enlighten::InputLightFalloffTable* table = new Enlighten::InputLightFalloffTable();
    float* entries = table->m_Table;
    entries[0] = 0.0f;
    entries[1] = 0.0f;
    for (int i = 2; i < 15; ++i)
    {
        // The attenuation takes a squared distance, so a sample at 0.5 is evaluated with 0.25.
        const float d = Enlighten::InputLightFalloffTable::g_TableSampleIndices[i];
        entries[i] = Light::AttenuateNormalized(d * d);
    }
    s_FalloffTable = table;
    return s_FalloffTable;
}

bool ConvertToDynamicLight(const Light& light, Enlighten::InputLight& out)
{
    switch (light.GetType())
    {
        case kLightSpot: out.m_Type = Enlighten::LIGHT_TYPE_SPOT_LIGHT; break;
        case kLightPoint: out.m_Type = Enlighten::LIGHT_TYPE_POINT_LIGHT; break;
        case kLightDirectional: out.m_Type = Enlighten::LIGHT_TYPE_DIRECTIONAL_LIGHT; break;
        default: out.m_Type = Enlighten::LIGHT_TYPE_INVALID; return false;
    }
    const Vector3f& position = light.GetWorldPosition();
    out.m_Position = Vector3fToV128(position, 1.0f);
    out.m_Direction = GetEnlightenLightDirection(light);
    const ColorRGBAf colour = LinearizedColor(light.GetColor());
    // Intensity 1.5 with bounce intensity 0.5 gives a scale of 1.5; a bounce intensity of 0 makes
    // the input light black. The scale is applied after the colour is linearized.
    const float scale = light.GetIntensity() * 2.0f * light.GetBounceIntensity();
    out.m_Colour = Geo::v128{colour.r * scale, colour.g * scale, colour.b * scale, colour.a * scale};
    out.m_Radius = 0.0f;
    out.m_Range = light.GetRange();
    if (light.GetType() == kLightSpot)
    {
        // Degrees to radians, then a narrower second angle whose half-angle tangent is 0.71875
        // times the cone's. A 90 degree spot gives 1.571 and 2 * atan(0.71875), about 1.246
        // radians or 71.4 degrees.
        const float cone = light.GetSpotAngle() / 360.0f * 2.0f * 3.14159265358979f;
        out.m_ConeAngle = cone;
        out.m_SecondAngle = (float)(2.0 * std::atan(0.71875 * std::tan((double)cone * 0.5)));
    }
    else
    {
        out.m_ConeAngle = 0.0f;
        out.m_SecondAngle = 0.0f;
    }
    out.m_FalloffTable = GetFalloffTable();
    return true;
}

int GetEnlightenLightUsage(const Light& light)
{
    return LightConversionUsage(light.GetLightmappingForBake());
}

std::string GetEnlightenLightUsageString(const Light& light)
{
    switch (GetEnlightenLightUsage(light))
    {
        case 0: return "baked";
        case 1: return "dynamic";
        default: return "invalid";
    }
}

Vector4f GetEnlightenLightPosition(const Light& light)
{
    const Vector3f& p = light.GetWorldPosition();
    return Vector4f(p.x, p.y, p.z, 1.0f);
}

Geo::v128 GetEnlightenLightDirection(const Light& light)
{
    if (light.GetType() == kLightPoint)
        return Geo::v128{0.0f, 0.0f, 0.0f, 0.0f};
    return Vector3fToV128(LightConversionForward(LightConversionRotation(light)), 0.0f);
}

Vector4f GetEnlightenLightUp(const Light& light)
{
    if (light.GetType() == kLightPoint)
        return Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector3f up = LightConversionUp(LightConversionRotation(light));
    return Vector4f(up.x, up.y, up.z, 0.0f);
}

Matrix4x4f GetLightTransformationMatrix(const Light& light)
{
    Matrix4x4f m;
    m.SetIdentity();
    if (light.GetType() != kLightPoint)
        QuaternionToMatrix(LightConversionRotation(light), m);
    // Elements 4 to 6 hold the Y column and 8 to 10 the Z column. Point lights are swapped too:
    // their identity becomes Y = (0, 0, 1), Z = (0, 1, 0).
    for (int i = 0; i < 3; ++i)
    {
        const float y = m.m_Data[4 + i];
        m.m_Data[4 + i] = m.m_Data[8 + i];
        m.m_Data[8 + i] = y;
    }
    const Vector3f& p = light.GetWorldPosition();
    m.m_Data[12] = p.x;
    m.m_Data[13] = p.y;
    m.m_Data[14] = p.z;
    return m;
}

bool GetRectangleLightRotation(const Light& light, Quaternionf* out)
{
    if (out == nullptr)
        return false;
    // The rotated Y axis is passed before the rotated Z axis, the same exchange of axes as in
    // GetLightTransformationMatrix.
    const Quaternionf q = LightConversionRotation(light);
    return LookRotationToQuaternion(LightConversionUp(q), LightConversionForward(q), out);
}

float GetNear(const Light&)
{
    return 0.001f;
}

float GetFar(const Light& light)
{
    return light.GetRange();
}

float GetShadowBias(const Light& light)
{
    return light.GetShadowSettings().m_Bias;
}

float GetPointRadius(const Light&)
{
    return 0.0f;
}

float GetDirectionalSpread(const Light&)
{
    return 0.0f;
}

bool GetShadows(const Light& light)
{
    return light.GetShadowSettings().m_Type != 0;
}

bool IsValidLightForBaking(const Light& light)
{
    // An equality test, not a bit test: only a purely realtime light is rejected for lacking
    // bounce. Other modes are judged by intensity alone.
    if (light.GetLightmappingForBake() == kLightmappingRealtime && light.GetBounceIntensity() <= 0.0f)
        return false;
    return light.GetIntensity() > 0.0f;
}
