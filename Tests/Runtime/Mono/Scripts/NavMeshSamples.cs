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

        static string L(OffMeshLinkData d)
        {
            return d.valid + " " + d.activated + " " + (int)d.linkType + " " + V(d.startPos) + " " + V(d.endPos) + " " +
                   (d.offMeshLink == null);
        }

        // An agent off the mesh: the operations that need the crowd answer their neutral values,
        // the stored settings still read back as set.
        public static string AgentOffMesh(NavMeshAgent a)
        {
            string s = a.isOnNavMesh + " " + a.SetDestination(new Vector3(1, 0, 1)) + " " + V(a.destination) + " " +
                       V(a.pathEndPosition) + " " + L(a.currentOffMeshLinkData) + " " + L(a.nextOffMeshLinkData);
            s += " | " + a.remainingDistance + " " + a.hasPath + " " + (int)a.pathStatus + " " + a.GetAreaCost(1);
            NavMeshHit hit;
            s += " " + a.Raycast(new Vector3(3, 0, 3), out hit) + " " + a.FindClosestEdge(out hit) + " " +
                 a.SamplePathPosition(-1, 5, out hit) + " " + a.CalculatePath(new Vector3(3, 0, 3), new NavMeshPath());
            a.Stop();
            a.Resume();
            a.ResetPath();
            a.Move(new Vector3(1, 0, 0));
            a.CompleteOffMeshLink();
#pragma warning disable 618
            a.walkableMask = 5;
            s += " | " + a.areaMask;
            a.areaMask = 9;
            s += " " + a.walkableMask;
#pragma warning restore 618
            a.speed = 4;
            a.angularSpeed = 90;
            a.acceleration = 6;
            a.stoppingDistance = 0.5f;
            a.baseOffset = 0.25f;
            a.radius = 0.75f;
            a.height = 3;
            a.avoidancePriority = 12;
            a.obstacleAvoidanceType = ObstacleAvoidanceType.LowQualityObstacleAvoidance;
            a.autoBraking = false;
            a.autoRepath = false;
            a.autoTraverseOffMeshLink = false;
            a.updatePosition = false;
            a.updateRotation = false;
            s += " " + a.speed + " " + a.angularSpeed + " " + a.acceleration + " " + a.stoppingDistance + " " +
                 a.baseOffset + " " + a.radius + " " + a.height + " " + a.avoidancePriority + " " +
                 a.obstacleAvoidanceType + " " + a.autoBraking + " " + a.autoRepath + " " +
                 a.autoTraverseOffMeshLink + " " + a.updatePosition + " " + a.updateRotation;
            s += " | " + Raised(() => a.SetPath(null)) + " " + Raised(() => a.path = null);
            NavMeshPath copy = a.path;
            s += " " + (int)copy.status;
            return s;
        }

        // A placed agent: area costs by either name, out-of-range indices refused.
        public static string AgentOnMesh(NavMeshAgent a)
        {
            string s = a.isOnNavMesh + " " + a.SetDestination(new Vector3(3, 0, 3)) + " " + V(a.destination);
#pragma warning disable 618
            a.SetLayerCost(2, 3);
            s += " " + a.GetAreaCost(2) + " " + a.GetLayerCost(2);
#pragma warning restore 618
            a.SetAreaCost(-1, 3);
            s += " " + a.GetAreaCost(-1) + " " + a.GetAreaCost(32);
            s += " " + a.Warp(new Vector3(1, 0, 1)) + " " + V(a.nextPosition);
            return s;
        }

        // A link's settings; its end transforms; its instance ID through a link record.
        public static string Link(OffMeshLink l, Transform start, Transform end)
        {
#pragma warning disable 618
            l.navMeshLayer = 3;
            string s = l.area + "";
            l.area = 4;
            s += " " + l.navMeshLayer;
#pragma warning restore 618
            l.costOverride = 2.5f;
            l.biDirectional = false;
            l.activated = false;
            l.autoUpdatePositions = true;
            s += " " + l.costOverride + " " + l.biDirectional + " " + l.activated + " " + l.autoUpdatePositions + " " +
                 l.occupied;
            l.startTransform = start;
            l.endTransform = end;
            s += " " + (l.startTransform == start) + " " + (l.endTransform == end);
            l.endTransform = null;
            s += " " + (l.endTransform == null);
            l.UpdatePositions();
            System.Reflection.MethodInfo find = typeof(OffMeshLinkData).GetMethod(
                "GetOffMeshLinkInternal", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            object record = new OffMeshLinkData();
            s += " " + (find.Invoke(record, new object[] { l.GetInstanceID() }) == (object)l) + " " +
                 (find.Invoke(record, new object[] { start.GetInstanceID() }) == null) + " " +
                 (find.Invoke(record, new object[] { 0 }) == null);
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
