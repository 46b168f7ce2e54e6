#pragma once

// The base of every texture: a named asset with a device texture ID of its own, handed out when
// the texture is made and never reused.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Texture, NamedObject, 27)
    Texture(MemLabelId label, ObjectCreationMode mode);
    ~Texture() override;

    TextureID GetTextureID() const { return m_TexID; }

  private:
    TextureID m_TexID;
};
