using System;
using System.Globalization;
using OrvexEngine;

namespace OrvexTests
{
    // The math calls as scripts make them; floats as their bits where scripts see them bit for bit.
    public static class MathSamples
    {
        // The members scripts reach only through the engine's own wrappers.
        static object Hidden(Type type, string name, params object[] arguments)
        {
            return type.GetMethod(name, System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static).Invoke(null, arguments);
        }

        static string Bits(float value) { return BitConverter.ToInt32(BitConverter.GetBytes(value), 0).ToString("X8"); }
        static string Q(Quaternion q) { return Bits(q.x) + " " + Bits(q.y) + " " + Bits(q.z) + " " + Bits(q.w); }
        // Within a millionth, for results whose last bits the normalisation decides.
        static bool Near(Quaternion a, Quaternion b)
        {
            return Math.Abs(a.x - b.x) < 1e-6f && Math.Abs(a.y - b.y) < 1e-6f && Math.Abs(a.z - b.z) < 1e-6f && Math.Abs(a.w - b.w) < 1e-6f;
        }
        static string Rounded(Vector3 v) { return Math.Round(v.x, 5) + "," + Math.Round(v.y, 5) + "," + Math.Round(v.z, 5); }
        static string V(Vector3 v) { return v.x.ToString("R", CultureInfo.InvariantCulture) + "," + v.y.ToString("R", CultureInfo.InvariantCulture) + "," + v.z.ToString("R", CultureInfo.InvariantCulture); }

        public static string Quaternions()
        {
            Quaternion a = Quaternion.AngleAxis(90, new Vector3(0, 0, 2));
            Quaternion minusA = new Quaternion(-a.x, -a.y, -a.z, -a.w);
            float angle;
            Vector3 axis;
            Quaternion.identity.ToAngleAxis(out angle, out axis);
            return string.Join("\n", new string[] {
                "angleaxis " + Q(a),
                "angleaxis zero " + Q(Quaternion.AngleAxis(90, new Vector3(0, 0, 0))),
                "lerp flipped " + Near(Quaternion.Lerp(a, minusA, 0.25f), a),
                "lerp clamped " + (Q(Quaternion.Lerp(Quaternion.identity, a, 7f)) == Q(Quaternion.Lerp(Quaternion.identity, a, 1f))),
                "slerp clamped " + (Q(Quaternion.Slerp(Quaternion.identity, a, 2f)) == Q(Quaternion.Slerp(Quaternion.identity, a, 1f))),
                "unclamped " + (Q((Quaternion)Hidden(typeof(Quaternion), "UnclampedSlerp", Quaternion.identity, a, 2f)) != Q(a)),
                "inverse " + Q(Quaternion.Inverse(new Quaternion(0, 0, 0, 2))),
                "look zero " + Q(Quaternion.LookRotation(new Vector3(0, 0, 0), new Vector3(0, 1, 0))),
                "look parallel " + Near(Quaternion.LookRotation(new Vector3(0, 2, 0), new Vector3(0, 1, 0)), new Quaternion(-0.70710678f, 0, 0, 0.70710678f)),
                "toaxisangle " + angle + " " + V(axis),
                "euler " + V(Quaternion.Euler(0, 90, 0).eulerAngles),
                "axisangle " + (Q((Quaternion)Hidden(typeof(Quaternion), "AxisAngle", new Vector3(0, 0, 1), (float)(Math.PI / 2))) == Q(Quaternion.AngleAxis(90, new Vector3(0, 0, 1)))),
            });
        }

        public static string Matrices()
        {
            Matrix4x4 zero = new Matrix4x4();
            object[] invertArguments = { zero, null };
            bool inverted = (bool)Hidden(typeof(Matrix4x4), "Invert", invertArguments);
            Matrix4x4 result = (Matrix4x4)invertArguments[1];
            Matrix4x4 trs = Matrix4x4.TRS(new Vector3(1, 2, 3), Quaternion.identity, new Vector3(2, 2, 2));
            Matrix4x4 back = Matrix4x4.Inverse(trs);
            return string.Join("\n", new string[] {
                "inverse zero " + (Matrix4x4.Inverse(zero).m00 == 0 && Matrix4x4.Inverse(zero).m33 == 0),
                "invert zero " + inverted + " " + result.m00,
                "trs " + trs.m03 + " " + trs.m13 + " " + trs.m23 + " " + trs.m00 + " identity " + trs.isIdentity,
                "inverse trs " + back.m03 + " " + back.m00,
                "identity " + Matrix4x4.TRS(new Vector3(0, 0, 0), Quaternion.identity, new Vector3(1, 1, 1)).isIdentity,
                "transpose " + Matrix4x4.Transpose(trs).m30,
                "ortho " + Matrix4x4.Ortho(-1, 1, -1, 1, -1, 1).m22,
                "perspective " + Matrix4x4.Perspective(90, 1, 1, 3).m32,
            });
        }

        public static string BoundsAndVectors()
        {
            Bounds box = new Bounds(new Vector3(0, 0, 0), new Vector3(2, 2, 2));
            float distance;
            bool hit = box.IntersectRay(new Ray(new Vector3(0, 0, -5), new Vector3(0, 0, 1)), out distance);
            Vector3 n = new Vector3(0, 0, 3), t = new Vector3(1, 0, 1);
            Vector3.OrthoNormalize(ref n, ref t);
            Vector3 from = new Vector3(1, 0, 0), to = new Vector3(0, 1, 0);
            return string.Join("\n", new string[] {
                "contains face " + box.Contains(new Vector3(1, 0, 0)) + " outside " + box.Contains(new Vector3(1.001f, 0, 0)),
                "sqrdistance " + box.SqrDistance(new Vector3(3, 0, 0)),
                "ray " + hit + " " + distance,
                "closest " + V(box.ClosestPoint(new Vector3(5, 0.5f, -7))),
                "orthonormal " + V(n) + " " + V(t),
                "slerp clamped " + (V(Vector3.Slerp(from, to, 2)) == V(Vector3.Slerp(from, to, 1))),
                "rotatetowards " + Rounded(Vector3.RotateTowards(from, to, 10, 0)),
            });
        }

        public static string Mathfs()
        {
            return string.Join("\n", new string[] {
                "closest " + Mathf.ClosestPowerOfTwo(3) + " " + Mathf.ClosestPowerOfTwo(5) + " " + Mathf.ClosestPowerOfTwo(6) + " " + Mathf.ClosestPowerOfTwo(0),
                "next " + Mathf.NextPowerOfTwo(0) + " " + Mathf.NextPowerOfTwo(1) + " " + Mathf.NextPowerOfTwo(5),
                "ispower " + Mathf.IsPowerOfTwo(0) + " " + Mathf.IsPowerOfTwo(6) + " " + Mathf.IsPowerOfTwo(64),
                "gamma " + Bits(Mathf.GammaToLinearSpace(1)) + " " + Bits(Mathf.LinearToGammaSpace(1)) + " " + Bits(Mathf.LinearToGammaSpace(-1)),
                "half " + Mathf.FloatToHalf(65520).ToString("X4") + " " + Mathf.FloatToHalf(65536).ToString("X4") + " " + Mathf.HalfToFloat(Mathf.FloatToHalf(1.0f)),
                "noise " + Bits(Mathf.PerlinNoise(0.5f, 0.5f)) + " " + Bits(Mathf.PerlinNoise(-3.7f, 1.2f)),
            });
        }
    }
}
