/*
 * Holds one queued screenshot request and carries it out when told to. QueueScreenshot stores a
 * path and a size factor; UpdateCaptureScreenshot later fills a job, either from a plain read-back
 * of the window or from shifted tiles that are rendered and interleaved. It then waits for the
 * previous writer thread and hands the job to the next run, which stores the image and frees the
 * job. The stored path doubles as the queued flag and is cleared after each attempt, so a failed
 * capture is not retried.
 */
#include "Runtime/Misc/CaptureScreenshot.h"

#include "Runtime/Core/Callbacks/PlayerLoopCallbacks.h"
#include "Runtime/File/File.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Misc/ScreenshotScene.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
const int kMaxSuperSize = 16;
const int kTextureDimension2D = 2;

std::string gCaptureScreenshotPath; // empty when nothing is queued
int s_CaptureSuperSize = 0;
Thread gCaptureScreenshotThread;
ScreenshotScene* s_Scene = nullptr;
ScreenshotImageWriter s_ImageWriter = nullptr;

// Belongs to the writer thread from the moment it starts.
struct WriteImageJob
{
    std::string path;
    std::vector<UInt8> pixels; // RGBA32
    int width, height;
};

void* WriteImageAsyncThread(void* data)
{
    WriteImageJob* job = static_cast<WriteImageJob*>(data);
    if (s_ImageWriter == nullptr ||
        !s_ImageWriter(job->pixels.data(), job->width, job->height, job->path.c_str()))
        ErrorString("Failed to store screen shot");
    delete job;
    return nullptr;
}

bool ReadBack(const Rectf& window, int width, int height, UInt8* pixels)
{
    return GetPlayerGfxDevice().CaptureScreenshot((int)window.x, (int)window.y, width, height, pixels);
}

struct CameraRecord
{
    int instanceID;
    Rectf viewport;
};
struct TextureRecord
{
    int instanceID;
    float bias;
};

// Renders factor x factor tiles, each shifted by a fraction of a pixel, into the interleaved image.
bool CaptureEnlarged(ScreenshotScene& scene, const Rectf& window, int width, int height, int factor,
                     std::vector<UInt8>& result)
{
    const size_t resultWidth = (size_t)width * factor;
    // The products are formed in size_t because a large capture passes the range of int: a
    // 2560x1440 window at factor 16 needs 40960 * 23040 * 4 = 3774873600 bytes.
    result.assign(resultWidth * (size_t)height * factor * 4, 0);
    std::vector<UInt8> tile((size_t)width * height * 4);

    std::vector<int> ids;
    scene.GetOnScreenCameras(ids);
    // Cameras and textures are remembered by instance ID and resolved again at each use, since
    // rendering may run code that destroys them and a kept pointer could dangle.
    std::vector<CameraRecord> cameras;
    for (int id : ids)
        if (ScreenshotCamera* camera = scene.ResolveCamera(id))
            cameras.push_back({id, camera->GetNormalizedViewportRect()});

    ids.clear();
    scene.GetTextures(ids);
    std::vector<TextureRecord> textures;
    // A lower bias picks more detailed mip levels for the finer sampling: factor 2 gives -1 - 1 =
    // -2, factor 4 gives -1 - 2 = -3.
    const float biasChange = -1.0f - std::log2((float)factor);
    for (int id : ids)
    {
        ScreenshotTexture* texture = scene.ResolveTexture(id);
        if (texture == nullptr)
            continue;
        textures.push_back({id, texture->GetMipMapBias()});
        if (texture->HasMipMap() && texture->GetDimension() == kTextureDimension2D)
            texture->SetMipMapBias(texture->GetMipMapBias() + biasChange);
        texture->ApplySettings();
    }
    int anisoMin = 0, anisoMax = 0;
    scene.GetAnisoLimits(anisoMin, anisoMax);
    scene.SetAnisoLimits(16, 16);

    for (int j = 0; j < factor; ++j)
        for (int i = 0; i < factor; ++i)
        {
            // Offsets are in pixels and run from -0.5 to just below 0.5: factor 4 gives -0.5,
            // -0.25, 0 and 0.25.
            const float ox = (float)i / factor - 0.5f;
            const float oy = (float)j / factor - 0.5f;
            for (const CameraRecord& record : cameras)
            {
                ScreenshotCamera* camera = scene.ResolveCamera(record.instanceID);
                if (camera == nullptr)
                    continue;
                // Starts each tile from the camera's own projection; otherwise the shifts of
                // earlier tiles would add up.
                camera->MarkMatricesForRecompute();
                const Rectf rect = camera->GetCameraRect(true);
                // Clip space is 2 units wide over rect.width pixels, so one pixel is 1 / hw. For a
                // width of 200, hw is 100 and an offset of -0.5 moves the picture by 0.005, half a
                // pixel.
                const float hw = rect.width * 0.5f, hh = rect.height * 0.5f;
                Matrix4x4f projection = camera->GetProjectionMatrix();
                if (camera->IsOrthographic())
                {
                    projection[12] -= ox / hw;
                    projection[13] -= oy / hh;
                }
                else
                {
                    // A perspective projection divides by w = -z, so the shift goes into the z
                    // column with the opposite sign and comes out equal to the orthographic one
                    // after the divide.
                    projection[8] += ox / hw;
                    projection[9] += oy / hh;
                }
                camera->SetProjectionMatrix(projection);
            }
            scene.RenderCameras();
            scene.RepaintGUI();
            if (gPlayerLoopCallbacks.CanvasManagerRenderOverlays != nullptr)
                gPlayerLoopCallbacks.CanvasManagerRenderOverlays();
            ReadBack(window, width, height, tile.data()); // a failed tile does not stop the capture
            for (int r = 0; r < height; ++r)
                for (int c = 0; c < width; ++c)
                {
                    // With width 100 and factor 2, pixel c = 3, r = 5 of tile i = 1, j = 0 lands
                    // in column 7 of row 10: (10 * 200 + 7) * 4 = byte 8028.
                    const size_t to = ((size_t)(j + r * factor) * resultWidth + (size_t)(i + c * factor)) * 4;
                    std::copy_n(&tile[((size_t)r * width + c) * 4], 4, &result[to]);
                }
        }

    scene.SetAnisoLimits(anisoMin, anisoMax);
    for (const TextureRecord& record : textures)
        if (ScreenshotTexture* texture = scene.ResolveTexture(record.instanceID))
        {
            texture->SetMipMapBias(record.bias);
            texture->ApplySettings();
        }
    for (const CameraRecord& record : cameras)
        if (ScreenshotCamera* camera = scene.ResolveCamera(record.instanceID))
        {
            camera->SetNormalizedViewportRect(record.viewport);
            camera->MarkMatricesForRecompute();
        }
    return true;
}
} // namespace

void SetScreenshotScene(ScreenshotScene* scene)
{
    s_Scene = scene;
}

void SetScreenshotImageWriter(ScreenshotImageWriter writer)
{
    s_ImageWriter = writer;
}

void QueueScreenshot(const std::string& fileName, int superSize)
{
    gCaptureScreenshotPath = PathToAbsolutePath(fileName);
    // A factor of -3 becomes 0 and 40 becomes 16; 0 and 1 both mean a plain read-back.
    s_CaptureSuperSize = std::min(std::max(superSize, 0), kMaxSuperSize);
}

bool IsScreenshotQueued()
{
    return !gCaptureScreenshotPath.empty();
}

void UpdateCaptureScreenshot()
{
    if (gCaptureScreenshotPath.empty())
        return;
    // Without a scene the window is empty, so neither capture path runs and s_Scene is not
    // dereferenced below.
    const Rectf window = s_Scene != nullptr ? s_Scene->GetWindowRect() : Rectf(0, 0, 0, 0);
    const int width = (int)window.width, height = (int)window.height;
    const int factor = s_CaptureSuperSize;

    WriteImageJob* job = new WriteImageJob();
    bool captured = false;
    if (width > 0 && height > 0)
    {
        if (factor < 2)
        {
            job->pixels.resize((size_t)width * height * 4);
            captured = ReadBack(window, width, height, job->pixels.data());
            job->width = width;
            job->height = height;
        }
        else
        {
            captured = CaptureEnlarged(*s_Scene, window, width, height, factor, job->pixels);
            job->width = width * factor;
            job->height = height * factor;
        }
    }
    if (captured)
    {
        job->path = gCaptureScreenshotPath;
        captured = FinishAllCaptureScreenshot(); // one writer at a time
    }
    if (captured)
    {
        gCaptureScreenshotThread.SetName("CaptureScreenshot");
        gCaptureScreenshotThread.Run(WriteImageAsyncThread, job);
    }
    else
    {
        // Reached for an empty window, a failed read-back or an earlier writer still busy after
        // the wait. The job was not handed over, so it is freed here.
        delete job;
        ErrorString("Failed to capture screen shot");
    }
    gCaptureScreenshotPath.clear();
}

bool FinishAllCaptureScreenshot()
{
    return FinishAllCaptureScreenshot(Thread::kQuitWaitSeconds);
}

bool FinishAllCaptureScreenshot(double seconds)
{
    return gCaptureScreenshotThread.WaitForExit(false, seconds);
}
