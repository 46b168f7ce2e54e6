#pragma once

// Headless OpenGL for tests: each fixture makes its own surfaceless master context (and, when
// asked, the OpenGL device on it) and destroys both. The device's direct OpenGL calls are
// logged by name while logging is on, and glGetString answers can be replaced.

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class GfxDeviceGL;

// The vertex of the drawing tests: a position and a colour.
struct ColoredVertex
{
    float x, y, z;
    unsigned char rgba[4];
};
inline const float kInfinity = std::numeric_limits<float>::infinity();

namespace gltest
{
// The calls made since the last ClearCalls, in order, while logging is on.
const std::vector<std::string>& Calls();
void ClearCalls();
void SetLogging(bool on);
int CountCalls(const char* name);
// Replaces the answer of glGetString(name); null restores the driver's.
void OverrideString(unsigned name, const char* value);
void ClearStringOverrides();
// Logs the GLEW entry points the device uses (reinstalled after every glewInit).
void WrapExtensionEntryPoints();
// Reads width x height RGBA pixels of the current framebuffer.
std::vector<unsigned char> ReadPixels(int width, int height);
// The master context as the fixture below makes and destroys it, for fixtures with another base;
// CloseMasterContext also destroys the device. Open answers whether the context is valid.
bool OpenMasterContext();
void CloseMasterContext();
} // namespace gltest

// Collects console output (and keeps it off the console) for its lifetime; a nested capture
// starts the text afresh.
class ConsoleCapture
{
  public:
    ConsoleCapture();
    ~ConsoleCapture();
    const std::string& Text() const;
};

class GLTestFixture : public ::testing::Test
{
  protected:
    void SetUp() override;
    void TearDown() override;
    // The device on the master context; null when it could not be made.
    GfxDeviceGL* MakeDevice();
    // Identity transforms, a 64x64 viewport at the origin cleared to black.
    void SetUpFlatView();

    GfxDeviceGL* m_Device = nullptr;
    ConsoleCapture m_Quiet; // the capability summary of every device made
};

// The device made on the master context with the flat 64x64 view set up.
class GLDeviceTestFixture : public GLTestFixture
{
  protected:
    void SetUp() override
    {
        GLTestFixture::SetUp();
        ASSERT_NE(MakeDevice(), nullptr);
        SetUpFlatView();
    }
};
