#pragma once

#include <string>

// What the graphics hardware and driver can do. One process-wide record, gGraphicsCaps: the
// constructor gives conservative defaults, the OpenGL detection fills it when the real device is
// made, SharedCapsPostInitialize derives the deferred-path flags afterwards, and device
// recreation resets it to the defaults before a new device is made.
struct GraphicsCaps
{
    enum
    {
        kTextureFormatCount = 60,
        kRenderTextureFormatCount = 22,
    };

    GraphicsCaps();

    // Derives hasPrePassRenderLoop and hasDeferredShading from the rest of the record and the
    // machine's physical memory.
    void SharedCapsPostInitialize();
    // "" when the graphics processor can run the player, otherwise the message to show.
    std::string CheckGPUSupported() const;

    // Filled from the current OpenGL context (the OpenGL device's library defines these).
    void InitGL();
    // Corrects the parsed version for drivers known to report it wrongly.
    void AdjustBuggyVersionGL(int& version, int& major, int& minor) const;
    // Switches off features that known drivers get wrong.
    void DetectDriverBugsGL(int);

    std::string rendererString;
    std::string vendorString;
    std::string driverVersionString;
    std::string fixedVersionString;
    std::string driverLibraryString;
    int vendorID;
    int rendererID;
    int shaderCaps;           // shader level x 10
    int vertexStreamCapsMask; // channels the device wants bound even when a mesh lacks them (colour: 4)
    float videoMemoryMB;
    int maxVSyncCount;
    int maxLights;
    int maxAnisoLevel;
    int maxTexImageUnits;
    int maxTexCoords;
    int maxTexUnits;
    int maxTextureSize;
    int maxCubeMapSize;
    int maxRenderTextureSize;
    int maxMRTs;
    bool hdrRenderPathFlag;
    bool hasAnisoFilter;
    bool hasMipLevelBias;
    bool reservedFlag0;
    bool hasFixedFunction;
    bool reservedFlag1;
    bool hasMultiSample;
    bool hasMultiSampleAutoResolve;
    bool noMultiSampledRenderTextures;
    bool hasBlendSquare;
    bool hasSeparateAlphaBlend;
    bool hasBlendSub;
    bool hasBlendMinMax;
    bool hasBlendLogicOps; // blend operations 5-20
    bool quirk3DTextureUpload;
    bool hasS3TCCompression;
    bool reservedFlag2;
    bool hasTimerQuery;
    bool hasAutoMipMapGeneration;
    bool supportsTextureFormat[kTextureFormatCount];
    bool supportsRenderTextureFormat[kRenderTextureFormatCount];
    bool quirkShadowMapRender;
    bool hasNativeQuad;
    bool has3DTexture;
    int npot;   // 0 none, 1 restricted, 2 full
    int npotRT; // the same for render textures
    bool compressedTexturesNeedPOT;
    bool hasSRGBReadWrite;
    bool hasComputeShaders;
    bool hasInstancing;
    bool reservedFlag3;
    bool presentsThroughBlit;
    bool hasRenderToTexture;
    bool hasRenderToCubemap;
    bool hasRenderTo3DTexture;
    bool hasStencil;
    bool hasNativeDepthTexture;
    bool hasNativeShadowMap; // depth render textures sample as shadow maps
    bool hasRenderTargetStencil;
    bool quirkRenderTextureMemory;
    bool quirkLightingPasses;
    bool hasShadowDepthTexture;
    bool forwardShadowsFlag;
    bool quirkCameraClear;
    bool reservedFlag4;
    bool hasTwoSidedStencil;
    bool forwardLoopFlag;
    bool hasGPUSkinning;
    bool has16BitFloatVertex;
    bool hasByteVertex; // signed-byte vertex channels; never on OpenGL
    bool quirkVertexFormat;
    bool needsToSwizzleVertexColors;
    bool disableSubTextureUpload;
    bool quirkCubeFaceRender;
    bool passSupportFlag;
    bool immediateModeFlag;
    bool hasPrePassRenderLoop;
    bool hasDeferredShading;
    // The light pre-pass draws the scene depth in a pass of its own (the base pass's cannot be
    // read back); no OpenGL device here sets it.
    bool needsPrePassBaseDepth;
    int hasSparseTextures;
    bool disableSoftShadows;
    bool reservedFlag5;
    bool buggyPackedDepthStencil;
    bool buggyMipmappedCubemaps;
    bool buggyMipmapped3DTextures;
    bool quirkShadowMapBuffer;
    bool reservedFlag6;
    bool quirkForwardDepth;
    int glVersion; // major x 10 + minor
    int maxVertexAttribs;
    int maxSamples;
    bool hasTextureEnvCombine3ATI;
    bool hasTextureEnvCombine4NV;
    bool hasMapBufferRange;
    bool hasInvalidateSubdata;
    bool hasFlushBufferRangeApple;
    bool reservedFlag7;
    bool hasAppleFence;
    bool hasFrameBufferBlit;
    bool hasSeamlessCubeMap;
    bool quirkUniformUpload;
    bool isAMD;
    bool isNVIDIA;
    bool workaroundsApplied;
    bool buggyPackedDepthStencilGeForce;
    bool buggyPackedDepthStencilDeferred;
    // A render texture's depth surface can live on a texture of its own (FBO depth textures).
    bool hasRenderTargetDepthTexture;
    bool buggyRenderTargetDepthTexture;
    // Pixel-exact drawing needs half-texel offsets (Direct3D 9 style rasterisers); never on
    // OpenGL, which samples texel centres at half texels already.
    bool needsHalfTexelOffsets = false;
};

extern GraphicsCaps gGraphicsCaps;

// Whole-word search of a space-separated extension list: false for a null or empty name, a name
// with a space, or a null list.
bool FindGLExtension(const char* extensions, const char* name);
