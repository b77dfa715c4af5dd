// Operator commands run against the store while the service may be running:
// `admin make-teacher NAME` and `admin make-student NAME` (here), `admin
// restore-course ID` (the store's) and `admin copy-to-postgresql` (StoreCopy).
#pragma once

#include "server/Store.h"

#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>

namespace tovarin::server {

struct AdminError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Sets the service's own teacher flag and stores a new "account.info" whose
// element 2 of "main" is the account name enciphered and escaped, with a stamp
// newer than the stored copy so the application takes it at its next sync.
// Returns the new stamp. Needs an "account.info" uploaded by the application.
std::int64_t makeTeacher(Store& store, const std::string& name, std::time_t now);

// Clears the service's teacher flag; a stored "account.info" is stored again
// with element 2 empty and a newer stamp (returned; 0 when there is none).
// The service hands out every copy of the file as the flag says, so the
// application takes the demotion at its next sign-in.
std::int64_t makeStudent(Store& store, const std::string& name, std::time_t now);

}  // namespace tovarin::server
