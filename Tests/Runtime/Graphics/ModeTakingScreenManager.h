#pragma once

// A screen manager without a platform that takes every mode it is switched to, as a platform's
// manager does, and then calls the switch callback.

#include "Runtime/Graphics/ScreenManager.h"

class ModeTakingScreenManager : public ScreenManager
{
  public:
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int) override
    {
        m_Width = width;
        m_Height = height;
        m_IsFullscreen = fullscreen;
        if (m_SwitchResolutionCallback != nullptr)
            m_SwitchResolutionCallback();
        return true;
    }
    static ScreenManager* Create() { return new ModeTakingScreenManager; }
};

// InitScreenManager with this manager; later ones make the base again.
inline void InitModeTakingScreenManager()
{
    SetScreenManagerCreator(ModeTakingScreenManager::Create);
    InitScreenManager();
    SetScreenManagerCreator(nullptr);
}
