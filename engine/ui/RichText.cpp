// Rich text: its elements and their layout in rows.
#include "engine/ui/RichText.h"

#include "engine/2d/Label.h"
#include "engine/2d/Sprite.h"
#include "engine/renderer/TextLayout.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/ui/Utf8.h"

#include <algorithm>
#include <functional>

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

namespace {

void tint(Node* renderer, const RichElement* element) {
    renderer->setColor(element->getColor());
    renderer->setOpacity(element->getOpacity());
}

// The largest i below count for which fits(i) holds, where fits holds up to some point and not
// beyond; -1 when fits(0) does not. Steps out by doubling, then halves back, so a long text
// is measured a few times per row, not once per word.
long lastFitting(long count, const std::function<bool(long)>& fits) {
    if (count <= 0 || !fits(0)) return -1;
    long low = 0, step = 1;
    while (low + step < count && fits(low + step)) {
        low += step;
        step *= 2;
    }
    long high = std::min(low + step, count);  // does not fit, or past the end
    while (high - low > 1) {
        const long middle = low + (high - low) / 2;
        if (fits(middle)) low = middle;
        else high = middle;
    }
    return low;
}

} // namespace

// The rows being filled: where each renderer goes and how wide and high each row is.
struct RichText::Rows {
    float limit = 0;  // 0: rows never wrap
    std::vector<float> widths{0.0f};
    std::vector<float> heights{0.0f};
    std::vector<float> xs;

    float room() const { return limit - widths.back(); }
    void newRow() {
        widths.push_back(0.0f);
        heights.push_back(0.0f);
    }
};

void RichText::addRenderer(Node* renderer, Rows& rows) {
    const Size& size = renderer->getContentSize();
    rows.xs.push_back(rows.widths.back());
    rows.widths.back() += size.width;
    rows.heights.back() = std::max(rows.heights.back(), size.height);
    _rows.push_back(static_cast<int>(rows.widths.size()) - 1);
    _elementRenderers.pushBack(renderer);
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
    if (renderer) tint(renderer, element);
    return renderer;
}

void RichText::wrapText(RichElementText* element, Rows& rows) {
    const std::string& text = element->getText();
    std::u32string codes;
    std::vector<size_t> starts;
    // Text a label cannot show is left whole: the label logs it and shows nothing.
    if (!decodeUtf8Strict(text, &codes) || !utf8::characterStarts(text, &starts) || starts.size() != codes.size()) {
        if (Node* renderer = makeRenderer(element)) addRenderer(renderer, rows);
        return;
    }
    starts.push_back(text.size());
    Label* measure = Label::createWithSystemFont("", element->getFontName(), element->getFontSize());
    if (!measure) return;
    auto piece = [&](size_t from, size_t to) { return text.substr(starts[from], starts[to] - starts[from]); };
    auto width = [&](size_t from, size_t to) {
        measure->setString(piece(from, to));
        return measure->getContentSize().width;
    };
    auto place = [&](size_t from, size_t to) {
        Label* label = Label::createWithSystemFont(piece(from, to), element->getFontName(), element->getFontSize());
        if (!label) return;
        tint(label, element);
        addRenderer(label, rows);
    };

    const size_t count = codes.size();
    size_t pos = 0;
    while (pos < count) {
        // A line break ends the row; each paragraph wraps on its own.
        size_t end = pos;
        while (end < count && codes[end] != U'\n') ++end;
        // Where a row may end inside the paragraph: at the end of a word, beside a character
        // that breaks anywhere, or at the paragraph's end. Only the rest of a row is measured,
        // never the whole rest of a long paragraph.
        std::vector<size_t> cuts;
        for (size_t c = pos + 1; c < end; ++c)
            if (codes[c - 1] != U' ' &&
                (codes[c] == U' ' || isBreakableAnywhere(codes[c - 1]) || isBreakableAnywhere(codes[c])))
                cuts.push_back(c);
        cuts.push_back(end);
        size_t next = 0;  // the first cut after pos
        while (pos < end) {
            while (next < cuts.size() && cuts[next] <= pos) ++next;
            const long found = lastFitting(static_cast<long>(cuts.size() - next), [&](long i) {
                return width(pos, cuts[next + static_cast<size_t>(i)]) <= rows.room();
            });
            size_t cut = 0;
            if (found >= 0) {
                cut = cuts[next + static_cast<size_t>(found)];
            } else if (rows.widths.back() > 0) {
                // The next word starts the next row.
                rows.newRow();
                continue;
            } else {
                // A word wider than a whole row is cut between letters (one at least).
                const size_t wordEnd = next < cuts.size() ? cuts[next] : end;
                const long letters = lastFitting(static_cast<long>(wordEnd - pos - 1), [&](long i) {
                    return width(pos, pos + 2 + static_cast<size_t>(i)) <= rows.room();
                });
                cut = pos + 2 + static_cast<size_t>(std::max(-1L, letters));
                cut = std::min(cut, wordEnd);
            }
            place(pos, cut);
            pos = cut;
            while (pos < end && codes[pos] == U' ') ++pos;
            if (pos < end) rows.newRow();
        }
        if (pos < count) {
            // The line break itself: a row as high as a line, even an empty one.
            rows.heights.back() = std::max(rows.heights.back(), measure->getLineHeight());
            ++pos;
            rows.newRow();
        }
    }
}

void RichText::formatText() {
    if (!_formatTextDirty) return;
    _formatTextDirty = false;
    _formatting = true;
    for (Node* old : _elementRenderers)
        if (old->getParent() == this) removeProtectedChild(old, false);
    _elementRenderers.clear();
    _rows.clear();

    Rows rows;
    if (!_ignoreSize && _customSize.width > 0) rows.limit = _customSize.width;
    for (RichElement* element : _richElements) {
        if (rows.limit > 0 && element->getType() == RichElement::Type::TEXT) {
            wrapText(static_cast<RichElementText*>(element), rows);
            continue;
        }
        // A node that holds the rich text would make a loop in the tree, and placing it would
        // move the rich text with it.
        if (element->getType() == RichElement::Type::CUSTOM &&
            isAncestor(static_cast<RichElementCustomNode*>(element)->getCustomNode())) {
            log("RichText: a custom node that holds the rich text is left out of it");
            continue;
        }
        Node* renderer = makeRenderer(element);
        if (!renderer) continue;
        if (rows.limit > 0 && rows.widths.back() > 0 && renderer->getContentSize().width > rows.room()) rows.newRow();
        addRenderer(renderer, rows);
    }
    float height = _verticalSpace * static_cast<float>(rows.heights.size() - 1);
    for (float rowHeight : rows.heights) height += rowHeight;
    _formattedSize = Size(*std::max_element(rows.widths.begin(), rows.widths.end()),
                          _elementRenderers.empty() ? 0 : height);
    setContentSize(_customSize);

    // Rows hang from the top; each element stands on its row's bottom line.
    std::vector<float> rowBottoms;
    float top = _contentSize.height;
    for (float rowHeight : rows.heights) {
        rowBottoms.push_back(top - rowHeight);
        top -= rowHeight + _verticalSpace;
    }
    for (ssize_t i = 0; i < _elementRenderers.size(); ++i) {
        Node* renderer = _elementRenderers.at(i);
        // A custom node that shows elsewhere stays there (it is placed all the same).
        if (!renderer->getParent()) addProtectedChild(renderer);
        renderer->setAnchorPoint(Vec2());
        renderer->setPosition(rows.xs[static_cast<size_t>(i)],
                              rowBottoms[static_cast<size_t>(_rows[static_cast<size_t>(i)])]);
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
