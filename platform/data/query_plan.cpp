/*
 * Runs a statement's EXPLAIN QUERY PLAN under its bound values and collects each step's
 * description in the order SQLite reports them.
 */
#include "platform/data/query_plan.h"

#include <sqlite3.h>

#include "platform/data/sqlite_handles.h"

namespace data_detail {

std::optional<std::vector<std::string>> PlanOf(sqlite3* db, const std::string& sql,
                                               const std::vector<std::string>& values) {
    const Statement explain = Prepare(db, "EXPLAIN QUERY PLAN " + sql);
    if (!explain) return std::nullopt;
    BindTexts(explain.get(), values);
    std::vector<std::string> steps;
    int rc;
    while ((rc = sqlite3_step(explain.get())) == SQLITE_ROW) {
        // Column 3 holds the step's text detail; a null one is kept as an empty step.
        const auto* detail = reinterpret_cast<const char*>(sqlite3_column_text(explain.get(), 3));
        steps.emplace_back(detail ? detail : "");
    }
    if (rc != SQLITE_DONE) return std::nullopt;
    return steps;
}

}  // namespace data_detail
