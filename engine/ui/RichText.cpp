// Rich text: its elements and their layout in rows.
#include "engine/ui/RichText.h"

#include "engine/2d/Label.h"
#include "engine/2d/Sprite.h"
#include "engine/base/RetainedSlot.h"

#include <algorithm>

namespace tavik2d {
namespace ui {

// ---------------------------------------------------------------------------------------------
// Elements

bool RichElement::init(int tag, const Color3B& color, uint8_t opacity) {
    _tag = tag;
    _color = color;
    _opacity = opacity;
    return true;
}

RichElementText* RichElementText::create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                         const std::string& fontName, float fontSize) {
    return createWith<RichElementText>(
        [&](RichElementText* element) { return element->init(tag, color, opacity, text, fontName, fontSize); });
}

bool RichElementText::init(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                           const std::string& fontName, float fontSize) {
    if (!RichElement::init(tag, color, opacity)) return false;
    _text = text;
    _fontName = fontName;
    _fontSize = fontSize;
    return true;
}

RichElementImage* RichElementImage::create(int tag, const Color3B& color, uint8_t opacity,
                                           const std::string& filePath) {
    return createWith<RichElementImage>(
        [&](RichElementImage* element) { return element->init(tag, color, opacity, filePath); });
}

bool RichElementImage::init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath) {
    if (!RichElement::init(tag, color, opacity)) return false;
    _filePath = filePath;
    return true;
}

RichElementCustomNode::~RichElementCustomNode() {
    safeRelease(_customNode);
}

RichElementCustomNode* RichElementCustomNode::create(int tag, const Color3B& color, uint8_t opacity,
                                                     Node* customNode) {
    return createWith<RichElementCustomNode>(
        [&](RichElementCustomNode* element) { return element->init(tag, color, opacity, customNode); });
}

bool RichElementCustomNode::init(int tag, const Color3B& color, uint8_t opacity, Node* customNode) {
    if (!RichElement::init(tag, color, opacity)) return false;
    setRetained(_customNode, customNode);
    return true;
}

// ---------------------------------------------------------------------------------------------
// RichText

RichText::~RichText() = default;

void RichText::insertElement(RichElement* element, int index) {
    if (!element || index < 0) return;
    _richElements.insert(index, element);
    _formatTextDirty = true;
}

void RichText::pushBackElement(RichElement* element) {
    if (!element) return;
    _richElements.pushBack(element);
    _formatTextDirty = true;
}

void RichText::removeElement(int index) {
    if (index < 0 || index >= _richElements.size()) return;
    _richElements.erase(index);
    _formatTextDirty = true;
}

void RichText::removeElement(RichElement* element) {
    if (!element || !_richElements.contains(element)) return;
    _richElements.eraseObject(element);
    _formatTextDirty = true;
}

void RichText::setVerticalSpace(float space) {
    _verticalSpace = space;
    _formatTextDirty = true;
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    if (ignore != _ignoreSize) _formatTextDirty = true;
    Widget::ignoreContentAdaptWithSize(ignore);
}

void RichText::onSizeChanged() {
    Widget::onSizeChanged();
    // A new width means new rows, unless the layout itself changed the size.
    if (!_formatting) _formatTextDirty = true;
}

int RichText::getRowOf(ssize_t rendererIndex) const {
    if (rendererIndex < 0 || static_cast<size_t>(rendererIndex) >= _rows.size()) return -1;
    return _rows[static_cast<size_t>(rendererIndex)];
}

bool RichText::isAncestor(const Node* node) const {
    for (const Node* above = _parent; above; above = above->getParent())
        if (above == node) return true;
    return false;
}

Node* RichText::makeRenderer(RichElement* element) const {
    Node* renderer = nullptr;
    switch (element->getType()) {
    case RichElement::Type::TEXT: {
        auto* text = static_cast<RichElementText*>(element);
        renderer = Label::createWithSystemFont(text->getText(), text->getFontName(), text->getFontSize());
        break;
    }
    case RichElement::Type::IMAGE:
        renderer = Sprite::create(static_cast<RichElementImage*>(element)->getFilePath());
        break;
    case RichElement::Type::CUSTOM:
        renderer = static_cast<RichElementCustomNode*>(element)->getCustomNode();
        break;
    }
    if (renderer) {
        renderer->setColor(element->getColor());
        renderer->setOpacity(element->getOpacity());
    }
    return renderer;
}

void RichText::formatText() {
    if (!_formatTextDirty) return;
    _formatTextDirty = false;
    _formatting = true;
    for (Node* old : _elementRenderers)
        if (old->getParent() == this) removeProtectedChild(old, false);
    _elementRenderers.clear();
    _rows.clear();

    const bool wrap = !_ignoreSize && _customSize.width > 0;
    std::vector<float> rowWidths(1, 0.0f);
    std::vector<float> rowHeights(1, 0.0f);
    std::vector<float> xs;
    for (RichElement* element : _richElements) {
        Node* renderer = makeRenderer(element);
        if (!renderer) continue;
        const Size& size = renderer->getContentSize();
        if (wrap && rowWidths.back() > 0 && rowWidths.back() + size.width > _customSize.width) {
            rowWidths.push_back(0.0f);
            rowHeights.push_back(0.0f);
        }
        xs.push_back(rowWidths.back());
        rowWidths.back() += size.width;
        rowHeights.back() = std::max(rowHeights.back(), size.height);
        _rows.push_back(static_cast<int>(rowWidths.size()) - 1);
        _elementRenderers.pushBack(renderer);
    }

    float height = _verticalSpace * static_cast<float>(rowHeights.size() - 1);
    for (float rowHeight : rowHeights) height += rowHeight;
    _formattedSize = Size(*std::max_element(rowWidths.begin(), rowWidths.end()), _elementRenderers.empty() ? 0 : height);
    setContentSize(_customSize);

    // Rows hang from the top; each element stands on its row's bottom line.
    std::vector<float> rowBottoms;
    float top = _contentSize.height;
    for (float rowHeight : rowHeights) {
        rowBottoms.push_back(top - rowHeight);
        top -= rowHeight + _verticalSpace;
    }
    for (ssize_t i = 0; i < _elementRenderers.size(); ++i) {
        Node* renderer = _elementRenderers.at(i);
        // A custom node that shows elsewhere stays there (it is placed all the same), and one
        // that holds the rich text is never put under it.
        if (!renderer->getParent() && !isAncestor(renderer)) addProtectedChild(renderer);
        renderer->setAnchorPoint(Vec2());
        renderer->setPosition(xs[static_cast<size_t>(i)], rowBottoms[static_cast<size_t>(_rows[static_cast<size_t>(i)])]);
    }
    _formatting = false;
}

void RichText::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    formatText();
    Widget::visit(renderer, parentTransform, parentFlags);
}

Widget* RichText::createCloneInstance() {
    return create();
}

void RichText::copySpecialProperties(Widget* model) {
    auto* rich = dynamic_cast<RichText*>(model);
    if (!rich) return;
    _richElements = rich->_richElements;
    _verticalSpace = rich->_verticalSpace;
    _formatTextDirty = true;
}

} // namespace ui
} // namespace tavik2d
