// Files of the data directory: readable by their owner only, and replaced whole or not at all.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#include "quv-core/expected/expected.hpp"

namespace quv::files {

// Creates `directory` and each missing folder above it, owner-only (0700). Folders that exist stay as they are.
std::error_code create_private_directories(const std::filesystem::path& directory);

// Creates `path` empty and owner-only (0600) when it is missing; an existing file keeps its content and loses any
// access of its group and others where the file system keeps modes (a file left by an earlier build with 0644
// becomes 0600).
std::error_code create_private_file(const std::filesystem::path& path);

// Takes the access of group and others away from `path` when it exists and is not a link (a missing one is no
// error). For a folder made by an earlier build, and for files another program (SQLite) creates with the mode of
// one that was not owner-only.
std::error_code make_private(const std::filesystem::path& path);

// A database's folder, its file, and its write-ahead log and shared-memory index as they stand: the folder and
// file created owner-only when missing, everything there made owner-only where the file system keeps modes. A log
// and an index made later take the file's mode.
std::error_code prepare_private_database(const std::filesystem::path& folder, std::string_view file_name);

// Makes `bytes` the content of `path`, owner-only: written under a temporary name of its own beside it (so two
// writers never share one), flushed, renamed over `path`, and the folder flushed after, so that neither a crash nor
// a power loss leaves part of a file or brings the old one back.
std::error_code replace_file(const std::filesystem::path& path, std::string_view bytes);

// Renames `path` to "<path><suffix>", or "<path><suffix>.2", ".3", ... when that name is taken: an earlier copy is
// never replaced. Answers the name it now has.
Expected<std::filesystem::path, std::error_code> move_aside(const std::filesystem::path& path,
                                                            std::string_view suffix);

}  // namespace quv::files
