using OrvexEngine;

namespace OrvexTests
{
    // The navigation calls as scripts use them.
    public static class NavMeshSamples
    {
        static string Raised(System.Action action)
        {
            try { action(); return "none"; }
            catch (System.Exception e) { return e.GetType().Name + " '" + e.Message + "'"; }
        }

        static string V(Vector3 v) { return v.x.ToString("F2") + " " + v.y.ToString("F2") + " " + v.z.ToString("F2"); }

        // Height and radius against the box's size; the other settings read back as set.
        public static string Obstacle(NavMeshObstacle o)
        {
            o.height = 2;
            string s = o.height.ToString("F2") + " " + o.size.y.ToString("F2");
            o.radius = 0.7f;
            s += " " + o.radius.ToString("F2") + " " + o.size.x.ToString("F2") + " " + o.size.z.ToString("F2");
            o.size = new Vector3(1, 3, 1);
            s += " " + o.height.ToString("F2") + " " + o.radius.ToString("F2");
            o.center = new Vector3(0, 1, 2);
            o.velocity = new Vector3(3, 0, 0);
            o.shape = NavMeshObstacleShape.Box;
            o.carving = true;
            o.carveOnlyStationary = false;
            o.carvingMoveThreshold = 0.25f;
            o.carvingTimeToStationary = 1.5f;
            return s + " | " + V(o.center) + " | " + V(o.velocity) + " | " + o.shape + " " + o.carving + " " +
                   o.carveOnlyStationary + " " + o.carvingMoveThreshold.ToString("F2") + " " +
                   o.carvingTimeToStationary.ToString("F2");
        }

        // A new path: invalid, no corners, none written into any array; clearing keeps the status;
        // once destroyed every call raises and a second destroy frees nothing.
        public static string Path()
        {
            NavMeshPath path = new NavMeshPath();
            string s = (int)path.status + " " + path.corners.Length + " " + path.GetCornersNonAlloc(null) + " " +
                       path.GetCornersNonAlloc(new Vector3[1]) + " " + path.GetCornersNonAlloc(new Vector3[4]);
            path.ClearCorners();
            s += " " + (int)path.status;
            System.Reflection.MethodInfo destroy = typeof(NavMeshPath).GetMethod(
                "DestroyNavMeshPath", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            destroy.Invoke(path, null);
            destroy.Invoke(path, null);
            s += " " + Raised(() => { NavMeshPathStatus x = path.status; }) + " " +
                 Raised(() => path.GetCornersNonAlloc(new Vector3[4])) + " " + Raised(() => path.ClearCorners()) +
                 " " + Raised(() => { Vector3[] c = path.corners; });
            System.GC.SuppressFinalize(path);
            return s;
        }
    }
}
