// A script's OnSerializeNetworkView on the real managed runtime.

#include "Runtime/Network/BitstreamPacker.h"
#include "Runtime/Network/NetworkMessageInfo.h"
#include "Runtime/Network/PackStateSpecialized.h"

#include "RakNet/Sources/BitStream.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Tests/Runtime/Mono/ScriptComponentFixture.h"

#include <cstring>

// Adds to the script fixture one way to look inside a managed stream, so a test can tell whether
// it still refers to native memory.
class SerializeMonoTests : public ScriptComponentTest
{
  protected:
    // The native pointer a managed stream holds.
    static void* StreamPointer(MonoObject* stream)
    {
        // The field is found by its name, so renaming m_Ptr on the managed side must be matched
        // here.
        MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(stream), "m_Ptr");
        void* pointer = nullptr;
        mono_field_get_value(stream, field, &pointer);
        return pointer;
    }
};

// The script keeps the stream it was handed. The packer and its BitStream are locals of this test,
// so the kept object must hold a null pointer once the call is over.
TEST_F(SerializeMonoTests, ScriptGetsAStreamCutOffAfterTheCall)
{
    Orvex::GameObject& gameObject = NewGameObject();
    VudiDoverezor& script = AddScript(gameObject, "SerializeViewSample");
    RakNet::BitStream stream;
    BitstreamPacker packer(stream, false);
    NetworkMessageInfo info;
    info.timestamp = 2.5;
    info.sender = 3;
    EXPECT_FALSE(SerializeMono(script, packer, info));
    EXPECT_EQ("serialize 2.5", Take());
    MonoObject* kept = CallStatic("SerializeViewSample", "TakeKept");
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ(nullptr, StreamPointer(kept));
}

TEST_F(SerializeMonoTests, InactiveObjectsAndScriptsWithoutTheMethodAreSkipped)
{
    Orvex::GameObject& inactive = NewGameObject(false);
    VudiDoverezor& script = AddScript(inactive, "SerializeViewSample");
    RakNet::BitStream stream;
    BitstreamPacker packer(stream, false);
    // The running script above also gives false, so the result alone cannot show a skip. The empty
    // log and the null kept stream do.
    EXPECT_FALSE(SerializeMono(script, packer, NetworkMessageInfo()));
    EXPECT_EQ("", Take());
    EXPECT_EQ(nullptr, CallStatic("SerializeViewSample", "TakeKept"));
}
