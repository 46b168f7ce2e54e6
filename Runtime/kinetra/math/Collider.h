/*
 * Plain data record, built by default as type 1 with zero motion types and limits; its Transfer
 * template passes the fields, with their names, to the given transfer object.
 */
#pragma once

#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/math/Math.h"

namespace math
{
// A bone's collision shape and its motion limits.
struct alignas(16) Collider
{
    xform m_X;
    UInt32 m_Type;
    UInt32 m_XMotionType;
    UInt32 m_YMotionType;
    UInt32 m_ZMotionType;
    // X alone has a separate lower limit; Y and Z carry just a maximum.
    float m_MinLimitX;
    float m_MaxLimitX;
    float m_MaxLimitY;
    float m_MaxLimitZ;

    Collider()
        : m_Type(1)
        , m_XMotionType(0)
        , m_YMotionType(0)
        , m_ZMotionType(0)
        , m_MinLimitX(0)
        , m_MaxLimitX(0)
        , m_MaxLimitY(0)
        , m_MaxLimitZ(0)
    {
    }
    static const char* GetTypeString() { return "Collider"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_X);
        TRANSFER(m_Type);
        TRANSFER(m_XMotionType);
        TRANSFER(m_YMotionType);
        TRANSFER(m_ZMotionType);
        TRANSFER(m_MinLimitX);
        TRANSFER(m_MaxLimitX);
        TRANSFER(m_MaxLimitY);
        TRANSFER(m_MaxLimitZ);
    }
};

// 48 bytes of xform plus eight 4-byte fields leave no padding; a ninth would make it 96.
static_assert(sizeof(Collider) == 80, "the stored collider layout");
} // namespace math
