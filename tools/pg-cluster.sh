#!/usr/bin/env bash
# A PostgreSQL of its own for the class server's tests and measurements: a cluster made by initdb
# in a folder, served only on a Unix socket in that folder (no network, the socket the owner's
# alone), run as the user running this, or as "nobody" when that is root (PostgreSQL never runs
# as root). Its user is "palindreto", trusted on the socket.
#   tools/pg-cluster.sh start FOLDER [durable|fast]  makes the cluster when FOLDER has none (fast:
#                                                    no sync to the disk, for tests that never
#                                                    crash it), starts it unless it runs, and
#                                                    prints the URI of its database "postgres"
#   tools/pg-cluster.sh stop FOLDER [fast|immediate] stops it (immediate: as a crash would)
#   tools/pg-cluster.sh remove FOLDER                stops it and removes FOLDER
#   tools/pg-cluster.sh bin                          prints the folder of initdb and pg_ctl
# Exit status 3 when PostgreSQL's programs are not installed (the message says which package
# brings them), 1 for any other failure, with the server's log.
set -euo pipefail

usage() {
  echo "usage: tools/pg-cluster.sh start FOLDER [durable|fast] | stop FOLDER [fast|immediate] | remove FOLDER | bin" >&2
  exit 2
}

# The folder of PostgreSQL's server programs: PALINDRETO_PG_BIN, pg_config's, Debian's newest, or PATH's.
bin_folder() {
  local candidates=() folder
  [ -n "${PALINDRETO_PG_BIN:-}" ] && candidates+=("$PALINDRETO_PG_BIN")
  command -v pg_config >/dev/null && candidates+=("$(pg_config --bindir 2>/dev/null || true)")
  for folder in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -t/ -k5 -V -r); do candidates+=("$folder"); done
  command -v initdb >/dev/null && candidates+=("$(dirname "$(command -v initdb)")")
  for folder in "${candidates[@]}"; do
    if [ -x "$folder/initdb" ] && [ -x "$folder/pg_ctl" ] && [ -x "$folder/postgres" ]; then
      echo "$folder"
      return 0
    fi
  done
  echo "PostgreSQL's server programs (initdb, pg_ctl) are not installed: they come with the Debian package" \
    "postgresql (bash tools/install-packages.sh tests installs it)" >&2
  return 3
}

# run_as_owner COMMAND...: as this user, or as nobody when this user is root.
run_as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups --reset-env -- env LC_ALL=C "$@"
  else
    env LC_ALL=C "$@"
  fi
}

# The socket's port: its file is FOLDER/.s.PGSQL.5432.
port=5432

start() {
  local folder=$1 mode=${2:-durable} bin
  bin=$(bin_folder) || exit $?
  case $mode in durable | fast) ;; *) usage ;; esac
  mkdir -p "$folder"
  folder=$(cd "$folder" && pwd)
  # A Unix socket's path holds at most 107 bytes.
  if [ ${#folder} -gt 90 ]; then
    echo "tools/pg-cluster.sh: $folder is too long a path for the cluster's socket (at most 90 characters)" >&2
    exit 1
  fi
  if [ "$(id -u)" -eq 0 ]; then
    chown nobody "$folder"
    if ! setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups -- test -w "$folder"; then
      echo "tools/pg-cluster.sh: the user nobody, who runs the cluster for root, cannot reach $folder" \
        "(a folder above it is closed to others)" >&2
      exit 1
    fi
  fi
  if [ ! -f "$folder/data/PG_VERSION" ]; then
    if ! run_as_owner "$bin/initdb" -D "$folder/data" -U palindreto -A trust -E UTF8 --locale=C --no-sync \
      >"$folder/initdb.log" 2>&1; then
      cat "$folder/initdb.log" >&2
      exit 1
    fi
    {
      echo "listen_addresses = ''"
      echo "unix_socket_directories = '$folder'"
      echo "unix_socket_permissions = 0700"
      echo "port = $port"
      echo "max_connections = 300"
      echo "shared_buffers = 32MB"
      if [ "$mode" = fast ]; then
        echo "fsync = off"
        echo "synchronous_commit = off"
        echo "full_page_writes = off"
      fi
    } | run_as_owner tee -a "$folder/data/postgresql.conf" >/dev/null
  fi
  # A cluster that runs already is left as it is.
  if run_as_owner "$bin/pg_ctl" -D "$folder/data" status >/dev/null 2>&1; then
    echo "postgresql:///postgres?host=$folder&port=$port&user=palindreto"
    return 0
  fi
  if ! run_as_owner "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 start >/dev/null; then
    tail -n 20 "$folder/server.log" >&2 || true
    exit 1
  fi
  echo "postgresql:///postgres?host=$folder&port=$port&user=palindreto"
}

stop() {
  local folder=$1 mode=${2:-fast} bin
  bin=$(bin_folder) || exit $?
  case $mode in fast | immediate) ;; *) usage ;; esac
  [ -f "$folder/data/postmaster.pid" ] || return 0
  run_as_owner "$bin/pg_ctl" -D "$folder/data" -m "$mode" -w -t 60 stop >/dev/null
}

case "${1:-}" in
  start) [ $# -ge 2 ] && [ $# -le 3 ] || usage; start "$2" "${3:-durable}" ;;
  stop) [ $# -ge 2 ] && [ $# -le 3 ] || usage; stop "$2" "${3:-fast}" ;;
  remove)
    [ $# -eq 2 ] || usage
    if [ -d "$2" ]; then
      stop "$2" immediate || true
      rm -rf "$2"
    fi
    ;;
  bin) [ $# -eq 1 ] || usage; bin_folder ;;
  *) usage ;;
esac
