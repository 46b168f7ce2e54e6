#include "Runtime/Shaders/ComputeShader.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Runtime/GfxDevice/opengl/GLTestSupport.h"

#include <string>
#include <vector>

namespace
{
std::vector<std::string> s_ComputeGLErrors;

void ComputeGLCaptureErrors(const std::string& message, const std::string&, int type)
{
    if (type == kLogTypeError)
        s_ComputeGLErrors.push_back(message);
}

class ComputeShaderGLTest : public GLDeviceTestFixture
{
  protected:
    void TearDown() override
    {
        RegisterLogCallback(nullptr, false);
        GLDeviceTestFixture::TearDown();
    }
};

// The OpenGL device has no compute: a dispatch goes no further than the capability check.
TEST_F(ComputeShaderGLTest, EveryDispatchLogsThatComputeIsUnsupportedAndCallsNothingElse)
{
    EXPECT_FALSE(gGraphicsCaps.hasComputeShaders);
    ComputeShader* shader = ORVEX_NEW(ComputeShader, kMemShader)(kMemShader, kObjectCreationNormal);
    ComputeShaderVariant variant;
    variant.targetRenderer = (int)GetGfxDevice().GetRenderer();
    variant.kernels.resize(1);
    variant.kernels[0].name.Init("KMain");
    shader->GetVariants().push_back(variant);
    shader->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_EQ(0, shader->FindKernel(variant.kernels[0].name));

    s_ComputeGLErrors.clear();
    RegisterLogCallback(ComputeGLCaptureErrors, true);
    gltest::ClearCalls();
    gltest::SetLogging(true);
    shader->DispatchComputeShader(0, 1, 1, 1);
    shader->DispatchComputeShader((unsigned)-1, 1, 1, 1);
    gltest::SetLogging(false);
    EXPECT_TRUE(gltest::Calls().empty());
    EXPECT_EQ(std::vector<std::string>(2, "Platform does not support compute shaders"), s_ComputeGLErrors);

    shader->MainThreadCleanup();
    ORVEX_DELETE(shader, kMemShader);
}
} // namespace
