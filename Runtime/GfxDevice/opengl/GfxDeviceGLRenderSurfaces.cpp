/*
 * Creates, binds, resolves, reads back and destroys the surfaces that OpenGL rendering draws into.
 * A surface is a heap record that refers to a texture or a renderbuffer, or is marked as the back
 * buffer, and it travels inside opaque handles. SetRenderTargetGL attaches the chosen records to
 * one shared framebuffer object and remembers them in file-level statics, which later calls use to
 * skip redundant binds and to notice when a bound surface is being destroyed. The resolve and grab
 * functions copy pixels through a second framebuffer object that is only borrowed for the copy.
 * ResetActiveRenderTargetGL supplies the back-buffer records that a fallback returns to. The
 * GfxDeviceGL methods are thin wrappers that pass in the device's own framebuffer names.
 */
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <limits>

// Zero means the window system's framebuffer. A non-zero name means the default target is itself
// an off-screen framebuffer object, and GrabIntoRenderTextureGL and GLReadPixelsWrapper then
// switch to blit paths.
unsigned gDefaultFBOGL = 0;

namespace
{
// Arguments for glTexImage2D. No pixels are ever uploaded with them here, so format and type only
// have to be legal for the internal format.
struct RenderTextureFormatGL
{
    GLenum internalFormat, format, type;
};

const int kRenderTextureFormatTableSize = 17;
// Indexed directly by the render texture format value, so the row order must follow that enum.
// Rows of zeros have no colour storage description.
const RenderTextureFormatGL kRenderTextureFormatTableGL[kRenderTextureFormatTableSize] = {
    {GL_RGBA, GL_BGRA, GL_UNSIGNED_BYTE},
    {0, 0, 0},
    {GL_RGBA16F, GL_BGRA, GL_HALF_FLOAT},
    {0, 0, 0},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4},
    {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_5_5_5_1},
    {0, 0, 0},
    {GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_10_10_10_2},
    {0, 0, 0},
    {0, 0, 0},
    {GL_RGBA32F, GL_BGRA, GL_FLOAT},
    {GL_RG32F, GL_RG, GL_FLOAT},
    {GL_RG16F, GL_RG, GL_HALF_FLOAT},
    {GL_R32F, GL_RED, GL_FLOAT},
    {GL_R16F, GL_RED, GL_HALF_FLOAT},
    {GL_R8, GL_RED, GL_UNSIGNED_BYTE},
};

const float kInfiniteBias = std::numeric_limits<float>::infinity();
const int kMaxColorTargets = GfxRenderTargetSetup::kMaxColorSurfaces;

// Non-owning pointers to the bound records, one per colour slot. Slots at or beyond the active
// count are kept null.
RenderSurfaceGL* s_ActiveColorTargets[kMaxColorTargets];
int s_ActiveColorTargetCount = 0;
RenderSurfaceGL* s_ActiveDepthTarget = nullptr;
int s_ActiveMip = 0;
CubemapFace s_ActiveFace = kCubeFaceUnknown;
// Counts the colour slots last filled on the framebuffer object, not the slots active now. The two
// differ while the back buffer is bound: after 3 targets and then the back buffer, this stays 3,
// so the next bind of 1 target still knows to detach slots 1 and 2.
int s_AttachedColorTargetCount = 0;
// What a fallback to the window binds; the device's own back-buffer records.
RenderSurfaceGL* s_BackBufferColor = nullptr;
RenderSurfaceGL* s_BackBufferDepth = nullptr;

RenderSurfaceGL* ToGL(RenderSurfaceHandle handle)
{
    return static_cast<RenderSurfaceGL*>(handle.object);
}

RenderTextureFormatGL LookUpRenderTextureFormat(int format)
{
    // A value outside the table gives the same all-zero result as an empty row, so callers see one
    // form of "no format".
    if (format < 0 || format >= kRenderTextureFormatTableSize)
        return RenderTextureFormatGL{0, 0, 0};
    return kRenderTextureFormatTableGL[format];
}

GLenum DimensionTargetGL(int dimension)
{
    // The cast folds both range checks into one: -1 becomes a huge unsigned value and fails the
    // test. Zero means no target, and the caller checks for it before generating mipmaps.
    return (unsigned)dimension < 6 ? GetGLTextureDimensionTable()[dimension] : 0;
}

// Allocates the record with kMemGfxDevice; DestroyRenderSurfaceGL must free it with the same
// label. No storage is created here, and samples keeps the requested count even if a renderbuffer
// later falls back to fewer.
RenderSurfaceGL* NewSurface(TextureID texture, int width, int height, int samples, unsigned flags, int format,
                            int dimension, bool color)
{
    RenderSurfaceGL* rs = ORVEX_NEW(RenderSurfaceGL, kMemGfxDevice)();
    // Leaves buffer at 0 and backBuffer false. Other functions read a zero buffer as "no
    // renderbuffer", so this must run before the fields are filled in.
    memset(static_cast<void*>(rs), 0, sizeof(*rs));
    rs->textureID = texture;
    rs->width = width;
    rs->height = height;
    rs->samples = samples;
    rs->flags = flags;
    rs->colorSurface = color;
    rs->format = format;
    rs->dim = dimension;
    // The ID is entered in the texture map at creation, because SetRenderTargetGL later looks it
    // up with the plain query.
    if (texture.m_ID != 0)
        TextureIdMapGL_QueryOrCreate(texture);
    return rs;
}

// Tries the sample counts from the request (capped by the device) down to plain storage.
void RenderbufferStorageWithFallback(GLenum internalFormat, int width, int height, int samples)
{
    // A request for 8 samples on a device capped at 4 tries 4, 3, 2 and then plain storage. A
    // request of 0 or less is raised to 1 and goes straight to plain storage.
    for (int n = std::max(1, std::min(samples, gGraphicsCaps.maxSamples)); n >= 1; --n)
    {
        if (n < 2)
        {
            glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, internalFormat, width, height);
            break;
        }
        // Drains errors left by earlier calls. Otherwise an old error would be taken for a failure
        // of this sample count and lower it needlessly.
        while (glGetError() != GL_NO_ERROR)
        {
        }
        glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, n, internalFormat, width, height);
        if (glGetError() == GL_NO_ERROR)
            break;
    }
}

GLuint MakeRenderbuffer(GLenum internalFormat, int width, int height, int samples)
{
    GLuint buffer = 0;
    glGenRenderbuffersEXT(1, &buffer);
    // The new renderbuffer stays bound on return; the storage calls act on whatever is bound to
    // this target.
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, buffer);
    RenderbufferStorageWithFallback(internalFormat, width, height, samples);
    return buffer;
}

GLenum CubeFaceTarget(int face)
{
    // Negative faces, such as an unknown one, select +X, and values above 5 are clamped. The six
    // face enums are consecutive, so face 3 gives NEGATIVE_Y.
    if (face < 0)
        return GL_TEXTURE_CUBE_MAP_POSITIVE_X;
    return GL_TEXTURE_CUBE_MAP_POSITIVE_X + (GLenum)std::min(face, 5);
}

// Works in place on count pixels of four floats. {0.1, 0.2, 0.3, 1.0} becomes {1.0, 0.1, 0.2,
// 0.3}.
void SwizzleRGBAToARGBFloat(float* pixels, int count)
{
    for (int i = 0; i < count; ++i, pixels += 4)
    {
        // Alpha is saved first, and the others then move from the highest index down so that no
        // value is overwritten before it is copied.
        const float a = pixels[3];
        pixels[3] = pixels[2];
        pixels[2] = pixels[1];
        pixels[1] = pixels[0];
        pixels[0] = a;
    }
}
// Binds on unit 0 through the device's SetTexture so its unit cache stays right.
void BindTextureGL(TextureID texture, int dimension)
{
    GetRealGfxDevice().SetTexture(kShaderFragment, 0, 0, texture, (TextureDimension)dimension, kInfiniteBias);
}

// Returned by value, so the caller owns the record. The zeroed texture ID and buffer mean that
// only the backBuffer flag identifies it.
RenderSurfaceGL MakeBackBufferSurfaceGL(bool color)
{
    RenderSurfaceGL surface;
    memset(static_cast<void*>(&surface), 0, sizeof(surface));
    surface.samples = 1;
    surface.backBuffer = true;
    surface.colorSurface = color;
    return surface;
}
} // namespace

RenderSurfaceGL CreateBackBufferColorSurfaceGL()
{
    return MakeBackBufferSurfaceGL(true);
}

RenderSurfaceGL CreateBackBufferDepthSurfaceGL()
{
    return MakeBackBufferSurfaceGL(false);
}

// Resets the bookkeeping only and issues no GL calls. The two records are kept by pointer and must
// outlive their use here, since destroying an active surface binds them again.
void ResetActiveRenderTargetGL(RenderSurfaceBase* backColor, RenderSurfaceBase* backDepth)
{
    s_BackBufferColor = static_cast<RenderSurfaceGL*>(backColor);
    s_BackBufferDepth = static_cast<RenderSurfaceGL*>(backDepth);
    std::fill(s_ActiveColorTargets, s_ActiveColorTargets + kMaxColorTargets, nullptr);
    s_ActiveColorTargets[0] = s_BackBufferColor;
    s_ActiveColorTargetCount = backColor != nullptr ? 1 : 0;
    s_ActiveDepthTarget = s_BackBufferDepth;
    s_ActiveMip = 0;
    s_ActiveFace = kCubeFaceUnknown;
    // Nothing is assumed to be attached any more, so the next bind detaches no leftover slots.
    s_AttachedColorTargetCount = 0;
}

bool IsActiveRenderTargetWithColorGL()
{
    const RenderSurfaceGL* first = s_ActiveColorTargets[0];
    // An empty first slot counts as having colour, just like the back buffer. Only a first surface
    // with a depth format gives false.
    if (first == nullptr || first->backBuffer)
        return true;
    return !IsDepthRTFormat(first->format);
}

// Returns false when the request matches the current state and nothing was done, true after a
// switch. The colors array must hold at least count entries. The fbo argument is used only when
// the first colour surface is not the back buffer.
bool SetRenderTargetGL(int count, RenderSurfaceHandle* colors, RenderSurfaceHandle depthHandle, int mip,
                       CubemapFace face, unsigned fbo)
{
    // Keeps the loops below inside the fixed-size slot arrays.
    count = std::max(0, std::min(count, kMaxColorTargets));
    RenderSurfaceGL* depth = ToGL(depthHandle);
    // Surfaces are compared by record address. Mip and face take part because drawing to another
    // face of the same cube map needs a new attachment even though the record is unchanged.
    bool same = count == s_ActiveColorTargetCount && depth == s_ActiveDepthTarget && mip == s_ActiveMip &&
                face == s_ActiveFace;
    for (int i = 0; same && i < count; ++i)
        same = ToGL(colors[i]) == s_ActiveColorTargets[i];
    if (same)
        return false;

    // The device may not exist yet, so both the statistics and the mipmap step below test for
    // null.
    GfxDevice* device = GetUncheckedRealGfxDevice();
    if (device != nullptr && device->GetFrameStats().IsCollecting())
        ++device->GetFrameStats().GetStateStats().counters[0];

    RenderSurfaceGL* first = count > 0 ? ToGL(colors[0]) : nullptr;
    // The back buffer is a complete framebuffer of its own: the depth argument is recorded but not
    // attached, and the attachments on fbo stay as they were.
    if (first != nullptr && first->backBuffer)
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gDefaultFBOGL);
    else
    {
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        // Zero-initialised, and GL_NONE is 0, so a call with no colour surfaces passes GL_NONE to
        // glDrawBuffer below.
        GLenum drawBuffers[kMaxColorTargets] = {};
        bool hasColor = true;
        for (int i = 0; i < count; ++i)
        {
            const GLenum attachment = GL_COLOR_ATTACHMENT0_EXT + i;
            const RenderSurfaceGL* rs = ToGL(colors[i]);
            if (rs != nullptr && rs->textureID.m_ID != 0)
            {
                // Cube maps are attached one face at a time; other textures are attached as plain
                // 2D.
                const GLenum target = rs->dim == kTexDimCUBE ? CubeFaceTarget(face) : GL_TEXTURE_2D;
                glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, attachment, target,
                                          TextureIdMapGL_Query(rs->textureID), mip);
                drawBuffers[i] = attachment;
            }
            else if (rs != nullptr && rs->buffer != 0)
            {
                glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, rs->buffer);
                drawBuffers[i] = attachment;
            }
            else
            {
                // Attaching renderbuffer 0 clears what an earlier target left in this slot.
                // Depth-only targets without a colour buffer arrive here.
                glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, attachment, GL_RENDERBUFFER_EXT, 0);
                drawBuffers[i] = GL_NONE;
                if (i == 0)
                    hasColor = false;
            }
        }
        // Detaches slots used by a wider earlier setup. Going from 3 targets to 1 clears slots 1
        // and 2, which could otherwise make the framebuffer incomplete through mismatched
        // attachments.
        for (int i = count; i < s_AttachedColorTargetCount; ++i)
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT + i, GL_TEXTURE_2D, 0, 0);
        s_AttachedColorTargetCount = count;
        if (count == 0)
            hasColor = false;

        if (count > 1 && gGraphicsCaps.maxMRTs > 1)
            glDrawBuffersARB(count, drawBuffers);
        else
            glDrawBuffer(drawBuffers[0]);
        // Without colour in slot 0 the read buffer must be GL_NONE, because a read buffer naming
        // an empty attachment makes the framebuffer incomplete under the EXT rules.
        glReadBuffer(hasColor ? GL_COLOR_ATTACHMENT0_EXT : GL_NONE);

        const bool packed = depth != nullptr && depth->format == kDepthFormat24;
        const bool deferredQuirk = gGraphicsCaps.buggyPackedDepthStencilDeferred && first != nullptr &&
                                   first->textureID.m_ID != 0 && packed;
        if (depth == nullptr || depth->textureID.m_ID == 0 || deferredQuirk)
        {
            const GLuint buffer = depth != nullptr ? depth->buffer : 0;
            glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                         buffer);
            // Packed depth-stencil storage is attached to both points under one name. In other
            // cases 0 is attached, which removes a stencil buffer left by the previous target.
            glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                         gGraphicsCaps.hasRenderTargetStencil && packed ? buffer : 0);
        }
        else
        {
            const GLuint name = TextureIdMapGL_Query(depth->textureID);
            // Depth textures are created as 2D with one level, so level 0 is attached whatever mip
            // the colour surfaces use.
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, name, 0);
            const bool stencil = gGraphicsCaps.hasRenderTargetStencil && packed &&
                                 !gGraphicsCaps.buggyPackedDepthStencilDeferred;
            glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT, GL_TEXTURE_2D,
                                      stencil ? name : 0, 0);
        }
    }

    // Leaving a surface whose mipmaps follow its contents regenerates them.
    const RenderSurfaceGL* previous = s_ActiveColorTargets[0];
    // Both bits of 0x82 must be set; a surface carrying only 0x02 gets its mipmaps at creation but
    // not here. The test reads the old statics, so it has to run before they are overwritten
    // below, and it comes after the bind so that the texture is no longer the one being drawn to.
    if (s_ActiveColorTargetCount > 0 && previous != nullptr && (previous->flags & 0x82) == 0x82 &&
        previous->textureID.m_ID != 0 && device != nullptr)
    {
        device->SetTexture(kShaderFragment, 0, 0, previous->textureID, (TextureDimension)previous->dim,
                           kInfiniteBias);
        glGenerateMipmapEXT(DimensionTargetGL(previous->dim));
    }

    // All slots are cleared first, so that those beyond count read as null in
    // GetActiveRenderColorSurface.
    std::fill(s_ActiveColorTargets, s_ActiveColorTargets + kMaxColorTargets, nullptr);
    for (int i = 0; i < count; ++i)
        s_ActiveColorTargets[i] = ToGL(colors[i]);
    s_ActiveColorTargetCount = count;
    s_ActiveDepthTarget = depth;
    s_ActiveMip = mip;
    s_ActiveFace = face;
    return true;
}

// Creates the framebuffer object on first use and stores its name through the reference, so later
// calls reuse it. Without render-to-texture support the name stays 0.
unsigned GfxDeviceGL::GetFramebufferGL(unsigned& fbo)
{
    if (fbo == 0 && gGraphicsCaps.hasRenderToTexture)
        glGenFramebuffersEXT(1, &fbo);
    return fbo;
}

// Returns an empty handle for an unsupported format. A non-zero texture gets texture storage, and
// texture 0 on a non-cube surface gets a renderbuffer, the only colour storage here that honours
// samples.
RenderSurfaceHandle CreateRenderColorSurfaceGL(TextureID texture, int width, int height, int samples,
                                               TextureDimension dimension, unsigned int createFlags,
                                               RenderTextureFormat format)
{
    // The range checks must come first, because format indexes the support array in the last test.
    if (!gGraphicsCaps.hasRenderToTexture || format < 0 ||
        (int)format >= (int)GraphicsCaps::kRenderTextureFormatCount ||
        !gGraphicsCaps.supportsRenderTextureFormat[format])
        return RenderSurfaceHandle();
    RenderSurfaceGL* rs = NewSurface(texture, width, height, samples, createFlags, format, dimension, true);
    const GLenum target = DimensionTargetGL(dimension);

    // Depth formats leave before the table lookup and allocate no texture storage here. The
    // optional colour buffer is single-sampled; without it and without a texture,
    // SetRenderTargetGL sets the draw buffer to GL_NONE.
    if (IsDepthRTFormat(format))
    {
        // Some drivers want a colour attachment even for depth-only targets.
        if (gGraphicsCaps.workaroundsApplied)
            rs->buffer = MakeRenderbuffer(GL_RGBA8, width, height, 1);
        return RenderSurfaceHandle(rs);
    }

    RenderTextureFormatGL gl = LookUpRenderTextureFormat(format);
    // Only the internal format changes: the sRGB variant exists here for ARGB32 alone, and flag 4
    // is ignored for other formats.
    if ((createFlags & 4) && format == kRTFormatARGB32)
        gl.internalFormat = GL_SRGB8_ALPHA8_EXT;
    BindTextureGL(texture, dimension);

    if (dimension == kTexDimCUBE)
    {
        for (int f = 0; f < 6; ++f)
            glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + f, 0, gl.internalFormat, width, height, 0,
                         gl.format, gl.type, nullptr);
    }
    else if (texture.m_ID == 0)
    {
        rs->buffer = MakeRenderbuffer(gl.internalFormat, width, height, samples);
        return RenderSurfaceHandle(rs);
    }
    else
        glTexImage2D(target, 0, gl.internalFormat, width, height, 0, gl.format, gl.type, nullptr);

    // Allocates the rest of the mip chain, since the calls above define level 0 only.
    // Renderbuffers have already returned, as they have no mip levels.
    if ((createFlags & 2) && target != 0)
        glGenerateMipmapEXT(target);
    return RenderSurfaceHandle(rs);
}

// Storage follows texture: a non-zero ID gets a depth texture that ignores samples, and 0 gets a
// renderbuffer. With kDepthFormatNone and no texture the record has no storage, and binding it
// detaches depth.
RenderSurfaceHandle CreateRenderDepthSurfaceGL(TextureID texture, int width, int height, int samples,
                                               unsigned int createFlags, DepthBufferFormat format)
{
    if (!gGraphicsCaps.hasRenderToTexture)
        return RenderSurfaceHandle();
    RenderSurfaceGL* rs = NewSurface(texture, width, height, samples, createFlags, format, kTexDim2D, false);

    GLenum internalFormat = GL_DEPTH_COMPONENT24, pixelFormat = GL_DEPTH_COMPONENT, type = GL_UNSIGNED_BYTE;
    if (format == kDepthFormat16)
        internalFormat = GL_DEPTH_COMPONENT16;
    else if (format == kDepthFormat24 && gGraphicsCaps.hasRenderTargetStencil)
    {
        internalFormat = GL_DEPTH24_STENCIL8_EXT;
        pixelFormat = GL_DEPTH_STENCIL_EXT;
        type = GL_UNSIGNED_INT_24_8_EXT;
    }
    // On these drivers a 16-bit request is widened to 24 bits. The record still holds the
    // requested format.
    if (gGraphicsCaps.buggyPackedDepthStencilGeForce && internalFormat == GL_DEPTH_COMPONENT16)
        internalFormat = GL_DEPTH_COMPONENT24;

    if (texture.m_ID != 0)
    {
        BindTextureGL(texture, kTexDim2D);
        // Applies to textures only; renderbuffers keep the packed format. The record still says
        // kDepthFormat24, which is why SetRenderTargetGL tests the same capability before
        // attaching stencil.
        if (gGraphicsCaps.buggyPackedDepthStencilDeferred && pixelFormat == GL_DEPTH_STENCIL_EXT)
        {
            internalFormat = GL_DEPTH_COMPONENT24;
            pixelFormat = GL_DEPTH_COMPONENT;
            type = GL_UNSIGNED_BYTE;
        }
        glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, pixelFormat, type, nullptr);
        // The default minification filter expects mipmaps, and this texture has a single level, so
        // it would be incomplete for sampling without this.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Flag 8 turns on depth comparison: a sample returns the result of reference <= stored
        // depth instead of the depth itself.
        if (createFlags & 8)
        {
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE_ARB, GL_COMPARE_R_TO_TEXTURE_ARB);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC_ARB, GL_LEQUAL);
        }
    }
    else if (format != kDepthFormatNone)
        rs->buffer = MakeRenderbuffer(internalFormat, width, height, samples);
    return RenderSurfaceHandle(rs);
}

// Null and back-buffer handles are left untouched. Otherwise the record is freed and the caller's
// handle is reset, so other copies of that handle must not be used afterwards.
void DestroyRenderSurfaceGL(RenderSurfaceHandle& handle)
{
    RenderSurfaceGL* rs = ToGL(handle);
    if (rs == nullptr || rs->backBuffer)
        return;
    if (rs->textureID.m_ID != 0)
        GetRealGfxDevice().DeleteTexture(rs->textureID);
    RenderSurfaceHandle backColor(s_BackBufferColor);
    bool warned = false;
    // Binds the back buffer in place of the dying surface. This has to happen before the record is
    // freed, or the statics would keep pointing at it.
    auto fallBack = [&]
    {
        if (!warned)
            ErrorString(
                "RenderTexture warning: Destroying active render texture. Switching to main context.");
        warned = true;
        SetRenderTargetGL(1, &backColor, RenderSurfaceHandle(s_BackBufferDepth), 0, kCubeFaceUnknown,
                          gDefaultFBOGL);
    };
    if (rs == s_ActiveDepthTarget)
        fallBack();
    // Falling back sets the active count to 1 with the back buffer in slot 0, so the loop ends by
    // itself after a match.
    for (int i = 0; i < s_ActiveColorTargetCount; ++i)
        if (s_ActiveColorTargets[i] == rs)
            fallBack();
    if (rs->buffer != 0)
        glDeleteRenderbuffersEXT(1, &rs->buffer);
    ORVEX_DELETE(rs, kMemGfxDevice);
    handle.Reset();
}

RenderSurfaceHandle GfxDeviceGL::CreateRenderColorSurface(TextureID texture, int width, int height,
                                                          int samples, int, TextureDimension dimension,
                                                          RenderTextureFormat format,
                                                          unsigned int createFlags)
{
    return CreateRenderColorSurfaceGL(texture, width, height, samples, dimension, createFlags, format);
}

RenderSurfaceHandle GfxDeviceGL::CreateRenderDepthSurface(TextureID texture, int width, int height,
                                                          int samples, TextureDimension,
                                                          DepthBufferFormat format, unsigned int createFlags)
{
    return CreateRenderDepthSurfaceGL(texture, width, height, samples, createFlags, format);
}

void GfxDeviceGL::DestroyRenderSurface(RenderSurfaceHandle& handle)
{
    // An empty handle skips the context activation as well. A back-buffer handle still reaches it,
    // though nothing is destroyed.
    if (handle.object == nullptr)
        return;
    DestroyRenderSurfaceGL(handle);
    if (GetMainGraphicsContext().IsValid())
        ActivateGraphicsContext(GetMainGraphicsContext(), false, 0);
}

void GfxDeviceGL::SetRenderTargets(const GfxRenderTargetSetup& setup)
{
    RenderSurfaceHandle colors[GfxRenderTargetSetup::kMaxColorSurfaces];
    // SetRenderTargetGL takes a non-const array while setup is const, so the handles are copied
    // first.
    std::copy(setup.color, setup.color + GfxRenderTargetSetup::kMaxColorSurfaces, colors);
    SetRenderTargetGL(setup.colorCount, colors, setup.depth, setup.mipLevel, (CubemapFace)setup.cubemapFace,
                      GetFramebufferGL(m_State.renderTargetFBO));
    // The colour write mask depends on whether the target has colour.
    m_CurrentBlendState = nullptr;
}

RenderSurfaceHandle GfxDeviceGL::GetActiveRenderColorSurface(int index)
{
    // Checked against the slot capacity, not the active count. An unused slot within range gives a
    // handle to a null record.
    if (index < 0 || index >= kMaxColorTargets)
        return RenderSurfaceHandle();
    return RenderSurfaceHandle(s_ActiveColorTargets[index]);
}

RenderSurfaceHandle GfxDeviceGL::GetActiveRenderDepthSurface()
{
    return RenderSurfaceHandle(s_ActiveDepthTarget);
}

int GfxDeviceGL::GetActiveRenderTargetCount()
{
    return s_ActiveColorTargetCount;
}

// Copies a colour renderbuffer into level 0 of a 2D texture; the blit also resolves multisampling.
// The source must own a renderbuffer and the destination a texture, otherwise a warning is logged
// and nothing is copied. On success fboA is left bound.
void ResolveColorSurfaceGL(RenderSurfaceHandle sourceHandle, RenderSurfaceHandle destHandle, unsigned fboA,
                           unsigned fboB)
{
    RenderSurfaceGL* src = ToGL(sourceHandle);
    RenderSurfaceGL* dst = ToGL(destHandle);
    if (src == nullptr || dst == nullptr || !src->colorSurface || !dst->colorSurface)
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const GLuint name = dst->textureID.m_ID != 0 ? TextureIdMapGL_QueryOrCreate(dst->textureID) : 0;
    if (src->buffer == 0 || name == 0)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fboA);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                 src->buffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fboB);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, name, 0);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, fboA);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, fboB);
    // The read buffer belongs to the read framebuffer and the draw buffer to the other. Both are
    // set explicitly because ResolveDepthIntoTextureGL leaves GL_NONE on the framebuffers it uses.
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    // GL rejects a multisampled blit whose source and destination rectangles differ in size, so a
    // multisampled source needs a destination of equal dimensions.
    glBlitFramebufferEXT(0, 0, src->width, src->height, 0, 0, dst->width, dst->height, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    // Detaches the texture so that the blit framebuffer holds no reference to it between copies.
    glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fboA);
}

// The depth source is whatever is attached to fboA, not a surface passed in. The depth handle
// names the destination and must have a texture; otherwise the call does nothing.
void ResolveDepthIntoTextureGL(RenderSurfaceHandle colorHandle, RenderSurfaceHandle depthHandle,
                               unsigned fboA, unsigned fboB)
{
    RenderSurfaceGL* color = ToGL(colorHandle);
    RenderSurfaceGL* depth = ToGL(depthHandle);
    if (depth == nullptr || depth->textureID.m_ID == 0)
        return;
    const GLuint name = TextureIdMapGL_QueryOrCreate(depth->textureID);
    // Without blit support the copy reads the currently bound framebuffer, so the source must
    // still be bound at this point.
    if (!gGraphicsCaps.hasFrameBufferBlit)
    {
        BindTextureGL(depth->textureID, kTexDim2D);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, depth->width, depth->height);
        return;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fboB);
    const bool colorBuffer = color != nullptr && color->textureID.m_ID == 0 && color->buffer != 0;
    if (colorBuffer)
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                     color->buffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, name, 0);
    // Only depth is copied. With no colour attached, draw and read buffers other than GL_NONE
    // would make this framebuffer incomplete.
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, fboA);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, fboB);
    // GL permits only GL_NEAREST when depth is blitted.
    glBlitFramebufferEXT(0, 0, depth->width, depth->height, 0, 0, depth->width, depth->height,
                         GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fboB);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_TEXTURE_2D, 0, 0);
    if (colorBuffer)
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fboA);
}

void GrabIntoRenderTextureGL(RenderSurfaceHandle colorHandle, int x, int y, int width, int height,
                             unsigned fbo)
{
    RenderSurfaceGL* rs = ToGL(colorHandle);
    if (rs == nullptr)
        return;
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    // glCopyTexSubImage2D reads from the bound framebuffer and covers every case except an
    // off-screen default framebuffer with blit support, which takes the path below.
    if (gDefaultFBOGL == 0 || (GLuint)bound != gDefaultFBOGL || !gGraphicsCaps.hasFrameBufferBlit)
    {
        BindTextureGL(rs->textureID, kTexDim2D);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
        return;
    }
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
                              TextureIdMapGL_QueryOrCreate(rs->textureID), 0);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, gDefaultFBOGL);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, fbo);
    glReadBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glDrawBuffer(GL_COLOR_ATTACHMENT0_EXT);
    glBlitFramebufferEXT(x, y, x + width, y + height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    glFramebufferTexture2DEXT(GL_DRAW_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, 0, 0);
    // The blit path changed both bindings, so the framebuffer found on entry is put back.
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, (GLuint)bound);
}

void GfxDeviceGL::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    ResolveColorSurfaceGL(source, destination, GetFramebufferGL(m_State.renderTargetFBO),
                          GetFramebufferGL(m_State.blitFBO));
}

void GfxDeviceGL::ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth)
{
    ResolveDepthIntoTextureGL(color, depth, GetFramebufferGL(m_State.renderTargetFBO),
                              GetFramebufferGL(m_State.blitFBO));
}

void GfxDeviceGL::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y,
                                        int width, int height)
{
    GrabIntoRenderTextureGL(color, x, y, width, height, GetFramebufferGL(m_State.blitFBO));
}

// Acts as glReadPixels, with a detour when the off-screen default framebuffer is bound. The
// caller's pack settings apply on both paths. If a needed extension is absent, an error is logged
// and pixels is not written.
void GLReadPixelsWrapper(int x, int y, int width, int height, unsigned format, unsigned type, void* pixels)
{
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    if (gDefaultFBOGL == 0 || (GLuint)bound != gDefaultFBOGL)
    {
        glReadPixels(x, y, width, height, format, type, pixels);
        return;
    }
    // The off-screen default framebuffer may be multisampled: copy it into a plain one first.
    if (!gGraphicsCaps.hasFrameBufferBlit)
    {
        ErrorString("Cannot read from image without framebuffer blit extension!");
        return;
    }
    if (type == GL_FLOAT && !gGraphicsCaps.supportsTextureFormat[6])
    {
        ErrorString("Cannot read from image without floating texture extension!");
        return;
    }
    // The texture below is bound with raw GL calls that the device's unit cache does not see, so
    // the old binding is saved here and restored at the end.
    GLint previousTexture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
    GLuint texture = 0, fbo = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, type == GL_FLOAT ? GL_RGBA32F_ARB : GL_RGBA, width, height, 0, GL_RGBA,
                 type, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Limits the texture to its single level, so it is complete without mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffersEXT(1, &fbo);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, gDefaultFBOGL);
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, fbo);
    // Moves the rectangle to the origin at equal size. With x=100, y=50 and 64x32 pixels, the
    // region 100..164 by 50..82 lands in 0..64 by 0..32, so the read below starts at 0,0.
    glBlitFramebufferEXT(x, y, x + width, y + height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glReadPixels(0, 0, width, height, format, type, pixels);
    glBindTexture(GL_TEXTURE_2D, (GLuint)previousTexture);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, gDefaultFBOGL);
    glDeleteFramebuffersEXT(1, &fbo);
    glDeleteTextures(1, &texture);
}

// Reads a framebuffer rectangle into the image at destX, destY. It returns false, leaving the
// image untouched, when the rectangle does not fit or the format has no GL equivalent. Only the
// destination is range-checked, not x and y.
bool ReadbackTextureGL(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    // A result of 0 or less is rejected below, before it is used as a divisor for the row length.
    const int bytes = GetBytesFromTextureFormat(image.GetFormat());
    int internalFormat = 0, format = 0, type = 0;
    // The caller's rectangle must lie inside the image: glReadPixels writes wherever it is told.
    if (bytes <= 0 || width <= 0 || height <= 0 || destX < 0 || destY < 0 ||
        image.GetImageData() == nullptr || (long long)destX + width > image.GetWidth() ||
        (long long)destY + height > image.GetHeight() ||
        !GetUncompressedTextureFormatGL(image.GetFormat(), false, &internalFormat, &format, &type))
    {
        ErrorString("ReadbackImage: the rectangle or the image format cannot be read");
        return false;
    }
    const int rowBytes = image.GetRowBytes();
    // GL counts the row length in pixels: 400 bytes per row at 4 bytes per pixel gives 100. It
    // makes GL step by full image rows when only part of each row is written.
    glPixelStorei(GL_PACK_ROW_LENGTH, rowBytes / bytes);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With 400-byte rows, 4 bytes per pixel, destX 10 and destY 2, the first pixel lands at 800 +
    // 40 = 840 bytes. Widening to size_t keeps the product from overflowing int.
    UInt8* dest = image.GetImageData() + (size_t)destY * rowBytes + (size_t)destX * bytes;
    GLReadPixelsWrapper(x, y, width, height, (unsigned)format, (unsigned)type, dest);
    // Swizzled row by row, because only width pixels of each row were read; the pixels beside the
    // rectangle must keep their order.
    if (image.GetFormat() == kTexFormatARGBFloat)
        for (int row = 0; row < height; ++row)
            SwizzleRGBAToARGBFloat(reinterpret_cast<float*>(dest + (size_t)row * rowBytes), width);
    // Pack state is global to the context, and a leftover row length would distort later reads.
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    return true;
}

bool GfxDeviceGL::ReadbackImage(ImageReference& image, int left, int bottom, int width, int height, int destX,
                                int destY)
{
    return ReadbackTextureGL(image, left, bottom, width, height, destX, destY);
}
