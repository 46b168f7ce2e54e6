#pragma once

// The texture, shader and device layers' answers to the scripts' 2D texture, render texture,
// material pass and immediate-mode GL calls. The bindings sit in the scripting host, below those
// layers, which fill these at engine start; an empty slot does nothing and answers false or null.

#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/Types.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

struct GraphicsBindingHooks
{
    // A new 2D texture, reset and initialised with one image; null, and nothing kept, when the
    // parameters are refused. The binding connects the wrapper and wakes it.
    Object* (*createTexture2D)(int width, int height, int format, bool mipmap, bool linear);
    // Both null for an object that is no 2D texture.
    bool (*isTexture2DReadable)(Object* texture);
    void (*applyTexture2D)(Object* texture, bool updateMipmaps, bool makeNoLongerReadable);
    // False once a downloaded texture without permission was used.
    bool (*isScreenReadAllowed)();
    void (*readPixels)(Object* texture, const Rectf& source, int destX, int destY, bool recalculateMipMaps);
    bool (*encodeToPNG)(Object* texture, dynamic_array<UInt8>& bytes);
    // A texture's data size; false for an object that is no texture.
    bool (*getTextureSize)(Object* texture, int& width, int& height);
    // A 2D texture's format; 0 for an object that is no 2D texture.
    int (*getTexture2DFormat)(Object* texture);

    // A new render texture, reset. The binding connects the wrapper and wakes it.
    Object* (*createRenderTexture)();
    void (*setRenderTextureWidth)(Object* texture, int width);
    void (*setRenderTextureHeight)(Object* texture, int height);
    void (*setRenderTextureDepthFormat)(Object* texture, int depthFormat);
    void (*setRenderTextureColorFormat)(Object* texture, int format);
    Object* (*getActiveRenderTexture)();
    // Null: the back buffer.
    void (*setActiveRenderTexture)(Object* texture);

    // Makes the pass current for GL drawing; false when it cannot be used.
    bool (*setMaterialPass)(Object* material, int pass);

    // GL: the primitive is the device's; the binding maps the script's mode.
    void (*immediateBegin)(int primitive);
    void (*immediateEnd)();
    void (*immediateVertex)(float x, float y, float z);
    void (*immediateTexCoordAll)(float x, float y, float z);
    void (*loadOrtho)();
};
inline GraphicsBindingHooks g_GraphicsBindingHooks = {};
