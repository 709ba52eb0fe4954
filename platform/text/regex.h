#pragma once
// A regular-expression object in the shape of the scripting runtime's: set its options and its
// pattern, then Execute it on a subject for the collection of matches, or Replace in a subject.
//
// The dialect is JavaScript-like: "." matches any character but a line feed (a carriage return
// included); with Multiline, "^" and "$" also match after and before each line feed; \uHHHH and
// \xHH name characters; a back-reference to a group that took no part matches the empty text.
// Patterns, subjects and results are program texts. Positions (FirstIndex) count the subject's
// UTF-16 units, from 0.
//
// Every match attempt has a bounded budget, so a pattern that would backtrack for ever fails
// instead of hanging. An object may be used on any thread, but only on one at a time.

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/text/text.h"

// One capturing group of a match.
struct SubMatch {
    Text Value;           // "" for a group that took no part
    int FirstIndex = -1;  // -1 for a group that took no part
    bool Matched = false;
};

class SubMatchCollection {
public:
    explicit SubMatchCollection(std::vector<SubMatch> items = {}) : m_items(std::move(items)) {}
    int Count() const { return static_cast<int>(m_items.size()); }
    // Null outside 0 .. Count() - 1.
    const SubMatch* Item(int index) const;

private:
    std::vector<SubMatch> m_items;
};

struct Match {
    Text Value;
    int FirstIndex = 0;
    SubMatchCollection SubMatches;  // one per capturing group of the pattern, in pattern order
};

class MatchCollection {
public:
    explicit MatchCollection(std::vector<Match> items) : m_items(std::move(items)) {}
    int Count() const { return static_cast<int>(m_items.size()); }
    // Null outside 0 .. Count() - 1.
    const Match* Item(int index) const;

private:
    std::vector<Match> m_items;
};

class RegExpObject {
public:
    bool IgnoreCase() const { return m_ignoreCase; }
    void SetIgnoreCase(bool on) { m_ignoreCase = on; }
    bool Multiline() const { return m_multiline; }
    void SetMultiline(bool on) { m_multiline = on; }
    // Every match from left to right when on; the first only when off.
    bool Global() const { return m_global; }
    void SetGlobal(bool on) { m_global = on; }
    const Text& Pattern() const { return m_pattern; }
    void SetPattern(const Text& pattern) { m_pattern = pattern; }

    // Null when the pattern is invalid or a match attempt fails, running out of its budget
    // included; a collection with no matches when nothing matches.
    std::shared_ptr<const MatchCollection> Execute(const Text& subject) const;

    // The subject with the matches replaced. In the replacement, $1 to $99 stand for a group's
    // text, $& for the match, $` and $' for the subject before and after it, and $$ for "$".
    // Empty on the same failures as Execute.
    std::optional<Text> Replace(const Text& subject, const Text& replacement) const;

private:
    bool m_ignoreCase = false;
    bool m_multiline = false;
    bool m_global = false;
    Text m_pattern;
};
