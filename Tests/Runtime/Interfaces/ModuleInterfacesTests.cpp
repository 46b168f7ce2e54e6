/*
 * Checks the global pointers through which modules publish their implementations, and the static
 * box helpers of IRaycast. Each interface has a getter and a setter around one pointer, which is
 * null while no module is installed, so callers test it before use. The raycast tests compare
 * segments with boxes and build the box around a batch of rays.
 */
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/IAnimationStateNetworkProvider.h"
#include "Runtime/Interfaces/IAudio.h"
#include "Runtime/Interfaces/IClusterRenderer.h"
#include "Runtime/Interfaces/IEnlighten.h"
#include "Runtime/Interfaces/INetwork.h"
#include "Runtime/Interfaces/IParticleSystem.h"
#include "Runtime/Interfaces/IPhysics.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Interfaces/IRaycast.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Interfaces/ITerrainPhysics.h"
#include "Runtime/Interfaces/ITextRendering.h"
#include "Runtime/Interfaces/IUmbra.h"
#include "Runtime/Utilities/dynamic_array.h"

#include <gtest/gtest.h>

namespace
{
// A module's implementation as the physics module would install it.
class FakeParticles : public IParticleSystem
{
  public:
    // Counts calls, so a test can tell whether one reached this object.
    void SyncJobs() override { ++syncs; }
    int syncs = 0;
};

// T is deduced from both functions, so a getter and setter of different interfaces do not compile
// as a pair. The pointer is null again at the end, as other tests expect to find it.
template <class T> void ExpectInstallAndClear(T* (*get)(), void (*set)(T*))
{
    EXPECT_EQ(get(), nullptr); // absent until a module installs it
    // Raw bytes give a non-null address for T without writing a subclass for each interface.
    alignas(16) unsigned char storage[64];
    T* fake = reinterpret_cast<T*>(storage); // the accessors never touch the object
    set(fake);
    EXPECT_EQ(get(), fake);
    set(nullptr);
    EXPECT_EQ(get(), nullptr);
}

TEST(ModuleInterfaces, EveryPointerStartsNullAndHoldsWhatIsSet)
{
    ExpectInstallAndClear(GetIAnimation, SetIAnimation);
    ExpectInstallAndClear(GetIAnimationStateNetworkProvider, SetIAnimationStateNetworkProvider);
    ExpectInstallAndClear(GetIAudio, SetIAudio);
    ExpectInstallAndClear(GetIClusterRenderer, SetIClusterRenderer);
    ExpectInstallAndClear(GetIEnlighten, SetIEnlighten);
    ExpectInstallAndClear(GetINetwork, SetINetwork);
    ExpectInstallAndClear(GetIParticleSystem, SetIParticleSystem);
    ExpectInstallAndClear(GetIPhysics, SetIPhysics);
    ExpectInstallAndClear(GetIPhysics2D, SetIPhysics2D);
    ExpectInstallAndClear(GetRaycastInterface, SetRaycastInterface);
    ExpectInstallAndClear(GetITerrainManager, SetITerrainManager);
    ExpectInstallAndClear(GetITerrainPhysics, SetITerrainPhysics);
    ExpectInstallAndClear(GetIUmbra, SetIUmbra);
    ExpectInstallAndClear(TextRendering::GetITextRendering, TextRendering::SetITextRendering);
}

TEST(ModuleInterfaces, CallersReachTheInstalledImplementation)
{
    FakeParticles particles;
    SetIParticleSystem(&particles);
    if (IParticleSystem* installed = GetIParticleSystem())
        installed->SyncJobs();
    // Cleared before particles goes out of scope, since the global would otherwise dangle. The
    // guarded call that follows is then skipped, which leaves the count at 1.
    SetIParticleSystem(nullptr);
    if (IParticleSystem* installed = GetIParticleSystem())
        installed->SyncJobs();
    EXPECT_EQ(particles.syncs, 1);
}

// What is tested is the box spanned by the segment's two ends, not the exact line, and shared
// faces count as a hit.
TEST(IRaycastStatics, IntersectAnyUsesTheInclusiveBoxAroundTheSegment)
{
    struct Case
    {
        Vector3f origin, direction;
        float length;
        bool expected;
    };
    // Box from (0,0,0) to (2,2,2): one face passes through the origin.
    AABB boxes[2] = {AABB(Vector3f(10, 10, 10), Vector3f(1, 1, 1)),
                     AABB(Vector3f(1, 1, 1), Vector3f(1, 1, 1))};
    // The second case spans x from -2 to 0 and meets the box at x = 0; at length 1.5 it ends at
    // -0.5 and misses. The last runs from x = 12 to 11, the upper face of the box from 9 to 11.
    const Case cases[] = {
        {Vector3f(0, 0, 0), Vector3f(1, 0, 0), 0.0f, true},      // zero-size box on the face
        {Vector3f(-2, 0, 0), Vector3f(1, 0, 0), 2.0f, true},     // ends on the face: touching counts
        {Vector3f(-2, 0, 0), Vector3f(1, 0, 0), 1.5f, false},    // stops short
        {Vector3f(-1, -1, -1), Vector3f(-1, 0, 0), 5.0f, false}, // points away
        {Vector3f(12, 10, 10), Vector3f(-1, 0, 0), 1.0f, true},  // the other box, found later in order
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(IRaycast::IntersectAny(Ray(c.origin, c.direction), c.length, boxes, 2), c.expected);
        // The batched form holds two end points where the ray has a direction and a length; both
        // overloads must agree.
        BatchedRaycast segment = {7, c.origin, c.origin + c.direction * c.length};
        EXPECT_EQ(IRaycast::IntersectAny(segment, boxes, 2), c.expected);
    }
    // With a count of 0 the array is not consulted, though this ray starts on a face of the second
    // box.
    EXPECT_FALSE(IRaycast::IntersectAny(Ray(Vector3f(0, 0, 0), Vector3f(1, 0, 0)), 1.0f, boxes, 0));
}

TEST(IRaycastStatics, BatchBoxEnclosesEveryEndPoint)
{
    dynamic_array<BatchedRaycast> rays;
    MinMaxAABB empty = IRaycast::ComputeBatchAABB(rays);
    EXPECT_FALSE(empty.IsValid());
    // An empty batch gives an inverted box, minimum above maximum, so the first point added would
    // replace both corners.
    EXPECT_EQ(empty.m_Min, Vector3f::infinityVec);
    EXPECT_EQ(empty.m_Max, -Vector3f::infinityVec);

    rays.push_back({0, Vector3f(1, 2, 3), Vector3f(-1, 5, 0)});
    MinMaxAABB one = IRaycast::ComputeBatchAABB(rays);
    // Taken per component, because a ray's start need not be its lower corner: x comes from the
    // end point, y from the start, z from the end.
    EXPECT_EQ(one.m_Min, Vector3f(-1, 2, 0));
    EXPECT_EQ(one.m_Max, Vector3f(1, 5, 3));

    rays.push_back({1, Vector3f(0, -4, 1), Vector3f(0, 0, 9)});
    MinMaxAABB two = IRaycast::ComputeBatchAABB(rays);
    // The second ray lowers y to -4 and raises z to 9; its x of 0 already lies between -1 and 1.
    EXPECT_EQ(two.m_Min, Vector3f(-1, -4, 0));
    EXPECT_EQ(two.m_Max, Vector3f(1, 5, 9));
}
} // namespace
