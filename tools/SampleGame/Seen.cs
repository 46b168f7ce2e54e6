using System;
using OrvexEngine;

// Tells the console when a camera first sees its game object's renderer and when none has for a
// frame.
public class Seen : VudiDoverezor
{
    void OnBecameVisible()
    {
        Console.WriteLine("OnBecameVisible " + gameObject.name);
    }

    void OnBecameInvisible()
    {
        Console.WriteLine("OnBecameInvisible " + gameObject.name);
    }
}
