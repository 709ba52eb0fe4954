#pragma once
// Files of the program folder: lock files, whole-file reads and writes, files replaced whole, INI
// values.
// Paths are program texts joined with "/"; they reach the file system as UTF-8.

#include <memory>

#include "platform/text/text.h"

Text GetProgramFolder();                            // the executable's folder, no trailing "/"
void SetProgramFolderForTests(const Text& folder);  // empty restores the real one

enum class FileAccess { Read, Write, ReadWrite };
enum class FileSharing { Shared, Exclusive };

// A file number above 0, or 0 when the file cannot be opened. Exclusive sharing takes a
// non-blocking exclusive lock that the file number holds until it is closed or the process ends;
// it fails while any other opener, in this process or another, holds the lock. Shared sharing
// takes a shared lock, so it fails while an exclusive opener holds the file. Write and ReadWrite
// create the file when missing; Read fails on a missing file. Numbers are never reused.
// On a failure, failure (when given) says why: another opener holds the lock, the path names
// something that is no file of data (a folder, a pipe, a device: it is never opened, so a pipe
// cannot block), or the file could not be opened at all.
enum class OpenFailure { None, Locked, NotAFile, CannotOpen };
int OpenDiskFile(const Text& path, FileAccess access, FileSharing sharing,
                 OpenFailure* failure = nullptr);
void CloseDiskFile(int fileNumber);
void CloseAllDiskFiles();  // the runtime's end of a program run

bool FileExists(const Text& path);
// Whether path names a file of data (through links): false when missing, and for a folder, a
// pipe or a device.
bool IsRegularFile(const Text& path);
Bytes ReadWholeFile(const Text& path);  // empty when the file cannot be read or is no file
// Replaces the file's content atomically (a new file beside it, renamed over it); a failed write
// leaves the old content. False on failure, and for a path where something other than a file
// stands.
bool WriteWholeFile(const Text& path, const Bytes& content);
// Removes what writes of path that were killed midway left beside it: the new files of
// WriteWholeFile and FileReplacement whose process has ended. A live process's file may be one
// being written now.
void RemoveLeftoverWrites(const Text& path);

// A new file that takes the place of path once it is whole, for a writer that writes it by name.
// Through symbolic links it replaces the file they lead to, and the links stay. The new file has
// the old one's permissions from the start and, where the process may give it, its owner; a group
// it cannot give gets no rights, so the file is never open to more than before. The old file
// stays as it was until Finish; unless finished, the new file is removed when this goes.
class FileReplacement {
public:
    explicit FileReplacement(const Text& path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Makes the new file, once what killed writes of the same file left is removed; false when it
    // cannot be made, and for a path where something other than a file stands.
    bool Begin();
    const Text& NewPath() const;  // empty until Begin succeeds
    // Puts the whole new file in place; false when it cannot take the name.
    bool Finish();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

// Windows-style INI: "[section]" lines and "key=value" lines, CR LF line ends (LF read too);
// blanks around names and values are ignored, and sections and keys match ignoring ASCII case,
// the first match winning. A missing file, section or key gives defaultValue.
Text ReadIniValue(const Text& file, const Text& section, const Text& key,
                  const Text& defaultValue = {});
// Changes only the key's value, or adds the key at the end of its section, or adds the section at
// the end; every other line keeps its bytes. False when the write fails or when a line break, a
// "=" in the key or a "]" in the section would make lines that read back differently.
bool WriteIniValue(const Text& file, const Text& section, const Text& key, const Text& value);
