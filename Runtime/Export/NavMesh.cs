// The navigation mesh as scripts see it: so far the crowd's settings.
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

        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetAvoidancePredictionTime(float t);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float GetAvoidancePredictionTime();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void SetPathfindingIterationsPerFrame(int iter);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern int GetPathfindingIterationsPerFrame();
    }
}
