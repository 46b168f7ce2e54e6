#pragma once

#include "Runtime/Math/Matrix3x3.h"

// Three rows by four columns of 32-bit floats, stored column after column (e00 e10 e20 e01 ...).
struct Matrix3x4f
{
    float m_Data[12];

    Matrix3x4f()
    {
        for (float& value : m_Data)
            value = 0.0f;
    }
    // The nine elements, the fourth column zero.
    explicit Matrix3x4f(const Matrix3x3f& m)
    {
        for (int c = 0; c < 3; ++c)
        {
            for (int r = 0; r < 3; ++r)
                Get(r, c) = m.Get(r, c);
        }
        for (int r = 0; r < 3; ++r)
            Get(r, 3) = 0.0f;
    }

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    float Get(int row, int column) const { return m_Data[row + column * 3]; }

    // Stored row by row as twelve "float" fields "e00" to "e23".
    static const char* GetTypeString() { return "Matrix3x4f"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[12] = {"e00", "e01", "e02", "e03", "e10", "e11",
                                               "e12", "e13", "e20", "e21", "e22", "e23"};
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 4; ++c)
                transfer.Transfer(Get(r, c), kNames[r * 4 + c]);
        }
    }
};
