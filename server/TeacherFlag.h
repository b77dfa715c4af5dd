// The teacher flag as the application reads it from an account's
// "account.info": element 2 of its "main" list (the proof) holds the account
// name (element 3) escaped for the cipher and enciphered for a teacher's
// account, and anything else for a student's. Before comparing, the
// application undoes the protocol's escapes of both, takes a text only up to
// its first NUL and any other value as its printed form, and undoes the
// cipher's escapes of the deciphered proof.
//
// The service's own flag decides, so every copy of the file the service
// hands out says what the flag says, whatever the uploaded copy said:
// - a copy is handed out as stored only when its proof is exactly the one
//   the service writes for the flag (an application's own copy always is);
// - otherwise element 2 is rewritten to that proof, every other member and
//   their order kept: for a student "" (nothing deciphers to a name that is
//   not empty) or, when the name reads as an empty text or is no text, the
//   enciphered word "student" (no name and no printed value reads so); for a
//   teacher the name escaped and enciphered as the application does it;
// - a text the application may read as an object but the service cannot
//   (not JSON to the service, or nested too deep) is withheld: handed out,
//   it could say anything.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tovarin::server {

struct AccountFileCopy {
  enum class Kind { AsStored, Rewritten, Withheld };
  Kind kind = Kind::AsStored;
  std::string text;  // the copy, when Rewritten
};

// What to hand out of a stored account file for the flag.
AccountFileCopy accountFileCopy(std::string_view content, bool teacher);

// The text of accountFileCopy when it is Rewritten; none otherwise.
std::optional<std::string> accountFileWithFlag(std::string_view content, bool teacher);

// Whether an account file proves a teacher's account to the application;
// none when the text is no account file, or its proof or name is no text
// (the application then compares printed values the service does not make).
std::optional<bool> accountFileSaysTeacher(std::string_view content);

// The account name (element 3) as the application reads it; none when the
// text is no account file or the name is no text.
std::optional<std::string> accountFileName(std::string_view content);

}  // namespace tovarin::server
