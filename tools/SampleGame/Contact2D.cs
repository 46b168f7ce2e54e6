using System;
using OrvexEngine;

// The 2D crate's landing: what it first touched, and at how many points.
public class Contact2D : VudiDoverezor
{
    void OnCollisionEnter2D(Collision2D collision)
    {
        Console.WriteLine("OnCollisionEnter2D " + collision.collider.name);
        Console.WriteLine("Contacts " + collision.contacts.Length);
    }
}
