/*
 * Draws a reflection probe's view into a render texture and filters the mip levels of the result.
 * Render picks the cube or the flat path by probe type, and both paths borrow the one camera owned
 * by the ReflectionProbes manager. Because that camera is shared, each path sets position,
 * projection and aspect again before it draws. The quality settings' shadow distance is shared
 * too: it is replaced just before a probe's draw and put back right after. Convolve is a separate
 * step that works on the main texture, so it has to follow the render.
 */
#include "Runtime/GI/ReflectionProbes.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GI/CubemapGPUUtility.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"

#include <algorithm>

namespace
{
// Each channel at least 0, above 1 full, to the nearest 1/255; alpha 1.
ColorRGBAf QuantizeBackground(const ColorRGBAf& color)
{
    // Clamping comes before scaling, so the cast sees 0 to 255.5 and the mask changes nothing. For
    // example 0.5 scales to 127.5, becomes 128 after the added half and the cut, and leaves as
    // 128/255, about 0.502; 3.0 leaves as 1.
    const float channels[3] = {color.r, color.g, color.b};
    float out[3];
    for (int i = 0; i < 3; ++i)
    {
        const float c = std::max(channels[i], 0.0f);
        const float scaled = c > 1.0f ? 255.0f : c * 255.0f;
        out[i] = (float)(((int)(scaled + 0.5f)) & 0xFF) / 255.0f;
    }
    return ColorRGBAf(out[0], out[1], out[2], 1.0f);
}

// The probe's view settings on the camera; the shadow distance it replaces is returned.
float SetUpCamera(Camera& camera, const ReflectionProbe& probe)
{
    QualitySettings* quality = GetQualitySettingsPtr();
    // Read before the override below, since the old value could not be recovered afterwards.
    // Without quality settings the 0 returned here is a mere placeholder that
    // RestoreShadowDistance drops.
    const float savedShadowDistance = quality != nullptr ? quality->GetCurrent().shadowDistance : 0.0f;
    if (quality != nullptr)
        quality->SetShadowDistanceTemporarily(probe.m_ShadowDistance);
    camera.SetNear(probe.m_NearClip);
    camera.SetFar(probe.m_FarClip);
    camera.SetClearFlags((int)probe.m_ClearFlags);
    camera.SetBackgroundColor(QuantizeBackground(probe.m_BackGroundColor));
    camera.SetCullingMask(probe.m_CullingMask);
    return savedShadowDistance;
}

void RestoreShadowDistance(float distance)
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->SetShadowDistanceTemporarily(distance);
}

// The transform comes through the game object, so a component without one gives null and callers
// must check.
Transform* ProbeTransformOf(const Orvex::Component& component)
{
    Orvex::GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponentTransform() : nullptr;
}

// Without a probe nothing but the clear is drawn.
void CullNothing(const Orvex::SceneNode*, const AABB*, IndexList& visible, void*)
{
    visible.size = 0;
}
} // namespace

ProbeRenderer::ProbeRenderer()
{
    key.Reset();
}

// Starts in use, so the pool cannot hand it out again before its creator releases it. The key is
// not set here; AcquireRenderer fills it in.
ProbeRenderer::ProbeRenderer(RenderTexture* main, RenderTexture* scratch)
    : inUse(true)
    , gpu(0)
    , mainTexture(main)
    , scratchTexture(scratch)
{
}

void ProbeRenderer::Render(ReflectionProbe* probe, int faceMask)
{
    // Nothing draws without a graphics device.
    if (!IsGfxDevice())
        return;
    // A null probe takes the cube path, and a probe of a type other than quad or cube draws
    // nothing.
    if (probe != nullptr && probe->GetType() == ReflectionProbe::kTypeQuad)
        RenderQuad(probe, mainTexture);
    else if (probe == nullptr || probe->GetType() == ReflectionProbe::kTypeCube)
        RenderCube(probe, mainTexture, faceMask);
}

void ProbeRenderer::RenderCube(ReflectionProbe* probe, RenderTexture* target, int faceMask)
{
    if (target == nullptr)
        return;
    target->DiscardContents(false, true);
    Camera* camera = GetReflectionProbes().GetCamera();
    Transform* cameraTransformPtr = camera != nullptr ? ProbeTransformOf(*camera) : nullptr;
    if (cameraTransformPtr == nullptr)
        return;
    Transform& cameraTransform = *cameraTransformPtr;
    // The identity rotation keeps the cube faces aligned with the world axes, however the probe
    // itself is turned.
    cameraTransform.SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    // RenderQuad leaves the shared camera orthographic, so perspective has to be set again here.
    camera->SetOrthographic(false);
    // No sun disc in a reflection.
    ++Skybox::m_DisableSun;
    if (probe != nullptr)
    {
        Transform* probeTransform = ProbeTransformOf(*probe);
        cameraTransform.SetPosition(probeTransform != nullptr ? probeTransform->GetPosition() : Vector3f(0, 0, 0));
        const float savedShadowDistance = SetUpCamera(*camera, *probe);
        camera->SetAspect(1.0f);
        camera->StandaloneRenderToCubemap(target, faceMask, nullptr, nullptr);
        RestoreShadowDistance(savedShadowDistance);
    }
    else
    {
        cameraTransform.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
        camera->SetClearFlags(1);
        camera->SetAspect(1.0f);
        camera->StandaloneRenderToCubemap(target, faceMask, CullNothing, nullptr);
    }
    // The counter must be balanced: an early return added between the increment and this line
    // would leave the sun off for later skybox draws.
    --Skybox::m_DisableSun;
}

void ProbeRenderer::RenderQuad(ReflectionProbe* probe, RenderTexture* target)
{
    Transform* probeTransformPtr = probe != nullptr ? ProbeTransformOf(*probe) : nullptr;
    if (probeTransformPtr == nullptr)
        return;
    Transform& probeTransform = *probeTransformPtr;
    const Matrix4x4f matrix = probeTransform.GetLocalToWorldMatrixNoScale();
    const Vector3f scale = probeTransform.GetWorldScaleLossy();
    // The floor keeps a zero or negative scale from giving an empty view or a division by zero in
    // the aspect. A scale of 4 by 2 gives size 2 and aspect 2.
    const float sx = std::max(scale.x, 0.01f);
    const float sy = std::max(scale.y, 0.01f);
    Camera* camera = GetReflectionProbes().GetCamera();
    Transform* cameraTransformPtr = camera != nullptr ? ProbeTransformOf(*camera) : nullptr;
    if (cameraTransformPtr == nullptr)
        return;
    const Vector3f axisY = matrix.GetAxisY();
    const Vector3f axisZ = matrix.GetAxisZ();
    Transform& cameraTransform = *cameraTransformPtr;
    // The camera steps back by the near distance along the probe's Z axis and then looks along
    // minus Z, so its near plane passes through the probe's position.
    cameraTransform.SetPosition(matrix.GetPosition() + probe->m_NearClip * axisZ);
    Quaternionf rotation;
    // When no rotation can be built from the axes, the camera keeps the one it had.
    if (LookRotationToQuaternion(-axisZ, -axisY, &rotation))
        cameraTransform.SetRotation(rotation);
    const float savedShadowDistance = SetUpCamera(*camera, *probe);
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(sy);
    camera->SetAspect(sx / sy);
    camera->SetTargetTexture(target);
    camera->StandaloneRender(2, nullptr, std::string());
    RestoreShadowDistance(savedShadowDistance);
}

void ProbeRenderer::Convolve(bool continuing, int faceMask, unsigned firstLevel, unsigned lastLevel, bool finish)
{
    if (IsGfxDevice() && mainTexture != nullptr && mainTexture->HasMipMap())
        CubemapGPUConvolution(mainTexture, scratchTexture, continuing, faceMask, firstLevel, lastLevel, finish);
}
