using System;
using System.Text;
using OrvexEngine;

namespace OrvexTests
{
    // The 2D colliders' shape calls and the 2D collision report as scripts see them.
    public static class Physics2DSamples
    {
        static string F(float v) { return v.ToString("F2"); }
        static string P(Vector2 v) { return "(" + F(v.x) + " " + F(v.y) + ")"; }
        static string Points(Vector2[] points)
        {
            StringBuilder text = new StringBuilder(points.Length.ToString());
            foreach (Vector2 point in points)
                text.Append(" ").Append(P(point));
            return text.ToString();
        }

        // One point and a null array are refused; two and three are taken.
        public static string EdgePoints(EdgeCollider2D edge)
        {
            edge.points = new Vector2[] { new Vector2(3, 3) };
            edge.points = null;
            string text = Points(edge.points);
            edge.points = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1) };
            return text + " | " + Points(edge.points);
        }

        // Two sides and a zero or negative scale are refused; a square of scale 2 is a diamond.
        public static string Primitives(PolygonCollider2D polygon)
        {
            polygon.CreatePrimitive(2);
            polygon.CreatePrimitive(4, new Vector2(0, 1));
            polygon.CreatePrimitive(4, new Vector2(1, -1), Vector2.zero);
            string text = polygon.points.Length.ToString();
            polygon.CreatePrimitive(4, new Vector2(2, 2), new Vector2(1, 0));
            return text + " | " + Points(polygon.points);
        }

        // Paths added, replaced, read back and cut again; a path out of range raises.
        public static string Paths(PolygonCollider2D polygon)
        {
            polygon.pathCount = 2;
            polygon.SetPath(1, new Vector2[] { new Vector2(5, 5), new Vector2(6, 5), new Vector2(6, 6) });
            string text = polygon.pathCount + " " + Points(polygon.GetPath(1));
            try
            {
                polygon.GetPath(2);
                text += " no raise";
            }
            catch (ArgumentException)
            {
                text += " raised";
            }
            polygon.points = new Vector2[] { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 0) };
            return text + " | " + polygon.pathCount + " " + Points(polygon.GetPath(0));
        }

        // Every hit along x from the origin, with the collider's own wrapper.
        public static string RayAll()
        {
            StringBuilder text = new StringBuilder();
            foreach (RaycastHit2D hit in Physics2D.RaycastAll(Vector2.zero, new Vector2(3, 0)))
                text.Append(hit.collider.name).Append(" ").Append(F(hit.fraction)).Append(" ")
                    .Append(P(hit.point)).Append(P(hit.normal)).Append(hit ? " hit " : " none ");
            text.Append(Physics2D.RaycastAll(Vector2.zero, new Vector2(0, 1), 10).Length);
            return text.ToString();
        }

        static string Hits(RaycastHit2D[] hits, int count)
        {
            StringBuilder text = new StringBuilder(count.ToString());
            for (int i = 0; i < count; ++i)
                text.Append(" ").Append(hits[i].collider.name);
            return text.ToString();
        }
        static string Colliders(Collider2D[] colliders, int count)
        {
            StringBuilder text = new StringBuilder(count.ToString());
            for (int i = 0; i < count; ++i)
                text.Append(" ").Append(colliders[i] != null ? colliders[i].name : "null");
            return text.ToString();
        }
        static string Single(RaycastHit2D hit) { return hit ? hit.collider.name : "miss"; }

        // The three forms of each query over five boxes at x 2, 4, 6, 8 and 10: the nearest hit,
        // all of them, and as many as three slots hold; null and empty arrays take nothing.
        public static string QueryForms()
        {
            Vector2 o = Vector2.zero, x = new Vector2(1, 0), end = new Vector2(12, 0), miss = new Vector2(0, 5);
            RaycastHit2D[] three = new RaycastHit2D[3];
            StringBuilder t = new StringBuilder();
            t.Append("line ").Append(Single(Physics2D.Linecast(o, end))).Append(" ")
             .Append(Physics2D.LinecastAll(o, end).Length).Append(" ")
             .Append(Hits(three, Physics2D.LinecastNonAlloc(o, end, three))).Append(" ")
             .Append(Physics2D.LinecastNonAlloc(o, end, null));
            t.Append(" | ray ").Append(Single(Physics2D.Raycast(o, x))).Append(" ")
             .Append(Physics2D.RaycastAll(o, x).Length).Append(" ")
             .Append(Hits(three, Physics2D.RaycastNonAlloc(o, x, three))).Append(" ")
             .Append(Physics2D.RaycastNonAlloc(o, x, null)).Append(" ")
             .Append(Physics2D.RaycastNonAlloc(o, x, new RaycastHit2D[0]));
            t.Append(" | circle ").Append(Single(Physics2D.CircleCast(o, 0.2f, x, 7))).Append(" ")
             .Append(Physics2D.CircleCastAll(o, 0.2f, x, 7).Length).Append(" ")
             .Append(Hits(three, Physics2D.CircleCastNonAlloc(o, 0.2f, x, three, 7)));
            t.Append(" | box ").Append(Single(Physics2D.BoxCast(o, new Vector2(0.2f, 0.2f), 0, x))).Append(" ")
             .Append(Physics2D.BoxCastAll(o, new Vector2(0.2f, 0.2f), 0, x, 5).Length).Append(" ")
             .Append(Hits(three, Physics2D.BoxCastNonAlloc(o, new Vector2(0.2f, 0.2f), 0, x, three)));
            Ray down = new Ray(new Vector3(9, 0, -1), new Vector3(1, 0, 1));
            t.Append(" | intersection ").Append(Single(Physics2D.GetRayIntersection(down))).Append(" ")
             .Append(Physics2D.GetRayIntersectionAll(down).Length).Append(" ")
             .Append(Hits(three, Physics2D.GetRayIntersectionNonAlloc(down, three)));
            t.Append(" | miss ").Append(Single(Physics2D.Raycast(miss, x))).Append(" ")
             .Append(Physics2D.RaycastAll(miss, x).Length).Append(" ")
             .Append(Physics2D.RaycastNonAlloc(miss, x, three)).Append(" ").Append(three[0].collider.name);

            Vector2 a = new Vector2(0, -1), b = new Vector2(12, 1);
            Collider2D[] two = new Collider2D[2];
            Collider2D[] seven = new Collider2D[7];
            seven[6] = Physics2D.OverlapPoint(new Vector2(10, 0));
            t.Append(" | point ").Append(Physics2D.OverlapPoint(new Vector2(4, 0)).name).Append(" ")
             .Append(Physics2D.OverlapPointAll(new Vector2(4, 0)).Length).Append(" ")
             .Append(Physics2D.OverlapPointNonAlloc(new Vector2(4, 0), null)).Append(" ")
             .Append(Physics2D.OverlapPoint(miss) == null);
            t.Append(" | circle ").Append(Physics2D.OverlapCircleAll(new Vector2(5, 0), 1.2f).Length).Append(" ")
             .Append(Colliders(two, Physics2D.OverlapCircleNonAlloc(new Vector2(5, 0), 1.2f, two)));
            t.Append(" | area ").Append(Physics2D.OverlapArea(a, b) != null).Append(" ")
             .Append(Physics2D.OverlapAreaAll(a, b).Length).Append(" ")
             .Append(Physics2D.OverlapAreaNonAlloc(a, b, two)).Append(" ")
             .Append(Colliders(seven, Physics2D.OverlapAreaNonAlloc(a, b, seven))).Append(" ")
             .Append(seven[5] == null).Append(" ").Append(seven[6].name);
            return t.ToString();
        }

        // The settings' aliases and refusals: one callbacks flag, iterations at least 1, layers
        // outside 0..31 refused, null colliders answered false.
        public static string Settings()
        {
            StringBuilder t = new StringBuilder();
            Physics2D.deleteStopsCallbacks = true;
            t.Append(Physics2D.changeStopsCallbacks).Append(" ");
            Physics2D.changeStopsCallbacks = false;
            t.Append(Physics2D.deleteStopsCallbacks).Append(" ");
            Physics2D.velocityIterations = 0;
            Physics2D.positionIterations = 7;
            t.Append(Physics2D.velocityIterations).Append(" ").Append(Physics2D.positionIterations).Append(" ");
            Vector2 gravity = Physics2D.gravity;
            Physics2D.gravity = new Vector2(1, -5);
            t.Append(P(Physics2D.gravity)).Append(" ");
            Physics2D.gravity = gravity;
            Physics2D.baumgarteScale = 0.3f;
            Physics2D.timeToSleep = 2;
            t.Append(F(Physics2D.baumgarteScale)).Append(" ").Append(F(Physics2D.timeToSleep)).Append(" ");
            Physics2D.IgnoreLayerCollision(40, 0);
            t.Append(Physics2D.GetIgnoreLayerCollision(3, 32)).Append(" ");
            Physics2D.IgnoreLayerCollision(8, 9);
            t.Append(Physics2D.GetIgnoreLayerCollision(9, 8)).Append(" ");
            Physics2D.IgnoreLayerCollision(8, 9, false);
            t.Append(Physics2D.GetIgnoreLayerCollision(9, 8)).Append(" ");
            Physics2D.IgnoreCollision(null, null);
            t.Append(Physics2D.GetIgnoreCollision(null, null)).Append(" ").Append(Physics2D.IsTouching(null, null))
             .Append(" ").Append(Physics2D.IsTouchingLayers(null));
            return t.ToString();
        }

        static string Raises(Action call)
        {
            try
            {
                call();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        // A body without a Box2D body is awake; paths out of range raise, a negative index before
        // the instance (a destroyed one) is tested; a negative path count is refused; the edge's
        // reset.
        public static string Shapes(Rigidbody2D inactiveBody, PolygonCollider2D polygon, EdgeCollider2D edge,
                                    PolygonCollider2D gone)
        {
            StringBuilder t = new StringBuilder();
            t.Append(inactiveBody.IsAwake()).Append(" ").Append(inactiveBody.IsSleeping()).Append(" | ");
            polygon.pathCount = 2;
            polygon.SetPath(0, new Vector2[] { new Vector2(0, 0), new Vector2(0, 1), new Vector2(1, 1), new Vector2(1, 0) });
            polygon.SetPath(1, new Vector2[] { new Vector2(3, 0), new Vector2(3, 1), new Vector2(4, 0) });
            t.Append(polygon.GetTotalPointCount()).Append(" | ");
            t.Append(Raises(() => polygon.GetPath(-1))).Append(" | ");
            t.Append(Raises(() => polygon.GetPath(2))).Append(" | ");
            t.Append(Raises(() => gone.SetPath(-3, null))).Append(" | ");
            t.Append(Raises(() => gone.SetPath(0, null))).Append(" | ");
            t.Append(Raises(() => polygon.pathCount = -1)).Append(" ").Append(polygon.pathCount).Append(" | ");
            gone.CreatePrimitive(2);
            edge.points = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(2, 1) };
            t.Append(edge.pointCount).Append(" ").Append(edge.edgeCount).Append(" ");
            edge.Reset();
            t.Append(edge.pointCount).Append(" ").Append(edge.edgeCount).Append(" ").Append(Points(edge.points));
            return t.ToString();
        }

        // Joint records by reference, effector flags by class, a material made by a script.
        public static string Parts(HingeJoint2D hinge, WheelJoint2D wheel, AreaEffector2D area,
                                   PlatformEffector2D platform, Collider2D collider)
        {
            StringBuilder t = new StringBuilder();
            JointMotor2D motor = new JointMotor2D();
            motor.motorSpeed = 30;
            motor.maxMotorTorque = 50;
            hinge.motor = motor;
            JointAngleLimits2D limits = new JointAngleLimits2D();
            limits.min = -10;
            limits.max = 45;
            hinge.limits = limits;
            t.Append(hinge.useMotor).Append(" ").Append(F(hinge.motor.motorSpeed)).Append(" ")
             .Append(F(hinge.motor.maxMotorTorque)).Append(" ").Append(hinge.useLimits).Append(" ")
             .Append(F(hinge.limits.min)).Append(" ").Append(F(hinge.limits.max)).Append(" | ");
            JointSuspension2D suspension = new JointSuspension2D();
            suspension.dampingRatio = 0.5f;
            suspension.frequency = 3;
            suspension.angle = 80;
            wheel.suspension = suspension;
            t.Append(F(wheel.suspension.dampingRatio)).Append(" ").Append(F(wheel.suspension.frequency)).Append(" ")
             .Append(F(wheel.suspension.angle)).Append(" | ");
            t.Append(area.requiresCollider).Append(" ").Append(area.designedForTrigger).Append(" ")
             .Append(area.designedForNonTrigger).Append(" ").Append(platform.designedForTrigger).Append(" ")
             .Append(platform.designedForNonTrigger).Append(" | ");
            area.forceTarget = EffectorSelection2D.Collider;
            area.forceMagnitude = 4;
            platform.oneWay = false;
            t.Append(area.forceTarget).Append(" ").Append(F(area.forceMagnitude)).Append(" ").Append(platform.oneWay)
             .Append(" | ");
            PhysicsMaterial2D material = new PhysicsMaterial2D("Bouncy");
            material.bounciness = 0.75f;
            collider.sharedMaterial = material;
            t.Append(material.name).Append(" ").Append(F(collider.sharedMaterial.bounciness)).Append(" ")
             .Append(collider.sharedMaterial == material);
            collider.sharedMaterial = null;
            t.Append(" ").Append(collider.sharedMaterial == null);
            return t.ToString();
        }

        public static string Report(Collision2D collision)
        {
            StringBuilder text = new StringBuilder();
            text.Append(collision.rigidbody != null ? collision.rigidbody.name : "none");
            text.Append(" ").Append(collision.collider.name).Append(" ").Append(collision.gameObject.name);
            text.Append(" ").Append(P(collision.relativeVelocity)).Append(" ").Append(collision.enabled);
            text.Append(" ").Append(collision.contacts.Length);
            foreach (ContactPoint2D contact in collision.contacts)
                text.Append(" ").Append(P(contact.point)).Append(P(contact.normal)).Append(" ")
                    .Append(contact.collider.name).Append("/").Append(contact.otherCollider.name);
            return text.ToString();
        }
    }
}
