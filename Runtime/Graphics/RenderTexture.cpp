#include "Runtime/Graphics/RenderTexture.h"

#include "Runtime/GfxDevice/GfxDevice.h"

#include <map>

namespace
{
// Main thread.
std::map<int, RenderTexture*>& Registry()
{
    static std::map<int, RenderTexture*> s_Registry;
    return s_Registry;
}
RenderTexture* s_Active = nullptr;
} // namespace

RenderTexture::RenderTexture(int instanceID)
    : m_InstanceID(instanceID)
{
    if (instanceID != 0)
        Registry()[instanceID] = this;
}

RenderTexture::~RenderTexture()
{
    auto found = Registry().find(m_InstanceID);
    if (found != Registry().end() && found->second == this)
        Registry().erase(found);
    if (s_Active == this)
        s_Active = nullptr;
}

RenderTexture* RenderTexture::FindFromInstanceID(int instanceID)
{
    auto found = Registry().find(instanceID);
    return found != Registry().end() ? found->second : nullptr;
}

void RenderTexture::SetActive(RenderTexture* texture, const GfxRenderTargetSetup& setup, UInt32 flags)
{
    s_Active = texture;
    GetGfxDevice().SetRenderTargets(setup);
}

void RenderTexture::SetActive(RenderTexture* texture, int mipLevel, CubemapFace face, UInt32 flags)
{
    GfxDevice& device = GetGfxDevice();
    GfxRenderTargetSetup setup;
    if (texture != nullptr)
    {
        setup.color[0] = texture->m_ColorHandle;
        setup.depth = texture->m_DepthHandle;
    }
    else
    {
        setup.color[0] = device.GetBackBufferColorSurface();
        setup.depth = device.GetBackBufferDepthSurface();
    }
    setup.mipLevel = mipLevel;
    setup.cubemapFace = face;
    SetActive(texture, setup, flags);
}

RenderTexture* RenderTexture::GetActive()
{
    return s_Active;
}
