using System;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.InteropServices;
using System.Text;
using OrvexEngine;
using Object = OrvexEngine.Object;
using Random = OrvexEngine.Random;

namespace OrvexTests
{
    // The time, random, debug, application and asynchronous-operation calls as scripts make them.
    public static class CoreCallSamples
    {
        static string Bits(float value) { return BitConverter.ToInt32(BitConverter.GetBytes(value), 0).ToString("X8"); }

        static string R(float value) { return value.ToString("R", System.Globalization.CultureInfo.InvariantCulture); }

        public static string RandomDraws()
        {
            StringBuilder text = new StringBuilder();
            Random.seed = 42;
            text.Append("seed " + Random.seed + " value " + Bits(Random.value));
            Random.seed = 42;
            text.Append(" range " + Random.Range(0, 10) + " seed " + Random.seed);
            int before = Random.seed;
            text.Append(" equal " + Random.Range(5, 5) + " drew " + (Random.seed != before));
            Random.seed = 4;
            text.Append(" sphere.z " + Bits(Random.onUnitSphere.z));
            // Over the full int range the difference is taken unsigned.
            bool inRange = true, mirroredInRange = true;
            for (int i = 0; i < 200; ++i)
            {
                Random.Range(int.MinValue, int.MaxValue);
                int mirrored = Random.Range(10, 0);
                mirroredInRange &= mirrored >= 1 && mirrored <= 10;
                float f = Random.Range(1.0f, 0.0f);
                inRange &= f >= 0 && f <= 1;
            }
            text.Append(" mirrored " + mirroredInRange + " float " + inRange);
            // The same seed gives the same sequence of every distribution.
            Random.seed = 7;
            string first = Sequence();
            Random.seed = 7;
            text.Append(" repeat " + (first == Sequence()));
            return text.ToString();
        }

        static string Sequence()
        {
            Quaternion q = Random.rotation, u = Random.rotationUniform;
            Vector3 s = Random.insideUnitSphere;
            Vector2 c = Random.insideUnitCircle;
            return R(q.x) + R(q.w) + R(u.y) + R(s.x) + R(c.y) + R(Random.Range(-3.0f, 3.0f)) + Random.Range(0, 100);
        }

        public static string TimeValues()
        {
            Time.timeScale = 101;
            float kept = Time.timeScale;
            Time.timeScale = 0;
            float zero = Time.timeScale;
            Time.timeScale = 1;
            Time.fixedDeltaTime = 0;
            float smallest = Time.fixedDeltaTime;
            Time.fixedDeltaTime = 50;
            float largest = Time.fixedDeltaTime;
            Time.maximumDeltaTime = 0.00001f;
            float maximum = Time.maximumDeltaTime;
            Time.fixedDeltaTime = 0.02f;
            Time.captureFramerate = 25;
            return "scale " + R(kept) + " " + R(zero) + " fixed " + R(smallest) + " " + R(largest) + " maximum " +
                   R(maximum) + " capture " + Time.captureFramerate + " frame " + Time.frameCount;
        }

        public static void Logs(Object context)
        {
            Debug.Log("log line", context);
            Debug.LogWarning("warning line");
            Debug.LogError("error line");
            Debug.LogException(new InvalidOperationException("thrown line"), context);
        }

        public static string Application()
        {
            return OrvexEngine.Application.orvexVersion + " platform " + (int)OrvexEngine.Application.platform +
                   " web " + OrvexEngine.Application.isWebPlayer + " editor " + OrvexEngine.Application.isEditor +
                   " reachability " + (int)OrvexEngine.Application.internetReachability + " bytes " +
                   OrvexEngine.Application.streamedBytes + " progress " +
                   R(OrvexEngine.Application.GetStreamProgressForLevel(OrvexEngine.Application.levelCount)) + " " +
                   R(OrvexEngine.Application.GetStreamProgressForLevel(-1)) + " " +
                   R(OrvexEngine.Application.GetStreamProgressForLevel("anything")) + " load " +
                   (OrvexEngine.Application.LoadLevelAsync("No Such Level") == null) + " authorized " +
                   OrvexEngine.Application.HasUserAuthorization((UserAuthorization)0);
        }

        public static void CommitSuicide(int mode)
        {
            typeof(OrvexEngine.Application).GetMethod("CommitSuicide", BindingFlags.NonPublic | BindingFlags.Static)
                .Invoke(null, new object[] { mode });
        }

        public static void ExternalCall() { OrvexEngine.Application.ExternalCall("alert", 1); }

        // A request for a mode not granted yet (4), a second one while it waits (done at once), the
        // reply and the first one done.
        public static string Authorization()
        {
            AsyncOperation first = OrvexEngine.Application.RequestUserAuthorization((UserAuthorization)4);
            AsyncOperation second = OrvexEngine.Application.RequestUserAuthorization(UserAuthorization.Microphone);
            string text = "first " + first.isDone + " " + R(first.progress) + " second " + second.isDone + " mode " +
                          (int)typeof(OrvexEngine.Application).GetMethod("GetUserAuthorizationRequestMode_Internal",
                              BindingFlags.NonPublic | BindingFlags.Static).Invoke(null, null);
            first.priority = -5;
            text += " priority " + first.priority;
            first.priority = 3;
            text += " " + first.priority;
            typeof(OrvexEngine.Application).GetMethod("ReplyToUserAuthorizationRequest",
                BindingFlags.NonPublic | BindingFlags.Static).Invoke(null, new object[] { true, false });
            text += " replied " + first.isDone + " granted " +
                    OrvexEngine.Application.HasUserAuthorization((UserAuthorization)4);
            return text;
        }

        public static string Priorities(AsyncOperation operation)
        {
            string text = operation.priority + " ";
            operation.priority = -5;
            text += operation.priority + " ";
            operation.priority = 3;
            return text + operation.priority + " " + R(operation.progress) + " " + operation.isDone;
        }

        // The handle of an operation whose native side is gone.
        public static string DisposedOperation()
        {
            AsyncOperation operation = OrvexEngine.Application.RequestUserAuthorization(UserAuthorization.WebCam);
            typeof(AsyncOperation).GetMethod("InternalDestroy", BindingFlags.NonPublic | BindingFlags.Instance)
                .Invoke(operation, null);
            return BindingSamples.Outcome(() => { bool done = operation.isDone; });
        }

        static readonly List<string> s_Heard = new List<string>();

        static void Heard(string message, string trace, LogType type)
        {
            s_Heard.Add(message + "|" + type);
        }

        public static string LogCallback()
        {
            s_Heard.Clear();
            OrvexEngine.Application.logMessageReceived += Heard;
            Debug.Log("heard");
            Debug.LogWarning("warned");
            OrvexEngine.Application.logMessageReceived -= Heard;
            Debug.Log("unheard");
            return string.Join(" ", s_Heard.ToArray());
        }

        // The arguments exactly as the engine passes them.
        static readonly List<string> s_Raw = new List<string>();

        public static string LogCallbackArguments()
        {
            s_Raw.Clear();
            OrvexEngine.Application.logMessageReceivedThreaded += RawHeard;
            Debug.Log("raw");
            OrvexEngine.Application.logMessageReceivedThreaded -= RawHeard;
            return string.Join(" ", s_Raw.ToArray());
        }

        static void RawHeard(string message, string trace, LogType type)
        {
            lock (s_Raw)
                s_Raw.Add(message + " " + (int)type);
        }

        public static void StartHearingEveryThread()
        {
            s_Raw.Clear();
            OrvexEngine.Application.logMessageReceivedThreaded += RawHeard;
        }

        public static string StopHearingEveryThread()
        {
            OrvexEngine.Application.logMessageReceivedThreaded -= RawHeard;
            lock (s_Raw)
                return string.Join(" ", s_Raw.ToArray());
        }

        public class Listener
        {
            public string heard = "";
            public void First(int value) { heard += "first " + value + " "; }
            public void Throws(int value) { throw new InvalidOperationException("listener " + value); }
            public void Last(int value) { heard += "last " + value; }
        }

        public static string Listeners()
        {
            Listener target = new Listener();
            Type type = typeof(Listener);
            IntPtr[] methods = { type.GetMethod("First").MethodHandle.Value, type.GetMethod("Throws").MethodHandle.Value,
                                 type.GetMethod("Last").MethodHandle.Value };
            GCHandle handle = GCHandle.Alloc(methods);
            MethodInfo invoke = Type.GetType("OrvexEngine.WeakListenerBindings, OrvexEngine")
                                    .GetMethod("InvokeCallbacks", BindingFlags.NonPublic | BindingFlags.Static);
            invoke.Invoke(null, new object[] { target, handle, new object[] { 5 } });
            invoke.Invoke(null, new object[] { null, handle, new object[] { 6 } });
            handle.Free();
            return target.heard;
        }
    }
}
