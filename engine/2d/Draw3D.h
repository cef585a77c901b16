// What 3D nodes share when they draw: the built-in 3D programs, the view of the camera drawing,
// the lights of the scene and the state of a 3D draw.
//
// 3D nodes draw through mesh commands (see MeshCommand.h): they capture the view and the lights
// when they queue (during the camera's visit); the renderer draws them where they stand in the
// order.
#pragma once

#include "engine/base/Mat4.h"
#include "engine/base/Vec.h"
#include "engine/renderer/MeshCommand.h"

#include <cstdint>
#include <vector>

namespace tavik2d {

class GLProgram;
class GLProgramState;
class Node;

namespace draw3d {

// The built-in 3D programs, kept in the program cache under their keys.
enum class Program {
    MESH,     // "3D_Mesh": position, normal, texture coordinates; lit by the scene's lights
    SKYBOX,   // "3D_Skybox": a cube texture around the eye
    TERRAIN,  // "3D_Terrain": detail maps mixed by an alpha map, lit from one direction
    LINES,    // "3D_Lines": coloured lines (debug drawing)
};

// The program, linked when the renderer first draws with it; null without a context or when it
// does not compile (logged once by the program).
GLProgram* program(Program which);

// The camera drawing now: its view-projection (the director's projection while a pass draws),
// view and projection matrices and where the eye stands in the world.
struct View {
    Mat4 viewProjection;
    Mat4 view;
    Mat4 projection;
    Vec3 eye;
    bool hasCamera = false;
};
View currentView();
// A view that stands for the camera's while something draws into a picture of its own (a render
// texture drawing what it holds): currentView gives it, for the camera visiting as it was put,
// until it is taken back; a camera pass begun inside (a scene visited into the texture) sees its
// own camera. Put and taken back in turn.
void putView(const View& view);
void takeBackView();

// The lights of a node's scene whose flag is in a light mask, as the mesh program takes them.
constexpr int MAX_LIGHTS = 4;  // of each kind: directional, point, spot
struct Lights {
    bool lit = false;  // the scene has an enabled light: unlit meshes show their plain colour
    Vec3 ambient;
    int directionalCount = 0;
    Vec3 directionalDirection[MAX_LIGHTS];
    Vec3 directionalColor[MAX_LIGHTS];
    int pointCount = 0;
    Vec3 pointPosition[MAX_LIGHTS];
    Vec3 pointColor[MAX_LIGHTS];
    float pointRangeInverse[MAX_LIGHTS] = {};
    int spotCount = 0;
    Vec3 spotPosition[MAX_LIGHTS];
    Vec3 spotDirection[MAX_LIGHTS];
    Vec3 spotColor[MAX_LIGHTS];
    float spotRangeInverse[MAX_LIGHTS] = {};
    float spotInnerCos[MAX_LIGHTS] = {};
    float spotOuterCos[MAX_LIGHTS] = {};
};
// Walks the node's scene (or the running scene) for its enabled lights; the first MAX_LIGHTS of
// each kind count. drawn: the transform the node draws with, where it is not its place in the
// world (the lights are then given in the space it is drawn in).
Lights gatherLights(const Node* node, unsigned int lightMask, const Mat4* drawn = nullptr);
// Sets the light uniforms of the mesh program on the command.
void applyLights(MeshCommand& command, const Lights& lights);

// Sets u_model, u_viewProjection and u_normalMatrix (which turns normals with the model without
// stretching them with its scale) on the command.
void applyTransforms(MeshCommand& command, const Mat4& model, const Mat4& viewProjection);

// The vertex layout of meshes and terrain: position, normal, texture coordinates, as floats.
constexpr size_t MESH_VERTEX_FLOATS = 8;
void initMeshLayout(MeshCommand& command, float globalOrder, GLProgram* program, const MeshCommand::State& state,
                    MeshBuffer* vertices, MeshBuffer* indices = nullptr);
// The same layout drawn with a program state (a script's program and the uniforms it set).
void initMeshLayout(MeshCommand& command, float globalOrder, GLProgramState* programState,
                    const MeshCommand::State& state, MeshBuffer* vertices);

// The state of a 3D draw of the given colour: opaque ones write depth and do not blend, those
// with alpha below 1 blend over what lies behind without writing depth.
MeshCommand::State stateFor(const Vec4& color);

} // namespace draw3d
} // namespace tavik2d
