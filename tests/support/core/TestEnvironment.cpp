#include "tests/support/core/TestEnvironment.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace test_env {
namespace {

// Everything ever published, so no reader is left holding freed memory. Held
// from a pointer that is never destroyed: threads may still read the
// environment while static objects are torn down at exit.
struct Published {
    std::mutex lock;
    std::vector<std::unique_ptr<char*[]>> arrays;
    std::vector<std::unique_ptr<char[]>> texts;
};

Published& Kept() {
    static Published* kept = new Published;
    return *kept;
}

bool Names(const char* entry, const std::string& name) {
    return std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=';
}

// Publishes the environment without `name`, plus `entry` when there is one.
void Publish(const std::string& name, const std::string* entry) {
    Published& kept = Kept();
    std::lock_guard<std::mutex> hold(kept.lock);
    size_t count = 0;
    for (char** e = environ; e && *e; ++e) ++count;
    auto array = std::make_unique<char*[]>(count + 2);
    size_t at = 0;
    for (char** e = environ; e && *e; ++e)
        if (!Names(*e, name)) array[at++] = *e;
    if (entry) {
        auto text = std::make_unique<char[]>(entry->size() + 1);
        std::memcpy(text.get(), entry->c_str(), entry->size() + 1);
        array[at++] = text.get();
        kept.texts.push_back(std::move(text));
    }
    array[at] = nullptr;
    // The array is whole before readers can see it.
    std::atomic_thread_fence(std::memory_order_release);
    environ = array.get();
    kept.arrays.push_back(std::move(array));
}

}  // namespace

void Set(const std::string& name, const std::string& value) {
    const std::string entry = name + "=" + value;
    Publish(name, &entry);
}

void Unset(const std::string& name) {
    if (Get(name)) Publish(name, nullptr);
}

std::optional<std::string> Get(const std::string& name) {
    if (const char* v = std::getenv(name.c_str())) return std::string(v);
    return std::nullopt;
}

Scoped::Scoped(std::string name, const std::optional<std::string>& value)
    : m_name(std::move(name)), m_old(Get(m_name)) {
    if (value)
        Set(m_name, *value);
    else
        Unset(m_name);
}

Scoped::~Scoped() {
    if (m_old)
        Set(m_name, *m_old);
    else
        Unset(m_name);
}

}  // namespace test_env
