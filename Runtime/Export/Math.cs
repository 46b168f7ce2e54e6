using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public partial struct Vector3
    {
        public static Vector3 Slerp(Vector3 a, Vector3 b, float t) { return INTERNAL_CALL_Slerp(ref a, ref b, t); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 INTERNAL_CALL_Slerp(ref Vector3 a, ref Vector3 b, float t);

        public static void OrthoNormalize(ref Vector3 normal, ref Vector3 tangent) { INTERNAL_CALL_Internal_OrthoNormalize2(ref normal, ref tangent); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_OrthoNormalize2(ref Vector3 a, ref Vector3 b);

        public static void OrthoNormalize(ref Vector3 normal, ref Vector3 tangent, ref Vector3 binormal)
        {
            INTERNAL_CALL_Internal_OrthoNormalize3(ref normal, ref tangent, ref binormal);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_OrthoNormalize3(ref Vector3 a, ref Vector3 b, ref Vector3 c);

        public static Vector3 RotateTowards(Vector3 current, Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta)
        {
            return INTERNAL_CALL_RotateTowards(ref current, ref target, maxRadiansDelta, maxMagnitudeDelta);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Vector3 INTERNAL_CALL_RotateTowards(ref Vector3 current, ref Vector3 target, float maxRadiansDelta, float maxMagnitudeDelta);
    }

    public partial struct Quaternion
    {
        public Quaternion(float x, float y, float z, float w) { this.x = x; this.y = y; this.z = z; this.w = w; }
        public static Quaternion identity { get { return new Quaternion(0, 0, 0, 1); } }

        public static Quaternion AngleAxis(float angle, Vector3 axis) { return INTERNAL_CALL_AngleAxis(angle, ref axis); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Quaternion INTERNAL_CALL_AngleAxis(float angle, ref Vector3 axis);

        public static Quaternion FromToRotation(Vector3 fromDirection, Vector3 toDirection)
        {
            return INTERNAL_CALL_FromToRotation(ref fromDirection, ref toDirection);
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Quaternion INTERNAL_CALL_FromToRotation(ref Vector3 fromDirection, ref Vector3 toDirection);

        public static Quaternion LookRotation(Vector3 forward, Vector3 upwards) { return INTERNAL_CALL_LookRotation(ref forward, ref upwards); }
        public static Quaternion LookRotation(Vector3 forward) { return LookRotation(forward, new Vector3(0, 1, 0)); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Quaternion INTERNAL_CALL_LookRotation(ref Vector3 forward, ref Vector3 upwards);

        // Inlined into the caller: the JIT then calls the internal call directly instead of making
        // a managed call that only copies both quaternions once more.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Quaternion Slerp(Quaternion a, Quaternion b, float t) { return INTERNAL_CALL_Slerp(ref a, ref b, t); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Quaternion INTERNAL_CALL_Slerp(ref Quaternion a, ref Quaternion b, float t);

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static Quaternion Lerp(Quaternion a, Quaternion b, float t) { return INTERNAL_CALL_Lerp(ref a, ref b, t); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Quaternion INTERNAL_CALL_Lerp(ref Quaternion a, ref Quaternion b, float t);

        internal static Quaternion UnclampedSlerp(Quaternion a, Quaternion b, float t) { return INTERNAL_CALL_UnclampedSlerp(ref a, ref b, t); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Quaternion INTERNAL_CALL_UnclampedSlerp(ref Quaternion a, ref Quaternion b, float t);

        public static Quaternion Inverse(Quaternion rotation) { return INTERNAL_CALL_Inverse(ref rotation); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Quaternion INTERNAL_CALL_Inverse(ref Quaternion rotation);

        const float kRadToDeg = 57.29578f;
        const float kDegToRad = 0.017453292f;
        public Vector3 eulerAngles
        {
            get
            {
                Vector3 radians = Internal_ToEulerRad(this);
                return new Vector3(radians.x * kRadToDeg, radians.y * kRadToDeg, radians.z * kRadToDeg);
            }
            set { this = Internal_FromEulerRad(new Vector3(value.x * kDegToRad, value.y * kDegToRad, value.z * kDegToRad)); }
        }
        public static Quaternion Euler(float x, float y, float z) { return Internal_FromEulerRad(new Vector3(x * kDegToRad, y * kDegToRad, z * kDegToRad)); }
        public static Quaternion Euler(Vector3 euler) { return Euler(euler.x, euler.y, euler.z); }

        static Vector3 Internal_ToEulerRad(Quaternion rotation) { return INTERNAL_CALL_Internal_ToEulerRad(ref rotation); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 INTERNAL_CALL_Internal_ToEulerRad(ref Quaternion rotation);
        static Quaternion Internal_FromEulerRad(Vector3 euler) { return INTERNAL_CALL_Internal_FromEulerRad(ref euler); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Quaternion INTERNAL_CALL_Internal_FromEulerRad(ref Vector3 euler);

        public void ToAngleAxis(out float angle, out Vector3 axis)
        {
            INTERNAL_CALL_Internal_ToAxisAngleRad(ref this, out axis, out angle);
            angle *= kRadToDeg;
        }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Internal_ToAxisAngleRad(ref Quaternion q, out Vector3 axis, out float angle);

        // Radians, as the engine's own axis-angle form.
        internal static Quaternion AxisAngle(Vector3 axis, float angle) { return INTERNAL_CALL_AxisAngle(ref axis, angle); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Quaternion INTERNAL_CALL_AxisAngle(ref Vector3 axis, float angle);
    }

    public partial struct Matrix4x4
    {
        public static Matrix4x4 Inverse(Matrix4x4 m) { return INTERNAL_CALL_Inverse(ref m); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Matrix4x4 INTERNAL_CALL_Inverse(ref Matrix4x4 m);
        public Matrix4x4 inverse { get { return Inverse(this); } }

        public static Matrix4x4 Transpose(Matrix4x4 m) { return INTERNAL_CALL_Transpose(ref m); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Matrix4x4 INTERNAL_CALL_Transpose(ref Matrix4x4 m);
        public Matrix4x4 transpose { get { return Transpose(this); } }

        // False, with zeros in the result, for a matrix that cannot be inverted.
        internal static bool Invert(Matrix4x4 inMatrix, out Matrix4x4 dest) { return INTERNAL_CALL_Invert(ref inMatrix, out dest); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Invert(ref Matrix4x4 inMatrix, out Matrix4x4 dest);

        public extern bool isIdentity { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static Matrix4x4 TRS(Vector3 pos, Quaternion q, Vector3 s) { return INTERNAL_CALL_TRS(ref pos, ref q, ref s); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Matrix4x4 INTERNAL_CALL_TRS(ref Vector3 pos, ref Quaternion q, ref Vector3 s);

        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Matrix4x4 Perspective(float fov, float aspect, float zNear, float zFar);
    }

    public struct Ray
    {
        Vector3 m_Origin;
        Vector3 m_Direction;
        public Ray(Vector3 origin, Vector3 direction)
        {
            m_Origin = origin;
            float length = (float)System.Math.Sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
            m_Direction = length > 1e-5f ? new Vector3(direction.x / length, direction.y / length, direction.z / length) : new Vector3(0, 0, 0);
        }
        public Vector3 origin { get { return m_Origin; } set { m_Origin = value; } }
        public Vector3 direction { get { return m_Direction; } set { m_Direction = value; } }
    }

    public partial struct Bounds
    {
        public Bounds(Vector3 center, Vector3 size)
        {
            m_Center = center;
            m_Extents = new Vector3(size.x * 0.5f, size.y * 0.5f, size.z * 0.5f);
        }

        public bool Contains(Vector3 point) { return Internal_Contains(this, point); }
        static bool Internal_Contains(Bounds m, Vector3 point) { return INTERNAL_CALL_Internal_Contains(ref m, ref point); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Internal_Contains(ref Bounds m, ref Vector3 point);

        public float SqrDistance(Vector3 point) { return Internal_SqrDistance(this, point); }
        static float Internal_SqrDistance(Bounds m, Vector3 point) { return INTERNAL_CALL_Internal_SqrDistance(ref m, ref point); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern float INTERNAL_CALL_Internal_SqrDistance(ref Bounds m, ref Vector3 point);

        public bool IntersectRay(Ray ray) { float distance; return Internal_IntersectRay(ref ray, ref this, out distance); }
        public bool IntersectRay(Ray ray, out float distance) { return Internal_IntersectRay(ref ray, ref this, out distance); }
        static bool Internal_IntersectRay(ref Ray ray, ref Bounds bounds, out float distance) { return INTERNAL_CALL_Internal_IntersectRay(ref ray, ref bounds, out distance); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool INTERNAL_CALL_Internal_IntersectRay(ref Ray ray, ref Bounds bounds, out float distance);

        public Vector3 ClosestPoint(Vector3 point) { return Internal_GetClosestPoint(ref this, ref point); }
        static Vector3 Internal_GetClosestPoint(ref Bounds bounds, ref Vector3 point) { return INTERNAL_CALL_Internal_GetClosestPoint(ref bounds, ref point); }
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Vector3 INTERNAL_CALL_Internal_GetClosestPoint(ref Bounds bounds, ref Vector3 point);
    }

    public partial struct Mathf
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ClosestPowerOfTwo(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float GammaToLinearSpace(float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float LinearToGammaSpace(float value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern bool IsPowerOfTwo(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int NextPowerOfTwo(int value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float PerlinNoise(float x, float y);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern ushort FloatToHalf(float val);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern float HalfToFloat(ushort val);
    }
}
