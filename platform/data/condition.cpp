/*
 * Translates a condition text of field comparisons joined by AND, and or or into parameterized
 * SQL, and gives nothing for any text outside that form. Parser reads the text once, checks each
 * field against the allowed list and quotes it as an identifier. It writes "(column op ?)" and
 * stores the literal's UTF-8 bytes as the next value. LIKE terms are also kept per or-alternative
 * in likes, and everyRecordButBlobs is set when some alternative is met by every value, a missing
 * one included.
 */
#include "platform/data/condition.h"

#include <algorithm>

#include "platform/text/encoding.h"
#include "platform/text/values.h"

namespace {

// Every trail byte of a GB18030 character is 0x30 or above, so the ASCII delimiters below are
// never found inside a character.
class Parser {
public:
    Parser(const Text& text, const Texts& fields) : m_text(text), m_fields(fields) {}

    std::optional<TranslatedCondition> Parse() {
        SkipBlanks();
        if (AtEnd()) return std::nullopt;
        // likes holds one list per or-alternative; the first list is made before the first
        // comparison.
        m_out.likes.emplace_back();
        bool alternativeHoldsAlways = true;
        for (;;) {
            bool holdsAlways = false;
            if (!Comparison(&holdsAlways)) return std::nullopt;
            alternativeHoldsAlways = alternativeHoldsAlways && holdsAlways;
            const bool blank = SkipBlanks();
            if (AtEnd()) break;
            // A connective must stand apart from the preceding value with blanks, so x='a'AND
            // fails.
            if (!blank) return std::nullopt;
            // Only "AND", "and" and "or" are accepted; "OR" fails.
            if (Word("AND") || Word("and")) {
                m_out.sql += " AND ";
            } else if (Word("or")) {
                m_out.sql += " OR ";
                m_out.likes.emplace_back();
                // Or closes the previous alternative, folds in whether it always held, and starts
                // the next one as holding.
                m_out.everyRecordButBlobs = m_out.everyRecordButBlobs || alternativeHoldsAlways;
                alternativeHoldsAlways = true;
            } else {
                return std::nullopt;
            }
            if (!SkipBlanks()) return std::nullopt;
        }
        // The last alternative is folded in here. For A like '%' or B='x' the first alternative
        // holds always, so everyRecordButBlobs is true.
        m_out.everyRecordButBlobs = m_out.everyRecordButBlobs || alternativeHoldsAlways;
        return std::move(m_out);
    }

private:
    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek() const { return AtEnd() ? '\0' : m_text[m_pos]; }

    bool SkipBlanks() {
        const std::size_t start = m_pos;
        while (!AtEnd() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t')) ++m_pos;
        return m_pos > start;
    }

    bool Word(const char* word) {
        const std::string_view w(word);
        // Word is a case-sensitive prefix match, so a connective followed by more letters is
        // caught by the blank check after it.
        if (m_text.compare(m_pos, w.size(), w) != 0) return false;
        m_pos += w.size();
        return true;
    }

    static bool IsDelimiter(char c) {
        return c == ' ' || c == '\t' || c == '=' || c == '<' || c == '>' || c == '\'' || c == '#';
    }

    // holdsAlways: every value and a missing one meet it.
    bool Comparison(bool* holdsAlways) {
        const std::size_t start = m_pos;
        while (!AtEnd() && !IsDelimiter(m_text[m_pos])) {
            // Whole characters are skipped, and at least one byte each time, so the loop always
            // moves on.
            m_pos += static_cast<std::size_t>(std::max(1, CharLengthAt(m_text, m_pos)));
        }
        const Text field = m_text.substr(start, m_pos - start);
        // An empty field or one not in the allowed list fails the whole condition.
        if (field.empty() || std::find(m_fields.begin(), m_fields.end(), field) == m_fields.end()) {
            return false;
        }
        const bool blank = SkipBlanks();
        std::string op;
        // ">=" and "<=" are tried before "=", so neither is read as "=". A lone "<" or ">" fails.
        // "like" needs a blank before and after it.
        if (Word(">=")) {
            op = ">=";
        } else if (Word("<=")) {
            op = "<=";
        } else if (Word("=")) {
            op = "=";
        } else if (blank && Word("like")) {
            if (!SkipBlanks()) return false;
            op = "LIKE";
        } else {
            return false;
        }
        SkipBlanks();
        Text value;
        bool isDate = false;
        if (Peek() == '\'') {
            if (!TextLiteral(&value)) return false;
        } else if (Peek() == '#') {
            if (!DateLiteral(&value)) return false;
            isDate = true;
        } else {
            return false;
        }
        const std::string column = QuoteIdentifier(field);
        m_out.sql += "(" + column + " " + op + " ?";
        // Date comparisons never add IS NULL.
        if (!isDate && EmptyMatches(op, value)) {
            m_out.sql += " OR " + column + " IS NULL";
            // A run of "%" matches every text and number; the empty pattern only the empty text.
            *holdsAlways = op == "LIKE" && !value.empty();
        }
        m_out.sql += ")";
        m_out.values.push_back(TextToUtf8Bytes(value));
        // The pair shares its bytes with the value just pushed.
        if (op == "LIKE") m_out.likes.back().push_back({field, m_out.values.back()});
        return true;
    }

    // A missing value stands for the empty text, so it matches wherever "" would.
    static bool EmptyMatches(const std::string& op, const Text& value) {
        // The empty text is at most any text, so a missing value meets every "<=".
        if (op == "<=") return true;
        if (op == "LIKE") return value.find_first_not_of('%') == Text::npos;
        return value.empty();
    }

    bool TextLiteral(Text* value) {
        // Steps over the opening quote. A doubled quote gives one quote, so 'o''k' reads as o'k,
        // and a literal without a closing quote fails.
        ++m_pos;
        for (;;) {
            if (AtEnd()) return false;
            const char c = m_text[m_pos++];
            if (c != '\'') {
                value->push_back(c);
                continue;
            }
            if (Peek() != '\'') return true;
            value->push_back('\'');
            ++m_pos;
        }
    }

    bool Number(int maxDigits, int* number) {
        int digits = 0;
        *number = 0;
        // At most maxDigits digits are read, so a five-digit year leaves a digit where "-" is
        // required, and the date fails. One-digit months and days pass.
        while (!AtEnd() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9' && digits < maxDigits) {
            *number = *number * 10 + (m_text[m_pos++] - '0');
            ++digits;
        }
        return digits > 0;
    }

    bool DateLiteral(Text* value) {
        ++m_pos;
        DateTime date;
        if (!Number(4, &date.year) || !Word("-") || !Number(2, &date.month) || !Word("-") ||
            !Number(2, &date.day) || !Word("#")) {
            return false;
        }
        if (!IsValidDateTime(date)) return false;
        *value = ToText(date);
        return true;
    }

    // The text and the fields are references to the caller's objects, so the Parser must not
    // outlive them; TranslateCondition uses it as a temporary.
    const Text& m_text;
    const Texts& m_fields;
    std::size_t m_pos = 0;
    TranslatedCondition m_out;
};

}  // namespace

std::optional<TranslatedCondition> TranslateCondition(const Text& condition, const Texts& fields) {
    // Nothing is given for a blank condition, an unknown field or any other text the grammar does
    // not accept.
    return Parser(condition, fields).Parse();
}

std::string WithCondition(const std::string& select, const std::string& where) {
    // An empty where leaves the select unchanged.
    return where.empty() ? select : select + " WHERE " + where;
}

std::string QuoteIdentifier(const Text& name) {
    std::string out = "\"";
    for (const char c : TextToUtf8Bytes(name)) {
        // A double quote inside the name is doubled, so a"b becomes "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}
