// The detail list of a single waybill, filled by the detail routine itself from pages built here.
#include <gtest/gtest.h>

#include "app/globals.h"
#include "lookups/tracking_window.h"
#include "lookups/waybill_detail.h"
#include "platform/forms/unit_handles.h"
#include "support/runtime_fixture.h"

namespace {

// A detail table as the carrier writes it: sixteen rows joined by CR LF, only the first with a
// blank before its first ">" unless firstBlank is off. Labels and values carry mark so that two
// tables can be told apart.
Text DetailTable(const Text& mark, bool firstBlank = true) {
    Text table;
    for (int row = 1; row <= 16; ++row) {
        const Text lefttd = row == 1 && firstBlank ? R"(class="lefttd" >)" : R"(class="lefttd">)";
        table += (row == 1 ? "" : "\r\n") + Text("<tr><td ") + lefttd + "标签" + mark +
                 std::to_string(row) + R"(</td><td class="righttd">值)" + mark +
                 std::to_string(row) + "</td></tr>";
    }
    return "<table>\r\n" + table + "\r\n</table>\r\n";
}

Texts DetailLines(const Text& mark) {
    Texts lines;
    for (int row = 1; row <= 16; ++row)
        lines.push_back("标签" + mark + std::to_string(row) + " 值" + mark + std::to_string(row));
    return lines;
}

class WaybillDetail : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        TrackingRegex = std::make_unique<RegexMatcher>();
        BindTrackingWindowHandlers();
        LoadWindow(kTrackingWindow);
    }
    void TearDown() override {
        UnloadWindow(kTrackingWindow);
        TrackingRegex.reset();
        RuntimeTest::TearDown();
    }

    static Texts Shown() {
        const ListBox box(kTrackingWindow, "列表框2");
        Texts lines;
        for (int i = 0; i < box.ItemCount(); ++i) lines.push_back(box.ItemText(i));
        return lines;
    }
};

TEST_F(WaybillDetail, ListsTheFirstMatchingTableOnly) {
    const struct {
        const char* name;
        Text page;
        Texts lines;
    } cases[] = {
        {"one table", "<html>" + DetailTable("甲") + "</html>", DetailLines("甲")},
        {"two tables", DetailTable("甲") + "<p>x</p>\r\n" + DetailTable("乙"), DetailLines("甲")},
        {"first row without the blank", DetailTable("甲", false), {}},
        {"fifteen rows", DetailTable("甲").substr(0, DetailTable("甲").rfind("\r\n<tr>")), {}},
    };
    for (const auto& c : cases) {
        ShowWaybillDetail(c.page);
        EXPECT_EQ(Shown(), c.lines) << c.name;
    }
}

TEST_F(WaybillDetail, APageThatDoesNotMatchClearsTheLastWaybillsLines) {
    ShowWaybillDetail(DetailTable("甲"));
    ASSERT_EQ(Shown(), DetailLines("甲"));
    ShowWaybillDetail(DetailTable("乙", false));
    EXPECT_TRUE(Shown().empty());
    ShowWaybillDetail(DetailTable("丙"));
    ShowWaybillDetail("");
    EXPECT_TRUE(Shown().empty());
}

}  // namespace
