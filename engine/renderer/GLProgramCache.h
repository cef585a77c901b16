// The program cache: programs by key, with the engine's default programs.
#pragma once

#include "engine/base/Ref.h"
#include "engine/renderer/GLProgram.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace tavik2d {

// Programs by key. The shared cache loads the default programs when it is made.
class GLProgramCache : public Ref {
public:
    static GLProgramCache* getInstance();
    static void destroyInstance();

    GLProgramCache();
    ~GLProgramCache() override;

    // (Re)creates the programs of the SHADER_NAME_* keys. One not made yet is compiled when it
    // is first asked for: a project uses few of them, and each costs start-up time.
    void loadDefaultGLPrograms();
    // Compiles the default programs again (after the context was lost).
    void reloadDefaultGLPrograms();
    // The default programs with lighting; this engine's defaults have none, so it reloads them.
    void reloadDefaultGLProgramsRelativeToLights();
    // Null when the cache has no program of that key.
    GLProgram* getGLProgram(const std::string& key) const;
    // Retains the program under the key, replacing (and releasing) an earlier one; a null
    // program removes the key.
    void addGLProgram(GLProgram* program, const std::string& key);

    // What the default sprite program (SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP: the texture
    // times the vertex colour) draws when every vertex colour is opaque white, drawn without the
    // colour: the texture alone, one interpolated value less per pixel and per triangle. Null for
    // any other program, a script's program under that key included, without a context and
    // once the variant failed to link. It links when first drawn with (the default program too:
    // white sprites drawn depth-ordered need neither). With make false, null too while the
    // variant was not made yet.
    GLProgram* getUntintedVariant(const GLProgram* program, bool make = true) const;
    // Whether getUntintedVariant gives a variant for the program (making it when asked to).
    bool hasUntintedVariant(const GLProgram* program) const;
    // The default sprite program, or its untinted variant, drawing each quad at a depth of its
    // own: quad k of a draw (its vertices 4k to 4k + 3, counted from the vertices pointed at, plus
    // the uniform u_quadBase) at a normalised depth of 1 - (k + 1) / 2^18, the later quads nearer;
    // x, y and w as the program puts them. Null for other programs, when GLSL 1.30 is missing
    // (the vertex's number) and without a context.
    GLProgram* getDepthOrderedVariant(const GLProgram* program) const;
    // Whether getDepthOrderedVariant may give a variant for the program, without compiling it:
    // false for the programs it never gives one for and once its compile failed. The variant
    // costs the driver memory of its own, so it is made only for a draw it serves.
    bool mayDepthOrder(const GLProgram* program) const;

private:
    // Compiles the default program of kDefaults' index into the cache.
    GLProgram* buildDefault(size_t index) const;

    mutable std::unordered_map<std::string, GLProgram*> _programs;
    mutable uint32_t _pendingDefaults = 0;  // bits of kDefaults' indices still to be compiled
    mutable const GLProgram* _tinted = nullptr;  // the sprites' default while it is in the cache
    mutable GLProgram* _untinted = nullptr;      // its variant without the colour, made on first use
    mutable GLProgram* _depthOrdered[2] = {nullptr, nullptr};  // tinted, untinted: made on first use
    mutable bool _depthOrderedTried[2] = {false, false};       // a failed compile is not tried again
};

} // namespace tavik2d
