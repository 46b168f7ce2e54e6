/*
 * Puts a scripted camera backend in place of the real one and follows its frames through the
 * controller into the texture's buffer and on to the recorded upload. Play opens a source from the
 * backend, and frames then arrive while the test thread merely waits, so the tests poll the
 * controller for the first one. Other tests call the device naming, registration and format
 * choices directly, or hand the controller a frame without any camera. The backend belongs to the
 * fixture, so every texture is stopped before it is withdrawn.
 */
#include "Runtime/Video/WebCamTexture.h"

#include "PlatformDependent/Linux/WebCam/WebCamCapture.h"
#include "Tests/Runtime/Video/VideoTestFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
// A camera that offers the listed sizes and rate ranges and delivers one scripted picture.
class ScriptedSource : public WebCamFrameSource
{
  public:
    std::vector<std::pair<int, int>> sizes = {{320, 240}, {640, 480}};
    std::vector<std::pair<double, double>> ranges = {{2, 30}};
    // What Open was last asked for; it always grants the requested size.
    int width = 0, height = 0;
    double rate = 0;
    // Deliberately smaller than any offered size: delivered frames need not match the size that
    // was opened.
    int frameWidth = 4, frameHeight = 2;
    bool SupportsSize(int w, int h) override
    {
        // Only an exact pair counts, so 640 x 480 is supported but 640 x 400 is not.
        return std::find(sizes.begin(), sizes.end(), std::make_pair(w, h)) != sizes.end();
    }
    std::vector<std::pair<double, double>> FrameRateRanges() override { return ranges; }
    bool Open(int w, int h, double fps, int& actualWidth, int& actualHeight) override
    {
        width = actualWidth = w;
        height = actualHeight = h;
        rate = fps;
        return true;
    }
    bool Start() override { return true; }
    void Pause() override {}
    bool NextFrame(std::vector<unsigned char>& bgr, int& w, int& h, int) override
    {
        // Paces the capture loop, which would otherwise spin, as this source always has a frame
        // ready.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        w = frameWidth;
        h = frameHeight;
        // Three bytes per pixel with no gap between rows, all black before the two rows are
        // coloured.
        bgr.assign(size_t(w) * h * 3, 0);
        // Top row blue (B first), bottom row red.
        for (int x = 0; x < w; ++x)
        {
            bgr[size_t(x) * 3] = 200;
            // The bottom row starts at pixel (h - 1) * w. In the 4 x 2 frame that is pixel 4,
            // whose red byte is 4 * 3 + 2 = 14.
            bgr[size_t((h - 1) * w + x) * 3 + 2] = 100;
        }
        return true;
    }
    void Close() override {}
};

class ScriptedBackend : public WebCamBackend
{
  public:
    std::vector<WebCamDeviceEntry> devices;
    std::vector<WebCamDeviceEntry> ListDevices() override { return devices; }
    std::unique_ptr<WebCamFrameSource> OpenDevice(int index) override
    {
        // The negative test comes first, because the cast would turn -1 into a huge index. Null
        // means that there is no such device.
        if (index < 0 || size_t(index) >= devices.size())
            return nullptr;
        return std::unique_ptr<WebCamFrameSource>(new ScriptedSource());
    }
};

class WebCamTextureTests : public VideoTest
{
  protected:
    void SetUp() override
    {
        // Registered ahead of the base SetUp, in the same order that VideoTest uses for its own
        // classes.
        RegisterClass_WebCamTexture();
        VideoTest::SetUp();
        SetWebCamBackend(&m_Backend);
    }
    void TearDown() override
    {
        for (WebCamTexture* texture : m_Textures)
        {
            // Stopped before it is deleted, so that no capture is still delivering into the
            // texture.
            texture->Stop();
            texture->MainThreadCleanup();
            delete_object_internal(texture);
        }
        // Withdrawn after the last texture has stopped, because m_Backend is destroyed together
        // with the fixture.
        SetWebCamBackend(nullptr);
        VideoTest::TearDown();
    }
    WebCamTexture* NewWebCam()
    {
        WebCamTexture* texture = static_cast<WebCamTexture*>(
            Object::Produce(WebCamTexture::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        m_Textures.push_back(texture);
        return texture;
    }
    ScriptedBackend m_Backend;
    std::vector<WebCamTexture*> m_Textures;
};

TEST_F(WebCamTextureTests, DevicesGetUniqueNamesAndFlags)
{
    m_Backend.devices = {{"Camera", false}, {"Camera", true}, {"Camera", false}};
    std::vector<MonoWebCamDevice> devices;
    WebCamTexture::GetDeviceNames(devices, true);
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, "Camera");
    EXPECT_EQ(devices[1].name, "Camera 1");
    // The suffixes pile up: the third "Camera" clashes with the first name and becomes "Camera 1",
    // which is taken as well, and so becomes "Camera 1 2".
    EXPECT_EQ(devices[2].name, "Camera 1 2");
    EXPECT_EQ(devices[1].flags, 1);
    EXPECT_EQ(WebCamTexture::GetDeviceIdFromDeviceList("Camera 1 2"), 2);
    EXPECT_EQ(WebCamTexture::GetDeviceIdFromDeviceList(""), 0);

    // Registered devices follow, unless their name is listed already.
    RegisterWebCamDevice("Camera", false, nullptr);
    RegisterWebCamDevice("Screen", true, nullptr);
    RegisterWebCamDevice("Screen", false, nullptr);
    // The vector still holds the three listed devices, and the registered ones are added to it.
    // "Camera" is listed already and the second "Screen" adds nothing, so there are 3 + 1 entries,
    // and "Screen" keeps the flag of its first registration.
    GetRegisteredWebCamDevices(devices);
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[3].name, "Screen");
    EXPECT_EQ(devices[3].flags, 1);
    // Registrations are not tied to the fixture, so they are undone here to keep them out of later
    // tests.
    UnregisterWebCamDevice("Camera");
    UnregisterWebCamDevice("Screen");
    EXPECT_FALSE(IsWebCamDeviceRegistered("Screen"));
}

TEST_F(WebCamTextureTests, PresetsFollowTheWidthAndRatesTheNearestRange)
{
    const std::vector<bool> all(6, true);
    EXPECT_EQ(ChooseWebCamPreset(400, all), 1); // 80 against 80: the earlier wins
    EXPECT_EQ(ChooseWebCamPreset(1000, all), 4);
    // With only the first two presets supported, the nearest one that remains is chosen; with none
    // supported the result is -1.
    EXPECT_EQ(ChooseWebCamPreset(1000, {true, true, false, false, false, false}), 1);
    EXPECT_EQ(ChooseWebCamPreset(1000, std::vector<bool>(6, false)), -1);
    // Only the second range reaches 60. With {2, 30} alone the nearest range is taken although it
    // does not contain 60, and 20 lies in both ranges, so the earlier one wins.
    EXPECT_EQ(ChooseFrameRateRange(60, {{2, 30}, {2, 60}}), 1);
    EXPECT_EQ(ChooseFrameRateRange(60, {{2, 30}}), 0);
    EXPECT_EQ(ChooseFrameRateRange(20, {{2, 30}, {2, 60}}), 0);
}

TEST_F(WebCamTextureTests, AMissingDeviceLeavesTheTextureNotRunningButPlaying)
{
    WebCamTexture* texture = NewWebCam();
    texture->m_DeviceName = "Front";
    // The backend lists no devices here, so the name cannot be found. Play logs this once and
    // still marks the texture as playing.
    texture->Play();
    EXPECT_EQ(CountLogsContaining("Cannot find webcam device Front."), 1);
    EXPECT_FALSE(texture->IsRunning());
    EXPECT_TRUE(texture->IsPlaying());
    // Called with no camera running, which an update pass over playing textures would do as well.
    texture->Update();
    EXPECT_EQ(texture->GetBufferTextureFormat(), 14);
    EXPECT_EQ(texture->GetDevice(), "Front");
    texture->m_DeviceName.clear();
    EXPECT_EQ(texture->GetDevice(), "no camera available.");
}

TEST_F(WebCamTextureTests, FramesReachTheBufferUpsideDownAsBGRAAndAreUploaded)
{
    gGraphicsCaps.npot = 1;
    m_Backend.devices = {{"Camera", false}};
    WebCamTexture* texture = NewWebCam();
    // Only a width is requested; 640 leads to the offered size 640 x 480.
    texture->m_RequestedWidth = 640;
    texture->Play();
    ASSERT_TRUE(texture->IsRunning());
    EXPECT_EQ(texture->GetDataWidth(), 640);
    EXPECT_EQ(texture->GetDataHeight(), 480);
    WebCamController* controller = texture->GetController();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!controller->IsUpdated() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(controller->IsUpdated());
    // Drops the upload made while the texture was set up, so that the one counted below comes from
    // Update.
    m_Device->uploads.clear();
    texture->Update();
    EXPECT_FALSE(controller->IsUpdated());
    ASSERT_EQ(m_Device->uploads.size(), 1u);
    EXPECT_EQ(m_Device->uploads[0].format, 14);
    // Paused so that no new frame is written while the buffer is read.
    texture->Pause();
    // The 4 x 2 frame: its bottom row (red) lands in buffer row 0, its top row (blue) in row 1.
    const UInt8* row0 = reinterpret_cast<const UInt8*>(texture->GetImageBuffer());
    // Adding the buffer width to a 32-bit pixel pointer moves it down one row. Within a pixel,
    // byte 0 is blue, 2 is red and 3 is alpha.
    const UInt8* row1 = reinterpret_cast<const UInt8*>(texture->GetImageBuffer() + texture->GetBufferWidth());
    EXPECT_EQ(row0[0], 0);
    EXPECT_EQ(row0[2], 100);
    EXPECT_EQ(row0[3], 255);
    EXPECT_EQ(row1[0], 200);
    EXPECT_EQ(row1[2], 0);

    texture->Stop();
    EXPECT_FALSE(texture->IsRunning());
    EXPECT_EQ(texture->GetImageBuffer(), nullptr);
}

TEST_F(WebCamTextureTests, AFrameLargerThanTheBufferIsCutToIt)
{
    WebCamController controller;
    // One element more than the 4 x 3 picture needs. It starts at 0 and must still be 0 at the
    // end, which shows that nothing was written past the buffer.
    std::vector<unsigned> buffer(4 * 3 + 1, 0u);
    controller.InitTexture(buffer.data(), 4, 3);
    std::vector<unsigned char> frame(size_t(8) * 6 * 3, 7);
    controller.DeliverFrame(frame.data(), 8, 6);
    EXPECT_TRUE(controller.IsUpdated());
    // The controller reports the width of the delivered frame, not the 4 pixels it could keep.
    EXPECT_EQ(controller.GetWidth(), 8u);
    // Every colour byte is 7 and alpha is filled with 255. Read as a little-endian number, the
    // bytes 7, 7, 7, 255 are 0xFF070707.
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(buffer[i], 0xFF070707u) << i;
    EXPECT_EQ(buffer[12], 0u);
}
} // namespace
