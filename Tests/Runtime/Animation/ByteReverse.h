#pragma once

// The twin of a little-endian stream in the other byte order: given the widths of its fields in
// stream order, every field's bytes reversed, so that StreamedBinaryRead<true> can read it.

#include "Runtime/Utilities/dynamic_array.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

struct FieldLayout
{
    std::vector<size_t> widths;
    FieldLayout& Add(size_t width, size_t times = 1)
    {
        widths.insert(widths.end(), times, width);
        return *this;
    }
    FieldLayout& Add(std::initializer_list<size_t> group, size_t times = 1)
    {
        for (size_t i = 0; i < times; ++i)
            widths.insert(widths.end(), group.begin(), group.end());
        return *this;
    }
    size_t Size() const
    {
        size_t size = 0;
        for (size_t width : widths)
            size += width;
        return size;
    }
};

inline dynamic_array<UInt8> ReverseFields(const dynamic_array<UInt8>& bytes, const FieldLayout& layout)
{
    dynamic_array<UInt8> reversed(kMemTempAlloc);
    reversed.assign(bytes.begin(), bytes.end());
    size_t at = 0;
    for (size_t width : layout.widths)
    {
        if (at + width > reversed.size())
            break;
        std::reverse(reversed.begin() + at, reversed.begin() + at + width);
        at += width;
    }
    return reversed;
}
