#pragma once

// The transport as the shell's network tests use it: libcurl started, the
// time-outs for the scope, and the user's proxy settings.

#include "foundation/setup.h"
#include "online/transport.h"
#include "tests/online/online_test_support.h"

#include <string>

namespace shell_test {

// Patient time-outs, which a busy machine cannot outrun on loopback; short
// ones for a test that waits for a stalled request to end at its time-out.
class ScopedTimeouts {
public:
    enum Kind { Patient, Short };
    explicit ScopedTimeouts(Kind kind = Patient)
    {
        InitTransport();
        SetTransportConfig(kind == Short ? online_test::ShortTimeouts() : online_test::PatientTimeouts());
    }
    ~ScopedTimeouts() { SetTransportConfig(TNTransportConfig()); }
    ScopedTimeouts(const ScopedTimeouts&) = delete;
    ScopedTimeouts& operator=(const ScopedTimeouts&) = delete;
};

inline void SetProxySettings(bool use, const std::string& host, const std::string& port, bool auth,
                             const std::string& user, const std::string& pass)
{
    ::Setup.SetValue("Proxy_Pouzivat", use ? 1 : 0, TNSetupItem::kBool);
    ::Setup.SetString("Proxy_Host", host.c_str(), TNSetupItem::kText8);
    ::Setup.SetString("Proxy_Port", port.c_str(), TNSetupItem::kText8);
    ::Setup.SetValue("Proxy_Overovat", auth ? 1 : 0, TNSetupItem::kBool);
    ::Setup.SetString("Proxy_User", user.c_str(), TNSetupItem::kText8);
    ::Setup.SetString("Proxy_Pass", pass.c_str(), TNSetupItem::kText8);
}

} // namespace shell_test
