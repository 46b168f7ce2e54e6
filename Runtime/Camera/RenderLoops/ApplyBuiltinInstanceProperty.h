#pragma once

// Per-object built-in constants: written into the device's built-in values and, under the
// built-in's name, into a property block that goes to the device before the next draw.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"

class GfxDevice;

class ApplyBuiltinInstanceProperty
{
  public:
    ApplyBuiltinInstanceProperty();
    // Binds the applier to a device.
    void Init(GfxDevice& device);
    bool HasProperties() const { return m_HasProperties; }
    // Sends the block with SetMaterialProperties and empties it.
    void PerformFlushMaterialProperties();
    // A built-in vector by its table name.
    void SetBuiltinVector(const char* name, int& cachedIndex, const Vector4f& value);
    void SetBuiltinTexture(const char* name, TextureDimension dimension, TextureID texture);

    GfxDevice& GetDevice() const { return *m_Device; }

  private:
    MaterialPropertyBlock m_Block;
    BuiltinShaderParamValues* m_Values;
    GfxDevice* m_Device;
    bool m_HasProperties;
};
