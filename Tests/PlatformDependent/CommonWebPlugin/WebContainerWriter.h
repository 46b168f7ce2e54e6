/*
 * Builds web containers in memory, so that a test can choose version, compression and levels and
 * then damage bytes at known places. WriteWebContainer takes the directory and file bytes from
 * WebContainerPayload, passes them through LzmaCompress if asked, and puts a header in front whose
 * size words are filled in last. ReadMemFile and WebContainerCRC serve the other end: what a
 * stream wrote, and the checksum it should reach.
 */
#pragma once

// Streamed web containers for the tests and the benchmark, written with the stream's own
// encoders and the LZMA SDK's encoder.

#include "External/LZMA/LzmaSdk.h"
#include "PlatformDependent/CommonWebPlugin/OrvexWebStream.h"
#include "Runtime/File/File.h"
#include "Runtime/Utilities/CRC32.h"

#include <cstdlib>
#include <string>
#include <vector>

// The whole file at path (on any mounted file system), or "<missing>".
inline std::string ReadMemFile(const std::string& path)
{
    dynamic_array<UInt8> buffer(kMemTempAlloc);
    // A failed read gives a marker and not an empty string, so a file expected to be empty but
    // never written still fails its comparison.
    if (!ReadBufferFromFile(buffer, path))
        return "<missing>";
    return std::string((const char*)buffer.data(), buffer.size());
}

struct WebContainerFile
{
    std::string name;
    std::string bytes;
};

struct WebContainerOptions
{
    bool compressed = true;
    // Version 1 ends after the level table, 2 adds the complete file size, 3 adds one more word.
    UInt32 version = 3;
    // Per level: how many files end in it (the last level takes the rest).
    std::vector<int> filesPerLevel;
    UInt32 levelsUntilLoadable = 1;
    int lzmaLevel = 5;
    UInt32 dictionarySize = 1 << 23; // the shared 8 MiB block
};

inline std::vector<UInt8> WebContainerPayload(const std::vector<WebContainerFile>& files,
                                              std::vector<UInt32>* fileEnds = nullptr)
{
    using namespace OrvexWebStream_Static;
    // Offsets count from the payload's start, so the directory's size is needed before its first
    // entry: 4 for the count, then name, zero byte and two words per file. One file "a" of 3 bytes
    // gives 4 + 1 + 1 + 8 = 14, so it lies at 14 and ends at 17.
    size_t directorySize = 4;
    for (const WebContainerFile& file : files)
        directorySize += file.name.size() + 1 + 8;
    std::vector<UInt8> payload;
    WriteBigEndian(payload, (int)files.size());
    UInt32 offset = (UInt32)directorySize;
    for (const WebContainerFile& file : files)
    {
        WriteString(payload, file.name);
        WriteBigEndian(payload, (int)offset);
        WriteBigEndian(payload, (int)file.bytes.size());
        offset += (UInt32)file.bytes.size();
        if (fileEnds != nullptr)
            fileEnds->push_back(offset);
    }
    for (const WebContainerFile& file : files)
        payload.insert(payload.end(), file.bytes.begin(), file.bytes.end());
    return payload;
}

inline void* WebContainerAlloc(void*, size_t size)
{
    return malloc(size);
}
inline void WebContainerFree(void*, void* address)
{
    free(address);
}

// The 13-byte LZMA header (properties, 64-bit little-endian size) and the compressed data.
inline std::vector<UInt8> LzmaCompress(const std::vector<UInt8>& data, int level, UInt32 dictionarySize)
{
    static ISzAlloc alloc = {WebContainerAlloc, WebContainerFree};
    CLzmaEncProps props;
    LzmaEncProps_Init(&props);
    props.level = level;
    props.dictSize = dictionarySize;
    std::vector<UInt8> out(data.size() + data.size() / 3 + 4096 + 13);
    // Leaves room for data that does not shrink, as LZMA output can be longer than its input.
    SizeT outSize = out.size() - 13;
    SizeT propsSize = 5;
    // outSize goes in as the capacity and comes back as the length written. No end mark is
    // requested, so a decoder depends on the size stored in the header below.
    const int result = LzmaEncode(out.data() + 13, &outSize, data.data(), data.size(), &props, out.data(),
                                  &propsSize, 0, nullptr, &alloc, &alloc);
    if (result != 0)
        return std::vector<UInt8>();
    const UInt64 size = data.size();
    for (int i = 0; i < 8; ++i)
        out[5 + i] = (UInt8)(size >> (8 * i));
    out.resize(13 + outSize);
    return out;
}

// The whole container. One level per entry of filesPerLevel (or one level for all files).
inline std::vector<UInt8> WriteWebContainer(const std::vector<WebContainerFile>& files,
                                            const WebContainerOptions& options = WebContainerOptions())
{
    using namespace OrvexWebStream_Static;
    std::vector<UInt32> fileEnds;
    const std::vector<UInt8> payload = WebContainerPayload(files, &fileEnds);
    const std::vector<UInt8> stored =
        options.compressed ? LzmaCompress(payload, options.lzmaLevel, options.dictionarySize) : payload;

    std::vector<int> perLevel = options.filesPerLevel;
    if (perLevel.empty())
        perLevel.push_back((int)files.size());
    // Decompressed ends at file ends; stored ends are only exact for stored payloads.
    std::vector<std::pair<UInt32, UInt32>> levels;
    int filesSoFar = 0;
    for (size_t i = 0; i < perLevel.size(); ++i)
    {
        filesSoFar += perLevel[i];
        const bool last = i + 1 == perLevel.size();
        // With filesPerLevel {1, 2} the first level ends at fileEnds[0] and the last at the
        // payload's end, whatever its own count. A level before which no file has ended also takes
        // the payload's end, which avoids an index of -1.
        const UInt32 decompressedEnd =
            last || filesSoFar == 0 ? (UInt32)payload.size() : fileEnds[filesSoFar - 1];
        // Where a file ends inside the LZMA data is not known, so inner levels get a rough half;
        // the last one is exact.
        const UInt32 storedEnd = options.compressed ? (last ? (UInt32)stored.size() : decompressedEnd / 2)
                                                    : decompressedEnd;
        levels.push_back(std::make_pair(storedEnd, decompressedEnd));
    }

    std::vector<UInt8> fields;
    WriteBigEndian(fields, (int)options.version);
    WriteString(fields, "5.x.x");
    WriteString(fields, "5.0.0b18");
    WriteBigEndian(fields, 0);
    const size_t headerSizeAt = fields.size();
    WriteBigEndian(fields, 0);
    WriteBigEndian(fields, (int)options.levelsUntilLoadable);
    WriteBigEndian(fields, (int)levels.size());
    for (const std::pair<UInt32, UInt32>& level : levels)
    {
        WriteBigEndian(fields, (int)level.first);
        WriteBigEndian(fields, (int)level.second);
    }
    const size_t completeSizeAt = fields.size();
    if (options.version >= 2)
        WriteBigEndian(fields, 0);
    if (options.version >= 3)
        WriteBigEndian(fields, 0);

    std::vector<UInt8> container;
    WriteString(container, options.compressed ? "OrvexWeb" : "OrvexRaw");
    const size_t fieldsAt = container.size();
    container.insert(container.end(), fields.begin(), fields.end());
    const UInt32 headerSize = (UInt32)container.size();
    const UInt32 completeSize = headerSize + (UInt32)stored.size();
    // Positions in fields shift by the 9 bytes of the signature once copied into the container:
    // the header-size word at 23 lands at 32.
    auto patch = [&](size_t at, UInt32 value) {
        for (int i = 0; i < 4; ++i)
            container[fieldsAt + at + i] = (UInt8)(value >> (24 - 8 * i));
    };
    patch(headerSizeAt, headerSize);
    // In version 1 this position is the end of the header, so patching it would write outside the
    // container.
    if (options.version >= 2)
        patch(completeSizeAt, completeSize);
    container.insert(container.end(), stored.begin(), stored.end());
    return container;
}

// The CRC the stream checks: over the files' bytes in payload order.
inline UInt32 WebContainerCRC(const std::vector<WebContainerFile>& files)
{
    UInt32 crc = CRCBegin();
    for (const WebContainerFile& file : files)
        crc = CRCFeed(crc, (const UInt8*)file.bytes.data(), file.bytes.size());
    return CRCDone(crc);
}

// Bytes that compress somewhat, from a fixed seed.
inline std::string WebContainerBytes(size_t size, UInt32 seed)
{
    std::string bytes(size, '\0');
    UInt32 x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        // The low bits of such a generator repeat after a few steps, so the letter is picked by
        // bits 16 to 18. The added 0 to 3 changes every 4096 bytes, which gives letters from a to
        // k.
        x = x * 1103515245u + 12345u;
        bytes[i] = (char)("abcdefgh"[(x >> 16) & 7] + ((i / 4096) & 3));
    }
    return bytes;
}
