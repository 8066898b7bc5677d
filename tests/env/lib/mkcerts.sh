#!/bin/bash
# mkcerts.sh DIR [NAME...]: a throwaway test CA (DIR/ca.pem) and a server
# certificate it signed (DIR/server.pem, DIR/server.key) for the test hosts and
# the further host NAMEs.
set -euo pipefail
dir=$1
shift
mkdir -p "$dir"
cd "$dir"
sans="DNS:app.tovarel.com,DNS:tovarel.com,DNS:*.tovarel.com,DNS:velmora.app,DNS:*.velmora.app"
sans+=",DNS:evil.example,DNS:localhost,IP:127.0.0.1,IP:::1"
for name in "$@"; do sans+=",DNS:$name"; done

openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -subj "/O=Velmora Test/CN=Velmora Test CA" -keyout ca.key -out ca.pem \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
  -subj "/O=Velmora Test/CN=app.tovarel.com" -keyout server.key -out server.csr
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -out server.pem \
  -extfile <(printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=serverAuth" "subjectAltName=$sans")
rm -f server.csr ca.srl
