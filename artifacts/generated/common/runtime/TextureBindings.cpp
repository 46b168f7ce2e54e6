// The texture module's internal calls: the common texture settings, 2D textures with their pixels,
// images and atlases, cube maps, volume and sparse textures, and render textures with the pool of
// temporaries and the active target. Pixel data is reachable only while the texture is readable.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Geometry/TextureAtlas.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/GraphicsScriptBindings.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/SparseTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/PropertyNameConversion.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// The most elements a managed array is made with here.
const SInt64 kMaxArrayElements = 0x7FFFFFFF;

// The 2D, cube and volume create calls share this text. They pass it as the argument of a "%s"
// format, not as the format itself, so a percent sign added to it later would do no harm. The
// sparse texture has its own message.
const char* const kCreateFailed = "Failed to create texture because of invalid parameters.";

// Pixels are reachable from scripts only while the texture is readable; the test comes before any
// change. Raises before the caller owns anything.
Texture2D& Readable(ReadOnlyScriptingObjectOfType<Texture2D> self)
{
    // GetReference is the test for a missing or destroyed object, so it runs before IsReadable
    // touches the texture. Callers get a reference and need no null check of their own.
    Texture2D& texture = self.GetReference();
    // Reading and writing entries both pass through here. Once a texture has been made unreadable,
    // for example by the cube map's Apply, later pixel calls on it end in this exception and not
    // in an access to the pixel memory.
    if (!texture.IsReadable())
        Scripting::RaiseMonoException(
            "Texture '%s' is not readable, the texture memory can not be accessed from scripts. You can make the "
            "texture readable in the Texture Import Settings.",
            texture.GetName());
    return texture;
}

// A side at a mip level; shifts outside 0..31 give 1.
int MipSide(int size, int mip, int minimum = 1)
{
    // Shifting an int by a negative count or by 32 and more is undefined in C++, so those levels
    // never reach the shift. They give the minimum, which is 1 unless the caller asks for more.
    if (mip < 0 || mip > 31)
        return minimum;
    // Examples: a side of 256 at level 3 is 32. A side of 4 at level 3 shifts to 0 and is lifted
    // to 1. With a minimum of 4, a side of 8 at level 2 shifts to 2 and is lifted to 4.
    return std::max(size >> mip, minimum);
}

// Wakes an object a managed constructor made, once its wrapper is connected.
void ConnectAndAwake(MonoObject* self, Object* object)
{
    // The create calls come here last, after the step that can refuse their parameters. A managed
    // object is therefore never connected to a native object that the failure branch has
    // destroyed.
    Scripting::ConnectScriptingWrapperToObject(self, object);
    object->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}

// First half of making a texture for a managed constructor: the object has memory, an instance ID
// and its reset values, but no wrapper, and it is not awake. The caller owns it from here and must
// either pass it to ConnectAndAwake or destroy it with DestroySingleObject.
template <class T> T* NewResetObject()
{
    // The object is constructed with the same memory label it is allocated under, so the two must
    // be changed together.
    T* object = ORVEX_NEW(T, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(object);
    object->Reset();
    return object;
}

// A new array of count value elements of the class, or null (logged) past the array limit.
MonoArray* NewValueArray(MonoClass* elementClass, int elementSize, SInt64 count, const char* call)
{
    // The test is made on the signed 64-bit count, before the cast to an unsigned size below,
    // where -1 would turn into an enormous length. GetPixels relies on this and passes -1 for a
    // negative side. Zero is allowed and asks for an empty array.
    if (count < 0 || count > kMaxArrayElements)
    {
        // The cast to long long makes the argument match %lld whatever type SInt64 is on the
        // platform. The failure is logged rather than raised, so callers must test the result for
        // null.
        ErrorString(Format("%s: %lld elements are more than an array holds", call, (long long)count));
        return nullptr;
    }
    return scripting_array_new(elementClass, elementSize, (uintptr_t)count);
}

// Copies the bytes into managed memory, so the native list can be released as soon as this
// returns.
MonoArray* NewByteArray(const dynamic_array<UInt8>& bytes)
{
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().byte, 1, bytes.size());
    // An empty list skips the copy, because an empty array has no element 0 to take the address
    // of. A failed allocation is passed on as null.
    if (array != nullptr && !bytes.empty())
        memcpy(scripting_array_element_ptr(array, 0, 1), bytes.data(), bytes.size());
    return array;
}

// Counts past the largest managed array are cut to it.
int ClampedLength(MonoArray* array)
{
    // The comparison is made at full pointer width and the cast comes last. The other way round, a
    // length above 2147483647 would be narrowed first and could come out negative.
    return (int)std::min<uintptr_t>(mono_array_length_safe(array), (uintptr_t)kMaxArrayElements);
}

// Bits are rounded up to the next format and capped at the largest one: 0 and negative numbers
// give none, 1 to 16 give the 16-bit format, and 17 and above give the 24-bit one. A script that
// asks for 32 gets 24 and reads 24 back.
DepthBufferFormat DepthFormatFromBits(int bits)
{
    return bits <= 0 ? kDepthFormatNone : (bits <= 16 ? kDepthFormat16 : kDepthFormat24);
}

// A script's floats may be anything: whole pixels within a range the reader's checks hold.
int WholePixels(float v)
{
    // This is two to the power of 30, which a float holds exactly and an int holds with room to
    // spare. Converting a float beyond the range of int is undefined in C++, so both ends are cut
    // before any cast.
    const float limit = 1073741824.0f;
    // The condition is written as a negation so that it catches NaN as well, since each comparison
    // with NaN is false. NaN then fails the inner test too and becomes 0, while minus infinity and
    // other low values become -1073741824.
    if (!(v > -limit))
        return v <= -limit ? -(int)limit : 0;
    // The cast drops the fraction toward zero: 12.9 gives 12 and -0.5 gives 0. Infinity and large
    // values give 1073741824.
    return v < limit ? (int)v : (int)limit;
}

// --- Texture

int Texture_Get_Custom_PropMasterTextureLimit()
{
    return Texture::GetMasterTextureLimit();
}
void Texture_Set_Custom_PropMasterTextureLimit(int limit)
{
    Texture::SetMasterTextureLimit(limit, true);
}
int Texture_Get_Custom_PropAnisotropicFiltering()
{
    return Texture::GetAnisoLimit();
}
// The script's mode and the native limit are the same integer. Neither direction translates it, so
// the managed values must keep the numbers that the native side uses.
void Texture_Set_Custom_PropAnisotropicFiltering(int mode)
{
    Texture::SetAnisoLimit(mode);
}
void Texture_CUSTOM_SetGlobalAnisotropicFilteringLimits(int forcedMin, int globalMax)
{
    Texture::SetGlobalAnisoLimits(forcedMin, globalMax);
}
// Reports the size of the texture's data. Render textures have size calls of their own further
// down, which read GetWidth and GetHeight instead.
int Texture_CUSTOM_Internal_GetWidth(ReadOnlyScriptingObjectOfType<Texture> self)
{
    return self->GetDataWidth();
}
int Texture_CUSTOM_Internal_GetHeight(ReadOnlyScriptingObjectOfType<Texture> self)
{
    return self->GetDataHeight();
}
int Texture_Get_Custom_PropFilterMode(ReadOnlyScriptingObjectOfType<Texture> self)
{
    return self->GetSettings().m_FilterMode;
}
// The sampling getters read the settings struct directly, but the setters go through the texture's
// own methods. Writing the struct here instead would bypass whatever else those methods do.
void Texture_Set_Custom_PropFilterMode(ReadOnlyScriptingObjectOfType<Texture> self, int mode)
{
    self->SetFilterMode(mode);
}
int Texture_Get_Custom_PropAnisoLevel(ReadOnlyScriptingObjectOfType<Texture> self)
{
    return self->GetSettings().m_Aniso;
}
void Texture_Set_Custom_PropAnisoLevel(ReadOnlyScriptingObjectOfType<Texture> self, int level)
{
    self->SetAnisoLevel(level);
}
int Texture_Get_Custom_PropWrapMode(ReadOnlyScriptingObjectOfType<Texture> self)
{
    return self->GetSettings().m_WrapMode;
}
void Texture_Set_Custom_PropWrapMode(ReadOnlyScriptingObjectOfType<Texture> self, int mode)
{
    self->SetWrapMode(mode);
}
float Texture_Get_Custom_PropMipMapBias(ReadOnlyScriptingObjectOfType<Texture> self)
{
    return self->GetSettings().m_MipBias;
}
void Texture_Set_Custom_PropMipMapBias(ReadOnlyScriptingObjectOfType<Texture> self, float bias)
{
    self->SetMipMapBias(bias);
}
// The two numbers are returned by value as one vector, and the managed declaration has to agree
// with that, because the table stores the function without its type.
Vector2f Texture_Get_Custom_PropTexelSize(ReadOnlyScriptingObjectOfType<Texture> self)
{
    Texture& texture = self.GetReference();
    return Vector2f(texture.GetTexelSizeX(), texture.GetTexelSizeY());
}
void* Texture_CUSTOM_GetNativeTexturePtr(ReadOnlyScriptingObjectOfType<Texture> self)
{
    return self->GetNativeTexturePtr();
}
// The ID is returned at pointer width, the same type in which the create and update calls take a
// native texture, so no part of a handle is lost on a 64-bit platform.
intptr_t Texture_CUSTOM_GetNativeTextureID(ReadOnlyScriptingObjectOfType<Texture> self)
{
    return self->GetNativeTextureID();
}

// --- Texture2D

int Texture2D_Get_Custom_PropMipmapCount(ReadOnlyScriptingObjectOfType<Texture2D> self)
{
    // This is the count MipLevelIsValid tests against, so the levels the 32-bit pixel calls accept
    // run from 0 to this value minus 1.
    return self->CountDataMipmaps();
}

// The 2D texture's own creation destroys the half-made object on failure.
void Texture2D_CUSTOM_Internal_Create(ScriptingObjectOfType<Texture2D> self, int width, int height, int format,
                                      bool mipmap, bool linear, intptr_t nativeTexture)
{
    // The native object is made first and stays unknown to the managed side until the last line.
    // In between, this function alone is responsible for it.
    Texture2D* texture = NewResetObject<Texture2D>();
    // The format arrives as a plain integer and is only cast here, so it is InitTexture that
    // accepts or refuses it, along with the size. The 1 after the mipmap flag is the number of
    // images, where a cube map passes 6.
    if (!texture->InitTexture(width, height, (TextureFormat)format, mipmap ? 1 : 0, 1, nativeTexture))
    {
        // The object must be destroyed before the exception is raised, because raising does not
        // come back to this function. Nothing else refers to the object yet, so after the raise it
        // could no longer be reached.
        DestroySingleObject(texture);
        Scripting::RaiseMonoException("%s", kCreateFailed);
    }
    // The colour space is stored once the texture has been accepted and before it is woken, so
    // AwakeFromLoad already finds the right value.
    texture->SetStoredColorSpace(linear ? kTexColorSpaceLinear : kTexColorSpaceSRGB);
    ConnectAndAwake(self.GetScriptingObject(), texture);
}

// Points the texture's existing ID at another native texture. This call changes neither the size,
// the format nor the pixel data held by the object, so the new native texture has to fit what the
// object already reports.
void Texture2D_CUSTOM_UpdateExternalTexture(ReadOnlyScriptingObjectOfType<Texture2D> self, intptr_t nativeTexture)
{
    Texture2D& texture = self.GetReference();
    GetGfxDevice().RegisterNativeTexture(texture.GetTextureID(), nativeTexture);
}

// A 2D texture without data reports ARGB32.
int Texture2D_Get_Custom_PropFormat(ReadOnlyScriptingObjectOfType<Texture2D> self)
{
    Texture2D& texture = self.GetReference();
    return texture.GetSharedTextureData() != nullptr ? (int)texture.GetTextureFormat() : (int)kTexFormatARGB32;
}

MonoObject* Texture2D_Get_Custom_PropWhiteTexture()
{
    return Scripting::ScriptingWrapperFor(builtintex::GetWhiteTexture());
}
MonoObject* Texture2D_Get_Custom_PropBlackTexture()
{
    return Scripting::ScriptingWrapperFor(builtintex::GetBlackTexture());
}

// The leading 0 passed on is the image index. A 2D texture has a single image, and the cube map
// entries use the same parameter for the face. The colour comes by reference, as the managed
// declaration passes it.
void Texture2D_CUSTOM_INTERNAL_CALL_SetPixel(ReadOnlyScriptingObjectOfType<Texture2D> self, int x, int y,
                                             const ColorRGBAf& color)
{
    Readable(self).SetPixel(0, x, y, color);
}
ColorRGBAf Texture2D_CUSTOM_GetPixel(ReadOnlyScriptingObjectOfType<Texture2D> self, int x, int y)
{
    return Readable(self).GetPixel(0, x, y);
}
ColorRGBAf Texture2D_CUSTOM_GetPixelBilinear(ReadOnlyScriptingObjectOfType<Texture2D> self, float u, float v)
{
    return Readable(self).GetPixelBilinear(0, u, v);
}
// Apart from the test for readability, this entry only hands on the region, the level and the
// length of the array, so that SetPixels has all of them together. The closing 0 is again the
// image index.
void Texture2D_CUSTOM_SetPixels(ReadOnlyScriptingObjectOfType<Texture2D> self, int x, int y, int width, int height,
                                MonoArray* colors, int miplevel)
{
    Readable(self).SetPixels(x, y, width, height, ClampedLength(colors), ScriptingArrayElements<ColorRGBAf>(colors), miplevel, 0);
}

// The 32-bit pixel calls log a bad level and change nothing.
bool MipLevelIsValid(Texture2D& texture, int miplevel, const char* message)
{
    // With 4 levels, 0 to 3 are accepted, while -1 and 4 are logged and refused.
    const int count = texture.CountDataMipmaps();
    if (miplevel >= 0 && miplevel < count)
        return true;
    // The message is used as a format and gets one integer, so each caller's text must contain
    // exactly one %d.
    ErrorString(Format(message, count));
    return false;
}

void Texture2D_CUSTOM_SetPixels32(ReadOnlyScriptingObjectOfType<Texture2D> self, MonoArray* colors, int miplevel)
{
    Texture2D& texture = Readable(self);
    // The two kinds of failure differ on purpose of the calls: an unreadable texture has already
    // raised in Readable, while a bad level is logged and the call returns normally, so the script
    // carries on.
    if (!MipLevelIsValid(texture, miplevel, "SetPixels32 failed: invalid miplevel, must be between 0 and %d"))
        return;
    texture.SetPixels32(miplevel, ScriptingArrayElements<ColorRGBA32>(colors), ClampedLength(colors));
}

// Decodes an image file held in memory into the texture. The result tells the script whether that
// worked.
bool Texture2D_CUSTOM_LoadImage(ReadOnlyScriptingObjectOfType<Texture2D> self, MonoArray* data)
{
    Texture2D& texture = self.GetReference();
    const TextureFormat format = texture.GetTextureFormat();
    // The loaded image is compressed again only when the texture has data and that data is in one
    // of the three DXT formats. In any other case, including a texture without data, the image is
    // stored uncompressed. The format read above counts for nothing unless the data test passes.
    const bool compressed = texture.GetSharedTextureData() != nullptr &&
                            (format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5);
    return LoadMemoryBufferIntoTexture(texture, ScriptingArrayElements<UInt8>(data), (size_t)ClampedLength(data),
                                       compressed ? kLoadImageDXTCompressDithered : kLoadImageUncompressed, false);
}

void Texture2D_CUSTOM_LoadRawTextureData(ReadOnlyScriptingObjectOfType<Texture2D> self, MonoArray* data)
{
    Texture2D& texture = Readable(self);
    const SharedTextureData* shared = texture.GetSharedTextureData();
    // The size is that of the whole data, all images together. Both factors are widened before the
    // multiplication, so the product is not computed in int. A texture without data needs 0 bytes.
    const size_t size = shared != nullptr ? (size_t)shared->GetImageSize() * (size_t)shared->GetImageCount() : 0;
    // Only too little data is an error. If the texture holds 1000 bytes, an array of 999 raises,
    // while one of 1200 is accepted and its last 200 bytes are ignored.
    if ((size_t)ClampedLength(data) < size)
        Scripting::RaiseMonoException("LoadRawTextureData: not enough data provided (will result in overread).");
    // Without data there is nothing to copy into, and the size test above cannot fail, so the call
    // ends here before any pointer is taken.
    if (size == 0)
        return;
    // The pixel data may be shared with another texture, and writing into it would change that one
    // too, so this texture gets its own copy first. The raw pointer must be fetched after this
    // step, as the copy can lie at another address.
    texture.UnshareTextureData();
    memcpy(texture.GetRawImageData(), ScriptingArrayElements<UInt8>(data), size);
}

MonoArray* Texture2D_CUSTOM_GetPixels(ReadOnlyScriptingObjectOfType<Texture2D> self, int x, int y, int width,
                                      int height, int miplevel)
{
    Texture2D& texture = Readable(self);
    // Either side being negative gives -1, which NewValueArray refuses. Without this test two
    // negative sides would pass, as -2 times -3 is 6. The product is taken in 64 bits: 65536 by
    // 65536 is 4294967296, which is logged and refused instead of wrapping to 0.
    const SInt64 count = width < 0 || height < 0 ? -1 : (SInt64)width * (SInt64)height;
    MonoArray* colors =
        NewValueArray(GetScriptingManager().GetCommonClasses().color, sizeof(ColorRGBAf), count, "GetPixels");
    // An empty region returns an empty array without touching the texture. A null array here has
    // already been logged or could not be allocated.
    if (colors != nullptr && count > 0)
        texture.GetPixels(x, y, width, height, miplevel, ScriptingArrayElements<ColorRGBAf>(colors), 0);
    return colors;
}

MonoArray* Texture2D_CUSTOM_GetPixels32(ReadOnlyScriptingObjectOfType<Texture2D> self, int miplevel)
{
    Texture2D& texture = Readable(self);
    if (!MipLevelIsValid(texture, miplevel, "GetPixels32 failed: invalid miplevel, must be between 0 and %d"))
        return nullptr;
    // Some formats store no level smaller than a minimum side, so the array must be sized with
    // that minimum. With a minimum of 4, an 8 by 8 texture at level 2 gives 4 by 4, which is 16
    // pixels, and not the 4 pixels that plain halving suggests.
    const int minimum = GetMinimumTextureMipSizeForFormat(texture.GetTextureFormat());
    // Casting the first factor makes the whole multiplication 64-bit, so a product beyond int
    // reaches the limit test in NewValueArray intact.
    const SInt64 count = (SInt64)MipSide(texture.GetDataHeight(), miplevel, minimum) *
                         MipSide(texture.GetDataWidth(), miplevel, minimum);
    MonoArray* colors =
        NewValueArray(GetScriptingManager().GetCommonClasses().color32, sizeof(ColorRGBA32), count, "GetPixels32");
    // The cast of the count to int loses nothing, because NewValueArray returns null for a count
    // above the largest int.
    if (colors != nullptr && count > 0)
        texture.GetPixels32(miplevel, ScriptingArrayElements<ColorRGBA32>(colors), (int)count);
    return colors;
}

// The second flag is what ends script access to the pixels, so a call that needs them has to come
// before an Apply that sets it.
void Texture2D_CUSTOM_Apply(ReadOnlyScriptingObjectOfType<Texture2D> self, bool updateMipmaps,
                            bool makeNoLongerReadable)
{
    Readable(self).Apply(updateMipmaps, makeNoLongerReadable);
}

// Here the script chooses the format and whether there are mip levels. The form with only width
// and height keeps what the texture has.
bool Texture2D_CUSTOM_Resize(ReadOnlyScriptingObjectOfType<Texture2D> self, int width, int height, int format,
                             bool hasMipMap)
{
    return self->ResizeWithFormat(width, height, (TextureFormat)format, hasMipMap ? 1 : 0);
}

bool Texture2D_CUSTOM_Internal_ResizeWH(ReadOnlyScriptingObjectOfType<Texture2D> self, int width, int height)
{
    // Keeps the current format and the presence of mip levels. A texture without data has no
    // format to keep and gets ARGB32, the same one its format property reports.
    Texture2D& texture = Readable(self);
    const TextureFormat format =
        texture.GetSharedTextureData() != nullptr ? texture.GetTextureFormat() : kTexFormatARGB32;
    return texture.ResizeWithFormat(width, height, format, texture.HasMipMap() ? 1 : 0);
}

void Texture2D_CUSTOM_INTERNAL_CALL_Compress(ReadOnlyScriptingObjectOfType<Texture2D> self, bool highQuality)
{
    self->Compress(highQuality);
}

// The packing's work: owns the pointer list, so the entry raises once it is gone.
MonoArray* PackTexturesWork(Texture2D* atlas, MonoArray* textures, int padding, int maximumAtlasSize,
                            bool makeNoLongerReadable)
{
    const int count = ClampedLength(textures);
    dynamic_array<Texture2D*> list(kMemTempAlloc);
    // The list has one slot for each element of the managed array and starts out null, so a slot
    // always holds either a texture or null.
    list.resize_initialized((size_t)count, nullptr);
    for (int i = 0; i < count; ++i)
    {
        // Reads the native pointer straight from the wrapper, so an element without a native
        // texture becomes null here and does not raise. The cast relies on the managed array being
        // declared to hold 2D textures.
        Texture2D* texture = static_cast<Texture2D*>(
            ScriptingWrapperCachedPtr(*Scripting::GetScriptingArrayObjectElementImpl(textures, i)));
        if (texture != nullptr && !texture->IsReadable())
        {
            // An unreadable texture does not stop the packing: it is logged and its slot becomes
            // null. The slot stays in the list because the rectangles are matched to the textures
            // by index, and closing the gap would shift all that follow.
            ErrorString("Texture atlas needs textures to have Readable flag set!");
            texture = nullptr;
        }
        list[(size_t)i] = texture;
    }
    // The rectangles are written directly into this managed array, one per input texture, so
    // rectangle 2 belongs to texture 2. If the packing fails, the array is dropped and left to the
    // garbage collector.
    MonoArray* rects = scripting_array_new(GetScriptingManager().GetCommonClasses().rect, sizeof(Rectf), count);
    // A null atlas is only reported as a null result here. Raising at this point would leave the
    // function while it still owns the list.
    if (atlas == nullptr || rects == nullptr)
        return nullptr;
    if (!PackTextureAtlasSimple(atlas, maximumAtlasSize, count, list.data(), ScriptingArrayElements<Rectf>(rects), padding, true,
                                makeNoLongerReadable))
        return nullptr;
    return rects;
}

MonoArray* Texture2D_CUSTOM_PackTextures(ReadOnlyScriptingObjectOfType<Texture2D> self, MonoArray* textures,
                                         int padding, int maximumAtlasSize, bool makeNoLongerReadable)
{
    // GetPtr is used in place of GetReference because it passes a missing atlas on as null, which
    // lets the work function finish and free its list first.
    MonoArray* rects = PackTexturesWork(self.GetPtr(), textures, padding, maximumAtlasSize, makeNoLongerReadable);
    // GetReference is called for its exception alone. The work function has returned by now, so
    // nothing native is left behind when it raises.
    if (self.IsNull())
        self.GetReference();
    return rects;
}

void Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels(ReadOnlyScriptingObjectOfType<Texture2D> self, const Rectf& source,
                                               int destX, int destY, bool recalculateMipMaps)
{
    Texture2D& texture = Readable(self);
    // This flag is static, one setting for all textures. It is tested before a pixel is read, and
    // after the test for readability, so an unreadable texture is reported first.
    if (!Texture2D::s_ScreenReadAllowed)
        Scripting::RaiseSecurityException(
            "Reading from the screen is not allowed when you have used a downloaded texture without proper "
            "crossdomain.xml authorization");
    // The rectangle comes from a script as floats and may hold anything: an x of 10.7 becomes 10,
    // NaN becomes 0 and a width of 1e12 becomes 1073741824. The device says whether its projection
    // is inverted, and that answer travels along with the region.
    texture.ReadPixels(0, WholePixels(source.x), WholePixels(source.y), WholePixels(source.width),
                       WholePixels(source.height), destX, destY, GetGfxDevice().GetInvertProjectionMatrix(),
                       recalculateMipMaps);
}

// Owns the encoded bytes for both file formats. The callers run Readable on the texture before
// entering, so that its exception is raised while this list does not exist yet. The quality is
// used for JPG only.
MonoArray* EncodeWork(Texture2D& texture, bool jpeg, int quality)
{
    dynamic_array<UInt8> bytes(kMemTextureCache);
    const bool encoded = jpeg ? texture.EncodeToJPG(bytes, quality) : texture.EncodeToPNG(bytes);
    // The bytes are copied into the managed array before the list is freed at the end of this
    // function. A failed encoding gives the script null and no exception.
    return encoded ? NewByteArray(bytes) : nullptr;
}

MonoArray* Texture2D_CUSTOM_EncodeToPNG(ReadOnlyScriptingObjectOfType<Texture2D> self)
{
    return EncodeWork(Readable(self), false, 0);
}

MonoArray* Texture2D_CUSTOM_EncodeToJPG(ReadOnlyScriptingObjectOfType<Texture2D> self, int quality)
{
    // The quality is held within 0 to 100, so -5 becomes 0 and 250 becomes 100.
    return EncodeWork(Readable(self), true, std::min(std::max(quality, 0), 100));
}

// --- Cubemap

void Cubemap_CUSTOM_INTERNAL_CALL_SetPixel(ReadOnlyScriptingObjectOfType<Cubemap> self, int face, int x, int y,
                                           const ColorRGBAf& color)
{
    // The same managed object is viewed as a 2D texture, which lets cube maps share Readable and
    // the pixel methods. The face takes the place of the image index, which is 0 for a plain 2D
    // texture.
    Readable(ReadOnlyScriptingObjectOfType<Texture2D>{self.m_Object}).SetPixel(face, x, y, color);
}
ColorRGBAf Cubemap_CUSTOM_GetPixel(ReadOnlyScriptingObjectOfType<Cubemap> self, int face, int x, int y)
{
    return Readable(ReadOnlyScriptingObjectOfType<Texture2D>{self.m_Object}).GetPixel(face, x, y);
}
MonoArray* Cubemap_CUSTOM_GetPixels(ReadOnlyScriptingObjectOfType<Cubemap> self, int face, int miplevel)
{
    Texture2D& texture = Readable(ReadOnlyScriptingObjectOfType<Texture2D>{self.m_Object});
    // The faces are square, so the width alone gives both sides. For a cube map of 256, level 3
    // has sides of 32, and the array holds 1024 colours for the one face.
    const int side = MipSide(texture.GetDataWidth(), miplevel);
    MonoArray* colors = scripting_array_new(GetScriptingManager().GetCommonClasses().color, sizeof(ColorRGBAf),
                                            (uintptr_t)side * (uintptr_t)side);
    // A null array means the allocation failed, and it is returned as it is. The face is passed
    // last, after the destination.
    if (colors != nullptr)
        texture.GetPixels(0, 0, side, side, miplevel, ScriptingArrayElements<ColorRGBAf>(colors), face);
    return colors;
}
void Cubemap_CUSTOM_SetPixels(ReadOnlyScriptingObjectOfType<Cubemap> self, MonoArray* colors, int face,
                              int miplevel)
{
    Texture2D& texture = Readable(ReadOnlyScriptingObjectOfType<Texture2D>{self.m_Object});
    // Works out the side just as GetPixels does, so an array read from one face and level fits
    // when it is written back to the same level.
    const int side = MipSide(texture.GetDataWidth(), miplevel);
    texture.SetPixels(0, 0, side, side, ClampedLength(colors), ScriptingArrayElements<ColorRGBAf>(colors), miplevel, face);
}
void Cubemap_CUSTOM_Apply(ReadOnlyScriptingObjectOfType<Cubemap> self, bool updateMipmaps, bool makeNoLongerReadable)
{
    Texture2D& texture = Readable(ReadOnlyScriptingObjectOfType<Texture2D>{self.m_Object});
    // Does by hand what the 2D texture's Apply does with its second flag. Both marks are set
    // before the upload below, so the upload already runs on a texture marked as unreadable.
    if (makeNoLongerReadable)
    {
        texture.SetIsReadable(false);
        texture.SetIsUnreloadable(true);
    }
    // The first branch brings the mip levels up to date with the image, while the second uploads
    // them as they stand, which suits a script that has filled the levels itself.
    if (updateMipmaps)
        texture.UpdateImageData();
    else
        texture.UpdateImageDataDontTouchMipmap();
}
int Cubemap_Get_Custom_PropFormat(ReadOnlyScriptingObjectOfType<Cubemap> self)
{
    // Falls back to ARGB32 when there is no data, as the 2D texture's format property does.
    Cubemap& cubemap = self.GetReference();
    return cubemap.GetSharedTextureData() != nullptr ? (int)cubemap.GetTextureFormat() : (int)kTexFormatARGB32;
}
// Unlike the original form, a refused cube map is destroyed, as a refused 2D texture is.
void Cubemap_CUSTOM_Internal_Create(ScriptingObjectOfType<Cubemap> self, int size, int format, bool mipmap)
{
    Cubemap* cubemap = NewResetObject<Cubemap>();
    // One size serves for both sides, as faces are square. The 6 is the number of images, one for
    // each face, and the final 0 says that no existing native texture is taken over.
    if (!cubemap->InitTexture(size, size, (TextureFormat)format, mipmap ? 1 : 0, 6, 0))
    {
        DestroySingleObject(cubemap);
        Scripting::RaiseMonoException("%s", kCreateFailed);
    }
    ConnectAndAwake(self.GetScriptingObject(), cubemap);
}
void Cubemap_CUSTOM_SmoothEdges(ReadOnlyScriptingObjectOfType<Cubemap> self, int width)
{
    self->FixupEdges(width);
}

// --- Texture3D

int Texture3D_Get_Custom_PropDepth(ReadOnlyScriptingObjectOfType<Texture3D> self)
{
    return self->GetDepth();
}
// Reads the whole volume at one level into a single array, with no region to choose.
MonoArray* Texture3D_CUSTOM_GetPixels(ReadOnlyScriptingObjectOfType<Texture3D> self, int miplevel)
{
    Texture3D& texture = self.GetReference();
    // The first cast keeps the product of all three sides in 64 bits. A volume of 64 by 64 by 64
    // at level 1 gives 32 cubed, 32768 colours. One of 2048 by 2048 by 2048 at level 0 would need
    // 8589934592, which is logged and answered with null.
    const SInt64 count = (SInt64)MipSide(texture.GetDataWidth(), miplevel) *
                         MipSide(texture.GetDataHeight(), miplevel) * MipSide(texture.GetDepth(), miplevel);
    MonoArray* colors = NewValueArray(GetScriptingManager().GetCommonClasses().color, sizeof(ColorRGBAf), count,
                                      "Texture3D.GetPixels");
    // No test for an empty count is needed here, because MipSide never returns less than 1 and so
    // the product is at least 1.
    if (colors != nullptr)
        texture.GetPixels(ScriptingArrayElements<ColorRGBAf>(colors), miplevel);
    return colors;
}
void Texture3D_CUSTOM_SetPixels(ReadOnlyScriptingObjectOfType<Texture3D> self, MonoArray* colors, int miplevel)
{
    // The length is given in colours, not in bytes, and goes along so that SetPixels can compare
    // it with the level.
    self->SetPixels(ClampedLength(colors), ScriptingArrayElements<ColorRGBAf>(colors), miplevel);
}
void Texture3D_CUSTOM_Apply(ReadOnlyScriptingObjectOfType<Texture3D> self, bool updateMipmaps)
{
    self->UpdateImageData(updateMipmaps);
}
int Texture3D_Get_Custom_PropFormat(ReadOnlyScriptingObjectOfType<Texture3D> self)
{
    return (int)self->GetTextureFormat();
}
// As the cube map: a refused volume is destroyed.
void Texture3D_CUSTOM_Internal_Create(ScriptingObjectOfType<Texture3D> self, int width, int height, int depth,
                                      int format, bool mipmap)
{
    Texture3D* texture = NewResetObject<Texture3D>();
    // The volume has its own InitTexture, which takes a depth and a plain flag for mip levels. It
    // has no place for an image count or a native texture.
    if (!texture->InitTexture(width, height, depth, (TextureFormat)format, mipmap))
    {
        DestroySingleObject(texture);
        Scripting::RaiseMonoException("%s", kCreateFailed);
    }
    ConnectAndAwake(self.GetScriptingObject(), texture);
}

// --- SparseTexture

int SparseTexture_Get_Custom_PropTileWidth(ReadOnlyScriptingObjectOfType<SparseTexture> self)
{
    return self->GetTileWidth();
}
int SparseTexture_Get_Custom_PropTileHeight(ReadOnlyScriptingObjectOfType<SparseTexture> self)
{
    return self->GetTileHeight();
}
bool SparseTexture_Get_Custom_PropIsCreated(ReadOnlyScriptingObjectOfType<SparseTexture> self)
{
    return self->IsCreated();
}
// Takes an explicit number of mip levels and the colour space as part of InitTexture, where the 2D
// texture takes a flag and stores its colour space afterwards.
void SparseTexture_CUSTOM_Internal_Create(ScriptingObjectOfType<SparseTexture> self, int width, int height,
                                          int format, int mipCount, bool linear)
{
    SparseTexture* texture = NewResetObject<SparseTexture>();
    if (!texture->InitTexture(width, height, (TextureFormat)format, mipCount, linear))
    {
        // Unlike the other textures, a refused sparse texture is woken before it is destroyed. It
        // has no managed wrapper at this point, so the script sees only the exception that
        // follows.
        texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        DestroySingleObject(texture);
        Scripting::RaiseMonoException("Failed to create sparse texture because of invalid parameters.");
    }
    ConnectAndAwake(self.GetScriptingObject(), texture);
}
void SparseTexture_CUSTOM_UpdateTile(ReadOnlyScriptingObjectOfType<SparseTexture> self, int x, int y, int mip,
                                     MonoArray* data)
{
    // The length counts 32-bit colours here, while the raw form below counts bytes. For a tile of
    // 128 by 128 colours that is 16384 here, and the raw length depends on the texture's format.
    self->UploadTileColor32(x, y, mip, ScriptingArrayElements<ColorRGBA32>(data), ClampedLength(data));
}
void SparseTexture_CUSTOM_UpdateTileRaw(ReadOnlyScriptingObjectOfType<SparseTexture> self, int x, int y, int mip,
                                        MonoArray* data)
{
    self->UploadTile(x, y, mip, ScriptingArrayElements<UInt8>(data), ClampedLength(data));
}
void SparseTexture_CUSTOM_UnloadTile(ReadOnlyScriptingObjectOfType<SparseTexture> self, int x, int y, int mip)
{
    // Unloading is an upload without data: a null pointer and a size of 0 for the tile.
    self->UploadTile(x, y, mip, nullptr, 0);
}

// --- RenderTexture

void RenderTexture_CUSTOM_Internal_CreateRenderTexture(ScriptingObjectOfType<RenderTexture> self)
{
    // There are no parameters to refuse, so there is no failure branch. The object starts with its
    // reset values, and size, formats and the rest arrive through the setters below. Nothing here
    // makes its surfaces, which is the work of Create.
    ConnectAndAwake(self.GetScriptingObject(), NewResetObject<RenderTexture>());
}
MonoObject* RenderTexture_CUSTOM_GetTemporary(int width, int height, int depthBuffer, int format, int readWrite,
                                              int antiAliasing)
{
    // Without graphics there is no manager, and no temporary texture.
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    // The depth arrives in bits and is rounded to a format, while the colour format and the
    // read/write mode are only cast. The texture comes from the manager's pool, and
    // ReleaseTemporary is the call that gives it back.
    return manager != nullptr ? Scripting::ScriptingWrapperFor(manager->GetTempBuffer(
                                    width, height, DepthFormatFromBits(depthBuffer), (RenderTextureFormat)format,
                                    2, (RenderTextureReadWrite)readWrite, antiAliasing))
                              : nullptr;
}
void RenderTexture_CUSTOM_ReleaseTemporary(ReadOnlyScriptingObjectOfType<RenderTexture> texture)
{
    // Without a manager no temporary was ever handed out, so there is nothing to give back. A
    // missing texture is passed on as a null pointer and does not raise in this entry.
    if (RenderBufferManager* manager = GetRenderBufferManagerPtr())
        manager->ReleaseTempBuffer(texture.GetPtr());
}
int RenderTexture_CUSTOM_Internal_GetWidth(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    return self->GetWidth();
}
void RenderTexture_CUSTOM_Internal_SetWidth(ReadOnlyScriptingObjectOfType<RenderTexture> self, int width)
{
    self->SetWidth(width);
}
int RenderTexture_CUSTOM_Internal_GetHeight(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    return self->GetHeight();
}
void RenderTexture_CUSTOM_Internal_SetHeight(ReadOnlyScriptingObjectOfType<RenderTexture> self, int height)
{
    self->SetHeight(height);
}
void RenderTexture_CUSTOM_Internal_SetSRGBReadWrite(ReadOnlyScriptingObjectOfType<RenderTexture> self, bool sRGB)
{
    self->SetSRGBReadWrite(sRGB);
}
// Bits per depth format.
const int kDepthFormatBits[] = {0, 16, 24};
int RenderTexture_Get_Custom_PropDepth(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    const int format = (int)self->GetDepthFormat();
    // The format's value is the index into the table, so the table must follow the order of the
    // formats. A value outside 0 to 2 reports 0 bits and does not read past the end.
    return format >= 0 && format < 3 ? kDepthFormatBits[format] : 0;
}
void RenderTexture_Set_Custom_PropDepth(ReadOnlyScriptingObjectOfType<RenderTexture> self, int bits)
{
    // Rounding happens on the way in, so the getter can return another number than was set: 8
    // reads back as 16, and 32 as 24.
    self->SetDepthFormat(DepthFormatFromBits(bits));
}
// Zero counts as a power of two.
bool RenderTexture_Get_Custom_PropIsPowerOfTwo(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    RenderTexture& texture = self.GetReference();
    // Subtracting 1 and masking clears the lowest set bit, so a power of two leaves 0: 256 and 255
    // share no bits, while 300 and 299 share 296. The sides are unsigned so that 0 minus 1 wraps
    // in a defined way, and 0 masked with anything stays 0.
    const unsigned width = (unsigned)texture.GetWidth(), height = (unsigned)texture.GetHeight();
    return (width & (width - 1)) == 0 && (height & (height - 1)) == 0;
}
void RenderTexture_Set_Custom_PropIsPowerOfTwo(ReadOnlyScriptingObjectOfType<RenderTexture> self, bool)
{
    // The value is ignored, since the getter works the answer out from the size. The call remains
    // so that a missing texture raises here as it does in the other setters.
    self.GetReference();
}
bool RenderTexture_Get_Custom_PropSRGB(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    return self->GetSRGBReadWrite();
}
int RenderTexture_Get_Custom_PropFormat(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    return (int)self->GetColorFormat();
}
void RenderTexture_Set_Custom_PropFormat(ReadOnlyScriptingObjectOfType<RenderTexture> self, int format)
{
    self->SetColorFormat((RenderTextureFormat)format);
}
bool RenderTexture_Get_Custom_PropUseMipMap(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    return self->GetMipMap();
}
void RenderTexture_Set_Custom_PropUseMipMap(ReadOnlyScriptingObjectOfType<RenderTexture> self, bool value)
{
    self->SetMipMap(value);
}
bool RenderTexture_Get_Custom_PropGenerateMips(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    return self->GetGenerateMips();
}
void RenderTexture_Set_Custom_PropGenerateMips(ReadOnlyScriptingObjectOfType<RenderTexture> self, bool value)
{
    self->SetGenerateMips(value);
}
bool RenderTexture_Get_Custom_PropIsCubemap(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    return self->GetDimension() == kTexDimCUBE;
}
void RenderTexture_Set_Custom_PropIsCubemap(ReadOnlyScriptingObjectOfType<RenderTexture> self, bool value)
{
    // The cube map and volume properties share one dimension, so they cannot both be true. Setting
    // false always gives a 2D texture, whatever it was before: after isVolume is set to true,
    // setting isCubemap to false ends the volume as well.
    self->SetDimension(value ? kTexDimCUBE : kTexDim2D);
}
bool RenderTexture_Get_Custom_PropIsVolume(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    return self->GetDimension() == kTexDim3D;
}
void RenderTexture_Set_Custom_PropIsVolume(ReadOnlyScriptingObjectOfType<RenderTexture> self, bool value)
{
    // Writes the same dimension as the cube map setter, so the last of the two to be set decides.
    self->SetDimension(value ? kTexDim3D : kTexDim2D);
}
int RenderTexture_Get_Custom_PropVolumeDepth(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    return self->GetVolumeDepth();
}
// Stores the depth only and leaves the dimension alone, so a script that wants a volume has to set
// isVolume as well.
void RenderTexture_Set_Custom_PropVolumeDepth(ReadOnlyScriptingObjectOfType<RenderTexture> self, int depth)
{
    self->SetVolumeDepth(depth);
}
int RenderTexture_Get_Custom_PropAntiAliasing(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    return self->GetAntiAliasing();
}
void RenderTexture_Set_Custom_PropAntiAliasing(ReadOnlyScriptingObjectOfType<RenderTexture> self, int samples)
{
    self->SetAntiAliasing(samples);
}
bool RenderTexture_Get_Custom_PropEnableRandomWrite(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    return self->GetEnableRandomWrite();
}
void RenderTexture_Set_Custom_PropEnableRandomWrite(ReadOnlyScriptingObjectOfType<RenderTexture> self, bool value)
{
    self->SetEnableRandomWrite(value);
}
bool RenderTexture_CUSTOM_INTERNAL_CALL_Create(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    // The result tells the script whether the surfaces exist. Fetching a colour or depth buffer
    // runs the same Create by itself, so a script need not call this first.
    return self->Create();
}
void RenderTexture_CUSTOM_INTERNAL_CALL_Release(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    self->Release();
}
bool RenderTexture_CUSTOM_INTERNAL_CALL_IsCreated(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    return self->IsCreated();
}
void RenderTexture_CUSTOM_INTERNAL_CALL_DiscardContents(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    self->DiscardContents();
}
void RenderTexture_CUSTOM_DiscardContents(ReadOnlyScriptingObjectOfType<RenderTexture> self, bool color, bool depth)
{
    // Colour and depth can be given up separately here, while the form above takes no choice.
    self->DiscardContents(color, depth);
}
void RenderTexture_CUSTOM_INTERNAL_CALL_MarkRestoreExpected(ReadOnlyScriptingObjectOfType<RenderTexture> self)
{
    self->MarkRestoreExpected();
}
// A missing texture gives (0, null) without raising; otherwise the surfaces are made when missing.
void RenderBufferOf(RenderTexture* texture, bool color, ScriptingRenderBuffer* buffer)
{
    // The struct belongs to the caller, so both fields are cleared before anything else. That way
    // the early return leaves defined values behind.
    buffer->m_RenderTextureInstanceID = 0;
    buffer->m_BufferPtr = nullptr;
    if (texture == nullptr)
        return;
    // The ID is stored before Create and does not depend on it.
    buffer->m_RenderTextureInstanceID = texture->GetInstanceID();
    // The surface handles below belong to created surfaces, so this must run before they are read.
    // Its result is not looked at.
    texture->Create();
    // The struct receives a bare pointer to the surface object and takes no ownership, so it is
    // meaningful only as long as the texture keeps that surface.
    buffer->m_BufferPtr =
        color ? texture->GetColorSurfaceHandle().object : texture->GetDepthSurfaceHandle().object;
}
void RenderTexture_CUSTOM_GetColorBuffer(ReadOnlyScriptingObjectOfType<RenderTexture> self,
                                         ScriptingRenderBuffer* buffer)
{
    // GetPtr is used rather than GetReference so that a missing texture reaches the helper as null
    // and gives the empty buffer, not an exception.
    RenderBufferOf(self.GetPtr(), true, buffer);
}
void RenderTexture_CUSTOM_GetDepthBuffer(ReadOnlyScriptingObjectOfType<RenderTexture> self,
                                         ScriptingRenderBuffer* buffer)
{
    RenderBufferOf(self.GetPtr(), false, buffer);
}
void RenderTexture_CUSTOM_SetGlobalShaderProperty(ReadOnlyScriptingObjectOfType<RenderTexture> self,
                                                  ICallString name)
{
    Glintwork::FastPropertyName property;
    // Shader properties are addressed by index, so the name is turned into one first. The texture
    // is then set for all shaders under that property, not for a single material.
    property.index = ScriptingStringToProperty(name);
    self->SetGlobalProperty(property);
}
MonoObject* RenderTexture_Get_Custom_PropActive()
{
    return Scripting::ScriptingWrapperFor(RenderTexture::GetActive());
}
// A missing or destroyed texture makes the back buffer active; without a device there is none.
void RenderTexture_Set_Custom_PropActive(ReadOnlyScriptingObjectOfType<RenderTexture> texture)
{
    // Changing the target needs a device, so without one the call is dropped silently and the
    // active texture stays as it was.
    if (!IsGfxDevice())
        return;
    RenderTexture::SetActive(texture.GetPtr(), 0, kCubeFaceUnknown, 0);
    // Whether writes are converted to sRGB depends on the target, so this follows each change of
    // target and must be given the same texture. Left out, the setting of the previous target
    // would still apply.
    RenderTexture::FindAndSetSRGBWrite(texture.GetPtr());
}
bool RenderTexture_Get_Custom_PropEnabled()
{
    return RenderTexture::IsEnabled();
}
void RenderTexture_Set_Custom_PropEnabled(bool enabled)
{
    RenderTexture::SetEnabled(enabled);
}
// Only a device with half-texel offsets tests the texture; the OpenGL device has none.
void RenderTexture_CUSTOM_Internal_GetTexelOffset(ReadOnlyScriptingObjectOfType<RenderTexture> texture,
                                                  Vector2f* offset)
{
    *offset = Vector2f(0.0f, 0.0f);
    // The offset is already zero at this point, so returning here gives the script a complete
    // answer without looking at the texture, even if it is missing.
    if (!gGraphicsCaps.needsHalfTexelOffsets)
        return;
    // From here on the texture is needed, so a missing one raises. The offset is half a texel on
    // each axis: a texel size of 0.01 gives 0.005.
    RenderTexture& rt = texture.GetReference();
    *offset = Vector2f(rt.GetTexelSizeX() * 0.5f, rt.GetTexelSizeY() * 0.5f);
}
bool RenderTexture_CUSTOM_SupportsStencil(ReadOnlyScriptingObjectOfType<RenderTexture> texture)
{
    // The pointer is passed without a test, so this entry itself does not raise for a missing
    // texture.
    return RenderTextureSupportsStencil(texture.GetPtr());
}

// The names the managed side declares, each with namespace, class and method. An entry is matched
// to its function by position alone: the name in row 5 belongs to the function in row 5 of the
// next table. A call has to be added, moved or removed in both tables at the same place. The null
// at the end closes the list.
const char* const s_TextureBindings_IcallNames[] = {
    "OrvexEngine.Texture::get_masterTextureLimit",
    "OrvexEngine.Texture::set_masterTextureLimit",
    "OrvexEngine.Texture::get_anisotropicFiltering",
    "OrvexEngine.Texture::set_anisotropicFiltering",
    "OrvexEngine.Texture::SetGlobalAnisotropicFilteringLimits",
    "OrvexEngine.Texture::Internal_GetWidth",
    "OrvexEngine.Texture::Internal_GetHeight",
    "OrvexEngine.Texture::get_filterMode",
    "OrvexEngine.Texture::set_filterMode",
    "OrvexEngine.Texture::get_anisoLevel",
    "OrvexEngine.Texture::set_anisoLevel",
    "OrvexEngine.Texture::get_wrapMode",
    "OrvexEngine.Texture::set_wrapMode",
    "OrvexEngine.Texture::get_mipMapBias",
    "OrvexEngine.Texture::set_mipMapBias",
    "OrvexEngine.Texture::get_texelSize",
    "OrvexEngine.Texture::GetNativeTexturePtr",
    "OrvexEngine.Texture::GetNativeTextureID",
    "OrvexEngine.Texture2D::get_mipmapCount",
    "OrvexEngine.Texture2D::Internal_Create",
    "OrvexEngine.Texture2D::UpdateExternalTexture",
    "OrvexEngine.Texture2D::get_format",
    "OrvexEngine.Texture2D::get_whiteTexture",
    "OrvexEngine.Texture2D::get_blackTexture",
    "OrvexEngine.Texture2D::INTERNAL_CALL_SetPixel",
    "OrvexEngine.Texture2D::GetPixel",
    "OrvexEngine.Texture2D::GetPixelBilinear",
    "OrvexEngine.Texture2D::SetPixels",
    "OrvexEngine.Texture2D::SetPixels32",
    "OrvexEngine.Texture2D::LoadImage",
    "OrvexEngine.Texture2D::LoadRawTextureData",
    "OrvexEngine.Texture2D::GetPixels",
    "OrvexEngine.Texture2D::GetPixels32",
    "OrvexEngine.Texture2D::Apply",
    "OrvexEngine.Texture2D::Resize",
    "OrvexEngine.Texture2D::Internal_ResizeWH",
    "OrvexEngine.Texture2D::INTERNAL_CALL_Compress",
    "OrvexEngine.Texture2D::PackTextures",
    "OrvexEngine.Texture2D::INTERNAL_CALL_ReadPixels",
    "OrvexEngine.Texture2D::EncodeToPNG",
    "OrvexEngine.Texture2D::EncodeToJPG",
    "OrvexEngine.Cubemap::INTERNAL_CALL_SetPixel",
    "OrvexEngine.Cubemap::GetPixel",
    "OrvexEngine.Cubemap::GetPixels",
    "OrvexEngine.Cubemap::SetPixels",
    "OrvexEngine.Cubemap::Apply",
    "OrvexEngine.Cubemap::get_format",
    "OrvexEngine.Cubemap::Internal_Create",
    "OrvexEngine.Cubemap::SmoothEdges",
    "OrvexEngine.Texture3D::get_depth",
    "OrvexEngine.Texture3D::GetPixels",
    "OrvexEngine.Texture3D::SetPixels",
    "OrvexEngine.Texture3D::Apply",
    "OrvexEngine.Texture3D::get_format",
    "OrvexEngine.Texture3D::Internal_Create",
    "OrvexEngine.SparseTexture::get_tileWidth",
    "OrvexEngine.SparseTexture::get_tileHeight",
    "OrvexEngine.SparseTexture::get_isCreated",
    "OrvexEngine.SparseTexture::Internal_Create",
    "OrvexEngine.SparseTexture::UpdateTile",
    "OrvexEngine.SparseTexture::UpdateTileRaw",
    "OrvexEngine.SparseTexture::UnloadTile",
    "OrvexEngine.RenderTexture::Internal_CreateRenderTexture",
    "OrvexEngine.RenderTexture::GetTemporary",
    "OrvexEngine.RenderTexture::ReleaseTemporary",
    "OrvexEngine.RenderTexture::Internal_GetWidth",
    "OrvexEngine.RenderTexture::Internal_SetWidth",
    "OrvexEngine.RenderTexture::Internal_GetHeight",
    "OrvexEngine.RenderTexture::Internal_SetHeight",
    "OrvexEngine.RenderTexture::Internal_SetSRGBReadWrite",
    "OrvexEngine.RenderTexture::get_depth",
    "OrvexEngine.RenderTexture::set_depth",
    "OrvexEngine.RenderTexture::get_isPowerOfTwo",
    "OrvexEngine.RenderTexture::set_isPowerOfTwo",
    "OrvexEngine.RenderTexture::get_sRGB",
    "OrvexEngine.RenderTexture::get_format",
    "OrvexEngine.RenderTexture::set_format",
    "OrvexEngine.RenderTexture::get_useMipMap",
    "OrvexEngine.RenderTexture::set_useMipMap",
    "OrvexEngine.RenderTexture::get_generateMips",
    "OrvexEngine.RenderTexture::set_generateMips",
    "OrvexEngine.RenderTexture::get_isCubemap",
    "OrvexEngine.RenderTexture::set_isCubemap",
    "OrvexEngine.RenderTexture::get_isVolume",
    "OrvexEngine.RenderTexture::set_isVolume",
    "OrvexEngine.RenderTexture::get_volumeDepth",
    "OrvexEngine.RenderTexture::set_volumeDepth",
    "OrvexEngine.RenderTexture::get_antiAliasing",
    "OrvexEngine.RenderTexture::set_antiAliasing",
    "OrvexEngine.RenderTexture::get_enableRandomWrite",
    "OrvexEngine.RenderTexture::set_enableRandomWrite",
    "OrvexEngine.RenderTexture::INTERNAL_CALL_Create",
    "OrvexEngine.RenderTexture::INTERNAL_CALL_Release",
    "OrvexEngine.RenderTexture::INTERNAL_CALL_IsCreated",
    "OrvexEngine.RenderTexture::INTERNAL_CALL_DiscardContents",
    "OrvexEngine.RenderTexture::DiscardContents",
    "OrvexEngine.RenderTexture::INTERNAL_CALL_MarkRestoreExpected",
    "OrvexEngine.RenderTexture::GetColorBuffer",
    "OrvexEngine.RenderTexture::GetDepthBuffer",
    "OrvexEngine.RenderTexture::SetGlobalShaderProperty",
    "OrvexEngine.RenderTexture::get_active",
    "OrvexEngine.RenderTexture::set_active",
    "OrvexEngine.RenderTexture::get_enabled",
    "OrvexEngine.RenderTexture::set_enabled",
    "OrvexEngine.RenderTexture::Internal_GetTexelOffset",
    "OrvexEngine.RenderTexture::SupportsStencil",
    nullptr,
};
// The casts to void pointer erase the signatures, so the compiler cannot notice a function placed
// beside the wrong name or one whose parameters differ from the managed declaration. Such a
// mistake shows up only when a script makes the call. This table has no closing null.
const void* const s_TextureBindings_IcallFuncs[] = {
    (const void*)&Texture_Get_Custom_PropMasterTextureLimit,
    (const void*)&Texture_Set_Custom_PropMasterTextureLimit,
    (const void*)&Texture_Get_Custom_PropAnisotropicFiltering,
    (const void*)&Texture_Set_Custom_PropAnisotropicFiltering,
    (const void*)&Texture_CUSTOM_SetGlobalAnisotropicFilteringLimits,
    (const void*)&Texture_CUSTOM_Internal_GetWidth,
    (const void*)&Texture_CUSTOM_Internal_GetHeight,
    (const void*)&Texture_Get_Custom_PropFilterMode,
    (const void*)&Texture_Set_Custom_PropFilterMode,
    (const void*)&Texture_Get_Custom_PropAnisoLevel,
    (const void*)&Texture_Set_Custom_PropAnisoLevel,
    (const void*)&Texture_Get_Custom_PropWrapMode,
    (const void*)&Texture_Set_Custom_PropWrapMode,
    (const void*)&Texture_Get_Custom_PropMipMapBias,
    (const void*)&Texture_Set_Custom_PropMipMapBias,
    (const void*)&Texture_Get_Custom_PropTexelSize,
    (const void*)&Texture_CUSTOM_GetNativeTexturePtr,
    (const void*)&Texture_CUSTOM_GetNativeTextureID,
    (const void*)&Texture2D_Get_Custom_PropMipmapCount,
    (const void*)&Texture2D_CUSTOM_Internal_Create,
    (const void*)&Texture2D_CUSTOM_UpdateExternalTexture,
    (const void*)&Texture2D_Get_Custom_PropFormat,
    (const void*)&Texture2D_Get_Custom_PropWhiteTexture,
    (const void*)&Texture2D_Get_Custom_PropBlackTexture,
    (const void*)&Texture2D_CUSTOM_INTERNAL_CALL_SetPixel,
    (const void*)&Texture2D_CUSTOM_GetPixel,
    (const void*)&Texture2D_CUSTOM_GetPixelBilinear,
    (const void*)&Texture2D_CUSTOM_SetPixels,
    (const void*)&Texture2D_CUSTOM_SetPixels32,
    (const void*)&Texture2D_CUSTOM_LoadImage,
    (const void*)&Texture2D_CUSTOM_LoadRawTextureData,
    (const void*)&Texture2D_CUSTOM_GetPixels,
    (const void*)&Texture2D_CUSTOM_GetPixels32,
    (const void*)&Texture2D_CUSTOM_Apply,
    (const void*)&Texture2D_CUSTOM_Resize,
    (const void*)&Texture2D_CUSTOM_Internal_ResizeWH,
    (const void*)&Texture2D_CUSTOM_INTERNAL_CALL_Compress,
    (const void*)&Texture2D_CUSTOM_PackTextures,
    (const void*)&Texture2D_CUSTOM_INTERNAL_CALL_ReadPixels,
    (const void*)&Texture2D_CUSTOM_EncodeToPNG,
    (const void*)&Texture2D_CUSTOM_EncodeToJPG,
    (const void*)&Cubemap_CUSTOM_INTERNAL_CALL_SetPixel,
    (const void*)&Cubemap_CUSTOM_GetPixel,
    (const void*)&Cubemap_CUSTOM_GetPixels,
    (const void*)&Cubemap_CUSTOM_SetPixels,
    (const void*)&Cubemap_CUSTOM_Apply,
    (const void*)&Cubemap_Get_Custom_PropFormat,
    (const void*)&Cubemap_CUSTOM_Internal_Create,
    (const void*)&Cubemap_CUSTOM_SmoothEdges,
    (const void*)&Texture3D_Get_Custom_PropDepth,
    (const void*)&Texture3D_CUSTOM_GetPixels,
    (const void*)&Texture3D_CUSTOM_SetPixels,
    (const void*)&Texture3D_CUSTOM_Apply,
    (const void*)&Texture3D_Get_Custom_PropFormat,
    (const void*)&Texture3D_CUSTOM_Internal_Create,
    (const void*)&SparseTexture_Get_Custom_PropTileWidth,
    (const void*)&SparseTexture_Get_Custom_PropTileHeight,
    (const void*)&SparseTexture_Get_Custom_PropIsCreated,
    (const void*)&SparseTexture_CUSTOM_Internal_Create,
    (const void*)&SparseTexture_CUSTOM_UpdateTile,
    (const void*)&SparseTexture_CUSTOM_UpdateTileRaw,
    (const void*)&SparseTexture_CUSTOM_UnloadTile,
    (const void*)&RenderTexture_CUSTOM_Internal_CreateRenderTexture,
    (const void*)&RenderTexture_CUSTOM_GetTemporary,
    (const void*)&RenderTexture_CUSTOM_ReleaseTemporary,
    (const void*)&RenderTexture_CUSTOM_Internal_GetWidth,
    (const void*)&RenderTexture_CUSTOM_Internal_SetWidth,
    (const void*)&RenderTexture_CUSTOM_Internal_GetHeight,
    (const void*)&RenderTexture_CUSTOM_Internal_SetHeight,
    (const void*)&RenderTexture_CUSTOM_Internal_SetSRGBReadWrite,
    (const void*)&RenderTexture_Get_Custom_PropDepth,
    (const void*)&RenderTexture_Set_Custom_PropDepth,
    (const void*)&RenderTexture_Get_Custom_PropIsPowerOfTwo,
    (const void*)&RenderTexture_Set_Custom_PropIsPowerOfTwo,
    (const void*)&RenderTexture_Get_Custom_PropSRGB,
    (const void*)&RenderTexture_Get_Custom_PropFormat,
    (const void*)&RenderTexture_Set_Custom_PropFormat,
    (const void*)&RenderTexture_Get_Custom_PropUseMipMap,
    (const void*)&RenderTexture_Set_Custom_PropUseMipMap,
    (const void*)&RenderTexture_Get_Custom_PropGenerateMips,
    (const void*)&RenderTexture_Set_Custom_PropGenerateMips,
    (const void*)&RenderTexture_Get_Custom_PropIsCubemap,
    (const void*)&RenderTexture_Set_Custom_PropIsCubemap,
    (const void*)&RenderTexture_Get_Custom_PropIsVolume,
    (const void*)&RenderTexture_Set_Custom_PropIsVolume,
    (const void*)&RenderTexture_Get_Custom_PropVolumeDepth,
    (const void*)&RenderTexture_Set_Custom_PropVolumeDepth,
    (const void*)&RenderTexture_Get_Custom_PropAntiAliasing,
    (const void*)&RenderTexture_Set_Custom_PropAntiAliasing,
    (const void*)&RenderTexture_Get_Custom_PropEnableRandomWrite,
    (const void*)&RenderTexture_Set_Custom_PropEnableRandomWrite,
    (const void*)&RenderTexture_CUSTOM_INTERNAL_CALL_Create,
    (const void*)&RenderTexture_CUSTOM_INTERNAL_CALL_Release,
    (const void*)&RenderTexture_CUSTOM_INTERNAL_CALL_IsCreated,
    (const void*)&RenderTexture_CUSTOM_INTERNAL_CALL_DiscardContents,
    (const void*)&RenderTexture_CUSTOM_DiscardContents,
    (const void*)&RenderTexture_CUSTOM_INTERNAL_CALL_MarkRestoreExpected,
    (const void*)&RenderTexture_CUSTOM_GetColorBuffer,
    (const void*)&RenderTexture_CUSTOM_GetDepthBuffer,
    (const void*)&RenderTexture_CUSTOM_SetGlobalShaderProperty,
    (const void*)&RenderTexture_Get_Custom_PropActive,
    (const void*)&RenderTexture_Set_Custom_PropActive,
    (const void*)&RenderTexture_Get_Custom_PropEnabled,
    (const void*)&RenderTexture_Set_Custom_PropEnabled,
    (const void*)&RenderTexture_CUSTOM_Internal_GetTexelOffset,
    (const void*)&RenderTexture_CUSTOM_SupportsStencil,
};
// Counted from the functions, because the table of names is one longer.
const int kTextureBindingsCount = sizeof(s_TextureBindings_IcallFuncs) / sizeof(s_TextureBindings_IcallFuncs[0]);
// Catches a row added to one table and forgotten in the other. It compares lengths only, so two
// rows swapped in one table would still pass.
static_assert(sizeof(s_TextureBindings_IcallNames) / sizeof(s_TextureBindings_IcallNames[0]) ==
                  kTextureBindingsCount + 1,
              "one function per name, then the null name");
// A new call needs a row in both tables and a new number here, which also catches a row lost from
// both tables at once.
static_assert(kTextureBindingsCount == 106, "the texture module's 106 calls");
// RenderBufferOf writes straight into the struct the managed side passes, so both sides must agree
// on its size. The ID and the pointer take one pointer-wide slot each: 16 bytes on a 64-bit
// platform, where the ID is padded, and 8 on a 32-bit one.
static_assert(sizeof(ScriptingRenderBuffer) == 2 * sizeof(void*), "the managed RenderBuffer's layout");
} // namespace

// The one function here that is visible outside, as everything above sits in the unnamed namespace
// and is reached only through the tables. It has to run before a script makes the first of these
// calls.
void ExportTextureBindings()
{
    // The count is the number of functions, without the closing null of the names. Both tables are
    // constants that live as long as the program, so their addresses stay valid after this
    // returns.
    RegisterInternalCalls(s_TextureBindings_IcallNames, s_TextureBindings_IcallFuncs, kTextureBindingsCount);
}
