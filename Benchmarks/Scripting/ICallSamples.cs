using System.Runtime.CompilerServices;
using OrvexEngine;

namespace OrvexBenchmarks
{
    // Loops of a million script calls: each engine call beside an internal call of its signature
    // that does nothing but read or write one value, reached through a wrapper of the same shape.
    public static class ICallLoops
    {
        const int kCalls = 1000000;

        public static float TransformPositionGet(Transform transform)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += transform.position.x;
            return sum;
        }

        public static float BarePositionGet(Transform transform)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += BarePosition(transform).x;
            return sum;
        }

        public static void TransformPositionSet(Transform transform)
        {
            Vector3 value = new Vector3(1, 2, 3);
            for (int i = 0; i < kCalls; ++i)
            {
                value.x = i;
                transform.position = value;
            }
        }

        public static void BarePositionSet(Transform transform)
        {
            Vector3 value = new Vector3(1, 2, 3);
            for (int i = 0; i < kCalls; ++i)
            {
                value.x = i;
                SetBarePosition(transform, value);
            }
        }

        public static int GameObjectActiveSelf(GameObject gameObject)
        {
            int active = 0;
            for (int i = 0; i < kCalls; ++i)
                if (gameObject.activeSelf)
                    ++active;
            return active;
        }

        public static int BareActiveSelf(GameObject gameObject)
        {
            int active = 0;
            for (int i = 0; i < kCalls; ++i)
                if (BareGetBool(gameObject))
                    ++active;
            return active;
        }

        public static float TimeDeltaTime(GameObject unused)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += Time.deltaTime;
            return sum;
        }

        public static float RandomValue(GameObject unused)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += Random.value;
            return sum;
        }

        // The peer of both static float reads.
        public static float BareFloat(GameObject unused)
        {
            float sum = 0;
            for (int i = 0; i < kCalls; ++i)
                sum += BareGetFloat();
            return sum;
        }

        public static int InputGetKey(GameObject unused)
        {
            int held = 0;
            for (int i = 0; i < kCalls; ++i)
                if (Input.GetKey(KeyCode.Space))
                    ++held;
            return held;
        }

        // The peer of the key read: a bool internal call of one int.
        public static int BareKey(GameObject unused)
        {
            int held = 0;
            for (int i = 0; i < kCalls; ++i)
                if (BareGetKey((int)KeyCode.Space))
                    ++held;
            return held;
        }

        // The material's float by property ID, beside an internal call of its signature.
        public static void MaterialSetFloat(Material material)
        {
            int id = Shader.PropertyToID("_Value");
            for (int i = 0; i < kCalls; ++i)
                material.SetFloat(id, i);
        }

        public static void BareMaterialSetFloat(Material material)
        {
            int id = Shader.PropertyToID("_Value");
            for (int i = 0; i < kCalls; ++i)
                BareSetFloat(material, id, i);
        }

        static Vector3 BarePosition(Transform transform)
        {
            Vector3 value;
            BareGetVector3(transform, out value);
            return value;
        }

        static void SetBarePosition(Transform transform, Vector3 value) { BareSetVector3(transform, ref value); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool BareGetKey(int code);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void BareGetVector3(Transform self, out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void BareSetVector3(Transform self, ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool BareGetBool(GameObject self);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern float BareGetFloat();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void BareSetFloat(Material self, int nameID, float value);
    }
}
