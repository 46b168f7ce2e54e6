#pragma once

// A texture whose pixels change while the game runs: a CPU image buffer (bottom row first) that a
// video source fills, YUV pictures converted into it by tables, and a device texture padded to
// powers of two where the device needs them. Every video texture is listed in gVideoList, through
// which the audio module updates, pauses, stops, suspends and resumes them. Main thread.

#include "Runtime/Graphics/Texture.h"

#include <vector>

struct YuvFrame;

class BaseVideoTexture : public Texture
{
    ORVEX_DECLARE_OBJECT_CLASS(BaseVideoTexture, Texture, 237)
    BaseVideoTexture(MemLabelId label, ObjectCreationMode mode);
    ~BaseVideoTexture() override;
    static void InitializeClass() {}
    static void CleanupClass() {}

    void MainThreadCleanup() override;

    virtual void InitVideoMemory(int width, int height);
    virtual void ReleaseVideoMemory();
    virtual UInt32* GetImageBuffer() const { return m_ImageBuffer; }
    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }
    virtual void Suspend() {}
    virtual void Resume() {}
    virtual int GetVideoRotationAngle() const { return 0; }
    virtual bool IsVideoVerticallyMirrored() const { return false; }
    virtual TextureFormat GetBufferTextureFormat() const { return kTexFormatARGB32; }

    TextureDimension GetDimension() const override { return kTexDim2D; }
    bool ExtractImage(ImageReference* image, int imageIndex = 0) const override;
    int GetDataWidth() const override { return m_DataWidth; }
    int GetDataHeight() const override { return m_DataHeight; }
    int GetGLWidth() const override { return m_TextureWidth; }
    int GetGLHeight() const override { return m_TextureHeight; }
    bool HasMipMap() const override { return false; }
    int CountMipmaps() const override { return 1; }
    int GetRuntimeMemorySize() const override { return m_TextureWidth * m_TextureHeight * 4; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}

    void YuvToRgb(const YuvFrame& frame);
    void YUYVToRGBA(const UInt16* source, int sourceStride = 0);
    void UploadTextureData();
    void CreateGfxTextureAndUploadData(bool uploadPicture);
    void UploadGfxTextureBuffer(const UInt32* pixels);

    int GetBufferWidth() const { return m_BufferWidth; }
    int GetBufferHeight() const { return m_BufferHeight; }
    bool GetDidUpdateThisFrame() const { return m_DidUpdateThisFrame; }
    bool IsReadable() const { return m_IsReadable; }
    void SetReadable(bool readable) { m_IsReadable = readable; }

    static void UpdateVideoTextures();
    static void PauseVideoTextures();
    static void StopVideoTextures();
    static void SuspendVideoTextures();
    static void ResumeVideoTextures();
    static void GenerateLookupTables();

    // The conversion's tables, filled once for the process.
    static int sAdjCrr[256], sAdjCrg[256], sAdjCbg[256], sAdjCbb[256], sAdjY[256];
    static UInt8 sClampBuff[1024];

  protected:
    void DeleteGfxTexture();
    bool m_IsPlaying = false;
    bool m_DidUpdateThisFrame = false;

  private:
    // The colour space of every upload: the stored one under linear rendering.
    TextureColorSpace UploadColorSpace() const;

    UInt32* m_ImageBuffer = nullptr;
    // The allocation, one spare row before the picture.
    UInt32* m_Allocation = nullptr;
    int m_DataWidth = 16, m_DataHeight = 16;
    int m_TextureWidth = 16, m_TextureHeight = 16;
    int m_BufferWidth = 0, m_BufferHeight = 0;
    bool m_IsReadable = true;
};

extern std::vector<BaseVideoTexture*> gVideoList;

void RegisterClass_BaseVideoTexture();
