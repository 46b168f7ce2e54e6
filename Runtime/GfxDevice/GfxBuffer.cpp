/*
 * Splices buffers into and out of circular doubly linked lists in constant time, with null links
 * marking a node outside every list.
 */
#include "Runtime/GfxDevice/GfxBuffer.h"

void GfxBufferListNode::InsertAfter(GfxBufferListNode& node)
{
    if (&node == this)
        return;
    if (node.IsLinked())
        node.Unlink();
    node.m_Prev = this;
    node.m_Next = m_Next;
    m_Next->m_Prev = &node;
    m_Next = &node;
}

void GfxBufferListNode::Unlink()
{
    if (m_Next != nullptr)
    {
        m_Next->m_Prev = m_Prev;
        m_Prev->m_Next = m_Next;
    }
    m_Prev = m_Next = nullptr;
}
