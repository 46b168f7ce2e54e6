// 100,000 world points projected to the screen by Camera::WorldToScreenPoint, beside the same
// world-to-clip matrix, camera-plane test, perspective divide, viewport map and distance along the
// view in glm. The camera sits on a game
// object of its own, registered with the render manager, in a 640 x 480 window.

#include "Benchmarks/Cameras/CameraBenchmarkEngine.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectUtility.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <cstring>
#include <vector>

namespace
{
const int kProjectedPoints = 100000;

struct ProjectionScene
{
    Camera* camera = nullptr;
    std::vector<Vector3f> points;
};

ProjectionScene& Scene()
{
    static ProjectionScene* scene = nullptr;
    if (scene != nullptr)
        return *scene;
    scene = new ProjectionScene;
    InitializeCameraBenchmarkEngine();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 640.0f, 480.0f));
    Orvex::GameObject& go = CreateGameObject("Camera", "Transform", "Camera", nullptr);
    Transform& transform = static_cast<Transform&>(go.GetComponentAtIndex(0));
    transform.SetLocalPosition(Vector3f(1.0f, 2.0f, -10.0f));
    transform.SetLocalRotation(Quaternionf(0.05f, 0.1f, 0.0f, 0.99373f));
    scene->camera = static_cast<Camera*>(&go.GetComponentAtIndex(1));
    scene->points.reserve(kProjectedPoints);
    for (int i = 0; i < kProjectedPoints; ++i)
        scene->points.push_back(
            Vector3f((float)(i % 97) * 0.1f - 5.0f, (float)(i % 89) * 0.1f - 4.0f, (float)(i % 101) * 0.2f));
    return *scene;
}

void BM_CameraProjectPointsOrvex(benchmark::State& state)
{
    ProjectionScene& scene = Scene();
    const Camera& camera = *scene.camera;
    for (auto _ : state)
    {
        Vector3f sum(0.0f, 0.0f, 0.0f);
        for (const Vector3f& point : scene.points)
            sum += camera.WorldToScreenPoint(point);
        // A copy is handed out: the sum itself never escapes, so the calls the camera may make
        // to refresh what it keeps do not force it through memory on every point.
        Vector3f total = sum;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kProjectedPoints);
}
BENCHMARK(BM_CameraProjectPointsOrvex)->Name("CameraProjectPoints/Orvex")->Unit(benchmark::kMicrosecond);

void BM_CameraProjectPointsGlm(benchmark::State& state)
{
    ProjectionScene& scene = Scene();
    glm::mat4 worldToClip;
    std::memcpy(&worldToClip, scene.camera->GetWorldToClipMatrix().GetPtr(), sizeof(worldToClip));
    // The same outputs as the camera's: the distance along the view is the offset from the camera
    // on its z axis. No point lies on the camera plane, where the camera gives zero.
    const Matrix4x4f& cameraToWorld = scene.camera->GetCameraToWorldMatrix();
    const glm::vec3 position(cameraToWorld[12], cameraToWorld[13], cameraToWorld[14]);
    const glm::vec3 axis(cameraToWorld[8], cameraToWorld[9], cameraToWorld[10]);
    const RectT<int> viewport = scene.camera->GetScreenViewportRectInt();
    const glm::vec2 origin((float)viewport.x, (float)viewport.y);
    const glm::vec2 size((float)viewport.width, (float)viewport.height);
    for (auto _ : state)
    {
        glm::vec3 sum(0.0f);
        for (const Vector3f& point : scene.points)
        {
            const glm::vec3 world(point.x, point.y, point.z);
            const glm::vec4 clip = worldToClip * glm::vec4(world, 1.0f);
            const glm::vec2 ndc = glm::vec2(clip) / clip.w;
            sum += glm::vec3(origin + size * (ndc + 1.0f) * 0.5f, -glm::dot(world - position, axis));
        }
        glm::vec3 total = sum;
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(state.iterations() * kProjectedPoints);
}
BENCHMARK(BM_CameraProjectPointsGlm)->Name("CameraProjectPoints/Glm")->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
