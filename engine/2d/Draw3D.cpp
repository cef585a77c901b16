// The built-in 3D programs, the drawing camera's view, scene lights and the GL state of 3D draws.
#include "engine/2d/Draw3D.h"

#include "engine/2d/Camera.h"
#include "engine/2d/Light.h"
#include "engine/2d/Scene.h"
#include "engine/base/Log.h"
#include "engine/base/Stage.h"
#include "engine/platform/GLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <cmath>

#include <vector>

namespace tavik2d {
namespace draw3d {

namespace {

// Gives 3D nodes what they need to fill a mesh command: the built-in programs, the view being
// drawn, the scene's lights and the state of the draw. A program is taken from the program cache,
// or built from the shader text here and put there on first use. Lights travel from gatherLights,
// which walks the scene graph, to applyLights, which writes them as uniforms; the names set there
// and in applyTransforms must match those in the shader text. Two things outlive a call: the flags
// of programs that failed to build, and the stack of views that putView and takeBackView keep and
// currentView reads.
const char* const MESH_VERTEX = R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
uniform mat4 u_model;
uniform mat4 u_viewProjection;
uniform mat3 u_normalMatrix;
varying vec3 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;
void main() {
    vec4 world = u_model * vec4(a_position, 1.0);
    v_position = world.xyz;
    v_normal = u_normalMatrix * a_normal;
    v_texCoord = a_texCoord;
    gl_Position = u_viewProjection * world;
}
)";

// Light reaches a point lit by a point or spot light fading with the square of its distance over
// the light's range; a spot light's cone fades from the inner to the outer angle.
const char* const MESH_FRAGMENT = R"(
uniform sampler2D u_texture;
uniform vec4 u_color;
uniform float u_lit;
uniform vec3 u_ambient;
uniform int u_directionalCount;
uniform vec3 u_directionalDirection[4];
uniform vec3 u_directionalColor[4];
uniform int u_pointCount;
uniform vec3 u_pointPosition[4];
uniform vec3 u_pointColor[4];
uniform float u_pointRangeInverse[4];
uniform int u_spotCount;
uniform vec3 u_spotPosition[4];
uniform vec3 u_spotDirection[4];
uniform vec3 u_spotColor[4];
uniform float u_spotRangeInverse[4];
uniform float u_spotInnerCos[4];
uniform float u_spotOuterCos[4];
varying vec3 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;
void main() {
    vec4 base = texture2D(u_texture, v_texCoord) * u_color;
    if (u_lit < 0.5) {
        gl_FragColor = base;
        return;
    }
    vec3 n = normalize(v_normal);
    vec3 light = u_ambient;
    for (int i = 0; i < 4; ++i) {
        if (i < u_directionalCount)
            light += max(dot(n, -u_directionalDirection[i]), 0.0) * u_directionalColor[i];
        if (i < u_pointCount) {
            vec3 toLight = u_pointPosition[i] - v_position;
            float d = length(toLight) * u_pointRangeInverse[i];
            float fade = clamp(1.0 - d * d, 0.0, 1.0);
            light += max(dot(n, normalize(toLight)), 0.0) * fade * u_pointColor[i];
        }
        if (i < u_spotCount) {
            vec3 toLight = u_spotPosition[i] - v_position;
            float d = length(toLight) * u_spotRangeInverse[i];
            float fade = clamp(1.0 - d * d, 0.0, 1.0);
            vec3 l = normalize(toLight);
            float cone = smoothstep(u_spotOuterCos[i], u_spotInnerCos[i], dot(-l, u_spotDirection[i]));
            light += max(dot(n, l), 0.0) * fade * cone * u_spotColor[i];
        }
    }
    gl_FragColor = vec4(base.rgb * light, base.a);
}
)";

// Drawn at the far plane (z = w), facing inwards, turned with the camera but never moved.
const char* const SKYBOX_VERTEX = R"(
attribute vec3 a_position;
uniform mat4 u_viewProjection;
varying vec3 v_direction;
void main() {
    v_direction = a_position;
    vec4 p = u_viewProjection * vec4(a_position, 1.0);
    gl_Position = p.xyww;
}
)";

// A cube lookup depends on the direction alone and not on its length, so the corner position
// interpolated across a face serves without being normalized.
const char* const SKYBOX_FRAGMENT = R"(
uniform samplerCube u_cube;
uniform vec4 u_color;
varying vec3 v_direction;
void main() {
    gl_FragColor = textureCube(u_cube, v_direction) * u_color;
}
)";

// Passes on no world position, unlike the mesh program: the terrain's light comes from one
// direction, so its fragments need only the normal and the texture coordinates.
const char* const TERRAIN_VERTEX = R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_texCoord;
uniform mat4 u_model;
uniform mat4 u_viewProjection;
uniform mat3 u_normalMatrix;
varying vec3 v_normal;
varying vec2 v_texCoord;
void main() {
    v_normal = u_normalMatrix * a_normal;
    v_texCoord = a_texCoord;
    gl_Position = u_viewProjection * (u_model * vec4(a_position, 1.0));
}
)";

// With an alpha map, its red, green, blue and alpha weigh detail maps 0 to 3; without one the
// first detail map covers the terrain. Each detail map repeats its size times across it.
const char* const TERRAIN_FRAGMENT = R"(
uniform sampler2D u_alphaMap;
uniform sampler2D u_detail0;
uniform sampler2D u_detail1;
uniform sampler2D u_detail2;
uniform sampler2D u_detail3;
uniform float u_detailSize[4];
uniform int u_detailCount;
uniform float u_hasAlphaMap;
uniform sampler2D u_lightMap;
uniform float u_hasLightMap;
uniform vec3 u_lightDir;
uniform vec4 u_color;
varying vec3 v_normal;
varying vec2 v_texCoord;
void main() {
    vec4 colour = texture2D(u_detail0, v_texCoord * u_detailSize[0]);
    if (u_hasAlphaMap > 0.5) {
        vec4 weight = texture2D(u_alphaMap, v_texCoord);
        colour = colour * weight.r;
        if (u_detailCount > 1) colour += texture2D(u_detail1, v_texCoord * u_detailSize[1]) * weight.g;
        if (u_detailCount > 2) colour += texture2D(u_detail2, v_texCoord * u_detailSize[2]) * weight.b;
        if (u_detailCount > 3) colour += texture2D(u_detail3, v_texCoord * u_detailSize[3]) * weight.a;
    }
    float light = 0.5 + 0.5 * max(dot(normalize(v_normal), -normalize(u_lightDir)), 0.0);
    if (u_hasLightMap > 0.5) light = texture2D(u_lightMap, v_texCoord).r;
    gl_FragColor = vec4(colour.rgb * light, 1.0) * u_color;
}
)";

// There is no u_model here: the positions go straight to the view-projection, so whoever fills the
// buffer gives them in world space already.
const char* const LINES_VERTEX = R"(
attribute vec3 a_position;
attribute vec4 a_color;
uniform mat4 u_viewProjection;
varying vec4 v_color;
void main() {
    v_color = a_color;
    gl_Position = u_viewProjection * vec4(a_position, 1.0);
}
)";

// The colour is interpolated between the two ends of a line, so ends of different colours give a
// gradient.
const char* const LINES_FRAGMENT = R"(
varying vec4 v_color;
void main() {
    gl_FragColor = v_color;
}
)";

// One built-in program: the name it has in the program cache and its two shader texts.
struct ProgramSource {
    // Used both to look the program up and to store it, so a program already cached under this key
    // is used in place of the text here.
    const char* key;
    const char* vertex;
    const char* fragment;
};

// Indexed by the value of the Program enum, so the rows must stay in the order of its enumerators;
// a new program needs a row at the matching place.
const ProgramSource SOURCES[] = {
    {"3D_Mesh", MESH_VERTEX, MESH_FRAGMENT},
    {"3D_Skybox", SKYBOX_VERTEX, SKYBOX_FRAGMENT},
    {"3D_Terrain", TERRAIN_VERTEX, TERRAIN_FRAGMENT},
    {"3D_Lines", LINES_VERTEX, LINES_FRAGMENT},
};

// A light's colour is what it gives off, not a picture of its own: its parents' displayed colour
// tints the meshes under them, not the light's effect on every mesh it reaches.
Vec3 lightColor(const BaseLight* light) {
    // Reads getColor and not the displayed colour, which is what keeps a parent's tint out of the
    // light.
    const Color3B& c = light->getColor();
    // Brings a 0 to 255 channel to 0 to 1 and applies the intensity in one factor: a channel of
    // 255 at intensity 0.5 gives 0.5. Nothing is clamped, so an intensity of 2 gives 2.
    const float k = light->getIntensity() / 255.f;
    return Vec3(c.r * k, c.g * k, c.b * k);
}

// The matrix is stored by columns, so elements 12 to 14 hold its translation, which is where the
// node's origin lands in the world.
Vec3 worldPosition(const Node* node) {
    const Mat4 world = node->getNodeToWorldTransform();
    return Vec3(world.m[12], world.m[13], world.m[14]);
}

// Goes depth first: a child is looked at before what lies below it, and the starting node itself
// is not tested. That order decides which lights get the MAX_LIGHTS places of a kind; later ones
// of that kind are dropped, while ambient lights simply add up.
void collectLights(const Node* node, unsigned int lightMask, Lights* lights) {
    for (const Node* child : node->getChildren()) {
        if (const auto* light = dynamic_cast<const BaseLight*>(child); light && light->isEnabled()) {
            // Set before the mask is tested: an enabled light that does not shine on this mask
            // still turns lighting on, so a mesh that no light reaches goes dark instead of
            // showing its plain colour.
            lights->lit = true;
            const bool shines = (static_cast<unsigned int>(light->getLightFlag()) & lightMask) != 0;
            const auto range = [](float r) { return r > 0 ? 1.f / r : 0.f; };
            // The value -1 matches no case, so a light outside the mask falls to the default and
            // adds nothing.
            switch (shines ? light->getLightType() : LightType(-1)) {
            case LightType::AMBIENT:
                lights->ambient += lightColor(light);
                break;
            case LightType::DIRECTIONAL:
                if (lights->directionalCount < MAX_LIGHTS) {
                    const int i = lights->directionalCount++;
                    // The cast relies on getLightType telling the class truly; a light that
                    // reports DIRECTIONAL must be a DirectionLight, and the same holds for the
                    // point and spot cases.
                    lights->directionalDirection[i] = static_cast<const DirectionLight*>(light)->getDirectionInWorld();
                    lights->directionalColor[i] = lightColor(light);
                }
                break;
            case LightType::POINT:
                if (lights->pointCount < MAX_LIGHTS) {
                    const auto* point = static_cast<const PointLight*>(light);
                    const int i = lights->pointCount++;
                    lights->pointPosition[i] = worldPosition(point);
                    lights->pointColor[i] = lightColor(light);
                    // The shader multiplies distance by this inverse. With a range of 200 it is
                    // 0.005, so a point 100 away has d = 0.5 and a fade of 0.75. A range of zero
                    // or less gets a huge inverse, which brings the fade to 0 at practically any
                    // distance; an inverse of 0 would do the opposite and let the light reach
                    // everywhere unfaded.
                    lights->pointRangeInverse[i] = point->getRange() > 0 ? range(point->getRange()) : 1e9f;
                }
                break;
            case LightType::SPOT:
                if (lights->spotCount < MAX_LIGHTS) {
                    const auto* spot = static_cast<const SpotLight*>(light);
                    const int i = lights->spotCount++;
                    lights->spotPosition[i] = worldPosition(spot);
                    lights->spotDirection[i] = spot->getDirectionInWorld();
                    lights->spotColor[i] = lightColor(light);
                    lights->spotRangeInverse[i] = spot->getRange() > 0 ? range(spot->getRange()) : 1e9f;
                    // Cosines are kept because the shader compares them with a dot product. The
                    // wider angle has the smaller cosine, so the outer one is the lower edge of
                    // the smoothstep: with 30 and 45 degrees the cone fades in from about 0.71 to
                    // 0.87.
                    lights->spotInnerCos[i] = spot->getCosInnerAngle();
                    lights->spotOuterCos[i] = spot->getCosOuterAngle();
                }
                break;
            default:
                break;
            }
        }
        // Runs for every child, so lights below a disabled light or below a plain node are found
        // too.
        collectLights(child, lightMask, lights);
    }
}

} // namespace

// Looks in the cache on each call instead of keeping a pointer, so a program that has left the
// cache is built again under the same key.
GLProgram* program(Program which) {
    const ProgramSource& source = SOURCES[static_cast<int>(which)];
    // One flag for each row of SOURCES, kept for the life of the process; nothing here clears one.
    static bool failed[sizeof SOURCES / sizeof SOURCES[0]] = {};
    // The context is tested before anything is built, so a call made without one sets no failure
    // flag and a later call with a context can still succeed.
    if (!hasGLContext() || failed[static_cast<int>(which)]) return nullptr;
    GLProgramCache* cache = GLProgramCache::getInstance();
    GLProgram* found = cache->getGLProgram(source.key);
    if (!found) {
        found = GLProgram::createWithByteArrays(source.vertex, source.fragment);
        if (!found) {
            // A driver that cannot compile it will not next frame either.
            failed[static_cast<int>(which)] = true;
            log("3D: the built-in program '%s' does not compile", source.key);
            return nullptr;
        }
        cache->addGLProgram(found, source.key);
    }
    return found;
}

namespace {

// A view standing in for the camera's, with the camera that was visiting when it was put. The
// pointer is only compared, never followed.
struct PutView {
    View view;
    const Camera* under;  // the camera visiting as it was put
};
// Works as a stack, so a render texture drawn while another one is being drawn puts its view on
// top and uncovers the outer one when it is done.
std::vector<PutView>& putViews() {
    static std::vector<PutView> views;
    return views;
}

} // namespace

// Must be matched by one takeBackView once the drawing into the picture ends; otherwise the view
// stays in force for later draws under the same camera.
void putView(const View& view) {
    putViews().push_back({view, Camera::getVisitingCamera()});
}

void takeBackView() {
    if (!putViews().empty()) putViews().pop_back();
}

View currentView() {
    const std::vector<PutView>& put = putViews();
    // Only the top entry is considered. When another camera is visiting than the one noted with
    // it, the entry is passed over and the view is worked out from the visiting camera.
    if (!put.empty() && put.back().under == Camera::getVisitingCamera()) return put.back().view;
    View view;
    Stage* stage = Stage::get();
    // The view-projection comes from the stage's projection stack in both cases below; the camera
    // adds the separate matrices and the eye.
    view.viewProjection = stage->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    if (Camera* camera = Camera::getVisitingCamera()) {
        view.hasCamera = true;
        view.view = camera->getViewMatrix();
        view.projection = camera->getProjectionMatrix();
        const Mat4 world = camera->getNodeToWorldTransform();
        view.eye.set(world.m[12], world.m[13], world.m[14]);
    } else {
        // No camera pass: the eye of whatever the projection stands for.
        const Mat4 inverse = view.viewProjection.getInversed();
        // A perspective projection sends the eye to a clip position with x, y and w all 0, so
        // taking (0, 0, -1, 0) back through the inverse yields the eye in homogeneous form. An
        // orthographic projection has no such point: w comes out 0 and the eye keeps its default.
        Vec4 eye;
        inverse.transformVector(Vec4(0, 0, -1, 0), &eye);
        if (eye.w != 0) view.eye.set(eye.x / eye.w, eye.y / eye.w, eye.z / eye.w);
    }
    return view;
}

// Collects in world space first and moves the result afterwards. A node outside a scene, or no
// node at all, uses the running scene; with neither there are no lights and lit stays false.
Lights gatherLights(const Node* node, unsigned int lightMask, const Mat4* drawn) {
    Lights lights;
    const Node* scene = node ? node->getScene() : nullptr;
    if (!scene) scene = Stage::get()->getRunningScene();
    if (scene) collectLights(scene, lightMask, &lights);
    // The lights stand where they stand in the world, relative to the node: drawn elsewhere (into
    // a render texture, which shows its picture where its holder puts it), the node takes them
    // along into the space it is drawn in.
    if (!node || !drawn) return lights;
    // Undoing the node's world transform gives light positions relative to the node, and applying
    // the drawn transform puts them around the place it is drawn. A node at x = 100 drawn at x =
    // 10 sees a light at x = 130 move to x = 40.
    Mat4 toDrawn = node->getNodeToWorldTransform();
    // A world transform without an inverse, such as one scaled to zero, leaves no relative
    // position to compute, so the lights stay in world space.
    if (!toDrawn.inverse()) return lights;
    toDrawn = *drawn * toDrawn;
    if (toDrawn.isIdentity()) return lights;
    const auto place = [&](Vec3& p) { toDrawn.transformPoint(&p); };
    const auto turn = [&](Vec3& d) {
        Vec3 out;
        toDrawn.transformVector(d, &out);
        // Normalized again because the transform may scale, and the shader's dot products expect
        // unit directions. A direction that collapses to zero keeps its old value, since it has no
        // length to divide by.
        if (!out.isZero()) d = out.getNormalized();
    };
    for (int i = 0; i < lights.directionalCount; ++i) turn(lights.directionalDirection[i]);
    for (int i = 0; i < lights.pointCount; ++i) place(lights.pointPosition[i]);
    for (int i = 0; i < lights.spotCount; ++i) {
        place(lights.spotPosition[i]);
        turn(lights.spotDirection[i]);
    }
    return lights;
}

// Whole arrays are sent whatever the counts say; the shader tests each index against the count, so
// unused places have no effect. The arrays and the loop in the mesh shader are written with a
// literal 4, so a change of MAX_LIGHTS has to be made there as well.
void applyLights(MeshCommand& command, const Lights& lights) {
    command.setUniform("u_lit", lights.lit ? 1.f : 0.f);
    command.setUniform("u_ambient", lights.ambient);
    command.setUniform("u_directionalCount", lights.directionalCount);
    command.setUniformArray("u_directionalDirection", lights.directionalDirection, MAX_LIGHTS);
    command.setUniformArray("u_directionalColor", lights.directionalColor, MAX_LIGHTS);
    command.setUniform("u_pointCount", lights.pointCount);
    command.setUniformArray("u_pointPosition", lights.pointPosition, MAX_LIGHTS);
    command.setUniformArray("u_pointColor", lights.pointColor, MAX_LIGHTS);
    command.setUniformArray("u_pointRangeInverse", lights.pointRangeInverse, MAX_LIGHTS);
    command.setUniform("u_spotCount", lights.spotCount);
    command.setUniformArray("u_spotPosition", lights.spotPosition, MAX_LIGHTS);
    command.setUniformArray("u_spotDirection", lights.spotDirection, MAX_LIGHTS);
    command.setUniformArray("u_spotColor", lights.spotColor, MAX_LIGHTS);
    command.setUniformArray("u_spotRangeInverse", lights.spotRangeInverse, MAX_LIGHTS);
    command.setUniformArray("u_spotInnerCos", lights.spotInnerCos, MAX_LIGHTS);
    command.setUniformArray("u_spotOuterCos", lights.spotOuterCos, MAX_LIGHTS);
}

// Normals need the inverse transpose of the model. Under a scale of (2, 1, 1) it multiplies a
// normal's x by 0.5, which keeps the normal at right angles to the stretched surface; the model
// matrix itself would tilt it. Length is not kept, so the fragment shaders normalize.
void applyTransforms(MeshCommand& command, const Mat4& model, const Mat4& viewProjection) {
    Mat4 normal = model.getInversed();
    normal.transpose();
    // Takes the upper left 3x3 column by column. Elements 3, 7 and 11 are left out; after the
    // transpose they hold the inverse's translation, which must not touch a direction.
    const float normal3[9] = {normal.m[0], normal.m[1], normal.m[2], normal.m[4], normal.m[5],
                              normal.m[6], normal.m[8], normal.m[9], normal.m[10]};
    command.setUniform("u_model", model);
    command.setUniform("u_viewProjection", viewProjection);
    command.setUniformMat3("u_normalMatrix", normal3);
}

namespace {

// Either a bare program or a program state, over the same layout.
template <class Program>
void initLayout(MeshCommand& command, float globalOrder, Program* program, const MeshCommand::State& state,
                MeshBuffer* vertices, MeshBuffer* indices) {
    // The byte offsets follow from floats of 4 bytes: the position fills 0 to 11, the normal 12 to
    // 23 and the texture coordinates 24 to 31, for a stride of 32. Any change of the layout has to
    // change MESH_VERTEX_FLOATS, these offsets and the code that fills the buffers together.
    command.init(globalOrder, program, state, vertices, MESH_VERTEX_FLOATS * sizeof(float),
                 {{VERTEX_ATTRIB_POSITION, 3, 0}, {VERTEX_ATTRIB_NORMAL, 3, 12}, {VERTEX_ATTRIB_TEX_COORD, 2, 24}},
                 MeshCommand::Primitive::TRIANGLES, indices,
                 indices ? MeshCommand::IndexType::U32 : MeshCommand::IndexType::NONE);
}

} // namespace

void initMeshLayout(MeshCommand& command, float globalOrder, GLProgram* program, const MeshCommand::State& state,
                    MeshBuffer* vertices, MeshBuffer* indices) {
    initLayout(command, globalOrder, program, state, vertices, indices);
}

void initMeshLayout(MeshCommand& command, float globalOrder, GLProgramState* programState,
                    const MeshCommand::State& state, MeshBuffer* vertices) {
    initLayout(command, globalOrder, programState, state, vertices, nullptr);
}

// Alpha alone decides, and exactly 1 counts as opaque. A translucent draw writes no depth because
// it would otherwise hide whatever is drawn behind it later. Fields not set here keep the defaults
// of MeshCommand::State.
MeshCommand::State stateFor(const Vec4& color) {
    MeshCommand::State state;
    const bool translucent = color.w < 1.f;
    state.depthWrite = !translucent;
    state.blend = translucent ? BlendFunc::ALPHA_NON_PREMULTIPLIED : BlendFunc::DISABLE;
    return state;
}

} // namespace draw3d
} // namespace tavik2d
