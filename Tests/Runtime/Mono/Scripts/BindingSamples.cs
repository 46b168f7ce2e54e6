using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Text;
using OrvexEngine;
using Object = OrvexEngine.Object;

namespace OrvexTests
{
    // The tests' calls into the binding layer itself.
    public static class BindingCalls
    {
        // Reads the gradient's native handle; a disposed one raises.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern static bool HandleIsSet(Gradient gradient);
        // Owns a counted native object, then raises an OrvexException with the message.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern static void RaiseWhileOwning(string message);
    }

    // A script whose messages the binding tests count.
    public class BindingProbe : VudiDoverezor
    {
        public int dimensionsChanged;
        void OnRectTransformDimensionsChange() { ++dimensionsChanged; }
        void Tick() { Calls.Add("Tick"); }
        void Tock() { Calls.Add("Tock"); }
        IEnumerator Steps() { Calls.Add("step 1"); yield return null; Calls.Add("step 2"); }
    }

    public static class BindingSamples
    {
        // "none", or the exception's full type name and its message in quotes.
        public static string Outcome(Action call)
        {
            try
            {
                call();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().FullName + " \"" + e.Message + "\"";
            }
        }

        static void Row(StringBuilder table, string call, Action action)
        {
            table.Append(call).Append(": ").Append(Outcome(action)).Append('\n');
        }

        // Each (call, exception, message) row of the layer's and the object calls' failures.
        public static string FailureTable()
        {
            GameObject dead = new GameObject("dead");
            Transform deadTransform = dead.transform;
            GameObject.DestroyImmediate(dead);
            GameObject live = new GameObject("live");
            BindingProbe probe = live.AddComponent<BindingProbe>();
            GameObject gone = new GameObject("gone");
            BindingProbe goneProbe = gone.AddComponent<BindingProbe>();
            GameObject.DestroyImmediate(gone);
            Gradient disposed = new Gradient();
            typeof(Gradient).GetMethod("Cleanup", BindingFlags.Instance | BindingFlags.NonPublic).Invoke(disposed, null);

            StringBuilder table = new StringBuilder();
            Row(table, "dead.name", delegate { string unused = dead.name; });
            Row(table, "dead.GetComponent<Transform>", delegate { dead.GetComponent<Transform>(); });
            Row(table, "deadTransform.position", delegate { Vector3 unused = deadTransform.position; });
            Row(table, "Destroy(dead)", delegate { Object.Destroy(dead); });
            Row(table, "Destroy(null)", delegate { Object.Destroy(null); });
            Row(table, "DontDestroyOnLoad(dead)", delegate { Object.DontDestroyOnLoad(dead); });
            Row(table, "dead.ToString", delegate { if (dead.ToString() != "null") throw new Exception(dead.ToString()); });
            Row(table, "HandleIsSet(disposed)", delegate { BindingCalls.HandleIsSet(disposed); });
            Row(table, "HandleIsSet(null)", delegate { BindingCalls.HandleIsSet(null); });
            Row(table, "live.tag = Nope", delegate { live.tag = "Nope"; });
            Row(table, "live.CompareTag(null)", delegate { live.CompareTag(null); });
            Row(table, "live.transform.GetChild(0)", delegate { live.transform.GetChild(0); });
            Row(table, "live.transform.GetChild(-1)", delegate { live.transform.GetChild(-1); });
            Row(table, "live.transform.IsChildOf(null)", delegate { live.transform.IsChildOf(null); });
            Row(table, "live.transform.IsChildOf(deadTransform)", delegate { live.transform.IsChildOf(deadTransform); });
            Row(table, "probe.StartCoroutine(null)", delegate { probe.StartCoroutine((IEnumerator)null); });
            Row(table, "probe.StartCoroutine((string)null)", delegate { probe.StartCoroutine((string)null, null); });
            Row(table, "goneProbe.StartCoroutine", delegate { goneProbe.StartCoroutine(Empty()); });
            Row(table, "goneProbe.StartCoroutine(name)", delegate { goneProbe.StartCoroutine("Steps"); });
            Row(table, "probe.StopCoroutine((IEnumerator)null)", delegate { probe.StopCoroutine((IEnumerator)null); });
            Row(table, "goneProbe.StopCoroutine(enumerator)", delegate { goneProbe.StopCoroutine(Empty()); });
            Row(table, "probe.StopCoroutine((Coroutine)null)", delegate { probe.StopCoroutine((Coroutine)null); });
            Row(table, "goneProbe.StopCoroutine(name)", delegate { goneProbe.StopCoroutine("Steps"); });
            Row(table, "probe.InvokeRepeating(0.00001)", delegate { probe.InvokeRepeating("Tick", 0, 0.00001f); });
            Row(table, "probe.InvokeRepeating(-1)", delegate { probe.InvokeRepeating("Tick", 0, -1); });
            Row(table, "goneProbe.Invoke", delegate { goneProbe.Invoke("Tick", 0); });
            Row(table, "goneProbe.enabled", delegate { goneProbe.enabled = false; });
            GameObject.DestroyImmediate(live);
            return table.ToString();
        }

        static IEnumerator Empty() { yield break; }

        // The message of an OrvexException raised for a tag name of the given length.
        public static int UndefinedTagMessageLength(int length)
        {
            GameObject go = new GameObject("tagged");
            try
            {
                go.CompareTag(new string('m', length));
                return -1;
            }
            catch (OrvexException e)
            {
                return e.Message.Length;
            }
            finally
            {
                Object.DestroyImmediate(go);
            }
        }

        // How many of count raising calls arrived as OrvexException with the message.
        public static int RaiseWhileOwning(int count)
        {
            int caught = 0;
            for (int i = 0; i < count; ++i)
            {
                try
                {
                    BindingCalls.RaiseWhileOwning("owned " + i);
                }
                catch (OrvexException e)
                {
                    if (e.Message == "owned " + i)
                        ++caught;
                }
            }
            return caught;
        }

        // The objects of the destruction and copying sample, kept across frames.
        static GameObject s_Parent;
        static BindingProbe s_Child;
        static BindingProbe s_Grandchild;

        // Destroys a parent with delay 0 and tells which behaviours stopped at once.
        public static string DestroyHierarchy()
        {
            s_Parent = new GameObject("parent");
            s_Parent.AddComponent<BindingProbe>();
            GameObject child = new GameObject("child");
            child.transform.SetParent(s_Parent.transform);
            s_Child = child.AddComponent<BindingProbe>();
            GameObject grandchild = new GameObject("grandchild");
            grandchild.transform.SetParent(child.transform, false);
            s_Grandchild = grandchild.AddComponent<BindingProbe>();
            Object.Destroy(s_Parent, 0);
            return "parent " + (s_Parent == null ? "gone" : "there") + " child " + s_Child.enabled + " grandchild " +
                   s_Grandchild.enabled;
        }

        public static string AfterDestroyHierarchy()
        {
            return "parent " + (s_Parent == null ? "gone" : "there") + " grandchild " +
                   (s_Grandchild == null ? "gone" : "there");
        }

        // Copies, names, searches and hierarchy queries over the object calls.
        public static string Objects()
        {
            GameObject x = new GameObject("x");
            GameObject copy = (GameObject)Object.Instantiate(x);
            GameObject placed = (GameObject)Object.Instantiate(x, new Vector3(1, 2, 3), new Quaternion { w = 1 });
            Vector3 at = placed.transform.position;
            GameObject unnamed = new GameObject((string)null);
            Object[] strings = Object.FindObjectsOfType(typeof(string));
            Object[] found = Object.FindObjectsOfType(typeof(GameObject));
            x.hideFlags = HideFlags.DontSave;
            x.layer = 32;
            x.isStatic = true;
            string result = copy.name + " " + placed.name + " (" + at.x + ", " + at.y + ", " + at.z + ") " +
                            unnamed.name + " " + (strings == null ? "null" : "array") + " " + (Array.IndexOf(found, x) >= 0) + " " +
                            x.hideFlags + " layer " + x.layer + " static " + x.isStatic + " " + x + " " +
                            x.transform + " " + (GameObject.CreatePrimitive((PrimitiveType)6) == null) + " " +
                            (x.GetComponent("Transform") == x.transform) + " " + (x.GetComponent("") == null) +
                            " exists " + Exists(x.GetInstanceID());
            // The typed fast paths, the search by path and the activity flags.
            BindingProbe probe = x.AddComponent<BindingProbe>();
            result += " fast " + (x.GetComponent<Transform>() == x.transform) + " " +
                      (probe.GetComponent<BindingProbe>() == probe) + " " + (x.GetComponent<Camera>() == null) +
                      " find " + (GameObject.Find("x") == x) + " " + (GameObject.Find("") == null);
            probe.InvokeRepeating("Tick", 0, 0);
            x.SetActive(false);
            result += " active " + x.activeSelf + " " + x.activeInHierarchy + " " + (GameObject.Find("x") == null) +
                      " invoking " + probe.IsInvoking();
            probe.CancelInvoke();
            int id = x.GetInstanceID();
            foreach (GameObject go in new[] { x, copy, placed, unnamed })
                Object.DestroyImmediate(go);
            return result + " " + Exists(id);
        }

        // Builds root/a/b and c under root; moves, re-parents, orders and searches.
        public static string Hierarchy()
        {
            Transform root = new GameObject("root").transform;
            Transform a = new GameObject("a").transform;
            Transform b = new GameObject("b").transform;
            Transform c = new GameObject("c").transform;
            root.position = new Vector3(10, 0, 0);
            a.SetParent(root, false);
            b.position = new Vector3(1, 1, 1);
            b.SetParent(a);
            c.parent = root;
            StringBuilder log = new StringBuilder();
            log.Append("b local ").Append(b.localPosition.x).Append(" world ").Append(b.position.x);
            log.Append(" found ").Append(root.Find("a/b") == b).Append(' ').Append(root.Find("nope") == null);
            log.Append(" child ").Append(b.IsChildOf(root)).Append(' ').Append(root.IsChildOf(b));
            c.SetAsFirstSibling();
            log.Append(" order ").Append(root.GetChild(0).name).Append(root.GetChild(1).name);
            c.SetSiblingIndex(1000);
            log.Append(' ').Append(root.GetChild(0).name).Append(root.GetChild(1).name);
            c.SetSiblingIndex(-3);
            log.Append(' ').Append(root.GetChild(0).name).Append(c.GetSiblingIndex());
            root.SetSiblingIndex(5);
            log.Append(" root ").Append(root.GetSiblingIndex());
            a.SetParent(b);
            log.Append(" cycle ").Append(a.parent == root);
            log.Append(" root of b ").Append(b.root == root).Append(" count ").Append(root.childCount)
                .Append(root.GetChildCount());
            Quaternion before = root.rotation;
            root.LookAt(root.position);
            log.Append(" look same ").Append(root.rotation.Equals(before));
            root.LookAt(new Vector3(10, 0, 5));
            log.Append(" look ").Append(Round(root.TransformDirection(new Vector3(0, 0, 1)).z));
            // Straight up: the up vector is parallel, the fallback turns z onto the direction.
            root.LookAt(new Vector3(10, 7, 0));
            log.Append(" up ").Append(Round(root.TransformDirection(new Vector3(0, 0, 1)).y));
            Transform d = new GameObject("d").transform;
            Transform e = new GameObject("e").transform;
            d.RotateAround(new Vector3(0, 1, 0), 90);
            typeof(Transform).GetMethod("INTERNAL_CALL_RotateAroundInternal", BindingFlags.Static | BindingFlags.NonPublic)
                .Invoke(null, new object[] { e, new Vector3(0, 1, 0), 90f * (float)(Math.PI / 180.0) });
            log.Append(" around ").Append(d.rotation.Equals(e.rotation));
            root.DetachChildren();
            log.Append(" detached ").Append(root.childCount).Append(' ').Append(b.parent == a);
            foreach (Transform t in new[] { root, a, c, d, e })
                Object.DestroyImmediate(t.gameObject);
            return log.ToString();
        }

        // Messages to relatives, component searches and lists, tags, and a copied component.
        public static string Relatives()
        {
            GameObject parent = new GameObject("parent");
            GameObject child = new GameObject("child");
            child.transform.SetParent(parent.transform);
            BindingProbe top = parent.AddComponent<BindingProbe>();
            BindingProbe below = child.AddComponent<BindingProbe>();
            parent.BroadcastMessage("Tick");
            below.SendMessageUpwards("Tock", null, SendMessageOptions.DontRequireReceiver);
            top.SendMessage("Tick");
            child.SendMessage("NoSuchMethod");
            StringBuilder log = new StringBuilder(Calls.Take());
            log.Append(" children ").Append(parent.GetComponentsInChildren(typeof(BindingProbe), false).Length);
            log.Append(" parents ").Append(child.GetComponentsInParent(typeof(BindingProbe), false).Length);
            List<BindingProbe> list = new List<BindingProbe>();
            below.GetComponents<BindingProbe>(list);
            log.Append(" list ").Append(list.Count).Append(' ').Append(list[0] == below);
            List<Component> all = new List<Component>();
            parent.GetComponents<Component>(all);
            log.Append(" all ").Append(all.Count);
            BindingProbe[] typed = parent.GetComponents<BindingProbe>();
            log.Append(" typed ").Append(typed.Length).Append(' ').Append(typed.GetType().Name);
            log.Append(" by name ").Append(below.GetComponent("OrvexTests.BindingProbe") == below).Append(' ')
                .Append(below.GetComponent("Transform") == child.transform);
            child.tag = "Player";
            GameObject[] players = GameObject.FindGameObjectsWithTag("Player");
            log.Append(" tag ").Append(child.tag).Append(' ').Append(below.CompareTag("Player")).Append(' ')
                .Append(parent.CompareTag("Player")).Append(' ').Append(Array.IndexOf(players, child) >= 0).Append(' ')
                .Append(GameObject.FindGameObjectWithTag("Player") != null).Append(' ').Append(parent.tag);
            BindingProbe copy = (BindingProbe)Object.Instantiate(top);
            log.Append(" copy ").Append(copy.gameObject.name).Append(' ').Append(copy.transform.childCount);
            Object.DestroyImmediate(copy.gameObject);
            Object.DestroyImmediate(parent);
            return log.ToString();
        }

        // Component.transform of a component the test made without a game object.
        public static string TransformOfLoneComponent(Component component)
        {
            return Outcome(delegate { Transform unused = component.transform; }) + " " + (component.gameObject == null);
        }

        static bool Exists(int instanceID)
        {
            return (bool)typeof(Object).GetMethod("DoesObjectWithInstanceIDExist", BindingFlags.Static | BindingFlags.NonPublic)
                .Invoke(null, new object[] { instanceID });
        }

        static PropertyInfo Driven(string name)
        {
            return typeof(RectTransform).GetProperty(name, BindingFlags.Instance | BindingFlags.NonPublic);
        }

        static float Round(float value) { return (float)Math.Round(value, 4); }

        // Delayed calls on a new probe: rates 0 and 0.0001, a cancel by a differently cased name.
        static BindingProbe s_Invoker;
        public static void StartInvokes()
        {
            s_Invoker = new GameObject("invoker").AddComponent<BindingProbe>();
            s_Invoker.InvokeRepeating("Tick", 0, 0);
            s_Invoker.InvokeRepeating("Tock", 0, 0.0001f);
            s_Invoker.CancelInvoke("tick");
            s_Invoker.enabled = false;
            Calls.Add("invoking " + s_Invoker.IsInvoking("Tick") + " " + s_Invoker.IsInvoking("tick") + " " +
                      s_Invoker.IsInvoking());
        }
        public static void StopInvokes()
        {
            s_Invoker.CancelInvoke();
            Calls.Add("after cancel " + s_Invoker.IsInvoking());
            Object.DestroyImmediate(s_Invoker.gameObject);
        }

        // Coroutines through the script API: by enumerator, by name, stopped by name.
        public static void Coroutines()
        {
            BindingProbe probe = new GameObject("routines").AddComponent<BindingProbe>();
            Coroutine first = probe.StartCoroutine("Steps");
            Calls.Add("first " + (first != null));
            probe.StartCoroutine("Steps");
            probe.StopCoroutine("Steps");
            GameObject inactive = new GameObject("inactive");
            BindingProbe asleep = inactive.AddComponent<BindingProbe>();
            inactive.SetActive(false);
            Calls.Add("inactive " + (asleep.StartCoroutine("Steps") == null));
            s_Invoker = probe;
        }
        public static void EndCoroutines()
        {
            s_Invoker.StopAllCoroutines();
            Object.DestroyImmediate(s_Invoker.gameObject);
        }

        // The rect transform of a game object the test made, with the probe on it.
        public static string Pivots(RectTransform rect)
        {
            BindingProbe probe = rect.gameObject.AddComponent<BindingProbe>();
            rect.sizeDelta = new Vector2(100, 100);
            rect.pivot = new Vector2(0.5f, 0.5f);
            probe.dimensionsChanged = 0;
            StringBuilder log = new StringBuilder();
            rect.pivot = new Vector2(0.50005f, 0.5f);
            log.Append(Calls.Text(rect.pivot.x)).Append(' ').Append(probe.dimensionsChanged);
            rect.pivot = new Vector2(0.5001f, 0.5f);
            log.Append(' ').Append(Calls.Text(rect.pivot.x)).Append(' ').Append(probe.dimensionsChanged)
                .Append(' ').Append(Calls.Text(rect.rect.x));
            rect.sizeDelta = new Vector2(100000, 100);
            rect.sizeDelta = new Vector2(100000.05f, 100);
            log.Append(' ').Append(Calls.Text(rect.sizeDelta.x));
            rect.anchorMin = new Vector2(0.25f, 0);
            rect.anchorMax = new Vector2(0.75f, 1);
            rect.anchoredPosition = new Vector2(3, 4);
            Driven("drivenProperties").SetValue(rect, (DrivenTransformProperties)3, null);
            log.Append(' ').Append(rect.anchorMin.x).Append(' ').Append(rect.anchorMax.x).Append(' ')
                .Append(rect.anchoredPosition.y).Append(' ').Append((int)Driven("drivenProperties").GetValue(rect, null))
                .Append(' ').Append(Driven("drivenByObject").GetValue(rect, null) == null);
            return log.ToString();
        }
    }
}
