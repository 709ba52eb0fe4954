#pragma once
// The matcher the online lookups cut pages with: one pattern run over one subject, whose matches
// and their numbered groups are then read by number, from 1. It fails quietly: a read that finds
// nothing gives "" or 0, never a fault.

#include <memory>

#include "platform/text/regex.h"
#include "platform/text/text.h"

class RegexMatcher {
public:
    // Initialises COM on the calling thread; Destroy gives it back.
    RegexMatcher();
    // Runs Destroy when the program has not; COM is given back once either way.
    ~RegexMatcher();
    RegexMatcher(const RegexMatcher&) = delete;
    RegexMatcher& operator=(const RegexMatcher&) = delete;

    void Destroy();
    // A matcher that shares this one's expression object and matches and copies its subject.
    std::unique_ptr<RegexMatcher> Clone() const;
    // True when the pattern ran, also when it found nothing.
    bool ApplyPattern(const Text& pattern, const Text& subject = {}, bool caseSensitive = false,
                      bool multiline = true, bool global = true);
    void NoOperation();
    Text GetPattern() const;
    // The saved subject with the last pattern's matches replaced; "" when that pattern failed.
    Text ReplaceMatches(const Text& replacement = {}) const;
    int MatchCount() const;
    // bytePos, when given, receives where the text begins in the saved subject, in bytes from 0,
    // or -2 when there is no such text.
    Text MatchText(int matchIndex, int* bytePos = nullptr) const;
    Text SubMatchText(int matchIndex, int groupIndex = 0, int* bytePos = nullptr) const;
    int SubMatchCount() const;

private:
    const Match* MatchAt(int matchIndex) const;

    std::shared_ptr<RegExpObject> m_regExp;
    std::shared_ptr<const MatchCollection> m_matches;
    Text m_savedSubject;
    bool m_holdsCom = false;
};
