// make_data_files FOLDER: makes the data files that FOLDER lacks; never overwrites one.
#include <cstdio>

#include "platform/text/encoding.h"
#include "tools/data_files.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_data_files FOLDER\n");
        return 2;
    }
    const Text folder = Utf8BytesToText(argv[1]);
    bool ok = MakeLedgerFile(folder);
    ok = MakePasswordFile(folder) && ok;
    return ok ? 0 : 1;
}
