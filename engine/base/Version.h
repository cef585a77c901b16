// The engine's version text.
#pragma once

namespace tavik2d {

// "Tavik2d-<major>.<minor>": what the waiting screen shows and usage reports carry.
const char* tavik2dVersion();

} // namespace tavik2d
