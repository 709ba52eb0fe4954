#pragma once
// What SQLite's query planner says it will do with a statement, for choosing how to read.
// For platform/data sources only.

#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace data_detail {

// The details of the query plan of sql under values, step by step; nothing when it cannot say.
std::optional<std::vector<std::string>> PlanOf(sqlite3* db, const std::string& sql,
                                               const std::vector<std::string>& values);

}  // namespace data_detail
