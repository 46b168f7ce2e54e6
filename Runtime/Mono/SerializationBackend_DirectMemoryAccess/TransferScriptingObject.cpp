#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptSerializationHooks.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/LinearCollectionField.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommand.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/MonoScriptCache.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>
#include <type_traits>
#include <vector>

namespace
{
// Managed element types (ECMA-335).
enum
{
    kTypeBoolean = 2,
    kTypeChar = 3,
    kTypeI1 = 4,
    kTypeU1 = 5,
    kTypeI2 = 6,
    kTypeU2 = 7,
    kTypeI4 = 8,
    kTypeU4 = 9,
    kTypeI8 = 10,
    kTypeU8 = 11,
    kTypeR4 = 12,
    kTypeR8 = 13,
    kTypeString = 14,
    kTypeValueType = 17,
    kTypeClass = 18,
    kTypeSZArray = 29,
};

enum
{
    kFieldAttributeStatic = 0x10,
    kFieldAttributeInitOnly = 0x20,
    kFieldAttributeNotSerialized = 0x80,
    kTypeAttributeSerializable = 0x2000,
    kMaxSerializationDepth = 8,
    kScriptFieldMetaFlag = 0x800,
    kBoolMetaFlag = 0x100,
    kCharMetaFlag = 0x2000000,
    kValueNodeMetaFlag = 0x200000,
};

// The engine value types whose managed counterparts are laid out as these floats or words.
struct BitField
{
    UInt32 m_Bits;
};
struct Vector2Tag;
struct Vector3Tag;
struct Vector4Tag;
struct RectTag;
struct QuaternionTag;
struct Matrix4x4Tag;
struct AABBTag;
struct ColorTag;
struct Color32Tag;

// A value of floats, stored in the order of its children; memoryIndex maps a child to its float.
struct FloatValueLayout
{
    const char* typeName;
    int version;   // set on the node; 0: none
    int nodeFlags; // added to the field's meta flags on the value's node
    int childFlags;
    int count;
    const char* const* names;
    const UInt8* memoryIndex;
};

const char* const kXY[] = {"x", "y"};
const char* const kXYZW[] = {"x", "y", "z", "w"};
const char* const kRect[] = {"x", "y", "width", "height"};
const char* const kRGBA[] = {"r", "g", "b", "a"};
const char* const kMatrix[] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
const UInt8 kIdentityIndex[] = {0, 1, 2, 3};
// eRC lives at C * 4 + R (column by column); the stream holds rows.
const UInt8 kMatrixIndex[] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};

template <class Tag> struct ValueLayoutOf;
template <> struct ValueLayoutOf<Vector2Tag>
{
    static constexpr FloatValueLayout kLayout = {"Vector2f", 0,   kValueNodeMetaFlag, 0,
                                                 2,          kXY, kIdentityIndex};
};
template <> struct ValueLayoutOf<Vector3Tag>
{
    static constexpr FloatValueLayout kLayout = {"Vector3f", 0,     kValueNodeMetaFlag, 0,
                                                 3,          kXYZW, kIdentityIndex};
};
template <> struct ValueLayoutOf<Vector4Tag>
{
    static constexpr FloatValueLayout kLayout = {"Vector4f", 0,     kValueNodeMetaFlag, 0,
                                                 4,          kXYZW, kIdentityIndex};
};
template <> struct ValueLayoutOf<RectTag>
{
    static constexpr FloatValueLayout kLayout = {"Rectf", 2, 0, 0, 4, kRect, kIdentityIndex};
};
template <> struct ValueLayoutOf<QuaternionTag>
{
    static constexpr FloatValueLayout kLayout = {"Quaternionf", 0, kValueNodeMetaFlag, 0, 4, kXYZW,
                                                 kIdentityIndex};
};
template <> struct ValueLayoutOf<Matrix4x4Tag>
{
    static constexpr FloatValueLayout kLayout = {"Matrix4x4f", 0, 0, 0, 16, kMatrix, kMatrixIndex};
};
template <> struct ValueLayoutOf<ColorTag>
{
    static constexpr FloatValueLayout kLayout = {"ColorRGBA", 0,     kValueNodeMetaFlag, kHideInEditorMask,
                                                 4,           kRGBA, kIdentityIndex};
};
const FloatValueLayout& Vector3Layout()
{
    return ValueLayoutOf<Vector3Tag>::kLayout;
}

template <class T> constexpr bool kIsFloatValue = false;
template <> constexpr bool kIsFloatValue<Vector2Tag> = true;
template <> constexpr bool kIsFloatValue<Vector3Tag> = true;
template <> constexpr bool kIsFloatValue<Vector4Tag> = true;
template <> constexpr bool kIsFloatValue<RectTag> = true;
template <> constexpr bool kIsFloatValue<QuaternionTag> = true;
template <> constexpr bool kIsFloatValue<Matrix4x4Tag> = true;
template <> constexpr bool kIsFloatValue<ColorTag> = true;

template <class TF> struct TransferKind;
template <> struct TransferKind<StreamedBinaryRead<false>>
{
    enum
    {
        kValue = kTransferRequestStreamedRead
    };
};
template <> struct TransferKind<StreamedBinaryRead<true>>
{
    enum
    {
        kValue = kTransferRequestStreamedReadSwapped
    };
};
template <> struct TransferKind<StreamedBinaryWrite<false>>
{
    enum
    {
        kValue = kTransferRequestStreamedWrite
    };
};
template <> struct TransferKind<SafeBinaryRead>
{
    enum
    {
        kValue = kTransferRequestSafeRead
    };
};
template <> struct TransferKind<ProxyTransfer>
{
    enum
    {
        kValue = kTransferRequestProxy
    };
};
template <> struct TransferKind<RemapPPtrTransfer>
{
    enum
    {
        kValue = kTransferRequestRemapPPtr
    };
};

template <class TF>
constexpr bool kIsStreamedRead =
    std::is_same<TF, StreamedBinaryRead<false>>::value || std::is_same<TF, StreamedBinaryRead<true>>::value;
template <class TF> constexpr bool kIsStreamedWrite = std::is_same<TF, StreamedBinaryWrite<false>>::value;
template <class TF> constexpr bool kIsSafeRead = std::is_same<TF, SafeBinaryRead>::value;
template <class TF> constexpr bool kIsProxy = std::is_same<TF, ProxyTransfer>::value;
template <class TF> constexpr bool kIsRemap = std::is_same<TF, RemapPPtrTransfer>::value;

template <class TF> TF& TransferOf(RuntimeSerializationCommandInfo& info)
{
    return *static_cast<TF*>(info.m_Transfer);
}

char* FieldAddressOf(const SerializationCommandArguments& arguments,
                     const RuntimeSerializationCommandInfo& info)
{
    return FieldAddress(info.m_Instance, arguments.m_FieldInfo.m_Offset);
}

// The commands an owning command takes for itself, off the running cursor.
struct NestedCommands
{
    const SerializationCommand* m_First;
    const SerializationCommand* m_End;
};

// Only the cursor's next command is read as a whole: it was stored just before this command was
// called, and a load wider than that store would wait for it.
NestedCommands TakeNestedCommands(const SerializationCommandArguments& arguments,
                                  RuntimeSerializationCommandInfo& info)
{
    SerializationCommandRange* cursor = info.m_Commands;
    const SerializationCommand* first = cursor->m_Next;
    // Keeps the load scalar: the vectoriser would otherwise fetch it together with m_End.
    __asm__("" : "+r"(first));
    const SerializationCommand* end = first + arguments.m_NestedCommandCount;
    Assert(end <= cursor->m_End);
    cursor->m_Next = end;
    return NestedCommands{first, end};
}

void RunNested(const NestedCommands& nested, const GeneralMonoObject& instance, void* transfer)
{
    // Member by member: a block copy of the freshly made instance would load across its stores.
    RuntimeSerializationCommandInfo inner;
    inner.m_Instance.m_IsObject = instance.m_IsObject;
    inner.m_Instance.m_Data = instance.m_Data;
    inner.m_Instance.m_Class = instance.m_Class;
    inner.m_Commands = nullptr;
    inner.m_Transfer = transfer;
    inner.m_Array = nullptr;
    RunSerializationCommands(nested.m_First, nested.m_End, inner);
}

// ---- Numbers

template <class T, class TF> void TransferNumber(T& value, const char* name, int metaFlags, TF& transfer)
{
    if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
        transfer.TransferBasicData(value);
    else if constexpr (kIsProxy<TF> || kIsSafeRead<TF>)
        transfer.Transfer(value, name, metaFlags);
}

// ---- Value types of floats and words

template <int N> struct FloatElement
{
    float values[N];
};

// N floats in a row, streamed as one value: one bounds check against the block, and a call into
// the reader or writer only when the value crosses the block's end.
template <int N, class TF> void StreamFloats(float* data, TF& transfer)
{
    FloatElement<N> value;
    if constexpr (kIsStreamedWrite<TF>)
    {
        std::memcpy(&value, data, sizeof(value));
        transfer.GetCachedWriter().Write(value);
    }
    else
    {
        transfer.GetCachedReader().Read(value);
        if constexpr (std::is_same<TF, StreamedBinaryRead<true>>::value)
        {
            for (int i = 0; i < N; ++i)
                SwapEndianBytes(&value.values[i], sizeof(float));
        }
        std::memcpy(data, &value, sizeof(value));
    }
}

// A value of floats in stored order; a matrix is held column by column and stored row by row.
template <class Tag, class TF> void StreamFloatValue(float* data, TF& transfer)
{
    constexpr int kCount = ValueLayoutOf<Tag>::kLayout.count;
    if constexpr (std::is_same<Tag, Matrix4x4Tag>::value)
    {
        float stored[kCount];
        if constexpr (kIsStreamedWrite<TF>)
        {
            for (int i = 0; i < kCount; ++i)
                stored[i] = data[kMatrixIndex[i]];
        }
        StreamFloats<kCount>(stored, transfer);
        if constexpr (kIsStreamedRead<TF>)
        {
            for (int i = 0; i < kCount; ++i)
                data[kMatrixIndex[i]] = stored[i];
        }
    }
    else
        StreamFloats<kCount>(data, transfer);
}

template <class TF>
void TransferFloatValue(const FloatValueLayout& layout, float* data, const char* name, int metaFlags,
                        TF& transfer)
{
    if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
    {
        for (int i = 0; i < layout.count; ++i)
            transfer.TransferBasicData(data[layout.memoryIndex[i]]);
    }
    else if constexpr (kIsProxy<TF>)
    {
        transfer.BeginTransfer(name, layout.typeName, (char*)data, metaFlags | layout.nodeFlags);
        if (layout.version != 0)
            transfer.SetVersion(layout.version);
        for (int i = 0; i < layout.count; ++i)
            transfer.Transfer(data[layout.memoryIndex[i]], layout.names[i], layout.childFlags);
        transfer.EndTransfer();
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        // Children are matched by name whatever the stored type is called; each missing one keeps its value.
        if (transfer.BeginTransfer(name, layout.typeName, nullptr, true) == SafeBinaryRead::kNotFound)
            return;
        if (layout.version != 0)
            transfer.SetVersion(layout.version);
        for (int i = 0; i < layout.count; ++i)
            transfer.Transfer(data[layout.memoryIndex[i]], layout.names[i]);
        transfer.EndTransfer();
    }
}

template <class TF> void TransferBounds(float* data, const char* name, int metaFlags, TF& transfer)
{
    if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
        StreamFloats<6>(data, transfer); // the centre, then the extent
    else if constexpr (kIsProxy<TF>)
    {
        transfer.BeginTransfer(name, "AABB", (char*)data, metaFlags);
        TransferFloatValue(Vector3Layout(), data, "m_Center", 0, transfer);
        TransferFloatValue(Vector3Layout(), data + 3, "m_Extent", 0, transfer);
        transfer.EndTransfer();
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        if (transfer.BeginTransfer(name, "AABB", nullptr, true) == SafeBinaryRead::kNotFound)
            return;
        TransferFloatValue(Vector3Layout(), data, "m_Center", 0, transfer);
        TransferFloatValue(Vector3Layout(), data + 3, "m_Extent", 0, transfer);
        transfer.EndTransfer();
    }
}

// Four colour bytes in memory order, never swapped.
template <class TF> void TransferColor32(UInt32& word, const char* name, int metaFlags, TF& transfer)
{
    if constexpr (kIsStreamedRead<TF>)
        transfer.GetCachedReader().Read(word);
    else if constexpr (kIsStreamedWrite<TF>)
        transfer.TransferBasicData(word);
    else if constexpr (kIsProxy<TF>)
    {
        transfer.BeginTransfer(name, "ColorRGBA", (char*)&word, metaFlags);
        transfer.SetVersion(2);
        transfer.Transfer(word, "rgba", kHideInEditorMask);
        transfer.EndTransfer();
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        if (transfer.BeginTransfer(name, "ColorRGBA", nullptr, true) == SafeBinaryRead::kNotFound)
            return;
        transfer.SetVersion(2);
        UInt32 value = word;
        transfer.Transfer(value, "rgba");
        // The reader reversed the word; the bytes are colours in stored order.
        if ((transfer.GetFlags() & kTransferSwapBytes) != 0)
            SwapEndianBytes(&value, sizeof(value));
        word = value;
        transfer.EndTransfer();
    }
}

template <class TF> void TransferBitField(UInt32& bits, const char* name, int metaFlags, TF& transfer)
{
    if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
        transfer.TransferBasicData(bits);
    else if constexpr (kIsProxy<TF>)
    {
        transfer.BeginTransfer(name, "BitField", (char*)&bits, metaFlags);
        transfer.SetVersion(2);
        transfer.Transfer(bits, "m_Bits", kHideInEditorMask | 0x400000);
        transfer.EndTransfer();
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        if (transfer.BeginTransfer(name, "BitField", nullptr, true) == SafeBinaryRead::kNotFound)
            return;
        transfer.SetVersion(2);
        UInt32 value = bits;
        transfer.Transfer(value, "m_Bits");
        // Version 1 kept 16 layers: its "everything" bit stands for the upper half too.
        if (transfer.IsOldVersion(1) && (value & 0x20) != 0)
            value |= 0xFFFF0000u;
        bits = value;
        transfer.EndTransfer();
    }
}

// One number or engine value at address, as a single field of the kind is moved.
template <class T, class TF> void TransferValue(char* address, const char* name, int flags, TF& transfer)
{
    if constexpr (!kIsRemap<TF>)
    {
        if constexpr (kIsFloatValue<T> && (kIsStreamedRead<TF> || kIsStreamedWrite<TF>))
            StreamFloatValue<T>(reinterpret_cast<float*>(address), transfer);
        else if constexpr (kIsFloatValue<T>)
            TransferFloatValue(ValueLayoutOf<T>::kLayout, reinterpret_cast<float*>(address), name, flags,
                               transfer);
        else if constexpr (std::is_same<T, AABBTag>::value)
            TransferBounds(reinterpret_cast<float*>(address), name, flags, transfer);
        else if constexpr (std::is_same<T, Color32Tag>::value)
            TransferColor32(*reinterpret_cast<UInt32*>(address), name, flags, transfer);
        else if constexpr (std::is_same<T, BitField>::value)
            TransferBitField(*reinterpret_cast<UInt32*>(address), name, flags, transfer);
        else
            TransferNumber(*reinterpret_cast<T*>(address), name, flags, transfer);
    }
}

// Single values: numbers and the engine value types.
template <class T, class TF>
void Transfer_Builtin(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    if constexpr (!kIsRemap<TF>)
        TransferValue<T>(FieldAddressOf(arguments, info), arguments.m_FieldInfo.m_Name,
                         arguments.m_FieldInfo.m_MetaFlags, TransferOf<TF>(info));
}

// A streamed 1- or 2-byte number at address, then alignment to 4.
template <class T, class TF> __attribute__((always_inline)) inline void StreamSmallAligned(char* address, TF& transfer)
{
    if constexpr (kIsStreamedWrite<TF>)
    {
        CachedWriter& writer = transfer.GetCachedWriter();
        if ((writer.GetPosition() & 3) == 0)
        {
            // The usual case: the value and its zero padding are one word, made in a register.
            typename std::make_unsigned<T>::type value;
            std::memcpy(&value, address, sizeof(T));
            writer.Write((UInt32)value);
            return;
        }
        TransferValue<T>(address, nullptr, 0, transfer);
        writer.Align4Write();
    }
    else
    {
        CachedReader& reader = transfer.GetCachedReader();
        if ((reader.GetPosition() & 3) == 0)
        {
            // The usual case: the value and the padding the writer put after it are one word.
            UInt32 word = 0;
            reader.Read(word);
            T value = (T)(typename std::make_unsigned<T>::type)word;
            if constexpr (std::is_same<TF, StreamedBinaryRead<true>>::value)
                SwapEndianBytes(&value, sizeof(value));
            std::memcpy(address, &value, sizeof(T));
            return;
        }
        TransferValue<T>(address, nullptr, 0, transfer);
        transfer.Align();
    }
}

// 1- and 2-byte numbers: the stream is aligned to 4 after the value.
template <class T, class TF>
void Transfer_Builtin_Align(const SerializationCommandArguments& arguments,
                            RuntimeSerializationCommandInfo& info)
{
    if constexpr (kIsRemap<TF>)
        return;
    else if constexpr (kIsStreamedWrite<TF> || kIsStreamedRead<TF>)
        StreamSmallAligned<T>(FieldAddressOf(arguments, info), TransferOf<TF>(info));
    else
    {
        Transfer_Builtin<T, TF>(arguments, info);
        // The type tree marks the alignment; the safe reader takes positions from the stored tree.
        if constexpr (kIsProxy<TF>)
            TransferOf<TF>(info).Align();
    }
}

// ---- Strings

// The converter of strings: single string fields and the elements of string collections.
struct Converter_String
{
    typedef std::string Element;
    static constexpr size_t kMinStreamBytes = 4;
    static constexpr bool kAlignAfterArray = false;
    static constexpr bool kAlignInsideVector = false;
    static constexpr bool kBulk = false;
    static constexpr bool kRemapped = false;

    static Converter_String Make(MonoClass*, int) { return Converter_String(); }
    // The UTF-8 text of a managed string up to its first U+0000; empty for null.
    static void ScriptingToNative(MonoString* string, std::string* out)
    {
        *out = MonoStringToCpp(string);
        const size_t zero = out->find('\0');
        if (zero != std::string::npos)
            out->resize(zero);
    }
    void Store(MonoArray* array, int32_t count, const Element* in) const;
    template <class TF> void Move(Element& element, TF& transfer) const;
};

// A managed string's length and characters as the runtime lays strings out; read inline, as every
// string field of every object is compared.
size_t ManagedStringLength(MonoString* string)
{
    return (size_t) * reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(string) +
                                                       g_ScriptingObjectLayout.stringLength);
}
const uint16_t* ManagedStringUnits(MonoString* string)
{
    return reinterpret_cast<const uint16_t*>(reinterpret_cast<const char*>(string) +
                                             g_ScriptingObjectLayout.stringChars);
}

// Four characters of text go between UTF-16 units and bytes as one word when all four are 1 to 127.
const UInt64 kUnitHighBits = 0xFF80FF80FF80FF80ull;
const UInt64 kUnitOnes = 0x0001000100010001ull;
const UInt64 kUnitSigns = 0x8000800080008000ull;

// The four units packed to bytes; false when one is 0 or above 127.
__attribute__((always_inline)) inline bool PackAsciiUnits(const uint16_t* units, UInt32& bytes)
{
    UInt64 group;
    std::memcpy(&group, units, sizeof(group));
    // Lanes below 128 have their top bit clear, so a borrow reaches a lane's top bit only from a zero.
    if ((group & kUnitHighBits) != 0 || ((group - kUnitOnes) & kUnitSigns) != 0)
        return false;
    bytes = (UInt32)((group & 0xFF) | ((group >> 8) & 0xFF00) | ((group >> 16) & 0xFF0000) |
                     ((group >> 24) & 0xFF000000));
    return true;
}

// Whether four bytes of text (low byte first), all 1 to 127, are these four units.
__attribute__((always_inline)) inline bool AsciiBytesEqualUnits(UInt32 bytes, const uint16_t* units)
{
    if ((bytes & 0x80808080u) != 0 || ((bytes - 0x01010101u) & 0x80808080u) != 0)
        return false;
    const UInt64 wide = (UInt64)bytes;
    const UInt64 spread = (wide & 0xFF) | ((wide & 0xFF00) << 8) | ((wide & 0xFF0000) << 16) |
                          ((wide & 0xFF000000) << 24);
    UInt64 group;
    std::memcpy(&group, units, sizeof(group));
    return group == spread;
}

#if defined(__SSE2__)
// Eight bytes of text against eight UTF-16 units: equal, and every byte 1 to 127.
__attribute__((always_inline)) inline bool AsciiEightEqualUnits(const char* text, const uint16_t* units)
{
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text));
    const __m128i zero = _mm_setzero_si128();
    const __m128i same = _mm_cmpeq_epi16(_mm_unpacklo_epi8(bytes, zero),
                                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(units)));
    // Signed bytes above 0 are exactly 1 to 127.
    const __m128i ascii = _mm_cmpgt_epi8(bytes, zero);
    return _mm_movemask_epi8(same) == 0xFFFF && (_mm_movemask_epi8(ascii) & 0xFF) == 0xFF;
}
#endif

// Five to eight units against the first count bytes of a text word (low byte first; the bytes past
// count are not looked at), as its first four and its last four (the two groups overlap): equal,
// and every byte 1 to 127.
__attribute__((always_inline)) inline bool ShortTextEqualsUnits(UInt64 word, SInt32 count,
                                                                const uint16_t* units)
{
#if defined(__SSE2__)
    const UInt64 ends = (UInt64)(UInt32)word | ((word >> (8 * (count - 4))) << 32);
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&ends));
    const __m128i zero = _mm_setzero_si128();
    const __m128i held =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(units)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units + (count - 4))));
    const __m128i same = _mm_cmpeq_epi16(_mm_unpacklo_epi8(bytes, zero), held);
    // Signed bytes above 0 are exactly 1 to 127.
    const __m128i ascii = _mm_cmpgt_epi8(bytes, zero);
    return ((_mm_movemask_epi8(same) ^ 0xFFFF) | (~_mm_movemask_epi8(ascii) & 0xFF)) == 0;
#else
    return AsciiBytesEqualUnits((UInt32)word, units) &&
           AsciiBytesEqualUnits((UInt32)(word >> (8 * (count - 4))), units + (count - 4));
#endif
}

// Five to eight units of 1 to 127 packed to bytes, low byte first, zeros past length (from the
// first four and the last four); false for any other unit.
__attribute__((always_inline)) inline bool PackShortAsciiUnits(const uint16_t* units, size_t length,
                                                               UInt64& text)
{
#if defined(__SSE2__)
    const __m128i held =
        _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(units)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(units + (length - 4))));
    // Units 1 to 127 are the signed lanes above 0 and below 128.
    const __m128i ascii =
        _mm_and_si128(_mm_cmpgt_epi16(held, _mm_setzero_si128()), _mm_cmplt_epi16(held, _mm_set1_epi16(128)));
    if (_mm_movemask_epi8(ascii) != 0xFFFF)
        return false;
    UInt64 ends;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&ends), _mm_packus_epi16(held, held));
    text = (UInt64)(UInt32)ends | ((ends >> 32) << (8 * (length - 4)));
    return true;
#else
    UInt32 first, last;
    if (!PackAsciiUnits(units, first) || !PackAsciiUnits(units + (length - 4), last))
        return false;
    text = (UInt64)first | ((UInt64)last << (8 * (length - 4)));
    return true;
#endif
}

// Whether the managed string holds exactly this text of characters 1 to 127 (a zero byte ends the
// text, and other bytes are UTF-8).
inline bool HoldsAsciiText(MonoString* string, const char* text, size_t length)
{
    if (string == nullptr || ManagedStringLength(string) != length)
        return false;
    const uint16_t* units = ManagedStringUnits(string);
#if defined(__SSE2__)
    if (length >= 8)
    {
        // Groups of eight; the last group overlaps the one before it.
        size_t at = 0;
        for (; at + 8 <= length; at += 8)
        {
            if (!AsciiEightEqualUnits(text + at, units + at))
                return false;
        }
        return at == length || AsciiEightEqualUnits(text + length - 8, units + length - 8);
    }
#endif
    size_t i = 0;
    for (; i + 4 <= length; i += 4)
    {
        UInt32 bytes;
        std::memcpy(&bytes, text + i, sizeof(bytes));
        if (!AsciiBytesEqualUnits(bytes, units + i))
            return false;
    }
    for (; i < length; ++i)
    {
        const unsigned c = (unsigned char)text[i];
        if (c - 1u >= 127u || units[i] != c)
            return false;
    }
    return true;
}

// The field receives a managed string of the text up to its first zero byte; one that already
// holds it is kept, as managed strings never change (a re-read then allocates nothing).
void StoreManagedString(MonoString** field, const char* text, size_t length)
{
    if (!HoldsAsciiText(*field, text, length))
        *field = scripting_string_new(text, (int)strnlen(text, length));
}
void StoreManagedString(MonoString** field, const std::string& text)
{
    StoreManagedString(field, text.data(), text.size());
}

// Strings this short are read and written through a buffer on the stack.
const int kShortStringBytes = 128;

// A streamed string into the field: the int32 byte length, the bytes, then alignment to 4.
// Five to eight bytes from a 4-aligned position: the text and its padding are one 64-bit word,
// compared with the held string as its first four and its last four characters (the two groups
// overlap). The common short name or label takes no other path; false for anything else.
template <class TF> __attribute__((always_inline)) inline bool ReadShortManagedString(MonoString** field, SInt32 count, TF& transfer)
{
    CachedReader& reader = transfer.GetCachedReader();
    if (count <= 4 || count > 8 || (reader.GetPosition() & 3) != 0 || transfer.HasFailed())
        return false;
    UInt64 word = 0;
    reader.Read(word);
    MonoString* held = *field;
    const bool same = held != nullptr && ManagedStringLength(held) == (size_t)count &&
                      ShortTextEqualsUnits(word, count, ManagedStringUnits(held));
    if (transfer.HasFailed())
        StoreManagedString(field, "", 0);
    else if (!same)
        StoreManagedString(field, reinterpret_cast<const char*>(&word), (size_t)count);
    return true;
}

// Any other streamed string after its count; out of line, so that the short form needs no frame.
template <class TF> __attribute__((noinline)) void ReadManagedString(MonoString** field, SInt32 count, TF& transfer)
{
    CachedReader& reader = transfer.GetCachedReader();
    if (count >= 0 && count <= kShortStringBytes && (reader.GetPosition() & 3) == 0 && !transfer.HasFailed())
    {
        // The text and the padding the writer put after it, read as 32-bit groups: inline reads
        // that leave the reader aligned. Bytes the range lacks mark the data corrupt, as a count
        // would. Each group is compared with the string the field holds as it is read.
        UInt32 groups[kShortStringBytes / 4];
        const int full = count / 4;
        const int rest = count % 4;
        MonoString* held = *field;
        bool same = held != nullptr && ManagedStringLength(held) == (size_t)count;
        const uint16_t* units = same ? ManagedStringUnits(held) : nullptr;
        for (int g = 0; g < full; ++g)
        {
            reader.Read(groups[g]);
            same = same && AsciiBytesEqualUnits(groups[g], units + 4 * g);
        }
        if (rest != 0)
        {
            reader.Read(groups[full]);
            for (int i = 0; same && i < rest; ++i)
            {
                const unsigned c = (groups[full] >> (8 * i)) & 0xFF;
                same = c - 1u < 127u && units[4 * full + i] == c;
            }
        }
        if (transfer.HasFailed())
            StoreManagedString(field, "", 0);
        else if (!same)
            StoreManagedString(field, reinterpret_cast<const char*>(groups), (size_t)count);
        return;
    }
    if (!transfer.HasFailed() && (count < 0 || (UInt64)count > (UInt64)reader.GetBytesLeft()))
        reader.SetCorrupted();
    if (transfer.HasFailed())
    {
        // As the reader leaves a string it cannot read: empty.
        StoreManagedString(field, "", 0);
        return;
    }
    std::string text((size_t)count, '\0');
    reader.Read(&text[0], (size_t)count);
    transfer.Align();
    StoreManagedString(field, text);
}

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "text words are assembled low byte first");

// Five to eight ASCII characters from a 4-aligned position: the first four and the last four (the
// two groups overlap) make the text and its zero padding as one 64-bit word. False for anything
// else.
__attribute__((always_inline)) inline bool WriteEightAsciiString(MonoString* string, CachedWriter& writer)
{
    if (string == nullptr)
        return false;
    const int length = (int)ManagedStringLength(string);
    const uint16_t* units = ManagedStringUnits(string);
    UInt64 text;
    if (length <= 4 || length > 8 || (writer.GetPosition() & 3) != 0 ||
        !PackShortAsciiUnits(units, (size_t)length, text))
        return false;
    writer.Write((UInt64)(UInt32)length | (text << 32));
    writer.Write((UInt32)(text >> 32));
    return true;
}

// Nine to sixteen ASCII characters from a 4-aligned position, as the eight-character form: the
// full groups, then the last four characters shifted down to the ones no group holds.
__attribute__((always_inline)) inline bool WriteSixteenAsciiString(MonoString* string, CachedWriter& writer)
{
    if (string == nullptr)
        return false;
    const int length = (int)ManagedStringLength(string);
    const uint16_t* units = ManagedStringUnits(string);
    UInt32 g0, g1, g2 = 0, last;
    if (length <= 8 || length > 16 || (writer.GetPosition() & 3) != 0 || !PackAsciiUnits(units, g0) ||
        !PackAsciiUnits(units + 4, g1) || (length >= 12 && !PackAsciiUnits(units + 8, g2)) ||
        !PackAsciiUnits(units + (length - 4), last))
        return false;
    writer.Write((UInt64)(UInt32)length | ((UInt64)g0 << 32));
    if (length <= 12)
    {
        writer.Write((UInt64)g1 | ((UInt64)(last >> (8 * (12 - length))) << 32));
        return true;
    }
    writer.Write((UInt64)g1 | ((UInt64)g2 << 32));
    writer.Write((UInt32)(last >> (8 * (16 - length))));
    return true;
}

#if defined(__SSE2__)
// Eight to sixteen characters 1 to 127 at cursor in the stream form of a string: the length, the
// text, zero padding to 4. The caller's block holds 20 bytes from cursor, at a 4-aligned position.
// False, with nothing written, for any other string.
__attribute__((always_inline)) inline bool PutSixteenAsciiString(MonoString* string, UInt8*& cursor)
{
    if (string == nullptr)
        return false;
    const size_t length = ManagedStringLength(string);
    if (length < 8 || length > 16)
        return false;
    const uint16_t* units = ManagedStringUnits(string);
    // The first eight units and the last eight (they overlap below sixteen).
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + length - 8));
    const __m128i zero = _mm_setzero_si128();
    const __m128i limit = _mm_set1_epi16(128);
    const __m128i ascii =
        _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi16(first, zero), _mm_cmplt_epi16(first, limit)),
                      _mm_and_si128(_mm_cmpgt_epi16(last, zero), _mm_cmplt_epi16(last, limit)));
    if (_mm_movemask_epi8(ascii) != 0xFFFF)
        return false;
    const __m128i packed = _mm_packus_epi16(first, last);
    const size_t padded = (length + 3) & ~(size_t)3;
    const UInt32 count = (UInt32)length;
    const UInt32 padding = 0;
    UInt8* text = cursor + 4;
    std::memcpy(cursor, &count, sizeof(count));
    // The padding word first: the text's last eight bytes then cover all of it but the padding.
    std::memcpy(text + padded - 4, &padding, sizeof(padding));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(text), packed);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(text + length - 8), _mm_srli_si128(packed, 8));
    cursor += 4 + padded;
    return true;
}
#endif

// Short ASCII text from a 4-aligned position: the length, then the characters with their zero
// padding. The text is packed four characters to a 32-bit group, and the stream's 32-bit words
// (length, groups) go out in pairs, put together in registers from loads as wide as their stores
// (a wider load across narrower stores would wait for them). False for anything else, which takes
// the general path.
bool WriteShortAsciiString(MonoString* string, StreamedBinaryWrite<false>& transfer)
{
    CachedWriter& writer = transfer.GetCachedWriter();
    const int length = string != nullptr ? (int)ManagedStringLength(string) : 0;
    if (length > kShortStringBytes || (writer.GetPosition() & 3) != 0)
        return false;
    const uint16_t* units = string != nullptr ? ManagedStringUnits(string) : nullptr;
    // groups[0] is the length; text is written up to its first U+0000.
    UInt32 groups[kShortStringBytes / 4 + 2];
    int used = 0;
    int count = 1;
    while (used < length)
    {
        UInt32 group;
        if (length - used >= 4 && PackAsciiUnits(units + used, group))
        {
            groups[count++] = group;
            used += 4;
            continue;
        }
        // The last few characters, or a group holding U+0000 or a character above 127.
        const int end = length - used < 4 ? length : used + 4;
        group = 0;
        int at = used;
        for (; at < end; ++at)
        {
            const unsigned unit = units[at];
            if (unit == 0)
                break;
            if (unit >= 128)
                return false;
            group |= (UInt32)unit << (8 * (at - used));
        }
        if (at > used)
            groups[count++] = group;
        used = at;
        if (at < end || end == length)
            break;
    }
    groups[0] = (UInt32)used;
    int i = 0;
    for (; i + 2 <= count; i += 2)
        writer.Write((UInt64)groups[i] | ((UInt64)groups[i + 1] << 32));
    if (i < count)
        writer.Write(groups[i]);
    return true;
}

// Any other string; out of line, so that the short form needs no frame.
__attribute__((noinline)) void WriteManagedString(MonoString* string, StreamedBinaryWrite<false>& transfer)
{
    if (WriteShortAsciiString(string, transfer))
        return;
    std::string text;
    Converter_String::ScriptingToNative(string, &text);
    transfer.TransferString(text);
}

void DescribeString(std::string& text, const char* name, int metaFlags, ProxyTransfer& transfer)
{
    transfer.BeginTransfer(name, "string", (char*)&text, metaFlags);
    transfer.TransferString(text);
    transfer.EndTransfer();
}

// Whether the string was found; found under another type without a converter, it reads empty.
bool SafeReadString(std::string& text, const char* name, SafeBinaryRead& transfer)
{
    SafeBinaryRead::ConversionFunction* converter = nullptr;
    const int result = transfer.BeginTransfer(name, "string", &converter, false);
    if (result == SafeBinaryRead::kNotFound)
        return false;
    if (result > 0)
        transfer.TransferString(text);
    else if (converter != nullptr)
        converter(&text, transfer);
    transfer.EndTransfer();
    return transfer.DidReadLastProperty();
}

// A streamed string field: the int32 byte length, the bytes, then alignment to 4.
template <class TF> __attribute__((always_inline)) inline void StreamString(MonoString** field, TF& transfer)
{
    if constexpr (kIsStreamedRead<TF>)
    {
        SInt32 count = 0;
        transfer.TransferBasicData(count);
        if (!ReadShortManagedString(field, count, transfer))
            ReadManagedString(field, count, transfer);
    }
    else
    {
        if (!WriteEightAsciiString(*field, transfer.GetCachedWriter()) &&
            !WriteSixteenAsciiString(*field, transfer.GetCachedWriter()))
            WriteManagedString(*field, transfer);
    }
}

template <class TF>
void Transfer_String(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    if constexpr (kIsRemap<TF>)
        return;
    else
    {
        TF& transfer = TransferOf<TF>(info);
        MonoString** field = reinterpret_cast<MonoString**>(FieldAddressOf(arguments, info));
        if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
        {
            StreamString(field, transfer);
            return;
        }
        std::string text;
        if constexpr (kIsProxy<TF>)
            DescribeString(text, arguments.m_FieldInfo.m_Name, arguments.m_FieldInfo.m_MetaFlags, transfer);
        else if constexpr (kIsSafeRead<TF>)
        {
            if (SafeReadString(text, arguments.m_FieldInfo.m_Name, transfer))
                StoreManagedString(field, text);
        }
    }
}

// ---- Engine-object references

// The reference's node: its type string composed in its buffer ("PPtr<$>" without one).
void DescribeReference(MonoPPtr& reference, char* data, const char* name, int metaFlags,
                       ProxyTransfer& transfer)
{
    const char* type = reference.m_TypeString != nullptr
                           ? CalculateMonoPPtrTypeString(reference.m_TypeString, reference.m_Class)
                           : "PPtr<$>";
    transfer.BeginTransfer(name, type, data, metaFlags);
    SInt32 fileID = 0;
    SInt64 pathID = 0;
    transfer.Transfer(fileID, "m_FileID", kHideInEditorMask);
    transfer.Transfer(pathID, "m_PathID", kHideInEditorMask);
    transfer.EndTransfer();
}

// Whether the reference was found (looked up as "PPtr<$>", the type not compared); its instance ID
// goes to the reference.
bool SafeReadReference(MonoPPtr& reference, const char* name, SafeBinaryRead& transfer)
{
    if (transfer.BeginTransfer(name, "PPtr<$>", nullptr, true) == SafeBinaryRead::kNotFound)
        return false;
    PPtr<Object> stored;
    transfer.TransferPPtr(stored);
    transfer.EndTransfer();
    reference.m_InstanceID = stored.GetInstanceID();
    return transfer.DidReadLastProperty();
}

// The ID a reference keeps: the remapped one when the transfer writes references back. The caller
// pushes the field's meta flags.
int RemapInstanceID(int instanceID, RemapPPtrTransfer& transfer)
{
    InstanceIDRemapFunctor* functor = transfer.GetGenerateIDFunctor();
    const int remapped =
        functor != nullptr ? functor->GenerateInstanceID(instanceID, transfer.GetMetaFlags()) : instanceID;
    return transfer.IsReadingPPtr() ? remapped : instanceID;
}

// The wrapper a field already holds when it is the one the instance-ID look-up would give: the
// wrapper of the live object of that ID (a live object's wrapper points at it, and it back at its
// one wrapper; destruction clears both). Re-reading data into the same objects then needs no map
// look-up. Not on the loading thread, where the main thread may destroy objects meanwhile.
// The wrapper's engine object is read at its measured offset, inline: this runs for every
// reference re-read.
inline MonoObject* HeldWrapperOf(MonoObject* held, int instanceID, int flags)
{
    if (held == nullptr || instanceID == 0 || (flags & kTransferOnLoadingThread) != 0)
        return nullptr;
    const Object* object;
    std::memcpy(&object, reinterpret_cast<const char*>(held) + g_ScriptingObjectLayout.wrapperCachedPtr,
                sizeof(object));
    if (object == nullptr || object->GetInstanceID() != instanceID || object->GetCachedScriptingObject() != held)
        return nullptr;
    return held;
}

// The field's value for a stored reference, as TransferPPtrToMonoObject gives it. A kept wrapper of
// exactly the field's class needs no class walk.
inline MonoObject* ReadReference(MonoObject* held, int instanceID, MonoClass* klass, int flags)
{
    if (MonoObject* kept = HeldWrapperOf(held, instanceID, flags))
    {
        if (klass != nullptr && g_ScriptingObjectLayout.classInVTable &&
            **reinterpret_cast<MonoClass***>(kept) == klass)
            return kept;
        return ReferenceOfFieldClass(kept, klass);
    }
    return TransferPPtrToMonoObject(instanceID, klass, nullptr, flags);
}

// A streamed reference field in the PPtr form.
template <class TF> inline void StreamReference(MonoObject** field, MonoClass* klass, TF& transfer)
{
    if constexpr (kIsStreamedRead<TF>)
    {
        PPtr<Object> reference;
        transfer.TransferPPtr(reference);
        *field = ReadReference(*field, reference.GetInstanceID(), klass, transfer.GetFlags());
    }
    else
    {
        // The wrapper's instance ID at its measured offset, as the scripting layer reads it.
        SInt32 instanceID = 0;
        if (*field != nullptr)
            std::memcpy(&instanceID,
                        reinterpret_cast<const char*>(*field) + g_ScriptingObjectLayout.wrapperInstanceID,
                        sizeof(instanceID));
        PPtr<Object> reference(instanceID);
        transfer.TransferPPtr(reference);
    }
}

template <class TF>
void Transfer_OrvexEngineObject(const SerializationCommandArguments& arguments,
                                RuntimeSerializationCommandInfo& info)
{
    TF& transfer = TransferOf<TF>(info);
    MonoObject** field = reinterpret_cast<MonoObject**>(FieldAddressOf(arguments, info));
    MonoClass* klass = arguments.m_FieldInfo.m_Class;
    if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
        StreamReference(field, klass, transfer);
    else if constexpr (kIsProxy<TF>)
    {
        char typeString[kMonoPPtrTypeStringSize];
        MonoPPtr reference = {0, typeString, klass};
        DescribeReference(reference, (char*)field, arguments.m_FieldInfo.m_Name,
                          arguments.m_FieldInfo.m_MetaFlags, transfer);
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        MonoPPtr reference = {0, nullptr, klass};
        if (SafeReadReference(reference, arguments.m_FieldInfo.m_Name, transfer))
            *field = ReadReference(*field, reference.m_InstanceID, klass, transfer.GetFlags());
    }
    else if constexpr (kIsRemap<TF>)
    {
        const int metaFlags = arguments.m_FieldInfo.m_MetaFlags;
        if (metaFlags != 0)
            transfer.PushMetaFlag(metaFlags);
        const int kept = RemapInstanceID(Scripting::GetInstanceIDFromScriptingWrapper(*field), transfer);
        if (metaFlags != 0)
            transfer.PopMetaFlag();
        *field = ReadReference(*field, kept, klass, transfer.GetFlags());
    }
}

// ---- Nested managed objects and callbacks

// A class field's object, or one made for a pass without data.
GeneralMonoObject ResolveNestedClassObject(const StaticTransferFieldInfo& field,
                                           const RuntimeSerializationCommandInfo& info)
{
    // Only a type-tree pass below an array element has no data: the commands only describe.
    if (info.m_Instance.m_Data == nullptr)
        return GeneralMonoObject{true, scripting_object_new(field.m_FieldClass), field.m_FieldClass};
    return GetOrCreateObjectStoredInField(field.m_Offset, field.m_FieldClass, info.m_Instance, true);
}

// Structs, the common case, are resolved inline: in place in the owner.
inline GeneralMonoObject ResolveNestedObject(const SerializationCommandArguments& arguments,
                                             const RuntimeSerializationCommandInfo& info)
{
    const StaticTransferFieldInfo& field = arguments.m_FieldInfo;
    if (field.m_FieldTypeCode != kTypeValueType)
        return ResolveNestedClassObject(field, info);
    if (info.m_Instance.m_Data == nullptr)
        return GeneralMonoObject{true, nullptr, field.m_FieldClass};
    return GeneralMonoObject{false, FieldAddress(info.m_Instance, field.m_Offset), field.m_FieldClass};
}

template <class TF>
void Transfer_ManagedObject(const SerializationCommandArguments& arguments,
                            RuntimeSerializationCommandInfo& info)
{
    TF& transfer = TransferOf<TF>(info);
    // Resolved before the reader is asked: a null class field gets its object in every pass.
    const GeneralMonoObject nested = ResolveNestedObject(arguments, info);
    const NestedCommands commands = TakeNestedCommands(arguments, info);
    const StaticTransferFieldInfo& field = arguments.m_FieldInfo;
    if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
        RunNested(commands, nested, &transfer);
    else if constexpr (kIsSafeRead<TF>)
    {
        if (transfer.BeginTransfer(field.m_Name, field.m_TypeName, nullptr, true) ==
            SafeBinaryRead::kNotFound)
            return;
        RunNested(commands, nested, &transfer);
        transfer.EndTransfer();
    }
    else if constexpr (kIsProxy<TF>)
    {
        transfer.BeginTransfer(field.m_Name, field.m_TypeName, (char*)FieldAddressOf(arguments, info),
                               field.m_MetaFlags);
        RunNested(commands, nested, &transfer);
        transfer.EndTransfer();
    }
    else if constexpr (kIsRemap<TF>)
    {
        if (field.m_MetaFlags != 0)
            transfer.PushMetaFlag(field.m_MetaFlags);
        RunNested(commands, nested, &transfer);
        if (field.m_MetaFlags != 0)
            transfer.PopMetaFlag();
    }
}

// ---- Collections of nested managed objects

struct ArrayOfManagedObjectsTransferer
{
    ArrayInfo* m_Array;
    MonoClass* m_ElementClass;
    NestedCommands m_Commands; // the element class's commands
};

// Element i, in place for value types; a null class element gets a constructed object in its slot.
GeneralMonoObject SetupManagedObjectTransferer(const ArrayOfManagedObjectsTransferer& elements, int index)
{
    MonoClass* klass = elements.m_ElementClass;
    const bool valueType = scripting_class_is_valuetype(klass);
    const int elementSize = valueType ? scripting_class_array_element_size(klass) : (int)sizeof(MonoObject*);
    void* slot = scripting_array_element_ptr(elements.m_Array->array, index, elementSize);
    if (valueType)
        return GeneralMonoObject{false, slot, klass};
    MonoObject* object = *static_cast<MonoObject**>(slot);
    if (object == nullptr)
    {
        object = scripting_object_new(klass);
        Scripting::RuntimeObjectInitLogException(object);
        Scripting::SetScriptingArrayObjectElementImpl(elements.m_Array->array, index, object);
    }
    return GeneralMonoObject{true, object, klass};
}

void RunElement(const ArrayOfManagedObjectsTransferer& elements, int index, void* transfer)
{
    RunNested(elements.m_Commands, SetupManagedObjectTransferer(elements, index), transfer);
}

// A stored count other than the current one replaces the array; its old elements are not carried over.
void ResizeManagedArray(ArrayInfo& array, int32_t count, MonoClass* klass)
{
    if (count == array.count)
        return;
    array.array = scripting_array_new(klass, scripting_class_array_element_size(klass), (uintptr_t)count);
    array.count = count;
}

void ResizeManagedArray(ArrayOfManagedObjectsTransferer& elements, int32_t count)
{
    ResizeManagedArray(*elements.m_Array, count, elements.m_ElementClass);
}

template <class TF> void TransferManagedObjectArray(ArrayOfManagedObjectsTransferer& elements, TF& transfer)
{
    if constexpr (kIsStreamedRead<TF>)
    {
        SInt32 count = 0;
        transfer.TransferBasicData(count);
        if (transfer.HasFailed())
            return;
        // Checked before any array is made: every element takes at least one byte of what is left.
        CachedReader& reader = transfer.GetCachedReader();
        if (count < 0 || (UInt64)count > (UInt64)reader.GetBytesLeft())
        {
            reader.SetCorrupted();
            return;
        }
        ResizeManagedArray(elements, count);
        for (int32_t i = 0; i < count && !transfer.HasFailed(); ++i)
            RunElement(elements, i, &transfer);
    }
    else if constexpr (kIsStreamedWrite<TF>)
    {
        const SInt32 count = elements.m_Array->count;
        transfer.TransferBasicData(count);
        for (int32_t i = 0; i < count; ++i)
            RunElement(elements, i, &transfer);
    }
    else if constexpr (kIsRemap<TF>)
    {
        for (int32_t i = 0; i < elements.m_Array->count; ++i)
            RunElement(elements, i, &transfer);
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        SInt32 count = 0;
        // The reader refuses a count the stored bytes cannot hold.
        if (!transfer.BeginArrayTransfer("Array", "Array", count))
            return;
        ResizeManagedArray(elements, count);
        const char* typeName = scripting_class_get_name(elements.m_ElementClass);
        for (int32_t i = 0; i < count && !transfer.HasFailed(); ++i)
        {
            const GeneralMonoObject element = SetupManagedObjectTransferer(elements, i);
            // An element the stored data lacks keeps its present values.
            if (transfer.BeginTransfer("data", typeName, nullptr, true) == SafeBinaryRead::kNotFound)
                continue;
            RunNested(elements.m_Commands, element, &transfer);
            transfer.EndTransfer();
        }
        transfer.EndArrayTransfer();
    }
}

template <class TF>
void Transfer_ManagedObject_ArrayElement(const SerializationCommandArguments& arguments,
                                         RuntimeSerializationCommandInfo& info)
{
    TF& transfer = TransferOf<TF>(info);
    ArrayOfManagedObjectsTransferer elements = {info.m_Array, arguments.m_FieldInfo.m_Class,
                                                TakeNestedCommands(arguments, info)};
    const StaticTransferFieldInfo& field = arguments.m_FieldInfo;
    if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
        TransferManagedObjectArray(elements, transfer);
    else if constexpr (kIsSafeRead<TF>)
    {
        if (transfer.BeginTransfer(field.m_Name, arguments.m_ElementTypeName, nullptr, true) ==
            SafeBinaryRead::kNotFound)
            return;
        TransferManagedObjectArray(elements, transfer);
        transfer.EndTransfer();
    }
    else if constexpr (kIsProxy<TF>)
    {
        // One element template without data: the commands only describe the element's fields.
        transfer.BeginTransfer(field.m_Name, arguments.m_ElementTypeName,
                               (char*)FieldAddressOf(arguments, info), field.m_MetaFlags);
        SInt32 size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferMetaFlags);
        transfer.BeginTransfer("data", "Generic Mono", nullptr, kNoTransferMetaFlags);
        RunNested(elements.m_Commands, GeneralMonoObject{true, nullptr, nullptr}, &transfer);
        transfer.EndTransfer();
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (kIsRemap<TF>)
    {
        if (field.m_MetaFlags != 0)
            transfer.PushMetaFlag(field.m_MetaFlags);
        TransferManagedObjectArray(elements, transfer);
        if (field.m_MetaFlags != 0)
            transfer.PopMetaFlag();
    }
}

// The command of an array or List<T> field: hands the field's array to the element function and
// stores it back after reading (and after remapping with write-back).
template <class TF>
void TransferField_LinearCollection(const SerializationCommandArguments& arguments,
                                    RuntimeSerializationCommandInfo& info)
{
    const bool hasData = info.m_Instance.m_Data != nullptr;
    LinearCollectionField collection(info.m_Instance, arguments.m_FieldInfo.m_Field);
    ArrayInfo array = hasData ? collection.GetArray() : ArrayInfo{nullptr, -1};
    if constexpr (kIsStreamedWrite<TF> || kIsRemap<TF>)
    {
        if (array.count == -1)
        {
            MonoClass* klass = arguments.m_FieldInfo.m_Class;
            array = ArrayInfo{scripting_array_new(klass, scripting_class_array_element_size(klass), 0), 0};
        }
    }
    RuntimeSerializationCommandInfo elementInfo = info;
    elementInfo.m_Array = &array;
    arguments.m_ElementCallback(arguments, elementInfo);
    bool store = false;
    // A failed read (corrupt data) leaves the field as it was.
    if constexpr (kIsStreamedRead<TF> || kIsSafeRead<TF>)
        store = !TransferOf<TF>(info).HasFailed();
    else if constexpr (kIsRemap<TF>)
        store = TransferOf<TF>(info).IsReadingPPtr();
    if (store && hasData && array.count != -1)
        collection.SetArray(array);
}

// ---- Collections of values, strings and references

// The buffer element of a plain-value kind: the bytes of one managed slot.
template <class T, class Enable = void> struct PlainElement
{
    typedef T Type;
};
template <class T> struct PlainElement<T, typename std::enable_if<kIsFloatValue<T>>::type>
{
    typedef FloatElement<ValueLayoutOf<T>::kLayout.count> Type;
};
template <> struct PlainElement<AABBTag>
{
    typedef FloatElement<6> Type;
};
template <> struct PlainElement<Color32Tag>
{
    typedef UInt32 Type;
};

// An element converter: its buffer element, the least stream bytes of one element (which bounds a
// stored count), filling the buffer from the managed array, storing the buffer into it, and
// moving one element as a single field of the kind is moved; it holds what those moves need.
template <class T> struct Converter_Primitive
{
    typedef typename PlainElement<T>::Type Element;
    static constexpr size_t kMinStreamBytes = sizeof(Element);
    static constexpr bool kAlignAfterArray = sizeof(Element) <= 2;
    static constexpr bool kAlignInsideVector = std::is_same<T, UInt8>::value;
    // Matrices are stored row by row and held column by column.
    static constexpr bool kBulk = !std::is_same<T, Matrix4x4Tag>::value;
    static constexpr bool kRemapped = false;

    static Converter_Primitive Make(MonoClass*, int) { return Converter_Primitive(); }
    void Load(MonoArray* array, int32_t count, Element* out) const
    {
        if (count > 0)
            std::memcpy(out, scripting_array_element_ptr(array, 0, sizeof(Element)), count * sizeof(Element));
    }
    void Store(MonoArray* array, int32_t count, const Element* in) const
    {
        if (count > 0)
            std::memcpy(scripting_array_element_ptr(array, 0, sizeof(Element)), in, count * sizeof(Element));
    }
    template <class TF> void Move(Element& element, TF& transfer) const
    {
        TransferValue<T>(reinterpret_cast<char*>(&element), "data", 0, transfer);
    }
};

MonoObject** ObjectSlot(MonoArray* array, int32_t index)
{
    return static_cast<MonoObject**>(scripting_array_element_ptr(array, index, (int)sizeof(MonoObject*)));
}

// Kinds moved element by element, with no alignment of their own.
struct ElementByElementKind
{
    static constexpr bool kAlignAfterArray = false;
    static constexpr bool kAlignInsideVector = false;
    static constexpr bool kBulk = false;
};

void Converter_String::Store(MonoArray* array, int32_t count, const Element* in) const
{
    for (int32_t i = 0; i < count; ++i)
    {
        MonoString* string = reinterpret_cast<MonoString*>(*ObjectSlot(array, i));
        StoreManagedString(&string, in[i]);
        Scripting::SetScriptingArrayObjectElementImpl(array, i, reinterpret_cast<MonoObject*>(string));
    }
}

template <class TF> void Converter_String::Move(Element& element, TF& transfer) const
{
    if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF>)
        transfer.TransferString(element); // aligned after each string
    else if constexpr (kIsProxy<TF>)
        DescribeString(element, "data", 0, transfer);
    else if constexpr (kIsSafeRead<TF>)
        SafeReadString(element, "data", transfer);
}

// Reads count strings over the array's count held ones; the array is changed only when all were
// read. False when nothing was read (no array).
template <class TF> bool ReadStringsOverHeld(ArrayInfo& array, SInt32 count, TF& transfer)
{
    if (array.array == nullptr)
        return false;
    struct Changed
    {
        int32_t index;
        std::string text;
    };
    std::vector<Changed> changed;
    std::string text;
    CachedReader& reader = transfer.GetCachedReader();
    // The slots lie in a row, and the collector does not move the array.
    MonoObject* const* slots = count > 0 ? ObjectSlot(array.array, 0) : nullptr;
    for (SInt32 i = 0; i < count && !transfer.HasFailed(); ++i)
    {
        SInt32 length = 0;
        transfer.TransferBasicData(length);
        MonoString* held = reinterpret_cast<MonoString*>(slots[i]);
        // The usual case: the text and its padding lie in the block, compared where they are.
        const UInt8* inBlock = nullptr;
        if (length >= 0 && length <= kShortStringBytes && (reader.GetPosition() & 3) == 0 && !transfer.HasFailed())
            inBlock = reader.TakeInBlock(((size_t)length + 3) & ~(size_t)3);
        if (inBlock != nullptr)
        {
            const char* at = reinterpret_cast<const char*>(inBlock);
            if (!HoldsAsciiText(held, at, (size_t)length))
                changed.push_back(Changed{i, std::string(at, (size_t)length)});
            continue;
        }
        // Otherwise as the reader reads a string after its count.
        const size_t leftInBlock = reader.GetBytesLeftInBlock();
        if (length < 0 || (UInt64)length > leftInBlock || leftInBlock == 0)
        {
            if (transfer.HasFailed())
                break;
            if (length < 0 || (UInt64)length > (UInt64)reader.GetBytesLeft())
            {
                reader.SetCorrupted();
                break;
            }
        }
        text.resize((size_t)length);
        if (length > 0)
            reader.Read(&text[0], (size_t)length);
        reader.Align4Read();
        if (!HoldsAsciiText(held, text.data(), text.size()))
            changed.push_back(Changed{i, text});
    }
    if (transfer.HasFailed())
        return true;
    for (const Changed& element : changed)
    {
        MonoString* string = reinterpret_cast<MonoString*>(*ObjectSlot(array.array, element.index));
        StoreManagedString(&string, element.text);
        Scripting::SetScriptingArrayObjectElementImpl(array.array, element.index,
                                                      reinterpret_cast<MonoObject*>(string));
    }
    return true;
}

// References to engine objects: the element class and the transfer's instruction flags make the
// managed wrappers; there is no null-wrapper data.
struct Converter_OrvexEngineObject : ElementByElementKind
{
    typedef MonoPPtr Element; // only the instance ID is used
    static constexpr size_t kMinStreamBytes = 12;
    static constexpr bool kRemapped = true;

    MonoClass* m_Class;
    int m_Flags;
    void* m_NullWrapper;

    static Converter_OrvexEngineObject Make(MonoClass* klass, int flags)
    {
        return Converter_OrvexEngineObject{{}, klass, flags, nullptr};
    }
    void Load(MonoArray* array, int32_t count, Element* out) const
    {
        for (int32_t i = 0; i < count; ++i)
            out[i].m_InstanceID = Scripting::GetInstanceIDFromScriptingWrapper(*ObjectSlot(array, i));
    }
    void Store(MonoArray* array, int32_t count, const Element* in) const
    {
        for (int32_t i = 0; i < count; ++i)
            Scripting::SetScriptingArrayObjectElementImpl(
                array, i, TransferPPtrToMonoObject(in[i].m_InstanceID, m_Class, m_NullWrapper, m_Flags));
    }
    template <class TF> void Move(Element& element, TF& transfer) const
    {
        if constexpr (kIsStreamedRead<TF>)
        {
            PPtr<Object> reference;
            transfer.TransferPPtr(reference);
            element.m_InstanceID = reference.GetInstanceID();
        }
        else if constexpr (kIsStreamedWrite<TF>)
        {
            PPtr<Object> reference(element.m_InstanceID);
            transfer.TransferPPtr(reference);
        }
        else if constexpr (kIsProxy<TF>)
        {
            char typeString[kMonoPPtrTypeStringSize];
            element.m_TypeString = typeString;
            element.m_Class = m_Class;
            DescribeReference(element, reinterpret_cast<char*>(&element.m_InstanceID), "data", 0, transfer);
            element.m_TypeString = nullptr;
        }
        else if constexpr (kIsSafeRead<TF>)
            SafeReadReference(element, "data", transfer);
        else if constexpr (kIsRemap<TF>)
            element.m_InstanceID = RemapInstanceID(element.m_InstanceID, transfer);
    }
};

// The native values of one collection field's elements (16-aligned, temporary memory), with the
// converter that moves them between the buffer and the managed array.
template <class Converter> class NativeBuffer : public dynamic_array<typename Converter::Element, 16>
{
  public:
    explicit NativeBuffer(const Converter& converter)
        : dynamic_array<typename Converter::Element, 16>(kMemTempAlloc)
        , m_Converter(converter)
    {
    }
    // Count elements that mirror the managed array; false when the buffer cannot hold them.
    bool SetupForWriting(ArrayInfo& array)
    {
        if (!resize_trimmed(*this, (size_t)array.count))
            return false;
        m_Converter.Load(array.array, array.count, this->data());
        return true;
    }
    // The managed array mirrors the buffer: a new array of the element class when the counts
    // differ, else the array in place.
    void ProcessAfterReading(ArrayInfo& array, MonoClass* elementClass)
    {
        const int32_t count = (int32_t)this->size();
        ResizeManagedArray(array, count, elementClass);
        m_Converter.Store(array.array, count, this->data());
    }

  private:
    const Converter& m_Converter;
};

// The elements of one collection field through one native buffer.
template <class Converter, class TF>
void TransferField_Array(const StaticTransferFieldInfo& field, RuntimeSerializationCommandInfo& info,
                         const Converter& converter)
{
    typedef typename Converter::Element Element;
    TF& transfer = TransferOf<TF>(info);
    ArrayInfo& array = *info.m_Array;
    NativeBuffer<Converter> buffer(converter);
    if constexpr (kIsStreamedRead<TF>)
    {
        SInt32 count = 0;
        transfer.TransferBasicData(count);
        if (transfer.HasFailed())
            return;
        // Checked before anything is made: a negative count, or one the bytes left cannot hold.
        CachedReader& reader = transfer.GetCachedReader();
        if (count < 0 || (UInt64)count * Converter::kMinStreamBytes > (UInt64)reader.GetBytesLeft())
        {
            reader.SetCorrupted();
            return;
        }
        if constexpr (std::is_same<Converter, Converter_String>::value)
        {
            // Over a list of as many strings (a re-read, a revert) only the strings that differ
            // from the held ones are kept, and stored once every element has been read.
            if (count == array.count && ReadStringsOverHeld(array, count, transfer))
                return;
        }
        if constexpr (Converter::kBulk && std::is_same<TF, StreamedBinaryRead<false>>::value)
        {
            // Plain values in stored order go straight into the managed array: the count was
            // checked against the bytes left, so the one read cannot stop half way.
            ResizeManagedArray(array, count, field.m_Class);
            if (count > 0)
                transfer.ReadDirect(scripting_array_element_ptr(array.array, 0, sizeof(Element)),
                                    (size_t)count * sizeof(Element));
            if constexpr (Converter::kAlignAfterArray)
                transfer.Align();
            return;
        }
        else
        {
            if (!resize_trimmed(buffer, (size_t)count))
            {
                reader.SetCorrupted();
                return;
            }
            for (SInt32 i = 0; i < count && !transfer.HasFailed(); ++i)
                converter.Move(buffer[i], transfer);
        }
        if (transfer.HasFailed())
            return;
        if constexpr (Converter::kAlignAfterArray)
            transfer.Align();
        buffer.ProcessAfterReading(array, field.m_Class);
    }
    else if constexpr (kIsStreamedWrite<TF>)
    {
        const SInt32 count = array.count;
        transfer.TransferBasicData(count);
        if constexpr (Converter::kBulk)
        {
            // Plain values are written straight from the managed slots.
            if (count > 0)
                transfer.WriteDirect(scripting_array_element_ptr(array.array, 0, sizeof(Element)),
                                     (size_t)count * sizeof(Element));
        }
        else if constexpr (std::is_same<Converter, Converter_String>::value)
        {
            // Each string as a string field writes it, straight from the managed slot.
            MonoObject* const* slots = count > 0 ? ObjectSlot(array.array, 0) : nullptr;
            CachedWriter& writer = transfer.GetCachedWriter();
            // Strings of eight to sixteen characters go through the block's cursor in a register.
            UInt8* cursor = writer.GetCursorInBlock();
            const UInt8* end = writer.GetBlockEnd();
            bool aligned = (((uintptr_t)cursor + writer.GetPositionBias()) & 3) == 0;
            for (SInt32 i = 0; i < count; ++i)
            {
                MonoString* string = reinterpret_cast<MonoString*>(slots[i]);
#if defined(__SSE2__)
                if (aligned && 20 <= end - cursor && PutSixteenAsciiString(string, cursor))
                    continue;
#endif
                writer.SetCursorInBlock(cursor);
                if (!WriteEightAsciiString(string, writer) && !WriteSixteenAsciiString(string, writer))
                    WriteManagedString(string, transfer);
                cursor = writer.GetCursorInBlock();
                end = writer.GetBlockEnd();
                aligned = (((uintptr_t)cursor + writer.GetPositionBias()) & 3) == 0;
            }
            writer.SetCursorInBlock(cursor);
        }
        else
        {
            if (!buffer.SetupForWriting(array))
                return;
            for (SInt32 i = 0; i < count; ++i)
                converter.Move(buffer[i], transfer);
        }
        if constexpr (Converter::kAlignInsideVector)
            transfer.Align();
        if constexpr (Converter::kAlignAfterArray)
            transfer.Align();
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        if (transfer.BeginTransfer(field.m_Name, "vector", nullptr, true) == SafeBinaryRead::kNotFound)
            return;
        SInt32 count = 0;
        // The reader refuses a count the stored bytes cannot hold; no array data reads as empty.
        if (transfer.BeginArrayTransfer("Array", "Array", count))
        {
            if (count < 0 || !resize_trimmed(buffer, (size_t)count))
                transfer.GetCachedReader().SetCorrupted();
            for (SInt32 i = 0; i < (SInt32)buffer.size() && !transfer.HasFailed(); ++i)
                converter.Move(buffer[i], transfer);
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
        if (!transfer.HasFailed())
            buffer.ProcessAfterReading(array, field.m_Class);
    }
    else if constexpr (kIsProxy<TF>)
    {
        transfer.BeginTransfer(field.m_Name, "vector", FieldAddress(info.m_Instance, field.m_Offset),
                               field.m_MetaFlags);
        SInt32 size = 0;
        transfer.BeginArrayTransfer("Array", "Array", size, kNoTransferMetaFlags);
        Element element = Element();
        converter.Move(element, transfer);
        transfer.EndArrayTransfer();
        if constexpr (Converter::kAlignInsideVector)
            transfer.Align();
        transfer.EndTransfer();
        if constexpr (Converter::kAlignAfterArray)
            transfer.Align();
    }
    else if constexpr (kIsRemap<TF> && Converter::kRemapped)
    {
        const SInt32 count = array.count;
        if (!buffer.SetupForWriting(array))
            return;
        if (field.m_MetaFlags != 0)
            transfer.PushMetaFlag(field.m_MetaFlags);
        for (SInt32 i = 0; i < count; ++i)
            converter.Move(buffer[i], transfer);
        if (field.m_MetaFlags != 0)
            transfer.PopMetaFlag();
        // Every slot is set again, also when nothing changed; the count is the same.
        converter.Store(array.array, count, buffer.data());
    }
}

// The array-form command of an element converter: the converter for this field and transfer.
template <class Converter, class TF>
void Transfer_ArrayOf(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    const Converter converter =
        Converter::Make(arguments.m_FieldInfo.m_Class, TransferOf<TF>(info).GetFlags());
    TransferField_Array<Converter, TF>(arguments.m_FieldInfo, info, converter);
}

// ---- Native-class values (styles, offsets, gradients, curves)

template <class C> struct NativeClassTraits;
template <> struct NativeClassTraits<GUIStyle>
{
    static constexpr size_t kMinStreamBytes = 348; // a style with an empty name
    static GUIStyle MakeTemporary() { return GUIStyle(); }
};
template <> struct NativeClassTraits<RectOffset>
{
    static constexpr size_t kMinStreamBytes = 16;
    static RectOffset MakeTemporary() { return RectOffset(); }
};
template <> struct NativeClassTraits<GradientNEW>
{
    static constexpr size_t kMinStreamBytes = 68;
    static GradientNEW MakeTemporary() { return GradientNEW(); }
};
template <> struct NativeClassTraits<AnimationCurveTpl<float>>
{
    static constexpr size_t kMinStreamBytes = 12; // no keys
    static AnimationCurveTpl<float> MakeTemporary() { return AnimationCurveTpl<float>(kMemDynamicArray); }
};

// A new wrapper with its native instance (the constructor makes it).
MonoObject* NewNativeWrapper(MonoClass* klass)
{
    MonoObject* wrapper = scripting_object_new(klass);
    if (wrapper != nullptr)
        Scripting::RuntimeObjectInitLogException(wrapper);
    return wrapper;
}

// "InternalOnAfterDeserialize" of the engine's style class on a style that was loaded or remapped.
template <class C> void AfterNativeDeserialize(MonoObject* wrapper)
{
    if constexpr (std::is_same<C, GUIStyle>::value)
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        MonoClass* styleClass = manager ? manager->GetCommonClasses().guiStyle : nullptr;
        if (wrapper == nullptr || styleClass == nullptr)
            return;
        const ScriptingMethodMono method =
            Scripting::GetMethodWithSearchOptions(styleClass, "InternalOnAfterDeserialize", 1);
        if (method.method == nullptr)
            return;
        ScriptingInvocationNoArgs invocation(method);
        invocation.target = wrapper;
        invocation.secondFlag = true;
        MonoException* exception = nullptr;
        invocation.Invoke(&exception);
    }
}

// The value is copied out of the wrapper (a null or empty wrapper leaves the default).
template <class C> void CopyFromWrapper(MonoObject* wrapper, C& value)
{
    if (const C* native = GetNativeWrapperPointer<C>(wrapper))
        value = *native;
}

// The slot receives the value, through a new wrapper when it holds none.
template <class C> MonoObject* StoreInWrapper(MonoObject** slot, MonoClass* klass, const C& value)
{
    if (*slot == nullptr)
        *slot = NewNativeWrapper(klass);
    if (C* native = GetNativeWrapperPointer<C>(*slot))
        *native = value;
    return *slot;
}

// The converter of the four native classes: the managed class to make a wrapper of when a field or
// an element is null.
template <class C> struct Converter_SimpleNativeClass : ElementByElementKind
{
    typedef C Element;
    static constexpr size_t kMinStreamBytes = NativeClassTraits<C>::kMinStreamBytes;
    static constexpr bool kRemapped = std::is_same<C, GUIStyle>::value;

    MonoClass* m_Class;

    static Converter_SimpleNativeClass Make(MonoClass* klass, int)
    {
        return Converter_SimpleNativeClass{{}, klass};
    }
    void Load(MonoArray* array, int32_t count, Element* out) const
    {
        for (int32_t i = 0; i < count; ++i)
            CopyFromWrapper(*ObjectSlot(array, i), out[i]);
    }
    // Null slots get new element objects; styles are then told they were loaded.
    void Store(MonoArray* array, int32_t count, const Element* in) const
    {
        for (int32_t i = 0; i < count; ++i)
        {
            MonoObject* element = *ObjectSlot(array, i);
            StoreInWrapper(&element, m_Class, in[i]);
            Scripting::SetScriptingArrayObjectElementImpl(array, i, element);
        }
        for (int32_t i = 0; i < count; ++i)
            AfterNativeDeserialize<C>(*ObjectSlot(array, i));
    }
    template <class TF> void Move(Element& element, TF& transfer) const
    {
        if constexpr (kIsStreamedRead<TF> || kIsStreamedWrite<TF> || kIsRemap<TF>)
            element.Transfer(transfer);
        else
            transfer.Transfer(element, "data");
    }
};

// A single native-class field: its whole value goes through a temporary of the class.
template <class TF, class Converter>
void TransferField_NonArray(const StaticTransferFieldInfo& fieldInfo, RuntimeSerializationCommandInfo& info,
                            const Converter& converter)
{
    typedef typename Converter::Element C;
    TF& transfer = TransferOf<TF>(info);
    MonoObject** field = reinterpret_cast<MonoObject**>(FieldAddress(info.m_Instance, fieldInfo.m_Offset));
    MonoClass* klass = converter.m_Class;
    const char* name = fieldInfo.m_Name;
    C temporary = NativeClassTraits<C>::MakeTemporary();
    if constexpr (kIsStreamedRead<TF>)
    {
        temporary.Transfer(transfer);
        if (!transfer.HasFailed())
            AfterNativeDeserialize<C>(StoreInWrapper(field, klass, temporary));
    }
    else if constexpr (kIsStreamedWrite<TF>)
    {
        // A null field is written as a new wrapper's value and stays null.
        CopyFromWrapper(*field != nullptr ? *field : NewNativeWrapper(klass), temporary);
        temporary.Transfer(transfer);
    }
    else if constexpr (kIsSafeRead<TF>)
    {
        // Present, the stored value replaces the whole value (missing members take defaults).
        if (transfer.BeginTransfer(name, C::GetTypeString(), nullptr, true) == SafeBinaryRead::kNotFound)
            return;
        temporary.Transfer(transfer);
        transfer.EndTransfer();
        if (transfer.DidReadLastProperty() && !transfer.HasFailed())
            AfterNativeDeserialize<C>(StoreInWrapper(field, klass, temporary));
    }
    else if constexpr (kIsProxy<TF>)
        transfer.Transfer(temporary, name, fieldInfo.m_MetaFlags);
    else if constexpr (kIsRemap<TF>)
    {
        CopyFromWrapper(*field != nullptr ? *field : NewNativeWrapper(klass), temporary);
        const int metaFlags = fieldInfo.m_MetaFlags;
        if (metaFlags != 0)
            transfer.PushMetaFlag(metaFlags);
        temporary.Transfer(transfer);
        if (metaFlags != 0)
            transfer.PopMetaFlag();
        AfterNativeDeserialize<C>(StoreInWrapper(field, klass, temporary));
    }
}

template <class C, class TF>
void Transfer_SimpleNativeClass(const SerializationCommandArguments& arguments,
                                RuntimeSerializationCommandInfo& info)
{
    const Converter_SimpleNativeClass<C> converter =
        Converter_SimpleNativeClass<C>::Make(arguments.m_FieldInfo.m_Class, 0);
    TransferField_NonArray<TF>(arguments.m_FieldInfo, info, converter);
}

// The native-class command of a field's class (or a collection's element class), or null.
template <class TF, bool isArray>
SerializationCommandFunction NativeClassCommand(MonoClass* klass, const CommonScriptingClasses& c)
{
    if (klass == nullptr)
        return nullptr;
#define ORVEX_NATIVE_CLASS_COMMAND(managed, Native)                                                          \
    if (klass == c.managed)                                                                                  \
    {                                                                                                        \
        if constexpr (isArray)                                                                               \
            return &Transfer_ArrayOf<Converter_SimpleNativeClass<Native>, TF>;                               \
        else                                                                                                 \
            return &Transfer_SimpleNativeClass<Native, TF>;                                                  \
    }
    ORVEX_NATIVE_CLASS_COMMAND(animationCurve, AnimationCurveTpl<float>)
    ORVEX_NATIVE_CLASS_COMMAND(gradient, GradientNEW)
    ORVEX_NATIVE_CLASS_COMMAND(rectOffset, RectOffset)
    ORVEX_NATIVE_CLASS_COMMAND(guiStyle, GUIStyle)
#undef ORVEX_NATIVE_CLASS_COMMAND
    return nullptr;
}

template <class TF>
void InvokeMethod(const SerializationCommandArguments& arguments, RuntimeSerializationCommandInfo& info)
{
    bool invoke = false;
    if constexpr (kIsStreamedWrite<TF>)
        invoke = arguments.m_BeforeSerialize;
    else if constexpr (kIsStreamedRead<TF> || kIsSafeRead<TF>)
        invoke = arguments.m_AfterDeserialize;
    else if constexpr (kIsRemap<TF>)
        invoke = arguments.m_BeforeSerialize || TransferOf<TF>(info).IsReadingPPtr();
    if (!invoke || info.m_Instance.m_Data == nullptr)
        return;
    // A value type's method is called on its raw data; the invocation logs what it throws.
    ScriptingInvocationNoArgs invocation(arguments.m_Method);
    invocation.target = static_cast<MonoObject*>(info.m_Instance.m_Data);
    invocation.secondFlag = info.m_Instance.m_IsObject;
    MonoException* exception = nullptr;
    invocation.Invoke(&exception);
}

// ---- Field selection and command emission

struct BuildSerializationCommandQueueArgs
{
    MonoClass* m_Class;
    const CommonScriptingClasses* m_CommonClasses;
    int32_t m_Depth;
    TransferRequestSignature m_Signature;
};

struct TransferField_Info
{
    MonoClassField* m_Field;
    MonoClass* m_FieldClass;
    MonoType* m_FieldType;
    int32_t m_TypeCode;
    int32_t m_Attributes;
    const char* m_Name;
    TransferRequestSignature m_Signature;
    int32_t m_MetaFlags; // TransferMetaFlags bits
    int32_t m_Depth;
    const CommonScriptingClasses* m_CommonClasses;
};

bool IsGenericList(MonoClass* klass)
{
    return klass != nullptr && Scripting::IsSystemCollectionsGenericList(klass);
}

std::string ClassDisplayName(MonoClass* klass)
{
    const char* nameSpace = scripting_class_get_namespace(klass);
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        return std::string(nameSpace) + "::" + scripting_class_get_name(klass);
    return scripting_class_get_name(klass);
}

bool ShouldTransferField(SerializationCommandQueueBuilder& builder, MonoClass* klass, int depth,
                         TransferField_Info& field, const CommonScriptingClasses& common)
{
    field.m_MetaFlags = kScriptFieldMetaFlag;
    if ((field.m_Attributes &
         (kFieldAttributeStatic | kFieldAttributeInitOnly | kFieldAttributeNotSerialized)) != 0)
        return false;
    if (field.m_TypeCode == kTypeClass)
    {
        if (field.m_FieldClass == nullptr ||
            (common.multicastDelegate != nullptr &&
             scripting_class_is_subclass_of(field.m_FieldClass, common.multicastDelegate)))
            return false;
        if (field.m_FieldClass == klass && !(common.orvexEngineObject != nullptr &&
                                             scripting_class_is_subclass_of(klass, common.orvexEngineObject)))
            return false;
    }
    if (depth >= kMaxSerializationDepth &&
        (field.m_TypeCode == kTypeClass || field.m_TypeCode == kTypeSZArray ||
         IsGenericList(field.m_FieldClass)))
    {
        if (builder.m_DepthLimitReported)
            return false;
        int instanceID = 0;
        if (Thread::CurrentThreadIsMainThread())
        {
            ScriptingManager* manager = GetScriptingManagerPtr();
            MonoScript* script = manager ? manager->GetScriptManager().FindRuntimeScript(klass) : nullptr;
            instanceID = script ? script->GetInstanceID() : 0;
        }
        DebugStringToFile(
            Format("Serialization depth limit exceeded at '%s'. There may be an object composition "
                   "cycle in one or more of your serialized classes.",
                   ClassDisplayName(klass).c_str()),
            0, __FILE__, __LINE__, kLogModeError, instanceID);
        builder.m_DepthLimitReported = true;
        return false;
    }
    if (field.m_Name == nullptr || std::strchr(field.m_Name, '.') != nullptr)
        return false;
    if (Scripting::IsFieldFlagsPublic((uint32_t)field.m_Attributes))
        return true;
    if (common.serializePrivateVariables != nullptr &&
        scripting_class_has_attribute(klass, common.serializePrivateVariables))
        return true;
    return common.serializeField != nullptr &&
           scripting_field_has_attribute(klass, field.m_Field, common.serializeField);
}

// The type code of an enum's underlying type (4 to 11).
int EnumBaseTypeCode(MonoClass* enumClass)
{
    MonoType* base = scripting_class_enum_basetype(enumClass);
    return base ? scripting_type_get_type(base) : 0;
}

bool CanTransferTypeAsNestedObject(MonoClass* klass)
{
    if (klass == nullptr || (scripting_class_get_flags(klass) & kTypeAttributeSerializable) == 0 ||
        scripting_class_is_abstract(klass) || scripting_class_is_interface(klass))
        return false;
    MonoImage* image = scripting_class_get_image(klass);
    if (image == scripting_get_corlib())
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
}

SerializationCommand MakeFieldCommand(const TransferField_Info& field, SerializationCommandFunction callback,
                                      int extraMetaFlags)
{
    SerializationCommand command;
    std::memset(&command, 0, sizeof(command));
    command.m_Callback = callback;
    StaticTransferFieldInfo& info = command.m_Arguments.m_FieldInfo;
    info.m_Field = field.m_Field;
    info.m_Name = field.m_Name;
    info.m_TypeName = field.m_FieldClass ? scripting_class_get_name(field.m_FieldClass) : "";
    info.m_FieldClass = field.m_FieldClass;
    info.m_FieldTypeCode = field.m_TypeCode;
    info.m_Offset = scripting_field_get_offset(field.m_Field);
    info.m_MetaFlags = field.m_MetaFlags | extraMetaFlags;
    info.m_Class = field.m_FieldClass;
    command.m_Arguments.m_TypeCode = field.m_TypeCode;
    return command;
}

SerializationCommand MakeCallbackCommand(SerializationCommandFunction callback, ScriptingMethodMono method,
                                         bool before)
{
    SerializationCommand command;
    std::memset(&command, 0, sizeof(command));
    command.m_Callback = callback;
    command.m_Arguments.m_Method = method;
    command.m_Arguments.m_BeforeSerialize = before;
    command.m_Arguments.m_AfterDeserialize = !before;
    return command;
}

template <class TF>
void BuildSerializationCommandQueueFor(const BuildSerializationCommandQueueArgs& request,
                                       SerializationCommandQueueBuilder& builder, bool baseClass);

template <class TF>
void EmitSerializationCommandsForManagedObjectField(const TransferField_Info& field,
                                                    SerializationCommandQueueBuilder& builder)
{
    if (!CanTransferTypeAsNestedObject(field.m_FieldClass))
        return;
    SerializationCommandQueueBuilder nested;
    nested.m_DepthLimitReported = builder.m_DepthLimitReported;
    const BuildSerializationCommandQueueArgs request = {field.m_FieldClass, field.m_CommonClasses,
                                                        field.m_Depth + 1, field.m_Signature};
    BuildSerializationCommandQueueFor<TF>(request, nested, false);
    if (field.m_Signature.m_ReferencesOnly != 0 && nested.m_Commands.empty())
        return;
    SerializationCommand command = MakeFieldCommand(field, &Transfer_ManagedObject<TF>, 0);
    command.m_Arguments.m_NestedCommandCount = (int32_t)nested.m_Commands.size();
    builder.Add(command);
    builder.Add(nested.m_Commands);
    if (nested.m_DepthLimitReported)
        builder.m_DepthLimitReported = true;
}

// A plain value's command: the single field, or the collection element form.
template <class T, class TF, bool isArray> SerializationCommandFunction PlainCommand()
{
    if constexpr (isArray)
        return &Transfer_ArrayOf<Converter_Primitive<T>, TF>;
    else
        return &Transfer_Builtin<T, TF>;
}
// 1- and 2-byte numbers: a single field is aligned after itself, a collection after its elements.
template <class T, class TF, bool isArray> SerializationCommandFunction SmallCommand()
{
    if constexpr (isArray)
        return &Transfer_ArrayOf<Converter_Primitive<T>, TF>;
    else
        return &Transfer_Builtin_Align<T, TF>;
}

// The value command of a class field's declared class (or a collection's element class), or null.
template <class TF, bool isArray = false>
SerializationCommandFunction ValueCommandForClass(MonoClass* klass, const CommonScriptingClasses& c)
{
    if (klass == nullptr)
        return nullptr;
    if (klass == c.vector3)
        return PlainCommand<Vector3Tag, TF, isArray>();
    if (klass == c.vector2)
        return PlainCommand<Vector2Tag, TF, isArray>();
    if (klass == c.vector4)
        return PlainCommand<Vector4Tag, TF, isArray>();
    if (klass == c.rect)
        return PlainCommand<RectTag, TF, isArray>();
    if (klass == c.quaternion)
        return PlainCommand<QuaternionTag, TF, isArray>();
    if (klass == c.matrix4x4)
        return PlainCommand<Matrix4x4Tag, TF, isArray>();
    if (klass == c.bounds)
        return PlainCommand<AABBTag, TF, isArray>();
    if (klass == c.color)
        return PlainCommand<ColorTag, TF, isArray>();
    if (klass == c.color32)
        return PlainCommand<Color32Tag, TF, isArray>();
    if (klass == c.layerMask)
        return PlainCommand<BitField, TF, isArray>();
    return nullptr;
}

template <class TF, bool isArray = false> SerializationCommandFunction NumberCommand(int typeCode)
{
    switch (typeCode)
    {
    case kTypeBoolean:
    case kTypeU1:
        return SmallCommand<UInt8, TF, isArray>();
    case kTypeChar:
    case kTypeU2:
        return SmallCommand<UInt16, TF, isArray>();
    case kTypeI1:
        return SmallCommand<SInt8, TF, isArray>();
    case kTypeI2:
        return SmallCommand<SInt16, TF, isArray>();
    case kTypeI4:
        return PlainCommand<SInt32, TF, isArray>();
    case kTypeU4:
        return PlainCommand<UInt32, TF, isArray>();
    case kTypeI8:
        return PlainCommand<SInt64, TF, isArray>();
    case kTypeU8:
        return PlainCommand<UInt64, TF, isArray>();
    case kTypeR4:
        return PlainCommand<float, TF, isArray>();
    case kTypeR8:
        return PlainCommand<double, TF, isArray>();
    case kTypeString:
        if constexpr (isArray)
            return &Transfer_ArrayOf<Converter_String, TF>;
        else
            return &Transfer_String<TF>;
    default:
        return nullptr;
    }
}

template <class TF>
void EmitSerializationCommandsForLinearCollectionOfManagedObjectsField(
    const TransferField_Info& field, MonoClass* elementClass, SerializationCommand& command,
    SerializationCommandQueueBuilder& builder)
{
    if (!CanTransferTypeAsNestedObject(elementClass))
        return;
    // A builder of its own: the depth message may appear once more for each such collection.
    SerializationCommandQueueBuilder nested;
    const BuildSerializationCommandQueueArgs request = {elementClass, field.m_CommonClasses,
                                                        field.m_Depth + 1, field.m_Signature};
    BuildSerializationCommandQueueFor<TF>(request, nested, false);
    if (field.m_Signature.m_ReferencesOnly != 0 && nested.m_Commands.empty())
        return;
    command.m_Arguments.m_ElementCallback = &Transfer_ManagedObject_ArrayElement<TF>;
    command.m_Arguments.m_NestedCommandCount = (int32_t)nested.m_Commands.size();
    command.m_Arguments.m_ElementTypeName = scripting_class_get_name(elementClass);
    builder.Add(command);
    builder.Add(nested.m_Commands);
}

// The element command of a collection's element class, chosen as for a single field; null for
// nested objects and for kinds without an element form.
template <class TF>
SerializationCommandFunction ElementCommandForCollection(MonoClass* elementClass, int elementCode,
                                                         const CommonScriptingClasses& common, bool& nested)
{
    nested = false;
    if (SerializationCommandFunction number = NumberCommand<TF, true>(elementCode))
        return number;
    if (elementCode != kTypeValueType && elementCode != kTypeClass)
        return nullptr;
    if (SerializationCommandFunction value = ValueCommandForClass<TF, true>(elementClass, common))
        return value;
    if (scripting_class_is_enum(elementClass))
    {
        const int baseCode = EnumBaseTypeCode(elementClass);
        if (baseCode == kTypeI4)
            return &Transfer_ArrayOf<Converter_Primitive<SInt32>, TF>;
        if (baseCode == kTypeU1)
            return &Transfer_ArrayOf<Converter_Primitive<UInt8>, TF>;
        nested = true;
        return nullptr;
    }
    if (SerializationCommandFunction native = NativeClassCommand<TF, true>(elementClass, common))
        return native;
    if (elementCode == kTypeClass && common.orvexEngineObject != nullptr &&
        scripting_class_is_subclass_of(elementClass, common.orvexEngineObject))
        return &Transfer_ArrayOf<Converter_OrvexEngineObject, TF>;
    nested = true;
    return nullptr;
}

template <class TF>
void EmitSerializationCommandsForLinearCollectionField(const TransferField_Info& field,
                                                       SerializationCommandQueueBuilder& builder)
{
    MonoClass* elementClass = CollectionElementClass(field.m_Field);
    if (elementClass == nullptr)
        return;
    const int elementCode = scripting_type_get_type(scripting_class_get_type(elementClass));
    const int extra = elementCode == kTypeBoolean ? kBoolMetaFlag
                      : elementCode == kTypeChar  ? kCharMetaFlag
                                                  : 0;
    SerializationCommand command = MakeFieldCommand(field, &TransferField_LinearCollection<TF>, extra);
    command.m_Arguments.m_FieldInfo.m_Class = elementClass;
    command.m_Arguments.m_TypeCode = elementCode;
    bool nested = false;
    const SerializationCommandFunction element =
        ElementCommandForCollection<TF>(elementClass, elementCode, *field.m_CommonClasses, nested);
    if (element != nullptr)
    {
        // Only reference and style elements can reach object references.
        if (field.m_Signature.m_ReferencesOnly != 0 &&
            element != &Transfer_ArrayOf<Converter_OrvexEngineObject, TF> &&
            element != &Transfer_ArrayOf<Converter_SimpleNativeClass<GUIStyle>, TF>)
            return;
        command.m_Arguments.m_ElementCallback = element;
        builder.Add(command);
        return;
    }
    if (!nested)
        return;
    if (scripting_class_is_enum(elementClass))
        ErrorString(Scripting::ErrorMessageForUnsupportedEnumField(field.m_Field));
    EmitSerializationCommandsForLinearCollectionOfManagedObjectsField<TF>(field, elementClass, command,
                                                                          builder);
}

template <class TF>
void EmitSerializationCommandsForField(TransferField_Info& field, SerializationCommandQueueBuilder& builder)
{
    const CommonScriptingClasses& common = *field.m_CommonClasses;
    const bool referencesOnly = field.m_Signature.m_ReferencesOnly != 0;
    MonoClass* klass = field.m_FieldClass;
    if (field.m_TypeCode == kTypeSZArray || IsGenericList(klass))
    {
        EmitSerializationCommandsForLinearCollectionField<TF>(field, builder);
        return;
    }
    if (SerializationCommandFunction number = NumberCommand<TF>(field.m_TypeCode))
    {
        if (!referencesOnly)
        {
            const int extra = field.m_TypeCode == kTypeBoolean ? kBoolMetaFlag
                              : field.m_TypeCode == kTypeChar  ? kCharMetaFlag
                                                               : 0;
            builder.Add(MakeFieldCommand(field, number, extra));
        }
        return;
    }
    if (SerializationCommandFunction value = ValueCommandForClass<TF>(klass, common))
    {
        if (!referencesOnly)
            builder.Add(MakeFieldCommand(field, value, 0));
        return;
    }
    if (klass != nullptr && scripting_class_is_enum(klass))
    {
        const int baseCode = EnumBaseTypeCode(klass);
        if (baseCode == kTypeI4 || baseCode == kTypeU1)
        {
            if (!referencesOnly)
                builder.Add(MakeFieldCommand(field,
                                             baseCode == kTypeI4 ? &Transfer_Builtin<SInt32, TF>
                                                                 : &Transfer_Builtin_Align<UInt8, TF>,
                                             0));
            return;
        }
        ErrorString(Scripting::ErrorMessageForUnsupportedEnumField(field.m_Field));
    }
    else if (SerializationCommandFunction native = NativeClassCommand<TF, false>(klass, common))
    {
        // Of the native classes only styles hold references.
        if (!referencesOnly || klass == common.guiStyle)
            builder.Add(MakeFieldCommand(field, native, 0));
        return;
    }
    else if (field.m_TypeCode == kTypeClass && common.orvexEngineObject != nullptr &&
             scripting_class_is_subclass_of(klass, common.orvexEngineObject))
    {
        builder.Add(MakeFieldCommand(field, &Transfer_OrvexEngineObject<TF>, 0));
        return;
    }
    if (field.m_TypeCode == kTypeValueType || field.m_TypeCode == kTypeClass)
        EmitSerializationCommandsForManagedObjectField<TF>(field, builder);
}

// The most-derived implementation of a callback method, through a throw-away instance.
ScriptingMethodMono ResolveCallback(MonoClass* klass, ScriptingMethodMono method)
{
    if (method.method == nullptr)
        return ScriptingMethodMono();
    MonoObject* instance = scripting_object_new(klass);
    return instance ? scripting_object_get_virtual_method(instance, method) : ScriptingMethodMono();
}

template <class TF>
void BuildSerializationCommandQueueFor(const BuildSerializationCommandQueueArgs& request,
                                       SerializationCommandQueueBuilder& builder, bool baseClass)
{
    const CommonScriptingClasses& common = *request.m_CommonClasses;
    const bool receivesCallbacks =
        !baseClass && common.iSerializationCallbackReceiver != nullptr &&
        scripting_class_is_subclass_of(request.m_Class, common.iSerializationCallbackReceiver);
    if (receivesCallbacks)
    {
        const ScriptingMethodMono before = ResolveCallback(request.m_Class, common.onBeforeSerialize);
        if (before.method != nullptr)
            builder.Add(MakeCallbackCommand(&InvokeMethod<TF>, before, true));
    }

    MonoClass* parent = scripting_class_get_parent(request.m_Class);
    if (parent != nullptr && parent != common.vudiDoverezor && parent != common.scriptableObject &&
        parent != common.systemObject)
    {
        BuildSerializationCommandQueueArgs parentRequest = request;
        parentRequest.m_Class = parent;
        BuildSerializationCommandQueueFor<TF>(parentRequest, builder, true);
    }

    std::vector<MonoClassField*> fields;
    scripting_class_get_fields(request.m_Class, fields);
    for (MonoClassField* monoField : fields)
    {
        TransferField_Info field;
        field.m_Field = monoField;
        field.m_FieldType = scripting_field_get_type(monoField);
        field.m_FieldClass = field.m_FieldType ? scripting_class_from_type(field.m_FieldType) : nullptr;
        field.m_TypeCode = field.m_FieldType ? scripting_type_get_type(field.m_FieldType) : 0;
        field.m_Attributes = (int32_t)scripting_field_get_flags(monoField);
        field.m_Name = scripting_field_get_name(monoField);
        field.m_Signature = request.m_Signature;
        field.m_MetaFlags = 0;
        field.m_Depth = request.m_Depth;
        field.m_CommonClasses = request.m_CommonClasses;
        if (ShouldTransferField(builder, request.m_Class, request.m_Depth, field, common))
            EmitSerializationCommandsForField<TF>(field, builder);
    }

    if (receivesCallbacks)
    {
        const ScriptingMethodMono after = ResolveCallback(request.m_Class, common.onAfterDeserialize);
        if (after.method != nullptr)
            builder.Add(MakeCallbackCommand(&InvokeMethod<TF>, after, false));
    }
}

// ---- Streamed queues as steps

// The single-value commands whose streamed form the steps move inline: each step kind runs
// exactly its command's move, without the call and the per-command loads of its arguments.
#define ORVEX_PLAIN_STEP_TYPES(X)                                                                      \
    X(SInt32) X(UInt32) X(float) X(SInt64) X(UInt64) X(double) X(Vector2Tag) X(Vector3Tag)           \
        X(Vector4Tag) X(RectTag) X(QuaternionTag) X(Matrix4x4Tag) X(AABBTag) X(ColorTag) X(Color32Tag) \
            X(BitField)
#define ORVEX_SMALL_STEP_TYPES(X) X(UInt8) X(SInt8) X(UInt16) X(SInt16)

// Bytes of a plain value that streams as a straight copy of its memory (native order); 0 for the
// values with a form of their own (a matrix's order, bounds, colour words, bit fields).
template <class T> constexpr size_t kStraightBytes = 0;
template <> constexpr size_t kStraightBytes<SInt32> = 4;
template <> constexpr size_t kStraightBytes<UInt32> = 4;
template <> constexpr size_t kStraightBytes<float> = 4;
template <> constexpr size_t kStraightBytes<SInt64> = 8;
template <> constexpr size_t kStraightBytes<UInt64> = 8;
template <> constexpr size_t kStraightBytes<double> = 8;
template <> constexpr size_t kStraightBytes<Vector2Tag> = 8;
template <> constexpr size_t kStraightBytes<Vector3Tag> = 12;
template <> constexpr size_t kStraightBytes<Vector4Tag> = 16;
template <> constexpr size_t kStraightBytes<RectTag> = 16;
template <> constexpr size_t kStraightBytes<QuaternionTag> = 16;
template <> constexpr size_t kStraightBytes<ColorTag> = 16;

// Straight values next to each other both in memory and in the stream are one step of up to
// kMaxStraightBytes; the step's m_IsObject then marks, bit i, that a value starts at its word i.
const int kMaxStraightBytes = 32;

enum StreamedStepKind : uint8_t
{
    kStepCommand,
    kStepString,
    kStepReference,
    kStepStraight4, // ... kStepStraight32: 4 to 32 bytes, a kind per word count
    kStepStraight32 = kStepStraight4 + kMaxStraightBytes / 4 - 1,
#define ORVEX_STEP_KIND(T) kStepPlain_##T,
    ORVEX_PLAIN_STEP_TYPES(ORVEX_STEP_KIND)
#undef ORVEX_STEP_KIND
#define ORVEX_STEP_KIND(T) kStepSmall_##T,
        ORVEX_SMALL_STEP_TYPES(ORVEX_STEP_KIND)
#undef ORVEX_STEP_KIND
    kStepEnd, // closes a queue's steps
    kStepKindCount
};
// The small numbers' kinds run from here to kStepEnd.
const uint8_t kStepFirstSmall = kStepEnd - 4;
static_assert(kStepFirstSmall == kStepSmall_UInt8, "four small kinds, last before the end step");

// The most stream bytes one run's head checks for: well inside a reader's or writer's block.
const int kMaxRunBytes = 64;

// The kind of a command's step; bytes receives a straight value's size (0 for any other).
template <class TF> StreamedStepKind StepKindOf(SerializationCommandFunction callback, size_t& bytes)
{
    bytes = 0;
#define ORVEX_STEP_MATCH(T)                                                                            \
    if (callback == &Transfer_Builtin<T, TF>)                                                          \
    {                                                                                                  \
        bytes = kStraightBytes<T>;                                                                     \
        return kStepPlain_##T;                                                                         \
    }
    ORVEX_PLAIN_STEP_TYPES(ORVEX_STEP_MATCH)
#undef ORVEX_STEP_MATCH
#define ORVEX_STEP_MATCH(T)                                                                            \
    if (callback == &Transfer_Builtin_Align<T, TF>)                                                    \
        return kStepSmall_##T;
    ORVEX_SMALL_STEP_TYPES(ORVEX_STEP_MATCH)
#undef ORVEX_STEP_MATCH
    if (callback == &Transfer_String<TF>)
        return kStepString;
    if (callback == &Transfer_OrvexEngineObject<TF>)
        return kStepReference;
    return kStepCommand;
}

// The steps of commands [first, end) whose instance data lies at dataOffset from the object (the
// object itself when isObject); a struct held in place contributes its fields' steps inline, as
// its command would run its nested commands against that data.
template <class TF>
void AddStreamedSteps(const SerializationCommandArray& commands, size_t first, size_t end, int dataOffset,
                      bool isObject, MonoClass* klass, dynamic_array<StreamedStep>& steps)
{
    for (size_t i = first; i < end;)
    {
        const SerializationCommand& command = commands[i];
        const StaticTransferFieldInfo& field = command.m_Arguments.m_FieldInfo;
        const size_t next = i + 1 + (size_t)command.m_Arguments.m_NestedCommandCount;
        const int at = dataOffset + field.m_Offset - (isObject ? 0 : (int)kMonoObjectHeaderSize);
        size_t bytes = 0;
        const StreamedStepKind kind = StepKindOf<TF>(command.m_Callback, bytes);
        StreamedStep* last = steps.empty() ? nullptr : &steps.back();
        const int lastBytes =
            last != nullptr && last->m_Kind >= kStepStraight4 && last->m_Kind <= kStepStraight32
                ? 4 * (last->m_Kind - kStepStraight4 + 1)
                : 0;
        if (bytes != 0 && lastBytes != 0 && last->m_Offset + lastBytes == at &&
            lastBytes + (int)bytes <= kMaxStraightBytes)
        {
            last->m_Kind = (uint8_t)(kStepStraight4 + (lastBytes + bytes) / 4 - 1);
            last->m_IsObject |= (uint8_t)(1u << (lastBytes / 4));
        }
        else if (bytes != 0)
            steps.push_back(
                StreamedStep{(uint8_t)(kStepStraight4 + bytes / 4 - 1), 1, kStepAlone, 0, at, 0, 0, nullptr});
        else if (kind != kStepCommand)
            steps.push_back(StreamedStep{kind, 0, kStepAlone, 0, at, 0, 0, field.m_Class});
        else if (command.m_Callback == &Transfer_ManagedObject<TF> && field.m_FieldTypeCode == kTypeValueType &&
                 next <= end)
            AddStreamedSteps<TF>(commands, i + 1, next, at, false, field.m_FieldClass, steps);
        else
            steps.push_back(
                StreamedStep{kStepCommand, (uint8_t)isObject, kStepAlone, 0, dataOffset, (uint32_t)i, 0, klass});
        i = next;
    }
}

// The stream bytes a step moves from a 4-aligned position: fixed for straight values, small
// numbers with their padding and references; 0 for the steps whose size the data decides.
int FixedStreamBytes(uint8_t kind)
{
    if (kind >= kStepStraight4 && kind <= kStepStraight32)
        return 4 * (kind - kStepStraight4 + 1);
    if (kind >= kStepFirstSmall && kind < kStepEnd)
        return 4;
    if (kind == kStepReference)
        return 12;
    return 0;
}

// Steps of a fixed stream size next to each other, up to kMaxRunBytes, become runs: the head's one
// check of the position and the block stands for the checks of every step in the run.
void MarkStepRuns(dynamic_array<StreamedStep>& steps)
{
    for (size_t first = 0; first < steps.size();)
    {
        size_t next = first;
        int bytes = 0;
        while (next < steps.size())
        {
            const int stepBytes = FixedStreamBytes(steps[next].m_Kind);
            if (stepBytes == 0 || bytes + stepBytes > kMaxRunBytes)
                break;
            bytes += stepBytes;
            ++next;
        }
        if (next - first >= 2)
        {
            steps[first].m_RunRole = kStepRunHead;
            steps[first].m_RunSteps = (uint8_t)(next - first);
            steps[first].m_RunBytes = (uint16_t)bytes;
            for (size_t i = first + 1; i < next; ++i)
                steps[i].m_RunRole = kStepInRun;
        }
        first = next > first ? next : first + 1;
    }
}

template <class TF> void BuildStreamedSteps(const SerializationCommandArray& commands, dynamic_array<StreamedStep>& steps)
{
    if constexpr (std::is_same<TF, StreamedBinaryRead<false>>::value || kIsStreamedWrite<TF>)
    {
        AddStreamedSteps<TF>(commands, 0, commands.size(), 0, true, nullptr, steps);
        if (!steps.empty())
        {
            MarkStepRuns(steps);
            steps.push_back(StreamedStep{kStepEnd, 0, kStepAlone, 0, 0, 0, 0, nullptr});
        }
    }
}

template <class TF> auto& StreamCacheOf(TF& transfer)
{
    if constexpr (kIsStreamedWrite<TF>)
        return transfer.GetCachedWriter();
    else
        return transfer.GetCachedReader();
}

// A straight step across a block end: value by value, each as its own command moves it (a value
// the stream cannot hold reads as zeros, the values before it as stored).
template <class Cache> __attribute__((noinline)) void MoveStraightValues(char* at, size_t bytes, unsigned starts, Cache& cache)
{
    for (size_t from = 0; from < bytes;)
    {
        size_t to = from + 4;
        while (to < bytes && (starts & (1u << (to / 4))) == 0)
            to += 4;
        if constexpr (std::is_same<Cache, CachedWriter>::value)
            cache.Write(at + from, to - from);
        else
            cache.Read(at + from, to - from);
        from = to;
    }
}

// Runs a queue's steps against the object of info, in the queue's order; a command step runs its
// command with the cursor past it, so it takes its nested commands as in the command loop. Values
// inside the served block move through a cursor held in a register; the reader or writer gets it
// back before anything else touches the stream (a block end, a string, a reference, a command).
// GCC would merge the steps' jumps back into one shared dispatch (common subexpressions and
// cross-jumping): kept apart here, where they are the point.
#if defined(__GNUC__) && !defined(__clang__)
#define ORVEX_SEPARATE_STEP_JUMPS __attribute__((optimize("no-gcse", "no-crossjumping")))
#else
#define ORVEX_SEPARATE_STEP_JUMPS
#endif

// Where FindCommandsInCache puts TF's queue in the record (its build order); -1: never cached.
template <class TF> constexpr int kCachedEntryIndex = -1;
template <> constexpr int kCachedEntryIndex<StreamedBinaryRead<false>> = 0;
template <> constexpr int kCachedEntryIndex<StreamedBinaryWrite<false>> = 1;
template <> constexpr int kCachedEntryIndex<ProxyTransfer> = 2;
template <> constexpr int kCachedEntryIndex<RemapPPtrTransfer> = 3;
template <> constexpr int kCachedEntryIndex<SafeBinaryRead> = 4;

template <class TransferFunction>
void TransferThroughCommands(TransferFunction& transfer, MonoObject* instance, MonoClass* klass,
                             const MonoScriptCache* cache);

// The code addresses of a step kind in the streamed transfer: alone (it checks the stream itself),
// as a run's head, inside a run its head checked, and inside a run whose check failed (checked
// again step by step). Kinds that never join a run have the first only.
struct StreamedStepCode
{
    const void* alone;
    const void* head;
    const void* inRun;
    const void* checked;
};

// A command step: the step's command against its instance, with the cursor past the command so
// that it takes its nested commands as in the command loop. Apart from the steps' frame, which
// most queues run without one.
template <class TF>
__attribute__((noinline)) void RunCommandStep(TF& transfer, const SerializationCommandArray& commands,
                                              const StreamedStep& step, char* data, MonoClass* objectClass)
{
    const SerializationCommand* command = commands.begin() + step.m_Command;
    SerializationCommandRange range = {commands.begin(), command + 1, commands.end()};
    RuntimeSerializationCommandInfo info = {
        GeneralMonoObject{step.m_IsObject != 0, data, step.m_Class != nullptr ? step.m_Class : objectClass},
        &range, &transfer, nullptr};
    command->m_Callback(command->m_Arguments, info);
    Assert(range.m_Next == command + 1 + command->m_Arguments.m_NestedCommandCount);
}

// The streamed read's and write's whole transfer of one object: a published queue runs as its
// steps, in this function's one frame (it runs once per object transferred); anything else goes
// through the commands.
template <class TF>
ORVEX_SEPARATE_STEP_JUMPS void StreamScriptingObject(TF& transfer, MonoObject* instance, MonoClass* objectClass,
                                                     const MonoScriptCache* scriptCache,
                                                     const StreamedStepCode** stepCode = nullptr)
{
    // Every step ends in a jump of its own to the next step's code (each step holds its code's
    // address): one shared dispatch would leave the branch predictor a single site for every kind
    // of step in the queue.
#define ORVEX_ALONE_CODE(L) {&&step##L, nullptr, nullptr, nullptr}
#define ORVEX_RUN_CODE(L) {&&step##L, &&head##L, &&inRun##L, &&checked##L}
    static const StreamedStepCode kStepCode[] = {
        ORVEX_ALONE_CODE(Command), ORVEX_ALONE_CODE(String), ORVEX_RUN_CODE(Reference),
        ORVEX_RUN_CODE(Straight4), ORVEX_RUN_CODE(Straight8), ORVEX_RUN_CODE(Straight12), ORVEX_RUN_CODE(Straight16),
        ORVEX_RUN_CODE(Straight20), ORVEX_RUN_CODE(Straight24), ORVEX_RUN_CODE(Straight28), ORVEX_RUN_CODE(Straight32),
#define ORVEX_STEP_CODE(T) ORVEX_ALONE_CODE(Plain_##T),
        ORVEX_PLAIN_STEP_TYPES(ORVEX_STEP_CODE)
#undef ORVEX_STEP_CODE
#define ORVEX_STEP_CODE(T) ORVEX_RUN_CODE(Small_##T),
            ORVEX_SMALL_STEP_TYPES(ORVEX_STEP_CODE)
#undef ORVEX_STEP_CODE
                {&&stepsDone, nullptr, nullptr, nullptr},
    };
#undef ORVEX_ALONE_CODE
#undef ORVEX_RUN_CODE
    static_assert(sizeof(kStepCode) / sizeof(kStepCode[0]) == kStepKindCount, "code addresses per step kind");
    if (instance == nullptr || objectClass == nullptr)
    {
        // SetStepCode's request: the code addresses, by step kind.
        if (stepCode != nullptr)
            *stepCode = kStepCode;
        return;
    }
    constexpr int index = kCachedEntryIndex<TF>;
    const CachedSerializationData* published =
        scriptCache != nullptr ? scriptCache->serializationCache.load(std::memory_order_acquire) : nullptr;
    const StreamedStep* step = published != nullptr ? published->m_StreamedSteps[index] : nullptr;
    if (step == nullptr)
    {
        TransferThroughCommands(transfer, instance, objectClass, scriptCache);
        return;
    }
    auto& cache = StreamCacheOf(transfer);
    char* const object = reinterpret_cast<char*>(instance);
    UInt8* cursor = cache.GetCursorInBlock();
    const UInt8* end = cache.GetBlockEnd();
    uintptr_t bias = cache.GetPositionBias();
    // The steps of a run still to go one by one after its head's check failed.
    unsigned int runLeft = 0;
    const auto handBack = [&]() __attribute__((always_inline)) { cache.SetCursorInBlock(cursor); };
    const auto takeBack = [&]() __attribute__((always_inline))
    {
        cursor = cache.GetCursorInBlock();
        end = cache.GetBlockEnd();
        bias = cache.GetPositionBias();
    };
    // The steps end in a kStepEnd step. A step's value lies at ORVEX_AT, read where it is needed.
#define ORVEX_AT (object + step->m_Offset)
#define ORVEX_NEXT_STEP()                                                                              \
    do                                                                                                 \
    {                                                                                                  \
        ++step;                                                                                        \
        goto* step->m_Code;                                                                            \
    } while (0)
    // Inside a run whose head's check failed: the run's next step with its checks, then on as usual.
#define ORVEX_NEXT_CHECKED()                                                                           \
    do                                                                                                 \
    {                                                                                                  \
        if (--runLeft != 0)                                                                            \
        {                                                                                              \
            ++step;                                                                                    \
            goto* kStepCode[step->m_Kind].checked;                                                     \
        }                                                                                              \
        ORVEX_NEXT_STEP();                                                                             \
    } while (0)
    // A run's head: from a 4-aligned position with all the run's bytes in the block, every step of
    // the run moves its value unchecked (small numbers take their padding with them); else the run
    // goes step by step, each with its own checks.
    // The head moves its own value in a copy of the unchecked body it falls through to: a jump
    // to the shared one would be a taken branch in every run.
#define ORVEX_RUN_STEPS(L, BODY, ARG, FITS)                                                            \
    step##L : BODY(ARG, FITS, ORVEX_NEXT_STEP);                                                        \
    checked##L : BODY(ARG, FITS, ORVEX_NEXT_CHECKED);                                                  \
    head##L : if (__builtin_expect(                                                                    \
                      (((uintptr_t)cursor + bias) & 3) != 0 || step->m_RunBytes > (size_t)(end - cursor), 0)) \
    {                                                                                                  \
        runLeft = step->m_RunSteps;                                                                    \
        goto checked##L;                                                                               \
    }                                                                                                  \
    BODY(ARG, true, ORVEX_NEXT_STEP);                                                                  \
    inRun##L : BODY(ARG, true, ORVEX_NEXT_STEP);
#define ORVEX_ALIGNED_FITS(N) ((((uintptr_t)cursor + bias) & 3) == 0 && (N) <= (size_t)(end - cursor))
    goto* step->m_Code;
    {
#define ORVEX_STRAIGHT_BODY(N, FITS, NEXT)                                                             \
    {                                                                                                  \
        if (FITS)                                                                                      \
        {                                                                                              \
            if constexpr (kIsStreamedWrite<TF>)                                                        \
                std::memcpy(cursor, ORVEX_AT, N);                                                      \
            else                                                                                       \
                std::memcpy(ORVEX_AT, cursor, N);                                                      \
            cursor += N;                                                                               \
            NEXT();                                                                                    \
        }                                                                                              \
        handBack();                                                                                    \
        MoveStraightValues(ORVEX_AT, N, step->m_IsObject, cache);                                      \
        takeBack();                                                                                    \
        NEXT();                                                                                        \
    }
#define ORVEX_STRAIGHT_STEPS(N)                                                                        \
    ORVEX_RUN_STEPS(Straight##N, ORVEX_STRAIGHT_BODY, N, N <= (size_t)(end - cursor))
        ORVEX_STRAIGHT_STEPS(4)
        ORVEX_STRAIGHT_STEPS(8)
        ORVEX_STRAIGHT_STEPS(12)
        ORVEX_STRAIGHT_STEPS(16)
        ORVEX_STRAIGHT_STEPS(20)
        ORVEX_STRAIGHT_STEPS(24)
        ORVEX_STRAIGHT_STEPS(28)
        ORVEX_STRAIGHT_STEPS(32)
#undef ORVEX_STRAIGHT_STEPS
#undef ORVEX_STRAIGHT_BODY
#define ORVEX_STEP_CASE(T)                                                                             \
    stepPlain_##T:                                                                                     \
        handBack();                                                                                    \
        TransferValue<T>(ORVEX_AT, nullptr, 0, transfer);                                              \
        takeBack();                                                                                    \
        ORVEX_NEXT_STEP();
        ORVEX_PLAIN_STEP_TYPES(ORVEX_STEP_CASE)
#undef ORVEX_STEP_CASE
#define ORVEX_SMALL_BODY(T, FITS, NEXT)                                                                \
    {                                                                                                  \
        if (FITS)                                                                                      \
        {                                                                                              \
            /* The value and its zero padding are one word. */                                         \
            typedef std::make_unsigned<T>::type Unsigned;                                              \
            if constexpr (kIsStreamedWrite<TF>)                                                        \
            {                                                                                          \
                Unsigned value;                                                                        \
                std::memcpy(&value, ORVEX_AT, sizeof(T));                                              \
                const UInt32 word = value;                                                             \
                std::memcpy(cursor, &word, 4);                                                         \
            }                                                                                          \
            else                                                                                       \
            {                                                                                          \
                UInt32 word;                                                                           \
                std::memcpy(&word, cursor, 4);                                                         \
                const Unsigned value = (Unsigned)word;                                                 \
                std::memcpy(ORVEX_AT, &value, sizeof(T));                                              \
            }                                                                                          \
            cursor += 4;                                                                               \
            NEXT();                                                                                    \
        }                                                                                              \
        handBack();                                                                                    \
        StreamSmallAligned<T>(ORVEX_AT, transfer);                                                     \
        takeBack();                                                                                    \
        NEXT();                                                                                        \
    }
#define ORVEX_STEP_CASE(T) ORVEX_RUN_STEPS(Small_##T, ORVEX_SMALL_BODY, T, ORVEX_ALIGNED_FITS(4))
        ORVEX_SMALL_STEP_TYPES(ORVEX_STEP_CASE)
#undef ORVEX_STEP_CASE
#undef ORVEX_SMALL_BODY
    stepString:
        if constexpr (kIsStreamedRead<TF>)
        {
            // Five to eight characters the field already holds, from a 4-aligned position
            // inside the block: the count and the text word are compared where they lie, and
            // nothing is stored (the short form of the string command).
            if (ORVEX_ALIGNED_FITS(12))
            {
                SInt32 count;
                std::memcpy(&count, cursor, sizeof(count));
                MonoString* held = *reinterpret_cast<MonoString**>(ORVEX_AT);
                if (count > 4 && count <= 8 && held != nullptr && ManagedStringLength(held) == (size_t)count)
                {
                    UInt64 word;
                    std::memcpy(&word, cursor + 4, sizeof(word));
                    if (ShortTextEqualsUnits(word, count, ManagedStringUnits(held)))
                    {
                        cursor += 12;
                        ORVEX_NEXT_STEP();
                    }
                }
            }
        }
        else
        {
            // Five to sixteen ASCII characters from a 4-aligned position inside the block, as
            // the string command's short forms write them.
            MonoString* string = *reinterpret_cast<MonoString**>(ORVEX_AT);
            if (ORVEX_ALIGNED_FITS(20) && string != nullptr)
            {
                const size_t length = ManagedStringLength(string);
                const uint16_t* units = ManagedStringUnits(string);
                UInt64 text;
                if (length > 4 && length < 8 && PackShortAsciiUnits(units, length, text))
                {
                    const UInt64 head = (UInt64)(UInt32)length | (text << 32);
                    const UInt32 tail = (UInt32)(text >> 32);
                    std::memcpy(cursor, &head, sizeof(head));
                    std::memcpy(cursor + 8, &tail, sizeof(tail));
                    cursor += 12;
                    ORVEX_NEXT_STEP();
                }
#if defined(__SSE2__)
                if (PutSixteenAsciiString(string, cursor))
                    ORVEX_NEXT_STEP();
#endif
            }
        }
        handBack();
        StreamString(reinterpret_cast<MonoString**>(ORVEX_AT), transfer);
        takeBack();
        ORVEX_NEXT_STEP();
#define ORVEX_REFERENCE_BODY(UNUSED, FITS, NEXT)                                                       \
    {                                                                                                  \
        if constexpr (kIsStreamedWrite<TF>)                                                            \
        {                                                                                              \
            /* Without file-relative mapping: the wrapper's instance ID as m_FileID, 0 as m_PathID. */ \
            if (!transfer.NeedsInstanceIDRemapping() && (FITS))                                        \
            {                                                                                          \
                MonoObject* wrapper = *reinterpret_cast<MonoObject**>(ORVEX_AT);                       \
                SInt32 instanceID = 0;                                                                 \
                if (wrapper != nullptr)                                                                \
                    std::memcpy(&instanceID,                                                           \
                                reinterpret_cast<const char*>(wrapper) +                               \
                                    g_ScriptingObjectLayout.wrapperInstanceID,                         \
                                sizeof(instanceID));                                                   \
                const SInt64 pathID = 0;                                                               \
                std::memcpy(cursor, &instanceID, sizeof(instanceID));                                  \
                std::memcpy(cursor + 4, &pathID, sizeof(pathID));                                      \
                cursor += 12;                                                                          \
                NEXT();                                                                                \
            }                                                                                          \
        }                                                                                              \
        else                                                                                           \
        {                                                                                              \
            /* Without file-relative mapping a re-read of the object the field already holds, of */    \
            /* exactly the field's class, keeps the field as it is. */                                 \
            const int flags = transfer.GetFlags();                                                     \
            if ((flags & kTransferLocalFileReferences) == 0 && (FITS))                                 \
            {                                                                                          \
                SInt32 instanceID;                                                                     \
                std::memcpy(&instanceID, cursor, sizeof(instanceID));                                  \
                MonoObject* held = HeldWrapperOf(*reinterpret_cast<MonoObject**>(ORVEX_AT), instanceID, flags); \
                if (held != nullptr && step->m_Class != nullptr && g_ScriptingObjectLayout.classInVTable && \
                    **reinterpret_cast<MonoClass***>(held) == step->m_Class)                           \
                {                                                                                      \
                    cursor += 12;                                                                      \
                    NEXT();                                                                            \
                }                                                                                      \
            }                                                                                          \
        }                                                                                              \
        handBack();                                                                                    \
        StreamReference(reinterpret_cast<MonoObject**>(ORVEX_AT), step->m_Class, transfer);            \
        takeBack();                                                                                    \
        NEXT();                                                                                        \
    }
        ORVEX_RUN_STEPS(Reference, ORVEX_REFERENCE_BODY, _, 12 <= (size_t)(end - cursor))
#undef ORVEX_REFERENCE_BODY
    stepCommand:
        handBack();
        RunCommandStep(transfer, published->m_Entries[index].m_Commands, *step, ORVEX_AT, objectClass);
        takeBack();
        ORVEX_NEXT_STEP();
    }
#undef ORVEX_ALIGNED_FITS
#undef ORVEX_RUN_STEPS
#undef ORVEX_NEXT_CHECKED
#undef ORVEX_NEXT_STEP
#undef ORVEX_AT
stepsDone:
    handBack();
}

// Gives each step of a built queue its code address in the streamed transfer.
template <class TF> void SetStepCode(dynamic_array<StreamedStep>& steps)
{
    if constexpr (std::is_same<TF, StreamedBinaryRead<false>>::value || kIsStreamedWrite<TF>)
    {
        if (steps.empty())
            return;
        const StreamedStepCode* code = nullptr;
        TF transfer;
        StreamScriptingObject(transfer, nullptr, nullptr, nullptr, &code);
        for (StreamedStep& step : steps)
        {
            const StreamedStepCode& kind = code[step.m_Kind];
            step.m_Code = step.m_RunRole == kStepRunHead ? kind.head
                          : step.m_RunRole == kStepInRun ? kind.inRun
                                                         : kind.alone;
        }
    }
}

#undef ORVEX_SEPARATE_STEP_JUMPS
#undef ORVEX_PLAIN_STEP_TYPES
#undef ORVEX_SMALL_STEP_TYPES

template <class TF> TransferRequestSignature SignatureOf()
{
    return TransferRequestSignature{(uint8_t)TransferKind<TF>::kValue, (uint8_t)(kIsRemap<TF> ? 1 : 0)};
}

// Builds klass's queue for TF into builder; nothing without the scripting manager's classes.
template <class TF> void BuildQueue(MonoClass* klass, SerializationCommandQueueBuilder& builder)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr || klass == nullptr)
        return;
    const BuildSerializationCommandQueueArgs request = {klass, &manager->GetCommonClasses(), 0,
                                                        SignatureOf<TF>()};
    BuildSerializationCommandQueueFor<TF>(request, builder, false);
}

// The first entry whose signature matches, in entry order.
const SerializationCommandArray* LookUpCommands(const CachedSerializationData& data,
                                                const TransferRequestSignature& signature)
{
    for (int i = 0; i < data.m_EntryCount; ++i)
    {
        const CachedSerializationData::Entry& entry = data.m_Entries[i];
        if (entry.m_Signature.m_Kind == signature.m_Kind &&
            entry.m_Signature.m_ReferencesOnly == signature.m_ReferencesOnly)
            return &entry.m_Commands;
    }
    return nullptr;
}

// The look-up of a published record, run once per object transferred: the entry where the build
// order put the queue is tried first. Signatures in a record are distinct, so the result is the
// walk's.
template <class TF> const SerializationCommandArray* LookUpPublishedCommands(const CachedSerializationData& data)
{
    constexpr int index = kCachedEntryIndex<TF>;
    const TransferRequestSignature signature = SignatureOf<TF>();
    if constexpr (index >= 0)
    {
        const CachedSerializationData::Entry& entry = data.m_Entries[index];
        if (index < data.m_EntryCount && entry.m_Signature.m_Kind == signature.m_Kind &&
            entry.m_Signature.m_ReferencesOnly == signature.m_ReferencesOnly)
            return &entry.m_Commands;
    }
    return LookUpCommands(data, signature);
}

template <class TF>
void AddCachedQueue(CachedSerializationData& data, MonoClass* klass, bool& depthLimitReported)
{
    SerializationCommandQueueBuilder builder;
    builder.m_DepthLimitReported = depthLimitReported;
    BuildQueue<TF>(klass, builder);
    CachedSerializationData::Entry& entry = data.m_Entries[data.m_EntryCount];
    entry.m_Signature = SignatureOf<TF>();
    entry.m_Commands.assign(builder.m_Commands.begin(), builder.m_Commands.end());
    BuildStreamedSteps<TF>(entry.m_Commands, entry.m_Steps);
    SetStepCode<TF>(entry.m_Steps);
    constexpr int index = kCachedEntryIndex<TF>;
    if constexpr (index == 0 || index == 1)
        if (data.m_EntryCount == index && !entry.m_Steps.empty())
            data.m_StreamedSteps[index] = entry.m_Steps.begin();
    ++data.m_EntryCount;
    if (builder.m_DepthLimitReported)
        depthLimitReported = true;
}
} // namespace

const SerializationCommandArray* FindCommandsInCache(const MonoScriptCache* cache,
                                                     const TransferRequestSignature& signature,
                                                     bool& depthLimitReported)
{
    if (cache == nullptr)
        return nullptr;
    CachedSerializationData* data = cache->serializationCache.load(std::memory_order_acquire);
    while (data == nullptr)
    {
        CachedSerializationData* built = ORVEX_NEW_ALIGNED(CachedSerializationData, kMemMono, 16)();
        AddCachedQueue<StreamedBinaryRead<false>>(*built, cache->scriptClass, depthLimitReported);
        AddCachedQueue<StreamedBinaryWrite<false>>(*built, cache->scriptClass, depthLimitReported);
        AddCachedQueue<ProxyTransfer>(*built, cache->scriptClass, depthLimitReported);
        AddCachedQueue<RemapPPtrTransfer>(*built, cache->scriptClass, depthLimitReported);
        AddCachedQueue<SafeBinaryRead>(*built, cache->scriptClass, depthLimitReported);
        CachedSerializationData* expected = nullptr;
        if (cache->serializationCache.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
            data = built;
        else
        {
            // Another thread published first: its queues serve.
            DeleteCachedSerializationData(built);
            data = cache->serializationCache.load(std::memory_order_acquire);
        }
    }
    return LookUpCommands(*data, signature);
}

void DeleteCachedSerializationData(CachedSerializationData* data)
{
    if (data == nullptr)
        return;
    ORVEX_DELETE(data, kMemMono);
}

namespace
{
// Every kind but a published streamed queue: looked up or built, then run command by command.
template <class TransferFunction>
__attribute__((noinline)) void TransferThroughCommands(TransferFunction& transfer, MonoObject* instance,
                                                       MonoClass* klass, const MonoScriptCache* cache)
{
    const TransferRequestSignature signature = SignatureOf<TransferFunction>();
    bool depthLimitReported = false;
    RuntimeSerializationCommandInfo info = {GeneralMonoObject{true, instance, klass}, nullptr, &transfer,
                                            nullptr};
    const CachedSerializationData* published =
        cache != nullptr ? cache->serializationCache.load(std::memory_order_acquire) : nullptr;
    const SerializationCommandArray* commands =
        published != nullptr ? LookUpPublishedCommands<TransferFunction>(*published)
                             : FindCommandsInCache(cache, signature, depthLimitReported);
    if (commands != nullptr)
    {
        RunSerializationCommands(commands->begin(), commands->end(), info);
        return;
    }
    // No cache, or an uncached kind: a queue for this call.
    SerializationCommandQueueBuilder temporary;
    BuildQueue<TransferFunction>(klass, temporary);
    RunSerializationCommands(temporary.m_Commands.begin(), temporary.m_Commands.end(), info);
}
} // namespace

template <class TransferFunction>
void TransferScriptingObject(TransferFunction& transfer, MonoObject* instance, MonoClass* klass,
                             const MonoScriptCache* cache)
{
    if constexpr (std::is_same<TransferFunction, StreamedBinaryRead<false>>::value ||
                  kIsStreamedWrite<TransferFunction>)
        StreamScriptingObject(transfer, instance, klass, cache);
    else if (instance != nullptr && klass != nullptr)
        TransferThroughCommands(transfer, instance, klass, cache);
}

template void TransferScriptingObject(StreamedBinaryRead<false>&, MonoObject*, MonoClass*,
                                      const MonoScriptCache*);
template void TransferScriptingObject(StreamedBinaryRead<true>&, MonoObject*, MonoClass*,
                                      const MonoScriptCache*);
template void TransferScriptingObject(StreamedBinaryWrite<false>&, MonoObject*, MonoClass*,
                                      const MonoScriptCache*);
template void TransferScriptingObject(SafeBinaryRead&, MonoObject*, MonoClass*, const MonoScriptCache*);
template void TransferScriptingObject(ProxyTransfer&, MonoObject*, MonoClass*, const MonoScriptCache*);
template void TransferScriptingObject(RemapPPtrTransfer&, MonoObject*, MonoClass*, const MonoScriptCache*);

void RegisterManagedObjectSerialization()
{
    ScriptSerializationHooks& hooks = g_ScriptSerializationHooks;
    hooks.streamedRead = &TransferScriptingObject<StreamedBinaryRead<false>>;
    hooks.streamedReadSwapped = &TransferScriptingObject<StreamedBinaryRead<true>>;
    hooks.streamedWrite = &TransferScriptingObject<StreamedBinaryWrite<false>>;
    hooks.safeRead = &TransferScriptingObject<SafeBinaryRead>;
    hooks.proxy = &TransferScriptingObject<ProxyTransfer>;
    hooks.remap = &TransferScriptingObject<RemapPPtrTransfer>;
    hooks.deleteCachedSerializationData = &DeleteCachedSerializationData;
    InitializeListLayout();
}
