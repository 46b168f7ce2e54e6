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
            catch (IndexOutOfRangeException)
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
