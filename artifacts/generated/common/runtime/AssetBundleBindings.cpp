// The asset bundle and manifest calls: each converts its arguments, runs one bundle operation of the
// player runtime and converts the result. Background loads come back as managed requests that the
// asynchronous-operation calls serve.
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"

#include "Runtime/Misc/AssetBundle.h"
#include "Runtime/Misc/AssetBundleManifest.h"
#include "Runtime/Misc/AssetBundleUtility.h"
#include "Runtime/Misc/LoadAssetBundleOperation.h"
#include "Runtime/Misc/SceneUnloading.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"

#include <string>
#include <vector>

namespace
{
typedef ReadOnlyScriptingObjectOfType<AssetBundle> ScriptingAssetBundle;
typedef ReadOnlyScriptingObjectOfType<AssetBundleManifest> ScriptingManifest;
typedef ScriptingObjectWithIntPtrField<AssetBundleCreateRequest> ScriptingCreateRequest;

template <class Strings> MonoArray* NewStringArray(const Strings& names)
{
    MonoArray* array =
        scripting_array_new(GetScriptingManager().GetCommonClasses().string, sizeof(MonoString*), names.size());
    for (size_t i = 0; i < names.size() && array != nullptr; ++i)
        *Scripting::GetScriptingArrayStringElementImpl(array, (int)i) =
            MonoStringNewLength(names[i].c_str(), (int)names[i].size());
    return array;
}

// A new managed request of klass over operation, which it takes the caller's reference of.
MonoObject* NewRequest(MonoClass* klass, AsyncOperation* operation)
{
    MonoObject* request = klass != nullptr ? scripting_object_new(klass) : nullptr;
    void** slot = NativeWrapperPointerSlot(request);
    if (slot == nullptr)
    {
        operation->Release();
        return nullptr;
    }
    *slot = operation;
    return request;
}

void SetField(MonoObject* object, const char* name, MonoObject* value)
{
    MonoClassField* field = scripting_class_get_field_from_name(scripting_object_get_class(object), name);
    if (field != nullptr)
        *reinterpret_cast<MonoObject**>(reinterpret_cast<char*>(object) + scripting_field_get_offset(field)) = value;
}

MonoObject* AssetBundleCreateRequest_Get_Custom_PropAssetBundle(ScriptingCreateRequest self)
{
    const int instanceID = self.GetReference().GetAssetBundleInstanceID();
    return instanceID != 0 ? Scripting::GetScriptingWrapperForInstanceID(instanceID) : nullptr;
}

void AssetBundleCreateRequest_CUSTOM_DisableCompatibilityChecks(ScriptingCreateRequest self)
{
    self.GetReference().SetPerformCompatibilityCheck(false);
}

MonoObject* AssetBundle_CUSTOM_CreateFromMemory(MonoArray* bytes)
{
    if (bytes == nullptr)
        return nullptr;
    const int length = (int)scripting_array_length(bytes);
    const unsigned char* data =
        length > 0 ? static_cast<const unsigned char*>(scripting_array_element_ptr(bytes, 0, 1)) : nullptr;
    AssetBundleCreateRequest* request = new AssetBundleCreateRequest(data, length);
    return NewRequest(GetScriptingManager().GetCommonClasses().assetBundleCreateRequest, request);
}

MonoObject* AssetBundle_CUSTOM_CreateFromMemoryImmediate(MonoArray* bytes)
{
    if (bytes == nullptr)
        return nullptr;
    const int length = (int)scripting_array_length(bytes);
    const unsigned char* data =
        length > 0 ? static_cast<const unsigned char*>(scripting_array_element_ptr(bytes, 0, 1)) : nullptr;
    return Scripting::ScriptingWrapperFor(ExtractAssetBundle(data, length, true));
}

MonoObject* AssetBundle_CUSTOM_CreateFromFile(MonoString* path)
{
    AssetBundle* bundle;
    {
        const std::string file = ICallString(path).AsUTF8();
        bundle = ExtractAssetBundle(file);
    }
    return Scripting::ScriptingWrapperFor(bundle);
}

MonoObject* AssetBundle_Get_Custom_PropMainAsset(ScriptingAssetBundle self)
{
    return Scripting::ScriptingWrapperFor(LoadMainObjectFromAssetBundle(self.GetReference()));
}

bool AssetBundle_CUSTOM_Contains(ScriptingAssetBundle self, MonoString* name)
{
    AssetBundle& bundle = self.GetReference();
    const std::string path = ScriptingLowerAscii(ICallString(name).AsUTF8());
    const AssetBundle::range range = bundle.GetPathRange(path);
    return range.first != range.second;
}

MonoObject* AssetBundle_CUSTOM_Load(MonoObject*, MonoString*, MonoObject*)
{
    return nullptr;
}
MonoObject* AssetBundle_CUSTOM_LoadAsync(MonoObject* self, MonoString* name, MonoObject* type)
{
    return AssetBundle_CUSTOM_Load(self, name, type);
}

MonoObject* AssetBundle_CUSTOM_LoadAll(MonoObject*, MonoObject*)
{
    return nullptr;
}

MonoObject* AssetBundle_CUSTOM_LoadAsset_Internal(ScriptingAssetBundle self, MonoString* name, MonoObject* type)
{
    AssetBundle& bundle = self.GetReference();
    Object* asset;
    {
        const std::string path = ICallString(name).AsUTF8();
        asset = LoadNamedObjectFromAssetBundle(bundle, path, type);
    }
    return Scripting::ScriptingWrapperFor(asset);
}

MonoObject* StartLoad(ScriptingAssetBundle self, MonoString* name, MonoObject* type, bool withSubAssets)
{
    AssetBundle& bundle = self.GetReference();
    LoadAssetBundleOperation* operation;
    {
        const std::string path = ICallString(name).AsUTF8();
        operation = LoadAssetBundleOperation::LoadAssetBundle(bundle, path, withSubAssets);
    }
    MonoObject* request = NewRequest(GetBuiltinScriptingClass("AssetBundleRequest", false), operation);
    if (request != nullptr)
    {
        // The script's own name string, as it passed it.
        SetField(request, "m_AssetBundle", self.GetScriptingObject());
        SetField(request, "m_Path", reinterpret_cast<MonoObject*>(name));
        SetField(request, "m_Type", type);
    }
    return request;
}

MonoObject* AssetBundle_CUSTOM_LoadAssetAsync_Internal(ScriptingAssetBundle self, MonoString* name, MonoObject* type)
{
    return StartLoad(self, name, type, false);
}

MonoObject* AssetBundle_CUSTOM_LoadAssetWithSubAssetsAsync_Internal(ScriptingAssetBundle self, MonoString* name,
                                                                  MonoObject* type)
{
    return StartLoad(self, name, type, true);
}

MonoArray* AssetBundle_CUSTOM_LoadAssetWithSubAssets_Internal(ScriptingAssetBundle self, MonoString* name,
                                                             MonoObject* type)
{
    AssetBundle& bundle = self.GetReference();
    MonoArray* array;
    {
        std::vector<Object*> objects;
        const std::string path = ICallString(name).AsUTF8();
        LoadAssetWithSubAssetFromAssetBundle(bundle, path, type, objects);
        array = scripting_array_new(GetScriptingManager().GetCommonClasses().orvexEngineObject, sizeof(MonoObject*),
                                    objects.size());
        for (size_t i = 0; i < objects.size() && array != nullptr; ++i)
            *Scripting::GetScriptingArrayObjectElementImpl(array, (int)i) = Scripting::ScriptingWrapperFor(objects[i]);
    }
    return array;
}

void AssetBundle_CUSTOM_Unload(ScriptingAssetBundle self, bool unloadAllLoadedObjects)
{
    UnloadAssetBundle(self.GetReference(), unloadAllLoadedObjects);
}

MonoArray* AssetBundle_CUSTOM_AllAssetNames(ScriptingAssetBundle self)
{
    AssetBundle& bundle = self.GetReference();
    MonoArray* array;
    {
        std::vector<OrvexStr> names;
        GetAllAssetNamesFromAssetBundle(bundle, names);
        array = NewStringArray(names);
    }
    return array;
}

MonoArray* AssetBundleManifest_CUSTOM_GetAllAssetBundles(ScriptingManifest self)
{
    AssetBundleManifest& manifest = self.GetReference();
    MonoArray* array;
    {
        std::vector<OrvexStr> names;
        manifest.GetAllAssetBundles(names);
        array = NewStringArray(names);
    }
    return array;
}

Hash128 AssetBundleManifest_CUSTOM_GetAssetBundleHash(ScriptingManifest self, MonoString* name)
{
    AssetBundleManifest& manifest = self.GetReference();
    const std::string bundle = ICallString(name).AsUTF8();
    return manifest.GetAssetBundleHash(OrvexStr(bundle.c_str()));
}

MonoArray* Dependencies(ScriptingManifest self, MonoString* name, bool all)
{
    AssetBundleManifest& manifest = self.GetReference();
    MonoArray* array;
    {
        const std::string bundle = ICallString(name).AsUTF8();
        std::vector<OrvexStr> names;
        if (all)
            manifest.CollectAllDependencies(OrvexStr(bundle.c_str()), names);
        else
            manifest.CollectDirectDependencies(OrvexStr(bundle.c_str()), names);
        array = NewStringArray(names);
    }
    return array;
}

MonoArray* AssetBundleManifest_CUSTOM_GetDirectDependencies(ScriptingManifest self, MonoString* name)
{
    return Dependencies(self, name, false);
}

MonoArray* AssetBundleManifest_CUSTOM_GetAllDependencies(ScriptingManifest self, MonoString* name)
{
    return Dependencies(self, name, true);
}

const char* const s_AssetBundleBindings_IcallNames[] = {
    "OrvexEngine.AssetBundleCreateRequest::get_assetBundle",
    "OrvexEngine.AssetBundleCreateRequest::DisableCompatibilityChecks",
    "OrvexEngine.AssetBundle::CreateFromMemory",
    "OrvexEngine.AssetBundle::CreateFromMemoryImmediate",
    "OrvexEngine.AssetBundle::CreateFromFile",
    "OrvexEngine.AssetBundle::get_mainAsset",
    "OrvexEngine.AssetBundle::Contains",
    "OrvexEngine.AssetBundle::Load",
    "OrvexEngine.AssetBundle::LoadAsync",
    "OrvexEngine.AssetBundle::LoadAll",
    "OrvexEngine.AssetBundle::LoadAsset_Internal",
    "OrvexEngine.AssetBundle::LoadAssetAsync_Internal",
    "OrvexEngine.AssetBundle::LoadAssetWithSubAssets_Internal",
    "OrvexEngine.AssetBundle::LoadAssetWithSubAssetsAsync_Internal",
    "OrvexEngine.AssetBundle::Unload",
    "OrvexEngine.AssetBundle::AllAssetNames",
};

const void* const s_AssetBundleBindings_IcallFuncs[] = {
    (const void*)&AssetBundleCreateRequest_Get_Custom_PropAssetBundle,
    (const void*)&AssetBundleCreateRequest_CUSTOM_DisableCompatibilityChecks,
    (const void*)&AssetBundle_CUSTOM_CreateFromMemory,
    (const void*)&AssetBundle_CUSTOM_CreateFromMemoryImmediate,
    (const void*)&AssetBundle_CUSTOM_CreateFromFile,
    (const void*)&AssetBundle_Get_Custom_PropMainAsset,
    (const void*)&AssetBundle_CUSTOM_Contains,
    (const void*)&AssetBundle_CUSTOM_Load,
    (const void*)&AssetBundle_CUSTOM_LoadAsync,
    (const void*)&AssetBundle_CUSTOM_LoadAll,
    (const void*)&AssetBundle_CUSTOM_LoadAsset_Internal,
    (const void*)&AssetBundle_CUSTOM_LoadAssetAsync_Internal,
    (const void*)&AssetBundle_CUSTOM_LoadAssetWithSubAssets_Internal,
    (const void*)&AssetBundle_CUSTOM_LoadAssetWithSubAssetsAsync_Internal,
    (const void*)&AssetBundle_CUSTOM_Unload,
    (const void*)&AssetBundle_CUSTOM_AllAssetNames,
};
static_assert(sizeof(s_AssetBundleBindings_IcallNames) / sizeof(s_AssetBundleBindings_IcallNames[0]) ==
                  sizeof(s_AssetBundleBindings_IcallFuncs) / sizeof(s_AssetBundleBindings_IcallFuncs[0]),
              "one function per name");
} // namespace

void ExportAssetBundleBindings()
{
    RegisterInternalCalls(s_AssetBundleBindings_IcallNames, s_AssetBundleBindings_IcallFuncs,
                          sizeof(s_AssetBundleBindings_IcallFuncs) / sizeof(s_AssetBundleBindings_IcallFuncs[0]));
}

void ExportAssetBundleManifestBindings()
{
    RegisterInternalCall("OrvexEngine.AssetBundleManifest::GetAllAssetBundles",
                         (const void*)&AssetBundleManifest_CUSTOM_GetAllAssetBundles);
    RegisterInternalCall("OrvexEngine.AssetBundleManifest::GetAssetBundleHash",
                         (const void*)&AssetBundleManifest_CUSTOM_GetAssetBundleHash);
    RegisterInternalCall("OrvexEngine.AssetBundleManifest::GetDirectDependencies",
                         (const void*)&AssetBundleManifest_CUSTOM_GetDirectDependencies);
    RegisterInternalCall("OrvexEngine.AssetBundleManifest::GetAllDependencies",
                         (const void*)&AssetBundleManifest_CUSTOM_GetAllDependencies);
}
