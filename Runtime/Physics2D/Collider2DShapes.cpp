/*
 * Builds the Box2D shapes of the box, circle, edge and polygon colliders. Each CreateInternal gets
 * the body and matrix from the base class, transforms its own points into the body's frame, checks
 * them and passes the shapes to FinalizeCreate. Geometry that fails the checks leaves the collider
 * without fixtures and with a nonzero error state. Setters store the new value and go through
 * RecreateCollider, while the reset methods mostly fill in fields, SmartReset fitting them to the
 * object's bounds.
 */
#include "Runtime/Physics2D/Collider2DShapes.h"

#include "External/Tess/tesselator.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Misc/GameObjectBounds.h"
#include "Runtime/Serialize/AllowNameConversion.h"

#include <box2d/b2_body.h>
#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
const int kShapeVectorFlags = 0x200000;
const float kMinimumBoxSide = 1e-4f;
const float kMinimumRadius = 1e-4f;
const float kMaximumRadius = 1e6f;
// A squared length, compared with b2DistanceSquared: points within about 0.0071 units count as
// one.
const float kEdgeWeldSquared = 5.0249997e-5f;

float ClampRadius(float radius)
{
    // Written as a negated test so that NaN also ends at the minimum. A radius of -3 becomes
    // 0.0001 and infinity becomes 1000000.
    if (!(radius >= kMinimumRadius))
        return kMinimumRadius;
    return std::min(radius, kMaximumRadius);
}

b2Vec2 TransformPoint2D(const Matrix4x4f& m, float x, float y)
{
    // Takes the point at z 0 and drops the resulting z, so a tilted collider is flattened: turned
    // 60 degrees about Y, its width halves.
    return b2Vec2(m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 3), m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 3));
}

float Cross(const b2Vec2& a, const b2Vec2& b)
{
    // Positive when b lies counterclockwise of a.
    return a.x * b.y - a.y * b.x;
}

// An offset with a non-finite component goes back to the origin.
Vector2f FiniteOrZero(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) ? v : Vector2f(0.0f, 0.0f);
}
} // namespace

// Tells whether b2PolygonShape::Set can take the points, as Box2D asserts on degenerate ones. It
// welds close points, wraps a convex hull around the rest and checks the hull's edges and area.
// The caller's points are not changed, so Set still receives the full list.
bool ValidatePolygonShape(const b2Vec2* points, int count)
{
    if (count < 3 || count > b2_maxPolygonVertices)
        return false;
    b2Vec2 welded[b2_maxPolygonVertices];
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        // The limit is 0.05 squared. A box 0.04 wide and 1 high keeps only one corner at each end,
        // leaves two points and is refused.
        bool unique = true;
        for (int j = 0; j < kept && unique; ++j)
            unique = b2DistanceSquared(points[i], welded[j]) >= 0.0025f;
        if (unique)
            welded[kept++] = points[i];
    }
    if (kept < 3)
        return false;
    // The rightmost point, the lower one on a tie, is sure to be a hull corner.
    int start = 0;
    for (int i = 1; i < kept; ++i)
        if (welded[i].x > welded[start].x || (welded[i].x == welded[start].x && welded[i].y < welded[start].y))
            start = i;
    int hull[b2_maxPolygonVertices];
    int hullCount = 0;
    int current = start;
    for (;;)
    {
        // Ends a walk that never gets back to its start, and keeps the write inside the array.
        if (hullCount >= b2_maxPolygonVertices)
            return false;
        hull[hullCount++] = current;
        int next = 0;
        for (int j = 1; j < kept; ++j)
        {
            if (next == current)
            {
                next = j;
                continue;
            }
            const b2Vec2 r = welded[next] - welded[current];
            const b2Vec2 v = welded[j] - welded[current];
            const float c = Cross(r, v);
            // A negative cross product means j lies clockwise of the candidate, so j takes over
            // and the hull runs counterclockwise. Of points on one line the farthest wins, which
            // drops those in the middle of a side.
            if (c < 0.0f || (c == 0.0f && v.LengthSquared() > r.LengthSquared()))
                next = j;
        }
        current = next;
        if (next == start)
            break;
    }
    // Points all on one line give a hull of two.
    if (hullCount < 3)
        return false;
    float area = 0.0f;
    for (int i = 0; i < hullCount; ++i)
    {
        const b2Vec2& a = welded[hull[i]];
        const b2Vec2& b = welded[hull[(i + 1) % hullCount]];
        if ((b - a).LengthSquared() <= FLT_EPSILON * FLT_EPSILON)
            return false;
        // Sums the signed triangles to the origin. The unit square from (0, 0) adds 0, 0.5, 0.5
        // and 0, an area of 1.
        area += 0.5f * Cross(a, b);
    }
    // Overflowed or NaN coordinates show up in the area and are refused here.
    return std::isfinite(area) && area > FLT_EPSILON;
}

template <class TransferFunction> void Collider2D::TransferOldCenter(TransferFunction& transfer)
{
    if (!transfer.IsVersionSmallerOrEqual(1))
        return;
    Vector2f center = m_Offset;
    transfer.Transfer(center, "m_Center");
    m_Offset = FiniteOrZero(center);
}

ORVEX_IMPLEMENT_OBJECT_CLASS(BoxCollider2D, "BoxCollider2D", true)
ORVEX_IMPLEMENT_OBJECT_CLASS(CircleCollider2D, "CircleCollider2D", true)
ORVEX_IMPLEMENT_OBJECT_CLASS(EdgeCollider2D, "EdgeCollider2D", true)
ORVEX_IMPLEMENT_OBJECT_CLASS(PolygonCollider2D, "PolygonCollider2D", true)

void RegisterClass_BoxCollider2D()
{
    RegisterInitializeClassCallback(BoxCollider2D::GetClassIDStatic(), BoxCollider2D::RegisterClass, nullptr, nullptr,
                                    nullptr);
}

void RegisterClass_CircleCollider2D()
{
    RegisterInitializeClassCallback(CircleCollider2D::GetClassIDStatic(), CircleCollider2D::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

void RegisterClass_EdgeCollider2D()
{
    RegisterInitializeClassCallback(EdgeCollider2D::GetClassIDStatic(), EdgeCollider2D::RegisterClass, nullptr,
                                    nullptr, nullptr);
}

void RegisterClass_PolygonCollider2D()
{
    // The only class of the four with an initialize callback, which registers its field's name
    // conversion.
    RegisterInitializeClassCallback(PolygonCollider2D::GetClassIDStatic(), PolygonCollider2D::RegisterClass,
                                    PolygonCollider2D::InitializeClass, nullptr, nullptr);
}

// The size is zero until Reset or loading fills it, and a zero size builds no fixture.
BoxCollider2D::BoxCollider2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Size(0.0f, 0.0f)
{
}

BoxCollider2D::~BoxCollider2D() {}

template <class TransferFunction> void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Set ahead of TransferOldCenter, which asks for the version of the data.
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size", kShapeVectorFlags);
    TransferOldCenter(transfer);
}

ORVEX_IMPLEMENT_PHYSICS_TRANSFER(BoxCollider2D)

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // One bad side resets both. A zero side passes here and is refused by ValidatePolygonShape at
    // build time.
    if (!std::isfinite(m_Size.x) || !std::isfinite(m_Size.y))
        m_Size = Vector2f(1.0f, 1.0f);
}

void BoxCollider2D::Reset()
{
    Super::Reset();
    m_Size = Vector2f(1.0f, 1.0f);
}

void BoxCollider2D::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), &bounds))
    {
        // Extents are half sizes, hence the doubling. Without bounds the size and offset are left
        // alone.
        m_Size = Vector2f(bounds.GetExtent().x * 2.0f, bounds.GetExtent().y * 2.0f);
        SetOffsetField(Vector2f(bounds.GetCenter().x, bounds.GetCenter().y));
    }
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    if (CompareApproximately(size, m_Size))
        return;
    // Raises each side to the minimum, so (-2, 3) is stored as (0.0001, 3).
    m_Size = Vector2f(std::max(size.x, kMinimumBoxSide), std::max(size.y, kMinimumBoxSide));
    RecreateCollider(true, nullptr);
}

void BoxCollider2D::CreateInternal(Rigidbody2D* ignore)
{
    if (!IsActiveGameObject())
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    CalculateColliderTransformation(&body, matrix, ignore);
    const Vector2f o = GetOffset();
    const float hx = m_Size.x * 0.5f;
    const float hy = m_Size.y * 0.5f;
    // Each corner goes through the matrix by itself, so rotation, scale and skew end up in the
    // vertices. Size (2, 1) with offset (1, 0) spans x 0 to 2 and y -0.5 to 0.5 before that.
    const b2Vec2 corners[4] = {TransformPoint2D(matrix, o.x - hx, o.y - hy), TransformPoint2D(matrix, o.x + hx, o.y - hy),
                               TransformPoint2D(matrix, o.x + hx, o.y + hy), TransformPoint2D(matrix, o.x - hx, o.y + hy)};
    if (!ValidatePolygonShape(corners, 4))
    {
        // Returning before FinalizeCreate leaves the collider without fixtures; the next Cleanup
        // clears the state.
        m_ErrorState = 1;
        return;
    }
    b2PolygonShape shape;
    shape.m_radius = b2_polygonRadius;
    shape.Set(corners, 4);
    b2FixtureDef def;
    def.shape = &shape;
    FinalizeCreate(matrix, def, body, nullptr);
}

CircleCollider2D::CircleCollider2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_Radius(0.5f)
{
}

CircleCollider2D::~CircleCollider2D() {}

template <class TransferFunction> void CircleCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius");
    TransferOldCenter(transfer);
}

ORVEX_IMPLEMENT_PHYSICS_TRANSFER(CircleCollider2D)

void CircleCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    m_Radius = ClampRadius(m_Radius);
}

void CircleCollider2D::Reset()
{
    Super::Reset();
    m_Radius = 0.5f;
}

void CircleCollider2D::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && CalculateLocalAABB(GetGameObject(), &bounds))
    {
        // The larger half extent is used, so bounds with extents 1 and 0.5 give radius 1.
        m_Radius = ClampRadius(std::max(bounds.GetExtent().x, bounds.GetExtent().y));
        SetOffsetField(Vector2f(bounds.GetCenter().x, bounds.GetCenter().y));
    }
}

void CircleCollider2D::SetRadius(float radius)
{
    if (std::fabs(radius - m_Radius) <= 1e-6f)
        return;
    m_Radius = ClampRadius(radius);
    // Without fixtures the radius is only stored and the next build picks it up.
    if (GetShapeCount() > 0)
        RecreateCollider(true, nullptr);
}

void CircleCollider2D::CreateInternal(Rigidbody2D* ignore)
{
    if (!IsActiveGameObject())
        return;
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    CalculateColliderTransformation(&body, matrix, ignore);
    const Vector2f o = GetOffset();
    const Vector3f scale = GetGameObject().QueryComponentTransform()->GetWorldScaleLossy();
    b2CircleShape shape;
    shape.m_p = TransformPoint2D(matrix, o.x, o.y);
    // A circle can't become an ellipse, so the larger absolute scale counts: radius 0.5 at scale
    // (2, -3) gives 1.5. Clamping after scaling keeps the radius valid, so no error state is
    // needed.
    shape.m_radius = ClampRadius(m_Radius * std::max(std::fabs(scale.x), std::fabs(scale.y)));
    b2FixtureDef def;
    def.shape = &shape;
    FinalizeCreate(matrix, def, body, nullptr);
}

EdgeCollider2D::EdgeCollider2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
}

EdgeCollider2D::~EdgeCollider2D() {}

template <class TransferFunction> void EdgeCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Points, "m_Points");
}

ORVEX_IMPLEMENT_PHYSICS_TRANSFER(EdgeCollider2D)

void EdgeCollider2D::Reset()
{
    Super::Reset();
    m_Points.assign({Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f)});
}

void EdgeCollider2D::SmartReset()
{
    Super::SmartReset();
    AABB bounds;
    if (GetGameObjectPtr() == nullptr || !CalculateLocalAABB(GetGameObject(), &bounds))
        return;
    const Vector3f& c = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    // Bounds with next to no width would give points that weld together, so the default unit
    // segment is used instead.
    if (e.x < kEdgeWeldSquared)
    {
        m_Points.assign({Vector2f(-0.5f, 0.0f), Vector2f(0.5f, 0.0f)});
        return;
    }
    // A level line through the centre of the bounds over their full width.
    m_Points.assign({Vector2f(c.x - e.x, c.y), Vector2f(c.x + e.x, c.y)});
    RecreateCollider(true, nullptr);
}

bool EdgeCollider2D::SetPoints(const Vector2f* points, size_t count)
{
    // Refused input leaves the old points in place. True means that the points were stored, not
    // that a fixture came of them.
    if (points == nullptr || count < 2)
        return false;
    m_Points.assign(points, points + count);
    RecreateCollider(true, nullptr);
    return true;
}

// Writes the points in the body's frame and returns how many were kept; out needs room for all of
// m_Points.
int EdgeCollider2D::TransformPoints(const Matrix4x4f& matrix, b2Vec2* out) const
{
    const Vector2f o = GetOffset();
    int kept = 0;
    for (const Vector2f& p : m_Points)
    {
        const b2Vec2 q = TransformPoint2D(matrix, p.x + o.x, p.y + o.y);
        // Compares with the last kept point only, so a line may return to where it began. Of x 0,
        // 0.005 and 0.01 the second is dropped and the third kept, being 0.01 from the first.
        if (kept > 0 && b2DistanceSquared(q, out[kept - 1]) <= kEdgeWeldSquared)
            continue;
        out[kept++] = q;
    }
    return kept;
}

void EdgeCollider2D::CreateInternal(Rigidbody2D* ignore)
{
    if (!IsActiveGameObject())
        return;
    if (m_Points.size() <= 1)
    {
        m_ErrorState = 1;
        return;
    }
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    CalculateColliderTransformation(&body, matrix, ignore);
    std::vector<b2Vec2> points(m_Points.size());
    const int count = TransformPoints(matrix, points.data());
    bool valid = count >= 2;
    // A NaN coordinate slips through the welding because its distance compares false, so it is
    // caught here. The loop starts at 1, which is why point 0 is tested separately below.
    for (int i = 1; i < count && valid; ++i)
        valid = std::isfinite(points[i].x) && std::isfinite(points[i].y) &&
                b2DistanceSquared(points[i - 1], points[i]) >= kEdgeWeldSquared;
    if (!valid || !std::isfinite(points[0].x) || !std::isfinite(points[0].y))
    {
        m_ErrorState = 1;
        return;
    }
    // An open chain: the ghost vertices continue the end segments straight on.
    const b2Vec2 before = points[0] + (points[0] - points[1]);
    // For points (0, 0) and (1, 0) the ghosts are (-1, 0) and (2, 0). They smooth collisions at
    // the ends without being solid themselves.
    const b2Vec2 after = points[count - 1] + (points[count - 1] - points[count - 2]);
    b2ChainShape chain;
    chain.CreateChain(points.data(), count, before, after);
    chain.m_radius = b2_polygonRadius;
    // The chain is one shape, so an edge collider has a single fixture however many points it has.
    const std::vector<b2Shape*> shapes(1, &chain);
    b2FixtureDef def;
    FinalizeCreate(matrix, def, body, &shapes);
}

PolygonCollider2D::PolygonCollider2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
{
    m_Poly.SetPathCount(0);
}

PolygonCollider2D::~PolygonCollider2D() {}

void PolygonCollider2D::InitializeClass()
{
    // Lets data that holds the paths under the name m_Poly load into the field that Transfer calls
    // m_Points.
    RegisterAllowNameConversion("PolygonCollider2D", "m_Poly", "m_Points");
}

template <class TransferFunction> void PolygonCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Poly, "m_Points");
}

ORVEX_IMPLEMENT_PHYSICS_TRANSFER(PolygonCollider2D)

void PolygonCollider2D::Reset()
{
    Super::Reset();
    CreatePrimitive(5, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
}

void PolygonCollider2D::SmartReset()
{
    Super::SmartReset();
    // A sprite's outline when it yields a path, else a pentagon fitted to the bounds.
    if (GetGameObjectPtr() != nullptr)
        if (SpriteRenderer* renderer = GetGameObject().QueryComponent<SpriteRenderer>())
            if (Sprite* sprite = renderer->GetSprite())
            {
                // Once the sprite yields a path the bounds are not consulted.
                m_Poly.GenerateFrom(sprite, Vector2f(0.0f, 0.0f), 0.25f, 200, true);
                if (m_Poly.GetPathCount() > 0)
                    return;
            }
    AABB bounds;
    if (GetGameObjectPtr() == nullptr || !CalculateLocalAABB(GetGameObject(), &bounds))
    {
        CreatePrimitive(5, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f), false);
        return;
    }
    const Vector3f& e = bounds.GetExtent();
    float radius = std::max(e.x, e.y);
    // The negated test also replaces a NaN radius.
    if (!(radius > 0.0f))
        radius = 1.0f;
    CreatePrimitive(5, Vector2f(radius, radius), Vector2f(bounds.GetCenter().x, bounds.GetCenter().y), false);
}

void PolygonCollider2D::CreatePrimitive(int sides, Vector2f scale, Vector2f offset, bool rebuild)
{
    // Too few sides leave the present paths untouched.
    if (sides < 3)
        return;
    Polygon2D::TPath vertices;
    const float step = 6.2831855f / (float)sides;
    float angle = 0.0f;
    for (int i = 0; i < sides; ++i)
    {
        // Sine for x and cosine for y start at the top and go clockwise: an unscaled pentagon
        // begins (0, 1), (0.951, 0.309).
        vertices.push_back(Vector2f(std::sin(angle) * scale.x + offset.x, std::cos(angle) * scale.y + offset.y));
        angle += step;
    }
    // Replaces all earlier paths, holes included, with this one.
    m_Poly.SetPathCount(1);
    m_Poly.SetPath(0, vertices);
    if (rebuild)
        RecreateCollider(true, nullptr);
}

int PolygonCollider2D::TransformPoints(const Polygon2D::TPath& path, const Matrix4x4f& matrix, const Vector2f& offset,
                                       b2Vec2* out)
{
    int kept = 0;
    for (const Vector2f& p : path)
    {
        const Vector3f q = matrix.MultiplyPoint3(Vector3f(p.x + offset.x, p.y + offset.y, 0.0f));
        // One non-finite point, or one more than 1000000 units from the frame's origin, voids the
        // whole path.
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || SqrMagnitude(q) > 1e12f)
            return 0;
        const b2Vec2 point(q.x, q.y);
        // The limit is 0.005 squared, measured from the last kept point; first and last are not
        // compared.
        if (kept > 0 && b2DistanceSquared(point, out[kept - 1]) <= 2.5e-5f)
            continue;
        out[kept++] = point;
    }
    return kept;
}

// Fills shapes with convex pieces, since a Box2D polygon must be convex and has a vertex limit.
// All paths go into one tessellation so that they can cut each other.
void PolygonCollider2D::ExtractConvexShapes(std::vector<b2PolygonShape>& shapes, const Matrix4x4f& matrix)
{
    shapes.clear();
    TESStesselator* tess = tessNewTess(nullptr);
    bool added = false;
    for (int i = 0; i < m_Poly.GetPathCount(); ++i)
    {
        const Polygon2D::TPath& path = m_Poly.GetPath(i);
        if (path.size() < 3)
            continue;
        std::vector<b2Vec2> points(path.size());
        const int count = TransformPoints(path, matrix, GetOffset(), points.data());
        if (count == 0)
            continue;
        // The tessellator copies the points, so the vector may go at the end of each turn.
        tessAddContour(tess, 2, points.data(), (int)sizeof(b2Vec2), count);
        added = true;
    }
    // Under the odd winding rule a path inside another cuts a hole, whichever way the two run.
    if (added && tessTesselate(tess, TESS_WINDING_ODD, TESS_POLYGONS, b2_maxPolygonVertices, 2, nullptr))
    {
        const TESSreal* vertices = tessGetVertices(tess);
        const TESSindex* elements = tessGetElements(tess);
        const int pieceCount = tessGetElementCount(tess);
        shapes.reserve((size_t)pieceCount);
        for (int piece = 0; piece < pieceCount; ++piece)
        {
            b2Vec2 kept[b2_maxPolygonVertices];
            int count = 0;
            for (int k = 0; k < b2_maxPolygonVertices; ++k)
            {
                // Each piece takes a fixed number of slots, with unused ones marked undefined.
                // With 8 per piece, piece 2 starts at slot 16.
                const TESSindex index = elements[piece * b2_maxPolygonVertices + k];
                if (index == TESS_UNDEF)
                    break;
                const b2Vec2 point(vertices[2 * index], vertices[2 * index + 1]);
                if (count > 0 && b2DistanceSquared(point, kept[count - 1]) <= 2.5e-5f)
                    continue;
                kept[count++] = point;
            }
            if (count < 3 || !ValidatePolygonShape(kept, count))
            {
                // Only this piece is dropped. State 2 thus means that some of the area is missing;
                // if no piece is left, CreateInternal sets 1 instead.
                m_ErrorState = 2;
                continue;
            }
            shapes.emplace_back();
            shapes.back().m_radius = b2_polygonRadius;
            shapes.back().Set(kept, count);
        }
    }
    // The vertex and element arrays belong to the tessellator, so it goes only after the last
    // piece is read.
    tessDeleteTess(tess);
}

void PolygonCollider2D::CreateInternal(Rigidbody2D* ignore)
{
    if (!IsActiveGameObject())
        return;
    // Only the first path decides here; later ones that are too short are skipped during
    // extraction.
    if (m_Poly.GetPathCount() == 0 || m_Poly.GetPath(0).size() <= 2)
    {
        m_ErrorState = 1;
        return;
    }
    b2Body* body = nullptr;
    Matrix4x4f matrix;
    CalculateColliderTransformation(&body, matrix, ignore);
    std::vector<b2PolygonShape> pieces;
    ExtractConvexShapes(pieces, matrix);
    if (pieces.empty())
    {
        m_ErrorState = 1;
        return;
    }
    std::vector<b2Shape*> shapes;
    // Pointers are taken once the list is complete, as growing it would move the pieces.
    for (b2PolygonShape& piece : pieces)
        shapes.push_back(&piece);
    b2FixtureDef def;
    FinalizeCreate(matrix, def, body, &shapes);
}
