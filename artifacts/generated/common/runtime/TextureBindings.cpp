// The texture module's internal calls: making 2D textures, reading the screen back into them,
// uploading and encoding them; making render textures and choosing the active one.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/GraphicsBindingHooks.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include <cstring>

namespace
{
const GraphicsBindingHooks& TextureHooks()
{
    return g_GraphicsBindingHooks;
}

// The instance: a missing or destroyed one raises.
Object* Self(MonoObject* self)
{
    Object* object =
        self != nullptr ? static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(self)) : nullptr;
    if (object == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    return object;
}

// Pixels are reachable from scripts only while the texture is readable.
Object* ReadableSelf(MonoObject* self)
{
    Object* texture = Self(self);
    if (TextureHooks().isTexture2DReadable == nullptr || !TextureHooks().isTexture2DReadable(texture))
        Scripting::RaiseMonoException(
            "Texture '%s' is not readable, the texture memory can not be accessed from "
            "scripts. You can make the texture readable in the Texture Import Settings.",
            texture->GetName());
    return texture;
}

// Wakes an object a managed constructor made, once its wrapper is connected.
void ConnectAndAwake(MonoObject* self, Object* object)
{
    Scripting::ConnectScriptingWrapperToObject(self, object);
    object->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}

void Texture2D_CUSTOM_Internal_Create(MonoObject* self, int width, int height, int format, bool mipmap,
                                      bool linear, void* nativeTexture)
{
    // Wrapping a native texture is not offered by this device layer.
    Object* texture = TextureHooks().createTexture2D != nullptr && nativeTexture == nullptr
                          ? TextureHooks().createTexture2D(width, height, format, mipmap, linear)
                          : nullptr;
    if (texture == nullptr)
        Scripting::RaiseMonoException("Failed to create texture because of invalid parameters.");
    ConnectAndAwake(self, texture);
}

void Texture2D_CUSTOM_Apply(MonoObject* self, bool updateMipmaps, bool makeNoLongerReadable)
{
    Object* texture = ReadableSelf(self);
    if (TextureHooks().applyTexture2D != nullptr)
        TextureHooks().applyTexture2D(texture, updateMipmaps, makeNoLongerReadable);
}

void Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels(MonoObject* self, const Rectf& source, int destX, int destY,
                                               bool recalculateMipMaps)
{
    Object* texture = ReadableSelf(self);
    if (TextureHooks().isScreenReadAllowed != nullptr && !TextureHooks().isScreenReadAllowed())
        Scripting::RaiseSecurityException(
            "Reading from the screen is not allowed when you have used a downloaded "
            "texture without proper crossdomain.xml authorization");
    if (TextureHooks().readPixels != nullptr)
        TextureHooks().readPixels(texture, source, destX, destY, recalculateMipMaps);
}

MonoArray* Texture2D_CUSTOM_EncodeToPNG(MonoObject* self)
{
    Object* texture = ReadableSelf(self);
    dynamic_array<UInt8> bytes(kMemDynamicArray);
    if (TextureHooks().encodeToPNG == nullptr || !TextureHooks().encodeToPNG(texture, bytes))
        return nullptr;
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().byte, 1, bytes.size());
    if (array != nullptr && !bytes.empty())
        memcpy(scripting_array_element_ptr(array, 0, 1), bytes.data(), bytes.size());
    return array;
}

int Texture_Get_Custom_PropWidth(MonoObject* self)
{
    int width = 0, height = 0;
    Object* texture = Self(self);
    if (TextureHooks().getTextureSize != nullptr)
        TextureHooks().getTextureSize(texture, width, height);
    return width;
}

int Texture_Get_Custom_PropHeight(MonoObject* self)
{
    int width = 0, height = 0;
    Object* texture = Self(self);
    if (TextureHooks().getTextureSize != nullptr)
        TextureHooks().getTextureSize(texture, width, height);
    return height;
}

int Texture2D_Get_Custom_PropFormat(MonoObject* self)
{
    Object* texture = Self(self);
    return TextureHooks().getTexture2DFormat != nullptr ? TextureHooks().getTexture2DFormat(texture) : 0;
}

void RenderTexture_CUSTOM_Internal_CreateRenderTexture(MonoObject* self)
{
    Object* texture = TextureHooks().createRenderTexture != nullptr ? TextureHooks().createRenderTexture() : nullptr;
    if (texture == nullptr)
        Scripting::RaiseNullExceptionObject(self);
    ConnectAndAwake(self, texture);
}

void RenderTexture_CUSTOM_Internal_SetWidth(MonoObject* self, int width)
{
    Object* texture = Self(self);
    if (TextureHooks().setRenderTextureWidth != nullptr)
        TextureHooks().setRenderTextureWidth(texture, width);
}

void RenderTexture_CUSTOM_Internal_SetHeight(MonoObject* self, int height)
{
    Object* texture = Self(self);
    if (TextureHooks().setRenderTextureHeight != nullptr)
        TextureHooks().setRenderTextureHeight(texture, height);
}

// Bits as scripts ask for them: none, 16, or 24 with stencil.
void RenderTexture_Set_Custom_PropDepth(MonoObject* self, int bits)
{
    Object* texture = Self(self);
    if (TextureHooks().setRenderTextureDepthFormat != nullptr)
        TextureHooks().setRenderTextureDepthFormat(texture, bits <= 0 ? 0 : (bits <= 16 ? 1 : 2));
}

void RenderTexture_Set_Custom_PropFormat(MonoObject* self, int format)
{
    Object* texture = Self(self);
    if (TextureHooks().setRenderTextureColorFormat != nullptr)
        TextureHooks().setRenderTextureColorFormat(texture, format);
}

MonoObject* RenderTexture_Get_Custom_PropActive()
{
    return TextureHooks().getActiveRenderTexture != nullptr
               ? Scripting::ScriptingWrapperFor(TextureHooks().getActiveRenderTexture())
               : nullptr;
}

// A missing or destroyed texture makes the back buffer active.
void RenderTexture_Set_Custom_PropActive(MonoObject* texture)
{
    if (TextureHooks().setActiveRenderTexture != nullptr)
        TextureHooks().setActiveRenderTexture(
            texture != nullptr ? static_cast<Object*>(Scripting::GetCachedPtrFromScriptingWrapper(texture))
                               : nullptr);
}
} // namespace

void ExportTextureBindings()
{
    // Only part of the module is built: it still reports itself among the stand-ins.
    RunStandInBindingRegistrar("ExportTextureBindings");
    RegisterInternalCall("OrvexEngine.Texture2D::Internal_Create",
                         (const void*)&Texture2D_CUSTOM_Internal_Create);
    RegisterInternalCall("OrvexEngine.Texture2D::Apply", (const void*)&Texture2D_CUSTOM_Apply);
    RegisterInternalCall("OrvexEngine.Texture2D::INTERNAL_CALL_ReadPixels",
                         (const void*)&Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels);
    RegisterInternalCall("OrvexEngine.Texture2D::EncodeToPNG", (const void*)&Texture2D_CUSTOM_EncodeToPNG);
    RegisterInternalCall("OrvexEngine.Texture::get_width", (const void*)&Texture_Get_Custom_PropWidth);
    RegisterInternalCall("OrvexEngine.Texture::get_height", (const void*)&Texture_Get_Custom_PropHeight);
    RegisterInternalCall("OrvexEngine.Texture2D::get_format", (const void*)&Texture2D_Get_Custom_PropFormat);
    RegisterInternalCall("OrvexEngine.RenderTexture::Internal_CreateRenderTexture",
                         (const void*)&RenderTexture_CUSTOM_Internal_CreateRenderTexture);
    RegisterInternalCall("OrvexEngine.RenderTexture::Internal_SetWidth",
                         (const void*)&RenderTexture_CUSTOM_Internal_SetWidth);
    RegisterInternalCall("OrvexEngine.RenderTexture::Internal_SetHeight",
                         (const void*)&RenderTexture_CUSTOM_Internal_SetHeight);
    RegisterInternalCall("OrvexEngine.RenderTexture::set_depth",
                         (const void*)&RenderTexture_Set_Custom_PropDepth);
    RegisterInternalCall("OrvexEngine.RenderTexture::set_format",
                         (const void*)&RenderTexture_Set_Custom_PropFormat);
    RegisterInternalCall("OrvexEngine.RenderTexture::get_active",
                         (const void*)&RenderTexture_Get_Custom_PropActive);
    RegisterInternalCall("OrvexEngine.RenderTexture::set_active",
                         (const void*)&RenderTexture_Set_Custom_PropActive);
}
