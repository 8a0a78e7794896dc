# Shared by the benchmark scripts, which source it from the project's root.

# Installs the Debian package of a tool the script needs, when the tool is missing.
install_missing() {  # command package
  command -v "$1" >/dev/null && return
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$2"
}

# A temporary folder for the script's files, removed when it exits.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
