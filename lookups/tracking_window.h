#pragma once
// The waybill tracking window: its layout's name, the query log and the small handlers.

#include "platform/text/text.h"
#include "platform/text/values.h"

inline const Text kTrackingWindow = "TrackingWindow";

// Handler of the window's created event.
void InitTrackingWindow();
// Appends "HH:MM:SS [Korvel提示：Quellan物流货款查询] " + message to the log, selected and painted
// at once; an empty message adds nothing.
void AppendQueryLog(const Text& message);
Text FormatTimeHms(const DateTime& dateTime);
// Handler of the mode combo's selection: shows the tab page of the mode.
void SelectQueryMode();
// Handler of "退出": closes the window unless a query runs.
void CloseTrackingWindow();

void BindTrackingWindowHandlers();
