#include "platform/data/exact_like.h"

#include <sqlite3.h>

#include <algorithm>

#include "platform/data/query_plan.h"
#include "platform/text/encoding.h"

namespace data_detail {

namespace {

// The range of texts, in the caseless index's order, that holds every text that "like" matches
// with pattern; nothing where "like" does more than compare characters: for a wildcard, a zero
// byte (where it stops reading the pattern), bytes that are not UTF-8, an empty pattern (which a
// missing value matches too), or one longer than it accepts, whose refusal a lookup would hide
// wherever no value equals the pattern.
struct Range {
    std::string least;
    std::string beyond;
};
std::optional<Range> RangeOf(const std::string& pattern, int mostBytes) {
    if (pattern.empty() || pattern.size() > static_cast<std::size_t>(mostBytes)) {
        return std::nullopt;
    }
    const auto* const begin = reinterpret_cast<const unsigned char*>(pattern.data());
    const auto* const end = begin + pattern.size();
    std::optional<std::size_t> alike;
    for (const auto* at = begin; at < end;) {
        const auto* const start = at;
        const char32_t c = NextUtf8(at, end);
        if (c == 0 || c == '%' || c == '_' || c == kNotUtf8) return std::nullopt;
        if (c >= 0xFFFD && c <= 0xFFFF && !alike) alike = static_cast<std::size_t>(start - begin);
    }
    // "like" reads U+FFFD to U+FFFF as one character: from the first of them on, any of the
    // three.
    if (alike) {
        const std::string before = pattern.substr(0, *alike);
        return Range{before + "\xEF\xBF\xBD", before + "\xEF\xBF\xC0"};
    }
    // The pattern itself, and the texts that go on past a zero byte after it, where "like" stops
    // reading a value.
    return Range{pattern, pattern + '\x01'};
}

struct Member {
    std::string sql;
    std::vector<std::string> values;
    bool operator==(const Member&) const = default;
};

// The lookups whose rows may match a pattern of range in field, each a SELECT of rowids.
void AddLookups(const std::string& table, const Text& field, const Range& range,
                std::vector<Member>* out) {
    const std::string select = "SELECT rowid AS \"exact rowid\" FROM " + table + " WHERE ";
    const std::string column = QuoteIdentifier(field) + " COLLATE NOCASE";
    const Member members[] = {
        {select + column + " >= ? AND " + column + " < ?", {range.least, range.beyond}},
        // Numbers and BLOBs, which "like" reads as their texts but the index orders apart from
        // texts, before and after them.
        {select + column + " < ''", {}},
        {select + column + " >= x''", {}},
    };
    for (const Member& member : members) {
        if (std::find(out->begin(), out->end(), member) == out->end()) out->push_back(member);
    }
}

}  // namespace

std::optional<ExactLikeLookup> ExactLikeLookupFor(const TranslatedCondition& condition,
                                                  const Text& table, int mostPatternBytes) {
    const std::string quoted = QuoteIdentifier(table);
    std::vector<Member> members;
    for (const std::vector<TranslatedCondition::Like>& likes : condition.likes) {
        const TranslatedCondition::Like* exact = nullptr;
        std::optional<Range> range;
        for (const TranslatedCondition::Like& like : likes) {
            if ((range = RangeOf(like.pattern, mostPatternBytes))) {
                exact = &like;
                break;
            }
        }
        if (!exact) return std::nullopt;
        AddLookups(quoted, exact->field, *range, &members);
    }
    ExactLikeLookup lookup;
    for (const Member& member : members) {
        lookup.rowids += (lookup.rowids.empty() ? "" : " UNION ") + member.sql;
        lookup.values.insert(lookup.values.end(), member.values.begin(), member.values.end());
    }
    // The union gives the rowids in ascending order as a rule, and the table's rows are looked
    // up in that order.
    lookup.from = "(" + lookup.rowids + ") AS \"exact\" CROSS JOIN " + quoted + " ON " + quoted +
                  ".rowid = \"exact\".\"exact rowid\"";
    return lookup;
}

bool IndexesServe(sqlite3* db, const ExactLikeLookup& lookup) {
    const std::optional<std::vector<std::string>> plan = PlanOf(db, lookup.rowids, lookup.values);
    return plan && std::none_of(plan->begin(), plan->end(), [](const std::string& step) {
               return step.rfind("SCAN ", 0) == 0;
           });
}

}  // namespace data_detail
