// Files of the program folder: lock files, whole-file writes and INI values, in a folder with a
// Chinese name so that every path must reach the system as UTF-8.
#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "platform/files/files.h"
#include "platform/text/encoding.h"

namespace fs = std::filesystem;

namespace {

// Byte-for-byte copies between Text and Bytes, with no change of encoding.
Text FromBytes(const Bytes& bytes) { return Text(bytes.begin(), bytes.end()); }
Bytes ToBytes(const Text& text) { return Bytes(text.begin(), text.end()); }

// Each test works in a fresh temporary folder holding a subfolder with a Chinese name. TearDown
// closes every disk file before deleting the tree, so no lock or descriptor outlives the test.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the XXXXXX in place, so the template must be a writable array.
        char root[] = "/tmp/ledger-files-XXXXXX";
        ASSERT_NE(::mkdtemp(root), nullptr);
        m_root = root;
        // The temporary path is read as UTF-8 into a Text and joined with a Text name. Every path
        // the code under test receives must therefore be converted back to UTF-8 to be found on
        // disk.
        m_folder = Utf8ToText(std::u8string(reinterpret_cast<const char8_t*>(root))) + "/账本";
        ASSERT_TRUE(fs::create_directory(OnDisk(m_folder)));
    }

    void TearDown() override {
        CloseAllDiskFiles();
        fs::remove_all(m_root);
    }

    // Converts a Text path to its UTF-8 bytes for std::filesystem, so the test checks the names
    // really on disk.
    static fs::path OnDisk(const Text& path) { return fs::path(TextToUtf8(path)); }

    Text Path(const Text& name) const { return m_folder + "/" + name; }

    // Whether another process can take the lock that OpenDiskFile takes.
    static bool OtherProcessCanLock(const Text& path) {
        const std::string utf8 = OnDisk(path).string();
        // The child opens its own description of the file, so its non-blocking flock conflicts
        // with any lock the parent holds. _exit skips the forked copy's atexit handlers, and exit
        // status 0 means the lock was free.
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(utf8.c_str(), O_RDONLY | O_CLOEXEC);
            ::_exit(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that died from a signal counts as not able to lock.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    // A child that another thread of this process forks holds every descriptor for the moment
    // between its fork and its exec; only a lock that stays held past that counts. The bound
    // only keeps a lock that is never let go from hanging the test.
    static bool OtherProcessCanLockSoon(const Text& path) {
        // At most 3000 tries 20 ms apart, about a minute.
        for (int attempt = 0; attempt < 3000; ++attempt) {
            if (OtherProcessCanLock(path)) return true;
            ::usleep(20000);
        }
        return false;
    }

    // Counts entries in the Chinese-named folder; tests expect 1 to show that no temporary file
    // was left beside the one written.
    std::size_t EntriesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(OnDisk(m_folder)), fs::directory_iterator()));
    }

    fs::path m_root;
    Text m_folder;
};

// GetProgramFolder has no trailing slash and holds the running executable. A test override loses
// its trailing slash, and an empty override restores the real folder.
TEST_F(FilesTest, ProgramFolder) {
    const Text real = GetProgramFolder();
    ASSERT_FALSE(real.empty());
    EXPECT_NE(real.back(), '/');
    // program_invocation_short_name is the glibc name of the executable without its folder.
    EXPECT_TRUE(FileExists(real + "/" + program_invocation_short_name))
        << "the folder of the running executable";

    SetProgramFolderForTests(m_folder + "/");
    EXPECT_EQ(GetProgramFolder(), m_folder);
    SetProgramFolderForTests({});
    EXPECT_EQ(GetProgramFolder(), real);
}

// Exclusive opens return positive file numbers and 0 on failure. A second exclusive or shared
// opener in the same process is refused, and another process cannot lock. Closing frees the lock,
// and a new open gets a larger number than before. CloseAllDiskFiles frees it too, and closing an
// already closed number does nothing.
TEST_F(FilesTest, ExclusiveOpenHoldsTheLock) {
    const Text lock = Path("启动.ini");
    const int first = OpenDiskFile(lock, FileAccess::ReadWrite, FileSharing::Exclusive);
    ASSERT_GT(first, 0);
    EXPECT_TRUE(fs::exists(OnDisk(lock))) << "created under its UTF-8 name";

    EXPECT_EQ(OpenDiskFile(lock, FileAccess::ReadWrite, FileSharing::Exclusive), 0)
        << "a second opener in the same process";
    EXPECT_EQ(OpenDiskFile(lock, FileAccess::Read, FileSharing::Shared), 0)
        << "a shared opener while the lock is held";
    EXPECT_FALSE(OtherProcessCanLock(lock));

    CloseDiskFile(first);
    EXPECT_TRUE(OtherProcessCanLock(lock));
    const int second = OpenDiskFile(lock, FileAccess::ReadWrite, FileSharing::Exclusive);
    EXPECT_GT(second, first) << "file numbers are not reused";

    CloseAllDiskFiles();
    EXPECT_TRUE(OtherProcessCanLock(lock));
    CloseDiskFile(second);  // already closed: nothing happens
}

// Two shared openers, one read-write and one read-only, coexist and keep an exclusive opener out.
TEST_F(FilesTest, SharedOpenersKeepOutAnExclusiveOne) {
    const Text file = Path("shared.ini");
    const int a = OpenDiskFile(file, FileAccess::ReadWrite, FileSharing::Shared);
    const int b = OpenDiskFile(file, FileAccess::Read, FileSharing::Shared);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_EQ(OpenDiskFile(file, FileAccess::ReadWrite, FileSharing::Exclusive), 0);
}

// Had the spawned sleep inherited the descriptor, the lock would stay held after CloseDiskFile for
// as long as the child runs.
TEST_F(FilesTest, StartedChildDoesNotInheritTheLock) {
    const Text lock = Path("Edition.ini");
    const int number = OpenDiskFile(lock, FileAccess::ReadWrite, FileSharing::Exclusive);
    ASSERT_GT(number, 0);
    char sleepProgram[] = "/bin/sleep";
    char seconds[] = "30";
    char* argv[] = {sleepProgram, seconds, nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, sleepProgram, nullptr, nullptr, argv, environ), 0);

    CloseDiskFile(number);
    EXPECT_TRUE(OtherProcessCanLockSoon(lock)) << "the lock outlived its file number in a child";
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// Each failure returns 0: a missing file opened for reading (nothing is created), a folder, and a
// file in a missing folder. A write open of a new file in an existing folder creates it.
TEST_F(FilesTest, OpenFailures) {
    EXPECT_EQ(OpenDiskFile(Path("missing.ini"), FileAccess::Read, FileSharing::Shared), 0);
    EXPECT_FALSE(FileExists(Path("missing.ini"))) << "a read open creates nothing";
    EXPECT_EQ(OpenDiskFile(m_folder, FileAccess::Read, FileSharing::Exclusive), 0) << "a folder";
    EXPECT_EQ(OpenDiskFile(Path("no/such.ini"), FileAccess::Write, FileSharing::Exclusive), 0);
    EXPECT_GT(OpenDiskFile(Path("new.ini"), FileAccess::Write, FileSharing::Shared), 0);
    EXPECT_TRUE(FileExists(Path("new.ini")));
}

// A missing file reads as empty. Rewrites leave no tail of longer old content and keep the file's
// permissions, here owner read and write only. An empty write leaves an existing empty file, and
// one folder entry at the end shows that no temporary file remains.
TEST_F(FilesTest, WholeFileWrites) {
    const Text file = Path("记录.ini");
    EXPECT_FALSE(FileExists(file));
    EXPECT_TRUE(ReadWholeFile(file).empty());

    ASSERT_TRUE(WriteWholeFile(file, ToBytes("2012-03-05 10:11:12")));
    EXPECT_TRUE(fs::exists(OnDisk(file)));
    EXPECT_EQ(FromBytes(ReadWholeFile(file)), "2012-03-05 10:11:12");

    fs::permissions(OnDisk(file), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WriteWholeFile(file, ToBytes("short")));
    EXPECT_EQ(FromBytes(ReadWholeFile(file)), "short") << "no tail of the longer old content";
    EXPECT_EQ(fs::status(OnDisk(file)).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(WriteWholeFile(file, {}));
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(ReadWholeFile(file).empty());
    EXPECT_EQ(EntriesInFolder(), 1u) << "no temporary file left";
}

// The old content must survive a write that fails part-way, with no temporary file left beside it.
TEST_F(FilesTest, FailedWriteKeepsTheOldContent) {
    const Text file = Path("recording.ini");
    ASSERT_TRUE(WriteWholeFile(file, ToBytes("old")));

    // The file-size limit makes the write itself fail part-way.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Lowering RLIMIT_FSIZE to 4096 bytes makes the 100000-byte write fail. SIGXFSZ is ignored so
    // the process gets an error instead of being killed.
    const auto savedSignal = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The limit and signal handling are put back straight after this write, before any expectation
    // can end the test.
    const bool written = WriteWholeFile(file, Bytes(100000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, savedSignal);

    EXPECT_FALSE(written);
    EXPECT_EQ(FromBytes(ReadWholeFile(file)), "old");
    EXPECT_EQ(EntriesInFolder(), 1u) << "no temporary file left";
}

// A missing folder, an existing folder and a path ending in '/' are all refused. The folder
// survives, and nothing is left behind.
TEST_F(FilesTest, WriteFailures) {
    EXPECT_FALSE(WriteWholeFile(Path("no/such.ini"), ToBytes("x"))) << "a missing folder";
    ASSERT_TRUE(fs::create_directory(OnDisk(Path("folder"))));
    EXPECT_FALSE(WriteWholeFile(Path("folder"), ToBytes("x"))) << "a folder is not replaced";
    EXPECT_TRUE(fs::is_directory(OnDisk(Path("folder"))));
    EXPECT_FALSE(WriteWholeFile(m_folder + "/", ToBytes("x")));
    EXPECT_EQ(EntriesInFolder(), 1u) << "no temporary file left";
}

// fault names the case; before is the content to start from, and after is the exact bytes expected
// once the value is written.
struct IniWriteCase {
    const char* fault;
    std::optional<Text> before;  // nullopt: no file
    Text section, key, value;
    Text after;
};

TEST_F(FilesTest, IniWrites) {
    // The cases show that a matched key keeps its surrounding blanks and every other line. Section
    // and key names match in any case, and only the first match is changed. A new key goes after
    // its section's last key and before a blank line. A missing final line end is added as CRLF, a
    // new section goes at the end, and a replaced line in an LF file keeps LF.
    const IniWriteCase cases[] = {
        {"fresh file", std::nullopt, "1", "Number of times", "1", "[1]\r\nNumber of times=1\r\n"},
        {"existing key", "[1]\r\nNumber of times=1\r\n", "1", "Number of times", "2",
         "[1]\r\nNumber of times=2\r\n"},
        {"other lines untouched", "; note\r\n[a]\r\nx = 1 \r\ny=2\r\n[1]\r\nNumber of times=5\r\n",
         "a", "x", "9", "; note\r\n[a]\r\nx = 9 \r\ny=2\r\n[1]\r\nNumber of times=5\r\n"},
        {"names ignore case", "[Main]\r\nCOUNT=1\r\n", "main", "count", "2",
         "[Main]\r\nCOUNT=2\r\n"},
        {"key appended to its section", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", "a", "z", "3",
         "[a]\r\nx=1\r\nz=3\r\n\r\n[b]\r\ny=2\r\n"},
        {"key appended after a last line without line end", "[a]\r\nx=1", "a", "z", "3",
         "[a]\r\nx=1\r\nz=3\r\n"},
        {"key appended to a bare header", "[a]\r\n[b]\r\n", "a", "x", "1", "[a]\r\nx=1\r\n[b]\r\n"},
        {"new section after a last line without line end", "[a]\r\nx=1", "b", "y", "2",
         "[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
        {"new section after a line end", "[a]\r\nx=1\r\n", "b", "y", "2",
         "[a]\r\nx=1\r\n[b]\r\ny=2\r\n"},
        {"same key in another section untouched", "[b]\r\nx=1\r\n", "a", "x", "2",
         "[b]\r\nx=1\r\n[a]\r\nx=2\r\n"},
        {"a longer key is another key", "[a]\r\nxy=1\r\n", "a", "x", "2", "[a]\r\nxy=1\r\nx=2\r\n"},
        {"first match wins", "[a]\r\nx=1\r\nx=2\r\n[A]\r\nx=3\r\n", "a", "x", "7",
         "[a]\r\nx=7\r\nx=2\r\n[A]\r\nx=3\r\n"},
        {"line feeds kept", "[a]\nx=1\n", "a", "x", "9", "[a]\nx=9\n"},
        {"empty value replaced", "[a]\r\nx=\r\n", "a", "x", "1", "[a]\r\nx=1\r\n"},
        {"empty file", "", "1", "k", "v", "[1]\r\nk=v\r\n"},
        {"chinese names", "[设置]\r\n次数=1\r\n", "设置", "次数", "二", "[设置]\r\n次数=二\r\n"},
    };
    // The file is removed each round, so a missing before means no file at all; each write is also
    // read back through ReadIniValue.
    for (const IniWriteCase& c : cases) {
        const Text file = Path("Record.ini");
        fs::remove(OnDisk(file));
        if (c.before) {
            ASSERT_TRUE(WriteWholeFile(file, ToBytes(*c.before)));
        }
        EXPECT_TRUE(WriteIniValue(file, c.section, c.key, c.value)) << c.fault;
        EXPECT_EQ(FromBytes(ReadWholeFile(file)), c.after) << c.fault;
        EXPECT_EQ(ReadIniValue(file, c.section, c.key), c.value) << c.fault;
    }
}

// Writes that would add a line or a section are refused: a value with a line break, a key with
// '=', a section with ']', an empty section or a blank key. The file is left byte for byte as
// before.
TEST_F(FilesTest, IniWritesThatWouldBreakTheFileAreRefused) {
    const Text file = Path("Record.ini");
    const Text before = "[1]\r\nNumber of times=1\r\n";
    ASSERT_TRUE(WriteWholeFile(file, ToBytes(before)));
    EXPECT_FALSE(WriteIniValue(file, "1", "Number of times", "2\r\n[x]\r\ny=1"));
    EXPECT_FALSE(WriteIniValue(file, "1", "a=b", "1"));
    EXPECT_FALSE(WriteIniValue(file, "1]", "a", "1"));
    EXPECT_FALSE(WriteIniValue(file, "", "a", "1"));
    EXPECT_FALSE(WriteIniValue(file, "1", " ", "1"));
    EXPECT_EQ(FromBytes(ReadWholeFile(file)), before);

    // A missing folder and a path that is a folder fail as well.
    EXPECT_FALSE(WriteIniValue(Path("no/Record.ini"), "1", "a", "1")) << "a missing folder";
    ASSERT_TRUE(fs::create_directory(OnDisk(Path("dir.ini"))));
    EXPECT_FALSE(WriteIniValue(Path("dir.ini"), "1", "a", "1")) << "an unreadable file";
}

// content nullopt means no file; defaultValue is what ReadIniValue returns when the section or key
// is not found.
struct IniReadCase {
    const char* fault;
    std::optional<Text> content;
    Text section, key, defaultValue;
    Text expected;
};

TEST_F(FilesTest, IniReads) {
    const Text kRecord = "[1]\r\nNumber of times=3\r\n";
    // The cases show that blanks around names and values are trimmed. Only the first section with
    // a matching name is searched, and its first matching key wins. Keys before any section belong
    // to none. An empty value is returned rather than the default, and the value keeps any later
    // '='.
    const IniReadCase cases[] = {
        {"missing file", std::nullopt, "1", "Number of times", "", ""},
        {"missing file with default", std::nullopt, "1", "Number of times", "0", "0"},
        {"missing section", kRecord, "2", "Number of times", "", ""},
        {"missing section with default", kRecord, "2", "Number of times", "d", "d"},
        {"missing key", kRecord, "1", "Count", "", ""},
        {"missing key with default", kRecord, "1", "Count", "d", "d"},
        {"present key", kRecord, "1", "Number of times", "d", "3"},
        {"blanks trimmed", "[ 1 ]\r\n  Number of times =  3  \r\n", "1", "Number of times", "",
         "3"},
        {"line feeds", "[1]\nNumber of times=4\n", "1", "Number of times", "", "4"},
        {"no final line end", "[1]\r\nNumber of times=5", "1", "Number of times", "", "5"},
        {"names ignore case", "[MAIN]\r\nKey=v\r\n", "main", "KEY", "", "v"},
        {"first key wins", "[a]\r\nx=1\r\nx=2\r\n", "a", "x", "", "1"},
        {"first section wins", "[a]\r\ny=1\r\n[a]\r\nx=2\r\n", "a", "x", "d", "d"},
        {"key of another section", "[b]\r\nx=1\r\n[a]\r\n", "a", "x", "d", "d"},
        {"key before any section", "x=1\r\n[a]\r\n", "a", "x", "d", "d"},
        {"empty value is a value", "[a]\r\nx=\r\n", "a", "x", "d", ""},
        {"value keeps its equals signs", "[a]\r\nx=b=c\r\n", "a", "x", "", "b=c"},
        {"bracket trail byte in a section name", "[揮]\r\nk=v\r\n", "揮", "k", "", "v"},
        {"chinese value", "[1]\r\n名称=中文\r\n", "1", "名称", "", "中文"},
    };
    // Each round starts without the file, so an empty content tests the missing-file path.
    for (const IniReadCase& c : cases) {
        const Text file = Path("Record.ini");
        fs::remove(OnDisk(file));
        if (c.content) {
            ASSERT_TRUE(WriteWholeFile(file, ToBytes(*c.content)));
        }
        EXPECT_EQ(ReadIniValue(file, c.section, c.key, c.defaultValue), c.expected) << c.fault;
    }
}

}  // namespace
