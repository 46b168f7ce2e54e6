using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace OrvexEngine
{
    // Stack traces in the engine's form: one frame a line, "Class:Method(Parameters) (at path:line)".
    public static class StackTraceUtility
    {
        static string s_ProjectFolder = "";

        internal static void SetProjectFolder(string folder)
        {
            s_ProjectFolder = folder == null ? "" : folder.Replace('\\', '/');
        }

        public static string ExtractStackTrace()
        {
            return ExtractFormattedStackTrace(new StackTrace(1, true));
        }

        internal static void ExtractStringFromExceptionInternal(object exception, out string message, out string stackTrace)
        {
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            Exception e = exception as Exception;
            if (e == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

            StringBuilder trace = new StringBuilder();
            message = "";
            for (Exception current = e; current != null; current = current.InnerException)
            {
                string text = current.GetType().Name;
                if (!string.IsNullOrEmpty(current.Message))
                    text += ": " + current.Message;
                if (current == e)
                    message = text;
                else
                    trace.Append("Rethrow as ").Append(text).Append('\n');
                trace.Append(ExtractFormattedStackTrace(new StackTrace(current, true)));
            }
            stackTrace = trace.ToString();
        }

        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return string.Empty;
            StringBuilder result = new StringBuilder(oldString.Length);
            foreach (string line in oldString.Split('\n'))
            {
                if (line.Length == 0)
                    continue;
                if (stripEngineInternalInformation && line.StartsWith("OrvexEngine.StackTraceUtility:"))
                    continue;
                result.Append(line).Append('\n');
            }
            return result.ToString();
        }

        static string ExtractFormattedStackTrace(StackTrace stackTrace)
        {
            StringBuilder result = new StringBuilder();
            for (int i = 0; i < stackTrace.FrameCount; i++)
            {
                StackFrame frame = stackTrace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null || method.DeclaringType == null)
                    continue;
                Type type = method.DeclaringType;
                if (!string.IsNullOrEmpty(type.Namespace))
                    result.Append(type.Namespace).Append('.');
                result.Append(type.Name).Append(':').Append(method.Name).Append('(');
                ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; p++)
                {
                    if (p > 0)
                        result.Append(", ");
                    result.Append(parameters[p].ParameterType.Name);
                }
                result.Append(')');
                string file = frame.GetFileName();
                if (!string.IsNullOrEmpty(file))
                {
                    file = file.Replace('\\', '/');
                    if (s_ProjectFolder.Length > 0 && file.StartsWith(s_ProjectFolder))
                        file = file.Substring(s_ProjectFolder.Length);
                    result.Append(" (at ").Append(file).Append(':').Append(frame.GetFileLineNumber()).Append(')');
                }
                result.Append('\n');
            }
            return result.ToString();
        }
    }
}
