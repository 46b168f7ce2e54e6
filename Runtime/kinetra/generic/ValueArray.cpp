/*
 * Stores sets of mixed animation values as one array per kind (bool, int, float, position,
 * quaternion, scale), and copies, masks, blends and layers them. A ValueArrayConstant lists the
 * entries, each with a type and an index into its kind's array; value arrays and masks are sized
 * by counting those entries. A mask holds a flag per value and decides which elements an operation
 * writes. Blending, layering, subtracting and looping leave bools alone, and masks made here have
 * no bool flags. Most operations take their lengths from one argument and expect the others to
 * reach as far.
 */
#include "Runtime/kinetra/generic/ValueArray.h"

#include <cstring>

namespace kinetra
{
namespace
{
// The kinds a type code is stored in.
enum Kind
{
    // The kinds index the counts and alignments arrays, so kKindCount must stay right after the
    // last real kind. kNoKind equals it and must be tested for before being used as an index.
    kBoolKind,
    kIntKind,
    kFloatKind,
    kPositionKind,
    kQuaternionKind,
    kScaleKind,
    kKindCount,
    kNoKind = kKindCount
};

// Maps a type code to the array that stores it. Bools and triggers share the bool array, so two
// entries of different types can be neighbours in one array.
Kind KindOf(UInt32 type)
{
    switch (type)
    {
    case kFloatType:
        return kFloatKind;
    case kInt32Type:
        return kIntKind;
    case kBoolType:
    case kTriggerType:
        return kBoolKind;
    case kPositionType:
        return kPositionKind;
    case kQuaternionType:
        return kQuaternionKind;
    case kScaleType:
        return kScaleKind;
    // A code outside the list has no storage: it isn't counted, and copying it does nothing.
    default:
        return kNoKind;
    }
}

// Counts how many elements each kind's array needs. Types float, bool, trigger, float give two
// bools and two floats. A null constant gives zero for every kind, so the caller builds empty
// arrays.
void CountKinds(const ValueArrayConstant* constant, UInt32 (&counts)[kKindCount])
{
    for (UInt32& count : counts)
        count = 0;
    if (constant == nullptr)
        return;
    const ValueConstant* entries = constant->m_ValueArray.Get();
    for (UInt32 i = 0; i < constant->m_Count; ++i)
    {
        const Kind kind = KindOf(entries[i].m_Type);
        if (kind != kNoKind)
            counts[kind]++;
    }
}

// Works for value arrays and masks alike, since both have the same six members. The arrays are
// reached through the header, so the header is freed last.
template <class Values> void DeallocateValues(Values* values, memory::Allocator& allocator)
{
    memory::DeallocateArray(allocator, values->m_BoolValues);
    memory::DeallocateArray(allocator, values->m_IntValues);
    memory::DeallocateArray(allocator, values->m_FloatValues);
    memory::DeallocateArray(allocator, values->m_PositionValues);
    memory::DeallocateArray(allocator, values->m_QuaternionValues);
    memory::DeallocateArray(allocator, values->m_ScaleValues);
    allocator.Deallocate(values);
}

// A header and one array per kind of the given counts and alignments, or null with nothing kept.
template <class Values>
Values* CreateKinds(const UInt32 (&counts)[kKindCount], const size_t (&aligns)[kKindCount],
                    memory::Allocator& allocator)
{
    Values* values = memory::Construct<Values>(allocator, 4);
    if (values == nullptr)
        return nullptr;
    // The chain stops at the first array that fails, and the ones after it are not attempted.
    const bool allocated =
        memory::ConstructArray(allocator, counts[kBoolKind], aligns[kBoolKind], values->m_BoolValues) &&
        memory::ConstructArray(allocator, counts[kIntKind], aligns[kIntKind], values->m_IntValues) &&
        memory::ConstructArray(allocator, counts[kFloatKind], aligns[kFloatKind], values->m_FloatValues) &&
        memory::ConstructArray(allocator, counts[kPositionKind], aligns[kPositionKind],
                               values->m_PositionValues) &&
        memory::ConstructArray(allocator, counts[kQuaternionKind], aligns[kQuaternionKind],
                               values->m_QuaternionValues) &&
        memory::ConstructArray(allocator, counts[kScaleKind], aligns[kScaleKind], values->m_ScaleValues);
    if (!allocated)
    {
        DeallocateValues(values, allocator);
        return nullptr;
    }
    // The counts are set only once every array exists, so a returned header never claims elements
    // it doesn't have.
    values->m_BoolCount = counts[kBoolKind];
    values->m_IntCount = counts[kIntKind];
    values->m_FloatCount = counts[kFloatKind];
    values->m_PositionCount = counts[kPositionKind];
    values->m_QuaternionCount = counts[kQuaternionKind];
    values->m_ScaleCount = counts[kScaleKind];
    return values;
}

template <class T> void Fill(OffsetPtr<T>& array, UInt32 count, const T& value)
{
    T* elements = array.Get();
    for (UInt32 i = 0; i < count; ++i)
        elements[i] = value;
}

// Copies as many elements as both arrays have and leaves the rest of a longer destination as it
// was. With 5 source and 8 destination elements, the last 3 keep their values.
template <class T>
void CopyFirst(const OffsetPtr<T>& source, UInt32 sourceCount, OffsetPtr<T>& destination,
               UInt32 destinationCount)
{
    const UInt32 count = sourceCount < destinationCount ? sourceCount : destinationCount;
    const T* from = source.Get();
    T* to = destination.Get();
    for (UInt32 i = 0; i < count; ++i)
        to[i] = from[i];
}

UInt32 Min(UInt32 a, UInt32 b)
{
    return a < b ? a : b;
}

// The value at index from of a kind to index to of the same kind.
void CopyValue(UInt32 type, const ValueArray* source, UInt32 from, ValueArray* destination, UInt32 to)
{
    // Neither index is checked against the counts; they come from the m_Index of entries and must
    // match the arrays built from the same constant.
    switch (KindOf(type))
    {
    case kBoolKind:
        destination->m_BoolValues[to] = source->m_BoolValues[from];
        break;
    case kIntKind:
        destination->m_IntValues[to] = source->m_IntValues[from];
        break;
    case kFloatKind:
        destination->m_FloatValues[to] = source->m_FloatValues[from];
        break;
    case kPositionKind:
        destination->m_PositionValues[to] = source->m_PositionValues[from];
        break;
    case kQuaternionKind:
        destination->m_QuaternionValues[to] = source->m_QuaternionValues[from];
        break;
    case kScaleKind:
        destination->m_ScaleValues[to] = source->m_ScaleValues[from];
        break;
    default:
        break;
    }
}

// Copies one value between arrays of different layouts: each constant turns its entry number into
// an index within the kind.
void CopyEntry(const ValueArrayConstant* sourceConstant, const ValueArray* source, UInt32 sourceEntry,
               const ValueArrayConstant* destinationConstant, ValueArray* destination,
               UInt32 destinationEntry)
{
    const ValueConstant& from = sourceConstant->m_ValueArray[sourceEntry];
    const ValueConstant& to = destinationConstant->m_ValueArray[destinationEntry];
    // The type codes themselves must match, not just the kinds: a bool entry isn't copied to a
    // trigger entry although both live in the bool array. A mismatch leaves the destination value
    // as it was.
    if (from.m_Type == to.m_Type)
        CopyValue(from.m_Type, source, from.m_Index, destination, to.m_Index);
}

// Eight flags set, as one word.
const UInt64 kFlagOnes = 0x0101010101010101ull;

// Whether any of n flags equals set, eight to a word.
template <bool Set> bool AnyFlag(const bool* flags, UInt32 n)
{
    // The word in which no flag equals Set: all zero when looking for a set flag, all ones when
    // looking for a clear one. This relies on each bool being one byte that holds 0 or 1.
    const UInt64 none = Set ? 0 : kFlagOnes;
    UInt32 i = 0;
    for (; i + 8 <= n; i += 8)
    {
        UInt64 word;
        // Copying through memcpy allows any address, as flags are only byte-aligned.
        memcpy(&word, flags + i, 8);
        if (word != none)
            return true;
    }
    // The last n % 8 flags, one at a time: with 11 flags the word loop covers 0 to 7 and this one
    // 8 to 10. With no flags at all the answer is false.
    for (; i < n; ++i)
        if (flags[i] == Set)
            return true;
    return false;
}

// The values of one kind whose flag equals Set, within the mask's count; a kind with none is
// skipped after a scan by words.
template <bool Set, class T>
void MaskedCopyKind(const T* source, T* destination, UInt32 destinationCount, const bool* flags,
                    UInt32 maskCount)
{
    // The source's own count isn't consulted, so it must hold at least this many elements.
    // Destination elements beyond the mask are left alone, whichever flag is asked for.
    const UInt32 n = Min(destinationCount, maskCount);
    if (!AnyFlag<Set>(flags, n))
        return;
    for (UInt32 i = 0; i < n; ++i)
        if (flags[i] == Set)
            destination[i] = source[i];
}

template <bool Set>
void MaskedCopy(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask)
{
    // Unlike the blends, this covers bools too, but only as far as the mask has bool flags. With a
    // mask from CreateValueArrayMask that count is 0 and no bool is copied.
    MaskedCopyKind<Set>(source->m_PositionValues.Get(), destination->m_PositionValues.Get(),
                        destination->m_PositionCount, mask->m_PositionValues.Get(), mask->m_PositionCount);
    MaskedCopyKind<Set>(source->m_QuaternionValues.Get(), destination->m_QuaternionValues.Get(),
                        destination->m_QuaternionCount, mask->m_QuaternionValues.Get(),
                        mask->m_QuaternionCount);
    MaskedCopyKind<Set>(source->m_ScaleValues.Get(), destination->m_ScaleValues.Get(),
                        destination->m_ScaleCount, mask->m_ScaleValues.Get(), mask->m_ScaleCount);
    MaskedCopyKind<Set>(source->m_FloatValues.Get(), destination->m_FloatValues.Get(),
                        destination->m_FloatCount, mask->m_FloatValues.Get(), mask->m_FloatCount);
    MaskedCopyKind<Set>(source->m_IntValues.Get(), destination->m_IntValues.Get(), destination->m_IntCount,
                        mask->m_IntValues.Get(), mask->m_IntCount);
    MaskedCopyKind<Set>(source->m_BoolValues.Get(), destination->m_BoolValues.Get(), destination->m_BoolCount,
                        mask->m_BoolValues.Get(), mask->m_BoolCount);
}

// Each value of destination within the mask's count of its kind, from source where flagged and
// from fallback elsewhere.
void MaskedSelect(const ValueArray* source, const ValueArray* fallback, ValueArray* destination,
                  const ValueArrayMask* mask)
{
    // The source and the fallback must both reach the smaller of the two counts. Either may be the
    // destination, as each element is read at the index it is written to.
    for (UInt32 i = 0, n = Min(destination->m_PositionCount, mask->m_PositionCount); i < n; ++i)
        destination->m_PositionValues[i] =
            mask->m_PositionValues[i] ? source->m_PositionValues[i] : fallback->m_PositionValues[i];
    for (UInt32 i = 0, n = Min(destination->m_QuaternionCount, mask->m_QuaternionCount); i < n; ++i)
        destination->m_QuaternionValues[i] =
            mask->m_QuaternionValues[i] ? source->m_QuaternionValues[i] : fallback->m_QuaternionValues[i];
    for (UInt32 i = 0, n = Min(destination->m_ScaleCount, mask->m_ScaleCount); i < n; ++i)
        destination->m_ScaleValues[i] =
            mask->m_ScaleValues[i] ? source->m_ScaleValues[i] : fallback->m_ScaleValues[i];
    for (UInt32 i = 0, n = Min(destination->m_FloatCount, mask->m_FloatCount); i < n; ++i)
        destination->m_FloatValues[i] =
            mask->m_FloatValues[i] ? source->m_FloatValues[i] : fallback->m_FloatValues[i];
    for (UInt32 i = 0, n = Min(destination->m_IntCount, mask->m_IntCount); i < n; ++i)
        destination->m_IntValues[i] =
            mask->m_IntValues[i] ? source->m_IntValues[i] : fallback->m_IntValues[i];
    for (UInt32 i = 0, n = Min(destination->m_BoolCount, mask->m_BoolCount); i < n; ++i)
        destination->m_BoolValues[i] =
            mask->m_BoolValues[i] ? source->m_BoolValues[i] : fallback->m_BoolValues[i];
}

// Runs op(destinationFlags, sourceFlags) over the five kinds masks cover, eight flags to a word:
// flags are 0 or 1, so the bitwise ops are the logical ones, byte by byte. Returns the union of
// the flags written, non-zero when any is set.
template <class Op> UInt64 CombineFlags(bool* to, const bool* from, UInt32 n, Op op)
{
    UInt64 any = 0;
    UInt32 i = 0;
    for (; i + 8 <= n; i += 8)
    {
        UInt64 a, b;
        // Both words are loaded before the result is stored, so the two flag arrays may be the
        // same one, as InvertValueMask needs.
        memcpy(&a, to + i, 8);
        memcpy(&b, from + i, 8);
        a = op(a, b);
        memcpy(to + i, &a, 8);
        any |= a;
    }
    for (; i < n; ++i)
    {
        UInt8 a, b;
        memcpy(&a, to + i, 1);
        memcpy(&b, from + i, 1);
        // The op sees a single flag widened to a word, and the cast keeps only its lowest byte.
        // Inverting flag 1 gives 1 ^ 0x0101010101010101, whose lowest byte is 0; the set bits
        // above it are dropped and don't reach the union.
        a = (UInt8)op((UInt64)a, (UInt64)b);
        memcpy(to + i, &a, 1);
        any |= a;
    }
    return any;
}

// Whether any flag of destination is set afterwards.
template <class Op> bool CombineMasks(ValueArrayMask* destination, const ValueArrayMask* source, Op op)
{
    // Lengths come from the destination, so the source mask must have at least as many flags of
    // each kind. The results are joined with |= rather than ||, so that every kind is still
    // combined after one has a flag set.
    UInt64 any = CombineFlags(destination->m_PositionValues.Get(), source->m_PositionValues.Get(),
                              destination->m_PositionCount, op);
    any |= CombineFlags(destination->m_QuaternionValues.Get(), source->m_QuaternionValues.Get(),
                        destination->m_QuaternionCount, op);
    any |= CombineFlags(destination->m_ScaleValues.Get(), source->m_ScaleValues.Get(),
                        destination->m_ScaleCount, op);
    any |= CombineFlags(destination->m_FloatValues.Get(), source->m_FloatValues.Get(),
                        destination->m_FloatCount, op);
    any |= CombineFlags(destination->m_IntValues.Get(), source->m_IntValues.Get(), destination->m_IntCount, op);
    return any != 0;
}

// Blends of up to this many terms gather their inputs first; longer ones look each input up.
const UInt32 kMaxBlendTerms = 9;

// One term onto the running sum, a rotation sign-aligned against the sum so far.
template <bool Rotations, class T>
__attribute__((always_inline)) inline T AddTerm(const T& sum, float w, const T& x)
{
    // q and -q are the same rotation, but added as they stand they cancel out. Flipping the new
    // term to the sum's side keeps the sum from shrinking towards zero.
    if constexpr (Rotations)
        return sum + w * math::quatAlign(sum, x);
    else
        return sum + w * x;
}

// One flagged element from terms gathered up front: the running sum over the terms in order, then
// normalised for rotations. Terms is the count when fixed, 0 when given at run time.
template <bool Rotations, UInt32 Terms, class T> struct GatheredTerms
{
    // Both pointers refer to arrays on BlendKind's stack, so an object of this type must not
    // outlive that call.
    const T* const* in;
    const float* w;
    UInt32 terms;

    __attribute__((always_inline)) T operator()(UInt32 i) const
    {
        T sum = T();
        if constexpr (Terms != 0)
        {
            // Unrolled whole: the compiler left a two-term rotation blend as a loop.
#pragma GCC unroll 3
            for (UInt32 j = 0; j < Terms; ++j)
                sum = AddTerm<Rotations>(sum, w[j], in[j][i]);
        }
        else
            for (UInt32 j = 0; j < terms; ++j)
                sum = AddTerm<Rotations>(sum, w[j], in[j][i]);
        // A weighted sum of unit quaternions is generally shorter than one, so it is scaled back
        // to unit length once, after the last term.
        if constexpr (Rotations)
            sum = math::quatNormalize(sum);
        return sum;
    }
};

// Whether all n flags are set.
bool AllFlags(const bool* flags, UInt32 n)
{
    // True when n is 0, since no clear flag is found.
    return !AnyFlag<false>(flags, n);
}

// An element written to the output and, with Copy, to the copy as well.
template <bool Copy, class T>
__attribute__((always_inline)) inline void Put(T* out, T* copy, UInt32 i, const T& value)
{
    out[i] = value;
    if constexpr (Copy)
        copy[i] = value;
}

// The flagged elements become sum(i); with a fallback the others are copied from it. Each element
// is summed whole before it is written, so any input may be the output itself, or the copy.
template <bool Copy, class T, class Sum>
void BlendElements(T* out, T* copy, const bool* flag, UInt32 n, const T* fallback, Sum sum)
{
    // The usual case of a full mask is settled by one scan, so its loop has no test per element
    // and never reads the fallback.
    if (AllFlags(flag, n))
    {
        for (UInt32 i = 0; i < n; ++i)
            Put<Copy>(out, copy, i, sum(i));
        return;
    }
    // Without a fallback the unflagged elements keep what they had, in the output and in the copy.
    if (fallback == nullptr)
    {
        for (UInt32 i = 0; i < n; ++i)
            if (flag[i])
                Put<Copy>(out, copy, i, sum(i));
        return;
    }
    // Here every element is written, so the fallback must hold n elements too.
    for (UInt32 i = 0; i < n; ++i)
        Put<Copy>(out, copy, i, flag[i] ? sum(i) : fallback[i]);
}

// Blends longer than the gathered arrays look each input up per element; they are rare, so they
// stay out of line, away from the common blends' registers.
template <bool Rotations, bool Copy, class T>
__attribute__((noinline)) void
BlendLookedUp(OffsetPtr<T> ValueArrayT<bool, SInt32, float, math::float4>::*kind, T* out, T* copy,
              const bool* flag, UInt32 n, const T* fallback, const ValueArray* defaults, float rest,
              const ValueArray* const* inputs, const float* weights, UInt32 count, UInt32 terms)
{
    BlendElements<Copy>(out, copy, flag, n, fallback,
                  [&](UInt32 i)
                  {
                      T sum = T();
                      // The terms are the inputs in order and then, when there is one more term
                      // than inputs, the defaults weighted by the rest. This order must match the
                      // gathered path, as sign alignment depends on the terms already added.
                      for (UInt32 j = 0; j < terms; ++j)
                          sum = AddTerm<Rotations>(sum, j < count ? weights[j] : rest,
                                                   ((j < count ? inputs[j] : defaults)->*kind).Get()[i]);
                      if constexpr (Rotations)
                          sum = math::quatNormalize(sum);
                      return sum;
                  });
}

// The flagged outputs of one kind become the weighted sum over the inputs, in input order, plus
// the default's share when fill is set. Rotations are sign-aligned against the running sum, then
// normalised. Every element is summed whole in registers before it is written, so the output may
// be any of the inputs. With Copy each written element goes to copyValues as well.
template <bool Rotations, bool Copy, class T>
void BlendKind(OffsetPtr<T> ValueArrayT<bool, SInt32, float, math::float4>::*kind,
               OffsetPtr<bool> ValueArrayT<bool, bool, bool, bool>::*flags, UInt32 n,
               const ValueArray* defaults, bool fill, float rest, ValueArray* output,
               const ValueArray* const* inputs, const float* weights, UInt32 count,
               const ValueArrayMask* mask, const ValueArray* fallbackValues, ValueArray* copyValues)
{
    // A kind without elements returns before any of its arrays is looked up.
    if (n == 0)
        return;
    const T* fallback = fallbackValues != nullptr ? (fallbackValues->*kind).Get() : nullptr;
    T* out = (output->*kind).Get();
    T* copy = Copy ? (copyValues->*kind).Get() : nullptr;
    const bool* flag = (mask->*flags).Get();
    // The defaults count as one more term when they fill in. Nine inputs without defaults still
    // fit the gathered arrays; nine with defaults make ten terms and take the slower path.
    const UInt32 terms = fill ? count + 1 : count;
    if (terms > kMaxBlendTerms)
    {
        BlendLookedUp<Rotations, Copy>(kind, out, copy, flag, n, fallback, defaults, rest, inputs, weights,
                                       count, terms);
        return;
    }
    const T* in[kMaxBlendTerms];
    float w[kMaxBlendTerms];
    for (UInt32 j = 0; j < terms; ++j)
    {
        // Resolving each input's array here, once, saves doing it again for every element.
        in[j] = ((j < count ? inputs[j] : defaults)->*kind).Get();
        w[j] = j < count ? weights[j] : rest;
    }
    // Two and three terms get loops of fixed length that can be unrolled; other counts pass 0 and
    // loop over the run-time count. The results follow the same steps either way.
    if (terms == 2)
        BlendElements<Copy>(out, copy, flag, n, fallback, GatheredTerms<Rotations, 2, T>{in, w, terms});
    else if (terms == 3)
        BlendElements<Copy>(out, copy, flag, n, fallback, GatheredTerms<Rotations, 3, T>{in, w, terms});
    else
        BlendElements<Copy>(out, copy, flag, n, fallback, GatheredTerms<Rotations, 0, T>{in, w, terms});
}

// Each element flagged in valuesMask becomes op(src, value), src being the base's element while
// its pending flag is set and the output's otherwise; the flag is then cleared.
template <class T, class Op>
void LayerKind(OffsetPtr<T> ValueArrayT<bool, SInt32, float, math::float4>::*kind,
               OffsetPtr<bool> ValueArrayT<bool, bool, bool, bool>::*flags, UInt32 n, const ValueArray* base,
               const ValueArray* values, const ValueArrayMask* valuesMask, ValueArray* output,
               ValueArrayMask* pending, Op op)
{
    // The length n is the count in values, so the mask, the output and the pending flags must be
    // at least that long.
    const T* from = (values->*kind).Get();
    // The base may be null only if no flagged element is still pending, because a pending one is
    // read from it.
    const T* fallback = base != nullptr ? (base->*kind).Get() : nullptr;
    T* out = (output->*kind).Get();
    const bool* flag = (valuesMask->*flags).Get();
    bool* waiting = (pending->*flags).Get();
    for (UInt32 i = 0; i < n; ++i)
    {
        if (!flag[i])
            continue;
        // A pending flag means that no layer has written this output element yet, so what it holds
        // is not to be built on. The first layer starts from the base, and later ones from the
        // result so far.
        out[i] = op(waiting[i] ? fallback[i] : out[i], from[i]);
        waiting[i] = false;
    }
}

// LayerKind for an op that returns the value: the flagged elements copied, their flags cleared.
template <class T>
void CopyLayerKind(OffsetPtr<T> ValueArrayT<bool, SInt32, float, math::float4>::*kind,
                   OffsetPtr<bool> ValueArrayT<bool, bool, bool, bool>::*flags, UInt32 n,
                   const ValueArray* values, const ValueArrayMask* valuesMask, ValueArray* output,
                   ValueArrayMask* pending)
{
    // Leaves before the array pointers reach memset, which must not be given a null pointer even
    // for a length of 0.
    if (n == 0)
        return;
    const T* from = (values->*kind).Get();
    T* out = (output->*kind).Get();
    const bool* flag = (valuesMask->*flags).Get();
    bool* waiting = (pending->*flags).Get();
    if (AllFlags(flag, n))
    {
        for (UInt32 i = 0; i < n; ++i)
            out[i] = from[i];
        // Every element was just written, so none is waiting for the base any more.
        memset(waiting, 0, n);
        return;
    }
    for (UInt32 i = 0; i < n; ++i)
        if (flag[i])
        {
            out[i] = from[i];
            waiting[i] = false;
        }
}

// Allocates the header and an entry array of the given size, or returns null with nothing kept.
// The caller fills in the entries.
ValueArrayConstant* CreateLayout(UInt32 count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = memory::Construct<ValueArrayConstant>(allocator, 4);
    if (constant == nullptr)
        return nullptr;
    constant->m_Count = count;
    if (!memory::ConstructArray(allocator, count, 4, constant->m_ValueArray))
    {
        allocator.Deallocate(constant);
        return nullptr;
    }
    return constant;
}
} // namespace

void SetupValueArrayConstant(ValueArrayConstant* constant, UInt32 type, UInt32 count,
                             memory::Allocator& allocator)
{
    // The count stays 0 if the allocation fails, which is how a caller learns of it. It is raised
    // only once the entries exist.
    constant->m_Count = 0;
    if (!memory::ConstructArray(allocator, count, 4, constant->m_ValueArray))
        return;
    constant->m_Count = count;
    // All entries share one type, so an entry's number is also its index within the kind. The
    // identifiers start at 0 for the caller to set.
    for (UInt32 i = 0; i < count; ++i)
    {
        ValueConstant& entry = constant->m_ValueArray[i];
        entry.m_ID = 0;
        entry.m_TypeID = 0;
        entry.m_Type = type;
        entry.m_Index = i;
    }
}

ValueArrayConstant* CreateValueArrayConstant(UInt32 type, UInt32 count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = memory::Construct<ValueArrayConstant>(allocator, 4);
    if (constant == nullptr)
        return nullptr;
    SetupValueArrayConstant(constant, type, count, allocator);
    // A count that differs from the request means the entry array couldn't be allocated, so only
    // the header is left to free.
    if (constant->m_Count != count)
    {
        allocator.Deallocate(constant);
        return nullptr;
    }
    return constant;
}

ValueArrayConstant* CreateValueArrayConstant(const UInt32* types, UInt32 count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = CreateLayout(count, allocator);
    if (constant == nullptr)
        return nullptr;
    // The next free index of each kind. Types float, bool, trigger, float get the indices 0, 0, 1,
    // 1: the trigger follows the bool in their shared array, and the second float follows the
    // first. CountKinds counts the same way, so each index fits the arrays made from this
    // constant.
    UInt32 next[kKindCount + 1] = {};
    for (UInt32 i = 0; i < count; ++i)
    {
        ValueConstant& entry = constant->m_ValueArray[i];
        entry.m_ID = 0;
        entry.m_TypeID = 0;
        entry.m_Type = types[i];
        const Kind kind = KindOf(types[i]);
        // An unknown type gets index 0 and uses up none; nothing is stored for it.
        entry.m_Index = kind != kNoKind ? next[kind]++ : 0;
    }
    return constant;
}

ValueArrayConstant* CreateValueArrayConstantCopy(const ValueArrayConstant* source, UInt32 count,
                                                 memory::Allocator& allocator)
{
    ValueArrayConstant* constant = CreateLayout(count, allocator);
    if (constant == nullptr)
        return nullptr;
    // Copies the first count entries as they are, indices included, so the source must have at
    // least that many. A smaller count makes a shortened layout.
    for (UInt32 i = 0; i < count; ++i)
        constant->m_ValueArray[i] = source->m_ValueArray[i];
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    // Null is accepted, so a failed creation can be passed straight to this.
    if (constant == nullptr)
        return;
    memory::DeallocateArray(allocator, constant->m_ValueArray);
    allocator.Deallocate(constant);
}

// Searches from the front and returns the first match, so with duplicate identifiers the later
// entries are never found. The result is the entry's number, not its index within the kind;
// m_Index of that entry gives the latter.
int FindValueIndex(const ValueArrayConstant* constant, UInt32 id)
{
    if (constant == nullptr)
        return -1;
    for (UInt32 i = 0; i < constant->m_Count; ++i)
        if (constant->m_ValueArray[i].m_ID == id)
            return (int)i;
    return -1;
}

// Creates storage for the values a constant describes, or returns null if an allocation fails. A
// null constant gives an array set with no elements.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    UInt32 counts[kKindCount];
    CountKinds(constant, counts);
    // In the order of Kind. Positions, quaternions and scales are four-float vectors, hence 16
    // bytes.
    const size_t aligns[kKindCount] = {1, 4, 4, 16, 16, 16};
    ValueArray* values = CreateKinds<ValueArray>(counts, aligns, allocator);
    if (values == nullptr)
        return nullptr;
    // Each kind starts at its neutral value: false, zero, the identity rotation and a scale of
    // one. An element that no clip writes then leaves a transform unchanged rather than collapsing
    // it to scale 0.
    Fill(values->m_BoolValues, values->m_BoolCount, false);
    Fill(values->m_IntValues, values->m_IntCount, 0);
    Fill(values->m_FloatValues, values->m_FloatCount, 0.0f);
    Fill(values->m_PositionValues, values->m_PositionCount, math::float4(0, 0, 0, 0));
    Fill(values->m_QuaternionValues, values->m_QuaternionCount, math::quatIdentity());
    Fill(values->m_ScaleValues, values->m_ScaleCount, math::float4(1, 1, 1, 1));
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values != nullptr)
        DeallocateValues(values, allocator);
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    UInt32 counts[kKindCount];
    CountKinds(constant, counts);
    // Masks carry no bool flags, so the count is cleared before the arrays are made. Masked copies
    // stop at the mask's count and so pass over the bools.
    counts[kBoolKind] = 0;
    // A flag is one byte, so no kind needs more than byte alignment.
    const size_t aligns[kKindCount] = {1, 1, 1, 1, 1, 1};
    ValueArrayMask* mask = CreateKinds<ValueArrayMask>(counts, aligns, allocator);
    // The flags start clear: a new mask selects nothing.
    if (mask != nullptr)
        SetValueMask(mask, false);
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    if (mask != nullptr)
        DeallocateValues(mask, allocator);
}

namespace
{
// Flags set by whole words: masks hold a handful of flags per kind, for which a call to memset
// (what a plain loop compiles to) costs more than the stores.
__attribute__((always_inline)) inline void FillFlags(OffsetPtr<bool>& array, UInt32 count, bool value)
{
    bool* flags = array.Get();
    // All eight bytes are equal, so the first 4 or 2 bytes of the word serve the shorter fills on
    // any byte order.
    const UInt64 word = value ? kFlagOnes : 0;
    if (count >= 8)
    {
        UInt32 i = 0;
        for (; i + 8 <= count; i += 8)
            memcpy(flags + i, &word, 8);
        // The remainder is covered by one more word that ends at the last flag and overlaps those
        // already written. With 11 flags the loop writes 0 to 7 and this store 3 to 10. The
        // overlap is harmless as the bytes are the same.
        if (i < count)
            memcpy(flags + count - 8, &word, 8);
    }
    else if (count >= 4)
    {
        // Two overlapping stores cover 4 to 7 flags: for 5 flags they write 0 to 3 and 1 to 4. The
        // next branch does the same for 2 and 3 with stores of two bytes.
        memcpy(flags, &word, 4);
        memcpy(flags + count - 4, &word, 4);
    }
    else if (count >= 2)
    {
        memcpy(flags, &word, 2);
        memcpy(flags + count - 2, &word, 2);
    }
    else if (count == 1)
        flags[0] = value;
}
} // namespace

// Sets the flags of the five kinds that blends use. Bool flags, if a mask has them, are left as
// they were.
void SetValueMask(ValueArrayMask* mask, bool value)
{
    FillFlags(mask->m_PositionValues, mask->m_PositionCount, value);
    FillFlags(mask->m_QuaternionValues, mask->m_QuaternionCount, value);
    FillFlags(mask->m_ScaleValues, mask->m_ScaleCount, value);
    FillFlags(mask->m_FloatValues, mask->m_FloatCount, value);
    FillFlags(mask->m_IntValues, mask->m_IntCount, value);
}

// Copies as many flags of each kind as the destination has; like the combinations below, it passes
// over bool flags.
void CopyValueMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    CombineMasks(destination, source, [](UInt64, UInt64 from) { return from; });
}

void OrValueMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    CombineMasks(destination, source, [](UInt64 to, UInt64 from) { return to | from; });
}

// Returns whether anything is still selected, so a caller can skip work when the two masks have no
// flag in common.
bool AndValueMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    return CombineMasks(destination, source, [](UInt64 to, UInt64 from) { return to & from; });
}

void InvertValueMask(ValueArrayMask* mask)
{
    // The mask is both operands, which works because each word is read before it is written.
    // Flipping the lowest bit of each byte turns 0 into 1 and 1 into 0.
    CombineMasks(mask, mask, [](UInt64 to, UInt64) { return to ^ kFlagOnes; });
}

// Gives the same flags as a copy followed by InvertValueMask, in one pass, and returns whether any
// flag ended up set.
bool CopyInvertedValueMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    return CombineMasks(destination, source, [](UInt64, UInt64 from) { return from ^ kFlagOnes; });
}

// Copies between arrays of one layout by position within each kind, bools included. Differing
// counts are allowed: the shorter one decides, and extra destination values stay.
void ValueArrayCopy(const ValueArray* source, ValueArray* destination)
{
    CopyFirst(source->m_BoolValues, source->m_BoolCount, destination->m_BoolValues, destination->m_BoolCount);
    CopyFirst(source->m_IntValues, source->m_IntCount, destination->m_IntValues, destination->m_IntCount);
    CopyFirst(source->m_FloatValues, source->m_FloatCount, destination->m_FloatValues,
              destination->m_FloatCount);
    CopyFirst(source->m_PositionValues, source->m_PositionCount, destination->m_PositionValues,
              destination->m_PositionCount);
    CopyFirst(source->m_QuaternionValues, source->m_QuaternionCount, destination->m_QuaternionValues,
              destination->m_QuaternionCount);
    CopyFirst(source->m_ScaleValues, source->m_ScaleCount, destination->m_ScaleValues,
              destination->m_ScaleCount);
}

// Copies between two layouts. The map has one number for each destination entry: the source entry
// to read, or -1 to leave the destination's value. One source entry may feed several destinations.
void ValueArrayCopy(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                    const ValueArrayConstant* destinationConstant, ValueArray* destination, const int* map)
{
    for (UInt32 i = 0; i < destinationConstant->m_Count; ++i)
        if (map[i] != -1)
            CopyEntry(sourceConstant, source, (UInt32)map[i], destinationConstant, destination, i);
}

// Uses a map in the other direction: one number for each source entry, naming the destination
// entry to write, or -1 for none. If two source entries name the same destination, the later one
// wins.
void ValueArrayReverseCopy(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                           const ValueArrayConstant* destinationConstant, ValueArray* destination,
                           const int* map)
{
    for (UInt32 i = 0; i < sourceConstant->m_Count; ++i)
        if (map[i] != -1)
            CopyEntry(sourceConstant, source, i, destinationConstant, destination, (UInt32)map[i]);
}

// Only flagged values are written. Together with ValueArrayCopyInverseMask and the same mask, this
// writes each value within the mask's counts exactly once.
void ValueArrayCopy(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask)
{
    MaskedCopy<true>(source, destination, mask);
}

void ValueArrayCopyInverseMask(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask)
{
    MaskedCopy<false>(source, destination, mask);
}

void ValueArraySelect(const ValueArray* source, const ValueArray* fallback, ValueArray* destination,
                      const ValueArrayMask* mask)
{
    MaskedSelect(source, fallback, destination, mask);
}

namespace
{
// With Copy, copy receives every element written to output, the bools aside.
template <bool Copy>
void Blend(const ValueArray* defaults, ValueArray* output, const ValueArray* const* inputs,
           const float* weights, UInt32 count, const ValueArrayMask* mask, const ValueArray* fallback,
           ValueArray* copy = nullptr)
{
    // The weights are used as given and not rescaled, so a total above 1 enlarges positions,
    // scales and floats; only rotations are normalised.
    float total = 0;
    for (UInt32 j = 0; j < count; ++j)
        total += weights[j];
    // The defaults make up what the weights lack. Weights 0.5 and 0.2 leave a rest of about 0.3
    // for them; with no inputs the total is 0 and flagged values are the defaults whole. Passing
    // null defaults leaves the sum short instead.
    const bool fill = defaults != nullptr && total < 1.0f;
    const float rest = 1.0f - total;

    BlendKind<false, Copy>(&ValueArray::m_PositionValues, &ValueArrayMask::m_PositionValues,
                           output->m_PositionCount, defaults, fill, rest, output, inputs, weights, count, mask,
                           fallback, copy);
    BlendKind<true, Copy>(&ValueArray::m_QuaternionValues, &ValueArrayMask::m_QuaternionValues,
                          output->m_QuaternionCount, defaults, fill, rest, output, inputs, weights, count, mask,
                          fallback, copy);
    BlendKind<false, Copy>(&ValueArray::m_ScaleValues, &ValueArrayMask::m_ScaleValues, output->m_ScaleCount,
                           defaults, fill, rest, output, inputs, weights, count, mask, fallback, copy);
    BlendKind<false, Copy>(&ValueArray::m_FloatValues, &ValueArrayMask::m_FloatValues, output->m_FloatCount,
                           defaults, fill, rest, output, inputs, weights, count, mask, fallback, copy);
    SInt32* copyInts = Copy ? copy->m_IntValues.Get() : nullptr;
    // Without inputs there is no integer to choose, and the lookup below would read past an empty
    // list. The defaults aren't used for integers, so flagged ones keep what the output held,
    // while unflagged ones still come from the fallback.
    if (count == 0)
    {
        if (fallback != nullptr)
            for (UInt32 i = 0; i < output->m_IntCount; ++i)
                if (!mask->m_IntValues[i])
                    Put<Copy>(output->m_IntValues.Get(), copyInts, i, fallback->m_IntValues[i]);
        return;
    }
    // The input with the largest weight; the earlier one on a tie.
    UInt32 heaviest = 0;
    // Integers can't be averaged meaningfully, so one input supplies them all. Weights 0.4, 0.4
    // and 0.2 choose the first. The defaults don't compete, even when their share is the largest.
    for (UInt32 j = 1; j < count; ++j)
        if (weights[j] > weights[heaviest])
            heaviest = j;
    const SInt32* from = inputs[heaviest]->m_IntValues.Get();
    SInt32* out = output->m_IntValues.Get();
    if (fallback == nullptr)
    {
        for (UInt32 i = 0; i < output->m_IntCount; ++i)
            if (mask->m_IntValues[i])
                Put<Copy>(out, copyInts, i, from[i]);
        return;
    }
    // With a fallback every integer is written, flagged or not.
    for (UInt32 i = 0; i < output->m_IntCount; ++i)
        Put<Copy>(out, copyInts, i, mask->m_IntValues[i] ? from[i] : fallback->m_IntValues[i]);
}
} // namespace

// Values that aren't flagged stay as they were in the output. The output may also be one of the
// inputs.
void ValueArrayBlend(const ValueArray* defaults, ValueArray* output, const ValueArray* const* inputs,
                     const float* weights, UInt32 count, const ValueArrayMask* mask)
{
    Blend<false>(defaults, output, inputs, weights, count, mask, nullptr);
}

namespace
{
// One pass needs the mask to cover each kind whole, bools aside.
bool CoversWhole(const ValueArrayMask* mask, const ValueArray* output)
{
    // The blend runs over the output's counts, while a masked copy stops at the mask's, so the two
    // agree only where the counts are equal. Blends don't touch bools, so a mask with bool flags
    // for an output with bools needs the separate copy.
    return mask->m_PositionCount == output->m_PositionCount &&
           mask->m_QuaternionCount == output->m_QuaternionCount && mask->m_ScaleCount == output->m_ScaleCount &&
           mask->m_FloatCount == output->m_FloatCount && mask->m_IntCount == output->m_IntCount &&
           (mask->m_BoolCount == 0 || output->m_BoolCount == 0);
}
} // namespace

// Blends the flagged values and takes the others from the fallback, in one pass over each kind
// where the mask allows it.
void ValueArrayBlendSelect(const ValueArray* defaults, ValueArray* output, const ValueArray* const* inputs,
                           const float* weights, UInt32 count, const ValueArrayMask* mask,
                           const ValueArray* fallback)
{
    if (!CoversWhole(mask, output))
    {
        // Two passes: the blend writes the flagged elements, then the inverse copy fills in the
        // unflagged ones, including bools, as far as the mask reaches.
        Blend<false>(defaults, output, inputs, weights, count, mask, nullptr);
        MaskedCopy<false>(fallback, output, mask);
        return;
    }
    Blend<false>(defaults, output, inputs, weights, count, mask, fallback);
}

// Does the work of ValueArrayBlendSelect and writes each result to a second array as well, which
// must be as long as the output. It has no two-pass form: on false nothing has been written, and
// the caller has to get the result another way.
bool ValueArrayBlendSelectBoth(const ValueArray* defaults, ValueArray* output, ValueArray* copy,
                               const ValueArray* const* inputs, const float* weights, UInt32 count,
                               const ValueArrayMask* mask, const ValueArray* fallback)
{
    if (!CoversWhole(mask, output))
        return false;
    Blend<true>(defaults, output, inputs, weights, count, mask, fallback, copy);
    return true;
}

void ValueArrayAdd(const ValueArray* base, const ValueArray* values, const ValueArrayMask* valuesMask,
                   float weight, bool additive, ValueArray* output, ValueArrayMask* pending)
{
    // This path never reads the base or the old output, so base may be null here even when
    // elements are pending.
    if (!additive && weight >= 1.0f)
    {
        // A whole override takes each flagged value as it is, whatever lay below.
        CopyLayerKind(&ValueArray::m_PositionValues, &ValueArrayMask::m_PositionValues,
                      values->m_PositionCount, values, valuesMask, output, pending);
        CopyLayerKind(&ValueArray::m_QuaternionValues, &ValueArrayMask::m_QuaternionValues,
                      values->m_QuaternionCount, values, valuesMask, output, pending);
        CopyLayerKind(&ValueArray::m_ScaleValues, &ValueArrayMask::m_ScaleValues, values->m_ScaleCount,
                      values, valuesMask, output, pending);
        CopyLayerKind(&ValueArray::m_FloatValues, &ValueArrayMask::m_FloatValues, values->m_FloatCount,
                      values, valuesMask, output, pending);
        CopyLayerKind(&ValueArray::m_IntValues, &ValueArrayMask::m_IntValues, values->m_IntCount, values,
                      valuesMask, output, pending);
        return;
    }
    const bool blend = !additive && weight < 1.0f;
    // Serves positions and scales. Additive scales are therefore differences that are added, not
    // factors, which matches what ValueArraySub produces.
    const auto vectors = [=](const math::float4& src, const math::float4& v) {
        return additive ? src + weight * v : blend ? src + weight * (v - src) : v;
    };
    LayerKind(&ValueArray::m_PositionValues, &ValueArrayMask::m_PositionValues, values->m_PositionCount, base,
              values, valuesMask, output, pending, vectors);
    LayerKind(&ValueArray::m_QuaternionValues, &ValueArrayMask::m_QuaternionValues, values->m_QuaternionCount,
              base, values, valuesMask, output, pending,
              [=](const math::float4& src, const math::float4& v)
              {
                  // The additive rotation goes on the right of the one below. ValueArraySub takes
                  // its differences on that same side, so the two must change together.
                  return additive ? math::quatMul(src, math::quatWeight(v, weight))
                         : blend  ? math::quatLerp(src, v, weight)
                                  : v;
              });
    LayerKind(&ValueArray::m_ScaleValues, &ValueArrayMask::m_ScaleValues, values->m_ScaleCount, base, values,
              valuesMask, output, pending, vectors);
    LayerKind(&ValueArray::m_FloatValues, &ValueArrayMask::m_FloatValues, values->m_FloatCount, base, values,
              valuesMask, output, pending,
              [=](float src, float v) {
                  return additive ? src + weight * v : blend ? src * (1.0f - weight) + v * weight : v;
              });
    // Integers switch instead of mixing, for additive layers too: the layer's value is taken above
    // a weight of 0.5, and at exactly 0.5 the one below stays. Even then it is written and its
    // pending flag cleared, so a pending element gets the base's integer.
    LayerKind(&ValueArray::m_IntValues, &ValueArrayMask::m_IntValues, values->m_IntCount, base, values,
              valuesMask, output, pending, [=](SInt32 src, SInt32 v) { return weight > 0.5f ? v : src; });
}

// Turns flagged values into differences from a reference, in place, for use as an additive layer.
// A position coordinate of 5 against a reference of 3 becomes 2, and adding that at weight 1 to
// the reference gives 5 again. Integers and bools stay as they are.
void ValueArraySub(const ValueArray* reference, ValueArray* values, const ValueArrayMask* mask)
{
    for (UInt32 i = 0; i < values->m_PositionCount; ++i)
        if (mask->m_PositionValues[i])
            values->m_PositionValues[i] = values->m_PositionValues[i] - reference->m_PositionValues[i];
    for (UInt32 i = 0; i < values->m_QuaternionCount; ++i)
        if (mask->m_QuaternionValues[i])
            values->m_QuaternionValues[i] = math::quatNormalize(math::quatMul(
                math::quatConj(reference->m_QuaternionValues[i]), values->m_QuaternionValues[i]));
    for (UInt32 i = 0; i < values->m_ScaleCount; ++i)
        if (mask->m_ScaleValues[i])
            values->m_ScaleValues[i] = values->m_ScaleValues[i] - reference->m_ScaleValues[i];
    for (UInt32 i = 0; i < values->m_FloatCount; ++i)
        if (mask->m_FloatValues[i])
            values->m_FloatValues[i] = values->m_FloatValues[i] - reference->m_FloatValues[i];
}

// Shifts flagged values by the share t of the gap from second to first, so that a loop's end can
// meet its start. If a float runs from 0 in first to 4 in second, a value of 2 at t = 0.5 becomes
// 2 + 0.5 * (0 - 4) = 0, and a value of 4 at t = 1 also becomes 0. Integers and bools are left
// alone.
void ValueArrayLoop(const ValueArray* first, const ValueArray* second, ValueArray* values, float t,
                    const ValueArrayMask* mask)
{
    for (UInt32 i = 0; i < values->m_PositionCount; ++i)
        if (mask->m_PositionValues[i])
            values->m_PositionValues[i] =
                values->m_PositionValues[i] + t * (first->m_PositionValues[i] - second->m_PositionValues[i]);
    for (UInt32 i = 0; i < values->m_QuaternionCount; ++i)
    {
        if (!mask->m_QuaternionValues[i])
            continue;
        // The turn that takes second to first: second times d gives first. It is weighted by t and
        // applied on the right, the rotation's counterpart of adding t times the difference.
        const math::float4 d =
            math::quatMul(math::quatConj(second->m_QuaternionValues[i]), first->m_QuaternionValues[i]);
        values->m_QuaternionValues[i] =
            math::quatNormalize(math::quatMul(values->m_QuaternionValues[i], math::quatWeight(d, t)));
    }
    // Scales close their gap by addition as positions do, not by ratio.
    for (UInt32 i = 0; i < values->m_ScaleCount; ++i)
        if (mask->m_ScaleValues[i])
            values->m_ScaleValues[i] =
                values->m_ScaleValues[i] + t * (first->m_ScaleValues[i] - second->m_ScaleValues[i]);
    for (UInt32 i = 0; i < values->m_FloatCount; ++i)
        if (mask->m_FloatValues[i])
            values->m_FloatValues[i] =
                values->m_FloatValues[i] + t * (first->m_FloatValues[i] - second->m_FloatValues[i]);
}
} // namespace kinetra
