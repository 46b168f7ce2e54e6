#include "RakNet/Sources/Itoa.h"

char* Itoa(int value, char* result, int base)
{
    if (base < 2 || base > 16)
    {
        *result = 0;
        return result;
    }
    char* out = result;
    // The magnitude in unsigned arithmetic, so that the most negative value has one too.
    unsigned int quotient = value < 0 ? 0u - (unsigned int)value : (unsigned int)value;
    do
    {
        *out++ = "0123456789abcdef"[quotient % (unsigned int)base];
        quotient /= (unsigned int)base;
    } while (quotient != 0);
    if (value < 0 && base == 10)
        *out++ = '-';
    *out = 0;
    for (char *low = result, *high = out - 1; low < high; ++low, --high)
    {
        const char swap = *low;
        *low = *high;
        *high = swap;
    }
    return result;
}
