// The persistent key-value store.
#pragma once


namespace tavik2d {

class UserDefault {
public:
    virtual ~UserDefault() = default;
};

} // namespace tavik2d
