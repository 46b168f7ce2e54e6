/*
 * Lets GUI drawing tests run on the real device and read back exact pixels. Set-up registers the
 * GUI classes, brings up the camera scene and then installs a persistent manager that serves the
 * built-in shaders from source text. A test then makes its target once, creates textures and
 * elements through the static helpers, draws, and compares pixels by colour. Teardown releases the
 * target while the scene fixture is still up and takes the resources away last.
 */
#pragma once

// Screen-space GUI elements drawn over the OpenGL device: the camera scene fixture with the GUI
// classes registered, the built-in "Internal-GUITexture.shader" among the resources, and a
// colour target of any size that the device takes for the screen.

#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/BuiltinShaderSources.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"
#include "Tests/Runtime/Misc/ResourceTestFiles.h"

#include <GL/glew.h>

// Stands in as the persistent manager: the base makes the object for an ID by the class recorded
// for it, and this class gives shaders their text.
class GUIShaderResources : public ResourceTestFiles
{
  public:
    void Install()
    {
        // This object becomes the persistent manager before the built-in resources are set up, and
        // the IDs are asked for only after the resources have been initialised.
        SetPersistentManager(this);
        BuiltinResourceManager::StaticInitialize();
        InitializeAllResources();
        const int shader = Shader::GetClassIDStatic();
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        m_GUIShaderID = resources.GetResourceInstanceID(shader, "Internal-GUITexture.shader");
        classes[m_GUIShaderID] = shader;
        classes[resources.GetResourceInstanceID(shader, "Internal-ErrorShader.shader")] = shader;
    }
    void Uninstall()
    {
        BuiltinResourceManager::StaticDestroy();
        SetPersistentManager(nullptr);
    }
    // Any shader other than the GUI one gets the error shader's text. A null from the base, or an
    // object of another class, is passed on untouched.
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

class GUIElementsGLTest : public CameraSceneGLTest
{
  protected:
    void SetUp() override
    {
        // The classes go in ahead of the base set-up and the resources after it.
        InstallTexture2DClass();
        InstallGUILayerClasses();
        CameraSceneGLTest::SetUp();
        m_Resources.Install();
    }
    void TearDown() override
    {
        // Zero means that the test made no target. Otherwise the device's default goes back to 0
        // as well, so nothing later binds the deleted framebuffer.
        if (m_Framebuffer != 0)
        {
            glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
            glDeleteFramebuffersEXT(1, &m_Framebuffer);
            glDeleteRenderbuffersEXT(1, &m_Colour);
            gDefaultFBOGL = 0;
        }
        CameraSceneGLTest::TearDown();
        // Last, so that the persistent manager remains in place while the scene is torn down.
        m_Resources.Uninstall();
    }
    // A width x height colour buffer cleared to black, the viewport over it, the window that size.
    void MakeTarget(int width, int height)
    {
        // Call this once per test: one pair of names is kept, and teardown deletes that pair.
        glGenRenderbuffersEXT(1, &m_Colour);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_Colour);
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, width, height);
        glGenFramebuffersEXT(1, &m_Framebuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_Framebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                     m_Colour);
        ASSERT_EQ((GLenum)GL_FRAMEBUFFER_COMPLETE_EXT, glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT));
        // The device binds this framebuffer wherever it would bind the screen, so drawing that
        // returns to the default target still lands here.
        gDefaultFBOGL = m_Framebuffer;
        GetGfxDevice().SetViewport(RectT<int>(0, 0, width, height));
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, (float)width, (float)height));
        m_Width = width;
        m_Height = height;
    }
    // A point-filtered, clamped RGBA texture of one colour, or of fill(x, y) per texel.
    template <class Fill> static Texture2D& NewTexture(int width, int height, Fill fill)
    {
        Texture2D& texture = Produce<Texture2D>();
        texture.Reset();
        texture.InitTexture(width, height, kTexFormatRGBA32, 0, 1, 0);
        // With nearest filtering and clamping a pixel shows one texel's exact colour, with no
        // blending across texels or around the edges.
        texture.GetSettings().m_FilterMode = kTexFilterNearest;
        texture.GetSettings().m_WrapMode = kTexWrapClamp;
        UInt8* pixels = texture.GetRawImageData();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const ColorRGBA32 c = fill(x, y);
                // Rows are packed without padding, four bytes a texel: (1, 2) in a texture 4 wide
                // starts at byte (2 * 4 + 1) * 4 = 36. Row 0 is v 0, the bottom.
                UInt8* p = pixels + ((size_t)y * width + x) * 4;
                p[0] = c.r;
                p[1] = c.g;
                p[2] = c.b;
                p[3] = c.a;
            }
        texture.Apply(false, false);
        return texture;
    }
    // A ColorRGBA32 argument matches both overloads equally well, and the non-template one wins;
    // the lambda sends the call on to the template.
    static Texture2D& NewTexture(int width, int height, ColorRGBA32 colour)
    {
        return NewTexture(width, height, [colour](int, int) { return colour; });
    }
    // RGBA of the current framebuffer at (x, y) from the bottom.
    std::vector<unsigned char> Pixel(int x, int y)
    {
        std::vector<unsigned char> out(4);
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        // Alpha is dropped so that the result compares equal to RGB(), which has three values.
        out.resize(3);
        return out;
    }
    static std::vector<unsigned char> RGB(int r, int g, int b)
    {
        return {(unsigned char)r, (unsigned char)g, (unsigned char)b};
    }
    // A GUI texture element on a game object of its own at that transform.
    static GUITexture& NewGUITexture(const Vector3f& position, const Vector3f& scale, Texture* texture,
                                     const Rectf& inset)
    {
        Orvex::GameObject& go = CreateGameObject("Element", "Transform", "GUITexture", nullptr);
        Transform& transform = static_cast<Transform&>(go.GetComponentAtIndex(0));
        transform.SetLocalPosition(position);
        transform.SetLocalScale(scale);
        GUITexture& element = static_cast<GUITexture&>(go.GetComponentAtIndex(1));
        element.SetPixelInset(inset);
        // Tints are doubled when drawn, so a half leaves the texture's colours as they are.
        element.SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
        element.SetTexture(texture);
        return element;
    }

    GUIShaderResources m_Resources;
    GLuint m_Framebuffer = 0, m_Colour = 0;
    int m_Width = 64, m_Height = 64;
};
