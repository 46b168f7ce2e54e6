/*
 * Turns one GLSL text into a linked program and feeds its uniforms. Construction compiles the text
 * for both stages, links, then reads the active uniforms and attributes back from the driver to
 * build the parameter list, the uniform cache layout and the channel binding. At draw time
 * SetShadersThreadable binds the program and walks the value buffers, SetMaterialProperties
 * overrides single values, and BeforeDrawCall adds the world matrices. Uniform uploads act on the
 * program bound at that moment, so binding comes first, and they pass through the program's
 * UniformCache unless a quirk turns it off.
 */
#include "Runtime/GfxDevice/opengl/GlslGpuProgram.h"

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Fill for cache words not uploaded yet. The cache compares bits, so a first upload of 0 still
// differs from it and reaches OpenGL.
const UInt32 kQuietNaN = 0x7FC00000u;
const int kNameBufferSize = 1024;

// Ties a built-in attribute to a shader channel name. An entry's position in the table below is
// its vertex component, so entries must not be reordered or removed; the unused one holds place 3.
struct GLSLAttribute
{
    const char* glName;
    const char* channelName;
};
// By vertex component.
const GLSLAttribute s_GLSLAttributes[] = {
    {"gl_Vertex", "Vertex"},
    {"gl_Color", "Color"},
    {"gl_Normal", "Normal"},
    {"gl__unused__", ""},
    {"gl_MultiTexCoord0", "TexCoord"},
    {"gl_MultiTexCoord1", "TexCoord1"},
    {"gl_MultiTexCoord2", "TexCoord2"},
    {"gl_MultiTexCoord3", "TexCoord3"},
    {"gl_MultiTexCoord4", "TexCoord4"},
    {"gl_MultiTexCoord5", "TexCoord5"},
    {"gl_MultiTexCoord6", "TexCoord6"},
    {"gl_MultiTexCoord7", "TexCoord7"},
};

bool StartsWith(const char* text, const char* prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

// The stage's text: the define goes after a leading #version line, which must stay first.
std::string WithDefine(const std::string& source, const char* define)
{
    // For example "#version 120\nvoid main..." becomes "#version 120\n#define VERTEX\nvoid
    // main...". A text shorter than eight characters simply compares unequal and gets the define
    // in front.
    if (source.compare(0, 8, "#version") != 0)
        return define + source;
    const size_t lineEnd = source.find('\n');
    // The text is a lone #version line without a line end; one is added so that the define does
    // not join it.
    if (lineEnd == std::string::npos)
        return source + "\n" + define;
    return source.substr(0, lineEnd + 1) + define + source.substr(lineEnd + 1);
}

// The driver's log of an object; empty for a length that is not positive.
std::string InfoLog(GLhandleARB object)
{
    GLint length = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    if (length <= 0)
        return std::string();
    // One byte more than the driver asks for, zero filled, so the text is terminated in any case.
    std::vector<char> text((size_t)length + 1, 0);
    glGetInfoLogARB(object, length, nullptr, text.data());
    return std::string(text.data());
}

// Shared by compile and link checks. Returns true on failure, after which the caller's handle is
// 0; on success the object is left alone.
bool CheckObjectErrors(unsigned& object, GLenum statusName, const std::string& header)
{
    GLint status = 0;
    glGetObjectParameterivARB(object, statusName, &status);
    if (status == 1)
        return false;
    GLint length = 0;
    glGetObjectParameterivARB(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    // A failure without a log is reported only through the return value.
    if (length > 0)
        WarningString(header + InfoLog(object) + "\n");
    glDeleteObjectARB(object);
    // The destructor skips zero handles, so the object is not deleted a second time.
    object = 0;
    return true;
}

// Drivers may report a one-element array with size 1, so the "[0]" suffix counts as well. At least
// one character must precede it: "a[0]" has the minimum length of 4.
bool IsShaderParameterArray(const char* name, int size)
{
    const size_t length = strlen(name);
    return size > 1 || (length >= 4 && strcmp(name + length - 3, "[0]") == 0);
}

void AddVector(GpuProgramParameters& params, int location, ShaderParamType type, int columns,
               const char* name, PropertyNamesSet* names)
{
    params.AddVectorParam(location, type, columns, name, -1, names);
}

// Has the same signature as AddVector so that AddSizedParam can take either; columns is ignored
// because only 4x4 matrices get here.
void AddMatrix(GpuProgramParameters& params, int location, ShaderParamType type, int columns,
               const char* name, PropertyNamesSet* names)
{
    params.AddMatrixParam(location, type, name, 4, 4, -1, names);
}

// A uniform, or each element of a uniform array under base name + element number.
template <class Add>
void AddSizedParam(Add add, GpuProgramParameters& params, ShaderParamType type, unsigned program, int columns,
                   int location, int count, const std::string& baseName, const std::string& name,
                   PropertyNamesSet* names)
{
    // The name comes ready made: FillParams has already turned a one-element "w[0]" into "w0".
    if (count <= 1)
    {
        add(params, location, type, columns, name.c_str(), names);
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        // Each element is looked up by its GLSL name and stored without brackets: "w[2]" is
        // queried, "w2" is the parameter name. Locations are asked for one by one rather than
        // counted up from the first.
        const std::string element = baseName + "[" + std::to_string(i) + "]";
        const int elementLocation = glGetUniformLocationARB(program, element.c_str());
        // The linker can drop unused elements; these have no location and get no parameter.
        if (elementLocation == -1)
            continue;
        add(params, elementLocation, type, columns, (baseName + std::to_string(i)).c_str(), names);
    }
}

// Uploads n (1-4) words as floats or as integers truncated from them.
void UploadVector(int location, ShaderParamType type, int n, const float* values)
{
    // Here n picks the vector width, while the 1 passed to OpenGL is the number of vectors.
    if (type == kShaderParamFloat)
    {
        switch (n)
        {
        case 1:
            glUniform1fvARB(location, 1, values);
            break;
        case 2:
            glUniform2fvARB(location, 1, values);
            break;
        case 3:
            glUniform3fvARB(location, 1, values);
            break;
        case 4:
            glUniform4fvARB(location, 1, values);
            break;
        default:
            break;
        }
        return;
    }
    // Bool uniforms take this path too. Truncation goes toward zero, so 1.9 uploads as 1 and 0.5
    // as 0, which a bool uniform reads as false.
    const GLint ints[4] = {(GLint)values[0], (GLint)values[1], (GLint)values[2], (GLint)values[3]};
    switch (n)
    {
    case 1:
        glUniform1ivARB(location, 1, ints);
        break;
    case 2:
        glUniform2ivARB(location, 1, ints);
        break;
    case 3:
        glUniform3ivARB(location, 1, ints);
        break;
    case 4:
        glUniform4ivARB(location, 1, ints);
        break;
    default:
        break;
    }
}

// Null cache: always upload (the upload quirk, or no program to cache for).
inline bool NeedsUpload(UniformCache* cache, int location, const void* values, int words)
{
    // UpdateIfChanged also stores the new words. A true result must therefore be followed by the
    // upload, or the cache would claim a value that OpenGL never received.
    return cache == nullptr || cache->UpdateIfChanged(location, values, words);
}

// With the quirk set the cache is neither consulted nor updated.
UniformCache* CacheUnlessQuirk(UniformCache* cache)
{
    return gGraphicsCaps.quirkUniformUpload ? nullptr : cache;
}
} // namespace

// The uniform cache.

UniformCache::UniformCache()
    : m_Words(kMemDynamicArray)
    , m_Slots(kMemDynamicArray)
{
}

// Gives each uniform location a slot with an offset and a span in m_Words. Negative locations
// stand for absent uniforms and drop out, because only those at or above the old slot count are
// laid out.
void UniformCache::Resize(const GpuProgramParameters& params, int extraLocation1, int extraLocation2)
{
    // Span of every location that is known; 4 words for the rest.
    std::vector<std::pair<int, int>> spans;
    // Array parameters get a matrix-sized span, matching ApplyGpuProgram, which treats them as 16
    // words.
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
        spans.emplace_back(param.m_Index, param.m_IsMatrix || param.m_ArraySize != 1 ? 16 : 4);
    // The low 24 bits hold the location; the texture unit above them must be masked off.
    for (const GpuProgramParameters::TextureParameter& param : params.GetTextureParams())
        spans.emplace_back(param.m_Index & 0xFFFFFF, 4);
    for (const BuiltinShaderParamIndices::MatrixParamData& matrix : params.GetBuiltinParams().mat)
        spans.emplace_back(matrix.gpuIndex, 16);
    spans.emplace_back(extraLocation1, 4);
    spans.emplace_back(extraLocation2, 4);

    const int oldCount = (int)m_Slots.size();
    int highest = oldCount - 1;
    for (const std::pair<int, int>& span : spans)
        highest = std::max(highest, span.first);
    // No location lies beyond the present layout, so slots and cached values stay as they are.
    if (highest < oldCount)
        return;
    // Locations already laid out keep their words; new ones follow.
    std::vector<int> newSpans((size_t)(highest + 1 - oldCount), 4);
    // A location listed more than once takes the largest span, so a matrix is not cut down to 4
    // words.
    for (const std::pair<int, int>& span : spans)
        if (span.first >= oldCount)
            newSpans[span.first - oldCount] = std::max(newSpans[span.first - oldCount], span.second);
    size_t words = m_Words.size();
    // Offsets are running sums. On an empty cache, a matrix at location 0 and a vector at 1 give
    // slots {0, 16} and {16, 4}, 20 words in total.
    for (int span : newSpans)
    {
        m_Slots.push_back(Slot{(SInt32)words, span});
        words += (size_t)span;
    }
    // Only the added words get the fill; values cached for older locations stay valid.
    m_Words.resize_initialized(words, kQuietNaN);
}

// Compiling.

namespace gl
{
unsigned CompileShader(unsigned type, const std::string& source)
{
    const GLhandleARB shader = glCreateShaderObjectARB(type);
    const GLcharARB* text = source.c_str();
    // A null length array tells OpenGL that the text is zero terminated.
    glShaderSourceARB(shader, 1, &text, nullptr);
    glCompileShaderARB(shader);
    // The status is not looked at here; Create checks it after linking.
    return shader;
}

bool CheckShaderErrors(unsigned& shader, int stage)
{
    // The message is formatted before the call, while the handle still has its number; the check
    // sets it to 0 on failure.
    return CheckObjectErrors(shader, GL_OBJECT_COMPILE_STATUS_ARB,
                             Format("GLSL shader load error (stage %i shader %i):\n", stage, (int)shader));
}

bool CheckProgramErrors(unsigned& program)
{
    return CheckObjectErrors(program, GL_OBJECT_LINK_STATUS_ARB,
                             Format("GLSL program load error (program %i):\n", (int)program));
}
} // namespace gl

// The caller owns the result. A text that fails to load still yields an object, marked as not
// supported.
GpuProgram* CreateGlslGpuProgram(const std::string& source, CreateGpuProgramOutput& output)
{
    return new GlslGpuProgram(source, output);
}

GlslGpuProgram::GlslGpuProgram(const std::string& source, CreateGpuProgramOutput& output)
    : m_Program(0)
    , m_VertexShader(0)
    , m_FragmentShader(0)
{
    m_ProgramKind = kGpuProgramKindGLSL;
    m_ProgramLevel = 2;
    // An empty text creates no OpenGL objects and leaves m_NotSupported untouched.
    if (source.empty())
        return;
    if (Create(source))
    {
        GpuProgramParameters& params = output.CreateParams();
        // Parameters come first, since the cache layout is derived from them.
        FillParams(m_Program, params, output.GetOutNames());
        m_UniformCache.Resize(params, -1, -1);
        FillChannels(output.CreateChannelAssigns());
        // Each sampler parameter takes a texture unit of its own. With 16 image units, 16 samplers
        // pass and 17 fall through to the unsupported mark.
        if ((int)params.GetTextureParams().size() <= gGraphicsCaps.maxTexImageUnits)
            return;
    }
    m_NotSupported = true;
}

// Handles are 0 for objects that were never created or were deleted by a failed check. The OpenGL
// context must be current here.
GlslGpuProgram::~GlslGpuProgram()
{
    if (m_VertexShader != 0)
        glDeleteObjectARB(m_VertexShader);
    if (m_FragmentShader != 0)
        glDeleteObjectARB(m_FragmentShader);
    if (m_Program != 0)
        glDeleteObjectARB(m_Program);
}

bool GlslGpuProgram::Create(const std::string& source)
{
    m_ProgramKind = kGpuProgramKindGLSL;
    m_ProgramLevel = 2;
    m_VertexShader = gl::CompileShader(GL_VERTEX_SHADER_ARB, WithDefine(source, "#define VERTEX\n"));
    m_FragmentShader = gl::CompileShader(GL_FRAGMENT_SHADER_ARB, WithDefine(source, "#define FRAGMENT\n"));
    m_Program = glCreateProgramObjectARB();
    glAttachObjectARB(m_Program, m_VertexShader);
    glAttachObjectARB(m_Program, m_FragmentShader);
    glLinkProgramARB(m_Program);
    // Evaluation stops at the first failure, so a broken vertex shader is the only one reported.
    // Objects whose check did not run keep their handles for the destructor.
    return !gl::CheckShaderErrors(m_VertexShader, kShaderVertex) &&
           !gl::CheckShaderErrors(m_FragmentShader, kShaderFragment) && !gl::CheckProgramErrors(m_Program);
}

// Walks the active uniforms and adds a parameter for each supported one. Vector types leave the
// switch and are added at the loop's end; matrices and samplers are finished inside it and go on
// to the next uniform.
void GlslGpuProgram::FillParams(unsigned program, GpuProgramParameters& params, PropertyNamesSet* names)
{
    if (program == 0)
        return;
    GLint count = 0;
    glGetObjectParameterivARB(program, GL_OBJECT_ACTIVE_UNIFORMS_ARB, &count);
    // Units are handed out in the order the driver lists the samplers, starting at 0.
    int textureUnit = 0;
    for (GLint i = 0; i < count; ++i)
    {
        char name[kNameBufferSize] = {0};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniformARB(program, (GLuint)i, kNameBufferSize, &length, &size, &type, name);
        // Built-in uniforms follow OpenGL's own state and have no location to upload to.
        if (StartsWith(name, "gl_"))
            continue;
        const int location = glGetUniformLocationARB(program, name);

        std::string baseName = name, paramName = name;
        if (IsShaderParameterArray(name, size))
        {
            if (size > kGLSLMaxArraySize)
            {
                ErrorString("GLSL: array sizes larger than 99 not supported");
                // Larger arrays are cut, not rejected: of 120 elements, 0 to 98 become parameters.
                size = kGLSLMaxArraySize;
            }
            const size_t nameLength = strlen(name);
            if (nameLength >= 4 && strcmp(name + nameLength - 3, "[0]") == 0)
            {
                // "w[0]" gives the base "w" and the single name "w0". A driver that reports just
                // "w" with a size above 1 needs no change, as the element names are built from the
                // base.
                baseName.assign(name, nameLength - 3);
                paramName = baseName + "0";
            }
        }
        else
            size = 1;

        ShaderParamType paramType = kShaderParamFloat;
        int columns = 0;
        switch (type)
        {
        case GL_FLOAT:
            columns = 1;
            break;
        case GL_FLOAT_VEC2:
            columns = 2;
            break;
        case GL_FLOAT_VEC3:
            columns = 3;
            break;
        case GL_FLOAT_VEC4:
            columns = 4;
            break;
        case GL_INT:
            paramType = kShaderParamInt, columns = 1;
            break;
        case GL_INT_VEC2:
            paramType = kShaderParamInt, columns = 2;
            break;
        case GL_INT_VEC3:
            paramType = kShaderParamInt, columns = 3;
            break;
        case GL_INT_VEC4:
            paramType = kShaderParamInt, columns = 4;
            break;
        case GL_BOOL:
            paramType = kShaderParamBool, columns = 1;
            break;
        case GL_BOOL_VEC2:
            paramType = kShaderParamBool, columns = 2;
            break;
        case GL_BOOL_VEC3:
            paramType = kShaderParamBool, columns = 3;
            break;
        case GL_BOOL_VEC4:
            paramType = kShaderParamBool, columns = 4;
            break;
        case GL_FLOAT_MAT4:
            AddSizedParam(AddMatrix, params, kShaderParamFloat, program, 4, location, size, baseName,
                          paramName, names);
            continue;
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW:
        case GL_SAMPLER_2D_RECT_ARB:
        case GL_SAMPLER_3D:
        case GL_SAMPLER_CUBE:
        {
            // Shadow and rectangle samplers count as 2D textures.
            const TextureDimension dimension = type == GL_SAMPLER_3D     ? kTexDim3D
                                               : type == GL_SAMPLER_CUBE ? kTexDimCUBE
                                                                         : kTexDim2D;
            // Unit and location share one index: unit 2 at location 5 is stored as 0x02000005.
            // Resize, ApplyGpuProgram and SetMaterialProperties take it apart again.
            params.AddTextureParam((textureUnit << 24) | (location & 0xFFFFFF), -1, name, dimension, names);
            ++textureUnit;
            continue;
        }
        default:
            continue; // other matrices and samplers are not taken
        }
        AddSizedParam(AddVector, params, paramType, program, columns, location, size, baseName, paramName,
                      names);
    }
}

// Binds shader channels to vertex components. Components 0 to 11 are the built-in attributes by
// table position; generic attributes follow from 12.
void GlslGpuProgram::FillChannels(ChannelAssigns& channels)
{
    if (m_Program == 0)
        return;
    GLint count = 0;
    glGetObjectParameterivARB(m_Program, GL_OBJECT_ACTIVE_ATTRIBUTES_ARB, &count);
    for (GLint i = 0; i < count; ++i)
    {
        char name[kNameBufferSize] = {0};
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttribARB(m_Program, (GLuint)i, kNameBufferSize, &length, &size, &type, name);
        int component = -1;
        std::string channelName;
        if (!StartsWith(name, "gl_"))
        {
            // A generic attribute at location 3 becomes component 15, and its own name serves as
            // the channel name.
            component = glGetAttribLocationARB(m_Program, name) + 12;
            channelName = name;
        }
        else
        {
            for (size_t a = 0; a < sizeof(s_GLSLAttributes) / sizeof(s_GLSLAttributes[0]); ++a)
                if (StartsWith(name, s_GLSLAttributes[a].glName))
                {
                    // gl_MultiTexCoord1 sits at position 5, so TexCoord1 is bound to component 5.
                    component = (int)a;
                    channelName = s_GLSLAttributes[a].channelName;
                    break;
                }
            if (component == -1)
                ErrorString(std::string("Unrecognized vertex attribute: ") + name);
        }
        const int channel = GetShaderChannelFromName(channelName);
        // An attribute whose name belongs to no channel is left unbound without a message.
        if (channel != -1)
            channels.Bind((ShaderChannel)channel, component);
    }
}

// Reads the buffer strictly in parameter order: 68 bytes for a matrix (count word plus 16 floats),
// 16 for a vector, then one TexEnvData per texture. One matrix and one vector put the first
// texture at byte 84. Buffer and params must come from the same layout, and this program must be
// bound.
void GlslGpuProgram::ApplyGpuProgram(const GpuProgramParameters& params, const UInt8* buffer)
{
    UniformCache* cache = CacheUnlessQuirk(&m_UniformCache);
    for (const GpuProgramParameters::ValueParameter& param : params.GetValueParams())
    {
        if (param.m_IsMatrix || param.m_ArraySize != 1)
        {
            UInt32 count = 0;
            memcpy(&count, buffer, 4);
            Assert(count == 16);
            const float* matrix = reinterpret_cast<const float*>(buffer + 4);
            if (NeedsUpload(cache, param.m_Index, matrix, 16))
                glUniformMatrix4fvARB(param.m_Index, 1, GL_FALSE, matrix);
            buffer += 4 + count * 4;
            continue;
        }
        const int n = param.m_ColCount;
        const float* values = reinterpret_cast<const float*>(buffer);
        if (n >= 1 && n <= 4 && NeedsUpload(cache, param.m_Index, values, n))
            UploadVector(param.m_Index, param.m_Type, n, values);
        // Vectors fill four words whatever their width, and the step is taken even when nothing
        // was uploaded, so that the next parameter is read from its own place.
        buffer += 16;
    }
    GfxDevice& device = GetRealGfxDevice();
    for (const GpuProgramParameters::TextureParameter& param : params.GetTextureParams())
    {
        TexEnvData data;
        memcpy(static_cast<void*>(&data), buffer, sizeof(data));
        buffer += sizeof(data);
        // The shift is unsigned so that units of 128 and above do not turn negative.
        const int unit = (int)((UInt32)param.m_Index >> 24);
        const int location = param.m_Index & 0xFFFFFF;
        const GLint unitValue = unit;
        // The sampler uniform holds the unit number, which is constant for a parameter, so the
        // cache normally lets it through only once.
        if (NeedsUpload(cache, location, &unitValue, 1))
            glUniform1ivARB(location, 1, &unitValue);
        device.SetTexture(kShaderFragment, unit, unit, data.textureID,
                          (TextureDimension)(data.dimension & 15), data.mipBias);
    }
}

void UploadMatrixUniformGL(GlslGpuProgram* program, int location, const float* matrix)
{
    // Without a program there is no cache, so the matrix goes to OpenGL unconditionally. It is
    // taken as 16 floats in column order, with no transpose.
    if (NeedsUpload(CacheUnlessQuirk(program != nullptr ? &program->GetUniformCache() : nullptr), location,
                    matrix, 16))
        glUniformMatrix4fvARB(location, 1, GL_FALSE, matrix);
}

// The device's program operations.

void GfxDeviceGL::SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params,
                                       const unsigned char* const* paramsBuffer)
{
    // One GLSL program covers both stages and is looked up in the vertex slot.
    GlslGpuProgram* glsl = static_cast<GlslGpuProgram*>(programs[kShaderVertex]);
    if (glsl != nullptr)
    {
        // Skips a redundant bind. DestroySubProgram sets the remembered ID to -1, which forces the
        // next one through.
        if ((int)glsl->GetGLProgram() != m_State.activeProgramID)
        {
            glUseProgramObjectARB(glsl->GetGLProgram());
            m_State.activeProgramID = (int)glsl->GetGLProgram();
            m_State.activeProgramType = kGpuProgramKindGLSL;
        }
        m_State.activeProgram = glsl;
        m_State.activeProgramParams = const_cast<GpuProgramParameters*>(params[kShaderVertex]);
        DisableFFFog();
    }
    else
    {
        // An ID of -1 also lands here, so program 0 is really bound after the active program was
        // destroyed.
        if (m_State.activeProgramID != 0)
        {
            glUseProgramObjectARB(0);
            m_State.activeProgramType = -1;
            m_State.activeProgramID = 0;
        }
        m_State.activeProgram = nullptr;
        m_State.activeProgramParams = const_cast<GpuProgramParameters*>(params[kShaderVertex]);
    }
    // Runs after the bind because the uploads go to the bound program. Stages without a program or
    // parameters point at the null indices, which spares BeforeDrawCall a null check.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (programs[stage] != nullptr && params[stage] != nullptr)
        {
            programs[stage]->ApplyGpuProgram(*params[stage], paramsBuffer[stage]);
            m_BuiltinParamIndices[stage] = &params[stage]->GetBuiltinParams();
        }
        else
            m_BuiltinParamIndices[stage] = &m_NullParamIndices;
    }
}

bool GfxDeviceGL::IsShaderActive(ShaderType) const
{
    // The answer is the same for both stages; -1 means that no program is in use.
    return m_State.activeProgramType != -1;
}

void GfxDeviceGL::DestroySubProgram(Glintwork::SubProgram* subProgram)
{
    const GfxDeviceServiceHooks& hooks = GetGfxDeviceServiceHooks();
    GpuProgram* program =
        hooks.getSubProgramGpuProgram != nullptr ? hooks.getSubProgramGpuProgram(subProgram) : nullptr;
    // The comparison reads the program, so it must precede the destroy hook. OpenGL may hand the
    // freed number to a new program, which would then look already bound.
    if (program != nullptr && program->GetProgramKind() == kGpuProgramKindGLSL &&
        (int)static_cast<GlslGpuProgram*>(program)->GetGLProgram() == m_State.activeProgramID)
    {
        // The next bind must reach OpenGL again.
        m_State.activeProgram = nullptr;
        m_State.activeProgramParams = nullptr;
        m_State.activeProgramID = -1;
        m_State.activeProgramType = -1;
    }
    if (hooks.destroySubProgram != nullptr)
        hooks.destroySubProgram(subProgram);
}

// Overrides values of the active program for properties found in the block. Overrides enter the
// same cache as ApplyGpuProgram's values, so the next apply sees the difference and uploads its
// own value again.
void GfxDeviceGL::SetMaterialProperties(const MaterialPropertyBlock& block)
{
    GlslGpuProgram* program = static_cast<GlslGpuProgram*>(m_State.activeProgram);
    const GpuProgramParameters* params =
        static_cast<const GpuProgramParameters*>(m_State.activeProgramParams);
    if (program == nullptr || params == nullptr || block.IsEmpty())
        return;
    UniformCache* cache = CacheUnlessQuirk(&program->GetUniformCache());
    const float* buffer = block.GetBufferBegin();
    const size_t bufferSize = block.GetBufferSize();
    for (const MaterialPropertyBlock::Property* property = block.GetPropertiesBegin();
         property != block.GetPropertiesEnd(); ++property)
    {
        // Values must lie inside the block's buffer.
        const size_t words = (size_t)property->rows * property->cols * property->arraySize;
        // With 20 words in the buffer, a matrix at offset 12 would end at 28 and is skipped.
        if (words == 0 || (size_t)property->offset + words > bufferSize)
            continue;
        const float* value = buffer + property->offset;
        if (property->texDim != 0)
        {
            const GpuProgramParameters::TextureParameter* texture =
                params->FindTextureParam(property->name, (TextureDimension)property->texDim);
            if (texture == nullptr)
                continue;
            TextureID id;
            // The float slot carries the texture ID as raw bits, so it is copied, not converted.
            memcpy(&id.m_ID, value, 4);
            SetTexture(kShaderFragment, (int)((UInt32)texture->m_Index >> 24), texture->m_SamplerIndex, id,
                       texture->m_Dim, std::numeric_limits<float>::infinity());
            continue;
        }
        const GpuProgramParameters::ValueParameter* param = params->FindParam(property->name);
        // Rows must agree, which keeps a matrix property off a vector uniform and the reverse.
        if (param == nullptr || param->m_RowCount != property->rows)
            continue;
        if (property->rows == 4)
        {
            if (words >= 16 && NeedsUpload(cache, param->m_Index, value, 16))
                glUniformMatrix4fvARB(param->m_Index, 1, GL_FALSE, value);
        }
        else if (property->rows == 1)
        {
            // The uniform's width decides, not the property's: a four-float property on a single
            // float uniform uploads just its first value.
            const int n = param->m_ColCount;
            if (n < 1 || n > 4)
                continue;
            // A narrower value (a float on a vector uniform) reads no further than its own floats.
            float padded[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if ((size_t)n > words)
            {
                // A lone 0.5 on a four-component uniform is uploaded as (0.5, 0, 0, 0).
                memcpy(padded, value, words * sizeof(float));
                value = padded;
            }
            if (NeedsUpload(cache, param->m_Index, value, n))
                UploadVector(param->m_Index, param->m_Type, n, value);
        }
    }
}

// Supplies what depends on the object's world matrix, so it has to run after that matrix and the
// shaders are set.
void GfxDeviceGL::BeforeDrawCall()
{
    GlslGpuProgram* program = m_State.activeProgramType == kGpuProgramKindGLSL
                                  ? static_cast<GlslGpuProgram*>(m_State.activeProgram)
                                  : nullptr;
    const BuiltinShaderParamIndices* stages[2] = {m_BuiltinParamIndices[kShaderVertex],
                                                  m_BuiltinParamIndices[kShaderFragment]};
    bool usesInverse = false;
    for (const BuiltinShaderParamIndices* stage : stages)
    {
        const int location = stage->mat[kShaderInstanceMatM].gpuIndex;
        // If both stages name the same location, the cache drops the second upload.
        if (location >= 0)
            UploadMatrixUniformGL(program, location, m_WorldMatrix.GetPtr());
        usesInverse = usesInverse || stage->mat[kShaderInstanceMatInvM].gpuIndex >= 0;
    }
    // The inverse is computed once, and only when a stage asks for it.
    if (usesInverse)
    {
        Matrix4x4f inverse;
        Matrix4x4f::Invert_General3D(m_WorldMatrix, inverse);
        for (const BuiltinShaderParamIndices* stage : stages)
        {
            const int location = stage->mat[kShaderInstanceMatInvM].gpuIndex;
            if (location >= 0)
                UploadMatrixUniformGL(program, location, inverse.GetPtr());
        }
    }

    // Without a program, the lightmap scale and offset go through the texture matrix. The mask has
    // one bit per unit: 5 selects units 0 and 2.
    if (m_State.activeProgramType == -1 && m_LightmapTexMatrixUnits != 0)
    {
        const Vector4f& st = m_BuiltinParamValues.GetVectorParam(kShaderVecLightmapST);
        glMatrixMode(GL_TEXTURE);
        for (int unit = 0; unit < 4; ++unit)
        {
            if ((m_LightmapTexMatrixUnits & (1u << unit)) == 0)
                continue;
            ActivateTextureUnitGL(unit);
            // The matrix is loaded directly, so the remembered state of this unit no longer holds.
            m_State.textures[unit].texMatrixKnown = false;
            Matrix4x4f matrix = Matrix4x4f::CreateIdentity();
            // In column order, 0 and 5 scale and 12 and 13 shift. With st = (0.5, 0.5, 0.25, 0), u
            // = 1 becomes 0.75.
            matrix.m_Data[0] = st.x;
            matrix.m_Data[5] = st.y;
            matrix.m_Data[12] = st.z;
            matrix.m_Data[13] = st.w;
            glLoadMatrixf(matrix.GetPtr());
        }
        // Leaves unit 0 active and the modelview matrix selected, so later matrix calls do not hit
        // a texture matrix.
        ActivateTextureUnitGL(0);
        glMatrixMode(GL_MODELVIEW);
    }
}
