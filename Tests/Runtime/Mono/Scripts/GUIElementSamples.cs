using OrvexEngine;

namespace OrvexTests
{
    // The GUI element calls as scripts make them.
    public static class GUIElementSamples
    {
        // A texture whose rectangle is its pixel inset (10, 20, 30, 40): left and bottom edges hit,
        // right and top edges miss.
        public static string Hits(GUITexture texture)
        {
            texture.transform.localScale = new Vector3(0, 0, 0);
            texture.pixelInset = new Rect(10, 20, 30, 40);
            Vector3[] points = { new Vector3(10, 20, 0), new Vector3(39.5f, 59.5f, 0), new Vector3(40, 30, 0),
                                 new Vector3(20, 60, 0), new Vector3(9.9f, 30, 0) };
            string hits = "";
            foreach (Vector3 point in points)
                hits += texture.HitTest(point) ? "1" : "0";
            Rect rect = texture.GetScreenRect();
            return hits + " rect " + rect.x + " " + rect.y + " " + rect.width + " " + rect.height;
        }

        public static RectOffset Border(GUITexture texture)
        {
            return texture.border;
        }

        public static string SetNullBorder(GUITexture texture)
        {
            try
            {
                texture.border = null;
                return "set";
            }
            catch (System.NullReferenceException e)
            {
                return "NullReferenceException " + e.Message;
            }
        }
    }
}
