#pragma once

#include <span>

namespace orvel {

// The library's schema, as the statements that take a file from one version to
// the next. Version n is reached by running migration n-1 (counting from 0) in
// one transaction that also sets `PRAGMA user_version` to n. A migration, once
// released, never changes: new needs are a new migration.
struct LibraryMigration {
    int version; // the version the file has after it
    std::span<const char *const> statements;
};

[[nodiscard]] std::span<const LibraryMigration> libraryMigrations();
[[nodiscard]] int currentLibraryVersion();

} // namespace orvel
