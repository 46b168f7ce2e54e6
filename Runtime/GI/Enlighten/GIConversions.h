#pragma once

// Between the engine's names and values (hashes, instance IDs, vectors, matrices, strings) and the
// kit's. Pure value conversions.

#include "PlatformDependent/Linux/GIKit/GeoCore.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/Hash128.h"

#include <string>

Hash128 GuidToHash128(const Geo::GeoGuid& guid);
Geo::GeoGuid Hash128ToGuid(const Hash128& hash);
// Words (0, 0, |id|, 0xFFFFFFFF when negative else 0); every ID survives the round trip.
Geo::GeoGuid InstanceIdToGuid(int instanceID);
int GuidToInstanceId(const Geo::GeoGuid& guid);
Geo::v128 Vector3fToV128(const Vector3f& v, const float& w);
Vector3f V128ToVector3f(const Geo::v128& v);
Vector4f V128ToVector4f(const Geo::v128& v);
// Float k of the kit's matrix becomes element k: each kit vector is a column.
Matrix4x4f EnlightenToOrvexMatrix(const Geo::Matrix& m);
Geo::GeoString<wchar_t> StringToWideString(const std::string& text);
