#include "Runtime/Shaders/Shader.h"

#include <gtest/gtest.h>

namespace
{
char s_ShaderStandInToken;
int s_ShaderStandInApplied = 0;
ChannelAssigns ShaderStandInApply(Glintwork::Pass* pass, const Glintwork::PropertySheet*,
                                  const Glintwork::ShaderPassContext&, Shader*)
{
    EXPECT_EQ(reinterpret_cast<Glintwork::Pass*>(&s_ShaderStandInToken), pass);
    ++s_ShaderStandInApplied;
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    return channels;
}

TEST(ShaderStandInTest, FailedShadersAreRecordedForTheEndOfTheFrame)
{
    Shader a, b;
    Shader::MarkShaderHasErrors(&a);
    Shader::MarkShaderHasErrors(nullptr);
    Shader::MarkShaderStateNotSupported(&b);
    ASSERT_EQ(2u, Shader::GetShadersWithErrors().size());
    EXPECT_EQ(&a, Shader::GetShadersWithErrors()[0]);
    EXPECT_EQ(nullptr, Shader::GetShadersWithErrors()[1]);
    ASSERT_EQ(1u, Shader::GetShadersWithUnsupportedStates().size());
    Shader::ClearShadersWithErrors();
    EXPECT_EQ(0u, Shader::GetShadersWithErrors().capacity());
    EXPECT_TRUE(Shader::GetShadersWithUnsupportedStates().empty());

    EXPECT_EQ(nullptr, Shader::GetDefault());
    Shader::SetDefault(&a);
    EXPECT_EQ(&a, Shader::GetDefault());
    Shader::SetDefault(nullptr);
}

TEST(ShaderStandInTest, ActivePassesApplyThroughTheSlot)
{
    Shader shader;
    shader.m_ActivePasses.push_back(reinterpret_cast<Glintwork::Pass*>(&s_ShaderStandInToken));
    alignas(16) static char storage[16]; // the slot passes the context on unread
    const Glintwork::ShaderPassContext* context = reinterpret_cast<Glintwork::ShaderPassContext*>(storage);
    EXPECT_EQ(0u, shader.ApplyActivePass(0, nullptr, *context).GetTargetMap()); // no slot yet
    Shader::SetApplyPassFunc(ShaderStandInApply);
    EXPECT_EQ(1u, shader.ApplyActivePass(0, nullptr, *context).GetTargetMap());
    EXPECT_EQ(0u, shader.ApplyActivePass(1, nullptr, *context).GetTargetMap()); // no such pass
    EXPECT_EQ(1, s_ShaderStandInApplied);
    Shader::SetApplyPassFunc(nullptr);
}
} // namespace
