using System;
using OrvexEngine;

namespace OrvexTests
{
    // The physics calls as scripts use them.
    public static class PhysicsSamples
    {
        static string F(float v) { return v.ToString("F2", System.Globalization.CultureInfo.InvariantCulture); }
        static string Raised(Action action)
        {
            try { action(); return "none"; }
            catch (Exception e) { return e.GetType().Name + " \"" + e.Message + "\""; }
        }
        static string Describe(RaycastHit hit)
        {
            return F(hit.point.y) + " " + F(hit.distance) + " " + (hit.collider != null ? hit.collider.name : "null");
        }

        // Down from (0, 10, 0) onto the unit box: a direction of length 1 and 2 alike; too short
        // ones leave every word of the record but the collider.
        public static string DownOntoTheBox(Collider box)
        {
            RaycastHit one, two;
            bool a = Physics.Raycast(new Vector3(0, 10, 0), new Vector3(0, -1, 0), out one, 20, Physics.AllLayers);
            bool b = Physics.Raycast(new Vector3(0, 10, 0), new Vector3(0, -2, 0), out two, 9.6f, Physics.AllLayers);
            bool same = object.ReferenceEquals(box, one.collider) && object.ReferenceEquals(box, two.collider);
            string result = a + " " + Describe(one) + " " + b + " " + Describe(two) + " " + same;
            foreach (float length in new float[] { 0, 1e-5f })
            {
                RaycastHit kept = one;
                bool c = Physics.Raycast(new Vector3(0, 10, 0), new Vector3(0, -length, 0), out kept, 20, Physics.AllLayers);
                result += " | " + c + " " + Describe(kept) + " " + Physics.RaycastAll(new Vector3(0, 10, 0), new Vector3(0, -length, 0), 20, Physics.AllLayers).Length +
                          " " + Physics.CapsuleCastAll(new Vector3(0, 10, 0), new Vector3(0, 11, 0), 0.1f, new Vector3(0, -length, 0), 20, Physics.AllLayers).Length;
            }
            return result;
        }

        // The collider's own ray, the overlap's element class, the capsule and sphere checks.
        public static string ColliderQueries(Collider box)
        {
            RaycastHit hit;
            bool own = box.Raycast(new Ray(new Vector3(0, 0, -5), new Vector3(0, 0, 1)), out hit, 10);
            Collider[] near = Physics.OverlapSphere(new Vector3(0, 0.9f, 0), 0.5f, Physics.AllLayers);
            return own + " " + object.ReferenceEquals(box, hit.collider) + " " + F(hit.distance) + " " + near.Length + " " +
                   near.GetType().GetElementType().Name + " " + Physics.CheckSphere(new Vector3(0, 0.9f, 0), 0.5f, Physics.AllLayers) + " " +
                   Physics.CheckCapsule(new Vector3(3, 0, 0), new Vector3(4, 0, 0), 0.5f, Physics.AllLayers) + " " +
                   Raised(() => Physics.IgnoreCollision(box, null, true));
        }

        // Stubs read zero whatever was set; the body's settings round-trip.
        public static string Settings(Rigidbody body)
        {
            Physics.maxAngularVelocity = 5;
            Physics.penetrationPenaltyForce = 3;
            Physics.sleepVelocity = 2;
            body.sleepAngularVelocity = 4;
            body.useConeFriction = true;
            body.mass = 2.5f;
            body.drag = 0.25f;
            body.velocity = new Vector3(1, 2, 3);
            body.constraints = RigidbodyConstraints.FreezeRotation;
            return F(Physics.maxAngularVelocity) + " " + F(Physics.penetrationPenaltyForce) + " " + F(Physics.sleepVelocity) + " " +
                   F(body.sleepAngularVelocity) + " " + body.useConeFriction + " " + F(body.mass) + " " + F(body.drag) + " " +
                   F(body.velocity.y) + " " + body.freezeRotation;
        }

        // A call on a destroyed body raises with an empty message; a zero sweep answers first.
        public static string DestroyedBody(Rigidbody body)
        {
            RaycastHit hit;
            bool swept = true;
            string sweep = Raised(() => { swept = body.SweepTest(Vector3.zero, out hit, 10); });
            return Raised(() => { float m = body.mass; }) + " " + Raised(() => body.AddForce(Vector3.up)) + " " + sweep + " " + swept;
        }

        // The motor and limits go back whole: freeSpin widened with its sign, the reserved words kept.
        public static void RewriteHinge(HingeJoint hinge)
        {
            hinge.motor = hinge.motor;
            JointLimits limits = hinge.limits;
            limits.min = -30;
            hinge.limits = limits;
        }

        public static void ConnectTo(Joint joint, Rigidbody body) { joint.connectedBody = body; }
        public static string Connected(Joint joint) { return joint.connectedBody == null ? "null" : joint.connectedBody.name; }

        // Reading material replaces the shared one by the collider's own instance, once.
        public static string Material(Collider collider, string sharedName)
        {
            if (sharedName != null)
                collider.sharedMaterial = new PhysicMaterial(sharedName);
            PhysicMaterial first = collider.material;
            return first.name + " " + (collider.sharedMaterial == first) + " " + (collider.material == first);
        }

        // The cloth's eight-bit frequency, its two float flags, the stub, and a coefficient array one
        // longer than the cloth's.
        public static string ClothSettings(Cloth cloth)
        {
            uint frequency = cloth.solverFrequency;
            cloth.useContinuousCollision = 0.5f;
            cloth.useVirtualParticles = 0;
            cloth.selfCollision = true;
            int before = cloth.coefficients.Length;
            cloth.coefficients = new ClothSkinningCoefficient[before + 1];
            return frequency + " " + F(cloth.useContinuousCollision) + " " + F(cloth.useVirtualParticles) + " " +
                   cloth.selfCollision + " " + cloth.vertices.Length + " " + before + " " + cloth.coefficients.Length;
        }

        // In the air the wheel reports no ground and leaves the record.
        public static string Airborne(WheelCollider wheel)
        {
            WheelHit hit = new WheelHit();
            hit.force = 42;
            bool grounded = wheel.GetGroundHit(out hit);
            return grounded + " " + F(hit.force);
        }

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
