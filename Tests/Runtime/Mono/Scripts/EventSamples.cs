using System;
using OrvexEngine;

namespace OrvexTests
{
    // The Event calls as scripts use them, each sample answering with one line.
    public static class EventSamples
    {
        public static string KeyCodeAndUse()
        {
            Event e = new Event();
            string fresh = e.rawType + " '" + e.commandName + "'";
            e.keyCode = 0x12345;
            e.character = 'x';
            e.type = EventType.MouseDown;
            e.Use();
            return fresh + " " + e.keyCode.ToString("X") + " " + e.character + " " + e.rawType + " " + (int)e.rawType;
        }

        public static string CopiesAndFields()
        {
            Event e = new Event();
            e.commandName = "Copy";
            e.mousePosition = new Vector2 { x = 3, y = 4 };
            e.delta = new Vector2 { x = -1, y = 2 };
            e.modifiers = EventModifiers.Shift | EventModifiers.Control;
            e.button = 2;
            e.clickCount = 2;
            e.pressure = 0.5f;
            Event copy = new Event(e);
            e.commandName = null;
            string thrown = "";
            try { new Event(null); }
            catch (NullReferenceException ex) { thrown = ex.Message; }
            return copy.commandName + " '" + e.commandName + "' " + copy.mousePosition.x + "," + copy.mousePosition.y +
                   " " + copy.delta.x + "," + copy.delta.y + " " + copy.modifiers + " " + copy.button + " " +
                   copy.clickCount + " " + Calls.Text(copy.pressure) + " " + thrown;
        }

        // Pops the queue's oldest event: whether there was one, its type and button, what is left.
        public static string Pop()
        {
            Event e = new Event();
            e.button = 9;
            bool popped = Event.PopEvent(e);
            return popped + " " + e.rawType + " " + e.button + " " + Event.GetEventCount();
        }

        public static string Current()
        {
            return Event.current == null ? "null" : Event.current.rawType.ToString();
        }

        public static string TypeForControl(string id)
        {
            Event e = Event.current;
            return e.type + " " + e.rawType + " " + e.GetTypeForControl(int.Parse(id));
        }
    }

    // Logs the type of every event it sees; uses mouse downs and, in mode 1, leaves passes early.
    public class EventProbe : VudiDoverezor
    {
        public static int s_Mode;
        void OnGUI()
        {
            Event e = Event.current;
            Calls.Add("OnGUI " + e.type);
            if (s_Mode == 1)
                throw new ExitGUIException();
            if (e.type == EventType.MouseDown)
                e.Use();
        }
        public static void SetMode(string mode) { s_Mode = int.Parse(mode); }
    }

    // One window, dragged by its whole area; its function logs the events it sees.
    public class WindowProbe : VudiDoverezor
    {
        public static Rect s_Rect = new Rect(10, 10, 100, 50);
        void OnGUI()
        {
            s_Rect = GUI.Window(7, s_Rect, Contents, "Win");
        }
        void Contents(int id)
        {
            Calls.Add("Window " + id + " " + Event.current.type);
            GUI.DragWindow();
        }
        public static string Corner() { return s_Rect.x + " " + s_Rect.y + " " + GUIUtility.hasModalWindow; }
    }
}
