#include "Runtime/Graphics/Texture2D.h"

#include "Runtime/Graphics/Image.h"

#include <map>
#include <mutex>

namespace
{
// Guards s_Live and s_NextInstanceID; textures are made and destroyed on any thread.
std::mutex s_LiveLock;
std::map<int, Texture2D*> s_Live;
// Instance IDs of code-made objects are positive and never reused.
int s_NextInstanceID = 0;
} // namespace

Texture2D::Texture2D(int width, int height, TextureID textureID)
    : m_Width(width > 0 ? width : 0)
    , m_Height(height > 0 ? height : 0)
    , m_TextureID(textureID)
    , m_Pixels(kMemTexture)
{
    m_Pixels.resize_initialized((size_t)m_Width * m_Height * 4, 0);
    std::lock_guard<std::mutex> guard(s_LiveLock);
    m_InstanceID = s_NextInstanceID += 2;
    s_Live[m_InstanceID] = this;
}

Texture2D::~Texture2D()
{
    std::lock_guard<std::mutex> guard(s_LiveLock);
    s_Live.erase(m_InstanceID);
}

bool Texture2D::ExtractImage(ImageReference* image, int mipLevel) const
{
    if (mipLevel != 0 || image->GetWidth() != m_Width || image->GetHeight() != m_Height)
        return false;
    return BlitImage(m_Pixels.data(), m_Width * 4, kTexFormatRGBA32, image->GetImageData(),
                     image->GetRowBytes(), image->GetFormat(), m_Width, m_Height);
}

Texture2D* Texture2D::FindLive(int instanceID)
{
    std::lock_guard<std::mutex> guard(s_LiveLock);
    std::map<int, Texture2D*>::const_iterator it = s_Live.find(instanceID);
    return it != s_Live.end() ? it->second : nullptr;
}

namespace builtintex
{
Texture2D* GetBlackTexture()
{
    // Made once and kept: cursors and materials hold on to it for the life of the process.
    static Texture2D* s_Black = new Texture2D(4, 4, TextureID(0x7FFFFFF0u));
    return s_Black;
}
} // namespace builtintex
