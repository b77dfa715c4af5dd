// Moving a service from its SQLite store to PostgreSQL: every row of every
// table that matters (accounts with their verifiers, files and the copies
// kept of the course files a teacher and a student both write, teacher links,
// the library and its audit records, public calendars, crash reports,
// pending password resets and the store's secrets, on which the teachers'
// link credentials depend) copied into an empty PostgreSQL database.
//
// Invariants:
// - the copy is one PostgreSQL transaction: it lands whole or not at all;
// - the SQLite side is read in one read transaction, a consistent snapshot
//   even while a service still writes (what it writes after is not copied);
// - a database that already holds any of these rows is refused untouched;
// - ids are kept, and the id sequences continue after the copied ids;
// - after the commit the rows (and the bytes of the contents) of each table
//   are counted on both sides, and any difference is an error.
#pragma once

#include "server/Store.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tovarin::server {

struct CopiedTable {
  std::string name;
  std::int64_t rows = 0;   // rows in the SQLite store, and so in PostgreSQL
  std::int64_t bytes = 0;  // bytes of its contents, for the tables that hold files
};

// Copies the SQLite store at `sqlitePath` (which must exist) into the
// PostgreSQL database `conninfo` (its schema made when missing), with
// `password` when not empty. Throws StoreError, naming what is wrong.
std::vector<CopiedTable> copySqliteToPostgres(const std::string& sqlitePath,
                                              const std::string& conninfo,
                                              const std::string& password);

}  // namespace tovarin::server
