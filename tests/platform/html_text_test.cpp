// Cell texts cut out of directory pages: what a list cell shows.
#include <gtest/gtest.h>

#include "platform/text/html_text.h"

namespace {

// Checks CleanCellText against a table of snippets, each with a name, an HTML input and the text a
// list cell should show. The cases cover tags turning into single blanks, entities decoded exactly
// once, malformed or out-of-range entities kept as written, and whitespace folded and trimmed,
// including the full-width blank. One loop compares every case.
struct Case {
    const char* name;
    Text html;
    Text shown;
};

TEST(CleanCellText, ShowsTheTextOfASnippet) {
    const Case cases[] = {
        {"tags between texts leave one blank", "<td>北京</td><td>朝阳</td>", "北京 朝阳"},
        {"a tag inside a text still separates", "a<b>c</b>d", "a c d"},
        {"comments and closing tags go", "<!-- x -->东城<br/>", "东城"},
        {"an unclosed tag runs to the end", "海淀<span class=\"x", "海淀"},
        {"a lone < is text", "1 < 2 <", "1 < 2 <"},
        {"named entities", "&lt;b&gt; &quot;x&quot; &#39;y&#39; &amp;", "<b> \"x\" 'y' &"},
        {"an entity is decoded once", "&amp;lt;", "&lt;"},
        {"nbsp is a blank and folds", "&nbsp;&nbsp;站&nbsp; &nbsp;前&nbsp;", "站 前"},
        {"decimal and hexadecimal entities", "&#20013;&#x56FD;&#X41;", "中国A"},
        {"an entity naming zero stays", "a&#0;b", "a&#0;b"},
        {"an entity naming no character stays", "&#x110000;&#xD800;&#;&#x;",
         "&#x110000;&#xD800;&#;&#x;"},
        {"an entity without its semicolon stays", "&#65 &nbsp &amp", "&#65 &nbsp &amp"},
        {"line breaks and tabs are blanks", "a\r\n\tb\n", "a b"},
        {"blanks at both ends go, full-width too", "  　电话 12  ", "电话 12"},
        {"a lone lead byte at the end is kept", "x\x81", "x\x81"},
        {"nothing", "", ""},
        {"only markup", "<td></td>&nbsp;", ""},
    };
    // EXPECT_EQ keeps going after a mismatch, and the streamed name tags the failing snippet, so
    // one run reports every case that differs.
    for (const Case& c : cases) EXPECT_EQ(CleanCellText(c.html), c.shown) << c.name;
}

}  // namespace
