// Layers: the plain, coloured, gradient and multiplexing layers.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Types.h"
#include "engine/events/Event.h"
#include "engine/events/Touch.h"
#include "engine/renderer/RenderCommand.h"

#include <functional>
#include <vector>

namespace tavik2d {

class EventListener;
class EventListenerAcceleration;
class EventListenerKeyboard;

// A layer fills the view (its content size is the win size) and can take input for itself:
// touches (one at a time or all at once, optionally swallowed, at scene-graph or a fixed
// priority), key releases and accelerometer samples. Its input callbacks are virtual; by default
// they hand the layer's script events to the script engine (touch phases, "backClicked" and
// "menuClicked" keys, acceleration).
class Layer : public Node {
public:
    TV_CREATE_FUNC(Layer)
    Layer();
    ~Layer() override;

    bool init() override;
    std::string getDescription() const override;

    // Enabling builds the listener on the layer's event dispatcher; disabling removes it.
    virtual void setTouchEnabled(bool enabled);
    virtual bool isTouchEnabled() const { return _touchEnabled; }
    virtual void setTouchMode(Touch::DispatchMode mode);
    virtual Touch::DispatchMode getTouchMode() const { return _touchMode; }
    // 0 follows the scene graph; any other value is a fixed dispatch priority.
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority() const { return _touchPriority; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    virtual void setAccelerometerInterval(double interval);

    // One-at-a-time touches; onTouchBegan claims the touch when it returns true.
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);
    // All-at-once touches.
    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onAcceleration(Acceleration* acc, Event* event);

    // The script events of a layer, handed to the current script engine; 0 without one.
    static int sendTouchScriptEvent(Layer* layer, int phase, Touch* touch);
    static int sendTouchesScriptEvent(Layer* layer, int phase, const std::vector<Touch*>& touches);
    static int sendKeypadScriptEvent(Layer* layer, int keyCode);
    static int sendAccelerationScriptEvent(Layer* layer, Acceleration* acc);

protected:
    // Runs an input callback with the layer kept alive for its duration.
    void guarded(const std::function<void()>& call);
    void rebuildTouchListener();
    void removeTouchListener();

    bool _touchEnabled = false;
    bool _keyboardEnabled = false;
    bool _accelerometerEnabled = false;
    bool _swallowsTouches = true;
    int _touchPriority = 0;
    Touch::DispatchMode _touchMode = Touch::DispatchMode::ALL_AT_ONCE;
    EventListener* _touchListener = nullptr;                      // retained
    EventListenerKeyboard* _keyboardListener = nullptr;           // retained
    EventListenerAcceleration* _accelerationListener = nullptr;   // retained
};

// A layer of one colour; the colour's alpha is the layer's opacity.
class LayerColor : public Layer {
public:
    TV_CREATE_FUNC(LayerColor)
    static LayerColor* create(const Color4B& color, float width, float height);
    static LayerColor* create(const Color4B& color);
    LayerColor();

    bool init() override;
    virtual bool initWithColor(const Color4B& color, float width, float height);
    virtual bool initWithColor(const Color4B& color);

    void changeWidth(float w);
    void changeHeight(float h);
    void changeWidthAndHeight(float w, float h);
    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }

    // A rectangle over the content size in the corners' colours.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    // Bottom left, bottom right, top left, top right: the displayed colour and opacity.
    virtual void cornerColors(Color4B corners[4]) const;

    BlendFunc _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    V3F_C4B_T2F_Quad _quad;
    QuadCommand _quadCommand;
};

// A layer with a gradient between two colours along a direction vector.
class LayerGradient : public LayerColor {
public:
    TV_CREATE_FUNC(LayerGradient)
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& v);

    bool init() override;
    bool initWithColor(const Color4B& start, const Color4B& end);
    bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& v);
    using LayerColor::initWithColor;

    void setStartColor(const Color3B& color) { setColor(color); }
    const Color3B& getStartColor() const { return getColor(); }
    void setEndColor(const Color3B& color) { _endColor = color; }
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(uint8_t opacity) { _startOpacity = opacity; }
    uint8_t getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(uint8_t opacity) { _endOpacity = opacity; }
    uint8_t getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& alongVector) { _alongVector = alongVector; }
    const Vec2& getVector() const { return _alongVector; }
    void setCompressedInterpolation(bool compressed) { _compressedInterpolation = compressed; }
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

protected:
    // The start colour where the vector starts, the end colour where it ends; compressed
    // interpolation stretches the vector so that the farthest corners take the pure colours.
    void cornerColors(Color4B corners[4]) const override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    Color3B _endColor = Color3B::BLACK;
    // What the parents' colours make of the end colour, as they make the displayed colour of
    // the start one (the node's own).
    Color3B _parentTint = Color3B::WHITE;
    uint8_t _startOpacity = 255;
    uint8_t _endOpacity = 255;
    Vec2 _alongVector = Vec2(0, -1);
    bool _compressedInterpolation = true;
};

// Holds several layers and shows one of them as its only child.
class LayerMultiplex : public Layer {
public:
    TV_CREATE_FUNC(LayerMultiplex)
    static LayerMultiplex* createWithArray(const Vector<Layer*>& arrayOfLayers);
    static LayerMultiplex* createWithLayer(Layer* layer);
    ~LayerMultiplex() override;

    bool initWithArray(const Vector<Layer*>& arrayOfLayers);
    void addLayer(Layer* layer);
    // The layer shown is a part of the multiplex's look (see Node::asPart): it takes the
    // multiplex's camera mask as it is switched to. An index outside the layers is refused
    // (logged).
    void switchTo(int n);
    // Switches and drops the current layer from the multiplex.
    void switchToAndReleaseMe(int n);
    int getEnabledLayer() const { return _enabledLayer; }
    // The layers by index; a slot released by switchToAndReleaseMe is null.
    const std::vector<Layer*>& getLayers() const { return _layers; }

protected:
    int _enabledLayer = 0;
    std::vector<Layer*> _layers;  // retained
};

} // namespace tavik2d
