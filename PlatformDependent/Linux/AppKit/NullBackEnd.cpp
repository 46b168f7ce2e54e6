/*
 * Runs an application without a window system. A wait either delivers the queued closures or moves
 * the fake clock, never both, and a sheet stays pending until it is answered. Windows are appended
 * to a deque and never removed, so the pointers handed out stay valid as long as the back end
 * lives.
 */
#include "PlatformDependent/Linux/AppKit/NullBackEnd.h"

bool NullBackEnd::Wait(double deadline, NSApplication& application)
{
    ++m_Waits;
    if (!m_Pending.empty())
    {
        std::deque<std::function<void(NSApplication&)>> pending;
        // Swapping first leaves anything injected during delivery for the next wait and keeps the
        // loop off a changing queue.
        pending.swap(m_Pending);
        for (const std::function<void(NSApplication&)>& deliver : pending)
            deliver(application);
        return true;
    }
    // Nothing will ever arrive without a deadline.
    if (deadline < 0.0)
        return false;
    // The clock never runs backwards: at 5.0, a deadline of 3.0 returns true with the time still
    // 5.0.
    if (deadline > m_Now)
        m_Now = deadline;
    return true;
}

NSWindow* NullBackEnd::CreateWindow(int width, int height, const std::string&)
{
    m_Windows.emplace_back();
    NSWindow& window = m_Windows.back();
    window.contentView.frame.width = width;
    window.contentView.frame.height = height;
    window.contentView.window = &window;
    // Handles start at 1, since 0 marks a closed window.
    window.nativeHandle = m_Windows.size();
    return &window;
}

void NullBackEnd::CloseWindow(NSWindow* window)
{
    // The record stays (windows live in a deque); it only stops being shown.
    if (window != nullptr)
    {
        window->nativeHandle = 0;
        ++m_ClosedWindows;
    }
}

void NullBackEnd::BeginAlertSheet(NSWindow& window, const std::string& title,
                                  const std::string& defaultButton, const std::string& otherButton,
                                  SheetHandler handler, void* context)
{
    m_Sheet = Sheet{&window, title, defaultButton, otherButton, handler, context};
    window.hasAttachedSheet = true;
}

void NullBackEnd::AnswerSheet(int returnCode)
{
    Sheet sheet = m_Sheet;
    // Cleared before the handler is called, so a sheet the handler opens is not wiped.
    m_Sheet = Sheet();
    if (sheet.window == nullptr)
        return;
    sheet.window->hasAttachedSheet = false;
    if (sheet.handler)
        sheet.handler(sheet.context, returnCode);
}
