#pragma once
// The key table lives in core, where every subsystem can read it.
#include "core/SettingsLayout.h"
