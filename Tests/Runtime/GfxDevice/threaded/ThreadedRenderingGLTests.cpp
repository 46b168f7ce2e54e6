/*
 * Renders one small scene twice, first through a direct OpenGL device and then through a threaded
 * client, and expects the same bytes back. The fixture makes the current device and tears it down,
 * while Scene issues the whole frame and returns what it read from a render texture and from the
 * back buffer. The direct pixels are first checked against known colours, so two equally blank
 * pictures cannot pass as a match. The first device is destroyed before the second is made, as
 * both are installed as the one current device.
 */
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengl/GLContext.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGL.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"
#include "Tests/Runtime/GfxDevice/threaded/ThreadedTestSupport.h"

#include <GL/glew.h>

#include <cstring>
#include <vector>

namespace
{
class ThreadedRenderingGLTest : public GLTestFixture
{
  protected:
    void TearDown() override
    {
        // The worker may still be replaying: stop it before the fixture resets what it reads.
        if (IsGfxDevice())
            DestroyGfxDevice();
        GLTestFixture::TearDown();
        // The threading mode is global, so it goes back to direct for whichever test runs next.
        SetGfxThreadingMode(kGfxThreadingModeDirect);
    }
    // Installs the new device as the current one; the test or TearDown ends it with
    // DestroyGfxDevice. The null check is an EXPECT because gtest's ASSERT macros cannot be used
    // in a function that returns a value.
    GfxDevice& Make(bool threaded)
    {
        GfxDevice* device =
            CreateClientGfxDevice(kGfxRendererOpenGL, threaded ? kGfxCreateThreaded : kGfxCreateDirect);
        EXPECT_NE(device, nullptr);
        SetGfxDevice(device);
        return *device;
    }
    // Under the identity matrices of Scene the corners are clip coordinates: a right angle at (-1,
    // -1) with legs reaching to size. Size 1 covers half the viewport, size 0 an eighth. The
    // vertex array is a local, so the device has to be done with it when UpdateVertexBuffer
    // returns. The caller deletes the buffer.
    VertexBuffer* Triangle(GfxDevice& device, float size, UInt8 r, UInt8 g, UInt8 b)
    {
        const ColoredVertex vertices[3] = {{-1.0f, -1.0f, 0.0f, {r, g, b, 255}},
                                           {size, -1.0f, 0.0f, {r, g, b, 255}},
                                           {-1.0f, size, 0.0f, {r, g, b, 255}}};
        VertexBuffer* buffer = device.CreateVertexBuffer();
        device.UpdateVertexBuffer(buffer, kGfxBufferModeStatic, kGfxBufferLabelDefault, sizeof(vertices),
                                  vertices, 0);
        return buffer;
    }
    static VertexChannelsInfo PositionAndColorLayout()
    {
        VertexChannelsInfo info;
        memset(&info, 0, sizeof(info));
        info.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        // Colour starts at byte 12, right after the three 4-byte floats of the position. This must
        // stay in step with ColoredVertex, whose size Draw passes as the stride.
        info.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
        return info;
    }
    static void Draw(GfxDevice& device, VertexBuffer* buffer)
    {
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 0);
        channels.Bind(kShaderChannelColor, 1);
        VertexStreamSource stream{buffer, sizeof(ColoredVertex)};
        DrawBuffersRange range{kPrimitiveTriangles, 0, 3, 0, 0, 3};
        device.DrawBuffers(nullptr, &stream, 1, &range, 1,
                           device.GetVertexDeclaration(PositionAndColorLayout()), channels);
    }
    static void Bind(GfxDevice& device, RenderSurfaceHandle color, RenderSurfaceHandle depth)
    {
        GfxRenderTargetSetup setup;
        setup.color[0] = color;
        setup.depth = depth;
        device.SetRenderTargets(setup);
    }

    // Clears, draws, uploads and renders into a render texture; returns the render texture's
    // pixels, then the back buffer's.
    std::vector<unsigned char> Scene(GfxDevice& device)
    {
        const Matrix4x4f identity = Matrix4x4f::CreateIdentity();
        device.BeginFrame();
        device.SetProjectionMatrix(identity);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
        device.SetViewport(RectT<int>(0, 0, 32, 32));
        device.Clear(7, ColorRGBAf(0.0f, 0.0f, 0.25f, 1.0f), 1.0f, 0);
        GfxDepthState noDepth = {false, 8};
        device.SetDepthState(device.CreateDepthState(noDepth));
        VertexBuffer* red = Triangle(device, 1.0f, 255, 0, 0);
        Draw(device, red);

        GfxBlendState additive = {};
        additive.renderTargetWriteMask = 15;
        additive.srcBlend = 1; // one
        additive.dstBlend = 1;
        additive.srcBlendAlpha = 1;
        additive.dstBlendAlpha = 1;
        // Both factors are one, so green is added to what is there: (255, 0, 0) + (0, 128, 0)
        // gives (255, 128, 0) where the triangles overlap.
        device.SetBlendState(device.CreateBlendState(additive), 0.0f);
        VertexBuffer* green = Triangle(device, 0.0f, 0, 128, 0);
        Draw(device, green);
        // A zero destination factor makes the next draw replace pixels. With the additive state,
        // red over the cyan clear of the render texture would come out white.
        GfxBlendState opaque = additive;
        opaque.dstBlend = 0;
        opaque.dstBlendAlpha = 0;
        device.SetBlendState(device.CreateBlendState(opaque), 0.0f);

        std::vector<UInt8> texels(8 * 8 * 4);
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = (UInt8)i;
        const TextureID texture = device.CreateTextureID();
        device.UploadTexture2D(texture, kTexDim2D, texels.data(), (int)texels.size(), 8, 8, kTexFormatRGBA32,
                               1, 0, (TextureUsageMode)0, (TextureColorSpace)0);

        RenderSurfaceHandle color = device.CreateRenderColorSurface(device.CreateTextureID(), 16, 16, 1, 1,
                                                                    kTexDim2D, kRTFormatARGB32, 0);
        RenderSurfaceHandle depth =
            device.CreateRenderDepthSurface(TextureID(), 16, 16, 1, kTexDim2D, kDepthFormat24, 0);
        Bind(device, color, depth);
        device.SetViewport(RectT<int>(0, 0, 16, 16));
        device.Clear(7, ColorRGBAf(0.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0);
        Draw(device, red);
        // Room for 1024 bytes of render texture, then 4096 of back buffer. A capture reads the
        // surface bound at that moment, so the first has to come before the back buffer is bound
        // again.
        std::vector<unsigned char> pixels(16 * 16 * 4 + 32 * 32 * 4, 0);
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, 16, 16, pixels.data()));
        Bind(device, device.GetBackBufferColorSurface(), device.GetBackBufferDepthSurface());
        device.SetViewport(RectT<int>(0, 0, 32, 32));
        // Read before PresentFrame, because a swap leaves the contents of the back buffer
        // undefined.
        EXPECT_TRUE(device.CaptureScreenshot(0, 0, 32, 32, pixels.data() + 16 * 16 * 4));
        device.EndFrame();
        device.PresentFrame();

        device.DestroyRenderSurface(color);
        device.DestroyRenderSurface(depth);
        device.DeleteTexture(texture);
        device.DeleteVertexBuffer(red);
        device.DeleteVertexBuffer(green);
        return pixels;
    }

    // Lives as long as the fixture object, so the 120 seconds cover both scenes and TearDown,
    // where a stuck worker would otherwise hang the run.
    Watchdog m_Watchdog{120};
};

TEST_F(ThreadedRenderingGLTest, AThreadedSceneMatchesTheDirectOneByteForByte)
{
    const std::vector<unsigned char> direct = Scene(Make(false));
    DestroyGfxDevice();
    // Something of every step is in the picture.
    const unsigned char* target = direct.data();
    const unsigned char* back = direct.data() + 16 * 16 * 4;
    EXPECT_EQ(target[0], 255); // the red triangle inside the render texture
    // Pixel 255, opposite the triangle's right angle, keeps the cyan clear; its green byte is at
    // 255 * 4 + 1 = 1021.
    EXPECT_EQ(target[(16 * 16 - 1) * 4 + 1], 255);
    EXPECT_EQ(back[0], 255); // red, with green added
    EXPECT_EQ(back[1], 128);
    // 0.25 * 255 = 63.75, which rounds to 64. Neither triangle reaches this last pixel.
    EXPECT_EQ(back[(32 * 32 - 1) * 4 + 2], 64); // the clear colour

    GfxDevice& threaded = Make(true);
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&threaded);
    ASSERT_NE(client, nullptr);
    // If the device had come up in direct mode, the comparison below would pass without testing
    // the threaded path.
    ASSERT_TRUE(client->IsThreaded());
    EXPECT_EQ(Scene(threaded), direct);
}

} // namespace
