/*
 * Drives the screen manager's blit texture and blit material on a real OpenGL device and checks
 * the result by reading pixels back. The fixture installs the shader resources before it makes the
 * manager, and a test that draws also builds an off-screen framebuffer that stands in for the
 * window. Control then runs from the manager's size, through SetBlitMaterial, to a full-screen
 * quad drawn with the channels that call returned. The manager, the resources and the framebuffer
 * are shared through the fixture and are taken down manager first, while the device still exists.
 */
#include "Runtime/Graphics/ScreenManager.h"

#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/LowerResBlitTexture.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"
#include "Tests/Runtime/Graphics/BlitShaderResources.h"

#include <GL/glew.h>

#include <vector>

namespace
{
// The screen manager's blit texture and material over the OpenGL device, with the built-in blit
// shader in the resources.
class ScreenManagerBlitGLTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        CameraSceneGLTest::SetUp();
        m_Resources.Install();
        // Made after the base set-up and the shader resources, so the device and the built-in
        // shader are there before a test asks for the blit material.
        m_Screen = new ScreenManager;
    }
    void TearDown() override
    {
        // Goes first, since the manager destroys its blit texture when it ends and that needs the
        // object system and the device. A test that has already deleted the manager leaves null
        // here, which delete accepts.
        delete m_Screen;
        // Stays 0 in tests that never call MakeScreenTarget, so they skip the GL clean-up.
        if (m_Framebuffer != 0)
        {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            glDeleteFramebuffersEXT(1, &m_Framebuffer);
            glDeleteRenderbuffersEXT(1, &m_Colour);
            glDeleteRenderbuffersEXT(1, &m_Depth);
            // Back to the window's own framebuffer; otherwise the device would go on using a name
            // that has just been deleted.
            gDefaultFBOGL = 0;
        }
        m_Resources.Uninstall();
        CameraSceneGLTest::TearDown();
    }
    // A width x height colour and depth buffer that the device takes for the screen.
    void MakeScreenTarget(int width, int height)
    {
        glGenRenderbuffersEXT(1, &m_Colour);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_Colour);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
        glGenRenderbuffersEXT(1, &m_Depth);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_Depth);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH24_STENCIL8_EXT, width, height);
        glGenFramebuffersEXT(1, &m_Framebuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_Framebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                     m_Colour);
        // Only the depth part is attached, so this target has no stencil buffer although the
        // storage format has room for one.
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                     m_Depth);
        // A failed ASSERT leaves this helper but not the calling test. The names are already in
        // the members by then, so TearDown still frees them.
        ASSERT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE_EXT, glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
        gDefaultFBOGL = m_Framebuffer;
    }

    BlitShaderResources m_Resources;
    ScreenManager* m_Screen = nullptr;
    GLuint m_Framebuffer = 0, m_Colour = 0, m_Depth = 0;
};

TEST_F(ScreenManagerBlitGLTest, TheBlitTextureIsMadeOnceHiddenAndHoldsNoPixels)
{
    // Asked before GetBlitTexture, because that call makes the texture on first use;
    // HasBlitTexture only looks.
    ASSERT_FALSE(m_Screen->HasBlitTexture());
    LowerResBlitTexture* texture = m_Screen->GetBlitTexture();
    ASSERT_NE(nullptr, texture);
    EXPECT_TRUE(m_Screen->HasBlitTexture());
    EXPECT_EQ(texture, m_Screen->GetBlitTexture());
    EXPECT_LT(texture->GetInstanceID(), 0);
    EXPECT_EQ(texture, Object::IDToPointer(texture->GetInstanceID()));
    EXPECT_EQ(61, texture->GetHideFlags());
    EXPECT_TRUE(texture->GetTextureID().IsValid());
    EXPECT_EQ(kTexDim2D, texture->GetDimension());
    EXPECT_FALSE(texture->ExtractImage(nullptr, 0));
    EXPECT_FALSE(texture->HasMipMap());
    EXPECT_EQ(1, texture->CountMipmaps());
    EXPECT_EQ(0, texture->GetRuntimeMemorySize());

    // Destroyed behind the manager's back (the engine's clean-up): a new one is made, and the
    // manager's own end destroys nothing twice.
    const int first = texture->GetInstanceID();
    DestroySingleObject(texture);
    EXPECT_FALSE(m_Screen->HasBlitTexture());
    LowerResBlitTexture* second = m_Screen->GetBlitTexture();
    // Compares IDs and not addresses, since the allocator may hand the freed memory to the second
    // texture.
    EXPECT_NE(first, second->GetInstanceID());
    const int secondID = second->GetInstanceID();
    delete m_Screen;
    // Cleared so that TearDown does not delete the manager a second time.
    m_Screen = nullptr;
    EXPECT_EQ(nullptr, Object::IDToPointer(secondID));
}

TEST_F(ScreenManagerBlitGLTest, AReducedImageFillsTheScreenThroughTheBlitMaterial)
{
    m_Screen->SetupScreenManagerEditor(320.0f, 240.0f);
    LowerResBlitTexture& texture = *m_Screen->GetBlitTexture();
    // The off-screen image, as the platform makes it under the blit texture's identity.
    std::vector<unsigned char> pixels(320 * 240 * 4);
    // One flat opaque colour, so that filtering between texels while the image grows from 320 x
    // 240 to 640 x 480 cannot change a value, and the screen can be compared exactly.
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        pixels[i] = 40;
        pixels[i + 1] = 120;
        pixels[i + 2] = 200;
        pixels[i + 3] = 255;
    }
    // Fetches the GL name that belongs to the engine's texture ID, so the pixels land in the
    // texture that the blit material will sample.
    glBindTexture(GL_TEXTURE_2D, TextureIdMapGL_QueryOrCreate(texture.GetTextureID()));
    // Only level 0 is uploaded. GL's default minifying filter reads mipmaps and would leave the
    // texture incomplete, so a filter without them is set.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 320, 240, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    MakeScreenTarget(640, 480);

    // A depth test and blending left by the frame must not reach the copy.
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(RectT<int>(0, 0, 640, 480));
    // Clears the colour to 0 with alpha 0, so a pixel the quad misses fails the comparison below,
    // on alpha alone if nothing else.
    device.Clear(7, ColorRGBAf(0, 0, 0, 0), 0.0f, 0);
    GfxDepthState depth = {};
    // No depth from 0 to 1 is less than 0, so if this state reached the copy, nothing would be
    // drawn.
    depth.depthFunc = 2; // less, against a cleared depth of 0
    device.SetDepthState(device.CreateDepthState(depth));
    GfxBlendState keep = {};
    keep.renderTargetWriteMask = 15;
    // Zero times the source plus one times the destination leaves the target as it was, so leaked
    // blending would also show as a screen of cleared pixels.
    keep.srcBlend = keep.srcBlendAlpha = 0; // zero
    keep.dstBlend = keep.dstBlendAlpha = 1; // one
    keep.alphaTest = 8;
    device.SetBlendState(device.CreateBlendState(keep), 0.0f);
    CaptureErrors();
    const ChannelAssigns* channels = m_Screen->SetBlitMaterial();
    // The streamed message is evaluated only when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(s_Errors.empty()) << s_Errors.front();
    EXPECT_EQ(320, texture.GetDataWidth());
    EXPECT_EQ(240, texture.GetDataHeight());
    EXPECT_FLOAT_EQ(1.0f / 320.0f, texture.GetTexelSizeX());
    EXPECT_FLOAT_EQ(1.0f / 240.0f, texture.GetTexelSizeY());

    // What the present step hands the device's present, drawn as the platform's blit draws.
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, true, device);
    device.SetViewport(RectT<int>(0, 0, 640, 480));
    // Takes the channels that SetBlitMaterial returned, so the vertex data fits the shader that
    // call made current.
    GraphicsHelper::DrawQuad(device, channels, false, 1.0f, 1.0f);
    const std::vector<unsigned char> screen = gltest::ReadPixels(640, 480);
    // Counts bad pixels and reports once; a check on each of the 307200 pixels would flood the log
    // on failure.
    int wrong = 0;
    for (size_t i = 0; i < screen.size(); i += 4)
        wrong += screen[i] != 40 || screen[i + 1] != 120 || screen[i + 2] != 200 || screen[i + 3] != 255;
    EXPECT_EQ(0, wrong) << "first pixel " << (int)screen[0] << " " << (int)screen[1] << " " << (int)screen[2];

    // The material: the built-in shader, the blit texture as "_MainTex", hidden like the texture.
    std::vector<Object*> materials;
    Object::FindObjectsOfType(Orvex::Material::GetClassIDStatic(), &materials);
    // Exactly one material may exist, which also makes the index and the cast on the next line
    // valid.
    ASSERT_EQ(1u, materials.size());
    Orvex::Material& material = *static_cast<Orvex::Material*>(materials[0]);
    EXPECT_EQ(61, material.GetHideFlags());
    EXPECT_EQ("Hidden/BlitCopy", std::string(material.GetShader()->GetName()));
    Glintwork::FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    EXPECT_EQ(&texture, material.GetTexture(mainTex));

    // A later mode only resizes: the same texture and material.
    m_Screen->SetupScreenManagerEditor(800.0f, 600.0f);
    m_Screen->SetBlitMaterial();
    EXPECT_EQ(&texture, m_Screen->GetBlitTexture());
    EXPECT_EQ(800, texture.GetDataWidth());
    EXPECT_FLOAT_EQ(1.0f / 600.0f, texture.GetTexelSizeY());
    // Emptied so that the second count cannot include what the first search found. A material made
    // anew for the new size would bring it to 2.
    materials.clear();
    Object::FindObjectsOfType(Orvex::Material::GetClassIDStatic(), &materials);
    EXPECT_EQ(1u, materials.size());
}

TEST_F(ScreenManagerBlitGLTest, AMissingBlitShaderIsReportedOnceAndDrawsNothing)
{
    m_Resources.RemoveBlitShader();
    CaptureErrors();
    EXPECT_EQ(nullptr, m_Screen->SetBlitMaterial());
    // The second call fails like the first but adds no error, which the count of 1 below shows.
    EXPECT_EQ(nullptr, m_Screen->SetBlitMaterial());
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_EQ("The resource Internal-BlitCopy.shader could not be loaded from the resource file!",
              s_Errors[0]);
    // The texture does not depend on the shader: it is there even though no material could be
    // made.
    EXPECT_TRUE(m_Screen->HasBlitTexture());
}
} // namespace
