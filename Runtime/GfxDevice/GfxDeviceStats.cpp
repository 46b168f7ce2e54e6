/*
 * Gathers per-frame drawing counters, frame times and the screen's memory footprint.
 * BeginFrameStats opens a measured frame by raising the collecting flag and storing the start
 * time; either End call lowers the flag and adds the elapsed time to its own side's total. The
 * batching and skinning methods add nothing outside that span. The copy methods split the record
 * in two, so the client's part and the drawing part can be exchanged separately.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "PlatformDependent/Linux/MachTime/TimeSinceStartup.h"

#include <climits>
#include <cstring>

void GfxDeviceStats::StateStats::Reset()
{
    memset(this, 0, sizeof(*this));
}

void GfxDeviceStats::DrawStats::Reset()
{
    memset(this, 0, sizeof(*this));
}

void GfxDeviceStats::ClientStats::Reset()
{
    memset(this, 0, sizeof(*this));
}

void GfxDeviceStats::DrawStats::AddDynamicBatchingTicks(UInt64 ticks)
{
    // The 64-bit sum is split back into two words, so the carry is kept: a low word of 0xFFFFFFFF
    // plus 1 tick gives low 0, high 1.
    const UInt64 total = GetDynamicBatchingTicks() + ticks;
    dynamicBatchingTicksLow = (UInt32)total;
    dynamicBatchingTicksHigh = (UInt32)(total >> 32);
}

// The starting byte count matches the formula in SetScreenParams: 64 * 64 pixels at 4 bytes each
// for back, depth and front.
GfxDeviceStats::GfxDeviceStats()
    : m_ScreenWidth(64)
    , m_ScreenHeight(64)
    , m_FrontBytesPerPixel(4)
    , m_BackBytesPerPixel(4)
    , m_DepthBytesPerPixel(4)
    , m_Samples(0)
    , m_ScreenBytes(64 * 64 * 12)
    , m_Further()
    , m_FrameStartTime(0.0)
    , m_ClientFrameTime(0.0f)
    , m_RenderFrameTime(0.0f)
    , m_Collecting(false)
{
    // The counters are left to the first reset, as the devices do on creation; zeroed here as
    // well so that a record read before that holds no garbage.
    m_State.Reset();
    m_Draw.Reset();
    m_Client.Reset();
    memset(m_FrameCounters, 0, sizeof(m_FrameCounters));
}

void GfxDeviceStats::SetScreenParams(int width, int height, int backBytesPerPixel, int frontBytesPerPixel,
                                     int depthBytesPerPixel, int samples)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    if (backBytesPerPixel >= 0)
        m_BackBytesPerPixel = backBytesPerPixel;
    if (frontBytesPerPixel >= 0)
        m_FrontBytesPerPixel = frontBytesPerPixel;
    if (depthBytesPerPixel >= 0)
        m_DepthBytesPerPixel = depthBytesPerPixel;
    if (samples >= 0)
        m_Samples = samples;
    const SInt64 sampleCount = m_Samples > 1 ? m_Samples : 1;
    // Only back and depth grow with the sample count: 1920 x 1080 with 4 samples and 4 bytes for
    // each buffer gives 2073600 * (4 * 8 + 4) = 74649600. Widening the width first makes the whole
    // product 64-bit, so the clamp below sees the unwrapped size.
    const SInt64 bytes = (SInt64)width * height *
                         (sampleCount * (m_BackBytesPerPixel + m_DepthBytesPerPixel) + m_FrontBytesPerPixel);
    // The record keeps 32 bits; a screen past that reports the largest value rather than a wrapped one.
    m_ScreenBytes = bytes > INT_MAX ? INT_MAX : (SInt32)bytes;
}

// Frame times, screen values and the collecting flag are left alone.
void GfxDeviceStats::ResetFrame()
{
    m_State.Reset();
    m_Draw.Reset();
    m_Client.Reset();
    memset(m_FrameCounters, 0, sizeof(m_FrameCounters));
}

void GfxDeviceStats::ResetClientStats()
{
    m_Client.Reset();
    m_ClientFrameTime = 0.0f;
}

void GfxDeviceStats::BeginFrameStats()
{
    m_Collecting = true;
    m_FrameStartTime = GetTimeSinceStartup();
}

void GfxDeviceStats::EndClientFrameStats()
{
    m_Collecting = false;
    // Added, not assigned, so waiting time already subtracted during the frame still counts:
    // -0.002 before and 0.016 elapsed give 0.014.
    m_ClientFrameTime += (float)(GetTimeSinceStartup() - m_FrameStartTime);
}

void GfxDeviceStats::EndRenderFrameStats()
{
    m_Collecting = false;
    m_RenderFrameTime += (float)(GetTimeSinceStartup() - m_FrameStartTime);
}

// The collecting flag, start time and screen values stay this record's own.
void GfxDeviceStats::CopyAllDrawStats(const GfxDeviceStats& other)
{
    m_State = other.m_State;
    m_Draw = other.m_Draw;
    m_RenderFrameTime = other.m_RenderFrameTime;
    memcpy(m_FrameCounters, other.m_FrameCounters, sizeof(m_FrameCounters));
}

void GfxDeviceStats::CopyClientStats(const GfxDeviceStats& other)
{
    m_Client = other.m_Client;
    m_ClientFrameTime = other.m_ClientFrameTime;
}

namespace
{
void AddBatch(UInt32& batches, UInt32& calls, UInt32& triangles, UInt32& vertices, unsigned addedCalls,
              unsigned addedTriangles, unsigned addedVertices)
{
    ++batches;
    calls += addedCalls;
    triangles += addedTriangles;
    vertices += addedVertices;
}
} // namespace

void GfxDeviceStats::AddBatchingStats(int triangles, int vertices, int drawCalls)
{
    if (m_Collecting)
        AddBatch(m_Draw.dynamicBatches, m_Draw.dynamicBatchedCalls, m_Draw.dynamicBatchedTris,
                 m_Draw.dynamicBatchedVerts, drawCalls, triangles, vertices);
}

void GfxDeviceStats::AddStaticBatchStats(unsigned triangles, unsigned vertices, unsigned drawCalls)
{
    if (m_Collecting)
        AddBatch(m_Draw.staticBatches, m_Draw.staticBatchedCalls, m_Draw.staticBatchedTris,
                 m_Draw.staticBatchedVerts, drawCalls, triangles, vertices);
}

void GfxDeviceStats::AddDynamicBatch(unsigned meshes, unsigned primitives, unsigned vertices, UInt64 ticks)
{
    if (!m_Collecting)
        return;
    // Each mesh counts as one batched call, so 5 meshes add 1 batch and 5 calls.
    AddBatch(m_Draw.dynamicBatches, m_Draw.dynamicBatchedCalls, m_Draw.dynamicBatchedTris,
             m_Draw.dynamicBatchedVerts, meshes, primitives, vertices);
    m_Draw.AddDynamicBatchingTicks(ticks);
}

void GfxDeviceStats::AddSkinnedMesh(unsigned vertices)
{
    if (!m_Collecting)
        return;
    ++m_Draw.skinnedMeshes;
    m_Draw.skinnedVerts += vertices;
}
