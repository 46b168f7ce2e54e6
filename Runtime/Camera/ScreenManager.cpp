/*
 * Holds a pending mode request until SetRequestedResolution turns it into a call to
 * SetResolutionImmediate, which records the mode and then runs the switch callback. A platform
 * subclass replaces behaviour through the virtual methods, which the base also calls on itself.
 * One global instance is made by InitScreenManager, so a creator must be set before that, and
 * GetScreenManager may be used only between Init and Release.
 */
#include "Runtime/Camera/ScreenManager.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>

namespace
{
ScreenManager* s_ScreenManager = nullptr;
ScreenManagerCreator s_Creator = nullptr;
} // namespace

ScreenManager::ScreenManager()
    : m_RequestedWidth(-1)
    , m_RequestedHeight(-1)
    , m_RequestedFullscreen(-1)
    , m_RequestedRefreshRate(-1)
    , m_DidSwitchResolutions(nullptr)
    , m_AllowCursorHide(true)
    , m_AllowCursorLock(true)
    , m_CursorInWindow(false)
    , m_IsFullscreen(false)
    , m_IsFocused(true)
    , m_Width(0)
    , m_Height(0)
{
}

ScreenManager::~ScreenManager() {}

void ScreenManager::RequestResolution(int width, int height, bool fullscreen, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullscreen = fullscreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::SetRequestedResolution()
{
    bool applied = false;
    if (m_RequestedWidth != -1 && m_RequestedHeight != -1)
    {
        const int width = m_RequestedWidth, height = m_RequestedHeight, refreshRate = m_RequestedRefreshRate;
        const bool fullscreen = m_RequestedFullscreen == 1;
        // The fields are cleared before the switch, so a request made inside the switch callback
        // is kept instead of being wiped. A full-screen flag set there is already picked up by the
        // second test below.
        m_RequestedWidth = m_RequestedHeight = m_RequestedFullscreen = m_RequestedRefreshRate = -1;
        SetResolutionImmediate(width, height, fullscreen, refreshRate);
        applied = true;
    }
    if (m_RequestedFullscreen != -1)
    {
        const bool fullscreen = m_RequestedFullscreen == 1;
        m_RequestedFullscreen = -1;
        if (fullscreen != IsFullScreen())
            SetResolutionImmediate(GetWidth(), GetHeight(), fullscreen, 0);
        applied = true;
    }
    return applied;
}

bool ScreenManager::SetResolutionImmediate(int width, int height, bool fullscreen, int)
{
    m_Width = width;
    m_Height = height;
    m_IsFullscreen = fullscreen;
    // The new size and flag are stored first, so a callback that asks for them reads the new mode.
    if (m_DidSwitchResolutions)
        m_DidSwitchResolutions();
    return true;
}

ScreenManager::Resolution ScreenManager::GetCurrentResolution() const
{
    return Resolution{m_Width, m_Height, 0};
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInWindow = inside;
    // Passing the current visibility back in lets an override reapply its cursor state for the new
    // inside flag.
    SetShowCursor(GetShowCursor());
}

ScreenManager::Resolutions ScreenManager::GetResolutions(int, bool) const
{
    return Resolutions();
}

void ScreenManager::SetAllowCursorLock(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetLockCursor(0);
}

void ScreenManager::SetIsFullScreenImmediate(bool fullscreen)
{
    if (fullscreen != IsFullScreen())
        SetResolutionImmediate(GetWidth(), GetHeight(), fullscreen, 0);
}

int ScreenManager::FindClosestResolution(const Resolutions& list, int width, int height)
{
    int best = -1;
    int bestDistance = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        // For a wanted 1000 x 700, the entry 1024 x 768 scores 24 + 68 = 92 and 800 x 600 scores
        // 200 + 100 = 300, so the first wins.
        const int distance = std::abs(list[i].width - width) + std::abs(list[i].height - height);
        if (best == -1 || distance < bestDistance)
        {
            best = (int)i;
            bestDistance = distance;
        }
    }
    return best;
}

void SetScreenManagerCreator(ScreenManagerCreator creator)
{
    s_Creator = creator;
}

void InitScreenManager()
{
    Assert(s_ScreenManager == nullptr);
    s_ScreenManager = s_Creator ? s_Creator() : new ScreenManager;
}

void ReleaseScreenManager()
{
    delete s_ScreenManager;
    // Clearing the pointer lets InitScreenManager pass its assert again.
    s_ScreenManager = nullptr;
}

ScreenManager& GetScreenManager()
{
    Assert(s_ScreenManager != nullptr);
    return *s_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}
