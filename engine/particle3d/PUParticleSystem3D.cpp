// Script-file 3D particle systems: reading the script and material files, emitted systems and the
// script-file system's attributes.
#include "engine/particle3d/PUParticleSystem3D.h"

#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/particle3d/ParticleScript.h"
#include "engine/particle3d/ParticleSystem3D.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

// Builds particle systems from a script: the create functions lead to readScript, which parses the
// file, walks its first system block and turns the emitters and affectors in it into _emissions
// and _influences. What the script says beyond that is mostly logged and passed over, so loading
// fails only when a file is unreadable or holds no system. The look, a texture and a blending, is
// read last from a material file, because the techniques name the material. At run time a child
// system marked for emission serves as a model: it is not started with its parent, but cloned by
// launchEmittedSystem for a particle and given back through endEmittedSystem.
PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath) {
    return createWith<PUParticleSystem3D>([&](PUParticleSystem3D* s) { return s->initWithFilePath(filePath); });
}

PUParticleSystem3D* PUParticleSystem3D::create(const std::string& filePath, const std::string& materialPath) {
    return createWith<PUParticleSystem3D>(
        [&](PUParticleSystem3D* s) { return s->initWithFilePathAndMaterialPath(filePath, materialPath); });
}

PUParticleSystem3D::PUParticleSystem3D() {
    _defaultWidth = _defaultHeight = _defaultDepth = 50;
}

// Particles still alive hold a reference to the system they carry, taken by the retain in
// launchEmittedSystem; it has to be given back here or those systems would leak.
PUParticleSystem3D::~PUParticleSystem3D() {
    for (Particle3D& p : _particles) safeRelease(p.carriedSystem);
}

// The false marks the material as not given: readScript then looks for one beside the script, and
// its absence is no failure.
bool PUParticleSystem3D::initWithFilePath(const std::string& filePath) {
    return initWithFilePathAndMaterialPath(filePath, std::string(), false);
}

// Here the caller asked for a certain material file, so a path that is empty or leads nowhere
// fails the whole creation.
bool PUParticleSystem3D::initWithFilePathAndMaterialPath(const std::string& filePath,
                                                         const std::string& materialPath) {
    return initWithFilePathAndMaterialPath(filePath, materialPath, true);
}

// Common path of both public variants. The material is checked before the script is touched, so a
// wrong material path returns false with no script attributes applied.
bool PUParticleSystem3D::initWithFilePathAndMaterialPath(const std::string& filePath, const std::string& materialPath,
                                                         bool materialGiven) {
    if (!ParticleSystem3D::init()) return false;
    FileUtils* files = FileUtils::getInstance();
    std::string fullMaterial;
    if (materialGiven) {
        fullMaterial = files->fullPathForFilename(materialPath);
        if (materialPath.empty() || !files->isFileExist(fullMaterial)) {
            log("PUParticleSystem3D: cannot read the material file '%s'", materialPath.c_str());
            return false;
        }
    }
    const std::string fullPath = files->fullPathForFilename(filePath);
    if (filePath.empty() || !files->isFileExist(fullPath)) {
        log("PUParticleSystem3D: cannot read the particle script '%s'", filePath.c_str());
        return false;
    }
    // fullMaterial is still empty when no material was given, and that is how readScript knows to
    // derive the path itself.
    return readScript(fullPath, fullMaterial);
}

namespace {

using particlescript::Block;
using particlescript::Reading;
using particlescript::Statement;

// Keeps the slash, so the result can be put straight before a file name: "fx/fire.material" gives
// "fx/". A path without a slash gives an empty string, which leaves the name as it is.
std::string directoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The factor of a blend's side by its name; false for a name that is none.
bool blendFactor(const std::string& name, unsigned int& factor) {
    static const std::pair<const char*, unsigned int> factors[] = {
        {"one", BlendFunc::FACTOR_ONE},
        {"zero", BlendFunc::FACTOR_ZERO},
        {"src_colour", 0x0300},
        {"one_minus_src_colour", 0x0301},
        {"src_alpha", BlendFunc::FACTOR_SRC_ALPHA},
        {"one_minus_src_alpha", BlendFunc::FACTOR_ONE_MINUS_SRC_ALPHA},
        {"dest_alpha", 0x0304},
        {"one_minus_dest_alpha", 0x0305},
        {"dest_colour", 0x0306},
        {"one_minus_dest_colour", 0x0307},
    };
    // The names are compared exactly, case included, and `factor` keeps its value when none
    // matches.
    for (const auto& entry : factors) {
        if (name == entry.first) {
            factor = entry.second;
            return true;
        }
    }
    return false;
}

// A material file's material of that name: the texture its passes' texture units name (relative
// to the file) and the blending its passes give. Whatever else the material holds is logged.
struct MaterialLook {
    // Tells a missing material from one that merely sets no texture or blending; readScript logs
    // the first case.
    bool found = false;
    std::string texture;
    // Stays false until a scene_blend was understood, so that the system's own blending is kept
    // when the material says nothing usable.
    bool blends = false;
    BlendFunc blend;
};

// Returns a look with `found` false when the file is absent, cannot be parsed or lacks the
// material; the caller decides whether that matters. What several techniques and passes say is
// merged into one look: the first texture stays, while a later blending replaces an earlier one.
MaterialLook readMaterial(const std::string& materialPath, const std::string& material) {
    MaterialLook look;
    FileUtils* files = FileUtils::getInstance();
    if (materialPath.empty() || material.empty() || !files->isFileExist(materialPath)) return look;
    const Reading reading(materialPath);
    Block top;
    if (!particlescript::parseFile(materialPath, "material file", top)) return look;
    const Block* block = nullptr;
    // The loop runs on after a match, so of two materials with the same name the last one counts.
    // The header must be exactly two words, "material" and the name.
    for (const Block& b : top.blocks) {
        if (b.header.size() == 2 && b.header[0] == "material" && b.header[1] == material) block = &b;
    }
    if (!block) return look;
    look.found = true;
    const std::string inMaterial = "the material \"" + material + "\"";
    for (const Statement& s : block->attributes) reading.attributeLeftOut(s, inMaterial);
    for (const Block& technique : block->blocks) {
        if (technique.header.empty() || technique.header[0] != "technique") {
            reading.blockLeftOut(technique, " in " + inMaterial);
            continue;
        }
        for (const Statement& s : technique.attributes) reading.attributeLeftOut(s, "a material's technique");
        for (const Block& pass : technique.blocks) {
            if (pass.header.empty() || pass.header[0] != "pass") {
                reading.blockLeftOut(pass, " in a material's technique");
                continue;
            }
            for (const Statement& s : pass.attributes) {
                if (s.words[0] != "scene_blend") {
                    reading.attributeLeftOut(s, "a material's pass");
                    continue;
                }
                // A named blending, or its two factors.
                static const std::pair<const char*, BlendFunc> named[] = {
                    {"add", BlendFunc::ADDITIVE},
                    {"alpha_blend", BlendFunc::ALPHA_NON_PREMULTIPLIED},
                    {"modulate", BlendFunc{0x0306, BlendFunc::FACTOR_ZERO}},
                    {"colour_blend", BlendFunc{0x0300, 0x0301}},
                    {"replace", BlendFunc::DISABLE},
                };
                bool read = false;
                // The count includes the attribute's own name: "scene_blend add" has two words and
                // is looked up as a named blending, "scene_blend one zero" has three and gives
                // source and destination factor.
                if (s.words.size() == 2) {
                    for (const auto& entry : named) {
                        if (s.words[1] == entry.first) {
                            look.blend = entry.second;
                            read = true;
                        }
                    }
                } else if (s.words.size() == 3) {
                    read = blendFactor(s.words[1], look.blend.src) && blendFactor(s.words[2], look.blend.dst);
                }
                if (read) look.blends = true;
                else reading.leftOut(s.line, "\"" + Reading::joined(s.words) + "\" is no blending");
            }
            for (const Block& unit : pass.blocks) {
                if (unit.header.empty() || unit.header[0] != "texture_unit") {
                    reading.blockLeftOut(unit, " in a material's pass");
                    continue;
                }
                for (const Block& inner : unit.blocks) reading.blockLeftOut(inner, " in a texture unit");
                for (const Statement& s : unit.attributes) {
                    if (s.words[0] == "texture" && s.words.size() >= 2) {
                        // The file name is relative to the material file, not to the working
                        // directory: "spark.png" in "fx/fire.material" becomes "fx/spark.png".
                        if (look.texture.empty()) look.texture = directoryOf(materialPath) + s.words[1];
                        if (s.words.size() > 2) reading.leftOut(s.line, "what follows the texture's file");
                    } else {
                        reading.attributeLeftOut(s, "a texture unit");
                    }
                }
            }
        }
    }
    return look;
}

// The kind the block's second word names, from the table; false (logged) for another. Blocks
// inside an emitter or affector are not taken either (logged).
template <class Kind, size_t N>
bool kindOf(const Block& block, const std::pair<const char*, Kind> (&kinds)[N], const char* part, const Reading& reading,
            Kind& out) {
    // A header without a second word yields an empty kind, which matches no table entry and ends
    // in the log line at the bottom.
    const std::string kind = block.header.size() > 1 ? block.header[1] : std::string();
    for (const auto& entry : kinds) {
        if (kind != entry.first) continue;
        out = entry.second;
        const std::string inside = std::string(" in the ") + part + " \"" + Reading::joined(block.header) + "\"";
        // Inner blocks are logged only for a kind that is taken; for an unknown one the single
        // line about the block covers its contents too.
        for (const Block& inner : block.blocks) reading.blockLeftOut(inner, inside);
        return true;
    }
    reading.leftOut(block.line, std::string("the ") + part + " kind \"" + kind + "\" is not taken");
    return false;
}

} // namespace

using particlescript::Block;
using particlescript::Reading;
using particlescript::Statement;

// Fails only when the script cannot be parsed or has no system block. Unknown attributes, a
// missing material and a texture that does not load are logged, and the system is still usable
// with its defaults.
bool PUParticleSystem3D::readScript(const std::string& fullPath, const std::string& materialPath) {
    Block top;
    if (!particlescript::parseFile(fullPath, "particle script", top)) return false;
    // Points into `top`, so it is valid only while `top` lives and its blocks stay unchanged. The
    // loop further down compares addresses to tell this block from the others.
    const Block* system = nullptr;
    for (const Block& block : top.blocks) {
        if (!block.header.empty() && block.header[0] == "system") {
            system = &block;
            break;
        }
    }
    if (!system) {
        log("PUParticleSystem3D: '%s' is not a particle script: it holds no system block", fullPath.c_str());
        return false;
    }
    const Reading reading(fullPath);
    for (const Statement& s : top.attributes) reading.leftOut(s.line, "\"" + Reading::joined(s.words) + "\" outside the system");
    for (const Block& block : top.blocks) {
        if (&block != system) reading.blockLeftOut(block, " beside the first system");
    }

    // Emitters and affectors are appended while reading, so leftovers would mix with the new ones.
    // Attributes outside this group, such as the quota or the default sizes, keep their values
    // unless the script sets them.
    _emissions.clear();
    _influences.clear();
    _orientedSelf = false;
    _materialName.clear();
    // The name matters beyond display: launchEmittedSystem finds the model to clone by it.
    if (system->header.size() > 1) setName(system->header[1]);
    for (const Statement& s : system->attributes) {
        const std::string& name = s.words[0];
        bool on = false;
        float n = 0;
        if (name == "keep_local") {
            if (reading.flag(s, on)) setKeepLocal(on);
        } else if (name == "scale_velocity") {
            if (reading.number(s, n)) setParticleSystemScaleVelocity(n);
        } else {
            reading.attributeLeftOut(s, "the system");
        }
    }
    // Several techniques add up: their emitters and affectors collect in the same lists, while
    // single values such as the quota or the material come from the last technique that sets them.
    for (const Block& technique : system->blocks) {
        if (technique.header.empty() || technique.header[0] != "technique") {
            reading.blockLeftOut(technique, " in the system");
            continue;
        }
        readTechnique(technique, reading);
    }

    // An emitter another one emits rides on that one's particles only.
    for (const Particle3DEmission& e : _emissions) {
        // Done after the techniques were read, since an emitter may name one that stands further
        // down. The test for an empty emitsEmitter is needed because unnamed emitters have an
        // empty name too and would otherwise be marked by emitters that emit no other.
        for (Particle3DEmission& other : _emissions) {
            if (!e.emitsEmitter.empty() && other.name == e.emitsEmitter) other.emitted = true;
        }
    }
    // The material's look: from the material file given, else from the one beside the script.
    std::string material = materialPath;
    if (material.empty()) {
        // "fx/fire.pu" leads to "fx/fire.material".
        const size_t dot = fullPath.find_last_of('.');
        material = (dot == std::string::npos ? fullPath : fullPath.substr(0, dot)) + ".material";
    }
    // Read this late because _materialName is known only once the techniques were gone through.
    const MaterialLook look = readMaterial(material, _materialName);
    if (!_materialName.empty() && !look.found)
        log("PUParticleSystem3D: '%s': no material \"%s\" in '%s'", fullPath.c_str(), _materialName.c_str(),
            material.c_str());
    if (look.blends) _blend = look.blend;
    if (!look.texture.empty()) {
        TextureCache* cache = Stage::get()->getTextureCache();
        // A texture that does not load leaves `loaded` null; this is logged, and the script still
        // counts as read.
        Texture2D* loaded = cache ? cache->addImage(look.texture) : nullptr;
        if (!loaded) log("PUParticleSystem3D: the texture '%s' cannot be read", look.texture.c_str());
        setRetained(_texture, loaded);
    }
    return true;
}

void PUParticleSystem3D::readTechnique(const Block& technique, const Reading& reading) {
    for (const Statement& s : technique.attributes) {
        const std::string& name = s.words[0];
        float n = 0;
        bool on = false;
        if (name == "quota" || name == "visual_particle_quota") {
            if (reading.number(s, n)) {
                // The range is tested on the float, before the cast: converting a negative or too
                // large float to unsigned is undefined. NaN fails both comparisons and ends in the
                // log as well.
                if (n >= 0 && n <= float(kMostParticles)) setParticleQuota(unsigned(n));
                else reading.leftOut(s.line, "a quota beyond " + std::to_string(kMostParticles));
            }
        } else if (name == "material" && s.words.size() == 2) {
            // Only the name is kept here; readScript looks it up in the material file afterwards.
            _materialName = s.words[1];
        } else if (name == "default_particle_width") {
            if (reading.number(s, n)) setDefaultWidth(n);
        } else if (name == "default_particle_height") {
            if (reading.number(s, n)) setDefaultHeight(n);
        } else if (name == "default_particle_depth") {
            if (reading.number(s, n)) setDefaultDepth(n);
        } else if (name == "max_velocity") {
            if (reading.number(s, n)) setMaxVelocity(n);
        } else if (name == "keep_local") {
            if (reading.flag(s, on)) setKeepLocal(on);
        } else if (name == "emitted_emitter_quota" || name == "emitted_system_quota") {
            if (reading.number(s, n) && n >= 0 && n <= float(kMostParticles))
                (name == "emitted_emitter_quota" ? _emittedEmitterQuota : _emittedSystemQuota) = unsigned(n);
        } else {
            reading.attributeLeftOut(s, "the technique");
        }
    }
    // The order of the emitter blocks is kept in _emissions, and forceEmission depends on it when
    // it picks the first free emitter.
    for (const Block& part : technique.blocks) {
        // A block without a header gets an empty kind and so falls through to the last branch,
        // where it is logged.
        const std::string kind = part.header.empty() ? std::string() : part.header[0];
        if (kind == "emitter") readEmitter(part, reading);
        else if (kind == "affector") readAffector(part, reading);
        else if (kind == "renderer") readRenderer(part, reading);
        else reading.blockLeftOut(part, " in the technique");
    }
}

void PUParticleSystem3D::readEmitter(const Block& emitter, const Reading& reading) {
    using Shape = Particle3DEmission::Shape;
    static const std::pair<const char*, Shape> kinds[] = {{"Point", Shape::Point},
                                                          {"Box", Shape::Box},
                                                          {"Circle", Shape::Circle},
                                                          {"SphereSurface", Shape::SphereSurface},
                                                          {"Line", Shape::Line}};
    // Filled as a local and added at the very end, so an emitter of an unknown kind leaves no
    // half-read entry behind.
    Particle3DEmission e;
    if (!kindOf(emitter, kinds, "emitter", reading, e.shape)) return;
    // "emitter <kind> [name]"
    if (emitter.header.size() > 2) e.name = emitter.header[2];
    const std::string inside = "the emitter \"" + Reading::joined(emitter.header) + "\"";
    for (const Statement& s : emitter.attributes) {
        const std::string& name = s.words[0];
        float n[4] = {0, 0, 0, 0};
        // Both helpers write only when the statement holds a readable number; otherwise the
        // emission keeps its default.
        auto one = [&](float& to) {
            if (reading.number(s, n[0])) to = n[0];
        };
        auto positive = [&](float& to) {
            // Negative values become 0. The order of the arguments matters: with 0 first, std::max
            // gives 0 for NaN too, because the comparison 0 < NaN is false.
            if (reading.number(s, n[0])) to = std::max(0.f, n[0]);
        };
        // Attributes of one shape are taken only when the emitter has that shape, so a "radius" in
        // a Box emitter falls through to the last branch and is logged. This relies on kindOf
        // having set the shape before the loop.
        if (name == "emission_rate") positive(e.rate);
        else if (name == "time_to_live") positive(e.timeToLive);
        else if (name == "velocity") one(e.velocity);
        else if (name == "angle") one(e.angle);
        else if (name == "particle_width") positive(e.width);
        else if (name == "particle_height") positive(e.height);
        else if (name == "particle_depth") positive(e.depth);
        else if (name == "all_particle_dimensions") {
            if (reading.number(s, n[0])) e.width = e.height = e.depth = std::max(0.f, n[0]);
        } else if (name == "direction") reading.vec3(s, e.direction);
        else if (name == "position") reading.vec3(s, e.position);
        else if (name == "colour") {
            // The word count includes the name: "colour 1 0 0" has four words and gets alpha 1,
            // while a fifth word supplies the alpha.
            if (reading.numbers(s, 3, 4, n)) e.color = Color4F(n[0], n[1], n[2], s.words.size() > 4 ? n[3] : 1.f);
        } else if (name == "emits" && s.words.size() == 3 &&
                   (s.words[1] == "emitter_particle" || s.words[1] == "system_particle")) {
            (s.words[1] == "system_particle" ? e.emitsSystem : e.emitsEmitter) = s.words[2];
        } else if (e.shape == Shape::Box && name == "box_width") positive(e.box.x);
        else if (e.shape == Shape::Box && name == "box_height") positive(e.box.y);
        else if (e.shape == Shape::Box && name == "box_depth") positive(e.box.z);
        else if ((e.shape == Shape::Circle && name == "radius") ||
                 (e.shape == Shape::SphereSurface && (name == "radius" || name == "sphere_surface_em_radius")))
            positive(e.radius);
        else if (e.shape == Shape::Circle && name == "step") one(e.step);
        else if (e.shape == Shape::Circle && name == "emit_random") reading.flag(s, e.random);
        else if (e.shape == Shape::Circle && name == "normal") reading.vec3(s, e.normal);
        else if (e.shape == Shape::Line && name == "end") reading.vec3(s, e.end);
        else if (e.shape == Shape::Line && name == "min_increment") positive(e.minIncrement);
        else if (e.shape == Shape::Line && name == "max_increment") positive(e.maxIncrement);
        else if (e.shape == Shape::Line && name == "max_deviation") positive(e.maxDeviation);
        else reading.attributeLeftOut(s, inside);
    }
    // Keeps the smaller increment first, so that the pair forms a valid range: a minimum of 5 with
    // a maximum of 2 becomes 2 and 5. It must wait until the loop is over, as the two may come in
    // either order.
    if (e.maxIncrement < e.minIncrement) std::swap(e.minIncrement, e.maxIncrement);
    _emissions.push_back(std::move(e));
}

// Reads into a local influence and adds it only if it can work; a vortex without an axis and a
// colour affector without colours are dropped with a log line. As with emitters, an attribute
// counts only for the kinds it belongs to.
void PUParticleSystem3D::readAffector(const Block& affector, const Reading& reading) {
    using Kind = Particle3DInfluence::Kind;
    static const std::pair<const char*, Kind> kinds[] = {
        {"LinearForce", Kind::LinearForce}, {"Gravity", Kind::Gravity}, {"Vortex", Kind::Vortex},
        {"Colour", Kind::Colour},           {"Scale", Kind::Scale},     {"TextureRotator", Kind::TextureRotator}};
    Particle3DInfluence a;
    if (!kindOf(affector, kinds, "affector", reading, a.kind)) return;
    const std::string inside = "the affector \"" + Reading::joined(affector.header) + "\"";
    // Receives the word that oneOf matched; colour_operation uses it, while force_application
    // merely has its value checked.
    std::string word;
    for (const Statement& s : affector.attributes) {
        const std::string& name = s.words[0];
        float n[5] = {0, 0, 0, 0, 0};
        // These two kinds act around a point, so they share the position attribute.
        const bool centred = a.kind == Kind::Gravity || a.kind == Kind::Vortex;
        if (centred && name == "position") reading.vec3(s, a.position);
        else if (a.kind == Kind::LinearForce && name == "force_vector") reading.vec3(s, a.force);
        else if (a.kind == Kind::LinearForce && name == "force_application") reading.oneOf(s, {"add"}, word);
        else if (a.kind == Kind::Gravity && name == "gravity") reading.number(s, a.gravity);
        else if (a.kind == Kind::Vortex && name == "rotation_axis") reading.vec3(s, a.axis);
        else if ((a.kind == Kind::Vortex || a.kind == Kind::TextureRotator) && name == "rotation_speed")
            reading.number(s, a.speed);
        else if (a.kind == Kind::TextureRotator && name == "rotation") reading.number(s, a.rotation);
        else if (a.kind == Kind::Scale && name == "xyz_scale") {
            if (reading.number(s, n[0])) a.scale = Vec3(n[0], n[0], n[0]);
        } else if (a.kind == Kind::Scale && name == "x_scale") reading.number(s, a.scale.x);
        else if (a.kind == Kind::Scale && name == "y_scale") reading.number(s, a.scale.y);
        else if (a.kind == Kind::Scale && name == "z_scale") reading.number(s, a.scale.z);
        else if (a.kind == Kind::Colour && name == "time_colour") {
            // Four numbers are the time and red, green, blue; a fifth is the alpha. "time_colour
            // 0.5 1 0 0" has five words and so gets alpha 1. The time is held within 0 to 1.
            if (reading.numbers(s, 4, 5, n))
                a.colours.emplace_back(std::clamp(n[0], 0.f, 1.f), Color4F(n[1], n[2], n[3], s.words.size() > 5 ? n[4] : 1.f));
        } else if (a.kind == Kind::Colour && name == "colour_operation") {
            if (reading.oneOf(s, {"set", "multiply"}, word)) a.multiply = word == "multiply";
        } else {
            reading.attributeLeftOut(s, inside);
        }
    }
    // A zero vector has no direction to turn around. The test comes after the loop because
    // rotation_axis may stand anywhere in the block.
    if (a.kind == Kind::Vortex && a.axis.isZero()) {
        reading.leftOut(affector.line, "a vortex round no axis");
        return;
    }
    if (a.kind == Kind::Colour) {
        if (a.colours.empty()) {
            reading.leftOut(affector.line, "a colour affector without a time_colour");
            return;
        }
        // Scripts may list the colours in any order; times 1, 0, 0.5 become 0, 0.5, 1. The sort is
        // stable so that two colours with the same time keep the order they have in the script.
        std::stable_sort(a.colours.begin(), a.colours.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    }
    _influences.push_back(std::move(a));
}

// A renderer of another kind changes nothing but the log. The one setting taken from a Billboard
// renderer is whether the particles orient themselves, and if the script gives it more than once
// the last readable one counts.
void PUParticleSystem3D::readRenderer(const Block& renderer, const Reading& reading) {
    const std::string kind = renderer.header.size() > 1 ? renderer.header[1] : std::string();
    if (kind != "Billboard") {
        reading.leftOut(renderer.line, "the renderer \"" + kind + "\" is not taken; the particles draw as billboards");
        return;
    }
    for (const Block& inner : renderer.blocks) reading.blockLeftOut(inner, " in the renderer");
    std::string type;
    for (const Statement& s : renderer.attributes) {
        if (s.words[0] == "billboard_type") {
            if (reading.oneOf(s, {"point", "oriented_self"}, type)) _orientedSelf = type == "oriented_self";
        } else {
            reading.attributeLeftOut(s, "the renderer \"Billboard\"");
        }
    }
}

// Starts this system first, then its child systems, which pass the start on to their own children.
// Children marked for emission are models for launchEmittedSystem and have to stay still.
void PUParticleSystem3D::startParticleSystem() {
    ParticleSystem3D::startParticleSystem();
    for (Node* child : getChildren()) {
        auto* system = dynamic_cast<PUParticleSystem3D*>(child);
        if (system && !system->isMarkedForEmission()) system->startParticleSystem();
    }
}

// Unlike the start, the stop also goes to children marked for emission.
void PUParticleSystem3D::stopParticleSystem() {
    ParticleSystem3D::stopParticleSystem();
    for (Node* child : getChildren()) {
        if (auto* system = dynamic_cast<PUParticleSystem3D*>(child)) system->stopParticleSystem();
    }
}

// Looks for a child that is marked for emission and bears the name, and starts a clone of it as a
// further child. The caller receives a reference of its own and must hand the system to
// endEmittedSystem when the particle goes. Null means that there is no such model or that it could
// not be cloned.
PUParticleSystem3D* PUParticleSystem3D::launchEmittedSystem(const std::string& name) {
    for (Node* child : getChildren()) {
        auto* model = dynamic_cast<PUParticleSystem3D*>(child);
        if (!model || !model->isMarkedForEmission() || model->getName() != name) continue;
        PUParticleSystem3D* copy = model->clone();
        if (!copy) return nullptr;
        // The clone inherits the mark from its model. Left on, it would make the copy a candidate
        // for the next launch and exclude it when this system starts its children.
        copy->setMarkedForEmission(false);
        // Lets clone() tell a copy riding on a particle from a child system that belongs to the
        // setup.
        copy->_isEmittedCopy = true;
        addChild(asPart(copy), model->getLocalZOrder());
        copy->startParticleSystem();
        copy->retain();  // the particle's until it goes
        // Leaving at once also keeps the loop from going on over a child list that addChild has
        // just changed.
        return copy;
    }
    return nullptr;
}

// Undoes launchEmittedSystem: removal from the parent, then the particle's reference. The parent
// is compared first because the system may have been removed or moved meanwhile. The release comes
// last, since it may destroy the system.
void PUParticleSystem3D::endEmittedSystem(PUParticleSystem3D* system) {
    if (!system) return;
    if (system->getParent() == this) removeChild(system, true);
    system->release();
}

void PUParticleSystem3D::forceUpdate(float delta) {
    update(delta);
}

void PUParticleSystem3D::clearAllParticles() {
    dropParticles(0);
}

void PUParticleSystem3D::forceEmission(PUEmitter* emitter, unsigned int requested) {
    // The emitter objects scripts could pass stand for no emitter of the script: all of them
    // emit from the system's first free emitter.
    (void)emitter;
    // Emitters that ride on another's particles are skipped. With an emitted emitter at 0 and a
    // free one at 1, the index ends at 1; with no free one it reaches the size of the list, and
    // the call is logged and ignored.
    size_t index = 0;
    while (index < _emissions.size() && _emissions[index].emitted) ++index;
    if (index == _emissions.size()) {
        log("PUParticleSystem3D: forceEmission on a system without an emitter");
        return;
    }
    emitNow(index, requested);
}

void PUParticleSystem3D::setDefaultWidth(float width) {
    // Written as !(width >= 0) rather than width < 0 so that NaN is refused too; infinity is
    // caught by isfinite. A refused value leaves the old one in place, and the height and depth
    // setters follow the same rule.
    if (!(width >= 0) || !std::isfinite(width)) return log("PUParticleSystem3D: the width %f is refused", width);
    _defaultWidth = width;
}

void PUParticleSystem3D::setDefaultHeight(float height) {
    if (!(height >= 0) || !std::isfinite(height)) return log("PUParticleSystem3D: the height %f is refused", height);
    _defaultHeight = height;
}

void PUParticleSystem3D::setDefaultDepth(float depth) {
    if (!(depth >= 0) || !std::isfinite(depth)) return log("PUParticleSystem3D: the depth %f is refused", depth);
    _defaultDepth = depth;
}

void PUParticleSystem3D::setParticleSystemScaleVelocity(float scale) {
    // Negative scales pass; only NaN and the infinities are refused.
    if (!std::isfinite(scale)) return log("PUParticleSystem3D: the velocity scale %f is refused", scale);
    _scaleVelocity = scale;
}

void PUParticleSystem3D::setMaxVelocity(float maxVelocity) {
    // NaN and negative values are refused, but infinity is accepted here, unlike in the size
    // setters.
    if (!(maxVelocity >= 0)) return log("PUParticleSystem3D: the maximum velocity %f is refused", maxVelocity);
    _maxVelocity = maxVelocity;
}

// Copies the attributes, then the child systems recursively, then the running state. The position
// of this system is not carried over, so the caller places the copy. Children that are not script
// systems are left out.
PUParticleSystem3D* PUParticleSystem3D::clone() {
    PUParticleSystem3D* copy = PUParticleSystem3D::create();
    if (!copy) return nullptr;
    copyAttributesTo(copy);
    // The child systems come along; emitted copies riding on particles do not.
    for (Node* child : getChildren()) {
        auto* system = dynamic_cast<PUParticleSystem3D*>(child);
        if (!system || system->_isEmittedCopy) continue;
        if (PUParticleSystem3D* childCopy = system->clone()) {
            // copyAttributesTo does not include the position, so a child's place relative to its
            // parent has to be set here.
            childCopy->setPosition3D(system->getPosition3D());
            copy->addChild(asPart(childCopy), system->getLocalZOrder());
        }
    }
    // Comes after the children were added, because startParticleSystem passes the start on to
    // them. A paused system is started first and then paused, so that its copy is paused rather
    // than stopped.
    if (_state != State::STOP) {
        copy->startParticleSystem();
        if (_state == State::PAUSE) copy->pauseParticleSystem();
    }
    return copy;
}

// Does nothing for null or for the system itself. Emitters, listeners, observers and behaviour
// templates added as objects are not copied, nor are child systems, which clone() handles.
void PUParticleSystem3D::copyAttributesTo(PUParticleSystem3D* system) {
    if (!system || system == this) return;
    system->setName(getName());
    system->_particleQuota = _particleQuota;
    system->dropParticles(_particleQuota);
    system->_isEnabled = _isEnabled;
    system->setKeepLocal(_keepLocal);
    system->_blend = _blend;
    system->_defaultWidth = _defaultWidth;
    system->_defaultHeight = _defaultHeight;
    system->_defaultDepth = _defaultDepth;
    system->_scaleVelocity = _scaleVelocity;
    system->_maxVelocity = _maxVelocity;
    system->_emittedEmitterQuota = _emittedEmitterQuota;
    system->_emittedSystemQuota = _emittedSystemQuota;
    system->_materialName = _materialName;
    // Copied so that a cloned tree keeps its models for emission; launchEmittedSystem clears the
    // mark on the copies it starts.
    system->_isMarkedForEmission = _isMarkedForEmission;
    // The names and the `emitted` marks travel with the entries, so the links between emitters
    // need not be worked out again.
    system->_emissions = _emissions;
    system->_influences = _influences;
    system->_orientedSelf = _orientedSelf;
    // The texture is reference counted, so the copy needs a reference of its own instead of a
    // plain pointer assignment.
    setRetained(system->_texture, _texture);
}

// Null and an emitter already in the list are ignored, so each object is held once; the other add
// functions below keep the same rule. These objects are separate from the script's _emissions,
// which forceEmission draws on.
void PUParticleSystem3D::addEmitter(PUEmitter* emitter) {
    if (emitter && !_emitters.contains(emitter)) _emitters.pushBack(emitter);
}

void PUParticleSystem3D::removeAllEmitter() { _emitters.clear(); }

void PUParticleSystem3D::addListener(PUListener* listener) {
    if (listener && !_listeners.contains(listener)) _listeners.pushBack(listener);
}

void PUParticleSystem3D::removeListener(PUListener* listener) {
    if (listener) _listeners.eraseObject(listener);
}

void PUParticleSystem3D::removeAllListener() { _listeners.clear(); }

void PUParticleSystem3D::addObserver(PUObserver* observer) {
    if (observer && !_observers.contains(observer)) _observers.pushBack(observer);
}

void PUParticleSystem3D::removerAllObserver() { _observers.clear(); }

void PUParticleSystem3D::addBehaviourTemplate(PUBehaviour* behaviour) {
    if (behaviour && !_behaviourTemplates.contains(behaviour)) _behaviourTemplates.pushBack(behaviour);
}

void PUParticleSystem3D::removeAllBehaviourTemplate() { _behaviourTemplates.clear(); }

// Elements 12 to 14 hold the translation of the world matrix. The reference returned is to a
// member that the next call overwrites, so copy the value to keep it.
const Vec3& PUParticleSystem3D::getDerivedPosition() {
    const Mat4 world = getNodeToWorldTransform();
    _derivedPosition = Vec3(world.m[12], world.m[13], world.m[14]);
    return _derivedPosition;
}

// Multiplies the scales up the parent chain axis by axis, without regard to rotation: 2 under a
// parent of 0.5 under one of 3 gives 3. The result lives in a member that the next call replaces.
const Vec3& PUParticleSystem3D::getDerivedScale() {
    float x = getScaleX(), y = getScaleY(), z = getScaleZ();
    for (const Node* parent = getParent(); parent; parent = parent->getParent()) {
        x *= parent->getScaleX();
        y *= parent->getScaleY();
        z *= parent->getScaleZ();
    }
    _derivedScale = Vec3(x, y, z);
    return _derivedScale;
}

// Null both without a parent and when the parent is some other kind of node.
PUParticleSystem3D* PUParticleSystem3D::getParentParticleSystem() const {
    return dynamic_cast<PUParticleSystem3D*>(getParent());
}

void PUParticleSystem3D::calulateRotationOffset() {
    // Rotations are in degrees, clockwise; the offset turns the other way in radians.
    const float rotation = getRotation();
    // Measures the turn since the previous call: from 10 to 100 degrees gives about -1.571. The
    // last rotation must be stored after this line, and a second call without a turn in between
    // sets the offset to 0.
    _rotationOffset = -(rotation - _lastRotation) * 3.14159265358979f / 180.0f;
    _lastRotation = rotation;
}

// Turns the point around the z axis by the offset that calulateRotationOffset left, so that one
// has to run first. With an offset of -1.571, (1, 0) becomes about (0, -1); z stays as it is.
void PUParticleSystem3D::rotationOffset(Vec3& pos) {
    const float c = std::cos(_rotationOffset), s = std::sin(_rotationOffset);
    // Both old values are saved because the new y still needs the x that the line before it
    // overwrites.
    const float x = pos.x, y = pos.y;
    pos.x = x * c - y * s;
    pos.y = x * s + y * c;
}

void PUParticleSystem3D::makeParticleLocal(PUParticle3D* particle) {
    if (!particle) return;
    // Takes off the system's world position only; its rotation and scale stay in the result. A
    // particle at (5, 2, 0) with the system at (3, 0, 0) ends at (2, 2, 0). Calling this twice
    // would subtract the position twice.
    particle->position = particle->position - getDerivedPosition();
}

} // namespace tavik2d
