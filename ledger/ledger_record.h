#pragma once
// The ledger record, its table in Record.mdb and the condition texts that find records again.

#include <array>

#include "platform/data/record_set.h"
#include "platform/text/text.h"
#include "platform/text/values.h"

inline const Text kLedgerFileName = "Record.mdb";  // in the program folder
inline const Text kLedgerTable = "daishou";
inline const Text kMainWindow = "MainWindow";
inline const Text kLedgerConnection = "数据库连接1";
inline const Text kLedgerRecordSet = "记录集1";
inline const Text kLedgerList = "超级列表框1";

// The seven text fields in record order; the date field comes last.
inline const std::array<Text, 7> kLedgerTextFields = {
    "客户名称", "客户地址", "客户电话", "货款金额", "物流名称", "物流电话", "货单票号"};
inline const Text kLedgerDateField = "日期";

struct LedgerRecord {
    std::array<Text, 7> texts;  // in the order of kLedgerTextFields
    DateTime date;
    friend bool operator==(const LedgerRecord&, const LedgerRecord&) = default;
};

// The table as the ledger needs it, with the indexes that keep the keyword, waybill and date
// lookups from scanning it.
TableSpec LedgerTableSpec();
// Makes an empty ledger file at path; false when path exists or cannot be made.
bool CreateLedgerFile(const Text& path);

// The date-time at the start of its day.
DateTime DayOf(const DateTime& dateTime);
// The date of a date-time as year-month-day: the year unpadded, month and day in two digits.
Text FormatDateYmd(const DateTime& dateTime);
// A value as it stands inside a quoted literal: each single quote doubled.
Text QuoteConditionValue(const Text& value);

// The condition forms. The selected-record form takes the list's column titles and one row's
// cells; the last column is the date.
Text SelectedRecordConditionOf(const Texts& titles, const Texts& cells);
Text DateRangeCondition(const DateTime& start, const DateTime& end);
Text KeywordCondition(const Text& keyword);
Text DuplicateCondition(const Text& waybill);
