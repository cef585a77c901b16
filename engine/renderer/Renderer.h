// The renderer: collects the commands that nodes queue during a visit and draws them in order.
//
// How a node draws
// - Override Node::draw(renderer, transform, flags). The transform is the node's world transform
//   (node space to world); the visiting camera's view-projection is the director's projection
//   matrix while the frame is drawn. Visit already skips invisible nodes and nodes whose camera
//   mask the visiting camera does not match.
// - Textured quads: fill V3F_C4B_T2F_Quad records in node space (corners tl, bl, tr, br; texture
//   coordinates 0..1 with v = 0 at the image's top row; colours the displayed colour with the
//   displayed opacity as alpha, the colour premultiplied by it when the texture's alpha is), then
//       if (_quadCommand.init(_globalZOrder, texture, getGLProgramState(), _blendFunc, quads, n,
//                             transform))
//           renderer->addCommand(&_quadCommand);
//   init is false when GL refused the texture before (too large, failed upload): draw nothing
//   then. Textures are uploaded when the batch is drawn, never during the visit. A null texture
//   draws a white texel (the colour program of coloured rectangles and gradients ignores it).
//   The renderer copies and transforms the vertices, and takes the material, in addCommand, so
//   the quads and the command may change right after; the command holds its texture and program
//   state until it is set up again.
// - Quads a node transforms itself (the sprite's way, which skips the copy): set up the command
//   with the material alone, then write the quads in world space where addQuads says:
//       if (_quadCommand.init(_globalZOrder, texture, getGLProgramState(), _blendFunc))
//           if (V3F_C4B_T2F_Quad* out = renderer->addQuads(&_quadCommand, 1)) fill(out, transform);
//   A node that draws so every frame may keep a QuadPlaceCommand instead, which holds no
//   material (the sprite's way: it costs each sprite a few bytes only), and give the material
//   with the quads:
//       _quadPlace.init(_globalZOrder);
//       if (V3F_C4B_T2F_Quad* out = renderer->addQuads(&_quadPlace, material, 1)) fill(out, transform);
// - Arbitrary triangles with indices: TrianglesCommand, the same way (uint16 indices into the
//   command's own vertices).
// - Anything else (own GL calls, own vertex layouts): CustomCommand with a function; it runs at
//   the command's place in the order, with nothing of the renderer's bound, and may set any GL
//   state (the renderer forgets its cached state afterwards). Only the script-facing GL of the
//   hand-written bindings draws this way: engine nodes never call GL themselves. While it runs,
//   a renderer of the running one's is the visit target (VisitTarget.h): what the function
//   queues there (a script's texture:drawInRect, node:visit()) draws in the command's place.
// - Nodes a node adds to its own tree for itself (a letter's sprite, a display it switches to):
//   add them as Node::asPart(node), so that the cameras that draw the node draw them.
// - Nodes a node owns and draws outside its children (a sprite of its own, a stencil shape):
//   visit them with Node::visitPart, which draws them by the cameras that draw the node, in its
//   place; a scene visited that way (or by anything but its own render) is drawn through its
//   own cameras, each in a pushView scope.
// - A subtree clipped by a stencil shape or a rectangle: in visit, open the clip
//   (pushStencilClip, then queue the shape and call endStencilShape; or pushRectangleClip with
//   the rectangle's world corners, which the renderer cuts to as it shows, by a scissor box or
//   by the stencil), visit the children, popScope(). The renderer owns every stencil bit,
//   scissor box and depth and colour mask these change, and gives back what it found when the
//   scope ends.
// - 3D: RenderCommand::setDepthTestEnabled / setDepthWriteEnabled on the command. Translucent
//   3D goes through TranslucentPass::queue: held back past the 3D draws after it and queued the
//   farthest first, but before the next 2D draw, which covers it as the tree order says.
//
// Order and batching
// Each queued command gets one sort key: its global z order, then the order it was queued in
// (which is the tree order: visit queues children of negative local z, the node, then the rest).
// The queue is sorted once per render, that is once per camera pass. Consecutive quad and
// triangle commands of equal material (GL texture, program state, blend function, depth state)
// become one draw call; a custom command or a group ends a batch.
//
// Built-in programs (vertex layout V3F_C4B_T2F, positions in world space; the director's
// projection matrix is the camera's view-projection while a frame draws):
//   GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_...)
//   ..._POSITION_TEXTURE_COLOR_NO_MVP   texture x vertex colour (sprites, atlases, labels)
//   ..._POSITION_TEXTURE_ALPHA_TEST     the same, discarding texels at or below u_alphaValue
//   ..._POSITION_COLOR_NO_MVP           vertex colour only (layers, draw nodes)
//   ..._POSITION_GRAYSCALE              texture in grey x vertex colour
// Shared states are shared: a uniform set on one applies to every node using it; give a node a
// GLProgramState::create(program) of its own for uniforms of its own. Nodes with different
// states never batch together.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/ScissorClip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace tavik2d {

class GLProgram;
class GLProgramState;
class MeshBuffer;
class MeshCommand;
class RenderTarget;
class TranslucentPass;

class Renderer {
public:
    Renderer();
    ~Renderer();

    // Queues a command for the next render (null is ignored). A command queued twice runs twice.
    // Quad and triangle commands have their vertices copied and transformed now.
    void addCommand(RenderCommand* command);
    // Queues a quad command set up with its material alone (QuadCommand::init without quads) and
    // gives room for count quads, which the caller fills with world-space vertices before it
    // queues anything else (the room may move then). Null, and nothing queued, for a null command
    // or no quads.
    V3F_C4B_T2F_Quad* addQuads(QuadCommand* command, size_t count);
    // The same for a command that keeps no material: the material comes with the quads (its
    // depth state is the command's; a null state stands for the built-in position-texture-colour
    // program). Null, and nothing queued, also for a texture GL refused before.
    V3F_C4B_T2F_Quad* addQuads(QuadPlaceCommand* command, const RenderMaterial& material, size_t count);
    // Takes a command out of the queue (all its entries).
    void removeCommand(RenderCommand* command);
    // What a command's destructor calls: takes it out of the queue of the renderer it waits in,
    // if that renderer still exists.
    static void commandGone(RenderCommand* command);
    // Queues the group and makes its queue the one addCommand fills until popGroup.
    void pushGroup(GroupCommand* group);
    // Back to the queue the group was pushed in; a pop without a push does nothing.
    void popGroup();
    // Whether addCommand fills a group's queue (a group was pushed and not popped yet).
    bool isInGroup() const { return _queueStack.size() > 1; }
    // How many queues are open, the frame's own one included: 1 outside every group.
    size_t getGroupDepth() const { return _queueStack.size(); }
    // Draws the queued commands by ascending global order, those of equal order in the order they
    // were queued, and empties the queue. Commands queued while it runs wait for the next render;
    // a command destroyed while it runs (by an earlier command) is skipped. Without a current GL
    // context only custom commands run (batches are still counted).
    void render();
    // Empties the queue without running anything.
    void clean();

    size_t getQueuedCount() const;

    // Sets the GL state a frame starts from, whatever scripts set through the gl table before it:
    // the window's frame buffer bound for drawing and reading, the renderer's own state (a
    // default-made GLStateSnapshot, OwnGLState.h) and no texture bound on the first units. The
    // director calls it before a frame clears; no-op without a context.
    static void startFromOwnState();
    // Clears colour, depth and stencil of the bound frame buffer (no-op without a context).
    void clear(const Color4F& color, float depth = 1.f);
    // Clears the depth (and the colour, when color is given) of the bound frame buffer inside the
    // viewport only: a camera drawing a part of the window leaves the rest to the others. No-op
    // without a context.
    static void clearViewport(const Color4F* color, float depth);

    // For custom commands while rendering: binds a frame-buffer object with a viewport (in its
    // pixels), remembering the binding and viewport to go back to; popFrameBuffer goes back.
    void pushFrameBuffer(unsigned int fbo, int x, int y, int width, int height);
    void popFrameBuffer();

    // The director's switches over every draw. Blending off draws each fragment as it comes;
    // the depth test on makes every draw test depth (nearer or equal passes), and those that do
    // not test it of their own (2D ones) write it too.
    void setAlphaBlending(bool on) { _alphaBlending = on; }
    bool isAlphaBlending() const { return _alphaBlending; }
    void setDepthTestForAll(bool on) { _depthTestForAll = on; }
    bool isDepthTestForAll() const { return _depthTestForAll; }

    // Clipping scopes. Each opens a group (what is queued until popScope is sorted among itself
    // and drawn at the scope's place in the order) whose start and end the renderer runs:
    //
    // A stencil clip: what is queued until endStencilShape is the shape, drawn into the stencil
    // only (never shown); what is queued after it, until popScope, draws where the shape covered
    // (where it did not, inverted) and inside every clip around it. Each open stencil clip of a
    // target holds one bit of that target's stencil buffer, from one allocator shared by every
    // kind of stencil clip. With no bit left, or no stencil buffer, the subtree is cut to the
    // scissor box around fallbackCorners (four world points in order around a rectangle) when
    // they are given, else not clipped; either is logged once.
    void pushStencilClip(float globalOrder, bool inverted, const Vec3* fallbackCorners = nullptr);
    void endStencilShape();
    // A rectangle clip: the subtree draws inside the rectangle of four world points (in order
    // around it) as the camera or target drawing it shows it. Worked out when the clip runs:
    // where the rectangle shows as an upright box of the target's pixels, that box is the
    // scissor (inside the box of any scissor clip around it; see ScissorClip); where it does not
    // (a node turned or skewed, a camera that rolls or looks at the plane at a slant)
    // the rectangle itself is drawn into the stencil, as a stencil clip's shape is. stencil
    // asks for the stencil shape even where the box would do. Without a stencil bit it falls
    // back to the box, as a stencil clip does. Every class that clips its children to a
    // rectangle of its own space opens it here.
    void pushRectangleClip(float globalOrder, const Vec3* corners, bool stencil = false);
    // A capture: what is queued until popScope, whatever its global order, is drawn into target
    // instead, cleared to transparent first, over area (world points). Where the frame buffer it
    // replaces shows the area as an upright box, the capture takes that frame buffer's pixels:
    // the area grown to the whole pixels it touches, at their size, so that its picture drawn
    // back over the area lands texel on pixel (target->getCapturedArea() is what it spans; a
    // mesh's texture coordinates over the area find their place in it through
    // MeshCommand::setCapturedArea). Elsewhere it takes about as many pixels as the area covers
    // there. Clips around the capture do not cut what is drawn into it. When the target cannot
    // be made the subtree draws where it would, logged once, and target->isCaptured() is false
    // until a capture succeeds.
    void pushCapture(float globalOrder, RenderTarget* target, const Rect& area);
    // A camera's pass drawn inside another's: what is queued until popScope, whatever its global
    // order (debug lines drawn over everything of the pass), is drawn after the depth buffer was
    // cleared to depth when clearDepth is set (as a camera clears it before its pass), and, when
    // placement is given, through placedProjection of the projection the scope finds (a
    // capture's, a camera's) with placement and camera; else with that projection.
    void pushView(float globalOrder, const Mat4* placement, const Mat4& camera, bool clearDepth, float depth = 1.f);
    // The projection that shows a camera's picture in another pass: camera takes world points to
    // the camera's clip space; its picture, from -1 to 1 both ways, spans the design area (as the
    // default camera shows that on the view), where placement (design points to world) puts it,
    // seen through outer. Depth keeps the camera's own order at each pixel.
    static Mat4 placedProjection(const Mat4& outer, const Mat4& placement, const Mat4& camera);
    // Ends the innermost scope opened since the last render; nothing when none is open.
    void popScope();

    // Draws the queue (as render does) into target, prepared for the texture it was given: first
    // clears what clear.buffers asks for (GL buffer bits; depth and stencil only where the target
    // has them), then draws with the target's pixels as the viewport and projection as the
    // director's projection. The binding, viewport, scissor and stencil state it found are given
    // back. Without a context, or when GL cannot draw into the target, the queue is emptied and
    // the result is false.
    struct Clear {
        unsigned int buffers = 0;
        Color4F color;
        float depth = 1;
        int stencil = 0;
    };
    bool renderInto(RenderTarget* target, const Clear& clear, const Mat4& projection);

    // The pixels of the bound frame buffer's viewport as they stand: RGBA, rows from the bottom,
    // its size in width and height; empty without a current context. opaque sets every alpha to
    // 255, as the window shows them.
    static std::vector<unsigned char> readViewport(int* width, int* height, bool opaque);

    // Counted since resetStats: draw calls of the batches and the vertices they drew.
    void resetStats();
    unsigned int getDrawCalls() const { return _drawCalls; }
    size_t getDrawnVertices() const { return _drawnVertices; }

private:
    friend class TranslucentPass;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // A queued command, in 24 bytes: a scene of many sprites has one per sprite each frame.
    // Entries of one queue stand in the order they were queued; the sort keeps that order among
    // entries of equal global order.
    struct Entry {
        static constexpr int kTypeShift = 28;
        // The most vertices one entry draws: a command with more draws nothing.
        static constexpr uint32_t kMaxVertices = (1u << kTypeShift) - 1;

        uint32_t order;             // the global order's bits (see orderKey)
        // Quads: the first vertex. Triangles: where the frame's indices hold the command's first
        // vertex, its index count and then its indices. A group: its queue. A scope step: its op.
        uint32_t first;
        RenderCommand* command;     // null once the command is gone
        uint32_t material;          // batched commands: into the frame's materials
        uint32_t countAndType;      // the vertices drawn (quads, triangles), the type above them

        RenderCommand::Type type() const { return RenderCommand::Type(countAndType >> kTypeShift); }
        uint32_t vertexCount() const { return countAndType & kMaxVertices; }
        static uint32_t pack(RenderCommand::Type type, uint32_t vertices) {
            return uint32_t(type) << kTypeShift | vertices;
        }
    };
    static_assert(sizeof(Entry) == 24, "an entry is two numbers, a pointer and two numbers");
    static_assert(uint32_t(RenderCommand::Type::QUAD_PLACE_COMMAND) < 16, "a type fits above the vertex count");
    using Queue = std::vector<Entry>;

    // What a scope's start or end does when it runs (entries of type STATE_COMMAND name one).
    struct StateOp {
        enum class Kind : uint8_t { STENCIL_BEGIN, STENCIL_SHAPE_DONE, RECTANGLE_BEGIN, CAPTURE_BEGIN, VIEW_BEGIN, SCOPE_END };
        Kind kind;
        bool inverted = false;
        bool hasCorners = false;
        bool stencil = false;  // a rectangle clip that always takes the stencil
        bool clearDepth = false;
        bool placed = false;
        float depth = 1.f;
        Mat4 placement = Mat4::IDENTITY;
        Mat4 camera = Mat4::IDENTITY;
        Vec3 corners[4] = {};
        RenderTarget* target = nullptr;  // retained while the op waits or runs
        Rect area = Rect();
    };
    // What drawing into a target replaced, given back when it ends.
    struct SavedTarget {
        int frameBuffer = 0;
        int viewport[4] = {0, 0, 0, 0};
        bool scissorOn = false;
        int scissorBox[4] = {0, 0, 0, 0};
        bool stencilOn = false;
        int stencilFunc = 0, stencilRef = 0, stencilValueMask = 0, stencilWriteMask = 0;
        int stencilFail = 0, stencilDepthFail = 0, stencilDepthPass = 0;
        unsigned char colorMask[4] = {1, 1, 1, 1};
        int stencilBitsUsed = 0;
        int shapesOpen = 0;
        bool stencilTestWasOn = false;
    };
    // A scope as it runs: what its start found and changed, for its end to give back.
    struct RunningScope {
        explicit RunningScope(StateOp::Kind kind) : kind(kind) {}
        StateOp::Kind kind;
        int stencilBit = -1;        // the bit held, or -1
        bool shapeOpen = false;     // a stencil shape is being drawn
        bool depthWrite = true;     // the depth mask before the shape
        bool scissorOn = false;     // the scissor clip of this scope (a fallback or its own) began
        ScissorClip scissor;
        bool capturing = false;     // drawing into a target: saved is what to give back
        bool viewPushed = false;    // a camera's projection was pushed
        SavedTarget saved;
    };

    // Vertices by the frame. Room that grows is not written until a command fills it: a frame
    // of many sprites keeps in memory only what it draws, not the slack of the growth.
    class VertexArena {
    public:
        V3F_C4B_T2F* data() const { return _data.get(); }
        size_t size() const { return _size; }
        // Room for at least `count` vertices; the first `keep` stay.
        void grow(size_t count, size_t keep);

    private:
        struct Free {
            void operator()(V3F_C4B_T2F* memory) const { std::free(memory); }
        };
        std::unique_ptr<V3F_C4B_T2F, Free> _data;
        size_t _size = 0;
    };

    struct Frame {
        uint32_t serial = 0;  // unique to the frame while it is pending or drawn (till the count wraps); else 0
        std::vector<Queue> queues;
        VertexArena vertices;  // the first vertexCount are this frame's
        size_t vertexCount = 0;
        // Per triangles command: its first vertex, its index count, its indices relative to it.
        std::vector<uint32_t> indices;
        // The materials of the batched commands as they were queued (texture and state retained):
        // consecutive commands of one material share an entry, so a batch is formed by comparing
        // numbers without going back to the commands.
        std::vector<RenderMaterial> materials;
        std::vector<StateOp> ops;  // the scopes' starts and ends
    };

    // The global order's bits mapped so that unsigned order is numeric order.
    static uint32_t orderKey(float order) {
        uint32_t bits = 0;
        if (order != 0) std::memcpy(&bits, &order, sizeof bits);  // -0 sorts with +0
        return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
    }
    Entry& enqueue(RenderCommand* command);
    // Before a 2D command (one that does not test depth) or a scope is queued where a
    // translucent pass holds 3D draws back: those are queued first, so the 2D draws that come
    // after them in the tree cover them.
    void queueHeldBefore(bool is3D) {
        if (_holding && !is3D && _queueStack.size() == _holdingDepth) queueHeld();
    }
    void queueHeld();
    V3F_C4B_T2F_Quad* addQuadsQueued(QuadCommand* command, size_t count);
    V3F_C4B_T2F_Quad* addQuadsPlaced(QuadPlaceCommand* command, RenderMaterial material, size_t count);
    uint32_t materialOf(const RenderMaterial& material);
    uint32_t materialOf(const BatchCommand* command) { return materialOf(command->getMaterial()); }
    V3F_C4B_T2F* vertexRoom(size_t count);
    // Whether the command waits in this renderer's pending frame or in the one being drawn.
    bool holds(const RenderCommand* command) const;
    void resetFrame(Frame& frame);
    // Gives the drawn frame's storage to the pending frame when that holds nothing yet.
    void handStorageToPending();
    void copyVertices(BatchCommand* command, Entry& entry);
    void drawQueue(size_t queue);
    // Runs a custom command with _lent as the visit target, then draws what it queued there.
    void runCustom(RenderCommand* command);
    void appendToBatch(const Entry& entry);
    uint32_t* batchIndexRoom(size_t count);
    void closeQuadRun();
    // Draws the batch. With mayHold, a batch of opaque quads may wait in _heldOpaque for the
    // ones after it instead (see holdOpaque); without, what waits there is drawn first.
    void flush(bool mayHold = false);
    bool prepareGL();
    void bindBuffers();
    // Points the vertex attributes at the running frame's vertices from `first` on.
    void pointVertices(size_t first);
    // Draws the run of whole quads [first, end) (quad numbers) through the quads' index buffer;
    // false, having drawn nothing, when that buffer is too short for it.
    bool drawQuadRun(size_t first, size_t end);
    // Draws the run of whole quads [first, end) (quad numbers) of opaque quads, which `program`
    // (the default sprite program or its untinted variant) draws without blending, last quad
    // first, each at a depth of its own with the depth test on: a pixel that a later quad covers
    // is not shaded for the quads under it, and every pixel ends as drawing them in order leaves
    // it. Only into the window, over a depth buffer known to hold the far value where the run
    // draws, and only for long runs; the run's depth is cleared again after it. False, having
    // drawn nothing, where it does not apply.
    bool drawDepthOrdered(const GLProgram* program, size_t first, size_t end);
    void growReversedQuadIndices(size_t quads);
    // What the plain default sprite program may leave out when it draws the running frame's
    // vertices [first, end) with `material`, for the same pixels: their colour (the untinted
    // variant, when every vertex is opaque white and the run is long or the variant made) and blending (when every vertex is opaque, the
    // texture is opaque and the blend function then keeps the source as it is).
    struct PlainRun {
        GLProgram* untinted = nullptr;
        bool white = false;  // every vertex colour opaque white, under the default sprite program
        bool opaque = false;
    };
    PlainRun plainRun(const RenderMaterial& material, uint32_t first, uint32_t end) const;
    // Opaque quads of the plain sprite program whose drawing waits: batches of such quads that
    // follow each other (sprites of two pictures in turn) draw together, depth-ordered, one draw
    // per texture, when there are enough of them (drawHeldDepthOrdered); else each as usual.
    // Whatever else draws, or ends the render, draws them first.
    struct HeldQuads {
        GLProgramState* state;
        GLProgram* untinted;  // the program drawing them when not null, else the state's
        bool white;           // as PlainRun's
        unsigned int texture;
        uint32_t first, end;  // quad numbers in the running frame's vertices
    };
    // Holds the batch's quads [first, end) when they may wait with those held; false otherwise.
    bool holdOpaque(const PlainRun& plain, unsigned int texture, uint32_t first, uint32_t end);
    void drawHeldOpaque();
    bool drawHeldDepthOrdered();
    // Whether the window's depth buffer lets a run draw depth-ordered (see drawDepthOrdered),
    // with the viewport it draws in.
    bool depthOrderPossible(int* viewport) const;
    // The depth state of a depth-ordered draw (what it replaces kept in *saved), and back, with
    // the depths cleared again where it drew.
    struct DepthOrderSaved {
        int func = 0;
        float range[2] = {0, 1};
        bool rangeMoved = false;
        bool offsetOn = false;
    };
    void beginDepthOrder(DepthOrderSaved* saved);
    void endDepthOrder(const DepthOrderSaved& saved, const int* viewport);
    void bindIndexBuffer(unsigned int buffer);
    void growQuadIndices(size_t quads);
    void releaseBuffers();
    void queueOp(float globalOrder, const StateOp& op);
    void pushOwnGroup(float globalOrder);
    void runOp(const StateOp& op);
    void endScope();
    void drawMesh(MeshCommand* mesh);
    void bindMeshBuffer(unsigned int target, MeshBuffer& buffer);
    void beginScissor(RunningScope& scope, const Vec3* corners);
    // A stencil clip's start as it runs: takes a bit for the shape about to be drawn (or, with
    // none left, the box around op's corners when it has them); closeShape ends the shape.
    void beginStencil(RunningScope& scope, const StateOp& op);
    void closeShape(RunningScope& scope);
    // Whether the rectangle of four world points shows as an upright box of the bound target's
    // pixels through the projection in force.
    static bool showsUpright(const Vec3* corners);
    // Draws the rectangle of four world points into the stencil shape being drawn.
    void drawStencilRectangle(const Vec3* corners);
    void beginCapture(RunningScope& scope, const StateOp& op);
    // Binds the target's frame buffer over its whole pixels, without scissor or stencil test,
    // with the stencil allocator starting afresh; unbindTarget gives back what was saved.
    void bindTarget(RenderTarget* target, SavedTarget& saved);
    void unbindTarget(const SavedTarget& saved);

    Frame _pending;                  // what visits fill
    Frame _running;                  // what render draws; removed entries are null
    std::vector<size_t> _queueStack;  // the queues of _pending that addCommand fills
    bool _rendering = false;
    bool _drawing = false;  // GL is usable in this render

    // The batch being gathered.
    RenderMaterial _batchMaterial;
    uint32_t _batchMaterialIndex = 0;
    std::vector<uint32_t> _batchIndices;  // the first _batchIndexCount are the batch's
    size_t _batchIndexCount = 0;
    uint32_t _batchVertices = 0;
    // Quads of the batch whose indices are not written yet: vertices [first, end).
    uint32_t _quadRunFirst = 0;
    uint32_t _quadRunEnd = 0;
    bool _batchOpen = false;
    std::vector<HeldQuads> _heldOpaque;
    // What drawHeldDepthOrdered draws: held quads of one texture and program within one window.
    struct HeldPart {
        unsigned int texture;
        GLProgram* variant;  // the depth-ordered one
        int base;            // its quad base's uniform
        uint32_t first, end;
    };
    std::vector<HeldPart> _heldParts;
    std::vector<uint16_t> _heldIndices;

    struct FrameBufferBinding {
        int fbo;
        int viewport[4];
    };
    std::vector<FrameBufferBinding> _frameBuffers;

    // Scopes opened by visits and not closed yet: their global orders.
    std::vector<float> _openScopes;
    // Scopes running in this render, innermost last.
    std::vector<RunningScope> _scopes;
    int _stencilBitsUsed = 0;     // bits of the bound target held by stencil clips
    int _shapesOpen = 0;          // stencil shapes being drawn (colour writes off)
    bool _stencilTestWasOn = false;  // before the first bit was taken

    // GL objects of the context they were made in.
    const void* _context = nullptr;
    unsigned int _indexBuffer = 0;      // a batch's own indices, uploaded with each draw
    unsigned int _quadIndexBuffer = 0;  // quads' 16-bit indices, written once: 4q+0,1,2,3,2,1 for quad q
    size_t _quadIndexQuads = 0;         // how many quads it holds (at most one window's)
    unsigned int _reversedQuadIndexBuffer = 0;  // the same quads last to first: place p holds quad R - 1 - p
    size_t _reversedQuadIndexQuads = 0;         // R, at most one window's
    size_t _pointedVertex = 0;          // the vertex the attributes point at while bound
    unsigned int _boundIndexBuffer = 0;
    unsigned int _whiteTexture = 0;
    bool _buffersBound = false;

    unsigned int _drawCalls = 0;
    bool _alphaBlending = true;
    bool _depthTestForAll = false;
    size_t _drawnVertices = 0;
    std::unique_ptr<Renderer> _lent;  // what custom commands queue; made on first use
    // The translucent pass holding draws back for this renderer, and the queue depth it holds
    // them at (see TranslucentPass).
    TranslucentPass* _holding = nullptr;
    size_t _holdingDepth = 0;
    // The renderer's number, unique among the live ones: what a queued command keeps of it.
    uint32_t _number = 0;
};

// In line, the common case of a sprite's draw: one quad of a command that waited in this renderer
// before, of the material of the batched command queued last, with room left in the arenas.
inline __attribute__((always_inline)) V3F_C4B_T2F_Quad* Renderer::addQuads(QuadCommand* command, size_t count) {
    if (count != 1 || !command || command->_queuedIn != _number || _holding) return addQuadsQueued(command, count);
    Queue& queue = _pending.queues[_queueStack.back()];
    const std::vector<RenderMaterial>& materials = _pending.materials;
    const size_t firstVertex = _pending.vertexCount;
    V3F_C4B_T2F* room = _pending.vertices.data() + firstVertex;
    if (queue.size() == queue.capacity() || _pending.vertices.data() + _pending.vertices.size() - room < 4 ||
        materials.empty() || materials.back() != command->getMaterial())
        return addQuadsQueued(command, count);
    command->_queuedFrame = _pending.serial;
    queue.push_back(Entry{orderKey(command->getGlobalOrder()), uint32_t(firstVertex), command,
                          uint32_t(materials.size() - 1), Entry::pack(RenderCommand::Type::QUAD_COMMAND, 4)});
    _pending.vertexCount = firstVertex + 4;
    return reinterpret_cast<V3F_C4B_T2F_Quad*>(room);
}

// The same for a command without a material of its own, the material being the batch's.
inline __attribute__((always_inline)) V3F_C4B_T2F_Quad* Renderer::addQuads(QuadPlaceCommand* command,
                                                                           const RenderMaterial& material,
                                                                           size_t count) {
    if (count != 1 || !command || command->_queuedIn != _number || _holding || !material.state ||
        material.depthTest != command->_depthTest || material.depthWrite != command->_depthWrite ||
        (material.texture && material.texture->isRefused()))
        return addQuadsPlaced(command, material, count);
    Queue& queue = _pending.queues[_queueStack.back()];
    const std::vector<RenderMaterial>& materials = _pending.materials;
    const size_t firstVertex = _pending.vertexCount;
    V3F_C4B_T2F* room = _pending.vertices.data() + firstVertex;
    if (queue.size() == queue.capacity() || _pending.vertices.data() + _pending.vertices.size() - room < 4 ||
        materials.empty() || materials.back() != material)
        return addQuadsPlaced(command, material, count);
    command->_queuedFrame = _pending.serial;
    queue.push_back(Entry{orderKey(command->getGlobalOrder()), uint32_t(firstVertex), command,
                          uint32_t(materials.size() - 1), Entry::pack(RenderCommand::Type::QUAD_COMMAND, 4)});
    _pending.vertexCount = firstVertex + 4;
    return reinterpret_cast<V3F_C4B_T2F_Quad*>(room);
}

} // namespace tavik2d
