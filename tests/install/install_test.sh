#!/usr/bin/env bash
# `make install` into a scratch DESTDIR with a PREFIX: the five programs run from there, and each
# manual page is where `man` looks, renders without a warning and names every option its program's
# --help lists.
# Usage: install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail

source_dir=$1
build_dir=$2
programs=(quillet browse debuglog vidprobe quilletdb)
prefix=/opt/quillet-test

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
stage=$scratch/stage
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# ctest may itself run under make: its job server is not ours.
if ! env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$source_dir" install BUILD="$build_dir" \
  PREFIX="$prefix" DESTDIR="$stage" JOBS=2 >"$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  echo "FAIL: make install" >&2
  exit 1
fi

bin=$stage$prefix/bin
man1=$stage$prefix/share/man/man1
for prog in "${programs[@]}"; do
  if [ ! -x "$bin/$prog" ]; then
    fail "$bin/$prog was not installed"
  elif ! version=$("$bin/$prog" --version) || [[ $version != "$prog "* ]]; then
    fail "$bin/$prog --version gave '$version'"
  fi
  page=$man1/$prog.1
  if [ ! -f "$page" ]; then
    fail "$page was not installed"
  elif grep -n '@[A-Za-z_]*@' "$page" >&2; then
    fail "$page keeps a placeholder the build should have filled in"
  fi
done
# Nothing else goes into bin (no test or benchmark program).
extra=$(cd "$bin" && ls | grep -vxF "$(printf '%s\n' "${programs[@]}")" || true)
[ -z "$extra" ] || fail "installed beside the programs: $extra"

if ! command -v man >/dev/null 2>&1; then
  echo "SKIP: man is not installed, so the pages were not rendered (apt-get install man-db groff-base)"
else
  for prog in "${programs[@]}"; do
    page=$man1/$prog.1
    [ -f "$page" ] || continue
    # `man PROG` with the installed tree on MANPATH finds the installed page.
    found=$(MANPATH=$stage$prefix/share/man man -w "$prog" 2>&1 || true)
    [ "$found" = "$page" ] || fail "man -w $prog found '$found', not $page"
    warnings=$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>&1 >/dev/null || echo "man -l failed")
    [ -z "$warnings" ] || fail "man -l $page: $warnings"
    if command -v groff >/dev/null 2>&1; then
      warnings=$(groff -man -ww -z "$page" 2>&1 || echo "groff failed")
      [ -z "$warnings" ] || fail "groff -man -ww $page: $warnings"
    fi
    # whatis and apropos read the NAME line.
    if command -v lexgrog >/dev/null 2>&1 && ! lexgrog "$page" >/dev/null 2>&1; then
      fail "$page: its NAME section cannot be read (lexgrog)"
    fi
    text=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null)
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES "SEE ALSO"; do
      grep -qx "$section" <<<"$text" || fail "$page has no $section section"
    done
    if [ -x "$bin/$prog" ]; then
      for option in $("$bin/$prog" --help | sed -n 's/^ *\(--[a-z0-9-]*\).*/\1/p'); do
        grep -qe "$option\b" <<<"$text" || fail "$page does not tell the option $option of $prog --help"
      done
    fi
  done
fi

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "installed and rendered: ${programs[*]}"
