// The webcam and movie texture calls as scripts make them: a registered synthetic 640 x 480 camera
// read whole and in parts, the default device name without cameras, and a written movie's loop and
// play state.
#include "PlatformDependent/Linux/WebCam/WebCamCapture.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Video/MovieTexture.h"
#include "Runtime/Video/WebCamTexture.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"
#include "artifacts/generated/common/modules/AudioModuleBindings.h"
#include "tools/SampleGame/OggMovieWriter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Before the runtime starts (once per process, whichever test starts it), as the player does.
const bool kVideoBindingsInstalled = (InstallAudioModuleBindings(), true);

// A camera that needs no device: playing fills the buffer with blue x, green y and red x + y.
class SyntheticWebCam : public WebCamTexture
{
  public:
    SyntheticWebCam()
        : WebCamTexture(kMemBaseObject, kObjectCreationNormal)
    {
    }
    // Allocates and paints the buffer only when the camera is not already running. A second Play
    // before Stop leaves the pixels alone and just marks the texture as playing.
    void Play() override
    {
        if (!m_Running)
        {
            InitVideoMemory(640, 480);
            UInt8* bytes = reinterpret_cast<UInt8*>(GetImageBuffer());
            for (int y = 0; y < GetBufferHeight(); ++y)
                for (int x = 0; x < GetBufferWidth(); ++x)
                {
                    // Four bytes per pixel, row by row: pixel (1, 1) starts at byte (1 * 640 + 1)
                    // * 4 = 2564. The expected text shows it as 2,1,1,255, red first, although
                    // blue is stored first.
                    UInt8* pixel = bytes + (size_t(y) * GetBufferWidth() + x) * 4;
                    // The casts keep the low eight bits, so the pattern repeats every 256 steps: x
                    // = 300, y = 10 stores 44, 10, 54.
                    pixel[0] = UInt8(x);
                    pixel[1] = UInt8(y);
                    pixel[2] = UInt8(x + y);
                    pixel[3] = 255;
                }
            m_Running = true;
        }
        m_IsPlaying = true;
    }
    // Clearing m_Running along with the buffer makes the next Play allocate and paint again. With
    // the flag left set, Play would skip that and there would be no pixels to read.
    void Stop() override
    {
        m_Running = false;
        ReleaseVideoMemory();
        m_IsPlaying = false;
    }
    // The picture stays as Play painted it, so expected colours do not depend on how many frames
    // pass.
    void Update() override {}
    bool IsRunning() const override { return m_Running; }

  private:
    bool m_Running = false;
};

BaseWebCamTexture* MakeSyntheticWebCam()
{
    return ORVEX_NEW(SyntheticWebCam, kMemBaseObject)();
}

// A machine without capture devices.
class NoCameras : public WebCamBackend
{
  public:
    std::vector<WebCamDeviceEntry> ListDevices() override { return {}; }
    std::unique_ptr<WebCamFrameSource> OpenDevice(int) override { return nullptr; }
};

class VideoBindingsTest : public ScriptComponentTest
{
  protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // The backend is handed over as a pointer to a fixture member, so TearDown has to put null
        // back before the fixture is destroyed.
        SetWebCamBackend(&m_Backend);
        RegisterWebCamDevice("Synthetic Camera", true, MakeSyntheticWebCam);
        m_Console.reset(new ConsoleRecording());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the recording, the device and the backend go while the runtime
        // of the base fixture is still up.
        m_Console.reset();
        UnregisterWebCamDevice("Synthetic Camera");
        SetWebCamBackend(nullptr);
        ScriptComponentTest::TearDown();
    }
    // Counts logs equal to the whole text; a message that merely contains it is not counted.
    int CountLogs(const std::string& text) const
    {
        int count = 0;
        for (const std::string& log : m_Console->Texts())
            count += log == text ? 1 : 0;
        return count;
    }
    static std::string Call(const char* method, std::vector<void*> arguments = {})
    {
        return CallStaticForString("VideoBindingSamples", method, std::move(arguments));
    }

    NoCameras m_Backend;
    std::unique_ptr<ConsoleRecording> m_Console;
};

TEST_F(VideoBindingsTest, TheSyntheticCameraIsReadWholeAndInParts)
{
    MonoString* name = MonoStringNew("Synthetic Camera");
    const std::string zero = "0.000,0.000,0.000,0.000";
    const std::string block = "ArgumentException 'WebCamTexture.GetPixels failed; invalid block size ";
    // 307200 is 640 * 480. The colour 0.020,0.008,0.012 is 5, 2, 3 out of 255, which is pixel (3,
    // 2), and 0.027,0.012,0.016 is pixel (4, 3). The block 65536 x 65536 has 2^32 pixels, a
    // product that becomes 0 in 32 bits, so it must be refused by its sides or a wider product.
    EXPECT_EQ("Synthetic Camera 640x480 30.0 | False 16 " + zero + " " + zero +
                  " | True 307200 0 True 2,1,1,255 | True | 0.020,0.008,0.012,1.000 | 4 "
                  "0.027,0.012,0.016,1.000 | 0 | " +
                  block + "-1 x 4' | " + block + "65536 x 65536' | 0 False True | False",
              Call("Camera", {name}));
    EXPECT_EQ(CountLogs("Cannot get pixels when webcam is not running"), 2);
    EXPECT_EQ(CountLogs("Input color array length needs to match width * height, but 100 != 640 * 480"), 1);
    EXPECT_EQ("Synthetic Camera True;", Call("Devices"));
}

TEST_F(VideoBindingsTest, WithoutCamerasAnEmptyNameSaysSo)
{
    // SetUp registers the synthetic camera for this test too, yet the default name is still
    // expected to report no camera.
    EXPECT_EQ("no camera available. Elsewhere 320 200 30.0 0.0 16", Call("Default"));
    EXPECT_EQ(CountLogs("Cannot get pixels when webcam is not running"), 1);
}

TEST_F(VideoBindingsTest, TheMovieLoopsThroughItsDecoderAndPlaysOnceLoaded)
{
    OggMovieSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.framesPerSecond = 10;
    spec.frames = 20;
    const std::vector<unsigned char> file = WriteOggMovie(spec);
    MovieTexture& movie = *static_cast<MovieTexture*>(ProduceNew(MovieTexture::GetClassIDStatic()));
    // One wrapper serves all three calls, so the later answers show changes made to the native
    // movie behind it.
    void* wrapper = Scripting::ScriptingWrapperFor(&movie);
    // Not loaded yet: the loop is kept, nothing plays. The written movie does not give its length.
    EXPECT_EQ("False True False False -1.00 False False null", Call("Movie", {wrapper}));
    movie.SetMovieData(file.data(), long(file.size()));
    // Loading the data turns the third and fourth answers to True. The length stays -1.00 even
    // though 20 frames at 10 per second last two seconds.
    EXPECT_EQ("False True True True -1.00 False False null", Call("Movie", {wrapper}));
    EXPECT_FALSE(movie.GetMoviePlayback().GetLoop());
    AudioClip& clip = *static_cast<AudioClip*>(ProduceNew(AudioClip::GetClassIDStatic()));
    clip.SetName("Sound");
    movie.SetMovieAudioClip(&clip);
    const std::string withSound = Call("Movie", {wrapper});
    // The last word of the answer is the clip's name, "null" in the earlier calls. Cutting at the
    // last space works because the name "Sound" has none.
    EXPECT_EQ("Sound", withSound.substr(withSound.rfind(' ') + 1));
    DestroySingleObject(&movie);
    DestroySingleObject(&clip);
}
} // namespace
