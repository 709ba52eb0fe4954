/*
 * Builds the ledger table's schema and the condition texts the ledger filters records with.
 * LedgerTableSpec lists the seven text fields and then the date field, with one index per text
 * field, two more on the waybill and the date, and a search over all text fields. The condition
 * builders write field='value' terms with quotes doubled and #year-MM-dd# date literals joined by
 * AND, and, or or, the grammar TranslateCondition parses.
 */
#include "ledger/ledger_record.h"

TableSpec LedgerTableSpec() {
    TableSpec spec;
    spec.name = kLedgerTable;
    int n = 0;
    for (const Text& field : kLedgerTextFields) {
        spec.fields.push_back({field});
        // Index names are numbered from 1, so 客户名称 gets daishou_nocase_1 and 货单票号 gets
        // daishou_nocase_7.
        spec.indexes.push_back({"daishou_nocase_" + ToText(++n), field, true});
    }
    spec.fields.push_back({kLedgerDateField});
    // Element 6 is 货单票号, the field DuplicateCondition compares.
    spec.indexes.push_back({"daishou_waybill", kLedgerTextFields[6], false});
    spec.indexes.push_back({"daishou_date", kLedgerDateField, false});
    spec.search = {"daishou_search",
                   Texts(std::begin(kLedgerTextFields), std::end(kLedgerTextFields))};
    return spec;
}

bool CreateLedgerFile(const Text& path) { return CreateDatabaseFile(path, {LedgerTableSpec()}); }

DateTime DayOf(const DateTime& dateTime) {
    DateTime day = dateTime;
    // Only the time of day is zeroed; year, month and day are kept.
    day.hour = day.minute = day.second = 0;
    return day;
}

Text FormatDateYmd(const DateTime& dateTime) {
    Text out = ToText(GetYear(dateTime));
    const int month = GetMonth(dateTime);
    const int day = GetDay(dateTime);
    // Month 3 gives "-03" and month 11 gives "-11"; the year gets no padding.
    out += (month < 10 ? "-0" : "-") + ToText(month);
    out += (day < 10 ? "-0" : "-") + ToText(day);
    return out;
}

Text QuoteConditionValue(const Text& value) { return ReplaceSubtext(value, "'", "''"); }

Text SelectedRecordConditionOf(const Texts& titles, const Texts& cells) {
    Text condition;
    const std::size_t n = titles.size();
    for (std::size_t c = 0; c < n; ++c) {
        // A row with fewer cells than titles compares the missing columns with the empty text.
        const Text cell = c < cells.size() ? cells[c] : Text();
        if (c + 1 < n) {
            condition += titles[c] + "='" + QuoteConditionValue(cell) + "' AND ";
        } else {
            // The last title is compared as a date. For titles {A, B, 日期} and cells {x, o'k, d}
            // the result is A='x' AND B='o''k' AND 日期=#y-MM-dd#, and no titles give the empty
            // text.
            condition += titles[c] + "=#" + FormatDateYmd(ToDateTime(cell)) + "#";
        }
    }
    return condition;
}

Text DateRangeCondition(const DateTime& start, const DateTime& end) {
    return "日期>=#" + FormatDateYmd(start) + "# and 日期<=#" + FormatDateYmd(end) + "#";
}

Text KeywordCondition(const Text& keyword) {
    const Text k = QuoteConditionValue(keyword);
    Text condition;
    for (const Text& field : kLedgerTextFields) {
        if (!condition.empty()) condition += " or ";
        // No % is added, so a keyword without one matches only whole values.
        condition += field + " like '" + k + "'";
    }
    return condition;
}

Text DuplicateCondition(const Text& waybill) {
    return "货单票号='" + QuoteConditionValue(waybill) + "'";
}
