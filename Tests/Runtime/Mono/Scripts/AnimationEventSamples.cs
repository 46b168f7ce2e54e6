using System.Collections;
using OrvexEngine;

namespace OrvexTests
{
    public enum Mood { Calm = 0, Happy = 3 }

    // Receives animation events of every parameter kind and logs each call.
    public class EventReceiver : VudiDoverezor
    {
        void Plain() { Calls.Add("Plain"); }
        void WithFloat(float value) { Calls.Add("Float " + Calls.Text(value)); }
        void WithInt(int value) { Calls.Add("Int " + value); }
        void WithString(string value) { Calls.Add("String " + value); }
        void WithEvent(AnimationEvent e)
        {
            Calls.Add("Event " + e.functionName + " " + e.stringParameter + " " + e.intParameter + " legacy " +
                      e.isFiredByLegacy + " animator " + e.isFiredByAnimator);
        }
        void WithObject(Object value) { Calls.Add("Object " + (value == null ? "null" : value.name)); }
        void WithEnum(Mood value) { Calls.Add("Enum " + value); }
        void TwoArgs(string text, int number) { Calls.Add("TwoArgs"); }
        void WithDouble(double value) { Calls.Add("Double"); }
        IEnumerator Steps()
        {
            Calls.Add("Steps");
            yield return null;
        }
        static void Hidden() { Calls.Add("Hidden"); }
    }

    public class SecondReceiver : VudiDoverezor
    {
        void Plain() { Calls.Add("Second"); }
    }
}
