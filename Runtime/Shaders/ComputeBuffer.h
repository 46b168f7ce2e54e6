#pragma once

// The least of the shader system's compute buffer that procedural drawing reads: its device
// buffer ID (0 while not created).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ComputeBuffer
{
  public:
    ComputeBufferID GetBufferHandle() const { return m_Buffer; }
    void SetBufferHandle(ComputeBufferID buffer) { m_Buffer = buffer; }

  private:
    ComputeBufferID m_Buffer;
};
