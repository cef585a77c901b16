// The table view cell: a node that a table view shows at one index.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

#include <sys/types.h>

namespace tavik2d {
namespace extension {

// A node that a table view shows at one index.
class TableViewCell : public Node {
public:
    TV_CREATE_FUNC(TableViewCell)
    TableViewCell() = default;
    // A cell holds what the table shows at its index: that fades and tints as the table does,
    // in whichever cell the table takes it.
    bool init() override {
        if (!Node::init()) return false;
        setCascadeOpacityEnabled(true);
        setCascadeColorEnabled(true);
        return true;
    }

    ssize_t getIdx() const { return _idx; }
    void setIdx(ssize_t idx) { _idx = idx; }
    // Back to no index.
    void reset() { _idx = INVALID_INDEX; }

    static constexpr ssize_t INVALID_INDEX = -1;

private:
    ssize_t _idx = INVALID_INDEX;
};

} // namespace extension
} // namespace tavik2d
