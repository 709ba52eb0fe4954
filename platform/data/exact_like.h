#pragma once
// "like" patterns without wildcards. Such a pattern matches only values equal to it in ASCII case,
// but SQLite reads it from a caseless index as the range of every value that begins with it, so a
// keyword of the first letters that every waybill shares reads every waybill. A condition whose
// every alternative holds one is narrowed instead to the rows whose values equal such a pattern
// in the caseless indexes, or are not texts. The query still applies its own condition to them,
// so it selects what a plain "like" selects, but for text that is not UTF-8: SQLite leaves its
// comparison undefined, and it is found as the index orders its bytes, as it was before. For
// platform/data sources only.

#include <optional>
#include <string>
#include <vector>

#include "platform/data/condition.h"

struct sqlite3;

namespace data_detail {

// What narrows condition over table to the rows that its patterns without wildcards may select:
// the SELECT of their rowids, the FROM clause that joins those rows to the table, and the values
// of their "?" in order. Nothing where some alternative lacks such a pattern. mostPatternBytes is
// the longest pattern that "like" accepts.
struct ExactLikeLookup {
    std::string rowids;
    std::string from;
    std::vector<std::string> values;
};
std::optional<ExactLikeLookup> ExactLikeLookupFor(const TranslatedCondition& condition,
                                                  const Text& table, int mostPatternBytes);
// Whether the caseless indexes serve every lookup: one without its index reads the whole table.
bool IndexesServe(sqlite3* db, const ExactLikeLookup& lookup);

}  // namespace data_detail
