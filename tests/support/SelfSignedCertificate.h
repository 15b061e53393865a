#pragma once
// A throw-away key and certificate for 127.0.0.1, signed by itself, so a
// client that checks certificates refuses it.
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

namespace parlandor::test {

class TSelfSignedCertificate {
public:
    TSelfSignedCertificate();
    X509* Certificate() const { return FCertificate.get(); }
    EVP_PKEY* Key() const { return FKey.get(); }

private:
    struct TFreeKey {
        void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
    };
    struct TFreeCertificate {
        void operator()(X509* certificate) const noexcept { X509_free(certificate); }
    };
    std::unique_ptr<EVP_PKEY, TFreeKey> FKey;
    std::unique_ptr<X509, TFreeCertificate> FCertificate;
};

} // namespace parlandor::test
