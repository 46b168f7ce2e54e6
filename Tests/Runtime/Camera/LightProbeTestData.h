#pragma once

// A hand-built probe mesh over the corners of the unit tetrahedron (0,0,0), (1,0,0), (0,1,0),
// (0,0,1): cell 0 is the inner cell, cells 1 to 4 the outer cells over its four faces (cubic and
// quadratic forms alternating), whose polynomials have the root t = the point's distance outside
// the face along the face's outward normal. Hull rays point outwards from the centre.

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/LightProbes.h"

#include <algorithm>
#include <cmath>

namespace LightProbeTestData
{
// A renderer that only carries its light-probe cell.
class ProbeHintRenderer : public BaseRenderer
{
  public:
    ProbeHintRenderer()
        : BaseRenderer(kRendererIntermediate)
    {
    }
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    int GetMaterialCount() const override { return 0; }
    PPtr<Orvex::Material> GetMaterial(int) const override { return PPtr<Orvex::Material>(); }
    void UpdateTransformInfo() override {}
};

inline bool SameBytes(const dynamic_array<UInt8>& a, const dynamic_array<UInt8>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

inline Vector3f Corner(int i)
{
    static const Vector3f kCorners[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
                                         Vector3f(0, 0, 1)};
    return kCorners[i];
}

inline Tetrahedron InnerCell()
{
    Tetrahedron cell;
    const int indices[4] = {0, 1, 2, 3};
    // Across the face opposite corner k.
    const int neighbors[4] = {4, 3, 2, 1};
    for (int k = 0; k < 4; ++k)
    {
        cell.indices[k] = indices[k];
        cell.neighbors[k] = neighbors[k];
    }
    // (p - corner 3) to the weights of corners 0 to 2.
    const float rows[3][3] = {{-1, -1, -1}, {1, 0, 0}, {0, 1, 0}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            cell.matrix.Get(r, c) = rows[r][c];
    return cell;
}

// An outer cell over the hull triangle (a, b, c), whose (b - a) x (c - a) points inwards, with
// the given negative fourth index. t solves L(p) = (p - a) . N / (n . N) with n the outward unit
// normal: the cubic as (t - L)(t^2 + 1), the quadratic as 0 t^2 + 1 t - L.
inline Tetrahedron OuterCell(int a, int b, int c, int fourth, const int neighbors[3])
{
    Tetrahedron cell;
    cell.indices[0] = a;
    cell.indices[1] = b;
    cell.indices[2] = c;
    cell.indices[3] = fourth;
    for (int k = 0; k < 3; ++k)
        cell.neighbors[k] = neighbors[k];
    cell.neighbors[3] = 0;
    const Vector3f N = Cross(Corner(b) - Corner(a), Corner(c) - Corner(a));
    const Vector3f n = -N / Magnitude(N);
    const float scale = 1.0f / Dot(n, N);
    // L(p) = l . p + l3
    const Vector3f l = N * scale;
    const float l3 = -Dot(N, Corner(a)) * scale;
    if (fourth == -1)
    {
        for (int i = 0; i < 3; ++i)
        {
            cell.matrix.Get(0, i) = -l[i];
            cell.matrix.Get(2, i) = -l[i];
        }
        cell.matrix.Get(0, 3) = -l3;
        cell.matrix.Get(1, 3) = 1.0f;
        cell.matrix.Get(2, 3) = -l3;
    }
    else
    {
        for (int i = 0; i < 3; ++i)
            cell.matrix.Get(2, i) = -l[i];
        cell.matrix.Get(1, 3) = 1.0f;
        cell.matrix.Get(2, 3) = -l3;
    }
    return cell;
}

// Cells 0 to 4, hull rays, two probe sets and a one-entry tree map; baked probe i has every
// coefficient equal to i + 1.
inline void Fill(LightProbes& probes)
{
    LightProbes::LightProbeData data;
    dynamic_array<Tetrahedron> cells(kMemTempAlloc);
    cells.push_back(InnerCell());
    const int a[3] = {4, 3, 2}, b[3] = {4, 1, 3}, c[3] = {4, 2, 1}, d[3] = {3, 1, 2};
    cells.push_back(OuterCell(0, 1, 2, -1, a));
    cells.push_back(OuterCell(0, 3, 1, -2, b));
    cells.push_back(OuterCell(0, 2, 3, -1, c));
    cells.push_back(OuterCell(1, 3, 2, -2, d));
    data.m_Tetrahedralization.SetTetrahedra(cells.begin(), cells.end());
    const Vector3f centre(0.25f, 0.25f, 0.25f);
    Vector3f rays[4];
    for (int i = 0; i < 4; ++i)
    {
        rays[i] = Normalize(Corner(i) - centre);
        data.m_Positions.push_back(Corner(i));
    }
    data.m_Tetrahedralization.SetHullRays(rays, rays + 4);
    ProbeSetIndex first, second;
    first.m_Hash.hashData.bytes[0] = 1;
    first.m_Offset = 0;
    first.m_Size = 2;
    second.m_Hash.hashData.bytes[0] = 2;
    second.m_Offset = 2;
    second.m_Size = 2;
    data.m_ProbeSets.push_back(first);
    data.m_ProbeSets.push_back(second);
    Hash128 terrain;
    terrain.hashData.bytes[15] = 9;
    data.m_NonTetrahedralizedProbeSetIndexMap.push_unsorted(terrain, 1);
    probes.SetLightProbeData(data);
    SphericalHarmonicsL2 baked[4];
    for (int i = 0; i < 4; ++i)
        for (float& value : baked[i].sh)
            value = (float)(i + 1);
    probes.SetBakedCoefficients(baked, 4);
}
} // namespace LightProbeTestData
