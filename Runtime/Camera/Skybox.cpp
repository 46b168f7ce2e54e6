#include "Runtime/Camera/Skybox.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

void Skybox::RenderSkybox(Orvex::Material* material, const Camera& camera)
{
    Glintwork::ShaderPassContext* context = Glintwork::g_SharedPassContext;
    if (material == nullptr || context == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // The matrices of the render loop come back once the quad is drawn.
    DeviceMVPMatricesState saved(device);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    const ChannelAssigns* channels = material->SetPass(0, *context, subShader, false);
    if (channels != nullptr)
        GraphicsHelper::DrawQuad(device, channels, false, 1.0f, 1.0f);
}
