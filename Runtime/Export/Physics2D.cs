// 2D physics as scripts use it: the rigidbody's sleep state, the colliders' shapes, ray casts and
// the collision report the 2D collision messages carry.
using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public sealed class Rigidbody2D : Component
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void Sleep();
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void WakeUp();
        // False while asleep, and for a rigidbody that has no body (its game object inactive).
        [MethodImpl(MethodImplOptions.InternalCall)] public extern bool IsAwake();
    }

    public class Collider2D : Behaviour
    {
    }

    public sealed class BoxCollider2D : Collider2D
    {
    }

    public sealed class CircleCollider2D : Collider2D
    {
    }

    public sealed class EdgeCollider2D : Collider2D
    {
        // Fewer than two points are refused with an error, and the chain stays as it was.
        public extern Vector2[] points
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    public sealed class PolygonCollider2D : Collider2D
    {
        // The first path; setting it leaves a single path.
        public extern Vector2[] points
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public extern int pathCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] public extern Vector2[] GetPath(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetPath(int index, Vector2[] points);

        // A regular polygon of at least three sides, from the top clockwise.
        public void CreatePrimitive(int sides) { CreatePrimitive(sides, Vector2.one, Vector2.zero); }
        public void CreatePrimitive(int sides, Vector2 scale) { CreatePrimitive(sides, scale, Vector2.zero); }
        public void CreatePrimitive(int sides, Vector2 scale, Vector2 offset)
        {
            INTERNAL_CALL_CreatePrimitive(this, sides, ref scale, ref offset);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_CreatePrimitive(PolygonCollider2D self, int sides, ref Vector2 scale,
                                                         ref Vector2 offset);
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

    public sealed class Physics2D
    {
        public const int IgnoreRaycastLayer = 1 << 2;
        public const int DefaultRaycastLayers = ~IgnoreRaycastLayer;
        public const int AllLayers = ~0;

        // Every collider along the ray, nearest first, one hit each.
        public static RaycastHit2D[] RaycastAll(Vector2 origin, Vector2 direction,
                                                float distance = float.PositiveInfinity,
                                                int layerMask = DefaultRaycastLayers,
                                                float minDepth = float.NegativeInfinity,
                                                float maxDepth = float.PositiveInfinity)
        {
            return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, layerMask, minDepth, maxDepth);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern RaycastHit2D[] INTERNAL_CALL_RaycastAll(ref Vector2 origin, ref Vector2 direction, float distance,
                                                              int layerMask, float minDepth, float maxDepth);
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
