#include "Runtime/Graphics/Texture.h"

#include "Runtime/GfxDevice/GfxDevice.h"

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
{
}

Texture::~Texture() {}

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(Texture, "Texture")
