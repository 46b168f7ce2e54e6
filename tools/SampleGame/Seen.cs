using System;
using OrvexEngine;

// Tells the console when a camera first sees its game object's renderer and when none has for a
// frame; the label stands for the game object's name.
public class Seen : VudiDoverezor
{
    public string label;

    void OnBecameVisible()
    {
        Console.WriteLine("OnBecameVisible " + label);
    }

    void OnBecameInvisible()
    {
        Console.WriteLine("OnBecameInvisible " + label);
    }
}
