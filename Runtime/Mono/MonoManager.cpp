/*
 * Loads the game's managed assemblies and answers lookups of their classes and methods.
 * Deserialising the manager supplies the assembly names; AwakeFromLoad then runs a reload in two
 * phases, the engine assembly first and the available script assemblies after it, and rebuilds the
 * class, vtable and common-class tables from the loaded images. m_AssemblyNames and m_ScriptImages
 * share one index, and a null image means that the assembly is not loaded. The lookups read these
 * tables, so they find script classes only after a reload.
 */
#include "Runtime/Mono/MonoManager.h"

#include "PlatformDependent/Linux/MachTime/MachTime.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/PlayerPluginStandIns.h"
#include "Runtime/Misc/Plugins.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoRuntimeStartup.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/ScriptingHostHooks.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

// Borrowed pointer to the storage of the manager's m_ClassIDToVTable. It has to be set again
// whenever that vector is reassigned or cleared.
MonoVTable** gClassIDToVTable = nullptr;

ORVEX_IMPLEMENT_OBJECT_CLASS(MonoManager, "MonoManager", false)
ORVEX_DEFINE_MANAGER_ACCESSORS(MonoManager, kMonoManager)

void RegisterClass_MonoManagerCallbacks()
{
    RegisterInitializeClassCallback(MonoManager::GetClassIDStatic(), MonoManager::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

namespace
{
// Assembly names come from data files: a name may not leave the "Managed" folder.
bool IsSafeAssemblyName(const std::string& name)
{
    // Plain text matching: "Game.dll" passes, while "sub/Game.dll", "..\\Game.dll" and also
    // "a..b.dll" are refused.
    return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
           name.find("..") == std::string::npos;
}

MonoManager::StopPreloadingFunc* s_StopPreloading = nullptr; // set on the main thread at start-up

double SecondsSince(uint64_t start)
{
    const machtime::Timebase timebase = machtime::GetTimebase();
    const uint64_t ticks = machtime::GetAbsoluteTime() - start;
    // Ticks times numer / denom are nanoseconds. The cast comes first so that the product is
    // computed in double and cannot overflow 64 bits. With a timebase of 1/1, 2500000000 ticks
    // give 2.5.
    return (double)ticks * timebase.numer / timebase.denom / 1e9;
}
} // namespace

MonoManager::MonoManager(MemLabelId label, ObjectCreationMode mode)
    : ScriptingManager(label, mode)
{
    mono_set_find_plugin_callback(FindAndLoadOrvexPlugin);
    SetNativeLibsPath(GetApplicationNativeLibsPath());
    mono_dl_fallback_register(mono_fallback_dlopen, mono_fallback_lookup_symbol, mono_fallback_close,
                              nullptr);
    ClearClassTables();
}

MonoManager::~MonoManager()
{
    // The globals are cleared only while they still point into this manager's tables; those of
    // another manager stay in place.
    if (gClassIDToVTable == m_ClassIDToVTable.data())
        gClassIDToVTable = nullptr;
    if (gClassIDToClass == m_ClassIDToMonoClass.data())
        gClassIDToClass = nullptr;
}

void MonoManager::MainThreadCleanup()
{
    gClassIDToVTable = nullptr;
    gClassIDToClass = nullptr;
    ScriptingManager::MainThreadCleanup();
}

template <class TransferFunction> void MonoManager::Transfer(TransferFunction& transfer)
{
    // The global-game-manager part has no fields.
    transfer.SetVersion(2);
    transfer.Transfer(m_ScriptManager.GetScripts(), "m_Scripts");
    m_ScriptManager.Normalize();
    transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
    if (transfer.IsOldVersion(1))
    {
        // Version 1 data gets its first two slots rewritten. The second is blanked and not erased,
        // because erasing would shift the index of each later assembly; an empty name fails
        // IsSafeAssemblyName and so is not loaded. For example {A, B, C.dll} with custom DLLs
        // {C.dll, D.dll} becomes {kEngineAssemblyName, "", C.dll, D.dll}.
        if (m_AssemblyNames.size() >= 2)
        {
            m_AssemblyNames[0] = kEngineAssemblyName;
            m_AssemblyNames[1].clear();
        }
        std::vector<std::string> customDlls;
        transfer.Transfer(customDlls, "m_CustomDlls");
        for (const std::string& name : customDlls)
            if (std::find(m_AssemblyNames.begin(), m_AssemblyNames.end(), name) == m_AssemblyNames.end())
                m_AssemblyNames.push_back(name);
    }
}

#define ORVEX_MONOMANAGER_REDIRECT(TransferType)                                                             \
    void MonoManager::VirtualRedirectTransfer(TransferType& transfer)                                        \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                                  \
    }
ORVEX_MONOMANAGER_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_MONOMANAGER_REDIRECT(StreamedBinaryRead<false>)
ORVEX_MONOMANAGER_REDIRECT(StreamedBinaryRead<true>)
ORVEX_MONOMANAGER_REDIRECT(SafeBinaryRead)
ORVEX_MONOMANAGER_REDIRECT(ProxyTransfer)
#undef ORVEX_MONOMANAGER_REDIRECT

void MonoManager::AwakeFromLoad(AwakeFromLoadMode mode)
{
    ScriptingManager::AwakeFromLoad(mode);
    // The assembly names are known only after Transfer has run, so loading waits until here and
    // not in the constructor.
    ReloadAssembly();
}

// Script assemblies refer to the engine assembly, so a failure in the first phase ends the reload
// before any of them is opened. A failed script assembly is reported only after the second phase
// has finished.
int MonoManager::ReloadAssembly()
{
    DomainReloadingData record;
    const int begin = BeginReloadAssembly(record);
    if (begin == kReloadEngineAssemblyFailed)
        return begin;
    AssemblyMask mask(kMemMono);
    GetAvailableDllAssemblyMask(mask);
    return EndReloadAssembly(record, mask);
}

void MonoManager::SetStopPreloadingFunc(StopPreloadingFunc* func)
{
    s_StopPreloading = func;
}

int MonoManager::BeginReloadAssembly(DomainReloadingData& record)
{
    printf_console("Begin MonoManager ReloadAssembly\n");
    // Preloading is stopped before the wrappers and images that it could be using are dropped
    // below.
    if (s_StopPreloading != nullptr)
        s_StopPreloading();
    record.startTime = machtime::GetAbsoluteTime();
    RemoveErrorWithIdentifierFromConsole(GetInstanceID());
    if (std::any_of(m_ScriptImages.begin(), m_ScriptImages.end(),
                    [](MonoImage* image) { return image != nullptr; }))
        ErrorString("Reload Assembly may not be called multiple times in the player");

    Object::FindAllDerivedObjects(kScriptComponentClassID, &record.scriptComponents);
    // Instances are released through their components before the cached wrappers are cleared and
    // the images forgotten. An ID that no longer resolves to an object is skipped.
    for (int id : record.scriptComponents)
        if (VudiDoverezor* behaviour = PPtr<VudiDoverezor>(id))
            behaviour->ReleaseMonoInstance();
    std::vector<Object*> objects;
    Object::FindObjectsOfType(0, &objects);
    // A cached wrapper belongs to a class of the previous images, so no native object may keep one
    // across the reload.
    for (Object* object : objects)
        if (object->GetCachedScriptingObject() != nullptr)
            object->SetCachedScriptingObject(nullptr);

    ClearCommonScriptingClasses(m_CommonScriptingClasses);
    std::fill(m_ScriptImages.begin(), m_ScriptImages.end(), nullptr);

    // The runtime's process-wide settings are put in place before LoadAssemblies opens the first
    // image.
    mono_security_set_core_clr_platform_callback([](const char* image) -> int
                                                 { return isPlatformCodeCallback(image); });
    mono_security_set_mode(0);
    mono_verifier_set_mode(0);
    mono_orvex_socket_security_enabled_set(false);

    // Only the engine's bit is set, so this pass loads that one assembly and forgets the images of
    // the other system slots.
    AssemblyMask engineOnly(kMemMono);
    engineOnly.resize(kSystemAssemblyCount);
    engineOnly.set(kEngineAssembly);
    const bool failed = LoadAssemblies(engineOnly);
    // Runs whether or not the load succeeded, to collect the managed objects that lost their last
    // reference above.
    mono_gc_collect(mono_gc_max_generation());
    if (failed)
    {
        // After a failure the system images and class tables are emptied together, so that lookups
        // answer null and do not hand out classes of a half-finished load.
        for (size_t i = 0; i < m_ScriptImages.size() && i < kSystemAssemblyCount; ++i)
            m_ScriptImages[i] = nullptr;
        CleanupClassIDMaps();
        return kReloadEngineAssemblyFailed;
    }
    return kReloadSucceeded;
}

// The order matters: the class tables are built from the loaded images, and the common classes are
// looked up after them. The tables are rebuilt even when a script assembly failed, so the classes
// of the others remain usable.
int MonoManager::EndReloadAssembly(DomainReloadingData& record, const AssemblyMask& mask)
{
    const bool failed = LoadAssemblies(mask);
    RebuildClassIDToScriptingClass();
    RebuildCommonMonoClasses();

    std::vector<int> found;
    // This check and the next only log; neither changes the result of the reload.
    if (Object::FindAllDerivedObjects(kScriptComponentClassID, &found) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(VudiDoverezor), NULL) != 0");
    const int scriptClassID = Object::StringToClassID("MonoScript");
    if (scriptClassID != -1 && Object::FindAllDerivedObjects(scriptClassID, &found) != 0)
        ErrorString("Object::FindAllDerivedObjects (ClassID(MonoScript), NULL) != 0");

    printf_console("- Completed reload, in %6.3f seconds\n", SecondsSince(record.startTime));
    return failed ? kReloadScriptAssemblyFailed : kReloadSucceeded;
}

// The image table grows only as assemblies are loaded and can be shorter than the name list, hence
// the range check.
void MonoManager::ForgetImage(size_t index)
{
    if (index < m_ScriptImages.size())
        m_ScriptImages[index] = nullptr;
}

// Returns true when at least one assembly failed, not when all were loaded. An empty name list
// counts as success. A clear bit in the mask makes the manager forget that image, so a mask
// describes the whole wanted state and not an addition to it.
bool MonoManager::LoadAssemblies(const AssemblyMask& mask)
{
    if (m_AssemblyNames.empty())
        return false;
    bool anyFailed = false;
    bool systemLoaded = false;
    for (size_t i = 0; i < mask.size() && i < m_AssemblyNames.size(); ++i)
    {
        if (!mask.test(i))
        {
            ForgetImage(i);
            continue;
        }
        // Growing to i + 1 keeps each image at the index of its name even when earlier slots were
        // skipped.
        if (m_ScriptImages.size() < i + 1)
            m_ScriptImages.resize(i + 1, nullptr);
        // The second phase sets the engine's bit again. Its image from the first phase is kept
        // here, and systemLoaded stays false, so the initializer below does not run a second time.
        if (i < kSystemAssemblyCount && m_ScriptImages[i] != nullptr)
            continue;

        const std::string path = GetAssemblyPath((int)i);
        // Cleared before the attempt, so that each failure path below leaves null in the slot.
        ForgetImage(i);
        if (i < kSystemAssemblyCount)
            systemLoaded = true;

        bool loaded = false;
        // A refused name falls through with loaded still false and is reported like a file that
        // could not be read.
        if (IsSafeAssemblyName(m_AssemblyNames[i]))
        {
            const std::string absolute = PathToAbsolutePath(path);
            std::string bytes;
            if (ReadStringFromFile(&bytes, absolute))
            {
                MonoImageOpenStatus status = MONO_IMAGE_OK;
                // The third argument makes the runtime copy the data, which lets bytes go out of
                // scope while the image lives on. An empty file yields a null image with the
                // status still OK, so the test below checks both.
                MonoImage* image =
                    bytes.empty()
                        ? nullptr
                        : mono_image_open_from_data_with_name(&bytes[0], (uint32_t)bytes.size(), true,
                                                              &status, false, absolute.c_str());
                if (status != MONO_IMAGE_OK || image == nullptr)
                {
                    printf_console("Failed loading assembly %s\n", path.c_str());
                }
                else
                {
                    printf_console("Loading %s into Orvex Child Domain\n", absolute.c_str());
                    MonoAssembly* assembly =
                        mono_assembly_load_from_full(image, absolute.c_str(), &status, false);
                    // Gives up the reference from opening; a loaded assembly holds its own. This
                    // is done before the null test so that a failed load releases the image too.
                    mono_image_close(image);
                    if (assembly == nullptr)
                    {
                        printf_console("Failed loading assembly '%s'\n", path.c_str());
                    }
                    else
                    {
                        // Taken from the assembly, because the reference to the opened image has
                        // just been given up.
                        m_ScriptImages[i] = mono_assembly_get_image(assembly);
                        loaded = true;
                    }
                }
            }
        }
        if (!loaded)
        {
            // One failure does not end the loop; the remaining assemblies are still tried.
            anyFailed = true;
            DebugStringToFile("Loading script assembly \"" + path + "\" failed!", 0, __FILE__, __LINE__,
                              kLogModeError, 0, GetInstanceID());
        }
        else if (i == kEngineAssembly)
        {
            // The wrapper layout is measured as soon as the engine assembly is in, before the
            // initializer below runs managed code.
            MeasureScriptingWrapperLayout(
                mono_class_from_name(m_ScriptImages[i], kEngineNameSpace, "Object"));
            RunRecordLayoutChecks();
        }
    }

    if (systemLoaded)
    {
        ScriptingMethodMono init =
            Scripting::GetMethod(kEngineAssemblyName, kEngineNameSpace, "ClassLibraryInitializer", "Init");
        // systemLoaded is set before the outcome of a load is known, so the method can be missing
        // here, for instance after a failed engine load.
        if (init.method != nullptr)
        {
            MonoException* exception = nullptr;
            scripting_method_invoke(init, nullptr, nullptr, &exception);
            if (exception != nullptr)
                Scripting::LogException(exception, 0, "");
        }
    }
    return anyFailed;
}

// The engine's bit is set without looking for its file. A script assembly needs an accepted name
// and an existing file, so a missing one is left out silently and does not count as a load
// failure. Other system slots are left clear.
void MonoManager::GetAvailableDllAssemblyMask(AssemblyMask& mask) const
{
    mask.resize(m_AssemblyNames.size());
    for (size_t i = 0; i < m_AssemblyNames.size(); ++i)
    {
        const bool available =
            i == kEngineAssembly || (i >= kSystemAssemblyCount && IsSafeAssemblyName(m_AssemblyNames[i]) &&
                                     IsFileCreated(GetAssemblyPath((int)i)));
        mask.set(i, available);
    }
}

// The index is not checked: callers pass one below m_AssemblyNames.size(). The result is relative,
// such as Managed/Game.dll, and LoadAssemblies makes it absolute.
std::string MonoManager::GetAssemblyPath(int index) const
{
    return AppendPathName("Managed", m_AssemblyNames[(size_t)index]);
}

void MonoManager::RebuildClassIDToScriptingClass()
{
    ScriptingManager::RebuildClassIDToScriptingClass();
    // The base class has just refilled m_ClassIDToMonoClass, so the vtable table takes its new
    // size. IDs without a managed class keep null, which InstantiateScriptingWrapperForClassID
    // tests for.
    m_ClassIDToVTable.assign(m_ClassIDToMonoClass.size(), nullptr);
    // assign may have moved the storage, so the global pointer is taken again.
    gClassIDToVTable = m_ClassIDToVTable.data();
    for (size_t i = 0; i < m_ClassIDToMonoClass.size(); ++i)
        if (m_ClassIDToMonoClass[i] != nullptr)
            m_ClassIDToVTable[i] = mono_class_vtable(mono_domain_get(), m_ClassIDToMonoClass[i]);
}

void MonoManager::RebuildCommonMonoClasses()
{
    FillCommonScriptingClasses(m_CommonScriptingClasses);
    // The offsets are measured on the classes filled in just above, so this has to follow them.
    MeasureCoroutineFieldOffsets(m_CommonScriptingClasses);
    if (m_CommonScriptingClasses.setProjectFolder.method == nullptr)
        return;
    // Creating the managed string and invoking the method both need a thread attached to the
    // runtime.
    if (scripting_thread_current() == nullptr)
    {
        ErrorString("Thread is not attached to scripting runtime");
        return;
    }
    std::string folder = File::GetCurrentDirectory();
    // Managed code receives the folder with a trailing slash, /games/demo as /games/demo/. An
    // empty folder stays empty, since a lone slash would name the root.
    if (!folder.empty())
        folder += "/";
    void* arguments[] = {MonoStringNew(folder)};
    MonoException* exception = nullptr;
    scripting_method_invoke(m_CommonScriptingClasses.setProjectFolder, nullptr, arguments, &exception);
    if (exception != nullptr)
        Scripting::LogException(exception, 0, "");
}

int MonoManager::GetAssemblyIndexFromImage(MonoImage* image) const
{
    // Forgotten slots hold null, so without this test a null image would match the first of them
    // and get a valid index.
    if (image == nullptr)
        return -1;
    auto found = std::find(m_ScriptImages.begin(), m_ScriptImages.end(), image);
    return found == m_ScriptImages.end() ? -1 : (int)(found - m_ScriptImages.begin());
}

// The comparison is exact: case and the .dll extension both count. Of duplicate names the first
// wins.
int MonoManager::GetAssemblyIndexFromAssemblyName(const std::string& name) const
{
    auto found = std::find(m_AssemblyNames.begin(), m_AssemblyNames.end(), name);
    return found == m_AssemblyNames.end() ? -1 : (int)(found - m_AssemblyNames.begin());
}

std::string MonoManager::GetAssemblyIdentifierFromImage(MonoImage* image) const
{
    const int index = GetAssemblyIndexFromImage(image);
    // The index found among the images also selects the name, because both tables share their
    // order.
    return index < 0 ? std::string() : m_AssemblyNames[(size_t)index];
}

MonoAssembly* MonoManager::GetAssembly(int index) const
{
    if (index < 0 || (size_t)index >= m_ScriptImages.size() || m_ScriptImages[(size_t)index] == nullptr)
        return nullptr;
    return mono_image_get_assembly(m_ScriptImages[(size_t)index]);
}

MonoImage* MonoManager::GetEngineImage() const
{
    return m_ScriptImages.empty() ? nullptr : m_ScriptImages[kEngineAssembly];
}

MonoClass* MonoManager::GetMonoClassWithAssemblyName(const char* className, const char* nameSpace,
                                                     const char* assemblyName) const
{
    MonoImage* image = nullptr;
    if (strcmp(assemblyName, kCorLibAssemblyName) == 0)
    {
        image = mono_get_corlib();
    }
    else
    {
        const int index = GetAssemblyIndexFromAssemblyName(assemblyName);
        if (index >= 0)
        {
            // A listed assembly that is not loaded gives null here; the runtime's own lookup below
            // serves only names missing from the list.
            image = (size_t)index < m_ScriptImages.size() ? m_ScriptImages[(size_t)index] : nullptr;
        }
        else
        {
            std::string name = assemblyName;
            // The runtime looks assemblies up by simple name, so the extension goes in any case:
            // Foo.DLL becomes Foo. The size test leaves a bare ".dll" as it is.
            if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".dll") == 0)
                name.resize(name.size() - 4);
            MonoAssemblyName* parsed = mono_assembly_name_parse(name.c_str());
            // This finds only assemblies that the runtime has already loaded; it does not load
            // one.
            MonoAssembly* assembly = parsed ? mono_assembly_loaded(parsed) : nullptr;
            mono_orvex_assembly_name_release(parsed);
            image = assembly ? mono_assembly_get_image(assembly) : nullptr;
        }
    }
    return image ? mono_class_from_name(image, nameSpace, className) : nullptr;
}

// The core library is searched first and then the images by index, so when two assemblies define
// the same class the lower index wins.
MonoClass* MonoManager::GetMonoClass(const char* className, const char* nameSpace) const
{
    if (MonoClass* klass = mono_class_from_name(mono_get_corlib(), nameSpace, className))
        return klass;
    for (MonoImage* image : m_ScriptImages)
        if (image != nullptr)
            if (MonoClass* klass = mono_class_from_name(image, nameSpace, className))
                return klass;
    return nullptr;
}

namespace
{
// Calls visit with every class an image defines, in table order, until it answers false.
template <class Visit> void ForEachClassOfImage(MonoImage* image, Visit visit)
{
    const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    // Metadata rows count from 1, and a token is the table's tag combined with the row: row 5 of
    // the type table is 0x02000005.
    for (int row = 1; row <= rows; ++row)
        if (MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | (uint32_t)row))
            if (!visit(klass))
                return;
}
} // namespace

MonoClass* MonoManager::GetMonoClassCaseInsensitive(const char* className, const char* nameSpace) const
{
    MonoClass* found = nullptr;
    for (MonoImage* image : m_ScriptImages)
    {
        // The first match ends the search: the visitor stops the walk within an image, and this
        // test skips the images after it.
        if (image == nullptr || found != nullptr)
            continue;
        ForEachClassOfImage(image,
                            [&](MonoClass* klass)
                            {
                                if (strcasecmp(mono_class_get_name(klass), className) == 0 &&
                                    strcasecmp(mono_class_get_namespace(klass), nameSpace) == 0)
                                    found = klass;
                                return found == nullptr;
                            });
    }
    return found;
}

// Matches the class name in any namespace and collects each hit. Results are appended, so what the
// vector already held stays in front.
void MonoManager::GetMonoClassesCaseInsensitive(const char* className, std::vector<MonoClass*>& out) const
{
    for (MonoImage* image : m_ScriptImages)
        if (image != nullptr)
            ForEachClassOfImage(image,
                                [&](MonoClass* klass)
                                {
                                    if (strcasecmp(mono_class_get_name(klass), className) == 0)
                                        out.push_back(klass);
                                    return true;
                                });
}

MonoClass* MonoManager::GetBuiltinMonoClass(const char* name, bool optional) const
{
    return GetBuiltinMonoClass(name, kEngineNameSpace, optional);
}

MonoClass* MonoManager::GetBuiltinMonoClass(const char* name, const char* nameSpace, bool optional) const
{
    MonoImage* image = GetEngineImage();
    MonoClass* klass = image ? mono_class_from_name(image, nameSpace, name) : nullptr;
    // A missing class gives null either way; optional only decides whether that is logged.
    if (klass == nullptr && !optional)
        ErrorString(
            Format("Mono Class %s couldn't be found! This might lead to random crashes later on!", name));
    return klass;
}

MonoMethod* MonoManager::FindStaticMonoMethod(MonoImage* image, const char* className, const char* nameSpace,
                                              const char* methodName) const
{
    MonoClass* klass = image ? mono_class_from_name(image, nameSpace, className) : nullptr;
    // A parameter count of -1 accepts any signature, so overloads are not told apart.
    return klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoMethod* MonoManager::FindStaticMonoMethod(const char* nameSpace, const char* className,
                                              const char* methodName) const
{
    MonoClass* klass = GetMonoClass(className, nameSpace);
    return klass ? mono_class_get_method_from_name(klass, methodName, -1) : nullptr;
}

MonoMethod* MonoManager::FindStaticMonoMethod(const char* className, const char* methodName) const
{
    const char* spaces[] = {"OrvexEngine", "OrvexEditor", "OrvexEditorInternal"};
    // The first namespace that has the class decides. If the method is missing there the answer is
    // null, and later namespaces are not tried.
    for (const char* space : spaces)
        if (GetMonoClass(className, space) != nullptr)
            return FindStaticMonoMethod(space, className, methodName);
    return nullptr;
}

MonoObject* MonoManager::InstantiateScriptingWrapperForClassID(int classID) const
{
    if (classID < 0 || (size_t)classID >= m_ClassIDToVTable.size() ||
        m_ClassIDToVTable[(size_t)classID] == nullptr)
        return nullptr;
    // Only allocates the object: no managed constructor runs, and connecting it to a native object
    // is left to the caller.
    return mono_object_new_specific(m_ClassIDToVTable[(size_t)classID]);
}

MonoObject* MonoInstantiateScriptingWrapperForClassID(int classID)
{
    MonoManager* manager = GetMonoManagerPtr();
    return manager ? manager->InstantiateScriptingWrapperForClassID(classID) : nullptr;
}

void MonoManager::CleanupClassIDMaps()
{
    ClearClassTables();
    m_ClassIDToVTable.clear();
    // Clearing the vector leaves its old storage unusable, so the global must not go on pointing
    // at it.
    gClassIDToVTable = nullptr;
    ClearCommonScriptingClasses(m_CommonScriptingClasses);
}

// result is written only on success. On each early return it keeps what the caller put there, so a
// caller can pass the raw trace as a fallback.
void PostprocessStacktrace(const char* stackTrace, std::string& result)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || manager->GetCommonClasses().postprocessStacktrace.method == nullptr)
        return;
    if (scripting_thread_current() == nullptr)
    {
        ErrorString("Thread is not attached to scripting runtime");
        return;
    }
    bool strip = true;
    // The invoke convention takes reference types as the object pointer itself and value types by
    // address, hence &strip next to the plain string.
    void* arguments[] = {MonoStringNew(stackTrace), &strip};
    MonoException* exception = nullptr;
    MonoObject* processed = scripting_method_invoke(manager->GetCommonClasses().postprocessStacktrace,
                                                    nullptr, arguments, &exception);
    if (exception != nullptr)
    {
        printf_console("Failed to postprocess stacktrace\n");
        return;
    }
    result = MonoStringToCpp(reinterpret_cast<MonoString*>(processed));
}
