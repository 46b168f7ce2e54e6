#include "Runtime/Misc/CaptureScreenshot.h"

#include "Runtime/File/File.h"
#include "Runtime/Graphics/ImageConversion.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/ScreenshotScene.h"
#include "Tests/Runtime/Utilities/ErrorRecordingTest.h"
#include "Tests/Runtime/VirtualFileSystem/FileSystemTestFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <png.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Each read-back fills pixel (c, r) with (read-back number, c, r, 255).
class TileDevice : public PlayerGfxDevice
{
  public:
    bool fail = false;
    int readBacks = 0;
    bool CaptureScreenshot(int x, int y, int width, int height, unsigned char* rgba32) override
    {
        if (fail)
            return false;
        for (int r = 0; r < height; ++r)
            for (int c = 0; c < width; ++c)
            {
                unsigned char* p = rgba32 + ((size_t)r * width + c) * 4;
                p[0] = (unsigned char)readBacks;
                p[1] = (unsigned char)c;
                p[2] = (unsigned char)r;
                p[3] = 255;
            }
        ++readBacks;
        return true;
    }
};

class FakeCamera : public ScreenshotCamera
{
  public:
    bool orthographic = false;
    Rectf viewport = Rectf(0.25f, 0, 0.5f, 1);
    Matrix4x4f projection;
    int recomputes = 0;
    FakeCamera() { projection.SetIdentity(); }
    bool IsOrthographic() override { return orthographic; }
    Rectf GetNormalizedViewportRect() override { return viewport; }
    void SetNormalizedViewportRect(const Rectf& rect) override { viewport = rect; }
    Rectf GetCameraRect(bool) override { return Rectf(0, 0, 640, 480); }
    Matrix4x4f GetProjectionMatrix() override { return projection; }
    void SetProjectionMatrix(const Matrix4x4f& matrix) override { projection = matrix; }
    void MarkMatricesForRecompute() override
    {
        ++recomputes;
        projection.SetIdentity(); // the shifted projection is discarded
    }
};

class FakeTexture : public ScreenshotTexture
{
  public:
    FakeTexture(bool mips, int dimension)
        : mipMaps(mips)
        , dimension(dimension)
    {
    }
    bool mipMaps;
    int dimension;
    float bias = 0.5f;
    int applied = 0;
    bool HasMipMap() override { return mipMaps; }
    int GetDimension() override { return dimension; }
    float GetMipMapBias() override { return bias; }
    void SetMipMapBias(float value) override { bias = value; }
    void ApplySettings() override { ++applied; }
};

class FakeScene : public ScreenshotScene
{
  public:
    Rectf window = Rectf(0, 0, 640, 480);
    std::map<int, FakeCamera*> cameras;
    std::map<int, FakeTexture*> textures;
    int anisoMin = 1, anisoMax = 9;
    struct Render
    {
        float perspective8, perspective9, ortho12, ortho13; // the shifted elements
        std::vector<float> biases;
        int anisoMin, anisoMax;
    };
    std::vector<Render> renders;
    int repaints = 0;

    Rectf GetWindowRect() override { return window; }
    void GetOnScreenCameras(std::vector<int>& ids) override { ids = {1, 2, 3}; } // 3 is gone
    void GetTextures(std::vector<int>& ids) override { ids = {10, 11, 12}; }
    ScreenshotCamera* ResolveCamera(int id) override { return cameras.count(id) ? cameras[id] : nullptr; }
    ScreenshotTexture* ResolveTexture(int id) override { return textures.count(id) ? textures[id] : nullptr; }
    void GetAnisoLimits(int& minimum, int& maximum) override
    {
        minimum = anisoMin;
        maximum = anisoMax;
    }
    void SetAnisoLimits(int minimum, int maximum) override
    {
        anisoMin = minimum;
        anisoMax = maximum;
    }
    void RenderCameras() override
    {
        Render render = {cameras[1]->projection[8],
                         cameras[1]->projection[9],
                         cameras[2]->projection[12],
                         cameras[2]->projection[13],
                         {},
                         anisoMin,
                         anisoMax};
        for (auto& texture : textures)
            render.biases.push_back(texture.second->bias);
        renders.push_back(render);
    }
    void RepaintGUI() override { ++repaints; }
};

struct PNGFile
{
    bool read = false;
    unsigned width = 0, height = 0;
    bool hasAlpha = true;
    std::vector<unsigned char> rgb; // rows top-down, as stored
};

PNGFile ReadPNG(const std::string& path)
{
    PNGFile file;
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return file;
    file.width = image.width;
    file.height = image.height;
    file.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGB;
    file.rgb.resize(PNG_IMAGE_SIZE(image));
    file.read = png_image_finish_read(&image, nullptr, file.rgb.data(), 0, nullptr) != 0;
    return file;
}

class CaptureScreenshotTest : public FileSystemTest
{
  protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        m_Recorder = new ScopedErrorRecorder();
        m_Folder = Path("Data");
        MakeDir(m_Folder);
        File::SetCurrentDirectory(m_Folder);
        m_Scene.cameras = {{1, &m_Perspective}, {2, &m_Orthographic}};
        m_Orthographic.orthographic = true;
        m_Scene.textures = {{10, &m_MipMapped}, {11, &m_NoMips}, {12, &m_Cube}};
        SetPlayerGfxDevice(&m_Device);
        SetScreenshotScene(&m_Scene);
        SetScreenshotImageWriter(WriteScreenshotImage);
    }
    void TearDown() override
    {
        FinishAllCaptureScreenshot();
        SetScreenshotImageWriter(nullptr);
        SetScreenshotScene(nullptr);
        SetPlayerGfxDevice(nullptr);
        delete m_Recorder;
        FileSystemTest::TearDown();
    }
    PNGFile Capture(const char* name, int factor)
    {
        QueueScreenshot(name, factor);
        UpdateCaptureScreenshot();
        FinishAllCaptureScreenshot();
        return ReadPNG(m_Folder + "/" + name);
    }

    std::vector<std::string>& s_Errors = ScopedErrorRecorder::Errors();
    ScopedErrorRecorder* m_Recorder = nullptr;
    std::string m_Folder;
    TileDevice m_Device;
    FakeScene m_Scene;
    FakeCamera m_Perspective, m_Orthographic;
    FakeTexture m_MipMapped{true, 2}, m_NoMips{false, 2}, m_Cube{true, 4};
};

TEST_F(CaptureScreenshotTest, FactorTwoInterleavesShiftedTilesIntoAnRGBImage)
{
    const PNGFile png = Capture("shot.png", 2);
    ASSERT_TRUE(png.read);
    EXPECT_EQ(1280u, png.width);
    EXPECT_EQ(960u, png.height);
    EXPECT_FALSE(png.hasAlpha);
    EXPECT_FALSE(IsScreenshotQueued());

    // Result pixel (i + c*2, j + r*2) is pixel (c, r) of tile j*2 + i; the file's rows are top-down.
    for (unsigned y = 0; y < 960; y += 37)
        for (unsigned x = 0; x < 1280; x += 53)
        {
            const unsigned char* p = &png.rgb[((size_t)(959 - y) * 1280 + x) * 3];
            const int i = x % 2, c = x / 2, j = y % 2, r = y / 2;
            ASSERT_EQ(j * 2 + i, p[0]) << x << "," << y;
            ASSERT_EQ(c & 255, p[1]) << x << "," << y;
            ASSERT_EQ(r & 255, p[2]) << x << "," << y;
        }

    ASSERT_EQ(4u, m_Scene.renders.size());
    EXPECT_EQ(4, m_Scene.repaints);
    for (int tile = 0; tile < 4; ++tile)
    {
        const float ox = (tile % 2) / 2.0f - 0.5f, oy = (tile / 2) / 2.0f - 0.5f;
        const FakeScene::Render& render = m_Scene.renders[tile];
        EXPECT_FLOAT_EQ(ox / 320, render.perspective8) << tile;
        EXPECT_FLOAT_EQ(oy / 240, render.perspective9) << tile;
        EXPECT_FLOAT_EQ(-ox / 320, render.ortho12) << tile;
        EXPECT_FLOAT_EQ(-oy / 240, render.ortho13) << tile;
        // Only the 2D mip-mapped texture is sampled finer: -1 - log2(2).
        EXPECT_EQ(std::vector<float>({0.5f - 2.0f, 0.5f, 0.5f}), render.biases) << tile;
        EXPECT_EQ(16, render.anisoMin);
        EXPECT_EQ(16, render.anisoMax);
    }
    // Everything is put back.
    EXPECT_EQ(0.5f, m_MipMapped.bias);
    EXPECT_EQ(2, m_MipMapped.applied);
    EXPECT_EQ(1, m_Scene.anisoMin);
    EXPECT_EQ(9, m_Scene.anisoMax);
    EXPECT_EQ(0.25f, m_Perspective.viewport.x);
    EXPECT_EQ(1.0f, m_Perspective.projection[0]);
    EXPECT_EQ(0.0f, m_Perspective.projection[8]);
    EXPECT_TRUE(s_Errors.empty());
}

TEST_F(CaptureScreenshotTest, FactorsAreClampedToZeroToSixteen)
{
    m_Scene.window = Rectf(0, 0, 4, 2);
    struct Case
    {
        int factor;     // as the script asks
        unsigned width; // of the written file
        unsigned height;
        int readBacks; // one per tile
    };
    const Case cases[] = {{-3, 4, 2, 1}, {0, 4, 2, 1}, {1, 4, 2, 1}, {2, 8, 4, 4}, {40, 64, 32, 256}};
    for (const Case& c : cases)
    {
        m_Device.readBacks = 0;
        const PNGFile png = Capture("clamped.png", c.factor);
        ASSERT_TRUE(png.read) << c.factor;
        EXPECT_EQ(c.width, png.width) << c.factor;
        EXPECT_EQ(c.height, png.height) << c.factor;
        EXPECT_EQ(c.readBacks, m_Device.readBacks) << c.factor;
    }
}

TEST_F(CaptureScreenshotTest, TheLastRequestOfAFrameWins)
{
    QueueScreenshot("first.png", 0);
    QueueScreenshot("second.png", 0);
    EXPECT_TRUE(IsScreenshotQueued());
    UpdateCaptureScreenshot();
    FinishAllCaptureScreenshot();
    EXPECT_EQ(1, m_Device.readBacks);
    EXPECT_TRUE(ReadPNG(m_Folder + "/second.png").read);
    EXPECT_NE(0, access((m_Folder + "/first.png").c_str(), F_OK));
    UpdateCaptureScreenshot(); // nothing queued any more
    EXPECT_EQ(1, m_Device.readBacks);
}

bool s_WriterReleased = false;
bool WriteOnceReleased(UInt8*, int, int, const char*)
{
    while (!__atomic_load_n(&s_WriterReleased, __ATOMIC_ACQUIRE))
        usleep(1000);
    return true;
}

// The wait for the writer is bounded: a writer that never finishes is left to it, and said.
TEST_F(CaptureScreenshotTest, AWriterThatNeverFinishesIsGivenUpOn)
{
    SetScreenshotImageWriter(WriteOnceReleased);
    QueueScreenshot("held.png", 0);
    UpdateCaptureScreenshot();
    EXPECT_FALSE(FinishAllCaptureScreenshot(0.05));
    EXPECT_EQ(std::vector<std::string>(
                  {"Thread 'CaptureScreenshot' did not end within 0.05 s; it is left running"}),
              s_Errors);
    __atomic_store_n(&s_WriterReleased, true, __ATOMIC_RELEASE);
    EXPECT_TRUE(FinishAllCaptureScreenshot());
}

TEST_F(CaptureScreenshotTest, FailuresAreLoggedAndDropTheRequest)
{
    m_Device.fail = true;
    Capture("unread.png", 0);
    EXPECT_EQ(std::vector<std::string>({"Failed to capture screen shot"}), s_Errors);
    EXPECT_NE(0, access((m_Folder + "/unread.png").c_str(), F_OK));
    EXPECT_FALSE(IsScreenshotQueued());

    s_Errors.clear();
    m_Device.fail = false;
    // The writer thread logs its failure; the main thread waits for it meanwhile.
    RegisterLogCallback(
        [](const std::string& message, const std::string&, int type)
        {
            if (type == kLogTypeError)
                ScopedErrorRecorder::Errors().push_back(message);
        },
        true);
    Capture("missing-folder/shot.png", 0);
    EXPECT_EQ(std::vector<std::string>({"Failed to store screen shot"}), s_Errors);
}
} // namespace
