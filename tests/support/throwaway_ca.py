# SPDX-License-Identifier: GPL-3.0-or-later
"""A throw-away CA and a server certificate for 127.0.0.1, made with openssl, for the local
HTTPS servers of the tests.

    from throwaway_ca import make_certificates, server_context
    context = server_context(directory, "Throw-away test CA")

DIRECTORY/ca.pem is the CA the client must trust. The servers import this file from
tests/support (they put that folder on sys.path themselves).
"""

import os
import ssl
import subprocess


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def make_certificates(directory, ca_name="Throw-away test CA", hosts=()):
    """Writes the CA (ca.pem) and the server's certificate and key into DIRECTORY; returns the
    paths of the server's certificate and key. The certificate is for 127.0.0.1 and the HOSTS
    given."""
    ca_key = os.path.join(directory, "ca.key")
    ca_pem = os.path.join(directory, "ca.pem")
    key = os.path.join(directory, "server.key")
    csr = os.path.join(directory, "server.csr")
    pem = os.path.join(directory, "server.pem")
    extensions = os.path.join(directory, "server.ext")
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    openssl("req", "-x509", *ec, "-keyout", ca_key, "-out", ca_pem, "-days", "2",
            "-subj", "/CN=" + ca_name,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", *ec, "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    with open(extensions, "w") as f:
        f.write("basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=serverAuth\n"
                "subjectAltName=" + ",".join(["IP:127.0.0.1"] + ["DNS:" + h for h in hosts])
                + "\n")
    openssl("x509", "-req", "-in", csr, "-CA", ca_pem, "-CAkey", ca_key, "-CAcreateserial",
            "-out", pem, "-days", "2", "-extfile", extensions)
    return pem, key


def server_context(directory, ca_name="Throw-away test CA", hosts=()):
    """A server-side TLS context with a fresh certificate made in DIRECTORY."""
    pem, key = make_certificates(directory, ca_name, hosts)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(pem, key)
    return context
