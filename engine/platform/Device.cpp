// Device services of the desktop: settings kept for reading back, and the screen's density.
#include "engine/platform/Device.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace tavik2d {

namespace {

bool accelerometerEnabled = false;
float accelerometerInterval = 1.f / 60;
bool keepScreenOn = false;
int dpi = 96;

} // namespace

void Device::setAccelerometerEnabled(bool isEnabled) {
    accelerometerEnabled = isEnabled;
}

bool Device::isAccelerometerEnabled() {
    return accelerometerEnabled;
}

void Device::setAccelerometerInterval(float interval) {
    accelerometerInterval = interval;
}

float Device::getAccelerometerInterval() {
    return accelerometerInterval;
}

void Device::setKeepScreenOn(bool value) {
    keepScreenOn = value;
}

bool Device::isKeepScreenOn() {
    return keepScreenOn;
}

int Device::getDPI() {
    // The screen the windows open on, as the window system reports it; without one (no window
    // system in the process) the value last set, 96 by default.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const long reported = std::lround(screen->logicalDotsPerInchX());
            if (reported > 0) return static_cast<int>(reported);
        }
    }
    return dpi;
}

void Device::setDPI(int value) {
    if (value > 0) dpi = value;
}

} // namespace tavik2d
