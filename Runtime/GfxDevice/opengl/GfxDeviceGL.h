#pragma once

// The real device on OpenGL. Every piece of state it sets is mirrored in DeviceStateGL; a setter
// calls OpenGL only when the request differs from the mirror, and invalidation writes values no
// request can equal. All operations run on the thread that owns the device with its context
// current. No OpenGL header here: GL enums are stored as plain integers.

#include "Runtime/GfxDevice/DeviceStateMap.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Math/Matrix4x4.h"

#include <vector>

struct GfxDisplayGL;

// Engine values to OpenGL: compare functions 0-8, stencil operations 0-7, blend factors 0-10
// and blend operations 0-4.
extern const unsigned kCmpFuncGL[9];
extern const unsigned kStencilOpGL[8];
extern const unsigned kBlendModeGL[11];
extern const unsigned kBlendFuncGL[5];

class VertexDeclarationCacheGL;

struct TextureUnitStateGL
{
    int texID;
    int texDim;
    int combColor;
    int combAlpha;
    float color[4];
    float bias;
    float texMatrix[4]; // scale x, y and offset x, y last loaded as the unit's texture matrix
    bool texMatrixKnown;

    void Invalidate();
};

struct VertexLightStateGL
{
    int enabled;
    float attenQuad;
    float spotAngle;

    void Invalidate();
};

struct DeviceStateGL
{
    unsigned renderTargetFBO;
    unsigned blitFBO;
    int depthFunc;
    int depthWrite;
    int blending;
    int srcBlend, destBlend, srcBlendAlpha, destBlendAlpha;
    int blendOp, blendOpAlpha;
    int alphaFunc;
    float alphaValue;
    int culling;
    bool appBackFaceMode;
    bool wireframe;
    int scissor;
    int lighting;
    float matAmbient[4], matDiffuse[4], matSpecular[4], matEmissive[4];
    float matShininess;
    float ambient[4];
    int colorMaterial;
    float offsetFactor, offsetUnits;
    void* activeProgram;
    void* activeProgramParams;
    int activeProgramType;
    int activeProgramID;
    int separateSpecular;
    int colorWriteMask;
    TextureUnitStateGL textures[32];
    VertexLightStateGL vertexLights[8];
    int lightTypes[8];
    int vertexLightCount;
    RectT<int> viewport;
    RectT<int> scissorRect;

    // Writes the sentinels; also resets the fixed-function defaults and built-in matrices.
    void Invalidate(BuiltinShaderParamValues& values);
};

struct DeviceBlendStateGL : DeviceBlendState
{
    int alphaFuncGL;
};
struct DeviceDepthStateGL : DeviceDepthState
{
    int depthFuncGL;
};
struct DeviceStencilStateGL : DeviceStencilState
{
    int stencilFuncFrontGL, stencilFailOpFrontGL, depthFailOpFrontGL, depthPassOpFrontGL;
    int stencilFuncBackGL, stencilFailOpBackGL, depthFailOpBackGL, depthPassOpBackGL;
};

// The OpenGL surface record: the common head, then the renderbuffer, its format and dimension.
struct RenderSurfaceGL : RenderSurfaceBase
{
    unsigned buffer;
    int format;
    int dim;
};

class GfxDeviceGL : public GfxThreadableDevice
{
  public:
    GfxDeviceGL();
    ~GfxDeviceGL() override;

    void InvalidateState() override;
    void Clear(unsigned int clearFlags, const ColorRGBAf& color, float depth, unsigned int stencil) override;
    void SetInvertProjectionMatrix(bool) override {}

    DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(CullMode mode) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override { return m_State.wireframe; }

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    const Matrix4x4f& GetWorldViewMatrix() const override;
    // Each set reaches OpenGL at once, so that whatever reads OpenGL's state (a plug-in, a direct
    // query) sees view x world; a load that would leave the matrix as it stands is skipped.
    void LoadModelViewGL();
    void LoadProjectionGL();
    const Matrix4x4f& GetWorldMatrix() const override { return m_WorldMatrix; }
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override;
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return GetProjectionMatrix(); }
    void SetBackfaceMode(bool backface) override;

    void SetViewport(const RectT<int>& rect) override;
    RectT<int> GetViewport() const override { return m_State.viewport; }
    void SetScissorRect(const RectT<int>& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_State.scissor == 1; }
    RectT<int> GetScissorRect() const override { return m_State.scissorRect; }

    // Fixed function (GfxDeviceGLFixedFunction.cpp): texture combiners, lights, material and fog,
    // each sent to OpenGL only when it differs from the mirror.
    TextureCombinersHandle CreateTextureCombiners(int count, const Glintwork::TextureBinding* bindings,
                                                  const Glintwork::PropertySheet* sheet, bool hasVertexColor,
                                                  bool usesAddSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const Glintwork::PropertySheet* sheet,
                             const Glintwork::ShaderPassContext& context) override;
    void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const TexEnvData* texEnvData,
                                       const Vector4f* texMatrices, const ColorRGBAf* colors) override;
    int IsCombineModeSupported(unsigned int combiner) override;
    void SetFFLighting(bool on, bool separateSpecular, ColorMaterialMode colorMaterial) override;
    void SetFFMaterial(const GfxMaterialParams& params) override;
    void SetFFColor(const ColorRGBAf& color) override;
    void EnableFFFog(const GfxFogParams& fog) override;
    void DisableFFFog() override;
    void DisableLights(int firstLight) override;
    void SetLight(int index, const GfxVertexLight& light) override;
    void SetAmbient(const ColorRGBAf& ambient) override;
    // The units whose texture matrix the draw replaces by the lightmap transform.
    UInt32 GetLightmapTexMatrixUnits() const { return m_LightmapTexMatrixUnits; }

    // Textures (GfxDeviceGLTextures.cpp). Uploads bind on unit 0 through SetTexture so the unit
    // cache stays right; the data size bounds what an upload may read.
    void SetTexture(ShaderType shaderType, int unit, int samplerUnit, TextureID texture,
                    TextureDimension dimension, float bias) override;
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                          TextureWrapMode wrap, int anisoLevel, bool hasMipMap,
                          TextureColorSpace colorSpace) override;
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const unsigned char* data,
                         int dataSize, int width, int height, TextureFormat format, int mipCount,
                         unsigned int uploadFlags, TextureUsageMode usageMode,
                         TextureColorSpace colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const unsigned char* data, int dataSize, int mipLevel,
                                int x, int y, int width, int height, TextureFormat format,
                                TextureColorSpace colorSpace) override;
    void UploadTextureCube(TextureID texture, const unsigned char* data, int dataSize, int faceDataSize,
                           int size, TextureFormat format, int mipCount, unsigned int uploadFlags,
                           TextureColorSpace colorSpace) override;
    void UploadTexture3D(TextureID texture, const unsigned char* data, int dataSize, int width, int height,
                         int depth, TextureFormat format, int mipCount, unsigned int uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    // Sparse textures (SparseTexturesGL.cpp) where the driver offers them; the base answers otherwise.
    RectT<int> CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format,
                                   int mipCount, TextureColorSpace colorSpace) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const unsigned char* data,
                                 int dataSize, int rowPitch) override;
    void* GetNativeTexturePointer(TextureID texture) override;

    // GLSL programs (GlslGpuProgram.cpp).
    void SetMaterialProperties(const MaterialPropertyBlock& block) override;
    bool IsShaderActive(ShaderType type) const override;
    void DestroySubProgram(Glintwork::SubProgram* subProgram) override;
    void SetShadersThreadable(GpuProgram** programs, const GpuProgramParameters** params,
                              const unsigned char* const* paramsBuffer) override;

    // Render surfaces and reads (GfxDeviceGLRenderSurfaces.cpp).
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples,
                                                 int depth, TextureDimension dimension,
                                                 RenderTextureFormat format,
                                                 unsigned int createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                 TextureDimension dimension, DepthBufferFormat format,
                                                 unsigned int createFlags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void DiscardContents(RenderSurfaceHandle&) override {}
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() override;
    int GetActiveRenderTargetCount() override;
    void SetSurfaceFlags(RenderSurfaceHandle, unsigned int, unsigned int) override {}
    bool ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                       int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override;
    // Uploads the world matrix (and its inverse) to the programs that read them.
    void BeforeDrawCall() override;
    DynamicVBO* CreateDynamicVBO() override;

    PresentMode GetPresentMode() override { return kPresentBeforeUpdate; }
    void BeginFrame() override { m_InsideFrame = true; }
    void EndFrame() override { m_InsideFrame = false; }
    void PresentFrame() override;
    // Secondary displays: their own windows and contexts.
    bool ActivateDisplay(unsigned int displayIndex) override;
    bool SetDisplayTarget(unsigned int displayIndex) override;
    bool IsValidState() override { return true; }
    void FinishRendering() override;
    // Reads RGBA bytes, bottom row first.
    bool CaptureScreenshot(int left, int bottom, int width, int height, unsigned char* rgba32) override;
    void SetActiveContext(void* context) override;
    void UnbindObjects() override;
    // Buffers, vertex declarations and drawing (GfxDeviceGLBuffers.cpp).
    IndexBuffer* CreateIndexBuffer() override;
    void UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, unsigned long size,
                           const void* data, unsigned int flags) override;
    void* BeginWriteIndices(IndexBuffer* buffer, unsigned long offset, unsigned long size) override;
    void EndWriteIndices(IndexBuffer* buffer, unsigned long bytesWritten) override;
    void DeleteIndexBuffer(IndexBuffer* buffer) override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                            unsigned long size, const void* data, unsigned int flags) override;
    void* BeginWriteVertices(VertexBuffer* buffer, unsigned long offset, unsigned long size) override;
    void EndWriteVertices(VertexBuffer* buffer, unsigned long bytesWritten) override;
    void DeleteVertexBuffer(VertexBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override;
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns& channels) override;

    RenderTextureFormat GetDefaultRTFormat() const override { return kRTFormatARGB32; }
    RenderTextureFormat GetDefaultHDRRTFormat() const override { return kRTFormatARGBHalf; }
    void OnDeviceCreated(bool callingFromRenderThread) override;
    // With a render thread the context follows the device between threads; otherwise the
    // owning thread never changes and these do nothing.
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;

    // Re-applies the front-face winding.
    void ApplyBackfaceMode();
    const DeviceStateGL& GetState() const { return m_State; }

  private:
    // The framebuffer object, generated on first use; 0 without render-to-texture.
    unsigned GetFramebufferGL(unsigned& fbo);
    // Sets the current raster state again, so a changed winding or forced cull mode applies.
    void ReapplyRasterState();
    // Stores one of the two back-face flags; a change sets the winding and re-applies culling.
    void SetBackfaceFlag(bool& flag, bool value);

    DeviceStateGL m_State;
    DeviceStateMap<GfxBlendState, DeviceBlendStateGL> m_BlendStates;
    DeviceStateMap<GfxDepthState, DeviceDepthStateGL> m_DepthStates;
    DeviceStateMap<GfxStencilState, DeviceStencilStateGL> m_StencilStates;
    DeviceStateMap<GfxRasterState, DeviceRasterState> m_RasterStates;
    const DeviceBlendStateGL* m_CurrentBlendState;
    const DeviceDepthStateGL* m_CurrentDepthState;
    const DeviceStencilStateGL* m_CurrentStencilState;
    int m_CurrentStencilRef;
    const DeviceRasterState* m_CurrentRasterState;
    Matrix4x4f m_WorldMatrix;
    // What OpenGL's projection and model-view were last loaded from; unknown after invalidation.
    Matrix4x4f m_GLProjection, m_GLView, m_GLWorld;
    bool m_GLMatricesKnown = false;
    UInt32 m_LightmapTexMatrixUnits;
    VertexDeclarationCacheGL* m_VertexDeclCache;
    RenderSurfaceGL m_BackBufferColorGL;
    RenderSurfaceGL m_BackBufferDepthGL;
    std::vector<GfxDisplayGL>* m_Displays; // owned; one record per display of the display table
};

// The combiner set-up behind a TextureCombinersHandle: the stage count and the pass's bindings,
// which it does not own and which must outlive it.
struct TextureCombinersGL
{
    int count;
    const Glintwork::TextureBinding* bindings;

    // Null for more stages than fixed-function units, a multiply-add combiner without a combiner
    // extension, or a texture environment the device cannot sample.
    static TextureCombinersGL* Create(int count, const Glintwork::TextureBinding* bindings,
                                      const Glintwork::PropertySheet* sheet);
    static bool IsCombineModeSupported(unsigned int word);
};
// Sets the active unit's colour and alpha combiners from the words, each half only when it
// differs from the cached word (which it then updates).
void ApplyCombinerGL(int& cachedColor, int& cachedAlpha, unsigned color, unsigned alpha);
// Disables the unit's texturing (none while a GLSL program is bound: the unit is only marked).
void ClearTextureUnitGL(DeviceStateGL& state, int unit);

// The master context made the main one and current, the capability record filled, and the
// device made; null without a master context or OpenGL entry points.
GfxDeviceGL* CreateGLGfxDevice();
void ActivateTextureUnitGL(int unit);
// The texture's OpenGL name, made when it has none.
unsigned TextureIdMapGL_QueryOrCreate(TextureID texture);
// The texture's OpenGL name; 0 when it has none.
unsigned TextureIdMapGL_Query(TextureID texture);
// The OpenGL targets by texture dimension (0 for none and any).
const unsigned* GetGLTextureDimensionTable();
// One row of the format table; false (after a log line) for a format outside it.
bool GetUncompressedTextureFormatGL(TextureFormat format, bool sRGB, int* internalFormat, int* pixelFormat,
                                    int* pixelType);
// The texture operations behind the device's (GfxDeviceGLTextures.cpp). They bind on unit 0
// through the real device's SetTexture; the data size bounds what an upload may read.
void UploadTexture2DGL(TextureID texture, TextureDimension dimension, const unsigned char* data, int dataSize,
                       int width, int height, TextureFormat format, int mipCount, unsigned int uploadFlags,
                       TextureUsageMode usageMode, TextureColorSpace colorSpace);
void UploadTextureSubData2DGL(TextureID texture, const unsigned char* data, int dataSize, int mipLevel, int x,
                              int y, int width, int height, TextureFormat format,
                              TextureColorSpace colorSpace);
void UploadTextureCubeGL(TextureID texture, const unsigned char* data, int dataSize, int faceDataSize,
                         int size, TextureFormat format, int mipCount, unsigned int uploadFlags,
                         TextureColorSpace colorSpace);
void UploadTexture3DGL(TextureID texture, const unsigned char* data, int dataSize, int width, int height,
                       int depth, TextureFormat format, int mipCount);

// Render surfaces (GfxDeviceGLRenderSurfaces.cpp). Creation answers an empty handle without
// render-to-texture or for a colour format the device cannot render to.
RenderSurfaceHandle CreateRenderColorSurfaceGL(TextureID texture, int width, int height, int samples,
                                               TextureDimension dimension, unsigned int createFlags,
                                               RenderTextureFormat format);
RenderSurfaceHandle CreateRenderDepthSurfaceGL(TextureID texture, int width, int height, int samples,
                                               unsigned int createFlags, DepthBufferFormat format);
// Frees the surface with its texture and renderbuffer; an active one first gives way to the back
// buffer. Back-buffer surfaces are never destroyed.
void DestroyRenderSurfaceGL(RenderSurfaceHandle& surface);
// fboA and fboB are the device's render-target and blit framebuffers.
void ResolveColorSurfaceGL(RenderSurfaceHandle source, RenderSurfaceHandle destination, unsigned fboA,
                           unsigned fboB);
void ResolveDepthIntoTextureGL(RenderSurfaceHandle color, RenderSurfaceHandle depth, unsigned fboA,
                               unsigned fboB);
void GrabIntoRenderTextureGL(RenderSurfaceHandle color, int x, int y, int width, int height, unsigned fbo);
// The records that stand for the window's buffers; they own no OpenGL object.
RenderSurfaceGL CreateBackBufferColorSurfaceGL();
RenderSurfaceGL CreateBackBufferDepthSurfaceGL();
// True when colour writes reach the active render target.
bool IsActiveRenderTargetWithColorGL();

// The framebuffer that stands for the screen: 0 for the window, or the player window's
// off-screen framebuffer.
extern unsigned gDefaultFBOGL;
// Binds the surfaces to fbo (the back buffer binds gDefaultFBOGL); false when they are the
// active ones already.
bool SetRenderTargetGL(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depth, int mip,
                       CubemapFace face, unsigned fbo);
// Forgets the active target and makes the given back-buffer surfaces active (nulls: none); for a
// new device, whose statics may still name an old one's surfaces.
void ResetActiveRenderTargetGL(RenderSurfaceBase* backColor, RenderSurfaceBase* backDepth);
// glReadPixels of the bound framebuffer; from an off-screen default framebuffer through a copy.
void GLReadPixelsWrapper(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels);
// Reads a framebuffer rectangle into the image at (destX, destY); false for a rectangle outside
// the image or a format the device cannot read.
bool ReadbackTextureGL(ImageReference& image, int x, int y, int width, int height, int destX, int destY);

// The native plug-ins' registry: told when the device is made (event 0) and before it goes
// (event 1). The player runtime fills the slot; null tells nobody.
typedef void (*PluginsSetGraphicsDeviceFunc)(void* device, int deviceType, int eventType);
void SetPluginsSetGraphicsDeviceFunc(PluginsSetGraphicsDeviceFunc function);
