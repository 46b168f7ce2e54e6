#pragma once

// A block of recorded device commands replayed many times. Values that came from shader
// properties are patched at every replay: the main thread writes their current values after
// the call command, and the worker writes them over the recorded bytes before replaying them.

#include "Runtime/GfxDevice/GfxPatchInfo.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDeviceClient;
class ThreadedStreamBuffer;

class GfxDisplayList : public ThreadSharedObject
{
  public:
    GfxDisplayList()
        : ThreadSharedObject(kMemGfxDevice)
    {
    }
    virtual void Call(const Glintwork::ShaderPassContext& context) = 0;
};

// One recording level of the client.
struct DisplayListContext
{
    DisplayListContext();
    ~DisplayListContext();
    void ClearState();
    void Reset();

    ThreadedStreamBuffer* queue; // owned
    GfxPatchInfo patchInfo;
    // Lists called inside this recording; the finished list holds one reference to each.
    dynamic_array<class ThreadedDisplayList*> calledLists;
    bool recordFailed;
    bool hasSetShaders;
    bool shadersActive[kShaderTypeCount];
    int fogParamsOffset; // -1 untouched, -2 disabled, else the fog record's offset
    int stencilRef;
};

class ThreadedDisplayList : public GfxDisplayList
{
  public:
    struct PatchableData
    {
        PatchableData() {}
        PatchableData(const void* data, size_t size, const GfxPatchInfo& patches);
        void WriteParameters(ThreadedStreamBuffer& stream, const Glintwork::ShaderPassContext& context) const;
        void PatchImmediate(const Glintwork::ShaderPassContext& context);
        void Patch(ThreadedStreamBuffer& stream);
        int AppendData(const void* data, int size);

        dynamic_array<UInt8> m_Buffer;
        GfxPatchInfo m_PatchInfo;
    };

    ThreadedDisplayList(GfxDeviceClient& client, const void* data, size_t size,
                        const DisplayListContext& context);
    ~ThreadedDisplayList() override;

    void Call(const Glintwork::ShaderPassContext& context) override;
    // Render thread: reads this replay's values that follow the call command.
    void Patch(ThreadedStreamBuffer& stream) { m_CommandData.Patch(stream); }
    const UInt8* GetCommandData() const { return m_CommandData.m_Buffer.data(); }
    UInt32 GetCommandSize() const { return (UInt32)m_CommandData.m_Buffer.size(); }
    int GetFogParamsOffset() const { return m_FogParamsOffset; }

  private:
    int CopyClientData(int offset, int size);
    void UpdateClientDevice(const Glintwork::ShaderPassContext& context);

    GfxDeviceClient& m_Client;
    PatchableData m_CommandData;
    PatchableData m_ClientData;
    bool m_HasSetShaders;
    bool m_ShadersActive[kShaderTypeCount];
    int m_FogParamsOffset;
    int m_StencilRef;
    dynamic_array<ThreadedDisplayList*> m_CalledLists;
};
