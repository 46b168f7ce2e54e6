using System;
using System.Collections.Generic;
using OrvexEngine;

namespace OrvexTests
{
    // Two bools and an int: 12 bytes with padding.
    public class PaddedFields : VudiDoverezor
    {
        public bool first;
        public bool second;
        public int number;
    }

    // Fixed-size fields past what the stream is checked for at once: 76 bytes of them in a row.
    public class LongFixedRun : VudiDoverezor
    {
        public Vector4 first;
        public Vector4 second;
        public Vector4 third;
        public int number;
        public short small;
        public Vector4 fourth;
        public byte last;
    }

    public class TextField : VudiDoverezor
    {
        public string text;
    }

    public class ValueKinds : VudiDoverezor
    {
        public short small;
        public char letter;
        public double precise;
        public Color32 tint;
        public Matrix4x4 matrix;
        public LayerMask mask;
        public Vector3 position;
        public float ratio;
        public int count;
    }

    public enum ByteKind : byte { A, B }
    public enum IntKind { X, Y }
    public enum ShortKind : short { P, Q }

    public class SelectedFields : VudiDoverezor
    {
        public int shown;
        private int hidden;
        [SerializeField] private int marked;
        public readonly int fixedValue = 1;
        [NonSerialized] public int skipped;
        public static int shared;
        public const int Constant = 2;
        public Action callback;
        public SelectedFields other; // an engine object: a reference
        public ByteKind byteKind;
        public IntKind intKind;
        public ShortKind shortKind;
        public int[] numbers;
        public System.Object anything;
        public void SetPrivate(int h, int m) { hidden = h; marked = m; }
        public int Hidden { get { return hidden + marked; } }
    }

    [SerializePrivateVariables]
    public class PrivateFields : VudiDoverezor
    {
        private int secret = 4;
        public int Secret { get { return secret; } }
    }

    [Serializable]
    public class Inner
    {
        public int value = 5;
        public string name = "inner";
        public GameObject target;
    }

    [Serializable]
    public struct Pair
    {
        public int a;
        public float b;
    }

    [Serializable]
    public struct Outer
    {
        public Pair pair;
        public int c;
    }

    public class Plain2 { public int x; }

    public class NestedHolder : VudiDoverezor
    {
        public Inner inner;
        public Outer outer;
        public Plain2 plain;
    }

    public class CollectionHolder : VudiDoverezor
    {
        public List<Inner> list;
        public Inner[] items;
        public Pair[] pairs;
        public List<List<Inner>> nestedLists;
        public Inner[][] jagged;
    }

    public class NumbersOnly : VudiDoverezor
    {
        public Outer outer;
        public string text;
    }

    [Serializable]
    public class Ping
    {
        public int n;
        public Pong pong;
    }

    [Serializable]
    public class Pong
    {
        public Ping ping;
    }

    public class CycleHolder : VudiDoverezor
    {
        public Ping ping;
    }

    [Serializable]
    public class NestedReceiver : ISerializationCallbackReceiver
    {
        public int value;
        public void OnBeforeSerialize() { Calls.Add("nested-before:" + value); }
        public void OnAfterDeserialize() { Calls.Add("nested-after:" + value); }
    }

    public class CallbackReceiver : VudiDoverezor, ISerializationCallbackReceiver
    {
        public int value;
        public NestedReceiver nested;
        public void OnBeforeSerialize() { Calls.Add("before:" + value); value = 100; }
        public void OnAfterDeserialize() { Calls.Add("after:" + value); }
    }

    public class ThrowingReceiver : VudiDoverezor, ISerializationCallbackReceiver
    {
        public int value = 3;
        public void OnBeforeSerialize() { throw new InvalidOperationException("before"); }
        public void OnAfterDeserialize() {}
    }

    public class TransformHolder : VudiDoverezor
    {
        public Transform transformRef;
    }
}

namespace OrvexTests
{
    // What the sample game's script shows at Start: its serialized fields as loaded.
    public class Showcase : VudiDoverezor
    {
        public int score;
        public string title;
        public Vector3 spot;
        public GameObject other;
        public Pair pair;

        void Start()
        {
            Calls.Add("Showcase " + score + " " + title + " " + spot.x + "," + spot.y + "," + spot.z + " " +
                      (other != null ? other.GetInstanceID().ToString() : "none") + " " + pair.a + "," + pair.b);
        }
    }
}

namespace OrvexTests
{
    // A class name longer than the reference type string holds.
    public class LongNamedXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX : VudiDoverezor
    {
        public LongNamedXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX self;
    }

    // One collection per element kind whose stream form the tests spell out.
    public class ByteArrayHolder : VudiDoverezor { public byte[] values; }
    public class ShortArrayHolder : VudiDoverezor { public short[] values; }
    public class StringArrayHolder : VudiDoverezor { public string[] values; }
    public class ColorArrayHolder : VudiDoverezor
    {
        public Color32[] bytes;
        public Color[] floats;
    }
    public class ListOfIntHolder : VudiDoverezor
    {
        public List<int> list;
        public int[] array;
    }
    public class ReferenceArrayHolder : VudiDoverezor
    {
        public GameObject[] objects;
        public List<Transform> transforms;
        public float[] numbers;
    }
    // Every element kind once, for round trips and type trees.
    public class EveryElementKind : VudiDoverezor
    {
        public sbyte[] i1;
        public byte[] u1;
        public bool[] flags;
        public short[] i2;
        public ushort[] u2;
        public char[] chars;
        public int[] i4;
        public uint[] u4;
        public long[] i8;
        public ulong[] u8;
        public float[] r4;
        public double[] r8;
        public Vector2[] v2;
        public Vector3[] v3;
        public Vector4[] v4;
        public Rect[] rects;
        public Quaternion[] rotations;
        public Matrix4x4[] matrices;
        public Bounds[] bounds;
        public Color[] colors;
        public Color32[] colors32;
        public LayerMask[] masks;
        public IntKind[] intEnums;
        public string[] strings;
        public GameObject[] objects;
    }

    public class RectOffsetHolder : VudiDoverezor { public RectOffset offset; }
    public class StyleHolder : VudiDoverezor { public GUIStyle style; }
    public class NativeClassHolder : VudiDoverezor
    {
        public RectOffset offset;
        public GUIStyle style;
        public Gradient gradient;
        public AnimationCurve curve;
        public AnimationCurve[] curves;
        public RectOffset[] offsets;
    }
    public class StyleArrayHolder : VudiDoverezor { public GUIStyle[] styles; }
}

namespace OrvexTests
{
    // Lists of elements of every size, whose backing fields must sit where the definition's do.
    public class ListsOfEverySize : VudiDoverezor
    {
        public List<byte> bytes;
        public List<short> shorts;
        public List<double> doubles;
        public List<string> strings;
        public List<Color32> colours;
        public List<Matrix4x4> matrices;
        public List<Pair> pairs;
        public List<Inner> inners;
        public List<GameObject> objects;
    }

    // Generic classes shaped unlike a list.
    public class NoListFields<T> { public T value; }
    public class ItemsNotAnArray<T> { public T _items; public int _size; }
    public class ItemsNotOfT<T> { public int[] _items; public int _size; public T last; }
    public class SizeNotAnInt<T> { public T[] _items; public long _size; }
}
