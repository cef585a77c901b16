// GL programs, the program cache and program states, without a GL context and with one.
#include <GL/glew.h>

#include "tests/engine/GLTestContext.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/GLContext.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavik2d;

namespace {

// Checks programs, their cache and their states in two settings. Without a GL context a program
// keeps its sources and the values set on it but stays unlinked, so those tests read back what was
// stored. The last two tests open a real context and check that programs link and that a state's
// values arrive in GL; they skip where no context can be opened. Sources make a program, a state
// wraps the program and collects uniform values, and apply() hands these to GL. The context must
// be open before a program is created if it is to link at creation.
const char* const kVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying vec4 v_color;
void main() {
    gl_Position = TV_MVPMatrix * a_position;
    v_color = a_color;
}
)";

// Both uniforms feed the output colour, because a GLSL linker may drop unused ones and the tests
// below count exactly two.
const char* const kFragment = R"(
precision mediump float;
uniform vec4 u_tint;
uniform float u_scale;
varying lowp vec4 v_color;
void main() {
    gl_FragColor = v_color * u_tint * u_scale;
}
)";

// Two tests walk this list, one for presence and one for linking, so a default key left out here
// is checked by neither loop.
const char* const kDefaultKeys[] = {
    GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_CAPTURED,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_CAPTURED, GLProgram::SHADER_NAME_POSITION_COLOR,
    GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, GLProgram::SHADER_NAME_POSITION_TEXTURE,
    GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, GLProgram::SHADER_NAME_POSITION_U_COLOR,
    GLProgram::SHADER_NAME_POSITION_GRAYSCALE, GLProgram::SHADER_NAME_LABEL_OUTLINE,
    GLProgram::SHADER_NAME_LABEL_GLOW, GLProgram::SHADER_NAME_LABEL_SHADOW,
};

// Drains what the test autoreleased.
class GLPrograms : public ::testing::Test {
protected:
    // A member of the fixture, so it outlives the locals of a test body, the GL context among
    // them.
    AutoreleasePool pool;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Without a context

TEST_F(GLPrograms, WithoutAContextAProgramKeepsItsSourcesAndValues) {
    // Everything below rests on this: with a context left current, the program would be linked at
    // creation.
    ASSERT_FALSE(hasGLContext());
    auto* program = GLProgram::createWithByteArrays(kVertex, kFragment, "A;B=2");
    ASSERT_NE(program, nullptr) << "kept for a later link";
    EXPECT_FALSE(program->isLinked());
    EXPECT_EQ(program->getProgram(), 0u);
    // The source comes back exactly as it was given, with nothing added to it.
    EXPECT_EQ(program->getVertexSource(), kVertex);
    LogCapture logs;
    EXPECT_FALSE(program->link());
    EXPECT_TRUE(logs.contains("GLProgram: no GL context")) << logs.text();
    // An unknown uniform is a null pointer and an unknown attribute is -1, so callers have to
    // check before using either.
    EXPECT_EQ(program->getUniform("u_tint"), nullptr) << "nothing is known before a link";
    EXPECT_EQ(program->getAttribLocation("a_position"), -1);

    program->setUniformLocationWith2f(4, 1, 2);
    // GL gives -1 as the location of a name it does not know, so a value set there has to vanish
    // quietly.
    program->setUniformLocationWith1i(-1, 9);
    EXPECT_EQ(program->getUniformValues(4), (std::vector<float>{1, 2}));
    EXPECT_TRUE(program->getUniformValues(-1).empty()) << "a negative location is no uniform";
    const int ints[] = {1, 2, 3, 4, 5, 6};
    // Two elements of three integers are kept as six floats.
    program->setUniformLocationWith3iv(5, ints, 2);
    EXPECT_EQ(program->getUniformValues(5), (std::vector<float>{1, 2, 3, 4, 5, 6}));
    program->setUniformLocationWith4iv(6, nullptr, 1);
    EXPECT_TRUE(program->getUniformValues(6).empty()) << "a null array is refused";
    program->use();  // nothing to use, nothing to crash

    program->reset();
    EXPECT_TRUE(program->getVertexSource().empty());
    EXPECT_TRUE(program->getUniformValues(4).empty());
}

TEST_F(GLPrograms, EmptyOrUnreadableSourcesMakeNoProgram) {
    LogCapture logs;
    // Both sources have to hold text: one that is null or empty is enough for a null result,
    // though a full pair is kept even without a context.
    EXPECT_EQ(GLProgram::createWithByteArrays(nullptr, kFragment), nullptr);
    EXPECT_EQ(GLProgram::createWithByteArrays(kVertex, ""), nullptr);
    EXPECT_EQ(GLProgram::createWithFilenames("no.vert", "no.frag"), nullptr);
    EXPECT_TRUE(logs.contains("GLProgram: cannot read the shader files \"no.vert\" and \"no.frag\"")) << logs.text();
}

TEST_F(GLPrograms, TheCacheHoldsProgramsByKey) {
    GLProgramCache cache;
    cache.loadDefaultGLPrograms();
    // No context is open, so this shows only that each key has a program, not that it links.
    for (const char* key : kDefaultKeys) EXPECT_NE(cache.getGLProgram(key), nullptr) << key;
    GLProgram* colour = cache.getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
    cache.reloadDefaultGLPrograms();
    EXPECT_EQ(cache.getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR), colour) << "reloaded in place";

    // Made with new, so the test holds one reference of its own and the cache's retain brings the
    // count to 2.
    auto* mine = new GLProgram();
    cache.addGLProgram(mine, "mine");
    EXPECT_EQ(mine->getReferenceCount(), 2u) << "retained";
    cache.addGLProgram(mine, "mine");
    EXPECT_EQ(mine->getReferenceCount(), 2u) << "the same again changes nothing";
    cache.addGLProgram(nullptr, "mine");
    EXPECT_EQ(cache.getGLProgram("mine"), nullptr) << "null removes";

    // Defaults not asked for yet: one replaced or removed before then stays as it was set.
    GLProgramCache fresh;
    // A second cache, because the first has already handed out all its defaults.
    fresh.loadDefaultGLPrograms();
    auto* replacement = new GLProgram();
    fresh.addGLProgram(replacement, GLProgram::SHADER_NAME_POSITION_TEXTURE);
    // From here the cache's reference keeps the program alive, so the pointer is good only while
    // the cache holds it.
    replacement->release();
    // The removal has to be remembered, or the next request for this key would make the default
    // after all.
    fresh.addGLProgram(nullptr, GLProgram::SHADER_NAME_POSITION_U_COLOR);
    EXPECT_EQ(fresh.getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE), replacement);
    EXPECT_EQ(fresh.getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR), nullptr);
    EXPECT_NE(fresh.getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR), nullptr) << "the others still come";
    // Setting null above gave back the cache's reference; the one left is the test's own, which
    // also makes reading the count valid.
    EXPECT_EQ(mine->getReferenceCount(), 1u);
    mine->release();
}

TEST_F(GLPrograms, StatesKeepValuesByNameAndByLocation) {
    auto* program = GLProgram::createWithByteArrays(kVertex, kFragment);
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getUniformCount(), 0) << "an unlinked program reports no uniforms";
    state->setUniformFloat("u_scale", 0.5f);
    // With nothing linked, a location cannot be matched to a name, so location 3 is a value of its
    // own beside "u_scale". The four calls therefore leave three values: "u_scale", 3 and
    // "u_tint".
    state->setUniformFloat(3, 0.25f);
    state->setUniformVec4("u_tint", Vec4(1, 2, 3, 4));
    state->setUniformFloat("u_scale", 0.75f);
    EXPECT_EQ(state->getUniformCount(), 3) << "a name set twice is one value";
    std::vector<float> values;
    ASSERT_TRUE(state->getUniformValue("u_scale", &values));
    EXPECT_EQ(values, std::vector<float>{0.75f});
    // The output vector is replaced, not appended to: it holds one float after each of these
    // reads.
    ASSERT_TRUE(state->getUniformValue(3, &values));
    EXPECT_EQ(values, std::vector<float>{0.25f});
    EXPECT_FALSE(state->getUniformValue("u_none", &values));

    LogCapture logs;
    // Null data with a count of 2, then real data with a count of 0: each is refused and stores
    // nothing under its name.
    state->setUniformVec2v("u_pair", 2, nullptr);
    state->setUniformFloatv("u_list", 0, &values[0]);
    EXPECT_FALSE(state->getUniformValue("u_pair", nullptr));
    EXPECT_FALSE(state->getUniformValue("u_list", nullptr));
    EXPECT_TRUE(logs.contains("setUniformVec2v needs an array of at least one element")) << logs.text();
    const Vec3 triple[] = {Vec3(1, 2, 3), Vec3(4, 5, 6)};
    // Vectors are stored flat, so two of three components read back as six floats in order.
    state->setUniformVec3v("u_triple", 2, triple);
    ASSERT_TRUE(state->getUniformValue("u_triple", &values));
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3, 4, 5, 6}));

    // A texture is stored as its unit and its name. The first sampler gets unit 1 and the second
    // unit 2; setting the first again turns {1, 7} into {1, 9} and leaves {2, 8} alone.
    state->setUniformTexture("u_first", 7u);
    state->setUniformTexture("u_second", 8u);
    state->setUniformTexture("u_first", 9u);
    ASSERT_TRUE(state->getUniformValue("u_first", &values));
    EXPECT_EQ(values, (std::vector<float>{1, 9})) << "unit 1 kept (0 is the node's texture), new texture";
    ASSERT_TRUE(state->getUniformValue("u_second", &values));
    EXPECT_EQ(values, (std::vector<float>{2, 8}));

    GLProgramState* copy = state->clone();
    // Written on the copy and read from the original, so shared storage would show 2 instead of
    // 0.75.
    copy->setUniformFloat("u_scale", 2.0f);
    ASSERT_TRUE(state->getUniformValue("u_scale", &values));
    EXPECT_EQ(values, std::vector<float>{0.75f}) << "a clone's values are its own";
    EXPECT_EQ(copy->getGLProgram(), program);
    state->applyUniforms();  // no context: values stay, nothing crashes
}

TEST_F(GLPrograms, AttributePointersGiveTheAttributeFlags) {
    GLProgramState* state = GLProgramState::create(GLProgram::createWithByteArrays(kVertex, kFragment));
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 3, 0x1406, false, 24, nullptr);
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_TEX_COORD, 2, 0x1406, false, 24, nullptr);
    // The second pointer for the position replaces the first, which is why three calls count as
    // two attributes.
    state->setVertexAttribPointer(GLProgram::ATTRIBUTE_NAME_POSITION, 2, 0x1406, false, 16, nullptr);
    EXPECT_EQ(state->getVertexAttribCount(), 2);
    // Each attribute sets the bit of its slot: position is 0 and texture coordinates are 2, so the
    // flags are 1 + 4 = 5. Bit 1, the colour's, stays clear.
    EXPECT_EQ(state->getVertexAttribsFlags(), (1u << 0) | (1u << 2));
    EXPECT_EQ(GLProgramState::create(nullptr), nullptr);
}

TEST_F(GLPrograms, SharedStatesAreOnePerProgram) {
    GLProgramState* first = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR);
    ASSERT_NE(first, nullptr);
    // One program has one shared state, so a value set through it is seen by all who asked this
    // way; create() gives a separate state each time.
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(first->getGLProgram()), first);
    EXPECT_NE(GLProgramState::create(first->getGLProgram()), first);
    LogCapture logs;
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("no such program"), nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithShaders("none.vert", "none.frag", ""), nullptr);
    // Shared states do not belong to the fixture, so the test ends by purging them.
    GLProgramState::purgeSharedStates();
}

// ---------------------------------------------------------------------------------------------
// With a context

TEST_F(GLPrograms, WithAContextProgramsLinkAndUniformsReachGL) {
    enginetest::GLTestContext context;
    // The skip also covers a missing visual, a failed context or a failed GLEW start, since open()
    // is false for each.
    if (!context.open()) GTEST_SKIP() << "no X display with GLX";
    ASSERT_TRUE(hasGLContext());

    auto* program = GLProgram::createWithByteArrays(kVertex, kFragment, "UNUSED=1");
    ASSERT_NE(program, nullptr) << program;
    ASSERT_TRUE(program->isLinked()) << program->getProgramLog();
    EXPECT_NE(program->getProgram(), 0u);
    EXPECT_EQ(program->getAttribLocation(GLProgram::ATTRIBUTE_NAME_POSITION), 0) << "the engine's slot";
    EXPECT_EQ(program->getAttribLocation(GLProgram::ATTRIBUTE_NAME_COLOR), 1);
    const Uniform* tint = program->getUniform("u_tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->type, unsigned(GL_FLOAT_VEC4));
    // The matrix is active too, as the vertex shader uses it, but only "u_tint" and "u_scale"
    // count as the user's.
    EXPECT_EQ(program->getUserUniforms().size(), 2u) << "built-ins are kept apart";
    EXPECT_GE(program->getUniformLocation(GLProgram::UNIFORM_NAME_MVP_MATRIX), 0);
    ASSERT_NE(program->getVertexAttrib("a_color"), nullptr);
    EXPECT_EQ(program->getVertexAttrib("a_color")->index, 1u);

    GLProgramState* state = GLProgramState::create(program);
    EXPECT_EQ(state->getUniformCount(), 2) << "one value per user uniform";
    state->setUniformVec4("u_tint", Vec4(0.25f, 0.5f, 0.75f, 1));
    // Set by location this time, so both ways of naming a uniform are followed into GL.
    state->setUniformFloat(program->getUniformLocation("u_scale"), 3.0f);
    state->apply(Mat4::IDENTITY);
    float tintValue[4] = {};
    // This asks the program object in GL, not the state, so it shows that apply() passed the
    // values on.
    glGetUniformfv(program->getProgram(), tint->location, tintValue);
    EXPECT_EQ(tintValue[2], 0.75f);
    float scale = 0;
    glGetUniformfv(program->getProgram(), program->getUniformLocation("u_scale"), &scale);
    EXPECT_EQ(scale, 3.0f);
    // GL holds an error until it is asked for, so this one check covers the calls before it.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    LogCapture logs;
    // With a context the sources are compiled at creation, so a broken one gives null at once.
    EXPECT_EQ(GLProgram::createWithByteArrays("void main() { undefined_thing; }", kFragment), nullptr);
    EXPECT_TRUE(logs.contains("GLProgram: the vertex shader does not compile")) << logs.text();
}

TEST_F(GLPrograms, WithAContextEveryDefaultProgramLinks) {
    enginetest::GLTestContext context;
    if (!context.open()) GTEST_SKIP() << "no X display with GLX";
    // Declared after the context and so destroyed before it: the cache lets go of its programs
    // while the context is still current.
    GLProgramCache cache;
    cache.loadDefaultGLPrograms();
    for (const char* key : kDefaultKeys) {
        GLProgram* program = cache.getGLProgram(key);
        ASSERT_NE(program, nullptr) << key;
        // Not an assertion that stops the test, so one run reports every program that fails, with
        // its logs.
        EXPECT_TRUE(program->isLinked()) << key << ": " << program->getVertexShaderLog()
                                         << program->getFragmentShaderLog() << program->getProgramLog();
    }
}
