// 2D physics as scripts use it: the world's settings and queries, rigidbodies, colliders, joints,
// materials, constant forces, effectors, and the collision report the 2D collision messages carry.
using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public enum ForceMode2D { Force = 0, Impulse = 1 }
    public enum RigidbodyInterpolation2D { None = 0, Interpolate = 1, Extrapolate = 2 }
    public enum RigidbodySleepMode2D { NeverSleep = 0, StartAwake = 1, StartAsleep = 2 }
    public enum CollisionDetectionMode2D { None = 0, Continuous = 1 }
    public enum EffectorSelection2D { Rigidbody = 0, Collider = 1 }
    public enum EffectorForceMode2D { Constant = 0, InverseLinear = 1, InverseSquared = 2 }
    public enum JointLimitState2D { Inactive = 0, LowerLimit = 1, UpperLimit = 2, EqualLimits = 3 }

    // The hinge and wheel joints' motor torque, the slider joint's motor force.
    public struct JointMotor2D
    {
        float m_MotorSpeed;
        float m_MaximumMotorForce;
        public float motorSpeed { get { return m_MotorSpeed; } set { m_MotorSpeed = value; } }
        public float maxMotorTorque { get { return m_MaximumMotorForce; } set { m_MaximumMotorForce = value; } }
    }

    // Degrees.
    public struct JointAngleLimits2D
    {
        float m_LowerAngle;
        float m_UpperAngle;
        public float min { get { return m_LowerAngle; } set { m_LowerAngle = value; } }
        public float max { get { return m_UpperAngle; } set { m_UpperAngle = value; } }
    }

    public struct JointTranslationLimits2D
    {
        float m_LowerTranslation;
        float m_UpperTranslation;
        public float min { get { return m_LowerTranslation; } set { m_LowerTranslation = value; } }
        public float max { get { return m_UpperTranslation; } set { m_UpperTranslation = value; } }
    }

    public struct JointSuspension2D
    {
        float m_DampingRatio;
        float m_Frequency;
        float m_Angle;
        public float dampingRatio { get { return m_DampingRatio; } set { m_DampingRatio = value; } }
        public float frequency { get { return m_Frequency; } set { m_Frequency = value; } }
        // Degrees.
        public float angle { get { return m_Angle; } set { m_Angle = value; } }
    }

    public sealed class Rigidbody2D : Component
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public Vector2 position
        {
            get { Vector2 v; INTERNAL_get_position(out v); return v; }
            set { INTERNAL_set_position(ref value); }
        }
        // Degrees.
        public extern float rotation { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public void MovePosition(Vector2 position) { INTERNAL_CALL_MovePosition(this, ref position); }
        public void MoveRotation(float angle) { INTERNAL_CALL_MoveRotation(this, angle); }
        public Vector2 velocity
        {
            get { Vector2 v; INTERNAL_get_velocity(out v); return v; }
            set { INTERNAL_set_velocity(ref value); }
        }
        // Degrees per second.
        public extern float angularVelocity { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float mass { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public Vector2 centerOfMass
        {
            get { Vector2 v; INTERNAL_get_centerOfMass(out v); return v; }
            set { INTERNAL_set_centerOfMass(ref value); }
        }
        public Vector2 worldCenterOfMass { get { Vector2 v; INTERNAL_get_worldCenterOfMass(out v); return v; } }
        public extern float inertia { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float drag { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float angularDrag { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float gravityScale { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool isKinematic { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool fixedAngle { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] public extern bool IsSleeping();
        // False while asleep; true for a rigidbody that has no body (its game object inactive).
        [MethodImpl(kCall)] public extern bool IsAwake();
        [MethodImpl(kCall)] public extern void Sleep();
        [MethodImpl(kCall)] public extern void WakeUp();
        public extern bool simulated { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern RigidbodyInterpolation2D interpolation { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern RigidbodySleepMode2D sleepMode { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern CollisionDetectionMode2D collisionDetectionMode { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }

        public void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D.Force) { INTERNAL_CALL_AddForce(this, ref force, mode); }
        public void AddRelativeForce(Vector2 relativeForce, ForceMode2D mode = ForceMode2D.Force) { INTERNAL_CALL_AddRelativeForce(this, ref relativeForce, mode); }
        public void AddForceAtPosition(Vector2 force, Vector2 position, ForceMode2D mode = ForceMode2D.Force) { INTERNAL_CALL_AddForceAtPosition(this, ref force, ref position, mode); }
        [MethodImpl(kCall)] public extern void AddTorque(float torque, ForceMode2D mode = ForceMode2D.Force);
        public Vector2 GetPoint(Vector2 point) { Vector2 v; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint(this, ref point, out v); return v; }
        public Vector2 GetRelativePoint(Vector2 relativePoint) { Vector2 v; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint(this, ref relativePoint, out v); return v; }
        public Vector2 GetVector(Vector2 vector) { Vector2 v; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetVector(this, ref vector, out v); return v; }
        public Vector2 GetRelativeVector(Vector2 relativeVector) { Vector2 v; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector(this, ref relativeVector, out v); return v; }
        public Vector2 GetPointVelocity(Vector2 point) { Vector2 v; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity(this, ref point, out v); return v; }
        public Vector2 GetRelativePointVelocity(Vector2 relativePoint) { Vector2 v; INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity(this, ref relativePoint, out v); return v; }

        [MethodImpl(kCall)] extern void INTERNAL_get_position(out Vector2 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_position(ref Vector2 value);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_MovePosition(Rigidbody2D self, ref Vector2 position);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_MoveRotation(Rigidbody2D self, float angle);
        [MethodImpl(kCall)] extern void INTERNAL_get_velocity(out Vector2 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_velocity(ref Vector2 value);
        [MethodImpl(kCall)] extern void INTERNAL_get_centerOfMass(out Vector2 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_centerOfMass(ref Vector2 value);
        [MethodImpl(kCall)] extern void INTERNAL_get_worldCenterOfMass(out Vector2 value);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_AddForce(Rigidbody2D self, ref Vector2 force, ForceMode2D mode);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_AddRelativeForce(Rigidbody2D self, ref Vector2 relativeForce, ForceMode2D mode);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_AddForceAtPosition(Rigidbody2D self, ref Vector2 force, ref Vector2 position, ForceMode2D mode);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPoint(Rigidbody2D self, ref Vector2 point, out Vector2 value);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePoint(Rigidbody2D self, ref Vector2 relativePoint, out Vector2 value);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetVector(Rigidbody2D self, ref Vector2 vector, out Vector2 value);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativeVector(Rigidbody2D self, ref Vector2 relativeVector, out Vector2 value);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetPointVelocity(Rigidbody2D self, ref Vector2 point, out Vector2 value);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Rigidbody2D_CUSTOM_INTERNAL_GetRelativePointVelocity(Rigidbody2D self, ref Vector2 relativePoint, out Vector2 value);
    }

    public class Collider2D : Behaviour
    {
        internal const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public extern bool isTrigger { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool usedByEffector { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public Vector2 offset
        {
            get { Vector2 v; INTERNAL_get_offset(out v); return v; }
            set { INTERNAL_set_offset(ref value); }
        }
        public extern Rigidbody2D attachedRigidbody { [MethodImpl(kCall)] get; }
        // The Box2D fixtures the collider owns now.
        public extern int shapeCount { [MethodImpl(kCall)] get; }
        public Bounds bounds { get { Bounds b; INTERNAL_get_bounds(out b); return b; } }
        // 0 no error, 1 no shape could be made, 2 some convex pieces of a polygon were dropped.
        public extern int errorState { [MethodImpl(kCall)] get; }
        public bool OverlapPoint(Vector2 point) { return INTERNAL_CALL_OverlapPoint(this, ref point); }
        public extern PhysicsMaterial2D sharedMaterial { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] public extern bool IsTouching(Collider2D collider);
        [MethodImpl(kCall)] public extern bool IsTouchingLayers(int layerMask = Physics2D.AllLayers);

        [MethodImpl(kCall)] extern void INTERNAL_get_offset(out Vector2 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_offset(ref Vector2 value);
        [MethodImpl(kCall)] extern void INTERNAL_get_bounds(out Bounds value);
        [MethodImpl(kCall)] static extern bool INTERNAL_CALL_OverlapPoint(Collider2D self, ref Vector2 point);
    }

    public sealed class BoxCollider2D : Collider2D
    {
        public Vector2 size
        {
            get { Vector2 v; INTERNAL_get_size(out v); return v; }
            set { INTERNAL_set_size(ref value); }
        }
        [MethodImpl(kCall)] extern void INTERNAL_get_size(out Vector2 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_size(ref Vector2 value);
    }

    public sealed class CircleCollider2D : Collider2D
    {
        public extern float radius { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }

    public sealed class EdgeCollider2D : Collider2D
    {
        // Back to the two points (-0.5, 0) and (0.5, 0).
        [MethodImpl(kCall)] public extern void Reset();
        public extern int edgeCount { [MethodImpl(kCall)] get; }
        public extern int pointCount { [MethodImpl(kCall)] get; }
        // Fewer than two points are refused with an error, and the chain stays as it was.
        public extern Vector2[] points { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }

    public sealed class PolygonCollider2D : Collider2D
    {
        // The first path; setting it leaves a single path.
        public extern Vector2[] points { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        // A path that does not exist raises an ArgumentException.
        [MethodImpl(kCall)] public extern Vector2[] GetPath(int index);
        [MethodImpl(kCall)] public extern void SetPath(int index, Vector2[] points);
        // A negative count raises an ArgumentException and the paths stay.
        public extern int pathCount { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] public extern int GetTotalPointCount();

        // A regular polygon of at least three sides, from the top clockwise.
        public void CreatePrimitive(int sides) { CreatePrimitive(sides, Vector2.one, Vector2.zero); }
        public void CreatePrimitive(int sides, Vector2 scale) { CreatePrimitive(sides, scale, Vector2.zero); }
        public void CreatePrimitive(int sides, Vector2 scale, Vector2 offset)
        {
            INTERNAL_CALL_CreatePrimitive(this, sides, ref scale, ref offset);
        }
        [MethodImpl(kCall)]
        static extern void INTERNAL_CALL_CreatePrimitive(PolygonCollider2D self, int sides, ref Vector2 scale,
                                                         ref Vector2 offset);
    }

    public class Joint2D : Behaviour
    {
        internal const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        // Null connects the joint to the world.
        public extern Rigidbody2D connectedBody { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool collideConnected { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }

    public class AnchoredJoint2D : Joint2D
    {
        public Vector2 anchor
        {
            get { Vector2 v; INTERNAL_get_anchor(out v); return v; }
            set { INTERNAL_set_anchor(ref value); }
        }
        public Vector2 connectedAnchor
        {
            get { Vector2 v; INTERNAL_get_connectedAnchor(out v); return v; }
            set { INTERNAL_set_connectedAnchor(ref value); }
        }
        [MethodImpl(kCall)] extern void INTERNAL_get_anchor(out Vector2 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_anchor(ref Vector2 value);
        [MethodImpl(kCall)] extern void INTERNAL_get_connectedAnchor(out Vector2 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_connectedAnchor(ref Vector2 value);
    }

    public sealed class SpringJoint2D : AnchoredJoint2D
    {
        public extern float distance { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float dampingRatio { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float frequency { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public Vector2 GetReactionForce(float timeStep) { Vector2 v; SpringJoint2D_CUSTOM_INTERNAL_GetReactionForce(this, timeStep, out v); return v; }
        public float GetReactionTorque(float timeStep) { return INTERNAL_CALL_GetReactionTorque(this, timeStep); }
        [MethodImpl(kCall)] static extern void SpringJoint2D_CUSTOM_INTERNAL_GetReactionForce(SpringJoint2D self, float timeStep, out Vector2 value);
        [MethodImpl(kCall)] static extern float INTERNAL_CALL_GetReactionTorque(SpringJoint2D self, float timeStep);
    }

    public sealed class DistanceJoint2D : AnchoredJoint2D
    {
        public extern float distance { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool maxDistanceOnly { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public Vector2 GetReactionForce(float timeStep) { Vector2 v; DistanceJoint2D_CUSTOM_INTERNAL_GetReactionForce(this, timeStep, out v); return v; }
        public float GetReactionTorque(float timeStep) { return INTERNAL_CALL_GetReactionTorque(this, timeStep); }
        [MethodImpl(kCall)] static extern void DistanceJoint2D_CUSTOM_INTERNAL_GetReactionForce(DistanceJoint2D self, float timeStep, out Vector2 value);
        [MethodImpl(kCall)] static extern float INTERNAL_CALL_GetReactionTorque(DistanceJoint2D self, float timeStep);
    }

    public sealed class HingeJoint2D : AnchoredJoint2D
    {
        public extern bool useMotor { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool useLimits { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        // Setting the motor or the limits also switches them on.
        public JointMotor2D motor
        {
            get { JointMotor2D v; INTERNAL_get_motor(out v); return v; }
            set { INTERNAL_set_motor(ref value); }
        }
        public JointAngleLimits2D limits
        {
            get { JointAngleLimits2D v; INTERNAL_get_limits(out v); return v; }
            set { INTERNAL_set_limits(ref value); }
        }
        public extern JointLimitState2D limitState { [MethodImpl(kCall)] get; }
        // Degrees, and degrees per second.
        public extern float referenceAngle { [MethodImpl(kCall)] get; }
        public extern float jointAngle { [MethodImpl(kCall)] get; }
        public extern float jointSpeed { [MethodImpl(kCall)] get; }
        public Vector2 GetReactionForce(float timeStep) { Vector2 v; HingeJoint2D_CUSTOM_INTERNAL_GetReactionForce(this, timeStep, out v); return v; }
        public float GetReactionTorque(float timeStep) { return INTERNAL_CALL_GetReactionTorque(this, timeStep); }
        public float GetMotorTorque(float timeStep) { return INTERNAL_CALL_GetMotorTorque(this, timeStep); }
        [MethodImpl(kCall)] extern void INTERNAL_get_motor(out JointMotor2D value);
        [MethodImpl(kCall)] extern void INTERNAL_set_motor(ref JointMotor2D value);
        [MethodImpl(kCall)] extern void INTERNAL_get_limits(out JointAngleLimits2D value);
        [MethodImpl(kCall)] extern void INTERNAL_set_limits(ref JointAngleLimits2D value);
        [MethodImpl(kCall)] static extern void HingeJoint2D_CUSTOM_INTERNAL_GetReactionForce(HingeJoint2D self, float timeStep, out Vector2 value);
        [MethodImpl(kCall)] static extern float INTERNAL_CALL_GetReactionTorque(HingeJoint2D self, float timeStep);
        [MethodImpl(kCall)] static extern float INTERNAL_CALL_GetMotorTorque(HingeJoint2D self, float timeStep);
    }

    public sealed class SliderJoint2D : AnchoredJoint2D
    {
        // Degrees.
        public extern float angle { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool useMotor { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool useLimits { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public JointMotor2D motor
        {
            get { JointMotor2D v; INTERNAL_get_motor(out v); return v; }
            set { INTERNAL_set_motor(ref value); }
        }
        public JointTranslationLimits2D limits
        {
            get { JointTranslationLimits2D v; INTERNAL_get_limits(out v); return v; }
            set { INTERNAL_set_limits(ref value); }
        }
        public extern JointLimitState2D limitState { [MethodImpl(kCall)] get; }
        public extern float referenceAngle { [MethodImpl(kCall)] get; }
        public extern float jointTranslation { [MethodImpl(kCall)] get; }
        public extern float jointSpeed { [MethodImpl(kCall)] get; }
        public float GetMotorForce(float timeStep) { return INTERNAL_CALL_GetMotorForce(this, timeStep); }
        [MethodImpl(kCall)] extern void INTERNAL_get_motor(out JointMotor2D value);
        [MethodImpl(kCall)] extern void INTERNAL_set_motor(ref JointMotor2D value);
        [MethodImpl(kCall)] extern void INTERNAL_get_limits(out JointTranslationLimits2D value);
        [MethodImpl(kCall)] extern void INTERNAL_set_limits(ref JointTranslationLimits2D value);
        [MethodImpl(kCall)] static extern float INTERNAL_CALL_GetMotorForce(SliderJoint2D self, float timeStep);
    }

    public sealed class WheelJoint2D : AnchoredJoint2D
    {
        public JointSuspension2D suspension
        {
            get { JointSuspension2D v; INTERNAL_get_suspension(out v); return v; }
            set { INTERNAL_set_suspension(ref value); }
        }
        public extern bool useMotor { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public JointMotor2D motor
        {
            get { JointMotor2D v; INTERNAL_get_motor(out v); return v; }
            set { INTERNAL_set_motor(ref value); }
        }
        public extern float jointTranslation { [MethodImpl(kCall)] get; }
        public extern float jointSpeed { [MethodImpl(kCall)] get; }
        public float GetMotorTorque(float timeStep) { return INTERNAL_CALL_GetMotorTorque(this, timeStep); }
        [MethodImpl(kCall)] extern void INTERNAL_get_suspension(out JointSuspension2D value);
        [MethodImpl(kCall)] extern void INTERNAL_set_suspension(ref JointSuspension2D value);
        [MethodImpl(kCall)] extern void INTERNAL_get_motor(out JointMotor2D value);
        [MethodImpl(kCall)] extern void INTERNAL_set_motor(ref JointMotor2D value);
        [MethodImpl(kCall)] static extern float INTERNAL_CALL_GetMotorTorque(WheelJoint2D self, float timeStep);
    }

    public sealed class PhysicsMaterial2D : Object
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public PhysicsMaterial2D() { Internal_Create(this, null); }
        public PhysicsMaterial2D(string name) { Internal_Create(this, name); }
        public extern float bounciness { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float friction { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] static extern void Internal_Create(PhysicsMaterial2D self, string name);
    }

    public class PhysicsUpdateBehaviour2D : Behaviour
    {
    }

    // Applied to the object's rigidbody every fixed step.
    public sealed class ConstantForce2D : PhysicsUpdateBehaviour2D
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public Vector2 force
        {
            get { Vector2 v; INTERNAL_get_force(out v); return v; }
            set { INTERNAL_set_force(ref value); }
        }
        public Vector2 relativeForce
        {
            get { Vector2 v; INTERNAL_get_relativeForce(out v); return v; }
            set { INTERNAL_set_relativeForce(ref value); }
        }
        public extern float torque { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        [MethodImpl(kCall)] extern void INTERNAL_get_force(out Vector2 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_force(ref Vector2 value);
        [MethodImpl(kCall)] extern void INTERNAL_get_relativeForce(out Vector2 value);
        [MethodImpl(kCall)] extern void INTERNAL_set_relativeForce(ref Vector2 value);
    }

    public class Effector2D : Behaviour
    {
        internal const MethodImplOptions kCall = MethodImplOptions.InternalCall;

        public extern int colliderMask { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool requiresCollider { [MethodImpl(kCall)] get; }
        public extern bool designedForTrigger { [MethodImpl(kCall)] get; }
        public extern bool designedForNonTrigger { [MethodImpl(kCall)] get; }
    }

    public sealed class AreaEffector2D : Effector2D
    {
        // Degrees.
        public extern float forceDirection { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float forceMagnitude { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float forceVariation { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float drag { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float angularDrag { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern EffectorSelection2D forceTarget { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }

    public sealed class PointEffector2D : Effector2D
    {
        public extern float forceMagnitude { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float forceVariation { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float distanceScale { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float drag { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float angularDrag { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern EffectorSelection2D forceSource { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern EffectorSelection2D forceTarget { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern EffectorForceMode2D forceMode { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }

    public sealed class PlatformEffector2D : Effector2D
    {
        public extern bool oneWay { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool sideFriction { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern bool sideBounce { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        // Degrees.
        public extern float sideAngleVariance { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }

    public sealed class SurfaceEffector2D : Effector2D
    {
        public extern float speed { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public extern float speedVariation { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
    }

    // One hit of a 2D query: where the ray or cast shape met the collider.
    public struct RaycastHit2D
    {
        internal Vector2 m_Centroid;
        internal Vector2 m_Point;
        internal Vector2 m_Normal;
        internal float m_Distance;
        internal float m_Fraction;
        internal Collider2D m_Collider;

        // Rays: the hit point; shape casts: the cast shape's position when it touched.
        public Vector2 centroid { get { return m_Centroid; } }
        public Vector2 point { get { return m_Point; } }
        public Vector2 normal { get { return m_Normal; } }
        public float distance { get { return m_Distance; } }
        public float fraction { get { return m_Fraction; } }
        public Collider2D collider { get { return m_Collider; } }
        public Rigidbody2D rigidbody { get { return collider != null ? collider.GetComponent<Rigidbody2D>() : null; } }
        public Transform transform { get { return collider != null ? collider.transform : null; } }
        public static implicit operator bool(RaycastHit2D hit) { return hit.collider != null; }
    }

    // The 2D world's settings, pair filtering and queries. Casts come in three forms: the nearest
    // hit (a default record when none), All (a new array of every hit) and NonAlloc (hits written
    // into the caller's array up to its length; the count is returned, later elements untouched).
    // Overlaps likewise answer one collider, all of them, or as many as the array holds.
    public sealed class Physics2D
    {
        const MethodImplOptions kCall = MethodImplOptions.InternalCall;
        public const int IgnoreRaycastLayer = 1 << 2;
        public const int DefaultRaycastLayers = ~IgnoreRaycastLayer;
        public const int AllLayers = ~0;
        const float kInfinity = float.PositiveInfinity;
        const float kNegativeInfinity = float.NegativeInfinity;

        public static extern int velocityIterations { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern int positionIterations { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static Vector2 gravity
        {
            get { Vector2 v; INTERNAL_get_gravity(out v); return v; }
            set { INTERNAL_set_gravity(ref value); }
        }
        public static extern bool raycastsHitTriggers { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern bool raycastsStartInColliders { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        // The older name of changeStopsCallbacks: one setting.
        public static extern bool deleteStopsCallbacks { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern bool changeStopsCallbacks { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern float velocityThreshold { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern float maxLinearCorrection { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern float maxAngularCorrection { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern float maxTranslationSpeed { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern float maxRotationSpeed { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern float minPenetrationForPenalty { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern float baumgarteScale { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern float baumgarteTOIScale { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern float timeToSleep { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern float linearSleepTolerance { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }
        public static extern float angularSleepTolerance { [MethodImpl(kCall)] get; [MethodImpl(kCall)] set; }

        // Null colliders change nothing and answer false.
        [MethodImpl(kCall)] public static extern void IgnoreCollision(Collider2D collider1, Collider2D collider2, bool ignore = true);
        [MethodImpl(kCall)] public static extern bool GetIgnoreCollision(Collider2D collider1, Collider2D collider2);
        // Layers outside 0 to 31 are refused with an error.
        [MethodImpl(kCall)] public static extern void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
        [MethodImpl(kCall)] public static extern bool GetIgnoreLayerCollision(int layer1, int layer2);
        [MethodImpl(kCall)] public static extern bool IsTouching(Collider2D collider1, Collider2D collider2);
        [MethodImpl(kCall)] public static extern bool IsTouchingLayers(Collider2D collider, int layerMask = AllLayers);

        public static RaycastHit2D Linecast(Vector2 start, Vector2 end, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            RaycastHit2D hit = new RaycastHit2D();
            INTERNAL_CALL_Internal_Linecast(ref start, ref end, layerMask, minDepth, maxDepth, ref hit);
            return hit;
        }
        public static RaycastHit2D[] LinecastAll(Vector2 start, Vector2 end, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_LinecastAll(ref start, ref end, layerMask, minDepth, maxDepth);
        }
        public static int LinecastNonAlloc(Vector2 start, Vector2 end, RaycastHit2D[] results, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_LinecastNonAlloc(ref start, ref end, results, layerMask, minDepth, maxDepth);
        }

        public static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            RaycastHit2D hit = new RaycastHit2D();
            INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, distance, layerMask, minDepth, maxDepth, ref hit);
            return hit;
        }
        // Every collider along the ray, nearest first, one hit each.
        public static RaycastHit2D[] RaycastAll(Vector2 origin, Vector2 direction, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, layerMask, minDepth, maxDepth);
        }
        public static int RaycastNonAlloc(Vector2 origin, Vector2 direction, RaycastHit2D[] results, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_RaycastNonAlloc(ref origin, ref direction, results, distance, layerMask, minDepth, maxDepth);
        }

        public static RaycastHit2D CircleCast(Vector2 origin, float radius, Vector2 direction, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            RaycastHit2D hit = new RaycastHit2D();
            INTERNAL_CALL_Internal_CircleCast(ref origin, radius, ref direction, distance, layerMask, minDepth, maxDepth, ref hit);
            return hit;
        }
        public static RaycastHit2D[] CircleCastAll(Vector2 origin, float radius, Vector2 direction, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_CircleCastAll(ref origin, radius, ref direction, distance, layerMask, minDepth, maxDepth);
        }
        public static int CircleCastNonAlloc(Vector2 origin, float radius, Vector2 direction, RaycastHit2D[] results, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_CircleCastNonAlloc(ref origin, radius, ref direction, results, distance, layerMask, minDepth, maxDepth);
        }

        // Angle in degrees.
        public static RaycastHit2D BoxCast(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            RaycastHit2D hit = new RaycastHit2D();
            INTERNAL_CALL_Internal_BoxCast(ref origin, ref size, angle, ref direction, distance, layerMask, minDepth, maxDepth, ref hit);
            return hit;
        }
        public static RaycastHit2D[] BoxCastAll(Vector2 origin, Vector2 size, float angle, Vector2 direction, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_BoxCastAll(ref origin, ref size, angle, ref direction, distance, layerMask, minDepth, maxDepth);
        }
        public static int BoxCastNonAlloc(Vector2 origin, Vector2 size, float angle, Vector2 direction, RaycastHit2D[] results, float distance = kInfinity, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_BoxCastNonAlloc(ref origin, ref size, angle, ref direction, results, distance, layerMask, minDepth, maxDepth);
        }

        // A 3D ray against the colliders at the depths it crosses.
        public static RaycastHit2D GetRayIntersection(Ray ray, float distance = kInfinity, int layerMask = DefaultRaycastLayers)
        {
            RaycastHit2D hit = new RaycastHit2D();
            INTERNAL_CALL_Internal_GetRayIntersection(ref ray, distance, layerMask, ref hit);
            return hit;
        }
        public static RaycastHit2D[] GetRayIntersectionAll(Ray ray, float distance = kInfinity, int layerMask = DefaultRaycastLayers)
        {
            return INTERNAL_CALL_GetRayIntersectionAll(ref ray, distance, layerMask);
        }
        public static int GetRayIntersectionNonAlloc(Ray ray, RaycastHit2D[] results, float distance = kInfinity, int layerMask = DefaultRaycastLayers)
        {
            return INTERNAL_CALL_GetRayIntersectionNonAlloc(ref ray, results, distance, layerMask);
        }

        public static Collider2D OverlapPoint(Vector2 point, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_OverlapPoint(ref point, layerMask, minDepth, maxDepth);
        }
        public static Collider2D[] OverlapPointAll(Vector2 point, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_OverlapPointAll(ref point, layerMask, minDepth, maxDepth);
        }
        public static int OverlapPointNonAlloc(Vector2 point, Collider2D[] results, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_OverlapPointNonAlloc(ref point, results, layerMask, minDepth, maxDepth);
        }
        public static Collider2D OverlapCircle(Vector2 point, float radius, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_OverlapCircle(ref point, radius, layerMask, minDepth, maxDepth);
        }
        public static Collider2D[] OverlapCircleAll(Vector2 point, float radius, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_OverlapCircleAll(ref point, radius, layerMask, minDepth, maxDepth);
        }
        public static int OverlapCircleNonAlloc(Vector2 point, float radius, Collider2D[] results, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_OverlapCircleNonAlloc(ref point, radius, results, layerMask, minDepth, maxDepth);
        }
        public static Collider2D OverlapArea(Vector2 pointA, Vector2 pointB, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_OverlapArea(ref pointA, ref pointB, layerMask, minDepth, maxDepth);
        }
        public static Collider2D[] OverlapAreaAll(Vector2 pointA, Vector2 pointB, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_OverlapAreaAll(ref pointA, ref pointB, layerMask, minDepth, maxDepth);
        }
        public static int OverlapAreaNonAlloc(Vector2 pointA, Vector2 pointB, Collider2D[] results, int layerMask = DefaultRaycastLayers, float minDepth = kNegativeInfinity, float maxDepth = kInfinity)
        {
            return INTERNAL_CALL_OverlapAreaNonAlloc(ref pointA, ref pointB, results, layerMask, minDepth, maxDepth);
        }

        [MethodImpl(kCall)] static extern void INTERNAL_get_gravity(out Vector2 value);
        [MethodImpl(kCall)] static extern void INTERNAL_set_gravity(ref Vector2 value);
        // The single forms leave the record as passed when nothing is hit.
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Internal_Linecast(ref Vector2 start, ref Vector2 end, int layerMask, float minDepth, float maxDepth, ref RaycastHit2D raycastHit);
        [MethodImpl(kCall)] static extern RaycastHit2D[] INTERNAL_CALL_LinecastAll(ref Vector2 start, ref Vector2 end, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern int INTERNAL_CALL_LinecastNonAlloc(ref Vector2 start, ref Vector2 end, RaycastHit2D[] results, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Internal_Raycast(ref Vector2 origin, ref Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth, ref RaycastHit2D raycastHit);
        [MethodImpl(kCall)] static extern RaycastHit2D[] INTERNAL_CALL_RaycastAll(ref Vector2 origin, ref Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern int INTERNAL_CALL_RaycastNonAlloc(ref Vector2 origin, ref Vector2 direction, RaycastHit2D[] results, float distance, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Internal_CircleCast(ref Vector2 origin, float radius, ref Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth, ref RaycastHit2D raycastHit);
        [MethodImpl(kCall)] static extern RaycastHit2D[] INTERNAL_CALL_CircleCastAll(ref Vector2 origin, float radius, ref Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern int INTERNAL_CALL_CircleCastNonAlloc(ref Vector2 origin, float radius, ref Vector2 direction, RaycastHit2D[] results, float distance, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Internal_BoxCast(ref Vector2 origin, ref Vector2 size, float angle, ref Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth, ref RaycastHit2D raycastHit);
        [MethodImpl(kCall)] static extern RaycastHit2D[] INTERNAL_CALL_BoxCastAll(ref Vector2 origin, ref Vector2 size, float angle, ref Vector2 direction, float distance, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern int INTERNAL_CALL_BoxCastNonAlloc(ref Vector2 origin, ref Vector2 size, float angle, ref Vector2 direction, RaycastHit2D[] results, float distance, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern void INTERNAL_CALL_Internal_GetRayIntersection(ref Ray ray, float distance, int layerMask, ref RaycastHit2D raycastHit);
        [MethodImpl(kCall)] static extern RaycastHit2D[] INTERNAL_CALL_GetRayIntersectionAll(ref Ray ray, float distance, int layerMask);
        [MethodImpl(kCall)] static extern int INTERNAL_CALL_GetRayIntersectionNonAlloc(ref Ray ray, RaycastHit2D[] results, float distance, int layerMask);
        [MethodImpl(kCall)] static extern Collider2D INTERNAL_CALL_OverlapPoint(ref Vector2 point, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern Collider2D[] INTERNAL_CALL_OverlapPointAll(ref Vector2 point, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern int INTERNAL_CALL_OverlapPointNonAlloc(ref Vector2 point, Collider2D[] results, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern Collider2D INTERNAL_CALL_OverlapCircle(ref Vector2 point, float radius, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern Collider2D[] INTERNAL_CALL_OverlapCircleAll(ref Vector2 point, float radius, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern int INTERNAL_CALL_OverlapCircleNonAlloc(ref Vector2 point, float radius, Collider2D[] results, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern Collider2D INTERNAL_CALL_OverlapArea(ref Vector2 pointA, ref Vector2 pointB, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern Collider2D[] INTERNAL_CALL_OverlapAreaAll(ref Vector2 pointA, ref Vector2 pointB, int layerMask, float minDepth, float maxDepth);
        [MethodImpl(kCall)] static extern int INTERNAL_CALL_OverlapAreaNonAlloc(ref Vector2 pointA, ref Vector2 pointB, Collider2D[] results, int layerMask, float minDepth, float maxDepth);
    }

    // One point of a 2D contact, seen from the collider receiving the message.
    public struct ContactPoint2D
    {
        internal Vector2 m_Point;
        internal Vector2 m_Normal;
        internal Collider2D m_Collider;
        internal Collider2D m_OtherCollider;

        public Vector2 point { get { return m_Point; } }
        // Points from the other collider towards the receiver's.
        public Vector2 normal { get { return m_Normal; } }
        // The other side's collider.
        public Collider2D collider { get { return m_Collider; } }
        // The receiver's own collider.
        public Collider2D otherCollider { get { return m_OtherCollider; } }
    }

    // The report of the 2D collision messages: the other side of the contact as the receiver sees it.
    public class Collision2D
    {
        internal Rigidbody2D m_Rigidbody;
        internal Collider2D m_Collider;
        internal ContactPoint2D[] m_Contacts;
        internal Vector2 m_RelativeVelocity;
        internal bool m_Enabled;

        public bool enabled { get { return m_Enabled; } }
        public Rigidbody2D rigidbody { get { return m_Rigidbody; } }
        public Collider2D collider { get { return m_Collider; } }
        public Transform transform { get { return rigidbody != null ? rigidbody.transform : collider.transform; } }
        public GameObject gameObject { get { return m_Collider != null ? m_Collider.gameObject : null; } }
        public ContactPoint2D[] contacts { get { return m_Contacts; } }
        // The receiver's velocity at the contact minus the other's.
        public Vector2 relativeVelocity { get { return m_RelativeVelocity; } }
    }
}
