#pragma once

#include "Runtime/Utilities/Types.h"

#include <cstring>

// Float to 16-bit half conversion by two 256-entry tables indexed by the float's biased exponent.
// The mantissa is truncated, never rounded, so results can differ from round-to-nearest
// converters by one unit in the last place.
class FloatToHalfConverter
{
  public:
    // Builds the tables at once, so that the global converter is ready before any job thread
    // converts (a lazy build from two threads would race on the flag).
    FloatToHalfConverter() { InitializePrecomputeTables(); }

    // Builds the tables. Running it twice (even from two threads) writes identical values.
    void InitializePrecomputeTables();
    bool IsInitialized() const { return m_TablesBuilt != 0; }

    // Converts f to its half bit pattern; builds the tables on first use.
    UInt16 Convert(float f)
    {
        if (!m_TablesBuilt)
            InitializePrecomputeTables();
        UInt32 bits;
        memcpy(&bits, &f, sizeof(bits));
        UInt32 exponent = (bits >> 23) & 0xFF;
        UInt32 mantissa = bits & 0x007FFFFF;
        UInt32 half =
            ((bits >> 16) & 0x8000) | m_ExponentTable[exponent] | (mantissa >> m_MantissaShift[exponent]);
        // A NaN whose payload lies only in the bits shifted out would turn into infinity; keep it a NaN.
        half |= (UInt32)(exponent == 0xFF && mantissa != 0 && (mantissa >> 13) == 0) << 9;
        return (UInt16)half;
    }

  private:
    UInt16 m_ExponentTable[256];
    UInt8 m_MantissaShift[256];
    UInt8 m_TablesBuilt;
};

extern FloatToHalfConverter g_FloatToHalf;

// Exact conversion of a half bit pattern to float, denormals, infinities and NaNs included.
// Written without branches so that array conversions vectorise.
inline float HalfToFloat(UInt16 h)
{
    UInt32 magnitude = h & 0x7FFFu;
    UInt32 sign = (UInt32)(h & 0x8000u) << 16;
    UInt32 isDenormal = 0u - (UInt32)(magnitude < 0x0400u);  // all ones for denormals and zero
    UInt32 isInfOrNaN = 0u - (UInt32)(magnitude >= 0x7C00u); // all ones for infinities and NaNs

    // Normal: rebias the exponent by 112 (0x38000000), twice for infinity and NaN.
    UInt32 normalBits = (magnitude << 13) + 0x38000000u + (isInfOrNaN & 0x38000000u);

    // Denormal: build 2^-14 * (1 + m/1024) and subtract 2^-14, which is exact.
    UInt32 denormalBits = (magnitude << 13) + 0x38800000u;
    float denormal;
    memcpy(&denormal, &denormalBits, sizeof(denormal));
    denormal -= 6.103515625e-05f; // 2^-14
    UInt32 denormalResult;
    memcpy(&denormalResult, &denormal, sizeof(denormalResult));

    UInt32 bits = ((denormalResult & isDenormal) | (normalBits & ~isDenormal)) | sign;
    float result;
    memcpy(&result, &bits, sizeof(result));
    return result;
}
