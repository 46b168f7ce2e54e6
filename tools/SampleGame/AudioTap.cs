using System;
using OrvexEngine;

// On "Main Camera" beside its audio listener: sees every mixed block on the mixer thread, leaves
// it as it is, and says once how the blocks come.
public class AudioTap : VudiDoverezor
{
    int m_Said;

    void OnAudioFilterRead(float[] data, int channels)
    {
        if (System.Threading.Interlocked.Exchange(ref m_Said, 1) == 0)
            Console.WriteLine("OnAudioFilterRead " + data.Length + " " + channels);
    }
}
