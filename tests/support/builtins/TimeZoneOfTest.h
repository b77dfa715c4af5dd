// Test support: the process's time zone (TZ) set for a test and put back as
// it was after it, set or unset.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/support/core/TestEnvironment.h"

class TimeZoneOfTest {
public:
    // Remembers the zone the process has, then makes `zone` its zone.
    void Set(const char* zone) {
        if (!m_kept) {
            const char* tz = std::getenv("TZ");
            m_had = tz != nullptr;
            if (tz) m_saved = tz;
            m_kept = true;
        }
        test_env::Set("TZ", zone);
        tzset();
    }
    // The remembered zone back.
    void Restore() {
        if (!m_kept) return;
        if (m_had)
            test_env::Set("TZ", m_saved.c_str());
        else
            test_env::Unset("TZ");
        tzset();
        m_kept = false;
    }

private:
    bool m_kept = false;
    bool m_had = false;
    std::string m_saved;
};
