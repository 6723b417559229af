#!/usr/bin/env bash
# Makes the certificates of the TLS tests in the folder given: a test CA, a server certificate
# for localhost (names localhost, 127.0.0.1 and ::1) issued by it, and for the refused cases a
# self-signed one, one for another host name and an expired one. Made fresh at every test run,
# never kept in the repository.
set -euo pipefail
dir="$1"
mkdir -p "$dir"
cd "$dir"

key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out "$1" 2>/dev/null; }

key ca.key
openssl req -x509 -new -key ca.key -out ca.pem -days 3 -subj "/CN=KORVA Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"

issue() { # name subject-alt-names [openssl ca date options]
  local name="$1" san="$2"
  shift 2
  key "$name.key"
  openssl req -new -key "$name.key" -out "$name.csr" -subj "/CN=${name}"
  cat > "$name.ext" <<EXT
basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=$san
EXT
  if [ "$#" -eq 0 ]; then
    openssl x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -out "$name.pem" \
      -days 3 -extfile "$name.ext" 2>/dev/null
  else
    mkdir -p cadb
    : > cadb/index.txt
    [ -f cadb/serial ] || echo 1000 > cadb/serial
    cat > ca.cnf <<CNF
[ca]
default_ca = test
[test]
database = cadb/index.txt
serial = cadb/serial
new_certs_dir = cadb
default_md = sha256
policy = anything
unique_subject = no
[anything]
commonName = supplied
CNF
    openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in "$name.csr" \
      -out "$name.pem" -extfile "$name.ext" -notext "$@" 2>/dev/null
  fi
}

issue localhost "DNS:localhost,IP:127.0.0.1,IP:::1"
issue wronghost "DNS:wrong.invalid"
issue expired "DNS:localhost,IP:127.0.0.1,IP:::1" -startdate 20200101000000Z -enddate 20200102000000Z

key self.key
openssl req -x509 -new -key self.key -out self.pem -days 3 -subj "/CN=localhost" \
  -addext "subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1"
