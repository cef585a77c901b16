// Materials read from material files: techniques, passes, uniform values and render states.
#include <GL/glew.h>

#include "tests/engine/GLTestContext.h"

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Properties.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Pass.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Technique.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace tavik2d;
namespace fs = std::filesystem;

namespace {

// Settings are spread over the levels on purpose: depthTest on the material, blending and culling
// on pass base, and depthWrite on a pass without a shader. The technique glowing lists no passes,
// so those it has must come from plain.
const char* const kMaterial = R"(
material crate
{
    renderState { depthTest = true }
    technique plain
    {
        pass base
        {
            shader
            {
                vertexShader = shaders/crate.vert
                fragmentShader = shaders/crate.frag
                u_tint = 1, 0.5, 0.25, 1
                u_scale = 2
                u_color = NODE_COLOR
            }
            renderState
            {
                blend = true
                blendSrc = SRC_ALPHA
                blendDst = ONE_MINUS_SRC_ALPHA
                cullFaceSide = front
            }
        }
        pass outline { renderState { depthWrite = false } }
    }
    technique glowing : plain
    {
        renderState { blend = false }
    }
}
)";

// TV_MVPMatrix is not declared here, so the engine has to supply it before the shader compiles.
// The source that the program reports must still equal this text.
const char* const kVertex = "attribute vec4 a_position;\nvoid main() { gl_Position = TV_MVPMatrix * a_position; }\n";
// All three uniforms feed the colour, because a GLSL compiler may drop a uniform that does not
// affect the output.
const char* const kFragment =
    "uniform vec4 u_tint;\nuniform float u_scale;\nuniform vec4 u_color;\n"
    "void main() { gl_FragColor = u_tint * u_scale * u_color; }\n";

// Gives each test its own resource directory with real material and shader files, so loading goes
// through FileUtils.
class Materials : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's files.
        root = fs::temp_directory_path() /
               ("material-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root / "shaders");
        std::ofstream(root / "crate.material") << kMaterial;
        std::ofstream(root / "empty.material") << "material nothing { }";
        std::ofstream(root / "shaders" / "crate.vert") << kVertex;
        std::ofstream(root / "shaders" / "crate.frag") << kFragment;
        // The material names its shaders by relative path, so the root must be set before a test
        // loads anything.
        FileUtils::getInstance()->setDefaultResourceRootPath(root.string());
    }
    void TearDown() override {
        // Shared program states and the FileUtils instance outlive a test, so they are dropped
        // here; otherwise the next test could meet states or a root path from this one.
        GLProgramState::purgeSharedStates();
        FileUtils::destroyInstance();
        fs::remove_all(root);
    }

    // Holds the autoreleased objects of a test. As a member it is destroyed after TearDown, so
    // materials are still alive while the shared states are purged.
    AutoreleasePool pool;
    fs::path root;
};

// Reads a uniform back as floats. A missing pass or one without a program state gives an empty
// list, so the comparison fails instead of crashing.
std::vector<float> uniform(Pass* pass, const char* name) {
    std::vector<float> values;
    if (pass && pass->getGLProgramState()) pass->getGLProgramState()->getUniformValue(name, &values);
    return values;
}

} // namespace

TEST_F(Materials, AMaterialFileGivesTechniquesPassesAndValues) {
    Material* material = Material::createWithFilename("crate.material");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->getName(), "crate");
    ASSERT_EQ(material->getTechniqueCount(), 2);
    Technique* plain = material->getTechniqueByIndex(0);
    EXPECT_EQ(plain->getName(), "plain");
    EXPECT_EQ(material->getTechnique(), plain) << "the first is current";
    // An index past either end gives null and does not wrap or clamp.
    EXPECT_EQ(material->getTechniqueByIndex(2), nullptr);
    EXPECT_EQ(material->getTechniqueByIndex(-1), nullptr);
    ASSERT_EQ(plain->getPassCount(), 2);
    Pass* base = plain->getPassByIndex(0);
    EXPECT_EQ(base->getName(), "base");
    EXPECT_EQ(plain->getPasses().at(1)->getName(), "outline");

    ASSERT_NE(base->getGLProgramState(), nullptr);
    EXPECT_EQ(base->getGLProgramState()->getGLProgram()->getVertexSource(), kVertex);
    // The count of numbers in the file decides the shape: four make a vec4, and the single 2 below
    // makes a float.
    EXPECT_EQ(uniform(base, "u_tint"), (std::vector<float>{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(uniform(base, "u_scale"), std::vector<float>{2});
    // NODE_COLOR is a name and not a number, so it is kept as a binding under the uniform's name.
    EXPECT_EQ(base->getGLProgramState()->getAutoBindings().at("u_color"), "NODE_COLOR");
    EXPECT_EQ(plain->getPassByIndex(1)->getGLProgramState(), nullptr) << "a pass without a shader";

    RenderState::StateBlock* block = base->getStateBlock();
    EXPECT_TRUE(block->isBlendEnabled());
    // SRC_ALPHA with ONE_MINUS_SRC_ALPHA is the pair this constant holds.
    EXPECT_EQ(block->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_EQ(block->getCullFaceSide(), unsigned(RenderState::StateBlock::CULL_FACE_SIDE_FRONT));
    // The depth test is read from the material's own block, the level where the file sets it.
    EXPECT_TRUE(material->getStateBlock()->isDepthTestEnabled());
    EXPECT_FALSE(plain->getPassByIndex(1)->getStateBlock()->isDepthWriteEnabled());
    EXPECT_EQ(base->getTopmost(nullptr), material);
    // The argument is where the climb stops: with null it reaches the material, with the material
    // it ends one level below, at the technique.
    EXPECT_EQ(base->getTopmost(material), plain);
}

TEST_F(Materials, AnInheritingTechniqueHasItsOwnCopies) {
    Material* material = Material::createWithFilename("crate.material");
    Technique* plain = material->getTechniqueByName("plain");
    Technique* glowing = material->getTechniqueByName("glowing");
    ASSERT_NE(glowing, nullptr);
    ASSERT_EQ(glowing->getPassCount(), 2);
    EXPECT_FALSE(glowing->getStateBlock()->isBlendEnabled());
    // Separate program states let the two techniques hold different uniform values, while the
    // program itself can be shared because the sources are the same.
    EXPECT_NE(glowing->getPassByIndex(0)->getGLProgramState(), plain->getPassByIndex(0)->getGLProgramState());
    EXPECT_EQ(glowing->getPassByIndex(0)->getGLProgramState()->getGLProgram(),
              plain->getPassByIndex(0)->getGLProgramState()->getGLProgram()) << "one program for both";

    material->setTechnique("glowing");
    EXPECT_EQ(material->getTechnique(), glowing);
    LogCapture logs;
    material->setTechnique("missing");
    // An unknown name leaves the current technique in place and is logged with the material's
    // name.
    EXPECT_EQ(material->getTechnique(), glowing) << "unchanged";
    EXPECT_TRUE(logs.contains("Material: \"crate\" has no technique \"missing\"")) << logs.text();
}

TEST_F(Materials, AClonedMaterialIsIndependent) {
    Material* material = Material::createWithFilename("crate.material");
    material->setTechnique("glowing");
    Material* copy = material->clone();
    ASSERT_EQ(copy->getTechniqueCount(), 2);
    EXPECT_EQ(copy->getName(), "crate");
    EXPECT_NE(copy->getTechniqueByIndex(0), material->getTechniqueByIndex(0));
    // The clone must point to its own copy of glowing; keeping the original's pointer would tie
    // the two materials together.
    EXPECT_EQ(copy->getTechnique(), copy->getTechniqueByName("glowing")) << "the same technique is current";
    Pass* pass = copy->getTechniqueByIndex(0)->getPassByIndex(0);
    pass->getGLProgramState()->setUniformFloat("u_scale", 9);
    // 9 was written through the clone, so the original still reads the 2 from the file.
    EXPECT_EQ(uniform(material->getTechniqueByIndex(0)->getPassByIndex(0), "u_scale"), std::vector<float>{2});
    EXPECT_NE(pass->getStateBlock(), material->getTechniqueByIndex(0)->getPassByIndex(0)->getStateBlock());
    EXPECT_EQ(pass->getTopmost(nullptr), copy);
}

TEST_F(Materials, PartsOutliveTheirMaterialSafely) {
    Technique* technique = nullptr;
    {
        // The inner pool holds the material's only reference, so the material dies at the end of
        // this block.
        AutoreleasePool inner;
        Material* material = Material::createWithFilename("crate.material");
        technique = material->getTechniqueByIndex(0);
        // This reference keeps the technique, and with it its passes, alive past the material. It
        // is given back at the end of the test.
        technique->retain();
    }
    Pass* pass = technique->getPassByIndex(0);
    // The parent link does not own the material, so it has to be cleared when the material goes.
    // The climb from the pass then ends at the technique and does not follow a stale pointer.
    EXPECT_EQ(technique->getParent(), nullptr) << "the material is gone";
    EXPECT_EQ(pass->getTopmost(nullptr), technique);
    technique->release();
}

TEST_F(Materials, OtherWaysToMakeMaterials) {
    Material* empty = Material::createWithFilename("empty.material");
    // A material without techniques is still valid; it simply has no current one.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTechniqueCount(), 0);
    EXPECT_EQ(empty->getTechnique(), nullptr);

    LogCapture logs;
    EXPECT_EQ(Material::createWithFilename("missing.material"), nullptr);
    EXPECT_EQ(Material::createWithProperties(nullptr), nullptr);
    // The part after '#' picks the block plain inside crate. The result is not reference counted,
    // so the unique_ptr owns it.
    std::unique_ptr<Properties> technique(Properties::createNonRefCounted("crate.material#crate/plain"));
    EXPECT_EQ(Material::createWithProperties(technique.get()), nullptr) << "a technique is no material";
    EXPECT_EQ(Material::createWithGLStateProgram(nullptr), nullptr);

    GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR);
    Material* simple = Material::createWithGLStateProgram(state);
    ASSERT_EQ(simple->getTechniqueCount(), 1);
    ASSERT_EQ(simple->getTechnique()->getPassCount(), 1);
    EXPECT_EQ(simple->getTechnique()->getPassByIndex(0)->getGLProgramState(), state);

    Pass* a = Pass::createWithGLProgramState(nullptr, state);
    Pass* b = a->clone();
    // The clone has its own copy of the program state, and that alone changes the hash. Giving it
    // the shared state makes the hashes equal again.
    EXPECT_NE(a->getHash(), b->getHash()) << "another program state";
    b->setGLProgramState(state);
    EXPECT_EQ(a->getHash(), b->getHash());
    b->getStateBlock()->setBlend(true);
    EXPECT_NE(a->getHash(), b->getHash()) << "another state block";
    EXPECT_EQ(Pass::createWithGLProgramState(nullptr, nullptr), nullptr);

    RenderState::StateBlock* block = RenderState::StateBlock::create();
    EXPECT_FALSE(block->setState("depthFunc", "SOMETIMES"));
    EXPECT_FALSE(block->setState("wobble", "true"));
    // A known key with a bad value and an unknown key both leave the bits at zero, so neither
    // counts as a state to apply.
    EXPECT_EQ(block->getSetBits(), 0u) << "nothing unknown is set";
    // Keys and values are read without regard to case; lequal gives 0x0203, which is GL_LEQUAL.
    EXPECT_TRUE(block->setState("DepthFunc", "lequal"));
    EXPECT_EQ(block->getDepthFunction(), 0x0203u);
}

TEST_F(Materials, WithAContextBindingAPassSetsGLState) {
    // The context has to be open before the material loads, since its shaders need one to compile
    // and link.
    enginetest::GLTestContext context;
    if (!context.open()) GTEST_SKIP() << "no X display with GLX";
    Material* material = Material::createWithFilename("crate.material");
    ASSERT_NE(material, nullptr);
    Pass* base = material->getTechnique()->getPassByIndex(0);
    // Binding must apply the blocks of the whole chain as well as the program, which the GL
    // queries below read back.
    base->bind(Mat4::IDENTITY);
    ASSERT_TRUE(base->getGLProgramState()->getGLProgram()->isLinked());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "the material's block applies under the pass's";
    GLint side = 0;
    glGetIntegerv(GL_CULL_FACE_MODE, &side);
    EXPECT_EQ(side, GL_FRONT);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(GLuint(current), base->getGLProgramState()->getGLProgram()->getProgram());
    base->unbind();
    // Unbinding switches off what the pass turned on, so the next draw does not inherit it.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    // GL keeps an error until it is asked for, so this one check covers the calls above.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
