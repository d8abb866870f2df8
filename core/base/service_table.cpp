/*
 * Holds the one definition of the service table that the header declares extern.
 */
#include "core/base/service_table.h"

EngineServices service_table;
