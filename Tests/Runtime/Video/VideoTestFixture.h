/*
 * Gives video tests movie textures whose device records calls, so that a test can check the size,
 * format and pixels it was sent. VideoTest installs that device once the audio fixture is up and
 * removes it after the movies are gone. Whole and partial uploads go into one list in call order,
 * so a test clears the list or reads its last entry to single out the call it means.
 */
#pragma once

// The audio manager's fixture with the video texture classes registered and a device that keeps
// every texture upload and sampler call it is given.

#include "Runtime/GfxDevice/GfxDeviceServiceStandIns.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Video/MovieTexture.h"
#include "Tests/Runtime/Audio/AudioTestFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <vector>

class VideoUploadDevice : public RecordingGfxDevice
{
  public:
    struct Upload
    {
        // True for a full texture upload, false for a partial one. The partial call carries no
        // flags, so its entry stores 0.
        bool whole;
        int dataSize, width, height, format;
        unsigned flags;
        // A copy, because the texture reuses its buffer for the next frame.
        std::vector<unsigned char> pixels;
    };
    struct Sampler
    {
        int filter, wrap, aniso;
        bool mipMap;
    };
    void UploadTexture2D(TextureID, TextureDimension, const unsigned char* data, int dataSize, int width, int height,
                         TextureFormat format, int, unsigned flags, TextureUsageMode, TextureColorSpace) override
    {
        uploads.push_back({true, dataSize, width, height, int(format), flags,
                           std::vector<unsigned char>(data, data + dataSize)});
    }
    void UploadTextureSubData2D(TextureID, const unsigned char* data, int dataSize, int, int, int, int width,
                                int height, TextureFormat format, TextureColorSpace) override
    {
        uploads.push_back({false, dataSize, width, height, int(format), 0,
                           std::vector<unsigned char>(data, data + dataSize)});
    }
    void SetTextureParams(TextureID, TextureDimension, TextureFilterMode filter, TextureWrapMode wrap, int aniso,
                          bool mipMap, TextureColorSpace) override
    {
        samplers.push_back({int(filter), int(wrap), aniso, mipMap});
    }
    std::vector<Upload> uploads;
    std::vector<Sampler> samplers;
};

class VideoTest : public AudioManagerTest
{
  protected:
    void SetUp() override
    {
        RegisterClass_BaseVideoTexture();
        RegisterClass_MovieTexture();
        AudioManagerTest::SetUp();
        // Saved so that tests can change npot freely.
        m_SavedCaps = gGraphicsCaps;
        m_Device = ORVEX_NEW(VideoUploadDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // The movies are cleaned up while the device still exists, and the base fixture is taken
        // down last.
        for (MovieTexture* movie : m_Movies)
        {
            movie->MainThreadCleanup();
            delete_object_internal(movie);
        }
        DestroyGfxDevice();
        gGraphicsCaps = m_SavedCaps;
        AudioManagerTest::TearDown();
    }
    // The fixture deletes every movie made here. A test that deletes one itself must also take it
    // out of m_Movies, or TearDown would delete it again.
    MovieTexture* NewMovie()
    {
        MovieTexture* movie = static_cast<MovieTexture*>(
            Object::Produce(MovieTexture::GetClassIDStatic(), 0, kMemBaseObject, kObjectCreationNormal));
        m_Movies.push_back(movie);
        return movie;
    }

    VideoUploadDevice* m_Device = nullptr;
    std::vector<MovieTexture*> m_Movies;

  private:
    GraphicsCaps m_SavedCaps;
};
