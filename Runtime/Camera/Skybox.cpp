/*
 * Draws the sky around a camera and provides the component that lets a camera carry its own sky
 * material. GetCameraCustomSkyboxMaterial finds that material, and RenderSkybox places the sky
 * mesh at the camera, sets the matrices, calls SetupSun and then draws. The component stores its
 * material as an instance ID, which is turned into a pointer on request. The rest serializes that
 * reference and hooks the class into registration.
 */
#include "Runtime/Camera/Skybox.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/ApplyBuiltinInstanceProperty.h"
#include "Runtime/Camera/RenderLoops/SHConstantCache.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SkyboxMeshGenerator.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Material.h"

#include <cstring>

// Shared by all skyboxes: a nonzero value makes the sun colour black in SetupSun but keeps its
// direction.
int Skybox::m_DisableSun = 0;

Skybox::Skybox(MemLabelId label, ObjectCreationMode mode)
    : Behaviour(label, mode)
    , m_CustomSkybox(0)
{
}

// One body serves reading and writing, so the order of the calls is the order of the data. The ID
// travels through a temporary PPtr and is copied back afterwards, which lets a reading or
// remapping transfer change it.
template <class TransferFunction> void Skybox::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    PPtr<Orvex::Material> material(m_CustomSkybox);
    transfer.Transfer(material, "m_CustomSkybox", 0x800);
    m_CustomSkybox = material.GetInstanceID();
}

// Transfer's body is visible only in this source file, so each transfer type needs its explicit
// instantiation here along with its redirect overload.
#define ORVEX_SKYBOX_REDIRECT(TransferType)                                                                  \
    void Skybox::VirtualRedirectTransfer(TransferType& transfer)                                             \
    {                                                                                                        \
        ORVEX_TRANSFER_OBJECT(transfer)                                                                      \
    }                                                                                                        \
    template void Skybox::Transfer<TransferType>(TransferType&);
ORVEX_SKYBOX_REDIRECT(StreamedBinaryWrite<false>)
ORVEX_SKYBOX_REDIRECT(StreamedBinaryRead<false>)
ORVEX_SKYBOX_REDIRECT(RemapPPtrTransfer)
ORVEX_SKYBOX_REDIRECT(StreamedBinaryRead<true>)
ORVEX_SKYBOX_REDIRECT(SafeBinaryRead)
ORVEX_SKYBOX_REDIRECT(ProxyTransfer)
ORVEX_SKYBOX_REDIRECT(StreamedBinaryWrite<true>)
#undef ORVEX_SKYBOX_REDIRECT

void Skybox::SetMaterial(Orvex::Material* material)
{
    // Only the ID is kept, so the component does not own the material; 0 stands for none.
    m_CustomSkybox = material != nullptr ? material->GetInstanceID() : 0;
}

Orvex::Material* Skybox::GetMaterial() const
{
    // The dynamic_cast yields null when the ID belongs to an object that is not a material.
    return m_CustomSkybox != 0 ? dynamic_cast<Orvex::Material*>(static_cast<Object*>(PPtr<Object>(m_CustomSkybox)))
                               : nullptr;
}

// Without a sun the direction is (0, 0, -1) and the colour black. The values written here are
// device-wide and are not put back afterwards.
void Skybox::SetupSun(const Camera&, GfxDevice& device)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    const Light* sun = settings != nullptr ? settings->GetSun() : nullptr;
    const Vector3f direction = sun != nullptr ? sun->GetWorldDirection() : Vector3f(0.0f, 0.0f, -1.0f);
    const ColorRGBAf color = sun != nullptr && m_DisableSun == 0 ? sun->GetFinalColor() : ColorRGBAf(0, 0, 0, 0);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    values.SetVectorParam(kShaderVecWorldSpaceLightPos0, Vector4f(direction, 0.0f));
    values.SetVectorParam(kShaderVecPixelLightColor0, Vector4f(color.r, color.g, color.b, color.a));
    device.DisableLights(0);
    // The sky gets no ambient light.
    ApplyBuiltinInstanceProperty applier;
    applier.Init(device);
    SphericalHarmonicsL2 none;
    none.SetZero();
    SetSHConstants(applier, none);
    applier.PerformFlushMaterialProperties();
}

void CalculateSkyboxProjectionMatrix(const Camera& camera, Matrix4x4f& projection)
{
    const float n = camera.GetNear() * 0.01f;
    if (camera.GetOrthographic())
        projection.SetIdentity(); // seen with a 90-degree field of view
    else
        camera.GetSkyboxProjectionMatrix(n, projection);
    // The far plane at infinity.
    const UInt32 kAlmostMinusOne = 0xbf7fffefu;
    // Copies the exact bits of a float near -0.999999. For a perspective camera, depth at distance
    // d becomes about 0.999999 - 1.999999 * n / d: -1 at d = n, and just below 1 however far the
    // sky lies, so it is not clipped.
    std::memcpy(&projection[10], &kAlmostMinusOne, sizeof(float));
    projection[11] = -1.0f;
    projection[14] = -1.999999f * n;
}

void Skybox::RenderSkybox(Orvex::Material* material, const Camera& camera)
{
    if (material == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    DeviceMVPMatricesState saved(device);
    // Stereo keeps its projection and draws the sky just inside the far plane.
    const float scale = camera.GetStereoEnabled() ? camera.GetFar() * 0.99f * 0.57735026f : camera.GetFar() * 10.0f;
    Matrix4x4f world;
    world.SetScale(Vector3f(scale, scale, scale));
    world.SetPosition(camera.GetPosition());
    device.SetWorldMatrix(world);
    if (!camera.GetStereoEnabled())
    {
        Matrix4x4f projection;
        CalculateSkyboxProjectionMatrix(camera, projection);
        device.SetProjectionMatrix(projection);
    }
    SetupSun(camera, device);
    // A material with six passes is drawn face by face, the face number being passed along; any
    // other pass count draws the whole sky in one call.
    if (material->GetPassCount() == 6)
    {
        for (int face = 0; face < 6; ++face)
            SkyboxGenerator::RenderSingleFace(material, face);
    }
    else
        SkyboxGenerator::RenderAllFaces(material);
}

// Returns null when the camera has no game object, no skybox component, a disabled one or one
// without a material. RenderSkybox accepts that null and draws nothing.
Orvex::Material* GetCameraCustomSkyboxMaterial(const Camera& camera)
{
    Orvex::GameObject* object = camera.GetGameObjectPtr();
    Skybox* skybox = object != nullptr ? object->QueryComponent<Skybox>() : nullptr;
    return skybox != nullptr && skybox->GetEnabled() ? skybox->GetMaterial() : nullptr;
}

ORVEX_IMPLEMENT_OBJECT_CLASS(Skybox, "Skybox", false)

namespace
{
void RegisterClass_SkyboxReal()
{
    RegisterInitializeClassCallback(Skybox::GetClassIDStatic(), Skybox::RegisterClass, nullptr, nullptr, nullptr);
}
} // namespace

void InstallSkyboxClass()
{
    // Only stores the function pointer; the class is registered when that pointer is called.
    g_RegisterClassSkybox = RegisterClass_SkyboxReal;
}
