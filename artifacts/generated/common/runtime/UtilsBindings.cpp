// The download, download-cache and small utility calls: WWW, Caching, Hash128, the managed console
// writer and the (absent) global event queue. A WWW object keeps the engine request, with one
// reference of its own, in its first field; a disposed one raises its own null-reference message.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include "Runtime/Export/WWW/WWW.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/CachingManager.h"
#include "Runtime/Misc/WWWCached.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
const char kDisposed[] = "WWW class has already been disposed.";
const char kCachedData[] = "WWWCached data can only be accessed using the assetBundle property!";
const char kNoPolicy[] = "No valid crossdomain policy available to allow access";

// Does no null check, so the result is null once WWW_CUSTOM_DestroyWWW has cleared the field. Code
// that dereferences the request goes through GetWWW instead.
WWW* PeekWWW(MonoObject* self)
{
    return GetNativeWrapperPointer<WWW>(self);
}

// The raise must not return, because the next statement dereferences the pointer. Callers rely on
// this and use the reference without a check of their own.
WWW& GetWWW(MonoObject* self)
{
    WWW* www = PeekWWW(self);
    if (www == nullptr)
        Scripting::RaiseNullException("%s", kDisposed);
    return *www;
}

// Logged with an empty file name, as the engine's own refusals are.
void LogWWWError(const char* message)
{
    DebugStringToFile(message, 0, "", 0, kLogModeError);
}

// Requests of type 2 give out their content only as an asset bundle. The refusal is a logged error
// and not an exception, so callers must return null or do nothing when this is true.
bool RefusedAsCached(WWW& www)
{
    if (www.GetType() != 2)
        return false;
    LogWWWError(kCachedData);
    return true;
}

// Any policy value other than 1 counts as a refusal. The raise leaves the calling function, so a
// caller must hold nothing that needs releasing at this point; DownloadText makes the same
// comparison itself because it has a request to release first.
void CheckSecurityPolicy(WWW& www)
{
    if (www.GetSecurityPolicy() != 1)
        Scripting::RaiseSecurityException("%s", kNoPolicy);
}

// Copies the bytes into a new managed array, so the result does not depend on the request's
// buffer. Null data or a negative size gives an empty array, not null: (nullptr, 40) and (data,
// -1) both end with size 0 and skip the memcpy.
MonoArray* NewByteArray(const void* data, int size)
{
    if (data == nullptr || size < 0)
        size = 0;
    MonoArray* array = scripting_array_new(GetScriptingManager().GetCommonClasses().byte, 1, (uintptr_t)size);
    if (array != nullptr && size > 0)
        memcpy(scripting_array_element_ptr(array, 0, 1), data, (size_t)size);
    return array;
}

// The headers' array holds name, value, name, value ...: a trailing name without value is ignored and
// a later pair replaces an earlier one of the same name.
WWW::Headers HeadersFromPairs(MonoArray* pairs)
{
    WWW::Headers headers;
    const uintptr_t count = scripting_array_length_safe(pairs);
    // Testing i + 1 < count, and not i < count - 1, keeps the unsigned arithmetic from wrapping
    // when count is 0. With 5 elements the pairs at 0 and 2 are read, and i = 4 stops because 5 <
    // 5 is false.
    for (uintptr_t i = 0; i + 1 < count; i += 2)
        headers[MonoStringToCpp(Scripting::GetScriptingArrayStringElementNoRefImpl(pairs, (int)i))] =
            MonoStringToCpp(Scripting::GetScriptingArrayStringElementNoRefImpl(pairs, (int)i + 1));
    return headers;
}

// Takes over the caller's reference to the request. When the object has no slot to hold it the
// reference is released here, since nobody else could do so later.
void StoreRequest(MonoObject* self, WWW* www)
{
    void** slot = NativeWrapperPointerSlot(self);
    if (slot == nullptr)
    {
        if (www != nullptr)
            www->Release();
        return;
    }
    *slot = www;
}

void WWW_CUSTOM_InitWWW(MonoObject* self, MonoString* url, MonoArray* postData, MonoArray* headerPairs)
{
    WWW* www;
    {
        const std::string address = ICallString(url).AsUTF8();
        const WWW::Headers headers = HeadersFromPairs(headerPairs);
        // Three cases reach Create: no array gives a null pointer and length -1, an empty array
        // gives "" and length 0, and 12 bytes give their address and 12. An empty body thus stays
        // distinct from no body.
        const char* post = nullptr;
        int postLength = -1;
        if (postData != nullptr)
        {
            postLength = (int)scripting_array_length(postData);
            post = postLength > 0 ? static_cast<const char*>(scripting_array_element_ptr(postData, 0, 1)) : "";
        }
        www = WWW::Create(address.c_str(), post, postLength, headers, true, false, Hash128(), 0);
    }
    StoreRequest(self, www);
}

// Builds the cached kind of request directly instead of through WWW::Create. A null version is
// replaced by a default Hash128, so the pointer is never dereferenced when absent.
void WWW_CUSTOM_INTERNAL_CALL_WWW(MonoObject* self, MonoString* url, Hash128* version, UInt32 crc)
{
    WWW* www;
    {
        const std::string address = ICallString(url).AsUTF8();
        www = new WWWCached(address.c_str(), version != nullptr ? *version : Hash128(), crc);
    }
    StoreRequest(self, www);
}

// Does not use GetWWW, so destroying an object twice, or one that never received a request,
// returns silently where the other calls would raise.
void WWW_CUSTOM_DestroyWWW(MonoObject* self, bool cancel)
{
    void** slot = NativeWrapperPointerSlot(self);
    if (slot == nullptr || *slot == nullptr)
        return;
    // The field is cleared before the request is touched, so from here on the object counts as
    // disposed. Cancel has to come before Release, because Release gives up this object's
    // reference and the pointer may not be used after it.
    WWW* www = static_cast<WWW*>(*slot);
    *slot = nullptr;
    if (cancel)
        www->Cancel();
    www->Release();
}

// The answer is false for every live request; GetWWW is called only for its effect of raising on a
// disposed one.
bool WWW_CUSTOM_enforceWebSecurityRestrictions(MonoObject* self)
{
    GetWWW(self);
    return false;
}

MonoString* WWW_Get_Custom_PropResponseHeadersString(MonoObject* self)
{
    WWW& www = GetWWW(self);
    return MonoStringNew(www.GetResponseHeaders());
}

// The order of the checks matters: a cached request is logged and gives null before the policy is
// looked at, and a policy refusal raises before any data is read.
MonoArray* WWW_Get_Custom_PropBytes(MonoObject* self)
{
    WWW& www = GetWWW(self);
    if (RefusedAsCached(www))
        return nullptr;
    CheckSecurityPolicy(www);
    // A request with an error skips the download test through the short circuit and returns
    // whatever data it holds. One with neither an error nor a finished download gives an empty
    // array, so null from here means a cached request or a failed allocation.
    if (www.GetError() != nullptr || www.HasDownloadedOrMayBlock())
        return NewByteArray(www.GetData(), www.GetSize());
    return NewByteArray(nullptr, 0);
}

// Reads 0 until the download is done, also when part of the body has arrived;
// WWW_Get_Custom_PropBytesDownloaded gives the partial count. Cached requests are not refused
// here, as no content is handed out.
int WWW_Get_Custom_PropSize(MonoObject* self)
{
    WWW& www = GetWWW(self);
    return www.HasDownloadedOrMayBlock() ? www.GetSize() : 0;
}

int WWW_Get_Custom_PropBytesDownloaded(MonoObject* self)
{
    return GetWWW(self).GetPartialSize();
}

// A null string tells the managed side that there is no error, so it must not be turned into an
// empty string.
MonoString* WWW_Get_Custom_PropError(MonoObject* self)
{
    const char* error = GetWWW(self).GetError();
    return error != nullptr ? MonoStringNew(error) : nullptr;
}

// The cached refusal comes before the texture is created, so a refused call leaves no unused
// texture object behind.
MonoObject* WWW_CUSTOM_GetTexture(MonoObject* self, bool markNonReadable)
{
    WWW& www = GetWWW(self);
    if (RefusedAsCached(www))
        return nullptr;
    Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    // Before the download is done the texture is the loader's placeholder.
    if (www.HasDownloadedOrMayBlock())
        LoadMemoryBufferIntoTexture(*texture, static_cast<const UInt8*>(www.GetData()), (size_t)www.GetSize(),
                                    kLoadImageUncompressed, markNonReadable);
    else
        LoadMemoryBufferIntoTexture(*texture, nullptr, 0, kLoadImageUncompressed, markNonReadable);
    return Scripting::ScriptingWrapperFor(texture);
}

// Unlike WWW_CUSTOM_GetTexture, this leaves the texture untouched while the download is unfinished
// and loads no placeholder. The texture argument is resolved only after both checks have passed.
void WWW_CUSTOM_LoadImageIntoTexture(MonoObject* self, ReadOnlyScriptingObjectOfType<Texture2D> texture)
{
    WWW& www = GetWWW(self);
    if (RefusedAsCached(www) || !www.HasDownloadedOrMayBlock())
        return;
    Texture2D& target = texture.GetReference();
    const int format = target.GetTextureFormat();
    // Format values 10, 11 and 12 select dithered DXT compression; 9 or 13, for example, load
    // uncompressed. The format is read before the load call, which is handed the same texture to
    // fill. The final false keeps the texture from being marked non-readable.
    const LoadImageCompression compression =
        format >= 10 && format <= 12 ? kLoadImageDXTCompressDithered : kLoadImageUncompressed;
    LoadMemoryBufferIntoTexture(target, static_cast<const UInt8*>(www.GetData()), (size_t)www.GetSize(),
                                compression, false);
}

// The unnamed bool is accepted to match the managed signature and has no effect. Without an audio
// module the result is null and nothing is logged, because that test comes before the cached one.
MonoObject* WWW_CUSTOM_GetAudioClip(MonoObject* self, bool, bool stream, int audioType)
{
    WWW& www = GetWWW(self);
    IAudio* audio = GetIAudio();
    if (audio == nullptr || RefusedAsCached(www))
        return nullptr;
    // The audio module's objects are engine objects with the object as their first base.
    return Scripting::ScriptingWrapperFor(
        reinterpret_cast<Object*>(audio->CreateAudioClipFromWWW(www, stream, audioType)));
}

// Here the cached test comes first, so a cached request is logged even when there is no audio
// module.
MonoObject* WWW_Get_Custom_PropMovie(MonoObject* self)
{
    WWW& www = GetWWW(self);
    if (RefusedAsCached(www))
        return nullptr;
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return nullptr;
    return Scripting::ScriptingWrapperFor(reinterpret_cast<Object*>(audio->CreateMovieTextureFromWWW(www)));
}

bool WWW_Get_Custom_PropIsDone(MonoObject* self)
{
    return GetWWW(self).IsDone();
}

float WWW_Get_Custom_PropProgress(MonoObject* self)
{
    return GetWWW(self).GetProgress();
}

float WWW_Get_Custom_PropUploadProgress(MonoObject* self)
{
    return GetWWW(self).GetUploadProgress();
}

// Loads nothing: once the download is done and the policy allows it, the address is written to the
// console. Before that the call returns without a message.
void WWW_CUSTOM_LoadOrvexWeb(MonoObject* self)
{
    WWW& www = GetWWW(self);
    if (!www.HasDownloadedOrMayBlock())
        return;
    CheckSecurityPolicy(www);
    printf_console("Requested loading orvex web file %s. This will only be loaded in the web player.\n",
                   www.GetUrl());
}

MonoString* WWW_Get_Custom_PropUrl(MonoObject* self)
{
    return MonoStringNew(GetWWW(self).GetUrl());
}

// The one content accessor without the cached refusal, since the refusal's own message sends
// callers to this property.
MonoObject* WWW_Get_Custom_PropAssetBundle(MonoObject* self)
{
    WWW& www = GetWWW(self);
    return Scripting::ScriptingWrapperFor(ExtractAssetBundle(www));
}

int WWW_Get_Custom_PropThreadPriority(MonoObject* self)
{
    return (int)GetWWW(self).GetThreadPriority();
}

// The integer is cast without a range check, so a value outside the enumeration reaches the
// request as it is.
void WWW_Set_Custom_PropThreadPriority(MonoObject* self, int priority)
{
    GetWWW(self).SetThreadPriority((ThreadPriority)priority);
}

// A download the caller waits for: the body as text, or "" when it cannot be had.
std::string DownloadText(MonoString* url, bool& refused)
{
    // This request never gets a managed owner, so the function itself must release it on every
    // path. That is why a refusal is reported through the flag and not raised here.
    WWW* www;
    {
        const std::string address = ICallString(url).AsUTF8();
        www = WWW::Create(address.c_str(), nullptr, -1, WWW::Headers(), true, false, Hash128(), 0);
    }
    std::string text;
    // The policy is tested before any data is read, and a refused request skips the download test
    // as well. The flag is written on every call, whatever the caller put in it.
    refused = www->GetSecurityPolicy() != 1;
    if (!refused && www->HasDownloadedOrMayBlock())
    {
        // Pointer and size are checked together, so a finished download without a body leaves the
        // text empty. The bytes must be copied before the Release below, after which the request's
        // buffer may be gone.
        const char* data = static_cast<const char*>(www->GetData());
        const int size = www->GetSize();
        if (data != nullptr && size > 0)
            text.assign(data, (size_t)size);
    }
    www->Release();
    return text;
}

// A failed or empty download gives an empty string; only a policy refusal raises. The error text
// is not passed on, so a caller cannot tell a failed download from an empty page.
MonoString* WWW_CUSTOM_GetURL(MonoString* url)
{
    bool refused = false;
    // The inner block ends the life of the std::string before the raise, so no C++ object with a
    // destructor is left in this frame when the exception leaves it.
    MonoString* result;
    {
        const std::string text = DownloadText(url, refused);
        result = refused ? nullptr : MonoStringNewLength(text.data(), (int)text.size());
    }
    if (refused)
        Scripting::RaiseSecurityException("%s", kNoPolicy);
    return result;
}

// --- Caching ---

bool Caching_CUSTOM_CleanCache()
{
    // There may be no current cache; the result is then false, the same as when cleaning fails.
    Cache* cache = GetCachingManager().GetCurrentCache();
    return cache != nullptr && cache->CleanCache();
}

bool Caching_CUSTOM_CleanNamedCache(MonoString* name)
{
    return CachingManager::CleanCache(ICallString(name).AsUTF8());
}

// Ignores the name and reports that nothing was deleted; no cache is touched.
bool Caching_CUSTOM_DeleteFromCache(MonoString*)
{
    return false;
}

// Answers -1 for every name, without a lookup.
int Caching_CUSTOM_GetVersionFromCache(MonoString*)
{
    return -1;
}

// A missing version is looked up as the default Hash128, matching what
// WWW_CUSTOM_INTERNAL_CALL_WWW passes for a request without one.
bool Caching_CUSTOM_INTERNAL_CALL_IsVersionCached(MonoString* url, Hash128* version)
{
    return GetCachingManager().IsCached(ICallString(url).AsUTF8(), version != nullptr ? *version : Hash128());
}

// Uses the same key as the lookup above, address plus version with the default Hash128 for null,
// so both calls speak of the same entry.
bool Caching_CUSTOM_INTERNAL_CALL_MarkAsUsed(MonoString* url, Hash128* version)
{
    return GetCachingManager().MarkAsUsed(ICallString(url).AsUTF8(), version != nullptr ? *version : Hash128());
}

// The managed cache index record: the name, then the bytes used and the expiry, 32 bits each.
struct MonoCacheIndex
{
    MonoString* name;
    int bytesUsed;
    int expires;
};
// The 8-byte reference and two 4-byte integers make 16. Records are copied whole into the managed
// array, so a field added or resized here must be matched in the managed type, and a 32-bit build
// stops at this line.
static_assert(sizeof(MonoCacheIndex) == 16, "CacheIndex is 16 bytes in a 64-bit runtime");

MonoArray* Caching_Get_Custom_PropIndex()
{
    MonoClass* klass = GetBuiltinScriptingClass("CacheIndex", false);
    // The list comes from the global caching manager, while the other properties ask
    // GetCachingManager. A null list counts as zero caches and gives an empty array.
    std::vector<Cache*>* caches = GetGlobalCachingManager().GetCacheIndices();
    const uintptr_t count = caches != nullptr ? caches->size() : 0;
    MonoArray* array = scripting_array_new(klass, sizeof(MonoCacheIndex), count);
    // The array test is part of the loop condition, so a failed allocation skips the loop and null
    // is returned.
    for (uintptr_t i = 0; i < count && array != nullptr; ++i)
    {
        const Cache& cache = *(*caches)[i];
        // The record is filled on the stack and then copied to its element; with 16-byte elements,
        // record 2 starts at byte 32 of the array data.
        MonoCacheIndex record = {MonoStringNew(cache.GetName()), (int)cache.GetBytesUsed(), (int)cache.GetExpires()};
        memcpy(scripting_array_element_ptr(array, (int)i, sizeof(MonoCacheIndex)), &record, sizeof(record));
    }
    return array;
}

SInt64 Caching_Get_Custom_PropSpaceFree()
{
    return GetCachingManager().GetCachingDiskSpaceFree();
}
// spaceAvailable and spaceUsed are the older names of spaceFree and spaceOccupied.
SInt64 Caching_Get_Custom_PropSpaceAvailable()
{
    return Caching_Get_Custom_PropSpaceFree();
}

SInt64 Caching_Get_Custom_PropMaximumAvailableDiskSpace()
{
    return GetCachingManager().GetMaximumDiskSpaceAvailable();
}

void Caching_Set_Custom_PropMaximumAvailableDiskSpace(SInt64 bytes)
{
    GetCachingManager().SetMaximumDiskSpaceAvailable(bytes);
}

SInt64 Caching_Get_Custom_PropSpaceOccupied()
{
    return GetCachingManager().GetCachingDiskSpaceUsed();
}
SInt64 Caching_Get_Custom_PropSpaceUsed()
{
    return Caching_Get_Custom_PropSpaceOccupied();
}

// The value is read through the manager, but the setter below writes to the current cache.
int Caching_Get_Custom_PropExpirationDelay()
{
    return GetCachingManager().GetExpirationDelay();
}

void Caching_Set_Custom_PropExpirationDelay(int seconds)
{
    // Without a current cache the new delay is dropped silently, and a later read does not show
    // it.
    if (Cache* cache = GetCachingManager().GetCurrentCache())
        cache->SetExpirationDelay(seconds);
}

bool Caching_Get_Custom_PropEnabled()
{
    return GetCachingManager().GetEnabled();
}

void Caching_Set_Custom_PropEnabled(bool enabled)
{
    GetCachingManager().SetEnabled(enabled);
}

bool Caching_Get_Custom_PropReady()
{
    return GetCachingManager().GetIsReady();
}

// --- Utilities ---

MonoString* Hash128_CUSTOM_ToString(Hash128 hash)
{
    return MonoStringNew(Hash128ToString(hash));
}

Hash128 Hash128_CUSTOM_Parse(MonoString* text)
{
    return StringToHash128(ICallString(text).AsUTF8());
}

// A null text writes nothing. No line break is added, so the text must bring its own.
void OrvexLogWriter_CUSTOM_WriteStringToOrvexLog(MonoString* text)
{
    if (text == nullptr)
        return;
    const std::string utf8 = MonoStringToCpp(text);
    // The text is passed as an argument and not as the format, so a percent sign in it is printed
    // literally.
    printf_console("%s", utf8.c_str());
}

// The null pointer tells the managed side that there is no global queue.
void* OrvexEventQueueSystem_CUSTOM_GetGlobalEventQueue()
{
    return nullptr;
}

// Entry i here is bound to entry i of s_Utils_IcallFuncs; index 3, for example, is InitWWW in
// both. An insertion has to be made at the same place in both tables.
const char* const s_Utils_IcallNames[] = {
    "OrvexEngine.Hash128::ToString",
    "OrvexEngine.Hash128::Parse",
    "OrvexEngine.WWW::DestroyWWW",
    "OrvexEngine.WWW::InitWWW",
    "OrvexEngine.WWW::enforceWebSecurityRestrictions",
    "OrvexEngine.WWW::get_responseHeadersString",
    "OrvexEngine.WWW::get_bytes",
    "OrvexEngine.WWW::get_size",
    "OrvexEngine.WWW::get_error",
    "OrvexEngine.WWW::GetTexture",
    "OrvexEngine.WWW::GetAudioClip",
    "OrvexEngine.WWW::get_movie",
    "OrvexEngine.WWW::LoadImageIntoTexture",
    "OrvexEngine.WWW::get_isDone",
    "OrvexEngine.WWW::GetURL",
    "OrvexEngine.WWW::get_progress",
    "OrvexEngine.WWW::get_uploadProgress",
    "OrvexEngine.WWW::get_bytesDownloaded",
    "OrvexEngine.WWW::LoadOrvexWeb",
    "OrvexEngine.WWW::get_url",
    "OrvexEngine.WWW::get_assetBundle",
    "OrvexEngine.WWW::get_threadPriority",
    "OrvexEngine.WWW::set_threadPriority",
    "OrvexEngine.WWW::INTERNAL_CALL_WWW",
    "OrvexEngine.Caching::CleanCache",
    "OrvexEngine.Caching::CleanNamedCache",
    "OrvexEngine.Caching::DeleteFromCache",
    "OrvexEngine.Caching::GetVersionFromCache",
    "OrvexEngine.Caching::INTERNAL_CALL_IsVersionCached",
    "OrvexEngine.Caching::INTERNAL_CALL_MarkAsUsed",
    "OrvexEngine.Caching::get_index",
    "OrvexEngine.Caching::get_spaceFree",
    "OrvexEngine.Caching::get_maximumAvailableDiskSpace",
    "OrvexEngine.Caching::set_maximumAvailableDiskSpace",
    "OrvexEngine.Caching::get_spaceOccupied",
    "OrvexEngine.Caching::get_spaceAvailable",
    "OrvexEngine.Caching::get_spaceUsed",
    "OrvexEngine.Caching::get_expirationDelay",
    "OrvexEngine.Caching::set_expirationDelay",
    "OrvexEngine.Caching::get_enabled",
    "OrvexEngine.Caching::set_enabled",
    "OrvexEngine.Caching::get_ready",
    "OrvexEngine.OrvexLogWriter::WriteStringToOrvexLog",
    "OrvexEngine.OrvexEventQueueSystem::GetGlobalEventQueue",
};

// The casts erase the signatures, so the compiler cannot notice a function placed beside the wrong
// name or one whose parameters differ from the managed declaration.
const void* const s_Utils_IcallFuncs[] = {
    (const void*)&Hash128_CUSTOM_ToString,
    (const void*)&Hash128_CUSTOM_Parse,
    (const void*)&WWW_CUSTOM_DestroyWWW,
    (const void*)&WWW_CUSTOM_InitWWW,
    (const void*)&WWW_CUSTOM_enforceWebSecurityRestrictions,
    (const void*)&WWW_Get_Custom_PropResponseHeadersString,
    (const void*)&WWW_Get_Custom_PropBytes,
    (const void*)&WWW_Get_Custom_PropSize,
    (const void*)&WWW_Get_Custom_PropError,
    (const void*)&WWW_CUSTOM_GetTexture,
    (const void*)&WWW_CUSTOM_GetAudioClip,
    (const void*)&WWW_Get_Custom_PropMovie,
    (const void*)&WWW_CUSTOM_LoadImageIntoTexture,
    (const void*)&WWW_Get_Custom_PropIsDone,
    (const void*)&WWW_CUSTOM_GetURL,
    (const void*)&WWW_Get_Custom_PropProgress,
    (const void*)&WWW_Get_Custom_PropUploadProgress,
    (const void*)&WWW_Get_Custom_PropBytesDownloaded,
    (const void*)&WWW_CUSTOM_LoadOrvexWeb,
    (const void*)&WWW_Get_Custom_PropUrl,
    (const void*)&WWW_Get_Custom_PropAssetBundle,
    (const void*)&WWW_Get_Custom_PropThreadPriority,
    (const void*)&WWW_Set_Custom_PropThreadPriority,
    (const void*)&WWW_CUSTOM_INTERNAL_CALL_WWW,
    (const void*)&Caching_CUSTOM_CleanCache,
    (const void*)&Caching_CUSTOM_CleanNamedCache,
    (const void*)&Caching_CUSTOM_DeleteFromCache,
    (const void*)&Caching_CUSTOM_GetVersionFromCache,
    (const void*)&Caching_CUSTOM_INTERNAL_CALL_IsVersionCached,
    (const void*)&Caching_CUSTOM_INTERNAL_CALL_MarkAsUsed,
    (const void*)&Caching_Get_Custom_PropIndex,
    (const void*)&Caching_Get_Custom_PropSpaceFree,
    (const void*)&Caching_Get_Custom_PropMaximumAvailableDiskSpace,
    (const void*)&Caching_Set_Custom_PropMaximumAvailableDiskSpace,
    (const void*)&Caching_Get_Custom_PropSpaceOccupied,
    (const void*)&Caching_Get_Custom_PropSpaceAvailable,
    (const void*)&Caching_Get_Custom_PropSpaceUsed,
    (const void*)&Caching_Get_Custom_PropExpirationDelay,
    (const void*)&Caching_Set_Custom_PropExpirationDelay,
    (const void*)&Caching_Get_Custom_PropEnabled,
    (const void*)&Caching_Set_Custom_PropEnabled,
    (const void*)&Caching_Get_Custom_PropReady,
    (const void*)&OrvexLogWriter_CUSTOM_WriteStringToOrvexLog,
    (const void*)&OrvexEventQueueSystem_CUSTOM_GetGlobalEventQueue,
};
// Catches an entry missing from one table, but not two entries in a different order.
static_assert(sizeof(s_Utils_IcallNames) / sizeof(s_Utils_IcallNames[0]) ==
                  sizeof(s_Utils_IcallFuncs) / sizeof(s_Utils_IcallFuncs[0]),
              "one function per name");
} // namespace

void ExportUtils()
{
    // One count serves both tables, which the assertion above makes valid.
    RegisterInternalCalls(s_Utils_IcallNames, s_Utils_IcallFuncs,
                          sizeof(s_Utils_IcallFuncs) / sizeof(s_Utils_IcallFuncs[0]));
}
