using System;
using System.Collections.Generic;
using OrvexEngine;

namespace OrvexBenchmarks
{
    [Serializable]
    public struct Span
    {
        public int from;
        public float length;
    }

    // Ten serialized fields of mixed kinds.
    public class MixedFields : VudiDoverezor
    {
        public int count = 7;
        public float speed = 2.5f;
        public bool active = true;
        public double weight = 0.125;
        public string label = "mixed";
        public Vector3 position;
        public GameObject target;
        public Span span;
        public short small = 3;
        public long big = 1L << 40;
    }

    // One collection each, for the collection benchmarks.
    public class FloatArrayField : VudiDoverezor { public float[] values; }
    public class StringListField : VudiDoverezor { public List<string> values; }
}
