/*
 * Builds the global shader state before each test and takes it down afterwards, so that tests do
 * not see each other's properties, keywords or errors. Global() and Context() dereference the
 * shared pass context, so they work only between SetUp and TearDown. A derived fixture therefore
 * calls this SetUp first and this TearDown last. Log messages reach Errors() through a static
 * callback, and textures from NewTexture live until TearDown.
 */
#pragma once

// A shader-system world for tests: the device lookups installed, a fresh shared pass context and
// keyword registry, captured errors, and textures of any dimension that need no device.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/GlintworkRuntime.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookups.h"
#include "Runtime/Utilities/LogAssert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ShaderTestTexture : public Texture
{
  public:
    ShaderTestTexture(TextureDimension dimension, int width, int height)
        : Texture(kMemTexture, kObjectCreationNormal)
        , m_Dimension(dimension)
        , m_Width(width)
        , m_Height(height)
    {
        // One texel as a fraction of each side: the default 4 by 2 texture gives 0.25 and 0.5.
        SetTexelSize(1.0f / (float)width, 1.0f / (float)height);
    }
    TextureDimension GetDimension() const override { return m_Dimension; }
    bool ExtractImage(ImageReference*, int) const override { return false; }
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int CountMipmaps() const override { return 1; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    using Texture::SetUVScale;

  private:
    TextureDimension m_Dimension;
    int m_Width, m_Height;
};

class ShaderSystemTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        Glintwork::InstallShaderDeviceHooks();
        keywords::Cleanup();
        Glintwork::ShaderPassContextStaticInitialize();
        // The list is static and outlives the fixture object, so it may still hold errors from an
        // earlier test.
        Errors().clear();
        RegisterLogCallback(CaptureErrors, true);
    }
    void TearDown() override
    {
        // Unhooked first, so that messages logged during the teardown are not recorded.
        RegisterLogCallback(nullptr, false);
        Glintwork::ShaderPassContextStaticDestroy();
        for (ShaderTestTexture* texture : m_Textures)
            ORVEX_DELETE(texture, kMemTexture);
        m_Textures.clear();
    }

    // The fixture owns the result and deletes it in TearDown; a test must not delete it itself.
    ShaderTestTexture* NewTexture(TextureDimension dimension, int width = 4, int height = 2)
    {
        ShaderTestTexture* texture = ORVEX_NEW(ShaderTestTexture, kMemTexture)(dimension, width, height);
        m_Textures.push_back(texture);
        return texture;
    }
    static Glintwork::FastPropertyName Name(const char* text)
    {
        Glintwork::FastPropertyName name;
        name.Init(text);
        return name;
    }
    static Glintwork::PropertySheet& Global() { return Glintwork::g_SharedPassContext->m_Properties; }
    static const Glintwork::ShaderPassContext& Context() { return *Glintwork::g_SharedPassContext; }

    static std::vector<std::string>& Errors()
    {
        static std::vector<std::string> s_Errors;
        return s_Errors;
    }

  private:
    static void CaptureErrors(const std::string& message, const std::string&, int type)
    {
        // Warnings and plain messages are dropped, so a test can compare Errors() with exactly the
        // errors it expects.
        if (type == kLogTypeError)
            Errors().push_back(message);
    }
    std::vector<ShaderTestTexture*> m_Textures;
};
