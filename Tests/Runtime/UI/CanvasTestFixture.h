#pragma once

// Canvases drawn over the OpenGL device: the GUI fixture's scene with the UI module's classes
// registered, its default shader compiled, and small builders of canvases and quads.

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/RectTransform/RectTransform.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/UIModule.h"
#include "Runtime/UI/UIShaders.h"
#include "Tests/Runtime/Camera/RenderLayers/GUIElementsGLFixture.h"
#include "Tests/Runtime/Graphics/ModeTakingScreenManager.h"

class CanvasGLTest : public GUIElementsGLTest
{
  protected:
    void SetUp() override
    {
        InstallUIModule();
        GUIElementsGLTest::SetUp();
    }
    Orvex::Material& NewUIMaterial()
    {
        if (m_UIShader == nullptr)
        {
            m_UIShader = &Produce<Shader>();
            m_UIShader->SetScript(kUIDefaultShaderText);
        }
        return *Orvex::Material::CreateMaterial(*m_UIShader, 0);
    }
    static Transform& TransformOf(Orvex::Component& component)
    {
        return *component.GetGameObject().QueryComponentTransform();
    }
    // A canvas on a game object of its own, under parent when given.
    static UI::Canvas& NewCanvas(const char* name, Transform* parent = nullptr)
    {
        Orvex::GameObject& go = CreateGameObject(name, "RectTransform", "Canvas", nullptr);
        if (parent != nullptr)
            static_cast<Transform&>(go.GetComponentAtIndex(0)).SetParent(parent, kParentKeepLocalValues);
        return static_cast<UI::Canvas&>(go.GetComponentAtIndex(1));
    }
    // A canvas renderer on a game object of its own under parent.
    static UI::CanvasRenderer& NewElement(const char* name, Transform& parent)
    {
        Orvex::GameObject& go = CreateGameObject(name, "RectTransform", "CanvasRenderer", nullptr);
        static_cast<Transform&>(go.GetComponentAtIndex(0)).SetParent(&parent, kParentKeepLocalValues);
        return static_cast<UI::CanvasRenderer&>(go.GetComponentAtIndex(1));
    }
    // Four vertices of one colour over (x0, y0)-(x1, y1), uv over the whole texture.
    static std::vector<UI::UIVertex> Quad(float x0, float y0, float x1, float y1, ColorRGBA32 colour)
    {
        std::vector<UI::UIVertex> quad(4);
        const float xs[4] = {x0, x0, x1, x1}, ys[4] = {y0, y1, y1, y0};
        for (int i = 0; i < 4; ++i)
        {
            quad[i] = UI::UIVertex();
            quad[i].position = Vector3f(xs[i], ys[i], 0.0f);
            quad[i].color = colour;
            quad[i].uv0 = Vector2f(xs[i] == x0 ? 0.0f : 1.0f, ys[i] == y0 ? 0.0f : 1.0f);
        }
        return quad;
    }
    static void SetQuad(UI::CanvasRenderer& renderer, float x0, float y0, float x1, float y1,
                        ColorRGBA32 colour)
    {
        const std::vector<UI::UIVertex> quad = Quad(x0, y0, x1, y1, colour);
        renderer.SetVertices(quad.data(), 4);
    }

    Shader* m_UIShader = nullptr;
};

// The same with a screen manager whose resolution the tests set; the window rect is given back
// as it was, for the tests that follow.
class CanvasScreenTest : public CanvasGLTest
{
  protected:
    void SetUp() override
    {
        CanvasGLTest::SetUp();
        InitModeTakingScreenManager();
        m_WindowRect = GetRenderManager().GetWindowRect();
    }
    void TearDown() override
    {
        GetRenderManager().SetWindowRect(m_WindowRect);
        CanvasGLTest::TearDown();
        ReleaseScreenManager();
    }
    Rectf m_WindowRect;
    static void SetScreen(int width, int height)
    {
        GetScreenManager().SetResolutionImmediate(width, height, false, 0);
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, (float)width, (float)height));
    }
};
