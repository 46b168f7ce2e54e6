#pragma once

#include "Runtime/Utilities/Types.h"

// A 32-bit layer mask stored as a record of version 2 holding "m_Bits" (meta flags 0x400001);
// version-1 data with bit 5 set gains bits 16 to 31 (old masks widened to the layers added since).
struct BitField
{
    UInt32 m_Bits = 0;

    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
        if (transfer.IsVersionSmallerOrEqual(1) && (m_Bits & (1u << 5)) != 0)
            m_Bits |= 0xFFFF0000u;
    }
};
