#pragma once
// The sixteen detail rows of a single waybill's page, listed under its result row.

#include "platform/text/text.h"

// Sixteen table rows of a label cell and a value cell; only the first row is written
// `class="lefttd" >`, with the blank.
extern const Text kWaybillDetailPattern;

// Fills the detail list from the page's first detail table; empties it when there is none.
// Uses the tracking matcher, so the query's rows must have been taken before.
void ShowWaybillDetail(const Text& page);
