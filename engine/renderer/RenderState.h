// Render states: what materials, techniques and passes share, and their blocks of fixed-function
// state.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Ref.h"
#include "engine/renderer/MeshCommand.h"

#include <cstdint>
#include <string>

namespace tavik2d {

class Material;
class Pass;
class Properties;
class Technique;
class Texture2D;

// Blending, depth and culling settings of a render state. Only the settings that were set are applied; the
// rest stay as the default block has them.
class RenderStateBlock : public Ref {
public:
    // GL enumeration values, so they can go to GL unchanged.
    enum : unsigned int {
        CULL_FACE_SIDE_BACK = 0x0405,
        CULL_FACE_SIDE_FRONT = 0x0404,
        CULL_FACE_SIDE_FRONT_AND_BACK = 0x0408,
        FRONT_FACE_CW = 0x0900,
        FRONT_FACE_CCW = 0x0901,
    };

    static RenderStateBlock* create();
    // The block applied before every pass: blending off, depth test off, depth writes on,
    // depth function LESS, culling off (back faces, counter-clockwise front).
    static RenderStateBlock* getDefault();

    RenderStateBlock* clone() const;

    // Applies the settings that were set (to GL, when a context exists).
    void bind();
    // Puts the settings that were set over a mesh draw's state (which has no winding: meshes
    // are counter-clockwise).
    void applyTo(MeshCommand::State& state) const;
    // What bind applies when GL is asked: the set settings over the default block's.
    bool isBlendEnabled() const { return _blendEnabled; }
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    bool isCullFaceEnabled() const { return _cullFaceEnabled; }
    unsigned int getCullFaceSide() const { return _cullFaceSide; }
    unsigned int getFrontFace() const { return _frontFace; }
    bool isDepthTestEnabled() const { return _depthTestEnabled; }
    bool isDepthWriteEnabled() const { return _depthWriteEnabled; }
    unsigned int getDepthFunction() const { return _depthFunction; }

    void setBlend(bool enabled);
    void setBlendFunc(const BlendFunc& blendFunc);
    void setBlendSrc(unsigned int blendFunc);
    void setBlendDst(unsigned int blendFunc);
    void setCullFace(bool enabled);
    void setCullFaceSide(unsigned int side);
    void setFrontFace(unsigned int winding);
    void setDepthTest(bool enabled);
    void setDepthWrite(bool enabled);
    void setDepthFunction(unsigned int func);
    // One setting by its material-file name ("blend", "blendSrc", "blendDst", "cullFace",
    // "cullFaceSide", "frontFace", "depthTest", "depthWrite", "depthFunc") and text value
    // ("true", "SRC_ALPHA", "BACK", "CCW", "LEQUAL", ...); false (logged) when unknown.
    bool setState(const std::string& name, const std::string& value);

    // Which settings were set (one bit each) and a hash of the block's settings.
    uint32_t getSetBits() const { return _bits; }
    uint32_t getHash() const;

private:
    uint32_t _bits = 0;
    bool _blendEnabled = false;
    BlendFunc _blendFunc = BlendFunc::DISABLE;
    bool _cullFaceEnabled = false;
    unsigned int _cullFaceSide = CULL_FACE_SIDE_BACK;
    unsigned int _frontFace = FRONT_FACE_CCW;
    bool _depthTestEnabled = false;
    bool _depthWriteEnabled = true;
    unsigned int _depthFunction = 0x0201;  // LESS
};

// What a material, a technique and a pass have in common: a name, a texture and a block of
// fixed-function state. States form a tree (material > technique > pass); binding a pass applies
// the blocks from the top of its tree down, so a pass's own settings win.
class RenderState : public Ref {
public:
    // The block of settings each state may carry (RenderStateBlock, below).
    using StateBlock = RenderStateBlock;

    // Makes the default state block (the engine calls it once at start; calling it again does
    // nothing).
    static void initialize();

    std::string getName() const { return _name; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    // Applies the state blocks from the top of pass's tree down to pass (pass null: nothing).
    void bind(Pass* pass);
    // The blocks of this state's tree, from the top down to this state, over a mesh draw's state:
    // what was set wins, the rest stays as the draw has it.
    void applyTo(MeshCommand::State& state) const;
    // The state directly below `below` on the way up from this one (the root when below is null
    // or not above this state); this state itself when it has no parent.
    RenderState* getTopmost(RenderState* below);
    // This state's own block, made on first use.
    StateBlock* getStateBlock();
    void setStateBlock(StateBlock* state);
    RenderState* getParent() const { return _parent; }

protected:
    RenderState();
    ~RenderState() override;
    // Copies name, texture and a clone of the block into another state.
    void cloneInto(RenderState* state) const;
    // Applies the settings read from a "renderState" namespace to this state's block.
    void readStateBlock(Properties* properties);
    void setParent(RenderState* parent) { _parent = parent; }

    std::string _name;
    Texture2D* _texture = nullptr;       // retained
    StateBlock* _state = nullptr;        // retained
    RenderState* _parent = nullptr;      // not retained: the parent owns this state

    friend class Material;
    friend class Technique;
    friend class Pass;
};

} // namespace tavik2d
