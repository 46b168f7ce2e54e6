#pragma once

// The player's scripting manager (class 116, manager slot 5): knows the game's assemblies by name,
// loads them into the root domain when it wakes, rebuilds the class tables and the common classes,
// and answers class and method look-ups by name.

#include "Runtime/BaseClasses/dynamic_bitset.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <string>
#include <vector>

// The vtable table's first entry, parallel to gClassIDToClass; null when cleared.
extern MonoVTable** gClassIDToVTable;

struct DomainReloadingData
{
    std::vector<int> scriptComponents; // instance IDs found at the start of the reload
    uint64_t startTime;                // absolute-time ticks
};

class MonoManager : public ScriptingManager
{
    ORVEX_DECLARE_OBJECT_CLASS(MonoManager, ScriptingManager, 116)
  public:
    enum
    {
        kEngineAssembly = 0,
        kSystemAssemblyCount = 2, // slots 0 and 1, loaded only when not yet loaded
    };
    enum ReloadResult
    {
        kReloadSucceeded = 0,
        kReloadScriptAssemblyFailed = 1,
        kReloadEngineAssemblyFailed = 2,
    };
    typedef dynamic_bitset AssemblyMask;

    MonoManager(MemLabelId label, ObjectCreationMode mode);
    ~MonoManager() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void RebuildClassIDToScriptingClass() override;
    virtual void RebuildCommonMonoClasses();

    int ReloadAssembly();
    int BeginReloadAssembly(DomainReloadingData& record);
    int EndReloadAssembly(DomainReloadingData& record, const AssemblyMask& mask);
    // True when any assembly of the mask failed.
    bool LoadAssemblies(const AssemblyMask& mask);
    // Bit 0 set, bit 1 clear, bit i from 2 set when "Managed/" + name exists.
    void GetAvailableDllAssemblyMask(AssemblyMask& mask) const;
    std::string GetAssemblyPath(int index) const;

    void SetAssemblyNames(const std::vector<std::string>& names) { m_AssemblyNames = names; }
    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    int GetAssemblyIndexFromImage(MonoImage* image) const;
    int GetAssemblyIndexFromAssemblyName(const std::string& name) const;
    std::string GetAssemblyIdentifierFromImage(MonoImage* image) const;
    MonoAssembly* GetAssembly(int index) const;
    MonoImage* GetEngineImage() const;

    MonoClass* GetMonoClassWithAssemblyName(const char* className, const char* nameSpace,
                                            const char* assemblyName) const;
    MonoClass* GetMonoClass(const char* className, const char* nameSpace) const;
    // The first class of the script images whose name and namespace match without regard to case.
    MonoClass* GetMonoClassCaseInsensitive(const char* className, const char* nameSpace) const;
    // Every class of that name, any namespace, without regard to case, in image order.
    void GetMonoClassesCaseInsensitive(const char* className, std::vector<MonoClass*>& out) const;
    MonoClass* GetBuiltinMonoClass(const char* name, bool optional) const;
    MonoClass* GetBuiltinMonoClass(const char* name, const char* nameSpace, bool optional) const;
    MonoMethod* FindStaticMonoMethod(MonoImage* image, const char* className, const char* nameSpace,
                                     const char* methodName) const;
    MonoMethod* FindStaticMonoMethod(const char* nameSpace, const char* className,
                                     const char* methodName) const;
    MonoMethod* FindStaticMonoMethod(const char* className, const char* methodName) const;
    MonoObject* InstantiateScriptingWrapperForClassID(int classID) const;

    void CleanupClassIDMaps();

    // Waits for every operation of the loading thread, then stops it: a reload must not run
    // beside it. The player runtime installs it (the preload manager sits beside this library);
    // without it a reload does not wait.
    typedef void StopPreloadingFunc();
    static void SetStopPreloadingFunc(StopPreloadingFunc* func);

  private:
    void ForgetImage(size_t index);

    std::vector<MonoImage*> m_ScriptImages; // indexed like m_AssemblyNames; null when not loaded
    std::vector<std::string> m_AssemblyNames;
    std::vector<MonoVTable*> m_ClassIDToVTable;
};

// The stack trace after the engine's managed post-processing; result unchanged when that fails.
void PostprocessStacktrace(const char* stackTrace, std::string& result);
MonoObject* MonoInstantiateScriptingWrapperForClassID(int classID);
// The class's registration callbacks; the host hands this to the object model's class table.
void RegisterClass_MonoManagerCallbacks();
