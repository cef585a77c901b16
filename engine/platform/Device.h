// Device services: accelerometer, screen, vibration.
#pragma once

namespace tavik2d {

// Static services of the device. The desktop has no accelerometer or vibrator: the settings are
// kept so they can be read back, and nothing else happens.
class Device {
public:
    Device() = delete;

    static void setAccelerometerEnabled(bool isEnabled);
    static bool isAccelerometerEnabled();
    // Seconds between samples.
    static void setAccelerometerInterval(float interval);
    static float getAccelerometerInterval();
    static void setKeepScreenOn(bool value);
    static bool isKeepScreenOn();
    static void vibrate(float duration) { (void)duration; }
    // Dots per inch of the primary screen; without a window system, the value set (96 unless set).
    static int getDPI();
    static void setDPI(int dpi);
};

} // namespace tavik2d
