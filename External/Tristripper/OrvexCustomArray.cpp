/*
 * Appends 32-bit values to a chain of blocks and can copy the chain into one array. StoreU32 asks
 * CheckArray for room, which adds a block through NewBlock when the current one is full. Collapse
 * leaves the chain intact, so storing can go on afterwards.
 */
#include "External/Tristripper/OrvexCustomArray.h"

#include <cstring>
#include <new>

CustomArray::CustomArray(UInt32 startSize)
{
    NewBlock(nullptr, startSize);
}

CustomArray::~CustomArray()
{
    delete[] m_Collapsed;
    for (CustomCell* cell = m_First; cell != nullptr;)
    {
        CustomCell* next = cell->next;
        delete[] cell->data;
        delete cell;
        cell = next;
    }
}

CustomArray& CustomArray::NewBlock(CustomCell* previous, UInt32 size)
{
    CustomCell* cell = new (std::nothrow) CustomCell();
    if (cell == nullptr)
        return *this;
    cell->next = nullptr;
    cell->size = 0;
    cell->capacity = previous != nullptr ? previous->capacity * 2 : size;
    cell->data = new (std::nothrow) UInt8[cell->capacity];
    // The block is still linked, but with no capacity, so StoreU32 refuses it and Collapse copies
    // nothing from it.
    if (cell->data == nullptr)
        cell->capacity = 0;
    if (m_Current != nullptr)
        m_Current->next = cell;
    else
        m_First = cell;
    m_Current = cell;
    return *this;
}

// The tail of the old block stays unused, so a value does not straddle two blocks. After 1024
// values in a block of 4096 bytes, the next one opens a block of 8192.
CustomArray& CustomArray::CheckArray(UInt32 bytes)
{
    if (m_Current != nullptr && m_Current->size + bytes > m_Current->capacity)
        NewBlock(m_Current, 0);
    return *this;
}

CustomArray& CustomArray::StoreU32(UInt32 value)
{
    CheckArray(sizeof(value));
    if (m_Current == nullptr || m_Current->size + sizeof(value) > m_Current->capacity)
        return *this; // out of memory: the value is lost, as with any failed growth
    memcpy(m_Current->data + m_Current->size, &value, sizeof(value));
    m_Current->size += sizeof(value);
    return *this;
}

UInt32 CustomArray::GetOffset() const
{
    UInt32 total = 0;
    for (const CustomCell* cell = m_First; cell != nullptr; cell = cell->next)
        total += cell->size;
    return total;
}

void* CustomArray::Collapse(void* buffer)
{
    UInt8* out = static_cast<UInt8*>(buffer);
    if (out == nullptr)
    {
        // A pointer returned by an earlier call without a buffer becomes invalid here.
        delete[] m_Collapsed;
        m_Collapsed = nullptr;
        const UInt32 total = GetOffset();
        if (total == 0)
            return nullptr;
        m_Collapsed = new (std::nothrow) UInt8[total];
        out = m_Collapsed;
        if (out == nullptr)
            return nullptr;
    }
    for (const CustomCell* cell = m_First; cell != nullptr; cell = cell->next)
    {
        memcpy(out, cell->data, cell->size);
        out += cell->size;
    }
    return buffer != nullptr ? buffer : m_Collapsed;
}
