#pragma once

// Fonts over the DejaVu fonts of the machine: the registered classes with the real Font and
// Texture2D, the installed fonts read from the DejaVu folder only, and a device that keeps what
// is uploaded to each "Alpha 8" texture as plain bytes (rows as uploaded).

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/TextRendering/DynamicFontData.h"
#include "Runtime/TextRendering/Font.h"
#include "Tests/Runtime/BaseClasses/RegisteredClassesFixture.h"
#include "Tests/Runtime/GfxDevice/RecordingGfxDevice.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;

inline const char* const kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

inline std::vector<UInt8> ReadFontFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<UInt8>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every Alpha 8 texture's bytes as the device got them.
class AtlasRecordingDevice : public RecordingGfxDevice
{
  public:
    struct Image
    {
        int width = 0, height = 0;
        std::vector<UInt8> pixels;
    };
    void UploadTexture2D(TextureID texture, TextureDimension, const unsigned char* data, int dataSize,
                         int width, int height, TextureFormat format, int, unsigned, TextureUsageMode,
                         TextureColorSpace) override
    {
        if (format != kTexFormatAlpha8)
            return;
        Image& image = images[texture.m_ID];
        image.width = width;
        image.height = height;
        image.pixels.assign(data, data + std::min(dataSize, width * height));
        image.pixels.resize((size_t)width * height, 0);
    }
    void UploadTextureSubData2D(TextureID texture, const unsigned char* data, int, int, int x, int y,
                                int width, int height, TextureFormat, TextureColorSpace) override
    {
        ++subUploads;
        Image& image = images[texture.m_ID];
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i)
                if (x + i < image.width && y + j < image.height)
                    image.pixels[(size_t)(y + j) * image.width + x + i] = data[(size_t)j * width + i];
    }
    std::map<UInt32, Image> images;
    int subUploads = 0;
};

class FontTest : public RegisteredClassesTest
{
  protected:
    void SetUp() override
    {
        setenv("ORVEX_FONT_DIRS", kDejaVuFolder, 1);
        m_SavedCaps = gGraphicsCaps;
        m_Device = ORVEX_NEW(AtlasRecordingDevice, kMemGfxDevice)();
        SetGfxDevice(m_Device);
        gGraphicsCaps.maxTextureSize = 4096;
        gGraphicsCaps.npot = 2;
        gGraphicsCaps.disableSubTextureUpload = false;
        InstallTexture2DClass();
        RegisteredClassesTest::SetUp();
        // The class's initialisation, which the engine runs once the classes are registered.
        Font::InitializeClass();
    }
    void TearDown() override
    {
        RegisteredClassesTest::TearDown();
        DestroyGfxDevice();
        g_RegisterClassTexture2D = nullptr;
        gGraphicsCaps = m_SavedCaps;
        unsetenv("ORVEX_FONT_DIRS");
    }

    static Font* NewFont()
    {
        Font* font = static_cast<Font*>(ProduceNew(Font::GetClassIDStatic()));
        font->Reset();
        return font;
    }
    // A dynamic font of the file's bytes at the size, with its own texture, set up as loading
    // would.
    static Font* NewDynamicFont(const char* file, int size, std::vector<std::string> names = {})
    {
        Font* font = NewFont();
        font->SetConvertCase(Font::kConvertCaseDynamic);
        font->SetFontSize(size);
        if (file != nullptr)
            font->GetFontData() = ReadFontFile(std::string(kDejaVuFolder) + "/" + file);
        font->SetFontNames(names);
        Texture2D* texture = CreateTexture2DFromCode(kMemBaseObject);
        font->SetTexture(PPtr<Texture>(texture));
        font->SetupDynamicFont();
        EXPECT_TRUE(font->ResetCachedTexture());
        return font;
    }
    // No installed fonts: a font has only its own faces (and emulates the styles it lacks).
    static void UseNoInstalledFonts()
    {
        setenv("ORVEX_FONT_DIRS", "/nonexistent", 1);
        ORVEX_DELETE(gOSFontMap, kMemFont);
    }
    // What the device holds of the font's texture.
    const AtlasRecordingDevice::Image& DeviceImage(Font& font)
    {
        Texture* texture = font.GetTexturePPtr();
        return m_Device->images[texture->GetTextureID().m_ID];
    }

    AtlasRecordingDevice* m_Device = nullptr;
    GraphicsCaps m_SavedCaps;
};
