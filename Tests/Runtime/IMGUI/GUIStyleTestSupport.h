#pragma once

// What the style, control and window tests share: the registered classes with textures, a GUI
// state with its current event, and a text module of fixed metrics (each character 10 pixels
// wide, a line 20 high, wrapped at whole characters) that records what it was asked.

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Interfaces/ITextRendering.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <algorithm>
#include <cmath>

class FixedMetricText : public TextRendering::ITextRendering
{
  public:
    struct Generator
    {
        int length = 0;
        float wrap = 0.0f;
        int fontSize = 0;
        int fontStyle = 0;
    };

    TextRendering::TextMeshGenerator* TMGenGet(const UTF16String& text, TextRendering::Font*, TextAnchor,
                                               TextAlignment, float wordWrapWidth, float, float, bool, bool,
                                               ColorRGBA32, int fontSize, int fontStyle) const override
    {
        m_Last.length = text.length;
        m_Last.wrap = wordWrapWidth;
        m_Last.fontSize = fontSize;
        m_Last.fontStyle = fontStyle;
        ++m_Calls;
        return reinterpret_cast<TextRendering::TextMeshGenerator*>(&m_Last);
    }
    Vector2f TMGenGetCursorPosition(TextRendering::TextMeshGenerator*, RectT<float> rect, int index) const override
    {
        return Vector2f(rect.x + 10.0f * index, rect.y);
    }
    int TMGenGetCursorIndexAtPosition(TextRendering::TextMeshGenerator*, RectT<float> rect,
                                      Vector2f position) const override
    {
        return (int)((position.x - rect.x) / 10.0f);
    }
    RectT<float> TMGenGetRect(TextRendering::TextMeshGenerator* generator) const override
    {
        const Generator& g = *reinterpret_cast<Generator*>(generator);
        const float width = 10.0f * g.length;
        if (g.wrap > 0.0f && width > g.wrap)
        {
            const int perLine = std::max(1, (int)(g.wrap / 10.0f));
            const int lines = (g.length + perLine - 1) / perLine;
            return RectT<float>(0.0f, 0.0f, 10.0f * perLine, 20.0f * lines);
        }
        return RectT<float>(0.0f, 0.0f, width, g.length > 0 ? 20.0f : 0.0f);
    }
    Vector2f TMGenGetTextOffset(TextRendering::TextMeshGenerator*, RectT<float> rect) const override
    {
        return Vector2f(rect.x, rect.y);
    }
    Mesh* TMGenGetMesh(TextRendering::TextMeshGenerator*) const override { return nullptr; }
    Texture* FontGetTexture(TextRendering::Font*) const override { return nullptr; }
    float FontGetLineSpacing(TextRendering::Font*) const override { return 20.0f; }
    int FontGetFontSize(TextRendering::Font*) const override { return 16; }
    void TMGenFlush() const override {}
    int FontGetNumCharactersThatFitWithinWidth(TextRendering::Font*, const UTF16String& text, float width, int,
                                               unsigned) const override
    {
        return std::min(text.length, (int)(width / 10.0f));
    }

    mutable Generator m_Last;
    mutable int m_Calls = 0;
};

class GUIStyleTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        InstallTexture2DClass();
        RegisteredClassesTest::SetUp();
        // Kept for the rest of the process, as the other GUI tests find it.
        BuiltinResourceManager::StaticInitialize();
        InitGUIState();
        m_State = &GetGUIState();
        m_State->m_CurrentEvent->type = InputEvent::kRepaint;
        m_State->m_CurrentEvent->mousePosition = Vector2f(-100.0f, -100.0f);
    }
    void TearDown() override
    {
        TextRendering::SetITextRendering(nullptr);
        CleanupGUIState();
        RegisteredClassesTest::TearDown();
    }
    void UseFixedMetricText() { TextRendering::SetITextRendering(&m_Text); }
    static Texture2D& NewTexture(int width, int height)
    {
        Texture2D& texture = *static_cast<Texture2D*>(ProduceNew(Texture2D::GetClassIDStatic()));
        texture.Reset();
        texture.InitTexture(width, height, kTexFormatRGBA32, 0, 1, 0);
        return texture;
    }
    static void SetBackground(GUIStyleState& state, Texture2D& texture)
    {
        state.m_Background = PPtr<Object>(texture.GetInstanceID());
    }
    static GUIContent Text(const char* text)
    {
        GUIContent content;
        content.m_Text.InitFromCharPointer(text);
        return content;
    }

    GUIState* m_State = nullptr;
    FixedMetricText m_Text;
};
