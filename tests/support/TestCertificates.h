#pragma once
// The certificates the TLS tests serve, made once per test program: a self-signed one, and a test
// authority with certificates it issued for this host, for another host and one that has expired.
#include "devserver/Certificate.h"

#include <gtest/gtest.h>

#include <string>

namespace veyra::test {

struct TestCertificates {
    devserver::CertificateAndKey selfSigned, authority, forLocalhost, forOtherHost, expired;
    std::string selfSignedFingerprint;

    TestCertificates()
    {
        std::string error;
        const auto make = [&error](const devserver::CertificateRequest& request) {
            auto made = devserver::MakeCertificate(request, error);
            EXPECT_TRUE(made) << error;
            return made.value_or(devserver::CertificateAndKey{});
        };
        selfSigned = make({});
        selfSignedFingerprint = devserver::CertificateFingerprint(selfSigned.certificate).value_or("");
        devserver::CertificateRequest ca;
        ca.commonName = "Veyra Test Authority";
        ca.dnsNames.clear();
        ca.ipAddresses.clear();
        ca.authority = true;
        authority = make(ca);
        devserver::CertificateRequest leaf;
        leaf.issuer = &authority;
        forLocalhost = make(leaf);
        leaf.commonName = "other.example";
        leaf.dnsNames = {"other.example"};
        leaf.ipAddresses.clear();
        forOtherHost = make(leaf);
        leaf = devserver::CertificateRequest{};
        leaf.issuer = &authority;
        leaf.validFrom = -2 * 24 * 3600;
        leaf.validUntil = -24 * 3600;
        expired = make(leaf);
    }
};

inline const TestCertificates& Made()
{
    static const TestCertificates certificates;
    return certificates;
}

} // namespace veyra::test
