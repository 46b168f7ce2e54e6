using System;
using OrvexEngine;

namespace OrvexTests
{
    // Serialized: count, speed, label, target. Not: the private, non-serialized, static and const.
    public class StoredFields : VudiDoverezor
    {
        public int count = 3;
        public float speed = 1.5f;
        public string label = "start";
        public GameObject target;
        private int hidden = 7;
        [NonSerialized] public int skipped = 9;
        public static int shared = 11;
        public const int Fixed = 12;
        public int Hidden { get { return hidden; } }
    }

    // An older layout of StoredFields: a field since removed, and no speed or target.
    public class StoredFieldsOld : VudiDoverezor
    {
        public int removed = 5;
        public int count = 3;
        public string label = "start";
    }

    public class StoredBase : VudiDoverezor
    {
        public int baseValue = 1;
    }

    public class StoredDerived : StoredBase
    {
        public int ownValue = 2;
    }
}

namespace OrvexTests
{
    public static class InvokeCalls
    {
        // "ok", or the message of what the request raised.
        public static string TryInvokeRepeating(VudiDoverezor self, string name, float delay, float rate)
        {
            try
            {
                self.InvokeRepeating(name, delay, rate);
                return "ok";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }
    }

    public class Invoker : VudiDoverezor
    {
        void A() { Calls.Add("A"); }
        void AB() { Calls.Add("AB"); }
        void a() { Calls.Add("a"); }
        void Throws() { Calls.Add("Throws"); throw new InvalidOperationException("thrown"); }
    }
}

namespace OrvexTests
{
    public interface IMarker {}
    public class Plain : VudiDoverezor {}
    public class Marked : VudiDoverezor, IMarker {}
    public class MarkedChild : Marked {}

    public static class LookupCalls
    {
        public static Component[] GetComponents(GameObject gameObject, Type type) { return gameObject.GetComponents(type); }

        public static string TryNullType(GameObject gameObject)
        {
            try
            {
                GetComponents(gameObject, null);
                return "ok";
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }

        public static System.Collections.Generic.List<Component> NewList(int capacity)
        {
            return new System.Collections.Generic.List<Component>(capacity);
        }
    }
}

namespace OrvexTests
{
    // Engine objects held from managed code only.
    public static class StaticHolder
    {
        public static OrvexEngine.Object held;
        public static OrvexEngine.Object[] many;
        public static void Hold(OrvexEngine.Object value) { held = value; }
        public static void HoldInArray(OrvexEngine.Object value) { many = new OrvexEngine.Object[] { null, value }; }
        public static void HoldInGenericInstance(OrvexEngine.Object value) { GenericStaticHolder<int>.held = value; }
        public static void Release() { held = null; many = null; GenericStaticHolder<int>.held = null; }
    }

    // A generic instance's statics belong to the instance, not to its type definition.
    public static class GenericStaticHolder<T>
    {
        public static OrvexEngine.Object held;
    }

    public class FieldHolder : VudiDoverezor
    {
        public OrvexEngine.Object held;
    }

    // A private field is not serialized: only the managed walk sees it.
    public class PrivateHolder : VudiDoverezor
    {
        private OrvexEngine.Object m_Held;
        public static void Set(PrivateHolder self, OrvexEngine.Object value) { self.m_Held = value; }
        public OrvexEngine.Object Held { get { return m_Held; } }
    }
}
