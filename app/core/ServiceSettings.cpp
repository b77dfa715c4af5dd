#include "app/core/ServiceSettings.h"

#include "app/core/ServiceDefaults.h"
#include "runtime/platform/services/UserDefaults.h"

namespace tovarin::core {

std::string ServiceAddress() {
    std::string address = UserDefaults_Get("service_address");
    if (address.empty()) address = std::string(kServiceDefaultAddress);
    // Paths are appended with their own leading "/".
    while (!address.empty() && address.back() == '/') address.pop_back();
    return address;
}

std::string ServiceAccessKey() {
    const std::string key = UserDefaults_Get("service_access_key");
    return key.empty() ? std::string(kServiceAccessKey) : key;
}

}  // namespace tovarin::core
