#pragma once

// Typed sets of values: a layout (ValueArrayConstant) names each entry and says where its value
// lives; a ValueArray holds the values split by kind; a ValueArrayMask holds one flag per value.

#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/kinetra/math/Math.h"
#include "Runtime/kinetra/memory/Allocator.h"

namespace kinetra
{
// Type codes; the controller parameter types use the same numbers. Triggers share the bool kind
// and its index sequence; any other code belongs to no kind.
enum ValueType
{
    kFloatType = 1,
    kInt32Type = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9,
    kLastType = 10 // an entry allocated but not set
};

struct ValueConstant
{
    UInt32 m_ID;     // the CRC-32 of the value's name or binding path
    UInt32 m_TypeID; // the callers' own; the runtime carries it
    UInt32 m_Type;   // a ValueType
    UInt32 m_Index;  // position inside the array of its kind

    ValueConstant()
        : m_ID(0)
        , m_TypeID(0)
        , m_Type(kLastType)
        , m_Index(0)
    {
    }
    static const char* GetTypeString() { return "ValueConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_ID);
        TRANSFER(m_TypeID);
        TRANSFER(m_Type);
        TRANSFER(m_Index);
    }
};

struct ValueArrayConstant
{
    UInt32 m_Count;
    OffsetPtr<ValueConstant> m_ValueArray;

    ValueArrayConstant()
        : m_Count(0)
    {
    }
    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_Count);
        OffsetPtrArrayTransfer<ValueConstant> values(m_ValueArray, m_Count);
        transfer.Transfer(values, "m_ValueArray");
    }
};

// The six kinds, in this order: bools (one byte each), integers, floats, positions, quaternions,
// scales. A kind of count 0 has a null array.
template <class BoolT, class IntT, class FloatT, class Float4T> struct ValueArrayT
{
    UInt32 m_BoolCount;
    OffsetPtr<BoolT> m_BoolValues;
    UInt32 m_IntCount;
    OffsetPtr<IntT> m_IntValues;
    UInt32 m_FloatCount;
    OffsetPtr<FloatT> m_FloatValues;
    UInt32 m_PositionCount;
    OffsetPtr<Float4T> m_PositionValues;
    UInt32 m_QuaternionCount;
    OffsetPtr<Float4T> m_QuaternionValues;
    UInt32 m_ScaleCount;
    OffsetPtr<Float4T> m_ScaleValues;

    ValueArrayT()
        : m_BoolCount(0)
        , m_IntCount(0)
        , m_FloatCount(0)
        , m_PositionCount(0)
        , m_QuaternionCount(0)
        , m_ScaleCount(0)
    {
    }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_BoolCount);
        OffsetPtrArrayTransfer<BoolT> bools(m_BoolValues, m_BoolCount);
        transfer.Transfer(bools, "m_BoolValues");
        // The bools' own alignment and the record's fall on the same byte: one advance.
        if constexpr (!IsBlobLayoutTransfer<TransferFunction>::value)
            transfer.Align();
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_IntCount);
        OffsetPtrArrayTransfer<IntT> ints(m_IntValues, m_IntCount);
        transfer.Transfer(ints, "m_IntValues");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_FloatCount);
        OffsetPtrArrayTransfer<FloatT> floats(m_FloatValues, m_FloatCount);
        transfer.Transfer(floats, "m_FloatValues");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_PositionCount);
        OffsetPtrArrayTransfer<Float4T> positions(m_PositionValues, m_PositionCount);
        transfer.Transfer(positions, "m_PositionValues");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_QuaternionCount);
        OffsetPtrArrayTransfer<Float4T> quaternions(m_QuaternionValues, m_QuaternionCount);
        transfer.Transfer(quaternions, "m_QuaternionValues");
        if constexpr (IsBlobLayoutTransfer<TransferFunction>::value)
            TRANSFER(m_ScaleCount);
        OffsetPtrArrayTransfer<Float4T> scales(m_ScaleValues, m_ScaleCount);
        transfer.Transfer(scales, "m_ScaleValues");
    }
};

struct ValueArray : ValueArrayT<bool, SInt32, float, math::float4>
{
    static const char* GetTypeString() { return "ValueArray"; }
};
// One flag per value; masks made here never cover bools.
struct ValueArrayMask : ValueArrayT<bool, bool, bool, bool>
{
};

static_assert(sizeof(ValueConstant) == 16 && sizeof(ValueArrayConstant) == 12, "the stored layout records");
static_assert(sizeof(ValueArray) == 72 && alignof(ValueArray) == 4, "six counts and links");

// Layouts.
void SetupValueArrayConstant(ValueArrayConstant* constant, UInt32 type, UInt32 count,
                             memory::Allocator& allocator);
// Entry i is {0, 0, type, i}; null when the allocator has no room.
ValueArrayConstant* CreateValueArrayConstant(UInt32 type, UInt32 count, memory::Allocator& allocator);
// Entry i gets types[i] and the next index of its kind.
ValueArrayConstant* CreateValueArrayConstant(const UInt32* types, UInt32 count, memory::Allocator& allocator);
// The first count entries of source.
ValueArrayConstant* CreateValueArrayConstantCopy(const ValueArrayConstant* source, UInt32 count,
                                                 memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);
// Position of the first entry of that identifier, -1 when none or when constant is null.
int FindValueIndex(const ValueArrayConstant* constant, UInt32 id);

// Values and masks.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
void SetValueMask(ValueArrayMask* mask, bool value);
void CopyValueMask(ValueArrayMask* destination, const ValueArrayMask* source);
void OrValueMask(ValueArrayMask* destination, const ValueArrayMask* source);
// Whether any flag of destination is set afterwards.
bool AndValueMask(ValueArrayMask* destination, const ValueArrayMask* source);
void InvertValueMask(ValueArrayMask* mask);
// destination becomes the inverse of source; whether any of its flags is set.
bool CopyInvertedValueMask(ValueArrayMask* destination, const ValueArrayMask* source);

// Copies.
void ValueArrayCopy(const ValueArray* source, ValueArray* destination);
// map: one source entry (or -1) per destination entry; entries of differing types are skipped.
void ValueArrayCopy(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                    const ValueArrayConstant* destinationConstant, ValueArray* destination, const int* map);
// map: one destination entry (or -1) per source entry.
void ValueArrayReverseCopy(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                           const ValueArrayConstant* destinationConstant, ValueArray* destination,
                           const int* map);
void ValueArrayCopy(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask);
void ValueArrayCopyInverseMask(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask);
// Flagged values from source, the others from fallback: ValueArrayCopyInverseMask(fallback) then
// ValueArrayCopy(source) in one pass.
void ValueArraySelect(const ValueArray* source, const ValueArray* fallback, ValueArray* destination,
                      const ValueArrayMask* mask);

// Blending; every operand shares the output's layout and bools are never touched.
// The weighted sum of count inputs; defaults (may be null) fill the weight below 1.
void ValueArrayBlend(const ValueArray* defaults, ValueArray* output, const ValueArray* const* inputs,
                     const float* weights, UInt32 count, const ValueArrayMask* mask);
// ValueArrayBlend, then fallback's values where the mask is clear (as ValueArrayCopyInverseMask),
// in one pass.
void ValueArrayBlendSelect(const ValueArray* defaults, ValueArray* output, const ValueArray* const* inputs,
                           const float* weights, UInt32 count, const ValueArrayMask* mask,
                           const ValueArray* fallback);
// ValueArrayBlendSelect writing each element to output and copy alike (both of its layout; either
// may be an input), when the mask covers every kind whole; otherwise touches nothing and returns
// false.
bool ValueArrayBlendSelectBoth(const ValueArray* defaults, ValueArray* output, ValueArray* copy,
                               const ValueArray* const* inputs, const float* weights, UInt32 count,
                               const ValueArrayMask* mask, const ValueArray* fallback);
// One layer onto the output; an element whose pending flag is set reads base instead of the
// output, and every element written has its pending flag cleared.
void ValueArrayAdd(const ValueArray* base, const ValueArray* values, const ValueArrayMask* valuesMask,
                   float weight, bool additive, ValueArray* output, ValueArrayMask* pending);
// values becomes values - reference.
void ValueArraySub(const ValueArray* reference, ValueArray* values, const ValueArrayMask* mask);
// values gains t times (first - second).
void ValueArrayLoop(const ValueArray* first, const ValueArray* second, ValueArray* values, float t,
                    const ValueArrayMask* mask);
} // namespace kinetra
