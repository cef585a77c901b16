// Particle scripts: what is no script gives no system; every block and attribute the reader does
// not take is named in the log with its line, and the rest of the script is read.
#include "engine/base/Log.h"
#include "engine/particle3d/PUParticleSystem3D.h"
#include "tests/engine/NodeTestSupport.h"
#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>

using namespace tavik2d;
using ParticleScript = nodetest::EngineTest;

// Scripts are written to a temporary folder, loaded with PUParticleSystem3D::create and judged by
// two things: the pointer that comes back and the lines that reached the log. Text without a sound
// system block, or with unbalanced braces, gives nullptr and a reason. Inside a sound system an
// unknown or malformed part costs only itself, and the log names it by line. The LogCapture has to
// exist before the load, since the messages are written while the script is read.
TEST_F(ParticleScript, WhatIsNoScriptGivesNoSystem) {
    TempFolder folder;
    const std::pair<const char*, const char*> cases[] = {
        {"", "holds no system block"},
        {"<?xml version=\"1.0\"?><plist><dict/></plist>", "holds no system block"},
        {"technique\n{\n}\n", "holds no system block"},
        {"system a\n{\n    technique\n    {\n", "the block opened on line 3 is not closed"},
        {"system a\n{\n}\n}\n", "a closing brace without its opening one on line 4"},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps a message of an earlier script from satisfying the
        // checks of a later one.
        LogCapture logged;
        EXPECT_EQ(PUParticleSystem3D::create(folder.write("bad.pu", c.first)), nullptr) << c.first;
        EXPECT_TRUE(logged.contains("is not a particle script")) << c.first << ": " << logged.text();
        EXPECT_TRUE(logged.contains(c.second)) << c.first << ": " << logged.text();
    }
}

TEST_F(ParticleScript, WhatTheReaderDoesNotTakeIsNamedWithItsLine) {
    TempFolder folder;
    const std::string script = R"(system a
{
    fast_forward 1 1
    technique
    {
        visual_particle_quota 20
        material none_mat
        emitter Point
        {
            emission_rate dyn_random
            {
                min 1
                max 2
            }
            velocity fast
            angle 10 20
            shape_of_things 3
        }
        emitter Slab
        {
        }
        affector Sine
        {
        }
        affector Colour
        {
            colour_operation divide
        }
        renderer Entity
        {
        }
        renderer Billboard
        {
            billboard_type perpendicular_common
            texture_coords_rows 2
        }
        observer OnTime
        {
        }
    }
    technique
    {
        emitter Box
        {
            radius 2
        }
    }
}
system b
{
}
)";
    LogCapture logged;
    PUParticleSystem3D* system = PUParticleSystem3D::create(folder.write("a.pu", script));
    ASSERT_NE(system, nullptr) << logged.text();
    const char* expected[] = {
        ":3: the system takes no \"fast_forward\"",
        ":10: the block \"emission_rate dyn_random\" in the emitter \"emitter Point\" is not taken",
        ":15: \"velocity\" needs 1 finite numbers",
        ":16: \"angle\" needs 1 finite numbers",
        ":17: the emitter \"emitter Point\" takes no \"shape_of_things\"",
        ":19: the emitter kind \"Slab\" is not taken",
        ":22: the affector kind \"Sine\" is not taken",
        ":27: \"colour_operation divide\" is not taken",
        ":25: a colour affector without a time_colour",
        ":29: the renderer \"Entity\" is not taken; the particles draw as billboards",
        ":34: \"billboard_type perpendicular_common\" is not taken",
        ":35: the renderer \"Billboard\" takes no \"texture_coords_rows\"",
        ":37: the block \"observer OnTime\" in the technique is not taken",
        ":45: the emitter \"emitter Box\" takes no \"radius\"",
        ":49: the block \"system b\" beside the first system is not taken",
        "no material \"none_mat\"",
    };
    // Each text is looked for on its own, so the order of the messages in the log does not matter.
    for (const char* line : expected) EXPECT_TRUE(logged.contains(line)) << line << "\n" << logged.text();
    // What is sound is read: the first emitter emits up to the quota.
    EXPECT_EQ(system->getParticleQuota(), 20u);
    system->startParticleSystem();
    // 100 particles are asked for against a quota of 20, so a count of 20 shows the cap at work.
    system->forceEmission(nullptr, 100);
    EXPECT_EQ(system->getAliveParticleCount(), 20);
}

TEST_F(ParticleScript, BlocksNestedTooDeepAreNamedAtTheirLines) {
    // A system (depth 1) whose technique (2) holds an emitter, a block "deep" (3) holding blocks
    // nested inside one another, named by their depth, down to 40 (level4 on line 11, each two
    // lines below the one before: level33, the first too deep, on line 69).
    std::string script = "system a\n{\n    technique\n    {\n        visual_particle_quota 5\n"
                         "        emitter Point\n        {\n        }\n        deep\n        {\n";
    for (int level = 4; level <= 40; ++level) script += "level" + std::to_string(level) + "\n{\n";
    // As many closing braces as were opened: depth is then the only thing wrong with the script.
    for (int level = 4; level <= 40; ++level) script += "}\n";
    script += "        }\n        emitter Box\n        {\n        }\n    }\n}\n";
    TempFolder folder;
    LogCapture logged;
    PUParticleSystem3D* system = PUParticleSystem3D::create(folder.write("deep.pu", script));
    ASSERT_NE(system, nullptr) << logged.text();
    EXPECT_TRUE(logged.contains("deep.pu:69: the block \"level33\" nested deeper than 32 (left out)")) << logged.text();
    EXPECT_FALSE(logged.contains(":0:")) << logged.text();
    EXPECT_FALSE(logged.contains("level34")) << "only the outermost block cut is named\n" << logged.text();
}
