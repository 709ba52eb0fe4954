/*
 * Registers the handlers of both lookup windows.
 */
#include "lookups/lookups_bindings.h"

#include "lookups/office_lookup.h"
#include "lookups/tracking_window.h"

void BindLookupsHandlers() {
    BindTrackingWindowHandlers();
    BindOfficeLookupWindowHandlers();
}
