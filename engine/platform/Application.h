// The application: the process-wide object whose hooks the engine's loop calls.
#pragma once


namespace tavik2d {

class Application {
public:
    virtual ~Application() = default;
};

} // namespace tavik2d
