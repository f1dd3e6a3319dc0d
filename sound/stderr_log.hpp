#pragma once

// The log moved to console/, where both consoles find it.
#include "console/stderr_log.hpp"
