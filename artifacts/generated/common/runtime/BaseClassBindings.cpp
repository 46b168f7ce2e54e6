// The base-class module's internal calls: layer names, the machine and its graphics device,
// coroutine release, scriptable objects, resources, the (absent) profiler and one development-only
// call. Each is a thin adapter over one engine service.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include "PlatformDependent/Linux/SystemInfo/SystemInfo.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Input/MobileServices.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/SystemInfo.h"
#include "Runtime/Misc/UnloadUnusedAssetsOperation.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Scripting/GetComponent.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingBuiltinResource.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <string>
#include <vector>

namespace
{
// --- LayerMask ---

MonoString* LayerMask_CUSTOM_LayerToName(int layer)
{
    // The cast turns a negative layer into a very large index, -1 becoming 4294967295, so
    // LayerToString receives an unsigned number and never a negative one.
    return MonoStringNew(GetTagManager().LayerToString((unsigned)layer));
}

int LayerMask_CUSTOM_NameToLayer(MonoString* name)
{
    return GetTagManager().StringToLayer(ICallString(name).AsUTF8());
}

// --- SystemInfo ---


MonoString* SystemInfo_Get_Custom_PropOperatingSystem()
{
    // The string getters in this group convert the native text on every read; nothing is cached on
    // this side.
    return MonoStringNew(systeminfo::GetOperatingSystem());
}
MonoString* SystemInfo_Get_Custom_PropProcessorType()
{
    return MonoStringNew(systeminfo::GetProcessorType());
}
int SystemInfo_Get_Custom_PropProcessorCount()
{
    return systeminfo::GetProcessorCount();
}
int SystemInfo_Get_Custom_PropSystemMemorySize()
{
    return systeminfo::GetPhysicalMemoryMB();
}
int SystemInfo_Get_Custom_PropGraphicsMemorySize()
{
    // This and the other graphics getters below read gGraphicsCaps directly, so they report
    // whatever the device setup has stored there at the time of the call.
    return (int)gGraphicsCaps.videoMemoryMB;
}
MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceName()
{
    return MonoStringNew(gGraphicsCaps.rendererString);
}
MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVendor()
{
    return MonoStringNew(gGraphicsCaps.vendorString);
}
int SystemInfo_Get_Custom_PropGraphicsDeviceID()
{
    return gGraphicsCaps.rendererID;
}
int SystemInfo_Get_Custom_PropGraphicsDeviceVendorID()
{
    return gGraphicsCaps.vendorID;
}
MonoString* SystemInfo_Get_Custom_PropGraphicsDeviceVersion()
{
    return MonoStringNew(gGraphicsCaps.fixedVersionString);
}
int SystemInfo_Get_Custom_PropGraphicsShaderLevel()
{
    return gGraphicsCaps.shaderCaps;
}
bool SystemInfo_Get_Custom_PropGraphicsMultiThreaded()
{
    // Compares the current threading mode with one particular value; any other mode reads as
    // false.
    return GetGfxThreadingMode() == (GfxThreadingMode)1;
}
bool SystemInfo_Get_Custom_PropSupportsShadows()
{
    return CheckPlatformSupportsShadows();
}
bool SystemInfo_Get_Custom_PropSupportsRenderTextures()
{
    return RenderTexture::IsEnabled();
}
bool SystemInfo_Get_Custom_PropSupportsRenderToCubemap()
{
    // Render textures being enabled is a precondition for the whole render-target group: cubemaps,
    // image effects, target count and render texture formats all test it first, so a capability
    // flag that is set still reads as unsupported while render textures are off.
    return RenderTexture::IsEnabled() && gGraphicsCaps.hasRenderToCubemap;
}
bool SystemInfo_Get_Custom_PropSupportsImageEffects()
{
    // Image effects are tied to render targets of non-power-of-two size: npotRT must be above zero
    // as well as render textures being enabled.
    return RenderTexture::IsEnabled() && gGraphicsCaps.npotRT > 0;
}
bool SystemInfo_Get_Custom_PropSupports3DTextures()
{
    return gGraphicsCaps.has3DTexture;
}
bool SystemInfo_Get_Custom_PropSupportsComputeShaders()
{
    return gGraphicsCaps.hasComputeShaders;
}
bool SystemInfo_Get_Custom_PropSupportsInstancing()
{
    return gGraphicsCaps.hasInstancing;
}
bool SystemInfo_Get_Custom_PropSupportsSparseTextures()
{
    return gGraphicsCaps.hasSparseTextures != 0;
}
int SystemInfo_Get_Custom_PropSupportedRenderTargetCount()
{
    // With maxMRTs at 8 this gives 8 while render textures are enabled and 0 while they are not,
    // so a script can take 0 as "no render targets".
    return RenderTexture::IsEnabled() ? gGraphicsCaps.maxMRTs : 0;
}
bool SystemInfo_Get_Custom_PropSupportsStencil()
{
    return gGraphicsCaps.hasStencil;
}
bool SystemInfo_CUSTOM_SupportsRenderTextureFormat(int format)
{
    // The range test must come before the table lookup, because format is a raw integer from a
    // script and is used as the index. Valid values run from 0 to kRenderTextureFormatCount - 1;
    // -1 or the count itself raises an argument exception, while a valid but unsupported format
    // simply returns false.
    if (format < 0 || format >= GraphicsCaps::kRenderTextureFormatCount)
        Scripting::RaiseArgumentException("Failed SupportsRenderTextureFormat; format is not a valid RenderTextureFormat");
    return RenderTexture::IsEnabled() && gGraphicsCaps.supportsRenderTextureFormat[format];
}
bool SystemInfo_CUSTOM_SupportsTextureFormat(int format)
{
    // Unlike render texture formats, these start at 1, so 0 is refused as an invalid format
    // instead of being looked up. The upper bound is again exclusive.
    if (format < 1 || format >= GraphicsCaps::kTextureFormatCount)
        Scripting::RaiseArgumentException("Failed SupportsTextureFormat; format is not a valid TextureFormat");
    return gGraphicsCaps.supportsTextureFormat[format];
}
int SystemInfo_Get_Custom_PropNpotSupport()
{
    return gGraphicsCaps.npot;
}
MonoString* SystemInfo_Get_Custom_PropDeviceUniqueIdentifier()
{
    return MonoStringNew(systeminfo::GetDeviceUniqueIdentifier());
}
MonoString* SystemInfo_Get_Custom_PropDeviceName()
{
    return MonoStringNew(systeminfo::GetDeviceName());
}
MonoString* SystemInfo_Get_Custom_PropDeviceModel()
{
    return MonoStringNew(systeminfo::GetDeviceModel());
}
bool SystemInfo_Get_Custom_PropSupportsAccelerometer()
{
    return systeminfo::SupportsAccelerometer();
}
bool SystemInfo_Get_Custom_PropSupportsGyroscope()
{
    // Availability comes from the input side's gyroscope service, not from systeminfo as for the
    // neighbouring sensor queries.
    return IsGyroAvailable();
}
bool SystemInfo_Get_Custom_PropSupportsLocationService()
{
    return systeminfo::SupportsLocationService();
}
bool SystemInfo_Get_Custom_PropSupportsVibration()
{
    return systeminfo::SupportsVibration();
}
int SystemInfo_Get_Custom_PropDeviceType()
{
    return 3; // desktop
}
int SystemInfo_Get_Custom_PropMaxTextureSize()
{
    return gGraphicsCaps.maxTextureSize;
}

// --- Coroutine and ScriptableObject ---

// The coroutine's handle, released by its finalizer.
void Coroutine_CUSTOM_ReleaseCoroutine(MonoObject* self)
{
    // The native coroutine is read from the managed object only when there is one; a null self is
    // passed on as a null coroutine.
    Coroutine::CleanupCoroutineGC(self != nullptr ? GetNativeCoroutine(self) : nullptr);
}

void ScriptableObject_CUSTOM_Internal_CreateScriptableObject(MonoObject* self)
{
    // The managed object already exists when this runs; the call works on self and returns
    // nothing, unlike the two CreateInstance calls below, which make the object and return it.
    Scripting::CreateEngineScriptableObject(self);
}

void ScriptableObject_CUSTOM_INTERNAL_CALL_SetDirty(ReadOnlyScriptingObjectOfType<Object> self)
{
    // The resolved reference is discarded: the call does nothing beyond resolving self, and sets
    // no dirty flag here.
    self.GetReference();
}

MonoObject* ScriptableObject_CUSTOM_CreateInstance(MonoString* className)
{
    // Declared outside the block so that the result outlives the temporary native copy of the
    // class name, which is destroyed before the return.
    MonoObject* created;
    {
        const std::string name = ICallString(className).AsUTF8();
        created = Scripting::CreateScriptableObject(name);
    }
    return created;
}

MonoObject* ScriptableObject_CUSTOM_CreateInstanceFromType(MonoObject* type)
{
    return Scripting::CreateScriptableObjectWithType(type);
}

// --- Resources ---

// The entry's object as the type asks for it: the object itself when its wrapper is of the class,
// else the game object's component of it; null when neither. Unloadable entries give null.
MonoObject* MatchResource(ResourceManager& resources, int instanceID, MonoObject* type, MonoClass* klass)
{
    // An object already in memory passes without asking IsObjectAvailable; one that is not loaded
    // must be available to load. ID 0 stands for no object and is refused before either lookup.
    if (instanceID == 0 || (Object::IDToPointer(instanceID) == nullptr && !IsObjectAvailable(instanceID)))
        return nullptr;
    // Dependencies are loaded before the object itself is fetched, so that what it refers to is in
    // place when it is handed to the script.
    resources.PreloadDependencies(instanceID);
    // The lookup is repeated because preloading may have brought the object into memory since the
    // first test. Only when it is still absent is it read through the persistent manager, which
    // avoids a second load of an object that is already there.
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        object = ReadObjectFromPersistentManager(instanceID);
    if (object == nullptr)
        return nullptr;
    MonoObject* wrapper = Scripting::ScriptingWrapperFor(object);
    // The test accepts the requested class and classes derived from it, so asking for the engine's
    // base object class matches an entry of any derived type.
    if (wrapper != nullptr && scripting_class_is_subclass_of(scripting_object_get_class(wrapper), klass))
        return wrapper;
    // Only game objects have components to search. An entry holding a texture, asked for as a
    // material, fails the class test above and ends here with null; a prefab asked for as one of
    // its components goes on to the search below.
    if (!Object::IsDerivedFromClassID(object->GetClassID(), Orvex::GameObject::GetClassIDStatic()))
        return nullptr;
    // Zero-initialised so that options not set below stay off or null.
    ScriptingGetComponentsArgs args = {};
    args.gameObject = static_cast<Orvex::GameObject*>(object);
    args.type = type;
    // One component is enough, since each entry contributes at most one match.
    args.singleResult = true;
    // Inactive objects count too, so a prefab saved as inactive can still yield its component.
    args.includeInactive = true;
    return ScriptingGetComponentsOfTypeFromGameObject(args);
}

MonoObject* Resources_CUSTOM_FindObjectsOfTypeAll(MonoObject* type)
{
    // The search returns a managed array. A Mono array is itself a managed object, so the pointer
    // can be viewed as MonoObject* without converting anything. kFindAnything selects the search
    // mode for this call.
    return reinterpret_cast<MonoObject*>(Scripting::FindObjectsOfType(type, Scripting::kFindAnything));
}

MonoObject* Resources_CUSTOM_Load(MonoString* path, MonoObject* type)
{
    // A null type is a script error and raises an exception, whereas a missing resource manager or
    // a type without a class quietly gives null below.
    if (type == nullptr)
        Scripting::RaiseNullException("(null)");
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    ResourceManager* resources = static_cast<ResourceManager*>(GetManagerPtrFromContext(ManagerContext::kResourceManager));
    if (resources == nullptr || klass == nullptr)
        return nullptr;
    // IDs are collected first and objects loaded afterwards. MatchResource can load objects and
    // run preloading, so the walk over the manager's container is finished before any of that
    // starts.
    std::vector<int> candidates;
    {
        // Lowercasing the path makes the lookup ignore ASCII case: "UI/Icon" and "ui/icon" give
        // the same key.
        const std::string lowered = ScriptingLowerAscii(ICallString(path).AsUTF8());
        const ResourceManager::range range = resources->GetPathRange(lowered);
        for (ResourceManager::Container::iterator i = range.first; i != range.second; ++i)
            candidates.push_back(i->second.GetInstanceID());
    }
    // Several entries can share one path, for example a texture and a material both named
    // "ui/icon". They are tried in container order, and the first that fits the type wins; those
    // after it are not loaded by this loop.
    for (int instanceID : candidates)
        if (MonoObject* match = MatchResource(*resources, instanceID, type, klass))
            return match;
    return nullptr;
}

MonoArray* Resources_CUSTOM_LoadAll(MonoString* path, MonoObject* type)
{
    if (type == nullptr)
        Scripting::RaiseNullException("(null)");
    MonoClass* klass = scripting_class_from_systemtypeinstance(type);
    ResourceManager* resources = static_cast<ResourceManager*>(GetManagerPtrFromContext(ManagerContext::kResourceManager));
    std::vector<int> candidates;
    // If either is null the candidate list stays empty. The loop below then never dereferences
    // resources, and the caller gets an empty array, not null.
    if (resources != nullptr && klass != nullptr)
    {
        const std::string lowered = ScriptingLowerAscii(ICallString(path).AsUTF8());
        // There is no range lookup for a folder prefix, so this walks every entry and filters by
        // path. The cost grows with the total number of resources, not with the number of matches.
        const ResourceManager::range range = resources->GetAll();
        for (ResourceManager::Container::iterator i = range.first; i != range.second; ++i)
            if (StartsWithPath(i->first, lowered))
                candidates.push_back(i->second.GetInstanceID());
    }
    std::vector<MonoObject*> found;
    // Entries that do not fit the type are skipped, so the result can be shorter than the
    // candidate list. Matches keep container order.
    for (int instanceID : candidates)
        if (MonoObject* match = MatchResource(*resources, instanceID, type, klass))
            found.push_back(match);
    // The array's element class is the engine's base object class, whatever type was asked for; a
    // caller wanting a typed array has to convert it.
    return Scripting::CreateScriptingArrayFromScriptingObjects(
        found.data(), (int)found.size(), GetScriptingManager().GetCommonClasses().orvexEngineObject);
}

MonoObject* Resources_CUSTOM_GetBuiltinResource(MonoObject* type, MonoString* path)
{
    if (type == nullptr)
        Scripting::RaiseNullException("(null)");
    // The path is passed as given, without the lowercasing that Load and LoadAll apply.
    return GetScriptingBuiltinResource(type, ICallString(path));
}

MonoObject* Resources_CUSTOM_LoadAssetAtPath(MonoString*, MonoObject*)
{
    // Both arguments are ignored: this call finds nothing by asset path and gives null for any
    // input.
    return nullptr;
}

void Resources_CUSTOM_UnloadAsset(ReadOnlyScriptingObjectOfType<Object> asset)
{
    // The pointer is passed on as GetPtr gives it, with no check here, so handling of a null asset
    // is left to UnloadAssetFromScripting.
    Scripting::UnloadAssetFromScripting(asset.GetPtr());
}

MonoObject* Resources_CUSTOM_UnloadUnusedAssets()
{
    // The new operation's reference goes straight to the wrapping function, which either stores it
    // in the managed object or releases it, so there is nothing to release here. The script
    // receives null if no wrapper could be made.
    return ScriptingAsyncOperationFor(CreateUnloadUnusedAssetsOperation(true));
}

// --- Profiler: this player has none ---

const char kNoProfiler[] = "Profiler is not supported in this build";

// Scripts can test this before using the profiler. The other state getters agree with it by
// reporting off, and the log file name is null, not an empty string.
bool Profiler_Get_Custom_PropSupported()
{
    return false;
}
bool Profiler_Get_Custom_PropEnableBinaryLog()
{
    return false;
}
bool Profiler_Get_Custom_PropEnabled()
{
    return false;
}
MonoString* Profiler_Get_Custom_PropLogFile()
{
    return nullptr;
}
void Profiler_Set_Custom_PropLogFile(MonoString*)
{
    // The setters log an error and drop the value, so reading the property back afterwards still
    // gives null or false. No exception is raised and the script carries on.
    DebugStringToFile(kNoProfiler, 0, "", 0, kLogModeError);
}
void Profiler_Set_Custom_PropEnableBinaryLog(bool)
{
    DebugStringToFile(kNoProfiler, 0, "", 0, kLogModeError);
}
void Profiler_Set_Custom_PropEnabled(bool)
{
    DebugStringToFile(kNoProfiler, 0, "", 0, kLogModeError);
}
// This call and the sampling calls below are silent no-ops, unlike the setters: code that brackets
// its work with BeginSample and EndSample runs unchanged and does not fill the log.
void Profiler_CUSTOM_AddFramesFromFile(MonoString*)
{
}
void Profiler_CUSTOM_BeginSample(MonoString*)
{
}
void Profiler_CUSTOM_BeginSampleOnly(MonoString*)
{
}
void Profiler_CUSTOM_EndSample()
{
}
UInt32 Profiler_Get_Custom_PropUsedHeapSize()
{
    // The heap and object size queries report 0 for "not measured"; zero here does not mean that
    // no memory is in use.
    return 0;
}
int Profiler_CUSTOM_GetRuntimeMemorySize(MonoObject*)
{
    return 0;
}
UInt32 Profiler_CUSTOM_GetMonoHeapSize()
{
    return 0;
}
UInt32 Profiler_CUSTOM_GetMonoUsedSize()
{
    return 0;
}
UInt32 Profiler_CUSTOM_GetTotalAllocatedMemory()
{
    // The three memory totals are real figures from the memory manager, even though the profiler
    // is absent. They are narrowed to 32 bits for the managed signature, which can represent
    // totals below 4 GiB.
    return (UInt32)GetMemoryManager().GetTotalAllocatedMemory();
}
UInt32 Profiler_CUSTOM_GetTotalUnusedReservedMemory()
{
    return (UInt32)GetMemoryManager().GetTotalUnusedReservedMemory();
}
UInt32 Profiler_CUSTOM_GetTotalReservedMemory()
{
    return (UInt32)GetMemoryManager().GetTotalReservedMemory();
}

void Reproduction_CUSTOM_CaptureScreenshot()
{
    // Takes no picture: each call ends in a managed exception carrying this message.
    Scripting::RaiseMonoException("This method only works with internal development builds.");
}

// Entry i here is bound to entry i of s_BaseClass_IcallFuncs, so index 0 ties LayerToName to
// LayerMask_CUSTOM_LayerToName. The order is that of the tables, not of the definitions above: the
// profiler's log file calls, for instance, come before its binary log calls here. A new call needs
// a line at the same position in both tables.
const char* const s_BaseClass_IcallNames[] = {
    "OrvexEngine.LayerMask::LayerToName",
    "OrvexEngine.LayerMask::NameToLayer",
    "OrvexEngine.SystemInfo::get_operatingSystem",
    "OrvexEngine.SystemInfo::get_processorType",
    "OrvexEngine.SystemInfo::get_processorCount",
    "OrvexEngine.SystemInfo::get_systemMemorySize",
    "OrvexEngine.SystemInfo::get_graphicsMemorySize",
    "OrvexEngine.SystemInfo::get_graphicsDeviceName",
    "OrvexEngine.SystemInfo::get_graphicsDeviceVendor",
    "OrvexEngine.SystemInfo::get_graphicsDeviceID",
    "OrvexEngine.SystemInfo::get_graphicsDeviceVendorID",
    "OrvexEngine.SystemInfo::get_graphicsDeviceVersion",
    "OrvexEngine.SystemInfo::get_graphicsShaderLevel",
    "OrvexEngine.SystemInfo::get_graphicsMultiThreaded",
    "OrvexEngine.SystemInfo::get_supportsShadows",
    "OrvexEngine.SystemInfo::get_supportsRenderTextures",
    "OrvexEngine.SystemInfo::get_supportsRenderToCubemap",
    "OrvexEngine.SystemInfo::get_supportsImageEffects",
    "OrvexEngine.SystemInfo::get_supports3DTextures",
    "OrvexEngine.SystemInfo::get_supportsComputeShaders",
    "OrvexEngine.SystemInfo::get_supportsInstancing",
    "OrvexEngine.SystemInfo::get_supportsSparseTextures",
    "OrvexEngine.SystemInfo::get_supportedRenderTargetCount",
    "OrvexEngine.SystemInfo::get_supportsStencil",
    "OrvexEngine.SystemInfo::SupportsRenderTextureFormat",
    "OrvexEngine.SystemInfo::SupportsTextureFormat",
    "OrvexEngine.SystemInfo::get_npotSupport",
    "OrvexEngine.SystemInfo::get_deviceUniqueIdentifier",
    "OrvexEngine.SystemInfo::get_deviceName",
    "OrvexEngine.SystemInfo::get_deviceModel",
    "OrvexEngine.SystemInfo::get_supportsAccelerometer",
    "OrvexEngine.SystemInfo::get_supportsGyroscope",
    "OrvexEngine.SystemInfo::get_supportsLocationService",
    "OrvexEngine.SystemInfo::get_supportsVibration",
    "OrvexEngine.SystemInfo::get_deviceType",
    "OrvexEngine.SystemInfo::get_maxTextureSize",
    "OrvexEngine.Coroutine::ReleaseCoroutine",
    "OrvexEngine.ScriptableObject::Internal_CreateScriptableObject",
    "OrvexEngine.ScriptableObject::INTERNAL_CALL_SetDirty",
    "OrvexEngine.ScriptableObject::CreateInstance",
    "OrvexEngine.ScriptableObject::CreateInstanceFromType",
    "OrvexEngine.Resources::FindObjectsOfTypeAll",
    "OrvexEngine.Resources::Load",
    "OrvexEngine.Resources::LoadAll",
    "OrvexEngine.Resources::GetBuiltinResource",
    "OrvexEngine.Resources::LoadAssetAtPath",
    "OrvexEngine.Resources::UnloadAsset",
    "OrvexEngine.Resources::UnloadUnusedAssets",
    "OrvexEngine.Profiler::get_supported",
    "OrvexEngine.Profiler::get_logFile",
    "OrvexEngine.Profiler::set_logFile",
    "OrvexEngine.Profiler::get_enableBinaryLog",
    "OrvexEngine.Profiler::set_enableBinaryLog",
    "OrvexEngine.Profiler::get_enabled",
    "OrvexEngine.Profiler::set_enabled",
    "OrvexEngine.Profiler::AddFramesFromFile",
    "OrvexEngine.Profiler::BeginSample",
    "OrvexEngine.Profiler::BeginSampleOnly",
    "OrvexEngine.Profiler::EndSample",
    "OrvexEngine.Profiler::get_usedHeapSize",
    "OrvexEngine.Profiler::GetRuntimeMemorySize",
    "OrvexEngine.Profiler::GetMonoHeapSize",
    "OrvexEngine.Profiler::GetMonoUsedSize",
    "OrvexEngine.Profiler::GetTotalAllocatedMemory",
    "OrvexEngine.Profiler::GetTotalUnusedReservedMemory",
    "OrvexEngine.Profiler::GetTotalReservedMemory",
    "OrvexEngineInternal.Reproduction::CaptureScreenshot",
};

// The casts to const void* erase each function's signature, so the compiler cannot notice an entry
// that is out of step with its name or whose parameters differ from the managed declaration. Both
// have to be kept right by hand.
const void* const s_BaseClass_IcallFuncs[] = {
    (const void*)&LayerMask_CUSTOM_LayerToName,
    (const void*)&LayerMask_CUSTOM_NameToLayer,
    (const void*)&SystemInfo_Get_Custom_PropOperatingSystem,
    (const void*)&SystemInfo_Get_Custom_PropProcessorType,
    (const void*)&SystemInfo_Get_Custom_PropProcessorCount,
    (const void*)&SystemInfo_Get_Custom_PropSystemMemorySize,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsMemorySize,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsDeviceName,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsDeviceVendor,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsDeviceID,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsDeviceVendorID,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsDeviceVersion,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsShaderLevel,
    (const void*)&SystemInfo_Get_Custom_PropGraphicsMultiThreaded,
    (const void*)&SystemInfo_Get_Custom_PropSupportsShadows,
    (const void*)&SystemInfo_Get_Custom_PropSupportsRenderTextures,
    (const void*)&SystemInfo_Get_Custom_PropSupportsRenderToCubemap,
    (const void*)&SystemInfo_Get_Custom_PropSupportsImageEffects,
    (const void*)&SystemInfo_Get_Custom_PropSupports3DTextures,
    (const void*)&SystemInfo_Get_Custom_PropSupportsComputeShaders,
    (const void*)&SystemInfo_Get_Custom_PropSupportsInstancing,
    (const void*)&SystemInfo_Get_Custom_PropSupportsSparseTextures,
    (const void*)&SystemInfo_Get_Custom_PropSupportedRenderTargetCount,
    (const void*)&SystemInfo_Get_Custom_PropSupportsStencil,
    (const void*)&SystemInfo_CUSTOM_SupportsRenderTextureFormat,
    (const void*)&SystemInfo_CUSTOM_SupportsTextureFormat,
    (const void*)&SystemInfo_Get_Custom_PropNpotSupport,
    (const void*)&SystemInfo_Get_Custom_PropDeviceUniqueIdentifier,
    (const void*)&SystemInfo_Get_Custom_PropDeviceName,
    (const void*)&SystemInfo_Get_Custom_PropDeviceModel,
    (const void*)&SystemInfo_Get_Custom_PropSupportsAccelerometer,
    (const void*)&SystemInfo_Get_Custom_PropSupportsGyroscope,
    (const void*)&SystemInfo_Get_Custom_PropSupportsLocationService,
    (const void*)&SystemInfo_Get_Custom_PropSupportsVibration,
    (const void*)&SystemInfo_Get_Custom_PropDeviceType,
    (const void*)&SystemInfo_Get_Custom_PropMaxTextureSize,
    (const void*)&Coroutine_CUSTOM_ReleaseCoroutine,
    (const void*)&ScriptableObject_CUSTOM_Internal_CreateScriptableObject,
    (const void*)&ScriptableObject_CUSTOM_INTERNAL_CALL_SetDirty,
    (const void*)&ScriptableObject_CUSTOM_CreateInstance,
    (const void*)&ScriptableObject_CUSTOM_CreateInstanceFromType,
    (const void*)&Resources_CUSTOM_FindObjectsOfTypeAll,
    (const void*)&Resources_CUSTOM_Load,
    (const void*)&Resources_CUSTOM_LoadAll,
    (const void*)&Resources_CUSTOM_GetBuiltinResource,
    (const void*)&Resources_CUSTOM_LoadAssetAtPath,
    (const void*)&Resources_CUSTOM_UnloadAsset,
    (const void*)&Resources_CUSTOM_UnloadUnusedAssets,
    (const void*)&Profiler_Get_Custom_PropSupported,
    (const void*)&Profiler_Get_Custom_PropLogFile,
    (const void*)&Profiler_Set_Custom_PropLogFile,
    (const void*)&Profiler_Get_Custom_PropEnableBinaryLog,
    (const void*)&Profiler_Set_Custom_PropEnableBinaryLog,
    (const void*)&Profiler_Get_Custom_PropEnabled,
    (const void*)&Profiler_Set_Custom_PropEnabled,
    (const void*)&Profiler_CUSTOM_AddFramesFromFile,
    (const void*)&Profiler_CUSTOM_BeginSample,
    (const void*)&Profiler_CUSTOM_BeginSampleOnly,
    (const void*)&Profiler_CUSTOM_EndSample,
    (const void*)&Profiler_Get_Custom_PropUsedHeapSize,
    (const void*)&Profiler_CUSTOM_GetRuntimeMemorySize,
    (const void*)&Profiler_CUSTOM_GetMonoHeapSize,
    (const void*)&Profiler_CUSTOM_GetMonoUsedSize,
    (const void*)&Profiler_CUSTOM_GetTotalAllocatedMemory,
    (const void*)&Profiler_CUSTOM_GetTotalUnusedReservedMemory,
    (const void*)&Profiler_CUSTOM_GetTotalReservedMemory,
    (const void*)&Reproduction_CUSTOM_CaptureScreenshot,
};
// The fixed number makes adding or removing a call a deliberate act: it has to be changed along
// with the tables.
static_assert(sizeof(s_BaseClass_IcallNames) / sizeof(s_BaseClass_IcallNames[0]) == 67, "67 calls");
// Catches a line added to one table alone, which would leave the longer one without a partner. It
// compares lengths only; two swapped lines still compile and would bind names to the wrong
// functions.
static_assert(sizeof(s_BaseClass_IcallNames) / sizeof(s_BaseClass_IcallNames[0]) ==
                  sizeof(s_BaseClass_IcallFuncs) / sizeof(s_BaseClass_IcallFuncs[0]),
              "one function per name");
} // namespace

void ExportBaseClass()
{
    // One count serves both tables. It is taken from the function table, and the assertion above
    // guarantees that the name table has the same length, so neither is read past its end.
    RegisterInternalCalls(s_BaseClass_IcallNames, s_BaseClass_IcallFuncs,
                          sizeof(s_BaseClass_IcallFuncs) / sizeof(s_BaseClass_IcallFuncs[0]));
}
