#pragma once

#include "Runtime/Utilities/Types.h"

#include <string>

class CreateGpuProgramOutput;
class GpuProgramParameters;

// A compiled device program; each device derives its own.
class GpuProgram
{
  public:
    GpuProgram()
        : m_ProgramKind(-1)
        , m_NotSupported(false)
        , m_SecondFlag(false)
        , m_ProgramLevel(0)
    {
    }
    virtual ~GpuProgram() {}
    // Uploads a value buffer prepared for these parameters.
    virtual void ApplyGpuProgram(const GpuProgramParameters& params, const UInt8* buffer) = 0;
    virtual bool IsSupported() const { return !m_NotSupported; }

  protected:
    SInt32 m_ProgramKind; // -1 in the base
    bool m_NotSupported;
    bool m_SecondFlag;
    SInt32 m_ProgramLevel;
};

// A new program from its source text, or null when no device program kind takes the text.
GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output);
