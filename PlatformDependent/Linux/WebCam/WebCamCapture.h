#pragma once

// Webcam capture on Linux: video capture nodes (/dev/video*) opened through libv4l2, whose frames
// libv4lconvert turns into BGR24; one controller per webcam texture runs a capture thread that
// expands each frame to BGRA, upside down, into the texture's image buffer. The frame source sits
// behind an interface so that any other camera layer can stand in for the capture nodes.


#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct WebCamDeviceEntry
{
    std::string name;
    bool frontFacing = false;
};

// One opened camera.
class WebCamFrameSource
{
  public:
    virtual ~WebCamFrameSource() = default;
    // Whether the camera delivers frames of exactly this size.
    virtual bool SupportsSize(int width, int height) = 0;
    // The frame rate ranges (minimum, maximum) of the chosen size, in the camera's order.
    virtual std::vector<std::pair<double, double>> FrameRateRanges() = 0;
    // Opens the capture at the size and rate; the size the camera settled on is reported.
    virtual bool Open(int width, int height, double framesPerSecond, int& actualWidth, int& actualHeight) = 0;
    virtual bool Start() = 0;
    virtual void Pause() = 0;
    // Waits up to timeoutMs for the next frame: BGR24 rows, top row first.
    virtual bool NextFrame(std::vector<unsigned char>& bgr, int& width, int& height, int timeoutMs) = 0;
    virtual void Close() = 0;
};

class WebCamBackend
{
  public:
    virtual ~WebCamBackend() = default;
    virtual std::vector<WebCamDeviceEntry> ListDevices() = 0;
    virtual std::unique_ptr<WebCamFrameSource> OpenDevice(int index) = 0;
};

// The capture nodes' backend unless another camera layer was set; null restores it.
WebCamBackend& GetWebCamBackend();
void SetWebCamBackend(WebCamBackend* backend);

struct WebCamPreset
{
    int width, height;
};
extern const WebCamPreset kAvailableResolutions[6];
// The preset for a requested width: the first usable one, replaced by a later usable one only
// when its width is strictly closer; -1 when none is usable.
int ChooseWebCamPreset(int requestedWidth, const std::vector<bool>& usable);
// The range whose clamped rate lies closest to the request, the first on a tie; -1 without ranges.
int ChooseFrameRateRange(double requested, const std::vector<std::pair<double, double>>& ranges);

class WebCamController
{
  public:
    WebCamController() = default;
    ~WebCamController();
    WebCamController(const WebCamController&) = delete;
    WebCamController& operator=(const WebCamController&) = delete;

    // Opens the device at the preset nearest the requested width and the rate nearest the request.
    bool InitCapture(int device, int width, int height, int framesPerSecond, bool readable);
    bool InitCapture(std::unique_ptr<WebCamFrameSource> source, int width, int height, int framesPerSecond);
    bool NeedInitTexture() const { return m_ImageBuffer == nullptr; }
    // The buffer frames are copied into: rowPixels per row, at most rows rows.
    void InitTexture(unsigned* buffer, int rowPixels, int rows);
    void Start();
    void Pause();
    // Waits for a frame copy in progress, then forgets the buffer and closes the camera.
    void Stop();

    // Copies one BGR24 frame (top row first) into the buffer, bottom row first, as BGRA; never
    // past the buffer's rows or row length. Runs on the capture thread.
    void DeliverFrame(const unsigned char* bgr, int width, int height);

    // The lock the frame copy holds; the texture's upload holds it too.
    std::mutex& UploadMutex() { return m_UploadMutex; }
    bool IsUpdated() const { return m_IsUpdated.load(); }
    void ClearUpdated() { m_IsUpdated.store(false); }
    unsigned GetWidth() const { return m_Width.load(); }
    unsigned GetHeight() const { return m_Height.load(); }

  private:
    void CaptureLoop();
    void JoinThread();

    std::unique_ptr<WebCamFrameSource> m_Source;
    std::thread m_Thread;
    std::atomic<bool> m_Running{false};
    std::mutex m_UploadMutex;
    unsigned* m_ImageBuffer = nullptr;
    int m_RowPixels = 0, m_Rows = 0;
    std::atomic<unsigned> m_Width{0}, m_Height{0};
    std::atomic<bool> m_IsUpdated{false};
};
