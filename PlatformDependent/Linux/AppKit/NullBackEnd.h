#pragma once

#include "PlatformDependent/Linux/AppKit/AppKit.h"

#include <deque>
#include <functional>

// The back end of the tests: a fake clock that moves only when the run loop waits (straight to
// its deadline) or when a test moves it, and events that tests inject. Each wait delivers what
// was injected; with nothing injected it advances the clock to the deadline.
class NullBackEnd : public AppKitBackEnd
{
  public:
    double Now() override { return m_Now; }
    bool Wait(double deadline, NSApplication& application) override;
    NSWindow* CreateWindow(int width, int height, const std::string& title) override;
    NSPoint MouseLocationInWindow(const NSWindow&) override { return m_MouseLocation; }
    void CloseWindow(NSWindow* window) override;
    void BeginAlertSheet(NSWindow& window, const std::string& title, const std::string& defaultButton,
                         const std::string& otherButton, SheetHandler handler, void* context) override;

    // The sheet shown now (empty title: none) and choosing one of its buttons.
    struct Sheet
    {
        NSWindow* window = nullptr;
        std::string title, defaultButton, otherButton;
        SheetHandler handler = nullptr;
        void* context = nullptr;
    };
    const Sheet& CurrentSheet() const { return m_Sheet; }
    void AnswerSheet(int returnCode);
    int m_ClosedWindows = 0;

    void Advance(double seconds) { m_Now += seconds; }
    // Delivered at the next wait, in order.
    void InjectEvent(const NSEvent& event)
    {
        m_Pending.push_back(
            [event](NSApplication& app)
            {
                NSEvent copy = event;
                app.PostEvent(copy);
            });
    }
    void InjectActivation(bool active)
    {
        m_Pending.push_back([active](NSApplication& app) { app.SetActive(active); });
    }
    void InjectTermination()
    {
        m_Pending.push_back([](NSApplication& app) { app.Terminate(); });
    }

    NSPoint m_MouseLocation; // top-left origin
    int m_Waits = 0;

  private:
    double m_Now = 0.0;
    std::deque<std::function<void(NSApplication&)>> m_Pending;
    std::deque<NSWindow> m_Windows;
    Sheet m_Sheet;
};
