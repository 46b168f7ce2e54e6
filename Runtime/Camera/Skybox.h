#pragma once

// The least of the skybox: its material's first pass drawn over the camera's render rectangle.

class Camera;
namespace Orvex
{
class Material;
}

class Skybox
{
  public:
    static void RenderSkybox(Orvex::Material* material, const Camera& camera);
};
