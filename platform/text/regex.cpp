#include "platform/text/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/encoding.h"

namespace {

// Budgets of one match attempt. The program's table patterns run over a page of a few megabytes
// far inside them; a runaway pattern meets one within a fraction of a second.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 10'000;
constexpr std::uint32_t kHeapLimitKib = 64 * 1024;
constexpr PCRE2_SIZE kJitStackFirst = 32 * 1024;
constexpr PCRE2_SIZE kJitStackMost = 1024 * 1024;

struct CompileContextFree {
    void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
struct CodeFree {
    void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};
struct MatchContextFree {
    void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct JitStackFree {
    void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};
using CompileContextPtr = std::unique_ptr<pcre2_compile_context, CompileContextFree>;
using CodePtr = std::unique_ptr<pcre2_code, CodeFree>;
using MatchDataPtr = std::unique_ptr<pcre2_match_data, MatchDataFree>;
using MatchContextPtr = std::unique_ptr<pcre2_match_context, MatchContextFree>;
using JitStackPtr = std::unique_ptr<pcre2_jit_stack, JitStackFree>;

// Where a match and each of its groups lie in the UTF-8 subject: [0] is the whole match, then
// one per group; PCRE2_UNSET for a group that took no part.
struct Span {
    PCRE2_SIZE start = PCRE2_UNSET;
    PCRE2_SIZE end = PCRE2_UNSET;
    bool IsSet() const { return start != PCRE2_UNSET; }
};
using Spans = std::vector<Span>;

bool IsContinuationByte(char8_t byte) { return (byte & 0xC0) == 0x80; }

CodePtr Compile(const RegExpObject& regExp) {
    CompileContextPtr context(pcre2_compile_context_create(nullptr));
    if (!context) return nullptr;
    // Only a line feed ends a line: "." still matches a carriage return, and "$" stops before
    // the line feed of a CR LF pair.
    pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);

    std::uint32_t options = PCRE2_UTF | PCRE2_ALT_BSUX | PCRE2_MATCH_UNSET_BACKREF;
    if (regExp.IgnoreCase()) options |= PCRE2_CASELESS;
    if (regExp.Multiline()) options |= PCRE2_MULTILINE;

    const std::u8string pattern = TextToUtf8(regExp.Pattern());
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    CodePtr code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                               options, &error, &errorOffset, context.get()));
    // Without JIT the interpreter runs the same pattern, only slower.
    if (code) pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    return code;
}

// Runs the pattern over the subject and hands each match to found, left to right; only the first
// one unless the object is global. False when the pattern is invalid or an attempt fails.
template <typename Found>
bool ForEachMatch(const RegExpObject& regExp, std::u8string_view subject, Found found) {
    const CodePtr code = Compile(regExp);
    if (!code) return false;
    const MatchDataPtr data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    const MatchContextPtr context(pcre2_match_context_create(nullptr));
    if (!data || !context) return false;
    pcre2_set_match_limit(context.get(), kMatchLimit);
    pcre2_set_depth_limit(context.get(), kDepthLimit);
    pcre2_set_heap_limit(context.get(), kHeapLimitKib);
    // Room for deeper group repetition than the JIT's small default stack; past it an attempt
    // fails like any other over budget.
    const JitStackPtr jitStack(pcre2_jit_stack_create(kJitStackFirst, kJitStackMost, nullptr));
    if (jitStack) pcre2_jit_stack_assign(context.get(), nullptr, jitStack.get());

    const auto* text = reinterpret_cast<PCRE2_SPTR>(subject.data());
    const PCRE2_SIZE length = subject.size();
    Spans spans(pcre2_get_ovector_count(data.get()));
    // The subject is checked once; checking it again on every call of a global run would make
    // the run quadratic in the page's length.
    std::uint32_t utfCheck = 0;
    PCRE2_SIZE offset = 0;
    for (;;) {
        const int rc =
            pcre2_match(code.get(), text, length, offset, utfCheck, data.get(), context.get());
        utfCheck = PCRE2_NO_UTF_CHECK;
        if (rc == PCRE2_ERROR_NOMATCH) return true;
        if (rc <= 0) return false;

        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
        for (std::size_t i = 0; i < spans.size(); ++i) {
            spans[i] = static_cast<int>(i) < rc ? Span{ovector[2 * i], ovector[2 * i + 1]} : Span{};
        }
        // Only \K inside a lookaround can end a match before its start, and the compiler
        // refuses that by default; never trust it with a slice.
        if (spans[0].start > spans[0].end) return false;
        found(spans);
        if (!regExp.Global()) return true;

        offset = spans[0].end;
        if (spans[0].start == spans[0].end) {
            // After an empty match the next search begins one character further on, never
            // inside a character.
            if (offset >= length) return true;
            ++offset;
            while (offset < length && IsContinuationByte(subject[offset])) ++offset;
        }
    }
}

// Turns byte offsets into the UTF-8 subject into UTF-16 unit indexes. The offsets of a global
// run mostly move forward, so counting goes on from the last answer instead of from the start.
class Utf16Indexer {
public:
    explicit Utf16Indexer(std::u8string_view subject) : m_subject(subject) {}

    int IndexOf(PCRE2_SIZE offset) {
        if (offset >= m_offset) {
            m_index += UnitsBetween(m_offset, offset);
        } else {
            m_index -= UnitsBetween(offset, m_offset);
        }
        m_offset = offset;
        return m_index;
    }

private:
    int UnitsBetween(PCRE2_SIZE from, PCRE2_SIZE to) const {
        int units = 0;
        for (PCRE2_SIZE i = from; i < to; ++i) {
            const char8_t byte = m_subject[i];
            if (!IsContinuationByte(byte)) ++units;
            if (byte >= 0xF0) ++units;  // beyond the BMP: a surrogate pair
        }
        return units;
    }

    std::u8string_view m_subject;
    PCRE2_SIZE m_offset = 0;
    int m_index = 0;
};

std::string_view AsBytes(std::u8string_view utf8) {
    return {reinterpret_cast<const char*>(utf8.data()), utf8.size()};
}

Text TextOf(std::u8string_view subject, const Span& span) {
    if (!span.IsSet()) return {};
    return Utf8BytesToText(AsBytes(subject.substr(span.start, span.end - span.start)));
}

Match MatchOf(std::u8string_view subject, const Spans& spans, Utf16Indexer& indexer) {
    Match match;
    match.Value = TextOf(subject, spans[0]);
    match.FirstIndex = indexer.IndexOf(spans[0].start);
    std::vector<SubMatch> groups;
    groups.reserve(spans.size() - 1);
    for (std::size_t i = 1; i < spans.size(); ++i) {
        SubMatch group;
        if (spans[i].IsSet()) {
            group.Value = TextOf(subject, spans[i]);
            group.FirstIndex = indexer.IndexOf(spans[i].start);
            group.Matched = true;
        }
        groups.push_back(std::move(group));
    }
    match.SubMatches = SubMatchCollection(std::move(groups));
    return match;
}

bool IsDigit(char8_t c) { return c >= u8'0' && c <= u8'9'; }

// Appends the replacement for one match, with its $ forms expanded as a JavaScript engine does:
// a two-digit group number when that group exists, else a one-digit one, else the text as is.
void AppendReplacement(std::u8string& out, std::u8string_view replacement,
                       std::u8string_view subject, const Spans& spans) {
    const std::size_t groups = spans.size() - 1;
    auto appendSpan = [&](const Span& span) {
        if (span.IsSet()) out.append(subject.substr(span.start, span.end - span.start));
    };
    for (std::size_t i = 0; i < replacement.size(); ++i) {
        const char8_t c = replacement[i];
        if (c != u8'$' || i + 1 == replacement.size()) {
            out.push_back(c);
            continue;
        }
        const char8_t next = replacement[i + 1];
        if (next == u8'$') {
            out.push_back(u8'$');
            ++i;
        } else if (next == u8'&') {
            appendSpan(spans[0]);
            ++i;
        } else if (next == u8'`') {
            out.append(subject.substr(0, spans[0].start));
            ++i;
        } else if (next == u8'\'') {
            out.append(subject.substr(spans[0].end));
            ++i;
        } else if (IsDigit(next)) {
            const std::size_t one = next - u8'0';
            if (i + 2 < replacement.size() && IsDigit(replacement[i + 2])) {
                const std::size_t two = one * 10 + (replacement[i + 2] - u8'0');
                if (two >= 1 && two <= groups) {
                    appendSpan(spans[two]);
                    i += 2;
                    continue;
                }
            }
            if (one >= 1 && one <= groups) {
                appendSpan(spans[one]);
                ++i;
            } else {
                out.push_back(c);
            }
        } else {
            out.push_back(c);
        }
    }
}

}  // namespace

const SubMatch* SubMatchCollection::Item(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return &m_items[static_cast<std::size_t>(index)];
}

const Match* MatchCollection::Item(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return &m_items[static_cast<std::size_t>(index)];
}

std::shared_ptr<const MatchCollection> RegExpObject::Execute(const Text& subject) const {
    const std::u8string utf8 = TextToUtf8(subject);
    Utf16Indexer indexer(utf8);
    std::vector<Match> matches;
    const bool ok = ForEachMatch(
        *this, utf8, [&](const Spans& spans) { matches.push_back(MatchOf(utf8, spans, indexer)); });
    if (!ok) return nullptr;
    return std::make_shared<const MatchCollection>(std::move(matches));
}

std::optional<Text> RegExpObject::Replace(const Text& subject, const Text& replacement) const {
    const std::u8string utf8 = TextToUtf8(subject);
    const std::u8string replacementUtf8 = TextToUtf8(replacement);
    std::u8string out;
    PCRE2_SIZE copied = 0;
    const bool ok = ForEachMatch(*this, utf8, [&](const Spans& spans) {
        out.append(std::u8string_view(utf8).substr(copied, spans[0].start - copied));
        AppendReplacement(out, replacementUtf8, utf8, spans);
        copied = spans[0].end;
    });
    if (!ok) return std::nullopt;
    out.append(std::u8string_view(utf8).substr(copied));
    return Utf8ToText(out);
}
