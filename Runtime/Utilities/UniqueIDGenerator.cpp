#include "Runtime/Utilities/UniqueIDGenerator.h"

#include "Runtime/Utilities/LogAssert.h"

UniqueIDGenerator::UniqueIDGenerator(MemLabelId label)
    : m_Entries(label)
    , m_FreeHead(1)
{
    m_Entries.push_back(kIndexMask); // reserved entry 0: index 0xFFFFFF, version 0
}

UniqueSmallID UniqueIDGenerator::CreateID()
{
    if (m_FreeHead == m_Entries.size())
    {
        Assert(m_Entries.size() < kIndexMask); // 24-bit indices: at most 0xFFFFFE live IDs
        m_Entries.push_back((UInt32)(m_Entries.size() + 1) & kIndexMask); // points one past itself
        if (m_FreeHead >= m_Entries.size())
            return 0; // out of memory (already reported); 0 is never a valid ID
    }
    UInt32 index = m_FreeHead;
    UInt32& entry = m_Entries[index];
    m_FreeHead = entry & kIndexMask;
    UInt32 version = ((entry >> kVersionShift) + 1) & 0xFF;
    entry = (version << kVersionShift) | index;
    return entry;
}

void UniqueIDGenerator::DestroyID(UniqueSmallID id)
{
    UInt32 index = id & kIndexMask;
    UInt32& entry = m_Entries[index];
    entry = (entry & ~(UInt32)kIndexMask) | (m_FreeHead & kIndexMask);
    m_FreeHead = index;
}

bool UniqueIDGenerator::Exists(UniqueSmallID id) const
{
    // An index past the table was never handed out (or the table was cleaned up).
    UInt32 index = id & kIndexMask;
    return index < m_Entries.size() && m_Entries[index] == id;
}

void UniqueIDGenerator::DestroyAllIndices()
{
    for (UInt32 index = 1; index < m_Entries.size(); ++index)
    {
        if ((m_Entries[index] & kIndexMask) == index)
            DestroyID(m_Entries[index]);
    }
}

void UniqueIDGenerator::Cleanup()
{
    m_Entries.clear_dealloc();
    m_FreeHead = 0xFFFFFFFF;
}
