#pragma once
// Which handler runs for which event of this folder's windows.

void BindLedgerHandlers();
