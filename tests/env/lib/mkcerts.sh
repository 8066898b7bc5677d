#!/bin/bash
# mkcerts.sh DIR NAME...: a throwaway test CA (DIR/ca.pem) and a server
# certificate it signed (DIR/server.pem, DIR/server.key) for the host NAMEs
# (the first is its subject), localhost and the loopback addresses.
set -euo pipefail
dir=$1 subject=${2:?mkcerts.sh DIR NAME...}
shift
mkdir -p "$dir"
cd "$dir"
sans="DNS:localhost,IP:127.0.0.1,IP:::1"
for name in "$@"; do sans+=",DNS:$name"; done

openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -subj "/O=Velmora Test/CN=Velmora Test CA" -keyout ca.key -out ca.pem \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
  -subj "/O=Velmora Test/CN=$subject" -keyout server.key -out server.csr
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -out server.pem \
  -extfile <(printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=serverAuth" "subjectAltName=$sans")
rm -f server.csr ca.srl
