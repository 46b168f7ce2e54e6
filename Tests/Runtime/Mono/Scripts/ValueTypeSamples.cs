using System;
using System.Collections.Generic;
using System.Globalization;
using OrvexEngine;

namespace OrvexTests
{
    // The value types as scripts compute with them, one worked value a line: "name result".
    public static class ValueTypeSamples
    {
        // Up to five decimals, so that the last bit of a float does not decide the text.
        static string N(float value) { return value.ToString("0.#####", CultureInfo.InvariantCulture); }
        static string V(Vector3 v) { return v.ToString("F2"); }
        static string Thrown(Action call)
        {
            try
            {
                call();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + " " + e.Message;
            }
        }

        public static string Vectors()
        {
            Vector3 a = new Vector3(1, 2, 3), b = new Vector3(4, 5, 6);
            Vector3 tiny = new Vector3(1e-6f, 0, 0);
            tiny.Normalize();
            Vector3 indexed = a;
            indexed[2] = 7;
            Vector2 p = new Vector2(3, 4);
            Vector3 widened = new Vector2(1, 2);
            Vector2 narrowed = a;
            Vector4 w = new Vector4(1, 1, 1, 1);
            Vector4 fromVector3 = a;
            return string.Join("\n", new string[] {
                "add " + (a + b) + " sub " + (a - b) + " neg " + (-a),
                "scale " + (a * 2) + " " + (2 * a) + " div " + (a / 2),
                "equal " + (a == new Vector3(1, 2, 3.000001f)) + " " + (a == new Vector3(1, 2, 3.001f)) + " " + (a != b),
                "index " + N(a[0]) + " " + N(a[1]) + " " + N(a[2]) + " set " + indexed + " " + Thrown(delegate { float f = a[3]; }),
                "axes " + (Vector3.right + Vector3.up + Vector3.forward) + " " + (Vector3.left + Vector3.down + Vector3.back) + " " +
                    Vector3.zero + " " + Vector3.one,
                "length " + N(new Vector3(3, 4, 0).magnitude) + " " + N(new Vector3(3, 4, 0).sqrMagnitude) + " " +
                    V(new Vector3(3, 4, 0).normalized) + " tiny " + tiny,
                "dot " + N(Vector3.Dot(a, b)) + " cross " + Vector3.Cross(Vector3.right, Vector3.up) + " " + Vector3.Cross(a, b),
                "distance " + N(Vector3.Distance(new Vector3(1, 1, 1), new Vector3(4, 5, 1))) + " angle " +
                    N(Vector3.Angle(Vector3.right, Vector3.up)),
                "lerp " + Vector3.Lerp(Vector3.zero, new Vector3(10, 20, 30), 0.25f) + " " +
                    Vector3.Lerp(Vector3.zero, new Vector3(10, 20, 30), 2) + " " +
                    Vector3.LerpUnclamped(Vector3.zero, new Vector3(10, 20, 30), 2),
                "movetowards " + Vector3.MoveTowards(Vector3.zero, new Vector3(10, 0, 0), 3) + " " +
                    Vector3.MoveTowards(Vector3.zero, new Vector3(10, 0, 0), 20),
                "minmax " + Vector3.Scale(a, new Vector3(2, 3, 4)) + " " + Vector3.Min(new Vector3(1, 5, 3), new Vector3(4, 2, 6)) +
                    " " + Vector3.Max(new Vector3(1, 5, 3), new Vector3(4, 2, 6)),
                "project " + Vector3.Project(new Vector3(1, 1, 0), Vector3.right) + " reflect " +
                    Vector3.Reflect(new Vector3(1, -1, 0), Vector3.up) + " clamp " + V(Vector3.ClampMagnitude(new Vector3(3, 4, 0), 1)),
                "text " + new Vector3(1.24f, -2, 0.06f) + " " + new Vector3(1.4f, 0, 0).ToString("F2"),
                "vector2 " + (p + Vector2.one) + " " + N(p.magnitude) + " " + p.normalized.ToString("F2") + " " +
                    N(Vector2.Dot(p, Vector2.right)) + " " + N(Vector2.Distance(Vector2.zero, p)) + " " +
                    Vector2.Lerp(Vector2.zero, p, 0.5f) + " " + N(Vector2.Angle(Vector2.right, Vector2.up)) + " " + widened + " " +
                    narrowed + " " + (p == new Vector2(3, 4)),
                "vector4 " + (w + w) + " " + N(Vector4.Dot(w, w)) + " " + N(w.magnitude) + " " + w.normalized + " " + fromVector3 + " " +
                    Vector4.Lerp(Vector4.zero, w, 0.5f) + " " + N(w[3]) + " " + Thrown(delegate { float f = w[4]; }),
            });
        }

        public static string Rotations()
        {
            Quaternion turn = Quaternion.Euler(0, 90, 0);
            Quaternion q = Quaternion.Euler(10, 20, 30);
            return string.Join("\n", new string[] {
                "identity " + Quaternion.identity + " " + (Quaternion.identity * new Vector3(1, 2, 3)),
                "turn " + V(turn * Vector3.forward) + " " + V(Quaternion.Euler(90, 0, 0) * Vector3.forward) + " " +
                    V(Quaternion.Euler(0, 0, 90) * Vector3.right),
                "compose " + (turn * turn == Quaternion.Euler(0, 180, 0)) + " " + (turn * turn == turn) + " " +
                    (Quaternion.Inverse(q) * q == Quaternion.identity),
                "euler " + q.eulerAngles + " angle " + Quaternion.Angle(Quaternion.identity, turn).ToString("F2") + " " +
                    N(Quaternion.Angle(q, q)),
                "towards " + V(Quaternion.RotateTowards(Quaternion.identity, turn, 30).eulerAngles) + " index " + N(Quaternion.identity[3]),
            });
        }

        public static string Colors()
        {
            return string.Join("\n", new string[] {
                "constants " + Color.red + " " + Color.yellow + " " + Color.clear,
                "lerp " + Color.Lerp(Color.black, Color.white, 0.5f) + " " + Color.Lerp(Color.black, Color.white, 3),
                "arithmetic " + (Color.red + new Color(0, 0, 1, 0) == Color.magenta) + " " + (Color.red + Color.blue == Color.magenta) + " " + (Color.white * 0.5f) + " " + (Color.white * Color.cyan),
                "to32 " + (Color32)new Color(1, 0.5f, 0, 1) + " " + (Color32)new Color(2, -1, 0.2f, 1) + " from32 " +
                    (Color)new Color32(255, 0, 51, 255),
                "lerp32 " + Color32.Lerp(new Color32(0, 0, 0, 0), new Color32(255, 255, 255, 255), 0.5f) + " gray " +
                    N(Color.white.grayscale) + " " + N(new Color(0.2f, 0.9f, 0.4f).maxColorComponent) + " " + N(Color.gray[0]),
            });
        }

        public static string RectsBoundsAndMatrices()
        {
            Rect r = new Rect(10, 20, 30, 40);
            Rect moved = r;
            moved.xMin = 0;
            Bounds box = new Bounds(Vector3.zero, new Vector3(2, 4, 6));
            Bounds grown = box;
            grown.Encapsulate(new Vector3(5, 0, 0));
            Bounds expanded = box;
            expanded.Expand(2);
            Matrix4x4 trs = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.Euler(0, 90, 0), new Vector3(2, 2, 2));
            Matrix4x4 set = Matrix4x4.identity;
            set[1, 3] = 5;
            return string.Join("\n", new string[] {
                "rect " + N(r.xMax) + " " + N(r.yMax) + " " + r.center + " " + r.Contains(new Vector2(15, 25)) + " " +
                    r.Contains(new Vector2(40, 30)) + " " + r.Overlaps(new Rect(35, 55, 10, 10)) + " " + r.Overlaps(new Rect(40, 20, 5, 5)),
                "rect text " + Rect.MinMaxRect(1, 2, 4, 6) + " " + moved + " " + (r == new Rect(10, 20, 30, 40)),
                "bounds " + box.size + " " + box.min + " " + box.max + " " + box,
                "bounds grown " + grown.center + " " + grown.size + " " + expanded.size + " " + box.Contains(new Vector3(1, 0, 0)) + " " +
                    box.Intersects(new Bounds(new Vector3(1.5f, 0, 0), Vector3.one)) + " " + box.Intersects(new Bounds(new Vector3(3, 0, 0), Vector3.one)),
                "matrix " + trs.MultiplyPoint3x4(Vector3.right) + " " + trs.MultiplyVector(Vector3.right) + " " + N(trs[0, 3]) + " " +
                    N(trs[13]) + " " + trs.GetColumn(3) + " " + trs.GetRow(3),
                "matrix product " + (trs * trs.inverse == Matrix4x4.identity) + " " + (trs * trs == trs) + " " +
                    (Matrix4x4.Scale(new Vector3(1, 2, 3)) * new Vector4(1, 1, 1, 1)) + " " + N(set.m13) + " " +
                    Matrix4x4.Perspective(90, 1, 1, 10).MultiplyPoint(new Vector3(0, 0, -1)) + " " + Thrown(delegate { float f = set[16]; }),
                "matrix text " + Matrix4x4.identity.ToString("F0").Replace("\t", " ").Replace("\n", "|"),
            });
        }

        public static string Floats()
        {
            return string.Join("\n", new string[] {
                "constants " + N(Mathf.PI) + " " + N(Mathf.Deg2Rad * 180) + " " + N(Mathf.Rad2Deg) + " " + (Mathf.Infinity > float.MaxValue) +
                    " " + (Mathf.Epsilon == float.Epsilon),
                "abs minmax " + N(Mathf.Abs(-2.5f)) + " " + Mathf.Abs(-3) + " " + N(Mathf.Min(3, 1, 2)) + " " + N(Mathf.Max(1f, 5f)) + " " +
                    Mathf.Min(4, 2),
                "clamp " + N(Mathf.Clamp(5, 0f, 3)) + " " + N(Mathf.Clamp(-1, 0f, 3)) + " " + Mathf.Clamp(7, 1, 4) + " " + N(Mathf.Clamp01(1.5f)),
                "lerp " + N(Mathf.Lerp(0, 10, 0.3f)) + " " + N(Mathf.Lerp(0, 10, 2)) + " " + N(Mathf.LerpUnclamped(0, 10, 2)) + " " +
                    N(Mathf.InverseLerp(10, 20, 15)) + " " + N(Mathf.InverseLerp(5, 5, 1)) + " " + N(Mathf.LerpAngle(350, 10, 0.5f)),
                "towards " + N(Mathf.MoveTowards(0, 10, 3)) + " " + N(Mathf.MoveTowards(9, 10, 3)) + " " + N(Mathf.SmoothStep(0, 10, 0.5f)) + " " +
                    N(Mathf.SmoothStep(0, 10, 0.25f)) + " " + N(Mathf.DeltaAngle(350, 10)),
                "repeat " + N(Mathf.Repeat(7, 3)) + " " + N(Mathf.Repeat(-1, 3)) + " " + N(Mathf.PingPong(4, 3)) + " " + N(Mathf.PingPong(1, 3)),
                "trig " + N(Mathf.Sin(Mathf.PI / 2)) + " " + N(Mathf.Cos(0)) + " " + N(Mathf.Tan(Mathf.PI / 4)) + " " +
                    N(Mathf.Atan2(1, 1) * Mathf.Rad2Deg) + " " + N(Mathf.Sqrt(16)) + " " + N(Mathf.Pow(2, 10)),
                "round " + N(Mathf.Floor(-1.5f)) + " " + N(Mathf.Ceil(1.2f)) + " " + N(Mathf.Round(2.5f)) + " " + N(Mathf.Round(3.5f)) + " " +
                    Mathf.FloorToInt(-1.5f) + " " + Mathf.CeilToInt(1.2f) + " " + Mathf.RoundToInt(2.6f),
                "sign " + N(Mathf.Sign(-3)) + " " + N(Mathf.Sign(0)) + " approximately " + Mathf.Approximately(1, 1.0000001f) + " " +
                    Mathf.Approximately(1, 1.001f) + " " + Mathf.Approximately(0, 0),
            });
        }

        public static string Transforms()
        {
            List<GameObject> made = new List<GameObject>();
            try
            {
                GameObject mover = new GameObject("Mover");
                made.Add(mover);
                Transform t = mover.transform;
                t.position = new Vector3(1, 2, 3);
                t.Translate(1, 0, 0);
                string translated = V(t.position);
                t.Rotate(0, 90, 0);
                string axes = V(t.forward) + " " + V(t.right) + " " + V(t.up) + " " + t.eulerAngles + " " + t.localEulerAngles;
                t.Translate(Vector3.forward);
                string self = V(t.position);
                t.Translate(Vector3.forward, Space.World);
                string world = V(t.position);
                string points = V(t.TransformPoint(Vector3.forward)) + " " + V(t.InverseTransformPoint(new Vector3(4, 2, 4))) + " " +
                                V(t.TransformDirection(Vector3.forward));

                GameObject parent = new GameObject("Parent");
                GameObject child = new GameObject("Child");
                made.Add(parent);
                made.Add(child);
                parent.transform.position = new Vector3(10, 0, 0);
                parent.transform.eulerAngles = new Vector3(0, 90, 0);
                child.transform.SetParent(parent.transform, false);
                child.transform.localPosition = Vector3.forward;
                child.transform.Rotate(0, 90, 0);
                string nested = V(child.transform.position) + " " + V(child.transform.forward) + " " + child.transform.localEulerAngles;

                GameObject tipped = new GameObject("Tipped");
                GameObject tippedWorld = new GameObject("Tipped World");
                made.Add(tipped);
                made.Add(tippedWorld);
                tipped.transform.rotation = Quaternion.Euler(90, 0, 0);
                tippedWorld.transform.rotation = Quaternion.Euler(90, 0, 0);
                tipped.transform.Rotate(0, 90, 0);
                tippedWorld.transform.Rotate(0, 90, 0, Space.World);
                string spaces = V(tipped.transform.forward) + " " + V(tippedWorld.transform.forward);

                GameObject orbit = new GameObject("Orbit");
                made.Add(orbit);
                orbit.transform.position = Vector3.right;
                orbit.transform.RotateAround(Vector3.zero, Vector3.up, 90);
                string around = V(orbit.transform.position) + " " + V(orbit.transform.forward);
                orbit.transform.forward = Vector3.right;
                orbit.transform.Rotate(Vector3.up, 90);
                string axisAngle = V(orbit.transform.forward);

                return string.Join("\n", new string[] {
                    "translate " + translated + " " + self + " " + world,
                    "axes " + axes,
                    "points " + points,
                    "nested " + nested,
                    "spaces " + spaces,
                    "around " + around + " " + axisAngle,
                });
            }
            finally
            {
                foreach (GameObject go in made)
                    OrvexEngine.Object.DestroyImmediate(go);
            }
        }
    }

    // A script written as games write them: it steers, turns, fades and clamps every frame.
    public class Patrol : VudiDoverezor
    {
        public float speed = 2f;
        public float turnRate = 45f;
        public Vector3 home = Vector3.zero;
        public float leash = 5f;
        public Color calm = Color.green, alarmed = Color.red;
        Color m_Tint;

        void Update()
        {
            float dt = Time.deltaTime;
            transform.Translate(Vector3.forward * speed * dt);
            transform.Rotate(0f, turnRate * dt, 0f);
            Vector3 offset = transform.position - home;
            if (offset.magnitude > leash)
                transform.position = home + offset.normalized * leash;
            float danger = Mathf.Clamp01(Vector3.Distance(transform.position, home) / leash);
            m_Tint = Color.Lerp(calm, alarmed, Mathf.SmoothStep(0f, 1f, danger));
            Quaternion facing = Quaternion.LookRotation(home - transform.position + Vector3.up * 0.01f);
            if (Quaternion.Angle(transform.rotation, facing) < 5f && Mathf.Approximately(danger, 1f))
                transform.rotation = Quaternion.Slerp(transform.rotation, facing, 0.5f);
            Bounds reach = new Bounds(home, Vector3.one * leash * 2f);
            if (!reach.Contains(transform.position))
                Debug.Log("Patrol left its reach at " + transform.position + " tinted " + (Color32)m_Tint);
        }
    }
}
