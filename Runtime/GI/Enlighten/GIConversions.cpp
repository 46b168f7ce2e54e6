/*
 * Translates values between engine and kit types by copying components or raw bytes. The two GUID
 * and hash functions undo each other, since both copy the same 16 bytes in the same order.
 */
#include "Runtime/GI/Enlighten/GIConversions.h"

#include <cstring>

Hash128 GuidToHash128(const Geo::GeoGuid& guid)
{
    Hash128 hash;
    memcpy(hash.hashData.bytes, guid.bytes, 16);
    return hash;
}

Geo::GeoGuid Hash128ToGuid(const Hash128& hash)
{
    Geo::GeoGuid guid;
    memcpy(guid.bytes, hash.hashData.bytes, 16);
    return guid;
}

Geo::GeoGuid InstanceIdToGuid(int instanceID)
{
    // The magnitude in unsigned arithmetic, so the most negative ID needs no overflow.
    const UInt32 words[4] = {0, 0, instanceID < 0 ? 0u - (UInt32)instanceID : (UInt32)instanceID,
                             instanceID < 0 ? 0xFFFFFFFFu : 0u};
    Geo::GeoGuid guid;
    memcpy(guid.bytes, words, 16);
    return guid;
}

int GuidToInstanceId(const Geo::GeoGuid& guid)
{
    UInt32 words[4];
    memcpy(words, guid.bytes, 16);
    // The last word acts as the sign: ID -5 is stored as (0, 0, 5, 0xFFFFFFFF), and 0 - 5 in
    // unsigned arithmetic gives back the bits of -5. The first two words are not checked.
    return words[3] == 0 ? (int)words[2] : (int)(0u - words[2]);
}

Geo::v128 Vector3fToV128(const Vector3f& v, const float& w)
{
    Geo::v128 result = {v.x, v.y, v.z, w};
    return result;
}

Vector3f V128ToVector3f(const Geo::v128& v)
{
    return Vector3f(v[0], v[1], v[2]);
}

Vector4f V128ToVector4f(const Geo::v128& v)
{
    return Vector4f(v[0], v[1], v[2], v[3]);
}

Matrix4x4f EnlightenToOrvexMatrix(const Geo::Matrix& m)
{
    float data[16];
    memcpy(data, m.v, sizeof(data));
    return Matrix4x4f(data);
}

Geo::GeoString<wchar_t> StringToWideString(const std::string& text)
{
    // Passed as a C string, so text after an embedded null character is lost.
    return Geo::GeoString<wchar_t>::FromUtf8(text.c_str());
}
