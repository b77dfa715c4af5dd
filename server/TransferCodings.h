// The transfer codings a request's head names (its Transfer-Encoding lines,
// joined with ","), judged as RFC 9112 asks of a server that implements only
// "chunked": a request whose body length cannot be told (the last coding is
// not "chunked", "chunked" applied twice, a list that is no list of codings,
// any coding in an HTTP/1.0 request) is refused 400 and its connection
// closed; a body in "chunked" under a coding the service does not implement
// (gzip, or any unknown name) is refused 501. Left to the HTTP parser, such a
// body was read as no body at all, or as its coded bytes, and what followed
// it as the next request.
#pragma once

#include <string_view>

namespace tovarin::server {

enum class TransferCodings {
  None,            // no Transfer-Encoding: the length is Content-Length's
  Chunked,         // "chunked" alone, which the parser decodes
  Malformed,       // 400: the body's length cannot be told
  NotImplemented,  // 501: a coding the service does not decode
};

// `codings` is every Transfer-Encoding line of the head, joined with ",";
// `present` whether the head had any (an empty line is one).
TransferCodings judgeTransferCodings(bool present, std::string_view codings, bool http10);

}  // namespace tovarin::server
