// The machine's host-facing records that belong to no single device.
#include "core/zapper.h"

ZapperState cyc_zapper;
