#pragma once

#include <cstdint>

// A running sum of bytes keyed like the eexec cipher of Type 1 fonts: each byte is mixed with a
// 16-bit running key before it is added.
class CheckSum
{
  public:
    CheckSum() { Clear(); }
    void Clear()
    {
        sum = 0;
        r = 55665;
        c1 = 52845;
        c2 = 22719;
    }
    void Add(unsigned int value);
    void Add(unsigned short value);
    void Add(unsigned char value);
    void Add(const unsigned char* data, unsigned int length);
    unsigned int Get() const { return sum; }

  private:
    unsigned short r;
    unsigned short c1;
    unsigned short c2;
    unsigned int sum;
};
