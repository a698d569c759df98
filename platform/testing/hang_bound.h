#pragma once

namespace plat::testing {

// The bound of a wait for what must come: a program's start or end, a window
// shown, an answer from another thread or process. It only catches a hang,
// so a loaded machine under the sanitizers has seconds to spare.
inline constexpr int kHangMs = 20000;

} // namespace plat::testing
