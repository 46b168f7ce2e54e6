#pragma once

// Serialized files written by the project's own file builder into a folder of the test's own,
// read back through the real path-name persistent manager.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"

#include <string>
#include <vector>

// An asset with one field of each common stored kind and a reference.
class StoredAsset : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(StoredAsset, NamedObject, 285)
    StoredAsset(MemLabelId label, ObjectCreationMode mode)
        : NamedObject(label, mode)
    {
    }
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<true>& transfer) override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override { lastAwakeMode = mode; }
    // With s_FollowReferenceWhileLoading, follows m_Reference inside the read (which must fail).
    void AwakeFromLoadThreaded() override;
    static inline bool s_FollowReferenceWhileLoading = false;
    static inline Object* s_Followed = nullptr;
    void Reset() override { ++resets; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    SInt32 m_Number = 0;
    float m_Value = 0.0f;
    std::string m_Text;
    std::vector<SInt32> m_List;
    PPtr<Object> m_Reference;
    int lastAwakeMode = -100; // not serialized
    int resets = 0;
};

class SerializedFileTest : public RegisteredClassesTest
{
  protected:
    void RecordExtraClasses() override;
    void SetUp() override;
    void TearDown() override;

    StoredAsset* NewAsset(const char* name, SInt32 number);
    // The full path of a file of the test folder; the persistent manager finds name there.
    std::string PathOf(const std::string& name);
    // Builds and writes the file; the persistent manager finds it under name.
    void Write(const std::string& name, SerializedFileBuilder& builder);
    void WriteBytes(const std::string& name, const dynamic_array<UInt8>& bytes);
    // Opens a file directly (null when it does not open); release it after.
    SerializedFile* Open(const std::string& name, int options = 0);
    // Unloads every live object, as if the game had not loaded any yet.
    void UnloadAll();

    std::string m_Folder;
};
