/*
 * Lets tests check compute work without a GPU. The overrides format their arguments through Call,
 * which appends one line to calls for tests to compare or clear. Handles are addresses inside
 * m_Tokens, so TokenOf can turn them back into small numbers for those lines. Buffer bytes are
 * kept by ID in bufferContents, and arrays passed to the update calls are copied because their
 * pointers belong to the caller.
 */
#pragma once

// The recording device with a line for every compute call and its exact arguments, the renderer
// kind switchable, programs and constant buffers handed out as counted tokens, and compute buffer
// contents kept so reads give back what was written.

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

class ComputeTestDevice : public RecordingGfxDevice
{
  public:
    // The compute calls, in order, as "Name(arguments)".
    std::vector<std::string> calls;
    // The last UpdateComputeConstantBuffers' and UpdateComputeResources' arrays, copied.
    std::vector<int> lastCBBindPoints;
    // The whole packed block of the last update, including buffers whose dirty bit was clear.
    std::vector<UInt8> lastCBData;
    // Entry i here and in the two output lists below describes the same output slot.
    std::vector<unsigned> lastOutBindPoints;
    std::vector<UInt32> lastOutTextures;
    std::vector<UInt32> lastOutBuffers;
    std::vector<UInt32> lastTextures;
    std::vector<unsigned> lastSamplers;
    std::map<UInt32, std::vector<UInt8>> bufferContents;
    static const unsigned long kZeroedContentsLimit = 1ul << 24;

    // Takes effect for a shader when it wakes, so tests call it before AwakeFromLoad.
    void SetRenderer(int renderer) { m_Renderer = (GfxDeviceRenderer)renderer; }

    void FreeComputeBufferID(ComputeBufferID id) override { Call("FreeComputeBufferID(%u)", id.m_ID); }
    void CreateComputeBuffer(ComputeBufferID id, unsigned long count, unsigned long stride,
                             unsigned int flags) override
    {
        Call("CreateComputeBuffer(%u,%lu,%lu,%u)", id.m_ID, count, stride, flags);
        // Zeroed contents only for buffers a test reads back; the overflow tests' gigabyte buffers
        // start empty and grow as they are written.
        const unsigned long bytes = count * stride;
        // The limit is inclusive: 4 elements of 16 bytes give 64 zeros, while anything above
        // 16777216 bytes gets an empty entry. Assigning also drops bytes left from an earlier
        // buffer with the same ID.
        bufferContents[id.m_ID].assign(bytes <= kZeroedContentsLimit ? bytes : 0, 0);
    }
    void DestroyComputeBuffer(ComputeBufferID id) override
    {
        Call("DestroyComputeBuffer(%u)", id.m_ID);
        bufferContents.erase(id.m_ID);
    }
    void SetComputeBufferData(ComputeBufferID id, const void* data, unsigned long size) override
    {
        Call("SetComputeBufferData(%u,%lu)", id.m_ID, size);
        std::vector<UInt8>& contents = bufferContents[id.m_ID];
        // Contents grow to fit but never shrink, so a shorter write keeps the old bytes behind it.
        if (contents.size() < size)
            contents.resize(size);
        // Guards memcpy, which must not be given a null pointer even for zero bytes.
        if (size != 0)
            memcpy(contents.data(), data, size);
    }
    void GetComputeBufferData(ComputeBufferID id, void* data, unsigned long size) override
    {
        Call("GetComputeBufferData(%u,%lu)", id.m_ID, size);
        const std::vector<UInt8>& contents = bufferContents[id.m_ID];
        // Copies the smaller of the two sizes: with 8 bytes kept and 12 requested, the caller's
        // last 4 stay untouched.
        const size_t bytes = size < contents.size() ? size : contents.size();
        if (bytes != 0)
            memcpy(data, contents.data(), bytes);
    }
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID dest, unsigned int offset) override
    {
        // Only recorded; the kept contents of dest do not change.
        Call("CopyComputeBufferCount(%u,%u,%u)", source.m_ID, dest.m_ID, offset);
    }

    ComputeProgramHandle CreateComputeProgram(const unsigned char* code, unsigned long size) override
    {
        // The code is printed as text, so a zero byte inside it ends the printed part while the
        // size still shows the full length.
        Call("CreateComputeProgram(%s,%lu)", std::string((const char*)code, code ? size : 0).c_str(), size);
        // The counter is raised first, so numbering starts at 1 and 0 stays free for null. Numbers
        // are unique for the first 63 handles of a device, programs and constant buffers together.
        return ComputeProgramHandle(&m_Tokens[++m_TokenCount % kTokens]);
    }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        // The number has to be taken before Reset clears the handle.
        Call("DestroyComputeProgram(%d)", TokenOf(program.object));
        program.Reset();
    }
    void CreateComputeConstantBuffers(unsigned count, const unsigned* sizes, ConstantBufferHandle* out) override
    {
        std::string text;
        for (unsigned i = 0; i < count; ++i)
        {
            text += (i ? "," : "") + std::to_string(sizes[i]);
            out[i] = ConstantBufferHandle(&m_Tokens[++m_TokenCount % kTokens]);
        }
        Call("CreateComputeConstantBuffers(%u,[%s])", count, text.c_str());
    }
    void DestroyComputeConstantBuffers(unsigned count, ConstantBufferHandle* buffers) override
    {
        Call("DestroyComputeConstantBuffers(%u)", count);
        for (unsigned i = 0; i < count; ++i)
            buffers[i].Reset();
    }
    void UpdateComputeConstantBuffers(unsigned count, ConstantBufferHandle*, unsigned dirtyMask,
                                      unsigned long dataSize, const unsigned char* data, const unsigned* sizes,
                                      const unsigned* offsets, const int* bindPoints) override
    {
        std::string text;
        for (unsigned i = 0; i < count; ++i)
            text += (i ? " " : "") + std::to_string(sizes[i]) + "@" + std::to_string(offsets[i]);
        // Buffers appear as size@offset, so sizes 16, 8 and 4 packed together read "16@0 8@16
        // 4@24".
        Call("UpdateComputeConstantBuffers(%u,0x%x,%lu,[%s])", count, dirtyMask, dataSize, text.c_str());
        lastCBBindPoints.assign(bindPoints, bindPoints + count);
        lastCBData.assign(data, data + dataSize);
    }
    void UpdateComputeResources(unsigned texCount, const TextureID* textures, const int*, unsigned samplerCount,
                                const unsigned* samplers, unsigned inCount, const ComputeBufferID*, const int*,
                                unsigned outCount, const ComputeBufferID* outBuffers, const TextureID* outTextures,
                                const unsigned* outBindPoints) override
    {
        // The line holds only the counts; tests look at the copied arrays for the values.
        Call("UpdateComputeResources(%u,%u,%u,%u)", texCount, samplerCount, inCount, outCount);
        lastTextures.clear();
        for (unsigned i = 0; i < texCount; ++i)
            lastTextures.push_back(textures[i].m_ID);
        lastSamplers.assign(samplers, samplers + samplerCount);
        lastOutBindPoints.assign(outBindPoints, outBindPoints + outCount);
        lastOutTextures.clear();
        lastOutBuffers.clear();
        for (unsigned i = 0; i < outCount; ++i)
        {
            lastOutTextures.push_back(outTextures[i].m_ID);
            lastOutBuffers.push_back(outBuffers[i].m_ID);
        }
    }
    void DispatchComputeProgram(ComputeProgramHandle program, unsigned x, unsigned y, unsigned z) override
    {
        Call("DispatchComputeProgram(%d,%u,%u,%u)", TokenOf(program.object), x, y, z);
    }

  private:
    enum
    {
        kTokens = 64
    };
    // The attribute counts the hidden this as argument 1, hence 2 and 3, and lets the compiler
    // check arguments against the format. Lines are cut at 511 characters.
    void Call(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[512];
        va_list args;
        va_start(args, format);
        vsnprintf(line, sizeof(line), format, args);
        va_end(args);
        calls.push_back(line);
    }
    // The handle's number in order of creation; 0 for null.
    int TokenOf(const void* object) const
    {
        // Works by pointer difference, so the handle must come from this same device.
        return object == nullptr ? 0 : (int)((const char*)object - m_Tokens);
    }

    // Only the addresses of these elements are used, not their values.
    char m_Tokens[kTokens] = {};
    int m_TokenCount = 0;
};
