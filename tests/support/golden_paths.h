#pragma once

#include <string>

// Where a test binary's golden pictures lie, and where it writes what it
// drew for a failed comparison.
namespace golden_paths {

inline const std::string kGoldens = DALMORA_TEST_DATA_DIR;
inline const std::string kOutput = std::string(DALMORA_BINARY_DIR) + "gui-test-output";

} // namespace golden_paths
