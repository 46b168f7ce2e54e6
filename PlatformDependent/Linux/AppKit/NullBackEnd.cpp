#include "PlatformDependent/Linux/AppKit/NullBackEnd.h"

bool NullBackEnd::Wait(double deadline, NSApplication& application)
{
    ++m_Waits;
    if (!m_Pending.empty())
    {
        std::deque<std::function<void(NSApplication&)>> pending;
        pending.swap(m_Pending);
        for (const std::function<void(NSApplication&)>& deliver : pending)
            deliver(application);
        return true;
    }
    // Nothing will ever arrive without a deadline.
    if (deadline < 0.0)
        return false;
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
    window.nativeHandle = m_Windows.size();
    return &window;
}
