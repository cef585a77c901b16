// Sprite batch nodes: the sprite descendants' atlas indices in drawing order, and their draw.
#include "engine/2d/SpriteBatchNode.h"

#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"

#include <algorithm>
#include <cstddef>

namespace tavik2d {

// Keeps a flat list of the sprites below a batch node, numbers them in drawing order and hands
// their quads to the renderer as one command. A new child passes the texture check and
// Node::addChild, then appendChild lists its whole sprite subtree with provisional indices. The
// final order comes from sortAllChildren, which visit runs before draw and which acts only while
// _reorderChildDirty is set. Drawing fills _quads from the sprites themselves and takes just the
// texture from the atlas. The list holds plain pointers, so a sprite must leave it before its last
// reference goes.
SpriteBatchNode* SpriteBatchNode::create(const std::string& fileImage, ssize_t capacity) {
    return createWith<SpriteBatchNode>([&](SpriteBatchNode* b) { return b->initWithFile(fileImage, capacity); });
}

SpriteBatchNode* SpriteBatchNode::createWithTexture(Texture2D* tex, ssize_t capacity) {
    return createWith<SpriteBatchNode>([&](SpriteBatchNode* b) { return b->initWithTexture(tex, capacity); });
}

SpriteBatchNode::~SpriteBatchNode() {
    // Sprites retained elsewhere can outlive the batch, so their pointer to it is cleared while it
    // still exists.
    releaseDescendants();
    safeRelease(_textureAtlas);
}

bool SpriteBatchNode::init() {
    // The 0 is replaced by DEFAULT_CAPACITY in initWithTexture, so a plain init asks for 29 quads.
    return initWithTexture(Texture2D::create(), 0);
}

bool SpriteBatchNode::initWithFile(const std::string& fileImage, ssize_t capacity) {
    Texture2D* texture = Stage::get()->getTextureCache()->addImage(fileImage);
    return texture && initWithTexture(texture, capacity);
}

bool SpriteBatchNode::initWithTexture(Texture2D* tex, ssize_t capacity) {
    if (!Node::init()) return false;
    if (capacity <= 0) capacity = DEFAULT_CAPACITY;
    // A missing texture counts as premultiplied. The choice is made once here; a later setTexture
    // leaves the blend function as it is.
    _blendFunc = (!tex || tex->hasPremultipliedAlpha()) ? BlendFunc::ALPHA_PREMULTIPLIED
                                                        : BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    auto* atlas = new TextureAtlas();
    atlas->initWithTexture(tex, capacity);
    setTextureAtlas(atlas);  // the batched sprites follow
    // setTextureAtlas took a reference of its own, so the one from new is given back and the
    // member is left as the owner.
    atlas->release();
    // The capacity is a hint: reserve room for a usual batch, never for whatever was asked
    // (2^31 entries would hold 16 GB before a single sprite arrives).
    _descendants.reserve(static_cast<size_t>(std::min<ssize_t>(capacity, MAX_RESERVED_DESCENDANTS)));
    return true;
}

void SpriteBatchNode::setTextureAtlas(TextureAtlas* textureAtlas) {
    if (!textureAtlas) {
        log("SpriteBatchNode: a batch node needs a texture atlas");
        return;
    }
    setRetained(_textureAtlas, textureAtlas);
    // The old atlas may have lost its last reference just now, so the listed sprites have to be
    // pointed at the new one.
    for (Sprite* sprite : _descendants) sprite->setTextureAtlas(textureAtlas);
}

Texture2D* SpriteBatchNode::getTexture() const {
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void SpriteBatchNode::setTexture(Texture2D* texture) {
    if (_textureAtlas) _textureAtlas->setTexture(texture);
}

void SpriteBatchNode::increaseAtlasCapacity() {
    if (!_textureAtlas) return;
    // Grows by about a third: 29 becomes 30 * 4 / 3 = 40, then 41 * 4 / 3 = 54. The + 1 matters
    // for tiny sizes, since 0, 1 and 2 would otherwise stay as they are in integer division; with
    // it they become 1, 2 and 4.
    const ssize_t quantity = (_textureAtlas->getCapacity() + 1) * 4 / 3;
    _textureAtlas->resizeCapacity(quantity);
}

bool SpriteBatchNode::acceptsChild(Node* child) const {
    if (!child) return true;  // Node::addChild logs it
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("SpriteBatchNode: only sprites can be children of a batch node");
        return false;
    }
    // Textures are compared by pointer, because the single draw command carries one texture for
    // all its quads. Equal images in two texture objects do not match.
    if (sprite->getTexture() != getTexture()) {
        log("SpriteBatchNode: the sprite does not use the batch node's texture");
        return false;
    }
    return true;
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, int tag) {
    if (!acceptsChild(child)) return;
    const KeepAlive self(this), kept(child);  // the child's enter handlers may let go of either
    Node::addChild(child, localZOrder, tag);
    // The parent is checked again since the enter handlers may already have removed the child. The
    // static_cast holds because acceptsChild lets through nothing but sprites and null.
    if (child && child->getParent() == this) appendChild(static_cast<Sprite*>(child));
}

void SpriteBatchNode::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!acceptsChild(child)) return;
    const KeepAlive self(this), kept(child);
    Node::addChild(child, localZOrder, name);
    if (child && child->getParent() == this) appendChild(static_cast<Sprite*>(child));
}

void SpriteBatchNode::keepDescendant(Sprite* sprite) {
    // The search matters to insertQuadFromSprite and addSpriteWithoutQuad, which place the sprite
    // first and set its batch node afterwards: it must keep its place and not be listed twice.
    if (std::find(_descendants.begin(), _descendants.end(), sprite) == _descendants.end())
        _descendants.push_back(sprite);
}

void SpriteBatchNode::placeDescendant(Sprite* sprite, ssize_t atlasIndex) {
    // An earlier entry goes first, so a sprite that is moved is still listed once.
    _descendants.erase(std::remove(_descendants.begin(), _descendants.end(), sprite), _descendants.end());
    size_t at = 0;
    while (at < _descendants.size() && _descendants[at]->getAtlasIndex() < atlasIndex) ++at;
    // The sprite lands in front of the first one whose index is not lower: with 0, 1, 2 listed,
    // index 1 puts it at position 1, ahead of the old 1. The others are not renumbered here.
    _descendants.insert(_descendants.begin() + static_cast<std::ptrdiff_t>(at), sprite);
}

void SpriteBatchNode::forgetDescendant(Sprite* sprite) {
    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it == _descendants.end()) return;
    // The quad is found through the sprite's index, so it has to go before any renumbering. The
    // sprite's own batch pointer is left to the caller.
    if (_textureAtlas) _textureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    const ssize_t index = it - _descendants.begin();
    _descendants.erase(it);
    renumberFrom(index);
}

void SpriteBatchNode::releaseDescendants() {
    // Taken off first: each sprite's setBatchNode would otherwise look for itself on the list.
    std::vector<Sprite*> descendants;
    descendants.swap(_descendants);
    for (Sprite* sprite : descendants) sprite->setBatchNode(nullptr);
}

void SpriteBatchNode::renumberFrom(ssize_t index) {
    // List position becomes atlas index, which is right only while the list is in atlas order.
    // After position 2 of five is erased, the sprites numbered 3 and 4 become 2 and 3. A negative
    // start counts as 0.
    for (size_t i = static_cast<size_t>(std::max<ssize_t>(0, index)); i < _descendants.size(); ++i)
        _descendants[i]->setAtlasIndex(static_cast<ssize_t>(i));
}

void SpriteBatchNode::appendChild(Sprite* sprite) {
    // A sprite already listed is left alone, and so are its children.
    if (!sprite || std::find(_descendants.begin(), _descendants.end(), sprite) != _descendants.end()) return;
    _reorderChildDirty = true;
    // Makes room for the one quad inserted below; each recursive call checks again for its own.
    if (_textureAtlas && _textureAtlas->getTotalQuads() == _textureAtlas->getCapacity()) increaseAtlasCapacity();
    sprite->setBatchNode(this);  // last on the list
    sprite->setDirty(true);
    // The list already includes this sprite, so its index is the size less one: the fourth sprite
    // gets 3. The number is provisional until the next sort.
    sprite->setAtlasIndex(static_cast<ssize_t>(_descendants.size()) - 1);
    if (_textureAtlas) _textureAtlas->insertQuad(sprite->getAtlasIndex());
    // Children are appended after their parent whatever their z order; the dirty flag set above
    // has the next sort put those with negative z in front.
    for (Node* child : sprite->getChildren())
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) appendChild(childSprite);
}

void SpriteBatchNode::removeSpriteFromAtlas(Sprite* sprite) {
    if (!sprite) return;
    auto it = std::find(_descendants.begin(), _descendants.end(), sprite);
    if (it == _descendants.end()) return;
    if (_textureAtlas) _textureAtlas->removeQuadAtIndex(sprite->getAtlasIndex());
    const ssize_t index = it - _descendants.begin();
    _descendants.erase(it);
    renumberFrom(index);
    // Comes after the erase, so that forgetDescendant would find nothing and could not take out a
    // second quad.
    sprite->setBatchNode(nullptr);
    // Each child is searched for afresh, because renumberFrom has just shifted the indices behind
    // the removed sprite.
    for (Node* child : sprite->getChildren())
        if (auto* childSprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(childSprite);
}

void SpriteBatchNode::removeChild(Node* child, bool cleanup) {
    if (!child || child->getParent() != this) return;
    // Has to precede Node::removeChild, which may drop the last reference to the sprite while the
    // list still points at it.
    if (auto* sprite = dynamic_cast<Sprite*>(child)) removeSpriteFromAtlas(sprite);
    Node::removeChild(child, cleanup);
}

void SpriteBatchNode::removeChildAtIndex(ssize_t index, bool doCleanup) {
    Node* child = _children.at(index);
    if (child) removeChild(child, doCleanup);
}

void SpriteBatchNode::removeAllChildrenWithCleanup(bool cleanup) {
    // The sprites are detached before the base class lets go of them; the quads are then cleared
    // in one call instead of one by one.
    releaseDescendants();
    if (_textureAtlas) _textureAtlas->removeAllQuads();
    Node::removeAllChildrenWithCleanup(cleanup);
}

void SpriteBatchNode::reorderChild(Node* child, int localZOrder) {
    // Asking for the z order the child already has changes nothing and leads to no new sort.
    if (!child || child->getParent() != this || localZOrder == child->getLocalZOrder()) return;
    Node::reorderChild(child, localZOrder);
}

// Numbers a subtree in drawing order and returns the next free index: children with negative z,
// then the parent, then the rest. Starting at 4, a parent with children at z -1 and 2 gives 4 to
// the first child, 5 to the parent and 6 to the second child, and returns 7.
ssize_t SpriteBatchNode::rebuildIndexInOrder(Sprite* parent, ssize_t index) {
    if (!parent) return index;
    // The two passes below take the children as stored, so they must be in z order first.
    parent->sortAllChildren();
    auto numberChildren = [&](bool negative) {
        for (Node* child : parent->getChildren()) {
            auto* sprite = dynamic_cast<Sprite*>(child);
            if (sprite && (sprite->getLocalZOrder() < 0) == negative) index = rebuildIndexInOrder(sprite, index);
        }
    };
    numberChildren(true);
    // The batch node itself has no quad.
    if (parent != static_cast<Node*>(this)) {
        parent->setAtlasIndex(index);
        ++index;
    }
    numberChildren(false);
    return index;
}

// Follows the last child down, level by level, and returns the stored index of the sprite where
// the chain ends. Child order and indices must therefore be up to date; null gives 0.
ssize_t SpriteBatchNode::highestAtlasIndexInChild(Sprite* sprite) {
    if (!sprite) return 0;
    const auto& children = sprite->getChildren();
    auto* last = children.empty() ? nullptr : dynamic_cast<Sprite*>(children.back());
    return last ? highestAtlasIndexInChild(last) : sprite->getAtlasIndex();
}

// The same walk along the first child of each level.
ssize_t SpriteBatchNode::lowestAtlasIndexInChild(Sprite* sprite) {
    if (!sprite) return 0;
    const auto& children = sprite->getChildren();
    auto* first = children.empty() ? nullptr : dynamic_cast<Sprite*>(children.front());
    return first ? lowestAtlasIndexInChild(first) : sprite->getAtlasIndex();
}

ssize_t SpriteBatchNode::atlasIndexForChild(Sprite* sprite, int z) {
    if (!sprite || !sprite->getParent()) return 0;
    Node* parent = sprite->getParent();
    const auto& siblings = parent->getChildren();
    const ssize_t childIndex = siblings.getIndex(sprite);
    auto* previous = childIndex > 0 ? dynamic_cast<Sprite*>(siblings.at(childIndex - 1)) : nullptr;
    if (parent == this) {
        if (childIndex <= 0) return 0;
        // Directly behind the previous sibling's subtree: if that ends at 6, the sprite gets 7.
        return highestAtlasIndexInChild(previous) + 1;
    }
    auto* parentSprite = dynamic_cast<Sprite*>(parent);
    if (!parentSprite) return 0;
    // A first child with negative z takes the parent's own index, as it is drawn before it;
    // otherwise it comes right after. With the parent at 5 that is 5 or 6.
    if (childIndex <= 0) return z < 0 ? parentSprite->getAtlasIndex() : parentSprite->getAtlasIndex() + 1;
    // A previous sibling on the same side of the parent puts the sprite behind that sibling's
    // subtree. Otherwise the sprite is the first one on its side and follows the parent.
    if (previous && ((previous->getLocalZOrder() < 0) == (z < 0))) return highestAtlasIndexInChild(previous) + 1;
    return parentSprite->getAtlasIndex() + 1;
}

void SpriteBatchNode::insertQuadFromSprite(Sprite* sprite, ssize_t index) {
    if (!sprite) return;
    while (_textureAtlas && index >= _textureAtlas->getCapacity()) increaseAtlasCapacity();
    // Leaving another batch must happen before the index changes, since forgetDescendant uses the
    // old index to find the quad there.
    if (sprite->getBatchNode() != this) sprite->setBatchNode(nullptr);
    sprite->setAtlasIndex(index);
    placeDescendant(sprite, index);
    sprite->setBatchNode(this);
    if (_textureAtlas) _textureAtlas->insertQuad(index);
    sprite->setDirty(true);
}

SpriteBatchNode* SpriteBatchNode::addSpriteWithoutQuad(Sprite* child, int z, int aTag) {
    if (!child) return this;
    const KeepAlive self(this);  // the child's enter handlers may drop the batch's last other reference
    if (child->getBatchNode() != this) child->setBatchNode(nullptr);
    // z serves both as the atlas index here and as the local z order in Node::addChild below.
    child->setAtlasIndex(z);
    placeDescendant(child, z);
    child->setBatchNode(this);
    child->setAtlasIndex(z);
    // Calls the base class directly, because this class's addChild would go on to appendChild and
    // insert a quad.
    Node::addChild(child, z, aTag);
    // Clears the flag so that the next sortAllChildren leaves the index given here alone.
    reorderBatch(false);
    return this;
}

void SpriteBatchNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    const Mat4 transform = parentTransform * getNodeToParentTransform();
    _transformUpdated = false;
    _contentSizeDirty = false;
    sortAllChildren();
    if (isVisitableByVisitingCamera()) draw(renderer, transform, parentFlags);
}

void SpriteBatchNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    if (!renderer || !_textureAtlas) return;
    // The quads of the visible sprites, in the batch node's space.
    _quads.resize(_descendants.size());
    // Taken after the resize, which may move the buffer. There is room for every descendant, and
    // count says how many entries are in use.
    V3F_C4B_T2F_Quad* quads = _quads.data();
    ssize_t count = 0;
    for (Sprite* sprite : _descendants) {
        bool shown = sprite->isVisible() && sprite->_rect.size.width != 0 && sprite->_rect.size.height != 0;
        Mat4 toBatch = sprite->getNodeToParentTransform();
        // Climbs to the batch node, multiplying each ancestor's transform on the left, and stops
        // at the first hidden one. The batch node's own transform is not included; it goes to the
        // command separately.
        for (Node* p = sprite->getParent(); shown && p && p != this; p = p->getParent()) {
            shown = p->isVisible();
            toBatch = p->getNodeToParentTransform() * toBatch;
        }
        if (!shown) continue;
        // The count advances only for shown sprites, so the quads stay contiguous: five sprites
        // with one hidden fill slots 0 to 3.
        V3F_C4B_T2F_Quad& quad = quads[count++];
        sprite->fillQuad(&quad);
        for (V3F_C4B_T2F* vertex : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) vertex->vertices = toBatch * vertex->vertices;
    }
    if (count > 0 && _quadCommand.init(_globalZOrder, getTexture(), _glProgramState, _blendFunc, quads, count, transform))
        renderer->addCommand(&_quadCommand);
}

void SpriteBatchNode::sortAllChildren() {
    if (!_reorderChildDirty) return;
    Node::sortAllChildren();
    // Renumber in drawing order and keep the descendant list in that order.
    ssize_t index = 0;
    for (Node* child : _children)
        if (auto* sprite = dynamic_cast<Sprite*>(child)) index = rebuildIndexInOrder(sprite, index);
    // Makes list position and atlas index agree again, which renumberFrom and appendChild count
    // on.
    std::stable_sort(_descendants.begin(), _descendants.end(),
                     [](const Sprite* a, const Sprite* b) { return a->getAtlasIndex() < b->getAtlasIndex(); });
}

} // namespace tavik2d
