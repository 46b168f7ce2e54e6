using OrvexEngine;

namespace OrvexTests
{
    public static class GUIUtilitySamples
    {
        // Writes the copy buffer, then reads it back.
        public static string RoundTrip(string text)
        {
            GUIUtility.systemCopyBuffer = text;
            return GUIUtility.systemCopyBuffer;
        }

        public static string Read()
        {
            return GUIUtility.systemCopyBuffer;
        }
    }
}
