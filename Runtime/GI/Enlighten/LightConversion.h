#pragma once

// Engine lights as the realtime solve's input lights, with the falloff table that makes the kit's
// distance falloff the engine's own attenuation, and the small per-light queries the GI code
// describes a light with. Main thread only.

#include "PlatformDependent/Linux/GIKit/GeoCore.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"

#include <string>

class Light;
namespace Enlighten
{
struct InputLight;
struct InputLightFalloffTable;
} // namespace Enlighten

// One table for the process, made on first use and never freed: the kit keeps pointers to it.
Enlighten::InputLightFalloffTable* GetFalloffTable();
// False, with type code -1 and nothing else written, for lights the solve cannot take (area).
bool ConvertToDynamicLight(const Light& light, Enlighten::InputLight& out);

// 0 baked, 1 dynamic (realtime), -1 neither.
int GetEnlightenLightUsage(const Light& light);
// "baked", "dynamic" or "invalid".
std::string GetEnlightenLightUsageString(const Light& light);
Vector4f GetEnlightenLightPosition(const Light& light);
// Zero for point lights; otherwise the light's rotation of (0, 0, 1), w 0.
Geo::v128 GetEnlightenLightDirection(const Light& light);
// Zero for point lights; otherwise the light's rotation of (0, 1, 0), w 0.
Vector4f GetEnlightenLightUp(const Light& light);
// Rotation (identity for point lights) with the Y and Z columns swapped, the position as translation.
Matrix4x4f GetLightTransformationMatrix(const Light& light);
// False for a null out, else whether the look rotation could be formed.
bool GetRectangleLightRotation(const Light& light, Quaternionf* out);
float GetNear(const Light& light);
float GetFar(const Light& light);
float GetShadowBias(const Light& light);
float GetPointRadius(const Light& light);
float GetDirectionalSpread(const Light& light);
bool GetShadows(const Light& light);
bool IsValidLightForBaking(const Light& light);
