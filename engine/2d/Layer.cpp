// Layers, their input and the colour and gradient rectangles they draw.
#include "engine/2d/Layer.h"

#include "engine/base/Log.h"
#include "engine/base/ScriptSupport.h"
#include "engine/base/Stage.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/platform/Device.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

// ---------------------------------------------------------------------------------------------
// Layer

Layer::Layer() {
    // The anchor is the middle of the layer, but with this flag set it does not shift where the
    // position puts the layer.
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer() {
    // The listeners' callbacks hold a plain pointer to this layer, so they must leave the
    // dispatcher before the layer is gone. Releasing the layer's own references would not take
    // them out of it.
    removeTouchListener();
    if (_keyboardListener && eventDispatcher()) eventDispatcher()->removeEventListener(_keyboardListener);
    if (_accelerationListener && eventDispatcher()) eventDispatcher()->removeEventListener(_accelerationListener);
    safeRelease(_keyboardListener);
    safeRelease(_accelerationListener);
}

bool Layer::init() {
    setContentSize(Stage::get()->getWinSize());
    return true;
}

std::string Layer::getDescription() const {
    return Node::getDescription();
}

void Layer::guarded(const std::function<void()>& call) {
    // The handler may drop the last reference to the layer (a script removing it, say).
    retain();
    call();
    // This release can destroy the layer, so nothing after it, here or in the calling lambdas, may
    // touch a member.
    release();
}

void Layer::removeTouchListener() {
    if (!_touchListener) return;
    if (eventDispatcher()) eventDispatcher()->removeEventListener(_touchListener);
    safeRelease(_touchListener);
}

// Drops the old listener and builds a new one from the current mode, swallow flag and priority,
// which is how the touch setters apply a change to an enabled layer. With touches off or no
// dispatcher the layer ends up without a listener.
void Layer::rebuildTouchListener() {
    removeTouchListener();
    if (!_touchEnabled || !eventDispatcher()) return;
    EventListener* listener = nullptr;
    if (_touchMode == Touch::DispatchMode::ALL_AT_ONCE) {
        auto* all = EventListenerTouchAllAtOnce::create();
        // The lambdas call the virtual handlers, so an override in a subclass is reached without
        // registering anything itself.
        all->onTouchesBegan = [this](const std::vector<Touch*>& t, Event* e) { guarded([&] { onTouchesBegan(t, e); }); };
        all->onTouchesMoved = [this](const std::vector<Touch*>& t, Event* e) { guarded([&] { onTouchesMoved(t, e); }); };
        all->onTouchesEnded = [this](const std::vector<Touch*>& t, Event* e) { guarded([&] { onTouchesEnded(t, e); }); };
        all->onTouchesCancelled = [this](const std::vector<Touch*>& t, Event* e) {
            guarded([&] { onTouchesCancelled(t, e); });
        };
        listener = all;
    } else {
        auto* one = EventListenerTouchOneByOne::create();
        // The swallow flag is applied to this kind of listener only; in all-at-once mode it is
        // merely remembered.
        one->setSwallowTouches(_swallowsTouches);
        one->onTouchBegan = [this](Touch* t, Event* e) {
            // The answer is kept in a local because the layer may no longer exist once guarded
            // returns.
            bool claimed = false;
            guarded([&] { claimed = onTouchBegan(t, e); });
            return claimed;
        };
        one->onTouchMoved = [this](Touch* t, Event* e) { guarded([&] { onTouchMoved(t, e); }); };
        one->onTouchEnded = [this](Touch* t, Event* e) { guarded([&] { onTouchEnded(t, e); }); };
        one->onTouchCancelled = [this](Touch* t, Event* e) { guarded([&] { onTouchCancelled(t, e); }); };
        listener = one;
    }
    if (_touchPriority != 0) {
        eventDispatcher()->addEventListenerWithFixedPriority(listener, _touchPriority);
    } else {
        eventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    }
    _touchListener = listener;
    // The layer takes its own reference, so the pointer stays valid whatever the dispatcher does
    // with its own; removeTouchListener gives it back.
    _touchListener->retain();
}

void Layer::setTouchEnabled(bool enabled) {
    if (_touchEnabled == enabled) return;
    _touchEnabled = enabled;
    if (enabled) {
        rebuildTouchListener();
    } else {
        removeTouchListener();
    }
}

void Layer::setTouchMode(Touch::DispatchMode mode) {
    if (_touchMode == mode) return;
    // The mode is stored even while touches are off, and the next setTouchEnabled(true) builds the
    // listener from it. The priority and swallow setters work the same way.
    _touchMode = mode;
    if (_touchEnabled) rebuildTouchListener();
}

void Layer::setTouchPriority(int priority) {
    if (_touchPriority == priority) return;
    _touchPriority = priority;
    if (_touchEnabled) rebuildTouchListener();
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (_swallowsTouches == swallowsTouches) return;
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled) rebuildTouchListener();
}

void Layer::setKeyboardEnabled(bool enabled) {
    if (_keyboardEnabled == enabled) return;
    _keyboardEnabled = enabled;
    // The old listener is taken out whether input is being turned on or off, so two can never be
    // registered through this member.
    if (_keyboardListener && eventDispatcher()) eventDispatcher()->removeEventListener(_keyboardListener);
    safeRelease(_keyboardListener);
    if (!enabled || !eventDispatcher()) return;
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* e) { guarded([&] { onKeyPressed(key, e); }); };
    listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* e) { guarded([&] { onKeyReleased(key, e); }); };
    eventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    _keyboardListener = listener;
    _keyboardListener->retain();
}

void Layer::setAccelerometerEnabled(bool enabled) {
    if (_accelerometerEnabled == enabled) return;
    _accelerometerEnabled = enabled;
    // This switches the device's sensor; the listener below is what brings its samples to this
    // layer.
    Device::setAccelerometerEnabled(enabled);
    if (_accelerationListener && eventDispatcher()) eventDispatcher()->removeEventListener(_accelerationListener);
    safeRelease(_accelerationListener);
    if (!enabled || !eventDispatcher()) return;
    auto* listener = EventListenerAcceleration::create(
        [this](Acceleration* acc, Event* e) { guarded([&] { onAcceleration(acc, e); }); });
    eventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    _accelerationListener = listener;
    _accelerationListener->retain();
}

void Layer::setAccelerometerInterval(double interval) {
    // The layer keeps no copy of the interval: it goes straight to the device, narrowed to float,
    // whether or not this layer listens.
    Device::setAccelerometerInterval(static_cast<float>(interval));
}

bool Layer::onTouchBegan(Touch* touch, Event* event) {
    (void)event;
    // Any nonzero answer from the script claims the touch. Without a script engine the answer is
    // 0, so the default handler claims nothing. Both touch families number their phases alike: 0
    // began, 1 moved, 2 ended, 3 cancelled.
    return sendTouchScriptEvent(this, 0, touch) != 0;
}

void Layer::onTouchMoved(Touch* touch, Event* event) {
    (void)event;
    sendTouchScriptEvent(this, 1, touch);
}

void Layer::onTouchEnded(Touch* touch, Event* event) {
    (void)event;
    sendTouchScriptEvent(this, 2, touch);
}

void Layer::onTouchCancelled(Touch* touch, Event* event) {
    (void)event;
    sendTouchScriptEvent(this, 3, touch);
}

void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    (void)event;
    sendTouchesScriptEvent(this, 0, touches);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    (void)event;
    sendTouchesScriptEvent(this, 1, touches);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    (void)event;
    sendTouchesScriptEvent(this, 2, touches);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    (void)event;
    sendTouchesScriptEvent(this, 3, touches);
}

void Layer::onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event) {
    // Scripts hear key releases only.
    (void)keyCode;
    (void)event;
}

void Layer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event) {
    (void)event;
    sendKeypadScriptEvent(this, static_cast<int>(keyCode));
}

void Layer::onAcceleration(Acceleration* acc, Event* event) {
    (void)event;
    sendAccelerationScriptEvent(this, acc);
}

namespace {

// Wraps the payload in a record and returns the current engine's answer, or 0 without an engine.
// Record and payload live on the stack of this call chain, so pointers to them are valid only
// until the call returns.
int deliver(ScriptEventKind kind, void* payload) {
    ScriptEngineProtocol* engine = ScriptEngineManager::currentScriptEngine();
    if (!engine) return 0;
    ScriptEventRecord record{kind, payload};
    return engine->deliverScriptEvent(&record);
}

} // namespace

int Layer::sendTouchScriptEvent(Layer* layer, int phase, Touch* touch) {
    // Payloads are filled by position, so the order of their fields matters: the phase or key code
    // comes before the layer, while the acceleration payload starts with the layer.
    TouchPayload payload{phase, layer, touch};
    return deliver(ScriptEventKind::LayerTouch, &payload);
}

int Layer::sendTouchesScriptEvent(Layer* layer, int phase, const std::vector<Touch*>& touches) {
    // The payload carries the address of the caller's vector, not a copy of the touches.
    TouchesPayload payload{phase, layer, &touches};
    return deliver(ScriptEventKind::LayerTouches, &payload);
}

int Layer::sendKeypadScriptEvent(Layer* layer, int keyCode) {
    KeypadPayload payload{keyCode, layer};
    return deliver(ScriptEventKind::LayerKeypad, &payload);
}

int Layer::sendAccelerationScriptEvent(Layer* layer, Acceleration* acc) {
    ObjectEventPayload payload{layer, acc};
    return deliver(ScriptEventKind::LayerAcceleration, &payload);
}

// ---------------------------------------------------------------------------------------------
// LayerColor

LayerColor::LayerColor() = default;

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    return createWith<LayerColor>([&](LayerColor* l) { return l->initWithColor(color, width, height); });
}

LayerColor* LayerColor::create(const Color4B& color) {
    return createWith<LayerColor>([&](LayerColor* l) { return l->initWithColor(color); });
}

bool LayerColor::init() {
    // Alpha 0 makes the default layer fully transparent, so it shows no colour until it is given
    // an opacity.
    return initWithColor(Color4B(0, 0, 0, 0));
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    if (!Layer::init()) return false;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    // Both pairs are written because draw reads the displayed values, while the real ones are the
    // node's own, before any parent has its effect.
    _displayedColor = _realColor = Color3B(color.r, color.g, color.b);
    _displayedOpacity = _realOpacity = color.a;
    // Layer::init has just set the win size, so the requested size must be applied after it.
    setContentSize(Size(width, height));
    return true;
}

bool LayerColor::initWithColor(const Color4B& color) {
    Size size = Stage::get()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

void LayerColor::changeWidth(float w) {
    setContentSize(Size(w, _contentSize.height));
}

void LayerColor::changeHeight(float h) {
    setContentSize(Size(_contentSize.width, h));
}

void LayerColor::changeWidthAndHeight(float w, float h) {
    setContentSize(Size(w, h));
}

// LayerGradient overrides this to change the colours alone and inherits the geometry from draw.
void LayerColor::cornerColors(Color4B corners[4]) const {
    const Color4B color(_displayedColor, _displayedOpacity);
    for (int i = 0; i < 4; ++i) corners[i] = color;
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)flags;
    // A layer with no width or no height covers nothing, so no command is queued for it.
    if (!renderer || _contentSize.width == 0 || _contentSize.height == 0) return;
    Color4B corners[4];
    cornerColors(corners);
    const float w = _contentSize.width, h = _contentSize.height;
    // The quad is filled afresh on every draw, so a change of size, colour or opacity needs no
    // separate update. The corner indices follow the order cornerColors promises, and the second
    // texture coordinate runs from 1 at the bottom to 0 at the top.
    _quad.bl = {Vec3(0, 0, 0), corners[0], {0, 1}};
    _quad.br = {Vec3(w, 0, 0), corners[1], {1, 1}};
    _quad.tl = {Vec3(0, h, 0), corners[2], {0, 0}};
    _quad.tr = {Vec3(w, h, 0), corners[3], {1, 0}};
    // Quad and command are members rather than locals, so the pointers handed over here stay valid
    // after draw returns, for as long as the layer lives.
    _quadCommand.init(_globalZOrder, 0u, _glProgramState, _blendFunc, &_quad, 1, transform);
    renderer->addCommand(&_quadCommand);
}

// ---------------------------------------------------------------------------------------------
// LayerGradient

void LayerGradient::cornerColors(Color4B corners[4]) const {
    const float length = _alongVector.length();
    const float opacity = _displayedOpacity / 255.f;
    // The displayed colour already carries the parents' tint, so only the opacity is applied here.
    // A start opacity of 128 in a layer at opacity 128 gives about 0.252, or an alpha of 64.
    const Color4F start(_displayedColor.r / 255.f, _displayedColor.g / 255.f, _displayedColor.b / 255.f,
                        _startOpacity / 255.f * opacity);
    // The end colour is not the node's own, so the parents' tint is multiplied in here; 65025 is
    // 255 * 255 and brings the product to 0..1. An end red of 200 under a tint of 128 gives about
    // 0.394, or 100 as a byte.
    const Color4F end(_endColor.r * _parentTint.r / 65025.f, _endColor.g * _parentTint.g / 65025.f,
                      _endColor.b * _parentTint.b / 65025.f, _endOpacity / 255.f * opacity);
    // A zero or non-finite vector has no direction, and dividing by its length would spoil every
    // corner, so the layer falls back to one flat colour.
    if (length == 0 || !std::isfinite(length)) {
        LayerColor::cornerColors(corners);
        return;
    }
    // The corners as (+-1, +-1); along the unit vector u a corner p lies at p.u, and the corners
    // lie within +-c of the middle: the start colour's share of a corner is (c - p.u) / 2c.
    const float c = std::sqrt(2.f);
    Vec2 u(_alongVector.x / length, _alongVector.y / length);
    if (_compressedInterpolation) {
        // After the stretch the farthest corner has p.u = c exactly. The vector (0, -1) becomes
        // (0, -1.414), giving the top corners share 1 and the bottom ones 0; unstretched they
        // would get about 0.854 and 0.146. A diagonal vector has a stretch of 1 and does not
        // change.
        const float stretch = c / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * stretch, u.y * stretch);
    }
    // The same order as the quad's corners in draw: bottom left, bottom right, top left, top
    // right.
    const Vec2 points[4] = {Vec2(-1, -1), Vec2(1, -1), Vec2(-1, 1), Vec2(1, 1)};
    for (int i = 0; i < 4; ++i) {
        // Rounding can push the share slightly outside 0..1, and the clamp keeps the mixed value
        // from wrapping around in the cast to a byte.
        const float share = std::min(1.f, std::max(0.f, (c - (points[i].x * u.x + points[i].y * u.y)) / (2 * c)));
        auto mix = [share](float s, float e) { return static_cast<uint8_t>(std::lround((e + (s - e) * share) * 255)); };
        corners[i] = Color4B(mix(start.r, end.r), mix(start.g, end.g), mix(start.b, end.b), mix(start.a, end.a));
    }
}

void LayerGradient::updateDisplayedColor(const Color3B& parentColor) {
    // The base class tints only the node's own colour, the start one; the tint is kept so that
    // cornerColors can apply it to the end colour.
    _parentTint = parentColor;
    LayerColor::updateDisplayedColor(parentColor);
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    return createWith<LayerGradient>([&](LayerGradient* l) { return l->initWithColor(start, end); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& v) {
    return createWith<LayerGradient>([&](LayerGradient* l) { return l->initWithColor(start, end, v); });
}

bool LayerGradient::init() {
    // Opaque black at both ends, unlike the transparent default of LayerColor.
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    // The default vector points down, so the start colour is at the top.
    return initWithColor(start, end, Vec2(0, -1));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& v) {
    _endColor = Color3B(end.r, end.g, end.b);
    _startOpacity = start.a;
    _endOpacity = end.a;
    _alongVector = v;
    _compressedInterpolation = true;
    // The start alpha stays in _startOpacity and the layer itself begins at 255. The layer's
    // opacity can then fade both ends together, without the start alpha also weakening the end
    // colour.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

// ---------------------------------------------------------------------------------------------
// LayerMultiplex

LayerMultiplex* LayerMultiplex::createWithArray(const Vector<Layer*>& arrayOfLayers) {
    return createWith<LayerMultiplex>([&](LayerMultiplex* l) { return l->initWithArray(arrayOfLayers); });
}

LayerMultiplex* LayerMultiplex::createWithLayer(Layer* layer) {
    Vector<Layer*> layers;
    layers.pushBack(layer);
    return createWithArray(layers);
}

LayerMultiplex::~LayerMultiplex() {
    // Each slot holds one reference of its own, apart from whatever the child link holds for the
    // layer on show.
    for (Layer* layer : _layers) safeRelease(layer);
}

bool LayerMultiplex::initWithArray(const Vector<Layer*>& arrayOfLayers) {
    if (!Layer::init()) return false;
    for (Layer* layer : _layers) safeRelease(layer);
    _layers.clear();
    for (Layer* layer : arrayOfLayers) {
        // Hidden layers are not children of the multiplex, so this reference is what keeps them
        // alive until they are switched to.
        layer->retain();
        _layers.push_back(layer);
    }
    _enabledLayer = 0;
    if (!_layers.empty()) addChild(asPart(_layers[0]));
    return true;
}

void LayerMultiplex::addLayer(Layer* layer) {
    if (!layer) return;
    layer->retain();
    // The layer joins the end of the list and what is shown does not change; its index is the
    // former size of the list. A layer added twice takes two references, one for each slot.
    _layers.push_back(layer);
}

void LayerMultiplex::switchTo(int n) {
    // The index is checked before anything is removed, so a refused switch leaves the current
    // layer on show. The null test catches slots emptied by switchToAndReleaseMe.
    if (n < 0 || n >= static_cast<int>(_layers.size()) || !_layers[static_cast<size_t>(n)]) {
        log("LayerMultiplex::switchTo: no layer %d", n);
        return;
    }
    // The layer leaves the children but keeps its slot and the reference there, so it can be
    // switched back to later.
    if (_enabledLayer >= 0 && _enabledLayer < static_cast<int>(_layers.size()) && _layers[static_cast<size_t>(_enabledLayer)])
        removeChild(_layers[static_cast<size_t>(_enabledLayer)], true);
    _enabledLayer = n;
    addChild(asPart(_layers[static_cast<size_t>(n)]));
}

void LayerMultiplex::switchToAndReleaseMe(int n) {
    if (n < 0 || n >= static_cast<int>(_layers.size()) || !_layers[static_cast<size_t>(n)]) {
        log("LayerMultiplex::switchToAndReleaseMe: no layer %d", n);
        return;
    }
    if (_enabledLayer >= 0 && _enabledLayer < static_cast<int>(_layers.size())) {
        // A reference to the slot, not a copy of the pointer: the release empties the slot itself.
        // The vector does not shrink, so the other layers keep their indices.
        Layer*& current = _layers[static_cast<size_t>(_enabledLayer)];
        if (current) {
            removeChild(current, true);
            safeRelease(current);
        }
    }
    _enabledLayer = n;
    addChild(asPart(_layers[static_cast<size_t>(n)]));
}

} // namespace tavik2d
