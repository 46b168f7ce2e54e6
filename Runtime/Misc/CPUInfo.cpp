/*
 * Turns the processor's CPUID answers into static feature flags. The constructor of g_cpuInfo runs
 * ReadRegisters, which gathers the raw values, and hands them to Initialize, which only decodes
 * them and so also accepts made-up values. On other architectures the registers stay zero and the
 * flags false.
 */
#include "Runtime/Misc/CPUInfo.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

bool CPUInfo::m_Initialized = false;
bool CPUInfo::m_IsSSESupported = false;
bool CPUInfo::m_IsSSE2Supported = false;
bool CPUInfo::m_IsSSE3Supported = false;
bool CPUInfo::m_IsSupplementalSSE3Supported = false;
bool CPUInfo::m_IsSSE41Supported = false;
bool CPUInfo::m_IsSSE42Supported = false;
bool CPUInfo::m_IsAVXSupported = false;
bool CPUInfo::m_IsAVX2Supported = false;
bool CPUInfo::m_IsAVX512Supported = false;
bool CPUInfo::m_IsFP16CSupported = false;
bool CPUInfo::m_IsFMASupported = false;
bool CPUInfo::m_IsNEONSupported = false;
UInt32 CPUInfo::m_CPUIDFeatures = 0;

// Static initialisers of other source files may run before this one and then still see false
// flags; m_Initialized tells the difference.
CPUInfo g_cpuInfo;

namespace
{
inline bool Bit(UInt32 value, int bit)
{
    return (value >> bit) & 1u;
}

// ECX bit 27: the system enabled XGETBV; bit 28: the processor has AVX.
const UInt32 kOSXSAVEAndAVX = (1u << 27) | (1u << 28);
// XCR0 bits 1 and 2: the SSE and AVX register state is saved on context switches.
const UInt64 kSSEAndAVXState = 0x6;
} // namespace

CPUInfo::CPUInfo()
{
    Initialize(ReadRegisters());
}

CPUInfo::Registers CPUInfo::ReadRegisters()
{
    // Zeroed, so a leaf that isn't read decodes as unsupported.
    Registers r = {};
#if defined(__x86_64__) || defined(__i386__)
    r.maxBasicLeaf = __get_cpuid_max(0, nullptr);
    if (r.maxBasicLeaf == 0)
        return r;
    unsigned a, b, c, d;
    __cpuid(1, a, b, c, d);
    r.leaf1ECX = c;
    r.leaf1EDX = d;
    // XGETBV is an invalid instruction unless the system has enabled it, so the bits must be
    // tested first.
    if ((c & kOSXSAVEAndAVX) == kOSXSAVEAndAVX)
    {
        UInt32 low, high;
        __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
        r.xcr0 = ((UInt64)high << 32) | low;
    }
    // A leaf above the reported maximum gives no meaningful answer.
    if (r.maxBasicLeaf >= 7)
    {
        __cpuid_count(7, 0, a, b, c, d);
        r.leaf7EBX = b;
    }
#endif
    return r;
}

void CPUInfo::Initialize(const Registers& r)
{
    // Cleared first, so a second call with other registers keeps no old flag.
    m_IsSSESupported = m_IsSSE2Supported = m_IsSSE3Supported = m_IsSupplementalSSE3Supported = false;
    m_IsSSE41Supported = m_IsSSE42Supported = m_IsFMASupported = m_IsFP16CSupported = false;
    m_IsAVXSupported = m_IsAVX2Supported = m_IsAVX512Supported = false;
    if (r.maxBasicLeaf != 0)
    {
        m_CPUIDFeatures = r.leaf1EDX;
        m_IsSSESupported = Bit(r.leaf1EDX, 25);
        m_IsSSE2Supported = Bit(r.leaf1EDX, 26);
        m_IsSSE3Supported = Bit(r.leaf1ECX, 0);
        m_IsSupplementalSSE3Supported = Bit(r.leaf1ECX, 9);
        m_IsSSE41Supported = Bit(r.leaf1ECX, 19);
        m_IsSSE42Supported = Bit(r.leaf1ECX, 20);
        m_IsFMASupported = Bit(r.leaf1ECX, 12);
        m_IsFP16CSupported = Bit(r.leaf1ECX, 29);
        // Processor and system must both agree: xcr0 = 7 passes (7 & 6 = 6), xcr0 = 3 doesn't (3 &
        // 6 = 2).
        m_IsAVXSupported =
            (r.leaf1ECX & kOSXSAVEAndAVX) == kOSXSAVEAndAVX && (r.xcr0 & kSSEAndAVXState) == kSSEAndAVXState;
        if (m_IsAVXSupported && r.maxBasicLeaf >= 7)
        {
            m_IsAVX2Supported = Bit(r.leaf7EBX, 5);
            m_IsAVX512Supported = Bit(r.leaf7EBX, 16);
        }
    }
    m_IsNEONSupported = false;
    m_Initialized = true;
}
