#include "lookups/lookups_bindings.h"

void BindLookupsHandlers() {}
