/*
 * Extends the recording device so that tests can inspect what was requested of it. The buffer and
 * release overrides record the call and then forward it to the base, while a declaration request
 * is answered here with a made-up token. Index and vertex uploads share one list in call order,
 * which LastIndices searches from the back.
 */
#pragma once

// A recording device that also keeps the channel records of every declaration asked for, the
// flags of every buffer upload and the order of shared-data releases.

#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <vector>

class DeclarationRecordingDevice : public RecordingGfxDevice
{
  public:
    struct Upload
    {
        bool index;
        std::vector<UInt8> bytes;
        unsigned flags;
    };

    VertexDeclaration* GetVertexDeclaration(const VertexChannelsInfo& channels) override
    {
        // Recorded before the token is computed, so the first request yields 16 rather than null.
        // A repeated layout gets a new token.
        declarations.push_back(channels);
        // Distinct non-null tokens; nothing dereferences them.
        return reinterpret_cast<VertexDeclaration*>(static_cast<uintptr_t>(declarations.size() * 16));
    }
    void UpdateIndexBuffer(IndexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label, unsigned long size,
                           const void* data, unsigned flags) override
    {
        Record(true, size, data, flags);
        RecordingGfxDevice::UpdateIndexBuffer(buffer, mode, label, size, data, flags);
    }
    void UpdateVertexBuffer(VertexBuffer* buffer, GfxBufferMode mode, GfxBufferLabel label,
                            unsigned long size, const void* data, unsigned flags) override
    {
        Record(false, size, data, flags);
        RecordingGfxDevice::UpdateVertexBuffer(buffer, mode, label, size, data, flags);
    }
    void ReleaseSharedMeshData(SharedMeshData* data) override
    {
        log.push_back("ReleaseSharedMeshData");
        RecordingGfxDevice::ReleaseSharedMeshData(data);
    }
    // Empty when there was no index upload, or when the newest one had null data.
    std::vector<UInt16> LastIndices() const
    {
        // Decrementing inside the test visits size - 1 down to 0 and copes with an empty list
        // despite the unsigned counter.
        for (size_t i = uploads.size(); i-- > 0;)
            if (uploads[i].index)
            {
                std::vector<UInt16> out(uploads[i].bytes.size() / 2);
                memcpy(out.data(), uploads[i].bytes.data(), out.size() * 2);
                return out;
            }
        return {};
    }

    std::vector<VertexChannelsInfo> declarations;
    std::vector<Upload> uploads;

  private:
    void Record(bool index, unsigned long size, const void* data, unsigned flags)
    {
        Upload upload{index, {}, flags};
        // The bytes are copied, so an entry outlives the caller's buffer.
        if (data != nullptr)
            upload.bytes.assign(static_cast<const UInt8*>(data), static_cast<const UInt8*>(data) + size);
        uploads.push_back(upload);
    }
};
