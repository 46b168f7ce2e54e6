#pragma once

#include "Runtime/Utilities/Types.h"

// The processor's instruction-set extensions, read once at static initialisation through CPUID
// (and XGETBV for whether the system saves the AVX registers).
class CPUInfo
{
  public:
    // The raw answers the flags are derived from.
    struct Registers
    {
        UInt32 maxBasicLeaf; // leaf 0, EAX
        UInt32 leaf1ECX;
        UInt32 leaf1EDX;
        UInt64 xcr0;     // extended control register 0; read only when ECX bits 27 and 28 are set
        UInt32 leaf7EBX; // leaf 7, sub-leaf 0; read only when AVX holds and leaf 7 exists
    };

    CPUInfo();
    // Sets the flags from the given answers (the constructor passes the processor's own).
    static void Initialize(const Registers& registers);
    // The processor's answers.
    static Registers ReadRegisters();

    static bool m_Initialized;
    static bool m_IsSSESupported;
    static bool m_IsSSE2Supported;
    static bool m_IsSSE3Supported;
    static bool m_IsSupplementalSSE3Supported;
    static bool m_IsSSE41Supported;
    static bool m_IsSSE42Supported;
    static bool m_IsAVXSupported;
    static bool m_IsAVX2Supported;
    static bool m_IsAVX512Supported;
    static bool m_IsFP16CSupported;
    static bool m_IsFMASupported;
    static bool m_IsNEONSupported;
    static UInt32 m_CPUIDFeatures; // leaf 1, EDX
};

extern CPUInfo g_cpuInfo;
