// The canvas batcher: depths from overlapping rectangles, the batching order and runs, mesh
// splitting at 65536 vertices, the oversized-element error, and what the generated meshes hold.
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/UI/CanvasBatching.h"
#include "Tests/Runtime/UI/CanvasTestFixture.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using UI::UIInstruction;

// An instruction over rect with count vertices (all at the origin unless given).
UIInstruction Instruction(int material, int texture, int hierarchy, Rectf rect, int count,
                          const UI::UIVertex* vertices = nullptr)
{
    UIInstruction in;
    in.materialID = material;
    in.textureID = texture;
    in.hierarchyIndex = hierarchy;
    in.transform = Matrix4x4f::identity;
    in.canvasRect = rect;
    in.vertexCount = count;
    in.vertices = vertices;
    return in;
}

ColorSpace LinearSpace()
{
    return kLinearColorSpace;
}
ColorSpace GammaSpace()
{
    return kGammaColorSpace;
}

class CanvasBatchingTest : public CanvasGLTest
{
  protected:
    void TearDown() override
    {
        UI::DestroyBatchOutput(m_Outputs);
        SetActiveColorSpaceQuery(nullptr);
        CanvasGLTest::TearDown();
    }
    // Vertices of count quads at the origin, white.
    const UI::UIVertex* Vertices(int count)
    {
        m_Vertices.emplace_back((size_t)count);
        for (UI::UIVertex& v : m_Vertices.back())
            v.color = ColorRGBA32(255, 255, 255, 255);
        return m_Vertices.back().data();
    }
    std::vector<std::vector<UI::UIVertex>> m_Vertices;
    UI::BatchOutputs m_Outputs;
};

TEST_F(CanvasBatchingTest, RectanglesOverlapWhenTheyOnlyTouch)
{
    struct Case
    {
        Rectf a, b;
        bool overlap;
    };
    const Case cases[] = {
        {Rectf(0, 0, 10, 10), Rectf(5, 5, 10, 10), true},    // overlapping
        {Rectf(0, 0, 10, 10), Rectf(10, 0, 10, 10), true},   // touching on the right
        {Rectf(0, 0, 10, 10), Rectf(0, 10, 10, 10), true},   // touching on top
        {Rectf(0, 0, 10, 10), Rectf(10.5f, 0, 5, 5), false}, // apart in x
        {Rectf(0, 0, 10, 10), Rectf(0, -6, 5, 5), false},    // apart below
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.overlap, UI::CanvasRectsOverlap(c.a, c.b)) << c.b.x << ", " << c.b.y;
        EXPECT_EQ(c.overlap, UI::CanvasRectsOverlap(c.b, c.a)) << c.b.x << ", " << c.b.y;
    }
}

// A (texture 1), B (texture 2, over A) and C (texture 1, apart): depths 0, 1, 0, so A and C share
// the first run and B comes after them; invalid instructions are dropped.
TEST_F(CanvasBatchingTest, DepthsFollowOverlapAndDifferingTexturesAndTheRunsGroupEqualNeighbours)
{
    const UIInstruction in[] = {
        Instruction(7, 1, 0, Rectf(0, 0, 10, 10), 4, Vertices(4)),
        Instruction(7, 2, 1, Rectf(5, 5, 10, 10), 4, Vertices(4)),
        Instruction(7, 1, 2, Rectf(40, 40, 10, 10), 4, Vertices(4)),
        Instruction(0, 1, 3, Rectf(0, 0, 10, 10), 4, Vertices(4)), // no material
        Instruction(7, 1, 4, Rectf(0, 0, 10, 10), 0),              // no vertices
    };
    UI::DepthSortEntry entries[5];
    UI::PrepareDepthEntries(in, 5, entries);
    const int depths[5] = {0, 1, 0, -1, -1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(depths[i], entries[i].depth) << i;

    EXPECT_FALSE(UI::SortForBatching(in, 5, entries));
    UIInstruction sorted[5];
    ASSERT_EQ(3, UI::GatherForBatching(in, 5, entries, sorted));
    EXPECT_EQ(0, sorted[0].hierarchyIndex);
    EXPECT_EQ(2, sorted[1].hierarchyIndex);
    EXPECT_EQ(1, sorted[2].hierarchyIndex);
    dynamic_array<UI::BatchInstructions> runs(kMemTempAlloc);
    UI::PrepareBatches(sorted, sorted + 3, runs);
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ(2, runs[0].instructionCount);
    EXPECT_EQ(8, runs[0].vertexCount);
    EXPECT_EQ(1, runs[1].instructionCount);

    UI::CreateBatchOutput(in, 5, 1.0f, m_Outputs);
    ASSERT_EQ(1u, m_Outputs.size());
    Mesh* mesh = m_Outputs[0].mesh;
    ASSERT_NE(nullptr, mesh);
    EXPECT_STREQ("BatchedMesh", mesh->GetName());
    EXPECT_EQ(61, mesh->GetHideFlags());
    EXPECT_EQ(12u, mesh->GetVertexCount());
    EXPECT_EQ(159u, mesh->GetAvailableChannels());
    ASSERT_EQ(2, mesh->GetSubMeshCount());
    EXPECT_EQ(12u, mesh->GetSubMesh(0).indexCount);
    EXPECT_EQ(6u, mesh->GetSubMesh(1).indexCount);
    // Quads as (0, 1, 2), (2, 3, 0); the second run's from vertex 8 on.
    const UInt16* indices = mesh->GetSubMeshBuffer16(1);
    const UInt16 expected[6] = {8, 9, 10, 10, 11, 8};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(expected[i], indices[i]) << i;
}

// The batcher uses the store itself as the sorted sequence when the sort says it is already in
// order: that must hold only when gathering would copy every instruction in store order.
TEST_F(CanvasBatchingTest, TheStoreCountsAsSortedOnlyWhenGatheringWouldCopyItInOrder)
{
    const Rectf left(0, 0, 10, 10), middle(40, 0, 10, 10), right(80, 0, 10, 10);
    struct Case
    {
        const char* name;
        UIInstruction in[3];
        bool inOrder;
        std::vector<int> gathered; // hierarchy indices
    };
    const Case cases[] = {
        {"apart, one material and texture",
         {Instruction(7, 1, 0, left, 4, Vertices(4)), Instruction(7, 1, 1, middle, 4, Vertices(4)),
          Instruction(7, 1, 2, right, 4, Vertices(4))},
         true,
         {0, 1, 2}},
        {"the last undrawable",
         {Instruction(7, 1, 0, left, 4, Vertices(4)), Instruction(7, 1, 1, middle, 4, Vertices(4)),
          Instruction(7, 1, 2, right, 0)},
         false,
         {0, 1}},
        {"the first undrawable",
         {Instruction(0, 1, 0, left, 4, Vertices(4)), Instruction(7, 1, 1, middle, 4, Vertices(4)),
          Instruction(7, 1, 2, right, 4, Vertices(4))},
         false,
         {1, 2}},
        {"textures out of order",
         {Instruction(7, 2, 0, left, 4, Vertices(4)), Instruction(7, 1, 1, middle, 4, Vertices(4)),
          Instruction(7, 2, 2, right, 4, Vertices(4))},
         false,
         {1, 0, 2}},
        {"a later element over an earlier one",
         {Instruction(7, 2, 0, left, 4, Vertices(4)), Instruction(7, 1, 1, left, 4, Vertices(4)),
          Instruction(7, 1, 2, right, 4, Vertices(4))},
         false,
         {2, 0, 1}},
    };
    for (const Case& c : cases)
    {
        UI::DepthSortEntry entries[3];
        EXPECT_EQ(c.inOrder, UI::SortForBatching(c.in, 3, entries)) << c.name;
        UIInstruction sorted[3];
        const int count = UI::GatherForBatching(c.in, 3, entries, sorted);
        std::vector<int> gathered;
        for (int i = 0; i < count; ++i)
            gathered.push_back(sorted[i].hierarchyIndex);
        EXPECT_EQ(c.gathered, gathered) << c.name;
    }
}

// Compares the pass's depths with testing each earlier element in turn; returns how many are
// deeper than 1.
int ExpectDepthsOfTestingEveryEarlierElement(const std::vector<UIInstruction>& in, const char* name)
{
    std::vector<UI::DepthSortEntry> entries(in.size());
    UI::PrepareDepthEntries(in.data(), (int)in.size(), entries.data());
    std::vector<int> expected(in.size());
    int deeper = 0;
    for (size_t i = 0; i < in.size(); ++i)
    {
        if (in[i].materialID == 0 && !in[i].nestedCanvas)
        {
            expected[i] = -1;
            continue;
        }
        int depth = 0;
        for (size_t j = 0; j < i; ++j)
            if (expected[j] != -1 && UI::CanvasRectsOverlap(in[j].canvasRect, in[i].canvasRect))
                depth = std::max(
                    depth,
                    expected[j] +
                        (in[j].materialID != in[i].materialID || in[j].textureID != in[i].textureID ? 1 : 0));
        expected[i] = depth;
        deeper += depth > 1 ? 1 : 0;
    }
    for (size_t i = 0; i < in.size(); ++i)
    {
        EXPECT_EQ(expected[i], entries[i].depth) << name << ", element " << i;
        if (expected[i] != entries[i].depth)
            break;
    }
    return deeper;
}

// A store of thousands of elements (rows of small ones as a layout makes them, scattered ones,
// screen-wide ones, NaN and infinite edges, a nested canvas, undrawable ones): the pass that looks
// only where an element lies gives every element the depth of testing each earlier one in turn.
TEST_F(CanvasBatchingTest, DepthsOfALargeStoreAreThoseOfTestingEveryEarlierElement)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<UIInstruction> in;
    const UI::UIVertex* quad = Vertices(4);
    for (int i = 0; i < 3000; ++i)
    {
        Rectf rect;
        if (i < 1500)
            rect = Rectf((i % 97) * 4.0f, (i / 97) * 5.0f + unit(random) * 2.0f, 3.5f, 4.0f);
        else if (i % 211 == 0)
            rect = Rectf(-10.0f, unit(random) * 100.0f, 500.0f, 3.0f);
        else
            rect = Rectf(unit(random) * 400.0f, unit(random) * 100.0f, unit(random) * 12.0f, unit(random) * 12.0f);
        if (i % 509 == 0)
            rect.x = nan;
        if (i % 701 == 0)
            rect.height = nan;
        if (i % 307 == 5) // reaching to the far side, or lying all beyond it
            rect.width = inf;
        if (i % 401 == 9)
            rect.y = -inf;
        const bool drawable = i % 113 != 0;
        in.push_back(Instruction(drawable ? 1 + (int)(unit(random) * 2.0f) : 0, 1 + (int)(unit(random) * 2.0f), i,
                                 rect, 4, quad));
        in.back().nestedCanvas = i == 2222;
    }
    EXPECT_GT(ExpectDepthsOfTestingEveryEarlierElement(in, "mixed store"), 100); // overlaps enough to matter
}

// Stores that defeat the grid: inverted rectangles among small ones, an outlier far off that puts
// the rest in one cell, an extent overflowing to infinity, a pile on one spot.
TEST_F(CanvasBatchingTest, DepthsOfStoresThatDefeatTheGridAreThoseOfTestingEveryEarlierElement)
{
    struct Case
    {
        const char* name;
        Rectf (*rectOf)(int i, float u);
    };
    const Case cases[] = {
        {"inverted rectangles",
         [](int i, float u)
         {
             const auto tile = [](int t, float v)
             { return Rectf((t % 40) * 10.0f, (t / 40) * 10.0f + v, 12.0f, 12.0f); };
             // Inside the next tile or the one before, often across the grid's cell edges.
             if (i % 7 == 3)
                 return Rectf(tile(i + 1, 0.0f).x + 6.0f + u * 3.0f, tile(i + 1, 0.0f).y + 4.0f, -4.0f, 3.0f);
             if (i % 11 == 5)
                 return Rectf(tile(i - 1, 0.0f).x + 4.0f, tile(i - 1, 0.0f).y + 6.0f + u * 3.0f, 3.0f, -4.0f);
             return tile(i, 0.0f);
         }},
        {"an outlier far off",
         [](int i, float u) {
             return i == 17 ? Rectf(1e30f, 1e30f, 1.0f, 1.0f) : Rectf(u * 50.0f, (i % 50) * 1.0f, 3.0f, 3.0f);
         }},
        {"an extent overflowing",
         [](int i, float u)
         {
             return i == 3 ? Rectf(-3e38f, -3e38f, 1.0f, 1.0f)
                           : (i == 4 ? Rectf(3e38f, 3e38f, 1.0f, 1.0f)
                                     : Rectf(u * 60.0f, u * 60.0f, 4.0f, 4.0f));
         }},
        {"a pile on one spot", [](int i, float u)
         { return i % 3 == 0 ? Rectf(10.0f, 10.0f, 5.0f, 5.0f) : Rectf(u * 500.0f, u * 90.0f, 6.0f, 6.0f); }},
    };
    const UI::UIVertex* quad = Vertices(4);
    for (const Case& c : cases)
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<UIInstruction> in;
        for (int i = 0; i < 2000; ++i)
            in.push_back(
                Instruction(1 + (int)(unit(random) * 2.0f), 1, i, c.rectOf(i, unit(random)), 4, quad));
        EXPECT_GT(ExpectDepthsOfTestingEveryEarlierElement(in, c.name), 0) << c.name;
    }
}

// A translation moves the element's bounds exactly as moving their eight corners does, to the bit,
// whatever their signs and sizes: zero-sized boxes, signed zeros and a zero translation among them
// (a sheared transform beside them).
TEST_F(CanvasBatchingTest, ACanvasRectIsTheRangeOfTheBoundsMovedCorners)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-3000.0f, 3000.0f);
    const float zeros[] = {0.0f, -0.0f};
    const auto bits = [](float f)
    {
        UInt32 u;
        memcpy(&u, &f, sizeof u);
        return u;
    };
    for (int i = 0; i < 400; ++i)
    {
        MinMaxAABB bounds(Vector3f(coordinate(random), coordinate(random), coordinate(random)),
                          Vector3f(coordinate(random), coordinate(random), coordinate(random)));
        bounds.m_Max = max(bounds.m_Min, bounds.m_Max);
        Matrix4x4f transform = Matrix4x4f::identity;
        transform.SetTranslate(Vector3f(coordinate(random) * 0.37f, coordinate(random), 0.125f));
        if (i % 5 == 0)
            transform.Get(0, 1) = 0.5f;
        if (i % 7 == 1) // a point at signed zeros, unmoved
        {
            bounds.m_Min = Vector3f(zeros[i % 2], zeros[(i / 2) % 2], zeros[(i / 4) % 2]);
            bounds.m_Max = Vector3f(zeros[(i / 8) % 2], zeros[(i / 16) % 2], zeros[(i / 32) % 2]);
            transform.SetTranslate(Vector3f(zeros[(i / 3) % 2], zeros[(i / 5) % 2], 0.0f));
        }
        if (i % 11 == 2) // zero-sized on x
            bounds.m_Max.x = bounds.m_Min.x;
        AABB box;
        box.FromMinMaxAABB(bounds);
        AABB moved;
        TransformAABBSlow(box, transform, moved);
        const Vector3f lo = moved.GetCenter() - moved.GetExtent(), hi = moved.GetCenter() + moved.GetExtent();
        const Rectf rect = UI::TransformedCanvasRect(bounds, transform);
        EXPECT_EQ(bits(lo.x), bits(rect.x)) << i;
        EXPECT_EQ(bits(lo.y), bits(rect.y)) << i;
        EXPECT_EQ(bits(hi.x - lo.x), bits(rect.width)) << i;
        EXPECT_EQ(bits(hi.y - lo.y), bits(rect.height)) << i;
    }
}

// A nested canvas's placeholder has no material: it always sits above what it overlaps.
TEST_F(CanvasBatchingTest, ANestedCanvasPlaceholderSitsAboveWhatItOverlapsAndIsARunOfItsOwn)
{
    UIInstruction placeholder = Instruction(0, 0, 1, Rectf(5, 5, 10, 10), 0);
    placeholder.nestedCanvas = true;
    const UIInstruction in[] = {Instruction(7, 0, 0, Rectf(0, 0, 10, 10), 4, Vertices(4)), placeholder,
                                Instruction(7, 0, 2, Rectf(0, 0, 10, 10), 4, Vertices(4))};
    UI::DepthSortEntry entries[3];
    UI::PrepareDepthEntries(in, 3, entries);
    EXPECT_EQ(0, entries[0].depth);
    EXPECT_EQ(1, entries[1].depth);
    EXPECT_EQ(2, entries[2].depth);
    UI::CreateBatchOutput(in, 3, 1.0f, m_Outputs);
    const UI::BatchOutput& output = m_Outputs[0];
    ASSERT_EQ(3u, output.nestedCanvas.size());
    EXPECT_EQ(0, output.nestedCanvas[0]);
    EXPECT_EQ(1, output.nestedCanvas[1]);
    EXPECT_EQ(0, output.materials[1].GetInstanceID());
    EXPECT_EQ(7, output.materials[2].GetInstanceID());
}

// 65535 vertices fit one mesh; runs of 40000 and 30000 split into two; one element of 70000 logs
// once and stays empty, while the nested canvas after it keeps its slot.
TEST_F(CanvasBatchingTest, MeshesSplitAt65536VerticesAndAnOversizedElementLogsOnceAndDrawsNothing)
{
    {
        const UIInstruction in[] = {Instruction(7, 0, 0, Rectf(0, 0, 1, 1), 65532, Vertices(65532))};
        UI::CreateBatchOutput(in, 1, 1.0f, m_Outputs);
        ASSERT_EQ(1u, m_Outputs.size());
        EXPECT_EQ(65532u, m_Outputs[0].mesh->GetVertexCount());
    }
    {
        const UIInstruction in[] = {Instruction(7, 0, 0, Rectf(0, 0, 1, 1), 40000, Vertices(40000)),
                                    Instruction(8, 0, 1, Rectf(0, 0, 1, 1), 30000, Vertices(30000))};
        UI::CreateBatchOutput(in, 2, 1.0f, m_Outputs);
        ASSERT_EQ(2u, m_Outputs.size());
        EXPECT_EQ(40000u, m_Outputs[0].mesh->GetVertexCount());
        EXPECT_EQ(30000u, m_Outputs[1].mesh->GetVertexCount());
        EXPECT_EQ(8, m_Outputs[1].materials[0].GetInstanceID());
    }
    CaptureErrors();
    // Over the element, so after it.
    UIInstruction placeholder = Instruction(0, 0, 1, Rectf(0, 0, 1, 1), 0);
    placeholder.nestedCanvas = true;
    const UIInstruction in[] = {Instruction(7, 0, 0, Rectf(0, 0, 1, 1), 70000, Vertices(70000)), placeholder};
    UI::CreateBatchOutput(in, 2, 1.0f, m_Outputs);
    ASSERT_EQ(1u, s_Errors.size());
    EXPECT_NE(std::string::npos,
              s_Errors[0].find("Canvas element contains more than 65535 vertices. This is not supported"));
    // Entry 0 holds no runs, entry 1 the element alone with its mesh empty, entry 2 the nested
    // canvas's slot (the total stays past the limit after the restart).
    ASSERT_EQ(3u, m_Outputs.size());
    EXPECT_TRUE(m_Outputs[0].materials.empty());
    const UI::BatchOutput& big = m_Outputs[1];
    EXPECT_EQ(0u, big.mesh->GetVertexCount());
    EXPECT_EQ(0, big.mesh->GetSubMeshCount());
    ASSERT_EQ(1u, big.materials.size());
    EXPECT_EQ(7, big.materials[0].GetInstanceID());
    ASSERT_EQ(1u, m_Outputs[2].nestedCanvas.size());
    EXPECT_EQ(1, m_Outputs[2].nestedCanvas[0]);
}

// Colour bytes: r, g, b times the instruction colour (both linearised in linear space), alpha
// times the colour's, the canvas's and the inherited alpha, never linearised.
TEST_F(CanvasBatchingTest, VertexColoursMultiplyInTheActiveColourSpaceAndAlphaNeverConverts)
{
    struct Case
    {
        bool linear;
        UInt8 byte;   // every channel of the vertex colour
        float colour; // every channel of the instruction colour
        float canvasAlpha;
        float inheritedAlpha;
        UInt8 rgb, alpha;
    };
    const Case cases[] = {
        {true, 128, 1.0f, 1.0f, 1.0f, 55, 128},   // linearised, alpha passed through
        {false, 128, 1.0f, 1.0f, 1.0f, 128, 128}, // gamma: unchanged
        {false, 255, 0.5f, 0.5f, 0.5f, 128, 32},  // alpha 0.5 x 0.5 x 0.5
        {false, 255, 1.0f, 1.0f, 0.25f, 255, 64}, // two groups of 0.5
        {false, 255, 2.0f, 1.0f, 1.0f, 255, 255}, // products clamped to 1
        {false, 255, 1.0f, 1.5f, 1.0f, 255, 255}, // a canvas alpha above 1 counts as 1, never wraps
    };
    for (const Case& c : cases)
    {
        SetActiveColorSpaceQuery(c.linear ? LinearSpace : GammaSpace);
        std::vector<UI::UIVertex> quad = Quad(0, 0, 1, 1, ColorRGBA32(c.byte, c.byte, c.byte, c.byte));
        UIInstruction in = Instruction(7, 0, 0, Rectf(0, 0, 1, 1), 4, quad.data());
        in.color = ColorRGBAf(c.colour, c.colour, c.colour, c.colour > 1.0f ? 1.0f : c.colour);
        in.inheritedAlpha = c.inheritedAlpha;
        UI::CreateBatchOutput(&in, 1, c.canvasAlpha, m_Outputs);
        ColorRGBA32 out[4];
        m_Outputs[0].mesh->ExtractColorArray(out);
        EXPECT_EQ(c.rgb, out[0].r) << (int)c.byte << " " << c.colour;
        EXPECT_EQ(c.rgb, out[0].b) << (int)c.byte << " " << c.colour;
        EXPECT_EQ(c.alpha, out[0].a) << (int)c.byte << " " << c.colour;
    }
}

// Positions go through the instruction's transform; a run's texture becomes its "_MainTex" only
// while the texture lives.
TEST_F(CanvasBatchingTest, PositionsAreTransformedAndOnlyALiveTextureGetsAPropertyBlock)
{
    Texture2D& texture = NewTexture(2, 2, ColorRGBA32(0, 200, 0, 255));
    std::vector<UI::UIVertex> quad = Quad(0, 0, 10, 10, ColorRGBA32(255, 255, 255, 255));
    UIInstruction in = Instruction(7, texture.GetInstanceID(), 0, Rectf(0, 0, 10, 10), 4, quad.data());
    in.transform.SetTranslate(Vector3f(5, 6, 7));
    UI::CreateBatchOutput(&in, 1, 1.0f, m_Outputs);
    Vector3f positions[4];
    m_Outputs[0].mesh->ExtractVertexArray(positions);
    EXPECT_EQ(Vector3f(5, 16, 7), positions[1]);
    const AABB bounds = m_Outputs[0].GetMeshBounds();
    EXPECT_EQ(Vector3f(10, 11, 7), bounds.GetCenter());
    ASSERT_NE(nullptr, m_Outputs[0].propertyBlocks[0]);
    Glintwork::FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    EXPECT_EQ(texture.GetTextureID(), m_Outputs[0].propertyBlocks[0]->FindTexture(mainTex));

    DestroySingleObject(&texture);
    UI::CreateBatchOutput(&in, 1, 1.0f, m_Outputs);
    ASSERT_EQ(1u, m_Outputs[0].propertyBlocks.size());
    EXPECT_EQ(nullptr, m_Outputs[0].propertyBlocks[0]);
}

// Six vertices are one quad and two left over: only the whole quad is indexed.
TEST_F(CanvasBatchingTest, OnlyWholeQuadsAreIndexed)
{
    const UIInstruction in[] = {Instruction(7, 0, 0, Rectf(0, 0, 1, 1), 6, Vertices(6)),
                                Instruction(7, 0, 1, Rectf(0, 0, 1, 1), 4, Vertices(4))};
    UI::CreateBatchOutput(in, 2, 1.0f, m_Outputs);
    Mesh& mesh = *m_Outputs[0].mesh;
    ASSERT_EQ(1, mesh.GetSubMeshCount());
    ASSERT_EQ(12u, mesh.GetSubMesh(0).indexCount);
    // The second element's quad starts at its own first vertex, 6.
    EXPECT_EQ(6, mesh.GetSubMeshBuffer16(0)[6]);
    EXPECT_EQ(9, mesh.GetSubMeshBuffer16(0)[10]);
}

// An empty store, or a canvas alpha of 0, leaves entry 0 with a fresh empty mesh and no slots;
// entries of an earlier, larger build keep no mesh.
TEST_F(CanvasBatchingTest, AnEmptyBuildKeepsEntryZeroWithAnEmptyMeshAndLaterEntriesWithout)
{
    const UIInstruction in[] = {Instruction(7, 0, 0, Rectf(0, 0, 1, 1), 40000, Vertices(40000)),
                                Instruction(8, 0, 1, Rectf(0, 0, 1, 1), 30000, Vertices(30000))};
    UI::CreateBatchOutput(in, 2, 1.0f, m_Outputs);
    const int oldMesh = m_Outputs[0].mesh->GetInstanceID();
    UI::CreateBatchOutput(in, 0, 0.0f, m_Outputs);
    ASSERT_EQ(2u, m_Outputs.size());
    ASSERT_NE(nullptr, m_Outputs[0].mesh);
    EXPECT_NE(oldMesh, m_Outputs[0].mesh->GetInstanceID());
    EXPECT_EQ(0u, m_Outputs[0].mesh->GetVertexCount());
    EXPECT_TRUE(m_Outputs[0].materials.empty());
    EXPECT_EQ(nullptr, m_Outputs[1].mesh);
    EXPECT_EQ(nullptr, Object::IDToPointer(oldMesh));
}
} // namespace
