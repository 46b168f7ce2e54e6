#pragma once

// The measuring pass of the blob writer: walks a structure's Transfer and adds up the bytes the
// writer lays out for it, alignment included, without following its links (their targets get
// blocks of their own). Measure gives the size of the block BlobWrite opens for a structure.

#include "Runtime/Serialize/BlobWrite.h"

#include <type_traits>

class BlobSize
{
  public:
    // The link width of the target (8 for the player's own form, target -2).
    explicit BlobSize(int platform = BuildTargetSelection::kNoTargetPlatform)
        : m_Size(0)
        , m_LinkSize(BlobWrite::PointerSlotSize(platform))
    {
    }

    template <class T> static size_t Measure(T& data, int platform = BuildTargetSelection::kNoTargetPlatform)
    {
        BlobSize size(platform);
        size.Transfer(data, "Base");
        return size.GetSize();
    }

    size_t GetSize() const { return m_Size; }

    template <class T> void Transfer(T& data, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        if constexpr (std::is_arithmetic<T>::value || std::is_enum<T>::value)
        {
            Align(sizeof(T) < 4 ? sizeof(T) : 4);
            m_Size += sizeof(T);
        }
        else
        {
            const size_t align = alignof(T) >= 16 ? 16 : 4;
            Align(align);
            SerializeTraits<T>::Transfer(data, *this);
            Align(align);
        }
    }
    template <class T> void Transfer(OffsetPtr<T>&, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        AddLink();
    }
    template <class T> void Transfer(OffsetPtrArrayTransfer<T>&, const char* /*name*/, int /*metaFlags*/ = 0)
    {
        AddLink();
    }
    template <class T, size_t N> void Transfer(StaticArrayTransfer<T, N>& data, const char* /*name*/, int = 0)
    {
        Align(4);
        for (size_t i = 0; i < N; ++i)
            Transfer(data.m_Data[i], "data");
    }

    bool IsReading() const { return false; }
    bool IsWriting() const { return false; }

  private:
    void Align(size_t align) { m_Size = (m_Size + align - 1) & ~(align - 1); }
    void AddLink()
    {
        Align(4);
        m_Size += m_LinkSize;
    }

    size_t m_Size;
    size_t m_LinkSize;
};

template <> struct IsBlobLayoutTransfer<BlobSize>
{
    static const bool value = true;
};
