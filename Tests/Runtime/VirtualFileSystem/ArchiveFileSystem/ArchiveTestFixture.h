#pragma once

// Archives written by the archive writer into a fresh folder, and the helpers that read them back.

#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystemCreator.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveFileSystemStorage.h"
#include "Tests/Runtime/VirtualFileSystem/ArchiveFileSystem/RunLengthTestCodec.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

#include <string>
#include <vector>

class ArchiveTest : public FileSystemTest
{
  protected:
    // Runs of 37 equal bytes: the run-length codec shrinks them.
    static std::string Compressible(size_t size, int seed = 0)
    {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i)
            data[i] = (char)((i / 37 + seed) * 7);
        return data;
    }

    // No two neighbours alike: the run-length codec doubles them.
    static std::string Incompressible(size_t size)
    {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i)
            data[i] = (char)(i * 131 + (i >> 8));
        for (size_t i = 1; i < size; ++i)
            if (data[i] == data[i - 1])
                data[i] = (char)(data[i] + 1);
        return data;
    }

    struct Source
    {
        std::string archivePath;
        std::string data;
    };

    // Writes each source to disk and the archive of them with one block begun before the first.
    bool WriteArchive(const std::string& archive, const std::vector<Source>& sources, bool headerLast,
                      bool stream, UInt32 code,
                      UInt64 chunkSize = ArchiveFileSystemStorage::kDefaultChunkSize)
    {
        ArchiveFileSystemCreator creator;
        if (!creator.Initialize(archive, headerLast))
            return false;
        if (!(stream ? creator.BeginStreamBlock(code) : creator.BeginBlock(code, chunkSize)))
            return false;
        for (size_t i = 0; i < sources.size(); ++i)
        {
            const std::string source = Path("source" + std::to_string(i));
            WriteText(source, sources[i].data);
            if (!creator.AppendFile(source, sources[i].archivePath))
                return false;
        }
        return creator.Finalize();
    }

    // Null when the archive does not open.
    static ArchiveFileSystemStorage* OpenStorage(const std::string& path)
    {
        ArchiveFileSystemStorage* storage = ORVEX_NEW(ArchiveFileSystemStorage, kMemFile)();
        if (!storage->Initialize(path.c_str()))
        {
            storage->Release();
            return nullptr;
        }
        return storage;
    }

    static std::string ReadNode(ArchiveFileSystemStorage& storage, const std::string& path)
    {
        const ArchiveFileSystemStorage::Node* node = storage.FindNode(path);
        if (node == nullptr)
            return "<no node>";
        std::string data((size_t)node->size, '\0');
        UInt64 read = 0;
        if (!storage.Read(node->offset, node->size, &data[0], &read) || read != node->size)
            return "<read failed>";
        return data;
    }

    // The whole file of an entry, "<closed>" when it does not open, "<short>" when a read fails.
    static std::string ReadWholeFile(const FileEntryData& entry)
    {
        FileAccessor file;
        if (!file.Open(entry, kReadPermission, kNoAutoBehavior))
            return "<closed>";
        std::string data((size_t)file.Size(), '\0');
        UInt64 read = 0;
        if (!data.empty() && (!file.Read(data.size(), &data[0], &read) || read != data.size()))
            return "<short>";
        return data;
    }

    static void WriteBytes(const std::string& path, const std::vector<UInt8>& bytes)
    {
        WriteText(path, std::string(bytes.begin(), bytes.end()));
    }
};

// Big-endian fields of hand-built headers.
struct BigEndianBytes
{
    std::vector<UInt8> bytes;

    BigEndianBytes& U32(UInt32 v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back((UInt8)(v >> shift));
        return *this;
    }
    BigEndianBytes& U64(UInt64 v)
    {
        U32((UInt32)(v >> 32));
        return U32((UInt32)v);
    }
    BigEndianBytes& Str(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
        return *this;
    }
    BigEndianBytes& Raw(const std::string& s)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    BigEndianBytes& Fill(size_t count, UInt8 value)
    {
        bytes.insert(bytes.end(), count, value);
        return *this;
    }
};
