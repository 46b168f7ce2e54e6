/*
 * Compiles GLSL texts through the OpenGL device, feeds them values and judges the result by OpenGL
 * queries, call counts and the colour of one drawn pixel. Values travel from two static maps
 * through the service hooks into a prepared buffer, and from there to the uniforms when the
 * program is bound. Property blocks change a program that is already bound, so a draw has to come
 * before them. Counting wrappers around the two uniform uploads show when the device's cache let a
 * value through. Hooks, maps and counters are global, so the fixture sets them up and clears them
 * around each test.
 */
#include "Runtime/GfxDevice/opengl/GlslGpuProgram.h"

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{
// The look-ups the tests install never read the pass context; this stands in for one.
Glintwork::ShaderPassContext* NoPassContext()
{
    // Preparing values takes the context by reference, so some address has to be given even though
    // nothing is stored there. A look-up hook that did read the context would find only these zero
    // bytes.
    alignas(16) static char storage[16];
    return reinterpret_cast<Glintwork::ShaderPassContext*>(storage);
}

// These count calls and not values: an upload of several vectors in one call adds one.
int s_Uniform4Calls = 0, s_UniformMatrixCalls = 0;
// Filled in by SetUp before the wrappers are installed, and what the wrappers forward to.
PFNGLUNIFORM4FVARBPROC s_RealUniform4fv = nullptr;
PFNGLUNIFORMMATRIX4FVARBPROC s_RealUniformMatrix4fv = nullptr;
// Must keep the GLEW pointer's signature and calling convention, as the device calls it in place
// of the driver's function. Forwarding the call keeps the drawn pixels meaningful.
void GLAPIENTRY CountUniform4fv(GLint location, GLsizei count, const GLfloat* values)
{
    ++s_Uniform4Calls;
    s_RealUniform4fv(location, count, values);
}
void GLAPIENTRY CountUniformMatrix4fv(GLint location, GLsizei count, GLboolean transpose,
                                      const GLfloat* values)
{
    ++s_UniformMatrixCalls;
    s_RealUniformMatrix4fv(location, count, transpose, values);
}

// The material values the shader-system look-ups answer with, by property name.
std::map<int, Vector4f> s_Vectors;
// Keyed by the index that Name returns. A look-up uses operator[], so an unknown name gains an
// entry and never yields null. Map entries do not move when others are added, so pointers already
// handed out stay valid.
std::map<int, Matrix4x4f> s_Matrices;
const Vector4f* TestVector(const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int name,
                           Glintwork::PropertyLocation& location)
{
    // Reports the value as found on the property sheet itself, although the sheet passed in is
    // null in these tests.
    location = Glintwork::kLocalProperty;
    return &s_Vectors[name];
}
const Matrix4x4f* TestMatrix(const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int name,
                             Glintwork::PropertyLocation& location)
{
    location = Glintwork::kLocalProperty;
    return &s_Matrices[name];
}

// No sheet holds a texture: samplers are bound by the property blocks alone.
Glintwork::TexEnv* TestNoTexEnv(const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                                TextureDimension, Glintwork::PropertyLocation& location)
{
    location = Glintwork::kMissingProperty;
    return nullptr;
}

// Registers the text as a property name and returns its index, the key under which tests store
// values and the hooks look them up.
int Name(const char* text)
{
    Glintwork::FastPropertyName name;
    name.Init(text);
    return name.index;
}

Glintwork::FastPropertyName GlslBlockName(const char* text)
{
    Glintwork::FastPropertyName name;
    name.Init(text);
    return name;
}

// A full-screen triangle drawn with the position only.
const float kTriangle[9] = {-1.0f, -1.0f, 0.0f, 3.0f, -1.0f, 0.0f, -1.0f, 3.0f, 0.0f};

// A program together with the output its creation filled in. The output owns the parameters and
// channel assignments, so the two have to live equally long. Members are destroyed in reverse
// order, the program before its output.
struct Program
{
    std::unique_ptr<CreateGpuProgramOutput> output{new CreateGpuProgramOutput()};
    std::unique_ptr<GpuProgram> program;
    // The cast holds because Make puts the GLSL marker in front of its texts.
    GlslGpuProgram* glsl() const { return static_cast<GlslGpuProgram*>(program.get()); }
    // Not for a program that failed to compile: its output has no parameters, and this would
    // dereference null.
    const GpuProgramParameters& params() const { return *output->GetParams(); }
};

// Adds a vertex buffer, look-up hooks and counted uniform uploads to the shared OpenGL fixture. A
// test normally calls Make, stores values in the maps, calls Prepare, then Draw, and reads the
// result with Pixel.
class GlslGpuProgramTest : public GLTestFixture
{
  protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ASSERT_NE(MakeDevice(), nullptr);
        s_Uniform4Calls = s_UniformMatrixCalls = 0;
        // Saved after the device exists and before the replacement below; a wrapper saved as the
        // real function would call itself without end.
        s_RealUniform4fv = glUniform4fvARB;
        s_RealUniformMatrix4fv = glUniformMatrix4fvARB;
        glUniform4fvARB = CountUniform4fv;
        glUniformMatrix4fvARB = CountUniformMatrix4fv;
        // Starts from all null, so only the three look-ups set here are replaced. Tests that need
        // more copy the current hooks and add to them, so that these stay in place.
        GfxDeviceServiceHooks hooks = {};
        hooks.getVector = TestVector;
        hooks.getMatrix = TestMatrix;
        hooks.getTexEnv = TestNoTexEnv;
        SetGfxDeviceServiceHooks(&hooks);
        // Entries from an earlier test would otherwise answer for a name that this test forgot to
        // set.
        s_Vectors.clear();
        s_Matrices.clear();

        SetUpFlatView();
        m_Vertices = m_Device->CreateVertexBuffer();
        m_Device->UpdateVertexBuffer(m_Vertices, kGfxBufferModeStatic, kGfxBufferLabelDefault,
                                     sizeof(kTriangle), kTriangle, 0);
    }
    void TearDown() override
    {
        // The device is null when SetUp stopped at its assertion, and then there is nothing to
        // unbind or delete.
        if (m_Device != nullptr)
        {
            GpuProgram* none[kShaderTypeCount] = {};
            const GpuProgramParameters* noParams[kShaderTypeCount] = {};
            const unsigned char* noBuffers[kShaderTypeCount] = {};
            // Unbinds first, so the device no longer refers to a program or its parameters when
            // they are destroyed below.
            m_Device->SetShadersThreadable(none, noParams, noBuffers);
            m_Device->DeleteVertexBuffer(m_Vertices);
        }
        // Has to happen before the base class tears down, because destroying a program releases
        // its OpenGL objects.
        m_Programs.clear();
        SetGfxDeviceServiceHooks(nullptr);
        glUniform4fvARB = s_RealUniform4fv;
        glUniformMatrix4fvARB = s_RealUniformMatrix4fv;
        GLTestFixture::TearDown();
    }

    // Compiles the text behind the marker that identifies it as GLSL. The returned reference stays
    // good when further programs are made, because the vector holds pointers and only those move
    // when it grows. Failure is not checked here, so the tests can look at it.
    Program& Make(const std::string& text)
    {
        m_Programs.emplace_back(new Program());
        Program& p = *m_Programs.back();
        p.program.reset(m_Device->CreateGpuProgram("!!GLSL" + text, *p.output));
        return p;
    }
    std::vector<UInt8> Prepare(const Program& p)
    {
        // The 16 extra bytes keep the buffer pointer non-null for a program whose values take no
        // space, such as one that uses built-in matrices only.
        std::vector<UInt8> buffer(p.params().GetValuesSize() + 16);
        Glintwork::ShaderPassContext* context = NoPassContext();
        p.params().PrepareValues(nullptr, *context, buffer.data(), buffer.data());
        return buffer;
    }
    // Binds the program with the buffer and draws the full-screen triangle.
    void Draw(Program& p, const std::vector<UInt8>& buffer)
    {
        // A linked GLSL program contains both stages, so a single slot is filled and the others
        // stay null. The arrays are parallel: program, parameters and buffer share an index.
        GpuProgram* programs[kShaderTypeCount] = {nullptr, p.program.get()};
        const GpuProgramParameters* params[kShaderTypeCount] = {nullptr, &p.params()};
        const unsigned char* buffers[kShaderTypeCount] = {nullptr, buffer.data()};
        m_Device->SetShadersThreadable(programs, params, buffers);
        DrawTriangle();
    }
    // The full-screen triangle with whatever program is bound.
    void DrawTriangle()
    {
        // Only the position is described and bound, three floats with a stride of 12, so the
        // shaders here can read gl_Vertex but get no vertex data for other attributes.
        VertexChannelsInfo info;
        memset(&info, 0, sizeof(info));
        info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 0);
        VertexStreamSource stream{m_Vertices, 12};
        DrawBuffersRange range{kPrimitiveTriangles, 0, 3, 0, 0, 3};
        m_Device->DrawBuffers(nullptr, &stream, 1, &range, 1, m_Device->GetVertexDeclaration(info), channels);
    }
    // The centre pixel's colour (the surface may have no alpha).
    static std::vector<unsigned char> Pixel()
    {
        const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
        // Pixel (32, 32) of the 64x64 view begins at byte (32 * 64 + 32) * 4 = 8320; red, green
        // and blue are taken.
        return std::vector<unsigned char>(pixels.begin() + (32 * 64 + 32) * 4,
                                          pixels.begin() + (32 * 64 + 32) * 4 + 3);
    }
    // Gives null for a name the program has no value parameter for, which several tests check on
    // purpose.
    const GpuProgramParameters::ValueParameter* Find(const Program& p, const char* name)
    {
        Glintwork::FastPropertyName n;
        n.Init(name);
        return p.params().FindParam(n);
    }

    VertexBuffer* m_Vertices = nullptr;
    // Held by pointer so that references returned by Make survive later additions.
    std::vector<std::unique_ptr<Program>> m_Programs;
};

// Both stages share one text; the VERTEX and FRAGMENT symbols select the part that each
// compilation sees.
const char* const kTintProgram = "#version 120\n"
                                 "#ifdef VERTEX\n"
                                 "uniform mat4 _GlslMatrix;\n"
                                 "void main() { gl_Position = _GlslMatrix * gl_Vertex; }\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "uniform vec4 _GlslTint;\n"
                                 "void main() { gl_FragColor = _GlslTint; }\n"
                                 "#endif\n";

// A mat4 has four columns but takes one uniform location, so the vector declared next can sit at
// the location directly after it. A cache that filed the matrix under four successive locations
// would find the tint already stored there and skip its upload. The tint is therefore chosen equal
// to the second column of the identity matrix, the very value such a cache would hold.
TEST_F(GlslGpuProgramTest, AMatrixNeverHidesTheUniformAtTheNextLocation)
{
    // The matrix comes first in the ready order.
    Name("_GlslMatrix");
    Name("_GlslTint");
    Program& p = Make(kTintProgram);
    ASSERT_NE(nullptr, p.program);
    ASSERT_TRUE(p.program->IsSupported());
    EXPECT_EQ(kGpuProgramKindGLSL, p.program->GetProgramKind());
    const GpuProgramParameters::ValueParameter* matrix = Find(p, "_GlslMatrix");
    const GpuProgramParameters::ValueParameter* tint = Find(p, "_GlslTint");
    ASSERT_NE(nullptr, matrix);
    ASSERT_NE(nullptr, tint);
    EXPECT_TRUE(matrix->m_IsMatrix);
    EXPECT_EQ(4, tint->m_ColCount);
    // The rest of the test proves nothing unless the two locations are neighbours, so that is
    // checked first.
    EXPECT_EQ(matrix->m_Index + 1, tint->m_Index) << "the driver lays these out next to each other";

    s_Matrices[Name("_GlslMatrix")] = Matrix4x4f::CreateIdentity();
    s_Vectors[Name("_GlslTint")] = Vector4f(0.0f, 1.0f, 0.0f, 0.0f); // the matrix's second column
    const std::vector<UInt8> buffer = Prepare(p);
    Draw(p, buffer);
    // Green can only come from the tint having been uploaded; the counts below show one call for
    // each uniform.
    EXPECT_EQ((std::vector<unsigned char>{0, 255, 0}), Pixel());
    EXPECT_EQ(1, s_UniformMatrixCalls);
    EXPECT_EQ(1, s_Uniform4Calls);

    // The same values again reach OpenGL not at all; with the upload quirk every time.
    p.program->ApplyGpuProgram(p.params(), buffer.data());
    EXPECT_EQ(1, s_UniformMatrixCalls);
    EXPECT_EQ(1, s_Uniform4Calls);
    // With the quirk set, the cache must be passed over, so one more call is made for each uniform
    // although nothing changed.
    gGraphicsCaps.quirkUniformUpload = true;
    p.program->ApplyGpuProgram(p.params(), buffer.data());
    EXPECT_EQ(2, s_UniformMatrixCalls);
    EXPECT_EQ(2, s_Uniform4Calls);
    // Cleared again, because the property blocks below count on the cache holding back repeated
    // values.
    gGraphicsCaps.quirkUniformUpload = false;

    // A property block overrides the tint through the same cache.
    MaterialPropertyBlock block;
    block.AddPropertyVector(GlslBlockName("_GlslTint"), Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    m_Device->SetMaterialProperties(block);
    m_Device->SetMaterialProperties(block);
    // Two calls came before; the first use of the block adds the third and the identical second
    // use adds none.
    EXPECT_EQ(3, s_Uniform4Calls);
    DrawTriangle();
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 255}), Pixel());

    // A float on the vector fills its first component and reads none of the floats after it.
    MaterialPropertyBlock narrow;
    narrow.AddPropertyFloat(GlslBlockName("_GlslTint"), 1.0f);
    // Four ones follow the single float in the block's data. If four floats were read for the
    // tint, it would turn white and not red. The program has no uniform of this second name, so it
    // adds no upload either.
    narrow.AddPropertyVector(GlslBlockName("_GlslOther"), Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    m_Device->SetMaterialProperties(narrow);
    EXPECT_EQ(4, s_Uniform4Calls);
    DrawTriangle();
    EXPECT_EQ((std::vector<unsigned char>{255, 0, 0}), Pixel());
}

// Built-in matrices do not pass through the value buffer. The device works them out from its world
// matrix at draw time and sends them only when they differ from the cached ones.
TEST_F(GlslGpuProgramTest, ObjectToWorldIsUploadedBeforeEachDrawThroughTheCache)
{
    Program& p = Make("#ifdef VERTEX\n"
                      "uniform mat4 _Object2World;\n"
                      "void main() { gl_Position = _Object2World * gl_Vertex; }\n"
                      "#endif\n"
                      "#ifdef FRAGMENT\n"
                      "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n"
                      "#endif\n");
    ASSERT_TRUE(p.program->IsSupported());
    // The only uniform is a built-in one, so there are no ordinary value parameters and nothing to
    // prepare.
    EXPECT_EQ(0u, p.params().GetValueParams().size());
    EXPECT_EQ(0, p.params().GetValuesSize());
    EXPECT_GE(p.params().GetBuiltinParams().mat[kShaderInstanceMatM].gpuIndex, 0);
    // An index of -1 marks a built-in matrix that the program does not use.
    EXPECT_EQ(-1, p.params().GetBuiltinParams().mat[kShaderInstanceMatMVP].gpuIndex);

    const std::vector<UInt8> buffer(16);
    m_Device->SetWorldMatrix(Matrix4x4f::CreateIdentity());
    Draw(p, buffer);
    EXPECT_EQ((std::vector<unsigned char>{255, 0, 255}), Pixel());
    Draw(p, buffer);
    // Two draws with an unchanged world matrix need a single upload.
    EXPECT_EQ(1, s_UniformMatrixCalls);

    // Moved right by the whole viewport, the triangle leaves it.
    Matrix4x4f moved = Matrix4x4f::CreateIdentity();
    // Element 12 is the x translation of a column-major matrix. The view is 2 units wide, so the
    // triangle's x range of -1 to 3 becomes 1 to 5, wholly past the right edge.
    moved.m_Data[12] = 2.0f;
    m_Device->SetWorldMatrix(moved);
    // The view still shows the earlier magenta triangle, so without a clear the black check below
    // could not pass.
    m_Device->Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    Draw(p, buffer);
    EXPECT_EQ(2, s_UniformMatrixCalls);
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0}), Pixel());
    EXPECT_TRUE(m_Device->IsShaderActive(kShaderFragment));

    // _World2Object gets the inverse: the same world matrix moves the triangle left instead.
    Program& inverse = Make("#ifdef VERTEX\n"
                            "uniform mat4 _World2Object;\n"
                            "void main() { gl_Position = _World2Object * gl_Vertex; }\n"
                            "#endif\n"
                            "#ifdef FRAGMENT\n"
                            "void main() { gl_FragColor = vec4(1.0, 0.0, 1.0, 1.0); }\n"
                            "#endif\n");
    // The program is entered under the inverse matrix's own slot, so the device knows to invert
    // the world matrix for it.
    EXPECT_GE(inverse.params().GetBuiltinParams().mat[kShaderInstanceMatInvM].gpuIndex, 0);
    Draw(inverse, buffer);
    // Shifted left by 2, the triangle covers the points with x + y below 0. Pixel (16, 16) is at
    // about (-0.48, -0.48) and lies inside it; pixel (48, 48) is at about (0.52, 0.52), lies
    // outside and keeps the cleared black.
    const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
    EXPECT_EQ(255, pixels[(16 * 64 + 16) * 4]);
    EXPECT_EQ(0, pixels[(48 * 64 + 48) * 4]);
}

// OpenGL names the elements lights[0] and so on, while the engine looks for lights0, lights1 and
// lights2. Each numbered name must carry the location of its own element. The shader adds up all
// three so that none is optimised away.
TEST_F(GlslGpuProgramTest, UniformArraysBecomeNumberedElements)
{
    Program& p = Make("#ifdef VERTEX\n"
                      "void main() { gl_Position = gl_Vertex; }\n"
                      "#endif\n"
                      "#ifdef FRAGMENT\n"
                      "uniform vec4 lights[3];\n"
                      "void main() { gl_FragColor = lights[0] + lights[1] + lights[2]; }\n"
                      "#endif\n");
    ASSERT_TRUE(p.program->IsSupported());
    for (int i = 0; i < 3; ++i)
    {
        const std::string element = "lights" + std::to_string(i);
        const GpuProgramParameters::ValueParameter* param = Find(p, element.c_str());
        ASSERT_NE(nullptr, param) << element;
        const std::string glName = "lights[" + std::to_string(i) + "]";
        EXPECT_EQ(glGetUniformLocationARB(p.glsl()->GetGLProgram(), glName.c_str()), param->m_Index);
    }
    // Neither the bare array name nor a number past the end may exist as a parameter.
    EXPECT_EQ(nullptr, Find(p, "lights"));
    EXPECT_EQ(nullptr, Find(p, "lights3"));

    ConsoleCapture console;
    // Indexing with a uniform keeps the compiler from knowing which elements are read, so it
    // cannot trim the array below the limit.
    Program& big = Make("#ifdef VERTEX\n"
                        "void main() { gl_Position = gl_Vertex; }\n"
                        "#endif\n"
                        "#ifdef FRAGMENT\n"
                        "uniform vec4 big[120];\n"
                        "uniform int pick;\n"
                        "void main() { gl_FragColor = big[pick]; }\n"
                        "#endif\n");
    EXPECT_NE(std::string::npos, console.Text().find("GLSL: array sizes larger than 99 not supported"));
    // The limit keeps 99 elements, numbered 0 to 98, so big98 is the last one and big99 does not
    // exist.
    EXPECT_NE(nullptr, Find(big, "big98"));
    EXPECT_EQ(nullptr, Find(big, "big99"));
    // Cutting the array short must not cost the program its other uniforms.
    ASSERT_NE(nullptr, Find(big, "pick"));
    EXPECT_EQ(kShaderParamInt, Find(big, "pick")->m_Type);
}

// A compile error yields a program object that reports itself unsupported, not a null pointer. The
// log must hold one error, for the vertex stage, and none from linking a program that has no
// chance to link.
TEST_F(GlslGpuProgramTest, AFailedVertexStageLogsOneErrorAndIsUnsupported)
{
    ConsoleCapture console;
    Program& p = Make("#ifdef VERTEX\n"
                      "void main() { this is not glsl; }\n"
                      "#endif\n"
                      "#ifdef FRAGMENT\n"
                      "void main() { gl_FragColor = vec4(1.0); }\n"
                      "#endif\n");
    ASSERT_NE(nullptr, p.program);
    EXPECT_FALSE(p.program->IsSupported());
    const std::string& text = console.Text();
    const size_t first = text.find("GLSL shader load error (stage 1 shader");
    EXPECT_NE(std::string::npos, first) << text;
    // Searching again from just behind the first hit shows that the message appears once.
    EXPECT_EQ(std::string::npos, text.find("GLSL shader load error", first + 1));
    EXPECT_EQ(std::string::npos, text.find("GLSL program load error"));
    EXPECT_EQ(nullptr, p.output->GetParams());
}

// Checks what creation works out by inspecting the linked program: which vertex channels feed
// which targets, and which texture unit each sampler gets.
TEST_F(GlslGpuProgramTest, AttributesBindTheirChannelsAndSamplersTheirUnits)
{
    Program& p =
        Make("#version 120\n"
             "#ifdef VERTEX\n"
             "attribute vec4 Tangent;\n"
             "varying vec4 v;\n"
             "void main() { v = gl_MultiTexCoord3 + gl_MultiTexCoord5 + Tangent; gl_Position = gl_Vertex; }\n"
             "#endif\n"
             "#ifdef FRAGMENT\n"
             "varying vec4 v;\n"
             "uniform sampler2D _TexA;\n"
             "uniform samplerCube _TexB;\n"
             "void main() { gl_FragColor = v + texture2D(_TexA, v.xy) + textureCube(_TexB, v.xyz); }\n"
             "#endif\n");
    ASSERT_TRUE(p.program->IsSupported());
    const ChannelAssigns& channels = *p.output->GetChannelAssigns();
    EXPECT_EQ(kShaderChannelVertex, channels.GetSourceForTarget(0));
    // Texture coordinate sets start at target 4, so gl_MultiTexCoord3 arrives at 4 + 3 = 7.
    EXPECT_EQ(kShaderChannelTexCoord3, channels.GetSourceForTarget(7));
    EXPECT_EQ(0u, channels.GetTargetMap() & (1u << 9)); // there is no fifth coordinate channel
    // The linker picks the location of a named attribute, so the test has to ask for it. Generic
    // attributes are counted from target 12 up: location 1 would be target 13.
    const int tangent = glGetAttribLocationARB(p.glsl()->GetGLProgram(), "Tangent") + 12;
    EXPECT_EQ(kShaderChannelTangent, channels.GetSourceForTarget(tangent));

    const GpuProgramParameters::TextureParameterList& textures = p.params().GetTextureParams();
    ASSERT_EQ(2u, textures.size());
    for (int unit = 0; unit < 2; ++unit)
    {
        // One integer carries two values: the unit in the bits from 24 up and the uniform location
        // in the 24 below. Unit 1 at location 5 would be 0x01000005.
        EXPECT_EQ(unit, textures[unit].m_Index >> 24);
        EXPECT_EQ(-1, textures[unit].m_SamplerIndex);
    }
    Glintwork::FastPropertyName texA;
    texA.Init("_TexA");
    const GpuProgramParameters::TextureParameter* a = p.params().FindTextureParam(texA, kTexDim2D);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(glGetUniformLocationARB(p.glsl()->GetGLProgram(), "_TexA"), a->m_Index & 0xFFFFFF);

    // With a single texture image unit the same program is made but unsupported.
    gGraphicsCaps.maxTexImageUnits = 1;
    Program& q = Make("#version 120\n"
                      "#ifdef VERTEX\n"
                      "void main() { gl_Position = gl_Vertex; }\n"
                      "#endif\n"
                      "#ifdef FRAGMENT\n"
                      "uniform sampler2D _TexA;\n"
                      "uniform sampler2D _TexC;\n"
                      "void main() { gl_FragColor = texture2D(_TexA, vec2(0.0)) "
                      "+ texture2D(_TexC, vec2(0.0)); }\n"
                      "#endif\n");
    EXPECT_FALSE(q.program->IsSupported());
    // The sampler list is still complete, so the program was inspected as usual and only then
    // declared unsupported.
    EXPECT_EQ(2u, q.params().GetTextureParams().size());
}

// The hooks are plain functions, so what they return and count has to sit in statics.
GpuProgram* s_SubProgramGpuProgram = nullptr;
int s_SubProgramsDestroyed = 0;
GpuProgram* SubProgramGpuProgram(Glintwork::SubProgram*)
{
    return s_SubProgramGpuProgram;
}
// Only counts the call. The program stays owned by the fixture, which frees it in TearDown.
void DestroyTestSubProgram(Glintwork::SubProgram*)
{
    ++s_SubProgramsDestroyed;
}

// First sorts program texts by how they begin, then checks that creation refuses unusable ones
// with a log entry. Last, it destroys a sub-program whose program is still bound, which must make
// the device forget that program.
TEST_F(GlslGpuProgramTest, ProgramTextsAndDestroyingTheBoundSubProgram)
{
    EXPECT_EQ(kGpuProgramOutdated, CheckGpuProgramUsable("!!ARBfp1.0\nEND"));
    // The old assembly marker is recognised behind a leading number and dash too.
    EXPECT_EQ(kGpuProgramOutdated, CheckGpuProgramUsable("3.0-!!ARBvp1.0\nEND"));
    EXPECT_EQ(kGpuProgramUsable, CheckGpuProgramUsable("!!GLSL\n"));
    EXPECT_EQ(kGpuProgramOtherPlatform, CheckGpuProgramUsable("vs_4_0_level_9 x"));
    EXPECT_EQ(kGpuProgramOtherPlatform, CheckGpuProgramUsable("metal_fs"));
    // A text with no known marker passes as usable; only recognised markers rule a text out.
    EXPECT_EQ(kGpuProgramUsable, CheckGpuProgramUsable("something else"));
    {
        ConsoleCapture console;
        CreateGpuProgramOutput output;
        EXPECT_EQ(nullptr, m_Device->CreateGpuProgram("", output));
        EXPECT_NE(std::string::npos, console.Text().find("GpuProgram creation error: empty shader string"));
        EXPECT_EQ(nullptr, m_Device->CreateGpuProgram("!!error", output));
        EXPECT_NE(std::string::npos,
                  console.Text().find("Shader had programs with errors, disabling subshader\n"));
        EXPECT_EQ(nullptr, m_Device->CreateGpuProgram("!!ARBfp1.0\nMOV result.color, 1;\nEND", output));
        EXPECT_NE(std::string::npos,
                  console.Text().find("Failed to create a shader variant (starts with "
                                      "'!!ARBfp1.0'). You probably have precompiled shader "
                                      "asset from an old Orvex version."));
    }

    // An empty GLSL text makes a supported program without OpenGL objects.
    Program& empty = Make("");
    // The text passed on is the bare GLSL marker, so this is not the refused empty string from
    // above.
    ASSERT_NE(nullptr, empty.program);
    EXPECT_TRUE(empty.program->IsSupported());
    EXPECT_EQ(0u, empty.glsl()->GetGLProgram());

    Program& p = Make(kTintProgram);
    // The program has to be bound first, or destroying it would leave no bound state to clear.
    Draw(p, Prepare(p));
    EXPECT_EQ((int)p.glsl()->GetGLProgram(), m_Device->GetState().activeProgramID);
    GfxDeviceServiceHooks hooks = GetGfxDeviceServiceHooks();
    hooks.getSubProgramGpuProgram = SubProgramGpuProgram;
    hooks.destroySubProgram = DestroyTestSubProgram;
    SetGfxDeviceServiceHooks(&hooks);
    s_SubProgramGpuProgram = p.program.get();
    s_SubProgramsDestroyed = 0;
    // Null is enough here, because both hooks ignore the sub-program they are given.
    m_Device->DestroySubProgram(nullptr);
    EXPECT_EQ(1, s_SubProgramsDestroyed);
    // The value is -1 and not the 0 that stands for no program: it matches no real name, so the
    // next bind cannot be taken for a repeat and skipped.
    EXPECT_EQ(-1, m_Device->GetState().activeProgramID);
    EXPECT_FALSE(m_Device->IsShaderActive(kShaderVertex));
}

// Sub-programs as the shader system would hand them: the test's one program.
Program* s_SubProgram = nullptr;
GpuProgram* SubProgramProgram(Glintwork::SubProgram*)
{
    return s_SubProgram->program.get();
}
const GpuProgramParameters* SubProgramParams(Glintwork::SubProgram*)
{
    return &s_SubProgram->params();
}

// Takes one sub-program along two routes, the helper working directly on the device and the client
// acting without a thread. Both must prepare its values through the hooks and end with the same
// program bound.
TEST_F(GlslGpuProgramTest, GraphicsHelperPreparesAndBindsSubProgramsOnDeviceAndClient)
{
    Program& p = Make(kTintProgram);
    s_SubProgram = &p;
    GfxDeviceServiceHooks hooks = GetGfxDeviceServiceHooks();
    hooks.getSubProgramGpuProgram = SubProgramProgram;
    hooks.getSubProgramParams = SubProgramParams;
    SetGfxDeviceServiceHooks(&hooks);
    s_Matrices[Name("_GlslMatrix")] = Matrix4x4f::CreateIdentity();
    s_Vectors[Name("_GlslTint")] = Vector4f(1.0f, 1.0f, 0.0f, 1.0f);

    // The pointer only has to be non-null; the hooks never look at it and answer with
    // s_SubProgram.
    Glintwork::SubProgram* subPrograms[kShaderTypeCount] = {nullptr,
                                                            reinterpret_cast<Glintwork::SubProgram*>(&p)};
    Glintwork::ShaderPassContext* context = NoPassContext();
    GraphicsHelper::SetShaders(*m_Device, subPrograms, nullptr, *context);
    EXPECT_EQ((int)p.glsl()->GetGLProgram(), m_Device->GetState().activeProgramID);

    // The single-threaded client hands the sub-programs on the same way.
    GpuProgram* none[kShaderTypeCount] = {};
    const GpuProgramParameters* noParams[kShaderTypeCount] = {};
    const unsigned char* noBuffers[kShaderTypeCount] = {};
    // Unbinds in between. Otherwise the program left over from the first route would satisfy the
    // check on the second.
    m_Device->SetShadersThreadable(none, noParams, noBuffers);
    EXPECT_EQ(0, m_Device->GetState().activeProgramID);
    GfxDeviceClient* client = ORVEX_NEW(GfxDeviceClient, kMemGfxDevice)(false, true);
    client->SetRealGfxDevice(m_Device);
    {
        ConsoleCapture console;
        client->SetShadersMainThread(subPrograms, nullptr, *context);
        // An empty log shows that the client took the call without complaint.
        EXPECT_EQ("", console.Text());
    }
    EXPECT_EQ((int)p.glsl()->GetGLProgram(), m_Device->GetState().activeProgramID);
    // The device is still used below, so the test relies on deleting the client leaving the real
    // device alive.
    ORVEX_DELETE(client, kMemGfxDevice);

    DrawTriangle();
    EXPECT_EQ((std::vector<unsigned char>{255, 255, 0}), Pixel());
}
// Every uniform type the device reads is entered with its type and width, and a prepared buffer
// reaches OpenGL as that type: floats as floats, ints and bools truncated from the buffer's floats.
TEST_F(GlslGpuProgramTest, UniformsOfEveryTypeAndArraysReachTheProgramAsTheirType)
{
    // The sum f is 2.75 + 1 + 0 + (2 + 1 + 0 + 3) + 1 = 10.75 with the values set below, far under
    // the step at 1000, so blue stays 0. The colour still formally depends on each uniform, which
    // keeps the compiler from removing them.
    Program& p = Make("#version 120\n"
                      "#ifdef VERTEX\n"
                      "void main() { gl_Position = gl_Vertex; }\n"
                      "#endif\n"
                      "#ifdef FRAGMENT\n"
                      "uniform float _UF; uniform vec2 _UV2; uniform vec3 _UV3;\n"
                      "uniform int _UI; uniform ivec2 _UIV2; uniform ivec3 _UIV3; uniform ivec4 _UIV4;\n"
                      "uniform bool _UB; uniform bvec2 _UBV2; uniform bvec3 _UBV3; uniform bvec4 _UBV4;\n"
                      "uniform vec4 _UArr[2];\n"
                      "void main() {\n"
                      "  float f = _UF + _UV2.y + _UV3.z + float(_UI + _UIV2.y + _UIV3.z + _UIV4.w);\n"
                      "  if (_UB || _UBV2.y || _UBV3.z || _UBV4.w) f += 1.0;\n"
                      "  gl_FragColor = vec4(0.0, 0.0, step(1000.0, f), 0.0) + _UArr[0] + _UArr[1];\n"
                      "}\n"
                      "#endif\n");
    ASSERT_TRUE(p.program->IsSupported());
    struct Case
    {
        const char* name; // the engine's parameter name
        // The name OpenGL knows, which differs from the engine's only for array elements.
        const char* glName;
        ShaderParamType type;
        int columns;
    };
    const Case cases[] = {
        {"_UF", "_UF", kShaderParamFloat, 1},         {"_UV2", "_UV2", kShaderParamFloat, 2},
        {"_UV3", "_UV3", kShaderParamFloat, 3},       {"_UI", "_UI", kShaderParamInt, 1},
        {"_UIV2", "_UIV2", kShaderParamInt, 2},       {"_UIV3", "_UIV3", kShaderParamInt, 3},
        {"_UIV4", "_UIV4", kShaderParamInt, 4},       {"_UB", "_UB", kShaderParamBool, 1},
        {"_UBV2", "_UBV2", kShaderParamBool, 2},      {"_UBV3", "_UBV3", kShaderParamBool, 3},
        {"_UBV4", "_UBV4", kShaderParamBool, 4},      {"_UArr0", "_UArr[0]", kShaderParamFloat, 4},
        {"_UArr1", "_UArr[1]", kShaderParamFloat, 4},
    };
    // Scalars are read as floats, the rest as vectors.
    GfxDeviceServiceHooks hooks = GetGfxDeviceServiceHooks();
    // Scalars are read from the first component of the same vectors, so one map serves all types.
    // The lambda captures nothing and can therefore become a plain function pointer.
    hooks.getFloat = [](const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int name,
                        Glintwork::PropertyLocation& location) -> const float*
    {
        location = Glintwork::kLocalProperty;
        return &s_Vectors[name].x;
    };
    SetGfxDeviceServiceHooks(&hooks);
    // Fractions show truncation, 2.75 to 2 and 3.5 to 3, while the 1 and 0 between them give the
    // bools both outcomes.
    const Vector4f value(2.75f, 1.0f, 0.0f, 3.5f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const GpuProgramParameters::ValueParameter* param = Find(p, c.name);
        ASSERT_NE(nullptr, param);
        EXPECT_EQ(c.type, param->m_Type);
        EXPECT_EQ(c.columns, param->m_ColCount);
        EXPECT_EQ(glGetUniformLocationARB(p.glsl()->GetGLProgram(), c.glName), param->m_Index);
        s_Vectors[Name(c.name)] = value;
    }
    // Set after the loop, which gave the elements the common value. Red plus green makes the
    // yellow expected below, so both elements must have arrived.
    s_Vectors[Name("_UArr1")] = Vector4f(0.0f, 1.0f, 0.0f, 1.0f);
    s_Vectors[Name("_UArr0")] = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
    Draw(p, Prepare(p));
    EXPECT_EQ((std::vector<unsigned char>{255, 255, 0}), Pixel());

    const float floats[4] = {2.75f, 1.0f, 0.0f, 3.5f};
    const GLint ints[4] = {2, 1, 0, 3};
    for (const Case& c : cases)
    {
        // The fourth character is an r only in the _UArr names; for the shortest names it is the
        // terminating zero.
        if (c.glName[3] == 'r') // the array, checked by the pixel
            continue;
        SCOPED_TRACE(c.name);
        const GLint location = glGetUniformLocationARB(p.glsl()->GetGLProgram(), c.glName);
        if (c.type == kShaderParamFloat)
        {
            float read[4] = {};
            // Read from the program object, so this sees what OpenGL stored and not what the
            // device believes it sent. Only the uniform's own components are compared.
            glGetUniformfvARB(p.glsl()->GetGLProgram(), location, read);
            EXPECT_EQ(0, memcmp(read, floats, sizeof(float) * c.columns));
        }
        else
        {
            GLint read[4] = {};
            glGetUniformivARB(p.glsl()->GetGLProgram(), location, read);
            // A bool uniform reads back as 1 for a nonzero value, so an input of 2 is expected as
            // 1, whereas an int keeps its 2.
            for (int i = 0; i < c.columns; ++i)
                EXPECT_EQ(c.type == kShaderParamBool ? (ints[i] != 0 ? 1 : 0) : ints[i], read[i]) << i;
        }
    }
}

// A property block reaches the bound program's matrices through the cache and binds its
// textures on the sampler's unit.
TEST_F(GlslGpuProgramTest, PropertyBlockMatricesAndTexturesReachTheBoundProgram)
{
    // Two samplers are declared so that the block's texture has to go to the second unit. The
    // first feeds only alpha, which the pixel check ignores, but its use keeps it in the program.
    Program& p = Make("#version 120\n"
                      "#ifdef VERTEX\n"
                      "uniform mat4 _BlockMatrix;\n"
                      "void main() { gl_Position = _BlockMatrix * gl_Vertex; }\n"
                      "#endif\n"
                      "#ifdef FRAGMENT\n"
                      "uniform sampler2D _BlockTexA;\n"
                      "uniform sampler2D _BlockTexB;\n"
                      "void main() { gl_FragColor = vec4(texture2D(_BlockTexB, vec2(0.5)).rgb, "
                      "texture2D(_BlockTexA, vec2(0.5)).a); }\n"
                      "#endif\n");
    ASSERT_TRUE(p.program->IsSupported());
    s_Matrices[Name("_BlockMatrix")] = Matrix4x4f::CreateIdentity();
    Draw(p, Prepare(p));
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0}), Pixel()); // no textures yet
    EXPECT_EQ(1, s_UniformMatrixCalls);

    // All four texels are alike, so the sampling position cannot affect the colour.
    const UInt8 texels[16] = {0, 200, 100, 255, 0, 200, 100, 255, 0, 200, 100, 255, 0, 200, 100, 255};
    const TextureID texture = m_Device->CreateTextureID();
    m_Device->UploadTexture2D(texture, kTexDim2D, texels, sizeof(texels), 2, 2, kTexFormatRGBA32, 1, 0,
                              kTexUsageNone, kTexColorSpaceLinear);
    m_Device->SetTextureParams(texture, kTexDim2D, kTexFilterNearest, kTexWrapClamp, 1, false,
                               kTexColorSpaceLinear);

    // Moved right by the whole viewport, then the texture on the second sampler's unit.
    MaterialPropertyBlock block;
    Matrix4x4f moved = Matrix4x4f::CreateIdentity();
    moved.m_Data[12] = 2.0f;
    block.AddPropertyMatrix(GlslBlockName("_BlockMatrix"), moved);
    block.AddPropertyTexture(GlslBlockName("_BlockTexB"), kTexDim2D, texture);
    m_Device->SetMaterialProperties(block);
    m_Device->SetMaterialProperties(block); // the same matrix again: cached
    // One upload from the first draw and one for the moved matrix; the repeated block adds none.
    EXPECT_EQ(2, s_UniformMatrixCalls);
    // The second sampler has unit 1, so that is where the block must have put the texture.
    EXPECT_EQ((int)TextureIdMapGL_Query(texture), m_Device->GetState().textures[1].texID);
    m_Device->Clear(1, ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    DrawTriangle();
    EXPECT_EQ((std::vector<unsigned char>{0, 0, 0}), Pixel()); // moved out of the viewport

    // A property whose kind does not match its parameter, or whose value lies outside the block,
    // is skipped.
    MaterialPropertyBlock::Property wrongProperties[2] = {{GlslBlockName("_BlockMatrix"), 1, 4, 0, 1, 0},
                                                          {GlslBlockName("_BlockMatrix"), 4, 4, 0, 1, 8}};
    // The first property is 1 by 4, a vector aimed at a matrix. The second has the right shape but
    // starts at float 8, so its 16 floats would end at 24, past the 16 held here.
    float zeros[16] = {};
    MaterialPropertyBlock wrong(wrongProperties, 2, zeros, 16);
    m_Device->SetMaterialProperties(wrong);
    // Neither property may cause an upload, so the moved matrix stays in force.
    EXPECT_EQ(2, s_UniformMatrixCalls);

    MaterialPropertyBlock back;
    back.AddPropertyMatrix(GlslBlockName("_BlockMatrix"), Matrix4x4f::CreateIdentity());
    m_Device->SetMaterialProperties(back);
    DrawTriangle();
    // This last block holds the matrix alone. The colour shows that the texture bound by the first
    // block is still on its unit and that the triangle is back in view.
    EXPECT_EQ((std::vector<unsigned char>{0, 200, 100}), Pixel());
    m_Device->DeleteTexture(texture);
}
} // namespace
