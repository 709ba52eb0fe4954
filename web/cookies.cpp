/*
 * Merges the pairs an answer set into a caller's cookie text, and cuts text out between markers.
 * MergeCookies closes both texts with ";". It then swaps each new pair in for the old one of the
 * same name, cutting the old one out through GetTextBetweenAt, or appends it. Last, it rebuilds
 * the text piece by piece without the removed pairs.
 */
#include "web/cookies.h"

namespace {

// A value that is empty or "deleted" marks a removed cookie: a new "b=deleted" first replaces
// "b=2", then the rebuild drops it.
bool IsRemovedPair(const Text& piece) {
    return CompareText(GetRightText(piece, 1), "=") == 0 ||
           CompareText(GetRightText(piece, 8), "=deleted") == 0;
}

// Without the closing ";" an appended pair would run into the last one: old "a=1" and new "b=2"
// give "a=1;b=2;".
void EndWithSemicolon(Text& cookies) {
    if (!cookies.empty() && CompareText(GetRightText(cookies, 1), ";") != 0) cookies += ";";
}

}  // namespace

Text MergeCookies(Text& oldCookies, Text& newCookies) {
    oldCookies = TrimBlanks(oldCookies);
    newCookies = TrimBlanks(newCookies);
    EndWithSemicolon(oldCookies);
    EndWithSemicolon(newCookies);

    for (const Text& piece : SplitText(newCookies, ";")) {
        const int equals = FindInText(piece, "=");
        if (equals == -1) continue;
        // Untrimmed, and found anywhere in the old text: a name may match inside another pair.
        const Text name = GetLeftText(piece, equals - 1);
        if (FindInText(oldCookies, name, 0, true) >= 1) {
            int pos = 0;
            // The cut runs from the name up to its ";", which stays in place behind the new piece.
            const Text segment =
                GetTextBetweenAt(oldCookies, pos, name, std::nullopt, ";", true, true);
            oldCookies = ReplaceSubtext(oldCookies, segment, piece, 0, -1, false);
        } else {
            oldCookies = oldCookies + piece + ";";
        }
    }

    const Texts pieces = SplitText(oldCookies, ";");
    oldCookies = "";
    for (const Text& piece : pieces) {
        if (IsRemovedPair(piece)) continue;
        oldCookies = oldCookies + TrimBlanks(piece) + "; ";
    }
    oldCookies = TrimBlanks(oldCookies);
    return oldCookies;
}

Text GetTextBetweenAt(const Text& text, int& pos, const Text& left,
                      const std::optional<Text>& altLeft, const Text& right, bool noCase,
                      bool includeLeft) {
    pos = FindInText(text, left, pos, noCase);
    if (pos == -1) return "";

    int a = pos;
    Text alternative = left;
    if (altLeft) {
        alternative = *altLeft;
        a = FindInText(text, alternative, pos, noCase);
        if (a == -1) {
            pos = -1;
            return "";
        }
    }

    int b = FindInText(text, right, a + GetTextLength(alternative), noCase);
    // A missing right marker sets the end one past the text, so "a=1;b=2" with left "b" and right
    // ";" gives "b=2".
    if (b == -1) b = GetTextLength(text) + 1;
    if (!includeLeft) pos = a + GetTextLength(alternative);
    return GetMidText(text, pos, b - pos);
}

Text GetTextBetweenNoCase(const Text& text, const Text& left, const Text& right, int start) {
    const int p = FindInText(text, left, start, true);
    if (p == -1) return "";
    const int q = p + GetTextLength(left);
    const int r = FindInText(text, right, q, true);
    if (r == -1) return "";
    return GetMidText(text, q, r - q);
}
