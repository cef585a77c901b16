// Text labels: fonts and their atlases, settings, and the layout of the text into letter quads.
#include "engine/2d/Label.h"

#include "engine/2d/AtlasNode.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/FontFreeType.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavik2d {

namespace {

// Whether a size, a blur or a stroke is one a font can have; others count as 0.
bool fitsFont(float size) {
    // Both comparisons are false for not-a-number, so it is refused along with zero, negative and
    // oversized values. Callers rely on this before they cast the float to int, a cast that is
    // undefined for values an int cannot hold.
    return size > 0 && size <= FontFreeType::kMaxPixelSize;
}

// Whether a font can have the size (points above 0, up to the largest size the font engine
// draws); logs the refusal of `where` when it cannot.
bool takesFontSize(const char* where, float size) {
    if (fitsFont(size)) return true;
    log("%s: the font size %g is refused (above 0, at most %d)", where, static_cast<double>(size),
        FontFreeType::kMaxPixelSize);
    return false;
}

// The glyph sets a TTF configuration can ask to have ready before they are used.
const char* const kAsciiGlyphs =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// Returns the code points that setAtlas asks a TTF atlas to prepare ahead of the text. Any other
// collection value gives an empty set, and the glyphs then come from the text itself in
// updateContent.
std::u32string glyphCollection(const TTFConfig& config) {
    std::u32string set;
    if (config.glyphs == static_cast<int>(GlyphCollection::NEHE) || config.glyphs == static_cast<int>(GlyphCollection::ASCII)) {
        // The list is plain ASCII, where a byte equals its code point, so widening each char is
        // enough and no UTF-8 decoding is needed.
        for (const char* p = kAsciiGlyphs; *p; ++p) set.push_back(static_cast<char32_t>(*p));
    } else if (config.glyphs == static_cast<int>(GlyphCollection::CUSTOM)) {
        decodeUtf8Strict(config.customGlyphs, &set);
    }
    return set;
}

// UTF-16 units of UTF-8 text, counting a byte that starts no well-formed sequence as one.
int utf16Length(const std::string& text) {
    // Works on malformed text too, unlike the strict decoding that updateContent uses. For a
    // two-byte, a three-byte and a four-byte character in a row the units are 1 + 1 + 2 = 4.
    int units = 0;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte tell how many continuation bytes follow. A stray
        // continuation byte, or a byte of 0xF8 and above, falls through to 0 and is counted alone.
        size_t extra = (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2 : (lead & 0xF8) == 0xF0 ? 3 : 0;
        for (size_t k = 1; k <= extra; ++k) {
            // A sequence cut short by the end of the text, or broken by a byte that is no
            // continuation, is given up: the lead counts as one unit and the scan resumes at the
            // very next byte. E2 82 at the end of the text thus gives 2.
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                extra = 0;
                break;
            }
        }
        // Four-byte sequences encode code points above U+FFFF, which take a surrogate pair in
        // UTF-16.
        units += extra == 3 ? 2 : 1;
        i += 1 + extra;
    }
    return units;
}

// Cuts `cutLow` points off the low end and `cutHigh` off the high end of the span
// [origin, origin + size], and the matching texels off the texture coordinates at those ends
// (`texelsPerPoint` is negative where the texture runs against the span). False when the cuts
// leave nothing.
bool cutSpan(float& origin, float& size, float& texelAtLow, float& texelAtHigh, float cutLow,
             float cutHigh, float texelsPerPoint) {
    // Tested before anything is written, so a refused cut leaves the arguments as they were.
    // Example: origin -2, size 10, texels 0 to 20 at 2 per point, cuts of 2 and 3 give origin 0,
    // size 5 and texels 4 to 14.
    if (cutLow + cutHigh >= size) return false;
    texelAtLow += cutLow * texelsPerPoint;
    texelAtHigh -= cutHigh * texelsPerPoint;
    origin += cutLow;
    size -= cutLow + cutHigh;
    return true;
}

} // namespace

// A letter a script took from a label as a sprite. It shows what the label shows for it: the
// label's shadow under it, and the fill in the label's text colour with the outline or glow ring
// the label's atlas holds, through the label's effect program (while the script gives it no
// program of its own).
class LabelLetter : public Sprite {
public:
    static LabelLetter* create(Label* owner) {
        // The program flag is cleared after init, because the override of setGLProgramState raises
        // it for a call that does not come through useProgram. The state the sprite has at that
        // point is kept as the plain one, to return to when no effect is needed.
        return createWith<LabelLetter>([owner](LabelLetter* letter) {
            if (!letter->init()) return false;
            letter->_owner = owner;
            letter->_scriptProgram = false;
            setRetained(letter->_plainState, letter->_glProgramState);
            return true;
        });
    }

    ~LabelLetter() override {
        // The three states are held by this letter itself, apart from whatever the sprite base
        // holds, so they are let go here.
        setRetained(_plainState, static_cast<GLProgramState*>(nullptr));
        setRetained(_effectState, static_cast<GLProgramState*>(nullptr));
        setRetained(_shadowState, static_cast<GLProgramState*>(nullptr));
    }

    // The label let the letter go (removed from it, or the label is gone): it draws as a sprite.
    void detach() {
        // With the owner gone, draw and getDisplayedOpacity take their plain sprite paths.
        // useProgram leaves a program set by a script in place, and the colour handling goes back
        // to what the texture itself asks for, a letter without texture counting as premultiplied.
        _owner = nullptr;
        useProgram(_plainState);
        setOpacityModifyRGB(!_texture || _texture->hasPremultipliedAlpha());
    }

    // The letter fades with its label as the label's other letters do (a label that passes its
    // opacity down to its children has put it in the letter's already).
    uint8_t getDisplayedOpacity() const override {
        // When the label does not cascade, its opacity is multiplied in here: a label at 128 and a
        // letter at 128 give 128 * 128 / 255 = 64. With cascading on, doing so would fade the
        // letter twice.
        if (!_owner || _owner->isCascadeOpacityEnabled()) return _displayedOpacity;
        return scaled(_owner->getDisplayedOpacity(), _displayedOpacity);
    }

    void setGLProgramState(GLProgramState* state) override {
        // A call made while useProgram is at work is the letter's own switch; any other is taken
        // as the script's choice. The flag stays up from then on, so the label's effect program is
        // no longer put on this letter.
        if (!_settingOwn) _scriptProgram = true;
        Sprite::setGLProgramState(state);
    }

    // Shows the glyph of the label's current atlas (none for a letter without one).
    // premultiplied: whether the label's quads carry premultiplied colours (as the effect
    // program mixes them), so that the letter fades the same way.
    void setGlyph(Texture2D* texture, const Rect& rect, bool effectChannel, bool premultiplied, const BlendFunc& blend) {
        // The rectangle is in points, as placeLetterSprite has scaled it from atlas pixels. A null
        // texture with an empty rectangle is the form for a character without a glyph, and draw
        // then skips the shadow and effect steps.
        setTexture(texture);
        setTextureRect(rect);
        _effectChannel = effectChannel;
        setOpacityModifyRGB(premultiplied || effectChannel);
        setBlendFunc(blend);
    }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        // Everything below reads the owner and divides by or measures the texture, so a detached
        // letter or one without a glyph is drawn by the sprite base alone.
        if (!renderer || !_owner || !_texture || _rect.size.width <= 0 || _rect.size.height <= 0) {
            Sprite::draw(renderer, transform, flags);
            return;
        }
        // The letter's shadow, effect ring and fill fade alike with its displayed opacity. The
        // sprite writes its quad with the colour right away; the letter's own colour and
        // opacity are set back after it.
        const Color3B ownColor = _displayedColor;
        // Saved before the next line overwrites it, since getDisplayedOpacity computes from this
        // same field. The faded value is then what queueShadow and effectState read.
        const uint8_t ownOpacity = _displayedOpacity;
        _displayedOpacity = getDisplayedOpacity();
        // The shadow command is handed to the renderer ahead of the sprite's own, so that the fill
        // is drawn over it.
        if (_owner->_shadowEnabled && _owner->_shadowColor.a > 0) queueShadow(renderer, transform);
        // Has to come before the text colour's alpha is folded into the opacity below: the ring
        // fades with the letter and its effect colour, not with the text colour. If the effect
        // program cannot be had, useProgram gets null and the current program stays.
        if (!_scriptProgram) useProgram(_effectChannel ? effectState() : _plainState);

        // The fill in the label's text colour over the letter's own colour, tinted by the
        // label's colour as the label's other letters are (a label that passes its colour down
        // to its children has put it in the letter's already).
        const Color4B text = _owner->drawnTextColor();
        // White is the neutral factor, since scaling by 255 changes nothing.
        const Color3B label = _owner->isCascadeColorEnabled() ? Color3B::WHITE : _owner->getDisplayedColor();
        // Two truncating multiplications per channel: a text value of 200, a label value of 128
        // and an own value of 128 give 200 * 128 / 255 = 100, then 100 * 128 / 255 = 50.
        auto tint = [](int fromText, int fromLabel, int own) { return scaled(scaled(fromText, fromLabel), own); };
        _displayedColor = Color3B(tint(text.r, label.r, ownColor.r), tint(text.g, label.g, ownColor.g),
                                  tint(text.b, label.b, ownColor.b));
        _displayedOpacity = scaled(text.a, _displayedOpacity);
        Sprite::draw(renderer, transform, flags);
        // Without this the next frame would start from the already scaled values and the letter
        // would fade step by step: 128 under a label at 128 would be 64, then 32, and so on.
        _displayedColor = ownColor;
        _displayedOpacity = ownOpacity;
    }

private:
    // Does nothing for a missing state, for the state already in use and once a script has chosen
    // a program. The qualified call goes to the base version, past this class's override.
    void useProgram(GLProgramState* state) {
        if (!state || state == _glProgramState || _scriptProgram) return;
        _settingOwn = true;
        Sprite::setGLProgramState(state);
        _settingOwn = false;
    }

    // Made on first use and kept in the slot. The state is the letter's own because uniforms are
    // stored in it, and letters differ in opacity and effect colour. A missing program leaves the
    // slot null, so the next call tries again.
    static GLProgramState* ownState(GLProgramState*& slot, const char* programName) {
        if (!slot) {
            GLProgram* program = GLProgramCache::getInstance()->getGLProgram(programName);
            if (GLProgramState* state = program ? GLProgramState::create(program) : nullptr) setRetained(slot, state);
        }
        return slot;
    }

    // Treats 255 as one: both factors lie in 0 to 255, so the product is at most 65025 and the
    // quotient fits a byte. The fraction is dropped.
    static uint8_t scaled(int value, int by) { return static_cast<uint8_t>(value * by / 255); }

    // The outline or glow program with the label's effect colour, faded with the letter.
    GLProgramState* effectState() {
        // Called from draw with _displayedOpacity already faded by the label; the uniform is
        // written on each call because the opacity or the colour can have changed since the last
        // frame.
        const bool glow = _owner->atlasEffect() == FontAtlasCache::Effect::GLOW;
        // ownState hands back whatever the slot holds without looking at the program name, so the
        // state of the other effect must be dropped before asking.
        if (_effectIsGlow != glow) setRetained(_effectState, static_cast<GLProgramState*>(nullptr));
        _effectIsGlow = glow;
        GLProgramState* state =
            ownState(_effectState, glow ? GLProgram::SHADER_NAME_LABEL_GLOW : GLProgram::SHADER_NAME_LABEL_OUTLINE);
        if (state) {
            const Color4B& c = _owner->_effectColor;
            // The colour goes to the program premultiplied: an opaque red at a displayed opacity
            // of 128 gives a = 128 and red = 128, so the uniform is about (0.5, 0, 0, 0.5).
            const uint8_t a = scaled(c.a, _displayedOpacity);
            state->setUniformVec4("u_effectColor", Vec4(scaled(c.r, a) / 255.f, scaled(c.g, a) / 255.f,
                                                        scaled(c.b, a) / 255.f, a / 255.f));
        }
        return state;
    }

    // The glyph's silhouette in the shadow colour, moved by the label's shadow offset in the
    // label's space.
    void queueShadow(Renderer* renderer, const Mat4& transform) {
        // Fills the letter's single shadow quad and queues it. It builds its own corners from the
        // sprite's rectangle and offset, as the sprite's quad carries the fill colour rather than
        // the shadow's.
        GLProgramState* state = ownState(_shadowState, GLProgram::SHADER_NAME_LABEL_SHADOW);
        const float pixelsWide = static_cast<float>(_texture->getPixelsWide());
        const float pixelsHigh = static_cast<float>(_texture->getPixelsHigh());
        if (!state || pixelsWide <= 0 || pixelsHigh <= 0) return;
        const float step = static_cast<float>(_owner->_shadowBlurRadius) / 3.f;
        // Converted from texels to texture coordinates, per axis: a radius of 6 on a 512 by 256
        // texture gives steps of 2/512 and 2/256.
        state->setUniformVec2("u_blurStep", Vec2(step / pixelsWide, step / pixelsHigh));

        const Color4B& c = _owner->_shadowColor;
        // Shadow alpha times the faded letter opacity, then multiplied into the colour, to suit
        // the premultiplied blend function used for the command.
        const uint8_t a = scaled(c.a, _displayedOpacity);
        const Color4B color(scaled(c.r, a), scaled(c.g, a), scaled(c.b, a), a);
        // The sprite rectangle is in points, so it is divided by the texture's size in points and
        // not by the pixel size used for the blur step above.
        const float pointsWide = _texture->getContentSize().width, pointsHigh = _texture->getContentSize().height;
        if (pointsWide <= 0 || pointsHigh <= 0) return;
        float u0 = _rect.origin.x / pointsWide, u1 = (_rect.origin.x + _rect.size.width) / pointsWide;
        float v0 = _rect.origin.y / pointsHigh, v1 = (_rect.origin.y + _rect.size.height) / pointsHigh;
        // A flip exchanges the texture coordinates and leaves the corners where they are, so the
        // shadow mirrors within the letter's own box.
        if (_flippedX) std::swap(u0, u1);
        if (_flippedY) std::swap(v0, v1);
        const float x0 = _offsetPosition.x, y0 = _offsetPosition.y;
        const float x1 = x0 + _rect.size.width, y1 = y0 + _rect.size.height;
        // v0 belongs to the top edge of the glyph because the texture runs downwards while y runs
        // upwards.
        _shadowQuad.tl = {Vec3(x0, y1, 0), color, {u0, v0}};
        _shadowQuad.bl = {Vec3(x0, y0, 0), color, {u0, v1}};
        _shadowQuad.tr = {Vec3(x1, y1, 0), color, {u1, v0}};
        _shadowQuad.br = {Vec3(x1, y0, 0), color, {u1, v1}};

        // transform = parent * local; the offset goes between them.
        Mat4 shift;
        Mat4::createTranslation(_owner->_shadowOffset.width, _owner->_shadowOffset.height, 0, &shift);
        const Mat4& local = getNodeToParentTransform();
        // Multiplying by the inverse of local takes the letter's own transform off again. The
        // shift therefore runs along the label's axes: an offset of (2, -2) points the same way
        // for a letter a script has rotated or scaled.
        const Mat4 shadowTransform = transform * local.getInversed() * shift * local;
        if (_shadowCommand.init(_globalZOrder, _texture, state, BlendFunc::ALPHA_PREMULTIPLIED, &_shadowQuad, 1,
                                shadowTransform))
            renderer->addCommand(&_shadowCommand);
    }

    Label* _owner = nullptr;  // not retained: the label is the letter's parent and lets it go first
    // Starts true so that useProgram does nothing until create has finished init and cleared it.
    bool _scriptProgram = true;
    // Up just for the time useProgram hands a state to the sprite, so that the override can tell
    // this from a script's call.
    bool _settingOwn = false;
    // Whether the glyph's atlas carries an outline or glow ring; set by setGlyph, and draw picks
    // the program by it.
    bool _effectChannel = false;
    // Which of the two effect programs _effectState was made for.
    bool _effectIsGlow = false;
    GLProgramState* _plainState = nullptr;   // retained: the sprite program the letter started with
    GLProgramState* _effectState = nullptr;  // retained
    GLProgramState* _shadowState = nullptr;  // retained
    // A member because the renderer is given its address, which has to stay valid after draw
    // returns.
    QuadCommand _shadowCommand;
    V3F_C4B_T2F_Quad _shadowQuad;
};

// ---------------------------------------------------------------------------------------------
// Creation

Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    // The fields are set directly instead of through the setters, each of which would lay out the
    // text. The one layout happens in setString at the end, and the dirty flag makes sure it is
    // not skipped, even for an empty text.
    return createWith<Label>([&](Label* label) {
        if (!label->init()) return false;
        label->_systemFont = font;
        // A size no font can have makes a label that draws nothing (its atlas logs why).
        label->_systemFontSize = fontSize;
        label->_hAlignment = hAlignment;
        label->_vAlignment = vAlignment;
        // The width of the box is also the limit at which lines break, so the two fields are set
        // together, as setDimensions does.
        label->_labelWidth = label->_maxLineWidth = dimensions.width;
        label->_labelHeight = dimensions.height;
        label->_atlasDirty = true;
        label->setString(text);
        return true;
    });
}

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return createWith<Label>([&](Label* label) {
        // Checked first, because the cast to int below is undefined for not-a-number and for
        // values out of int's range.
        if (!takesFontSize("Label::createWithTTF", fontSize)) return false;
        TTFConfig config;
        config.fontFilePath = fontFilePath;
        // The fraction is dropped: 12.7 becomes 12.
        config.fontSize = static_cast<int>(fontSize);
        // Unlike the system-font version, a font that gives no atlas makes the creation fail. The
        // text comes later, so this step lays out an empty label.
        if (!label->init() || !label->setTTFConfig(config)) return false;
        label->_hAlignment = hAlignment;
        label->_vAlignment = vAlignment;
        label->_labelWidth = label->_maxLineWidth = dimensions.width;
        label->_labelHeight = dimensions.height;
        label->setString(text);
        return true;
    });
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth) {
    return createWith<Label>([&](Label* label) {
        // The configuration goes first, since it decides the atlas and the effect the text is laid
        // out with.
        if (!label->init() || !label->setTTFConfig(ttfConfig)) return false;
        label->_hAlignment = hAlignment;
        // Limits where lines break without giving the label a box: _labelWidth stays as it is, so
        // setMaxLineWidth can still change the limit later.
        label->_maxLineWidth = static_cast<float>(maxLineWidth);
        label->setString(text);
        return true;
    });
}

Label* Label::createWithBMFont(const std::string& bmfontPath, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth, const Vec2& imageOffset) {
    return createWith<Label>([&](Label* label) {
        // A font file that yields no atlas fails the creation before any text is set.
        if (!label->init() || !label->setBMFontFilePath(bmfontPath, imageOffset)) return false;
        label->_hAlignment = hAlignment;
        label->_maxLineWidth = static_cast<float>(maxLineWidth);
        label->setString(text);
        return true;
    });
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    // These creators take no text: the label is empty until setString is called.
    return createWith<Label>([&](Label* label) {
        return label->init() && label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    });
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    return createWith<Label>([&](Label* label) {
        return label->init() && label->setCharMap(texture, itemWidth, itemHeight, startCharMap);
    });
}

Label* Label::createWithCharMap(const std::string& plistFile) {
    return createWith<Label>([&](Label* label) { return label->init() && label->setCharMap(plistFile); });
}

Label::Label() {
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

// Each letter points back to the label without retaining it, so that pointer has to be cleared
// before the label's fields go away.
Label::~Label() {
    // A letter a script still holds outlives the label.
    for (auto& entry : _letters) static_cast<LabelLetter*>(entry.second)->detach();
    safeRelease(_charMapTexture);
    safeRelease(_fontAtlas);
    setRetained(_effectState, static_cast<GLProgramState*>(nullptr));
    setRetained(_shadowState, static_cast<GLProgramState*>(nullptr));
}

// ---------------------------------------------------------------------------------------------
// Fonts

void Label::setLabelType(LabelType type) {
    // The character map texture is kept for as long as the label is of that type, since makeAtlas
    // needs it to build the atlas again. Callers that already have an atlas call setAtlas after
    // this, which takes the dirty mark away; the other way round the atlas would be made twice.
    if (type != LabelType::CHARMAP) safeRelease(_charMapTexture);
    _currentLabelType = type;
    _atlasDirty = true;
}

FontAtlas* Label::getFontAtlas() {
    // Effect and font changes can leave the atlas marked for rebuilding, so it is brought up to
    // date before it is handed out. The result is null when no atlas could be made.
    if (_atlasDirty) updateContent();
    return _fontAtlas;
}

FontAtlasCache::Effect Label::atlasEffect() const {
    // Rings are drawn into the atlas just for fonts rendered here. A bitmap font or a character
    // map reports no effect, whatever effect has been set on the label.
    if (_currentLabelType != LabelType::TTF && _currentLabelType != LabelType::STRING_TEXTURE)
        return FontAtlasCache::Effect::NONE;
    if (_currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0) return FontAtlasCache::Effect::OUTLINE;
    if (_currLabelEffect == LabelEffect::GLOW) return FontAtlasCache::Effect::GLOW;
    return FontAtlasCache::Effect::NONE;
}

int Label::atlasEffectSize() const {
    // The width of the ring in the atlas. Together with the effect it selects the atlas, so a
    // change of either asks the cache for another one.
    switch (atlasEffect()) {
    case FontAtlasCache::Effect::OUTLINE: return _outlineSize;
    case FontAtlasCache::Effect::GLOW: {
        // A glow reaches a fifth of the font size beyond the glyph, at least a few pixels.
        const float size = _currentLabelType == LabelType::TTF ? static_cast<float>(_fontConfig.fontSize) : _systemFontSize;
        // A size of 40 gives 8, a size of 10 gives 2 and is raised to 3. A size that does not fit
        // a font is not cast but counted as 0, which also ends at 3.
        return std::max(3, fitsFont(size) ? static_cast<int>(size / 5) : 0);
    }
    case FontAtlasCache::Effect::NONE: break;
    }
    return 0;
}

FontAtlas* Label::makeAtlas() const {
    // Builds from the label's current fields alone, so these must be set before the call. It can
    // return null, and setAtlas is what retains the result.
    switch (_currentLabelType) {
    case LabelType::TTF:
        return FontAtlasCache::getFontAtlasTTF(_fontConfig.fontFilePath, static_cast<float>(_fontConfig.fontSize),
                                               atlasEffect(), atlasEffectSize());
    case LabelType::STRING_TEXTURE:
        return FontAtlasCache::getFontAtlasSystem(_systemFont, _systemFontSize, atlasEffect(), atlasEffectSize());
    case LabelType::BMFONT: return FontAtlasCache::getFontAtlasFNT(_bmFontPath, _bmFontOffset);
    case LabelType::CHARMAP:
        return FontAtlasCache::getFontAtlasCharMap(_charMapTexture, _charMapWidth, _charMapHeight, _charMapStart);
    }
    return nullptr;
}

void Label::setAtlas(FontAtlas* atlas) {
    // A null atlas is accepted: the label then has no quads and draws nothing.
    setRetained(_fontAtlas, atlas);
    // Cleared for a null atlas as well, so a font that cannot be loaded is not tried again on
    // every draw but at the next change that marks the atlas.
    _atlasDirty = false;
    if (atlas && atlas->getKind() == FontAtlas::Kind::TTF) atlas->prepareLetters(glyphCollection(_fontConfig));
    // As long as no blend function has been set on the label, the blending follows the atlas,
    // because another atlas may store its colours the other way.
    if (!_blendFuncSet) {
        _blendFunc = !atlas || atlas->isPremultiplied() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                         : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    }
}

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    // makeAtlas and atlasEffect read the label's fields, so the new settings must be in place
    // before it is known whether the font can be loaded. The old values are kept to put back on
    // failure.
    const TTFConfig before = _fontConfig;
    const LabelType typeBefore = _currentLabelType;
    const LabelEffect effectBefore = _currLabelEffect;
    const int outlineBefore = _outlineSize;
    _fontConfig = ttfConfig;
    _currentLabelType = LabelType::TTF;
    // A configuration without an outline leaves an effect set earlier in force; it does not switch
    // it off.
    if (ttfConfig.outlineSize > 0) {
        _outlineSize = ttfConfig.outlineSize;
        _currLabelEffect = LabelEffect::OUTLINE;
    }
    FontAtlas* atlas = makeAtlas();
    // The label keeps its former font, type and effect. Its atlas and layout have not been touched
    // yet, so putting back these four values is enough.
    if (!atlas) {
        _fontConfig = before;
        _currentLabelType = typeBefore;
        _currLabelEffect = effectBefore;
        _outlineSize = outlineBefore;
        return false;
    }
    // setLabelType marks the atlas as outdated and setAtlas clears the mark, so updateContent lays
    // out with the atlas just made.
    setLabelType(LabelType::TTF);
    setAtlas(atlas);
    updateContent();
    return true;
}

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset) {
    // The atlas is made from the arguments before any field changes, so on failure the label stays
    // as it was.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!atlas) return false;
    _bmFontPath = bmfontFilePath;
    _bmFontOffset = imageOffset;
    setLabelType(LabelType::BMFONT);
    setAtlas(atlas);
    updateContent();
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    Texture2D* texture = Stage::get()->getTextureCache()->addImage(charMapFile);
    // An image that cannot be loaded ends here, with the label unchanged.
    return texture && setCharMap(texture, itemWidth, itemHeight, startCharMap);
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (!atlas) return false;
    // Retained before setLabelType, which keeps it for this type. The texture is needed again
    // whenever makeAtlas runs for this label.
    setRetained(_charMapTexture, texture);
    _charMapWidth = itemWidth;
    _charMapHeight = itemHeight;
    _charMapStart = startCharMap;
    setLabelType(LabelType::CHARMAP);
    setAtlas(atlas);
    updateContent();
    return true;
}

bool Label::setCharMap(const std::string& plistFile) {
    CharMapDefinition definition;
    // Both the definition file and the texture it names must load; the overload taking a file name
    // does the rest.
    return readCharMapDefinition(plistFile, &definition) &&
           setCharMap(definition.textureFile, definition.itemWidth, definition.itemHeight, definition.firstChar);
}

void Label::setSystemFontName(const std::string& font) {
    // Also turns a label of another type into a system-font one. There is no result to report a
    // missing atlas: in that case updateContent leaves the label without quads.
    _systemFont = font;
    setLabelType(LabelType::STRING_TEXTURE);
    updateContent();
}

void Label::setSystemFontSize(float fontSize) {
    // A refused size returns before the type changes, so a TTF or bitmap label stays what it was.
    if (!takesFontSize("Label::setSystemFontSize", fontSize)) return;
    _systemFontSize = fontSize;
    setLabelType(LabelType::STRING_TEXTURE);
    updateContent();
}

// ---------------------------------------------------------------------------------------------
// Text and settings

void Label::setString(const std::string& text) {
    // Setting the text that is already laid out is skipped, which also keeps the letter sprites a
    // script has taken. The line count is part of the test so that the first layout happens even
    // when the text equals the initial empty one.
    if (text == _utf8Text && _numberOfLines > 0 && !_atlasDirty) return;
    _utf8Text = text;
    // The taken letters belong to the old text and must go before the layout; otherwise
    // updateContent would show the new text's glyphs at the same indices in them.
    clearLetters();
    updateContent();
}

int Label::getStringLength() const {
    // Counted from the stored bytes, so text that is not valid UTF-8 still has a length although
    // nothing of it is shown.
    return utf16Length(_utf8Text);
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    // No new layout or atlas is needed: draw makes the shadow from the same quads as the text, and
    // reads these fields each time.
    _shadowEnabled = true;
    _shadowColor = shadowColor;
    _shadowOffset = offset;
    _shadowBlurRadius = std::max(0, blurRadius);
}

void Label::effectChanged() {
    // The ring is part of the glyph images, so another effect or width means another atlas. The
    // new glyph boxes can differ too, hence the layout that follows.
    _atlasDirty = true;
    setRetained(_effectState, static_cast<GLProgramState*>(nullptr));  // an outline and a glow differ in program
    updateContent();
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    // Outline and glow share this colour. It is a uniform written at draw time, so a size of 0 or
    // less changes the colour and leaves atlas and effect alone.
    _effectColor = outlineColor;
    if (outlineSize > 0) {
        _outlineSize = outlineSize;
        // The configuration of a TTF label carries the outline size as well and is kept in step
        // with the field.
        if (_currentLabelType == LabelType::TTF) _fontConfig.outlineSize = outlineSize;
        _currLabelEffect = LabelEffect::OUTLINE;
        effectChanged();
    }
}

void Label::enableGlow(const Color4B& glowColor) {
    _effectColor = glowColor;
    // With a glow already on, the new colour is enough and the atlas stays.
    if (_currLabelEffect != LabelEffect::GLOW) {
        _currLabelEffect = LabelEffect::GLOW;
        effectChanged();
    }
}

void Label::disableEffect() {
    disableEffect(LabelEffect::ALL);
}

void Label::disableEffect(LabelEffect effect) {
    const bool all = effect == LabelEffect::ALL;
    // The shadow lives outside the atlas, so switching it off needs no rebuild.
    if (all || effect == LabelEffect::SHADOW) _shadowEnabled = false;
    const LabelEffect before = _currLabelEffect;
    // Asking for an outline to be removed while a glow is on changes nothing, since the label has
    // one ring effect at a time.
    if ((all || effect == LabelEffect::OUTLINE) && _currLabelEffect == LabelEffect::OUTLINE) {
        _outlineSize = 0;
        _fontConfig.outlineSize = 0;
        _currLabelEffect = LabelEffect::NORMAL;
    }
    if ((all || effect == LabelEffect::GLOW) && _currLabelEffect == LabelEffect::GLOW)
        _currLabelEffect = LabelEffect::NORMAL;
    // Compared with the effect at the start, so that the atlas is rebuilt just when a ring was
    // really taken away.
    if (_currLabelEffect != before) effectChanged();
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment == _hAlignment && vAlignment == _vAlignment) return;
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    updateContent();
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    _lineBreakWithoutSpaces = breakWithoutSpace;
    updateContent();
}

void Label::setMaxLineWidth(float maxLineWidth) {
    // While the label has a width of its own, that width decides where lines break and the call is
    // ignored.
    if (_labelWidth != 0 || _maxLineWidth == maxLineWidth) return;
    _maxLineWidth = maxLineWidth;
    updateContent();
}

void Label::setDimensions(float width, float height) {
    if (width == _labelWidth && height == _labelHeight) return;
    _labelWidth = width;
    _labelHeight = height;
    // Replaces a limit set by setMaxLineWidth, also when the width goes back to 0.
    _maxLineWidth = width;
    updateContent();
}

void Label::setClipMarginEnabled(bool clipEnabled) {
    if (clipEnabled == _clipEnabled) return;
    _clipEnabled = clipEnabled;
    updateContent();
}

void Label::setLineHeight(float height) {
    // System-font labels refuse the call and log it; the other types take the height for their
    // next layout.
    if (_currentLabelType == LabelType::STRING_TEXTURE) {
        log("Label: a system-font label keeps its font's line height");
        return;
    }
    _lineHeight = height;
    updateContent();
}

float Label::getLineHeight() const {
    // Zero or a negative height means none was set, and the font's own height counts. Without an
    // atlas there is no height at all.
    if (_lineHeight > 0) return _lineHeight;
    return _fontAtlas ? _fontAtlas->getLineHeight() : 0.f;
}

void Label::setAdditionalKerning(float space) {
    if (_currentLabelType == LabelType::STRING_TEXTURE) {
        log("Label: a system-font label has no additional kerning");
        return;
    }
    _additionalKerning = space;
    updateContent();
}

// ---------------------------------------------------------------------------------------------
// Layout

void Label::updateContent() {
    // The one place where layout, content size, quads and taken letters are brought in line with
    // the settings. The atlas comes first, because line height, glyph sizes and kerning are all
    // read from it.
    if (_atlasDirty) setAtlas(makeAtlas());
    std::u32string text;
    // The layout still runs with an empty text, so the quads of the former text are removed too.
    if (!decodeUtf8Strict(_utf8Text, &text)) {
        log("Label: the text is no valid UTF-8; nothing is shown");
        text.clear();
    }
    // Must precede the layout, which looks up each character's definition in the atlas.
    if (_fontAtlas) _fontAtlas->prepareLetters(text);

    TextLayoutSettings settings;
    settings.lineHeight = getLineHeight();
    // Negative dimensions count as 0.
    settings.boxWidth = std::max(0.f, _labelWidth);
    settings.boxHeight = std::max(0.f, _labelHeight);
    settings.maxLineWidth = _maxLineWidth;
    settings.hAlignment = _hAlignment;
    settings.vAlignment = _vAlignment;
    settings.additionalKerning = _additionalKerning;
    settings.breakWithoutSpaces = _lineBreakWithoutSpaces;
    FontAtlas* atlas = _fontAtlas;
    // Glyph widths and heights are stored in atlas pixels, the layout works in points. At 0.5
    // points per pixel a glyph 24 pixels wide takes 12 points. The advance and the offsets are
    // used as they are.
    const float scale = atlas ? atlas->getPointsPerPixel() : 1.f;
    auto glyphs = [atlas, scale](char32_t c) {
        GlyphMetrics m;
        FontLetterDefinition def;
        // Without an atlas or a definition the metrics go back with their default values, and
        // `exists` is not raised.
        if (!atlas || !atlas->getLetterDefinition(c, &def)) return m;
        m.exists = true;
        m.advance = def.xAdvance;
        m.offsetX = def.offsetX;
        m.offsetY = def.offsetY;
        m.width = def.width * scale;
        m.height = def.height * scale;
        return m;
    };
    auto kerning = [atlas](char32_t a, char32_t b) { return atlas ? atlas->getKerning(a, b) : 0.f; };
    _layout = layoutText(text, glyphs, kerning, settings);
    _numberOfLines = _layout.lines;
    // Applies to a label without a fixed height; with one, the box height stands and buildQuads
    // cuts to it.
    if (_clipEnabled && _labelHeight <= 0 && !_layout.letters.empty()) {
        // The margins above and below the ink are trimmed: the ink spans the height.
        float low = std::numeric_limits<float>::max(), high = std::numeric_limits<float>::lowest();
        for (const PlacedLetter& letter : _layout.letters) {
            low = std::min(low, letter.box.origin.y);
            high = std::max(high, letter.box.origin.y + letter.box.size.height);
        }
        // Boxes, pens and line starts move by the same amount and stay aligned. With ink from 4 to
        // 20, everything moves down by 4 and the height becomes 16.
        for (PlacedLetter& letter : _layout.letters) {
            letter.box.origin.y -= low;
            letter.pen.y -= low;
        }
        for (Vec2& start : _layout.lineStarts) start.y -= low;
        _layout.contentSize.height = std::max(0.f, high - low);
    }
    setContentSize(_layout.contentSize);
    buildQuads();
    // Letters held by scripts are moved to the new layout and given the glyph of the present
    // atlas.
    for (auto& entry : _letters) placeLetterSprite(entry.second, entry.first);
}

void Label::buildQuads() {
    // Emptied before the atlas check, so that a label that lost its atlas does not go on drawing
    // old quads.
    _quads.clear();
    if (!_fontAtlas) return;
    // A dimension height cuts off what lies above or below the box; the clip margin cuts the
    // letters to the content box on every side.
    const bool cutVertically = _labelHeight > 0 || _clipEnabled;
    // With a fixed height the box is the limit, otherwise the content height. Cuts below are made
    // against 0 and this value.
    const float top = _labelHeight > 0 ? _labelHeight : _layout.contentSize.height;
    const float right = _layout.contentSize.width;
    for (const PlacedLetter& letter : _layout.letters) {
        FontLetterDefinition def;
        // Characters without an image, such as spaces, take up room in the layout but need no
        // quad.
        if (!_fontAtlas->getLetterDefinition(letter.code, &def) || def.width <= 0 || def.height <= 0) continue;
        Texture2D* texture = _fontAtlas->getTexture(def.textureID);
        if (!texture || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) continue;
        // A copy, so the layout keeps the whole box; placeLetterSprite sizes and centres its
        // sprite by that.
        Rect box = letter.box;
        if (box.size.width <= 0 || box.size.height <= 0) continue;
        // Corners of the glyph in texels. When the vertical cut removes 3 points from the bottom
        // of a box 12 high with a glyph of 24 texels, the rate is -2 and v1 moves from V + 24 to V
        // + 18, while the box becomes 9 high.
        float u0 = def.U, v0 = def.V, u1 = def.U + def.width, v1 = def.V + def.height;
        // The atlas runs top down: v1 is at the box's bottom.
        if (cutVertically &&
            !cutSpan(box.origin.y, box.size.height, v1, v0, std::max(0.f, -box.origin.y),
                     std::max(0.f, box.origin.y + box.size.height - top),
                     -(def.height / box.size.height)))
            continue;
        // Along x the texture runs with the box, so the rate is positive: a box from 45 to 55 with
        // 20 texels, cut at 50, loses 5 points and u1 goes down by 10.
        if (_clipEnabled &&
            !cutSpan(box.origin.x, box.size.width, u0, u1, std::max(0.f, -box.origin.x),
                     std::max(0.f, box.origin.x + box.size.width - right),
                     def.width / box.size.width))
            continue;
        const float w = static_cast<float>(texture->getPixelsWide());
        const float h = static_cast<float>(texture->getPixelsHigh());
        LetterQuad q;
        // The index lets queueQuads leave out letters that have become sprites, and the page
        // number lets it sort the quads by texture.
        q.index = letter.index;
        q.texture = def.textureID;
        const float left = box.origin.x, right = box.origin.x + box.size.width;
        const float bottom = box.origin.y, upper = box.origin.y + box.size.height;
        q.quad.tl.vertices = Vec3(left, upper, 0);
        q.quad.bl.vertices = Vec3(left, bottom, 0);
        q.quad.tr.vertices = Vec3(right, upper, 0);
        q.quad.br.vertices = Vec3(right, bottom, 0);
        // Division by the page's pixel size brings the texels to the 0 to 1 range of texture
        // coordinates.
        q.quad.tl.texCoords = {u0 / w, v0 / h};
        q.quad.bl.texCoords = {u0 / w, v1 / h};
        q.quad.tr.texCoords = {u1 / w, v0 / h};
        q.quad.br.texCoords = {u1 / w, v1 / h};
        _quads.push_back(q);
    }
}

// ---------------------------------------------------------------------------------------------
// Letters as sprites

void Label::placeLetterSprite(Sprite* sprite, int letterIndex) const {
    // The cast holds because getLetter, which fills _letters, puts in LabelLetter objects.
    auto* letter = static_cast<LabelLetter*>(sprite);
    const PlacedLetter* placed = nullptr;
    for (const PlacedLetter& candidate : _layout.letters)
        if (candidate.index == letterIndex) placed = &candidate;
    // An index with no character in the present layout leaves the sprite as it was.
    if (!placed) return;
    // The glyph of the current atlas: the atlas is made again when the font or effect changes.
    FontLetterDefinition def;
    // The sprite takes its rectangle in points, the atlas gives pixels.
    const float scale = _fontAtlas ? _fontAtlas->getPointsPerPixel() : 1.f;
    if (_fontAtlas && _fontAtlas->getLetterDefinition(placed->code, &def) && def.width > 0 && def.height > 0 &&
        _fontAtlas->getTexture(def.textureID)) {
        letter->setGlyph(_fontAtlas->getTexture(def.textureID),
                         Rect(def.U * scale, def.V * scale, def.width * scale, def.height * scale),
                         _fontAtlas->hasEffectChannel(), _fontAtlas->isPremultiplied(), _blendFunc);
    } else {
        // The character has no image in this atlas: the sprite loses its texture but keeps its
        // place and can get a glyph again at the next update.
        letter->setGlyph(nullptr, Rect::ZERO, false, false, _blendFunc);
    }
    // Set after the glyph, so that the layout's box has the last word on the size.
    letter->setContentSize(placed->box.size);
    // Positioned by the centre of the box: a box at (10, 4) of 8 by 12 puts the sprite at (14,
    // 10).
    letter->setPosition(placed->box.origin.x + placed->box.size.width / 2,
                        placed->box.origin.y + placed->box.size.height / 2);
}

Sprite* Label::getLetter(int letterIndex) {
    // System-font labels do not hand out letters.
    if (_currentLabelType == LabelType::STRING_TEXTURE || !_fontAtlas) return nullptr;
    auto found = _letters.find(letterIndex);
    // Asking again for the same letter gives the same sprite, with whatever the script has done to
    // it.
    if (found != _letters.end()) return found->second;
    bool placed = false;
    for (const PlacedLetter& letter : _layout.letters) placed = placed || letter.index == letterIndex;
    if (!placed) return nullptr;
    LabelLetter* letter = LabelLetter::create(this);
    if (!letter) return nullptr;
    // The letter gets its glyph and place before it enters the tree. It is recorded ahead of
    // addChild, so a call to getLetter during addChild finds it rather than making a second one;
    // from then on queueQuads leaves its quad out.
    placeLetterSprite(letter, letterIndex);
    _letters[letterIndex] = letter;
    addChild(asPart(letter));
    return letter;
}

// ---------------------------------------------------------------------------------------------
// Drawing

namespace {

uint8_t scaled(int value, int by) {
    return static_cast<uint8_t>(value * by / 255);
}

// (255, 128, 0, 128) becomes (128, 64, 0, 128). The alpha itself stays.
Color4B premultiply(Color4B color) {
    color.r = scaled(color.r, color.a);
    color.g = scaled(color.g, color.a);
    color.b = scaled(color.b, color.a);
    return color;
}

// A program state of its own for a built-in label program: the uniforms differ per label.
GLProgramState* ownState(GLProgramState*& slot, const char* programName) {
    // A program missing from the cache leaves the slot empty and gives null, which draw checks
    // for. The slot holds a reference, dropped by effectChanged for the effect state and by the
    // destructor.
    if (!slot) {
        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(programName);
        if (GLProgramState* state = program ? GLProgramState::create(program) : nullptr) {
            state->retain();
            slot = state;
        }
    }
    return slot;
}

} // namespace

Color4B Label::drawnTextColor() const {
    // Bitmap fonts and character maps bring their own colours, so the text colour is left out and
    // white serves as the neutral factor. LabelLetter asks here as well, which keeps taken letters
    // and drawn ones alike.
    const bool textColored = _currentLabelType == LabelType::TTF || _currentLabelType == LabelType::STRING_TEXTURE;
    return textColored ? _textColor : Color4B::WHITE;
}

Color4B Label::glyphColor(bool premultiplied) const {
    // White text at a displayed opacity of 128 gives (255, 255, 255, 128), or (128, 128, 128, 128)
    // when premultiplied.
    const Color4B text = drawnTextColor();
    Color4B color(scaled(text.r, _displayedColor.r), scaled(text.g, _displayedColor.g),
                  scaled(text.b, _displayedColor.b), scaled(text.a, _displayedOpacity));
    return premultiplied ? premultiply(color) : color;
}

void Label::queueQuads(Renderer* renderer, const Mat4& transform, const Color4B& color, const Vec2& offset,
                       GLProgramState* state, const BlendFunc& blend) {
    // A command draws with one texture, so the quads are gathered page by page. draw calls this
    // once for the shadow and once for the text.
    for (int page = 0; page < _fontAtlas->getTextureCount(); ++page) {
        _drawQuads.clear();
        for (const LetterQuad& letter : _quads) {
            // A letter handed out as a sprite draws itself; its quad here would show it twice.
            if (letter.texture != page || _letters.count(letter.index)) continue;
            // Changed in a copy, since the shadow and the text use the same stored quads with
            // different colours and offsets.
            V3F_C4B_T2F_Quad quad = letter.quad;
            for (V3F_C4B_T2F* vertex : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
                vertex->colors = color;
                vertex->vertices.x += offset.x;
                vertex->vertices.y += offset.y;
            }
            _drawQuads.push_back(quad);
        }
        if (_drawQuads.empty()) continue;
        // Commands are reused from frame to frame and the list grows when a frame needs more. They
        // are held by pointer because the renderer is given their addresses, which must not move
        // when the vector reallocates.
        if (_commandsUsed == _commands.size()) _commands.push_back(std::make_unique<QuadCommand>());
        QuadCommand* command = _commands[_commandsUsed].get();
        if (command->init(_globalZOrder, _fontAtlas->getTexture(page), state, blend, _drawQuads.data(),
                          static_cast<ssize_t>(_drawQuads.size()), transform)) {
            renderer->addCommand(command);
            // Counted after a successful init, so a refused command is taken again for the next
            // page.
            ++_commandsUsed;
        }
    }
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    if (_atlasDirty) updateContent();
    // Every draw starts over with the first command. The shadow and the text share the count, so
    // they do not take each other's commands.
    _commandsUsed = 0;
    if (!renderer || !_fontAtlas || _quads.empty()) return;
    const bool premultiplied = _fontAtlas->isPremultiplied();

    // Queued ahead of the text so that it lies beneath it.
    if (_shadowEnabled && _shadowColor.a > 0) {
        GLProgramState* shadow = ownState(_shadowState, GLProgram::SHADER_NAME_LABEL_SHADOW);
        Texture2D* first = _fontAtlas->getTexture(0);
        if (shadow && first && first->getPixelsWide() > 0 && first->getPixelsHigh() > 0) {
            // Nine taps a third of the radius apart spread the silhouette over the blur radius.
            const float step = static_cast<float>(_shadowBlurRadius) / 3.f;
            shadow->setUniformVec2("u_blurStep", Vec2(step / static_cast<float>(first->getPixelsWide()),
                                                      step / static_cast<float>(first->getPixelsHigh())));
            // The shadow fades with the label; premultiply then suits the colour to the blend
            // function given below.
            const Color4B color(_shadowColor.r, _shadowColor.g, _shadowColor.b,
                                scaled(_shadowColor.a, _displayedOpacity));
            queueQuads(renderer, transform, premultiply(color), Vec2(_shadowOffset.width, _shadowOffset.height),
                       shadow, BlendFunc::ALPHA_PREMULTIPLIED);
        }
    }

    // A program set on the label goes before the built-in effect programs, and the ring colour is
    // then not written anywhere.
    GLProgramState* state = _glProgramState;
    if (!state && _fontAtlas->hasEffectChannel()) {
        const bool glow = atlasEffect() == FontAtlasCache::Effect::GLOW;
        state = ownState(_effectState, glow ? GLProgram::SHADER_NAME_LABEL_GLOW : GLProgram::SHADER_NAME_LABEL_OUTLINE);
        if (state) {
            // Premultiplied like the fill, and written on each draw since colour and opacity may
            // have changed without a new atlas.
            const Color4B effect = premultiply(Color4B(_effectColor.r, _effectColor.g, _effectColor.b,
                                                       scaled(_effectColor.a, _displayedOpacity)));
            state->setUniformVec4("u_effectColor", Vec4(effect.r / 255.f, effect.g / 255.f, effect.b / 255.f,
                                                        effect.a / 255.f));
        }
    }
    // The effect programs mix premultiplied colours, so the fill is premultiplied for them even if
    // the atlas itself is not.
    queueQuads(renderer, transform, glyphColor(premultiplied || _fontAtlas->hasEffectChannel()), Vec2::ZERO, state,
               _blendFunc);
}

void Label::clearLetters() {
    const KeepAlive self(this);  // a letter's exit handlers may drop the label's last other reference
    // Handlers run by the removal can call back into the label and change _letters, so the loop
    // walks over a separate list.
    auto letters = std::move(_letters);
    _letters.clear();
    for (auto& entry : letters) {
        // Detached before removal, so that from its exit handlers on the letter no longer refers
        // to the label. The base version of removeChild is called because the entry has already
        // left _letters.
        static_cast<LabelLetter*>(entry.second)->detach();
        Node::removeChild(entry.second, true);
    }
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
    // The letters are children too and would keep a pointer to the label after they are removed,
    // so they are let go first.
    for (auto& entry : _letters) static_cast<LabelLetter*>(entry.second)->detach();
    _letters.clear();
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Label::removeChild(Node* child, bool cleanup) {
    for (auto it = _letters.begin(); it != _letters.end(); ++it) {
        // Once the entry is gone, queueQuads draws this character as part of the label again. For
        // a child that is no letter the loop finds nothing and the removal goes on as usual.
        if (it->second == child) {
            static_cast<LabelLetter*>(it->second)->detach();
            _letters.erase(it);
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

// ---------------------------------------------------------------------------------------------
// The older labels: a node around a Label child

namespace {

// A label child that fills its owner from the owner's origin.
Label* addInnerLabel(Node* owner) {
    owner->setAnchorPoint(Vec2(0.5f, 0.5f));
    Label* label = Label::create();
    // Held by the owner besides the reference the child list has, so the pointer stays valid even
    // when the child is removed from the node. The owner's destructor releases it.
    label->retain();
    // With the anchor at its corner the child covers exactly the owner's content box.
    label->setAnchorPoint(Vec2::ZERO);
    owner->addChild(Node::asPart(label));
    return label;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// LabelBMFont

LabelBMFont* LabelBMFont::create(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    return createWith<LabelBMFont>(
        [&](LabelBMFont* label) { return label->initWithString(str, fntFile, width, alignment, imageOffset); });
}

LabelBMFont::LabelBMFont() : _label(addInnerLabel(this)) {}

LabelBMFont::~LabelBMFont() {
    safeRelease(_label);
}

void LabelBMFont::fitToLabel() {
    // The outer node takes over the inner label's size. Every change that can alter the layout has
    // to be followed by this, or anchoring and placing would use the old size.
    setContentSize(_label->getContentSize());
}

bool LabelBMFont::initWithString(const std::string& str, const std::string& fntFile, float width,
                                 TextHAlignment alignment, const Vec2& imageOffset) {
    // An empty file name is allowed and leaves the inner label without a bitmap font; a name that
    // cannot be loaded fails the initialisation.
    if (!fntFile.empty() && !_label->setBMFontFilePath(fntFile, imageOffset)) return false;
    _fntFile = fntFile;
    _label->setMaxLineWidth(width);
    _label->setAlignment(alignment);
    // The text goes last, when font, width and alignment are settled, and the size is taken over
    // after it.
    _label->setString(str);
    fitToLabel();
    return true;
}

void LabelBMFont::setString(const std::string& newString) {
    _label->setString(newString);
    fitToLabel();
}

const std::string& LabelBMFont::getString() const { return _label->getString(); }

void LabelBMFont::setAlignment(TextHAlignment alignment) {
    _label->setAlignment(alignment);
    fitToLabel();
}

void LabelBMFont::setWidth(float width) {
    _label->setMaxLineWidth(width);
    fitToLabel();
}

void LabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    _label->setLineBreakWithoutSpace(breakWithoutSpace);
    fitToLabel();
}

void LabelBMFont::setFntFile(const std::string& fntFile, const Vec2& imageOffset) {
    // The name is stored after a successful load, so a failed one keeps the old font and can be
    // tried again. The name already in use is not loaded anew.
    if (fntFile != _fntFile && _label->setBMFontFilePath(fntFile, imageOffset)) {
        _fntFile = fntFile;
        fitToLabel();
    }
}

// Blending does not affect the layout, so the size need not be taken over.
void LabelBMFont::setBlendFunc(const BlendFunc& blendFunc) { _label->setBlendFunc(blendFunc); }

const BlendFunc& LabelBMFont::getBlendFunc() const { return _label->getBlendFunc(); }

Sprite* LabelBMFont::getLetter(int index) { return _label->getLetter(index); }

// ---------------------------------------------------------------------------------------------
// LabelTTF

LabelTTF* LabelTTF::create(const std::string& string, const std::string& fontName, float fontSize,
                           const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    return createWith<LabelTTF>([&](LabelTTF* label) {
        return label->initWithString(string, fontName, fontSize, dimensions, hAlignment, vAlignment);
    });
}

LabelTTF* LabelTTF::createWithFontDefinition(const std::string& string, const FontDefinition& textDefinition) {
    return createWith<LabelTTF>(
        [&](LabelTTF* label) { return label->initWithStringAndTextDefinition(string, textDefinition); });
}

// Applying the default definition makes the child a system-font label before any text is set.
LabelTTF::LabelTTF() : _label(addInnerLabel(this)) {
    applyDefinition();
}

LabelTTF::~LabelTTF() {
    safeRelease(_label);
}

void LabelTTF::applyDefinition() {
    // Pushes the whole definition to the inner label, whichever part has changed. The setters
    // below therefore just store a value and call this; it ends by taking over the resulting size.
    _label->setSystemFontName(_definition.fontName);
    // A size that no font can have is refused by the label, which then keeps the one it had.
    _label->setSystemFontSize(static_cast<float>(_definition.fontSize));
    _label->setDimensions(_definition.dimensions.width, _definition.dimensions.height);
    _label->setAlignment(static_cast<TextHAlignment>(_definition.alignment),
                         static_cast<TextVAlignment>(_definition.vertAlignment));
    _label->setTextColor(Color4B(_definition.fontFillColor));
    if (_definition.shadow.shadowEnabled) {
        // Not-a-number counts as no shadow colour and no blur, as does a blur no font can have.
        const float opacity = _definition.shadow.shadowOpacity > 0 ? std::min(_definition.shadow.shadowOpacity, 1.f) : 0.f;
        const float blur = _definition.shadow.shadowBlur;
        // The opacity is clamped to 0 to 1 before it becomes a byte: 0.5 gives 127.5, rounded to
        // 128. The blur is checked before the cast and loses its fraction.
        _label->enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(std::lround(opacity * 255))),
                             _definition.shadow.shadowOffset, fitsFont(blur) ? static_cast<int>(blur) : 0);
    } else {
        _label->disableEffect(LabelEffect::SHADOW);
    }
    const float strokeSize = _definition.stroke.strokeSize;
    // Rounded to whole units: 1.5 becomes 2, while 0.4 becomes 0 and counts as no stroke.
    const int stroke = fitsFont(strokeSize) ? static_cast<int>(std::lround(strokeSize)) : 0;
    if (_definition.stroke.strokeEnabled && stroke > 0)
        _label->enableOutline(Color4B(_definition.stroke.strokeColor), stroke);
    else
        _label->disableEffect(LabelEffect::OUTLINE);
    fitToLabel();
}

void LabelTTF::fitToLabel() {
    // For a width of 100, a flip makes the label reach from 0 to -100; placed at x = 100 it covers
    // 0 to 100 again.
    const Size size = _label->getContentSize();
    setContentSize(size);
    // The label is mirrored about its corner; standing it a size further on mirrors it in place,
    // as a flipped sprite is.
    _label->setPosition(_flippedX ? size.width : 0, _flippedY ? size.height : 0);
}

bool LabelTTF::initWithString(const std::string& string, const std::string& fontName, float fontSize,
                              const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    _definition.fontName = fontName;
    // A refused size is logged and the definition keeps its former one; the initialisation goes
    // on.
    if (takesFontSize("LabelTTF::initWithString", fontSize)) _definition.fontSize = static_cast<int>(fontSize);
    _definition.dimensions = dimensions;
    _definition.alignment = static_cast<int>(hAlignment);
    _definition.vertAlignment = static_cast<int>(vAlignment);
    // Set before the definition is applied, so that the size taken over at the end of
    // applyDefinition is that of the new text.
    _label->setString(string);
    applyDefinition();
    return true;
}

bool LabelTTF::initWithStringAndTextDefinition(const std::string& string, const FontDefinition& textDefinition) {
    // Taken over as it is; applyDefinition sorts out sizes, blurs and strokes that cannot be used.
    _definition = textDefinition;
    _label->setString(string);
    applyDefinition();
    return true;
}

void LabelTTF::setTextDefinition(const FontDefinition& theDefinition) {
    _definition = theDefinition;
    applyDefinition();
}

// The last parameter is ignored, here and in the similar setters below: the change is applied at
// once.
void LabelTTF::enableShadow(const Size& shadowOffset, float shadowOpacity, float shadowBlur, bool) {
    _definition.shadow.shadowEnabled = true;
    _definition.shadow.shadowOffset = shadowOffset;
    _definition.shadow.shadowOpacity = shadowOpacity;
    _definition.shadow.shadowBlur = shadowBlur;
    applyDefinition();
}

void LabelTTF::disableShadow(bool) {
    // Offset, opacity and blur stay in the definition.
    _definition.shadow.shadowEnabled = false;
    applyDefinition();
}

void LabelTTF::enableStroke(const Color3B& strokeColor, float strokeSize, bool) {
    _definition.stroke.strokeEnabled = true;
    _definition.stroke.strokeColor = strokeColor;
    _definition.stroke.strokeSize = strokeSize;
    applyDefinition();
}

void LabelTTF::disableStroke(bool) {
    _definition.stroke.strokeEnabled = false;
    applyDefinition();
}

void LabelTTF::setFontFillColor(const Color3B& tintColor, bool) {
    _definition.fontFillColor = tintColor;
    applyDefinition();
}

void LabelTTF::setString(const std::string& label) {
    // The text is not part of the definition, so it goes straight to the label and only the size
    // has to follow.
    _label->setString(label);
    fitToLabel();
}

const std::string& LabelTTF::getString() const { return _label->getString(); }

TextHAlignment LabelTTF::getHorizontalAlignment() const { return _label->getHorizontalAlignment(); }

// Kept in the definition as well as in the label; set in the label alone, it would be overwritten
// by the next applyDefinition.
void LabelTTF::setHorizontalAlignment(TextHAlignment alignment) {
    _definition.alignment = static_cast<int>(alignment);
    applyDefinition();
}

TextVAlignment LabelTTF::getVerticalAlignment() const { return _label->getVerticalAlignment(); }

void LabelTTF::setVerticalAlignment(TextVAlignment verticalAlignment) {
    _definition.vertAlignment = static_cast<int>(verticalAlignment);
    applyDefinition();
}

void LabelTTF::setDimensions(const Size& dim) {
    _definition.dimensions = dim;
    applyDefinition();
}

void LabelTTF::setFontSize(float fontSize) {
    // Refused before the cast, with the definition unchanged. The fraction of an accepted size is
    // dropped.
    if (!takesFontSize("LabelTTF::setFontSize", fontSize)) return;
    _definition.fontSize = static_cast<int>(fontSize);
    applyDefinition();
}

void LabelTTF::setFontName(const std::string& fontName) {
    _definition.fontName = fontName;
    applyDefinition();
}

void LabelTTF::setFlippedX(bool flippedX) {
    _flippedX = flippedX;
    // The mirroring is done on the inner label, which leaves the scale of this node free for its
    // users. fitToLabel must follow, because it moves the label back over the content box.
    _label->setScaleX(flippedX ? -1.f : 1.f);
    fitToLabel();
}

void LabelTTF::setFlippedY(bool flippedY) {
    _flippedY = flippedY;
    _label->setScaleY(flippedY ? -1.f : 1.f);
    fitToLabel();
}

void LabelTTF::setBlendFunc(const BlendFunc& blendFunc) { _label->setBlendFunc(blendFunc); }

const BlendFunc& LabelTTF::getBlendFunc() const { return _label->getBlendFunc(); }

} // namespace tavik2d
