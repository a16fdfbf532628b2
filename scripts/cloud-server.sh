#!/usr/bin/env bash
# Starts and stops the cloud save service for development, tests and small deployments:
# Redis (one server, or a cluster of three masters) with its data, logs and secrets in DIR, then
# trinket-cloud instances in front of it.
#
#   scripts/cloud-server.sh start DIR [--port P] [--instances N] [--cluster] [--tls] [--listen ADDRESS]
#   scripts/cloud-server.sh stop DIR
#
# start prints the service's URL as its last line (with --tls, the CA file's path on the line
# before). Without --port a free port is chosen. Instance i listens on P+i. Each Redis node takes a
# free port of its own. The binary is $TRINKET_CLOUD_BIN, else the newest build/*/trinket-cloud of
# this checkout.
# Extra trinket-cloud flags can be given in $TRINKET_CLOUD_FLAGS.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# A start that fails stops what it had started.
CLEANUP_DIR=""
die() {
  echo "cloud-server: $*" >&2
  if [ -n "$CLEANUP_DIR" ]; then stop "$CLEANUP_DIR" >/dev/null 2>&1 || true; fi
  exit 1
}

usage() {
  sed -n '5,6p' "${BASH_SOURCE[0]}" | sed 's/^# *//' >&2
  exit 2
}

port_busy() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# A free port whose neighbours up to +$2 (and, for cluster nodes, the bus port +10000) are free too.
# Ports come from below the system's ephemeral range (bus ports included), where no outgoing
# connection can be holding them. Free now is not free at the bind: another program may take the
# port in between, so the servers started on it are watched and moved on a collision.
free_port() {
  local span=$1 bus=$2 p i ok low top
  low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
  top=$(( low - 10000 - span - 1 ))
  [ "$top" -gt 11000 ] || top=22000
  for _ in $(seq 1 200); do
    p=$(( 10000 + RANDOM % (top - 10000) ))
    ok=1
    for i in $(seq 0 "$span"); do
      if port_busy $((p + i)) || { [ "$bus" = 1 ] && port_busy $((p + i + 10000)); }; then ok=0; break; fi
    done
    if [ $ok = 1 ]; then echo $p; return 0; fi
  done
  die "no free port found"
}

secret() { head -c 32 /dev/urandom | base64 | tr -d '/+=\n' | head -c 40; }

find_binary() {
  if [ -n "${TRINKET_CLOUD_BIN:-}" ]; then echo "$TRINKET_CLOUD_BIN"; return; fi
  local best="" f
  for f in "$ROOT"/build/*/trinket-cloud; do
    [ -x "$f" ] || continue
    if [ -z "$best" ] || [ "$f" -nt "$best" ]; then best=$f; fi
  done
  [ -n "$best" ] || die "no trinket-cloud binary: build it (cmake --build --preset release) or set TRINKET_CLOUD_BIN"
  echo "$best"
}

wait_for() {  # command... : retries for up to 30 s
  for _ in $(seq 1 300); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.1
  done
  return 1
}

# How many times a server is moved to another port when the one it was given turned out taken.
PORT_TRIES=8

# Waits for the server process $1 until `$2...` succeeds: 0 then, 1 as soon as the process has
# ended, 2 after 30 s.
await_server() {
  local pid=$1; shift
  for _ in $(seq 1 300); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 2
}

# True when the log file $1, from byte $2 on, says the port was taken.
lost_port() { tail -c +"$(( ${2:-0} + 1 ))" "$1" 2>/dev/null | grep -q 'Address already in use'; }

redis_conf() {  # dir port cluster
  local dir=$1 port=$2 cluster=$3
  mkdir -p "$dir"
  umask 077
  cat > "$dir/redis.conf" <<EOF
port $port
bind 127.0.0.1
protected-mode yes
dir $dir
pidfile $dir/redis.pid
logfile $dir/redis.log
appendonly yes
appendfsync always
save ""
user default on >$ADMIN_PASSWORD ~* &* +@all
user trinket on >$SERVICE_PASSWORD ~trinket-trio:* &trinket-trio:* -@all +@connection +@read +@write +@pubsub +@scripting -@dangerous +cluster|slots +cluster|shards +asking
EOF
  if [ "$cluster" = 1 ]; then
    cat >> "$dir/redis.conf" <<EOF
cluster-enabled yes
cluster-config-file $dir/nodes.conf
cluster-node-timeout 2000
cluster-require-full-coverage no
cluster-allow-reads-when-down no
EOF
  fi
}

redis_admin() {  # port args...
  local port=$1; shift
  REDISCLI_AUTH="$ADMIN_PASSWORD" redis-cli -p "$port" "$@"
}

# True when the Redis answering on port $1 is the process $2 and knows this folder's password:
# after a collision, another program's Redis may be the one on the port.
redis_is() { redis_admin "$1" info server | tr -d '\r' | grep -qx "process_id:$2"; }

# Starts Redis node $1 (a cluster node when $2 is 1) in $dir/redis-$1 and sets REDIS_PORT once it
# answers. Redis stays in the foreground of its own process, so that one that cannot bind its port
# is seen at once.
start_redis() {
  local i=$1 cluster=$2 node="$dir/redis-$1" port pid rc mark
  for _ in $(seq 1 $PORT_TRIES); do
    port=$(free_port 0 "$cluster")
    redis_conf "$node" "$port" "$cluster"
    mark=$(stat -c %s "$node/redis.log" 2>/dev/null || echo 0)
    nohup redis-server "$node/redis.conf" >/dev/null 2>&1 </dev/null &
    pid=$!
    echo "$pid" > "$node/redis.pid"
    rc=0
    await_server "$pid" redis_is "$port" "$pid" || rc=$?
    if [ $rc = 0 ]; then REDIS_PORT=$port; return 0; fi
    [ $rc = 1 ] || die "redis on port $port does not answer (see $node/redis.log)"
    rm -f "$node/redis.pid"
    lost_port "$node/redis.log" "$mark" || die "redis-server did not start (see $node/redis.log)"
    echo "cloud-server: port $port was taken before redis could bind it; trying another" >&2
  done
  die "redis-server found no free port in $PORT_TRIES tries (see $node/redis.log)"
}

start() {
  local dir="" port="" instances=1 cluster=0 tls=0 listen=127.0.0.1
  [ $# -ge 1 ] || usage
  dir=$1; shift
  while [ $# -gt 0 ]; do
    case $1 in
      --port) port=${2:?--port needs a value}; shift 2 ;;
      --instances) instances=${2:?--instances needs a value}; shift 2 ;;
      --cluster) cluster=1; shift ;;
      --tls) tls=1; shift ;;
      --listen) listen=${2:?--listen needs a value}; shift 2 ;;
      *) usage ;;
    esac
  done
  [[ $instances =~ ^[1-9][0-9]?$ ]] || die "--instances wants 1 to 99"
  [ -z "$port" ] || [[ $port =~ ^[0-9]+$ ]] || die "--port wants a number"
  command -v redis-server >/dev/null || die "redis-server is not installed (scripts/setup.sh)"
  local bin; bin=$(find_binary)
  mkdir -p "$dir"
  chmod 700 "$dir"
  dir=$(cd "$dir" && pwd)
  [ ! -e "$dir/cloud-0.pid" ] || die "$dir already runs a service: stop it first"
  CLEANUP_DIR=$dir

  mkdir -p "$dir/secrets"
  chmod 700 "$dir/secrets"
  umask 077
  [ -s "$dir/secrets/redis-admin" ] || secret > "$dir/secrets/redis-admin"
  [ -s "$dir/secrets/redis-service" ] || secret > "$dir/secrets/redis-service"
  ADMIN_PASSWORD=$(cat "$dir/secrets/redis-admin")
  SERVICE_PASSWORD=$(cat "$dir/secrets/redis-service")

  local redis_addrs=() redis_ports=() nodes=1 i p
  [ $cluster = 0 ] || nodes=3
  for i in $(seq 0 $((nodes - 1))); do
    start_redis "$i" "$cluster"
    redis_ports+=("$REDIS_PORT")
    redis_addrs+=("127.0.0.1:$REDIS_PORT")
  done
  if [ $cluster = 1 ]; then
    if ! redis_admin "${redis_ports[0]}" cluster info | grep -q 'cluster_state:ok'; then
      REDISCLI_AUTH="$ADMIN_PASSWORD" redis-cli --cluster create "${redis_addrs[@]}" \
        --cluster-replicas 0 --cluster-yes >"$dir/cluster-create.log" 2>&1 || die "cluster create failed (see $dir/cluster-create.log)"
    fi
    for p in "${redis_ports[@]}"; do
      wait_for sh -c "REDISCLI_AUTH='$ADMIN_PASSWORD' redis-cli -p $p cluster info | grep -q cluster_state:ok" ||
        die "the cluster does not come up"
    done
  fi

  local scheme=http tlsflags=() curlflags=()
  if [ $tls = 1 ]; then
    command -v openssl >/dev/null || die "openssl is not installed"
    mkdir -p "$dir/tls"
    if [ ! -s "$dir/tls/server.pem" ]; then
      (
        cd "$dir/tls"
        openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 825 -subj "/CN=Trinket Trio test CA" \
          -keyout ca.key -out ca.pem >/dev/null 2>&1
        openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj "/CN=localhost" \
          -keyout server.key -out server.csr >/dev/null 2>&1
        printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' > server.ext
        openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 825 -extfile server.ext \
          -out server.pem >/dev/null 2>&1
        chmod 600 ./*.key
      ) || die "could not make the test certificates"
    fi
    scheme=https
    tlsflags=(--tls-cert "$dir/tls/server.pem" --tls-key "$dir/tls/server.key")
    curlflags=(--cacert "$dir/tls/ca.pem")
  fi

  # A port given with --port is the caller's: taken, it is an error. A chosen one is chosen again.
  local chosen=0
  [ -n "$port" ] || chosen=1
  mkdir -p "$dir/cloud"
  printf '{"redis_password": "%s"}\n' "$SERVICE_PASSWORD" > "$dir/cloud/settings.json"
  chmod 600 "$dir/cloud/settings.json"
  local redis_list; redis_list=$(IFS=,; echo "${redis_addrs[*]}")
  # shellcheck disable=SC2206
  local extra=(${TRINKET_CLOUD_FLAGS:-})
  local host=$listen
  [ "$host" != "0.0.0.0" ] || host=127.0.0.1
  local lost rc f
  for _ in $(seq 1 $PORT_TRIES); do
    [ $chosen = 0 ] || port=$(free_port $((instances - 1)) 0)
    for i in $(seq 0 $((instances - 1))); do
      rm -f "$dir/cloud-$i.port"
      nohup "$bin" --listen "$listen" --port $((port + i)) --port-file "$dir/cloud-$i.port" --redis "$redis_list" \
        --redis-user trinket --config-dir "$dir/cloud" "${tlsflags[@]}" "${extra[@]}" \
        >"$dir/cloud-$i.log" 2>&1 </dev/null &
      echo $! > "$dir/cloud-$i.pid"
    done
    lost=0
    for i in $(seq 0 $((instances - 1))); do
      # The port file is written once the instance holds its port: a server of another program
      # answering on that port does not count.
      rc=0
      # shellcheck disable=SC2016
      await_server "$(cat "$dir/cloud-$i.pid")" sh -c '[ -s "$1" ] && shift && curl -fsS "$@"' _ \
        "$dir/cloud-$i.port" "${curlflags[@]}" "$scheme://$host:$((port + i))/healthz" || rc=$?
      [ $rc = 0 ] && continue
      if [ $rc = 1 ] && [ $chosen = 1 ] && lost_port "$dir/cloud-$i.log"; then lost=1; break; fi
      tail -n 5 "$dir/cloud-$i.log" >&2 || true
      die "trinket-cloud on port $((port + i)) does not become healthy (see $dir/cloud-$i.log)"
    done
    [ $lost = 1 ] || break
    echo "cloud-server: port $((port + i)) was taken before trinket-cloud could bind it; trying others" >&2
    for f in "$dir"/cloud-*.pid; do [ -e "$f" ] && stop_pid "$f"; done
  done
  [ $lost = 0 ] || die "trinket-cloud found no free port in $PORT_TRIES tries"
  CLEANUP_DIR=""
  for i in $(seq 1 $((instances - 1))); do echo "$scheme://$host:$((port + i))"; done
  [ $tls = 0 ] || echo "$dir/tls/ca.pem"
  echo "$scheme://$host:$port"
}

stop_pid() {  # pidfile
  local f=$1 pid
  [ -s "$f" ] || { rm -f "$f"; return 0; }
  pid=$(cat "$f")
  if [[ $pid =~ ^[0-9]+$ ]] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -f "$f"
}

stop() {
  [ $# -eq 1 ] || usage
  local dir=$1 f
  [ -d "$dir" ] || die "$dir does not exist"
  for f in "$dir"/cloud-*.pid; do [ -e "$f" ] && stop_pid "$f"; done
  for f in "$dir"/redis-*/redis.pid; do [ -e "$f" ] && stop_pid "$f"; done
  return 0
}

case ${1:-} in
  start) shift; start "$@" ;;
  stop) shift; stop "$@" ;;
  *) usage ;;
esac
