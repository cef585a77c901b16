// Rich text: a widget that lays out text, image and node elements in lines.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/base/Vector.h"
#include "engine/ui/Widget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tavik2d {

class Renderer;

namespace ui {

// One piece of rich text: a tag for the script's use, a colour and an opacity.
class RichElement : public Ref {
public:
    enum class Type { TEXT, IMAGE, CUSTOM };

    TV_CREATE_PLAIN(RichElement)

    bool init(int tag, const Color3B& color, uint8_t opacity);
    Type getType() const { return _type; }
    int getTag() const { return _tag; }
    const Color3B& getColor() const { return _color; }
    uint8_t getOpacity() const { return _opacity; }

protected:
    Type _type = Type::TEXT;
    int _tag = 0;
    Color3B _color = Color3B::WHITE;
    uint8_t _opacity = 255;
};

class RichElementText : public RichElement {
public:
    TV_CREATE_PLAIN(RichElementText)
    static RichElementText* create(int tag, const Color3B& color, uint8_t opacity, const std::string& text,
                                   const std::string& fontName, float fontSize);

    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& text, const std::string& fontName,
              float fontSize);
    const std::string& getText() const { return _text; }
    const std::string& getFontName() const { return _fontName; }
    float getFontSize() const { return _fontSize; }

protected:
    std::string _text;
    std::string _fontName;
    float _fontSize = 0;
};

class RichElementImage : public RichElement {
public:
    RichElementImage() { _type = Type::IMAGE; }
    TV_CREATE_PLAIN(RichElementImage)
    static RichElementImage* create(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);

    bool init(int tag, const Color3B& color, uint8_t opacity, const std::string& filePath);
    const std::string& getFilePath() const { return _filePath; }

protected:
    std::string _filePath;
};

// Shows a node of the script's own; the element retains it.
class RichElementCustomNode : public RichElement {
public:
    RichElementCustomNode() { _type = Type::CUSTOM; }
    ~RichElementCustomNode() override;
    TV_CREATE_PLAIN(RichElementCustomNode)
    static RichElementCustomNode* create(int tag, const Color3B& color, uint8_t opacity, Node* customNode);

    bool init(int tag, const Color3B& color, uint8_t opacity, Node* customNode);
    Node* getCustomNode() const { return _customNode; }

protected:
    Node* _customNode = nullptr;  // retained
};

// Keeps its elements in order and lays them out in rows: each element gets a renderer (a label
// for text, a sprite for an image, the node itself for a custom node), placed left to right.
// Rows are as high as their highest element and stand the vertical space apart, the first at
// the top. A rich text that ignores the size it is given never wraps and is as large as its
// rows. One that keeps its size wraps at its width: a text goes on in the rest of the row and
// breaks into further rows (one label per row) at spaces, at line breaks, beside characters that
// break anywhere (ideographs, kana, hangul), and between letters in a word wider than a whole
// row; an image or custom node that does not fit in the rest of the row starts the next one. A
// custom node that holds the rich text is left out (logged). The layout is made again by
// formatText after any change, at the latest when the rich text is drawn.
class RichText : public Widget {
public:
    TV_CREATE_FUNC(RichText)
    ~RichText() override;

    // An index past the end appends; a negative index or a null element changes nothing.
    void insertElement(RichElement* element, int index);
    void pushBackElement(RichElement* element);
    // An index outside the elements, or an element not among them, changes nothing.
    void removeElement(int index);
    void removeElement(RichElement* element);
    const Vector<RichElement*>& getElements() const { return _richElements; }

    void setVerticalSpace(float space);
    float getVerticalSpace() const { return _verticalSpace; }

    void formatText();
    // The renderers of the last layout, one per element that shows (an image that cannot be
    // read shows nothing) or per row of a wrapped text, in order, placed in the rich text's
    // space by their bottom-left corners.
    const Vector<Node*>& getElementRenderers() const { return _elementRenderers; }
    // The row each renderer was placed in, from 0 at the top.
    int getRowOf(ssize_t rendererIndex) const;

    void ignoreContentAdaptWithSize(bool ignore) override;
    Size getVirtualRendererSize() const override { return _formattedSize; }
    using Widget::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    Widget* createCloneInstance() override;

protected:
    void copySpecialProperties(Widget* model) override;
    void onSizeChanged() override;
    struct Rows;
    Node* makeRenderer(RichElement* element) const;
    void addRenderer(Node* renderer, Rows& rows);
    // The text's pieces, row by row, from where the current row has got to.
    void wrapText(RichElementText* element, Rows& rows);
    bool isAncestor(const Node* node) const;

    Vector<RichElement*> _richElements;  // retained
    Vector<Node*> _elementRenderers;     // retained
    std::vector<int> _rows;
    float _verticalSpace = 0;
    Size _formattedSize;
    bool _formatTextDirty = true;
    bool _formatting = false;
};

} // namespace ui
} // namespace tavik2d
