#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// A link of the device's circular lists of live buffers. A list head is a bare node; every
// other node is the base of a GfxBuffer.
class GfxBufferListNode
{
  public:
    GfxBufferListNode()
        : m_Prev(nullptr)
        , m_Next(nullptr)
    {
    }

    bool IsLinked() const { return m_Next != nullptr; }
    void MakeEmptyList() { m_Prev = m_Next = this; }
    // Links node right after this one, unlinking it first; a node that is this one stays put.
    void InsertAfter(GfxBufferListNode& node);
    void Unlink();

    GfxBufferListNode* GetPrev() const { return m_Prev; }
    GfxBufferListNode* GetNext() const { return m_Next; }

  private:
    GfxBufferListNode* m_Prev;
    GfxBufferListNode* m_Next;
};

// The device-side part every index and vertex buffer shares: its list link, its accounting label
// and its size. The concrete devices derive their buffers from IndexBuffer and VertexBuffer.
class GfxBuffer : public GfxBufferListNode
{
  public:
    GfxBuffer()
        : m_Label(kGfxBufferLabelDefault)
        , m_Size(0)
    {
    }
    virtual ~GfxBuffer() {}

    GfxBufferLabel GetLabel() const { return m_Label; }
    // Bytes; buffers stay below 4 GiB.
    UInt32 GetBufferSize() const { return m_Size; }
    void SetLabelAndSize(GfxBufferLabel label, UInt32 size)
    {
        m_Label = label;
        m_Size = size;
    }

  private:
    GfxBufferLabel m_Label;
    UInt32 m_Size;
};

class IndexBuffer : public GfxBuffer
{
};

class VertexBuffer : public GfxBuffer
{
};
