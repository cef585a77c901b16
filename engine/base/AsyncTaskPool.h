// Pools of background task queues.
#pragma once


namespace tavik2d {

class AsyncTaskPool {
public:
    virtual ~AsyncTaskPool() = default;
};

} // namespace tavik2d
