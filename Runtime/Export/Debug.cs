using System;
using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    // Script messages and exceptions in the engine log.
    public sealed class Debug
    {
        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
        {
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration, depthTest);
        }

        public static void DrawLine(Vector3 start, Vector3 end)
        {
            Color white;
            white.r = white.g = white.b = white.a = 1;
            DrawLine(start, end, white, 0, true);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color,
                                                          float duration, bool depthTest);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Break();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DebugBreak();

        // Level 0 log, 1 warning, anything else error.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Log(int level, string message, Object context);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_LogException(Exception exception, Object context);

        static string Text(object message) { return message != null ? message.ToString() : "Null"; }

        public static void Log(object message) { Internal_Log(0, Text(message), null); }
        public static void Log(object message, Object context) { Internal_Log(0, Text(message), context); }
        public static void LogWarning(object message) { Internal_Log(1, Text(message), null); }
        public static void LogWarning(object message, Object context) { Internal_Log(1, Text(message), context); }
        public static void LogError(object message) { Internal_Log(2, Text(message), null); }
        public static void LogError(object message, Object context) { Internal_Log(2, Text(message), context); }
        public static void LogException(Exception exception) { Internal_LogException(exception, null); }
        public static void LogException(Exception exception, Object context) { Internal_LogException(exception, context); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearDeveloperConsole();

        public static extern bool developerConsoleVisible
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void WriteLineToLogFile(string message);

        public static extern bool isDebugBuild { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void OpenConsoleFile();
    }
}
