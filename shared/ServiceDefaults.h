// Built-in defaults shared by the application and its web service: the access
// key that ends every request body and the service's default local address.
#pragma once

#include <string_view>

namespace tovarin::shared {

// The protocol tag that ends every request body ("&key=" + this). It is compiled
// into every client and therefore public: it turns away stray traffic only and
// authorises nothing. The service takes it as a setting with this default.
inline constexpr std::string_view kServiceAccessKey = "gNSWPH8prVqsUeQCtDR3zzX6hqo35uwZqxZOOHjkJQQrkaPehMvbfr";

// Where the service listens by default, and the address the application uses
// unless its settings name another one.
inline constexpr std::string_view kServiceDefaultHost = "127.0.0.1";
inline constexpr int kServiceDefaultPort = 8471;
inline constexpr std::string_view kServiceDefaultAddress = "http://127.0.0.1:8471";

}  // namespace tovarin::shared
