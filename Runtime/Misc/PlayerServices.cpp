#include "Runtime/Misc/PlayerServices.h"

#include "Runtime/Input/InputManager.h"

namespace
{
PlayerGfxDevice s_NullDevice;
PlayerDisplay s_NoDisplay;
PlayerGfxDevice* s_Device = &s_NullDevice;
PlayerDisplay* s_Display = &s_NoDisplay;
PlayerInput s_NoInput;
PlayerInput* s_Input = &s_NoInput;
} // namespace

void SetPlayerGfxDevice(PlayerGfxDevice* device)
{
    s_Device = device != nullptr ? device : &s_NullDevice;
}

PlayerGfxDevice& GetPlayerGfxDevice()
{
    return *s_Device;
}

void SetPlayerDisplay(PlayerDisplay* display)
{
    s_Display = display != nullptr ? display : &s_NoDisplay;
}

PlayerDisplay& GetPlayerDisplay()
{
    return *s_Display;
}

void PlayerInput::ResetInputAfterPause()
{
    if (InputManager* input = GetInputManagerPtr())
        input->ResetInputAxes();
}

void SetPlayerInput(PlayerInput* input)
{
    s_Input = input != nullptr ? input : &s_NoInput;
}

PlayerInput& GetPlayerInput()
{
    return *s_Input;
}

namespace
{
PlayerShaderServices s_ShaderServices = {}; // main thread
PlayerRenderBufferServices s_RenderBufferServices = {}; // main thread
PlayerGUIServices s_GUIServices = {};                   // main thread
} // namespace

void SetPlayerShaderServices(const PlayerShaderServices* services)
{
    s_ShaderServices = services != nullptr ? *services : PlayerShaderServices();
}

const PlayerShaderServices& GetPlayerShaderServices()
{
    return s_ShaderServices;
}

void SetPlayerRenderBufferServices(const PlayerRenderBufferServices* services)
{
    s_RenderBufferServices = services != nullptr ? *services : PlayerRenderBufferServices();
}

const PlayerRenderBufferServices& GetPlayerRenderBufferServices()
{
    return s_RenderBufferServices;
}

void SetPlayerGUIServices(const PlayerGUIServices* services)
{
    s_GUIServices = services != nullptr ? *services : PlayerGUIServices();
}

const PlayerGUIServices& GetPlayerGUIServices()
{
    return s_GUIServices;
}
