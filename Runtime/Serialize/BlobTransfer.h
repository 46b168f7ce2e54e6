#pragma once

// How the streamed, type-tree and type-building kinds transfer the members of a blob: an array
// behind an OffsetPtr as a "vector" of its elements, a fixed array as a "staticvector" and a single
// record behind an OffsetPtr as "OffsetPtr" with one child "data". Records and arrays that are
// missing are made in the transfer's user allocator (a kinetra::memory::Allocator), by the writer
// too, so that a written blob never holds a null record. The blob layouts (BlobWrite, BlobSize)
// have their own forms of these members.

#include "Runtime/Serialize/OffsetPtr.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"

#include <type_traits>

template <class TransferFunction> struct IsStreamedBinaryRead
{
    static const bool value = false;
};
template <bool kSwap> struct IsStreamedBinaryRead<StreamedBinaryRead<kSwap>>
{
    static const bool value = true;
};

template <class T> struct IsContiguousBasicArray<OffsetPtrArrayTransfer<T>>
{
    static const bool value = std::is_arithmetic<T>::value && !std::is_same<T, bool>::value;
};
template <class T, size_t N> struct IsContiguousBasicArray<StaticArrayTransfer<T, N>>
{
    static const bool value = std::is_arithmetic<T>::value && !std::is_same<T, bool>::value;
};

template <class T> struct SerializeTraits<OffsetPtrArrayTransfer<T>>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = false;
    static const int kByteSize = -1;
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction> static void Transfer(OffsetPtrArrayTransfer<T>& data, TransferFunction& transfer)
    {
        if (data.m_Allocator == nullptr)
            data.m_Allocator = static_cast<kinetra::memory::Allocator*>(transfer.GetUserData());
        transfer.TransferSTLStyleArray(data);
    }
};

template <class T, size_t N> struct SerializeTraits<StaticArrayTransfer<T, N>>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = false;
    static const int kByteSize = -1;
    static const char* GetTypeString() { return "staticvector"; }
    template <class TransferFunction> static void Transfer(StaticArrayTransfer<T, N>& data, TransferFunction& transfer)
    {
        if constexpr (IsStreamedBinaryRead<TransferFunction>::value)
            ReadStreamed(data, transfer);
        else
            transfer.TransferSTLStyleArray(data);
    }

  private:
    // The first min(count, N) stored elements, then the surplus skipped; a count the bytes left
    // cannot hold fails the read.
    template <class TransferFunction> static void ReadStreamed(StaticArrayTransfer<T, N>& data, TransferFunction& transfer)
    {
        CachedReader& reader = transfer.GetCachedReader();
        SInt32 count = 0;
        transfer.TransferBasicData(count);
        if (transfer.HasFailed())
            return;
        const size_t elementSize = std::is_arithmetic<T>::value ? sizeof(T) : StoredElementMinimumSize<T>::value;
        if (count < 0 || (UInt64)count * elementSize > reader.GetBytesLeft())
        {
            reader.SetCorrupted();
            return;
        }
        data.resize((size_t)count);
        if constexpr (IsContiguousBasicArray<StaticArrayTransfer<T, N>>::value)
        {
            if (data.size() > 0)
                transfer.ReadDirect(data.m_Data, data.size() * sizeof(T));
            if (transfer.ConvertEndianess())
                for (size_t i = 0; i < data.size(); ++i)
                    SwapEndianBytes(&data.m_Data[i], sizeof(T));
        }
        else
        {
            for (size_t i = 0; i < data.size() && !transfer.HasFailed(); ++i)
                transfer.Transfer(data.m_Data[i], "data");
        }
        if ((size_t)count > data.size())
            reader.Skip(((size_t)count - data.size()) * elementSize);
    }
};

// A null record is made first: default-constructed in the user allocator. A reader that gets no
// memory for it fails.
template <class T> struct SerializeTraits<OffsetPtr<T>>
{
    static const bool kIsBasicType = false;
    static const bool kMightContainPPtr = false;
    static const int kByteSize = -1;
    static const char* GetTypeString() { return "OffsetPtr"; }
    template <class TransferFunction> static void Transfer(OffsetPtr<T>& data, TransferFunction& transfer)
    {
        if (data.IsNull())
        {
            void* memory = AllocateFrom(static_cast<kinetra::memory::Allocator*>(transfer.GetUserData()));
            if (memory == nullptr)
            {
                if constexpr (IsStreamedBinaryRead<TransferFunction>::value)
                    transfer.GetCachedReader().SetCorrupted();
                return;
            }
            data = new (memory) T();
        }
        transfer.Transfer(*data, "data");
    }

  private:
    template <class A> static void* AllocateFrom(A* allocator)
    {
        return allocator != nullptr ? allocator->Allocate(sizeof(T), alignof(T) > 4 ? alignof(T) : 4) : nullptr;
    }
};
