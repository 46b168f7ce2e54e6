using System;
using System.Collections;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Text;
using OrvexEngine;

namespace OrvexTests
{
    // What the samples did, in order, as one line of space-separated entries.
    public static class Calls
    {
        static StringBuilder s_Log = new StringBuilder();
        public static void Add(string entry)
        {
            if (s_Log.Length > 0)
                s_Log.Append(' ');
            s_Log.Append(entry);
        }
        public static string Take()
        {
            string log = s_Log.ToString();
            s_Log.Length = 0;
            return log;
        }
        public static string Text(float value) { return value.ToString("R", CultureInfo.InvariantCulture); }
        public static string Text(double value) { return value.ToString("R", CultureInfo.InvariantCulture); }
    }

    // Takes the place of SendMouseEvents.DoSendMouseEvents: logs the arguments of each call.
    public static class MouseEventsProbe
    {
        static void DoSendMouseEvents(int mouseUsed, int playerFlag)
        {
            Calls.Add("mouse " + mouseUsed + " " + playerFlag);
        }
    }

    // The tests' call of one script method by name with an argument, as the engine's messages make it.
    public static class ComponentCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern static void SendToSelf(VudiDoverezor self, string methodName, object value);
    }

    public class Lifecycle : VudiDoverezor
    {
        public Lifecycle() { Calls.Add("ctor"); }
        protected virtual void Awake() { Calls.Add("Awake"); }
        void OnEnable() { Calls.Add("OnEnable"); }
        void Main() { Calls.Add("Main"); }
        void Start() { Calls.Add("Start"); }
        void FixedUpdate() { Calls.Add("FixedUpdate"); }
        void Update() { Calls.Add("Update"); }
        void LateUpdate() { Calls.Add("LateUpdate"); }
        void OnDisable() { Calls.Add("OnDisable"); }
        void OnDisableINTERNAL() { Calls.Add("OnDisableINTERNAL"); }
        void OnDestroy() { Calls.Add("OnDestroy"); }
    }

    public class ThrowingAwake : Lifecycle
    {
        protected override void Awake()
        {
            base.Awake();
            throw new InvalidOperationException("awake failed");
        }
    }

    // Each names itself when it wakes.
    public class Ordered : VudiDoverezor
    {
        void Awake() { Calls.Add(GetType().Name); }
    }
    public class OrderedEarly : Ordered {}
    public class OrderedLate : Ordered {}

    public class MessageTaker : VudiDoverezor
    {
        void TakeInt(int value) { Calls.Add("int " + value); }
        void TakeFloat(float value) { Calls.Add("float " + Calls.Text(value)); }
        void TakeDouble(double value) { Calls.Add("double " + Calls.Text(value)); }
        void TakeString(string value) { Calls.Add("string " + value); }
        void TakeObject(object value) { Calls.Add("object " + value); }
        void NoParameters() { Calls.Add("none"); }
        void TwoParameters(int a, int b) { Calls.Add("two"); }
        void OnJointBreak(float force) { Calls.Add("OnJointBreak " + Calls.Text(force)); }
        void OnAnimatorIK(int layer) { Calls.Add("OnAnimatorIK " + layer); }
        void OnApplicationPause(bool paused) { Calls.Add("OnApplicationPause " + paused); }
        IEnumerator OnBecameVisible() { Calls.Add("visible"); yield return null; Calls.Add("visible later"); }
        void SendFromScript() { ComponentCalls.SendToSelf(this, "TakeInt", -2.9); }
        void OnCollisionEnter2D(Collision2D collision) {}
        void OnAnimatorMove() {}
    }

    // One coroutine per wait, started by name; each says when it began and when it went on.
    public class Waits : VudiDoverezor
    {
        void Update() { Calls.Add("U"); }
        IEnumerator YieldNull() { Calls.Add("begin"); yield return null; Calls.Add("resumed"); }
        IEnumerator YieldZeroSeconds() { Calls.Add("begin"); yield return new WaitForSeconds(0); Calls.Add("resumed"); }
        IEnumerator YieldHalfSecond() { Calls.Add("begin"); yield return new WaitForSeconds(0.5f); Calls.Add("resumed"); }
        IEnumerator YieldEndOfFrame() { Calls.Add("begin"); yield return new WaitForEndOfFrame(); Calls.Add("resumed"); }
        IEnumerator YieldFixedUpdate() { Calls.Add("begin"); yield return new WaitForFixedUpdate(); Calls.Add("resumed"); }
        IEnumerator YieldNothing() { Calls.Add("begin"); yield break; }
        IEnumerator YieldOperation(AsyncOperation operation) { Calls.Add("begin"); yield return operation; Calls.Add("resumed"); }
        IEnumerator YieldDownload(WWW download) { Calls.Add("begin"); yield return download; Calls.Add("resumed"); }

        IEnumerator Loop() { while (true) { Calls.Add("loop"); yield return null; } }

        IEnumerator Nested()
        {
            Calls.Add("begin");
            Coroutine inner = StartCoroutine(Inner());
            yield return null;
            Calls.Add("before");
            yield return inner;
            Calls.Add("after");
        }
        IEnumerator Inner() { Calls.Add("inner"); yield return null; Calls.Add("inner-done"); }

        IEnumerator TwoWaiters()
        {
            Coroutine slow = StartCoroutine(Slow());
            StartCoroutine(Waiter(slow, "w1"));
            StartCoroutine(Waiter(slow, "w2"));
            yield break;
        }
        IEnumerator Slow() { yield return null; yield return null; Calls.Add("slow-done"); }
        IEnumerator Waiter(Coroutine routine, string name) { yield return routine; Calls.Add(name); }

        // Starts Loop through the script call and stops it through the Coroutine object.
        IEnumerator StopOwnLoop()
        {
            Coroutine loop = StartCoroutine("Loop", null);
            yield return null;
            StopCoroutine(loop);
            Calls.Add("stopped");
        }
    }

    public class CoroutineStartScript : VudiDoverezor
    {
        IEnumerator Start() { Calls.Add("Start"); yield return null; Calls.Add("Start-resumed"); }
        void Update() { Calls.Add("Update"); }
    }
}

namespace OrvexTests
{
    public class GUIScript : VudiDoverezor
    {
        public static int s_Mode; // 0 draws, 1 leaves the pass early, 2 fails
        void OnGUI()
        {
            Calls.Add("OnGUI " + Pass("s_SkinMode") + " " + (Pass("s_OwnerID") == GetInstanceID()) + " " +
                      Pass("s_LayoutType") + " " + Pass("s_Depth"));
            if (s_Mode == 1)
                throw new ExitGUIException();
            if (s_Mode == 2)
                throw new ArgumentException("gui failed");
        }
        public static void SetMode(string mode) { s_Mode = int.Parse(mode); }
        public static string Depth() { return Pass("s_Depth").ToString(); }
        // The engine's record of the pass in progress.
        static int Pass(string field)
        {
            return (int)typeof(GUIUtility).GetField(field, System.Reflection.BindingFlags.NonPublic |
                                                           System.Reflection.BindingFlags.Static).GetValue(null);
        }
    }

    public class Hooks : VudiDoverezor
    {
        void OnRenderObject() { Calls.Add("OnRenderObject"); }
        [ImageEffectOpaque]
        void OnRenderImage(RenderTexture source, RenderTexture destination) { Calls.Add("OnRenderImage " + (source == null)); }
        void OnAudioFilterRead(float[] data, int channels) {}
        void Start() { Calls.Add("Start"); }
    }

    [RequireComponent(typeof(Hooks))]
    public class NeedsHooks : VudiDoverezor {}

    public class SelfDestroying : VudiDoverezor
    {
        void Awake() { Calls.Add("Awake"); DestroyImmediate(this); }
        void OnEnable() { Calls.Add("OnEnable"); }
        void OnDestroy() { Calls.Add("OnDestroy"); }
    }

    public class ThrowingConstructor : VudiDoverezor
    {
        public ThrowingConstructor() { throw new InvalidOperationException("constructor failed"); }
        void Awake() { Calls.Add("Awake"); }
    }

    public class DataAsset : ScriptableObject
    {
        void Awake() { Calls.Add("Awake"); }
        void OnEnable() { Calls.Add("OnEnable"); }
        void Start() { Calls.Add("Start"); }
        void OnDisable() { Calls.Add("OnDisable"); }
        void OnDestroy() { Calls.Add("OnDestroy"); }
    }
}

namespace OrvexTests
{
    public class StateScript : StateMachineBehaviour
    {
        void Awake() { Calls.Add("Awake"); }
        void OnEnable() { Calls.Add("OnEnable"); }
    }
}
