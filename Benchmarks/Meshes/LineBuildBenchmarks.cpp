// The camera-facing strip of 10,000 points through Build3DLine beside a plain loop of the same
// formulas writing the same vertices.

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Math/Quaternion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
// Times Build3DLine against a hand-written loop over the same spiral of points. Both take their
// points, camera matrix and output array from LineFixture, and both write two vertices per point
// and gather bounds. The plain loop carries the current camera-space point and the last segment
// direction from one step to the next, so its points must be visited in order. Its widths and
// colours repeat those set in BM_LineBuildOrvex and have to change together with them.
const int kLinePoints = 10000;

struct LineFixture
{
    std::vector<Vector3f> points;
    std::vector<LineVertex> vertices;
    Matrix4x4f camera;
    // Each point yields a left and a right vertex, hence twice as many vertices as points.
    LineFixture()
        : points(kLinePoints)
        , vertices((size_t)kLinePoints * 2)
    {
        // A spiral in front of a camera turned a little and moved back.
        for (int i = 0; i < kLinePoints; ++i)
        {
            const float a = (float)i * 0.01f;
            points[(size_t)i] = Vector3f(std::cos(a) * 3.0f, std::sin(a) * 3.0f, 5.0f + (float)i * 0.001f);
        }
        // The quaternion is a turn of 0.2 radians about y, given as the sine and cosine of 0.1.
        // The scale of -1 flips z, so the points, at z 5 to 15, land at negative z in camera
        // space.
        camera.SetTRS(Vector3f(0.5f, -0.25f, -2.0f), Quaternionf(0.0f, 0.0998334f, 0.0f, 0.9950042f),
                      Vector3f(1.0f, 1.0f, -1.0f));
    }
};

void BM_LineBuildOrvex(benchmark::State& state)
{
    LineFixture f;
    LineParameters parameters;
    parameters.m_StartColor = ColorRGBA32(255, 0, 0, 255);
    parameters.m_EndColor = ColorRGBA32(0, 0, 255, 0);
    parameters.startWidth = 0.5f;
    parameters.endWidth = 0.1f;
    parameters.cameraMatrix = f.camera;
    for (auto _ : state)
    {
        MinMaxAABB bounds;
        parameters.vertexOutput = f.vertices.data();
        // The bounds are a new local on each pass, so the pointer has to be set again.
        parameters.boundsOutput = &bounds;
        Build3DLine(&parameters, f.points.data(), kLinePoints);
        benchmark::DoNotOptimize(f.vertices.data());
        benchmark::DoNotOptimize(bounds);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLinePoints);
}
BENCHMARK(BM_LineBuildOrvex)->Name("LineBuild/OrvexBuild3DLine")->Unit(benchmark::kMicrosecond);

inline unsigned char PlainLerp(float a, float b, float t)
{
    // Clamps to 0..1, then rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128. The comparison
    // is written so that a NaN fails it and becomes 0.
    float v = a * (1.0f - t) + b * t;
    v = v > 0.0f ? v : 0.0f;
    return v > 1.0f ? 255 : (unsigned char)(int)(v * 255.0f + 0.5f);
}

void BM_LineBuildPlain(benchmark::State& state)
{
    LineFixture f;
    const float* m = f.camera.GetPtr();
    // The colours, widths and count are known at run time only, as the builder's are: folded
    // constants would drop channels and multiplies that the builder must compute. The copies
    // never escape, so the vertex stores cannot alias them.
    float inputs[10] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.1f};
    benchmark::DoNotOptimize(inputs);
    const float start[4] = {inputs[0], inputs[1], inputs[2], inputs[3]};
    const float end[4] = {inputs[4], inputs[5], inputs[6], inputs[7]};
    const float startWidth = inputs[8], endWidth = inputs[9];
    const int count = (int)f.points.size();
    for (auto _ : state)
    {
        // Starting from opposite infinities lets the first point replace both corners.
        Vector3f low(INFINITY, INFINITY, INFINITY), high(-INFINITY, -INFINITY, -INFINITY);
        LineVertex* out = f.vertices.data();
        const Vector3f* p = f.points.data();
        // The matrix is column-major, with the translation in elements 12 to 14.
        auto toCamera = [m](const Vector3f& v)
        {
            return Vector3f(m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12],
                            m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13],
                            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14]);
        };
        Vector3f c = toCamera(p[0]), d(0, 0, 0);
        for (int i = 0; i < count; ++i)
        {
            Vector3f next = c;
            // The last point has no successor, so it keeps the direction of the segment before it.
            if (i < count - 1)
            {
                next = toCamera(p[i + 1]);
                d = Vector3f(c.x - next.x, c.y - next.y, c.z - next.z);
            }
            // The x and y of the cross product of view position and segment direction: a
            // screen-plane vector at right angles to the line as the camera sees it.
            float sx = c.y * d.z - c.z * d.y, sy = c.z * d.x - c.x * d.z;
            const float length = std::sqrt(sx * sx + sy * sy);
            // A repeated point or a segment pointing straight at the camera gives length zero. The
            // offset then stays zero and both vertices coincide, instead of dividing by zero.
            if (length != 0.0f)
            {
                sx /= length;
                sy /= length;
            }
            // Runs from exactly 0 to exactly 1, which needs at least two points.
            const float t = (float)i / (float)(count - 1);
            // Half the interpolated width, as each vertex moves to one side only: 0.25 at the
            // start, 0.05 at the end.
            const float h = ((1.0f - t) * startWidth + t * endWidth) * 0.5f;
            sx *= h;
            sy *= h;
            const ColorRGBA32 color(PlainLerp(start[0], end[0], t), PlainLerp(start[1], end[1], t),
                                    PlainLerp(start[2], end[2], t), PlainLerp(start[3], end[3], t));
            out[0] = LineVertex{Vector3f(c.x - sx, c.y - sy, c.z), color, t, 1.0f};
            out[1] = LineVertex{Vector3f(c.x + sx, c.y + sy, c.z), color, t, 0.0f};
            out += 2;
            // Bounds come from the untransformed points and ignore the line's width.
            const Vector3f& q = p[i];
            low = Vector3f(q.x < low.x ? q.x : low.x, q.y < low.y ? q.y : low.y, q.z < low.z ? q.z : low.z);
            high = Vector3f(q.x > high.x ? q.x : high.x, q.y > high.y ? q.y : high.y,
                            q.z > high.z ? q.z : high.z);
            // Reusing the transformed successor means each point goes through the matrix once.
            c = next;
        }
        benchmark::DoNotOptimize(f.vertices.data());
        benchmark::DoNotOptimize(low);
        benchmark::DoNotOptimize(high);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kLinePoints);
}
BENCHMARK(BM_LineBuildPlain)->Name("LineBuild/PlainLoop")->Unit(benchmark::kMicrosecond);
} // namespace
