#include "Runtime/Utilities/HashFunctions.h"

UInt32 FNVHash(const char* text)
{
    UInt32 h = 0x811C9DC5;
    for (const char* p = text; *p != '\0'; ++p)
        h = (h ^ UInt32(SInt32(SInt8(*p)))) * 16777619u;
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    return h;
}
