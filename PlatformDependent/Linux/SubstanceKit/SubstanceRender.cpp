// Generation: the pushed inputs and outputs of a handle, and the render of its outputs on the
// calling thread (rows split over the worker count SwitchHard set). Nodes are evaluated into
// floating-point RGBA images, outputs take their channels from them, then levels, mipmaps by a
// 2 x 2 box filter and the output format (RGBA bytes, or DXT1 / DXT5 through libsquish).

#include "PlatformDependent/Linux/SubstanceKit/SubstanceHandle.h"
#include "PlatformDependent/Linux/SubstanceKit/SubstanceKit.h"
#include "PlatformDependent/Linux/SubstanceKit/SubstanceNodes.h"

#include <libnoise/noise.h>
#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace substancekit;

namespace
{
// The position in data.values of the index-th input (constants are not inputs), or -1.
int InputValueIndex(const SubstanceHandle_& handle, unsigned int inputIndex)
{
    // The countdown runs only for non-constants, because && skips it otherwise. With values input,
    // constant, input, index 1 gives position 2.
    for (size_t i = 0; i < handle.data.values.size(); ++i)
        if (!handle.data.values[i].constant && inputIndex-- == 0)
            return (int)i;
    return -1;
}

const LinkedValue* FindValueByName(const SubstanceHandle_& handle, const char* name)
{
    // Constants are searched too, so a special input such as "$outputsize" still takes effect
    // after it has been made constant.
    for (const LinkedValue& value : handle.data.values)
        if (value.name == name)
            return &value;
    return nullptr;
}

int FindOutputIndex(const SubstanceHandle_& handle, unsigned int uid)
{
    for (size_t i = 0; i < handle.data.outputs.size(); ++i)
        if (handle.data.outputs[i].uid == uid)
            return (int)i;
    return -1;
}

bool IsIntegerType(unsigned int type)
{
    // These types arrive as four ints and are converted to floats when pushed, so the render reads
    // one representation.
    return type == 4 || type == 8 || type == 9 || type == 10;
}

const unsigned int kImageType = 5;

// Worker threads kept for the renders' bands, so that the many short parallel steps of a render
// (every node, channel, level and block row band) start no thread of their own. One run at a time;
// the calling thread takes band 0 and helps with the rest.
class BandPool
{
  public:
    // One pool for the process, made by the first render that needs more than one band; its
    // threads are joined when the static is destroyed.
    static BandPool& Get()
    {
        static BandPool pool;
        return pool;
    }
    ~BandPool()
    {
        {
            // The flag is set under the mutex so that a worker between testing its condition and
            // going to sleep cannot miss it.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Quit = true;
        }
        m_Wake.notify_all();
        for (std::thread& thread : m_Threads)
            thread.join();
    }
    void Run(int bands, const std::function<void(int)>& band)
    {
        // Held for the whole run, so renders of different handles take turns. A band must not
        // start another run: it would wait for this mutex for ever.
        std::lock_guard<std::mutex> serial(m_Serial);
        // Threads are added up to the largest band count asked for and then kept. The caller does
        // one band itself, so 4 bands need 3 threads.
        while ((int)m_Threads.size() < bands - 1)
            m_Threads.emplace_back([this] { Work(); });
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Only a pointer to the caller's function is stored; it stays valid because Run does
            // not return before every band has finished.
            m_Band = &band;
            // Band 0 is reserved for the caller, so handing out starts at 1 and m_Done counts only
            // the bands from 1 up.
            m_Next = 1;
            m_Bands = bands;
            m_Done = 0;
            ++m_Generation;
        }
        m_Wake.notify_all();
        band(0);
        std::unique_lock<std::mutex> lock(m_Mutex);
        // Takes bands the workers have not claimed yet, so a run completes even if no worker wakes
        // in time. The index is claimed under the lock and the band runs outside it.
        while (m_Next < m_Bands)
        {
            const int index = m_Next++;
            lock.unlock();
            band(index);
            lock.lock();
            ++m_Done;
        }
        // Bands may still be running on workers after the last one is claimed. Returning earlier
        // would destroy the function and the buffers they use.
        m_Finished.wait(lock, [this] { return m_Done == m_Bands - 1; });
        m_Band = nullptr;
    }

  private:
    void Work()
    {
        // The last run this worker took part in. Comparing it with m_Generation filters out
        // spurious wake-ups and lets a worker that was late starting still join the current run.
        unsigned int seen = 0;
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            m_Wake.wait(lock, [&] { return m_Quit || m_Generation != seen; });
            if (m_Quit)
                return;
            seen = m_Generation;
            // A worker that wakes after the run is over finds a null band or no index left and
            // goes back to waiting.
            while (m_Band != nullptr && m_Next < m_Bands)
            {
                const int index = m_Next++;
                const std::function<void(int)>* band = m_Band;
                lock.unlock();
                (*band)(index);
                lock.lock();
                // Only the worker finishing the last band signals. If the caller finishes last,
                // its wait condition already holds and no signal is needed.
                if (++m_Done == m_Bands - 1)
                    m_Finished.notify_one();
            }
        }
    }

    // m_Serial guards whole runs and the thread list; m_Mutex guards the fields below that workers
    // share. Run takes them in that order.
    std::mutex m_Serial, m_Mutex;
    std::condition_variable m_Wake, m_Finished;
    std::vector<std::thread> m_Threads;
    const std::function<void(int)>* m_Band = nullptr;
    int m_Next = 0, m_Bands = 0, m_Done = 0;
    unsigned int m_Generation = 0;
    bool m_Quit = false;
};

// Runs body(firstRow, endRow) over [0, rows) in as many bands of whole steps as there are workers.
template <class Body> void ForRows(unsigned int workers, int rows, int rowStep, Body body)
{
    // Rounds up so that a last partial step is covered: 10 rows in steps of 4 make 3 steps.
    const int steps = (rows + rowStep - 1) / rowStep;
    const int bands = std::max(1, std::min((int)workers, steps));
    // A single band runs on the calling thread without touching the pool or its lock.
    if (bands == 1)
    {
        body(0, rows);
        return;
    }
    const std::function<void(int)> band = [&](int b) {
        // Neighbouring bands share the same boundary formula, so they leave no gap and no overlap.
        // With 10 rows, step 4 and 2 workers, the bands are rows 0 to 4 and 4 to 10. The product
        // is 64-bit so that it cannot overflow.
        const int first = (int)((long long)steps * b / bands) * rowStep;
        const int end = std::min(rows, (int)((long long)steps * (b + 1) / bands) * rowStep);
        body(first, end);
    };
    BandPool::Get().Run(bands, band);
}

// Evaluates the handle's graph at one fixed size and keeps each finished node image for its own
// lifetime. Images are not refreshed when input values change, which is why every start makes a
// new renderer.
class Renderer
{
  public:
    Renderer(SubstanceHandle_& handle, int width, int height)
        : m_Handle(handle)
        , m_Width(width)
        , m_Height(height)
        , m_Images(handle.data.nodes.size())
    {
        const LinkedValue* time = FindValueByName(handle, "$time");
        m_Time = time != nullptr ? time->values[0] : 0.0f;
    }

    // Marks the nodes the pushed outputs reach; returns how many.
    size_t MarkLive()
    {
        // Walks back from all four channels of each pushed output. A node reached several times
        // counts once, so the result is the number of images the render has to hold.
        m_Live.assign(m_Handle.data.nodes.size(), false);
        for (unsigned int index : m_Handle.pushed)
            for (const LinkedChannel& channel : m_Handle.data.outputs[index].channels)
                Mark(channel.node);
        return (size_t)std::count(m_Live.begin(), m_Live.end(), true);
    }

    const std::vector<float>& Evaluate(unsigned int node)
    {
        // m_Images gets its full size in the constructor and is not resized, so this reference
        // survives the recursive calls below. A non-empty image marks a node as done, so a node
        // shared by channels, outputs or blends is computed once.
        std::vector<float>& image = m_Images[node];
        if (!image.empty())
            return image;
        const LinkedNode& n = m_Handle.data.nodes[node];
        const std::vector<LinkedValue>& values = m_Handle.data.values;
        // Operands are evaluated first, on this thread: image locks come on the caller's thread.
        const std::vector<float>* a = nullptr;
        const std::vector<float>* b = nullptr;
        std::vector<float> imageTexels;
        // Evaluating operands before the ForRows below also keeps one pool run from starting
        // inside another, which would deadlock.
        if (n.kind == kSubstanceNodeBlend)
        {
            a = &Evaluate(n.operands[0]);
            b = &Evaluate(n.operands[1]);
        }
        else if (n.kind == kSubstanceNodeImage)
            imageTexels = ReadImage(n.operands[0]);
        image.assign((size_t)m_Width * m_Height * 4, 0.0f);
        float* out = image.data();
        const int w = m_Width, h = m_Height;
        switch (n.kind)
        {
        case kSubstanceNodeSolid:
        {
            const float* c = values[n.operands[0]].values;
            // Rows are split between workers and each band writes only its own texels, so the
            // bodies need no lock.
            ForRows(m_Handle.workers, h, 1, [&](int first, int end) {
                for (size_t t = (size_t)first * w; t < (size_t)end * w; ++t)
                    std::memcpy(out + 4 * t, c, 16);
            });
            break;
        }
        case kSubstanceNodeGradient:
        {
            const float* from = values[n.operands[0]].values;
            const float* to = values[n.operands[1]].values;
            const bool alongY = n.operands[2] == 1;
            ForRows(m_Handle.workers, h, 1, [&](int first, int end) {
                for (int y = first; y < end; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        // Samples at texel centres, so the ends are not quite reached: at width 4,
                        // f is 0.125, 0.375, 0.625 and 0.875.
                        const float f = alongY ? (y + 0.5f) / h : (x + 0.5f) / w;
                        for (int c = 0; c < 4; ++c)
                            out[4 * ((size_t)y * w + x) + c] = from[c] + (to[c] - from[c]) * f;
                    }
            });
            break;
        }
        case kSubstanceNodeNoise:
        {
            noise::module::Perlin perlin;
            perlin.SetSeed((int)values[n.operands[0]].values[0]);
            perlin.SetFrequency(values[n.operands[1]].values[0]);
            // libnoise throws for an octave count outside 1 to 30, so the input is clamped first.
            perlin.SetOctaveCount(std::min(std::max((int)values[n.operands[2]].values[0], 1), 30));
            const double time = m_Time;
            ForRows(m_Handle.workers, h, 1, [&](int first, int end) {
                for (int y = first; y < end; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        // Coordinates are relative to the image, so a larger render shows the same
                        // pattern in more detail. Time is the third axis, which makes the pattern
                        // change smoothly as it advances.
                        const double v = perlin.GetValue((x + 0.5) / w, (y + 0.5) / h, time);
                        // Maps the nominal -1 to 1 to 0 to 1. Perlin sums can go slightly beyond
                        // that; the value stays unclamped until ToByte.
                        const float grey = (float)((v + 1.0) * 0.5);
                        float* texel = out + 4 * ((size_t)y * w + x);
                        texel[0] = texel[1] = texel[2] = grey;
                        texel[3] = 1.0f;
                    }
            });
            break;
        }
        case kSubstanceNodeBlend:
        {
            // A factor of 0 gives the first node, 1 the second. It is not clamped, so values
            // outside that range extrapolate.
            const float f = values[n.operands[2]].values[0];
            const float* pa = a->data();
            const float* pb = b->data();
            ForRows(m_Handle.workers, h, 1, [&](int first, int end) {
                for (size_t i = (size_t)first * w * 4; i < (size_t)end * w * 4; ++i)
                    out[i] = pa[i] * (1.0f - f) + pb[i] * f;
            });
            break;
        }
        case kSubstanceNodeImage:
            // ReadImage has already produced the full-size image, so it replaces the zeroed one
            // without a copy.
            image.swap(imageTexels);
            break;
        default:
            break;
        }
        return m_Images[node];
    }

    void Release(unsigned int node) { std::vector<float>().swap(m_Images[node]); }

  private:
    void Mark(unsigned int node)
    {
        // Stops at nodes already seen, so shared parts of the graph are walked once. The recursion
        // ends because node operands refer to earlier nodes.
        if (m_Live[node])
            return;
        m_Live[node] = true;
        const LinkedNode& n = m_Handle.data.nodes[node];
        for (int i = 0; i < 4; ++i)
            if (GetOperandRole(n.kind, i) == kOperandNode)
                Mark(n.operands[i]);
    }

    // The image input's pixels at the render's size (nearest texel), through the lock callbacks;
    // transparent black when the caller pushed nothing or has no pixels.
    std::vector<float> ReadImage(unsigned int valueIndex)
    {
        std::vector<float> texels((size_t)m_Width * m_Height * 4, 0.0f);
        SubstanceTextureInput_* record = m_Handle.images[valueIndex];
        // Callbacks count inputs without constants, so the value position is turned back into an
        // input index, the reverse of InputValueIndex.
        unsigned int inputIndex = 0;
        for (unsigned int i = 0; i < valueIndex; ++i)
            inputIndex += m_Handle.data.values[i].constant ? 0 : 1;
        SubstanceContext_* context = m_Handle.context;
        auto lock = reinterpret_cast<SubstanceInputImageLockCallback>(context->callbacks[kSubstanceCallbackInputImageLock]);
        auto unlock =
            reinterpret_cast<SubstanceInputImageUnlockCallback>(context->callbacks[kSubstanceCallbackInputImageUnlock]);
        // Tells the lock callback the size that would need no rescaling; another size is accepted
        // and resampled below.
        SubstanceTextureInput_ preferred = {};
        preferred.mTexture.level0Width = (unsigned short)m_Width;
        preferred.mTexture.level0Height = (unsigned short)m_Height;
        preferred.level0Width = (unsigned int)m_Width;
        preferred.level0Height = (unsigned int)m_Height;
        if (record == nullptr)
            return texels; // nothing pushed to fill
        // The callback gets the address of the local pointer and may replace it or set it to null,
        // so the record is checked again afterwards. The pointer kept in the handle does not
        // change.
        if (lock != nullptr)
            lock(&m_Handle, m_Handle.jobUserData, inputIndex, &record, &preferred);
        if (record != nullptr && record->mTexture.buffer != nullptr && record->level0Width > 0 &&
            record->level0Height > 0)
        {
            const unsigned int format = record->pixelFormat;
            const bool wide = (format & kSubstanceImage16Bit) != 0;
            // Removing the 16-bit flag leaves the layout: 24 is 8 + 16, so RGB with 16-bit
            // channels. A layout that is neither RGBA nor RGB is read as one channel.
            const unsigned int base = format & ~(unsigned int)kSubstanceImage16Bit;
            const int channels = base == kSubstanceImageRGBA8 ? 4 : base == kSubstanceImageRGB8 ? 3 : 1;
            const size_t sw = record->level0Width, sh = record->level0Height;
            const float scale = wide ? 1.0f / 65535.0f : 1.0f / 255.0f;
            for (int y = 0; y < m_Height; ++y)
                for (int x = 0; x < m_Width; ++x)
                {
                    // Integer scaling stays below the source size because x < m_Width: for a
                    // 64-texel source at width 256, x = 130 reads column 32 and x = 255 column 63.
                    // Rows are taken as tightly packed.
                    const size_t sx = (size_t)x * sw / m_Width, sy = (size_t)y * sh / m_Height;
                    const size_t at = (sy * sw + sx) * channels;
                    // Alpha starts at 1, so sources without an alpha channel come out opaque.
                    float c[4] = {0, 0, 0, 1};
                    for (int k = 0; k < channels; ++k)
                        c[k] = scale * (wide ? ((const uint16_t*)record->mTexture.buffer)[at + k]
                                             : ((const uint8_t*)record->mTexture.buffer)[at + k]);
                    if (channels == 1)
                        c[1] = c[2] = c[0];
                    std::memcpy(&texels[4 * ((size_t)y * m_Width + x)], c, 16);
                }
        }
        // Runs even when there were no pixels to read, so each lock call is paired with an unlock,
        // which gets the record the lock left in place.
        if (unlock != nullptr)
            unlock(&m_Handle, m_Handle.jobUserData, inputIndex, record);
        return texels;
    }

    SubstanceHandle_& m_Handle;
    int m_Width, m_Height;
    float m_Time = 0;
    std::vector<std::vector<float>> m_Images;
    std::vector<bool> m_Live;
};

uint8_t ToByte(float v)
{
    // Clamps, then rounds to nearest: 0.5 becomes 127.5 + 0.5, so 128.
    return (uint8_t)(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f);
}

int SquishFlags(unsigned int format)
{
    // Whatever is not DXT1 is treated as DXT5, so RGBA8 has to be handled before calling this.
    return format == kSubstanceOutputDXT1 ? squish::kDxt1 : squish::kDxt5;
}

size_t LevelBytes(unsigned int format, int w, int h)
{
    if (format == kSubstanceOutputRGBA8)
        return (size_t)w * h * 4;
    // Block formats round up to whole 4 x 4 blocks, so a 1 x 1 level still takes 8 bytes in DXT1
    // and 16 in DXT5.
    return (size_t)squish::GetStorageRequirements(w, h, SquishFlags(format));
}

// Renders one output into a buffer of every level; false when the allocation failed.
bool RenderOutput(SubstanceHandle_& handle, Renderer& renderer, const LinkedOutput& output, int width, int height,
                  SubstanceTexture_& record)
{
    // Counts the full chain down to 1 x 1, with the shorter side held at 1: 256 x 64 has 9 levels.
    int levels = 1;
    for (int w = width, h = height; w > 1 || h > 1; w = std::max(1, w / 2), h = std::max(1, h / 2))
        ++levels;
    // Zero keeps the full chain, and a request for more levels than exist is cut to it.
    if (output.mipmaps != 0)
        levels = std::min(levels, (int)output.mipmaps);

    size_t total = 0;
    for (int level = 0, w = width, h = height; level < levels;
         ++level, w = std::max(1, w / 2), h = std::max(1, h / 2))
        total += LevelBytes(output.format, w, h);
    // All levels go one after another into a single block from the context's allocator, so one
    // free releases the output. Until it is fetched, the handle owns it.
    uint8_t* buffer = (uint8_t*)ContextAllocate(handle.context, total, 16);
    if (buffer == nullptr)
        return false;

    // Level 0 from the channels, then each level from the one above.
    std::vector<float> level((size_t)width * height * 4);
    // Each channel may come from a different node and a different source channel. Channels from
    // the same node share its cached image.
    for (int c = 0; c < 4; ++c)
    {
        const LinkedChannel& channel = output.channels[c];
        const float* source = renderer.Evaluate(channel.node).data();
        const float low = output.levels != 0 ? channel.low : 0.0f;
        const float high = output.levels != 0 ? channel.high : 1.0f;
        // Levels remap 0 to 1 onto low to high: with 0.25 and 0.75, a source of 1 gives 0.75. A
        // low above the high inverts the channel.
        ForRows(handle.workers, height, 1, [&](int first, int end) {
            for (size_t t = (size_t)first * width; t < (size_t)end * width; ++t)
                level[4 * t + c] = low + source[4 * t + channel.channel] * (high - low);
        });
    }
    std::vector<uint8_t> bytes;
    uint8_t* out = buffer;
    for (int index = 0, w = width, h = height; index < levels; ++index)
    {
        const size_t texels = (size_t)w * h;
        // RGBA8 is written straight into the result; block formats need a temporary byte image for
        // squish to read.
        uint8_t* target = output.format == kSubstanceOutputRGBA8 ? out : nullptr;
        if (target == nullptr)
        {
            bytes.resize(texels * 4);
            target = bytes.data();
        }
        ForRows(handle.workers, h, 1, [&](int first, int end) {
            for (size_t i = (size_t)first * w * 4; i < (size_t)end * w * 4; ++i)
                target[i] = ToByte(level[i]);
        });
        if (output.format != kSubstanceOutputRGBA8)
        {
            // Bands of whole block rows compress apart.
            const int flags = SquishFlags(output.format);
            // The size of one row of blocks places each band's output: 256 texels wide in DXT1 is
            // 64 blocks of 8 bytes, so 512 bytes, and a band starting at row 8 writes at offset
            // 1024. The step of 4 keeps a block from being split between bands.
            const size_t blockRowBytes = (size_t)squish::GetStorageRequirements(w, 4, flags);
            ForRows(handle.workers, h, 4, [&](int first, int end) {
                squish::CompressImage(bytes.data() + (size_t)first * w * 4, w, end - first, w * 4,
                                      out + (size_t)(first / 4) * blockRowBytes, flags);
            });
        }
        out += LevelBytes(output.format, w, h);
        if (index + 1 == levels)
            break;
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2);
        std::vector<float> next((size_t)nw * nh * 4);
        ForRows(handle.workers, nh, 1, [&](int first, int end) {
            for (int y = first; y < end; ++y)
                for (int x = 0; x < nw; ++x)
                    for (int c = 0; c < 4; ++c)
                    {
                        // The clamps matter once a side has shrunk to 1: both samples are then the
                        // same texel and the filter averages along the other side only.
                        const int x0 = std::min(2 * x, w - 1), x1 = std::min(2 * x + 1, w - 1);
                        const int y0 = std::min(2 * y, h - 1), y1 = std::min(2 * y + 1, h - 1);
                        next[4 * ((size_t)y * nw + x) + c] =
                            0.25f * (level[4 * ((size_t)y0 * w + x0) + c] + level[4 * ((size_t)y0 * w + x1) + c] +
                                     level[4 * ((size_t)y1 * w + x0) + c] + level[4 * ((size_t)y1 * w + x1) + c]);
                    }
        });
        // The next level is filtered from floats, not from the bytes just written, so rounding and
        // compression errors do not build up down the chain.
        level.swap(next);
        w = nw;
        h = nh;
    }
    record = SubstanceTexture_();
    record.buffer = buffer;
    // The largest side is 8192, which fits the 16-bit fields, and the chain has at most 14 levels,
    // which fits the byte below.
    record.level0Width = (unsigned short)width;
    record.level0Height = (unsigned short)height;
    record.pixelFormat = (unsigned char)output.format;
    record.channelsOrder = 0;
    record.mipmapCount = (unsigned char)levels;
    return true;
}

void DropRendered(SubstanceHandle_& handle)
{
    // Frees only what was not fetched: GetOutputs removes a record when it hands its buffer over.
    for (std::pair<unsigned int, SubstanceTexture_>& result : handle.rendered)
        ContextFree(handle.context, result.second.buffer);
    handle.rendered.clear();
}
} // namespace

extern "C" {

unsigned int substanceHandlePushSetInput(SubstanceHandle_* handle, unsigned int flags, unsigned int inputIndex,
                                         unsigned int inputType, const void* value, size_t jobUserData)
{
    if (handle == nullptr || (flags != kSubstancePushSetValue && flags != kSubstancePushHint))
        return kSubstanceErrorBadArgument;
    const int at = InputValueIndex(*handle, inputIndex);
    if (at < 0)
        return kSubstanceErrorNoSuchIndex;
    LinkedValue& input = handle->data.values[at];
    // The caller has to name the type the linked data declares, because it decides how the untyped
    // value is read below.
    if (input.type != inputType)
        return kSubstanceErrorBadArgument;
    // There is one user value per handle, not one per push: the latest push of an input or output,
    // hints included, decides what the callbacks receive.
    handle->jobUserData = jobUserData;
    // A hint changes no value and is only counted, so its value pointer may be null.
    if (flags == kSubstancePushHint)
    {
        ++g_KitCounters.hintPushes;
        return 0;
    }
    if (value == nullptr)
        return kSubstanceErrorBadArgument;
    // Only the pointer is kept, so the caller's record must outlive the starts that read it. The
    // const is cast away because the lock callback takes a writable record.
    if (inputType == kImageType)
        handle->images[at] = const_cast<SubstanceTextureInput_*>(static_cast<const SubstanceTextureInput_*>(value));
    else if (IsIntegerType(inputType))
        for (int i = 0; i < 4; ++i)
            input.values[i] = (float)static_cast<const int*>(value)[i];
    else if (inputType <= 3)
        std::memcpy(input.values, value, sizeof(input.values));
    else
        return kSubstanceErrorBadArgument;
    ++g_KitCounters.inputPushes;
    return 0;
}

unsigned int substanceHandlePushOutputs(SubstanceHandle_* handle, unsigned int flags, const unsigned int* outputUIDs,
                                        unsigned int count, size_t jobUserData)
{
    if (handle == nullptr || (outputUIDs == nullptr && count != 0) ||
        (flags != kSubstancePushOutputs && flags != kSubstancePushOutputHints))
        return kSubstanceErrorBadArgument;
    // Every UID is checked before any is taken.
    for (unsigned int i = 0; i < count; ++i)
        if (FindOutputIndex(*handle, outputUIDs[i]) < 0)
            return kSubstanceErrorUnknownUID;
    handle->jobUserData = jobUserData;
    if (flags == kSubstancePushOutputHints)
    {
        ++g_KitCounters.hintPushes;
        return 0;
    }
    // Output indices collect over several pushes until the next start. Duplicates are dropped, so
    // each output is rendered and reported once.
    for (unsigned int i = 0; i < count; ++i)
    {
        const unsigned int index = (unsigned int)FindOutputIndex(*handle, outputUIDs[i]);
        if (std::find(handle->pushed.begin(), handle->pushed.end(), index) == handle->pushed.end())
            handle->pushed.push_back(index);
    }
    ++g_KitCounters.outputPushes;
    return 0;
}

unsigned int substanceHandleStart(SubstanceHandle_* handle, unsigned int flags)
{
    if (handle == nullptr || flags != 0)
        return kSubstanceErrorBadArgument;
    // Results nobody fetched since the last start are dropped.
    DropRendered(*handle);
    if (handle->pushed.empty())
        return 0; // applies the last SwitchHard, nothing to render
    // The list is taken out of the handle first, so a start that fails leaves nothing pushed and
    // the outputs have to be pushed again.
    std::vector<unsigned int> pushed;
    pushed.swap(handle->pushed);

    // Without an "$outputsize" value the render is 256 x 256. One size applies to every output of
    // the start.
    int log2Width = 8, log2Height = 8;
    if (const LinkedValue* size = FindValueByName(*handle, "$outputsize"))
    {
        log2Width = (int)size->values[0];
        log2Height = (int)size->values[1];
    }
    // The sizes are checked before anything is made.
    if (log2Width < 0 || log2Height < 0 || log2Width > kSubstanceMaxSizeLog2 || log2Height > kSubstanceMaxSizeLog2)
        return kSubstanceErrorBadArgument;
    // All formats are checked before the first render, so an unsupported one fails the start
    // without leaving some outputs done.
    for (unsigned int index : pushed)
    {
        const unsigned int format = handle->data.outputs[index].format;
        if (format != kSubstanceOutputRGBA8 && format != kSubstanceOutputDXT1 && format != kSubstanceOutputDXT5)
            return kSubstanceErrorBadArgument;
    }
    const int width = 1 << log2Width, height = 1 << log2Height;

    // MarkLive reads the list from the handle, so it is put back just for that call.
    handle->pushed = pushed;
    Renderer renderer(*handle, width, height);
    const size_t live = renderer.MarkLive();
    handle->pushed.clear();
    // A live node's image takes 16 bytes per texel: four floats. Three live nodes at 256 x 256
    // make 3,145,728 bytes. The 64-bit product keeps large sizes from wrapping.
    const uint64_t workingSet = (uint64_t)16 * (uint64_t)width * (uint64_t)height * (uint64_t)live;
    // Exceeding the budget only calls the callback; the render then goes on and the start can
    // still succeed.
    if (handle->budget != 0 && workingSet > handle->budget)
    {
        auto outOfMemory =
            reinterpret_cast<SubstanceOutOfMemoryCallback>(handle->context->callbacks[kSubstanceCallbackOutOfMemory]);
        if (outOfMemory != nullptr)
            outOfMemory(handle, (int)kSubstanceErrorOutOfMemory);
    }
    g_KitCounters.workers = handle->workers;
    for (unsigned int index : pushed)
    {
        SubstanceTexture_ record;
        // When an allocation fails, outputs finished earlier in this start stay in the handle and
        // can still be fetched; the rest are not attempted.
        if (!RenderOutput(*handle, renderer, handle->data.outputs[index], width, height, record))
            return kSubstanceErrorOutOfMemory;
        handle->rendered.emplace_back(index, record);
        ++g_KitCounters.outputsRendered;
    }
    ++g_KitCounters.renders;
    return 0;
}

unsigned int substanceHandleFlush(SubstanceHandle_* handle)
{
    if (handle == nullptr)
        return kSubstanceErrorBadArgument;
    auto completed =
        reinterpret_cast<SubstanceOutputCompletedCallback>(handle->context->callbacks[kSubstanceCallbackOutputCompleted]);
    // The callback may fetch (and so remove) results: report from a copy of the indices.
    std::vector<unsigned int> indices;
    for (const std::pair<unsigned int, SubstanceTexture_>& result : handle->rendered)
        indices.push_back(result.first);
    // Reporting does not remove a result, so one that is not fetched is reported again by the next
    // flush.
    if (completed != nullptr)
        for (unsigned int index : indices)
            completed(handle, index, handle->jobUserData);
    return 0;
}

unsigned int substanceHandleGetOutputs(SubstanceHandle_* handle, unsigned int mode, unsigned int outputUID,
                                       unsigned int count, SubstanceTexture_* textures)
{
    if (handle == nullptr || mode != kSubstanceGetOutputsByUID || count != 1 || textures == nullptr)
        return kSubstanceErrorBadArgument;
    for (size_t i = 0; i < handle->rendered.size(); ++i)
        if (handle->data.outputs[handle->rendered[i].first].uid == outputUID)
        {
            *textures = handle->rendered[i].second;
            // Removing the record passes the buffer to the caller, who now has to free it; a
            // second request for the same UID fails until it is rendered again.
            handle->rendered.erase(handle->rendered.begin() + (std::ptrdiff_t)i);
            return 0;
        }
    return kSubstanceErrorUnknownUID;
}

unsigned int substanceHandleSwitchHard(SubstanceHandle_* handle, unsigned int flags, const void* resources,
                                       void* reserved0, void* reserved1)
{
    if (handle == nullptr || resources == nullptr || flags != 0 || reserved0 != nullptr || reserved1 != nullptr)
        return kSubstanceErrorBadArgument;
    const uint8_t* record = static_cast<const uint8_t*>(resources);
    unsigned int cores = 0;
    for (int i = 0; i < kSubstanceResourcesCoreCount; ++i)
        cores += record[kSubstanceResourcesCores + i] == kSubstanceCoreUsed ? 1 : 0;
    const unsigned int processors = std::max(1u, std::thread::hardware_concurrency());
    // At least one worker and no more than the machine has: 12 marked cores on 8 processors give
    // 8, none marked gives 1. hardware_concurrency may return 0 when unknown, hence the floor
    // above.
    handle->workers = std::min(std::max(cores, 1u), processors);
    const uint8_t* budget = record + kSubstanceResourcesBudget;
    // Built byte by byte, so the record needs no alignment and the host's byte order does not
    // matter.
    handle->budget = (unsigned int)budget[0] | (unsigned int)budget[1] << 8 | (unsigned int)budget[2] << 16 |
                     (unsigned int)budget[3] << 24;
    return 0;
}
}
