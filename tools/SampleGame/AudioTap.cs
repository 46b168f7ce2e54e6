using System;
using System.Threading;
using OrvexEngine;

// On "Main Camera" beside its audio listener: sees every mixed block on the mixer thread, leaves
// it as it is, and says once, at the next frame, how the blocks come (a line from the mixer thread
// would land anywhere among the frame's own).
public class AudioTap : VudiDoverezor
{
    int m_Length;
    int m_Channels;
    bool m_Said;

    void OnAudioFilterRead(float[] data, int channels)
    {
        if (Interlocked.CompareExchange(ref m_Length, 0, 0) == 0)
        {
            m_Channels = channels;
            Interlocked.Exchange(ref m_Length, data.Length);
        }
    }

    void Update()
    {
        int length = Interlocked.CompareExchange(ref m_Length, 0, 0);
        if (m_Said || length == 0)
            return;
        m_Said = true;
        Console.WriteLine("OnAudioFilterRead " + length + " " + m_Channels);
    }
}
