// GUILayerFrame: RenderGUILayer of a camera's GUI layer holding 200 GUI textures (2 x 2 texture,
// 32 x 32 pixels) and 200 one-word GUI texts (a fixed-metric static font) on a 640 x 480 colour
// target of the OpenGL device, beside the same quads and text meshes drawn from prebuilt vertex
// data with one program: glBufferSubData and glDrawElements per element. The engine's extra work
// is the per-element matrices, the material passes and the text mesh cache's lookups. A second
// peer draws the same elements through the fixed-function calls the engine's path needs (client
// arrays from system memory, a colour and a modelview matrix an element): what the driver's side
// of that path costs, without any work of ours.
// Goal: at most 1.5 times the direct loop.
#include "Benchmarks/GfxDeviceGL/GLPeerProgram.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/IMGUI/UTF16String.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Shaders/BuiltinShaderSources.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Tests/Runtime/Misc/ResourceTestFiles.h"

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// Times a whole GUI frame drawn three ways over the same 400 elements, a quad and a word for each
// of 200 grid places. The first call of GetGUIFrameFixture starts the device, registers the
// engine's classes, builds the scene and copies its geometry for the two peers; later calls return
// that same fixture. Inside it the order matters: the device comes before any GL call, class
// registration before any object, and the largest element sizes before the peers' buffers. The
// benchmarks share one GL context, so each draw either sets the state it needs or relies on what
// the previous one reset. Every frame ends in glFinish, which puts the rendering itself into the
// measured time.
void InstallMeshClass();
void InstallShaderClasses();

namespace
{
using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;
using TextRenderingPrivate::GUIText;

// Counts pairs: each step of the scene loop adds one quad and one word, hence the factor 2 in the
// item counts.
const int kElements = 200;
const int kWidth = 640, kHeight = 480;

// The built-in GUI texture and error shaders, parsed from their texts when they load.
class GUIShaderFiles : public ResourceTestFiles
{
  public:
    // Runs after the classes are registered and before the first shader is wanted. The manager is
    // set first so that loads by instance ID reach ReadObject below, and the IDs are asked for
    // after InitializeAllResources.
    void Install()
    {
        SetPersistentManager(this);
        BuiltinResourceManager::StaticInitialize();
        InitializeAllResources();
        const int shader = Shader::GetClassIDStatic();
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        m_GUIShaderID = resources.GetResourceInstanceID(shader, "Internal-GUITexture.shader");
        // Files the shader's class under its instance ID in the base class's table; ReadObject
        // compares later requests with the ID kept here.
        classes[m_GUIShaderID] = shader;
        classes[resources.GetResourceInstanceID(shader, "Internal-ErrorShader.shader")] = shader;
    }
    // The base class makes the object, then a shader receives its source text by ID: the GUI
    // texture's ID selects that text, any other shader ID the error text. Null and objects of
    // other classes pass through unchanged.
    Object* ReadObject(int instanceID, AwakeFromLoadMode mode) override
    {
        Object* object = ResourceTestFiles::ReadObject(instanceID, mode);
        if (object != nullptr && object->GetClassID() == Shader::GetClassIDStatic())
            static_cast<Shader*>(object)->SetScript(instanceID == m_GUIShaderID ? kBuiltinGUITextureShaderText
                                                                                : kBuiltinErrorShaderText);
        return object;
    }

  private:
    int m_GUIShaderID = 0;
};

// Creates an engine object from T's class ID. The cast is unchecked and the result is dereferenced
// at once, so T's class must be registered before the call.
template <class T> T& Produce()
{
    return *static_cast<T*>(Object::Produce(T::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
}

Texture2D& NewTexture(UInt8 r, UInt8 g, UInt8 b)
{
    Texture2D& texture = Produce<Texture2D>();
    texture.Reset();
    // Allocates the pixel storage that the loop below writes: 2 x 2 texels of 4 bytes, 16 bytes in
    // all.
    texture.InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 0);
    for (int i = 0; i < 4; ++i)
    {
        // Texel i starts at byte 4 * i, so the last one, i = 3, fills bytes 12 to 15.
        UInt8* p = texture.GetRawImageData() + i * 4;
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 255;
    }
    // Has to follow the pixel writes, since it hands the finished image on to the device.
    texture.Apply(false, false);
    return texture;
}

// Every printable glyph advances 10 and covers 10 x 16 below the pen; lines 20 apart.
Font& NewFixedFont()
{
    Font& font = Produce<Font>();
    font.Reset();
    font.SetFontSize(16);
    font.SetLineSpacing(20.0f);
    // Codes 32 to 126, which makes 95 glyphs, the space among them.
    for (unsigned code = 32; code < 127; ++code)
    {
        CharacterInfo info;
        info.index = code;
        // The negative height makes the rectangle run from y = 0 down to y = -16.
        info.vert = Rectf(0.0f, 0.0f, 10.0f, -16.0f);
        info.uv = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        info.width = 10.0f;
        font.GetCharacterRects().push_back(info);
    }
    // Called once the list is complete, so that what it caches covers every glyph pushed above.
    font.CacheRects();
    return font;
}

// One element's vertices (position, colour, uv: 24 bytes) and 16-bit indices in pixel space.
struct DirectElement
{
    // Raw bytes, so that a quad built here and a mesh copied from the engine share one form:
    // position at byte 0, colour at 12, uv at 16. The vertex count is size() / 24.
    std::vector<UInt8> vertices;
    std::vector<UInt16> indices;
};

// The same element as the fixed-function pipeline draws it: its own vertices and a modelview matrix.
struct FixedFunctionElement
{
    DirectElement local;
    // Column by column, as glLoadMatrixf reads it, with the translation in elements 12 and 13.
    float modelview[16];
};

// Everything the three benchmarks share. Both element lists hold quad i at index 2 * i and word i
// at 2 * i + 1, so the peers draw in the same order.
struct GUIFrameFixture
{
    GUILayer* layer = nullptr;
    GLuint framebuffer = 0, colour = 0;
    GLuint program = 0, vertexBuffer = 0, indexBuffer = 0, texture = 0;
    std::vector<DirectElement> direct;
    std::vector<FixedFunctionElement> fixedFunction;
    // Different units: largestVertices is in bytes, largestIndices in 16-bit indices, which is why
    // the index buffer's size is doubled when it is allocated.
    size_t largestVertices = 0, largestIndices = 0;
    // The fixed-function peer's system memory, written for each element as the engine's is.
    std::vector<UInt8> systemVertices;
    std::vector<UInt16> systemIndices;
};

// Builds the matrix that takes (x, y) to (x + tx, sy * y + ty). With sy = -1 and ty = 120, a
// vertex at y = 16 lands on 104, the result TextElement computes on the CPU. The element is taken
// by value and moved in, so the caller's copy stays intact.
FixedFunctionElement AtMatrix(DirectElement local, float tx, float ty, float sy)
{
    FixedFunctionElement e{std::move(local), {1, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1}};
    return e;
}

// Leaves the new framebuffer bound and the viewport at its full size. Neither peer binds a
// framebuffer or sets a viewport, so both depend on these settings still being in force.
void MakeTarget(GUIFrameFixture& f)
{
    glGenRenderbuffersEXT(1, &f.colour);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, f.colour);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, kWidth, kHeight);
    glGenFramebuffersEXT(1, &f.framebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, f.framebuffer);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, f.colour);
    // An incomplete framebuffer rejects draws with an error, and the timings would then measure
    // nothing.
    if (glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT)
        abort();
    // Makes the device treat this framebuffer as its default one, so the engine's frame goes to
    // the same target as the peers'.
    gDefaultFBOGL = f.framebuffer;
    GetGfxDevice().SetViewport(RectT<int>(0, 0, kWidth, kHeight));
}

// The peer's program: pixel-space positions through one matrix, texture times colour times 2.
void MakeDirectProgram(GUIFrameFixture& f)
{
    // Maps pixels to clip space: on a 640-wide target x = 0 gives -1, x = 160 gives 160 / 640 * 2
    // - 1 = -0.5 and x = 640 gives 1. The depth is fixed at 0, so draw order alone decides what
    // covers what.
    const char* vertex = "#version 120\n"
                         "attribute vec3 position; attribute vec4 colour; attribute vec2 uv;\n"
                         "uniform vec2 size; varying vec4 c; varying vec2 t;\n"
                         "void main() { c = colour; t = uv;\n"
                         "  gl_Position = vec4(position.xy / size * 2.0 - 1.0, 0.0, 1.0); }\n";
    // The doubling makes a colour byte of 128 count as full: 128 / 255 * 2 is about 1.004, which
    // the RGBA8 target clamps to 1.
    const char* fragment = "#version 120\n"
                           "uniform sampler2D tex; varying vec4 c; varying vec2 t;\n"
                           "void main() { gl_FragColor = texture2D(tex, t) * c * 2.0; }\n";
    // DrawDirect feeds position, colour and uv through attribute slots 0, 1 and 2, so the linked
    // program must have them there.
    f.program = LinkPeerProgram(vertex, fragment);
    glGenBuffers(1, &f.vertexBuffer);
    glGenBuffers(1, &f.indexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, f.vertexBuffer);
    // Allocates storage without filling it. glBufferSubData cannot enlarge a buffer, so
    // largestVertices must be final by now and cover the biggest element.
    glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)f.largestVertices, nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(f.largestIndices * 2), nullptr, GL_DYNAMIC_DRAW);
    const UInt8 white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    glGenTextures(1, &f.texture);
    glBindTexture(GL_TEXTURE_2D, f.texture);
    // Filtered as the engine's texture is (bilinear, no mipmaps): the rasteriser samples alike.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Level 0 is the sole level supplied. GL's default minifying filter expects mipmaps and would
    // leave such a texture incomplete, so the linear filter set above is also needed for it to be
    // sampled at all.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
}

// A 4 x 4 grid of 24-byte vertices over the pixel rectangle, with the nine-slice indices.
DirectElement QuadElement(const Rectf& r)
{
    DirectElement e;
    // The repeated edges give the nine-slice grid borders of zero width. For a rectangle from 0 to
    // 32 the columns stand at 0, 0, 32, 32, so of the nine cells just the centre one has any area;
    // the rest still cost vertices and indices.
    const float xs[4] = {r.x, r.x, r.x + r.width, r.x + r.width};
    const float ys[4] = {r.y, r.y, r.y + r.height, r.y + r.height};
    const float us[4] = {0, 0, 1, 1};
    e.vertices.resize(16 * 24);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            UInt8* v = &e.vertices[(size_t)(row * 4 + column) * 24];
            const float position[3] = {xs[column], ys[row], 0.0f};
            // Half intensity in all four channels, alpha included, because both peers double the
            // product of texture and colour.
            const UInt8 colour[4] = {128, 128, 128, 128};
            const float uv[2] = {us[column], us[row]};
            memcpy(v, position, 12);
            memcpy(v + 12, colour, 4);
            memcpy(v + 16, uv, 8);
        }
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // The cell's first corner; the next row starts 4 vertices further on. The centre cell
            // has a = 5 and yields triangles 5, 9, 6 and 6, 9, 10. Nine cells make 54 indices.
            const UInt16 a = (UInt16)(row * 4 + column);
            for (UInt16 i : {a, (UInt16)(a + 4), (UInt16)(a + 1), (UInt16)(a + 1), (UInt16)(a + 4), (UInt16)(a + 5)})
                e.indices.push_back(i);
        }
    return e;
}

// The text's cached mesh as it is stored.
DirectElement MeshElement(Mesh& mesh)
{
    DirectElement e;
    const VertexBufferData& data = mesh.GetVertexBufferData();
    // Copies the bytes as they lie, so the mesh must store 24-byte vertices in DirectElement's
    // layout, and 16-bit indices for the line below.
    e.vertices.assign(data.buffer, data.buffer + (size_t)data.vertexCount * 24);
    e.indices.assign(mesh.GetIndexBuffer16(), mesh.GetIndexBuffer16() + mesh.GetIndexCount());
    return e;
}

// The text's cached mesh, moved to its pixel position as the engine's view matrix moves it.
DirectElement TextElement(Mesh& mesh, float tx, float ty)
{
    DirectElement e = MeshElement(mesh);
    for (size_t v = 0; v < e.vertices.size() / 24; ++v)
    {
        float position[2];
        // Takes just x and y, the first 8 bytes; depth, colour and uv stay as the mesh has them.
        // memcpy reads floats out of the byte vector without alignment or aliasing trouble.
        memcpy(position, &e.vertices[v * 24], 8);
        position[0] += tx;
        // The mesh's y runs opposite to the target's, so it is subtracted: with ty = 120, y = 16
        // becomes 104.
        position[1] = ty - position[1];
        memcpy(&e.vertices[v * 24], position, 8);
    }
    return e;
}

// Builds the scene on the first call and aborts if the device or a text mesh cannot be had. Each
// benchmark calls it before its timed loop, so whichever runs first pays for the set-up outside
// the measurement.
GUIFrameFixture& GetGUIFrameFixture()
{
    static GUIFrameFixture* fixture = nullptr;
    if (fixture != nullptr)
        return *fixture;
    // Has to precede the creation of the device, as Mesa reads these variables while it starts up.
    // The final 0 keeps a value already present in the environment.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
    GfxDeviceGL* device = CreateGLGfxDevice();
    if (device == nullptr)
        abort();
    // MakeTarget sets the viewport through GetGfxDevice, so the device is installed before that
    // call.
    SetGfxDevice(device);
    fixture = new GUIFrameFixture;
    GUIFrameFixture& f = *fixture;
    MakeTarget(f);
    // From here to the handlers the order is fixed: classes are registered, then initialised, and
    // the message identifiers exist before the handlers are set up. Objects are created after all
    // of it.
    BaseObjectManager::StaticInitialize();
    InstallMeshClass();
    InstallCameraClass();
    InstallShaderClasses();
    InstallTexture2DClass();
    InstallFontClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Orvex::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Orvex::GameObject::InitializeMessageHandlers();
    Glintwork::InstallShaderDeviceHooks();
    keywords::Cleanup();
    Glintwork::ShaderPassContextStaticInitialize();
    // Written through the shared context pointer, so it comes after the pass context's static
    // initialisation.
    Glintwork::g_SharedPassContext->m_KeywordWordCount = 1;
    // Matches the render target's size, so the engine and the rectangles computed for the peers
    // place elements on the same pixels.
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, (float)kWidth, (float)kHeight));
    // Static because Install hands its address to the persistent manager, which needs it after
    // this function returns.
    static GUIShaderFiles files;
    files.Install();

    Orvex::GameObject& camera = CreateGameObject("Camera", "Transform", "Camera", "GUILayer", nullptr);
    // Components are numbered in the order of the names above: Transform 0, Camera 1, GUILayer 2.
    // The cast is unchecked, so a change to that list must change this index too.
    f.layer = static_cast<GUILayer*>(&camera.GetComponentAtIndex(2));
    Texture2D& texture = NewTexture(255, 255, 255);
    Font& font = NewFixedFont();
    // One material serves all the words. It uses the GUI shader with the white texture, matching
    // the single white texture the peers bind.
    Orvex::Material& material = *Orvex::Material::CreateMaterial(*GetGUI2DMaterial()->GetShader(), 0);
    Glintwork::FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    material.SetTexture(mainTex, &texture);
    for (int i = 0; i < kElements; ++i)
    {
        // Places elements on 20 columns by 10 rows, as fractions of the screen. For i = 45 the
        // column is 5 and the row 2 (integer division), giving x = 0.27 and y = 0.25; the last, i
        // = 199, is at 0.97 and 0.95.
        const float x = (float)(i % 20) / 20.0f + 0.02f, y = (float)(i / 20) / 10.0f + 0.05f;
        Orvex::GameObject& quad = CreateGameObject("Quad", "Transform", "GUITexture", nullptr);
        // Quad i has depth i and its word i + 0.5, so all depths differ and quads alternate with
        // words, as in the peers' lists.
        static_cast<Transform&>(quad.GetComponentAtIndex(0)).SetLocalPosition(Vector3f(x, y, (float)i));
        // With x and y scaled to zero the screen gives the quad no size, and the pixel inset below
        // alone makes it 32 x 32 around its position.
        static_cast<Transform&>(quad.GetComponentAtIndex(0)).SetLocalScale(Vector3f(0, 0, 1));
        GUITexture& element = static_cast<GUITexture&>(quad.GetComponentAtIndex(1));
        element.SetPixelInset(Rectf(-16, -16, 32, 32));
        element.SetTexture(&texture);
        // Asks the element itself for its rectangle, so position, scale and inset must be set
        // before this line.
        f.direct.push_back(QuadElement(element.GetScreenRect(Rectf(0, 0, kWidth, kHeight))));
        // The quad's vertices are already in pixels, so its matrix is the identity.
        f.fixedFunction.push_back(AtMatrix(f.direct.back(), 0.0f, 0.0f, 1.0f));

        Orvex::GameObject& word = CreateGameObject("Word", "Transform", "GUIText", nullptr);
        static_cast<Transform&>(word.GetComponentAtIndex(0)).SetLocalPosition(Vector3f(x, y, (float)i + 0.5f));
        GUIText& text = static_cast<GUIText&>(word.GetComponentAtIndex(1));
        text.SetText("Word");
        text.SetFont(PPtr<Font>(&font));
        text.SetMaterial(PPtr<Orvex::Material>(&material));
        // The peers' text comes from the engine's own generator, so their vertex and index counts
        // are those of a real text mesh.
        TextRenderingPrivate::TextMeshGenerator* generator = TextRenderingPrivate::TextMeshGenerator::Get(
            UTF16String("Word"), &font, 0, 0, 0.0f, 4.0f, 1.0f, true, true, ColorRGBA32(255, 255, 255, 255), 0, 0);
        if (generator == nullptr || generator->GetMesh() == nullptr)
            abort();
        // Rounds to whole pixels; truncation after adding 0.5 is enough because the values are
        // never negative. For i = 45, 172.8 becomes 173 and 120 stays 120.
        const float tx = (float)(int)(x * kWidth + 0.5f), ty = (float)(int)(y * kHeight + 0.5f);
        f.direct.push_back(TextElement(*generator->GetMesh(), tx, ty));
        // Keeps the mesh unmoved and leaves the shift and the y flip to the matrix, where
        // TextElement applied them to the vertices.
        f.fixedFunction.push_back(AtMatrix(MeshElement(*generator->GetMesh()), tx, ty, -1.0f));
    }
    // Scanning one list is enough: each fixed-function element has the same byte and index counts
    // as its direct counterpart.
    for (const DirectElement& e : f.direct)
    {
        f.largestVertices = std::max(f.largestVertices, e.vertices.size());
        f.largestIndices = std::max(f.largestIndices, e.indices.size());
    }
    MakeDirectProgram(f);
    // Sized once for the largest element, so the per-element copies need neither a check nor a
    // reallocation.
    f.systemVertices.resize(f.largestVertices);
    f.systemIndices.resize(f.largestIndices);
    return f;
}

void DrawDirect(GUIFrameFixture& f)
{
    glUseProgram(f.program);
    // Uniforms go to the program in use, so these calls must follow glUseProgram.
    glUniform2f(glGetUniformLocation(f.program, "size"), (float)kWidth, (float)kHeight);
    glUniform1i(glGetUniformLocation(f.program, "tex"), 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, f.texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glBindBuffer(GL_ARRAY_BUFFER, f.vertexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, f.indexBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    // Each pointer call captures the buffer bound to GL_ARRAY_BUFFER at that moment, and the last
    // argument is a byte offset into it. Set once, the pointers hold for all elements, since every
    // upload starts at offset 0.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, (const void*)0);
    // GL_TRUE scales the bytes to 0..1, so 128 reaches the shader as about 0.502.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 24, (const void*)12);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 24, (const void*)16);
    for (const DirectElement& e : f.direct)
    {
        // Overwrites the previous element's data. GL runs commands in order, so the earlier draw
        // still sees its own vertices, at the price of a copy or a wait in the driver.
        glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)e.vertices.size(), e.vertices.data());
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, (GLsizeiptr)(e.indices.size() * 2), e.indices.data());
        glDrawElements(GL_TRIANGLES, (GLsizei)e.indices.size(), GL_UNSIGNED_SHORT, nullptr);
    }
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glDisableVertexAttribArray(2);
    // With a buffer still bound, the client-array pointers in DrawFixedFunction would be read as
    // offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // DrawFixedFunction selects no program itself and needs none to be active.
    glUseProgram(0);
    glFinish();
}

// The calls the fixed-function path needs for each element and nothing else: the vertices copied
// into system memory and drawn from there as client arrays, the element's colour and modelview
// matrix, one draw; the texture, the combiner, the blend and the projection set once a frame.
void DrawFixedFunction(GUIFrameFixture& f)
{
    std::vector<UInt8>& vertices = f.systemVertices;
    std::vector<UInt16>& indices = f.systemIndices;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, f.texture);
    glEnable(GL_TEXTURE_2D);
    // Combines texture and vertex colour by multiplication, for colour and alpha separately; with
    // the two scales of 2 below this equals the direct peer's fragment shader.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_RGB, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_RGB, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC0_ALPHA, GL_TEXTURE);
    glTexEnvi(GL_TEXTURE_ENV, GL_SRC1_ALPHA, GL_PRIMARY_COLOR);
    glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
    glTexEnvi(GL_TEXTURE_ENV, GL_ALPHA_SCALE, 2);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel, with the origin at the bottom left. The vertices' depth of 0 lies
    // inside the range from -1 to 100.
    glOrtho(0.0, kWidth, 0.0, kHeight, -1.0, 100.0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // Chooses the unit that the texture coordinate array belongs to, so it precedes enabling that
    // array.
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    for (const FixedFunctionElement& e : f.fixedFunction)
    {
        memcpy(vertices.data(), e.local.vertices.data(), e.local.vertices.size());
        memcpy(indices.data(), e.local.indices.data(), e.local.indices.size() * 2);
        // The enabled colour array supplies the colours actually drawn; this call is here as part
        // of the per-element cost.
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(e.modelview);
        glVertexPointer(3, GL_FLOAT, 24, vertices.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 24, vertices.data() + 12);
        glTexCoordPointer(2, GL_FLOAT, 24, vertices.data() + 16);
        // The second and third arguments bound the indices used: a quad's 384 bytes are 16
        // vertices, so the range is 0 to 15. An element must have at least one vertex. Client
        // arrays are consumed during the call, so the next copy may overwrite them.
        glDrawRangeElements(GL_TRIANGLES, 0, (GLuint)(e.local.vertices.size() / 24 - 1),
                            (GLsizei)e.local.indices.size(), GL_UNSIGNED_SHORT, indices.data());
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glFinish();
}

void BM_GUILayerFrameOrvex(benchmark::State& state)
{
    GUIFrameFixture& f = GetGUIFrameFixture();
    // The peers' loops leave state behind that the device's caches do not know of.
    GetGfxDevice().InvalidateState();
    // An untimed first frame, so that caches filled on first use do not count in the loop.
    f.layer->RenderGUILayer();
    glFinish();
    for (auto _ : state)
    {
        f.layer->RenderGUILayer();
        glFinish();
    }
    // 400 elements a frame, which makes the rates of the three benchmarks comparable.
    state.SetItemsProcessed(state.iterations() * 2 * kElements);
}
BENCHMARK(BM_GUILayerFrameOrvex)->Name("GUILayerFrame/Orvex")->Unit(benchmark::kMicrosecond);

// A peer: one warm-up frame, then a frame an iteration.
void RunPeer(benchmark::State& state, void (*draw)(GUIFrameFixture&))
{
    // Fetched before the loop, which keeps the set-up out of the timing.
    GUIFrameFixture& f = GetGUIFrameFixture();
    draw(f);
    for (auto _ : state)
        draw(f);
    state.SetItemsProcessed(state.iterations() * 2 * kElements);
}

void BM_GUILayerFrameDirectGL(benchmark::State& state)
{
    RunPeer(state, DrawDirect);
}
BENCHMARK(BM_GUILayerFrameDirectGL)->Name("GUILayerFrame/DirectGL")->Unit(benchmark::kMicrosecond);

void BM_GUILayerFrameFixedFunctionGL(benchmark::State& state)
{
    RunPeer(state, DrawFixedFunction);
}
BENCHMARK(BM_GUILayerFrameFixedFunctionGL)->Name("GUILayerFrame/FixedFunctionGL")->Unit(benchmark::kMicrosecond);
} // namespace
