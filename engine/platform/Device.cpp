// Device services of the desktop: settings kept for reading back.
#include "engine/platform/Device.h"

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
    return dpi;
}

void Device::setDPI(int value) {
    if (value > 0) dpi = value;
}

} // namespace tavik2d
