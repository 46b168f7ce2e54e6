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
    // The shader builders flag a variant that needs more texture units than the device has.
    void SetNotSupported() { m_NotSupported = true; }

    SInt32 GetProgramKind() const { return m_ProgramKind; }
    SInt32 GetProgramLevel() const { return m_ProgramLevel; }

  protected:
    SInt32 m_ProgramKind; // -1 in the base; 6 for GLSL
    bool m_NotSupported;
    bool m_SecondFlag;
    SInt32 m_ProgramLevel;
};

// What to do with a program text on this player's device.
enum GpuProgramUsable
{
    kGpuProgramUsable = 0,        // create a program from it
    kGpuProgramOtherPlatform = 1, // skip it silently
    kGpuProgramOutdated = 2,      // skip it; the shader asset is out of date
};
int CheckGpuProgramUsable(const char* source);

// A new program from its source text, or null when no device program kind takes the text.
GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput& output);

// The OpenGL device's GLSL programs, given the text after "!!GLSL"; the device fills the slot
// when it is made (the device library sits above this one).
typedef GpuProgram* (*GlslGpuProgramFactory)(const std::string& source, CreateGpuProgramOutput& output);
void SetGlslGpuProgramFactory(GlslGpuProgramFactory factory);

// The shader channel ("VERTEX" … "TANGENT", any case), or -1.
int GetShaderChannelFromName(const std::string& name);
