#include "Runtime/Graphics/Texture.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/TexEnv.h"

namespace
{
// Textures are made on any thread, with or without a device, so the ID comes straight from the
// device's class-wide counter (what CreateTextureID hands out) rather than through the device.
TextureID NewTextureID()
{
    return TextureID((UInt32)(GfxDevice::ms_TextureIDGenerator.fetch_add(1) + 1));
}
} // namespace

Texture::Texture(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode)
    , m_TexID(NewTextureID())
    , m_UsageMode(kTexUsageNone)
    , m_ColorSpace(kTexColorSpaceLinear)
    , m_UVScaleX(1.0f)
    , m_UVScaleY(1.0f)
    , m_TexelSizeX(1.0f)
    , m_TexelSizeY(1.0f)
    , m_MipBias(0.0f)
    , m_TexEnvUsers(kMemDynamicArray)
{
}

Texture::~Texture()
{
    // Normally empty by now (MainThreadCleanup); a slot must never keep a link to a dead texture.
    ClearTexEnvUsers();
}

void Texture::MainThreadCleanup()
{
    ClearTexEnvUsers();
    Super::MainThreadCleanup();
}

void Texture::AddTexEnvUser(Glintwork::TexEnv* texEnv)
{
    texEnv->SetTextureUser(this, (UInt32)m_TexEnvUsers.size());
    m_TexEnvUsers.push_back(texEnv);
}

void Texture::RemoveTexEnvUser(Glintwork::TexEnv* texEnv, unsigned long index)
{
    if (index >= m_TexEnvUsers.size() || m_TexEnvUsers[index] != texEnv)
        return;
    Glintwork::TexEnv* last = m_TexEnvUsers.back();
    m_TexEnvUsers[index] = last;
    last->SetTextureUser(this, (UInt32)index);
    m_TexEnvUsers.pop_back();
    texEnv->SetTextureUser(nullptr, 0);
}

void Texture::ClearTexEnvUsers()
{
    for (Glintwork::TexEnv* user : m_TexEnvUsers)
        user->SetTextureUser(nullptr, 0);
    m_TexEnvUsers.clear_dealloc();
}

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(Texture, "Texture")
