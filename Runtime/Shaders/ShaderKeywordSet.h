#pragma once

#include "Runtime/Utilities/Word.h"

// The enabled shader keywords: one bit per keyword index, 128 keywords.
struct ShaderKeywordSet
{
    UInt32 bits[4] = {0, 0, 0, 0};

    bool operator==(const ShaderKeywordSet& o) const
    {
        return bits[0] == o.bits[0] && bits[1] == o.bits[1] && bits[2] == o.bits[2] && bits[3] == o.bits[3];
    }
};
