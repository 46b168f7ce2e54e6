using OrvexEngine;

namespace OrvexTests
{
    // The ray calls of Physics as scripts use them, against one collider at the origin.
    public static class PhysicsSamples
    {
        static string F(float v) { return v.ToString("F2", System.Globalization.CultureInfo.InvariantCulture); }

        // A direction too short to normalise finds nothing in every form.
        public static string ZeroDirection()
        {
            RaycastHit hit;
            bool closest = Physics.Raycast(new Vector3(-5, 0, 0), new Vector3(0, 0, 0), out hit, 100, Physics.AllLayers);
            bool any = Physics.Raycast(new Vector3(-5, 0, 0), new Vector3(0, 0, 0), 100, Physics.AllLayers);
            RaycastHit[] all = Physics.RaycastAll(new Vector3(-5, 0, 0), new Vector3(0, 0, 0), 100, Physics.AllLayers);
            return closest + " " + any + " " + all.Length;
        }

        // Along +x from x = -5 with a direction of length 3: the hit's collider is the collider's
        // own script object, in the closest and the all forms.
        public static string Hit(Collider expected)
        {
            RaycastHit hit;
            bool found = Physics.Raycast(new Vector3(-5, 0, 0), new Vector3(3, 0, 0), out hit, float.PositiveInfinity, Physics.AllLayers);
            RaycastHit[] all = Physics.RaycastAll(new Ray(new Vector3(-5, 0, 0), new Vector3(1, 0, 0)), 100, Physics.AllLayers);
            return found + " " + object.ReferenceEquals(expected, hit.collider) + " " + F(hit.distance) + " " + F(hit.point.x) + " " +
                   F(hit.normal.x) + " " + hit.triangleIndex + " " + all.Length + " " +
                   (all.Length > 0 && object.ReferenceEquals(expected, all[0].collider)) + " " +
                   Physics.Raycast(new Vector3(-5, 0, 0), new Vector3(1, 0, 0), 3.0f, Physics.AllLayers);
        }
    }
}
