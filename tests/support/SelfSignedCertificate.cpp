/*
 * Makes a P-256 key and a certificate signed with that same key, for a loopback TLS test server.
 * Its subject and issuer are the same name, and its subject alternative name is the IP address
 * 127.0.0.1. Each step is checked, and the first one that fails throws, naming the step.
 */
#include "SelfSignedCertificate.h"

#include <openssl/ec.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace parlandor::test {

namespace {

void Check(bool ok, const char* step)
{
    if (!ok)
        throw std::runtime_error(std::string("self-signed certificate: ") + step);
}

} // namespace

TSelfSignedCertificate::TSelfSignedCertificate()
    : FKey(EVP_EC_gen("P-256")),  // quick to make, unlike RSA
      FCertificate(X509_new())
{
    Check(FKey && FCertificate, "allocation");
    X509* certificate = FCertificate.get();
    // The value 2 selects X.509 version 3, which extensions such as the alternative name require.
    Check(X509_set_version(certificate, 2) == 1, "version");
    Check(ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1) == 1, "serial number");
    // Valid from one minute ago, to allow for small clock differences, until one day from now.
    Check(X509_gmtime_adj(X509_getm_notBefore(certificate), -60) != nullptr, "validity");
    Check(X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600) != nullptr, "validity");
    Check(X509_set_pubkey(certificate, FKey.get()) == 1, "public key");
    X509_NAME* name = X509_get_subject_name(certificate);
    Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                                     -1, -1, 0) == 1,
          "subject");
    Check(X509_set_issuer_name(certificate, name) == 1, "issuer");
    // The IP entry in the alternative name is what a client checks when it verifies a certificate
    // for a server reached by IP address.
    X509_EXTENSION* altName = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1");
    Check(altName != nullptr, "subject alternative name");
    const int added = X509_add_ext(certificate, altName, -1);
    // Freed before the result is checked, so the extension does not leak when adding it fails.
    X509_EXTENSION_free(altName);
    Check(added == 1, "subject alternative name");
    Check(X509_sign(certificate, FKey.get(), EVP_sha256()) > 0, "signature");
}

} // namespace parlandor::test
