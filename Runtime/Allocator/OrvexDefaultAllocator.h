#pragma once

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

#include <cstddef>
#include <cstdint>

// A general-purpose allocator straight on the system heap: a size header before each block and
// one page-table bit per live block start, so Contains is a few array lookups.
//
// Block: [padding 0xAA.. (last 4 bytes hold pad)] [4-byte header: bit 0 pad > 0, bits 1-31 size]
// [payload]. The header holds 31 bits of size, so larger requests are refused (null).
//
// The page table covers one 4 GiB region per root element, keyed by the high 32 address bits;
// below a root the table is four levels over the low 32 bits. Five elements live in the object;
// further regions get elements from a growable side array.
template <class LLAlloc> class OrvexDefaultAllocator : public BaseAllocator
{
  public:
    explicit OrvexDefaultAllocator(const char* name);
    ~OrvexDefaultAllocator() override;

    void* Allocate(size_t size, int align) override;
    void* Reallocate(void* p, size_t size, int align) override;
    void Deallocate(void* p) override;
    bool Contains(const void* p) const override;
    size_t GetPtrSize(const void* p) const override;

    // Bookkeeping bytes counted per block.
    static size_t GetOverheadSize(const void*) { return 19; }
    // The largest request the 31-bit size header can hold.
    static const size_t kMaxBlockSize = 0x7FFFFFFF;

    struct PageAllocationElement
    {
        uint32_t m_HighBits;          // address bits 32-63 of the region; meaningful only with a root
        uintptr_t* m_PageAllocations; // root node, null when the element is free
    };

  private:
    enum
    {
        kRootElements = 5,
        kRootEntries = 128,   // address bits 25-31
        kSecondEntries = 128, // bits 18-24
        kThirdEntries = 32,   // bits 13-17
        kLeafWords = 16,      // bits 9-12 pick the word, 4-8 the bit
    };
    enum NodeKind
    {
        kNodeRoot,
        kNodeSecond,
        kNodeThird,
        kNodeLeaf,
        kNodeKindCount
    };

    void* AddHeaderAndFooter(void* raw, size_t size, int align) const;
    static size_t GetPad(const void* p);
    // Statistics and page-table bit under the mutex; false when a page-table node could not be had.
    // reserve: nodes to use before asking the system (may be null); used ones are cleared.
    bool RegisterAllocation(const void* p, void** reserve = nullptr);
    void RegisterDeallocation(const void* p);

    // Sets (true) or clears (false) the bit of p, creating or releasing nodes. Mutex held.
    bool AllocationPage(const void* p, bool set, void** reserve);
    PageAllocationElement* FindElement(uint32_t highBits) const;
    PageAllocationElement* AcquireElement(uint32_t highBits);
    void* TakeNode(NodeKind kind, void** reserve);
    void ReleaseNode(NodeKind kind, void* node);
    bool GrowExtraElements();
    // Hands the caller one node of each kind and keeps room for one more element, so that
    // registering a block that Realloc has already moved cannot fail. Mutex held.
    bool FillReserve(void** reserve);
    void ReturnReserve(void** reserve);

    static size_t NodeBytes(NodeKind kind);

    PageAllocationElement m_PageAllocationElements[kRootElements];
    PageAllocationElement* m_ExtraElements; // guarded by m_AllocLock
    int m_ExtraElementCount;
    int m_ExtraElementCapacity;
    void* m_SpareNodes[kNodeKindCount]; // guarded by m_AllocLock
    mutable Mutex m_AllocLock;          // statistics and page table
};

class LowLevelAllocator;
extern template class OrvexDefaultAllocator<LowLevelAllocator>;
