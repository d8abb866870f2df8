/*
 * Defines the single service table whose slots every subsystem fills.
 */
#include "base/service_table.h"

EngineServices service_table;
