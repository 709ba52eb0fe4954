#pragma once
// The waybill query: asks the carrier's tracking pages about one waybill, several or part of a
// number, and cuts the rows out of the page.

#include "platform/text/text.h"

// The carrier's query host.
extern const Text kCarrierHost;

// Each pattern's lines are joined by CR LF; group j of a match fills column j-1.
extern const Text kUnsettledWaybillPattern;  // a single waybill not yet settled
extern const Text kSettledWaybillPattern;    // a single settled waybill
extern const Text kWaybillRowTextPattern;    // a row whose last cell is text
extern const Text kWaybillRowCrossPattern;   // a row whose last cell is a cross image

// Click handler of "查  询".
void RunWaybillQuery();

// Tests shorten the page fetch's 10 s; 0 restores it.
void SetWaybillQueryTimeoutForTests(int seconds);
