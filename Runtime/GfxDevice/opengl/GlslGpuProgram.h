#pragma once

// GLSL programs on the OpenGL device: one text compiled as a vertex and a fragment shader
// (told apart by a VERTEX or FRAGMENT define) and linked; its uniforms and attributes become the
// program's parameters and channel binding, and value buffers reach OpenGL through a cache of
// the last value of every uniform location. Owning thread only.

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <cstring>
#include <string>

enum
{
    kGpuProgramKindGLSL = 6,
    kGLSLMaxArraySize = 99,
};

// The last value uploaded to each uniform location, compared as bit patterns. Each location has
// its own span sized by its type (16 words for a matrix, 4 otherwise): drivers that give a
// matrix one location put the next uniform right after it.
class UniformCache
{
  public:
    UniformCache();
    // Lays the locations of params (and the two extra ones, -1 = none) out; never shrinks.
    void Resize(const GpuProgramParameters& params, int extraLocation1, int extraLocation2);
    // True when the words differ from the cached ones (which then take them); locations the
    // cache does not hold always differ. Inline: it runs for every uniform of every draw.
    bool UpdateIfChanged(int location, const void* values, int words)
    {
        if ((unsigned)location >= (unsigned)m_Slots.size() || words > m_Slots[location].span)
            return true;
        UInt32* cached = m_Words.data() + m_Slots[location].offset;
        if (words == 4)
        {
            // The common vec4: two 64-bit compares.
            UInt64 in[2], old[2];
            memcpy(in, values, 16);
            memcpy(old, cached, 16);
            if (((in[0] ^ old[0]) | (in[1] ^ old[1])) == 0)
                return false;
        }
        else if (memcmp(cached, values, (size_t)words * 4) == 0)
            return false;
        memcpy(cached, values, (size_t)words * 4);
        return true;
    }
    int GetLocationCount() const { return (int)m_Slots.size(); }

  private:
    struct Slot
    {
        SInt32 offset; // first word of the location
        SInt32 span;   // its words
    };
    dynamic_array<UInt32> m_Words; // unwritten words hold a quiet NaN
    dynamic_array<Slot> m_Slots;   // by location
};

class GlslGpuProgram : public GpuProgram
{
  public:
    // The text after "!!GLSL". A failed compile or link, or more samplers than texture image
    // units, leaves the program unsupported.
    GlslGpuProgram(const std::string& source, CreateGpuProgramOutput& output);
    ~GlslGpuProgram() override;

    void ApplyGpuProgram(const GpuProgramParameters& params, const UInt8* buffer) override;

    unsigned GetGLProgram() const { return m_Program; }
    UniformCache& GetUniformCache() { return m_UniformCache; }

    bool Create(const std::string& source);
    static void FillParams(unsigned program, GpuProgramParameters& params, PropertyNamesSet* names);
    void FillChannels(ChannelAssigns& channels);

  private:
    unsigned m_Program;
    unsigned m_VertexShader;
    unsigned m_FragmentShader;
    UniformCache m_UniformCache;
};

GpuProgram* CreateGlslGpuProgram(const std::string& source, CreateGpuProgramOutput& output);

namespace gl
{
unsigned CompileShader(unsigned type, const std::string& source);
// True when compiling failed: the driver's log is reported and the object deleted (0).
bool CheckShaderErrors(unsigned& shader, int stage);
bool CheckProgramErrors(unsigned& program);
} // namespace gl

// Uploads a 4x4 matrix to the bound program's location through its cache (null: no cache).
void UploadMatrixUniformGL(GlslGpuProgram* program, int location, const float* matrix);
