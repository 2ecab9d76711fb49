#!/usr/bin/env bash
# The build and fuzz scripts take their settings from the environment: none sources a file
# at a fixed path of one machine ("." or "source" followed by an absolute path).
cd "$(dirname "$0")/../.."
if grep -nE "(^|[[:space:];&|])(\.|source)[[:space:]]+[\"']?/" fuzz/*.sh scripts/*.sh; then
  echo "un script lee un archivo de ruta fija" >&2
  exit 1
fi
