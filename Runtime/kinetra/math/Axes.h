#pragma once

// The rotation frame, limits and decomposition of a bone's degrees of freedom.

#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/math/Math.h"

namespace math
{
// Range of each degree of freedom, radians. A minimum above the maximum (the default) leaves the
// values in radians.
struct alignas(16) Limit
{
    float4 m_Min;
    float4 m_Max;

    Limit()
        : m_Min(1, 1, 1, 1)
        , m_Max(-1, -1, -1, -1)
    {
    }
    static const char* GetTypeString() { return "Limit"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Min);
        TRANSFER(m_Max);
    }
};

struct alignas(16) Axes
{
    float4 m_PreQ;  // the frame of the DoF space relative to the parent's rotation
    float4 m_PostQ; // the bone's frame relative to the node's rotation; x along the bone
    float4 m_Sgn;   // only the sign of each component counts
    Limit m_Limit;
    float m_Length;
    SInt32 m_Type; // 1 twist then swing, 2 swing then twist, 3 Euler x-y-z

    Axes()
        : m_PreQ(0, 0, 0, 1)
        , m_PostQ(0, 0, 0, 1)
        , m_Sgn(1, 1, 1, 1)
        , m_Length(1)
        , m_Type(3)
    {
    }
    static const char* GetTypeString() { return "Axes"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_PreQ);
        TRANSFER(m_PostQ);
        TRANSFER(m_Sgn);
        TRANSFER(m_Limit);
        TRANSFER(m_Length);
        TRANSFER(m_Type);
    }
};

// The stored record layouts.
static_assert(sizeof(Limit) == 32 && sizeof(Axes) == 96 && alignof(Axes) == 16, "the stored axes layout");
} // namespace math
