using System;
using System.Globalization;
using OrvexEngine;

// Level 1's falling crate: its Transform at the start of fixed call n + 1 holds the pose after n
// steps; it prints the height after 10, 20 and 30 steps of free fall, its first touch of the
// floor, and after 100 steps whether it has come to rest on the floor.
public class Drop : VudiDoverezor
{
    int calls;
    float previous;

    void FixedUpdate()
    {
        int steps = calls++;
        float y = transform.position.y;
        if (steps == 10 || steps == 20 || steps == 30)
            Console.WriteLine("Physics Crate step " + steps + " y " + y.ToString("F3", CultureInfo.InvariantCulture));
        if (steps == 100)
            Console.WriteLine("Physics Crate rest " + (Math.Abs(y - 1) <= 0.02f && Math.Abs(y - previous) <= 1e-4f));
        previous = y;
    }

    void OnCollisionEnter(Collision collision)
    {
        Console.WriteLine("OnCollisionEnter " + name);
    }
}
