#pragma once
// Folders and files only this user may read, for the saves and the logs.
//
// Progress and logs are nobody else's business on a shared machine, and a symbolic link planted
// where a log goes must not make the game write into some other file. Used by the debug log, the
// analytics event log, the progress store and start-up. Nothing here throws.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace sl::files {

/// Creates `folder` and its missing parents with mode 0700 (less what the umask takes away).
/// Folders that already exist keep their mode. False with `error` when it cannot be made.
bool CreatePrivateFolders(const std::filesystem::path& folder, std::string& error);

/// Creates an empty file with mode 0600 when nothing at all is at `file` (not even a dangling
/// link); leaves whatever is there untouched. For files that another library opens afterwards.
void CreatePrivateFileIfMissing(const std::filesystem::path& file);

/// Opens `file` for appending, creating it with mode 0600. Refuses a symbolic link and anything
/// that is not a regular file. Returns the descriptor (close-on-exec), or -1 with `error` set.
int OpenPrivateAppend(const std::filesystem::path& file, std::string& error);

/// Keeps an append-only log within `maxBytes`: when `fd` (open on `file`) already holds bytes and
/// `incoming` more would pass the bound, the file becomes "<file>.1" (replacing the older copy)
/// and a fresh file is opened. Returns the descriptor to write to (`fd` itself when nothing
/// moved), or -1 with `error` set after closing `fd`.
int RotateIfFull(int fd, const std::filesystem::path& file, std::size_t incoming, std::uintmax_t maxBytes,
                 std::string& error);

/// Writes all of `size` bytes; false (errno set) when the system refuses part of them.
bool WriteAll(int fd, const char* data, std::size_t size);

}  // namespace sl::files
