#pragma once

#include "Runtime/Math/Matrix4x4.h"

// A fixed stack of 16 matrices; the top is entry depth - 1. Overflow and underflow log an error
// and leave the stack as it was. One owner thread.
class MatrixStack
{
  public:
    enum
    {
        kStackDepth = 16
    };

    MatrixStack() { Reset(); }

    // Depth 1, top = identity.
    void Reset();
    // Copies the top, or puts m, one level up.
    void Push();
    void Push(const Matrix4x4f& m);
    void Pop();
    void SetMatrix(const Matrix4x4f& m) { m_Matrices[m_Depth - 1] = m; }
    void SetCurrentIdentity() { m_Matrices[m_Depth - 1].SetIdentity(); }
    // top = top * m.
    void MultMatrix(const Matrix4x4f& m);

    const Matrix4x4f& GetMatrix() const { return m_Matrices[m_Depth - 1]; }
    Matrix4x4f& GetMatrix4x4f(int index) { return m_Matrices[index]; }
    int GetCurrentDepth() const { return m_Depth; }

  private:
    Matrix4x4f m_Matrices[kStackDepth];
    int m_Depth; // 1 to 16
};
