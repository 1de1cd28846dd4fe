#include "tests/support/uTestServiceTls.h"

#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <mutex>
#include <stdexcept>

namespace {

EVP_PKEY* NewKey() {
  EVP_PKEY* Key = EVP_EC_gen("P-256");
  if (!Key) throw std::runtime_error("EVP_EC_gen");
  return Key;
}

void AddExtension(X509* ACert, X509* AIssuer, int ANid, const char* AValue) {
  X509V3_CTX Ctx;
  X509V3_set_ctx_nodb(&Ctx);
  // The issuer and subject set here resolve the "hash" subject key identifier and any issuer
  // references.
  X509V3_set_ctx(&Ctx, AIssuer, ACert, nullptr, nullptr, 0);
  X509_EXTENSION* Extension = X509V3_EXT_conf_nid(nullptr, &Ctx, ANid, AValue);
  if (!Extension || X509_add_ext(ACert, Extension, -1) != 1) throw std::runtime_error("X509_add_ext");
  X509_EXTENSION_free(Extension);
}

// A certificate of the subject's key, signed by the issuer (itself when AIssuer is null).
X509* NewCertificate(const char* ACommonName, EVP_PKEY* AKey, X509* AIssuer, EVP_PKEY* AIssuerKey, const char* AAltName,
                     bool AAuthority, long ASerial) {
  X509* Cert = X509_new();
  // Version value 2 means an X.509 v3 certificate, which is needed for the extensions.
  X509_set_version(Cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(Cert), ASerial);
  // Valid from one hour before now to seven days after.
  X509_gmtime_adj(X509_getm_notBefore(Cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(Cert), 7L * 24 * 3600);
  X509_set_pubkey(Cert, AKey);
  X509_NAME* Name = X509_get_subject_name(Cert);
  X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(ACommonName), -1, -1, 0);
  // A self-signed certificate names itself as issuer and is signed with its own key below.
  X509_set_issuer_name(Cert, AIssuer ? X509_get_subject_name(AIssuer) : Name);
  X509* Issuer = AIssuer ? AIssuer : Cert;
  AddExtension(Cert, Issuer, NID_basic_constraints, AAuthority ? "critical,CA:TRUE" : "critical,CA:FALSE");
  AddExtension(Cert, Issuer, NID_key_usage, AAuthority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  AddExtension(Cert, Issuer, NID_subject_key_identifier, "hash");
  if (AAltName) AddExtension(Cert, Issuer, NID_subject_alt_name, AAltName);
  if (X509_sign(Cert, AIssuerKey ? AIssuerKey : AKey, EVP_sha256()) <= 0) throw std::runtime_error("X509_sign");
  return Cert;
}

SSL_CTX* NewContext(X509* ACert, EVP_PKEY* AKey) {
  SSL_CTX* Ctx = SSL_CTX_new(TLS_server_method());
  if (!Ctx || SSL_CTX_use_certificate(Ctx, ACert) != 1 || SSL_CTX_use_PrivateKey(Ctx, AKey) != 1)
    throw std::runtime_error("SSL_CTX");
  return Ctx;
}

struct TCertificates {
  QTemporaryDir Folder;
  QString CaFile;
  SSL_CTX* Contexts[3] = {nullptr, nullptr, nullptr};

  TCertificates() {
    EVP_PKEY* CaKey = NewKey();
    X509* Ca = NewCertificate("Varenta test CA", CaKey, nullptr, nullptr, nullptr, true, 1);
    struct TKind {
      const char* Name;
      const char* AltName;
      bool Signed;
    };
    const TKind Kinds[3] = {{"127.0.0.1", "IP:127.0.0.1", true},
                            {"other.example", "DNS:other.example", true},
                            {"127.0.0.1", "IP:127.0.0.1", false}};
    for (int I = 0; I < 3; ++I) {
      EVP_PKEY* Key = NewKey();
      X509* Cert = NewCertificate(Kinds[I].Name, Key, Kinds[I].Signed ? Ca : nullptr, Kinds[I].Signed ? CaKey : nullptr,
                                  Kinds[I].AltName, false, 2 + I);
      // The context keeps its own references to the certificate and key, so the local ones are
      // freed right away.
      Contexts[I] = NewContext(Cert, Key);
      X509_free(Cert);
      EVP_PKEY_free(Key);
    }
    CaFile = Folder.filePath(QStringLiteral("ca.pem"));
    FILE* File = std::fopen(QFile::encodeName(CaFile).constData(), "wb");
    // A failure here throws and leaves the context-building half done, because the static was
    // never completed.
    if (!File || PEM_write_X509(File, Ca) != 1) throw std::runtime_error("PEM_write_X509");
    std::fclose(File);
    X509_free(Ca);
    EVP_PKEY_free(CaKey);
  }
};

TCertificates& Certificates() {
  // A function-local static is initialised once, thread-safely, on the first call from either
  // thread.
  static TCertificates Instance;
  return Instance;
}

} // namespace

QString TTestServiceTls::CaFile() { return Certificates().CaFile; }

SSL_CTX* TTestServiceTls::Context(TTestServiceCertificate ACertificate) {
  // The certificate value indexes the contexts directly, in the Kinds order built above.
  return Certificates().Contexts[ACertificate];
}
