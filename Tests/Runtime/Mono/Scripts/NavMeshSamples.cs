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
