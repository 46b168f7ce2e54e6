// The terrain module's internal calls: the terrain data asset (heightmap, details, trees, splat
// maps and their prototypes), the Terrain component, the Tree component and the terrain collider's
// data.
#include "artifacts/generated/common/modules/TerrainModuleBindings.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Dynamics/Dynamics3/TerrainCollider.h"
#include "Runtime/Interfaces/ITerrainManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Modules/ModuleRegistration.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/DetailRenderer.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainRenderer.h"
#include "Runtime/Terrain/Tree.h"
#include "Runtime/Utilities/LogAssert.h"
#include "artifacts/generated/common/runtime/ScriptingBindingSupport.h"
#include "artifacts/generated/common/runtime/ScriptingBindingTables.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace
{
// Almost every binding below takes its instance through one of these argument wrappers.
// Dereferencing the wrapper, with -> or GetReference, is the step that resolves the managed object
// to its native one, so where a function first dereferences self decides which error a script sees
// first.
typedef ReadOnlyScriptingObjectOfType<TerrainData> TerrainDataArgument;
typedef ReadOnlyScriptingObjectOfType<Terrain> TerrainArgument;

// The managed TreeInstance: the engine's record and one more word, which scripts read as 0 and the
// engine does not keep.
struct ScriptingTreeInstance
{
    // The record must stay the first member: the engine's fields then sit at the same offsets in
    // both structs, and a conversion is a plain copy of this member.
    TreeInstance record;
    int reserved;
};
// Script arrays are walked with the 40-byte stride of the managed struct, 36 bytes of record and 4
// of the extra word. Element 2 begins at byte 80; walking the same array as plain TreeInstance
// would look for it at byte 72 and read fields shifted by two words.
static_assert(sizeof(TreeInstance) == 36 && sizeof(ScriptingTreeInstance) == 40,
              "scripts exchange 40-byte tree records");

// ---- Managed objects and arrays ----

// The live object behind a wrapper as a stored reference: empty for null or a destroyed object.
template <class T> PPtr<T> LiveReference(MonoObject* wrapper)
{
    Object* object = static_cast<Object*>(ScriptingWrapperCachedPtr(wrapper));
    // The reference is built from the instance ID and not from the pointer. ID 0 is the empty
    // reference, so an unset texture or prefab field in a script's prototype becomes an empty
    // reference and raises no error.
    return PPtr<T>(object != nullptr ? object->GetInstanceID() : 0);
}

// A stored reference as its wrapper, loaded on demand; null for the empty reference.
template <class T> MonoObject* WrapperOfReference(PPtr<T> reference)
{
    return Scripting::ScriptingWrapperFor(static_cast<T*>(reference));
}

// The field offsets of a managed class (the object header included), from the runtime: the
// prototype classes hold references, whose width decides where the later fields lie.
template <size_t N>
bool ManagedFieldOffsets(MonoClass* klass, const char* const (&names)[N], int (&offsets)[N])
{
    // The loop stops at the first name it cannot find and leaves that offset and the later ones
    // unset. A caller must therefore test the result before it converts anything with the offsets.
    for (size_t i = 0; i < N; ++i)
    {
        MonoClassField* field =
            klass != nullptr ? scripting_class_get_field_from_name(klass, names[i]) : nullptr;
        // A null class takes this same path: field is null for the first name, so one error naming
        // that field is logged and the lookup ends.
        if (field == nullptr)
        {
            ErrorString(std::string("The managed terrain prototype lacks ") + names[i]);
            return false;
        }
        offsets[i] = scripting_field_get_offset(field);
    }
    return true;
}

// Nothing checks the type here. T has to match the managed field in width and layout, since the
// reference is used both to read and to write the object's memory directly.
template <class T> T& FieldAt(MonoObject* object, int offset)
{
    // The offset counts from the start of the object, header included, so it is added to the
    // object pointer itself and not to the address of the first field.
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(object) + offset);
}

// ---- The three prototype kinds ----

const char* const kSplatFields[] = {"m_Texture", "m_NormalMap", "m_TileSize", "m_TileOffset"};
// The position of a name is the index of its offset in TreeConversion::at: m_Prefab fills at[0]
// and m_BendFactor at[1]. Reordering the names without changing the conversion would make it read
// a reference as a float.
const char* const kTreeFields[] = {"m_Prefab", "m_BendFactor"};
// DetailConversion addresses its offsets by position in this list, so m_NoiseSpread is at[8],
// m_BendFactor at[9] and m_UsePrototypeMesh at[11]. A new field needs a name here, a larger at
// array and a line in both conversion directions.
const char* const kDetailFields[] = {"m_Prototype",  "m_PrototypeTexture", "m_HealthyColor",
                                     "m_DryColor",   "m_MinWidth",         "m_MaxWidth",
                                     "m_MinHeight",  "m_MaxHeight",        "m_NoiseSpread",
                                     "m_BendFactor", "m_RenderMode",       "m_UsePrototypeMesh"};

// One function object serves both directions: the overload taking a managed object reads a
// script's prototype, the other fills a new managed object. ManagedFieldOffsets has to fill the
// offsets before either is called.
struct SplatConversion
{
    // The size must equal the number of names in kSplatFields. ManagedFieldOffsets takes both
    // arrays by reference with one shared N, so a mismatch fails to compile.
    int at[4];
    void operator()(MonoObject* from, SplatPrototype& to) const
    {
        // The managed field holds a reference to a wrapper, not a native pointer. LiveReference
        // turns it into a stored reference, so the engine's prototype keeps no pointer to a
        // managed object.
        to.texture = LiveReference<Texture2D>(FieldAt<MonoObject*>(from, at[0]));
        to.normalMap = LiveReference<Texture2D>(FieldAt<MonoObject*>(from, at[1]));
        to.tileSize = FieldAt<Vector2f>(from, at[2]);
        to.tileOffset = FieldAt<Vector2f>(from, at[3]);
    }
    void operator()(const SplatPrototype& from, MonoObject* to) const
    {
        // The getter's direction looks the asset up and stores its wrapper, so a texture that is
        // not loaded may be loaded by reading the prototypes. An empty reference becomes a null
        // field.
        FieldAt<MonoObject*>(to, at[0]) = WrapperOfReference(from.texture);
        FieldAt<MonoObject*>(to, at[1]) = WrapperOfReference(from.normalMap);
        FieldAt<Vector2f>(to, at[2]) = from.tileSize;
        FieldAt<Vector2f>(to, at[3]) = from.tileOffset;
    }
};

// Works like SplatConversion with two fields. The names, the offsets and the two overloads have to
// change together when a tree prototype gains a field.
struct TreeConversion
{
    int at[2];
    void operator()(MonoObject* from, TreePrototype& to) const
    {
        to.prefab = LiveReference<Orvex::GameObject>(FieldAt<MonoObject*>(from, at[0]));
        to.bendFactor = FieldAt<float>(from, at[1]);
    }
    void operator()(const TreePrototype& from, MonoObject* to) const
    {
        FieldAt<MonoObject*>(to, at[0]) = WrapperOfReference(from.prefab);
        FieldAt<float>(to, at[1]) = from.bendFactor;
    }
};

// The light-map factor is not carried: a written prototype keeps the engine's default, 1.
struct DetailConversion
{
    // Twelve offsets for the twelve names of kDetailFields. They are looked up in the runtime
    // because the first two fields are references: they take 4 bytes each on a 32-bit platform and
    // 8 on a 64-bit one, which moves the ten fields after them.
    int at[12];
    void operator()(MonoObject* from, DetailPrototype& to) const
    {
        to.prototype = LiveReference<Orvex::GameObject>(FieldAt<MonoObject*>(from, at[0]));
        to.prototypeTexture = LiveReference<Texture2D>(FieldAt<MonoObject*>(from, at[1]));
        to.healthyColor = FieldAt<ColorRGBAf>(from, at[2]);
        to.dryColor = FieldAt<ColorRGBAf>(from, at[3]);
        to.minWidth = FieldAt<float>(from, at[4]);
        to.maxWidth = FieldAt<float>(from, at[5]);
        to.minHeight = FieldAt<float>(from, at[6]);
        to.maxHeight = FieldAt<float>(from, at[7]);
        to.noiseSpread = FieldAt<float>(from, at[8]);
        to.bendFactor = FieldAt<float>(from, at[9]);
        // The render mode crosses as a plain 32-bit integer. No range is tested here, so the value
        // a script set reaches the detail database as it is.
        to.renderMode = FieldAt<int>(from, at[10]);
        // The flag is an int in the native prototype and is read as four bytes. Reading it as a
        // one-byte bool would need the managed field to have that width too.
        to.usePrototypeMesh = FieldAt<int>(from, at[11]);
    }
    void operator()(const DetailPrototype& from, MonoObject* to) const
    {
        FieldAt<MonoObject*>(to, at[0]) = WrapperOfReference(from.prototype);
        FieldAt<MonoObject*>(to, at[1]) = WrapperOfReference(from.prototypeTexture);
        FieldAt<ColorRGBAf>(to, at[2]) = from.healthyColor;
        FieldAt<ColorRGBAf>(to, at[3]) = from.dryColor;
        FieldAt<float>(to, at[4]) = from.minWidth;
        FieldAt<float>(to, at[5]) = from.maxWidth;
        FieldAt<float>(to, at[6]) = from.minHeight;
        FieldAt<float>(to, at[7]) = from.maxHeight;
        FieldAt<float>(to, at[8]) = from.noiseSpread;
        FieldAt<float>(to, at[9]) = from.bendFactor;
        FieldAt<int>(to, at[10]) = from.renderMode;
        FieldAt<int>(to, at[11]) = from.usePrototypeMesh;
    }
};

// The managed classes are asked for on each call and not kept in a static here, so this code holds
// no class pointer of its own that could outlive the scripting manager's.
const CommonScriptingClasses& Classes()
{
    return GetScriptingManager().GetCommonClasses();
}

// The getter of a prototype list; null (the class or a field missing, logged) when scripts cannot
// hold it.
template <class Conversion, size_t N, class Prototype>
MonoArray* PrototypesToScripting(MonoClass* klass, const char* const (&names)[N],
                                 const std::vector<Prototype>& list)
{
    // The conversion starts with unset offsets. The lookup on the next line fills them, and the
    // early return keeps a failed lookup from reaching convert.
    Conversion convert;
    if (!ManagedFieldOffsets(klass, names, convert.at))
        return nullptr;
    // Each prototype gets a managed object of its own, filled by value. A script that edits an
    // element of the returned array changes only that copy; it has to assign the array back to the
    // property for the terrain to see the change.
    return VectorToScriptingClassArray(list, klass,
                                       [&](const Prototype& prototype)
                                       {
                                           MonoObject* element = scripting_object_new(klass);
                                           convert(prototype, element);
                                           return element;
                                       });
}

// The setter's conversion into a fresh list; false with the record set when an element is null or
// the class cannot be read.
template <class Conversion, size_t N, class Prototype>
bool PrototypesFromScripting(MonoClass* klass, const char* const (&names)[N], MonoArray* array,
                             std::vector<Prototype>& list, ScriptingExceptionRecord& raised)
{
    Conversion convert;
    // A missing class or field is already logged by the lookup. The record adds an argument
    // exception for the script, which the caller raises later, once its native list is destroyed.
    if (!ManagedFieldOffsets(klass, names, convert.at))
    {
        raised.Set(ScriptingExceptionRecord::kArgument, "The prototypes cannot be read");
        return false;
    }
    // The lookup succeeded, so convert is ready to be applied element by element. On failure the
    // list may be partly filled, and the caller must not store it.
    return ScriptingClassArrayToVector(array, list, convert, raised);
}

// The setter of a prototype list: converted whole first, then stored (and the users told) only
// when every element was there; the raise comes after the list is gone.
template <class Conversion, class Prototype, size_t N, class Store>
void SetPrototypeList(TerrainDataArgument self, MonoClass* klass, const char* const (&names)[N],
                      MonoArray* array, Store store)
{
    // The instance is resolved before the conversion starts, so a wrapper without a native object
    // fails here, while no vector exists yet.
    TerrainData& data = self.GetReference();
    // The record carries a failure out of the inner block. It lives outside that block because the
    // raise happens after the block has closed.
    ScriptingExceptionRecord raised;
    {
        // The braces around this vector are needed: they end its life before RaiseIfSet, so its
        // memory is released whichever way the raise leaves the function. Moving the raise inside
        // would give that up.
        std::vector<Prototype> list;
        // The store callback runs only after a full conversion. If one of three prototypes is
        // null, none of the three is stored and the terrain keeps its earlier list.
        if (PrototypesFromScripting<Conversion>(klass, names, array, list, raised))
            store(data, list);
    }
    raised.RaiseIfSet();
}

// ---- TerrainData: creation and users ----

void TerrainData_CUSTOM_Internal_Create(ScriptingObjectOfType<TerrainData> self)
{
    // The steps build a usable object in order: allocate, give it an instance ID, reset it to
    // defaults, size the heightmap, tie it to the script's wrapper, then awake it.
    TerrainData* data = ORVEX_NEW(TerrainData, kMemBaseObject)(kMemBaseObject, kObjectCreationNormal);
    Object::AllocateAndAssignInstanceID(data);
    data->Reset();
    // Resolution 0 becomes the smallest heightmap, 33 samples a side.
    data->GetHeightmap().SetResolution(0);
    // The managed object already exists, since it is the one whose constructor made this call.
    // Connecting it here is what lets later calls on the same wrapper find the new native object.
    Scripting::ConnectScriptingWrapperToObject(self.GetScriptingObject(), data);
    // Awaking comes last so that it meets an object whose heightmap has its size and whose wrapper
    // is connected. The flag tells it that the data was made by code and not read from a file.
    data->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
}

typedef ReadOnlyScriptingObjectOfType<Orvex::GameObject> GameObjectArgument;

bool TerrainData_CUSTOM_HasUser(TerrainDataArgument self, GameObjectArgument user)
{
    return self->HasUser(user);
}

void TerrainData_CUSTOM_AddUser(TerrainDataArgument self, GameObjectArgument user)
{
    self->AddUser(user);
}

void TerrainData_CUSTOM_RemoveUser(TerrainDataArgument self, GameObjectArgument user)
{
    self->RemoveUser(user);
}

// ---- TerrainData: heightmap ----

int TerrainData_Get_Custom_PropHeightmapWidth(TerrainDataArgument self)
{
    return self->GetHeightmap().GetWidth();
}

int TerrainData_Get_Custom_PropHeightmapHeight(TerrainDataArgument self)
{
    return self->GetHeightmap().GetHeight();
}

// One number stands for both sides because SetResolution sizes a square map, and the width is read
// as that number.
int TerrainData_Get_Custom_PropHeightmapResolution(TerrainDataArgument self)
{
    return self->GetHeightmap().GetWidth();
}

// The heightmap may adjust the request, as it does when 0 becomes 33 samples, so a script that
// needs the real size should read the property back after setting it.
void TerrainData_Set_Custom_PropHeightmapResolution(TerrainDataArgument self, int resolution)
{
    self->GetHeightmap().SetResolution(resolution);
}

Vector3f TerrainData_Get_Custom_PropHeightmapScale(TerrainDataArgument self)
{
    return self->GetHeightmap().GetScale();
}

void TerrainData_CUSTOM_INTERNAL_get_size(TerrainDataArgument self, Vector3f* value)
{
    *value = self->GetHeightmap().GetSize();
}

// The size is a three-float struct and crosses by address in both directions: the getter fills
// memory the caller owns, and the setter reads the caller's value through a reference.
void TerrainData_CUSTOM_INTERNAL_set_size(TerrainDataArgument self, const Vector3f& value)
{
    self->GetHeightmap().SetSize(value);
}

float TerrainData_Get_Custom_PropThickness(TerrainDataArgument self)
{
    return self->GetHeightmap().GetThickness();
}

void TerrainData_Set_Custom_PropThickness(TerrainDataArgument self, float thickness)
{
    self->GetHeightmap().SetThickness(thickness);
}

float TerrainData_CUSTOM_GetHeight(TerrainDataArgument self, int x, int y)
{
    return self->GetHeightmap().GetHeight(x, y);
}

float TerrainData_CUSTOM_GetInterpolatedHeight(TerrainDataArgument self, float x, float y)
{
    return self->GetHeightmap().GetInterpolatedHeight(x, y);
}

// Both range tests of GetHeights raise this text, so a script cannot tell a negative argument from
// a region that runs past the edge.
const char kHeightsOutOfBounds[] = "Trying to access out-of-bounds terrain height information.";

// float[height, width], y first. The negative test comes before the instance's: it raises on a
// destroyed terrain data too. Negative sizes are refused with the same message, before any array
// is made.
MonoArray* TerrainData_CUSTOM_GetHeights(TerrainDataArgument self, int xBase, int yBase, int width,
                                         int height)
{
    if (xBase < 0 || yBase < 0 || width < 0 || height < 0 || (long long)xBase + width < 0 ||
        (long long)yBase + height < 0)
        Scripting::RaiseArgumentException(kHeightsOutOfBounds);
    // The instance is resolved only now, after the sign test, because the upper bounds need the
    // heightmap's own size.
    const Heightmap& heightmap = self->GetHeightmap();
    // The sum may equal the size but not pass it. On a 33-sample map, xBase 30 with width 3 gives
    // 33 and is accepted, while width 4 gives 34 and raises. The sums are 64-bit, so an xBase near
    // the largest int cannot wrap to a small number and pass.
    if ((long long)xBase + width > heightmap.GetWidth() || (long long)yBase + height > heightmap.GetHeight())
        Scripting::RaiseArgumentException(kHeightsOutOfBounds);
    // Height is the first dimension, width the second. For width 3 and height 2 the array is
    // float[2, 3], and the sample at column x, row y is element [y, x], at flat position y * 3 +
    // x.
    MonoArray* heights = scripting_array_new_2d(Classes().floatSingle, sizeof(float), height, width);
    // The heightmap writes straight into the managed array's memory, with no buffer between. That
    // relies on the array having been made with exactly width * height elements, as on the line
    // above.
    self->GetHeightmap().GetHeights(xBase, yBase, width, height, ScriptingArrayElements<float>(heights));
    return heights;
}

// The caller's width and height must fit the array it passes: a shorter one (or a negative size)
// is refused before anything changes.
void CheckRegionArray(MonoArray* values, int width, int height, long long depth, const char* what)
{
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and let an empty
    // array pass. Depth counts the values per sample, 1 for heights and detail densities and the
    // number of splat layers for alpha maps.
    const long long needed = (long long)width * height * depth;
    // The signs are tested apart from the product because two negatives multiply to a positive: -2
    // x -3 asks for 6 values. Only the total count is compared, so a longer array is accepted and
    // the values beyond the region are ignored.
    if (width < 0 || height < 0 || depth < 0 || (long long)ScriptingArrayLength(values) < needed)
        Scripting::RaiseArgumentException("The %s array holds %d values; a region of %d x %d needs %lld.",
                                          what, (int)ScriptingArrayLength(values), width, height, needed);
}

void TerrainData_CUSTOM_Internal_SetHeights(TerrainDataArgument self, int xBase, int yBase, int width,
                                            int height, MonoArray* heights)
{
    // The array is checked before self is dereferenced, so a short array is reported first. A 33 x
    // 33 region needs 1089 values.
    CheckRegionArray(heights, width, height, 1, "heights");
    // The last argument, false, asks for the change to take effect at once.
    // Internal_SetHeightsDelayLOD makes the same call with true and leaves the rest for a later
    // step.
    self->GetHeightmap().SetHeights(xBase, yBase, width, height, ScriptingArrayElements<float>(heights),
                                    false);
    // The trees follow the new surface.
    self->GetTreeDatabase().RecalculateTreePositions();
}

// The trees wait for Terrain.ApplyDelayedHeightmapModification.
void TerrainData_CUSTOM_Internal_SetHeightsDelayLOD(TerrainDataArgument self, int xBase, int yBase, int width,
                                                    int height, MonoArray* heights)
{
    // The same check as for the immediate call: delaying the follow-up work does not delay the
    // copy, so the array has to cover the whole region now.
    CheckRegionArray(heights, width, height, 1, "heights");
    self->GetHeightmap().SetHeights(xBase, yBase, width, height, ScriptingArrayElements<float>(heights),
                                    true);
}

float TerrainData_CUSTOM_GetSteepness(TerrainDataArgument self, float x, float y)
{
    return self->GetHeightmap().GetSteepness(x, y);
}

Vector3f TerrainData_CUSTOM_GetInterpolatedNormal(TerrainDataArgument self, float x, float y)
{
    return self->GetHeightmap().GetInterpolatedNormal(x, y);
}

int TerrainData_CUSTOM_GetAdjustedSize(TerrainDataArgument self, int size)
{
    // The result depends only on size. This call is here for its side effect, resolving the
    // instance, so the method fails on a wrapper without a native object as the other instance
    // methods do.
    self.GetReference();
    return Heightmap::GetAdjustedSize(size);
}

// ---- TerrainData: details ----

#define ORVEX_DETAIL_FIELD(Prop, Type, Field)                                                                \
    Type TerrainData_Get_Custom_Prop##Prop(TerrainDataArgument self)                                         \
    {                                                                                                        \
        return self->GetDetailDatabase().Field;                                                              \
    }                                                                                                        \
    void TerrainData_Set_Custom_Prop##Prop(TerrainDataArgument self, Type value)                             \
    {                                                                                                        \
        self->GetDetailDatabase().Field = value;                                                             \
    }
// Each row makes a getter and a setter that touch one member of the detail database and do nothing
// else. A setting that must trigger further work when it changes does not belong here and needs a
// function of its own.
ORVEX_DETAIL_FIELD(WavingGrassStrength, float, m_WavingGrassStrength)
ORVEX_DETAIL_FIELD(WavingGrassAmount, float, m_WavingGrassAmount)
ORVEX_DETAIL_FIELD(WavingGrassSpeed, float, m_WavingGrassSpeed)
#undef ORVEX_DETAIL_FIELD

void TerrainData_CUSTOM_INTERNAL_get_wavingGrassTint(TerrainDataArgument self, ColorRGBAf* value)
{
    *value = self->GetDetailDatabase().m_WavingGrassTint;
}

// The tint is written by hand and not by the macro because a colour crosses by address, through
// the INTERNAL_get and INTERNAL_set pair that a V row of the table names.
void TerrainData_CUSTOM_INTERNAL_set_wavingGrassTint(TerrainDataArgument self, const ColorRGBAf& value)
{
    self->GetDetailDatabase().m_WavingGrassTint = value;
}

// Width, height and resolution are one number: patches times samples per patch.
int TerrainData_Get_Custom_PropDetailResolution(TerrainDataArgument self)
{
    const DetailDatabase& details = self->GetDetailDatabase();
    // With 64 patches of 16 samples the resolution is 1024. It is computed at each read, so it
    // follows whatever SetDetailResolution stored in the two members.
    return details.m_PatchCount * details.m_PatchSamples;
}

int TerrainData_Get_Custom_PropDetailWidth(TerrainDataArgument self)
{
    return TerrainData_Get_Custom_PropDetailResolution(self);
}

int TerrainData_Get_Custom_PropDetailHeight(TerrainDataArgument self)
{
    return TerrainData_Get_Custom_PropDetailResolution(self);
}

int TerrainData_Get_Custom_PropDetailResolutionPerPatch(TerrainDataArgument self)
{
    return self->GetDetailDatabase().m_PatchSamples;
}

void TerrainData_CUSTOM_SetDetailResolution(TerrainDataArgument self, int resolution, int resolutionPerPatch)
{
    // The two numbers go in as total samples and samples per patch, while the database stores a
    // patch count and samples per patch. The total that reads back is the product of what was
    // stored.
    self->GetDetailDatabase().SetDetailResolution(resolution, resolutionPerPatch);
}

void TerrainData_CUSTOM_ResetDirtyDetails(TerrainDataArgument self)
{
    self->GetDetailDatabase().ResetDirtyDetails();
}

void TerrainData_CUSTOM_RefreshPrototypes(TerrainDataArgument self)
{
    // The call reaches the tree database only; the detail prototypes are not refreshed here.
    self->GetTreeDatabase().RefreshPrototypes();
}

MonoArray* TerrainData_Get_Custom_PropDetailPrototypes(TerrainDataArgument self)
{
    // The conversion type is named explicitly, and the compiler deduces the prototype type and the
    // number of fields from the other arguments. The class, the name list and the conversion must
    // belong to the same prototype kind.
    return PrototypesToScripting<DetailConversion>(Classes().detailPrototype, kDetailFields,
                                                   self->GetDetailDatabase().m_DetailPrototypes);
}

void TerrainData_Set_Custom_PropDetailPrototypes(TerrainDataArgument self, MonoArray* prototypes)
{
    // SetPrototypeList does the shared work, and the lambda picks the database that receives the
    // list. It goes through SetDetailPrototypes and does not assign the member, so the database
    // can react to the new list.
    SetPrototypeList<DetailConversion, DetailPrototype>(
        self, Classes().detailPrototype, kDetailFields, prototypes,
        [](TerrainData& data, std::vector<DetailPrototype>& list) { data.GetDetailDatabase().SetDetailPrototypes(list); });
}

// A region in detail samples with its sizes computed in 64 bits: negative or overflowing sizes
// are refused before any array is made.
void CheckDetailRegion(int width, int height, long long depth, const char* call)
{
    // The limit is the largest 32-bit int, 2147483647 elements. A region of 32768 x 32768 with 2
    // layers needs 2147483648 and is refused; with 1 layer it is half that and passes.
    const long long count = (long long)width * height * depth;
    // Each side is tested for its sign because two negative sides would give a positive count and
    // pass the upper limit.
    if (width < 0 || height < 0 || count > 0x7fffffffLL)
        Scripting::RaiseArgumentException("Invalid region for %s: %d x %d", call, width, height);
}

// The distinct prototype indices of the patches the region touches, ascending.
MonoArray* TerrainData_CUSTOM_GetSupportedLayers(TerrainDataArgument self, int xBase, int yBase,
                                                 int totalWidth, int totalHeight)
{
    CheckDetailRegion(totalWidth, totalHeight, 1, "GetSupportedLayers");
    const DetailDatabase& details = self->GetDetailDatabase();
    // There can be no more distinct indices than prototypes, so a buffer with one slot per
    // prototype is large enough for any region.
    std::vector<int> layers(details.GetDetailPrototypes().size());
    // The inner call runs first, on the full buffer, and returns how many slots it filled; resize
    // then cuts the rest away. With 5 prototypes of which only 1 and 3 occur in the region, the
    // buffer shrinks from 5 slots to 2.
    layers.resize(details.GetSupportedLayers(xBase, yBase, totalWidth, totalHeight, layers.data()));
    // The managed array is made after the count is known, so scripts get no unused slots at its
    // end. A region without details gives an empty array, not null.
    MonoArray* array = scripting_array_new(Classes().int32, sizeof(int), layers.size());
    std::copy(layers.begin(), layers.end(), ScriptingArrayElements<int>(array));
    return array;
}

// int[height, width], made before the instance is resolved.
MonoArray* TerrainData_CUSTOM_GetDetailLayer(TerrainDataArgument self, int xBase, int yBase, int width,
                                             int height, int layer)
{
    CheckDetailRegion(width, height, 1, "GetDetailLayer");
    MonoArray* densities = scripting_array_new_2d(Classes().int32, sizeof(int), height, width);
    // The element at row y, column x of the region is at y * width + x. The region was tested for
    // signs and total size only; its position is passed on for the database to handle.
    self->GetDetailDatabase().GetLayer(xBase, yBase, width, height, layer, ScriptingArrayElements<int>(densities));
    return densities;
}

void TerrainData_CUSTOM_Internal_SetDetailLayer(TerrainDataArgument self, int xBase, int yBase, int width,
                                                int height, int layer, MonoArray* details)
{
    // The array length is checked against the region before the instance is resolved, as in the
    // height setters. Without it a short array would be read past its end.
    CheckRegionArray(details, width, height, 1, "detail");
    self->GetDetailDatabase().SetLayer(xBase, yBase, width, height, layer, ScriptingArrayElements<int>(details));
}

// ---- TerrainData: trees ----

MonoArray* TerrainData_Get_Custom_PropTreeInstances(TerrainDataArgument self)
{
    // This is a reference to the live list, not a copy, so the list must not change between sizing
    // the array and the loop that fills it.
    const std::vector<TreeInstance>& instances = self->GetTreeDatabase().GetInstances();
    MonoArray* array =
        scripting_array_new(Classes().treeInstance, sizeof(ScriptingTreeInstance), instances.size());
    // The elements are value types, so they lie side by side in the array and can be written
    // through a plain pointer with no object made per tree.
    ScriptingTreeInstance* out = ScriptingArrayElements<ScriptingTreeInstance>(array);
    for (size_t i = 0; i < instances.size(); ++i)
        out[i] = ScriptingTreeInstance{instances[i], 0};
    return array;
}

// A null array raises before the instance is resolved.
void TerrainData_Set_Custom_PropTreeInstances(TerrainDataArgument self, MonoArray* instances)
{
    // This must come first because the length and the elements are read from the array without
    // another null test.
    Scripting::RaiseIfNull(instances);
    TerrainData& data = self.GetReference();
    const ScriptingTreeInstance* in = ScriptingArrayElements<ScriptingTreeInstance>(instances);
    // The database's own list is overwritten in place. Nothing between the resize and
    // UpdateTreeInstances may leave early, or the database would hold new trees with derived data
    // from the old ones.
    std::vector<TreeInstance>& stored = data.GetTreeDatabase().GetInstances();
    // The new length replaces the old one: going from 100 trees to 3 drops the other 97, and an
    // empty array removes all trees.
    stored.resize(ScriptingArrayLength(instances));
    // Only the 36-byte record is copied; whatever a script put in the extra word is dropped here
    // and reads as 0 the next time.
    for (size_t i = 0; i < stored.size(); ++i)
        stored[i] = in[i].record;
    // The list was changed through a reference, which the database cannot notice by itself. This
    // call is what lets it bring its own data in line with the new instances.
    data.GetTreeDatabase().UpdateTreeInstances();
}

MonoArray* TerrainData_Get_Custom_PropTreePrototypes(TerrainDataArgument self)
{
    return PrototypesToScripting<TreeConversion>(Classes().treePrototype, kTreeFields,
                                                 self->GetTreeDatabase().GetTreePrototypes());
}

void TerrainData_Set_Custom_PropTreePrototypes(TerrainDataArgument self, MonoArray* prototypes)
{
    // The trees follow the same path as the details and splats: convert the whole array, then hand
    // over the list. The instances refer to prototypes by index, so a new order changes what an
    // existing instance shows.
    SetPrototypeList<TreeConversion, TreePrototype>(self, Classes().treePrototype, kTreeFields, prototypes,
                                                    [](TerrainData& data, std::vector<TreePrototype>& list)
                                                    {
                                                        data.GetTreeDatabase().SetTreePrototypes(list);
                                                    });
}

// Prototypes are edited only in the editor.
void TerrainData_CUSTOM_RemoveTreePrototype(TerrainDataArgument self, int index)
{
    // The index is not used and no prototype is removed. The data is passed along so that the
    // logged error can be linked to this object, and taking its reference also resolves the
    // instance.
    ErrorStringObject("only implemented in editor", &self.GetReference());
}

void TerrainData_CUSTOM_RemoveDetailPrototype(TerrainDataArgument self, int index)
{
    ErrorStringObject("only implemented in editor", &self.GetReference());
}

void TerrainData_CUSTOM_RecalculateTreePositions(TerrainDataArgument self)
{
    self->GetTreeDatabase().RecalculateTreePositions();
}

bool TerrainData_CUSTOM_HasTreeInstances(TerrainDataArgument self)
{
    return !self->GetTreeDatabase().GetInstances().empty();
}

// The script passes its 40-byte struct by address. The parameter has to be the scripting type so
// that its size matches the caller's, and only the record inside goes to the database.
void TerrainData_CUSTOM_AddTree(TerrainDataArgument self, const ScriptingTreeInstance& tree)
{
    self->GetTreeDatabase().AddTree(tree.record);
}

// The database's integer result goes back to the script here, unlike the Terrain method with the
// same arguments, which returns nothing.
int TerrainData_CUSTOM_INTERNAL_CALL_RemoveTrees(TerrainDataArgument self, const Vector2f& position,
                                                 float radius, int prototypeIndex)
{
    return self->GetTreeDatabase().RemoveTrees(position, radius, prototypeIndex);
}

// ---- TerrainData: splat maps ----

int TerrainData_Get_Custom_PropAlphamapLayers(TerrainDataArgument self)
{
    // One layer per splat prototype. GetAlphamaps uses this same number as its third dimension and
    // Internal_SetAlphamaps as its values per sample, so changing the splat list changes the array
    // size both expect.
    return (int)self->GetSplatDatabase().m_Splats.size();
}

int TerrainData_Get_Custom_PropAlphamapResolution(TerrainDataArgument self)
{
    return self->GetSplatDatabase().m_AlphamapResolution;
}

void TerrainData_Set_Custom_PropAlphamapResolution(TerrainDataArgument self, int resolution)
{
    self->GetSplatDatabase().SetAlphamapResolution(resolution);
}

// Width and height both return the resolution, because alpha maps are square.
int TerrainData_Get_Custom_PropAlphamapWidth(TerrainDataArgument self)
{
    return TerrainData_Get_Custom_PropAlphamapResolution(self);
}

int TerrainData_Get_Custom_PropAlphamapHeight(TerrainDataArgument self)
{
    return TerrainData_Get_Custom_PropAlphamapResolution(self);
}

int TerrainData_Get_Custom_PropBaseMapResolution(TerrainDataArgument self)
{
    return self->GetSplatDatabase().m_BaseMapResolution;
}

void TerrainData_Set_Custom_PropBaseMapResolution(TerrainDataArgument self, int resolution)
{
    self->GetSplatDatabase().SetBaseMapResolution(resolution);
}

// float[height, width, layers]; negative arguments raise before the instance is resolved,
// overflowing sizes before any array is made.
MonoArray* TerrainData_CUSTOM_GetAlphamaps(TerrainDataArgument self, int x, int y, int width, int height)
{
    if (x < 0 || y < 0 || width < 0 || height < 0)
        Scripting::RaiseArgumentException("Invalid argument for GetAlphaMaps");
    // The layer count is needed for the size check and for the array, so the instance is resolved
    // here, after the sign test and before anything is allocated.
    const int layers = (int)self->GetSplatDatabase().m_Splats.size();
    CheckDetailRegion(width, height, layers, "GetAlphamaps");
    // The layers of one sample lie together. With 4 layers and width 16, the weight at row y,
    // column x for layer k is element [y, x, k], at flat position (y * 16 + x) * 4 + k.
    MonoArray* weights = scripting_array_new_3d(Classes().floatSingle, sizeof(float), height, width, layers);
    if (float* out = ScriptingArrayElements<float>(weights))
        self->GetSplatDatabase().GetAlphamaps(x, y, width, height, out);
    return weights;
}

void TerrainData_CUSTOM_Internal_SetAlphamaps(TerrainDataArgument self, int x, int y, int width, int height,
                                              MonoArray* map)
{
    // The depth comes from the terrain's own splat list and not from the array's dimensions. With
    // 4 splats, a 16 x 16 region needs 1024 floats, so an array made for 3 layers, 768 floats, is
    // refused.
    const int layers = (int)self->GetSplatDatabase().m_Splats.size();
    CheckRegionArray(map, width, height, layers, "alphamap");
    // The pointer is tested because an array without elements may have none to give, and then
    // there is nothing to copy.
    if (const float* in = ScriptingArrayElements<float>(map))
        self->GetSplatDatabase().SetAlphamaps(x, y, width, height, in);
}

void TerrainData_CUSTOM_RecalculateBasemapIfDirty(TerrainDataArgument self)
{
    self->GetSplatDatabase().RecalculateBasemapIfDirty();
}

void TerrainData_CUSTOM_SetBasemapDirty(TerrainDataArgument self, bool dirty)
{
    self->GetSplatDatabase().SetBasemapDirty(dirty);
}

MonoObject* TerrainData_CUSTOM_GetAlphamapTexture(TerrainDataArgument self, int index)
{
    return Scripting::ScriptingWrapperFor(self->GetSplatDatabase().GetAlphaTexture(index));
}

int TerrainData_Get_Custom_PropAlphamapTextureCount(TerrainDataArgument self)
{
    return self->GetSplatDatabase().GetAlphamapCount();
}

MonoArray* TerrainData_Get_Custom_PropSplatPrototypes(TerrainDataArgument self)
{
    // The getter reads the stored list directly, while the setter below goes through
    // SetSplatPrototypes, so reading has no effect on the splat data.
    return PrototypesToScripting<SplatConversion>(Classes().splatPrototype, kSplatFields,
                                                  self->GetSplatDatabase().m_Splats);
}

void TerrainData_Set_Custom_PropSplatPrototypes(TerrainDataArgument self, MonoArray* prototypes)
{
    SetPrototypeList<SplatConversion, SplatPrototype>(self, Classes().splatPrototype, kSplatFields,
                                                      prototypes,
                                                      [](TerrainData& data, std::vector<SplatPrototype>& list)
                                                      { data.GetSplatDatabase().SetSplatPrototypes(list); });
}

// ---- Terrain ----

// Stored settings read and written as they are.
#define ORVEX_TERRAIN_FIELD(Prop, Type, Field)                                                               \
    Type Terrain_Get_Custom_Prop##Prop(TerrainArgument self)                                                 \
    {                                                                                                        \
        return self->Field;                                                                                  \
    }                                                                                                        \
    void Terrain_Set_Custom_Prop##Prop(TerrainArgument self, Type value)                                     \
    {                                                                                                        \
        self->Field = value;                                                                                 \
    }
// Each row produces both accessors of one property. The property name and the member can differ,
// as with BasemapDistance, which is stored in m_SplatMapDistance. Properties whose change needs
// more work, such as DetailObjectDensity and LightmapIndex, are written out below.
ORVEX_TERRAIN_FIELD(EditorRenderFlags, int, m_EditorRenderFlags)
ORVEX_TERRAIN_FIELD(TreeDistance, float, m_TreeDistance)
ORVEX_TERRAIN_FIELD(TreeBillboardDistance, float, m_TreeBillboardDistance)
ORVEX_TERRAIN_FIELD(TreeCrossFadeLength, float, m_TreeCrossFadeLength)
ORVEX_TERRAIN_FIELD(TreeMaximumFullLODCount, int, m_TreeMaximumFullLODCount)
ORVEX_TERRAIN_FIELD(DetailObjectDistance, float, m_DetailObjectDistance)
ORVEX_TERRAIN_FIELD(CollectDetailPatches, bool, m_CollectDetailPatches)
ORVEX_TERRAIN_FIELD(HeightmapPixelError, float, m_HeightmapPixelError)
ORVEX_TERRAIN_FIELD(HeightmapMaximumLOD, int, m_HeightmapMaximumLOD)
ORVEX_TERRAIN_FIELD(BasemapDistance, float, m_SplatMapDistance)
ORVEX_TERRAIN_FIELD(CastShadows, bool, m_CastShadows)
ORVEX_TERRAIN_FIELD(DrawHeightmap, bool, m_DrawHeightmap)
ORVEX_TERRAIN_FIELD(DrawTreesAndFoliage, bool, m_DrawTreesAndFoliage)
#undef ORVEX_TERRAIN_FIELD

MonoObject* Terrain_Get_Custom_PropTerrainData(TerrainArgument self)
{
    // The terrain keeps a reference to its data, and reading the property resolves it, so the
    // result is null when no data is set.
    return WrapperOfReference(self->GetTerrainDataReference());
}

void Terrain_Set_Custom_PropTerrainData(TerrainArgument self, TerrainDataArgument data)
{
    // The data is passed on by instance ID and is not dereferenced here. Only self has to be a
    // live object for this call.
    self->SetTerrainData(PPtr<TerrainData>(data.GetInstanceID()));
}

float Terrain_Get_Custom_PropDetailObjectDensity(TerrainArgument self)
{
    return self->m_DetailObjectDensity;
}

void Terrain_Set_Custom_PropDetailObjectDensity(TerrainArgument self, float density)
{
    // The write goes through the terrain's setter, although the getter reads the member directly.
    // Writing the member here would skip whatever the setter does besides storing the number.
    self->SetDetailObjectDensity(density);
}

// 255, no light map, reads -1.
int Terrain_Get_Custom_PropLightmapIndex(TerrainArgument self)
{
    return self->GetLightmapIndex();
}

void Terrain_Set_Custom_PropLightmapIndex(TerrainArgument self, int index)
{
    // The second argument selects the static light map; scripts reach no other kind through this
    // property.
    self->SetLightmapIndex(index, Terrain::kStaticLightmap);
}

void Terrain_CUSTOM_ShiftLightmapIndex(TerrainArgument self, int offset)
{
    self->ShiftLightmapIndex(offset);
}

MonoObject* Terrain_Get_Custom_PropMaterialTemplate(TerrainArgument self)
{
    return WrapperOfReference(self->GetMaterialTemplate());
}

void Terrain_Set_Custom_PropMaterialTemplate(TerrainArgument self,
                                             ReadOnlyScriptingObjectOfType<Orvex::Material> material)
{
    // Like the terrain data, the material is stored as a reference by ID, and the getter resolves
    // that reference again when a script reads it.
    self->SetMaterialTemplate(PPtr<Orvex::Material>(material.GetInstanceID()));
}

float Terrain_CUSTOM_INTERNAL_CALL_SampleHeight(TerrainArgument self, const Vector3f& worldPosition)
{
    return self->SampleHeight(worldPosition);
}

// The heightmap's delayed patches, then the trees on them and every camera's renderers.
void Terrain_CUSTOM_ApplyDelayedHeightmapModification(TerrainArgument self)
{
    self->ApplyDelayedHeightmapModification();
}

void Terrain_CUSTOM_INTERNAL_CALL_AddTreeInstance(TerrainArgument self, const ScriptingTreeInstance& tree)
{
    // The tree goes to the terrain component and not straight to the data's tree database as in
    // TerrainData's AddTree. The extra word of the script's struct is left behind in both.
    self->AddTreeInstance(tree.record);
}

void Terrain_CUSTOM_SetNeighbors(TerrainArgument self, TerrainArgument left, TerrainArgument top,
                                 TerrainArgument right, TerrainArgument bottom)
{
    // The order is left, top, right, bottom, clockwise from the left. All four have the same type,
    // so the compiler would not notice two of them swapped.
    self->SetNeighbors(left, top, right, bottom);
}

Vector3f Terrain_CUSTOM_GetPosition(TerrainArgument self)
{
    return self->GetPosition();
}

void Terrain_CUSTOM_Flush(TerrainArgument self)
{
    self->Flush();
}

void Terrain_CUSTOM_INTERNAL_CALL_RemoveTrees(TerrainArgument self, const Vector2f& position, float radius,
                                              int prototypeIndex)
{
    self->RemoveTrees(position, radius, prototypeIndex);
}

// A static property, so there is no self to resolve. It returns null when the terrain manager does
// not exist.
MonoObject* Terrain_Get_Custom_PropActiveTerrain()
{
    ITerrainManager* terrains = GetITerrainManager();
    return terrains ? Scripting::ScriptingWrapperFor(terrains->GetActiveTerrain()) : nullptr;
}

MonoArray* Terrain_Get_Custom_PropActiveTerrains()
{
    ITerrainManager* terrains = GetITerrainManager();
    // Without a manager the count is 0 and the script still gets an array, an empty one, so it can
    // loop over the result without a null test.
    const size_t count = terrains != nullptr ? terrains->GetActiveTerrains().size() : 0;
    // The array's element class is that of Terrain and each slot holds a reference, so the element
    // size is that of a pointer.
    MonoArray* array =
        scripting_array_new(GetScriptingManager().ClassIDToScriptingClass(Terrain::GetClassIDStatic()),
                            sizeof(MonoObject*), count);
    if (terrains != nullptr)
    {
        int i = 0;
        // The slots hold references, so they are filled through the array setter and not through a
        // raw element pointer as in the number arrays. The index i cannot pass the array's end as
        // long as the list keeps the length that was counted above.
        for (Terrain* terrain : terrains->GetActiveTerrains())
            Scripting::SetScriptingArrayObjectElementImpl(array, i++,
                                                          Scripting::ScriptingWrapperFor(terrain));
    }
    return array;
}

// This is static for scripts: the argument is the data for the new terrain, not an instance the
// method is called on. Without a terrain manager nothing is created and the result is null.
MonoObject* Terrain_CUSTOM_CreateTerrainGameObject(TerrainDataArgument assignTerrain)
{
    ITerrainManager* terrains = GetITerrainManager();
    if (terrains == nullptr)
        return nullptr;
    return Scripting::ScriptingWrapperFor(terrains->CreateTerrainGameObject(assignTerrain));
}

// ---- Tree ----

typedef ReadOnlyScriptingObjectOfType<Tree> TreeArgument;

// The player never holds tree data: null, and writes change nothing.
MonoObject* Tree_Get_Custom_PropData(TreeArgument self)
{
    // The typed reference is rebuilt as a reference to the base Object from its instance ID, so
    // the wrapper lookup needs no knowledge of the tree data's own type.
    return Scripting::ScriptingWrapperFor((Object*)PPtr<Object>(self->GetTreeData().GetInstanceID()));
}

void Tree_Set_Custom_PropData(TreeArgument self, ReadOnlyScriptingObjectOfType<Object> data)
{
    // The argument is not read. An empty reference is passed whatever the script assigns, so the
    // property goes on reading null.
    self->SetTreeData(PPtr<VudiDoverezor>());
}

// True while the wind asset reference resolves to a live asset.
bool Tree_Get_Custom_PropHasSpeedTreeWind(TreeArgument self)
{
    return self->GetLiveSpeedTreeWindAsset() != nullptr;
}

// ---- The tables (rows as ScriptingBindingTables.h describes them) ----
#define ORVEX_TERRAINDATA_CALLS(C, G, S, P, V)                                                               \
    C(TerrainData, Internal_Create)                                                                          \
    C(TerrainData, HasUser)                                                                                  \
    C(TerrainData, AddUser)                                                                                  \
    C(TerrainData, RemoveUser)                                                                               \
    G(TerrainData, heightmapWidth, HeightmapWidth)                                                           \
    G(TerrainData, heightmapHeight, HeightmapHeight)                                                         \
    P(TerrainData, heightmapResolution, HeightmapResolution)                                                 \
    G(TerrainData, heightmapScale, HeightmapScale)                                                           \
    V(TerrainData, size)                                                                                     \
    P(TerrainData, thickness, Thickness)                                                                     \
    C(TerrainData, GetHeight)                                                                                \
    C(TerrainData, GetInterpolatedHeight)                                                                    \
    C(TerrainData, GetHeights)                                                                               \
    C(TerrainData, Internal_SetHeights)                                                                      \
    C(TerrainData, Internal_SetHeightsDelayLOD)                                                              \
    C(TerrainData, GetSteepness)                                                                             \
    C(TerrainData, GetInterpolatedNormal)                                                                    \
    C(TerrainData, GetAdjustedSize)                                                                          \
    P(TerrainData, wavingGrassStrength, WavingGrassStrength)                                                 \
    P(TerrainData, wavingGrassAmount, WavingGrassAmount)                                                     \
    P(TerrainData, wavingGrassSpeed, WavingGrassSpeed)                                                       \
    V(TerrainData, wavingGrassTint)                                                                          \
    G(TerrainData, detailWidth, DetailWidth)                                                                 \
    G(TerrainData, detailHeight, DetailHeight)                                                               \
    C(TerrainData, SetDetailResolution)                                                                      \
    G(TerrainData, detailResolution, DetailResolution)                                                       \
    G(TerrainData, detailResolutionPerPatch, DetailResolutionPerPatch)                                       \
    C(TerrainData, ResetDirtyDetails)                                                                        \
    C(TerrainData, RefreshPrototypes)                                                                        \
    P(TerrainData, detailPrototypes, DetailPrototypes)                                                       \
    C(TerrainData, GetSupportedLayers)                                                                       \
    C(TerrainData, GetDetailLayer)                                                                           \
    C(TerrainData, Internal_SetDetailLayer)                                                                  \
    P(TerrainData, treeInstances, TreeInstances)                                                             \
    P(TerrainData, treePrototypes, TreePrototypes)                                                           \
    C(TerrainData, RemoveTreePrototype)                                                                      \
    C(TerrainData, RecalculateTreePositions)                                                                 \
    C(TerrainData, RemoveDetailPrototype)                                                                    \
    G(TerrainData, alphamapLayers, AlphamapLayers)                                                           \
    C(TerrainData, GetAlphamaps)                                                                             \
    P(TerrainData, alphamapResolution, AlphamapResolution)                                                   \
    G(TerrainData, alphamapWidth, AlphamapWidth)                                                             \
    G(TerrainData, alphamapHeight, AlphamapHeight)                                                           \
    P(TerrainData, baseMapResolution, BaseMapResolution)                                                     \
    C(TerrainData, Internal_SetAlphamaps)                                                                    \
    C(TerrainData, RecalculateBasemapIfDirty)                                                                \
    C(TerrainData, SetBasemapDirty)                                                                          \
    C(TerrainData, GetAlphamapTexture)                                                                       \
    G(TerrainData, alphamapTextureCount, AlphamapTextureCount)                                               \
    P(TerrainData, splatPrototypes, SplatPrototypes)                                                         \
    C(TerrainData, HasTreeInstances)                                                                         \
    C(TerrainData, AddTree)                                                                                  \
    C(TerrainData, INTERNAL_CALL_RemoveTrees)

// The rows of two classes share this table: the last two belong to Tree, and the first argument of
// each row says which class it is for. A row must name a function defined above, or the function
// table does not compile.
#define ORVEX_TERRAINS_CALLS(C, G, S, P, V)                                                                  \
    P(Terrain, editorRenderFlags, EditorRenderFlags)                                                         \
    P(Terrain, terrainData, TerrainData)                                                                     \
    P(Terrain, treeDistance, TreeDistance)                                                                   \
    P(Terrain, treeBillboardDistance, TreeBillboardDistance)                                                 \
    P(Terrain, treeCrossFadeLength, TreeCrossFadeLength)                                                     \
    P(Terrain, treeMaximumFullLODCount, TreeMaximumFullLODCount)                                             \
    P(Terrain, detailObjectDistance, DetailObjectDistance)                                                   \
    P(Terrain, detailObjectDensity, DetailObjectDensity)                                                     \
    P(Terrain, collectDetailPatches, CollectDetailPatches)                                                   \
    P(Terrain, heightmapPixelError, HeightmapPixelError)                                                     \
    P(Terrain, heightmapMaximumLOD, HeightmapMaximumLOD)                                                     \
    P(Terrain, basemapDistance, BasemapDistance)                                                             \
    P(Terrain, lightmapIndex, LightmapIndex)                                                                 \
    C(Terrain, ShiftLightmapIndex)                                                                           \
    P(Terrain, castShadows, CastShadows)                                                                     \
    P(Terrain, materialTemplate, MaterialTemplate)                                                           \
    P(Terrain, drawHeightmap, DrawHeightmap)                                                                 \
    P(Terrain, drawTreesAndFoliage, DrawTreesAndFoliage)                                                     \
    C(Terrain, INTERNAL_CALL_SampleHeight)                                                                   \
    C(Terrain, ApplyDelayedHeightmapModification)                                                            \
    C(Terrain, INTERNAL_CALL_AddTreeInstance)                                                                \
    C(Terrain, SetNeighbors)                                                                                 \
    C(Terrain, GetPosition)                                                                                  \
    C(Terrain, Flush)                                                                                        \
    C(Terrain, INTERNAL_CALL_RemoveTrees)                                                                    \
    G(Terrain, activeTerrain, ActiveTerrain)                                                                 \
    G(Terrain, activeTerrains, ActiveTerrains)                                                               \
    C(Terrain, CreateTerrainGameObject)                                                                      \
    P(Tree, data, Data)                                                                                      \
    G(Tree, hasSpeedTreeWind, HasSpeedTreeWind)

// The names and the functions come from two expansions of the same row list, so entry i of one
// always belongs to entry i of the other. Editing one array by hand would break that pairing. The
// closing nullptr marks the end.
const char* const s_TerrainDataBindings_IcallNames[] = {ORVEX_BINDING_NAMES(ORVEX_TERRAINDATA_CALLS) nullptr};
const void* const s_TerrainDataBindings_IcallFuncs[] = {ORVEX_BINDING_FUNCS(ORVEX_TERRAINDATA_CALLS) nullptr};
const char* const s_Terrains_IcallNames[] = {ORVEX_BINDING_NAMES(ORVEX_TERRAINS_CALLS) nullptr};
const void* const s_Terrains_IcallFuncs[] = {ORVEX_BINDING_FUNCS(ORVEX_TERRAINS_CALLS) nullptr};
#undef ORVEX_TERRAINS_CALLS
#undef ORVEX_TERRAINDATA_CALLS

// The array has one more entry than there are calls, the closing nullptr, which is why 1 is taken
// off.
constexpr int kTerrainDataBindingCount =
    (int)(sizeof(s_TerrainDataBindings_IcallFuncs) / sizeof(s_TerrainDataBindings_IcallFuncs[0])) - 1;
constexpr int kTerrainsBindingCount =
    (int)(sizeof(s_Terrains_IcallFuncs) / sizeof(s_Terrains_IcallFuncs[0])) - 1;
// A P or V row adds two calls, a getter and a setter, and a C or G row adds one. Adding a
// read-write property therefore raises this number by 2, and the build stops until it is updated.
static_assert(kTerrainDataBindingCount == 66, "the terrain data has 66 script calls");
static_assert(kTerrainsBindingCount == 48, "the terrain and tree components have 48 script calls");
// Both arrays hold pointers of the same size, so equal sizes in bytes mean equal numbers of
// entries.
static_assert(sizeof(s_TerrainDataBindings_IcallNames) == sizeof(s_TerrainDataBindings_IcallFuncs) &&
                  sizeof(s_Terrains_IcallNames) == sizeof(s_Terrains_IcallFuncs),
              "one function per name");

// ---- TerrainCollider (registered by the terrain physics module, by direct calls) ----

typedef ReadOnlyScriptingObjectOfType<TerrainCollider> TerrainColliderArgument;

MonoObject* TerrainCollider_Get_Custom_PropTerrainData(TerrainColliderArgument self)
{
    // The collider hands back the native data object, and the script gets its wrapper. The setter
    // works with a stored reference instead.
    return Scripting::ScriptingWrapperFor(self->GetTerrainData());
}

// Stored by instance ID: a destroyed data's wrapper still names it.
void TerrainCollider_Set_Custom_PropTerrainData(TerrainColliderArgument self, TerrainDataArgument data)
{
    self->SetTerrainData(PPtr<TerrainData>(data.GetInstanceID()));
}

void RegisterTerrainsBindings()
{
    RegisterInternalCalls(s_Terrains_IcallNames, s_Terrains_IcallFuncs, kTerrainsBindingCount);
}

void RegisterTerrainDataBindings()
{
    RegisterInternalCalls(s_TerrainDataBindings_IcallNames, s_TerrainDataBindings_IcallFuncs,
                          kTerrainDataBindingCount);
    // The layout check is handed over as a callback together with the calls, because it needs the
    // managed classes to compare against.
    RegisterRecordLayoutCheck([] { CheckTerrainRecordLayouts(); });
}

void RegisterTerrainPhysicsBindings()
{
    // These names are spelled out in full, with the name space, the class and the accessor,
    // because no table builds them. They have to match the managed declarations exactly, or the
    // runtime cannot pair them.
    RegisterInternalCall("OrvexEngine.TerrainCollider::get_terrainData",
                         (const void*)&TerrainCollider_Get_Custom_PropTerrainData);
    RegisterInternalCall("OrvexEngine.TerrainCollider::set_terrainData",
                         (const void*)&TerrainCollider_Set_Custom_PropTerrainData);
}
} // namespace

// This compares what the native code assumes with what the loaded managed classes really contain.
// The tree record is compared by offsets, and the three prototype classes only for having all the
// fields the conversions look up.
bool CheckTerrainRecordLayouts()
{
    typedef ScriptingTreeInstance T;
    // The offsets are taken through the record member of the 40-byte struct, and the extra word is
    // checked under its managed name. A field moved on either side would otherwise make scripts
    // read one value as another without any error.
    bool same = CheckManagedRecordLayout(kEngineNameSpace, "TreeInstance",
                                         {{"m_Position", (int)offsetof(T, record.position)},
                                          {"m_WidthScale", (int)offsetof(T, record.widthScale)},
                                          {"m_HeightScale", (int)offsetof(T, record.heightScale)},
                                          {"m_Rotation", (int)offsetof(T, record.rotation)},
                                          {"m_Color", (int)offsetof(T, record.color)},
                                          {"m_LightmapColor", (int)offsetof(T, record.lightmapColor)},
                                          {"m_Index", (int)offsetof(T, record.index)},
                                          {"m_Reserved", (int)offsetof(T, reserved)}});
    // The three conversions serve only as storage for the offsets here; nothing is converted, and
    // the offsets are dropped at the end. The getters and setters look theirs up again.
    SplatConversion splat;
    TreeConversion tree;
    DetailConversion detail;
    const auto klass = [](const char* name)
    { return scripting_class_from_fullname(kEngineAssemblyName, kEngineNameSpace, name); };
    // The results are joined with &= and not with &&, so a failure does not skip the later lookups
    // and one run logs a problem in each of the three classes.
    same &= ManagedFieldOffsets(klass("SplatPrototype"), kSplatFields, splat.at);
    same &= ManagedFieldOffsets(klass("TreePrototype"), kTreeFields, tree.at);
    same &= ManagedFieldOffsets(klass("DetailPrototype"), kDetailFields, detail.at);
    return same;
}

void InstallTerrainModuleBindings()
{
    // Only the function pointers are set here; nothing is registered until they are called. Each
    // pointer stands for one group of calls, so the terrain components, the terrain data and the
    // collider can be registered separately.
    g_ExportTerrainsBindings = RegisterTerrainsBindings;
    g_ExportTerrainDataBindings = RegisterTerrainDataBindings;
    g_ExportTerrainPhysicsBindings = RegisterTerrainPhysicsBindings;
}
