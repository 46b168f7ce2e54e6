#pragma once

// The engine-wide pool of temporary render textures. A request takes the longest-waiting free
// texture of the same parameters or makes a new one; a released texture waits in the free list
// and dies after it has gone unused for more frames than the frame loop allows. Main thread only.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <list>
#include <set>

class RenderTexture;

// Request flags.
enum
{
    kRTCubemap = 1,            // dimension 4; square, power-of-two sides
    kRTDisposableContents = 2, // a reused texture's contents are discarded
    kRTDepthResolveTarget = 4,
};

// 0 default (sRGB in linear colour space), 1 linear, 2 sRGB.
enum RenderTextureReadWrite
{
    kRTReadWriteDefault = 0,
    kRTReadWriteLinear = 1,
    kRTReadWriteSRGB = 2,
};

class RenderBufferManager
{
  public:
    static void InitRenderBufferManager();
    // Frees the containers without destroying any texture.
    static void CleanupRenderBufferManager();

    // Null for bad samples, a bad cube, or a viewport-relative side (0 or -n) without a camera.
    RenderTexture* GetTempBuffer(int width, int height, DepthBufferFormat depthFormat,
                                 RenderTextureFormat colorFormat, UInt32 flags,
                                 RenderTextureReadWrite readWrite, int antiAliasing = 1);
    void ReleaseTempBuffer(RenderTexture* rt);
    // Ages the free list by a frame; textures unused for more than frames frames die.
    void GarbageCollect(int frames);
    // Destroys every pooled texture, handed out or free.
    void Cleanup();

    int GetCreationCount() const { return m_TempBuffers; }
    size_t GetFreeCount() const { return m_FreeTextures.size(); }
    size_t GetTakenCount() const { return m_TakenTextures.size(); }

  private:
    struct FreeEntry
    {
        int releaseFrame;
        PPtr<RenderTexture> texture;
    };
    // Both containers take their nodes from the process-wide pools of their node size.
    std::list<FreeEntry, delayed_call_pool_allocator<FreeEntry>> m_FreeTextures;
    std::set<PPtr<RenderTexture>, std::less<PPtr<RenderTexture>>,
             delayed_call_pool_allocator<PPtr<RenderTexture>>>
        m_TakenTextures;
    int m_TempBuffers = 0;
    int m_CurrentFrame = 0;
};

RenderBufferManager& GetRenderBufferManager();
RenderBufferManager* GetRenderBufferManagerPtr();
