#pragma once
// The substring index of a table (SearchIndexSpec): the trigrams of its text fields, for "like"
// patterns that start with a wildcard, which no ordinary index serves. It only narrows a query to
// the rows that hold every three characters of the pattern, in any case and any field; the query
// still applies its own condition to them, so it selects exactly what it would without. Triggers
// in the file keep it in step with every writer. For platform/data sources only.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/data/condition.h"
#include "platform/data/record_set.h"

struct sqlite3;

namespace data_detail {

// Whether this SQLite holds the full-text module with its trigram tokenizer.
bool TextSearchAvailable();
void ForceTextSearchUnavailable(bool unavailable);

// Whether the file holds the index with all its fields and triggers, so it is in step.
bool SearchIndexInStep(sqlite3* db, const Text& table, const SearchIndexSpec& index);
// Makes the index, or makes it anew, from the table's rows; inside the caller's transaction.
bool BuildSearchIndex(sqlite3* db, const Text& table, const SearchIndexSpec& index);
// Whether the file holds any of the index's triggers.
bool HasSearchTriggers(sqlite3* db, const SearchIndexSpec& index);
// Drops the triggers, which a SQLite without the module cannot run, so that such a connection
// can still write; the index is made anew where the module is found again.
bool DropSearchTriggers(sqlite3* db, const SearchIndexSpec& index);

// What narrows condition over table by the index: the FROM clause that joins the rows the index
// names to the table, with "?" for the match text, and that text. Nothing when an ordinary index
// serves the condition, or some alternative has no "like" on an indexed field whose pattern holds
// three characters between wildcards.
struct SearchFilter {
    std::string from;
    std::string match;
};
std::optional<SearchFilter> SearchFilterFor(const TranslatedCondition& condition, const Text& table,
                                            const SearchIndexSpec& index);
// Whether the index names fewer than most rows for a filter's match text, counting no further;
// true when it cannot tell, so that the filter stays.
bool NamesFewerRows(sqlite3* db, const SearchIndexSpec& index, const std::string& match,
                    std::int64_t most);

}  // namespace data_detail
