#include "Runtime/Math/Half.h"

FloatToHalfConverter g_FloatToHalf;

void FloatToHalfConverter::InitializePrecomputeTables()
{
    for (int e = 0; e < 256; ++e)
    {
        int u = e - 127;
        UInt16 base;
        UInt8 shift;
        if (e == 255)
        {
            // Infinity and NaN keep their (top) mantissa bits.
            base = 0x7C00;
            shift = 13;
        }
        else if (u <= -25)
        {
            // Below half of the smallest denormal: zero.
            base = 0;
            shift = 24;
        }
        else if (u <= -15)
        {
            // Denormal halves: the implicit one is shifted into the mantissa.
            base = (UInt16)(0x0400 >> (-14 - u));
            shift = (UInt8)(-1 - u);
        }
        else if (u <= 15)
        {
            base = (UInt16)((u + 15) << 10);
            shift = 13;
        }
        else
        {
            // Too large: infinity.
            base = 0x7C00;
            shift = 24;
        }
        m_ExponentTable[e] = base;
        m_MantissaShift[e] = shift;
    }
    m_TablesBuilt = 1;
}
