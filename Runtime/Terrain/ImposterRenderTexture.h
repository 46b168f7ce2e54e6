#pragma once

// The billboard atlas of one tree renderer: every tree kind rendered, as the camera looks, into
// its own rectangle of one row of at most 2048 × 256 pixels, by a hidden orthographic camera. It is
// rendered again only when the view turns by 0.1 degree or more in pitch or yaw. Main thread only.

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

#include <vector>

class Camera;
class RenderTexture;
class TreeDatabase;

class ImposterRenderTexture
{
  public:
    explicit ImposterRenderTexture(const TreeDatabase& database);
    ~ImposterRenderTexture();
    ImposterRenderTexture(const ImposterRenderTexture&) = delete;
    ImposterRenderTexture& operator=(const ImposterRenderTexture&) = delete;

    // The atlas width for these aspect ratios and each one's normalised rectangle.
    static int CalculateLayout(const std::vector<float>& aspectRatios, std::vector<Rectf>& areas);
    // Whether a view at these angles (radians) needs the atlas rendered again after one at last.
    static bool HasTurned(float lastX, float lastY, float x, float y);

    // True when the texture was replaced, so that the caller binds it again.
    bool UpdateImposters(const Camera& camera);
    void GetBillboardParams(float& k1, float& k2) const;

    bool IsSupported() const { return m_Supported; }
    RenderTexture* GetTexture() const { return m_Texture; }
    const std::vector<Rectf>& GetAreas() const { return m_Areas; }
    const Matrix4x4f& GetCameraToWorld() const { return m_CameraToWorld; }
    Camera* GetCamera() const { return m_Camera; }
    // How many times the atlas was rendered.
    int GetRenderCount() const { return m_RenderCount; }

  private:
    RenderTexture* CreateImposterRT(int width, int height);
    void UpdateImposter(const Rectf& rect, int prototype);

    const TreeDatabase* m_Database;
    std::vector<Rectf> m_Areas;
    Camera* m_Camera;
    RenderTexture* m_Texture;
    // Their instance IDs: the destructor destroys only objects that still live.
    int m_CameraID = 0;
    int m_TextureID = 0;
    bool m_Supported;
    float m_LastAngleX;
    float m_LastAngleY;
    int m_ImposterSize;
    int m_MaxTextureWidth;
    Matrix4x4f m_CameraToWorld;
    int m_RenderCount;
};
