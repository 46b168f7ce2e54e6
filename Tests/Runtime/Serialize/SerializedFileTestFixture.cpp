#include "Tests/Runtime/Serialize/SerializedFileTestFixture.h"

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/File.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "Tests/Common/TemporaryFolder.h"

#include <cstdlib>

template <class TransferFunction> void StoredAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Number);
    TRANSFER(m_Value);
    TRANSFER(m_Text);
    TRANSFER(m_List);
    TRANSFER(m_Reference);
}

#define STORED_ASSET_REDIRECT(TransferType)                                                                  \
    void StoredAsset::VirtualRedirectTransfer(TransferType& transfer)                                        \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }
STORED_ASSET_REDIRECT(StreamedBinaryWrite<false>)
STORED_ASSET_REDIRECT(StreamedBinaryRead<false>)
STORED_ASSET_REDIRECT(StreamedBinaryRead<true>)
STORED_ASSET_REDIRECT(SafeBinaryRead)
STORED_ASSET_REDIRECT(ProxyTransfer)
STORED_ASSET_REDIRECT(StreamedBinaryWrite<true>)
#undef STORED_ASSET_REDIRECT

void StoredAsset::VirtualRedirectTransfer(RemapPPtrTransfer& transfer)
{
    TRANSFER(m_Reference);
}

void StoredAsset::AwakeFromLoadThreaded()
{
    if (s_FollowReferenceWhileLoading)
        s_Followed = m_Reference;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(StoredAsset, "StoredAsset", false)

void SerializedFileTest::RecordExtraClasses()
{
    RegisterInitializeClassCallback(StoredAsset::GetClassIDStatic(), StoredAsset::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

void SerializedFileTest::SetUp()
{
    RegisteredClassesTest::SetUp();
    m_Folder = MakeTemporaryFolder("orvex-serialized");
    ASSERT_FALSE(m_Folder.empty());
    FileSystem::Start();
    InitializeAsyncReadManager();
    InitPathNamePersistentManager();
}

void SerializedFileTest::TearDown()
{
    UnloadAll();
    CleanupPersistentManager();
    DeleteFileOrDirectory(m_Folder);
    FileSystem::Shutdown();
    RegisteredClassesTest::TearDown();
}

void SerializedFileTest::UnloadAll()
{
    std::vector<Object*> alive;
    Object::FindObjectsOfType(0, &alive);
    for (Object* object : alive)
        UnloadObject(object);
}

StoredAsset* SerializedFileTest::NewAsset(const char* name, SInt32 number)
{
    StoredAsset* asset = static_cast<StoredAsset*>(ProduceNew(StoredAsset::GetClassIDStatic()));
    asset->SetName(name);
    asset->m_Number = number;
    asset->m_Value = 0.25f * (float)number;
    asset->m_Text = std::string("text of ") + name;
    for (SInt32 i = 0; i < number; ++i)
        asset->m_List.push_back(i * 3 - 7);
    return asset;
}

std::string SerializedFileTest::PathOf(const std::string& name)
{
    return m_Folder + "/" + name;
}

void SerializedFileTest::Write(const std::string& name, SerializedFileBuilder& builder)
{
    ASSERT_TRUE(builder.WriteToFile(PathOf(name)));
    GetPersistentManager().SetPathRemap(name, PathOf(name));
}

void SerializedFileTest::WriteBytes(const std::string& name, const dynamic_array<UInt8>& bytes)
{
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), (int)bytes.size(), PathOf(name)));
    GetPersistentManager().SetPathRemap(name, PathOf(name));
}

SerializedFile* SerializedFileTest::Open(const std::string& name, int options)
{
    SerializedFile* file = ORVEX_NEW(SerializedFile, kMemSerialization)();
    if (file->InitializeRead(PathOf(name), ResourceImageGroup(), 7168, 2, options))
        return file;
    file->Release();
    return nullptr;
}
