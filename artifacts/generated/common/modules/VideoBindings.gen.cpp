// The movie and webcam textures' script calls, and the webcam texture's pixel reads. The webcam
// device array is filled by the managed struct's field offsets as Mono reports them, so that the
// layout of the 64-bit runtime is the one written.
#include "artifacts/generated/common/modules/AudioModuleBindings.h"

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageOperations.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Video/MovieTexture.h"
#include "Runtime/Video/WebCamTexture.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
// False, with the reason logged, unless the capture runs and keeps its frames readable.
bool PixelsReadable(const BaseWebCamTexture& texture)
{
    // Running is tested first, so a stopped texture that is also non-readable logs only the first
    // message. Each failed call logs exactly one error.
    if (!texture.IsRunning())
    {
        ErrorString("Cannot get pixels when webcam is not running");
        return false;
    }
    if (!texture.IsReadable())
    {
        ErrorString("Cannot get pixels when webcam is non-readable");
        return false;
    }
    return true;
}
} // namespace

// Reads one pixel of the current frame. Failure gives transparent black, the same value a fully
// transparent black pixel would give, so only the logged error tells them apart.
ColorRGBAf BaseWebCamTexture::GetPixel(int x, int y) const
{
    if (!PixelsReadable(*this))
        return ColorRGBAf(0, 0, 0, 0);
    // The lookup is given the size of the buffer, not of the visible data, because that is how the
    // pixels lie in memory. The wrap mode goes along so that coordinates outside the image are
    // resolved by the texture's own setting.
    const ColorRGBA32 c =
        GetImagePixel(reinterpret_cast<const UInt8*>(GetImageBuffer()), GetBufferWidth(), GetBufferHeight(),
                      GetBufferTextureFormat(), TextureWrapMode(GetWrapMode()), x, y);
    // Maps 8-bit channels to the range 0 to 1: 255 gives 1.0, 128 about 0.502 and 0 gives 0.
    return ColorRGBAf(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
}

// Copies the visible part of the frame into the caller's buffer, converted to the wanted format
// with tightly packed rows. The caller owns the buffer and passes its size in bytes; on false
// nothing has been written to it.
bool BaseWebCamTexture::GetPixels(TextureFormat format, void* buffer, size_t bufferSize) const
{
    if (!PixelsReadable(*this))
        return false;
    // The two strides come from different widths: the capture buffer's rows may be wider than the
    // data. With RGBA32 on both sides, a data width of 640 and a buffer width of 1024, the source
    // stride is 4096 bytes and the destination stride 2560. Using the data width for both would
    // shear the picture.
    const int sourceRowBytes = int(GetRowBytesFromWidthAndFormat(GetBufferWidth(), GetBufferTextureFormat()));
    const int destinationRowBytes = int(GetRowBytesFromWidthAndFormat(GetDataWidth(), format));
    // Both factors are widened before multiplying, so the product isn't formed in int. For 640 x
    // 480 in RGBA32 at least 1,228,800 bytes are needed; a larger buffer is accepted and its tail
    // left alone.
    if (bufferSize < size_t(destinationRowBytes) * size_t(GetDataHeight()))
    {
        ErrorString("Buffer is too small to get image data");
        return false;
    }
    // Both images carry the data size, so the blit copies without scaling and the source stride
    // steps over any extra pixels at the end of a buffer row.
    const ImageReference source(GetDataWidth(), GetDataHeight(), sourceRowBytes, GetBufferTextureFormat(),
                                GetImageBuffer());
    ImageReference destination(GetDataWidth(), GetDataHeight(), destinationRowBytes, format, buffer);
    destination.BlitImage(source, ImageReference::kBlitCopy);
    return true;
}

namespace
{
typedef ReadOnlyScriptingObjectOfType<MovieTexture> MovieArgument;

void MovieTexture_CUSTOM_INTERNAL_CALL_Play(MovieArgument self)
{
    self->Play();
}

void MovieTexture_CUSTOM_INTERNAL_CALL_Stop(MovieArgument self)
{
    self->Stop();
}

void MovieTexture_CUSTOM_INTERNAL_CALL_Pause(MovieArgument self)
{
    self->Pause();
}

bool MovieTexture_Get_Custom_PropIsPlaying(MovieArgument self)
{
    return self->IsPlaying();
}

bool MovieTexture_Get_Custom_PropIsReadyToPlay(MovieArgument self)
{
    return self->ReadyToPlay();
}

bool MovieTexture_Get_Custom_PropLoop(MovieArgument self)
{
    return self->GetLoop();
}

void MovieTexture_Set_Custom_PropLoop(MovieArgument self, bool loop)
{
    self->SetLoop(loop);
}

float MovieTexture_Get_Custom_PropDuration(MovieArgument self)
{
    return self->GetDuration();
}

MonoObject* MovieTexture_Get_Custom_PropAudioClip(MovieArgument self)
{
    AudioClip* clip = self->GetMovieAudioClip();
    // A movie without an audio clip gives script a null, and the wrapper lookup is skipped.
    return clip != nullptr ? Scripting::ScriptingWrapperFor(clip) : nullptr;
}

// WebCamDevice elements: the name's and the flags' offsets within the value, as Mono lays it out.
MonoArray* WebCamTexture_Get_Custom_PropDevices()
{
    // Built-in cameras and registered extra devices are gathered in one list, so script sees them
    // as one array.
    std::vector<MonoWebCamDevice> devices;
    WebCamTexture::GetDeviceNames(devices, true);
    GetRegisteredWebCamDevices(devices);
    MonoClass* klass = GetScriptingManager().GetCommonClasses().webCamDevice;
    // Without the managed struct's class there is no element type to build an array of, so the
    // result is null and not an empty array.
    if (klass == nullptr)
        return nullptr;
    MonoClassField* nameField = mono_class_get_field_from_name(klass, "m_Name");
    MonoClassField* flagsField = mono_class_get_field_from_name(klass, "m_Flags");
    // The size of the unboxed value, with no object header, which is the distance between
    // neighbouring array elements.
    const int size = mono_class_value_size(klass, nullptr);
    MonoArray* array = scripting_array_new(klass, size, devices.size());
    // If a field can't be found, the array goes back with the right length but with its elements
    // still zeroed, so the names read as null.
    if (array == nullptr || nameField == nullptr || flagsField == nullptr)
        return array;
    // Mono reports field offsets as if the struct were boxed, counting the object header, while
    // array elements hold the bare value. On a 64-bit runtime the header is 16 bytes, so a
    // reported offset of 16 means byte 0 of the element and 24 means byte 8.
    const size_t nameOffset = size_t(mono_field_get_offset(nameField)) - sizeof(MonoObject);
    const size_t flagsOffset = size_t(mono_field_get_offset(flagsField)) - sizeof(MonoObject);
    for (size_t i = 0; i < devices.size(); ++i)
    {
        char* element = static_cast<char*>(scripting_array_element_ptr(array, int(i), size));
        MonoString* name = MonoStringNewLength(devices[i].name.c_str(), int(devices[i].name.size()));
        // The name is a managed reference stored into the managed heap from native code, so it
        // must go through the write barrier, or the collector may miss it. The flags are a plain
        // int and need none.
        mono_gc_wbarrier_generic_store(element + nameOffset, reinterpret_cast<MonoObject*>(name));
        *reinterpret_cast<int*>(element + flagsOffset) = devices[i].flags;
    }
    return array;
}

typedef ReadOnlyScriptingObjectOfType<BaseWebCamTexture> WebCamArgument;

// A registered extra device's factory makes the texture; any other name gets a plain webcam
// texture. An empty name becomes the first device's.
void WebCamTexture_CUSTOM_Internal_CreateWebCamTexture(ScriptingObjectOfType<BaseWebCamTexture> self,
                                                       ICallString device, int requestedWidth,
                                                       int requestedHeight, int maxFramerate)
{
    // Kept as a local copy because the name chooses the factory here and is stored in the texture
    // only at the end.
    std::string name = device.AsUTF8();
    BaseWebCamTexture* texture = IsWebCamDeviceRegistered(name) ? CreateWebCamTexture(name) : nullptr;
    // Also catches a factory that returned null, so there is a native texture to connect whichever
    // way the name was resolved.
    if (texture == nullptr)
        texture = ORVEX_NEW(WebCamTexture, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    // A texture from a factory may already have its ID, and giving it a second one would change
    // its identity. An ID is in place before the managed object is connected.
    if (texture->GetInstanceID() == 0)
        Object::AllocateAndAssignInstanceID(texture);
    // The order matters: reset, connect the wrapper, awake, and only then store the requested
    // values. Neither Reset nor AwakeFromLoad can then overwrite what the script asked for.
    texture->Reset();
    Scripting::ConnectScriptingWrapperToObject(self.GetScriptingObject(), texture);
    texture->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    texture->m_RequestedWidth = requestedWidth;
    texture->m_RequestedHeight = requestedHeight;
    // Script passes the frame rate as a whole number here, but the field is a float, so the
    // requestedFPS property can later hold fractions.
    texture->m_RequestedFPS = float(maxFramerate);
    // Asks the texture for its device while the script's empty name has not yet been stored, then
    // keeps the answer, so later reads name a definite device.
    if (name.empty())
        name = texture->GetDevice();
    texture->m_DeviceName = name;
}

void WebCamTexture_CUSTOM_INTERNAL_CALL_Play(WebCamArgument self)
{
    self->Play();
}

void WebCamTexture_CUSTOM_INTERNAL_CALL_Pause(WebCamArgument self)
{
    self->Pause();
}

void WebCamTexture_CUSTOM_INTERNAL_CALL_Stop(WebCamArgument self)
{
    self->Stop();
}

bool WebCamTexture_Get_Custom_PropIsPlaying(WebCamArgument self)
{
    return self->IsPlaying();
}

MonoString* WebCamTexture_Get_Custom_PropDeviceName(WebCamArgument self)
{
    BaseWebCamTexture& texture = self.GetReference();
    // Goes through GetDevice and not the stored field, so the answer may be a name the texture
    // worked out for itself. The setter below writes the field directly.
    const std::string name = texture.GetDevice();
    return MonoStringNewLength(name.c_str(), int(name.size()));
}

void WebCamTexture_Set_Custom_PropDeviceName(WebCamArgument self, ICallString name)
{
    BaseWebCamTexture& texture = self.GetReference();
    // Only stores the name; this call doesn't stop or restart a capture that is already running.
    texture.m_DeviceName = name.AsUTF8();
}

float WebCamTexture_Get_Custom_PropRequestedFPS(WebCamArgument self)
{
    // The requested rate, width and height are plain fields holding what script asked for. They
    // say nothing of the size or rate the capture delivers, and writing them here starts nothing.
    return self->m_RequestedFPS;
}

void WebCamTexture_Set_Custom_PropRequestedFPS(WebCamArgument self, float fps)
{
    self->m_RequestedFPS = fps;
}

int WebCamTexture_Get_Custom_PropRequestedWidth(WebCamArgument self)
{
    return self->m_RequestedWidth;
}

void WebCamTexture_Set_Custom_PropRequestedWidth(WebCamArgument self, int width)
{
    self->m_RequestedWidth = width;
}

int WebCamTexture_Get_Custom_PropRequestedHeight(WebCamArgument self)
{
    return self->m_RequestedHeight;
}

void WebCamTexture_Set_Custom_PropRequestedHeight(WebCamArgument self, int height)
{
    self->m_RequestedHeight = height;
}

ColorRGBAf WebCamTexture_CUSTOM_GetPixel(WebCamArgument self, int x, int y)
{
    return self->GetPixel(x, y);
}

// The array comes first, before the receiver is tested; a negative block, or one past 32 bits of
// elements, is refused before any array is asked for.
MonoArray* WebCamTexture_CUSTOM_GetPixels(WebCamArgument self, int x, int y, int blockWidth, int blockHeight)
{
    // Multiplied in 64 bits because an int product could wrap: 65536 x 65536 is 4294967296, which
    // is refused, but its low 32 bits are 0 and would pass for an empty block.
    const long long count = (long long)blockWidth * (long long)blockHeight;
    // Each side is tested for its sign, since two negative sides have a positive product: -2 x -3
    // gives 6.
    if (blockWidth < 0 || blockHeight < 0 || count > INT_MAX)
        Scripting::RaiseArgumentException("WebCamTexture.GetPixels failed; invalid block size %d x %d", blockWidth,
                                          blockHeight);
    MonoArray* colors =
        scripting_array_new(GetScriptingManager().GetCommonClasses().color, sizeof(ColorRGBAf), size_t(count));
    BaseWebCamTexture& texture = self.GetReference();
    // An empty block returns its empty array without testing the capture, so it logs no error even
    // when the webcam is stopped. When the pixels can't be read, script still gets an array of the
    // requested length, with each colour left at zero.
    if (count == 0 || colors == nullptr || !PixelsReadable(texture))
        return colors;
    // The block is cut from the capture buffer by the buffer's own width and height, and written
    // straight into the managed array as float colours.
    GetImagePixelBlock(reinterpret_cast<const UInt8*>(texture.GetImageBuffer()), texture.GetBufferWidth(),
                       texture.GetBufferHeight(), texture.GetBufferTextureFormat(), x, y, blockWidth, blockHeight,
                       ScriptingArrayElements<ColorRGBAf>(colors));
    return colors;
}

// Fills the given array, or a new one when script passes null, with the whole frame as 8-bit RGBA.
// A wrong length returns null; a frame that can't be read returns the array with its contents
// untouched.
MonoArray* WebCamTexture_CUSTOM_GetPixels32(WebCamArgument self, MonoArray* colors)
{
    BaseWebCamTexture& texture = self.GetReference();
    const int width = texture.GetDataWidth();
    const int height = texture.GetDataHeight();
    const size_t pixels = size_t(width) * size_t(height);
    // The length must match exactly, so an array that is too long is refused as well. For 640 x
    // 480 that means 307200 elements.
    if (colors != nullptr && ScriptingArrayLength(colors) != pixels)
    {
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Input color array length needs to match width * height, but %d != %d * %d",
                      int(ScriptingArrayLength(colors)), width, height);
        ErrorString(message);
        return nullptr;
    }
    if (colors == nullptr)
        colors = scripting_array_new(GetScriptingManager().GetCommonClasses().color32, sizeof(ColorRGBA32), pixels);
    // GetPixels makes the running and readable tests itself and logs the reason, so its result
    // isn't needed here. The size passed is in bytes, four to each colour, which is just what it
    // asks for in RGBA32. A frame of no pixels is skipped before any element address is taken.
    if (colors != nullptr && pixels > 0)
        texture.GetPixels(kTexFormatRGBA32, ScriptingArrayElements<ColorRGBA32>(colors),
                          ScriptingArrayLength(colors) * 4);
    return colors;
}

int WebCamTexture_Get_Custom_PropVideoRotationAngle(WebCamArgument self)
{
    return self->GetVideoRotationAngle();
}

bool WebCamTexture_Get_Custom_PropVideoVerticallyMirrored(WebCamArgument self)
{
    return self->IsVideoVerticallyMirrored();
}

bool WebCamTexture_Get_Custom_PropDidUpdateThisFrame(WebCamArgument self)
{
    return self->GetDidUpdateThisFrame();
}

// The one list of the webcam calls, expanded once for names and once for functions, so the two
// tables can't fall out of step. A new call is added here as managed method name, then native
// function.
#define ORVEX_WEBCAM_BINDINGS(X)                                                                             \
    X(Internal_CreateWebCamTexture, WebCamTexture_CUSTOM_Internal_CreateWebCamTexture)                       \
    X(INTERNAL_CALL_Play, WebCamTexture_CUSTOM_INTERNAL_CALL_Play)                                           \
    X(INTERNAL_CALL_Pause, WebCamTexture_CUSTOM_INTERNAL_CALL_Pause)                                         \
    X(INTERNAL_CALL_Stop, WebCamTexture_CUSTOM_INTERNAL_CALL_Stop)                                           \
    X(get_isPlaying, WebCamTexture_Get_Custom_PropIsPlaying)                                                 \
    X(get_deviceName, WebCamTexture_Get_Custom_PropDeviceName)                                               \
    X(set_deviceName, WebCamTexture_Set_Custom_PropDeviceName)                                               \
    X(get_requestedFPS, WebCamTexture_Get_Custom_PropRequestedFPS)                                           \
    X(set_requestedFPS, WebCamTexture_Set_Custom_PropRequestedFPS)                                           \
    X(get_requestedWidth, WebCamTexture_Get_Custom_PropRequestedWidth)                                       \
    X(set_requestedWidth, WebCamTexture_Set_Custom_PropRequestedWidth)                                       \
    X(get_requestedHeight, WebCamTexture_Get_Custom_PropRequestedHeight)                                     \
    X(set_requestedHeight, WebCamTexture_Set_Custom_PropRequestedHeight)                                     \
    X(get_devices, WebCamTexture_Get_Custom_PropDevices)                                                     \
    X(GetPixel, WebCamTexture_CUSTOM_GetPixel)                                                               \
    X(GetPixels, WebCamTexture_CUSTOM_GetPixels)                                                             \
    X(GetPixels32, WebCamTexture_CUSTOM_GetPixels32)                                                         \
    X(get_videoRotationAngle, WebCamTexture_Get_Custom_PropVideoRotationAngle)                               \
    X(get_videoVerticallyMirrored, WebCamTexture_Get_Custom_PropVideoVerticallyMirrored)                     \
    X(get_didUpdateThisFrame, WebCamTexture_Get_Custom_PropDidUpdateThisFrame)
// #member turns the first argument into text, so get_devices becomes
// "OrvexEngine.WebCamTexture::get_devices". The comma at the end separates the entries and lets
// the closing nullptr follow the last one.
#define ORVEX_WEBCAM_NAME(member, function) "OrvexEngine.WebCamTexture::" #member,
// The cast erases the signature, so a function whose parameters differ from the managed
// declaration still compiles.
#define ORVEX_WEBCAM_FUNC(member, function) (const void*)&function,
const char* const s_OrvexEngineWebCamTexture_IcallNames[] = {ORVEX_WEBCAM_BINDINGS(ORVEX_WEBCAM_NAME) nullptr};
const void* const s_OrvexEngineWebCamTexture_IcallFuncs[] = {ORVEX_WEBCAM_BINDINGS(ORVEX_WEBCAM_FUNC) nullptr};
#undef ORVEX_WEBCAM_FUNC
#undef ORVEX_WEBCAM_NAME
#undef ORVEX_WEBCAM_BINDINGS
// Minus one for the closing nullptr: 21 entries give 20 calls. The registration goes by this count
// and not by looking for the null.
constexpr int kWebCamBindingCount =
    int(sizeof(s_OrvexEngineWebCamTexture_IcallNames) / sizeof(s_OrvexEngineWebCamTexture_IcallNames[0])) - 1;
// Adding or removing a call in the list means changing this number too, which stops an accidental
// change at build time.
static_assert(kWebCamBindingCount == 20, "the webcam texture has 20 script calls");
// Compares sizes in bytes, which is the same as comparing counts here because both tables hold
// plain data pointers.
static_assert(sizeof(s_OrvexEngineWebCamTexture_IcallFuncs) == sizeof(s_OrvexEngineWebCamTexture_IcallNames),
              "one function per name");

void ExportOrvexEngineWebCamTextureReal()
{
    RegisterInternalCalls(s_OrvexEngineWebCamTexture_IcallNames, s_OrvexEngineWebCamTexture_IcallFuncs,
                          kWebCamBindingCount);
}

// Nine direct calls, in the managed API's order.
void ExportMovieTextureBindingsReal()
{
    // Registered one by one, so each name stands beside its function and no table or count has to
    // be kept in step. The text must match the managed method exactly, including the
    // INTERNAL_CALL_ prefix where it has one.
    RegisterInternalCall("OrvexEngine.MovieTexture::INTERNAL_CALL_Play",
                         (const void*)MovieTexture_CUSTOM_INTERNAL_CALL_Play);
    RegisterInternalCall("OrvexEngine.MovieTexture::INTERNAL_CALL_Stop",
                         (const void*)MovieTexture_CUSTOM_INTERNAL_CALL_Stop);
    RegisterInternalCall("OrvexEngine.MovieTexture::INTERNAL_CALL_Pause",
                         (const void*)MovieTexture_CUSTOM_INTERNAL_CALL_Pause);
    RegisterInternalCall("OrvexEngine.MovieTexture::get_audioClip", (const void*)MovieTexture_Get_Custom_PropAudioClip);
    RegisterInternalCall("OrvexEngine.MovieTexture::get_loop", (const void*)MovieTexture_Get_Custom_PropLoop);
    RegisterInternalCall("OrvexEngine.MovieTexture::set_loop", (const void*)MovieTexture_Set_Custom_PropLoop);
    RegisterInternalCall("OrvexEngine.MovieTexture::get_isPlaying", (const void*)MovieTexture_Get_Custom_PropIsPlaying);
    RegisterInternalCall("OrvexEngine.MovieTexture::get_isReadyToPlay",
                         (const void*)MovieTexture_Get_Custom_PropIsReadyToPlay);
    RegisterInternalCall("OrvexEngine.MovieTexture::get_duration", (const void*)MovieTexture_Get_Custom_PropDuration);
}
} // namespace

// Fills the two slots through which the registration reaches this file's functions, which are
// local to it. No script call is registered at this point; that happens when the slots are run, so
// they must be filled before then.
void InstallVideoBindings()
{
    g_ExportMovieTextureBindings = ExportMovieTextureBindingsReal;
    g_ExportWebCamTextureBindings = ExportOrvexEngineWebCamTextureReal;
}
