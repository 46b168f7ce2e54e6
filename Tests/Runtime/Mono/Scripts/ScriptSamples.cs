using System.Collections;
using OrvexEngine;

namespace OrvexTests
{
    public class PlainStart : VudiDoverezor { void Start() {} }
    public class CoroutineStart : VudiDoverezor { IEnumerator Start() { yield return null; } }
    public class UpdateWithParameter : VudiDoverezor { void Update(int frame) {} }
    public class CoroutineUpdate : VudiDoverezor { IEnumerator Update() { yield return null; } }
    public abstract class AbstractScript : VudiDoverezor {}
    public interface IScript {}
    public class GenericScript<T> : VudiDoverezor {}
    public class PlainData : ScriptableObject {}
    public class NotAScript {}
}

namespace OrvexTests
{
    public class MessageSignatures : VudiDoverezor
    {
        void OnCollisionEnter(Collision2D other) {}
        void OnTriggerEnter(Component other) {}
        void OnApplicationPause(bool paused, int extra) {}
        void OnLevelWasLoaded(int level) {}
    }
    public class SharedStart : PlainStart {}
}
