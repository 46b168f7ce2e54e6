/*
 * Checks how an OpenGL graphics device creates, binds, resolves, copies, grabs, reads back and
 * destroys render surfaces. The tests make surfaces through small fixture helpers, bind them,
 * clear to a known colour or depth, and then compare the device's own records with what OpenGL
 * reports and with the pixels it returns. Some tests change the globals gGraphicsCaps and
 * gDefaultFBOGL to choose the path the device takes, so those must be set before the surface or
 * call they are meant to affect. Where a test goes back to the window before destroying a surface,
 * it keeps clear of the fallback for destroying an active target, which has a test of its own.
 */
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <GL/glew.h>

#include <cstring>
#include <vector>

namespace
{
// Every component is 0 or 1, so an 8-bit target stores exactly 0 or 255 and the tests can compare
// without a tolerance.
const ColorRGBAf kRed(1.0f, 0.0f, 0.0f, 1.0f);
const ColorRGBAf kBlue(0.0f, 0.0f, 1.0f, 1.0f);

// Expects four bytes per pixel with no row padding. Alpha is not compared, and an empty vector
// counts as a match, so the caller has to know that something was read.
bool AllPixelsAre(const std::vector<unsigned char>& pixels, unsigned char r, unsigned char g, unsigned char b)
{
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] != r || pixels[i + 1] != g || pixels[i + 2] != b)
            return false;
    return true;
}

// The helpers keep no record of the surfaces they create, so each test destroys its own.
class GfxDeviceGLRenderSurfacesTest : public GLDeviceTestFixture
{
  protected:
    void TearDown() override
    {
        // Reset before the base teardown: a test may have pointed this at a framebuffer of its
        // own, and may have deleted that framebuffer or stopped early at a failed assertion. Zero
        // names the window's framebuffer.
        gDefaultFBOGL = 0;
        GLTestFixture::TearDown();
    }

    // With texture set, the surface draws into a newly allocated texture ID; without it, an empty
    // ID is passed and the device makes a renderbuffer instead. One size serves as width and
    // height, which also suits cube maps, whose faces must be square.
    RenderSurfaceHandle Color(int size = 64, int samples = 1, bool texture = true,
                              TextureDimension dim = kTexDim2D, unsigned flags = 0)
    {
        return m_Device->CreateRenderColorSurface(texture ? m_Device->CreateTextureID() : TextureID(), size,
                                                  size, samples, 1, dim, kRTFormatARGB32, flags);
    }
    // The empty texture ID makes this a renderbuffer. The size is fixed at 64 by 64 to match the
    // default of Color, and a colour surface bound together with it needs the same sample count
    // for the framebuffer to be complete.
    RenderSurfaceHandle Depth(DepthBufferFormat format = kDepthFormat24, int samples = 1)
    {
        return m_Device->CreateRenderDepthSurface(TextureID(), 64, 64, samples, kTexDim2D, format, 0);
    }
    // Fills only the first colour slot and leaves the setup's colour count as constructed.
    void Bind(RenderSurfaceHandle color, RenderSurfaceHandle depth, int face = -1)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        setup.cubemapFace = face;
        m_Device->SetRenderTargets(setup);
    }
    // Goes past the device to the function that does the binding, with the framebuffer object the
    // device already uses, because its return value shows whether anything had to change: false
    // means the request matched the current targets.
    bool BindAgain(RenderSurfaceHandle color, RenderSurfaceHandle depth)
    {
        return SetRenderTargetGL(1, &color, depth, 0, kCubeFaceUnknown, m_Device->GetState().renderTargetFBO);
    }
    // The mask 7 contains bits 1 and 2, which other tests pass alone to clear just the colour or
    // just the depth. Depth goes to 1.0, the far end of the range.
    void ClearTo(const ColorRGBAf& color) { m_Device->Clear(7, color, 1.0f, 0); }
};

TEST_F(GfxDeviceGLRenderSurfacesTest, TextureTargetWithPackedDepthClearsAndReadsBackAndRebindsOnce)
{
    RenderSurfaceHandle color = Color();
    RenderSurfaceHandle depth = Depth();
    ASSERT_TRUE(color.IsValid());
    ASSERT_TRUE(depth.IsValid());
    // No texture was given, so the depth must live in a renderbuffer with a name of its own.
    EXPECT_NE(static_cast<RenderSurfaceGL*>(depth.object)->buffer, 0u);

    Bind(color, depth);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), color);
    EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), depth);
    GLint bits = 0;
    // These queries describe the framebuffer bound at the moment, so they have to follow Bind.
    // Eight stencil bits beside 24 depth bits show that the one depth surface supplies both.
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    EXPECT_EQ(bits, 8);
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), (GLenum)GL_FRAMEBUFFER_COMPLETE_EXT);
    ClearTo(kRed);
    EXPECT_TRUE(AllPixelsAre(gltest::ReadPixels(64, 64), 255, 0, 0));

    m_Device->GetFrameStats().BeginFrameStats();
    // The counter is compared with its own earlier value, so its starting point does not matter;
    // an unchanged count shows that the repeated bind was filtered out.
    const UInt32 changes = m_Device->GetFrameStats().GetStateStats().counters[0];
    EXPECT_FALSE(BindAgain(color, depth));
    EXPECT_EQ(m_Device->GetFrameStats().GetStateStats().counters[0], changes);

    // Back to the window; the texture keeps the colour.
    Bind(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
    EXPECT_FALSE(BindAgain(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface()));
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ(bound, 0);
    m_Device->DestroyRenderSurface(color);
    m_Device->DestroyRenderSurface(depth);
    // Destroying a surface also clears the handle passed in, so the caller cannot go on using it
    // by mistake.
    EXPECT_FALSE(color.IsValid());
}

TEST_F(GfxDeviceGLRenderSurfacesTest, MultisampledRenderbufferResolvesIntoTexture)
{
    ASSERT_GE(gGraphicsCaps.maxSamples, 4);
    RenderSurfaceHandle msaa = Color(64, 4, false);
    RenderSurfaceHandle depth = Depth(kDepthFormat24, 4);
    RenderSurfaceHandle resolved = Color();
    ASSERT_TRUE(msaa.IsValid());
    GLint samples = 0;
    // The sample count is a property of the bound renderbuffer, so it is bound first. This checks
    // what OpenGL allocated, not what the surface recorded.
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, static_cast<RenderSurfaceGL*>(msaa.object)->buffer);
    glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_SAMPLES_EXT, &samples);
    EXPECT_EQ(samples, 4);

    Bind(msaa, depth);
    ClearTo(kRed);
    m_Device->ResolveColorSurface(msaa, resolved);
    // The resolve rebinds framebuffers but leaves the active target alone.
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), msaa);

    // glReadPixels cannot read a multisampled framebuffer, so the single-sampled result is bound
    // and read instead.
    Bind(resolved, RenderSurfaceHandle());
    EXPECT_TRUE(AllPixelsAre(gltest::ReadPixels(64, 64), 255, 0, 0));

    ConsoleCapture console;
    // The arguments are swapped here: the source is a plain texture and the destination a
    // renderbuffer without a texture to resolve into. The device has to report this on the
    // console.
    m_Device->ResolveColorSurface(resolved, msaa);
    EXPECT_NE(console.Text().find("RenderTexture: Resolving NULL buffers."), std::string::npos);
    // A depth surface as the source is refused for its kind, with a different message, so the text
    // left by the call before cannot satisfy this check.
    m_Device->ResolveColorSurface(depth, resolved);
    EXPECT_NE(console.Text().find("RenderTexture: Resolving non-color surfaces."), std::string::npos);
    for (RenderSurfaceHandle* rs : {&msaa, &depth, &resolved})
        m_Device->DestroyRenderSurface(*rs);
}

TEST_F(GfxDeviceGLRenderSurfacesTest, CubeFacesAttachByFace)
{
    RenderSurfaceHandle cube = Color(16, 1, true, kTexDimCUBE);
    ASSERT_TRUE(cube.IsValid());
    // Faces count from positive X in OpenGL's order +X, -X, +Y, -Y, +Z, -Z, and numbers outside 0
    // to 5 are clamped: -1 becomes 0, which is +X, 2 is +Y, and 9 becomes 5, which is -Z.
    const struct
    {
        int face;
        GLenum expected;
    } cases[] = {{-1, GL_TEXTURE_CUBE_MAP_POSITIVE_X},
                 {2, GL_TEXTURE_CUBE_MAP_POSITIVE_Y},
                 {9, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z}};
    for (const auto& c : cases)
    {
        Bind(cube, RenderSurfaceHandle(), c.face);
        GLint face = 0;
        glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                                 GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE_EXT, &face);
        EXPECT_EQ((GLenum)face, c.expected) << "face " << c.face;
    }
    m_Device->DestroyRenderSurface(cube);
}

TEST_F(GfxDeviceGLRenderSurfacesTest, GoingFromThreeTargetsToOneDetachesTheOthers)
{
    RenderSurfaceHandle colors[3] = {Color(), Color(), Color()};
    GfxRenderTargetSetup setup;
    std::copy(colors, colors + 3, setup.color);
    setup.colorCount = 3;
    m_Device->SetRenderTargets(setup);
    EXPECT_EQ(m_Device->GetActiveRenderTargetCount(), 3);
    GLint type = 0;
    glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT2_EXT,
                                             GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
    EXPECT_EQ(type, GL_TEXTURE);
    // The setup still holds valid handles in slots 1 and 2, so the smaller count alone has to make
    // the device drop them.
    setup.colorCount = 1;
    m_Device->SetRenderTargets(setup);
    // Attachments stay in a framebuffer object until they are replaced. Left in place, these two
    // would still count towards completeness and would keep surfaces attached that the caller no
    // longer draws to.
    for (GLenum point : {GL_COLOR_ATTACHMENT1_EXT, GL_COLOR_ATTACHMENT2_EXT})
    {
        glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, point,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE_EXT, &type);
        EXPECT_EQ(type, GL_NONE);
    }
    // Taken by reference, since destroying a surface changes the handle.
    for (RenderSurfaceHandle& rs : colors)
        m_Device->DestroyRenderSurface(rs);
}

TEST_F(GfxDeviceGLRenderSurfacesTest, DestroyingTheActiveDepthFallsBackToTheWindowOnce)
{
    RenderSurfaceHandle color = Color();
    RenderSurfaceHandle depth = Depth();
    Bind(color, depth);
    ConsoleCapture console;
    // Only the depth is destroyed, yet colour and depth must both move to the window, because the
    // device switches the whole target and not one attachment.
    m_Device->DestroyRenderSurface(depth);
    const std::string warning =
        "RenderTexture warning: Destroying active render texture. Switching to main context.";
    const size_t first = console.Text().find(warning);
    ASSERT_NE(first, std::string::npos);
    // Searching again from just after the first match proves that the warning was written once,
    // not once per attachment.
    EXPECT_EQ(console.Text().find(warning, first + 1), std::string::npos);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0), m_Device->GetBackBufferColorSurface());
    EXPECT_EQ(m_Device->GetActiveRenderDepthSurface(), m_Device->GetBackBufferDepthSurface());

    // A named copy is needed because the call can change its handle. The back buffer belongs to
    // the device, so the request is ignored and the handle stays valid.
    RenderSurfaceHandle back = m_Device->GetBackBufferColorSurface();
    m_Device->DestroyRenderSurface(back);
    EXPECT_TRUE(back.IsValid());
    m_Device->DestroyRenderSurface(color);
}

TEST_F(GfxDeviceGLRenderSurfacesTest, DepthOnlyTargetGetsPlaceholderColourOnlyWithWorkarounds)
{
    for (bool workarounds : {false, true})
    {
        // Set before the surface is created, since creation decides whether the placeholder is
        // made.
        gGraphicsCaps.workaroundsApplied = workarounds;
        RenderSurfaceHandle rs = m_Device->CreateRenderColorSurface(m_Device->CreateTextureID(), 32, 32, 1, 1,
                                                                    kTexDim2D, kRTFormatDepth, 0);
        ASSERT_TRUE(rs.IsValid());
        // The depth itself is in the texture, so a renderbuffer name here can only be the
        // placeholder colour.
        EXPECT_EQ(static_cast<RenderSurfaceGL*>(rs.object)->buffer != 0, workarounds);
        Bind(rs, RenderSurfaceHandle());
        // The surface was bound through the colour slot, but with or without the placeholder the
        // device must report that there is no real colour to draw to.
        EXPECT_FALSE(IsActiveRenderTargetWithColorGL());
        Bind(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
        m_Device->DestroyRenderSurface(rs);
    }
    // Unsupported and out-of-table formats make nothing.
    EXPECT_FALSE(
        m_Device->CreateRenderColorSurface(TextureID(), 8, 8, 1, 1, kTexDim2D, (RenderTextureFormat)10, 0)
            .IsValid());
    EXPECT_FALSE(
        m_Device->CreateRenderColorSurface(TextureID(), 8, 8, 1, 1, kTexDim2D, (RenderTextureFormat)99, 0)
            .IsValid());
}

TEST_F(GfxDeviceGLRenderSurfacesTest, LeavingAnAutoMipmappedTargetRegeneratesItsMipmaps)
{
    RenderSurfaceHandle rs = Color(16, 1, true, kTexDim2D, 0x82);
    Bind(rs, RenderSurfaceHandle());
    ClearTo(kBlue);
    // Mipmaps are regenerated when the target is left, so this bind is the step under test;
    // without it level 4 would hold nothing derived from the clear.
    Bind(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
    unsigned char texel[4] = {};
    // glBindTexture needs OpenGL's own texture name, which is looked up here from the device's
    // texture ID.
    glBindTexture(GL_TEXTURE_2D, TextureIdMapGL_Query(static_cast<RenderSurfaceGL*>(rs.object)->textureID));
    // Level 4 of a 16-pixel texture is a single texel (16, 8, 4, 2, 1), so four bytes are enough.
    // The clear wrote only level 0, and blue down here must come from the regeneration.
    glGetTexImage(GL_TEXTURE_2D, 4, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    EXPECT_EQ(texel[2], 255);
    EXPECT_EQ(texel[0], 0);
    m_Device->DestroyRenderSurface(rs);
}

TEST_F(GfxDeviceGLRenderSurfacesTest, ReadsFromTheOffScreenDefaultFramebufferGoThroughACopy)
{
    // A multisampled stand-in for the player window's framebuffer.
    GLuint fbo = 0, buffer = 0;
    glGenFramebuffersEXT(1, &fbo);
    glGenRenderbuffersEXT(1, &buffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, buffer);
    // Four samples make a direct glReadPixels fail, so a correct result shows that the device
    // copied to a single-sampled framebuffer first.
    glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, 4, GL_RGBA8, 64, 64);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, buffer);
    gDefaultFBOGL = fbo;
    ClearTo(kBlue);

    // The filler 7 occurs nowhere in the clear colour, so a byte that the capture missed would
    // fail the comparison.
    std::vector<unsigned char> shot(32 * 32 * 4, 7);
    ASSERT_TRUE(m_Device->CaptureScreenshot(16, 16, 32, 32, shot.data()));
    EXPECT_TRUE(AllPixelsAre(shot, 0, 0, 255));
    GLint bound = 0;
    // The copy needs framebuffer bindings of its own, and the earlier one must be back afterwards
    // or later drawing would go to the wrong place.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
    EXPECT_EQ((GLuint)bound, fbo);

    // Into the middle of an image, with its row length; the image's own bytes start cleared (an
    // image's memory is not), so that those outside the read can be told apart.
    Image image(8, 8, kTexFormatRGBA32);
    image.ClearImage(ColorRGBA32(0, 0, 0, 0)); // new images are not zeroed
    ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, 4, 4, 2, 3));
    const UInt8* data = image.GetImageData();
    // The 4 by 4 block lands at column 2, row 3 of an image 8 pixels wide, so it covers columns 2
    // to 5 and rows 3 to 6. Its first blue byte is at (3 * 8 + 2) * 4 + 2 = 106 and its last at (6
    // * 8 + 5) * 4 + 2 = 214; the two checks after that look one column to the right and one row
    // before it.
    EXPECT_EQ(data[(3 * 8 + 2) * 4 + 2], 255);
    EXPECT_EQ(data[(6 * 8 + 5) * 4 + 2], 255);
    EXPECT_EQ(data[(6 * 8 + 6) * 4 + 2], 0);
    EXPECT_EQ(data[(2 * 8 + 2) * 4 + 2], 0);

    ConsoleCapture console;
    // Starting at column 6, four pixels would end at 10, beyond the image width of 8, so the read
    // is refused.
    EXPECT_FALSE(m_Device->ReadbackImage(image, 0, 0, 4, 4, 6, 0));
    // Without blits the device cannot make the copy. It must log an error and leave the caller's
    // buffer as it was, which the filler makes visible.
    gGraphicsCaps.hasFrameBufferBlit = false;
    std::fill(shot.begin(), shot.end(), 7);
    m_Device->CaptureScreenshot(0, 0, 32, 32, shot.data());
    EXPECT_EQ(shot[0], 7);
    EXPECT_NE(console.Text().find("Cannot read from image without framebuffer blit extension!"),
              std::string::npos);

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteFramebuffersEXT(1, &fbo);
    glDeleteRenderbuffersEXT(1, &buffer);
}

TEST_F(GfxDeviceGLRenderSurfacesTest, FloatImagesComeBackAsARGB)
{
    RenderSurfaceHandle rs = Color(4);
    Bind(rs, RenderSurfaceHandle());
    // Only the colour is cleared, as no depth surface is bound. The alpha differs from all three
    // colour components, so a wrong channel order would show.
    m_Device->Clear(1, ColorRGBAf(1.0f, 0.0f, 0.0f, 0.5f), 1.0f, 0);
    Image image(4, 4, kTexFormatARGBFloat);
    ASSERT_TRUE(m_Device->ReadbackImage(image, 0, 0, 4, 4, 0, 0));
    float pixel[4];
    memcpy(pixel, image.GetImageData(), sizeof(pixel));
    // Alpha comes first in this format. An 8-bit target holds 0.5 as 127 or 128 of 255, about
    // 0.498 or 0.502, hence the tolerance; 0 and 1 are stored exactly.
    EXPECT_NEAR(pixel[0], 0.5f, 0.01f);
    EXPECT_EQ(pixel[1], 1.0f);
    EXPECT_EQ(pixel[2], 0.0f);
    EXPECT_EQ(pixel[3], 0.0f);
    Bind(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
    m_Device->DestroyRenderSurface(rs);
}
// Depth surfaces without a texture are renderbuffers in the format their depth format and the
// driver quirks ask for, attached at the depth point and, when packed, at the stencil point.
TEST_F(GfxDeviceGLRenderSurfacesTest, DepthRenderbuffersTakeTheirFormatsAndAttachForDepthAndStencil)
{
    struct Case
    {
        DepthBufferFormat format;
        bool targetStencil;   // hasRenderTargetStencil
        bool geForceQuirk;    // buggyPackedDepthStencilGeForce
        GLint internalFormat; // of the renderbuffer; 0: none is made
        bool stencilAttached;
    };
    // The quirk raises 16-bit depth to 24 bits. 24-bit depth is packed with stencil only if render
    // targets support stencil, and is plain otherwise. The last row makes no renderbuffer, but its
    // handle is still valid.
    const Case cases[] = {
        {kDepthFormat16, true, false, GL_DEPTH_COMPONENT16, false},
        {kDepthFormat16, true, true, GL_DEPTH_COMPONENT24, false},
        {kDepthFormat24, true, false, GL_DEPTH24_STENCIL8_EXT, true},
        {kDepthFormat24, false, false, GL_DEPTH_COMPONENT24, false},
        {kDepthFormatNone, true, false, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " stencil " << c.targetStencil
                                        << " quirk " << c.geForceQuirk);
        // Both flags must be in place before Depth runs, because the renderbuffer's format is
        // fixed when it is created.
        gGraphicsCaps.hasRenderTargetStencil = c.targetStencil;
        gGraphicsCaps.buggyPackedDepthStencilGeForce = c.geForceQuirk;
        RenderSurfaceHandle color = Color();
        RenderSurfaceHandle depth = Depth(c.format);
        ASSERT_TRUE(depth.IsValid());
        const GLuint buffer = static_cast<RenderSurfaceGL*>(depth.object)->buffer;
        EXPECT_EQ(buffer != 0, c.internalFormat != 0);
        if (buffer != 0)
        {
            GLint internal = 0;
            glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, buffer);
            glGetRenderbufferParameterivEXT(GL_RENDERBUFFER_EXT, GL_RENDERBUFFER_INTERNAL_FORMAT_EXT,
                                            &internal);
            EXPECT_EQ(internal, c.internalFormat);
        }
        Bind(color, depth);
        // Starting from -1 keeps a failed query from passing as 0, which is the right answer when
        // nothing is attached.
        GLint depthName = -1, stencilName = -1;
        glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &depthName);
        glGetFramebufferAttachmentParameterivEXT(GL_FRAMEBUFFER_EXT, GL_STENCIL_ATTACHMENT_EXT,
                                                 GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &stencilName);
        EXPECT_EQ((GLuint)depthName, buffer);
        // A packed buffer appears under the same name at both points; a depth-only one must leave
        // the stencil point empty.
        EXPECT_EQ((GLuint)stencilName, c.stencilAttached ? buffer : 0u);
        EXPECT_EQ(glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT), (GLenum)GL_FRAMEBUFFER_COMPLETE_EXT);
        Bind(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
        m_Device->DestroyRenderSurface(color);
        m_Device->DestroyRenderSurface(depth);
    }
}

// The depth of the current target reaches the depth surface's texture, by a framebuffer blit or,
// without one, by a copy from the read framebuffer.
TEST_F(GfxDeviceGLRenderSurfacesTest, DepthIsCopiedIntoTheDepthTextureByBlitOrByCopy)
{
    struct Case
    {
        bool blit;         // hasFrameBufferBlit
        bool colorTexture; // the colour surface is a texture, else a renderbuffer
    };
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}})
    {
        SCOPED_TRACE(testing::Message() << "blit " << c.blit << " colour texture " << c.colorTexture);
        gGraphicsCaps.hasFrameBufferBlit = c.blit;
        RenderSurfaceHandle color = Color(64, 1, c.colorTexture);
        // Source and destination are both 16-bit because OpenGL blits depth only between matching
        // formats.
        RenderSurfaceHandle depth = Depth(kDepthFormat16);
        const TextureID depthTexture = m_Device->CreateTextureID();
        RenderSurfaceHandle copy =
            m_Device->CreateRenderDepthSurface(depthTexture, 64, 64, 1, kTexDim2D, kDepthFormat16, 0);
        ASSERT_TRUE(copy.IsValid());
        Bind(color, depth);
        // Only depth is cleared, to a value that differs from the usual 1.0 and from the filler
        // used below.
        m_Device->Clear(2, kRed, 0.25f, 0);
        m_Device->ResolveDepthIntoTexture(color, copy);
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        // Resolving may bind other framebuffers on the way, but must leave the device's render
        // target bound.
        EXPECT_EQ((GLuint)bound, m_Device->GetState().renderTargetFBO);

        // Binds the texture on unit 0, which is where glGetTexImage then reads from.
        m_Device->SetTexture(kShaderFragment, 0, 0, depthTexture, kTexDim2D, kInfinity);
        std::vector<float> depths(64 * 64, -1.0f);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
        EXPECT_NEAR(depths.front(), 0.25f, 1e-3f);
        // Index 2088 is column 40 of row 32. Together with the first and last texels it shows that
        // the copy covered the whole surface and not just a corner.
        EXPECT_NEAR(depths[32 * 64 + 40], 0.25f, 1e-3f);
        EXPECT_NEAR(depths.back(), 0.25f, 1e-3f);

        Bind(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
        for (RenderSurfaceHandle* rs : {&color, &depth, &copy})
            m_Device->DestroyRenderSurface(*rs);
    }
}

// A rectangle of the screen lands in a render texture: copied to its corner while a render
// target or the window itself is bound, blitted to the same place from an off-screen window.
TEST_F(GfxDeviceGLRenderSurfacesTest, GrabsCopyTheScreenRectangleByCopyOrByBlit)
{
    GLuint fbo = 0, buffer = 0;
    glGenFramebuffersEXT(1, &fbo);
    glGenRenderbuffersEXT(1, &buffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, buffer);
    glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, 64, 64);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT, buffer);

    for (bool offscreenWindow : {false, true})
    {
        SCOPED_TRACE(offscreenWindow ? "blit from the off-screen window" : "copy from the window");
        // Zero makes the real window the source; otherwise the framebuffer built above plays the
        // window, and binding the back buffer leads to it.
        gDefaultFBOGL = offscreenWindow ? fbo : 0;
        RenderSurfaceHandle target = Color();
        Bind(target, RenderSurfaceHandle());
        // The target starts blue and the window red, so every red pixel found later was brought in
        // by the grab.
        ClearTo(kBlue);
        Bind(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
        ClearTo(kRed);
        m_Device->GrabIntoRenderTexture(target, RenderSurfaceHandle(), 8, 8, 16, 16);
        m_Device->GrabIntoRenderTexture(RenderSurfaceHandle(), RenderSurfaceHandle(), 0, 0, 64,
                                        64); // nothing
        GLint bound = -1;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING_EXT, &bound);
        EXPECT_EQ((GLuint)bound, gDefaultFBOGL);

        Bind(target, RenderSurfaceHandle());
        const std::vector<unsigned char> pixels = gltest::ReadPixels(64, 64);
        // The red byte alone tells the two colours apart, as it is 0 in blue.
        auto red = [&](int x, int y) { return pixels[((size_t)y * 64 + x) * 4] == 255; };
        // The 16 by 16 rectangle at (8, 8) fills pixels 0 to 15 when copied and 8 to 23 when
        // blitted. Pixel (4, 4) is therefore red only after a copy.
        const int first = offscreenWindow ? 8 : 0; // where the rectangle lands
        EXPECT_TRUE(red(first, first));
        EXPECT_TRUE(red(first + 15, first + 15));
        EXPECT_FALSE(red(first + 16, first + 16));
        EXPECT_EQ(red(4, 4), !offscreenWindow);
        Bind(m_Device->GetBackBufferColorSurface(), m_Device->GetBackBufferDepthSurface());
        m_Device->DestroyRenderSurface(target);
    }
    // Cleared before the framebuffer is deleted, so the device is not left with a name that no
    // longer exists.
    gDefaultFBOGL = 0;
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    glDeleteFramebuffersEXT(1, &fbo);
    glDeleteRenderbuffersEXT(1, &buffer);
}
} // namespace
