#include "Runtime/Camera/Culling/ShadowCasterCulling.h"

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/CameraUtil.h"
#include "Runtime/Camera/OrvexScene.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Threads/JobBatchDispatcher.h"
#include "Runtime/Threads/JobQueue.h"
#include "Tests/Common/ScopedJobQueue.h"
#include "Tests/Runtime/Camera/CameraSceneGLFixture.h"
#include "Tests/Runtime/Camera/StubRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
float PlaneDistance(const Plane& p, const Vector3f& v)
{
    return Dot(p.normal, v) + p.distance;
}

// A perspective view from (0, 1, -5) looking along +z, near 0.3, far 40.
struct TestView
{
    Matrix4x4f worldToClip, clipToWorld;
    Plane planes[6];
    Vector3f eye = Vector3f(0.0f, 1.0f, -5.0f);

    explicit TestView(bool orthographic)
    {
        Matrix4x4f projection, view;
        if (orthographic)
            projection.SetOrtho(-4.0f, 4.0f, -3.0f, 3.0f, 0.3f, 40.0f);
        else
            projection.SetPerspective(60.0f, 4.0f / 3.0f, 0.3f, 40.0f);
        // Camera space looks down -z: flip so that the view looks along +z.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        Matrix4x4f translate;
        translate.SetTranslate(-eye);
        view = flip * translate;
        worldToClip = projection * view;
        Matrix4x4f::Invert_Full(worldToClip, clipToWorld);
        ExtractProjectionPlanes(worldToClip, planes);
    }
    Vector3f RandomPoint(std::mt19937& random) const
    {
        std::uniform_real_distribution<float> unit(-0.999f, 0.999f);
        Vector3f out;
        clipToWorld.PerspectiveMultiplyPoint3(Vector3f(unit(random), unit(random), unit(random)), out);
        return out;
    }
};

// Every point that can throw a shadow into the view lies inside the volume: for a directional
// light the whole ray from a visible point back towards the light, for a local light the segment
// from the point to the light. No volume has more than 10 planes.
TEST(ShadowCasterCullTest, TheVolumeHoldsEveryCasterOfAVisiblePointInAtMostTenPlanes)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (bool orthographic : {false, true})
    {
        const TestView view(orthographic);
        for (int light = 0; light < 60; ++light)
        {
            const bool directional = light % 2 == 0;
            Vector3f vector(unit(random), unit(random), unit(random));
            if (directional)
                vector = Normalize(vector);
            else
                vector = vector * 30.0f + Vector3f(0.0f, 0.0f, 10.0f);
            ShadowCasterCull cull;
            CalculateShadowCasterCull(orthographic, view.planes, view.clipToWorld, view.eye, 1.0f, 1.0f,
                                      directional ? kLightDirectional : kLightPoint, vector, cull, nullptr);
            ASSERT_LE(cull.count, 10);
            for (int sample = 0; sample < 40; ++sample)
            {
                const Vector3f p = view.RandomPoint(random);
                for (float t : {0.0f, 0.3f, 0.7f, 1.0f})
                {
                    const Vector3f caster = directional ? p - vector * (t * 200.0f) : p + (vector - p) * t;
                    for (int i = 0; i < cull.count; ++i)
                        ASSERT_GE(PlaneDistance(cull.planes[i], caster), -1e-2f * (1.0f + Magnitude(caster)))
                            << "orthographic " << orthographic << " light " << light << " plane " << i;
                }
            }
        }
    }
}

// A directional light along +z: only the far plane faces it, and its four edges bound the sides.
// Skipping the far plane leaves the side planes, which face nothing, unused.
TEST(ShadowCasterCullTest, BackFacingPlanesAndTheirSilhouettesBySkipMask)
{
    const TestView view(true);
    ShadowCasterCull cull;
    CalculateShadowCasterCull(true, view.planes, view.clipToWorld, view.eye, 1.0f, 1.0f, kLightDirectional,
                              Vector3f(0.0f, 0.0f, 1.0f), cull, nullptr);
    EXPECT_EQ(5, cull.count);
    const bool skipFar[6] = {false, false, false, false, false, true};
    CalculateShadowCasterCull(true, view.planes, view.clipToWorld, view.eye, 1.0f, 1.0f, kLightDirectional,
                              Vector3f(0.0f, 0.0f, 1.0f), cull, skipFar);
    EXPECT_EQ(0, cull.count);
}

// A caster node over a stub renderer: flags and layers as the caster tests read them.
struct CasterScene
{
    std::vector<StubRenderer> renderers;
    std::vector<Orvex::SceneNode> nodes;
    std::vector<AABB> bounds;
    ShadowCullData data;

    explicit CasterScene(int count)
        : renderers((size_t)count)
        , nodes((size_t)count)
        , bounds((size_t)count)
    {
        std::memset(static_cast<void*>(&data), 0, sizeof(data));
        const TestView view(false);
        std::memcpy(data.cameraCullPlanes, view.planes, sizeof(view.planes));
        data.baseFarDistance = view.planes[5].distance - 40.0f;
        data.eyePos = view.eye;
        for (int i = 0; i < count; ++i)
        {
            nodes[(size_t)i] = Orvex::SceneNode();
            nodes[(size_t)i].renderer = &renderers[(size_t)i];
            nodes[(size_t)i].occlusionObjectIndex = -1;
            bounds[(size_t)i] = AABB(Vector3f(0.0f, 0.0f, 5.0f), Vector3f(0.5f, 0.5f, 0.5f));
        }
    }
    IndexList All(std::vector<int>& storage) const
    {
        storage.resize(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
            storage[i] = (int)i;
        IndexList list;
        list.indices = storage.data();
        list.size = list.reservedSize = (int)storage.size();
        return list;
    }
};

std::vector<int> Kept(const IndexList& list)
{
    return std::vector<int>(list.indices, list.indices + list.size);
}

// Flags, the lightmap, the caster mask and the layer distance, in one table of nodes.
TEST(ShadowCasterLoopsTest, FlagsLightmapsMasksAndLayerDistancesDropCasters)
{
    CasterScene scene(6);
    scene.renderers[1].m_CastShadows = 0;         // casts none
    scene.renderers[2].m_LightmapIndex = 3;       // lightmapped
    scene.nodes[3].layer = 5;                     // outside the mask
    scene.nodes[4].layer = 2;                     // a layer culled at 10: its box at 30 is beyond
    scene.bounds[4].m_Center = Vector3f(0.0f, 1.0f, 30.0f);
    scene.nodes[5].layer = 1;                     // a layer with distance 0: never culled by distance
    scene.bounds[5].m_Center = Vector3f(0.0f, 1.0f, 30.0f);
    scene.data.layerCullDistances[2] = 10.0f;
    DirectionalCullContext context;
    context.shadowCullData = &scene.data;
    context.casterCullingMask = ~(1u << 5);
    for (bool spherical : {false, true})
        for (bool exclude : {false, true})
        {
            scene.data.layerCullSpherical = spherical;
            context.excludeLightmapped = exclude;
            std::vector<int> storage;
            IndexList list = scene.All(storage);
            CullDirectionalShadows(list, scene.nodes.data(), scene.bounds.data(), context);
            const std::vector<int> expected = exclude ? std::vector<int>{0, 5} : std::vector<int>{0, 2, 5};
            EXPECT_EQ(expected, Kept(list)) << spherical << " " << exclude;
        }
}

// A thin stick beside the spot's right plane and parallel to it: its world box reaches into the
// frustum while the stick stays outside, so the local-box test in the light's clip space drops it.
TEST(ShadowCasterLoopsTest, ASpotDropsACasterWhoseLocalBoxMissesItsFrustum)
{
    CasterScene scene(2);
    SpotCullContext context;
    context.shadowCullData = &scene.data;
    context.excludeLightmapped = false;
    context.casterCullingMask = ~0u;
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    context.lightViewMatrix = flip;
    context.lightProjectionMatrix.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f); // right plane x = z
    ExtractProjectionPlanes(context.lightProjectionMatrix * context.lightViewMatrix, context.lightFrustum);
    for (int i = 0; i < 2; ++i)
    {
        BaseRenderer::TransformInfo& info = scene.renderers[(size_t)i].m_TransformInfo;
        info.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.5f, 0.5f, 0.05f));
        const Vector3f centre = i == 0 ? Vector3f(3.0f, 0.0f, 2.0f) : Vector3f(0.0f, 0.0f, 3.0f);
        // Local x along (1, 0, 1) / sqrt 2 and local z along the plane's outward normal.
        info.worldMatrix.SetTR(centre, Quaternionf(0.0f, -0.38268343f, 0.0f, 0.9238795f));
        TransformAABB(info.localAABB, info.worldMatrix, scene.bounds[(size_t)i]);
    }
    ASSERT_TRUE(IntersectAABBFrustumFull(scene.bounds[0], context.lightFrustum));
    std::vector<int> storage;
    IndexList list = scene.All(storage);
    CullSpotShadows(list, scene.nodes.data(), scene.bounds.data(), context);
    EXPECT_EQ(std::vector<int>{1}, Kept(list));
}

TEST(ShadowCasterLoopsTest, ShadowRangeBySphereOrByTheFarPlane)
{
    CasterScene scene(1);
    scene.data.useSphereCulling = true;
    scene.data.shadowCullCenter = Vector3f(0.0f, 0.0f, 0.0f);
    scene.data.shadowCullRadius = 10.0f;
    scene.data.shadowCullSquareRadius = 100.0f;
    EXPECT_TRUE(IsObjectWithinShadowRange(scene.data, AABB(Vector3f(0, 0, 9.9f), Vector3f(0, 0, 0))));
    EXPECT_TRUE(IsObjectWithinShadowRange(scene.data, AABB(Vector3f(0, 0, 10.5f), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsObjectWithinShadowRange(scene.data, AABB(Vector3f(0, 0, 12.0f), Vector3f(1, 1, 1))));
    // Without the sphere the far plane at 40 (from the eye at z = -5) decides.
    scene.data.useSphereCulling = false;
    EXPECT_TRUE(IsObjectWithinShadowRange(scene.data, AABB(Vector3f(0, 1, 34.0f), Vector3f(1, 1, 1))));
    EXPECT_FALSE(IsObjectWithinShadowRange(scene.data, AABB(Vector3f(0, 1, 40.0f), Vector3f(1, 1, 1))));
}

TEST(ShadowCasterJobsTest, SlicesOfAtLeast4096Nodes)
{
    struct Case
    {
        int nodes, workers, jobs;
    } cases[] = {{5000, 1, 2}, {4000, 1, 1}, {5000, 0, 1}, {100000, 7, 16}, {20000, 1, 4}};
    for (const Case& c : cases)
    {
        ScopedJobQueue queue(c.workers);
        EXPECT_EQ(c.jobs, CalculateShadowCasterJobCount(c.nodes)) << c.nodes << " " << c.workers;
    }
}

// A camera and a sun over a field of stub casters: the light's jobs keep, in order, exactly what
// one pass over the field keeps, with and without workers.
class ShadowCasterJobsSceneTest : public CameraSceneGLTest
{
  protected:
    // The default quality level and a camera at (0, 1, -5) looking along +z with its far plane at 60.
    static Camera& NewCasterView()
    {
        QualitySettings& quality = Produce<QualitySettings>();
        quality.Reset();
        SetManagerPtrInContext(ManagerContext::kQualitySettings, &quality);
        Camera& camera = NewCamera(Vector3f(0.0f, 1.0f, -5.0f));
        camera.SetFar(60.0f);
        return camera;
    }
    // A node a stub renderer on layers 0 to 2, four in five casting shadows; the bounds are sized.
    static void MakeCasterField(std::vector<StubRenderer>& renderers, std::vector<Orvex::SceneNode>& nodes,
                                std::vector<AABB>& bounds, std::mt19937& random)
    {
        nodes.assign(renderers.size(), Orvex::SceneNode());
        bounds.resize(renderers.size());
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            nodes[i].renderer = &renderers[i];
            nodes[i].occlusionObjectIndex = -1;
            nodes[i].layer = (int)(random() % 3);
            renderers[i].m_CastShadows = (random() % 5) != 0 ? 1 : 0;
        }
    }
    // The camera's cull of a field of casters as list 1, with one shadowed light and the shadow
    // culling data the light's jobs read.
    static void PrepareLightCull(Camera& camera, Light& light, std::vector<Orvex::SceneNode>& nodes,
                                 std::vector<AABB>& bounds, ShadowCullData& data, CullResults& results)
    {
        SceneCullingParameters& parameters = results.sceneCullParameters;
        camera.CalculateCullingParameters(parameters);
        parameters.renderers[kDynamicRenderers] = {bounds.data(), nodes.data(), (UInt32)nodes.size()};
        parameters.renderPath = 1;
        std::memset(static_cast<void*>(&data), 0, sizeof(data));
        ShaderReplaceData replace = {nullptr, -1};
        SetupShadowCullData(camera, camera.GetPosition(), replace, &parameters, data);
        results.shadowCullData = &data;
        ActiveLight active;
        std::memset(static_cast<void*>(&active), 0, sizeof(active));
        active.light = &light;
        active.localLightIndex = -1;
        const Vector3f position = light.GetWorldPosition();
        active.boundingSphere = Vector4f(position.x, position.y, position.z, light.GetRange());
        results.activeLights.lights.push_back(active);
        ShadowedLight shadowed;
        std::memset(static_cast<void*>(&shadowed), 0, sizeof(shadowed));
        results.shadowedLights.reserve(1);
        results.shadowedLights.push_back(shadowed);
        results.activeLights.lights[0].shadowedLight = &results.shadowedLights[0];
    }
};

TEST_F(ShadowCasterJobsSceneTest, TheJobsKeepWhatOnePassKeepsInOrder)
{
    Camera& camera = NewCasterView();
    Orvex::GameObject& go = CreateGameObject("Sun", "Transform", "Light", nullptr);
    static_cast<Transform&>(go.GetComponentAtIndex(0))
        .SetLocalRotation(Quaternionf(0.5656854f, 0.42426407f, 0.0f, 0.70710677f));
    Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
    light.Reset();
    light.SetType(kLightDirectional);
    light.SetShadows(1);
    light.AwakeFromLoad(kAwakeFromLoadDefault);

    const int count = 9000;
    std::vector<StubRenderer> renderers((size_t)count);
    std::vector<Orvex::SceneNode> nodes;
    std::vector<AABB> bounds;
    std::mt19937 random(3);
    MakeCasterField(renderers, nodes, bounds, random);
    std::uniform_real_distribution<float> place(-60.0f, 60.0f);
    for (AABB& box : bounds)
        box = AABB(Vector3f(place(random), place(random) * 0.2f, place(random)), Vector3f(0.5f, 0.5f, 0.5f));
    std::vector<std::vector<int>> kept;
    for (int workers : {0, 3})
    {
        ScopedJobQueue queue(workers);
        CullResults results;
        ShadowCullData data;
        PrepareLightCull(camera, light, nodes, bounds, data, results);
        SceneCullingParameters& parameters = results.sceneCullParameters;
        CullDirectionalShadowCasters(1, parameters, results);
        SyncShadowCasterCulling(results);
        const IndexList& list = results.shadowedLights[0].cullingOutput.visible[kDynamicRenderers];
        kept.push_back(Kept(list));

        // The reference: the same tests over the whole field in one pass.
        std::vector<int> all((size_t)count);
        IndexList reference;
        reference.indices = all.data();
        reference.reservedSize = count;
        const SceneCullingParameters& light = results.shadowedLights[0].cullingParameters;
        CullShadowCastersWithoutUmbra(reference, light, bounds.data(), 0, count);
        DirectionalCullContext context = {&data, false, parameters.cullingMask};
        CullDirectionalShadows(reference, nodes.data(), bounds.data(), context);
        EXPECT_EQ(Kept(reference), kept.back()) << workers;
        EXPECT_GT(list.size, 0);
        EXPECT_LT(list.size, count);
        results.shadowCullData = nullptr;
    }
    EXPECT_EQ(kept[0], kept[1]);
}
// A point and a spot light over a field of stub casters, some behind the camera and some on its
// planes: each light's jobs keep, in order, exactly what the plane pass and the light's own caster
// filter keep over the whole field.
TEST_F(ShadowCasterJobsSceneTest, LocalLightJobsKeepWhatThePlanePassAndTheirFilterKeep)
{
    Camera& camera = NewCasterView();
    const int count = 9000;
    std::vector<StubRenderer> renderers((size_t)count);
    std::vector<Orvex::SceneNode> nodes;
    std::vector<AABB> bounds;
    std::mt19937 random(5);
    MakeCasterField(renderers, nodes, bounds, random);
    std::uniform_real_distribution<float> place(-30.0f, 30.0f), extent(0.0f, 1.5f);
    for (int i = 0; i < count; ++i)
    {
        // Every eighth box flat on the camera's plane z = -5, half of the rest behind it.
        const Vector3f centre(place(random), place(random) * 0.3f, i % 8 == 0 ? -5.0f : place(random));
        const Vector3f half(extent(random), extent(random), i % 8 == 0 ? 0.0f : extent(random));
        bounds[(size_t)i] = AABB(centre, half);
        BaseRenderer::TransformInfo& info = renderers[(size_t)i].m_TransformInfo;
        info.worldMatrix.SetTranslate(centre);
        info.localAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), half);
    }
    for (int type : {kLightPoint, kLightSpot})
    {
        SCOPED_TRACE(type == kLightPoint ? "point" : "spot");
        Orvex::GameObject& go = CreateGameObject("Lamp", "Transform", "Light", nullptr);
        Transform& transform = static_cast<Transform&>(go.GetComponentAtIndex(0));
        transform.SetLocalPosition(Vector3f(2.0f, 4.0f, 3.0f));
        transform.SetLocalRotation(Quaternionf(0.38268343f, 0.0f, 0.0f, 0.9238795f)); // down 45 degrees
        Light& light = static_cast<Light&>(go.GetComponentAtIndex(1));
        light.Reset();
        light.SetType(type);
        light.SetRange(14.0f);
        light.SetShadows(1);
        light.AwakeFromLoad(kAwakeFromLoadDefault);
        light.TransformChanged();
        for (int workers : {0, 3})
        {
            ScopedJobQueue queue(workers);
            CullResults results;
            ShadowCullData data;
            PrepareLightCull(camera, light, nodes, bounds, data, results);
            const Vector3f position = light.GetWorldPosition();
            CullLocalLightShadowCasters(0, 1, false, results);
            SyncShadowCasterCulling(results);
            const IndexList& list = results.shadowedLights[0].cullingOutput.visible[kDynamicRenderers];

            std::vector<int> all((size_t)count);
            IndexList reference = {all.data(), 0, count};
            CullShadowCastersWithoutUmbra(reference, results.shadowedLights[0].cullingParameters, bounds.data(), 0,
                                          count);
            if (type == kLightPoint)
            {
                PointCullContext context;
                static_cast<DirectionalCullContext&>(context) = {&data, false, light.GetCullingMask()};
                context.lightSphere = Sphere(position, light.GetRange());
                CullPointShadows(reference, nodes.data(), bounds.data(), context);
            }
            else
            {
                SpotCullContext context;
                static_cast<DirectionalCullContext&>(context) = {&data, false, light.GetCullingMask()};
                Matrix4x4f toLocal, flip;
                Matrix4x4f::Invert_Full(transform.GetLocalToWorldMatrixNoScale(), toLocal);
                flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
                context.lightViewMatrix = flip * toLocal;
                context.lightProjectionMatrix.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), 0.0001f,
                                                                  light.GetRange());
                ExtractProjectionPlanes(context.lightProjectionMatrix * context.lightViewMatrix, context.lightFrustum);
                CullSpotShadows(reference, nodes.data(), bounds.data(), context);
            }
            EXPECT_EQ(Kept(reference), Kept(list)) << workers;
            EXPECT_GT(list.size, 0);
            EXPECT_LT(list.size, count / 2);
            results.shadowCullData = nullptr;
        }
        DestroyObjectHighLevel(&go, true);
    }
}

CullResults* s_WillRenderResults = nullptr;
int s_WillRenderCalls = 0;
int s_WillRenderWithJobsRunning = 0;

// Moves its quad, as a script may: the light's caster jobs must be finished by then.
void ShadowCullingTestWillRender(void* receiver, int, MessageData&)
{
    MeshRenderer* renderer = static_cast<MeshRenderer*>(static_cast<Orvex::Component*>(receiver));
    ++s_WillRenderCalls;
    for (ShadowedLight& shadowed : s_WillRenderResults->shadowedLights)
        s_WillRenderWithJobsRunning += shadowed.cullJobFence.IsEmpty() ? 0 : 1;
    Transform& transform = static_cast<Transform&>(renderer->GetGameObject().GetComponentAtIndex(0));
    transform.SetLocalPosition(transform.GetLocalPosition() + Vector3f(0.0f, 0.0f, 0.25f));
}

// A spot light's caster jobs read renderer transforms, which "OnWillRenderObject" handlers may
// change and the cull then refreshes: the light's jobs are completed before any handler runs, and
// every caster the spot reaches is still found, cull after cull.
TEST_F(ShadowCasterJobsSceneTest, CasterJobsFinishBeforeWillRenderObjectHandlersRun)
{
    ScopedJobQueue queue(3);
    Orvex::GameObject::RegisterMessageHandler(MeshRenderer::GetClassIDStatic(), kOnWillRenderObject,
                                              ShadowCullingTestWillRender, kMessageParameterNone);
    Orvex::GameObject::InitializeMessageHandlers();
    QualitySettings& quality = Produce<QualitySettings>();
    quality.Reset();
    quality.GetLevelsForEditing()[(size_t)quality.GetCurrentIndex()].shadows = 1;
    SetManagerPtrInContext(ManagerContext::kQualitySettings, &quality);
    Camera& camera = NewCamera(Vector3f(0.0f, 0.0f, -10.0f));
    camera.SetRenderingPath(1);
    Orvex::GameObject& go = CreateGameObject("Spot", "Transform", "Light", nullptr);
    static_cast<Transform&>(go.GetComponentAtIndex(0)).SetLocalPosition(Vector3f(0.0f, 0.0f, -5.0f));
    Light& spot = static_cast<Light&>(go.GetComponentAtIndex(1));
    spot.Reset();
    spot.SetType(kLightSpot);
    spot.SetRange(30.0f);
    spot.SetSpotAngle(60.0f);
    spot.SetShadows(1);
    spot.AwakeFromLoad(kAwakeFromLoadDefault);
    spot.TransformChanged();
    const int count = 256;
    std::vector<MeshRenderer*> quads;
    for (int i = 0; i < count; ++i)
    {
        MeshRenderer& quad = NewQuad(0.0f);
        static_cast<Transform&>(quad.GetGameObject().GetComponentAtIndex(0))
            .SetLocalPosition(Vector3f((float)(i % 16) * 0.4f - 3.0f, (float)(i / 16) * 0.4f - 3.0f, 2.0f));
        quads.push_back(&quad);
    }
    Renderer::UpdateAllRenderersInternal();
    for (int i = 0; i < count; i += 8)
        GetScene().GetNode(quads[(size_t)i]->GetSceneHandle()).needsWillRenderCallback = true;
    s_WillRenderCalls = s_WillRenderWithJobsRunning = 0;
    for (int frame = 0; frame < 4; ++frame)
    {
        CullResults results;
        s_WillRenderResults = &results;
        camera.Cull(results);
        ASSERT_EQ(1u, results.shadowedLights.size()) << frame;
        SyncShadowCasterCulling(results);
        EXPECT_EQ(count, results.shadowedLights[0].cullingOutput.visible[kDynamicRenderers].size) << frame;
        GetScene().EndCameraRender();
    }
    Orvex::GameObject::RegisterMessageHandler(MeshRenderer::GetClassIDStatic(), kOnWillRenderObject, nullptr,
                                              kMessageParameterNone);
    Orvex::GameObject::InitializeMessageHandlers();
    EXPECT_EQ(4 * count / 8, s_WillRenderCalls);
    EXPECT_EQ(0, s_WillRenderWithJobsRunning);
}
} // namespace
