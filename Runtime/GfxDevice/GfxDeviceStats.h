#pragma once

#include "Runtime/Utilities/Types.h"

// What the device drew in a frame and how long the frame took, with the screen's memory
// footprint. Each record belongs to the thread that draws with its device; the threaded client
// and worker exchange copies, never a shared record.
class GfxDeviceStats
{
  public:
    // State changes, counted by the concrete device.
    struct StateStats
    {
        UInt32 counters[5];
        void Reset();
    };

    struct DrawStats
    {
        UInt32 batches, calls, tris, trisSent, verts; // per draw, by the concrete device
        UInt32 dynamicBatches;
        UInt32 dynamicBatchedCalls;
        UInt32 dynamicBatchedTris;
        UInt32 dynamicBatchedVerts;
        UInt32 staticBatches;
        UInt32 staticBatchedCalls;
        UInt32 staticBatchedTris;
        UInt32 staticBatchedVerts;
        UInt32 setPassCalls;
        UInt32 skinnedMeshes; // skinned on the device
        UInt32 skinnedVerts;
        UInt32 dynamicBatchingTicksLow; // mach ticks spent batching, low word first
        UInt32 dynamicBatchingTicksHigh;
        UInt32 further2[2];

        UInt64 GetDynamicBatchingTicks() const
        {
            return (UInt64)dynamicBatchingTicksLow | ((UInt64)dynamicBatchingTicksHigh << 32);
        }
        void AddDynamicBatchingTicks(UInt64 ticks);
        void Reset();
    };

    // Counted by the threaded client.
    struct ClientStats
    {
        UInt32 counters[5];
        void Reset();
    };

    GfxDeviceStats();
    virtual ~GfxDeviceStats() {}

    // Width and height always; the other four only when 0 or more. The screen bytes follow.
    virtual void SetScreenParams(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                                 int depthBytesPerPixel, int samples);
    virtual void AccumulateUsedTextureUsage() {}

    void ResetFrame();
    void ResetClientStats();

    void BeginFrameStats();
    void EndClientFrameStats();
    void EndRenderFrameStats();

    void CopyAllDrawStats(const GfxDeviceStats& other);
    void CopyClientStats(const GfxDeviceStats& other);

    // Counted only while collecting.
    void AddBatchingStats(int triangles, int vertices, int drawCalls);
    void AddStaticBatchStats(unsigned triangles, unsigned vertices, unsigned drawCalls);
    void AddDynamicBatch(unsigned meshes, unsigned primitives, unsigned vertices, UInt64 ticks);
    // One mesh skinned by the device, with its vertex count.
    void AddSkinnedMesh(unsigned vertices);
    // Always counted.
    void AddSetPassStat() { ++m_Draw.setPassCalls; }

    bool IsCollecting() const { return m_Collecting; }
    const DrawStats& GetDrawStats() const { return m_Draw; }
    DrawStats& GetDrawStats() { return m_Draw; }
    StateStats& GetStateStats() { return m_State; }
    ClientStats& GetClientStats() { return m_Client; }
    int GetScreenWidth() const { return m_ScreenWidth; }
    int GetScreenHeight() const { return m_ScreenHeight; }
    int GetScreenBytes() const { return m_ScreenBytes; }
    int GetBackBufferBytesPerPixel() const { return m_BackBytesPerPixel; }
    int GetFrontBufferBytesPerPixel() const { return m_FrontBytesPerPixel; }
    int GetDepthBytesPerPixel() const { return m_DepthBytesPerPixel; }
    int GetAntiAliasingSamples() const { return m_Samples; }
    float GetClientFrameTime() const { return m_ClientFrameTime; }
    float GetRenderFrameTime() const { return m_RenderFrameTime; }
    // Time a thread spent waiting for the other side does not count as its work.
    void SubtractClientFrameTime(double seconds) { m_ClientFrameTime -= (float)seconds; }
    void SubtractRenderFrameTime(double seconds) { m_RenderFrameTime -= (float)seconds; }

  private:
    StateStats m_State;
    DrawStats m_Draw;
    ClientStats m_Client;
    SInt32 m_ScreenWidth;
    SInt32 m_ScreenHeight;
    SInt32 m_FrontBytesPerPixel;
    SInt32 m_BackBytesPerPixel;
    SInt32 m_DepthBytesPerPixel;
    SInt32 m_Samples;
    SInt32 m_ScreenBytes;
    SInt32 m_Further[2];
    UInt32 m_FrameCounters[16]; // reset every frame
    double m_FrameStartTime;    // seconds since start-up
    float m_ClientFrameTime;    // seconds
    float m_RenderFrameTime;    // seconds
    bool m_Collecting;          // between the begin and the end of a measured frame
};
