/*
 * Moves a scalar or a vector a fraction of the way to its target per call, using the step's
 * absolute length.
 */
#include "Runtime/kinetra/animation/Damp.h"

#include <cmath>

namespace kinetra
{
namespace dynamics
{
void ScalDamp::Evaluate(float target, float deltaTime)
{
    if (m_DampTime > 0)
    {
        const float h = std::fabs(deltaTime);
        // From 0 toward 10, with a damp time of 0.3 and a step of 0.1, the value becomes 10 * 0.1
        // / 0.4 = 2.5.
        m_Value = m_Value + (target - m_Value) * h / (h + m_DampTime);
    }
    else
        m_Value = target;
}

void VectorDamp::Evaluate(const math::float4& target, float deltaTime)
{
    if (m_DampTime > 0)
    {
        const float h = std::fabs(deltaTime);
        m_Value = m_Value + (target - m_Value) * h / math::float1(h + m_DampTime);
    }
    else
        m_Value = target;
}
} // namespace dynamics
} // namespace kinetra
