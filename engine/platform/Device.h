// Device services: accelerometer, screen, vibration.
#pragma once


namespace tavik2d {

class Device {
public:
    virtual ~Device() = default;
};

} // namespace tavik2d
