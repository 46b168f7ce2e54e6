/*
 * Moves a depth counter over a fixed array, so pushing and popping allocate nothing and the other
 * methods work on the entry just below the counter.
 */
#include "Runtime/Graphics/MatrixStack.h"

#include "Runtime/Utilities/LogAssert.h"

void MatrixStack::Reset()
{
    m_Depth = 1;
    m_Matrices[0].SetIdentity();
}

void MatrixStack::Push()
{
    if (m_Depth >= kStackDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth] = m_Matrices[m_Depth - 1];
    ++m_Depth;
}

void MatrixStack::Push(const Matrix4x4f& m)
{
    if (m_Depth >= kStackDepth)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    ++m_Depth;
    m_Matrices[m_Depth - 1] = m;
}

void MatrixStack::Pop()
{
    // The bottom entry stays: at depth 0 the accessors would use index -1.
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}

void MatrixStack::MultMatrix(const Matrix4x4f& m)
{
    m_Matrices[m_Depth - 1] *= m;
}
