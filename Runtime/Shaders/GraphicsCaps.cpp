/*
 * Holds the process-wide capability record and the decisions drawn from it. The constructor sets
 * defaults that device detection overwrites; SharedCapsPostInitialize must run after that, because
 * it combines detected values into the two deferred-path flags. CheckGPUSupported likewise reads
 * the detected version and renderer name. The extension search is independent of the record and
 * works on a plain string.
 */
#include "Runtime/Shaders/GraphicsCaps.h"

#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

GraphicsCaps gGraphicsCaps;

GraphicsCaps::GraphicsCaps()
    : vendorID(0)
    , rendererID(0)
    , shaderCaps(20)
    , vertexStreamCapsMask(4)
    , videoMemoryMB(16.0f)
    , maxVSyncCount(0)
    , maxLights(8)
    , maxAnisoLevel(1)
    , maxTexImageUnits(8)
    , maxTexCoords(1)
    , maxTexUnits(1)
    , maxTextureSize(256)
    , maxCubeMapSize(64)
    , maxRenderTextureSize(128)
    , maxMRTs(1)
    , hdrRenderPathFlag(false)
    , hasAnisoFilter(false)
    , hasMipLevelBias(false)
    , reservedFlag0(false)
    , hasFixedFunction(true)
    , reservedFlag1(false)
    , hasMultiSample(false)
    , hasMultiSampleAutoResolve(false)
    , noMultiSampledRenderTextures(false)
    , hasBlendSquare(false)
    , hasSeparateAlphaBlend(false)
    , hasBlendSub(false)
    , hasBlendMinMax(false)
    , hasBlendLogicOps(false)
    , quirk3DTextureUpload(false)
    , hasS3TCCompression(false)
    , reservedFlag2(false)
    , hasTimerQuery(false)
    , hasAutoMipMapGeneration(false)
    , quirkShadowMapRender(false)
    , hasNativeQuad(false)
    , has3DTexture(false)
    , npot(0)
    , npotRT(0)
    , compressedTexturesNeedPOT(false)
    , hasSRGBReadWrite(false)
    , hasComputeShaders(false)
    , hasInstancing(false)
    , reservedFlag3(true)
    , presentsThroughBlit(false)
    , hasRenderToTexture(false)
    , hasRenderToCubemap(false)
    , hasRenderTo3DTexture(false)
    , hasStencil(false)
    , hasNativeDepthTexture(true)
    , hasNativeShadowMap(true)
    , hasRenderTargetStencil(false)
    , quirkRenderTextureMemory(false)
    , quirkLightingPasses(false)
    , hasShadowDepthTexture(false)
    , forwardShadowsFlag(true)
    , quirkCameraClear(false)
    , reservedFlag4(false)
    , hasTwoSidedStencil(false)
    , forwardLoopFlag(true)
    , hasGPUSkinning(false)
    , has16BitFloatVertex(false)
    , hasByteVertex(false)
    , quirkVertexFormat(false)
    , needsToSwizzleVertexColors(false)
    , disableSubTextureUpload(false)
    , quirkCubeFaceRender(false)
    , passSupportFlag(true)
    , immediateModeFlag(false)
    , hasPrePassRenderLoop(false)
    , hasDeferredShading(false)
    , needsPrePassBaseDepth(false)
    , hasSparseTextures(0)
    , disableSoftShadows(false)
    , reservedFlag5(false)
    , buggyPackedDepthStencil(false)
    , buggyMipmappedCubemaps(false)
    , buggyMipmapped3DTextures(false)
    , quirkShadowMapBuffer(false)
    , reservedFlag6(false)
    , quirkForwardDepth(false)
    , glVersion(0)
    , maxVertexAttribs(0)
    , maxSamples(0)
    , hasTextureEnvCombine3ATI(false)
    , hasTextureEnvCombine4NV(false)
    , hasMapBufferRange(false)
    , hasInvalidateSubdata(false)
    , hasFlushBufferRangeApple(false)
    , reservedFlag7(false)
    , hasAppleFence(false)
    , hasFrameBufferBlit(false)
    , hasSeamlessCubeMap(false)
    , quirkUniformUpload(false)
    , isAMD(false)
    , isNVIDIA(false)
    , workaroundsApplied(false)
    , buggyPackedDepthStencilGeForce(false)
    , buggyPackedDepthStencilDeferred(false)
    , hasRenderTargetDepthTexture(false)
    , buggyRenderTargetDepthTexture(false)
{
    // The uncompressed formats are assumed everywhere; the rest need detection.
    for (int i = 0; i < kTextureFormatCount; ++i)
        supportsTextureFormat[i] = i <= 21;
    // Indices 7 and 9 are also the two formats that TakeGrabTexture asks for, without and with
    // HDR.
    for (int i = 0; i < kRenderTextureFormatCount; ++i)
        supportsRenderTextureFormat[i] = i == 7 || i == 9;
}

// Both flags are overwritten on each call, so it can be repeated after the record changes. The
// depth format, stencil and render-texture fields have to be final by then.
void GraphicsCaps::SharedCapsPostInitialize()
{
    const int memoryMB = systeminfo::GetPhysicalMemoryMB(); // 0: unknown
    const bool capable = shaderCaps >= 30 && hasRenderToTexture &&
                         supportsRenderTextureFormat[kRTFormatDepth] && hasRenderTargetStencil &&
                         hasTwoSidedStencil;
    // An unknown size counts as enough: 0 and 450 pass, 449 does not.
    const bool enoughMemory = memoryMB == 0 || memoryMB >= 450;
    hasPrePassRenderLoop = capable && enoughMemory;
    // Deferred shading needs everything the pre-pass loop needs and at least four simultaneous
    // render targets.
    hasDeferredShading = hasPrePassRenderLoop && maxMRTs > 3;
}

std::string GraphicsCaps::CheckGPUSupported() const
{
    // The checks below concern OpenGL only; with no device or another renderer the answer is the
    // empty string, meaning supported.
    if (!IsGfxDevice() || GetGfxDevice().GetRenderer() != kGfxRendererOpenGL)
        return std::string();
    if (rendererString.find("GDI ") != std::string::npos)
        return "OpenGL drivers are required to run Orvex with the OpenGL renderer";
    // The version is major times ten plus minor, so 14 is refused and printed as 1.4, while 20
    // passes. A record still at its default of 0 is refused as 0.0.
    if (glVersion <= 19)
        return Format("OpenGL 2.0 is required. Your GPU (%s) only supports OpenGL %i.%i",
                      rendererString.c_str(), glVersion / 10, glVersion % 10);
    return std::string();
}

// Looks at each occurrence of the name in turn and accepts one only when it is bounded by spaces
// or the ends of the list. Searching "GL_EXT_texture" in "GL_EXT_texture3D GL_EXT_texture" rejects
// the first hit, which is followed by 3, and accepts the second.
bool FindGLExtension(const char* extensions, const char* name)
{
    if (name == nullptr || *name == '\0' || strchr(name, ' ') != nullptr || extensions == nullptr)
        return false;
    const size_t length = strlen(name);
    for (const char* at = strstr(extensions, name); at != nullptr; at = strstr(at + 1, name))
    {
        // The test for the list's start comes first, so the character before the list is never
        // read.
        const bool startsWord = at == extensions || at[-1] == ' ';
        // A space with bit 5 cleared is zero, as is the terminator.
        const bool endsWord = (at[length] & ~0x20) == 0;
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
