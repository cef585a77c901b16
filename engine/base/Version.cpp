// The engine's version text.
#include "engine/base/Version.h"

namespace tavik2d {

const char* tavik2dVersion() { return "Tavik2d-1.0"; }

} // namespace tavik2d
