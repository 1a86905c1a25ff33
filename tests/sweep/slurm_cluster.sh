#!/usr/bin/env bash
# A one-node Slurm cluster on this machine for the sweep tests:
#   slurm_cluster.sh start DIR   starts munged, slurmctld and slurmd with a configuration
#                                generated in DIR and waits until the node takes jobs
#   slurm_cluster.sh stop DIR    stops the daemons started in DIR
# The clients find the cluster through SLURM_CONF=DIR/slurm.conf.
set -euo pipefail

action=${1:-}
dir=${2:-}
if [ -z "$action" ] || [ -z "$dir" ]; then
  echo "usage: $0 start|stop DIR" >&2
  exit 2
fi

# A TCP port nobody listens on.
free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# Stops the daemon whose pid file is given, if it runs.
stop_daemon() {
  local pidfile=$1
  [ -s "$pidfile" ] || return 0
  local pid
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -9 "$pid" 2>/dev/null || true
}

start() {
  mkdir -p "$dir"/munge "$dir"/state "$dir"/spool
  dir=$(cd "$dir" && pwd)
  chmod 700 "$dir"/munge
  local host
  host=$(hostname -s)

  dd if=/dev/urandom of="$dir"/munge/munge.key bs=1024 count=1 status=none
  chmod 400 "$dir"/munge/munge.key
  munged --force --key-file="$dir"/munge/munge.key --socket="$dir"/munge/munge.socket \
    --pid-file="$dir"/munge/munged.pid --log-file="$dir"/munge/munged.log \
    --seed-file="$dir"/munge/munged.seed

  cat >"$dir"/slurm.conf <<CONF
ClusterName=kalotratest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SlurmdParameters=config_overrides
ReturnToService=2
MpiDefault=none
NodeName=$host NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=sweep Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
  export SLURM_CONF="$dir"/slurm.conf
  slurmctld -i
  slurmd
  for _ in $(seq 100); do
    if sinfo --noheader --states=idle --format=%N 2>/dev/null | grep -q .; then
      return 0
    fi
    sleep 0.2
  done
  echo "the node of the test cluster did not become idle; see $dir/slurmctld.log and $dir/slurmd.log" >&2
  return 1
}

stop() {
  dir=$(cd "$dir" && pwd)
  stop_daemon "$dir"/slurmd.pid
  stop_daemon "$dir"/slurmctld.pid
  stop_daemon "$dir"/munge/munged.pid
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
