#include "PlatformDependent/Linux/WebCam/WebCamCapture.h"

#include <libv4l2.h>
#include <linux/videodev2.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

const WebCamPreset kAvailableResolutions[6] = {{192, 144}, {320, 240}, {480, 360}, {640, 480}, {960, 540}, {1280, 720}};

int ChooseWebCamPreset(int requestedWidth, const std::vector<bool>& usable)
{
    int chosen = -1;
    for (int i = 0; i < 6 && i < int(usable.size()); ++i)
    {
        const bool closer = chosen < 0 || std::abs(requestedWidth - kAvailableResolutions[i].width) <
                                              std::abs(requestedWidth - kAvailableResolutions[chosen].width);
        if (closer && usable[size_t(i)])
            chosen = i;
    }
    return chosen;
}

int ChooseFrameRateRange(double requested, const std::vector<std::pair<double, double>>& ranges)
{
    int chosen = -1;
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        const double rate = std::min(std::max(requested, ranges[i].first), ranges[i].second);
        const double distance = std::fabs(rate - requested);
        if (distance < best)
        {
            best = distance;
            chosen = int(i);
        }
    }
    return chosen;
}

namespace
{
// ioctl through libv4l2, repeated when a signal interrupts it.
int Control(int fd, unsigned long request, void* argument)
{
    int result;
    do
        result = v4l2_ioctl(fd, request, argument);
    while (result == -1 && errno == EINTR);
    return result;
}

class CaptureNodeSource : public WebCamFrameSource
{
  public:
    explicit CaptureNodeSource(const std::string& path)
        : m_Path(path)
    {
        const int raw = open(path.c_str(), O_RDWR | O_NONBLOCK);
        // libv4l2 converts whatever the camera sends into the BGR24 we ask for.
        m_Fd = raw >= 0 ? v4l2_fd_open(raw, 0) : -1;
        if (m_Fd < 0 && raw >= 0)
            close(raw);
    }
    ~CaptureNodeSource() override { Close(); }

    bool SupportsSize(int width, int height) override
    {
        v4l2_format format = Format(width, height);
        return m_Fd >= 0 && Control(m_Fd, VIDIOC_TRY_FMT, &format) == 0 && int(format.fmt.pix.width) == width &&
               int(format.fmt.pix.height) == height;
    }
    std::vector<std::pair<double, double>> FrameRateRanges() override
    {
        std::vector<std::pair<double, double>> ranges;
        if (m_Fd < 0)
            return ranges;
        v4l2_frmivalenum interval{};
        interval.pixel_format = V4L2_PIX_FMT_BGR24;
        interval.width = unsigned(m_Width);
        interval.height = unsigned(m_Height);
        for (interval.index = 0; Control(m_Fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index)
        {
            if (interval.type == V4L2_FRMIVAL_TYPE_DISCRETE)
            {
                const double rate = double(interval.discrete.denominator) / std::max(1u, interval.discrete.numerator);
                ranges.emplace_back(rate, rate);
            }
            else
            {
                const v4l2_fract& slow = interval.stepwise.max;
                const v4l2_fract& fast = interval.stepwise.min;
                ranges.emplace_back(double(slow.denominator) / std::max(1u, slow.numerator),
                                    double(fast.denominator) / std::max(1u, fast.numerator));
                break;
            }
        }
        return ranges;
    }
    bool Open(int width, int height, double framesPerSecond, int& actualWidth, int& actualHeight) override
    {
        if (m_Fd < 0)
            return false;
        v4l2_format format = Format(width, height);
        if (Control(m_Fd, VIDIOC_S_FMT, &format) != 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24)
            return false;
        m_Width = int(format.fmt.pix.width);
        m_Height = int(format.fmt.pix.height);
        m_RowBytes = std::max<int>(int(format.fmt.pix.bytesperline), m_Width * 3);
        m_FrameBytes = std::max<size_t>(format.fmt.pix.sizeimage, size_t(m_RowBytes) * size_t(m_Height));
        if (framesPerSecond > 0)
        {
            v4l2_streamparm parameters{};
            parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            parameters.parm.capture.timeperframe.numerator = 1000;
            parameters.parm.capture.timeperframe.denominator = unsigned(framesPerSecond * 1000.0);
            Control(m_Fd, VIDIOC_S_PARM, &parameters);
        }
        actualWidth = m_Width;
        actualHeight = m_Height;
        return true;
    }
    bool Start() override { return m_Fd >= 0; }
    void Pause() override {}
    bool NextFrame(std::vector<unsigned char>& bgr, int& width, int& height, int timeoutMs) override
    {
        if (m_Fd < 0 || m_FrameBytes == 0)
            return false;
        fd_set ready;
        FD_ZERO(&ready);
        FD_SET(m_Fd, &ready);
        timeval timeout{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        if (select(m_Fd + 1, &ready, nullptr, nullptr, &timeout) <= 0)
            return false;
        m_Frame.resize(m_FrameBytes);
        const ssize_t got = v4l2_read(m_Fd, m_Frame.data(), m_Frame.size());
        if (got < ssize_t(size_t(m_RowBytes) * size_t(m_Height)))
            return false;
        // Rows packed to width x 3 bytes.
        bgr.resize(size_t(m_Width) * 3 * size_t(m_Height));
        for (int row = 0; row < m_Height; ++row)
            std::memcpy(bgr.data() + size_t(row) * m_Width * 3, m_Frame.data() + size_t(row) * m_RowBytes,
                        size_t(m_Width) * 3);
        width = m_Width;
        height = m_Height;
        return true;
    }
    void Close() override
    {
        if (m_Fd >= 0)
            v4l2_close(m_Fd);
        m_Fd = -1;
    }

  private:
    v4l2_format Format(int width, int height) const
    {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = unsigned(width);
        format.fmt.pix.height = unsigned(height);
        format.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
        format.fmt.pix.field = V4L2_FIELD_ANY;
        return format;
    }

    std::string m_Path;
    int m_Fd = -1;
    int m_Width = 0, m_Height = 0, m_RowBytes = 0;
    size_t m_FrameBytes = 0;
    std::vector<unsigned char> m_Frame;
};

// The capture nodes, /dev/video0 to /dev/video63, in number order; a node is listed when it
// captures video and streams, named by its card name.
class CaptureNodeBackend : public WebCamBackend
{
  public:
    std::vector<WebCamDeviceEntry> ListDevices() override
    {
        std::vector<WebCamDeviceEntry> devices;
        m_Paths.clear();
        for (int node = 0; node < 64; ++node)
        {
            char path[32];
            std::snprintf(path, sizeof(path), "/dev/video%d", node);
            const int fd = open(path, O_RDWR | O_NONBLOCK);
            if (fd < 0)
                continue;
            v4l2_capability capability{};
            if (ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0)
            {
                const unsigned caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps
                                                                                            : capability.capabilities;
                if ((caps & V4L2_CAP_VIDEO_CAPTURE) != 0)
                {
                    char card[sizeof(capability.card) + 1] = {};
                    std::memcpy(card, capability.card, sizeof(capability.card));
                    devices.push_back({card, false});
                    m_Paths.push_back(path);
                }
            }
            close(fd);
        }
        return devices;
    }
    std::unique_ptr<WebCamFrameSource> OpenDevice(int index) override
    {
        if (m_Paths.empty())
            ListDevices();
        if (index < 0 || size_t(index) >= m_Paths.size())
            return nullptr;
        return std::unique_ptr<WebCamFrameSource>(new CaptureNodeSource(m_Paths[size_t(index)]));
    }

  private:
    std::vector<std::string> m_Paths;
};

CaptureNodeBackend s_CaptureNodes;
WebCamBackend* s_Backend = nullptr;
} // namespace

WebCamBackend& GetWebCamBackend()
{
    return s_Backend != nullptr ? *s_Backend : s_CaptureNodes;
}

void SetWebCamBackend(WebCamBackend* backend)
{
    s_Backend = backend;
}

WebCamController::~WebCamController()
{
    Stop();
}

bool WebCamController::InitCapture(int device, int width, int height, int framesPerSecond, bool)
{
    return InitCapture(GetWebCamBackend().OpenDevice(device), width, height, framesPerSecond);
}

bool WebCamController::InitCapture(std::unique_ptr<WebCamFrameSource> source, int width, int height,
                                   int framesPerSecond)
{
    Stop();
    if (source == nullptr)
        return false;
    std::vector<bool> usable;
    for (const WebCamPreset& preset : kAvailableResolutions)
        usable.push_back(source->SupportsSize(preset.width, preset.height));
    const int preset = ChooseWebCamPreset(width, usable);
    // A camera with none of the sizes opens at the request, which it adjusts to what it has.
    const int openWidth = preset >= 0 ? kAvailableResolutions[preset].width : std::max(width, 1);
    const int openHeight = preset >= 0 ? kAvailableResolutions[preset].height : std::max(height, 1);
    int actualWidth = 0, actualHeight = 0;
    if (!source->Open(openWidth, openHeight, 0, actualWidth, actualHeight))
        return false;
    const std::vector<std::pair<double, double>> ranges = source->FrameRateRanges();
    const int range = ChooseFrameRateRange(double(framesPerSecond), ranges);
    if (range >= 0 && framesPerSecond > 0)
    {
        const double rate = std::min(std::max(double(framesPerSecond), ranges[size_t(range)].first),
                                     ranges[size_t(range)].second);
        source->Open(actualWidth, actualHeight, rate, actualWidth, actualHeight);
    }
    m_Width = unsigned(actualWidth);
    m_Height = unsigned(actualHeight);
    m_Source = std::move(source);
    return true;
}

void WebCamController::InitTexture(unsigned* buffer, int rowPixels, int rows)
{
    std::lock_guard<std::mutex> lock(m_UploadMutex);
    m_ImageBuffer = buffer;
    m_RowPixels = buffer != nullptr ? rowPixels : 0;
    m_Rows = buffer != nullptr ? rows : 0;
}

void WebCamController::Start()
{
    if (m_Source == nullptr || m_Running.load() || !m_Source->Start())
        return;
    m_Running.store(true);
    m_Thread = std::thread(&WebCamController::CaptureLoop, this);
}

void WebCamController::JoinThread()
{
    m_Running.store(false);
    if (m_Thread.joinable())
        m_Thread.join();
}

void WebCamController::Pause()
{
    JoinThread();
    if (m_Source != nullptr)
        m_Source->Pause();
}

void WebCamController::Stop()
{
    JoinThread();
    std::lock_guard<std::mutex> lock(m_UploadMutex);
    if (m_Source != nullptr)
        m_Source->Close();
    m_Source.reset();
    m_ImageBuffer = nullptr;
    m_RowPixels = m_Rows = 0;
}

void WebCamController::CaptureLoop()
{
    std::vector<unsigned char> frame;
    while (m_Running.load())
    {
        int width = 0, height = 0;
        if (m_Source->NextFrame(frame, width, height, 100))
            DeliverFrame(frame.data(), width, height);
    }
}

void WebCamController::DeliverFrame(const unsigned char* bgr, int width, int height)
{
    if (bgr == nullptr || width <= 0 || height <= 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_UploadMutex);
        m_Width = unsigned(width);
        m_Height = unsigned(height);
        if (m_ImageBuffer != nullptr)
        {
            // At most the buffer: a frame larger than the buffer made at set-up is cut to it.
            const int columns = std::min(width, m_RowPixels);
            const int rows = std::min(height, m_Rows);
            for (int row = 0; row < rows; ++row)
            {
                const unsigned char* source = bgr + size_t(height - 1 - row) * size_t(width) * 3;
                unsigned char* destination = reinterpret_cast<unsigned char*>(m_ImageBuffer + size_t(row) * m_RowPixels);
                for (int x = 0; x < columns; ++x, source += 3, destination += 4)
                {
                    destination[0] = source[0];
                    destination[1] = source[1];
                    destination[2] = source[2];
                    destination[3] = 255;
                }
            }
        }
    }
    m_IsUpdated.store(true);
}
