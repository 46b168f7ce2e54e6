// IMGUIButtons: 100 and 1,000 labelled buttons ("Button 0", "Button 1", ...) drawn by one native
// GUI script through IMGUI::GUIButton, a Layout and a Repaint event per frame through the GUI
// manager with no graphics device (the drawing itself is skipped; IDs, event filtering, state
// selection, the text layout cache and content placement run), beside Dear ImGui's ImGui::Button
// with the same labels from NewFrame to Render, with no renderer back end. Both sides place the
// buttons ten a row, all inside the screen.
#include "Benchmarks/Foundation/BenchmarkSupport.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/IMGUIUtils.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Utilities/MemoryPool.h"

#include <benchmark/benchmark.h>
#if ORVEX_HAVE_DEAR_IMGUI
#include <imgui.h>
#endif

#include <memory>
#include <string>
#include <vector>

void InstallMeshClass();
void InstallFontClass();
void InstallShaderClasses();

namespace
{
using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;

std::string Label(int i)
{
    return "Button " + std::to_string(i);
}

// A script whose GUI pass is a column of labelled buttons.
class ButtonsScript : public VudiDoverezor
{
  public:
    ButtonsScript(int count, GUIStyle& style)
        : VudiDoverezor(kMemBaseObject, kObjectCreationNormal)
        , m_Style(style)
        , m_Contents((size_t)count)
    {
        SetUseGUILayout(false);
        for (int i = 0; i < count; ++i)
            m_Contents[(size_t)i].m_Text.InitFromCharPointer(Label(i).c_str());
        GetGUIManager().AddGUIScript(GetGUINode());
    }
    bool DoGUI(int, int) override
    {
        GUIState& state = GetGUIState();
        InputEvent& event = *state.m_CurrentEvent;
        state.m_ClipState.BeginOnGUI(event);
        state.BeginOnGUI(*GetObjectGUIState());
        int clicked = 0;
        for (size_t i = 0; i < m_Contents.size(); ++i)
        {
            const Rectf rect((float)(i % 10) * 120.0f, (float)(i / 10) * 24.0f, 110.0f, 20.0f);
            clicked += IMGUI::GUIButton(state, rect, m_Contents[i], m_Style) ? 1 : 0;
        }
        benchmark::DoNotOptimize(clicked);
        state.EndOnGUI();
        state.m_ClipState.EndOnGUI(event);
        return event.type == InputEvent::kUsed;
    }

  private:
    GUIStyle& m_Style;
    std::vector<GUIContent> m_Contents;
};

// Every printable glyph advances 8 and covers 8 x 13 below the pen; lines 16 apart.
Font& NewFixedFont()
{
    Font& font = *static_cast<Font*>(Object::Produce(Font::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
    font.Reset();
    font.SetFontSize(13);
    font.SetLineSpacing(16.0f);
    for (unsigned code = 32; code < 127; ++code)
    {
        CharacterInfo info;
        info.index = code;
        info.vert = Rectf(0.0f, 0.0f, 8.0f, -13.0f);
        info.uv = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
        info.width = 8.0f;
        font.GetCharacterRects().push_back(info);
    }
    font.CacheRects();
    return font;
}

void SetUpEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    BaseObjectManager::StaticInitialize();
    InstallMeshClass();
    InstallShaderClasses();
    InstallTexture2DClass();
    InstallFontClass();
    RegisterAllClasses();
    Object::InitializeAllClasses();
    ManagerContextInitializeClasses();
    Object::CallInitializeClass();
    InitializeTextRenderingModule();
    InitGUIEventManager();
    MemoryPool::StaticInitialize();
}

void BM_IMGUIButtonsOrvex(benchmark::State& state)
{
    SetUpEngine();
    InitGUIManager();
    {
        GUIStyle style;
        style.m_Font = PPtr<Object>(NewFixedFont().GetInstanceID());
        style.m_Alignment = 4;
        style.m_Padding.m_Left = style.m_Padding.m_Right = 6;
        style.m_Padding.m_Top = style.m_Padding.m_Bottom = 3;
        ButtonsScript script((int)state.range(0), style);
        InputEvent layout, repaint;
        layout.type = InputEvent::kLayout;
        repaint.type = InputEvent::kRepaint;
        layout.mousePosition = repaint.mousePosition = Vector2f(5.0f, 5.0f);
        for (auto _ : state)
        {
            InputEvent event = layout;
            GetGUIManager().DoGUIEvent(event, false);
            event = repaint;
            GetGUIManager().DoGUIEvent(event, false);
        }
    }
    CleanupGUIManager();
}

#if ORVEX_HAVE_DEAR_IMGUI
void BM_IMGUIButtonsDearImGui(benchmark::State& state)
{
    const int count = (int)state.range(0);
    std::vector<std::string> labels;
    for (int i = 0; i < count; ++i)
        labels.push_back(Label(i));
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280.0f, 2400.0f);
    io.IniFilename = nullptr;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.MousePos = ImVec2(5.0f, 5.0f);
    for (auto _ : state)
    {
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("Buttons");
        int clicked = 0;
        // Ten a row, as our side places them, so that every button is on screen and drawn.
        for (int i = 0; i < count; ++i)
        {
            if (i % 10 != 0)
                ImGui::SameLine();
            clicked += ImGui::Button(labels[(size_t)i].c_str()) ? 1 : 0;
        }
        benchmark::DoNotOptimize(clicked);
        ImGui::End();
        ImGui::Render();
        benchmark::DoNotOptimize(ImGui::GetDrawData());
    }
    ImGui::DestroyContext(context);
}
#endif
} // namespace

// The two counts are two subjects each ("@100", "@1000"), so that the runner keeps them apart.
BENCHMARK(BM_IMGUIButtonsOrvex)->Name("IMGUIButtons/Orvex@100")->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IMGUIButtonsOrvex)->Name("IMGUIButtons/Orvex@1000")->Arg(1000)->Unit(benchmark::kMicrosecond);
#if ORVEX_HAVE_DEAR_IMGUI
BENCHMARK(BM_IMGUIButtonsDearImGui)->Name("IMGUIButtons/DearImGui@100")->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IMGUIButtonsDearImGui)->Name("IMGUIButtons/DearImGui@1000")->Arg(1000)->Unit(benchmark::kMicrosecond);
#endif
