// Writes the sample game's data folder with the engine's own file builder:
//   "mainData"              the global managers (the resource manager lists "Checker" as
//                           "sample/checker") and level 0: three game objects with transforms,
//                           "Ground" with a light probe group, one carrying the script component
//                           of "Probe" with its fields
//                           (references to "Ground", "Stage" and the camera among them); under the
//                           root "Stage" the "Crate" drawn by "Main Camera" (deferred shading)
//                           and, from above into the upper right corner, by "Inset Camera"
//                           (vertex lit), and the "Hidden Crate"
//                           behind both, the "Floor" under the crate on layer 8, which the inset
//                           leaves out, the "Sun" lighting both, and the transparent "Glass" to
//                           the left of the crate,
//                           drawn after the opaque objects, the green "Deferred Mark" above the
//                           crate's right, which only the deferred main camera draws, and the
//                           "Projector" tinting the floor before the crate's right; the two
//                           crates carry the script component of "Seen"; under "Stage" too the
//                           "Sign", a text mesh of one full block in the sample font, whose
//                           renderer's one material slot the font fills, and the "Title", a text
//                           mesh reading "Orvex" on layer 8; under "Stage" too the
//                           disabled "Sky Camera", which draws nothing but its skybox "Sample Sky
//                           Six"; "Main Camera", tagged "MainCamera", carries the script components of "Invert" (its
//                           opaque image effect, blitting with "Sample Invert") and of "AudioTap"
//                           (a script audio filter its audio listener puts on the mix) and has a GUI layer
//                           drawing, under "Stage", the "Caption" (a GUI text of one full block in
//                           the sample font near the upper left) and the "Badge" (a GUI texture of
//                           the magenta "Badge" texture near the lower right) and a flare layer;
//                           under "Stage" too the "Flare Source", a lens flare of "Sample Flare",
//                           "Sparks", a particle system with its renderer, "Crate2D", a falling
//                           2D rigid body drawn flat blue on layer 16 with a 2D box and the script
//                           component of "Contact2D", the white "Ground2D" it lands on, the
//                           yellow one-way "Platform2D" and "Ball2D" rising through it, the
//                           disabled "Physics2D Camera" seeing layer 16 alone, "Bobber" far off
//                           with a legacy Animation of the clip "Bob" on its blue child "Bob"
//                           (layer 11) and the disabled "Anim Camera" with "AnimShot", "Speaker", 4 units
//                           to the camera's right, whose audio source plays "Beep" once on awake,
//                           "Cave", a reverb zone of preset 7 (radii 1 and 2) at (0, 0, 50), out of
//                           the listener's reach, and "Sprite", a sprite renderer of the sprite "Tile" tinted (1, 0.5, 1)
//                           on layer 8; at x = -2000 "Mover", a disabled Animator of "Slide
//                           Controller" (fixed steps), and its red child "Slider" on layer 11,
//                           which "Anim Camera" sees too
//   "sharedassets0.assets"  the script assets of "Probe" and "Seen" (assembly "Assembly-CSharp.dll"), the
//                           shader "Orvex/Sample Tint", which mainData's script mapper names, the
//                           script asset of "Invert" with the shader "Orvex/Sample Invert" and its
//                           material "Sample Invert", the
//                           texture "Checker" and the material "Sample Tint" drawing it tinted,
//                           both of which the probe refers to, and the crate's mesh and texture,
//                           the lit shader "Orvex/Sample Lit" with the crate's and the floor's
//                           materials, the glass's shader "Orvex/Sample Glass" and its
//                           material "Sample Glass"; the dynamic font "Sample Font" over DejaVu Sans
//                           with its texture and material, which the probe shows; the six-pass
//                           shader "Orvex/Sample Sky Six" and its material "Sample Sky Six"; the
//                           flare "Sample Flare" and its white texture "Flare"; the unlit shader
//                           "Orvex/Sample Flat" and its materials "Sample Flat Blue", "Sample
//                           Flat White" and "Sample Flat Yellow", the script asset of "Contact2D", the
//                           particle shader "Orvex/Sample Particle" and its material "Sample Particle";
//                           realtime GI's chart and debug overlay shaders, named in the mapper;
//                           the clip "Beep" the probe holds; the animator controller "Slide
//                           Controller", its clip "Slide" and "Sample Flat Red"
//   "sharedassets0.resource"  "Beep"'s sound: a bank of one PCM16 sub-sound, 0.1 s of a 440 Hz
//                           sine at half scale, 48000 Hz mono
//   "level0"                level 1: its halo manager, one game object with a transform and the
//                           green "Halo" above the crate on layer 8; its lightmap settings and the
//                           realtime GI stage at x = 100, far from the cameras: "GI Floor" and,
//                           1 m above it, "Glow", one GI system whose precomputed blocks lie in
//                           the GI cache in the data folder ("<hh>/<hash>.iws.sse", ".vis",
//                           ".rsc.sse", ".taw", ".rnt", ".ecm"), and above them the disabled
//                           "GI Camera" with the script component of "GIShot" (its script asset,
//                           the shader "Orvex/Sample GI" and the stage's materials among
//                           sharedassets0's); the physics stage at x = -100: "Physics Floor" and
//                           "Physics Crate" (box colliders on layers 12 and 11, drawn with
//                           "Physics Blue" and "Physics Red"; the crate a rigid body with the
//                           script component of "Drop"), beside the crate "Physics Mesh Crate"
//                           (a convex mesh collider over the crate's mesh, "Physics Green", a
//                           rigid body and "Drop" with its rays off), the disabled "Physics Camera"
//                           with the script component of "PhysicsShot", and out of its sight
//                           "Physics Ball" (layer 11, a sphere collider of radius 0.25, a rigid
//                           body and "Push"); the particle stage at
//                           x = 300: "Fall", "Fade", "Grow", "Sheet" and "Legacy" (layer 13; "Sheet" draws the
//                           2 x 1 texture "Sheet" through "Sample Particle Sheet"), "Screen" showing the
//                           looping movie "Sample Movie" (a red 16 x 16 Theora stream, in the shared
//                           assets) and the disabled "Effects Camera" with the script component of
//                           "EffectsShot"; the NavMeshSettings naming "Sample NavMesh" and the
//                           disabled "Nav Camera" above it with the script component of "NavShot";
//                           on layer 14 "Nav Floor", "Nav Block", "Nav Agent" (its NavMeshAgent)
//                           and the disabled carving "Nav Gate" (a NavMeshObstacle box);
//                           the disabled "Terrain Camera" with the script component of "TerrainShot";
//                           the wind zone "Sample Wind" and "Wind Tree", a box of the material
//                           "Sample Wind Force" with a Tree that writes it the wind;
//                           "Net" with the script component of "Net" (the multiplayer pair) and a
//                           NetworkView (scene ID 1); "Net Cube" with a NetworkView (scene ID 2)
//                           synchronising its Transform
//   "sharedassets1.assets"  level 1's shared assets: "Sample NavMesh", one navigation tile around a
//                           block at x 203-205 (tools/SampleGame/SampleNavMesh.cpp); "Sample Terrain
//                           Data", a 33 x 33 heightmap that "TerrainShot" reads
//   "../Resources/orvex default resources"  every object of the built-in resource table: the built-in
//                           error, clear, blit, flare, halo, GUI texture, font, depth-normals, sprite
//                           and GI mapping shaders, the built-in dynamic font "Arial.ttf" over
//                           Liberation Sans, the game skin, the primitive meshes, and the default
//                           material's shader "Standard", which the script mapper names, in the
//                           bundle's contents folder where the player looks for them
// Usage: MakeSampleGame <existing data folder>. The build compiles "Managed/" into it first: the
// script's fields are written from a live instance on the managed runtime, started on that folder.
#include "tools/SampleGame/GUIShaders.h"
#include "tools/SampleGame/PrimitiveMeshes.h"
#include "tools/SampleGame/SampleClasses.h"
#include "tools/SampleGame/SampleNavMesh.h"
#include "tools/SampleGame/SampleShaders.h"

#include "PlatformDependent/Linux/SoundKit/SoundBankWriter.h"
// The mixer tests' two-group constant serves the sample's mixer as well. Inlined here, its empty
// effect arrays draw a false bounds warning from the optimiser.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#include "Tests/Runtime/Audio/mixer/MixerTestConstant.h"
#pragma GCC diagnostic pop
#include "PlatformDependent/Linux/SoundKit/SoundKit.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioReverbZone.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/HaloManager.h"
#include "Runtime/NavMesh/NavMeshAgent.h"
#include "Runtime/NavMesh/NavMeshObstacle.h"
#include "Runtime/NavMesh/NavMeshSettings.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/GI/CubemapGPUShaders.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/File/File.h"
#include "Runtime/Graphics/BillboardAsset.h"
#include "Runtime/GI/EnlightenRuntimeManager.h"
#include "Runtime/GI/GIShaderSources.h"
#include "Runtime/GI/GICache.h"
#include "Runtime/GI/Enlighten/GIConversions.h"
#include "Runtime/GI/Enlighten/RadiosityNormalTexture.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Utilities/SpookyHash.h"
#include "Runtime/Math/FloatConversion.h"
#include "Runtime/Math/Quaternion.h"
#include "PlatformDependent/Linux/GIKit/KitBlocks.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/QualitySettings.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "PlatformDependent/Linux/SubstanceKit/SubstancePackage.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralMaterial.h"
#include "Runtime/Graphics/ProceduralMaterial/ProceduralTexture.h"
#include "Runtime/Graphics/ProceduralMaterial/SubstanceArchive.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Transform/Transform.h"
#include "Runtime/Dynamics/Dynamics3/BoxCollider.h"
#include "Runtime/Dynamics/Dynamics3/SphereCollider.h"
#include "Runtime/Dynamics/Dynamics3/MeshCollider.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticlesLegacy/EllipsoidParticleEmitter.h"
#include "Runtime/ParticlesLegacy/ParticleAnimator.h"
#include "Runtime/ParticlesLegacy/ParticleRenderer.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoRuntimeStartup.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Mono/MonoUtility.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Mono/VudiDoverezor.h"
#include "Runtime/Network/NetworkView.h"
#include "artifacts/generated/common/runtime/CoreBindingRegistrars.h"
#include "Runtime/Scripting/Backend/ScriptingBackendApi.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/NativeClassWrapper.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/TextAsset/TextAsset.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AvatarBuilder.h"
#include "Runtime/Animation/KinetraClipBuilder.h"
#include "Runtime/Serialize/BlobWrite.h"
#include "Runtime/kinetra/animation/AvatarConstant.h"
#include "Runtime/kinetra/generic/ValueArray.h"
#include "Runtime/kinetra/statemachine/StateMachine.h"
#include "Runtime/kinetra/generic/crc32.h"
#include "Runtime/Serialize/SerializedFileBuilder.h"
#include "Runtime/Shaders/BuiltinShaderSources.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderNameRegistry.h"
#include "Runtime/Physics2D/Collider2DShapes.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Effector2DKinds.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontShader.h"
#include "Runtime/TextRendering/GUIText.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/UIModule.h"
#include "Runtime/UI/UIShaders.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "tools/SampleGame/SampleShaders.h"

#include <cstdio>
#include <cstring>
#include <cmath>
#include <fstream>
#include <map>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "Runtime/Video/MovieTexture.h"
#include "tools/SampleGame/OggMovieWriter.h"

#if defined(__SANITIZE_ADDRESS__)
// The generator exits with the managed runtime still up (ending it costs the runtime's thread
// wait); what the runtime holds is reachable only through its collector's heap, which the leak
// checker cannot scan.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\n";
}
#endif

namespace
{
const char* const kSharedAssets = "sharedassets0.assets";

const char* const kScriptAssembly = "Assembly-CSharp.dll";

// "Deferred Mark"'s shader: one deferred pass, green albedo under the ambient light; no other path
// draws it.
const char kSampleMarkShader[] =
    "Shader \"Orvex/Sample Mark\" {\n"
    "  SubShader { Pass { Tags { \"LightMode\"=\"Deferred\" } Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec3 n;\n"
    "#ifdef VERTEX\n"
    "uniform mat4 _Object2World;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " n = (_Object2World * vec4(gl_Normal, 0.0)).xyz; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform vec4 orvex_SHAr; uniform vec4 orvex_SHAg; uniform vec4 orvex_SHAb;\n"
    "void main() {\n"
    "  vec3 N = normalize(n);\n"
    "  vec4 N1 = vec4(N, 1.0);\n"
    "  vec3 sh = vec3(dot(orvex_SHAr, N1), dot(orvex_SHAg, N1), dot(orvex_SHAb, N1));\n"
    "  vec3 albedo = vec3(0.0, 1.0, 0.0);\n"
    "  gl_FragData[0] = vec4(albedo, 1.0);\n"
    "  gl_FragData[1] = vec4(0.0);\n"
    "  gl_FragData[2] = vec4(N * 0.5 + 0.5, 1.0);\n"
    "  gl_FragData[3] = vec4(exp2(-albedo * sh), 1.0);\n"
    "}\n"
    "#endif\n"
    "\" } } } }\n"
    "}\n";

// The projector's material: (1, 0.5, 0.5) multiplied in where the projector's texture space and
// clip depth lie within 0..1, white elsewhere.
const char kSampleProjectorShader[] =
    "Shader \"Orvex/Sample Projector\" {\n"
    "  SubShader { Tags { \"Queue\"=\"Geometry\" }\n"
    "    Pass { ZWrite Off Blend DstColor Zero Offset -1, -1 Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec4 uv;\n"
    "varying float clip;\n"
    "#ifdef VERTEX\n"
    "uniform mat4 _Projector;\n"
    "uniform mat4 _ProjectorClip;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " uv = _Projector * gl_Vertex; clip = (_ProjectorClip * gl_Vertex).x; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "void main() {\n"
    "  vec2 p = uv.xy / uv.w;\n"
    "  bool inside = p.x >= 0.0 && p.x <= 1.0 && p.y >= 0.0 && p.y <= 1.0 && clip >= 0.0 && clip <= 1.0;\n"
    "  gl_FragColor = inside ? vec4(1.0, 0.5, 0.5, 1.0) : vec4(1.0);\n"
    "}\n"
    "#endif\n"
    "\" } } } }\n"
    "}\n";

// The sky: one solid colour a face, in the face order +Z, -Z, +X, -X, +Y, -Y.
const char kSampleSkySixShader[] =
    "Shader \"Orvex/Sample Sky Six\" {\n"
    "  SubShader { Tags { \"Queue\"=\"Background\" }\n"
    "    Pass { ZWrite Off Cull Off Color (0.9019608,0.2352941,0.2352941,1) }\n"
    "    Pass { ZWrite Off Cull Off Color (0.2352941,0.9019608,0.2352941,1) }\n"
    "    Pass { ZWrite Off Cull Off Color (0.2352941,0.2352941,0.9019608,1) }\n"
    "    Pass { ZWrite Off Cull Off Color (0.9019608,0.9019608,0.2352941,1) }\n"
    "    Pass { ZWrite Off Cull Off Color (0.2352941,0.9019608,0.9019608,1) }\n"
    "    Pass { ZWrite Off Cull Off Color (0.9019608,0.2352941,0.9019608,1) } }\n"
    "}\n";

// The glass's shader: _Color blended over what is behind it, in the transparent queue.
const char kSampleGlassShader[] =
    "Shader \"Orvex/Sample Glass\" {\n"
    "  Properties { _Color (\"Tint\", Color) = (1,1,1,1) }\n"
    "  SubShader { Tags { \"Queue\"=\"Transparent\" }\n"
    "    Pass { Lighting Off ZWrite Off Blend SrcAlpha OneMinusSrcAlpha Color [_Color] } }\n"
    "}\n";

// The 2D crate's shader: _Color as it is, unlit, unblended, in the transparent queue without
// depth writes, so the main camera's opaque image effect leaves it.
const char kSampleFlatShader[] =
    "Shader \"Orvex/Sample Flat\" {\n"
    "  Properties { _Color (\"Color\", Color) = (1,1,1,1) }\n"
    "  SubShader { Tags { \"Queue\"=\"Transparent\" }\n"
    "    Pass { Lighting Off ZWrite Off Color [_Color] } }\n"
    "}\n";

// The procedural tile's shader: _MainTex as it is, unlit, unblended, in the transparent queue
// without depth writes, so the main camera's opaque image effect leaves it.
const char kSampleDecalShader[] =
    "Shader \"Orvex/Sample Decal\" {\n"
    "  Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n"
    "  SubShader { Tags { \"Queue\"=\"Transparent\" }\n"
    "    Pass { Lighting Off ZWrite Off SetTexture [_MainTex] { combine texture } } }\n"
    "}\n";

// The movie screen's shader: the texture as it is, unlit.
const char kSampleScreenShader[] = "Shader \"Orvex/Sample Screen\" {\n"
                                   "  Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n"
                                   "  SubShader { Pass { Lighting Off SetTexture [_MainTex] { combine texture } } }\n"
                                   "}\n";

// The sparks' shader: the particles' vertex colours, unblended, in the transparent queue without
// depth writes, so the main camera's opaque image effect leaves them.
const char kSampleParticleShader[] =
    "Shader \"Orvex/Sample Particle\" {\n"
    "  SubShader { Tags { \"Queue\"=\"Transparent\" }\n"
    "    Pass { Lighting Off ZWrite Off BindChannels { Bind \"vertex\", vertex Bind \"color\", color } } }\n"
    "}\n";

// The texture sheet's shader: the sheet's texel times the particles' vertex colours, unblended.
const char kSampleParticleSheetShader[] =
    "Shader \"Orvex/Sample Particle Sheet\" {\n"
    "  Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n"
    "  SubShader { Tags { \"Queue\"=\"Transparent\" }\n"
    "    Pass { Lighting Off ZWrite Off\n"
    "      BindChannels { Bind \"vertex\", vertex Bind \"texcoord\", texcoord Bind \"color\", color }\n"
    "      SetTexture [_MainTex] { combine texture * primary } } }\n"
    "}\n";

// The main camera's image effect: one minus the source's colour, opaque.
const char kSampleInvertShader[] =
    "Shader \"Orvex/Sample Invert\" {\n"
    "  Properties { _MainTex (\"Base\", 2D) = \"white\" {} }\n"
    "  SubShader { Pass { ZTest Always Cull Off ZWrite Off Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec2 uv;\n"
    "#ifdef VERTEX\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; uv = gl_MultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D _MainTex;\n"
    "void main() { gl_FragColor = vec4(1.0 - texture2D(_MainTex, uv).rgb, 1.0); }\n"
    "#endif\n"
    "\" } } } }\n"
    "}\n";

// "GI Floor"'s shader: the realtime GI irradiance at uv0 through the renderer's atlas
// scale-offset, RGBM-decoded (range 8) and shown as it is, without lighting.
const char kSampleGIShader[] =
    "Shader \"Orvex/Sample GI\" {\n"
    "  SubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" } Program \"vp\" { SubProgram { \"!!GLSL#version 120\n"
    "varying vec2 uv;\n"
    "#ifdef VERTEX\n"
    "uniform vec4 orvex_DynamicLightmapST;\n"
    "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;"
    " uv = gl_MultiTexCoord0.xy * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform sampler2D orvex_DynamicLightmap;\n"
    "void main() { vec4 c = texture2D(orvex_DynamicLightmap, uv); gl_FragColor = vec4(8.0 * c.a * c.rgb, 1.0); }\n"
    "#endif\n"
    "\" } } } }\n"
    "}\n";

Object* Produce(int classID)
{
    return Object::Produce(classID, 0, kMemBaseObject, kObjectCreationNormal);
}


int Fail(const char* message)
{
    fprintf(stderr, "MakeSampleGame: %s\n", message);
    return 1;
}

// The script asset of the game assembly's class of that name; null when the class is not there.
MonoScript* MakeScript(const char* name)
{
    MonoScript& script = *static_cast<MonoScript*>(Produce(MonoScript::GetClassIDStatic()));
    script.InitializeAndRegisterScript(std::string(), name, std::string(), kScriptAssembly, false);
    script.SetName(name);
    script.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    return script.GetClass() != nullptr ? &script : nullptr;
}

// The named instance field of object; null (and said) when its class lacks it.
MonoClassField* FieldOf(MonoObject* object, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
    if (field == nullptr)
        fprintf(stderr, "MakeSampleGame: the script has no field '%s'\n", name);
    return field;
}

// value points at the field's value; a reference field takes the object pointer itself.
bool SetField(MonoObject* object, const char* name, void* value)
{
    MonoClassField* field = FieldOf(object, name);
    if (field != nullptr)
        mono_field_set_value(object, field, value);
    return field != nullptr;
}

// "Checker": 8 x 8 RGBA32 with mip maps and point filtering, red and white checks of 2 x 2,
// red in the bottom left corner.
Texture2D* MakeChecker()
{
    Texture2D* checker = static_cast<Texture2D*>(Produce(Texture2D::GetClassIDStatic()));
    if (checker == nullptr)
        return nullptr;
    checker->Reset();
    checker->SetName("Checker");
    if (!checker->InitTexture(8, 8, kTexFormatRGBA32, 1, 1, 0))
        return nullptr;
    checker->GetSettings().m_FilterMode = kTexFilterNearest;
    UInt8* pixels = checker->GetRawImageData();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool red = ((x / 2) + (y / 2)) % 2 == 0;
            UInt8* pixel = pixels + (y * 8 + x) * 4;
            pixel[0] = 255;
            pixel[1] = pixel[2] = red ? 0 : 255;
            pixel[3] = 255;
        }
    CreateMipMap(pixels, 8, 8, 1, kTexFormatRGBA32);
    return checker;
}

// "Sample Tint": the sample's shader drawing "Checker" twice across, tinted orange.
Orvex::Material& MakeSampleTint(Shader& shader, Texture2D& checker)
{
    Orvex::Material& material = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    material.SetName("Sample Tint");
    material.SetShader(&shader);
    Glintwork::FastPropertyName mainTex, color;
    mainTex.Init("_MainTex");
    color.Init("_Color");
    OrvexPropertySheet& saved = material.GetWritableSavedProperties();
    saved.m_TexEnvs[mainTex].m_Texture = PPtr<Texture>(&checker);
    saved.m_TexEnvs[mainTex].m_Scale = Vector2f(2.0f, 2.0f);
    saved.m_Colors[color] = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
    return material;
}

// The probe's stored values, which its Start shows, and the objects it keeps and renders.
bool SetProbeFields(MonoObject* probe, Orvex::GameObject& ground, Texture2D& checker, Orvex::Material& tint,
                    Orvex::Material& glass, Orvex::GameObject& stage, Camera& view, Camera& inset, Camera& sky,
                    ReflectionProbe& reflection, Mesh& crateMesh, Orvex::Material& crateMaterial)
{
    SInt32 lives = 3;
    float spot[3] = {1.0f, 2.5f, -3.0f};
    MonoClassField* spawnField = FieldOf(probe, "spawn");
    if (spawnField == nullptr || !SetField(probe, "lives", &lives) ||
        !SetField(probe, "title", scripting_string_new("Sample Game")) || !SetField(probe, "spot", spot) ||
        !SetField(probe, "ground", Scripting::ScriptingWrapperFor(&ground)) ||
        !SetField(probe, "checker", Scripting::ScriptingWrapperFor(&checker)) ||
        !SetField(probe, "sampleTint", Scripting::ScriptingWrapperFor(&tint)) ||
        !SetField(probe, "glass", Scripting::ScriptingWrapperFor(&glass)) ||
        !SetField(probe, "stage", Scripting::ScriptingWrapperFor(&stage)) ||
        !SetField(probe, "view", Scripting::ScriptingWrapperFor(&view)) ||
        !SetField(probe, "inset", Scripting::ScriptingWrapperFor(&inset)) ||
        !SetField(probe, "sky", Scripting::ScriptingWrapperFor(&sky)) ||
        !SetField(probe, "reflection", Scripting::ScriptingWrapperFor(&reflection)) ||
        !SetField(probe, "crateMesh", Scripting::ScriptingWrapperFor(&crateMesh)) ||
        !SetField(probe, "crateMaterial", Scripting::ScriptingWrapperFor(&crateMaterial)))
        return false;
    // The nested struct is filled boxed, where its fields' offsets hold, and stored back unboxed.
    MonoObject* spawn = mono_field_get_value_object(mono_domain_get(), spawnField, probe);
    SInt32 count = 4;
    float delay = 0.5f;
    if (spawn == nullptr || !SetField(spawn, "count", &count) || !SetField(spawn, "delay", &delay))
        return false;
    mono_field_set_value(probe, spawnField, mono_object_unbox(spawn));
    return true;
}

// "Tree Card": 2 wide, 4 high, 1 above the ground; a quad outline of two triangles, one image.
BillboardAsset& MakeTreeCard(Orvex::Material& material)
{
    BillboardAsset& card = *static_cast<BillboardAsset*>(Produce(BillboardAsset::GetClassIDStatic()));
    card.SetName("Tree Card");
    Billboard& shape = card.GetBillboardForEdit();
    shape.width = 2.0f;
    shape.height = 4.0f;
    shape.bottom = 1.0f;
    for (const Vector2f& corner :
         {Vector2f(0.0f, 0.0f), Vector2f(1.0f, 0.0f), Vector2f(1.0f, 1.0f), Vector2f(0.0f, 1.0f)})
        shape.vertices.push_back(corner);
    for (UInt16 index : {0, 1, 2, 0, 2, 3})
        shape.indices.push_back(index);
    shape.imageTexCoords.push_back(Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    shape.rotated.push_back(0);
    shape.material = PPtr<Orvex::Material>(&material);
    return card;
}

// "Beep" and its bank "sharedassets0.resource": decompressed on load, 48000 Hz mono 16-bit, 0.1 s;
// sample k is lrint(16384 sin(2 pi 440 k / 48000)).
AudioClip* MakeBeep(const std::string& folder)
{
    std::vector<unsigned char> pcm;
    for (int k = 0; k < 4800; ++k)
    {
        const int16_t sample = int16_t(std::lrint(16384.0 * std::sin(2.0 * M_PI * 440.0 * k / 48000.0)));
        pcm.push_back((unsigned char)(sample & 0xFF));
        pcm.push_back((unsigned char)((uint16_t(sample) >> 8) & 0xFF));
    }
    const std::vector<unsigned char> bank = FMOD::WriteSoundBank({{FMOD::kSoundFormatPCM16, 1, 48000, 4800, pcm}});
    FILE* file = fopen(AppendPathName(folder, "sharedassets0.resource").c_str(), "wb");
    if (file == nullptr)
        return nullptr;
    const bool written = fwrite(bank.data(), 1, bank.size(), file) == bank.size();
    if (fclose(file) != 0 || !written)
        return nullptr;
    AudioClip& clip = *static_cast<AudioClip*>(Produce(AudioClip::GetClassIDStatic()));
    clip.Reset();
    clip.SetName("Beep");
    clip.m_LoadType = 0;
    clip.m_Channels = 1;
    clip.m_Frequency = 48000;
    clip.m_BitsPerSample = 16;
    clip.m_Length = 0.1f;
    clip.m_SubsoundIndex = 0;
    clip.m_Resource.m_Source = "sharedassets0.resource";
    clip.m_Resource.m_Offset = 0;
    clip.m_Resource.m_Size = bank.size();
    return &clip;
}

// "Crate": 4 x 4 RGBA32 without mip maps, point filtered; the inner 2 x 2 texels white, the
// outer ring red.
Texture2D* MakeCrateTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(Produce(Texture2D::GetClassIDStatic()));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName("Crate");
    if (!texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 0))
        return nullptr;
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    UInt8* pixels = texture->GetRawImageData();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const bool inner = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            UInt8* pixel = pixels + (y * 4 + x) * 4;
            pixel[0] = inner ? 255 : 200;
            pixel[1] = pixel[2] = inner ? 255 : 30;
            pixel[3] = 255;
        }
    return texture;
}

// A unit cube of 24 vertices, each face its own four corners with the face's normal and the
// whole texture, clockwise from outside (the engine's front faces).
// A readable 1 m cube about its centre: 24 vertices with normals and uv, no colours.
Mesh* MakeCubeMesh(const char* name)
{
    Mesh* mesh = static_cast<Mesh*>(Produce(Mesh::GetClassIDStatic()));
    if (mesh == nullptr)
        return nullptr;
    mesh->Reset();
    mesh->SetName(name);
    struct Face
    {
        Vector3f normal, right, up; // right x up points into the cube
    };
    const Face faces[6] = {
        {Vector3f(0, 0, -1), Vector3f(1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(0, 0, 1), Vector3f(-1, 0, 0), Vector3f(0, 1, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, 1, 0)},
        {Vector3f(-1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
        {Vector3f(0, 1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, 1)},
        {Vector3f(0, -1, 0), Vector3f(1, 0, 0), Vector3f(0, 0, -1)},
    };
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uv;
    std::vector<UInt16> indices;
    for (const Face& face : faces)
    {
        const UInt16 first = (UInt16)positions.size();
        for (const auto& c : corners)
        {
            positions.push_back((face.normal + face.right * c[0] + face.up * c[1]) * 0.5f);
            normals.push_back(face.normal);
            uv.push_back(Vector2f((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f));
        }
        for (int i : {0, 1, 2, 0, 2, 3})
            indices.push_back((UInt16)(first + i));
    }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUv(0, uv.data(), uv.size());
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(indices.data(), (unsigned)indices.size(), 0, kPrimitiveTriangles);
    mesh->RecalculateBounds();
    mesh->SetIsReadable(true);
    return mesh;
}

Mesh* MakeCrateMesh()
{
    Mesh* mesh = MakeCubeMesh("Crate");
    if (mesh == nullptr)
        return nullptr;
    mesh->SetIsReadable(false);
    // Its hull is cooked as it loads, before its vertices leave memory: a mesh collider uses it.
    mesh->m_MeshUsageFlags = 2;
    return mesh;
}

// A dynamic font of a font file's bytes under one family name, with a 4 x 4 "Alpha 8" texture
// (the font gives it its own size when it loads) and a material of the font shader drawing it.
TextRenderingPrivate::Font* MakeDynamicFont(const char* fontName, const char* file, const char* family, int size,
                                            Shader& shader, const char* textureName, const char* materialName,
                                            Texture2D*& texture, Orvex::Material*& material)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty())
    {
        fprintf(stderr, "MakeSampleGame: cannot read %s\n", file);
        return nullptr;
    }
    texture = static_cast<Texture2D*>(Produce(Texture2D::GetClassIDStatic()));
    texture->Reset();
    texture->SetName(textureName);
    if (!texture->InitTexture(4, 4, kTexFormatAlpha8, 0, 1, 0))
        return nullptr;
    memset(texture->GetRawImageData(), 0, 16);
    material = static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    material->SetName(materialName);
    material->SetShaderPPtr(PPtr<Shader>(&shader));
    Glintwork::FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    material->GetWritableSavedProperties().m_TexEnvs[mainTex].m_Texture = PPtr<Texture>(texture);
    TextRenderingPrivate::Font* font =
        static_cast<TextRenderingPrivate::Font*>(Produce(TextRenderingPrivate::Font::GetClassIDStatic()));
    font->Reset();
    font->SetName(fontName);
    font->SetConvertCase(TextRenderingPrivate::Font::kConvertCaseDynamic);
    font->GetFontData() = bytes;
    font->GetFontNames() = {family};
    font->SetFontSize(size);
    font->SetTexture(PPtr<Texture>(texture));
    font->SetMaterial(PPtr<Orvex::Material>(material));
    return font;
}

// Local IDs count up from 1 in the order objects are added.
class FileContents
{
  public:
    FileContents(const std::string& path, SerializedFileBuildMap& map)
        : m_Path(path)
        , m_Output(path)
        , m_Map(map)
    {
    }
    // A file written elsewhere than its path inside the game says.
    FileContents(const std::string& path, const std::string& output, SerializedFileBuildMap& map)
        : m_Path(path)
        , m_Output(output)
        , m_Map(map)
    {
    }
    void Add(Object& object)
    {
        m_Objects.push_back(&object), m_Map.Add(object.GetInstanceID(), m_Path, ++m_Next);
    }
    // Under a fixed local ID, as the built-in resources are found.
    void Add(Object& object, SInt64 localID)
    {
        m_Objects.push_back(&object), m_LocalIDs.push_back(localID);
        m_Map.Add(object.GetInstanceID(), m_Path, localID);
    }
    bool Write(const std::string& folder, const SerializedFileBuildOptions& options)
    {
        SerializedFileBuilder builder(m_Path, options, &m_Map);
        SInt64 localID = 0;
        for (size_t i = 0; i < m_Objects.size(); ++i)
        {
            Object* object = m_Objects[i];
            if (i < m_LocalIDs.size())
            {
                builder.AddObject(*object, m_LocalIDs[i]);
                continue;
            }
            // As built games store them: a script component's type names its script, so the
            // component is bound to it when produced, before its fields are read.
            SInt16 scriptType = -1;
            if (VudiDoverezor* component = dynamic_cast<VudiDoverezor*>(object))
                scriptType =
                    (SInt16)builder.AddScriptType(builder.InstanceIDToLocalSerializedObjectIdentifier(
                        component->GetScriptPPtr().GetInstanceID()));
            builder.AddObject(*object, ++localID, scriptType);
        }
        return builder.WriteToFile(AppendPathName(folder, m_Output));
    }

  private:
    std::string m_Path;
    std::string m_Output;
    SerializedFileBuildMap& m_Map;
    std::vector<Object*> m_Objects;
    std::vector<SInt64> m_LocalIDs; // of the first objects, when they were added with one
    SInt64 m_Next = 0;
};
} // namespace

// "Soft.psd": the default spot cookie, 64 x 64 alpha, a radial falloff from 1 at the centre to 0
// at the edge of the inscribed circle (smoothed: 1 - r² squared).
Texture2D* MakeSoftCookie()
{
    Texture2D* texture = static_cast<Texture2D*>(Produce(Texture2D::GetClassIDStatic()));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName("Soft.psd");
    const int size = 64;
    if (!texture->InitTexture(size, size, kTexFormatAlpha8, 0, 1, 0))
        return nullptr;
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    UInt8* pixels = texture->GetRawImageData();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const float dx = ((float)x + 0.5f) / (float)size * 2.0f - 1.0f;
            const float dy = ((float)y + 0.5f) / (float)size * 2.0f - 1.0f;
            const float r2 = dx * dx + dy * dy;
            const float falloff = r2 >= 1.0f ? 0.0f : (1.0f - r2) * (1.0f - r2);
            pixels[y * size + x] = (UInt8)(falloff * 255.0f + 0.5f);
        }
    return texture;
}

// "Flare": 4 x 4 RGBA32 white, point filtered, without mip maps.
Texture2D* MakeFlareTexture()
{
    Texture2D* texture = static_cast<Texture2D*>(Produce(Texture2D::GetClassIDStatic()));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName("Flare");
    if (!texture->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, 0))
        return nullptr;
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    memset(texture->GetRawImageData(), 255, 4 * 4 * 4);
    return texture;
}

// The scene's render settings: flat ambient of sky (0.2, 0.2, 0.2, 1).
RenderSettings& MakeRenderSettings()
{
    RenderSettings& settings = *static_cast<RenderSettings*>(Produce(RenderSettings::GetClassIDStatic()));
    settings.Reset();
    settings.SetAmbientMode(RenderSettings::kAmbientFlat);
    settings.SetAmbientSkyColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f));
    return settings;
}

// A built-in skin texture: 8 x 8 of one colour inside a one-pixel rim half as bright.
Texture2D* MakeSkinTexture(const char* name, UInt8 grey, UInt8 alpha)
{
    Texture2D* texture = static_cast<Texture2D*>(Produce(Texture2D::GetClassIDStatic()));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName(name);
    if (!texture->InitTexture(8, 8, kTexFormatRGBA32, 0, 1, 0))
        return nullptr;
    UInt8* pixels = texture->GetRawImageData();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            const bool rim = x == 0 || y == 0 || x == 7 || y == 7;
            UInt8* pixel = pixels + (y * 8 + x) * 4;
            pixel[0] = pixel[1] = pixel[2] = rim ? (UInt8)(grey / 2) : grey;
            pixel[3] = alpha;
        }
    return texture;
}

void SetOffset(RectOffset& offset, int left, int right, int top, int bottom)
{
    offset.m_Left = left;
    offset.m_Right = right;
    offset.m_Top = top;
    offset.m_Bottom = bottom;
}

// "GameSkin/GameSkin.guiskin": the engine's GUISkin script object with its box, button, toggle,
// label and window styles over the "GameSkin/..." textures, all among the built-in resources.
bool AddGameSkin(FileContents& builtins)
{
    MonoScript& script = *static_cast<MonoScript*>(Produce(MonoScript::GetClassIDStatic()));
    script.InitializeAndRegisterScript(std::string(), "GUISkin", "OrvexEngine", kEngineAssemblyName, false);
    script.SetName("GUISkin");
    script.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    if (script.GetClass() == nullptr)
        return false;
    builtins.Add(script, 12001);
    VudiDoverezor& skin = *static_cast<VudiDoverezor*>(Produce(VudiDoverezor::GetClassIDStatic()));
    skin.SetName("GameSkin");
    skin.SetScript(PPtr<MonoScript>(&script));
    MonoObject* instance = skin.GetInstance();
    if (instance == nullptr)
        return false;
    struct SkinTexture
    {
        const char* name;
        SInt64 localID;
        UInt8 grey, alpha;
    };
    const SkinTexture textures[] = {
        {"box", 11001, 64, 200},          {"button active", 11002, 48, 255}, {"button hover", 11003, 112, 255},
        {"button on hover", 11004, 128, 255}, {"button on", 11005, 96, 255}, {"button", 11006, 80, 255},
        {"toggle active", 11013, 48, 255}, {"toggle hover", 11014, 112, 255}, {"toggle on hover", 11015, 160, 255},
        {"toggle on", 11016, 144, 255},   {"toggle on active", 11017, 64, 255}, {"toggle", 11018, 80, 255},
        {"window on", 11022, 72, 240},     {"window", 11023, 56, 240},
        // The looks of the styles the sample does not set up, there for scripts that ask by name.
        {"horizontal scrollbar thumb", 11007, 96, 255}, {"horizontal scrollbar", 11008, 64, 255},
        {"horizontalslider", 11009, 64, 255},           {"slider thumb active", 11010, 48, 255},
        {"slider thumb", 11011, 96, 255},               {"slidert humb hover", 11012, 112, 255},
        {"vertical scrollbar thumb", 11019, 96, 255},   {"vertical scrollbar", 11020, 64, 255},
        {"verticalslider", 11021, 64, 255},             {"textfield", 11024, 32, 255},
        {"textfield on", 11025, 40, 255},               {"textfield hover", 11026, 48, 255},
    };
    std::map<std::string, Texture2D*> made;
    for (const SkinTexture& t : textures)
    {
        Texture2D* texture = MakeSkinTexture(t.name, t.grey, t.alpha);
        if (texture == nullptr)
            return false;
        builtins.Add(*texture, t.localID);
        made[t.name] = texture;
    }
    const auto style = [instance](const char* field) -> GUIStyle* {
        MonoObject* value = nullptr;
        if (MonoClassField* f = FieldOf(instance, field))
            mono_field_get_value(instance, f, &value);
        return value != nullptr ? GetNativeWrapperPointer<GUIStyle>(value) : nullptr;
    };
    const ColorRGBAf light(0.9f, 0.9f, 0.9f, 1.0f), white(1.0f, 1.0f, 1.0f, 1.0f);
    GUIStyle* box = style("m_box");
    GUIStyle* button = style("m_button");
    GUIStyle* toggle = style("m_toggle");
    GUIStyle* label = style("m_label");
    GUIStyle* window = style("m_window");
    if (box == nullptr || button == nullptr || toggle == nullptr || label == nullptr || window == nullptr)
        return false;
    box->m_Name = "box";
    box->SetStyleState(0, light, made["box"]);
    SetOffset(box->m_Border, 6, 6, 6, 6);
    SetOffset(box->m_Padding, 4, 4, 4, 4);
    SetOffset(box->m_Margin, 4, 4, 4, 4);
    box->m_Alignment = 1;
    button->m_Name = "button";
    const char* const buttonLooks[] = {"button", "button hover", "button active", nullptr,
                                       "button on", "button on hover", "button active", nullptr};
    for (int i = 0; i < 8; ++i)
        if (buttonLooks[i] != nullptr)
            button->SetStyleState(i, i == 1 || i == 5 ? white : light, made[buttonLooks[i]]);
    SetOffset(button->m_Border, 6, 6, 4, 4);
    SetOffset(button->m_Padding, 6, 6, 3, 3);
    SetOffset(button->m_Margin, 4, 4, 4, 4);
    button->m_Alignment = 4;
    toggle->m_Name = "toggle";
    const char* const toggleLooks[] = {"toggle", "toggle hover", "toggle active", nullptr,
                                       "toggle on", "toggle on hover", "toggle on active", nullptr};
    for (int i = 0; i < 8; ++i)
        if (toggleLooks[i] != nullptr)
            toggle->SetStyleState(i, light, made[toggleLooks[i]]);
    SetOffset(toggle->m_Border, 14, 0, 14, 0);
    SetOffset(toggle->m_Padding, 15, 0, 3, 0);
    SetOffset(toggle->m_Overflow, -1, 0, -4, 0);
    label->m_Name = "label";
    label->m_Normal.m_TextColor = light;
    label->m_WordWrap = true;
    SetOffset(label->m_Padding, 3, 3, 3, 3);
    window->m_Name = "window";
    window->SetStyleState(0, light, made["window"]);
    window->SetStyleState(4, white, made["window on"]);
    SetOffset(window->m_Border, 8, 8, 18, 8);
    SetOffset(window->m_Padding, 8, 8, 18, 8);
    window->m_Alignment = 1;
    builtins.Add(skin, 11000);
    return true;
}

// Outside the built-in table's range of identifiers.
const SInt64 kStandardShaderLocalID = 200;

// The rest of the built-in table, after its shaders: the primitive meshes, the sprite material, the
// player's little pictures and two of the engine's script assets.
bool AddBuiltinAssets(FileContents& builtins, std::map<SInt64, Shader*>& shaders)
{
    const struct
    {
        PrimitiveMeshKind kind;
        const char* name;
        SInt64 localID;
    } meshes[] = {{kPrimitiveCube, "Cube", 10202},         {kPrimitiveCylinder, "Cylinder", 10206},
                  {kPrimitiveSphere, "Sphere", 10207},     {kPrimitiveCapsule, "Capsule", 10208},
                  {kPrimitivePlane, "Plane", 10209},       {kPrimitiveQuad, "Quad", 10210},
                  {kPrimitiveIcosphere, "icosphere", 10211}, {kPrimitiveIcosahedron, "icosahedron", 10212},
                  {kPrimitivePyramid, "pyramid", 10213},   {kPrimitiveSphere, "Sphere", 10200},
                  {kPrimitiveCylinder, "Cylinder", 10203}, {kPrimitivePlane, "Plane", 10204},
                  {kPrimitiveCapsule, "Capsule", 10205}};
    for (const auto& m : meshes)
    {
        Mesh* mesh = MakePrimitiveMesh(m.kind, m.name);
        if (mesh == nullptr)
            return false;
        builtins.Add(*mesh, m.localID);
    }
    Orvex::Material& sprites = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    sprites.SetName("Sprites-Default");
    sprites.SetShaderPPtr(PPtr<Shader>(shaders[10753]));
    builtins.Add(sprites, 10754);
    const std::pair<const char*, SInt64> pictures[] = {
        {"EscToExit_back", 10401}, {"EscToExit_text", 10402}, {"WarningSign", 10411}};
    for (const auto& picture : pictures)
    {
        Texture2D* texture = MakeSkinTexture(picture.first, 200, 255);
        if (texture == nullptr)
            return false;
        builtins.Add(*texture, picture.second);
    }
    // "GUISkin" comes with the game skin.
    const std::pair<const char*, SInt64> scripts[] = {{"DeveloperConsole", 11998}, {"UserAuthorizationDialog", 11999}};
    for (const auto& named : scripts)
    {
        MonoScript& script = *static_cast<MonoScript*>(Produce(MonoScript::GetClassIDStatic()));
        script.InitializeAndRegisterScript(std::string(), named.first, kEngineNameSpace, kEngineAssemblyName, false);
        script.SetName(named.first);
        builtins.Add(script, named.second);
    }
    return true;
}

// The built-in resources the player finds by name: the shaders' texts, parsed when they load, and
// the built-in font. The font's shader is returned for the sample's own font material.
Shader* AddBuiltinResources(FileContents& builtins, std::map<SInt64, Shader*>& shaders)
{
    struct Builtin
    {
        const char* text;
        SInt64 localID;
    };
    // Local IDs as the built-in resource table names them (the GUI shaders 9000 to 9003,
    // "Font.shader" 10101), and the default material's shader "Standard" and the canvas's two
    // (10770, 10782), outside the table (the script mapper names them); the font shader last.
    const Builtin builtins_[] = {{kBuiltinErrorShaderText, kBuiltinErrorShaderLocalID},
                                 {kBuiltinClearShaderText, kBuiltinClearShaderLocalID},
                                 {kBuiltinBlitCopyShaderText, kBuiltinBlitCopyShaderLocalID},
                                 {kBuiltinFlareShaderText, 102},
                                 {kBuiltinHaloShaderText, 105},
                                 {kGUITextureClipShader, 9000},
                                 {kGUITextureClipTextShader, 9001},
                                 {kBuiltinCollectShadowsShaderText, kBuiltinCollectShadowsShaderLocalID},
                                 {kBuiltinShadowBlurShaderText, kBuiltinShadowBlurShaderLocalID},
                                 {kBuiltinShadowBlurRotatedShaderText, kBuiltinShadowBlurRotatedShaderLocalID},
                                 {kBuiltinGUITextureShaderText, 9002},
                                 {kGUITextureBlitShader, 9003},
                                 {kBuiltinCameraDepthNormalsShaderText, 62},
                                 {kCombineDepthNormalsShaderText, 65},
                                 {kSpritesDefaultShader, 10753},
                                 {kGIMaterialMappingShaderText, 15000},
                                 {kStandardShader, kStandardShaderLocalID},
                                 {kUIDefaultShaderText, 10770},
                                 {kUIDefaultFontShaderText, 10782},
                                 {kBuiltinFontShaderText, 10101}};
    Shader* fontShader = nullptr;
    for (const Builtin& builtin : builtins_)
    {
        Shader* shader = static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
        if (shader == nullptr)
            return nullptr;
        shader->SetScriptDontDirty(builtin.text);
        builtins.Add(*shader, builtin.localID);
        shaders[builtin.localID] = shader;
        fontShader = shader;
    }
    // "Arial.ttf": material 10100, font 10102, texture 10103.
    Texture2D* texture = nullptr;
    Orvex::Material* material = nullptr;
    TextRenderingPrivate::Font* font =
        MakeDynamicFont("Arial.ttf", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "Arial", 16,
                        *fontShader, "Arial.ttf", "Arial.ttf", texture, material);
    if (font == nullptr)
        return nullptr;
    builtins.Add(*material, 10100);
    builtins.Add(*font, 10102);
    builtins.Add(*texture, 10103);
    // "Font.mat": the material a GUI text element without one draws with.
    Orvex::Material& fontMaterial = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    fontMaterial.SetName("Font");
    fontMaterial.SetShaderPPtr(PPtr<Shader>(fontShader));
    builtins.Add(fontMaterial, 10104);
    Texture2D* soft = MakeSoftCookie();
    if (soft == nullptr)
        return nullptr;
    builtins.Add(*soft, 10001);
    return AddBuiltinAssets(builtins, shaders) ? fontShader : nullptr;
}

// The realtime GI stage's system: output 11 x 11 at the corner of a 16 x 16 atlas, the floor's
// top on texels 1-9 each way (texel (i, j) at x = 100 + (i - 5) 4/9, z = (j - 5) 4/9) and the
// glow's one input point on texel (10, 10) of the albedo.
const int kSampleGIOutput = 11;
const int kSampleGIAtlas = 16;
const float kSampleGITexel = 4.0f / 9.0f;
const Vector3f kSampleGIGlowPoint(100.0f, 1.0f, 0.0f);

Hash128 SampleGIHash(const void* bytes, size_t length)
{
    Hash128 hash;
    SpookyHash::Hash128(bytes, length, &hash.hashData.u64[0], &hash.hashData.u64[1]);
    return hash;
}

Hash128 SampleGIHash(const char* name)
{
    return SampleGIHash(name, strlen(name));
}

bool WriteSampleGIFile(const std::string& folder, const Hash128& hash, const char* extension,
                       const std::vector<UInt8>& bytes)
{
    const std::string path = AppendPathName(folder, GICache::GetCachePath(hash, extension));
    mkdir(DeleteLastPathNameComponent(path).c_str(), 0755); // may exist from an earlier run
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

Enlighten::KitVec3 SampleGIVec(float x, float y, float z)
{
    Enlighten::KitVec3 v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

// The precomputed blocks of the stage's system, written into the GI cache under the radiosity
// hash. The one input point is the glow's underside, 1 m² facing down; each floor texel takes
// from it the form factor F = A cos(a) cos(b) / (pi r²) and sees the sky s = 1 - F.
bool WriteSampleGISystem(const std::string& folder, const Hash128& inputSystemHash, const Hash128& floorHash,
                         const Hash128& glowHash, Hash128& radiosityHash)
{
    const Geo::GeoGuid systemGuid = Hash128ToGuid(inputSystemHash);
    const int n = kSampleGIOutput;
    Enlighten::RadSystemCore core;
    core.guid = systemGuid;
    core.environmentResolution = 8;
    core.pointCount = 1;
    core.SetOutputSize(n, n);
    core.texelTransport.offsets.clear();
    core.texelTransport.offsets.push_back(0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            Enlighten::RadTexel& texel = core.texels[j * n + i];
            if (i >= 1 && i <= 9 && j >= 1 && j <= 9)
            {
                const Vector3f position(100.0f + (i - 5) * kSampleGITexel, 0.0f, (j - 5) * kSampleGITexel);
                const Vector3f toGlow = kSampleGIGlowPoint - position;
                const float r2 = SqrMagnitude(toGlow);
                const float cosine = toGlow.y / sqrtf(r2); // the same at the floor and the glow
                const float formFactor = 1.0f * cosine * cosine / (kPI * r2);
                texel.position = SampleGIVec(position.x, position.y, position.z);
                texel.normal = SampleGIVec(0.0f, 1.0f, 0.0f);
                texel.skyVisibility = 1.0f - formFactor;
                core.texelTransport.sources.push_back(0);
                core.texelTransport.weights.push_back(formFactor);
            }
            core.texelTransport.offsets.push_back((UInt32)core.texelTransport.sources.size());
        }
    const std::vector<UInt8> coreBytes = GIBlockWriter::Encode(core);
    radiosityHash = SampleGIHash(coreBytes.data(), coreBytes.size());

    Enlighten::InputWorkspace workspace;
    workspace.guid = systemGuid;
    workspace.points.resize(1);
    workspace.points[0].position = SampleGIVec(kSampleGIGlowPoint.x, kSampleGIGlowPoint.y, kSampleGIGlowPoint.z);
    workspace.points[0].normal = SampleGIVec(0.0f, -1.0f, 0.0f);
    workspace.points[0].albedoTexel.x = 10;
    workspace.points[0].albedoTexel.y = 10;
    // The glow sees neither the sky nor, with one point, any other point.
    workspace.loadedSections = Enlighten::kInputWorkspaceTransportSection;
    workspace.pointTransport.offsets = {0, 0};
    workspace.pointSkyVisibility = {0.0f};

    Enlighten::TextureAlbedoWorkspaceMaterialData albedo;
    albedo.guid = systemGuid;
    albedo.albedoWidth = albedo.albedoHeight = n;
    albedo.loadedSections = Enlighten::kAlbedoInstancesSection;
    albedo.instances.resize(2);
    albedo.instances[0].guid = Hash128ToGuid(floorHash);
    for (UInt16 j = 1; j <= 9; ++j)
        for (UInt16 i = 1; i <= 9; ++i)
        {
            Enlighten::AlbedoTexel texel;
            texel.x = i;
            texel.y = j;
            albedo.instances[0].texels.push_back(texel);
        }
    albedo.instances[1].guid = Hash128ToGuid(glowHash);
    Enlighten::AlbedoTexel glowTexel;
    glowTexel.x = glowTexel.y = 10;
    albedo.instances[1].texels.push_back(glowTexel);

    // Up-facing normals, packed as bytes around 128.
    RadiosityNormalTexture* normals = CreateRadiosityNormalTexture(n, n);
    if (normals == nullptr)
        return false;
    for (int t = 0; t < n * n; ++t)
    {
        UInt8* texel = normals->data + 4 * t;
        texel[0] = 128;
        texel[1] = 255;
        texel[2] = 128;
        texel[3] = 255;
    }
    Geo::MemoryGeoStream normalBytes;
    const bool normalsWritten = WriteRadiosityNormalTexture(normals, normalBytes);
    DeleteRadiosityNormalTexture(normals);
    // Chart 1 the floor's top, chart 2 the glow's texel, 0 outside the charts.
    ChartMask* mask = ChartMask::Create(n, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            mask->data[j * n + i] = (i >= 1 && i <= 9 && j >= 1 && j <= 9) ? 1u : (i == 10 && j == 10) ? 2u : 0u;
    Geo::MemoryGeoStream maskBytes;
    const bool maskWritten = mask->Save(maskBytes);
    mask->Release();
    return normalsWritten && maskWritten &&
           WriteSampleGIFile(folder, radiosityHash, "iws.sse", GIBlockWriter::Encode(workspace)) &&
           WriteSampleGIFile(folder, radiosityHash, "vis", GIBlockWriter::EncodeVisibilityData({255})) &&
           WriteSampleGIFile(folder, radiosityHash, "rsc.sse", coreBytes) &&
           WriteSampleGIFile(folder, radiosityHash, "taw", GIBlockWriter::Encode(albedo)) &&
           WriteSampleGIFile(folder, radiosityHash, "rnt", normalBytes.GetBytes()) &&
           WriteSampleGIFile(folder, radiosityHash, "ecm", maskBytes.GetBytes());
}

Orvex::GameObject& MakeSampleGISlab(const char* name, const Vector3f& position, const Vector3f& scale, Mesh& mesh,
                                    Orvex::Material& material)
{
    Orvex::GameObject& slab = CreateGameObject(name, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    Transform& transform = static_cast<Transform&>(slab.GetComponentAtIndex(0));
    transform.SetLocalPosition(position);
    transform.SetLocalScale(scale);
    static_cast<MeshFilter&>(slab.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(&mesh));
    static_cast<MeshRenderer&>(slab.GetComponentAtIndex(2)).SetMaterialCount(1);
    static_cast<MeshRenderer&>(slab.GetComponentAtIndex(2)).SetMaterial(PPtr<Orvex::Material>(&material), 0);
    return slab;
}

// A disabled camera that a script renders by hand: orthographic over 4 x 4 m, forward, seeing only
// the layers of cullingMask over black, with the script's component.
VudiDoverezor& MakeSampleShotCamera(Orvex::GameObject& cameraObject, const Vector3f& position,
                                    const Quaternionf& rotation, UInt32 cullingMask, MonoScript& script)
{
    Transform& cameraTransform = static_cast<Transform&>(cameraObject.GetComponentAtIndex(0));
    cameraTransform.SetLocalPosition(position);
    cameraTransform.SetLocalRotation(rotation);
    Camera& camera = static_cast<Camera&>(cameraObject.GetComponentAtIndex(1));
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(2.0f);
    camera.SetRenderingPath(1);
    camera.SetCullingMask(cullingMask);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    camera.SetEnabled(false);
    VudiDoverezor& shot = *static_cast<VudiDoverezor*>(Produce(VudiDoverezor::GetClassIDStatic()));
    Orvex::GameObject::AddComponentInternal(cameraObject, shot);
    shot.SetScript(PPtr<MonoScript>(&script));
    return shot;
}

// Level 1's navigation stage on layer 14: the white floor under the sample mesh, the blue block it
// was baked around and the red agent west of the block, which the camera's script sends east.
bool AddSampleNavStage(FileContents& level, FileContents& shared, Mesh& crateMesh, Shader& tint, VudiDoverezor& shot)
{
    Glintwork::FastPropertyName colour;
    colour.Init("_Color");
    const auto slab = [&](const char* name, const Vector3f& position, const Vector3f& scale,
                          const ColorRGBAf& tintColour) -> Orvex::GameObject& {
        Orvex::Material& material = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
        material.SetName(name);
        material.SetShaderPPtr(PPtr<Shader>(&tint));
        material.GetWritableSavedProperties().m_Colors[colour] = tintColour;
        shared.Add(material);
        Orvex::GameObject& object = MakeSampleGISlab(name, position, scale, crateMesh, material);
        object.SetLayer(14);
        return object;
    };
    Orvex::GameObject& floor = slab("Nav Floor", Vector3f(204.0f, -0.05f, 4.0f), Vector3f(8.0f, 0.1f, 8.0f),
                                    ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    Orvex::GameObject& block = slab("Nav Block", Vector3f(204.0f, 0.5f, 5.5f), Vector3f(2.0f, 1.0f, 5.0f),
                                    ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    Orvex::GameObject& walker = slab("Nav Agent", Vector3f(201.0f, 0.5f, 5.0f), Vector3f(1.0f, 1.0f, 1.0f),
                                     ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    NavMeshAgent& agent = *static_cast<NavMeshAgent*>(Produce(NavMeshAgent::GetClassIDStatic()));
    agent.Reset();
    agent.SetRadius(0.5f);
    agent.SetHeight(1.0f);
    agent.SetBaseOffset(0.5f);
    agent.SetSpeed(2.0f);
    agent.SetAcceleration(8.0f);
    agent.SetAngularSpeed(120.0f);
    agent.SetStoppingDistance(0.0f);
    agent.SetAutoBraking(true);
    agent.SetObstacleAvoidanceType(0);
    Orvex::GameObject::AddComponentInternal(walker, agent);
    if (shot.GetInstance() == nullptr || !SetField(shot.GetInstance(), "agent", Scripting::ScriptingWrapperFor(&agent)))
        return false;
    // South of the block, disabled until the script opens it: a resting carving box.
    Orvex::GameObject& gateObject = CreateGameObject("Nav Gate", "Transform", nullptr);
    gateObject.SetLayer(14);
    gateObject.QueryComponentTransform()->SetPosition(Vector3f(204.0f, 0.5f, 1.5f));
    NavMeshObstacle& gate = *static_cast<NavMeshObstacle*>(Produce(NavMeshObstacle::GetClassIDStatic()));
    gate.Reset();
    gate.SetShape(kObstacleShapeBox);
    gate.SetExtents(Vector3f(0.5f, 1.0f, 1.5f));
    gate.SetCarving(true);
    gate.SetCarveOnlyStationary(false);
    gate.SetEnabled(false);
    Orvex::GameObject::AddComponentInternal(gateObject, gate);
    if (!SetField(shot.GetInstance(), "gate", Scripting::ScriptingWrapperFor(&gate)))
        return false;
    for (Orvex::GameObject* object : {&floor, &block, &walker, &gateObject})
    {
        level.Add(*object);
        for (int i = 0; i < object->GetComponentCount(); ++i)
            level.Add(object->GetComponentAtIndex(i));
    }
    return true;
}

// Level 1's realtime GI stage, its lightmap settings and its system's blocks; its shader and
// materials go among the shared assets. "GI Floor" (layer 9) shows its realtime lightmap;
// "Glow" (layer 10) is black, lit only by what a script sets as its emission; the disabled
// "GI Camera" above them sees only layer 9 and carries the script of "GIShot".
Orvex::GameObject* AddSampleProceduralTile(FileContents& shared, Mesh& crateMesh, Transform& stageTransform)
{
    const float red[4] = {1, 0, 0, 1};
    const float blue[4] = {0, 0, 1, 1};
    substancekit::PackageGraph graph = substancekit::MakeBlendGraph("Blend", 0, red, blue, 0.25f);
    graph.inputs[0].defaults[0] = graph.inputs[0].defaults[1] = 6;
    // "factor" is input 3 of the package, "colorB" 4.
    graph.inputs[4].uid = 3;
    graph.inputs[3].uid = 4;
    graph.outputs[0].uid = 10;
    SubstanceArchive& package = *static_cast<SubstanceArchive*>(Produce(SubstanceArchive::GetClassIDStatic()));
    package.SetName("Sample Package");
    const std::vector<unsigned char> bytes = substancekit::WritePackage({graph});
    package.GetPackageData().assign(bytes.begin(), bytes.end());
    shared.Add(package);

    Shader& decal = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    decal.SetScriptDontDirty(kSampleDecalShader);
    shared.Add(decal);
    ProceduralMaterial& material =
        *static_cast<ProceduralMaterial*>(Produce(ProceduralMaterial::GetClassIDStatic()));
    material.SetName("Sample Procedural");
    material.SetShaderPPtr(PPtr<Shader>(&decal));
    material.SetPrototypeName("Blend");
    material.GetSubstancePackage() = PPtr<SubstanceArchive>(&package);
    material.SetLoadingBehavior(kProceduralGenerate);
    material.EnableFlag(kProcFlagReadable);
    for (const substancekit::PackageInput& packageInput : graph.inputs)
    {
        SubstanceInput input;
        input.name = packageInput.name;
        input.internalType = (int)packageInput.type;
        input.internalIdentifier = packageInput.uid;
        for (int i = 0; i < 4; ++i)
            input.value.scalar[i] = packageInput.defaults[i];
        material.GetSubstanceInputs().push_back(input);
    }
    material.SetSize(6, 6);
    ProceduralTexture& tile = *static_cast<ProceduralTexture*>(Produce(ProceduralTexture::GetClassIDStatic()));
    tile.Reset();
    tile.SetName("Tile_Diffuse");
    tile.SetSubstanceFormat(kSubstanceOutputFormatRaw);
    tile.SetAlphaSourceIsGrayscale(false); // opaque: alpha from the blend's alpha
    tile.SetSubstanceTextureUID(((UInt64)graph.outputs[0].uid << 32) | graph.outputs[0].uid);
    tile.SetSubstanceMaterialPPtr(PPtr<ProceduralMaterial>(&material));
    material.GetTextures().push_back(PPtr<ProceduralTexture>(&tile));
    Glintwork::FastPropertyName mainTexture;
    mainTexture.Init("_MainTex");
    material.GetWritableSavedProperties().m_TexEnvs[mainTexture].m_Texture = PPtr<Texture>(&tile);
    shared.Add(material);
    shared.Add(tile);

    Orvex::GameObject& object =
        CreateGameObject("Procedural Tile", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    object.SetLayer(8);
    Transform& transform = static_cast<Transform&>(object.GetComponentAtIndex(0));
    transform.SetParent(&stageTransform);
    transform.SetLocalPosition(Vector3f(-1.05f, 0.36f, 0.0f));
    transform.SetLocalScale(Vector3f(0.4f, 0.4f, 0.02f));
    static_cast<MeshFilter&>(object.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(&crateMesh));
    MeshRenderer& renderer = static_cast<MeshRenderer&>(object.GetComponentAtIndex(2));
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvex::Material>(&material), 0);
    return &object;
}

bool AddSampleGIStage(FileContents& level, FileContents& shared, const std::string& folder, Mesh& crateMesh,
                      Shader& tint, MonoScript& shotScript)
{
    Shader& giShader = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    giShader.SetScriptDontDirty(kSampleGIShader);
    shared.Add(giShader);
    Orvex::Material& floorMaterial = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    floorMaterial.SetName("Sample GI");
    floorMaterial.SetShaderPPtr(PPtr<Shader>(&giShader));
    shared.Add(floorMaterial);
    Orvex::Material& glowMaterial = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    glowMaterial.SetName("GI Glow");
    glowMaterial.SetShaderPPtr(PPtr<Shader>(&tint));
    Glintwork::FastPropertyName colour;
    colour.Init("_Color");
    glowMaterial.GetWritableSavedProperties().m_Colors[colour] = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    shared.Add(glowMaterial);
    // The floor's top at y = 0; the glow's underside 1 m above it.
    Orvex::GameObject& floor = MakeSampleGISlab("GI Floor", Vector3f(100.0f, -0.01f, 0.0f), Vector3f(4.0f, 0.02f, 4.0f),
                                                crateMesh, floorMaterial);
    floor.SetLayer(9);
    // Realtime lightmap 0, the system's corner of the atlas: texels 1-9 of 16 each way.
    MeshRenderer& floorRenderer = static_cast<MeshRenderer&>(floor.GetComponentAtIndex(2));
    floorRenderer.GetLightmapIndexRef(kDynamicLightmap) = 0;
    const float atlasSize = (float)kSampleGIAtlas;
    floorRenderer.GetLightmapSTRef(kDynamicLightmap) =
        Vector4f(9.0f / atlasSize, 9.0f / atlasSize, 1.0f / atlasSize, 1.0f / atlasSize);
    Orvex::GameObject& glow =
        MakeSampleGISlab("Glow", Vector3f(100.0f, 1.01f, 0.0f), Vector3f(1.0f, 0.02f, 1.0f), crateMesh, glowMaterial);
    glow.SetLayer(10);
    // Three units above the floor looking down (up +z).
    Orvex::GameObject& giCamera = CreateGameObject("GI Camera", "Transform", "Camera", nullptr);
    VudiDoverezor& shot = MakeSampleShotCamera(giCamera, Vector3f(100.0f, 3.0f, 0.0f),
                                               Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f), 0x200u, shotScript);
    if (shot.GetInstance() == nullptr ||
        !SetField(shot.GetInstance(), "glow", Scripting::ScriptingWrapperFor(&glow.GetComponentAtIndex(2))))
        return false;
    const Hash128 inputSystemHash = SampleGIHash("Sample GI system");
    const Hash128 floorHash = SampleGIHash("GI Floor");
    const Hash128 glowHash = SampleGIHash("Glow");
    Hash128 radiosityHash;
    if (!WriteSampleGISystem(folder, inputSystemHash, floorHash, glowHash, radiosityHash))
        return false;

    LightmapSettings* settings = static_cast<LightmapSettings*>(Produce(LightmapSettings::GetClassIDStatic()));
    if (settings == nullptr)
        return false;
    settings->Reset();
    settings->m_GIWorkflowMode = 1;
    settings->m_GISettings.m_EnableRealtimeLightmaps = true;
    settings->m_RuntimeCPUUsage = 25; // a quarter of the processors solve
    EnlightenSceneMapping mapping;
    // The crate mesh's uv0 spans each face: the floor's onto texels 1-9, the glow's onto (10, 10),
    // in system space.
    const float system = (float)kSampleGIOutput;
    const std::pair<Orvex::GameObject*, std::pair<Hash128, Vector4f>> renderers[] = {
        {&floor, {floorHash, Vector4f(9.0f / system, 9.0f / system, 1.0f / system, 1.0f / system)}},
        {&glow, {glowHash, Vector4f(1.0f / system, 1.0f / system, 10.0f / system, 10.0f / system)}}};
    for (const auto& renderer : renderers)
    {
        EnlightenRendererInformation information;
        information.renderer = PPtr<Object>(&renderer.first->GetComponentAtIndex(2));
        information.dynamicLightmapSTInSystem = renderer.second.second;
        information.systemId = 0;
        information.instanceHash = renderer.second.first;
        mapping.m_Renderers.push_back(information);
    }
    EnlightenSystemInformation systemInformation;
    systemInformation.rendererIndex = 0;
    systemInformation.rendererSize = 2;
    systemInformation.atlasIndex = 0;
    systemInformation.inputSystemHash = inputSystemHash;
    systemInformation.radiositySystemHash = radiosityHash;
    mapping.m_Systems.push_back(systemInformation);
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = kSampleGIAtlas;
    atlas.atlasHash = SampleGIHash("Sample GI atlas");
    atlas.firstSystemId = 0;
    mapping.m_SystemAtlases.push_back(atlas);
    settings->SetEnlightenSceneMapping(mapping);
    level.Add(*settings);
    for (Orvex::GameObject* gameObject : {&floor, &glow, &giCamera})
    {
        level.Add(*gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            level.Add(gameObject->GetComponentAtIndex(i));
    }
    return true;
}

// Level 1's physics stage, away from every camera: a blue 3 x 1 x 3 floor and a red unit crate
// four units above it, both box colliders, the crate falling as a rigid body; the disabled "Physics Camera" in front of them sees
// only their layers (11 and 12) and carries the script of "PhysicsShot".
// "Tile": a readable 32 x 32 texture, its left half white and its right half cyan, and a quad
// sprite of the whole of it (pivot centre, 100 pixels a unit); "Sprite" draws it under the stage
// with the built-in sprite material, tinted (1, 0.5, 1), on the layer the inset camera leaves out.
Orvex::GameObject* MakeSampleSprite(FileContents& shared, Transform& stageTransform)
{
    Texture2D* texture = static_cast<Texture2D*>(Produce(Texture2D::GetClassIDStatic()));
    texture->Reset();
    texture->SetName("Tile");
    if (!texture->InitTexture(32, 32, kTexFormatRGBA32, 0, 1, 0))
        return nullptr;
    texture->SetIsReadable(true);
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    UInt8* pixels = texture->GetRawImageData();
    for (int i = 0; i < 32 * 32; ++i)
    {
        pixels[i * 4] = (i % 32) < 16 ? 255 : 0;
        pixels[i * 4 + 1] = pixels[i * 4 + 2] = pixels[i * 4 + 3] = 255;
    }
    shared.Add(*texture);
    Sprite& sprite = *static_cast<Sprite*>(Produce(Sprite::GetClassIDStatic()));
    sprite.Reset();
    sprite.SetName("Tile");
    sprite.Initialize(texture, Rectf(0, 0, 32, 32), Vector2f(0.5f, 0.5f), 100.0f, 0, kSpriteMeshTypeFullRect,
                      Vector4f(0, 0, 0, 0));
    shared.Add(sprite);
    Orvex::Material* material = nullptr;
    std::vector<Object*> materials;
    Object::FindObjectsOfType(Orvex::Material::GetClassIDStatic(), &materials);
    for (Object* candidate : materials)
        if (std::string(candidate->GetName()) == "Sprites-Default")
            material = static_cast<Orvex::Material*>(candidate);
    Orvex::GameObject& go = CreateGameObject("Sprite", "Transform", "SpriteRenderer", nullptr);
    go.SetLayer(8);
    go.QueryComponentTransform()->SetParent(&stageTransform);
    go.QueryComponentTransform()->SetLocalPosition(Vector3f(1.8f, 0.36f, 0.0f));
    SpriteRenderer& renderer = *go.QueryComponent<SpriteRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvex::Material>(material), 0);
    renderer.SetSprite(PPtr<Sprite>(&sprite));
    renderer.SetColor(ColorRGBAf(1.0f, 0.5f, 1.0f, 1.0f));
    return material != nullptr ? &go : nullptr;
}

bool AddSamplePhysicsStage(FileContents& level, FileContents& shared, Mesh& crateMesh, Shader& tint,
                           MonoScript& shotScript, MonoScript& dropScript, MonoScript& pushScript)
{
    Glintwork::FastPropertyName colour;
    colour.Init("_Color");
    const auto makeMaterial = [&](const char* name, const ColorRGBAf& tintColour) -> Orvex::Material& {
        Orvex::Material& material = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
        material.SetName(name);
        material.SetShaderPPtr(PPtr<Shader>(&tint));
        material.GetWritableSavedProperties().m_Colors[colour] = tintColour;
        shared.Add(material);
        return material;
    };
    Orvex::Material& blue = makeMaterial("Physics Blue", ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f));
    Orvex::Material& red = makeMaterial("Physics Red", ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    // The box of each is the unit box of its scaled transform: 3 x 1 x 3 and 1 x 1 x 1.
    Orvex::GameObject& floor =
        MakeSampleGISlab("Physics Floor", Vector3f(-100.0f, 0.0f, 0.0f), Vector3f(3.0f, 1.0f, 3.0f), crateMesh, blue);
    floor.SetLayer(12);
    Orvex::GameObject& crate =
        MakeSampleGISlab("Physics Crate", Vector3f(-100.0f, 4.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f), crateMesh, red);
    crate.SetLayer(11);
    for (Orvex::GameObject* gameObject : {&floor, &crate})
    {
        BoxCollider& box = *static_cast<BoxCollider*>(Produce(BoxCollider::GetClassIDStatic()));
        box.Reset();
        Orvex::GameObject::AddComponentInternal(*gameObject, box);
    }
    // The crate falls: a body of mass 1 under gravity, with the script that reports its fall.
    Rigidbody& body = *static_cast<Rigidbody*>(Produce(Rigidbody::GetClassIDStatic()));
    body.Reset();
    Orvex::GameObject::AddComponentInternal(crate, body);
    VudiDoverezor& drop = *static_cast<VudiDoverezor*>(Produce(VudiDoverezor::GetClassIDStatic()));
    Orvex::GameObject::AddComponentInternal(crate, drop);
    drop.SetScript(PPtr<MonoScript>(&dropScript));
    // Beside it, a green crate on the convex hull of its mesh, cooked when the level loads; its
    // script leaves the rays to the red one.
    Orvex::GameObject& meshCrate = MakeSampleGISlab("Physics Mesh Crate", Vector3f(-98.9f, 4.0f, 0.0f),
                                                    Vector3f(1.0f, 1.0f, 1.0f), crateMesh,
                                                    makeMaterial("Physics Green", ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f)));
    meshCrate.SetLayer(11);
    MeshCollider& hull = *static_cast<MeshCollider*>(Produce(MeshCollider::GetClassIDStatic()));
    hull.Reset();
    hull.SetConvex(true);
    hull.SetSharedMesh(PPtr<Mesh>(&crateMesh));
    Orvex::GameObject::AddComponentInternal(meshCrate, hull);
    Rigidbody& meshBody = *static_cast<Rigidbody*>(Produce(Rigidbody::GetClassIDStatic()));
    meshBody.Reset();
    Orvex::GameObject::AddComponentInternal(meshCrate, meshBody);
    VudiDoverezor& meshDrop = *static_cast<VudiDoverezor*>(Produce(VudiDoverezor::GetClassIDStatic()));
    Orvex::GameObject::AddComponentInternal(meshCrate, meshDrop);
    meshDrop.SetScript(PPtr<MonoScript>(&dropScript));
    MonoBoolean noRays = 0;
    if (meshDrop.GetInstance() == nullptr || !SetField(meshDrop.GetInstance(), "rays", &noRays))
        return false;
    // Ten units in front looking along +z: 16 pixels a unit in a 64 x 64 shot.
    Orvex::GameObject& physicsCamera = CreateGameObject("Physics Camera", "Transform", "Camera", nullptr);
    MakeSampleShotCamera(physicsCamera, Vector3f(-100.0f, 1.0f, -10.0f), Quaternionf::identity(), 0x1800u, shotScript);
    // Behind them, out of the camera's sight and of everyone's way, a ball its script pushes along +x.
    Orvex::GameObject& ball = CreateGameObject("Physics Ball", "Transform", nullptr);
    ball.SetLayer(11);
    ball.QueryComponentTransform()->SetLocalPosition(Vector3f(-102.0f, 2.5f, 3.0f));
    SphereCollider& ballShape = *static_cast<SphereCollider*>(Produce(SphereCollider::GetClassIDStatic()));
    ballShape.Reset();
    ballShape.SetRadius(0.25f);
    Orvex::GameObject::AddComponentInternal(ball, ballShape);
    Rigidbody& ballBody = *static_cast<Rigidbody*>(Produce(Rigidbody::GetClassIDStatic()));
    ballBody.Reset();
    Orvex::GameObject::AddComponentInternal(ball, ballBody);
    VudiDoverezor& push = *static_cast<VudiDoverezor*>(Produce(VudiDoverezor::GetClassIDStatic()));
    Orvex::GameObject::AddComponentInternal(ball, push);
    push.SetScript(PPtr<MonoScript>(&pushScript));
    for (Orvex::GameObject* gameObject : {&floor, &crate, &meshCrate, &physicsCamera, &ball})
    {
        level.Add(*gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            level.Add(gameObject->GetComponentAtIndex(i));
    }
    return true;
}

// One particle of the particle stage: a burst of 1 at time 0, born at rest, living 2 s, drawn with
// the "Sample Particle" material; not playing until the effects camera simulates it.
ParticleSystem* AddSampleBurst(const char* name, const Vector3f& position, float size, const ColorRGBAf& color,
                               Orvex::Material* material)
{
    Orvex::GameObject& go = CreateGameObject(name, "Transform", "ParticleSystem", nullptr);
    go.SetLayer(13);
    go.QueryComponentTransform()->SetLocalPosition(position);
    ParticleSystem& system = *go.QueryComponent<ParticleSystem>();
    system.SetPlayOnAwake(false);
    system.SetLoop(false);
    system.SetStartSpeed(0.0f);
    system.SetStartSize(size);
    system.SetStartLifeTime(2.0f);
    system.SetStartRotation(0.0f);
    system.SetStartColor(color);
    system.SetEmissionRate(0.0f);
    ParticleSystemEmissionData& bursts = system.GetEmissionModule().GetEmissionDataRef();
    bursts.burstCount = 1;
    bursts.burstTime[0] = 0.0f;
    bursts.burstParticleCount[0] = 1;
    system.GetShapeModule().SetEnabled(false);
    if (material == nullptr || system.GetRenderer() == nullptr)
        return nullptr;
    system.GetRenderer()->SetMaterialCount(1);
    system.GetRenderer()->SetMaterial(PPtr<Orvex::Material>(material), 0);
    return &system;
}

// "Screen" on the particle stage: the crate's mesh flattened to half a unit at (301.5, -1.25, 0),
// unlit with "Sample Movie", two seconds of red (Y 81, U 90, V 240) at 10 frames a second, looping.
MovieTexture* AddSampleMovieScreen(FileContents& level, FileContents& shared, Mesh& crateMesh)
{
    OggMovieSpec spec;
    spec.width = spec.height = 16;
    spec.framesPerSecond = 10;
    spec.frames = 20;
    const std::vector<unsigned char> bytes = WriteOggMovie(spec);
    MovieTexture& movie = *static_cast<MovieTexture*>(Produce(MovieTexture::GetClassIDStatic()));
    movie.SetName("Sample Movie");
    movie.SetMovieData(bytes.data(), long(bytes.size()));
    movie.SetLoop(true);
    Shader& shader = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    shader.SetScriptDontDirty(kSampleScreenShader);
    Orvex::Material& material = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    material.SetName("Sample Screen");
    material.SetShaderPPtr(PPtr<Shader>(&shader));
    Glintwork::FastPropertyName mainTexture;
    mainTexture.Init("_MainTex");
    material.GetWritableSavedProperties().m_TexEnvs[mainTexture].m_Texture = PPtr<Texture>(&movie);
    for (Object* asset : std::initializer_list<Object*>{&movie, &shader, &material})
        shared.Add(*asset);
    Orvex::GameObject& screen =
        MakeSampleGISlab("Screen", Vector3f(301.5f, -1.25f, 0.0f), Vector3f(0.5f, 0.5f, 0.01f), crateMesh, material);
    screen.SetLayer(13);
    level.Add(screen);
    for (int i = 0; i < screen.GetComponentCount(); ++i)
        level.Add(screen.GetComponentAtIndex(i));
    return &movie;
}

// "Legacy" on the particle stage: a legacy one-shot emitter of one particle of size 0.5 at rest at
// (300, -1.25, 0), living 1000 s, turned magenta by its animator's five keys.
Orvex::GameObject& AddSampleLegacyParticles(Orvex::Material* material)
{
    Orvex::GameObject& go = CreateGameObject("Legacy", "Transform", "EllipsoidParticleEmitter", "ParticleAnimator",
                                             "ParticleRenderer", nullptr);
    go.SetLayer(13);
    go.QueryComponentTransform()->SetLocalPosition(Vector3f(300.0f, -1.25f, 0.0f));
    EllipsoidParticleEmitter& emitter = *go.QueryComponent<EllipsoidParticleEmitter>();
    emitter.SetOneShot(true);
    emitter.SetMinEmission(1.0f);
    emitter.SetMaxEmission(1.0f);
    emitter.SetMinEnergy(1000.0f);
    emitter.SetMaxEnergy(1000.0f);
    emitter.SetMinSize(0.5f);
    emitter.SetMaxSize(0.5f);
    emitter.SetEllipsoid(Vector3f::zero);
    ColorRGBAf magenta[5];
    for (ColorRGBAf& key : magenta)
        key = ColorRGBAf(1, 0, 1, 1);
    go.QueryComponent<ParticleAnimator>()->SetColorAnimation(magenta);
    ParticleRenderer& renderer = *go.QueryComponent<ParticleRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(PPtr<Orvex::Material>(material), 0);
    return go;
}

// "Sheet" on the particle stage at (301.5, 0, 0): one white particle drawn with "Sample Particle
// Sheet" over the 2 x 1 texture "Sheet" (red, then green; point filter, clamped), its frame running
// linearly over its life through both tiles once.
ParticleSystem* AddSampleSheet(FileContents& shared)
{
    Texture2D* texture = static_cast<Texture2D*>(Produce(Texture2D::GetClassIDStatic()));
    if (texture == nullptr)
        return nullptr;
    texture->Reset();
    texture->SetName("Sheet");
    if (!texture->InitTexture(2, 1, kTexFormatRGBA32, 0, 1, 0))
        return nullptr;
    texture->GetSettings().m_FilterMode = kTexFilterNearest;
    texture->GetSettings().m_WrapMode = kTexWrapClamp;
    const UInt8 texels[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    memcpy(texture->GetRawImageData(), texels, sizeof(texels));
    Shader& shader = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    shader.SetScriptDontDirty(kSampleParticleSheetShader);
    Orvex::Material& material = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    material.SetName("Sample Particle Sheet");
    material.SetShaderPPtr(PPtr<Shader>(&shader));
    Glintwork::FastPropertyName mainTexture;
    mainTexture.Init("_MainTex");
    material.GetWritableSavedProperties().m_TexEnvs[mainTexture].m_Texture = PPtr<Texture>(texture);
    for (Object* asset : std::initializer_list<Object*>{texture, &shader, &material})
        shared.Add(*asset);
    ParticleSystem* sheet = AddSampleBurst("Sheet", Vector3f(301.5f, 0.0f, 0.0f), 0.5f, ColorRGBAf(1, 1, 1, 1), &material);
    if (sheet == nullptr)
        return nullptr;
    UVModule& uv = sheet->GetUVModule();
    uv.SetEnabled(true);
    uv.SetNumTiles(2, 1);
    MinMaxCurve& frame = uv.GetFrameOverTime();
    frame.minMaxState = kMMCCurve;
    frame.curves.max = AnimationCurveTpl<float>();
    frame.curves.max.AddKey(KeyframeTpl<float>(0.0f, 0.0f));
    frame.curves.max.AddKey(KeyframeTpl<float>(1.0f, 1.0f));
    frame.RebuildPolynomials();
    return sheet;
}

// Level 1's particle stage at x = 300 on layer 13, away from every camera, and the disabled
// "Effects Camera" in front of it (16 pixels a unit) with the script of "EffectsShot", which holds
// the stage's particle systems: "Fall", one orange particle of size 0.5 falling under a fifth of
// the world's gravity; "Fade", white turned red to blue over its first half-life; "Grow", yellow,
// its size 0.25 grown fourfold over its first half-life; and the legacy particle "Legacy".
bool AddSampleEffectsStage(FileContents& level, FileContents& shared, Mesh& crateMesh, MonoScript& shotScript)
{
    Orvex::Material* material = nullptr;
    std::vector<Object*> materials;
    Object::FindObjectsOfType(Orvex::Material::GetClassIDStatic(), &materials);
    for (Object* candidate : materials)
        if (std::string(candidate->GetName()) == "Sample Particle")
            material = static_cast<Orvex::Material*>(candidate);
    ParticleSystem* fall = AddSampleBurst("Fall", Vector3f(298.5f, 1.0f, 0.0f), 0.5f,
                                          ColorRGBAf(1.0f, 128.0f / 255.0f, 0.0f, 1.0f), material);
    ParticleSystem* fade = AddSampleBurst("Fade", Vector3f(299.5f, 0.0f, 0.0f), 0.5f, ColorRGBAf(1, 1, 1, 1), material);
    ParticleSystem* grow = AddSampleBurst("Grow", Vector3f(300.5f, 0.0f, 0.0f), 0.25f, ColorRGBAf(1, 1, 0, 1), material);
    ParticleSystem* sheet = AddSampleSheet(shared);
    if (fall == nullptr || fade == nullptr || grow == nullptr || sheet == nullptr)
        return false;
    fall->SetGravityModifier(0.2f);
    ColorModule& colorModule = fade->GetColorModule();
    colorModule.SetEnabled(true);
    colorModule.GetGradient().minMaxState = kMMGGradient;
    const GradientNEW::ColorKey colorKeys[2] = {GradientNEW::ColorKey(ColorRGBAf(1, 0, 0, 1), 0.0f),
                                                GradientNEW::ColorKey(ColorRGBAf(0, 0, 1, 1), 0.5f)};
    const GradientNEW::AlphaKey alphaKeys[2] = {GradientNEW::AlphaKey(1.0f, 0.0f), GradientNEW::AlphaKey(1.0f, 1.0f)};
    colorModule.GetGradient().maxGradient.SetKeys(colorKeys, 2, alphaKeys, 2);
    SizeModule& sizeModule = grow->GetSizeModule();
    sizeModule.SetEnabled(true);
    MinMaxCurve& sizeCurve = sizeModule.GetCurve();
    sizeCurve.minMaxState = kMMCCurve;
    sizeCurve.curves.max = AnimationCurveTpl<float>();
    sizeCurve.curves.max.AddKey(KeyframeTpl<float>(0.0f, 0.5f));
    sizeCurve.curves.max.AddKey(KeyframeTpl<float>(0.5f, 2.0f));
    sizeCurve.curves.max.SetPreInfinity(8);
    sizeCurve.curves.max.SetPostInfinity(8);
    sizeCurve.RebuildPolynomials();
    Orvex::GameObject& effectsCamera = CreateGameObject("Effects Camera", "Transform", "Camera", nullptr);
    VudiDoverezor& shot =
        MakeSampleShotCamera(effectsCamera, Vector3f(300.0f, 0.0f, -5.0f), Quaternionf::identity(), 0x2000u, shotScript);
    ParticleSystem* stage[] = {fall, fade, grow, sheet};
    MonoObject* first = Scripting::ScriptingWrapperFor(fall);
    if (shot.GetInstance() == nullptr || first == nullptr)
        return false;
    MonoArray* systems = scripting_array_new(mono_object_get_class(first), sizeof(void*), 4);
    for (int i = 0; i < 4; ++i)
    {
        MonoObject* wrapper = Scripting::ScriptingWrapperFor(stage[i]);
        if (wrapper == nullptr)
            return false;
        Scripting::SetScriptingArrayObjectElementImpl(systems, i, wrapper);
    }
    MovieTexture* movie = AddSampleMovieScreen(level, shared, crateMesh);
    if (!SetField(shot.GetInstance(), "systems", systems) ||
        !SetField(shot.GetInstance(), "movie", Scripting::ScriptingWrapperFor(movie)))
        return false;
    for (Orvex::GameObject* gameObject : {&fall->GetGameObject(), &fade->GetGameObject(), &grow->GetGameObject(),
                                          &sheet->GetGameObject(), &AddSampleLegacyParticles(material),
                                          &effectsCamera})
    {
        level.Add(*gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            level.Add(gameObject->GetComponentAtIndex(i));
    }
    return true;
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    RuntimeInitialize();
    // As the player: the runtime first, on the game's "Managed" folder, then the classes.
    File::SetCurrentDirectory(folder);
    const std::string managed = AppendPathName(folder, "Managed");
    InstallCoreBindingRegistrars();
    if (!InitializeMonoFromMain({managed}, AppendPathName(managed, "etc"), 0, nullptr))
        return Fail("the managed runtime did not start");
    RegisterSampleGameClasses();

    SerializedFileBuildMap map;
    FileContents mainData("mainData", map);
    FileContents sharedAssets(kSharedAssets, map);
    FileContents secondLevel("level0", map);
    FileContents secondSharedAssets("sharedassets1.assets", map);
    Object* navMesh = MakeSampleNavMesh();
    if (navMesh == nullptr)
        return Fail("the sample navigation mesh could not be built");
    secondSharedAssets.Add(*navMesh);
    FileContents builtins("library/orvex default resources", "../Resources/orvex default resources", map);
    std::map<SInt64, Shader*> builtinShaders; // by local ID
    Shader* fontShader = AddBuiltinResources(builtins, builtinShaders);
    if (fontShader == nullptr)
        return Fail("the built-in resources could not be made");

    // Every global manager of this player; the scripting manager names the game's assemblies.
    ManagerContext& context = GetManagerContext();
    ScriptMapper* mapper = nullptr;
    ResourceManager* resources = nullptr;
    GraphicsSettings* graphicsSettings = nullptr;
    for (int slot = 0; slot < ManagerContext::kGlobalManagerCount; ++slot)
    {
        const int classID = context.m_ManagerClassIDs[slot];
        Object* manager = classID != -1 ? Produce(classID) : nullptr;
        if (manager == nullptr)
            continue;
        manager->Reset();
        if (classID == MonoManager::GetClassIDStatic())
        {
            MonoManager& scripting = *static_cast<MonoManager*>(manager);
            scripting.SetAssemblyNames({kEngineAssemblyName, "", kScriptAssembly});
            if (scripting.ReloadAssembly() != MonoManager::kReloadSucceeded)
                return Fail("the game's assemblies did not load");
        }
        if (classID == PlayerSettings::GetClassIDStatic())
        {
            // The script's lines go to the terminal, not to a log file.
            PlayerSettings& settings = *static_cast<PlayerSettings*>(manager);
            settings.usePlayerLog = false;
            // Started unattended (the run command, the tests): no resolution dialog first.
            settings.displayResolutionDialog = 0;
            settings.companyName = "Orvex";
            settings.productName = "Sample Game";
        }
        if (classID == BuildSettings::GetClassIDStatic())
        {
            BuildSettings& settings = *static_cast<BuildSettings*>(manager);
            settings.levels = {"Assets/Main.scene", "Assets/Second.scene"};
            settings.m_Version = "5.0.0b18";
        }
        if (classID == QualitySettings::GetClassIDStatic())
        {
            // "Good", whose shadows, lights and vegetation the sample's pictures were drawn with.
            static_cast<QualitySettings*>(manager)->SetCurrent("Good", false);
        }
        if (classID == AudioManager::GetClassIDStatic())
        {
            // Stereo at 48000 Hz in blocks of 1024 frames.
            AudioManager& audio = *static_cast<AudioManager*>(manager);
            audio.m_Volume = 1.0f;
            audio.m_DefaultSpeakerMode = 2;
            audio.m_SampleRate = 48000;
            audio.m_DSPBufferSize = 1024;
            audio.m_VirtualVoiceCount = 512;
            audio.m_RealVoiceCount = 32;
        }
        if (classID == ScriptMapper::GetClassIDStatic())
            mapper = static_cast<ScriptMapper*>(manager);
        if (classID == GraphicsSettings::GetClassIDStatic())
            graphicsSettings = static_cast<GraphicsSettings*>(manager);
        if (classID == ResourceManager::GetClassIDStatic())
            resources = static_cast<ResourceManager*>(manager);
        mainData.Add(*manager);
    }

    MonoScript* probeScript = MakeScript("Probe");
    MonoScript* seenScript = MakeScript("Seen");
    if (probeScript == nullptr || seenScript == nullptr)
        return Fail("a script class is not in Assembly-CSharp.dll");
    MonoScript& script = *probeScript;
    sharedAssets.Add(script);
    if (!AddGameSkin(builtins))
        return Fail("the game skin could not be made");
    sharedAssets.Add(*seenScript);

    Shader& tint = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    tint.SetScriptDontDirty(kSampleTintShader);
    sharedAssets.Add(tint);
    if (mapper == nullptr)
        return Fail("no script mapper among the global managers");
    mapper->AddBuiltinShader("Orvex/Sample Tint", PPtr<Shader>(&tint));
    // Cameras asking for a depth-normals texture find its shader by name.
    Shader& depthNormals = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    depthNormals.SetScriptDontDirty(kBuiltinCameraDepthNormalsShaderText);
    sharedAssets.Add(depthNormals);
    mapper->AddBuiltinShader("Hidden/Camera-DepthNormalTexture", PPtr<Shader>(&depthNormals));
    // The reflection probe's mip filtering and the scripts' cube-map blend draw with these.
    const std::pair<const char*, const char*> cubeShaders[] = {{"Hidden/CubeCopy", kCubeCopyShaderText},
                                                               {"Hidden/CubeBlur", kCubeBlurShaderText},
                                                               {"Hidden/CubeBlend", kCubeBlendShaderText}};
    for (const auto& cube : cubeShaders)
    {
        Shader& shader = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
        shader.SetScriptDontDirty(cube.second);
        sharedAssets.Add(shader);
        mapper->AddBuiltinShader(cube.first, PPtr<Shader>(&shader));
    }
    // Copy blits, flares, halos and directional shadows find theirs among the built-in resources by name.
    const std::pair<const char*, SInt64> namedBuiltins[] = {
        {"Hidden/BlitCopy", kBuiltinBlitCopyShaderLocalID},
        {"Hidden/Internal-Flare", 102},
        {"Hidden/Internal-Halo", 105},
        {"Hidden/Internal-PrePassCollectShadows", kBuiltinCollectShadowsShaderLocalID},
        {"Hidden/Shadow-ScreenBlur", kBuiltinShadowBlurShaderLocalID},
        {"Hidden/Shadow-ScreenBlurRotated", kBuiltinShadowBlurRotatedShaderLocalID},
        {"UI/Default", 10770},
        {"UI/Default Font", 10782}};
    for (const auto& named : namedBuiltins)
        mapper->AddBuiltinShader(named.first, PPtr<Shader>(builtinShaders[named.second]));
    // New primitives' default material finds its shader by this name.
    mapper->AddBuiltinShader("Standard", PPtr<Shader>(builtinShaders[kStandardShaderLocalID]));
    // The terrain's first pass, add pass and base map, and its three detail modes, find theirs by
    // these names.
    const std::pair<const char*, const char*> terrainShaders[] = {
        {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", kSampleTerrainFirstPassShader},
        {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", kSampleTerrainAddPassShader},
        {"Diffuse", kSampleLegacyDiffuseShader},
        {"Hidden/TerrainEngine/Details/BillboardWavingDoublePass", kSampleDetailBillboardShader},
        {"Hidden/TerrainEngine/Details/Vertexlit", kSampleDetailVertexLitShader},
        {"Hidden/TerrainEngine/Details/WavingDoublePass", kSampleDetailWavingShader},
        {"Hidden/TerrainEngine/BillboardTree", kSampleTreeBillboardShader},
        {"Orvex/Sample Tree", kSampleTreeShader},
        {"Orvex/Sample Tree Imposter", kSampleTreeImposterShader},
        {"Orvex/Sample Wind Force", kSampleWindForceShader}};
    std::map<std::string, Shader*> terrainShaderByName;
    for (const auto& named : terrainShaders)
    {
        Shader& shader = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
        shader.SetScriptDontDirty(named.second);
        sharedAssets.Add(shader);
        mapper->AddBuiltinShader(named.first, PPtr<Shader>(&shader));
        terrainShaderByName[named.first] = &shader;
    }
    // A stored shader finds its dependencies among the ones it lists: the tree's imposter shader.
    terrainShaderByName["Orvex/Sample Tree"]->GetDependencies().push_back(
        PPtr<Shader>(terrainShaderByName["Orvex/Sample Tree Imposter"]));
    MonoScript* invertScript = MakeScript("Invert");
    if (invertScript == nullptr)
        return Fail("the script class Invert is not in Assembly-CSharp.dll");
    sharedAssets.Add(*invertScript);
    MonoScript* audioTapScript = MakeScript("AudioTap");
    if (audioTapScript == nullptr)
        return Fail("the script class AudioTap is not in Assembly-CSharp.dll");
    sharedAssets.Add(*audioTapScript);
    Shader& invertShader = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    invertShader.SetScriptDontDirty(kSampleInvertShader);
    sharedAssets.Add(invertShader);
    mapper->AddBuiltinShader("Orvex/Sample Invert", PPtr<Shader>(&invertShader));
    Orvex::Material& invertMaterial =
        *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    invertMaterial.SetName("Sample Invert");
    invertMaterial.SetShaderPPtr(PPtr<Shader>(&invertShader));
    sharedAssets.Add(invertMaterial);
    // The deferred shading light shader, which the graphics settings name. No camera of the sample
    // renders the light pre-pass: its light shader is left out, which keeps the player's start-up
    // from compiling programs nothing draws with.
    if (graphicsSettings == nullptr)
        return Fail("no graphics settings among the global managers");
    Shader& lights = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    lights.SetScriptDontDirty(DeferredLightsShaderText(false));
    sharedAssets.Add(lights);
    graphicsSettings->m_Deferred.m_Shader = PPtr<Shader>(&lights);
    // Realtime GI's chart and debug overlay shaders, found by name.
    for (const GIShaderSource& source : kGIShaderSources)
    {
        Shader& shader = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
        shader.SetScriptDontDirty(source.text);
        sharedAssets.Add(shader);
        mapper->AddBuiltinShader(source.name, PPtr<Shader>(&shader));
    }
    Texture2D* checker = MakeChecker();
    if (checker == nullptr)
        return Fail("the texture Checker could not be made");
    sharedAssets.Add(*checker);
    // Scripts load the checker by path.
    if (resources != nullptr)
        resources->GetContainer().insert({"sample/checker", PPtr<Object>(checker)});
    Orvex::Material& tintMaterial = MakeSampleTint(tint, *checker);
    sharedAssets.Add(tintMaterial);

    // The crate: its mesh, shader and material among the shared assets.
    Mesh* crateMesh = MakeCrateMesh();
    if (crateMesh == nullptr)
        return Fail("the crate's mesh could not be made");
    sharedAssets.Add(*crateMesh);
    Texture2D* crateTexture = MakeCrateTexture();
    if (crateTexture == nullptr)
        return Fail("the crate's texture could not be made");
    sharedAssets.Add(*crateTexture);
    Shader& lit = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    lit.SetScriptDontDirty(kSampleLitShader);
    sharedAssets.Add(lit);
    Orvex::Material& crateMaterial =
        *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    crateMaterial.SetName("Crate");
    crateMaterial.SetShaderPPtr(PPtr<Shader>(&lit));
    // Stored as the material's saved value: the shader is parsed only when the player loads it.
    Glintwork::FastPropertyName mainTexture;
    mainTexture.Init("_MainTex");
    crateMaterial.GetWritableSavedProperties().m_TexEnvs[mainTexture].m_Texture = PPtr<Texture>(crateTexture);
    sharedAssets.Add(crateMaterial);
    // The floor's: the shader's default texture, "white".
    Orvex::Material& floorMaterial =
        *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    floorMaterial.SetName("Floor");
    floorMaterial.SetShaderPPtr(PPtr<Shader>(&lit));
    sharedAssets.Add(floorMaterial);
    Shader& glassShader = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    glassShader.SetScriptDontDirty(kSampleGlassShader);
    sharedAssets.Add(glassShader);
    Orvex::Material& glassMaterial = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    glassMaterial.SetName("Sample Glass");
    glassMaterial.SetShaderPPtr(PPtr<Shader>(&glassShader));
    Glintwork::FastPropertyName glassColor;
    glassColor.Init("_Color");
    glassMaterial.GetWritableSavedProperties().m_Colors[glassColor] = ColorRGBAf(1.0f, 0.0f, 0.0f, 0.6f);
    sharedAssets.Add(glassMaterial);

    // "Sample Font": DejaVu Sans at 32 pixels, its ascent measured when it loads.
    Texture2D* fontTexture = nullptr;
    Orvex::Material* fontMaterial = nullptr;
    TextRenderingPrivate::Font* sampleFont =
        MakeDynamicFont("Sample Font", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans", 32,
                        *fontShader, "Sample Font Texture", "Sample Font Material", fontTexture, fontMaterial);
    if (sampleFont == nullptr)
        return Fail("the sample font could not be made");
    for (Object* object : std::initializer_list<Object*>{sampleFont, fontTexture, fontMaterial})
        sharedAssets.Add(*object);

    // The probe's "Greeting" text, with a zero byte inside, and its "Tree Card" billboard.
    TextAsset& greeting = *static_cast<TextAsset*>(Produce(TextAsset::GetClassIDStatic()));
    greeting.SetName("Greeting");
    greeting.SetScriptDontDirty(std::string("Hello\0Orvex", 11));
    sharedAssets.Add(greeting);
    BillboardAsset& treeCard = MakeTreeCard(tintMaterial);
    sharedAssets.Add(treeCard);
    // "Spin": a legacy clip of 30 frames a second that loops, turning "Spinner" half round and back,
    // with one event at its middle.
    AnimationClip& spin = *static_cast<AnimationClip*>(Produce(AnimationClip::GetClassIDStatic()));
    spin.SetName("Spin");
    spin.SetLegacy(true);
    spin.SetSampleRate(30);
    spin.SetWrapMode(2);
    AnimationClip::QuaternionCurve spinner;
    spinner.path = "Spinner";
    spinner.curve.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    spinner.curve.AddKey(KeyframeTpl<Quaternionf>(0.5f, Quaternionf(0, 1, 0, 0)));
    spinner.curve.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(0, 0, 0, 1)));
    spin.GetRotationCurves().push_back(spinner);
    AnimationEvent onSpin;
    onSpin.time = 0.5f;
    onSpin.functionName = "OnSpin";
    onSpin.data = "half";
    onSpin.intParameter = 7;
    spin.GetEvents().push_back(onSpin);
    // "SpinMuscle": Spin's curve in a clip for the animator, its muscle clip built from 0 to 1 s.
    AnimationClip& spinMuscle = *static_cast<AnimationClip*>(Produce(AnimationClip::GetClassIDStatic()));
    spinMuscle.SetName("SpinMuscle");
    spinMuscle.SetSampleRate(30);
    spinMuscle.GetRotationCurves().push_back(spinner);
    {
        KinetraClipBuilder builder;
        AddRotationCurveToClipBuilder(spinMuscle.GetRotationCurves()[0].curve, "Spinner", builder);
        AnimationClipSettings settings;
        settings.m_StartTime = 0;
        settings.m_StopTime = 1;
        kinetra::animation::ClipMuscleConstant* muscle =
            PrepareClipBuilder(builder) ? BuildMuscleClip(builder, settings, false, spinMuscle.GetBindingConstant(),
                                                          spinMuscle.GetClipAllocator())
                                        : nullptr;
        if (muscle == nullptr)
            return Fail("the muscle clip of SpinMuscle could not be built");
        BlobWrite::container blob(kMemTempAlloc);
        BlobWrite(blob, 0, BuildTargetSelection::kNoTargetPlatform).Transfer(*muscle, "Base");
        spinMuscle.SetRuntimeAsset(muscle, (UInt32)blob.size());
    }
    sharedAssets.Add(spinMuscle);
    sharedAssets.Add(spin);
    AudioClip* beep = MakeBeep(folder);
    if (beep == nullptr)
        return Fail("the clip Beep could not be made");
    sharedAssets.Add(*beep);
    // "Sample Mixer": "Master" and its child "Music" at 0 dB, the one snapshot "Snapshot", and
    // "MusicVolume" exposed on Music's volume; the speaker plays into Music.
    AudioMixer& mixer = *static_cast<AudioMixer*>(Produce(AudioMixer::GetClassIDStatic()));
    mixer.SetName("Sample Mixer");
    mixer.AdoptConstant(mixertest::MakeConstant(mixer.GetAllocator(), {{"Snapshot", {0.0f, 1.0f, 0.0f, 1.0f}}}));
    AudioMixerGroup* mixerGroups[2];
    for (int g = 0; g < 2; ++g)
    {
        AudioMixerGroup& group = *static_cast<AudioMixerGroup*>(Produce(AudioMixerGroup::GetClassIDStatic()));
        group.SetName(g == 0 ? "Master" : "Music");
        group.m_AudioMixer = PPtr<AudioMixer>(&mixer);
        group.m_GroupID = mixer.GetConstant()->groupGUIDs[g];
        mixerGroups[g] = &group;
    }
    mixerGroups[0]->m_Children.push_back(PPtr<AudioMixerGroup>(mixerGroups[1]));
    AudioMixerSnapshot& mixerSnapshot = *static_cast<AudioMixerSnapshot*>(Produce(AudioMixerSnapshot::GetClassIDStatic()));
    mixerSnapshot.SetName("Snapshot");
    mixerSnapshot.m_AudioMixer = PPtr<AudioMixer>(&mixer);
    mixerSnapshot.m_SnapshotID = mixer.GetConstant()->snapshotGUIDs[0];
    mixer.m_MasterGroup = PPtr<AudioMixerGroup>(mixerGroups[0]);
    mixer.m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(&mixerSnapshot));
    mixer.m_StartSnapshot = mixer.m_Snapshots[0];
    for (Object* part : {static_cast<Object*>(&mixer), static_cast<Object*>(mixerGroups[0]),
                         static_cast<Object*>(mixerGroups[1]), static_cast<Object*>(&mixerSnapshot)})
        sharedAssets.Add(*part);
    // "Mannequin": a humanoid built from a T-pose of the 15 required bones and Chest, the right side
    // at +x; the hierarchy it was built from is not kept.
    Avatar& mannequin = *static_cast<Avatar*>(Produce(Avatar::GetClassIDStatic()));
    mannequin.SetName("Mannequin");
    {
        struct Bone
        {
            const char* name;
            int parent; // index into this table, -1 for the root
            Vector3f global;
        };
        const Bone bones[] = {
            {"Mannequin", -1, Vector3f(0, 0, 0)},          {"Hips", 0, Vector3f(0, 1, 0)},
            {"Spine", 1, Vector3f(0, 1.1f, 0)},            {"Chest", 2, Vector3f(0, 1.3f, 0)},
            {"Head", 3, Vector3f(0, 1.6f, 0)},             {"LeftUpperLeg", 1, Vector3f(-0.1f, 1, 0)},
            {"LeftLowerLeg", 5, Vector3f(-0.1f, 0.55f, 0)}, {"LeftFoot", 6, Vector3f(-0.1f, 0.1f, 0)},
            {"RightUpperLeg", 1, Vector3f(0.1f, 1, 0)},    {"RightLowerLeg", 8, Vector3f(0.1f, 0.55f, 0)},
            {"RightFoot", 9, Vector3f(0.1f, 0.1f, 0)},     {"LeftUpperArm", 3, Vector3f(-0.2f, 1.4f, 0)},
            {"LeftLowerArm", 11, Vector3f(-0.5f, 1.4f, 0)}, {"LeftHand", 12, Vector3f(-0.8f, 1.4f, 0)},
            {"RightUpperArm", 3, Vector3f(0.2f, 1.4f, 0)}, {"RightLowerArm", 14, Vector3f(0.5f, 1.4f, 0)},
            {"RightHand", 15, Vector3f(0.8f, 1.4f, 0)},
        };
        std::vector<Transform*> made;
        HumanDescription description;
        for (const Bone& bone : bones)
        {
            Transform& t = *CreateGameObject(bone.name, "Transform", nullptr).QueryComponentTransform();
            const Vector3f local = bone.parent < 0 ? bone.global : bone.global - bones[bone.parent].global;
            if (bone.parent >= 0)
                t.SetParent(made[(size_t)bone.parent], kParentKeepLocalValues);
            t.SetLocalPosition(local);
            made.push_back(&t);
            description.m_Skeleton.push_back(SkeletonBone());
            description.m_Skeleton.back().m_Name = bone.name;
            description.m_Skeleton.back().m_Position = local;
            if (bone.parent < 0)
                continue;
            description.m_Human.push_back(HumanBone(bone.name));
            description.m_Human.back().m_BoneName = bone.name;
        }
        AvatarBuilder::Options options;
        options.avatarType = kHumanoid;
        options.useSkeletonNames = true;
        const std::string error = AvatarBuilder::BuildAvatar(mannequin, made[0]->GetGameObject(), description, options);
        DestroyObjectHighLevel(&made[0]->GetGameObject());
        if (!error.empty())
            return Fail(error.c_str());
    }
    sharedAssets.Add(mannequin);
    // "Rig": a generic avatar of the root, "Spinner" and "Spinner/Tip", root motion on "Spinner";
    // its nodes are named by the hashes of their paths.
    Avatar& rig = *static_cast<Avatar*>(Produce(Avatar::GetClassIDStatic()));
    rig.SetName("Rig");
    {
        namespace skeleton = kinetra::skeleton;
        kinetra::memory::ChainedAllocator scratch(4096);
        const char* const paths[] = {"", "Spinner", "Spinner/Tip"};
        Avatar::TOSMap tos;
        skeleton::Skeleton* nodes = skeleton::CreateSkeleton(3, 0, scratch);
        for (UInt32 i = 0; i < 3; ++i)
        {
            nodes->m_Node[i].m_ParentId = (SInt32)i - 1;
            nodes->m_ID[i] = kinetra::crc32(paths[i], strlen(paths[i]));
            tos[nodes->m_ID[i]] = paths[i];
        }
        skeleton::Skeleton* chain = skeleton::CreateSkeleton(2, 0, scratch);
        chain->m_Node[1].m_ParentId = 0;
        chain->m_ID[0] = nodes->m_ID[0];
        chain->m_ID[1] = nodes->m_ID[1];
        kinetra::animation::AvatarConstant* constant = kinetra::animation::CreateAvatarConstant(
            nodes, skeleton::CreateSkeletonPose(nodes, scratch), skeleton::CreateSkeletonPose(nodes, scratch), nullptr,
            chain, 1, math::xform(), scratch);
        if (constant == nullptr)
            return Fail("the rig could not be built");
        rig.SetAsset(constant, tos);
    }
    sharedAssets.Add(rig);
    // "Slide Controller": the layer "Base Layer" with the one state "Slide" playing clip slot 0,
    // no transitions, no parameters. The slot stays empty until the clip "Slide" is made.
    AnimatorController& slide = *static_cast<AnimatorController*>(Produce(AnimatorController::GetClassIDStatic()));
    slide.SetName("Slide Controller");
    {
        namespace sm = kinetra::statemachine;
        kinetra::memory::ChainedAllocator& blob = slide.GetAllocator();
        const char* const names[] = {"Base Layer", "Slide", "Base Layer.Slide"};
        UInt32 ids[3];
        for (int i = 0; i < 3; ++i)
        {
            ids[i] = kinetra::crc32(names[i], strlen(names[i]));
            slide.GetTOS()[ids[i]] = names[i];
        }
        kinetra::animation::BlendTreeConstant* trees[] = {kinetra::animation::CreateBlendTreeConstant(0u, blob)};
        sm::StateConstant* states[] = {sm::CreateStateConstant(nullptr, 0, 1, true, true, false, 0, trees, 1, ids[1],
                                                               ids[2], ids[2], 0, false, blob)};
        sm::StateMachineConstant* machines[] = {
            sm::CreateStateMachineConstant(states, 1, 0, nullptr, 0, nullptr, 0, 1, blob)};
        kinetra::animation::LayerConstant* layers[] = {kinetra::animation::CreateLayerConstant(0, 0, blob)};
        layers[0]->m_Binding = ids[0];
        layers[0]->m_DefaultWeight = 1;
        kinetra::ValueArrayConstant* values = kinetra::CreateValueArrayConstant(kinetra::kFloatType, 0, blob);
        kinetra::animation::ControllerConstant* constant = kinetra::animation::CreateControllerConstant(
            1, layers, 1, machines, values, kinetra::CreateValueArray(values, blob), blob);
        if (constant == nullptr)
            return Fail("the slide controller could not be built");
        slide.SetAsset(constant, 4096);
        slide.GetAnimationClipsForWrite().push_back(PPtr<AnimationClip>());
    }
    sharedAssets.Add(slide);

    // Level 0's stage: the crate at the origin, the camera three units in front of it.
    Orvex::GameObject& stage = CreateGameObject("Stage", "Transform", nullptr);
    Orvex::GameObject& crate = CreateGameObject("Crate", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    Orvex::GameObject& mainCamera = CreateGameObject("Main Camera", "Transform", "Camera", nullptr);
    Transform& stageTransform = static_cast<Transform&>(stage.GetComponentAtIndex(0));
    static_cast<Transform&>(crate.GetComponentAtIndex(0)).SetParent(&stageTransform);
    // Turned 45 degrees about y: the camera sees two faces, one towards the sun and one away.
    static_cast<Transform&>(crate.GetComponentAtIndex(0))
        .SetLocalRotation(Quaternionf(0.0f, 0.38268343f, 0.0f, 0.9238795f));
    // Scripts find it as the main camera.
    mainCamera.SetTag(kMainCameraTag);
    Transform& cameraTransform = static_cast<Transform&>(mainCamera.GetComponentAtIndex(0));
    cameraTransform.SetParent(&stageTransform);
    cameraTransform.SetLocalPosition(Vector3f(0.0f, 0.0f, -3.0f));
    // "Speaker": "Beep" once on awake, 4 units to the camera's right, at a quarter by the
    // logarithmic rolloff from 1 unit, all 3D (pan level 1), no spread, no Doppler.
    Orvex::GameObject& speaker = CreateGameObject("Speaker", "Transform", "AudioSource", nullptr);
    Transform& speakerTransform = static_cast<Transform&>(speaker.GetComponentAtIndex(0));
    speakerTransform.SetParent(&stageTransform);
    speakerTransform.SetLocalPosition(Vector3f(4.0f, 0.0f, -3.0f));
    AudioSource& speakerSource = static_cast<AudioSource&>(speaker.GetComponentAtIndex(1));
    speakerSource.Reset();
    speakerSource.SetAudioClip(beep);
    speakerSource.SetOutputAudioMixerGroup(PPtr<Object>(mixerGroups[1]));
    speakerSource.SetPlayOnAwake(true);
    AudioParameters& speakerSound = speakerSource.GetParameters();
    speakerSound.rolloffMode = 0;
    speakerSound.minDistance = 1.0f;
    speakerSound.maxDistance = 500.0f;
    speakerSound.dopplerLevel = 0.0f;
    speakerSound.panLevelCustomCurve.RemoveKeys(speakerSound.panLevelCustomCurve.begin(),
                                               speakerSound.panLevelCustomCurve.end());
    speakerSound.panLevelCustomCurve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    // "Cave": a preset-7 reverb zone far ahead; the listener never comes near, the mix stays dry.
    Orvex::GameObject& cave = CreateGameObject("Cave", "Transform", "AudioReverbZone", nullptr);
    Transform& caveTransform = static_cast<Transform&>(cave.GetComponentAtIndex(0));
    caveTransform.SetParent(&stageTransform);
    caveTransform.SetLocalPosition(Vector3f(0.0f, 0.0f, 50.0f));
    AudioReverbZone& caveZone = static_cast<AudioReverbZone&>(cave.GetComponentAtIndex(1));
    caveZone.Reset();
    caveZone.SetReverbPreset(7);
    caveZone.SetMinDistance(1.0f);
    caveZone.SetMaxDistance(2.0f);
    static_cast<MeshFilter&>(crate.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(crateMesh));
    static_cast<MeshRenderer&>(crate.GetComponentAtIndex(2)).SetMaterialCount(1);
    static_cast<MeshRenderer&>(crate.GetComponentAtIndex(2))
        .SetMaterial(PPtr<Orvex::Material>(&crateMaterial), 0);
    // "Floor": a flat slab of the crate's mesh whose top touches the crate's bottom, on layer 8.
    Orvex::GameObject& floor = CreateGameObject("Floor", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    Transform& floorTransform = static_cast<Transform&>(floor.GetComponentAtIndex(0));
    floorTransform.SetParent(&stageTransform);
    floorTransform.SetLocalPosition(Vector3f(0.0f, -0.51f, 0.0f));
    floorTransform.SetLocalScale(Vector3f(8.0f, 0.02f, 8.0f));
    floor.SetLayer(8);
    static_cast<MeshFilter&>(floor.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(crateMesh));
    static_cast<MeshRenderer&>(floor.GetComponentAtIndex(2)).SetMaterialCount(1);
    static_cast<MeshRenderer&>(floor.GetComponentAtIndex(2)).SetMaterial(PPtr<Orvex::Material>(&floorMaterial), 0);
    // Behind the main camera and outside the inset's view: never seen.
    Orvex::GameObject& hiddenCrate =
        CreateGameObject("Hidden Crate", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    Transform& hiddenTransform = static_cast<Transform&>(hiddenCrate.GetComponentAtIndex(0));
    hiddenTransform.SetParent(&stageTransform);
    hiddenTransform.SetLocalPosition(Vector3f(0.0f, 0.0f, -6.0f));
    static_cast<MeshFilter&>(hiddenCrate.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(crateMesh));
    static_cast<MeshRenderer&>(hiddenCrate.GetComponentAtIndex(2)).SetMaterialCount(1);
    // Its shadow would fall into the deep part of the inset's view, which would make it a seen
    // caster; it casts none, so it stays unseen.
    static_cast<MeshRenderer&>(hiddenCrate.GetComponentAtIndex(2)).m_CastShadows = 0;
    static_cast<MeshRenderer&>(hiddenCrate.GetComponentAtIndex(2))
        .SetMaterial(PPtr<Orvex::Material>(&crateMaterial), 0);
    // A thin pane to the left of the crate and nearer the camera, drawn in the transparent list.
    Orvex::GameObject& glass = CreateGameObject("Glass", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    Transform& glassTransform = static_cast<Transform&>(glass.GetComponentAtIndex(0));
    glassTransform.SetParent(&stageTransform);
    glassTransform.SetLocalPosition(Vector3f(-1.2f, 0.3f, -1.0f));
    glassTransform.SetLocalScale(Vector3f(0.6f, 0.6f, 0.02f));
    static_cast<MeshFilter&>(glass.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(crateMesh));
    static_cast<MeshRenderer&>(glass.GetComponentAtIndex(2)).SetMaterialCount(1);
    static_cast<MeshRenderer&>(glass.GetComponentAtIndex(2)).SetMaterial(PPtr<Orvex::Material>(&glassMaterial), 0);
    // "Deferred Mark": a thin green slab above the crate's right that only deferred cameras draw.
    Shader& markShader = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    markShader.SetScriptDontDirty(kSampleMarkShader);
    sharedAssets.Add(markShader);
    Orvex::Material& markMaterial = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    markMaterial.SetName("Sample Mark");
    markMaterial.SetShaderPPtr(PPtr<Shader>(&markShader));
    sharedAssets.Add(markMaterial);
    Orvex::GameObject& mark = CreateGameObject("Deferred Mark", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    Transform& markTransform = static_cast<Transform&>(mark.GetComponentAtIndex(0));
    markTransform.SetParent(&stageTransform);
    markTransform.SetLocalPosition(Vector3f(0.8f, 1.2f, 0.0f));
    markTransform.SetLocalScale(Vector3f(0.4f, 0.4f, 0.02f));
    static_cast<MeshFilter&>(mark.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(crateMesh));
    static_cast<MeshRenderer&>(mark.GetComponentAtIndex(2)).SetMaterialCount(1);
    static_cast<MeshRenderer&>(mark.GetComponentAtIndex(2)).SetMaterial(PPtr<Orvex::Material>(&markMaterial), 0);
    // "Projector": above the floor before the crate's right, looking down as the inset does,
    // orthographic over half a unit.
    Shader& projectorShader = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    projectorShader.SetScriptDontDirty(kSampleProjectorShader);
    sharedAssets.Add(projectorShader);
    Orvex::Material& projectorMaterial =
        *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    projectorMaterial.SetName("Sample Projector");
    projectorMaterial.SetShaderPPtr(PPtr<Shader>(&projectorShader));
    sharedAssets.Add(projectorMaterial);
    Orvex::GameObject& projectorObject = CreateGameObject("Projector", "Transform", "Projector", nullptr);
    Transform& projectorTransform = static_cast<Transform&>(projectorObject.GetComponentAtIndex(0));
    projectorTransform.SetParent(&stageTransform);
    projectorTransform.SetLocalPosition(Vector3f(1.0f, 1.0f, -1.5f));
    projectorTransform.SetLocalRotation(Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f));
    Projector& projector = static_cast<Projector&>(projectorObject.GetComponentAtIndex(1));
    projector.Reset();
    projector.SetOrthographic(true);
    projector.SetOrthographicSize(0.25f);
    projector.SetMaterial(&projectorMaterial);
    for (Orvex::GameObject* seenObject : {&crate, &hiddenCrate})
    {
        VudiDoverezor& seen = *static_cast<VudiDoverezor*>(Produce(VudiDoverezor::GetClassIDStatic()));
        Orvex::GameObject::AddComponentInternal(*seenObject, seen);
        seen.SetScript(PPtr<MonoScript>(seenScript));
        if (seen.GetInstance() == nullptr)
            return Fail("the Seen script could not be attached");
    }
    {
        VudiDoverezor& invert = *static_cast<VudiDoverezor*>(Produce(VudiDoverezor::GetClassIDStatic()));
        Orvex::GameObject::AddComponentInternal(mainCamera, invert);
        invert.SetScript(PPtr<MonoScript>(invertScript));
        if (invert.GetInstance() == nullptr ||
            !SetField(invert.GetInstance(), "material", Scripting::ScriptingWrapperFor(&invertMaterial)))
            return Fail("the Invert script could not be attached");
        // The ear, and a script filter it puts on the mix.
        VudiDoverezor& tap = *static_cast<VudiDoverezor*>(Produce(VudiDoverezor::GetClassIDStatic()));
        Orvex::GameObject::AddComponentInternal(mainCamera, tap);
        tap.SetScript(PPtr<MonoScript>(audioTapScript));
        Object* listener = Produce(AudioListener::GetClassIDStatic());
        if (tap.GetInstance() == nullptr || listener == nullptr)
            return Fail("the camera's audio listener or its AudioTap could not be attached");
        Orvex::GameObject::AddComponentInternal(mainCamera, *static_cast<AudioListener*>(listener));
    }
    Camera& view = static_cast<Camera&>(mainCamera.GetComponentAtIndex(1));
    view.SetFov(60.0f);
    view.SetClearFlags(Camera::kSolidColor);
    view.SetBackgroundColor(ColorRGBAf(0.2f, 0.4f, 0.6f, 1.0f));
    view.SetRenderingPath(3);
    // The inset: three units above the crate looking down (up +z), after the main camera, into
    // the upper right quarter of the window cleared yellow; layer 8 stays out of it.
    Orvex::GameObject& insetCamera = CreateGameObject("Inset Camera", "Transform", "Camera", nullptr);
    Transform& insetTransform = static_cast<Transform&>(insetCamera.GetComponentAtIndex(0));
    insetTransform.SetParent(&stageTransform);
    insetTransform.SetLocalPosition(Vector3f(0.0f, 3.0f, 0.0f));
    insetTransform.SetLocalRotation(Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f));
    Camera& inset = static_cast<Camera&>(insetCamera.GetComponentAtIndex(1));
    inset.SetDepth(1.0f);
    inset.SetNormalizedViewportRect(Rectf(0.75f, 0.75f, 0.25f, 0.25f));
    inset.SetClearFlags(Camera::kSolidColor);
    inset.SetBackgroundColor(ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f));
    inset.SetCullingMask(0xFFFFFEFFu);
    inset.SetRenderingPath(0);
    // The sky camera: at the main camera's place, after it, clearing to its own skybox; it sees no
    // renderer, so none's visibility changes. The probe turns it on for frames 4 and 5.
    Shader& skyShader = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    skyShader.SetScriptDontDirty(kSampleSkySixShader);
    sharedAssets.Add(skyShader);
    Orvex::Material& skyMaterial = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    skyMaterial.SetName("Sample Sky Six");
    skyMaterial.SetShader(&skyShader);
    sharedAssets.Add(skyMaterial);
    Orvex::GameObject& skyCamera = CreateGameObject("Sky Camera", "Transform", "Camera", "Skybox", nullptr);
    Transform& skyTransform = static_cast<Transform&>(skyCamera.GetComponentAtIndex(0));
    skyTransform.SetParent(&stageTransform);
    skyTransform.SetLocalPosition(Vector3f(0.0f, 0.0f, -3.0f));
    Camera& sky = static_cast<Camera&>(skyCamera.GetComponentAtIndex(1));
    sky.SetDepth(1.0f);
    sky.SetClearFlags(Camera::kSkybox);
    sky.SetCullingMask(0u);
    sky.SetEnabled(false);
    static_cast<Skybox&>(skyCamera.GetComponentAtIndex(2)).SetMaterial(&skyMaterial);
    // "Sun": a white directional light at half intensity shining along (0.6, -0.8, 0), casting hard
    // shadows at full strength.
    Orvex::GameObject& sun = CreateGameObject("Sun", "Transform", "Light", nullptr);
    Transform& sunTransform = static_cast<Transform&>(sun.GetComponentAtIndex(0));
    sunTransform.SetParent(&stageTransform);
    sunTransform.SetLocalRotation(Quaternionf(0.5656854f, 0.42426407f, 0.0f, 0.70710677f));
    Light& sunLight = static_cast<Light&>(sun.GetComponentAtIndex(1));
    sunLight.Reset();
    sunLight.SetType(kLightDirectional);
    sunLight.SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    sunLight.SetIntensity(0.5f);
    sunLight.SetShadows(1);
    sunLight.GetShadowSettingsForEditing().m_Strength = 1.0f;
    // "Reflection": a realtime cube probe of 64 pixels at the origin, which the probe script renders.
    Orvex::GameObject& reflection = CreateGameObject("Reflection", "Transform", "ReflectionProbe", nullptr);
    static_cast<Transform&>(reflection.GetComponentAtIndex(0)).SetParent(&stageTransform);
    ReflectionProbe& reflectionProbe = static_cast<ReflectionProbe&>(reflection.GetComponentAtIndex(1));
    reflectionProbe.Reset();
    reflectionProbe.m_Mode = ReflectionProbe::kModeRealtime;
    reflectionProbe.m_Resolution = 64;
    // The main camera shows flares; "Flare Source" up and to the left of the crate holds one lens
    // flare of "Sample Flare" that reaches full visibility in one frame.
    if (AddComponent(mainCamera, "FlareLayer", nullptr) == nullptr)
        return Fail("the main camera's flare layer could not be added");
    Texture2D* flareTexture = MakeFlareTexture();
    if (flareTexture == nullptr)
        return Fail("the flare texture could not be made");
    sharedAssets.Add(*flareTexture);
    Flare& sampleFlare = *static_cast<Flare*>(Produce(Flare::GetClassIDStatic()));
    sampleFlare.Reset();
    sampleFlare.SetName("Sample Flare");
    sampleFlare.SetTexture(flareTexture);
    sampleFlare.SetTextureLayout(0);
    sampleFlare.SetUseFog(false);
    Flare::FlareElement& flareElement = sampleFlare.GetElements()[0];
    flareElement.m_Size = 10.0f;
    flareElement.m_Color = ColorRGBAf(0.0f, 0.0f, 0.4f, 1.0f);
    flareElement.m_Rotate = false;
    flareElement.m_Zoom = false;
    sharedAssets.Add(sampleFlare);
    Orvex::GameObject& flareSource = CreateGameObject("Flare Source", "Transform", "LensFlare", nullptr);
    Transform& flareTransform = static_cast<Transform&>(flareSource.GetComponentAtIndex(0));
    flareTransform.SetParent(&stageTransform);
    flareTransform.SetLocalPosition(Vector3f(-1.0f, 1.2f, 0.0f));
    LensFlare& lensFlare = static_cast<LensFlare&>(flareSource.GetComponentAtIndex(1));
    lensFlare.Reset();
    lensFlare.SetFlare(&sampleFlare);
    lensFlare.SetFadeSpeed(1000000.0f);
    // "Sparks" right of the crate, its z axis along world +x: one burst of ten green particles at the
    // start of a single one-second cycle, from the emitter's origin (no shape), drawn as billboards.
    Orvex::GameObject& sparks = CreateGameObject("Sparks", "Transform", "ParticleSystem", nullptr);
    Transform& sparksTransform = static_cast<Transform&>(sparks.GetComponentAtIndex(0));
    sparksTransform.SetParent(&stageTransform);
    sparksTransform.SetLocalPosition(Vector3f(1.0f, 0.4f, 0.0f));
    sparksTransform.SetLocalRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    ParticleSystem& sparkSystem = *sparks.QueryComponent<ParticleSystem>();
    sparkSystem.SetPlayOnAwake(false);
    sparkSystem.SetLoop(false);
    sparkSystem.GetReadOnlyState().lengthInSec = 1.0f;
    sparkSystem.SetRandomSeed(7);
    sparkSystem.SetStartLifeTime(5.0f);
    sparkSystem.SetStartSpeed(0.4f);
    sparkSystem.SetStartSize(0.2f);
    sparkSystem.SetStartRotation(0.0f);
    sparkSystem.SetStartColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f));
    sparkSystem.SetGravityModifier(0.0f);
    // Simulated in world space: scripts read the particles where they are drawn.
    sparkSystem.SetSimulationSpace(kSimWorld);
    sparkSystem.SetMaxNumParticles(100);
    sparkSystem.SetEmissionRate(0.0f);
    ParticleSystemEmissionData& sparkBursts = sparkSystem.GetEmissionModule().GetEmissionDataRef();
    sparkBursts.burstCount = 1;
    // "Procedural Tile": a thin slab left of the crate on the floor's layer showing "Tile_Diffuse",
    // which "Sample Procedural" generates at load from "Sample Package"'s graph "Blend": red
    // and blue blended by "factor" 0.25, 64 x 64.
    Orvex::GameObject* proceduralTile = AddSampleProceduralTile(sharedAssets, *crateMesh, stageTransform);
    if (proceduralTile == nullptr)
        return false;
    sparkBursts.burstTime[0] = 0.0f;
    sparkBursts.burstParticleCount[0] = 10;
    sparkSystem.GetShapeModule().SetEnabled(false);
    if (sparkSystem.GetRenderer() == nullptr)
        return Fail("the sparks' renderer could not be added");
    Shader& particleShader = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    particleShader.SetScriptDontDirty(kSampleParticleShader);
    sharedAssets.Add(particleShader);
    Orvex::Material& particleMaterial =
        *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    particleMaterial.SetName("Sample Particle");
    particleMaterial.SetShaderPPtr(PPtr<Shader>(&particleShader));
    sharedAssets.Add(particleMaterial);
    sparkSystem.GetRenderer()->SetMaterialCount(1);
    sparkSystem.GetRenderer()->SetMaterial(PPtr<Orvex::Material>(&particleMaterial), 0);
    // "Crate2D": a flat blue slab of the crate's mesh on the 2D stage's layer 16, a 2D rigid body
    // that falls from (-1, 0.2).
    Shader& flatShader = *static_cast<Shader*>(Produce(Shader::GetClassIDStatic()));
    flatShader.SetScriptDontDirty(kSampleFlatShader);
    sharedAssets.Add(flatShader);
    Orvex::Material& flatMaterial = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    flatMaterial.SetName("Sample Flat Blue");
    flatMaterial.SetShaderPPtr(PPtr<Shader>(&flatShader));
    Glintwork::FastPropertyName flatColor;
    flatColor.Init("_Color");
    flatMaterial.GetWritableSavedProperties().m_Colors[flatColor] = ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f);
    sharedAssets.Add(flatMaterial);
    Orvex::GameObject& crate2D = CreateGameObject("Crate2D", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    static_cast<MeshFilter&>(crate2D.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(crateMesh));
    static_cast<MeshRenderer&>(crate2D.GetComponentAtIndex(2)).SetMaterialCount(1);
    static_cast<MeshRenderer&>(crate2D.GetComponentAtIndex(2)).SetMaterial(PPtr<Orvex::Material>(&flatMaterial), 0);
    crate2D.SetLayer(16);
    Transform& crate2DTransform = *crate2D.QueryComponentTransform();
    crate2DTransform.SetParent(&stageTransform);
    crate2DTransform.SetLocalPosition(Vector3f(-1.0f, 0.2f, -1.0f));
    crate2DTransform.SetLocalScale(Vector3f(0.2f, 0.2f, 0.01f));
    Rigidbody2D& body2D = *static_cast<Rigidbody2D*>(Produce(Rigidbody2D::GetClassIDStatic()));
    body2D.Reset();
    Orvex::GameObject::AddComponentInternal(crate2D, body2D);
    // "Ground2D": a white slab below the 2D crate, a 2D box without a rigid body; the crate's own
    // box lands on it and its "Contact2D" script says so. The disabled "Physics2D Camera" at the
    // main camera's place sees layer 16 alone; the probe renders it once the crate sleeps.
    Orvex::Material& whiteMaterial = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    whiteMaterial.SetName("Sample Flat White");
    whiteMaterial.SetShaderPPtr(PPtr<Shader>(&flatShader));
    whiteMaterial.GetWritableSavedProperties().m_Colors[flatColor] = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    sharedAssets.Add(whiteMaterial);
    Orvex::GameObject& ground2D = CreateGameObject("Ground2D", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    static_cast<MeshFilter&>(ground2D.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(crateMesh));
    static_cast<MeshRenderer&>(ground2D.GetComponentAtIndex(2)).SetMaterialCount(1);
    static_cast<MeshRenderer&>(ground2D.GetComponentAtIndex(2)).SetMaterial(PPtr<Orvex::Material>(&whiteMaterial), 0);
    ground2D.SetLayer(16);
    Transform& ground2DTransform = *ground2D.QueryComponentTransform();
    ground2DTransform.SetParent(&stageTransform);
    ground2DTransform.SetLocalPosition(Vector3f(-1.0f, -0.45f, -1.0f));
    ground2DTransform.SetLocalScale(Vector3f(0.6f, 0.1f, 0.01f));
    for (Orvex::GameObject* boxObject : {&crate2D, &ground2D})
    {
        BoxCollider2D& box = *static_cast<BoxCollider2D*>(Produce(BoxCollider2D::GetClassIDStatic()));
        box.Reset();
        Orvex::GameObject::AddComponentInternal(*boxObject, box);
    }
    MonoScript* contact2DScript = MakeScript("Contact2D");
    if (contact2DScript == nullptr)
        return Fail("the script class Contact2D is not in Assembly-CSharp.dll");
    sharedAssets.Add(*contact2DScript);
    VudiDoverezor& contact2D = *static_cast<VudiDoverezor*>(Produce(VudiDoverezor::GetClassIDStatic()));
    Orvex::GameObject::AddComponentInternal(crate2D, contact2D);
    contact2D.SetScript(PPtr<MonoScript>(contact2DScript));
    // "Platform2D": a yellow one-way platform to the crate's left; "Ball2D" below it, pushed up by a
    // constant force of twice its weight, rises through it.
    Orvex::Material& yellowMaterial = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    yellowMaterial.SetName("Sample Flat Yellow");
    yellowMaterial.SetShaderPPtr(PPtr<Shader>(&flatShader));
    yellowMaterial.GetWritableSavedProperties().m_Colors[flatColor] = ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f);
    sharedAssets.Add(yellowMaterial);
    Orvex::GameObject& platform2D = CreateGameObject("Platform2D", "Transform", "MeshFilter", "MeshRenderer", nullptr);
    static_cast<MeshFilter&>(platform2D.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(crateMesh));
    static_cast<MeshRenderer&>(platform2D.GetComponentAtIndex(2)).SetMaterialCount(1);
    static_cast<MeshRenderer&>(platform2D.GetComponentAtIndex(2)).SetMaterial(PPtr<Orvex::Material>(&yellowMaterial), 0);
    platform2D.SetLayer(16);
    Transform& platform2DTransform = *platform2D.QueryComponentTransform();
    platform2DTransform.SetParent(&stageTransform);
    platform2DTransform.SetLocalPosition(Vector3f(-1.6f, -0.1f, -1.0f));
    platform2DTransform.SetLocalScale(Vector3f(0.5f, 0.06f, 0.01f));
    BoxCollider2D& platformBox = *static_cast<BoxCollider2D*>(Produce(BoxCollider2D::GetClassIDStatic()));
    platformBox.Reset();
    platformBox.SetUsedByEffector(true);
    Orvex::GameObject::AddComponentInternal(platform2D, platformBox);
    PlatformEffector2D& platformEffector =
        *static_cast<PlatformEffector2D*>(Produce(PlatformEffector2D::GetClassIDStatic()));
    platformEffector.Reset();
    Orvex::GameObject::AddComponentInternal(platform2D, platformEffector);
    Orvex::GameObject& ball2D = CreateGameObject("Ball2D", "Transform", nullptr);
    Transform& ball2DTransform = *ball2D.QueryComponentTransform();
    ball2DTransform.SetParent(&stageTransform);
    ball2DTransform.SetLocalPosition(Vector3f(-1.6f, -0.35f, -1.0f));
    Rigidbody2D& ballBody = *static_cast<Rigidbody2D*>(Produce(Rigidbody2D::GetClassIDStatic()));
    ballBody.Reset();
    Orvex::GameObject::AddComponentInternal(ball2D, ballBody);
    CircleCollider2D& ballCircle = *static_cast<CircleCollider2D*>(Produce(CircleCollider2D::GetClassIDStatic()));
    ballCircle.Reset();
    ballCircle.SetRadius(0.05f);
    Orvex::GameObject::AddComponentInternal(ball2D, ballCircle);
    ConstantForce2D& ballForce = *static_cast<ConstantForce2D*>(Produce(ConstantForce2D::GetClassIDStatic()));
    ballForce.Reset();
    ballForce.SetForce(Vector2f(0.0f, 19.62f));
    Orvex::GameObject::AddComponentInternal(ball2D, ballForce);
    Orvex::GameObject& physics2DCamera = CreateGameObject("Physics2D Camera", "Transform", "Camera", nullptr);
    Transform& physics2DCameraTransform = *physics2DCamera.QueryComponentTransform();
    physics2DCameraTransform.SetParent(&stageTransform);
    physics2DCameraTransform.SetLocalPosition(Vector3f(0.0f, 0.0f, -3.0f));
    Camera& physics2DView = *physics2DCamera.QueryComponent<Camera>();
    physics2DView.SetFov(60.0f);
    physics2DView.SetRenderingPath(1);
    physics2DView.SetCullingMask(1u << 16);
    physics2DView.SetClearFlags(Camera::kSolidColor);
    physics2DView.SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    physics2DView.SetEnabled(false);
    // "Slide": x of "Slider" from -0.5 to 0.5 in 1 s for the "Slide Controller". "Mover", far
    // outside every other view, plays it once its disabled Animator (fixed steps) is woken by
    // "AnimShot" on the disabled "Anim Camera" (below), which sees the red "Slider" on layer 11.
    AnimationClip& slideClip = *static_cast<AnimationClip*>(Produce(AnimationClip::GetClassIDStatic()));
    slideClip.SetName("Slide");
    {
        AnimationClip::Vector3Curve slideCurve;
        slideCurve.path = "Slider";
        KeyframeTpl<Vector3f> from(0, Vector3f(-0.5f, 0, 0)), to(1, Vector3f(0.5f, 0, 0));
        from.inSlope = from.outSlope = to.inSlope = to.outSlope = Vector3f(1, 0, 0);
        slideCurve.curve.AddKey(from);
        slideCurve.curve.AddKey(to);
        slideClip.GetPositionCurves().push_back(slideCurve);
        KinetraClipBuilder builder;
        AddPositionCurveToClipBuilder(slideClip.GetPositionCurves()[0].curve, "Slider", builder);
        kinetra::animation::ClipMuscleConstant* muscle =
            PrepareClipBuilder(builder) ? BuildMuscleClip(builder, AnimationClipSettings(), false,
                                                          slideClip.GetBindingConstant(), slideClip.GetClipAllocator())
                                        : nullptr;
        if (muscle == nullptr)
            return Fail("the muscle clip of Slide could not be built");
        BlobWrite::container blob(kMemTempAlloc);
        BlobWrite(blob, 0, BuildTargetSelection::kNoTargetPlatform).Transfer(*muscle, "Base");
        slideClip.SetRuntimeAsset(muscle, (UInt32)blob.size());
    }
    sharedAssets.Add(slideClip);
    slide.GetAnimationClipsForWrite()[0] = PPtr<AnimationClip>(&slideClip);
    Orvex::Material& redMaterial = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    redMaterial.SetName("Sample Flat Red");
    redMaterial.SetShaderPPtr(PPtr<Shader>(&flatShader));
    redMaterial.GetWritableSavedProperties().m_Colors[flatColor] = ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f);
    sharedAssets.Add(redMaterial);
    Orvex::GameObject& mover = CreateGameObject("Mover", "Transform", "Animator", nullptr);
    mover.QueryComponentTransform()->SetParent(&stageTransform);
    mover.QueryComponentTransform()->SetLocalPosition(Vector3f(-2000.0f, 0.5f, 0.0f));
    Animator& moverAnimator = *mover.QueryComponent<Animator>();
    moverAnimator.SetControllerInstanceID(slide.GetInstanceID());
    moverAnimator.SetUpdateMode(Animator::kAnimatePhysics);
    moverAnimator.SetEnabled(false);
    Orvex::GameObject& slider = MakeSampleGISlab("Slider", Vector3f(-0.5f, 0.0f, 0.0f), Vector3f(0.5f, 0.5f, 0.5f),
                                                 *crateMesh, redMaterial);
    slider.SetLayer(11);
    slider.QueryComponentTransform()->SetParent(mover.QueryComponentTransform(), kParentKeepLocalValues);
    Orvex::GameObject* spriteObject = MakeSampleSprite(sharedAssets, stageTransform);
    if (spriteObject == nullptr)
        return Fail("the sample sprite could not be made");
    mainData.Add(MakeRenderSettings());
    for (Orvex::GameObject* gameObject :
         {&stage, &crate, &floor, &hiddenCrate, &glass, &mark, &projectorObject, &mainCamera, &insetCamera,
          &skyCamera, &sun, &reflection, &flareSource, &sparks, &crate2D, &ground2D, &platform2D, &ball2D,
          &physics2DCamera, spriteObject, proceduralTile, &cave, &speaker, &mover, &slider})
    {
        mainData.Add(*gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            mainData.Add(gameObject->GetComponentAtIndex(i));
    }

    const char* const names[] = {"Probe", "Ground", "Light"};
    VudiDoverezor* probeComponent = nullptr;
    Orvex::GameObject* gameObjects[3];
    for (int i = 0; i < 3; ++i)
        gameObjects[i] = &CreateGameObject(names[i], "Transform", nullptr);
    // The light hangs below the ground: the scene has a hierarchy to load.
    static_cast<Transform&>(gameObjects[2]->GetComponentAtIndex(0))
        .SetParent(&static_cast<Transform&>(gameObjects[1]->GetComponentAtIndex(0)));
    // The ground's light probe group, which joins the scene's group list when it loads.
    Orvex::GameObject::AddComponentInternal(*gameObjects[1], *static_cast<Orvex::Component*>(Produce(220)));
    for (Orvex::GameObject* gameObject : gameObjects)
    {
        mainData.Add(*gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            mainData.Add(gameObject->GetComponentAtIndex(i));
        if (gameObject != gameObjects[0])
            continue;
        VudiDoverezor& probe = *static_cast<VudiDoverezor*>(Produce(VudiDoverezor::GetClassIDStatic()));
        probeComponent = &probe;
        Orvex::GameObject::AddComponentInternal(*gameObject, probe);
        // Made without waking, so the script's Awake does not run here.
        probe.SetScript(PPtr<MonoScript>(&script));
        if (probe.GetInstance() == nullptr ||
            !SetProbeFields(probe.GetInstance(), *gameObjects[1], *checker, tintMaterial, glassMaterial, stage, view,
                            inset, sky, reflectionProbe, *crateMesh, crateMaterial) ||
            !SetField(probe.GetInstance(), "sampleFont", Scripting::ScriptingWrapperFor(sampleFont)) ||
            !SetField(probe.GetInstance(), "fontTexture", Scripting::ScriptingWrapperFor(fontTexture)) ||
            !SetField(probe.GetInstance(), "greeting", Scripting::ScriptingWrapperFor(&greeting)) ||
            !SetField(probe.GetInstance(), "treeCard", Scripting::ScriptingWrapperFor(&treeCard)) ||
            !SetField(probe.GetInstance(), "spin", Scripting::ScriptingWrapperFor(&spin)) ||
            !SetField(probe.GetInstance(), "beep", Scripting::ScriptingWrapperFor(beep)) ||
            !SetField(probe.GetInstance(), "mixer", Scripting::ScriptingWrapperFor(&mixer)) ||
            !SetField(probe.GetInstance(), "rig", Scripting::ScriptingWrapperFor(&rig)) ||
            !SetField(probe.GetInstance(), "mannequin", Scripting::ScriptingWrapperFor(&mannequin)) ||
            !SetField(probe.GetInstance(), "spinMuscle", Scripting::ScriptingWrapperFor(&spinMuscle)))
            return Fail("the probe's fields could not be set");
        mainData.Add(probe);
    }

    // A text mesh under "Stage" in the sample font, 32 pixels drawn at 0.005 units each, centred on
    // its position. Its renderer's one slot is left empty for the font's material, its mesh for the
    // text mesh's own: what laying it out here handed the renderer is the player's to make again.
    const auto addTextMesh = [&](const char* name, const Vector3f& position, const char* text,
                                 const ColorRGBA32& color, int layer) {
        Orvex::GameObject& object = CreateGameObject(name, "Transform", "MeshRenderer", nullptr);
        object.SetLayer(layer);
        Transform& transform = static_cast<Transform&>(object.GetComponentAtIndex(0));
        transform.SetParent(&stageTransform);
        transform.SetLocalPosition(position);
        MeshRenderer& renderer = static_cast<MeshRenderer&>(object.GetComponentAtIndex(1));
        renderer.SetMaterialCount(1);
        TextRenderingPrivate::TextMesh* mesh =
            static_cast<TextRenderingPrivate::TextMesh*>(AddComponent(object, "TextMesh", nullptr));
        if (mesh == nullptr)
            return false;
        mesh->SetFont(PPtr<TextRenderingPrivate::Font>(sampleFont));
        mesh->SetText(text);
        mesh->SetCharacterSize(0.05f);
        mesh->SetAnchor(4);
        mesh->SetAlignment(1);
        mesh->SetColor(color);
        renderer.SetSharedMesh(PPtr<Mesh>());
        renderer.SetMaterial(PPtr<Orvex::Material>(), 0);
        mainData.Add(object);
        for (int i = 0; i < object.GetComponentCount(); ++i)
            mainData.Add(object.GetComponentAtIndex(i));
        return true;
    };
    // "Sign": one full block (U+2588), in amber, before the crate's right side; "Title": "Orvex" in
    // white above the crate, on layer 8, which the inset leaves out.
    if (!addTextMesh("Sign", Vector3f(1.2f, -0.3f, -1.0f), "\xE2\x96\x88", ColorRGBA32(255, 204, 0, 255), 0) ||
        !addTextMesh("Title", Vector3f(0.7f, 1.55f, 0.0f), "Orvex", ColorRGBA32(255, 255, 255, 255), 8))
        return Fail("a text mesh could not be added");

    // "HUD": an overlay canvas under the stage whose three elements the probe fills at its start.
    {
        Orvex::GameObject& hud = CreateGameObject("HUD", "RectTransform", "Canvas", nullptr);
        static_cast<Transform&>(hud.GetComponentAtIndex(0)).SetParent(&stageTransform);
        static_cast<UI::Canvas&>(hud.GetComponentAtIndex(1)).SetRenderMode(UI::Canvas::kScreenSpaceOverlay);
        std::vector<Orvex::GameObject*> hudObjects = {&hud};
        for (const char* name : {"Back", "Front", "Side"})
        {
            Orvex::GameObject& element = CreateGameObject(name, "RectTransform", "CanvasRenderer", nullptr);
            static_cast<Transform&>(element.GetComponentAtIndex(0))
                .SetParent(&static_cast<Transform&>(hud.GetComponentAtIndex(0)));
            hudObjects.push_back(&element);
        }
        for (Orvex::GameObject* gameObject : hudObjects)
        {
            mainData.Add(*gameObject);
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                mainData.Add(gameObject->GetComponentAtIndex(i));
        }
    }

    // "Bob": a legacy clip that clamps, moving "Bob" from x 0.5 to -0.5 in a second. Under the stage,
    // far outside every other camera's view, "Bobber" plays it when "AnimShot" says so (its only and
    // default clip, stepped with physics) on its child "Bob", a blue half-size crate on layer 11;
    // the disabled "Anim Camera" sees only that layer and carries the script of "AnimShot".
    {
        AnimationClip& bobClip = *static_cast<AnimationClip*>(Produce(AnimationClip::GetClassIDStatic()));
        bobClip.SetName("Bob");
        bobClip.SetLegacy(true);
        bobClip.SetWrapMode(8);
        AnimationClip::Vector3Curve bobCurve;
        bobCurve.path = "Bob";
        KeyframeTpl<Vector3f> start(0, Vector3f(0.5f, 0.0f, 0.0f)), end(1, Vector3f(-0.5f, 0.0f, 0.0f));
        start.inSlope = start.outSlope = end.inSlope = end.outSlope = Vector3f(-1.0f, 0.0f, 0.0f);
        bobCurve.curve.AddKey(start);
        bobCurve.curve.AddKey(end);
        bobClip.GetPositionCurves().push_back(bobCurve);
        sharedAssets.Add(bobClip);
        Orvex::GameObject& bobber = CreateGameObject("Bobber", "Transform", "Animation", nullptr);
        Transform& bobberTransform = *bobber.QueryComponentTransform();
        bobberTransform.SetParent(&stageTransform);
        bobberTransform.SetLocalPosition(Vector3f(-2000.0f, -0.5f, 0.0f));
        Animation& bobberAnimation = static_cast<Animation&>(bobber.GetComponentAtIndex(1));
        bobberAnimation.SetClip(&bobClip);
        bobberAnimation.SetClips({PPtr<AnimationClip>(&bobClip)});
        bobberAnimation.SetPlayAutomatically(false);
        bobberAnimation.SetAnimatePhysics(true);
        Orvex::GameObject& bob = CreateGameObject("Bob", "Transform", "MeshFilter", "MeshRenderer", nullptr);
        static_cast<MeshFilter&>(bob.GetComponentAtIndex(1)).SetSharedMesh(PPtr<Mesh>(crateMesh));
        static_cast<MeshRenderer&>(bob.GetComponentAtIndex(2)).SetMaterialCount(1);
        static_cast<MeshRenderer&>(bob.GetComponentAtIndex(2)).SetMaterial(PPtr<Orvex::Material>(&flatMaterial), 0);
        bob.SetLayer(11);
        Transform& bobTransform = *bob.QueryComponentTransform();
        bobTransform.SetParent(&bobberTransform);
        bobTransform.SetLocalPosition(Vector3f(0.5f, 0.0f, 0.0f));
        bobTransform.SetLocalScale(Vector3f(0.5f, 0.5f, 0.5f));
        MonoScript* animShotScript = MakeScript("AnimShot");
        if (animShotScript == nullptr)
            return Fail("the script class AnimShot is not in Assembly-CSharp.dll");
        sharedAssets.Add(*animShotScript);
        Orvex::GameObject& animCamera = CreateGameObject("Anim Camera", "Transform", "Camera", nullptr);
        VudiDoverezor& animShot = MakeSampleShotCamera(animCamera, Vector3f(-2000.0f, 0.0f, -5.0f),
                                                       Quaternionf::identity(), 0x800u, *animShotScript);
        static_cast<Camera&>(animCamera.GetComponentAtIndex(1)).SetOrthographicSize(1.0f);
        animCamera.QueryComponentTransform()->SetParent(&stageTransform);
        if (animShot.GetInstance() == nullptr ||
            !SetField(animShot.GetInstance(), "bobber", Scripting::ScriptingWrapperFor(&bobberAnimation)) ||
            !SetField(animShot.GetInstance(), "bob", Scripting::ScriptingWrapperFor(&bobTransform)) ||
            !SetField(animShot.GetInstance(), "mover", Scripting::ScriptingWrapperFor(&moverAnimator)) ||
            !SetField(animShot.GetInstance(), "slider", Scripting::ScriptingWrapperFor(slider.QueryComponentTransform())))
            return Fail("the animation camera's script could not be set up");
        for (Orvex::GameObject* gameObject : {&bobber, &bob, &animCamera})
        {
            mainData.Add(*gameObject);
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
                mainData.Add(gameObject->GetComponentAtIndex(i));
        }
    }

    // The main camera's GUI layer; "Caption": one full block in the sample font, pixel-correct,
    // its upper left at (0.05, 0.95) of the view, in cyan; "Badge": the 2 x 2 magenta "Badge"
    // texture untinted (1 is twice the neutral 0.5), 32 x 32 pixels centred at (0.9, 0.1) in front.
    if (AddComponent(mainCamera, "GUILayer", nullptr) == nullptr)
        return Fail("the main camera's GUI layer could not be added");
    mainData.Add(mainCamera.GetComponentAtIndex(mainCamera.GetComponentCount() - 1));
    Orvex::GameObject& caption = CreateGameObject("Caption", "Transform", "GUIText", nullptr);
    Transform& captionTransform = static_cast<Transform&>(caption.GetComponentAtIndex(0));
    captionTransform.SetParent(&stageTransform);
    captionTransform.SetLocalPosition(Vector3f(0.05f, 0.95f, 0.0f));
    TextRenderingPrivate::GUIText& captionText =
        static_cast<TextRenderingPrivate::GUIText&>(caption.GetComponentAtIndex(1));
    captionText.SetText("\xE2\x96\x88");
    captionText.SetFont(PPtr<TextRenderingPrivate::Font>(sampleFont));
    captionText.SetPixelCorrect(true);
    captionText.SetColor(ColorRGBA32(0, 255, 255, 255));
    Texture2D* badgeTexture = static_cast<Texture2D*>(Produce(Texture2D::GetClassIDStatic()));
    if (badgeTexture == nullptr)
        return Fail("the badge texture could not be made");
    badgeTexture->Reset();
    badgeTexture->SetName("Badge");
    if (!badgeTexture->InitTexture(2, 2, kTexFormatRGBA32, 0, 1, 0))
        return Fail("the badge texture could not be made");
    badgeTexture->GetSettings().m_FilterMode = kTexFilterNearest;
    for (int i = 0; i < 4; ++i)
    {
        UInt8* pixel = badgeTexture->GetRawImageData() + i * 4;
        pixel[0] = 255;
        pixel[1] = 0;
        pixel[2] = 255;
        pixel[3] = 255;
    }
    sharedAssets.Add(*badgeTexture);
    Orvex::GameObject& badge = CreateGameObject("Badge", "Transform", "GUITexture", nullptr);
    Transform& badgeTransform = static_cast<Transform&>(badge.GetComponentAtIndex(0));
    badgeTransform.SetParent(&stageTransform);
    badgeTransform.SetLocalPosition(Vector3f(0.9f, 0.1f, 1.0f));
    badgeTransform.SetLocalScale(Vector3f(0.0f, 0.0f, 1.0f));
    GUITexture& badgeElement = static_cast<GUITexture&>(badge.GetComponentAtIndex(1));
    badgeElement.SetTexture(badgeTexture);
    badgeElement.SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    badgeElement.SetPixelInset(Rectf(-16.0f, -16.0f, 32.0f, 32.0f));
    if (probeComponent == nullptr ||
        !SetField(probeComponent->GetInstance(), "caption", Scripting::ScriptingWrapperFor(&captionText)))
        return Fail("the probe's caption could not be set");
    for (Orvex::GameObject* gameObject : {&caption, &badge})
    {
        mainData.Add(*gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            mainData.Add(gameObject->GetComponentAtIndex(i));
    }

    // Level 1: its own render settings and halo manager, the marker, and "Halo" on layer 8 (which
    // the inset leaves out), green, above the crate.
    Orvex::GameObject& marker = CreateGameObject("Second", "Transform", nullptr);
    secondLevel.Add(MakeRenderSettings());
    Object* haloManager = Produce(HaloManager::GetClassIDStatic());
    if (haloManager == nullptr)
        return Fail("the halo manager could not be made");
    haloManager->Reset();
    secondLevel.Add(*haloManager);
    secondLevel.Add(marker);
    secondLevel.Add(marker.GetComponentAtIndex(0));
    Orvex::GameObject& haloObject = CreateGameObject("Halo", "Transform", "Halo", nullptr);
    haloObject.SetLayer(8);
    static_cast<Transform&>(haloObject.GetComponentAtIndex(0)).SetLocalPosition(Vector3f(0.0f, 1.2f, 0.0f));
    Halo& halo = static_cast<Halo&>(haloObject.GetComponentAtIndex(1));
    halo.Reset();
    halo.SetColor(ColorRGBA32(0, 64, 0, 255));
    halo.SetSize(0.3f);
    secondLevel.Add(haloObject);
    for (int i = 0; i < haloObject.GetComponentCount(); ++i)
        secondLevel.Add(haloObject.GetComponentAtIndex(i));
    MonoScript* shotScript = MakeScript("GIShot");
    if (shotScript == nullptr)
        return Fail("the script class GIShot is not in Assembly-CSharp.dll");
    sharedAssets.Add(*shotScript);
    if (!AddSampleGIStage(secondLevel, sharedAssets, folder, *crateMesh, tint, *shotScript))
        return Fail("level 1's realtime GI stage could not be written");
    MonoScript* physicsShotScript = MakeScript("PhysicsShot");
    if (physicsShotScript == nullptr)
        return Fail("the script class PhysicsShot is not in Assembly-CSharp.dll");
    sharedAssets.Add(*physicsShotScript);
    MonoScript* dropScript = MakeScript("Drop");
    if (dropScript == nullptr)
        return Fail("the script class Drop is not in Assembly-CSharp.dll");
    sharedAssets.Add(*dropScript);
    MonoScript* pushScript = MakeScript("Push");
    if (pushScript == nullptr)
        return Fail("the script class Push is not in Assembly-CSharp.dll");
    sharedAssets.Add(*pushScript);
    if (!AddSamplePhysicsStage(secondLevel, sharedAssets, *crateMesh, tint, *physicsShotScript, *dropScript,
                               *pushScript))
        return Fail("level 1's physics stage could not be written");
    MonoScript* effectsShotScript = MakeScript("EffectsShot");
    if (effectsShotScript == nullptr)
        return Fail("the script class EffectsShot is not in Assembly-CSharp.dll");
    sharedAssets.Add(*effectsShotScript);
    if (!AddSampleEffectsStage(secondLevel, sharedAssets, *crateMesh, *effectsShotScript))
        return Fail("level 1's particle stage could not be written");
    // Level 1's navigation settings load the sample mesh; the disabled "Nav Camera" looks down on
    // it with +z up, sees only the navigation stage's layer 14 and carries the script of "NavShot".
    MonoScript* navShotScript = MakeScript("NavShot");
    if (navShotScript == nullptr)
        return Fail("the script class NavShot is not in Assembly-CSharp.dll");
    sharedAssets.Add(*navShotScript);
    NavMeshSettings& navSettings = *static_cast<NavMeshSettings*>(Produce(NavMeshSettings::GetClassIDStatic()));
    navSettings.SetNavMeshData(static_cast<NavMeshData*>(navMesh));
    secondLevel.Add(navSettings);
    Orvex::GameObject& navCamera = CreateGameObject("Nav Camera", "Transform", "Camera", nullptr);
    VudiDoverezor& navShot = MakeSampleShotCamera(navCamera, Vector3f(204.0f, 10.0f, 4.0f), Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f),
                         0x4000u, *navShotScript);
    static_cast<Camera&>(navCamera.GetComponentAtIndex(1)).SetOrthographicSize(4.0f);
    secondLevel.Add(navCamera);
    for (int i = 0; i < navCamera.GetComponentCount(); ++i)
        secondLevel.Add(navCamera.GetComponentAtIndex(i));
    if (!AddSampleNavStage(secondLevel, sharedAssets, *crateMesh, tint, navShot))
        return Fail("level 1's navigation stage could not be written");
    // "Sample Terrain Data": 33 x 33 samples v(x, z) = 20 x z, 2000 more where x and z are odd, over
    // (32, 3.2766, 32), so a sample stands 0.0001 v high; the disabled "Terrain Camera" (layer 15
    // only, which nothing uses) carries the script of "TerrainShot", which reads it.
    MonoScript* terrainShotScript = MakeScript("TerrainShot");
    if (terrainShotScript == nullptr)
        return Fail("the script class TerrainShot is not in Assembly-CSharp.dll");
    sharedAssets.Add(*terrainShotScript);
    TerrainData& terrainData = *static_cast<TerrainData*>(Produce(TerrainData::GetClassIDStatic()));
    terrainData.SetName("Sample Terrain Data");
    Heightmap& heightmap = terrainData.GetHeightmap();
    heightmap.SetResolution(33);
    heightmap.SetSize(Vector3f(32.0f, 3.2766f, 32.0f));
    std::vector<float> terrainHeights(33 * 33);
    for (int x = 0; x < 33; ++x)
        for (int z = 0; z < 33; ++z)
            terrainHeights[(size_t)z * 33 + x] = (20.0f * x * z + ((x & 1) && (z & 1) ? 2000.0f : 0.0f)) / 32766.0f;
    heightmap.SetHeights(0, 0, 33, 33, terrainHeights.data(), false);
    // Two layers, "Sample Splat A" (200, 100, 50) on local x < 16 m and "Sample Splat B" (40, 160, 80)
    // beyond, 8 x 8 readable textures tiled every 15 m; "SplatAlpha 0" holds their weights, 16 x 16
    // (the format's bytes alpha, red, green, blue); the base map is blended from them when the
    // player wakes the data, 16 x 16.
    SplatDatabase& splats = terrainData.GetSplatDatabase();
    const struct
    {
        const char* name;
        UInt8 rgb[3];
    } splatLayers[2] = {{"Sample Splat A", {200, 100, 50}}, {"Sample Splat B", {40, 160, 80}}};
    for (const auto& layer : splatLayers)
    {
        Texture2D& texture = *static_cast<Texture2D*>(Produce(Texture2D::GetClassIDStatic()));
        texture.Reset();
        texture.SetName(layer.name);
        if (!texture.InitTexture(8, 8, kTexFormatRGBA32, 0, 1, 0))
            return Fail("a terrain layer texture could not be made");
        texture.SetIsReadable(true);
        for (int i = 0; i < 64; ++i)
        {
            UInt8* texel = texture.GetRawImageData() + i * 4;
            texel[0] = layer.rgb[0];
            texel[1] = layer.rgb[1];
            texel[2] = layer.rgb[2];
            texel[3] = 255;
        }
        secondSharedAssets.Add(texture);
        SplatPrototype prototype;
        prototype.texture = PPtr<Texture2D>(&texture);
        splats.m_Splats.push_back(prototype);
    }
    Texture2D& alphamap = *static_cast<Texture2D*>(Produce(Texture2D::GetClassIDStatic()));
    alphamap.Reset();
    alphamap.SetName("SplatAlpha 0");
    if (!alphamap.InitTexture(16, 16, kTexFormatARGB32, 1, 1, 0))
        return Fail("the terrain's alphamap could not be made");
    alphamap.SetIsReadable(true);
    alphamap.GetSettings().m_WrapMode = kTexWrapClamp;
    for (int z = 0; z < 16; ++z)
        for (int x = 0; x < 16; ++x)
        {
            UInt8* texel = alphamap.GetRawImageData() + (z * 16 + x) * 4;
            texel[0] = 0;
            texel[1] = x < 8 ? 255 : 0;
            texel[2] = x < 8 ? 0 : 255;
            texel[3] = 0;
        }
    alphamap.RebuildMipMap();
    secondSharedAssets.Add(alphamap);
    splats.m_AlphaTextures.push_back(PPtr<Texture2D>(&alphamap));
    splats.Init(16, 16);
    // "Sample Detail", a prefab of the readable "Sample Box" with one material, is the one detail
    // layer: vertex-lit mesh, 6 wide and 1 high, magenta, one object at detail sample (2, 13) of 16 x
    // 16 (2 x 2 patches of 8, 2 m a sample). The player builds its instance as it draws.
    Mesh* detailBox = MakeCubeMesh("Sample Box");
    if (detailBox == nullptr)
        return Fail("the detail box could not be made");
    secondSharedAssets.Add(*detailBox);
    Orvex::Material& detailMaterial = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    detailMaterial.SetName("Sample Detail");
    secondSharedAssets.Add(detailMaterial);
    // Inactive, as a prefab stays: it is read, never drawn itself.
    Orvex::GameObject& detailPrefab =
        CreateGameObjectWithHideFlags("Sample Detail", false, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    detailPrefab.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(detailBox));
    detailPrefab.QueryComponent<MeshRenderer>()->SetMaterialCount(1);
    detailPrefab.QueryComponent<MeshRenderer>()->SetMaterial(PPtr<Orvex::Material>(&detailMaterial), 0);
    secondSharedAssets.Add(detailPrefab);
    for (int i = 0; i < detailPrefab.GetComponentCount(); ++i)
        secondSharedAssets.Add(detailPrefab.GetComponentAtIndex(i));
    DetailDatabase& details = terrainData.GetDetailDatabase();
    details.SetDetailResolution(16, 8);
    DetailPrototype detail;
    detail.prototype = PPtr<Orvex::GameObject>(&detailPrefab);
    detail.usePrototypeMesh = 1;
    detail.renderMode = kDetailMeshLit;
    detail.minWidth = detail.maxWidth = 6.0f;
    detail.minHeight = detail.maxHeight = 1.0f;
    detail.healthyColor = detail.dryColor = ColorRGBAf(1.0f, 0.0f, 1.0f, 1.0f);
    details.m_DetailPrototypes.push_back(detail);
    DetailPatch& detailPatch = details.m_Patches[0 + 1 * 2];
    detailPatch.layerIndices.push_back(0);
    detailPatch.numberOfObjects.assign(64, 0);
    detailPatch.numberOfObjects[5 * 8 + 2] = 1;
    // "Sample Tree", a prefab of "Sample Box" whose material "Sample Tree" draws unlit yellow, is the
    // one tree kind (bend 1); one tree of width 3, height 2 and white colours stands on the
    // heightmap at (0.8125, 0.1875), 0.312 m up: a mesh tree for the terrain camera, 32.9 m away.
    Orvex::Material& treeMaterial = *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    treeMaterial.SetName("Sample Tree");
    Shader* treeShader = mapper->FindShader("Orvex/Sample Tree");
    if (treeShader == nullptr)
        return Fail("the sample tree's shader is missing");
    treeMaterial.SetShader(treeShader);
    {
        Glintwork::FastPropertyName colour;
        colour.Init("_Color");
        treeMaterial.GetWritableSavedProperties().m_Colors[colour] = ColorRGBAf(1.0f, 1.0f, 0.0f, 1.0f);
    }
    secondSharedAssets.Add(treeMaterial);
    Orvex::GameObject& treePrefab =
        CreateGameObjectWithHideFlags("Sample Tree", false, 0, "Transform", "MeshFilter", "MeshRenderer", nullptr);
    treePrefab.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(detailBox));
    treePrefab.QueryComponent<MeshRenderer>()->SetMaterialCount(1);
    treePrefab.QueryComponent<MeshRenderer>()->SetMaterial(PPtr<Orvex::Material>(&treeMaterial), 0);
    secondSharedAssets.Add(treePrefab);
    for (int i = 0; i < treePrefab.GetComponentCount(); ++i)
        secondSharedAssets.Add(treePrefab.GetComponentAtIndex(i));
    TreeDatabase& treeDatabase = terrainData.GetTreeDatabase();
    TreePrototype treeKind;
    treeKind.prefab = PPtr<Orvex::GameObject>(&treePrefab);
    treeKind.bendFactor = 1.0f;
    treeDatabase.GetTreePrototypes().push_back(treeKind);
    TreeInstance sampleTree;
    sampleTree.position = Vector3f(0.8125f, 0.0f, 0.1875f);
    sampleTree.widthScale = 3.0f;
    sampleTree.heightScale = 2.0f;
    sampleTree.color = ColorRGBA32(255, 255, 255, 255);
    sampleTree.lightmapColor = ColorRGBA32(255, 255, 255, 255);
    if (!treeDatabase.AddTree(sampleTree))
        return Fail("the sample tree could not be added");
    secondSharedAssets.Add(terrainData);
    // "Terrain" shows it at (300, 0, 300) on layer 15. Joining the scene it finds its shaders by name,
    // here in the game's own registry.
    ScriptMapper* namesBefore = GetScriptMapperPtr();
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
    Orvex::GameObject& terrainObject = CreateGameObject("Terrain", "Transform", "Terrain", nullptr);
    SetManagerPtrInContext(ManagerContext::kScriptMapper, namesBefore);
    terrainObject.SetLayer(15);
    terrainObject.QueryComponentTransform()->SetLocalPosition(Vector3f(300.0f, 0.0f, 300.0f));
    Terrain& terrain = *terrainObject.QueryComponent<Terrain>();
    terrain.SetTerrainData(PPtr<TerrainData>(&terrainData));
    terrain.m_HeightmapPixelError = 0.35f;
    terrain.m_SplatMapDistance = 28.4f;
    terrain.m_CastShadows = false;
    secondLevel.Add(terrainObject);
    for (int i = 0; i < terrainObject.GetComponentCount(); ++i)
        secondLevel.Add(terrainObject.GetComponentAtIndex(i));
    Orvex::GameObject& terrainCamera = CreateGameObject("Terrain Camera", "Transform", "Camera", nullptr);
    // Straight down on the terrain's middle, +z up in the picture, in perspective.
    VudiDoverezor& terrainShot = MakeSampleShotCamera(terrainCamera, Vector3f(316.0f, 30.0f, 316.0f),
                                                      Quaternionf(0.70710677f, 0.0f, 0.0f, 0.70710677f), 0x8000u,
                                                      *terrainShotScript);
    Camera& terrainView = static_cast<Camera&>(terrainCamera.GetComponentAtIndex(1));
    terrainView.SetOrthographic(false);
    terrainView.SetFov(60.0f);
    terrainView.SetNear(0.3f);
    terrainView.SetFar(100.0f);
    if (terrainShot.GetInstance() == nullptr ||
        !SetField(terrainShot.GetInstance(), "data", Scripting::ScriptingWrapperFor(&terrainData)))
        return Fail("the terrain camera's script could not name the sample terrain data");
    secondLevel.Add(terrainCamera);
    for (int i = 0; i < terrainCamera.GetComponentCount(); ++i)
        secondLevel.Add(terrainCamera.GetComponentAtIndex(i));
    // "Sample Wind": a steady directional wind along +x.
    Orvex::GameObject& sampleWind = CreateGameObject("Sample Wind", "Transform", "WindZone", nullptr);
    sampleWind.QueryComponentTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 90.0f * kDeg2Rad, 0.0f)));
    WindZone& wind = *sampleWind.QueryComponent<WindZone>();
    wind.m_WindMain = 0.6f;
    wind.m_WindTurbulence = 0.2f;
    wind.m_WindPulseMagnitude = 0.0f;
    secondLevel.Add(sampleWind);
    for (int i = 0; i < sampleWind.GetComponentCount(); ++i)
        secondLevel.Add(sampleWind.GetComponentAtIndex(i));
    // "Wind Tree": a legacy tree (no wind asset) on the terrain's layer, "Sample Box" 3 wide with its
    // top at 3.5, turned so that its +z is world +x; its material "Sample Wind Force" shows the
    // wind the tree writes before each draw, (0, 0, 0.6, 0.2) in its own axes.
    Orvex::Material& windForceMaterial =
        *static_cast<Orvex::Material*>(Produce(Orvex::Material::GetClassIDStatic()));
    windForceMaterial.SetName("Sample Wind Force");
    Shader* windForceShader = mapper->FindShader("Orvex/Sample Wind Force");
    if (windForceShader == nullptr)
        return Fail("the wind force shader is missing");
    windForceMaterial.SetShader(windForceShader);
    secondSharedAssets.Add(windForceMaterial);
    Orvex::GameObject& windTree =
        CreateGameObject("Wind Tree", "Transform", "MeshFilter", "MeshRenderer", "Tree", nullptr);
    windTree.SetLayer(15);
    Transform& windTreeTransform = *windTree.QueryComponentTransform();
    windTreeTransform.SetLocalPosition(Vector3f(327.0f, 2.0f, 327.0f));
    windTreeTransform.SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 90.0f * kDeg2Rad, 0.0f)));
    windTreeTransform.SetLocalScale(Vector3f(3.0f, 3.0f, 3.0f));
    windTree.QueryComponent<MeshFilter>()->SetSharedMesh(PPtr<Mesh>(detailBox));
    windTree.QueryComponent<MeshRenderer>()->SetMaterialCount(1);
    windTree.QueryComponent<MeshRenderer>()->SetMaterial(PPtr<Orvex::Material>(&windForceMaterial), 0);
    secondLevel.Add(windTree);
    for (int i = 0; i < windTree.GetComponentCount(); ++i)
        secondLevel.Add(windTree.GetComponentAtIndex(i));

    // Level 1's "Net": the multiplayer pair's host or client, by the environment and command line.
    MonoScript* netScript = MakeScript("Net");
    if (netScript == nullptr)
        return Fail("the script class Net is not in Assembly-CSharp.dll");
    sharedAssets.Add(*netScript);
    // "Net" carries the RPC (scene view ID 1, nothing observed, no synchronisation); "Net Cube" the
    // host's transform, sent reliably as deltas (scene view ID 2).
    Orvex::GameObject& net = CreateGameObject("Net", "Transform", "NetworkView", nullptr);
    Orvex::GameObject& netCube = CreateGameObject("Net Cube", "Transform", "NetworkView", nullptr);
    const struct
    {
        Orvex::GameObject* gameObject;
        uint32_t sceneID;
        int synchronization;
    } netViews[] = {{&net, 1, kStateSyncOff}, {&netCube, 2, kStateSyncReliableDelta}};
    for (const auto& entry : netViews)
    {
        NetworkView& view = *entry.gameObject->QueryComponent<NetworkView>();
        NetworkViewID id;
        id.SetSceneID(entry.sceneID);
        view.SetViewID(id);
        view.SetStateSynchronization(entry.synchronization);
        view.SetObserved(entry.sceneID == 2 ? netCube.QueryComponent<Transform>() : nullptr);
    }
    VudiDoverezor& netBehaviour = *static_cast<VudiDoverezor*>(Produce(VudiDoverezor::GetClassIDStatic()));
    Orvex::GameObject::AddComponentInternal(net, netBehaviour);
    netBehaviour.SetScript(PPtr<MonoScript>(netScript));
    if (netBehaviour.GetInstance() == nullptr ||
        !SetField(netBehaviour.GetInstance(), "cube", Scripting::ScriptingWrapperFor(netCube.QueryComponent<Transform>())))
        return Fail("the Net script could not name the Net Cube");
    for (Orvex::GameObject* gameObject : {&net, &netCube})
    {
        secondLevel.Add(*gameObject);
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            secondLevel.Add(gameObject->GetComponentAtIndex(i));
    }

    const SerializedFileBuildOptions options;
    if (!mainData.Write(folder, options) || !sharedAssets.Write(folder, options) ||
        !secondLevel.Write(folder, options) || !secondSharedAssets.Write(folder, options) ||
        !builtins.Write(folder, options))
    {
        fprintf(stderr, "could not write the data files into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
