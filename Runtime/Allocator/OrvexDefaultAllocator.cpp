/*
 * Serves blocks from the low-level allocator given as template argument, puts a 4-byte header in
 * front of each and records live pointers in a bitmap tree keyed by address. Allocate gets raw
 * memory, writes the header, then registers the pointer; Deallocate reads the header, unregisters,
 * and only then frees. Reallocate unregisters, resizes and registers again, with tree nodes set
 * aside beforehand. Contains walks the same tree to recognise a pointer. The tree and the spare
 * nodes are shared between threads and guarded by m_AllocLock, while blocks are obtained and freed
 * outside that lock.
 */
#include "Runtime/Allocator/OrvexDefaultAllocator.h"

#include "Runtime/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

template <class LLAlloc>
OrvexDefaultAllocator<LLAlloc>::OrvexDefaultAllocator(const char* name)
    : BaseAllocator(name)
    , m_ExtraElements(nullptr)
    , m_ExtraElementCount(0)
    , m_ExtraElementCapacity(0)
{
    // Zeroed elements read as unused: a null m_PageAllocations marks a free one. m_HighBits could
    // not, since 0 is a valid upper half of an address.
    memset(m_PageAllocationElements, 0, sizeof(m_PageAllocationElements));
    memset(m_SpareNodes, 0, sizeof(m_SpareNodes));
}

template <class LLAlloc> OrvexDefaultAllocator<LLAlloc>::~OrvexDefaultAllocator()
{
    // Live blocks belong to their owners; only the table's own memory goes back.
    for (int k = 0; k < kNodeKindCount; k++)
        MemoryManager::LowLevelFree(m_SpareNodes[k], NodeBytes((NodeKind)k));
    MemoryManager::LowLevelFree(m_ExtraElements, 0);
}

// Each node has one entry more than its fan-out. The last one counts the live blocks registered
// below the node, which tells AllocationPage when to release it.
template <class LLAlloc> size_t OrvexDefaultAllocator<LLAlloc>::NodeBytes(NodeKind kind)
{
    switch (kind)
    {
    case kNodeRoot:
        return (kRootEntries + 1) * sizeof(uintptr_t);
    case kNodeSecond:
        return (kSecondEntries + 1) * sizeof(uintptr_t);
    case kNodeThird:
        return (kThirdEntries + 1) * sizeof(uintptr_t);
    default:
        return (kLeafWords + 1) * sizeof(uint32_t);
    }
}

// The caller holds m_AllocLock. Nodes must arrive zeroed from either source, because a zero entry
// means no child and the block counter has to start at 0.
template <class LLAlloc> void* OrvexDefaultAllocator<LLAlloc>::TakeNode(NodeKind kind, void** reserve)
{
    if (reserve != nullptr && reserve[kind] != nullptr)
    {
        void* node = reserve[kind];
        reserve[kind] = nullptr;
        return node; // already counted in the bookkeeping
    }
    void* node;
    node = MemoryManager::LowLevelCAllocate(1, NodeBytes(kind));
    if (node != nullptr)
        m_BookKeepingMemoryUsage += NodeBytes(kind);
    return node;
}

template <class LLAlloc> void OrvexDefaultAllocator<LLAlloc>::ReleaseNode(NodeKind kind, void* node)
{
    MemoryManager::LowLevelFree(node, NodeBytes(kind));
    m_BookKeepingMemoryUsage -= NodeBytes(kind);
}

template <class LLAlloc> bool OrvexDefaultAllocator<LLAlloc>::GrowExtraElements()
{
    // Capacity runs 4, 8, 16 and so on. The array may move, so an element pointer into it must not
    // be kept across this call.
    int capacity = m_ExtraElementCapacity == 0 ? 4 : m_ExtraElementCapacity * 2;
    void* grown =
        MemoryManager::LowLevelReallocate(m_ExtraElements, capacity * sizeof(PageAllocationElement), 0);
    if (grown == nullptr)
        return false;
    m_ExtraElements = (PageAllocationElement*)grown;
    m_ExtraElementCapacity = capacity;
    return true;
}

// Sets aside one node of each kind and room for one more extra element, the most that a single
// registration can use. Spares are used first and are already part of the bookkeeping count. The
// caller holds m_AllocLock.
template <class LLAlloc> bool OrvexDefaultAllocator<LLAlloc>::FillReserve(void** reserve)
{
    for (int k = 0; k < kNodeKindCount; k++)
    {
        reserve[k] = m_SpareNodes[k];
        m_SpareNodes[k] = nullptr;
        if (reserve[k] != nullptr)
            continue;
        reserve[k] = MemoryManager::LowLevelCAllocate(1, NodeBytes((NodeKind)k));
        if (reserve[k] == nullptr)
        {
            ReturnReserve(reserve);
            return false;
        }
        m_BookKeepingMemoryUsage += NodeBytes((NodeKind)k);
    }
    if (m_ExtraElementCount == m_ExtraElementCapacity && !GrowExtraElements())
    {
        ReturnReserve(reserve);
        return false;
    }
    return true;
}

// Nodes the registration did not take are still blank, so one of each kind is kept for the next
// Reallocate. The slot can be full already if another thread returned its reserve first; then the
// node is released.
template <class LLAlloc> void OrvexDefaultAllocator<LLAlloc>::ReturnReserve(void** reserve)
{
    for (int k = 0; k < kNodeKindCount; k++)
    {
        if (reserve[k] == nullptr)
            continue;
        if (m_SpareNodes[k] == nullptr)
            m_SpareNodes[k] = reserve[k];
        else
            ReleaseNode((NodeKind)k, reserve[k]);
        reserve[k] = nullptr;
    }
}

template <class LLAlloc>
typename OrvexDefaultAllocator<LLAlloc>::PageAllocationElement*
OrvexDefaultAllocator<LLAlloc>::FindElement(uint32_t highBits) const
{
    // An element covers the 4 GiB of addresses that share their upper 32 bits. The null test
    // matters because an emptied element keeps its old m_HighBits.
    for (int i = 0; i < kRootElements; i++)
    {
        const PageAllocationElement& e = m_PageAllocationElements[i];
        if (e.m_PageAllocations != nullptr && e.m_HighBits == highBits)
            return const_cast<PageAllocationElement*>(&e);
    }
    for (int i = 0; i < m_ExtraElementCount; i++)
    {
        const PageAllocationElement& e = m_ExtraElements[i];
        if (e.m_PageAllocations != nullptr && e.m_HighBits == highBits)
            return const_cast<PageAllocationElement*>(&e);
    }
    return nullptr;
}

// The element may come back without a root. AllocationPage fills it in only once it holds all the
// nodes, so after a failure the element still counts as free.
template <class LLAlloc>
typename OrvexDefaultAllocator<LLAlloc>::PageAllocationElement*
OrvexDefaultAllocator<LLAlloc>::AcquireElement(uint32_t highBits)
{
    if (PageAllocationElement* e = FindElement(highBits))
        return e;
    for (int i = 0; i < kRootElements; i++)
        if (m_PageAllocationElements[i].m_PageAllocations == nullptr)
            return &m_PageAllocationElements[i];
    for (int i = 0; i < m_ExtraElementCount; i++)
        if (m_ExtraElements[i].m_PageAllocations == nullptr)
            return &m_ExtraElements[i];
    if (m_ExtraElementCount == m_ExtraElementCapacity && !GrowExtraElements())
        return nullptr;
    PageAllocationElement* e = &m_ExtraElements[m_ExtraElementCount++];
    e->m_HighBits = highBits;
    e->m_PageAllocations = nullptr;
    return e;
}

// Sets or clears the bit of p; the caller holds m_AllocLock. False means that memory for a node
// ran out when setting, or that p is not registered when clearing.
template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::AllocationPage(const void* p, bool set, void** reserve)
{
    const uintptr_t address = (uintptr_t)p;
    const uint32_t high = (uint32_t)((uint64_t)address >> 32);
    const uint32_t low = (uint32_t)address;
    // The low half splits into 7, 7 and 5 bits of tree index, 4 bits of leaf word and 5 bits of
    // bit number. The last 4 bits are dropped, so one bit stands for 16 bytes and one leaf for 8
    // KiB. Address 0x12345670 gives i0 9, i1 13, i2 2, word 11 and bit number 7.
    const unsigned i0 = low >> 25;
    const unsigned i1 = (low >> 18) & 127;
    const unsigned i2 = (low >> 13) & 31;
    const unsigned word = (low >> 9) & 15;
    const uint32_t bit = 1u << ((low >> 4) & 31);

    if (set)
    {
        PageAllocationElement* e = AcquireElement(high);
        if (e == nullptr)
            return false;
        // Take every missing node first, so a failure leaves the table unchanged.
        uintptr_t* root = e->m_PageAllocations;
        bool newRoot = root == nullptr;
        if (newRoot && (root = (uintptr_t*)TakeNode(kNodeRoot, reserve)) == nullptr)
            return false;
        uintptr_t* second = (uintptr_t*)root[i0];
        bool newSecond = second == nullptr;
        uintptr_t* third = newSecond ? nullptr : (uintptr_t*)second[i1];
        bool newThird = third == nullptr;
        uint32_t* leaf = newThird ? nullptr : (uint32_t*)third[i2];
        bool newLeaf = leaf == nullptr;
        if ((newSecond && (second = (uintptr_t*)TakeNode(kNodeSecond, reserve)) == nullptr) ||
            (newThird && (third = (uintptr_t*)TakeNode(kNodeThird, reserve)) == nullptr) ||
            (newLeaf && (leaf = (uint32_t*)TakeNode(kNodeLeaf, reserve)) == nullptr))
        {
            // The leaf is requested last, so there is none to give back here. The null tests skip
            // a node whose own request failed or was not reached.
            if (newThird && third)
                ReleaseNode(kNodeThird, third);
            if (newSecond && second)
                ReleaseNode(kNodeSecond, second);
            if (newRoot)
                ReleaseNode(kNodeRoot, root);
            return false;
        }
        if (newRoot)
        {
            e->m_HighBits = high;
            e->m_PageAllocations = root;
        }
        root[i0] = (uintptr_t)second;
        second[i1] = (uintptr_t)third;
        third[i2] = (uintptr_t)leaf;
        Assert((leaf[word] & bit) == 0);
        leaf[word] |= bit;
        // Each level counts blocks, not children, so all four counters rise by one per block and
        // removal takes one off each.
        leaf[kLeafWords]++;
        third[kThirdEntries]++;
        second[kSecondEntries]++;
        root[kRootEntries]++;
        return true;
    }

    PageAllocationElement* e = FindElement(high);
    if (e == nullptr)
        return false;
    uintptr_t* root = e->m_PageAllocations;
    uintptr_t* second = (uintptr_t*)root[i0];
    uintptr_t* third = second ? (uintptr_t*)second[i1] : nullptr;
    uint32_t* leaf = third ? (uint32_t*)third[i2] : nullptr;
    if (leaf == nullptr || (leaf[word] & bit) == 0)
        return false;
    leaf[word] &= ~bit;
    // Works from the bottom up: a parent's link is cleared before its own count drops, since that
    // drop may release the parent.
    if (--leaf[kLeafWords] == 0)
    {
        ReleaseNode(kNodeLeaf, leaf);
        third[i2] = 0;
    }
    if (--third[kThirdEntries] == 0)
    {
        ReleaseNode(kNodeThird, third);
        second[i1] = 0;
    }
    if (--second[kSecondEntries] == 0)
    {
        ReleaseNode(kNodeSecond, second);
        root[i0] = 0;
    }
    if (--root[kRootEntries] == 0)
    {
        ReleaseNode(kNodeRoot, root);
        e->m_PageAllocations = nullptr;
    }
    return true;
}

template <class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::AddHeaderAndFooter(void* raw, size_t size, int align) const
{
    // The mask needs align to be a power of two. With raw 0x1000, align 16 and size 100, pad is 12
    // and p is 0x1010; the pad is stored at 0x1008, and the header at 0x100C holds 201, the size
    // doubled plus the pad flag.
    const size_t pad = (size_t)(-(intptr_t)raw - 4) & (size_t)(align - 1);
    char* p = (char*)raw + pad + 4;
    if (pad > 0)
    {
        // The fill has to come first, as the stored pad lies inside the filled range.
        memset(raw, 0xAA, pad);
        const uint32_t pad32 = (uint32_t)pad;
        memcpy(p - 8, &pad32, 4);
    }
    const uint32_t header = (uint32_t)(size << 1) | (pad > 0 ? 1u : 0u);
    memcpy(p - 4, &header, 4);
    return p;
}

template <class LLAlloc> size_t OrvexDefaultAllocator<LLAlloc>::GetPad(const void* p)
{
    uint32_t header;
    memcpy(&header, (const char*)p - 4, 4);
    // With the flag clear, the header is the start of the raw block and the 4 bytes before it
    // belong to something else.
    if ((header & 1) == 0)
        return 0;
    uint32_t pad;
    memcpy(&pad, (const char*)p - 8, 4);
    return pad;
}

template <class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::RegisterAllocation(const void* p, void** reserve)
{
    AutoLock lock(m_AllocLock);
    if (!AllocationPage(p, true, reserve))
        return false;
    // The size is read back from the header, so the header must be written before registration.
    RegisterAllocationData(GetPtrSize(p), GetOverheadSize(p));
    return true;
}

template <class LLAlloc> void OrvexDefaultAllocator<LLAlloc>::RegisterDeallocation(const void* p)
{
    AutoLock lock(m_AllocLock);
    bool wasSet = AllocationPage(p, false, nullptr);
    Assert(wasSet);
    RegisterDeallocationData(GetPtrSize(p), GetOverheadSize(p));
}

template <class LLAlloc> void* OrvexDefaultAllocator<LLAlloc>::Allocate(size_t size, int align)
{
    if (size > kMaxBlockSize)
        return nullptr;
    // The extra covers the worst case, 4 bytes of header and align - 1 of pad: 100 bytes at align
    // 16 ask for 119.
    void* raw = LLAlloc::Malloc(size + align + 3);
    if (raw == nullptr)
        return nullptr;
    void* p = AddHeaderAndFooter(raw, size, align);
    if (!RegisterAllocation(p))
    {
        LLAlloc::Free(raw, size + align + 3);
        return nullptr;
    }
    return p;
}

template <class LLAlloc> void OrvexDefaultAllocator<LLAlloc>::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    const size_t pad = GetPad(p);
    const size_t size = GetPtrSize(p);
    // Must precede the free: once the memory is back, another thread may receive the same address
    // and register it while the old bit is still set.
    RegisterDeallocation(p);
    LLAlloc::Free((char*)p - pad - 4, size);
}

template <class LLAlloc> void* OrvexDefaultAllocator<LLAlloc>::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (size > kMaxBlockSize)
        return nullptr;
    const size_t oldPad = GetPad(p);
    const size_t oldSize = GetPtrSize(p);
    void* reserve[kNodeKindCount];
    {
        AutoLock lock(m_AllocLock);
        // Done before anything changes, so running out of memory here leaves the old block
        // registered and intact.
        if (!FillReserve(reserve))
            return nullptr;
    }
    // Realloc may release the old address to other threads, so its bit is cleared first, as in
    // Deallocate.
    RegisterDeallocation(p);
    char* oldRaw = (char*)p - oldPad - 4;
    char* raw = (char*)LLAlloc::Realloc(oldRaw, size + align + 3, oldSize + align + 3);
    if (raw == nullptr)
    {
        RegisterAllocation(p, reserve); // cannot fail: the reserve covers it
        AutoLock lock(m_AllocLock);
        ReturnReserve(reserve);
        return nullptr;
    }
    const size_t newPad = (size_t)(-(intptr_t)raw - 4) & (size_t)(align - 1);
    // Realloc keeps bytes at their offset from raw, but the new address may need another pad. At
    // align 32, moving from 0x1000 to 0x2010 changes pad from 28 to 12, so the data shifts down 16
    // bytes. This precedes the header write, which could overwrite data not yet moved.
    if (newPad != oldPad)
        memmove(raw + newPad + 4, raw + oldPad + 4, oldSize < size ? oldSize : size);
    void* result = AddHeaderAndFooter(raw, size, align);
    bool registered = RegisterAllocation(result, reserve);
    Assert(registered);
    AutoLock lock(m_AllocLock);
    ReturnReserve(reserve);
    return result;
}

// The low four address bits play no part, so 0x12345678 gets the same answer as 0x12345670. An
// address further inside a block is not found through that block's bit.
template <class LLAlloc> bool OrvexDefaultAllocator<LLAlloc>::Contains(const void* p) const
{
    const uintptr_t address = (uintptr_t)p;
    const uint32_t low = (uint32_t)address;
    AutoLock lock(m_AllocLock);
    PageAllocationElement* e = FindElement((uint32_t)((uint64_t)address >> 32));
    if (e == nullptr)
        return false;
    const uintptr_t* second = (const uintptr_t*)e->m_PageAllocations[low >> 25];
    if (second == nullptr)
        return false;
    const uintptr_t* third = (const uintptr_t*)second[(low >> 18) & 127];
    if (third == nullptr)
        return false;
    const uint32_t* leaf = (const uint32_t*)third[(low >> 13) & 31];
    if (leaf == nullptr)
        return false;
    return (leaf[(low >> 9) & 15] & (1u << ((low >> 4) & 31))) != 0;
}

template <class LLAlloc> size_t OrvexDefaultAllocator<LLAlloc>::GetPtrSize(const void* p) const
{
    uint32_t header;
    memcpy(&header, (const char*)p - 4, 4);
    return header >> 1;
}

// The method bodies are in this .cpp, so use with another low-level allocator needs its own
// instantiation here.
template class OrvexDefaultAllocator<LowLevelAllocator>;
