#pragma once

// Stand-in for the transfer functions of the serialization layer, just enough to write and read
// the stored layouts of the object model in memory; the real transfer functions replace it here.

#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/ConstantString.h"
#include "Runtime/Utilities/Types.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

template <class T, size_t Align> class dynamic_array;

// Instruction bits, set for a whole transfer.
enum TransferInstructionFlags
{
    kNoTransferInstructionFlags = 0,
    kTransferLocalFileReferences = 0x1, // references go through the file's local identifiers
    kTransferFromSerializedFile = 0x100,
    kTransferSwapBytes = 0x200,
    kTransferSkipObjectLinks = 0x4000, // copying one object's state onto another: no hierarchy links
    kTransferOnLoadingThread = 0x800000,
};

// Per-field bits, passed with each field for the type tree.
enum TransferMetaFlags
{
    kNoTransferMetaFlags = 0,
    kHideInEditorMask = 0x1,
    kMetaHierarchyLink = 0x40,
    kMetaDebugField = 0x1000,
    kMetaAlignBytes = 0x4000,
    kMetaAnyChildAligns = 0x8000,
    kStrongPPtrMask = 0x10000,
};

#define TRANSFER(x) transfer.Transfer(x, #x)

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

    int platform;
    int subTarget;
};

// What every transfer function shares: its instruction flags and the version queries, which
// streamed data (always of the current layout) answers with "not old".
class TransferFunctionBase
{
  public:
    explicit TransferFunctionBase(int flags)
        : m_Flags(flags)
    {
    }
    int GetFlags() const { return m_Flags; }
    bool NeedsInstanceIDRemapping() const { return (m_Flags & kTransferLocalFileReferences) != 0; }
    bool IsThreadedLoading() const { return (m_Flags & kTransferOnLoadingThread) != 0; }
    bool SkipsObjectLinks() const { return (m_Flags & kTransferSkipObjectLinks) != 0; }
    void SetVersion(int) {}
    // True for transfers that swap the byte order of the values they move.
    bool ConvertEndianess() const { return false; }
    bool IsOldVersion(int) const { return false; }
    bool IsVersionSmallerOrEqual(int) const { return false; }

  protected:
    int m_Flags;
};

// How a value of type T is transferred: numbers as raw bytes, classes through their Transfer.
template <class T, class Enable = void> struct SerializeTraits
{
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

template <class T> struct SerializeTraits<T, typename std::enable_if<std::is_arithmetic<T>::value>::type>
{
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

template <class T> struct SerializeTraits<T, typename std::enable_if<std::is_enum<T>::value>::type>
{
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        SInt32 value = (SInt32)data;
        transfer.TransferBasicData(value);
        data = (T)value;
    }
};

template <class First, class Second> struct SerializeTraits<std::pair<First, Second>>
{
    template <class TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// "PPtr<T>": "m_FileID" (int) then "m_PathID" (SInt64), 12 bytes with no padding.
template <class T> struct SerializeTraits<PPtr<T>>
{
    template <class TransferFunction> static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        transfer.TransferPPtr(data);
    }
};

// "string": int32 length, the characters, then alignment to 4 bytes.
template <> struct SerializeTraits<std::string>
{
    template <class TransferFunction> static void Transfer(std::string& data, TransferFunction& transfer)
    {
        transfer.TransferString(data);
    }
};

// A ConstantString is stored as a "string"; text read back is held under the string label.
template <> struct SerializeTraits<ConstantString>
{
    template <class TransferFunction> static void Transfer(ConstantString& data, TransferFunction& transfer)
    {
        std::string text(data.c_str() ? data.c_str() : "");
        transfer.TransferString(text);
        if (transfer.IsReading())
            data.assign(text.c_str(), kMemString);
    }
};

template <class T> struct SerializeTraits<std::vector<T>>
{
    template <class TransferFunction> static void Transfer(std::vector<T>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

template <class T, size_t Align> struct SerializeTraits<dynamic_array<T, Align>>
{
    template <class TransferFunction>
    static void Transfer(dynamic_array<T, Align>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};
