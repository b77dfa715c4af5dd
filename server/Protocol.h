// The wire rules of the service's fixed protocol: raw form bodies, the four
// escaping tokens, account and file addresses, and the name rules they obey.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovarin::server {

// A request body split on "&", then each part on its first "=". Values are the
// raw bytes: no percent-decoding and no "+" to space.
class FormBody {
 public:
  explicit FormBody(std::string_view body) : FormBody(body, SIZE_MAX, {}) {}
  // Splits at most maxFields fields: past that, tooManyFields() is true and
  // no field is kept. The value of a field named tailField (when not empty)
  // is taken whole up to the last "&key=", "&" and all: one field is sent
  // unescaped and may hold them.
  FormBody(std::string_view body, std::size_t maxFields, std::string_view tailField);

  bool tooManyFields() const { return tooMany_; }

  // The value of the first field with this name, if present.
  std::optional<std::string_view> get(std::string_view name) const;
  const std::vector<std::pair<std::string_view, std::string_view>>& fields() const {
    return fields_;
  }
  // The whole body as received (for the one field sent unescaped).
  std::string_view raw() const { return raw_; }

 private:
  std::string_view raw_;
  std::vector<std::pair<std::string_view, std::string_view>> fields_;
  bool tooMany_ = false;
};

// Whether the body's last field is "key" with exactly this value, found
// without splitting the body (a hostile body may hold millions of fields).
bool endsWithKey(std::string_view body, std::string_view key);

// The four escaping tokens, applied in the order "&", "=", "+", "%".
std::string escapeText(std::string_view text);
// Tokens never overlap (each starts with the only "Q" it holds) and a decoded
// character never forms a token, so one left-to-right pass gives what
// replacing each token in turn would. The result is written into one buffer
// of its exact size: a body's text costs its decoded size once.
std::string unescapeText(std::string_view text);
// The size unescapeText would return, counted without allocating: sizes are
// checked before any copy is made.
std::size_t unescapedSize(std::string_view text);

// Account names are compared in lower case (ASCII letters only).
std::string canonicalName(std::string_view name);

// "name(password)": name before the first "(", password between that "(" and
// the last ")", which must end the text.
struct AccountAddress {
  std::string name;  // canonical (lower case)
  std::string password;
};
std::optional<AccountAddress> parseAccountAddress(std::string_view text);

// "name(password)/file": the file is the text after the last "/", or, when
// what stands before that is no account address, after the last ")/" (a
// name holding "/", which fileNameProblem refuses by name).
struct FileAddress {
  AccountAddress account;
  std::string file;
};
std::optional<FileAddress> parseFileAddress(std::string_view text);

// E-mail form: none of & = + %, an "@", a "." after the first "@", and only
// letters, digits, "@", ".", "_", "-" (plus one "#" when allowHash).
bool isValidEmail(std::string_view text, bool allowHash);

// A teacher-created student without e-mail: teacher's e-mail + "#" + letters and digits.
bool isStudentUsername(std::string_view text);

// Why a password is refused at registration, or empty when it is acceptable.
std::string passwordProblem(std::string_view password);

// Why a file name may not be stored or served, or empty when it is acceptable:
// bare names of [A-Za-z0-9@._#-], no leading ".", no "..", an accepted
// extension, never "delete.info".
std::string fileNameProblem(std::string_view name);

// Whether the name ends with one of the kinds the client fetches.
bool hasAcceptedExtension(std::string_view name);

// Replaces every "(...)" credential part of a request path with "(***)" so that
// logs never hold a password.
std::string maskCredentials(std::string_view path);

// The HTTP side's texts, apart from the protocol's own fields: request paths
// and the password-reset page's form.

// The "%XX" escapes decoded (an invalid one is kept as it is); with
// plusIsSpace, "+" becomes a space as in an HTML form.
std::string percentDecode(std::string_view text, bool plusIsSpace);

// The first value of `name` in an "a=b&c=d" form (the query or the body of
// the reset page), names and values percent-decoded; empty when absent.
std::string formValue(std::string_view form, std::string_view name);

// The file a catalogue path asks for: "/php/" then any further "/", then
// "calendars/" (the client asks for "/php//calendars/"); none for other paths.
std::optional<std::string_view> cataloguePath(std::string_view path);

}  // namespace tovarin::server
