// The layers' include rule: program code reaches libraries only through platform/, and only
// through platform headers that themselves include no library header.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // path from the root -> content

// Top folders whose files are checked, and the only folders besides platform/ that a quoted
// include in program code may name. Platform itself is not listed, so its files are judged only
// when program code includes them.
const std::set<std::string> kProgramFolders = {"app",      "web",     "ledger",
                                               "accounts", "lookups", "tools"};

// An angled include passes only when its name matches an entry exactly. So <vector> passes, while
// <stdio.h>, <string.h> or <sys/stat.h> count as library headers, since no C-style name is listed.
const std::set<std::string> kStandardHeaders = {"algorithm",
                                                "any",
                                                "array",
                                                "atomic",
                                                "bit",
                                                "bitset",
                                                "cassert",
                                                "cctype",
                                                "cerrno",
                                                "cfloat",
                                                "charconv",
                                                "chrono",
                                                "cinttypes",
                                                "climits",
                                                "clocale",
                                                "cmath",
                                                "compare",
                                                "complex",
                                                "concepts",
                                                "condition_variable",
                                                "cstdarg",
                                                "cstddef",
                                                "cstdint",
                                                "cstdio",
                                                "cstdlib",
                                                "cstring",
                                                "ctime",
                                                "cwchar",
                                                "cwctype",
                                                "deque",
                                                "exception",
                                                "execution",
                                                "filesystem",
                                                "format",
                                                "forward_list",
                                                "fstream",
                                                "functional",
                                                "future",
                                                "initializer_list",
                                                "iomanip",
                                                "ios",
                                                "iosfwd",
                                                "iostream",
                                                "istream",
                                                "iterator",
                                                "limits",
                                                "list",
                                                "locale",
                                                "map",
                                                "memory",
                                                "memory_resource",
                                                "mutex",
                                                "new",
                                                "numbers",
                                                "numeric",
                                                "optional",
                                                "ostream",
                                                "queue",
                                                "random",
                                                "ranges",
                                                "ratio",
                                                "regex",
                                                "scoped_allocator",
                                                "set",
                                                "shared_mutex",
                                                "source_location",
                                                "span",
                                                "sstream",
                                                "stack",
                                                "stdexcept",
                                                "stop_token",
                                                "streambuf",
                                                "string",
                                                "string_view",
                                                "system_error",
                                                "thread",
                                                "tuple",
                                                "type_traits",
                                                "typeindex",
                                                "typeinfo",
                                                "unordered_map",
                                                "unordered_set",
                                                "utility",
                                                "valarray",
                                                "variant",
                                                "vector",
                                                "version"};

struct Include {
    std::string name;
    bool angled;
};

// Each line is matched on its own. Leading spaces and spaces after the hash are accepted, text
// after the closing delimiter is ignored, and an include inside a block comment or an inactive #if
// branch still counts. For example "  #  include <QString>" gives {"QString", true}.
std::vector<Include> Includes(const std::string& content) {
    static const std::regex pattern(R"re(^\s*#\s*include\s*([<"])([^>"]+)[>"])re");
    std::vector<Include> result;
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, pattern)) result.push_back({match[2], match[1] == "<"});
    }
    return result;
}

// Returns the part before the first slash; a name with no slash comes back whole. So a quoted
// "batch_save_rows.h" has the top folder "batch_save_rows.h", which is neither platform nor a
// program folder.
std::string TopFolder(const std::string& path) { return path.substr(0, path.find('/')); }

// A platform header is public when everything it includes, all the way down, is the standard
// library or another public platform header.
bool IsPublicPlatformHeader(const Files& files, const std::string& header,
                            std::map<std::string, bool>& known) {
    // Results are memoized in known across calls, so each platform header's include tree is walked
    // once per FindFenceBreaches call.
    if (auto found = known.find(header); found != known.end()) return found->second;
    // Marking the header before its includes are read also ends the recursion: a header reached
    // again through its own includes returns false at once.
    known[header] = false;  // a cycle proves nothing public
    const auto file = files.find(header);
    // A quoted platform name with no file in the map stays false, so including a platform header
    // that does not exist is reported as a breach.
    if (file == files.end()) return false;
    bool isPublic = true;
    // Every include must be a listed standard header or a public platform header. A quoted include
    // of any other folder, even a program folder, makes the header not public. In the second test,
    // qt_text.h fails on <QString>, and deep.h fails because qt_text.h does.
    for (const Include& include : Includes(file->second)) {
        if (include.angled ? kStandardHeaders.count(include.name) == 0
                           : (TopFolder(include.name) != "platform" ||
                              !IsPublicPlatformHeader(files, include.name, known)))
            isPublic = false;
    }
    return known[header] = isPublic;
}

// Returns one message per offending include line, in the map's path order, so a file that includes
// the same bad header twice yields two entries.
std::vector<std::string> FindFenceBreaches(const Files& files) {
    std::vector<std::string> breaches;
    // Shared by all files, so a platform header included from many places is judged only once.
    std::map<std::string, bool> known;
    for (const auto& [path, content] : files) {
        if (kProgramFolders.count(TopFolder(path)) == 0) continue;
        for (const Include& include : Includes(content)) {
            bool allowed;
            if (include.angled) {
                allowed = kStandardHeaders.count(include.name) > 0;
            } else if (TopFolder(include.name) == "platform") {
                allowed = IsPublicPlatformHeader(files, include.name, known);
            } else {
                // A quoted include outside platform/ is allowed when its top folder is a program
                // folder. Whether that file exists is not checked, which is why the clean case's
                // "web/x.h" passes though no such file is in the map.
                allowed = kProgramFolders.count(TopFolder(include.name)) > 0;
            }
            if (!allowed) breaches.push_back(path + " includes " + include.name);
        }
    }
    return breaches;
}

// Keys are paths relative to the root with forward slashes, the same form program code uses in
// quoted includes. That is what lets a lookup by include name find a platform header's content.
Files SourceTree() {
    Files files;
    const fs::path root = LEDGER_SOURCE_DIR;
    for (const char* folder :
         {"platform", "app", "web", "ledger", "accounts", "lookups", "tools"}) {
        // A missing folder is skipped rather than failing; the test below catches a wrong root by
        // asserting on one known file.
        if (!fs::exists(root / folder)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const auto extension = entry.path().extension();
            if (extension != ".h" && extension != ".cpp") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream content;
            content << in.rdbuf();
            files[fs::relative(entry.path(), root).generic_string()] = content.str();
        }
    }
    return files;
}

TEST(IncludeFence, ProgramCodeIncludesOnlyPublicPlatformHeadersItsFoldersAndStd) {
    const Files files = SourceTree();
    // Without this guard an empty map would give no breaches, and the test would pass having
    // checked nothing.
    ASSERT_GT(files.count("app/program_entry.cpp"), 0u) << "the source tree was not found";
    const auto breaches = FindFenceBreaches(files);
    // Each breach is its own failure, so one run lists all of them.
    for (const std::string& breach : breaches) ADD_FAILURE() << breach;
}

// Each row breaks the rule once; the check must name it.
TEST(IncludeFence, EachKindOfBreachIsCaught) {
    // Three platform headers: one public, one including Qt directly, and one reaching Qt only
    // through another platform header. None of them lies in a program folder, so alone they add no
    // breach.
    const Files platform = {
        {"platform/text/text.h", "#pragma once\n#include <string>\n"},
        {"platform/forms/qt_text.h",
         "#pragma once\n#include <QString>\n#include \"platform/text/text.h\"\n"},
        {"platform/forms/deep.h", "#pragma once\n#include \"platform/forms/qt_text.h\"\n"},
    };
    struct Case {
        const char* name;
        std::string path;
        std::string content;
    };
    // Each case adds one program file with a single include that breaks the rule. Six include
    // library headers by angle brackets, two include non-public platform headers, and one includes
    // a header from a folder outside both platform/ and the program folders.
    const Case cases[] = {
        {"a Qt header in app", "app/a.cpp", "#include <QString>\n"},
        {"SQLite in ledger", "ledger/a.cpp", "#include <sqlite3.h>\n"},
        {"libcurl in lookups", "lookups/a.h", "#include <curl/curl.h>\n"},
        {"libsodium in accounts", "accounts/a.cpp", "#include <sodium.h>\n"},
        {"ICU in web", "web/a.cpp", "#include <unicode/ucnv.h>\n"},
        {"PCRE2 in tools", "tools/a.cpp", "#include <pcre2.h>\n"},
        {"a platform header that includes Qt", "web/b.cpp",
         "#include \"platform/forms/qt_text.h\"\n"},
        {"one that includes Qt further down", "app/b.cpp", "#include \"platform/forms/deep.h\"\n"},
        {"a test support header", "ledger/b.cpp", "#include \"support/runtime_fixture.h\"\n"},
    };
    for (const Case& c : cases) {
        Files files = platform;
        files[c.path] = c.content;
        EXPECT_EQ(FindFenceBreaches(files).size(), 1u) << c.name;
    }
    // A file with a listed standard header, a public platform header and another program folder's
    // header must yield no breach.
    Files clean = platform;
    clean["app/c.cpp"] =
        "#include <vector>\n#include \"platform/text/text.h\"\n#include \"web/x.h\"\n";
    EXPECT_TRUE(FindFenceBreaches(clean).empty());
}

}  // namespace
