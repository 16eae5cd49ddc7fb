#!/bin/sh
# The anchor of the fingerprint pass: OpenSSL's own SHA-256 speed on 256 KiB blocks, in MB/s.
openssl speed -evp sha256 -bytes 262144 -seconds 2 2>/dev/null |
  awk '/^sha256/ { v = $NF; sub(/k/, "", v); printf "CIFRAS MBs=%.0f\n", v / 1000 }'
