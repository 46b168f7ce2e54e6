using System.Runtime.CompilerServices;

namespace OrvexEngine
{
    public enum CursorMode { Auto = 0, ForceSoftware = 1 }
    public enum CursorLockMode { None = 0, Locked = 1, Confined = 2 }

    // The mouse cursor: a texture's image (null restores the default), and whether it shows and is
    // locked, as the platform's screen manager decides.
    public sealed class Cursor
    {
        public static void SetCursor(Texture2D texture, Vector2 hotspot, CursorMode cursorMode)
        {
            INTERNAL_CALL_SetCursor(texture, ref hotspot, cursorMode);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void INTERNAL_CALL_SetCursor(Texture2D texture, ref Vector2 hotspot, CursorMode cursorMode);

        public static extern bool visible
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern CursorLockMode lockState
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
    }

    // Reports of earlier crashes; this player keeps none.
    public sealed class CrashReport
    {
        public readonly System.DateTime time;
        public readonly string text;
        readonly string id;

        CrashReport(string id, System.DateTime time, string text)
        {
            this.id = id;
            this.time = time;
            this.text = text;
        }

        public static CrashReport[] reports
        {
            get
            {
                string[] ids = GetReports();
                CrashReport[] result = new CrashReport[ids.Length];
                for (int i = 0; i < ids.Length; ++i)
                {
                    double seconds;
                    string data;
                    GetReportData(ids[i], out seconds, out data);
                    result[i] = new CrashReport(ids[i], new System.DateTime(1970, 1, 1).AddSeconds(seconds), data);
                }
                return result;
            }
        }
        public static CrashReport lastReport
        {
            get
            {
                CrashReport[] all = reports;
                return all.Length > 0 ? all[all.Length - 1] : null;
            }
        }
        public bool Remove() { return RemoveReport(id); }

        [MethodImpl(MethodImplOptions.InternalCall)] static extern string[] GetReports();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void GetReportData(string id, out double secondsSinceUnixEpoch, out string text);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern bool RemoveReport(string id);
    }
}
