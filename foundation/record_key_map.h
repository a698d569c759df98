#pragma once

#include "foundation/position_table.h"

#include <cstdint>

// Record keys ((type << 32) | id) to positions in the index.
using TNRecordKeyMap = TNPositionTable<uint64_t>;
