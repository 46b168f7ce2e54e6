#pragma once

#include <cstddef>

// A raw byte buffer that grows in steps, used to record command streams. Not synchronised.
class GrowableBuffer
{
  public:
    GrowableBuffer(unsigned long initialSize, unsigned long growSize);
    ~GrowableBuffer();

    // For requiredEnd beyond m_BufferSize and position at most m_BufferSize: grows the capacity by
    // the larger of (requiredEnd - position) and m_GrowSize, keeping the contents. False, with the
    // buffer unchanged, when the memory is not available.
    bool EnlargeBuffer(unsigned long position, unsigned long requiredEnd);

    char* GetBuffer() const { return m_Buffer; }
    unsigned long GetBufferSize() const { return m_BufferSize; }

    char* m_Buffer;             // kMemUtility, 64-byte aligned
    unsigned long m_BufferSize; // capacity in bytes
    unsigned long m_Size;       // bytes used, kept by the buffer's user
    unsigned long m_GrowSize;   // smallest growth step

  private:
    GrowableBuffer(const GrowableBuffer&) = delete;
    GrowableBuffer& operator=(const GrowableBuffer&) = delete;
};
