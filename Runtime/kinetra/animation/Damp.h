#pragma once

// First-order dampers: each step moves the value toward its target by h / (h + d) of the way,
// h the step's length and d the damp time, so it never overshoots.

#include "Runtime/kinetra/math/Math.h"

namespace kinetra
{
namespace dynamics
{
struct ScalDamp
{
    float m_DampTime;
    float m_Value;

    ScalDamp()
        : m_DampTime(0)
        , m_Value(0)
    {
    }
    // A negative step damps like a positive one; a damp time of 0 or less jumps to the target.
    void Evaluate(float target, float deltaTime);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_DampTime);
        TRANSFER(m_Value);
    }
};

struct VectorDamp
{
    float m_DampTime;
    math::float4 m_Value;

    VectorDamp()
        : m_DampTime(0)
    {
    }
    void Evaluate(const math::float4& target, float deltaTime);

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_DampTime);
        TRANSFER(m_Value);
    }
};
} // namespace dynamics
} // namespace kinetra
