// Property files: nested namespaces of named values.
#pragma once


namespace tavik2d {

class Properties {
public:
    virtual ~Properties() = default;
};

} // namespace tavik2d
