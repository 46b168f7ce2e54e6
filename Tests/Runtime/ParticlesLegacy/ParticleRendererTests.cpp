/*
 * Checks the vertices, sheet frames and bounds that the particle renderer derives from an
 * emitter's particles. BuildQuads gets the array, a view made by hand and an output buffer with
 * room for four vertices a particle, so no camera or drawing is needed. Render mode, tiles and
 * cycles stay set on the renderer between calls, and sorting reorders the emitter's own array, so
 * the order of steps within a test matters.
 */
#include "Tests/Runtime/ParticlesLegacy/LegacyParticleFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
typedef LegacyParticleFixture ParticleRendererTests;

// The camera at the origin looking down −z (view = world), perspective, 1000 wide at far 1000.
LegacyParticleView PerspectiveView()
{
    LegacyParticleView view;
    view.toView.SetIdentity();
    view.velocity = Vector3f::zero;
    view.forward = Vector3f(0, 0, -1);
    // 1000 / 1000 makes the view exactly as wide as the depth: 10 units at depth −10 and 1 unit at
    // depth −1.
    view.farPlaneWidth = 1000.0f;
    view.farClip = 1000.0f;
    return view;
}

TEST_F(ParticleRendererTests, QuadsKeepTheirSizeLimitSheetFrameAndSortOrder)
{
    EllipsoidParticleEmitter& emitter = NewEmitter("ParticleRenderer");
    ParticleRenderer& renderer = Get<ParticleRenderer>(emitter);
    ParticleArray& particles = emitter.GetParticles();
    // Room for the largest batch here, four particles of four vertices.
    std::vector<LegacyParticleVertex> out(16);

    // Half size 0.5 at depth −10; limited to 0.125 at depth −1.
    particles.push_back(MakeParticle(Vector3f(0, 0, -10)));
    particles.push_back(MakeParticle(Vector3f(0, 0, -1)));
    renderer.BuildQuads(particles, PerspectiveView(), out.data());
    // Particle i starts at out[4 * i]. Of its corners, 0 is upper left, 2 lower right and 3 lower
    // left.
    EXPECT_FLOAT_EQ(-0.5f, out[0].position.x);
    EXPECT_FLOAT_EQ(0.5f, out[0].position.y);
    EXPECT_FLOAT_EQ(0.5f, out[2].position.x);
    // The view is 1 wide at this depth and a quad may fill a quarter of it: 0.25 across, 0.125 to
    // each side.
    EXPECT_FLOAT_EQ(-0.125f, out[4].position.x);
    EXPECT_EQ(Vector3f(0, 0, 1), out[0].normal);
    EXPECT_EQ(Vector2f(0, 1), out[0].uv);
    EXPECT_EQ(Vector2f(1, 0), out[2].uv);
    LegacyParticleView ortho = PerspectiveView();
    ortho.orthographic = true;
    ortho.farPlaneWidth = 2.0f; // limit 0.5 at every depth
    renderer.BuildQuads(particles, ortho, out.data());
    // A quarter of the fixed width 2 is 0.5, so both quads reach 0.25 to each side and depth plays
    // no part.
    EXPECT_FLOAT_EQ(-0.25f, out[0].position.x);
    EXPECT_FLOAT_EQ(-0.25f, out[4].position.x);

    // Sorted: far to near, kept in the emitter's array.
    renderer.SetRenderMode(kSortedBillboard);
    particles.clear();
    for (float z : {-2.0f, -9.0f, -5.0f, -7.0f})
        particles.push_back(MakeParticle(Vector3f(0, 0, z)));
    renderer.BuildQuads(particles, PerspectiveView(), out.data());
    // The order is read from the particle array, not from the vertices, since BuildQuads sorts it
    // in place.
    const float expected[4] = {-9.0f, -7.0f, -5.0f, -2.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], particles[(size_t)i].position.z);

    // 4 × 2 tiles, 40 % of the life left: frame 4, the first tile of the second row.
    renderer.SetRenderMode(kBillboard);
    renderer.SetUVAnimationXTile(4);
    renderer.SetUVAnimationYTile(2);
    ASSERT_EQ(8, renderer.GetNumUVFrames());
    // Frames count from the top row of the sheet while v grows upwards, so frame 0 starts at v =
    // 0.5 and frame 4 at v = 0.
    EXPECT_EQ(Rectf(0, 0, 0.25f, 0.5f), renderer.GetUVFrames()[4]);
    EXPECT_EQ(Rectf(0, 0.5f, 0.25f, 0.5f), renderer.GetUVFrames()[0]);
    particles.clear();
    Particle p = MakeParticle(Vector3f(0, 0, -10), Vector3f::zero, 1.0f);
    // startEnergy stays 1, so 0.6 of the life is spent: 0.6 × 8 = 4.8, cut to frame 4.
    p.energy = 0.4f;
    particles.push_back(p);
    renderer.BuildQuads(particles, PerspectiveView(), out.data());
    EXPECT_EQ(Vector2f(0, 0.5f), out[0].uv);
    EXPECT_EQ(Vector2f(0.25f, 0), out[2].uv);
    // 0.6 × 2 × 8 = 9.6 is cut to 9 and wraps to frame 1, whose lower left corner is (0.25, 0.5).
    renderer.SetUVAnimationCycles(2.0f); // frame 9 mod 8
    renderer.BuildQuads(particles, PerspectiveView(), out.data());
    EXPECT_EQ(Vector2f(0.25f, 0.5f), out[3].uv);
    // A tile count of 0 is raised to 1, which keeps at least one frame on the sheet.
    renderer.SetUVAnimationXTile(0);
    EXPECT_EQ(1, renderer.GetUVAnimationXTile());
}

TEST_F(ParticleRendererTests, StretchedAndPlaneModes)
{
    EllipsoidParticleEmitter& emitter = NewEmitter("ParticleRenderer");
    ParticleRenderer& renderer = Get<ParticleRenderer>(emitter);
    ParticleArray& particles = emitter.GetParticles();
    std::vector<LegacyParticleVertex> out(4);
    particles.push_back(MakeParticle(Vector3f(0, 0, -10), Vector3f(1, 0, 0)));

    // Backward: the tail 2 × size behind along the speed.
    renderer.SetRenderMode(kStretched);
    renderer.BuildQuads(particles, PerspectiveView(), out.data());
    EXPECT_FLOAT_EQ(0.0f, out[0].position.x);
    EXPECT_FLOAT_EQ(-2.0f, out[1].position.x);
    // Only the half width counts here; which side of the line vertex 0 falls on is left open.
    EXPECT_NEAR(0.5f, std::fabs(out[0].position.y), 1e-5f);
    // Forward, at rest: the fallback direction (1, 0) gives an upright quad of zero length.
    renderer.SetRenderMode(kStretchedForward);
    // A zero velocity has no direction to normalise, so this reaches the fallback.
    particles[0].velocity = Vector3f::zero;
    renderer.BuildQuads(particles, PerspectiveView(), out.data());
    EXPECT_FLOAT_EQ(0.0f, out[0].position.x);
    EXPECT_FLOAT_EQ(0.5f, out[0].position.y);
    // Horizontal: a square in the XZ plane around the particle.
    renderer.SetRenderMode(kHorizontalBillboard);
    renderer.BuildQuads(particles, PerspectiveView(), out.data());
    EXPECT_FLOAT_EQ(-0.5f, out[0].position.x);
    // The half size is added along z: −10 + 0.5 = −9.5, while y stays at the particle's height.
    EXPECT_FLOAT_EQ(-9.5f, out[0].position.z);
    EXPECT_FLOAT_EQ(0.0f, out[0].position.y);
    // Vertical with the camera looking straight down: every quad collapses to a line.
    renderer.SetRenderMode(kVerticalBillboard);
    LegacyParticleView down = PerspectiveView();
    // The forward vector has no horizontal part left to build the width from, but the upright half
    // size of 0.5 remains.
    down.forward = Vector3f(0, -1, 0);
    renderer.BuildQuads(particles, down, out.data());
    EXPECT_FLOAT_EQ(out[0].position.x, out[1].position.x);
    EXPECT_FLOAT_EQ(0.5f, out[0].position.y);
}

TEST_F(ParticleRendererTests, BoundsFollowTheCloudPaddedByTheGrownSize)
{
    EllipsoidParticleEmitter& emitter = NewEmitter("ParticleRenderer");
    ParticleRenderer& renderer = Get<ParticleRenderer>(emitter);
    TransformOf(emitter).SetPosition(Vector3f(10, 0, 0));
    emitter.GetParticles().push_back(MakeParticle(Vector3f(10, 1, 0)));
    // The particle was added by hand, so no update has put it into the bounds; the renderer takes
    // them from this info.
    emitter.GetPrivateInfo().bounds.Encapsulate(Vector3f(10, 1, 0));
    emitter.GetPrivateInfo().grownSizeLimit = 1.0f;
    renderer.UpdateRenderer();
    EXPECT_TRUE(renderer.GetVisible());
    AABB world;
    renderer.GetWorldAABB(world);
    EXPECT_EQ(Vector3f(10, 1, 0), world.GetCenter());
    // Half the diagonal of a quad of size 1, √2 / 2, which covers its corners at any rotation.
    EXPECT_FLOAT_EQ(0.70710677f, world.GetExtent().x);
    emitter.ClearParticles();
    renderer.UpdateRenderer();
    EXPECT_FALSE(renderer.GetVisible());
}
} // namespace
