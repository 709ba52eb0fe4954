#include "web/regex_matcher.h"

#include "platform/net/com.h"
#include "platform/text/encoding.h"

namespace {

// Where the character at a UTF-16 index of the text begins, as a byte position from 1.
int BytePositionOfUnit(const Text& text, int unitIndex) {
    std::size_t byte = 0;
    int units = 0;
    while (byte < text.size() && units < unitIndex) {
        const int length = CharLengthAt(text, byte);
        units += static_cast<int>(TextToUtf16(text.substr(byte, length)).size());
        byte += static_cast<std::size_t>(length);
    }
    return static_cast<int>(byte) + 1;
}

// The search starts where the text itself begins. Starting from its character index read as a
// byte position would, once multi-byte characters come before it, stop on an earlier copy of
// the same text. A text that is not there (firstIndex -1) gives -2, as a failed search does.
int BytePosition(const Text& subject, const Text& found, int firstIndex) {
    if (firstIndex < 0) return -2;
    return FindInText(subject, found, BytePositionOfUnit(subject, firstIndex)) - 1;
}

}  // namespace

RegexMatcher::RegexMatcher() {
    CoInitialize();
    m_holdsCom = true;
}

RegexMatcher::~RegexMatcher() { Destroy(); }

void RegexMatcher::Destroy() {
    m_regExp.reset();
    m_matches.reset();
    m_savedSubject.clear();
    // COM closes only after every reference is gone, and only once however often this runs.
    if (m_holdsCom) {
        m_holdsCom = false;
        CoUninitialize();
    }
}

std::unique_ptr<RegexMatcher> RegexMatcher::Clone() const {
    // The copy holds its own COM initialisation, so that destroying either one leaves COM open
    // for the references the other still holds.
    auto copy = std::make_unique<RegexMatcher>();
    copy->m_regExp = m_regExp;
    copy->m_matches = m_matches;
    copy->m_savedSubject = m_savedSubject;
    return copy;
}

bool RegexMatcher::ApplyPattern(const Text& pattern, const Text& subject, bool caseSensitive,
                                bool multiline, bool global) {
    const bool ignoreCase = !caseSensitive;
    m_regExp.reset();
    m_regExp = std::make_shared<RegExpObject>();
    m_regExp->SetIgnoreCase(ignoreCase);
    m_regExp->SetMultiline(multiline);
    m_regExp->SetGlobal(global);
    m_regExp->SetPattern(pattern);
    m_matches = m_regExp->Execute(subject);
    m_savedSubject = subject;
    return m_matches != nullptr;
}

void RegexMatcher::NoOperation() {}

Text RegexMatcher::GetPattern() const {
    if (!m_regExp) return "";
    return m_regExp->Pattern();
}

Text RegexMatcher::ReplaceMatches(const Text& replacement) const {
    if (!m_regExp) return "";
    return m_regExp->Replace(m_savedSubject, replacement).value_or("");
}

int RegexMatcher::MatchCount() const {
    if (!m_matches) return 0;
    return m_matches->Count();
}

Text RegexMatcher::MatchText(int matchIndex, int* bytePos) const {
    const Match* m = MatchAt(matchIndex);
    const Text text = m ? m->Value : "";
    if (bytePos != nullptr) *bytePos = m ? BytePosition(m_savedSubject, text, m->FirstIndex) : -2;
    return text;
}

Text RegexMatcher::SubMatchText(int matchIndex, int groupIndex, int* bytePos) const {
    const Match* m = MatchAt(matchIndex);
    const SubMatch* g =
        m != nullptr && groupIndex >= 1 ? m->SubMatches.Item(groupIndex - 1) : nullptr;
    const Text text = g ? g->Value : "";
    if (bytePos != nullptr) *bytePos = g ? BytePosition(m_savedSubject, text, g->FirstIndex) : -2;
    return text;
}

int RegexMatcher::SubMatchCount() const {
    const Match* first = MatchAt(1);
    if (first == nullptr) return 0;
    return first->SubMatches.Count();
}

const Match* RegexMatcher::MatchAt(int matchIndex) const {
    if (!m_matches || matchIndex < 1) return nullptr;
    return m_matches->Item(matchIndex - 1);
}
