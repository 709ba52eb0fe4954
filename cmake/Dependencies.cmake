# Every library the build needs. The set-up script configures a probe project that includes
# this same file, so a package that is missing is found before the build starts.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets UiTools PrintSupport Test)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(SQLite3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(Curl REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(Sodium REQUIRED IMPORTED_TARGET libsodium)
find_package(GTest REQUIRED)
