/*
 * Turns device calls into lines of text and compares two such traces for each row of a table of
 * scripts. A row's script is run on a tracing device directly and on a threaded client whose
 * worker drives a second tracing device; the lines and the script's returned text must match.
 * Objects are printed by names given in creation order, since addresses differ between the runs.
 * The service hooks, capabilities and current device are globals set around the runs, and the
 * worker's trace may be read only after FinishRendering has drained its commands.
 */
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

#include "Runtime/GfxDevice/DeviceStateMap.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/GfxDevice/threaded/ThreadedTestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <deque>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Every operation of the client, run once on a threaded client whose worker replays onto a
// tracing device and once straight on another tracing device: both devices must receive the
// same calls with the same arguments, and the answers must agree.

namespace
{
// Declared apart from its definition because the format attribute belongs on a declaration. With
// it the compiler checks the arguments against the format string at each call.
std::string RoundTripText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string RoundTripText(const char* format, ...)
{
    // Longer text would be cut at 511 characters by vsnprintf. The two callers format one float or
    // one byte at a time, and longer dumps are put together by appending.
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}
std::string RoundTripInt(long long v)
{
    return std::to_string(v);
}
Glintwork::FastPropertyName RoundTripName(int index)
{
    Glintwork::FastPropertyName name;
    // Sets the index directly instead of looking a name up, so the trace shows exactly the number
    // the script chose.
    name.index = index;
    return name;
}

std::string RoundTripFloat(float v)
{
    // Nine significant digits tell any two different finite floats apart, so equal text means
    // equal values. 0.5 prints as 0.5, while 0.1f prints as 0.100000001.
    return RoundTripText("%.9g", v);
}
std::string RoundTripHex(const void* data, size_t size)
{
    // A null pointer gets a word of its own, while a valid pointer with size 0 gives empty text.
    // Data lost on the way to the worker therefore shows even when the size arrived.
    if (data == nullptr)
        return "nodata";
    std::string out;
    const UInt8* bytes = static_cast<const UInt8*>(data);
    // Two digits a byte in memory order, so the bytes 1, 2, 255 print as 0102ff.
    for (size_t i = 0; i < size; ++i)
        out += RoundTripText("%02x", bytes[i]);
    return out;
}
template <class T> std::string RoundTripPod(const T& value)
{
    // Prints the whole object, padding included, so two values equal field by field can still
    // differ here. The scripts start such structures from an empty initialiser for that reason to
    // hold. A pointer inside T would print as an address and not by its name.
    return RoundTripHex(&value, sizeof(T));
}
std::string RoundTripFloats(const float* values, int count)
{
    std::string out;
    // The comma goes before every value but the first: 1 and 0.5 give 1,0.5. A count of 0 gives
    // empty text.
    for (int i = 0; i < count; ++i)
        out += (i > 0 ? "," : "") + RoundTripFloat(values[i]);
    return out;
}
std::string RoundTripMatrixText(const Matrix4x4f& m)
{
    // Sixteen values in the order the matrix stores them, so the text follows memory and not the
    // rows as written on paper.
    return RoundTripFloats(m.GetPtr(), 16);
}

// The bone count is written by the device in UpdateSkinPoseBuffer and read back through the base
// class, which lets a script ask how many bones its last update set.
class RoundTripPoseBuffer : public GPUSkinPoseBuffer
{
  public:
    int GetBoneCount() const override { return bones; }
    int bones = 0;
};

// Logs every call it receives with its arguments. Objects it makes are named by kind and order,
// so the two runs compare equal; a pointer it did not make prints as "?".
class RoundTripDevice : public GfxThreadableDevice
{
  public:
    // One line for each logged call, oldest first. In the threaded run the worker appends while
    // the test thread waits, and there is no lock: read or clear it only after FinishRendering.
    std::vector<std::string> trace;

    RoundTripDevice()
    {
        // The two window surfaces are members, so their addresses hold as long as the device does.
        // They are named here by hand because they do not pass through Own, and without a name a
        // switch back to the window would print as a question mark.
        m_IsThreadable = true;
        m_BackColor = RenderSurfaceBase();
        m_BackDepth = RenderSurfaceBase();
        m_BackColor.backBuffer = m_BackDepth.backBuffer = true;
        m_BackColor.colorSurface = true;
        m_BackColor.samples = m_BackDepth.samples = 1;
        SetBackBufferColorSurface(&m_BackColor);
        SetBackBufferDepthSurface(&m_BackDepth);
        m_Names[&m_BackColor] = "backColor";
        m_Names[&m_BackDepth] = "backDepth";
    }
    ~RoundTripDevice() override
    {
        // Surfaces and pose buffers are freed here and not when a script destroys them. Their
        // addresses are thus not handed out again while the device lives, and a new object cannot
        // inherit the name of an old one through m_Names.
        for (RenderSurfaceBase* surface : m_Surfaces)
            delete surface;
        for (RoundTripPoseBuffer* poses : m_Poses)
            delete poses;
        CleanupSharedBuffers();
    }

    std::string Name(const void* object) const
    {
        if (object == nullptr)
            return "null";
        // Looks up and does not add. If the client let one of its own wrapper objects through to
        // the worker, the line would hold a question mark where the direct run has a name such as
        // vb1, and the row would fail.
        std::map<const void*, std::string>::const_iterator it = m_Names.find(object);
        return it != m_Names.end() ? it->second : "?";
    }
    std::string Name(RenderSurfaceHandle surface) const { return Name(surface.object); }

    void Log(const std::string& name, std::initializer_list<std::string> args = {})
    {
        // Clear with the arguments 7 and 1 becomes Clear(7,1), and a call without arguments keeps
        // its empty brackets. RunThreaded compares its last line with such a text, so the layout
        // matters beyond reading.
        std::string line = name + "(";
        bool first = true;
        for (const std::string& arg : args)
        {
            line += (first ? "" : ",") + arg;
            first = false;
        }
        trace.push_back(line + ")");
    }

    // State and transforms.
    void InvalidateState() override { Log("InvalidateState"); }
    void BeforePluginRender() override { Log("BeforePluginRender"); }
    void AfterPluginRender() override { Log("AfterPluginRender"); }
    void SetMaxBufferedFrames(int frames) override
    {
        Log("SetMaxBufferedFrames", {RoundTripInt(frames)});
        // Setters whose value a script asks for again keep it besides logging it. The direct run
        // answers from these fields, and the client has to give the same answer.
        m_MaxBufferedFrames = frames;
    }
    void Clear(unsigned flags, const ColorRGBAf& color, float depth, unsigned stencil) override
    {
        Log("Clear", {RoundTripInt(flags), RoundTripFloats(&color.r, 4), RoundTripFloat(depth),
                      RoundTripInt(stencil)});
    }
    void SetInvertProjectionMatrix(bool enable) override
    {
        // The flag lives in the base class and is left to the base to store. SetProjectionMatrix
        // below reads it, so a change here affects the next projection and not the one already
        // set.
        Log("SetInvertProjectionMatrix", {RoundTripInt(enable)});
        GfxDevice::SetInvertProjectionMatrix(enable);
    }
    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override
    {
        // Logged even if the map already holds an equal state, so the trace tells how often a
        // creation reached the device. The blend row depends on it: a client asked twice may pass
        // on one creation.
        DeviceBlendState* made = m_BlendStates.Get(state);
        Log("CreateBlendState", {RoundTripPod(state), Own("blend", made)});
        return made;
    }
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override
    {
        DeviceDepthState* made = m_DepthStates.Get(state);
        // Depth surfaces use the same kind name and so the same counter as depth states. A script
        // that made one of each would see depth1 and depth2, whichever came first.
        Log("CreateDepthState", {RoundTripPod(state), Own("depth", made)});
        return made;
    }
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override
    {
        DeviceStencilState* made = m_StencilStates.Get(state);
        Log("CreateStencilState", {RoundTripPod(state), Own("stencil", made)});
        return made;
    }
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override
    {
        DeviceRasterState* made = m_RasterStates.Get(state);
        Log("CreateRasterState", {RoundTripPod(state), Own("raster", made)});
        return made;
    }
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override
    {
        Log("SetBlendState", {Name(state), RoundTripFloat(alphaRef)});
    }
    void SetRasterState(const DeviceRasterState* state) override { Log("SetRasterState", {Name(state)}); }
    void SetDepthState(const DeviceDepthState* state) override { Log("SetDepthState", {Name(state)}); }
    void SetStencilState(const DeviceStencilState* state, int ref) override
    {
        Log("SetStencilState", {Name(state), RoundTripInt(ref)});
    }
    void SetStencilRefWhenStencilWasSkipped(int value) override
    {
        Log("SetStencilRefWhenStencilWasSkipped", {RoundTripInt(value)});
        // Kept without touching the stencil state. Its row calls the base version on the direct
        // device, since this override would log a line that the client does not cause.
        m_StencilRefWhenSkipped = value;
    }
    void SetSRGBWrite(bool enable) override
    {
        Log("SetSRGBWrite", {RoundTripInt(enable)});
        m_SRGB = enable;
    }
    bool GetSRGBWrite() override { return m_SRGB; }
    void SetUserBackfaceMode(bool enable) override
    {
        Log("SetUserBackfaceMode", {RoundTripInt(enable)});
        m_UserBackfaceMode = enable;
    }
    void SetForceCullMode(CullMode mode) override
    {
        Log("SetForceCullMode", {RoundTripInt(mode)});
        m_ForceCullMode = mode;
    }
    void SetWireframe(bool wire) override
    {
        Log("SetWireframe", {RoundTripInt(wire)});
        m_Wire = wire;
    }
    bool GetWireframe() const override { return m_Wire; }
    void SetWorldMatrix(const Matrix4x4f& m) override
    {
        Log("SetWorldMatrix", {RoundTripMatrixText(m)});
        m_World = m;
    }
    void SetViewMatrix(const Matrix4x4f& m) override
    {
        Log("SetViewMatrix", {RoundTripMatrixText(m)});
        // A new view puts the world matrix back to identity, so a world matrix has to be set after
        // the view it belongs to. The client must follow the same rule in its own copies, or the
        // world-view answers of the two runs part.
        m_View = m;
        m_World = Matrix4x4f::CreateIdentity();
    }
    void SetProjectionMatrix(const Matrix4x4f& m) override
    {
        Log("SetProjectionMatrix", {RoundTripMatrixText(m)});
        m_Projection = m;
        // The caller's matrix is kept untouched in m_Projection and a copy is adjusted in place
        // for clip space and inversion. Both the clip space and the invert flag count as they are
        // at this call; changing them later does not recompute the copy.
        m_DeviceProjection = m;
        CalculateDeviceProjectionMatrix(m_DeviceProjection, m_UsesOpenGLClipSpace, m_InvertProjectionMatrix);
    }
    const Matrix4x4f& GetWorldViewMatrix() const override
    {
        // Computed on request and stored in a mutable member, because the method is const and
        // returns a reference. The next call overwrites what an earlier reference points to.
        m_WorldView = m_View * m_World;
        return m_WorldView;
    }
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_DeviceProjection; }
    void SetLODFade(float fade) override { Log("SetLODFade", {RoundTripFloat(fade)}); }
    void SetFFLightmapScaleOffset(const Vector4f& v) override
    {
        Log("SetFFLightmapScaleOffset",
            {RoundTripFloat(v.x), RoundTripFloat(v.y), RoundTripFloat(v.z), RoundTripFloat(v.w)});
    }
    void SetBackfaceMode(bool backface) override { Log("SetBackfaceMode", {RoundTripInt(backface)}); }
    void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode mode) override
    {
        Log("SetFFLighting", {RoundTripInt(on), RoundTripInt(separateSpecular), RoundTripInt(mode)});
    }
    void SetFFMaterial(const GfxMaterialParams& params) override
    {
        Log("SetFFMaterial", {RoundTripPod(params)});
    }
    void SetFFColor(const ColorRGBAf& color) override { Log("SetFFColor", {RoundTripFloats(&color.r, 4)}); }
    void EnableFFFog(const GfxFogParams& fog) override
    {
        Log("EnableFFFog", {RoundTripPod(fog)});
        m_FogParams = fog;
    }
    void DisableFFFog() override { Log("DisableFFFog"); }
    void SetViewport(const RectT<int>& rect) override
    {
        Log("SetViewport", {RoundTripPod(rect)});
        m_Viewport = rect;
    }
    RectT<int> GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectT<int>& rect) override
    {
        Log("SetScissorRect", {RoundTripPod(rect)});
        // Setting a rectangle also turns the scissor on. Switching it off leaves the rectangle in
        // place, so GetScissorRect still answers the last one.
        m_Scissor = rect;
        m_ScissorOn = true;
    }
    void DisableScissor() override
    {
        Log("DisableScissor");
        m_ScissorOn = false;
    }
    bool IsScissorEnabled() const override { return m_ScissorOn; }
    RectT<int> GetScissorRect() const override { return m_Scissor; }

    // Fixed function: combiners are resolved the way the OpenGL device resolves them.
    struct Combiners
    {
        int count;
        // Points at the caller's array and does not copy it. The array has to outlive the record,
        // which is why the combiner script keeps its bindings static.
        const Glintwork::TextureBinding* bindings;
    };
    TextureCombinersHandle CreateTextureCombiners(int count, const Glintwork::TextureBinding* bindings,
                                                  const Glintwork::PropertySheet*, bool vertexColor,
                                                  bool addSpecular) override
    {
        // Refused as the OpenGL device refuses: too many stages, or a combiner it cannot do.
        bool supported = count <= gGraphicsCaps.maxTexUnits;
        // A single unsupported stage refuses the whole set, and the check stops asking after the
        // first one. Only the colour combiner is tested. A refusal returns before anything is
        // logged, so it leaves no line for the client run to match.
        for (int i = 0; i < count; ++i)
            supported = supported && IsCombineModeSupported(bindings[i].combColor);
        if (!supported)
            return TextureCombinersHandle();
        m_Combiners.push_back(Combiners{count, bindings});
        Combiners* made = &m_Combiners.back();
        // One group a stage, closed by a semicolon: name index, colour and alpha combiner, the
        // constant colour as bytes, and the lightmap flag. The property sheet is ignored, since
        // values are resolved when the combiners are set.
        std::string stages;
        for (int i = 0; i < count; ++i)
            stages += RoundTripInt(bindings[i].texName.index) + "/" + RoundTripInt(bindings[i].combColor) +
                      "/" + RoundTripInt(bindings[i].combAlpha) + "/" +
                      RoundTripPod(bindings[i].constantColor) + "/" +
                      RoundTripInt(bindings[i].texCoordsUseLightmap) + ";";
        Log("CreateTextureCombiners", {RoundTripInt(count), stages, RoundTripInt(vertexColor),
                                       RoundTripInt(addSpecular), Own("combiners", made)});
        return TextureCombinersHandle(made);
    }
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override
    {
        Log("DeleteTextureCombiners", {Name(combiners.object)});
        // Clears the caller's own handle, which the script then asks for validity. The record
        // itself stays in the deque, so its address and name are not used again.
        combiners.Reset();
    }
    void SetTextureCombiners(TextureCombinersHandle combiners, const Glintwork::PropertySheet* sheet,
                             const Glintwork::ShaderPassContext& context) override
    {
        // An empty handle ends the call before anything is resolved or logged.
        const Combiners* record = static_cast<const Combiners*>(combiners.object);
        if (record == nullptr)
            return;
        // Zeroed before use, because the stage data is printed as raw bytes and the hook fills
        // just some of its fields. Left as they were, the others would hold stack contents that
        // differ between the runs.
        TexEnvData texEnvs[8] = {};
        Vector4f scaleOffsets[8];
        ColorRGBAf colors[8];
        // At most eight stages fit the arrays, and the bound guards them whatever count the record
        // holds. With the limit of four units set by the fixture, creation refuses longer sets
        // before this can matter.
        for (int i = 0; i < record->count && i < 8; ++i)
        {
            PrepareTextureStage(record->bindings[i], sheet, context, texEnvs[i], scaleOffsets[i]);
            // A value with a name is fetched through the hooks here, on the calling thread; one
            // without a name gives its own number. The threadable call below then receives plain
            // values.
            const Vector4f color = record->bindings[i].constantColor.Get(sheet, context);
            colors[i] = ColorRGBAf(color.x, color.y, color.z, color.w);
        }
        // The trace shows the threadable call and no line for this one. That makes the direct run
        // comparable with the client, where resolved values have to travel to the worker.
        SetTextureCombinersThreadable(combiners, texEnvs, scaleOffsets, colors);
    }
    void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const TexEnvData* texEnvs,
                                       const Vector4f* scaleOffsets, const ColorRGBAf* colors) override
    {
        const Combiners* record = static_cast<const Combiners*>(combiners.object);
        // An empty handle gives a count of 0 and therefore no stage bytes. For a real record the
        // caller must supply at least count entries in each of the three arrays.
        const int count = record != nullptr ? record->count : 0;
        Log("SetTextureCombinersThreadable",
            {Name(combiners.object), RoundTripHex(texEnvs, sizeof(TexEnvData) * count),
             RoundTripHex(scaleOffsets, sizeof(Vector4f) * count),
             RoundTripHex(colors, sizeof(ColorRGBAf) * count)});
    }
    // One number is set aside as the combiner that cannot be done; the script uses it to get a
    // refusal. The question is not logged, so it does not matter how often or from where it is
    // asked.
    int IsCombineModeSupported(unsigned combiner) override { return combiner != 0xDEADu; }
    void SetTexture(ShaderType type, int unit, int sampler, TextureID texture, TextureDimension dimension,
                    float bias) override
    {
        Log("SetTexture", {RoundTripInt(type), RoundTripInt(unit), RoundTripInt(sampler),
                           RoundTripInt(texture.m_ID), RoundTripInt(dimension), RoundTripFloat(bias)});
    }
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                          TextureWrapMode wrap, int aniso, bool mips, TextureColorSpace colorSpace) override
    {
        Log("SetTextureParams",
            {RoundTripInt(texture.m_ID), RoundTripInt(dimension), RoundTripInt(filter), RoundTripInt(wrap),
             RoundTripInt(aniso), RoundTripInt(mips), RoundTripInt(colorSpace)});
    }
    void SetMaterialProperties(const MaterialPropertyBlock& block) override
    {
        // Each property becomes name/rows x cols/dimension/array size/offset, followed by the
        // float buffer as a whole. The offsets are printed and not followed, so a wrong offset
        // shows even where the floats happen to be right.
        std::string properties;
        for (const MaterialPropertyBlock::Property* p = block.GetPropertiesBegin(); p != block.GetPropertiesEnd(); ++p)
            properties += RoundTripInt(p->name.index) + "/" + RoundTripInt(p->rows) + "x" + RoundTripInt(p->cols) +
                          "/" + RoundTripInt(p->texDim) + "/" + RoundTripInt((int)p->arraySize) + "/" +
                          RoundTripInt((int)p->offset) + ";";
        Log("SetMaterialProperties",
            {properties, RoundTripFloats(block.GetBufferBegin(), (int)block.GetBufferSize())});
    }
    GpuProgram* CreateGpuProgram(const std::string& source, CreateGpuProgramOutput&) override
    {
        // The address of an int is handed out as a program. It may be named and compared but not
        // used as an object. There are eight tags, shared with compute programs; a ninth creation
        // would return the first address, and its name, again.
        GpuProgram* made = reinterpret_cast<GpuProgram*>(&m_ProgramTags[m_ProgramCount++ % 8]);
        Log("CreateGpuProgram", {source, Own("program", made)});
        return made;
    }
    void SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params,
                              const unsigned char* const* buffers) override
    {
        std::vector<std::string> args;
        std::string line;
        // Every shader type is printed, used or not, so a type without a program reads null:- and
        // a program in the wrong slot shows. Programs that come from a script's own record were
        // not made by this device and print as a question mark in both runs. The bytes need both
        // the buffer and its parameters, as the length comes from the latter.
        for (int type = 0; type < kShaderTypeCount; ++type)
            line += Name(programs[type]) + ":" +
                    (buffers[type] != nullptr && params[type] != nullptr
                         ? RoundTripHex(buffers[type], params[type]->GetValuesSize())
                         : std::string("-")) +
                    ";";
        Log("SetShadersThreadable", {line});
        // IsShaderActive answers from this flag for the vertex type and says no to the others.
        m_VertexProgram = programs[kShaderVertex] != nullptr;
    }
    bool IsShaderActive(ShaderType type) const override { return type == kShaderVertex && m_VertexProgram; }
    void DestroySubProgram(Glintwork::SubProgram* sub) override
    {
        // Size 0 leaves the argument empty, so the trace tells that a destroy arrived and not for
        // which object.
        Log("DestroySubProgram", {RoundTripHex(&sub, 0)});
    }
    void SetConstantBufferInfo(int id, int size) override
    {
        Log("SetConstantBufferInfo", {RoundTripInt(id), RoundTripInt(size)});
    }
    void DisableLights(int first) override { Log("DisableLights", {RoundTripInt(first)}); }
    void SetLight(int index, const GfxVertexLight& light) override
    {
        Log("SetLight", {RoundTripInt(index), RoundTripPod(light)});
    }
    void SetAmbient(const ColorRGBAf& color) override { Log("SetAmbient", {RoundTripFloats(&color.r, 4)}); }

    // Buffers.
    IndexBuffer* CreateIndexBuffer() override
    {
        // The test buffer keeps its contents in a vector, which lets the write calls hand out real
        // memory and the trace print it. The name is given as the line is built, so the first one
        // reads ib1.
        TestIndexBuffer* made = ORVEX_NEW(TestIndexBuffer, kMemGfxDevice)();
        OnCreateIndexBuffer(made);
        Log("CreateIndexBuffer", {Own("ib", made)});
        return made;
    }
    void UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, unsigned long size,
                           const void* data, unsigned flags) override
    {
        Log("UpdateIndexBuffer",
            {Name(buffer), RoundTripInt(mode), RoundTripInt(label), RoundTripInt((long long)size),
             RoundTripHex(data, size), RoundTripInt(flags)});
        TestIndexBuffer* test = static_cast<TestIndexBuffer*>(buffer);
        // The vector is resized and zeroed even when no data comes, so bytes nobody wrote print as
        // 00 in both runs. Any pointer from an earlier BeginWriteIndices may be left dangling by
        // this.
        test->data.assign(size, 0);
        if (data != nullptr)
            memcpy(test->data.data(), data, size);
        buffer->SetLabelAndSize(label, (UInt32)size);
    }
    void* BeginWriteIndices(IndexBuffer* buffer, unsigned long offset, unsigned long size) override
    {
        Log("BeginWriteIndices",
            {Name(buffer), RoundTripInt((long long)offset), RoundTripInt((long long)size)});
        // The buffer must have been sized by an update first: the pointer is simply an offset into
        // its vector, with no check that offset plus size stays inside.
        return static_cast<TestIndexBuffer*>(buffer)->data.data() + offset;
    }
    void EndWriteIndices(IndexBuffer* buffer, unsigned long written) override
    {
        // Prints the whole buffer and not just the part written. With 8 zeroed bytes and four
        // bytes of A5 written at offset 2 the text is 0000a5a5a5a50000, which also proves where
        // the write landed.
        const std::vector<UInt8>& data = static_cast<TestIndexBuffer*>(buffer)->data;
        Log("EndWriteIndices",
            {Name(buffer), RoundTripInt((long long)written), RoundTripHex(data.data(), data.size())});
    }
    void DeleteIndexBuffer(IndexBuffer* buffer) override
    {
        Log("DeleteIndexBuffer", {Name(buffer)});
        // The name goes before the memory does, but after the line that still needs it. The
        // allocator may give the same address to the next buffer, which would otherwise turn up
        // under the old name instead of getting a new one.
        m_Names.erase(buffer);
        OnDeleteIndexBuffer(buffer);
        TestIndexBuffer* test = static_cast<TestIndexBuffer*>(buffer);
        ORVEX_DELETE(test, kMemGfxDevice);
    }
    VertexBuffer* CreateVertexBuffer() override
    {
        TestVertexBuffer* made = ORVEX_NEW(TestVertexBuffer, kMemGfxDevice)();
        OnCreateVertexBuffer(made);
        Log("CreateVertexBuffer", {Own("vb", made)});
        return made;
    }
    void UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                            unsigned long size, const void* data, unsigned flags) override
    {
        Log("UpdateVertexBuffer",
            {Name(buffer), RoundTripInt(mode), RoundTripInt(label), RoundTripInt((long long)size),
             RoundTripHex(data, size), RoundTripInt(flags)});
        TestVertexBuffer* test = static_cast<TestVertexBuffer*>(buffer);
        // As with index buffers, a null pointer still sizes and clears the contents, so the buffer
        // can be mapped afterwards.
        test->data.assign(size, 0);
        if (data != nullptr)
            memcpy(test->data.data(), data, size);
        buffer->SetLabelAndSize(label, (UInt32)size);
    }
    // Only the range written is traced: geometry jobs fill other ranges at their own time.
    void* BeginWriteVertices(VertexBuffer* buffer, unsigned long offset, unsigned long size) override
    {
        Log("BeginWriteVertices",
            {Name(buffer), RoundTripInt((long long)offset), RoundTripInt((long long)size)});
        // EndWriteVertices is told how much was written but not where, so the offset is kept until
        // then. Several writes may be open on one buffer at a time, and a queue for each buffer
        // holds them in order.
        m_WriteOffsets[buffer].push_back(offset);
        return static_cast<TestVertexBuffer*>(buffer)->data.data() + offset;
    }
    void EndWriteVertices(VertexBuffer* buffer, unsigned long written) override
    {
        const std::vector<UInt8>& data = static_cast<TestVertexBuffer*>(buffer)->data;
        std::deque<unsigned long>& open = m_WriteOffsets[buffer];
        // The oldest open write is taken, so ends have to arrive in the order of the begins;
        // another order would print the wrong range. An end without a begin falls back to offset 0
        // and leaves the queue alone.
        const unsigned long offset = open.empty() ? 0 : open.front();
        if (!open.empty())
            open.pop_front();
        Log("EndWriteVertices",
            {Name(buffer), RoundTripInt((long long)written), RoundTripHex(data.data() + offset, written)});
    }
    void DeleteVertexBuffer(VertexBuffer* buffer) override
    {
        Log("DeleteVertexBuffer", {Name(buffer)});
        m_Names.erase(buffer);
        OnDeleteVertexBuffer(buffer);
        TestVertexBuffer* test = static_cast<TestVertexBuffer*>(buffer);
        ORVEX_DELETE(test, kMemGfxDevice);
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        // All layouts share one tag and hence one name. Which layout was asked for is told by the
        // channel bytes in this line, not by the name a later draw prints.
        VertexDeclaration* made = reinterpret_cast<VertexDeclaration*>(&m_DeclarationTag);
        Log("GetVertexDeclaration", {RoundTripPod(channels), Own("declaration", made)});
        return made;
    }
    void DrawBuffers(IndexBuffer* indices, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns& channels) override
    {
        std::string streamText;
        // A stream is told by its buffer's name and its stride, so two streams on one buffer stay
        // distinct as vb1/12 and vb1/16. A missing index buffer simply prints as null.
        for (int i = 0; i < streamCount; ++i)
            streamText += Name(streams[i].buffer) + "/" + RoundTripInt(streams[i].stride) + ";";
        Log("DrawBuffers",
            {Name(indices), streamText, RoundTripHex(ranges, sizeof(DrawBuffersRange) * rangeCount),
             Name(declaration), RoundTripPod(channels)});
    }

    // Batching and skinning.
    void AddStaticBatchStats(unsigned triangles, unsigned vertices, unsigned draws) override
    {
        Log("AddStaticBatchStats", {RoundTripInt(triangles), RoundTripInt(vertices), RoundTripInt(draws)});
    }
    bool BeginDynamicBatching(const ChannelAssigns& channels, unsigned available, unsigned stride,
                              VertexDeclaration* declaration, unsigned long maxVertices,
                              unsigned long maxIndices, GfxPrimitiveType topology) override
    {
        Log("BeginDynamicBatching", {RoundTripPod(channels), RoundTripInt(available), RoundTripInt(stride),
                                     Name(declaration), RoundTripInt((long long)maxVertices),
                                     RoundTripInt((long long)maxIndices), RoundTripInt(topology)});
        // Accepts whatever it is asked for, so the scripts can go on to batch and end.
        return true;
    }
    void DynamicBatchMesh(const Matrix4x4f& matrix, const VertexBufferData& vertices, unsigned first,
                          unsigned count, const unsigned short* indices, unsigned indexCount,
                          GfxTransformVerticesFlags flags) override
    {
        // Of the vertex memory just the first 12 bytes are printed, so the pointer must reach that
        // far even for a small mesh. Indices are two bytes each, which gives indexCount * 2 bytes.
        Log("DynamicBatchMesh",
            {RoundTripMatrixText(matrix), RoundTripHex(vertices.buffer, 12), RoundTripInt(first),
             RoundTripInt(count), RoundTripHex(indices, indexCount * 2), RoundTripInt(flags)});
    }
    void EndDynamicBatching(TransformType type) override { Log("EndDynamicBatching", {RoundTripInt(type)}); }
    void DynamicBatchBillboards(const Billboard* const* billboards, int count, float* words,
                                int wordCount) override
    {
        // The billboards print as pointer values and not as what they point to, and a real address
        // has no meaning in a trace. The script passes two null pointers, so this comes out as
        // zeros.
        Log("DynamicBatchBillboards",
            {RoundTripHex(billboards, sizeof(void*) * count), RoundTripFloats(words, wordCount)});
    }
    void DynamicBatchSprite(const Matrix4x4f* matrix, const SpriteVertex* vertices, unsigned vertexCount,
                            const unsigned short* indices, unsigned indexCount, ColorRGBA32 color) override
    {
        // The matrix may be null and then prints as such. The bytes count 20 for each vertex and 2
        // for each index, so a change in the layout of SpriteVertex has to be followed here.
        Log("DynamicBatchSprite", {matrix != nullptr ? RoundTripMatrixText(*matrix) : "null",
                                   RoundTripHex(vertices, 20 * vertexCount),
                                   RoundTripHex(indices, 2 * indexCount), RoundTripInt(color.GetUInt32())});
    }
    void AddBatchingStats(int triangles, int vertices, int draws) override
    {
        Log("AddBatchingStats", {RoundTripInt(triangles), RoundTripInt(vertices), RoundTripInt(draws)});
    }
    void AddSetPassStat() override { Log("AddSetPassStat"); }
    void ReleaseSharedMeshData(SharedMeshData* data) override
    {
        // The count is read before the base class lets its reference go. Afterwards the object may
        // be gone, and the line would no longer tell how many owners there were on arrival.
        Log("ReleaseSharedMeshData", {RoundTripInt(data->GetRefCount())});
        GfxDevice::ReleaseSharedMeshData(data);
    }
    void ReleaseSharedTextureData(SharedTextureData* data) override
    {
        Log("ReleaseSharedTextureData", {RoundTripInt(data->GetRefCount())});
        GfxDevice::ReleaseSharedTextureData(data);
    }
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        // Kept in m_Poses until the device goes, even if a script deletes it earlier.
        RoundTripPoseBuffer* made = new RoundTripPoseBuffer();
        m_Poses.push_back(made);
        Log("CreateGPUSkinPoseBuffer", {Own("poses", made)});
        return made;
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override
    {
        Log("DeleteGPUSkinPoseBuffer", {Name(buffer)});
    }
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* poses, int count) override
    {
        // The cast relies on the buffer having come from CreateGPUSkinPoseBuffer of this device.
        // The client therefore has to translate its own pose buffer into the worker's before the
        // call is replayed.
        static_cast<RoundTripPoseBuffer*>(buffer)->bones = count;
        Log("UpdateSkinPoseBuffer", {Name(buffer), RoundTripHex(poses, sizeof(Matrix4x4f) * count)});
    }
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* sourceBuffer, GPUSkinPoseBuffer* poses,
                   VertexBuffer* destination, int vertexCount, int bones, unsigned mask, bool last) override
    {
        Log("SkinOnGPU", {Name(source.buffer), RoundTripInt(source.stride), Name(sourceBuffer), Name(poses),
                          Name(destination), RoundTripInt(vertexCount), RoundTripInt(bones),
                          RoundTripInt(mask), RoundTripInt(last)});
    }

    // Render surfaces.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                 int depth, TextureDimension dimension,
                                                 RenderTextureFormat format, unsigned flags) override
    {
        // The surface record holds texture, size, samples and flags; the depth, dimension and
        // format are just logged. The returned handle points to the record, which this device goes
        // on owning.
        RenderSurfaceBase* made = NewSurface(texture, width, height, samples, flags, true);
        Log("CreateRenderColorSurface",
            {RoundTripInt(texture.m_ID), RoundTripInt(width), RoundTripInt(height), RoundTripInt(samples),
             RoundTripInt(depth), RoundTripInt(dimension), RoundTripInt(format), RoundTripInt(flags),
             Own("color", made)});
        return RenderSurfaceHandle(made);
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                 TextureDimension dimension, DepthBufferFormat format,
                                                 unsigned flags) override
    {
        // The same record as for a colour surface with the colour flag off.
        RenderSurfaceBase* made = NewSurface(texture, width, height, samples, flags, false);
        Log("CreateRenderDepthSurface",
            {RoundTripInt(texture.m_ID), RoundTripInt(width), RoundTripInt(height), RoundTripInt(samples),
             RoundTripInt(dimension), RoundTripInt(format), RoundTripInt(flags), Own("depth", made)});
        return RenderSurfaceHandle(made);
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override
    {
        Log("DestroyRenderSurface", {Name(surface)});
        // Clears the handle that was passed in. Copies of the handle elsewhere still point to the
        // record, which remains allocated until the device is destroyed.
        surface.Reset();
    }
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override
    {
        std::string colors;
        // All colour slots are printed, unused ones as null, so a surface that slipped into a slot
        // beyond colorCount would show.
        for (int i = 0; i < GfxRenderTargetSetup::kMaxColorSurfaces; ++i)
            colors += Name(setup.color[i]) + ";";
        Log("SetRenderTargets", {colors, Name(setup.depth), RoundTripInt(setup.colorCount),
                                 RoundTripInt(setup.mipLevel), RoundTripInt(setup.cubemapFace),
                                 RoundTripInt(setup.flags), RoundTripHex(setup.colorLoadAction, 16),
                                 RoundTripInt(setup.depthLoadAction), RoundTripInt(setup.depthStoreAction)});
        // Only the first colour surface is remembered besides depth and count, since that is all
        // the getters below can answer. Asking for a higher index gives an empty handle, even with
        // several targets bound.
        m_ActiveColor = setup.color[0];
        m_ActiveDepth = setup.depth;
        m_ActiveCount = setup.colorCount;
    }
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override
    {
        Log("ResolveColorSurface", {Name(source), Name(destination)});
    }
    void DiscardContents(RenderSurfaceHandle& surface) override { Log("DiscardContents", {Name(surface)}); }
    void IgnoreNextUnresolveOnCurrentRenderTarget() override
    {
        Log("IgnoreNextUnresolveOnCurrentRenderTarget");
    }
    void IgnoreNextUnresolveOnRS(RenderSurfaceHandle surface) override
    {
        Log("IgnoreNextUnresolveOnRS", {Name(surface)});
    }
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override
    {
        Log("ResolveDepthIntoTexture", {Name(color), Name(depth)});
    }
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override
    {
        return index == 0 ? m_ActiveColor : RenderSurfaceHandle();
    }
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() override { return m_ActiveCount; }
    bool IsRenderTargetConfigValid(unsigned width, unsigned height, RenderTextureFormat format,
                                   DepthBufferFormat depth) override
    {
        // Invented limits that make one answer yes and another no: 128 x 64 passes and 512 x 64
        // fails on its width. The call is not logged, so the two runs are compared by the answer
        // alone.
        return width <= 256 && height <= 128 && format != 3 && depth != 2;
    }
    void SetSurfaceFlags(RenderSurfaceHandle surface, unsigned flags, unsigned keep) override
    {
        Log("SetSurfaceFlags", {Name(surface), RoundTripInt(flags), RoundTripInt(keep)});
    }

    // Textures.
    void RegisterNativeTexture(TextureID texture, intptr_t native) override
    {
        Log("RegisterNativeTexture", {RoundTripInt(texture.m_ID), RoundTripInt((long long)native)});
    }
    void UnregisterNativeTexture(TextureID texture) override
    {
        Log("UnregisterNativeTexture", {RoundTripInt(texture.m_ID)});
    }
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const unsigned char* data, int size,
                         int width, int height, TextureFormat format, int mips, unsigned flags,
                         TextureUsageMode usage, TextureColorSpace colorSpace) override
    {
        Log("UploadTexture2D",
            {RoundTripInt(texture.m_ID), RoundTripInt(dimension), RoundTripHex(data, size),
             RoundTripInt(width), RoundTripInt(height), RoundTripInt(format), RoundTripInt(mips),
             RoundTripInt(flags), RoundTripInt(usage), RoundTripInt(colorSpace)});
    }
    void UploadTextureSubData2D(TextureID texture, const unsigned char* data, int size, int mip, int x, int y,
                                int width, int height, TextureFormat format,
                                TextureColorSpace colorSpace) override
    {
        Log("UploadTextureSubData2D",
            {RoundTripInt(texture.m_ID), RoundTripHex(data, size), RoundTripInt(mip), RoundTripInt(x),
             RoundTripInt(y), RoundTripInt(width), RoundTripInt(height), RoundTripInt(format),
             RoundTripInt(colorSpace)});
    }
    void UploadTextureCube(TextureID texture, const unsigned char* data, int size, int faceSize, int edge,
                           TextureFormat format, int mips, unsigned flags,
                           TextureColorSpace colorSpace) override
    {
        Log("UploadTextureCube",
            {RoundTripInt(texture.m_ID), RoundTripHex(data, size), RoundTripInt(faceSize), RoundTripInt(edge),
             RoundTripInt(format), RoundTripInt(mips), RoundTripInt(flags), RoundTripInt(colorSpace)});
    }
    void UploadTexture3D(TextureID texture, const unsigned char* data, int size, int width, int height,
                         int depth, TextureFormat format, int mips, unsigned flags) override
    {
        Log("UploadTexture3D",
            {RoundTripInt(texture.m_ID), RoundTripHex(data, size), RoundTripInt(width), RoundTripInt(height),
             RoundTripInt(depth), RoundTripInt(format), RoundTripInt(mips), RoundTripInt(flags)});
    }
    void DeleteTexture(TextureID texture) override { Log("DeleteTexture", {RoundTripInt(texture.m_ID)}); }
    RectT<int> CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mips,
                                   TextureColorSpace colorSpace) override
    {
        Log("CreateSparseTexture", {RoundTripInt(texture.m_ID), RoundTripInt(width), RoundTripInt(height),
                                    RoundTripInt(format), RoundTripInt(mips), RoundTripInt(colorSpace)});
        // The answer is made from the arguments, so 256 x 128 gives a tile of 32 x 32. A client
        // that made up a tile size or passed the sizes in the wrong order would answer something
        // else.
        return RectT<int>(0, 0, width / 8, height / 4);
    }
    void UploadSparseTextureTile(TextureID texture, int x, int y, int mip, const unsigned char* data,
                                 int size, int pitch) override
    {
        Log("UploadSparseTextureTile", {RoundTripInt(texture.m_ID), RoundTripInt(x), RoundTripInt(y),
                                        RoundTripInt(mip), RoundTripHex(data, size), RoundTripInt(pitch)});
    }

    // Frames and synchronisation.
    PresentMode GetPresentMode() override { return kPresentAfterDraw; }
    void BeginFrame() override
    {
        Log("BeginFrame");
        // The flag belongs to the base class, and IsInsideFrame is what the scripts ask
        // afterwards.
        m_InsideFrame = true;
    }
    void EndFrame() override
    {
        Log("EndFrame");
        m_InsideFrame = false;
    }
    void PresentFrame() override { Log("PresentFrame"); }
    void PresentFrame(const ChannelAssigns* channels) override
    {
        // Printed with an argument, and so told apart from the PresentFrame above, whose brackets
        // are empty.
        Log("PresentFrame", {channels != nullptr ? RoundTripPod(*channels) : "null"});
    }
    bool IsValidState() override { return true; }
    // The comma operator logs first and then gives the value, here and in the other short methods
    // that both log and answer.
    bool HandleInvalidState() override { return Log("HandleInvalidState"), true; }
    void ResetDynamicResources() override { Log("ResetDynamicResources"); }
    void FinishRendering() override { Log("FinishRendering"); }

    // Immediate mode.
    void ImmediateVertex(float x, float y, float z) override
    {
        Log("ImmediateVertex", {RoundTripFloat(x), RoundTripFloat(y), RoundTripFloat(z)});
    }
    void ImmediateNormal(float x, float y, float z) override
    {
        Log("ImmediateNormal", {RoundTripFloat(x), RoundTripFloat(y), RoundTripFloat(z)});
    }
    void ImmediateColor(float r, float g, float b, float a) override
    {
        Log("ImmediateColor", {RoundTripFloat(r), RoundTripFloat(g), RoundTripFloat(b), RoundTripFloat(a)});
    }
    void ImmediateTexCoordAll(float x, float y, float z) override
    {
        Log("ImmediateTexCoordAll", {RoundTripFloat(x), RoundTripFloat(y), RoundTripFloat(z)});
    }
    void ImmediateTexCoord(int unit, float x, float y, float z) override
    {
        Log("ImmediateTexCoord",
            {RoundTripInt(unit), RoundTripFloat(x), RoundTripFloat(y), RoundTripFloat(z)});
    }
    void ImmediateBegin(GfxPrimitiveType type, const ChannelAssigns* channels) override
    {
        Log("ImmediateBegin", {RoundTripInt(type), channels != nullptr ? RoundTripPod(*channels) : "null"});
    }
    void ImmediateEnd() override { Log("ImmediateEnd"); }

    // Reads and grabs.
    bool CaptureScreenshot(int left, int bottom, int width, int height, unsigned char* rgba) override
    {
        Log("CaptureScreenshot",
            {RoundTripInt(left), RoundTripInt(bottom), RoundTripInt(width), RoundTripInt(height)});
        // A fixed byte in width * height * 4 places, which the caller's array must hold: 16 bytes
        // for a 2 x 2 grab. Finding it there afterwards proves that the worker's pixels came back
        // to the script.
        memset(rgba, 0x5C, (size_t)width * height * 4);
        return true;
    }
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override
    {
        Log("ReadbackImage",
            {RoundTripInt(image.GetWidth()), RoundTripInt(left), RoundTripInt(bottom), RoundTripInt(width),
             RoundTripInt(height), RoundTripInt(destX), RoundTripInt(destY)});
        // Fills the whole image, row by row length times height, and not just the rectangle asked
        // for. For the 4 x 2 image of the script that is 16 * 2 = 32 bytes.
        memset(image.GetImageData(), 0x6D, (size_t)image.GetRowBytes() * image.GetHeight());
        return true;
    }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override
    {
        Log("GrabIntoRenderTexture", {Name(color), Name(depth), RoundTripInt(x), RoundTripInt(y),
                                      RoundTripInt(width), RoundTripInt(height)});
    }
    void BeforeDrawCall() override { Log("BeforeDrawCall"); }
    void SetActiveContext(void* context) override
    {
        // The context is printed as a number and never followed, so any value will do in a script.
        Log("SetActiveContext", {RoundTripInt((long long)(intptr_t)context)});
    }

    // Statistics.
    // Beginning, ending and synchronising frame statistics act on the statistics record (the
    // worker's commands do the same), so they are not device calls to trace.
    void ResetFrameStats() override
    {
        Log("ResetFrameStats");
        // The base class does the work on the record after the line is logged; the same holds for
        // saving and restoring.
        GfxDevice::ResetFrameStats();
    }
    void SaveDrawStats() override
    {
        Log("SaveDrawStats");
        GfxDevice::SaveDrawStats();
    }
    void RestoreDrawStats() override
    {
        Log("RestoreDrawStats");
        GfxDevice::RestoreDrawStats();
    }
    void SetGlobalDepthBias(float bias, float slope) override
    {
        Log("SetGlobalDepthBias", {RoundTripFloat(bias), RoundTripFloat(slope)});
        GfxDevice::SetGlobalDepthBias(bias, slope);
    }

    // Native access, markers and compute.
    void* GetNativeGfxDevice() override { return Log("GetNativeGfxDevice"), &m_DeclarationTag; }
    void* GetNativeTexturePointer(TextureID texture) override
    {
        // The texture number itself comes back as the pointer, to be printed and not followed.
        return Log("GetNativeTexturePointer", {RoundTripInt(texture.m_ID)}),
               reinterpret_cast<void*>((intptr_t)texture.m_ID);
    }
    intptr_t GetNativeTextureID(TextureID texture) override
    {
        // Offset by 1000 so that the answer cannot be confused with the id that went in: texture
        // 69 gives 1069.
        return Log("GetNativeTextureID", {RoundTripInt(texture.m_ID)}), 1000 + texture.m_ID;
    }
    void InsertCustomMarker(int id) override { Log("InsertCustomMarker", {RoundTripInt(id)}); }
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, unsigned long size) override
    {
        Log("SetComputeBufferData", {RoundTripInt(buffer.m_ID), RoundTripHex(data, size)});
    }
    void GetComputeBufferData(ComputeBufferID buffer, void* dest, unsigned long size) override
    {
        Log("GetComputeBufferData", {RoundTripInt(buffer.m_ID), RoundTripInt((long long)size)});
        // Overwrites the caller's memory with a known byte, whatever data was set before, because
        // this device stores no compute buffers. The script needs these bytes right after the
        // call, so a client has to wait for the worker here.
        memset(dest, 0x3C, size);
    }
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID dest, unsigned offset) override
    {
        Log("CopyComputeBufferCount",
            {RoundTripInt(source.m_ID), RoundTripInt(dest.m_ID), RoundTripInt(offset)});
    }
    void SetRandomWriteTargetTexture(int index, TextureID texture) override
    {
        Log("SetRandomWriteTargetTexture", {RoundTripInt(index), RoundTripInt(texture.m_ID)});
    }
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override
    {
        Log("SetRandomWriteTargetBuffer", {RoundTripInt(index), RoundTripInt(buffer.m_ID)});
    }
    void ClearRandomWriteTargets() override { Log("ClearRandomWriteTargets"); }
    ComputeProgramHandle CreateComputeProgram(const unsigned char* code, unsigned long size) override
    {
        // Takes a tag from the same eight as CreateGpuProgram and moves the same counter on. Only
        // the kind in the name tells the two sorts of program apart.
        void* made = &m_ProgramTags[m_ProgramCount++ % 8];
        Log("CreateComputeProgram", {RoundTripHex(code, size), Own("compute", made)});
        return ComputeProgramHandle(made);
    }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        Log("DestroyComputeProgram", {Name(program.object)});
        program.Reset();
    }
    void CreateComputeConstantBuffers(unsigned count, const unsigned* sizes,
                                      ConstantBufferHandle* out) override
    {
        std::string names;
        for (unsigned i = 0; i < count; ++i)
        {
            // Fills the caller's array with one handle each. The names and sizes make a single
            // line, so two buffers of 16 and 32 bytes read 16:constants1;32:constants2; and an
            // exchanged order would show. After eight buffers the tags start over.
            out[i] = ConstantBufferHandle(&m_ConstantTags[(m_ConstantCount++) % 8]);
            names += RoundTripInt(sizes[i]) + ":" + Own("constants", out[i].object) + ";";
        }
        Log("CreateComputeConstantBuffers", {names});
    }
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override
    {
        std::string names;
        for (unsigned i = 0; i < count; ++i)
        {
            names += Name(buffers[i].object) + ";";
            // Named first and then cleared, as a cleared handle would print as null.
            buffers[i].Reset();
        }
        Log("DestroyComputeConstantBuffers", {names});
    }
    void CreateComputeBuffer(ComputeBufferID id, unsigned long count, unsigned long stride,
                             unsigned flags) override
    {
        Log("CreateComputeBuffer", {RoundTripInt(id.m_ID), RoundTripInt((long long)count),
                                    RoundTripInt((long long)stride), RoundTripInt(flags)});
    }
    void DestroyComputeBuffer(ComputeBufferID id) override
    {
        Log("DestroyComputeBuffer", {RoundTripInt(id.m_ID)});
    }
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers, unsigned dirty,
                                      unsigned long size, const unsigned char* data, const unsigned* sizes,
                                      const unsigned* offsets, const int* binds) override
    {
        std::string each;
        // Size, offset and bind point of each buffer stay next to its name, followed by the dirty
        // mask and the data as one block. Nothing checks that the offsets lie within size.
        for (unsigned i = 0; i < count; ++i)
            each += Name(buffers[i].object) + "/" + RoundTripInt(sizes[i]) + "/" + RoundTripInt(offsets[i]) +
                    "/" + RoundTripInt(binds[i]) + ";";
        Log("UpdateComputeConstantBuffers",
            {RoundTripInt(count), each, RoundTripInt(dirty), RoundTripHex(data, size)});
    }
    void UpdateComputeResources(unsigned textureCount, const TextureID* textures, const int* textureBinds,
                                unsigned samplerCount, const unsigned* samplers, unsigned inputCount,
                                const ComputeBufferID* inputs, const int* inputBinds, unsigned outputCount,
                                const ComputeBufferID* outputs, const TextureID* outputTextures,
                                const unsigned* outputBinds) override
    {
        // Each entry counts as 4 bytes, the ids of textures and compute buffers included, so those
        // types have to stay that small. The three output arrays share one count and must be
        // equally long.
        Log("UpdateComputeResources",
            {RoundTripHex(textures, 4 * textureCount), RoundTripHex(textureBinds, 4 * textureCount),
             RoundTripHex(samplers, 4 * samplerCount), RoundTripHex(inputs, 4 * inputCount),
             RoundTripHex(inputBinds, 4 * inputCount), RoundTripHex(outputs, 4 * outputCount),
             RoundTripHex(outputTextures, 4 * outputCount), RoundTripHex(outputBinds, 4 * outputCount)});
    }
    void SetComputeProgram(ComputeProgramHandle program) override
    {
        Log("SetComputeProgram", {Name(program.object)});
    }
    void DispatchComputeProgram(ComputeProgramHandle program, unsigned x, unsigned y, unsigned z) override
    {
        Log("DispatchComputeProgram",
            {Name(program.object), RoundTripInt(x), RoundTripInt(y), RoundTripInt(z)});
    }
    void DrawNullGeometry(GfxPrimitiveType topology, int vertices, int instances) override
    {
        Log("DrawNullGeometry", {RoundTripInt(topology), RoundTripInt(vertices), RoundTripInt(instances)});
    }
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID args, unsigned offset) override
    {
        Log("DrawNullGeometryIndirect",
            {RoundTripInt(topology), RoundTripInt(args.m_ID), RoundTripInt(offset)});
    }
    void SetStereoTarget(StereoscopicEye eye) override { Log("SetStereoTarget", {RoundTripInt(eye)}); }
    bool SetDisplayTarget(unsigned display) override
    {
        return Log("SetDisplayTarget", {RoundTripInt(display)}), true;
    }
    // A number other than one, so that an answer which really came from the device can be told
    // from a default of one.
    int GetMultiGPUCount() override { return 2; }

    // The dynamic vertex buffer logs its chunks with their contents.
    class TraceVBO : public DynamicVBO
    {
      public:
        // Holds a reference to the device for logging, so the device has to outlive its vertex
        // buffer helper.
        explicit TraceVBO(RoundTripDevice& device)
            : m_Device(device)
        {
        }
        bool GetChunk(unsigned stride, unsigned maxVertices, unsigned maxIndices, GfxPrimitiveType primitive,
                      void** outVertices, void** outIndices) override
        {
            m_Device.Log("GetChunk", {RoundTripInt(stride), RoundTripInt(maxVertices),
                                      RoundTripInt(maxIndices), RoundTripInt(primitive)});
            // The stride is kept because ReleaseChunk is told vertices and not bytes. Both vectors
            // are refilled with zeros for each chunk, so pointers from an earlier chunk no longer
            // count.
            m_Stride = stride;
            m_Vertices.assign((size_t)stride * maxVertices, 0);
            m_Indices.assign(maxIndices, 0);
            *outVertices = m_Vertices.data();
            // Without indices the caller's pointer is left as it was, so a script has to start it
            // at null if it wants to test for that.
            if (maxIndices > 0)
                *outIndices = m_Indices.data();
            return true;
        }
        void ReleaseChunk(unsigned vertices, unsigned indices) override
        {
            // Prints only what the caller says it has used: 3 vertices at stride 8 give 24 bytes
            // and 3 indices give 6, even if the chunk was larger. Claiming more than GetChunk
            // granted would read past the vectors.
            m_Device.Log("ReleaseChunk", {RoundTripInt(vertices), RoundTripInt(indices),
                                          RoundTripHex(m_Vertices.data(), (size_t)m_Stride * vertices),
                                          RoundTripHex(m_Indices.data(), 2 * indices)});
        }
        void DrawChunk(const ChannelAssigns& channels, VertexDeclaration* declaration) override
        {
            m_Device.Log("DrawChunk", {RoundTripPod(channels), m_Device.Name(declaration)});
        }

      private:
        RoundTripDevice& m_Device;
        // Zero until the first GetChunk, so a release without a chunk prints no vertex bytes.
        unsigned m_Stride = 0;
        std::vector<UInt8> m_Vertices;
        std::vector<UInt16> m_Indices;
    };
    // Allocated through the engine's own macro under the graphics label, since the caller takes
    // the object over and frees it.
    DynamicVBO* CreateDynamicVBO() override { return ORVEX_NEW(TraceVBO, kMemGfxDevice)(*this); }
    void OnDeviceCreated(bool) override {}

  private:
    std::string Own(const char* kind, const void* object)
    {
        // An address that is already known keeps its name, so a state created twice stays blend1.
        // This is what makes deleted buffers erase their entry.
        std::map<const void*, std::string>::const_iterator it = m_Names.find(object);
        if (it != m_Names.end())
            return it->second;
        // The counter of the kind is raised before use, so numbering starts at 1. Both runs have a
        // device of their own and count from the start, which makes the names agree as long as
        // objects are made in the same order.
        const std::string name = kind + RoundTripInt(++m_Counts[kind]);
        m_Names[object] = name;
        return name;
    }
    RenderSurfaceBase* NewSurface(TextureID texture, int width, int height, int samples, unsigned flags,
                                  bool color)
    {
        RenderSurfaceBase* made = new RenderSurfaceBase();
        made->textureID = texture;
        made->width = width;
        made->height = height;
        made->samples = samples;
        made->flags = flags;
        made->colorSurface = color;
        // Takes ownership: the destructor deletes what is in this list. The handles given to
        // scripts do not own anything.
        m_Surfaces.push_back(made);
        return made;
    }

    // Keyed by address. An entry has to go when its memory is freed during the device's life, as
    // for index and vertex buffers; objects kept until the end need no such step.
    std::map<const void*, std::string> m_Names;
    std::map<const void*, std::deque<unsigned long>> m_WriteOffsets; // open writes, oldest first
    // Last number given for each kind of object. A kind not seen before starts at zero through the
    // map's own default.
    std::map<std::string, int> m_Counts;
    // These maps hand out one device state for equal descriptions, which gives a state a steady
    // address to be named by.
    DeviceStateMap<GfxBlendState, DeviceBlendState> m_BlendStates;
    DeviceStateMap<GfxDepthState, DeviceDepthState> m_DepthStates;
    DeviceStateMap<GfxStencilState, DeviceStencilState> m_StencilStates;
    DeviceStateMap<GfxRasterState, DeviceRasterState> m_RasterStates;
    std::deque<Combiners> m_Combiners; // stable addresses
    std::vector<RenderSurfaceBase*> m_Surfaces;
    std::vector<RoundTripPoseBuffer*> m_Poses;
    RenderSurfaceBase m_BackColor;
    RenderSurfaceBase m_BackDepth;
    RenderSurfaceHandle m_ActiveColor;
    RenderSurfaceHandle m_ActiveDepth;
    // One target from the start, the count that goes with drawing to the window.
    int m_ActiveCount = 1;
    // Its address serves both as the single vertex declaration and as the native device, neither
    // of which is ever looked into here.
    int m_DeclarationTag = 0;
    // Only the addresses of these ints are used. Being members they are distinct, steady and need
    // no freeing.
    int m_ProgramTags[8] = {};
    int m_ProgramCount = 0;
    int m_ConstantTags[8] = {};
    int m_ConstantCount = 0;
    bool m_VertexProgram = false;
    bool m_Wire = false;
    bool m_SRGB = false;
    bool m_ScissorOn = false;
    RectT<int> m_Viewport;
    RectT<int> m_Scissor;
    // Identity from the start, so that a script asking for a matrix before setting one gets a
    // defined answer.
    Matrix4x4f m_World = Matrix4x4f::CreateIdentity();
    Matrix4x4f m_View = Matrix4x4f::CreateIdentity();
    Matrix4x4f m_Projection = Matrix4x4f::CreateIdentity();
    Matrix4x4f m_DeviceProjection = Matrix4x4f::CreateIdentity();
    mutable Matrix4x4f m_WorldView;
};
// What the rows share: property answers for resolved values, shader stand-ins and a pass
// context nobody reads.
Vector4f s_RoundTripVector(0.25f, 0.5f, 0.75f, 1.0f);
// What a named float resolves to, whatever the name. Being a power of two it prints without
// rounding, as 0.125.
float s_RoundTripFloat = 0.125f;
// Only its address is taken, to give the hooks something that is not null. None of them reads
// through it, as a texture environment is far more than one byte.
UInt8 s_RoundTripTexEnv;

class RoundTripProgram : public GpuProgram
{
  public:
    RoundTripProgram() { m_ProgramKind = 6; } // a GLSL program: both stages in one
    // Nothing to apply: a program's arrival is proved by the device's trace and not by the
    // program.
    void ApplyGpuProgram(const GpuProgramParameters&, const UInt8*) override {}
};
// Passed to the device by cast as if it were a SubProgram. That works because the two hooks at the
// end of RoundTripHooks cast it back before anyone looks inside; code that read it as a real
// SubProgram would read the wrong bytes.
struct RoundTripSubProgram
{
    RoundTripProgram program;
    GpuProgramParameters params;
};

GfxDeviceServiceHooks RoundTripHooks()
{
    // Starts with all hooks null and fills in those the scripts need. The functions capture
    // nothing, so they turn into plain function pointers, and what they return has to live in
    // static variables.
    GfxDeviceServiceHooks hooks = {};
    hooks.getVector = [](const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                         Glintwork::PropertyLocation& location) -> const Vector4f*
    {
        // Claims to have found the property among the globals and gives the same vector for any
        // name. Sheet and context are not looked at, which is why the scripts can pass null and an
        // unread record.
        location = Glintwork::kGlobalProperty;
        return &s_RoundTripVector;
    };
    hooks.getFloat = [](const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                        Glintwork::PropertyLocation& location) -> const float*
    {
        location = Glintwork::kGlobalProperty;
        return &s_RoundTripFloat;
    };
    hooks.getTexEnv = [](const Glintwork::PropertySheet*, const Glintwork::ShaderPassContext&, int,
                         TextureDimension, Glintwork::PropertyLocation& location)
    {
        // The address is that of a single byte, good for a null test and for passing on to the
        // next two hooks, which both leave their first parameter unnamed and unread.
        location = Glintwork::kGlobalProperty;
        return reinterpret_cast<Glintwork::TexEnv*>(&s_RoundTripTexEnv);
    };
    hooks.prepareTexEnvData = [](const Glintwork::TexEnv&, TexEnvData* out)
    {
        // Sets three fields and leaves the rest of the record to the caller. The values reach the
        // trace as raw bytes, so the caller has to have zeroed the record beforehand.
        out->textureID.m_ID = 31;
        out->mipBias = -0.5f;
        out->dimension = 2;
    };
    hooks.getTexEnvScaleOffset = [](const Glintwork::TexEnv&, Vector4f& scaleOffset, float& x, float& y)
    {
        // Scale, offset and the two extra numbers are all different, so that mixing them up would
        // change the bytes in the trace.
        scaleOffset = Vector4f(2.0f, 4.0f, 0.5f, 0.25f);
        x = 0.5f;
        y = 0.25f;
    };
    hooks.getSubProgramGpuProgram = [](Glintwork::SubProgram* sub) -> GpuProgram*
    { return &reinterpret_cast<RoundTripSubProgram*>(sub)->program; };
    hooks.getSubProgramParams = [](Glintwork::SubProgram* sub) -> const GpuProgramParameters*
    { return &reinterpret_cast<RoundTripSubProgram*>(sub)->params; };
    return hooks;
}

const Glintwork::ShaderPassContext& RoundTripContext()
{
    // One shared record is returned by reference each time, so it can also be used after the
    // script that passed it has ended.
    return OpaqueRecord<Glintwork::ShaderPassContext>();
}

Glintwork::FloatVal RoundTripFloatVal(float value, int name)
{
    Glintwork::FloatVal v;
    // Holds both a number and a name. With a name of -1 the number itself counts; with another
    // index the hook is asked and the number is ignored. So (9, -1) gives 9, while (0, 4) gives
    // 0.125.
    v.val = value;
    v.name.index = name;
    return v;
}

Glintwork::VectorVal RoundTripVectorVal(float x, int name)
{
    // The components count up from x, so a start of 2 gives 2, 3, 4, 5. They carry no names of
    // their own; the name of the whole vector decides whether these numbers are used or replaced
    // by the vector from the hook.
    Glintwork::VectorVal v = {};
    for (int i = 0; i < 4; ++i)
        v.val[i] = RoundTripFloatVal(x + (float)i, -1);
    v.name.index = name;
    return v;
}

Glintwork::TextureBinding RoundTripBinding(UInt32 color, float red)
{
    // The unset fields are zeroed, the lightmap flag among them. The alpha combiner is one more
    // than the colour combiner, so a stage that swapped the two would show in the trace.
    Glintwork::TextureBinding binding = {};
    binding.texName.index = 5;
    binding.combColor = color;
    binding.combAlpha = color + 1;
    binding.constantColor = RoundTripVectorVal(red, -1);
    return binding;
}

Matrix4x4f RoundTripMatrix(float seed)
{
    // Makes matrices that differ for each seed in three entries: seed 3 puts 3 and 6 in the last
    // column and 4 on the diagonal. Zero is the one seed that would give plain identity, which
    // could hide a matrix that never arrived.
    Matrix4x4f m = Matrix4x4f::CreateIdentity();
    m.Get(0, 3) = seed;
    m.Get(1, 3) = seed * 2.0f;
    m.Get(2, 2) = 1.0f + seed;
    return m;
}

GfxBlendState RoundTripBlend()
{
    // Two calls build equal descriptions byte for byte, which the blend script needs when it asks
    // for the same state again.
    GfxBlendState blend = {};
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = 5;
    blend.dstBlend = 10;
    return blend;
}

ChannelAssigns RoundTripChannels()
{
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    channels.Bind(kShaderChannelColor, 1);
    return channels;
}

VertexChannelsInfo RoundTripChannelInfo()
{
    VertexChannelsInfo info;
    // Cleared as raw memory first, padding included, because the device prints this structure byte
    // by byte. Then a single channel is filled in, the position with three floats from stream 0 at
    // offset 0.
    memset(&info, 0, sizeof(info));
    info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    return info;
}

std::string RoundTripBool(bool value)
{
    return value ? "true" : "false";
}

// A script sees just the base class, so the same code drives the client and the tracing device. It
// returns its observations as text, or empty text if the trace alone matters.
typedef std::function<std::string(GfxDevice&)> RoundTripScript;

// The third member may be left out. It is then an empty function, which RunDirect tests before
// choosing. Give it only where the client merges, drops or expands calls, because it states by
// hand what the worker's device should see.
struct RoundTripCase
{
    const char* operations; // the client operations the row drives
    RoundTripScript calls;  // made on the client and, unless direct is given, on the direct device
    RoundTripScript direct; // the calls the direct device must get where the client turns them into others
};

// Runs a recording of the script on the client, then the list once more.
std::string RoundTripRecordAndCall(GfxDevice& device, const RoundTripScript& script)
{
    // The two early texts cannot equal what a direct script returns, so a client that fails to
    // record makes the row fail with a readable reason.
    if (!device.BeginRecording())
        return "no recording";
    // Runs the script a single time, while recording. Its calls take effect then as well, so
    // together with the replay below the device sees them twice; the direct scripts of the
    // recording rows make each call two times to match.
    const std::string result = script(device);
    GfxDisplayList* list = nullptr;
    if (!device.EndRecording(&list, RoundTripContext()) || list == nullptr)
        return "no list";
    // The values are looked up afresh here, from the same hooks, so the replay gives the same
    // numbers as the recording did.
    list->Call(RoundTripContext());
    // Given back by the script that received it. Commands for the worker may still be waiting at
    // this point.
    list->Release();
    return result;
}

std::string RoundTripDestroySurfaces(GfxDevice& d, RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    // The handles came in by value, so it is these copies that are cleared and then asked for
    // validity. Two proper destroys give falsefalse; the caller's own handles stay as they were.
    d.DestroyRenderSurface(color);
    d.DestroyRenderSurface(depth);
    return RoundTripBool(color.IsValid()) + RoundTripBool(depth.IsValid());
}

const std::vector<RoundTripCase>& RoundTripCases()
{
    // Built once, on first use. Static variables inside a script are shared by later runs of that
    // same script, so they have to be left in a state another run can start from.
    static const std::vector<RoundTripCase> cases = {
        // Cached state and transforms.
        {"SetMaxBufferedFrames",
         [](GfxDevice& d)
         {
             // Set and then ask at once: the client has to answer with the new value although the
             // worker may not have replayed the command yet. The other rows with a getter work in
             // this way too.
             d.SetMaxBufferedFrames(3);
             return RoundTripInt(d.GetMaxBufferedFrames());
         }},
        {"SetUserBackfaceMode",
         [](GfxDevice& d)
         {
             d.SetUserBackfaceMode(true);
             return RoundTripBool(d.GetUserBackfaceMode());
         }},
        {"SetInvertProjectionMatrix",
         [](GfxDevice& d)
         {
             d.SetInvertProjectionMatrix(true);
             return RoundTripBool(d.GetInvertProjectionMatrix());
         }},
        {"SetLODFade",
         [](GfxDevice& d)
         {
             d.SetLODFade(0.4f);
             return std::string();
         }},
        {"SetWireframe GetWireframe",
         [](GfxDevice& d)
         {
             d.SetWireframe(true);
             return RoundTripBool(d.GetWireframe());
         }},
        {"SetSRGBWrite GetSRGBWrite",
         [](GfxDevice& d)
         {
             d.SetSRGBWrite(true);
             return RoundTripBool(d.GetSRGBWrite());
         }},
        {"SetGlobalDepthBias",
         [](GfxDevice& d)
         {
             d.SetGlobalDepthBias(1.5f, 2.5f);
             return RoundTripFloat(d.GetGlobalDepthBias()) + RoundTripFloat(d.GetGlobalSlopeDepthBias());
         }},
        // The client keeps the value and sends nothing: the reference travels with the next stencil state.
        {"SetStencilRefWhenStencilWasSkipped",
         [](GfxDevice& d)
         {
             d.SetStencilRefWhenStencilWasSkipped(7);
             return RoundTripInt(d.GetStencilRefWhenSkipped());
         },
         [](GfxDevice& d)
         {
             // Naming the base class in the call goes round the logging override. The value is
             // stored and answered as on the client, and the expected trace stays empty.
             GfxDevice& base = d;
             base.GfxDevice::SetStencilRefWhenStencilWasSkipped(7);
             return RoundTripInt(d.GetStencilRefWhenSkipped());
         }},
        {"SetWorldMatrix GetWorldMatrix",
         [](GfxDevice& d)
         {
             d.SetWorldMatrix(RoundTripMatrix(1.0f));
             return RoundTripMatrixText(d.GetWorldMatrix());
         }},
        {"SetViewMatrix GetViewMatrix GetWorldViewMatrix",
         [](GfxDevice& d)
         {
             // The view set next resets the world to identity, so the first world-view answer is
             // the view itself and this matrix must leave no mark on it.
             d.SetWorldMatrix(RoundTripMatrix(1.0f));
             d.SetViewMatrix(RoundTripMatrix(3.0f));
             const std::string afterView = RoundTripMatrixText(d.GetWorldViewMatrix());
             // Seed 2 after view seed 3 gives a world-view with 3 + 2 = 5 and 6 + 4 = 10 in the
             // last column and 4 * 3 = 12 on the diagonal. The product in the other order would
             // give the same numbers for these matrices, so order is not tested here.
             d.SetWorldMatrix(RoundTripMatrix(2.0f));
             return RoundTripMatrixText(d.GetViewMatrix()) + "|" + afterView + "|" +
                    RoundTripMatrixText(d.GetWorldViewMatrix());
         }},
        {"SetProjectionMatrix GetProjectionMatrix GetDeviceProjectionMatrix",
         [](GfxDevice& d)
         {
             Matrix4x4f projection = RoundTripMatrix(0.5f);
             // An entry in the bottom row makes this a perspective matrix, so that the device
             // projection is also derived from a matrix whose last row is not the usual one.
             projection.Get(3, 2) = -1.0f;
             d.SetProjectionMatrix(projection);
             return RoundTripMatrixText(d.GetProjectionMatrix()) + "|" +
                    RoundTripMatrixText(d.GetDeviceProjectionMatrix());
         }},
        {"SetWorldMatrixAndType",
         [](GfxDevice& d)
         {
             // Goes in with a transform type, but the world matrix asked for afterwards must be
             // the plain one.
             d.SetWorldMatrixAndType(RoundTripMatrix(4.0f), (TransformType)0);
             return RoundTripMatrixText(d.GetWorldMatrix());
         }},
        {"CalculateDeviceProjectionMatrix",
         [](GfxDevice& d)
         {
             Matrix4x4f m = RoundTripMatrix(0.25f);
             // Changes the local matrix in place and stores nothing. The tracing device does not
             // log it, so the comparison rests on the returned text.
             d.CalculateDeviceProjectionMatrix(m, true, true);
             return RoundTripMatrixText(m);
         }},
        {"SetViewport GetViewport",
         [](GfxDevice& d)
         {
             d.SetViewport(RectT<int>(1, 2, 30, 40));
             return RoundTripPod(d.GetViewport());
         }},
        {"SetScissorRect GetScissorRect IsScissorEnabled",
         [](GfxDevice& d)
         {
             d.SetScissorRect(RectT<int>(3, 4, 5, 6));
             return RoundTripPod(d.GetScissorRect()) + RoundTripBool(d.IsScissorEnabled());
         }},
        {"DisableScissor",
         [](GfxDevice& d)
         {
             // Switched on first, as otherwise a client that ignored DisableScissor would still
             // answer false.
             d.SetScissorRect(RectT<int>(0, 0, 2, 2));
             d.DisableScissor();
             return RoundTripBool(d.IsScissorEnabled());
         }},
        {"SetAmbient",
         [](GfxDevice& d)
         {
             d.SetAmbient(ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f));
             return std::string();
         }},
        {"SetLight",
         [](GfxDevice& d)
         {
             GfxVertexLight light = {};
             light.position[0] = 1.0f;
             light.color[1] = 0.5f;
             light.spotAngle = 30.0f;
             d.SetLight(2, light);
             d.SetLight(8, light); // beyond the last light: ignored
             return std::string();
         },
         [](GfxDevice& d)
         {
             GfxVertexLight light = {};
             light.position[0] = 1.0f;
             light.color[1] = 0.5f;
             light.spotAngle = 30.0f;
             // Only light 2 is set here. The tracing device logs any index it is given, so a
             // second call with 8 would add a line the client's worker must not have.
             d.SetLight(2, light);
             return std::string();
         }},
        {"DisableLights",
         [](GfxDevice& d)
         {
             d.DisableLights(3);
             // Unlike a light that is set, this index is passed on: the row has no direct script,
             // so both calls have to reach the worker's device.
             d.DisableLights(8);
             return std::string();
         }},
        {"EnableFFFog",
         [](GfxDevice& d)
         {
             // Mode, colour, start, end and density. The structure is returned by the client and
             // printed as bytes, so the whole of it has to be kept and not just the mode.
             GfxFogParams fog = {2, {0.1f, 0.2f, 0.3f, 1.0f}, 1.0f, 20.0f, 0.5f};
             d.EnableFFFog(fog);
             return RoundTripPod(d.GetFogParams());
         }},
        {"DisableFFFog",
         [](GfxDevice& d)
         {
             d.DisableFFFog();
             return std::string();
         }},
        {"InvalidateState",
         [](GfxDevice& d)
         {
             d.InvalidateState();
             return std::string();
         }},

        // Frames, synchronisation and statistics.
        {"BeginFrame EndFrame",
         [](GfxDevice& d)
         {
             d.BeginFrame();
             const bool inside = d.IsInsideFrame();
             d.EndFrame();
             // The frame is already closed, so the client has to swallow this second end. The
             // direct script leaves it out because the tracing device would log it.
             d.EndFrame();
             return RoundTripBool(inside) + RoundTripBool(d.IsInsideFrame());
         },
         [](GfxDevice& d)
         {
             d.BeginFrame();
             const bool inside = d.IsInsideFrame();
             d.EndFrame();
             return RoundTripBool(inside) + RoundTripBool(d.IsInsideFrame());
         }},
        {"PresentFrame",
         [](GfxDevice& d)
         {
             d.PresentFrame();
             return std::string();
         }},
        {"PresentFrame(channels)",
         [](GfxDevice& d)
         {
             // A local that is gone when the script returns, while the worker may replay later.
             // The row holds only if the contents travel with the command and not the pointer.
             const ChannelAssigns channels = RoundTripChannels();
             d.PresentFrame(&channels);
             return std::string();
         }},
        // A valid state is answered by the client at once.
        {"HandleInvalidState IsValidState",
         [](GfxDevice& d) { return RoundTripBool(d.IsValidState()) + RoundTripBool(d.HandleInvalidState()); },
         [](GfxDevice& d) { return RoundTripBool(d.IsValidState()) + RoundTripBool(true); }},
        // Fences count on the client; the device is never asked.
        {"InsertCPUFence GetNextCPUFence WaitOnCPUFence",
         [](GfxDevice& d)
         {
             // The wait returns once the worker has passed the fence. The next number must then be
             // exactly one higher, so inserting a fence moves the counter by one and waiting does
             // not move it at all.
             const UInt32 fence = d.InsertCPUFence();
             d.WaitOnCPUFence(fence);
             return RoundTripBool(d.GetNextCPUFence() == fence + 1);
         },
         [](GfxDevice&) { return RoundTripBool(true); }},
        {"AcquireThreadOwnership ReleaseThreadOwnership",
         [](GfxDevice& d)
         {
             d.AcquireThreadOwnership();
             // One call while the thread owns the device and one after it has given it back. Both
             // must arrive in this order, and taking or releasing ownership leaves no line since
             // the tracing device does not override either.
             d.SetWireframe(true);
             d.ReleaseThreadOwnership();
             d.SetBackfaceMode(true);
             return std::string();
         }},
        {"ResetFrameStats BeginFrameStats EndFrameStats SaveDrawStats RestoreDrawStats SynchronizeStats",
         [](GfxDevice& d)
         {
             d.ResetFrameStats();
             d.BeginFrameStats();
             // Falls between begin and save, so the statistics calls are tested with something in
             // them. The answer tells whether collecting is still on after EndFrameStats; the
             // trace shows only the calls the device logs.
             d.AddSetPassStat();
             d.SaveDrawStats();
             d.RestoreDrawStats();
             d.EndFrameStats();
             d.SynchronizeStats();
             return RoundTripBool(d.GetFrameStats().IsCollecting());
         }},
        {"GetCurrentGPU GetMultiGPUCount GetPresentMode",
         [](GfxDevice& d)
         {
             // Three questions that leave no trace. The answers are joined without a separator,
             // which is enough to compare two runs.
             return RoundTripInt(d.GetCurrentGPU()) + RoundTripInt(d.GetMultiGPUCount()) +
                    RoundTripInt(d.GetPresentMode());
         }},
        {"BeforePluginRender AfterPluginRender",
         [](GfxDevice& d)
         {
             // The tracing device would log both calls. The direct script makes none, so the
             // client has to keep this pair from the worker's device.
             d.BeforePluginRender();
             d.AfterPluginRender();
             return std::string();
         },
         [](GfxDevice&) { return std::string(); }},
        {"SetDisplayTarget", [](GfxDevice& d) { return RoundTripBool(d.SetDisplayTarget(1)); }},
        {"ActivateDisplay", [](GfxDevice& d) { return RoundTripBool(d.ActivateDisplay(1)); }},
        {"ResetDynamicResources",
         [](GfxDevice& d)
         {
             d.ResetDynamicResources();
             return std::string();
         }},
        {"FinishRendering",
         [](GfxDevice& d)
         {
             d.FinishRendering();
             return std::string();
         }},
        {"Clear",
         [](GfxDevice& d)
         {
             d.Clear(7, ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f), 0.75f, 3);
             return std::string();
         }},

        // Render states.
        {"CreateBlendState SetBlendState",
         [](GfxDevice& d)
         {
             DeviceBlendState* blend = d.CreateBlendState(RoundTripBlend());
             d.SetBlendState(blend, 0.5f);
             // Asked for a second time with an equal description, the client must return the same
             // pointer. The device may see just one creation, and the direct script therefore
             // creates once and simply answers true.
             return RoundTripBool(d.CreateBlendState(RoundTripBlend()) == blend);
         },
         // The client's own state map answers an equal description again.
         [](GfxDevice& d)
         {
             DeviceBlendState* blend = d.CreateBlendState(RoundTripBlend());
             d.SetBlendState(blend, 0.5f);
             return RoundTripBool(true);
         }},
        {"CreateDepthState SetDepthState",
         [](GfxDevice& d)
         {
             // Zeroed because the description is printed as raw bytes; only then are the two
             // fields set. The same goes for the stencil and raster descriptions below.
             GfxDepthState depth = {};
             depth.depthWrite = true;
             depth.depthFunc = 4;
             // The state goes straight from creation into use. On the client that may be an object
             // of its own, so the name printed by SetDepthState proves that it was translated for
             // the worker.
             d.SetDepthState(d.CreateDepthState(depth));
             return std::string();
         }},
        {"CreateStencilState SetStencilState",
         [](GfxDevice& d)
         {
             GfxStencilState stencil = {};
             stencil.stencilEnable = true;
             stencil.readMask = 0xF0;
             d.SetStencilState(d.CreateStencilState(stencil), 9);
             return std::string();
         }},
        {"CreateRasterState SetRasterState",
         [](GfxDevice& d)
         {
             GfxRasterState raster = {};
             raster.cullMode = kCullBack;
             raster.depthBias = 2.0f;
             d.SetRasterState(d.CreateRasterState(raster));
             return std::string();
         }},
        {"SetForceCullMode",
         [](GfxDevice& d)
         {
             d.SetForceCullMode(kCullFront);
             return std::string();
         }},
        {"SetBackfaceMode",
         [](GfxDevice& d)
         {
             d.SetBackfaceMode(true);
             return std::string();
         }},
        {"SetFFLightmapScaleOffset",
         [](GfxDevice& d)
         {
             d.SetFFLightmapScaleOffset(Vector4f(1, 2, 3, 4));
             return std::string();
         }},
        {"SetFFLighting",
         [](GfxDevice& d)
         {
             d.SetFFLighting(true, true, (ColorMaterialMode)2);
             return std::string();
         }},
        {"SetFFMaterial",
         [](GfxDevice& d)
         {
             GfxMaterialParams material = {};
             material.diffuse[2] = 0.5f;
             material.shininess = 0.25f;
             d.SetFFMaterial(material);
             return std::string();
         }},
        {"SetFFColor",
         [](GfxDevice& d)
         {
             d.SetFFColor(ColorRGBAf(0.5f, 0.5f, 1.0f, 1.0f));
             return std::string();
         }},

        // Recorded state: the list resolves its values on every replay (the recording runs once).
        {"BeginRecording EndRecording RecordSetBlendState",
         [](GfxDevice& d)
         {
             // Created before the recording starts and captured by pointer, so the creation is
             // traced once while the set is traced twice.
             DeviceBlendState* blend = d.CreateBlendState(RoundTripBlend());
             return RoundTripRecordAndCall(d,
                                           [blend](GfxDevice& r)
                                           {
                                               // The alpha reference has a name, so its own 0 is
                                               // ignored and the hook's 0.125 has to arrive, both
                                               // while recording and on replay.
                                               r.RecordSetBlendState(blend, RoundTripFloatVal(0.0f, 4),
                                                                     nullptr, RoundTripContext());
                                               return std::string();
                                           });
         },
         [](GfxDevice& d)
         {
             DeviceBlendState* blend = d.CreateBlendState(RoundTripBlend());
             // Twice on purpose, once for the recording and once for the list's replay.
             d.SetBlendState(blend, s_RoundTripFloat);
             d.SetBlendState(blend, s_RoundTripFloat);
             return std::string();
         }},
        {"RecordSetFFMaterial",
         [](GfxDevice& d)
         {
             return RoundTripRecordAndCall(d,
                                           [](GfxDevice& r)
                                           {
                                               // Mixes plain and named values: the first vector
                                               // counts 1 to 4, the second comes from the hook, the
                                               // others count from 2 and from 3, and the last
                                               // number is the hook's 0.125. A value resolved in
                                               // the wrong slot would therefore show.
                                               r.RecordSetFFMaterial(
                                                   RoundTripVectorVal(1.0f, -1), RoundTripVectorVal(0.0f, 3),
                                                   RoundTripVectorVal(2.0f, -1), RoundTripVectorVal(3.0f, -1),
                                                   RoundTripFloatVal(0.0f, 6), nullptr, RoundTripContext());
                                               return std::string();
                                           });
         },
         [](GfxDevice& d)
         {
             GfxMaterialParams material = {
                 {1, 2, 3, 4}, {0.25f, 0.5f, 0.75f, 1.0f}, {2, 3, 4, 5}, {3, 4, 5, 6}, 0.125f};
             // Set two times with the values worked out by hand, as the direct device cannot
             // record.
             d.SetFFMaterial(material);
             d.SetFFMaterial(material);
             return std::string();
         }},
        {"RecordSetFFColor",
         [](GfxDevice& d)
         {
             return RoundTripRecordAndCall(d,
                                           [](GfxDevice& r)
                                           {
                                               // A named colour: the zero start is ignored and the
                                               // hook's four numbers become red, green, blue and
                                               // alpha.
                                               r.RecordSetFFColor(RoundTripVectorVal(0.0f, 2), nullptr,
                                                                  RoundTripContext());
                                               return std::string();
                                           });
         },
         [](GfxDevice& d)
         {
             d.SetFFColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
             d.SetFFColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
             return std::string();
         }},
        {"RecordEnableFFFog",
         [](GfxDevice& d)
         {
             return RoundTripRecordAndCall(d,
                                           [](GfxDevice& r)
                                           {
                                               // Start 1 and end 9 are plain, density and colour
                                               // are named. The expected record below thus ends in
                                               // 1, 9, 0.125 and carries the hook's vector as its
                                               // colour.
                                               r.RecordEnableFFFog(
                                                   (FogMode)3, RoundTripFloatVal(1.0f, -1),
                                                   RoundTripFloatVal(9.0f, -1), RoundTripFloatVal(0.0f, 8),
                                                   RoundTripVectorVal(0.0f, 2), nullptr, RoundTripContext());
                                               return std::string();
                                           });
         },
         [](GfxDevice& d)
         {
             GfxFogParams fog = {3, {0.25f, 0.5f, 0.75f, 1.0f}, 1.0f, 9.0f, 0.125f};
             d.EnableFFFog(fog);
             d.EnableFFFog(fog);
             return std::string();
         }},

        // Texturing and shaders.
        {"CreateTextureCombiners SetTextureCombiners DeleteTextureCombiners IsCombineModeSupported",
         [](GfxDevice& d)
         {
             // Static, because the combiner record keeps the pointer and the worker may read the
             // bindings after the script has moved on.
             static const Glintwork::TextureBinding bindings[2] = {RoundTripBinding(0x00010203u, 0.5f),
                                                                   RoundTripBinding(0x00040506u, 0.75f)};
             static const Glintwork::TextureBinding refused[1] = {RoundTripBinding(0xDEADu, 0.0f)};
             // A refusal must come back as an empty handle and leave no line in either trace. It
             // comes first, so the accepted set is also shown to work after a failed one.
             const bool refusedValid = d.CreateTextureCombiners(1, refused, nullptr, false, false).IsValid();
             TextureCombinersHandle combiners = d.CreateTextureCombiners(2, bindings, nullptr, true, false);
             // The hooks supply the texture environment of both stages, and the constant colours
             // come from the bindings. The trace holds the resolved stage data.
             d.SetTextureCombiners(combiners, nullptr, RoundTripContext());
             d.DeleteTextureCombiners(combiners);
             // Both answers should be false: one set was refused, and the handle of the other has
             // been cleared by deleting it.
             return RoundTripBool(refusedValid) + RoundTripBool(combiners.IsValid());
         }},
        {"SetTexture",
         [](GfxDevice& d)
         {
             d.SetTexture(kShaderFragment, 2, 3, TextureID(41), kTexDimCUBE, 0.5f);
             return std::string();
         }},
        {"SetTextureParams",
         [](GfxDevice& d)
         {
             d.SetTextureParams(TextureID(42), kTexDim2D, kTexFilterTrilinear, (TextureWrapMode)1, 4, true,
                                (TextureColorSpace)1);
             return std::string();
         }},
        {"SetMaterialProperties",
         [](GfxDevice& d)
         {
             // Three shapes packed one after the other: 4 floats at offset 0, a 4 x 4 matrix of 16
             // at offset 4, and one float at offset 20, which makes the 21 values below. The third
             // has a texture dimension as well.
             MaterialPropertyBlock::Property properties[3] = {
                 {RoundTripName(9), 1, 4, 0, 1, 0}, {RoundTripName(10), 4, 4, 0, 1, 4}, {RoundTripName(11), 1, 1, 2, 1, 20}};
             float values[21];
             // Halves count up from 0 to 10, so each float is different and prints exactly.
             for (int i = 0; i < 21; ++i)
                 values[i] = (float)i * 0.5f;
             MaterialPropertyBlock block(properties, 3, values, 21);
             d.SetMaterialProperties(block);
             return std::string();
         }},
        // Programs are freed on the calling thread; the device is not told.
        {"DestroyGpuProgram",
         [](GfxDevice& d)
         {
             // The call takes the new program over. The tracing device has no logging override for
             // it, so a clean row has an empty trace in both runs.
             d.DestroyGpuProgram(new RoundTripProgram());
             return std::string();
         }},
        {"CreateGpuProgram",
         [](GfxDevice& d)
         {
             // The returned program may be a wrapper or a mere tag, so it is compared with null
             // and not used.
             GpuProgram* program =
                 d.CreateGpuProgram("void main() {}", OpaqueRecord<CreateGpuProgramOutput>());
             return RoundTripBool(program != nullptr);
         }},
        {"SetShadersMainThread IsShaderActive DestroySubProgram",
         [](GfxDevice& d)
         {
             static RoundTripSubProgram sub;
             // The record is static and would gain another parameter with each run of the script.
             // The test for emptiness keeps it at one, so the value block has the same size each
             // time.
             if (sub.params.GetValueParams().empty())
                 sub.params.AddVectorParam(1, kShaderParamFloat, 4, "_RoundTripVector", 1, nullptr);
             // The other shader types stay null, and the trace prints them as such.
             Glintwork::SubProgram* programs[kShaderTypeCount] = {};
             programs[kShaderVertex] = reinterpret_cast<Glintwork::SubProgram*>(&sub);
             d.SetShadersMainThread(programs, nullptr, RoundTripContext());
             // Asked before the sub-program is destroyed. The client must know the answer although
             // the worker may still have the shaders in its queue.
             const bool active = d.IsShaderActive(kShaderVertex);
             d.DestroySubProgram(programs[kShaderVertex]);
             return RoundTripBool(active);
         },
         // A threadable device is driven through the shader helper.
         [](GfxDevice& d)
         {
             static RoundTripSubProgram sub;
             if (sub.params.GetValueParams().empty())
                 sub.params.AddVectorParam(1, kShaderParamFloat, 4, "_RoundTripVector", 1, nullptr);
             Glintwork::SubProgram* programs[kShaderTypeCount] = {};
             programs[kShaderVertex] = reinterpret_cast<Glintwork::SubProgram*>(&sub);
             // Ends in SetShadersThreadable on the device, the same call the worker makes. The
             // record here is a second static one with equal contents, so the value bytes can be
             // compared although the objects differ.
             GraphicsHelper::SetShaders(d, programs, nullptr, RoundTripContext());
             const bool active = d.IsShaderActive(kShaderVertex);
             d.DestroySubProgram(programs[kShaderVertex]);
             return RoundTripBool(active);
         }},
        {"SetConstantBufferInfo",
         [](GfxDevice& d)
         {
             d.SetConstantBufferInfo(4, 256);
             return std::string();
         }},

        // Buffers and drawing.
        {"CreateIndexBuffer UpdateIndexBuffer DeleteIndexBuffer",
         [](GfxDevice& d)
         {
             IndexBuffer* indices = d.CreateIndexBuffer();
             // A local array that the worker must not read after the script has ended, so the
             // contents have to travel with the command.
             const UInt16 data[4] = {0, 1, 2, 3};
             d.UpdateIndexBuffer(indices, kGfxBufferModeDynamic, kGfxBufferLabelDefault, sizeof(data), data,
                                 0);
             // Taken from the client's own object, which must know its size of 8 bytes without
             // waiting for the worker.
             const std::string size = RoundTripInt(indices->GetBufferSize());
             d.DeleteIndexBuffer(indices);
             return size;
         }},
        {"BeginWriteIndices EndWriteIndices",
         [](GfxDevice& d)
         {
             IndexBuffer* indices = d.CreateIndexBuffer();
             // Sizes the buffer with no contents, so that it can be mapped. The unwritten bytes
             // print as zeros.
             d.UpdateIndexBuffer(indices, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 8, nullptr, 0);
             UInt8* mapped = static_cast<UInt8*>(d.BeginWriteIndices(indices, 2, 4));
             // The test for null lets the script run on to the end when mapping fails; the
             // returned text then tells of it.
             if (mapped != nullptr)
                 memset(mapped, 0xA5, 4);
             d.EndWriteIndices(indices, 4);
             d.DeleteIndexBuffer(indices);
             return RoundTripBool(mapped != nullptr);
         }},
        {"CreateVertexBuffer UpdateVertexBuffer BeginWriteVertices EndWriteVertices DeleteVertexBuffer",
         [](GfxDevice& d)
         {
             VertexBuffer* vertices = d.CreateVertexBuffer();
             // Flag 1 hands the worker the pointer itself: the bytes outlive the call.
             static const UInt8 data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
             d.UpdateVertexBuffer(vertices, kGfxBufferModeStatic, kGfxBufferLabelDefault, sizeof(data), data,
                                  1);
             // Maps the last 8 of the 12 bytes. The trace prints that range alone, eight times 5a,
             // and not the four bytes before it.
             UInt8* mapped = static_cast<UInt8*>(d.BeginWriteVertices(vertices, 4, 8));
             if (mapped != nullptr)
                 memset(mapped, 0x5A, 8);
             d.EndWriteVertices(vertices, 8);
             d.DeleteVertexBuffer(vertices);
             return RoundTripBool(mapped != nullptr);
         }},
        {"GetVertexDeclaration DrawBuffers",
         [](GfxDevice& d)
         {
             IndexBuffer* indices = d.CreateIndexBuffer();
             VertexBuffer* vertices = d.CreateVertexBuffer();
             VertexDeclaration* declaration = d.GetVertexDeclaration(RoundTripChannelInfo());
             // Both streams use one buffer with different strides, so the trace shows that each
             // stream keeps its own stride.
             const VertexStreamSource streams[2] = {{vertices, 12}, {vertices, 16}};
             const DrawBuffersRange ranges[2] = {{kPrimitiveTriangles, 0, 3, 0, 0, 3},
                                                 {kPrimitiveLines, 6, 2, 1, 0, 4}};
             d.DrawBuffers(indices, streams, 2, ranges, 2, declaration, RoundTripChannels());
             // The same ranges without an index buffer and with one stream. The client has to send
             // the missing buffer as null and cut both arrays to the count given.
             d.DrawBuffers(nullptr, streams, 1, ranges, 1, declaration, RoundTripChannels());
             d.DeleteIndexBuffer(indices);
             d.DeleteVertexBuffer(vertices);
             return std::string();
         }},
        {"DrawBuffersCustomIndices",
         [](GfxDevice& d)
         {
             VertexBuffer* vertices = d.CreateVertexBuffer();
             const VertexStreamSource stream = {vertices, 12};
             // The indices lie on the stack, so the client needs a copy before it returns. The
             // tracing device has no override for this draw; what is compared is the calls that
             // the base class and the client turn it into.
             const UInt16 indices[6] = {0, 1, 2, 2, 1, 3};
             d.DrawBuffersCustomIndices(indices, 6, kPrimitiveTriangles, &stream, 1, 0, 4,
                                        d.GetVertexDeclaration(RoundTripChannelInfo()), RoundTripChannels());
             d.DeleteVertexBuffer(vertices);
             return std::string();
         }},
        {"ScheduleGeometryJobs SyncGeometryJob EndGeometryJobFrame",
         [](GfxDevice& d)
         {
             VertexBuffer* target = d.CreateVertexBuffer();
             // Room for both jobs: bytes 0 to 7 and 16 to 23 are written, with a gap between and
             // after them. No two jobs touch the same bytes.
             d.UpdateVertexBuffer(target, kGfxBufferModeDynamic, kGfxBufferLabelDefault, 32, nullptr, 0);
             // The instructions point at these jobs, which therefore must not sit on the stack of
             // a script that may end before the workers do. They are set anew in each run.
             static FillJob first, second;
             first = FillJob{nullptr, 0x11, 8};
             second = FillJob{nullptr, 0x22, 8};
             const GeometryJobInstruction instructions[2] = {
                 {d.CreateGeometryJobID(), &first, target, 0, 8},
                 {d.CreateGeometryJobID(), &second, target, 16, 8}};
             d.ScheduleGeometryJobs(RunFillJob, instructions, 2);
             // Waits for the first job alone. The second is left for the end of the job frame,
             // which comes before the buffer it writes to is deleted.
             d.SyncGeometryJob(UniqueSmallID(instructions[0].jobID));
             d.EndGeometryJobFrame();
             d.DeleteVertexBuffer(target);
             return std::string();
         }},
        {"AddStaticBatchStats AddBatchingStats AddSetPassStat",
         [](GfxDevice& d)
         {
             d.AddStaticBatchStats(1, 2, 3);
             d.AddBatchingStats(4, 5, 6);
             d.AddSetPassStat();
             return std::string();
         }},
        {"BeginDynamicBatching DynamicBatchMesh DynamicBatchSprite EndDynamicBatching",
         [](GfxDevice& d)
         {
             VertexDeclaration* declaration = d.GetVertexDeclaration(RoundTripChannelInfo());
             // The limits of 100 vertices and 300 indices are well above the three of each used
             // for the mesh and again for the sprite.
             const bool begun = d.BeginDynamicBatching(RoundTripChannels(), 1, 12, declaration, 100, 300,
                                                       kPrimitiveTriangles);
             // Static, like the indices and the sprite, so the memory is still there if the worker
             // reads it after this script has gone on. The trace prints 12 of the 36 bytes.
             static UInt8 meshBytes[36] = {7, 8, 9};
             VertexBufferData vertices = {};
             vertices.buffer = meshBytes;
             static const UInt16 indices[3] = {0, 1, 2};
             d.DynamicBatchMesh(RoundTripMatrix(5.0f), vertices, 0, 3, indices, 3,
                                (GfxTransformVerticesFlags)1);
             static const SpriteVertex sprite[3] = {};
             // A local handed over by pointer. Its contents have to be sent along, and a different
             // seed from that of the mesh tells the two apart in the trace.
             const Matrix4x4f spriteMatrix = RoundTripMatrix(6.0f);
             d.DynamicBatchSprite(&spriteMatrix, sprite, 3, indices, 3, ColorRGBA32(1, 2, 3, 4));
             d.EndDynamicBatching((TransformType)0);
             return RoundTripBool(begun);
         }},
        {"DynamicBatchBillboards",
         [](GfxDevice& d)
         {
             float words[6] = {1, 2, 3, 4, 5, 6};
             // Two null pointers: the count of 2 has to arrive, and there is nothing behind them
             // that the tracing device would read.
             static const Billboard* shapes[2] = {};
             d.BeginDynamicBatching(RoundTripChannels(), 1, 12,
                                    d.GetVertexDeclaration(RoundTripChannelInfo()), 8, 12, kPrimitiveQuads);
             d.DynamicBatchBillboards(shapes, 2, words, 6);
             d.EndDynamicBatching((TransformType)0);
             return std::string();
         }},
        {"ReleaseSharedMeshData ReleaseSharedTextureData",
         [](GfxDevice& d)
         {
             SharedMeshData* mesh = ORVEX_NEW(SharedMeshData, kMemVertexData)();
             // A second reference, held by the script. Without it the first release could free the
             // object and the count below could not be read.
             mesh->AddRef();
             SharedTextureData* texture = ORVEX_NEW(SharedTextureData, kMemTexture)(kMemTexture, 1, 1, kTexFormatRGBA32, 4, 1, false, false);
             texture->AddRef();
             d.ReleaseSharedMeshData(mesh);
             d.ReleaseSharedTextureData(texture);
             // Releases on the client are carried out by the worker, so the counts are settled
             // only after this wait. The direct run makes the same call and gets the same line.
             d.FinishRendering();
             const std::string counts =
                 RoundTripInt(mesh->GetRefCount()) + RoundTripInt(texture->GetRefCount());
             // Now the script's own reference is given up, through the same path. Neither object
             // may be touched after this.
             d.ReleaseSharedMeshData(mesh);
             d.ReleaseSharedTextureData(texture);
             return counts;
         }},
        {"CreateGPUSkinPoseBuffer UpdateSkinPoseBuffer SkinOnGPU DeleteGPUSkinPoseBuffer",
         [](GfxDevice& d)
         {
             VertexBuffer* source = d.CreateVertexBuffer();
             VertexBuffer* destination = d.CreateVertexBuffer();
             GPUSkinPoseBuffer* poses = d.CreateGPUSkinPoseBuffer();
             const Matrix4x4f bones[2] = {RoundTripMatrix(1.0f), RoundTripMatrix(2.0f)};
             // Comes before the skinning call that uses the poses, and also sets the bone count
             // that is read further down.
             d.UpdateSkinPoseBuffer(poses, bones, 2);
             const VertexStreamSource stream = {source, 24};
             d.SkinOnGPU(stream, source, poses, destination, 5, 2, 3, true);
             // Read before the buffer is deleted. The two bones just uploaded should be the
             // answer.
             const std::string bonesText = RoundTripInt(poses->GetBoneCount());
             d.DeleteGPUSkinPoseBuffer(poses);
             d.DeleteVertexBuffer(source);
             d.DeleteVertexBuffer(destination);
             return bonesText;
         }},
        {"CreateDynamicVBO GetChunk ReleaseChunk DrawChunk",
         [](GfxDevice& d)
         {
             DynamicVBO& vbo = d.GetDynamicVBO();
             void* vertices = nullptr;
             void* indices = nullptr;
             // Asks for 4 vertices and 6 indices but uses 3 of each, so the row can show which
             // size the client passes on.
             if (!vbo.GetChunk(8, 4, 6, kPrimitiveTriangles, &vertices, &indices))
                 return std::string("no chunk");
             // 24 bytes are the 3 vertices at stride 8 that are released below. The fourth vertex
             // is granted but left alone.
             memset(vertices, 0x42, 24);
             const UInt16 triangle[3] = {2, 0, 1};
             memcpy(indices, triangle, sizeof(triangle));
             vbo.ReleaseChunk(3, 3);
             vbo.DrawChunk(RoundTripChannels(), d.GetVertexDeclaration(RoundTripChannelInfo()));
             return std::string();
         },
         // The client fills its own memory and sends the chunk at the size written.
         [](GfxDevice& d)
         {
             DynamicVBO& vbo = d.GetDynamicVBO();
             void* vertices = nullptr;
             void* indices = nullptr;
             // Already the smaller size, 3 and 3, since the worker learns of the chunk after it
             // has been filled. The rest has to equal the client script, byte for byte.
             if (!vbo.GetChunk(8, 3, 3, kPrimitiveTriangles, &vertices, &indices))
                 return std::string("no chunk");
             memset(vertices, 0x42, 24);
             const UInt16 triangle[3] = {2, 0, 1};
             memcpy(indices, triangle, sizeof(triangle));
             vbo.ReleaseChunk(3, 3);
             vbo.DrawChunk(RoundTripChannels(), d.GetVertexDeclaration(RoundTripChannelInfo()));
             return std::string();
         }},

        // Render surfaces.
        {"CreateRenderColorSurface CreateRenderDepthSurface DestroyRenderSurface",
         [](GfxDevice& d)
         {
             // Four samples on the colour surface and one on depth, with different flags, so that
             // arguments exchanged between the two would show.
             RenderSurfaceHandle color = d.CreateRenderColorSurface(TextureID(51), 64, 32, 4, 1, kTexDim2D,
                                                                    (RenderTextureFormat)2, 0x82);
             RenderSurfaceHandle depth =
                 d.CreateRenderDepthSurface(TextureID(52), 64, 32, 1, kTexDim2D, kDepthFormat24, 8);
             return RoundTripDestroySurfaces(d, color, depth);
         }},
        {"SetRenderTargets GetActiveRenderColorSurface GetActiveRenderDepthSurface "
         "GetActiveRenderTargetCount",
         [](GfxDevice& d)
         {
             // Two colour targets, a depth surface without a texture, and mip, face and actions
             // that are not zero, so nearly every argument of the call carries a value that can be
             // lost.
             GfxRenderTargetSetup setup;
             setup.color[0] = d.CreateRenderColorSurface(TextureID(53), 16, 16, 1, 1, kTexDim2D,
                                                         (RenderTextureFormat)0, 0);
             setup.color[1] = d.CreateRenderColorSurface(TextureID(54), 16, 16, 1, 1, kTexDim2D,
                                                         (RenderTextureFormat)0, 0);
             setup.depth = d.CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, kDepthFormat16, 0);
             setup.colorCount = 2;
             setup.mipLevel = 1;
             setup.cubemapFace = 3;
             setup.colorLoadAction[1] = 2;
             setup.depthStoreAction = 1;
             d.SetRenderTargets(setup);
             // Compares the client's own handles with those it was given. The getters must hold
             // the new targets at once, before the worker has switched.
             const bool active = d.GetActiveRenderColorSurface(0) == setup.color[0] &&
                                 d.GetActiveRenderDepthSurface() == setup.depth &&
                                 d.GetActiveRenderTargetCount() == 2;
             // Back to the window.
             GfxRenderTargetSetup window;
             // The window's surfaces print as backColor and backDepth, so the client has to have
             // mapped its own back buffer objects to those of the worker's device.
             window.color[0] = d.GetBackBufferColorSurface();
             window.depth = d.GetBackBufferDepthSurface();
             d.SetRenderTargets(window);
             return RoundTripBool(active) +
                    RoundTripBool(d.GetActiveRenderColorSurface(0) == d.GetBackBufferColorSurface());
         }},
        {"SetBackBufferColorSurface SetBackBufferDepthSurface GetBackBufferColorSurface "
         "GetBackBufferDepthSurface",
         [](GfxDevice& d)
         {
             RenderSurfaceHandle color =
                 d.CreateRenderColorSurface(TextureID(55), 8, 8, 1, 1, kTexDim2D, (RenderTextureFormat)0, 0);
             // Remembered because the script replaces the window's colour surface and has to put
             // it back before it ends.
             RenderSurfaceBase* previous = d.GetBackBufferColorSurface().object;
             d.SetBackBufferColorSurface(color.object);
             d.SetBackBufferDepthSurface(d.GetBackBufferDepthSurface().object);
             GfxRenderTargetSetup setup;
             // Reads the replaced surface back and renders to it. The trace should name the
             // created surface and not backColor, which proves that the exchange took effect. The
             // exchange itself is not logged.
             setup.color[0] = d.GetBackBufferColorSurface();
             setup.depth = d.GetBackBufferDepthSurface();
             d.SetRenderTargets(setup);
             // Without this the device would go on with a created surface as its window.
             d.SetBackBufferColorSurface(previous);
             return std::string();
         }},
        {"ResolveColorSurface ResolveDepthIntoTexture GrabIntoRenderTexture",
         [](GfxDevice& d)
         {
             RenderSurfaceHandle source =
                 d.CreateRenderColorSurface(TextureID(), 32, 32, 4, 1, kTexDim2D, (RenderTextureFormat)0, 0);
             RenderSurfaceHandle target = d.CreateRenderColorSurface(TextureID(56), 32, 32, 1, 1, kTexDim2D,
                                                                     (RenderTextureFormat)0, 0);
             RenderSurfaceHandle depth =
                 d.CreateRenderDepthSurface(TextureID(57), 32, 32, 1, kTexDim2D, kDepthFormat24, 0);
             // From four samples to one. Neither surface is the current target, so the names in
             // the trace are the only way to tell source from destination.
             d.ResolveColorSurface(source, target);
             d.ResolveDepthIntoTexture(source, depth);
             // An empty handle is a valid argument here and has to arrive as null, not as some
             // earlier surface. The second grab does the same for depth.
             d.ResolveDepthIntoTexture(RenderSurfaceHandle(), depth);
             d.GrabIntoRenderTexture(target, depth, 1, 2, 3, 4);
             d.GrabIntoRenderTexture(target, RenderSurfaceHandle(), 0, 0, 8, 8);
             return std::string();
         }},
        {"DiscardContents IgnoreNextUnresolveOnCurrentRenderTarget IgnoreNextUnresolveOnRS SetSurfaceFlags",
         [](GfxDevice& d)
         {
             RenderSurfaceHandle color =
                 d.CreateRenderColorSurface(TextureID(58), 8, 8, 1, 1, kTexDim2D, (RenderTextureFormat)0, 0);
             // Changes contents that the client itself keeps track of, and still has to be sent
             // on.
             d.DiscardContents(color);
             d.IgnoreNextUnresolveOnCurrentRenderTarget();
             d.IgnoreNextUnresolveOnRS(color);
             d.SetSurfaceFlags(color, 6, 1);
             return std::string();
         },
         // The two unresolve hints only track contents on the client.
         [](GfxDevice& d)
         {
             RenderSurfaceHandle color =
                 d.CreateRenderColorSurface(TextureID(58), 8, 8, 1, 1, kTexDim2D, (RenderTextureFormat)0, 0);
             d.DiscardContents(color);
             d.SetSurfaceFlags(color, 6, 1);
             return std::string();
         }},
        {"IsRenderTargetConfigValid GetDefaultRTFormat GetDefaultHDRRTFormat",
         [](GfxDevice& d)
         {
             // The first size is within the tracing device's limits and the second is too wide, so
             // the text starts with truefalse. The default formats follow as numbers.
             return RoundTripBool(
                        d.IsRenderTargetConfigValid(128, 64, (RenderTextureFormat)0, kDepthFormat16)) +
                    RoundTripBool(
                        d.IsRenderTargetConfigValid(512, 64, (RenderTextureFormat)0, kDepthFormat16)) +
                    RoundTripInt(d.GetDefaultRTFormat()) + RoundTripInt(d.GetDefaultHDRRTFormat());
         }},

        // Textures.
        {"CreateTextureID FreeTextureID RegisterNativeTexture UnregisterNativeTexture",
         [](GfxDevice& d)
         {
             // Made and freed without a word to the device. The number itself is not returned,
             // because the two runs may draw different ones; it only has to lie above 10.
             const TextureID made = d.CreateTextureID();
             d.FreeTextureID(made);
             // The fixed ids in the scripts are chosen freely, since the tracing device looks none
             // of them up.
             d.RegisterNativeTexture(TextureID(61), 1234);
             d.UnregisterNativeTexture(TextureID(61));
             return RoundTripBool(made.m_ID > 10);
         }},
        {"UploadTexture2D",
         [](GfxDevice& d)
         {
             // Two levels at 4 bytes a pixel: 4 x 4 gives 64 bytes and 2 x 2 gives 16, 80 in all.
             // The vector dies with the script, so all of it must be copied, the smaller level
             // included.
             std::vector<UInt8> pixels(4 * 4 * 4 + 2 * 2 * 4);
             for (size_t i = 0; i < pixels.size(); ++i)
                 pixels[i] = (UInt8)(i * 3);
             d.UploadTexture2D(TextureID(62), kTexDim2D, pixels.data(), (int)pixels.size(), 4, 4,
                               (TextureFormat)4, 2, 2, (TextureUsageMode)0, (TextureColorSpace)1);
             return std::string();
         }},
        {"UploadTextureSubData2D",
         [](GfxDevice& d)
         {
             // Two pixels of 4 bytes, written at (1, 1). Falling values make a reversed or shifted
             // copy visible.
             const UInt8 pixels[8] = {9, 8, 7, 6, 5, 4, 3, 2};
             d.UploadTextureSubData2D(TextureID(63), pixels, 8, 0, 1, 1, 2, 1, (TextureFormat)4,
                                      (TextureColorSpace)0);
             return std::string();
         }},
        {"UploadTextureCube",
         [](GfxDevice& d)
         {
             // Six faces of 16 bytes, which is 2 x 2 pixels at 4 bytes. The size passed is that of
             // the whole block, while the face size goes separately; sending one face only would
             // cut the trace short.
             std::vector<UInt8> faces(6 * 16);
             for (size_t i = 0; i < faces.size(); ++i)
                 faces[i] = (UInt8)i;
             d.UploadTextureCube(TextureID(64), faces.data(), (int)faces.size(), 16, 2, (TextureFormat)4, 1,
                                 0, (TextureColorSpace)0);
             return std::string();
         }},
        {"UploadTexture3D",
         [](GfxDevice& d)
         {
             // Eight voxels of 4 bytes, 32 in all: the depth has to be counted in when the data is
             // copied.
             std::vector<UInt8> voxels(2 * 2 * 2 * 4, 0x77);
             d.UploadTexture3D(TextureID(65), voxels.data(), (int)voxels.size(), 2, 2, 2, (TextureFormat)4, 1,
                               0);
             return std::string();
         }},
        {"DeleteTexture",
         [](GfxDevice& d)
         {
             d.DeleteTexture(TextureID(66));
             return std::string();
         }},
        {"CreateSparseTexture UploadSparseTextureTile",
         [](GfxDevice& d)
         {
             // The tile size can only come from the device, so the client has to wait for the
             // worker. The tracing device answers 256 / 8 by 128 / 4, a tile of 32 x 32.
             const RectT<int> tile =
                 d.CreateSparseTexture(TextureID(67), 256, 128, (TextureFormat)4, 1, (TextureColorSpace)0);
             // The elements not listed are zero, and all 16 bytes are sent, as the size says.
             const UInt8 data[16] = {1, 1, 2, 3, 5, 8};
             d.UploadSparseTextureTile(TextureID(67), 1, 2, 0, data, 16, 8);
             return RoundTripPod(tile);
         }},
        {"GetNativeGfxDevice GetNativeTexturePointer GetNativeTextureID",
         [](GfxDevice& d)
         {
             // Three answers that need the worker. The device pointer is only tested for null; the
             // texture answers are 68 and 1069, so the text reads true681069.
             return RoundTripBool(d.GetNativeGfxDevice() != nullptr) +
                    RoundTripInt((long long)(intptr_t)d.GetNativeTexturePointer(TextureID(68))) +
                    RoundTripInt(d.GetNativeTextureID(TextureID(69)));
         }},

        // Immediate mode.
        {"ImmediateBegin ImmediateVertex ImmediateNormal ImmediateColor ImmediateTexCoordAll "
         "ImmediateTexCoord ImmediateEnd",
         [](GfxDevice& d)
         {
             const ChannelAssigns channels = RoundTripChannels();
             // Normal, colour and texture coordinates come before the vertex they belong to. Each
             // has its own line in the trace, so the client may not reorder or merge them.
             d.ImmediateBegin(kPrimitiveQuads, &channels);
             d.ImmediateNormal(0, 0, 1);
             d.ImmediateColor(1, 0.5f, 0.25f, 1);
             d.ImmediateTexCoordAll(0.5f, 0.5f, 0);
             d.ImmediateTexCoord(2, 0.25f, 0.75f, 1);
             d.ImmediateVertex(1, 2, 3);
             d.ImmediateEnd();
             // An empty batch without channels. The missing pointer has to arrive as null, and
             // begin and end may not be dropped for lack of vertices.
             d.ImmediateBegin(kPrimitiveLines, nullptr);
             d.ImmediateEnd();
             return std::string();
         }},
        {"ImmediateShape",
         [](GfxDevice& d)
         {
             // The tracing device does not override this, so no line bears its name. Compared are
             // the immediate calls the shape is broken into, if its drawing makes any.
             d.ImmediateShape(1, 2, 3, 0.5f, GfxDevice::kShapeCube);
             return std::string();
         }},
        // The client marks its targets drawn; the device's own draws make the call.
        {"BeforeDrawCall AfterDrawCall",
         [](GfxDevice& d)
         {
             d.BeforeDrawCall();
             d.AfterDrawCall();
             return std::string();
         },
         [](GfxDevice&) { return std::string(); }},

        // Reads.
        {"CaptureScreenshot",
         [](GfxDevice& d)
         {
             UInt8 pixels[2 * 2 * 4] = {};
             // A read has to wait for the worker, as the pixels are printed in the next statement.
             // Sixteen times 5c is what the device writes.
             const bool read = d.CaptureScreenshot(1, 2, 2, 2, pixels);
             return RoundTripBool(read) + RoundTripHex(pixels, sizeof(pixels));
         }},
        {"ReadbackImage",
         [](GfxDevice& d)
         {
             UInt8 pixels[4 * 2 * 4] = {};
             // Four by two pixels at 16 bytes a row, over the script's own array. The image does
             // not own the memory, so the worker's bytes have to land in this array before the
             // call returns.
             ImageReference image(4, 2, 16, (TextureFormat)4, pixels);
             const bool read = d.ReadbackImage(image, 0, 1, 2, 2, 1, 0);
             return RoundTripBool(read) + RoundTripHex(pixels, sizeof(pixels));
         }},
        {"SetActiveContext",
         [](GfxDevice& d)
         {
             // A made-up address, printed as 64 and not followed.
             d.SetActiveContext(reinterpret_cast<void*>(0x40));
             return std::string();
         }},
        {"InsertCustomMarker",
         [](GfxDevice& d)
         {
             d.InsertCustomMarker(12);
             return std::string();
         }},
        {"SetStereoTarget",
         [](GfxDevice& d)
         {
             d.SetStereoTarget((StereoscopicEye)1);
             return std::string();
         }},
        {"UnbindObjects",
         [](GfxDevice& d)
         {
             // Sent to the device without a logging override there, so the trace holds only what
             // the base class does in its turn.
             d.UnbindObjects();
             return std::string();
         }},

        // Compute.
        {"CreateComputeBufferID FreeComputeBufferID CreateComputeBuffer DestroyComputeBuffer",
         [](GfxDevice& d)
         {
             // The ids are taken and returned on the calling side. As with textures the number may
             // differ between runs, so just its being above zero is reported.
             const ComputeBufferID made = d.CreateComputeBufferID();
             d.FreeComputeBufferID(made);
             d.CreateComputeBuffer(ComputeBufferID(71), 10, 16, 2);
             d.DestroyComputeBuffer(ComputeBufferID(71));
             return RoundTripBool(made.m_ID > 0);
         }},
        {"SetComputeBufferData GetComputeBufferData CopyComputeBufferCount",
         [](GfxDevice& d)
         {
             // Forty bytes rising by 5 up to 195, so none wraps round and each is different.
             std::vector<UInt8> bytes(40);
             for (size_t i = 0; i < bytes.size(); ++i)
                 bytes[i] = (UInt8)(i * 5);
             d.SetComputeBufferData(ComputeBufferID(72), bytes.data(), bytes.size());
             UInt8 readBack[6] = {};
             // Has to wait for the worker: the bytes are printed on return. The device writes 3c
             // into all six and ignores what was set before.
             d.GetComputeBufferData(ComputeBufferID(72), readBack, sizeof(readBack));
             d.CopyComputeBufferCount(ComputeBufferID(72), ComputeBufferID(73), 8);
             return RoundTripHex(readBack, sizeof(readBack));
         }},
        {"SetRandomWriteTargetTexture SetRandomWriteTargetBuffer ClearRandomWriteTargets",
         [](GfxDevice& d)
         {
             // Different slots and ids for texture and buffer, so that the two calls cannot be
             // taken for each other.
             d.SetRandomWriteTargetTexture(1, TextureID(74));
             d.SetRandomWriteTargetBuffer(2, ComputeBufferID(75));
             d.ClearRandomWriteTargets();
             return std::string();
         }},
        {"CreateComputeProgram SetComputeProgram DispatchComputeProgram DestroyComputeProgram",
         [](GfxDevice& d)
         {
             const UInt8 code[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
             // The code is local and has to be copied along. The handle may be the client's own,
             // and the lines that follow must name the worker's program as compute1.
             ComputeProgramHandle program = d.CreateComputeProgram(code, sizeof(code));
             d.SetComputeProgram(program);
             d.DispatchComputeProgram(program, 4, 5, 6);
             d.DestroyComputeProgram(program);
             // Destroying clears the handle through its reference, so the answer should be false.
             return RoundTripBool(program.IsValid());
         }},
        {"CreateComputeConstantBuffers UpdateComputeConstantBuffers DestroyComputeConstantBuffers",
         [](GfxDevice& d)
         {
             // Two buffers that share one block of data: 16 bytes from 0 and 32 from 16, 48 in
             // all. Sizes, offsets and binds must run in the same order as the handles.
             const unsigned sizes[2] = {16, 32};
             ConstantBufferHandle buffers[2];
             d.CreateComputeConstantBuffers(2, sizes, buffers);
             const UInt8 data[48] = {4, 5, 6};
             const unsigned offsets[2] = {0, 16};
             const int binds[2] = {2, 3};
             // The mask of 3 has the two lowest bits set, one for each buffer. All the arrays lie
             // on the stack and have to be copied before the call returns.
             d.UpdateComputeConstantBuffers(2, buffers, 3, sizeof(data), data, sizes, offsets, binds);
             d.DestroyComputeConstantBuffers(2, buffers);
             // The handles in the caller's array are cleared, so both should be invalid.
             return RoundTripBool(buffers[0].IsValid()) + RoundTripBool(buffers[1].IsValid());
         }},
        {"UpdateComputeResources",
         [](GfxDevice& d)
         {
             // Counts differ between the groups, two textures against one of the others, so a
             // client that used one count for another array would send too many or too few bytes.
             const TextureID textures[2] = {TextureID(76), TextureID(77)};
             const int textureBinds[2] = {4, 5};
             const unsigned samplers[1] = {9};
             const ComputeBufferID inputs[1] = {ComputeBufferID(78)};
             const int inputBinds[1] = {6};
             const ComputeBufferID outputs[1] = {ComputeBufferID(79)};
             const TextureID outputTextures[1] = {TextureID(80)};
             const unsigned outputBinds[1] = {7};
             d.UpdateComputeResources(2, textures, textureBinds, 1, samplers, 1, inputs, inputBinds, 1,
                                      outputs, outputTextures, outputBinds);
             return std::string();
         }},
        {"DrawNullGeometry DrawNullGeometryIndirect",
         [](GfxDevice& d)
         {
             // Draws without buffers: vertices and instances are all there is to pass on. The
             // indirect form takes its numbers from a compute buffer at an offset.
             d.DrawNullGeometry(kPrimitiveTriangles, 6, 2);
             d.DrawNullGeometryIndirect(kPrimitiveLines, ComputeBufferID(81), 16);
             return std::string();
         }},
    };
    return cases;
}

GfxDevice* MakeRoundTripDevice(GfxDeviceRenderer, bool)
{
    // Ignores renderer and flag. The direct run calls it and the client run is given it as a
    // factory, so both get the same kind of device, made in the same way.
    return ORVEX_NEW(RoundTripDevice, kMemGfxDevice)();
}

// Sets up the globals that both kinds of run share: the hooks, the capabilities and the job queue.
// The two static helpers make and destroy their own device for each row, so no trace or object
// name carries over to the next.
class GfxDeviceClientRoundTripTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Kept in a member because only its address is handed over below; the record has to last
        // until TearDown takes the pointer away again.
        m_Hooks = RoundTripHooks();
        gGraphicsCaps = GraphicsCaps();
        // Everything else keeps the default of a fresh record. Four units are enough for the
        // two-stage combiner set, which would be refused with fewer than two.
        gGraphicsCaps.maxTexUnits = 4;
        SetGfxDeviceServiceHooks(&m_Hooks);
        CreateJobQueue();
    }
    void TearDown() override
    {
        // The queue goes first, while the hooks are still there for work that might call them.
        // After that the pointers, the threading mode and the capabilities return to neutral
        // values for other tests.
        DestroyJobQueue();
        SetGfxDeviceServiceHooks(nullptr);
        SetRealGfxDeviceFactory(nullptr);
        SetGfxThreadingMode(kGfxThreadingModeDirect);
        gGraphicsCaps = GraphicsCaps();
    }

    // The calls the direct device receives and the script's answers.
    static std::vector<std::string> RunDirect(const RoundTripCase& row, std::string& result)
    {
        RoundTripDevice* device =
            static_cast<RoundTripDevice*>(MakeRoundTripDevice(kGfxRendererOpenGL, false));
        SetGfxDevice(device);
        // The row's own direct script wins where there is one. It is given when the client's calls
        // and the device's calls are not the same list.
        result = (row.direct ? row.direct : row.calls)(*device);
        // Copied before the device is destroyed, as the trace is a member of it. Whatever the
        // destruction logs stays out of the comparison.
        std::vector<std::string> trace = device->trace;
        DestroyGfxDevice();
        SetGfxDevice(nullptr);
        return trace;
    }
    // The calls the worker replays onto its device for the same script on a threaded client.
    static std::vector<std::string> RunThreaded(const RoundTripCase& row, std::string& result)
    {
        // Has to be set before the client is created, since the client makes the worker's device
        // through it. That is what lets the cast below treat the real device as a tracing one.
        SetRealGfxDeviceFactory(MakeRoundTripDevice);
        GfxDeviceClient* client =
            static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGL, kGfxCreateThreaded));
        // A trace that no direct run can produce, so a failed creation fails the row instead of
        // crashing it.
        if (client == nullptr)
            return {"no client"};
        SetGfxDevice(client);
        // Belongs to the worker from here on. The test thread may look into it only after
        // FinishRendering.
        RoundTripDevice* real = static_cast<RoundTripDevice*>(client->GetRealDevice());
        // Starting up can send commands of its own. They are drained first and then cleared from
        // the trace, so the list begins with the script's first call.
        client->FinishRendering();
        real->trace.clear();
        result = row.calls(*client);
        // Returns when the worker has replayed everything the script sent. Reading the trace
        // earlier could miss lines or meet the worker in the middle of adding one. The wait itself
        // is a device call and adds one more line at the end.
        client->FinishRendering();
        // Copied while the worker has nothing left to replay. Just the last line is dropped
        // afterwards, so a FinishRendering that a script made itself stays in the list.
        std::vector<std::string> trace = real->trace;
        // The hand-shake that ended the run.
        if (!trace.empty() && trace.back() == "FinishRendering()")
            trace.pop_back();
        // Ends the client together with its worker and the traced device, so real must not be used
        // after this. The current device is then cleared, which lets the next row begin without
        // one.
        DestroyGfxDevice();
        SetGfxDevice(nullptr);
        return trace;
    }

    GfxDeviceServiceHooks m_Hooks;
    Watchdog m_Watchdog{120};
};

TEST_F(GfxDeviceClientRoundTripTest, EveryOperationReachesTheWorkersDeviceAsItReachesTheDirectOne)
{
    // The rows do not depend on one another, since each run starts with a new device. A new client
    // operation is covered by adding a row to the table, with no change here.
    for (const RoundTripCase& row : RoundTripCases())
    {
        // Puts the names of the row's operations into any failure message below, as all rows share
        // the same two comparisons.
        SCOPED_TRACE(row.operations);
        std::string directResult, threadedResult;
        const std::vector<std::string> direct = RunDirect(row, directResult);
        const std::vector<std::string> threaded = RunThreaded(row, threadedResult);
        // An expectation and not an assertion, so one failing row does not hide the ones after it.
        // The order of lines counts, not just their presence.
        EXPECT_EQ(threaded, direct);
        // Compared apart from the trace: a client can send the right commands and still answer
        // from a stale copy of its own.
        EXPECT_EQ(threadedResult, directResult);
    }
}
} // namespace
