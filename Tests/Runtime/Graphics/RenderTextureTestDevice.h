/*
 * Gives render-texture tests a graphics device that draws nothing and a fixture that installs it.
 * Both create calls end in one function that stores a surface record and returns a handle pointing
 * at it, while the other overrides append their arguments to public lists or raise counters for
 * tests to read. The fixture registers the texture class, sets the global capabilities, and then
 * makes the device current with two back buffers; teardown undoes these in an order that keeps the
 * device alive while objects are destroyed.
 */
#pragma once

// A device for render-texture tests: it makes surface records that remember their creation
// arguments, keeps the targets, viewports and grabs it is given, and can refuse every size.
// Tests run with the classes registered, this device current and render textures enabled.

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <memory>
#include <vector>

// Serves colour and depth surfaces alike: format holds a RenderTextureFormat or a
// DepthBufferFormat, and the base's colorSurface flag tells which.
struct RTTestSurface : RenderSurfaceBase
{
    int depth;
    TextureDimension dimension;
    int format;
};

struct RTTestGrab
{
    // Borrowed from the handle passed to the grab; the record does not own the surface.
    RenderSurfaceBase* color;
    int x, y, width, height;
};

class RTTestDevice : public RecordingGfxDevice
{
  public:
    RenderSurfaceHandle CreateRenderColorSurface(TextureID id, int width, int height, int samples, int depth,
                                                 TextureDimension dimension, RenderTextureFormat format,
                                                 unsigned flags) override
    {
        return Make(true, id, width, height, samples, depth, dimension, format, flags);
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID id, int width, int height, int samples,
                                                 TextureDimension dimension, DepthBufferFormat format,
                                                 unsigned flags) override
    {
        // The depth call has no depth argument of its own, so its record gets 1.
        return Make(false, id, width, height, samples, 1, dimension, format, flags);
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override
    {
        // Only counts the call and empties the handle. The record stays in surfaces, so a test can
        // still inspect a surface after its destruction.
        ++destroyed;
        surface.Reset();
    }
    void SetRenderTargets(const GfxRenderTargetSetup& setup) override
    {
        targets.push_back(setup);
        // Remembers the first colour target only, which is what GetActiveRenderColorSurface
        // returns whatever index it is asked for.
        m_Active = setup.color[0];
    }
    RenderSurfaceHandle GetActiveRenderColorSurface(int) override { return m_Active; }
    void SetViewport(const RectT<int>& rect) override { viewports.push_back(rect); }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                               int height) override
    {
        grabs.push_back(RTTestGrab{color.object, x, y, width, height});
    }
    void ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override { ++resolves; }
    bool IsRenderTargetConfigValid(unsigned width, unsigned height, RenderTextureFormat format,
                                   DepthBufferFormat depth) override
    {
        // With refuseAll set no size passes; otherwise the decision is left to GfxDevice's own
        // check.
        return !refuseAll && GfxDevice::IsRenderTargetConfigValid(width, height, format, depth);
    }
    void SetGLTextureCoords(bool on) { m_UsesOpenGLTextureCoords = on; }
    void SetFramebufferDepth(DepthBufferFormat format) { m_FramebufferDepthFormat = format; }
    // Surfaces told to drop their contents or to expect a restore, in call order (null kept).
    void DiscardContents(RenderSurfaceHandle& surface) override { discarded.push_back(surface.object); }
    void IgnoreNextUnresolveOnRS(RenderSurfaceHandle surface) override
    {
        restoreExpected.push_back(surface.object);
    }
    void SetSRGBWrite(bool enable) override { srgbWrites.push_back(enable); }

    // Owns every record for the life of the device. Holding them by unique_ptr keeps their
    // addresses fixed when the vector grows, which the handles depend on.
    std::vector<std::unique_ptr<RTTestSurface>> surfaces;
    std::vector<GfxRenderTargetSetup> targets;
    std::vector<RectT<int>> viewports;
    std::vector<RTTestGrab> grabs;
    std::vector<RenderSurfaceBase*> discarded;
    std::vector<RenderSurfaceBase*> restoreExpected;
    std::vector<bool> srgbWrites;
    int destroyed = 0;
    int resolves = 0;
    bool refuseAll = false;

  private:
    // The format is an int so that both format enums can be passed.
    RenderSurfaceHandle Make(bool color, TextureID id, int width, int height, int samples, int depth,
                             TextureDimension dimension, int format, unsigned flags)
    {
        // The parentheses zero the record first, so fields not assigned below, such as backBuffer,
        // have a defined value.
        std::unique_ptr<RTTestSurface> surface(new RTTestSurface());
        surface->textureID = id;
        surface->width = width;
        surface->height = height;
        surface->samples = samples;
        surface->flags = flags;
        surface->colorSurface = color;
        surface->depth = depth;
        surface->dimension = dimension;
        surface->format = format;
        surfaces.push_back(std::move(surface));
        // Taken from the vector because the local pointer was emptied by the move.
        return RenderSurfaceHandle(surfaces.back().get());
    }
    RenderSurfaceHandle m_Active;
};

class RenderTextureTestBase : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        // Comes before the base SetUp so that the render texture class is in place when the
        // classes are registered.
        InstallRenderTextureClass();
        RegisteredClassesTest::SetUp();
        // The capabilities are global, so they start from defaults and then allow everything these
        // tests need, with sizes up to 4096. A test may narrow them, as TearDown restores the
        // defaults.
        gGraphicsCaps = GraphicsCaps();
        gGraphicsCaps.hasRenderToTexture = true;
        gGraphicsCaps.hasRenderToCubemap = true;
        gGraphicsCaps.maxRenderTextureSize = 4096;
        gGraphicsCaps.npotRT = 2;
        gGraphicsCaps.hasStencil = true;
        for (bool& supported : gGraphicsCaps.supportsRenderTextureFormat)
            supported = true;
        m_Device = ORVEX_NEW(RTTestDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        m_Device->OnCreate();
        // The back buffers are members of the fixture, not records in surfaces, and they outlive
        // the device, which TearDown destroys.
        m_BackColor.backBuffer = m_BackDepth.backBuffer = true;
        m_BackColor.colorSurface = true;
        m_Device->SetBackBufferColorSurface(&m_BackColor);
        m_Device->SetBackBufferDepthSurface(&m_BackDepth);
    }
    void TearDown() override
    {
        // Runs while the device is still current, so render textures that go here can still give
        // up their surfaces.
        RegisteredClassesTest::TearDown();
        DestroyGfxDevice();
        // Removes camera hooks that a test installed, which would otherwise carry over to the next
        // one.
        GetRenderTextureCameraHooks() = RenderTextureCameraHooks();
        g_RegisterClassRenderTexture = nullptr;
        gGraphicsCaps = GraphicsCaps();
    }
    // Sets size and formats only and does not ask for surfaces. The defaults are colour format 0
    // and depth format 2.
    static RenderTexture* NewRT(int width, int height, int colorFormat = 0, int depthFormat = 2)
    {
        RenderTexture* rt = CreateRenderTextureFromCode(kMemBaseObject);
        rt->SetWidth(width);
        rt->SetHeight(height);
        rt->SetColorFormat((RenderTextureFormat)colorFormat);
        rt->SetDepthFormat((DepthBufferFormat)depthFormat);
        return rt;
    }
    // Valid for handles returned by this device's create calls. The back buffers are plain
    // RenderSurfaceBase objects, so the unchecked cast must not be used on them; an empty handle
    // gives null.
    static RTTestSurface* Surface(RenderSurfaceHandle handle)
    {
        return static_cast<RTTestSurface*>(handle.object);
    }

    RTTestDevice* m_Device = nullptr;
    RenderSurfaceBase m_BackColor = {};
    RenderSurfaceBase m_BackDepth = {};
};
