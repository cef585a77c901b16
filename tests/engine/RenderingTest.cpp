// The renderer with a GL context: batches and their draw calls, groups, frame buffers, the state
// custom commands find, and textures GL cannot hold.
#include <GL/glew.h>

#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/platform/GLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "tests/engine/GLTestContext.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using namespace tavik2d;

namespace {

constexpr int kSize = 32;

// A test of its own GL context, drawing into a frame buffer of kSize x kSize pixels whose
// projection maps world units to its pixels.
class Rendering : public nodetest::EngineTest {
protected:
    void SetUp() override {
        nodetest::EngineTest::SetUp();
        if (!context.open()) GTEST_SKIP() << "no X display with GLX";
        GL::invalidateStateCache();
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, kSize, kSize);
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0, kSize, 0, kSize, -1, 1, &projection);
        Director::getInstance()->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
        renderer = std::make_unique<Renderer>();
        renderer->clear(Color4F(0, 0, 0, 1));
    }
    void TearDown() override {
        renderer.reset();
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (colour) glDeleteTextures(1, &colour);
        nodetest::EngineTest::TearDown();
    }

    std::array<int, 4> pixel(int x, int y) {
        unsigned char p[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }

    // A square of 8 units at (x, y) in one colour.
    static V3F_C4B_T2F_Quad square(float x, float y, Color4B color) {
        V3F_C4B_T2F_Quad q;
        q.bl = {Vec3(x, y, 0), color, {0, 1}};
        q.br = {Vec3(x + 8, y, 0), color, {1, 1}};
        q.tl = {Vec3(x, y + 8, 0), color, {0, 0}};
        q.tr = {Vec3(x + 8, y + 8, 0), color, {1, 0}};
        return q;
    }

    static GLProgramState* colourProgram() {
        return GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
    }

    enginetest::GLTestContext context;
    GLuint colour = 0;
    GLuint fbo = 0;
    std::unique_ptr<Renderer> renderer;
};

} // namespace

TEST_F(Rendering, ConsecutiveQuadsOfOneMaterialAreOneDrawCallAndEachChangeOfMaterialAnother) {
    const Color4B red(255, 0, 0, 255), green(0, 255, 0, 255);
    std::vector<V3F_C4B_T2F_Quad> quads = {square(0, 0, red), square(8, 0, green), square(16, 0, red),
                                           square(24, 0, green)};
    std::vector<std::unique_ptr<QuadCommand>> commands;
    auto queue = [&](const V3F_C4B_T2F_Quad* q, const BlendFunc& blend, const Mat4& mv = Mat4::IDENTITY) {
        commands.push_back(std::make_unique<QuadCommand>());
        commands.back()->init(0, 0u, colourProgram(), blend, q, 1, mv);
        renderer->addCommand(commands.back().get());
    };
    for (const V3F_C4B_T2F_Quad& q : quads) queue(&q, BlendFunc::DISABLE);
    renderer->render();
    EXPECT_EQ(renderer->getDrawCalls(), 1u) << "one material, one call";
    EXPECT_EQ(renderer->getDrawnVertices(), 16u);
    EXPECT_EQ(pixel(4, 4), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(12, 4), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pixel(28, 4), (std::array<int, 4>{0, 255, 0, 255}));

    renderer->resetStats();
    Mat4 up;
    Mat4::createTranslation(0, 16, 0, &up);
    queue(&quads[0], BlendFunc::DISABLE, up);            // the model-view moves it up
    queue(&quads[1], BlendFunc::ALPHA_NON_PREMULTIPLIED, up);  // another blend function
    CustomCommand between;
    between.init(0);
    renderer->addCommand(&between);                      // a custom command ends the batch
    queue(&quads[2], BlendFunc::ALPHA_NON_PREMULTIPLIED, up);
    renderer->render();
    EXPECT_EQ(renderer->getDrawCalls(), 3u);
    EXPECT_EQ(pixel(4, 20), (std::array<int, 4>{255, 0, 0, 255})) << "moved by its model-view";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Rendering, QuadsWrittenInPlaceBatchWithCopiedOnesAndKeepTheMaterialTheyWereQueuedWith) {
    const Color4B red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    const std::array<int, 4> redPixel{255, 0, 0, 255}, greenPixel{0, 255, 0, 255};
    // A quad the caller writes in world space where the renderer says, next to copied ones.
    QuadCommand inPlace, copied, other;
    ASSERT_TRUE(inPlace.init(0, nullptr, colourProgram(), BlendFunc::DISABLE));
    V3F_C4B_T2F_Quad* room = renderer->addQuads(&inPlace, 1);
    ASSERT_NE(room, nullptr);
    *room = square(0, 0, red);
    const V3F_C4B_T2F_Quad second = square(8, 0, green);
    copied.init(0, 0u, colourProgram(), BlendFunc::DISABLE, &second, 1, Mat4::IDENTITY);
    renderer->addCommand(&copied);
    EXPECT_EQ(renderer->addQuads(&other, 0), nullptr) << "no room for no quads";
    renderer->render();
    EXPECT_EQ(renderer->getDrawCalls(), 1u) << "written and copied quads of one material: one call";
    EXPECT_EQ(renderer->getDrawnVertices(), 8u);
    EXPECT_EQ(pixel(4, 4), redPixel);
    EXPECT_EQ(pixel(12, 4), greenPixel);

    // Orders 1, 0, 1 with the materials A, B, A: sorted B, A, A, the two A in one call.
    renderer->resetStats();
    const V3F_C4B_T2F_Quad a1 = square(0, 16, red), b = square(4, 16, blue), a2 = square(16, 16, red);
    QuadCommand first, middle, last;
    first.init(1, 0u, colourProgram(), BlendFunc::DISABLE, &a1, 1, Mat4::IDENTITY);
    middle.init(0, 0u, colourProgram(), BlendFunc::ALPHA_NON_PREMULTIPLIED, &b, 1, Mat4::IDENTITY);
    last.init(1, 0u, colourProgram(), BlendFunc::DISABLE, &a2, 1, Mat4::IDENTITY);
    for (QuadCommand* command : {&first, &middle, &last}) renderer->addCommand(command);
    renderer->render();
    EXPECT_EQ(renderer->getDrawCalls(), 2u);
    EXPECT_EQ(pixel(6, 20), redPixel) << "order 1 over order 0";
    EXPECT_EQ(pixel(20, 20), redPixel);

    // A command set up again after it was queued draws that entry with the material it had then.
    renderer->resetStats();
    const V3F_C4B_T2F_Quad c = square(0, 24, green), d = square(8, 24, green);
    first.init(0, 0u, colourProgram(), BlendFunc::DISABLE, &c, 1, Mat4::IDENTITY);
    renderer->addCommand(&first);
    first.init(0, 0u, colourProgram(), BlendFunc::ALPHA_NON_PREMULTIPLIED, &c, 1, Mat4::IDENTITY);
    last.init(0, 0u, colourProgram(), BlendFunc::DISABLE, &d, 1, Mat4::IDENTITY);
    renderer->addCommand(&last);
    renderer->render();
    EXPECT_EQ(renderer->getDrawCalls(), 1u) << "both entries were queued with one material";
    EXPECT_EQ(pixel(12, 28), greenPixel);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A place command keeps no material: each frame's quads draw with the material they were queued
// with, first queued anew, then (the command waiting in this renderer before) in line, batched with
// the quad commands of that material; a null state draws with the built-in program. A place
// queued in another renderer since, or destroyed while it waits, is drawn by neither.
TEST_F(Rendering, PlacedQuadsDrawWithTheMaterialGivenAndOnlyWhereTheyLastWaited) {
    const Color4B red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    const std::array<int, 4> black{0, 0, 0, 255};
    RenderMaterial material;
    material.state = colourProgram();
    material.blend = BlendFunc::DISABLE;
    QuadPlaceCommand first, second;
    QuadCommand copied;
    for (int frame = 0; frame < 2; ++frame) {
        renderer->resetStats();
        first.init(0);
        second.init(0);
        V3F_C4B_T2F_Quad* room = renderer->addQuads(&first, material, 1);
        ASSERT_NE(room, nullptr);
        *room = square(0, 0, red);
        const V3F_C4B_T2F_Quad between = square(8, 0, blue);
        copied.init(0, 0u, colourProgram(), BlendFunc::DISABLE, &between, 1, Mat4::IDENTITY);
        renderer->addCommand(&copied);
        room = renderer->addQuads(&second, material, 1);
        ASSERT_NE(room, nullptr);
        *room = square(16, 0, green);
        renderer->render();
        EXPECT_EQ(renderer->getDrawCalls(), 1u) << "frame " << frame;
        EXPECT_EQ(pixel(4, 4), (std::array<int, 4>{255, 0, 0, 255})) << "frame " << frame;
        EXPECT_EQ(pixel(12, 4), (std::array<int, 4>{0, 0, 255, 255})) << "frame " << frame;
        EXPECT_EQ(pixel(20, 4), (std::array<int, 4>{0, 255, 0, 255})) << "frame " << frame;
    }
    EXPECT_EQ(renderer->addQuads(&first, material, 0), nullptr) << "no room for no quads";

    RenderMaterial builtIn = material;
    builtIn.state = nullptr;
    V3F_C4B_T2F_Quad* room = renderer->addQuads(&first, builtIn, 1);
    ASSERT_NE(room, nullptr);
    *room = square(0, 8, green);  // the built-in program's white texel times the colour
    renderer->render();
    EXPECT_EQ(pixel(4, 12), (std::array<int, 4>{0, 255, 0, 255}));

    renderer->resetStats();
    Renderer other;
    *renderer->addQuads(&first, material, 1) = square(0, 16, red);
    ASSERT_NE(other.addQuads(&first, material, 1), nullptr);
    {
        QuadPlaceCommand gone;
        gone.init(0);
        *renderer->addQuads(&gone, material, 1) = square(8, 16, red);
    }
    renderer->render();
    EXPECT_EQ(renderer->getDrawCalls(), 0u);
    EXPECT_EQ(pixel(4, 20), black) << "moved to the other renderer";
    EXPECT_EQ(pixel(12, 20), black) << "gone";
    other.clean();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Batches of one run of quads draw from the renderer's shared quad indices, other batches from
// indices of their own: quads alternating materials behind a triangle of another material (so
// their corners start at vertex 3), a long run that starts at a quad boundary, and a run that outgrows
// the shared indices of an earlier, smaller frame all land where they were placed.
TEST_F(Rendering, QuadsLandWhereQueuedWhereverTheirCornersStartInTheFrame) {
    const Color4B red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    const std::array<int, 4> redPixel{255, 0, 0, 255}, greenPixel{0, 255, 0, 255}, bluePixel{0, 0, 255, 255};
    const V3F_C4B_T2F corners[3] = {{Vec3(24, 24, 0), blue, {0, 0}}, {Vec3(32, 24, 0), blue, {0, 0}},
                                    {Vec3(24, 32, 0), blue, {0, 0}}};
    const unsigned short order[3] = {0, 1, 2};
    TrianglesCommand triangle;
    triangle.init(0, 0u, colourProgram(), BlendFunc::ADDITIVE, {corners, 3, order, 3}, Mat4::IDENTITY);
    // Two blend functions alternate: every quad is a batch of its own.
    const V3F_C4B_T2F_Quad a = square(0, 0, red), b = square(8, 0, green), c = square(16, 0, red);
    QuadCommand qa, qb, qc;
    qa.init(0, 0u, colourProgram(), BlendFunc::DISABLE, &a, 1, Mat4::IDENTITY);
    qb.init(0, 0u, colourProgram(), BlendFunc::ALPHA_NON_PREMULTIPLIED, &b, 1, Mat4::IDENTITY);
    qc.init(0, 0u, colourProgram(), BlendFunc::DISABLE, &c, 1, Mat4::IDENTITY);

    for (RenderCommand* command : std::initializer_list<RenderCommand*>{&triangle, &qa, &qb, &qc})
        renderer->addCommand(command);
    renderer->render();
    EXPECT_EQ(renderer->getDrawCalls(), 4u);
    EXPECT_EQ(pixel(4, 4), redPixel);
    EXPECT_EQ(pixel(12, 4), greenPixel);
    EXPECT_EQ(pixel(20, 4), redPixel);
    EXPECT_EQ(pixel(25, 25), bluePixel);

    // Without the triangle the same quads start at vertex 0; then a frame of many more quads
    // than any before, one material, in one call.
    renderer->clear(Color4F(0, 0, 0, 1));
    for (QuadCommand* command : {&qa, &qb, &qc}) renderer->addCommand(command);
    renderer->render();
    EXPECT_EQ(pixel(12, 4), greenPixel);
    EXPECT_EQ(pixel(20, 4), redPixel);

    renderer->clear(Color4F(0, 0, 0, 1));
    renderer->resetStats();
    constexpr int kQuads = 5000;  // past the shared indices made for the frames before
    std::vector<V3F_C4B_T2F_Quad> many(kQuads, square(-16, -16, red));  // off the picture
    many.back() = square(8, 16, green);
    std::vector<QuadCommand> commands(kQuads);
    for (int i = 0; i < kQuads; ++i) {
        commands[size_t(i)].init(0, 0u, colourProgram(), BlendFunc::DISABLE, &many[size_t(i)], 1, Mat4::IDENTITY);
        renderer->addCommand(&commands[size_t(i)]);
    }
    renderer->render();
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    EXPECT_EQ(pixel(12, 20), greenPixel) << "the last of the run";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // A run past 65,536 vertices (quads are drawn through 16-bit indices, 16,384 quads at a
    // time): the quads on either side of each such edge and the run's last land where queued,
    // and so does a triangle queued after the run (its indices count from the frame's start).
    renderer->clear(Color4F(0, 0, 0, 1));
    constexpr int kLong = 40000;
    many.assign(kLong, square(-16, -16, red));
    const struct {
        int quad;
        float x, y;
        Color4B color;
        std::array<int, 4> expected;
    } marks[] = {{16383, 0, 24, blue, bluePixel},   {16384, 8, 24, green, greenPixel},
                 {32767, 16, 24, blue, bluePixel},  {32768, 0, 16, green, greenPixel},
                 {kLong - 1, 8, 16, red, redPixel}};
    for (const auto& mark : marks) many[size_t(mark.quad)] = square(mark.x, mark.y, mark.color);
    commands = std::vector<QuadCommand>(kLong);
    for (int i = 0; i < kLong; ++i) {
        commands[size_t(i)].init(0, 0u, colourProgram(), BlendFunc::DISABLE, &many[size_t(i)], 1, Mat4::IDENTITY);
        renderer->addCommand(&commands[size_t(i)]);
    }
    renderer->addCommand(&triangle);
    renderer->render();
    for (const auto& mark : marks)
        EXPECT_EQ(pixel(int(mark.x) + 4, int(mark.y) + 4), mark.expected) << "quad " << mark.quad;
    EXPECT_EQ(pixel(25, 25), bluePixel) << "the triangle after the run";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A custom command's own GL (another program made current) leaves the next batch to bind its
// program again, though the renderer skips binding a program already in use.
TEST_F(Rendering, ABatchAfterACommandThatUsedAnotherProgramDrawsWithItsOwn) {
    const V3F_C4B_T2F_Quad before = square(0, 0, Color4B(255, 0, 0, 255));
    const V3F_C4B_T2F_Quad after = square(16, 0, Color4B(0, 255, 0, 255));
    QuadCommand first, second;
    first.init(0, 0u, colourProgram(), BlendFunc::DISABLE, &before, 1, Mat4::IDENTITY);
    second.init(0, 0u, colourProgram(), BlendFunc::DISABLE, &after, 1, Mat4::IDENTITY);
    GLProgramState* textured =
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    ASSERT_NE(textured, nullptr);
    textured->getGLProgram()->use();
    const GLuint other = textured->getGLProgram()->getProgram();
    CustomCommand foreign;
    foreign.init(0);
    foreign.func = [&] { glUseProgram(other); };
    for (RenderCommand* command : std::initializer_list<RenderCommand*>{&first, &foreign, &second})
        renderer->addCommand(command);
    renderer->render();
    EXPECT_EQ(pixel(4, 4), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(20, 4), (std::array<int, 4>{0, 255, 0, 255})) << "drawn with the colour program";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Rendering, GlobalOrderThenQueueOrderDecideWhatIsOnTop) {
    const V3F_C4B_T2F_Quad under = square(0, 0, Color4B(255, 0, 0, 255));
    const V3F_C4B_T2F_Quad over = square(4, 0, Color4B(0, 0, 255, 255));
    QuadCommand first, second;
    first.init(1, 0u, colourProgram(), BlendFunc::DISABLE, &under, 1, Mat4::IDENTITY);
    second.init(0, 0u, colourProgram(), BlendFunc::DISABLE, &over, 1, Mat4::IDENTITY);
    renderer->addCommand(&first);
    renderer->addCommand(&second);
    renderer->render();
    EXPECT_EQ(pixel(6, 4)[0], 255) << "the higher global order draws last";

    // Orders queued out of order: each order's commands keep the order they were queued in,
    // triangles among quads included, and each draws its own vertices.
    const Color4B red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255);
    const V3F_C4B_T2F corners[3] = {{Vec3(0, 16, 0), blue, {0, 0}}, {Vec3(32, 16, 0), blue, {0, 0}},
                                    {Vec3(0, 32, 0), blue, {0, 0}}};
    const unsigned short indices[3] = {0, 1, 2};
    const V3F_C4B_T2F_Quad low = square(0, 16, green), high = square(0, 16, red), last = square(8, 16, green);
    TrianglesCommand triangle;
    QuadCommand lowQuad, highQuad, lastQuad;
    highQuad.init(2, 0u, colourProgram(), BlendFunc::DISABLE, &high, 1, Mat4::IDENTITY);
    triangle.init(1, 0u, colourProgram(), BlendFunc::DISABLE, {corners, 3, indices, 3}, Mat4::IDENTITY);
    lowQuad.init(1, 0u, colourProgram(), BlendFunc::DISABLE, &low, 1, Mat4::IDENTITY);
    lastQuad.init(2, 0u, colourProgram(), BlendFunc::DISABLE, &last, 1, Mat4::IDENTITY);
    renderer->clear(Color4F(0, 0, 0, 1));
    for (RenderCommand* command : std::initializer_list<RenderCommand*>{&highQuad, &triangle, &lowQuad, &lastQuad})
        renderer->addCommand(command);
    renderer->render();
    const std::array<int, 4> redPixel{255, 0, 0, 255}, greenPixel{0, 255, 0, 255}, bluePixel{0, 0, 255, 255};
    EXPECT_EQ(pixel(4, 20), redPixel) << "order 2 over order 1";
    EXPECT_EQ(pixel(12, 20), greenPixel) << "queued after the red quad of its order";
    EXPECT_EQ(pixel(20, 20), bluePixel) << "the triangle where nothing of order 2 covers it";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Rendering, AGroupDrawsItsQueueAtItsPlaceIntoAFrameBufferOfItsOwn) {
    GLuint target = 0, targetFbo = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &targetFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);

    std::vector<std::string> log;
    const V3F_C4B_T2F_Quad green = square(0, 0, Color4B(0, 255, 0, 255));
    GroupCommand group;
    CustomCommand setUp, tearDown, after;
    QuadCommand inside;
    group.init(0);
    setUp.init(0);
    setUp.func = [&] {
        log.push_back("set up");
        renderer->pushFrameBuffer(targetFbo, 0, 0, 8, 8);
        renderer->clear(Color4F(1, 1, 1, 1));
    };
    inside.init(0, 0u, colourProgram(), BlendFunc::DISABLE, &green, 1, Mat4::IDENTITY);
    tearDown.init(0);
    tearDown.func = [&] {
        log.push_back("tear down");
        renderer->popFrameBuffer();
    };
    after.init(0);
    after.func = [&] { log.push_back("after"); };

    renderer->pushGroup(&group);
    renderer->addCommand(&setUp);
    renderer->addCommand(&inside);
    renderer->addCommand(&tearDown);
    renderer->popGroup();
    renderer->addCommand(&after);
    EXPECT_EQ(renderer->getQueuedCount(), 5u);
    renderer->render();
    EXPECT_EQ(log, (std::vector<std::string>{"set up", "tear down", "after"}));

    EXPECT_EQ(pixel(4, 4), (std::array<int, 4>{0, 0, 0, 255})) << "nothing drawn to the window's buffer";
    GLint bound = 0, viewport[4] = {};
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(GLuint(bound), fbo) << "the binding before the push is back";
    EXPECT_EQ(viewport[2], kSize);
    glBindFramebuffer(GL_FRAMEBUFFER, targetFbo);
    // The target is 8 pixels across, but the projection is the window's: 8 units cover a quarter.
    EXPECT_EQ(pixel(1, 1), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pixel(7, 7), (std::array<int, 4>{255, 255, 255, 255}));
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glDeleteFramebuffers(1, &targetFbo);
    glDeleteTextures(1, &target);
}

// One command set up frame after frame with a model-view, the identity and another model-view
// lands where each says; quads queued while a render runs are drawn by the next one, and the
// frames after it, bigger and smaller, still draw every quad where it was placed.
TEST_F(Rendering, ModelViewsAndFramesOfChangingSizeDrawWhereEachFrameSays) {
    const Color4B red(255, 0, 0, 255), green(0, 255, 0, 255);
    const std::array<int, 4> redPixel{255, 0, 0, 255}, greenPixel{0, 255, 0, 255}, blackPixel{0, 0, 0, 255};
    const V3F_C4B_T2F_Quad q = square(0, 0, red);
    Mat4 up, right;
    Mat4::createTranslation(0, 16, 0, &up);
    Mat4::createTranslation(16, 0, 0, &right);
    QuadCommand quad;
    struct Step {
        const Mat4* modelView;
        int x, y;  // a pixel inside the square it should draw
    };
    for (const Step& step : {Step{&up, 4, 20}, Step{&Mat4::IDENTITY, 4, 4}, Step{&right, 20, 4}}) {
        renderer->clear(Color4F(0, 0, 0, 1));
        quad.init(0, 0u, colourProgram(), BlendFunc::DISABLE, &q, 1, *step.modelView);
        renderer->addCommand(&quad);
        renderer->render();
        EXPECT_EQ(pixel(step.x, step.y), redPixel) << step.x << "," << step.y;
        for (const std::array<int, 2>& other : {std::array<int, 2>{4, 20}, {4, 4}, {20, 4}})
            if (other[0] != step.x || other[1] != step.y) EXPECT_EQ(pixel(other[0], other[1]), blackPixel);
    }

    // A custom command that queues quads while the render draws: they wait for the next render.
    std::vector<V3F_C4B_T2F_Quad> late;
    for (int i = 0; i < 4; ++i) late.push_back(square(float(i * 8), 24, green));
    std::vector<std::unique_ptr<QuadCommand>> lateCommands;
    CustomCommand queuing;
    queuing.init(0);
    queuing.func = [&] {
        for (const V3F_C4B_T2F_Quad& l : late) {
            lateCommands.push_back(std::make_unique<QuadCommand>());
            lateCommands.back()->init(0, 0u, colourProgram(), BlendFunc::DISABLE, &l, 1, Mat4::IDENTITY);
            renderer->addCommand(lateCommands.back().get());
        }
    };
    renderer->clear(Color4F(0, 0, 0, 1));
    renderer->addCommand(&queuing);
    renderer->render();
    EXPECT_EQ(pixel(4, 28), blackPixel) << "queued during the render: not drawn by it";
    EXPECT_EQ(renderer->getQueuedCount(), late.size());
    renderer->render();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixel(i * 8 + 4, 28), greenPixel) << i;

    // Frames of many quads, then few, then many again.
    std::vector<V3F_C4B_T2F_Quad> grid;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) grid.push_back(square(float(x * 8), float(y * 8), (x + y) % 2 ? green : red));
    std::vector<QuadCommand> gridCommands(grid.size());
    for (size_t count : {grid.size(), size_t(1), grid.size()}) {
        renderer->clear(Color4F(0, 0, 0, 1));
        for (size_t i = 0; i < count; ++i) {
            gridCommands[i].init(0, 0u, colourProgram(), BlendFunc::DISABLE, &grid[i], 1, Mat4::IDENTITY);
            renderer->addCommand(&gridCommands[i]);
        }
        renderer->render();
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool drawn = size_t(y * 4 + x) < count;
                EXPECT_EQ(pixel(x * 8 + 4, y * 8 + 4), !drawn ? blackPixel : (x + y) % 2 ? greenPixel : redPixel)
                    << count << " quads, square " << x << "," << y;
            }
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Rendering, CustomCommandsFindNoBufferBoundAndNoArrayEnabled) {
    const V3F_C4B_T2F_Quad q = square(0, 0, Color4B(255, 0, 0, 255));
    QuadCommand quad;
    quad.init(0, 0u, colourProgram(), BlendFunc::DISABLE, &q, 1, Mat4::IDENTITY);
    CustomCommand custom;
    custom.init(0);
    GLint arrayBuffer = -1, elementBuffer = -1, enabled = -1;
    custom.func = [&] {
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
        glGetVertexAttribiv(VERTEX_ATTRIB_COLOR, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        glEnableVertexAttribArray(VERTEX_ATTRIB_NORMAL);  // left on: the renderer must cope
    };
    renderer->addCommand(&quad);
    renderer->addCommand(&custom);
    renderer->addCommand(&quad);
    renderer->render();
    EXPECT_EQ(arrayBuffer, 0);
    EXPECT_EQ(elementBuffer, 0);
    EXPECT_EQ(enabled, 0);
    renderer->addCommand(&quad);
    renderer->render();
    GLint normal = -1;
    glGetVertexAttribiv(VERTEX_ATTRIB_NORMAL, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &normal);
    EXPECT_EQ(normal, 0) << "a render leaves no array of its own or a command's enabled";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Rendering, TexturesGLCannotHoldAreRefusedOnceWithALogLine) {
    LogCapture logs;
    struct Case {
        const char* what;
        std::function<bool(Texture2D*)> make;
        const char* logged;
    } cases[] = {
        {"no size", [](Texture2D*) { return true; }, "a texture of 0 x 0 pixels cannot be drawn"},
        {"wider than GL's maximum",
         [](Texture2D* t) { return t->initWithString("x", "Arial", 12, Size(100000, 2)); },
         "more than GL takes"},
    };
    for (const Case& c : cases) {
        logs.clear();
        auto* texture = new Texture2D();
        ASSERT_TRUE(c.make(texture)) << c.what;
        unsigned int name = 7;
        EXPECT_FALSE(texture->prepareForDrawing(&name)) << c.what;
        EXPECT_EQ(name, 0u);
        EXPECT_TRUE(logs.contains(c.logged)) << c.what << ": " << logs.text();
        const size_t lines = logs.lines().size();
        EXPECT_FALSE(texture->prepareForDrawing(&name));
        EXPECT_EQ(logs.lines().size(), lines) << c.what << ": told once";
        QuadCommand command;
        const V3F_C4B_T2F_Quad q = square(0, 0, Color4B::WHITE);
        EXPECT_FALSE(command.init(0, texture, nullptr, BlendFunc::DISABLE, &q, 1, Mat4::IDENTITY))
            << c.what << ": a command of it draws nothing";
        texture->release();
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Rendering, DataShorterThanItsSizeUploadsBlankForTheRest) {
    const unsigned char two[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(two, sizeof two, Texture2DPixelFormat::RGBA8888, 4, 4, Size(4, 4)));
    unsigned int name = 0;
    ASSERT_TRUE(texture->prepareForDrawing(&name));
    EXPECT_NE(name, 0u);
    V3F_C4B_T2F_Quad q = square(0, 0, Color4B::WHITE);
    QuadCommand command;
    ASSERT_TRUE(command.init(0, texture, nullptr, BlendFunc::DISABLE, &q, 1, Mat4::IDENTITY));
    renderer->addCommand(&command);
    renderer->render();
    EXPECT_EQ(pixel(0, 7), (std::array<int, 4>{255, 0, 0, 255})) << "the first texel at the top left";
    EXPECT_EQ(pixel(7, 0)[3], 0) << "the missing texels are blank";
    texture->release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The system makes a new context at the address of one that ended, now and then: there the
// names of the old one (cached programs, uploaded textures) are nothing or something else. Its
// owner said the old one ended, so the engine makes its names again. Played here in one context:
// its names are deleted behind the engine's back and it is declared ended, as if the next one
// stood at its address.
TEST_F(Rendering, AContextAtTheAddressOfOneThatEndedGetsNamesOfItsOwn) {
    const unsigned char red[4] = {255, 0, 0, 255};
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(red, sizeof red, Texture2DPixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    auto draw = [&](float x) {
        const V3F_C4B_T2F_Quad coloured = square(x, 0, Color4B(0, 255, 0, 255)), textured = square(x, 16, Color4B::WHITE);
        QuadCommand plain, sprite;
        plain.init(0, 0u, colourProgram(), BlendFunc::DISABLE, &coloured, 1, Mat4::IDENTITY);
        EXPECT_TRUE(sprite.init(0, texture, nullptr, BlendFunc::DISABLE, &textured, 1, Mat4::IDENTITY));
        renderer->addCommand(&plain);
        renderer->addCommand(&sprite);
        renderer->render();
    };
    draw(0);
    EXPECT_EQ(pixel(4, 4), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(pixel(4, 20), (std::array<int, 4>{255, 0, 0, 255}));

    const void* old = currentGLContext();
    EXPECT_EQ(currentGLContext(), old) << "one context, one identity";
    const GLuint program = colourProgram()->getGLProgram()->getProgram();
    const GLuint name = texture->getName();
    ASSERT_NE(program, 0u);
    ASSERT_NE(name, 0u);
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteTextures(1, &name);
    GL::invalidateStateCache();
    endGLContext(old);
    EXPECT_NE(currentGLContext(), old) << "the context at the old address is another";

    draw(16);
    EXPECT_EQ(pixel(20, 4), (std::array<int, 4>{0, 255, 0, 255})) << "the program linked again";
    EXPECT_EQ(pixel(20, 20), (std::array<int, 4>{255, 0, 0, 255})) << "the texture uploaded again";
    EXPECT_NE(colourProgram()->getGLProgram()->getProgram(), 0u);
    texture->release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Rendering, TextureParametersAndMipmapsAreTheTexturesOwn) {
    std::vector<unsigned char> pixels(4 * 4 * 4, 200);
    auto* texture = new Texture2D();
    ASSERT_TRUE(texture->initWithData(pixels.data(), ssize_t(pixels.size()), Texture2DPixelFormat::RGBA8888, 4, 4,
                                      Size(4, 4)));
    auto parameter = [&](GLenum name) {
        unsigned int bound = 0;
        EXPECT_TRUE(texture->prepareForDrawing(&bound));
        glBindTexture(GL_TEXTURE_2D, bound);
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
        return value;
    };
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR) << "antialiased unless told otherwise";
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    texture->setAliasTexParameters();
    EXPECT_EQ(parameter(GL_TEXTURE_MAG_FILTER), GL_NEAREST) << "a change applies to the uploaded texture";
    texture->generateMipmap();
    texture->setAntiAliasTexParameters();
    EXPECT_EQ(parameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    GLint smallest = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &smallest);
    EXPECT_EQ(smallest, 1) << "the mipmap levels exist down to 1 x 1";
    texture->setTexParameters({GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT});
    EXPECT_EQ(parameter(GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    texture->release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
