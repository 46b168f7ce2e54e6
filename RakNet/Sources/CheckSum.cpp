/*
 * Breaks wider values into bytes, lowest first, so the sum does not depend on the machine's byte
 * order; every overload ends in the single-byte Add, where each mixed byte also alters the next
 * key.
 */
#include "RakNet/Sources/CheckSum.h"

void CheckSum::Add(unsigned int value)
{
    for (int i = 0; i < 4; ++i)
        Add((unsigned char)(value >> (8 * i)));
}

void CheckSum::Add(unsigned short value)
{
    Add((unsigned char)value);
    Add((unsigned char)(value >> 8));
}

void CheckSum::Add(unsigned char value)
{
    const unsigned char cipher = (unsigned char)(value ^ (r >> 8));
    // In unsigned arithmetic: the product passes what an int holds.
    r = (unsigned short)(((unsigned int)cipher + r) * c1 + c2);
    sum += cipher;
}

void CheckSum::Add(const unsigned char* data, unsigned int length)
{
    for (unsigned int i = 0; i < length; ++i)
        Add(data[i]);
}
