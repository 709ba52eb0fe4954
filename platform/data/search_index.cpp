/*
 * Keeps a trigram full-text table beside a content table and turns "like" conditions into text
 * that table can match. SearchIndexInStep compares the statements stored in sqlite_master with the
 * ones this file generates, so that text is the record of what the index should be.
 * BuildSearchIndex drops the triggers, replaces the virtual table, fills it with 'rebuild' and
 * only then adds the triggers that keep it current. SearchFilterFor builds the match text and the
 * join that applies it, and NamesFewerRows counts the rows a match names, stopping at a limit.
 */
#include "platform/data/search_index.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/data/sqlite_handles.h"
#include "platform/text/encoding.h"

namespace data_detail {

namespace {

// Set only through ForceTextSearchUnavailable; it masks the probe's result, and the probe still
// runs just once.
bool g_forceUnavailable = false;

// More trigrams narrow little further but cost a list each.
constexpr std::size_t kMostTrigrams = 32;

// A SQL string literal with each single quote doubled: ab'c becomes 'ab''c'.
std::string Literal(std::string_view utf8) {
    std::string out = "'";
    for (const char c : utf8) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// The separator goes only between parts: {"a", "b"} with ", " gives "a, b".
std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : separator) + part;
    return out;
}

// The suffix is added before quoting, so a trigger's name is quoted as one identifier.
std::string Name(const SearchIndexSpec& index, const char* suffix = "") {
    return QuoteIdentifier(index.name + suffix);
}

std::string Columns(const SearchIndexSpec& index, const std::string& prefix) {
    std::vector<std::string> columns;
    for (const Text& field : index.fields) columns.push_back(prefix + QuoteIdentifier(field));
    return Joined(columns, ", ");
}

// Case folded as "like" folds ASCII and beyond: a superset of its matches, which the query's own
// condition then narrows. No lists of positions: the index only has to name the rows.
std::string CreateTableSql(const Text& table, const SearchIndexSpec& index) {
    // SearchIndexInStep compares this text with the stored statement byte for byte, so any change
    // to it makes every existing index read as out of step.
    return "CREATE VIRTUAL TABLE " + Name(index) + " USING fts5(" + Columns(index, "") +
           ", content=" + Literal(TextToUtf8Bytes(table)) +
           ", tokenize='trigram', detail='none', columnsize='0')";
}

// The index row takes the table row's rowid, which is how the join in SearchFilterFor finds the
// record again.
std::string InsertSql(const SearchIndexSpec& index) {
    return "INSERT INTO " + Name(index) + " (rowid, " + Columns(index, "") +
           ") VALUES (new.rowid, " + Columns(index, "new.") + ");";
}

// The old values, exactly as they were indexed, take the row out again.
std::string DeleteSql(const SearchIndexSpec& index) {
    // FTS5's 'delete' command is written to the hidden column named after the table itself.
    return "INSERT INTO " + Name(index) + " (" + Name(index) + ", rowid, " + Columns(index, "") +
           ") VALUES ('delete', old.rowid, " + Columns(index, "old.") + ");";
}

// The trigger's name is the index's name plus suffix; body gives the statements it runs.
struct Trigger {
    const char* suffix;
    const char* event;
    std::string (*body)(const SearchIndexSpec&);
};
// An update takes the old values out before the new ones go in.
const Trigger kTriggers[] = {
    {"_insert", "INSERT", InsertSql},
    {"_delete", "DELETE", DeleteSql},
    {"_update", "UPDATE",
     [](const SearchIndexSpec& index) { return DeleteSql(index) + " " + InsertSql(index); }},
};

std::string CreateTriggerSql(const Text& table, const SearchIndexSpec& index,
                             const Trigger& trigger) {
    return "CREATE TRIGGER " + Name(index, trigger.suffix) + " AFTER " + trigger.event + " ON " +
           QuoteIdentifier(table) + " BEGIN " + trigger.body(index) + " END";
}

// The statement that made the object of that name, or nothing.
std::optional<std::string> StoredSql(sqlite3* db, const Text& name) {
    // Nothing when the lookup cannot be prepared or no object has that name; an object without
    // stored SQL gives an empty string.
    const Statement find = Prepare(db, "SELECT sql FROM sqlite_master WHERE name = ?1");
    if (!find) return std::nullopt;
    const std::string utf8 = TextToUtf8Bytes(name);
    sqlite3_bind_text(find.get(), 1, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
    if (sqlite3_step(find.get()) != SQLITE_ROW) return std::nullopt;
    const auto* sql = reinterpret_cast<const char*>(sqlite3_column_text(find.get(), 0));
    return std::string(sql ? sql : "");
}

bool StartsWithWildcard(const std::string& pattern) {
    return !pattern.empty() && (pattern[0] == '%' || pattern[0] == '_');
}

// Every three characters that stand together between wildcards, as quoted match strings.
void AddTrigrams(const std::string& pattern, std::vector<std::string>* out) {
    // Only the first byte of each UTF-8 character is recorded, so a trigram is three characters,
    // not three bytes. flush adds the run's end as a closing bound, and a run of n characters
    // gives n-2 trigrams: "%abcd_" gives "abc" and "bcd". A double quote is doubled inside an FTS5
    // string.
    std::vector<std::size_t> starts;  // of the characters of the present run
    const auto flush = [&](std::size_t end) {
        starts.push_back(end);
        for (std::size_t i = 0; i + 3 < starts.size(); ++i) {
            std::string gram = "\"";
            for (std::size_t b = starts[i]; b < starts[i + 3]; ++b) {
                if (pattern[b] == '"') gram += '"';
                gram += pattern[b];
            }
            out->push_back(gram + "\"");
        }
        starts.clear();
    };
    for (std::size_t b = 0; b < pattern.size(); ++b) {
        const char c = pattern[b];
        if (c == '%' || c == '_') {
            flush(b);
        } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
            starts.push_back(b);
        }
    }
    flush(pattern.size());
}

}  // namespace

bool TextSearchAvailable() {
    // Probed once per process on an in-memory database: creating the table fails when the module
    // or the trigram tokenizer is missing.
    static const bool available = [] {
        const Connection db = OpenDatabase(
            ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
        return db && Execute(db.get(),
                             "CREATE VIRTUAL TABLE probe USING fts5(a, tokenize='trigram', "
                             "detail='none', columnsize='0')");
    }();
    return available && !g_forceUnavailable;
}

void ForceTextSearchUnavailable(bool unavailable) { g_forceUnavailable = unavailable; }

bool SearchIndexInStep(sqlite3* db, const Text& table, const SearchIndexSpec& index) {
    // An absent statement compares unequal, so a missing table reads as out of step.
    if (StoredSql(db, index.name) != CreateTableSql(table, index)) return false;
    return std::all_of(std::begin(kTriggers), std::end(kTriggers), [&](const Trigger& trigger) {
        return StoredSql(db, index.name + trigger.suffix) ==
               CreateTriggerSql(table, index, trigger);
    });
}

bool BuildSearchIndex(sqlite3* db, const Text& table, const SearchIndexSpec& index) {
    // The triggers are made again only after the new index is filled.
    if (!DropSearchTriggers(db, index)) return false;
    // Only an index of this kind is made anew; a table of that name that is something else stays.
    if (const std::optional<std::string> stored = StoredSql(db, index.name)) {
        // A prefix test: only a virtual table is dropped.
        if (stored->rfind("CREATE VIRTUAL TABLE", 0) != 0) return false;
        if (!Execute(db, "DROP TABLE " + Name(index))) return false;
    }
    if (!Execute(db, CreateTableSql(table, index)) ||
        !Execute(db, "INSERT INTO " + Name(index) + " (" + Name(index) + ") VALUES ('rebuild')")) {
        return false;
    }
    // all_of stops at the first failure, leaving the remaining triggers unmade inside the caller's
    // transaction.
    return std::all_of(std::begin(kTriggers), std::end(kTriggers), [&](const Trigger& trigger) {
        return Execute(db, CreateTriggerSql(table, index, trigger));
    });
}

bool HasSearchTriggers(sqlite3* db, const SearchIndexSpec& index) {
    return std::any_of(std::begin(kTriggers), std::end(kTriggers), [&](const Trigger& trigger) {
        return StoredSql(db, index.name + trigger.suffix).has_value();
    });
}

bool DropSearchTriggers(sqlite3* db, const SearchIndexSpec& index) {
    return std::all_of(std::begin(kTriggers), std::end(kTriggers), [&](const Trigger& trigger) {
        return Execute(db, "DROP TRIGGER IF EXISTS " + Name(index, trigger.suffix));
    });
}

std::optional<SearchFilter> SearchFilterFor(const TranslatedCondition& condition, const Text& table,
                                            const SearchIndexSpec& index) {
    // An empty name means the table has no search index.
    if (index.name.empty()) return std::nullopt;
    bool needed = false;
    std::vector<std::string> alternatives;
    // Each inner list is one alternative of the condition: its likes must all hold, and any
    // alternative may.
    for (const std::vector<TranslatedCondition::Like>& likes : condition.likes) {
        std::vector<std::string> grams;
        for (const TranslatedCondition::Like& like : likes) {
            // Only a pattern that starts with a wildcard makes the filter worth having; otherwise
            // an ordinary index can serve.
            needed = needed || StartsWithWildcard(like.pattern);
            if (std::find(index.fields.begin(), index.fields.end(), like.field) !=
                index.fields.end()) {
                AddTrigrams(like.pattern, &grams);
            }
        }
        // An alternative the index cannot narrow could match rows the index does not name, so no
        // filter is given at all.
        if (grams.empty()) return std::nullopt;
        std::sort(grams.begin(), grams.end());
        grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
        // Fewer trigrams still name a superset of the matching rows; the sort makes the kept ones
        // the same from run to run.
        if (grams.size() > kMostTrigrams) grams.resize(kMostTrigrams);
        alternatives.push_back("(" + Joined(grams, " AND ") + ")");
    }
    if (!needed) return std::nullopt;
    std::sort(alternatives.begin(), alternatives.end());
    alternatives.erase(std::unique(alternatives.begin(), alternatives.end()), alternatives.end());
    // Joined rather than tested with IN, which first gathers every row id that the index names.
    // The index names them in ascending order, the record order.
    const std::string quoted = QuoteIdentifier(table);
    // SQLite does not reorder the tables of a CROSS JOIN, so the index's rowids drive the loop and
    // the table is looked up by rowid.
    return SearchFilter{"(SELECT rowid AS \"search rowid\" FROM " + Name(index) + " WHERE " +
                            Name(index) + " MATCH ?) AS \"search\" CROSS JOIN " + quoted + " ON " +
                            quoted + ".rowid = \"search\".\"search rowid\"",
                        Joined(alternatives, " OR ")};
}

bool NamesFewerRows(sqlite3* db, const SearchIndexSpec& index, const std::string& match,
                    std::int64_t most) {
    // The LIMIT inside the subquery stops the count at most.
    const Statement count = Prepare(db, "SELECT count(*) FROM (SELECT 1 FROM " + Name(index) +
                                            " WHERE " + Name(index) + " MATCH ? LIMIT ?)");
    // When the count cannot be prepared, the filter is kept.
    if (!count) return true;
    sqlite3_bind_text(count.get(), 1, match.data(), static_cast<int>(match.size()), SQLITE_STATIC);
    sqlite3_bind_int64(count.get(), 2, most);
    return sqlite3_step(count.get()) != SQLITE_ROW || sqlite3_column_int64(count.get(), 0) < most;
}

}  // namespace data_detail
