#pragma once
// The freight-office lookup window: a place or a carrier posted to the office directory, the
// offices of its answer listed.

#include "platform/text/text.h"

extern const Text kOfficeLookupWindow;
// The directory's host, and the page the query form is posted to.
extern const Text kOfficeDirectoryHost;
extern const Text kOfficeDirectoryUrl;
// The number the no-result message asks users to send missing offices to.
extern const Text kOfficeContactNumber;
// One office row of the directory's answer: place, carrier, telephone, location.
extern const Text OfficeRowPattern;

extern const Text kOfficeNotFoundMessage;
extern const Text kOfficeLookupFailedMessage;

// Click handler of "查询".
void RunOfficeLookup();
void BindOfficeLookupWindowHandlers();
