#pragma once

// Shared set-up of the online tests: the program's globals and libcurl once
// per process, the tests' transport time-outs, and a test service per test.

#include "online/transport.h"
#include "tests/service/test_service.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace online_test {

// The forms a password (CP1250) could take in a log or an output: its
// CP1250 bytes, UTF-8, percent-encoded (space as "+" or "%20", either hex
// case, of either byte form) and entity-escaped.
std::vector<std::string> PasswordForms(const std::string& cp1250);
// The first of those forms that `text` holds; empty when none.
std::string FindPasswordForm(const std::string& text, const std::string& cp1250);

// Short time-outs, only where the request under test is the only one that
// can meet them: a single stalled call that nothing but its time-out ends,
// or the soak, for which any request timing out is one more fault it
// survives. Every other request of a test under them would have to beat
// 1.5 s on a busy machine; a test that needs a held request to fail on the
// client's side ends it through the service instead. Inline, so that the
// shell's and the dialog's network tests share them without the rest of
// this support.
inline TNTransportConfig ShortTimeouts(const std::string& caFile = "")
{
    TNTransportConfig config;
    config.ConnectTimeoutMs = 1000;
    config.LowSpeedSeconds = 1;
    config.TotalTimeoutMs = 1500;
    config.CaFile = caFile;
    return config;
}

// The time-out of PatientTimeouts: far beyond any wait of a test, so that a
// held or stalled request ends only when the test or a cancel ends it.
inline constexpr int32_t kPatientTimeoutMs = 60000;
// The short time-outs with kPatientTimeoutMs for the request, so that the
// time-out cannot end a hold however busy the machine is.
inline TNTransportConfig PatientTimeouts(const std::string& caFile = "")
{
    TNTransportConfig config = ShortTimeouts(caFile);
    config.ConnectTimeoutMs = kPatientTimeoutMs;
    config.LowSpeedSeconds = kPatientTimeoutMs / 1000;
    config.TotalTimeoutMs = kPatientTimeoutMs;
    return config;
}

// Sets a transport configuration for its scope; the defaults come back after.
class ScopedTransportConfig {
public:
    explicit ScopedTransportConfig(const TNTransportConfig& config) { SetTransportConfig(config); }
    ~ScopedTransportConfig() { SetTransportConfig(TNTransportConfig()); }
    ScopedTransportConfig(const ScopedTransportConfig&) = delete;
    ScopedTransportConfig& operator=(const ScopedTransportConfig&) = delete;
};

// The proxy settings of the signed-in user, for the scope.
class ScopedProxySettings {
public:
    ScopedProxySettings(bool use, const std::string& host, const std::string& port, bool auth = false,
                        const std::string& user = "", const std::string& pass = "");
    ~ScopedProxySettings();
    ScopedProxySettings(const ScopedProxySettings&) = delete;
    ScopedProxySettings& operator=(const ScopedProxySettings&) = delete;
};

// A started plain-HTTP test service with patient time-outs, which a busy
// machine cannot outrun; a test that waits for a time-out sets the short ones
// itself. Every test ends with an empty violation list.
class ServiceTest : public ::testing::Test {
protected:
    ServiceTest() : config_(PatientTimeouts()) {}
    void SetUp() override;
    void TearDown() override;

    std::string Url(const std::string& path) const { return service_.BaseUrl() + path; }

    test_service::TestService service_;

private:
    ScopedTransportConfig config_;
};

// A port on loopback that refuses connections.
uint16_t DeadPort();

} // namespace online_test
