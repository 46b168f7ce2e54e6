/*
 * Manages the life of a 2D collider's Box2D fixtures: building, tearing down and rebuilding them
 * as the component, its transform or its settings change. A subclass's CreateInternal asks
 * CalculateColliderTransformation for the body and matrix, makes its shape in that frame and hands
 * it to FinalizeCreate, which creates the fixtures and records the matrix and body scale.
 * TransformChanged compares against that record to decide on a rebuild. Cleanup must run before
 * each new build, since FinalizeCreate only appends to the fixture list.
 */
#include "Runtime/Physics2D/Collider2D.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Dynamics/Dynamics3/ColliderTransfer.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_shape.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace
{
const int kCollider2DOffsetFlags = 0x200000;

// Derived classes still registered as stand-ins inherit the handlers but are no colliders.
Collider2D* AsCollider(void* receiver)
{
    // dynamic_cast can't start from void, so the receiver is first taken as a component. Anything
    // that is no Collider2D gives null and the handlers skip it.
    return dynamic_cast<Collider2D*>(static_cast<Orvex::Component*>(receiver));
}

void MessageTransformChanged(void* receiver, int, MessageData& data)
{
    if (Collider2D* collider = AsCollider(receiver))
        collider->TransformChanged(data.GetData<int>());
}

void MessageLayerChanged(void* receiver, int, MessageData&)
{
    if (Collider2D* collider = AsCollider(receiver))
        collider->LayerChanged();
}

void MessageDidAddComponent(void* receiver, int, MessageData& data)
{
    if (Collider2D* collider = AsCollider(receiver))
        collider->OnAddComponent(data.GetData<Orvex::Component*>());
}

void MessageDidRemoveComponent(void* receiver, int, MessageData& data)
{
    if (Collider2D* collider = AsCollider(receiver))
        collider->OnRemoveComponent(data.GetData<Orvex::Component*>());
}

// The rigidbody whose body carries fixtures built now: the collider's own or the nearest parent's
// with an active game object and a body, skipping ignore. A transform whose game object was lost
// in loading has none.
Rigidbody2D* FindOwner(Transform* transform, Rigidbody2D* ignore)
{
    // Starts at the collider's own transform, so a rigidbody on the same game object wins over one
    // on a parent.
    for (; transform != nullptr; transform = transform->GetParent())
    {
        Orvex::GameObject* go = transform->GetGameObjectPtr();
        Rigidbody2D* body = go != nullptr ? go->QueryComponent<Rigidbody2D>() : nullptr;
        // An unsuitable rigidbody doesn't end the search: with an inactive one on the parent, the
        // grandparent's can still become the owner.
        if (body != nullptr && body != ignore && body->GetGameObject().IsActive() && body->GetBody() != nullptr)
            return body;
    }
    return nullptr;
}

// The box Box2D pads edges and polygons with their skin radius is shrunk back.
b2AABB AdjustedShapeAABB(const b2Shape& shape, int child, const b2Transform& transform)
{
    b2AABB box;
    shape.ComputeAABB(&box, transform, child);
    if (shape.GetType() == b2Shape::e_edge || shape.GetType() == b2Shape::e_polygon)
    {
        // With a skin radius of 0.01, an edge at 0.5 is reported at 0.51 and comes back to 0.5.
        // Other shape types keep their box.
        const b2Vec2 radius(shape.m_radius, shape.m_radius);
        box.lowerBound += radius;
        box.upperBound -= radius;
    }
    return box;
}
} // namespace

ORVEX_IMPLEMENT_ABSTRACT_OBJECT_CLASS(Collider2D, "Collider2D")

void RegisterClass_Collider2D()
{
    RegisterInitializeClassCallback(Collider2D::GetClassIDStatic(), Collider2D::RegisterClass,
                                    Collider2D::InitializeClass, nullptr, Collider2D::CleanupClass);
}

void Collider2D::InitializeClass()
{
    // The parameter kind given here must match what the handler reads with GetData: an int for the
    // transform mask, a component for additions and removals.
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kTransformChanged, MessageTransformChanged,
                                              kMessageParameterInt);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kLayerChanged, MessageLayerChanged,
                                              kMessageParameterNone);
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidAddComponent, MessageDidAddComponent,
                                              Orvex::Component::GetClassIDStatic());
    Orvex::GameObject::RegisterMessageHandler(GetClassIDStatic(), kDidRemoveComponent, MessageDidRemoveComponent,
                                              Orvex::Component::GetClassIDStatic());
}

// The zero body scale stands until fixtures are first built. It differs from an ordinary scale, so
// a transform change before then leads to a build attempt.
Collider2D::Collider2D(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode)
    , m_ErrorState(0)
    , m_Offset(0.0f, 0.0f)
    , m_IsTrigger(false)
    , m_UsedByEffector(false)
    , m_EffectorID(0)
    , m_BodyScale(0.0f, 0.0f, 0.0f)
{
    m_ColliderTransformation.SetIdentity();
}

// A collider unloaded without deactivation still takes its fixtures and records with it.
Collider2D::~Collider2D()
{
    // Fixtures go first, because Cleanup still marks this collider's collisions in the manager;
    // only then are the manager's entries for it removed.
    Cleanup(false);
    if (Physics2DManager* manager = GetPhysicsManager2D())
    {
        manager->DestroyColliderCollisions(this);
        manager->DestroyColliderIgnoreCollisions(this);
    }
}

void Collider2D::Reset()
{
    Super::Reset();
    m_Material = PPtr<PhysicsMaterial2D>();
    m_Offset = Vector2f(0.0f, 0.0f);
    m_IsTrigger = false;
    m_UsedByEffector = false;
}

template <class TransferFunction> void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Material, "m_Material");
    // The material is the one object reference among these fields, so a reference remapping pass
    // can stop here.
    if constexpr (std::is_same<TransferFunction, RemapPPtrTransfer>::value)
        return;
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    // Pads after the two bools so that the offset starts aligned.
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset", kCollider2DOffsetFlags);
}

ORVEX_IMPLEMENT_PHYSICS_TRANSFER(Collider2D)

bool Collider2D::IsActiveGameObject() const
{
    return GetGameObjectPtr() != nullptr && GetGameObject().IsActive();
}

void Collider2D::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Looked up even on an inactive object, since OnAddComponent hears only of effectors added
    // later.
    Effector2D* effector = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Effector2D>() : nullptr;
    m_EffectorID = effector != nullptr ? effector->GetInstanceID() : 0;
    if (!IsActiveGameObject())
        return;
    // In other modes nothing is built here; AddToManager builds if there are no fixtures yet.
    if (mode == 0 || (mode & (kAwakeFromLoadCreatedFromCode | 16)) != 0)
    {
        // A disabled collider loses its fixtures and contacts and isn't built again.
        Cleanup(GetEnabled() && (mode & 16) != 0);
        if (GetEnabled())
            CreateInternal(nullptr);
    }
}

Effector2D* Collider2D::GetEffector() const
{
    return m_EffectorID != 0 ? dynamic_cast<Effector2D*>(Object::IDToPointer(m_EffectorID)) : nullptr;
}

void Collider2D::OnAddComponent(Orvex::Component* component)
{
    // Tests for derivation, so an effector of any subclass counts. The latest one added replaces
    // the stored ID.
    if (component != nullptr && Object::IsDerivedFromClassID(component->GetClassID(), Effector2D::GetClassIDStatic()))
        m_EffectorID = component->GetInstanceID();
}

void Collider2D::OnRemoveComponent(Orvex::Component* component)
{
    if (component != nullptr && Object::IsDerivedFromClassID(component->GetClassID(), Effector2D::GetClassIDStatic()))
        m_EffectorID = 0;
}

void Collider2D::AddToManager()
{
    // AwakeFromLoad may have built the fixtures already; a second build would append duplicates.
    if (m_Fixtures.empty())
        CreateInternal(nullptr);
}

void Collider2D::RemoveFromManager()
{
    Cleanup(false);
}

void Collider2D::Deactivate(Orvex::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    Cleanup(false);
    if (Physics2DManager* manager = GetPhysicsManager2D())
    {
        // Deactivation also forgets the ignored pairs, so they don't come back when the object is
        // activated again.
        manager->DestroyColliderCollisions(this);
        manager->DestroyColliderIgnoreCollisions(this);
    }
}

// Rebuilds from the current fields. Passing a rigidbody as ignore moves the fixtures to the next
// suitable owner further up, or to the ground body, while that component still exists. An inactive
// object only loses its fixtures.
void Collider2D::RecreateCollider(bool keepContacts, Rigidbody2D* ignore)
{
    if (!IsActiveGameObject())
    {
        Cleanup(false);
        return;
    }
    Cleanup(GetEnabled() && keepContacts);
    if (GetEnabled())
        CreateInternal(ignore);
}

// Does the same as RecreateCollider with contacts kept and nothing ignored.
void Collider2D::RebuildForChange()
{
    if (IsActiveGameObject())
    {
        Cleanup(GetEnabled());
        if (GetEnabled())
            CreateInternal(nullptr);
    }
    else
        Cleanup(false);
}

void Collider2D::Cleanup(bool keepContacts)
{
    if (!m_Fixtures.empty())
    {
        // Must come before the fixtures are destroyed, so that the collisions already carry their
        // recreated or dropped state when the end-contact calls come in.
        if (Physics2DManager* manager = GetPhysicsManager2D())
            manager->SetColliderCollisions(this, keepContacts ? Collision2D::kRecreated : Collision2D::kDropped);
        // Box2D's end-contact calls arrive while the fixtures go.
        if (GetPhysicsWorld2D() != nullptr)
            for (b2Fixture* fixture : m_Fixtures)
                fixture->GetBody()->DestroyFixture(fixture);
        // Without a physics world the pointers are not followed, only forgotten. GetBody reads
        // this list, so it must not keep destroyed fixtures.
        m_Fixtures.clear();
        m_Fixtures.shrink_to_fit();
    }
    // Clears the result of the last build; CreateInternal sets it again only on failure.
    m_ErrorState = 0;
    m_ColliderTransformation.SetIdentity();
}

void Collider2D::CalculateColliderTransformation(b2Body** body, Matrix4x4f& matrix, Rigidbody2D* ignore)
{
    Transform* transform = GetGameObject().QueryComponentTransform();
    const Matrix4x4f local = transform->GetLocalToWorldMatrix();
    Rigidbody2D* owner = FindOwner(transform, ignore);
    if (owner == nullptr)
    {
        // On the ground body the fixtures are placed directly in world space.
        matrix = local;
        *body = GetPhysicsGroundBody2D();
        return;
    }
    // Only the owner's position and its turn about Z are taken out. Scale and any tilt stay in the
    // matrix, because a Box2D body has neither, and so end up in the shape's vertices.
    const Transform& ownerTransform = *owner->GetGameObject().QueryComponentTransform();
    const Quaternionf r = ownerTransform.GetRotation();
    // For a quarter turn z and w are both 0.7071, atan2 gives 45 degrees and theta is 90. The
    // inverse then has z -0.7071 and w 0.7071.
    const float theta = 2.0f * std::atan2(r.z, r.w);
    const Quaternionf inverseTwist(0.0f, 0.0f, -std::sin(theta * 0.5f), std::cos(theta * 0.5f));
    Matrix4x4f inverseFrame;
    if (&ownerTransform == transform)
    {
        inverseFrame.SetTR(Vector3f(0.0f, 0.0f, 0.0f), inverseTwist);
        Matrix4x4f withoutTranslation = local;
        // Collider and body share one position, so it would cancel out. Zeroing it means that
        // merely moving the object leaves the matrix exactly as it was.
        withoutTranslation.Get(0, 3) = withoutTranslation.Get(1, 3) = withoutTranslation.Get(2, 3) = 0.0f;
        matrix = inverseFrame * withoutTranslation;
    }
    else
    {
        const Vector3f p = ownerTransform.GetPosition();
        // The inverse turns first, so the position to subtract must be turned too. For an owner at
        // (2, 0) with a quarter turn, the inverse translation is (0, 2), and a collider at world
        // (2, 3) lands at (3, 0).
        const Vector3f rotated = RotateVectorByQuat(inverseTwist, p);
        inverseFrame.SetTR(Vector3f(-rotated.x, -rotated.y, -rotated.z), inverseTwist);
        matrix = inverseFrame * local;
    }
    *body = owner->GetBody();
}

void Collider2D::FinalizeCreate(const Matrix4x4f& matrix, b2FixtureDef& def, b2Body* body,
                                const std::vector<b2Shape*>* shapes)
{
    // Subclasses test only for an active object, so a disabled collider is stopped here, as is a
    // missing body.
    if (!IsActiveGameObject() || !GetEnabled() || body == nullptr)
        return;
    const PhysicsMaterial2D* material = m_Material;
    // The collider's own material comes first, then the default from the settings, then friction
    // 0.4 without bounce.
    if (material == nullptr)
        if (const Physics2DSettings* settings = GetPhysics2DSettingsPtr())
            material = settings->GetDefaultMaterial();
    def.friction = material != nullptr ? material->GetFriction() : 0.4f;
    def.restitution = material != nullptr ? material->GetBounciness() : 0.0f;
    def.density = 1.0f;
    // Lets a fixture be traced back to its collider. The user data of the body holds the
    // Rigidbody2D instead, see GetRigidbody.
    def.userData.pointer = (uintptr_t)this;
    def.isSensor = m_IsTrigger;
    if (shapes != nullptr)
    {
        m_Fixtures.reserve(shapes->size());
        for (b2Shape* shape : *shapes)
        {
            def.shape = shape;
            // CreateFixture copies the shape and the definition's values, so callers may pass
            // locals and one definition serves the whole list.
            m_Fixtures.push_back(body->CreateFixture(&def));
        }
    }
    else
        m_Fixtures.push_back(body->CreateFixture(&def));
    m_ColliderTransformation = matrix;
    // Only valid after the fixtures are in the list, since GetRigidbody goes through the first of
    // them.
    Rigidbody2D* owner = GetRigidbody();
    m_BodyScale = owner != nullptr ? owner->GetGameObject().QueryComponentTransform()->GetLocalScale()
                                   : Vector3f(1.0f, 1.0f, 1.0f);
    // Box2D's own mass rule ran as the fixtures came; the engine's replaces it.
    if (owner != nullptr)
        owner->ApplyMassData();
}

void Collider2D::TransformChanged(int mask)
{
    Physics2DManager* manager = GetPhysicsManager2D();
    // While the manager has transform messages switched off, pose changes are ignored here.
    if (!IsAddedToManager() || (manager != nullptr && !manager->GetTransformMessageEnabled()))
        return;
    bool rebuild = false;
    // If the owner is unchanged, the branch below still runs when its own bits are set too.
    if ((mask & 32) != 0 && GetRigidbody() != Rigidbody2D::FindRigidbody(GetGameObjectPtr(), nullptr))
        rebuild = true;
    else if ((mask & (1 | 2 | 8)) != 0)
    {
        b2Body* body = nullptr;
        Matrix4x4f matrix;
        CalculateColliderTransformation(&body, matrix, nullptr);
        Rigidbody2D* owner = FindOwner(GetGameObject().QueryComponentTransform(), nullptr);
        const Vector3f scale = owner != nullptr ? owner->GetGameObject().QueryComponentTransform()->GetLocalScale()
                                                : Vector3f(1.0f, 1.0f, 1.0f);
        // The matrix is relative to the body, so a collider that moves along with its rigidbody
        // matches the record and keeps its fixtures. The scale difference is compared squared to
        // spare a root.
        rebuild = SqrMagnitude(scale - m_BodyScale) > Vector3f::epsilon * Vector3f::epsilon ||
                  !CompareApproximately(matrix, m_ColliderTransformation, Vector3f::epsilon);
    }
    if (rebuild)
        RebuildForChange();
}

// Refilter makes Box2D run the contact filter again on existing contacts, so a layer change needs
// no rebuild.
void Collider2D::RecalculateContacts()
{
    for (b2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
}

b2Body* Collider2D::GetBody() const
{
    // A build puts all its fixtures on one body, so the first speaks for the rest.
    return m_Fixtures.empty() ? nullptr : m_Fixtures[0]->GetBody();
}

Rigidbody2D* Collider2D::GetRigidbody() const
{
    b2Body* body = GetBody();
    // A static body is reported as no rigidbody, and its user data is not read.
    if (body == nullptr || body->GetType() == b2_staticBody)
        return nullptr;
    return reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer);
}

void Collider2D::SetIsTrigger(bool trigger)
{
    if (trigger == m_IsTrigger)
        return;
    // The flag is copied into the fixture definition at build time, so existing fixtures need a
    // rebuild to follow it.
    m_IsTrigger = trigger;
    RebuildForChange();
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    // An offset that is nearly equal is not stored either.
    if (CompareApproximately(offset, m_Offset))
        return;
    m_Offset = offset;
    RebuildForChange();
}

AABB Collider2D::GetBounds() const
{
    const Vector3f position = GetGameObject().QueryComponentTransform()->GetPosition();
    if (m_Fixtures.empty())
        return AABB(position, Vector3f(0.0f, 0.0f, 0.0f));
    b2AABB all;
    all.lowerBound.Set(0.0f, 0.0f);
    all.upperBound.Set(0.0f, 0.0f);
    // Without this flag the zero box would be merged in and stretch the result to the world
    // origin. Boxes spanning x 2 to 4 and 6 to 8 give 2 to 8, that is centre 5 and extent 3.
    bool first = true;
    for (b2Fixture* fixture : m_Fixtures)
    {
        const b2Shape& shape = *fixture->GetShape();
        // A chain has one child per segment, so looking at the first child alone would miss the
        // rest.
        for (int child = 0; child < shape.GetChildCount(); ++child)
        {
            const b2AABB box = AdjustedShapeAABB(shape, child, fixture->GetBody()->GetTransform());
            if (first)
                all = box;
            else
                all.Combine(box);
            first = false;
        }
    }
    return AABB(Vector3f((all.lowerBound.x + all.upperBound.x) * 0.5f, (all.lowerBound.y + all.upperBound.y) * 0.5f,
                         position.z),
                Vector3f((all.upperBound.x - all.lowerBound.x) * 0.5f, (all.upperBound.y - all.lowerBound.y) * 0.5f,
                         0.0f));
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    if (!IsActiveGameObject())
        return false;
    // Box2D's chain shapes contain no point, so an edge collider answers false even for a point on
    // its line.
    for (b2Fixture* fixture : m_Fixtures)
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(point.x, point.y)))
            return true;
    return false;
}

bool Collider2D::IsTouching(Collider2D* other) const
{
    Physics2DManager* manager = GetPhysicsManager2D();
    // The manager takes non-const colliders, hence the cast. Without a manager nothing touches.
    return manager != nullptr && manager->IsTouching(const_cast<Collider2D*>(this), other);
}

bool Collider2D::IsTouchingLayers(int layerMask) const
{
    Physics2DManager* manager = GetPhysicsManager2D();
    return manager != nullptr && manager->IsTouchingLayers(const_cast<Collider2D*>(this), layerMask);
}
