/*
 * Asks the current OpenGL context what it supports and turns the answers into fields of
 * GraphicsCaps. InitGL refreshes the cached extension string, reads the version, renderer and
 * vendor strings, corrects the version, and then derives capabilities from version numbers,
 * extension names and integer queries. DetectDriverBugsGL runs near the end and overrides some of
 * those results for particular renderers. The extension cache is shared by the whole process, so
 * after a change of context the extension tests keep answering for the earlier one until InitGL
 * runs again.
 */
#include "Runtime/GfxDevice/opengl/GraphicsCapsGL.h"

#include "PlatformDependent/Linux/CGL/CGL.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

namespace
{
// A copy: the driver's string belongs to the context that answered it.
std::string s_Extensions;
// Stays true once set, even when the driver answered null and the cached string is empty, so
// QueryExtensionGL does not ask a second time.
bool s_ExtensionsFetched = false;

// glGetString returns null on an error, and building a std::string from null is undefined, so null
// becomes an empty string.
const char* SafeString(const GLubyte* s)
{
    return s != nullptr ? (const char*)s : "";
}

void FetchExtensions()
{
    s_Extensions = SafeString(glGetString(GL_EXTENSIONS));
    s_ExtensionsFetched = true;
}

bool Has(const char* name)
{
    return QueryExtensionGL(name);
}

// glGetIntegerv leaves its output alone when it rejects the name, so start is the answer for a
// limit the context does not know.
int GetInt(GLenum name, int start)
{
    GLint value = start;
    glGetIntegerv(name, &value);
    return value;
}

// Needs low <= high. Clamp(16, 0, 8) gives 8 and Clamp(-1, 0, 8) gives 0.
int Clamp(int value, int low, int high)
{
    return std::min(std::max(value, low), high);
}
} // namespace

bool QueryExtensionGL(const char* name)
{
    if (!s_ExtensionsFetched)
        FetchExtensions();
    return FindGLExtension(s_Extensions.c_str(), name);
}

// A string starting "4.6.0" gives major 4, minor 6 and returns 46. "1.10" returns 11, because a
// single minor digit is read. A string such as "OpenGL ES 3.0" starts with a letter and returns 0.
int ParseGLVersion(const char* version, int* major, int* minor)
{
    *major = 0;
    *minor = 0;
    if (version == nullptr || version[0] < '0' || version[0] > '9')
        return 0;
    const char* p = version;
    int value = 0;
    while (*p >= '0' && *p <= '9')
    {
        // Stops accumulating once the value reaches 100000, so the largest major is 999999 and
        // major * 10 + minor still fits an int. Further digits are skipped.
        if (value < 100000)
            value = value * 10 + (*p - '0');
        ++p;
    }
    *major = value;
    // p[1] is looked at only after p[0] proved to be a full stop, so the read cannot pass the
    // terminator.
    if (p[0] == '.' && p[1] >= '0' && p[1] <= '9')
        *minor = p[1] - '0';
    return *major * 10 + *minor;
}

// The environment is read on every call, and an unset variable leaves the workarounds on. It
// governs both the version correction and the driver bug detection.
bool AreGraphicsWorkaroundsDisabledGL()
{
    const char* value = getenv("ORVEX_DISABLE_GRAPHICS_DRIVER_WORKAROUNDS");
    return value != nullptr && strcasecmp(value, "yes") == 0;
}

// Reads vendorString and rendererString, so both must be filled first. On a matching renderer a
// reported 2.0 (version 20) becomes 1.1 (version 11), while 1.4 stays as it is. The three outputs
// change together so that they keep agreeing.
void GraphicsCaps::AdjustBuggyVersionGL(int& version, int& major, int& minor) const
{
    if (AreGraphicsWorkaroundsDisabledGL())
    {
        printf_console("GL: disabling graphics workarounds\n");
        return;
    }
    // A prefix test: the vendor has to begin with these three letters. An empty vendor string
    // compares unequal and leaves the version alone.
    if (vendorString.compare(0, 3, "SiS") != 0)
        return;
    const bool compatibleVGA = rendererString.find("Compatible VGA") != std::string::npos;
    const bool sis630 = rendererString.find("630/730") != std::string::npos;
    if ((compatibleVGA || sis630) && version >= 20)
    {
        printf_console("GL: Wrong GL version reported, treating as GL 1.1\n");
        version = 11;
        major = 1;
        minor = 1;
    }
}

void GraphicsCaps::InitGL()
{
    // Fetched unconditionally, unlike in QueryExtensionGL, so that a new context's string replaces
    // the previous one before the first Has call below.
    FetchExtensions();

    driverVersionString = SafeString(glGetString(GL_VERSION));
    int major = 0, minor = 0;
    int version = ParseGLVersion(driverVersionString.c_str(), &major, &minor);
    rendererString = SafeString(glGetString(GL_RENDERER));
    vendorString = SafeString(glGetString(GL_VENDOR));
    isNVIDIA =
        vendorString.find("NVIDIA") != std::string::npos || vendorString.find("Nvidia") != std::string::npos;
    isAMD = vendorString.find("ATI") != std::string::npos ||
            vendorString.find("Advanced Micro Devices") != std::string::npos ||
            vendorString.find("X.Org R300 Project") != std::string::npos;
    // Must follow the reading of both strings and precede glVersion and the version tests below,
    // which would otherwise rely on the uncorrected number.
    AdjustBuggyVersionGL(version, major, minor);
    glVersion = version;
    char fixed[200];
    // Shows the corrected numbers with the driver's own text behind them, as in "OpenGL 1.1 [2.0
    // ...]". snprintf cuts the result to 199 characters plus the terminator.
    snprintf(fixed, sizeof(fixed), "OpenGL %d.%d [%s]", major, minor, driverVersionString.c_str());
    fixedVersionString = fixed;

    CGLGetDisplayDeviceIDs(&vendorID, &rendererID);
    // EGL has no renderer information: the query fails and the fallback applies.
    void* info = nullptr;
    int rendererCount = 0;
    CGLQueryRendererInfo(CGDisplayIDToOpenGLDisplayMask(CGMainDisplayID()), &info, &rendererCount);
    videoMemoryMB = 64.0f;
    driverLibraryString = driverVersionString;

    printf_console("OpenGL:\n");
    printf_console("    Version:  %s\n", fixedVersionString.c_str());
    printf_console("    Renderer: %s\n", rendererString.c_str());
    printf_console("    Vendor:   %s\n", vendorString.c_str());
    printf_console("    VRAM:     %i MB\n", (int)videoMemoryMB);
    printf_console("    Extensions: %s\n", s_Extensions.c_str());

    presentsThroughBlit = true;
    maxVSyncCount = 4;
    has16BitFloatVertex = Has("GL_ARB_half_float_vertex");
    hasByteVertex = false;
    immediateModeFlag = true;
    needsToSwizzleVertexColors = false;
    vertexStreamCapsMask = 0;
    hasNativeQuad = true;
    hasSeamlessCubeMap = Has("GL_ARB_seamless_cube_map");
    // Capped at 8 even when the driver offers more; a failed query gives 0.
    maxLights = Clamp(GetInt(GL_MAX_LIGHTS, 0), 0, 8);
    maxTextureSize = GetInt(GL_MAX_TEXTURE_SIZE, 0);
    maxCubeMapSize = GetInt(GL_MAX_CUBE_MAP_TEXTURE_SIZE, 0);
    maxRenderTextureSize = maxTextureSize;

    hasBlendSquare = Has("GL_NV_blend_square");
    hasSeparateAlphaBlend = Has("GL_EXT_blend_func_separate");
    hasBlendSub = Has("GL_EXT_blend_subtract");
    hasBlendMinMax = Has("GL_EXT_blend_minmax");
    // With separate alpha blending, colour and alpha may each need their own equation, so subtract
    // and min/max then also require the separate-equation extension. A driver with only the
    // separate function and subtract extensions ends with hasBlendSub false.
    if (hasSeparateAlphaBlend)
    {
        const bool separateEquation = Has("GL_EXT_blend_equation_separate");
        hasBlendSub = hasBlendSub && separateEquation;
        hasBlendMinMax = hasBlendMinMax && separateEquation;
    }
    maxVertexAttribs = std::min(GetInt(GL_MAX_VERTEX_ATTRIBS, 0), 16);
    hasTextureEnvCombine3ATI = Has("GL_ATI_texture_env_combine3");
    hasTextureEnvCombine4NV = Has("GL_NV_texture_env_combine4");

    maxTexUnits = GetInt(GL_MAX_TEXTURE_UNITS, 1);
    maxTexImageUnits = GetInt(GL_MAX_TEXTURE_IMAGE_UNITS, 1);
    maxTexCoords = GetInt(GL_MAX_TEXTURE_COORDS, 1);
    maxTexCoords = std::min(maxTexCoords, 8);
    maxTexImageUnits = std::min(maxTexImageUnits, 32);
    // The lower bound turns a driver's answer of 0 into one unit; the starting value of 1 covers
    // only a query that fails.
    maxTexUnits = Clamp(maxTexUnits, 1, 32);

    hasAnisoFilter = Has("GL_EXT_texture_filter_anisotropic");
    // The limit's name belongs to the extension, so it is queried only when the extension is
    // listed. A level of 1 means no anisotropy.
    maxAnisoLevel = hasAnisoFilter ? GetInt(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, 1) : 1;
    // LOD bias is core from OpenGL 1.4, so either the version or the extension is enough. The same
    // pattern serves 3D textures (1.2) and automatic mipmaps (1.4) below.
    hasMipLevelBias = version >= 14 || Has("GL_EXT_texture_lod_bias");

    // Stays false unless the extension is listed, the count is within bounds and the driver names
    // all three formats: DXT1 and DXT5 without DXT3 are not enough.
    hasS3TCCompression = false;
    if (Has("GL_EXT_texture_compression_s3tc"))
    {
        const int count = GetInt(GL_NUM_COMPRESSED_TEXTURE_FORMATS, 0);
        // The count comes from the driver: bounded before it sizes anything.
        if (count > 0 && count <= 4096)
        {
            std::vector<GLint> formats((size_t)count, 0);
            // Writes as many integers as the count just read, so the vector must already have that
            // length.
            glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats.data());
            bool dxt1 = false, dxt3 = false, dxt5 = false;
            for (GLint f : formats)
            {
                dxt1 = dxt1 || f == GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
                dxt3 = dxt3 || f == GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
                dxt5 = dxt5 || f == GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
            }
            hasS3TCCompression = dxt1 && dxt3 && dxt5;
        }
    }

    hasMapBufferRange = Has("GL_ARB_map_buffer_range");
    hasInvalidateSubdata = Has("GL_ARB_invalidate_subdata");
    hasFlushBufferRangeApple = Has("GL_APPLE_flush_buffer_range");
    reservedFlag7 = false;
    hasAppleFence = Has("GL_APPLE_fence");
    has3DTexture = version >= 12 || Has("GL_EXT_texture3D");
    npot = npotRT = Has("GL_ARB_texture_non_power_of_two") ? 2 : 0;

    hasTimerQuery = false;
    // glGetQueryiv is a GLEW function pointer that stays null when it could not be loaded, so it
    // is tested before the call.
    if ((Has("GL_EXT_timer_query") || Has("GL_ARB_timer_query") || version >= 33) && glGetQueryiv != nullptr)
    {
        GLint bits = 0;
        glGetQueryiv(GL_TIME_ELAPSED, GL_QUERY_COUNTER_BITS, &bits);
        // A driver may accept the query yet report 0 counter bits, meaning no usable timer.
        // Elapsed time is in nanoseconds, so 30 bits span about 1.07 seconds.
        hasTimerQuery = bits >= 30;
    }

    hasMultiSample = Has("GL_ARB_multisample") && Has("GL_EXT_framebuffer_multisample");
    maxSamples = hasMultiSample ? GetInt(GL_MAX_SAMPLES_EXT, 1) : 1;
    hasSRGBReadWrite = Has("GL_EXT_texture_sRGB") && Has("GL_EXT_framebuffer_sRGB");
    const bool frameBuffers = Has("GL_EXT_framebuffer_object");
    hasRenderToTexture = hasRenderToCubemap = frameBuffers;
    hasRenderTargetStencil = Has("GL_EXT_packed_depth_stencil");
    maxMRTs = Has("GL_ARB_draw_buffers") ? Clamp(GetInt(GL_MAX_DRAW_BUFFERS_ARB, 1), 1, 8) : 1;

    hdrRenderPathFlag = true;
    hasStencil = true;
    hasTwoSidedStencil = version >= 20;
    quirkRenderTextureMemory = true;
    quirkLightingPasses = true;

    const bool tf = version >= 30 || Has("GL_ARB_texture_float");
    const bool rg = Has("GL_ARB_texture_rg");
    // Sets all 22 entries first; the assignments after the loop withdraw those with extra
    // requirements, so they must stay below it.
    for (int i = 0; i <= 21; ++i)
        supportsTextureFormat[i] = true;
    supportsTextureFormat[6] = supportsTextureFormat[17] = supportsTextureFormat[20] = tf;
    // With float textures but no GL_ARB_texture_rg, entries 6, 17 and 20 are true while 15, 16, 18
    // and 19 are false.
    supportsTextureFormat[15] = supportsTextureFormat[16] = tf && rg;
    supportsTextureFormat[18] = supportsTextureFormat[19] = tf && rg;

    const bool depthTexture = Has("GL_ARB_depth_texture");
    supportsRenderTextureFormat[0] = frameBuffers;
    supportsRenderTextureFormat[1] = depthTexture;
    supportsRenderTextureFormat[8] = true;
    supportsRenderTextureFormat[10] = false;
    if (frameBuffers)
        supportsRenderTextureFormat[4] = supportsRenderTextureFormat[5] = supportsRenderTextureFormat[6] =
            true;
    const bool half = tf && Has("GL_ARB_half_float_pixel");
    const bool floatPixels = tf && (Has("GL_ARB_color_buffer_float") || Has("GL_APPLE_float_pixels"));
    supportsRenderTextureFormat[2] = frameBuffers && half;
    supportsRenderTextureFormat[11] = frameBuffers && floatPixels;
    supportsRenderTextureFormat[12] = supportsRenderTextureFormat[14] = frameBuffers && rg && floatPixels;
    supportsRenderTextureFormat[13] = supportsRenderTextureFormat[15] = frameBuffers && rg && half;
    supportsRenderTextureFormat[16] = frameBuffers && rg;
    supportsRenderTextureFormat[7] = frameBuffers;
    // Copies entry 1, so it has to come after that entry's assignment.
    supportsRenderTextureFormat[3] = supportsRenderTextureFormat[1];

    hasNativeDepthTexture = hasShadowDepthTexture = hasNativeShadowMap = depthTexture;
    hasRenderTargetDepthTexture = frameBuffers && depthTexture;
    buggyRenderTargetDepthTexture = false;
    hasFrameBufferBlit = Has("GL_EXT_framebuffer_blit");
    quirkUniformUpload = false;
    hasAutoMipMapGeneration = version >= 14 || Has("GL_SGIS_generate_mipmap");
    hasSparseTextures =
        Has("GL_ARB_texture_storage") && Has("GL_ARB_sparse_texture") && Has("GL_ARB_internalformat_query")
            ? 1
            : 0;

    // Has to follow the queries above: run earlier, its changes to hasAutoMipMapGeneration,
    // hasRenderTargetStencil and maxTextureSize would be overwritten.
    DetectDriverBugsGL(0);
    // Uses the corrected version, so a driver lowered to 1.1 gets 20, and one at 2.0 or later gets
    // 30.
    shaderCaps = version >= 20 ? 30 : 20;
}

void GraphicsCaps::DetectDriverBugsGL(int)
{
    // Cleared before the early return, so these three flags read false when workarounds are
    // disabled, whatever an earlier detection left in them.
    workaroundsApplied = false;
    buggyPackedDepthStencilGeForce = false;
    buggyPackedDepthStencilDeferred = false;
    if (AreGraphicsWorkaroundsDisabledGL())
    {
        printf_console("GL: disabling graphics workarounds\n");
        return;
    }
    // The old-system timer-query check has no counterpart here: no such system version exists.
    if (rendererString == "NVIDIA GeForce 8600M GT OpenGL Engine")
    {
        printf_console("GL: disabling mip map calculation on Render Textures due to memory leak on NVIDIA "
                       "GeForce 8600 graphics drivers.\n");
        hasAutoMipMapGeneration = false;
    }
    // Sets flags only: hasRenderTargetStencil stays true here, whereas the NVIDIA case below
    // withdraws it.
    if (hasRenderTargetStencil && isAMD)
    {
        printf_console("GL: buggy packed depth stencil; Deferred rendering will use slower rendering path\n");
        buggyPackedDepthStencilDeferred = true;
        buggyPackedDepthStencil = true;
    }
    // The texture limit tells the card generations apart: a card reporting 4096 is caught, one
    // reporting 8192 is not.
    if (isNVIDIA && hasRenderTargetStencil && maxTextureSize <= 8191)
    {
        printf_console(
            "GL: disabling deferred lighting (buggy packed depth stencil on pre-DX10 GeForce cards)\n");
        hasRenderTargetStencil = false;
        buggyPackedDepthStencil = true;
        buggyPackedDepthStencilGeForce = true;
    }
    workaroundsApplied = true;
    // Must stay below the NVIDIA test above. With the limit already lowered to 4096, this card
    // would pass as an older one and lose its render target stencil.
    if (rendererString == "NVIDIA GeForce GT 650M OpenGL Engine")
        maxTextureSize = 4096;
    if (rendererString == "Intel GMA 950 OpenGL Engine")
    {
        printf_console("GL: Disabling soft shadows because of GMA950 driver bugs\n");
        disableSoftShadows = true;
        printf_console("GL: disabling mip map calculation on Render Textures due to GMA950 driver bugs\n");
        hasAutoMipMapGeneration = false;
        hasRenderTargetStencil = false;
        buggyPackedDepthStencil = true;
    }
    printf_console("GL: Detected %d MB VRAM\n", (int)videoMemoryMB);
    if (videoMemoryMB < 32.0f)
    {
        printf_console("GL: VRAM amount suspiciously low (less than 32MB for fragment program card)\n");
        videoMemoryMB = 32.0f;
    }
}
