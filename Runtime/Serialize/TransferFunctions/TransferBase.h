#pragma once

// What every transfer kind shares: the instruction and meta flags, the version protocol and the
// SerializeTraits that tell each kind how a C++ type is transferred and what its stored type name
// is. Every serializable class writes one templated Transfer; the kinds instantiate it.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Utilities/CommonString.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Runtime/Utilities/Types.h"

#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

template <class T, size_t Align> class dynamic_array;

// Instruction bits, set for a whole transfer; bits not named here are carried through unchanged.
enum TransferInstructionFlags
{
    kNoTransferInstructionFlags = 0,
    kTransferLocalFileReferences = 0x1, // references go through the file's local identifiers
    kTransferSkipDebugFieldIndex = 0x20,
    kTransferFromSerializedFile = 0x100,
    kTransferSwapBytes = 0x200,
    kTransferForLayoutComparison = 0x2000,
    kTransferSkipObjectLinks = 0x4000, // copying one object's state onto another: no hierarchy links
    kTransferOnLoadingThread = 0x800000,
    kTransferBuiltinResourcesFile = 0x1000000,
    kTransferDependencyWalk = 0x2000000,
};

// Per-field bits, stored in type-tree nodes and handed to the reference remapper's functor.
// Any bits may be combined, also ones without a name here (a fixed type makes every int valid).
enum TransferMetaFlags : int
{
    kNoTransferMetaFlags = 0,
    kHideInEditorMask = 0x1,
    kMetaHierarchyLink = 0x40,
    kMetaDebugField = 0x1000,
    kMetaAlignBytes = 0x4000,     // the stream is aligned to 4 bytes after this field
    kMetaAnyChildAligns = 0x8000, // some descendant aligns: the byte size cannot be summed blindly
    kStrongPPtrMask = 0x10000,
};

#define TRANSFER(x) transfer.Transfer(x, #x)

// The body of a class's VirtualRedirectTransfer: the object's own Transfer, opened as the field
// "Base" by the kinds that build or follow a type tree.
#define ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    if (transfer.BeginObjectTransfer(*this))                                                                 \
    {                                                                                                        \
        Transfer(transfer);                                                                                  \
        transfer.EndObjectTransfer();                                                                        \
    }

// The platform a writer writes for; platform -2 with sub-target 0 is no particular target.
struct BuildTargetSelection
{
    enum
    {
        kNoTargetPlatform = -2
    };
    BuildTargetSelection(int targetPlatform, int targetSubTarget)
        : platform(targetPlatform)
        , subTarget(targetSubTarget)
    {
    }
    static BuildTargetSelection NoTarget() { return BuildTargetSelection(kNoTargetPlatform, 0); }

    SInt32 platform;
    SInt32 subTarget;
};

// Flags and user data, then the defaults of the streamed kinds: no byte swapping, data of the
// current layout (so no version question answers "old"), objects opened without a "Base" field.
class TransferFunctionBase
{
  public:
    explicit TransferFunctionBase(int flags)
        : m_Flags(flags)
        , m_UserData(nullptr)
    {
    }
    int GetFlags() const { return m_Flags; }
    void* GetUserData() const { return m_UserData; }
    void SetUserData(void* userData) { m_UserData = userData; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kTransferLocalFileReferences) != 0; }
    bool IsThreadedLoading() const { return (m_Flags & kTransferOnLoadingThread) != 0; }
    bool SkipsObjectLinks() const { return (m_Flags & kTransferSkipObjectLinks) != 0; }

    void SetVersion(int) {}
    bool IsCurrentVersion() const { return true; }
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }
    // True for transfers that swap the byte order of the values they move.
    bool ConvertEndianess() const { return false; }
    // Only the readers can meet bad data.
    bool HasFailed() const { return false; }
    bool DidReadLastProperty() const { return true; }

    // A class's VirtualRedirectTransfer brackets its Transfer with these: the kinds that build or
    // follow a type tree open the object as the field "Base" of the class's type.
    bool BeginObjectTransfer(const Object& /*object*/) { return true; }
    void EndObjectTransfer() {}

  protected:
    int m_Flags;
    void* m_UserData;
};

// The stored type names of the plain types, all of them common strings.
inline const char* GetBasicTypeString(const bool*)
{
    return Orvex::CommonString::gLiteral_bool;
}
inline const char* GetBasicTypeString(const char*)
{
    return Orvex::CommonString::gLiteral_char;
}
inline const char* GetBasicTypeString(const SInt8*)
{
    return Orvex::CommonString::gLiteral_SInt8;
}
inline const char* GetBasicTypeString(const UInt8*)
{
    return Orvex::CommonString::gLiteral_UInt8;
}
inline const char* GetBasicTypeString(const SInt16*)
{
    return Orvex::CommonString::gLiteral_SInt16;
}
inline const char* GetBasicTypeString(const UInt16*)
{
    return Orvex::CommonString::gLiteral_UInt16;
}
inline const char* GetBasicTypeString(const SInt32*)
{
    return Orvex::CommonString::gLiteral_int;
}
inline const char* GetBasicTypeString(const UInt32*)
{
    return Orvex::CommonString::gLiteral_unsigned_int;
}
inline const char* GetBasicTypeString(const SInt64*)
{
    return Orvex::CommonString::gLiteral_SInt64;
}
inline const char* GetBasicTypeString(const UInt64*)
{
    return Orvex::CommonString::gLiteral_UInt64;
}
inline const char* GetBasicTypeString(const float*)
{
    return Orvex::CommonString::gLiteral_float;
}
inline const char* GetBasicTypeString(const double*)
{
    return Orvex::CommonString::gLiteral_double;
}

// How a value of type T is transferred. kIsBasicType: a plain value moved as its bytes.
// kMightContainPPtr: the reference remapper must walk it.
template <class T, class Enable = void> struct SerializeTraits
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = true;
    static const int kByteSize = -1;
    static const char* GetTypeString() { return T::GetTypeString(); }
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <class T> struct SerializeTraits<T, typename std::enable_if<std::is_arithmetic<T>::value>::type>
{
    static const bool kIsBasicType = true;
    static const bool kMightContainPPtr = false;
    static const int kByteSize = (int)sizeof(T);
    static const char* GetTypeString() { return GetBasicTypeString((const T*)nullptr); }
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

// Enumerations are stored as "int".
template <class T> struct SerializeTraits<T, typename std::enable_if<std::is_enum<T>::value>::type>
{
    static const bool kIsBasicType = true;
    static const bool kMightContainPPtr = false;
    static const int kByteSize = 4;
    static const char* GetTypeString() { return Orvex::CommonString::gLiteral_int; }
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        SInt32 value = (SInt32)data;
        transfer.TransferBasicData(value);
        data = (T)value;
    }
};

template <class First, class Second> struct SerializeTraits<std::pair<First, Second>>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr =
        SerializeTraits<First>::kMightContainPPtr || SerializeTraits<Second>::kMightContainPPtr;
    static const char* GetTypeString() { return Orvex::CommonString::gLiteral_pair; }
    template <class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// "PPtr<Class>" for a reference to Class, built once per referenced class.
const char* MakePPtrTypeString(const char* className);

// "PPtr<T>": "m_FileID" (int) then "m_PathID" (SInt64), 12 bytes with no padding.
template <class T> struct SerializeTraits<PPtr<T>>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = true;
    static const char* GetTypeString()
    {
        static const char* const s_TypeString = MakePPtrTypeString(T::GetClassStringStatic());
        return s_TypeString;
    }
    template <class TransferFunction> static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};

// "string": int32 length, the characters, then alignment to 4 bytes.
template <> struct SerializeTraits<std::string>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = false;
    static const char* GetTypeString() { return Orvex::CommonString::gLiteral_string; }
    template <class TransferFunction> static void Transfer(std::string& data, TransferFunction& transfer)
    {
        transfer.TransferString(data);
    }
};

// A ConstantString is stored as a "string"; text read back is held under the string label.
template <> struct SerializeTraits<ConstantString>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = false;
    static const char* GetTypeString() { return Orvex::CommonString::gLiteral_string; }
    template <class TransferFunction> static void Transfer(ConstantString& data, TransferFunction& transfer)
    {
        std::string text(data.c_str() ? data.c_str() : "");
        transfer.TransferString(text);
        if (transfer.IsReading())
            data.assign(text.c_str(), kMemString);
    }
};

// Sequences: "vector" holding "Array" ("size", "data").
template <class T, class Allocator> struct SerializeTraits<std::vector<T, Allocator>>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = SerializeTraits<T>::kMightContainPPtr;
    static const char* GetTypeString() { return Orvex::CommonString::gLiteral_vector; }
    template <class TransferFunction>
    static void Transfer(std::vector<T, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

template <class T, size_t Align> struct SerializeTraits<dynamic_array<T, Align>>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = SerializeTraits<T>::kMightContainPPtr;
    static const char* GetTypeString() { return Orvex::CommonString::gLiteral_vector; }
    template <class TransferFunction>
    static void Transfer(dynamic_array<T, Align>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

// Maps: "map" holding "Array" of "pair" ("first", "second"); sets: "set" holding "Array".
template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr =
        SerializeTraits<Key>::kMightContainPPtr || SerializeTraits<Value>::kMightContainPPtr;
    static const char* GetTypeString() { return Orvex::CommonString::gLiteral_map; }
    template <class TransferFunction>
    static void Transfer(std::map<Key, Value, Compare, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

// A multimap is stored as a map: its pairs in key order, equal keys in insertion order.
template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr =
        SerializeTraits<Key>::kMightContainPPtr || SerializeTraits<Value>::kMightContainPPtr;
    static const char* GetTypeString() { return Orvex::CommonString::gLiteral_map; }
    template <class TransferFunction>
    static void Transfer(std::multimap<Key, Value, Compare, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

template <class Key, class Compare, class Allocator> struct SerializeTraits<std::set<Key, Compare, Allocator>>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = SerializeTraits<Key>::kMightContainPPtr;
    static const char* GetTypeString() { return Orvex::CommonString::gLiteral_set; }
    template <class TransferFunction>
    static void Transfer(std::set<Key, Compare, Allocator>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

// The engine's sorted vectors: a vector_map is stored as a "map" of pairs and a vector_set as a
// "set", both read back in stored order.
template <class Key, class Value> class vector_map;
template <class T> class vector_set;
template <class Key, class Value> struct SerializeTraits<vector_map<Key, Value>>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr =
        SerializeTraits<Key>::kMightContainPPtr || SerializeTraits<Value>::kMightContainPPtr;
    static const char* GetTypeString() { return Orvex::CommonString::gLiteral_map; }
    template <class TransferFunction>
    static void Transfer(vector_map<Key, Value>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};
template <class T> struct SerializeTraits<vector_set<T>>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = SerializeTraits<T>::kMightContainPPtr;
    static const char* GetTypeString() { return Orvex::CommonString::gLiteral_set; }
    template <class TransferFunction> static void Transfer(vector_set<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleMap(data);
    }
};

// The element type a container's "data" nodes describe; a map's elements are mutable pairs.
template <class Container> struct ContainerElement
{
    typedef typename Container::value_type Type;
};
template <class Key, class Value, class Compare, class Allocator>
struct ContainerElement<std::map<Key, Value, Compare, Allocator>>
{
    typedef std::pair<Key, Value> Type;
};
template <class Key, class Value, class Compare, class Allocator>
struct ContainerElement<std::multimap<Key, Value, Compare, Allocator>>
{
    typedef std::pair<Key, Value> Type;
};

template <class Container> struct IsDynamicArray
{
    static const bool value = false;
};
template <class T, size_t Align> struct IsDynamicArray<dynamic_array<T, Align>>
{
    static const bool value = true;
};

// Contiguous containers of plain values move as one block of bytes.
// The fewest bytes one stored element of a non-basic array takes, which the streamed readers
// check an element count against before they size the container; 1 unless a type says more.
template <class T> struct StoredElementMinimumSize
{
    static const size_t value = 1;
};

template <class Container> struct IsContiguousBasicArray
{
    static const bool value = false;
};
template <class T> struct IsContiguousBasicArray<std::vector<T>>
{
    static const bool value = std::is_arithmetic<T>::value && !std::is_same<T, bool>::value;
};
// Not bool: stored bytes other than 0 and 1 must be read one by one.
template <class T, size_t Align> struct IsContiguousBasicArray<dynamic_array<T, Align>>
{
    static const bool value = std::is_arithmetic<T>::value && !std::is_same<T, bool>::value;
};
// A reader that overwrites every element (a short read zero-fills) needs no initialised
// storage: a dynamic_array skips the clearing pass over buffers that can be megabytes.
template <class Container> inline void ResizeForOverwrite(Container& data, size_t count)
{
    data.resize(count);
}
template <class T, size_t Align> inline void ResizeForOverwrite(dynamic_array<T, Align>& data, size_t count)
{
    data.resize_uninitialized(count);
}
