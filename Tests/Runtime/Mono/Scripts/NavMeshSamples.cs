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

        static string H(NavMeshHit h)
        {
            return h.hit + " " + V(h.position) + " " + V(h.normal) + " " + h.distance.ToString("F2") + " " + h.mask;
        }

        // Queries over the loaded mesh (flat at y 0 from (0, 0) to (4, 4)): found, too far, outside
        // the areas asked for; the triangles; the project's costs and names.
        public static string Queries()
        {
            NavMeshHit hit;
            string s = NavMesh.SamplePosition(new Vector3(2, 1, 2), out hit, 2, NavMesh.AllAreas) + " " + H(hit);
            s += " | " + NavMesh.SamplePosition(new Vector3(100, 1, 100), out hit, 2, NavMesh.AllAreas) + " " + H(hit);
            s += " | " + NavMesh.SamplePosition(new Vector3(2, 1, 2), out hit, 2, 0) + " " + hit.hit;
            s += " | " + NavMesh.Raycast(new Vector3(2, 0, 2), new Vector3(30, 0, 2), out hit, NavMesh.AllAreas) + " " +
                 hit.position.x.ToString("F2");
            s += " | " + NavMesh.FindClosestEdge(new Vector3(2, 0, 3), out hit, NavMesh.AllAreas) + " " +
                 hit.distance.ToString("F2");
            NavMeshPath path = new NavMeshPath();
            s += " | " + NavMesh.CalculatePath(new Vector3(1, 0, 1), new Vector3(3.5f, 0, 3.5f), NavMesh.AllAreas, path) +
                 " " + (int)path.status + " " + path.corners.Length;
            Vector3[] two = new Vector3[2];
            s += " " + path.GetCornersNonAlloc(two) + " " + V(two[1]);
            path.ClearCorners();
            s += " " + (int)path.status + " " + path.corners.Length;
            NavMeshTriangulation t = NavMesh.CalculateTriangulation();
            s += " | " + (t.vertices.Length > 0) + " " + (t.indices.Length == 3 * t.areas.Length);
#pragma warning disable 618
            Vector3[] v;
            int[] i;
            NavMesh.Triangulate(out v, out i);
            s += " " + (v.Length == t.vertices.Length) + " " + (i.Length == t.indices.Length);
            NavMesh.AddOffMeshLinks();
            NavMesh.RestoreNavMesh();
            NavMesh.SetLayerCost(3, 2.5f);
            s += " | " + NavMesh.GetAreaCost(3).ToString("F2") + " " + NavMesh.GetLayerCost(3).ToString("F2");
            NavMesh.SetAreaCost(40, 9);
            NavMesh.SetAreaCost(-1, 9);
            s += " " + NavMesh.GetAreaCost(40).ToString("F2") + " " + NavMesh.GetAreaCost(-1).ToString("F2") + " " +
                 NavMesh.GetAreaFromName("Walkable") + " " + NavMesh.GetNavMeshLayerFromName("Default") + " " +
                 NavMesh.GetAreaFromName("Swamp");
#pragma warning restore 618
            return s;
        }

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
