// The stage: the running engine's state as the layers under the director see it.
#include "engine/base/Stage.h"

#include "engine/base/Finite.h"
#include "engine/base/Log.h"

#include <cstdio>
#include <cstdlib>

namespace tavik2d {

Stage* Stage::_shared = nullptr;
Stage* (*Stage::_starter)() = nullptr;

Stage* Stage::start() {
    if (_starter) return _starter();
    // Only a program built without the director gets here: there is nothing to run the stage.
    std::fputs("Stage::get: no director is linked into this program\n", stderr);
    std::abort();
}

void Stage::mainLoop() {
    if (_invalid && !_purgeDirectorInNextLoop && !_restartDirectorInNextLoop) return;
    stepFrame(_animationInterval);
}

void Stage::setAnimationInterval(float interval) {
    // Frames come from the interval: none or a negative one spins without a pause, NaN spins
    // too, and a huge one stops the frames.
    if (!takesValue("Director::setAnimationInterval", interval >= kShortestAnimationInterval &&
                                                         interval <= kLongestAnimationInterval))
        return;
    _animationInterval = interval;
    _oldAnimationInterval = interval;
}

void Stage::end() {
    _purgeDirectorInNextLoop = true;
}

Vec2 Stage::convertToGL(const Vec2& point) const {
    return Vec2(point.x, _winSizeInPoints.height - point.y);
}

Vec2 Stage::convertToUI(const Vec2& point) const {
    return Vec2(point.x, _winSizeInPoints.height - point.y);
}

float Stage::getZEye() const {
    return _winSizeInPoints.height / 1.154700538379252f;
}

// ---------------------------------------------------------------------------------------------
// Matrix stacks

std::vector<Mat4>& Stage::stackFor(MATRIX_STACK_TYPE type) {
    switch (type) {
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        return _projectionStack;
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return _textureStack;
    case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW:
        break;
    }
    return _modelViewStack;
}

void Stage::pushMatrix(MATRIX_STACK_TYPE type) {
    std::vector<Mat4>& stack = stackFor(type);
    stack.push_back(stack.back());
}

void Stage::popMatrix(MATRIX_STACK_TYPE type) {
    std::vector<Mat4>& stack = stackFor(type);
    if (stack.size() <= 1) {
        log("Director::popMatrix: the matrix stack holds only its base matrix");
        return;
    }
    stack.pop_back();
}

void Stage::loadIdentityMatrix(MATRIX_STACK_TYPE type) {
    stackFor(type).back().setIdentity();
}

void Stage::loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    stackFor(type).back() = mat;
}

void Stage::multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) {
    stackFor(type).back() *= mat;
}

const Mat4& Stage::getMatrix(MATRIX_STACK_TYPE type) const {
    return const_cast<Stage*>(this)->stackFor(type).back();
}

void Stage::resetMatrixStack() {
    for (std::vector<Mat4>* stack : {&_modelViewStack, &_projectionStack, &_textureStack}) {
        stack->clear();
        stack->push_back(Mat4::IDENTITY);
    }
}

} // namespace tavik2d
