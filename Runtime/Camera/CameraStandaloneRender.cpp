// Renders of a camera outside the frame's loop that change the camera for their length: the six
// faces of a cube target, and the two eyes of a stereo render.
#include "Runtime/Camera/Camera.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/SkyboxMeshGenerator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/CubemapTexture.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/PlayerServices.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>

// Cube faces are drawn one at a time into a pooled square buffer that stands in as the camera's
// target, then copied into the matching face of the cubemap or cube render texture. The stereo
// path derives a view and projection per eye from the camera's current matrices, culls both eyes,
// then draws both. Either path overwrites the camera's own matrices while it runs, so the work is
// bracketed by saving and putting back. Each table row below supplies one face's view axes to
// FaceWorldToCamera.
const Vector3f kCubemapOrthoBases[6][3] = {
    {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
    {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
    {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
    {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
};

namespace
{
const int kCubemapFormatRGB24 = 3;
const int kCubemapFormatARGB32 = 5;

// The face's rotation, then the camera's position moved to the origin.
Matrix4x4f FaceWorldToCamera(int face, const Vector3f& position)
{
    // The axes become the rows of the view rotation, and the last column is minus each axis dotted
    // with the position, which sends the camera to the origin. For face 0 at (1, 2, 3) the column
    // is (3, 2, 1): row 0 then gives -3 + 3 = 0 for the camera itself. The third axis points
    // backwards, so face 0, with (-1, 0, 0), looks along +x.
    Matrix4x4f view;
    view.SetIdentity();
    for (int row = 0; row < 3; ++row)
    {
        const Vector3f& axis = kCubemapOrthoBases[face][row];
        view.Get(row, 0) = axis.x;
        view.Get(row, 1) = axis.y;
        view.Get(row, 2) = axis.z;
        view.Get(row, 3) = -(axis.x * position.x + axis.y * position.y + axis.z * position.z);
    }
    return view;
}
} // namespace

bool Camera::StandaloneRenderToCubemap(Texture* target, int faceMask, CustomCullCallback cullCallback,
                                       void* userData)
{
    // At most one of the two is expected to be set, and a null target leaves both null and ends in
    // the last error branch.
    Cubemap* cubemap = dynamic_cast<Cubemap*>(target);
    RenderTexture* cubeTexture = dynamic_cast<RenderTexture*>(target);
    if (cubemap != nullptr)
    {
        if (!cubemap->IsReadable())
        {
            ErrorStringObject("Unable to render to cubemap, make sure it's marked as'Readable'", this);
            return false;
        }
        const int format = (int)cubemap->GetTextureFormat();
        // The format matters just when the cubemap holds pixel data; without it any format passes.
        if (cubemap->CheckHasPixelData() && format != kCubemapFormatRGB24 && format != kCubemapFormatARGB32)
        {
            ErrorStringObject("Unsupported cubemap format - needs to be ARGB32 or RGB24", this);
            return false;
        }
    }
    else if (cubeTexture != nullptr)
    {
        if (cubeTexture->GetDimension() != kTexDimCUBE)
        {
            ErrorStringObject("Render texture must be a cubemap", this);
            return false;
        }
    }
    else
    {
        ErrorStringObject("A valid Cubemap texture or render texture must be provided", this);
        return false;
    }
    Glintwork::ShaderPassContext* context = Glintwork::g_SharedPassContext;
    // Unlike the checks above, this one fails without a message. Nothing of the camera has changed
    // yet, so there is nothing to undo.
    if (!gGraphicsCaps.hasRenderToTexture || !gGraphicsCaps.hasRenderToCubemap || context == nullptr)
        return false;
    RenderManager::UpdateAllRenderers();

    GfxDevice& device = GetGfxDevice();
    const int size = target->GetDataWidth();
    // A render texture's faces are drawn in its own colour format, so the later copy needs no
    // conversion; a cubemap gets the device's default.
    const RenderTextureFormat format =
        cubeTexture != nullptr ? cubeTexture->GetColorFormat() : device.GetDefaultRTFormat();
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* face = pool.GetTempBuffer(size, size, kDepthFormat24, format, 0, kRTReadWriteDefault, 1);
    // Leaving here needs no restore, since the camera is first touched below. Every later exit has
    // to release the buffer.
    if (face == nullptr)
    {
        ErrorStringObject("Error while rendering to cubemap - failed to get temporary render texture", this);
        return false;
    }

    // Stored before the current camera is replaced, so that restoring does not bring back this
    // camera's temporary setup.
    CameraRenderOldState state;
    StoreRenderState(state);
    RenderManager* manager = GetRenderManagerPtr();
    if (manager != nullptr)
        manager->SetCurrentCamera(this);
    RenderTexture* savedTarget = GetTargetTexture();
    CameraTemporarySettings saved;
    GetTemporarySettings(saved);
    SetTargetTexture(face);
    // 90 degrees at aspect 1 makes the half width equal the distance (tan 45 = 1), so six such
    // views meet at their edges without gap or overlap. The copy keeps all other settings, and the
    // untouched one serves the restore.
    CameraTemporarySettings square = saved;
    square.fieldOfView = 90.0f;
    square.aspect = 1.0f;
    square.implicitAspect = false;
    SetTemporarySettings(square);
    if (CalculateRenderingPath() > 1)
        m_RenderingPath = 1;

    // Both exits below call this before releasing the buffer, so the camera no longer targets a
    // texture that has gone back to the pool.
    const auto restore = [&]()
    {
        ResetWorldToCameraMatrix();
        SetTemporarySettings(saved);
        SetTargetTexture(savedTarget);
        RestoreRenderState(state, *context);
    };
    PlayerGfxDevice& frame = GetPlayerGfxDevice();
    // Records who owns the frame: one already open belongs to the caller and is left open, while
    // one begun here is ended on both exits.
    bool beganFrame = false;
    if (!frame.IsInsideFrame())
    {
        frame.BeginFrame();
        beganFrame = true;
        if (!frame.IsValidState())
        {
            frame.EndFrame();
            restore();
            pool.ReleaseTempBuffer(face);
            return false;
        }
    }

    // The faces are seen from inside: their winding is mirrored.
    device.SetUserBackfaceMode(true);
    const Vector3f position = GetPosition();
    for (int i = 0; i < 6; ++i)
    {
        // Bit i selects face i: a mask of 33 (1 + 32) draws faces 0 and 5. Bits above the sixth
        // are ignored, and a mask with none of the six set draws nothing yet still returns true.
        if ((faceMask & (1 << i)) == 0)
            continue;
        // Needed on each turn, because the copy at the end of the previous one can leave the cube
        // target active.
        RenderTexture::SetActive(face, 0, kCubeFaceUnknown, 0);
        SetWorldToCameraMatrix(FaceWorldToCamera(i, position));
        {
            // The view differs per face, so each gets fresh culling results; the braces end their
            // lifetime before the copy.
            CullResults results;
            results.sceneCullParameters.customCullCallback = cullCallback;
            results.sceneCullParameters.customCullUserData = userData;
            CameraCullingParameters parameters(*this, kCullForce | kCullLights |
                                                          (m_OcclusionCulling ? kCullOcclusion : 0));
            CustomCull(parameters, results);
            Render(results, *context, kRenderStandalone | kRenderSetTarget);
        }
        if (cubemap != nullptr)
        {
            // Rendering may have switched targets, and the pixels are to come from the face
            // buffer.
            RenderTexture::SetActive(face, 0, kCubeFaceUnknown, 0);
            cubemap->ReadPixels(i, 0, 0, size, size, 0, 0, device.GetInvertProjectionMatrix(), false);
        }
        else
        {
            RenderTexture::SetActive(cubeTexture, 0, (CubemapFace)i, 0);
            // Acts on the current target, so it has to follow SetActive. The blit covers the whole
            // face, so its old contents are not needed.
            device.IgnoreNextUnresolveOnCurrentRenderTarget();
            ImageFilters::Blit(face, cubeTexture, ImageFilters::GetBlitCopyMaterial(), -1, true,
                               (CubemapFace)i);
        }
    }
    restore();
    device.SetUserBackfaceMode(false);
    pool.ReleaseTempBuffer(face);
    if (cubemap != nullptr)
    {
        cubemap->SetStoredColorSpace((TextureColorSpace)1);
        // Done once after the loop rather than after each face read.
        cubemap->UpdateImageData();
    }
    if (beganFrame)
        frame.EndFrame();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Stereo

Camera::StereoProjectionParams Camera::GetStereoProjectionParams() const
{
    const Matrix4x4f& view = GetWorldToCameraMatrix();
    StereoProjectionParams params;
    params.position = GetPosition();
    for (int row = 0; row < 3; ++row)
        params.worldToCameraColumn0[row] = view.Get(row, 0);
    params.stereoSeparation = m_StereoSeparation;
    params.stereoConvergence = m_StereoConvergence;
    params.nearClip = m_NearClip;
    params.farClip = m_FarClip;
    params.fieldOfView = m_FieldOfView;
    params.aspect = m_Aspect;
    return params;
}

// Adjusts both matrices in place, so the caller passes a fresh copy of the centre matrices for
// each eye; eye is -1 or 1.
void Camera::BuildMatricesForStereo(const StereoProjectionParams& p, float eye, Matrix4x4f& view,
                                    Matrix4x4f& projection)
{
    const float tangent = std::tan(p.fieldOfView * 0.5f * 3.14159265358979f / 180.0f);
    // The sideways shift at the near plane, 0.5 * separation * near / convergence, over the near
    // plane's half width. With separation 0.1, near 0.3, convergence 10, a 90 degree field of view
    // and aspect 2 that is 0.0015 / 0.6 = 0.0025. Convergence, near clip and aspect must not be
    // zero.
    const float shift =
        0.5f * p.stereoSeparation * p.nearClip / p.stereoConvergence / (p.nearClip * tangent * p.aspect);
    view.GetPtr()[12] += eye * 0.5f * p.stereoSeparation;
    projection.GetPtr()[8] -= eye * shift;
}

void Camera::RenderStereo(int renderFlags)
{
    Glintwork::ShaderPassContext* context = Glintwork::g_SharedPassContext;
    if (context == nullptr)
        return;
    const StereoProjectionParams params = GetStereoProjectionParams();
    const Matrix4x4f savedView = GetWorldToCameraMatrix();
    const Matrix4x4f savedProjection = GetProjectionMatrix();
    // Read before the first apply(), which replaces the matrices, so that the end can tell a
    // derived matrix from one set explicitly.
    const bool implicitView = m_ImplicitWorldToCameraMatrix;
    const bool implicitProjection = m_ImplicitProjectionMatrix;
    Matrix4x4f views[2] = {savedView, savedView};
    Matrix4x4f projections[2] = {savedProjection, savedProjection};
    BuildMatricesForStereo(params, -1.0f, views[0], projections[0]);
    BuildMatricesForStereo(params, 1.0f, views[1], projections[1]);
    const auto apply = [&](int eye)
    {
        SetWorldToCameraMatrix(views[eye]);
        SetProjectionMatrix(projections[eye]);
    };

    // Both eyes are culled before either is drawn, each with its own matrices and results.
    CullResults results[2];
    for (int eye = 0; eye < 2; ++eye)
    {
        apply(eye);
        CameraCullingParameters parameters(*this, kCullLights | (m_OcclusionCulling ? kCullOcclusion : 0));
        CustomCull(parameters, results[eye]);
    }
    // Asked after culling, so a camera disabled in the meantime is not drawn, while its matrices
    // are still put back below.
    if (GetEnabled())
    {
        GfxDevice& device = GetGfxDevice();
        device.SetStereoTarget((StereoscopicEye)0);
        apply(0);
        // The first eye carries the keep flag so that the intermediate renderers are still there
        // for the second, which is drawn without it.
        Render(results[0], *context, renderFlags | kRenderKeepIntermediateRenderers);
        device.SetStereoTarget((StereoscopicEye)1);
        apply(1);
        Render(results[1], *context, renderFlags);
        device.SetStereoTarget((StereoscopicEye)0);
    }
    m_WorldToCameraMatrix = savedView;
    m_ProjectionMatrix = savedProjection;
    m_ImplicitWorldToCameraMatrix = implicitView;
    m_ImplicitProjectionMatrix = implicitProjection;
    // A derived matrix is marked dirty to be computed anew; an explicit one must not be, or the
    // saved value would be lost. The matrices that depend on them are dirty either way, as they
    // may still reflect the second eye.
    m_DirtyWorldToCameraMatrix = implicitView;
    m_DirtyProjectionMatrix = implicitProjection;
    m_DirtyCameraToWorldMatrix = m_DirtyWorldToClipMatrix = true;
}
