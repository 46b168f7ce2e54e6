#pragma once

// Traces the opaque regions of a pixel window into closed paths on the window's corner grid
// (lower-left corner (0, 0), y up, one unit per pixel), simplifies them by least added area and
// tessellates them. Outer boundaries run counter-clockwise, holes clockwise; every removal only
// grows the covered region. One generator per window, on the calling thread.

#include "Runtime/BaseClasses/dynamic_bitset.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

#include <vector>

class SpriteMeshGenerator
{
  public:
    // Passed to the tessellator as they are (stride 32, position first).
    struct vertex
    {
        Vector2f p = Vector2f(0.0f, 0.0f);
        Vector2f n = Vector2f(0.0f, 0.0f);
        int s = 0;         // +1: dropping the vertex adds its triangle to the covered region
        float c = 0.0f;    // cost accumulated from neighbouring removals
        float cost = 0.0f; // removal cost, -1 when not removable
        float dist = 0.0f; // how far a convex removal pushes the two neighbours
    };

    // (w + 1) x (h + 1) corners; a set bit is a corner of at least one opaque pixel.
    struct mask
    {
        mask();
        void build(const ColorRGBA32* pixels, int pixelWidth, int pixelHeight, UInt8 alphaTolerance,
                   UInt32 extrude);
        bool test(int x, int y) const { return inside(x, y) && bits.test((size_t)(x + y * width)); }
        bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
        void set(int x, int y, bool value)
        {
            if (inside(x, y))
                bits.set((size_t)(x + y * width), value);
        }
        void toggle(int x, int y)
        {
            if (inside(x, y))
                set(x, y, !test(x, y));
        }

        int width = 0;
        int height = 0;
        dynamic_bitset bits;
    };

    struct path
    {
        std::vector<vertex> m_path;
        int m_w = 0;
        int m_h = 0;
        int m_sign = '+';
        float m_area = 0.0f;
        float m_min_x = 0.0f, m_min_y = 0.0f, m_max_x = 0.0f, m_max_y = 0.0f;
        std::vector<vertex> m_saved;
        std::vector<int> m_recost;

        void opt(float push);
        void fit(int a, int b, std::vector<int>& kept) const;
        void dec(int i);
        void inf(int i);
        void simplify(float amount);
        void cvx_cost(int i);
        void cve_cost(int i);
        int min_cost() const;
        bool select();
        bool self_intersect(const Vector2f& a, const Vector2f& b) const;
        void clip();
        void clip_edge(int side, float value);
        void bbox();

        int size() const { return (int)m_path.size(); }
        int wrap(int i) const { return ((i % size()) + size()) % size(); }
        vertex& at(int i) { return m_path[(size_t)wrap(i)]; }
        const vertex& at(int i) const { return m_path[(size_t)wrap(i)]; }
    };

    void MakeShape(const ColorRGBA32* pixels, int width, int height, float amount, UInt8 alphaTolerance,
                   bool holeDetection, UInt32 extrude, float push);
    // Triangles of the non-zero winding region; vertices welded within 1e-5 and snapped to whole units.
    void Decompose(std::vector<Vector2f>* vertices, std::vector<int>* indices) const;
    // A copy of the path with near-collinear vertices removed.
    path GetOptimizedPath(int index) const;
    // The union of the paths' boxes; false without paths.
    bool FindBounds(Rectf& bounds) const;

    const std::vector<path>& GetPaths() const { return m_paths; }

    bool contour(std::vector<vertex>& vertices, int& sign, float& area);
    void invmask(const std::vector<vertex>& vertices);
    bool trace(const Vector2f& current, const Vector2f& previous, Vector2f& next) const;
    float evaluateLOD(float area, int count) const;

  private:
    std::vector<path> m_paths;
    mask m_reference;
    mask m_working;
    size_t m_scan = 0; // every working bit before it is clear
};

// Removes, on the points given, every vertex within 1e-4 of the segment between its neighbours.
void ProcessVertices(std::vector<SpriteMeshGenerator::vertex>& vertices);
