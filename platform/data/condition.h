#pragma once
// Condition texts of the record set: the search condition of a query over one table, turned
// into parameterised SQL so that no value ever becomes part of the statement.
//
// Grammar: comparisons joined by "AND", "and" or "or" (AND binds tighter). A comparison is a bare
// field name, one of "=", ">=", "<=" or "like", and a literal: a text in single quotes, where ''
// stands for one quote, or a date between "#" signs as Y-M-D. Blanks may stand between tokens;
// "like" and the joining words need them. Anything else is outside the grammar.

#include <optional>
#include <vector>

#include "platform/text/text.h"

struct TranslatedCondition {
    std::string sql;                  // UTF-8, with one "?" per value
    std::vector<std::string> values;  // UTF-8, in the order of the "?"
    // The "like" comparisons of each alternative that "or" joins, for an index to narrow by.
    struct Like {
        Text field;
        std::string pattern;  // UTF-8
    };
    std::vector<std::vector<Like>> likes;
    // Whether every record without a BLOB value meets it: an alternative made only of "like" a
    // run of "%", which a missing value and every value but a BLOB match.
    bool everyRecordButBlobs = false;
};

// The SQL for condition over a table with the given fields; nullopt when the text is outside the
// grammar or names a field the table lacks. An empty text (or a missing value) and the empty
// text compare equal. Dates bind as "YYYY-MM-DD", the form the set writes dates in.
std::optional<TranslatedCondition> TranslateCondition(const Text& condition, const Texts& fields);

// select narrowed by the SQL of a translated condition; select itself for an empty one.
std::string WithCondition(const std::string& select, const std::string& where);

// A field name as an SQL identifier, UTF-8.
std::string QuoteIdentifier(const Text& name);
