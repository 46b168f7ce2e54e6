// The navigation mesh as scripts see it: the crowd's settings, path searches, the script-owned
// path and the agent component.
using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public static class NavMesh
    {
        // Seconds ahead that agents look for collisions; never negative.
        public static float avoidancePredictionTime
        {
            get { return GetAvoidancePredictionTime(); }
            set { SetAvoidancePredictionTime(value); }
        }

        // Path-search iterations all agents share each frame; never negative.
        public static int pathfindingIterationsPerFrame
        {
            get { return GetPathfindingIterationsPerFrame(); }
            set { SetPathfindingIterationsPerFrame(value); }
        }

        // A path from source to target over the areas of areaMask; false when there is none.
        public static bool CalculatePath(Vector3 sourcePosition, Vector3 targetPosition, int areaMask, NavMeshPath path)
        {
            return INTERNAL_CALL_CalculatePathInternal(ref sourcePosition, ref targetPosition, areaMask, path);
        }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_CalculatePathInternal(ref Vector3 sourcePosition, ref Vector3 targetPosition, int areaMask, NavMeshPath path);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetAvoidancePredictionTime(float t);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetAvoidancePredictionTime();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPathfindingIterationsPerFrame(int iter);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetPathfindingIterationsPerFrame();
    }

    public enum NavMeshPathStatus
    {
        PathComplete = 0,
        PathPartial = 1,
        PathInvalid = 2
    }

    // A path the engine fills; the native path lives until the object is finalized.
    public sealed class NavMeshPath
    {
        internal IntPtr m_Ptr;
#pragma warning disable 414
        internal Vector3[] m_corners;
#pragma warning restore 414

        [MethodImpl(MethodImplOptions.InternalCall)] public extern NavMeshPath();
        ~NavMeshPath() { DestroyNavMeshPath(); m_Ptr = IntPtr.Zero; }

        public Vector3[] corners { get { return CalculateCornersInternal(); } }
        public extern NavMeshPathStatus status { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The path's corners into results, at most its length; the count written.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetCornersNonAlloc(Vector3[] results);
        // Empties the path; its status stays.
        public void ClearCorners() { ClearCornersInternal(); m_corners = null; }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void DestroyNavMeshPath();
        [MethodImpl(MethodImplOptions.InternalCall)] extern Vector3[] CalculateCornersInternal();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void ClearCornersInternal();
    }

    public sealed class NavMeshAgent : Behaviour
    {
        public bool SetDestination(Vector3 target) { return INTERNAL_CALL_SetDestination(this, ref target); }
        public extern bool isOnNavMesh { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_SetDestination(NavMeshAgent self, ref Vector3 target);
    }

    public enum NavMeshObstacleShape
    {
        Capsule = 0,
        Box = 1
    }

    // Scripts switch obstacles through Behaviour's enabled; radius and height size the capsule,
    // size the box.
    public sealed class NavMeshObstacle : Behaviour
    {
        public extern float height { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float radius { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 velocity { get { Vector3 v; INTERNAL_get_velocity(out v); return v; } set { INTERNAL_set_velocity(ref value); } }
        public extern bool carving { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool carveOnlyStationary { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float carvingMoveThreshold { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float carvingTimeToStationary { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern NavMeshObstacleShape shape { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public Vector3 center { get { Vector3 v; INTERNAL_get_center(out v); return v; } set { INTERNAL_set_center(ref value); } }
        public Vector3 size { get { Vector3 v; INTERNAL_get_size(out v); return v; } set { INTERNAL_set_size(ref value); } }

        [MethodImpl(MethodImplOptions.InternalCall)] internal extern void FitExtents();

        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_velocity(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_velocity(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_center(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_size(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_size(ref Vector3 value);
    }
}
