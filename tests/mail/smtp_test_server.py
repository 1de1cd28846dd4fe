"""A local SMTP server for the mail tests, with the certificates it presents.

  smtp_test_server.py --certs=DIR --out=DIR --auth=LOGIN:PASSWORD
      writes into the certificate folder ca.pem, server.pem/.key (127.0.0.1, signed by the CA),
      other.pem/.key (other.example, signed by the CA) and self.pem/.key (127.0.0.1, self-signed);
      then opens every listener of LISTENERS on a free port of 127.0.0.1, prints "PORT <name> <n>" for
      each and "READY", and writes every received message as <out>/<n>.json, parsed by the standard
      email package. Ends when its standard input closes.
"""
import asyncio
import base64
import datetime
import email
import email.policy
import ipaddress
import json
import logging
import os
import ssl
import sys
import threading
import warnings


def write_pair(folder, name, cert, key):
    from cryptography.hazmat.primitives import serialization
    with open(os.path.join(folder, name + ".pem"), "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
    with open(os.path.join(folder, name + ".key"), "wb") as f:
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))


def make_cert(subject, issuer_name, issuer_key, public_key, san, is_ca):
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes
    from cryptography.x509.oid import NameOID
    now = datetime.datetime.utcnow()
    builder = (x509.CertificateBuilder()
               .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, subject)]))
               .issuer_name(issuer_name)
               .public_key(public_key)
               .serial_number(x509.random_serial_number())
               .not_valid_before(now - datetime.timedelta(days=1))
               .not_valid_after(now + datetime.timedelta(days=30))
               .add_extension(x509.BasicConstraints(ca=is_ca, path_length=None), critical=True))
    if san:
        builder = builder.add_extension(x509.SubjectAlternativeName(san), critical=False)
    if is_ca:
        builder = builder.add_extension(x509.KeyUsage(
            digital_signature=True, content_commitment=False, key_encipherment=False, data_encipherment=False,
            key_agreement=False, key_cert_sign=True, crl_sign=True, encipher_only=False, decipher_only=False),
            critical=True)
    return builder.sign(issuer_key, hashes.SHA256())


def certs(folder):
    from cryptography import x509
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID
    ca_key = ec.generate_private_key(ec.SECP256R1())
    ca_name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "Varenta test CA")])
    ca = make_cert("Varenta test CA", ca_name, ca_key, ca_key.public_key(), None, True)
    write_pair(folder, "ca", ca, ca_key)
    local = [x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]
    for name, san, signed in (("server", local, True), ("other", [x509.DNSName("other.example")], True),
                              ("self", local, False)):
        key = ec.generate_private_key(ec.SECP256R1())
        subject = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, name)])
        cert = make_cert(name, ca_name if signed else subject, ca_key if signed else key, key.public_key(), san,
                         False)
        write_pair(folder, name, cert, key)


def parsed(content):
    message = email.message_from_bytes(content, policy=email.policy.default)
    body = message.get_body(preferencelist=("plain",))
    attachments = []
    for part in message.iter_attachments():
        attachments.append({"filename": part.get_filename(), "type": part.get_content_type(),
                            "data": base64.b64encode(part.get_payload(decode=True)).decode()})
    return {"subject": str(message["subject"]), "from": str(message["from"]), "to": str(message["to"]),
            "cc": str(message["cc"]) if message["cc"] is not None else "", "bcc": message["bcc"] is not None,
            "body": body.get_content() if body is not None else "", "attachments": attachments,
            "defects": [type(d).__name__ for d in message.defects]}


class Handler:
    """Writes every message as <folder>/<n>.json, n counting over all listeners."""
    count = 0

    def __init__(self, folder, listener):
        self.folder = folder
        self.listener = listener

    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        record = {"listener": self.listener, "mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                  "login": session.auth_data.decode() if isinstance(session.auth_data, bytes) else None,
                  "tls": session.ssl is not None or server.transport.get_extra_info("sslcontext") is not None,
                  "raw": envelope.original_content.decode("latin-1"), "message": parsed(envelope.original_content)}
        path = os.path.join(self.folder, "%d.json" % Handler.count)
        with open(path + ".tmp", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.replace(path + ".tmp", path)
        return "250 OK"


# Listener name: TLS mode, certificate, whether AUTH is offered.
LISTENERS = {
    "plain": ("none", None, False),
    "plain-auth": ("none", None, True),
    "starttls": ("starttls", "server", True),
    "implicit": ("implicit", "server", True),
    "starttls-other": ("starttls", "other", False),
    "implicit-other": ("implicit", "other", False),
    "starttls-self": ("starttls", "self", False),
    "implicit-self": ("implicit", "self", False),
}


def serve(args):
    # Refused handshakes are what some tests want; the server keeps quiet about them.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    warnings.simplefilter("ignore")
    from aiosmtpd.smtp import SMTP, AuthResult
    options = dict(a.split("=", 1) for a in args)
    certs(options["--certs"])
    login, _, password = options["--auth"].partition(":")

    def authenticate(server, session, envelope, mechanism, data):
        good = data.login == login.encode() and data.password == password.encode()
        return AuthResult(success=good, handled=False, auth_data=data.login if good else None)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    for name, (tls, cert, auth) in LISTENERS.items():
        context = None
        if cert:
            context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
            context.load_cert_chain(os.path.join(options["--certs"], cert + ".pem"),
                                    os.path.join(options["--certs"], cert + ".key"))

        def factory(handler=Handler(options["--out"], name), tls=tls, context=context, auth=auth):
            return SMTP(handler, hostname="localhost", loop=loop,
                        tls_context=context if tls == "starttls" else None,
                        authenticator=authenticate if auth else None,
                        auth_require_tls=tls == "starttls", auth_required=False)

        server = loop.run_until_complete(loop.create_server(factory, host="127.0.0.1", port=0,
                                                            ssl=context if tls == "implicit" else None))
        print("PORT %s %d" % (name, server.sockets[0].getsockname()[1]), flush=True)
    print("READY", flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), loop.call_soon_threadsafe(loop.stop)), daemon=True).start()
    loop.run_forever()


if __name__ == "__main__":
    serve(sys.argv[1:])
