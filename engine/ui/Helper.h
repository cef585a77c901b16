// Helper: static searches and utilities over widget trees.
#pragma once

namespace tavik2d {
namespace ui {

// Only static functions; never made.
class Helper {
public:
    virtual ~Helper() = default;
};

} // namespace ui
} // namespace tavik2d
