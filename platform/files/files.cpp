#include "platform/files/files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/text/encoding.h"

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            Close();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    bool IsValid() const { return m_fd >= 0; }
    int Get() const { return m_fd; }
    // False when the kernel reports a failed write-back.
    bool Close() {
        if (m_fd < 0) return true;
        const int result = ::close(std::exchange(m_fd, -1));
        return result == 0;
    }

private:
    int m_fd;
};

// Removes a temporary file unless it was renamed into place.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : m_path(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!m_kept) ::unlink(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }
    void Keep() { m_kept = true; }

private:
    std::string m_path;
    bool m_kept = false;
};

std::string SystemPath(const Text& path) {
    const std::u8string utf8 = TextToUtf8(path);
    return std::string(utf8.begin(), utf8.end());
}

FileDescriptor OpenRetrying(const std::string& path, int flags, mode_t mode = 0666) {
    int fd = -1;
    do {
        fd = ::open(path.c_str(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
}

// Something other than a file of data stands at path: a folder, a pipe, a device.
bool IsNoFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode);
}

// Opens a file of data only. Opening a pipe would wait for its other end for ever, so what is
// no file is not opened at all; and should one be put in its place meanwhile, the non-blocking
// open returns at once (the flag changes nothing for a file). notAFile tells that case apart.
FileDescriptor OpenFileOfData(const std::string& path, int flags, bool& notAFile) {
    notAFile = IsNoFile(path);
    if (notAFile) return FileDescriptor();
    FileDescriptor fd = OpenRetrying(path, flags | O_NONBLOCK);
    struct stat status {};
    if (!fd.IsValid()) return fd;
    if (::fstat(fd.Get(), &status) != 0) return FileDescriptor();
    notAFile = !S_ISREG(status.st_mode);
    return notAFile ? FileDescriptor() : std::move(fd);
}

bool WriteAll(int fd, const Bytes& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// A missing file reads as empty; nullopt means it exists but could not be read, which a
// read-modify-write must not mistake for an empty file.
std::optional<Bytes> ReadFileBytes(const Text& path) {
    bool notAFile = false;
    const FileDescriptor fd = OpenFileOfData(SystemPath(path), O_RDONLY | O_CLOEXEC, notAFile);
    if (notAFile) return std::nullopt;
    if (!fd.IsValid()) return errno == ENOENT ? std::optional<Bytes>(Bytes()) : std::nullopt;
    Bytes content;
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd.Get(), chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) return content;
        content.insert(content.end(), chunk, chunk + got);
    }
}

std::mutex g_folderMutex;
Text g_folderForTests;

std::mutex g_filesMutex;
std::map<int, FileDescriptor> g_openFiles;
int g_lastFileNumber = 0;

// Serialises the read-modify-write of INI files within the process.
std::mutex g_iniMutex;

// --- INI --------------------------------------------------------------------------------------

bool IsIniBlank(char c) { return c == ' ' || c == '\t'; }

struct Span {
    std::size_t begin = 0;
    std::size_t end = 0;
};

Span TrimSpan(const Text& content, Span span) {
    while (span.begin < span.end && IsIniBlank(content[span.begin])) ++span.begin;
    while (span.end > span.begin && IsIniBlank(content[span.end - 1])) --span.end;
    return span;
}

Text TrimIni(const Text& text) {
    const Span span = TrimSpan(text, {0, text.size()});
    return text.substr(span.begin, span.end - span.begin);
}

struct IniLine {
    Span text;         // without its line end
    std::size_t next;  // where the next line begins
    bool hasLineEnd;
};

std::vector<IniLine> SplitLines(const Text& content) {
    std::vector<IniLine> lines;
    std::size_t begin = 0;
    while (begin < content.size()) {
        const std::size_t newline = content.find('\n', begin);
        const bool hasLineEnd = newline != Text::npos;
        std::size_t end = hasLineEnd ? newline : content.size();
        const std::size_t next = hasLineEnd ? newline + 1 : content.size();
        if (hasLineEnd && end > begin && content[end - 1] == '\r') --end;
        lines.push_back({{begin, end}, next, hasLineEnd});
        begin = next;
    }
    return lines;
}

bool SameName(const Text& a, const Text& b) { return CompareText(a, b, true) == 0; }

// The section name of a header line, or nullopt for any other line.
std::optional<Text> SectionOf(const Text& line) {
    if (line.empty() || line.front() != '[') return std::nullopt;
    // "]" may be the trail byte of a character, so search by characters.
    const int close = FindInText(line, "]", 2);
    if (close < 0) return std::nullopt;
    return TrimIni(line.substr(1, static_cast<std::size_t>(close) - 2));
}

// Where a key stands in the first section of its name.
struct IniPlace {
    bool sectionFound = false;
    std::size_t lastLineOfSection = 0;  // the header or its last non-blank line
    std::optional<Span> value;          // the key's value, trimmed, within the content
};

IniPlace Locate(const Text& content, const std::vector<IniLine>& lines, const Text& section,
                const Text& key) {
    IniPlace place;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Span trimmed = TrimSpan(content, lines[i].text);
        const Text line = content.substr(trimmed.begin, trimmed.end - trimmed.begin);
        if (const std::optional<Text> name = SectionOf(line)) {
            if (place.sectionFound) break;
            if (SameName(*name, section)) {
                place.sectionFound = true;
                place.lastLineOfSection = i;
            }
            continue;
        }
        if (!place.sectionFound || line.empty()) continue;
        place.lastLineOfSection = i;
        // "=" is below every trail byte, so a byte search finds only the character.
        const std::size_t equals = line.find('=');
        if (equals == Text::npos || !SameName(TrimIni(line.substr(0, equals)), key)) continue;
        place.value = TrimSpan(content, {trimmed.begin + equals + 1, trimmed.end});
        break;
    }
    return place;
}

bool HasLineBreak(const Text& text) { return text.find_first_of("\r\n") != Text::npos; }

// --- whole-file writes --------------------------------------------------------------------

struct FolderAndName {
    std::string folder;
    std::string name;
};

FolderAndName SplitPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A write's new file is named "<prefix><process id>.<number>", hidden beside its target.
std::string TemporaryPrefix(const std::string& name) { return "." + name.substr(0, 200) + ".tmp"; }

bool AllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The process that wrote a file named "<process id>.<number>" after its prefix, or 0 when the
// name has another form.
pid_t WriterOf(std::string_view rest) {
    const std::size_t dot = rest.find('.');
    if (dot == std::string_view::npos || !AllDigits(rest.substr(0, dot)) ||
        !AllDigits(rest.substr(dot + 1)))
        return 0;
    pid_t writer = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dot, writer);
    return error == std::errc() && end == rest.data() + dot ? writer : 0;
}

bool ProcessHasEnded(pid_t process) { return ::kill(process, 0) != 0 && errno == ESRCH; }

// Makes a new, empty file beside the target, named for this process; invalid when it cannot.
FileDescriptor CreateBeside(const FolderAndName& target, std::optional<TemporaryFile>& temporary) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = target.folder + "/" + TemporaryPrefix(target.name) +
                                std::to_string(::getpid()) + "." + std::to_string(counter++);
        FileDescriptor fd = OpenRetrying(candidate, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC);
        if (fd.IsValid()) {
            temporary.emplace(std::move(candidate));
            return fd;
        }
        if (errno != EEXIST) break;
    }
    return FileDescriptor();
}

// Renames the whole new file over the target; the rename itself survives a power cut only once
// the folder is on disk.
bool PutInPlace(TemporaryFile& temporary, const std::string& target, const std::string& folder) {
    if (::rename(temporary.Path().c_str(), target.c_str()) != 0) return false;
    temporary.Keep();
    const FileDescriptor directory = OpenRetrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory.IsValid()) ::fsync(directory.Get());
    return true;
}

void RemoveLeftovers(const FolderAndName& target) {
    if (target.name.empty()) return;
    const std::string prefix = TemporaryPrefix(target.name);
    std::error_code error;
    for (std::filesystem::directory_iterator entry(target.folder, error), end;
         !error && entry != end; entry.increment(error)) {
        const std::string file = entry->path().filename().string();
        if (!file.starts_with(prefix)) continue;
        const pid_t writer = WriterOf(std::string_view(file).substr(prefix.size()));
        if (writer > 0 && ProcessHasEnded(writer)) ::unlink(entry->path().c_str());
    }
}

// Where a write of path lands: through symbolic links, the file they lead to, which need not
// exist yet; nullopt for links that go round in a loop.
std::optional<std::string> ThroughLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(path, error))) return path;
        const std::filesystem::path to = std::filesystem::read_symlink(path, error);
        if (error) return std::nullopt;
        path = to.is_absolute() ? to.string()
                                : (std::filesystem::path(SplitPath(path).folder) / to).string();
    }
    return std::nullopt;
}

// Gives the new file the old one's owner and group where the process may, and returns the old
// permissions less those of a group it could not give: another group must not gain the rights.
mode_t TakeOwnership(int fd, const struct stat& old) {
    const mode_t mode = old.st_mode & 0777;
    if (::fchown(fd, old.st_uid, old.st_gid) == 0) return mode;
    struct stat now {};
    const bool sameGroup = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0 ||
                           (::fstat(fd, &now) == 0 && now.st_gid == old.st_gid);
    return sameGroup ? mode : mode & ~mode_t{070};
}

}  // namespace

Text GetProgramFolder() {
    {
        std::lock_guard lock(g_folderMutex);
        if (!g_folderForTests.empty()) return g_folderForTests;
    }
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const std::u8string folder = executable.parent_path().u8string();
    Text text = Utf8ToText(folder);
    while (!text.empty() && text.back() == '/') text.pop_back();
    return text;
}

void SetProgramFolderForTests(const Text& folder) {
    Text trimmed = folder;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    std::lock_guard lock(g_folderMutex);
    g_folderForTests = trimmed;
}

int OpenDiskFile(const Text& path, FileAccess access, FileSharing sharing, OpenFailure* failure) {
    OpenFailure ignored = OpenFailure::None;
    OpenFailure& why = failure ? *failure : ignored;
    why = OpenFailure::CannotOpen;
    int flags = O_CLOEXEC;
    switch (access) {
        case FileAccess::Read:
            flags |= O_RDONLY;
            break;
        case FileAccess::Write:
            flags |= O_WRONLY | O_CREAT;
            break;
        case FileAccess::ReadWrite:
            flags |= O_RDWR | O_CREAT;
            break;
    }
    bool notAFile = false;
    FileDescriptor fd = OpenFileOfData(SystemPath(path), flags, notAFile);
    if (notAFile) why = OpenFailure::NotAFile;
    if (!fd.IsValid()) return 0;
    // flock belongs to the open file description, so a second open in this process conflicts
    // too, and O_CLOEXEC keeps a started child from holding the lock after we close.
    const int lock = sharing == FileSharing::Exclusive ? LOCK_EX : LOCK_SH;
    if (::flock(fd.Get(), lock | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) why = OpenFailure::Locked;
        return 0;
    }

    std::lock_guard guard(g_filesMutex);
    if (g_lastFileNumber == INT_MAX) return 0;
    const int number = ++g_lastFileNumber;
    g_openFiles.emplace(number, std::move(fd));
    why = OpenFailure::None;
    return number;
}

void CloseDiskFile(int fileNumber) {
    FileDescriptor closing;
    {
        std::lock_guard guard(g_filesMutex);
        const auto found = g_openFiles.find(fileNumber);
        if (found == g_openFiles.end()) return;
        closing = std::move(found->second);
        g_openFiles.erase(found);
    }
}

void CloseAllDiskFiles() {
    std::map<int, FileDescriptor> closing;
    std::lock_guard guard(g_filesMutex);
    closing.swap(g_openFiles);
}

bool FileExists(const Text& path) {
    struct stat status {};
    return !path.empty() && ::stat(SystemPath(path).c_str(), &status) == 0;
}

bool IsRegularFile(const Text& path) {
    struct stat status {};
    return !path.empty() && ::stat(SystemPath(path).c_str(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

Bytes ReadWholeFile(const Text& path) { return ReadFileBytes(path).value_or(Bytes()); }

bool WriteWholeFile(const Text& path, const Bytes& content) {
    const std::string target = SystemPath(path);
    const auto [folder, name] = SplitPath(target);
    // A pipe or a device put there is not ours to replace.
    if (name.empty() || IsNoFile(target)) return false;

    // The new content goes to a file beside the target and replaces it by rename, so a reader
    // or a crash sees either the old content or the new, never a part.
    std::optional<TemporaryFile> temporary;
    FileDescriptor fd = CreateBeside({folder, name}, temporary);
    if (!fd.IsValid()) return false;

    struct stat status {};
    if (::stat(target.c_str(), &status) == 0) ::fchmod(fd.Get(), status.st_mode & 07777);
    if (!WriteAll(fd.Get(), content) || ::fsync(fd.Get()) != 0 || !fd.Close()) return false;
    return PutInPlace(*temporary, target, folder);
}

void RemoveLeftoverWrites(const Text& path) { RemoveLeftovers(SplitPath(SystemPath(path))); }

struct FileReplacement::Parts {
    std::string path;  // as given, on the system
    std::string target;
    std::string folder;
    std::optional<TemporaryFile> temporary;
    FileDescriptor fd;
    std::optional<mode_t> mode;  // the old file's, for the new one
    Text newPath;
};

FileReplacement::FileReplacement(const Text& path) : m_parts(std::make_unique<Parts>()) {
    m_parts->path = SystemPath(path);
}

FileReplacement::~FileReplacement() = default;

const Text& FileReplacement::NewPath() const { return m_parts->newPath; }

bool FileReplacement::Begin() {
    Parts& p = *m_parts;
    const std::optional<std::string> target = ThroughLinks(p.path);
    if (!target || IsNoFile(*target)) return false;
    const FolderAndName place = SplitPath(*target);
    if (place.name.empty()) return false;
    RemoveLeftovers(place);
    p.fd = CreateBeside(place, p.temporary);
    if (!p.fd.IsValid()) return false;

    // Set while the new file is still empty, so that none of what is written is ever open to
    // more than the old file was. The writer, opening it by name, needs the owner's write.
    struct stat old {};
    if (::stat(target->c_str(), &old) == 0) {
        p.mode = TakeOwnership(p.fd.Get(), old);
        if (::fchmod(p.fd.Get(), *p.mode | S_IWUSR) != 0) return false;
    }
    p.target = *target;
    p.folder = place.folder;
    const std::string& made = p.temporary->Path();
    p.newPath = Utf8ToText(std::u8string(made.begin(), made.end()));
    return true;
}

bool FileReplacement::Finish() {
    Parts& p = *m_parts;
    if (!p.temporary) return false;
    if ((p.mode && ::fchmod(p.fd.Get(), *p.mode) != 0) || ::fsync(p.fd.Get()) != 0 || !p.fd.Close())
        return false;
    return PutInPlace(*p.temporary, p.target, p.folder);
}

Text ReadIniValue(const Text& file, const Text& section, const Text& key,
                  const Text& defaultValue) {
    const Text wantedSection = TrimIni(section);
    const Text wantedKey = TrimIni(key);
    const Bytes bytes = ReadWholeFile(file);
    const Text content(bytes.begin(), bytes.end());
    const IniPlace place = Locate(content, SplitLines(content), wantedSection, wantedKey);
    if (!place.value) return defaultValue;
    Text value = content.substr(place.value->begin, place.value->end - place.value->begin);
    // A text holds no zero byte.
    value.erase(std::min(value.find('\0'), value.size()));
    return value;
}

bool WriteIniValue(const Text& file, const Text& section, const Text& key, const Text& value) {
    const Text wantedSection = TrimIni(section);
    const Text wantedKey = TrimIni(key);
    // A line break or a misplaced "=" or "]" would write lines that read back as other keys.
    if (wantedSection.empty() || wantedKey.empty() || HasLineBreak(wantedSection) ||
        HasLineBreak(wantedKey) || HasLineBreak(value) || wantedKey.find('=') != Text::npos ||
        wantedKey.front() == '[' || FindInText(wantedSection, "]") > 0)
        return false;

    std::lock_guard guard(g_iniMutex);
    const std::optional<Bytes> bytes = ReadFileBytes(file);
    if (!bytes) return false;
    Text content(bytes->begin(), bytes->end());
    const std::vector<IniLine> lines = SplitLines(content);
    const IniPlace place = Locate(content, lines, wantedSection, wantedKey);
    const Text keyLine = wantedKey + "=" + value + "\r\n";
    if (place.value) {
        content.replace(place.value->begin, place.value->end - place.value->begin, value);
    } else if (place.sectionFound) {
        const IniLine& last = lines[place.lastLineOfSection];
        content.insert(last.next, last.hasLineEnd ? keyLine : "\r\n" + keyLine);
    } else {
        if (!content.empty() && content.back() != '\n') content += "\r\n";
        content += "[" + wantedSection + "]\r\n" + keyLine;
    }
    return WriteWholeFile(file, Bytes(content.begin(), content.end()));
}
