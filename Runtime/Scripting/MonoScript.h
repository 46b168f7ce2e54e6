#pragma once

// The asset that names one managed script class by assembly, namespace and class name; script
// components reach the shared cache of that class through it.

#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/TextAsset/TextAsset.h"
#include "Runtime/Utilities/Hash128.h"

#include <string>

struct MonoScriptCache;

class MonoScript : public TextAsset
{
    ORVEX_DECLARE_OBJECT_CLASS(MonoScript, TextAsset, 115)
    MonoScript(MemLabelId label, ObjectCreationMode mode);
    ~MonoScript() override;

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AwakeFromLoadThreaded() override;
    bool ShouldIgnoreInGarbageDependencyTracking() override { return true; }
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    // Version 4, after the named part (the text-asset fields are not stored).
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    MonoClass* GetClass() const;
    int GetScriptType() const; // -1 without cache
    ScriptingMethodMono FindMethod(const char* name) const;
    std::string GetScriptClassName() const override { return m_ClassName; }
    std::string GetScriptFullClassName() const;
    const std::string& GetNameSpace() const { return m_Namespace; }
    const std::string& GetAssemblyName() const { return m_AssemblyName; }
    bool IsEditorScript() const { return m_IsEditorScript; }
    const Hash128& GetPropertiesHash() const { return m_PropertiesHash; }
    int GetExecutionOrder() const { return m_ExecutionOrder; }
    void SetExecutionOrder(int order) { m_ExecutionOrder = order; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }

    // Takes the class's cache without letting go of a held one.
    void Renew(MonoClass* klass);
    void Rebuild(MonoClass* klass);
    void RebuildFromAwake();
    void Release();
    void CleanupScriptCache() { Release(); }

    void InitializeAndRegisterScript(const std::string& script, const std::string& className,
                                     const std::string& nameSpace, const std::string& assemblyName,
                                     bool isEditorScript);
    void InitializeAndRegisterScript(MonoClass* klass);

  private:
    int32_t m_ExecutionOrder;
    Hash128 m_PropertiesHash;
    MonoScriptCache* m_ScriptCache;
    std::string m_ClassName;
    std::string m_Namespace;
    std::string m_AssemblyName;
    bool m_IsEditorScript;
};

template <> void MonoScript::Transfer(RemapPPtrTransfer& transfer);

// A new registered script asset of the class, woken as created from code.
MonoScript* CreateMonoScriptFromScriptingType(MonoClass* klass);
// Three pieces: assembly, namespace, class; two: assembly and class; otherwise the assembly only.
void GetScriptClassIdComponents(const std::string& identity, std::string& assembly, std::string& nameSpace,
                                std::string& className);
MonoClass* GetClassFromScriptClassId(const std::string& identity);
// The class's registration callbacks; the host hands this to the object model's class table.
void RegisterClass_MonoScriptCallbacks();
